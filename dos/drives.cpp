#include "dos/drives.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>

#include "dos/split.h"

namespace vexlor::dos {

namespace {

// The map of DOSDRIVES, read afresh at each use (it is short): one root per
// letter, empty for an unmapped drive or one whose directory is missing.
struct DriveMap {
  std::string root[26];
};

// A mapped directory counts only when it exists now; the map keeps the
// canonical form so that the current directory can be found in it.
std::string canonical_directory(const std::string& dir) {
  char resolved[PATH_MAX];
  struct stat st;
  if (dir.empty() || !realpath(dir.c_str(), resolved)) return "";
  if (stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return resolved;
}

// Entries that are not "letter=directory" are ignored; a letter mapped
// twice keeps its last directory.
DriveMap load_drive_map() {
  DriveMap drive_map;
  const char* entries = getenv("DOSDRIVES");
  if (!entries) return drive_map;
  for (const std::string& entry : split_pieces(entries, ";")) {
    int index = toupper(static_cast<unsigned char>(entry[0])) - 'A';
    if (entry.size() >= 3 && entry[1] == '=' && index >= 0 && index < 26)
      drive_map.root[index] = canonical_directory(entry.substr(2));
  }
  return drive_map;
}

}  // namespace

bool drive_root(char letter, std::string& host_dir) {
  int c = toupper(static_cast<unsigned char>(letter));
  if (c < 'A' || c > 'Z') return false;
  const std::string root = load_drive_map().root[c - 'A'];
  if (root.empty()) return false;
  host_dir = root;
  return true;
}

char drive_of_host_path(const std::string& host_path, std::string& rest) {
  DriveMap drive_map = load_drive_map();
  char best = 0;
  size_t best_length = 0;
  for (int i = 0; i < 26; ++i) {
    const std::string& root = drive_map.root[i];
    if (root.empty()) continue;
    // "/" holds everything; any other root only itself and what is below it.
    size_t n = (root == "/") ? 0 : root.size();
    bool inside = host_path.compare(0, n, root, 0, n) == 0 &&
                  (host_path.size() == n || host_path[n] == '/');
    if (inside && (best == 0 || n > best_length)) {
      best = static_cast<char>('A' + i);
      best_length = n;
    }
  }
  if (best) rest = host_path.substr(best_length);
  if (rest == "/") rest = "";
  return best;
}

bool any_drive_mapped() {
  DriveMap drive_map = load_drive_map();
  for (const std::string& root : drive_map.root) {
    if (!root.empty()) return true;
  }
  return false;
}

}  // namespace vexlor::dos
