#include "dos/commands.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dos/paths.h"
#include "dos/split.h"

namespace vexlor::dos {

namespace {

using Words = std::vector<std::string>;

int fail(const char* message) {
  printf("%s\n", message);
  return 1;
}

int copied(int count) {
  printf("        %d File(s) copied\n", count);
  return count == 1 ? 0 : 1;
}

// Every command takes a fixed number of names and no switches.
int check_operands(const Words& words, size_t wanted) {
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i][0] == '/') {
      printf("Invalid switch - %s\n", words[i].c_str());
      return 1;
    }
  }
  if (words.size() < wanted + 1) return fail("Required parameter missing");
  if (words.size() > wanted + 1) return fail("Too many parameters");
  return 0;
}

std::string base_name(const std::string& host) {
  return host.substr(host.find_last_of('/') + 1);
}

int clear_screen() {
  // Only a screen is cleared; redirected output receives nothing.
  if (isatty(STDOUT_FILENO)) fputs("\033[H\033[2J", stdout);
  return 0;
}

int delete_file(const Words& words) {
  if (check_operands(words, 1)) return 1;
  std::string host;
  if (resolve_dos_path(words[1].c_str(), host) != DosPath::kFound) return fail("File not found");
  // Read-only files stay, also for a superuser, as DOS keeps them.
  if (host_is_directory(host) || host_is_read_only(host)) return fail("Access denied");
  if (unlink(host.c_str()) != 0) return fail("Access denied");
  return 0;
}

int make_directory(const Words& words) {
  if (check_operands(words, 1)) return 1;
  std::string host;
  if (resolve_dos_path(words[1].c_str(), host) != DosPath::kNew ||
      mkdir(host.c_str(), 0777) != 0)
    return fail("Unable to create directory");
  return 0;
}

// Copies the bytes of one open file to another; false on a read or write
// error (errno set).
bool copy_bytes(int in, int out) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// The host path a copy writes: into a directory under the source's name,
// else the target name itself. Returns kMissing when it cannot exist.
DosPath copy_target(const std::string& target, const std::string& source_host,
                    std::string& host) {
  DosPath state = resolve_dos_path(target.c_str(), host);
  if (state != DosPath::kFound || !host_is_directory(host)) return state;
  std::string inside = target + "\\" + base_name(source_host);
  return resolve_dos_path(inside.c_str(), host);
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Why a copy to `target` (in `state`) may not be made; nullptr when it may.
const char* copy_refusal(DosPath state, const std::string& source, const std::string& target) {
  if (state == DosPath::kMissing) return "Path not found";
  if (state == DosPath::kNew) return nullptr;
  if (same_file(source, target)) return "File cannot be copied onto itself";
  if (host_is_directory(target) || host_is_read_only(target)) return "Access denied";
  return nullptr;
}

// The permission bits of a new copy: the source's, so that a copied program
// can still be started on the host, but writable, as DOS drops the
// read-only attribute on copying.
mode_t copy_mode(int in) {
  struct stat st;
  if (fstat(in, &st) != 0) return 0666;
  return (st.st_mode & 0777) | S_IWUSR;
}

// The name of the new copy while it is written: beside the target, so that
// the rename that puts it in place stays on one disk.
std::string copy_temporary(const std::string& target, int attempt) {
  size_t slash = target.find_last_of('/');
  return target.substr(0, slash + 1) + "~COPY" + std::to_string(attempt) + ".$$$";
}

// Opens a new file for the copy, made by this call: O_EXCL with O_NOFOLLOW
// never opens a file or a link that is there already.
int create_copy(const std::string& target, mode_t mode, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = copy_temporary(target, attempt);
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes the bytes of `source` to `target`; the message of a failure, or
// nullptr. The copy is made as a new file and renamed over `target`, so a
// symbolic link there is replaced, never written through; and a directory
// that lies on no mapped drive (through a link) gets nothing.
const char* copy_contents(const std::string& source, const std::string& target) {
  if (!host_directory_on_drive(target.substr(0, target.find_last_of('/')))) return "Access denied";
  int in = open(source.c_str(), O_RDONLY);
  std::string temporary;
  int out = in < 0 ? -1 : create_copy(target, copy_mode(in), temporary);
  bool ok = out >= 0 && copy_bytes(in, out) && fsync(out) == 0;
  int error = errno;
  if (out >= 0 && close(out) != 0) ok = false;
  if (in >= 0) close(in);
  if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (ok) return nullptr;
  // Like DOS, leave no half-written copy behind.
  if (out >= 0) unlink(temporary.c_str());
  return error == ENOSPC ? "Insufficient disk space" : "Access denied";
}

int copy_file(const Words& words) {
  if (check_operands(words, 2)) return 1;
  std::string source, target;
  const char* refusal = "File not found";
  if (resolve_dos_path(words[1].c_str(), source) == DosPath::kFound && !host_is_directory(source)) {
    refusal = copy_refusal(copy_target(words[2], source, target), source, target);
    if (!refusal) refusal = copy_contents(source, target);
  }
  if (!refusal) return copied(1);
  fail(refusal);
  return copied(0);
}

int rename_file(const Words& words) {
  if (check_operands(words, 2)) return 1;
  const std::string& new_name = words[2];
  // The new name is a name only: the file stays in its directory.
  if (new_name.find_first_of("\\/:") != std::string::npos) return fail("Invalid parameter");
  std::string source;
  if (resolve_dos_path(words[1].c_str(), source) != DosPath::kFound)
    return fail("Duplicate file name or file not found");
  std::string target;
  // Resolve the new name in the source's directory, case-insensitively, so
  // that an existing file of that name is never replaced.
  std::string probe = words[1].substr(0, words[1].find_last_of("\\/:") + 1) + new_name;
  if (resolve_dos_path(probe.c_str(), target) != DosPath::kNew ||
      rename(source.c_str(), target.c_str()) != 0)
    return fail("Duplicate file name or file not found");
  return 0;
}

}  // namespace

int run_dos_command(const char* command_line) {
  Words words = split_pieces(command_line, " \t");
  if (words.empty()) return 0;
  const char* name = words[0].c_str();
  if (strcasecmp(name, "cls") == 0) return clear_screen();
  if (strcasecmp(name, "del") == 0 || strcasecmp(name, "erase") == 0) return delete_file(words);
  if (strcasecmp(name, "md") == 0 || strcasecmp(name, "mkdir") == 0) return make_directory(words);
  if (strcasecmp(name, "copy") == 0) return copy_file(words);
  if (strcasecmp(name, "ren") == 0 || strcasecmp(name, "rename") == 0) return rename_file(words);
  return fail("Bad command or file name");
}

}  // namespace vexlor::dos
