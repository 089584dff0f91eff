// Finding the two tools beside the front end, whatever the current
// directory and PATH are.
#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "frontend/frontend.h"

namespace vexlor::frontend {
namespace {

bool EndsWith(const std::string& text, const char* tail) {
  size_t n = strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool IsProgram(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string SelfPath(const char* argv0) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return std::string(buf, static_cast<size_t>(n));
  // Without /proc, argv[0] is the path only when it holds a slash: a bare
  // name came from a PATH search we cannot repeat reliably.
  if (argv0 && strchr(argv0, '/') && realpath(argv0, buf)) return buf;
  return "";
}

std::string ToolPath(const std::string& self, const char* name) {
  size_t slash = self.rfind('/');
  if (slash == std::string::npos) return "";
  std::string base = self.substr(0, slash + 1) + name;
  bool dos_names = EndsWith(self, ".exe");
  std::string first = dos_names ? base + ".exe" : base;
  std::string second = dos_names ? base : base + ".exe";
  if (IsProgram(first)) return first;
  if (IsProgram(second)) return second;
  return "";
}

std::string ProgramName(const char* argv0) {
  std::string name = argv0 ? argv0 : "vexlor";
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name.empty() ? "vexlor" : name;
}

}  // namespace vexlor::frontend
