// DOS file names on the host: "X:\DIR\FILE" on a mapped drive, "\DIR" on the
// current drive, "X:FILE" and "FILE" relative to the current directory.
// Names are matched case-insensitively against what is on disk, as DOS
// matches them, so "AUTOEXEC.BAT" finds autoexec.bat; a new name is made in
// upper case, as DOS stores it. Both "\" and "/" separate components.
#ifndef VEXLOR_DOS_PATHS_H_
#define VEXLOR_DOS_PATHS_H_

#include <cstdio>
#include <string>

namespace vexlor::dos {

enum class DosPath {
  kFound,    // the path names something that exists
  kNew,      // only its last component is missing: the name it would get
  kMissing,  // no drive, a missing or non-directory parent, or above a root
};

/// Host path of `dos_path`. For kNew, `host_path` ends in the last
/// component in upper case. Sets errno for kMissing.
DosPath resolve_dos_path(const char* dos_path, std::string& host_path);

/// The existence test: true for files and directories alike.
bool dos_exists(const char* dos_path);

/// True when `dos_path` exists and is a directory.
bool dos_is_directory(const char* dos_path);

/// True when the host path names a directory, or a link to one.
bool host_is_directory(const std::string& host_path);

/// Whether the host directory, links followed, lies on a mapped drive (or,
/// when no mapped drive holds the current directory, below that one):
/// where a DOS path may lead and a file may be written.
bool host_directory_on_drive(const std::string& host_dir);

/// DOS's read-only attribute: no write permission bit is set.
bool host_is_read_only(const std::string& host_path);

/// The current directory as DOS reports it: drive letter, ":\" and the path,
/// in upper case (for example "A:\" or "C:\VEXLOR"); "" when it lies on no
/// mapped drive.
std::string dos_current_directory();

/// fopen on a DOS path. Writing creates a missing name in upper case and is
/// refused with EACCES for a read-only file, as DOS refuses it.
FILE* dos_fopen(const char* dos_path, const char* mode);

}  // namespace vexlor::dos

#endif  // VEXLOR_DOS_PATHS_H_
