"""What web/serve.sh says when it cannot serve: a port that another program
listens on, for the lesson on 127.0.0.1 and for the class (--lan), and ports
that are no ports. Each is one line and a status, Japanese first, before
anything else is printed and whether or not a site is given (--check, which
./dev.sh web serve runs before it builds). And what it says when it serves:
its address in Japanese, then in English, and a line for each request only
with --verbose.

    serve_check.py SERVE_SH
"""

import re
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

# Japanese before the English in parentheses, on one line.
JapaneseFirst = re.compile(r"^web/serve\.sh: [^()]*[\u3040-\u30ff\u4e00-\u9fff][^()]* \(.*\)$")


def run(serve_sh, arguments):
    try:
        result = subprocess.run(["sh", serve_sh, *arguments], capture_output=True, text=True,
                                timeout=20, check=False)
    except subprocess.TimeoutExpired:
        return None, "still running after 20 s: it served"
    return result.returncode, result.stdout + result.stderr


def main():
    serve_sh = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as site, socket.socket() as listener:
        Path(site, "index.html").write_text("<!doctype html>\n", encoding="utf-8")
        listener.bind(("127.0.0.1", 0))
        listener.listen()
        busy = str(listener.getsockname()[1])
        cases = [
            ([site, busy], 1, f"cannot serve on 127.0.0.1:{busy}: Address already in use"),
            ([site, busy, "--lan"], 1, f"cannot serve on 0.0.0.0:{busy}: Address already in use"),
            (["--check", busy], 1, f"cannot serve on 127.0.0.1:{busy}: Address already in use"),
            ([site, "80x"], 2, "not a port: 80x"),
            (["--check", "65536"], 2, "not a port: 65536"),
            (["--check", "1234567"], 2, "not a port: 1234567"),
            (["--check", "--seed", "abc"], 2, "--seed takes a whole number"),
            (["--check", "--seed", "4294967296"], 2, "--seed takes a whole number"),
            (["--check", "--seed"], 2, "--seed takes a whole number"),
            ([site, "--seed", "-1", "--lan"], 2, "--seed takes a whole number"),
            ([site, "8000", "9000"], 2, "one port only, not both 8000 and 9000"),
            (["--check", "0", "0"], 2, "one port only"),
        ]
        for arguments, status, words in cases:
            found_status, output = run(serve_sh, arguments)
            lines = output.splitlines()
            if (found_status != status or len(lines) != 1 or words not in lines[0] or
                    not JapaneseFirst.match(lines[0])):
                print(f"FAIL: serve.sh {' '.join(arguments[1:])}: status {found_status}, "
                      f"expected {status} and one line, Japanese first, with '{words}'; "
                      f"it printed:\n{output}")
                failures += 1
            else:
                print(f"ok: serve.sh {' '.join(arguments[1:])}: {lines[0]}")
    # Port 0, any free port, passes the check silently.
    found_status, output = run(serve_sh, ["--check", "0"])
    if found_status != 0 or output:
        print(f"FAIL: serve.sh --check 0 (any free port): status {found_status}: {output}")
        failures += 1
    else:
        print("ok: serve.sh --check 0: any free port passes")
    return failures + served_output(serve_sh)


def served_output(serve_sh):
    """Serves a small site twice, quietly and with --verbose, each on a port
    of its own choosing (0); each time reads the port from the address it
    prints, asks for two pages through 127.0.0.1 and stops the server. The
    failures."""
    failures = 0
    with tempfile.TemporaryDirectory() as site:
        Path(site, "index.html").write_text("<!doctype html>\n", encoding="utf-8")
        for verbose in (False, True):
            arguments = ["sh", serve_sh, site, "0"] + (["--verbose"] if verbose else [])
            server = subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      text=True)
            try:
                # The address in Japanese, then in English; read here, since
                # communicate() below reads past what readline() buffered.
                first = server.stdout.readline() + server.stdout.readline()
                said = re.search(r"http://127\.0\.0\.1:(\d+)/", first)
                port = int(said.group(1)) if said else None
                answered = port is not None and fetch_twice(port, server)
            finally:
                server.terminate()
                rest, _ = server.communicate(timeout=20)
            output = first + rest
            lines = output.splitlines()
            requests = [line for line in lines if '"GET /' in line]
            name = "with --verbose" if verbose else "without --verbose"
            problems = []
            if not answered:
                problems.append("it answered no request")
            if not lines or not lines[0].startswith(f"教材は http://127.0.0.1:{port}/ で開けます"):
                problems.append("the first line is not the address in Japanese")
            if len(lines) < 2 or f"(The lesson is on http://127.0.0.1:{port}/" not in lines[1]:
                problems.append("the second line is not the address in English")
            if len(requests) != (2 if verbose else 0):
                problems.append(f"{len(requests)} request lines, not {2 if verbose else 0}")
            if problems:
                print(f"FAIL: serving {name}: {'; '.join(problems)}; it printed:\n{output}")
                failures += 1
            else:
                print(f"ok: serving {name}: {len(requests)} request lines after the address")
    return failures


def fetch_twice(port, server):
    # The server has said its address, so it listens; it has 20 s to answer.
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and server.poll() is None:
        try:
            for path in ("/", "/index.html"):
                with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=5) as answer:
                    answer.read()
            return True
        except OSError:
            time.sleep(0.05)
    return False


if __name__ == "__main__":
    sys.exit(main())
