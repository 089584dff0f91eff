// Writes an HTML view from a hand-made model, for the browser tests of the
// page itself: page_fixture <file name> <model.jsonl> <bytes> > view.html.
// The model is the lines the sink writes (header, entries, end, page); it
// goes in through the Output's script-data mode as the sink's does. The
// name is the page's title; the bytes are those shown from page.first on.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "interpreter/html/page.h"
#include "interpreter/output.h"

namespace {

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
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
  InitOutput(out, 1, nullptr);
  PageBase64 b64{};
  PageBegin(out, argv[1]);
  FlushOutput(out);
  out.bScriptData = true;
  OutBytes(out, model.data(), model.size());
  FlushOutput(out);
  out.bScriptData = false;
  PageModelDone(out, b64);
  PageBytes(out, b64, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  PageEnd(out, b64);
  FlushOutput(out);
  return 0;
}
