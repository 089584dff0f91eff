// The PATH update of AUTOEXEC.BAT as a core from text to text: which lines
// set the PATH, what they become, and how the file's lines are read and
// written. The step that puts the result in place is update_autoexec().
#ifndef VEXLOR_INSTALLER_AUTOEXEC_H_
#define VEXLOR_INSTALLER_AUTOEXEC_H_

#include <string>
#include <string_view>

namespace vexlor::installer {

/// What rewrite_autoexec() did with the product directory.
enum class PathUpdate {
  kAdded,     // it was added to a line that sets the PATH
  kPresent,   // every line that sets the PATH held it already
  kAppended,  // no line set the PATH: a PATH line with it ends the lines DOS reads
};

/// The new AUTOEXEC.BAT, in `after`, for the bytes `before` of the old one
/// ("" when there is none), with `product_dir` (such as C:\VEXLOR) on its
/// PATH. DOS reads the text up to its first Ctrl-Z: the bytes from there on
/// are neither read nor changed and end `after` as they were. The lines
/// before it, of any length,
/// end at LF, and a CR right before the LF (or at the very end of the text
/// DOS reads) belongs to the line end. Every
/// line is written with CR LF; lines that do not set the PATH keep their
/// bytes. As DOS reads a line, its command ends at a CR inside it; only
/// that command is read and changed, and the bytes from the CR on are kept.
/// A line sets the PATH when its command is (after blanks, TABs and an
/// optional "@") PATH in any letter case followed by a blank, TAB, "=" or
/// ";" and a value, or SET PATH= in any letter case. Such a command gets
/// ";" + product_dir at its end unless one of its entries is that directory
/// already (letter case and a trailing backslash aside; a SET PATH value is
/// taken from right after its "=", so a second "=" begins its first entry);
/// PATH commands are written in upper case. A SET PATH line after an earlier PATH setting that
/// builds on %PATH% is only made upper case. A PATH or SET PATH command
/// behind IF [NOT] EXIST|ERRORLEVEL|one==two or FOR ... DO is kept as it is
/// and does not count as setting the PATH. When no line sets the PATH, a
/// last line (before the Ctrl-Z) is added: "PATH %PATH%;" + product_dir
/// where such a conditional line exists, else "PATH=" + product_dir.
PathUpdate rewrite_autoexec(std::string_view before, std::string_view product_dir,
                            std::string& after);

}  // namespace vexlor::installer

#endif  // VEXLOR_INSTALLER_AUTOEXEC_H_
