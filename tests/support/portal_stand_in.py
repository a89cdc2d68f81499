#!/usr/bin/python3
"""A desktop portal of the tests' own, for org.freedesktop.appearance only, on the session bus
of the environment.

    portal_stand_in.py COLOR_SCHEME [--read-only]

It owns org.freedesktop.portal.Desktop and answers org.freedesktop.portal.Settings' ReadOne
(and Read, whose answer is a variant in a variant) for color-scheme with COLOR_SCHEME (0 no
preference, 1 prefer dark, 2 prefer light); --read-only serves only Read, as portals before
version 2 do. It says "ready" on standard output once it owns the name, and reads commands from
standard input, one a line: "set N" changes the value and sends SettingChanged, then says "set".
"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SETTINGS = "org.freedesktop.portal.Settings"
APPEARANCE = "org.freedesktop.appearance"


class NotFound(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.portal.Error.NotFound"


class UnknownMethod(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.UnknownMethod"


class Portal(dbus.service.Object):
    def __init__(self, bus, scheme, read_only):
        super().__init__(bus, PATH)
        self.scheme = scheme
        self.read_only = read_only

    def value(self, namespace, key):
        if namespace != APPEARANCE or key != "color-scheme":
            raise NotFound("no such setting")
        return dbus.UInt32(self.scheme)

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def ReadOne(self, namespace, key):
        if self.read_only:
            raise UnknownMethod("no ReadOne here")
        return self.value(namespace, key)

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        # The first version's answer: the value in a variant of its own, inside the reply's.
        return dbus.UInt32(self.value(namespace, key), variant_level=2)

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, int(sys.argv[1]), "--read-only" in sys.argv[2:])
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)  # noqa: F841 (kept while we run)
    loop = GLib.MainLoop()

    def command(channel, _condition):
        line = channel.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if len(words) == 2 and words[0] == "set":
            portal.scheme = int(words[1])
            portal.SettingChanged(APPEARANCE, "color-scheme", dbus.UInt32(portal.scheme))
            print("set", flush=True)
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP,
                      command)
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    main()
