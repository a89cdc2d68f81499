#!/usr/bin/python3
"""A session bus that accepts every connection and never answers: the stand-in for a bus daemon
that hangs (or a socket left behind by something else).

    silent_bus.py SOCKET_PATH

Listens on the Unix socket SOCKET_PATH, prints "listening" on standard output once it does,
then accepts connections and keeps them open, reading nothing and writing nothing, until it is
ended (SIGTERM). Clients see the connection made and their greeting unanswered for ever.
"""
import os
import signal
import socket
import sys


def main():
    path = sys.argv[1]
    if os.path.exists(path):
        os.unlink(path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(64)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print("listening", flush=True)
    held = []  # open, unread: the clients wait for an answer that never comes
    try:
        while True:
            connection, _ = server.accept()
            held.append(connection)
    finally:
        server.close()
        os.unlink(path)


if __name__ == "__main__":
    main()
