#!/usr/bin/env bash
# What a hostile track costs: melobar's CPU in 10 s with a 10 MB title and the panel open, and
# how long SIGTERM takes to end it, against the tests' fake MPRIS player on a private bus and
# a virtual display (the desktop end-to-end scenario hostile_title, which prints both), and
# the peak resident size with an 8192 x 8192 PNG as artwork (scenario huge_artwork), each
# beside its bound (CPU at most 2.5 s, peak at most 200 MiB). Also printed: an 8 MB data:
# artwork address (data_artwork_address), and 20 PlayPause calls a second for 6 s against a
# player that answers in 90 ms (command_flood: the replies, --toggle-panel meanwhile, SIGTERM;
# bench/command_flood.py gives the reply times, the loop's stalls and 100 calls a second).
# A figure over its bound is reported, not a failure; exit status 1 only when a scenario gave
# no figure.
# Usage: bench/hostile_title.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
scenario() {
  /usr/bin/python3 "$root/tests/qt/melobar_desktop_e2e.py" "$build/bin" "$1" 2>&1 |
    grep -E "^$2" || true
}
status=0
title=$(scenario hostile_title "hostile title")
echo "$title"
cpu=$(sed -n 's/.*: \([0-9.]*\) s of CPU.*/\1/p' <<<"$title")
if [[ -z $cpu ]]; then
  echo "10 MB title: no figure from the scenario" >&2
  status=1
elif awk -v c="$cpu" 'BEGIN {exit !(c > 2.5)}'; then
  echo "10 MB title: CPU in 10 s <= 2.5 s: NO"
else
  echo "10 MB title: CPU in 10 s <= 2.5 s: yes"
fi
artwork=$(scenario huge_artwork "huge artwork")
echo "$artwork"
peak=$(sed -n 's/.*resident size \([0-9.]*\) MiB.*/\1/p' <<<"$artwork")
if [[ -z $peak ]]; then
  echo "8192 x 8192 artwork: no figure from the scenario" >&2
  status=1
elif awk -v p="$peak" 'BEGIN {exit !(p > 200)}'; then
  echo "8192 x 8192 artwork: peak <= 200 MiB: NO"
else
  echo "8192 x 8192 artwork: peak <= 200 MiB: yes"
fi
scenario data_artwork_address "data: artwork"
scenario command_flood "(flood|--toggle-panel|SIGTERM)"
exit $status
