#!/bin/sh
# The guide as the Windows zip carries it: one page that a browser opens
# from a file, with nothing to fetch.
#   tests/release/guide_page_check.sh SOURCE_DIR WORK_DIR VERSION
# makes the page from docs/guide.ja.md as the release does, for VERSION,
# checks that every picture is inside it, that it names no other file or
# address to load, that every link leads to one of its sections or to the
# web (tests/release/shipped_links.py: the zip ships no other page), that
# it names the release's files by VERSION and that no line break inside a
# Japanese sentence is left, and has Chromium load it from file:// and
# check its title, its sections and that every picture decoded. Status 0
# when all hold, 1 when one does not, 77 (skipped) without Python's
# Markdown or Chromium.
set -u
source_dir="$1"
work="$2"
version="$3"
if ! /usr/bin/python3 -c 'import markdown' 2>/dev/null || ! command -v chromium >/dev/null 2>&1; then
    echo "guide_page_check: needs python3-markdown and chromium; skipped"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"
page="$work/guide.ja.html"
export SOURCE_DATE_EPOCH=0
/usr/bin/python3 "$source_dir/cmake/packaging/release_files.py" guide "$source_dir/docs/guide.ja.md" "$page" \
    "$version" || exit 1

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pictures="$(grep -o '<img [^>]*>' "$page" | wc -l)"
[ "$pictures" -gt 0 ] || fail "the page has no pictures"
outside="$(grep -o -E 'src="[^"]*"' "$page" | grep -v -E '^src="data:image/png;base64,' || true)"
[ -z "$outside" ] || fail "the page loads what it does not hold: $outside"
/usr/bin/python3 "$source_dir/tests/release/shipped_links.py" "$work" || fail "a link leads out of the page"
grep -q "locus-$version-windows.zip" "$page" || fail "the page does not name locus-$version-windows.zip"
# The guide writes the version as VERSION (locus_VERSION_amd64.deb); the
# page names the release's.
token='(^|[^A-Za-z])VERSION([^A-Za-z]|$)'
! grep -q -E "$token" "$page" || fail "the page still writes VERSION: $(grep -o -E ".{0,20}$token.{0,20}" "$page" | head -n 1)"

# A line break inside a Japanese sentence shows as a space: none between
# two full-width characters outside <pre>, a list item's indented lines too.
stray="$(/usr/bin/python3 - "$page" <<'END'
import re
import sys

page = open(sys.argv[1], encoding="utf-8").read()
wide = "\u3000-\u9fff\uff00-\uffef"
text = re.sub(r"<pre>.*?</pre>", "", page, flags=re.S)
for match in re.finditer("[" + wide + "]{1,6}\n[ \t]*[" + wide + "]{1,6}", text):
    print(match.group(0).replace("\n", " "))
END
)"
[ -z "$stray" ] || fail "line breaks inside Japanese sentences: $(echo "$stray" | head -n 3)"
# Every link to a section of the page leads to one of its headings.
unknown="$(/usr/bin/python3 - "$page" <<'END'
import html
import re
import sys

page = open(sys.argv[1], encoding="utf-8").read()
ids = set(re.findall(r'id="([^"]+)"', page))
for target in re.findall(r'href="#([^"]+)"', page):
    if html.unescape(target) not in ids:
        print(html.unescape(target))
END
)"
[ -z "$unknown" ] || fail "links to sections the page does not have: $unknown"

# The page asks itself, once loaded, whether every picture decoded; Chromium
# prints the document as it then is.
cat >"$work/probe.js" <<'PROBE'
window.addEventListener('load', () => {
  const images = Array.from(document.images);
  const decoded = images.filter((image) => image.complete && image.naturalWidth > 0).length;
  document.body.setAttribute('data-pictures', decoded + '/' + images.length);
});
PROBE
sed 's|</body>|<script src="probe.js"></script></body>|' "$page" >"$work/probed.html"
dom="$(chromium --headless --no-sandbox --disable-gpu --allow-file-access-from-files \
    --user-data-dir="$work/profile" --virtual-time-budget=5000 --dump-dom "file://$work/probed.html" \
    2>"$work/chromium.log")"
echo "$dom" | grep -q '<title>授業での使い方' || fail "Chromium shows no guide's title ($work/chromium.log)"
echo "$dom" | grep -q 'id="1-入手と起動"' || fail "the page has no section 入手と起動"
echo "$dom" | grep -q "data-pictures=\"$pictures/$pictures\"" ||
    fail "not every picture decoded: $(echo "$dom" | grep -o 'data-pictures="[^"]*"') of $pictures"

if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "guide_page_check: the page opens from a file with its $pictures pictures"
