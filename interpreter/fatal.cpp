#include "interpreter/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interpreter/output.h"
#include "interpreter/program.h"

namespace vexlor {
namespace {

// Our own indicator rather than errno: library calls that succeed may leave
// errno set, and only a failure that led to the report should show its text.
int iSysError = 0;

}  // namespace

void SetSysError(int error) { iSysError = error; }

void ClearSysError() { iSysError = 0; }

void Fatal(const char* fmt, ...) {
  FlushOutput();
  // vsnprintf cuts a message that carries a long user-given name at the
  // buffer's end instead of writing past it.
  char saMessage[256];
  va_list args;
  va_start(args, fmt);
  vsnprintf(saMessage, sizeof saMessage, fmt, args);
  va_end(args);
  if (iSysError != 0)
    fprintf(stderr, "\nERROR(offset 0x%lX): %s: %s\n",
            static_cast<unsigned long>(lOffset), saMessage,
            strerror(iSysError));
  else
    fprintf(stderr, "\nERROR(offset 0x%lX): %s\n",
            static_cast<unsigned long>(lOffset), saMessage);
  fflush(stderr);
  OutChar('\n');
  FlushOutput();
  exit(3);
}

}  // namespace vexlor
