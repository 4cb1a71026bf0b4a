/*
 * Gives text output a view of the logical units by number: each call looks up the unit's record,
 * checks it where an error should be reported, and passes the work to the stream behind it.
 * Terminal size comes from values stored by term_set_size, else from the window of a standard
 * unit, else from fixed defaults. Widths of terminal units use the same source, so a stored size
 * changes them too. Single keys are read from the descriptor in raw mode when that is possible.
 */
#include "files/streams/stdunits.hpp"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "files/streams/lun.hpp"

namespace jix {
namespace {

// Terminal size set through term_set_size; 0 means "not set".
int g_term_lines = 0;
int g_term_columns = 0;

constexpr int kDefaultTermLines = 66;
constexpr int kDefaultTermColumns = 132;

bool is_standard(int unit) { return unit >= kUnitMin && unit <= kUnitStdin; }

// The unit's open stream, or null after reporting why not.
JIX_SFILE *checked_stream(int unit, int action) {
  if (!JIX_FileCheckUnit(unit, JIX_FILE_REQ_OPEN, action, nullptr)) return nullptr;
  return unit_record(unit)->stream;
}

// The descriptor of a unit's stream: its C stream's, or the system handle.
int unit_fd(int unit) {
  JIX_FILE_UNIT *rec = unit_record(unit);
  if (!rec) return -1;
  JIX_PTRINT h = -1;
  if (JIX_SFileGetHandle(rec->stream, 1, &h, nullptr) || JIX_SFileGetHandle(rec->stream, 2, &h, nullptr))
    return static_cast<int>(h);
  return -1;
}

// The window size of the first standard unit that is a terminal.
bool terminal_winsize(winsize &ws) {
  // The order matters: with standard output sent to a file, the size comes from standard error if
  // that is a terminal.
  for (int unit : {kUnitStdout, kUnitStderr, kUnitStdin}) {
    if (!unit_is_terminal(unit)) continue;
    int fd = unit_fd(unit);
    // A terminal may report a size of 0 by 0; that counts as no answer and the next unit is tried.
    if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) return true;
  }
  return false;
}

int read_byte(int fd) {
  unsigned char byte = 0;
  ssize_t got;
  do got = read(fd, &byte, 1);
  while (got < 0 && errno == EINTR);
  // The byte is unsigned, so 0xFF comes back as 255 and cannot be mistaken for -1.
  return got == 1 ? byte : -1;
}

}  // namespace

void stdunits_open() { JIX_FileInitStdUnits(); }

bool stdunits_are_open() { return units_initialized(); }

void unit_attach(int unit, const char *name, FILE *stream, uint32_t flags, int width) {
  if (unit < kUnitMin || unit > kUnitMax) {
    JIX_Message(JIX_M_FILE_BADUNIT, MSG_LONGJMP, unit);
    return;
  }
  // Only the terminal bit of the caller's flags is passed on.
  int f = static_cast<int>(flags & kUnitTty) | (is_standard(unit) ? JIX_FILE_F_NOCLOSE : 0);
  unit_install(unit, sfile_wrap_stdio(unit, name, stream, f, MSG_LONGJMP), width);
}

bool unit_is_open(int unit) { return unit_record(unit) != nullptr; }

bool unit_is_terminal(int unit) {
  JIX_FILE_UNIT *rec = unit_record(unit);
  return rec && (rec->flags & JIX_FILE_F_TTY);
}

const char *unit_name(int unit) {
  JIX_FILE_UNIT *rec = unit_record(unit);
  return rec ? rec->name : nullptr;
}

int unit_width(int unit) {
  JIX_FILE_UNIT *rec = unit_record(unit);
  if (!rec) return kUnitDefaultWidth;
  if (rec->flags & JIX_FILE_F_TTY) return term_columns();
  return static_cast<int>(rec->width);
}

bool unit_write(int unit, const char *data, size_t n, int action) {
  JIX_SFILE *s = checked_stream(unit, action);
  if (!s) return false;
  if (n == 0) return true;
  auto len = static_cast<JIX_MEMINT>(n);
  if (JIX_SFileWrite(data, 1, len, s, action, nullptr) != len) return false;
  // Standard output and standard error are written through at once, so that
  // their text keeps its order.
  return !is_standard(unit) || JIX_SFileFlush(s, action, nullptr);
}

bool unit_flush(int unit, int action) {
  JIX_SFILE *s = checked_stream(unit, action);
  return s && JIX_SFileFlush(s, action, nullptr);
}

JIX_FILEINT unit_tell(int unit, int action) {
  JIX_SFILE *s = checked_stream(unit, action);
  return s ? JIX_SFileTell(s, action, nullptr) : -1;
}

bool unit_seek(int unit, JIX_FILEINT pos, int action) { return JIX_FileSeekUnit(unit, pos, action, nullptr) != 0; }

int unit_read_key(int unit) {
  JIX_FILE_UNIT *rec = unit_record(unit);
  if (!rec) return -1;
  JIX_PTRINT fp = 0;
  bool c_stream = JIX_SFileGetHandle(rec->stream, 0, &fp, nullptr);
  int fd = unit_fd(unit);
  if (fd < 0) return -1;
  termios saved{};
  // The old settings are kept for the restore below; if they cannot be read, the key is taken
  // without raw mode.
  bool raw = isatty(fd) && tcgetattr(fd, &saved) == 0;
  if (raw) {
    termios t = saved;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // One byte is enough to return, and there is no time limit, so the read blocks until a key
    // comes.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    raw = tcsetattr(fd, TCSANOW, &t) == 0;
  }
  int c;
  if (raw) {
    c = read_byte(fd);
    // Restored right after the read, before anything else can use the terminal.
    tcsetattr(fd, TCSANOW, &saved);
  } else if (c_stream) {
    // Goes through the C stream, so bytes that it has already buffered are not skipped.
    c = fgetc(reinterpret_cast<FILE *>(fp));
    if (c == EOF) c = -1;
  } else {
    c = read_byte(fd);
  }
  return c;
}

int term_lines() {
  if (g_term_lines > 0) return g_term_lines;
  winsize ws{};
  return terminal_winsize(ws) ? ws.ws_row : kDefaultTermLines;
}

int term_columns() {
  if (g_term_columns > 0) return g_term_columns;
  winsize ws{};
  return terminal_winsize(ws) ? ws.ws_col : kDefaultTermColumns;
}

void term_set_size(int lines, int columns) {
  // Any value except -1 is stored, and at least 10, so 0 does not bring back the window's own
  // size.
  if (lines != -1) g_term_lines = lines < 10 ? 10 : lines;
  if (columns != -1) g_term_columns = columns < 20 ? 20 : columns;
}

}  // namespace jix
