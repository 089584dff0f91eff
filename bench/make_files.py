#!/usr/bin/env python3
"""The bench's archives and table, made from a seed so that every run lists
the same bytes:

    make_files.py zip  SIZE SEED OUT   a ZIP of about SIZE bytes: many small
                                       members, every other one stored, the
                                       rest deflated
    make_files.py tar  SIZE SEED OUT   a tar of about SIZE bytes, members of
                                       1 KiB to 4 MiB
    make_files.py dbf  SIZE SEED OUT   a dBASE III table of about SIZE bytes
"""
import io
import math
import random
import struct
import sys
import tarfile
import time
import zipfile

WORDS = ("the file holds records of parts with names and prices each line "
         "ends where the writer chose and numbers like 1024 or 3.5 appear "
         "among words of every length a an of to in is was for on by").split()
STAMP = (2024, 3, 1, 12, 0, 0)


def text(rng, n):
    out, k = [], 0
    while k < n:
        w = rng.choice(WORDS)
        out.append(w)
        k += len(w) + 1
    return " ".join(out).encode()[:n]


def log_size(rng, lo, hi):
    return int(math.exp(rng.uniform(math.log(lo), math.log(hi))))


def make_zip(size, rng, out):
    with zipfile.ZipFile(out, "w") as z:
        i = 0
        while out.tell() < size:
            n = log_size(rng, 256, 48 << 10)
            stored = i % 2 == 0
            data = rng.randbytes(n) if stored else text(rng, n)
            info = zipfile.ZipInfo("data/part%02d/member%06d.%s" %
                                   (i % 37, i, "bin" if stored else "txt"),
                                   STAMP)
            info.compress_type = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=1)
            i += 1


def make_tar(size, rng, out):
    with tarfile.open(fileobj=out, mode="w", format=tarfile.GNU_FORMAT) as t:
        i = 0
        while out.tell() < size:
            n = log_size(rng, 1 << 10, 4 << 20)
            info = tarfile.TarInfo("data/part%02d/member%05d.bin" % (i % 23, i))
            info.size = n
            info.mtime = time.mktime(STAMP + (0, 0, -1))
            info.mode = 0o644
            info.uname, info.gname = "bench", "bench"
            t.addfile(info, io.BytesIO(rng.randbytes(n)))
            i += 1


def make_dbf(size, rng, out):
    fields = [("NAME", "C", 24, 0), ("CITY", "C", 16, 0), ("QTY", "N", 8, 0),
              ("PRICE", "N", 10, 2), ("DUE", "D", 8, 0), ("PAID", "L", 1, 0)]
    reclen = 1 + sum(f[2] for f in fields)
    headerlen = 32 + 32 * len(fields) + 1
    records = (size - headerlen - 1) // reclen
    out.write(struct.pack("<BBBBIHH20x", 3, 124, 3, 1, records, headerlen,
                          reclen))
    for name, kind, length, dec in fields:
        out.write(struct.pack("<11sc4xBB14x", name.encode(), kind.encode(),
                              length, dec))
    out.write(b"\r")
    for _ in range(records):
        row = [b" "]
        row.append(text(rng, 24).ljust(24))
        row.append(rng.choice([b"Lyon", b"Porto", b"Graz", b"Turku"]).ljust(16))
        row.append(b"%8d" % rng.randrange(100000))
        row.append(b"%10.2f" % (rng.randrange(10 ** 7) / 100))
        row.append(b"2024%02d%02d" % (rng.randrange(1, 13), rng.randrange(1, 29)))
        row.append(rng.choice([b"T", b"F"]))
        out.write(b"".join(row))
    out.write(b"\x1a")


def main():
    kind, size, seed, name = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    rng = random.Random(seed)
    with open(name, "wb") as out:
        {"zip": make_zip, "tar": make_tar, "dbf": make_dbf}[kind](size, rng, out)


if __name__ == "__main__":
    main()
