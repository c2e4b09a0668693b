#!/usr/bin/python3
"""HTTP fixture server for tests: serves the files of a folder on 127.0.0.1 (plain, or HTTPS
with a certificate such as make_test_ca.sh makes) until it is killed or its parent ends.

Usage: http_fixture.py PORT_FILE PAGES_DIR [CERT KEY]
The chosen port is written to PORT_FILE once the server listens.

Paths (GET and POST; the query is not part of the path):
  a scripted path   answered as PAGES_DIR/routes.json says (read anew for every request):
                    {"/path": {"status": 200, "headers": {"Name": "value"}, "body": "text",
                               "redirect": "URL" (302 with that Location unless a status is given),
                               "cut": N (announces the whole body, sends N bytes, then closes),
                               "stall": true (never answers)}}
  /<file>           a file of PAGES_DIR (no folders, no dot files): 200 with its bytes
  /stall            never answers: the connection stays open until the client gives up
  anything          else 404 with a small HTML page
Every request is appended to PAGES_DIR/requests.log as "METHOD PATH" before it is answered, and
to PAGES_DIR/requests.jsonl as {"method", "path", "headers": {name: value}, "body"}."""
import json
import http.server
import os
import socket
import ssl
import sys
import threading
import time

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
         ".png": "image/png", ".jpg": "image/jpeg", ".txt": "text/plain; charset=utf-8"}
NOT_FOUND = b"<!DOCTYPE html><html><body>Not found</body></html>"


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    context = None

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the connection's own thread: a client that never completes
        # it holds up no one else.
        if self.context:
            try:
                request = self.context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        self.RequestHandlerClass(request, client_address, self)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.serve(b"")

    def do_POST(self):
        self.serve(self.rfile.read(int(self.headers.get("Content-Length", "0"))))

    def serve(self, body):
        pages = self.server.pages
        with self.server.log_lock:
            with open(os.path.join(pages, "requests.log"), "a") as log:
                log.write("%s %s\n" % (self.command, self.path))
            with open(os.path.join(pages, "requests.jsonl"), "a") as log:
                log.write(json.dumps({"method": self.command, "path": self.path, "headers": dict(self.headers.items()),
                                      "body": body.decode("utf-8", "replace")}) + "\n")
        name = self.path.split("?", 1)[0].lstrip("/")
        route = self.route("/" + name)
        if route is not None:
            self.scripted(route)
            return
        if name == "stall":
            self.server.stalled.wait()
            return
        path = os.path.join(pages, name)
        if name and "/" not in name and not name.startswith(".") and os.path.isfile(path):
            with open(path, "rb") as f:
                self.answer(200, f.read(), TYPES.get(os.path.splitext(name)[1], "application/octet-stream"))
        else:
            self.answer(404, NOT_FOUND, TYPES[".html"])

    def route(self, path):
        try:
            with open(os.path.join(self.server.pages, "routes.json")) as f:
                return json.load(f).get(path)
        except (OSError, ValueError):
            return None

    def scripted(self, route):
        if route.get("stall"):
            self.server.stalled.wait()
            return
        body = route.get("body", "").encode()
        status = route.get("status", 302 if "redirect" in route else 200)
        self.send_response(status)
        if "redirect" in route:
            self.send_header("Location", route["redirect"])
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if "cut" in route:
            self.wfile.write(body[:route["cut"]])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        self.wfile.write(body)

    def answer(self, status, body, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def end_with_parent(parent):
    # A fixture outlives no test: the test process is its parent.
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    port_file, pages = sys.argv[1], sys.argv[2]
    server = Server(("127.0.0.1", 0), Handler)
    server.pages = pages
    server.log_lock = threading.Lock()
    server.stalled = threading.Event()  # never set: /stall holds its connection
    if len(sys.argv) > 4:
        server.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server.context.load_cert_chain(sys.argv[3], sys.argv[4])
    threading.Thread(target=end_with_parent, args=(os.getppid(),), daemon=True).start()
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
