#!/usr/bin/python3
"""A fake PostgreSQL or MariaDB server on 127.0.0.1 that asks for the password in clear.

cleartext_server.py pg|my clear|dialog|badtls RECORD [CERT KEY]

Without CERT and KEY it offers no TLS (as a server whose offer was stripped on
the way); with them it offers TLS with that certificate. Every client is asked
for the password as it is: PostgreSQL's AuthenticationCleartextPassword, or a
MariaDB switch to "mysql_clear_password" or to "dialog" with a password
question. Whatever the client sends after the request is appended to RECORD as
one JSON line {"tls": bool, "after": hex}; a client that answered is signed
in (and may then only say goodbye). With "badtls" it offers TLS and, when a
client takes the offer, answers its handshake in clear text, as a proxy or
a server on the wrong port does; the client's TLS layer then fails ("wrong
version number"). The port is printed on the first line of
standard output; the server runs until it is killed, or until the process
that started it ends (a test that dies must not leave it holding the test's
output open, which ctest would wait on for ever).
"""
import ctypes
import json
import os
import signal
import socket
import ssl
import struct
import sys
import threading

PR_SET_PDEATHSIG = 1
parent = os.getppid()
ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
if os.getppid() != parent:
    sys.exit(0)

protocol, ask, record = sys.argv[1], sys.argv[2], sys.argv[3]
tls = None
if len(sys.argv) > 5:
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(sys.argv[4], sys.argv[5])
lock = threading.Lock()


# What a server answers a TLS handshake with when it speaks no TLS there.
NOT_TLS = b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"


def exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def rest(conn):
    """What the client sends until it closes or stays quiet for two seconds."""
    conn.settimeout(2)
    data = b""
    try:
        while True:
            chunk = conn.recv(4096)
            if not chunk:
                break
            data += chunk
            if b"\0" in data[5:]:
                break
    except (socket.timeout, OSError):
        pass
    return data


def goodbye(conn):
    conn.settimeout(10)
    try:
        while conn.recv(4096):
            pass
    except (socket.timeout, OSError):
        pass


def note(encrypted, after):
    with lock, open(record, "a") as f:
        f.write(json.dumps({"tls": encrypted, "after": after.hex()}) + "\n")
        f.flush()
        os.fsync(f.fileno())


def serve_pg(conn):
    encrypted = False
    while True:
        length = struct.unpack("!I", exact(conn, 4))[0]
        body = exact(conn, length - 4)
        code = struct.unpack("!I", body[:4])[0]
        if code == 80877103 and ask == "badtls":
            conn.sendall(b"S" + NOT_TLS)
            goodbye(conn)
            return
        if code == 80877103 and tls and not encrypted:  # SSLRequest
            conn.sendall(b"S")
            conn = tls.wrap_socket(conn, server_side=True)
            encrypted = True
        elif code in (80877103, 80877104):  # SSLRequest, GSSENCRequest
            conn.sendall(b"N")
        else:
            break
    conn.sendall(b"R" + struct.pack("!II", 8, 3))
    after = rest(conn)
    note(encrypted, after)
    if after:
        conn.sendall(b"R" + struct.pack("!II", 8, 0) + b"Z" + struct.pack("!I", 5) + b"I")
        goodbye(conn)


def packet(seq, payload):
    return struct.pack("<I", len(payload))[:3] + bytes([seq]) + payload


def read_packet(conn):
    header = exact(conn, 4)
    length = header[0] | header[1] << 8 | header[2] << 16
    return header[3], exact(conn, length)


def serve_my(conn):
    caps = 0x1 | 0x2 | 0x4 | 0x8 | 0x200 | 0x2000 | 0x8000 | 0x10000 | 0x20000 | 0x80000 | 0x200000
    if tls or ask == "badtls":
        caps |= 0x800
    scramble = b"abcdefghijklmnopqrst"
    greeting = (b"\x0a" + b"5.5.5-10.11.0-MariaDB-fake\0" + struct.pack("<I", 7) + scramble[:8] + b"\0"
                + struct.pack("<H", caps & 0xFFFF) + bytes([45]) + struct.pack("<H", 2)
                + struct.pack("<H", caps >> 16) + bytes([21]) + b"\0" * 10 + scramble[8:] + b"\0"
                + b"mysql_native_password\0")
    conn.sendall(packet(0, greeting))
    seq, response = read_packet(conn)
    encrypted = False
    client_caps = struct.unpack("<I", response[:4])[0]
    if ask == "badtls" and client_caps & 0x800 and len(response) == 32:
        conn.sendall(NOT_TLS)
        goodbye(conn)
        return
    if tls and client_caps & 0x800 and len(response) == 32:
        conn = tls.wrap_socket(conn, server_side=True)
        encrypted = True
        seq, response = read_packet(conn)
    if ask == "dialog":
        switch = b"\xfe" + b"dialog\0" + b"\x05Password: "
    else:
        switch = b"\xfe" + b"mysql_clear_password\0"
    conn.sendall(packet(seq + 1, switch))
    after = rest(conn)
    note(encrypted, after)
    if after:
        conn.sendall(packet(seq + 3, b"\0\0\0" + struct.pack("<HH", 2, 0)))
        goodbye(conn)


def serve(conn):
    try:
        (serve_pg if protocol == "pg" else serve_my)(conn)
    except (EOFError, OSError, ssl.SSLError):
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)
while True:
    client, _ = listener.accept()
    threading.Thread(target=serve, args=(client,), daemon=True).start()
