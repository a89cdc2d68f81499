#!/usr/bin/env bash
# What a running clock costs at the least on this machine, beside what melobar's open panel
# costs, all measured over the same spans: melobar (desktop, mpv with mpv-mpris playing on a
# private bus) with its panel closed and then open (`melobar --toggle-panel`), and at the same
# time, on the same virtual display, the anchors: an X client with no toolkit that only sleeps
# 0.8 s at a time, the same putting a small image once a second, and Qt Widgets programs with a
# 0.8 s timer that does nothing, that sets a QLabel's text once a second, and that blits images
# of the changed figures once a second. The machine's speed changes from hour to hour, so only
# figures from one run compare; mpv's own CPU is the gauge. CPU from schedstat, every thread
# read ten times a second (bench/span_cpu.py). Prints medians over all spans (the anchors are
# measured in both of a round's spans) and the open panel beyond the closed one, per round;
# then what the same small work costs back to back and after 0.8 s asleep (cold_work).
# Usage: bench/clock_floor.sh [BUILD_DIR] [SECONDS] [ROUNDS]
set -euo pipefail

build=${1:-build}
span=${2:-30}
rounds=${3:-1}
here=$(dirname "${BASH_SOURCE[0]}")
melobar="$build/bin/melobar"
for program in "$melobar" "$build/bin/clock_anchor" "$build/bin/xcb_clock_anchor" \
  "$build/bin/cold_work"; do
  [[ -x $program ]] || { echo "clock_floor: $program not built" >&2; exit 1; }
done
for tool in Xvfb xdotool mpv sox dbus-daemon dbus-send python3; do
  command -v "$tool" >/dev/null ||
    { echo "clock_floor: $tool missing (scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

source "$here/../scripts/lib/xvfb.sh"
source "$here/../scripts/lib/private_bus.sh"
xvfb_start clock_floor 1280x800
private_bus_start clock_floor
sox -n --comment "TITLE=Harbour Lights" --add-comment "ARTIST=Nora Vale" -r 8000 -c 1 \
  "$work/track.ogg" synth 1200 sine 440 vol 0.05
private_mpv_start clock_floor --loop-file=inf "$work/track.ogg"
export HOME=$work XDG_RUNTIME_DIR=$work
chmod 700 "$work"

"$melobar" >/dev/null 2>&1 &
program=$!
pids+=("$program")

# The anchors draw as melobar does on X (no shared memory) and use no bus.
declare -A anchor
start_anchor() {  # NAME PROGRAM ARGS...
  local name=$1
  shift
  env -u DBUS_SESSION_BUS_ADDRESS QT_XCB_NO_MITSHM=1 "$@" >/dev/null 2>&1 &
  anchor[$name]=$!
  pids+=("$!")
}
start_anchor xcb_sleeps "$build/bin/xcb_clock_anchor" wakeups 0
start_anchor xcb_clock "$build/bin/xcb_clock_anchor" clock 110
start_anchor qt_timer "$build/bin/clock_anchor" timer 220
start_anchor qt_label "$build/bin/clock_anchor" label 330
start_anchor qt_figures "$build/bin/clock_anchor" figures 440

visible() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
wait_visible() {  # NAME [gone]: until the window of that name is shown (or gone), 15 s at most
  for _ in $(seq 150); do
    if visible "$1"; then [[ ${2:-} != gone ]] && return 0; else [[ ${2:-} == gone ]] && return 0; fi
    sleep 0.1
  done
  echo "clock_floor: window \"$1\" never ${2:-showed}" >&2
  exit 1
}
wait_visible "Melobar status item"
sleep 3  # start-up and the first refreshes are not part of the figure
for name in "${!anchor[@]}"; do
  kill -0 "${anchor[$name]}" 2>/dev/null || { echo "clock_floor: anchor $name ended" >&2; exit 1; }
done

measure() {  # LABEL: every subject's CPU over the span, a line "LABEL NAME MS" each
  local subjects=("melobar=$program" "mpv=$private_mpv_pid") name
  for name in "${!anchor[@]}"; do subjects+=("$name=${anchor[$name]}"); done
  python3 - "$1" "$span" "$here" "${subjects[@]}" <<'PY'
import sys, time
label, seconds = sys.argv[1], float(sys.argv[2])
sys.path.insert(0, sys.argv[3])
from span_cpu import ThreadSpan
spans = {}
for arg in sys.argv[4:]:
    name, pid = arg.split("=")
    spans[name] = ThreadSpan(pid)
deadline = time.monotonic() + seconds
while (left := deadline - time.monotonic()) > 0:
    time.sleep(min(left, 0.1))
    for s in spans.values():
        s.sample()
for name, s in spans.items():
    print(label, name, f"{s.delta()[0]:.2f}")
PY
}

for round in $(seq "$rounds"); do
  measure "closed$round" >>"$work/spans"
  "$melobar" --toggle-panel >/dev/null 2>&1
  wait_visible "Melobar now playing"
  sleep 2
  measure "open$round" >>"$work/spans"
  "$melobar" --toggle-panel >/dev/null 2>&1
  wait_visible "Melobar now playing" gone
  sleep 2
done

python3 - "$span" "$work/spans" <<'PY'
import collections, statistics, sys
span = sys.argv[1]
rows = collections.defaultdict(dict)
for line in open(sys.argv[2]):
    label, name, ms = line.split()
    rows[name][label] = float(ms)
def median(values):
    return statistics.median(values) if values else float("nan")
both = lambda name: median(list(rows[name].values()))
print(f"a running clock over {span} s, CPU in ms (schedstat), medians of the same spans")
table = [
    ("X client, no toolkit: 0.8 s sleeps only", both("xcb_sleeps")),
    ("X client, no toolkit: an image a second", both("xcb_clock")),
    ("Qt Widgets: 0.8 s timer only", both("qt_timer")),
    ("Qt Widgets: changed figures blitted", both("qt_figures")),
    ("Qt Widgets: QLabel text a second", both("qt_label")),
    ("melobar, panel closed", median([v for k, v in rows["melobar"].items() if k.startswith("closed")])),
    ("melobar, panel open", median([v for k, v in rows["melobar"].items() if k.startswith("open")])),
]
for what, ms in table:
    print(f"{what:44s} {ms:8.1f}")
rounds = sorted({k[len("open"):] for k in rows["melobar"] if k.startswith("open")}, key=int)
beyond = [rows["melobar"]["open" + r] - rows["melobar"]["closed" + r] for r in rounds]
print(f"{'melobar, panel open beyond closed':44s} {median(beyond):8.1f}  (rounds: "
      + " ".join(f"{b:.1f}" for b in beyond) + ")")
minute = 60 / float(span)
print(f"{'gauge: mpv, a minute':44s} {both('mpv') * minute:8.0f}")
PY
"$build/bin/cold_work" 800 12
