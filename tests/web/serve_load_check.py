"""What web/serve.sh holds up to: a class's devices opening hundreds of
connections at once (each one taken, none refused or left waiting for a
second try), connections that idle or leave early, and requests that it
must refuse: a symbolic link out of the site, a name with a NUL in it. None
of these prints anything on its terminal, which shows the class its QR
code.

    serve_load_check.py SERVE_SH

The server is started on port 0 and asked at the port it says it took.
"""

import errno
import http.client
import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from serve_support import said_port

# More connections at once than a class of thirty tablets opens.
Connections = 300

# The server closes an idle connection after its own timeout (10 s); this
# is how long the check waits for that at most.
IdleWaitSeconds = 30


def get(port, path):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    connection.request("GET", path)
    response = connection.getresponse()
    body = response.read()
    connection.close()
    return response.status, body


def refused_paths(port):
    """Requests that must get 404 and nothing of what lies outside."""
    problems = []
    for path in ("/outside.txt", "/outside-folder/secret.txt", "/%00", "/index.html%00.txt"):
        status, body = get(port, path)
        if status != 404 or b"secret" in body:
            problems.append(f"{path}: status {status}")
    status, body = get(port, "/inside.txt")
    if status != 200 or body != b"page":
        problems.append(f"/inside.txt, a link inside the site: status {status}")
    return problems


def many_at_once(port, server):
    """Connections made while the server is stopped wait in its queue: all
    of them are taken by the system (none left to retry a handshake), and
    once it goes on, each is answered."""
    sockets = []
    problems = []
    os.kill(server.pid, signal.SIGSTOP)
    try:
        for _ in range(Connections):
            client = socket.socket()
            client.setblocking(False)
            if client.connect_ex(("127.0.0.1", port)) not in (0, errno.EINPROGRESS):
                problems.append("a connection was refused")
            sockets.append(client)
        pending = list(sockets)
        deadline = time.monotonic() + 5
        while pending and time.monotonic() < deadline:
            _, writable, _ = select.select([], pending, [], 0.2)
            pending = [client for client in pending if client not in writable]
        if pending:
            problems.append(f"{len(pending)} of {Connections} connections were not taken into the queue")
    finally:
        os.kill(server.pid, signal.SIGCONT)
    answered = 0
    for client in sockets:
        client.setblocking(True)
        client.settimeout(20)
        try:
            client.sendall(b"GET /index.html HTTP/1.0\r\n\r\n")
            if client.recv(64).startswith(b"HTTP/1.0 200"):
                answered += 1
        except OSError:
            pass
        client.close()
    if answered != Connections:
        problems.append(f"{answered} of {Connections} connections were answered")
    return problems


def early_and_idle(port):
    """Clients that leave early, and one that idles: the server closes the
    idle one itself, and answers others meanwhile."""
    problems = []
    for request in (b"GET /big.bin HTTP/1.0\r\n\r\n", b"GET /index", b""):
        client = socket.create_connection(("127.0.0.1", port), timeout=10)
        client.sendall(request)
        client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        client.close()
    idle = socket.create_connection(("127.0.0.1", port), timeout=IdleWaitSeconds)
    if get(port, "/index.html")[0] != 200:
        problems.append("a request beside an idle connection was not answered")
    try:
        if idle.recv(64) != b"":
            problems.append("the idle connection got an answer to no request")
    except socket.timeout:
        problems.append(f"an idle connection was still open after {IdleWaitSeconds} s")
    except OSError:
        pass
    idle.close()
    return problems


def main():
    serve_sh = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        site = Path(root, "site")
        site.mkdir()
        site.joinpath("index.html").write_bytes(b"page")
        site.joinpath("big.bin").write_bytes(b"x" * (8 << 20))
        Path(root, "secret.txt").write_bytes(b"secret")
        site.joinpath("outside.txt").symlink_to(Path(root, "secret.txt"))
        site.joinpath("outside-folder").symlink_to(root)
        site.joinpath("inside.txt").symlink_to("index.html")
        errors_path = Path(root, "errors")
        with open(errors_path, "wb") as errors:
            server = subprocess.Popen(["sh", serve_sh, str(site), "0"], stdout=subprocess.PIPE,
                                      stderr=errors)
        try:
            port = said_port(server)
            if port is None:
                print("FAIL: serve.sh on port 0 says no address it listens on")
                return 1
            for name, check in (("refused paths", lambda: refused_paths(port)),
                                ("many connections at once", lambda: many_at_once(port, server)),
                                ("early and idle clients", lambda: early_and_idle(port))):
                try:
                    problems = check()
                except (OSError, http.client.HTTPException) as error:
                    problems = [f"{type(error).__name__}: {error}"]
                if problems:
                    print(f"FAIL: {name}: {'; '.join(problems)}")
                    failures += 1
                else:
                    print(f"ok: {name}")
        finally:
            server.terminate()
            server.wait()
        errors = errors_path.read_text(encoding="utf-8", errors="replace")
        if errors:
            print(f"FAIL: the server printed on its terminal:\n{errors[:2000]}")
            failures += 1
        else:
            print("ok: the server printed nothing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
