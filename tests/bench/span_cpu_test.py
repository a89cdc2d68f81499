#!/usr/bin/env python3
"""bench/span_cpu.py counts the CPU of a thread that ends inside the span, as well as the CPU
of one that runs through it; a count of the threads alive at the span's two ends would miss
the first."""
import subprocess
import sys
import textwrap
import time

span_cpu = sys.argv[1]

# A process whose one extra thread burns about 0.4 s of CPU inside the span, then ends; its
# main thread sleeps throughout.
subject = subprocess.Popen([sys.executable, "-c", textwrap.dedent("""
    import threading, time
    def burn():
        end = time.thread_time() + 0.4
        while time.thread_time() < end:
            pass
    time.sleep(0.6)
    worker = threading.Thread(target=burn)
    worker.start()
    worker.join()
    time.sleep(30)
    """)])
try:
    time.sleep(0.2)  # the interpreter up, the worker not yet started
    result = subprocess.run([sys.executable, span_cpu, str(subject.pid), "2.5"],
                            capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        sys.exit(f"span_cpu failed: {result.stderr.strip()}")
    counted_ms = int(result.stdout) / 1000
    # Its last tenth of a second, between the last reading and its end, may go uncounted.
    if not 200 <= counted_ms <= 2000:
        sys.exit(f"a thread that burnt 400 ms and ended inside the span counted {counted_ms:.0f} ms")
    print(f"counted {counted_ms:.0f} ms for a thread that burnt 400 ms and ended")
finally:
    subject.kill()
    subject.wait()
