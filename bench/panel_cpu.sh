#!/usr/bin/env bash
# What the open panel costs when nothing changes but the position: melobar's CPU over a span
# with the panel closed and then the same span with it open, in one run, against mpv (with
# mpv-mpris) playing a tone on a private session bus, on a virtual display. Prints both, the
# cost per panel tick (every 0.8 s) beyond the closed figure, and whether the open figure stays
# within three times the closed one plus 30 ms. A figure over that bound is reported, not a
# failure: a benchmark measures (exit status 1 only when it could not measure).
# Usage: bench/panel_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail

build=${1:-build}
span=${2:-30}
melobar="$build/bin/melobar"
[[ -x $melobar ]] || { echo "panel_cpu: $melobar not built" >&2; exit 1; }
for tool in Xvfb xdotool mpv sox dbus-daemon python3; do
  command -v "$tool" >/dev/null || { echo "panel_cpu: $tool missing (scripts/install-deps.sh)" >&2; exit 1; }
done
plugin=/usr/lib/mpv-mpris/mpris.so
[[ -f $plugin ]] || { echo "panel_cpu: mpv-mpris missing" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/xvfb.sh"
xvfb_start panel_cpu 1280x800

exec {fd}<> <(:)
dbus-daemon --session --nofork --print-address="$fd" 2>/dev/null &
pids+=($!)
read -r -t 10 -u "$fd" DBUS_SESSION_BUS_ADDRESS || { echo "panel_cpu: no bus" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS

sox -n --comment "TITLE=Harbour Lights" --add-comment "ARTIST=Nora Vale" -r 44100 -c 2 \
  "$work/tone.ogg" synth 600 sine 440 vol 0.05
mpv --no-config --no-video --ao=null --no-terminal --loop-file=inf --script="$plugin" \
  "$work/tone.ogg" >/dev/null 2>&1 &
pids+=($!)

"$melobar" --player mpv >/dev/null 2>&1 &
program=$!
pids+=($program)

window() {  # X Y WIDTH HEIGHT of the visible window of that name
  local id
  id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || return 1
  [[ -n $id ]] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  echo "$X $Y $WIDTH $HEIGHT"
}
wait_for() {
  for _ in $(seq 150); do window "$1" && return 0; sleep 0.1; done
  echo "panel_cpu: no window \"$1\"" >&2
  return 1
}
span_cpu_ms() {  # CPU of all the program's threads over the next $1 seconds (schedstat)
  echo $(($(python3 "$(dirname "${BASH_SOURCE[0]}")/span_cpu.py" "$program" "$1") / 1000))
}

read -r ix iy iw ih < <(wait_for "Melobar status item")
sleep 3  # start-up and the first refreshes are not part of the figure
closed=$(span_cpu_ms "$span")

xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
wait_for "Melobar now playing" >/dev/null
xdotool mousemove 5 600  # the pointer away from the panel and its hover buttons
sleep 2
open=$(span_cpu_ms "$span")

panelTicks=$(awk -v s="$span" 'BEGIN {printf "%d", s / 0.8}')
bound=$((3 * closed + 30))
printf 'melobar CPU over %s s with mpv playing (ms)\n' "$span"
printf '%-28s %8d\n' "panel closed" "$closed"
printf '%-28s %8d\n' "panel open" "$open"
awk -v o="$open" -v c="$closed" -v t="$panelTicks" \
  'BEGIN {printf "%-28s %8.2f\n", "per panel tick, beyond closed", (o - c) / t}'
if ((open <= bound)); then
  echo "open <= 3 x closed + 30 ms ($bound ms): yes"
else
  echo "open <= 3 x closed + 30 ms ($bound ms): NO"
fi
