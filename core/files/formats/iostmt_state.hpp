// The state of the one data transfer that runs at a time: what the transfer
// engine (files/formats/iostmt.cpp) sets up from the request and the unit, and what
// the element routines (free format in files/formats/freeformat.cpp) read and move.
// The line under construction or being read is the shared I/O buffer.
#pragma once

#include "files/streams/io_buf.hpp"
#include "files/streams/sfile.hpp"
#include "jix_export.h"

namespace jix {

struct IOState {
  JIX_IO_REQUEST *req = nullptr;
  int mode = 0;
  int flags = 0;
  int unit = 0;
  JIX_FILE_UNIT *unit_rec = nullptr;
  JIX_SFILE *stream = nullptr;
  JIX_MEMINT line_width = 80;
  bool terminal = false;  // Tty or GUI, and not detached
  bool gui = false;
  bool implied_print = false;
  bool stdio_nonfinite = false;

  // The value being transferred.
  JIX_VPTR value = nullptr;
  UCHAR *data = nullptr;
  JIX_MEMINT elts = 0;
  JIX_MEMINT elt_size = 0;
  JIX_MEMINT byte_len = 0;
  JIX_MEMINT items_left = 0;

  bool in_struct = false;
  bool line_handed_on = false;  // an output line went to the callback in this statement
  bool newline_chars = true;    // a line feed ends each output line
  bool prompt_printed = false;
  bool line_read = false;   // an input line was read in this statement
  bool value_read = false;  // an input value was filled in this statement
};

IOState &io_state();

// Output: ends the pending line (a line feed when the switch is on) and hands
// it to the request's output callback.
void io_end_line();
// Input: the request's input callback fills the buffer with the next line;
// filled is the count of elements of the current value already read.
void io_next_line(JIX_MEMINT filled);

// Makes room in the I/O buffer for n more bytes after its text.
void io_reserve(JIX_MEMINT n, const char *purpose);
// Appends text to the pending output line.
void io_append(const char *text, JIX_MEMINT n);

}  // namespace jix

extern "C" {

// Transfers one value (and, recursively, the tags of a structure).
void JIX_IOTransferValue(JIX_VPTR v, UCHAR *data, int depth);
// After input ended early: zeroes the current value's elements from filled on
// (strings are emptied) and reduces the elements left.
void JIX_IOClearRest(JIX_MEMINT filled);

// The line callbacks of unit transfers, READS and string formatting.
void JIX_IOLineFromUnit(JIX_IO_BUFFER *buf, JIX_ULONG64 data, JIX_MEMINT filled);
void JIX_IOLineToUnit(JIX_IO_BUFFER *buf, JIX_ULONG64 data);
void JIX_IOLineFromStrings(JIX_IO_BUFFER *buf, JIX_ULONG64 data, JIX_MEMINT filled);
void JIX_IOLineToStrings(JIX_IO_BUFFER *buf, JIX_ULONG64 data);

// The common front end of PRINT (0, 1), PRINTF (1, 1), READ (0, 0) and
// READF (1, 0).
int JIX_IOPrintRead(int unit_given, int write, int argc, JIX_VPTR *argv, char *argk);

}  // extern "C"
