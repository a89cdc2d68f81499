#!/usr/bin/env bash
# The first track line: the time from exec to the first line of `melobar --headless` that names
# mpv's track, beside the time `playerctl metadata` takes to print that track, against mpv on a
# private session bus, in the same run (median of ROUNDS starts each, interleaved).
# Usage: bench/first_track.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail

build=${1:-build}
rounds=${2:-5}
melobar="$build/bin/melobar"
[[ -x $melobar ]] || { echo "first_track: $melobar not built" >&2; exit 1; }
for tool in playerctl mpv sox dbus-daemon python3; do
  command -v "$tool" >/dev/null || { echo "first_track: $tool not installed" >&2; exit 1; }
done

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/private_bus.sh"
private_bus_start first_track
unset DISPLAY WAYLAND_DISPLAY
# A tone tagged with an artist and a title, in a folder of its own.
folder=$(mktemp -d)
trap 'cleanup; rm -rf "$folder"' EXIT
sox -n --comment "TITLE=Harbour Lights" --add-comment "ARTIST=Nora Vale" "$folder/track.ogg" \
  synth 600 sine 440 vol 0.5
private_mpv_start first_track --loop-file=inf "$folder/track.ogg"
# On the bus is not yet tagged: mpv names the file until it has read the tags.
for ((i = 0; i < 100; ++i)); do
  [[ $(playerctl metadata xesam:artist 2>/dev/null) == "Nora Vale" ]] && break
  sleep 0.1
done
[[ $(playerctl metadata xesam:artist 2>/dev/null) == "Nora Vale" ]] ||
  { echo "first_track: mpv never showed its track on the bus" >&2; exit 1; }

python3 - "$melobar" "$rounds" <<'PY'
import statistics, subprocess, sys, time

melobar, rounds = sys.argv[1], int(sys.argv[2])

def first_track_line(command):
    """Seconds from the start to the first line of standard output that names the track."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        for line in process.stdout:
            if b"Harbour Lights" in line:
                return time.perf_counter() - start
        sys.exit(f"first_track: {command[0]} never named the track")
    finally:
        process.terminate()
        process.wait(timeout=10)

programs = [("melobar --headless", [melobar, "--headless"]),
            ("playerctl metadata", ["playerctl", "metadata", "--format", "{{artist}} - {{title}}"])]
times = {name: [] for name, _ in programs}
for _ in range(rounds):
    for name, command in programs:
        times[name].append(first_track_line(command))
base = statistics.median(times["playerctl metadata"])
print(f"time to the first line naming mpv's track, median of {rounds} (ms)")
print(f"{'program':24} {'median':>8} {'min':>8} {'max':>8} {'ratio':>6}")
for name, _ in programs:
    median = statistics.median(times[name])
    print(f"{name:24} {median * 1e3:8.1f} {min(times[name]) * 1e3:8.1f} "
          f"{max(times[name]) * 1e3:8.1f} {median / base:6.2f}")
PY
