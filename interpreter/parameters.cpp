#include "interpreter/parameters.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "interpreter/run.h"

namespace vexlor {
namespace {

bool Convert(const char* text, long long max, uint32_t* value) {
  char* end;
  errno = 0;
  long long v = strtoll(text, &end, 10);
  if (end != text && (*end == 'x' || *end == 'X')) {
    errno = 0;
    v = strtoll(text, &end, 0);
  }
  if (end == text || *end != '\0' || errno == ERANGE || v < INT32_MIN ||
      v > max)
    return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

bool ConvertParameter(const char* text, uint32_t* value) {
  return Convert(text, INT32_MAX, value);
}

bool ConvertOffsetParameter(const char* text, uint32_t* value) {
  return Convert(text, UINT32_MAX, value);
}

void ProgramBaseName(const char* path, char* out, unsigned size) {
  if (path == nullptr || *path == '\0') path = "vexlfi";
  const char* base = strrchr(path, '/');
  base = base ? base + 1 : path;
  const char* dot = strrchr(base, '.');
  size_t len = dot && dot != base ? static_cast<size_t>(dot - base)
                                  : strlen(base);
  if (len >= size) len = size - 1;
  memcpy(out, base, len);
  out[len] = '\0';
}

bool SetParameter(RunState& run, const char* word) {
  RunParams& p = run.params;
  uint32_t value = 0;
  switch (*word) {
    case 'L': case 'l':
      if (!ConvertOffsetParameter(word + 1, &value))
        return Fail(run, "Invalid length parameter");
      p.lLength = value;
      p.bLengthGiven = true;
      return true;
    case 'S': case 's':
      if (!ConvertOffsetParameter(word + 1, &value))
        return Fail(run, "Invalid start parameter");
      p.lStart = value;
      return true;
    case 'W': case 'w':
      if (!ConvertParameter(word + 1, &value) || value == 0)
        return Fail(run, "Invalid width parameter");
      if (value > kMaxWidth)
        return Fail(run, "Width cannot be greater than 1024");
      p.lWidth = value;
      return true;
  }
  return Fail(run, "Unrecognizable parameter:  %s", word);
}

bool SetRange(RunState& run, uint64_t size) {
  RunParams& p = run.params;
  p.lSize = size;
  if (p.lLength > p.lMaxLength) p.lLength = p.lMaxLength;
  // An empty file has nothing to list, whatever the range says.
  if (size == 0) return EndWith(run, END_NOTHING);
  // Offsets are 32-bit: of a larger file the first 0xFFFFFFFF bytes can be
  // listed, so its size counts as that here.
  uint32_t lSize =
      size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  uint32_t last = lSize - 1;
  if (last < p.lStart) return EndWith(run, END_NOTHING);
  if (last < p.lLength) {
    p.lEnd = lSize;
  } else if (!p.bLengthGiven && p.lStart + p.lLength < p.lStart) {
    // An output's own default range (the page's 1 MiB) that would reach
    // past the last offset ends there: no L was given to be invalid.
    p.lEnd = 0xFFFFFFFFu;
  } else if (p.lLength == 0 || p.lStart + p.lLength < p.lStart) {
    return Fail(run, "Invalid length parameter");
  } else {
    p.lEnd = p.lStart + p.lLength - 1;
  }
  return true;
}

}  // namespace vexlor
