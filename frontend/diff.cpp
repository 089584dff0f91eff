#include "frontend/diff.h"

#include <errno.h>
#include <stdlib.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <string_view>
#include <vector>

#include "frontend/each_file.h"
#include "frontend/frontend.h"
#include "interpreter/html/page.h"
#include "interpreter/html/report_pages.h"
#include "interpreter/output.h"
#include "interpreter/run_records.h"

namespace vexlor::frontend {
namespace {

// How far on an instance is looked for in the other file.
constexpr size_t kLookAhead = 64;

// Room kept in front of the bytes not yet taken, where a run record is
// expanded in place (ExpandAt): most records expand to a few dozen
// kilobytes; a longer one moves the bytes after it.
constexpr size_t kExpandRoom = 256 << 10;

// The lines of one listing, read as they come. The listing children write
// runs of values as records (run_records.h), which are taken as the lines
// they stand for.
struct LineReader {
  int fd;
  std::string buf;  // bytes [pos, end) not yet taken; buf grows, never shrinks
  size_t pos = kExpandRoom;
  size_t end = kExpandRoom;
  bool eof = false;
  long lines = 0;  // lines taken (passed-over stretches count as one)
  std::string expanded;  // a record's lines, while they are made
};

// Bytes read from a listing at a time.
constexpr size_t kReadChunk = 1 << 20;

// Reads once more into r.buf (its taken bytes dropped first); false at the
// listing's end.
bool ReadMore(LineReader& r) {
  if (r.eof) return false;
  if (r.buf.size() < kExpandRoom + (r.end - r.pos) + kReadChunk)
    r.buf.resize(kExpandRoom + (r.end - r.pos) + kReadChunk);
  if (r.pos != kExpandRoom) {
    memmove(r.buf.data() + kExpandRoom, r.buf.data() + r.pos, r.end - r.pos);
    r.end = kExpandRoom + (r.end - r.pos);
    r.pos = kExpandRoom;
  }
  for (;;) {
    ssize_t n = read(r.fd, r.buf.data() + r.end, kReadChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      r.eof = true;
      return false;
    }
    r.end += static_cast<size_t>(n);
    return true;
  }
}

// Puts the lines of the record at r.pos (its line end at `at`) in its
// place, so that they are the next bytes to take.
void ExpandAt(LineReader& r, size_t at) {
  r.expanded.clear();
  if (!ExpandRunRecord(r.buf.data() + r.pos, at - r.pos, r.expanded)) {
    // Not a record as written: the listing is taken to end here.
    r.end = r.pos;
    r.eof = true;
    return;
  }
  size_t n = r.expanded.size(), after = at + 1;
  if (n <= after) {
    memcpy(r.buf.data() + after - n, r.expanded.data(), n);
    r.pos = after - n;
    return;
  }
  std::string rest(r.buf, after, r.end - after);
  if (r.buf.size() < kExpandRoom + n + rest.size()) r.buf.resize(kExpandRoom + n + rest.size());
  memcpy(r.buf.data() + kExpandRoom, r.expanded.data(), n);
  memcpy(r.buf.data() + kExpandRoom + n, rest.data(), rest.size());
  r.pos = kExpandRoom;
  r.end = kExpandRoom + n + rest.size();
}

bool NextLine(LineReader& r, std::string& line) {
  size_t from = r.pos;
  for (;;) {
    const void* nl = memchr(r.buf.data() + from, '\n', r.end - from);
    if (nl != nullptr) {
      size_t at = static_cast<size_t>(static_cast<const char*>(nl) - r.buf.data());
      if (IsRunRecord(r.buf.data() + r.pos, at - r.pos)) {
        ExpandAt(r, at);
        from = r.pos;
        continue;
      }
      line.assign(r.buf, r.pos, at - r.pos);
      r.pos = at + 1;
      ++r.lines;
      return true;
    }
    // A last line without its end is not a line of the listing.
    size_t searched = r.end - r.pos;
    if (!ReadMore(r)) return false;
    from = r.pos + searched;
  }
}

// The raw JSON value of `key` in one line of the listing ("" when none).
std::string Raw(const std::string& line, const char* key) {
  std::string k = std::string("\"") + key + "\":";
  size_t at = line.find(k);
  if (at == std::string::npos) return "";
  size_t from = at + k.size(), to = from;
  if (to < line.size() && line[to] == '"') {
    for (++to; to < line.size() && line[to] != '"'; ++to)
      if (line[to] == '\\') ++to;
    ++to;
  } else {
    while (to < line.size() && line[to] != ',' && line[to] != '}') ++to;
  }
  return line.substr(from, to - from);
}

// The text of a JSON string as it is (escapes kept), without its quotes.
std::string Unquoted(const std::string& raw) {
  if (raw.size() >= 2 && raw.front() == '"') return raw.substr(1, raw.size() - 2);
  return raw;
}

// One entry of a listing: its path and offset, the value as the listing
// shows it, and what two entries are compared by (the line without its
// offset, the unit's own instance number left out).
struct Item {
  std::string path;
  std::string offset;
  std::string shown;
  std::string sig;
  bool field;
  long ordinal;  // the entry's number in its listing, from 0
};

// The entries of one top-level instance (a unit: its first path part, in
// one pass). A unit is held kUnitLines lines at a time: one longer than
// that is open, the rest of it still to be read, and it is compared where
// it stands (no look-ahead), piece by piece, so that memory stays flat
// however long an instance is (a REPEAT of one field is one instance).
struct Unit {
  std::string name;  // e.g. ROW[3]
  std::string base;  // e.g. pass 0 ROW
  std::vector<std::string> lines;  // as read
  std::vector<Item> items;         // made from them when needed (Parse)
  long first = 0;                  // the ordinal of its first entry held
  bool started = false;            // its name and base are known
  bool open = false;               // more of its lines are still to be read
};

constexpr size_t kUnitLines = 1024;

struct Side {
  LineReader in;
  std::deque<Unit> units;
  std::string pending;  // a line read that starts the next unit
  bool has_pending = false;
  bool done = false;
  long entries = 0;  // entries read into units so far (on the page only:
                     // without it the stretches passed over are not counted)
};

// Reads up to kUnitLines more lines of the unit `u` (a new one when not
// started) from `s`, up to the line that starts the next unit; `u.open`
// says whether more of it is left. False when no line was read.
bool ReadLines(Side& s, Unit& u) {
  std::string line;
  size_t read = 0;
  u.open = false;
  for (;;) {
    if (s.has_pending) {
      line.swap(s.pending);
      s.has_pending = false;
    } else if (!NextLine(s.in, line)) {
      s.done = true;
      break;
    }
    std::string path = Unquoted(Raw(line, "path"));
    if (path.empty()) continue;  // the header and the end line
    std::string pass = Raw(line, "pass");
    size_t dot = path.find('.');
    std::string name = path.substr(0, dot);
    std::string base = pass + " " + name.substr(0, name.find('['));
    if (u.started && (name != u.name || base != u.base || read == kUnitLines)) {
      u.open = read == kUnitLines && name == u.name && base == u.base;
      s.pending.swap(line);
      s.has_pending = true;
      break;
    }
    if (!u.started) {
      u.name = name;
      u.base = base;
      u.first = s.entries;
      u.started = true;
    }
    u.lines.push_back(std::move(line));
    ++s.entries;
    ++read;
  }
  return read > 0;
}

// Reads the next unit of `s` into its queue; false at the listing's end.
bool ReadUnit(Side& s) {
  Unit u;
  if (!ReadLines(s, u)) return false;
  s.units.push_back(std::move(u));
  return true;
}

// The entries of `u`, made from its lines once.
Unit& Parse(Unit& u) {
  const std::string& name = u.name;
  const std::string& base = u.base;
  for (size_t n = u.items.size(); n < u.lines.size(); ++n) {
    const std::string& line = u.lines[n];
    std::string path = Unquoted(Raw(line, "path"));
    Item it;
    it.ordinal = u.first + static_cast<long>(u.items.size());
    it.path = path;
    it.offset = Raw(line, "offset");
    it.shown = Raw(line, "shown");
    if (it.shown.empty()) it.shown = Raw(line, "text");
    if (it.shown.empty()) it.shown = Raw(line, "value");
    std::string type = Unquoted(Raw(line, "type"));
    it.field = type != "RECORD" && type != "END";
    // What is compared: the line less its offset and its unit's number.
    std::string sig = line;
    size_t o = sig.find("\"offset\":");
    if (o != std::string::npos) {
      size_t e = sig.find(',', o);
      sig.erase(o, e == std::string::npos ? std::string::npos : e + 1 - o);
    }
    size_t p = sig.find("\"path\":\"" + name);
    if (p != std::string::npos) sig.replace(p + 8, name.size(), base);
    size_t x = sig.find("\"index\":[");
    if (x != std::string::npos) {
      size_t d = x + 9, e = d;
      while (e < sig.size() && sig[e] >= '0' && sig[e] <= '9') ++e;
      sig.erase(d, e - d);
    }
    it.sig = std::move(sig);
    u.items.push_back(std::move(it));
  }
  return u;
}

// Has at least `n` units queued, or all that are left; an open unit is
// the last one queued.
void Fill(Side& s, size_t n) {
  while (s.units.size() < n && !s.done && (s.units.empty() || !s.units.back().open) &&
         ReadUnit(s)) {
  }
}

// Drops the first `used` entries of the open unit `u` (the front unit of
// `s`) and reads its next lines.
void ReadOn(Side& s, Unit& u, size_t used) {
  u.lines.erase(u.lines.begin(), u.lines.begin() + static_cast<long>(used));
  u.items.erase(u.items.begin(), u.items.begin() + static_cast<long>(used));
  u.first += static_cast<long>(used);
  ReadLines(s, u);
  Parse(u);
}

bool SameUnit(Unit& a, Unit& b) {
  if (a.open || b.open) return false;
  if (a.base != b.base || a.lines.size() != b.lines.size()) return false;
  if (a.lines == b.lines) return true;
  Parse(a);
  Parse(b);
  for (size_t i = 0; i < a.items.size(); ++i)
    if (a.items[i].sig != b.items[i].sig) return false;
  return true;
}

// ---- The same stretches, passed over as bytes.
//
// Where both listings go on with the same lines, which is most of two files
// that differ in a few values, the units there would only be read, found
// equal and dropped. With no unit queued, the two listings are compared as
// bytes instead, and the whole lines they have in common are passed over
// up to the start of the last unit among them (which the line after may
// still belong to); the units passed over are exactly the equal heads the
// units' comparison would have dropped, so what is written is the same.

// The unit a line belongs to: the first part of its path and its pass
// (the line's own text; empty for a line without a path).
std::string_view UnitKey(const char* p, size_t n, std::string_view* pass) {
  std::string_view line(p, n);
  size_t at = line.find("\"path\":\"");
  *pass = std::string_view();
  if (at == std::string_view::npos) return std::string_view();
  size_t from = at + 8, to = from;
  while (to < n && line[to] != '.' && line[to] != '"') {
    if (line[to] == '\\') ++to;
    ++to;
  }
  size_t q = line.find("\"pass\":");
  if (q != std::string_view::npos) {
    size_t e = q + 7;
    while (e < n && line[e] != ',' && line[e] != '}') ++e;
    *pass = line.substr(q + 7, e - q - 7);
  }
  return line.substr(from, (to < n ? to : n) - from);
}

// Puts back the line that starts a side's next unit (ReadUnit took it);
// false when it is no longer in the buffer as it was.
bool PutBack(Side& s) {
  if (!s.has_pending) return true;
  size_t n = s.pending.size() + 1;
  if (s.in.pos < n || s.in.buf.compare(s.in.pos - n, n - 1, s.pending) != 0 ||
      s.in.buf[s.in.pos - 1] != '\n')
    return false;
  s.in.pos -= n;
  --s.in.lines;
  s.has_pending = false;
  s.pending.clear();
  return true;
}

// The length of the bytes a and b have in common at their start.
size_t CommonStart(const char* a, const char* b, size_t n) {
  constexpr size_t kBlock = 4096;
  size_t i = 0;
  while (i + kBlock <= n && memcmp(a + i, b + i, kBlock) == 0) i += kBlock;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// What two listings have at hand when each has read on to a megabyte (or
// its end): the bytes of a, as many as the shorter holds, and how many of
// them b starts with too.
struct AtHand {
  const char* p;
  size_t n;
  size_t common;
};
AtHand ReadBoth(LineReader& a, LineReader& b) {
  constexpr size_t kWant = 1 << 20;
  while (a.end - a.pos < kWant && ReadMore(a)) {
  }
  while (b.end - b.pos < kWant && ReadMore(b)) {
  }
  size_t na = a.end - a.pos, nb = b.end - b.pos;
  size_t n = na < nb ? na : nb;
  const char* pa = a.buf.data() + a.pos;
  return {pa, n, CommonStart(pa, b.buf.data() + b.pos, n)};
}

// The unit of a line, with its pass, as one string.
std::string UnitOf(const char* p, size_t n) {
  std::string_view pass;
  std::string key(UnitKey(p, n, &pass));
  key += '\n';
  key += pass;
  return key;
}

// The units of the first and of the last entry of a line p[0, n): a run
// record's values may belong to many units, any other line's to one. A
// record that cannot be read gets two that no line has.
void LineUnits(const char* p, size_t n, std::string& first, std::string& last) {
  if (!IsRunRecord(p, n)) {
    first = last = UnitOf(p, n);
    return;
  }
  uint32_t values = RunRecordValues(p, n);
  std::string lines;
  if (values == 0 || !ExpandRunRecord(p, n, lines, 0, 1) ||
      !ExpandRunRecord(p, n, lines, values - 1, values)) {
    first = "\x01";
    last = "\x02";
    return;
  }
  size_t nl = lines.find('\n');
  first = UnitOf(lines.data(), nl);
  last = UnitOf(lines.data() + nl + 1, lines.size() - nl - 2);
}

// The start of the unit that the whole lines in p[0, end) end with (end
// just after a line's end): where the run of lines of the last one's unit
// begins, or 0 when it runs back to p. A record's entries are not split:
// where the last unit begins inside a record, it is the start of the
// unit of the record's first entry.
size_t LastUnitStart(const char* p, size_t end) {
  auto line_start = [p](size_t e) {  // e: just after a line's end
    const void* nl = e >= 2 ? memrchr(p, '\n', e - 1) : nullptr;
    return nl ? static_cast<size_t>(static_cast<const char*>(nl) - p) + 1 : 0;
  };
  size_t start = line_start(end);
  std::string first, last;
  LineUnits(p + start, end - 1 - start, first, last);
  std::string key = first;
  while (start > 0) {
    size_t before = line_start(start);
    LineUnits(p + before, start - 1 - before, first, last);
    if (last != key) break;
    if (first != key) return before;  // the unit begins inside that record
    start = before;
  }
  return start;
}

// The entries of the whole lines in p[0, n): a record's values each.
long CountEntries(const char* p, size_t n) {
  long entries = 0;
  for (const char* q = p; q < p + n;) {
    const char* nl = static_cast<const char*>(memchr(q, '\n', static_cast<size_t>(p + n - q)));
    if (nl == nullptr) break;
    size_t len = static_cast<size_t>(nl - q);
    entries += IsRunRecord(q, len) ? RunRecordValues(q, len) : 1;
    q = nl + 1;
  }
  return entries;
}

// Passes both listings over the `upto` bytes they have in common at hand;
// their entries, counted on both sides when `count` (the page numbers
// them), or 0.
long PassOverBoth(Side& sa, Side& sb, size_t upto, bool count) {
  long entries = count ? CountEntries(sa.in.buf.data() + sa.in.pos, upto) : 0;
  sa.entries += entries;
  sb.entries += entries;
  sa.in.pos += upto;
  sb.in.pos += upto;
  return entries;
}

// Passes over the units both listings start with, line for line the same;
// true when it passed over any. The entries passed over are counted when
// `count` (the page numbers them).
bool SkipSame(Side& sa, Side& sb, bool count) {
  if (!sa.units.empty() || !sb.units.empty() || sa.done || sb.done) return false;
  // Not before the first unit: the header lines come first.
  if (sa.in.lines == 0 || sb.in.lines == 0) return false;
  if (!PutBack(sa) || !PutBack(sb)) return false;
  bool skipped = false;
  for (;;) {
    LineReader& a = sa.in;
    LineReader& b = sb.in;
    const auto [pa, n, common] = ReadBoth(a, b);
    const void* nl = common > 0 ? memrchr(pa, '\n', common) : nullptr;
    if (nl == nullptr) return skipped;
    size_t end = static_cast<size_t>(static_cast<const char*>(nl) - pa) + 1;
    size_t upto = LastUnitStart(pa, end);
    if (upto == 0) return skipped;
    PassOverBoth(sa, sb, upto, count);
    ++a.lines;
    ++b.lines;
    skipped = true;
    // A difference among the bytes at hand: the units' comparison goes on
    // from the unit it is in.
    if (common < n || a.eof || b.eof) return true;
  }
}

// Writes the differences, and counts them. On the page (`page`) the JSON
// objects also carry each entry's number in its listing ("i_a", "i_b"),
// which is its number in the page's model, and no '<', so that no text
// can end the block they stand in.
struct Writer {
  const char* a;
  const char* b;
  bool json;
  bool page = false;
  int context;
  long differences = 0;
  std::string hunk;              // the unit whose heading was written last
  std::deque<std::string> before;  // unchanged lines not yet written
  int after = 0;                 // unchanged lines still to write

  void Emit(std::string text) {
    if (page) {
      for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at))
        text.replace(at, 1, "\\u003C");
    }
    fputs(text.c_str(), stdout);
  }
  void Heading(const std::string& unit) {
    if (json) return;
    if (differences == 0) printf("--- %s\n+++ %s\n", a, b);
    if (hunk != unit) printf("@@ %s @@\n", unit.c_str());
    hunk = unit;
  }
  void Line(char mark, const Item& it) {
    printf("%c%s %s (offset %s)\n", mark, it.path.c_str(), it.shown.c_str(),
           it.offset.c_str());
  }
  static std::string Value(const Item& x) { return x.shown.empty() ? "null" : x.shown; }
  std::string Ordinal(const char* key, const Item& x) const {
    return page ? std::string(",\"") + key + "\":" + std::to_string(x.ordinal) : "";
  }
  void Same(const std::string& unit, const Item& x) {
    if (json || context == 0 || !x.field) return;
    std::string text = " " + x.path + " " + x.shown + " (offset " + x.offset + ")";
    if (after > 0) {
      if (hunk != unit) printf("@@ %s @@\n", unit.c_str());
      hunk = unit;
      puts(text.c_str());
      --after;
      return;
    }
    before.push_back(text);
    if (before.size() > static_cast<size_t>(context)) before.pop_front();
  }
  void Flush() {
    for (const std::string& t : before) puts(t.c_str());
    before.clear();
    after = context;
  }
  void Changed(const std::string& unit, const Item& x, const Item& y) {
    Heading(unit);
    ++differences;
    if (json) {
      Emit("{\"op\":\"changed\",\"path\":\"" + y.path + "\",\"a\":" + Value(x) +
           ",\"b\":" + Value(y) + ",\"offset_a\":" + x.offset + ",\"offset_b\":" + y.offset +
           Ordinal("i_a", x) + Ordinal("i_b", y) + "}\n");
      return;
    }
    Flush();
    Line('-', x);
    Line('+', y);
  }
  void OneSide(const std::string& unit, const Item& x, bool added) {
    if (!x.field) return;
    Heading(unit);
    ++differences;
    if (json) {
      const char* side = added ? "b" : "a";
      Emit(std::string("{\"op\":\"") + (added ? "added" : "removed") + "\",\"path\":\"" +
           x.path + "\",\"" + side + "\":" + Value(x) + ",\"offset_" + side + "\":" + x.offset +
           Ordinal(added ? "i_b" : "i_a", x) + "}\n");
      return;
    }
    Flush();
    Line(added ? '+' : '-', x);
  }
};

// Every entry of the front unit of `s`, written as added or removed.
void WriteUnit(Writer& w, Side& s, bool added) {
  Unit& u = s.units.front();
  Parse(u);
  for (;;) {
    for (const Item& it : u.items) w.OneSide(u.name, it, added);
    if (!u.open) break;
    ReadOn(s, u, u.items.size());
  }
  s.units.pop_front();
}

// Passes over the rest of two open units (the front ones of their sides,
// of one name and pass) where both go on line for line the same: first
// the entries held, when they are the same lines; then, as bytes, the
// whole lines and records of the unit that both listings go on with. Such
// entries would only be found the same, one by one. `i` and `j` are the
// entries of a and b taken so far; the entries passed over are counted
// when `count` (the page numbers them).
void SkipSameInUnit(Side& sa, Side& sb, Unit& a, Unit& b, size_t& i, size_t& j, bool count) {
  size_t left = a.items.size() - i;
  if (left != b.items.size() - j) return;
  for (size_t k = 0; k < left; ++k)
    if (a.lines[i + k] != b.lines[j + k]) return;
  i = a.items.size();
  j = b.items.size();
  if (!PutBack(sa) || !PutBack(sb)) return;
  std::string key = a.name + '\n' + a.base.substr(0, a.base.find(' '));
  std::string first, last;
  for (;;) {
    LineReader& ra = sa.in;
    LineReader& rb = sb.in;
    const auto [pa, n, common] = ReadBoth(ra, rb);
    size_t upto = 0;
    bool other = false;  // a line of another unit came
    for (;;) {
      const char* nl = static_cast<const char*>(memchr(pa + upto, '\n', common - upto));
      if (nl == nullptr) break;
      size_t len = static_cast<size_t>(nl - (pa + upto));
      LineUnits(pa + upto, len, first, last);
      other = first != key || last != key;
      if (other) break;
      upto += len + 1;
    }
    if (upto == 0) return;
    long entries = PassOverBoth(sa, sb, upto, count);
    a.first += entries;
    b.first += entries;
    if (other || common < n || ra.eof || rb.eof) return;
  }
}

// The front units of two sides, of the same name and pass: their entries
// aligned by path. An open unit is read on while fewer entries than the
// look-ahead needs are left of it.
void DiffUnits(Writer& w, Side& sa, Side& sb) {
  Unit& a = sa.units.front();
  Unit& b = sb.units.front();
  Parse(a);
  Parse(b);
  size_t i = 0, j = 0;
  for (;;) {
    // Unchanged values are not written without -U.
    if (w.context == 0 && a.open && b.open && a.items.size() - i <= kLookAhead + 1 &&
        b.items.size() - j <= kLookAhead + 1)
      SkipSameInUnit(sa, sb, a, b, i, j, w.page);
    if (a.open && a.items.size() - i <= kLookAhead + 1) {
      ReadOn(sa, a, i);
      i = 0;
    }
    if (b.open && b.items.size() - j <= kLookAhead + 1) {
      ReadOn(sb, b, j);
      j = 0;
    }
    if (i == a.items.size() && j == b.items.size()) break;
    if (i == a.items.size()) {
      w.OneSide(b.name, b.items[j++], true);
      continue;
    }
    if (j == b.items.size()) {
      w.OneSide(a.name, a.items[i++], false);
      continue;
    }
    const Item& x = a.items[i];
    const Item& y = b.items[j];
    std::string px = x.path.substr(a.name.size()), py = y.path.substr(b.name.size());
    if (px == py) {
      if (x.sig == y.sig)
        w.Same(b.name, y);
      else if (x.field || y.field)
        w.Changed(b.name, x, y);
      ++i, ++j;
      continue;
    }
    // The path of x further on in b: what comes before it was added.
    size_t k = j + 1;
    while (k < b.items.size() && k - j <= kLookAhead &&
           b.items[k].path.substr(b.name.size()) != px)
      ++k;
    if (k < b.items.size() && k - j <= kLookAhead) {
      while (j < k) w.OneSide(b.name, b.items[j++], true);
    } else {
      w.OneSide(a.name, a.items[i++], false);
    }
  }
  sa.units.pop_front();
  sb.units.pop_front();
}

// The lines of a listing child's view page, read as they come.
struct PageReader {
  int fd;
  std::string buf;
  bool eof = false;
};

// Reads on until `marker` is in r.buf; false at the end of the page.
bool ReadUntil(PageReader& r, const std::string& marker, size_t* at) {
  for (;;) {
    size_t found = r.buf.find(marker);
    if (found != std::string::npos) {
      *at = found;
      return true;
    }
    if (r.eof) return false;
    char chunk[65536];
    ssize_t n = read(r.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      r.eof = true;
      continue;
    }
    r.buf.append(chunk, static_cast<size_t>(n));
  }
}

// Copies the text of the page's block that follows `open` (a model or the
// bytes) up to `end` to standard output, leaving out each `end` + `more`
// between the pieces of a block. Neither block holds a '<' of its own: the
// model keeps '<' out and the bytes are base64. Only what is left after it
// stays in r.buf.
void CopyBlock(PageReader& r, const std::string& open, const std::string& end,
               const std::string& more = "") {
  size_t at;
  if (!ReadUntil(r, open, &at)) return;
  r.buf.erase(0, at + open.size());
  for (;;) {
    size_t found = r.buf.find(end);
    if (found != std::string::npos && !more.empty() &&
        r.buf.size() < found + end.size() + more.size() && !r.eof) {
      // Not yet known whether another piece follows.
      found = std::string::npos;
    }
    if (found != std::string::npos) {
      fwrite(r.buf.data(), 1, found, stdout);
      bool piece = !more.empty() && r.buf.compare(found + end.size(), more.size(), more) == 0;
      r.buf.erase(0, found + end.size() + (piece ? more.size() : 0));
      if (piece) continue;
      return;
    }
    // All but what could be the start of the end tag and the next piece's.
    size_t tail = end.size() + more.size();
    size_t keep = r.buf.size() < tail ? r.buf.size() : tail - 1;
    fwrite(r.buf.data(), 1, r.buf.size() - keep, stdout);
    r.buf.erase(0, r.buf.size() - keep);
    if (r.eof) return;
    char chunk[65536];
    ssize_t n = read(r.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) r.eof = true;
    else r.buf.append(chunk, static_cast<size_t>(n));
  }
}

// One side of the diff page: the file's view page made by a listing child
// (schema 2, as the differences were aligned by), its model and bytes
// copied into the page after `before_model` and `before_bytes`. The
// child's messages are those of the listing already made, so they are
// left out.
void PageSide(const std::string& rules, const FileRequest& request, const char* name,
              std::string_view before_model, std::string_view before_bytes) {
  FileRequest view = request;
  view.kind = SINK_HTML;
  view.schema = 2;
  fflush(stderr);
  int saved = dup(2), none = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (none >= 0) dup2(none, 2);
  PageReader r;
  pid_t pid = StartListing(rules, view, name, &r.fd);
  if (saved >= 0) {
    dup2(saved, 2);
    close(saved);
  }
  if (none >= 0) close(none);
  fwrite(before_model.data(), 1, before_model.size(), stdout);
  CopyBlock(r, "<script type=\"text/plain\" id=\"model\">", "</script>");
  fwrite(before_bytes.data(), 1, before_bytes.size(), stdout);
  // The view page's bytes come in pieces; the diff page holds them in one.
  CopyBlock(r, "<template id=\"bytes\">", "</template>", "<template class=\"bytes\">");
  // The rest of the child's page is not needed.
  char chunk[65536];
  while (read(r.fd, chunk, sizeof chunk) > 0) {
  }
  close(r.fd);
  Wait(pid);
}

// The diff page's head, up to its block of differences.
void PageHead(const char* a, const char* b) {
  std::string title = std::string("Differences of ") + a + " and " + b, text;
  static Output o;
  InitOutput(o, -1, &text);
  PageTitle(o, title.c_str());
  FlushOutput(o);
  fwrite(kDiffPageParts[0].data(), 1, kDiffPageParts[0].size(), stdout);
  fwrite(text.data(), 1, text.size(), stdout);
  fwrite(kDiffPageParts[1].data(), 1, kDiffPageParts[1].size(), stdout);
}

}  // namespace

int DiffFiles(const std::string& rules, const FileRequest& request, const char* a,
              const char* b, bool json, int context) {
  FileRequest listing = request;
  listing.kind = SINK_JSON;
  listing.schema = 2;
  // Runs of values come as records, compared as they stand and expanded
  // only where the listings differ; the tests compare both ways.
  listing.run_records = getenv("VEXLOR_DIFF_BY_LINES") == nullptr;
  Side sa, sb;
  pid_t pa = StartListing(rules, listing, a, &sa.in.fd);
  pid_t pb = StartListing(rules, listing, b, &sb.in.fd);
  // Pipes of a megabyte: fewer switches between a listing and this
  // process (the size is only asked for; the system may give less).
  fcntl(sa.in.fd, F_SETPIPE_SZ, 1 << 20);
  fcntl(sb.in.fd, F_SETPIPE_SZ, 1 << 20);
  Writer w;
  w.a = a;
  w.b = b;
  w.json = json;
  w.context = context;
  // The page: the differences as JSON Lines, then both files' views.
  if (request.kind == SINK_HTML) {
    w.json = w.page = true;
    w.context = 0;
    PageHead(a, b);
  }
  for (;;) {
    // Unchanged values are not written without -U: the stretches both
    // listings have in common can be passed over whole.
    if (w.context == 0) SkipSame(sa, sb, w.page);
    Fill(sa, 1);
    Fill(sb, 1);
    if (sa.units.empty() && sb.units.empty()) break;
    if (sa.units.empty() || sb.units.empty()) {
      Side& s = sa.units.empty() ? sb : sa;
      WriteUnit(w, s, &s == &sb);
      continue;
    }
    Unit& x = sa.units.front();
    Unit& y = sb.units.front();
    if (x.open || y.open) {
      // Too long to be looked for further on: compared where it stands.
      if (x.base == y.base)
        DiffUnits(w, sa, sb);
      else
        WriteUnit(w, sa, false);
      continue;
    }
    if (SameUnit(x, y)) {
      if (context > 0)
        for (const Item& it : Parse(y).items) w.Same(y.name, it);
      sa.units.pop_front();
      sb.units.pop_front();
      continue;
    }
    // An instance equal to one a little further on in the other file: the
    // ones between were added (or removed).
    Fill(sb, kLookAhead + 1);
    size_t k = 1;
    while (k < sb.units.size() && !SameUnit(x, sb.units[k])) ++k;
    if (k < sb.units.size()) {
      for (size_t n = 0; n < k; ++n) WriteUnit(w, sb, true);
      continue;
    }
    Fill(sa, kLookAhead + 1);
    k = 1;
    while (k < sa.units.size() && !SameUnit(sa.units[k], y)) ++k;
    if (k < sa.units.size()) {
      for (size_t n = 0; n < k; ++n) WriteUnit(w, sa, false);
      continue;
    }
    if (x.base == y.base)
      DiffUnits(w, sa, sb);
    else
      WriteUnit(w, sa, false);
  }
  close(sa.in.fd);
  close(sb.in.fd);
  int ca = Wait(pa), cb = Wait(pb);
  if (w.page) {
    PageSide(rules, request, a, kDiffPageParts[2], kDiffPageParts[3]);
    PageSide(rules, request, b, kDiffPageParts[4], kDiffPageParts[5]);
    fwrite(kDiffPageParts[6].data(), 1, kDiffPageParts[6].size(), stdout);
  }
  fflush(stdout);
  bool trouble = !WIFEXITED(ca) || WEXITSTATUS(ca) != 0 || !WIFEXITED(cb) ||
                 WEXITSTATUS(cb) != 0 || ferror(stdout);
  if (trouble) return 2;
  return w.differences > 0 ? 1 : 0;
}

}  // namespace vexlor::frontend
