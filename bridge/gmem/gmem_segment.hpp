// The segments one process knows, and the library's state: the registry,
// the last error, the client library that maps the memory and the lines of
// the last listing. One state per process, shared by every user of the
// library in it (the bridge layer and the core's module loader load the
// same file).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bml_loader.hpp"
#include "gmem_view.hpp"
#include "jix_gmem.h"

namespace gmem {

constexpr int kClientDescriptorSize = 1064;
constexpr int kClientErrorSize = 12;

// The shared-memory client library, loaded by name, and its entry points.
struct ClientLibrary {
  using GetSegment = int (*)(const char *name, uint64_t size, int attempt, void *descriptor, void *error);
  using FreeSegment = int (*)(void *descriptor, int destroy, void *error);
  bml::DynamicLoadLibrary library;
  GetSegment get_segment = nullptr;
  FreeSegment free_segment = nullptr;
  void *error_string = nullptr;     // present, never called
  void *syserror_string = nullptr;  // present, never called
  bool complete() const { return get_segment && free_segment && error_string && syserror_string; }
  void forget() { get_segment = nullptr, free_segment = nullptr, error_string = nullptr, syserror_string = nullptr; }
};

// The text of a client error record: the code's text, and for an error of
// the system ": " and the system's message.
std::string ClientErrorText(const unsigned char (&error)[kClientErrorSize]);

class CGlobalMemorySegment {
 public:
  CGlobalMemorySegment(std::string upper_name, uint64_t size, int lock_protect, int hidden);
  CGlobalMemorySegment(const CGlobalMemorySegment &) = delete;
  CGlobalMemorySegment &operator=(const CGlobalMemorySegment &) = delete;

  // Maps the memory under the name as the caller gave it and sets up the
  // value view; false with the segment's text (the mapping is given back
  // when the view cannot be set up on it).
  bool Map(const char *given_name, ClientLibrary &client);
  // Gives the mapping back (and with destroy removes the memory); false
  // with the segment's text.
  bool Unmap(const char *given_name, int destroy, ClientLibrary &client);

  const std::string &Name() const { return name_; }
  bool Mapped() const { return mapped_; }
  bool Hidden() const { return hidden_ != 0; }
  bool LockProtected() const { return lock_protect_ != 0; }
  const char *LockName() const { return lock_name_; }
  uint64_t RequestedSize() const { return requested_; }
  uint64_t TotalSize() const { return total_; }
  void *Base() const { return base_; }
  CGlobalMemoryVariable &View() { return *view_; }
  const char *Text() const { return text_.c_str(); }
  // False, with the segment's text, when the memory's object is shorter
  // now than the mapping (another process cut it): its pages past the end
  // cannot be touched. An object whose name now leads elsewhere (removed,
  // or made anew) can no longer be cut through the name and counts as whole.
  bool StillWhole();
  // A further view of the same mapping, kept until CleanupTemps.
  JIX_VARIABLE *ReadTemp(JIX_GMEM_STATUS *status, int32_t &code, TextBuffer &text);
  void CleanupTemps() { temps_.clear(); }
  // A value handed out by ReadTemp: the variable and what it points to,
  // nothing of the view that read it (nor of the mapping).
  struct Temporary {
    JIX_VARIABLE var{};
    JIX_ARRAY arr{};
    std::unique_ptr<unsigned char[]> data;
  };
  using Temporaries = std::vector<std::unique_ptr<Temporary>>;
  // The values ReadTemp handed out, taken from the segment.
  Temporaries TakeTemps() { return std::move(temps_); }

 private:
  std::string name_;
  void *base_ = nullptr;
  uint64_t requested_;
  uint64_t total_;
  bool mapped_ = false;
  uint64_t object_device_ = 0, object_inode_ = 0;  // the object mapped, to know it again by its name
  int32_t hidden_, lock_protect_;
  char lock_name_[32] = {};
  alignas(8) unsigned char client_descriptor_[kClientDescriptorSize] = {};
  alignas(4) unsigned char client_error_[kClientErrorSize] = {};
  int32_t code_ = 0;
  TextBuffer text_;
  std::unique_ptr<CGlobalMemoryVariable> view_;
  Temporaries temps_;
};

class GmemState {
 public:
  ~GmemState();  // unloading the library releases what it holds

  int Initialize(const JIX_GMEM_INIT_OPTIONS *options);
  void Release();
  int MapSegment(const char *name, uint64_t size, int lock_protect, int hidden);
  int UnmapSegment(const char *name, int destroy);
  int WriteVar(const char *name, JIX_VARIABLE *value, int scalar_only, int byte_order, JIX_GMEM_STATUS *status);
  JIX_VARIABLE *ReadVar(const char *name, int in_place, JIX_GMEM_STATUS *status);
  JIX_VARIABLE *GetTempVar(const char *name, JIX_GMEM_STATUS *status);
  // After a copy of what an in-place ReadVar handed out: true when no write
  // began since that read began; else the last error is the read's status
  // -1 and its text.
  bool ReadStillCurrent(const char *name);
  // Frees the values GetTempVar handed out from the segment of that name,
  // also those of a segment of the name since unmapped: they stay, whole,
  // until this is called (or the library is released).
  void CleanupTempVars(const char *name);
  const char *LastErrorText() const { return last_text_.c_str(); }
  int32_t LastErrorCode() const { return last_code_; }
  bool Initialized() const { return initialised_; }

  // Unmaps every segment without destroying, in registry order; a segment
  // whose unmapping fails stays registered.
  void UnmapAll();
  // The listing of the mapped segments (hidden ones only when verbose),
  // built afresh; the lines stay until the next listing or FreeListing.
  const std::vector<std::string> &BuildListing(bool verbose);
  void FreeListing();

 private:
  void clear_error() {
    last_code_ = 0;
    last_text_.clear();
  }
  int fail(const char *text, int32_t code = -1);
  // The record of a name; with create a new one is made when none is
  // there. Null with the last error set for a bad name, null without a text
  // for a name that is not registered.
  CGlobalMemorySegment *find(const char *name, bool create, uint64_t size = 0, int lock_protect = 0, int hidden = 0);
  void remove(const CGlobalMemorySegment *segment);
  CGlobalMemorySegment *known(const char *name);

  bool initialised_ = false;
  int32_t last_code_ = 0;
  TextBuffer last_text_;
  ClientLibrary client_;
  std::vector<std::unique_ptr<CGlobalMemorySegment>> registry_;
  // The temporary values of unmapped segments, by name.
  std::vector<std::pair<std::string, CGlobalMemorySegment::Temporaries>> unmapped_temps_;
  std::vector<std::string> listing_;
};

GmemState &State();

}  // namespace gmem
