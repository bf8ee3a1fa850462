#!/usr/bin/python3
"""A small HTTP server on loopback for the download tests.

Serves the files below --root by the request's path (empty segments of a
doubled '/' are skipped, '..' is refused), prints "PORT <n>" once listening
and "GET <path as sent>" for every request, so a test can check the path its
client asked for. Faults come from the JSON file --faults, read again at every
request: {"<path as sent>": {"status": 404}} answers that status with a small
HTML page; {"<path as sent>": {"cut": N}} announces the whole length but sends
only the first N bytes and closes the connection. A fault with "host" applies
only to requests whose Host header names that host (any port), so one server
can play a failing address and a working one. Each request is also printed as
"FROM <Host header> <path as sent>".
"""
import argparse
import http.server
import json
import os
import socketserver
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--faults", default="")
    args = parser.parse_args()
    root = os.path.realpath(args.root)

    def faults():
        if not args.faults or not os.path.exists(args.faults):
            return {}
        with open(args.faults, encoding="utf-8") as f:
            return json.load(f)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *a):
            pass

        def page(self, status, text):
            body = ("<html><body><h1>%d</h1><p>%s</p></body></html>" % (status, text)).encode()
            self.send_response(status)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            host = self.headers.get("Host", "")
            print("GET " + self.path, flush=True)
            print("FROM " + host + " " + self.path, flush=True)
            rule = faults().get(self.path, {})
            if "host" in rule and rule["host"] != host.rsplit(":", 1)[0]:
                rule = {}
            if "status" in rule:
                self.page(int(rule["status"]), "fault")
                return
            parts = [p for p in self.path.split("?")[0].split("/") if p]
            if any(p == ".." for p in parts):
                self.page(400, "bad path")
                return
            path = os.path.join(root, *parts)
            if not os.path.isfile(path):
                self.page(404, "Not Found")
                return
            with open(path, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if "cut" in rule:
                self.wfile.write(data[: int(rule["cut"])])
                self.wfile.flush()
                self.close_connection = True
                return
            self.wfile.write(data)

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
