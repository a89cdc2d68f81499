#!/usr/bin/env bash
# Runs every benchmark of a build: the Google Benchmark programs (BUILD/bin/bench_*) and the
# measuring scripts in bench/*.sh (each gets the build folder as its argument).
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for program in "$build"/bin/bench_*; do
  [[ -x $program ]] || continue
  echo "== $(basename "$program")"
  "$program" --benchmark_min_time=0.2 || status=1
done
for script in "$root"/bench/*.sh; do
  [[ -f $script ]] || continue
  echo "== $(basename "$script")"
  bash "$script" "$build" || status=1
done
exit $status
