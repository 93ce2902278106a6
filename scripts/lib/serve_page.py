"""Serves a page folder on 127.0.0.1, on the port the system gives, until
interrupted, after one line with the address to open once it listens.

Each file goes gzip-compressed to a browser that takes it so, with its time
of change and Cache-Control: no-cache, so that a reload revalidates every
file, the wasm too, and gets 304 for what has not changed instead of the
file again.

    python3 serve_page.py FOLDER
"""
import functools
import gzip
import email.utils
import http.server
import os
import sys

CONTENT_TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
                 ".wasm": "application/wasm", ".png": "image/png"}
# What gzip shrinks; PNG pictures are compressed already.
COMPRESSED = {".html", ".js", ".wasm"}


class PageHandler(http.server.SimpleHTTPRequestHandler):
    # By path: (mtime, size, bytes, gzip bytes).
    made = {}

    def body(self, path, stat):
        kept = self.made.get(path)
        if not kept or kept[:2] != (stat.st_mtime_ns, stat.st_size):
            with open(path, "rb") as file:
                raw = file.read()
            kept = (stat.st_mtime_ns, stat.st_size, raw, gzip.compress(raw, compresslevel=9, mtime=0))
            self.made[path] = kept
        return kept[2:]

    def unchanged_since_asked(self, modified):
        asked = self.headers.get("If-Modified-Since")
        try:
            return asked is not None and modified <= email.utils.parsedate_to_datetime(asked).timestamp()
        except (TypeError, ValueError):
            return False

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        extension = os.path.splitext(path)[1]
        if not os.path.isfile(path) or extension not in CONTENT_TYPES:
            self.send_error(404)
            return None
        stat = os.stat(path)
        modified = int(stat.st_mtime)
        unchanged = self.unchanged_since_asked(modified)
        self.send_response(304 if unchanged else 200)
        self.send_header("Last-Modified", self.date_time_string(modified))
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Vary", "Accept-Encoding")
        if unchanged:
            self.end_headers()
            return None
        raw, packed = self.body(path, stat)
        compressed = extension in COMPRESSED and "gzip" in self.headers.get("Accept-Encoding", "")
        body = packed if compressed else raw
        self.send_header("Content-Type", CONTENT_TYPES[extension])
        if compressed:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return body

    def do_GET(self):
        body = self.send_head()
        if body:
            self.wfile.write(body)

    def do_HEAD(self):
        self.send_head()


def main(folder):
    handler = functools.partial(PageHandler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        print(f"serving {folder}: open http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main(sys.argv[1])
