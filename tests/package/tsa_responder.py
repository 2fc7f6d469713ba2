#!/usr/bin/python3
"""An RFC 3161 timestamp authority on loopback for the package test: each POSTed request is
answered by `openssl ts -reply` with the test's own authority key. Writes its port to
PORT_FILE once it listens and appends one line per answered request to LOG_FILE; serves at
most MAX_REQUESTS requests, then ends.

Usage: tsa_responder.py DIR PORT_FILE LOG_FILE MAX_REQUESTS
(DIR holds tsa.cnf, whose [tsa] section names the key and certificate)"""
import http.server
import os
import subprocess
import sys
import tempfile

folder, port_file, log_file, max_requests = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
MAX_QUERY = 64 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        if not 0 < length <= MAX_QUERY:
            self.send_error(400)
            return
        query = self.rfile.read(length)
        with tempfile.TemporaryDirectory(dir=folder) as work:
            query_path = os.path.join(work, "query.tsq")
            reply_path = os.path.join(work, "reply.tsr")
            with open(query_path, "wb") as out:
                out.write(query)
            done = subprocess.run(
                ["openssl", "ts", "-reply", "-config", os.path.join(folder, "tsa.cnf"),
                 "-queryfile", query_path, "-out", reply_path],
                cwd=folder, capture_output=True)
            if done.returncode != 0:
                self.send_error(500)
                return
            with open(reply_path, "rb") as reply_file:
                reply = reply_file.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)
        with open(log_file, "a") as log:
            log.write(f"answered {len(query)} bytes\n")

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
server.timeout = 60
with open(port_file + ".part", "w") as out:
    out.write(str(server.server_address[1]))
os.rename(port_file + ".part", port_file)
for _ in range(max_requests):
    server.handle_request()
