#include "interpreter/output.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace vexlor {
namespace {

void WriteRaw(Output& out, const char* p, size_t n) {
  if (out.pCapture != nullptr) {
    out.pCapture->append(p, n);
    return;
  }
  // After a failure the listing is lost anyway; the first error is the one
  // to report. What was listed before a refusal still goes out.
  if (out.iError > 0) return;
  const char* start = p;
  bool bStopping = false;
  out.bWriting = out.bWholeLines;
  while (n > 0) {
    ssize_t w = write(out.fd, p, n);
    if (w < 0 && errno != EINTR) {
      out.iError = errno;
      break;
    }
    if (w == 0) {
      out.iError = EIO;
      break;
    }
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
      out.cLast = p[-1];
    }
    if (out.iStopSignal != 0 && !bStopping) {
      // Interrupted: only the rest of the line under way goes out.
      bStopping = true;
      if (p == start || p[-1] == '\n') {
        n = 0;
      } else {
        const char* nl = static_cast<const char*>(memchr(p, '\n', n));
        if (nl != nullptr) n = static_cast<size_t>(nl - p) + 1;
      }
    }
  }
  out.bWriting = 0;
  if (out.iStopSignal != 0) {
    // A line that goes on past this block cannot be completed: it ends
    // with a line break, so that the output still ends on a line's end.
    if (out.cLast != '\n' && out.iError == 0 && write(out.fd, "\n", 1) == 1) out.cLast = '\n';
    raise(out.iStopSignal);
  }
}

void WriteAll(Output& out, const char* p, size_t n) {
  if (!out.bScriptData) {
    WriteRaw(out, p, n);
    return;
  }
  while (n > 0) {
    const char* lt = static_cast<const char*>(memchr(p, '<', n));
    size_t k = lt != nullptr ? static_cast<size_t>(lt - p) : n;
    WriteRaw(out, p, k);
    if (lt == nullptr) return;
    WriteRaw(out, "\\u003C", 6);
    p += k + 1;
    n -= k + 1;
  }
}

}  // namespace

void InitOutput(Output& out, int fd, std::string* capture) {
  out.nPending = 0;
  out.fd = fd;
  out.pCapture = capture;
  out.iError = 0;
  out.sRefusal = nullptr;
  out.cLast = '\n';
  out.bScriptData = false;
  out.bWholeLines = false;
  out.bWriting = 0;
  out.iStopSignal = 0;
}

void OutBytes(Output& out, const char* bytes, size_t n) {
  while (n > kOutputBufferSize) {  // only a caller's oversized block
    OutBytes(out, bytes, kOutputBufferSize);
    bytes += kOutputBufferSize;
    n -= kOutputBufferSize;
  }
  memcpy(OutSpace(out, n), bytes, n);
  OutCommit(out, n);
}

void OutText(Output& out, const char* text) { OutBytes(out, text, strlen(text)); }

void OutBlanks(Output& out, size_t n) {
  while (n > 0) {
    if (out.nPending == kOutputBufferSize) FlushOutput(out);
    size_t k = kOutputBufferSize - out.nPending;
    if (k > n) k = n;
    memset(out.saBuf + out.nPending, ' ', k);
    OutCommit(out, k);
    n -= k;
  }
}

void OutDecimal(Output& out, int32_t value, int digits) {
  char tmp[16];
  int len = 0;
  // Work on the magnitude as unsigned so that INT32_MIN needs no special case.
  uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value)
                         : static_cast<uint32_t>(value);
  do {
    tmp[len++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  while (len < digits) tmp[len++] = '0';
  char* p = OutSpace(out, static_cast<size_t>(len) + (value < 0 ? 1 : 0));
  size_t k = 0;
  if (value < 0) p[k++] = '-';
  while (len > 0) p[k++] = tmp[--len];
  OutCommit(out, k);
}

void OutHex(Output& out, const char* prefix, uint32_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  size_t k = strlen(prefix);
  char* p = OutSpace(out, k + static_cast<size_t>(digits));
  memcpy(p, prefix, k);
  for (int i = digits - 1; i >= 0; --i) {
    p[k + i] = kDigits[value & 15];
    value >>= 4;
  }
  OutCommit(out, k + static_cast<size_t>(digits));
}


void FlushOutput(Output& out) {
  WriteAll(out, out.saBuf, out.nPending);
  out.nPending = 0;
}

}  // namespace vexlor
