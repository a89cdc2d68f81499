#!/usr/bin/python3
"""Commands to the running instance under a flood: PlayPause calls from one connection at 20
and at 100 a second for 6 s, against the tests' fake MPRIS player answering every call in
90 ms, and at 20 a second against an --osascript PROGRAM that takes 90 ms a script, on a
virtual display and a private bus (the desktop tests' own set-up). Printed per case: the replies (median, 99th percentile, worst), the longest the program's loop stayed
busy (a Peer.Ping every 50 ms, answered by the bus library when the loop reads it), the round
trip of `melobar --toggle-panel` 3 s into the flood, how long SIGTERM takes to end the
program, once during a second flood and once after the first, and how long `melobar --quit`
takes to end it during a third.

    bench/command_flood.py [BUILD_BIN]        (default: build/bin)
"""
import json
import os
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
sys.argv = [sys.argv[0], os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                                         os.path.join(ROOT, "build", "bin"))]
sys.path.insert(0, os.path.join(ROOT, "tests", "qt"))
import melobar_desktop_e2e as e2e  # noqa: E402

FLOOD = os.path.join(ROOT, "tests", "support", "command_flood.py")
METADATA = {"mpris:trackid": "/t/1", "xesam:artist": ["Nora Vale"],
            "xesam:title": "Harbour Lights", "mpris:length": 200 * 1000 * 1000}


def started_with_slow_player(desktop):
    import dbus
    metadata = {"mpris:trackid": dbus.ObjectPath(METADATA["mpris:trackid"]),
                "xesam:artist": dbus.Array(METADATA["xesam:artist"], signature="s"),
                "xesam:title": dbus.String(METADATA["xesam:title"]),
                "mpris:length": dbus.Int64(METADATA["mpris:length"])}
    connection = e2e.start_fake_player(desktop, metadata)
    program = desktop.start_program("--player", "fake")
    if e2e.wait_for(lambda: desktop.window(e2e.ITEM_TITLE), limit=20.0) is None:
        raise SystemExit("no status item")
    dbus.Interface(connection.get_object("org.mpris.MediaPlayer2.fake",
                                         "/org/mpris/MediaPlayer2"),
                   "org.melobar.FakePlayer").SetDelay(dbus.UInt32(90))
    return program, ["--player", "fake"]


def started_with_slow_program(desktop):
    bus = desktop.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                        stdout=subprocess.PIPE, text=True)
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    program = os.path.join(desktop.folder, "slow-osascript")
    with open(program, "w") as script:
        script.write("#!/bin/sh\nsleep 0.09\ncase \"$2\" in\n"
                     "*'player state'*) echo kPSP ;;\n*'artist of'*) echo 'Nora Vale' ;;\n"
                     "*'name of current'*) echo 'Harbour Lights' ;;\nesac\n")
    os.chmod(program, 0o755)
    process = desktop.start_program("--osascript=" + program)
    if e2e.wait_for(lambda: desktop.window(e2e.ITEM_TITLE), limit=20.0) is None:
        raise SystemExit("no status item")
    return process, ["--osascript=" + program]


def sigterm_seconds(program):
    began = time.monotonic()
    program.send_signal(signal.SIGTERM)
    try:
        program.wait(15)
    except subprocess.TimeoutExpired:
        return None
    return time.monotonic() - began


def run(rate, start, what):
    desktop = e2e.Desktop()
    try:
        program, arguments = start(desktop)
        flood = desktop.start(["/usr/bin/python3", FLOOD, "PlayPause", str(rate), "6"],
                              stdout=subprocess.PIPE, text=True)
        time.sleep(3)
        began = time.monotonic()
        toggled = subprocess.run([e2e.MELOBAR, "--toggle-panel"], env=desktop.env, timeout=30)
        toggle = time.monotonic() - began
        outcome = json.loads(flood.stdout.readline())
        after = sigterm_seconds(program)
        desktop.stop_programs()
        # SIGTERM in the middle of a flood.
        program = desktop.start_program(*arguments)
        e2e.wait_for(lambda: desktop.window(e2e.ITEM_TITLE), limit=20.0)
        flood = desktop.start(["/usr/bin/python3", FLOOD, "PlayPause", str(rate), "6"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        time.sleep(3)
        during = sigterm_seconds(program)
        flood.kill()
        desktop.stop_programs()
        # melobar --quit in the middle of a flood: until the instance has ended.
        program = desktop.start_program(*arguments)
        e2e.wait_for(lambda: desktop.window(e2e.ITEM_TITLE), limit=20.0)
        flood = desktop.start(["/usr/bin/python3", FLOOD, "PlayPause", str(rate), "6"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        time.sleep(3)
        began = time.monotonic()
        subprocess.run([e2e.MELOBAR, "--quit"], env=desktop.env, timeout=30)
        try:
            program.wait(15)
            quit_took = time.monotonic() - began
        except subprocess.TimeoutExpired:
            quit_took = None
        flood.kill()
        desktop.stop_programs()
    finally:
        desktop.close()
    figure = lambda value: "-" if value is None else "%.0f" % value  # noqa: E731
    print("%s, %d/s: %d of %d answered; replies median %s ms, p99 %s ms, worst %s ms; loop busy "
          "at most %s ms (median ping %s ms); --toggle-panel %.2f s (status %d); SIGTERM %s s "
          "during the flood, %s s after it; --quit during the flood ended it in %s s"
          % (what, rate, outcome["answered"], outcome["sent"], figure(outcome["median_ms"]),
             figure(outcome["p99_ms"]), figure(outcome["worst_ms"]),
             figure(outcome["ping_worst_ms"]), figure(outcome["ping_median_ms"]), toggle,
             toggled.returncode, "-" if during is None else "%.2f" % during,
             "-" if after is None else "%.2f" % after,
             "-" if quit_took is None else "%.2f" % quit_took), flush=True)


if __name__ == "__main__":
    for per_second in (20, 100):
        run(per_second, started_with_slow_player, "MPRIS player, 90 ms a call")
    run(20, started_with_slow_program, "--osascript PROGRAM, 90 ms a script")
