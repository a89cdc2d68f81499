#!/usr/bin/env bash
# Idle memory of the desktop program: `melobar --demo` on a virtual display after 10 s, beside
# a bare Qt Widgets window (bin/bare_qt_window) and the headless program in the same run.
# Resident (RSS) and proportional (PSS) set sizes from /proc/PID/smaps_rollup, in MiB, the
# shared objects each maps, and the desktop program's RSS against the bare window's.
# Usage: bench/idle_memory.sh [BUILD_DIR] [SECONDS]
set -euo pipefail

build=${1:-build}
settle=${2:-10}
melobar="$build/bin/melobar"
bare="$build/bin/bare_qt_window"
for program in "$melobar" "$bare"; do
  [[ -x $program ]] || { echo "idle_memory: $program not built" >&2; exit 1; }
done

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/xvfb.sh"
xvfb_start idle_memory 1280x800
unset DBUS_SESSION_BUS_ADDRESS

"$melobar" --demo >/dev/null 2>&1 &
desktop=$!
pids+=($desktop)
"$bare" >/dev/null 2>&1 &
baseline=$!
pids+=($baseline)
"$melobar" --demo --headless >/dev/null 2>&1 &
headless=$!
pids+=($headless)
sleep "$settle"

rss() { awk '/^Rss:/ {print $2}' "/proc/$1/smaps_rollup"; }
measure() {  # NAME PID
  local objects
  objects=$(grep -o '/[^ ]*\.so[^ ]*' "/proc/$2/maps" | sort -u | wc -l)
  awk -v name="$1" -v objects="$objects" '/^Rss:/ {rss = $2} /^Pss:/ {pss = $2}
    END {printf "%-32s %8.1f %8.1f %8d\n", name, rss / 1024, pss / 1024, objects}' \
    "/proc/$2/smaps_rollup"
}
printf 'idle memory after %s s (MiB)\n' "$settle"
printf '%-32s %8s %8s %8s\n' "program" "RSS" "PSS" "objects"
measure "melobar --demo (Qt, X11)" "$desktop"
measure "bare Qt Widgets window" "$baseline"
measure "melobar --demo --headless" "$headless"
awk -v desktop="$(rss "$desktop")" -v bare="$(rss "$baseline")" \
  'BEGIN {printf "desktop RSS / bare Qt window RSS: %.2f\n", desktop / bare}'
