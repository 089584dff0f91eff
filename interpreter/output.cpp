#include "interpreter/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vexlor {
namespace {

char saOut[kOutputBufferSize];
// Written by the interrupt handler too (DiscardOutput), hence volatile.
volatile size_t nPending = 0;
int fdOut = 1;

// Output errors are not reported: a listing cut off by a closed pipe or a
// full disk has nobody left to tell.
void WriteAll(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fdOut, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

void SetOutputFd(int fd) { fdOut = fd; }

char* OutSpace(size_t n) {
  if (kOutputBufferSize - nPending < n) FlushOutput();
  return saOut + nPending;
}

void OutCommit(size_t n) { nPending = nPending + n; }

void OutBytes(const char* bytes, size_t n) {
  while (n > kOutputBufferSize) {  // only a caller's oversized block
    OutBytes(bytes, kOutputBufferSize);
    bytes += kOutputBufferSize;
    n -= kOutputBufferSize;
  }
  memcpy(OutSpace(n), bytes, n);
  OutCommit(n);
}

void OutText(const char* text) { OutBytes(text, strlen(text)); }

void OutChar(char c) {
  *OutSpace(1) = c;
  OutCommit(1);
}

void OutBlanks(size_t n) {
  while (n > 0) {
    if (nPending == kOutputBufferSize) FlushOutput();
    size_t k = kOutputBufferSize - nPending;
    if (k > n) k = n;
    memset(saOut + nPending, ' ', k);
    OutCommit(k);
    n -= k;
  }
}

void OutDecimal(int32_t value, int digits) {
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
  char* p = OutSpace(static_cast<size_t>(len) + (value < 0 ? 1 : 0));
  size_t k = 0;
  if (value < 0) p[k++] = '-';
  while (len > 0) p[k++] = tmp[--len];
  OutCommit(k);
}

void OutHex(const char* prefix, uint32_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  size_t k = strlen(prefix);
  char* p = OutSpace(k + static_cast<size_t>(digits));
  memcpy(p, prefix, k);
  for (int i = digits - 1; i >= 0; --i) {
    p[k + i] = kDigits[value & 15];
    value >>= 4;
  }
  OutCommit(k + static_cast<size_t>(digits));
}

size_t OutPending() { return nPending; }

size_t OutRoom() { return kOutputBufferSize - nPending; }

void FlushOutput() {
  WriteAll(saOut, nPending);
  nPending = 0;
}

void DiscardOutput() { nPending = 0; }

void RetractOutput() {
  if (nPending > 0) nPending = nPending - 1;
}

}  // namespace vexlor
