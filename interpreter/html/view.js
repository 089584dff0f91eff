"use strict";
// Renders the view from its two data blocks: the model (the JSON listing's
// lines, then a line about the page) and the bytes shown. Both panes draw only the rows in sight, so a
// page of many megabytes opens and scrolls as fast as a small one. Every
// text that comes from the file or the rules is set as text, never as markup.
(function () {
  const ROW_H = 18;        // px, the height of a row in view.css
  const MAX_PX = 8000000;  // tallest scroll area used: browsers stop near 16M
  const HEX = [];
  for (let v = 0; v < 256; v++) HEX.push((v < 16 ? "0" : "") + v.toString(16).toUpperCase());

  const lines = JSON.parse("[" + document.getElementById("model").textContent
    .split("\n").filter((line) => line !== "").join(",") + "]");
  const header = lines.find((line) => "file" in line) || {};
  const page = (lines.find((line) => "page" in line) || { page: {} }).page;
  const ended = lines.find((line) => "end" in line && !("path" in line)) || null;
  const entries = lines.filter((line) => "path" in line);
  const bytes = decodeBase64(document.getElementById("bytes").textContent);
  const n = entries.length;
  const first = page.first || 0;
  const stop = first + bytes.length;
  const markAt = ended && ended.end === "error" ? ended.offset : -1;

  // Nesting: a RECORD opens a level that its END closes; an instance cut
  // off by the end of the listing stays open to the last entry.
  const depth = new Int32Array(n), parent = new Int32Array(n);
  const close = new Int32Array(n), recEnd = new Float64Array(n);
  const rule = new Int32Array(n);
  const owner = new Int32Array(bytes.length).fill(-1);
  const ruleClasses = new Set();
  const ruleOf = new Map();  // a rule's path without instances -> its number
  nest();

  const treeBox = document.getElementById("tree");
  const hexBox = document.getElementById("hex");
  const status = document.getElementById("status");
  const folded = new Uint8Array(n);
  const rowOf = new Int32Array(n);
  let vis = new Int32Array(0);
  let sel = -1, selA = 0, selB = 0;

  const hexRows = Math.ceil((stop + (markAt === stop ? 1 : 0) - first) / 16);
  const hexTemplate = hexRowTemplate();
  const tree = virtualList(treeBox, drawTreeRow, markTreeRow);
  const hex = virtualList(hexBox, drawHexRow, markHexRow);
  showSummary();
  buildVisible();
  hex.setCount(hexRows);
  if (markAt >= first) hex.show(rowOfOffset(markAt));

  treeBox.addEventListener("click", onTreeClick);
  treeBox.addEventListener("keydown", onTreeKey);
  hexBox.addEventListener("click", onHexClick);
  hexBox.addEventListener("mouseover", onHexHover);

  function decodeBase64(text) {
    const bin = atob(text);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  }

  function isValue(e) { return e.type !== "RECORD" && e.type !== "END"; }

  function nest() {
    const stack = [];
    for (let i = 0; i < n; i++) {
      const e = entries[i];
      if (e.type === "END") {
        let k = stack.length - 1;
        while (k >= 0 && entries[stack[k]].path !== e.path) k--;
        if (k >= 0) {
          recEnd[stack[k]] = e.offset + e.size;
          while (stack.length > k) close[stack.pop()] = i;
        }
      }
      parent[i] = stack.length ? stack[stack.length - 1] : -1;
      depth[i] = stack.length;
      if (e.type === "RECORD") {
        stack.push(i);
        close[i] = n;
        recEnd[i] = -1;
      } else if (isValue(e)) {
        rule[i] = ruleNumber(e);
        const a = Math.max(e.offset, first), b = Math.min(e.offset + e.size, stop);
        for (let o = a; o < b; o++) owner[o - first] = i;
      }
    }
    for (let i = 0; i < n; i++) {
      if (entries[i].type !== "RECORD" || recEnd[i] >= 0) continue;
      recEnd[i] = entries[i].offset;
      for (let k = close[i] - 1; k > i; k--) {
        if (isValue(entries[k])) { recEnd[i] = entries[k].offset + entries[k].size; break; }
      }
    }
  }

  // A value's rule: its path without instance numbers, and its type.
  function ruleNumber(e) {
    const key = e.type + " " + e.path.replace(/\[\d+\]/g, "");
    if (!ruleOf.has(key)) ruleOf.set(key, ruleOf.size);
    return ruleOf.get(key);
  }

  // One colour per rule, the same wherever the rule is listed: hues a golden
  // angle apart, so rules next to each other differ clearly. Each rule gets
  // a class, which cells take far more cheaply than a style of their own.
  function ruleClass(rule) {
    const k = rule;
    if (!ruleClasses.has(k)) {
      const hue = (k * 137.508) % 360;
      const colour = "hsl(" + hue.toFixed(1) + ", 72%, " + (k % 2 ? 78 : 84) + "%)";
      document.styleSheets[0].insertRule(".k" + k + " { background: " + colour + "; }",
                                         document.styleSheets[0].cssRules.length);
      ruleClasses.add(k);
    }
    return "k" + k;
  }

  function hex8(v) { return "0x" + v.toString(16).toUpperCase().padStart(8, "0"); }
  function rowOfOffset(o) { return Math.floor((o - first) / 16); }

  function el(tag, cls, text) {
    const node = document.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function valueText(i) {
    const e = entries[i];
    if (e.type === "RECORD") return (recEnd[i] - e.offset) + " bytes";
    if (e.shown !== undefined) return e.shown;
    if (e.text !== undefined) return JSON.stringify(e.text);
    return String(e.value);
  }

  function extent(i) {
    const e = entries[i];
    return e.type === "RECORD" ? [e.offset, recEnd[i]] : [e.offset, e.offset + e.size];
  }

  function describe(i) {
    const e = entries[i];
    return e.path + "  " + e.type + "  " + valueText(i);
  }

  // A scrolling pane that holds only the rows in sight: rows that scroll out
  // are dropped, rows that scroll in are drawn, the rest stay as they are.
  // Past MAX_PX the scroll position maps onto the rows proportionally.
  function virtualList(box, draw, mark) {
    const spacer = box.querySelector(".spacer");
    const layer = el("div", "layer");
    box.appendChild(layer);
    const drawn = new Map();
    let count = 0;
    const height = () => Math.min(count * ROW_H, MAX_PX);
    function ratio() {
      const view = box.clientHeight, h = height(), total = count * ROW_H;
      return total > h && h > view ? (total - view) / (h - view) : 1;
    }
    function render() {
      const top = box.scrollTop, topPx = top * ratio();
      const from = Math.max(0, Math.floor(topPx / ROW_H) - 2);
      const to = Math.min(count, Math.ceil((topPx + box.clientHeight) / ROW_H) + 2);
      for (const [r, row] of drawn) {
        if (r < from || r >= to) { row.remove(); drawn.delete(r); }
      }
      const frag = document.createDocumentFragment();
      for (let r = from; r < to; r++) {
        let row = drawn.get(r);
        if (!row) {
          row = draw(r);
          drawn.set(r, row);
          frag.appendChild(row);
        }
        row.style.top = (top + r * ROW_H - topPx) + "px";
      }
      layer.appendChild(frag);
    }
    // Draws every row afresh, as after a change of what the rows hold.
    function setCount(c) {
      count = c;
      spacer.style.height = height() + "px";
      for (const row of drawn.values()) row.remove();
      drawn.clear();
      render();
    }
    // Marks what is selected again in the rows drawn.
    function remark() { for (const row of drawn.values()) mark(row); }
    // Scrolls row r into sight, a third down the pane, unless it is in sight.
    function show(r) {
      const view = box.clientHeight, k = ratio(), topPx = box.scrollTop * k;
      if (r * ROW_H < topPx || (r + 1) * ROW_H > topPx + view)
        box.scrollTop = Math.max(0, r * ROW_H - view / 3) / k;
      render();
    }
    box.addEventListener("scroll", render);
    window.addEventListener("resize", render);
    return { setCount, render, show, remark };
  }

  // A row of the hex pane, cloned and filled: the address, 16 byte cells
  // and the text column's 16 character cells.
  function hexRowTemplate() {
    const row = el("div", "row"), text = el("span", "t");
    row.appendChild(el("span", "a"));
    for (let k = 0; k < 16; k++) {
      row.appendChild(el("span"));
      text.appendChild(el("span"));
    }
    row.appendChild(text);
    return row;
  }

  function drawHexRow(r) {
    const row = hexTemplate.cloneNode(true), kids = row.children;
    const chars = kids[17].children, base = first + r * 16;
    kids[0].textContent = hex8(base).slice(2);
    for (let k = 0; k < 16; k++) {
      const o = base + k, b = kids[k + 1], c = chars[k];
      let cls;
      if (o < stop) {
        const v = bytes[o - first], e = owner[o - first];
        b.textContent = HEX[v];
        c.textContent = v >= 32 && v < 127 ? String.fromCharCode(v) : ".";
        b.setAttribute("data-o", o);
        c.setAttribute("data-o", o);
        if (e >= 0) {
          b.setAttribute("data-e", e);
          c.setAttribute("data-e", e);
          cls = ruleClass(rule[e]) + (o === entries[e].offset ? " s" : "");
        } else {
          cls = "u";
        }
      } else {
        b.textContent = o === markAt ? "--" : "  ";
        c.textContent = " ";
        cls = "n";
      }
      if (o === markAt) {
        b.setAttribute("data-o", o);
        cls += " err";
      }
      if (o >= selA && o < selB) cls += " sel";
      b.className = (k === 8 ? "b g8 " : "b ") + cls;
      c.className = "c " + cls;
    }
    return row;
  }

  function markHexRow(row) {
    for (const cell of row.querySelectorAll("[data-o]")) {
      const o = Number(cell.dataset.o);
      cell.classList.toggle("sel", o >= selA && o < selB);
    }
  }

  function markTreeRow(row) { row.classList.toggle("sel", Number(row.dataset.i) === sel); }

  function buildVisible() {
    const out = [];
    rowOf.fill(-1);
    for (let i = 0; i < n;) {
      const e = entries[i];
      if (e.type === "END") { i++; continue; }
      rowOf[i] = out.length;
      out.push(i);
      i = e.type === "RECORD" && folded[i] ? close[i] : i + 1;
    }
    vis = Int32Array.from(out);
    tree.setCount(vis.length);
  }

  function foldAll(fold) {
    for (let i = 0; i < n; i++) if (entries[i].type === "RECORD") folded[i] = fold;
    buildVisible();
  }

  function drawTreeRow(r) {
    const i = vis[r], e = entries[i];
    const row = el("div", "trow");
    row.dataset.i = i;
    row.style.paddingLeft = (6 + depth[i] * 14) + "px";
    if (e.type === "RECORD") {
      row.classList.add("rec");
      const f = el("span", "f", folded[i] ? "\u25B8" : "\u25BE");
      f.dataset.fold = i;
      row.appendChild(f);
    } else {
      row.appendChild(el("span", "f"));
      row.appendChild(el("span", "sw " + ruleClass(rule[i])));
    }
    row.appendChild(el("span", "p", e.path));
    row.appendChild(el("span", "ty", e.type));
    row.appendChild(el("span", "va", valueText(i)));
    markTreeRow(row);
    return row;
  }

  // Selects entry i (-1: none): its bytes are outlined and its row marked;
  // the pane the click did not come from scrolls to it.
  function select(i, from) {
    sel = i;
    [selA, selB] = i >= 0 ? extent(i) : [0, 0];
    if (i >= 0) {
      let unfolded = false;
      for (let p = parent[i]; p >= 0; p = parent[p]) {
        if (folded[p]) { folded[p] = 0; unfolded = true; }
      }
      if (unfolded) buildVisible();
      if (from !== "tree") tree.show(rowOf[i]);
      if (from !== "hex" && selB > first && selA < stop)
        hex.show(rowOfOffset(Math.max(selA, first)));
      status.textContent = hex8(entries[i].offset) + "  " + describe(i);
    }
    tree.remark();
    hex.remark();
  }

  // Arrow keys in the tree: up and down to the row above or below, left to
  // fold a RECORD (or go to the one around), right to unfold it.
  function onTreeKey(ev) {
    if (sel < 0 || rowOf[sel] < 0) return;
    const r = rowOf[sel], e = entries[sel];
    if (ev.key === "ArrowDown" && r + 1 < vis.length) {
      select(vis[r + 1], "");
    } else if (ev.key === "ArrowUp" && r > 0) {
      select(vis[r - 1], "");
    } else if (ev.key === "ArrowLeft") {
      if (e.type === "RECORD" && !folded[sel]) {
        folded[sel] = 1;
        buildVisible();
      } else if (parent[sel] >= 0) {
        select(parent[sel], "");
      }
    } else if (ev.key === "ArrowRight" && e.type === "RECORD" && folded[sel]) {
      folded[sel] = 0;
      buildVisible();
    } else {
      return;
    }
    ev.preventDefault();
  }

  function onTreeClick(ev) {
    const row = ev.target.closest(".trow");
    if (!row) return;
    const fold = ev.target.dataset.fold;
    if (fold !== undefined) {
      folded[fold] ^= 1;
      buildVisible();
      return;
    }
    select(Number(row.dataset.i), "tree");
  }

  function byteText(o) {
    let text = hex8(o) + "  ";
    if (o < stop) {
      const e = owner[o - first];
      text += HEX[bytes[o - first]] + "  " + (e >= 0 ? describe(e) : "not covered by a listed value");
    }
    if (o === markAt) text += "  <- " + ended.message;
    return text;
  }

  function onHexClick(ev) {
    const cell = ev.target.closest("[data-o]");
    if (!cell) return;
    const o = Number(cell.dataset.o);
    const e = o < stop ? owner[o - first] : -1;
    select(e, "hex");
    if (e < 0) status.textContent = byteText(o);
  }

  function onHexHover(ev) {
    const cell = ev.target.closest("[data-o]");
    if (!cell) return;
    const text = byteText(Number(cell.dataset.o));
    status.textContent = text;
    cell.title = text;
  }

  function showSummary() {
    const box = document.getElementById("summary");
    const line = (...parts) => {
      const div = el("div");
      for (const [k, v, cls] of parts) {
        div.appendChild(el("span", "k", k));
        const span = el("span", "v" + (cls ? " " + cls : ""), v);
        div.appendChild(span);
      }
      box.appendChild(div);
      return div;
    };
    const size = header.size === null || header.size === undefined
      ? "unknown (not a regular file)" : header.size + " bytes";
    const top = line(["File", header.file || ""], ["Size", size], ["Order", header.order || ""]);
    for (const [text, fold] of [["fold all", 1], ["unfold all", 0]]) {
      const go = el("span", "go", text);
      go.addEventListener("click", () => foldAll(fold));
      top.appendChild(go);
      top.appendChild(document.createTextNode(" "));
    }
    const shown = stop > first ? hex8(first) + " to " + hex8(stop - 1) + ", " +
                                 (stop - first) + " bytes" : "no bytes";
    const parts = [["Shown", shown], ["Listed from", hex8(page.start)]];
    if (page.more) parts.push(["", "the file goes on beyond this page", "bad"]);
    line(...parts);
    line(["Covered by listed values", page.covered + " bytes"],
         ["Not covered", page.uncovered + " bytes"],
         ["Ended", endText(), ended && ended.end === "error" ? "bad" : ""]);
    if (markAt >= 0) {
      const go = el("span", "go", "show " + hex8(markAt));
      go.addEventListener("click", () => hex.show(rowOfOffset(markAt)));
      box.lastChild.appendChild(go);
    }
  }

  function endText() {
    if (!ended) return "cut short before its end";
    const notes = ended.note ? " (" + ended.note + ")" : "";
    switch (ended.end) {
      case "eof": return "at the end of the file" + notes;
      case "range": return "at the end of the range" + notes;
      case "exit": return "at an EXIT rule" + notes;
      case "error": return ended.message + " at " + hex8(ended.offset) + notes;
    }
    return String(ended.end);
  }
})();
