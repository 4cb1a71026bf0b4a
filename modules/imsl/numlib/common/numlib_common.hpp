// The helper shared by both numerical libraries: the library's error
// register and error options, reporting through the installed callback,
// the outermost-call bookkeeping, reading and checking typed argument
// lists, and the registry of blocks handed out to the caller.
//
// Each library links its own copy of this helper with hidden symbols, so
// the math and statistics libraries keep separate registers.
#pragma once

#include "jixnum_abi.h"

#include <cstddef>
#include <cstdint>

namespace jixnum {

enum class Lib { math, stat };

// Library codes of the call-checking errors (present in both tables).
enum ListCode : int {
  kMajorViolation = 102,   // a malformed list: word count or kind
  kUnknownOption = 103,    // an option code the export does not know
  kOptionalArgNull = 104,  // a required option is missing
  kInvalidOptionValue = 109,
  kNullPointer = 150,
  kLengthOfVectors = 614,  // an array too short or of the wrong type
};

// The error register of this library.
struct Register {
  jixnum_error_cb callback = nullptr;
  int64_t print_setting[8] = {0};  // option 10188 / 14520, recorded only
  int64_t stop_setting[8] = {0};   // option 10190 / 14530, recorded only
  int max_type = 0;                // most serious type since the last clear
  int depth = 0;                   // computing exports running
  bool pushed = false;             // e1psh seen, e1pop clears
};

Register &reg();

// Reports an error of the given type through the installed callback (the
// only way a message leaves the library) and records its type.
void report(int type, int64_t code, const char *routine, const char *fmt, ...) __attribute__((format(printf, 4, 5)));

// Marks one computing export call: the outermost clears the register, and
// each (type, code) pair is passed on at most once per call.
class ExportCall {
 public:
  explicit ExportCall(const char *routine);
  ~ExportCall();
  ExportCall(const ExportCall &) = delete;
  ExportCall &operator=(const ExportCall &) = delete;
  const char *routine() const { return routine_; }
  // Reports unless the same type and code were reported in this call.
  void report_once(int type, int64_t code, const char *text);

 private:
  const char *routine_;
  int64_t seen_[8][2] = {};
  int nseen_ = 0;
};

// Reads the fixed words and the option list of one export, reporting every
// fault as a terminal error (type 5) and remembering that one occurred.
class Args {
 public:
  // nfixed_min..nfixed_max fixed words are accepted.
  Args(const jixnum_list *list, const char *routine, int64_t nfixed_min, int64_t nfixed_max);
  bool ok() const { return ok_; }
  int64_t nfixed() const { return list_ ? list_->nfixed : 0; }

  // A real word: FLT in a single-precision export, DBL in a double one.
  double real(int64_t i, bool single);
  int64_t integer(int64_t i);
  const char *text(int64_t i);
  jixnum_fn function(int64_t i);
  // A pointer word of the given type with at least need elements.
  void *array(int64_t i, int32_t type, int64_t need, const char *what);
  // The same for the value word of an option at word index i.
  const jixnum_word *word(int64_t i);

  // The option list: next_option() gives the next code (0 at the end) and
  // places the cursor on its first value word.
  int64_t next_option();
  int64_t cursor() const { return cursor_; }
  void skip(int64_t nvalues) { cursor_ += nvalues; }
  void unknown_option(int64_t code);
  void fail(int64_t code, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

 private:
  const jixnum_list *list_;
  const char *routine_;
  bool ok_ = true;
  int64_t cursor_ = 0;
};

// Processes the error options (imsl_20306 / imsls_20228): print setting,
// stop setting and the callback, under the library's own option codes.
jixnum_value error_options(const jixnum_list *list, const char *routine, int64_t print_code, int64_t stop_code,
                           int64_t callback_code);
jixnum_value n1rty(const jixnum_list *list, const char *routine);
jixnum_value e1psh(const jixnum_list *list, const char *routine);
jixnum_value e1pop(const jixnum_list *list, const char *routine);

// Blocks handed to the caller, freed by the free routines of the library.
enum class BlockKind { memory, symbolic_factor };
void *alloc_block(std::size_t bytes, BlockKind kind);
jixnum_value free_block(const jixnum_list *list, const char *routine, BlockKind kind);
// Whether p is a live block of that kind handed out by this library.
bool is_block(const void *p, BlockKind kind);

// The export of the list that this build does not provide.
jixnum_value unavailable(const jixnum_list *list, const char *routine);

}  // namespace jixnum
