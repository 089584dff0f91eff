// vexl4gl: compiles rule source files, read in order as one source, into a
// compiled rule file on standard output. Banner, warnings and the error line
// go to standard error; exit status 0, or 2 after an error.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler/compiler.h"
#include "compiler/error.h"

namespace {

using vexlor::compiler::Compilation;

// Feeds every line of an open source through the compiler. A read error
// would leave the compiled rules incomplete, so it ends the run.
void ReadSource(Compilation& c, std::FILE* in) {
  char* buf = nullptr;
  size_t cap = 0;
  ssize_t len;
  while ((len = getline(&buf, &cap, in)) >= 0) {
    if (len > 0 && buf[len - 1] == '\n') --len;
    vexlor::compiler::TakeLine(c, std::string_view(buf, static_cast<size_t>(len)));
  }
  std::free(buf);
  if (std::ferror(in)) {
    vexlor::compiler::Error(c, c.LineNo, "Cannot read the rule source: %s",
                            std::strerror(errno));
  }
}

// Opens a named source; on failure warns and returns null so that reading
// goes on with the next file. A directory opens but cannot be read as lines.
std::FILE* OpenSource(const char* name) {
  std::FILE* in = std::fopen(name, "rb");
  int err = errno;
  struct stat st;
  if (in && fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(in);
    in = nullptr;
    err = EISDIR;
  }
  if (!in) {
    std::fprintf(stderr, "Warning: cannot open rule source file %s: %s\n", name,
                 std::strerror(err));
  }
  return in;
}

}  // namespace

int main(int argc, char** argv) {
  std::fputs(vexlor::compiler::kBanner, stderr);
  std::unique_ptr<Compilation> c = vexlor::compiler::BeginRun();
  if (argc < 2) {
    ReadSource(*c, stdin);
  }
  bool opened = false;
  for (int i = 1; i < argc; ++i) {
    std::FILE* in = OpenSource(argv[i]);
    // Until some file is read, errors name the last file tried.
    if (in || !opened) vexlor::compiler::SetSourceName(*c, argv[i]);
    if (!in) continue;
    opened = true;
    ReadSource(*c, in);
    std::fclose(in);
  }
  std::string rules = vexlor::compiler::FinishRun(*c);
  if (std::fwrite(rules.data(), 1, rules.size(), stdout) != rules.size() ||
      std::fflush(stdout) != 0) {
    vexlor::compiler::Error(*c, c->LineNo, "Cannot write the compiled rules: %s",
                            std::strerror(errno));
  }
  return 0;
}
