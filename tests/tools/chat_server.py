#!/usr/bin/python3
"""Scripted chat server for tests: a plain WebSocket server on 127.0.0.1 (the framing of
ws_sink.py) that serves one client, records every data message it receives and answers scripted
lines.

Usage: chat_server.py PORT_FILE SCRIPT OUT_FILE
The chosen port is written to PORT_FILE once the server listens. The client's upgrade request is
written to OUT_FILE + ".request"; the payload of every data message the client sends is appended
to OUT_FILE as it arrives (a chat line keeps its "\\n" and zero byte).

SCRIPT is a JSON list of rules, each used once, in order of the received messages:
  {"after": "PREFIX",   the first received message starting with PREFIX that no earlier rule took
   "send": ["line"],    lines sent then, each as one text message,
   "send_binary": [],   then these, each as one binary message,
   "close": true}       then a close frame; later messages are still recorded until the client
                        closes or goes
A rule with "after": "" answers the first message. Unscripted messages get no answer."""
import json
import os
import socket
import struct
import sys

import ws_sink


def send_frame(conn, opcode, payload):
    head = bytes([0x80 | opcode])
    if len(payload) < 126:
        head += bytes([len(payload)])
    elif len(payload) < 65536:
        head += bytes([126]) + struct.pack(">H", len(payload))
    else:
        head += bytes([127]) + struct.pack(">Q", len(payload))
    conn.sendall(head + payload)


def serve(conn, rules, out_file):
    with open(out_file + ".request", "wb") as request:
        request.write(ws_sink.handshake(conn))
    closing = False
    with open(out_file, "wb") as out:
        while True:
            opcode, payload = ws_sink.read_frame(conn)
            if opcode == 0x8:
                if not closing:
                    send_frame(conn, 0x8, b"")
                return
            if opcode == 0x9:
                send_frame(conn, 0xA, payload)
                continue
            if opcode not in (0x0, 0x1, 0x2):
                continue
            out.write(payload)
            out.flush()
            if closing:
                continue
            for rule in rules:
                if not rule.get("used") and payload.startswith(rule.get("after", "").encode()):
                    rule["used"] = True
                    for line in rule.get("send", []):
                        send_frame(conn, 0x1, line.encode("latin-1"))
                    for line in rule.get("send_binary", []):
                        send_frame(conn, 0x2, line.encode("latin-1"))
                    if rule.get("close"):
                        send_frame(conn, 0x8, b"\x03\xe8")
                        closing = True
                    break


def main():
    port_file, script, out_file = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(script) as f:
        rules = json.load(f)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(ws_sink.TIME_LIMIT)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    conn, _ = listener.accept()
    conn.settimeout(ws_sink.TIME_LIMIT)
    try:
        serve(conn, rules, out_file)
    except (EOFError, OSError):
        pass


if __name__ == "__main__":
    main()
