/*
 * Turns the coverage lines written for single input files into one report: text columns, JSON
 * lines, or a page that holds the same JSON lines. A report is begun once, with or without the
 * page, then takes one call per input file, then is ended. Each file's record is printed as soon
 * as its lines are parsed, while its numbers are added to sums kept in the CoverReport; the end
 * prints the per-rule sums and the totals from those.
 */
#include "interpreter/coverage_report.h"

#include <cctype>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "format/rule_format.h"
#include "interpreter/html/page.h"
#include "interpreter/html/report_pages.h"
#include "interpreter/json_text.h"
#include "interpreter/output.h"

namespace vexlor {
namespace {

// A name as a JSON string; on the page with '<' escaped too, so that no
// name can end the block it stands in.
std::string JsonString(const CoverReport& r, const char* s) {
  std::string t(strlen(s) * 6 + 1, '\0');
  t.resize(JsonName(t.data(), t.size(), s));
  if (r.html) {
    for (size_t at = t.find('<'); at != std::string::npos; at = t.find('<', at))
      t.replace(at, 1, "\\u003C");
  }
  return "\"" + t + "\"";
}

// The strip's line ("C <bytes a cell> <cells>") as the page's "bar".
void WriteBar(FILE* f, const char* p) {
  // For "C 4 0*3 h" the width is 4 and the cells are "0*3 h", still run-length coded.
  if (strncmp(p, "C ", 2) != 0) return;
  char* q;
  unsigned long width = strtoul(p + 2, &q, 10);
  const char* cells = q;
  while (*cells == ' ') ++cells;
  const char* end = cells;
  while (*end != '\n' && *end != '\0') ++end;
  // Cells are digits, the class letters, '*' and blanks: JSON text as they are.
  fprintf(f, ",\"bar\":{\"width\":%lu,\"cells\":\"%.*s\"}", width,
          static_cast<int>(end - cells), cells);
}

// One number of a rule's line, after blanks; false when there is none.
bool ReadNumber(const char*& p, unsigned long long* v) {
  while (isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p < '0' || *p > '9') return false;
  unsigned long long n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) n = n * 10 + static_cast<unsigned>(*p - '0');
  *v = n;
  return true;
}

// A rule's line after its "R": "<index> <kind> <instances> <bytes>", then
// blanks and the label. Read by hand: a run over many files reads one
// line per rule per file, and the front end reads them all.
bool ReadRuleLine(const char* p, unsigned* kind, unsigned long long* inst,
                  unsigned long long* bytes, const char** label) {
  // The index is read only to get past it: the caller matches rules by the order of their lines.
  unsigned long long index, k;
  if (!ReadNumber(p, &index) || !ReadNumber(p, &k) || !ReadNumber(p, inst) ||
      !ReadNumber(p, bytes))
    return false;
  *kind = static_cast<unsigned>(k);
  while (isspace(static_cast<unsigned char>(*p))) ++p;
  *label = p;
  return true;
}

// Searches the names CoverEndName gives, so both directions share one table. An unknown name
// counts as END_NONE, which keeps the result usable as an index into the report's ended counts.
EndKind EndOfName(const char* s) {
  for (int k = END_NONE; k <= END_ERROR; ++k) {
    if (strcmp(s, CoverEndName(static_cast<EndKind>(k))) == 0)
      return static_cast<EndKind>(k);
  }
  return END_NONE;
}

// A rule that makes no entries of its own (a block's bytes are its
// members').
bool Matched(const CoverRuleSum& s) { return s.files > 0; }

// The widths, 12 and then 11 after a blank, match those of the headings, which keeps the columns
// aligned.
void ClassColumns(FILE* f, uint64_t size, const uint64_t* c) {
  fprintf(f, "%12" PRIu64, size);
  for (int i = 0; i < kCoverClasses; ++i) fprintf(f, " %11" PRIu64, c[i]);
}

// Writes members without braces; the caller opens and closes the object around them.
void ClassKeys(FILE* f, uint64_t size, const uint64_t* c) {
  fprintf(f, "\"size\":%" PRIu64, size);
  for (int i = 0; i < kCoverClasses; ++i)
    fprintf(f, ",\"%s\":%" PRIu64, kCoverClassNames[i], c[i]);
}

}  // namespace

void CoverReportBeginPage(CoverReport& r, FILE* out, const char* title) {
  // Must come before html is set, because it resets that flag. Asking for JSON also suppresses the
  // text heading.
  CoverReportBegin(r, out, true);
  r.html = true;
  std::string text;
  static Output o;
  InitOutput(o, -1, &text);
  PageTitle(o, title);
  // The title is gathered in the string, so it is flushed before the string is written between the
  // first two page parts.
  FlushOutput(o);
  fwrite(kCoveragePageParts[0].data(), 1, kCoveragePageParts[0].size(), out);
  fwrite(text.data(), 1, text.size(), out);
  fwrite(kCoveragePageParts[1].data(), 1, kCoveragePageParts[1].size(), out);
}

void CoverReportBegin(CoverReport& r, FILE* out, bool json) {
  r.out = out;
  r.json = json;
  r.html = false;
  r.files = r.size = 0;
  memset(r.classes, 0, sizeof r.classes);
  memset(r.ended, 0, sizeof r.ended);
  r.rules.clear();
  if (json) return;
  fprintf(out, "%12s", "size");
  for (const char* name : kCoverClassNames) fprintf(out, " %11s", name);
  fprintf(out, " %-9s %s\n", "end", "file");
}

// False, with nothing printed or summed, when the text does not start with a file line. "F 100 60
// 10 0 0 30 eof " gives size 100, 60 listed, 10 hidden, 30 unreached, end "eof" and an empty note.
bool CoverReportFile(CoverReport& r, const char* name, const std::string& lines) {
  const char* p = lines.c_str();
  if (strncmp(p, "F ", 2) != 0) return false;
  char* q;
  uint64_t size = strtoull(p + 2, &q, 10);
  uint64_t c[kCoverClasses];
  for (uint64_t& l : c) l = strtoull(q, &q, 10);
  while (*q == ' ') ++q;
  const char* endName = q;
  while (*q != ' ' && *q != '\n' && *q != '\0') ++q;
  std::string end(endName, static_cast<size_t>(q - endName));
  if (*q == ' ') ++q;
  const char* noteStart = q;
  while (*q != '\n' && *q != '\0') ++q;
  std::string note(noteStart, static_cast<size_t>(q - noteStart));
  // The rules: the same for every file of a run.
  size_t i = 0;
  // Here q stands on the line end before the next line, so the loop stops at a strip line or at
  // the end of the text.
  while (*q == '\n' && q[1] == 'R') {
    unsigned kind;
    unsigned long long inst, bytes;
    const char* label;
    if (!ReadRuleLine(q + 2, &kind, &inst, &bytes, &label)) break;
    q = const_cast<char*>(label);
    while (*q != '\n' && *q != '\0') ++q;
    // The first file's lines build the list; later files add to the entry at the same position and
    // keep its label.
    if (i == r.rules.size())
      r.rules.push_back(CoverRuleSum{std::string(label, static_cast<size_t>(q - label)), kind, 0, 0, 0});
    CoverRuleSum& s = r.rules[i++];
    // Adds 0 or 1: the number of files the rule matched in, however many instances each had.
    s.files += inst > 0;
    s.instances += inst;
    s.bytes += bytes;
  }
  ++r.files;
  r.size += size;
  for (int k = 0; k < kCoverClasses; ++k) r.classes[k] += c[k];
  ++r.ended[EndOfName(end.c_str())];
  FILE* f = r.out;
  if (r.json) {
    fprintf(f, "{\"kind\":\"file\",\"file\":%s,", JsonString(r, name).c_str());
    ClassKeys(f, size, c);
    fprintf(f, ",\"end\":\"%s\"", end.c_str());
    if (!note.empty()) fprintf(f, ",\"note\":%s", JsonString(r, note.c_str()).c_str());
    if (r.html) {
      // The strip follows the rules' lines.
      const char* strip = strstr(q, "\nC ");
      if (strip != nullptr) WriteBar(f, strip + 1);
    }
    fputs("}\n", f);
  } else {
    ClassColumns(f, size, c);
    fprintf(f, " %-9s %s\n", end.c_str(), name);
    if (!note.empty()) fprintf(f, "%12s %s\n", "note:", note.c_str());
  }
  return true;
}

void CoverReportEnd(CoverReport& r) {
  FILE* f = r.out;
  // These point into r.rules, which must not grow while they are in use; the text output also gets
  // a rule's index from the pointer's distance to the start.
  std::vector<const CoverRuleSum*> never;
  if (!r.json) fprintf(f, "\n%12s %11s %15s %7s %s\n", "files", "instances", "bytes",
                       "index", "rule");
  for (size_t i = 0; i < r.rules.size(); ++i) {
    const CoverRuleSum& s = r.rules[i];
    // JSON still gets a record for an unmatched rule, while the text table leaves it out and names
    // it below.
    if (!Matched(s)) never.push_back(&s);
    if (r.json) {
      fprintf(f, "{\"kind\":\"rule\",\"index\":%zu,\"rule\":%s,\"files\":%" PRIu64
                 ",\"instances\":%" PRIu64 ",\"bytes\":%" PRIu64 "}\n",
              i, JsonString(r, s.label.c_str()).c_str(), s.files, s.instances, s.bytes);
    } else if (Matched(s)) {
      fprintf(f, "%12" PRIu64 " %11" PRIu64 " %15" PRIu64 " %7zu %s\n", s.files,
              s.instances, s.bytes, i, s.label.c_str());
    }
  }
  if (r.json) {
    fprintf(f, "{\"kind\":\"total\",\"files\":%" PRIu64 ",", r.files);
    ClassKeys(f, r.size, r.classes);
    fprintf(f, ",\"rules\":%zu,\"never_matched\":[", r.rules.size());
    for (size_t i = 0; i < never.size(); ++i)
      fprintf(f, "%s%s", i ? "," : "", JsonString(r, never[i]->label.c_str()).c_str());
    fputs("]}\n", f);
    // The page's last part follows the total, so all records lie between it and the second part.
    if (r.html) fwrite(kCoveragePageParts[2].data(), 1, kCoveragePageParts[2].size(), f);
    return;
  }
  fprintf(f, "\nnever matched (%zu of %zu rules):", never.size(), r.rules.size());
  for (const CoverRuleSum* s : never)
    fprintf(f, " %s[%zu]", s->label.c_str(), static_cast<size_t>(s - r.rules.data()));
  fprintf(f, "%s\n\n", never.empty() ? " none" : "");
  fprintf(f, "%12s", "size");
  for (const char* name : kCoverClassNames) fprintf(f, " %11s", name);
  fprintf(f, " %s\n", "files");
  ClassColumns(f, r.size, r.classes);
  fprintf(f, " %" PRIu64 " (total)\n", r.files);
  // Without any bytes there is no share to work out, and the division would be by zero. The
  // percent sign takes the eleventh place of each column: 60 of 200 bytes prints as 30.0%.
  if (r.size > 0) {
    fprintf(f, "%12s", "");
    for (uint64_t c : r.classes) fprintf(f, " %10.1f%%", 100.0 * static_cast<double>(c) /
                                                          static_cast<double>(r.size));
    fputc('\n', f);
  }
}

}  // namespace vexlor
