#!/usr/bin/python3
"""The pages built on the HTML view, in a real headless Chromium: the
coverage page of vexlor --coverage --html and the diff page of vexlor
--diff --html, on real files. Exits 77 (reported as skipped) when
Chromium, its driver or Selenium is missing."""
import argparse
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import time

from page_support import check, failures
from browser_test import HOSTILE, no_urls, start_browser

GALLERY = "rules/tests/fixtures/samples"


def console_errors(driver):
    # (The test's own reading of the bars' pixels is warned of as slow.)
    return [e["message"] for e in driver.get_log("browser")
            if e["level"] in ("SEVERE", "WARNING") and "willReadFrequently" not in e["message"]]


def vexlor(args, *words, cwd=None):
    done = subprocess.run([os.path.abspath(os.path.join(args.bin, "vexlor")), "-q", *words],
                          capture_output=True, cwd=cwd)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def block(page, ident):
    """The text of the page's script block `ident`."""
    m = re.search(r'<script type="text/plain" id="%s">(.*?)</script>' % ident, page, re.S)
    return m.group(1) if m else ""


def cells_of(bar):
    out = []
    for word in bar["cells"].split():
        cell, _, times = word.partition("*")
        out += [cell] * int(times or 1)
    return out


# For each bar: its rows' data and the colour drawn at the middle of each
# cell, as the canvas holds it.
BARS = """
const out = [];
for (const canvas of document.querySelectorAll('#filetable canvas')) {
  const ctx = canvas.getContext('2d'), f = window.vexlorCoverage.files[out.length];
  const cells = window.vexlorCoverage.cellsOf(f), w = f.bar.width;
  const drawn = cells.map((c, k) => {
    const x = Math.min(canvas.width - 1, Math.floor(canvas.width * (k * w + Math.min(f.size - k * w, w) / 2) / f.size));
    return Array.from(ctx.getImageData(x, 7, 1, 1).data.slice(0, 3));
  });
  out.push([canvas.dataset.file, drawn]);
}
return out;
"""

# A CSS colour as the canvas would hold it.
RGB = """
const c = document.createElement('canvas').getContext('2d');
return arguments[0].map((s) => { c.fillStyle = s; c.fillRect(0, 0, 1, 1);
  return Array.from(c.getImageData(0, 0, 1, 1).data.slice(0, 3)); });
"""


def listing_labels(args, rules_path, path, cwd):
    """Per byte, the label of the rule whose value lists it (the path's last
    part without its numbers), from the file's JSON listing; the end; and
    whether the listing visits offsets with AT (a value before the one
    listed last)."""
    code, out, _ = vexlor(args, "--json", rules_path, path, cwd=cwd)
    labels, end, last, visits = {}, None, 0, False
    for line in out.decode("utf-8").splitlines():
        x = json.loads(line)
        if "path" in x and x.get("type") not in ("RECORD", "END") and "size" in x:
            label = re.sub(r"\[\d+\]", "", x["path"].split(".")[-1])
            for o in range(x["offset"], x["offset"] + x["size"]):
                labels.setdefault(o, label)
            # BITS values share a byte.
            visits = visits or x["offset"] + 1 < last
            last = x["offset"] + x["size"]
        elif "end" in x and "path" not in x:
            end = x
    return labels, end, visits


def check_coverage(args, driver, name, rules_path, paths, cwd):
    """The page of vexlor --coverage --html: it holds the --json report,
    draws one bar per file in the order named, each cell in the colour of
    the rule that listed most of its bytes (the legend's), past the walk's
    end in the class's colour; the rules' table and the never-matched."""
    work = os.path.join(args.work, name + ".html")
    code, page, err = vexlor(args, "--coverage", "--html", rules_path, *paths, cwd=cwd)
    _, report, _ = vexlor(args, "--coverage", "--json", rules_path, *paths, cwd=cwd)
    check(code == 0, f"{name}: vexlor --coverage --html ran ({err[-200:]!r})")
    with open(work, "wb") as f:
        f.write(page)
    no_urls(name, work)
    page = page.decode("utf-8")
    held = [json.loads(x) for x in block(page, "coverage").splitlines()]
    want = [json.loads(x) for x in report.decode("utf-8").splitlines()]
    bars = {x["file"]: x.pop("bar") for x in held if x["kind"] == "file"}
    check(held == want, f"{name}: the page holds the --json report")
    driver.get("file://" + os.path.abspath(work))
    drawn = driver.execute_script(BARS)
    check([f for f, _ in drawn] == list(paths), f"{name}: one bar per file, in order")
    rules = {x["index"]: x["rule"] for x in want if x["kind"] == "rule"}
    legend = driver.execute_script(
        "return [...document.querySelectorAll('#legend input[data-rule]')].map(c => "
        "[Number(c.dataset.rule), getComputedStyle(c.nextSibling).backgroundColor, "
        "c.nextSibling.nextSibling.textContent])")
    colours = driver.execute_script(RGB, [c for _, c, _ in legend])
    colour_of = {k: tuple(c) for (k, _, _), c in zip(legend, colours)}
    check(all(t == f"{rules[k]}[{k}]" for k, _, t in legend) and
          set(colour_of) == {x["index"] for x in want if x["kind"] == "rule" and x["files"]},
          f"{name}: the legend lists the rules that matched, by name and index")
    views = driver.execute_script("return arguments[0].map((k) => Vexlor.ruleColour(k))",
                                  sorted(colour_of))
    check([colour_of[k] for k in sorted(colour_of)] == [tuple(c) for c in driver.execute_script(RGB, views)],
          f"{name}: the legend's colours are the view's")
    bad = []
    classes = {c: tuple(v) for c, v in zip("hsrul", driver.execute_script(
        RGB, driver.execute_script("return ['h','s','r','u','l'].map((c) => "
                                   "window.vexlorCoverage.colourOf(c))")))}
    checked = 0
    for path, seen in drawn:
        bar = bars[path]
        cells = cells_of(bar)
        size = next(x["size"] for x in want if x.get("file") == path)
        labels, end, visits = listing_labels(args, rules_path, path, cwd)
        w = bar["width"]
        check(len(cells) == (size + w - 1) // w and len(seen) == len(cells),
              f"{name}: {path}: a cell per {w} bytes")
        for k, cell in enumerate(cells):
            span = range(k * w, min(size, (k + 1) * w))
            count = {}
            for o in span:
                if o in labels:
                    count[labels[o]] = count.get(labels[o], 0) + 1
            top = max(count, key=count.get) if count else None
            # A rule that listed more than half of the cell's bytes is its rule.
            if top and 2 * count[top] > len(span):
                checked += 1
                # The bytes AT visits list are listed by no rule the tally
                # keeps: the class's colour.
                if visits and cell == "l":
                    pass
                elif not cell.isdigit() or rules[int(cell)] != top:
                    bad.append(f"{path} cell {k}: {cell} not {top}")
                elif tuple(seen[k]) != colour_of[int(cell)]:
                    bad.append(f"{path} cell {k}: drawn {seen[k]} not {colour_of[int(cell)]}")
            # Past the walk's end no byte was reached.
            if end and end.get("end") == "eof" and span.start >= end["offset"] and cell != "u":
                bad.append(f"{path} cell {k}: past the end but {cell}")
            if not cell.isdigit() and tuple(seen[k]) != classes[cell]:
                bad.append(f"{path} cell {k}: {cell} drawn {seen[k]}")
    check(not bad and checked > 0,
          f"{name}: each cell has the rule that listed most of it, in its colour "
          f"({checked} cells) {bad[:3]}")
    total = want[-1]
    never = driver.find_element("id", "never").text
    check(all(f"{r}" in never for r in total["never_matched"]) and
          (bool(total["never_matched"]) == never.startswith("Never matched")),
          f"{name}: the never-matched rules are listed ({never[:80]!r})")
    rows = driver.execute_script("return document.querySelectorAll('#ruletable tbody tr').length")
    check(rows == len(rules), f"{name}: a row per rule in the rules' table")
    errors = console_errors(driver)
    check(not errors, f"{name}: no console error {errors}")
    return legend


def run_coverage(args, driver):
    src = args.source
    dbase = sorted(os.path.relpath(p, src) for p in glob.glob(os.path.join(src, "tests/fixtures/samples/dbf/*/*.dbf")))
    legend = check_coverage(args, driver, "coverage-dbase", "dist/dbase3.rul", dbase, src)
    # Unticking a rule greys it on every bar; ticking it brings it back.
    k = driver.execute_script("return window.vexlorCoverage.cellsOf(window.vexlorCoverage.files[0])"
                              ".find((c) => /^[0-9]+$/.test(c))")
    before = driver.execute_script(BARS)
    driver.find_element("css selector", f'#legend input[data-rule="{k}"]').click()
    after = driver.execute_script(BARS)
    driver.find_element("css selector", f'#legend input[data-rule="{k}"]').click()
    again = driver.execute_script(BARS)
    check(before != after and before == again, "coverage: a rule hidden in the legend is greyed out, and shown again")
    # Hovering a bar names the rule under the mouse.
    from selenium.webdriver.common.action_chains import ActionChains
    canvas = driver.find_element("css selector", "#filetable canvas")
    ActionChains(driver).move_to_element_with_offset(canvas, -canvas.size["width"] // 2 + 2, 0).perform()
    status = driver.find_element("id", "status").text
    check(status.startswith(dbase[0] + "  0x0 to ") and "listed by " in status,
          f"coverage: the status bar names the bytes under the mouse ({status!r})")
    driver.save_screenshot(os.path.join(args.work, "coverage.png"))
    if os.environ.get("VEXLOR_UPDATE_SCREENSHOT"):
        shutil.copy(os.path.join(args.work, "coverage.png"), os.path.join(src, "docs/coverage.png"))
    for kind, rule in (("png", "rules/png.rul"), ("zip", "rules/zip.rul"), ("elf", "rules/elf.rul")):
        files = sorted(os.path.relpath(p, src) for p in glob.glob(os.path.join(src, GALLERY, kind, "*/*")))
        check_coverage(args, driver, "coverage-" + kind, rule, files, src)

    # Markup in a file's name and a rule's label is shown as text.
    os.makedirs(os.path.join(args.work, "<"), exist_ok=True)
    name = os.path.join(args.work, "</script><b>y<!--.bin")
    with open(name, "wb") as f:
        f.write(b"\x01\x02\x03\x04" * 8)
    rules = os.path.join(args.work, "hostile.rul")
    with open(rules, "w") as f:
        f.write("ULONG A\n")
    code, page, _ = vexlor(args, "--coverage", "--html", rules, name)
    hostile = os.path.join(args.work, "coverage-hostile.html")
    with open(hostile, "wb") as f:
        f.write(page)
    driver.get("file://" + hostile)
    shown = driver.find_element("css selector", "#filetable td.f").text
    check(shown == name and driver.execute_script("return document.querySelectorAll('b').length") == 0
          and driver.execute_script("return window.pwned === undefined") and HOSTILE,
          f"coverage: a file name with markup is shown as text ({shown!r})")
    errors = console_errors(driver)
    check(not errors, f"coverage hostile: no console error {errors}")


# The marked bytes of each side (scrolled through) and the rows of the
# list: [op, path, selected entry's path and offset on each side].
MARKED = """
const out = {};
for (const key of ['a', 'b']) {
  const box = document.getElementById(key + '-hex'), seen = {};
  for (let top = 0; ; top += box.clientHeight / 2) {
    box.scrollTop = top;
    box.dispatchEvent(new Event('scroll'));
    for (const c of box.querySelectorAll('.b[data-o]'))
      seen[c.dataset.o] = ['dc', 'da', 'dr'].filter((m) => c.classList.contains(m)).join('');
    if (top >= box.scrollHeight) break;
  }
  out[key] = seen;
}
return out;
"""

SELECTED = """
const out = {};
for (const key of ['a', 'b']) {
  const row = document.querySelector('#' + key + '-tree .trow.sel');
  const v = window.vexlorDiff[key];
  out[key] = row ? [v.model.path(Number(row.dataset.i)), v.model.offset[Number(row.dataset.i)],
                    row.querySelector('.nt') ? row.querySelector('.nt').textContent : ''] : null;
}
return out;
"""


def check_diff(args, driver, name, rules_path, a, b):
    """The page of vexlor --diff --html: it holds the --json differences;
    each side's model is that file's schema-2 JSON listing; the bytes of
    each difference's values, and only those, are marked on their side;
    a click on a difference selects its values on both sides."""
    work = os.path.join(args.work, name + ".html")
    code, page, err = vexlor(args, "--diff", "--html", rules_path, a, b)
    jcode, report, _ = vexlor(args, "--diff", "--json", rules_path, a, b)
    check(code == jcode and code in (0, 1), f"{name}: --diff --html exits as --diff does ({code}, {err[-200:]!r})")
    with open(work, "wb") as f:
        f.write(page)
    no_urls(name, work)
    held = [json.loads(x) for x in block(page.decode("utf-8"), "diff").splitlines()]
    want = [json.loads(x) for x in report.decode("utf-8").splitlines()]
    check([{k: v for k, v in d.items() if k not in ("i_a", "i_b")} for d in held] == want,
          f"{name}: the page holds the --json differences")
    driver.get("file://" + os.path.abspath(work))
    for key, path in (("a", a), ("b", b)):
        _, listing, _ = vexlor(args, "--json", "--schema", "2", rules_path, path)
        got = driver.execute_script(f"return window.vexlorDiff.{key}.model.listing()")
        check(got == listing.decode("utf-8"), f"{name}: side {key} is the file's schema-2 listing")
    entries = {key: [json.loads(x) for x in driver.execute_script(
        f"return window.vexlorDiff.{key}.model.listing()").splitlines() if '"path"' in x]
        for key in "ab"}
    marked = driver.execute_script(MARKED)
    for key in "ab":
        want_marks = {}
        for d in held:
            if "i_" + key in d:
                e = entries[key][d["i_" + key]]
                check(e["path"].endswith(d["path"].split("]", 1)[-1]) and e["offset"] == d["offset_" + key],
                      f"{name}: side {key}: {d['path']}'s number is its entry's")
                mark = {"changed": "dc", "added": "da", "removed": "dr"}[d["op"]]
                for o in range(e["offset"], e["offset"] + e["size"]):
                    want_marks[o] = mark
        got_marks = {int(o): m for o, m in marked[key].items() if m}
        check(got_marks == want_marks, f"{name}: side {key}: exactly the bytes of its differences are "
                                       f"marked ({len(got_marks)} of {len(want_marks)})")
    rows = driver.find_elements("css selector", "#difftable tr.dline")
    check(len(rows) == len(held), f"{name}: a row per difference ({len(rows)})")
    bad = []
    for d, row in zip(held, rows):
        row.click()
        sel = driver.execute_script(SELECTED)
        for key in "ab":
            if "i_" + key in d:
                e = entries[key][d["i_" + key]]
                if sel[key] != [e["path"], e["offset"], d["op"]]:
                    bad.append(f"{d['path']} side {key}: {sel[key]}")
            elif sel[key] is not None:
                bad.append(f"{d['path']} side {key}: {sel[key]} selected")
    check(not bad, f"{name}: a click on a difference selects its values on both sides {bad[:3]}")
    errors = console_errors(driver)
    check(not errors, f"{name}: no console error {errors}")
    return held


def run_diff(args, driver):
    src = args.source
    rules = os.path.join(src, "dist/dbase3.rul")
    people = os.path.join(src, "tests/fixtures/samples/dbf/python-dbfread-source/people.dbf")
    data = open(people, "rb").read()
    edited = bytearray(data)
    edited[123] = ord("R")
    # A copy of row 0 put in after it, and the header's count of rows raised.
    added = bytearray(data[:122] + data[97:122] + data[122:])
    added[4] += 1
    paths = {}
    for kind, content in (("edited", edited), ("added", added)):
        paths[kind] = os.path.join(args.work, kind + ".dbf")
        with open(paths[kind], "wb") as f:
            f.write(content)
    held = check_diff(args, driver, "diff-edited", rules, people, paths["edited"])
    check([d["op"] for d in held] == ["changed"], f"diff-edited: one changed value ({held})")
    held = check_diff(args, driver, "diff-added", rules, people, paths["added"])
    check([d["op"] for d in held] == ["changed", "added", "added", "added"],
          f"diff-added: the count changed and the row's three values added")
    # A value chosen on one side that differs selects its counterpart.
    driver.execute_script("window.vexlorDiff.choose(1, null)")
    row = driver.execute_script("""
      const box = document.getElementById('a-tree');
      return [...box.querySelectorAll('.trow')].find((r) => r.querySelector('.p').textContent === 'HEADER.RECORDS');""")
    row.click()
    sel = driver.execute_script(SELECTED)
    check(sel["b"] and sel["b"][0] == "HEADER.RECORDS" and
          driver.execute_script("return document.querySelector('#difftable tr.sel').dataset.k") == "0",
          f"diff-added: choosing a changed value on one side selects it on the other ({sel})")
    # ] and [ step through the differences.
    from selenium.webdriver.common.action_chains import ActionChains
    driver.find_element("id", "dsummary").click()
    ActionChains(driver).send_keys("]").perform()
    step = driver.execute_script("return document.querySelector('#difftable tr.sel').dataset.k")
    ActionChains(driver).send_keys("[").send_keys("[").perform()
    back = driver.execute_script("return document.querySelector('#difftable tr.sel').dataset.k")
    check((step, back) == ("1", "3"), f"diff-added: ] and [ step through the differences ({step}, {back})")
    driver.save_screenshot(os.path.join(args.work, "diff.png"))
    if os.environ.get("VEXLOR_UPDATE_SCREENSHOT"):
        shutil.copy(os.path.join(args.work, "diff.png"), os.path.join(src, "docs/diff.png"))
    held = check_diff(args, driver, "diff-same", rules, people, people)
    listed = driver.find_element("id", "difftable").text
    check(not held and "The listings are the same." in listed, f"diff-same: no difference ({listed[-60:]!r})")
    # A PNG with a chunk put in.
    png = os.path.join(src, GALLERY, "png/golang-1.19-src/basn6a08.png")
    data = open(png, "rb").read()
    import struct
    import zlib
    body = b"tEXtComment\0hello"
    chunk = struct.pack(">I", len(body) - 4) + body + struct.pack(">I", zlib.crc32(body))
    more = os.path.join(args.work, "more.png")
    with open(more, "wb") as f:
        f.write(data[:33] + chunk + data[33:])
    held = check_diff(args, driver, "diff-png", os.path.join(src, "rules/png.rul"), png, more)
    check(held and all(d["op"] == "added" and d["path"].startswith("CHUNK[1].") for d in held),
          f"diff-png: only the new chunk's values are added ({[d['path'] for d in held][:4]})")
    # Markup in a file's name is shown as text.
    hostile = os.path.join(args.work, "<", "</script><b>y<!--.dbf")
    os.makedirs(os.path.dirname(hostile), exist_ok=True)
    with open(hostile, "wb") as f:
        f.write(edited)
    check_diff(args, driver, "diff-hostile", rules, people, hostile)
    text = driver.find_element("id", "dsummary").text
    check(hostile in text and driver.execute_script("return document.querySelectorAll('b').length") == 0,
          f"diff-hostile: a file name with markup is shown as text ({text[-80:]!r})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    started = time.monotonic()
    driver = start_browser(args.work)
    try:
        run_coverage(args, driver)
        run_diff(args, driver)
    finally:
        driver.quit()
        for profile in glob.glob(os.path.join(args.work, "profile-*")):
            shutil.rmtree(profile, ignore_errors=True)
    print(f"{len(failures)} failed; {time.monotonic() - started:.1f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
