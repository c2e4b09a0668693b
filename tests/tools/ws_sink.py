#!/usr/bin/python3
"""WebSocket sink for tests: accepts one client on 127.0.0.1 (plain or TLS), stores the payload
of every binary message in a file and ends when the client closes or the time limit passes.

Usage: ws_sink.py PORT_FILE OUT_FILE [CERT KEY]
The chosen port is written to PORT_FILE once the server listens."""
import base64
import hashlib
import socket
import ssl
import struct
import sys

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
TIME_LIMIT = 30.0


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def read_request(conn):
    """The client's HTTP upgrade request, up to its blank line."""
    request = b""
    while b"\r\n\r\n" not in request:
        chunk = conn.recv(4096)
        if not chunk or len(request) > 65536:
            raise EOFError
        request += chunk
    return request


def handshake(conn):
    request = read_request(conn)
    key = None
    for line in request.split(b"\r\n"):
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"sec-websocket-key":
            key = value.strip()
    if key is None:
        raise EOFError
    accept = base64.b64encode(hashlib.sha1(key + GUID).digest())
    conn.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                 b"Connection: Upgrade\r\nSec-WebSocket-Accept: " + accept + b"\r\n\r\n")


def read_frame(conn):
    """One frame from the client: (opcode, unmasked payload)."""
    head = read_exact(conn, 2)
    opcode = head[0] & 0x0F
    length = head[1] & 0x7F
    if length == 126:
        length = struct.unpack(">H", read_exact(conn, 2))[0]
    elif length == 127:
        length = struct.unpack(">Q", read_exact(conn, 8))[0]
    mask = read_exact(conn, 4) if head[1] & 0x80 else b"\0\0\0\0"
    payload = bytearray(read_exact(conn, length))
    for i in range(len(payload)):
        payload[i] ^= mask[i % 4]
    return opcode, bytes(payload)


def serve(conn, out):
    handshake(conn)
    while True:
        opcode, payload = read_frame(conn)
        if opcode in (0x0, 0x2):
            out.write(payload)
            out.flush()
        elif opcode == 0x8:
            conn.sendall(b"\x88\x00")
            return
        elif opcode == 0x9:
            conn.sendall(bytes([0x8A, len(payload)]) + payload)


def main():
    port_file, out_file = sys.argv[1], sys.argv[2]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(TIME_LIMIT)
    context = None
    if len(sys.argv) > 4:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
    with open(port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    import os
    os.rename(port_file + ".tmp", port_file)
    while True:
        conn, _ = listener.accept()
        conn.settimeout(TIME_LIMIT)
        try:
            if context:
                conn = context.wrap_socket(conn, server_side=True)
            with open(out_file, "wb") as out:
                serve(conn, out)
            return
        except (EOFError, OSError, ssl.SSLError):
            # A client that failed its handshake (e.g. refused our certificate): wait for the next.
            conn.close()


if __name__ == "__main__":
    main()
