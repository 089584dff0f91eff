#include "interpreter/html_sink.h"

#include <cstring>

#include "interpreter/json_text.h"

namespace vexlor {
namespace {

constexpr size_t kReadChunk = 65536;  // the second read's buffer

// The page's bytes end at the range's end, or where the window ends when
// the last value reaches further.
uint64_t PageCap(const HtmlSink& h) { return h.info.pWindow->lTo; }

void OutUnsigned(Output& out, uint64_t v) {
  char text[kJsonNumberMax];
  OutBytes(out, text, JsonUnsigned(text, v));
}

// The page's bytes of [offset, offset + size) for the model writer, where
// the page will show them: a pipe's as kept, a file's read again a piece at
// a time. Every value the model writer asks for has been read by the walk.
const unsigned char* WindowBytes(void* data, uint64_t offset, uint64_t size) {
  HtmlSink& h = *static_cast<HtmlSink*>(data);
  const ByteWindow* w = h.info.pWindow;
  if (w == nullptr || offset < w->lFrom || offset + size > w->lTo || size > kHtmlCheckChunk)
    return nullptr;
  // Only bytes the page will show: it shows at least the range and the
  // values listed so far (PageStop).
  uint64_t shown = h.lRangeEnd > h.lLastEnd ? h.lRangeEnd : h.lLastEnd;
  if (offset + size > shown) return nullptr;
  if (h.info.bSizeKnown && offset + size > h.info.lFileSize) return nullptr;
  if (w->p != nullptr) return w->p + (offset - w->lFrom);
  if (w->Read == nullptr) return nullptr;
  if (offset < h.lCheckFrom || offset + size > h.lCheckFrom + h.nCheck) {
    long r = w->Read(w->pSource, offset, h.saCheck, sizeof h.saCheck);
    h.lCheckFrom = offset;
    h.nCheck = r > 0 ? static_cast<size_t>(r) : 0;
    if (offset + size > h.lCheckFrom + h.nCheck) return nullptr;
  }
  return h.saCheck + (offset - h.lCheckFrom);
}

// The model block opens; from here on the Output keeps '<' out of it.
void OpenModel(HtmlSink& h, Output& out) {
  PageBegin(out, h.sName);
  FlushOutput(out);
  out.bScriptData = true;
  ModelInit(h.model, out, WindowBytes, &h);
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

// The window's bytes up to `stop`: at hand, or read in pieces.
void WriteBytes(HtmlSink& h, Output& out, const ByteWindow& w, uint32_t stop) {
  uint32_t n = stop - h.lFirst;
  if (n > w.n) n = w.n;
  if (w.p != nullptr) {
    PageBytes(out, h.b64, w.p, n);
    return;
  }
  static unsigned char buf[kReadChunk];
  uint32_t done = 0;
  while (done < n) {
    size_t want = n - done < sizeof buf ? n - done : sizeof buf;
    long r = w.Read(w.pSource, uint64_t{w.lFrom} + done, buf, want);
    if (r <= 0) return;  // the file shrank: the page shows what is left
    PageBytes(out, h.b64, buf, static_cast<size_t>(r));
    done += static_cast<uint32_t>(r);
  }
}

// The page line, in short: "#first,start,stop,covered,uncovered,more" and
// ",outside" where there are any (view.js reads it as the object the
// header of html_sink.h shows).
void WritePageLine(HtmlSink& h, Output& out, uint32_t stop, bool bMore) {
  OutChar(out, '#');
  OutUnsigned(out, h.lFirst);
  OutChar(out, ',');
  OutUnsigned(out, h.info.lStart);
  OutChar(out, ',');
  OutUnsigned(out, stop);
  OutChar(out, ',');
  OutUnsigned(out, h.lCovered);
  OutChar(out, ',');
  OutUnsigned(out, stop - h.lFirst - h.lCovered);
  OutText(out, bMore ? ",1" : ",0");
  // Only AT visits list values away from the page's bytes.
  if (h.lOutside != 0) {
    OutChar(out, ',');
    OutUnsigned(out, h.lOutside);
  }
  OutChar(out, '\n');
}

}  // namespace

namespace html_steps {

void PassOn(HtmlSink& h, Output& out) {
  (void)out;
  if (h.sJson.empty()) return;
  ModelLines(h.model, h.sJson.data(), h.sJson.size());
  h.sJson.clear();
}

}  // namespace html_steps

void HtmlInit(HtmlSink& h, const char* sName) {
  h.sName = sName;
  h.sJson.clear();  // a state used before may hold an earlier listing's end
  InitOutput(h.jsonOut, -1, &h.sJson);
  h.lCheckFrom = 0;
  h.nCheck = 0;
  memset(&h.info, 0, sizeof h.info);
  h.bStarted = false;
  h.lFirst = h.lRangeEnd = h.lLastEnd = 0;
  h.lCovered = 0;
  h.nVisits = 0;
  h.lOutside = 0;
  h.b64 = PageBase64{};
  h.b64.sBreak = kPageBytesBreak;
}

void HtmlJump(HtmlSink& h, bool bBack) {
  h.json.bInRun = 0;
  if (bBack) {
    if (h.nVisits > 0) --h.nVisits;
  } else {
    ++h.nVisits;
  }
}

void HtmlStart(HtmlSink& h, Output& out, const ListingInfo& info) {
  h.info = info;
  h.bStarted = true;
  h.lFirst = info.lStart & ~uint32_t{15};
  uint64_t end = uint64_t{info.lStart} + info.lLength;
  if (info.bSizeKnown && end > info.lFileSize) end = info.lFileSize;
  h.lRangeEnd = end > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(end);
  // Room for what the JSON listing writes out at once, taken before the
  // walk.
  h.sJson.reserve(2 * kOutputBufferSize);
  OpenModel(h, out);
  JsonStart(h.json, h.jsonOut, info);
  html_steps::PassOn(h, out);
}

void HtmlListField(HtmlSink& h, Output& out, const Entry& e) {
  // The bytes of listed values within the page; a listed field ends past
  // the start offset, so its object is never discarded.
  if (e.wShown == SHOW_LISTED && !e.bLabelFailed && h.nVisits != 0) {
    // A visit's values may lie anywhere, and over bytes the main pass
    // lists too: they are counted apart, and only where they miss the
    // window.
    if (e.lOffset >= PageStop(h) || uint64_t{e.lOffset} + e.lSize <= h.lFirst)
      ++h.lOutside;
  } else if (e.wShown == SHOW_LISTED && !e.bLabelFailed) {
    uint64_t end = uint64_t{e.lOffset} + e.lSize;
    if (end > PageCap(h)) end = PageCap(h);
    // Each byte counts once: values that share bytes (the BITS of one
    // byte, a pass over bytes listed before) add only what lies past the
    // furthest listed so far.
    uint32_t from = e.lOffset > h.lFirst ? e.lOffset : h.lFirst;
    if (from < h.lLastEnd) from = h.lLastEnd;
    if (end > from) h.lCovered += end - from;
    if (end > h.lLastEnd) h.lLastEnd = static_cast<uint32_t>(end);
  }
  JsonListField(h.json, h.jsonOut, e);
  html_steps::PassOn(h, out);
}

void HtmlFinish(HtmlSink& h, Output& out, const EndStatus& end) {
  if (!h.bStarted) {
    OpenModel(h, out);
    WriteBareHeader(h, h.jsonOut);
  }
  JsonFinish(h.json, h.jsonOut, end);
  FlushOutput(h.jsonOut);
  html_steps::PassOn(h, out);
  ModelFinish(h.model);
  uint32_t stop = h.bStarted ? PageStop(h) : 0;
  const ByteWindow* w = h.bStarted ? h.info.pWindow : nullptr;
  bool bMore = false;
  if (w != nullptr) {
    if (h.info.bSizeKnown) {
      // A file's size was measured at the start; a file that shrank since
      // shows the bytes that are left.
      bMore = h.info.lFileSize > stop;
    } else {
      // A pipe shows what it held.
      bMore = (stop >= w->lFrom && w->n > stop - w->lFrom) || w->bMore;
      if (w->n < stop - h.lFirst) stop = h.lFirst + w->n;
    }
  }
  if (stop < h.lFirst) stop = h.lFirst;
  WritePageLine(h, out, stop, bMore);
  FlushOutput(out);
  out.bScriptData = false;
  PageModelDone(out, h.b64);
  if (w != nullptr) WriteBytes(h, out, *w, stop);
  PageEnd(out, h.b64);
}

}  // namespace vexlor
