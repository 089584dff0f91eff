#!/usr/bin/python3
"""The HTML view as vexlfi and vexlor write it, without a browser.

Reads the model and the bytes back out of the page and checks: a pipe gives
the page a file gives; the page holds at most a page of bytes, in flat
memory for a file; errors before the listing starts still make a page; the
front end hands --html on; a page names no URL.
"""
import argparse
import base64
import glob
import os
import random
import re
import subprocess
import sys
import threading

from page_support import bytes_block, check, decode_page, failures, page_base64, parse_model



def blocks(page):
    """The model, decoded, and the bytes of a page."""
    text = page.decode("utf-8")
    return parse_model(decode_page(page)), base64.b64decode(page_base64(text))


class Tools:
    def __init__(self, bin_dir, work):
        self.bin, self.work = bin_dir, work

    def path(self, name):
        return os.path.join(self.work, name)

    def peak_memory(self, binary, rules, *words):
        """vexlfi --html's peak resident memory in kB. A small helper runs
        it, since a child forked from this big process counts its pages."""
        helper = ("import resource, subprocess, sys\n"
                  "with open(sys.argv[1], 'rb') as r:\n"
                  "    subprocess.run(sys.argv[2:], stdin=r, stdout=subprocess.DEVNULL,"
                  " stderr=subprocess.DEVNULL)\n"
                  "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n")
        done = subprocess.run([sys.executable, "-c", helper, rules,
                               os.path.join(self.bin, "vexlfi"), "--html", binary, *words],
                              capture_output=True, text=True, check=True)
        return int(done.stdout)

    def vexlfi(self, binary, rules, *words, pipe=None, options=()):
        """Runs vexlfi --html with `options`; with `pipe`, the binary file is
        a pipe that carries those bytes. Returns (page, stderr, exit code)."""
        args = [os.path.join(self.bin, "vexlfi"), "--html", *options, binary, *words]
        with open(rules, "rb") as r:
            if pipe is None:
                done = subprocess.run(args, stdin=r, capture_output=True)
            else:
                read_end, write_end = os.pipe()
                args[2 + len(options)] = f"/dev/fd/{read_end}"
                child = subprocess.Popen(args, stdin=r, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, pass_fds=(read_end,))
                os.close(read_end)
                # vexlfi stops reading at the page's end: feed it from a
                # thread while its output is taken here.
                def feed():
                    with open(write_end, "wb") as w:
                        try:
                            w.write(pipe)
                        except BrokenPipeError:
                            pass
                feeder = threading.Thread(target=feed)
                feeder.start()
                out, err = child.communicate()
                feeder.join()
                done = subprocess.CompletedProcess(args, child.returncode, out, err)
        return done.stdout, done.stderr, done.returncode

    def compile(self, source, name):
        out = self.path(name)
        with open(out + ".rul", "w") as f:
            f.write(source)
        with open(out, "wb") as f:
            subprocess.run([os.path.join(self.bin, "vexl4gl"), out + ".rul"], stdout=f,
                           stderr=subprocess.DEVNULL, check=True)
        return out


def same_but_size(a, b):
    a, b = dict(a), dict(b)
    a.pop("file"), b.pop("file")
    a.pop("size"), b.pop("size")
    return a == b


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    t = Tools(args.bin, args.work)
    src = args.source

    # A pipe lists as the file does: the same entries, summary and bytes.
    dbf = os.path.join(src, "tests/fixtures/samples/dbf/python-dbfread-source/people.dbf")
    data = open(dbf, "rb").read()
    rules = t.compile(open(os.path.join(src, "dist/dbase3.rul")).read(), "dbase3.cmp")
    for words in ([], ["S100"], ["S100", "L30"]):
        name = " ".join(words) or "whole file"
        page, _, code = t.vexlfi(dbf, rules, *words)
        piped, _, piped_code = t.vexlfi(dbf, rules, *words, pipe=data)
        model, shown = blocks(page)
        pmodel, pshown = blocks(piped)
        check(code == piped_code == 0 and pmodel["size"] is None and
              same_but_size(model, pmodel) and shown == pshown,
              f"pipe, {name}: the page a file gives")
        first, stop = model["page"]["first"], model["page"]["stop"]
        check(shown == data[first:stop], f"{name}: the bytes shown are the file's")
        for word in page, piped:
            found = re.findall(rb"(?i)(?:https?|ftp|file|data|blob|javascript):|url\(|@import|"
                               rb"\b(?:src|href|action)\s*=", word)
            check(not found, f"{name}: the page names no URL {found[:3]}")

    # At most a page of bytes: 1 MiB without L, L up to 16 MiB; the walk
    # stops there too, and the summary says that the file goes on. A file
    # is read again for the page, in flat memory; a pipe's page is kept.
    random.seed(7)
    big = t.path("big.bin")
    blob = random.randbytes(20 << 20)
    with open(big, "wb") as f:
        f.write(blob)
    hidden = t.compile("(OMIT) T\nASCII T 4096\n", "hidden.cmp")
    cases = [([], 0, 1 << 20), (["L0x2000000"], 0, 16 << 20), (["S0x1234", "L0x100"], 0x1230, 0x1334)]
    for words, first, stop in cases:
        for pipe in (None, blob):
            name = f"{' '.join(words) or 'no L'}{', pipe' if pipe else ''}"
            page, err, code = t.vexlfi(big, hidden, *words, pipe=pipe)
            model, shown = blocks(page)
            p = model["page"]
            check(code == 0 and model["end"]["end"] == "range" and p["first"] == first and
                  p["stop"] >= stop and p["stop"] - stop < 4096 and p["more"] and
                  shown == blob[first:p["stop"]],
                  f"{name}: bytes {p['first']:#x} to {p['stop']:#x} shown, the file goes on")
    small, large = t.peak_memory(big, hidden, "L0x1000"), t.peak_memory(big, hidden, "L0x1000000")
    print(f"       peak memory: {small} kB for a page of 4 KiB, {large} kB for 16 MiB")
    check(large < small + 2048, "a file's page of 16 MiB takes no more memory than one of 4 KiB")

    # Errors that come before the listing still make a page that says so.
    for name, binary, rules_file in (("no rules", dbf, os.devnull),
                                     ("no file", t.path("missing.bin"), rules)):
        page, err, code = t.vexlfi(binary, rules_file)
        model, shown = blocks(page)
        end = model["end"]
        check(code == 3 and end["end"] == "error" and end["message"].encode() in err
              and model["entries"] == [] and shown == b"",
              f"{name}: a page with the error ({end.get('message')!r})")
    empty = t.path("empty.bin")
    open(empty, "wb").close()
    page, _, code = t.vexlfi(empty, rules)
    model, shown = blocks(page)
    check(code == 0 and model["entries"] == [] and shown == b"",
          "an empty file: a page with nothing listed")

    # vexlor hands --html on; vexlfi and vexlor make the same page.
    sample = os.path.join(src, "examples/sample.bin")
    by_vexlfi, _, _ = t.vexlfi(sample, os.path.join(src, "examples/sample.cmp"))
    done = subprocess.run([os.path.join(args.bin, "vexlor"), "--html",
                           os.path.join(src, "examples/sample.rul"), sample],
                          capture_output=True)
    check(done.returncode == 0 and blocks(done.stdout)[0] == blocks(by_vexlfi)[0],
          "vexlor --html: the page vexlfi makes")

    # One listing, one form.
    for tool, words in (("vexlfi", [sample]), ("vexlor", [os.path.join(src, "examples/sample.rul"), sample])):
        for options in (["--json", "--html"], ["--html", "--json"]):
            with open(os.path.join(src, "examples/sample.cmp"), "rb") as r:
                done = subprocess.run([os.path.join(args.bin, tool), *options, *words],
                                      stdin=r, capture_output=True)
            check(done.returncode == 1 and done.stdout == b"" and
                  b"--json and --html cannot be given together" in done.stderr,
                  f"{tool} {' '.join(options)}: a usage error")

    decodes_exactly(t, src)

    print(f"{len(failures)} failed")
    return 1 if failures else 0


def data_bytes(page):
    """The bytes of a page's model and bytes blocks, what grows with the
    listing (the rest is the view's own text)."""
    text = page.decode("utf-8")
    size = 0
    m = re.search(r'<script type="text/plain" id="model">(.*?)</script>', text, re.S)
    return len(m.group(1).encode("utf-8")) + len(bytes_block(text).encode("utf-8"))


def gallery_pages(src):
    """Every real file of the gallery's fixtures with the rules for it."""
    root = os.path.join(src, "rules/tests/fixtures")
    for folder, _, names in sorted(os.walk(root)):
        for name in sorted(names):
            if name.endswith(".md"):
                continue
            path = os.path.join(folder, name)
            where = os.path.relpath(path, root).split(os.sep)
            parts = name.split("-")
            kinds = [where[1]] if where[0] == "samples" else \
                ["".join(parts[:2]), parts[0], parts[0].rstrip("0123456789")]
            head = open(path, "rb").read(6)
            if kinds[0] == "elf" and head[5:6] == b"\x02":
                kinds = ["elfmsb"]
            rules = next((os.path.join(src, "rules", k + ".rul") for k in kinds
                          if os.path.exists(os.path.join(src, "rules", k + ".rul"))), None)
            if rules:
                yield path, rules


def decodes_exactly(t, src):
    """Every page decodes, by the page's own script, to exactly the JSON
    listing of the same run: the gallery's real files, dBASE tables, every
    type in both byte orders, hostile labels, ranges and a pipe. Also the
    model's size beside the bytes listed."""
    # (name, binary file, rule file or rule source, words)
    cases = []
    for path, rules in gallery_pages(src):
        cases.append((os.path.relpath(path, src), path, ("file", rules), []))
    for folder, _, names in sorted(os.walk(os.path.join(src, "tests/fixtures/samples/dbf"))):
        for name in sorted(names):
            cases.append((name, os.path.join(folder, name),
                          ("file", os.path.join(src, "dist/dbase3.rul")), []))
    sample = os.path.join(src, "examples/sample.bin")
    for words in (["S0x13", "L0x20"], ["S7"], ["L5"]):
        cases.append(("sample " + " ".join(words), sample,
                      ("file", os.path.join(src, "examples/sample.rul")), words))
    random.seed(2226)
    mixed = t.path("mixed.bin")
    with open(mixed, "wb") as f:
        f.write(random.randbytes(3000) + b"text\x00" * 40 + bytes(range(256)) * 4)
    types = ("TINY T\nSHORT S\nLONG L\nXTINY XT\nXSHORT XS\nXLONG XL\nUTINY UT\nUSHORT US\n"
             "ULONG UL\nQUAD Q\nUQUAD UQ\nXQUAD XQ\nSFLOAT F\nDFLOAT D\nHEX H 20\nASCII A 7\n")
    for order in ("LSB", "MSB"):
        source = (f"(ORDER) {order}\nREPEAT\nRECORD R 3\n{types}END\nASCIIZ Z 9\n"
                  "RECORD E -1\nWHILE .PEEK <> 0\nTINY K\nEND\nEND\n")
        cases.append((f"every type, {order}", mixed, ("source", source), []))
    cases.append(("labels to escape", mixed, ("crafted", None), []))
    # Schema 2 (pass, label, index; every rule that can repeat numbered):
    # a ZIP of several passes, every type, a dBASE table, a range.
    for path in sorted(glob.glob(os.path.join(src, "rules/tests/fixtures/samples/zip/*/*.zip")))[:3]:
        cases.append((os.path.relpath(path, src) + " schema 2", path,
                      ("file", os.path.join(src, "rules/zip.rul")), ["--schema=2"]))
    cases.append(("every type, schema 2", mixed, cases[-4][2], ["--schema=2"]))
    cases.append(("sample S7 schema 2", sample, ("file", os.path.join(src, "examples/sample.rul")),
                  ["--schema=2", "S7"]))
    bad = []
    miscounted = []
    sizes = []
    for name, binary, rules, words in cases:
        options = [w for w in words if w.startswith("--")]
        words = [w for w in words if not w.startswith("--")]
        how, rules = rules
        if how == "crafted":
            # Labels a compiled file may hold: quotes, backslashes, markup,
            # and text that looks like an instance number or an escape.
            compiled = t.path("crafted.cmp")
            with open(compiled, "wb") as f:
                f.write(b"-1 crafted 0 3 -1\r\n0 A\"<\\B[7] 0 2 0 1\r\n1 </script>[0]x 0 3 0 2\r\n"
                        b"2 \\u003C 0 1 0 -1\r\n0 0 0 0 0\r\n0 0 0 0 0\r\n0 0 0 0 0\r\n")
        elif how == "file":
            compiled = t.compile(open(rules).read(), os.path.basename(rules) + ".cmp")
        else:
            compiled = t.compile(rules, "generated.cmp")
        page, _, code = t.vexlfi(binary, compiled, *words, options=options)
        length = [] if any(w[:1] in "Ll" for w in words) else ["L0x100000"]
        with open(compiled, "rb") as r:
            json_listing = subprocess.run([os.path.join(t.bin, "vexlfi"), "-q", "--json", *options,
                                           binary, *words, *length], stdin=r,
                                          capture_output=True).stdout
        decoded = decode_page(page).encode("utf-8")
        decoded = decoded[:decoded.rfind(b'{"page":')]
        if decoded != json_listing:
            bad.append(name)
        model = parse_model(decode_page(page))["page"]
        shown = model["stop"] - model["first"]
        # Values that share bytes (the BITS of one byte) count them once.
        if not 0 <= model["covered"] <= shown or model["covered"] + model["uncovered"] != shown:
            miscounted.append(name)
        if shown:
            sizes.append((data_bytes(page) / shown, len(page) / shown, shown, name))
    check(not bad, f"{len(cases)} pages decode to exactly their JSON listing {bad[:3]}")
    check(not miscounted, f"every page's covered and uncovered bytes add up to its bytes {miscounted[:3]}")
    # The same through a pipe.
    dbf = os.path.join(src, "tests/fixtures/samples/dbf/python-dbfread-source/people.dbf")
    rules = t.compile(open(os.path.join(src, "dist/dbase3.rul")).read(), "dbase3.cmp")
    page, _, _ = t.vexlfi(dbf, rules, pipe=open(dbf, "rb").read())
    decoded = decode_page(page)
    model = parse_model(decoded)
    check(model["size"] is None and len(model["entries"]) > 10 and
          decoded[:decoded.rfind('{"page":')].count("\n") == len(model["entries"]) + 2,
          "a pipe's page decodes to its listing")
    gallery = [x for x in sizes if x[3].startswith("rules/")]
    print("       bytes of model and bytes blocks per byte shown (whole page in brackets):")
    for data, whole, shown, name in sorted(sizes, reverse=True)[:8]:
        print(f"       {data:6.2f} ({whole:8.2f})  {shown:7d} bytes  {name}")
    worst = max(gallery)
    print(f"       worst of the gallery's files: {worst[0]:.2f} on {worst[3]} ({worst[2]} bytes)")
    # The 1 MiB SHORT page: the goal counts the whole page.
    big = t.path("short.bin")
    with open(big, "wb") as f:
        f.write(random.randbytes(1 << 20))
    rules = t.compile("REPEAT\nSHORT V\nEND\n", "short.cmp")
    page, _, _ = t.vexlfi(big, rules)
    ratio = len(page) / (1 << 20)
    check(ratio <= 4, f"a 1 MiB SHORT page holds {ratio:.2f} bytes per byte (at most 4)")


if __name__ == "__main__":
    sys.exit(main())
