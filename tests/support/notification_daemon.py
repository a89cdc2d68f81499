#!/usr/bin/python3
"""A stand-in desktop notification server for tests: owns org.freedesktop.Notifications on
the session bus and prints "ready" once it does, then one JSON line per Notify call:

    {"app_name": ..., "replaces_id": 0, "id": 1, "summary": ..., "body": ...,
     "image_path": "file:///..." or null, "image_size": "WIDTHxHEIGHT" or null}

A call with replaces_id 0 gets a new id; one that names an id keeps it, as servers do.
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"


class Server(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.next_id = 1

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        if replaces_id:
            given = int(replaces_id)
        else:
            given = self.next_id
            self.next_id += 1
        image = hints.get("image-data")
        line = {
            "app_name": str(app_name),
            "replaces_id": int(replaces_id),
            "id": given,
            "summary": str(summary),
            "body": str(body),
            "image_path": str(hints["image-path"]) if "image-path" in hints else None,
            "image_size": "%dx%d" % (image[0], image[1]) if image is not None else None,
        }
        print(json.dumps(line), flush=True)
        return dbus.UInt32(given)

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body", "body-markup"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("stand-in", "melobar tests", "1", "1.2")

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, given):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    server = Server(bus)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, server


if __name__ == "__main__":
    sys.exit(main())
