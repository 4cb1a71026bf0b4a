// The side of the logical units (files/streams/lun.hpp) that text output and
// messages use: the standard units 0, -1 and -2 ("<stdin>", "<stdout>",
// "<stderr>") opened at start-up, writing, flushing and positioning a unit's
// stream, a unit's output width, one-key reads from the terminal, and the
// terminal size used for paging.
#pragma once

#include <cstdint>
#include <cstdio>

#include "jix_export.h"

namespace jix {

constexpr int kUnitStdin = 0;
constexpr int kUnitStdout = -1;
constexpr int kUnitStderr = -2;
constexpr int kUnitMin = -2;
constexpr int kUnitMax = 128;

// Unit flags.
constexpr uint32_t kUnitTty = JIX_FILE_F_TTY;  // the stream is a terminal

constexpr int kUnitDefaultWidth = 80;

// Opens the standard units (JIX_FileInitStdUnits): their text goes through
// the terminal output; the terminal flag comes from isatty. Later calls do
// nothing.
void stdunits_open();
// Set once the standard units are open; before that, messages cannot use the
// terminal output.
bool stdunits_are_open();

// Puts an open C stream behind a unit (width 0 or less: the default 80),
// replacing what the unit had; writes go straight to the C stream. The unit
// layer never closes the C stream.
void unit_attach(int unit, const char *name, FILE *stream, uint32_t flags, int width);

bool unit_is_open(int unit);
bool unit_is_terminal(int unit);
// The unit's file name; null when it is not open.
const char *unit_name(int unit);
// Output width: the terminal's columns when the unit is a terminal, else the
// unit's own width; 80 when the unit is not open.
int unit_width(int unit);

// Each of these checks the unit (range −260, open −259) and reports failures
// with the given action; a write or seek error is reported with the system's
// text. They return false (or -1) when the action does not unwind.
bool unit_write(int unit, const char *data, size_t n, int action);
bool unit_flush(int unit, int action);
JIX_FILEINT unit_tell(int unit, int action);
bool unit_seek(int unit, JIX_FILEINT pos, int action);

// Reads one key from the unit: without line editing or echo when it is a
// terminal. -1 at end of input or when the unit is not open.
int unit_read_key(int unit);

// Terminal size. Unless set, the size of the terminal behind the standard
// units (ioctl TIOCGWINSZ), else 66 lines by 132 columns.
int term_lines();
int term_columns();
// -1 keeps a value; lines below 10 count as 10, columns below 20 as 20.
void term_set_size(int lines, int columns);

}  // namespace jix
