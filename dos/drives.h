// The drive map: which host directory stands for each DOS drive letter.
// DOSDRIVES holds entries "X=/host/dir" separated by ";". A drive exists
// when its letter is mapped to a directory that exists; without DOSDRIVES
// no drive exists.
#ifndef VEXLOR_DOS_DRIVES_H_
#define VEXLOR_DOS_DRIVES_H_

#include <string>

namespace vexlor::dos {

/// The host directory of drive `letter` (either case), made absolute and
/// free of symbolic links; false when the drive is not mapped or its
/// directory does not exist.
bool drive_root(char letter, std::string& host_dir);

/// The letter of the mapped drive whose directory holds `host_path` (an
/// absolute path free of symbolic links), and in `rest` the part of the path
/// below that directory ("" for the root itself, else "/a/b"). The deepest
/// mapped directory wins, then the lower letter. 0 when no drive holds it.
char drive_of_host_path(const std::string& host_path, std::string& rest);

/// Whether any letter is mapped to a directory that exists.
bool any_drive_mapped();

}  // namespace vexlor::dos

#endif  // VEXLOR_DOS_DRIVES_H_
