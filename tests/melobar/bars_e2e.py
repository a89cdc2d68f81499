#!/usr/bin/python3
"""Melobar as other bars use it: the commands to the running desktop instance on a private
session bus, and a real polybar under a virtual display showing the track from --format=text.

    bars_e2e.py BUILD_BIN SCENARIO      (SCENARIO: see the table at the end)

Exit status 0 when the scenario holds, 1 with the reasons on standard error otherwise.
"""
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ beside the sources
sys.path.insert(0, os.path.join(HERE, "..", "qt"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import melobar_desktop_e2e as e2e  # noqa: E402  (the tests' desktop: Xvfb, xdotool, shots)

from melobar_desktop_e2e import check, wait_for, stat  # noqa: E402
from line_reader import LineReader  # noqa: E402
from process_tree import below, command_line  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "docs"))
import doc_text  # noqa: E402  (the documents' code blocks)

STANDIN = os.path.join(HERE, "standin-player.sh")
PREFIX = 'if application "Audrix" is running then tell application "Audrix" to '
BARS_MD = os.path.join(HERE, "..", "..", "docs", "bars.md")
TRACK = "Nora Vale - Harbour Lights "


def recipe(heading, language, index=0):
    """A code block of docs/bars.md as the user copies it: the `index`th one in `language`
    under the section `heading`."""
    with open(BARS_MD, encoding="utf-8") as document:
        section = document.read().split("\n## " + heading + "\n", 1)[1].split("\n## ", 1)[0]
    blocks = re.findall(r"^```" + language + r"\n(.*?)^```", section, re.M | re.S)
    return blocks[index]


def start_mpv(desktop, titles=("Harbour Lights", "Harbour Lights (Extended Version)")):
    """mpv (with mpv-mpris) on the desktop's session bus, playing tagged tones by Nora Vale."""
    tracks = []
    for number, title in enumerate(titles):
        track = os.path.join(desktop.folder, "track-%d.ogg" % number)
        subprocess.run(["sox", "-n", "--comment", "TITLE=" + title, "--add-comment",
                        "ARTIST=Nora Vale", track, "synth", "600", "sine", "440", "vol", "0.05"],
                       check=True, timeout=30)
        tracks.append(track)
    desktop.start(["mpv", "--no-config", "--no-video", "--ao=null", "--idle=no", "--no-terminal",
                   "--script=/usr/lib/mpv-mpris/mpris.so", *tracks],
                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check(wait_for(lambda: e2e.mpv_status(desktop) == "Playing"), "mpv doesn't play")


def melobar_on_path(desktop):
    """The recipes name melobar as it is once installed: the built one first on PATH."""
    desktop.env["PATH"] = os.path.dirname(e2e.MELOBAR) + ":" + desktop.env.get("PATH", "")


def run(desktop, *arguments):
    """melobar with these arguments to its end: (status, standard error)."""
    done = subprocess.run([e2e.MELOBAR, *arguments], env=desktop.env, capture_output=True,
                          text=True, timeout=20)
    return done.returncode, done.stderr


def private_bus(desktop):
    runtime = os.path.join(desktop.folder, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    desktop.env["XDG_RUNTIME_DIR"] = runtime  # or Qt says so on standard error
    bus = desktop.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                        stdout=subprocess.PIPE, text=True)
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()


def stand_in(desktop, state, artist, title):
    """The stand-in player's answers, in the file it reads on every call."""
    path = os.path.join(desktop.folder, "player.sh")
    with open(path + ".new", "w") as out:
        out.write("STANDIN_STATE='%s'\nSTANDIN_ARTIST='%s'\nSTANDIN_TITLE='%s'\n"
                  % (state, artist, title))
    os.replace(path + ".new", path)
    desktop.env["STANDIN_FILE"] = path
    desktop.env["STANDIN_LOG"] = os.path.join(desktop.folder, "player.log")


def keep(shot):
    """A screenshot to look at, copied to MELOBAR_E2E_SHOTS when that names a folder."""
    folder = os.environ.get("MELOBAR_E2E_SHOTS")
    if folder and shot:
        subprocess.run(["cp", shot, folder], check=False)


def scripts(desktop):
    try:
        with open(desktop.env["STANDIN_LOG"]) as log:
            return [line.rstrip("\n") for line in log]
    except FileNotFoundError:
        return []


def scenario_instance_commands(desktop):
    """--toggle-panel and its kin against the running desktop instance: none running, a
    headless one (it owns no name), open at the pointer and close, play/pause and next reach
    the player, a second instance refused, --quit ends it."""
    private_bus(desktop)
    stand_in(desktop, "kPSP", "Nora Vale", "Harbour Lights")

    status, errors = run(desktop, "--toggle-panel")
    check(status == 1, "--toggle-panel with no instance exited %d" % status)
    check(len(errors.splitlines()) == 1 and "no Melobar is running" in errors,
          "with no instance, not one line saying so: %r" % errors)

    headless = desktop.start([e2e.MELOBAR, "--headless", "--demo"], stdout=subprocess.PIPE)
    # Up and running once it prints its first line (it would have claimed a name by then).
    ready, _, _ = select.select([headless.stdout], [], [], 10)
    check(ready and headless.stdout.readline(), "the headless instance printed nothing in 10 s")
    status, _ = run(desktop, "--toggle-panel")
    check(status == 1, "a headless instance took the command (status %d)" % status)
    headless.terminate()
    headless.wait(10)

    desktop.start_program("--osascript=" + STANDIN)
    item = wait_for(lambda: desktop.window(e2e.ITEM_TITLE))
    check(item is not None, "the desktop instance shows no status item")

    status, errors = run(desktop, "--osascript=" + STANDIN)
    check(status == 1, "a second desktop instance exited %d" % status)
    check(len(errors.splitlines()) == 1 and "running already" in errors,
          "the second instance did not say one is running: %r" % errors)

    # As from a bar at the top of the screen, away from the item.
    desktop.xdotool("mousemove", 700, 10)
    status, errors = run(desktop, "--toggle-panel")
    check(status == 0, "--toggle-panel exited %d: %s" % (status, errors))
    panel = wait_for(lambda: desktop.window(e2e.PANEL_TITLE))
    if check(panel is not None, "--toggle-panel opened no panel"):
        x, y, w, h = panel
        check(abs(x + w / 2 - 700) <= 2, "the panel is not centred on the pointer: %r" % (panel,))
        check(y >= 10 and y < 60, "the panel is not just under the pointer: %r" % (panel,))
        keep(desktop.shot("panel-at-pointer"))
    status, _ = run(desktop, "--toggle-panel")
    check(status == 0, "the second --toggle-panel exited %d" % status)
    check(wait_for(lambda: desktop.window(e2e.PANEL_TITLE) is None),
          "the second --toggle-panel left the panel open")

    before = len(scripts(desktop))
    check(run(desktop, "--play-pause")[0] == 0, "--play-pause failed")
    check(run(desktop, "--next")[0] == 0, "--next failed")
    # A command's sender is answered once the instance has taken it; it runs right after.
    wait_for(lambda: PREFIX + "play (next track)" in scripts(desktop)[before:])
    sent = scripts(desktop)[before:]
    check(PREFIX + "pause" in sent, "--play-pause sent no pause while playing: %r" % sent)
    check(PREFIX + "play (next track)" in sent, "--next skipped nothing: %r" % sent)
    check(desktop.window(e2e.PANEL_TITLE) is None, "playback commands opened the panel")

    program = desktop.programs[0][0]
    check(run(desktop, "--quit")[0] == 0, "--quit failed")
    try:
        check(program.wait(5) == 0, "the instance did not end with status 0 on --quit")
    except subprocess.TimeoutExpired:
        check(False, "the instance still runs 5 s after --quit")
    status, _ = run(desktop, "--toggle-panel")
    check(status == 1, "the name outlived the instance (status %d)" % status)


POLYBAR_BAR = """
[bar/melobar]
width = 100%
height = 28
background = #000000
foreground = #ffffff
font-0 = DejaVu Sans:size=12;3
modules-left = melobar
override-redirect = true

"""


def scenario_polybar(desktop):
    """docs/bars.md's polybar module as written, against mpv on a private bus: the track
    shows; the next track, a longer title, follows."""
    private_bus(desktop)
    melobar_on_path(desktop)
    start_mpv(desktop)
    config = os.path.join(desktop.folder, "polybar.ini")
    with open(config, "w") as out:
        out.write(POLYBAR_BAR + recipe("polybar", "ini"))
    desktop.start(["polybar", "--config=" + config, "melobar"], stdout=subprocess.DEVNULL,
                  stderr=subprocess.DEVNULL)
    text_area = (0, 0, 400, 28)
    ink = lambda shot: stat(shot, text_area, "mean")  # noqa: E731
    first = wait_for(lambda: (lambda s: s if ink(s) > 0.02 else None)(desktop.shot("polybar")),
                     limit=15.0, step=0.5)
    if not check(first is not None, "polybar shows no text"):
        return
    before = ink(first)
    subprocess.run(["playerctl", "-p", "mpv", "next"], env=desktop.env, timeout=10, check=False)
    later = wait_for(lambda: (lambda s: s if ink(s) > before * 1.3 else None)(
        desktop.shot("polybar-next")), limit=12.0, step=0.5)
    check(later is not None, "polybar did not follow the next, longer title")
    keep(first)
    keep(later)


def scenario_i3blocks(desktop):
    """docs/bars.md's i3blocks blocks as written, against mpv on a private bus: the stream
    shows the track; the block with clicks shows it too (melobar --once), a click on it opens
    the panel of the desktop instance and a second closes it."""
    private_bus(desktop)
    melobar_on_path(desktop)
    start_mpv(desktop)

    def block_text(blocks, limit):
        deadline = time.monotonic() + limit
        reader = readers.setdefault(blocks.pid, LineReader(blocks.stdout))
        while True:
            line = reader.line(deadline - time.monotonic())
            if line is None:
                return None
            line = line.strip().lstrip(",")
            if not line.startswith("[{"):
                continue
            for block in json.loads(line):
                if block.get("name") == "melobar" and block.get("full_text"):
                    return block["full_text"]

    readers = {}

    def start_blocks(name, text):
        config = os.path.join(desktop.folder, name)
        with open(config, "w") as out:
            out.write(text)
        blocks = desktop.start(["i3blocks", "-c", config], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE)
        return blocks

    stream = start_blocks("stream.conf", recipe("i3blocks", "ini", 0))
    check(block_text(stream, 10) == TRACK, "the streaming block shows no track")
    # i3blocks waits for its persistent block on SIGTERM; its melobar ends with its reader.
    stream.kill()
    stream.wait(10)

    desktop.start_program()  # the desktop instance, following mpv
    check(wait_for(lambda: desktop.window(e2e.ITEM_TITLE)) is not None, "no desktop instance")
    blocks = start_blocks("clicks.conf", recipe("i3blocks", "ini", 1))
    check(block_text(blocks, 10) == TRACK, "the block with clicks shows no track (--once)")
    blocks.stdin.write(b'[\n{"name":"melobar","button":1,"x":5,"y":5}\n')
    blocks.stdin.flush()
    check(wait_for(lambda: desktop.window(e2e.PANEL_TITLE)) is not None,
          "a click on the block opened no panel")
    # i3blocks takes no click while the block's command still runs: wait for its output.
    check(block_text(blocks, 5) == TRACK, "the block showed no track again")
    blocks.stdin.write(b',{"name":"melobar","button":1,"x":5,"y":5}\n')
    blocks.stdin.flush()
    check(wait_for(lambda: desktop.window(e2e.PANEL_TITLE) is None),
          "a second click on the block left the panel open")


I3_CONFIG = """# i3 config file (v4)
font pango:DejaVu Sans 10
focus_follows_mouse no
"""


def start_i3(desktop, bar=""):
    """i3 on the test's display with a configuration of the test's own (and no i3bar unless
    `bar` is one), its IPC socket in the test's folder; ready once it owns the root."""
    config = os.path.join(desktop.folder, "i3.conf")
    with open(config, "w") as out:
        out.write(I3_CONFIG + bar)
    desktop.env.setdefault("XDG_RUNTIME_DIR", os.path.join(desktop.folder, "runtime"))
    os.makedirs(desktop.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    desktop.start(["i3", "-c", config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def managed():
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=desktop.env,
                             capture_output=True, text=True, timeout=10).stdout
        return "window id" in out
    check(wait_for(managed), "i3 did not take the display")


def x_focus(desktop):
    """The window that has the X input focus, as xdotool names it."""
    return desktop.xdotool("getwindowfocus", "-f")


def focused_application(desktop):
    """Another application (the tests' press_target) that has the focus: its process and its
    window."""
    target = desktop.start([e2e.PRESS_TARGET, "100", "300", "200", "150", "--focus"],
                           stdout=subprocess.DEVNULL)
    # xdotool may list a window twice (it matches WM_NAME and _NET_WM_NAME each): its first.
    found = wait_for(lambda: desktop.xdotool("search", "--name", "^press target$"))
    window = found.split()[0] if found else None
    check(window and wait_for(lambda: x_focus(desktop) == window),
          "the other application got no focus")
    return target, window


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def own_window_keeps_off(desktop, bar, target_window):
    """The window of our own: shown, not over `bar`, and the focus still with the other
    application."""
    item = wait_for(lambda: desktop.window(e2e.ITEM_TITLE))
    if not check(item is not None, "no window of our own"):
        return None
    check(not overlap(item, bar), "the window of our own %r lies on the bar %r" % (item, bar))
    check(x_focus(desktop) == target_window,
          "the window of our own took the focus (%s, not %s)" % (x_focus(desktop), target_window))
    return item


POLYBAR_BOTTOM = """
[bar/melobar]
width = 100%
height = 28
bottom = true
background = #000000
foreground = #ffffff
font-0 = DejaVu Sans:size=12;3
modules-right = melobar

"""


def scenario_i3_polybar(desktop):
    """i3 (no work area published) and docs/bars.md's polybar module at the bottom of the
    screen, against mpv on a private bus: a click on the module opens the panel above the bar,
    inside the area the bar's strut leaves; the window of our own keeps off the bar and takes
    no focus from the application that has it."""
    if not shutil.which("i3"):
        print("skipped: i3 missing", file=sys.stderr)
        sys.exit(77)
    private_bus(desktop)
    melobar_on_path(desktop)
    start_i3(desktop)
    target, focused = focused_application(desktop)
    start_mpv(desktop)
    config = os.path.join(desktop.folder, "polybar.ini")
    with open(config, "w") as out:
        out.write(POLYBAR_BOTTOM + recipe("polybar", "ini"))
    desktop.start(["polybar", "--config=" + config, "melobar"], stdout=subprocess.DEVNULL,
                  stderr=subprocess.DEVNULL)
    bar = (0, 772, 1280, 28)
    text = (880, 772, 400, 28)
    ink = lambda shot: stat(shot, text, "mean")  # noqa: E731
    shown = wait_for(lambda: (lambda s: s if ink(s) > 0.02 else None)(desktop.shot("i3-polybar")),
                     limit=15.0, step=0.5)
    if not check(shown is not None, "polybar shows no text at the right of the bar"):
        return
    root = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], env=desktop.env,
                          capture_output=True, text=True, timeout=10).stdout
    check("not found" in root or "no such atom" in root, "i3 published a work area: %r" % root)

    desktop.start_program()
    own_window_keeps_off(desktop, bar, focused)
    keep(desktop.shot("i3-own-window"))
    # The module's text is right-aligned: a click in the bar near its right end hits it.
    desktop.click(1240, 786)
    panel = wait_for(lambda: desktop.window(e2e.PANEL_TITLE))
    if check(panel is not None, "a click on the polybar module opened no panel"):
        x, y, w, h = panel
        check(y + h <= bar[1], "the panel %r reaches into the bar from y %d" % (panel, bar[1]))
        check(y + h >= bar[1] - 40, "the panel %r is not against the bar" % (panel,))
        check(x >= 0 and x + w <= 1280 and abs(x + w / 2 - 1240) <= 250,
              "the panel %r is not on the screen by the click" % (panel,))
        shot = desktop.shot("i3-polybar-panel")
        keep(shot)
    desktop.click(1240, 786)
    check(wait_for(lambda: desktop.window(e2e.PANEL_TITLE) is None),
          "a second click on the module left the panel open")
    # Around i3 the panel still has the keyboard (Escape), and a click elsewhere closes it.
    for close, how in ((lambda: desktop.xdotool("key", "Escape"), "Escape"),
                       (lambda: desktop.click(400, 400), "a click on another window")):
        desktop.click(1240, 786)
        if check(wait_for(lambda: desktop.window(e2e.PANEL_TITLE)) is not None,
                 "the module opened no panel again"):
            panel_id = (desktop.xdotool("search", "--onlyvisible", "--name",
                                        "^%s$" % e2e.PANEL_TITLE) or "").split()[:1]
            panel_id = panel_id[0] if panel_id else None
            check(wait_for(lambda: x_focus(desktop) == panel_id),
                  "the panel opened without the keyboard")
            close()
            check(wait_for(lambda: desktop.window(e2e.PANEL_TITLE) is None),
                  "%s left the panel open" % how)
    target.terminate()


I3BAR = """
bar {
  position top
  status_command while :; do echo "status text of the bar at its right end"; sleep 5; done
  tray_output none
  font pango:DejaVu Sans 10
}
"""


def scenario_i3_i3bar(desktop):
    """i3 with i3bar at the top (its status text at the right end): the window of our own
    shows under the bar, off its status text, and takes no focus."""
    if not shutil.which("i3"):
        print("skipped: i3 missing", file=sys.stderr)
        sys.exit(77)
    private_bus(desktop)
    start_i3(desktop, I3BAR)
    target, focused = focused_application(desktop)

    def i3bar():
        found = desktop.xdotool("search", "--onlyvisible", "--class", "^i3bar$")
        if not found:
            return None
        shell = desktop.xdotool("getwindowgeometry", "--shell", found.split()[0])
        values = dict(line.split("=", 1) for line in shell.splitlines())
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    bar = wait_for(i3bar)
    if not check(bar is not None and bar[1] == 0, "no i3bar at the top: %r" % (bar,)):
        return
    desktop.start_program("--demo")
    item = own_window_keeps_off(desktop, bar, focused)
    if item:
        check(item[0] + item[2] >= 1270 and item[1] == bar[1] + bar[3],
              "the window of our own %r is not at the top right under the bar %r" % (item, bar))
        panel = open_panel_here(desktop, item)
        if panel:
            check(panel[1] >= item[1] + item[3], "the panel %r covers the item %r" % (panel, item))
    keep(desktop.shot("i3-i3bar"))
    target.terminate()


def open_panel_here(desktop, item):
    desktop.click(*e2e.centre(item))
    panel = wait_for(lambda: desktop.window(e2e.PANEL_TITLE))
    check(panel is not None, "a click on the window of our own opened no panel")
    return panel


# The test's own look after the document's: the classes in colours a screenshot tells apart,
# the clock in the bar's colour, so that only Melobar's text shows.
WAYBAR_STYLE = """
* { font-family: "DejaVu Sans"; font-size: 16px; }
window#waybar { background: #000000; }
#clock { color: #000000; }
#custom-melobar.playing { color: #00ff00; opacity: 1; }
#custom-melobar.paused { color: #ff0000; opacity: 1; }
"""


def scenario_waybar(desktop):
    """docs/bars.md's Waybar module as written, on a real Waybar on a headless sway, against
    mpv on a private bus: the track in the bar in the colour of its class, a pause in the
    other colour, a text with & and < whole, and a reload that ends the old melobar."""
    if not shutil.which("sway") or not shutil.which("waybar") or not shutil.which("grim"):
        print("skipped: sway, waybar or grim missing", file=sys.stderr)
        sys.exit(77)
    # sway refuses to run as root: the compositor, the bar, their bus and mpv run as nobody.
    user = ["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []
    folder = os.path.join(desktop.folder, "wayland")
    os.makedirs(os.path.join(folder, "runtime"))
    os.chmod(desktop.folder, 0o755)
    os.chmod(folder, 0o777)
    runtime = os.path.join(folder, "runtime")
    os.chmod(runtime, 0o700)
    if user:
        shutil.chown(runtime, "nobody")

    fragment = recipe("Waybar", "json")
    config = '{"layer": "top", "position": "top", "height": 30,\n' + fragment + "}\n"
    for name, text in (("waybar.json", config),
                       ("style.css", recipe("Waybar", "css") + WAYBAR_STYLE),
                       ("sway.conf", "output HEADLESS-1 resolution 1280x720\n")):
        with open(os.path.join(folder, name), "w") as out:
            out.write(text)
    env = {"PATH": os.path.dirname(e2e.MELOBAR) + ":/usr/bin:/bin", "HOME": folder,
           "XDG_RUNTIME_DIR": runtime, "WLR_BACKENDS": "headless",
           "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
    for name in ("LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]

    def as_user(argv, **options):
        process = subprocess.Popen(user + ["env", "-i", *("%s=%s" % kv for kv in env.items()),
                                           *argv], **options)
        desktop.processes.append(process)
        return process

    bus = as_user(["dbus-daemon", "--session", "--nofork", "--print-address"],
                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    address = LineReader(bus.stdout).line(10)
    if not check(address, "the bus of the Wayland session named no address"):
        return
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    tracks = []
    for number, artist in enumerate(("Nora Vale", "Tom & Jerry <Live>")):
        track = os.path.join(folder, "track-%d.ogg" % number)
        subprocess.run(["sox", "-n", "--comment", "TITLE=Harbour Lights", "--add-comment",
                        "ARTIST=" + artist, track, "synth", "600", "sine", "440", "vol", "0.05"],
                       check=True, timeout=30)
        os.chmod(track, 0o644)
        tracks.append(track)
    as_user(["mpv", "--no-config", "--no-video", "--ao=null", "--idle=no", "--no-terminal",
             "--script=/usr/lib/mpv-mpris/mpris.so", *tracks],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def playerctl(*arguments):
        done = subprocess.run(user + ["env", "-i", *("%s=%s" % kv for kv in env.items()),
                                      "playerctl", "-p", "mpv", *arguments],
                              capture_output=True, text=True, timeout=10)
        return done.stdout.strip()

    check(wait_for(lambda: playerctl("status") == "Playing"), "mpv doesn't play")
    as_user(["sway", "-c", os.path.join(folder, "sway.conf")], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
    socket = wait_for(lambda: next((n for n in os.listdir(runtime)
                                    if n.startswith("wayland-") and not n.endswith(".lock")),
                                   None))
    if not check(socket is not None, "sway made no Wayland socket"):
        return
    env["WAYLAND_DISPLAY"] = socket
    command = user + ["env", "-i", *("%s=%s" % kv for kv in env.items())]
    waybar = as_user(["waybar", "-c", os.path.join(folder, "waybar.json"),
                      "-s", os.path.join(folder, "style.css")],
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def shot(name):
        path = os.path.join(folder, name + ".png")
        subprocess.run(command + ["grim", path], timeout=20, check=False)
        return path if os.path.exists(path) else None

    bar = (640, 0, 640, 30)  # modules-right

    def coloured(channel, other):
        path = shot("waybar")
        if path and stat(path, bar, "mean." + channel) > 2 * stat(path, bar, "mean." + other) \
                and stat(path, bar, "mean." + channel) > 0.02:
            return path
        return None

    playing = wait_for(lambda: coloured("g", "r"), limit=15.0, step=0.5)
    check(playing is not None, "Waybar shows no track in the colour of class playing")
    keep(playing and shutil.copy(playing, os.path.join(folder, "waybar-playing.png")))
    playerctl("pause")
    paused = wait_for(lambda: coloured("r", "g"), limit=10.0, step=0.5)
    check(paused is not None, "Waybar did not take class paused")
    keep(paused and shutil.copy(paused, os.path.join(folder, "waybar-paused.png")))

    # Waybar reads the text as Pango markup: a longer text with & and < must show whole.
    before = stat(paused, bar, "mean.r") if paused else 0.0
    playerctl("next")
    marked = wait_for(lambda: (lambda p: p if p and stat(p, bar, "mean.r") > before * 1.15
                               else None)(shot("waybar")), limit=10.0, step=0.5)
    if not check(marked is not None, "Waybar did not show a text with & and <"):
        keep(shot("waybar-markup-failed"))
    keep(marked and shutil.copy(marked, os.path.join(folder, "waybar-markup.png")))

    # Only the processes under the Waybar this test started: another Waybar and its melobar
    # may run on the machine.
    def children():
        return below(waybar.pid, lambda argv: os.path.basename(argv[0]) == "melobar"
                     and argv[1:3] == ["--headless", "--format=waybar"])

    old = wait_for(children)
    check(old, "Waybar started no melobar")
    # Under runuser, Waybar is the child of the runuser process.
    target = waybar.pid
    if user:
        found = below(waybar.pid, lambda argv: os.path.basename(argv[0]) == "waybar")
        if not check(len(found) == 1, "not one Waybar under runuser: %r" % found):
            return
        target = found.pop()
    os.kill(target, signal.SIGUSR2)  # Waybar's reload
    check(wait_for(lambda: old and not (children() & old), limit=3.0),
          "the old melobar still runs 3 s after Waybar reloaded")
    check(wait_for(lambda: children() - old, limit=5.0), "Waybar started no new melobar")


class SwaySession:
    """A headless sway (XWayland on) with a Waybar, run as nobody when the test is root (sway
    refuses root), on a private session bus of the same user; programs started through sway
    (swaymsg exec) get its whole environment: WAYLAND_DISPLAY, DISPLAY, SWAYSOCK."""

    def __init__(self, desktop, waybar_config, style="", size=(1280, 800), sway_config=""):
        self.size = size
        for tool in ("sway", "waybar", "grim", "Xwayland", "swaymsg",
                     os.path.join(e2e.BIN, "wl_pointer")):
            if not shutil.which(tool):
                print("skipped: %s missing" % tool, file=sys.stderr)
                sys.exit(77)
        self.desktop = desktop
        self.user = ["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []
        self.folder = os.path.join(desktop.folder, "wayland")
        self.runtime = os.path.join(self.folder, "runtime")
        os.makedirs(self.runtime)
        os.chmod(desktop.folder, 0o755)
        os.chmod(self.folder, 0o777)
        os.chmod(self.runtime, 0o700)
        if self.user:
            shutil.chown(self.runtime, "nobody")
        for name, text in (("waybar.json", waybar_config or ""), ("style.css", style),
                           ("sway.conf", "output HEADLESS-1 resolution %dx%d\n"
                            "xwayland force\n" % size + sway_config)):
            with open(os.path.join(self.folder, name), "w") as out:
                out.write(text)
        self.env = {"PATH": os.path.dirname(e2e.MELOBAR) + ":/usr/bin:/bin", "HOME": self.folder,
                    "XDG_RUNTIME_DIR": self.runtime, "WLR_BACKENDS": "headless",
                    "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        for name in ("LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        address = LineReader(bus.stdout).line(10)
        if not address:
            raise SystemExit("the bus of the Wayland session named no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.sway_log = open(os.path.join(self.folder, "sway.log"), "w+")
        self.compositor = self.start(["sway", "-c", os.path.join(self.folder, "sway.conf")],
                                     stdout=self.sway_log, stderr=subprocess.STDOUT)
        socket = wait_for(lambda: next((n for n in os.listdir(self.runtime)
                                        if n.startswith("wayland-") and not n.endswith(".lock")),
                                       None))
        sway_socket = wait_for(lambda: next((n for n in os.listdir(self.runtime)
                                             if n.startswith("sway-ipc.")), None))
        if socket is None or sway_socket is None:
            raise SystemExit("sway made no Wayland or IPC socket")
        self.env["WAYLAND_DISPLAY"] = socket
        self.env["SWAYSOCK"] = os.path.join(self.runtime, sway_socket)
        self.start_pointer()
        if waybar_config is None:
            return
        self.waybar = self.start(["waybar", "-c", os.path.join(self.folder, "waybar.json"),
                                  "-s", os.path.join(self.folder, "style.css")],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def kill_compositor(self):
        """sway itself killed (SIGKILL), below runuser when the test is root."""
        for pid in [self.compositor.pid, *below(self.compositor.pid, lambda argv: True)]:
            if (command_line(pid) or [""])[0] == "sway":
                os.kill(pid, signal.SIGKILL)
        self.compositor.wait(10)

    def command(self, argv):
        return self.user + ["env", "-i", *("%s=%s" % kv for kv in self.env.items()), *argv]

    def start(self, argv, **options):
        process = subprocess.Popen(self.command(argv), **options)
        self.desktop.processes.append(process)
        return process

    def run(self, *argv):
        done = subprocess.run(self.command(list(argv)), capture_output=True, text=True, timeout=10)
        return done.stdout.strip()

    def swaymsg(self, *arguments):
        return self.run("swaymsg", *arguments)

    def start_pointer(self):
        """A virtual pointer (the tests' wl_pointer) on sway's seat, there before the clients
        that are to see it, as a mouse plugged in would be."""
        self.pointer = self.start([os.path.join(e2e.BIN, "wl_pointer"), *map(str, self.size)],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                  bufsize=1)
        self.pointer_lines = LineReader(self.pointer.stdout)
        if self.pointer_lines.line(10) != "ready":
            raise SystemExit("no virtual pointer on sway")

    def click(self, x, y):
        """A left click of the virtual pointer at x, y."""
        self.pointer.stdin.write("click %d %d\n" % (x, y))
        self.pointer.stdin.flush()
        check(self.pointer_lines.line(10) == "ok", "the virtual pointer did not click")

    def shot(self, name):
        path = os.path.join(self.folder, name + ".png")
        subprocess.run(self.command(["grim", path]), timeout=20, check=False)
        return path if os.path.exists(path) else None

    def x_display(self):
        """XWayland's display, as sway hands it to what it starts."""
        path = os.path.join(self.folder, "display")
        self.swaymsg("exec", "echo $DISPLAY > " + path)
        return wait_for(lambda: os.path.exists(path) and open(path).read().strip() or None)

    def x_window(self, title):
        """The geometry of the mapped XWayland window of that name, or None. (xdotool's
        --onlyvisible finds no window on a rootless XWayland: xwininfo tells the map state.)"""
        out = self.run("env", "DISPLAY=" + self.display, "xwininfo", "-name", title)
        values = dict(line.strip().split(": ", 1) for line in out.splitlines() if ": " in line)
        if values.get("Map State") != "IsViewable":
            return None
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))


WAYBAR_TRAY = """{"layer": "top", "position": "top", "height": 30,
 "modules-right": ["tray"], "tray": {"icon-size": 20, "spacing": 8}}
"""


def start_mpv_and_melobar(sway, *arguments):
    """mpv on the sway session's bus, and the desktop instance started by sway (so with its
    environment); the file the instance writes its standard error to."""
    track = os.path.join(sway.folder, "track.ogg")
    subprocess.run(["sox", "-n", "--comment", "TITLE=Harbour Lights", "--add-comment",
                    "ARTIST=Nora Vale", track, "synth", "600", "sine", "440", "vol", "0.05"],
                   check=True, timeout=30)
    os.chmod(track, 0o644)
    sway.start(["mpv", "--no-config", "--no-video", "--ao=null", "--idle=no", "--no-terminal",
                "--script=/usr/lib/mpv-mpris/mpris.so", track],
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check(wait_for(lambda: sway.run("playerctl", "-p", "mpv", "status") == "Playing"),
          "mpv doesn't play")
    errors = os.path.join(sway.folder, "melobar.err")
    sway.swaymsg("exec", " ".join(["melobar", *arguments]) + " 2> " + errors)
    return errors


def clean_errors(errors):
    with open(errors) as log:
        text = log.read()
    check("Sanitizer" not in text and "runtime error" not in text, "melobar reported:\n" + text)


def scenario_sway_module(desktop):
    """docs/bars.md's Waybar module on a headless sway, with the desktop instance on XWayland:
    a click on the module (melobar --toggle-panel) opens the panel at the bar's
    right end, flush under it, and a click on the desktop closes it."""
    fragment = recipe("Waybar", "json")
    config = '{"layer": "top", "position": "top", "height": 30,\n' + fragment + "}\n"
    sway = SwaySession(desktop, config, recipe("Waybar", "css") + WAYBAR_STYLE)
    sway.display = sway.x_display()
    if not check(sway.display, "sway named no XWayland display"):
        return
    errors = start_mpv_and_melobar(sway)
    bar = (640, 0, 640, 30)
    shown = wait_for(lambda: (lambda p: p if p and stat(p, bar, "mean.g") > 0.02 else None)(
        sway.shot("module")), limit=15.0, step=0.5)
    if not check(shown is not None, "Waybar shows no track"):
        return
    keep(shown)
    sway.click(1100, 15)  # on the track's text; the tray and the clock follow it
    panel = wait_for(lambda: sway.x_window(e2e.PANEL_TITLE))
    if check(panel is not None, "a click on the module opened no panel"):
        x, y, w, h = panel
        check(y >= 30 and y <= 30 + 22 and x + w == 1280,
              "the panel %r is not at the bar's right end, against it" % (panel,))
        keep(sway.shot("sway-module-panel"))
    sway.click(400, 500)
    check(wait_for(lambda: sway.x_window(e2e.PANEL_TITLE) is None),
          "a click on the desktop left the panel open")
    clean_errors(errors)


SWAYBAR_WITHOUT_TRAY = """
bar {
  position top
  height 30
  tray_output none
  status_command while :; do echo "status text of the bar at its right end"; sleep 5; done
}
"""


def scenario_sway_own_window(desktop):
    """sway with its own bar at the top and no tray host: the window of our own, through
    XWayland, at the top right under the bar, not managed by sway (so never tiled, centred or
    focused) and the seat's focus left where it was; a click on it opens the panel under it."""
    sway = SwaySession(desktop, None, sway_config=SWAYBAR_WITHOUT_TRAY)
    sway.display = sway.x_display()
    if not check(sway.display, "sway named no XWayland display"):
        return

    def focus():
        return json.loads(sway.swaymsg("-t", "get_seats"))[0]["focus"]
    before = focus()
    errors = start_mpv_and_melobar(sway)
    # The window maps before it has grown to hold the title, and is moved again as it grows:
    # what counts is where it comes to rest.
    item = wait_for(lambda: (lambda g: g if g and g[1] == 30 and g[0] + g[2] == 1280 else None)(
        sway.x_window(e2e.ITEM_TITLE)), limit=15.0)
    if not check(item is not None, "the window of our own %r is not at the top right under the bar"
                 % (sway.x_window(e2e.ITEM_TITLE),)):
        return
    x, y, w, h = item
    check("Melobar" not in sway.swaymsg("-t", "get_tree"), "sway manages the window of our own")
    check(focus() == before, "the window of our own took the seat's focus")
    sway.click(x + w // 2, y + h // 2)
    panel = wait_for(lambda: sway.x_window(e2e.PANEL_TITLE))
    if check(panel is not None, "a click on the window of our own opened no panel"):
        check(panel[1] >= y + h and panel[1] <= y + h + 8 and panel[0] + panel[2] <= 1280,
              "the panel %r is not under the window %r" % (panel, item))
        keep(sway.shot("sway-own-window"))
    sway.click(400, 500)
    check(wait_for(lambda: sway.x_window(e2e.PANEL_TITLE) is None),
          "a click on the desktop left the panel open")
    clean_errors(errors)


def scenario_sway_tray(desktop):
    """Melobar's item in Waybar's tray on a headless sway, the panel through XWayland, against
    mpv on the session's bus: a click on the item opens the panel against the bar within
    300 px of the item, a click on the desktop closes it; a second click on the item too."""
    sway = SwaySession(desktop, WAYBAR_TRAY, "* { font-family: 'DejaVu Sans'; }\n"
                       "window#waybar { background: #000000; }\n")
    sway.display = sway.x_display()
    if not check(sway.display, "sway named no XWayland display"):
        return
    errors = start_mpv_and_melobar(sway)
    bar = (0, 0, 1280, 30)
    tray = (1080, 0, 200, 30)

    def item_shown():
        shot = sway.shot("tray")
        return shot if shot and stat(shot, tray, "maxima") > 0.3 else None
    shown = wait_for(item_shown, limit=15.0, step=0.5)
    if not check(shown is not None, "Waybar's tray shows no item"):
        keep(sway.shot("sway-tray-failed"))
        return
    keep(shown)
    item = (1280 - 8 - 20 + 10, 15)  # the tray's last icon, at the right end
    sway.click(*item)
    panel = wait_for(lambda: sway.x_window(e2e.PANEL_TITLE))
    if not check(panel is not None, "a click on the tray item opened no panel"):
        keep(sway.shot("sway-tray-no-panel"))
        sway.sway_log.seek(0)
        print("sway's log ends:\n" + sway.sway_log.read()[-3000:], file=sys.stderr)
        print("melobar's errors:\n" + open(errors).read()[-3000:], file=sys.stderr)
    else:
        x, y, w, h = panel
        check(y == bar[3], "the panel %r is not against the bar (y %d)" % (panel, bar[3]))
        check(abs(x + w / 2 - item[0]) <= 300 and x + w <= 1280,
              "the panel %r is not within 300 px of the item at %r" % (panel, item))
        keep(sway.shot("sway-tray-panel"))
    sway.click(400, 500)
    check(wait_for(lambda: sway.x_window(e2e.PANEL_TITLE) is None),
          "a click on the desktop left the panel open")
    keep(sway.shot("sway-tray-closed"))
    # A second click on the item closes it too. The user's next click comes later than the
    # program's half second in which a host's Activate after a close is the same click.
    time.sleep(0.6)
    sway.click(*item)
    if check(wait_for(lambda: sway.x_window(e2e.PANEL_TITLE)) is not None,
             "the item opened no panel again"):
        # At a person's pace too: not within the bar's double-click time, nor within the half
        # second in which a late Activate is taken for the click before it.
        time.sleep(0.6)
        sway.click(*item)
        check(wait_for(lambda: sway.x_window(e2e.PANEL_TITLE) is None),
              "a second click on the item left the panel open")
    clean_errors(errors)


DESKTOP_BACKEND_MD = os.path.join(HERE, "..", "..", "docs", "desktop-backend.md")


def sway_view(sway, title):
    """sway's node of the (native Wayland) window of that title, or None."""
    def find(node):
        if node.get("name") == title:
            return node
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            found = find(child)
            if found:
                return found
        return None
    return find(json.loads(sway.swaymsg("-t", "get_tree") or "{}"))


def scenario_sway_native(desktop):
    """sway without XWayland, with swaybar at the top and no tray, and the rule of
    docs/desktop-backend.md in its configuration: melobar runs on Qt's Wayland plugin; the
    window of our own lands at the top right under the bar, on every workspace, and leaves the
    focus with the terminal that had it; a click on it opens the panel under it, a click on the
    terminal closes it."""
    rules = doc_text.code_blocks(DESKTOP_BACKEND_MD, "conf")
    if not check(len(rules) == 1, "docs/desktop-backend.md shows %d sway rules" % len(rules)):
        return
    if not shutil.which("weston-terminal"):
        print("skipped: weston-terminal missing", file=sys.stderr)
        sys.exit(77)
    sway = SwaySession(desktop, None,
                       sway_config=SWAYBAR_WITHOUT_TRAY + "xwayland disable\n" + rules[0])

    def focus():
        return json.loads(sway.swaymsg("-t", "get_seats"))[0]["focus"]
    sway.swaymsg("exec", "weston-terminal")
    terminal = wait_for(lambda: sway_view(sway, "Wayland Terminal"), limit=15.0)
    if not check(terminal is not None, "no terminal on sway"):
        return
    check(wait_for(lambda: focus() == terminal["id"]), "the terminal has not the focus")
    errors = start_mpv_and_melobar(sway)
    # The window is placed again each time its width changes, and sway's tree may show the move
    # before the new width (seen under load): what counts is where it comes to rest.
    item = wait_for(lambda: (lambda v: v if v and v["rect"]["y"] == 30 and
                             v["rect"]["x"] + v["rect"]["width"] == 1280 else None)(
        sway_view(sway, e2e.ITEM_TITLE)), limit=15.0)
    if not check(item is not None, "no window of our own at the top right under the bar: %r" % (
            sway_view(sway, e2e.ITEM_TITLE),)):
        return
    rect = item["rect"]
    check(item.get("app_id") == "melobar", "the window of our own is no Wayland window: %r" % item)
    check(item.get("sticky"), "the window of our own is not on every workspace")
    check(focus() == terminal["id"], "the window of our own took the focus")
    # A user's click comes later than the window's first moments: a press within about 0.2 s
    # of sway moving the new window was seen lost (not what this test is about).
    time.sleep(0.5)
    sway.click(rect["x"] + rect["width"] // 2, rect["y"] + rect["height"] // 2)
    panel = wait_for(lambda: (lambda v: v if v and rect["y"] + rect["height"] <= v["rect"]["y"]
                              <= rect["y"] + rect["height"] + 8 else None)(
        sway_view(sway, e2e.PANEL_TITLE)))
    if check(panel is not None, "a click on the window of our own opened no panel under it: %r"
             % (sway_view(sway, e2e.PANEL_TITLE),)):
        box = panel["rect"]
        check(box["x"] + box["width"] <= 1280,
              "the panel %r is not under the window %r" % (box, rect))
        check(focus() == panel["id"], "the panel has not the keyboard")
        keep(sway.shot("sway-native"))
    sway.click(400, 500)
    check(wait_for(lambda: sway_view(sway, e2e.PANEL_TITLE) is None),
          "a click on the terminal left the panel open")
    clean_errors(errors)


def scenario_weston_own_window(desktop):
    """weston (headless, with XWayland) has no tray and a panel of its own at the top, 32 px,
    that no X property tells of: the window of our own lands at the top right under it, and
    melobar --toggle-panel opens the panel under the window and closes it again. (weston's
    headless XWayland has no pointer to click with: XTest crashes it.)"""
    for tool in ("weston", "weston-screenshooter", "Xwayland", "xwininfo"):
        if not shutil.which(tool):
            print("skipped: %s missing" % tool, file=sys.stderr)
            sys.exit(77)
    folder = os.path.join(desktop.folder, "weston")
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700)
    # weston's and melobar's weston.ini: the panel at the top, as by default; no fade-in
    # darkening the picture.
    os.makedirs(os.path.join(folder, ".config"))
    with open(os.path.join(folder, ".config", "weston.ini"), "w") as ini:
        ini.write("[shell]\npanel-position=top\nstartup-animation=none\n")
    env = {"PATH": os.path.dirname(e2e.MELOBAR) + ":/usr/bin:/bin", "HOME": folder,
           "XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": "melobar-weston"}
    for name in ("LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    desktop.processes.append(bus)
    env["DBUS_SESSION_BUS_ADDRESS"] = LineReader(bus.stdout).line(10) or ""
    log = os.path.join(folder, "weston.log")
    # --debug lets weston-screenshooter take its pictures.
    desktop.processes.append(subprocess.Popen(
        ["weston", "--backend=headless-backend.so", "--use-pixman", "--xwayland", "--debug",
         "--width=1280", "--height=800", "--socket=" + env["WAYLAND_DISPLAY"], "--log=" + log],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def x_display():
        found = os.path.exists(log) and re.findall(r"xserver listening on display (:\d+)",
                                                   open(log).read())
        return found[-1] if found else None
    env["DISPLAY"] = wait_for(x_display) or ""
    if not check(env["DISPLAY"], "weston started no XWayland"):
        return

    def x_window(title):
        out = subprocess.run(["xwininfo", "-name", title], env=env, capture_output=True,
                             text=True, timeout=10).stdout
        values = dict(line.strip().split(": ", 1) for line in out.splitlines() if ": " in line)
        if values.get("Map State") != "IsViewable":
            return None
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))

    def toggle():
        done = subprocess.run([e2e.MELOBAR, "--toggle-panel"], env=env, capture_output=True,
                              text=True, timeout=10)
        check(done.returncode == 0, "melobar --toggle-panel: %s" % done.stderr.strip())
    errors = os.path.join(folder, "melobar.err")
    program = subprocess.Popen([e2e.MELOBAR, "--demo"], env=env, stdout=subprocess.DEVNULL,
                               stderr=open(errors, "w"))
    desktop.processes.append(program)
    item = wait_for(lambda: x_window(e2e.ITEM_TITLE), limit=15.0)
    if not check(item is not None, "no window of our own"):
        return
    x, y, w, h = item
    check(y == 32 and x + w == 1280,
          "the window of our own %r is not at the top right under weston's panel" % (item,))
    toggle()
    panel = wait_for(lambda: x_window(e2e.PANEL_TITLE))
    if check(panel is not None, "melobar --toggle-panel opened no panel"):
        check(y + h <= panel[1] <= y + h + 8 and panel[0] + panel[2] <= 1280,
              "the panel %r is not under the window of our own %r" % (panel, item))
        subprocess.run(["weston-screenshooter"], env=env, cwd=folder, timeout=20, check=False)
        shots = sorted(n for n in os.listdir(folder) if n.startswith("wayland-screenshot"))
        if check(shots, "weston-screenshooter made no picture"):
            os.replace(os.path.join(folder, shots[-1]), os.path.join(folder, "weston.png"))
            keep(os.path.join(folder, "weston.png"))
    toggle()
    check(wait_for(lambda: x_window(e2e.PANEL_TITLE) is None),
          "a second melobar --toggle-panel left the panel open")
    program.terminate()
    check(program.wait(10) == 0, "melobar did not end cleanly when asked to")
    clean_errors(errors)


SCENARIOS = {
    "waybar": scenario_waybar,
    "instance_commands": scenario_instance_commands,
    "polybar": scenario_polybar,
    "i3blocks": scenario_i3blocks,
    "i3_polybar": scenario_i3_polybar,
    "i3_i3bar": scenario_i3_i3bar,
    "sway_tray": scenario_sway_tray,
    "sway_module": scenario_sway_module,
    "sway_own_window": scenario_sway_own_window,
    "sway_native": scenario_sway_native,
    "weston_own_window": scenario_weston_own_window,
}

if __name__ == "__main__":
    signal.alarm(100)  # a hard deadline for the whole scenario
    desktop = e2e.Desktop()
    try:
        SCENARIOS[sys.argv[2]](desktop)
    finally:
        desktop.close()
    sys.exit(1 if e2e.failures else 0)
