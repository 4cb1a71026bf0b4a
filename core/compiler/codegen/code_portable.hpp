// Compiled routines in portable form: a routine's header counts, keyword
// names, COMMON blocks, symbols and code, instruction by instruction, with
// every operand that is a memory offset, a pointer or a jump turned into an
// index, a name or a label number, and the routine rebuilt from that form.
//
// The form is written through a stream of XDR elements (PortableStream); the
// SAVE file engine supplies it. Reading refuses (through bad()) anything that
// would make the rebuilt code address memory outside the routine: slots,
// symbols and labels out of range, unbound labels, code that outgrows its
// block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jix_export.h"

namespace jix {

// The elements a routine record is made of. Bytes, shorts and unsigned
// values travel as 4-byte XDR integers (put_long / get_long).
class PortableStream {
 public:
  virtual ~PortableStream() = default;
  virtual void put_long(int32_t v) = 0;
  virtual void put_float(float v) = 0;
  virtual void put_double(double v) = 0;
  virtual void put_hyper(JIX_LONG64 v) = 0;
  virtual void put_text(const char *text) = 0;  // counted text
  virtual int32_t get_long() = 0;
  virtual float get_float() = 0;
  virtual double get_double() = 0;
  virtual JIX_LONG64 get_hyper() = 0;
  virtual std::string get_text(int limit) = 0;
  // Refuses the record ("Unexpected item code found in save file."); unwinds.
  [[noreturn]] virtual void bad() = 0;
  // The record's data has been read, before anything made of it is kept: a
  // stream that checks its data (a compressed record's check value) unwinds
  // here when the data is damaged.
  virtual void whole() {}
};

// The routine header of a record (its first seven items).
struct RoutineHeader {
  JIX_IDENT *name = nullptr;
  int32_t code_len = 0;
  int32_t n_vars = 0;
  int32_t n_keywords = 0;
  uint32_t flags = 0;
  int16_t n_loops = 0;
  int32_t stack_depth = 0;
};

// How a record is read: the file's format version, the source path the
// routine is given (may be null) and the most bytes of code and data that the
// record can plausibly describe.
struct RoutineReadOptions {
  int32_t version = 12;
  JIX_STRING *source_path = nullptr;
  int64_t budget = 0;
};

// The label offsets of a routine's code, ascending: every jump target.
// A target outside the code is the internal error "make_jmp_tbl".
std::vector<int32_t> make_jmp_tbl(PROBLK *routine);

// Writes the routine's record body.
void routine_write(PROBLK *routine, PortableStream &io);

// Reads the first seven items.
RoutineHeader routine_read_header(PortableStream &io);

// Reads the rest of the record after the header, rebuilds the routine and
// installs it (replacing one of the same name and kind). Version errors, a
// routine active on the call stack and damaged data (io.whole()) unwind
// before anything is installed.
PROBLK *routine_read(const RoutineHeader &header, PortableStream &io, const RoutineReadOptions &options);

// True while the routine has a frame on the call stack.
bool JIX_RoutineIsActive(PROBLK *routine);

}  // namespace jix
