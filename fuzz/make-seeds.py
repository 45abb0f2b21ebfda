#!/usr/bin/env python3
"""Regenerates the seed corpora under fuzz/seeds/<target>/ with the real tools
(zip, 7z, tar, gzip, gcab, arj, lha, ImageMagick, exiftool, sox, lame, oggenc,
mingw windres and ld, mkfs.ext2 and blkid). Formats that no tool here writes
(RAR, ACE, HA, ZOO, SQZ, Quantum, CDA, compound files) are built byte by byte
from their layouts. Inputs get a fixed time and the tools run in UTC, so a
rerun gives the same listings; tools that stamp the current time (arj) differ
only in those bytes.

Usage: python3 fuzz/make-seeds.py [--only TARGET ...]
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
SEEDS = HERE / "seeds"
REGRESSIONS = HERE / "regressions"
REPO = HERE.parent

# 2003-07-14 09:30:42 UTC, as Unix seconds and as a DOS date/time.
UNIX_TIME = 1058175042
DOS_TIME = ((2003 - 1980) << 25) | (7 << 21) | (14 << 16) | (9 << 11) | (30 << 5) | (42 // 2)

ENV = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8", SOURCE_DATE_EPOCH=str(UNIX_TIME))


def run(args, cwd, stdin=None, stdout=None):
    result = subprocess.run(args, cwd=cwd, env=ENV, input=stdin, stdout=stdout or subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.exit(f"{' '.join(map(str, args))} failed: {result.stderr.decode(errors='replace')}")
    return result.stdout


def le(value, width):
    return value.to_bytes(width, "little")


def write_tree(root, files):
    """files: {relative path: bytes}; every file and folder gets the fixed time."""
    for name, data in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    for path in sorted(root.rglob("*"), reverse=True):
        os.utime(path, (UNIX_TIME, UNIX_TIME))


TEXT = b"The quick brown fox jumps over the lazy dog.\n" * 6
FILES = {"docs/readme.txt": TEXT, "docs/sub/notes.txt": b"notes\r\n", "top.c": b"int main(void) { return 0; }\n"}


class Seeds:
    def __init__(self, work, only):
        self.work = work
        self.only = only

    def wanted(self, target):
        return not self.only or target in self.only

    def folder(self, target):
        path = SEEDS / target
        path.mkdir(parents=True, exist_ok=True)
        return path

    def put(self, target, name, data):
        (self.folder(target) / name).write_bytes(data)

    def fresh(self, name):
        path = self.work / name
        shutil.rmtree(path, ignore_errors=True)
        path.mkdir(parents=True)
        write_tree(path, FILES)
        return path


# --- Byte-built archives (no tool writes them here) ---

def rar_head(kind, flags, body, add_size=None):
    """A RAR 1.5-4.x block: CRC16 (low half of CRC32 from the type on), type, flags, size."""
    size = 7 + len(body) + (4 if add_size is not None else 0)
    rest = bytes([kind]) + le(flags, 2) + le(size, 2) + (le(add_size, 4) if add_size is not None else b"") + body
    return le(zlib.crc32(rest) & 0xFFFF, 2) + rest


def rar_file(kind, name, content):
    """A file head (0x74), or a service head (0x7A) of the same layout; stored (method 0x30)."""
    body = (le(len(content), 4) + le(len(content), 4) + b"\x03" + le(zlib.crc32(content), 4) + le(DOS_TIME, 4)
            + b"\x14\x30" + le(len(name), 2) + le(0x20, 4) + name)
    # The packed size is also the added size that the long-block flag (0x8000) announces.
    rest = bytes([kind]) + le(0x8000, 2) + le(7 + len(body), 2) + body
    return le(zlib.crc32(rest) & 0xFFFF, 2) + rest + content


def rar(members, comment=None):
    data = b"Rar!\x1a\x07\x00" + rar_head(0x73, 0, b"\0" * 6)
    for name, content in members:
        data += rar_file(0x74, name, content)
    if comment is not None:
        # The old comment block (0x75) holds its text in the head; the newer one is a
        # service head named CMT.
        data += rar_head(0x75, 0, le(len(comment), 2) + b"\x14\x30" + le(zlib.crc32(comment) & 0xFFFF, 2) + comment)
        data += rar_file(0x7A, b"CMT", comment)
    return data + rar_head(0x7B, 0x4000, b"")


def ace_crc16(data):
    # ACE's header CRC is the low half of a CRC32 without the final inversion.
    return (zlib.crc32(data) ^ 0xFFFFFFFF) & 0xFFFF


def ace_block(body):
    return le(ace_crc16(body), 2) + le(len(body), 2) + body


def ace(members, comment=b""):
    main = b"\x00" + le(0x0000, 2) + b"**ACE**" + b"\x14\x14\x02\x00" + le(DOS_TIME, 4) + b"\0" * 8
    data = ace_block(main)
    for name, content, note in members:
        flags = 0x1 | (0x2 if note else 0)
        body = (b"\x01" + le(flags, 2) + le(len(content), 4) + le(len(content), 4) + le(DOS_TIME, 4) + le(0x20, 4)
                + le(zlib.crc32(content) ^ 0xFFFFFFFF, 4) + le(0, 4) + le(0, 2) + le(len(name), 2) + name
                + (le(len(note), 2) + note if note else b""))
        data += ace_block(body) + content
    return data


def ha(members):
    data = b"HA" + le(len(members), 2)
    for path, name, content in members:
        # Version 2, method 0 (stored); the machine block names a Unix host and a mode.
        data += (b"\x20" + le(len(content), 4) + le(len(content), 4) + le(zlib.crc32(content), 4) + le(UNIX_TIME, 4)
                 + path + b"\0" + name + b"\0" + b"\x03\x02" + le(0o100644, 2) + content)
    return data


def zoo(members):
    head = b"ZOO 2.10 Archive.\x1a\0\0" + le(0xFDC4A7DC, 4) + le(34, 4) + le((-34) & 0xFFFFFFFF, 4) + b"\x02\x00"
    data = bytearray(head)
    # Each entry: 38 fixed bytes, a 13-byte name, then the data; a last entry that
    # points nowhere ends the chain.
    for name, content in members + [(b"", b"")]:
        last = not name
        data_at = len(data) + 38 + 13
        following = 0 if last else data_at + len(content)
        entry = (le(0xFDC4A7DC, 4) + b"\x01\x00" + le(following, 4) + le(0 if last else data_at, 4)
                 + le(DOS_TIME >> 16, 2) + le(DOS_TIME & 0xFFFF, 2) + le(zlib.crc32(content) & 0xFFFF, 2)
                 + le(len(content), 4) + le(len(content), 4) + b"\x02\x01\x00\x00" + le(0, 4) + le(0, 2)
                 + name.ljust(13, b"\0"))
        data += entry + content
    return bytes(data)


def sqz(members, comment):
    data = b"HLSQZ1" + b"\x00\x02"
    # A comment block: packed and original length, then five more header bytes.
    data += b"\x01" + le(len(comment), 2) + le(len(comment), 2) + b"\0" * 5 + comment
    for name, content in members:
        # Method 0 (stored); the first byte is the header checksum.
        header = (b"\x00" + le(len(content), 4) + le(len(content), 4) + le(DOS_TIME, 4) + b"\x20"
                  + le(zlib.crc32(content), 4) + name)
        header = bytes([sum(header) & 0xFF]) + header
        data += bytes([18 + len(name)]) + header + content
    return data + b"\x00"


def quantum_length(n):
    return bytes([n]) if n < 128 else bytes([0x80 | (n % 128), n // 128])


def quantum(members):
    data = b"DS" + b"\x00\x16" + le(len(members), 2) + b"\x13\x00"
    for name, comment, size in members:
        data += (quantum_length(len(name)) + name + quantum_length(len(comment)) + comment + le(size, 4)
                 + le(DOS_TIME & 0xFFFF, 2) + le(DOS_TIME >> 16, 2))
    return data + b"\x00" * 64


# --- Compound file (the DOC reader) ---

def property_set(properties):
    values, table = b"", b""
    table_size = 8 + 8 * len(properties)
    for pid, ptype, value in properties:
        table += le(pid, 4) + le(table_size + len(values), 4)
        values += le(ptype, 4) + value
        values += b"\0" * (-len(values) % 4)
    section = le(table_size + len(values), 4) + le(len(properties), 4) + table + values
    fmtid = bytes.fromhex("e0859ff2f94f6810ab9108002b27b3d9")
    return b"\xfe\xff\x00\x00" + le(0x20006, 4) + b"\0" * 16 + le(1, 4) + fmtid + le(48, 4) + section


def lpstr(text):
    return le(len(text) + 1, 4) + text + b"\0"


def dir_entry(name, kind, child, right, start, size):
    raw = name.encode("utf-16-le")
    entry = bytearray(128)
    entry[0:len(raw)] = raw
    entry[64:66] = le(len(raw) + 2, 2)
    entry[66] = kind
    entry[67] = 1
    entry[68:72] = le(0xFFFFFFFF, 4)
    entry[72:76] = le(right, 4)
    entry[76:80] = le(child, 4)
    entry[116:120] = le(start, 4)
    entry[120:124] = le(size, 4)
    return bytes(entry)


def compound_file(summary, document_summary):
    def pad(data, unit):
        return data + b"\0" * (-len(data) % unit)

    mini = pad(pad(summary, 64) + pad(document_summary, 64), 512)
    first = len(pad(summary, 64)) // 64
    mini_sectors = len(mini) // 64
    mini_fat = b"".join(le(0xFFFFFFFE if i + 1 in (first, mini_sectors) else i + 1, 4) for i in range(mini_sectors))
    mini_fat += b"\xff" * (-len(mini_fat) % 512)
    # Sectors: 0 FAT, 1 directory, 2 mini FAT, 3.. mini stream.
    container = len(mini) // 512
    fat = [0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFE] + [3 + i + 1 for i in range(container - 1)] + [0xFFFFFFFE]
    fat_sector = b"".join(le(v, 4) for v in fat) + b"\xff" * (512 - 4 * len(fat))
    directory = (dir_entry("Root Entry", 5, 1, 0xFFFFFFFF, 3, len(mini))
                 + dir_entry("\x05SummaryInformation", 2, 0xFFFFFFFF, 2, 0, len(summary))
                 + dir_entry("\x05DocumentSummaryInformation", 2, 0xFFFFFFFF, 0xFFFFFFFF, first,
                             len(document_summary))
                 + dir_entry("", 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0))
    header = (bytes.fromhex("d0cf11e0a1b11ae1") + b"\0" * 16 + le(0x3E, 2) + le(3, 2) + le(0xFFFE, 2) + le(9, 2)
              + le(6, 2) + b"\0" * 6 + le(0, 4) + le(1, 4) + le(1, 4) + le(0, 4) + le(4096, 4) + le(2, 4) + le(1, 4)
              + le(0xFFFFFFFE, 4) + le(0, 4) + le(0, 4) + b"\xff" * (436 - 4))
    assert len(header) == 512
    return header + fat_sector + directory + mini_fat + mini


def minimal_pdf():
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] >>",
               b"<<\n/Creator (Writer \\(v2\\))\n/Title (Old title)\n/Producer (hand)\n>>"]
    data = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    data += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    data += b"trailer\n<< /Size %d /Root 1 0 R /Info 4 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return data


def make_archives(s):
    t = "fuzz_archive_zip"
    if s.wanted(t):
        tree = s.fresh("zip")
        run(["zip", "-X", "-q", "-r", "-z", "deflated.zip", "docs", "top.c"], tree, stdin=b"archive comment\n")
        run(["zipnote", "-w", "deflated.zip"], tree, stdin=b"@ top.c\na member comment\n@ (comment above this line)\n")
        run(["zip", "-X", "-q", "-0", "-fz", "zip64.zip", "top.c", "docs/sub/notes.txt"], tree)
        # Written to a pipe, zip cannot seek back: the sizes follow the data (flag bit 3).
        streamed = run(["zip", "-X", "-q", "-", "docs/readme.txt"], tree, stdout=subprocess.PIPE)
        (tree / "streamed.zip").write_bytes(streamed)
        (tree / "Grüße.txt").write_bytes(b"utf-8 name\n")
        os.utime(tree / "Grüße.txt", (UNIX_TIME, UNIX_TIME))
        run(["7z", "a", "-tzip", "-bd", "-bso0", "utf8.zip", "Grüße.txt", "docs"], tree)
        for name in ("deflated.zip", "zip64.zip", "streamed.zip", "utf8.zip"):
            s.put(t, name, (tree / name).read_bytes())
        s.put(t, "descriptor-loop.zip", (REPO / "tests/scanning/archives/data/zip-descriptor-loop.zip").read_bytes())

    t = "fuzz_archive_tar"
    if s.wanted(t):
        tree = s.fresh("tar")
        long_dir = "docs/" + "long-folder-name-" * 4
        write_tree(tree, {long_dir + "/" + "a-long-file-name-" * 3 + ".txt": b"long\n", "Grüße.txt": b"utf-8\n"})
        common = ["--mtime=@%d" % UNIX_TIME, "--owner=0", "--group=0", "--numeric-owner", "--sort=name", "-b1"]
        long_name = long_dir + "/" + "a-long-file-name-" * 3 + ".txt"
        # GNU: a long name ('L' record); pax: extended headers for the long and UTF-8 names.
        lists = {"ustar": ["top.c", "docs/readme.txt", "docs/sub"], "gnu": [long_name, "top.c"],
                 "pax": [long_name, "Grüße.txt"], "v7": ["top.c", "docs/sub/notes.txt"]}
        for fmt, names in lists.items():
            # Without the process ID and access times in the pax headers.
            stable = ["--pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime"] if fmt == "pax" else []
            run(["tar", "-cf", fmt + ".tar", "--format=" + fmt] + stable + common + names, tree)
            s.put(t, fmt + ".tar", (tree / (fmt + ".tar")).read_bytes())

    t = "fuzz_archive_modern"
    if s.wanted(t):
        tree = s.fresh("modern")
        common = ["--mtime=@%d" % UNIX_TIME, "--owner=0", "--group=0", "--numeric-owner", "--sort=name", "-b1"]
        names = ["top.c", "docs/readme.txt", "docs/sub"]
        run(["tar", "-cf", "plain.tar", "--format=ustar"] + common + names, tree)
        tar = (tree / "plain.tar").read_bytes()
        s.put(t, "t.tar.gz", run(["gzip", "-c", "-n", "-9"], tree, stdin=tar, stdout=subprocess.PIPE))
        s.put(t, "t.tar.bz2", run(["bzip2", "-c", "-9"], tree, stdin=tar, stdout=subprocess.PIPE))
        s.put(t, "t.tar.xz", run(["xz", "-c", "-9"], tree, stdin=tar, stdout=subprocess.PIPE))
        s.put(t, "t.tar.zst", run(["zstd", "-c", "-q", "-19"], tree, stdin=tar, stdout=subprocess.PIPE))
        run(["7z", "a", "-bd", "-bso0", "t.7z"] + names, tree)
        s.put(t, "t.7z", (tree / "t.7z").read_bytes())
        listing = "".join(n + "\n" for n in ["docs", "docs/readme.txt", "docs/sub", "docs/sub/notes.txt", "top.c"])
        s.put(t, "t.cpio", run(["cpio", "--quiet", "-o", "-H", "newc", "--reproducible"], tree,
                                stdin=listing.encode(), stdout=subprocess.PIPE))
        # No ISO image: the smallest is 350 KB, which slows every mutation.

    t = "fuzz_archive_gz"
    if s.wanted(t):
        tree = s.fresh("gz")
        s.put(t, "named.gz", run(["gzip", "-c", "-9", "docs/readme.txt"], tree, stdout=subprocess.PIPE))
        s.put(t, "nameless.gz", run(["gzip", "-c", "-n"], tree, stdin=b"from a pipe\n", stdout=subprocess.PIPE))
        # Extra field, name, comment and header CRC (gzip writes none of the three).
        compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
        body = compressor.compress(TEXT) + compressor.flush()
        header = b"\x1f\x8b\x08\x1e" + le(UNIX_TIME, 4) + b"\x02\x03"
        header += le(6, 2) + b"AB" + le(2, 2) + b"xy" + b"readme.txt\0" + b"a gzip comment\0"
        header += le(zlib.crc32(header) & 0xFFFF, 2)
        s.put(t, "all-fields.gz", header + body + le(zlib.crc32(TEXT), 4) + le(len(TEXT), 4))

    t = "fuzz_archive_cab"
    if s.wanted(t):
        tree = s.fresh("cab")
        run(["gcab", "-c", "stored.cab", "top.c", "docs/readme.txt"], tree)
        run(["gcab", "-c", "-z", "mszip.cab", "top.c", "docs/readme.txt", "docs/sub/notes.txt"], tree)
        for name in ("stored.cab", "mszip.cab"):
            s.put(t, name, (tree / name).read_bytes())

    t = "fuzz_archive_arj"
    if s.wanted(t):
        tree = s.fresh("arj")
        (tree / "comment.txt").write_bytes(b"an arj comment\n")
        run(["arj", "a", "-y", "packed.arj", "docs/readme.txt", "docs/sub/notes.txt", "top.c"], tree)
        run(["arj", "c", "-y", "packed.arj", "-zcomment.txt"], tree)
        run(["arj", "a", "-y", "-m0", "stored.arj", "top.c"], tree)
        for name in ("packed.arj", "stored.arj"):
            s.put(t, name, (tree / name).read_bytes())

    t = "fuzz_archive_lzh"
    if s.wanted(t):
        tree = s.fresh("lzh")
        for level in ("0", "1", "2"):
            name = "level%s.lzh" % level
            run(["lha", "a" + level + "q", name, "docs/readme.txt", "docs/sub/notes.txt", "top.c"], tree)
            s.put(t, name, (tree / name).read_bytes())

    members = [(b"docs\\a.txt", b"12345"), (b"x.bin", b"xy")]
    if s.wanted("fuzz_archive_rar"):
        s.put("fuzz_archive_rar", "stored.rar", rar(members, comment=b"a comment"))
    ace_bytes = ace([(b"one.txt", b"AAAA", b"note"), (b"sub\\two.txt", b"BB", b"")])
    if s.wanted("fuzz_archive_ace"):
        s.put("fuzz_archive_ace", "stored.ace", ace_bytes)
    if s.wanted("fuzz_archive_ha"):
        s.put("fuzz_archive_ha", "stored.ha", ha([(b"docs\xff", b"r.txt", b"123"), (b"", b"top.c", b"q")]))
    if s.wanted("fuzz_archive_zoo"):
        s.put("fuzz_archive_zoo", "stored.zoo", zoo([(b"alpha.txt", b"alpha\n"), (b"beta.txt", b"beta data\n")]))
    sqz_bytes = sqz([(b"one.doc", b"1234"), (b"dir\\two.doc", b"56")], b"xyz")
    if s.wanted("fuzz_archive_sqz"):
        s.put("fuzz_archive_sqz", "stored.sqz", sqz_bytes)
    if s.wanted("fuzz_archive_q"):
        s.put("fuzz_archive_q", "two.q", quantum([(b"q.txt", b"said", 42), (b"n" * 130 + b".txt", b"", 43)]))

    t = "fuzz_archive_exe"
    if s.wanted(t):
        # Self-extracting programs: a real PE program with an archive after it.
        tree = s.fresh("exe")
        program = pe_program(tree, VERSION_RC)
        run(["zip", "-X", "-q", "sfx.zip", "top.c", "docs/readme.txt"], tree)
        (tree / "sfx.exe").write_bytes(program + (tree / "sfx.zip").read_bytes())
        run(["zip", "-q", "-A", "sfx.exe"], tree)
        s.put(t, "zip-sfx.exe", (tree / "sfx.exe").read_bytes())
        s.put(t, "rar-sfx.exe", program + rar(members))
        s.put(t, "ace-sfx.exe", program + ace_bytes)
        s.put(t, "sqz-sfx.exe", program + sqz_bytes)


VERSION_RC = b"""1 VERSIONINFO
FILEVERSION 5,1,2600,2180
PRODUCTVERSION 5,1,2600,2180
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "Comments", "Last\\0"
      VALUE "CompanyName", "Quorbis Test Works\\0"
      VALUE "FileDescription", "Sample program\\0"
      VALUE "FileVersion", "5.1\\0"
      VALUE "InternalName", "\\0"
      VALUE "LegalCopyright", "\\251 Nobody\\0"
      VALUE "OriginalFilename", "setup.exe\\0"
      VALUE "ProductName", "Seed\\0"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
"""


def pe_program(tree, resource):
    (tree / "v.rc").write_bytes(resource)
    run(["x86_64-w64-mingw32-windres", "--preprocessor=cat", "-O", "coff", "-o", "v.o", "v.rc"], tree)
    run(["x86_64-w64-mingw32-ld", "--no-insert-timestamp", "-o", "p.exe", "v.o", "-e", "0"], tree)
    return (tree / "p.exe").read_bytes()


def make_images(s):
    tags = ["-Make=Seed Camera", "-Model=Model 1", "-Artist=Someone", "-Copyright=Nobody",
            "-ImageDescription=A title", "-Software=seed", "-XResolution=72", "-YResolution=72",
            "-ResolutionUnit=inches", "-ExposureTime=1/125", "-FNumber=2.8", "-ISO=200",
            "-ExposureProgram=Aperture-priority AE", "-DateTimeOriginal=2003:07:14 09:30:42",
            "-CreateDate=2003:07:14 09:30:42", "-MeteringMode=Spot", "-LightSource=Daylight",
            "-Flash=Fired", "-FocalLength=35", "-SubjectDistance=2.5", "-UserComment=ASCII comment",
            "-FlashEnergy=10", "-ExposureIndex=100", "-SensingMethod=One-chip color area",
            "-SpectralSensitivity=none", "-InteropIndex=R98"]
    iptc = ["-IPTC:CodedCharacterSet=UTF8", "-IPTC:ObjectName=Seed", "-IPTC:Keywords=one", "-IPTC:Keywords=two",
            "-IPTC:By-line=Someone", "-IPTC:City=Köln", "-IPTC:Caption-Abstract=A caption",
            "-IPTC:CopyrightNotice=Nobody", "-IPTC:DateCreated=2003:07:14", "-IPTC:Urgency=5"]
    tree = s.fresh("images")

    def exif(name, *args):
        run(["exiftool", "-q", "-overwrite_original", *args, name], tree)

    t = "fuzz_jpg"
    if s.wanted(t):
        run(["convert", "-size", "8x8", "gradient:red-blue", "-strip", "-quality", "50", "le.jpg"], tree)
        exif("le.jpg", "-ExifByteOrder=Little-endian", "-Comment=first line\nsecond line", *tags, *iptc)
        run(["convert", "-size", "8x8", "xc:gray", "-strip", "be.jpg"], tree)
        exif("be.jpg", "-ExifByteOrder=Big-endian", *tags[:12])
        for name in ("le.jpg", "be.jpg"):
            s.put(t, name, (tree / name).read_bytes())

    t = "fuzz_tif"
    if s.wanted(t):
        run(["convert", "-size", "4x4", "xc:gray", "-strip", "-compress", "none", "-endian", "LSB", "ii.tif"], tree)
        run(["convert", "-size", "4x4", "xc:gray", "-strip", "-compress", "none", "-endian", "MSB", "mm.tif"], tree)
        exif("ii.tif", *tags)
        exif("mm.tif", *tags[:14])
        for name in ("ii.tif", "mm.tif"):
            s.put(t, name, (tree / name).read_bytes())

    t = "fuzz_psd"
    if s.wanted(t):
        run(["convert", "-size", "4x4", "xc:white", "-strip", "plain.psd"], tree)
        exif("plain.psd", *iptc)
        s.put(t, "iptc.psd", (tree / "plain.psd").read_bytes())

    t = "fuzz_png"
    if s.wanted(t):
        run(["convert", "-size", "4x4", "xc:white", "-strip", "-set", "Title", "A title", "-set", "comment",
             "A comment", "text.png"], tree)
        run(["convert", "-size", "4x4", "xc:black", "-strip", "packed.png"], tree)
        exif("text.png", "-PNG:Author=Someone", "-PNG:Copyright=Nobody")
        # -z packs the text into zTXt chunks; a non-Latin value goes to iTXt.
        exif("packed.png", "-z", "-PNG:Title=Packed title", "-PNG:Description=Grüße €", "-PNG:Software=seed")
        for name in ("text.png", "packed.png"):
            s.put(t, name, (tree / name).read_bytes())


def make_info(s):
    tree = s.fresh("info")
    t = "fuzz_info_mp3"
    if s.wanted(t):
        # The frame search needs more than 16 KB.
        # -R: the same noise on every run; -D: no dither.
        pcm = ["-R", "-D", "-b", "16", "-e", "signed-integer", "-c", "1"]
        run(["sox", "-n", "-r", "44100", *pcm, "tone.wav", "synth", "1.3", "sine", "440"], tree)
        run(["sox", "-n", "-r", "44100", *pcm, "noise.wav", "synth", "2.0", "pinknoise"], tree)
        run(["sox", "-n", "-r", "22050", *pcm, "low.wav", "synth", "4.5", "sine", "300"], tree)
        tags = ["--tt", "A title", "--ta", "Artist", "--tl", "Album", "--ty", "2003", "--tc", "comment",
                "--tg", "Rock"]
        run(["lame", "--quiet", "-b", "128", "--id3v1-only", "--tn", "7", *tags, "tone.wav", "cbr.mp3"], tree)
        run(["lame", "--quiet", "-V", "4", "--add-id3v2", *tags, "noise.wav", "vbr-id3v2.mp3"], tree)
        run(["lame", "--quiet", "-b", "32", "-m", "m", "--id3v1-only", "--tt", "Low", "low.wav", "mpeg2.mp3"], tree)
        for name in ("cbr.mp3", "vbr-id3v2.mp3", "mpeg2.mp3"):
            s.put(t, name, (tree / name).read_bytes())

    t = "fuzz_info_ogg"
    if s.wanted(t):
        run(["sox", "-R", "-D", "-n", "-r", "8000", "-b", "16", "-e", "signed-integer", "-c", "1", "short.wav", "synth", "0.3", "sine", "440"], tree)
        # A fixed stream serial number (oggenc picks a random one).
        run(["oggenc", "-Q", "-s", "1234", "-q", "-1", "-t", "A title", "-a", "Artist", "-l", "Album", "-c", "DATE=2003",
             "-c", "comment=text", "-o", "tagged.ogg", "short.wav"], tree)
        s.put(t, "tagged.ogg", (tree / "tagged.ogg").read_bytes())

    t = "fuzz_info_cda"
    if s.wanted(t):
        def cda(track, serial, start, length):
            def msf(frames):
                return bytes([frames % 75, frames // 75 % 60, frames // 4500, 0])
            fmt = le(1, 2) + le(track, 2) + le(serial, 4) + le(start, 4) + le(length, 4) + msf(start + 150) + msf(length)
            return b"RIFF" + le(36, 4) + b"CDDAfmt " + le(len(fmt), 4) + fmt
        s.put(t, "track01.cda", cda(1, 0x1A2B3C4D, 0, 15000))
        s.put(t, "track12.cda", cda(12, 0xDEADBEEF, 200000, 16321))

    t = "fuzz_info_exe"
    if s.wanted(t):
        s.put(t, "version.exe", pe_program(tree, VERSION_RC))

    t = "fuzz_info_htm"
    if s.wanted(t):
        s.put(t, "page.html", b"<html><HEAD>\n<Title>First line\r\n second line</title>\n"
                              b"<base href=\"http://example.org/x/\">\n"
                              b"<meta name=\"Keywords\" content=\"one, two\">\n"
                              b"<META NAME=keywords CONTENT=three>\n"
                              b"<meta name=\"Description\" content=\"A\npage\">\n</head><body><p>text</p></body></html>\n")
        s.put(t, "plain.htm", b"<!DOCTYPE html>\n<title>T</title><meta name=author content=\"x\">\n")

    t = "fuzz_info_pdf"
    if s.wanted(t):
        # A one-page PDF written by hand (ImageMagick may not write PDF here);
        # exiftool then adds the Info dictionary as an incremental update.
        (tree / "plain.pdf").write_bytes(minimal_pdf())
        s.put(t, "plain.pdf", (tree / "plain.pdf").read_bytes())
        run(["exiftool", "-q", "-overwrite_original", "-Title=Annual report", "-Author=Someone",
             "-Subject=Seeds", "-Keywords=one, two", "-Creator=Writer (v2)", "plain.pdf"], tree)
        s.put(t, "exiftool-info.pdf", (tree / "plain.pdf").read_bytes())

    t = "fuzz_info_doc"
    if s.wanted(t):
        summary = property_set([(1, 2, le(1252, 2) + b"\0\0"), (2, 30, lpstr(b"A title")),
                                (4, 30, lpstr(b"Someone")), (15, 3, le(321, 4)), (18, 30, lpstr(b"Writer"))])
        document = property_set([(1, 2, le(65001, 2) + b"\0\0"), (2, 30, lpstr("Kategorie ä".encode())),
                                 (5, 3, le(12, 4)), (15, 30, lpstr(b"Company"))])
        s.put(t, "summary.doc", compound_file(summary, document))
        s.put(t, "difat-loop.doc", (REPO / "tests/scanning/info/data/difat-loop.doc").read_bytes())

    t = "fuzz_info_volume_serial"
    if s.wanted(t):
        image = tree / "ext2.img"
        with open(image, "wb") as f:
            f.truncate(1 << 20)
        run(["mkfs.ext2", "-q", "-F", "-U", "3f1c2d4e-5a6b-4c7d-8e9f-0a1b2c3d4e5f", str(image)], tree)
        uuid = run(["blkid", "-p", "-o", "value", "-s", "UUID", str(image)], tree, stdout=subprocess.PIPE).strip()
        s.put(t, "ext2-uuid", uuid)
        s.put(t, "fat", b"1A2B-3C4D")
        s.put(t, "ntfs", b"0123456789ABCDEF")
        s.put(t, "iso", b"2003-07-14-09-30-42-00")


# --- Search index files (the layout of src/search/SearchIndexFormat.h) ---

MASK64 = (1 << 64) - 1
PRIME1 = 0x9E3779B185EBCA87
PRIME2 = 0xC2B2AE3D27D4EB4F


def index_mix(lane, word):
    lane ^= (word * PRIME2) & MASK64
    lane = ((lane << 31) | (lane >> 33)) & MASK64
    return (lane * PRIME1) & MASK64


def index_checksum(data):
    lanes = [PRIME1, PRIME2, PRIME1 ^ 1, PRIME2 ^ 1]
    at = 0
    while at + 32 <= len(data):
        for i in range(4):
            lanes[i] = index_mix(lanes[i], int.from_bytes(data[at + 8 * i:at + 8 * i + 8], "little"))
        at += 32
    tail = len(data)
    for byte in data[at:]:
        tail = index_mix(tail, byte)
    for lane in lanes:
        tail = index_mix(tail, lane)
    return tail


def index_file(rows, path=b"/home/user/disks.qrb", counter=b"7-00112233445566ff"):
    """rows: (id, parent, name, size, attach, comment, properties, cached); texts ASCII."""
    by_id = sorted(rows, key=lambda r: r[0])
    ids = {r[0] for r in rows}
    children = {}
    for r in by_id:
        children.setdefault(r[1] if r[1] in ids or r[1] == 0 else None, []).append(r)
    order, ends, seen = [], {}, set()

    def walk(row):
        seen.add(row[0])
        position = len(order)
        order.append(row)
        for child in children.get(row[0], []):
            if child[0] not in seen:
                walk(child)
        ends[position] = len(order)

    for top in children.get(0, []):
        if top[0] != 0:
            walk(top)
    root_count = len(order)
    for r in by_id:
        if r[0] not in seen:
            walk(r)
    names = b"".join(r[2] for r in order)
    records, details, docs, texts, postings = b"", b"", [], b"", {}
    offset = 0
    for position, (rid, parent, name, size, attach, comment, props, cached) in enumerate(order):
        ascii_flag = 1 if all(c < 128 for c in name) else 0
        records += struct.pack("<iIIHcB", rid, ends[position], offset, len(name), attach, ascii_flag)
        details += struct.pack("<iIqddd", parent, 32, size, 45000.5, 45001.25, 45002.0)
        offset += len(name)
        if comment or props or cached:
            doc = len(docs)
            docs.append(struct.pack("<IIQII", position, len(comment), len(texts), len(props), len(cached)))
            texts += comment + props + cached
            keys = set()
            for part in (comment, props, cached):
                low = part.lower()
                for i in range(len(low) - 2):
                    keys.add((low[i] << 42) | (low[i + 1] << 21) | low[i + 2])
            for key in keys:
                postings.setdefault(key, []).append(doc)
    id_table = b"".join(struct.pack("<iI", r[0], p) for p, r in sorted(enumerate(order), key=lambda e: e[1][0]))
    trigrams, posting_bytes = b"", b""
    for key in sorted(postings):
        start, previous = len(posting_bytes), -1
        for doc in postings[key]:
            gap = doc - previous
            previous = doc
            while gap >= 0x80:
                posting_bytes += bytes([(gap & 0x7F) | 0x80])
                gap >>= 7
            posting_bytes += bytes([gap])
        trigrams += struct.pack("<QQII", key, start, len(posting_bytes) - start, len(postings[key]))
    sections = [path, counter, records, details, names, id_table, b"".join(docs), texts, trigrams, posting_bytes]
    header_size = 320
    body, spans = b"", []
    for section in sections:
        spans.append((header_size + len(body), len(section)))
        body += section + b"\0" * (-len(section) % 8)

    def header(checksum):
        head = struct.pack("<8sIIQQQQqqIIII", b"QRBINDX\x1a", 3, header_size, header_size + len(body), checksum,
                           2049, 131075, 1 << 20, UNIX_TIME * 10**9, len(order), root_count, len(docs),
                           len(postings))
        head += b"".join(struct.pack("<QQ", *span) for span in spans)
        return head + b"".join(struct.pack("<Q", index_checksum(section)) for section in sections)

    head = header(index_checksum(header(0)))
    return head + body


def make_index(s):
    t = "fuzz_search_index"
    if s.wanted(t):
        none = b"\0"
        s.put(t, "empty.qix", index_file([]))
        s.put(t, "tree.qix", index_file([
            (1, 0, b"CD1", 0, none, b"", b"", b""),
            (2, 1, b"Docs", 0, none, b"the docs folder", b"", b""),
            (3, 2, b"notes.txt", 10, none, b"the cat sat", b"Title=the cat sat", b""),
            (5, 2, b"cache.txt", 10, b"T", b"", b"", b"hidden\r\ncat here"),
            (4, 1, "caf\u00e9.jpg".encode(), 2048, b"I", b"", b"Width=640", b""),
            (9, 8, b"orphan", 1, none, b"lost cat", b"", b""),
        ]))
        s.put(t, "texts.qix", index_file([
            (i, 0 if i < 4 else i // 4, b"file%d.dat" % i, i * 100, b"T" if i % 3 == 0 else none,
             b"comment %d about dogs" % i if i % 2 else b"", b"", b"cached text number %d" % i if i % 3 == 0 else b"")
            for i in range(1, 40)
        ]))


def make_regressions(s):
    """Inputs that once made a reader fail, run by the smoke check only (too large
    to steer the mutations of the long runs)."""
    t = "fuzz_archive_gz"
    if s.wanted(t):
        # A valid gzip file whose stored name holds 32 767 folders: the folder map
        # once keyed each folder by its whole path and took over 1 GB for it.
        name = b"a/" * 32767
        compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
        body = compressor.compress(b"") + compressor.flush()
        folder = REGRESSIONS / t
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "deep-folders.gz").write_bytes(b"\x1f\x8b\x08\x08" + le(UNIX_TIME, 4) + b"\x00\x03" + name + b"\0"
                                                + body + le(zlib.crc32(b""), 4) + le(0, 4))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--only", nargs="*", default=[], help="targets to remake (default: all)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="qrb-seeds-") as work:
        s = Seeds(Path(work), set(args.only))
        make_archives(s)
        make_images(s)
        make_info(s)
        make_index(s)
        make_regressions(s)
    total = sum(p.stat().st_size for p in SEEDS.rglob("*") if p.is_file())
    print(f"seeds in {SEEDS}: {total} bytes")


if __name__ == "__main__":
    main()
