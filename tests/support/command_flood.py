#!/usr/bin/python3
"""Calls a method of the running Melobar over the session bus at a steady rate from one
connection, without waiting for the replies, and prints what came back as one JSON line.

    command_flood.py METHOD PER_SECOND SECONDS

{"sent": N, "answered": N, "errors": N, "median_ms": F, "worst_ms": F}; calls unanswered 5 s
after the last was sent count as neither answered nor errors.
"""
import json
import sys
import time

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "io.github.melobar.Melobar"
PATH = "/io/github/melobar/Melobar"


def main():
    method, rate, seconds = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    target = bus.get_object(NAME, PATH, introspect=False)
    loop = GLib.MainLoop()
    latencies, errors = [], []
    sent = [0]
    total = int(rate * seconds)
    started = time.monotonic()

    def send():
        at = time.monotonic()
        target.get_dbus_method(method, NAME)(
            reply_handler=lambda *_: latencies.append(time.monotonic() - at),
            error_handler=lambda e: errors.append(str(e)), timeout=10)
        sent[0] += 1
        if sent[0] >= total:
            GLib.timeout_add(5000, loop.quit)
            return False
        return True

    GLib.timeout_add(int(1000 / rate), send)
    loop.run()
    latencies.sort()
    print(json.dumps({
        "sent": sent[0], "answered": len(latencies), "errors": len(errors),
        "median_ms": 1000 * latencies[len(latencies) // 2] if latencies else None,
        "worst_ms": 1000 * latencies[-1] if latencies else None,
        "took_s": time.monotonic() - started, "first_error": errors[0] if errors else None}))


if __name__ == "__main__":
    main()
