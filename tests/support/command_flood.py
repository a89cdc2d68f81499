#!/usr/bin/python3
"""Calls a method of the running Melobar over the session bus at a steady rate from one
connection, without waiting for the replies, and prints what came back as one JSON line.

    command_flood.py METHOD PER_SECOND SECONDS

{"sent": N, "answered": N, "errors": N, "median_ms": F, "p99_ms": F, "worst_ms": F,
 "pings": N, "ping_median_ms": F, "ping_worst_ms": F, ...}; calls unanswered 5 s after the
last was sent count as neither answered nor errors. Meanwhile a Peer.Ping goes to the instance
every 50 ms from a second connection: the bus library answers it as soon as the program's loop
reads it, so its round trip is how long that loop was busy.
"""
import json
import sys
import time

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "io.github.melobar.Melobar"
PATH = "/io/github/melobar/Melobar"
PEER = "org.freedesktop.DBus.Peer"


def quantile(values, fraction):
    return 1000 * values[min(len(values) - 1, int(fraction * len(values)))] if values else None


def main():
    method, rate, seconds = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    DBusGMainLoop(set_as_default=True)
    target = dbus.SessionBus().get_object(NAME, PATH, introspect=False)
    prober = dbus.bus.BusConnection(dbus.bus.BUS_SESSION).get_object(NAME, PATH,
                                                                     introspect=False)
    loop = GLib.MainLoop()
    latencies, errors, pings = [], [], []
    sent = [0]
    flooding = [True]
    total = int(rate * seconds)
    started = time.monotonic()

    def send():
        at = time.monotonic()
        target.get_dbus_method(method, NAME)(
            reply_handler=lambda *_: latencies.append(time.monotonic() - at),
            error_handler=lambda e: errors.append(str(e)), timeout=10)
        sent[0] += 1
        if sent[0] >= total:
            flooding[0] = False
            GLib.timeout_add(5000, loop.quit)
            return False
        return True

    def ping():
        at = time.monotonic()
        prober.get_dbus_method("Ping", PEER)(
            reply_handler=lambda *_: pings.append(time.monotonic() - at),
            error_handler=lambda e: None, timeout=10)
        return flooding[0]

    GLib.timeout_add(int(1000 / rate), send)
    GLib.timeout_add(50, ping)
    loop.run()
    latencies.sort()
    pings.sort()
    print(json.dumps({
        "sent": sent[0], "answered": len(latencies), "errors": len(errors),
        "median_ms": quantile(latencies, 0.5), "p99_ms": quantile(latencies, 0.99),
        "worst_ms": quantile(latencies, 1.0), "pings": len(pings),
        "ping_median_ms": quantile(pings, 0.5), "ping_worst_ms": quantile(pings, 1.0),
        "took_s": time.monotonic() - started, "first_error": errors[0] if errors else None}))


if __name__ == "__main__":
    main()
