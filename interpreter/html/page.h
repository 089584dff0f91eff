// The HTML view: one self-contained page, its fixed text compiled in from
// view.html, view.css and view.js, with three slots the writers below fill:
// the title, the model (a JSON object) and the bytes shown (base64). All
// output goes through the listing's output buffer. Everything that comes
// from outside (file name, labels, the file's bytes) is escaped for the
// place it stands in, so no text of a file or rule can end a block early.
#ifndef VEXLOR_INTERPRETER_HTML_PAGE_H_
#define VEXLOR_INTERPRETER_HTML_PAGE_H_

#include <cstddef>
#include <string_view>

namespace vexlor {

struct Output;

/// The page's fixed text around its slots: before the title, before the
/// model, before the bytes, and the rest. Generated at build time.
extern const std::string_view kPageParts[4];

/// The head of the page with `sName` as its title, up to the model.
void PageBegin(Output& out, const char* sName);
/// Ends the model; the bytes shown follow.
void PageModelDone(Output& out);
/// Appends bytes shown, as base64; calls may split the bytes anywhere.
void PageBytes(Output& out, const unsigned char* bytes, size_t n);
/// Ends the bytes and writes the rest of the page.
void PageEnd(Output& out);

/// Writes `n` bytes as the inside of a JSON string that is also safe inside
/// an HTML script block: '"' and '\' escaped, control bytes, 0x7F and
/// '<', '>', '&' as \u00XX. Bytes of 0x80 and above stand for U+0080 to
/// U+00FF, so every byte comes back as it was; with `bUtf8`, well-formed
/// UTF-8 sequences (a file name) pass through as the characters they are.
void PageJsonText(Output& out, const unsigned char* text, size_t n,
                  bool bUtf8);
/// The same for a zero-terminated text.
void PageJsonText(Output& out, const char* text, bool bUtf8);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_HTML_PAGE_H_
