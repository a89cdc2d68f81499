#!/usr/bin/python3
"""docs/bars.md's LXQt recipe on a real lxqt-panel: its Custom Command widget (the
customcommand plugin of Debian 12's lxqt-panel) set up with the document's command, period and
mouse commands, with melobar on PATH as once installed, against mpv on the session's bus.

    custom_command.py BUILD_BIN OUTPUT

The bar shows no text while no player runs; once mpv plays, the widget draws the track; a
click on the text opens the desktop instance's panel. Exit status 0 when that holds, 1 with
the reasons on standard error otherwise.
"""
import os
import re
import signal
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
from session import SCREEN, Session, wait_for  # noqa: E402

BIN, OUTPUT = sys.argv[1], sys.argv[2]
BARS_MD = os.path.join(HERE, "..", "..", "docs", "bars.md")
BAR = (0, SCREEN[1] - 32, SCREEN[0], 32)  # LXQt's bar at the bottom, 32 px with this theme
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr, flush=True)
    return condition


def recipe():
    """The widget's settings as docs/bars.md gives them: the command, its period and the mouse
    commands, as lxqt-panel's configuration keys."""
    with open(BARS_MD, encoding="utf-8") as document:
        section = document.read().split("\n## LXQt: Custom Command\n", 1)[1].split("\n## ")[0]
    section = " ".join(section.split())
    command = re.search(r"Command to run: `([^`]+)`", section).group(1)
    period = re.search(r"Repeat command after:\* (\d+) seconds", section).group(1)
    mouse = dict(re.findall(r"(Click|Wheel Up|Wheel Down) `([^`]+)`", section))
    return ("[customcommand]\ntype=customcommand\ncommand=%s\nrepeat=true\nrepeatTimer=%s\n"
            "click=%s\nwheelUp=%s\nwheelDown=%s\n"
            % (command, period, mouse["Click"], mouse["Wheel Up"], mouse["Wheel Down"]))


def changed_area(before, after):
    """The rectangle of the bar where two screenshots differ, or None."""
    x, y, w, h = BAR
    out = subprocess.run(["convert", before, after, "-compose", "difference", "-composite",
                          "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-threshold", "10%",
                          "-trim", "-format", "%w %h %X %Y", "info:"],
                         capture_output=True, text=True, timeout=30)
    match = re.fullmatch(r"(\d+) (\d+) \+(-?\d+) \+(-?\d+)", out.stdout.strip())
    if not match:
        return None
    cw, ch, cx, cy = map(int, match.groups())
    return None if cw <= 1 and ch <= 1 else (x + cx, y + cy, cw, ch)


def main():
    session = Session(os.path.join(HERE, "home", "lxqt-customcommand"), OUTPUT)
    try:
        session.env.update(XDG_CONFIG_DIRS="/etc/xdg:/usr/share", XDG_CURRENT_DESKTOP="LXQt",
                           PATH=BIN + ":" + session.env.get("PATH", "/usr/bin:/bin"))
        with open(os.path.join(session.env["HOME"], ".config", "lxqt", "panel.conf"), "a") as out:
            out.write("\n" + recipe())
        session.start(["openbox"], "window-manager")
        session.start(["lxqt-panel"], "panel")
        check(wait_for(lambda: session.work_area() == (0, 0, SCREEN[0], BAR[1]), 20),
              "the panel took no room at the bottom")
        # No player yet: melobar --once prints an empty line, the widget shows nothing.
        empty = session.settled_shot("no-player", BAR, 10).path

        tone = os.path.join(session.folder, "tone.ogg")
        subprocess.run(["sox", "-n", "--comment", "TITLE=Harbour Lights", "--add-comment",
                        "ARTIST=Nora Vale", tone, "synth", "600", "sine", "440", "vol", "0.05"],
                       check=True, timeout=30)
        session.start(["mpv", "--no-config", "--no-video", "--ao=null", "--idle=no",
                       "--no-terminal", "--script=/usr/lib/mpv-mpris/mpris.so", tone], "mpv")
        # A line of text: wider than high, as wide as some twenty characters.
        text = wait_for(lambda: (lambda area: area if area and area[2] > 100 and area[2] > 4 *
                                 area[3] else None)(changed_area(empty,
                                                                 session.shot("track").path)),
                        20, step=0.5)
        if not check(text, "the widget shows no text after mpv started"):
            return
        print("the widget's text at %r" % (text,), file=sys.stderr)

        # The desktop instance; a click on the widget's text opens its panel.
        session.start([os.path.join(BIN, "melobar")], "melobar")
        check(wait_for(lambda: session.window("Melobar status item"), 20),
              "no desktop instance")
        session.click(text[0] + text[2] // 2, text[1] + text[3] // 2)
        check(wait_for(lambda: session.window("Melobar now playing"), 10),
              "a click on the widget's text opened no panel")
        check(session.run(os.path.join(BIN, "melobar"), "--quit") is not None,
              "melobar --quit failed")
    finally:
        session.close()


if __name__ == "__main__":
    signal.alarm(200)  # a hard deadline for the whole run
    main()
    sys.exit(1 if failures else 0)
