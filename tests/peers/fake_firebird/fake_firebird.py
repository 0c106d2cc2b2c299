#!/usr/bin/env python3
"""A hostile Firebird server on 127.0.0.1 for the database checks' tests.

It speaks just enough of the remote protocol (XDR over TCP) for a client to
connect, attach to a database or to the services manager, ask the services
manager for the server's root directory and detach:

    fake_firebird.py DIR [--root TEXT] [--login ok|refused] [--error-text TEXT]

- It listens on a free port of 127.0.0.1 and writes that port to DIR/port once
  it listens.
- Every packet a client sends that matters to the tests is recorded, one JSON
  object a line, in DIR/log.jsonl:
    {"op": "connect", "operation": 82, "file": ..., "plugins": "Srp256, Srp",
     "plugin": "Srp256", "protocols": [10, 32779, ...]}
    {"op": "attach" | "service_attach", "file": ..., "tags": [[tag, hex], ...]}
    {"op": "service_info", "items": hex}
- It answers op_connect with op_accept and protocol 10, as a server of before
  the authentication plug-ins did: such a server is given the password in the
  parameter block, in whatever form the client's plug-ins put it there.
- --root is the answer to isc_info_svc_get_env (the server's root directory).
- --login refused answers every attach with isc_login and, with
  --error-text, that text (escapes such as \\r, \\n, \\x1b are read) as the
  server's own message.
It serves one connection after the other until it is killed.
"""
import argparse
import json
import os
import socket
import struct
import sys

OP_CONNECT, OP_ACCEPT, OP_REJECT, OP_DISCONNECT, OP_RESPONSE = 1, 3, 4, 6, 9
OP_ATTACH, OP_DETACH = 19, 21
OP_SERVICE_ATTACH, OP_SERVICE_DETACH, OP_SERVICE_INFO = 82, 83, 84
CNCT_PLUGIN_NAME, CNCT_PLUGIN_LIST = 8, 10
ISC_LOGIN = 335544472
ISC_INFO_SVC_GET_ENV, ISC_INFO_END, ISC_INFO_TRUNCATED = 59, 1, 2


class Closed(Exception):
    pass


class Conn:
    def __init__(self, sock):
        self.sock = sock
        self.buf = b""

    def take(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Closed()
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def int(self):
        return struct.unpack(">i", self.take(4))[0]

    def bytes(self):
        n = self.int()
        if n < 0 or n > 1 << 20:
            raise Closed()
        data = self.take(n)
        self.take((4 - n % 4) % 4)
        return data


def xint(v):
    return struct.pack(">i", v)


def xbytes(b):
    return xint(len(b)) + b + b"\0" * ((4 - len(b) % 4) % 4)


def response(obj=0, data=b"", status=None):
    """op_response: object, blob id, data, status vector."""
    out = xint(OP_RESPONSE) + xint(obj) + xint(0) + xint(0) + xbytes(data)
    if status is None:
        out += xint(1) + xint(0) + xint(0)  # isc_arg_gds 0, isc_arg_end
    else:
        code, text = status
        out += xint(1) + xint(code)
        if text:
            out += xint(5) + xbytes(text)  # isc_arg_interpreted
        out += xint(0)
    return out


def user_id_tags(block):
    """The clumplets of the connect packet's user identification."""
    tags = {}
    i = 0
    while i + 2 <= len(block):
        tag, n = block[i], block[i + 1]
        tags.setdefault(tag, b"")
        tags[tag] += block[i + 2:i + 2 + n]  # long values come in pieces
        i += 2 + n
    return tags


def parameter_tags(block):
    """Tag and value of each item of a database or service parameter block."""
    out = []
    if not block:
        return out
    i = 1
    if block[0] == 2:  # isc_spb_version, isc_spb_current_version
        i = 2
    wide = block[0] == 3  # version 3: four-byte lengths
    while i < len(block):
        tag = block[i]
        if wide:
            n = struct.unpack("<I", block[i + 1:i + 5])[0]
            i += 5
        else:
            n = block[i + 1]
            i += 2
        out.append([tag, block[i:i + n].hex()])
        i += n
    return out


def serve(conn, args, log):
    if conn.int() != OP_CONNECT:
        return
    operation, _cversion, _client = conn.int(), conn.int(), conn.int()
    file_name = conn.bytes()
    count = conn.int()
    uid = user_id_tags(conn.bytes())
    protocols = []
    for _ in range(count):
        version, arch, min_type, max_type, weight = (conn.int() for _ in range(5))
        protocols.append([version, arch, min_type, max_type, weight])
    log({"op": "connect", "operation": operation, "file": file_name.decode("latin-1"),
         "plugins": uid.get(CNCT_PLUGIN_LIST, b"").decode("latin-1"),
         "plugin": uid.get(CNCT_PLUGIN_NAME, b"").decode("latin-1"),
         "protocols": [p[0] for p in protocols]})
    old = [p for p in protocols if p[0] == 10]
    if not old:
        conn.sock.sendall(xint(OP_REJECT))
        return
    # Protocol 10, generic architecture, plain remote procedure calls.
    conn.sock.sendall(xint(OP_ACCEPT) + xint(10) + xint(1) + xint(2))
    while True:
        op = conn.int()
        if op in (OP_ATTACH, OP_SERVICE_ATTACH):
            _obj = conn.int()
            name = conn.bytes()
            block = conn.bytes()
            log({"op": "attach" if op == OP_ATTACH else "service_attach",
                 "file": name.decode("latin-1"), "tags": parameter_tags(block)})
            if args.login == "refused":
                conn.sock.sendall(response(status=(ISC_LOGIN, args.error_text)))
            else:
                conn.sock.sendall(response(obj=1))
        elif op == OP_SERVICE_INFO:
            _obj, _inc = conn.int(), conn.int()
            items = conn.bytes()
            recv = conn.bytes()
            length = conn.int()
            log({"op": "service_info", "items": items.hex(), "recv": recv.hex()})
            root = args.root.encode("latin-1")
            data = b""
            for item in recv:
                if item == ISC_INFO_SVC_GET_ENV:
                    data += bytes([item]) + struct.pack("<H", len(root)) + root
            data += bytes([ISC_INFO_END])
            conn.sock.sendall(response(data=data[:length]))
        elif op in (OP_DETACH, OP_SERVICE_DETACH):
            conn.int()
            conn.sock.sendall(response())
        else:  # op_disconnect and anything this fake does not know
            return


def main():
    p = argparse.ArgumentParser()
    p.add_argument("dir")
    p.add_argument("--root", default="/opt/firebird/")
    p.add_argument("--login", choices=["ok", "refused"], default="ok")
    p.add_argument("--error-text", default="")
    args = p.parse_args()
    args.error_text = args.error_text.encode("latin-1").decode("unicode_escape").encode("latin-1")
    logpath = os.path.join(args.dir, "log.jsonl")

    def log(record):
        with open(logpath, "a") as f:
            f.write(json.dumps(record) + "\n")

    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    tmp = os.path.join(args.dir, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(server.getsockname()[1]))
    os.rename(tmp, os.path.join(args.dir, "port"))
    while True:
        sock, _ = server.accept()
        sock.settimeout(10)
        try:
            serve(Conn(sock), args, log)
        except (Closed, OSError, struct.error):
            pass
        finally:
            sock.close()


if __name__ == "__main__":
    sys.exit(main())
