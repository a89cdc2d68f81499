#!/usr/bin/env bash
# Makes docs/screenshot.png: Melobar with the demo player on a virtual display, the status item
# alone (closed) beside the item with its panel open, on a plain desktop background.
# Usage: scripts/screenshot.sh [BUILD_DIR]   (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
melobar="$build/bin/melobar"
[[ -x $melobar ]] || { echo "screenshot: $melobar not found; build first" >&2; exit 1; }
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool missing (scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

width=1280
source "$root/scripts/lib/xvfb.sh"
xvfb_start screenshot ${width}x800
unset DBUS_SESSION_BUS_ADDRESS  # the item draws itself in a window of its own

"$melobar" --demo >/dev/null 2>&1 &
pids+=($!)
geometry() {  # X Y WIDTH HEIGHT of the visible window of that name
  local id
  id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || return 1
  [[ -n $id ]] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  echo "$X $Y $WIDTH $HEIGHT"
}
wait_for() {
  for _ in $(seq 100); do geometry "$1" && return 0; sleep 0.1; done
  echo "screenshot: no window \"$1\"" >&2
  return 1
}

read -r ix iy iw ih < <(wait_for "Melobar status item")
sleep 1
import -window root "$work/closed.png"
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
read -r px py pw ph < <(wait_for "Melobar now playing")
xdotool mousemove $((px + pw / 2)) $((py + 150))  # the pointer over the artwork, off the buttons
sleep 1.5  # the artwork arrives from its file address
import -window root "$work/open.png"

# The top-right corner of the screen, on a soft desktop background with a bar along the top.
cw=$((pw + 120))
ch=$((py + ph + 40))
cx=$((width - cw))
for state in closed open; do
  convert -size ${cw}x${ch} gradient:'#5b6f8f-#2c3447' \
    -fill '#e6e6e6' -draw "rectangle 0,0 $cw,$((ih - 1))" "$work/back.png"
  convert "$work/$state.png" -crop ${iw}x${ih}+${ix}+${iy} +repage "$work/item.png"
  layers=("$work/back.png" "$work/item.png" -geometry +$((ix - cx))+$iy -composite)
  if [[ $state == open ]]; then
    convert "$work/$state.png" -crop ${pw}x${ph}+${px}+${py} +repage "$work/panel.png"
    layers+=("$work/panel.png" -geometry +$((px - cx))+$py -composite)
  fi
  convert "${layers[@]}" "$work/$state-framed.png"
done
mkdir -p "$root/docs"
convert "$work/closed-framed.png" "$work/open-framed.png" -background '#2c3447' -splice 16x0 \
  +append -chop 16x0 "$root/docs/screenshot.png"
echo "screenshot: wrote $root/docs/screenshot.png"
