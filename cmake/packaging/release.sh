#!/bin/sh
# Makes every artefact that is handed out, from a fresh clone of the
# repository's current commit, and leaves them in OUT (./dev.sh release
# gives dist/):
#   locus_VERSION_amd64.deb             the Debian package (CPack), checked by lintian
#   locus-VERSION-windows.zip           locus.exe, the guide as one page, 初めにお読みください.txt,
#                                       LICENSE.txt
#   locus-VERSION-windows-hashes.txt    locus.exe's SHA-256 and Authenticode SHA-256
#   locus-VERSION-web.zip               the static site, LICENSE.txt
#   locus-VERSION-webclip.mobileconfig  the iPad web clip, when --url is given
#   SHA256SUMS                          of all of them
#
#   release.sh [--url https://HOST/PATH/] [--work DIR] OUT
#
# The clone lies in WORK (build/release-tree by default), made anew each
# time, so nothing of the working tree but its commit goes in. Every time
# stamp is the commit's (SOURCE_DATE_EPOCH), and the presets build without
# the build folder's path (LOCUS_RELEASE_FLAGS), so two runs of one commit,
# in other folders and at other times, give the same bytes.
set -eu
umask 022
export TZ=UTC LC_ALL=C.UTF-8

# ./dev.sh release gives its own options and then OUT, so its users are
# told of those; --url with no address after it is named as such.
usage() {
    echo "usage: ./dev.sh release [--url https://HOST/PATH/]" >&2
    echo "   or: cmake/packaging/release.sh [--url https://HOST/PATH/] [--work DIR] OUT" >&2
    exit 2
}
if [ $# -eq 2 ] && [ "$1" = --url ]; then
    echo "./dev.sh release: --url takes the site's https address, ending in /" >&2
    usage
fi
url=""
work=""
while [ $# -gt 1 ]; do
    case "$1" in
        --url) url="$2"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        *) break ;;
    esac
done
if [ $# -ne 1 ]; then
    usage
fi
if [ -n "$url" ]; then
    case "$url" in
        https://*/) ;;
        *)
            echo "./dev.sh release: --url takes the site's https address, ending in / (got $url)" >&2
            usage
            ;;
    esac
fi
root="$(cd "$(dirname "$0")/../.." && pwd)"
mkdir -p "$1"
out="$(cd "$1" && pwd)"
work="${work:-$root/build/release-tree}"
tools="$root/cmake/packaging"
python=/usr/bin/python3
jobs="$(nproc)"


commit="$(git -C "$root" rev-parse HEAD)"
SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct "$commit")"
export SOURCE_DATE_EPOCH
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "release.sh: the working tree has uncommitted changes; the release is of commit $commit without them"
fi

rm -rf "$work"
mkdir -p "$work"
git clone -q --no-hardlinks "$root" "$work/src"
git -C "$work/src" -c advice.detachedHead=false checkout -q "$commit"
src="$work/src"
cd "$src"

# quiet NAME COMMAND...: one line, and the output only when it fails.
quiet() {
    name="$1"
    shift
    echo "release: $name"
    if ! "$@" >"$work/$name.log" 2>&1; then
        tail -n 60 "$work/$name.log" >&2
        echo "release.sh: $name failed; the whole output is in $work/$name.log" >&2
        return 1
    fi
}

# The web and Windows builds take files of the native build (preset_needs
# says which), so the native build makes them first; then the two build
# side by side.
# shellcheck source=cmake/preset_order.sh
. "$root/cmake/preset_order.sh"
native() {
    cmake --preset release && cmake --build --preset release -j "$jobs" &&
        preset_needs web native_targets && preset_needs windows native_targets
}
# The package carries the web build's site (the class's page), so it is
# packed once the web build is done.
package() {
    test -f build/web/site/locus.wasm && (cd build/release && cpack -G DEB)
}
# native_targets PRESET TARGET...: builds the targets of the native build
# that the web or the Windows build takes.
native_targets() {
    if [ "$1" != release ]; then
        echo "release.sh: the web and Windows builds may take files of the release preset's build only, not of $1's" >&2
        return 1
    fi
    shift
    cmake --build --preset release -j "$jobs" --target "$@"
}
web() { cmake --preset web && cmake --build --preset web -j "$jobs"; }
windows() { cmake --preset windows && cmake --build --preset windows -j "$jobs"; }

# The class's libraries' sources, which ./dev.sh fetched (apt-get source)
# into the calling tree's build/class-sources.
mkdir -p build && cp -R "$root/build/class-sources" build/class-sources
quiet native native
quiet web web &
web_job=$!
quiet windows windows &
windows_job=$!
status=0
wait "$web_job" || status=1
wait "$windows_job" || status=1
[ "$status" = 0 ]
quiet package package

version="$(build/release/app/locus --version | sed -n 's/^locus //p')"
deb="locus_${version}_amd64.deb"
stage="$work/stage"
mkdir -p "$stage"

rm -f "$out/$deb" "$out"/locus-*-windows.zip "$out"/locus-*-windows-hashes.txt "$out"/locus-*-web.zip \
    "$out"/locus-*-webclip.mobileconfig "$out/SHA256SUMS"
cp "build/release/package/$deb" "$out/$deb"

# The Windows zip: the program, the guide as one page with its pictures
# inside (it opens from the zip, without a server; the .deb has the same
# page), the short text that says how to start and the licences, in
# Windows' line ends. Beside it, the program's hashes for an allow rule.
windows_dir="$stage/locus-$version-windows"
mkdir -p "$windows_dir"
cp build-windows/locus.exe "$windows_dir/"
# The class's page beside the program, where `locus.exe --class` finds it.
cp -R build/web/site "$windows_dir/site"
"$python" "$tools/release_files.py" guide docs/guide.ja.md "$windows_dir/guide.ja.html" "$version"
{
    printf '\357\273\277'
    sed 's/$/\r/' "$tools/windows_readme.ja.txt"
} >"$windows_dir/初めにお読みください.txt"
sed 's/$/\r/' build/release/copyright >"$windows_dir/LICENSE.txt"
"$python" "$tools/release_files.py" zip "$out/locus-$version-windows.zip" "$windows_dir"
"$python" "$tools/release_files.py" hashes build-windows/locus.exe "$out/locus-$version-windows-hashes.txt"

# The web zip: the site as built, for any static web host, and the licences.
cp -R build/web/site "$stage/locus-$version-web"
cp build/release/copyright "$stage/locus-$version-web/LICENSE.txt"
"$python" "$tools/release_files.py" zip "$out/locus-$version-web.zip" "$stage/locus-$version-web"

if [ -n "$url" ]; then
    build/release/tools/icon_gen "$stage/webclip-icon" 180
    "$python" "$tools/release_files.py" webclip "$url" "$stage/webclip-icon/180x180/apps/locus.png" \
        "$out/locus-$version-webclip.mobileconfig"
fi

# lintian with Debian's own profile: an error or a warning fails the
# release, and what it only notes is shown (docs/deploy.ja.md answers it).
# As root it runs as nobody, on a copy that nobody can read, since lintian
# warns against root (and unpacks what it checks).
echo "release: lintian"
if [ "$(id -u)" = 0 ]; then
    lint="$(mktemp -d /tmp/locus-lintian.XXXXXX)"
    cp "$out/$deb" "$lint/"
    chmod 0755 "$lint"
    status=0
    (cd "$lint" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME="$lint" TMPDIR=/tmp lintian --fail-on error,warning --display-info --info "$deb") || status=$?
    rm -rf "$lint"
    [ "$status" = 0 ]
else
    lintian --fail-on error,warning --display-info --info "$out/$deb"
fi

cd "$out"
set -- "$deb" locus-"$version"-*.zip locus-"$version"-windows-hashes.txt
if [ -f "locus-$version-webclip.mobileconfig" ]; then
    set -- "$@" "locus-$version-webclip.mobileconfig"
fi
sha256sum -- "$@" >SHA256SUMS
echo "release: commit $commit in $out:"
ls -l "$out"
