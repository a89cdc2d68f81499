#!/usr/bin/env bash
# headless-maps-no-desktop.sh MELOBAR: `melobar --headless --demo`, once it has printed its first
# line, maps no Qt, X, GL or libcurl/TLS library: those come only with the desktop backend's and
# the http transfers' modules.
set -euo pipefail
program=$1
deadline=10

coproc MELOBAR { exec env -u DISPLAY -u WAYLAND_DISPLAY "$program" --headless --demo; }
pid=$MELOBAR_PID
trap 'kill -KILL "$pid" 2>/dev/null || true' EXIT
IFS= read -r -t "$deadline" line <&"${MELOBAR[0]}" || { echo "FAILED: no line within ${deadline}s" >&2; exit 1; }
[[ $line == '{"title":'* ]] || { echo "FAILED: first line '$line'" >&2; exit 1; }

libraries=$(grep -o '/[^ ]*\.so[^ ]*' "/proc/$pid/maps" | sort -u)
desktop=$(grep -E '/(libQt|libX|libxcb|libGL|libEGL|libxkb|libicu|libcurl|libssl|libgnutls|melobar-qt|melobar-curl)' \
  <<<"$libraries" || true)
if [[ -n $desktop ]]; then
  echo "FAILED: the headless program maps desktop or http libraries:" >&2
  echo "$desktop" >&2
  exit 1
fi
echo "$(wc -l <<<"$libraries") shared objects mapped, none of the desktop's"
