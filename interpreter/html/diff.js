// The diff page: the differences of two listings (JSON Lines, each with
// the entry's number in each file's model: "i_a", "i_b") in a list, and
// the two files' views side by side, built on the view (Vexlor.mountView
// with its ids prefixed "a-" and "b-"). The bytes and tree rows of values
// that differ are marked; a click on a difference selects it on both
// sides, and selecting a value that differs on one side selects its
// counterpart on the other. Every text is set as text.
(function () {
  const block = document.getElementById("diff");
  if (!block) return;
  const box = (id) => document.getElementById(id);
  function el(tag, cls, text) {
    const node = document.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined) node.textContent = text;
    return node;
  }
  const MARK = { changed: "dc", added: "da", removed: "dr" };
  const SIGN = { changed: "~", added: "+", removed: "-" };

  const diffs = [];
  for (const line of block.textContent.split("\n")) if (line !== "") diffs.push(JSON.parse(line));

  // One side: its model and bytes, the differences by entry, the bytes
  // they cover marked, and its view.
  function side(key, prefix) {
    const bytes = Vexlor.decodeBase64(box("bytes-" + key).textContent);
    const model = Vexlor.decodeModel(box("model-" + key).textContent, bytes);
    const first = model.page.first || 0;
    const mark = new Uint8Array(bytes.length);  // index in MARKS + 1
    const byEntry = new Map();                  // entry -> difference number
    const marks = ["dc", "da", "dr"];
    diffs.forEach((d, k) => {
      const i = d["i_" + key];
      if (i === undefined || i >= model.n) return;
      byEntry.set(i, k);
      const m = marks.indexOf(MARK[d.op]) + 1;
      const a = Math.max(model.offset[i] - first, 0);
      const b = Math.min(model.offset[i] + model.size[i] - first, bytes.length);
      for (let o = a; o < b; o++) mark[o] = m;
    });
    const s = { key, model, byEntry, view: null };
    s.view = Vexlor.mountView(document, model, bytes, {
      prefix,
      keyScope: box(prefix + "scope"),
      fragment: false,
      byteClass: (o) => (mark[o - first] ? marks[mark[o - first] - 1] : ""),
      rowNote: (i) => (byEntry.has(i) ? diffs[byEntry.get(i)].op : ""),
      onSelect: (i) => picked(s, i),
    });
    return s;
  }

  let current = -1, following = false;
  const rows = [];

  // A value chosen on one side: its difference is marked in the list and
  // its counterpart chosen on the other side.
  function picked(s, i) {
    if (following) return;
    const k = s.byEntry.has(i) ? s.byEntry.get(i) : -1;
    if (k >= 0) choose(k, s);
  }

  // Difference k chosen: its row marked and scrolled to; its values
  // selected on both sides (but on `from`, where the user chose it).
  function choose(k, from) {
    if (current >= 0) rows[current].classList.remove("sel");
    current = k;
    const row = rows[k];
    row.classList.add("sel");
    const list = box("difflist");
    if (row.offsetTop < list.scrollTop || row.offsetTop + row.offsetHeight > list.scrollTop + list.clientHeight)
      list.scrollTop = row.offsetTop - list.clientHeight / 3;
    following = true;
    try {
      for (const s of [A, B]) {
        if (s === from) continue;
        const i = diffs[k]["i_" + s.key];
        if (i !== undefined && i < s.model.n) s.view.select(i, "");
        else s.view.select(-1, "");
      }
    } finally {
      following = false;
    }
  }

  function showSummary() {
    const sum = box("dsummary");
    const count = { changed: 0, added: 0, removed: 0 };
    for (const d of diffs) count[d.op]++;
    const part = (k, v) => {
      sum.appendChild(el("span", "k", k));
      sum.appendChild(el("span", "v", v));
    };
    part("First", A.model.header.file || "");
    part("Second", B.model.header.file || "");
    part("Differences", String(diffs.length));
    for (const op of ["changed", "added", "removed"]) part(op, String(count[op]));
    if (diffs.some((d) => (d.i_a !== undefined && d.i_a >= A.model.n) ||
                          (d.i_b !== undefined && d.i_b >= B.model.n)))
      part("", "some lie beyond the bytes a page holds");
  }

  function showList() {
    const body = box("difftable").tBodies[0];
    diffs.forEach((d, k) => {
      const tr = el("tr", "dline " + d.op);
      tr.dataset.k = k;
      tr.appendChild(el("td", "op", SIGN[d.op]));
      tr.appendChild(el("td", "", d.path));
      const text = (v) => (v === undefined ? "" : v === null ? "null" : typeof v === "string" ? Vexlor.quoteText(v) : String(v));
      tr.appendChild(el("td", "", text(d.a)));
      tr.appendChild(el("td", "", text(d.b)));
      tr.appendChild(el("td", "n", d.offset_a === undefined ? "" : String(d.offset_a)));
      tr.appendChild(el("td", "n", d.offset_b === undefined ? "" : String(d.offset_b)));
      tr.addEventListener("click", () => choose(k, null));
      body.appendChild(tr);
      rows.push(tr);
    });
    if (!diffs.length) {
      const tr = el("tr");
      const td = el("td", "", "The listings are the same.");
      td.colSpan = 6;
      tr.appendChild(td);
      body.appendChild(tr);
    }
  }

  const A = side("a", "a-"), B = side("b", "b-");
  showSummary();
  showList();
  // [ and ] step through the differences, anywhere but in a box.
  document.addEventListener("keydown", (ev) => {
    const t = ev.target;
    if (t && (t.tagName === "INPUT" || t.tagName === "SELECT")) return;
    if ((ev.key !== "[" && ev.key !== "]") || !diffs.length) return;
    const step = ev.key === "]" ? 1 : -1;
    choose(current < 0 ? (step > 0 ? 0 : diffs.length - 1) : (current + step + diffs.length) % diffs.length, null);
    ev.preventDefault();
  });
  if (diffs.length) choose(0, null);
  window.vexlorDiff = { diffs, a: A.view, b: B.view, choose };
})();
