// Finding the two tools beside the front end, whatever the current
// directory and PATH are.
#include <dirent.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "frontend/frontend.h"

namespace vexlor::frontend {
namespace {

bool EndsWithNoCase(const std::string& text, const char* tail) {
  size_t n = strlen(tail);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

// A regular file, and with `runnable` one we may execute.
bool IsFile(const std::string& path, bool runnable) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         (!runnable || access(path.c_str(), X_OK) == 0);
}

// `dir` + `name` when that is such a file, else of the files in `dir`
// whose names differ from `name` only in letter case the first in byte
// order: DOS names are case-blind, and an installation may store them as
// VEXLFI.EXE. The install program's DOS paths follow the same rule.
std::string FindFile(const std::string& dir, const std::string& name,
                     bool runnable) {
  if (IsFile(dir + name, runnable)) return dir + name;
  std::string found;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (strcasecmp(e->d_name, name.c_str()) == 0 &&
          (found.empty() || strcmp(e->d_name, found.c_str()) < 0) &&
          IsFile(dir + e->d_name, runnable))
        found = e->d_name;
    }
    closedir(d);
  }
  return found.empty() ? found : dir + found;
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
  std::string forms[2] = {name, std::string(name) + ".exe"};
  if (dos_names) std::swap(forms[0], forms[1]);
  // A tool we may not execute still beats none: starting it then says
  // why it cannot run, which "cannot find" would hide.
  for (bool runnable : {true, false}) {
    for (const auto& form : forms) {
      std::string path = FindFile(dir, form, runnable);
      if (!path.empty()) return path;
    }
  }
  return "";
}

std::string RulesDirectory(const std::string& self) {
  // self comes from /proc/self/exe and is free of links, so its parent
  // directory is found by cutting off names; above "/" is "/" again.
  size_t slash = self.rfind('/');
  if (slash == std::string::npos) return "";
  size_t up = slash == 0 ? std::string::npos : self.rfind('/', slash - 1);
  std::string prefix = up == std::string::npos ? "" : self.substr(0, up);
  return prefix + "/share/vexlor/rules";
}

std::vector<std::string> RuleDirectories(const std::string& self) {
  std::vector<std::string> dirs{"."};
  std::string installed = RulesDirectory(self);
  if (!installed.empty()) dirs.push_back(installed);
  size_t slash = self.rfind('/');
  if (slash != std::string::npos) dirs.push_back(self.substr(0, slash == 0 ? 1 : slash));
  return dirs;
}

std::string RuleSourcePath(const std::string& self, const std::string& name,
                           bool* found) {
  if (found != nullptr) *found = true;
  if (name == "-" || IsFile(name, false)) return name;
  if (name.empty() || name.find('/') != std::string::npos) return name;
  std::string with_extension = EndsWithNoCase(name, ".rul") ? "" : name + ".rul";
  std::vector<std::string> candidates;
  if (!with_extension.empty()) candidates.push_back(with_extension);
  std::string installed = RulesDirectory(self);
  if (!installed.empty()) {
    candidates.push_back(installed + "/" + name);
    if (!with_extension.empty()) candidates.push_back(installed + "/" + with_extension);
  }
  for (const std::string& path : candidates) {
    if (IsFile(path, false)) return path;
  }
  // The DOS distribution keeps its rule files beside the programs, under
  // names of any letter case (install makes them upper case).
  size_t slash = self.rfind('/');
  if (slash != std::string::npos) {
    std::string own = self.substr(0, slash + 1);
    for (const std::string& form : {name, with_extension}) {
      std::string path = form.empty() ? "" : FindFile(own, form, false);
      if (!path.empty()) return path;
    }
  }
  if (found != nullptr) *found = false;
  return name;
}

namespace {

// The first comment line of the rule source at `path`, without its "#",
// the blanks around it, and a "NAME.RUL:" that only repeats the file's
// name `name`; "" when the file has no comment before its first rule.
std::string FirstCommentLine(const std::string& path, const std::string& name) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return "";
  std::string text;
  char line[1024];
  while (std::fgets(line, sizeof line, in) != nullptr) {
    std::string l = line;
    size_t first = l.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) continue;
    if (l[first] != '#') break;
    size_t from = l.find_first_not_of("# \t", first);
    size_t to = l.find_last_not_of(" \t\r\n");
    if (from == std::string::npos || to < from) continue;
    text = l.substr(from, to - from + 1);
    break;
  }
  std::fclose(in);
  std::string label = name + ".rul:";
  if (text.size() > label.size() &&
      strncasecmp(text.c_str(), label.c_str(), label.size()) == 0) {
    size_t rest = text.find_first_not_of(" \t", label.size());
    text = rest == std::string::npos ? "" : text.substr(rest);
  }
  return text;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> InstalledRules(
    const std::string& self) {
  std::vector<std::string> dirs = RuleDirectories(self);
  std::map<std::string, std::pair<std::string, std::string>> found;
  // The current directory holds the user's own files, not installed ones.
  for (size_t i = 1; i < dirs.size(); ++i) {
    DIR* d = opendir(dirs[i].c_str());
    if (d == nullptr) continue;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& file : names) {
      std::string path = dirs[i] + "/" + file;
      if (file.size() <= 4 || !EndsWithNoCase(file, ".rul") || !IsFile(path, false))
        continue;
      std::string name = file.substr(0, file.size() - 4);
      std::string key = name;
      for (char& ch : key) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
      // The first directory that holds a name is the one vexlor reads.
      if (found.count(key) == 0) found[key] = {key, FirstCommentLine(path, name)};
    }
  }
  std::vector<std::pair<std::string, std::string>> rules;
  for (const auto& entry : found) rules.push_back(entry.second);
  return rules;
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
