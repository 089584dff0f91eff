// Lists binary files by compiled rules as JSON of schema 2 twice, object by
// object and with runs of values as records, and checks that the records
// expand to exactly the lines of the first listing (and that the two end
// alike). Reads cases from standard input, one a line, fields separated by
// tabs: the compiled rule file, the binary file, then the parameters.
// Writes each case that differs with its first differing line, then the
// number of cases and of records; exit 0 when every case agrees.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/listing.h"
#include "interpreter/run_records.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The records of `listing` expanded; counts them in `records`.
std::string Expanded(const std::string& listing, long& records) {
  std::string out;
  size_t at = 0;
  while (at < listing.size()) {
    size_t nl = listing.find('\n', at);
    if (nl == std::string::npos) nl = listing.size();
    const char* p = listing.data() + at;
    size_t n = nl - at;
    if (vexlor::IsRunRecord(p, n)) {
      ++records;
      if (!vexlor::ExpandRunRecord(p, n, out)) out += "(a record that cannot be read)\n";
    } else {
      out.append(p, n);
      if (nl < listing.size()) out += '\n';
    }
    at = nl + 1;
  }
  return out;
}

std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  size_t from = a.rfind('\n', i == 0 ? 0 : i - 1);
  from = from == std::string::npos ? 0 : from + 1;
  return "  plain:   " + a.substr(from, a.find('\n', from) - from) + "\n  records: " +
         b.substr(from, b.find('\n', from) - from);
}

}  // namespace

int main() {
  long cases = 0, differ = 0, records = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::vector<std::string> fields;
    std::stringstream s(line);
    std::string f;
    while (std::getline(s, f, '\t')) fields.push_back(f);
    if (fields.size() < 2) continue;
    std::string rules = ReadAll(fields[0]), data = ReadAll(fields[1]);
    std::vector<std::string> words(fields.begin() + 2, fields.end());
    vexlor::MemoryListing plain =
        vexlor::ListInMemory(rules, data, words, vexlor::SINK_JSON, "data.bin", 2, false);
    vexlor::MemoryListing rec =
        vexlor::ListInMemory(rules, data, words, vexlor::SINK_JSON, "data.bin", 2, true);
    std::string expanded = Expanded(rec.listing, records);
    ++cases;
    if (expanded != plain.listing || rec.error != plain.error ||
        rec.exit_code != plain.exit_code) {
      ++differ;
      std::cout << "DIFF " << line << "\n"
                << (expanded != plain.listing ? FirstDifference(plain.listing, expanded)
                                              : "  standard error or exit status")
                << "\n";
    }
  }
  std::cout << cases << " cases, " << records << " records, " << differ << " differ\n";
  return differ == 0 ? 0 : 1;
}
