#include "installer/shared.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/keyboard.h"

namespace vexlor::installer {

using namespace vexlor::dos;

namespace {

constexpr size_t kJoinSize = 512;
char join_buffer[kJoinSize];

// DOS delivers a cursor or function key as one of these bytes and a code.
bool starts_two_byte_key(int c) { return c == 0 || c == 0xe0; }

}  // namespace

const char* join_strings(std::initializer_list<const char*> parts) {
  size_t length = 0;
  join_buffer[0] = '\0';
  for (const char* part : parts) {
    size_t n = strnlen(part, kJoinSize);
    if (n > kJoinSize - 1 - length) n = kJoinSize - 1 - length;
    memcpy(join_buffer + length, part, n);
    length += n;
    join_buffer[length] = '\0';
  }
  return join_buffer;
}

void abort_install(const char* fmt, ...) {
  char message[kJoinSize];
  va_list args;
  va_start(args, fmt);
  vsnprintf(message, sizeof message, fmt, args);
  va_end(args);
  printf("\n** ERROR:  %s **\n", message);
  puts("** Installation Aborted **");
  exit(1);
}

char read_choice_key() {
  fflush(stdout);
  int c = read_key_byte();
  if (c < 0) abort_install("End of input while waiting for a key");
  if (starts_two_byte_key(c)) {
    read_key_byte();
    c = '?';
  }
  if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
  printf("%c\n", c);
  return static_cast<char>(c);
}

}  // namespace vexlor::installer
