// Finding the two tools beside the front end, whatever the current
// directory and PATH are.
#include <dirent.h>
#include <limits.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>

#include "frontend/frontend.h"

namespace vexlor::frontend {
namespace {

bool EndsWithNoCase(const std::string& text, const char* tail) {
  size_t n = strlen(tail);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

bool IsProgram(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

// `dir` + `name` when that is a program, else the first program in `dir`
// whose name differs from `name` only in letter case: DOS names are
// case-blind, and an installation may store them as VEXLFI.EXE.
std::string FindProgram(const std::string& dir, const std::string& name) {
  if (IsProgram(dir + name)) return dir + name;
  std::string found;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (strcasecmp(e->d_name, name.c_str()) == 0 &&
          IsProgram(dir + e->d_name)) {
        found = dir + e->d_name;
        break;
      }
    }
    closedir(d);
  }
  return found;
}

}  // namespace

std::string SelfPath(const char* argv0) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  // A result that fills the buffer may have been cut short.
  if (n > 0 && static_cast<size_t>(n) < sizeof buf)
    return std::string(buf, static_cast<size_t>(n));
  // Without /proc, argv[0] is the path only when it holds a slash: a bare
  // name came from a PATH search we cannot repeat reliably.
  if (argv0 && strchr(argv0, '/') && realpath(argv0, buf)) return buf;
  return "";
}

std::string ToolPath(const std::string& self, const char* name) {
  size_t slash = self.rfind('/');
  if (slash == std::string::npos) return "";
  std::string dir = self.substr(0, slash + 1);
  bool dos_names = EndsWithNoCase(self, ".exe");
  std::string first = dos_names ? std::string(name) + ".exe" : name;
  std::string second = dos_names ? name : std::string(name) + ".exe";
  std::string path = FindProgram(dir, first);
  return path.empty() ? FindProgram(dir, second) : path;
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
