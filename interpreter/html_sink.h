// The HTML view: the listing as one self-contained page. Its model is the
// JSON listing itself (json_sink.h), line for line, inside the page's
// model block, followed by one line about the page:
//
//   {"page":{"first":0,"start":0,"stop":173,"covered":164,"uncovered":9,
//            "more":false}}
//
// "first" and "stop" bound the bytes shown (from the row of 16 that holds
// the start offset), "covered" counts those that listed values cover, and
// "more" says that the file goes on beyond them. Then come the bytes shown.
// A listing that ends before it starts (a bad parameter or rule file) has
// no JSON header; the page gives it one with the name alone.
//
// The page shows at most kPageMax bytes, from the start offset to the end
// of the range (kPageDefault without L); the walk stops there too. A file's
// bytes are read a second time for the page, through a buffer of 64 KiB; a
// pipe's are kept as the walk reads them.
#ifndef VEXLOR_INTERPRETER_HTML_SINK_H_
#define VEXLOR_INTERPRETER_HTML_SINK_H_

#include <cstddef>
#include <cstdint>

#include "interpreter/entry.h"
#include "interpreter/html/page.h"
#include "interpreter/json_sink.h"
#include "interpreter/output.h"

namespace vexlor {

struct EndStatus;
struct RunState;

/// The page's range without L, and the most L may set.
constexpr uint32_t kPageDefault = 1u << 20;
constexpr uint32_t kPageMax = 16u << 20;
/// Bytes the page may show past its range: the end of the field that
/// passes the range's end.
constexpr uint32_t kPageSlack = 4096;

struct HtmlSink {
  const char* sName;   // the binary file name as given
  ListingInfo info;
  int fdBinary;        // the binary file, for the second read
  bool bSeekable;      // a file or disk: read again; else kept as read
  bool bStarted;
  uint32_t lFirst;     // the first byte shown: the start's row
  uint32_t lRangeEnd;  // one past the requested range
  uint32_t lLastEnd;   // one past the last listed value
  uint64_t lCovered;   // bytes shown that listed values cover
  // A pipe's bytes from lFirst on, as they pass, to kPageSlack past the
  // range.
  unsigned char* pKept;
  uint64_t lSeen;      // bytes of the pipe passed so far
  uint32_t nKept;
  const unsigned char* pMemory;  // or all the bytes, listed from memory
  PageBase64 b64;
};

/// A sink that has not started: if it finishes so, its page names `sName`
/// and shows only how the listing ended.
void HtmlInit(HtmlSink& h, const char* sName);
/// Once the binary input is open, before the parameters: the range of a
/// page (kPageDefault, at most kPageMax), and how the page gets its bytes
/// (a second read of a file, a copy of a pipe's kept as it passes through
/// HtmlTap, or the bytes in memory).
void HtmlPrepareRun(RunState& run);
/// Bytes just read from the binary pipe (`sink` is the HtmlSink).
void HtmlTap(void* sink, const unsigned char* bytes, size_t n);

// The steps of sink.h; the model's lines are the JSON sink's.
void HtmlStart(HtmlSink& h, JsonSink& j, Output& out, const ListingInfo& info);
void HtmlListField(HtmlSink& h, JsonSink& j, Output& out, const Entry& e);
/// The model's last lines, the bytes and the rest of the page.
void HtmlFinish(HtmlSink& h, JsonSink& j, Output& out, const EndStatus& end);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_HTML_SINK_H_
