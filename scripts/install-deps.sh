#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Melobar need, when missing.
# Every entry point (make demo, make check, .ci/run) calls this one script. Packages named on
# its command line are installed too (for what only one script needs, such as GNOME Shell for
# scripts/desktop-screenshots.sh). Run it as root, or as a user who may use sudo.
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
  # desktop backend; Qt's Wayland plugin for sessions without XWayland
  qt6-base-dev libxi-dev libx11-dev libxcb1-dev libgl-dev qt6-wayland
  # real peers and tools used by the tests
  mpv mpv-mpris playerctl sox libsox-fmt-all xvfb xdotool x11-utils x11-xserver-utils imagemagick
  python3 python3-dbus python3-gi
  # bars that read the headless lines: polybar and i3blocks under Xvfb, Waybar on a headless
  # sway (screenshots with grim); i3 under Xvfb, and XWayland for the panel on sway
  polybar i3blocks waybar sway grim fonts-dejavu-core i3-wm xwayland
  # weston, headless, with and without XWayland (the own window and the panel there)
  weston
  # the tests' virtual pointer on headless sway (wayland-client, wayland-scanner)
  libwayland-dev
  # an XEmbed-only system tray (tests/qt, tests/desktops)
  trayer
  # XFCE's Generic Monitor, which runs the documented --once recipe (tests/docs)
  xfce4-genmon-plugin
  # the jq line of docs/desktop-backend.md (tests/docs)
  jq
  # real desktop panels and their window managers (tests/desktops)
  xfce4-panel xfconf xfwm4 lxqt-panel openbox mate-panel marco mate-settings-daemon-common
  mate-indicator-applet ayatana-indicator-application
  # Cinnamon (its own window manager and bar, with the XApp status applet) and the
  # StatusNotifierWatcher it starts
  cinnamon xapp-sn-watcher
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

# As root, or as a user who may use sudo.
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    if ((${#missing[@]})); then
      echo "install-deps: missing packages: ${missing[*]}" >&2
      echo "install-deps: run as root, or install sudo and run as a user who may use it" >&2
      exit 1
    fi
  fi
  as_root=(sudo)
fi

# Another apt (unattended-upgrades on a fresh machine, a software centre) may hold the dpkg
# lock: wait for it rather than fail. apt-get install waits by itself (DPkg::Lock::Timeout);
# apt-get update does not wait for the lock of its package lists, so it is tried again.
lock_wait=${MELOBAR_APT_LOCK_WAIT:-600}
apt_update() {
  local started=$SECONDS output
  while true; do
    if output=$("${as_root[@]}" apt-get -o DPkg::Lock::Timeout="$lock_wait" update 2>&1); then
      printf '%s\n' "$output"
      return 0
    fi
    if ! grep -q 'Could not get lock' <<<"$output" || ((SECONDS - started >= lock_wait)); then
      printf '%s\n' "$output" >&2
      return 1
    fi
    echo "install-deps: another apt holds the lock of the package lists; waiting (up to ${lock_wait} s in all)"
    sleep 5
  done
}

if ((${#missing[@]})); then
  echo "install-deps: installing ${#missing[@]} Debian packages: ${missing[*]}"
  echo "install-deps: if another apt holds the dpkg lock, this waits for it (up to ${lock_wait} s)"
  export DEBIAN_FRONTEND=noninteractive
  apt_update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_wait" \
    install -y --no-install-recommends "${missing[@]}"
  echo "install-deps: installed ${#missing[@]} packages"
fi

# The number tests run under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [[ $(id -u) -eq 0 ]] || command -v sudo >/dev/null; then
    "${as_root[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen ||
      echo 'de_DE.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
    "${as_root[@]}" locale-gen >/dev/null
  else
    echo "install-deps: locale de_DE.UTF-8 missing (tests that need it will be skipped)" >&2
  fi
fi
