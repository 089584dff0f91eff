#!/usr/bin/env python3
"""Examples that are true: every command example of the read-me, the
manual pages and the manual (the jq lines too) is found in its text, run
by a shell on a shipped sample, and its answer checked against what this
script computes from the sample's bytes by itself.

    examples_test.py <source dir> <build dir>

Each example found must have a row in EXAMPLES (an example without a check
fails, and so does a row whose example is gone): the files it names, and
the check of its output. The build, install and package commands of the
read-me are what the suite itself and tests/system run; their rows say so.
"""

import base64
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

SRC, BUILD = sys.argv[1], sys.argv[2]
FAILURES = []


def fail(name, text):
    FAILURES.append(name)
    print("FAILED %s: %s" % (name, text))


# ---------------------------------------------------------------- examples


def readme_examples():
    found = []
    lines = open(os.path.join(SRC, "README.md"), encoding="utf-8").read().split("\n")
    starts = ("cmake ", "(cd build", "build/", "vexlor ", "vexlfi ", "vexl4gl ", "tests/run-all",
              "find ")
    i = 0
    while i < len(lines):
        line = lines[i]
        text = line[4:] if line.startswith("    ") and not line.startswith("     ") else None
        if text is not None and text.startswith("$ "):
            text = text[2:]
        if text is not None and text.startswith(starts) and "<binary file>" not in text:
            # A command goes on over lines indented further, after a pipe.
            while text.endswith("|") and i + 1 < len(lines) and lines[i + 1].startswith("        "):
                i += 1
                text += " " + lines[i].strip()
            found.append(text)
        i += 1
    return found


def roff_plain(text):
    return text.replace("\\-", "-").replace("\\e", "\\").replace("\\(aq", "'").replace("\\&", "")


def man_examples():
    found = []
    for page in ("vexl4gl.1", "vexlfi.1", "vexlor.1", "vexlor-rules.5"):
        inside = False
        for line in open(os.path.join(SRC, "dist/man", page), encoding="utf-8"):
            line = line.rstrip("\n")
            if line.startswith(".EX"):
                inside = True
            elif line.startswith(".EE"):
                inside = False
            elif inside:
                text = roff_plain(line)
                if text.startswith("$ "):
                    text = text[2:]
                if text.startswith(("vexlor", "vexlfi", "vexl4gl", "for ")):
                    found.append(text)
    return found


def manual_examples():
    found = []
    lines = open(os.path.join(SRC, "dist/vexlor.doc"), encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        # A command, not a line of prose that starts with a program's name
        # (those go on with a blank or two after it and a word).
        if (re.match(r"     (VEXLOR|VEXL4GL|VEXLFI) [-A-Z0-9]", line) and
                not re.match(r"     \S+ +[a-z]", line) and "<" not in line.replace("< SAMPLE", "")):
            text = line.strip()
            while i + 1 < len(lines) and lines[i + 1].startswith("          "):
                i += 1
                text += " " + lines[i].strip()
            found.append(text)
        i += 1
    return found


# ------------------------------------------------ the samples, read here


def sample(rel):
    return os.path.join(SRC, rel)


PEOPLE = "tests/fixtures/samples/dbf/python-dbfread-source/people.dbf"
FOREST = "tests/fixtures/samples/dbf/glpk-utils/Forest_Cost.dbf"
LOTUS = "tests/fixtures/samples/lotus/libreoffice-source/Lotus.wk1"
ZIP = "rules/tests/fixtures/samples/zip/golang-1.19-src/test.zip"
ITEMS_RUL = "(ORDER) LSB\nTINY    COUNT\nRECORD  ITEM    COUNT\n  SHORT   VALUE\nEND\n"
ITEMS_DATA = bytes([2, 0x34, 0x12, 0x78, 0x56])


def dbf(path):
    """A dBASE table's record count, header and record lengths, field names."""
    b = open(path, "rb").read()
    count, header, record = struct.unpack_from("<IHH", b, 4)
    names = []
    at = 32
    while at < header - 1 and b[at] != 0x0D:
        names.append(b[at:at + 11].split(b"\0")[0].decode("latin-1"))
        at += 32
    return {"records": count, "header": header, "record": record, "names": names,
            "size": len(b)}


def sample_bin():
    """examples/sample.bin as examples/sample.rul lays it out."""
    b = open(sample("examples/sample.bin"), "rb").read()
    magic, version, count, flags, scale = struct.unpack_from("<4sHbIf", b, 0)
    at = 15
    parts = []
    for _ in range(count):
        pid, name, qty, price = struct.unpack_from("<h8sid", b, at)
        parts.append({"id": pid, "name": name, "qty": qty, "price": price})
        at += 22
    return {"magic": magic.decode(), "version": version, "count": count, "parts": parts}


def lotus_number_sum(path):
    """The sum of a worksheet's number cells: INTEGER (13), NUMBER (14) and
    the values of FORMULA (16) records that are numbers."""
    b = open(path, "rb").read()
    at, total = 0, 0.0
    while at + 4 <= len(b):
        kind, length = struct.unpack_from("<HH", b, at)
        body = b[at + 4:at + 4 + length]
        if kind == 13:
            total += struct.unpack_from("<h", body, 5)[0]
        elif kind in (14, 16):
            v = struct.unpack_from("<d", body, 5)[0]
            if v == v and abs(v) != float("inf"):
                total += v
        at += 4 + length
    return total


def items_values(data, start, length):
    """The VALUE shorts of items.rul over `data` that a listing from `start`
    for `length` bytes shows: those that end after start, up to the one that
    passes the range."""
    values, at = [], 0
    end = start + length - 1
    while at < len(data):
        count = struct.unpack_from("<b", data, at)[0]
        at += 1
        if at > end:
            break
        stop = False
        # A negative count is no limit: to the end of the file.
        for _ in range(count if count >= 0 else len(data)):
            if at + 2 > len(data):
                return values
            v = struct.unpack_from("<h", data, at)[0]
            at += 2
            if at > start:
                values.append(v)
            if at > end:
                stop = True
                break
        if stop:
            break
    return values


# ------------------------------------------------------- the work place


def workplace():
    """A directory with the samples under the names the examples use, a
    build and source tree the read-me's paths reach, an installation
    prefix, and the DOS distribution's programs under their DOS names."""
    d = tempfile.mkdtemp(prefix="vexlor-examples-")
    for name in ("examples", "dist", "tests", "rules"):
        os.symlink(os.path.join(SRC, name), os.path.join(d, name))
    os.makedirs(os.path.join(d, "build"))
    for name in ("bin", "dist"):
        os.symlink(os.path.join(BUILD, name), os.path.join(d, "build", name))
    # An installation: the programs and every rule file.
    prefix = os.path.join(d, "prefix")
    os.makedirs(os.path.join(prefix, "bin"))
    os.makedirs(os.path.join(prefix, "share/vexlor/rules"))
    for tool in ("vexlor", "vexl4gl", "vexlfi"):
        shutil.copy(os.path.join(BUILD, "bin", tool), os.path.join(prefix, "bin", tool))
    rules_dir = os.path.join(prefix, "share/vexlor/rules")
    for folder in ("dist", "rules"):
        for f in os.listdir(sample(folder)):
            if f.endswith(".rul"):
                shutil.copy(sample(os.path.join(folder, f)), rules_dir)
    # The DOS distribution: VEXLOR and the others by their DOS names.
    dos = os.path.join(d, "dos")
    os.makedirs(dos)
    for tool in ("VEXLOR", "VEXL4GL", "VEXLFI"):
        os.symlink(os.path.join(BUILD, "dist", tool.lower() + ".exe"), os.path.join(dos, tool))
    files = {
        "people.dbf": PEOPLE, "PEOPLE.DBF": PEOPLE, "customer.dbf": FOREST,
        "CUSTOMER.DBF": FOREST, "archive.zip": ZIP, "SHEET.WK1": LOTUS,
        "SAMPLE.RUL": "examples/sample.rul", "DATA.BIN": "examples/sample.bin",
    }
    for name, rel in files.items():
        shutil.copy(sample(rel), os.path.join(d, name))
    open(os.path.join(d, "items.rul"), "w").write(ITEMS_RUL)
    open(os.path.join(d, "data.bin"), "wb").write(ITEMS_DATA)
    # Items over a file long enough for S0x200 L64: a shipped table's bytes.
    shutil.copy(sample(FOREST), os.path.join(d, "long.bin"))
    # Every shipped table, for the examples that take them all.
    tables = os.path.join(d, "tables")
    os.makedirs(tables)
    base = sample("tests/fixtures/samples/dbf")
    for sub in sorted(os.listdir(base)):
        for f in sorted(os.listdir(os.path.join(base, sub))):
            shutil.copy(os.path.join(base, sub, f), os.path.join(tables, sub + "-" + f))
    # A table of more than a MiB, made from a shipped one: its rows again
    # and again, and the count in its header to match.
    f = open(sample(FOREST), "rb").read()
    info = dbf(sample(FOREST))
    rows = f[info["header"]:info["header"] + info["records"] * info["record"]]
    times = (0x120000 // len(rows)) + 1
    header = bytearray(f[:info["header"]])
    struct.pack_into("<I", header, 4, info["records"] * times)
    open(os.path.join(d, "BIG.DBF"), "wb").write(bytes(header) + rows * times + b"\x1a")
    return d


def run(d, command, path):
    env = dict(os.environ, PATH=path + ":/usr/bin:/bin", LC_ALL="C")
    r = subprocess.run(["/bin/sh", "-c", command], cwd=d, env=env, capture_output=True,
                       timeout=120)
    return r.returncode, r.stdout, r.stderr


# -------------------------------------------------------------- checks


def listed(text, label):
    """The values of the text listing's lines for `label` (without its
    instance number), in order."""
    out = []
    for line in text.decode("latin-1").split("\n"):
        m = re.match(r"\s*([A-Za-z0-9_]+)(\(\d+\))?:\s+(.*)$", line)
        if m and m.group(1) == label:
            out.append(m.group(3).strip())
    return out


def check_dbf_listing(out, path):
    info = dbf(path)
    records = listed(out, "RECORDS")
    assert records and int(records[0]) == info["records"], (records, info["records"])
    names = [n.strip('"') for n in listed(out, "NAME")]
    assert names[:len(info["names"])] == info["names"], (names, info["names"])
    assert out.count(b"ROW") >= info["records"]


def check_sample_listing(out):
    s = sample_bin()
    assert listed(out, "MAGIC") == ['"%s"' % s["magic"]]
    assert listed(out, "VERSION") == ["0x%04X" % s["version"]]
    assert [int(v) for v in listed(out, "ID")] == [p["id"] for p in s["parts"]]
    assert [int(v) for v in listed(out, "QTY")] == [p["qty"] for p in s["parts"]]


def check_sample_json(out, schema=1):
    s = sample_bin()
    objs = [json.loads(l) for l in out.decode().splitlines()]
    qty = [o["value"] for o in objs if o.get("path", "").endswith(".QTY")]
    assert qty == [p["qty"] for p in s["parts"]], qty


def check_page(out, path, start=0):
    """The page's bytes block holds the file's bytes from the row of 16
    that holds the start."""
    text = out.decode("utf-8")
    m = re.search(r'id="bytes"[^>]*>([^<]*)<', text)
    assert m, "no bytes block"
    shown = base64.b64decode(m.group(1))
    first = start - start % 16
    data = open(path, "rb").read()
    assert len(shown) > 0 and shown == data[first:first + len(shown)], (len(shown), first)


def zip_names(path):
    return [i.filename for i in zipfile.ZipFile(path).infolist()]


def compiled_of_manual():
    """The compiled rules vexl4gl(1) shows for items.rul."""
    page = open(sample("dist/man/vexl4gl.1"), encoding="utf-8").read()
    block = page.split("$ cat items.cmp\n", 1)[1].split(".EE", 1)[0]
    return roff_plain(block).replace("\n", "\r\n").encode()


def expect(rc, code=0):
    assert rc == code, "exit status %d, not %d" % (rc, code)


def checks():
    """Each example's text (as found) and its check: check(d, rc, out, err)."""
    def dbf_text(path):
        return lambda d, rc, out, err: (expect(rc), check_dbf_listing(out, sample(path)))

    def records_value(path):
        def check(d, rc, out, err):
            expect(rc)
            assert out.decode().split() == [str(dbf(sample(path))["records"])], out
        return check

    def sample_text(d, rc, out, err):
        expect(rc)
        check_sample_listing(out)

    def items_range(start, length, data):
        def check(d, rc, out, err):
            expect(rc)
            got = [int(v) for v in listed(out, "VALUE")]
            assert got == items_values(data, start, length), (got, items_values(data, start, length))
        return check

    def lotus_sum(d, rc, out, err):
        expect(rc)
        assert abs(float(out.decode()) - lotus_number_sum(sample(LOTUS))) < 1e-9, out

    def qty_sum(d, rc, out, err):
        expect(rc)
        assert int(out.decode()) == sum(p["qty"] for p in sample_bin()["parts"]), out

    def short_sum(d, rc, out, err):
        expect(rc)
        assert int(out.decode()) == sum(struct.unpack_from("<hh", ITEMS_DATA, 1)), out

    def zip_listing(d, rc, out, err):
        expect(rc)
        text = out.decode("latin-1")
        for name in zip_names(sample(ZIP)):
            assert '"' + name in text, name

    def jsonl_file(name, path):
        def check(d, rc, out, err):
            expect(rc)
            objs = [json.loads(l) for l in open(os.path.join(d, name), encoding="utf-8")]
            rec = [o["value"] for o in objs if o.get("path") == "HEADER.RECORDS"]
            assert rec == [dbf(sample(path))["records"]], rec
            assert objs[-1]["end"] == "eof"
        return check

    def page_file(name, path, start=0):
        def check(d, rc, out, err):
            expect(rc)
            check_page(open(os.path.join(d, name), "rb").read(),
                       path if os.path.isabs(path) else os.path.join(d, path), start)
        return check

    def compiled(d, rc, out, err):
        expect(rc)
        assert open(os.path.join(d, "items.cmp"), "rb").read() == compiled_of_manual()

    def installed_rules(d, rc, out, err):
        expect(rc)
        names = sorted(l.split()[0] for l in out.decode().splitlines())
        rules = sorted(f[:-4] for f in os.listdir(os.path.join(d, "prefix/share/vexlor/rules")))
        assert names == rules, (names, rules)

    def tables_strict(d, rc, out, err):
        # Every shipped table is whole: its rows fill what its header says.
        tables = sorted(os.listdir(os.path.join(d, "tables")))
        whole = all(dbf(os.path.join(d, "tables", t))["header"] +
                    dbf(os.path.join(d, "tables", t))["records"] *
                    dbf(os.path.join(d, "tables", t))["record"] <=
                    dbf(os.path.join(d, "tables", t))["size"] for t in tables)
        expect(rc, 0 if whole else 4)
        assert out.count(b".FILE:") == len(tables), out.count(b".FILE:")

    def doubtful_tables(d, rc, out, err):
        expect(rc)
        cut = [t for t in sorted(os.listdir(os.path.join(d, "tables")))
               if dbf(os.path.join(d, "tables", t))["header"] +
               dbf(os.path.join(d, "tables", t))["records"] *
               dbf(os.path.join(d, "tables", t))["record"] >
               dbf(os.path.join(d, "tables", t))["size"]]
        assert out.decode().split() == cut, out

    def strict_dbf_exit(d, rc, out, err):
        assert out.decode().strip() == "0", out

    def dist_rules(d, rc, out, err):
        expect(rc)
        names = sorted(l.split()[0] for l in out.decode().splitlines())
        assert names == sorted(f[:-4] for f in os.listdir(sample("dist")) if f.endswith(".rul"))

    def forest_range(d, rc, out, err):
        expect(rc)
        # Every text the listing shows lies in the bytes around the range.
        data = open(sample(FOREST), "rb").read()
        texts = re.findall(rb'"([^"]*)"', out)
        assert texts, out
        for t in texts:
            assert t in data[0x200 - 64:0x240 + 64], t

    def json_sample(d, rc, out, err):
        expect(rc)
        check_sample_json(out)
        lines = out.decode().splitlines()
        readme = open(sample("README.md"), encoding="utf-8").read()
        for line in readme.split("$ build/bin/vexlfi -q --json examples/sample.bin", 1)[1].split(
                "\n\n", 1)[0].splitlines()[1:]:
            line = line.strip()
            if line != "...":
                assert line in lines, line

    def coverage_samples(d, rc, out, err):
        expect(rc)
        base = os.path.join(SRC, "tests/fixtures/samples/dbf")
        paths = sorted(os.path.join(base, s, f) for s in os.listdir(base)
                       for f in os.listdir(os.path.join(base, s)) if f.endswith(".dbf"))
        rows = [l.split() for l in out.decode().splitlines() if l.endswith(".dbf")]
        assert [os.path.join(SRC, r[-1]) for r in rows] == paths, out
        # Each byte of a table in one class; the total is their sum.
        for r, p in zip(rows, paths):
            size = os.path.getsize(p)
            assert int(r[0]) == size and sum(int(x) for x in r[1:6]) == size, (r, p)
        total = [l.split() for l in out.decode().splitlines() if l.endswith("(total)")]
        assert total and int(total[0][0]) == sum(os.path.getsize(p) for p in paths), out

    def coverage_tables(d, rc, out, err):
        expect(rc)
        tables = sorted(os.listdir(os.path.join(d, "tables")))
        rows = [l.split() for l in out.decode().splitlines() if l.endswith(".dbf")]
        assert [r[-1] for r in rows] == tables, out
        for r in rows:
            size = os.path.getsize(os.path.join(d, "tables", r[-1]))
            assert int(r[0]) == size and sum(int(x) for x in r[1:6]) == size, r

    def coverage_of(folder, files):
        # The report of one run over `files` (relative to `folder` of the
        # work place), by the installed dBASE III rules.
        return subprocess.run([os.path.join(BUILD, "bin/vexlor"), "-q", "--coverage",
                               os.path.join(SRC, "dist/dbase3.rul")] + files,
                              cwd=folder, capture_output=True).stdout.decode()

    def merged_like_one_run(folder, reports, pattern):
        # The merge of the batches' reports: every file's row once, then the
        # rules' rows, the rules never matched and the totals of one run over
        # all the files.
        def check(d, rc, out, err):
            expect(rc)
            where = os.path.join(d, folder)
            rows = [l for l in out.decode().splitlines() if l.endswith(".dbf")]
            files = sorted(l.split()[-1] for l in rows)
            assert len(files) == 6 and len(set(files)) == 6, out
            whole = coverage_of(where, files)
            tail = out.decode().split("\n\n", 1)[1]
            assert tail == whole.split("\n\n", 1)[1], (tail, whole)
            written = os.listdir(os.path.join(d, reports))
            assert len([f for f in written if re.match(pattern, f)]) >= 2, written
        return check

    def batches_written(d, rc, out, err):
        # Three batches of two tables, each its report.
        expect(rc)
        reports = [f for f in os.listdir(d) if re.match(r"cover\.\d+\.jsonl$", f)]
        assert len(reports) == 3, reports
        for f in reports:
            lines = [json.loads(l) for l in open(os.path.join(d, f))]
            assert [l["kind"] for l in lines if l["kind"] == "file"] == ["file", "file"], f
            assert lines[-1]["kind"] == "total", f

    def coverage_page(name, folder):
        # The page holds a file's line for each table, in the order named,
        # its bytes each in one class, with its bar; and the totals.
        def check(d, rc, out, err):
            expect(rc)
            page = open(os.path.join(d, name), encoding="utf-8").read()
            held = re.search(r'<script type="text/plain" id="coverage">(.*?)</script>', page, re.S)
            lines = [json.loads(l) for l in held.group(1).splitlines()]
            files = [l for l in lines if l["kind"] == "file"]
            where = os.path.join(d, folder)
            tables = sorted(f for f in os.listdir(where) if f.endswith(".dbf")) if folder else \
                sorted(os.path.join("tests/fixtures/samples/dbf", s, f)
                       for s in os.listdir(os.path.join(SRC, "tests/fixtures/samples/dbf"))
                       for f in os.listdir(os.path.join(SRC, "tests/fixtures/samples/dbf", s))
                       if f.endswith(".dbf"))
            assert [f["file"] for f in files] == tables, files
            for f in files:
                size = os.path.getsize(os.path.join(where if folder else SRC, f["file"]))
                assert f["size"] == size and "bar" in f, f
                assert sum(f[c] for c in ("listed", "hidden", "seek", "range", "unreached")) == size, f
            assert lines[-1]["kind"] == "total" and lines[-1]["files"] == len(tables), lines[-1]
        return check

    def diff_page(name, a, b):
        # Two different tables: exit status 1, and the page holds the
        # differences of --diff --json and both tables' views.
        def check(d, rc, out, err):
            expect(rc, 1)
            page = open(os.path.join(d, name), encoding="utf-8").read()
            held = re.search(r'<script type="text/plain" id="diff">(.*?)</script>', page, re.S)
            lines = [json.loads(l) for l in held.group(1).splitlines()]
            want = subprocess.run([os.path.join(BUILD, "bin/vexlor"), "-q", "--diff", "--json",
                                   "dist/dbase3.rul", a, b], cwd=SRC, capture_output=True).stdout
            want = [json.loads(l) for l in want.decode().splitlines()]
            assert lines and [{k: v for k, v in x.items() if k not in ("i_a", "i_b")}
                              for x in lines] == want, lines[:3]
            for key, path in (("a", a), ("b", b)):
                model = re.search(r'<script type="text/plain" id="model-%s">(.*?)\n' % key, page)
                assert json.loads(model.group(1))["file"] == path, model.group(1)
        return check

    run_here = "(not run here)"
    return {
        # The read-me.
        "cmake -S . -B build && cmake --build build -j\"$(nproc)\" --target vexl4gl vexlfi && build/bin/vexl4gl examples/sample.rul > build/sample.cmp && build/bin/vexlfi examples/sample.bin < build/sample.cmp":
            ("build/bin/vexl4gl examples/sample.rul > build/sample.cmp && build/bin/vexlfi examples/sample.bin < build/sample.cmp",
             "build", sample_text),
        "tests/run-all": (run_here, "what runs this suite", None),
        "cmake --install build --prefix ~/.local": (run_here, "tests/system: Installed", None),
        "(cd build && cpack -G DEB) && sudo apt install ./build/vexlor_1.0.0_amd64.deb":
            (run_here, "tests/system: DebianPackage", None),
        "build/bin/vexlfi -q --json examples/sample.bin < examples/sample.cmp": (None, "build", json_sample),
        "vexlor -q --json dbase3 people.dbf | jq 'select(.path == \"HEADER.RECORDS\") | .value'":
            (None, "install", records_value(PEOPLE)),
        "vexlfi -q --json examples/sample.bin < examples/sample.cmp | jq -n '[inputs | select(.path // \"\" | endswith(\".QTY\")) | .value] | add'":
            (None, "install", qty_sum),
        "build/bin/vexlor --html dist/dbase3.rul tests/fixtures/samples/dbf/glpk-utils/Forest_Cost.dbf > view.html":
            (None, "build", page_file("view.html", sample(FOREST))),
        "build/bin/vexl4gl examples/sample.rul > sample.cmp && build/bin/vexlfi examples/sample.bin < sample.cmp":
            (None, "build", sample_text),
        "build/bin/vexlor dist/dbase3.rul tests/fixtures/samples/dbf/python-dbfread-source/people.dbf":
            (None, "build", dbf_text(PEOPLE)),
        "build/bin/vexlor rules/zip.rul rules/tests/fixtures/samples/zip/golang-1.19-src/test.zip":
            (None, "build", zip_listing),
        "build/bin/vexlor -q --strict dist/dbase3.rul tests/fixtures/samples/dbf/*/*.dbf > /dev/null; echo $?":
            (None, "build", strict_dbf_exit),
        "build/dist/vexlor.exe --list-rules": (None, "build", dist_rules),
        "build/bin/vexlor -q --coverage dist/dbase3.rul tests/fixtures/samples/dbf/*/*.dbf":
            (None, "build", coverage_samples),
        "find tests/fixtures/samples/dbf -name '*.dbf' -print0 | xargs -0 -n 2 -P 3 sh -c 'build/bin/vexlor -q --coverage --json dist/dbase3.rul \"$@\" > cover.$$.jsonl' sh":
            (None, "build", batches_written),
        "build/bin/vexlor --merge cover.*.jsonl": (None, "build", merged_like_one_run("", "", r"cover\.\d+\.jsonl$")),
        "build/bin/vexlor -q --coverage --html dist/dbase3.rul tests/fixtures/samples/dbf/*/*.dbf > coverage.html":
            (None, "build", coverage_page("coverage.html", "")),
        "build/bin/vexlor -q --diff --html dist/dbase3.rul tests/fixtures/samples/dbf/lazarus-src-2.2/countries.dbf tests/fixtures/samples/dbf/lazarus-src-2.2/mybook2.dbf > diff.html":
            (None, "build", diff_page("diff.html", "tests/fixtures/samples/dbf/lazarus-src-2.2/countries.dbf",
                                      "tests/fixtures/samples/dbf/lazarus-src-2.2/mybook2.dbf")),
        # The manual pages.
        "vexl4gl -q items.rul > items.cmp": (None, "install", compiled),
        "vexlor -q --json items.rul data.bin | jq -s 'map(select(.type == \"SHORT\") | .value) | add'":
            (None, "install", short_sum),
        "vexl4gl items.rul > items.cmp": (None, "install", compiled),
        "vexlfi data.bin < items.cmp":
            ("vexl4gl items.rul > items.cmp && vexlfi data.bin < items.cmp", "install",
             items_range(0, 0xFFFFFFFF, ITEMS_DATA)),
        "vexlfi customer.dbf S0x200 L64 W60 < dbase3.cmp":
            ("vexl4gl prefix/share/vexlor/rules/dbase3.rul > dbase3.cmp && "
             "vexlfi customer.dbf S0x200 L64 W60 < dbase3.cmp", "install", forest_range),
        "vexlor dbase3 people.dbf": (None, "install", dbf_text(PEOPLE)),
        "vexlor zip archive.zip": (None, "install", zip_listing),
        "vexlor --list-rules": (None, "install", installed_rules),
        "vexlor -q --strict dbase3 *.dbf": ("cd tables && vexlor -q --strict dbase3 *.dbf", "install",
                                            tables_strict),
        "for f in *.dbf; do vexlor -q --strict dbase3 \"$f\" > /dev/null 2>&1 || echo \"$f\"; done":
            ("cd tables && for f in *.dbf; do vexlor -q --strict dbase3 \"$f\" > /dev/null 2>&1 || echo \"$f\"; done",
             "install", doubtful_tables),
        "vexlor -q --coverage dbase3 *.dbf": ("cd tables && vexlor -q --coverage dbase3 *.dbf", "install",
                                              coverage_tables),
        "vexlor --merge cover.*.jsonl":
            ("mkdir reports && cd tables && for f in *.dbf; do "
             "vexlor -q --coverage --json dbase3 \"$f\" > \"../reports/cover.$f.jsonl\"; done && "
             "cd ../reports && vexlor --merge cover.*.jsonl", "install",
             merged_like_one_run("tables", "reports", r"cover\..*\.jsonl$")),
        "vexlor -q --coverage --html dbase3 *.dbf > coverage.html":
            ("cd tables && vexlor -q --coverage --html dbase3 *.dbf > coverage.html", "install",
             coverage_page("tables/coverage.html", "tables")),
        "vexlor -q items.rul data.bin S0x200 L64":
            ("vexlor -q items.rul long.bin S0x200 L64", "install",
             items_range(0x200, 64, open(sample(FOREST), "rb").read())),
        # The manual.
        "VEXLOR SAMPLE.RUL DATA.BIN": (None, "dos", sample_text),
        "VEXLOR --list-rules": (None, "dos", dist_rules),
        "VEXLOR SAMPLE.RUL DATA.BIN > DATA.LST":
            ("VEXLOR SAMPLE.RUL DATA.BIN > DATA.LST && cat DATA.LST", "dos", sample_text),
        "VEXLOR DBASE3 CUSTOMER.DBF": (None, "dos", dbf_text(FOREST)),
        "VEXL4GL SAMPLE.RUL > SAMPLE.CMP": ("VEXL4GL SAMPLE.RUL > SAMPLE.CMP && VEXLFI DATA.BIN < SAMPLE.CMP",
                                            "dos", sample_text),
        "VEXLFI DATA.BIN < SAMPLE.CMP > DATA.LST":
            ("VEXL4GL SAMPLE.RUL > SAMPLE.CMP && VEXLFI DATA.BIN < SAMPLE.CMP > DATA.LST && cat DATA.LST",
             "dos", sample_text),
        "VEXLOR DBASE3.RUL CUSTOMER.DBF S0x200 L64 W60": (None, "dos", forest_range),
        "VEXLOR --json DBASE3.RUL PEOPLE.DBF > PEOPLE.JSL": (None, "dos", jsonl_file("PEOPLE.JSL", PEOPLE)),
        "VEXLOR --json DBASE3.RUL PEOPLE.DBF | jq 'select(.path == \"HEADER.RECORDS\") | .value'":
            (None, "dos", records_value(PEOPLE)),
        "VEXLOR --json 123.RUL SHEET.WK1 | jq -n '[inputs | select(.path | IN(\"INTEGER.VALUE\", \"NUMBER.VALUE\", \"FORMULA.VALUE\")) | .value | numbers] | add'":
            (None, "dos", lotus_sum),
        "VEXLOR --html DBASE3.RUL PEOPLE.DBF > PEOPLE.HTM": (None, "dos", page_file("PEOPLE.HTM", sample(PEOPLE))),
        "VEXLOR --html DBASE3.RUL BIG.DBF S0x100000 L0x10000 > PART.HTM":
            (None, "dos", page_file("PART.HTM", "BIG.DBF", 0x100000)),
    }


def main():
    if shutil.which("jq") is None:
        print("jq is not installed: apt-get install jq")
        sys.exit(77)
    found = [("README.md", e) for e in readme_examples()] + \
            [("dist/man", e) for e in man_examples()] + \
            [("dist/vexlor.doc", e) for e in manual_examples()]
    table = checks()
    # The same example may stand in two places; a row serves both.
    keys = {k.strip(): k for k in table}
    used = set()
    d = workplace()
    paths = {"build": os.path.join(d, "build/bin"), "install": os.path.join(d, "prefix/bin"),
             "dos": os.path.join(d, "dos")}
    try:
        for where, example in found:
            key = keys.get(example.strip())
            if key is None:
                fail(where, "an example without a check: " + example)
                continue
            used.add(key)
            command, place, check = table[key]
            if command == "(not run here)":
                print("ok     %s: %s (%s)" % (where, example, place))
                continue
            rc, out, err = run(d, command or example, paths[place])
            try:
                check(d, rc, out, err)
                print("ok     %s: %s" % (where, example))
            except AssertionError as e:
                fail(where, "%s: %s\n%s" % (example, e, err.decode("latin-1")[-600:]))
        for key in table:
            if key not in used:
                fail("table", "a row whose example is in no document: " + key)
    finally:
        shutil.rmtree(d)
    print("%d examples, %d failed" % (len(found), len(FAILURES)))
    sys.exit(1 if FAILURES else 0)


main()
