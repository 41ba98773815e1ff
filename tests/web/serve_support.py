"""What the serve checks share: reading the port that web/serve.sh says it
took when it was started on port 0."""

import os
import re
import select
import time


def said_port(server):
    """The port that serve.sh, started on port 0, says it took once it
    listens; None when it ends or says nothing for 20 s."""
    deadline = time.monotonic() + 20
    said = b""
    while (remaining := deadline - time.monotonic()) > 0:
        ready, _, _ = select.select([server.stdout], [], [], remaining)
        chunk = os.read(server.stdout.fileno(), 4096) if ready else b""
        if not chunk:
            return None
        said += chunk
        match = re.search(rb"http://127\.0\.0\.1:(\d+)/", said)
        if match:
            return int(match.group(1))
    return None
