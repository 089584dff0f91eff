#!/usr/bin/python3
"""The HTML view in a real headless Chromium.

Opens views and checks what a user sees and does: no console error, no
URL in the page, one coloured range per listed value at its offsets, a tree
entry's click outlining exactly its bytes, a byte's click selecting its
entry, the error offset marked, and text from the file, the file name or the
rules shown as text, never run. Exits 77 (reported as skipped) when Chromium,
its driver or Selenium is missing.
"""
import argparse
import glob
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

from page_support import check, failures, parse_model
import view_features as features

SKIP = 77
FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--window-size=1280,860",
         # A container's small /dev/shm would crash the renderer.
         "--disable-dev-shm-usage"]
HOSTILE = '</script><b id="pwn">x</b><script>window.pwned=1</script><!--'



def skip(why):
    print("SKIPPED: " + why)
    sys.exit(SKIP)


def start_browser(work):
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        skip("python3-selenium is not installed")
    # /usr/bin/chromium is a wrapper script; the driver wants the program.
    browser = next((p for p in ("/usr/lib/chromium/chromium", shutil.which("chromium"))
                    if p and os.access(p, os.X_OK)), None)
    driver = shutil.which("chromedriver")
    if not browser or not driver:
        skip("chromium or chromium-driver is not installed")
    options = webdriver.ChromeOptions()
    options.binary_location = browser
    for flag in FLAGS:
        options.add_argument(flag)
    options.add_argument("--user-data-dir=" + tempfile.mkdtemp(prefix="profile-", dir=work))
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(driver), options=options)


# Scrolls the hex pane from top to bottom and returns every byte cell seen:
# offset -> [entry or -1, background, selected, uncovered, error mark].
COLLECT = """
const box = document.getElementById('hex'), out = {};
for (let top = 0; ; top += box.clientHeight / 2) {
  box.scrollTop = top;
  box.dispatchEvent(new Event('scroll'));
  for (const c of box.querySelectorAll('.b[data-o]')) {
    out[c.dataset.o] = [c.dataset.e === undefined ? -1 : Number(c.dataset.e),
      getComputedStyle(c).backgroundColor, c.classList.contains('sel'),
      c.classList.contains('u'), c.classList.contains('err')];
  }
  if (top >= box.scrollHeight) break;
}
return out;
"""

# Clicks each picked tree entry, then each of its picked bytes, as a user
# would, and reports after each click what is selected: for an entry its
# outlined bytes, whether its first byte came into sight, the marked tree
# rows; for a byte the marked tree rows, which must be in sight as well.
CLICKS = """
const [picks, first] = arguments;
const tree = document.getElementById('tree'), hex = document.getElementById('hex');
const scroll = (box, top) => { box.scrollTop = top; box.dispatchEvent(new Event('scroll')); };
const rows = () => [...tree.querySelectorAll('.trow.sel')].map(r => Number(r.dataset.i));
const inSight = (box, node) => {
  if (!node) return false;
  const a = box.getBoundingClientRect(), b = node.getBoundingClientRect();
  return b.top >= a.top && b.bottom <= a.bottom;
};
function treeRow(i) {
  for (let top = 0; ; top += tree.clientHeight / 2) {
    const row = tree.querySelector('.trow[data-i="' + i + '"]');
    if (row) return row;
    if (top >= tree.scrollHeight) return null;
    scroll(tree, top);
  }
}
function outlined() {
  const out = new Set();
  for (let top = 0; ; top += hex.clientHeight / 2) {
    scroll(hex, top);
    for (const c of hex.querySelectorAll('.b.sel')) out.add(Number(c.dataset.o));
    if (top >= hex.scrollHeight) break;
  }
  return [...out];
}
function cell(o) {
  scroll(hex, Math.max(0, Math.floor((o - first) / 16) * 18 - 100));
  return hex.querySelector('.b[data-o="' + o + '"]');
}
const results = [];
for (const [i, at, bytes] of picks) {
  const row = treeRow(i);
  if (!row) { results.push(null); continue; }
  row.click();
  const seen = inSight(hex, hex.querySelector('.b[data-o="' + at + '"]'));
  const entry = [outlined(), seen, rows()];
  const clicked = bytes.map(o => {
    const c = cell(o);
    if (!c) return null;
    c.click();
    const sel = tree.querySelector('.trow.sel');
    return [rows(), inSight(tree, sel)];
  });
  results.push([entry, clicked]);
}
return results;
"""

# Scrolls the hex pane to the byte cell at offset o and returns it. The
# scroll position is searched for, as rows and pixels need not be in step.
HEX_CELL = """
const box = document.getElementById('hex'), o = arguments[0];
const cells = () => box.querySelectorAll('.b[data-o]');
let lo = 0, hi = box.scrollHeight;
for (let k = 0; k < 40; k++) {
  box.scrollTop = k ? (lo + hi) / 2 : Math.floor((o - arguments[1]) / 16) * 18 - 100;
  box.dispatchEvent(new Event('scroll'));
  const found = box.querySelector('.b[data-o="' + o + '"]');
  const r = box.getBoundingClientRect();
  if (found) {
    const b = found.getBoundingClientRect();
    if (b.top >= r.top && b.bottom <= r.bottom) return found;
  }
  const all = cells();
  if (!all.length) return null;
  if (o < Number(all[Math.floor(all.length / 2)].dataset.o)) hi = box.scrollTop;
  else lo = box.scrollTop;
}
return null;
"""

# Scrolls the tree pane to entry i's row and returns it.
TREE_ROW = """
const box = document.getElementById('tree');
for (let top = 0; ; top += box.clientHeight / 2) {
  const row = box.querySelector('.trow[data-i="' + arguments[0] + '"]');
  if (row) { row.scrollIntoView({block: 'center'}); return row; }
  if (top >= box.scrollHeight) return null;
  box.scrollTop = top;
  box.dispatchEvent(new Event('scroll'));
}
"""


def model_lines(model):
    """The lines of a model object, as the sink writes them."""
    head = {k: model[k] for k in ("file", "order", "size", "schema") if k in model}
    lines = [head] + model["entries"] + [model["end"], {"page": model["page"]}]
    return "".join(json.dumps(x, separators=(",", ":")) + "\n" for x in lines)


def rule_of(entry):
    """A value's rule, as the page tells rules apart."""
    return entry["type"] + " " + re.sub(r"\[\d+\]", "", entry["path"])


# The JSON listing of each page vexlfi made, by its path, where it is
# small enough to compare whole.
LISTINGS = {}


class View:
    def __init__(self, driver, path, decode=True):
        self.driver = driver
        self.path = path
        started = time.monotonic()
        driver.get("file://" + os.path.abspath(path))
        self.seconds = time.monotonic() - started
        if not decode:
            return
        # The model as the page decoded it, which is the JSON listing.
        listing = driver.execute_script("return window.vexlorView.model.listing()")
        if path in LISTINGS:
            check(listing == LISTINGS[path], f"{path}: the page decodes to the JSON listing")
        page = driver.execute_script("return JSON.stringify({page: window.vexlorView.model.page})")
        self.model = parse_model(listing + page + "\n")
        self.page = self.model["page"]
        self.entries = self.model["entries"]

    def console_errors(self):
        return [e["message"] for e in self.driver.get_log("browser")
                if e["level"] in ("SEVERE", "WARNING")]

    def cells(self):
        return {int(o): v for o, v in self.driver.execute_script(COLLECT).items()}

    def extent(self, i):
        e = self.entries[i]
        if e["type"] == "RECORD":
            end = next((x for x in self.entries[i + 1:]
                        if x["type"] == "END" and x["path"] == e["path"]), None)
            return e["offset"], e["offset"] + (end["size"] if end else 0)
        return e["offset"], e["offset"] + e["size"]

    def shown(self, a, b):
        return set(range(max(a, self.page["first"]), min(b, self.page["stop"])))

    def values(self):
        return [i for i, e in enumerate(self.entries)
                if e["type"] not in ("RECORD", "END")]

    def selected_row(self):
        rows = self.driver.find_elements("css selector", "#tree .trow.sel")
        return [int(r.get_attribute("data-i")) for r in rows]


def no_urls(name, path):
    text = open(path, encoding="utf-8", errors="replace").read()
    found = re.findall(r"(?i)(?:https?|ftp|file|data|blob|javascript):|url\(|@import|"
                       r"\b(?:src|href|action)\s*=", text)
    check(not found, f"{name}: the page names no URL ({found[:3]})")


def check_ranges(name, view, cells):
    """Each listed value is one run of cells in its rule's colour."""
    by_entry, colour_of_rule = {}, {}
    for o, (e, bg, _, uncovered, _) in cells.items():
        if e >= 0:
            by_entry.setdefault(e, set()).add(o)
        elif not uncovered:
            check(False, f"{name}: byte {o:#x} is neither listed nor grey")
    bad = []
    for i in view.values():
        want = view.shown(*view.extent(i))
        got = by_entry.pop(i, set())
        if got != want:
            bad.append(f"{view.entries[i]['path']}: {sorted(got)[:4]} not {sorted(want)[:4]}")
            continue
        colours = {cells[o][1] for o in got}
        rule = rule_of(view.entries[i])
        if len(colours) > 1 or colour_of_rule.setdefault(rule, colours) != colours:
            bad.append(f"{view.entries[i]['path']}: colours {colours}")
    check(not bad and not by_entry,
          f"{name}: one coloured range per listed value at its offsets {bad[:3]}")
    covered = sum(1 for v in cells.values() if v[0] >= 0)
    check(covered == view.page["covered"] and
          len(cells) - covered == view.page["uncovered"],
          f"{name}: the summary's covered bytes ({view.page['covered']}) are the "
          f"coloured cells ({covered})")
    distinct = {tuple(sorted(c)) for c in colour_of_rule.values()}
    check(len(distinct) == len(colour_of_rule),
          f"{name}: every rule has its own colour")


def check_clicks(name, view, picks, native=()):
    """Tree entry -> exactly its bytes; byte -> its entry. The picks are
    clicked by DOM events; the few `native` ones by the browser's own mouse,
    which also proves the elements can be hit where they stand."""
    first = view.page["first"]
    plan = []
    for i in picks:
        a, b = view.extent(i)
        shown = sorted(view.shown(a, b))
        ends = [] if view.entries[i]["type"] == "RECORD" or not shown else \
            sorted({shown[0], shown[-1]})
        plan.append([i, shown[0] if shown else -1, ends])
    results = view.driver.execute_script(CLICKS, plan, first)
    tree_bad, byte_bad = [], []
    for (i, at, ends), result in zip(plan, results):
        path = view.entries[i]["path"]
        if result is None:
            tree_bad.append(f"no tree row for {path}")
            continue
        (outlined, seen, rows), clicked = result
        want = view.shown(*view.extent(i))
        if set(outlined) != want or rows != [i] or (want and not seen):
            tree_bad.append(f"{path}: {sorted(outlined)[:4]} rows {rows} in sight {seen}")
        for o, c in zip(ends, clicked):
            if c is None or c != [[i], True]:
                byte_bad.append(f"byte {o:#x}: {c} not {i}")
    check(not tree_bad, f"{name}: a tree entry's click outlines exactly its bytes "
                        f"and brings them into sight {tree_bad[:3]}")
    check(not byte_bad, f"{name}: a byte's click selects its entry in the tree {byte_bad[:3]}")
    bad = []
    for i in native:
        view.driver.execute_script(TREE_ROW, i).click()
        want = view.shown(*view.extent(i))
        got = {o for o, v in view.cells().items() if v[2]}
        if got != want:
            bad.append(f"tree {view.entries[i]['path']}")
        if view.entries[i]["type"] != "RECORD":
            view.driver.execute_script(HEX_CELL, view.entries[i]["offset"], first).click()
            if view.selected_row() != [i]:
                bad.append(f"byte of {view.entries[i]['path']}")
    check(not bad, f"{name}: the same with the browser's own mouse {bad}")


# The entries whose rows the tree pane holds, from top to bottom, after
# scrolling it through.
TREE_ROWS = """
const box = document.getElementById('tree'), seen = new Map();
for (let top = 0; ; top += box.clientHeight / 2) {
  box.scrollTop = top;
  box.dispatchEvent(new Event('scroll'));
  for (const r of box.querySelectorAll('.trow')) seen.set(parseFloat(r.style.top), Number(r.dataset.i));
  if (top >= box.scrollHeight) break;
}
return [...seen.entries()].sort((a, b) => a[0] - b[0]).map((x) => x[1]);
"""


def check_folding(name, view):
    """A RECORD folds away its members and unfolds them again; a click on a
    byte of a folded member unfolds it; fold all and unfold all."""
    d = view.driver
    rows = lambda: d.execute_script(TREE_ROWS)
    every = [i for i, e in enumerate(view.entries) if e["type"] != "END"]
    record = next(i for i, e in enumerate(view.entries) if e["type"] == "RECORD")
    end = next(k for k in range(record + 1, len(view.entries))
               if view.entries[k]["type"] == "END" and view.entries[k]["path"] == view.entries[record]["path"])
    members = set(range(record + 1, end))
    toggle = lambda: d.execute_script(TREE_ROW, record).find_element(
        "css selector", "[data-fold]").click()
    check(rows() == every, f"{name}: the tree holds every entry but the END marks")
    toggle()
    check(rows() == [i for i in every if i not in members], f"{name}: a folded RECORD hides its members")
    member = next(i for i in sorted(members) if view.entries[i]["type"] != "RECORD")
    d.execute_script(HEX_CELL, view.entries[member]["offset"], view.page["first"]).click()
    check(rows() == every and view.selected_row() == [member],
          f"{name}: a click on a folded member's byte unfolds it")
    go = {e.text: e for e in d.find_elements("css selector", "#summary .go")}
    go["fold all"].click()
    records = [i for i in every if view.entries[i]["type"] == "RECORD"]
    outer = [i for i in every if not any(r < i < e for r, e in (
        (r, next(k for k in range(r + 1, len(view.entries)) if view.entries[k]["type"] == "END"
                 and view.entries[k]["path"] == view.entries[r]["path"])) for r in records))]
    check(rows() == outer, f"{name}: fold all leaves the top level")
    go["unfold all"].click()
    check(rows() == every, f"{name}: unfold all shows every entry again")
    # The keys: down from the RECORD to its first member, left back up to
    # the RECORD, left again folds it, right unfolds it.
    from selenium.webdriver.common.keys import Keys
    d.execute_script(TREE_ROW, record).click()
    tree = d.find_element("id", "tree")
    steps = []
    for key in (Keys.ARROW_DOWN, Keys.ARROW_LEFT, Keys.ARROW_LEFT):
        tree.send_keys(key)
        steps.append(view.selected_row())
    folded = rows()
    tree.send_keys(Keys.ARROW_RIGHT)
    check(steps == [[record + 1], [record], [record]] and
          folded == [i for i in every if i not in members] and rows() == every,
          f"{name}: the arrow keys move through the tree and fold ({steps})")


def check_hover(name, view, i):
    from selenium.webdriver.common.action_chains import ActionChains
    e = view.entries[i]
    cell = view.driver.execute_script(HEX_CELL, e["offset"], view.page["first"])
    ActionChains(view.driver).move_to_element(cell).perform()
    status = view.driver.find_element("id", "status").text
    shown = e.get("shown", json.dumps(e.get("text")))
    check(e["path"] in status and e["type"] in status and shown in status,
          f"{name}: hovering a byte shows path, type and value ({status!r})")


def check_error_mark(name, view):
    end = view.model["end"]
    cell = view.driver.execute_script(HEX_CELL, end["offset"], view.page["first"])
    marked = cell is not None and "err" in cell.get_attribute("class")
    summary = view.driver.find_element("id", "summary").text
    check(marked and end["message"] in summary and f"{end['offset']:08X}" in summary,
          f"{name}: the error at {end['offset']:#x} is marked and summarised")


def check_inert(name, view, texts):
    """Hostile text is shown as text: nothing ran, no element was made."""
    d = view.driver
    ran = d.execute_script("return window.pwned !== undefined || "
                           "document.getElementById('pwn') !== null")
    check(not ran, f"{name}: nothing in the file, its name or the rules ran")
    seen = d.find_element("id", "summary").text + "\n" + d.find_element("id", "tree").text
    for what, text in texts:
        check(text in seen, f"{name}: the {what} is shown as text")


def check_large(name, view):
    """Many rows: few elements, quick scrolling, the far end reachable."""
    d, first, stop = view.driver, view.page["first"], view.page["stop"]
    count = d.execute_script("return document.getElementsByTagName('*').length")
    check(count < 5000, f"{name}: {count} elements in the page")
    frame = d.execute_script("""
      const box = document.getElementById('hex'), t = performance.now();
      for (let k = 0; k < 40; k++) {
        box.scrollTop = (k * 7919 % 200) / 200 * box.scrollHeight;
        box.dispatchEvent(new Event('scroll'));
      }
      return (performance.now() - t) / 40;""")
    print(f"       {name}: opened in {view.seconds:.2f} s, {frame:.2f} ms a scroll step")
    check(frame < 200, f"{name}: a scroll step draws in {frame:.2f} ms")
    last = d.execute_script("""
      const box = document.getElementById('hex');
      box.scrollTop = box.scrollHeight;
      box.dispatchEvent(new Event('scroll'));
      const cells = box.querySelectorAll('.b[data-o]'), r = box.getBoundingClientRect();
      const c = cells[cells.length - 1], b = c.getBoundingClientRect();
      return [Number(c.dataset.o), b.bottom <= r.bottom && b.top >= r.top];""")
    check(last == [stop - 1, True], f"{name}: the last byte is in sight at the bottom ({last})")
    for o in (first + (stop - first) // 2 + 5, stop - 1):
        cell = d.execute_script(HEX_CELL, o, first)
        if not check(cell is not None, f"{name}: byte {o:#x} can be scrolled to"):
            continue
        cell.click()
        i = next((k for k in view.values()
                  if view.entries[k]["offset"] <= o < view.entries[k]["offset"] + view.entries[k]["size"]), None)
        if i is not None:
            check(view.selected_row() == [i], f"{name}: clicking byte {o:#x} finds its far entry")


def large_model(size, record, field):
    """RECORD instances of `record` bytes, each of fields of `field` bytes."""
    entries = []
    for r in range(0, size, record):
        entries.append({"offset": r, "path": f"BLOCK[{r // record}]", "type": "RECORD"})
        for k, o in enumerate(range(r, r + record, field)):
            entries.append({"offset": o, "size": field, "path": f"BLOCK[{r // record}].F{k % 4}",
                            "type": "XLONG", "value": o, "shown": f"0x{o:08X}"})
        entries.append({"offset": r, "path": f"BLOCK[{r // record}]", "type": "END",
                        "size": record})
    return {"order": "LSB", "size": size, "entries": entries, "end": {"end": "eof", "offset": size},
            "page": {"first": 0, "start": 0, "stop": size, "covered": size, "uncovered": 0,
                     "more": False}}


def fixture_page(args, name, model, data, out):
    """A page from a hand-made model, written by the page's own writers."""
    model_path, bytes_path = out + ".jsonl", out + ".bin"
    with open(model_path, "w") as f:
        f.write(model_lines(dict(model, file=name)))
    with open(bytes_path, "wb") as f:
        f.write(data)
    with open(out, "wb") as f:
        subprocess.run([os.path.join(args.bin, "page_fixture"), name, model_path,
                        bytes_path], stdout=f, check=True)
    return out


def vexlfi_page(args, out, binary, rules, *words, cwd=None, options=()):
    """vexlfi --html with `options` over `binary` by the compiled rules in
    file `rules`."""
    with open(rules, "rb") as r, open(out, "wb") as f:
        done = subprocess.run([os.path.abspath(os.path.join(args.bin, "vexlfi")), "--html",
                               *options, binary, *words], stdin=r, stdout=f,
                              stderr=subprocess.PIPE, cwd=cwd)
    check(done.returncode in (0, 3), f"{out}: vexlfi ran ({done.stderr[-200:]!r})")
    if os.path.getsize(out) < 8 << 20:
        length = [] if any(w[:1] in "Ll" for w in words) else ["L0x100000"]
        with open(rules, "rb") as r:
            LISTINGS[out] = subprocess.run(
                [os.path.abspath(os.path.join(args.bin, "vexlfi")), "-q", "--json", *options, binary,
                 *words, *length], stdin=r, capture_output=True, cwd=cwd).stdout.decode("utf-8")
    return out


def compiled(args, source, out):
    """The compiled form of rule source `source` (a path, or the text)."""
    if not os.path.exists(source):
        with open(out + ".rul", "w") as f:
            f.write(source)
        source = out + ".rul"
    with open(out, "wb") as f:
        subprocess.run([os.path.join(args.bin, "vexl4gl"), source], stdout=f,
                       stderr=subprocess.DEVNULL, check=True)
    return out


def interesting(view, head=60, tail=10):
    """Entries worth clicking on a long page: the first, every RECORD
    among them, and the last."""
    rows = [i for i, e in enumerate(view.entries) if e["type"] != "END"]
    return sorted(set(rows[:head] + rows[-tail:]))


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
        run(args, driver)
    finally:
        driver.quit()
        for profile in glob.glob(os.path.join(args.work, "profile-*")):
            shutil.rmtree(profile, ignore_errors=True)
    print(f"{len(failures)} failed; {time.monotonic() - started:.1f} s")
    return 1 if failures else 0


def run(args, driver):
    src = args.source
    sample = open(os.path.join(src, "examples/sample.bin"), "rb").read()
    base = parse_model(open(os.path.join(src, "interpreter/html/tests/fixtures/sample.jsonl")).read())
    work = lambda f: os.path.join(args.work, f)

    # The example, from a hand-made model.
    path = fixture_page(args, "examples/sample.bin", base, sample, work("fixture.html"))
    no_urls("fixture", path)
    view = View(driver, path)
    check_ranges("fixture", view, view.cells())
    check_clicks("fixture", view, [i for i, e in enumerate(view.entries) if e["type"] != "END"],
                 native=(5, 8, len(view.entries) - 1))
    check_hover("fixture", view, 2)
    check_folding("fixture", view)
    check(not view.console_errors(), f"fixture: no console error {view.console_errors()}")
    driver.save_screenshot(work("fixture.png"))

    # Schema 2's keys: every value with its pass, label and index, the
    # header with its schema; the page decodes them exactly and numbers the
    # passes in the tree.
    two = json.loads(json.dumps(base))
    two["schema"] = 2
    for k, e in enumerate(two["entries"]):
        if e["type"] in ("RECORD", "END"):
            continue
        e["pass"] = 0 if e["offset"] < 59 else 1
        e["label"] = re.sub(r"\[\d+\]", "", e["path"].split(".")[-1])
        e["index"] = [int(x) for x in re.findall(r"\[(\d+)\]", e["path"])]
    view = View(driver, fixture_page(args, "two.bin", two, sample, work("schema2.html")))
    check(view.entries == two["entries"], "schema 2: the page decodes pass, label and index")
    chips = driver.execute_script(
        "return [...document.querySelectorAll('#tree .trow .ps')].map(c => c.textContent)")
    check("pass 0" in chips and "pass 1" in chips, f"schema 2: the tree numbers the passes {chips[:4]}")

    # Errors inside the bytes and just past them, where no byte is left.
    for offset in (0x50, len(sample)):
        model = dict(base, end={"end": "error", "offset": offset,
                                "message": "Unexpected EOF on read"})
        name = f"error at {offset:#x}"
        view = View(driver, fixture_page(args, "e.bin", model, sample, work("error.html")))
        check_error_mark(name, view)
        check(not view.console_errors(), f"{name}: no console error")

    # A page of 1 MiB with 65,536 values, and one of 8 MiB, past the height
    # at which scrolling maps onto the rows proportionally.
    for size, record, field in ((1 << 20, 256, 16), (8 << 20, 1 << 20, 1 << 16)):
        name = f"{size >> 20} MiB"
        data = bytes(range(256)) * (size // 256)
        path = fixture_page(args, "big.bin", large_model(size, record, field), data, work("big.html"))
        view = View(driver, path)
        check_large(name, view)
        check(not view.console_errors(), f"{name}: no console error {view.console_errors()}")

    # SHORT pages by vexlfi of 1 and of 16 MiB: the big one opens within 3
    # times the small one's time, and a search of each kind over its whole
    # model answers within 0.5 s (medians of 5, timed inside the page).
    random.seed(22)
    noise = work("noise.bin")
    with open(noise, "wb") as f:
        f.write(random.randbytes(17 << 20))
    rules = compiled(args, "REPEAT\nSHORT V\nEND\n", work("short.cmp"))
    opened = {}
    for length in (1 << 20, 16 << 20):
        path = vexlfi_page(args, work(f"short{length >> 20}.html"), noise, rules, f"L{length}")
        times = sorted(View(driver, path, decode=False).seconds for _ in range(5))
        opened[length] = times[2]
    # The page shows its first rows before it has built the rest (which
    # it does once loaded): they are the rows it shows when complete.
    view = View(driver, path, decode=False)
    rows = ("return [...document.querySelectorAll('#tree .trow, #hex .row')]"
            ".slice(0, 80).map(r => r.textContent)")
    early = driver.execute_script(rows)
    driver.execute_script("window.vexlorView.complete()")
    check(len(early) > 40 and early == driver.execute_script(rows),
          f"16 MiB: the first rows are shown before the rest is built, as they are after")
    last = driver.execute_script("const m = window.vexlorView.model; return [m.n, m.offset[m.n - 1]]")
    check(last == [8 << 20, (16 << 20) - 2], f"16 MiB: the page holds every value ({last})")
    ratio = opened[16 << 20] / opened[1 << 20]
    print(f"       SHORT pages open in {opened[1 << 20]:.2f} s (1 MiB) and "
          f"{opened[16 << 20]:.2f} s (16 MiB), {ratio:.2f} times, medians of 5")
    # Timings are checked where asked (VEXLOR_TIMING=1, on a quiet
    # machine); a busy one makes them noise, so the suite only shows them.
    timed = bool(os.environ.get("VEXLOR_TIMING"))
    if timed:
        check(ratio <= 3, f"16 MiB: the page opens within 3 times the time of 1 MiB ({ratio:.2f})")
    speed = features.search_speed(view, ["V", "V[0]", "1234", "0x7FFF", "12 34 56", '"ab"'])
    print("       search of 16 MiB, ms (medians of 5): " +
          ", ".join(f"{q} {t:.0f}" for q, t in speed.items()))
    if timed:
        check(max(speed.values()) <= 500, f"16 MiB: every search answers within 0.5 s ({speed})")
    check(not view.console_errors(), f"16 MiB: no console error {view.console_errors()}")

    # Pages that vexlfi writes: the example, whose model must be the one
    # made by hand above, and a dBASE table by the shipped rules.
    path = vexlfi_page(args, work("example.html"), os.path.join(src, "examples/sample.bin"),
                       os.path.join(src, "examples/sample.cmp"))
    no_urls("example", path)
    view = View(driver, path)
    check(view.entries == base["entries"] and view.model["end"] == base["end"]
          and view.page == base["page"], "example: the model is the one made by hand")
    check_ranges("example", view, view.cells())
    check_clicks("example", view, interesting(view), native=(5, 8))
    check(not view.console_errors(), f"example: no console error {view.console_errors()}")

    # The file named as a user in the source tree would name it, for the
    # screenshot.
    dbf = "tests/fixtures/samples/dbf/glpk-utils/Forest_Cost.dbf"
    rules = compiled(args, os.path.join(src, "dist/dbase3.rul"), work("dbase3.cmp"))
    view = View(driver, vexlfi_page(args, work("dbase.html"), dbf, rules, cwd=src))
    check_ranges("dBASE", view, view.cells())
    check_clicks("dBASE", view, interesting(view))
    check_hover("dBASE", view, next(i for i, e in enumerate(view.entries) if "text" in e))
    check(not view.console_errors(), f"dBASE: no console error {view.console_errors()}")
    # The screenshot: a column of a record selected, a byte of it under the mouse.
    from selenium.webdriver.common.action_chains import ActionChains
    shown = next(i for i, e in enumerate(view.entries) if e["path"] == "ROW[1].COLUMN[0].VALUE[0]")
    driver.execute_script(TREE_ROW, shown).click()
    cell = driver.execute_script(HEX_CELL, view.entries[shown]["offset"] + 3, 0)
    ActionChains(driver).move_to_element(cell).perform()
    driver.save_screenshot(work("view.png"))
    if os.environ.get("VEXLOR_UPDATE_SCREENSHOT"):
        shutil.copy(work("view.png"), os.path.join(src, "docs/view.png"))

    # The view's tools on the dBASE table.
    rng = random.Random(26)
    data = open(os.path.join(src, dbf), "rb").read()
    view = View(driver, work("dbase.html"))
    features.check_search("dBASE", view, data)
    features.check_goto("dBASE", view, rng)
    features.check_inspector("dBASE", view, data, rng)
    features.check_legend("dBASE", view)
    features.check_copy("dBASE", view)
    features.check_keys("dBASE", view)
    features.check_fragment("dBASE", view, os.path.abspath(work("dbase.html")), 0x1F3)
    check(not view.console_errors(), f"dBASE tools: no console error {view.console_errors()}")

    # A ZIP and an ELF file by the gallery's rules: search on each, and the
    # pictures of docs/.
    for kind, listed, rule_file, pick in (
            ("ZIP", "rules/tests/fixtures/samples/zip/golang-1.19-src/test.zip", "rules/zip.rul",
             "LOCAL.EXTRAS.FIELD[1].DATA"),
            ("ELF", "rules/tests/fixtures/samples/elf/golang-1.19-src/gcc-amd64-linux-exec",
             "rules/elf.rul", "SECTION[3].NAME")):
        rules = compiled(args, os.path.join(src, rule_file), work(kind + ".cmp"))
        view = View(driver, vexlfi_page(args, work(kind + ".html"), listed, rules, cwd=src))
        data = open(os.path.join(src, listed), "rb").read()
        features.check_search(kind, view, data[view.page["first"]:view.page["stop"]])
        check(not view.console_errors(), f"{kind}: no console error {view.console_errors()}")
        hit = next((i for i, e in enumerate(view.entries) if e["path"].startswith(pick)), 0)
        driver.execute_script("window.vexlorView.select(arguments[0], '')", hit)
        picture = work("view-" + kind.lower() + ".png")
        driver.save_screenshot(picture)
        if os.environ.get("VEXLOR_UPDATE_SCREENSHOT"):
            shutil.copy(picture, os.path.join(src, "docs", os.path.basename(picture)))

    # A small GIF by the gallery's rules: the short forms of a small page
    # (BITS and CODE values from the bytes, ENDs and new shapes in short)
    # decode to its JSON listing here too, and the bytes its BITS share
    # count once among the covered ones.
    listed = "rules/tests/fixtures/samples/gif/lazarus-src-2.2/s01i3p01.gif"
    rules = compiled(args, os.path.join(src, "rules/gif.rul"), work("GIF.cmp"))
    view = View(driver, vexlfi_page(args, work("gif.html"), listed, rules, cwd=src))
    coloured = sum(1 for v in view.cells().values() if v[0] >= 0)
    check(view.page["covered"] == coloured == view.page["stop"] - view.page["first"] and
          view.page["uncovered"] == 0,
          f"GIF: every byte is covered once ({view.page['covered']}, {coloured} coloured)")
    check(not view.console_errors(), f"GIF: no console error {view.console_errors()}")

    # A ZIP's walk restarts for each record (its passes): as schema 2 the
    # page decodes to --json --schema=2 of the same run, and the tree's top
    # level tells the passes apart, the two LOCAL[0] records among them.
    listed = "rules/tests/fixtures/samples/zip/golang-1.19-src/test.zip"
    rules = compiled(args, os.path.join(src, "rules/zip.rul"), work("ZIP.cmp"))
    view = View(driver, vexlfi_page(args, work("zip2.html"), listed, rules, cwd=src,
                                    options=["--schema=2"]))
    check(view.model.get("schema") == 2 and all("pass" in e for e in view.entries),
          "ZIP, schema 2: the page carries schema 2")
    outer = [(f"pass {e['pass']}", e["path"]) for e in view.entries
             if e["type"] != "END" and "." not in e["path"]]
    next(e for e in driver.find_elements("css selector", "#summary .go") if e.text == "fold all").click()
    shown = driver.execute_script(
        "return [...document.querySelectorAll('#tree .trow')].map(r => "
        "[(r.querySelector('.ps') || {}).textContent, r.querySelector('.p').textContent])")
    check(len(set(p for p, _ in outer)) >= 4 and outer.count(("pass 0", "LOCAL[0]")) == 1 and
          ("pass 1", "LOCAL[0]") in outer and [tuple(x) for x in shown] == outer,
          f"ZIP, schema 2: the tree's top level numbers the passes {shown}")
    check(not view.console_errors(), f"ZIP, schema 2: no console error {view.console_errors()}")

    # Values as a hex editor shows them: HEX as bytes, decimals without
    # padding, hex with 0x; the listing's text in the status bar.
    rules = compiled(args, "(ORDER) LSB\nUSHORT U\nHEX H 6\nSHORT S\nXSHORT X\nULONG L\n",
                     work("shown.cmp"))
    view = View(driver, vexlfi_page(args, work("shown.html"), os.path.join(src, "examples/sample.bin"),
                                    rules, "L18"))
    features.check_values("shown", view, [
        ("U", str(sample[0] | sample[1] << 8), f"{sample[0] | sample[1] << 8:04d}"),
        ("H[0]", " ".join(f"{b:02X}" for b in sample[2:8]),
         "listing: " + " ".join(f"{b:02X}" for b in sample[2:8]) + "  " +
         "".join(chr(b) if 32 <= b < 127 else "." for b in sample[2:8])),
        ("S", str(int.from_bytes(sample[8:10], "little", signed=True)), "listing: "),
        ("X", f"0x{sample[10] | sample[11] << 8:04X}", f"0x{sample[10] | sample[11] << 8:04X}"),
        ("L", str(int.from_bytes(sample[12:16], "little")), f"{int.from_bytes(sample[12:16], 'little'):06d}"),
    ])

    # The language's newer values: CODE as text, a name after the value,
    # LET marked computed, BITS with their bit range.
    rules = compiled(args, "(ORDER) LSB\nCODE MAGIC 4\nNAMES VERSION 258 ONE_TWO\n"
                     "USHORT VERSION\nLET DOUBLE (VERSION * 2)\nORDER MSB\nBITS HI 4\n"
                     "BITS LO 4\nEXIT\n", work("newer.cmp"))
    view = View(driver, vexlfi_page(args, work("newer.html"), os.path.join(src, "examples/sample.bin"),
                                    rules))
    features.check_values("newer", view, [
        ("MAGIC", '"PCAT"', "CODE"), ("VERSION", "258 ONE_TWO", "listing: 0258"),
        ("DOUBLE", "516", "(computed)"), ("HI", "0  [bit 0..3]", "BITS"),
        ("LO", "3  [bit 4..7]", "listing: 3")])
    computed = driver.execute_script(
        "const r = [...document.querySelectorAll('#tree .trow')].find(r => "
        "r.querySelector('.p').textContent === 'DOUBLE'); return r.querySelector('.va').className")
    check("let" in computed, f"newer: a LET value is marked computed ({computed})")

    # A range that starts inside a row and ends before the file does.
    view = View(driver, vexlfi_page(args, work("range.html"), os.path.join(src, "examples/sample.bin"),
                                    os.path.join(src, "examples/sample.cmp"), "S0x13", "L0x20"))
    cells = view.cells()
    check_ranges("range", view, cells)
    check(all(cells[o][3] for o in (0x10, 0x11, 0x12)),
          "range: the bytes of the first row before S are grey")
    summary = driver.find_element("id", "summary").text
    check("beyond this page" in summary and "end of the range" in summary,
          f"range: the summary says the file goes on ({summary!r})")

    # An error: a field cut short by the end of the file.
    rules = compiled(args, "SHORT A\nDFLOAT B\n", work("cut.cmp"))
    view = View(driver, vexlfi_page(args, work("cut.html"), os.path.join(src, "examples/sample.bin"), rules))
    check_error_mark("cut short", view)
    check(not view.console_errors(), f"cut short: no console error {view.console_errors()}")

    # Markup in a compiled file's labels, in the file name and in its bytes.
    crafted = work("crafted.cmp")
    with open(crafted, "wb") as f:
        f.write(b"-1 crafted 0 2 -1\r\n1 </script><b>x 0 4 0 1\r\n"
                b"1 <!--<script> 0 4 0 0\r\n0 0 0 0 0\r\n0 0 0 0 0\r\n")
    # A name holds no slash, but a path does: the file "script>..." in a
    # folder named "<".
    os.makedirs(work("<"), exist_ok=True)
    name = work("</script><b>y<!--.bin")
    with open(name, "wb") as f:
        f.write(b"</script><b>z</b><!--<script>window.pwned=1</script>!!")
    view = View(driver, vexlfi_page(args, work("crafted.html"), name, crafted))
    check_inert("crafted", view, [("file name", name), ("label", "</script><b>x"),
                                  ("label", "<!--<script>")])
    check(driver.execute_script("return document.querySelectorAll('b').length") == 0,
          "crafted: no element was made from the text")
    check(not view.console_errors(), f"crafted: no console error {view.console_errors()}")

    # Markup in the file name, a label and the bytes.
    model = json.loads(json.dumps(base))
    model["entries"][0]["path"] = HOSTILE
    model["entries"][0]["size"] = len(HOSTILE)
    model["entries"][0]["text"] = HOSTILE
    data = HOSTILE.encode() + sample[len(HOSTILE):] if len(sample) > len(HOSTILE) else sample
    path = fixture_page(args, HOSTILE, model, data, work("hostile.html"))
    view = View(driver, path)
    check_inert("hostile fixture", view, [("file name", HOSTILE), ("label", HOSTILE)])
    check(driver.title == HOSTILE, "hostile fixture: the title is the file name")
    text = driver.execute_script("""
      return [...document.querySelectorAll('#hex .c[data-o]')].slice(0, arguments[0])
        .map(c => c.textContent).join('');""", len(HOSTILE))
    check(text == HOSTILE, f"hostile fixture: the bytes show as text ({text!r})")
    check(not view.console_errors(), f"hostile fixture: no console error {view.console_errors()}")


if __name__ == "__main__":
    sys.exit(main())
