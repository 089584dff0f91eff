// The keyboard: keys read one at a time, without echo and without waiting
// for a line end.
#ifndef VEXLOR_DOS_KEYBOARD_H_
#define VEXLOR_DOS_KEYBOARD_H_

namespace vexlor::dos {

/// The next key byte, 0 to 255, or -1 at the end of input or on a read
/// error. On a terminal the key is read in raw mode and the terminal is
/// restored before returning, also when a signal ends the program while it
/// waits; Ctrl-C ends the program as an interrupt does. A cursor or function
/// key arrives as two bytes, 0xE0 and a code, and Ctrl-@ as 0 and 3, as DOS
/// delivers such keys.
/// When standard input is not a terminal its bytes are the keys, except
/// that a line end (LF, CR LF or CR) directly after a key is not a key.
int read_key_byte();

}  // namespace vexlor::dos

#endif  // VEXLOR_DOS_KEYBOARD_H_
