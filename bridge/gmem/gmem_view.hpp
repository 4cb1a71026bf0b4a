// A view of one segment's value as a language variable: writing a variable
// into the segment's header and data area, and reading the value back, in
// place (arrays hand out the segment's memory) or as a copy in the view's
// own buffer. A header written by another process is checked against the
// segment's capacity before anything is read from the data area.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "jix_gmem.h"

namespace gmem {

constexpr size_t kTextSize = 2048;

// A text buffer of the library's fixed size; longer texts are cut.
struct TextBuffer {
  char text[kTextSize] = {};
  void clear() { text[0] = 0; }
  void set(const char *format, ...) __attribute__((format(printf, 2, 3)));
  const char *c_str() const { return text; }
  bool empty() const { return text[0] == 0; }
};

// The text of a header status ("Unknown error" for any other value) and
// the name of a type code (empty beyond 15).
const char *StatusText(int64_t status);
const char *TypeName(int64_t type);
// Bytes per element of a type the segments carry (16 for strings), 0 for
// structures, pointers and codes beyond 15.
int64_t ElementSize(int64_t type);

class CGlobalMemoryVariable {
 public:
  CGlobalMemoryVariable() = default;
  CGlobalMemoryVariable(const CGlobalMemoryVariable &) = delete;
  CGlobalMemoryVariable &operator=(const CGlobalMemoryVariable &) = delete;

  // Binds the view to a mapping of total bytes. A header without the marker
  // is new: the marker is set and the other flag bits kept. False with the
  // view's text when there is no memory or it is too small.
  bool Bind(void *base, uint64_t total);
  bool NewHeader() const { return new_header_; }
  JIX_GMEM_SEGMENT_HEADER *Header() const { return header_; }
  uint64_t Capacity() const { return total_ - JIX_GMEM_SEGMENT_OVERHEAD; }

  // Writes the variable; 0, or -1 with the view's code and text (and the
  // header's status).
  int Write(const JIX_VARIABLE *value, bool scalar_only, int byte_order, JIX_GMEM_STATUS *status);
  // Reads the value; the variable belongs to the view. Null with the view's
  // text when there is none; the status record says why. A write under way,
  // or one that began in another process while the value was read, makes
  // the read fail with status -1.
  JIX_VARIABLE *Read(bool in_place, JIX_GMEM_STATUS *status);
  // Whether no write has begun since the last read began: a copy taken
  // from an in-place read's memory is whole when this holds after it.
  bool ReadStillCurrent() const;
  // The failure of a read that a write overtook: status -1 and its text.
  void Overtaken(JIX_GMEM_STATUS *status);

  int32_t ErrorCode() const { return code_; }
  const char *ErrorText() const { return error_.c_str(); }

  // Moves the value of the last read into a record of its own, which then
  // owns the copied data; the view reads into new memory next time.
  void HandOver(JIX_VARIABLE &var, JIX_ARRAY &arr, std::unique_ptr<unsigned char[]> &data);

 private:
  void reset_header();
  // The header's write sequence, shared with other processes.
  std::atomic_ref<int64_t> sequence() const { return std::atomic_ref<int64_t>(header_->sequence); }
  JIX_VARIABLE *read_now(bool in_place, JIX_GMEM_STATUS *status);
  // Status -4 with the needed data size; -1.
  int refuse_too_big(uint64_t needed, JIX_GMEM_STATUS *status);
  // The buffer with room for n bytes, zero-filled when it had to grow;
  // null when it cannot grow.
  unsigned char *buffer(uint64_t n);
  JIX_VARIABLE *invalid(JIX_GMEM_STATUS *status, const char *why);
  JIX_VARIABLE *read_scalar(const JIX_GMEM_SEGMENT_HEADER &h, JIX_GMEM_STATUS *status);
  JIX_VARIABLE *read_array(const JIX_GMEM_SEGMENT_HEADER &h, bool in_place, JIX_GMEM_STATUS *status);
  JIX_VARIABLE *read_strings(const JIX_GMEM_SEGMENT_HEADER &h, bool in_place, JIX_GMEM_STATUS *status);
  unsigned char *data() const { return reinterpret_cast<unsigned char *>(header_) + JIX_GMEM_HEADER_SIZE; }

  JIX_VARIABLE var_{};
  JIX_ARRAY arr_{};
  std::unique_ptr<unsigned char[]> buffer_;
  uint64_t capacity_ = 0;
  uint64_t total_ = 0;
  JIX_GMEM_SEGMENT_HEADER *header_ = nullptr;
  bool new_header_ = false;
  int64_t read_sequence_ = 0;  // the write sequence when the last read began
  int32_t code_ = 0;
  TextBuffer error_;
};

}  // namespace gmem
