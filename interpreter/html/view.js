"use strict";
// The HTML view: a page's model decoded, and the two linked panes drawn
// from it. One module, Vexlor, that other pages reuse:
//
//   const model = Vexlor.decodeModel(modelText, bytes);  // no DOM needed
//   model.listing()                 // the JSON listing, line for line
//   Vexlor.mountView(document, model, bytes, hooks)      // the panes
//
// hooks (all optional): byteClass(o) -> extra class names of byte o's
// cells; rowNote(i) -> a short text shown after entry i in the tree;
// onSelect(i, a, b) after each selection; for a page with more than one
// view, prefix (of the element ids: "a-tree"), keyScope (the element
// whose keys the view takes, not the whole page) and fragment: false (the
// address does not keep the cursor). The page itself calls
// Vexlor.open(document), which reads the model and bytes blocks.
//
// The model block is a compact form of the JSON listing (model.h
// writes it): one line per entry of a table of shapes, offsets as steps,
// instance numbers as numbers, and the values the bytes hold rebuilt from
// the bytes. Both panes draw only the rows in sight, and every entry is
// kept in typed arrays, so a page of many megabytes opens and scrolls as
// a small one does. A page opens with its first rows: the bytes are
// decoded piece by piece where needed, and the model's entries past the
// first few thousand are decoded and nested in slices once the page is
// loaded, or at once where a search, a click or a caller needs them.
// Every text that comes from the file or the rules is set as text, never
// as markup.
const Vexlor = (function () {
  const HEX = [];
  for (let v = 0; v < 256; v++) HEX.push((v < 16 ? "0" : "") + v.toString(16).toUpperCase());

  // The integer types whose "value" and "shown" the bytes give: bytes,
  // signed, how "shown" is written (d: decimal with at least `w` digits,
  // x: 0x and 2 * bytes hex digits). ORDER: model.cpp: kNumbers.
  const NUMBER = {
    TINY: [1, true, "d", 1], SHORT: [2, true, "d", 4], LONG: [4, true, "d", 6],
    XTINY: [1, false, "x"], XSHORT: [2, false, "x"], XLONG: [4, false, "x"],
    UTINY: [1, false, "d", 1], USHORT: [2, false, "d", 4], ULONG: [4, false, "d", 6],
    QUAD: [8, true, "d", 6], UQUAD: [8, false, "d", 6], XQUAD: [8, false, "x"],
  };
  // Open RECORDs whose start foresees an END's offset; ORDER: model.h
  // kModelDepth.
  const MODEL_DEPTH = 320;

  // One byte inside a JSON string, as the JSON listing writes it (json_text:
  // kEscape): 0x00-0x1F and 0x7F-0x9F as \u escapes.
  const JSON_BYTE = [];
  for (let b = 0; b < 256; b++) {
    let s;
    if (b === 0x22 || b === 0x5C) s = "\\" + String.fromCharCode(b);
    else if (b < 0x20 || (b >= 0x7F && b < 0xA0)) s = "\\u00" + HEX[b];
    else s = String.fromCharCode(b);
    JSON_BYTE.push(s);
  }

  // The layouts every model starts with; ORDER: model.cpp kLayouts.
  const LAYOUTS = [
    '[["offset","path","type"],"opc"]',
    '[["offset","path","type","size"],"opcs"]',
    '[["offset","size","path","type","value","shown"],"ospcbb"]',
    '[["offset","size","path","type","text"],"ospcb"]',
    '[["offset","size","path","type","value","shown","name"],"ospcbbr"]',
    '[["offset","size","path","type","value","text"],"ospcrb"]',
    '[["offset","size","path","type","value","shown","name"],"ospcrrr"]',
    '[["offset","size","path","type","value","shown","order"],"ospcbbr"]',
    '[["offset","size","path","type","value","text"],"ospcbb"]',
    '[["offset","size","path","type","value","shown","bit","bits","name"],"ospcbbccr"]',
    '[["offset","size","path","type","value","shown","bit","bits"],"ospcbbcc"]',
  ];
  // The types a short shape line names by a letter ('A' for the first, on
  // to 'Z', then 'a'), each with its own layout (-1: none). ORDER:
  // model.cpp kTypes.
  const TYPES = [
    ["RECORD", 0], ["END", 1], ["ASCII", 3], ["TINY", 2], ["SHORT", 2], ["LONG", 2],
    ["XTINY", 2], ["XSHORT", 2], ["XLONG", 2], ["UTINY", 2], ["USHORT", 2], ["ULONG", 2],
    ["QUAD", 2], ["UQUAD", 2], ["XQUAD", 2], ["HEX", 3], ["ASCIIZ", 3], ["CODE", 8],
    ["BITS", 9], ["SFLOAT", -1], ["DFLOAT", -1], ["LET", -1], ["OCTAL", -1], ["DECIMAL", -1],
    ["VLQ", 2], ["LEB128", 2], ["SLEB128", 2], ["UTF8", -1], ["UTF16LE", -1], ["UTF16BE", -1],
  ];
  function typeOfLetter(c) { return TYPES[c >= 97 ? c - 97 + 26 : c - 65]; }

  // The model block keeps '<' out as \u003C; JSON text gets it back.
  function unescapeLt(text) {
    if (text.indexOf("\\u003C") < 0) return text;
    return text.replace(/\\u003C|\\[^]/g, (m) => (m === "\\u003C" ? "<" : m));
  }

  // ---------------------------------------------------------------- model

  // The hot loops of a big page, each a small function of its own so that
  // it is optimised as one.

  // Offsets of `count` values of `size` bytes one after another from `at`,
  // into offset[from...]; returns the offset after them.
  function runOffsets(offset, from, count, at, size) {
    const end = from + count;
    for (let j = from; j < end; j++, at += size) offset[j] = at;
    return at;
  }

  // Marks the bytes of values i to j - 1 as theirs (owner holds entry + 1);
  // returns how many of them lie wholly outside the bytes.
  function markOwners(owner, offs, sizes, i, j, first, nb) {
    let out = 0;
    for (let x = i; x < j; x++) {
      let a = offs[x] - first, b = a + sizes[x];
      if (a < 0) a = 0;
      if (b > nb) b = nb;
      for (let o = a; o < b; o++) owner[o] = x + 1;
      if (b <= a && sizes[x] > 0) out++;
    }
    return out;
  }

  // The values whose bytes give `num`, by each shape's width (0: none, -1:
  // not read here) and signedness, into found; returns how many.
  function scanNumbers(shapeOf, kind, offs, bytes, first, n, width, signed, msb, num, found) {
    let count = 0;
    const half = new Float64Array(width.length), full = new Float64Array(width.length);
    for (let s = 0; s < width.length; s++) {
      const k = width[s] > 0 ? width[s] : 1;
      half[s] = signed[s] ? 2 ** (8 * k - 1) : Infinity;
      full[s] = 2 ** (8 * k);
    }
    for (let i = 0; i < n; i++) {
      const s = shapeOf[i];
      if (s < 0 || kind[i] !== 0) continue;
      const k = width[s];
      if (k <= 0) continue;
      const o = offs[i] - first;
      let v;
      if (k === 1) v = bytes[o];
      else if (k === 2) v = msb ? bytes[o] * 256 + bytes[o + 1] : bytes[o + 1] * 256 + bytes[o];
      else {
        v = 0;
        for (let j = 0; j < k; j++) v = v * 256 + bytes[o + (msb ? j : k - 1 - j)];
      }
      if (v >= half[s]) v -= full[s];
      if (v === num) found[count++] = i;
    }
    return count;
  }

  // The entries of kind other than `skip`, in order, into out; returns
  // how many.
  function allBut(kind, n, skip, out) {
    let len = 0;
    for (let i = 0; i < n; i++) if (kind[i] !== skip) out[len++] = i;
    return len;
  }

  function decodeModel(text, bytes, need) {
    const dec = startDecode(text, bytes, need);
    dec.finish();
    return dec.model;
  }

  // A decoder that turns the model's entry lines into the arrays a few at
  // a time, so that a page can show its first rows before the rest is
  // decoded: step(k) decodes up to entry k, finish() the rest. The first
  // pass reads only the shapes and counts the entries, their instance
  // numbers and their ENDs, so that every array has its final size from
  // the start.
  function startDecode(text, bytes, need) {
    const lines = text.split("\n");
    const shapes = [], layouts = LAYOUTS.map((l) => JSON.parse(l));
    const objects = new Map();  // the {...} lines, parsed, by line
    let header = {}, page = { first: 0 }, end = null, order = "LSB";
    let count = 0, nums = 0, ends = 0, last = -1, closes = false;
    const lastShape = { path: "" };
    // The RECORD shapes open here, as the entries will open them, for the
    // short shape lines that start with their RECORD's path.
    const opened = [];
    const enter = (k, times) => {
      const sh = shapes[k];
      if (sh.isRecord) for (let t = 0; t < times && opened.length < MODEL_DEPTH; t++) opened.push(k);
      else if (sh.isEnd) opened.length = Math.max(0, opened.length - times);
    };
    const inside = () =>
      (opened.length ? shapes[opened[opened.length - 1]].pieces.join("\t") + "." : null);
    for (let li = 0; li < lines.length; li++) {
      const line = lines[li];
      const c = line.charCodeAt(0);
      if (c === 58) layouts.push(JSON.parse(line.slice(1)));
      else if (c === 61 || c === 94 || c === 126) {
        const sh = makeShape(shapeLine(line, layouts, lastShape, inside()), layouts, shapes.length);
        shapes.push(sh);
        if (c === 126) {
          // A short shape line that is its first entry too.
          last = sh.index;
          count++;
          nums += sh.nums;
          if (sh.isEnd) ends++;
          enter(last, 1);
        }
      } else if (c === 41) {
        last = -2;  // the END of the innermost open RECORD
        closes = true;
        count++;
        ends++;
        opened.pop();
      } else if (c === 35) {
        page = pageLine(line);
      } else if (c === 37) {
        // The header in short: "%" the order's letter, the size, a tab and
        // the file's JSON string without its quotes.
        const tab = line.indexOf("\t");
        const textLine = unescapeLt('{"file":"' + line.slice(tab + 1) + '","order":"' +
          (line[1] === "M" ? "MSB" : "LSB") + '","size":' + line.slice(2, tab) + "}");
        header = JSON.parse(textLine);
        order = header.order;
        objects.set(li, [textLine, header]);
      } else if (c === 33) {
        // The end line in short: "!kind,offset".
        const comma = line.indexOf(",");
        const textLine = '{"end":"' + line.slice(1, comma) + '","offset":' + line.slice(comma + 1) + "}";
        end = JSON.parse(textLine);
        objects.set(li, [textLine, end]);
      } else if (c === 42) {
        const times = Number(line.slice(1));
        count += times;
        if (last >= 0) {
          nums += times * shapes[last].nums;
          if (shapes[last].isEnd) ends += times;
          enter(last, times);
        } else if (last === -2) {
          ends += times;
          opened.length = Math.max(0, opened.length - times);
        }
      } else if (c >= 48 && c <= 57) {
        let k = 0;
        for (let p = 0, d = c - 48; d >= 0 && d <= 9; d = line.charCodeAt(++p) - 48) k = k * 10 + d;
        last = k;
        count++;
        nums += shapes[k].nums;
        if (shapes[k].isEnd) ends++;
        enter(k, 1);
      } else if (c === 123) {
        const textLine = unescapeLt(line);
        const obj = JSON.parse(textLine);
        objects.set(li, [textLine, obj]);
        if ("path" in obj) {
          count++;
          if (obj.type === "END") ends++;
        } else if ("page" in obj) {
          page = obj.page;
        } else {
          if ("file" in obj) { header = obj; order = obj.order || "LSB"; }
          if ("end" in obj) end = obj;
        }
      }
    }
    // The END that ")" stands for, of each RECORD shape.
    if (closes) {
      for (const sh of shapes.slice()) {
        if (!sh.isRecord) continue;
        layouts.push([sh.keys.concat(["size"]), sh.modes + "s"]);
        const consts = [];
        let ci = 0;
        for (let j = 0; j < sh.keys.length; j++) {
          if (sh.modes[j] !== "c") continue;
          consts.push(sh.keys[j] === "type" ? '"END"' : sh.consts[ci]);
          ci++;
        }
        sh.twin = makeShape([layouts.length - 1, consts, sh.pieces], layouts, shapes.length);
        shapes.push(sh.twin);
      }
    }
    // Offsets and sizes are 32-bit numbers (an entry may end at 2^32).
    const offset = new Uint32Array(count), size = new Uint32Array(count);
    const shapeOf = new Int32Array(count), numAt = new Int32Array(count);
    const rawAt = new Int32Array(count);
    const numbers = new Float64Array(nums);
    const raws = [];                 // raw entries: text and object; own values
    const lineAt = [];               // non-entry listing lines, by entry position
    const stack = [], recAt = [];    // open RECORDs: their offsets and entries
    const CLOSE = { close: true };
    let n = 0, cursor = 0, prev = null, li = 0, left = 0, defined = 0;
    let lastBits = false, lastOff = 0, lastBitsSize = 0;  // the last entry
    nums = 0;
    const model = makeModel({ header, page, end, order, shapes, offset, size, shapeOf, numAt,
                              rawAt, raws, lineAt, count, ends, bytes, numbers, need,
                              finish: () => step(count) });

    // Decodes entries until `upTo` of them are; true when all are.
    function step(upTo) {
      while (n < upTo) {
        if (left > 0) {
          const times = Math.min(left, upTo - n);
          repeat(prev, times);
          left -= times;
          continue;
        }
        if (li >= lines.length) break;
        const line = lines[li++];
        if (line === "") continue;
        const c = line.charCodeAt(0);
        if (c === 61 || c === 94) { defined++; continue; }
        if (c === 58 || c === 35) continue;
        if (c === 126) {
          prev = parseCode(defined++ + shapeTags(line));
          decodeEntry(prev);
          continue;
        }
        if (c === 41) {
          prev = CLOSE;
          decodeEntry(prev);
          continue;
        }
        if (c === 123 || c === 33 || c === 37) {
          const [textLine, obj] = objects.get(li - 1);
          if ("path" in obj) {
            shapeOf[n] = -1;
            rawAt[n] = raws.length;
            raws.push(textLine, obj);
            offset[n] = typeof obj.offset === "number" ? obj.offset : 0;
            size[n] = typeof obj.size === "number" ? obj.size : 0;
            n++;
          } else if (!("page" in obj)) {
            lineAt.push([n, textLine]);
          }
          continue;
        }
        if (c === 42) {
          if (prev) left = Number(line.slice(1));
        } else {
          prev = parseCode(line);
          decodeEntry(prev);
        }
      }
      // The lines after the last entry (the end line).
      if (n === count && left === 0) {
        while (li < lines.length) {
          const o = objects.get(li++);
          if (o && !("path" in o[1]) && !("page" in o[1])) lineAt.push([n, o[0]]);
        }
      }
      model.decoded = n;
      return n === count;
    }

    // An entry line's parts: shape, offset step and size where given, the
    // numbers' steps, the own values.
    function parseCode(code) {
      let p = 0;
      const len = code.length;
      let k = 0;
      while (p < len) {
        const d = code.charCodeAt(p) - 48;
        if (d < 0 || d > 9) break;
        k = k * 10 + d;
        p++;
      }
      const parsed = { k, dOff: 0, sz: -1, deltas: null, parts: [] };
      while (p < len && code.charCodeAt(p) !== 9) {
        const tag = code[p++];
        let q = p;
        for (let c = code.charCodeAt(q); q < len && c !== 9 && c < 97; c = code.charCodeAt(++q));
        const arg = code.slice(p, q);
        p = q;
        if (tag === "o") parsed.dOff = Number(arg);
        else if (tag === "s") parsed.sz = Number(arg);
        else if (tag === "n") parsed.deltas = arg.split(",").map(Number);
      }
      if (p < len) parsed.parts = code.slice(p + 1).split("\t").map((x) => (x === "" ? x : unescapeLt(x)));
      return parsed;
    }

    // The same entry line `times` times more; a plain run of one value
    // after another in one loop.
    function repeat(parsed, times) {
      const sh = parsed.close ? null : shapes[parsed.k];
      if (sh && sh.nums === 0 && sh.raws === 0 && !sh.isEnd && !sh.isRecord && parsed.dOff === 0 &&
          sh.hasSize) {
        const sz = sh.lastSize, k = parsed.k, stop = n + times;
        cursor = runOffsets(offset, n, times, cursor, sz);
        size.fill(sz, n, stop);
        shapeOf.fill(k, n, stop);
        n = stop;
        return;
      }
      for (let t = 0; t < times; t++) decodeEntry(parsed);
    }

    function decodeEntry(parsed) {
      if (parsed.close) {
        // The END of the innermost open RECORD: its numbers and own
        // values, its size up to the cursor.
        const rec = recAt.pop(), off = stack.pop();
        lastBits = false;
        offset[n] = off;
        size[n] = cursor - off;
        shapeOf[n] = shapes[shapeOf[rec]].twin.index;
        numAt[n] = numAt[rec];
        rawAt[n] = rawAt[rec];
        n++;
        return;
      }
      const k = parsed.k, sh = shapes[k];
      // A BITS field after another starts at its offset and has its size.
      const open = sh.isEnd && stack.length, bits = sh.isBits && lastBits;
      const at = open ? stack[stack.length - 1] : bits ? lastOff : cursor;
      const off = at + parsed.dOff;
      const sz = parsed.sz >= 0 ? parsed.sz : open ? cursor - at : bits ? lastBitsSize : sh.lastSize;
      lastBits = sh.isBits;
      lastOff = off;
      lastBitsSize = sz;
      const deltas = parsed.deltas;
      offset[n] = off;
      size[n] = sh.hasSize ? sz : 0;
      if (sh.hasSize) sh.lastSize = sz;
      shapeOf[n] = k;
      const m = sh.nums;
      if (m > 0) {
        numAt[n] = nums;
        for (let j = 0; j < m; j++) {
          const dj = deltas ? deltas[j] : (j === m - 1 ? 1 : 0);
          sh.last[j] += dj;
          numbers[nums + j] = sh.last[j];
        }
        nums += m;
      }
      if (sh.raws > 0) {
        const parts = parsed.parts;
        rawAt[n] = raws.length;
        for (let j = 0; j < sh.raws; j++) {
          const v = j < parts.length && parts[j] !== "" ? parts[j] : sh.lastRaw[j];
          sh.lastRaw[j] = v;
          raws.push(v);
        }
      }
      cursor = off + (sh.hasSize ? sz : 0);
      if (sh.isRecord) {
        if (stack.length < MODEL_DEPTH) { stack.push(off); recAt.push(n); }
      } else if (sh.isEnd && stack.length) {
        stack.pop();
        recAt.pop();
      }
      n++;
    }

    return { model, step, finish: () => step(count) };
  }

  // A shape line: "=" and its layout, the JSON texts of its constants (as
  // many as the layout has keys of mode c) and the path's pieces, each
  // after a tab; "L,N": the pieces start with the first N characters of
  // the last shape's (`last.path`, tabs between pieces).
  // A short line ("^" or "~") names the type by its letter (TYPES) and its
  // layout only where it is not the type's own, and leaves the type out of
  // the constants; without ",N", inside an open RECORD (`parent`: its
  // pieces and a "."), its path starts with that RECORD's.
  function shapeLine(line, layouts, last, parent) {
    const f = line.slice(1).split("\t").map(unescapeLt);
    let head = f[0], type = null;
    if (line.charCodeAt(0) !== 61) {
      type = typeOfLetter(head.charCodeAt(0));
      head = head.slice(1);
    }
    const m = /^(\d*)(?:,(\d+))?/.exec(head);
    const layout = type && m[1] === "" ? type[1] : Number(m[1]), same = m[2] ? Number(m[2]) : 0;
    const [keys, modes] = layouts[layout];
    const consts = [];
    let at = 1;
    for (let j = 0; j < keys.length; j++) {
      if (modes[j] !== "c") continue;
      consts.push(type && keys[j] === "type" ? '"' + type[0] + '"' : f[at++]);
    }
    const start = type && m[2] === undefined && parent !== null ? parent :
      same ? last.path.slice(0, same) : "";
    const path = start + f.slice(at).join("\t");
    last.path = path;
    return [layout, consts, path.split("\t")];
  }

  // The o, s and n of the entry a "~" shape line stands for.
  function shapeTags(line) {
    const tab = line.indexOf("\t");
    return /^.[A-Za-z]\d*(?:,\d+)?(.*)$/.exec(tab < 0 ? line : line.slice(0, tab))[1];
  }

  // The short page line: "#first,start,stop,covered,uncovered,more[,outside]".
  function pageLine(line) {
    const v = line.slice(1).split(",").map(Number);
    const page = { first: v[0], start: v[1], stop: v[2], covered: v[3], uncovered: v[4] };
    if (v.length > 6) page.outside = v[6];
    page.more = v[5] === 1;
    return page;
  }

  // A shape: [layout, constants, path pieces], a layout [keys, modes].
  // Modes, one letter a key: o offset, s size, p path, c constant, b
  // rebuilt from the bytes, r raw (per entry, left empty when it repeats),
  // i the path's numbers.
  function makeShape(def, layouts, index) {
    const [layout, consts, pieces] = def;
    const [keys, modes] = layouts[layout];
    const sh = { index, keys, modes, consts, pieces, nums: pieces.length - 1,
                 raws: 0, lastSize: 0, type: "", hasSize: modes.indexOf("s") >= 0 };
    const rawSlot = [], constOf = {};
    let ci = 0;
    for (let j = 0; j < keys.length; j++) {
      if (modes[j] === "r") rawSlot[j] = sh.raws++;
      if (modes[j] === "c") constOf[keys[j]] = consts[ci++];
    }
    sh.rawSlot = rawSlot;
    sh.constText = constOf;
    sh.type = "type" in constOf ? JSON.parse(constOf.type) : "";
    sh.isRecord = sh.type === "RECORD";
    if (sh.hasSize && NUMBER[sh.type]) sh.lastSize = NUMBER[sh.type][0];
    sh.isBits = sh.type === "BITS";
    if (sh.isBits && sh.hasSize) sh.lastSize = 1;
    sh.isEnd = sh.type === "END";
    if (sh.type === "BITS" && "bit" in constOf) {
      sh.bit = BigInt(constOf.bit);
      sh.mask = (1n << BigInt(constOf.bits)) - 1n;
    }
    sh.last = new Float64Array(sh.nums);
    if (sh.nums > 0) sh.last[sh.nums - 1] = -1;
    sh.lastRaw = new Array(sh.raws).fill("");
    sh.decodedPieces = pieces.map((s) => JSON.parse('"' + s + '"'));
    sh.template = sh.decodedPieces.join("[]");
    sh.ruleKey = sh.type + " " + sh.decodedPieces.join("");
    return sh;
  }

  function jsonString(bytes, a, b) {
    let s = "";
    for (let o = a; o < b; o++) s += JSON_BYTE[bytes[o]];
    return s;
  }

  function makeModel(d) {
    const { shapes, offset, size, shapeOf, numAt, rawAt, raws, bytes, numbers } = d;
    const n = d.count;
    const first = d.page.first || 0;
    const msbFile = d.order === "MSB";
    // Makes sure the page's bytes [a, b) (indices into bytes) are there: a
    // page decodes its bytes where they are first needed.
    const need = d.need || (() => {});

    function shape(i) { return shapeOf[i] >= 0 ? shapes[shapeOf[i]] : null; }
    function inBytes(a, b) { return a >= first && b <= first + bytes.length; }

    // The unsigned value of bytes [a, a + k) in the given order, as BigInt
    // for 8 bytes.
    function readInt(a, k, signed, msb) {
      const o = a - first;
      need(o, o + k);
      if (k <= 4) {
        let v = 0;
        for (let j = 0; j < k; j++) v = v * 256 + bytes[o + (msb ? j : k - 1 - j)];
        if (signed && v >= 2 ** (8 * k - 1)) v -= 2 ** (8 * k);
        return v;
      }
      let v = 0n;
      for (let j = 0; j < k; j++) v = v * 256n + BigInt(bytes[o + (msb ? j : k - 1 - j)]);
      if (signed && v >= 1n << 63n) v -= 1n << 64n;
      return v;
    }

    function orderOf(i, sh) {
      const slot = sh.keys.indexOf("order");
      if (slot < 0) return msbFile;
      return keyText(i, sh, slot) === '"MSB"';
    }

    // The JSON text of key j of entry i.
    function keyText(i, sh, j) {
      const key = sh.keys[j];
      switch (sh.modes[j]) {
        case "o": return String(offset[i]);
        case "s": return String(size[i]);
        case "p": return '"' + pathText(i, sh) + '"';
        case "c": return sh.constText[key];
        case "r": return raws[rawAt[i] + sh.rawSlot[j]];
        case "i": {
          const a = [];
          for (let k = 0; k < sh.nums; k++) a.push(numbers[numAt[i] + k]);
          return "[" + a.join(",") + "]";
        }
        case "b": return rebuilt(i, sh, key);
      }
      return "null";
    }

    function rebuilt(i, sh, key) {
      const a = offset[i], b = a + size[i];
      if (key === "text") {
        need(a - first, b - first);
        let e = b;
        if (sh.type === "ASCIIZ" && e > a && bytes[e - 1 - first] === 0) e--;
        return '"' + jsonString(bytes, a - first, e - first) + '"';
      }
      if (sh.type === "BITS") {
        // Its bits of its bytes, read in their order.
        const o = a - first, k = b - a, msb = orderOf(i, sh);
        need(o, o + k);
        let u = 0n;
        for (let j = 0; j < k; j++) u = u * 256n + BigInt(bytes[o + (msb ? j : k - 1 - j)]);
        const v = String((u >> sh.bit) & sh.mask);
        return key === "value" ? v : '"' + v + '"';
      }
      if (sh.type === "CODE") return String(readInt(a, b - a, false, true));
      if (sh.type === "VLQ" || sh.type === "LEB128" || sh.type === "SLEB128") {
        // 7 bits a byte: VLQ the first the highest, the others the first
        // the lowest; SLEB128's sign in its last byte's bit 6.
        const o = a - first, k = b - a;
        need(o, o + k);
        let v = 0n;
        for (let j = 0; j < k; j++) {
          const b7 = BigInt(bytes[o + j] & 127);
          v = sh.type === "VLQ" ? (v << 7n) | b7 : v | (b7 << BigInt(7 * j));
        }
        if (sh.type === "SLEB128" && k > 0 && (bytes[o + k - 1] & 64)) v -= 1n << BigInt(7 * k);
        const text = String(v);
        return key === "value" ? text : '"' + text + '"';
      }
      const t = NUMBER[sh.type];
      const v = readInt(a, t[0], t[1], orderOf(i, sh));
      if (key === "value") return String(v);
      if (t[2] === "x") return '"0x' + v.toString(16).toUpperCase().padStart(2 * t[0], "0") + '"';
      const neg = v < 0, m = neg ? -v : v;
      return '"' + (neg ? "-" : "") + String(m).padStart(t[3], "0") + '"';
    }

    function pathText(i, sh) {
      const p = sh.pieces;
      if (sh.nums === 0) return p[0];
      let s = p[0];
      for (let k = 0; k < sh.nums; k++) s += "[" + numbers[numAt[i] + k] + "]" + p[k + 1];
      return s;
    }

    // Entry i's line of the JSON listing, exactly.
    function line(i) {
      const sh = shape(i);
      if (!sh) return raws[rawAt[i]];
      let s = "{";
      for (let j = 0; j < sh.keys.length; j++) {
        if (j) s += ",";
        s += '"' + sh.keys[j] + '":' + keyText(i, sh, j);
      }
      return s + "}";
    }

    // Entry i's value of `key`, as JSON reads it; undefined where it has none.
    function get(i, key) {
      const sh = shape(i);
      if (!sh) return raws[rawAt[i] + 1][key];
      const j = sh.keys.indexOf(key);
      if (j < 0) return undefined;
      if (sh.modes[j] === "b" && key === "value" && NUMBER[sh.type] && NUMBER[sh.type][0] === 8)
        return keyText(i, sh, j);  // kept exact as text
      return JSON.parse(keyText(i, sh, j));
    }

    // Entry i's JSON text of `key`, exactly as the listing has it.
    function json(i, key) {
      const sh = shape(i);
      if (!sh) return JSON.stringify(raws[rawAt[i] + 1][key]);
      const j = sh.keys.indexOf(key);
      return j < 0 ? undefined : keyText(i, sh, j);
    }

    function has(i, key) {
      const sh = shape(i);
      return sh ? sh.keys.indexOf(key) >= 0 : key in raws[rawAt[i] + 1];
    }

    function type(i) {
      const sh = shape(i);
      return sh ? sh.type : String(raws[rawAt[i] + 1].type);
    }

    function path(i) {
      const sh = shape(i);
      if (!sh) return String(raws[rawAt[i] + 1].path);
      if (sh.nums === 0) return sh.decodedPieces[0];
      const p = sh.decodedPieces;
      let s = p[0];
      for (let k = 0; k < sh.nums; k++) s += "[" + numbers[numAt[i] + k] + "]" + p[k + 1];
      return s;
    }

    // The rule of a value: its path without instance numbers, and its type.
    function ruleKey(i) {
      const sh = shape(i);
      if (sh) return sh.ruleKey;
      return type(i) + " " + path(i).replace(/\[\d+\]/g, "");
    }

    // The whole JSON listing, as --json writes it.
    function listing() {
      d.finish();
      const out = [];
      let k = 0;
      for (let i = 0; i <= n; i++) {
        while (k < d.lineAt.length && d.lineAt[k][0] === i) out.push(d.lineAt[k++][1]);
        if (i < n) out.push(line(i));
      }
      return out.map((x) => x + "\n").join("");
    }

    // The numeric value of entry i for search, or NaN; exact BigInt for
    // 8-byte integers.
    function number(i) {
      const sh = shape(i);
      if (sh) {
        const j = sh.keys.indexOf("value");
        if (j < 0) return NaN;
        if (sh.modes[j] === "b" && NUMBER[sh.type]) {
          const t = NUMBER[sh.type];
          return readInt(offset[i], t[0], t[1], orderOf(i, sh));
        }
        const text = keyText(i, sh, j);
        return /^-?\d+$/.test(text) && text.length > 15 ? BigInt(text) : Number(JSON.parse(text));
      }
      const v = raws[rawAt[i] + 1].value;
      return typeof v === "number" ? v : NaN;
    }

    // decoded: how many entries are decoded so far (all, but while a page
    // opens); ends: how many of them are ENDs.
    return {
      n, decoded: 0, ends: d.ends, header: d.header, page: d.page, end: d.end, order: d.order,
      shapes, offset, size, shapeOf, numbers, numAt, line, get, json, has, type, path, ruleKey,
      listing, number, shape, inBytes, keyText, need,
    };
  }

  // ----------------------------------------------------------------- view

  const ROW_H = 18;        // px, the height of a row in view.css
  const MAX_PX = 8000000;  // tallest scroll area used: browsers stop near 16M

  function hex8(v) { return "0x" + v.toString(16).toUpperCase().padStart(8, "0"); }

  function el(tag, cls, text) {
    const node = document.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  // Text as a hex editor's text column would quote it: printable
  // characters as they are, the rest as \xNN.
  function quoteText(s) {
    let out = "";
    for (const ch of s) {
      const c = ch.codePointAt(0);
      if (c < 0x20 || (c >= 0x7F && c < 0xA0)) out += "\\x" + HEX[c];
      else if (ch === '"' || ch === "\\") out += "\\" + ch;
      else out += ch;
    }
    return '"' + out + '"';
  }

  function decodeBase64(text) {
    if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(text);
    const bin = atob(text);  // which passes over the line ends
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  }

  // The page's bytes: the bytes block, which a page writes in pieces (the
  // block and the templates of class "bytes" after it), each of the same
  // number of bytes but the last. Each piece is decoded where its bytes
  // are first needed: need(a, b) for bytes [a, b), all() for every one.
  function pageBytes(doc) {
    const head = doc.getElementById("bytes");
    const textOf = (e) => (e.content ? e.content.textContent : e.textContent);
    const pieces = [textOf(head)];
    for (let e = head.nextElementSibling; e && e.classList.contains("bytes"); e = e.nextElementSibling)
      pieces.push(textOf(e));
    const k = pieces.length;
    if (k === 1) {
      const bytes = decodeBase64(pieces[0]);
      return { bytes, need: () => {}, all: () => {}, step: () => true };
    }
    const firstPiece = decodeBase64(pieces[0]), lastPiece = decodeBase64(pieces[k - 1]);
    const step = firstPiece.length;
    const bytes = new Uint8Array(step * (k - 1) + lastPiece.length);
    bytes.set(firstPiece);
    bytes.set(lastPiece, step * (k - 1));
    const done = new Uint8Array(k);
    done[0] = done[k - 1] = 1;
    let left = k - 2;
    function decode(c) {
      const into = bytes.subarray(c * step, (c + 1) * step);
      if (typeof into.setFromBase64 === "function") into.setFromBase64(pieces[c]);
      else into.set(decodeBase64(pieces[c]).subarray(0, step));
      done[c] = 1;
      pieces[c] = null;
      left--;
    }
    function need(a, b) {
      if (left === 0) return;
      const to = Math.min(k - 1, Math.floor((Math.max(a + 1, b) - 1) / step));
      for (let c = Math.max(0, Math.floor(a / step)); c <= to; c++) if (!done[c]) decode(c);
    }
    // Decodes pieces until performance.now() passes `until`; true when
    // every piece is decoded.
    let next = 0;
    function some(until) {
      for (; next < k && left > 0; next++) {
        if (!done[next]) decode(next);
        if (performance.now() > until) break;
      }
      return left === 0;
    }
    return { bytes, need, all: () => need(0, bytes.length), step: some };
  }

  // How many entries a page decodes and draws before it shows its first
  // rows; the rest follow in slices of a few milliseconds once the page is
  // loaded (so that the page answers, or is left, at once), or at once
  // where something needs them.
  const FIRST_ENTRIES = 4096;
  const SLICE_ENTRIES = 1 << 16;
  const SLICE_MS = 8;

  // Rule k's colour: hues a golden angle apart, so rules next to each
  // other differ clearly. The view's legend and the pages built on it
  // share it.
  function ruleColour(k) {
    const hue = (k * 137.508) % 360;
    return "hsl(" + hue.toFixed(1) + ", 72%, " + (k % 2 ? 78 : 84) + "%)";
  }

  function open(doc) {
    const t0 = performance.now();
    const page = pageBytes(doc);
    const t1 = performance.now();
    const dec = startDecode(doc.getElementById("model").textContent, page.bytes, page.need);
    dec.step(FIRST_ENTRIES);
    const t2 = performance.now();
    const view = mountView(doc, dec.model, page.bytes, {},
                           { decoder: dec, allBytes: page.all, bytesStep: page.step });
    view.timing = { bytes: t1 - t0, model: t2 - t1, view: performance.now() - t2 };
    return view;
  }

  // The panes of model M (decodeModel) over its bytes. (`staged`, the
  // page's own: a model still being decoded, and the bytes still to be
  // decoded; the view shows the first rows and completes the rest later.)
  function mountView(doc, M, bytes, hooks, staged) {
    const n = M.n;
    const first = M.page.first || 0;
    const stop = first + bytes.length;
    const ended = M.end;
    const markAt = ended && ended.end === "error" ? ended.offset : -1;
    const KIND_VALUE = 0, KIND_RECORD = 1, KIND_END = 2;
    const need = M.need || (() => {});

    // Nesting: a RECORD opens a level that its END closes; an instance cut
    // off by the end of the listing stays open to the last entry.
    // owner: the value shown at each byte, plus one (0: none), so that the
    // array needs no filling.
    const kind = new Uint8Array(n), parent = new Int32Array(n);
    const close = new Int32Array(n), recEnd = new Float64Array(n), rule = new Uint16Array(n);
    const owner = new Int32Array(bytes.length);
    const rules = [];           // rule number -> {key, count, hidden}
    const counts = [];          // rule number -> values, while they are counted
    const ruleOfKey = new Map();
    const shapeRule = new Int32Array(M.shapes.length).fill(-1);
    let passes = false, outside = 0;
    // Entries nested so far, the RECORDs open there, and whether
    // everything is built (ready).
    let built = 0, up = -1, ready = false, early = false;
    const open = [];
    for (const sh of M.shapes) if (sh.keys.indexOf("pass") >= 0) passes = true;

    const box = (id) => doc.getElementById((hooks.prefix || "") + id);
    const fragment = hooks.fragment !== false;
    const treeBox = box("tree"), hexBox = box("hex"), status = box("status");
    const folded = new Uint8Array(n);
    let vis = new Int32Array(0);
    let sel = -1, selA = 0, selB = 0, cursor = first;
    let hits = null, hitAt = -1;
    const ruleClasses = new Set();

    const hexRows = Math.ceil((stop + (markAt === stop ? 1 : 0) - first) / 16);
    const hexTemplate = hexRowTemplate();
    const tree = virtualList(treeBox, drawTreeRow, markTreeRow);
    const hex = virtualList(hexBox, drawHexRow, markHexRow);
    if (staged && M.decoded < n) {
      // The first rows: the entries decoded so far, in a tree as long as
      // the whole one will be, and the bytes they cover.
      early = true;
      nestTo(M.decoded);
      showSummary();
      vis = new Int32Array(n);
      vis = vis.subarray(0, allBut(kind, built, KIND_END, vis));
      tree.setCount(n - M.ends);
      hex.setCount(hexRows);
      showInspector();
      early = false;
      if (doc.readyState === "complete") setTimeout(slice, 0);
      else window.addEventListener("load", () => setTimeout(slice, 0));
    } else {
      complete();
    }

    on(treeBox, "click", onTreeClick);
    on(treeBox, "keydown", onTreeKey);
    on(hexBox, "click", onHexClick);
    on(hexBox, "keydown", onHexKey);
    on(hexBox, "mouseover", onHexHover);
    on(hooks.keyScope || doc, "keydown", onPageKey);
    wireTools();
    if (fragment) {
      on(window, "hashchange", () => fromFragment());
      fromFragment();
    }

    // Every handler of the user's input first completes the view.
    function on(target, type, fn) {
      target.addEventListener(type, (ev) => { complete(); fn(ev); });
    }

    // One slice of the rest, while the page is idle.
    function slice() {
      if (ready) return;
      const t = performance.now();
      do {
        const to = Math.min(n, built + SLICE_ENTRIES);
        if (staged.decoder) staged.decoder.step(to);
        nestTo(M.decoded);
      } while (built < n && performance.now() - t < SLICE_MS);
      const bytesDone = built === n && (!staged.bytesStep || staged.bytesStep(t + SLICE_MS));
      setTimeout(bytesDone ? complete : slice, 0);
    }

    // Everything built: the whole model decoded and nested, the bytes
    // decoded, the panes, the legend and the summary drawn from them.
    // Whatever needs the whole model calls it first.
    function complete() {
      if (ready) return;
      ready = true;
      if (staged) {
        if (staged.decoder) staged.decoder.finish();
        if (staged.allBytes) staged.allBytes();
      }
      nestTo(n);
      nestEnd();
      box("summary").textContent = "";
      showSummary();
      buildVisible();
      hex.setCount(hexRows);
      buildLegend();
      if (markAt >= first) hex.show(rowOfOffset(markAt));
      showInspector();
    }

    function nestTo(to) {
      const stack = open;
      const shapeKind = M.shapes.map((sh) => (sh.isRecord ? KIND_RECORD : sh.isEnd ? KIND_END : KIND_VALUE));
      const kindOf = (t) => (t === "RECORD" ? KIND_RECORD : t === "END" ? KIND_END : KIND_VALUE);
      const offs = M.offset, sizes = M.size, shapeOf = M.shapeOf, nb = bytes.length;
      let i = built;
      for (; i < to; i++) {
        const s = shapeOf[i];
        const k = s >= 0 ? shapeKind[s] : kindOf(M.type(i));
        kind[i] = k;
        if (k === KIND_VALUE) {
          // A run of values of one shape, the commonest entries, at once.
          let j = i + 1;
          if (s >= 0) while (j < to && shapeOf[j] === s) j++;
          const r = s >= 0 && shapeRule[s] >= 0 ? shapeRule[s] : ruleNumber(i);
          // (KIND_VALUE is 0, as the arrays start.)
          if (up >= 0) parent.fill(up + 1, i, j);
          if (r !== 0) rule.fill(r, i, j);
          counts[r] += j - i;
          outside += markOwners(owner, offs, sizes, i, j, first, nb);
          i = j - 1;
          continue;
        }
        if (k === KIND_END) {
          let j = stack.length - 1;
          const p = M.path(i);
          while (j >= 0 && M.path(stack[j]) !== p) j--;
          if (j >= 0) {
            recEnd[stack[j]] = offs[i] + sizes[i];
            while (stack.length > j) close[stack.pop()] = i;
          }
        }
        parent[i] = stack.length ? stack[stack.length - 1] + 1 : 0;
        if (k === KIND_RECORD) {
          stack.push(i);
          close[i] = n;
          recEnd[i] = -1;
        }
        up = stack.length ? stack[stack.length - 1] : -1;
      }
      built = i;
    }

    // After the last entry: the rules' counts, and the end of each RECORD
    // the listing cut off.
    function nestEnd() {
      const offs = M.offset, sizes = M.size;
      for (let r = 0; r < rules.length; r++) rules[r].count = counts[r];
      for (let i = 0; i < n; i++) {
        if (kind[i] !== KIND_RECORD || recEnd[i] >= 0) continue;
        recEnd[i] = offs[i];
        for (let k = close[i] - 1; k > i; k--) {
          if (kind[k] === KIND_VALUE) { recEnd[i] = offs[k] + sizes[k]; break; }
        }
      }
    }

    // The entry of the value at byte o (-1: none), the RECORD around
    // entry i (-1: none), and how deep i is nested.
    function ownerAt(o) { return o >= first && o < stop ? owner[o - first] - 1 : -1; }
    function parentOf(i) { return parent[i] - 1; }
    function depthOf(i) {
      let d = 0;
      for (let p = parent[i] - 1; p >= 0; p = parent[p] - 1) d++;
      return d;
    }

    function ruleNumber(i) {
      const s = M.shapeOf[i];
      if (s >= 0 && shapeRule[s] >= 0) return shapeRule[s];
      const key = M.ruleKey(i);
      let r = ruleOfKey.get(key);
      if (r === undefined && rules.length === 65535) r = 65534;  // rule is 16-bit: the rest share
      if (r === undefined) {
        r = rules.length;
        ruleOfKey.set(key, r);
        rules.push({ key, type: M.type(i), name: key.slice(key.indexOf(" ") + 1), count: 0,
                     hidden: false });
        counts.push(0);
      }
      if (s >= 0) shapeRule[s] = r;
      return r;
    }

    // One colour per rule, the same wherever the rule is listed (ruleColour).
    // Each rule gets a class, which cells take far more cheaply than a style.
    function ruleClass(k) {
      if (!ruleClasses.has(k)) {
        const colour = ruleColour(k);
        const sheet = doc.styleSheets[0];
        sheet.insertRule(".k" + k + " { background: " + colour + "; }", sheet.cssRules.length);
        ruleClasses.add(k);
      }
      return "k" + k;
    }

    function rowOfOffset(o) { return Math.floor((o - first) / 16); }

    function extent(i) {
      return kind[i] === KIND_RECORD ? [M.offset[i], recEnd[i]]
                                     : [M.offset[i], M.offset[i] + M.size[i]];
    }

    function byteHex(a, b) {
      need(a - first, b - first);
      const out = [];
      for (let o = a; o < b; o++) out.push(HEX[bytes[o - first]]);
      return out.join(" ");
    }

    // A value as a hex editor shows it: HEX as its bytes, numbers in their
    // natural form, text quoted; names after the value, the bit range of
    // BITS, and LET values marked as computed.
    function valueText(i) {
      if (kind[i] === KIND_RECORD) return (recEnd[i] - M.offset[i]) + " bytes";
      const t = M.type(i);
      let v;
      if (t === "HEX") {
        const a = M.offset[i], b = a + M.size[i];
        if (M.inBytes(a, b)) v = byteHex(a, b);
        else v = [...String(M.get(i, "text"))].map((c) => HEX[c.charCodeAt(0) & 255]).join(" ");
      } else if (M.has(i, "text") && (t === "CODE" || !M.has(i, "value"))) {
        v = quoteText(String(M.get(i, "text")));
      } else if (M.has(i, "value")) {
        const x = M.json(i, "value");
        if (t.charAt(0) === "X" && M.has(i, "shown")) v = String(M.get(i, "shown"));
        else v = x.charAt(0) === '"' ? JSON.parse(x) : x;
      } else if (M.has(i, "shown")) {
        v = String(M.get(i, "shown"));
      } else {
        v = "";
      }
      if (M.has(i, "name")) v += " " + String(M.get(i, "name"));
      if (M.has(i, "bits")) {
        const bit = Number(M.get(i, "bit") || 0), bits = Number(M.get(i, "bits"));
        v += "  [bit " + bit + (bits > 1 ? ".." + (bit + bits - 1) : "") + "]";
      }
      return v;
    }

    // The listing's own text of a value, for the status bar: a number as
    // the text listing writes it, a HEX line as its dump, text quoted.
    function listingText(i) {
      if (M.has(i, "shown")) return String(M.get(i, "shown"));
      if (M.type(i) === "HEX" && M.has(i, "text")) {
        const t = String(M.get(i, "text"));
        const hexes = [...t].map((c) => HEX[c.charCodeAt(0) & 255]).join(" ");
        const chars = [...t].map((c) => (c >= " " && c <= "~" ? c : ".")).join("");
        return hexes + "  " + chars;
      }
      if (M.has(i, "text")) return quoteText(String(M.get(i, "text")));
      if (M.has(i, "value")) return M.json(i, "value");
      return "";
    }

    function describe(i) {
      let s = M.path(i) + "  " + M.type(i) + "  " + valueText(i);
      if (kind[i] === KIND_VALUE) {
        const exact = listingText(i);
        if (exact !== "") s += "   listing: " + exact;
      }
      if (M.type(i) === "LET") s += "   (computed)";
      return s;
    }

    // A scrolling pane that holds only the rows in sight: rows that scroll
    // out are dropped, rows that scroll in are drawn, the rest stay. Past
    // MAX_PX the scroll position maps onto the rows proportionally.
    function virtualList(pane, draw, mark) {
      const spacer = pane.querySelector(".spacer");
      const layer = el("div", "layer");
      pane.appendChild(layer);
      const drawn = new Map();
      let count = 0;
      const height = () => Math.min(count * ROW_H, MAX_PX);
      function ratio() {
        const view = pane.clientHeight, h = height(), total = count * ROW_H;
        return total > h && h > view ? (total - view) / (h - view) : 1;
      }
      function render() {
        if (!ready && !early) complete();
        const top = pane.scrollTop, topPx = top * ratio();
        const from = Math.max(0, Math.floor(topPx / ROW_H) - 2);
        const to = Math.min(count, Math.ceil((topPx + pane.clientHeight) / ROW_H) + 2);
        for (const [r, row] of drawn) {
          if (r < from || r >= to) { row.remove(); drawn.delete(r); }
        }
        const frag = doc.createDocumentFragment();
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
        redraw();
      }
      function redraw() {
        for (const row of drawn.values()) row.remove();
        drawn.clear();
        render();
      }
      function remark() { for (const row of drawn.values()) mark(row); }
      // Scrolls row r into sight, a third down the pane, unless it is.
      function show(r) {
        const view = pane.clientHeight, k = ratio(), topPx = pane.scrollTop * k;
        if (r * ROW_H < topPx || (r + 1) * ROW_H > topPx + view)
          pane.scrollTop = Math.max(0, r * ROW_H - view / 3) / k;
        render();
      }
      pane.addEventListener("scroll", render);
      window.addEventListener("resize", render);
      return { setCount, render, show, remark, redraw };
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
      need(base - first, base - first + 16);
      kids[0].textContent = hex8(base).slice(2);
      for (let k = 0; k < 16; k++) {
        const o = base + k, b = kids[k + 1], c = chars[k];
        let cls;
        if (o < stop) {
          const v = bytes[o - first], e = owner[o - first] - 1;
          b.textContent = HEX[v];
          c.textContent = v >= 32 && v < 127 ? String.fromCharCode(v) : ".";
          b.setAttribute("data-o", o);
          c.setAttribute("data-o", o);
          if (e >= 0) {
            b.setAttribute("data-e", e);
            c.setAttribute("data-e", e);
            cls = rules[rule[e]].hidden ? "h" : ruleClass(rule[e]) + (o === M.offset[e] ? " s" : "");
          } else {
            cls = "u";
          }
          if (hooks.byteClass) cls += " " + hooks.byteClass(o);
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
        if (o === cursor) cls += " cur";
        b.className = (k === 8 ? "b g8 " : "b ") + cls;
        c.className = "c " + cls;
      }
      return row;
    }

    function markHexRow(row) {
      for (const cell of row.querySelectorAll("[data-o]")) {
        const o = Number(cell.dataset.o);
        cell.classList.toggle("sel", o >= selA && o < selB);
        cell.classList.toggle("cur", o === cursor);
      }
    }

    function markTreeRow(row) { row.classList.toggle("sel", Number(row.dataset.i) === sel); }

    // The tree row of entry i, -1 where it has none (vis is in order).
    function rowOf(i) {
      let lo = 0, hi = vis.length - 1;
      while (lo <= hi) {
        const mid = (lo + hi) >> 1;
        if (vis[mid] === i) return mid;
        if (vis[mid] < i) lo = mid + 1; else hi = mid - 1;
      }
      return -1;
    }

    function buildVisible() {
      const out = new Int32Array(n);
      const hidden = new Uint8Array(rules.length);
      rules.forEach((r, k) => { hidden[k] = r.hidden ? 1 : 0; });
      let len = 0;
      if (!folded.includes(1) && !hidden.includes(1)) {
        len = allBut(kind, n, KIND_END, out);
        vis = out.subarray(0, len);
        tree.setCount(len);
        return;
      }
      for (let i = 0; i < n;) {
        const k = kind[i];
        if (k === KIND_END || (k === KIND_VALUE && hidden[rule[i]])) { i++; continue; }
        out[len++] = i;
        i = k === KIND_RECORD && folded[i] ? close[i] : i + 1;
      }
      vis = out.subarray(0, len);
      tree.setCount(len);
    }

    function foldAll(fold) {
      for (let i = 0; i < n; i++) if (kind[i] === KIND_RECORD) folded[i] = fold;
      buildVisible();
    }

    function drawTreeRow(r) {
      const i = vis[r];
      const row = el("div", "trow");
      if (r >= vis.length) return row;  // not yet built (the first rows only)
      row.dataset.i = i;
      const depth = depthOf(i);
      row.style.paddingLeft = (6 + depth * 14) + "px";
      if (kind[i] === KIND_RECORD) {
        row.classList.add("rec");
        const f = el("span", "f", folded[i] ? "\u25B8" : "\u25BE");
        f.dataset.fold = i;
        row.appendChild(f);
      } else {
        row.appendChild(el("span", "f"));
        row.appendChild(el("span", "sw " + ruleClass(rule[i])));
      }
      if (passes && depth === 0 && M.has(i, "pass")) row.appendChild(el("span", "ps", "pass " + M.get(i, "pass")));
      row.appendChild(el("span", "p", M.path(i)));
      const t = M.type(i);
      row.appendChild(el("span", "ty", t));
      row.appendChild(el("span", "va" + (t === "LET" ? " let" : ""), valueText(i)));
      if (hooks.rowNote) {
        const note = hooks.rowNote(i);
        if (note) row.appendChild(el("span", "nt", note));
      }
      markTreeRow(row);
      return row;
    }

    // Selects entry i (-1: none) and puts the cursor on byte `at` (its
    // first byte by default): its bytes are outlined, its row marked, the
    // pane the selection did not come from scrolls to it.
    function select(i, from, at, range) {
      sel = i;
      [selA, selB] = range || (i >= 0 ? extent(i) : [0, 0]);
      if (at !== undefined) cursor = at;
      else if (i >= 0) cursor = Math.max(selA, first);
      if (i >= 0) {
        let unfolded = false;
        for (let p = parentOf(i); p >= 0; p = parentOf(p)) {
          if (folded[p]) { folded[p] = 0; unfolded = true; }
        }
        if (kind[i] === KIND_VALUE && rules[rule[i]].hidden) {
          rules[rule[i]].hidden = false;
          syncLegend();
          unfolded = true;
        }
        if (unfolded) buildVisible();
        if (from !== "tree" && rowOf(i) >= 0) tree.show(rowOf(i));
        status.textContent = hex8(M.offset[i]) + "  " + describe(i);
      } else {
        status.textContent = byteText(cursor);
      }
      if (from !== "hex" && cursor >= first && cursor < stop) hex.show(rowOfOffset(cursor));
      tree.remark();
      hex.remark();
      showInspector();
      if (fragment) toFragment();
      if (hooks.onSelect) hooks.onSelect(i, selA, selB);
    }

    // The entry covering offset o: the value there, else the innermost
    // RECORD whose bytes hold it.
    function covering(o) {
      if (ownerAt(o) >= 0) return ownerAt(o);
      let best = -1;
      for (let i = 0; i < n; i++) {
        if (kind[i] === KIND_VALUE ? M.offset[i] <= o && o < M.offset[i] + M.size[i]
                                   : kind[i] === KIND_RECORD && M.offset[i] <= o && o < recEnd[i])
          best = i;
      }
      return best;
    }

    function goTo(o) {
      if (!(o >= first && o < Math.max(stop, first + 1))) {
        status.textContent = "offset " + hex8(Math.max(0, o)) + " is not on this page (" +
          hex8(first) + " to " + hex8(Math.max(first, stop - 1)) + ")";
        return false;
      }
      select(covering(o), "", o);
      return true;
    }

    // The selection in the URL's fragment (#0x1F0), so a link reopens it.
    function toFragment() {
      const frag = "#" + hex8(cursor).replace(/^0x0+(?=.)/, "0x");
      if (location.hash === frag) return;
      try { history.replaceState(null, "", frag); } catch (err) { /* a sandboxed page */ }
    }

    function fromFragment() {
      const h = decodeURIComponent(location.hash.slice(1));
      if (h === "") return;
      complete();
      const o = parseOffset(h);
      if (o !== null) goTo(o);
    }

    function parseOffset(text) {
      const t = text.trim();
      if (/^0x[0-9a-f]+$/i.test(t)) return parseInt(t.slice(2), 16);
      if (/^\d+$/.test(t)) return Number(t);
      return null;
    }

    // Arrow keys in the tree: up and down to the row above or below, left
    // to fold a RECORD (or go to the one around), right to unfold it, Enter
    // to fold or unfold.
    function onTreeKey(ev) {
      if (sel < 0 || rowOf(sel) < 0) {
        if ((ev.key === "ArrowDown" || ev.key === "Home") && vis.length) { select(vis[0], ""); ev.preventDefault(); }
        return;
      }
      const r = rowOf(sel);
      if (ev.key === "ArrowDown" && r + 1 < vis.length) {
        select(vis[r + 1], "");
      } else if (ev.key === "ArrowUp" && r > 0) {
        select(vis[r - 1], "");
      } else if (ev.key === "ArrowLeft") {
        if (kind[sel] === KIND_RECORD && !folded[sel]) {
          folded[sel] = 1;
          buildVisible();
        } else if (parentOf(sel) >= 0) {
          select(parentOf(sel), "");
        }
      } else if (ev.key === "ArrowRight" && kind[sel] === KIND_RECORD && folded[sel]) {
        folded[sel] = 0;
        buildVisible();
      } else if (ev.key === "Enter" && kind[sel] === KIND_RECORD) {
        folded[sel] ^= 1;
        buildVisible();
      } else {
        return;
      }
      ev.preventDefault();
    }

    // Arrow keys in the bytes: the cursor moves a byte or a row; Enter
    // selects the entry under it in the tree.
    function onHexKey(ev) {
      const step = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -16, ArrowDown: 16,
                     PageUp: -256, PageDown: 256 }[ev.key];
      if (step !== undefined) {
        const o = Math.min(Math.max(cursor + step, first), Math.max(first, stop - 1));
        select(ownerAt(o), "", o);
        hex.show(rowOfOffset(o));
      } else if (ev.key === "Enter") {
        const i = covering(cursor);
        if (i >= 0) select(i, "", cursor);
        treeBox.focus();
      } else {
        return;
      }
      ev.preventDefault();
    }

    function onPageKey(ev) {
      const target = ev.target;
      const typing = target && (target.tagName === "INPUT" || target.tagName === "SELECT");
      if (ev.key === "Escape") {
        box("help").hidden = true;
        if (typing) target.blur();
        return;
      }
      if (typing || ev.ctrlKey || ev.metaKey || ev.altKey) return;
      if (ev.key === "/") { box("find").focus(); box("find").select(); }
      else if (ev.key === "g") { box("goto").focus(); box("goto").select(); }
      else if (ev.key === "?") { box("help").hidden = !box("help").hidden; }
      else if (ev.key === "n") { stepHit(1); }
      else if (ev.key === "N") { stepHit(-1); }
      else return;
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
      if (o >= first && o < stop) {
        const e = ownerAt(o);
        text += HEX[bytes[o - first]] + "  " + (e >= 0 ? describe(e) : "not covered by a listed value");
      }
      if (o === markAt) text += "  <- " + ended.message;
      return text;
    }

    function onHexClick(ev) {
      const cell = ev.target.closest("[data-o]");
      if (!cell) return;
      const o = Number(cell.dataset.o);
      const e = ownerAt(o);
      select(e, "hex", o);
      hexBox.focus({ preventScroll: true });
    }

    function onHexHover(ev) {
      const cell = ev.target.closest("[data-o]");
      if (!cell) return;
      const text = byteText(Number(cell.dataset.o));
      status.textContent = text;
      cell.title = text;
    }

    // ------------------------------------------------------------ search

    // What a query asks for: bytes (hex pairs), text (in quotes), a value
    // (a number), else a label or path; a kind may also be chosen.
    function queryKind(q, chosen) {
      if (chosen !== "auto") return chosen;
      if (/^([0-9a-f]{2}\s+)+[0-9a-f]{2}$/i.test(q)) return "bytes";
      if (/^".*"$/.test(q)) return "text";
      if (/^[-+]?(0x[0-9a-f]+|\d+(\.\d*)?([eE][-+]?\d+)?)$/i.test(q)) return "value";
      return "path";
    }

    // The matches of a search: entries, and for bytes the bytes matched,
    // in typed arrays that grow.
    function makeHits() {
      let cap = 1024, len = 0;
      let ent = new Int32Array(cap), from = null, to = null;
      function grow(need) {
        if (need <= cap) return;
        while (cap < need) cap *= 2;
        const e2 = new Int32Array(cap);
        e2.set(ent);
        ent = e2;
        if (from) {
          const f2 = new Float64Array(cap), t2 = new Float64Array(cap);
          f2.set(from); t2.set(to);
          from = f2; to = t2;
        }
      }
      return {
        push(i) { grow(len + 1); ent[len++] = i; },
        pushBytes(i, a, b) {
          if (!from) { from = new Float64Array(cap); to = new Float64Array(cap); }
          grow(len + 1);
          ent[len] = i; from[len] = a; to[len] = b;
          len++;
        },
        // Many entries at once, from a scan that wrote them into `found`.
        pushAll(found, count) { grow(len + count); ent.set(found.subarray(0, count), len); len += count; },
        get length() { return len; },
        get bytes() { return from !== null; },
        at(k) {
          if (from) return [ent[k], from[k], to[k]];
          const [a, b] = extent(ent[k]);
          return [ent[k], a, b];
        },
        flat() {
          const out = [];
          for (let k = 0; k < len; k++) out.push(...this.at(k));
          return out;
        },
      };
    }

    // Every match of the query over the whole model.
    function search(q, chosen) {
      const what = queryKind(q, chosen);
      const out = makeHits();
      if (what === "bytes") {
        const pat = q.trim().split(/\s+/).map((h) => parseInt(h, 16));
        if (pat.some((v) => !(v >= 0 && v < 256))) return { what, hits: out };
        for (let at = bytes.indexOf(pat[0]); at >= 0 && at + pat.length <= bytes.length;
             at = bytes.indexOf(pat[0], at + 1)) {
          let k = 1;
          while (k < pat.length && bytes[at + k] === pat[k]) k++;
          if (k === pat.length) out.pushBytes(owner[at] - 1, first + at, first + at + pat.length);
        }
      } else if (what === "text") {
        const want = q.replace(/^"(.*)"$/, "$1");
        const texts = Uint8Array.from(M.shapes, (sh) => (sh.keys.indexOf("text") >= 0 ? 1 : 0));
        for (let i = 0; i < n; i++) {
          const s = M.shapeOf[i];
          if (kind[i] !== KIND_VALUE || (s >= 0 ? !texts[s] : !M.has(i, "text"))) continue;
          if (String(M.get(i, "text")).includes(want)) out.push(i);
        }
      } else if (what === "value") {
        valueSearch(q.trim(), out);
      } else {
        pathSearch(q.trim(), out);
      }
      return { what, hits: out };
    }

    // A number: each shape whose value the bytes give compares the bytes'
    // number directly (scanNumbers); the others their own value.
    function valueSearch(t, out) {
      const isInt = /^[-+]?(0x[0-9a-f]+|\d+)$/i.test(t);
      let big = null;
      if (isInt) {
        big = BigInt(t.replace(/^[-+]/, ""));
        if (t.charAt(0) === "-") big = -big;
      }
      const num = isInt ? Number(big) : Number(t);
      if (!isInt && Number.isNaN(num)) return;
      const ns = M.shapes.length;
      const width = new Int8Array(ns), signed = new Uint8Array(ns);
      let generic = false;
      M.shapes.forEach((sh, s) => {
        const j = sh.keys.indexOf("value");
        if (j < 0) return;
        const t = NUMBER[sh.type];
        if (sh.modes[j] !== "b" || !t || t[0] > 4 || sh.keys.indexOf("order") >= 0) {
          width[s] = -1;
          generic = true;
          return;
        }
        width[s] = t[0];
        signed[s] = t[1] ? 1 : 0;
      });
      const found = new Int32Array(n);
      let count = scanNumbers(M.shapeOf, kind, M.offset, bytes, first, n, width, signed,
                              M.order === "MSB", num, found);
      if (generic || M.shapeOf.includes(-1)) {
        for (let i = 0; i < n; i++) {
          const s = M.shapeOf[i];
          if (kind[i] !== KIND_VALUE || (s >= 0 && width[s] !== -1)) continue;
          const v = M.number(i);
          if (typeof v === "bigint" ? isInt && v === big : v === num) found[count++] = i;
        }
        found.subarray(0, count).sort();
      }
      out.pushAll(found, count);
    }

    // A label or path: a path of the query's form with the numbers given
    // (ROW[12].NAME), else every entry whose path holds the query, without
    // regard to case. A shape without numbers is tested once.
    function pathSearch(q, out) {
      const want = q.toUpperCase();
      if (want === "") return;
      const shapeHit = Uint8Array.from(M.shapes, (sh) => {
        if (sh.nums === 0) return sh.decodedPieces[0].toUpperCase().includes(want) ? 1 : 0;
        if (!/[[\]0-9]/.test(want)) return sh.decodedPieces.some((p) => p.toUpperCase().includes(want)) ? 1 : 0;
        const parts = want.split(/\[(\d+)\]/);
        if (parts.length === sh.decodedPieces.length * 2 - 1 &&
            sh.decodedPieces.every((p, k) => p.toUpperCase() === parts[2 * k])) return 2;
        return 3;
      });
      const exact = want.split(/\[(\d+)\]/).filter((x, k) => k % 2).map(Number);
      const numbers = M.numbers, numAt = M.numAt, shapeOf = M.shapeOf;
      const found = new Int32Array(n);
      let count = 0;
      for (let i = 0; i < n; i++) {
        if (kind[i] === KIND_END) continue;
        const s = shapeOf[i];
        const how = s >= 0 ? shapeHit[s] : 3;
        if (how === 0) continue;
        if (how === 1) { found[count++] = i; continue; }
        if (how === 2) {
          let ok = true;
          for (let k = 0; k < exact.length && ok; k++) ok = numbers[numAt[i] + k] === exact[k];
          if (ok) found[count++] = i;
          continue;
        }
        if (M.path(i).toUpperCase().includes(want)) found[count++] = i;
      }
      out.pushAll(found, count);
    }

    function runSearch() {
      const q = box("find").value;
      if (q.trim() === "") { hits = null; hitAt = -1; box("count").textContent = ""; return; }
      const t = performance.now();
      const found = search(q, box("kind").value);
      const ms = performance.now() - t;
      hits = found.hits;
      hitAt = -1;
      box("count").dataset.ms = ms.toFixed(1);
      box("count").dataset.what = found.what;
      showCount();
      if (hits.length) stepHit(1);
    }

    function showCount() {
      const total = hits ? hits.length : 0;
      box("count").textContent = !hits ? "" : total === 0 ? "no match" :
        (hitAt >= 0 ? hitAt + 1 : 0) + " of " + total;
    }

    function stepHit(dir) {
      if (!hits || !hits.length) return;
      const total = hits.length;
      hitAt = hitAt < 0 ? (dir > 0 ? 0 : total - 1) : (hitAt + dir + total) % total;
      const [i, a, b] = hits.at(hitAt);
      if (hits.bytes) select(i, "", a, [a, b]);
      else select(i, "");
      showCount();
    }

    function wireTools() {
      const find = box("find");
      on(find, "keydown", (ev) => {
        if (ev.key === "Enter") {
          if (hits && find.dataset.q === find.value + "\u0000" + box("kind").value) stepHit(ev.shiftKey ? -1 : 1);
          else { find.dataset.q = find.value + "\u0000" + box("kind").value; runSearch(); }
          ev.preventDefault();
        }
      });
      on(box("kind"), "change", () => { find.dataset.q = ""; hits = null; showCount(); });
      on(box("next"), "click", () => stepHit(1));
      on(box("prev"), "click", () => stepHit(-1));
      const go = box("goto");
      on(go, "keydown", (ev) => {
        if (ev.key !== "Enter") return;
        const o = parseOffset(go.value);
        if (o === null) status.textContent = "an offset is a decimal number or 0x and hex digits";
        else if (goTo(o)) hexBox.focus({ preventScroll: true });
        ev.preventDefault();
      });
      on(box("helpbtn"), "click", () => { box("help").hidden = !box("help").hidden; });
      on(box("help"), "click", () => { box("help").hidden = true; });
      for (const [id, what] of [["cpvalue", "value"], ["cppath", "path"], ["cpbytes", "bytes"]])
        on(box(id), "click", () => copy(what));
    }

    // Copies the selected entry's value, path or bytes (as hex) to the
    // clipboard; the text copied is also kept on the status bar.
    function copy(what) {
      if (sel < 0) { status.textContent = "select an entry first"; return; }
      let text;
      if (what === "path") text = M.path(sel);
      else if (what === "value") text = kind[sel] === KIND_VALUE ? valueText(sel) : "";
      else {
        const [a, b] = extent(sel);
        text = byteHex(Math.max(a, first), Math.min(b, stop));
      }
      status.dataset.copied = text;
      status.textContent = "copied " + what + ": " + text;
      const area = el("textarea");
      area.value = text;
      doc.body.appendChild(area);
      area.select();
      try { doc.execCommand("copy"); } catch (err) { /* no clipboard */ }
      area.remove();
      if (navigator.clipboard && navigator.clipboard.writeText)
        navigator.clipboard.writeText(text).catch(() => {});
    }

    // ---------------------------------------------------------- legend

    function buildLegend() {
      const list = box("legend");
      list.textContent = "";
      list.appendChild(el("div", "hd", "Rules (" + rules.length + ")"));
      rules.forEach((r, k) => {
        const row = el("label", "lg");
        const check = el("input");
        check.type = "checkbox";
        check.checked = !r.hidden;
        check.dataset.rule = k;
        check.addEventListener("change", () => {
          r.hidden = !check.checked;
          buildVisible();
          hex.redraw();
        });
        row.appendChild(check);
        row.appendChild(el("span", "sw " + ruleClass(k)));
        row.appendChild(el("span", "ln", r.name));
        row.appendChild(el("span", "ty", r.type));
        row.appendChild(el("span", "ct", String(r.count)));
        list.appendChild(row);
      });
    }

    function syncLegend() {
      for (const c of box("legend").querySelectorAll("input[data-rule]"))
        c.checked = !rules[Number(c.dataset.rule)].hidden;
    }

    // -------------------------------------------------------- inspector

    // The bytes at the cursor read as each type, in both byte orders.
    function showInspector() {
      const panel = box("inspector");
      panel.textContent = "";
      const o = cursor - first;
      need(o, o + 16);
      panel.appendChild(el("div", "hd", "At " + hex8(cursor)));
      const table = el("table");
      const head = el("tr");
      for (const h of ["", "LSB", "MSB"]) head.appendChild(el("th", "", h));
      table.appendChild(head);
      const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      const left = bytes.length - o;
      const cell = (k, order, text) => {
        const td = el("td", "", text);
        td.dataset.k = k;
        td.dataset.order = order;
        return td;
      };
      const row = (k, width, read) => {
        const tr = el("tr");
        tr.appendChild(el("th", "", k));
        for (const [order, le] of [["lsb", true], ["msb", false]])
          tr.appendChild(cell(k, order, o >= 0 && left >= width ? read(le) : "\u2014"));
        table.appendChild(tr);
      };
      row("u8", 1, () => String(view.getUint8(o)));
      row("i8", 1, () => String(view.getInt8(o)));
      row("u16", 2, (le) => String(view.getUint16(o, le)));
      row("i16", 2, (le) => String(view.getInt16(o, le)));
      row("u32", 4, (le) => String(view.getUint32(o, le)));
      row("i32", 4, (le) => String(view.getInt32(o, le)));
      row("u64", 8, (le) => String(view.getBigUint64(o, le)));
      row("i64", 8, (le) => String(view.getBigInt64(o, le)));
      row("f32", 4, (le) => shortestFloat(view.getFloat32(o, le)));
      row("f64", 8, (le) => String(view.getFloat64(o, le)));
      row("dosdate", 2, (le) => dosDate(view.getUint16(o, le)));
      row("dostime", 2, (le) => dosTime(view.getUint16(o, le)));
      row("unix", 4, (le) => new Date(view.getUint32(o, le) * 1000).toISOString().replace(".000Z", "Z"));
      const text = el("tr");
      text.appendChild(el("th", "", "text"));
      let s = "";
      for (let k = o; k >= 0 && k < Math.min(bytes.length, o + 16); k++)
        s += bytes[k] >= 32 && bytes[k] < 127 ? String.fromCharCode(bytes[k]) : ".";
      const td = cell("text", "lsb", o >= 0 && left > 0 ? s : "\u2014");
      td.colSpan = 2;
      text.appendChild(td);
      table.appendChild(text);
      panel.appendChild(table);
    }

    function shortestFloat(f) {
      if (!Number.isFinite(f)) return String(f);
      for (let p = 1; p < 9; p++) {
        const t = Number(f.toPrecision(p));
        if (Math.fround(t) === f) return String(t);
      }
      return String(Number(f.toPrecision(9)));
    }

    function dosDate(v) {
      const day = v & 31, month = (v >> 5) & 15, year = 1980 + (v >> 9);
      return year + "-" + String(month).padStart(2, "0") + "-" + String(day).padStart(2, "0");
    }

    function dosTime(v) {
      const sec = (v & 31) * 2, min = (v >> 5) & 63, hour = v >> 11;
      return [hour, min, sec].map((x) => String(x).padStart(2, "0")).join(":");
    }

    // ------------------------------------------------------------ summary

    function showSummary() {
      const summary = box("summary");
      const line = (...parts) => {
        const div = el("div");
        for (const [k, v, cls] of parts) {
          div.appendChild(el("span", "k", k));
          div.appendChild(el("span", "v" + (cls ? " " + cls : ""), v));
        }
        summary.appendChild(div);
        return div;
      };
      const header = M.header;
      const size = header.size === null || header.size === undefined
        ? "unknown (not a regular file)" : header.size + " bytes";
      const top = line(["File", header.file || ""], ["Size", size], ["Order", header.order || ""]);
      for (const [text, fold] of [["fold all", 1], ["unfold all", 0]]) {
        const go = el("span", "go", text);
        on(go, "click", () => foldAll(fold));
        top.appendChild(go);
        top.appendChild(doc.createTextNode(" "));
      }
      const shown = stop > first ? hex8(first) + " to " + hex8(stop - 1) + ", " +
                                   (stop - first) + " bytes" : "no bytes";
      const parts = [["Shown", shown], ["Listed from", hex8(M.page.start || 0)]];
      if (M.page.more) parts.push(["", "the file goes on beyond this page", "bad"]);
      const away = M.page.outside !== undefined ? M.page.outside : outside;
      if (away) parts.push(["", away + " listed values lie outside the bytes shown", "bad"]);
      line(...parts);
      line(["Covered by listed values", M.page.covered + " bytes"],
           ["Not covered", M.page.uncovered + " bytes"],
           ["Ended", endText(), ended && ended.end === "error" ? "bad" : ""]);
      if (markAt >= 0) {
        const go = el("span", "go", "show " + hex8(markAt));
        on(go, "click", () => hex.show(rowOfOffset(markAt)));
        summary.lastChild.appendChild(go);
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

    // What other code may ask of the view, each completing it first.
    const done = (fn) => (...args) => { complete(); return fn(...args); };
    return {
      select: done(select), goTo: done(goTo), search: done((q, k) => search(q, k || "auto")),
      extent: done(extent), valueText: done(valueText), complete,
      get model() { complete(); return M; },
      get rules() { complete(); return rules; },
    };
  }

  return { decodeModel, mountView, open, quoteText, ruleColour, decodeBase64 };
})();

if (typeof module !== "undefined") module.exports = Vexlor;
if (typeof document !== "undefined" && document.getElementById("model")) window.vexlorView = Vexlor.open(document);
