"""Serves the built site as a static folder, each file compressed where the
build wrote a copy beside it (FILE.br, FILE.gz) and the browser takes that
encoding: the copy goes out with its Content-Encoding and the type of the
file itself; otherwise the file as it is. Every answer says that it varies
by Accept-Encoding, so that no cache hands a compressed copy to a browser
that did not ask for one. It prints a line for each request only with
--verbose: a class's forty devices would push everything else off the
terminal.

    serve_site.py --bind ADDRESS --directory SITE_DIR [--query ?seed=N]
                  [--class-address ADDRESS] [--verbose] PORT

Once it listens it says where, in Japanese and then in English, with the
port it got (PORT 0 takes any free one): on 127.0.0.1, or with
--class-address (serving a class on every address) on that network
address, with a QR code of it, or on 127.0.0.1 alone where the address is
empty (no network).
"""

import argparse
import functools
import http.server
import os
import shutil
import subprocess
import sys

# The encodings in the order they are preferred, with the copy's suffix, and
# the other names a browser may give them.
Encodings = (("br", ".br"), ("gzip", ".gz"))
EncodingAliases = {"x-gzip": "gzip"}

# A class's devices open many connections at once: the queue holds them all
# while the threads take them.
RequestQueueSize = 1024

# A connection that sends nothing for this long is closed, so that idle ones
# do not pile up and hold the server's threads.
IdleTimeoutSeconds = 10


def quality(parameters):
    """The q value among a coding's parameters (1 when none is given), or
    None when it is not a number from 0 to 1."""
    for parameter in parameters.split(";"):
        name, _, value = parameter.strip().partition("=")
        if name.strip().lower() == "q":
            try:
                number = float(value.strip())
            except ValueError:
                return None
            return number if 0 <= number <= 1 else None
    return 1.0


def accepted_encodings(header):
    """The codings an Accept-Encoding header takes (those with q=0 not, nor
    those whose q is no number from 0 to 1), by their own names."""
    accepted = set()
    for part in (header or "").split(","):
        name, _, parameters = part.strip().partition(";")
        name = name.strip().lower()
        taken = quality(parameters)
        if name and taken is not None and taken > 0:
            accepted.add(EncodingAliases.get(name, name))
    return accepted


class CompressedCopiesHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
    }
    timeout = IdleTimeoutSeconds

    def translate_path(self, path):
        """The file for the path, or None for one outside the site (through
        a symbolic link) or that no file can have (a NUL in it)."""
        plain = super().translate_path(path)
        self.content_encoding = None
        self.plain_path = plain
        if "\0" in plain or not self.inside_site(plain):
            return None
        if os.path.isdir(plain):
            if not self.path.split("?", 1)[0].endswith("/"):
                return plain
            plain = os.path.join(plain, "index.html")
            self.plain_path = plain
        accepted = accepted_encodings(self.headers.get("Accept-Encoding"))
        for encoding, suffix in Encodings:
            if encoding in accepted and os.path.isfile(plain + suffix) and self.inside_site(plain + suffix):
                self.content_encoding = encoding
                return plain + suffix
        return plain

    def inside_site(self, path):
        site = os.path.realpath(self.directory)
        return os.path.commonpath([site, os.path.realpath(path)]) == site

    def send_head(self):
        path = self.translate_path(self.path)
        if path is None:
            self.send_error(http.HTTPStatus.NOT_FOUND, "File not found")
            return None
        # The parent class translates the path again, to the same file.
        return super().send_head()

    def guess_type(self, path):
        if self.content_encoding:
            return super().guess_type(self.plain_path)
        # A compressed copy asked for by its own name is those bytes, not the
        # file they decode to.
        if path.endswith(tuple(suffix for _, suffix in Encodings)):
            return "application/octet-stream"
        return super().guess_type(path)

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)

    def end_headers(self):
        if getattr(self, "content_encoding", None):
            self.send_header("Content-Encoding", self.content_encoding)
        self.send_header("Vary", "Accept-Encoding")
        super().end_headers()


class SiteServer(http.server.ThreadingHTTPServer):
    request_queue_size = RequestQueueSize
    allow_reuse_address = True
    verbose = False

    def handle_error(self, request, client_address):
        """A client that leaves early or idles past the timeout is no fault
        of the server's: no traceback, and one line with --verbose."""
        if self.verbose:
            error = sys.exc_info()[1]
            print(f"{client_address[0]}: {type(error).__name__}: {error}", file=sys.stderr)


def say_where(port, query, class_address):
    """The lines that tell a person, or a test, where the lesson is: each in
    Japanese, then in English."""
    local = f"http://127.0.0.1:{port}/{query}"
    if class_address is None:
        print(f"教材は {local} で開けます。Ctrl+C で止まります。")
        print(f"(The lesson is on {local}; Ctrl+C stops.)", flush=True)
        return
    if not class_address:
        print(f"このパソコンにはネットワークのアドレスがありません。教材はこのパソコンの中だけで {local} で開けます。")
        print(f"(This machine has no network address; the lesson is on {local} here only.)", flush=True)
        return
    url = f"http://{class_address}:{port}/{query}"
    print(f"教材は、このネットワークのどの端末からも {url} で開けます。Ctrl+C で止まります。")
    print(f"(The lesson is on {url} for every device on this network; Ctrl+C stops.)")
    print("そのアドレスを開くか、タブレットのカメラでこのコードを読み取ります (open that address, or scan this code):",
          flush=True)
    if shutil.which("qrencode"):
        subprocess.run(["qrencode", "-t", "ANSIUTF8", "-m", "2", url], check=False)
    else:
        print("（qrencode がないので QR コードは出ません。apt-get install qrencode で入ります）")
        print("(no QR code: qrencode is not installed; apt-get install qrencode)")
    print("このアドレスからは、開くたびにネットワークが要ります（ブラウザーが教材を保存するのは https:// か 127.0.0.1 からだけです）。")
    print("(Browsers keep the lesson for offline use only from https:// or 127.0.0.1; "
          "from this address it needs the network each time.)", flush=True)


def main():
    parser = argparse.ArgumentParser(description="Serves the built site, compressed where it can.")
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--directory", required=True)
    parser.add_argument("--query", default="")
    parser.add_argument("--class-address")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("port", type=int)
    arguments = parser.parse_args()
    handler = functools.partial(CompressedCopiesHandler, directory=arguments.directory)
    with SiteServer((arguments.bind, arguments.port), handler) as server:
        server.verbose = arguments.verbose
        say_where(server.server_address[1], arguments.query, arguments.class_address)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            return 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
