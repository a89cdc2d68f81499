#!/usr/bin/env python3
"""The CPU (schedstat) that all threads of a process spend over the next SECONDS, in
microseconds. A thread that ends takes its counters with it, so the threads are read ten
times a second and one that ended counts up to its last reading (a busy thread that ends loses
at most its last tenth of a second; an idle one, as a pool thread that expires, nothing).
Usage: bench/span_cpu.py PID SECONDS"""
import glob
import os
import sys
import time


def threads(pid):
    found = {}
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(task + "/schedstat") as f:
                found[os.path.basename(task)] = int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended just now
    return found


def main():
    pid, seconds = sys.argv[1], float(sys.argv[2])
    start = threads(pid)
    last = dict(start)
    deadline = time.monotonic() + seconds
    while (left := deadline - time.monotonic()) > 0:
        time.sleep(min(left, 0.1))
        last.update(threads(pid))
    print(sum(ns - start.get(tid, 0) for tid, ns in last.items()) // 1000)


if __name__ == "__main__":
    main()
