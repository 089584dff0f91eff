#!/usr/bin/python3
"""The HTML view as vexlfi and vexlor write it, without a browser.

Reads the model and the bytes back out of the page and checks: a pipe gives
the page a file gives; the page holds at most a page of bytes, in flat
memory for a file; errors before the listing starts still make a page; the
front end hands --html on; a page names no URL.
"""
import argparse
import base64
import os
import random
import re
import subprocess
import sys
import threading

from page_support import check, failures, parse_model



def blocks(page):
    """The model and the bytes of a page."""
    text = page.decode("utf-8")
    model = re.search(r'<script type="application/x-ndjson" id="model">(.*?)</script>', text, re.S)
    data = re.search(r'<script type="text/plain" id="bytes">(.*?)</script>', text, re.S)
    return parse_model(model.group(1)), base64.b64decode(data.group(1))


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

    def vexlfi(self, binary, rules, *words, pipe=None):
        """Runs vexlfi --html; with `pipe`, the binary file is a pipe that
        carries those bytes. Returns (page, stderr, exit code)."""
        args = [os.path.join(self.bin, "vexlfi"), "--html", binary, *words]
        with open(rules, "rb") as r:
            if pipe is None:
                done = subprocess.run(args, stdin=r, capture_output=True)
            else:
                read_end, write_end = os.pipe()
                args[2] = f"/dev/fd/{read_end}"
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

    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
