// The journal: a file that records the lines typed at the prompt, opened and
// closed by JOURNAL, written by the line reader and by JIX_Logit. Its unit
// is protected from CLOSE and shown in !JOURNAL.
#pragma once

#include "jix_export.h"

namespace jix {

// Writes a finished typed line to the open journal ("; " first as a
// comment). A journal whose unit is no longer open for writing is dropped.
void journal_write_line(const char *line, bool comment);

// JOURNAL [, argument].
void journal_routine(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
