#!/usr/bin/python3
"""A TCP relay on 127.0.0.1 that puts a real server's fault at a chosen moment.

    fault_proxy.py DIR DIRECTION PATTERN COMMAND...

It listens on a free port, written to DIR/port once it listens, and relays
every connection to the port of 127.0.0.1 that DIR/target holds at the time
of the connection (a server restarted on another port is reached by writing
it there). The first time the bytes of one direction of a connection (c2s:
from the client, s2c: from the server) match the regular expression PATTERN,
the relay forwards them up to the end of the match, writes DIR/fired, runs
COMMAND (which stops, kills or freezes the server) and waits for it, holding
meanwhile whatever either side sends on any connection. It drops the rest of
what it read from that direction (those bytes died with the server), then
goes on relaying: what the client sees next is what the server does after
COMMAND. It fires once in its life, so later connections are relayed as they
are.
"""
import os
import re
import socket
import subprocess
import sys
import threading

work = sys.argv[1]
direction = sys.argv[2]
pattern = re.compile(sys.argv[3].encode(), re.S)
command = sys.argv[4:]
fired = threading.Event()
fire_lock = threading.Lock()


def relay(src, dst, name):
    seen = b""
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            if name == direction and not fired.is_set():
                seen += data
                match = pattern.search(seen)
                if match:
                    with fire_lock:
                        if not fired.is_set():
                            keep = len(data) - (len(seen) - match.end())
                            if keep > 0:
                                dst.sendall(data[:keep])
                            # Written first: the client may see the fault's
                            # end before the command returns.
                            open(os.path.join(work, "fired"), "w").close()
                            subprocess.run(command, check=False)
                            fired.set()
                            continue
                seen = seen[-65536:]
            with fire_lock:
                dst.sendall(data)
    except OSError:
        pass
    # An end the fault caused (the server's side closed by the stop) is passed
    # on once the fault's command has returned, never while the server is
    # still going down: the client then finds the fault complete.
    with fire_lock:
        pass
    # The end of one direction ends the other: the relay stands for one wire.
    for s in (src, dst):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def serve(client):
    with open(os.path.join(work, "target")) as f:
        port = int(f.read().strip())
    try:
        server = socket.create_connection(("127.0.0.1", port))
    except OSError:
        client.close()
        return
    threads = [
        threading.Thread(target=relay, args=(client, server, "c2s"), daemon=True),
        threading.Thread(target=relay, args=(server, client, "s2c"), daemon=True),
    ]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    client.close()
    server.close()


listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
with open(os.path.join(work, "port.tmp"), "w") as f:
    f.write(str(listener.getsockname()[1]))
os.rename(os.path.join(work, "port.tmp"), os.path.join(work, "port"))
while True:
    conn, _ = listener.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
