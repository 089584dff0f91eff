#!/usr/bin/env python3
"""The Vim support of rule sources, in a headless Vim.

- Every rule file given is detected as a rule source and colours without
  an error group; a table of lines in the newer forms gets the groups a
  reader expects; a rule source named otherwise is recognised by its first
  command.
- :make on a source with three errors gives three quickfix entries at
  their lines and columns, through vexl4gl --diagnostics.

Exit 77 (skipped) when Vim is missing.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# Each row: a line, a word of it, the highlight group the word must get.
GROUPS = [
    ("ASCII NAME (H.LEN + 2)", "ASCII", "vexlorType"),
    ("ASCII NAME (H.LEN + 2)", "NAME", "vexlorLabel"),
    ("ASCII NAME (H.LEN + 2)", "+", "vexlorOperator"),
    ("   LET TOTAL (TOTAL + SIZEOF(ITEM))", "LET", "vexlorStatement"),
    ("   LET TOTAL (TOTAL + SIZEOF(ITEM))", "SIZEOF", "vexlorFunction"),
    ('CHECK (SIG == 0x89504E47) "Not a PNG file"', "CHECK", "vexlorControl"),
    ('CHECK (SIG == 0x89504E47) "Not a PNG file"', "0x89504E47", "vexlorNumber"),
    ('CHECK (SIG == 0x89504E47) "Not a PNG file"', "Not", "vexlorCode"),
    ('CASE "fmt " 7', "CASE", "vexlorBlock"),
    ("WHILE (.PEEK != 0x0D && .OFFSET < 31)", ".PEEK", "vexlorSpecial"),
    ("WHILE (.PEEK != 0x0D && .OFFSET < 31)", "&&", "vexlorOperator"),
    ("(ORDER) LSB", "(ORDER)", "vexlorOption"),
    ("(ORDER) LSB", "LSB", "vexlorOrder"),
    ("ORDER MSB", "ORDER", "vexlorControl"),
    ("BITS LENGTH 4", "BITS", "vexlorType"),
    ("UTF16LE NAME -1", "UTF16LE", "vexlorType"),
    ("NAMES TYPE 2 EXEC", "TYPE", "vexlorLabel"),
    ("NAMES HDR.TYPE 2 EXEC", "TYPE", "vexlorLabel"),
    ("RECORD ITEM COUNT", "RECORD", "vexlorBlock"),
    ("AT (SECTION.OFFSET)", "AT", "vexlorBlock"),
    ("# a note", "note", "vexlorComment"),
    ("TINNY COUNT", "TINNY", "vexlorError"),
]

SYNTAX_SCRIPT = r"""
set nocompatible
let &rtp = $VIMFILES . ',' . &rtp
filetype plugin on
syntax on
let s:out = []
for f in argv()
  execute 'edit ' . fnameescape(f)
  call add(s:out, 'FILE ' . fnamemodify(f, ':p') . ' ' . &filetype)
  for l in range(1, line('$'))
    let txt = getline(l)
    let groups = []
    for c in range(1, len(txt))
      call add(groups, synIDattr(synID(l, c, 1), 'name'))
    endfor
    call add(s:out, join(groups, ' '))
  endfor
endfor
call writefile(s:out, $OUT)
qall!
"""

QUICKFIX_SCRIPT = r"""
set nocompatible
let &rtp = $VIMFILES . ',' . &rtp
filetype plugin on
let &shellpipe = '>%s 2>&1'
execute 'edit ' . fnameescape($SOURCE)
silent make
let s:out = ['FT ' . &filetype]
for e in getqflist()
  if e.valid
    call add(s:out, e.lnum . ' ' . e.col . ' ' . e.type . ' ' . e.text)
  endif
endfor
call writefile(s:out, $OUT)
qall!
"""

# Three errors the compiler reports and goes on after: two in their lines
# (at the column of the field at fault), one found after the last line
# (column 1).
BROKEN = """# three faults
TINY 9COUNT
SHORT GOOD
WHILE GOOD ?? 3
SHORT LAST
RECORD ITEM 0
  SHORT X
END
"""
BROKEN_ENTRIES = [(2, 6), (4, 12), (6, 1)]


def run_vim(script, env, args, work):
    path = os.path.join(work, "script.vim")
    with open(path, "w") as f:
        f.write(script)
    subprocess.run(["vim", "-u", "NONE", "-i", "NONE", "-N", "-es", "-S", path] + args,
                   env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=False)
    with open(env["OUT"], encoding="latin-1") as f:
        return f.read().splitlines()


def syntax_of(lines):
    """Per file: its file type and, per line, the group of each column."""
    files, current = {}, None
    for line in lines:
        if line.startswith("FILE "):
            _, name, ft = (line.split(" ") + [""])[:3]
            current = files[name] = {"ft": ft, "lines": []}
        else:
            current["lines"].append(line.split(" ") if line else [])
    return files


def quickfix(env, work):
    """:make on a source with three errors: three entries at their lines."""
    failures = []
    with tempfile.TemporaryDirectory(dir=work) as tmp:
        source = os.path.join(tmp, "broken.rul")
        with open(source, "w") as f:
            f.write(BROKEN)
        entries = run_vim(QUICKFIX_SCRIPT, dict(env, SOURCE=source), [], work)
        if entries[:1] != ["FT vexlor"]:
            failures.append(f"broken.rul: {entries[:1]}")
        got = [tuple(int(n) for n in e.split(" ")[:2]) for e in entries[1:]]
        if got != BROKEN_ENTRIES or not all(e.split(" ")[2] == "e" for e in entries[1:]):
            failures.append(f"quickfix entries {entries[1:]}, want errors at {BROKEN_ENTRIES}")

    return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--part", choices=["syntax", "quickfix"], required=True)
    ap.add_argument("files", nargs="*")
    a = ap.parse_args()
    if not shutil.which("vim"):
        print("SKIP: vim is not installed")
        return 77
    os.makedirs(a.work, exist_ok=True)
    env = dict(os.environ, VIMFILES=os.path.join(a.source, "dist/editors/vim"),
               OUT=os.path.join(a.work, "out.txt"), HOME=a.work,
               PATH=a.bin + os.pathsep + os.environ.get("PATH", ""))
    failures = []

    # The gallery and the shipped rule files.
    rule_files = [os.path.abspath(f) for f in a.files]
    for name, f in syntax_of(run_vim(SYNTAX_SCRIPT, env, rule_files, a.work)).items():
        if f["ft"] != "vexlor":
            failures.append(f"{name}: file type {f['ft']!r}, not vexlor")
        for n, groups in enumerate(f["lines"], 1):
            if any("Error" in g for g in groups):
                failures.append(f"{name}:{n}: an error group")

    # The table of lines, and detection by content under another name.
    with tempfile.TemporaryDirectory(dir=a.work) as tmp:
        table = os.path.join(tmp, "table.rul")
        with open(table, "w") as f:
            f.write("\n".join(line for line, _, _ in GROUPS) + "\n")
        plain = os.path.join(tmp, "layout")
        with open(plain, "w") as f:
            f.write("# a layout\n\nRECORD HEADER\n  SHORT LEN\nEND\n")
        other = os.path.join(tmp, "notes")
        with open(other, "w") as f:
            f.write("RECORD players of the season\n")
        files = syntax_of(run_vim(SYNTAX_SCRIPT, env, [table, plain, other], a.work))
        for n, (line, word, group) in enumerate(GROUPS):
            col = line.index(word)
            got = files[table]["lines"][n][col]
            if got != group:
                failures.append(f"{line!r}: {word!r} is {got!r}, not {group!r}")
        if files[plain]["ft"] != "vexlor":
            failures.append(f"layout: file type {files[plain]['ft']!r}, not vexlor")
        if files[other]["ft"] == "vexlor":
            failures.append("notes: plain text taken for a rule source")

    print("\n".join(failures) if failures else
          f"{len(rule_files)} files and {len(GROUPS)} lines as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
