#!/bin/sh
# Serves the built site as a static folder:
#   web/serve.sh SITE_DIR [PORT] [--lan]
# on http://127.0.0.1:PORT/ (8000 unless told), or with --lan on every
# address of this machine, printing its network address and a QR code of it
# for the pupils' devices to open. Ctrl+C stops it.
set -eu
if [ $# -lt 1 ]; then
    echo "usage: web/serve.sh SITE_DIR [PORT] [--lan]" >&2
    exit 2
fi
site="$1"
shift
port=8000
lan=""
for argument in "$@"; do
    case "$argument" in
        --lan) lan=yes ;;
        *[!0-9]* | "")
            echo "web/serve.sh: not a port: $argument" >&2
            exit 2
            ;;
        *) port="$argument" ;;
    esac
done
if [ ! -f "$site/index.html" ]; then
    echo "web/serve.sh: no site in $site (./dev.sh web builds it)" >&2
    exit 1
fi

if [ -z "$lan" ]; then
    echo "The lesson is on http://127.0.0.1:$port/ (Ctrl+C stops)"
    exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
fi

# The first IPv4 address that is not this machine's own loopback.
address="$(hostname -I 2>/dev/null | tr ' ' '\n' | grep -E '^[0-9]+(\.[0-9]+){3}$' | grep -v '^127\.' | head -n 1 || true)"
if [ -n "$address" ]; then
    url="http://$address:$port/"
    echo "The lesson is on $url for every device on this network (Ctrl+C stops)."
    echo "Open that address, or scan this code with the tablet's camera:"
    if command -v qrencode >/dev/null 2>&1; then
        qrencode -t ANSIUTF8 -m 2 "$url"
    else
        echo "(no QR code: qrencode is not installed; apt-get install qrencode)"
    fi
    echo "Browsers keep the lesson for offline use only from https:// or 127.0.0.1;"
    echo "from this address it needs the network each time it is opened."
else
    echo "This machine has no network address; the lesson is on http://127.0.0.1:$port/ here only."
fi
exec python3 -m http.server --bind 0.0.0.0 --directory "$site" "$port"
