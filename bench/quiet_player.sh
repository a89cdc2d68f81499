#!/usr/bin/env bash
# What following a quiet player costs: against mpv (with mpv-mpris) playing one long track on a
# private session bus, for each subject in the same run, over a span: the method calls whose
# destination is mpv (a monitor on the bus, by member), the subject's wake-ups (context
# switches of all its threads) and its CPU (utime+stime; schedstat beside it, which counts in
# nanoseconds where utime+stime counts in 10 ms ticks), each a minute; beside them, from
# schedstat over the same span, the CPU of mpv (and of its D-Bus threads: the plugin's and
# GLib's), of the bus daemon and of the X server, and the signals mpv sent. The subjects,
# started one at a time with mpv already playing: `playerctl --follow metadata` (what
# following costs at the least), `melobar --headless`, and the desktop `melobar` on a virtual
# display of its own with its panel closed and then open (`melobar --toggle-panel`). Each span
# starts once the subject shows mpv's track (its first line naming it, the status item grown
# to hold it, the panel mapped) and 2 s more for start-up. Prints the medians over ROUNDS
# interleaved rounds, and what the open panel costs beyond the closed one over a span (per
# round, the same process's two spans).
# Usage: bench/quiet_player.sh [BUILD_DIR] [SECONDS] [ROUNDS]
set -euo pipefail

build=${1:-build}
span=${2:-60}
rounds=${3:-1}
melobar="$build/bin/melobar"
[[ -x $melobar ]] || { echo "quiet_player: $melobar not built" >&2; exit 1; }
for tool in Xvfb xdotool mpv sox dbus-daemon dbus-monitor dbus-send playerctl stdbuf python3; do
  command -v "$tool" >/dev/null ||
    { echo "quiet_player: $tool missing (scripts/install-deps.sh)" >&2; exit 1; }
done
plugin=/usr/lib/mpv-mpris/mpris.so
[[ -f $plugin ]] || { echo "quiet_player: mpv-mpris missing" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/xvfb.sh"
xvfb_start quiet_player 1280x800
xvfb=$xvfb_pid

exec {fd}<> <(:)

dbus-daemon --session --nofork --print-address="$fd" 2>/dev/null &
bus=$!
pids+=("$bus")
read -r -t 10 -u "$fd" DBUS_SESSION_BUS_ADDRESS || { echo "quiet_player: no bus" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS

# Every call and signal on the bus, a line each as it comes (the monitor's own time stamps).
stdbuf -oL dbus-monitor --address "$DBUS_SESSION_BUS_ADDRESS" "type='method_call'" \
  "type='signal'" >"$work/monitor.txt" 2>/dev/null &
pids+=($!)

# One track that lasts the whole run (mono at 8 kHz: quick to make); the loop only in case.
length=$((rounds * 4 * (span + 20) + 120))
sox -n --comment "TITLE=Harbour Lights" --add-comment "ARTIST=Nora Vale" -r 8000 -c 1 \
  "$work/track.ogg" synth "$length" sine 440 vol 0.05
mpv --no-config --no-video --ao=null --no-terminal --loop-file=inf --script="$plugin" \
  "$work/track.ogg" >/dev/null 2>&1 &
mpv=$!
pids+=("$mpv")
owner=
for _ in $(seq 100); do
  owner=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.GetNameOwner \
    string:org.mpris.MediaPlayer2.mpv 2>/dev/null | tr -d ' ') && [[ -n $owner ]] && break
  owner=
  sleep 0.1
done
[[ -n $owner ]] || { echo "quiet_player: mpv never showed up on the bus" >&2; exit 1; }

python3 - "$melobar" "$span" "$rounds" "$work" "$owner" "$mpv" "$bus" "$xvfb" \
  "$(dirname "${BASH_SOURCE[0]}")" <<'PY' &
import collections, glob, os, re, select, signal, statistics, subprocess, sys, time

melobar, span, rounds, work, owner = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), \
    sys.argv[4], sys.argv[5]
peers = {"mpv": int(sys.argv[6]), "dbus-daemon": int(sys.argv[7]), "Xvfb": int(sys.argv[8])}
sys.path.insert(0, sys.argv[9])
from span_cpu import ThreadSpan  # noqa: E402
mpv_names = {owner, "org.mpris.MediaPlayer2.mpv"}
settle = 2.0  # start-up's own calls are not part of the figure
ticks = os.sysconf("SC_CLK_TCK")
started = []


def stop(*_):
    raise SystemExit(130)


signal.signal(signal.SIGTERM, stop)


def fail(message):
    print("quiet_player: " + message, file=sys.stderr)
    raise SystemExit(1)


class Span:
    """What a process costs from now on: utime+stime (ms; the kernel keeps ended threads' time
    in it, in 10 ms ticks), and from its threads, read again and again during the span (the
    pool threads an image scaling starts end 30 s after it, inside a span), its schedstat CPU
    and context switches."""

    def __init__(self, pid):
        self.pid = pid
        self.start_stat = self.stat_ms()
        self.threads = ThreadSpan(pid)

    def stat_ms(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) * 1000 / ticks

    def sample(self):
        self.threads.sample()

    def delta(self):
        """utime+stime, schedstat and context switches over the span."""
        sched, switches = self.threads.delta()
        return [self.stat_ms() - self.start_stat, sched, switches]


def dbus_threads_ms(pid):
    """CPU (schedstat, ms) so far of mpv's threads that serve D-Bus: the plugin's own and the
    ones GLib's D-Bus starts."""
    total = 0.0
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(task + "/comm") as f:
                name = f.read().strip()
            if name in ("gdbus", "gmain") or name.startswith("mpv/SO plugin"):
                with open(task + "/schedstat") as f:
                    total += int(f.read().split()[0]) / 1e6
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def start(argv, env=None, stdout=subprocess.DEVNULL):
    errors = open(os.path.join(work, f"subject-{len(started)}.err"), "w+")
    process = subprocess.Popen(argv, stdout=stdout, stderr=errors, env=env)
    started.append((process, errors))
    return process


def end(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def errors_of(process):
    for candidate, errors in started:
        if candidate is process:
            errors.seek(0)
            return errors.read().strip()
    return ""


def first_line_naming(process, text, limit=20.0):
    deadline = time.monotonic() + limit
    buffered = b""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], deadline - time.monotonic())
        if not ready:
            break
        chunk = os.read(process.stdout.fileno(), 65536)
        if not chunk:
            break
        buffered += chunk
        if text.encode() in buffered:
            return
    fail(f"{process.args[0]} never showed mpv's track in {limit:.0f} s: "
         f"{buffered[-300:]!r} {errors_of(process)}")


def drain_while(process, seconds, every=None):
    """Sleeps `seconds`, reading what the subject prints so that it never blocks on a pipe,
    and calling `every` (if given) about ten times a second."""
    deadline = time.monotonic() + seconds
    while (left := deadline - time.monotonic()) > 0:
        wait = min(left, 0.1) if every else left
        if process.stdout is None:
            time.sleep(wait)
        else:
            ready, _, _ = select.select([process.stdout], [], [], wait)
            if ready and not os.read(process.stdout.fileno(), 65536):
                process.stdout.close()
                process.stdout = None
        if every:
            every()


def xdotool(*args):
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True,
                            timeout=10)
    return result.stdout.strip() if result.returncode == 0 else ""


def window(title):
    """(x, y, width, height) of the visible window of that name, or None."""
    found = xdotool("search", "--onlyvisible", "--name", f"^{title}$").split()
    if not found:
        return None
    values = dict(line.split("=", 1) for line in
                  xdotool("getwindowgeometry", "--shell", found[0]).splitlines() if "=" in line)
    try:
        return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))
    except KeyError:
        return None


def wait_until(predicate, what, process, limit=20.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if process.poll() is not None:
            fail(f"{what}: melobar ended ({process.returncode}) {errors_of(process)}")
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    fail(f"{what}: not within {limit:.0f} s {errors_of(process)}")


def measure(name, process):
    """One span of `process`: its readings and the peers' before and after, and the span's
    wall-clock bounds (to compare with the monitor's time stamps)."""
    pids = {name: process.pid, **peers}
    spans_of = {key: Span(pid) for key, pid in pids.items()}
    mpv_dbus = dbus_threads_ms(peers["mpv"])
    since = time.time()

    def sample():
        for each in spans_of.values():
            each.sample()

    drain_while(process, span, every=sample)
    until = time.time()
    if process.poll() is not None:
        fail(f"{name} ended during the span ({process.returncode}) {errors_of(process)}")
    mpv_dbus = dbus_threads_ms(peers["mpv"]) - mpv_dbus
    return {"name": name, "since": since, "until": until, "mpv D-Bus": mpv_dbus,
            "delta": {key: each.delta() for key, each in spans_of.items()}}


def follow_playerctl():
    process = start(["stdbuf", "-oL", "playerctl", "--follow", "metadata"],
                    stdout=subprocess.PIPE)
    first_line_naming(process, "Harbour Lights")
    drain_while(process, settle)
    spans = [measure("playerctl --follow metadata", process)]
    end(process)
    return spans


def headless():
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    process = start([melobar, "--headless"], env=environment, stdout=subprocess.PIPE)
    first_line_naming(process, "Harbour Lights")
    drain_while(process, settle)
    spans = [measure("melobar --headless", process)]
    end(process)
    return spans


def desktop():
    process = start([melobar])
    # The item grows from its icon alone to hold the track's text.
    item = wait_until(lambda: (w := window("Melobar status item")) and w[2] > 3 * w[3] and w,
                      "the status item never showed mpv's track", process)
    drain_while(process, settle)
    spans = [measure("melobar, panel closed", process)]
    # Opened as from a bar's click: by the pointer, over the item.
    xdotool("mousemove", item[0] + item[2] // 2, item[1] + item[3] // 2)
    if subprocess.run([melobar, "--toggle-panel"], stderr=subprocess.DEVNULL).returncode != 0:
        fail("melobar --toggle-panel failed")
    panel = wait_until(lambda: window("Melobar now playing"), "the panel never opened", process)
    # The pointer away from the panel and its hover buttons, to the corner farthest from it.
    xdotool("mousemove", 1275 if panel[0] < 640 else 5, 795 if panel[1] < 400 else 5)
    drain_while(process, settle)
    spans.append(measure("melobar, panel open", process))
    if not window("Melobar now playing"):
        fail("the panel closed during the span")
    end(process)
    return spans


MONITOR = re.compile(r"^(method call|signal) time=([0-9.]+) sender=(\S+) -> "
                     r"destination=(.*?) serial=.*member=(\S+)$")


def monitored():
    """(time, kind, sender, destination, member) of everything the monitor saw."""
    with open(os.path.join(work, "monitor.txt")) as f:
        return [(float(m[2]), m[1], m[3], m[4], m[5]) for m in map(MONITOR.match, f) if m]


def calls_and_signals(span_, messages):
    calls = collections.Counter()
    signals = 0
    for at, kind, sender, destination, member in messages:
        if not span_["since"] <= at <= span_["until"]:
            continue
        if kind == "method call" and destination in mpv_names:
            calls[member] += 1
        elif kind == "signal" and sender == owner:
            signals += 1
    return calls, signals


try:
    spans = []
    for _ in range(rounds):
        for subject in (follow_playerctl, headless, desktop):
            spans += subject()
    time.sleep(0.5)  # the monitor's last lines
    messages = monitored()
    rows = collections.defaultdict(list)  # by subject: one entry a round
    for s in spans:
        calls, signals = calls_and_signals(s, messages)
        minute = 60.0 / (s["until"] - s["since"])
        stat_ms, sched_ms, switches = s["delta"][s["name"]]
        rows[s["name"]].append({
            "members": {member: n * minute for member, n in calls.items()},
            "calls": sum(calls.values()) * minute, "signals": signals * minute,
            "wake-ups": switches * minute, "cpu": stat_ms * minute, "sched": sched_ms * minute,
            "mpv D-Bus": s["mpv D-Bus"] * minute,
            **{peer: s["delta"][peer][1] * minute for peer in peers}})

    print(f"a minute of following mpv ({span:g} s spans, median of {rounds} round(s)); CPU in "
          "ms: the subject's utime+stime and schedstat, the others' schedstat")
    print(f"{'subject':28} {'calls to mpv':>12}  {'by member':16} {'mpv signals':>11} "
          f"{'wake-ups':>9} {'CPU':>6} {'sched':>7} {'mpv':>7} {'mpv D-Bus':>9} "
          f"{'dbus-daemon':>11} {'Xvfb':>6}")
    for name, entries in rows.items():
        def median(key):
            return statistics.median(entry[key] for entry in entries)
        members = sorted({m for entry in entries for m in entry["members"]})
        by_member = " ".join(
            f"{m} {statistics.median(e['members'].get(m, 0.0) for e in entries):.1f}"
            for m in members) or "-"
        print(f"{name:28} {median('calls'):12.1f}  {by_member:16} {median('signals'):11.1f} "
              f"{median('wake-ups'):9.0f} {median('cpu'):6.0f} {median('sched'):7.1f} "
              f"{median('mpv'):7.0f} {median('mpv D-Bus'):9.1f} {median('dbus-daemon'):11.1f} "
              f"{median('Xvfb'):6.1f}")
    # The open panel's own cost: per round, its span's CPU beyond the closed span's, both of
    # the same process.
    closed, opened = rows.get("melobar, panel closed", []), rows.get("melobar, panel open", [])
    if closed and opened:
        per_span = span / 60.0
        for key, what in (("cpu", "utime+stime"), ("sched", "schedstat")):
            beyond = [(o[key] - c[key]) * per_span for c, o in zip(closed, opened)]
            print(f"panel open beyond closed, {span:g} s, {what}: median "
                  f"{statistics.median(beyond):.1f} ms (rounds: "
                  + " ".join(f"{b:.1f}" for b in beyond) + ")")
finally:
    for process, _ in reversed(started):
        end(process)
PY
pids+=($!)
wait $!
