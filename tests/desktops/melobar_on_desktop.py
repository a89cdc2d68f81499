#!/usr/bin/python3
"""The program on a real desktop panel, as a user meets it: `melobar --demo` (the desktop
backend, on X11), or `melobar` following a real mpv, beside a panel of Debian's own, in a session of the test's own (Xvfb, window
manager, private bus, HOME).

    melobar_on_desktop.py BUILD_BIN HOST OUTPUT_DIR [--picture FILE]

HOST is one of hosts.HOSTS. The item must appear in the panel's tray; its ink must read
against the bar (contrast at least 4.5:1, from screenshots before and after it came); a click on
it opens the panel near it, inside the work area and off the item (on GNOME Shell alone, with
nothing of the shell's drawn over it, and one Escape closes it); a click elsewhere closes the
panel; the panel restarted shows the item again (not where the shell is the display: GNOME
Shell headless on Wayland, its pointer, keyboard and screenshots the shell's own). Screenshots and logs go to OUTPUT_DIR;
--picture writes the open panel with the bar around it to FILE (for the documentation).
Exit status 0 when all holds, 1 with the reasons on standard error otherwise.
"""
import json
import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
import pixels  # noqa: E402
from hosts import HOSTS  # noqa: E402
from session import SCREEN, Session, ShellSession, wait_for  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ITEM_WINDOW = "Melobar status item"
TRAY_ICON_WINDOW = "Melobar tray icon"
PANEL_WINDOW = "Melobar now playing"
MIN_CONTRAST = 4.5
# The panel's play/pause button (Melobar/resources/ViewController.ui), in the panel.
PLAY_BUTTON = (128, 380, 44, 32)
# Deadlines are generous: the suite runs in parallel, and under AddressSanitizer.
START = 60
CHANGE = 30
failures = []
results = {}


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr, flush=True)
    return condition


def note(key, value):
    results[key] = value
    print("%s: %s" % (key, value), flush=True)


def bar_strip(host, area):
    """The screen's strip outside the work area on the bar's side."""
    x, y, w, h = area
    if host.bar_edge == "top":
        return 0, 0, SCREEN[0], y
    return 0, y + h, SCREEN[0], SCREEN[1] - y - h


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def inside(inner, outer):
    return (inner[0] >= outer[0] and inner[1] >= outer[1] and
            inner[0] + inner[2] <= outer[0] + outer[2] and inner[1] + inner[3] <= outer[1] + outer[3])


def centre(rect):
    return rect[0] + rect[2] // 2, rect[1] + rect[3] // 2


class Desktop:
    def __init__(self, session, host):
        self.session = session
        self.host = host
        self.extra = {}
        if host.system_bus:
            self.extra["DBUS_SYSTEM_BUS_ADDRESS"] = session.private_bus("system-bus")
        self.panel = None

    @property
    def env(self):
        # The session's as it is now: a shell that is the display names it once it is up.
        return dict(self.session.env, **self.host.environment, **self.extra)

    def start_portal(self):
        """The host's desktop portal (a stand-in of the tests' own) on the session bus."""
        if self.host.portal is None:
            return True
        portal = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "..", "support", "portal_stand_in.py"),
             str(self.host.portal)], env=self.env, stdin=subprocess.PIPE,
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.session.output,
                                                               "portal.log"), "w"))
        self.session.processes.append(portal)
        return wait_for(lambda: self.session.bus_has("org.freedesktop.portal.Desktop"), START)

    def start_window_manager(self):
        if not self.host.window_manager:
            return True  # the panel's own
        self.session.start(self.host.window_manager, "window-manager", self.env)
        return wait_for(lambda: self.session.root_property("_NET_SUPPORTING_WM_CHECK"), START)

    def start_panel(self, name):
        if self.host.watcher and not self.watching():
            self.session.start(self.host.watcher, "watcher", self.env)
        self.panel, _ = self.session.start(self.host.panel, name, self.env)
        if self.host.wayland_shell and not self.session.attach(START):
            return None
        strip = wait_for(self.watching, START) and wait_for(self.bar, START)
        if strip and self.host.bar_service and not wait_for(
                lambda: self.session.bus_has(self.host.bar_service), START):
            return None
        if strip and self.host.overview and not self.leave_overview():
            return None
        return strip

    def leave_overview(self):
        def overview(value):
            reply = self.session.run(
                "dbus-send", "--session", "--print-reply", "--dest=org.gnome.Shell",
                "/org/gnome/Shell", "org.freedesktop.DBus.Properties.Get", "string:org.gnome.Shell",
                "string:OverviewActive")
            return reply is not None and reply.endswith("boolean " + value)
        if not wait_for(lambda: overview("true"), START):
            return False
        self.session.run("dbus-send", "--session", "--print-reply", "--dest=org.gnome.Shell",
                         "/org/gnome/Shell", "org.freedesktop.DBus.Properties.Set",
                         "string:org.gnome.Shell", "string:OverviewActive", "variant:boolean:false")
        return wait_for(lambda: overview("false"), CHANGE)

    def stop_panel(self):
        """Ends the panel: once its bar has gone, and the watcher too when it is the panel's."""
        self.session.stop(self.panel)
        if self.host.bar_service:
            return wait_for(lambda: not self.session.bus_has(self.host.bar_service), CHANGE)
        if self.host.watcher:
            return wait_for(lambda: self.bar() is None, CHANGE)
        return wait_for(lambda: not self.watching(), CHANGE)

    def watching(self):
        if self.host.xembed_only:
            # The tray's own window, once it is up (trayer names it "panel").
            return self.session.window("panel") is not None
        return self.session.bus_has("org.kde.StatusNotifierWatcher")

    def item_registered(self):
        if self.host.xembed_only:
            return self.embedded()
        reply = self.session.run(
            "dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
            "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
            "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems")
        return reply is not None and "StatusNotifierItem" in reply.split("array", 1)[-1]

    def embedded(self):
        """Whether our tray icon's window lies inside the tray's (the X server's parents)."""
        found = self.session.run("xdotool", "search", "--name", "^%s$" % TRAY_ICON_WINDOW)
        if not found:
            return False
        window = found.split()[0]
        for _ in range(10):
            tree = self.session.run("xwininfo", "-id", window, "-tree") or ""
            parent = next((line.split()[3] for line in tree.splitlines()
                           if line.strip().startswith("Parent window id:")), "0x0")
            if parent == "0x0":
                return False
            if '"trayer"' in (self.session.run("xprop", "-id", parent, "WM_CLASS") or ""):
                return True
            window = parent
        return False

    def bar(self):
        area = self.session.work_area()
        if not area:
            return None
        strip = bar_strip(self.host, area)
        return strip if strip[3] > 0 else None

    def tray(self, strip):
        """The part of the bar where the item goes."""
        return (strip[0] + self.host.tray_from, strip[1], strip[2] - self.host.tray_from, strip[3])


def wait_for_item(desktop, before, strip, name):
    """The changed pixels in the bar's tray once the item shows there (and it has settled)."""
    session = desktop.session
    strip = desktop.tray(strip)
    appeared = wait_for(lambda: pixels.changed_pixels(before, session.shot(name), strip), START,
                        step=0.3)
    if not appeared:
        return None, None
    after = session.settled_shot(name, strip, CHANGE)
    return after, pixels.changed_pixels(before, after, strip)


def set_tray_foreground(session, colour):
    """Names `colour` ("#rrggbb") as the tray's foreground on its manager's window: the first of
    _NET_SYSTEM_TRAY_COLORS' four colours, each channel of 16 bits."""
    manager = session.selection_owner("_NET_SYSTEM_TRAY_S0")
    if not manager:
        return False
    channels = [int(colour[i:i + 2], 16) * 257 for i in (1, 3, 5)]
    return session.run("xprop", "-id", str(manager), "-f", "_NET_SYSTEM_TRAY_COLORS", "32c",
                       "-set", "_NET_SYSTEM_TRAY_COLORS",
                       ",".join(str(c) for c in channels * 4)) is not None


def most_common(shot, points):
    counts = {}
    for x, y in points:
        colour = shot.pixel(x, y)
        counts[colour] = counts.get(colour, 0) + 1
    return max(counts, key=counts.get)


def stop_program(session, program, log):
    status = session.stop(program, 30)
    log.seek(0)
    text = log.read()
    check(status == 0, "melobar ended with %s when asked to end" % status)
    check("Sanitizer" not in text and "runtime error" not in text,
          "melobar reported errors:\n" + text)


def write_picture(open_shot, strip, panel, path, tray_from):
    """The bar's right part (its tray's) with the open panel under (or over) it, for the
    documentation."""
    left = max(tray_from, min(panel[0], SCREEN[0] - 520) - 40)
    top = min(strip[1], panel[1]) - (0 if strip[1] == 0 else 24)
    bottom = max(strip[1] + strip[3], panel[1] + panel[3]) + (24 if strip[1] == 0 else 0)
    subprocess.run(["convert", open_shot.path, "-crop",
                    "%dx%d+%d+%d" % (SCREEN[0] - left, bottom - top, left, top), "+repage",
                    path], check=True, timeout=30)


def demo_title():
    """The first title the demo shows, from the program's headless JSON lines."""
    process = subprocess.Popen([os.path.join(sys.argv[1], "melobar"), "--headless", "--demo"],
                               stdout=subprocess.PIPE, text=True)
    try:
        return json.loads(process.stdout.readline())["title"]
    finally:
        process.terminate()
        process.wait(30)


def new_outside_bar(session, quiet, strip, name):
    """Where a screenshot now differs from `quiet` off the bar (a tool tip, a menu), or None."""
    changed = pixels.changed_pixels(quiet, session.shot(name), (0, 0) + SCREEN)
    outside = [p for p in changed if not (strip[1] <= p[1] < strip[1] + strip[3])]
    return pixels.bounding_box(outside) if outside else None


def check_tool_tip(session, item, strip, title):
    """Hovering the item shows a tool tip that carries the track: wider than the program's
    name alone makes it (a few pixels per character of the track's text)."""
    quiet = session.settled_shot("hover-before", strip, CHANGE)
    session.move_pointer(*centre(item))
    tip = lambda: new_outside_bar(session, quiet, strip, "tool-tip")
    shown = wait_for(tip, CHANGE, step=0.3)
    if check(shown, "hovering the item showed no tool tip"):
        note("tool tip", shown)
        check(shown[2] >= 5 * len(title.strip()),
              "the tool tip is %d px wide: too narrow for %r" % (shown[2], title))
    session.move_pointer(SCREEN[0] // 2, SCREEN[1] // 2)
    wait_for(lambda: new_outside_bar(session, quiet, strip, "hover-after") is None, CHANGE, 0.3)


def open_panel(session, item):
    session.click(*centre(item))
    found = wait_for(lambda: session.window(PANEL_WINDOW), CHANGE)
    check(found, "a click on the item opened no panel")
    return found


def close_panel_elsewhere(session):
    session.click(SCREEN[0] // 4, SCREEN[1] // 2)
    return check(wait_for(lambda: session.window(PANEL_WINDOW) is None, CHANGE),
                 "a click elsewhere didn't close the panel")


def check_placement(session, host, window, panel, item, strip):
    area = session.work_area()
    note("work area", area)
    across = abs(centre(panel)[0] - centre(item)[0])
    note("across", across)
    check(across <= host.near, "the panel's centre is %d px across from the item's" % across)
    check(area and inside(panel, area), "the panel %r is outside the work area %r"
          % (panel, area))
    check(not overlaps(panel, item), "the panel %r covers the item %r" % (panel, item))
    gap = panel[1] - (strip[1] + strip[3]) if host.bar_edge == "top" else \
        strip[1] - (panel[1] + panel[3])
    note("gap to the bar", gap)
    check(0 <= gap <= host.max_gap, "the panel is %d px away from the bar" % gap)
    if host.at_bar_end and area:
        right = area[0] + area[2] - (panel[0] + panel[2])
        note("from the bar's right end", right)
        check(right == 0, "the panel ends %d px before the right end of the bar" % right)
    state = session.run("xprop", "-id", window, "_NET_WM_STATE") or ""
    check("_NET_WM_STATE_SKIP_TASKBAR" in state, "the panel shows in the task bar")


def check_alone(session, window, panel):
    """Nothing of the shell's over the open panel: the screen shows there what the panel's
    own window holds (the shell's menu over its top would change a fifth of it, the clock
    and the position bar a hundredth), and one Escape closes the panel."""
    screen = session.settled_shot("alone", panel, CHANGE)
    own_path = os.path.join(session.output, "panel-window.png")
    subprocess.run(["import", "-window", window, own_path], env=session.env, check=True,
                   timeout=30)
    own = pixels.Shot(own_path, panel[2], panel[3])
    covered = pixels.differing_share(screen, panel, own)
    note("panel covered", round(covered, 3))
    check(covered < 0.05, "%.0f %% of the panel differs from its window: something is drawn "
          "over it" % (100 * covered))
    session.key("Escape")
    return check(wait_for(lambda: session.window(PANEL_WINDOW) is None, CHANGE),
                 "one Escape didn't close the panel")


def play_button(panel, scale):
    """The play/pause button at the panel's scale; its place from the panel's bottom, which
    stays where it is when a short screen makes the artwork give up height."""
    x, y, w, h = (v * scale for v in PLAY_BUTTON)
    return panel[0] + x, panel[1] + panel[3] - (420 * scale - y), w, h


def check_menu(session, host, item, strip, button, picture=None):
    """A click on the item (right, or left where the host shows only menus) shows the menu; its
    first entry, "Now Playing", opens the panel near the item."""
    quiet = session.settled_shot("menu-before", (0, 0) + SCREEN, CHANGE)
    session.click(*centre(item), button=button)
    # Off the item, so that no tool tip comes up beside the menu.
    session.move_pointer(SCREEN[0] // 2, SCREEN[1] // 2)
    if not check(wait_for(lambda: new_outside_bar(session, quiet, strip, "menu"), CHANGE, 0.3),
                 "a right click on the item showed no menu"):
        return
    session.settled_shot("menu", (0, 0) + SCREEN, CHANGE)
    menu = new_outside_bar(session, quiet, strip, "menu")
    note("menu", menu)
    session.click(menu[0] + menu[2] // 2, menu[1] + 12)
    found = wait_for(lambda: session.window(PANEL_WINDOW), CHANGE)
    if check(found, "the menu's first entry opened no panel"):
        note("panel from the menu", found[1])
        if picture:
            shot = session.settled_shot("open-from-menu", (0, 0) + SCREEN, CHANGE)
            write_picture(shot, strip, found[1], picture, host.tray_from)
        check_placement(session, host, found[0], found[1], item, strip)
        close_panel_elsewhere(session)


def check_middle_click(session, item, playing, scale, mpv=False):
    """A middle click on the item plays or pauses: the panel opened afterwards shows the other
    glyph on its play/pause button than it did while playing."""
    # A click on the item just after a press elsewhere closed the panel is taken as that same
    # press (the host's Activate after the monitor's close); a user's next click comes later.
    time.sleep(1)
    session.click(*centre(item), button=2)
    found = open_panel(session, item)
    if not found:
        return
    glyph = playing[0].area(play_button(playing[1], scale))
    check(wait_for(lambda: session.shot("middle-click").area(play_button(found[1], scale)) != glyph,
                   CHANGE, step=0.3), "a middle click on the item didn't pause the player")
    if mpv:
        check(wait_for(lambda: mpv_status(session) == "Paused", CHANGE),
              "a middle click on the item didn't pause mpv")
    close_panel_elsewhere(session)


def check_scheme(host, shot, panel):
    """The panel light or dark as the desktop prefers: its background (between its border and
    the artwork) and its texts' ink against it."""
    if host.panel_dark is None:
        return
    background = shot.pixel(panel[0] + 10, panel[1] + 100)
    level = pixels.luminance(background)
    note("panel background", "#%02x%02x%02x, luminance %.3f" % (background + (level,)))
    if host.panel_dark:
        check(level <= 0.2, "the panel's background has luminance %.3f, not dark" % level)
    else:
        check(level >= 0.6, "the panel's background has luminance %.3f, not light" % level)
    # The title's strongest ink (Melobar/resources/ViewController.ui's title label).
    title = shot.area((panel[0] + 20, panel[1] + 314, 260, 18))
    colours = {tuple(title[i:i + 3]) for i in range(0, len(title), 3)}
    ratio = max(pixels.contrast(colour, background) for colour in colours)
    note("title contrast", round(ratio, 2))
    check(ratio >= 4.5, "the title reaches %.2f:1 against the panel" % ratio)


def check_panel_on_click(session, host, item, strip, picture):
    """A click on the item opens the panel near it; a click elsewhere closes it; a middle click
    pauses."""
    found = open_panel(session, item)
    if not found:
        return
    window, panel = found
    note("panel", panel)
    open_shot = session.settled_shot("open", (0, 0) + SCREEN, CHANGE)
    check_scheme(host, open_shot, panel)
    if picture:
        write_picture(open_shot, strip, panel, picture, host.tray_from)
    check_placement(session, host, window, panel, item, strip)
    if host.alone_on_click:
        if not check_alone(session, window, panel) or not open_panel(session, item):
            return
    if close_panel_elsewhere(session):
        check_middle_click(session, item, (open_shot, panel), host.scale, host.player == "mpv")
    if host.wheel:
        check_wheel(session, item)


def mpv_volume(session):
    try:
        return round(float(session.run("playerctl", "-p", "mpv", "volume")) * 100)
    except (TypeError, ValueError):
        return None


def check_wheel(session, item):
    """A notch of the wheel up over the item makes mpv 5 % louder, one down 5 % quieter
    again, whatever unit and sign the host passes it on in."""
    start = mpv_volume(session)
    if not check(start is not None, "mpv told no volume"):
        return
    session.scroll(*centre(item), up=False)
    if not check(wait_for(lambda: mpv_volume(session) == start - 5, CHANGE),
                 "a notch down left mpv's volume at %r, not %d" % (mpv_volume(session), start - 5)):
        return
    session.scroll(*centre(item), up=True)
    if check(wait_for(lambda: mpv_volume(session) == start, CHANGE),
             "a notch up left mpv's volume at %r, not %d" % (mpv_volume(session), start)):
        note("wheel", "5 % down a notch and back")


MPV_TITLE = "Nora Vale - Harbour Lights "


def start_mpv(session, env):
    """mpv (with mpv-mpris) on the session's bus, playing a tone tagged with the demo's first
    track; once it names the track over MPRIS, as the item then shows it."""
    tone = os.path.join(session.folder, "tone.ogg")
    subprocess.run(["sox", "-n", "--comment", "TITLE=Harbour Lights", "--add-comment",
                    "ARTIST=Nora Vale", "--add-comment", "ALBUM=Tide Tables", tone, "synth",
                    "600", "sine", "440", "vol", "0.05"], check=True, timeout=30)
    session.start(["mpv", "--no-config", "--no-video", "--ao=null", "--idle=no", "--no-terminal",
                   "--script=/usr/lib/mpv-mpris/mpris.so", tone], "mpv", env)
    return wait_for(lambda: session.run("playerctl", "-p", "mpv", "metadata", "xesam:title")
                    == "Harbour Lights", START)


def scenario(session, host, picture):
    title = MPV_TITLE if host.player == "mpv" else demo_title()
    desktop = Desktop(session, host)
    if not check(desktop.start_portal(), "the desktop portal didn't start"):
        return
    if not check(desktop.start_window_manager(), "the window manager didn't start"):
        return
    strip = desktop.start_panel("panel")
    if not check(strip, "the panel started no StatusNotifierWatcher or no bar"):
        return
    note("bar", strip)
    if host.tray_foreground and not check(set_tray_foreground(session, host.tray_foreground),
                                          "the tray's foreground colour couldn't be set"):
        return
    # Nothing over the bar: the pointer in the middle of the desktop.
    session.move_pointer(SCREEN[0] // 2, SCREEN[1] // 2)
    before = session.settled_shot("before", desktop.tray(strip), CHANGE)

    program_log = open(os.path.join(session.output, "melobar.log"), "w+")
    if host.player == "mpv" and not check(start_mpv(session, desktop.env),
                                          "mpv didn't name its track"):
        return
    player = ["--demo"] if host.player == "demo" else []
    program = subprocess.Popen([os.path.join(sys.argv[1], "melobar"), *player], env=desktop.env,
                               stdout=program_log, stderr=program_log)
    session.processes.append(program)
    try:
        after, ink = wait_for_item(desktop, before, strip, "item")
        if not check(ink, "no item appeared in the bar"):
            return
        item = pixels.bounding_box(ink)
        note("item", item)
        if host.wayland_shell:
            # The extension draws the item before it has read the menu, and a click opens
            # nothing until it has.
            check(wait_for(lambda: session.eval(
                "Object.values(Main.panel.statusArea).some(a => a._indicator && "
                "a._indicator.id === 'melobar' && a.menu.numMenuItems > 0)"), CHANGE),
                "the shell never read the item's menu")
        check(session.window(ITEM_WINDOW) is None,
              "the window of our own shows instead of the tray's item")
        if host.xembed_only:
            check(desktop.embedded(), "no window of melobar's is embedded in the tray")
        ratio = pixels.ink_contrast(before, after, ink)
        note("bar colour", "#%02x%02x%02x" % pixels.bar_colour(before, item))
        note("contrast", round(ratio, 2))
        check(ratio >= MIN_CONTRAST, "the item's contrast against the bar is %.2f:1, below %.1f:1"
              % (ratio, MIN_CONTRAST))
        if host.tray_foreground:
            ink = "#%02x%02x%02x" % most_common(after, ink)
            note("ink", ink)
            check(ink == host.tray_foreground, "the item's ink is %s, not the tray's %s"
                  % (ink, host.tray_foreground))
        if host.menu_on_click:
            check_menu(session, host, item, strip, 1, picture)
        else:
            if host.tool_tips:
                check_tool_tip(session, item, strip, title)
            check_panel_on_click(session, host, item, strip, picture)
            if host.right_click_menu:
                check_menu(session, host, item, strip, 3)

        session.move_pointer(SCREEN[0] // 2, SCREEN[1] // 2)
        if host.wayland_shell:
            return  # the shell is the display: ending it ends the session
        if not check(desktop.stop_panel(), "the panel's watcher stayed on the bus"):
            return
        if host.xembed_only and not check(
                wait_for(lambda: session.window(ITEM_WINDOW), CHANGE),
                "the tray gone, the window of our own didn't come"):
            return
        if not check(desktop.start_panel("panel-restarted"), "the restarted panel has no watcher"):
            return
        # Back with the watcher, then in the tray (not in a window of our own in the bar).
        check(wait_for(desktop.item_registered, START), "the item didn't register again")
        check(wait_for(lambda: session.window(ITEM_WINDOW) is None, CHANGE),
              "the window of our own stays beside the restarted panel's item")
        _, again = wait_for_item(desktop, before, strip, "restarted")
        if check(again, "the item didn't come back to the restarted panel"):
            note("item after restart", pixels.bounding_box(again))
    finally:
        stop_program(session, program, program_log)


def mpv_status(session):
    return session.run("playerctl", "-p", "mpv", "status")


def on_deadline(*_):
    raise TimeoutError("the run took longer than its deadline")


def main():
    build_bin, name, output = sys.argv[1:4]
    picture = sys.argv[5] if len(sys.argv) > 5 and sys.argv[4] == "--picture" else None
    host = HOSTS[name]
    signal.signal(signal.SIGALRM, on_deadline)
    signal.alarm(240)  # a hard deadline for the whole run
    kind = ShellSession if host.wayland_shell else Session
    session = kind(os.path.join(HERE, "home", host.home or name), output)
    if host.gtk_settings:
        folder = os.path.join(session.env["XDG_CONFIG_HOME"], "gtk-3.0")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "settings.ini"), "w") as settings:
            settings.write("[Settings]\n%s\n" % host.gtk_settings)
    try:
        scenario(session, host, picture)
    finally:
        session.close()
    results["failures"] = failures
    with open(os.path.join(output, "results.json"), "w") as out:
        json.dump(results, out, indent=1)
    print("%s: %s" % (host.title, "FAILED" if failures else "passed"), flush=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
