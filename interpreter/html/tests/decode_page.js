// Decodes a page's model by the page's own script, as the browser does, and
// writes the JSON listing it gives, then the page line:
// node decode_page.js page.html > listing.
// With --compare DIR, decodes every DIR/<n>.html and compares the listing
// it gives with DIR/<n>.json (the JSON listing of the same run), writing the
// name of each that differs; the exit status is 1 when any does.
"use strict";
const fs = require("fs");
const path = require("path");
const vm = require("vm");

function decode(page) {
  const block = (id) => {
    const m = page.match(new RegExp('<script type="text/plain" id="' + id + '">([^]*?)</script>'));
    if (!m) throw new Error("no " + id + " block");
    return m[1];
  };
  const scripts = [...page.matchAll(/<script>([^]*?)<\/script>/g)];
  const context = { module: {} };
  vm.runInNewContext(scripts[scripts.length - 1][1], context);
  const Vexlor = context.module.exports;
  // The bytes block, in pieces: the block and the templates after it.
  const pieces = page.match(/ id="bytes">([^]*?)<\/(?:script|template)>\n<script>/);
  if (!pieces) throw new Error("no bytes block");
  const base64 = pieces[1].replace(/<\/template><template class="bytes">/g, "").replace(/\s+/g, "");
  const bytes = new Uint8Array(Buffer.from(base64, "base64"));
  return Vexlor.decodeModel(block("model"), bytes);
}

if (process.argv[2] === "--compare") {
  const dir = process.argv[3];
  let pages = 0, differ = 0;
  for (const name of fs.readdirSync(dir)) {
    if (!name.endsWith(".html")) continue;
    const page = fs.readFileSync(path.join(dir, name), "utf8");
    const json = fs.readFileSync(path.join(dir, name.replace(/\.html$/, ".json")), "utf8");
    let listing;
    try {
      listing = decode(page).listing();
    } catch (e) {
      listing = "cannot decode: " + e.message;
    }
    ++pages;
    if (listing !== json) {
      ++differ;
      process.stdout.write(path.join(dir, name) + " decodes to another listing than its JSON\n");
    }
  }
  process.stdout.write(pages + " pages, " + differ + " differ\n");
  process.exit(differ === 0 ? 0 : 1);
}
const model = decode(fs.readFileSync(process.argv[2], "utf8"));
process.stdout.write(model.listing() + JSON.stringify({ page: model.page }) + "\n");
