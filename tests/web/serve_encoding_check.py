"""What web/serve.sh sends for each Accept-Encoding: the build's brotli or
gzip copy of a file with its Content-Encoding and the file's own type, the
file itself where there is no copy or the browser takes none, and always
Vary: Accept-Encoding. The bodies must decode to the file.

    serve_encoding_check.py SERVE_SH

The server is started on port 0 and asked at the port it says it took.
"""

import gzip
import http.client
import subprocess
import sys
import tempfile
from pathlib import Path

from serve_support import said_port

Page = b"<!doctype html>\n<title>page</title>\n" * 20
Program = bytes(range(256)) * 40
Style = b"body { margin: 0 }\n"

# path, Accept-Encoding, the encoding expected (None: the file), its type.
Cases = [
    ("/", "gzip, deflate, br", "br", "text/html"),
    ("/index.html", "gzip", "gzip", "text/html"),
    ("/index.html", "br;q=0, gzip", "gzip", "text/html"),
    ("/index.html", None, None, "text/html"),
    ("/index.html", "identity", None, "text/html"),
    ("/locus.wasm", "br", None, "application/wasm"),
    ("/locus.wasm", "gzip, br", "gzip", "application/wasm"),
    ("/page.css", "gzip, br", None, "text/css"),
    ("/index.html?seed=5", "br", "br", "text/html"),
    # q is a number from 0 to 1, its name in any case; x-gzip is gzip.
    ("/index.html", "br;Q=0, gzip", "gzip", "text/html"),
    ("/index.html", "br; q=0.0, gzip", "gzip", "text/html"),
    ("/index.html", "br;q=-1, gzip", "gzip", "text/html"),
    ("/index.html", "br;q=nan, gzip", "gzip", "text/html"),
    ("/index.html", "br;q=2, gzip;q=0.5", "gzip", "text/html"),
    ("/index.html", "br;q=0.001", "br", "text/html"),
    ("/locus.wasm", "x-gzip", "gzip", "application/wasm"),
    # A copy asked for by its own name is its bytes, of no type they decode to.
    ("/locus.wasm.gz", "gzip, br", None, "application/octet-stream"),
]


def write_site(folder):
    site = Path(folder)
    site.joinpath("index.html").write_bytes(Page)
    site.joinpath("locus.wasm").write_bytes(Program)
    site.joinpath("page.css").write_bytes(Style)
    site.joinpath("index.html.gz").write_bytes(gzip.compress(Page))
    site.joinpath("locus.wasm.gz").write_bytes(gzip.compress(Program, mtime=0))
    # Not real brotli: what matters is which copy is sent, told by its bytes.
    site.joinpath("index.html.br").write_bytes(b"brotli copy of index.html")


def expected_body(path, encoding):
    plain = {"/": Page, "/index.html": Page, "/locus.wasm": Program, "/page.css": Style,
             "/locus.wasm.gz": gzip.compress(Program, mtime=0)}[path.split("?")[0]]
    if encoding == "br":
        return b"brotli copy of index.html"
    return plain


def check(port, case):
    path, accept, encoding, content_type = case
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    headers = {"Accept-Encoding": accept} if accept is not None else {}
    connection.request("GET", path, headers=headers)
    response = connection.getresponse()
    body = response.read()
    connection.close()
    problems = []
    if encoding == "gzip":
        try:
            body = gzip.decompress(body)
        except (OSError, EOFError) as error:
            problems.append(f"not gzip: {error}")
    if response.status != 200:
        problems.append(f"status {response.status}")
    if response.getheader("Content-Encoding") != encoding:
        problems.append(f"Content-Encoding {response.getheader('Content-Encoding')}, not {encoding}")
    if not (response.getheader("Content-Type") or "").startswith(content_type):
        problems.append(f"Content-Type {response.getheader('Content-Type')}, not {content_type}")
    if response.getheader("Vary") != "Accept-Encoding":
        problems.append(f"Vary {response.getheader('Vary')}")
    if body != expected_body(path, encoding):
        problems.append("the body is not the file's")
    return problems


def main():
    serve_sh = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as site:
        write_site(site)
        # Port 0: the server takes a free port and says which.
        server = subprocess.Popen(["sh", serve_sh, site, "0"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        try:
            port = said_port(server)
            if port is None:
                print("FAIL: serve.sh on port 0 says no address it listens on")
                return 1
            for case in Cases:
                problems = check(port, case)
                name = f"{case[0]} with Accept-Encoding {case[1]!r}"
                if problems:
                    print(f"FAIL: {name}: {'; '.join(problems)}")
                    failures += 1
                else:
                    print(f"ok: {name}: {case[2] or 'the file itself'}")
        finally:
            server.terminate()
            server.wait()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
