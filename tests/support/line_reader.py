"""Lines of a child's output with a deadline. select() on the descriptor, then os.read: a
buffered readline() would take in several lines at once, which select() then no longer sees."""
import os
import select
import time


class LineReader:
    def __init__(self, stream):
        self.fd = stream.fileno()
        self.pending = b""
        self.ended = False

    def line(self, limit):
        """The next line (without its line feed), or None at the end or after `limit` s."""
        deadline = time.monotonic() + limit
        while b"\n" not in self.pending and not self.ended:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                return None
            chunk = os.read(self.fd, 65536)
            self.ended = not chunk
            self.pending += chunk
        if b"\n" not in self.pending:
            return None
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode(errors="replace")
