#!/usr/bin/env bash
# Start-up: the time from exec to the first line of `melobar --headless --demo`, beside the time
# `playerctl metadata` takes to print its line against mpv on a private session bus, in the same
# run (median of ROUNDS starts each, interleaved). Also the shared objects each maps.
# Usage: bench/startup.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail

build=${1:-build}
rounds=${2:-40}
melobar="$build/bin/melobar"
[[ -x $melobar ]] || { echo "startup: $melobar not built" >&2; exit 1; }
for tool in playerctl mpv dbus-daemon python3; do
  command -v "$tool" >/dev/null || { echo "startup: $tool not installed" >&2; exit 1; }
done

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# A private session bus with mpv (and its MPRIS script) playing a generated tone, no sound card.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/private_bus.sh"
private_bus_start startup
unset DISPLAY WAYLAND_DISPLAY
private_mpv_start startup --title="Startup Tone" 'av://lavfi:sine=frequency=440:duration=3600'

python3 - "$melobar" "$rounds" <<'PY'
import os, signal, statistics, subprocess, sys, time

melobar, rounds = sys.argv[1], int(sys.argv[2])

def first_line(command, keep_running):
    """Seconds from the start to the first line of standard output, and the objects mapped."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    line = process.stdout.readline()
    elapsed = time.perf_counter() - start
    mapped = None
    if keep_running:
        with open(f"/proc/{process.pid}/maps") as maps:
            mapped = len({l.split()[-1] for l in maps if ".so" in l.split()[-1]})
        process.send_signal(signal.SIGTERM)
    process.wait(timeout=10)
    if not line:
        sys.exit(f"startup: {command[0]} printed nothing")
    return elapsed, mapped

programs = [("melobar --headless --demo", [melobar, "--headless", "--demo"], True),
            ("playerctl metadata", ["playerctl", "metadata"], False)]
times = {name: [] for name, _, _ in programs}
maps = {}
for _ in range(rounds):
    for name, command, keep in programs:
        elapsed, mapped = first_line(command, keep)
        times[name].append(elapsed)
        if mapped is not None:
            maps[name] = mapped
base = statistics.median(times["playerctl metadata"])
print(f"time to the first line, median of {rounds} (ms)")
print(f"{'program':32} {'median':>8} {'min':>8} {'ratio':>6} {'mapped':>7}")
for name, _, _ in programs:
    median = statistics.median(times[name])
    print(f"{name:32} {median * 1e3:8.1f} {min(times[name]) * 1e3:8.1f} "
          f"{median / base:6.2f} {maps.get(name, '-'):>7}")
PY
