"""Xvfb on a display of its own choosing, for the tests' Python drivers."""
import os
import subprocess
import time


def start_xvfb(width, height, limit):
    """Starts Xvfb and waits (at most `limit` seconds) for the display it picked: the process
    and the display's name (":N"). Raises RuntimeError when it names none."""
    read, write = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (width, height),
         "-nolisten", "tcp", "-noreset"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    deadline = time.monotonic() + limit
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip():
        process.kill()
        process.wait()
        raise RuntimeError("Xvfb named no display")
    return process, ":" + number.decode().strip()
