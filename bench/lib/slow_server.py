# An HTTP server that answers every request with 200 and a small page after a pause: the external
# links of a crawl, on servers far away or slow to answer.
#   python3 slow_server.py <address> <port> <pause ms>
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ADDRESS, PORT, PAUSE = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]) / 1000.0
BODY = b"<html><head><title>External</title></head><body>far away</body></html>"


class Slow(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self, body):
        time.sleep(PAUSE)
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(BODY)))
        self.end_headers()
        if body:
            self.wfile.write(BODY)

    def do_GET(self):
        self.answer(True)

    def do_HEAD(self):
        self.answer(False)

    def log_message(self, *args):
        pass


ThreadingHTTPServer.daemon_threads = True
ThreadingHTTPServer((ADDRESS, PORT), Slow).serve_forever()
