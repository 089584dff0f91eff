// AUTOEXEC.BAT text through the PATH rewrite. Whatever the text, every line
// that cannot set the PATH comes out byte for byte and in its place; a line
// that changes has only its command (up to a CR inside it) made upper case
// and given the entry, once, when it did not hold it; at most a PATH line is
// added at the end; afterwards some line holds the product directory as a
// whole entry; and the bytes from the first Ctrl-Z on end the new text as
// they were.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "installer/autoexec.h"

using namespace vexlor::installer;

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

std::string Rewrite(std::string_view text) {
  std::string after;
  rewrite_autoexec(text, "C:\\VEXLOR", after);
  return after;
}

// The lines as a DOS program reads them: up to a Ctrl-Z, CR LF or LF ends a
// line, and a last line needs no line end (a CR at its end is one).
std::vector<std::string> InputLines(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n')) continue;
    if (text[i] == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += text[i];
    }
  }
  if (!text.empty() && text.back() != '\n') lines.push_back(line);
  return lines;
}

// Output lines, each of which must end with CR LF.
std::vector<std::string> OutputLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t p = 0;
  while (p < text.size()) {
    size_t end = text.find("\r\n", p);
    Check(end != std::string::npos);
    lines.push_back(text.substr(p, end - p));
    p = end + 2;
  }
  return lines;
}

constexpr std::string_view kEntry = "C:\\VEXLOR";

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool StartsWithWord(std::string_view line, std::string_view word) {
  if (line.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (Upper(line[i]) != word[i]) return false;
  return true;
}

// Any line that a reading of PATH could take for one: PATH or SET in any
// case after blanks and an '@'. Every other line must stay as it was.
bool MaySetPath(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '@')) ++i;
  line.remove_prefix(i);
  return StartsWithWord(line, "PATH") || StartsWithWord(line, "SET");
}

std::string Upper(std::string_view text) {
  std::string u(text);
  for (char& c : u) c = Upper(c);
  return u;
}

std::string_view Trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// What DOS runs of a line: the command ends at a CR, even one inside it.
std::string_view Command(std::string_view line) { return line.substr(0, line.find('\r')); }

// Whether C:\VEXLOR (letter case and a trailing backslash aside) is one of
// the entries of the value that follows the word PATH in the line's command.
bool HoldsEntry(std::string_view line) {
  line = Command(line);
  size_t at = Upper(line).find("PATH");
  if (at == std::string::npos) return false;
  std::string_view value = Trim(line.substr(at + 4));
  if (!value.empty() && value[0] == '=') value.remove_prefix(1);
  for (;;) {
    size_t end = value.find(';');
    std::string_view entry = Trim(value.substr(0, end));
    if (entry.size() == 10 && entry.back() == '\\') entry.remove_suffix(1);
    if (Upper(entry) == kEntry) return true;
    if (end == std::string_view::npos) return false;
    value.remove_prefix(end + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> in = InputLines(text);
  std::string after = Rewrite(text);
  std::string_view tail = text.substr(std::min(text.find('\x1a'), text.size()));
  Check(after.size() >= tail.size() &&
        after.compare(after.size() - tail.size(), tail.size(), tail) == 0);
  after.resize(after.size() - tail.size());
  std::vector<std::string> out = OutputLines(after);

  Check(out.size() == in.size() || out.size() == in.size() + 1);
  bool held = out.size() > in.size() &&
              (out.back() == "PATH=C:\\VEXLOR" || out.back() == "PATH %PATH%;C:\\VEXLOR");
  for (size_t i = 0; i < in.size(); ++i) {
    const std::string& before = in[i];
    const std::string& after = out[i];
    if (after != before) {
      // Only a line that may set the PATH changes: its command to upper
      // case, with the entry added once at its end if it did not hold it;
      // from a CR inside the line on, the bytes stay.
      Check(MaySetPath(before));
      std::string_view command = Command(before);
      std::string_view rest = std::string_view(before).substr(command.size());
      Check(after.size() >= rest.size() &&
            after.compare(after.size() - rest.size(), rest.size(), rest) == 0);
      std::string_view changed(after.data(), after.size() - rest.size());
      std::string added = ";" + std::string(kEntry);
      bool grown = changed.size() == command.size() + added.size() &&
                   changed.substr(command.size()) == added;
      std::string_view kept = changed.substr(0, grown ? command.size() : changed.size());
      Check(kept == command || kept == Upper(command));
      Check(!grown || !HoldsEntry(before));
    }
    held = held || HoldsEntry(after);
  }
  Check(held);
  return 0;
}
