// Start-up and shutdown inside the core: the mode word, the banner text,
// the exit status and the statements that JIX_RuntimeExec builds.
#pragma once

#include <cstdint>
#include <string>

#include "jix_export.h"

namespace jix {

uint32_t mode_word();
void mode_word_set(uint32_t bits);
// The mode bits that the host's options give (option 0x20 already folded in).
uint32_t mode_bits_from_options(uint32_t options);

// The banner as printed for a terminal of the given width: the version line,
// a full stop, and the maker line on the same line after one blank when the
// terminal has room for it (at least the version line's length plus 90
// columns), else on a line of its own.
std::string banner_text(int columns);

void set_exit_status(int status);

// The internal start-up variant: adds JIX_INIT_CLARGS when argc is given.
int initialize_with_args(uint32_t options, int *argc, char **argv);

// "prefix'file" with every single quote of file doubled, so that the file
// name stays one string constant (the statement ends with the line).
std::string quoted_file_statement(const char *prefix, const char *file);

// Longest statement line the executive reads.
constexpr size_t kStatementLineMax = 32766;

}  // namespace jix
