// Writes an HTML view from a hand-made listing, for the browser tests of
// the page itself: page_fixture <file name> <model.jsonl> <bytes> > view.html.
// The listing is the JSON listing's lines and one page line last; it goes
// through the model writer in the Output's script-data mode as the sink's
// does. The name is the page's title; the bytes are those shown from
// page.first on.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "interpreter/html/model.h"
#include "interpreter/html/page.h"
#include "interpreter/output.h"

namespace {

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Shown {
  const std::string* bytes;
  uint64_t first;
};

const unsigned char* ShownBytes(void* data, uint64_t offset, uint64_t size) {
  const Shown& s = *static_cast<const Shown*>(data);
  if (offset < s.first || offset + size > s.first + s.bytes->size()) return nullptr;
  return reinterpret_cast<const unsigned char*>(s.bytes->data()) + (offset - s.first);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: page_fixture <file name> <model.jsonl> <bytes>\n");
    return 1;
  }
  std::string model = ReadAll(argv[2]), bytes = ReadAll(argv[3]);
  using namespace vexlor;
  static Output out;
  static vexlor::PageModel m;
  size_t at = model.find("{\"page\":{\"first\":");
  Shown shown{&bytes, at == std::string::npos ? 0 : std::stoull(model.substr(at + 17))};
  InitOutput(out, 1, nullptr);
  PageBase64 b64{};
  b64.sBreak = kPageBytesBreak;
  PageBegin(out, argv[1]);
  FlushOutput(out);
  out.bScriptData = true;
  ModelInit(m, out, ShownBytes, &shown);
  ModelLines(m, model.data(), model.size());
  ModelFinish(m);
  FlushOutput(out);
  out.bScriptData = false;
  PageModelDone(out, b64);
  PageBytes(out, b64, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  PageEnd(out, b64);
  FlushOutput(out);
  return 0;
}
