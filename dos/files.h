// Files on DOS paths made, replaced and removed safely: a new file never
// takes the place of one that exists, and a replacement is one atomic step.
#ifndef VEXLOR_DOS_FILES_H_
#define VEXLOR_DOS_FILES_H_

#include <cstdio>
#include <string>

namespace vexlor::dos {

/// Reads the whole file at `dos_path` into `bytes`. False with errno set
/// when it cannot be read; ENOENT when nothing is there.
bool dos_read_file(const char* dos_path, std::string& bytes);

/// Creates `dos_path` for writing when no file of that name exists, in
/// any letter case; nullptr with errno set otherwise (EEXIST when one
/// does), so that a file made by someone else is never emptied.
FILE* dos_create_new(const char* dos_path);

/// Writes out and closes a file made by dos_create_new(), its bytes on the
/// disk before this returns (so that no later step can put an empty or
/// partial file in place of a good one). False with errno set on failure;
/// the file is closed either way.
bool dos_close_synced(FILE* file);

/// What a DOS path's last component is, as far as symbolic links go.
enum class DosLink {
  kNone,      // no link (or nothing) is there
  kOnDrive,   // a link to an existing file on a mapped drive
  kOffDrive,  // a link to an existing file on no mapped drive
  kDangling,  // a link to nothing
};
DosLink dos_link(const char* dos_path);

/// Puts the file `from` in the place of `to`, on the same drive, by one
/// rename: at every instant `to` names either the whole old file or the
/// whole new one. A missing `to` is created. The name then gets upper case,
/// as DOS stores names, unless another file holds that spelling. When `to`
/// is a link to a file on a mapped drive, that file is replaced and the
/// link kept, so the two never part; any other link is refused (ELOOP).
/// False with errno set when the rename failed; both files are then as they
/// were.
bool dos_replace(const char* from, const char* to);

/// Removes the file `dos_path`; false with errno set when it cannot.
bool dos_remove(const char* dos_path);

/// DOS's read-only attribute of an existing file.
bool dos_is_read_only(const char* dos_path);

}  // namespace vexlor::dos

#endif  // VEXLOR_DOS_FILES_H_
