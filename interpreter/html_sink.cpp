#include "interpreter/html_sink.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "interpreter/json_text.h"
#include "interpreter/run.h"

namespace vexlor {
namespace {

constexpr size_t kReadChunk = 65536;  // the second read's buffer

// The page's bytes end at the range's end, or up to kPageSlack bytes later
// where the last value reaches further.
uint64_t PageCap(const HtmlSink& h) { return uint64_t{h.lRangeEnd} + kPageSlack; }

void OutUnsigned(Output& out, uint64_t v) {
  char text[kJsonNumberMax];
  OutBytes(out, text, JsonUnsigned(text, v));
}

// The model block opens; from here on the Output keeps '<' out of it.
void OpenModel(HtmlSink& h, Output& out) {
  PageBegin(out, h.sName);
  FlushOutput(out);
  out.bScriptData = true;
}

// The header line of a listing that never started: the name only.
void WriteBareHeader(HtmlSink& h, Output& out) {
  char* start = OutSpace(out, kOutputBufferSize);
  char* p = start;
  memcpy(p, "{\"file\":\"", 9);
  p += 9;
  p += JsonName(p, kOutputBufferSize - 64, h.sName);
  static const char kRest[] = "\",\"order\":\"LSB\",\"size\":null}\n";
  memcpy(p, kRest, sizeof kRest - 1);
  p += sizeof kRest - 1;
  OutCommit(out, static_cast<size_t>(p - start));
}

// The end of the bytes shown: the range, or the last value if it reaches
// further, within the file and the page's cap.
uint32_t PageStop(const HtmlSink& h) {
  uint64_t stop = h.lRangeEnd > h.lLastEnd ? h.lRangeEnd : h.lLastEnd;
  if (stop > PageCap(h)) stop = PageCap(h);
  if (h.info.bSizeKnown && stop > h.info.lFileSize) stop = h.info.lFileSize;
  return static_cast<uint32_t>(stop);
}

// Reads a pipe on to `stop` (the walk may have ended before), keeping
// what the page takes. Returns whether the pipe goes on beyond it.
bool ReadPipeOn(HtmlSink& h, uint32_t stop) {
  unsigned char buf[4096];
  while (h.lSeen <= stop) {
    ssize_t r = read(h.fdBinary, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    HtmlTap(&h, buf, static_cast<size_t>(r));
  }
  return true;
}

void WriteBytes(HtmlSink& h, Output& out, uint32_t stop) {
  if (h.pMemory != nullptr) {
    PageBytes(out, h.b64, h.pMemory + h.lFirst, stop - h.lFirst);
    return;
  }
  if (!h.bSeekable) {
    PageBytes(out, h.b64, h.pKept, stop - h.lFirst);
    return;
  }
  static unsigned char buf[kReadChunk];
  uint32_t at = h.lFirst;
  while (at < stop) {
    size_t want = stop - at < sizeof buf ? stop - at : sizeof buf;
    ssize_t r = pread(h.fdBinary, buf, want, static_cast<off_t>(at));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;  // the file shrank: the page shows what is left
    PageBytes(out, h.b64, buf, static_cast<size_t>(r));
    at += static_cast<uint32_t>(r);
  }
}

void WritePageLine(HtmlSink& h, Output& out, uint32_t stop, bool bMore) {
  OutText(out, "{\"page\":{\"first\":");
  OutUnsigned(out, h.lFirst);
  OutText(out, ",\"start\":");
  OutUnsigned(out, h.info.lStart);
  OutText(out, ",\"stop\":");
  OutUnsigned(out, stop);
  OutText(out, ",\"covered\":");
  OutUnsigned(out, h.lCovered);
  OutText(out, ",\"uncovered\":");
  OutUnsigned(out, stop - h.lFirst - h.lCovered);
  OutText(out, bMore ? ",\"more\":true}}\n" : ",\"more\":false}}\n");
}

}  // namespace

void HtmlInit(HtmlSink& h, const char* sName) {
  h.sName = sName;
  memset(&h.info, 0, sizeof h.info);
  h.bStarted = false;
  h.lFirst = h.lRangeEnd = h.lLastEnd = 0;
  h.lCovered = 0;
  h.pKept = nullptr;
  h.pMemory = nullptr;
  h.fdBinary = -1;
  h.bSeekable = true;
  h.lSeen = 0;
  h.nKept = 0;
}

void HtmlPrepareRun(RunState& run) {
  run.params.lLength = kPageDefault;
  run.params.lMaxLength = kPageMax;
  HtmlSink& h = run.sink.html;
  Input& in = run.binary;
  if (in.fd < 0) {  // listed from memory: the bytes are at hand
    h.pMemory = in.p;
    return;
  }
  uint64_t size;
  h.fdBinary = in.fd;
  h.bSeekable = BinarySize(in, &size) && size != kUnknownSize;
  if (!h.bSeekable) {
    in.pTap = HtmlTap;
    in.pTapData = &h;
  }
}

void HtmlTap(void* sink, const unsigned char* bytes, size_t n) {
  HtmlSink& h = *static_cast<HtmlSink*>(sink);
  uint64_t from = h.lSeen, to = h.lSeen + n;
  h.lSeen = to;
  uint64_t keepFrom = uint64_t{h.lFirst} + h.nKept, keepTo = PageCap(h);
  if (h.pKept == nullptr || to <= keepFrom || from >= keepTo) return;
  uint64_t a = from > keepFrom ? from : keepFrom, b = to < keepTo ? to : keepTo;
  memcpy(h.pKept + (a - h.lFirst), bytes + (a - from), b - a);
  h.nKept = static_cast<uint32_t>(b - h.lFirst);
}

void HtmlStart(HtmlSink& h, JsonSink& j, Output& out, const ListingInfo& info) {
  h.info = info;
  h.bStarted = true;
  h.lFirst = info.lStart & ~uint32_t{15};
  uint64_t end = uint64_t{info.lStart} + info.lLength;
  if (info.bSizeKnown && end > info.lFileSize) end = info.lFileSize;
  h.lRangeEnd = end > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(end);
  // A pipe's page is kept as it passes: taken once, before the walk.
  if (!h.bSeekable && h.pKept == nullptr)
    h.pKept = static_cast<unsigned char*>(malloc(PageCap(h) - h.lFirst));
  OpenModel(h, out);
  JsonStart(j, out, info);
}

void HtmlListField(HtmlSink& h, JsonSink& j, Output& out, const Entry& e) {
  // The bytes of listed values within the page; a listed field ends past
  // the start offset, so its object is never discarded.
  if (e.wShown == SHOW_LISTED && !e.bLabelFailed) {
    uint64_t end = uint64_t{e.lOffset} + e.lSize;
    if (end > PageCap(h)) end = PageCap(h);
    uint32_t from = e.lOffset > h.lFirst ? e.lOffset : h.lFirst;
    if (end > from) h.lCovered += end - from;
    if (end > h.lLastEnd) h.lLastEnd = static_cast<uint32_t>(end);
  }
  JsonListField(j, out, e);
}

void HtmlFinish(HtmlSink& h, JsonSink& j, Output& out, const EndStatus& end) {
  if (!h.bStarted) {
    OpenModel(h, out);
    WriteBareHeader(h, out);
  }
  JsonFinish(j, out, end);
  uint32_t stop = h.bStarted ? PageStop(h) : 0;
  bool bMore;
  if (!h.bStarted) {
    bMore = false;
  } else if (h.bSeekable) {
    bMore = h.info.lFileSize > stop;
  } else {
    bMore = ReadPipeOn(h, stop);
    if (h.nKept < stop - h.lFirst) stop = h.lFirst + h.nKept;
  }
  if (stop < h.lFirst) stop = h.lFirst;
  WritePageLine(h, out, stop, bMore);
  FlushOutput(out);
  out.bScriptData = false;
  PageModelDone(out, h.b64);
  WriteBytes(h, out, stop);
  PageEnd(out, h.b64);
}

}  // namespace vexlor
