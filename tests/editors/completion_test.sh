#!/bin/bash
# Bash completion of vexlor, vexlfi and vexl4gl in an interactive bash:
# options from each program's --help, rule names, binary files, and the
# L, S and W parameters after the binary file, the number after -j.
# Usage: completion_test.sh BIN_DIR SOURCE_DIR WORK_DIR
set -u
bin=$1 source=$2 work=$3
rm -rf "$work" && mkdir -p "$work/share/vexlor/rules" "$work/bin" "$work/data" || exit 1
# An installation of its own: vexlor finds its rules through its own path
# (copies, not links, which it would follow back into the build).
for p in vexlor vexlfi vexl4gl; do cp "$bin/$p" "$work/bin/$p" || exit 1; done
printf '# Zeta tables\nTINY A\n' > "$work/share/vexlor/rules/zeta.rul"
printf '# Zebra files\nTINY A\n' > "$work/share/vexlor/rules/zebra.rul"
touch "$work/data/zone.bin" "$work/data/zoo.rul" "$work/data/Sample.dat"

# complete WORDS...: the completions of the last word, sorted, one a line.
complete_words() {
  (cd "$work/data" && PATH="$work/bin:$PATH" bash --norc -i -c '
    source "$0"
    COMP_WORDS=("${@}"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
    COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
    _vexlor
    printf "%s\n" "${COMPREPLY[@]}" | sort -u' \
    "$source/dist/completion/vexlor.bash" "$@" 2>/dev/null)
}

failures=0
expect() {  # expect "WORDS" "EXPECTED LINES joined by blanks"
  local got
  got=$(complete_words $1 | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$2" ]; then
    echo "complete '$1': got '$got', want '$2'"; failures=$((failures + 1))
  fi
}
expect_has() {  # expect_has "WORDS" WORD: WORD is among the completions
  if ! complete_words $1 | grep -qx -- "$2"; then
    echo "complete '$1': '$2' missing"; failures=$((failures + 1))
  fi
}

expect_has "vexlor --" --json
expect_has "vexlor --" --help
expect_has "vexlfi --" --json
expect_has "vexl4gl --" --help
expect "vexlor ze" "zebra zeta"
expect "vexlor zo" "zoo.rul"
expect "vexlor zeta zo" "zone.bin zoo.rul"
expect "vexlor -q zeta zone.bin S" "S Sample.dat"
expect "vexlfi zo" "zone.bin zoo.rul"
expect "vexlfi zone.bin W" "W"
expect "vexl4gl z" "zoo.rul"
expect "vexlor -- zeta zo" "zone.bin zoo.rul"
# -j takes a number, offered as the processors there are, and it is not
# the rule source.
expect_has "vexlor -" -j
expect_has "vexlor --" --jobs
expect "vexlor -j $(nproc | cut -c1)" "$(nproc)"
expect "vexlor --jobs 4 ze" "zebra zeta"
expect "vexlor -j 2 zeta zo" "zone.bin zoo.rul"
[ $failures -eq 0 ] && echo "completion as expected"
exit $((failures > 0))
