#!/usr/bin/env bash
# Runs every benchmark of a build: the Google Benchmark programs (BUILD/bin/bench_*) and the
# measuring scripts in bench/*.sh (each gets the build folder as its argument). A figure over
# a bound is reported by its benchmark, not a failure; the exit status is 1 only when a
# benchmark could not run or measure, and the last line names those.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
failed=()
for program in "$build"/bin/bench_*; do
  [[ -x $program ]] || continue
  echo "== $(basename "$program")"
  "$program" --benchmark_min_time=0.2 || failed+=("$(basename "$program")")
done
for script in "$root"/bench/*.sh; do
  [[ -f $script ]] || continue
  echo "== $(basename "$script")"
  bash "$script" "$build" || failed+=("$(basename "$script")")
done
if ((${#failed[@]})); then
  echo "run-bench: could not measure: ${failed[*]}" >&2
  exit 1
fi
echo "run-bench: every benchmark measured"
