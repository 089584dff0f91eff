// DOS text files: on reading, a Ctrl-Z ends the text (a CR LF pair is one
// line end, which the line reader sees to); on writing, every line ends with
// CR LF.
#ifndef VEXLOR_DOS_TEXT_FILE_H_
#define VEXLOR_DOS_TEXT_FILE_H_

#include <cstdio>
#include <string_view>

namespace vexlor::dos {

/// Opens a DOS text file for reading: the stream delivers its bytes up to the
/// first Ctrl-Z, line ends unchanged for the line reader. The whole file is
/// read here, so a file that cannot be read fails now (nullptr, errno set),
/// never half-way.
FILE* dos_open_text_read(const char* dos_path);

/// Writes `text` and CR LF; false on a write error.
bool write_dos_line(FILE* out, std::string_view text);

}  // namespace vexlor::dos

#endif  // VEXLOR_DOS_TEXT_FILE_H_
