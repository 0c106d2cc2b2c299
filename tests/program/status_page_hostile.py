"""Hostile clients of the agent's status page, as a scanner would be: each
check raises AssertionError naming what went wrong.

    python3 status_page_hostile.py PORT ROUNDS_UNTIL_FILE

runs rounds of every attack until FILE exists (the test creates it once the
agent's next tick has come), at most 20 rounds.
"""
import os
import socket
import sys
import threading
import time

PORT = int(sys.argv[1])
STOP_FILE = sys.argv[2]


def connect():
    s = socket.create_connection(("127.0.0.1", PORT), timeout=10)
    return s


def read_all(s):
    data = b""
    while True:
        try:
            part = s.recv(65536)
        except ConnectionResetError:
            break
        if not part:
            break
        data += part
    return data


def exchange(payload):
    s = connect()
    try:
        s.sendall(payload)
    except (BrokenPipeError, ConnectionResetError):
        pass
    data = read_all(s)
    s.close()
    return data


def expect_status(name, payload, status):
    answer = exchange(payload)
    first = answer.split(b"\r\n", 1)[0]
    assert first.startswith(b"HTTP/1.1 %d " % status), "%s: %r" % (name, first)


def slow_client(result):
    """One byte a second: the server answers 408 at its 5-second bound. What
    came is read before each byte, so that a byte sent after the server closed
    never turns the answer into a reset."""
    s = connect()
    start = time.monotonic()
    s.settimeout(0.05)
    answer = b""
    for byte in b"GET / HTTP/1.1\r\nHost: x\r\n":
        try:
            part = s.recv(4096)
            if not part:
                break
            answer += part
            continue
        except socket.timeout:
            pass
        except OSError:
            break
        try:
            s.send(bytes([byte]))
        except OSError:
            break
        time.sleep(1)
    s.settimeout(5)
    answer += read_all(s)
    result["answer"] = answer
    result["seconds"] = time.monotonic() - start
    s.close()


def held_connections(count):
    """COUNT connections that send nothing: beyond the server's bound they are
    closed at once; the others are closed at the request bound."""
    sockets = [connect() for _ in range(count)]
    time.sleep(1)
    closed_at_once = 0
    for s in sockets:
        s.setblocking(False)
        try:
            if s.recv(1) == b"":
                closed_at_once += 1
        except BlockingIOError:
            pass
        except ConnectionResetError:
            closed_at_once += 1
    for s in sockets:
        s.close()
    return closed_at_once


def one_round():
    expect_status("1 MiB header", b"GET / HTTP/1.1\r\nX: " + b"a" * (1 << 20) + b"\r\n\r\n", 431)
    expect_status("garbage", os.urandom(4096).replace(b"\n", b"") + b"\r\n\r\n", 400)
    expect_status("NUL in the path", b"GET /\0 HTTP/1.1\r\n\r\n", 400)
    expect_status("POST", b"POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 405)
    expect_status("path out of the page", b"GET /../../etc/passwd HTTP/1.1\r\n\r\n", 404)
    expect_status("a body", b"GET / HTTP/1.1\r\nContent-Length: 9\r\n\r\n", 413)
    slow = {}
    thread = threading.Thread(target=slow_client, args=(slow,))
    thread.start()
    time.sleep(0.3)
    closed = held_connections(50)
    thread.join()
    # At most 8 served at once: the slow client holds one, 7 of the 50 others.
    assert closed >= 42, "only %d of 50 idle connections closed at once" % closed
    first = slow["answer"].split(b"\r\n", 1)[0]
    assert first.startswith(b"HTTP/1.1 408 "), "slow client: %r" % first
    assert 4.5 <= slow["seconds"] <= 7, "slow client answered after %.1f s" % slow["seconds"]


rounds = 0
while not os.path.exists(STOP_FILE) and rounds < 20:
    one_round()
    rounds += 1
print("%d rounds of attacks" % rounds)
