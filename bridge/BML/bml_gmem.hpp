// The binding of the shared-memory library libjix_gmem.so by name.
#ifndef JIX_BML_GMEM_HPP
#define JIX_BML_GMEM_HPP

#include <cstdint>
#include <memory>
#include <string>

#include "bml_loader.hpp"
#include "jix_export.h"

namespace bml {

// Status record of the shared-memory library's reads and writes.
struct JIX_GMEM_STATUS {
  int32_t status;
  int64_t size;
};
struct JIX_GMEM_INIT {
  uint32_t options; // bit 0: a directory is given
  const char *directory;
};

// The nine routines of libjix_gmem.so, process-wide.
struct GmemRoutines {
  int (*Initialize)(JIX_GMEM_INIT *);
  void (*Release)();
  int (*MapSegment)(const char *, int64_t, int32_t, int32_t);
  int (*UnmapSegment)(const char *, int);
  int (*WriteVar)(const char *, JIX_VARIABLE *, int, int, JIX_GMEM_STATUS *);
  JIX_VARIABLE *(*ReadVar)(const char *, int, JIX_GMEM_STATUS *);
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

private:
  void set_error(const std::string &text);
  int32_t code_ = 0;
  std::unique_ptr<char[]> error_;
  char name_[1001] = {};
  int64_t size_ = 0;
  uint32_t mapped_ = 0;
  DynamicLoadLibrary library_;
};

} // namespace bml

#endif
