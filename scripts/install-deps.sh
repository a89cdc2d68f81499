#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Melobar need, when missing.
# Every entry point (make demo, make check, .ci/run) calls this one script. Packages named on
# its command line are installed too (for what only one script needs, such as GNOME Shell for
# scripts/desktop-screenshots.sh).
# Usage: scripts/install-deps.sh [PACKAGE...]
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config git
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # foundation: URL loader, image decoders
  libcurl4-openssl-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev
  # MPRIS and the status notifier item: D-Bus
  libsdbus-c++-dev libsystemd-dev dbus dbus-daemon
  # desktop backend
  qt6-base-dev libxi-dev libx11-dev libgl-dev
  # real peers and tools used by the tests
  mpv mpv-mpris playerctl sox libsox-fmt-all xvfb xdotool x11-utils x11-xserver-utils imagemagick
  python3 python3-dbus python3-gi
  # bars that read the headless lines: polybar and i3blocks under Xvfb, Waybar on a headless
  # sway (screenshots with grim)
  polybar i3blocks waybar sway grim fonts-dejavu-core
  # real desktop panels and their window managers (tests/desktops)
  xfce4-panel xfconf xfwm4 lxqt-panel openbox mate-panel marco mate-settings-daemon-common
  mate-indicator-applet ayatana-indicator-application
  locales
  # the generator of the panel's symbol font (Melobar/tools/make-symbol-font.py)
  python3-fonttools
  # packaging checks
  desktop-file-utils appstream dpkg-dev man-db file
  # fuzz targets: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "install-deps: missing packages: ${missing[*]}" >&2
    echo "install-deps: run as root, or: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "install-deps: installing ${#missing[@]} Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
  echo "install-deps: installed ${#missing[@]} packages"
fi

# The number tests run under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [[ $(id -u) -eq 0 ]]; then
    sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null
  else
    echo "install-deps: locale de_DE.UTF-8 missing (tests that need it will be skipped)" >&2
  fi
fi
