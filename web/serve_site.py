"""Serves the built site as a static folder, each file compressed where the
build wrote a copy beside it (FILE.br, FILE.gz) and the browser takes that
encoding: the copy goes out with its Content-Encoding and the type of the
file itself; otherwise the file as it is. Every answer says that it varies
by Accept-Encoding, so that no cache hands a compressed copy to a browser
that did not ask for one. It prints a line for each request only with
--verbose: a class's forty devices would push everything else off the
terminal.

    serve_site.py --bind ADDRESS --directory SITE_DIR [--verbose] PORT
"""

import argparse
import functools
import http.server
import os
import sys

# The encodings in the order they are preferred, with the copy's suffix.
Encodings = (("br", ".br"), ("gzip", ".gz"))


def accepted_encodings(header):
    """The codings an Accept-Encoding header takes (those with q=0 not)."""
    accepted = set()
    for part in (header or "").split(","):
        name, _, parameters = part.strip().partition(";")
        quality = parameters.strip()
        if quality.startswith("q="):
            try:
                if float(quality[2:]) == 0:
                    continue
            except ValueError:
                continue
        if name:
            accepted.add(name.strip().lower())
    return accepted


class CompressedCopiesHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
    }

    def translate_path(self, path):
        plain = super().translate_path(path)
        self.content_encoding = None
        self.plain_path = plain
        if os.path.isdir(plain):
            if not self.path.split("?", 1)[0].endswith("/"):
                return plain
            plain = os.path.join(plain, "index.html")
            self.plain_path = plain
        accepted = accepted_encodings(self.headers.get("Accept-Encoding"))
        for encoding, suffix in Encodings:
            if encoding in accepted and os.path.isfile(plain + suffix):
                self.content_encoding = encoding
                return plain + suffix
        return plain

    def guess_type(self, path):
        return super().guess_type(self.plain_path if self.content_encoding else path)

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)

    def end_headers(self):
        if getattr(self, "content_encoding", None):
            self.send_header("Content-Encoding", self.content_encoding)
        self.send_header("Vary", "Accept-Encoding")
        super().end_headers()


def main():
    parser = argparse.ArgumentParser(description="Serves the built site, compressed where it can.")
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--directory", required=True)
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("port", type=int)
    arguments = parser.parse_args()
    handler = functools.partial(CompressedCopiesHandler, directory=arguments.directory)
    http.server.ThreadingHTTPServer.allow_reuse_address = True
    with http.server.ThreadingHTTPServer((arguments.bind, arguments.port), handler) as server:
        server.verbose = arguments.verbose
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            return 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
