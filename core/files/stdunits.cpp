/*
 * Keeps a fixed table of file units, indexed by unit number, and performs their writes, flushes,
 * positioning and key reads through the stdio stream stored in each slot. A unit counts as open as
 * long as its slot holds a stream, so attaching one is what makes the other calls work. Writing,
 * flushing, telling and seeking report a bad or closed unit with the caller's action, while the
 * plain queries and the key read stay silent and return a default. Terminal units take their width
 * from the terminal size kept here, which an explicit setting overrides.
 */
#include "files/stdunits.hpp"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace jix {
namespace {

struct FileUnit {
  // Only the pointer is stored, so the string must outlive the unit's entry.
  const char *name = nullptr;
  FILE *stream = nullptr;  // null: the unit is closed
  uint32_t flags = 0;
  int width = kUnitDefaultWidth;
};

std::array<FileUnit, kUnitMax - kUnitMin + 1> g_units;
bool g_stdunits_open = false;

// Terminal size set through term_set_size; 0 means "not set".
int g_term_lines = 0;
int g_term_columns = 0;

constexpr int kDefaultTermLines = 24;
constexpr int kDefaultTermColumns = 80;

bool in_range(int unit) { return unit >= kUnitMin && unit <= kUnitMax; }

// Does no range check: callers test in_range first or pass one of the standard units.
FileUnit &slot(int unit) { return g_units[static_cast<size_t>(unit - kUnitMin)]; }

// The open unit, or null after reporting why not.
FileUnit *checked_unit(int unit, int action) {
  if (!in_range(unit)) {
    JIX_Message(JIX_M_FILE_BADUNIT, action, unit);
    return nullptr;
  }
  FileUnit &u = slot(unit);
  if (!u.stream) {
    JIX_Message(JIX_M_FILE_NOTOPEN, action, unit);
    return nullptr;
  }
  return &u;
}

// The window size of the first standard unit that is a terminal.
bool terminal_winsize(winsize &ws) {
  // With standard output redirected to a file, the size still comes from standard error or
  // standard input if either is a terminal. A window reported with zero rows or columns is passed
  // over, so callers fall back to the defaults.
  for (int unit : {kUnitStdout, kUnitStderr, kUnitStdin}) {
    FileUnit &u = slot(unit);
    if (!u.stream || !(u.flags & kUnitTty)) continue;
    if (ioctl(fileno(u.stream), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) return true;
  }
  return false;
}

}  // namespace

void stdunits_open() {
  if (g_stdunits_open) return;
  struct Std {
    int unit;
    const char *name;
    FILE *stream;
  };
  for (const Std &s : {Std{kUnitStdin, "<stdin>", stdin}, Std{kUnitStdout, "<stdout>", stdout},
                       Std{kUnitStderr, "<stderr>", stderr}}) {
    unit_attach(s.unit, s.name, s.stream, isatty(fileno(s.stream)) ? kUnitTty : 0, 0);
  }
  g_stdunits_open = true;
}

bool stdunits_are_open() { return g_stdunits_open; }

void unit_attach(int unit, const char *name, FILE *stream, uint32_t flags, int width) {
  if (!in_range(unit)) {
    JIX_Message(JIX_M_FILE_BADUNIT, MSG_LONGJMP, unit);
    return;
  }
  // Overwrites the slot without closing a stream already there. A width of 0 or less selects the
  // default.
  slot(unit) = FileUnit{name, stream, flags, width > 0 ? width : kUnitDefaultWidth};
}

bool unit_is_open(int unit) { return in_range(unit) && slot(unit).stream; }

bool unit_is_terminal(int unit) { return unit_is_open(unit) && (slot(unit).flags & kUnitTty); }

const char *unit_name(int unit) { return unit_is_open(unit) ? slot(unit).name : nullptr; }

int unit_width(int unit) {
  if (!unit_is_open(unit)) return kUnitDefaultWidth;
  // A terminal follows the current terminal size, whatever width it was attached with.
  if (slot(unit).flags & kUnitTty) return term_columns();
  return slot(unit).width;
}

// Reports a failed operation on a unit with the system's errno text; the
// message's "%Fs" takes the unit's file text (" Unit: n, File: name").
void report_unit_errno(int code, int unit, FileUnit *u, int action) {
  // Saved first, because building the file text could change errno before the message uses it.
  int err = errno;
  char text[JIX_MSG_FILENAME_LEN];
  JIX_MessageErrno(code, err, action, JIX_MessageFileName(code, unit, u->name, text));
}
void report_unit_errno(int code, int unit, FileUnit *u, int action, JIX_FILEINT pos) {
  int err = errno;
  char text[JIX_MSG_FILENAME_LEN];
  JIX_MessageErrno(code, err, action, pos, JIX_MessageFileName(code, unit, u->name, text));
}

bool unit_write(int unit, const char *data, size_t n, int action) {
  FileUnit *u = checked_unit(unit, action);
  if (!u) return false;
  // Tested after the unit check, so an empty write to a closed unit still fails with a message.
  if (n == 0) return true;
  bool ok = fwrite(data, 1, n, u->stream) == n;
  // The standard output units are written through at once, so that text of
  // standard output and standard error keeps its order.
  if (ok && (unit == kUnitStdout || unit == kUnitStderr)) ok = fflush(u->stream) == 0;
  if (!ok) {
    report_unit_errno(JIX_M_FILE_WRITERR, unit, u, action);
    return false;
  }
  return true;
}

bool unit_flush(int unit, int action) {
  FileUnit *u = checked_unit(unit, action);
  if (!u) return false;
  if (fflush(u->stream) != 0) {
    report_unit_errno(JIX_M_FILE_WRITERR, unit, u, action);
    return false;
  }
  return true;
}

JIX_FILEINT unit_tell(int unit, int action) {
  FileUnit *u = checked_unit(unit, action);
  if (!u) return -1;
  off_t pos = ftello(u->stream);
  if (pos < 0) {
    report_unit_errno(JIX_M_FILE_BADPOINT, unit, u, action, static_cast<JIX_FILEINT>(-1));
    return -1;
  }
  return static_cast<JIX_FILEINT>(pos);
}

bool unit_seek(int unit, JIX_FILEINT pos, int action) {
  FileUnit *u = checked_unit(unit, action);
  if (!u) return false;
  // Caught before fseeko, so the message carries no errno text.
  if (pos < 0) {
    char text[JIX_MSG_FILENAME_LEN];
    JIX_Message(JIX_M_FILE_NEGPOINT, action, pos, JIX_MessageFileName(JIX_M_FILE_NEGPOINT, unit, u->name, text));
    return false;
  }
  if (fseeko(u->stream, static_cast<off_t>(pos), SEEK_SET) != 0) {
    report_unit_errno(JIX_M_FILE_BADPOINT, unit, u, action, pos);
    return false;
  }
  return true;
}

// Returns one byte as 0 to 255, or -1 at end of input, on error or for a closed unit. On a
// terminal, line editing and echo are switched off for the read, so a key arrives without Enter.
int unit_read_key(int unit) {
  if (!unit_is_open(unit)) return -1;
  FILE *stream = slot(unit).stream;
  int fd = fileno(stream);
  termios saved{};
  bool raw = isatty(fd) && tcgetattr(fd, &saved) == 0;
  if (raw) {
    termios t = saved;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // One byte satisfies the read and there is no timeout, so it blocks until a key comes.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // If the mode can't be set, the read falls back to fgetc.
    raw = tcsetattr(fd, TCSANOW, &t) == 0;
  }
  int c;
  if (raw) {
    unsigned char byte = 0;
    ssize_t got;
    // A signal may interrupt the wait; the read is then started again.
    do got = read(fd, &byte, 1);
    while (got < 0 && errno == EINTR);
    c = got == 1 ? byte : -1;
    // Puts the saved mode back even when the read failed; otherwise the terminal would stay
    // without echo.
    tcsetattr(fd, TCSANOW, &saved);
  } else {
    c = fgetc(stream);
    if (c == EOF) c = -1;
  }
  return c;
}

int term_lines() {
  if (g_term_lines > 0) return g_term_lines;
  // Asked anew on each call, so a resized window is noticed.
  winsize ws{};
  return terminal_winsize(ws) ? ws.ws_row : kDefaultTermLines;
}

int term_columns() {
  if (g_term_columns > 0) return g_term_columns;
  winsize ws{};
  return terminal_winsize(ws) ? ws.ws_col : kDefaultTermColumns;
}

void term_set_size(int lines, int columns) {
  // -1 leaves a dimension alone and small values are raised: (5, -1) gives 10 lines and keeps the
  // columns. As 0 also becomes 10, a dimension once set never returns to following the window.
  if (lines != -1) g_term_lines = lines < 10 ? 10 : lines;
  if (columns != -1) g_term_columns = columns < 20 ? 20 : columns;
}

}  // namespace jix
