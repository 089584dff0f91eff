// The HTML view's model: the JSON listing in a compact form that the page's
// script (view.js, decodeModel) turns back into exactly the JSON listing.
// It is an internal form of the page; programs read --json.
//
// ModelLines takes the JSON listing's lines as the JSON sink writes them
// and writes the model's lines, one of:
//
//   {...}          a line of the listing as it is: the header, the end
//                  line, and any entry the form below does not fit
//   :[keys,modes]  a new layout, numbered from 0: an entry's keys in
//                  order, and one letter a key (o offset, s size, p path,
//                  c a constant of the shape, b a value the bytes give, i
//                  the path's instance numbers as a list, r a value of its
//                  own)
//   =L[,N]\tC..\tP..
//                  a new shape, numbered from 0: its layout, the JSON texts
//                  of its constants, and the path's text cut at each
//                  instance number "[N]", each after a tab; with N, the
//                  pieces (tabs between them) start with the first N
//                  characters of the last shape's and only the rest is
//                  written (the layouts model.cpp: kLayouts are there
//                  before the first line)
//   ^T[L][,N]\tC..\tP..
//                  the same in short, for a shape whose type is one of
//                  model.cpp: kTypes: T its letter there, L the layout
//                  where it is not the type's own (kTypes), and only the
//                  constants other than the type; without N, inside an
//                  open RECORD, the pieces start with that RECORD's and
//                  a "."
//   ~T[L][,N][oD][sZ][nA,B..]\tC..\tP..
//                  the same, and an entry of that shape with no own values
//                  to write (its o, s and n as below)
//   K[oD][sZ][nA,B..][\tRAW..]
//                  an entry of shape K: its offset is D past the one
//                  foreseen, its size Z where it is not the one foreseen,
//                  its instance numbers A, B.. past the shape's last ones
//                  where they are not the last ones with the last + 1; then
//                  the JSON text of each r key, empty where it is the
//                  shape's last one again
//   %OZ\tF         the header {"file":"F","order":"O..","size":Z} (O the
//                  order's first letter, Z a number or null)
//   !K,D           the end line {"end":"K","offset":D}
//   )              the END of the innermost RECORD not yet ended, whose
//                  line is that RECORD's with the type END and its size
//                  after the rest (the keys and values of the RECORD's
//                  entry, the size foreseen)
//   *N             the entry line before, N times more
//
// Foreseen: an entry starts where the one before ended (offset + size; a
// RECORD takes no bytes), and has the size of its shape's last entry (the
// first, an integer type's size, 1 for BITS, else 0); a BITS field after a
// BITS field starts where it started and has its size; an
// END starts at the innermost RECORD not yet ended and ends where the entry
// before it did. A value is b only where the model writer rebuilt exactly
// its text from the page's bytes, as the script rebuilds it: the numbers of
// the integer types ("value" and "shown") and the text of a field whose
// "text" is its bytes (ASCII, HEX, ASCIIZ without its terminator, CODE), a
// CODE's number (its bytes, the first the highest), a BITS field's number
// (its bits of the bytes, "bit" and "bits" being constants) and the
// numbers of VLQ, LEB128 and SLEB128 (7 bits a byte). Floats,
// computed values, names and decoded text keep their own text. Keys the
// writer does not know keep their text too, so every listing decodes
// exactly.
#ifndef VEXLOR_INTERPRETER_HTML_MODEL_H_
#define VEXLOR_INTERPRETER_HTML_MODEL_H_

#include <cstddef>
#include <cstdint>

#include "interpreter/output.h"

namespace vexlor {

/// Limits of the shape table; an entry beyond them is written as it is.
constexpr size_t kModelShapes = 1024;
constexpr size_t kModelShapePool = 1 << 18;  // bytes of shape texts
constexpr size_t kModelNumbers = 32;         // instance numbers of a path
constexpr size_t kModelRaws = 8;             // own values of a shape
constexpr size_t kModelStickyMax = 40;       // longest own value kept
constexpr size_t kModelKeys = 24;            // keys of an entry
constexpr size_t kModelDepth = 320;          // open RECORDs foreseen
constexpr size_t kModelSignature = 160;      // longest shape signature kept
constexpr size_t kModelRecent = 8;           // shapes tried before the table
constexpr size_t kModelOpenText = 1 << 16;   // bytes of open RECORDs' lines

/// The page's bytes of [offset, offset + size), or null where the page
/// does not hold them all.
using ModelBytes = const unsigned char* (*)(void* data, uint64_t offset, uint64_t size);

/// A definition written once: its text in the pool.
struct ModelText {
  uint32_t nText, lText;
  uint32_t lHash;
};

struct ModelShape {
  ModelText def;
  uint8_t bEnd, bRecord, bBits;
  uint32_t nPieces, lPieces;  // its path's pieces in the pool, tabs between
  uint16_t wNums, wRaws;
  uint64_t lLastSize;
  int64_t laLast[kModelNumbers];
  char saRaw[kModelRaws][kModelStickyMax];
  uint8_t baRawLen[kModelRaws];  // 0xFF: not kept
  // Its keys, modes, constants and pieces in short, to find it again from
  // an entry without making its definition (model.cpp: Signature); 0: none.
  char saSig[kModelSignature];
  uint16_t nSig;
};

/// The last entry line written in the compact form by way of its keys: the
/// next line with the same keys, constants and path pieces (its values may
/// differ) has the same shape and is written without reading it again.
struct ModelLastLine {
  char sText[kOutputBufferSize];
  size_t n;
  int nKeys, iShape;  // iShape -1: none kept
  int iOffset, iSize, iPath;
  int iNumber;        // its integer type in model.cpp: kNumbers, or -1
  bool bAsciiz;
  uint32_t naKey[kModelKeys], naKeyLen[kModelKeys];
  uint32_t naValue[kModelKeys], naValueLen[kModelKeys];
  char saMode[kModelKeys];
  char saRebuilt[kModelKeys];  // of a b key: 't' text, 'v' value, 's' shown
  int nNums;
  size_t naCut[2 * kModelNumbers];  // the path's cuts, from its first character
};

struct PageModel {
  Output* pOut;
  ModelBytes pBytes;
  void* pBytesData;
  bool bMsb;  // the header's byte order
  // The start of a line the last call left unfinished.
  char saCarry[kOutputBufferSize];
  size_t nCarry;
  bool bCarryLost;  // a line too long to carry: written as it is
  // The last entry line and how often it came again since.
  char saLast[kOutputBufferSize];
  size_t nLast;
  uint64_t lRepeats;
  int64_t lCursor;
  // The last entry of a shape: its offset, and whether a BITS field, its
  // size: a BITS field after it is foreseen there.
  int64_t lLastOffset, lLastBitsSize;
  bool bLastBits;
  int64_t laOpen[kModelDepth];
  size_t nOpen;
  // The line of each open RECORD, in saOpenText from naOpenText (-1: not
  // kept), and where its "type" value stands in it: its END may be ")".
  int32_t naOpenText[kModelDepth];
  int16_t naOpenShape[kModelDepth];
  uint32_t naOpenLen[kModelDepth], naOpenType[kModelDepth];
  char saOpenText[kModelOpenText];
  size_t nOpenText;
  size_t nShapes, nLayouts;
  int16_t waRecent[kModelRecent];  // shapes last used, the latest first; -1
  ModelShape aShape[kModelShapes];
  ModelText aLayout[kModelShapes];
  // Hash tables of the shapes and the layouts by their text; -1 free.
  int16_t waSlot[2 * kModelShapes];
  int16_t waLayoutSlot[2 * kModelShapes];
  char saPool[kModelShapePool];
  size_t nPool;
  ModelLastLine last;
  // The path pieces of the last shape written, tab between them.
  char saLastPath[kOutputBufferSize];
  size_t nLastPath;
};

/// A model written to `out` (in script-data mode), rebuilding values from
/// the bytes that `bytes` gives.
void ModelInit(PageModel& m, Output& out, ModelBytes bytes, void* data);
/// JSON listing text; it may end inside a line, which the next call goes on.
void ModelLines(PageModel& m, const char* text, size_t n);
/// Writes what is still pending.
void ModelFinish(PageModel& m);

}  // namespace vexlor

#endif  // VEXLOR_INTERPRETER_HTML_MODEL_H_
