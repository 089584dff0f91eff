#include "frontend/diff.h"

#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <vector>

#include "frontend/each_file.h"
#include "frontend/frontend.h"

namespace vexlor::frontend {
namespace {

// How far on an instance is looked for in the other file.
constexpr size_t kLookAhead = 64;

// The lines of one listing, read as they come.
struct LineReader {
  int fd;
  std::string buf;
  size_t pos = 0;
  bool eof = false;
};

bool NextLine(LineReader& r, std::string& line) {
  for (;;) {
    size_t nl = r.buf.find('\n', r.pos);
    if (nl != std::string::npos) {
      line.assign(r.buf, r.pos, nl - r.pos);
      r.pos = nl + 1;
      return true;
    }
    if (r.eof) return false;
    r.buf.erase(0, r.pos);
    r.pos = 0;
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
};

// The entries of one top-level instance (a unit: its first path part, in
// one pass).
struct Unit {
  std::string name;  // e.g. ROW[3]
  std::string base;  // e.g. pass 0 ROW
  std::vector<std::string> lines;  // as read
  std::vector<Item> items;         // made from them when needed (Parse)
  bool parsed = false;
};

struct Side {
  LineReader in;
  std::deque<Unit> units;
  std::string pending;  // a line read that starts the next unit
  bool has_pending = false;
  bool done = false;
};

// Reads the next unit of `s` into its queue; false at the listing's end.
bool ReadUnit(Side& s) {
  std::string line;
  Unit u;
  bool any = false;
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
    if (any && (name != u.name || base != u.base)) {
      s.pending.swap(line);
      s.has_pending = true;
      break;
    }
    if (!any) {
      u.name = name;
      u.base = base;
      any = true;
    }
    u.lines.push_back(std::move(line));
  }
  if (!any) return false;
  s.units.push_back(std::move(u));
  return true;
}

// The entries of `u`, made from its lines once.
Unit& Parse(Unit& u) {
  if (u.parsed) return u;
  u.parsed = true;
  const std::string& name = u.name;
  const std::string& base = u.base;
  for (const std::string& line : u.lines) {
    std::string path = Unquoted(Raw(line, "path"));
    Item it;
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

// Has at least `n` units queued, or all that are left.
void Fill(Side& s, size_t n) {
  while (s.units.size() < n && !s.done && ReadUnit(s)) {
  }
}

bool SameUnit(Unit& a, Unit& b) {
  if (a.base != b.base || a.lines.size() != b.lines.size()) return false;
  if (a.lines == b.lines) return true;
  Parse(a);
  Parse(b);
  for (size_t i = 0; i < a.items.size(); ++i)
    if (a.items[i].sig != b.items[i].sig) return false;
  return true;
}

// Writes the differences, and counts them.
struct Writer {
  const char* a;
  const char* b;
  bool json;
  int context;
  long differences = 0;
  std::string hunk;              // the unit whose heading was written last
  std::deque<std::string> before;  // unchanged lines not yet written
  int after = 0;                 // unchanged lines still to write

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
      printf("{\"op\":\"changed\",\"path\":\"%s\",\"a\":%s,\"b\":%s,\"offset_a\":%s,"
             "\"offset_b\":%s}\n",
             y.path.c_str(), x.shown.empty() ? "null" : x.shown.c_str(),
             y.shown.empty() ? "null" : y.shown.c_str(), x.offset.c_str(), y.offset.c_str());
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
      printf("{\"op\":\"%s\",\"path\":\"%s\",\"%s\":%s,\"offset_%s\":%s}\n",
             added ? "added" : "removed", x.path.c_str(), added ? "b" : "a",
             x.shown.empty() ? "null" : x.shown.c_str(), added ? "b" : "a", x.offset.c_str());
      return;
    }
    Flush();
    Line(added ? '+' : '-', x);
  }
};

// Two units of the same name and pass: their entries aligned by path.
void DiffUnits(Writer& w, Unit& a, Unit& b) {
  Parse(a);
  Parse(b);
  size_t i = 0, j = 0;
  while (i < a.items.size() || j < b.items.size()) {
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
}

}  // namespace

int DiffFiles(const std::string& rules, const FileRequest& request, const char* a,
              const char* b, bool json, int context) {
  FileRequest listing = request;
  listing.kind = SINK_JSON;
  listing.schema = 2;
  Side sa, sb;
  pid_t pa = StartListing(rules, listing, a, &sa.in.fd);
  pid_t pb = StartListing(rules, listing, b, &sb.in.fd);
  Writer w;
  w.a = a;
  w.b = b;
  w.json = json;
  w.context = context;
  for (;;) {
    Fill(sa, 1);
    Fill(sb, 1);
    if (sa.units.empty() && sb.units.empty()) break;
    if (sa.units.empty() || sb.units.empty()) {
      Side& s = sa.units.empty() ? sb : sa;
      for (const Item& it : Parse(s.units.front()).items)
        w.OneSide(s.units.front().name, it, &s == &sb);
      s.units.pop_front();
      continue;
    }
    Unit& x = sa.units.front();
    Unit& y = sb.units.front();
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
      for (size_t n = 0; n < k; ++n) {
        for (const Item& it : Parse(sb.units.front()).items) w.OneSide(sb.units.front().name, it, true);
        sb.units.pop_front();
      }
      continue;
    }
    Fill(sa, kLookAhead + 1);
    k = 1;
    while (k < sa.units.size() && !SameUnit(sa.units[k], y)) ++k;
    if (k < sa.units.size()) {
      for (size_t n = 0; n < k; ++n) {
        for (const Item& it : Parse(sa.units.front()).items)
          w.OneSide(sa.units.front().name, it, false);
        sa.units.pop_front();
      }
      continue;
    }
    if (x.base == y.base) {
      DiffUnits(w, x, y);
      sa.units.pop_front();
      sb.units.pop_front();
    } else {
      for (const Item& it : Parse(x).items) w.OneSide(x.name, it, false);
      sa.units.pop_front();
    }
  }
  close(sa.in.fd);
  close(sb.in.fd);
  int ca = Wait(pa), cb = Wait(pb);
  fflush(stdout);
  bool trouble = !WIFEXITED(ca) || WEXITSTATUS(ca) != 0 || !WIFEXITED(cb) ||
                 WEXITSTATUS(cb) != 0 || ferror(stdout);
  if (trouble) return 2;
  return w.differences > 0 ? 1 : 0;
}

}  // namespace vexlor::frontend
