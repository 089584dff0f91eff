/*
 * Works on files named by DOS paths, which resolve_dos_path() first turns into host paths. A save
 * meant to survive a crash runs dos_create_new(), the caller's writes, dos_close_synced() and
 * dos_replace() in that order, because the rename may only publish bytes already on the disk.
 * Failures reach the caller through errno, so it is saved around cleanup calls that could change
 * it.
 */
#include "dos/files.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/drives.h"
#include "dos/paths.h"

namespace vexlor::dos {

namespace {

std::string directory_of(const std::string& host_path) {
  // A slash at 0, as in "/A.TXT", needs its own case: the empty prefix would name no directory.
  size_t slash = host_path.find_last_of('/');
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

std::string upper_name_of(const std::string& host_path) {
  size_t start = host_path.find_last_of('/') + 1;
  std::string upper = host_path;
  for (size_t i = start; i < upper.size(); ++i) {
    if (upper[i] >= 'a' && upper[i] <= 'z') upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
  }
  return upper;
}

// A rename is kept over a crash only once its directory is on the disk.
void sync_directory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The name DOS would store: upper case, when no other file has that
// spelling. A failure here leaves the file complete under its old name.
void make_name_upper_case(const std::string& host_path) {
  std::string upper = upper_name_of(host_path);
  struct stat st;
  // Only ENOENT proves the spelling free; lstat() also counts a link to nothing as holding it. The
  // errno test must directly follow the failed lstat().
  if (upper == host_path || lstat(upper.c_str(), &st) == 0 || errno != ENOENT) return;
  if (rename(host_path.c_str(), upper.c_str()) == 0) sync_directory(directory_of(upper));
}

}  // namespace

bool dos_read_file(const char* dos_path, std::string& bytes) {
  FILE* in = dos_fopen(dos_path, "rb");
  if (!in) return false;
  bytes.clear();
  char buf[4096];
  size_t n;
  // Clears any stale value, so that a failed read that sets no errno is reported as EIO.
  errno = 0;
  while ((n = fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, n);
  bool ok = !ferror(in);
  int error = errno ? errno : EIO;
  fclose(in);
  if (!ok) errno = error;
  return ok;
}

FILE* dos_create_new(const char* dos_path) {
  std::string host;
  DosPath state = resolve_dos_path(dos_path, host);
  if (state == DosPath::kFound) {
    errno = EEXIST;
    return nullptr;
  }
  if (state == DosPath::kMissing) return nullptr;
  // O_EXCL covers the time since the lookup: a file that appears in between makes open() fail
  // instead of being emptied.
  int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    int error = errno;
    close(fd);
    unlink(host.c_str());
    errno = error;
  }
  return file;
}

bool dos_close_synced(FILE* file) {
  // fflush() must come first, as fsync() does not reach bytes still in the stdio buffer.
  bool ok = fflush(file) == 0 && fsync(fileno(file)) == 0;
  int error = errno;
  if (fclose(file) != 0 && ok) return false;
  if (!ok) errno = error;
  return ok;
}

DosLink dos_link(const char* dos_path) {
  std::string host;
  DosPath state = resolve_dos_path(dos_path, host);
  struct stat st;
  // kMissing goes on to the checks below because a link to nothing resolves to that state with the
  // host path still naming the link.
  if (state == DosPath::kNew || lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
    return DosLink::kNone;
  // A path that stops short of its last component at a link to a
  // directory names no link itself.
  if (state == DosPath::kMissing) return stat(host.c_str(), &st) != 0 ? DosLink::kDangling
                                                                      : DosLink::kNone;
  char resolved[PATH_MAX];
  if (!realpath(host.c_str(), resolved)) return DosLink::kDangling;
  std::string rest;
  return drive_of_host_path(resolved, rest) ? DosLink::kOnDrive : DosLink::kOffDrive;
}

bool dos_replace(const char* from, const char* to) {
  std::string from_host, to_host;
  if (resolve_dos_path(from, from_host) != DosPath::kFound) return false;
  if (resolve_dos_path(to, to_host) == DosPath::kMissing) return false;
  DosLink link = dos_link(to);
  if (link == DosLink::kOffDrive || link == DosLink::kDangling) {
    errno = ELOOP;
    return false;
  }
  char resolved[PATH_MAX];
  if (link == DosLink::kOnDrive) {
    // rename() onto the link would replace the link itself, so the file it leads to becomes the
    // target.
    if (!realpath(to_host.c_str(), resolved)) return false;
    to_host = resolved;
  }
  if (rename(from_host.c_str(), to_host.c_str()) != 0) return false;
  sync_directory(directory_of(to_host));
  // The file a link names keeps its name, or the link would lose it.
  if (link == DosLink::kNone) make_name_upper_case(to_host);
  return true;
}

// For a symbolic link, unlink() removes the link and leaves the file it names.
bool dos_remove(const char* dos_path) {
  std::string host;
  if (resolve_dos_path(dos_path, host) != DosPath::kFound) return false;
  return unlink(host.c_str()) == 0;
}

bool dos_is_read_only(const char* dos_path) {
  std::string host;
  return resolve_dos_path(dos_path, host) == DosPath::kFound && host_is_read_only(host);
}

}  // namespace vexlor::dos
