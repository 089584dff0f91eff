// The coverage page: the report's JSON Lines (one object per file with its
// strip, one per rule, a total) drawn as a bar per file, each byte of the
// bar coloured by the rule that listed it (the view's colours, by the
// rule's index) or by its class; the rules' table, the rules that never
// matched, and the totals. Every text is set as text.
(function () {
  const block = document.getElementById("coverage");
  if (!block) return;
  const CLASSES = ["listed", "hidden", "seek", "range", "unreached"];
  // The classes' colours on the bars; "l": listed by no known rule.
  const CLASS_COLOUR = { l: "#7f9fcf", h: "#c9ced6", s: "#8d99ad", r: "#e7d7a8", u: "#f7f7f7" };
  const CLASS_NAME = { l: "listed (an AT visit's)", h: "hidden", s: "passed over by SEEK",
                       r: "before S or after L", u: "never reached" };
  const HIDDEN_RULE = "#e3e6ea";  // a rule unticked in the legend
  const BAR_W = 520, BAR_H = 14;

  const box = (id) => document.getElementById(id);
  function el(tag, cls, text) {
    const node = document.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined) node.textContent = text;
    return node;
  }
  function percent(part, whole) { return whole > 0 ? (100 * part / whole).toFixed(1) + "%" : "-"; }
  function hex(v) { return "0x" + v.toString(16).toUpperCase(); }

  const files = [], rules = [];
  let total = null;
  for (const line of block.textContent.split("\n")) {
    if (line === "") continue;
    const obj = JSON.parse(line);
    if (obj.kind === "file") files.push(obj);
    else if (obj.kind === "rule") rules[obj.index] = obj;
    else if (obj.kind === "total") total = obj;
  }
  const hidden = new Set();

  // A strip's cells: "12*3 h u" -> ["12", "12", "12", "h", "u"].
  function cellsOf(f) {
    const out = [];
    if (!f.bar) return out;
    for (const word of f.bar.cells.split(" ")) {
      if (word === "") continue;
      const star = word.indexOf("*");
      const cell = star < 0 ? word : word.slice(0, star);
      const times = star < 0 ? 1 : Number(word.slice(star + 1));
      for (let k = 0; k < times; k++) out.push(cell);
    }
    return out;
  }

  function colourOf(cell) {
    if (cell in CLASS_COLOUR) return CLASS_COLOUR[cell];
    return hidden.has(Number(cell)) ? HIDDEN_RULE : Vexlor.ruleColour(Number(cell));
  }

  function ruleName(k) {
    const r = rules[k];
    return r ? r.rule + "[" + k + "]" : "rule " + k;
  }

  function draw(canvas, f, cells) {
    const ctx = canvas.getContext("2d");
    ctx.clearRect(0, 0, BAR_W, BAR_H);
    const size = f.size, width = f.bar ? f.bar.width : 1;
    if (!(size > 0)) return;
    for (let k = 0; k < cells.length; k++) {
      const a = Math.round(BAR_W * (k * width) / size);
      const b = Math.round(BAR_W * Math.min(size, (k + 1) * width) / size);
      ctx.fillStyle = colourOf(cells[k]);
      ctx.fillRect(a, 0, Math.max(1, b - a), BAR_H);
    }
  }

  // What a bar shows at x: the cell's bytes, and their rule or class.
  function describeAt(f, cells, x) {
    const width = f.bar ? f.bar.width : 1;
    const k = Math.min(cells.length - 1, Math.floor((x / BAR_W) * f.size / width));
    if (k < 0) return f.file;
    const from = k * width, to = Math.min(f.size, (k + 1) * width);
    const cell = cells[k];
    const what = cell in CLASS_COLOUR ? CLASS_NAME[cell] : "listed by " + ruleName(Number(cell));
    return f.file + "  " + hex(from) + " to " + hex(to - 1) + "  " + what;
  }

  const bars = [];
  function fileRow(f) {
    const tr = el("tr");
    tr.appendChild(el("td", "f", f.file)).title = f.file;
    const td = el("td");
    const canvas = el("canvas");
    canvas.width = BAR_W;
    canvas.height = BAR_H;
    const cells = cellsOf(f);
    canvas.dataset.file = f.file;
    draw(canvas, f, cells);
    canvas.addEventListener("mousemove", (ev) => {
      const r = canvas.getBoundingClientRect();
      box("status").textContent = describeAt(f, cells, (ev.clientX - r.left) * BAR_W / r.width);
    });
    bars.push([canvas, f, cells]);
    td.appendChild(canvas);
    tr.appendChild(td);
    tr.appendChild(el("td", "n", String(f.size)));
    tr.appendChild(el("td", "n", percent(f.listed, f.size)));
    tr.appendChild(el("td", f.end === "error" ? "bad" : "", f.end));
    tr.title = CLASSES.map((c) => c + " " + f[c]).join(", ");
    const body = box("filetable").tBodies[0];
    body.appendChild(tr);
    if (f.note) {
      const nr = el("tr");
      nr.appendChild(el("td"));
      const nt = el("td", "note", f.note);
      nt.colSpan = 4;
      nr.appendChild(nt);
      body.appendChild(nr);
    }
  }

  function showSummary() {
    const s = box("summary");
    if (!total) {
      s.appendChild(el("div", "bad", "The report was cut short: no totals."));
      return;
    }
    const line = el("div");
    line.appendChild(el("span", "k", "Files"));
    line.appendChild(el("span", "v", String(total.files)));
    line.appendChild(el("span", "k", "Bytes"));
    line.appendChild(el("span", "v", String(total.size)));
    for (const c of CLASSES) {
      line.appendChild(el("span", "k", c));
      line.appendChild(el("span", "v", total[c] + " (" + percent(total[c], total.size) + ")"));
    }
    s.appendChild(line);
    const rl = el("div");
    rl.appendChild(el("span", "k", "Rules"));
    rl.appendChild(el("span", "v", String(total.rules)));
    rl.appendChild(el("span", "k", "Never matched"));
    rl.appendChild(el("span", "v" + (total.never_matched.length ? " bad" : ""),
                      String(total.never_matched.length)));
    s.appendChild(rl);
  }

  function showKeys() {
    const keys = box("keys");
    keys.appendChild(el("span", "key", "Each bar is one file from its first byte to its last:"));
    for (const c of ["h", "s", "r", "u", "l"]) {
      const k = el("span", "key");
      const sw = el("span", "sw");
      sw.style.background = CLASS_COLOUR[c];
      k.appendChild(sw);
      k.appendChild(document.createTextNode(CLASS_NAME[c]));
      keys.appendChild(k);
    }
    keys.appendChild(el("span", "key", "other colours: the rule that listed the bytes (legend)"));
  }

  function swatch(k) {
    const sw = el("span", "sw");
    sw.style.background = Vexlor.ruleColour(k);
    return sw;
  }

  // The rules that matched, with their colours and instances; a box
  // unticked greys the rule out on every bar.
  function showLegend() {
    const list = box("legend");
    const matched = rules.filter((r) => r && r.files > 0);
    list.appendChild(el("div", "hd", "Rules (" + matched.length + " of " + rules.length + " matched)"));
    for (const r of matched) {
      const row = el("label", "lg");
      const check = el("input");
      check.type = "checkbox";
      check.checked = true;
      check.dataset.rule = r.index;
      check.addEventListener("change", () => {
        if (check.checked) hidden.delete(r.index); else hidden.add(r.index);
        for (const [canvas, f, cells] of bars) draw(canvas, f, cells);
      });
      row.appendChild(check);
      row.appendChild(swatch(r.index));
      row.appendChild(el("span", "ln", r.rule + "[" + r.index + "]"));
      row.appendChild(el("span", "ct", String(r.instances)));
      list.appendChild(row);
    }
  }

  function showRules() {
    const body = box("ruletable").tBodies[0];
    for (const r of rules) {
      if (!r) continue;
      const tr = el("tr", r.files > 0 ? "" : "never");
      const td = el("td");
      td.appendChild(swatch(r.index));
      tr.appendChild(td);
      tr.appendChild(el("td", "n", String(r.index)));
      tr.appendChild(el("td", "", r.rule));
      tr.appendChild(el("td", "n", String(r.files)));
      tr.appendChild(el("td", "n", String(r.instances)));
      tr.appendChild(el("td", "n", String(r.bytes)));
      body.appendChild(tr);
    }
    const never = rules.filter((r) => r && r.files === 0);
    box("never").textContent = never.length === 0 ? "Every rule matched in at least one file." :
      "Never matched (" + never.length + " of " + rules.length + " rules): " +
      never.map((r) => r.rule + "[" + r.index + "]").join(", ");
  }

  showSummary();
  showKeys();
  for (const f of files) fileRow(f);
  showLegend();
  showRules();
  window.vexlorCoverage = { files, rules, total, colourOf, cellsOf, hidden };
})();
