#!/usr/bin/python3
"""Independent readers for the gallery's sample files.

    read_sample.py FORMAT FILE

prints what an independent library sees in FILE, one value a line:

    PATH<TAB>VALUE

PATH names the field as the gallery's rule file labels it, the labels of
the enclosing RECORDs first (CHUNK.FMT.CHANNELS); a label may carry an
instance number, BLOCK(2).NAME, when the value belongs to that instance.
VALUE is a decimal integer, a text in double quotes (the bytes as the
listing shows text), or octal:N for a field that holds N as octal text.
The values come in file order, so a listing that shows them shows them
in this order.

The values come from the Python standard library (zipfile, tarfile,
wave, struct, sqlite3, gzip), gzip, readelf, pefile (python3-pefile), dpkt
(python3-dpkt), minfo (mtools), sfdisk (fdisk), isoinfo (genisoimage),
tiffinfo (libtiff-tools), midicsv, javap (openjdk-17-jdk-headless), mutagen
(python3-mutagen), djpeg (libjpeg-turbo-progs), llvm-objdump (llvm) and
Pillow (python3-pil), never from
the rule files. Exit status 2 with a message when a reader this format needs is
missing, so that a test can skip rather than fail.
"""
import importlib
import os
import struct
import subprocess
import sys


def out(path, value):
    if isinstance(value, (bytes, bytearray)):
        value = quote(value)
    print("%s\t%s" % (path, value))


def quote(raw):
    text = ""
    for b in raw:
        if b == 0x5C:
            text += "\\\\"
        elif b == 0x22:
            text += '\\"'
        elif 32 <= b <= 126:
            text += chr(b)
        else:
            text += "\\x%02X" % b
    return '"' + text + '"'


def missing(what):
    sys.stderr.write("independent reader missing: %s\n" % what)
    sys.exit(2)


def library(module, name, package):
    # A reader that is a Python library, imported; missing where it is not
    # installed for this Python.
    try:
        return importlib.import_module(module)
    except ImportError:
        missing("%s (Debian package %s) for /usr/bin/python3" % (name, package))


def tool(args, package, check=True, **env):
    # A reader program's finished run, its output as text, in the C locale
    # and with `env` added to the environment; missing where the program
    # is not installed.
    try:
        return subprocess.run(args, capture_output=True, text=True,
                              check=check,
                              env=dict(os.environ, LC_ALL="C", **env))
    except FileNotFoundError:
        missing("%s (Debian package %s)" % (args[0], package))


def pillow():
    return library("PIL.Image", "Pillow", "python3-pil")


# BMP: Pillow for the picture's size, compression, palette, the start of
# the pixels, the length of a row and the rows' order; struct for the
# header fields Pillow does not keep, and for all of a header Pillow does
# not read (52 and 56 bytes).
class StructBitmap:
    def __init__(self, data):
        dib, w, h, _planes, bits, comp = struct.unpack_from("<IiiHHI", data, 14)
        offbits = struct.unpack_from("<I", data, 10)[0]
        self.size = (w, abs(h))
        stride = (w * bits + 31) // 32 * 4
        self.tile = [(None, None, offbits, (None, stride, -1 if h > 0 else 1))]
        self.info = {"compression": comp}
        self.mode = "P" if bits <= 8 else "RGB"
        self.palette_bytes = data[14 + dib:offbits]

    def getpalette(self):
        p = self.palette_bytes
        return [p[i + j] for i in range(0, len(p) - 3, 4) for j in (2, 1, 0)]


def read_bmp(path):
    Image = pillow()
    data = open(path, "rb").read()
    try:
        im = Image.open(path)
    except OSError:
        im = StructBitmap(data)
    # The tile goes when the palette is read: keep what it says first.
    pixels_at = im.tile[0][2]
    stride = im.tile[0][3][1]
    bottom_up = im.tile[0][3][2] < 0
    size, offbits = struct.unpack_from("<I4xI", data, 2)
    out("FILEHEADER.TYPE", data[0:2])
    out("FILEHEADER.SIZE", size)
    out("FILEHEADER.OFFBITS", pixels_at)
    dib = struct.unpack_from("<I", data, 14)[0]
    out("INFO.SIZE", dib)
    clr_used = 0
    compression = 0
    if dib == 12:
        w, h, planes, bits = struct.unpack_from("<HHHH", data, 18)
        out("INFO.CORE.WIDTH", im.size[0])
        out("INFO.CORE.HEIGHT", im.size[1])
        out("INFO.CORE.PLANES", planes)
        out("INFO.CORE.BITCOUNT", bits)
        entry = 3
    else:
        w, h, planes, bits = struct.unpack_from("<iiHH", data, 18)
        out("INFO.WIDTH", im.size[0])
        # Pillow keeps the height's sign as the row order of its tile.
        out("INFO.HEIGHT", im.size[1] if bottom_up else -im.size[1])
        out("INFO.PLANES", planes)
        out("INFO.BITCOUNT", bits)
        entry = 4
        if dib >= 40:
            image_size, clr_used = struct.unpack_from("<4xI8xI", data, 30)
            compression = im.info["compression"]
            out("INFO.COMPRESSION", compression)
            out("INFO.IMAGESIZE", image_size)
            out("INFO.CLRUSED", clr_used)
        if dib >= 52:
            for i, name in enumerate(("REDMASK", "GREENMASK", "BLUEMASK")):
                out("INFO." + name, struct.unpack_from("<I", data, 54 + 4 * i)[0])
        if dib >= 56:
            out("INFO.ALPHAMASK", struct.unpack_from("<I", data, 66)[0])
    # The table: CLRUSED entries, else all that up to 8 bits allow; no
    # more than fit before the pixels.
    table = 14 + dib + (12 if dib == 40 and compression == 3 else
                        16 if dib == 40 and compression == 6 else 0)
    colours = clr_used or (1 << bits if bits <= 8 else 0)
    if table + colours * entry > offbits:
        colours = max(0, (offbits - table) // entry)
    pal = im.getpalette() or [] if im.mode == "P" else []
    label = "TRIPLE" if entry == 3 else "COLOR"
    for i in range(colours):
        if entry == 3 or 3 * i + 3 > len(pal):
            # Pillow keeps a two-colour core table only as mode "1".
            b, g, r = data[table + entry * i:table + entry * i + 3]
        else:
            r, g, b = pal[3 * i:3 * i + 3]
        out(label + ".BLUE", b)
        out(label + ".GREEN", g)
        out(label + ".RED", r)
    if compression in (0, 3, 6):
        for row in range(im.size[1]):
            out("ROW.Y", im.size[1] - 1 - row if bottom_up else row)
            out("ROW.PIXELS", pixels_at + row * stride)
    else:
        out("PIXELS", pixels_at)


# WAVE: struct walks the chunks; the wave module confirms the PCM format
# where it can read the file (it refuses WAVE_FORMAT_EXTENSIBLE).
def read_wav(path):
    import wave
    data = open(path, "rb").read()
    # RIFX: every number most significant byte first.
    o = ">" if data[0:4] == b"RIFX" else "<"
    out("RIFF.ID", data[0:4])
    out("RIFF.SIZE", struct.unpack_from(o + "I", data, 4)[0])
    out("RIFF.FORMAT", data[8:12])
    pos = 12
    while pos + 8 <= len(data):
        cid, size = struct.unpack_from(o + "4sI", data, pos)
        out("CHUNK.ID", cid)
        out("CHUNK.SIZE", size)
        body = pos + 8
        if cid == b"fmt ":
            read_wav_fmt(path, data, body, size, o)
        elif cid == b"fact":
            out("CHUNK.FACT.SAMPLES", struct.unpack_from(o + "I", data, body)[0])
        elif cid == b"data":
            out("CHUNK.DATA", body)
        elif cid == b"LIST":
            out("CHUNK.LIST.TYPE", data[body:body + 4])
            item = body + 4
            while item + 8 <= body + size:
                iid, isize = struct.unpack_from("<4sI", data, item)
                out("CHUNK.LIST.ITEM.ID", data[item:item + 4])
                out("CHUNK.LIST.ITEM.SIZE", isize)
                text = data[item + 8:item + 8 + isize].split(b"\0")[0]
                out("CHUNK.LIST.ITEM.VALUE.TEXT", text)
                item += 8 + isize + (isize & 1)
        pos = body + size + (size & 1)


def read_wav_fmt(path, data, body, size, o):
    import wave
    tag, channels, rate, byterate, align, bits = struct.unpack_from(
        o + "HHIIHH", data, body)
    # The wave module reads PCM RIFF files only.
    if tag == 1 and o == "<":
        with wave.open(path, "rb") as w:
            channels, rate = w.getnchannels(), w.getframerate()
            align = w.getsampwidth() * channels
    out("CHUNK.FMT.FORMATTAG", tag)
    out("CHUNK.FMT.CHANNELS", channels)
    out("CHUNK.FMT.SAMPLERATE", rate)
    out("CHUNK.FMT.BYTERATE", byterate)
    out("CHUNK.FMT.BLOCKALIGN", align)
    out("CHUNK.FMT.BITS", bits)
    if size >= 18:
        ext = struct.unpack_from(o + "H", data, body + 16)[0]
        out("CHUNK.FMT.EXTSIZE", ext)
        if ext >= 22:
            valid, mask, sub = struct.unpack_from(o + "HIH", data, body + 18)
            out("CHUNK.FMT.EXTENSIBLE.VALIDBITS", valid)
            out("CHUNK.FMT.EXTENSIBLE.CHANNELMASK", mask)
            out("CHUNK.FMT.EXTENSIBLE.SUBFORMAT", sub)


# ZIP: zipfile reads the central directory; the local headers are read
# with struct at the offsets the central directory gives.
def read_zip(path):
    import zipfile
    data = open(path, "rb").read()
    zf = zipfile.ZipFile(path)
    infos = sorted(zf.infolist(), key=lambda i: i.header_offset)
    # zipfile's offsets count any bytes before the archive (a
    # self-extractor's program).
    for info in infos:
        read_zip_local(data, info, info.header_offset)
    pos = zf.start_dir
    for info in zf.infolist():
        pos = read_zip_central(data, pos, info)
    eocd = data.rfind(b"PK\x05\x06")
    if b"PK\x06\x06" in data:
        z = data.find(b"PK\x06\x06")
        entries, cd_size, cd_offset = struct.unpack_from("<32xQQQ", data, z)
        out("SIG", 0x06064B50)
        out("ZIP64END.ENTRIES", entries)
        out("ZIP64END.CDSIZE", cd_size)
        out("ZIP64END.CDOFFSET", cd_offset)
        out("SIG", 0x07064B50)
        out("ZIP64LOCATOR.OFFSET", z)
    disk, cd_disk, on_disk, entries, cd_size, cd_offset, clen = \
        struct.unpack_from("<HHHHIIH", data, eocd + 4)
    out("SIG", 0x06054B50)
    out("EOCD.ENTRIES", entries)
    out("EOCD.CDSIZE", cd_size)
    out("EOCD.CDOFFSET", cd_offset)
    out("EOCD.COMMENTLEN", len(zf.comment))


def zip_text(flags, label, raw):
    """A name or comment: UTF-8 text when bit 11 says so."""
    return ("UTF8" + label if flags & 0x800 else label), raw


def read_zip_local(data, info, o):
    (version, flags, method, _time, _date, crc, csize, usize, nlen,
     xlen) = struct.unpack_from("<HHHHHIIIHH", data, o + 4)
    # The local header may differ from the central one (a zip64 writer
    # may put version 20 here and 45 there): its own fields, by struct.
    out("SIG", 0x04034B50)
    out("LOCAL.VERSION", version)
    out("LOCAL.FLAGS", flags)
    out("LOCAL.METHOD", method)
    out("LOCAL.CRC", crc if flags & 8 else info.CRC)
    out("LOCAL.CSIZE", csize)
    out("LOCAL.USIZE", usize)
    out("LOCAL.NAMELEN", nlen)
    out("LOCAL.EXTRALEN", xlen)
    label, name = zip_text(flags, "NAME", data[o + 30:o + 30 + nlen])
    out("LOCAL." + label, name)
    extra = data[o + 30 + nlen:o + 30 + nlen + xlen]
    zip64 = False
    while len(extra) >= 4:
        fid, flen = struct.unpack_from("<HH", extra)
        out("LOCAL.EXTRAS.FIELD.ID", fid)
        if fid == 1:
            # The local header's own sizes: 0 where a descriptor has them.
            zip64 = True
            field_usize, field_csize = struct.unpack_from("<QQ", extra, 4)
            out("LOCAL.EXTRAS.FIELD.ZIP64.USIZE", field_usize)
            out("LOCAL.EXTRAS.FIELD.ZIP64.CSIZE", field_csize)
        extra = extra[4 + flen:]
    body = o + 30 + nlen + xlen
    if info.compress_size:
        out("LOCAL.DATA", body)
    if flags & 8:
        # The descriptor: zipfile's CRC and sizes, 8-byte sizes after a
        # zip64 field; its signature when the bytes hold it.
        at = body + info.compress_size
        d = "LOCAL.DESCRIPTOR."
        if data[at:at + 4] == b"PK\x07\x08" and info.CRC != 0x08074B50:
            out(d + "SIG", 0x08074B50)
        out(d + "CRC", info.CRC)
        z = d + "ZIP64." if zip64 else d
        out(z + "CSIZE", info.compress_size)
        out(z + "USIZE", info.file_size)


def zip32(field, value):
    return field if field == 0xFFFFFFFF else value


def read_zip_central(data, pos, info):
    # zipfile gives the real sizes and offset; the header's own 4-byte
    # fields hold 0xFFFFFFFF when the zip64 extra field has them.
    (madeby, version, flags, method, _time, _date, crc, csize, usize, nlen,
     xlen, clen, _disk, _iattr, eattr, offset) = struct.unpack_from(
        "<HHHHHHIIIHHHHHII", data, pos + 4)
    out("SIG", 0x02014B50)
    out("CENTRAL.MADEBY", info.create_system << 8 | info.create_version)
    out("CENTRAL.VERSION", info.extract_version)
    out("CENTRAL.FLAGS", info.flag_bits)
    out("CENTRAL.METHOD", info.compress_type)
    out("CENTRAL.CRC", info.CRC)
    out("CENTRAL.CSIZE", zip32(csize, info.compress_size))
    out("CENTRAL.USIZE", zip32(usize, info.file_size))
    out("CENTRAL.EXTATTR", info.external_attr)
    # The header's own offset: zipfile's counts bytes before the archive.
    out("CENTRAL.OFFSET", offset)
    out("CENTRAL.SYSTEM", info.create_system)
    label, name = zip_text(info.flag_bits, "NAME", info.orig_filename.encode(
        "utf-8" if info.flag_bits & 0x800 else "cp437"))
    out("CENTRAL." + label, name)
    zip64 = "CENTRAL.EXTRAS.FIELD.ZIP64."
    if usize == 0xFFFFFFFF:
        out(zip64 + "USIZE", info.file_size)
    if csize == 0xFFFFFFFF:
        out(zip64 + "CSIZE", info.compress_size)
    if offset == 0xFFFFFFFF:
        out(zip64 + "OFFSET", info.header_offset)
    if info.comment:
        label, comment = zip_text(info.flag_bits, "COMMENT", info.comment)
        out("CENTRAL." + label, comment)
    return pos + 46 + nlen + xlen + clen


# ELF: readelf's view of the file header, the program headers (with an
# interpreter's path), the section headers with their names, each string
# table's strings (-p), each symbol table's symbols (-s) and the dynamic
# section's entries (-d); a section of any other kind is a dump that
# starts at its offset.
def readelf(path, *args):
    return tool(["readelf", "-W"] + list(args) + [path], "binutils").stdout


def read_elf(path):
    text = readelf(path, "-h", "-l", "-S")
    head = {}
    for line in text.split("\n"):
        if ":" in line and line.startswith("  ") and not line.startswith("  ["):
            key, _, value = line.strip().partition(":")
            # "Version" comes twice: the identification byte, then the
            # header's own field; the later one wins.
            head[key] = value.strip()
    magic = bytes(int(b, 16) for b in head["Magic"].split())
    bits = 32 if head["Class"] == "ELF32" else 64
    out("IDENT.MAGIC", magic[1:4])
    out("IDENT.CLASS", magic[4])
    out("IDENT.DATA", magic[5])
    out("IDENT.VERSION", magic[6])
    out("IDENT.OSABI", magic[7])
    h = "HEADER%d." % bits
    types = {"NONE": 0, "REL": 1, "EXEC": 2, "DYN": 3, "CORE": 4}
    out(h + "TYPE", types[head["Type"].split()[0]])
    out(h + "VERSION", int(head["Version"], 16))
    out(h + "ENTRY", int(head["Entry point address"], 16))
    out(h + "PHOFF", first_int(head["Start of program headers"]))
    out(h + "SHOFF", first_int(head["Start of section headers"]))
    out(h + "FLAGS", int(head["Flags"].split(",")[0], 16))
    out(h + "EHSIZE", first_int(head["Size of this header"]))
    out(h + "PHENTSIZE", first_int(head["Size of program headers"]))
    out(h + "PHNUM", first_int(head["Number of program headers"]))
    out(h + "SHENTSIZE", first_int(head["Size of section headers"]))
    out(h + "SHNUM", first_int(head["Number of section headers"]))
    out(h + "SHSTRNDX", first_int(head["Section header string table index"]))
    read_elf_programs(text, "PROGRAM%d." % bits, bits)
    sections = elf_sections(text)
    symbols = elf_symbols(readelf(path, "-s")) if any(
        x["type"] in ("SYMTAB", "DYNSYM") for x in sections) else []
    s = "SECTION%d." % bits
    names = first_int(head["Section header string table index"])
    if 0 < names < len(sections):
        out(s + "SHSTRTAB", sections[names]["offset"])
    for x in sections:
        if x["type"] in SECTION_TYPES:
            out(s + "TYPE", SECTION_TYPES[x["type"]])
        if x["flags"] is not None:
            out(s + "FLAGS", x["flags"])
        for key in ("ADDR", "OFFSET", "SIZE", "LINK", "INFO", "ADDRALIGN",
                    "ENTSIZE"):
            out(s + key, x[key.lower()])
        if 0 < names < len(sections):
            out(s + "NAME", x["name"].encode())
        if x["type"] in ("NULL", "NOBITS") or x["size"] == 0:
            continue
        if x["type"] == "STRTAB":
            for string in elf_strings(path, x["index"]):
                out(s + "STRING.TEXT", string)
        elif x["type"] == "DYNAMIC" and x["entsize"] >= bits // 4:
            for tag, value in elf_dynamic(path):
                out(s + "DYNAMIC.TAG", tag)
                if value is not None:
                    out(s + "DYNAMIC.VALUE", value)
        elif x["type"] in ("SYMTAB", "DYNSYM") and \
                x["entsize"] >= (16 if bits == 32 else 24) and \
                0 < x["link"] < len(sections):
            out(s + "STRTAB", sections[x["link"]]["offset"])
            read_elf_symbols(s + "SYMBOL.", symbols.pop(0), bits,
                             x["type"] == "DYNSYM")
        else:
            if x["type"] in ("SYMTAB", "DYNSYM"):
                symbols.pop(0)
            out(s + "DATA", x["offset"])


def first_int(text):
    return int(text.split()[0], 0)


PROGRAM_TYPES = {"NULL": 0, "LOAD": 1, "DYNAMIC": 2, "INTERP": 3, "NOTE": 4,
                 "SHLIB": 5, "PHDR": 6, "TLS": 7, "GNU_EH_FRAME": 0x6474E550,
                 "GNU_STACK": 0x6474E551, "GNU_RELRO": 0x6474E552,
                 "GNU_PROPERTY": 0x6474E553}

SECTION_TYPES = {"NULL": 0, "PROGBITS": 1, "SYMTAB": 2, "STRTAB": 3,
                 "RELA": 4, "HASH": 5, "DYNAMIC": 6, "NOTE": 7, "NOBITS": 8,
                 "REL": 9, "DYNSYM": 11, "INIT_ARRAY": 14, "FINI_ARRAY": 15,
                 "GROUP": 17, "GNU_HASH": 0x6FFFFFF6, "VERDEF": 0x6FFFFFFD,
                 "VERNEED": 0x6FFFFFFE, "VERSYM": 0x6FFFFFFF}

# readelf's key to the section flags.
SECTION_FLAGS = {"W": 1, "A": 2, "X": 4, "M": 0x10, "S": 0x20, "I": 0x40,
                 "L": 0x80, "O": 0x100, "G": 0x200, "T": 0x400, "C": 0x800,
                 "E": 0x80000000}


def read_elf_programs(text, p, bits):
    lines = text.split("Program Headers:\n")
    if len(lines) < 2:
        return
    for line in lines[1].split("\n")[1:]:
        f = line.split()
        if f and f[0] == "[Requesting":
            out(p + "INTERP", line.split(": ", 1)[1].rstrip("]").encode())
            continue
        if not f or not f[1].startswith("0x"):
            break
        # The flags (R, W, E; none at all in some core dumps), the
        # alignment last.
        flags = f[6:]
        flag_bits = sum(4 if "R" in x else 0 for x in flags[:-1]) + \
            sum(2 if "W" in x else 0 for x in flags[:-1]) + \
            sum(1 if "E" in x else 0 for x in flags[:-1])
        if f[0] in PROGRAM_TYPES:
            out(p + "TYPE", PROGRAM_TYPES[f[0]])
        # ELF64 keeps the flags second, ELF32 second to last.
        if bits == 64:
            out(p + "FLAGS", flag_bits)
        out(p + "OFFSET", int(f[1], 16))
        out(p + "VADDR", int(f[2], 16))
        out(p + "PADDR", int(f[3], 16))
        out(p + "FILESZ", int(f[4], 16))
        out(p + "MEMSZ", int(f[5], 16))
        if bits == 32:
            out(p + "FLAGS", flag_bits)
        out(p + "ALIGN", int(flags[-1], 16))


def elf_sections(text):
    sections = []
    if "Section Headers:\n" not in text:
        return sections
    part = text.split("Section Headers:\n")[1].split("Key to Flags")[0]
    for line in part.split("\n")[1:]:
        if not line.strip().startswith("["):
            continue
        index = int(line[line.index("[") + 1:line.index("]")])
        # The name may be empty, and the flags column may be empty: the
        # fields are taken from the right.
        tail = line[line.index("]") + 1:].split()[::-1]
        al, inf, lk = int(tail[0]), int(tail[1]), int(tail[2])
        rest = tail[3:]
        flags = 0
        if not (len(rest[3]) in (8, 16) and is_hex(rest[3])):
            letters, rest = rest[0], rest[1:]  # the flags column is not empty
            flags = sum(SECTION_FLAGS.get(c, 0) for c in letters)
            if any(c not in SECTION_FLAGS for c in letters):
                flags = None
        es, size, off, addr, typ = rest[0:5]
        sections.append({"index": index, "name": " ".join(rest[5:][::-1]),
                         "type": typ, "flags": flags, "addr": int(addr, 16),
                         "offset": int(off, 16), "size": int(size, 16),
                         "link": lk, "info": inf, "addralign": al,
                         "entsize": int(es, 16)})
    return sections


# readelf -d: each entry's tag, and its value where readelf shows it as a
# plain number.
def elf_dynamic(path):
    entries = []
    for line in readelf(path, "-d").split("\n"):
        f = line.split()
        if len(f) >= 3 and f[0].startswith("0x") and f[1].startswith("("):
            value = f[2] if len(f) == 3 and f[2].startswith("0x") else None
            entries.append((int(f[0], 16), int(value, 16) if value else None))
    return entries


def elf_strings(path, index):
    strings = []
    for line in readelf(path, "-p", str(index)).split("\n"):
        if line.startswith("  [") and "]  " in line:
            strings.append(line.split("]  ", 1)[1].encode())
    return strings


ELF_BINDS = {"LOCAL": 0, "GLOBAL": 1, "WEAK": 2, "UNIQUE": 10}
ELF_SYMBOL_TYPES = {"NOTYPE": 0, "OBJECT": 1, "FUNC": 2, "SECTION": 3,
                    "FILE": 4, "COMMON": 5, "TLS": 6, "IFUNC": 10}
ELF_VISIBILITIES = {"DEFAULT": 0, "INTERNAL": 1, "HIDDEN": 2, "PROTECTED": 3}
ELF_SPECIAL_SECTIONS = {"UND": 0, "ABS": 0xFFF1, "COM": 0xFFF2}


# readelf -s: the symbol tables in section order, each a list of
# (value, size, type, bind, visibility, section index, name).
def elf_symbols(text):
    import re
    row = re.compile(r"^\s*\d+: ([0-9a-f]+)\s+(0x[0-9a-f]+|\d+) (\S+)\s+"
                     r"(\S+)\s+(\S+)(?: \[[^]]*\])?\s+(\S+) ?(.*)$")
    tables = []
    for line in text.split("\n"):
        if line.startswith("Symbol table "):
            tables.append([])
            continue
        m = row.match(line)
        if m and tables:
            tables[-1].append(m.groups())
    return tables


def read_elf_symbols(p, table, bits, dynamic):
    import re
    for value, size, typ, bind, vis, ndx, name in table:
        shndx = ELF_SPECIAL_SECTIONS.get(ndx)
        if shndx is None and ndx.isdigit():
            shndx = int(ndx)
        fields = [("VALUE", int(value, 16)), ("SIZE", int(size, 0)),
                  ("SHNDX", shndx)]
        if bits == 64:
            fields = fields[2:] + fields[:2]
        for key, number in fields:
            if number is not None:
                out(p + key, number)
        for key, names, word in (("BIND", ELF_BINDS, bind),
                                 ("TYPE", ELF_SYMBOL_TYPES, typ),
                                 ("VISIBILITY", ELF_VISIBILITIES, vis)):
            if word in names:
                out(p + key, names[word])
        # readelf names a section's symbol by its section, and adds the
        # version to a dynamic symbol's name.
        if dynamic:
            name = re.sub(r"@@?[^@ ]*( \(\d+\))?$", "", name)
        if name and typ != "SECTION":
            out(p + "NAME", name.encode())


def is_hex(text):
    return all(c in "0123456789abcdef" for c in text)


# PNG: struct walks the chunks and reads IHDR; Pillow confirms the size
# and gives the palette and the text keywords.
def read_png(path):
    Image = pillow()
    data = open(path, "rb").read()
    im = Image.open(path)
    im.load()
    out("SIGNATURE.HIGH", data[0:4])
    out("SIGNATURE.LOW", data[4:8])
    pos = 8
    keywords = list(getattr(im, "text", {}).keys())
    while pos + 8 <= len(data):
        length, ctype = struct.unpack_from(">I4s", data, pos)
        out("CHUNK.LENGTH", length)
        out("CHUNK.TYPE", ctype)
        body = pos + 8
        if ctype == b"IHDR":
            depth, colour, comp, filt, lace = struct.unpack_from(
                ">5B", data, body + 8)
            out("CHUNK.IHDR.WIDTH", im.size[0])
            out("CHUNK.IHDR.HEIGHT", im.size[1])
            out("CHUNK.IHDR.BITDEPTH", depth)
            out("CHUNK.IHDR.COLORTYPE", colour)
            out("CHUNK.IHDR.COMPRESSION", comp)
            out("CHUNK.IHDR.FILTER", filt)
            out("CHUNK.IHDR.INTERLACE", lace)
        elif ctype == b"PLTE":
            pal = im.getpalette() if im.mode == "P" else None
            for i in range(length // 3):
                rgb = pal[3 * i:3 * i + 3] if pal else data[body + 3 * i:body + 3 * i + 3]
                out("CHUNK.PLTE.COLOR.RED", rgb[0])
                out("CHUNK.PLTE.COLOR.GREEN", rgb[1])
                out("CHUNK.PLTE.COLOR.BLUE", rgb[2])
        elif ctype in (b"tEXt", b"zTXt", b"iTXt"):
            label = {b"tEXt": "TEXT", b"zTXt": "ZTEXT", b"iTXt": "ITEXT"}[ctype]
            key = keywords.pop(0).encode("latin-1")
            out("CHUNK.%s.KEYWORD" % label, key)
            value = im.text[key.decode("latin-1")]
            if ctype == b"tEXt":
                out("CHUNK.TEXT.TEXT", value.encode("latin-1"))
            if ctype == b"iTXt":
                compressed = data[body + len(key) + 1]
                out("CHUNK.ITEXT.COMPRESSED", compressed)
                out("CHUNK.ITEXT.LANGUAGE", value.lang.encode())
                out("CHUNK.ITEXT.TRANSLATED", value.tkey.encode())
                if not compressed:
                    out("CHUNK.ITEXT.TEXT", str(value).encode())
        out("CHUNK.CRC", struct.unpack_from(">I", data, body + length)[0])
        pos = body + length + 4


# GIF: Pillow's view of the header, the logical screen, the frames, the
# loop count and the comment; struct for the packed bytes, the colour
# tables and the blocks, whose count of images Pillow confirms.
def read_gif(path):
    Image = pillow()
    data = open(path, "rb").read()
    im = Image.open(path)
    out("SIGNATURE", b"GIF")
    out("VERSION", im.info["version"][3:])
    out("SCREEN.WIDTH", im.size[0])
    out("SCREEN.HEIGHT", im.size[1])
    gif_packed("SCREEN.FLAGS.", data[10], (("TABLESIZE", 3), ("SORTED", 1),
                                          ("RESOLUTION", 3), ("GLOBALTABLE", 1)))
    out("SCREEN.BACKGROUND", im.info.get("background", data[11]))
    out("SCREEN.ASPECT", data[12])
    pos = 13
    if data[10] & 0x80:
        out("GLOBAL", pos)
        pos += 3 * (2 << (data[10] & 7))
    loops, comments = [], []
    # struct follows the blocks.
    while pos < len(data):
        kind = data[pos]
        out("BLOCK.INTRODUCER", kind)
        pos += 1
        if kind == 0x21:
            label = data[pos]
            e = "BLOCK.EXTENSION."
            out(e + "LABEL", label)
            pos += 1
            if label == 0xF9 and data[pos] >= 4:
                c = e + "CONTROL."
                out(c + "SIZE", data[pos])
                gif_packed(c + "FLAGS.", data[pos + 1], (
                    ("TRANSPARENT", 1), ("USERINPUT", 1), ("DISPOSAL", 3),
                    ("RESERVED", 3)))
                delay, index = struct.unpack_from("<HB", data, pos + 2)
                out(c + "DELAY", delay)
                out(c + "TRANSPARENTINDEX", index)
                pos += 1 + data[pos]
            elif label == 0xFF and data[pos] >= 11:
                a = e + "APPLICATION."
                out(a + "SIZE", data[pos])
                ident = data[pos + 1:pos + 9]
                out(a + "IDENTIFIER", ident)
                out(a + "AUTHENTICATION", data[pos + 9:pos + 12])
                pos += 1 + data[pos]
                if ident in (b"NETSCAPE", b"ANIMEXTS") and data[pos] == 3:
                    out(e + "LOOP.SIZE", 3)
                    out(e + "LOOP.ID", data[pos + 1])
                    count = struct.unpack_from("<H", data, pos + 2)[0]
                    out(e + "LOOP.COUNT", count)
                    loops.append(count)
                    pos += 4
            elif label == 0x01 and data[pos] >= 12:
                p = e + "PLAINTEXT."
                out(p + "SIZE", data[pos])
                fields = struct.unpack_from("<HHHHBBBB", data, pos + 1)
                for name, value in zip(("LEFT", "TOP", "WIDTH", "HEIGHT",
                                        "CELLWIDTH", "CELLHEIGHT",
                                        "FOREGROUND", "BACKGROUND"), fields):
                    out(p + name, value)
                pos += 1 + data[pos]
            text = label in (0xFE, 0x01)
            start = pos
            pos = read_gif_subblocks(data, pos, e, text)
            if label == 0xFE:
                comments.append(gif_joined(data, start))
        elif kind == 0x2C:
            left, top, width, height, flags = struct.unpack_from("<HHHHB", data, pos)
            for name, value in (("LEFT", left), ("TOP", top), ("WIDTH", width),
                                ("HEIGHT", height)):
                out("BLOCK.IMAGE." + name, value)
            gif_packed("BLOCK.IMAGE.FLAGS.", flags, (
                ("TABLESIZE", 3), ("RESERVED", 2), ("SORTED", 1),
                ("INTERLACED", 1), ("LOCALTABLE", 1)))
            pos += 9
            if flags & 0x80:
                out("BLOCK.IMAGE.LOCAL", pos)
                pos += 3 * (2 << (flags & 7))
            out("BLOCK.IMAGE.CODESIZE", data[pos])
            pos = read_gif_subblocks(data, pos + 1, "BLOCK.IMAGE.", False)
        else:
            break
    frames = getattr(im, "n_frames", 1)
    if frames != sum(1 for _ in gif_images(data)):
        sys.stderr.write("struct and Pillow disagree on the images\n")
        sys.exit(1)
    if loops and im.info.get("loop") != loops[0]:
        sys.stderr.write("struct and Pillow disagree on the loop count\n")
        sys.exit(1)
    if comments and im.info.get("comment") not in comments:
        sys.stderr.write("struct and Pillow disagree on the comment\n")
        sys.exit(1)


def gif_packed(prefix, byte, fields):
    """A packed byte's fields, least significant bits first."""
    for name, bits in fields:
        out(prefix + name, byte & ((1 << bits) - 1))
        byte >>= bits


def gif_joined(data, pos):
    text = b""
    while data[pos]:
        text += data[pos + 1:pos + 1 + data[pos]]
        pos += 1 + data[pos]
    return text


def gif_images(data):
    pos = 13
    if data[10] & 0x80:
        pos += 3 * (2 << (data[10] & 7))
    while pos < len(data) and data[pos] in (0x21, 0x2C):
        if data[pos] == 0x21:
            pos = skip_subblocks(data, pos + 2)
        else:
            flags = data[pos + 9]
            pos += 10
            if flags & 0x80:
                pos += 3 * (2 << (flags & 7))
            pos = skip_subblocks(data, pos + 1)
            yield pos


def skip_subblocks(data, pos):
    while data[pos]:
        pos += 1 + data[pos]
    return pos + 1


def read_gif_subblocks(data, pos, prefix, text):
    while data[pos]:
        out(prefix + "SUBBLOCK.SIZE", data[pos])
        if text:
            out(prefix + "SUBBLOCK.TEXT", data[pos + 1:pos + 1 + data[pos]])
        else:
            out(prefix + "SUBBLOCK.DATA", pos + 1)
        pos += 1 + data[pos]
    out(prefix + "TERMINATOR", 0)
    return pos + 1


# tar: tarfile's members. A field that pax records override is left out,
# since the header then holds something else; the header's own size (a
# sparse file's stored bytes, not its real size) by tarfile's own reading
# of octal and base-256 numbers.
def read_tar(path):
    import tarfile
    data = open(path, "rb").read()
    with tarfile.open(path) as tf:
        for m in tf.getmembers():
            pax = m.pax_headers
            # tarfile's offset is that of the pax or long-name headers
            # before the member's own.
            at = m.offset
            while data[at + 156:at + 157] in (b"x", b"g", b"L", b"K"):
                at += 512 + (tarfile.nti(data[at + 124:at + 136]) + 511) // 512 * 512
            head = data[at:at + 512]
            # The header's own name: tarfile's may come from pax records,
            # lose a directory's slash or gain a GNU dump's prefix.
            out("HEADER.NAME", head[0:100].split(b"\0")[0])
            out("HEADER.MODE", m.mode)
            out("HEADER.UID", m.uid)
            out("HEADER.GID", m.gid)
            size = tarfile.nti(head[124:136])
            out("HEADER.SIZE", size)
            if "mtime" not in pax:
                out("HEADER.MTIME", int(m.mtime))
            out("HEADER.CHKSUM", tarfile.nti(head[148:156]))
            if m.type != b"\0":
                out("HEADER.TYPEFLAG", m.type)
            if m.uname:
                out("HEADER.UNAME", m.uname.encode())
            if m.gname:
                out("HEADER.GNAME", m.gname.encode())
            if m.type == tarfile.GNUTYPE_SPARSE and head[257:265] == b"ustar  \0":
                out("HEADER.GNU.REALSIZE", m.size)
            # Links, devices, directories and FIFOs have no data.
            if size and m.type not in b"123456":
                out("DATA", m.offset_data)
    # The end: tarfile stops at the first zero block, or the end of the file.
    if tf.offset < len(data):
        out("ENDOFARCHIVE.BLOCK", tf.offset // 512)


# SQLite: the sqlite3 module's pragmas for the header's counts, its
# dbstat table for which pages are b-tree pages and how many cells each
# holds; struct for the fields no pragma gives.
def read_sqlite(path):
    import sqlite3
    data = open(path, "rb").read()
    db = sqlite3.connect("file:%s?mode=ro&immutable=1" % path, uri=True)
    pragma = lambda name: db.execute("PRAGMA " + name).fetchone()[0]
    page_size = pragma("page_size")
    pages = pragma("page_count")
    if struct.unpack_from(">H", data, 16)[0] != page_size % 65536:
        sys.stderr.write("struct and sqlite3 disagree on the page size\n")
        sys.exit(1)
    for i in range(4):
        out("HEADER.MAGIC%d" % (i + 1), data[4 * i:4 * i + 4])
    out("HEADER.PAGESIZE", page_size % 65536)
    out("HEADER.WRITEVERSION", data[18])
    out("HEADER.READVERSION", data[19])
    out("HEADER.RESERVED", data[20])
    out("HEADER.PAGES", pages)
    out("HEADER.FREELISTTRUNK", struct.unpack_from(">I", data, 32)[0])
    out("HEADER.FREELISTPAGES", pragma("freelist_count"))
    out("HEADER.SCHEMACOOKIE", pragma("schema_version"))
    out("HEADER.SCHEMAFORMAT", struct.unpack_from(">I", data, 44)[0])
    encodings = {"UTF-8": 1, "UTF-16le": 2, "UTF-16be": 3}
    out("HEADER.ENCODING", encodings[pragma("encoding")])
    out("HEADER.USERVERSION", pragma("user_version"))
    out("HEADER.APPLICATIONID", pragma("application_id") % 2 ** 32)
    out("HEADER.SQLITEVERSION", struct.unpack_from(">I", data, 96)[0])
    kinds = dict(db.execute("SELECT name, type FROM sqlite_schema"))
    kinds["sqlite_schema"] = "table"
    btree = {}
    for name, pageno, pagetype, ncell in db.execute(
            "SELECT name, pageno, pagetype, ncell FROM dbstat"):
        if pagetype in ("internal", "leaf"):
            table = kinds.get(name, "table") == "table"
            btree[pageno] = ((5 if table else 2) if pagetype == "internal"
                             else (13 if table else 10), ncell)
    for pageno in sorted(btree):
        kind, cells = btree[pageno]
        at = 100 if pageno == 1 else (pageno - 1) * page_size
        p = "FIRSTPAGE." if pageno == 1 else "PAGE(%d)." % (pageno - 2)
        b = "FIRSTPAGE." if pageno == 1 else p + "BTREE."
        freeblock, content, fragmented = struct.unpack_from(">H2xHB", data,
                                                             at + 1)
        out(p + "KIND", kind)
        out(b + "FREEBLOCK", freeblock)
        out(b + "CELLS", cells)
        out(b + "CONTENT", content)
        out(b + "FRAGMENTED", fragmented)
        if kind < 8:
            out(b + "RIGHTMOST", struct.unpack_from(">I", data, at + 8)[0])


# PE: pefile's headers, data directories, section table, export and
# import directories; the tables' entries read by pefile at their RVAs.
def read_pe(path):
    pefile = library("pefile", "pefile", "python3-pefile")
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[0, 1])
    dos = pe.DOS_HEADER
    out("DOS.MAGIC", struct.pack("<H", dos.e_magic))
    out("DOS.PAGES", dos.e_cp)
    out("DOS.HEADERPARAS", dos.e_cparhdr)
    out("DOS.NTOFFSET", dos.e_lfanew)
    out("NT.SIGNATURE", struct.pack("<I", pe.NT_HEADERS.Signature))
    f = pe.FILE_HEADER
    for name, value in (("MACHINE", f.Machine),
                        ("SECTIONS", f.NumberOfSections),
                        ("TIMESTAMP", f.TimeDateStamp),
                        ("SYMBOLTABLE", f.PointerToSymbolTable),
                        ("SYMBOLS", f.NumberOfSymbols),
                        ("OPTIONALSIZE", f.SizeOfOptionalHeader),
                        ("CHARACTERISTICS", f.Characteristics)):
        out("NT.FILE." + name, value)
    o = pe.OPTIONAL_HEADER
    out("OPTIONAL.MAGIC", o.Magic)
    out("OPTIONAL.LINKERMAJOR", o.MajorLinkerVersion)
    out("OPTIONAL.CODESIZE", o.SizeOfCode)
    out("OPTIONAL.ENTRY", o.AddressOfEntryPoint)
    out("OPTIONAL.CODEBASE", o.BaseOfCode)
    bits = "32" if o.Magic == 0x10B else "64"
    if bits == "32":
        out("OPTIONAL.PE32.DATABASE", o.BaseOfData)
    out("OPTIONAL.PE%s.IMAGEBASE" % bits, o.ImageBase)
    out("OPTIONAL.SECTIONALIGN", o.SectionAlignment)
    out("OPTIONAL.FILEALIGN", o.FileAlignment)
    out("OPTIONAL.OSMAJOR", o.MajorOperatingSystemVersion)
    out("OPTIONAL.SUBSYSMAJOR", o.MajorSubsystemVersion)
    out("OPTIONAL.IMAGESIZE", o.SizeOfImage)
    out("OPTIONAL.HEADERSSIZE", o.SizeOfHeaders)
    out("OPTIONAL.CHECKSUM", o.CheckSum)
    out("OPTIONAL.SUBSYSTEM", o.Subsystem)
    out("OPTIONAL.DLLFLAGS", o.DllCharacteristics)
    out("OPTIONAL.SIZES%s.STACKRESERVE" % bits, o.SizeOfStackReserve)
    out("OPTIONAL.SIZES%s.HEAPCOMMIT" % bits, o.SizeOfHeapCommit)
    out("OPTIONAL.DIRECTORIES", o.NumberOfRvaAndSizes)
    for i, d in enumerate(o.DATA_DIRECTORY):
        out("OPTIONAL.DIRECTORY(%d).RVA" % i, d.VirtualAddress)
        out("OPTIONAL.DIRECTORY(%d).SIZE" % i, d.Size)
    for i, sec in enumerate(pe.sections):
        p = "SECTION(%d)." % i
        out(p + "NAME", sec.Name.rstrip(b"\0"))
        out(p + "VIRTUALSIZE", sec.Misc_VirtualSize)
        out(p + "VIRTUALADDR", sec.VirtualAddress)
        out(p + "RAWSIZE", sec.SizeOfRawData)
        out(p + "RAWOFFSET", sec.PointerToRawData)
        out(p + "RELOCOFFSET", sec.PointerToRelocations)
        out(p + "RELOCS", sec.NumberOfRelocations)
        out(p + "CHARACTERISTICS", sec.Characteristics)
        if sec.SizeOfRawData > 0 and sec.PointerToRawData < len(pe.__data__):
            out(p + "DATA", sec.PointerToRawData)
    if hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        read_pe_exports(pe)
    for d in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        read_pe_import(pe, d, o.Magic == 0x20B)


def read_pe_exports(pe):
    e = pe.DIRECTORY_ENTRY_EXPORT
    x = e.struct
    for name, value in (("CHARACTERISTICS", x.Characteristics),
                        ("TIMESTAMP", x.TimeDateStamp),
                        ("MAJOR", x.MajorVersion), ("MINOR", x.MinorVersion),
                        ("NAMERVA", x.Name), ("BASE", x.Base),
                        ("FUNCTIONS", x.NumberOfFunctions),
                        ("NAMES", x.NumberOfNames),
                        ("FUNCTIONSRVA", x.AddressOfFunctions),
                        ("NAMESRVA", x.AddressOfNames),
                        ("ORDINALSRVA", x.AddressOfNameOrdinals)):
        out("EXPORT." + name, value)
    out("EXPORT.DLLNAME", e.name)
    for i in range(x.NumberOfFunctions):
        out("EXPORT.FUNCTION", pe.get_dword_at_rva(x.AddressOfFunctions + 4 * i))
    for i in range(x.NumberOfNames):
        rva = pe.get_dword_at_rva(x.AddressOfNames + 4 * i)
        out("EXPORT.NAME.RVA", rva)
        out("EXPORT.NAME.TEXT", pe.get_string_at_rva(rva))
    for i in range(x.NumberOfNames):
        out("EXPORT.ORDINAL", pe.get_word_at_rva(x.AddressOfNameOrdinals + 2 * i))


def read_pe_import(pe, d, wide):
    x = d.struct
    for name, value in (("LOOKUPRVA", x.OriginalFirstThunk),
                        ("TIMESTAMP", x.TimeDateStamp),
                        ("FORWARDER", x.ForwarderChain),
                        ("NAMERVA", x.Name), ("THUNKRVA", x.FirstThunk)):
        out("IMPORT." + name, value)
    out("IMPORT.NAME", d.dll)
    for imp in d.imports:
        entry = imp.struct_table.AddressOfData
        out("IMPORT.FUNCTION.ENTRY", entry & 0xFFFFFFFF)
        if wide:
            out("IMPORT.FUNCTION.HIGH", entry >> 32)
        out("IMPORT.FUNCTION.ORDINAL", 1 if imp.import_by_ordinal else 0)
        if not imp.import_by_ordinal:
            out("IMPORT.FUNCTION.HINT", imp.hint)
            out("IMPORT.FUNCTION.NAME", imp.name)


# pcap: dpkt's reader for the header, the packets and their captured
# bytes; struct for the one field dpkt does not hand out (the length on
# the wire), at the offsets dpkt's packets give.
def read_pcap(path):
    dpkt = library("dpkt", "dpkt", "python3-dpkt")
    data = open(path, "rb").read()
    order = "<" if data[:4] in (b"\xD4\xC3\xB2\xA1", b"\x4D\x3C\xB2\xA1") \
        else ">"
    with open(path, "rb") as f:
        r = dpkt.pcap.Reader(f)
        head = r._Reader__fh
        # The rules read the magic least significant byte first.
        out("MAGIC", struct.unpack_from("<I", data, 0)[0])
        out("HEADER.MAJOR", head.v_major)
        out("HEADER.MINOR", head.v_minor)
        out("HEADER.THISZONE", head.thiszone)
        out("HEADER.SIGFIGS", head.sigfigs)
        out("HEADER.SNAPLEN", r.snaplen)
        out("HEADER.LINKTYPE", r.datalink())
        pos = 24
        for ts, buf in r:
            seconds, fraction, captured, length = struct.unpack_from(
                order + "IIII", data, pos)
            if seconds != int(ts) or captured != len(buf):
                sys.stderr.write("struct and dpkt disagree at %d\n" % pos)
                sys.exit(1)
            out("PACKET.SECONDS", int(ts))
            out("PACKET.FRACTION", fraction)
            out("PACKET.CAPTURED", len(buf))
            out("PACKET.LENGTH", length)
            if buf:
                out("PACKET.DATA", pos + 16)
            pos += 16 + len(buf)


# FAT: mtools' minfo for the boot sector and the FSInfo sector, printed
# in the order the fields stand in the file.
def read_fat(path):
    text = tool(["minfo", "-i", path, "::"], "mtools",
                MTOOLS_SKIP_CHECK="1").stdout
    info = {}
    for line in text.split("\n"):
        cut = min((line.find(c) for c in ":=" if c in line), default=-1)
        if cut > 0:
            info.setdefault(line[:cut].strip(), line[cut + 1:].strip())
    number = lambda key, base=10: int(info[key], base)
    text_of = lambda key: info[key].strip('"').encode()
    big = "Big fatlen" in info
    ext = "BOOT.FAT32." if big else "BOOT.FAT16."
    out("BOOT.OEMNAME", text_of("banner"))
    out("BOOT.SECTORSIZE", int(info["sector size"].split()[0]))
    out("BOOT.CLUSTERSIZE", int(info["cluster size"].split()[0]))
    out("BOOT.RESERVED", number("reserved (boot) sectors"))
    out("BOOT.FATS", number("fats"))
    out("BOOT.ROOTENTRIES", number("max available root directory slots"))
    out("BOOT.SECTORS16", int(info["small size"].split()[0]))
    out("BOOT.MEDIA", number("media descriptor byte", 16))
    out("BOOT.FATSIZE16", number("sectors per fat"))
    out("BOOT.TRACKSIZE", number("sectors per track"))
    out("BOOT.HEADS", number("heads"))
    out("BOOT.HIDDEN", number("hidden sectors"))
    if "big size" in info:
        out("BOOT.SECTORS32", int(info["big size"].split()[0]))
    if big:
        out(ext + "FATSIZE32", number("Big fatlen"))
        out(ext + "FLAGS", number("Extended flags", 16))
        out(ext + "VERSION", number("FS version", 16))
        out(ext + "ROOTCLUSTER", number("rootCluster"))
        out(ext + "FSINFO", number("infoSector location"))
        out(ext + "BACKUPBOOT", number("backup boot sector"))
    out(ext + "DRIVE", number("physical drive id", 16))
    out(ext + "BOOTSIG", number("dos4", 16))
    out(ext + "SERIAL", number("serial number", 16))
    out(ext + "LABEL", text_of("disk label"))
    out(ext + "FSTYPE", text_of("disk type"))
    out("BOOT.SIGNATURE", 0xAA55)
    if big and "signature" in info:
        out("FSINFO.LEADSIG", number("signature", 16))
        out("FSINFO.FREECLUSTERS", number("free clusters"))
        out("FSINFO.NEXTFREE", number("last allocated cluster"))


# MBR and GPT: sfdisk's JSON dump of the partition table. A fixture keeps
# only the disk's first sectors; sfdisk reads a sparse copy grown to the
# disk's size (the GPT header's backup sector + 1), as it checks that
# the partitions fit. struct gives the fields sfdisk does not print.
def read_mbr(path):
    import json
    import shutil
    import tempfile
    data = open(path, "rb").read()
    gpt = data[512:520] == b"EFI PART"
    size = (struct.unpack_from("<Q", data, 512 + 32)[0] + 1) * 512 if gpt \
        else max(len(data), 512 * (1 + max(
            sum(struct.unpack_from("<II", data, 446 + 16 * i + 8))
            for i in range(4))))
    with tempfile.TemporaryDirectory() as tmp:
        disk = tmp + "/disk"
        shutil.copyfile(path, disk)
        os.truncate(disk, size)
        text = tool(["sfdisk", "--json", disk], "fdisk").stdout
    table = json.loads(text)["partitiontable"]
    parts = {int(p["node"][len(disk):]) - 1: p for p in table["partitions"]}
    if not gpt:
        out("MBR.DISKID", int(table["id"], 16))
    for i in range(4):
        p = "MBR.PARTITION(%d)." % i
        if gpt:
            kind, first, sectors = (0xEE, 1, struct.unpack_from(
                "<I", data, 446 + 16 * i + 12)[0]) if i == 0 else (0, 0, 0)
            status = 0
        elif i in parts:
            kind, first, sectors = (int(parts[i]["type"], 16),
                                    parts[i]["start"], parts[i]["size"])
            status = 0x80 if parts[i].get("bootable") else 0
        else:
            status = kind = first = sectors = 0
        out(p + "STATUS", status)
        out(p + "TYPE", kind)
        out(p + "FIRSTSECTOR", first)
        out(p + "SECTORS", sectors)
    out("MBR.SIGNATURE", 0xAA55)
    if not gpt:
        return
    out("GPT.FIRSTUSABLE", table["firstlba"])
    out("GPT.LASTUSABLE", table["lastlba"])
    guid("GPT.DISKGUID.", table["id"])
    out("GPT.ENTRIESSECTOR", 2)
    for i in sorted(parts):
        part = parts[i]
        e = "ENTRY(%d)." % i
        guid(e + "TYPEGUID.", part["type"])
        guid(e + "GUID.", part["uuid"])
        out(e + "FIRSTSECTOR", part["start"])
        out(e + "LASTSECTOR", part["start"] + part["size"] - 1)
        attrs = {"RequiredPartition": 1, "NoBlockIOProtocol": 2,
                 "LegacyBIOSBootable": 4}
        out(e + "ATTRIBUTES", sum(attrs[a] for a in
                                  part.get("attrs", "").split()))


def guid(prefix, text):
    # The text form's first three parts, as the rules show them.
    parts = text.split("-")
    out(prefix + "DATA1", int(parts[0], 16))
    out(prefix + "DATA2", int(parts[1], 16))
    out(prefix + "DATA3", int(parts[2], 16))


# ISO 9660: isoinfo's view of the primary descriptor (-d), of the El
# Torito boot record, and the root directories' sectors from its listings
# of the primary and the Joliet tree (-l, -J -l); struct only finds the
# order of the descriptors, which isoinfo does not print.
def read_iso9660(path):
    def isoinfo(*args):
        return tool(["isoinfo", "-i", path] + list(args), "genisoimage").stdout
    info = {}
    for line in isoinfo("-d").split("\n"):
        key, sep, value = line.partition(": ")
        if sep:
            info[key.strip()] = value
    for line in isoinfo("-d").split("\n"):
        for key in ("Volume set size is", "Volume set sequence number is",
                    "Logical block size is", "Volume size is"):
            if line.startswith(key + ":"):
                info[key] = line.split(":")[1].strip()
            elif line.startswith(key + " "):
                info[key] = line[len(key):].strip()
    catalog = None
    for line in isoinfo("-d").split("\n"):
        if "boot catalog is in sector" in line:
            catalog = int(line.split()[-1])

    def root_extent(*args):
        for line in isoinfo("-l", *args).split("\n"):
            if line.endswith(" . "):
                return int(line.split("[")[1].split()[0])

    # The root directory's records as isoinfo lists them: size, extent,
    # flags and name ("." and ".." are the bytes 0 and 1 on the disc).
    def root_records(prefix, *args):
        listing = isoinfo("-l", *args).split("Directory listing of ")
        root = next(part for part in listing if part.startswith("/\n"))
        for line in root.split("\n")[1:]:
            if "[" not in line:
                continue
            size = int(line[:line.index("[")].split()[4])
            extent, flags = line.split("[")[1].split("]")[0].split()
            name = line.split("]", 1)[1][2:].rstrip(" ")
            out(prefix + "EXTENT", int(extent))
            out(prefix + "SIZE", size)
            out(prefix + "FLAGS", int(flags, 16))
            special = {".": 0, "..": 1}.get(name)
            if args and special is not None:
                out(prefix + "SELF", special)
            elif special is not None:
                out(prefix + "NAME", bytes([special]))
            else:
                out(prefix + "NAME", name.encode())

    data = open(path, "rb").read()
    pos = 32768
    i = 0
    while pos + 7 <= len(data) and data[pos + 1:pos + 6] == b"CD001":
        kind = data[pos]
        d = "DESCRIPTOR(%d)." % i
        out(d + "TYPE", kind)
        out(d + "MAGIC", 0x30304443)
        out(d + "VERSION", 1)
        if kind == 0:
            out(d + "BOOT.CATALOG", catalog)
        elif kind == 1:
            p = d + "PRIMARY."
            pad = lambda key, width: info[key].encode().ljust(width)
            out(p + "SYSTEMID", pad("System id", 32))
            out(p + "VOLUMEID", pad("Volume id", 32))
            out(p + "VOLUMESIZE", int(info["Volume size is"]))
            out(p + "SETSIZE", int(info["Volume set size is"]))
            out(p + "SEQUENCE", int(info["Volume set sequence number is"]))
            out(p + "BLOCKSIZE", int(info["Logical block size is"]))
            out(p + "ROOT.EXTENT", root_extent())
            out(p + "ROOT.FLAGS", 2)
            root_records(p + "ROOT.ENTRY.")
            out(p + "VOLUMESETID", pad("Volume set id", 128))
            out(p + "PUBLISHERID", pad("Publisher id", 128))
            out(p + "PREPARERID", pad("Data preparer id", 128))
            out(p + "APPLICATIONID", pad("Application id", 128))
        elif kind == 2:
            p = d + "SUPPLEMENTARY."
            out(p + "VOLUMESIZE", int(info["Volume size is"]))
            out(p + "ROOT.EXTENT", root_extent("-J"))
            root_records(p + "ROOT.ENTRY.", "-J")
        i += 1
        pos += 2048
        if kind == 255:
            break


# TIFF: tiffinfo for the directories' offsets, Pillow for each
# directory's tags, their types and their values; struct for the entries'
# counts and value fields, in file order, at the offsets tiffinfo gives.
def read_tiff(path):
    Image = pillow()
    text = tool(["tiffinfo", path], "libtiff-tools").stdout
    offsets = [int(line.split("(")[1].split(")")[0]) for line in
               text.split("\n") if line.startswith("TIFF Directory at offset")]
    data = open(path, "rb").read()
    o = "<" if data[:2] == b"II" else ">"
    version = struct.unpack_from(o + "H", data, 2)[0]
    big = version == 43
    out("BYTEORDER", struct.unpack_from(o + "H", data, 0)[0])
    out("HEADER.VERSION", version)
    out("HEADER.BIG.IFDOFFSET" if big else "HEADER.IFDOFFSET", offsets[0])
    im = Image.open(path)
    for n, at in enumerate(offsets):
        im.seek(n)
        types = dict(im.tag_v2.tagtype)
        ifd = ("BIGIFD(%d)." if big else "IFD(%d).") % n
        count_f, entry_f, entry_size = ("Q", "HHQQ", 20) if big \
            else ("H", "HHII", 12)
        entries = struct.unpack_from(o + count_f, data, at)[0]
        out(ifd + "ENTRIES", entries)
        pos = at + struct.calcsize(count_f)
        for i in range(entries):
            tag, kind, count, value = struct.unpack_from(o + entry_f, data,
                                                         pos)
            if types.get(tag, kind) != kind:
                sys.stderr.write("struct and Pillow disagree on tag %d\n"
                                 % tag)
                sys.exit(1)
            e = ifd + "ENTRY(%d)." % i
            out(e + "TAG", tag)
            out(e + "TYPE", kind)
            out(e + "COUNT", count)
            out(e + "VALUE", value)
            ifd_values(e, kind, im.tag_v2[tag])
            pos += entry_size
        following = offsets[n + 1] if n + 1 < len(offsets) else 0
        out(ifd + "NEXT", following)
    if getattr(im, "n_frames", 1) != len(offsets):
        sys.stderr.write("tiffinfo and Pillow disagree on the directories\n")
        sys.exit(1)


# MIDI: midicsv for the header's format, track count and division and
# for every event's time; struct walks the events (with running status)
# and must find the same events at the same times, and gives the bytes
# midicsv turns into words (the status, the data bytes, the lengths).
def read_midi(path):
    text = tool(["midicsv", path], "midicsv").stdout
    rows = [[f.strip() for f in line.split(",")] for line in
            text.split("\n") if line]
    header = next(r for r in rows if r[2] == "Header")
    times = {}
    for r in rows:
        track = int(r[0])
        if track and r[2] not in ("Start_track",):
            times.setdefault(track, []).append(int(r[1]))
    data = open(path, "rb").read()
    length = struct.unpack_from(">I", data, 4)[0]
    out("HEADER.ID", b"MThd")
    out("HEADER.LENGTH", length)
    out("HEADER.BODY.FORMAT", int(header[3]))
    out("HEADER.BODY.TRACKS", int(header[4]))
    out("HEADER.BODY.DIVISION", int(header[5]))
    pos = 8 + length
    track = 0
    while pos + 8 <= len(data):
        cid, clen = struct.unpack_from(">4sI", data, pos)
        out("CHUNK.ID", cid)
        out("CHUNK.LENGTH", clen)
        if cid != b"MTrk":
            out("CHUNK.DATA", pos + 8)
        else:
            track += 1
            found = read_midi_track(data, pos + 8, pos + 8 + clen)
            if found != times.get(track, []):
                sys.stderr.write("struct and midicsv disagree on track %d\n"
                                 % track)
                sys.exit(1)
        pos += 8 + clen
    if track != int(header[4]):
        sys.stderr.write("struct and midicsv disagree on the tracks\n")
        sys.exit(1)


def vlq(data, pos):
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = value << 7 | byte & 0x7F
        if byte < 0x80:
            return value, pos


def read_midi_track(data, pos, end):
    # The events' times, as midicsv counts them; the values as the rules
    # list them, in runs of one status.
    e = "CHUNK.EVENTS."
    time, status, times = 0, 0, []
    delta, pos = vlq(data, pos)
    out(e + "DELTA", delta)
    while pos < end:
        time += delta
        times.append(time)
        if data[pos] >= 0x80:
            status = data[pos]
            out(e + "RUN.STATUS", status)
            pos += 1
            where = e + "RUN."
        else:
            where = e + "RUN.NEXT."
        if status == 0xFF:
            kind = data[pos]
            size, pos = vlq(data, pos + 1)
            out(where + "META.TYPE", kind)
            out(where + "META.LENGTH", size)
            pos += size
        elif status >= 0xF0:
            size, pos = vlq(data, pos)
            out(where + "SYSEX.LENGTH", size)
            pos += size
        else:
            out(where + "DATA1", data[pos])
            pos += 1
            if not 0xC0 <= status < 0xE0:
                out(where + "DATA2", data[pos])
                pos += 1
        if pos >= end:
            break
        delta, pos = vlq(data, pos)
        out(e + "RUN.NEXT.DELTA", delta)
    return times


# ICO and CUR: struct reads the directory in file order; Pillow's icon
# reader must find the same entries (it sorts them by size), and its
# cursor reader the largest image's size. Each image is read with struct
# at its entry's offset: a PNG image's chunks, whose size Pillow must
# decode the same, or a bitmap's header, palette, pixels and mask, whose
# size and palette Pillow's icon reader must give too.
def read_ico(path):
    import io
    Image = pillow()
    data = open(path, "rb").read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    out("HEADER.RESERVED", 0)
    out("HEADER.TYPE", kind)
    out("HEADER.IMAGES", count)
    im = Image.open(path)
    entries = []
    for i in range(count):
        e = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        entries.append(e)
        # A listing numbers the entries only when there are several.
        p = ("ENTRY" if kind == 1 else "CURSOR") + \
            ("(%d)." % i if count > 1 else ".")
        for name, value in zip(
                ("WIDTH", "HEIGHT", "COLORS", "RESERVED",
                 "PLANES" if kind == 1 else "HOTSPOTX",
                 "BITS" if kind == 1 else "HOTSPOTY", "SIZE", "OFFSET"), e):
            out(p + name, value)
    if kind == 1:
        seen = sorted((x["offset"], x["size"]) for x in im.ico.entry)
        if seen != sorted((e[7], e[6]) for e in entries):
            disagree("the entries")
    elif im.size != max((e[0] or 256, e[1] or 256) for e in entries):
        disagree("the cursor")
    for i, e in enumerate(entries):
        size, at = e[6], e[7]
        image = data[at:at + size]
        p = "IMAGE(%d)." % i if count > 1 else "IMAGE."
        if image[:8] == b"\x89PNG\r\n\x1a\n":
            read_ico_png(Image, image, at, p + "PNG.")
        elif image[:4] == b"\x28\0\0\0":
            # Pillow keeps its entries sorted by size.
            frame = None
            if kind == 1:
                frame = im.ico.frame(next(k for k, x in enumerate(im.ico.entry)
                                          if x["offset"] == at))
            read_ico_bitmap(image, at, p + "BITMAP.", frame)


def disagree(what):
    sys.stderr.write("struct and Pillow disagree on %s\n" % what)
    sys.exit(1)


def read_ico_png(Image, image, at, p):
    import io
    out(p + "SIGNATURE.HIGH", image[0:4])
    out(p + "SIGNATURE.LOW", image[4:8])
    pos = 8
    while pos + 12 <= len(image):
        length, kind = struct.unpack_from(">I4s", image, pos)
        out(p + "CHUNK.LENGTH", length)
        out(p + "CHUNK.TYPE", kind)
        if kind == b"IHDR":
            w, h, depth, colour, comp, filt, lace = struct.unpack_from(
                ">IIBBBBB", image, pos + 8)
            if Image.open(io.BytesIO(image)).size != (w, h):
                disagree("a PNG image's size")
            for name, value in zip(("WIDTH", "HEIGHT", "BITDEPTH",
                                    "COLORTYPE", "COMPRESSION", "FILTER",
                                    "INTERLACE"),
                                   (w, h, depth, colour, comp, filt, lace)):
                out(p + "CHUNK.IHDR." + name, value)
        elif length > 0:
            out(p + "CHUNK.DATA", at + pos + 8)
        out(p + "CHUNK.CRC", struct.unpack_from(">I", image, pos + 8 + length)[0])
        pos += 12 + length
        if kind == b"IEND":
            break


def read_ico_bitmap(image, at, p, frame):
    fields = struct.unpack_from("<IiiHHIIiiII", image, 0)
    for name, value in zip(
            ("HEADERSIZE", "WIDTH", "HEIGHT", "PLANES", "BITS",
             "COMPRESSION", "IMAGESIZE", "XPELS", "YPELS", "COLORSUSED",
             "IMPORTANT"), fields):
        out(p + name, value)
    width, height, bits, used = fields[1], fields[2], fields[4], fields[9]
    if frame is not None and frame.size != (width, height // 2):
        disagree("a bitmap image's size")
    colours = used or (1 << bits if bits <= 8 else 0)
    out(p + "COLORS", colours)
    palette = frame.getpalette() if frame is not None and frame.mode == "P" else None
    for i in range(colours):
        b, g, r, x = image[40 + 4 * i:44 + 4 * i]
        if palette is not None and palette[3 * i:3 * i + 3] != [r, g, b]:
            disagree("a bitmap image's palette")
        out(p + "COLOR.BLUE", b)
        out(p + "COLOR.GREEN", g)
        out(p + "COLOR.RED", r)
        out(p + "COLOR.RESERVED", x)
    pixels = 40 + 4 * colours
    out(p + "PIXELS", at + pixels)
    mask = pixels + (width * bits + 31) // 32 * 4 * (height // 2)
    if mask < len(image):
        out(p + "MASK", at + mask)


# gzip: Python's gzip module reads the member's header (its end is where
# the compressed data starts) and decompresses the file; gzip -lvN gives
# the stored name; struct the header's fields and the optional ones.
def read_gzip(path):
    import gzip
    data = open(path, "rb").read()
    with open(path, "rb") as f:
        gzip._read_gzip_header(f)
        start = f.tell()
    with gzip.open(path) as f:
        f.read()
    text = tool(["gzip", "-lvN", path], "gzip").stdout
    listed = text.split("\n")[1].split(None, 8)[8]
    flags = data[3]
    for name, value in zip(("ID1", "ID2", "METHOD"), data[:3]):
        out("HEADER." + name, value)
    for bit, name in enumerate(("FTEXT", "FHCRC", "FEXTRA", "FNAME",
                                "FCOMMENT")):
        out("HEADER.FLAGS." + name, flags >> bit & 1)
    out("HEADER.FLAGS.RESERVED", flags >> 5)
    out("HEADER.MTIME", struct.unpack_from("<I", data, 4)[0])
    out("HEADER.XFL", data[8])
    out("HEADER.OS", data[9])
    pos = 10
    if flags & 4:
        xlen = struct.unpack_from("<H", data, pos)[0]
        out("XLEN", xlen)
        sub = pos + 2
        while sub + 4 <= pos + 2 + xlen:
            length = struct.unpack_from("<H", data, sub + 2)[0]
            out("EXTRA.FIELD.SI1", data[sub:sub + 1])
            out("EXTRA.FIELD.SI2", data[sub + 1:sub + 2])
            out("EXTRA.FIELD.LENGTH", length)
            if length:
                out("EXTRA.FIELD.DATA", sub + 4)
            sub += 4 + length
        pos += 2 + xlen
    if flags & 8:
        end = data.index(b"\0", pos)
        name = data[pos:end]
        # gzip -N puts the stored name beside the file's own directory.
        if not listed.endswith("/" + name.decode("latin-1")) and \
                listed != name.decode("latin-1"):
            sys.stderr.write("struct and gzip disagree on the name\n")
            sys.exit(1)
        out("NAME", name)
        pos = end + 1
    if flags & 16:
        end = data.index(b"\0", pos)
        out("COMMENT", data[pos:end])
        pos = end + 1
    if flags & 2:
        out("HCRC", struct.unpack_from("<H", data, pos)[0])
        pos += 2
    if pos != start:
        sys.stderr.write("struct and gzip disagree on the header's end\n")
        sys.exit(1)
    out("DATA", start)


# pcapng: dpkt (python3-dpkt) parses the section header, interface
# description, enhanced and obsolete packet blocks and every block's
# options, and checks the trailing length; struct walks the chain of
# blocks (each section in its own byte order) and reads the bodies dpkt
# has no class for.
def read_pcapng(path):
    pcapng = library("dpkt.pcapng", "dpkt", "python3-dpkt")
    data = open(path, "rb").read()
    classes = {0x0A0D0D0A: "SectionHeaderBlock", 1: "InterfaceDescriptionBlock",
               6: "EnhancedPacketBlock", 2: "PacketBlock"}
    names = {0x0A0D0D0A: "SHB", 1: "IDB", 6: "EPB", 2: "PB", 3: "SPB",
             4: "NRB", 5: "ISB", 10: "DSB", 0xBAD: "CUSTOM",
             0x40000BAD: "CUSTOM"}
    order = "<"
    pos = 0
    index = 0
    while pos + 12 <= len(data):
        if data[pos:pos + 4] == b"\x0A\x0D\x0D\x0A":
            order = "<" if data[pos + 8:pos + 12] == b"\x4D\x3C\x2B\x1A" \
                else ">"
        kind, length = struct.unpack_from(order + "II", data, pos)
        block = data[pos:pos + length]
        b = "BLOCK(%d)." % index
        out(b + "TYPE", kind)
        out(b + "LENGTH", length)
        p = b + names.get(kind, "BODY") + "."
        opts_at = None
        if kind in classes:
            cls = getattr(pcapng, classes[kind] + ("LE" if order == "<" else ""))
            blk = cls(block)
            if kind == 0x0A0D0D0A:
                out(p + "BYTEORDER", blk.bom)
                out(p + "MAJOR", blk.v_major)
                out(p + "MINOR", blk.v_minor)
                out(p + "SECTIONLENGTH", blk.sec_len)
            elif kind == 1:
                out(p + "LINKTYPE", blk.linktype)
                out(p + "SNAPLEN", blk.snaplen)
            else:
                out(p + "INTERFACE", blk.iface_id)
                if kind == 2:
                    out(p + "DROPS", blk.drops_count)
                out(p + "TIMEHIGH", blk.ts_high)
                out(p + "TIMELOW", blk.ts_low)
                out(p + "CAPTURED", blk.caplen)
                out(p + "ORIGINAL", blk.pkt_len)
                if blk.caplen:
                    out(p + "DATA", pos + blk.__hdr_len__ - 4)
            opts = blk.opts
        else:
            body = 8
            if kind == 3:
                original = struct.unpack_from(order + "I", block, 8)[0]
                out(p + "ORIGINAL", original)
                if min(original, length - 16):
                    out(p + "DATA", pos + 12)
            elif kind == 5:
                for name, value in zip(("INTERFACE", "TIMEHIGH", "TIMELOW"),
                                       struct.unpack_from(order + "III", block, 8)):
                    out(p + name, value)
                opts_at = 20
            elif kind == 4:
                body = 8
                while True:
                    rtype, rlen = struct.unpack_from(order + "HH", block, body)
                    out(p + "ENTRY.TYPE", rtype)
                    out(p + "ENTRY.LENGTH", rlen)
                    value = block[body + 4:body + 4 + rlen]
                    body += 4 + (rlen + 3) // 4 * 4
                    if rtype == 0:
                        break
                    if rtype in (1, 2):
                        size = 4 if rtype == 1 else 16
                        for name in value[size:].split(b"\0")[:-1]:
                            out(p + "ENTRY.NAME.TEXT", name)
                opts_at = body
            elif kind == 10:
                stype, slen = struct.unpack_from(order + "II", block, 8)
                out(p + "SECRETSTYPE", stype)
                out(p + "SECRETSLENGTH", slen)
                opts_at = 16 + (slen + 3) // 4 * 4
            elif kind in (0xBAD, 0x40000BAD):
                out(p + "ENTERPRISE", struct.unpack_from(order + "I", block, 8)[0])
            opts = []
            option = pcapng.PcapngOptionLE if order == "<" else pcapng.PcapngOption
            rest = block[opts_at:-4] if opts_at is not None else b""
            while rest:
                opts.append(option(rest))
                rest = rest[len(opts[-1]):]
                if opts[-1].code == 0:
                    break
        # The options whose values are texts, by block type.
        texts = {0x0A0D0D0A: (1, 2, 3, 4), 1: (1, 2, 3, 12, 15), 4: (1, 2)}
        for o in opts:
            out(p + "OPTION.CODE", o.code)
            out(p + "OPTION.LENGTH", o.len)
            if o.code in texts.get(kind, (1,)):
                out(p + "OPTION.TEXT", o.data)
        trailer = struct.unpack_from(order + "I", block, length - 4)[0]
        out(b + "TRAILER", trailer)
        pos += length
        index += 1
# JPEG: Pillow's parser for the segments before the first scan (each
# marker and length as its handlers meet them, the APP and COM data, the
# frame, JFIF and Adobe fields, the quantisation tables) and its TIFF
# directory reader for the Exif IFDs; djpeg's trace (libjpeg-turbo-progs)
# for every marker in the file: tables, frame and scan headers, restart
# markers, the end of image.  The listing's segments after the first scan
# are matched in order, without their instance numbers.
JPEG_ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
               12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
               35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
               58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63]


def jpeg_trace(path):
    run = tool(["djpeg", "-verbose", "-verbose", "-verbose",
                "-outfile", os.devnull, path], "libjpeg-turbo-progs",
               check=False)
    lines = run.stderr.split("\n")
    start = lines.index("Start of Image")
    return [line for line in lines[start + 1:] if line.strip()]


def jpeg_pillow(path):
    """The image, and (marker, offset, length) of each segment Pillow's
    parser meets up to the first scan."""
    Image = pillow()
    from PIL import JpegImagePlugin
    met = []
    saved = dict(JpegImagePlugin.MARKER)

    def watch(handler):
        def seen(im, marker):
            at = im.fp.tell()
            length = struct.unpack(">H", im.fp.read(2))[0]
            im.fp.seek(at)
            met.append((marker & 0xFF, at - 2, length))
            if handler:
                handler(im, marker)
        return seen
    for code, (name, text, handler) in saved.items():
        JpegImagePlugin.MARKER[code] = (name, text, watch(handler))
    try:
        im = Image.open(path)
    finally:
        JpegImagePlugin.MARKER.update(saved)
    return im, met


def jpeg_tables(trace, pos, kind, budget=None):
    """The quantisation or Huffman tables djpeg lists from trace[pos], as
    many as budget bytes of a segment hold (None: all that follow)."""
    tables = []
    while pos < len(trace) and trace[pos].startswith(kind) and \
            (budget is None or budget > 0):
        head = trace[pos].split()
        numbers = []
        pos += 1
        while pos < len(trace) and trace[pos].startswith("   "):
            numbers += [int(n) for n in trace[pos].split()]
            pos += 1
        tables.append((head, numbers))
        if budget is not None:
            if kind.endswith("Huffman Table"):
                budget -= 17 + sum(numbers)
            else:
                budget -= 65 if head[5] == "0" else 129
    return tables, pos


def read_jpeg(path):
    im, met = jpeg_pillow(path)
    trace = jpeg_trace(path)
    out("SOI", 0xFFD8)
    apps = list(im.applist)
    pos = 0
    for n, (marker, at, length) in enumerate(met):
        seg = "SEGMENT(%d)." % n
        if marker == 0xDA:
            break  # the scans, from the trace
        if marker in (0xC4, 0xDD):
            pos = read_jpeg_trace_segment(trace, pos, seg, length)
            continue
        out(seg + "MARKER", marker)
        out(seg + "LENGTH", length)
        if 0xE0 <= marker <= 0xEF or marker == 0xFE:
            name, data = apps.pop(0)
            if name != ("COM" if marker == 0xFE else "APP%d" % (marker - 0xE0)) \
                    or len(data) != length - 2:
                sys.stderr.write("Pillow's segments disagree at %d\n" % at)
                sys.exit(1)
            if marker == 0xFE:
                if all(32 <= b <= 126 for b in data):
                    out(seg + "COMMENT", data)
            elif length >= 6:
                out(seg + "ID", data[:4])
            line = trace[pos] if pos < len(trace) else ""
            if data[:5] == b"JFIF\0" and marker == 0xE0:
                major, minor = im.info["jfif_version"]
                if not line.startswith("JFIF APP0 marker: version %d.%02d"
                                       % (major, minor)):
                    sys.stderr.write("djpeg and Pillow disagree on JFIF\n")
                    sys.exit(1)
                out(seg + "JFIF.MAJOR", major)
                out(seg + "JFIF.MINOR", minor)
                out(seg + "JFIF.UNITS", im.info["jfif_unit"])
                out(seg + "JFIF.XDENSITY", im.info["jfif_density"][0])
                out(seg + "JFIF.YDENSITY", im.info["jfif_density"][1])
            elif data[:6] == b"Exif\0\0" and marker == 0xE1:
                read_jpeg_exif(seg + "EXIF.", data[6:], at + 10)
            elif data[:5] == b"Adobe" and marker == 0xEE:
                out(seg + "ADOBE.VERSION", im.info["adobe"])
                out(seg + "ADOBE.TRANSFORM", im.info["adobe_transform"])
            if marker != 0xFE:
                pos += 1  # djpeg's line for the APP marker
            else:
                pos += 2  # "Comment, length n:" and the text
            continue
        if marker == 0xDB:
            tables, pos = jpeg_tables(trace, pos, "Define Quantization Table",
                                      length - 2)
            for i, (head, values) in enumerate(tables):
                table, precision = int(head[3]), int(head[5])
                if im.quantization[table] != values:
                    sys.stderr.write("djpeg and Pillow disagree on table %d\n"
                                     % table)
                    sys.exit(1)
                t = seg + "DQT(%d)." % i
                out(t + "PRECISION", precision)
                out(t + "ID", table)
                for k in range(64):
                    out(t + ("Q" if precision == 0 else "Q16")
                        + "(%d)" % k, values[JPEG_ZIGZAG[k]])
        elif marker in (0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9,
                        0xCA, 0xCB, 0xCD, 0xCE, 0xCF):
            if not trace[pos].startswith("Start Of Frame 0x%02x: width=%d, "
                                         "height=%d" % ((marker,) + im.size)):
                sys.stderr.write("djpeg and Pillow disagree on the frame\n")
                sys.exit(1)
            out(seg + "SOF.PRECISION", im.bits)
            out(seg + "SOF.LINES", im.size[1])
            out(seg + "SOF.SAMPLES", im.size[0])
            out(seg + "SOF.COMPONENTS", {"L": 1, "RGB": 3, "CMYK": 4}[im.mode])
            for cid, h, v, tq in im.layer:
                c = seg + "SOF.COMPONENT."
                out(c + "ID", cid)
                out(c + "H", h)
                out(c + "V", v)
                out(c + "TQ", tq)
            pos += 1 + len(im.layer)
        else:
            sys.stderr.write("segment 0x%02X not understood\n" % marker)
            sys.exit(1)
    # From the first scan on: djpeg only.
    while pos < len(trace):
        if trace[pos] == "End Of Image":
            out("SEGMENT.MARKER", 0xD9)
            break
        pos = read_jpeg_trace_segment(trace, pos, "SEGMENT.")


def read_jpeg_trace_segment(trace, pos, seg, length=None):
    """One segment from djpeg's trace (of length bytes where Pillow measured
    it); the position after it."""
    line = trace[pos]
    if line.startswith("Define Huffman Table"):
        tables, pos = jpeg_tables(trace, pos, "Define Huffman Table",
                                  None if length is None else length - 2)
        out(seg + "MARKER", 0xC4)
        out(seg + "LENGTH", length or 2 + sum(17 + sum(t[1]) for t in tables))
        for i, (head, counts) in enumerate(tables):
            code = int(head[3], 16)
            t = seg + "DHT(%d)." % i
            out(t + "CLASS", code >> 4)
            out(t + "ID", code & 15)
            for k, count in enumerate(counts):
                out(t + "COUNTS(%d)" % k, count)
        return pos
    if line.startswith("Start Of Scan:"):
        n = int(line.split()[3])
        out(seg + "MARKER", 0xDA)
        out(seg + "LENGTH", 6 + 2 * n)
        out(seg + "SOS.COMPONENTS", n)
        for i in range(n):
            words = trace[pos + 1 + i].replace("=", " ").split()
            c = seg + "SOS.COMPONENT."
            out(c + "ID", int(words[1].rstrip(":")))
            out(c + "DC", int(words[3]))
            out(c + "AC", int(words[5]))
        words = trace[pos + 1 + n].replace("=", " ").replace(",", " ").split()
        for name, value in zip(words[0::2], words[1::2]):
            out(seg + "SOS." + name.upper(), int(value))
        pos += 2 + n
        while pos < len(trace) and trace[pos].startswith("RST"):
            out("SEGMENT.SCAN.CODE", 0xD0 + int(trace[pos][3]))
            pos += 1
        return pos
    if line.startswith("Define Restart Interval"):
        out(seg + "MARKER", 0xDD)
        out(seg + "LENGTH", 4)
        out(seg + "RESTARTINTERVAL", int(line.split()[3]))
        return pos + 1
    sys.stderr.write("djpeg's trace line not understood: %s\n" % line)
    sys.exit(1)


def ifd_values(e, kind_of, value):
    """An IFD entry's values as Pillow decodes them, under the labels the
    rule files give them (ENTRY.SHORTS, ENTRY.TEXT, ...)."""
    values = value if isinstance(value, tuple) else (value,)
    if kind_of == 2:
        text = value.encode("latin-1", "replace")
        if text and all(32 <= b <= 126 for b in text):
            out(e + "TEXT", text)
    elif kind_of in (3, 4, 8, 9, 13, 6, 16, 17, 18):
        name = {3: "SHORTS", 4: "LONGS", 8: "SSHORTS", 9: "SLONGS",
                13: "LONGS", 6: "SBYTES", 16: "LONG8S", 17: "SLONG8S",
                18: "LONG8S"}[kind_of]
        for v in values:
            out(e + name, v)
    elif kind_of in (5, 10):
        name = "RATIONAL" if kind_of == 5 else "SRATIONAL"
        for v in values:
            out(e + name + ".NUMERATOR", v.numerator)
            out(e + name + ".DENOMINATOR", v.denominator)


def read_jpeg_exif(prefix, tiff, tiff_at):
    """Exif's IFDs as Pillow's TIFF directory reader sees them, in the order
    the listing visits them: the chain from IFD0, then the Exif, GPS and
    interoperability IFDs."""
    import io
    from PIL import TiffImagePlugin
    fp = io.BytesIO(tiff)

    def directory(offset):
        info = TiffImagePlugin.ImageFileDirectory_v2(tiff[:8])
        fp.seek(offset)
        info.load(fp)
        return info
    o = "<" if tiff[:2] == b"II" else ">"
    out(prefix + "BYTEORDER", tiff[:2])
    out(prefix + "MAGIC", 42)
    first = directory(struct.unpack_from(o + "I", tiff, 4)[0])
    out(prefix + "IFDOFFSET", first.offset)
    visits = [(0, first)]
    while visits[-1][1].next and len(visits) < 8:
        visits.append((len(visits), directory(visits[-1][1].next)))
    pointers = {}
    for kind, info in list(visits):
        for tag, kind_of in ((34665, 100), (34853, 101)):
            if tag in info.tagtype:
                pointers.setdefault(kind_of, info[tag])
    if 100 in pointers:
        exif = directory(pointers[100])
        visits.append((100, exif))
        if 40965 in exif.tagtype:
            pointers[102] = exif[40965]
    if 101 in pointers:
        visits.append((101, directory(pointers[101])))
    if 102 in pointers:
        visits.append((102, directory(pointers[102])))
    for n, (kind, info) in enumerate(visits):
        ifd = prefix + "IFD(%d)." % n
        out(ifd + "KIND", kind)
        out(ifd + "ENTRIES", len(info.tagtype))
        thumbnail = None
        for tag, kind_of in info.tagtype.items():
            e = ifd + "ENTRY."
            out(e + "TAG", tag)
            out(e + "TYPE", kind_of)
            value = info[tag]
            values = value if isinstance(value, tuple) else (value,)
            if kind_of in (3, 4, 5, 6, 8, 9, 10, 13):
                out(e + "COUNT", len(values))
            ifd_values(e, kind_of, value)
            if tag == 513:
                thumbnail = values[0]
            if tag == 514 and thumbnail and values[0]:
                out(e + "THUMBNAIL", tiff_at + thumbnail)
        out(ifd + "NEXT", info.next)


# Java class files: javap -v (openjdk-17-jdk-headless) for the versions,
# the constant pool (tags, references, Utf8 texts, Long values), the access
# flags, this and the superclass, the counts of interfaces, fields, methods
# and attributes, and each field's and method's descriptor, flags and Code
# sizes; struct for the offsets, the interface indexes and the attribute
# names and lengths, checked against javap where it shows the same.
def read_class(path):
    import re
    javap = "/usr/bin/javap"
    if not os.access(javap, os.X_OK):
        missing("javap (Debian package openjdk-17-jdk-headless)")
    text = subprocess.run([javap, "-v", "-p", path], capture_output=True,
                          text=True, check=True).stdout
    data = open(path, "rb").read()
    tags = {"Utf8": 1, "Integer": 3, "Float": 4, "Long": 5, "Double": 6,
            "Class": 7, "String": 8, "Fieldref": 9, "Methodref": 10,
            "InterfaceMethodref": 11, "NameAndType": 12, "MethodHandle": 15,
            "MethodType": 16, "Dynamic": 17, "InvokeDynamic": 18,
            "Module": 19, "Package": 20}

    def agree(what, mine, theirs):
        if mine != theirs:
            sys.stderr.write("struct and javap disagree on %s: %r, %r\n"
                             % (what, mine, theirs))
            sys.exit(1)

    def javap_int(label):
        return int(re.search(r"^  %s: (\d+)$" % label, text, re.M).group(1))

    out("MAGIC", struct.unpack_from(">I", data, 0)[0])
    out("MINOR", javap_int("minor version"))
    out("MAJOR", javap_int("major version"))
    count = struct.unpack_from(">H", data, 8)[0]
    out("CONSTANTS", count)
    pool = {}
    for m in re.finditer(r"^ +#(\d+) = (\w+) +(.*?)$", text, re.M):
        pool[int(m.group(1))] = (m.group(2), m.group(3))
    utf8 = {}
    pos = 10
    index = 1
    while index < count:
        tag = data[pos]
        kind, rest = pool[index]
        agree("constant #%d" % index, tag, tags[kind])
        c = "CONSTANT(%d)." % (index - 1)
        out(c + "TAG", tag)
        refs = [int(x) for x in re.findall(r"#(\d+)", rest.split("//")[0])]
        if tag == 1:
            length = struct.unpack_from(">H", data, pos + 1)[0]
            raw = data[pos + 3:pos + 3 + length]
            utf8[index] = raw
            out(c + "LENGTH", length)
            if all(32 <= b < 127 for b in raw):
                agree("constant #%d" % index, raw.decode(), rest)
            out(c + ("CODE" if length == 4 else "TEXT"), raw)
            pos += 3 + length
        elif tag in (3, 4):
            if tag == 3:
                out(c + "INTEGER", int(rest))
            pos += 5
        elif tag in (5, 6):
            high, low = struct.unpack_from(">II", data, pos + 1)
            if tag == 5:
                out(c + "LONG", int(rest.rstrip("l")))
            out(c + "HIGH", high)
            out("CONSTANT(%d).LOW" % index, low)
            pos += 9
            index += 1
        elif tag in (7, 8, 16, 19, 20):
            out(c + "INDEX", refs[0])
            pos += 3
        elif tag in (9, 10, 11, 12, 17, 18):
            first, second = struct.unpack_from(">HH", data, pos + 1)
            if tag in (17, 18):
                # javap writes the bootstrap method's number as #n too.
                agree("constant #%d" % index, [first, second], refs)
            else:
                agree("constant #%d" % index, [first, second], refs)
            names = {9: ("CLASS", "NAMEANDTYPE"), 10: ("CLASS", "NAMEANDTYPE"),
                     11: ("CLASS", "NAMEANDTYPE"), 12: ("NAME", "DESCRIPTOR"),
                     17: ("BOOTSTRAP", "NAMEANDTYPE2"),
                     18: ("BOOTSTRAP", "NAMEANDTYPE2")}[tag]
            out(c + names[0], first)
            out(c + names[1], second)
            pos += 5
        elif tag == 15:
            kind_, ref = struct.unpack_from(">BH", data, pos + 1)
            agree("constant #%d" % index, "%d:#%d" % (kind_, ref), rest.split()[0])
            out(c + "KIND", kind_)
            out(c + "REFERENCE", ref)
            pos += 4
        index += 1

    def name_of(i):
        return utf8[i]

    access, this, super_ = struct.unpack_from(">HHH", data, pos)
    agree("the access flags", "(0x%04x)" % access,
          re.search(r"^  flags: (\(0x[0-9a-f]+\))", text, re.M).group(1))
    agree("this class", this, int(re.search(r"this_class: #(\d+)", text).group(1)))
    agree("the superclass", super_,
          int(re.search(r"super_class: #(\d+)", text).group(1)))
    out("ACCESS", access)
    out("THIS", this)
    out("THISNAME", name_of(int(pool[this][1].lstrip("#").split()[0])))
    out("SUPER", super_)
    if super_:
        out("SUPERNAME", name_of(int(pool[super_][1].lstrip("#").split()[0])))
    pos += 6
    counts = re.search(r"interfaces: (\d+), fields: (\d+), methods: (\d+), "
                       r"attributes: (\d+)", text).groups()
    interfaces = struct.unpack_from(">H", data, pos)[0]
    agree("the interfaces", str(interfaces), counts[0])
    out("INTERFACES", interfaces)
    pos += 2
    for _ in range(interfaces):
        i = struct.unpack_from(">H", data, pos)[0]
        out("INTERFACE.CLASS", i)
        out("INTERFACE.NAME", name_of(int(pool[i][1].lstrip("#").split()[0])))
        pos += 2
    # javap's members in file order: each one's descriptor, flags and, for
    # a method with code, its stack and locals.
    body = text[text.index("\n{\n"):]
    members = re.findall(r"^    descriptor: (.*)\n    flags: \((0x[0-9a-f]+)\)"
                         r"(?:.*\n)?(?:    Code:\n      stack=(\d+), locals=(\d+))?",
                         body, re.M)

    def attributes(prefix, pos):
        n = struct.unpack_from(">H", data, pos)[0]
        out(prefix + "ATTRIBUTES", n)
        pos += 2
        for _ in range(n):
            name, length = struct.unpack_from(">HI", data, pos)
            out(prefix + "ATTRIBUTE.NAMEINDEX", name)
            out(prefix + "ATTRIBUTE.NAME", name_of(name))
            out(prefix + "ATTRIBUTE.LENGTH", length)
            pos += 6
            if name_of(name) == b"Code" and prefix == "METHOD.":
                c = prefix + "ATTRIBUTE.CODE."
                stack, locals_, code = struct.unpack_from(">HHI", data, pos)
                out(c + "MAXSTACK", stack)
                out(c + "MAXLOCALS", locals_)
                out(c + "CODELENGTH", code)
                if code:
                    out(c + "BYTECODE", pos + 8)
                exceptions = struct.unpack_from(">H", data, pos + 8 + code)[0]
                out(c + "EXCEPTIONS", exceptions)
                attributes(c, pos + 10 + code + 8 * exceptions)
                checked.append((stack, locals_))
            elif length:
                out(prefix + "ATTRIBUTE.INFO", pos)
            pos += length
        return pos

    member = 0
    checked = []
    for kind, total in (("FIELD", counts[1]), ("METHOD", counts[2])):
        n = struct.unpack_from(">H", data, pos)[0]
        agree(kind.lower() + "s", str(n), total)
        out(kind + "S", n)
        pos += 2
        for _ in range(n):
            access, name, descriptor = struct.unpack_from(">HHH", data, pos)
            want = members[member]
            member += 1
            agree("a member's descriptor", name_of(descriptor).decode(), want[0])
            agree("a member's flags", "0x%04x" % access, want[1])
            out(kind + ".ACCESS", access)
            out(kind + ".NAMEINDEX", name)
            out(kind + ".NAME", name_of(name))
            out(kind + ".DESCRIPTORINDEX", descriptor)
            out(kind + ".DESCRIPTOR", name_of(descriptor))
            checked.clear()
            pos = attributes(kind + ".", pos + 6)
            if want[2]:
                agree("a method's stack and locals", checked,
                      [(int(want[2]), int(want[3]))])
    agree("attributes", str(struct.unpack_from(">H", data, pos)[0]), counts[3])
    attributes("", pos)


# MP4 and QuickTime: mutagen's atom walker (python3-mutagen) for the boxes,
# their offsets, lengths (32-bit, 64-bit, to the end of the file) and
# nesting; struct for the header fields and the fields of the boxes the
# rules read by field.
def read_mp4(path):
    Atoms = library("mutagen.mp4", "mutagen", "python3-mutagen").Atoms
    data = open(path, "rb").read()
    with open(path, "rb") as f:
        atoms = Atoms(f)

    def full(p, at):
        out(p + "VERSION", data[at])
        out(p + "FLAGS", int.from_bytes(data[at + 1:at + 4], "big"))
        return data[at], at + 4

    def times(p, version, at, middle):
        # CREATION, MODIFICATION, the middle fields, DURATION: 32 or 64 bits.
        wide = version == 1
        p += "V1." if wide else "V0."
        fmt = ">QQ" if wide else ">II"
        created, modified = struct.unpack_from(fmt, data, at)
        out(p + "CREATION", created)
        out(p + "MODIFICATION", modified)
        at += 16 if wide else 8
        for name in middle:
            out(p + name, struct.unpack_from(">I", data, at)[0])
            at += 4
        out(p + "DURATION", struct.unpack_from(">Q" if wide else ">I", data, at)[0])
        return at + (8 if wide else 4)

    def body(p, name, at, end):
        if name in (b"ftyp", b"styp"):
            out(p + "FTYP.MAJOR", data[at:at + 4])
            out(p + "FTYP.MINOR", struct.unpack_from(">I", data, at + 4)[0])
            for b in range(at + 8, end, 4):
                out(p + "FTYP.COMPATIBLE.BRAND", data[b:b + 4])
        elif name == b"mvhd":
            version, at = full(p + "MVHD.", at)
            at = times(p + "MVHD.", version, at, ["TIMESCALE"])
            out(p + "MVHD.RATE", struct.unpack_from(">I", data, at)[0])
            out(p + "MVHD.NEXTTRACK", struct.unpack_from(">I", data, at + 76)[0])
        elif name == b"tkhd":
            version, at = full(p + "TKHD.", at)
            at = times(p + "TKHD.", version, at, ["TRACKID", "RESERVED"])
            out(p + "TKHD.WIDTH", struct.unpack_from(">I", data, at + 52)[0])
            out(p + "TKHD.HEIGHT", struct.unpack_from(">I", data, at + 56)[0])
        elif name == b"mdhd":
            version, at = full(p + "MDHD.", at)
            at = times(p + "MDHD.", version, at, ["TIMESCALE"])
            language = struct.unpack_from(">H", data, at)[0]
            for i, shift in enumerate((10, 5, 0)):
                out(p + "MDHD.LANGUAGE%d" % (i + 1), language >> shift & 31)
        elif name == b"hdlr":
            full(p + "HDLR.", at)
            out(p + "HDLR.HANDLER", data[at + 8:at + 12])
        elif name in (b"stco", b"co64", b"stss"):
            label = name.decode().upper()
            full(p + label + ".", at)
            n = struct.unpack_from(">I", data, at + 4)[0]
            out(p + label + ".ENTRIES", n)
            size = 8 if name == b"co64" else 4
            for i in range(n):
                out(p + label + ".ENTRY",
                    int.from_bytes(data[at + 8 + size * i:at + 8 + size * (i + 1)], "big"))
        elif name == b"stsz":
            full(p + "STSZ.", at)
            fixed, n = struct.unpack_from(">II", data, at + 4)
            out(p + "STSZ.SAMPLESIZE", fixed)
            out(p + "STSZ.SAMPLES", n)
            if fixed == 0:
                for i in range(n):
                    out(p + "STSZ.SIZE", struct.unpack_from(">I", data, at + 12 + 4 * i)[0])
        elif name == b"mfhd":
            full(p + "MFHD.", at)
            out(p + "MFHD.SEQUENCE", struct.unpack_from(">I", data, at + 4)[0])

    def walk(atom, p, level):
        size, = struct.unpack_from(">I", data, atom.offset)
        out(p + "SIZE", size)
        out(p + "TYPE", atom.name)
        if size == 1:
            out(p + "LARGESIZE", atom.length)
        out(p + "LENGTH", atom.length)
        at = atom._dataoffset
        if atom.name == b"uuid":
            at += 16
        end = atom.offset + atom.length
        if atom.children is not None and level < 5:
            for i, child in enumerate(atom.children):
                walk(child, p + "BOX(%d)." % i, level + 1)
        else:
            body(p, atom.name, at, end)

    for i, atom in enumerate(atoms.atoms):
        walk(atom, "BOX(%d)." % i, 0)


# Mach-O: llvm-objdump --macho (Debian llvm), numbers only (--non-verbose):
# the fat header and architectures, each Mach-O header and its load
# commands with their fields, segments' sections among them.
MACHO_COMMANDS = {
    "LC_SEGMENT": 0x1, "LC_SYMTAB": 0x2, "LC_SYMSEG": 0x3, "LC_THREAD": 0x4,
    "LC_UNIXTHREAD": 0x5, "LC_DYSYMTAB": 0xB, "LC_LOAD_DYLIB": 0xC,
    "LC_ID_DYLIB": 0xD, "LC_LOAD_DYLINKER": 0xE, "LC_ID_DYLINKER": 0xF,
    "LC_LOAD_WEAK_DYLIB": 0x80000018, "LC_SEGMENT_64": 0x19, "LC_UUID": 0x1B,
    "LC_RPATH": 0x8000001C, "LC_CODE_SIGNATURE": 0x1D,
    "LC_SEGMENT_SPLIT_INFO": 0x1E, "LC_REEXPORT_DYLIB": 0x8000001F,
    "LC_DYLD_INFO": 0x22, "LC_DYLD_INFO_ONLY": 0x80000022,
    "LC_VERSION_MIN_MACOSX": 0x24, "LC_VERSION_MIN_IPHONEOS": 0x25,
    "LC_FUNCTION_STARTS": 0x26, "LC_MAIN": 0x80000028,
    "LC_DATA_IN_CODE": 0x29, "LC_SOURCE_VERSION": 0x2A,
    "LC_BUILD_VERSION": 0x32}
# llvm-objdump's field names and the rule file's labels, per command.
MACHO_FIELDS = {
    "SEGMENT": [("segname", "SEGNAME"), ("vmaddr", "VMADDR"),
                ("vmsize", "VMSIZE"), ("fileoff", "FILEOFF"),
                ("filesize", "FILESIZE"), ("maxprot", "MAXPROT"),
                ("initprot", "INITPROT"), ("nsects", "NSECTS"),
                ("flags", "FLAGS")],
    "SECTION": [("sectname", "SECTNAME"), ("segname", "SEGNAME"),
                ("addr", "ADDR"), ("size", "SIZE"), ("offset", "OFFSET"),
                ("align", "ALIGN"), ("reloff", "RELOFF"),
                ("nreloc", "NRELOC"), ("flags", "FLAGS"),
                ("reserved1", "RESERVED1"), ("reserved2", "RESERVED2")],
    "SYMTAB": [("symoff", "SYMOFF"), ("nsyms", "NSYMS"),
               ("stroff", "STROFF"), ("strsize", "STRSIZE")],
    "DYSYMTAB": [(k, k.upper()) for k in (
        "ilocalsym", "nlocalsym", "iextdefsym", "nextdefsym", "iundefsym",
        "nundefsym", "tocoff", "ntoc", "modtaboff", "nmodtab",
        "extrefsymoff", "nextrefsyms", "indirectsymoff", "nindirectsyms",
        "extreloff", "nextrel", "locreloff", "nlocrel")],
    "DYLIB": [("name", "NAME")], "PATH": [("name", "NAME"), ("path", "NAME")],
    "MAIN": [("entryoff", "ENTRYOFF"), ("stacksize", "STACKSIZE")],
    "LINKEDIT": [("dataoff", "DATAOFF"), ("datasize", "DATASIZE")],
    "DYLDINFO": [(a, a.replace("_", "").upper()) for a in (
        "rebase_off", "rebase_size", "bind_off", "bind_size",
        "weak_bind_off", "weak_bind_size", "lazy_bind_off",
        "lazy_bind_size", "export_off", "export_size")]}
MACHO_KIND = {0x1: "SEGMENT", 0x19: "SEGMENT", 0x2: "SYMTAB", 0xB: "DYSYMTAB",
              0xC: "DYLIB", 0xD: "DYLIB", 0x80000018: "DYLIB",
              0x8000001F: "DYLIB", 0xE: "PATH", 0xF: "PATH",
              0x8000001C: "PATH", 0x80000028: "MAIN", 0x1D: "LINKEDIT",
              0x1E: "LINKEDIT", 0x26: "LINKEDIT", 0x29: "LINKEDIT",
              0x22: "DYLDINFO", 0x80000022: "DYLDINFO"}


def macho_value(key, text):
    if key in ("segname", "sectname", "name", "path"):
        return text.split(" (offset ")[0].encode()
    if key == "align":
        return int(text.split("^")[1].split()[0])
    return int(text.split()[0], 0)


def read_macho(path):
    def objdump(*options):
        return tool(["llvm-objdump", "--macho", "--non-verbose"]
                    + list(options) + [path], "llvm").stdout.split("\n")
    data = open(path, "rb").read()
    out("MAGIC", struct.unpack_from("<I", data, 0)[0])
    starts = [0]
    if data[:4] in (b"\xCA\xFE\xBA\xBE", b"\xCA\xFE\xBA\xBF"):
        lines = objdump("--universal-headers")
        fat = dict()
        arch = None
        starts = []
        for line in lines:
            words = line.split()
            if line.startswith("nfat_arch"):
                out("FAT.NARCH", int(words[1]))
            elif line.startswith("architecture"):
                arch = "FAT.ARCH."
            elif arch and words and words[0] in ("cputype", "cpusubtype"):
                fat[words[0]] = int(words[1], 0)
            elif arch and words and words[0] == "capabilities":
                out(arch + "CPUTYPE", fat["cputype"])
                out(arch + "CPUSUBTYPE", fat["cpusubtype"] | int(words[1], 0) << 24)
            elif arch and words and words[0] in ("offset", "size"):
                out(arch + words[0].upper(), int(words[1]))
                if words[0] == "offset":
                    starts.append(int(words[1]))
            elif arch and words and words[0] == "align":
                out(arch + "ALIGN", int(words[1].split("^")[1]))
        lines = objdump("--private-headers", "--arch=all")
    else:
        lines = objdump("--private-headers")
    image = -1
    prefix = kind = None
    pos = 0
    while pos < len(lines):
        line = lines[pos]
        words = line.split()
        pos += 1
        if line == "Mach header":
            image += 1
            prefix = "IMAGE(%d)." % image if len(starts) > 1 else "IMAGE."
            v = lines[pos + 1].split()
            pos += 2
            out(prefix + "MAGIC", struct.unpack_from(
                "<I", data, starts[image])[0])
            out(prefix + "HEADER.CPUTYPE", int(v[1]))
            out(prefix + "HEADER.CPUSUBTYPE", int(v[2]) | int(v[3], 0) << 24)
            out(prefix + "HEADER.FILETYPE", int(v[4]))
            out(prefix + "HEADER.NCMDS", int(v[5]))
            out(prefix + "HEADER.SIZEOFCMDS", int(v[6]))
            out(prefix + "HEADER.FLAGS", int(v[7], 0))
        elif line.startswith("Load command "):
            c = prefix + "COMMAND(%s)." % words[2]
            cmd = MACHO_COMMANDS[lines[pos].split()[1]]
            out(c + "CMD", cmd)
            out(c + "CMDSIZE", int(lines[pos + 1].split()[1]))
            pos += 2
            kind = MACHO_KIND.get(cmd)
            where = c + (kind + "." if kind else "")
        elif line == "Section":
            kind = "SECTION"
            where = c + "SEGMENT.SECTION."
        elif kind and words:
            key = line.strip().split(" ")[0]
            for name, label in MACHO_FIELDS[kind]:
                if name == key:
                    value = macho_value(key, line.strip()[len(key):].strip())
                    wide = "64" if cmd == 0x19 and label in (
                        "VMADDR", "VMSIZE", "FILEOFF", "FILESIZE", "ADDR",
                        "SIZE") else ""
                    out(where + label + wide, value)


READERS = {"bmp": read_bmp, "wav": read_wav, "zip": read_zip,
           "elf": read_elf, "png": read_png, "gif": read_gif,
           "tar": read_tar, "sqlite": read_sqlite,
           "pe": read_pe, "pcap": read_pcap,
           "fat": read_fat, "mbr": read_mbr,
           "iso9660": read_iso9660,
           "tiff": read_tiff, "midi": read_midi,
           "ico": read_ico, "gzip": read_gzip,
           "pcapng": read_pcapng,
           "jpeg": read_jpeg,
           "class": read_class,
           "mp4": read_mp4,
           "macho": read_macho}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in READERS:
        sys.stderr.write("usage: read_sample.py %s FILE\n" % "|".join(READERS))
        sys.exit(1)
    READERS[sys.argv[1]](sys.argv[2])
