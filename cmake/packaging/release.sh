#!/bin/sh
# Makes every artefact that is handed out, from a fresh clone of the
# repository's current commit, and leaves them in OUT (./dev.sh release
# gives dist/):
#   locus_VERSION_amd64.deb             the Debian package (CPack), checked by lintian
#   locus-VERSION-windows.zip           locus.exe, the guide as one page, 初めにお読みください.txt
#   locus-VERSION-web.zip               the static site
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
    echo "usage: release.sh [--url https://HOST/PATH/] [--work DIR] OUT" >&2
    exit 2
fi
root="$(cd "$(dirname "$0")/../.." && pwd)"
mkdir -p "$1"
out="$(cd "$1" && pwd)"
work="${work:-$root/build/release-tree}"
tools="$root/cmake/packaging"
python=/usr/bin/python3
jobs="$(nproc)"

if [ -n "$url" ]; then
    case "$url" in
        https://*/) ;;
        *) echo "release.sh: --url takes the site's https address, ending in / (got $url)" >&2; exit 2 ;;
    esac
fi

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
        preset_needs web native_targets && preset_needs windows native_targets &&
        (cd build/release && cpack -G DEB)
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

quiet native native
quiet web web &
web_job=$!
quiet windows windows &
windows_job=$!
status=0
wait "$web_job" || status=1
wait "$windows_job" || status=1
[ "$status" = 0 ]

version="$(build/release/app/locus --version | sed -n 's/^locus //p')"
deb="locus_${version}_amd64.deb"
stage="$work/stage"
mkdir -p "$stage"

rm -f "$out/$deb" "$out"/locus-*-windows.zip "$out"/locus-*-web.zip \
    "$out"/locus-*-webclip.mobileconfig "$out/SHA256SUMS"
cp "build/release/package/$deb" "$out/$deb"

# The Windows zip: the program, the guide as one page with its pictures
# inside (it opens from the zip, without a server), and the short text
# that says how to start, in Windows' line ends.
windows_dir="$stage/locus-$version-windows"
mkdir -p "$windows_dir"
cp build-windows/locus.exe "$windows_dir/"
"$python" "$tools/release_files.py" guide docs/guide.ja.md "$windows_dir/guide.ja.html" "$version"
{
    printf '\357\273\277'
    sed 's/$/\r/' "$tools/windows_readme.ja.txt"
} >"$windows_dir/初めにお読みください.txt"
"$python" "$tools/release_files.py" zip "$out/locus-$version-windows.zip" "$windows_dir"

# The web zip: the site as built, for any static web host.
cp -R build/web/site "$stage/locus-$version-web"
"$python" "$tools/release_files.py" zip "$out/locus-$version-web.zip" "$stage/locus-$version-web"

if [ -n "$url" ]; then
    build/release/tools/icon_gen "$stage/webclip-icon" 180
    "$python" "$tools/release_files.py" webclip "$url" "$stage/webclip-icon/180x180/apps/locus.png" \
        "$out/locus-$version-webclip.mobileconfig"
fi

# lintian with Debian's own profile: an error or a warning fails the
# release; docs/deploy.ja.md answers what it only notes.
echo "release: lintian"
lintian --fail-on error,warning --info "$out/$deb"

cd "$out"
set -- "$deb" locus-"$version"-*.zip
if [ -f "locus-$version-webclip.mobileconfig" ]; then
    set -- "$@" "locus-$version-webclip.mobileconfig"
fi
sha256sum -- "$@" >SHA256SUMS
echo "release: commit $commit in $out:"
ls -l "$out"
