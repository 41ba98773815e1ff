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
    http.server.ThreadingHTTPServer.allow_reuse_address = True
    with http.server.ThreadingHTTPServer((arguments.bind, arguments.port), handler) as server:
        server.verbose = arguments.verbose
        say_where(server.server_address[1], arguments.query, arguments.class_address)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            return 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
