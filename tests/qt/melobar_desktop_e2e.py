#!/usr/bin/python3
"""The program itself on a desktop: `melobar` under a virtual X display of the test's own,
driven with xdotool and looked at with ImageMagick, and its StatusNotifierItem against the
tests' watcher (sni_host.py) on a private bus.

    melobar_desktop_e2e.py BUILD_BIN SCENARIO      (SCENARIO: see the table at the end)

Exit status 0 when the scenario holds, 1 with the reasons on standard error otherwise.
"""
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ beside the sources
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from xvfb import start_xvfb  # noqa: E402
BIN = sys.argv[1]
MELOBAR = os.path.join(BIN, "melobar")
PRESS_TARGET = os.path.join(BIN, "press_target")
SCREEN = (1280, 800)
# The panel's interface (Melobar/resources/ViewController.ui), in the panel's coordinates.
ARTWORK = (20, 20, 260, 260)
PLAY_BUTTON = (128, 380, 44, 32)
NEXT_BUTTON = (182, 380, 44, 32)
ITEM_TITLE = "Melobar status item"
PANEL_TITLE = "Melobar now playing"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr, flush=True)
    return condition


def wait_for(predicate, limit=10.0, step=0.05):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


class Desktop:
    """Xvfb on a free display, and the processes started on it (stopped in reverse order)."""

    def __init__(self):
        self.processes = []
        self.programs = []
        try:
            self.xvfb, display = start_xvfb(*SCREEN, limit=10)
        except RuntimeError as error:
            raise SystemExit(str(error))
        self.env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.folder = tempfile.mkdtemp(prefix="melobar-e2e-")

    def start(self, argv, **options):
        process = subprocess.Popen(argv, env=self.env, **options)
        self.processes.append(process)
        return process

    def start_program(self, *arguments):
        """melobar itself: it must end cleanly when asked to (status 0, nothing on standard
        error from a sanitizer)."""
        errors = open(os.path.join(self.folder, "melobar-%d.err" % len(self.programs)), "w+")
        process = self.start([MELOBAR, *arguments], stdout=subprocess.DEVNULL, stderr=errors)
        self.programs.append((process, errors))
        return process

    def stop_programs(self):
        for process, errors in self.programs:
            if process.poll() is None:
                process.terminate()
            try:
                status = process.wait(20)
            except subprocess.TimeoutExpired:
                process.kill()
                status = "hung"
            errors.seek(0)
            text = errors.read()
            check(status == 0, "melobar ended with %s when asked to end" % status)
            check("Sanitizer" not in text and "runtime error" not in text,
                  "melobar reported errors:\n" + text)
        self.programs = []

    def close(self):
        self.stop_programs()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.xvfb.terminate()
        self.xvfb.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True,
                                text=True, timeout=10)
        return result.stdout.strip() if result.returncode == 0 else None

    def window(self, title):
        """The geometry (x, y, width, height) of the visible window of that name, or None."""
        found = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % title)
        if not found:
            return None
        shell = self.xdotool("getwindowgeometry", "--shell", found.split()[0])
        if not shell:
            return None
        values = dict(line.split("=", 1) for line in shell.splitlines())
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def skips_taskbar_and_pager(self, title):
        """Whether the visible window of that name asks to be kept out of taskbars and pagers."""
        found = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % title)
        if not found:
            return False
        state = subprocess.run(["xprop", "-id", found.split()[0], "_NET_WM_STATE"], env=self.env,
                               capture_output=True, text=True, timeout=10).stdout
        return "_NET_WM_STATE_SKIP_TASKBAR" in state and "_NET_WM_STATE_SKIP_PAGER" in state

    def shot(self, name):
        path = os.path.join(self.folder, name + ".png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, timeout=20)
        return path

    def click(self, x, y, button=1):
        self.xdotool("mousemove", x, y, "click", button)


def stat(image, area, expression):
    """An ImageMagick fx value over a rectangle of a screenshot."""
    x, y, w, h = area
    out = subprocess.run(["convert", image, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                          "-format", "%[fx:" + expression + "]", "info:"],
                         capture_output=True, text=True, check=True)
    return float(out.stdout)


def inside(window, rect):
    x, y, _, _ = window
    return (x + rect[0], y + rect[1], rect[2], rect[3])


def centre(window, rect=None):
    x, y, w, h = inside(window, rect) if rect else window
    return x + w // 2, y + h // 2


def headless_title(arguments):
    """The first title the program shows, from its headless JSON lines."""
    process = subprocess.Popen([MELOBAR, "--headless", *arguments], stdout=subprocess.PIPE,
                               text=True)
    try:
        line = process.stdout.readline()
    finally:
        process.terminate()
        process.wait(5)
    return json.loads(line)["title"]


def start_melobar(desktop, *arguments):
    desktop.env.pop("DBUS_SESSION_BUS_ADDRESS", None)  # no watcher: the window of our own
    desktop.start_program(*arguments)
    item = wait_for(lambda: desktop.window(ITEM_TITLE))
    check(item is not None, "no status item window")
    return item


def open_panel(desktop, item):
    desktop.click(*centre(item))
    panel = wait_for(lambda: desktop.window(PANEL_TITLE))
    check(panel is not None, "a click on the item opened no panel")
    return panel


def scenario_demo_text_and_panel(desktop):
    """The demo's text in the item; a click opens the panel under it, a second closes it."""
    expected = headless_title(["--demo"])
    check(expected and " - " in expected and expected.endswith(" "),
          "the demo's title %r" % expected)
    item = start_melobar(desktop, "--demo")
    if not item:
        return
    x, y, w, h = item
    check(y == 0 and x + w == SCREEN[0], "item at %r, not at the top right" % (item,))
    check(w > 8 * len(expected) // 2, "item %d wide for %r" % (w, expected))
    # A window that has just been mapped may not have painted yet on a loaded machine.
    check(wait_for(lambda: stat(desktop.shot("closed"), item, "standard_deviation") > 0.05),
          "nothing drawn in the item")

    panel = open_panel(desktop, item)
    if not panel:
        return
    px, py, pw, ph = panel
    check((pw, ph) == (300, 420), "panel %dx%d" % (pw, ph))
    for title in (ITEM_TITLE, PANEL_TITLE):
        check(desktop.skips_taskbar_and_pager(title), "%r shows in taskbars or pagers" % title)
    check(py == y + h + 4, "panel top %d, not under the item (bottom %d)" % (py, y + h))
    check(px + pw <= SCREEN[0] and px <= x + w // 2 <= px + pw, "panel %r not under %r"
          % (panel, item))
    # The artwork arrives from its file address a moment later: a picture, not one flat grey.
    artwork = inside(panel, ARTWORK)
    check(wait_for(lambda: stat(desktop.shot("open"), artwork, "standard_deviation") > 0.05),
          "no artwork")
    shot = desktop.shot("open")
    for name, rect in (("artist", (20, 292, 260, 20)), ("title", (20, 314, 260, 18)),
                       ("left time", (20, 360, 80, 16)), ("right time", (200, 360, 80, 16)),
                       ("play button", PLAY_BUTTON)):
        check(stat(shot, inside(panel, rect), "standard_deviation") > 0.03,
              "nothing drawn for the " + name)

    # Play/pause works: the glyph changes with the player's state.
    button = inside(panel, PLAY_BUTTON)
    before = stat(shot, button, "mean")
    desktop.click(*centre(panel, PLAY_BUTTON))
    check(wait_for(lambda: abs(stat(desktop.shot("paused"), button, "mean") - before) > 0.005),
          "play/pause drew the same glyph after a press")

    desktop.click(*centre(item))
    check(wait_for(lambda: desktop.window(PANEL_TITLE) is None), "a second click didn't close")


def scenario_icon_without_track(desktop):
    """A player that answers nothing: the item shows the icon, as wide as the icon."""
    item = start_melobar(desktop, "--osascript=/bin/true")
    if not item:
        return
    x, y, w, h = item
    check(w == 18 + 16, "icon item %d wide, not 34" % w)
    check(x + w == SCREEN[0] and y == 0, "icon item at %r" % (item,))
    check(wait_for(lambda: stat(desktop.shot("icon"), item, "standard_deviation") > 0.05),
          "no icon drawn")


def scenario_press_elsewhere(desktop):
    """A press in another window closes the panel and still reaches that window."""
    item = start_melobar(desktop, "--demo")
    target = desktop.start([PRESS_TARGET, "100", "300", "200", "150"], stdout=subprocess.PIPE,
                           text=True)
    check(target.stdout.readline().startswith("ready"), "the other window didn't come up")
    panel = item and open_panel(desktop, item)
    if not panel:
        return
    desktop.click(150, 350)
    check(target.stdout.readline().strip() == "press 1 150 350", "the press didn't arrive")
    check(wait_for(lambda: desktop.window(PANEL_TITLE) is None), "the panel stayed open")


def scenario_hover(desktop):
    """The next button is invisible until the pointer is over it."""
    item = start_melobar(desktop, "--demo")
    panel = item and open_panel(desktop, item)
    if not panel:
        return
    button = inside(panel, NEXT_BUTTON)
    drawn = lambda: stat(desktop.shot("hover"), button, "standard_deviation")
    desktop.xdotool("mousemove", panel[0] + 150, panel[1] + 150)
    check(wait_for(lambda: drawn() < 0.01), "the next button shows without the pointer")
    desktop.xdotool("mousemove", *centre(panel, NEXT_BUTTON))
    check(wait_for(lambda: drawn() > 0.03), "the next button stays invisible under the pointer")
    desktop.xdotool("mousemove", panel[0] + 150, panel[1] + 150)
    check(wait_for(lambda: drawn() < 0.01), "the next button stays after the pointer left")


def scenario_status_notifier_item(desktop):
    """On a panel with a watcher: registration, the demo's label, Activate opens the panel."""
    expected = headless_title(["--demo"])
    bus = desktop.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                        stdout=subprocess.PIPE, text=True)
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    fifo = os.path.join(desktop.folder, "host")
    os.mkfifo(fifo)
    host = desktop.start(["/usr/bin/python3", os.path.join(HERE, "sni_host.py"), fifo],
                         stdout=subprocess.PIPE, text=True)
    check(json.loads(host.stdout.readline())["event"] == "watching", "the host didn't start")
    desktop.start_program("--demo")
    label = None
    deadline = time.monotonic() + 15
    registered = False
    # The label's signal may come before the registration: the item says it as it is made.
    while time.monotonic() < deadline and (label != expected or not registered):
        event = json.loads(host.stdout.readline())
        registered = registered or event["event"] == "registered"
        if event["event"] in ("label", "newLabel"):
            label = event["label"]
    check(registered, "the item never registered")
    check(label == expected, "label %r, not the demo's %r" % (label, expected))
    check(desktop.window(ITEM_TITLE) is None, "a window of our own besides the panel's item")
    # A host's point near the pointer (where the click was) is the item's place.
    desktop.xdotool("mousemove", 640, 12)
    with open(fifo, "w") as commands:
        commands.write("activate 640 12\n")
        commands.flush()
        panel = wait_for(lambda: desktop.window(PANEL_TITLE))
        check(panel is not None, "Activate opened no panel")
        if panel:
            check(abs(panel[0] + panel[2] // 2 - 640) <= 2 and 12 < panel[1] < 60,
                  "panel at %r, not under the item at 640,12" % (panel,))
        commands.write("activate 640 12\n")
        commands.flush()
        check(wait_for(lambda: desktop.window(PANEL_TITLE) is None), "a second Activate")
        # MATE's notification area gives (0, y) for an item at the right end of a top bar:
        # the pointer tells where the item is.
        desktop.xdotool("mousemove", 1270, 10)
        commands.write("activate 0 25\n")
        commands.flush()
        panel = wait_for(lambda: desktop.window(PANEL_TITLE))
        check(panel is not None, "Activate(0, 25) opened no panel")
        if panel:
            check(abs(panel[0] + panel[2] // 2 - 1270) <= 250 and 10 < panel[1] < 60,
                  "Activate(0, 25) with the pointer at 1270,10 put the panel at %r" % (panel,))


def read_host_until(host, wanted, limit=15.0):
    """Reads the host's events until one of kind `wanted`; the events read, or None at the
    deadline. The host's output must be unbuffered (bufsize=0): nothing read ahead hides
    from select()."""
    deadline = time.monotonic() + limit
    events = []
    while time.monotonic() < deadline:
        ready, _, _ = select.select([host.stdout], [], [], 0.1)
        if not ready:
            continue
        line = host.stdout.readline()
        if not line:
            return None
        events.append(json.loads(line))
        if events[-1]["event"] == wanted:
            return events
    return None


def read_host_until_registered_with_label(host, label, limit):
    """Reads the host's events until it has seen the registration and `label` as the item's
    label (read or signalled, in either order); False at the deadline."""
    deadline = time.monotonic() + limit
    registered = shown = False
    while not (registered and shown):
        left = deadline - time.monotonic()
        ready, _, _ = select.select([host.stdout], [], [], max(0.0, min(0.1, left)))
        if not ready:
            if left <= 0:
                return False
            continue
        line = host.stdout.readline()
        if not line:
            return False
        event = json.loads(line)
        registered = registered or event["event"] == "registered"
        shown = shown or (event["event"] in ("label", "newLabel") and event["label"] == label)
    return True


def scenario_status_item_follows_watcher(desktop):
    """Started before the panel: its own window; a watcher that comes later takes the item, and
    once the watcher has gone (past the grace) the window is back at the top right."""
    bus = desktop.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                        stdout=subprocess.PIPE, text=True)
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    desktop.start_program("--demo")
    item = wait_for(lambda: desktop.window(ITEM_TITLE))
    check(item is not None, "no window of our own without a watcher")
    fifo = os.path.join(desktop.folder, "host")
    os.mkfifo(fifo)
    host = desktop.start(["/usr/bin/python3", os.path.join(HERE, "sni_host.py"), fifo],
                         stdout=subprocess.PIPE, bufsize=0)
    check(read_host_until(host, "watching") is not None, "the host didn't start")
    check(read_host_until(host, "registered") is not None, "the item never went to the watcher")
    check(wait_for(lambda: desktop.window(ITEM_TITLE) is None),
          "the window of our own stays beside the panel's item")
    host.terminate()
    host.wait(10)
    back = wait_for(lambda: desktop.window(ITEM_TITLE), limit=10.0)
    check(back is not None, "the window of our own never came back")
    if back and item:
        check(back == item, "the window came back at %r, not at %r" % (back, item))


def start_bus_and_host(desktop):
    """A private session bus with the tests' watcher and host; the host's command FIFO (kept
    open) and its process (unbuffered output)."""
    bus = desktop.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                        stdout=subprocess.PIPE, text=True)
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    fifo = os.path.join(desktop.folder, "host")
    os.mkfifo(fifo)
    host = desktop.start(["/usr/bin/python3", os.path.join(HERE, "sni_host.py"), fifo],
                         stdout=subprocess.PIPE, bufsize=0)
    check(read_host_until(host, "watching") is not None, "the host didn't start")
    return open(fifo, "w"), host


def mpv_status(desktop):
    """mpv's PlaybackStatus over MPRIS, or None."""
    result = subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.mpv",
         "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
         "string:org.mpris.MediaPlayer2.Player", "string:PlaybackStatus"],
        env=desktop.env, capture_output=True, text=True, timeout=10)
    for status in ("Playing", "Paused", "Stopped"):
        if '"%s"' % status in result.stdout:
            return status
    return None


def scenario_middle_click_plays_and_pauses(desktop):
    """A middle click on the panel's item pauses a playing mpv, the next one plays it again,
    through the program's own wiring: as SecondaryActivate, and as MATE's Ayatana indicator
    applet sends it (XAyatanaSecondaryActivate)."""
    commands, host = start_bus_and_host(desktop)
    start_mpv(desktop)
    desktop.start_program()
    # Clicks count once the item is registered and shows mpv's track, whichever comes first:
    # the label read after the registration or a later signal.
    if not check(read_host_until_registered_with_label(host, "Sine - Tone ", limit=20.0),
                 "within 20 s, the item never registered with mpv's track as its label"):
        return
    for method, expected in (("secondary 0 0", "Paused"), ("secondary 0 0", "Playing"),
                             ("ayatanaSecondary", "Paused"), ("ayatanaSecondary", "Playing")):
        commands.write(method + "\n")
        commands.flush()
        check(wait_for(lambda: mpv_status(desktop) == expected),
              "%s left mpv %s, not %s" % (method, mpv_status(desktop), expected))
        # Clicks at a person's pace: the next comes once mpv's announcement of this one has had
        # time to reach melobar too, not within the milliseconds after mpv answered us.
        time.sleep(0.3)
    check(desktop.window(PANEL_TITLE) is None, "a middle click opened the panel")


def scenario_menu_lists_players(desktop):
    """With mpv playing and a second player paused, the item's menu (its dbusmenu layout, as
    a host reads it) lists both by their own names between "Now Playing" and "Quit"; after
    the second quits, only mpv."""
    commands, host = start_bus_and_host(desktop)
    start_mpv(desktop)
    fake = desktop.start(["/usr/bin/python3", os.path.join(HERE, "..", "support",
                                                           "fake_mpris_player.py"), "fake"],
                         stdout=subprocess.PIPE, text=True)
    check(fake.stdout.readline().strip() == "ready", "the fake player didn't start")
    subprocess.run(["busctl", "--user", "call", "org.mpris.MediaPlayer2.fake",
                    "/org/mpris/MediaPlayer2", "org.melobar.FakePlayer", "SetProperty", "svb",
                    "Identity", "s", "Fake Player", "true"], env=desktop.env, check=True,
                   timeout=10)
    desktop.start_program()
    if not check(read_host_until_registered_with_label(host, "Sine - Tone ", limit=20.0),
                 "within 20 s, the item never registered with mpv's track as its label"):
        return

    def menu():
        commands.write("menu\n")
        commands.flush()
        events = read_host_until(host, "menu")
        return [label for _, label in events[-1]["entries"]] if events else None

    both = ["Now Playing", "Fake Player", "mpv", "Quit"]
    shown = wait_for(lambda: (lambda m: m if m and sorted(m[1:3]) == both[1:3] else None)(menu()))
    check(shown is not None and shown[0] == "Now Playing" and shown[-1] == "Quit",
          "the menu is %r, not both players between Now Playing and Quit" % (menu(),))
    fake.terminate()
    check(wait_for(lambda: menu() == ["Now Playing", "mpv", "Quit"]),
          "after the second player quit the menu is %r" % (menu(),))


def mpv_volume(desktop):
    """mpv's Volume over MPRIS (1.0 is 100 %), or None."""
    result = subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.mpv",
         "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
         "string:org.mpris.MediaPlayer2.Player", "string:Volume"],
        env=desktop.env, capture_output=True, text=True, timeout=10)
    for word in result.stdout.split():
        try:
            return float(word)
        except ValueError:
            continue
    return None


def volume_becomes(desktop, percent):
    return wait_for(lambda: abs((mpv_volume(desktop) or -1.0) * 100.0 - percent) < 0.01)


def scenario_wheel_and_tool_tip(desktop):
    """The wheel on the panel's item (Scroll) sets mpv's volume, 5 % a notch of 120, up louder;
    parts of a notch add up, sideways does nothing. The tool tip: the track as its title, the
    album as its body."""
    commands, host = start_bus_and_host(desktop)
    start_mpv(desktop, artist="Nora Vale", title="Harbour Lights", album="Low Tide", volume=50)
    desktop.start_program()
    if not check(read_host_until_registered_with_label(host, "Nora Vale - Harbour Lights ",
                                                       limit=20.0),
                 "within 20 s, the item never registered with mpv's track as its label"):
        return
    wanted = ["Nora Vale - Harbour Lights", "Low Tide"]

    def tool_tip():
        commands.write("get ToolTip\n")
        commands.flush()
        events = read_host_until(host, "property")
        return events[-1] if events else None

    # mpv may name the track before it names its album: the tip is read until it holds both.
    tip = wait_for(lambda: (lambda tip: tip if tip and tip["value"][2:] == wanted else None)(
        tool_tip()), limit=10.0)
    check(tip is not None, "the tool tip is %r, not %r" % (tool_tip(), wanted))
    for scroll, percent in (("120 vertical", 55), ("-120 vertical", 50), ("120 horizontal", 50),
                            ("60 vertical", 50), ("60 vertical", 55), ("-240 Vertical", 45)):
        commands.write("scroll %s\n" % scroll)
        commands.flush()
        check(read_host_until(host, "reply") is not None, "Scroll %s got no reply" % scroll)
        check(volume_becomes(desktop, percent),
              "after Scroll %s mpv's volume is %r, not %d %%"
              % (scroll, mpv_volume(desktop), percent))


def start_mpv(desktop, artist="Sine", title="Tone", album=None, volume=None):
    track = os.path.join(desktop.folder, "track.ogg")
    tags = ["--comment", "TITLE=" + title, "--add-comment", "ARTIST=" + artist]
    if album:
        tags += ["--add-comment", "ALBUM=" + album]
    subprocess.run(["sox", "-n"] + tags + [track, "synth", "600", "sine", "440", "vol", "0.5"],
                   check=True)
    options = ["--volume=%d" % volume] if volume is not None else []
    desktop.start(["mpv", "--no-config", "--no-video", "--ao=null", "--idle=no", "--no-terminal",
                   "--script=/usr/lib/mpv-mpris/mpris.so"] + options + [track])
    check(wait_for(lambda: mpv_status(desktop) == "Playing"), "mpv doesn't play")


def other_windows(desktop, pid, known):
    """Geometries of the visible windows of process `pid` other than those named in `known`."""
    found = desktop.xdotool("search", "--onlyvisible", "--pid", pid) or ""
    windows = []
    for window in found.split():
        name = desktop.xdotool("getwindowname", window)
        shell = desktop.xdotool("getwindowgeometry", "--shell", window)
        if name in known or not shell:
            continue
        values = dict(line.split("=", 1) for line in shell.splitlines())
        windows.append(tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")))
    return windows


def menu_at(desktop, pid, known, point):
    """The menu window that popped up at `point` (x, y), once it is mapped and in its place:
    the same geometry twice in a row, reaching to within a few pixels of the point."""
    last = [None]

    def settled():
        found = [w for w in other_windows(desktop, pid, known)
                 if w[0] - 4 <= point[0] <= w[0] + w[2] + 4
                 and w[1] - 4 <= point[1] <= w[1] + w[3] + 4]
        current = found[0] if found else None
        stable = current is not None and current == last[0]
        last[0] = current
        return current if stable else None

    return wait_for(settled, step=0.1)


def scenario_own_window_clicks(desktop):
    """On the window of our own: a middle click pauses a playing mpv and plays it again; the
    wheel sets its volume; a right click opens the menu, whose "Now Playing" opens the panel and "Quit" ends the
    program."""
    bus = desktop.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                        stdout=subprocess.PIPE, text=True)
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    start_mpv(desktop, volume=50)
    program = desktop.start_program()
    item = wait_for(lambda: desktop.window(ITEM_TITLE))
    if not check(item is not None, "no window of our own"):
        return
    for clicks, expected in enumerate(("Paused", "Playing"), 1):
        desktop.click(*centre(item), button=2)
        check(wait_for(lambda: mpv_status(desktop) == expected),
              "middle click %d left mpv %s, not %s" % (clicks, mpv_status(desktop), expected))
        # Clicks at a person's pace: the next comes once mpv's announcement of this one has had
        # time to reach melobar too, not within the milliseconds after mpv answered us.
        time.sleep(0.3)
    # The wheel: up (button 4) louder, down (5) quieter, 5 % a notch.
    for button, percent in ((4, 55), (5, 50)):
        desktop.click(*centre(item), button=button)
        check(volume_becomes(desktop, percent),
              "the wheel (button %d) left mpv's volume at %r, not %d %%"
              % (button, mpv_volume(desktop), percent))
    check(desktop.window(PANEL_TITLE) is None, "a middle click opened the panel")

    known = (ITEM_TITLE, PANEL_TITLE)
    desktop.click(*centre(item), button=3)
    menu = menu_at(desktop, program.pid, known, centre(item))
    if not check(menu, "a right click opened no menu"):
        return
    mx, my, mw, mh = menu
    desktop.click(mx + mw // 2, my + mh // 4)  # the first of two entries
    panel = wait_for(lambda: desktop.window(PANEL_TITLE))
    check(panel is not None and panel[1] >= item[1] + item[3],
          "\"Now Playing\" opened the panel at %r" % (panel,))
    desktop.click(*centre(item), button=3)
    menu = menu_at(desktop, program.pid, known, centre(item))
    if not check(menu, "a second right click opened no menu"):
        return
    mx, my, mw, mh = menu
    desktop.click(mx + mw // 2, my + 3 * mh // 4)  # "Quit"
    try:
        status = program.wait(10)
    except subprocess.TimeoutExpired:
        status = None
    check(status == 0, "\"Quit\" left the program with status %r" % status)
TRAY_ICON_TITLE = "Melobar tray icon"


def embedded_in(desktop, title, tray_class):
    """Whether the window named `title` lies inside a window of class `tray_class` (the tray
    that embedded it): its parents up to the root, as the X server has them."""
    def run(*argv):
        return subprocess.run(argv, env=desktop.env, capture_output=True, text=True,
                              timeout=10).stdout
    found = run("xwininfo", "-root", "-tree")
    line = next((l for l in found.splitlines() if '"%s"' % title in l), None)
    if line is None:
        return False
    window = line.split()[0]
    for _ in range(10):
        tree = run("xwininfo", "-id", window, "-tree")
        parent = next((l.split()[3] for l in tree.splitlines()
                       if l.strip().startswith("Parent window id:")), "0x0")
        if parent in ("0x0", None):
            return False
        if '"%s"' % tray_class in run("xprop", "-id", parent, "WM_CLASS"):
            return True
        window = parent
    return False


def start_trayer(desktop):
    return desktop.start(["trayer", "--edge", "top", "--align", "right", "--widthtype",
                          "request", "--height", "24"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def scenario_xembed_tray(desktop):
    """No StatusNotifierWatcher, an XEmbed tray (trayer): the item is a window of ours that the
    tray embeds, never the window of our own; a click on it opens the panel under it. The
    tray gone, the window of our own comes (after the grace); the tray back, the icon goes
    into it again."""
    bus = desktop.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                        stdout=subprocess.PIPE, text=True)
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    tray = start_trayer(desktop)
    check(wait_for(lambda: desktop.window("panel") is not None), "trayer shows no panel")
    desktop.start_program("--demo")
    if not check(wait_for(lambda: embedded_in(desktop, TRAY_ICON_TITLE, "trayer")),
                 "no window of melobar's is embedded in the tray"):
        return
    check(desktop.window(ITEM_TITLE) is None, "the window of our own beside the tray's icon")
    icon = wait_for(lambda: (lambda w: w if w and w[2] >= 16 else None)(
        desktop.window(TRAY_ICON_TITLE)))
    if not check(icon is not None, "the tray's icon is %r" % (desktop.window(TRAY_ICON_TITLE),)):
        return
    # Drawn: the note in ink on the tray's grey.
    check(wait_for(lambda: stat(desktop.shot("tray"), icon, "standard_deviation") > 0.05),
          "nothing drawn in the tray's icon")
    desktop.click(*centre(icon))
    panel = wait_for(lambda: desktop.window(PANEL_TITLE))
    check(panel is not None and panel[1] >= icon[1] + icon[3]
          and abs(panel[0] + panel[2] // 2 - centre(icon)[0]) <= 250
          and panel[0] + panel[2] <= SCREEN[0],
          "a click on the tray's icon at %r put the panel at %r" % (icon, panel))
    desktop.click(*centre(icon))
    check(wait_for(lambda: desktop.window(PANEL_TITLE) is None), "a second click left it open")

    tray.terminate()
    tray.wait(10)
    own = wait_for(lambda: desktop.window(ITEM_TITLE), limit=10.0)
    check(own is not None, "the tray gone, no window of our own")
    start_trayer(desktop)
    check(wait_for(lambda: embedded_in(desktop, TRAY_ICON_TITLE, "trayer"), limit=10.0),
          "the tray back, nothing of melobar's embedded in it")
    check(wait_for(lambda: desktop.window(ITEM_TITLE) is None),
          "the tray back, the window of our own stays")
    back = wait_for(lambda: (lambda w: w if w and w[2] >= 16 else None)(
        desktop.window(TRAY_ICON_TITLE)))
    check(back is not None, "the tray back, its icon is %r" % (desktop.window(TRAY_ICON_TITLE),))


def scenario_escape_closes_panel(desktop):
    """A panel opened by a click takes the keyboard: Escape closes it."""
    item = start_melobar(desktop, "--demo")
    panel = item and open_panel(desktop, item)
    if not panel:
        return
    desktop.xdotool("key", "Escape")
    check(wait_for(lambda: desktop.window(PANEL_TITLE) is None), "Escape left the panel open")


def cpu_seconds(pid):
    """User and system time of a process so far."""
    with open("/proc/%d/stat" % pid) as stat_file:
        fields = stat_file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_resident_mib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return None


def start_fake_player(desktop, metadata, status="Playing"):
    """A private session bus with the tests' fake MPRIS player on it, showing `metadata`."""
    import dbus
    bus = desktop.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                        stdout=subprocess.PIPE, text=True)
    address = bus.stdout.readline().strip()
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = address
    player = desktop.start(["/usr/bin/python3", os.path.join(HERE, "..", "support",
                                                             "fake_mpris_player.py"), "fake"],
                           stdout=subprocess.PIPE, text=True)
    check(player.stdout.readline().strip() == "ready", "the fake player didn't start")
    connection = dbus.bus.BusConnection(address)
    control = dbus.Interface(connection.get_object("org.mpris.MediaPlayer2.fake",
                                                   "/org/mpris/MediaPlayer2"),
                             "org.melobar.FakePlayer")
    control.SetMetadata(dbus.Dictionary(metadata, signature="sv"), True, timeout=60)
    control.SetProperty("PlaybackStatus", dbus.String(status), True)
    return connection


def scenario_hostile_title(desktop):
    """A 10 MB title with the panel open: the panel stays open and the program ends within
    2 s of SIGTERM; it prints the CPU it took in 10 s."""
    import dbus
    start_fake_player(desktop, {
        "mpris:trackid": dbus.ObjectPath("/t/1"),
        "xesam:artist": dbus.Array(["Nora Vale"], signature="s"),
        "xesam:title": dbus.String("Harbour Lights " * (10 * 1024 * 1024 // 15)),
        "mpris:length": dbus.Int64(200 * 1000 * 1000)})
    program = desktop.start_program("--player", "fake")
    item = wait_for(lambda: desktop.window(ITEM_TITLE), limit=20.0)
    check(item is not None, "no status item window")
    panel = item and open_panel(desktop, item)
    if not panel:
        return
    time.sleep(1.0)
    before = cpu_seconds(program.pid)
    if os.environ.get("MELOBAR_PERF"):
        subprocess.run(["perf", "record", "-g", "-o", os.environ["MELOBAR_PERF"], "-p",
                        str(program.pid), "--", "sleep", "10"], capture_output=True)
    else:
        time.sleep(10.0)
    spent = cpu_seconds(program.pid) - before
    # The figure is bench/hostile_title.sh's to judge, not the test's.
    print("hostile title: %.2f s of CPU in 10 s with the panel open" % spent, file=sys.stderr)
    check(desktop.window(PANEL_TITLE) is not None, "the panel closed by itself")
    started = time.monotonic()
    program.terminate()
    try:
        program.wait(2.0)
    except subprocess.TimeoutExpired:
        pass
    ended = time.monotonic() - started
    print("hostile title: ended %.2f s after SIGTERM" % ended, file=sys.stderr)
    check(program.poll() is not None, "still running 2 s after SIGTERM")


def write_quadrant_png(path, side):
    """An RGB PNG of side x side in four colours, written row by row."""
    import struct
    import zlib

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    half = side // 2
    top = b"\x00" + b"\xc0\x30\x30" * half + b"\x30\xc0\x30" * (side - half)
    bottom = b"\x00" + b"\x30\x30\xc0" * half + b"\xc0\xc0\x30" * (side - half)
    compressor = zlib.compressobj(6)
    data = []
    for y in range(side):
        data.append(compressor.compress(top if y < half else bottom))
    data.append(compressor.flush())
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", b"".join(data)))
        out.write(chunk(b"IEND", b""))


def scenario_huge_artwork(desktop):
    """An 8192 x 8192 PNG as artwork: shown, and the program's peak resident size stays under
    200 MiB."""
    import dbus
    cover = os.path.join(desktop.folder, "huge.png")
    write_quadrant_png(cover, 8192)
    start_fake_player(desktop, {
        "mpris:trackid": dbus.ObjectPath("/t/1"),
        "xesam:artist": dbus.Array(["Nora Vale"], signature="s"),
        "xesam:title": dbus.String("Harbour Lights"),
        "mpris:artUrl": dbus.String("file://" + cover),
        "mpris:length": dbus.Int64(200 * 1000 * 1000)})
    program = desktop.start_program("--player", "fake")
    item = wait_for(lambda: desktop.window(ITEM_TITLE), limit=20.0)
    check(item is not None, "no status item window")
    panel = item and open_panel(desktop, item)
    if not panel:
        return
    # The four colours of the picture on the screen, not the placeholder.
    artwork = inside(panel, ARTWORK)
    check(wait_for(lambda: stat(desktop.shot("huge"), artwork, "standard_deviation") > 0.15,
                   limit=20.0), "the huge artwork never showed")
    peak = peak_resident_mib(program.pid)
    print("huge artwork: peak resident size %.1f MiB" % peak, file=sys.stderr)
    check(peak is not None and peak <= 200.0, "peak resident size %.1f MiB" % peak)


def standin_player(desktop, artist, title):
    """An osascript stand-in that plays `artist` - `title` (read from files: any length)."""
    for name, text in (("artist", artist), ("title", title)):
        with open(os.path.join(desktop.folder, name), "w") as out:
            out.write(text + "\n")
    program = os.path.join(desktop.folder, "player")
    with open(program, "w") as out:
        out.write("""#!/bin/sh
case "$2" in
  *" to get player state") echo kPSP ;;
  *" to get artist of current track") cat "%(folder)s/artist" ;;
  *" to get name of current track") cat "%(folder)s/title" ;;
esac
""" % {"folder": desktop.folder})
    os.chmod(program, 0o755)
    return program


def scenario_long_titles(desktop):
    """A long track keeps the item on the screen and within 40% of its width, elided; a
    hostile title of 10 MB costs no more than a moment."""
    title = "".join("Wörter %03d " % i for i in range(30))[:300]
    item = start_melobar(desktop, "--osascript=" + standin_player(desktop, "Artist", title))
    if not item:
        return
    x, y, w, h = item
    check(w <= 0.4 * SCREEN[0], "a 300-character track gave a %d px item" % w)
    check(x >= 0 and x + w == SCREEN[0] and y == 0, "the long item at %r" % (item,))
    check(wait_for(lambda: stat(desktop.shot("long"), item, "standard_deviation") > 0.05),
          "nothing drawn in the long item")
    panel = open_panel(desktop, item)
    if panel:
        check(panel[0] >= 0 and panel[0] + panel[2] <= SCREEN[0] and panel[1] >= y + h,
              "panel at %r for the long item at %r" % (panel, item))
        desktop.click(*centre(item))
        check(wait_for(lambda: desktop.window(PANEL_TITLE) is None), "a second click")
    desktop.stop_programs()

    started = time.monotonic()
    item = start_melobar(desktop, "--osascript=" + standin_player(desktop, "A", "x" * int(os.environ.get("BIG", "6000000"))))
    if item:
        x, y, w, h = item
        print("6 MB title: item after %.2f s" % (time.monotonic() - started), file=sys.stderr)
        check(x >= 0 and w <= 0.4 * SCREEN[0], "a 6 MB title gave the item %r" % (item,))
        panel = open_panel(desktop, item)
        print("6 MB title: item and panel after %.2f s" % (time.monotonic() - started),
              file=sys.stderr)
        check(panel is not None and time.monotonic() - started < 8.0,
              "a 6 MB title: the panel after %.1f s" % (time.monotonic() - started))


def scenario_scale_two(desktop):
    """At QT_SCALE_FACTOR=2 on 1280 x 800 the panel stays on the screen and clear of the item:
    its artwork gives up height, its buttons stay on it."""
    desktop.env["QT_SCALE_FACTOR"] = "2"
    item = start_melobar(desktop, "--demo")
    panel = item and open_panel(desktop, item)
    if not panel:
        return
    x, y, w, h = item
    px, py, pw, ph = panel
    check(px >= 0 and py >= 0 and px + pw <= SCREEN[0] and py + ph <= SCREEN[1],
          "panel %r off the 1280 x 800 screen" % (panel,))
    check(py >= y + h, "panel %r over the item %r" % (panel, item))
    check(pw == 600 and ph < 840, "panel %dx%d: not 300 points wide, or the artwork kept" % (pw, ph))
    # The play button: drawn near the bottom of the panel, on the screen.
    shot = desktop.shot("scale2")
    bottom = (px + pw // 2 - 60, py + ph - 90, 120, 80)
    check(stat(shot, bottom, "standard_deviation") > 0.03, "no buttons at the panel's bottom")


def scenario_label_at_scale_two(desktop):
    """The Ayatana label of a long track is as long at QT_SCALE_FACTOR=2 as at 1: the host
    draws it at its own scale, so its share of the screen is of the screen's device pixels."""
    title = "".join("Wörter %03d " % i for i in range(30))[:300]
    player = standin_player(desktop, "Artist", title)
    labels = {}
    for scale in ("1", "2"):
        bus = desktop.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                            stdout=subprocess.PIPE, text=True)
        desktop.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        desktop.env["QT_SCALE_FACTOR"] = scale
        fifo = os.path.join(desktop.folder, "host" + scale)
        os.mkfifo(fifo)
        host = desktop.start(["/usr/bin/python3", os.path.join(HERE, "sni_host.py"), fifo],
                             stdout=subprocess.PIPE, text=True, bufsize=0)
        check(json.loads(host.stdout.readline())["event"] == "watching", "the host didn't start")
        desktop.start_program("--osascript=" + player)
        # The label read at registration may come before the player's answer: the first one
        # with the track.
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline and "Wörter" not in labels.get(scale, ""):
            ready, _, _ = select.select([host.stdout], [], [], 0.1)
            line = host.stdout.readline() if ready else None
            if ready and not line:
                break
            event = json.loads(line) if line else {}
            if event.get("event") in ("label", "newLabel"):
                labels[scale] = event["label"]
        desktop.stop_programs()
    one, two = labels.get("1", ""), labels.get("2", "")
    check("Wörter" in one and one.endswith("\u2026"), "the label at 1x: %r" % one)
    check(len(two) == len(one), "the label has %d characters at 2x, %d at 1x" % (len(two), len(one)))


def lose_wayland_compositor(desktop):
    """sway without XWayland, melobar on Qt's Wayland plugin with mpv playing and the panel
    open, and sway killed (SIGKILL): melobar's status (as its shell saw it: 128 + N for a
    signal) and standard error."""
    if not shutil.which("sway"):
        print("the Wayland case skipped: sway missing", file=sys.stderr)
        return None
    # The sway session of the bars' tests, sharing this module (its checks count here).
    sys.modules.setdefault("melobar_desktop_e2e", sys.modules[__name__])
    sys.path.insert(0, os.path.join(HERE, "..", "melobar"))
    import bars_e2e
    sway = bars_e2e.SwaySession(desktop, None,
                                sway_config=bars_e2e.SWAYBAR_WITHOUT_TRAY + "xwayland disable\n")
    track = os.path.join(sway.folder, "track.ogg")
    subprocess.run(["sox", "-n", "--comment", "TITLE=Tone", "--add-comment", "ARTIST=Sine", track,
                    "synth", "600", "sine", "440", "vol", "0.05"], check=True, timeout=30)
    os.chmod(track, 0o644)
    sway.start(["mpv", "--no-config", "--no-video", "--ao=null", "--idle=no", "--no-terminal",
                "--script=/usr/lib/mpv-mpris/mpris.so", track],
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    errors, status = (os.path.join(sway.folder, name) for name in ("gone.err", "gone.status"))
    program = sway.start(["sh", "-c", "QT_QPA_PLATFORM=wayland melobar 2> %s; echo $? > %s"
                          % (errors, status)])
    item = wait_for(lambda: (lambda v: v if v and v["rect"]["y"] == 30 else None)(
        bars_e2e.sway_view(sway, ITEM_TITLE)), limit=20.0)
    if not check(item is not None, "no window of our own on sway"):
        return None
    time.sleep(0.5)  # past the window's first moments, as in the bars' test on native sway
    rect = item["rect"]
    sway.click(rect["x"] + rect["width"] // 2, rect["y"] + rect["height"] // 2)
    if not check(wait_for(lambda: bars_e2e.sway_view(sway, PANEL_TITLE)) is not None,
                 "no panel on sway"):
        return None
    sway.kill_compositor()
    try:
        program.wait(10)
    except subprocess.TimeoutExpired:
        return "hung", []
    with open(status) as code, open(errors) as text:
        return int(code.read()), text.read().splitlines()


def lose_x_server(desktop):
    """The X server killed (SIGKILL) with mpv playing and the panel open: melobar's status and
    standard error."""
    bus = desktop.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                        stdout=subprocess.PIPE, text=True)
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    start_mpv(desktop)
    errors = open(os.path.join(desktop.folder, "gone.err"), "w+")
    program = desktop.start([MELOBAR], stdout=subprocess.DEVNULL, stderr=errors)
    item = wait_for(lambda: desktop.window(ITEM_TITLE), limit=20.0)
    check(item is not None, "no status item window")
    if not item or not open_panel(desktop, item):
        return None
    desktop.xvfb.kill()
    desktop.xvfb.wait(10)
    try:
        status = program.wait(10)
    except subprocess.TimeoutExpired:
        program.kill()
        status = "hung"
    errors.seek(0)
    return status, errors.read().splitlines()


# The X server last: the others need none, and it does not come back.
DISPLAY_LOSSES = [("the Wayland compositor", lose_wayland_compositor),
                  ("the X server", lose_x_server)]


def scenario_display_goes_away(desktop):
    """The display's server killed with mpv playing and the panel open: melobar ends with
    status 1 and the one line, never by a signal (Xlib's and Qt's Wayland plugin's own ends
    abort or tear Qt down inside its callback)."""
    for name, lose in DISPLAY_LOSSES:
        outcome = lose(desktop)
        if outcome is None:
            continue
        status, lines = outcome
        lines = [line for line in lines if "XDG_RUNTIME_DIR" not in line]
        check(status == 1, "melobar ended with %s when %s went away" % (status, name))
        check(lines == ["melobar: the display went away"],
              "its standard error when %s went away: %r" % (name, lines[:5]))


def luminance(image, area):
    """The relative luminance of a rectangle's mean colour in a screenshot."""
    x, y, w, h = area
    out = subprocess.run(["convert", image, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                          "-format", "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]", "info:"],
                         capture_output=True, text=True, check=True)
    linear = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
              for c in map(float, out.stdout.split())]
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]


def strongest_contrast(image, area, background):
    """The highest contrast ratio of any colour in a rectangle of a screenshot against the
    colour `background` (r, g, b in 0..255): what the ink of a text or sign there reaches."""
    x, y, w, h = area
    out = subprocess.run(["convert", image, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                          "-format", "%c", "histogram:info:-"],
                         capture_output=True, text=True, check=True).stdout

    def lum(rgb):
        linear = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
                  for c in (v / 255.0 for v in rgb)]
        return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]

    base = lum(background)
    best = 1.0
    for line in out.splitlines():
        if "(" not in line:
            continue
        rgb = [float(v) for v in line.split("(", 1)[1].split(")", 1)[0].split(",")[:3]]
        one, two = sorted((lum(rgb), base))
        best = max(best, (two + 0.05) / (one + 0.05))
    return best


def pixel(image, x, y):
    out = subprocess.run(["convert", image, "-crop", "1x1+%d+%d" % (x, y), "+repage",
                          "-format", "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]",
                          "info:"], capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in out.split())


# The panel's texts and its play/pause sign (panel coordinates).
PANEL_INKS = [("artist", (20, 292, 260, 20)), ("title", (20, 314, 260, 18)),
              ("left time", (20, 360, 80, 16)), ("right time", (200, 360, 80, 16)),
              ("play/pause", PLAY_BUTTON)]


def check_inks(shot, panel, case):
    """Every text of the panel and its sign reach 4.5:1 against the panel's background."""
    background = pixel(shot, panel[0] + 8, panel[1] + 100)
    for name, rect in PANEL_INKS + [("artwork", ARTWORK)]:
        ratio = strongest_contrast(shot, inside(panel, rect), background)
        check(ratio >= 4.5, "%s: the %s reaches %.2f:1 against the panel" % (case, name, ratio))


# The panel's background, between its border and the artwork (panel coordinates).
PANEL_BACKGROUND = (4, 30, 12, 200)
# (what the portal answers, whether it has only the first version's Read, GTK's settings.ini,
#  dark at the start, what the portal then changes to or None, the player)
THEME_CASES = [
    (1, False, None, True, 2, "--demo"),
    (2, True, "[Settings]\ngtk-theme-name=Adwaita-dark\n", False, 1, "--demo"),
    # No track: the grey placeholders and the placeholder artwork, in the dark.
    (0, False, "[Settings]\ngtk-theme-name=Adwaita-dark\n", True, None, "--osascript=/bin/true"),
]


def scenario_theme_follows_portal(desktop):
    """Light or dark as the desktop portal's color-scheme says (1 dark: the panel's background
    at most 0.2 in relative luminance; 2 light: at least 0.6), followed live when it changes;
    a portal with no preference leaves it to GTK's settings."""
    for number, (scheme, read_only, gtk, dark, then, player) in enumerate(THEME_CASES):
        case = "case %d (portal %d%s)" % (number, scheme, ", Read only" if read_only else "")
        home = os.path.join(desktop.folder, "home%d" % number)
        os.makedirs(os.path.join(home, ".config", "gtk-3.0"))
        if gtk:
            with open(os.path.join(home, ".config", "gtk-3.0", "settings.ini"), "w") as ini:
                ini.write(gtk)
        bus = desktop.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                            stdout=subprocess.PIPE, text=True)
        desktop.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           DBUS_SESSION_BUS_ADDRESS=bus.stdout.readline().strip())
        portal = desktop.start(["/usr/bin/python3", os.path.join(HERE, "..", "support",
                                                                 "portal_stand_in.py"),
                                str(scheme)] + (["--read-only"] if read_only else []),
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        check(portal.stdout.readline().strip() == "ready", case + ": the portal didn't start")
        desktop.start_program(player)
        item = wait_for(lambda: desktop.window(ITEM_TITLE), limit=15.0)
        check(item is not None, case + ": no status item window")
        panel = item and open_panel(desktop, item)
        if not panel:
            return
        background = inside(panel, PANEL_BACKGROUND)
        seen = lambda: luminance(desktop.shot("theme%d" % number), background)
        looks_dark = lambda wanted: (lambda: (seen() <= 0.2) if wanted else (seen() >= 0.6))
        check(wait_for(looks_dark(dark), limit=5.0),
              "%s: the panel's background has luminance %.3f, not %s" %
              (case, seen(), "dark" if dark else "light"))
        check_inks(desktop.shot("theme%d" % number), panel, case)
        if then is not None:
            portal.stdin.write("set %d\n" % then)
            portal.stdin.flush()
            check(portal.stdout.readline().strip() == "set", case + ": the portal didn't change")
            check(wait_for(looks_dark(then == 1), limit=5.0),
                  "%s: after SettingChanged to %d the background has luminance %.3f" %
                  (case, then, seen()))
            check_inks(desktop.shot("theme%d-then" % number), panel, case + " after the change")
        desktop.stop_programs()


def write_replacing(path, text):
    """As settings tools write: a new file renamed over the old one."""
    with open(path + ".new", "w") as out:
        out.write(text)
    os.replace(path + ".new", path)


def write_in_place(path, text):
    with open(path, "w") as out:
        out.write(text)


# The desktop's files changing while melobar runs with no portal on the bus, in order: what is
# done to GTK's settings.ini or KDE's kdeglobals, and whether the panel is then dark.
FILE_CHANGES = [
    ("GTK's folder and settings.ini made, preferring dark",
     lambda gtk, kde: (os.makedirs(os.path.dirname(gtk)),
                       write_in_place(gtk, "[Settings]\ngtk-application-prefer-dark-theme=1\n")),
     True),
    ("settings.ini rewritten in place, a light theme",
     lambda gtk, kde: write_in_place(gtk, "[Settings]\ngtk-theme-name=Adwaita\n"), False),
    ("settings.ini replaced by a dark theme's",
     lambda gtk, kde: write_replacing(gtk, "[Settings]\ngtk-theme-name=Adwaita-dark\n"), True),
    ("settings.ini replaced again, light",
     lambda gtk, kde: write_replacing(gtk, "[Settings]\ngtk-theme-name=Adwaita\n"), False),
    ("settings.ini gone, KDE's dark colour scheme",
     lambda gtk, kde: (os.remove(gtk),
                       write_replacing(kde, "[General]\nColorScheme=BreezeDark\n")), True),
]


def scenario_theme_follows_files(desktop):
    """With no portal, GTK's settings.ini and KDE's kdeglobals decide, and are followed while
    the program runs: made, rewritten, renamed over, removed. The panel's texts and the item's
    in the window of our own read at 4.5:1 after each."""
    home = os.path.join(desktop.folder, "home-files")
    config = os.path.join(home, ".config")
    os.makedirs(config)
    gtk = os.path.join(config, "gtk-3.0", "settings.ini")
    kde = os.path.join(config, "kdeglobals")
    bus = desktop.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                        stdout=subprocess.PIPE, text=True)
    desktop.env.update(HOME=home, XDG_CONFIG_HOME=config,
                       DBUS_SESSION_BUS_ADDRESS=bus.stdout.readline().strip())
    desktop.start_program("--demo")
    item = wait_for(lambda: desktop.window(ITEM_TITLE), limit=15.0)
    check(item is not None, "no status item window")
    panel = item and open_panel(desktop, item)
    if not panel:
        return
    background = inside(panel, PANEL_BACKGROUND)
    seen = lambda: luminance(desktop.shot("files"), background)
    check(wait_for(lambda: seen() >= 0.6, limit=5.0),
          "without any settings the panel is not light: luminance %.3f" % seen())
    for number, (what, change, dark) in enumerate(FILE_CHANGES):
        change(gtk, kde)
        check(wait_for(lambda: (seen() <= 0.2) if dark else (seen() >= 0.6), limit=5.0),
              "%s: the panel's background has luminance %.3f, not %s" %
              (what, seen(), "dark" if dark else "light"))
        shot = desktop.shot("files%d" % number)
        check_inks(shot, panel, what)
        # The window of our own draws the item in the same palette (pressed, while the panel
        # is open): its text on its background.
        ratio = strongest_contrast(shot, item, pixel(shot, item[0] + 3, item[1] + item[3] // 2))
        check(ratio >= 4.5, "%s: the item's text reaches %.2f:1 on its window" % (what, ratio))
    desktop.stop_programs()


# Qt's options and variables that Qt itself aborts or hangs on: each is turned away before Qt
# starts, with status 2 and one line, within 3 s. (arguments, variables, words of the line)
BAD_TOOLKIT_INPUT = [
    (["-platform", "bogus"], {}, "unknown Qt platform bogus"),
    ([], {"QT_QPA_PLATFORM": "bogus"}, "unknown Qt platform bogus"),
    (["-platform=nonesuch;alsonot:x=1"], {"QT_QPA_PLATFORM": "offscreen"}, "unknown Qt platform"),
    (["-display", ":97"], {}, "cannot reach the X display :97"),
    ([], {"DISPLAY": "nohost.invalid:3"}, "cannot reach the X display"),
    ([], {"QT_QPA_PLATFORM": "", "DISPLAY": "", "WAYLAND_DISPLAY": "melobar-no-compositor"},
     "cannot reach the Wayland display melobar-no-compositor"),
    (["-platform", "wayland"], {"WAYLAND_DISPLAY": "/nonexistent/wayland-0"},
     "cannot reach the Wayland display"),
    (["-stylesheet", "/dev/zero"], {}, "not a regular file"),
    (["-stylesheet=FIFO"], {}, "not a regular file"),
    (["-stylesheet", "BIG"], {}, "larger than 1 MiB"),
    (["-stylesheet", "/nonexistent/sheet.qss"], {}, "cannot be read"),
    ([], {"QT_SCALE_FACTOR": "0"}, "QT_SCALE_FACTOR"),
    ([], {"QT_SCALE_FACTOR": "nan"}, "QT_SCALE_FACTOR"),
    ([], {"QT_SCALE_FACTOR": "1e400"}, "QT_SCALE_FACTOR"),
    ([], {"QT_SCALE_FACTOR": "9"}, "QT_SCALE_FACTOR"),
    (["--" + "x" * 131000], {}, "unknown option --xxx"),
]


def scenario_bad_toolkit_input(desktop):
    fifo = os.path.join(desktop.folder, "sheet.fifo")
    os.mkfifo(fifo)
    big = os.path.join(desktop.folder, "big.qss")
    with open(big, "w") as sheet:
        sheet.write("/* */\n" * (200 * 1024))
    for arguments, variables, words in BAD_TOOLKIT_INPUT:
        arguments = [fifo if a == "FIFO" else big if a == "BIG" else
                     a.replace("FIFO", fifo) for a in arguments]
        env = dict(desktop.env, **variables)
        started = time.monotonic()
        try:
            result = subprocess.run([MELOBAR, "--demo", *arguments], env=env, capture_output=True,
                                    text=True, timeout=3, errors="replace")
        except subprocess.TimeoutExpired:
            check(False, "melobar %s %r did not end within 3 s" % (arguments[:1], variables))
            continue
        lines = result.stderr.splitlines()
        shown = "%s %r" % ([a[:40] for a in arguments], variables)
        check(result.returncode == 2, "%s: status %s, not 2" % (shown, result.returncode))
        check(len(lines) == 1 and words in lines[0] and len(lines[0]) < 400,
              "%s: standard error %r" % (shown, [line[:300] for line in lines]))
        check(time.monotonic() - started < 3, "%s: took over 3 s" % shown)
    # Qt's own platform for tests still runs.
    env = dict(desktop.env, QT_QPA_PLATFORM="xcb")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    process = subprocess.Popen([MELOBAR, "--demo", "-platform", "offscreen"], env=env,
                               stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    time.sleep(1.5)  # it must still run: nothing to wait for but its staying
    check(process.poll() is None, "melobar -platform offscreen ended: %s" % process.poll())
    process.terminate()
    check(process.wait(10) == 0, "melobar -platform offscreen did not end cleanly")


def daemons_running(pid_file, tag):
    """Of the daemons that wrote their pid to `pid_file`, those still running (a pid taken since
    by another process does not count: its command line lacks `tag`)."""
    try:
        with open(pid_file) as written:
            pids = {int(line) for line in written if line.strip().isdigit()}
    except OSError:
        return []
    found = []
    for pid in sorted(pids):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
                if tag.encode() in cmdline.read():
                    found.append(pid)
        except OSError:
            pass
    return found


def scenario_osascript_leftovers(desktop):
    """A PROGRAM whose every query starts a daemon in a session of its own: with the panel open
    the daemons end with their queries, and none is running once melobar has ended. A PROGRAM
    that is an executable file but no program ends melobar at start, with status 1."""
    tag = "1%07ds" % os.getpid()  # how long the daemons sleep: unique to this run
    program = os.path.join(desktop.folder, "daemonizing-osascript")
    pid_file = os.path.join(desktop.folder, "daemons")
    with open(program, "w") as script:
        # Each daemon names itself in a file of the test's own, so the test looks at its own
        # daemons only; the query waits until it has, so a daemon ended at once still counts.
        script.write("#!/bin/sh\n"
                     "mark=\"%s.$$\"\n"
                     "setsid sh -c 'echo $$ > \"$0.new\" && mv \"$0.new\" \"$0\"; exec sleep %s' "
                     "\"$mark\" </dev/null >/dev/null 2>&1 &\n"
                     "i=0; while [ ! -e \"$mark\" ] && [ $i -lt 100 ]; do sleep 0.01; i=$((i+1)); done\n"
                     "cat \"$mark\" >> \"%s\" 2>/dev/null\n"
                     "echo 'Nora Vale'\n" % (pid_file, tag, pid_file))
    os.chmod(program, 0o755)
    item = start_melobar(desktop, "--osascript=" + program)
    panel = item and open_panel(desktop, item)
    if not panel:
        return
    most = 0
    for _ in range(20):  # 3 s of panel ticks, each a dozen queries
        most = max(most, len(daemons_running(pid_file, tag)))
        time.sleep(0.15)
    check(os.path.getsize(pid_file) > 0 if os.path.exists(pid_file) else False,
          "the queries started no daemon: nothing was tried")
    check(most <= 4, "%d daemons of ended queries still running with the panel open" % most)
    desktop.stop_programs()
    left = wait_for(lambda: not daemons_running(pid_file, tag), limit=2.0)
    check(left, "daemons still running after melobar ended: %r" % daemons_running(pid_file, tag))
    for pid in daemons_running(pid_file, tag):
        os.kill(pid, signal.SIGKILL)

    text_file = os.path.join(desktop.folder, "not-a-program")
    with open(text_file, "w") as script:
        script.write("tell application \"Music\" to play\n")
    os.chmod(text_file, 0o755)
    try:
        result = subprocess.run([MELOBAR, "--headless", "--osascript=" + text_file], env=desktop.env,
                                capture_output=True, text=True, timeout=3)
        lines = [l for l in result.stderr.splitlines() if "XDG_RUNTIME_DIR" not in l]
        check(result.returncode == 1 and len(lines) == 1 and "Exec format error" in lines[0],
              "an executable text file as PROGRAM: status %s, %r" % (result.returncode, lines))
    except subprocess.TimeoutExpired:
        check(False, "an executable text file as PROGRAM kept melobar running")


def scenario_data_artwork_address(desktop):
    """An 8 MB data: artwork address with the panel open: not loaded (the placeholder shows,
    one line says why), and SIGTERM ends the program within 2 s; prints the CPU in 5 s."""
    import dbus
    start_fake_player(desktop, {
        "mpris:trackid": dbus.ObjectPath("/t/1"),
        "xesam:artist": dbus.Array(["Nora Vale"], signature="s"),
        "xesam:title": dbus.String("Harbour Lights"),
        "mpris:artUrl": dbus.String("data:image/png;base64," + "A" * (8 * 1024 * 1024)),
        "mpris:length": dbus.Int64(200 * 1000 * 1000)})
    program = desktop.start_program("--player", "fake")
    errors = desktop.programs[-1][1]
    item = wait_for(lambda: desktop.window(ITEM_TITLE), limit=20.0)
    check(item is not None, "no status item window")
    panel = item and open_panel(desktop, item)
    if not panel:
        return
    time.sleep(1.0)
    before = cpu_seconds(program.pid)
    time.sleep(5.0)
    print("data: artwork address: %.2f s of CPU in 5 s with the panel open"
          % (cpu_seconds(program.pid) - before), file=sys.stderr)
    errors.seek(0)
    lines = [line for line in errors.read().splitlines() if "artwork address" in line]
    check(len(lines) == 1 and "over 1 MiB" in lines[0], "the lines about the address: %r" % lines)
    # The placeholder: the artwork area is not empty (an emptied view shows the background).
    shot = desktop.shot("data-artwork")
    check(stat(shot, inside(panel, ARTWORK), "standard_deviation") > 0.02,
          "no placeholder in the artwork view")
    started = time.monotonic()
    program.terminate()
    try:
        program.wait(2.0)
    except subprocess.TimeoutExpired:
        pass
    print("data: artwork address: ended %.2f s after SIGTERM" % (time.monotonic() - started),
          file=sys.stderr)
    check(program.poll() is not None, "still running 2 s after SIGTERM")


def scenario_command_flood(desktop):
    """20 PlayPause calls a second for 6 s from one connection against a player that answers in
    90 ms: meanwhile --toggle-panel returns within 1.5 s, every call is answered, and SIGTERM
    afterwards ends melobar within 2 s."""
    import dbus
    connection = start_fake_player(desktop, {
        "mpris:trackid": dbus.ObjectPath("/t/1"),
        "xesam:artist": dbus.Array(["Nora Vale"], signature="s"),
        "xesam:title": dbus.String("Harbour Lights"),
        "mpris:length": dbus.Int64(200 * 1000 * 1000)})
    program = desktop.start_program("--player", "fake")
    item = wait_for(lambda: desktop.window(ITEM_TITLE), limit=20.0)
    check(item is not None, "no status item window")
    if not item:
        return
    control = dbus.Interface(connection.get_object("org.mpris.MediaPlayer2.fake",
                                                   "/org/mpris/MediaPlayer2"),
                             "org.melobar.FakePlayer")
    control.SetDelay(dbus.UInt32(90))
    control.ClearLog()
    flood = desktop.start(["/usr/bin/python3", os.path.join(HERE, "..", "support",
                                                            "command_flood.py"),
                           "PlayPause", "20", "6"], stdout=subprocess.PIPE, text=True)
    time.sleep(3)  # the flood under way
    started = time.monotonic()
    toggled = subprocess.run([MELOBAR, "--toggle-panel"], env=desktop.env, timeout=30)
    took = time.monotonic() - started
    print("--toggle-panel during the flood: %.2f s" % took, file=sys.stderr, flush=True)
    check(toggled.returncode == 0 and took < 1.5,
          "--toggle-panel during the flood: status %s after %.2f s" % (toggled.returncode, took))
    outcome = json.loads(flood.stdout.readline())
    print("flood: %r" % outcome, file=sys.stderr, flush=True)
    check(outcome["answered"] == outcome["sent"], "calls left unanswered: %r" % outcome)
    # Merged: at most four a second reach the player, not one per call.
    toggles = [entry for entry in control.CallLog() if entry in ("Play", "Pause")]
    check(0 < len(toggles) <= 4 * (6 + 1),
          "%d of %d PlayPause calls reached the player" % (len(toggles), outcome["sent"]))
    started = time.monotonic()
    program.terminate()
    try:
        program.wait(10)
    except subprocess.TimeoutExpired:
        pass
    took = time.monotonic() - started
    print("SIGTERM to exit after the flood: %.2f s" % took, file=sys.stderr, flush=True)
    check(took < 2, "SIGTERM after the flood took %.2f s" % took)


def command(desktop, option, limit=10.0):
    """`melobar OPTION` (a command to the running instance): its status, standard error and
    how long it took."""
    began = time.monotonic()
    result = subprocess.run([MELOBAR, option], env=desktop.env, capture_output=True, text=True,
                            timeout=limit)
    return result.returncode, result.stderr, time.monotonic() - began


def start_silent_bus(desktop, *options):
    """A session bus that accepts connections and never answers (tests/support/silent_bus.py,
    with its options); its address."""
    path = os.path.join(desktop.folder, "silent-bus")
    bus = desktop.start(["/usr/bin/python3", os.path.join(HERE, "..", "support", "silent_bus.py"),
                         path, *options], stdout=subprocess.PIPE, text=True)
    check(bus.stdout.readline().strip() == "listening", "the silent bus didn't start")
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + path
    return "unix:path=" + path


def scenario_silent_bus(desktop):
    """On a session bus that accepts and never answers: the window of our own within 1 s,
    drawn, and the program ends on SIGTERM; a command gives up within 3 s with one line."""
    start_silent_bus(desktop)
    began = time.monotonic()
    desktop.start_program("--demo")
    item = wait_for(lambda: desktop.window(ITEM_TITLE), limit=10.0, step=0.02)
    shown_after = time.monotonic() - began
    if not check(item is not None, "no window of our own within 10 s on a silent bus"):
        return
    check(shown_after <= 1.0, "the window of our own showed after %.2f s, not within 1 s"
          % shown_after)
    shot = desktop.shot("silent-bus")
    check(stat(shot, item, "standard_deviation") > 0.05,
          "the window of our own shows nothing: %r" % (item,))
    # Kept in the build tree, to be looked at.
    os.makedirs("output", exist_ok=True)
    shutil.copy(shot, os.path.join("output", "silent-bus.png"))
    # Still served: a click opens the panel.
    desktop.click(*centre(item))
    check(wait_for(lambda: desktop.window(PANEL_TITLE)) is not None, "a click opened no panel")
    status, errors, took = command(desktop, "--toggle-panel")
    check(status == 1, "--toggle-panel on a silent bus exited %d" % status)
    check(len(errors.splitlines()) == 1, "not one line on standard error: %r" % errors)
    check(took <= 3.0, "--toggle-panel on a silent bus took %.2f s" % took)


def scenario_second_instance_told_late(desktop):
    """A second instance on a bus that answers only after 2 s: it shows its window meanwhile,
    then learns that one runs, says so on one line and exits 1; the first one goes on."""
    bus_path = os.path.join(desktop.folder, "bus")
    address = "unix:path=" + bus_path
    bus = desktop.start(["dbus-daemon", "--session", "--nofork", "--print-address",
                         "--address=" + address], stdout=subprocess.PIPE, text=True)
    check(bus.stdout.readline().strip().startswith(address), "the bus didn't start")
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = address
    first = desktop.start_program("--demo")
    check(wait_for(lambda: command(desktop, "--play-pause")[0] == 0), "the first never served")

    late = dict(desktop.env)
    start_silent_bus(desktop, "--answer-after", "2", "--bus", bus_path)
    late, desktop.env = desktop.env, late
    late["XDG_RUNTIME_DIR"] = desktop.folder  # (mode 0700) else Qt says it made one
    began = time.monotonic()
    second = subprocess.Popen([MELOBAR, "--demo"], env=late, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
    try:
        status = second.wait(15)
    except subprocess.TimeoutExpired:
        second.kill()
        status = "still running after 15 s"
    took = time.monotonic() - began
    errors = second.stderr.read()
    check(status == 1, "the second instance ended with %s" % status)
    check(took >= 2.0, "the second instance ended after %.2f s, before its bus answered" % took)
    check(len(errors.splitlines()) == 1 and "running already" in errors,
          "the second instance did not say one is running, on one line: %r" % errors)
    check(first.poll() is None, "the first instance ended too")
    check(command(desktop, "--play-pause")[0] == 0, "the first no longer serves the commands")


def scenario_bus_comes_back(desktop):
    """The session bus restarts (at the same address): the window of our own while it is gone,
    then the item is registered again with the new bus's watcher and the commands arrive
    again."""
    address = "unix:path=" + os.path.join(desktop.folder, "bus")
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_bus():
        bus = desktop.start(["dbus-daemon", "--session", "--nofork", "--print-address",
                             "--address=" + address], stdout=subprocess.PIPE, text=True)
        check(bus.stdout.readline().strip().startswith(address), "the bus didn't start")
        return bus

    def start_host(name):
        fifo = os.path.join(desktop.folder, name)
        os.mkfifo(fifo)
        host = desktop.start(["/usr/bin/python3", os.path.join(HERE, "sni_host.py"), fifo],
                             stdout=subprocess.PIPE, bufsize=0)
        check(read_host_until(host, "watching") is not None, "the host didn't start")
        return host

    def commands_arrive(when):
        desktop.xdotool("mousemove", 700, 10)
        status, errors, _ = command(desktop, "--toggle-panel")
        check(status == 0, "%s: --toggle-panel exited %d: %s" % (when, status, errors))
        check(wait_for(lambda: desktop.window(PANEL_TITLE)) is not None,
              "%s: --toggle-panel opened no panel" % when)
        check(command(desktop, "--toggle-panel")[0] == 0, "%s: the second --toggle-panel" % when)
        check(wait_for(lambda: desktop.window(PANEL_TITLE) is None),
              "%s: the second --toggle-panel left the panel open" % when)

    bus = start_bus()
    host = start_host("host-1")
    desktop.start_program("--demo")
    check(read_host_until(host, "registered") is not None, "the item never registered")
    commands_arrive("at first")

    bus.kill()
    bus.wait(10)
    check(wait_for(lambda: desktop.window(ITEM_TITLE)) is not None,
          "no window of our own while the bus is gone")
    host.wait(10)  # the host goes with its bus

    start_bus()
    host = start_host("host-2")
    check(read_host_until(host, "registered") is not None,
          "the item never registered with the bus that came back")
    check(wait_for(lambda: desktop.window(ITEM_TITLE) is None),
          "the window of our own stays beside the panel's item")
    # The commands' name is asked for again: it may take a moment after the item.
    check(wait_for(lambda: command(desktop, "--play-pause")[0] == 0),
          "the commands never came back with the bus")
    commands_arrive("after the bus came back")


SCENARIOS = {
    "data_artwork_address": scenario_data_artwork_address,
    "command_flood": scenario_command_flood,
    "osascript_leftovers": scenario_osascript_leftovers,
    "display_goes_away": scenario_display_goes_away,
    "bad_toolkit_input": scenario_bad_toolkit_input,
    "silent_bus": scenario_silent_bus,
    "bus_comes_back": scenario_bus_comes_back,
    "second_instance_told_late": scenario_second_instance_told_late,
    "scale_two": scenario_scale_two,
    "label_at_scale_two": scenario_label_at_scale_two,
    "theme_follows_portal": scenario_theme_follows_portal,
    "theme_follows_files": scenario_theme_follows_files,
    "escape_closes_panel": scenario_escape_closes_panel,
    "hostile_title": scenario_hostile_title,
    "huge_artwork": scenario_huge_artwork,
    "demo_text_and_panel": scenario_demo_text_and_panel,
    "icon_without_track": scenario_icon_without_track,
    "press_elsewhere": scenario_press_elsewhere,
    "hover": scenario_hover,
    "status_notifier_item": scenario_status_notifier_item,
    "status_item_follows_watcher": scenario_status_item_follows_watcher,
    "long_titles": scenario_long_titles,
    "middle_click_plays_and_pauses": scenario_middle_click_plays_and_pauses,
    "own_window_clicks": scenario_own_window_clicks,
    "menu_lists_players": scenario_menu_lists_players,
    "wheel_and_tool_tip": scenario_wheel_and_tool_tip,
    "xembed_tray": scenario_xembed_tray,
}

if __name__ == "__main__":
    signal.alarm(90)  # a hard deadline for the whole scenario
    desktop = Desktop()
    try:
        SCENARIOS[sys.argv[2]](desktop)
    finally:
        desktop.close()
    sys.exit(1 if failures else 0)
