// What the fuzz targets share: the core initialised once per process with its
// text output discarded (JIX_FUZZ_ECHO=1 writes it to standard error, for
// looking at a reproducer), a per-process scratch file, main-level string
// variables set from the input, statements run through the executive with a
// check that no exception escapes it, and a watchdog that interrupts a
// program running past its time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace jixfuzz {

// Initialises the core (once). sandbox: only the built-in routines that
// neither touch files, processes and the terminal nor end the process stay
// enabled, so that random programs can be run.
void init(bool sandbox);

// A scratch file of this process's own, with the given suffix.
std::string scratch_path(const char *suffix);
void write_file(const std::string &path, const uint8_t *data, size_t size);

// Sets the main-level variable name to the STRING text (cut at a zero byte).
void set_string(const char *name, const std::string &text);

// Runs one statement (or executive command) at the main level. An exception
// that leaves the executive is a fault: it is reported and the process
// aborts, so that the fuzzer records the input.
void run(const std::string &statement);

// A program statement run under the watchdog: interrupted after ms
// milliseconds, then unwound to the main level.
void run_bounded(const std::string &statement, int ms);

// The input as text, split at the first occurrence of sep into head and
// tail (tail empty when sep does not occur).
void split(const uint8_t *data, size_t size, char sep, std::string &head, std::string &tail);

}  // namespace jixfuzz
