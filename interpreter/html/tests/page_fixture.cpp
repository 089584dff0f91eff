// Writes an HTML view from a hand-made model, for the browser tests of the
// page itself: page_fixture <file name> <model.json> <bytes> > view.html.
// The model is a JSON object without "file"; the name given goes in as
// "file" and as the title, through the page's own escaping, and the bytes
// file holds the bytes shown from the model's page.first on.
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
    fprintf(stderr, "usage: page_fixture <file name> <model.json> <bytes>\n");
    return 1;
  }
  std::string model = ReadAll(argv[2]), bytes = ReadAll(argv[3]);
  size_t open = model.find('{');
  if (open == std::string::npos) {
    fprintf(stderr, "page_fixture: %s holds no JSON object\n", argv[2]);
    return 1;
  }
  // A hand-made model is trusted JSON; its '<' can only stand in strings,
  // where \u003C means the same and cannot end the script block.
  std::string safe;
  for (char c : model.substr(open + 1)) {
    if (c == '<') safe += "\\u003C";
    else safe += c;
  }
  using namespace vexlor;
  static Output out;
  InitOutput(out, 1, nullptr);
  PageBegin(out, argv[1]);
  OutText(out, "{\"file\":\"");
  PageJsonText(out, argv[1], true);
  OutText(out, "\",");
  OutBytes(out, safe.data(), safe.size());
  PageModelDone(out);
  PageBytes(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  PageEnd(out);
  FlushOutput(out);
  return 0;
}
