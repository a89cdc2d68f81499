#!/usr/bin/env python3
"""The CPU (schedstat) that all threads of a process spend over the next SECONDS, in
microseconds. A thread that ends takes its counters with it, so the threads are read ten
times a second and one that ended counts up to its last reading (a busy thread that ends loses
at most its last tenth of a second; an idle one, as a pool thread that expires, nothing).
Usage: bench/span_cpu.py PID SECONDS (the other benchmarks import ThreadSpan from here)"""
import glob
import os
import sys
import time


def threads(pid):
    """Of each thread of `pid` now: its CPU so far (schedstat, ms) and its context switches."""
    found = {}
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(task + "/schedstat") as f:
                cpu_ms = int(f.read().split()[0]) / 1e6
            switches = 0
            with open(task + "/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
            found[os.path.basename(task)] = (cpu_ms, switches)
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended just now
    return found


class ThreadSpan:
    """The CPU (ms) and context switches of all threads of `pid` from now on; `sample` it
    during the span so that threads ending inside it still count."""

    def __init__(self, pid):
        self.pid = pid
        self.start = threads(pid)
        self.last = dict(self.start)

    def sample(self):
        self.last.update(threads(self.pid))

    def delta(self):
        self.sample()
        cpu_ms = sum(v[0] - self.start.get(t, (0.0, 0))[0] for t, v in self.last.items())
        switches = sum(v[1] - self.start.get(t, (0.0, 0))[1] for t, v in self.last.items())
        return cpu_ms, switches


def main():
    pid, seconds = sys.argv[1], float(sys.argv[2])
    span = ThreadSpan(pid)
    deadline = time.monotonic() + seconds
    while (left := deadline - time.monotonic()) > 0:
        time.sleep(min(left, 0.1))
        span.sample()
    print(round(span.delta()[0] * 1000))


if __name__ == "__main__":
    main()
