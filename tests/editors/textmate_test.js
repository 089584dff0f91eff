// The TextMate grammar of rule sources, run through the tokenizer that
// editors built on it use: every rule file given colours without an
// invalid token and with its first word as a command, and a table of lines
// in the language's newer forms gets the scopes a reader expects.
// Usage: node textmate_test.js GRAMMAR FILE...   (exit 77: tokenizer missing)
'use strict';
const fs = require('fs');
const path = require('path');

let vsctm, oniguruma;
try {
  vsctm = require('vscode-textmate');
  oniguruma = require('vscode-oniguruma');
} catch (e) {
  console.log('SKIP: vscode-textmate and vscode-oniguruma are not installed ' +
              '(npm ci in tests/editors)');
  process.exit(77);
}

const [grammarPath, ...files] = process.argv.slice(2);
const wasm = fs.readFileSync(path.join(
    path.dirname(require.resolve('vscode-oniguruma')), 'onig.wasm'));

// Each row: a line, then pieces of it with the scope each must carry.
const cases = [
  ['ASCII NAME (H.LEN + 2)', [['ASCII', 'storage.type.field'],
    ['NAME', 'variable.other.definition'], ['H.LEN', 'variable.other.reference'],
    ['+', 'keyword.operator'], ['2', 'constant.numeric.decimal']]],
  ['   LET TOTAL (TOTAL + SIZEOF(ITEM))', [['LET', 'keyword.other'],
    ['TOTAL', 'variable.other.definition'], ['SIZEOF', 'support.function']]],
  ['CHECK (SIG == 0x89504E470D0A1A0A) "Not a PNG file"', [
    ['CHECK', 'keyword.control'], ['0x89504E470D0A1A0A', 'constant.numeric.hex'],
    ['"Not a PNG file"', 'string.quoted.double']]],
  ['CASE "fmt " "da\\"ta"', [['CASE', 'keyword.control.block'],
    ['"fmt "', 'string.quoted.double'], ['\\"', 'constant.character.escape']]],
  ['WHILE (.PEEK != 0x0D && .OFFSET < HEADER.HEADERLEN - 1)', [
    ['WHILE', 'keyword.control'], ['.PEEK', 'variable.language'],
    ['&&', 'keyword.operator'], ['.OFFSET', 'variable.language']]],
  ['ASCII VALUE (FIELD[.INDEX].LENGTH)', [['.INDEX', 'variable.language'],
    ['FIELD', 'variable.other.reference']]],
  ['(ORDER) LSB', [['(ORDER)', 'storage.modifier.option'],
    ['LSB', 'constant.language.order']]],
  ['ORDER MSB', [['ORDER', 'keyword.control'], ['MSB', 'constant.language.order']]],
  ['BITS LENGTH 4', [['BITS', 'storage.type.field'], ['LENGTH', 'variable.other.definition']]],
  ['NAMES TYPE 2 EXEC 3 DYN', [['NAMES', 'keyword.other'], ['TYPE', 'variable.other.definition']]],
  ['NAMES HDR.TYPE 2 EXEC', [['HDR.TYPE', 'variable.other.definition']]],
  ['RECORD ITEM COUNT', [['RECORD', 'keyword.control.block'],
    ['ITEM', 'entity.name.type.record'], ['COUNT', 'variable.other.reference']]],
  ['AT (SECTION.OFFSET)', [['AT', 'keyword.control.block']]],
  ['SHORT VALUE -1', [['-1', 'constant.numeric.decimal']]],
  ['# a comment', [['# a comment', 'comment.line.number-sign']]],
  ['TINNY COUNT', [['TINNY', 'invalid.illegal.command']]],
];

async function main() {
  await oniguruma.loadWASM(wasm.buffer);
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (s) => new oniguruma.OnigScanner(s),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async () => vsctm.parseRawGrammar(
        fs.readFileSync(grammarPath, 'utf8'), grammarPath),
  });
  const grammar = await registry.loadGrammar('source.vexlor-rules');
  const failures = [];

  const tokenize = (lines) => {
    let stack = vsctm.INITIAL;
    return lines.map((line) => {
      const r = grammar.tokenizeLine(line, stack);
      stack = r.ruleStack;
      return r.tokens.map((t) => ({
        text: line.slice(t.startIndex, t.endIndex), scopes: t.scopes.join(' ')}));
    });
  };

  for (const file of files) {
    const lines = fs.readFileSync(file, 'latin1').split(/\r?\n/);
    tokenize(lines).forEach((tokens, i) => {
      for (const t of tokens) {
        if (t.scopes.includes('invalid')) {
          failures.push(`${file}:${i + 1}: "${t.text}" is ${t.scopes}`);
        }
      }
      const first = tokens.find((t) => t.text.trim() !== '');
      if (first && !/comment|keyword|storage/.test(first.scopes)) {
        failures.push(`${file}:${i + 1}: first word "${first.text}" is ${first.scopes}`);
      }
    });
  }

  for (const [line, expected] of cases) {
    const tokens = tokenize([line])[0];
    for (const [text, scope] of expected) {
      // The piece may span several tokens (a quoted code): each must carry
      // the scope.
      const start = line.indexOf(text);
      const covering = tokens.filter((t, k) => {
        const at = tokens.slice(0, k).reduce((n, u) => n + u.text.length, 0);
        return at < start + text.length && at + t.text.length > start;
      });
      if (start < 0 || covering.length === 0 ||
          !covering.every((t) => t.scopes.includes(scope))) {
        failures.push(`"${line}": "${text}" should be ${scope}, is ` +
                      covering.map((t) => `"${t.text}" ${t.scopes}`).join(', '));
      }
    }
  }

  if (failures.length) {
    console.log(failures.join('\n'));
    process.exit(1);
  }
  console.log(`${files.length} files and ${cases.length} lines tokenized as expected`);
}

main().catch((e) => { console.log(e.stack || String(e)); process.exit(1); });
