// The text listing: a header naming the file and its byte order, one line
// per value (or per line of text) with the rule's label in an indented
// column, and offset lines where fields were left out. Its steps are those
// of sink.h; the state below is its own.
#ifndef VEXLOR_INTERPRETER_TEXT_SINK_H_
#define VEXLOR_INTERPRETER_TEXT_SINK_H_

#include <cstdint>

#include "interpreter/entry.h"
#include "interpreter/output.h"

namespace vexlor {

struct TextSink {
  const char* sBinaryName;
  int wFileOrder;
  uint32_t lWidth;       // text characters per line
  int wShowHeader;       // the header is due before the next label
  int wOffsetMark;       // 0 none, 1 offset line and empty line, 2 offset
                         // line directly followed by the label
  int wInString;         // a quoted text is open on this line
  uint32_t lStringEnd;   // the instance at which that text needs a new line
};

void TextStart(TextSink& t, const ListingInfo& info);
void TextBeginRule(TextSink& t, Output& out, bool bPastStart);
void TextListBlock(TextSink& t, Output& out, const Entry& e);
void TextListField(TextSink& t, Output& out, const Entry& e);
void TextAfterField(TextSink& t, Output& out, bool bPastStart);
void TextEndRule(TextSink& t, Output& out, bool bListed);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_TEXT_SINK_H_
