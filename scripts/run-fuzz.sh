#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build (preset `fuzz`) for a bounded time from its seed
# corpus; fails when one of them finds a crash, a leak or a time-out.
# Usage: scripts/run-fuzz.sh BUILD_DIR [SECONDS_EACH]   (default: build-fuzz, 20 s)
# Inputs it finds stay in BUILD_DIR/fuzz-corpus/NAME for the next run; a failing input is
# written to BUILD_DIR/fuzz-artifacts/ and named in the output.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-fuzz}
seconds=${2:-20}

# NAME SEED-FILES...: the target and the files its corpus starts from.
targets=(
  "image_decode_fuzz $root/tests/url/fixtures/*.png $root/tests/url/fixtures/*.jpg $root/Melobar/resources/*.png"
  "interface_loader_fuzz $root/Melobar/resources/*.ui"
)

status=0
mkdir -p "$build/fuzz-artifacts"
for entry in "${targets[@]}"; do
  read -r name seeds <<<"$entry"
  program=$build/bin/$name
  if [[ ! -x $program ]]; then
    echo "run-fuzz: $program not found; build the fuzz preset first" >&2
    exit 1
  fi
  corpus=$build/fuzz-corpus/$name
  mkdir -p "$corpus"
  # shellcheck disable=SC2086 # the seed patterns are meant to expand
  cp -n $seeds "$corpus/"
  echo "== $name: ${seconds} s from $(find "$corpus" -type f | wc -l) inputs"
  log=$build/fuzz-artifacts/$name.log
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-artifacts/$name-" "$corpus" >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
  else
    tail -n 60 "$log" >&2
    echo "run-fuzz: $name failed (full output: $log)" >&2
    status=1
  fi
done
exit $status
