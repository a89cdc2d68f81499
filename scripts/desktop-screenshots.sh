#!/usr/bin/env bash
# Makes docs/desktops/HOST.png: `melobar --demo` on each desktop panel of tests/desktops (XFCE,
# light and dark, LXQt, MATE with its notification area and with the Ayatana indicator applet,
# Cinnamon with its XApp status applet and mpv, trayer light and dark, GNOME Shell with its
# AppIndicator extension on X11, and headless on Wayland following mpv), its panel opened by a
# click on the item (or by its menu's "Now Playing"), with the bar around it. Each run is the
# desktop test itself; its findings are printed, and a picture is written even when one fails.
# Usage: scripts/desktop-screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# GNOME Shell is needed only here (its test in the suite is opt-in), so it is not among the
# suite's packages.
bash "$root/scripts/install-deps.sh" gnome-shell gnome-shell-extension-appindicator
build=${1:-build}
[[ -x $build/bin/melobar ]] || { echo "desktop-screenshots: $build/bin/melobar not found; build first" >&2; exit 1; }
bin=$(cd "$build/bin" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$root/docs/desktops"
status=0
for host in xfce xfce-dark lxqt mate mate-indicator cinnamon trayer trayer-dark gnome gnome-wayland; do
  /usr/bin/python3 "$root/tests/desktops/melobar_on_desktop.py" "$bin" "$host" "$work/$host" \
    --picture "$root/docs/desktops/$host.png" || status=1
  echo "desktop-screenshots: wrote docs/desktops/$host.png"
done
exit $status
