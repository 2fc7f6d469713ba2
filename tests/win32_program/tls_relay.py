#!/usr/bin/env python3
"""An https front on loopback for a plain http server: completes the TLS handshake with the
given certificate and relays each connection's bytes to the server behind it. Prints
"listening on https://127.0.0.1:PORT" once it accepts connections.

Usage: tls_relay.py CERT_PEM KEY_PEM BACKEND_PORT"""
import socket
import ssl
import sys
import threading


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
        for end in (source, sink):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(context, client, backend_port):
    try:
        secure = context.wrap_socket(client, server_side=True)
    except (OSError, ssl.SSLError):
        client.close()
        return
    backend = socket.create_connection(("127.0.0.1", backend_port))
    back = threading.Thread(target=pump, args=(backend, secure), daemon=True)
    back.start()
    pump(secure, backend)
    back.join()
    secure.close()
    backend.close()


def main():
    cert, key, backend_port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = socket.create_server(("127.0.0.1", 0))
    print(f"listening on https://127.0.0.1:{listener.getsockname()[1]}", flush=True)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(context, client, backend_port), daemon=True).start()


main()
