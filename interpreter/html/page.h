// The HTML view: one self-contained page, its fixed text compiled in from
// view.html, view.css and view.js, with three slots: the title, the model
// (JSON Lines, which the sink writes) and the bytes shown (base64), which
// the writers below fill. All output goes to the listing's Output. What
// comes from outside is escaped for the place it stands in: the title as
// HTML text, the model by the Output's script-data mode (see output.h), the
// bytes as base64, so no text of a file or rule can end a block early.
#ifndef VEXLOR_INTERPRETER_HTML_PAGE_H_
#define VEXLOR_INTERPRETER_HTML_PAGE_H_

#include <cstddef>
#include <string_view>

#include "interpreter/output.h"

namespace vexlor {

/// The page's fixed text around its slots: before the title, before the
/// model, before the bytes, and the rest. Generated at build time.
extern const std::string_view kPageParts[4];

/// Lines of base64 (57 bytes each) in one piece of the bytes block.
constexpr size_t kPageChunkLines = 864;

/// The view page's break between two pieces of its bytes block: a browser
/// reads many small text blocks much faster than one of many megabytes,
/// and the script decodes each piece where its bytes are first needed.
extern const std::string_view kPageBytesBreak;

/// The bytes block's base64 state: bytes waiting for a group of three, the
/// characters on the current line, and the lines of the current piece.
/// `sBreak` (none where empty) is written between pieces of
/// kPageChunkLines lines.
struct PageBase64 {
  unsigned char saCarry[3];
  size_t nCarry;
  size_t nLine;
  size_t nLines;
  std::string_view sBreak;
};

/// The head of the page with `sName` as its title, up to the model.
void PageBegin(Output& out, const char* sName);
/// `sName` as HTML text, as the page's title writes it (for the pages
/// built on the view).
void PageTitle(Output& out, const char* sName);
/// Ends the model; the bytes shown follow.
void PageModelDone(Output& out, PageBase64& b);
/// Appends bytes shown, as base64; calls may split the bytes anywhere.
void PageBytes(Output& out, PageBase64& b, const unsigned char* bytes, size_t n);
/// Ends the bytes and writes the rest of the page.
void PageEnd(Output& out, PageBase64& b);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_HTML_PAGE_H_
