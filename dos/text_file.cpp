#include "dos/text_file.h"

#include <cerrno>
#include <string>

#include "dos/paths.h"

namespace vexlor::dos {

namespace {

constexpr char kCtrlZ = 0x1a;

// Reads all of `in`; false (errno set) on a read error.
bool read_all(FILE* in, std::string& bytes) {
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, n);
  if (!ferror(in)) return true;
  if (errno == 0) errno = EIO;
  return false;
}

// The text up to its Ctrl-Z. Line ends are left as they are: the line reader
// takes CR LF as one, and converting here as well would make a CR CR LF lose
// its first CR.
std::string text_mode(const std::string& bytes) {
  return bytes.substr(0, bytes.find(kCtrlZ));
}

}  // namespace

FILE* dos_open_text_read(const char* dos_path) {
  FILE* in = dos_fopen(dos_path, "rb");
  if (!in) return nullptr;
  std::string bytes;
  errno = 0;
  bool ok = read_all(in, bytes);
  int read_error = errno;
  fclose(in);
  if (!ok) { errno = read_error; return nullptr; }
  std::string text = text_mode(bytes);
  FILE* copy = tmpfile();
  if (!copy) return nullptr;
  if (fwrite(text.data(), 1, text.size(), copy) != text.size() || fflush(copy) != 0) {
    int write_error = errno;
    fclose(copy);
    errno = write_error;
    return nullptr;
  }
  rewind(copy);
  return copy;
}

bool write_dos_line(FILE* out, std::string_view text) {
  return fwrite(text.data(), 1, text.size(), out) == text.size() && fputs("\r\n", out) >= 0;
}

}  // namespace vexlor::dos
