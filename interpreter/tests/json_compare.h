// Checks a JSON Lines listing against the text listing of the same run,
// entry by entry: every line parses as one JSON object, the header and end
// lines are where they belong, and each value, text run and RECORD matches
// the text listing's line (label, instance number, nesting, value text,
// and the offset wherever the text shows one). Shared by the JSON tests
// over the end-to-end tables and over the shipped rule files.
#ifndef VEXLOR_INTERPRETER_TESTS_JSON_COMPARE_H_
#define VEXLOR_INTERPRETER_TESTS_JSON_COMPARE_H_

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "interpreter/json_text.h"

namespace vexlor::test {

/// The code points of a UTF-8 string, each below 0x100 taken as one byte:
/// the file bytes of an ASCII object's "text". Sets `ok` to false when a
/// code point is above U+00FF.
inline std::string BytesOfText(const std::string& utf8, bool* ok) {
  std::string bytes;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      bytes += static_cast<char>(((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F));
      ++i;
    } else {
      *ok = false;
    }
  }
  return bytes;
}

/// A decoded text (UTF8, UTF16LE, UTF16BE) as the text listing quotes it,
/// without the quotes: \" and \\ escaped, control characters as \xNN,
/// U+0080 to U+009F as \u00NN, other characters as they are. Sets
/// `exact` to false when the text holds U+FFFD, which stands for bytes the
/// text listing shows one by one.
inline std::string QuotedUnicode(const std::string& utf8, bool* exact) {
  std::string shown;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char hex[8];
    if (c == '"' || c == '\\') {
      shown += '\\';
      shown += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else if (c == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      snprintf(hex, sizeof hex, "\\u00%02X", 0x40 + (utf8[++i] & 0x3F));
      shown += hex;
    } else {
      if (utf8.compare(i, 3, "\xEF\xBF\xBD") == 0) *exact = false;
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

/// A label of the text listing as the JSON listing's path holds it: valid
/// UTF-8 as it is, other bytes as U+0080 to U+00FF.
inline std::string LabelAsJson(const std::string& label) {
  std::string escaped(label.size() * kJsonByteMax + 2, '\0');
  size_t n = JsonName(&escaped[1], escaped.size() - 2, label.c_str());
  escaped[0] = '"';
  escaped.resize(n + 1);
  escaped += '"';
  return nlohmann::json::parse(escaped).get<std::string>();
}

/// One value line or block label line of the text listing.
struct TextEntry {
  int depth;
  std::string name;
  long instance;       // -1: the line shows no instance number
  std::string value;   // "" for a block's label line
  long long offset;    // the .OFFSET line just before it, else -1
  size_t line;         // 1-based, for messages
  // The AT visits' jumps marked before it, in order: true for a return
  // ("(back)"), false for a jump to a visit ("(AT)").
  std::vector<bool> jumps;
};

struct TextListing {
  std::string file, order;
  std::vector<TextEntry> entries;
  std::vector<bool> jumps_after;  // the jumps after the last line
};

/// Splits "NAME(07)" into NAME and 7; a label without "(digits)" at its end
/// has instance -1.
inline void SplitLabel(const std::string& label, std::string* name,
                       long* instance) {
  *name = label;
  *instance = -1;
  size_t open = label.rfind('(');
  if (open == std::string::npos || label.back() != ')' ||
      open + 2 >= label.size())
    return;
  for (size_t i = open + 1; i + 1 < label.size(); ++i)
    if (label[i] < '0' || label[i] > '9') return;
  *name = label.substr(0, open);
  *instance = std::strtol(label.c_str() + open + 1, nullptr, 10);
}

inline TextListing ParseTextListing(const std::string& text) {
  TextListing listing;
  long long offset = -1;
  std::vector<bool> jumps;
  size_t start = 0, number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    size_t blanks = line.find_first_not_of(' ');
    if (blanks == std::string::npos) continue;
    std::string rest = line.substr(blanks);
    if (rest.rfind(".FILE:    ", 0) == 0) {
      listing.file = rest.substr(10);
    } else if (rest.rfind(".ORDER:   ", 0) == 0) {
      listing.order = rest.substr(10);
    } else if (rest.rfind(".OFFSET:  0x", 0) == 0) {
      offset = std::strtoll(rest.c_str() + 12, nullptr, 16);
      if (rest.size() > 20 && rest.compare(20, std::string::npos, " (AT)") == 0)
        jumps.push_back(false);
      if (rest.size() > 20 && rest.compare(20, std::string::npos, " (back)") == 0)
        jumps.push_back(true);
    } else {
      size_t colon = rest.find(": ");
      if (colon == std::string::npos) colon = rest.size() - 1;  // "X:" alone
      TextEntry e;
      e.depth = static_cast<int>(blanks / 3);
      SplitLabel(rest.substr(0, colon), &e.name, &e.instance);
      size_t value = rest.find_first_not_of(' ', colon + 1);
      e.value = value == std::string::npos ? "" : rest.substr(value);
      e.offset = offset;
      e.line = number;
      e.jumps.swap(jumps);
      listing.entries.push_back(e);
      offset = -1;
    }
  }
  listing.jumps_after.swap(jumps);
  return listing;
}

/// Whether a JSON "value" agrees with the text's `shown`: the same integer
/// for decimal and hexadecimal text, the same number to the digits shown
/// for a float, the matching name for a float that is not finite.
inline bool ValueMatchesShown(const nlohmann::json& value,
                              const std::string& shown) {
  if (value.is_string()) {
    const std::string& name = value.get_ref<const std::string&>();
    if (name == "NaN") return shown.find("NAN") != std::string::npos;
    if (name == "Infinity") return shown == "INF";
    if (name == "-Infinity") return shown == "-INF";
    return false;
  }
  if (!value.is_number()) return false;
  if (shown.rfind("0x", 0) == 0) {
    return value.is_number_unsigned() &&
           value.get<uint64_t>() == std::strtoull(shown.c_str() + 2, nullptr, 16);
  }
  if (shown.find_first_of("eE") != std::string::npos) {
    double v = value.get<double>(), s = std::strtod(shown.c_str(), nullptr);
    // Near the largest double the text's rounding overflows: compare the
    // digits with the value scaled by the text's exponent.
    if (std::isinf(s) && std::isfinite(v)) {
      size_t e = shown.find_first_of("eE");
      s = std::strtod(shown.substr(0, e).c_str(), nullptr);
      v /= std::pow(10.0, std::strtol(shown.c_str() + e + 1, nullptr, 10));
    }
    // An SFLOAT's text ("e") has six fraction digits, fewer than a tiny
    // value's JSON number may read back to; a DFLOAT's has 15.
    if (shown.find('e') != std::string::npos)
      return static_cast<float>(v) == static_cast<float>(s) ||
             std::fabs(v - s) <= 1e-6 * std::fabs(v);
    return v == s || std::fabs(v - s) <= 1e-14 * std::fabs(v);
  }
  if (!value.is_number_integer()) return false;
  if (shown[0] == '-')
    return value.get<int64_t>() == std::strtoll(shown.c_str(), nullptr, 10);
  return value.get<uint64_t>() == std::strtoull(shown.c_str(), nullptr, 10);
}

/// The text listing's value of a HEX line at `offset` or of an ASCIIZ text
/// holding `bytes`.
inline std::string ShownBytes(const std::string& type, uint64_t offset,
                              const std::string& bytes) {
  char hex[16];
  std::string shown;
  if (type == "HEX") {
    snprintf(hex, sizeof hex, "0x%08llX", static_cast<unsigned long long>(offset));
    shown = hex;
    for (size_t i = 0; i < 16; ++i) {
      if (i < bytes.size()) {
        snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(bytes[i]));
        shown += hex;
      } else {
        shown += "   ";
      }
    }
    shown += "  ";
    for (unsigned char c : bytes) shown += c >= 32 && c <= 126 ? char(c) : '.';
    return shown;
  }
  shown = "\"";
  for (unsigned char c : bytes) {
    if (c == '\\' || c == '"') {
      shown += '\\';
      shown += char(c);
    } else if (c >= 32 && c <= 126) {
      shown += char(c);
    } else {
      snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown + "\"";
}

/// Compares a JSON Lines listing with the text listing of the same run.
/// Returns "" when they agree, else the first difference.
inline std::string CompareListings(const std::string& text,
                                   const std::string& jsonl) {
  using nlohmann::json;
  std::vector<json> lines;
  size_t start = 0;
  while (start < jsonl.size()) {
    size_t end = jsonl.find('\n', start);
    if (end == std::string::npos) return "the last JSON line has no line end";
    try {
      lines.push_back(json::parse(jsonl.substr(start, end - start)));
    } catch (const json::exception& e) {
      return "JSON line " + std::to_string(lines.size() + 1) + ": " + e.what();
    }
    if (!lines.back().is_object())
      return "JSON line " + std::to_string(lines.size()) + " is no object";
    start = end + 1;
  }
  TextListing listing = ParseTextListing(text);
  // Nothing to list: both are empty.
  if (lines.empty()) return text.empty() ? "" : "no JSON lines";
  if (!lines.back().contains("end")) return "the last line is no end line";
  size_t first = 0;
  if (lines[0].contains("file")) {
    first = 1;
    if (!listing.file.empty() && lines[0]["file"] != listing.file)
      return "header file differs";
    if (!listing.order.empty() && lines[0]["order"] != listing.order)
      return "header order differs";
  }
  struct Open {
    std::string path;
    uint64_t offset;
    int depth;
    size_t visits;  // AT visits in progress when it started
  };
  std::vector<Open> records;
  size_t t = 0;
  uint64_t next = 0;  // where the last value ended: offsets only grow
  std::string carry, carry_name;
  int carry_depth = 0;
  long carry_next = 0;
  int64_t bits_byte = -1;  // the last byte the previous value, a BITS, touched
  // An AT visit lists its values at their own offsets: where the walk was
  // is kept for each visit, and offsets grow again from there on return.
  std::vector<uint64_t> visits;
  std::string unicode_path;  // a text line that goes on into the next object
  size_t unicode_skip = 0;   // ... and what of it the object before showed
  size_t jumps_of = 0, jumps_done = 0;  // the next text line's jumps made
  // Makes the next text line's jumps; `returns_to` set: only the returns
  // that leave the visits begun since that many were in progress.
  auto jump = [&](const size_t* returns_to) {
    if (jumps_of != t) {
      jumps_of = t;
      jumps_done = 0;
    }
    const std::vector<bool>& jumps =
        t < listing.entries.size() ? listing.entries[t].jumps : listing.jumps_after;
    for (; jumps_done < jumps.size(); ++jumps_done) {
      if (jumps[jumps_done]) {
        if (returns_to != nullptr && visits.size() <= *returns_to) return;
        if (!visits.empty()) {
          next = visits.back();
          visits.pop_back();
        }
      } else {
        if (returns_to != nullptr) return;
        visits.push_back(next);
        next = 0;
      }
      bits_byte = -1;
    }
  };
  for (size_t i = first; i + 1 < lines.size(); ++i) {
    const json& o = lines[i];
    std::string where = "JSON line " + std::to_string(i + 1) + " " + o.dump();
    if (!o.contains("type") || !o.contains("path") || !o.contains("offset"))
      return where + ": type, path or offset missing";
    std::string type = o["type"], path = o["path"];
    uint64_t offset = o["offset"];
    if (type == "END") {
      // The returns from visits made within the RECORD come before its END.
      if (!records.empty()) jump(&records.back().visits);
      if (records.empty() || records.back().path != path ||
          records.back().offset != offset)
        return where + ": END without its RECORD";
      // Members left out by (OMIT) count too, so the size may reach further.
      uint64_t size = o["size"];
      if (offset + size < next || !carry.empty())
        return where + ": END before the end of its members";
      next = offset + size;
      records.pop_back();
      continue;
    }
    // The entry's own part of the path is its label as the text listing
    // shows it ([N] for (NN)); labels may hold dots, so the path is not
    // split at them.
    std::string name;
    int depth;
    long instance = -1;
    if (!carry.empty()) {
      name = carry_name;
      depth = carry_depth;
    } else {
      if (t >= listing.entries.size()) return where + ": no text line left";
      jump(nullptr);
      const TextEntry& e = listing.entries[t];
      name = LabelAsJson(e.name);
      depth = e.depth;
      if (e.offset >= 0 && static_cast<uint64_t>(e.offset) != offset)
        return where + " vs text line " + std::to_string(e.line) +
               ": offset differs from the .OFFSET line";
    }
    size_t own = path.size();
    if (path.size() > 2 && path.back() == ']') {
      size_t open = path.rfind('[');
      if (open != std::string::npos) {
        instance = std::strtol(path.c_str() + open + 1, nullptr, 10);
        own = open;
      }
    }
    int dots = 0;
    for (char c : path) dots += c == '.';
    if (own < name.size() || path.compare(own - name.size(), name.size(), name) != 0 ||
        (own > name.size() && path[own - name.size() - 1] != '.') || dots < depth)
      return where + ": path does not end with the text's label " + name;
    if (carry.empty() && listing.entries[t].instance != instance)
      return where + " vs text line " + std::to_string(listing.entries[t].line) +
             ": instance number differs";
    if (!carry.empty() && (type != "ASCII" || (instance >= 0 && instance != carry_next)))
      return where + ": a text line goes on beyond its run";
    // BITS fields share bytes: one may start in the last byte the previous
    // BITS touched.
    if (offset < next && !(type == "BITS" && bits_byte >= 0 &&
                           offset == static_cast<uint64_t>(bits_byte)))
      return where + ": offset goes back";
    bits_byte = -1;
    // Inside a listed RECORD, the path goes on from the RECORD's.
    for (size_t r = records.size(); r-- > 0;) {
      if (records[r].depth != depth - 1) continue;
      if (path.compare(0, records[r].path.size() + 1, records[r].path + ".") != 0)
        return where + ": path does not go on from " + records[r].path;
      break;
    }
    if (type == "RECORD") {
      if (!listing.entries[t].value.empty())
        return where + ": RECORD on a value line";
      ++t;
      records.push_back({path, offset, depth, visits.size()});
      next = offset;
      continue;
    }
    uint64_t size = o["size"];
    next = offset + size;
    if (type == "BITS" && size > 0) bits_byte = static_cast<int64_t>(offset + size - 1);
    if (type == "HEX" || type == "ASCIIZ") {
      const TextEntry& e = listing.entries[t++];
      std::string text_where = where + " vs text line " + std::to_string(e.line);
      bool ok = true;
      std::string bytes = BytesOfText(o["text"], &ok);
      // An ASCIIZ text's size counts its terminator, which "text" leaves out.
      if (!ok || (bytes.size() != size &&
                  (type != "ASCIIZ" || bytes.size() + 1 != size)))
        return where + ": text is not size bytes";
      if (ShownBytes(type, offset, bytes) != e.value)
        return text_where + ": text differs from the listing's";
      continue;
    }
    if (type == "ASCII") {
      bool ok = true;
      std::string bytes = BytesOfText(o["text"], &ok);
      if (!ok || bytes.size() != size) return where + ": text is not size bytes";
      // The run's bytes are the text listing's lines of this label: quoted
      // strings and bytes written as numbers, as many as the run holds.
      std::string seen = carry;
      carry.clear();
      while (seen.size() < bytes.size()) {
        if (t >= listing.entries.size()) return where + ": text ends in the run";
        const TextEntry& line = listing.entries[t];
        // A count that refers to the rule's own value can drop to 1 within
        // the run; the text's later lines then show no number.
        if (!seen.empty() &&
            (LabelAsJson(line.name) != name || line.depth != depth || line.offset >= 0 ||
             (instance >= 0 && line.instance >= 0 &&
              line.instance != instance + long(seen.size()))))
          return where + ": the run has more bytes than the text's lines";
        if (line.value.size() >= 2 && line.value[0] == '"')
          seen += line.value.substr(1, line.value.size() - 2);
        else
          seen += static_cast<char>(std::strtol(line.value.c_str(), nullptr, 10));
        ++t;
      }
      carry = seen.substr(bytes.size());
      carry_name = name;
      carry_depth = depth;
      carry_next = instance + static_cast<long>(bytes.size());
      seen.resize(bytes.size());
      if (seen != bytes)
        return where + ": text differs from the listing's \"" + seen + "\"";
      continue;
    }
    const TextEntry& e = listing.entries[t++];
    std::string text_where = where + " vs text line " + std::to_string(e.line);
    // A named value's text line shows the value, a blank and the name.
    std::string named = o.contains("name") ? " " + o["name"].get<std::string>() : "";
    if (type == "CODE") {
      // A code is listed as its characters, quoted as an ASCIIZ text is.
      bool ok = true;
      std::string bytes = BytesOfText(o.value("text", ""), &ok);
      if (!ok || bytes.size() != size) return where + ": text is not size bytes";
      if (ShownBytes("ASCIIZ", offset, bytes) + named != e.value)
        return text_where + ": text differs from the listing's";
      continue;
    }
    if (type == "UTF8" || type == "UTF16LE" || type == "UTF16BE") {
      // The text goes on over further lines of the label, at most W
      // characters each.
      // A long text comes as several JSON objects of one path, whose
      // joints need not fall where a line ends: a line that goes on past
      // one object's text is read again for the next, from where it left.
      bool exact = true;
      std::string want = QuotedUnicode(o.value("text", ""), &exact);
      std::string seen;
      size_t skip = path == unicode_path ? unicode_skip : 0;
      unicode_path.clear();
      for (const TextEntry* line = &e;;) {
        if (line->value.size() < 2 || line->value[0] != '"' || line->value.back() != '"')
          return text_where + ": text is not quoted";
        std::string shown = line->value.substr(1, line->value.size() - 2);
        if (skip > shown.size()) return text_where + ": text ends in the text";
        seen += shown.substr(skip);
        skip = 0;
        if (exact ? seen.size() >= want.size()
                  : t >= listing.entries.size() || listing.entries[t].name != e.name ||
                        listing.entries[t].depth != e.depth || listing.entries[t].offset >= 0)
          break;
        if (t >= listing.entries.size()) return where + ": text ends in the text";
        line = &listing.entries[t++];
      }
      if (exact && seen.size() > want.size() && seen.compare(0, want.size(), want) == 0) {
        const TextEntry& last = listing.entries[t - 1];
        unicode_skip = last.value.size() - 2 - (seen.size() - want.size());
        unicode_path = path;
        --t;
        seen.resize(want.size());
      }
      if (exact && seen != want)
        return text_where + ": text differs from the listing's \"" + seen + "\"";
      continue;
    }
    if (!o.contains("shown") || !o.contains("value"))
      return where + ": shown or value missing";
    if (o["shown"].get<std::string>() + named != e.value)
      return text_where + ": shown differs";
    if (!ValueMatchesShown(o["value"], o["shown"].get<std::string>()))
      return text_where + ": value does not agree with shown";
  }
  if (!carry.empty()) return "a text line goes on beyond the last run";
  if (t != listing.entries.size())
    return "text line " + std::to_string(listing.entries[t].line) +
           " has no JSON object";
  return "";
}

}  // namespace vexlor::test

#endif  // VEXLOR_INTERPRETER_TESTS_JSON_COMPARE_H_
