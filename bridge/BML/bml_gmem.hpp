// The binding of the shared-memory library libjix_gmem.so by name.
#ifndef JIX_BML_GMEM_HPP
#define JIX_BML_GMEM_HPP

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bml_loader.hpp"
#include "jix_export.h"

namespace bml {

// Status record of the shared-memory library's reads and writes: the
// status, the refused type's code (status -2) and the needed data size
// (status -4).
struct JIX_GMEM_STATUS {
  int32_t status;
  int32_t type;
  uint64_t size;
};
static_assert(sizeof(JIX_GMEM_STATUS) == 16, "the status record is 16 bytes");
struct JIX_GMEM_INIT {
  uint32_t options;  // bit 0: a directory is given
  const char *directory;
};

// The nine routines of libjix_gmem.so, process-wide.
struct GmemRoutines {
  int (*Initialize)(JIX_GMEM_INIT *);
  void (*Release)();
  int (*MapSegment)(const char *, uint64_t, int32_t, int32_t);
  int (*UnmapSegment)(const char *, int);
  int (*WriteVar)(const char *, JIX_VARIABLE *, int, int, JIX_GMEM_STATUS *);
  JIX_VARIABLE *(*ReadVar)(const char *, int in_place, JIX_GMEM_STATUS *);
  JIX_VARIABLE *(*GetTempVar)(const char *, JIX_GMEM_STATUS *);
  void (*CleanupTempVars)(const char *);
  const char *(*GetLastError)();
};
GmemRoutines &gmem_routines();

// One shared-memory segment of an out-of-process session.
class CBmlGmemSegment {
 public:
  CBmlGmemSegment() = default;
  CBmlGmemSegment(const CBmlGmemSegment &) = delete;
  CBmlGmemSegment &operator=(const CBmlGmemSegment &) = delete;
  ~CBmlGmemSegment();
  int BindLibrary(const char *directory);
  void Release();
  int32_t ErrorCode() const { return code_; }
  const char *ErrorText() const { return error_ ? error_.get() : ""; }
  DynamicLoadLibrary &Library() { return library_; }

  // Segment operations. Each clears the error first; a failure leaves code
  // -1 and the reason in the error text.
  int CreateAndMap(uint64_t size);
  // The two words are the scalar-only flag and the byte order.
  int WriteValue(JIX_VARIABLE *value, int32_t scalar_only, int32_t byte_order, JIX_GMEM_STATUS *status);
  // Mode 1: the segment's value, valid until the segment's next read or its
  // unmapping; mode 2: the same with array data in the segment's own
  // memory; mode 0: a temporary copy kept until CleanupTemporaries.
  JIX_VARIABLE *ReadValue(int32_t mode, JIX_GMEM_STATUS *status);
  // Frees the temporary copies of the segment, and those of the segments
  // it had before that were unmapped while copies were still held.
  void CleanupTemporaries();
  int ForgetSegment(bool keep_temporaries = false);
  // With keep_temporaries the copies read from the segment stay, whole,
  // until CleanupTemporaries.
  int Unmap(int32_t destroy, bool keep_temporaries = false);
  uint32_t IsMapped() const { return mapped_ && name_[0]; }
  const char *Name() const { return name_; }
  uint64_t Size() const { return size_; }
  // The name the next CreateAndMap of this process tries.
  static std::string NextName();

 private:
  void set_error(const std::string &text);
  void clear_error();
  bool mapped_or_fail();
  int32_t code_ = 0;
  std::unique_ptr<char[]> error_;
  char name_[1001] = {};
  uint64_t size_ = 0;
  uint32_t mapped_ = 0;
  // Names of segments unmapped while their copies were held.
  std::vector<std::string> unmapped_held_;
  DynamicLoadLibrary library_;
};

}  // namespace bml

#endif
