"""The desktops the status item is tried on: Debian 12's own panels and window managers, each
started as its session would start it, with the configuration of tests/desktops/home/NAME."""
from dataclasses import dataclass, field


@dataclass(frozen=True)
class Host:
    name: str
    title: str
    window_manager: list
    panel: list
    bar_edge: str  # "top" or "bottom": where the panel's bar is on the screen
    environment: dict = field(default_factory=dict)
    # The StatusNotifierWatcher, when a service of its own rather than part of the panel.
    watcher: list = field(default_factory=list)
    # Ayatana indicators open the item's menu on a left click.
    menu_on_click: bool = False
    tool_tips: bool = True
    # GNOME's extension opens the same menu on a right click as on a left one.
    right_click_menu: bool = True
    # Where the tray's part of the bar begins (GNOME's clock, left of it, changes by itself).
    tray_from: int = 0
    # GNOME Shell: a bus that stands in for the system bus (it asks logind there), and the
    # overview it opens at the start, to be left.
    system_bus: bool = False
    overview: bool = False
    # The folder of home/ with the session's configuration, when not the host's name.
    home: str = ""
    # Lines of GTK 3's [Settings], written to the home's gtk-3.0/settings.ini (read by GTK with
    # no settings daemon running, as here), or none.
    gtk_settings: str = ""
    # A desktop portal of the tests' own answering this org.freedesktop.appearance
    # color-scheme (1 prefer dark, 2 prefer light), or none.
    portal: object = None
    # Whether the open panel must be dark (its background's relative luminance at most 0.2)
    # or light (at least 0.6); None: not looked at.
    panel_dark: object = None
    # The farthest the open panel may be from the bar, and its centre across from the item's,
    # in pixels.
    max_gap: int = 40
    near: int = 250
    # Melobar's scale (QT_SCALE_FACTOR): its panel is that many times as large.
    scale: int = 1
    # A tray that speaks only the XEmbed protocol: no StatusNotifierWatcher, the item is a
    # window of ours inside the tray's, named `tray_icon`.
    xembed_only: bool = False
    # GNOME Shell: the panel opened by a click shows alone (no menu of the shell's over it),
    # and one Escape closes it.
    alone_on_click: bool = False
    # The shell is the display too (headless Wayland, session.ShellSession): no Xvfb, and the
    # panel can't be restarted without ending the display.
    wayland_shell: bool = False
    # The wheel over the item is checked against mpv's volume (needs player "mpv" and a session
    # whose scroll() turns a real wheel: the shell's own virtual pointer).
    wheel: bool = False
    # The panel opens flush with the work area's right edge (no point to open at).
    at_bar_end: bool = False
    # The colour an XEmbed tray asks its icons to draw in (_NET_SYSTEM_TRAY_COLORS, set on the
    # manager's window as polybar and GTK's trays do), "#rrggbb"; the item's ink must be it.
    tray_foreground: str = ""
    # The name the bar's host of the items takes on the bus, where the watcher is a service
    # apart that outlives the bar: the bar is up once the name is there and gone once it has
    # gone (Cinnamon, its own window manager, leaves its work area behind when it ends).
    bar_service: str = ""
    # The player Melobar follows: its demo, or a real mpv (with mpv-mpris) on the session bus.
    player: str = "demo"


HOSTS = {
    # xfce4-panel's systray plugin is the StatusNotifierWatcher and host (and XEmbed tray).
    "xfce": Host("xfce", "XFCE 4.18", ["xfwm4", "--compositor=off"], ["xfce4-panel"], "top",
                 panel_dark=False),
    # The same with a dark theme: GTK's Adwaita in its dark variant (the bar and its menus),
    # and a portal that says the desktop prefers dark.
    "xfce-dark": Host("xfce-dark", "XFCE 4.18, dark", ["xfwm4", "--compositor=off"],
                      ["xfce4-panel"], "top", home="xfce",
                      gtk_settings="gtk-application-prefer-dark-theme=1", portal=1,
                      panel_dark=True),
    # The same at twice the scale (QT_SCALE_FACTOR=2 for Melobar; the panel stays at 1x): the
    # panel against the bar as at 1x, inside the work area.
    "xfce-2x": Host("xfce-2x", "XFCE 4.18, Melobar at QT_SCALE_FACTOR=2",
                    ["xfwm4", "--compositor=off"], ["xfce4-panel"], "top",
                    {"QT_SCALE_FACTOR": "2"}, home="xfce", max_gap=6, near=300, scale=2),
    # lxqt-panel's statusnotifier plugin is the watcher; startlxqt puts LXQt's own defaults
    # (/usr/share/lxqt) among the configuration folders.
    "lxqt": Host("lxqt", "LXQt 1.2", ["openbox"], ["lxqt-panel"], "bottom",
                 {"XDG_CONFIG_DIRS": "/etc/xdg:/usr/share", "XDG_CURRENT_DESKTOP": "LXQt"}),
    # mate-panel's notification area applet (a process of its own, started over the bus) is
    # the watcher and host; it sends Activate(0, y).
    "mate": Host("mate", "MATE 1.27", ["marco", "--no-composite"], ["mate-panel"], "top",
                 {"GSETTINGS_BACKEND": "keyfile", "XDG_CURRENT_DESKTOP": "MATE"}),
    # The same panel with the Ayatana indicator applet (MATE's extras), which shows the items
    # that Ayatana's application indicator service (the watcher) collects.
    "mate-indicator": Host(
        "mate-indicator", "MATE 1.27 with the Ayatana indicator applet",
        ["marco", "--no-composite"], ["mate-panel"], "top",
        {"GSETTINGS_BACKEND": "keyfile", "XDG_CURRENT_DESKTOP": "MATE"},
        watcher=["/usr/libexec/ayatana-indicator-application/"
                 "ayatana-indicator-application-service"],
        menu_on_click=True, tool_tips=False),
    # GNOME Shell is the window manager and the bar; its AppIndicator extension is the watcher
    # and host: a left click opens the item's menu, which Melobar takes as the click.
    "gnome": Host("gnome", "GNOME 43 with the AppIndicator extension", [],
                  ["gnome-shell", "--x11", "--replace", "--sm-disable"], "top",
                  {"GSETTINGS_BACKEND": "keyfile", "XDG_CURRENT_DESKTOP": "GNOME",
                   "XDG_SESSION_TYPE": "x11"},
                  tool_tips=False, right_click_menu=False, tray_from=800, system_bus=True,
                  overview=True, alone_on_click=True),
    # The same shell as a headless Wayland compositor on a 1280x800 virtual monitor; Melobar
    # on its XWayland (WAYLAND_DISPLAY and DISPLAY both set, as in a user's session), following
    # mpv. Unsafe
    # mode lets the test's pointer, keyboard and screenshots go through the shell's bus API.
    "gnome-wayland": Host("gnome-wayland", "GNOME 43 on Wayland (headless) with the "
                          "AppIndicator extension, Melobar on XWayland with mpv", [],
                          ["gnome-shell", "--headless", "--wayland", "--virtual-monitor",
                           "1280x800", "--unsafe-mode"], "top",
                          {"GSETTINGS_BACKEND": "keyfile", "XDG_CURRENT_DESKTOP": "GNOME",
                           "XDG_SESSION_TYPE": "wayland"},
                          tool_tips=False, right_click_menu=False, tray_from=800,
                          system_bus=True, overview=True, home="gnome", alone_on_click=True,
                          wayland_shell=True, at_bar_end=True, player="mpv", wheel=True),
    # Cinnamon is its own window manager and bar; xapp-sn-watcher is the StatusNotifierWatcher
    # (started as its autostart entry would; it stays when Cinnamon restarts), handing the
    # items to the bar's XApp status applet. Melobar follows a real mpv.
    "cinnamon": Host("cinnamon", "Cinnamon 5.6 with the XApp status applet", [],
                     ["cinnamon", "--replace"], "bottom",
                     {"GSETTINGS_BACKEND": "keyfile", "XDG_CURRENT_DESKTOP": "X-Cinnamon",
                      "XDG_SESSION_TYPE": "x11"},
                     watcher=["/usr/libexec/xapps/sn-watcher/xapp-sn-watcher"],
                     bar_service="org.x.StatusIconMonitor.cinnamon_0", player="mpv"),
    # An XEmbed-only tray (as i3bar's, stalonetray, Budgie's): trayer along the top of the
    # screen under openbox, no StatusNotifierWatcher on the bus.
    "trayer": Host("trayer", "trayer 1.1.8 (an XEmbed-only tray) under openbox", ["openbox"],
                   ["trayer", "--edge", "top", "--align", "right", "--widthtype", "percent",
                    "--width", "100", "--height", "26", "--SetDockType", "true",
                    "--SetPartialStrut", "true"], "top",
                   xembed_only=True),
    # The same tray dark (tinted #252a35, as Budgie's bar), naming an amber foreground for its
    # icons: the icon's ink follows the tray.
    "trayer-dark": Host("trayer-dark", "trayer 1.1.8, dark, with a foreground colour",
                        ["openbox"],
                        ["trayer", "--edge", "top", "--align", "right", "--widthtype", "percent",
                         "--width", "100", "--height", "26", "--SetDockType", "true",
                         "--SetPartialStrut", "true", "--transparent", "true", "--alpha", "0",
                         "--tint", "0x252a35"], "top",
                        home="trayer", xembed_only=True, tray_foreground="#ffb000"),
}
