"""Differences between the reference build and a newer vexlfi that are
intended: each is a named rule, and a case whose only differences one of
these rules explains counts as agreeing.

A sanction is a Sanction(name, text, normalize=None, excuse=None):
- normalize(case, result) -> result, applied to both sides before they are
  compared: for output that may differ by design, such as an added line on
  standard error. A result is a dict with "rc" (int), "stdout" and "stderr"
  (bytes) and "timeout" (bool).
- excuse(case, ref, new) -> bool: True when this case's whole difference is
  intended, for instance a parameter the reference refused and the new build
  accepts. `case` has "args" (the words after the program name), "data",
  "rules" (bytes), "binary_name", "missing", "attached", "stdout_full".

Add a rule here in the same change that makes the listing differ, with the
reason in its text.
"""

import collections
import os
import re
import shutil
import struct
import subprocess

Sanction = collections.namedtuple("Sanction", "name text normalize excuse",
                                  defaults=(None, None))

SANCTIONS = []


def _offset_word_value(word):
    """The number of an S or L word as the newer build reads it (decimal,
    or hexadecimal after 0x), or None when it is no such word."""
    if word[:1] not in "sSlL":
        return None
    text = word[1:].lstrip(" \t\n\v\f\r")
    sign = -1 if text[:1] == "-" else 1
    if text[:1] in "+-":
        text = text[1:]
    try:
        if text[:2] in ("0x", "0X"):
            return sign * int(text[2:], 16) if text[2:].isalnum() else None
        return sign * int(text, 10) if text.isdigit() else None
    except ValueError:
        return None


def _refused_large_offset(case, ref, new):
    # The reference refused S and L from 0x80000000 to 0xFFFFFFFF written as
    # unsigned numbers; the newer build takes them as it takes -1 and the
    # like, so from that word on the two runs may part.
    err = ref["stderr"]
    if b"Invalid start parameter" not in err and b"Invalid length parameter" not in err:
        return False
    for word in case["args"][1:]:
        v = _offset_word_value(word)
        if v is not None and 0x80000000 <= v <= 0xFFFFFFFF:
            return True
    return False


SANCTIONS.append(Sanction(
    "offset_parameters_above_31_bits",
    "S and L accept every value from 0 to 0xFFFFFFFF in decimal and hex; "
    "the reference refused those above 0x7FFFFFFF unless written negative",
    excuse=_refused_large_offset))


def _drop_cut_short_note(case, result):
    lines = result["stderr"].splitlines(True)
    kept = [l for l in lines if not l.startswith(b"Note: the file ends after ")]
    return dict(result, stderr=b"".join(kept))


SANCTIONS.append(Sanction(
    "cut-short note",
    "a listing that the end of the file ends inside a counted rule gets one "
    "'Note: the file ends after N of M instances of LABEL' line on standard "
    "error; the listing and the exit code are unchanged",
    normalize=_drop_cut_short_note))


SANCTIONS.append(Sanction(
    ".PEEK reference",
    "a rule reference of 65534 (-2), which no rule source gave and which "
    "failed as an invalid index, is now .PEEK, the byte at the current "
    "offset",
    excuse=lambda case, ref, new:
        b"Invalid indirect index: 65534" in ref["stderr"]))


_HINT = b"Standard input holds a rule source: "


def _without_rule_source_hint(case, result):
    # After "Error reading rule information", the newer build adds one line
    # of advice when standard input looks like a rule source rather than
    # compiled rules; the reference wrote nothing more.
    lines = result["stderr"].splitlines(True)
    kept = [line for line in lines if not line.startswith(_HINT)]
    return dict(result, stderr=b"".join(kept)) if len(kept) != len(lines) else result


SANCTIONS.append(Sanction(
    "rule_source_hint",
    "a line of advice on standard error after \"Error reading rule information\" "
    "when standard input holds a rule source",
    normalize=_without_rule_source_hint))


def _write_error_reported(case, ref, new):
    # Standard output is a full disk: the reference went on as if it were
    # listing, to its end or a later error; the newer build stops at the
    # first write that fails and says so. The banner is the same.
    banner = ref["stderr"].split(b"\nERROR(", 1)[0]
    return (case.get("stdout_full") and new["rc"] == 3 and
            new["stderr"].startswith(banner) and
            b"Cannot write the listing" in new["stderr"])


SANCTIONS.append(Sanction(
    "listing_write_error",
    "a listing that cannot be written is reported (\"Cannot write the listing\", "
    "exit 3) where the reference went on and exited 0 or with a later error",
    excuse=_write_error_reported))


def _reads_version_one(case, ref, new):
    # A rule file of version 1 holds the additions of the language (the
    # newer types, ORDER, NAMES, AT, expressions): the reference refused it,
    # the newer build reads it (and its sections, which a damaged file of
    # version 0 relabelled as 1 lacks).
    if b"Version mismatch" not in ref["stderr"]:
        return False
    tokens = case["rules"].split(None, 3)
    return len(tokens) >= 3 and tokens[0] == b"-1" and tokens[2] == b"1"


SANCTIONS.append(Sanction(
    "version_one_is_read",
    "a compiled rule file of version 1 (the additions of the language) is "
    "read; the reference answered \"Version mismatch\"",
    excuse=_reads_version_one))


# The HTML page: its model's form and the view's script change by design
# (the compact model); what must stay is what the model decodes to (the
# JSON listing and the page's line), the bytes shown and the title. Both
# sides are decoded by this tree's view.js, which reads the old model (JSON
# Lines) as it is, in one Node process kept for the run.
_VIEW = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "interpreter", "html",
                     "view.js")
_DECODER = """
const V = require(process.argv[1]);
let buf = Buffer.alloc(0);
process.stdin.on("data", (d) => {
  buf = Buffer.concat([buf, d]);
  while (buf.length >= 8) {
    const a = buf.readUInt32LE(0), b = buf.readUInt32LE(4);
    if (buf.length < 8 + a + b) break;
    const model = buf.subarray(8, 8 + a).toString("utf8");
    const bytes = new Uint8Array(Buffer.from(buf.subarray(8 + a, 8 + a + b).toString(), "base64"));
    buf = buf.subarray(8 + a + b);
    let out;
    try {
      const m = V.decodeModel(model, bytes);
      out = m.listing() + JSON.stringify({ page: m.page }) + "\\n";
    } catch (e) {
      out = "undecodable: " + e.message;
    }
    const o = Buffer.from(out, "utf8"), h = Buffer.alloc(4);
    h.writeUInt32LE(o.length);
    process.stdout.write(Buffer.concat([h, o]));
  }
});
"""
_node = []


def _decoded(model, data):
    if not _node:
        node = shutil.which("node") or shutil.which("nodejs")
        _node.append(subprocess.Popen([node, "-e", _DECODER, _VIEW], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE) if node else None)
    proc = _node[0]
    if proc is None:
        return None
    proc.stdin.write(struct.pack("<II", len(model), len(data)) + model + data)
    proc.stdin.flush()
    n = struct.unpack("<I", proc.stdout.read(4))[0]
    return proc.stdout.read(n)


# The bytes block may come in pieces (templates after the first).
_BLOCK = re.compile(rb'<title>(.*?)</title>.*?id="model">(.*?)</script>.*?id="bytes">(.*?)'
                    rb'</(?:script|template)>\n<script>',
                    re.S)


def _page_shown(case, result):
    out = result["stdout"]
    if "--html" not in case["args"] or not out.startswith(b"<!DOCTYPE html>"):
        return result
    m = _BLOCK.search(out)
    if not m:
        return result
    data = m.group(3).replace(b'</template><template class="bytes">', b"")
    decoded = _decoded(m.group(2), data)
    if decoded is None:
        return result
    result["stdout"] = (b"title " + m.group(1) + b"\n" + decoded + b"bytes " +
                        data.replace(b"\n", b""))
    return result


SANCTIONS.append(Sanction(
    "html_page_model",
    "the HTML page keeps its model in a compact form its script decodes to "
    "the JSON listing, and its script and style are new: pages agree when "
    "their models decode to the same listing and page line and they show "
    "the same bytes under the same title",
    normalize=_page_shown))


def _html_page_form(case, ref, new):
    # The HTML view's page keeps its model in a compact form the page's
    # script decodes (its own tests compare that with --json); what the page
    # shows is checked there. Without Node to decode it (html_page_model),
    # only how the run ended must agree.
    return ("--html" in case["args"] and _node == [None] and ref["rc"] == new["rc"] and
            ref["stderr"] == new["stderr"] and ref["timeout"] == new["timeout"])


SANCTIONS.append(Sanction(
    "compact_html_page",
    "the HTML page's model is in a compact form; its exit status and "
    "standard error stay as they were",
    excuse=_html_page_form))


# The notes that say where a listing may be out of step with the file: a
# block that reads past its size (the first instance, and a count of the
# rest at the end), and the end of the file inside the first instance of a
# counted rule or inside a block with a size.
_NEW_NOTES = (b"Note: the file ends inside ", b"Note: RECORD ", b"Note: the block at ")


def _drop_new_notes(case, result):
    lines = result["stderr"].splitlines(True)
    kept = [l for l in lines if not l.startswith(_NEW_NOTES)]
    return dict(result, stderr=b"".join(kept)) if len(kept) != len(lines) else result


SANCTIONS.append(Sanction(
    "out-of-step notes",
    "standard error gets a 'Note: RECORD R at 0x.. reads N bytes past its size "
    "of M' line (and 'Note: RECORD R read past its size in N more instances' "
    "at the end), 'Note: the file ends inside the first of N instances of L' "
    "or 'Note: the file ends inside L, K of its N bytes read'; the listing "
    "and the exit code are unchanged",
    normalize=_drop_new_notes))


import re

_JSON_STRING = rb'"(?:[^"\\]|\\.)*"'
_NOTE_KEYS = re.compile(rb',"note":' + _JSON_STRING + rb',"notes":\[((?:' + _JSON_STRING +
                        rb',?)*)\]')
_NEW_NOTE_TEXT = (b'"Note: the file ends inside ', b'"Note: RECORD ', b'"Note: the block at ')
# An escaped backslash, or one of the escapes for U+0080 to U+009F, U+2028
# and U+2029.
_ESCAPE = re.compile(rb'(\\\\)|\\u(00[89][0-9A-F]|202[89])')


def _old_note_key(m):
    # What the end line said before there were several notes: the first
    # note of the kinds there were then, if any.
    for note in re.findall(_JSON_STRING, m.group(1)):
        if not note.startswith(_NEW_NOTE_TEXT):
            return b',"note":' + note
    return b""


def _unescape(m):
    if m.group(1):
        return m.group(1)
    return chr(int(m.group(2), 16)).encode("utf-8")


def _json_end_and_escapes(case, result):
    # The JSON listing (and the page's model) writes every note in "notes"
    # on its end line, the first of them in "note", and writes U+0080
    # to U+009F, U+2028 and U+2029 as \u escapes instead of as UTF-8.
    out = result["stdout"]
    if b'{"end":"' not in out and b"\\u" not in out:
        return result
    new = _ESCAPE.sub(_unescape, _NOTE_KEYS.sub(_old_note_key, out))
    return dict(result, stdout=new) if new != out else result


SANCTIONS.append(Sanction(
    "json notes and line-ending escapes",
    "the JSON end line adds \"notes\" (every note in order) and gives the "
    "first of them in \"note\"; bytes 0x80-0x9F of the file and U+0080-U+009F, "
    "U+2028 and U+2029 in names are written as \\u escapes, which every JSON "
    "reader reads as the same string",
    normalize=_json_end_and_escapes))


def _escape_name_control_bytes(case, result):
    # The text listing's header shows a control byte of the file name
    # (below 0x20, and 0x7F) as \xNN, as ASCIIZ text does; both sides are
    # brought to that form.
    name = case["binary_name"]
    raw = name.encode() if isinstance(name, str) else name
    if not any(b < 0x20 or b == 0x7F for b in raw):
        return result
    escaped = b"".join(b"\\x%02X" % b if b < 0x20 or b == 0x7F else bytes([b]) for b in raw)
    out = result["stdout"].replace(b".FILE:    " + raw + b"\n", b".FILE:    " + escaped + b"\n", 1)
    return dict(result, stdout=out)


SANCTIONS.append(Sanction(
    "file_name_control_bytes",
    "a control byte in the binary file's name is shown as \\xNN in the text "
    "listing's .FILE line, as ASCIIZ text shows it, not raw",
    normalize=_escape_name_control_bytes))
