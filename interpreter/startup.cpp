/*
 * Takes vexlfi from its command line to the walk over the binary file. VexlfiMain installs the
 * break handler, opens the binary file and lets SetParameter store L, S and W in the globals; only
 * then can SetRange check them against the file size and set lEnd, so that order must hold. A
 * wrong argument count is the one case that returns; otherwise the process ends through an exit
 * inside one of the calls.
 */
#include "interpreter/startup.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interpreter/attached.h"
#include "interpreter/binary_file.h"
#include "interpreter/fatal.h"
#include "interpreter/output.h"
#include "interpreter/program.h"
#include "interpreter/rules.h"
#include "interpreter/rules_reader.h"
#include "interpreter/walk.h"

namespace vexlor {

const char* sBinaryName = "";
uint32_t lStart = 0;
// Without an L parameter this exceeds the largest last offset SetRange can compute, 0xFFFFFFFE, so
// the length does not limit the listing.
uint32_t lLength = 0xFFFFFFFFu;
uint32_t lEnd = 0xFFFFFFFFu;
uint32_t lWidth = 35;
int wHostOrder = ORDER_LSB;
uint32_t lOffset = 0;

void EndListing() {
  OutChar('\n');
  FlushOutput();
  exit(0);
}

void OnBreak(int) {
  // InstallBreakHandler leaves the signal mask empty, so a SIGTERM could interrupt the handling of
  // a SIGINT. Ignoring both first keeps the line break from being written twice.
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  DiscardOutput();
  ssize_t ignored = write(1, "\n", 1);
  (void)ignored;
  // Unlike exit, _exit runs no atexit handlers and flushes no stdio buffers, neither of which is
  // allowed in a signal handler.
  _exit(3);
}

bool ConvertParameter(const char* text, uint32_t* value) {
  char* end;
  errno = 0;
  long long v = strtoll(text, &end, 10);
  // 0x1A reads as 0 up to the x, then base 0 gives 26. Text without an x stays decimal, so 010 is
  // 10; 12x fails because the second pass stops at the x too.
  if (end != text && (*end == 'x' || *end == 'X')) {
    errno = 0;
    v = strtoll(text, &end, 0);
  }
  if (end == text || *end != '\0' || errno == ERANGE || v < INT32_MIN ||
      v > INT32_MAX)
    return false;
  *value = static_cast<uint32_t>(static_cast<int32_t>(v));
  return true;
}

void ProgramBaseName(const char* path, char* out, unsigned size) {
  if (path == nullptr || *path == '\0') path = "vexlfi";
  const char* base = strrchr(path, '/');
  base = base ? base + 1 : path;
  const char* dot = strrchr(base, '.');
  // A dot in first place starts the name, not an extension, so .tool stays whole.
  size_t len = dot && dot != base ? static_cast<size_t>(dot - base)
                                  : strlen(base);
  if (len >= size) len = size - 1;
  memcpy(out, base, len);
  out[len] = '\0';
}

namespace {

void InstallBreakHandler() {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnBreak;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

int HostOrder() {
  uint16_t one = 1;
  unsigned char first;
  memcpy(&first, &one, 1);
  return first == 0 ? ORDER_MSB : ORDER_LSB;
}

void SetParameter(const char* word) {
  uint32_t value = 0;
  switch (*word) {
    case 'L': case 'l':
      if (!ConvertParameter(word + 1, &value)) Fatal("Invalid length parameter");
      lLength = value;
      return;
    case 'S': case 's':
      if (!ConvertParameter(word + 1, &value)) Fatal("Invalid start parameter");
      lStart = value;
      return;
    case 'W': case 'w':
      if (!ConvertParameter(word + 1, &value) || value == 0)
        Fatal("Invalid width parameter");
      // A negative width arrives as a large unsigned number (W-1 is 0xFFFFFFFF) and is refused
      // here.
      if (value > kMaxWidth) Fatal("Width cannot be greater than 1024");
      lWidth = value;
      return;
  }
  Fatal("Unrecognizable parameter:  %s", word);
}

// Sets lEnd from the file size, or ends at once when nothing is to be
// listed. Offsets are 32-bit: of a larger file the first 0xFFFFFFFF bytes
// can be listed, so its size counts as that here.
void SetRange(uint64_t size) {
  // An empty file has nothing to list, whatever the range says.
  if (size == 0) exit(0);
  uint32_t lSize = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  uint32_t last = lSize - 1;
  // With 10 bytes last is 9: S9 still lists a byte, S10 ends with exit code 0.
  if (last < lStart) exit(0);
  if (last < lLength) {
    lEnd = lSize;
  } else if (lLength == 0 || lStart + lLength < lStart) {
    Fatal("Invalid length parameter");
  } else {
    lEnd = lStart + lLength - 1;
  }
}

void PrintUsage(const char* argv0) {
  char name[256];
  ProgramBaseName(argv0, name, sizeof name);
  fprintf(stderr,
          "Usage:  %s  <binary file>  [L<length>]  [S<start>]  [W<width>]\n",
          name);
}

}  // namespace

int VexlfiMain(int argc, char** argv) {
  InstallBreakHandler();
  wHostOrder = HostOrder();
  const char* argv0 = argc > 0 ? argv[0] : nullptr;
  if (!OpenAttachedRules(argv0))
    fprintf(stderr, "Vexlor File Interpreter, Version 1.0%c\n", 'a');
  fprintf(stderr, "Lists a binary file by its compiled rules; Ctrl-C stops.\n\n");
  if (argc < 2 || argc > 5) {
    PrintUsage(argv0);
    return 1;
  }
  sBinaryName = argv[1];
  if (!OpenBinary(sBinaryName)) {
    SetSysError(errno);
    Fatal("Cannot open %s", sBinaryName);
  }
  for (int i = 2; i < argc; ++i) SetParameter(argv[i]);
  uint64_t size;
  if (!BinarySize(&size)) {
    SetSysError(errno);
    Fatal("Cannot read file info. from %s", sBinaryName);
  }
  SetRange(size);
  // Rules typed at a terminal are never what a user means: without a
  // redirection the listing would wait for input that does not come.
  if (isatty(0)) Fatal("Error reading rule information");
  ReadRules(0);
  for (;;) WalkRules(0, 0, 0xFFFFFFFFu);
}

}  // namespace vexlor
