#!/usr/bin/python3
"""The release's own files, the same bytes from the same input every time.

  release_files.py zip ARCHIVE FOLDER          FOLDER's files under its own name
  release_files.py guide GUIDE.md PAGE.html VERSION
                                               the guide as one page, pictures inside
  release_files.py webclip URL ICON.png OUT    the iPad web clip's configuration profile
  release_files.py hashes EXE OUT              the program's SHA-256 and Authenticode SHA-256
  release_files.py authenticode EXE            the Authenticode SHA-256 alone, printed

Every time stamp is SOURCE_DATE_EPOCH's, files are listed in name order,
and the profile's identifiers are derived from its address, so that two
builds of one commit give byte-identical files.
"""

import base64
import hashlib
import html
import os
import plistlib
import re
import sys
import time
import uuid
import zipfile

import markdown


def source_date_epoch():
    try:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    except (KeyError, ValueError):
        sys.exit("release_files.py: set SOURCE_DATE_EPOCH to the commit's time")


def is_program(path):
    # A program by what it holds, not by the build's mode bits (emscripten
    # leaves its .wasm executable): a Windows or ELF program, or a script.
    with open(path, "rb") as file:
        start = file.read(4)
    return start[:2] in (b"MZ", b"#!") or start == b"\x7fELF"


def write_zip(archive, folder):
    # A zip keeps local times from 1980 on, without a time zone: the epoch's
    # UTC time is written, whatever the build machine's zone.
    stamp = time.gmtime(max(source_date_epoch(), 315532800))[:6]
    top = os.path.basename(os.path.normpath(folder))
    paths = []
    for where, folders, files in os.walk(folder):
        folders.sort()
        paths += [os.path.join(where, name) for name in sorted(files)]
    with zipfile.ZipFile(archive, "w") as out:
        for path in sorted(paths):
            name = top + "/" + os.path.relpath(path, folder).replace(os.sep, "/")
            entry = zipfile.ZipInfo(name, stamp)
            entry.create_system = 3
            mode = 0o755 if is_program(path) else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as data:
                out.writestr(entry, data.read(), compresslevel=9)


def github_slug(value, separator):
    # The guide links its sections as GitHub names their headings: lower
    # case, punctuation (full-width too) dropped, spaces made hyphens.
    value = re.sub(r"[^\w\- ]", "", value.strip().lower())
    return value.replace(" ", separator)


def inline_images(page, folder):
    def data_uri(match):
        path = os.path.join(folder, html.unescape(match.group(1)))
        if not os.path.isfile(path):
            return match.group(0)
        with open(path, "rb") as picture:
            encoded = base64.b64encode(picture.read()).decode("ascii")
        return 'src="data:image/png;base64,' + encoded + '"'

    return re.sub(r'src="([^":]+\.png)"', data_uri, page)


# A Japanese paragraph's lines join without a space, as they are read: the
# line break between two full-width characters goes, outside <pre>, with
# the indentation of a list item's next line after it.
WIDE = "\u3000-\u9fff\uff00-\uffef"
JOINED_BREAK = re.compile("(?<=[" + WIDE + "])\n[ \t]*(?=[" + WIDE + "])")


def join_wide_lines(page):
    parts = re.split(r"(<pre>.*?</pre>)", page, flags=re.S)
    return "".join(part if part.startswith("<pre>") else JOINED_BREAK.sub("", part) for part in parts)


PAGE = """<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<style>
body {{ max-width: 52em; margin: 2em auto; padding: 0 1em; line-height: 1.7;
  font-family: "Yu Gothic UI", "Meiryo", "Hiragino Sans", "Noto Sans CJK JP", sans-serif; }}
pre, code {{ font-family: "BIZ UDGothic", "MS Gothic", monospace; background: #f3f3f3; }}
pre {{ padding: 0.6em; overflow-x: auto; }}
table {{ border-collapse: collapse; }}
th, td {{ border: 1px solid #bbb; padding: 0.3em 0.6em; }}
img {{ max-width: 100%; image-rendering: pixelated; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""


# A link the page keeps: to one of its own sections, or to an address on
# the web. A link to another file of the source tree (docs/deploy.ja.md)
# would lead nowhere where the page is shipped, so it becomes its text.
KEPT_LINK = re.compile(r"#|https?://")


def unlink_other_files(page):
    def link(match):
        return match.group(0) if KEPT_LINK.match(html.unescape(match.group(1))) else match.group(2)

    return re.sub(r'<a href="([^"]*)">(.*?)</a>', link, page, flags=re.S)


# The guide writes the release's version as VERSION (locus-VERSION-windows.zip);
# the shipped page names the version it ships with.
def with_version(source, version):
    if not re.fullmatch(r"[0-9]+(\.[0-9]+)*", version):
        sys.exit("release_files.py: the version must be numbers and dots (got " + version + ")")
    return re.sub(r"(?<![A-Za-z])VERSION(?![A-Za-z])", version, source)


def write_guide(guide, out, version):
    with open(guide, encoding="utf-8") as text:
        source = with_version(text.read(), version)
    title = source.splitlines()[0].lstrip("# ").strip()
    body = markdown.markdown(
        source,
        extensions=["tables", "fenced_code", "toc"],
        extension_configs={"toc": {"slugify": github_slug}},
    )
    body = inline_images(unlink_other_files(join_wide_lines(body)), os.path.dirname(guide))
    with open(out, "w", encoding="utf-8", newline="\n") as page:
        page.write(PAGE.format(title=html.escape(title), body=body))


def write_webclip(url, icon, out):
    if not re.fullmatch(r"https://[^/\s]+(/\S*)?/", url):
        sys.exit("release_files.py: the web clip's address must be https://HOST/…/ (got " + url + ")")
    with open(icon, "rb") as picture:
        icon_png = picture.read()
    clip = {
        "PayloadType": "com.apple.webClip.managed",
        "PayloadVersion": 1,
        "PayloadIdentifier": "locus.webclip." + str(uuid.uuid5(uuid.NAMESPACE_URL, url)),
        "PayloadUUID": str(uuid.uuid5(uuid.NAMESPACE_URL, url + "#webclip")).upper(),
        "PayloadDisplayName": "軌跡",
        "Label": "軌跡",
        "URL": url,
        "Icon": icon_png,
        "FullScreen": True,
        "IsRemovable": True,
        "Precomposed": True,
    }
    profile = {
        "PayloadType": "Configuration",
        "PayloadVersion": 1,
        "PayloadIdentifier": "locus.profile." + str(uuid.uuid5(uuid.NAMESPACE_URL, url)),
        "PayloadUUID": str(uuid.uuid5(uuid.NAMESPACE_URL, url + "#profile")).upper(),
        "PayloadDisplayName": "軌跡（幾何の教材）",
        "PayloadDescription": "ホーム画面に教材「軌跡」のアイコンを置きます。",
        "PayloadRemovalDisallowed": False,
        "PayloadContent": [clip],
    }
    with open(out, "wb") as file:
        plistlib.dump(profile, file, fmt=plistlib.FMT_XML, sort_keys=True)


def authenticode_sha256(path):
    """The SHA-256 that Windows' hash rules (AppLocker, App Control) take of a
    PE file: of the whole file but its CheckSum field, its certificate
    table's entry in the data directories and the certificate table itself,
    none of which a signature's being added or the checksum's being set
    may change. The rest is hashed in file order, which is the order of the
    headers and the sections in a file laid out as linkers write it."""
    with open(path, "rb") as file:
        data = file.read()

    def word(offset, size):
        if offset < 0 or offset + size > len(data):
            sys.exit("release_files.py: " + path + " is cut short; not a whole PE file")
        return int.from_bytes(data[offset : offset + size], "little")

    if data[:2] != b"MZ":
        sys.exit("release_files.py: " + path + " is not a PE file (no MZ header)")
    header = word(0x3C, 4)
    if data[header : header + 4] != b"PE\0\0":
        sys.exit("release_files.py: " + path + " is not a PE file (no PE signature)")
    optional = header + 24
    magic = word(optional, 2)
    if magic not in (0x10B, 0x20B):
        sys.exit("release_files.py: " + path + " has an unknown optional header (" + hex(magic) + ")")
    checksum = optional + 64
    # PE32+ has two more 32-bit fields before the count of data directories.
    directory_count_at = optional + (108 if magic == 0x20B else 92)
    certificate_entry = directory_count_at + 4 + 4 * 8
    digest = hashlib.sha256()
    digest.update(data[:checksum])
    if word(directory_count_at, 4) <= 4:
        digest.update(data[checksum + 4 :])
        return digest.hexdigest().upper()
    table_offset, table_size = word(certificate_entry, 4), word(certificate_entry + 4, 4)
    digest.update(data[checksum + 4 : certificate_entry])
    if table_size == 0:
        digest.update(data[certificate_entry + 8 :])
    else:
        if table_offset < certificate_entry + 8 or table_offset + table_size > len(data):
            sys.exit("release_files.py: " + path + "'s certificate table lies outside the file")
        digest.update(data[certificate_entry + 8 : table_offset])
        digest.update(data[table_offset + table_size :])
    return digest.hexdigest().upper()


def write_hashes(program, out):
    # The plain SHA-256 is what Get-FileHash and certutil print; the
    # Authenticode one is what a hash rule of AppLocker or App Control
    # (WDAC) holds, and a rule made from the plain one blocks the program.
    name = os.path.basename(program)
    with open(program, "rb") as file:
        plain = hashlib.sha256(file.read()).hexdigest().upper()
    with open(out, "w", encoding="utf-8", newline="\n") as text:
        text.write(
            name + " のハッシュ (hashes of " + name + ")\n"
            "SHA256 " + plain + "\n"
            "  Get-FileHash " + name + "、certutil -hashfile " + name + " SHA256 の値\n"
            "Authenticode-SHA256 " + authenticode_sha256(program) + "\n"
            "  AppLocker と App Control for Business (WDAC) のハッシュ規則の値"
            " (Get-AppLockerFileInformation、New-CIPolicyRule -Level Hash)\n"
        )


def print_authenticode(program):
    print(authenticode_sha256(program))


def main(arguments):
    commands = {
        "zip": (write_zip, 2),
        "guide": (write_guide, 3),
        "webclip": (write_webclip, 3),
        "hashes": (write_hashes, 2),
        "authenticode": (print_authenticode, 1),
    }
    if not arguments or arguments[0] not in commands or len(arguments) - 1 != commands[arguments[0]][1]:
        sys.exit(__doc__)
    command, _ = commands[arguments[0]]
    command(*arguments[1:])


if __name__ == "__main__":
    main(sys.argv[1:])
