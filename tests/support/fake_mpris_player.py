#!/usr/bin/python3
"""A small MPRIS player for tests: settable properties, a call log, and the faults a real
player seldom shows on demand (a player that hangs, one that vanishes during a call).

    fake_mpris_player.py NAME      owns org.mpris.MediaPlayer2.NAME, prints "ready" when it does

Tests steer it through the interface org.melobar.FakePlayer on /org/mpris/MediaPlayer2:
    SetProperty(s name, v value, b announce)   a Player property, or a root one (Identity,
                         CanRaise ...); announce sends PropertiesChanged
    RemoveProperty(s name)   the player no longer has that Player property
    SetMetadata(a{sv} metadata, b announce)   (ends a PlayTracks)
    PlayTracks(aa{sv} tracks)   plays them one after another from now, each for its
                         mpris:length, Position moving on, then Stopped, announcing nothing
    Hang(b hung)         while hung, no player call or property read is answered
    SetDelay(u ms)       every player call and property read is answered only after ms
    VanishOnNextCall()   the next player call or property read ends the process unanswered
    Fail(s message)      every later player call and property read fails with this message
                         ("" to answer again)
    FailCommands(s message)  the same for the player calls and property writes only: reads
                         are still answered
    Storm(u perSecond, u seconds)  announces that many Metadata changes a second, for so long
    ChangeTrack(a{sv} metadata, u gapMs)  Stopped with empty Metadata, then after gapMs the
                         track playing (both announced)
    Flap(u periodMs, u count)      gives up its name and takes it again, count times
    Flapping() -> b      whether a Flap is still going on
    CallLog() -> as      every player call and property read or write so far, e.g.
                         "SetPosition /t/1 5000000" or "Set Volume Double 0.55"
    ClearLog()
"""
import os
import sys
import time

import dbus
import dbus.bus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PLAYER = "org.mpris.MediaPlayer2.Player"
ROOT = "org.mpris.MediaPlayer2"
PROPERTIES = "org.freedesktop.DBus.Properties"
CONTROL = "org.melobar.FakePlayer"


class FakePlayer(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/mpris/MediaPlayer2")
        self.log = []
        self.hung = False
        self.held = []
        self.vanish = False
        self.delay = 0
        self.failure = ""
        self.command_failure = ""
        self.flips_left = 0
        self.bus = bus
        self.busName = None
        self.tracks = None  # what PlayTracks plays, and since when
        self.tracks_since = 0.0
        self.player = {
            "PlaybackStatus": dbus.String("Paused"),
            "Position": dbus.Int64(0),
            "Metadata": dbus.Dictionary({}, signature="sv"),
            "CanSeek": dbus.Boolean(True),
            "CanControl": dbus.Boolean(True),
            "CanPlay": dbus.Boolean(True),
            "CanPause": dbus.Boolean(True),
            "CanGoNext": dbus.Boolean(True),
            "CanGoPrevious": dbus.Boolean(True),
            "Rate": dbus.Double(1.0),
            "Volume": dbus.Double(1.0),
        }
        self.root = {"Identity": dbus.String("Fake"), "CanQuit": dbus.Boolean(False),
                     "CanRaise": dbus.Boolean(False), "HasTrackList": dbus.Boolean(False),
                     "SupportedUriSchemes": dbus.Array([], signature="s"),
                     "SupportedMimeTypes": dbus.Array([], signature="s")}

    def follow_tracks(self):
        """The track playing now, its Position and the state, as PlayTracks goes on."""
        if not self.tracks:
            return
        elapsed = int((time.monotonic() - self.tracks_since) * 1e6)
        for track in self.tracks:
            length = int(track.get("mpris:length", 0))
            if elapsed < length:
                self.player["Metadata"] = track
                self.player["Position"] = dbus.Int64(elapsed)
                return
            elapsed -= length
        self.player["PlaybackStatus"] = dbus.String("Stopped")
        self.player["Position"] = dbus.Int64(0)
        self.tracks = None

    # Every player call and property read passes here first.
    def answer(self, entry, reply, value=None, error=None):
        self.log.append(entry)
        if self.vanish:
            os._exit(0)
        failure = self.failure or (self.command_failure if not entry.startswith("Get") else "")
        if failure and error is not None:
            error(dbus.exceptions.DBusException(failure,
                                                name="org.melobar.FakePlayer.Error.Failing"))
            return
        respond = (lambda: reply(value)) if value is not None else reply
        if self.hung:
            self.held.append(respond)
        elif self.delay:
            GLib.timeout_add(self.delay, lambda: respond() and False)
        else:
            respond()

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v",
                         async_callbacks=("reply", "error"))
    def Get(self, interface, name, reply, error):
        self.follow_tracks()
        table = self.player if interface == PLAYER else self.root
        if name not in table:
            self.log.append("Get " + name)
            error(dbus.exceptions.DBusException("No such property " + name,
                                                name="org.freedesktop.DBus.Error.InvalidArgs"))
            return
        self.answer("Get " + name, reply, table[name], error)

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}",
                         async_callbacks=("reply", "error"))
    def GetAll(self, interface, reply, error):
        self.follow_tracks()
        table = self.player if interface == PLAYER else self.root
        self.answer("GetAll " + interface, reply, dbus.Dictionary(table, signature="sv"), error)

    # A Player property written is kept, as the player would; the log names its D-Bus type.
    @dbus.service.method(PROPERTIES, in_signature="ssv", async_callbacks=("reply", "error"))
    def Set(self, interface, name, value, reply, error):
        if interface == PLAYER and not self.failure:
            self.player[name] = value
        self.answer("Set %s %s %s" % (name, type(value).__name__, value), reply, None, error)

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.signal(PLAYER, signature="x")
    def Seeked(self, position):
        pass

    def simple(name):
        def call(self, reply, error):
            self.answer(name, reply, None, error)
        call.__name__ = name
        return dbus.service.method(PLAYER, async_callbacks=("reply", "error"))(call)

    @dbus.service.method(ROOT, async_callbacks=("reply", "error"))
    def Raise(self, reply, error):
        self.answer("Raise", reply, None, error)

    Play = simple("Play")
    Pause = simple("Pause")
    PlayPause = simple("PlayPause")
    Stop = simple("Stop")
    Next = simple("Next")
    Previous = simple("Previous")

    @dbus.service.method(PLAYER, in_signature="x", async_callbacks=("reply", "error"))
    def Seek(self, offset, reply, error):
        self.answer("Seek %d" % offset, reply, None, error)

    @dbus.service.method(PLAYER, in_signature="ox", async_callbacks=("reply", "error"))
    def SetPosition(self, track, position, reply, error):
        self.answer("SetPosition %s %d" % (track, position), reply, None, error)

    # The control interface, always answered.
    @dbus.service.method(CONTROL, in_signature="svb")
    def SetProperty(self, name, value, announce):
        # Identity, CanRaise ... are the root interface's; the rest the Player's.
        interface, table = (ROOT, self.root) if name in self.root else (PLAYER, self.player)
        table[name] = value
        if announce:
            self.PropertiesChanged(interface, {name: table[name]}, [])

    @dbus.service.method(CONTROL, in_signature="s")
    def RemoveProperty(self, name):
        self.player.pop(name, None)

    @dbus.service.method(CONTROL, in_signature="a{sv}b")
    def SetMetadata(self, metadata, announce):
        self.follow_tracks()
        self.tracks = None
        self.player["Metadata"] = dbus.Dictionary(metadata, signature="sv")
        if announce:
            self.PropertiesChanged(PLAYER, {"Metadata": self.player["Metadata"]}, [])

    @dbus.service.method(CONTROL, in_signature="aa{sv}")
    def PlayTracks(self, tracks):
        self.tracks = [dbus.Dictionary(track, signature="sv") for track in tracks]
        self.tracks_since = time.monotonic()
        self.player["PlaybackStatus"] = dbus.String("Playing")
        self.follow_tracks()

    @dbus.service.method(CONTROL, in_signature="b")
    def Hang(self, hung):
        self.hung = hung
        if not hung:
            held, self.held = self.held, []
            for respond in held:
                respond()  # too late for the caller, but owed

    @dbus.service.method(CONTROL, in_signature="u")
    def SetDelay(self, ms):
        self.delay = ms

    @dbus.service.method(CONTROL)
    def VanishOnNextCall(self):
        self.vanish = True

    @dbus.service.method(CONTROL, in_signature="s")
    def Fail(self, message):
        self.failure = message

    @dbus.service.method(CONTROL, in_signature="s")
    def FailCommands(self, message):
        self.command_failure = message

    @dbus.service.method(CONTROL, in_signature="uu")
    def Storm(self, per_second, seconds):
        # Batches every 10 ms: GLib timers cannot fire a thousand times a second on their own.
        state = {"left": per_second * seconds, "n": 0}
        batch = max(1, per_second // 100)

        def burst():
            for _ in range(min(batch, state["left"])):
                state["n"] += 1
                self.player["Metadata"] = dbus.Dictionary(
                    {"xesam:title": dbus.String("Storm %d" % state["n"]),
                     "xesam:artist": dbus.Array(["Storm"], signature="s")}, signature="sv")
                self.PropertiesChanged(PLAYER, {"Metadata": self.player["Metadata"]}, [])
                state["left"] -= 1
            return state["left"] > 0
        GLib.timeout_add(10, burst)

    @dbus.service.method(CONTROL, in_signature="a{sv}u")
    def ChangeTrack(self, metadata, gap_ms):
        # As Chromium changes tracks: Stopped with empty Metadata, then the next track playing.
        self.player["PlaybackStatus"] = dbus.String("Stopped")
        self.player["Metadata"] = dbus.Dictionary({}, signature="sv")
        self.PropertiesChanged(PLAYER, {"PlaybackStatus": self.player["PlaybackStatus"],
                                        "Metadata": self.player["Metadata"]}, [])

        def next_track():
            self.player["PlaybackStatus"] = dbus.String("Playing")
            self.player["Metadata"] = dbus.Dictionary(metadata, signature="sv")
            self.PropertiesChanged(PLAYER, {"PlaybackStatus": self.player["PlaybackStatus"],
                                            "Metadata": self.player["Metadata"]}, [])
            return False
        GLib.timeout_add(max(1, gap_ms), next_track)

    @dbus.service.method(CONTROL, in_signature="uu")
    def Flap(self, period_ms, count):
        self.flips_left = count * 2

        def flip():
            name = "org.mpris.MediaPlayer2." + sys.argv[1]
            if self.flips_left % 2 == 0:
                self.bus.release_name(name)
            else:
                self.bus.request_name(name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
            self.flips_left -= 1
            return self.flips_left > 0
        GLib.timeout_add(max(1, period_ms // 2), flip)

    @dbus.service.method(CONTROL, out_signature="b")
    def Flapping(self):
        return self.flips_left > 0

    @dbus.service.method(CONTROL, out_signature="as")
    def CallLog(self):
        return dbus.Array(self.log, signature="s")

    @dbus.service.method(CONTROL)
    def ClearLog(self):
        self.log = []


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    player = FakePlayer(bus)
    name = dbus.service.BusName("org.mpris.MediaPlayer2." + sys.argv[1], bus, do_not_queue=True)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    del name


if __name__ == "__main__":
    main()
