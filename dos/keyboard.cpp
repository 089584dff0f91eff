#include "dos/keyboard.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace vexlor::dos {

namespace {

constexpr int kCtrlC = 3;
// DOS delivers Ctrl-@, which a terminal sends as one 0 byte, as the two-byte
// key 0 and this code; without it the 0 would wait for a second byte.
constexpr int kCtrlAtCode = 3;
constexpr int kEscape = 27;
constexpr int kExtendedKey = 0xe0;
// A terminal sends the rest of an escape sequence at once; a lone Escape key
// is followed by silence. 50 ms tells the two apart even over a slow link.
constexpr int kSequenceGapMs = 50;
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

termios saved_mode;
struct sigaction saved_actions[sizeof kEndSignals / sizeof kEndSignals[0]];
int pending_byte = -1;  // second byte of a two-byte key not yet delivered
bool key_before = false;  // the last byte read from a pipe was a key

void restore_and_reraise(int sig) {
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  signal(sig, SIG_DFL);
  raise(sig);
}

void leave_raw_mode() {
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  for (size_t i = 0; i < sizeof kEndSignals / sizeof kEndSignals[0]; ++i)
    sigaction(kEndSignals[i], &saved_actions[i], nullptr);
}

bool enter_raw_mode() {
  if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) return false;
  struct sigaction action = {};
  action.sa_handler = restore_and_reraise;
  sigemptyset(&action.sa_mask);
  // A signal that the caller ignores (as nohup does SIGHUP) stays ignored.
  for (size_t i = 0; i < sizeof kEndSignals / sizeof kEndSignals[0]; ++i) {
    sigaction(kEndSignals[i], nullptr, &saved_actions[i]);
    if (saved_actions[i].sa_handler != SIG_IGN) sigaction(kEndSignals[i], &action, nullptr);
  }
  termios raw = saved_mode;
  raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW keeps keys typed ahead of the question.
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
    leave_raw_mode();
    return false;
  }
  return true;
}

int read_byte() {
  unsigned char c;
  for (;;) {
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n == 0 || errno != EINTR) return -1;
  }
}

bool byte_follows_soon() {
  pollfd fd = {STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, kSequenceGapMs) > 0;
}

// After an Escape byte: a whole cursor or function key sequence becomes the
// two-byte key; an Escape on its own stays the Escape key.
int read_after_escape() {
  if (!byte_follows_soon()) return kEscape;
  int next = read_byte();
  if (next == '[') {
    int c;
    do c = read_byte(); while (c >= 0x20 && c < 0x40);  // parameters
    pending_byte = c < 0 ? 0 : c;
    return kExtendedKey;
  }
  if (next == 'O') {
    int c = read_byte();
    pending_byte = c < 0 ? 0 : c;
    return kExtendedKey;
  }
  pending_byte = next;
  return kEscape;
}

int read_terminal_key() {
  if (!enter_raw_mode()) return read_byte();
  int c = read_byte();
  if (c == kEscape) c = read_after_escape();
  if (c == 0) pending_byte = kCtrlAtCode;
  leave_raw_mode();
  if (c == kCtrlC) raise(SIGINT);
  return c;
}

// Keys written to a pipe line by line ("c\ny\n") mean the keys alone: a line
// end directly after a key is dropped, so only a line end on its own (an
// empty line) is a key. Nothing is read ahead, so a caller that writes one
// key at a time and waits for the next question is never kept waiting.
int read_piped_key() {
  int c = read_byte();
  if (key_before && (c == '\r' || c == '\n')) {
    bool carriage_return = c == '\r';
    c = read_byte();
    if (carriage_return && c == '\n') c = read_byte();
  }
  key_before = c >= 0 && c != '\r' && c != '\n';
  return c;
}

}  // namespace

int read_key_byte() {
  if (pending_byte >= 0) {
    int c = pending_byte;
    pending_byte = -1;
    return c;
  }
  if (isatty(STDIN_FILENO)) return read_terminal_key();
  return read_piped_key();
}

}  // namespace vexlor::dos
