"""A desktop session of the test's own: Xvfb on a free display, a private session bus, a HOME
(and XDG folders) made from a folder of configuration files, and the processes started in it,
all stopped at the end. Nothing of the caller's desktop leaks in (no Wayland, no Qt or GTK
settings): programs choose their platform as they would in an X11 session."""
import ctypes
import ctypes.util
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pixels

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb import start_xvfb  # noqa: E402

SCREEN = (1280, 800)
DESKTOP_BACKGROUND = "#3b4d61"


def wait_for(predicate, limit, step=0.1):
    """The predicate's first true value within `limit` seconds, else its last (false) one."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


class Session:
    def __init__(self, home_template, output):
        self.output = output
        os.makedirs(output, exist_ok=True)
        self.folder = tempfile.mkdtemp(prefix="melobar-desktop-")
        home = os.path.join(self.folder, "home")
        shutil.copytree(home_template, home, symlinks=True)
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("XDG_", "DBUS_", "WAYLAND_", "QT_", "GTK_", "GDK_"))
                    and k not in ("DISPLAY", "SESSION_MANAGER", "DESKTOP_SESSION")}
        self.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local/share"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"),
                        XDG_STATE_HOME=os.path.join(home, ".local/state"),
                        XDG_RUNTIME_DIR=runtime,
                        NO_AT_BRIDGE="1", GTK_A11Y="none", QT_ACCESSIBILITY="0")
        self.processes = []
        self.xvfb = None
        self.buses = []
        try:
            self._start_xvfb()
            self._start_bus()
        except BaseException:
            self.close()
            raise

    def _start_xvfb(self):
        self.xvfb, self.env["DISPLAY"] = start_xvfb(*SCREEN, limit=30)
        # A desktop's plain background rather than Xvfb's black, as the pictures show it.
        subprocess.run(["xsetroot", "-solid", DESKTOP_BACKGROUND], env=self.env, timeout=20)

    def _start_bus(self):
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.private_bus("bus")

    def private_bus(self, name):
        """A bus of the session's own (the session bus, or one that stands in for the system
        bus): its address. Each in its own process group: the services it starts on demand (a
        panel's settings daemon, its applets) are stopped with it."""
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                               stdout=subprocess.PIPE, text=True, env=self.env,
                               stderr=open(os.path.join(self.output, name + ".log"), "w"),
                               start_new_session=True)
        self.buses.append(bus)
        address = bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("the %s didn't start" % name)
        return address

    def start(self, argv, name, env=None):
        log = open(os.path.join(self.output, name + ".log"), "w+")
        process = subprocess.Popen(argv, env=env or self.env, stdout=log, stderr=log)
        self.processes.append(process)
        return process, log

    def stop(self, process, limit=10):
        """Ends a process: its exit status, or "hung" when it had to be killed."""
        if process.poll() is None:
            process.terminate()
        try:
            return process.wait(limit)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            return "hung"

    def close(self):
        for process in reversed(self.processes):
            self.stop(process, 5)
        for bus in self.buses:
            try:
                os.killpg(bus.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            bus.wait(10)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)

    def run(self, *argv, timeout=20):
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True,
                                timeout=timeout)
        return result.stdout.strip() if result.returncode == 0 else None

    def bus_has(self, name):
        reply = self.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                         "string:" + name)
        return reply is not None and reply.endswith("true")

    def selection_owner(self, name):
        """The window that owns the X selection `name` (a tray manager's _NET_SYSTEM_TRAY_S0),
        or 0 for none."""
        xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XGetSelectionOwner.restype = ctypes.c_ulong
        xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = xlib.XOpenDisplay(self.env["DISPLAY"].encode())
        if not display:
            return 0
        try:
            return xlib.XGetSelectionOwner(display, xlib.XInternAtom(display, name.encode(), 0))
        finally:
            xlib.XCloseDisplay(display)

    def root_property(self, name):
        return self.run("xprop", "-root", name)

    def work_area(self):
        """The first desktop's work area (x, y, width, height), or None while there is none."""
        text = self.root_property("_NET_WORKAREA")
        if not text or "=" not in text:
            return None
        values = [int(v) for v in text.split("=", 1)[1].split(",")[:4]]
        return tuple(values) if len(values) == 4 else None

    def window(self, title):
        """The id and geometry (x, y, width, height) of the visible window of that name."""
        found = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % title)
        if not found:
            return None
        window = found.split()[0]
        shell = self.run("xdotool", "getwindowgeometry", "--shell", window)
        if not shell:
            return None
        values = dict(line.split("=", 1) for line in shell.splitlines())
        return window, tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def click(self, x, y, button=1):
        self.run("xdotool", "mousemove", str(x), str(y), "click", str(button))

    def move_pointer(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y))

    def key(self, name):
        """Presses and lets go of a key (an X keysym name: "Escape")."""
        self.run("xdotool", "key", name)

    def shot(self, name):
        """A screenshot saved as NAME.png in the output folder (a wait overwrites it: the
        last one stays)."""
        path = os.path.join(self.output, name + ".png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, timeout=30)
        return pixels.Shot(path, *SCREEN)

    def settled_shot(self, name, area, limit):
        """A screenshot once `area` has stopped changing (two in a row alike), or the last one
        taken at the deadline."""
        previous = self.shot(name)
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            time.sleep(0.3)
            current = self.shot(name)
            if current.same_as(previous, area):
                return current
            previous = current
        return previous


# The test's pointer and keyboard in the shell: Clutter virtual devices, made once.
DEVICES = ("const Clutter = imports.gi.Clutter; "
           "const seat = Clutter.get_default_backend().get_default_seat(); "
           "if (!global.melobarTestPointer) global.melobarTestPointer = "
           "seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE); "
           "if (!global.melobarTestKeyboard) global.melobarTestKeyboard = "
           "seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE); ")


class ShellSession(Session):
    """A session whose display is GNOME Shell's own, headless on Wayland: no Xvfb. Once the
    shell is up (attach), WAYLAND_DISPLAY names it and DISPLAY and XAUTHORITY the XWayland it
    started, so that clients and the X tools here (window geometry, the work area) use them.
    Pointer and keyboard are Clutter virtual devices and screenshots the shell's own, all
    through org.gnome.Shell (Eval needs the shell's unsafe mode)."""

    def _start_xvfb(self):
        pass

    def shell_call(self, path, method, *arguments):
        return self.run("dbus-send", "--session", "--print-reply", "--dest=org.gnome.Shell",
                        path, method, *arguments)

    def eval(self, code):
        """The shell's answer to the JavaScript `code` (its JSON, read), or None when it
        failed."""
        reply = self.shell_call("/org/gnome/Shell", "org.gnome.Shell.Eval", "string:" + code)
        if not reply or "boolean true" not in reply or 'string "' not in reply:
            return None
        text = reply.split('string "', 1)[1].rsplit('"', 1)[0]
        try:
            return json.loads(text)
        except ValueError:
            return text

    def attach(self, limit):
        """Waits for the shell's displays: True once they are known and the test's devices
        are made."""
        names = wait_for(lambda: self.eval(
            "['DISPLAY', 'XAUTHORITY', 'WAYLAND_DISPLAY'].map(GLib.getenv).join(' ')"), limit)
        if not isinstance(names, str) or len(names.split()) != 3:
            return False
        self.env.update(zip(("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"), names.split()))
        # The devices now: the seat takes a new one in a while, and loses what it sends before.
        return self.eval(DEVICES + "'ok'") == "ok"

    def _pointer(self, action):
        self.eval(DEVICES + "const pointer = global.melobarTestPointer; "
                  "const t = GLib.get_monotonic_time(); " + action)

    def click(self, x, y, button=1):
        self._pointer("pointer.notify_absolute_motion(t, %d, %d); "
                      "pointer.notify_button(t + 1000, %d, Clutter.ButtonState.PRESSED); "
                      "pointer.notify_button(t + 2000, %d, Clutter.ButtonState.RELEASED);"
                      % (x, y, button, button))

    def move_pointer(self, x, y):
        self._pointer("pointer.notify_absolute_motion(t, %d, %d);" % (x, y))

    def scroll(self, x, y, up=True):
        """One notch of a mouse wheel over x, y."""
        self._pointer("pointer.notify_absolute_motion(t, %d, %d); "
                      "pointer.notify_discrete_scroll(t + 1000, Clutter.ScrollDirection.%s, "
                      "Clutter.ScrollSource.WHEEL);" % (x, y, "UP" if up else "DOWN"))

    def key(self, name):
        self.eval(DEVICES + "const keyboard = global.melobarTestKeyboard; "
                  "const t = GLib.get_monotonic_time(); "
                  "keyboard.notify_keyval(t, Clutter.KEY_%s, Clutter.KeyState.PRESSED); "
                  "keyboard.notify_keyval(t + 1000, Clutter.KEY_%s, Clutter.KeyState.RELEASED);"
                  % (name, name))

    def shot(self, name):
        path = os.path.join(self.output, name + ".png")
        if os.path.exists(path):
            os.unlink(path)
        self.shell_call("/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot.Screenshot",
                        "boolean:false", "boolean:false", "string:" + path)
        if not os.path.exists(path):
            raise RuntimeError("the shell took no screenshot")
        return pixels.Shot(path, *SCREEN)
