#!/usr/bin/python3
"""Fake restream backend for tests: the session's TLS WebSocket server on 127.0.0.1. It answers
the client's JSON commands as its script says and records everything that happens, one JSON
object a line, in LOG_FILE:
  {"event": "connection"}                       a client connected and its TLS handshake passed
  {"event": "tls_failed"}                       a client's TLS handshake failed (e.g. it refused us)
  {"event": "message", "text": "..."}           a text message received
  {"event": "sent", "text": "..."}              a text message sent
  {"event": "closed_by_client"} / {"event": "closed_by_server"} / {"event": "dropped"}
The session-start request itself is served by http_fixture.py (see tests/tools/fake_restream.h).

Usage: fake_restream.py PORT_FILE LOG_FILE SCRIPT_FILE CERT KEY
SCRIPT_FILE (JSON, read for every connection; a missing file is the default script):
  "handshake": "accept" (default), "refuse" (HTTP 403) or "silent" (never answers the upgrade)
  "answers":   command -> list of actions run when that command arrives, replacing the default
               answer ([] is silence). Actions: {"send": object} (in its strings "$id" becomes
               the command's "command_id", "$command" its "command"; the string "$id#" becomes
               the id as a JSON number), {"raw": "text"} (sent as it is, JSON or not) and
               {"close": true} (a normal close from the server).
  "relay_from": a file that the test's ingest listener writes; each "destination.add" with a
               "url" then starts an FFmpeg stream copy of it (read from its start, following it as
               it grows) to that URL, as a real backend fans its ingest out; the destination's
               "destination.remove" ends that copy, and a copy ends by itself 3 s after the file
               stops growing.
Default answers: success true to every command, "restreaming.create" with the ingest URL
"rtmp://127.0.0.1/live/ingestkey", and "session.destroy" answered, then closed."""
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import time

import ws_sink

INGEST_URL = "rtmp://127.0.0.1/live/ingestkey"
IDLE_LIMIT = 60.0
RELAY_START_LIMIT = 20.0


class Relays:
    """The stream copies from the ingest file to the destinations, by destination name."""

    def __init__(self):
        self.lock = threading.Lock()
        self.running = {}

    def start(self, name, source, url):
        threading.Thread(target=self.run, args=(name, source, url), daemon=True).start()

    def run(self, name, source, url):
        # The ingest's first bytes come once the engine's muxer has its header.
        deadline = time.monotonic() + RELAY_START_LIMIT
        while not (os.path.exists(source) and os.path.getsize(source) > 0):
            if time.monotonic() > deadline:
                return
            time.sleep(0.05)
        with self.lock:
            if name in self.running:
                return
            self.running[name] = subprocess.Popen(
                ["/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-follow", "1", "-rw_timeout", "3000000",
                 "-i", "file:" + source, "-c", "copy", "-f", "flv", url],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self, name):
        with self.lock:
            relay = self.running.pop(name, None)
        if relay:
            relay.terminate()  # FFmpeg ends its output cleanly
            relay.wait()

    def stop_all(self):
        with self.lock:
            relays, self.running = list(self.running.values()), {}
        for relay in relays:
            relay.kill()


RELAYS = Relays()


def answer(**fields):
    return {"send": dict({"command_id": "$id", "success": True}, **fields)}


DEFAULT_ANSWERS = {
    "session.connect": [answer(answer="session.connect")],
    "restreaming.create": [answer(answer="restreaming.create", url=INGEST_URL)],
    "destination.add": [answer(answer="destination.add")],
    "destination.remove": [answer(answer="destination.remove")],
    "session.destroy": [answer(answer="session.destroy"), {"close": True}],
}


class Log:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def write(self, **event):
        with self.lock, open(self.path, "a") as f:
            f.write(json.dumps(event) + "\n")


def fill(template, command):
    if isinstance(template, dict):
        return {k: fill(v, command) for k, v in template.items()}
    if isinstance(template, list):
        return [fill(v, command) for v in template]
    if template == "$id#":
        return int(command.get("command_id", "0"))
    if isinstance(template, str):
        return template.replace("$id", str(command.get("command_id", ""))).replace(
            "$command", str(command.get("command", "")))
    return template


def frame(opcode, payload):
    head = bytes([0x80 | opcode])
    if len(payload) < 126:
        head += bytes([len(payload)])
    elif len(payload) < 65536:
        head += bytes([126]) + len(payload).to_bytes(2, "big")
    else:
        head += bytes([127]) + len(payload).to_bytes(8, "big")
    return head + payload


def send_text(conn, log, text):
    conn.sendall(frame(0x1, text.encode()))
    log.write(event="sent", text=text)


def serve(conn, log, script):
    mode = script.get("handshake", "accept")
    if mode == "silent":
        while conn.recv(4096):
            pass
        return
    if mode == "refuse":
        ws_sink.read_request(conn)
        conn.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        return
    ws_sink.handshake(conn)
    answers = dict(DEFAULT_ANSWERS, **script.get("answers", {}))
    closing = False
    while True:
        opcode, payload = ws_sink.read_frame(conn)
        if opcode == 0x8:
            if not closing:
                conn.sendall(frame(0x8, payload[:2]))
            log.write(event="closed_by_server" if closing else "closed_by_client")
            return
        if opcode == 0x9:
            conn.sendall(frame(0xA, payload))
            continue
        if opcode != 0x1 or closing:
            continue
        text = payload.decode("utf-8", "replace")
        log.write(event="message", text=text)
        try:
            command = json.loads(text)
        except ValueError:
            continue
        if not isinstance(command, dict):
            continue
        relay(script, command)
        for action in answers.get(command.get("command"), []):
            if "send" in action:
                send_text(conn, log, json.dumps(fill(action["send"], command)))
            elif "raw" in action:
                send_text(conn, log, action["raw"])
            elif action.get("close"):
                conn.sendall(frame(0x8, (1000).to_bytes(2, "big")))
                closing = True


def relay(script, command):
    source = script.get("relay_from")
    if not source:
        return
    name = str(command.get("name", ""))
    if command.get("command") == "destination.add" and command.get("url"):
        RELAYS.start(name, source, str(command["url"]))
    elif command.get("command") == "destination.remove":
        RELAYS.stop(name)


def end_with_parent(parent):
    # Neither the server nor a stream copy outlives the test.
    while os.getppid() == parent:
        time.sleep(0.5)
    RELAYS.stop_all()
    os._exit(0)


def connection(conn, context, log, script_file):
    conn.settimeout(IDLE_LIMIT)
    try:
        try:
            conn = context.wrap_socket(conn, server_side=True)
        except (ssl.SSLError, OSError):
            log.write(event="tls_failed")
            return
        log.write(event="connection")
        script = {}
        if os.path.exists(script_file):
            with open(script_file) as f:
                script = json.load(f)
        serve(conn, log, script)
    except (EOFError, OSError, ssl.SSLError):
        log.write(event="dropped")
    finally:
        conn.close()


def main():
    port_file, log_file, script_file, cert, key = sys.argv[1:6]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    log = Log(log_file)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    threading.Thread(target=end_with_parent, args=(os.getppid(),), daemon=True).start()
    with open(port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=connection, args=(conn, context, log, script_file), daemon=True).start()


if __name__ == "__main__":
    main()
