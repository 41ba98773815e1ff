#!/bin/sh
# The README's quick start on a new machine, as a new user meets it:
#   tests/fresh/fresh_check.sh        (as root; ./dev.sh fresh)
# makes a minimal Debian 12 (debootstrap --variant=minbase bookworm, from
# this machine's own Debian sources with their updates and security suites),
# installs git and ca-certificates in it and nothing else, clones the
# current commit into it, and runs there, in a clean environment (HOME, PATH
# and TERM only: no locale, no display):
#   ./dev.sh start --headless --seed 1 --keys 1 --shot /tmp/start.png
#   ./dev.sh test
# The new system gets this machine's certificate trust (the system bundle,
# and NODE_EXTRA_CA_CERTS as it is set here), as a machine behind a TLS
# proxy needs, its name server, and LOCUS_CI when it is set (CI's switch for
# its own steps of ./dev.sh test), and nothing else of this machine.
#
# Everything runs in a mount and PID namespace of its own (unshare): the
# mounts (proc, sys, dev, dev/pts, dev/shm) go with it, and every process
# started in it ends with it, however the check ends. The status is 0 when
# both commands pass, 1 when one fails, 2 when the check cannot start.
#
# LOCUS_FRESH_DIR is where it works (/var/tmp/locus-fresh by default). The
# base system with git is kept there as base.tar and made again when the
# Debian sources or this script change; each check starts from a new copy,
# which is removed at the end unless LOCUS_FRESH_KEEP=1.
set -eu

if [ "${1:-}" = --inside ]; then
    # PID 1 of the check's own namespace: the mounts, then the two commands
    # in the new system, each in a clean environment.
    system="$2"
    shift 2
    mount -t proc proc "$system/proc"
    mount -t sysfs sysfs "$system/sys"
    mount --bind /dev "$system/dev"
    mount --bind /dev/pts "$system/dev/pts"
    mount -t tmpfs -o mode=1777,nosuid,nodev shm "$system/dev/shm"
    status=0
    for command in "$@"; do
        echo "fresh_check: $command"
        started="$(date +%s)"
        # shellcheck disable=SC2086
        if ! chroot "$system" /usr/bin/env -i HOME=/root TERM="$FRESH_TERM" \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            $FRESH_ENVIRONMENT /bin/sh -c "cd /root/locus && $command" </dev/null; then
            echo "fresh_check: FAILED: $command"
            status=1
        fi
        echo "fresh_check: $(($(date +%s) - started)) s, $(du -sm "$system/var/cache/apt/archives" | cut -f1) MB of Debian packages so far: $command"
        [ "$status" = 0 ] || break
    done
    umount -R "$system/dev" "$system/sys" "$system/proc" 2>/dev/null || true
    exit "$status"
fi

here="$(cd "$(dirname "$0")" && pwd)"
project="$(cd "$here/../.." && pwd)"
work="${LOCUS_FRESH_DIR:-/var/tmp/locus-fresh}"
system="$work/system"
Suites="bookworm bookworm-updates bookworm-security"

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh_check: needs root (debootstrap, chroot and mounts)" >&2
    exit 2
fi
for program in debootstrap unshare chroot git; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "fresh_check: $program is missing (./dev.sh fresh installs it)" >&2
        exit 2
    fi
done

# This machine's Debian sources for bookworm, its updates and security, in
# the one-line form; third-party sources (their suites have other names)
# are left out.
debian_sources() {
    {
        cat /etc/apt/sources.list 2>/dev/null || true
        for file in /etc/apt/sources.list.d/*.list; do
            [ -f "$file" ] && cat "$file"
        done
    } | awk -v suites="$Suites" '
        BEGIN { n = split(suites, s, " "); for (i = 1; i <= n; i++) wanted[s[i]] = 1 }
        $1 == "deb" {
            f = 2
            if ($2 ~ /^\[/) { while ($f !~ /\]$/) f++; f++ }
            if ($(f + 1) in wanted) {
                line = "deb " $f
                for (i = f + 1; i <= NF; i++) line = line " " $i
                print line
            }
        }'
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v suites="$Suites" '
            BEGIN { n = split(suites, s, " "); for (i = 1; i <= n; i++) wanted[s[i]] = 1 }
            function flush(   i, j, nu, ns, u, su) {
                if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                    nu = split(uris, u, " "); ns = split(suitelist, su, " ")
                    for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
                        if (su[j] in wanted) print "deb " u[i] " " su[j] " " components
                }
                types = uris = suitelist = components = enabled = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            {
                key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
                if (key == "types") types = $0
                else if (key == "uris") uris = $0
                else if (key == "suites") suitelist = $0
                else if (key == "components") components = $0
                else if (key == "enabled") enabled = tolower($0)
            }
            END { flush() }' "$file"
    done
}

sources="$(debian_sources | sort -u)"
mirror="$(echo "$sources" | awk '$3 == "bookworm" { print $2; exit }')"
if [ -z "$mirror" ]; then
    echo "fresh_check: this machine has no Debian source for bookworm in /etc/apt" >&2
    exit 2
fi

# The base system: debootstrap, this machine's sources, git and
# ca-certificates; no package files kept, so that what the quick start
# downloads is counted from nothing.
key="$({
    echo "$sources"
    cat "$0"
} | sha256sum | cut -c1-16)"
mkdir -p "$work"
if [ "$(cat "$work/base.key" 2>/dev/null || true)" != "$key" ] || [ ! -f "$work/base.tar" ]; then
    echo "fresh_check: making a minimal Debian 12 from $mirror (debootstrap; a few minutes)"
    rm -rf --one-file-system "$work/base" "$work/base.tar" "$work/base.key"
    started="$(date +%s)"
    if ! debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1; then
        tail -n 30 "$work/debootstrap.log" >&2
        echo "fresh_check: debootstrap failed; the whole output is in $work/debootstrap.log" >&2
        exit 2
    fi
    rm -f "$work/base/etc/apt/sources.list"
    echo "$sources" >"$work/base/etc/apt/sources.list.d/debian.list"
    cp /etc/resolv.conf "$work/base/etc/resolv.conf"
    if ! chroot "$work/base" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        DEBIAN_FRONTEND=noninteractive sh -c \
        'apt-get update -qq && apt-get install -y -qq --no-install-recommends git ca-certificates && apt-get clean' \
        >>"$work/debootstrap.log" 2>&1; then
        tail -n 30 "$work/debootstrap.log" >&2
        echo "fresh_check: installing git in the new system failed; see $work/debootstrap.log" >&2
        exit 2
    fi
    tar -C "$work/base" -cf "$work/base.tar" .
    rm -rf --one-file-system "$work/base"
    echo "$key" >"$work/base.key"
    echo "fresh_check: $(($(date +%s) - started)) s: the base system"
fi

# A check's own system goes however the check ends: the namespace takes the
# mounts and the processes with it, and what is left is removed only when
# nothing is mounted under it.
runner=""
# shellcheck disable=SC2317 # the EXIT trap calls it
cleanup() {
    if [ -n "$runner" ]; then
        kill -KILL "$runner" 2>/dev/null || true
        wait "$runner" 2>/dev/null || true
    fi
    if grep -q " ${system}[/ ]" /proc/mounts; then
        echo "fresh_check: something is still mounted under $system; it is kept" >&2
    elif [ "${LOCUS_FRESH_KEEP:-0}" != 1 ]; then
        rm -rf --one-file-system "$system"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

rm -rf --one-file-system "$system"
mkdir -p "$system"
tar -C "$system" -xf "$work/base.tar"
cp /etc/resolv.conf "$system/etc/resolv.conf"
grep -q localhost "$system/etc/hosts" 2>/dev/null || printf '127.0.0.1\tlocalhost\n::1\tlocalhost\n' >>"$system/etc/hosts"

# This machine's certificate trust: each certificate of the system bundle
# as a local one, so that the new system keeps them whenever its bundle is
# made again; and the file NODE_EXTRA_CA_CERTS names here, if any.
trust="$system/usr/local/share/ca-certificates/fresh-check"
mkdir -p "$trust"
if [ -f /etc/ssl/certs/ca-certificates.crt ]; then
    awk -v folder="$trust" '
        /-----BEGIN CERTIFICATE-----/ { n++; file = sprintf("%s/host-%04d.crt", folder, n) }
        file != "" { print > file }
        /-----END CERTIFICATE-----/ { close(file); file = "" }' /etc/ssl/certs/ca-certificates.crt
fi
chroot "$system" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin update-ca-certificates >/dev/null 2>&1
FRESH_ENVIRONMENT=""
# CI's own switch goes in too: with it ./dev.sh test takes its CI-only steps.
if [ -n "${LOCUS_CI:-}" ]; then
    FRESH_ENVIRONMENT="LOCUS_CI=$LOCUS_CI"
fi
if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f "$NODE_EXTRA_CA_CERTS" ]; then
    cp "$NODE_EXTRA_CA_CERTS" "$system/usr/local/share/ca-certificates/node-extra-ca-certs.pem"
    FRESH_ENVIRONMENT="$FRESH_ENVIRONMENT NODE_EXTRA_CA_CERTS=/usr/local/share/ca-certificates/node-extra-ca-certs.pem"
fi

commit="$(git -C "$project" rev-parse HEAD)"
git clone --quiet --no-hardlinks "$project" "$system/root/locus"
git -C "$system/root/locus" checkout --quiet --detach "$commit"
echo "fresh_check: commit $commit in a new Debian 12 ($system)"

export FRESH_TERM="${TERM:-dumb}" FRESH_ENVIRONMENT
started="$(date +%s)"
set +e
unshare --mount --propagation private --pid --fork --kill-child \
    "$here/fresh_check.sh" --inside "$system" \
    "./dev.sh start --headless --seed 1 --keys 1 --shot /tmp/start.png && test -s /tmp/start.png" \
    "./dev.sh test" &
runner=$!
wait "$runner"
status=$?
runner=""
set -e

downloaded_mb="$(du -sm "$system/var/cache/apt/archives" | cut -f1)"
npm_mb="$(du -sm "$system/root/.npm" 2>/dev/null | cut -f1 || echo 0)"
echo "fresh_check: $(($(date +%s) - started)) s in all; downloaded ${downloaded_mb} MB of Debian packages ($(find "$system/var/cache/apt/archives" -name '*.deb' | wc -l) files) and ${npm_mb:-0} MB from npm"
if [ "$status" -eq 0 ]; then
    echo "fresh_check: passed"
else
    echo "fresh_check: failed (status $status)"
    status=1
fi
exit "$status"
