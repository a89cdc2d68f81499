#!/usr/bin/python3
"""Melobar as other bars use it: the commands to the running desktop instance on a private
session bus, and a real polybar under a virtual display showing the track from --format=text.

    bars_e2e.py BUILD_BIN SCENARIO      (SCENARIO: see the table at the end)

Exit status 0 when the scenario holds, 1 with the reasons on standard error otherwise.
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "qt"))
import melobar_desktop_e2e as e2e  # noqa: E402  (the tests' desktop: Xvfb, xdotool, shots)

from melobar_desktop_e2e import check, wait_for, stat  # noqa: E402

STANDIN = os.path.join(HERE, "standin-player.sh")
PREFIX = 'if application "Audrix" is running then tell application "Audrix" to '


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

    headless = desktop.start([e2e.MELOBAR, "--headless", "--demo"], stdout=subprocess.DEVNULL)
    time.sleep(0.5)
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


POLYBAR_CONFIG = """
[bar/melobar]
width = 100%%
height = 28
background = #000000
foreground = #ffffff
font-0 = DejaVu Sans:size=12;3
modules-left = melobar
override-redirect = true

[module/melobar]
type = custom/script
exec = %s --osascript=%s --format=text
tail = true
"""


def scenario_polybar(desktop):
    """polybar's script module, tail = true, shows the track; a new track follows."""
    stand_in(desktop, "kPSP", "Nora Vale", "Harbour Lights")
    config = os.path.join(desktop.folder, "polybar.ini")
    with open(config, "w") as out:
        out.write(POLYBAR_CONFIG % (e2e.MELOBAR, STANDIN))
    desktop.start(["polybar", "--config=" + config, "melobar"], stdout=subprocess.DEVNULL,
                  stderr=subprocess.DEVNULL)
    text_area = (0, 0, 400, 28)
    ink = lambda shot: stat(shot, text_area, "mean")  # noqa: E731
    first = wait_for(lambda: (lambda s: s if ink(s) > 0.02 else None)(desktop.shot("polybar")),
                     limit=15.0, step=0.5)
    if not check(first is not None, "polybar shows no text"):
        return
    before = ink(first)
    stand_in(desktop, "kPSP", "Nora Vale", "Harbour Lights (Extended Version)")
    later = wait_for(lambda: (lambda s: s if ink(s) > before * 1.3 else None)(
        desktop.shot("polybar-next")), limit=12.0, step=0.5)
    check(later is not None, "polybar did not follow the new, longer title")
    keep(first)
    keep(later)


SCENARIOS = {
    "instance_commands": scenario_instance_commands,
    "polybar": scenario_polybar,
}

if __name__ == "__main__":
    import signal
    signal.alarm(100)  # a hard deadline for the whole scenario
    desktop = e2e.Desktop()
    try:
        SCENARIOS[sys.argv[2]](desktop)
    finally:
        desktop.close()
    sys.exit(1 if e2e.failures else 0)
