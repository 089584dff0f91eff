#!/usr/bin/python3
"""Writes the small files of rules/tests/fixtures/built/: the variants no
Debian package holds (bitmaps with 12-, 52-, 56- and 108-byte headers, a
GIF without colour tables, a PNG with iTXt chunks, a big-endian pcap,
big-endian Mach-O objects)
and the files made
by a format's own tool (SQLite databases, FAT file systems, partition tables, an ISO 9660
image, TIFF layouts, a MIDI file,
a BGZF file) or by Pillow (an icon of PNG images), and a cursor and a
gzip member with every optional field packed with struct.

    make_built.py DIRECTORY [NAME...]

The bitmaps are packed with struct as the format's documents lay them
out; the GIF and PNG start from Pillow's own output; the databases are
written by the sqlite3 tool (Debian package sqlite3), the FAT images by
mkfs.fat (dosfstools), the partition tables by sfdisk (fdisk) and
sgdisk (gdisk), the ISO 9660 image by genisoimage,
the BigTIFF and the two-page TIFF by tiffcp (libtiff-tools) from real
files, the MIDI file by csvmidi (midicsv), the Java class files by
javac (openjdk-17-jdk-headless), the MP4 and QuickTime files by ffmpeg.
Run once; the files
are kept in the tree, so the tests do not depend on this script.
"""
import io
import os
import struct
import subprocess
import sys

SAMPLES = os.path.dirname(os.path.abspath(__file__)) + "/../fixtures/samples/"


def sample(name):
    # The bytes of a real file below fixtures/samples, to be changed.
    with open(SAMPLES + name, "rb") as f:
        return bytearray(f.read())


def bmp(header, palette, pixels):
    offbits = 14 + len(header) + len(palette)
    size = offbits + len(pixels)
    return (struct.pack("<2sIHHI", b"BM", size, 0, 0, offbits) + header +
            palette + pixels)


def core_1bit():
    # OS/2 1.x: 12-byte header, 3-byte palette entries, 2 x 2 pixels of one
    # bit, rows padded to four bytes.
    header = struct.pack("<IHHHH", 12, 2, 2, 1, 1)
    palette = bytes([0, 0, 0, 255, 255, 255])
    pixels = bytes([0x80, 0, 0, 0, 0x40, 0, 0, 0])
    return bmp(header, palette, pixels)


def info(size, width, height, bits, compression, image_size, extra):
    return struct.pack("<IiiHHIIiiII", size, width, height, 1, bits,
                       compression, image_size, 2835, 2835, 0, 0) + extra


def v2_16bit():
    # 52 bytes: the 40-byte fields and the red, green and blue masks of a
    # 5-6-5 pixel.
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    pixels = struct.pack("<HHHH", 0xF800, 0x07E0, 0x001F, 0xFFFF)
    return bmp(info(52, 2, 2, 16, 3, len(pixels), masks), b"", pixels)


def v3_32bit():
    # 56 bytes: the masks with alpha, one row of two pixels.
    masks = struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF,
                        0xFF000000)
    pixels = struct.pack("<II", 0x80FF0000, 0xFF0000FF)
    return bmp(info(56, 2, -1, 32, 3, len(pixels), masks), b"", pixels)


def v4_24bit():
    # 108 bytes: masks (unused for 24 bits), sRGB colour space, no end
    # points or gamma; rows of 6 bytes padded to 8.
    extra = struct.pack("<IIII", 0, 0, 0, 0) + b"BGRs" + bytes(36) + \
        struct.pack("<III", 0, 0, 0)
    pixels = bytes([0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255,
                    0, 0])
    return bmp(info(108, 2, 2, 24, 0, len(pixels), extra), b"", pixels)


def gif_without_tables():
    # Pillow writes a global colour table; this keeps its LZW data and
    # drops the table, so the blocks follow the screen descriptor.
    from PIL import Image
    im = Image.new("P", (2, 2), 1)
    im.putpalette([0, 0, 0, 255, 255, 255])
    out = io.BytesIO()
    im.save(out, "GIF", comment=b"built without colour tables")
    data = bytearray(out.getvalue())
    flags = data[10]
    table = 3 * (2 << (flags & 7)) if flags & 0x80 else 0
    data[10] = 0
    return bytes(data[:13] + data[13 + table:])


def png_with_itxt():
    from PIL import Image, PngImagePlugin
    im = Image.new("L", (1, 1), 128)
    meta = PngImagePlugin.PngInfo()
    meta.add_itxt("Title", "Gallery", "en", "Title")
    meta.add_itxt("Comment", "compressed text " * 8, "", "", zip=True)
    out = io.BytesIO()
    im.save(out, "PNG", pnginfo=meta)
    return out.getvalue()


def sqlite(sql):
    # The sqlite3 tool writes the database; its bytes are the result.
    path = "/tmp/make_built.%d.db" % os.getpid()
    for leftover in (path, path + "-wal", path + "-shm"):
        if os.path.exists(leftover):
            os.remove(leftover)
    subprocess.run(["sqlite3", path, sql], check=True, capture_output=True)
    data = open(path, "rb").read()
    os.remove(path)
    return data


def sqlite_index():
    # 1024-byte pages: a table of 300 rows and an index over two columns,
    # so both have interior pages.
    return sqlite(
        "PRAGMA page_size=1024; CREATE TABLE book(id INTEGER PRIMARY KEY,"
        " title TEXT, year INT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL"
        " SELECT i+1 FROM n WHERE i<300) INSERT INTO book(title,year)"
        " SELECT 'Title number ' || i || ' of the shelf', 1900+i%120 FROM n;"
        " CREATE INDEX book_year ON book(year, title);"
        " PRAGMA user_version=7;")


def sqlite_wal():
    # 512-byte pages, UTF-16le text, write-ahead log (versions 2), an
    # application id; deleted rows leave freelist pages, a 3000-byte blob
    # overflow pages.
    return sqlite(
        "PRAGMA page_size=512; PRAGMA encoding='UTF-16le';"
        " PRAGMA journal_mode=WAL; PRAGMA application_id=1096175955;"
        " CREATE TABLE note(t TEXT); WITH RECURSIVE n(i) AS (SELECT 1"
        " UNION ALL SELECT i+1 FROM n WHERE i<200) INSERT INTO note"
        " SELECT printf('note %d %08X', i, i*2654435761 % 4294967296)"
        " FROM n; DELETE FROM note WHERE rowid>80;"
        " CREATE TABLE big(b BLOB); INSERT INTO big VALUES(zeroblob(3000));")


def udp_frame(payload):
    # Ethernet, IPv4 (no checksum) and UDP from 10.0.0.1:5353 to
    # 10.0.0.2:53.
    udp = struct.pack(">HHHH", 5353, 53, 8 + len(payload), 0) + payload
    ip = struct.pack(">BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 1, 0, 64, 17,
                     0, bytes([10, 0, 0, 1]), bytes([10, 0, 0, 2]))
    return bytes(6) + bytes([2, 0, 0, 0, 0, 1]) + b"\x08\x00" + ip + udp


def pcap_msb_nano():
    # What a big-endian machine writes: magic A1 B2 3C 4D (nanoseconds),
    # every number most significant byte first; a snap length of 48 cuts
    # the second packet, the third has no bytes captured.
    out = struct.pack(">IHHiIII", 0xA1B23C4D, 2, 4, 0, 0, 48, 1)
    packets = [(1700000000, 123456789, udp_frame(b"query one")),
               (1700000001, 999999999, udp_frame(b"x" * 40)),
               (1700000002, 5, b"")]
    for seconds, nanos, frame in packets:
        captured = frame[:48]
        out += struct.pack(">IIII", seconds, nanos, len(captured),
                           len(frame) or 60) + captured
    return out


def pe_dos_only():
    # A DOS program: "MZ", a 64-byte header whose last field points at
    # its own code, which holds no "PE" signature.
    header = struct.pack("<2s13H8s2H20sI", b"MZ", 0x50, 1, 0, 4, 0, 0xFFFF,
                         0, 0xB8, 0, 0, 0, 0x40, 0, bytes(8), 0, 0,
                         bytes(20), 64)
    code = bytes([0xB4, 0x4C, 0xCD, 0x21]) + bytes(12)  # mov ah,4Ch; int 21h
    return header + code


def fat(head, options, kib):
    # mkfs.fat formats an image of KIB KiB; the first HEAD bytes (boot
    # sector, FSInfo, the backup boot sector, the FATs' start) are kept.
    path = "/tmp/make_built.%d.img" % os.getpid()
    if os.path.exists(path):
        os.remove(path)
    subprocess.run(["mkfs.fat", "-C", "--invariant"] + options +
                   [path, str(kib)], check=True, capture_output=True)
    data = open(path, "rb").read()[:head]
    os.remove(path)
    return data


def disk(mib, head, command, script=None):
    # A partitioning tool writes the table on an empty disk image of MIB
    # MiB; the first HEAD bytes are kept.
    path = "/tmp/make_built.%d.disk" % os.getpid()
    with open(path, "wb") as f:
        f.truncate(mib << 20)
    subprocess.run(command + [path], input=script, text=True, check=True,
                   capture_output=True)
    data = open(path, "rb").read()[:head]
    os.remove(path)
    return data


def mbr():
    # sfdisk: a DOS table with an active Linux partition, an NTFS and an
    # EFI one, the fourth entry empty.
    return disk(64, 1024, ["sfdisk"], "label: dos\nlabel-id: 0x5ca1ab1e\n"
                "2048,20480,83,*\n22528,40960,7\n63488,,ef\n")


def gpt():
    # sgdisk: a protective MBR, the GPT header and 128 entries, two used:
    # an EFI system partition and a Linux one with the legacy BIOS
    # bootable attribute.
    return disk(4, 17408, [
        "sgdisk", "-o", "-U", "11111111-2222-3333-4444-555555555555",
        "-n", "1:2048:4095", "-t", "1:ef00", "-c", "1:EFI system",
        "-u", "1:AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE",
        "-n", "2:4096:6143", "-t", "2:8300", "-c", "2:Linux root",
        "-u", "2:12345678-1234-1234-1234-123456789ABC", "-A", "2:set:2"])


def iso9660():
    # genisoimage: a plain ISO 9660 image of two files, one in a
    # directory, every identifier set, no Joliet, no padding.
    tree = "/tmp/make_built.%d.tree" % os.getpid()
    os.makedirs(tree + "/DOCS")
    open(tree + "/README.TXT", "w").write("hello\n")
    open(tree + "/DOCS/NOTE.TXT", "w").write("note\n")
    path = tree + ".iso"
    subprocess.run(["genisoimage", "-quiet", "-no-pad", "-o", path,
                    "-V", "GALLERY_DISC", "-volset", "GALLERYSET",
                    "-publisher", "THE GALLERY", "-p", "GENISOIMAGE",
                    "-A", "VEXLOR TESTS", "-sysid", "LINUX", tree],
                   check=True, capture_output=True)
    data = open(path, "rb").read()
    subprocess.run(["rm", "-r", tree, path], check=True)
    return data


def tiffcp(options, *inputs):
    # libtiff's tiffcp rewrites real TIFF files in another layout.
    path = "/tmp/make_built.%d.tif" % os.getpid()
    subprocess.run(["tiffcp"] + options + [SAMPLES + "tiff/" + name
                                           for name in inputs] + [path],
                   check=True, capture_output=True)
    data = open(path, "rb").read()
    os.remove(path)
    return data


def midi():
    # midicsv's csvmidi writes a format 0 file of one track from its CSV
    # text; the notes use running status.
    csv = ("0, 0, Header, 0, 1, 96\n1, 0, Start_track\n"
           "1, 0, Title_t, \"gallery\"\n1, 0, Tempo, 500000\n"
           "1, 0, Program_c, 0, 19\n1, 0, Note_on_c, 0, 60, 90\n"
           "1, 96, Note_on_c, 0, 60, 0\n1, 96, Note_on_c, 0, 64, 90\n"
           "1, 480, Note_off_c, 0, 64, 0\n1, 480, End_track\n"
           "0, 0, End_of_file\n")
    done = subprocess.run(["csvmidi"], input=csv.encode(), check=True,
                          capture_output=True)
    return done.stdout


def ico_png():
    # Pillow writes each size of an icon as a PNG image.
    from PIL import Image
    im = Image.new("RGBA", (48, 48), (200, 30, 30, 255))
    for x in range(48):
        im.putpixel((x, x), (0, 0, 0, 0))
    out = io.BytesIO()
    im.save(out, "ICO", sizes=[(16, 16), (32, 32), (48, 48)])
    return out.getvalue()


def cur_bmp():
    # A cursor of one 8 x 8 image, 1 bit a pixel, hot spot (3, 4): the
    # bitmap's header with the height doubled for the AND mask, a palette
    # of two colours, then the XOR and AND rows of 4 bytes.
    width = height = 8
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 1, 0,
                         2 * 4 * height, 0, 0, 2, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    xor = b"".join(bytes([0x80 >> (y % 8), 0, 0, 0]) for y in range(height))
    mask = bytes(4 * height)
    image = header + palette + xor + mask
    return (struct.pack("<HHH", 0, 2, 1) +
            struct.pack("<BBBBHHII", width, height, 2, 0, 3, 4, len(image),
                        6 + 16) + image)


def gzip_bgzf():
    # bgzip (tabix) writes blocks of the BGZF layout: each a gzip member
    # with an extra field "BC" holding the block's size.
    done = subprocess.run(["bgzip", "-c"], input=b"gallery line\n" * 40,
                          check=True, capture_output=True)
    return done.stdout


def gzip_all_fields():
    # No gzip tool writes a comment or a header CRC: the member is packed
    # with struct around zlib's raw deflate data, every flag but FTEXT
    # set.
    import zlib
    text = b"every optional field\n" * 4
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    body = packer.compress(text) + packer.flush()
    extra = b"Gl" + struct.pack("<H", 3) + b"abc"
    head = struct.pack("<BBBBIBB", 31, 139, 8, 4 | 8 | 16 | 2, 1700000000, 2,
                       3) + struct.pack("<H", len(extra)) + extra + \
        b"gallery.txt\0" + b"a comment\0"
    head += struct.pack("<H", zlib.crc32(head) & 0xFFFF)
    return head + body + struct.pack("<II", zlib.crc32(text), len(text))


def javac(name):
    # javac (openjdk-17-jdk-headless) compiles a module declaration (its
    # Module and Package constants) and a record (invokedynamic, method
    # handles of the getField kind, a Record attribute) for Java 17.
    import shutil
    import tempfile
    tree = tempfile.mkdtemp()
    os.makedirs(tree + "/gallery/shapes")
    with open(tree + "/module-info.java", "w") as f:
        f.write("module gallery.shapes {\n    exports gallery.shapes;\n"
                "    requires java.logging;\n}\n")
    with open(tree + "/gallery/shapes/Point.java", "w") as f:
        f.write("package gallery.shapes;\n\n"
                "public record Point(long x, double y) {\n"
                "    public static final long ORIGIN = 1L << 40;\n"
                "    public Point {\n"
                "        if (y != y) throw new IllegalArgumentException(\"NaN\");\n"
                "    }\n}\n")
    subprocess.run(["javac", "--release", "17", "-d", tree + "/out",
                    tree + "/module-info.java",
                    tree + "/gallery/shapes/Point.java"],
                   check=True, capture_output=True)
    data = open(tree + "/out/" + name, "rb").read()
    shutil.rmtree(tree)
    return data


def zip_descriptors():
    # Two entries whose sizes only the central directory and the
    # descriptors give (bit 3): the first's descriptor has no signature
    # and its CRC's first byte is "P", the second has a zip64 field in its
    # local header (sizes 0xFFFFFFFF there and 0 in the field, as Python's
    # zipfile writes to a stream), so its descriptor's sizes are of 8
    # bytes; an archive comment at the end of the file.
    import zlib
    first = next(b"x%d" % i for i in range(100000)
                 if zlib.crc32(b"x%d" % i) & 0xFF == 0x50)
    second = b"zip64 sizes"
    out = b""
    central = b""
    for name, data, zip64 in ((b"one.txt", first, False),
                              (b"two.txt", second, True)):
        crc = zlib.crc32(data)
        offset = len(out)
        extra = struct.pack("<HHQQ", 1, 16, 0, 0) if zip64 else b""
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 45 if zip64 else 20,
                           8, 0, 0, 0x5A21, 0, *([0xFFFFFFFF] * 2 if zip64 else [0, 0]), len(name),
                           len(extra)) + name + extra + data
        if zip64:
            out += struct.pack("<IIQQ", 0x08074B50, crc, len(data), len(data))
        else:
            out += struct.pack("<III", crc, len(data), len(data))
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x031E,
                               45 if zip64 else 20, 8, 0, 0, 0x5A21, crc,
                               len(data), len(data), len(name), 0, 0, 0, 0,
                               0o100644 << 16, offset) + name
    comment = b"built: descriptors with and without their signature"
    return (out + central + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 2, 2,
                                        len(central), len(out), len(comment))
            + comment)


def tar_base256():
    # GNU tar's base-256 numbers: a size (1000) and an owner (3000000) that
    # start with 0x80, a time before 1970 (-86400) that starts with 0xFF;
    # then an ordinary member, and the two zero blocks.
    def base256(value, width):
        return bytes([0x80 if value >= 0 else 0xFF]) + (
            value % 256 ** (width - 1)).to_bytes(width - 1, "big")

    def header(name, mode, uid, size, mtime):
        h = bytearray(512)
        h[0:len(name)] = name
        h[100:108] = mode
        h[108:116] = uid
        h[116:124] = b"0000144\0"
        h[124:136] = size
        h[136:148] = mtime
        h[148:156] = b" " * 8
        h[156:157] = b"0"
        h[257:265] = b"ustar  \0"
        h[265:270] = b"alice"
        h[297:302] = b"staff"
        h[148:156] = b"%06o\0 " % sum(h)
        return bytes(h)

    first = header(b"big-owner.bin", b"0000644\0", base256(3000000, 8),
                   base256(1000, 12), base256(-86400, 12))
    second = header(b"plain.txt", b"0000600\0", b"0001750\0",
                    b"00000000005\0", b"14424212377\0")
    return (first + bytes(range(256)) * 3 + bytes(232) + bytes(24) +
            second + b"hello" + bytes(507) + bytes(1024))


def elf_program_headers_last():
    # A real executable whose program headers are moved to the end of the
    # file, behind the section headers and the sections' contents: the
    # header's PHOFF points there, the old place keeps its bytes.
    data = sample("elf/golang-1.19-src/gcc-386-freebsd-exec")
    phoff, = struct.unpack_from("<I", data, 28)
    phentsize, phnum = struct.unpack_from("<HH", data, 42)
    table = bytes(data[phoff:phoff + phentsize * phnum])
    data += bytes(-len(data) % 4)
    struct.pack_into("<I", data, 28, len(data))
    return bytes(data + table)


def macho_msb(wide):
    # A PowerPC object as a big-endian Mach-O writer lays it out: the
    # header, a segment with one section, the symbol table command, a UUID
    # and the dynamic linker's name; then the section's 8 bytes of code.
    ncmds = 4
    seg_cmd = 0x19 if wide else 0x1
    seg_size = (72 + 80) if wide else (56 + 68)
    name = b"/usr/lib/dyld".ljust(20 if wide else 16, b"\0")
    sizeofcmds = seg_size + 24 + 24 + 12 + len(name)
    header_size = 32 if wide else 28
    code_at = header_size + sizeofcmds
    if wide:
        header = struct.pack(">IiiIIIII", 0xFEEDFACF, 0x01000012, 0, 1,
                             ncmds, sizeofcmds, 0x2000, 0)
        seg = struct.pack(">II16sQQQQiiII", seg_cmd, seg_size, b"__TEXT",
                          0, 8, code_at, 8, 7, 7, 1, 0)
        sect = struct.pack(">16s16sQQIIIIIIII", b"__text", b"__TEXT", 0, 8,
                           code_at, 2, 0, 0, 0x80000400, 0, 0, 0)
    else:
        header = struct.pack(">IiiIIII", 0xFEEDFACE, 18, 0, 1, ncmds,
                             sizeofcmds, 0x2000)
        seg = struct.pack(">II16sIIIIiiII", seg_cmd, seg_size, b"__TEXT",
                          0, 8, code_at, 8, 7, 7, 1, 0)
        sect = struct.pack(">16s16sIIIIIIIII", b"__text", b"__TEXT", 0, 8,
                           code_at, 2, 0, 0, 0x80000400, 0, 0)
    symtab = struct.pack(">IIIIII", 0x2, 24, code_at + 8, 0, code_at + 8, 0)
    uuid = struct.pack(">II", 0x1B, 24) + bytes(range(16))
    dylinker = struct.pack(">III", 0xE, 12 + len(name), 12) + name
    code = struct.pack(">II", 0x38600000, 0x4E800020)  # li r3,0; blr
    return header + seg + sect + symtab + uuid + dylinker + code


def ffmpeg(args, suffix):
    # ffmpeg (Debian package ffmpeg) encodes a second or two of its own test
    # picture and tone; -bitexact keeps its version out of the file.
    path = "/tmp/make_built.%d%s" % (os.getpid(), suffix)
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y"] + args +
                   ["-fflags", "+bitexact", "-flags", "+bitexact", path],
                   check=True, capture_output=True)
    data = open(path, "rb").read()
    os.remove(path)
    return data


PICTURE = ["-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1"]
TONE = ["-f", "lavfi", "-i", "sine=frequency=440:duration=1"]


def mp4_faststart():
    # MPEG-4 video and AAC sound, the movie box before the media data.
    return ffmpeg(PICTURE + TONE + ["-c:v", "mpeg4", "-q:v", "10", "-c:a", "aac",
                                    "-b:a", "16k", "-movflags", "+faststart",
                                    "-metadata", "title=gallery"], ".mp4")


def mov_mjpeg():
    # QuickTime: brand "qt  ", a "wide" box, the media data before the movie.
    return ffmpeg(PICTURE + ["-c:v", "mjpeg", "-q:v", "20"], ".mov")


def mov_largesize():
    # The "wide" box of mov_mjpeg is the room ffmpeg keeps to turn the
    # media data's header into a 64-bit one: so turned, with struct (the
    # data stays where the sample tables say it is).
    data = mov_mjpeg()
    wide = data.index(b"wide") - 4
    size, = struct.unpack_from(">I", data, wide + 8)
    return data[:wide] + struct.pack(">I4sQ", 1, b"mdat", size + 8) + data[wide + 16:]


def mp4_mdat_to_end():
    # mp4_faststart's last box, the media data, with size 0: it runs to
    # the end of the file (struct).
    data = mp4_faststart()
    mdat = data.rindex(b"mdat") - 4
    return data[:mdat] + struct.pack(">I", 0) + data[mdat + 4:]


def m4a_aac():
    return ffmpeg(TONE + ["-c:a", "aac", "-b:a", "16k"], ".m4a")


def mp4_fragmented():
    # Fragments: an empty movie box, then a moof and mdat for each second.
    return ffmpeg(["-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=2",
                   "-c:v", "mpeg4", "-q:v", "10", "-g", "5", "-movflags",
                   "+frag_keyframe+empty_moov"], ".mp4")


def ismv_uuid():
    # Smooth Streaming: version 1 track and media headers, a uuid box in
    # each track fragment.
    return ffmpeg(["-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=2",
                   "-c:v", "mpeg4", "-q:v", "10", "-g", "5", "-f", "ismv"], ".ismv")


def pe_nt_in_dos_header():
    # A real program whose NT headers and section table are moved into
    # the DOS header, to offset 48: the DOS header's last field (offset
    # 60) is then the file header's symbol table pointer, set to 48.
    data = sample("pe/golang-1.19-src/gcc-386-mingw-no-symbols-exec")
    nt, = struct.unpack_from("<I", data, 60)
    sections, = struct.unpack_from("<H", data, nt + 6)
    optional, = struct.unpack_from("<H", data, nt + 20)
    length = 24 + optional + 40 * sections
    headers = bytes(data[nt:nt + length])
    data[48:48 + length] = headers
    data[48 + length:nt + length] = bytes(nt - 48)
    struct.pack_into("<I", data, 48 + 12, 48)
    return bytes(data)


def gif_animated():
    # gifsicle (Debian package gifsicle) joins two real one-pixel GIFs
    # into an animation: a loop count, a comment, a graphic control for
    # each frame (delay, disposal, transparency).
    gifs = SAMPLES + "gif/lazarus-src-2.2/"
    return subprocess.run(
        ["gifsicle", "--loopcount=0", "--comment", "made by gifsicle",
         "-d", "20", "--disposal=background", gifs + "s01i3p01.gif",
         "-d", "35", "--disposal=previous", "-t", "0",
         gifs + "s01i3p01.png.gif"], capture_output=True, check=True).stdout


def gif_plain_text():
    # A plain text extension (a grid of 8 x 8 pixel cells, text "Hi" in
    # colour 1 on 0) before a 1 x 1 image, packed with struct.
    return (b"GIF89a" + struct.pack("<HHBBB", 16, 8, 0x80, 0, 0) +
            bytes([0, 0, 0, 255, 255, 255]) +
            b"\x21\x01" + struct.pack("<BHHHHBBBB", 12, 0, 0, 16, 8, 8, 8, 1, 0) +
            b"\x02Hi\x00" +
            b"\x2C" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x4C\x01\x00" +
            b"\x3B")


FILES = {
    "bmp-core-1bit.bmp": core_1bit,
    "bmp-v2-16bit.bmp": v2_16bit,
    "bmp-v3-32bit.bmp": v3_32bit,
    "bmp-v4-24bit.bmp": v4_24bit,
    "gif-no-tables.gif": gif_without_tables,
    "gif-animated.gif": gif_animated,
    "gif-plain-text.gif": gif_plain_text,
    "png-itxt.png": png_with_itxt,
    "sqlite-1k-index.db": sqlite_index,
    "sqlite-wal-utf16-free.db": sqlite_wal,
    "pcap-msb-nano.pcap": pcap_msb_nano,
    "pe-dos-only.exe": pe_dos_only,
    "fat12-floppy.img": lambda: fat(8192, ["-F", "12", "-n", "FLOPPY12",
                                           "-i", "12345678"], 360),
    "fat16.img": lambda: fat(8192, ["-F", "16", "-s", "1", "-n", "DISK16",
                                    "-i", "0BADF00D", "-h", "63"], 4200),
    "fat32.img": lambda: fat(65536, ["-F", "32", "-s", "1", "-n", "SYSTEM32",
                                     "-i", "CAFEF00D"], 34000),
    "fat32-4k-sectors.img": lambda: fat(32768, ["-F", "32", "-S", "4096",
                                                "-s", "1", "-n", "BIGSECT",
                                                "-i", "0000BEEF"], 300000),
    "mbr-dos.img": mbr,
    "mbr-gpt.img": gpt,
    "iso9660-plain.iso": iso9660,
    "tiff-big.tif": lambda: tiffcp(
        ["-8"], "golang-golang-x-image-dev/bw-packbits.tiff"),
    "tiff-mm-two-pages.tif": lambda: tiffcp(
        ["-B"], "golang-golang-x-image-dev/bw-packbits.tiff",
        "golang-golang-x-image-dev/bw-uncompressed.tiff"),
    "midi-format0.mid": midi,
    "ico-png.ico": ico_png,
    "cur-1bit.cur": cur_bmp,
    "gzip-bgzf.gz": gzip_bgzf,
    "gzip-all-fields.gz": gzip_all_fields,
    "class-module-info.class": lambda: javac("module-info.class"),
    "class-record-point.class": lambda: javac("gallery/shapes/Point.class"),
    "mp4-faststart.mp4": mp4_faststart,
    "mp4-mdat-to-end.mp4": mp4_mdat_to_end,
    "mp4-fragmented.mp4": mp4_fragmented,
    "mov-mjpeg.mov": mov_mjpeg,
    "mov-largesize.mov": mov_largesize,
    "m4a-aac.m4a": m4a_aac,
    "ismv-uuid.ismv": ismv_uuid,
    "zip-descriptors.zip": zip_descriptors,
    "tar-base256.tar": tar_base256,
    "elf-program-headers-last": elf_program_headers_last,
    "macho-ppc-msb.o": lambda: macho_msb(False),
    "macho-ppc64-msb.o": lambda: macho_msb(True),
    "pe-nt-in-dos-header.exe": pe_nt_in_dos_header,
}

if __name__ == "__main__":
    only = sys.argv[2:]
    for name, make in FILES.items():
        if only and name not in only:
            continue
        with open(sys.argv[1] + "/" + name, "wb") as f:
            f.write(make())
