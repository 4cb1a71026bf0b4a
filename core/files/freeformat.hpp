// Free format: what PRINT and READ do without a FORMAT. Every type has a
// fixed output format and column width (a second, wider set for the command
// line's implied print), arrays are laid out by rows with an empty line after
// each plane, and input is a stream of tokens separated by blanks, tabs and
// commas. The element routines work on the transfer state of
// files/iostmt_state.hpp. The numeric-text helpers JIX_ParseNaNInf and
// JIX_FltD2E (export/jix_files.h) live here too.
#pragma once

#include "jix_export.h"

namespace jix {

// Free-format output of the current value (transfer mode 5).
void io_write_def_form();
// Free-format input into the current value (transfer mode 4).
void io_read_def_form();

// Column width of one element of type in free-format output (strings and
// heap references: 0, their width is their text's length).
int def_form_width(int type, bool implied_print);

// A complex pair as free-format output writes it: "(re,im)" in the columns
// of the pair conversion (the wider implied-print ones when implied), each
// non-finite part by its text unless stdio asks for the C library's forms.
int JIX_FormatComplex(const JIX_COMPLEX &z, char *out, size_t size, bool implied, bool stdio);
int JIX_FormatDComplex(const JIX_DCOMPLEX &z, char *out, size_t size, bool implied, bool stdio);

// Length of the free-format input token at text: a parenthesised pair counts
// as one token, anything else ends at a blank, tab, comma or "(".
JIX_MEMINT JIX_DefFormTokenLength(const char *text);

}  // namespace jix
