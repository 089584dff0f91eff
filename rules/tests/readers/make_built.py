#!/usr/bin/python3
"""Writes the small files of rules/tests/fixtures/built/: the variants no
Debian package holds (bitmaps with 12-, 52-, 56- and 108-byte headers, a
GIF without colour tables, a PNG with iTXt chunks).

    make_built.py DIRECTORY

The bitmaps are packed with struct as the format's documents lay them
out; the GIF and PNG start from Pillow's own output. Run once; the files
are kept in the tree, so the tests do not depend on this script.
"""
import io
import struct
import sys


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


FILES = {
    "bmp-core-1bit.bmp": core_1bit,
    "bmp-v2-16bit.bmp": v2_16bit,
    "bmp-v3-32bit.bmp": v3_32bit,
    "bmp-v4-24bit.bmp": v4_24bit,
    "gif-no-tables.gif": gif_without_tables,
    "png-itxt.png": png_with_itxt,
}

if __name__ == "__main__":
    for name, make in FILES.items():
        with open(sys.argv[1] + "/" + name, "wb") as f:
            f.write(make())
