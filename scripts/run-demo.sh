#!/usr/bin/env bash
# Runs Melobar against the built-in demo player: `make demo` calls this after building.
# Usage: scripts/run-demo.sh BUILD_DIR
# Without a display (no DISPLAY and no WAYLAND_DISPLAY) it runs headless and prints the status
# item as JSON lines while the demo plays. Ctrl-C ends it.
set -euo pipefail

build_dir="${1:?usage: $0 BUILD_DIR}"
program="$build_dir/bin/melobar"
if [[ ! -x "$program" ]]; then
  echo "run-demo: $program not found; build first (make build)" >&2
  exit 1
fi

args=(--demo)
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  args+=(--headless)
  echo "run-demo: no display, running headless (Ctrl-C ends it)" >&2
fi
exec "$program" "${args[@]}"
