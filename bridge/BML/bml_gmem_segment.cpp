// The operations of one shared-memory segment: create and map it under a
// new name, write a variable into it, read it back, free the temporary
// copies, forget and unmap it.
#include <atomic>
#include <cstdio>
#include <unistd.h>

#include "bml_config.hpp"
#include "bml_gmem.hpp"

namespace bml {

namespace {

// Runs a segment through its life: CreateAndMap gives it a name, WriteValue and ReadValue work
// through that name, and Unmap ends it. The name and the mapped flag together mark a usable
// segment, and the calls go through the process-wide routine table. Routines that report a status
// return zero for success, which the methods turn into 1.
constexpr const char *kNotMapped = "Global memory has not been mapped.";
constexpr int kNameAttempts = 5;

// Raised before each name is made, so the first segment of a process is
// number 2; atomic, as sessions of several threads make names at once.
std::atomic<int32_t> g_segment_counter{1};

// Process 4711 with number 2 gives _GMEM$4711$2; the process id keeps names of concurrent
// processes apart.
std::string make_name(int32_t number) {
  char name[1001];
  std::snprintf(name, sizeof name, "_GMEM$%d$%d", static_cast<int>(::getpid()), static_cast<int>(number));
  return name;
}

const char *gmem_error_text() {
  GmemRoutines &r = gmem_routines();
  const char *text = r.GetLastError ? r.GetLastError() : nullptr;
  return text ? text : "";
}

}  // namespace

// Only reads the counter, so another thread may take the name before this caller does.
std::string CBmlGmemSegment::NextName() { return make_name(g_segment_counter.load() + 1); }

void CBmlGmemSegment::clear_error() {
  code_ = 0;
  if (error_) error_[0] = 0;
}

bool CBmlGmemSegment::mapped_or_fail() {
  if (IsMapped()) return true;
  code_ = -1;
  set_error(kNotMapped);
  return false;
}

int CBmlGmemSegment::CreateAndMap(uint64_t size) {
  clear_error();
  // A zero size returns 0 with the code still 0, unlike a real failure.
  if (size == 0) return 0;
  GmemRoutines &r = gmem_routines();
  if (!r.MapSegment) {
    code_ = -1;
    set_error("Failed to create/map global memory.  ");
    return 0;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // Each attempt uses up a number, failed or not: starting from 1, the names tried are 2 to 6.
    const std::string name = make_name(++g_segment_counter);
    if (r.MapSegment(name.c_str(), size, 0, 1) == 0) {
      // The name is stored only after the mapping succeeded, so a failed call leaves the object's
      // fields as they were.
      CopyCut(name_, sizeof name_, name.c_str());
      size_ = size;
      mapped_ = 1;
      return 1;
    }
  }
  code_ = -1;
  set_error(std::string("Failed to create/map global memory.  ").append(gmem_error_text()));
  return 0;
}

int CBmlGmemSegment::WriteValue(JIX_VARIABLE *value, int32_t scalar_only, int32_t byte_order,
                                JIX_GMEM_STATUS *status) {
  clear_error();
  if (!value) return 0;
  if (!mapped_or_fail()) return 0;
  if (gmem_routines().WriteVar(name_, value, scalar_only, byte_order, status) == 0) return 1;
  code_ = -1;
  set_error(gmem_error_text());
  return 0;
}

JIX_VARIABLE *CBmlGmemSegment::ReadValue(int32_t mode, JIX_GMEM_STATUS *status) {
  clear_error();
  if (!mapped_or_fail()) return nullptr;
  GmemRoutines &r = gmem_routines();
  // Modes other than 0 and 2 read as mode 1 does.
  JIX_VARIABLE *v = mode == 0 ? r.GetTempVar(name_, status) : r.ReadVar(name_, mode == 2 ? 1 : 0, status);
  if (!v) {
    code_ = -1;
    set_error(gmem_error_text());
  }
  return v;
}

void CBmlGmemSegment::CleanupTemporaries() {
  clear_error();
  GmemRoutines &r = gmem_routines();
  // Release can get here without a bound library, so the pointer is checked.
  if (!r.CleanupTempVars) return;
  if (name_[0]) r.CleanupTempVars(name_);
  for (const std::string &name : unmapped_held_) r.CleanupTempVars(name.c_str());
  unmapped_held_.clear();
}

int CBmlGmemSegment::ForgetSegment(bool keep_temporaries) {
  if (keep_temporaries) {
    clear_error();
  } else {
    // Must run before the name is cleared, as the copies are found by it.
    CleanupTemporaries();
  }
  name_[0] = 0;
  if (error_) error_[0] = 0;
  mapped_ = 0;
  size_ = 0;
  code_ = 0;
  return 0;
}

int CBmlGmemSegment::Unmap(int32_t destroy, bool keep_temporaries) {
  clear_error();
  if (!mapped_or_fail()) return 0;
  if (keep_temporaries) {
    try {
      // Noted before unmapping: if memory ran out afterwards, the segment would be gone and its
      // copies could no longer be freed by name.
      unmapped_held_.emplace_back(name_);
    } catch (...) {
      code_ = -1;
      set_error("Failed to allocate memory for internal objects.");
      return 0;
    }
  }
  if (gmem_routines().UnmapSegment(name_, destroy) != 0) {
    // The segment is still mapped under name_, so the note is taken back to avoid cleaning the
    // same name twice.
    if (keep_temporaries) unmapped_held_.pop_back();
    code_ = -1;
    set_error(gmem_error_text());
    return 0;
  }
  ForgetSegment(keep_temporaries);
  return 1;
}

}  // namespace bml
