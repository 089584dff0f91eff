// Decodes a page's model by the page's own script, as the browser does, and
// writes the JSON listing it gives, then the page line:
// node decode_page.js page.html > listing.
"use strict";
const fs = require("fs");
const vm = require("vm");

const page = fs.readFileSync(process.argv[2], "utf8");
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
const model = Vexlor.decodeModel(block("model"), bytes);
process.stdout.write(model.listing() + JSON.stringify({ page: model.page }) + "\n");
