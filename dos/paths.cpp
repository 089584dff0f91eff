/*
 * Maps DOS paths to host paths and back, using the drive map and the current directory as they are
 * at each call. A lookup picks a starting directory and a floor, then walks the components one by
 * one, matching names without regard to case. The result tells an existing file from a new name in
 * an existing directory and from a path that cannot be used; errno is set for the last.
 */
#include "dos/paths.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "dos/drives.h"
#include "dos/split.h"

namespace vexlor::dos {

namespace {

constexpr char kSeparators[] = "\\/";

// strchr() also finds the terminating 0, which must not count, or an empty path would look rooted.
bool is_separator(char c) { return c != '\0' && std::strchr(kSeparators, c) != nullptr; }

std::string upper_case(std::string name) {
  for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return name;
}

std::string host_current_directory() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return "";
  char resolved[PATH_MAX];
  return realpath(buf, resolved) ? std::string(resolved) : std::string(buf);
}

std::string join_host(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// The name in `dir` that `name` stands for: the exact name when it exists,
// else the first (in byte order) that differs from it only in letter case;
// "" when there is none.
std::string find_name(const std::string& dir, const std::string& name) {
  struct stat st;
  // lstat() lets a link to nothing count as an existing name, so no new file is planned over it.
  if (lstat(join_host(dir, name).c_str(), &st) == 0) return name;
  std::string found;
  DIR* d = opendir(dir.c_str());
  if (!d) return "";
  while (dirent* e = readdir(d)) {
    // Byte order makes the choice independent of readdir() order: for "readme.txt", "README.TXT"
    // wins over "Readme.txt".
    if (strcasecmp(e->d_name, name.c_str()) == 0 &&
        (found.empty() || strcmp(e->d_name, found.c_str()) < 0))
      found = e->d_name;
  }
  closedir(d);
  return found;
}

// Where a DOS path starts on the host, and the root it may not climb above.
// False (errno set) when it names a drive that does not exist.
bool start_of_path(const char*& path, std::string& base, std::string& floor) {
  std::string cwd = host_current_directory();
  std::string rest;
  char current = drive_of_host_path(cwd, rest);
  char drive = current;
  if (isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    drive = static_cast<char>(toupper(static_cast<unsigned char>(path[0])));
    path += 2;
  }
  if (drive == 0) {  // a relative name, and no mapped drive holds the cwd
    if (is_separator(path[0])) { errno = ENOENT; return false; }
    // The current directory then stands in for a drive's root: ".." may not
    // lead out of it to the rest of the host.
    base = cwd;
    floor = cwd;
    return true;
  }
  if (!drive_root(drive, floor)) { errno = ENOENT; return false; }
  // Only the current drive has a current directory. With C at /srv/c and the cwd /srv/c/work,
  // "C:A" starts in /srv/c/work and "C:\A" in /srv/c; a relative name on another drive starts at
  // that drive's root.
  base = (drive == current && !is_separator(path[0])) ? cwd : floor;
  return true;
}

}  // namespace

DosPath resolve_dos_path(const char* dos_path, std::string& host_path) {
  std::string floor;
  if (!start_of_path(dos_path, host_path, floor)) return DosPath::kMissing;
  std::vector<std::string> parts = split_pieces(dos_path, kSeparators);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (!host_is_directory(host_path)) { errno = ENOTDIR; return DosPath::kMissing; }
    if (part == ".") continue;
    if (part == "..") {
      if (host_path == floor) { errno = ENOENT; return DosPath::kMissing; }
      // The step up is made on the text of the path, so ".." after a linked directory returns to
      // the directory holding the link, not to the parent of its target.
      host_path.erase(host_path.find_last_of('/'));
      if (host_path.empty()) host_path = "/";
      continue;
    }
    std::string name = find_name(host_path, part);
    if (name.empty()) {
      // Only the last component may be new; a missing directory before it ends the lookup.
      if (i + 1 < parts.size()) { errno = ENOENT; return DosPath::kMissing; }
      host_path = join_host(host_path, upper_case(part));
      return DosPath::kNew;
    }
    host_path = join_host(host_path, name);
  }
  struct stat st;
  // stat() follows links, so a final link to nothing ends as kMissing. The host path still names
  // the link, which dos_link() relies on.
  if (stat(host_path.c_str(), &st) != 0) { errno = ENOENT; return DosPath::kMissing; }
  return DosPath::kFound;
}

bool dos_exists(const char* dos_path) {
  std::string host;
  return resolve_dos_path(dos_path, host) == DosPath::kFound;
}

bool dos_is_directory(const char* dos_path) {
  std::string host;
  return resolve_dos_path(dos_path, host) == DosPath::kFound && host_is_directory(host);
}

bool host_is_directory(const std::string& host_path) {
  struct stat st;
  return stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool host_directory_on_drive(const std::string& host_dir) {
  char resolved[PATH_MAX];
  if (!realpath(host_dir.c_str(), resolved)) return false;
  std::string rest;
  if (drive_of_host_path(resolved, rest) != 0) return true;
  std::string cwd = host_current_directory();
  if (drive_of_host_path(cwd, rest) != 0) return false;
  std::string real = resolved;
  // The character after the prefix must end a component: with the cwd /w/a, /w/a/b is inside but
  // /w/ab is not.
  return real.compare(0, cwd.size(), cwd) == 0 &&
         (real.size() == cwd.size() || real[cwd.size()] == '/' || cwd == "/");
}

bool host_is_read_only(const std::string& host_path) {
  struct stat st;
  // Read-only means no write bit for owner, group or others: 0444 is, 0644 is not. The bits give
  // the same answer for a superuser.
  return stat(host_path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

std::string dos_current_directory() {
  std::string rest;
  char drive = drive_of_host_path(host_current_directory(), rest);
  if (drive == 0) return "";
  std::string dos(1, drive);
  dos += ":\\";
  // Starts at 1 because the root's backslash is already there: "/a/b" on C gives "C:\A\B", and an
  // empty rest gives "C:\".
  for (size_t i = 1; i < rest.size(); ++i) dos += rest[i] == '/' ? '\\' : rest[i];
  return upper_case(dos);
}

FILE* dos_fopen(const char* dos_path, const char* mode) {
  std::string host;
  DosPath state = resolve_dos_path(dos_path, host);
  bool writing = strpbrk(mode, "wa+") != nullptr;
  if (state == DosPath::kMissing || (state == DosPath::kNew && !writing)) {
    errno = ENOENT;
    return nullptr;
  }
  // Checked here because the host would let a superuser open such a file for writing.
  if (writing && state == DosPath::kFound && host_is_read_only(host)) {
    errno = EACCES;
    return nullptr;
  }
  return fopen(host.c_str(), mode);
}

}  // namespace vexlor::dos
