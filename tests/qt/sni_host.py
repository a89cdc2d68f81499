#!/usr/bin/python3
"""A StatusNotifierWatcher and host of the tests' own, on the session bus of the environment.

It takes the watcher's name, accepts item registrations, and reports on standard output, one
JSON object a line: {"event": "registered", "service": ...}, the item's label as read after
registration ({"event": "label", ...}), every XAyatanaNewLabel signal ({"event": "newLabel",
...}) and the answers to the commands it reads, one a line, from the FIFO named on its command
line:
    activate X Y | secondary X Y | ayatanaSecondary | scroll DELTA ORIENTATION | get PROPERTY
    | menu | click ID | opened | closed | restart MS
("opened" and "closed" say the host opened or closed the item's menu, as hosts do on showing
and hiding it; every NewStatus signal is reported as {"event": "newStatus", ...}.) An optional
second
argument is the process name to take (as GNOME Shell's, whose extension opens the menu on a
single click).
("restart" acts out a panel that restarts: the watcher's name goes, and MS milliseconds later
a watcher that knows no items takes it again and says {"event": "restarted"}.)

Options before the FIFO make a watcher that won't show the item:
    --refuse     RegisterStatusNotifierItem answers with an error ({"event": "refused"});
                 the command "accept" makes it take items from then on
    --hostless   IsStatusNotifierHostRegistered is false ({"event": "hostAsked"} each time it
                 is read); the command "host" registers a host (the property turns true and
                 StatusNotifierHostRegistered is signalled)
Options that make it GNOME Shell's or not:
    --gnome-shell            the watcher's connection also owns org.gnome.Shell, as the shell's
                             does (its AppIndicator extension runs in the shell)
    --gnome-shell-elsewhere  another connection of this process owns org.gnome.Shell: a watcher
                             of its own on a GNOME desktop
"""
import json
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

ITEM_INTERFACE = "org.kde.StatusNotifierItem"
WATCHER = "org.kde.StatusNotifierWatcher"


def say(**fields):
    print(json.dumps(fields), flush=True)


def plain(value):
    """D-Bus values as JSON ones."""
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Struct, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64)):
        return int(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    return value


class Refused(dbus.DBusException):
    _dbus_error_name = "org.kde.StatusNotifierWatcher.Error.Refused"


class Watcher(dbus.service.Object):
    def __init__(self, bus, refuse=False, hostless=False):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []
        self.refuse = refuse
        self.host = not hostless

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        if self.refuse:
            say(event="refused", service=str(service))
            raise Refused("this watcher takes no items")
        # The item may give its bus name or an object path (then the sender is the bus name).
        name = service if not service.startswith("/") else sender
        path = service if service.startswith("/") else "/StatusNotifierItem"
        self.items.append((name, path))
        say(event="registered", service=str(service), sender=str(sender))
        self.StatusNotifierItemRegistered(service)
        # Read it afterwards, as hosts do: never while the item waits for our reply.
        GLib.idle_add(self.read_item, name, path)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        if prop == "IsStatusNotifierHostRegistered" and not self.host:
            say(event="hostAsked")
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(
                [n + p for n, p in self.items], signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(self.host),
            "ProtocolVersion": dbus.Int32(0),
        }

    def item(self):
        name, path = self.items[-1]
        return self.bus.get_object(name, path)

    def read_item(self, name, path):
        item = self.bus.get_object(name, path)
        label = item.Get(ITEM_INTERFACE, "XAyatanaLabel", dbus_interface=dbus.PROPERTIES_IFACE)
        say(event="label", label=str(label))
        return False

    def restart(self, milliseconds):
        self.items = []
        self.bus.release_name(WATCHER)

        def back():
            self.bus.request_name(WATCHER)
            say(event="restarted")
            return False

        GLib.timeout_add(milliseconds, back)

    def command(self, line):
        words = line.split()
        if words and words[0] == "restart":
            self.restart(int(words[1]))
            return
        if words == ["accept"]:
            self.refuse = False
            say(event="accepting")
            return
        if words == ["host"]:
            self.host = True
            self.StatusNotifierHostRegistered()
            say(event="hostRegistered")
            return
        if not words or not self.items:
            say(event="error", message="no item" if words else "empty command")
            return
        item = self.item()
        verb = words[0]
        if verb in ("activate", "secondary"):
            method = "Activate" if verb == "activate" else "SecondaryActivate"
            item.get_dbus_method(method, ITEM_INTERFACE)(
                dbus.Int32(int(words[1])), dbus.Int32(int(words[2])))
            say(event="reply", method=method)
        elif verb == "ayatanaSecondary":
            # MATE's Ayatana indicator applet's middle click.
            item.get_dbus_method("XAyatanaSecondaryActivate", ITEM_INTERFACE)(dbus.UInt32(0))
            say(event="reply", method="XAyatanaSecondaryActivate")
        elif verb == "scroll":
            item.get_dbus_method("Scroll", ITEM_INTERFACE)(dbus.Int32(int(words[1])), words[2])
            say(event="reply", method="Scroll")
        elif verb == "get":
            value = item.Get(ITEM_INTERFACE, words[1], dbus_interface=dbus.PROPERTIES_IFACE)
            say(event="property", name=words[1], value=plain(value))
        elif verb == "menu":
            path = item.Get(ITEM_INTERFACE, "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
            menu = self.bus.get_object(self.items[-1][0], path)
            revision, layout = menu.GetLayout(
                dbus.Int32(0), dbus.Int32(-1), dbus.Array([], signature="s"),
                dbus_interface="com.canonical.dbusmenu")
            entries = [[int(child[0]), str(child[1].get("label", ""))] for child in layout[2]]
            say(event="menu", entries=entries)
        elif verb in ("opened", "closed"):
            path = item.Get(ITEM_INTERFACE, "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
            menu = self.bus.get_object(self.items[-1][0], path)
            menu.Event(dbus.Int32(0), verb, dbus.Int32(0, variant_level=1),
                       dbus.UInt32(0), dbus_interface="com.canonical.dbusmenu")
            say(event="reply", method="Event")
        elif verb == "click":
            path = item.Get(ITEM_INTERFACE, "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
            menu = self.bus.get_object(self.items[-1][0], path)
            menu.Event(dbus.Int32(int(words[1])), "clicked", dbus.Int32(0, variant_level=1),
                       dbus.UInt32(0), dbus_interface="com.canonical.dbusmenu")
            say(event="reply", method="Event")
        else:
            say(event="error", message="unknown command " + verb)


def main():
    options = [a for a in sys.argv[1:] if a.startswith("--")]
    arguments = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(arguments) > 1:
        import ctypes
        PR_SET_NAME = 15
        ctypes.CDLL(None).prctl(PR_SET_NAME, arguments[1].encode(), 0, 0, 0)
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus, refuse="--refuse" in options, hostless="--hostless" in options)
    bus.add_signal_receiver(
        lambda label, guide: say(event="newLabel", label=str(label)),
        signal_name="XAyatanaNewLabel", dbus_interface=ITEM_INTERFACE)
    bus.add_signal_receiver(
        lambda status: say(event="newStatus", status=str(status)),
        signal_name="NewStatus", dbus_interface=ITEM_INTERFACE)
    shell = None
    if "--gnome-shell" in options:
        shell = dbus.service.BusName("org.gnome.Shell", bus)
    elif "--gnome-shell-elsewhere" in options:
        shell = dbus.service.BusName("org.gnome.Shell", dbus.SessionBus(private=True))
    # A call answered by the bus: the match rule above is in place once it returns.
    bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus").GetId(
        dbus_interface="org.freedesktop.DBus")
    name = dbus.service.BusName(WATCHER, bus)  # held: the name goes with the object
    # Read-write, so the FIFO never reports end of input while no writer has it open.
    fifo = os.open(arguments[0], os.O_RDWR | os.O_NONBLOCK)
    pending = [b""]

    def readable(fd, condition):
        pending[0] += os.read(fd, 4096)
        while b"\n" in pending[0]:
            line, pending[0] = pending[0].split(b"\n", 1)
            try:
                watcher.command(line.decode())
            except dbus.DBusException as error:
                say(event="error", message=str(error))
        return True

    GLib.io_add_watch(fifo, GLib.IO_IN, readable)
    say(event="watching")
    GLib.MainLoop().run()
    del name, shell


if __name__ == "__main__":
    main()
