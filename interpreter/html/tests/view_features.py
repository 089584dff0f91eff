"""The view's tools in a browser: search of each kind, go to, the URL
fragment, the value inspector, the legend, copying, the keys, and values
shown as a hex editor shows them. Run by browser_test.py with its driver."""
import math
import random
import re
import struct

from page_support import check

# The API the page leaves on window, for the checks that need every match.
SEARCH = "return window.vexlorView.search(arguments[0], arguments[1]).hits.flat();"


def triples(flat):
    return [tuple(int(x) for x in flat[k:k + 3]) for k in range(0, len(flat), 3)]


def extent(view, i):
    return view.extent(i)


def covering(view, o):
    """The entry go-to selects: the last listed value holding o, else the
    last RECORD that does."""
    best = None
    for i, e in enumerate(view.entries):
        if e["type"] not in ("RECORD", "END") and e["offset"] <= o < e["offset"] + e["size"]:
            best = i
    if best is not None:
        return best
    for i, e in enumerate(view.entries):
        if e["type"] == "RECORD":
            a, b = view.extent(i)
            if a <= o < b:
                best = i
    return best


def check_search(name, view, data):
    """Each kind finds every match and only those."""
    d, entries = view.driver, view.entries
    values = [i for i, e in enumerate(entries) if e["type"] not in ("RECORD", "END")]
    texts = [i for i in values if "text" in entries[i]]
    # A label and a path with its numbers.
    path = next(e["path"] for e in entries if re.search(r"\[[1-9]\d*\]", e["path"]))
    label = path.split(".")[-1].split("[")[0]
    cases = []
    want = [i for i, e in enumerate(entries) if e["type"] != "END" and label.upper() in e["path"].upper()]
    cases.append(("path", label.lower(), "auto", want))
    cases.append(("path", path, "auto", [i for i, e in enumerate(entries)
                                         if e["type"] != "END" and path.upper() in e["path"].upper()]))
    number = next(entries[i]["value"] for i in values if isinstance(entries[i].get("value"), int)
                  and entries[i]["value"] > 1)
    cases.append(("value", str(number), "auto",
                  [i for i in values if entries[i].get("value") == number]))
    cases.append(("value", hex(number), "auto",
                  [i for i in values if entries[i].get("value") == number]))
    if texts:
        sample = entries[texts[len(texts) // 2]]["text"]
        word = max(re.findall(r"[A-Za-z0-9_]{3,}", sample) or [sample[:3]], key=len)
        cases.append(("text", '"' + word + '"', "auto",
                      [i for i in texts if word in entries[i]["text"]]))
    for kind, query, chosen, want in cases:
        got = triples(d.execute_script(SEARCH, query, chosen))
        check(sorted({i for i, _, _ in got}) == sorted(want) and len(got) == len(want),
              f"{name}: {kind} search {query!r} finds its {len(want)} entries, and only those "
              f"({len(got)} found)")
    # Bytes: every place the bytes stand, overlapping ones too.
    first = view.page["first"]
    at = len(data) // 3
    pattern = data[at:at + 3]
    query = " ".join(f"{b:02X}" for b in pattern)
    want = [first + k for k in range(len(data) - 2) if data[k:k + 3] == pattern]
    got = triples(d.execute_script(SEARCH, query, "auto"))
    check([a for _, a, _ in got] == want and all(b - a == 3 for _, a, b in got),
          f"{name}: bytes search {query} finds all {len(want)} places")
    # Through the box: the count, then next and previous.
    box = d.find_element("id", "find")
    box.clear()
    box.send_keys(label + "\n")
    count = d.find_element("id", "count").text
    n = len(cases[0][3])
    firsthit = view.selected_row()
    d.find_element("id", "next").click()
    second = view.selected_row()
    d.find_element("id", "prev").click()
    back = view.selected_row()
    check(count == f"1 of {n}" and firsthit == [cases[0][3][0]] and
          (n < 2 or second == [cases[0][3][1]]) and back == firsthit,
          f"{name}: the search box counts {n} matches and steps through them ({count!r})")


def check_goto(name, view, rng):
    d, first, stop = view.driver, view.page["first"], view.page["stop"]
    box = d.find_element("id", "goto")
    bad = []
    for o in sorted(rng.sample(range(first, stop), min(12, stop - first))):
        for text in (str(o), hex(o)):
            box.clear()
            box.send_keys(text + "\n")
            want = covering(view, o)
            got = view.selected_row()
            cursor = d.execute_script("return location.hash")
            if (want is not None and got != [want]) or cursor != f"#0x{o:X}":
                bad.append(f"{text}: {got} not {want}, {cursor}")
    check(not bad, f"{name}: go to selects the entry covering the offset and keeps it in the URL {bad[:3]}")


def check_fragment(name, view, path, o):
    """A link with a fragment opens at its selection."""
    d = view.driver
    d.get("file://" + path + f"#0x{o:X}")
    want = covering(view, o)
    got = [int(r.get_attribute("data-i")) for r in d.find_elements("css selector", "#tree .trow.sel")]
    cur = d.execute_script("return Number(document.querySelector('#hex .b.cur').dataset.o)")
    check(got == [want] and cur == o, f"{name}: a link to #0x{o:X} opens with its entry selected ({got})")


def inspector(d):
    cells = d.find_elements("css selector", "#inspector td[data-k]")
    return {(c.get_attribute("data-k"), c.get_attribute("data-order")): c.text for c in cells}


def check_inspector(name, view, data, rng):
    """The inspector's numbers against struct, at random offsets."""
    d, first = view.driver, view.page["first"]
    box = d.find_element("id", "goto")
    formats = [("u8", "B", 1), ("i8", "b", 1), ("u16", "H", 2), ("i16", "h", 2), ("u32", "I", 4),
               ("i32", "i", 4), ("u64", "Q", 8), ("i64", "q", 8), ("f32", "f", 4), ("f64", "d", 8)]
    bad = []
    for o in rng.sample(range(first, first + len(data)), 20) + [first + len(data) - 3]:
        box.clear()
        box.send_keys(hex(o) + "\n")
        got = inspector(d)
        k = o - first
        for key, fmt, width in formats:
            for order, mark in (("lsb", "<"), ("msb", ">")):
                text = got.get((key, order))
                if k + width > len(data):
                    if text != "\u2014":
                        bad.append(f"{key} {order} at {o:#x}: {text!r} past the end")
                    continue
                want = struct.unpack(mark + fmt, data[k:k + width])[0]
                if fmt in "fd":
                    if fmt == "f":
                        shown = struct.unpack("<f", struct.pack("<f", float(text)))[0] if text not in ("NaN",) else math.nan
                    else:
                        shown = float(text) if text != "NaN" else math.nan
                    same = (math.isnan(want) and math.isnan(shown)) or shown == want
                else:
                    same = text == str(want)
                if not same:
                    bad.append(f"{key} {order} at {o:#x}: {text!r} not {want!r}")
        u16 = struct.unpack("<H", data[k:k + 2])[0] if k + 2 <= len(data) else None
        if u16 is not None:
            date = f"{1980 + (u16 >> 9)}-{(u16 >> 5) & 15:02d}-{u16 & 31:02d}"
            time = f"{u16 >> 11:02d}:{(u16 >> 5) & 63:02d}:{(u16 & 31) * 2:02d}"
            if got[("dosdate", "lsb")] != date or got[("dostime", "lsb")] != time:
                bad.append(f"DOS date and time at {o:#x}")
    check(not bad, f"{name}: the inspector's numbers are struct's at 21 offsets {bad[:3]}")


def check_legend(name, view):
    d = view.driver
    rows = lambda: d.execute_script(
        "return [...document.querySelectorAll('#tree .trow')].map(r => Number(r.dataset.i))")
    boxes = d.find_elements("css selector", "#legend input[data-rule]")
    rules = d.execute_script("return window.vexlorView.rules.map(r => [r.key, r.count])")
    counts = {}
    for e in view.values():
        key = view.entries[e]["type"] + " " + re.sub(r"\[\d+\]", "", view.entries[e]["path"])
        counts[key] = counts.get(key, 0) + 1
    check(dict((k, c) for k, c in rules) == counts and len(boxes) == len(rules),
          f"{name}: the legend lists every rule with its count ({len(rules)} rules)")
    # Hide the rule of the first value: its rows leave the tree, its bytes
    # lose their colour; showing it brings both back.
    i = view.values()[0]
    rule = next(k for k, (key, _) in enumerate(rules)
                if key == view.entries[i]["type"] + " " + re.sub(r"\[\d+\]", "", view.entries[i]["path"]))
    d.execute_script("for (const id of ['tree', 'hex']) { const b = document.getElementById(id);"
                     "b.scrollTop = 0; b.dispatchEvent(new Event('scroll')); }")
    before = rows()
    boxes[rule].click()
    hidden = rows()
    cell = d.execute_script(
        "return document.querySelector('#hex .b[data-e=\"' + arguments[0] + '\"]').className", i)
    boxes[rule].click()
    check(i in before and i not in hidden and " h" in " " + cell and rows() == before,
          f"{name}: the legend hides a rule's rows and colours and shows them again")


def check_copy(name, view):
    d = view.driver
    i = next(k for k in view.values() if view.entries[k]["size"] > 1)
    d.execute_script("window.vexlorView.select(arguments[0], '')", i)
    got = {}
    for what in ("path", "bytes", "value"):
        d.find_element("id", "cp" + what).click()
        got[what] = d.find_element("id", "status").get_attribute("data-copied")
    e = view.entries[i]
    a, b = view.extent(i)
    data = view.driver.execute_script(
        "return Array.from(document.querySelectorAll('#hex .b[data-o]')).length")  # drawn at all
    check(got["path"] == e["path"] and len(got["bytes"].split()) == b - a and data > 0
          and got["value"] != "", f"{name}: copy path, bytes and value ({got})")


def check_keys(name, view):
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.common.action_chains import ActionChains
    d = view.driver
    active = lambda: d.execute_script("return document.activeElement.id")
    d.find_element("id", "tree").click()
    ActionChains(d).send_keys("/").perform()
    slash = active()
    ActionChains(d).send_keys(Keys.ESCAPE).perform()
    ActionChains(d).send_keys("g").perform()
    g = active()
    ActionChains(d).send_keys(Keys.ESCAPE).perform()
    ActionChains(d).send_keys("?").perform()
    shown = d.find_element("id", "help").is_displayed()
    ActionChains(d).send_keys(Keys.ESCAPE).perform()
    gone = not d.find_element("id", "help").is_displayed()
    # Enter folds the selected RECORD in the tree and unfolds it again.
    rec = next(i for i, e in enumerate(view.entries) if e["type"] == "RECORD")
    d.execute_script("window.vexlorView.select(arguments[0], '')", rec)
    tree = d.find_element("id", "tree")
    count = lambda: d.execute_script("return document.querySelectorAll('#tree .trow').length")
    arrow = lambda: d.execute_script(
        "const r = document.querySelector('#tree .trow.sel .f'); return r ? r.textContent : ''")
    tree.send_keys(Keys.ENTER)
    folded = arrow()
    tree.send_keys(Keys.ENTER)
    unfolded = arrow()
    # Arrows in the bytes move the cursor by a byte and by a row.
    o = view.entries[view.values()[0]]["offset"] + 1
    d.execute_script("window.vexlorView.goTo(arguments[0])", o)
    hexpane = d.find_element("id", "hex")
    cur = lambda: d.execute_script("return Number(document.querySelector('#hex .b.cur').dataset.o)")
    steps = []
    for key in (Keys.ARROW_RIGHT, Keys.ARROW_DOWN, Keys.ARROW_LEFT, Keys.ARROW_UP):
        hexpane.send_keys(key)
        steps.append(cur() - o)
    check(slash == "find" and g == "goto" and shown and gone and folded == "\u25B8" and
          unfolded == "\u25BE" and steps == [1, 17, 16, 0] and count() > 0,
          f"{name}: / g ? Escape, Enter folds, arrows move the cursor "
          f"({slash}, {g}, {shown}, {gone}, {folded}{unfolded}, {steps})")


def check_values(name, view, by_path):
    """HEX as hex bytes, decimals without padding, hex with 0x; the
    listing's own text in the status bar."""
    d = view.driver
    bad = []
    for path, want, exact in by_path:
        i = next(k for k, e in enumerate(view.entries) if e["path"] == path)
        d.execute_script("window.vexlorView.select(arguments[0], '')", i)
        row = d.find_element("css selector", "#tree .trow.sel .va").text
        status = d.find_element("id", "status").text
        if row != want or exact not in status:
            bad.append(f"{path}: {row!r} / {status!r}")
    check(not bad, f"{name}: values shown as a hex editor shows them {bad[:3]}")


def search_speed(view, queries):
    """Median of 5 timings inside the page, in ms, for each query."""
    out = {}
    for q in queries:
        times = view.driver.execute_script("""
          const t = [];
          for (let k = 0; k < 5; k++) {
            const a = performance.now();
            window.vexlorView.search(arguments[0], 'auto');
            t.push(performance.now() - a);
          }
          return t.sort((x, y) => x - y)[2];""", q)
        out[q] = times
    return out
