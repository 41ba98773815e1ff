"""What web/serve.sh says when it cannot serve: a port that another program
listens on, for the lesson on 127.0.0.1 and for the class (--lan), and ports
that are no ports. Each is one line and a status, before anything else is
printed and whether or not a site is given (--check, which ./dev.sh web serve
runs before it builds).

    serve_check.py SERVE_SH
"""

import socket
import subprocess
import sys
import tempfile
from pathlib import Path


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
        ]
        for arguments, status, words in cases:
            found_status, output = run(serve_sh, arguments)
            lines = output.splitlines()
            if found_status != status or len(lines) != 1 or words not in lines[0]:
                print(f"FAIL: serve.sh {' '.join(arguments[1:])}: status {found_status}, "
                      f"expected {status} and one line with '{words}'; it printed:\n{output}")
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
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
