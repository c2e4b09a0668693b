#!/usr/bin/python3
"""TLS front for a plain TCP server in tests (RTMPS in front of an RTMP listener): accepts TLS
on 127.0.0.1 and relays every connection's bytes to 127.0.0.1:TARGET_PORT. Ends after the time
limit.

Usage: tls_forward.py PORT_FILE TARGET_PORT CERT KEY"""
import os
import socket
import ssl
import sys
import threading

TIME_LIMIT = 30.0


def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def main():
    port_file, target_port, cert, key = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    listener.settimeout(TIME_LIMIT)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    while True:
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        try:
            client = context.wrap_socket(conn, server_side=True)
            # Under TLS 1.3 a client may still refuse our certificate after the handshake: only
            # a client that sends data gets through to the one-client target.
            first = client.recv(65536)
            if not first:
                raise OSError("closed")
        except (OSError, ssl.SSLError):
            conn.close()
            continue
        upstream = socket.create_connection(("127.0.0.1", target_port), timeout=TIME_LIMIT)
        upstream.sendall(first)
        threading.Thread(target=pump, args=(client, upstream), daemon=True).start()
        threading.Thread(target=pump, args=(upstream, client), daemon=True).start()


if __name__ == "__main__":
    main()
