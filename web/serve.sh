#!/bin/sh
# Serves the built site as a static folder, each file compressed where the
# build wrote a .br or .gz copy and the browser takes it (serve_site.py):
#   web/serve.sh SITE_DIR [PORT] [--lan] [--seed N] [--verbose]
# on http://127.0.0.1:PORT/ (8000 unless told; 0 takes any free port), or
# with --lan on every address of this machine, printing its network address
# and a QR code of it for the pupils' devices to open. The address is printed
# once the server listens, with the port it got. With --seed N the printed address (and
# its QR code) opens the lesson with ?seed=N, so that the whole class works
# on one figure; the page shows its number. Its messages are in Japanese,
# then in English; a line for each request comes only with --verbose, so
# that a class's devices do not push the QR code off the terminal. Ctrl+C
# stops it.
#   web/serve.sh --check [PORT] [--lan]
# only checks the port, as the first form does before it prints or serves
# anything: a port that is not a number from 0 to 65535 is refused with
# status 2, and one that cannot be served on (another program listens there,
# or it is below 1024 and this is not root) with status 1, each with one line.
set -eu
if [ $# -lt 1 ]; then
    echo "usage: web/serve.sh SITE_DIR [PORT] [--lan] [--seed N] [--verbose], or web/serve.sh --check [PORT] [--lan] [--seed N]" >&2
    exit 2
fi
site="$1"
shift
port=8000
port_given=""
lan=""
query=""
verbose=""
while [ $# -gt 0 ]; do
    argument="$1"
    shift
    case "$argument" in
        --lan) lan=yes ;;
        --verbose) verbose=--verbose ;;
        --seed)
            # A whole number from 0 to 4294967295, as the program's --seed.
            seed="${1:-}"
            [ $# -gt 0 ] && shift
            case "$seed" in
                "" | *[!0-9]* | ???????????*)
                    echo "web/serve.sh: --seed には 0 から 4294967295 までの整数を付けます (--seed takes a whole number from 0 to 4294967295, not: $seed)" >&2
                    exit 2
                    ;;
            esac
            seed="$(printf '%s' "$seed" | sed 's/^0*\([0-9]\)/\1/')"
            if [ "$seed" -gt 4294967295 ]; then
                echo "web/serve.sh: --seed には 0 から 4294967295 までの整数を付けます (--seed takes a whole number from 0 to 4294967295, not: $seed)" >&2
                exit 2
            fi
            query="?seed=$seed"
            ;;
        *[!0-9]* | "" | ??????*)
            echo "web/serve.sh: ポートの番号ではありません (not a port: $argument)" >&2
            exit 2
            ;;
        *)
            if [ -n "$port_given" ]; then
                echo "web/serve.sh: ポートは一つだけ付けます (one port only, not both $port and $argument)" >&2
                exit 2
            fi
            port_given=yes
            if [ "$argument" -gt 65535 ]; then
                echo "web/serve.sh: ポートの番号は 0 から 65535 までです（0 は空いているどれか） (not a port: $argument; ports are 1 to 65535, or 0 for any)" >&2
                exit 2
            fi
            port="$argument"
            ;;
    esac
done
if [ -n "$lan" ]; then bind=0.0.0.0; else bind=127.0.0.1; fi
here="$(cd "$(dirname "$0")" && pwd)"

# Whether the server can listen on the port, asked of the system as the
# server asks it (with SO_REUSEADDR, which Python's server sets): a port in
# use is one line and status 1, not an address and then a traceback.
check_port() {
    python3 - "$bind" "$port" <<'END'
import socket
import sys

address, port = sys.argv[1], int(sys.argv[2])
with socket.socket() as probe:
    probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        probe.bind((address, port))
    except OSError as error:
        sys.exit(f"web/serve.sh: {address}:{port} では公開できません (cannot serve on {address}:{port}: {error.strerror})")
END
}

if [ "$site" = --check ]; then
    check_port
    exit 0
fi
if [ ! -f "$site/index.html" ]; then
    echo "web/serve.sh: $site にページがありません (no site in $site; ./dev.sh web builds it)" >&2
    exit 1
fi
check_port

if [ -z "$lan" ]; then
    exec python3 "$here/serve_site.py" --bind 127.0.0.1 --directory "$site" --query "$query" ${verbose:+"$verbose"} "$port"
fi

# The address a class names, by the rule of `locus --class`: that of the
# interface that carries the default route, never a loopback, link-local or
# container bridge address. The class server's helper tells it (the first
# line it prints): the one LOCUS_CLASS_ADDRESS_TOOL names, which
# ./dev.sh web serve builds, or one of a build of this tree. The server
# prints the address with a QR code once it listens.
tool="${LOCUS_CLASS_ADDRESS_TOOL:-}"
if [ -z "$tool" ]; then
    for candidate in "$here"/../build/*/classroom/server/locus-class-address; do
        if [ -x "$candidate" ]; then tool="$candidate"; break; fi
    done
fi
if [ -z "$tool" ] || [ ! -x "$tool" ]; then
    echo "web/serve.sh: --lan にはアドレスを選ぶ道具が要ります (--lan needs the class address helper; ./dev.sh web serve --lan builds it)" >&2
    exit 1
fi
address="$("$tool" | head -n 1)"
exec python3 "$here/serve_site.py" --bind 0.0.0.0 --directory "$site" --query "$query" \
    --class-address "$address" ${verbose:+"$verbose"} "$port"
