#!/usr/bin/python3
"""A session bus that accepts every connection and never answers: the stand-in for a bus daemon
that hangs (or a socket left behind by something else). Or one slow to answer.

    silent_bus.py SOCKET_PATH [--answer-after SECONDS --bus BUS_SOCKET_PATH]

Listens on the Unix socket SOCKET_PATH, prints "listening" on standard output once it does,
then accepts connections and keeps them open, reading nothing and writing nothing, until it is
ended (SIGTERM). Clients see the connection made and their greeting unanswered for ever.
With --answer-after, each connection is passed on to the real bus at BUS_SOCKET_PATH (both
ways, as it is) once it has waited SECONDS: a bus that answers, late.
"""
import argparse
import os
import signal
import socket
import sys
import threading
import time


def relay(source, target):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    for end in (source, target):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def answer_late(client, seconds, bus_path):
    time.sleep(seconds)
    bus = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    bus.connect(bus_path)
    threading.Thread(target=relay, args=(client, bus), daemon=True).start()
    threading.Thread(target=relay, args=(bus, client), daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("socket")
    parser.add_argument("--answer-after", type=float)
    parser.add_argument("--bus")
    options = parser.parse_args()
    if os.path.exists(options.socket):
        os.unlink(options.socket)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(options.socket)
    server.listen(64)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print("listening", flush=True)
    held = []  # open, unread: the clients wait for an answer that never comes
    try:
        while True:
            connection, _ = server.accept()
            held.append(connection)
            if options.answer_after is not None:
                threading.Thread(target=answer_late, daemon=True,
                                 args=(connection, options.answer_after, options.bus)).start()
    finally:
        server.close()
        os.unlink(options.socket)


if __name__ == "__main__":
    main()
