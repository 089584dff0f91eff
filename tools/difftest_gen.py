"""Generates one test case for the differential run of two vexlfi builds.

A case is a compiled rule file, a binary file and a command line. Every case
is derived from (seed, index) alone, so any case can be made again from its
two numbers. Most rule files are well formed and shaped like the compiler's
output (chains linked forward, the top level a ring back to rule 0), with
random counts, sizes, references, WHILE criteria, control rules and omit
marks; a share is damaged on purpose to reach the reader's errors and the
walk's internal checks.
"""

import random
import struct

# Rule type codes of the compiled rule file.
BLOCK = 0
ASCII, TINY, SHORT, LONG, XTINY, XSHORT, XLONG, SFLOAT, DFLOAT = 1, 2, 3, 4, 5, 6, 7, 9, 10
UNDEFINE, RETURN, NEXT, EXIT, BREAK, RESCIND = 15, 16, 17, 18, 19, 20
UTINY, USHORT, ULONG, QUAD, UQUAD, XQUAD, HEX = 32, 33, 34, 35, 36, 37, 38
# The types a HEX rule's count or criterion is taken from in the "hex" kind.
COUNT_TYPES = [UTINY, USHORT, TINY, XTINY, SHORT, ULONG, UQUAD]
DATA_TYPES = [ASCII, TINY, SHORT, LONG, XTINY, XSHORT, XLONG, SFLOAT, DFLOAT]
INT_TYPES = [ASCII, TINY, SHORT, LONG, XTINY, XSHORT, XLONG]
JUMPS = [RETURN, NEXT, EXIT, BREAK, RESCIND]
BAD_TYPES = [8, 11, 12, 13, 14, 21, 255, 65535]

FLAG_LEN_REF, FLAG_SIZE_REF, FLAG_OMIT, FLAG_OMIT0 = 1, 2, 4, 8

# Version 1: what modern formats hold (the "modern" kind of case).
ORDER, AT = 48, 49
BITS, CODE, OCTAL, DECIMAL, VLQ, LEB128, SLEB128, UTF8, UTF16LE, UTF16BE = range(50, 60)
MODERN_TYPES = [BITS, BITS, BITS, CODE, OCTAL, DECIMAL, VLQ, LEB128, SLEB128, UTF8,
                UTF16LE, UTF16BE]

WORDS = ["ID", "LEN", "COUNT", "NAME", "HDR", "ITEM", "VALUE", "X", "Y", "REC",
         "FLAGS", "SIZE", "TEXT", "PAD", "CRC", "A", "B", "n", "b", "field_1",
         "Rec.Sub", "LONGLABELNAME", "v", "DATA", "MAGIC"]


class Node:
    """One rule while the tree is being built; `index` is its rule number."""

    def __init__(self, kind, rtype):
        self.kind = kind      # "data", "block", "control", "undefine", "bad"
        self.type = rtype
        self.members = []
        self.index = -1
        self.label = "."
        self.flags = 0
        self.len = 1
        self.size = 0
        self.next = 0
        self.whileline = [0, 0, 0, 0, 0]


def _label(rng):
    r = rng.random()
    if r < 0.03:
        return "x" * rng.choice([16, 17])       # the longest labels the table holds
    if r < 0.05:
        return rng.choice(["a(b", "%s%d", "\xe9t\xe9", "-", "..x", "_"])
    word = rng.choice(WORDS)
    if rng.random() < 0.3:
        word += str(rng.randrange(100))
    return word[:16]


def _build(rng, depth, budget, profile):
    """A chain of sibling nodes, at most `budget[0]` rules in all."""
    chain = []
    length = rng.choice([1, 1, 2, 2, 3, 3, 4, 5, 6, 8])
    for _ in range(length):
        if budget[0] <= 0:
            break
        budget[0] -= 1
        r = rng.random()
        if profile == "modern":
            node = _modern_node(rng, r, depth, budget)
        elif profile == "text" and r < 0.6:
            node = Node("data", ASCII)
        elif profile == "hex" and r < 0.45:
            node = Node("data", HEX)
        elif profile == "hex" and r < 0.75:
            node = Node("data", rng.choice(COUNT_TYPES + DATA_TYPES))
        elif profile == "hex" and r < 0.9 and depth < 3:
            node = Node("block", BLOCK)
            node.block = rng.choice(["RECORD", "RECORD", "BEGIN", "REPEAT"])
            node.members = _build(rng, depth + 1, budget, profile)
        elif profile == "hex":
            node = Node("control", rng.choice([NEXT, BREAK, RETURN, UNDEFINE]))
            if node.type == UNDEFINE:
                node.kind = "undefine"
        elif profile == "long" and r < 0.85:
            node = Node("data", rng.choice(DATA_TYPES + [ASCII, ASCII]))
        elif profile == "long" and r < 0.9 and depth < 3:
            # One number a block instance: the instances go to the listing
            # in runs of visits.
            node = Node("block", BLOCK)
            node.block = rng.choice(["REPEAT", "BEGIN"])
            node.members = [Node("data", rng.choice(INT_TYPES[1:] + [SFLOAT, DFLOAT, UTINY, ULONG, XQUAD]))]
            budget[0] -= 1
        elif profile == "long" and r < 0.95 and depth < 3:
            node = Node("block", BLOCK)
            node.block = rng.choice(["RECORD", "BEGIN", "REPEAT"])
            node.members = _build(rng, depth + 1, budget, profile)
        elif r < 0.55 or depth >= 7:
            node = Node("data", rng.choice(DATA_TYPES))
        elif r < 0.75:
            node = Node("block", BLOCK)
            node.block = rng.choice(["RECORD", "RECORD", "BEGIN", "REPEAT"])
            node.members = _build(rng, depth + 1, budget, profile)
        elif r < 0.92:
            node = Node("control", rng.choice(JUMPS + [NEXT, BREAK, RESCIND, RETURN]))
        elif r < 0.985:
            node = Node("undefine", UNDEFINE)
        else:
            node = Node("bad", rng.choice(BAD_TYPES))
        chain.append(node)
    if not chain and depth == 0:
        chain.append(Node("data", rng.choice(DATA_TYPES)))
        budget[0] -= 1
    return chain


def _modern_node(rng, r, depth, budget):
    """A node of the "modern" kind: the newer types, ORDER and AT among the
    first types' fields and blocks."""
    if r < 0.45 or depth >= 5:
        return Node("data", rng.choice(MODERN_TYPES + DATA_TYPES))
    if r < 0.6:
        node = Node("block", BLOCK)
        node.block = rng.choice(["RECORD", "BEGIN", "REPEAT"])
        node.members = _build(rng, depth + 1, budget, "modern")
        return node
    if r < 0.72:
        node = Node("block", AT)
        node.block = "AT"
        node.members = _build(rng, depth + 1, budget, "modern")
        return node
    if r < 0.85:
        return Node("control", ORDER)
    return Node("control", rng.choice(JUMPS + [NEXT, BREAK]))


def _modern_fields(rng, node, rules):
    """The count and size of a node of a newer type, ORDER or AT."""
    earlier = [x for x in rules if x.index < node.index and x.kind == "data"]
    t = node.type
    if t == ORDER:
        node.size = rng.choice([0, 1, 0, 1, 5])
    elif t == AT:
        node.label = ".."
        node.len = rng.choice([1, 1, 1, 2, 3, -1])
        if earlier and rng.random() < 0.5:
            node.flags |= FLAG_SIZE_REF
            node.size = rng.choice(earlier).index
        else:
            node.size = rng.choice([0, 1, 2, 4, 8, 16, 33, 100, 300, 5000, 70000])
    elif t == BITS:
        node.size = rng.choice([1, 1, 2, 3, 4, 5, 7, 8, 9, 12, 16, 31, 33, 63, 64, 0, 65])
    elif t == CODE:
        node.size = rng.choice([1, 2, 4, 4, 8, 0, 9])
    elif t in (OCTAL, DECIMAL):
        node.size = rng.choice([1, 3, 6, 8, 12, 12, 20, 64])
    elif t in (UTF8, UTF16LE, UTF16BE):
        if earlier and rng.random() < 0.3:
            node.flags |= FLAG_SIZE_REF
            node.size = rng.choice(earlier).index
        else:
            node.size = rng.choice([-1, -1, 0, 1, 2, 5, 16, 40, 3000])
    if t in (VLQ, LEB128, SLEB128) and rng.random() < 0.3:
        node.len = rng.choice([2, 3, -1])


def _names(rng, rules):
    """NAMES of a "modern" case: (rule, value, text) and the texts."""
    named = [x for x in rules if x.kind == "data" and x.type not in
             (ASCII, SFLOAT, DFLOAT, UTF8, UTF16LE, UTF16BE)]
    texts, names = [], []
    for x in named:
        if rng.random() < 0.4:
            for v in rng.sample([0, 1, 2, 3, 7, 255, -1, 65535], rng.randint(1, 3)):
                texts.append(rng.choice(["ONE", "zero", "a name", "x" * 40, "EXEC"]))
                names.append((x.index, v, len(texts) - 1))
    return texts, names


def _flatten(chain, out):
    for node in chain:
        node.index = len(out)
        out.append(node)
        _flatten(node.members, out)


def _link(chain, top):
    for i, node in enumerate(chain):
        if i + 1 < len(chain):
            node.next = chain[i + 1].index
        else:
            node.next = 0 if top else -1
        if node.members:
            _link(node.members, False)
        elif node.kind == "block":
            # A block without members: its member chain is empty.
            pass


def _count(rng, node, rules, profile):
    """Sets node.len and the count flag: a number or a reference."""
    earlier = [r for r in rules if r.index < node.index and r.kind == "data"]
    r = rng.random()
    if profile == "text" and node.type == ASCII and r < 0.5:
        node.len = rng.choice([-1, -1, 40, 100, 2000, 30000])
        return
    if node.type in (SFLOAT, DFLOAT) and r < 0.1:
        # A count on its own float value fails once a value is out of range,
        # which the label of that very instance finds first.
        node.flags |= FLAG_LEN_REF
        node.len = node.index
        return
    if profile == "hex":
        _hex_count(rng, node, rules, earlier)
        return
    if profile == "long":
        # Many short rule visits, so that every buffer check is met often.
        node.len = rng.choice([1, 1, 1, 2, 3, 4, 5, 12, 40])
        return
    if r < 0.45:
        node.len = 1
    elif r < 0.6:
        node.len = rng.choice([2, 3, 4, 5, 8, 10, 16])
    elif r < 0.7:
        node.len = -1
    elif r < 0.73:
        node.len = rng.choice([0, 99, 100, 101, 1000, -2, 2147483647, -2147483648])
    elif r < 0.9 and earlier:
        node.flags |= FLAG_LEN_REF
        node.len = rng.choice(earlier).index
    elif r < 0.93:
        node.flags |= FLAG_LEN_REF
        node.len = rng.choice([-1, 65535])   # the current offset
    elif r < 0.95:
        node.flags |= FLAG_LEN_REF
        node.len = rng.choice(rules).index   # any rule: a block or a later one
    elif r < 0.97:
        node.flags |= FLAG_LEN_REF
        node.len = node.index                # its own value, read instance by instance
    else:
        node.flags |= FLAG_LEN_REF
        node.len = rng.choice([len(rules), 300, 65534, 70000])


def _hex_count(rng, node, rules, earlier):
    """A count for the "hex" kind: HEX rules mostly take theirs from an
    earlier field, which stays as it is through the visit, or from what does
    change in it (the rule's own value, .OFFSET); runs long enough to cross
    the read buffer's seams."""
    r = rng.random()
    if node.type != HEX:
        node.len = rng.choice([1, 1, 1, 2, 3, 17]) if node.kind == "data" else rng.choice([1, 2, 3, -1])
        if r < 0.1 and earlier:
            node.flags |= FLAG_LEN_REF
            node.len = rng.choice(earlier).index
        return
    counting = [x for x in earlier if x.type in COUNT_TYPES] or earlier
    if r < 0.5 and counting:
        node.flags |= FLAG_LEN_REF
        node.len = rng.choice(counting).index
    elif r < 0.75:
        node.len = rng.choice([1, 2, 15, 16, 17, 31, 32, 33, 100, 1000, 5000,
                               8191, 8192, 8193, 9000, 20000, -1, -1])
    elif r < 0.82:
        node.flags |= FLAG_LEN_REF
        node.len = node.index                 # its own value, byte by byte
    elif r < 0.9:
        node.flags |= FLAG_LEN_REF
        node.len = -1                         # .OFFSET
    else:
        node.flags |= FLAG_LEN_REF
        node.len = rng.choice(rules).index


def _size(rng, node, rules):
    earlier = [r for r in rules if r.index < node.index and r.kind == "data"]
    r = rng.random()
    if r < 0.45:
        node.size = -1
    elif r < 0.8:
        node.size = rng.choice([0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 32, 100])
    elif r < 0.9 and earlier:
        node.flags |= FLAG_SIZE_REF
        node.size = rng.choice(earlier).index
    elif r < 0.92:
        node.flags |= FLAG_SIZE_REF          # a field read later: undefined now
        node.size = rng.choice([x for x in rules if x.kind == "data"] or [node]).index
    elif r < 0.95:
        node.flags |= FLAG_SIZE_REF
        node.size = -1                     # the current offset as a size
    elif r < 0.98:
        node.flags |= FLAG_SIZE_REF
        node.size = rng.choice(rules).index
    else:
        node.size = rng.choice([-2, 2147483647, -2147483648, 4294967295])


def _operand(rng, node, rules):
    """One WHILE operand: (flag, value)."""
    r = rng.random()
    data = [x for x in rules if x.kind == "data"]
    if r < 0.35:
        return 0, rng.choice([0, 0, 1, 2, 3, 10, 32, 65, 127, -1, -128, 255,
                              256, 1000, 2147483647, -2147483648])
    if r < 0.5:
        return 1, node.index                          # the rule's own value
    if r < 0.8 and data:
        return 1, rng.choice(data).index              # a field, earlier or later
    if r < 0.9:
        return 1, -1                                   # .OFFSET
    if r < 0.97:
        return 1, rng.choice(rules).index
    return rng.choice([1, 2, 65535]), rng.choice([len(rules), 299, 300, 65534])


def _hex_operand(rng, node, rules):
    """A WHILE operand for the "hex" kind: steady ones (numbers, earlier
    fields) and ones that change byte by byte (own value, .OFFSET, .PEEK)."""
    r = rng.random()
    earlier = [x for x in rules if x.index < node.index and x.kind == "data"]
    if r < 0.3:
        return 0, rng.choice([0, 1, 2, 16, 80, 127, 255, 256, 5000, -1])
    if r < 0.65 and earlier:
        return 1, rng.choice(earlier).index
    if r < 0.75:
        return 1, node.index
    if r < 0.85:
        return 1, -1                                   # .OFFSET
    return 1, -2                                       # .PEEK


def _while(rng, node, rules, profile):
    if profile == "hex" and node.type == HEX:
        if rng.random() < 0.4:
            f1, o1 = _hex_operand(rng, node, rules)
            f2, o2 = _hex_operand(rng, node, rules)
            node.whileline = [rng.randint(1, 6), f1, f2, o1, o2]
        return
    # Control rules are mostly conditional in real rule files.
    if rng.random() > (0.6 if node.kind == "control" else 0.05 if profile == "long" else 0.22):
        return
    r = rng.random()
    if r < 0.95:
        op = rng.randint(1, 6)
    elif r < 0.97:
        op = 0
    else:
        op = rng.choice([7, 8, 100, 65535])
    f1, o1 = _operand(rng, node, rules)
    f2, o2 = _operand(rng, node, rules)
    node.whileline = [op, f1, f2, o1, o2]


def _omit(rng, node, profile):
    r = rng.random()
    if profile == "hex" and node.type == HEX:
        return [0, 0, FLAG_OMIT, FLAG_OMIT, FLAG_OMIT0, FLAG_OMIT | FLAG_OMIT0][int(r * 6)]
    if r < 0.05:
        return FLAG_OMIT
    if r < 0.13:
        return FLAG_OMIT0
    if r < 0.15:
        return FLAG_OMIT | FLAG_OMIT0
    return 0


def _mark_omits(rng, chain, inherited, profile):
    for node in chain:
        own = _omit(rng, node, profile)
        node.flags |= own | inherited
        # The compiler gives a RECORD's omit marks to its members; a hand-made
        # file may not, so now and then they stop at the block.
        passed = inherited | (own if node.kind == "block" and rng.random() < 0.85 else 0)
        _mark_omits(rng, node.members, passed, profile)


def make_rules(rng, profile):
    """The rule table as a list of nodes with every field filled in."""
    if profile == "many":
        budget = [rng.choice([299, 300, 300, 301])]
        chain = []
        while budget[0] > 0:
            budget[0] -= 1
            node = Node("data", rng.choice(DATA_TYPES))
            chain.append(node)
    else:
        budget = [rng.choice([3, 5, 8, 12, 20, 40])]
        chain = _build(rng, 0, budget, profile)
    rules = []
    _flatten(chain, rules)
    _link(chain, True)
    for node in rules:
        if node.type >= ORDER:
            if node.kind == "data":
                node.label = _label(rng)
            _modern_fields(rng, node, rules)
        elif node.kind == "data":
            node.label = _label(rng)
            _count(rng, node, rules, profile)
        elif node.kind == "block":
            if node.block == "RECORD":
                node.label = _label(rng)
                _count(rng, node, rules, profile)
            elif node.block == "BEGIN":
                node.label = ".."
                node.len = 1
            else:
                node.label = ".."
                node.len = -1
            _size(rng, node, rules)
        elif node.kind == "undefine":
            data = [x for x in rules if x.kind == "data"]
            r = rng.random()
            if r < 0.85 and data:
                node.size = rng.choice(data).index
            elif r < 0.95:
                node.size = -1
            else:
                node.size = rng.choice([len(rules), 300, 65535, 70000])
        elif node.kind == "bad":
            node.label = rng.choice([".", "BAD"])
        _while(rng, node, rules, profile)
    _mark_omits(rng, chain, 0, profile)
    if rng.random() < 0.03 and len(rules) > 2:
        # A chain that steps back, which the compiler never writes.
        victim = rng.choice(rules[1:])
        victim.next = rng.randrange(victim.index + 1)
    return rules


# --- writing the compiled rule file -------------------------------------------

def _num(rng, value, bits, style):
    """A number as the reader may meet it: mostly canonical, now and then in
    one of the other spellings it accepts (leading + or zeros, unsigned)."""
    if style and rng.random() < 0.04:
        if value < 0 and rng.random() < 0.5:
            return str(value + (1 << bits))
        return rng.choice(["+%d" % value if value >= 0 else "%d" % value,
                           "00%d" % value if value >= 0 else "-00%d" % -value])
    return str(value)


def render(rng, rules, order, name, style, names=None):
    """The compiled rule file as a list of lines of tokens; with `names`
    (texts and NAMES of a "modern" case), a version-1 file."""
    version = "0" if names is None else "1"
    lines = [["-1", name, version, str(len(rules)), _num(rng, order, 16, style)]]
    for n in rules:
        lines.append([_num(rng, n.type, 16, style), n.label, _num(rng, n.flags, 16, style),
                      _num(rng, n.len, 32, style), _num(rng, n.size, 32, style),
                      _num(rng, n.next, 16, style)])
    for n in rules:
        op, f1, f2, o1, o2 = n.whileline
        lines.append([_num(rng, op, 16, style), _num(rng, f1, 16, style),
                      _num(rng, f2, 16, style), _num(rng, o1, 32, style),
                      _num(rng, o2, 32, style)])
    if names is not None:
        texts, pairs = names
        lines.append(["X", "0"])
        lines.append(["T", str(len(texts))])
        for text in texts:
            lines.append(['"' + "".join(c if "!" <= c <= "~" and c not in '"\\'
                                        else "\\x%02X" % ord(c) for c in text) + '"'])
        lines.append(["N", str(len(pairs))])
        for rule, value, text in pairs:
            lines.append([str(rule), str(value), str(text)])
    return lines


def _damage(rng, lines):
    """One deliberate fault in the token stream or the header."""
    r = rng.random()
    header = lines[0]
    if r < 0.15:
        header[2] = rng.choice(["1", "65535", "x"])          # version
    elif r < 0.25:
        header[3] = rng.choice(["0", "301", "65535", str(int(header[3]) + 1),
                                str(max(0, int(header[3]) - 1)), "-1"])
    elif r < 0.32:
        header[4] = rng.choice(["2", "-2", "65535", "32767", "x"])
    elif r < 0.38:
        header[0] = rng.choice(["1", "-1x", "--1", "-"])
    elif r < 0.45:
        header[1] = "N" * rng.choice([143, 144, 200])
    else:
        line = rng.choice(lines)
        i = rng.randrange(len(line))
        choice = rng.random()
        if choice < 0.3:
            del line[i]
        elif choice < 0.8:
            line[i] = rng.choice(["x", "1.5", "99999999999", "4294967296", "-2147483649",
                                  "65536", "-32769", "-", "+", "0x10", "1e3", "1-"])
        else:
            line.insert(i, rng.choice(["0", "7", "LABEL"]))


def rule_file_bytes(rng, rules, order, name, damaged, names=None):
    style = rng.random() < 0.2
    lines = render(rng, rules, order, name, style, names)
    if damaged:
        _damage(rng, lines)
    r = rng.random()
    if r < 0.75:
        eol = "\r\n"
    elif r < 0.9:
        eol = "\n"
    else:
        eol = None   # the line structure does not matter to the reader
    if eol:
        text = "".join(" ".join(line) + eol for line in lines)
    else:
        tokens = [t for line in lines for t in line]
        text = "".join(t + rng.choice([" ", "\t", "\n", "  ", "\r\n", " \n\n"]) for t in tokens)
    if rng.random() < 0.05:
        text += rng.choice(["garbage after the rules\r\n", "0 0 0 0 0\r\n", "\x00\xff"])
    data = text.encode("latin-1")
    if damaged and rng.random() < 0.3:
        data = data[:rng.randrange(len(data) + 1)]
    return data


# --- the binary file ------------------------------------------------------------

_FLOATS = [0.0, -0.0, 1.0, -1.5, 0.1, 1 / 3, 3.99, -3.99, 3e10, -3e10, 2147483647.0,
           2147483648.0, -2147483648.0, -2147483649.0, 1e300, 1e-300, 5e-324,
           float("inf"), float("-inf"), float("nan"), 65.0, 2.0, 12345.678]


def _segment(rng, n, profile):
    r = rng.random()
    if profile == "text" and r < 0.8:
        out = bytearray()
        while len(out) < n:
            run = rng.choice([5, 30, 200, 1500, 5000, 20000])
            out += bytes(rng.randint(32, 126) for _ in range(min(run, n - len(out))))
            if rng.random() < 0.5:
                out.append(rng.choice([9, 10, 13, 0, 127, 128, 0xE9, 255]))
        return bytes(out[:n])
    if r < 0.3:
        return bytes(rng.getrandbits(8) for _ in range(n))
    if r < 0.45:
        return bytes(n)
    if r < 0.65:
        return bytes(rng.choice([0, 1, 2, 3, 4, 5, 0, 1]) for _ in range(n))
    if r < 0.8:
        return bytes(rng.randint(32, 126) for _ in range(n))
    out = bytearray()
    while len(out) < n:
        v = rng.choice(_FLOATS)
        fmt = rng.choice(["<d", ">d", "<f", ">f"])
        try:
            out += struct.pack(fmt, v)
        except OverflowError:
            out += struct.pack(fmt[0] + "d", v)
    return bytes(out[:n])


def binary_bytes(rng, profile):
    r = rng.random()
    if r < 0.02:
        size = 0
    elif r < 0.3:
        size = rng.randint(1, 64)
    elif r < 0.75:
        size = rng.randint(65, 1024)
    elif r < 0.95:
        size = rng.randint(1025, 8192)
    else:
        size = rng.randint(8193, 40000)
    if profile == "text":
        size = max(size, rng.choice([1000, 20000, 40000]))
    if profile == "long":
        size = rng.randint(20000, 80000)
    if profile == "hex":
        size = rng.choice([rng.randint(1, 300), rng.randint(8000, 8400),
                           rng.randint(1000, 60000), rng.randint(16000, 17000)])
    out = bytearray()
    while len(out) < size:
        n = min(size - len(out), rng.choice([1, 2, 4, 8, 16, 64, 256, 4096]))
        out += _segment(rng, n, profile)
    return bytes(out)


# --- the command line -------------------------------------------------------------

def _number_text(rng, value):
    if rng.random() < 0.3:
        return rng.choice(["0x%X", "0x%x", "0X%X"]) % (value & 0xFFFFFFFF)
    return str(value)


def _parameter(rng, size):
    r = rng.random()
    letter = rng.choice("SLW")
    if rng.random() < 0.3:
        letter = letter.lower()
    if r < 0.9:
        if letter in "Ss":
            value = rng.choice([0, 1, 2, 3, rng.randint(0, size + 4), rng.randint(0, size + 4),
                                size, size - 1, -1])
        elif letter in "Ll":
            value = rng.choice([1, 2, 5, rng.randint(1, size + 4), rng.randint(1, size + 4),
                                size, 0, -1])
        else:
            value = rng.choice([1, 2, 3, 5, 10, 16, 35, 64, 100, 512, 1023, 1024])
        return letter + _number_text(rng, value)
    odd = ["0", "1025", "-1", "12x", "x", "", " 5", "+7", "0x", "4294967295", "2147483648",
           "0xFFFFFFF8", "0x80000000", "99999999999", "1.5", "0x7FFFFFFF"]
    if rng.random() < 0.15:
        return rng.choice(["X5", "5", "-S1", "Q", "sS1", "?"])
    return letter + rng.choice(odd)


def command_line(rng, size, name):
    r = rng.random()
    if r < 0.01:
        return []                                           # usage text
    if r < 0.015:
        return [name, "S0", "L1", "W1", "S1"]                # too many words
    args = [name]
    if r < 0.5:
        return args
    for _ in range(rng.choice([1, 1, 2, 3])):
        args.append(_parameter(rng, size))
    return args


# --- a whole case -----------------------------------------------------------------

def make_case(seed, index):
    """The case (seed, index): a dict of rules, data, args and a short note."""
    if str(seed).startswith("x"):
        return make_x_case(seed, index)
    rng = random.Random("%s:%d" % (seed, index))
    r = rng.random()
    if r < 0.12:
        profile = "text"
    elif r < 0.14:
        profile = "many"
    elif r < 0.24:
        profile = "long"
    elif r < 0.4:
        profile = "hex"
    elif r < 0.48:
        profile = "modern"
    else:
        profile = "plain"
    rules = make_rules(rng, profile)
    order = rng.choice([0, 0, 1, 1, -1])
    damaged = profile != "long" and rng.random() < 0.08
    rule_name = rng.choice(["SAMPLE.RUL", "-", "rules/x.rul", "a" * 20])
    names = _names(rng, rules) if profile == "modern" else None
    rules_data = rule_file_bytes(rng, rules, order, rule_name, damaged, names)
    if rng.random() < 0.01:
        # A rule source where the compiled rules belong: the usual slip.
        rules_data = rng.choice([b"TINY a\r\n", b"# rules\nRECORD R 2\n  SHORT X\nEND\n",
                                 b"(ORDER) MSB\nASCII NAME 8\n", b"  \n\tXLONG id\n"])
    data = binary_bytes(rng, profile)
    name = "data.bin"
    r = rng.random()
    missing = False
    if r < 0.01:
        missing = True                       # a binary file that does not exist
    elif r < 0.015:
        name = "sub dir"                     # a directory
    elif r < 0.025:
        name = "sub dir/Odd name.DAT"
    pipe = False
    if profile == "hex" and name == "data.bin" and not missing and rng.random() < 0.2:
        # A pipe has no size and cannot move on by its position.
        name, pipe = "pipe.bin", True
    args = command_line(rng, len(data), name)
    if profile == "hex" and args and rng.random() < 0.4:
        args = [rng.choice(["--json", "--json", "--json", "--html", "-q"])] + args
    json_text = profile in ("text", "long") and args and rng.random() < 0.3
    if profile in ("text", "long") and rng.random() < 0.7 and len(args) >= 1:
        widths = [1, 7, 35, 64, 500, 1024] if profile == "text" else [1, 2, 10, 35, 40, 48, 64, 100]
        args.append("W" + str(rng.choice(widths)))
        args = args[:4]
    if json_text:
        # Long runs of text as JSON objects: sizes that gain a digit, runs
        # cut every 2,048 bytes.
        args = ["--json"] + args
    attached = rng.random() < 0.01
    # A listing that cannot be written: standard output is a full disk.
    stdout_full = rng.random() < (0.05 if profile == "long" else 0.01)
    return {
        "seed": seed, "index": index, "profile": profile, "damaged": damaged,
        "rules": rules_data, "data": data, "args": args, "binary_name": name,
        "missing": missing, "attached": attached, "stdout_full": stdout_full,
        "pipe": pipe,
        "title": rng.choice(["Title of the rules", "", "T" * 256, "T" * 300]),
    }


# --- version 1: the computing additions -------------------------------------------
#
# Seeds that start with "x" (--seed x1) make cases of version-1 rule files
# that use expressions, LET, IF/ELSE, SWITCH/CASE/DEFAULT, CHECK, WHILE
# (expression), LABEL[i], COUNT() and SIZEOF(). The reference build of the
# main comparison (e21e47d) refuses version 1, so these cases are run
# against a newer build that reads it: later changes are checked on them.

LET, IF, ELSE, SWITCH, CASE, DEFAULT, CHECK = 41, 42, 43, 44, 45, 46, 47
FLAG_LEN_EXPR, FLAG_SIZE_EXPR, FLAG_KEEP, FLAG_MEASURE = 16, 32, 64, 128
OP_EXPR = 7
# Instruction codes of an expression program, in the order of the table.
(EX_CONST, EX_REF, EX_ITEM, EX_COUNT, EX_SIZEOF, EX_INDEX, EX_FILESIZE, EX_NEG,
 EX_BNOT, EX_LNOT, EX_MUL, EX_DIV, EX_MOD, EX_ADD, EX_SUB, EX_SHL, EX_SHR, EX_LT,
 EX_LE, EX_GT, EX_GE, EX_EQ, EX_NE, EX_BAND, EX_BXOR, EX_BOR, EX_AND, EX_OR,
 EX_BOOL) = range(29)
BINARY_OPS = [EX_MUL, EX_DIV, EX_MOD, EX_ADD, EX_SUB, EX_SHL, EX_SHR, EX_LT, EX_LE,
              EX_GT, EX_GE, EX_EQ, EX_NE, EX_BAND, EX_BXOR, EX_BOR]
X_FIELD_TYPES = [ASCII, TINY, SHORT, LONG, XTINY, XSHORT, XLONG, UTINY, USHORT,
                 ULONG, QUAD, UQUAD, XQUAD, SFLOAT]


class XRule:
    def __init__(self, rtype, label="."):
        self.type, self.label = rtype, label
        self.flags, self.len, self.size, self.next = 0, 1, 0, -1
        self.whileline = [0, 0, 0, 0, 0]


class XBuild:
    """The rules, programs and texts of one version-1 case as they grow."""

    def __init__(self, rng):
        self.rng = rng
        self.rules = []
        self.programs = []
        self.texts = []
        self.values = []   # rules whose values expressions may read
        self.repeated = []  # fields read more than once in a visit

    def program(self, code):
        # Jumps are built relative to their instruction; the file holds the
        # target's place in the program.
        code = [(op, i + ref, v) if op in (EX_AND, EX_OR) else (op, ref, v)
                for i, (op, ref, v) in enumerate(code)]
        self.programs.append(code)
        return len(self.programs) - 1

    def expr(self, depth, small=False):
        """A random expression as postfix code: [(op, ref, value), ...]."""
        rng = self.rng
        r = rng.random()
        if depth <= 0 or r < 0.35:
            return self.operand(small)
        if r < 0.45:
            return self.expr(depth - 1, small) + [(rng.choice([EX_NEG, EX_BNOT, EX_LNOT]), 0, 0)]
        if r < 0.55:
            left, right = self.expr(depth - 1, small), self.expr(depth - 1, small)
            op = rng.choice([EX_AND, EX_OR])
            return left + [(op, len(right) + 2, 0)] + right + [(EX_BOOL, 0, 0)]
        op = rng.choice(BINARY_OPS)
        right = self.operand(True) if op in (EX_SHL, EX_SHR) else self.expr(depth - 1, small)
        return self.expr(depth - 1, small) + right + [(op, 0, 0)]

    def operand(self, small):
        rng = self.rng
        r = rng.random()
        if r < 0.3 or not self.values:
            if small or rng.random() < 0.8:
                return [(EX_CONST, 0, rng.choice([0, 1, 2, 3, 4, 7, 8, 16, 255, 1000]))]
            return [(EX_CONST, 0, rng.choice([2 ** 31, 2 ** 32, 2 ** 63, 2 ** 64 - 1, 0x89504E47]))]
        if r < 0.65:
            return [(EX_REF, rng.choice(self.values), 0)]
        if r < 0.72:
            return [(EX_REF, rng.choice([65535, 65534]), 0)]
        if r < 0.77:
            return [(EX_INDEX, 0, 0)]
        if r < 0.8:
            return [(EX_FILESIZE, 0, 0)]
        if r < 0.9 and self.repeated:
            target = rng.choice(self.repeated)
            self.rules[target].flags |= FLAG_KEEP
            return self.operand(True) + [(EX_ITEM, target, 1)]
        target = rng.choice(self.values)
        self.rules[target].flags |= FLAG_MEASURE
        return [(rng.choice([EX_COUNT, EX_SIZEOF]), target, 0)]

    def count_program(self):
        """A count or size that mostly stays small: (e & 7) + 1 and the like."""
        rng = self.rng
        code = self.expr(2, small=True)
        if rng.random() < 0.85:
            code = code + [(EX_CONST, 0, rng.choice([3, 7, 15])), (EX_BAND, 0, 0)]
            if rng.random() < 0.7:
                code += [(EX_CONST, 0, 1), (EX_ADD, 0, 0)]
        return self.program(code)

    def add(self, rule):
        self.rules.append(rule)
        return len(self.rules) - 1

    def chain(self, depth, budget):
        """Rules of one level; returns their indices (the chain's order)."""
        rng = self.rng
        out = []
        for _ in range(rng.randint(1, 4)):
            if len(self.rules) >= budget:
                break
            out.append(self.one(depth, budget))
        return out

    def link(self, members):
        """Members chain to one another; the last one ends the chain."""
        for a, b in zip(members, members[1:]):
            self.rules[a].next = b
        if members:
            self.rules[members[-1]].next = -1

    def block(self, rtype, label, depth, budget):
        n = self.add(XRule(rtype, label))
        members = self.chain(depth - 1, budget) or [self.add(XRule(TINY, "F"))]
        self.link(members)
        return n, members

    def one(self, depth, budget):
        rng = self.rng
        r = rng.random()
        if depth <= 0 or r < 0.4:
            rtype = rng.choice(X_FIELD_TYPES)
            n = self.add(XRule(rtype, rng.choice(["A", "B", "LEN", "V", "N"]) + str(len(self.rules))))
            rule = self.rules[n]
            if rng.random() < 0.35:
                rule.len, rule.flags = self.count_program(), FLAG_LEN_EXPR
                self.repeated.append(n)
            elif rng.random() < 0.2:
                rule.len = rng.choice([2, 3, 5])
                self.repeated.append(n)
            if rng.random() < 0.15:
                rule.whileline = [OP_EXPR, 0, 0, self.program(self.expr(2)), 0]
            self.values.append(n)
            return n
        if r < 0.55:
            n = self.add(XRule(LET, rng.choice(["S", "T", "SUM"]) + str(len(self.rules))))
            rule = self.rules[n]
            rule.len, rule.flags, rule.size = self.program(self.expr(3)), FLAG_LEN_EXPR, n
            if rng.random() < 0.1:
                rule.flags |= rng.choice([FLAG_OMIT, FLAG_OMIT0])
            self.values.append(n)
            return n
        if r < 0.65:
            n = self.add(XRule(IF))
            rule = self.rules[n]
            rule.len, rule.flags = self.program(self.expr(2)), FLAG_LEN_EXPR
            members = self.chain(depth - 1, budget) or [self.add(XRule(TINY, "G"))]
            self.link(members)
            rule.size = -1
            if rng.random() < 0.5:
                e = self.add(XRule(ELSE))
                rule.size = e
                others = self.chain(depth - 1, budget) or [self.add(XRule(TINY, "H"))]
                self.link(others)
                self.rules[e].next = -1
            return n
        if r < 0.72:
            n = self.add(XRule(SWITCH))
            rule = self.rules[n]
            rule.len, rule.flags, rule.size = self.program(self.expr(2, small=True)), FLAG_LEN_EXPR, -1
            parts = []
            for k in range(rng.randint(1, 3)):
                default = k > 0 and rng.random() < 0.3
                c = self.add(XRule(DEFAULT if default else CASE))
                if not default:
                    values = [(EX_CONST, 0, v) for v in rng.sample(range(6), rng.randint(1, 3))]
                    self.rules[c].len, self.rules[c].flags = self.program(values), FLAG_LEN_EXPR
                members = self.chain(depth - 1, budget) if rng.random() < 0.8 else []
                self.link(members)
                self.rules[c].size = len(self.rules)
                parts.append(c)
                if default:
                    break
            self.link(parts)
            return n
        if r < 0.76:
            n = self.add(XRule(CHECK))
            rule = self.rules[n]
            rule.len, rule.flags = self.program(self.expr(2)), FLAG_LEN_EXPR
            self.texts.append(rng.choice(["Not a file of this kind", "bad \"magic\"", "x" * 200]))
            rule.size = len(self.texts) - 1
            return n
        if r < 0.8:
            return self.add(XRule(rng.choice([NEXT, BREAK, RESCIND, RETURN])))
        rtype_label = rng.choice(["REC", "ITEM", ".."])
        n, members = self.block(BLOCK, rtype_label + (str(len(self.rules)) if rtype_label != ".." else ""),
                                depth, budget)
        rule = self.rules[n]
        r = rng.random()
        if r < 0.5:
            rule.len, rule.flags = self.count_program(), FLAG_LEN_EXPR
        elif r < 0.7:
            rule.len = -1
            rule.whileline = [OP_EXPR, 0, 0, self.program(self.expr(2)), 0]
        rule.size = -1
        if rng.random() < 0.3:
            rule.size, rule.flags = self.count_program(), rule.flags | FLAG_SIZE_EXPR
        return n


def _fix_nexts(b, top):
    """Each rule's `next` past its members, where the builder left it for
    the chain; structures lead past their ends. `top` is the top level."""
    rules = b.rules
    b.link(top)
    rules[top[-1]].next = 0


def _exact(v):
    return str(v)


def x_rule_file_bytes(rng, b, order):
    lines = ["-1 X.RUL 1 %d %d" % (len(b.rules), order)]
    for r in b.rules:
        lines.append("%d %s %d %d %d %d" % (r.type, r.label, r.flags, r.len, r.size, r.next))
    for r in b.rules:
        lines.append(" ".join(str(x) for x in r.whileline))
    lines.append("X %d" % len(b.programs))
    for code in b.programs:
        lines.append(" ".join([str(len(code))] + ["%d %d %s" % (op, ref, _exact(v)) for op, ref, v in code]))
    lines.append("T %d" % len(b.texts))
    for t in b.texts:
        lines.append('"' + "".join(c if "!" <= c <= "~" and c not in '"\\' else "\\x%02X" % ord(c)
                                   for c in t) + '"')
    lines.append("N 0")
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def make_x_case(seed, index):
    """A case of the version-1 family (seeds starting with "x")."""
    rng = random.Random("%s:%d" % (seed, index))
    b = XBuild(rng)
    budget = rng.choice([6, 12, 30, 80])
    top = []
    while len(b.rules) < budget and (not top or rng.random() < 0.7):
        top.append(b.one(3, budget))
    _fix_nexts(b, top)
    rules = x_rule_file_bytes(rng, b, rng.choice([0, 1, -1]))
    data = binary_bytes(rng, rng.choice(["plain", "plain", "text"]))
    args = command_line(rng, len(data), "data.bin")
    if args and rng.random() < 0.3:
        args = [rng.choice(["--json", "--html", "-q"])] + args
    return {
        "seed": seed, "index": index, "profile": "x", "damaged": False,
        "rules": rules, "data": data, "args": args, "binary_name": "data.bin",
        "missing": False, "attached": False, "stdout_full": False, "pipe": False,
        "title": "",
    }
