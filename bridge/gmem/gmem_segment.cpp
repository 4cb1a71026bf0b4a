// Segments and the library's state (see gmem_segment.hpp).
#include "gmem_segment.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "bml_locate.hpp"
#include "ipcclient/jix_ipcclient.h"

namespace gmem {

namespace {

constexpr const char *kUnknownSegment = "Unknown global memory segment.";

// Registry names are compared in this form, so "Abc" and "ABC" are one segment within the process.
// Only a to z change, whatever the locale; other bytes stay as they are.
std::string upper_ascii(const char *name) {
  std::string s = name;
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

const char *client_code_text(int32_t code) {
  switch (code) {
    case 1: return "Unable to unmap global memory.";
    case 2: return "Unable to unlink/destroy global memory.";
    case 3: return "Unable to create global memory.";
    case 4: return "Unable to map global memory.";
    case 5: return "Unable to set global memory length.";
    case 6: return "Unable to close file.";
    // An unlisted code, 0 included, gives an empty text, and joined then adds no separator for it.
    default: return "";
  }
}

// A text of sentences, the next one joined to it as this library's texts
// join theirs: two spaces after the full stop.
std::string joined(std::string text, const std::string &next) {
  if (next.empty()) return text;
  if (!text.empty()) text += "  ";
  return text + next;
}

// The object named os_name as it is now: device, inode and length; false
// when the name leads to none.
bool object_now(const char *os_name, struct stat &st) {
  // Opened without O_CREAT, so the lookup never makes an object. The descriptor serves fstat alone
  // and is closed on both outcomes.
  const int fd = shm_open(os_name, O_RDONLY, 0);
  if (fd < 0) return false;
  const bool known = fstat(fd, &st) == 0;
  close(fd);
  return known;
}

const char *object_name_of(const unsigned char (&descriptor)[kClientDescriptorSize]) {
  // The descriptor is kept as raw bytes so that the header need not include the client's. This
  // assertion stops the build when kClientDescriptorSize and the client's structure drift apart.
  static_assert(sizeof(JIX_IPC_DESCRIPTOR) == kClientDescriptorSize, "the client's descriptor");
  return reinterpret_cast<const JIX_IPC_DESCRIPTOR *>(descriptor)->object_name;
}

}  // namespace

std::string ClientErrorText(const unsigned char (&error)[kClientErrorSize]) {
  // The record is three 32-bit words: code, kind and system error number. On Linux {3, 2, 13}
  // gives "Unable to create global memory.  Permission denied"; with a kind other than 2 the
  // second sentence is left off.
  int32_t words[3];
  std::memcpy(words, error, sizeof words);
  std::string text = client_code_text(words[0]);
  if (words[1] == 2) {
    // The client keeps the system's error number beside the kind; without
    // one the thread's last error stands.
    const int sys = words[2] ? words[2] : errno;
    char buffer[256];
    const char *message = sys ? strerror_r(sys, buffer, sizeof buffer) : nullptr;
    if (message && *message) text = joined(text, message);
  }
  return text;
}

// Only records the request; nothing is mapped and view_ is null until Map succeeds. MapSegment
// removes a record whose Map failed, so code that finds one in the registry may use View().
CGlobalMemorySegment::CGlobalMemorySegment(std::string upper_name, uint64_t size, int lock_protect, int hidden)
    : name_(std::move(upper_name)),
      requested_(size),
      total_(size + JIX_GMEM_SEGMENT_OVERHEAD),
      hidden_(hidden),
      lock_protect_(lock_protect) {}

bool CGlobalMemorySegment::Map(const char *given_name, ClientLibrary &client) {
  code_ = 0;
  text_.clear();
  std::memset(client_error_, 0, sizeof client_error_);
  if (!client.get_segment(given_name, total_, 0, client_descriptor_, client_error_)) {
    // The second attempt only opens what another process may have made
    // meanwhile; when it fails too, the first attempt's reason is the one
    // that says what went wrong.
    unsigned char first[kClientErrorSize];
    // The second call writes its own reason into client_error_, so the first one is saved here.
    std::memcpy(first, client_error_, sizeof first);
    if (!client.get_segment(given_name, total_, 1, client_descriptor_, client_error_)) {
      std::memcpy(client_error_, first, sizeof first);
      const std::string why = ClientErrorText(client_error_);
      code_ = -1;
      const std::string failed = "Failed to create/attach to global memory segment '" + std::string(given_name) +
                                 "'.";
      text_.set("%s", joined(failed, why).c_str());
      return false;
    }
  }
  void *base = nullptr;
  // The descriptor begins with the mapped address. memcpy takes it out of the byte array without
  // an aliasing problem.
  std::memcpy(&base, client_descriptor_, sizeof base);
  const char *view_text = nullptr;
  // The memory is already mapped at this point. An exception leaving Map would skip the
  // free_segment call below, so it is turned into a text like the other failures.
  try {
    view_ = std::make_unique<CGlobalMemoryVariable>();
  } catch (const std::bad_alloc &) {
    view_text = "Failed to allocate memory for internal objects.";
  }
  if (!view_text && !base) view_text = "Global memory has not yet been mapped.";
  // Each step runs only if no text is set yet, so the first failure is the one reported and Bind
  // never sees a null base.
  if (!view_text && !view_->Bind(base, total_)) view_text = view_->ErrorText();
  if (view_text) {
    code_ = -1;
    // The text is built before view_ is reset, since view_text may point into the view's own error
    // text.
    text_.set("%s", joined("Unable to map global memory.",
                           joined("Failed to initialize internal JIX variable object.", view_text))
                        .c_str());
    view_.reset();
    // The memory is given back, not destroyed: another process may use it.
    unsigned char ignored[kClientErrorSize] = {};
    // The result of giving the memory back goes into a scratch record, so the reason already
    // stored in text_ stands.
    client.free_segment(client_descriptor_, 0, ignored);
    return false;
  }
  JIX_GMEM_SEGMENT_HEADER &h = *view_->Header();
  if (view_->NewHeader()) {
    // Both flags are cleared before the wanted ones are set, so the header holds exactly what this
    // first user asked for.
    h.flags &= ~(JIX_GMEM_FLAG_HIDDEN | JIX_GMEM_FLAG_LOCK_PROTECT);
    if (hidden_) h.flags |= JIX_GMEM_FLAG_HIDDEN;
    if (lock_protect_) {
      h.flags |= JIX_GMEM_FLAG_LOCK_PROTECT;
      // The name carries the process id of whoever set the memory up: process 4321 writes
      // GMEMLOCK_4321. Later users take the name from the header and so share the same one. The
      // longest result, nine characters plus an int, fits the 32 bytes.
      std::snprintf(lock_name_, sizeof lock_name_, "GMEMLOCK_%d", static_cast<int>(getpid()));
      std::memset(h.lock_name, 0, sizeof h.lock_name);
      std::memcpy(h.lock_name, lock_name_, std::strlen(lock_name_));
    }
  } else {
    // The memory was set up by its first user: its flags hold.
    hidden_ = (h.flags & JIX_GMEM_FLAG_HIDDEN) ? 1 : 0;
    lock_protect_ = (h.flags & JIX_GMEM_FLAG_LOCK_PROTECT) ? 1 : 0;
    std::memset(lock_name_, 0, sizeof lock_name_);
    // At most 31 characters are taken into the zeroed buffer, so lock_name_ stays terminated even
    // if the header's name is not.
    if (lock_protect_) std::memcpy(lock_name_, h.lock_name, strnlen(h.lock_name, sizeof lock_name_ - 1));
  }
  base_ = base;
  mapped_ = true;
  struct stat st {};
  // Device and inode identify the object behind the name for StillWhole. If the lookup fails they
  // stay 0, a later lookup does not match them, and the segment counts as whole.
  if (object_now(object_name_of(client_descriptor_), st)) {
    object_device_ = st.st_dev;
    object_inode_ = st.st_ino;
  }
  return true;
}

// WriteVar, ReadVar and GetTempVar ask this before touching the memory, because access to a mapped
// page beyond the object's end raises SIGBUS. A larger object passes; only one shorter than total_
// is refused.
bool CGlobalMemorySegment::StillWhole() {
  struct stat st {};
  if (!mapped_ || !object_now(object_name_of(client_descriptor_), st)) return true;
  if (st.st_dev != object_device_ || st.st_ino != object_inode_) return true;
  if (static_cast<uint64_t>(st.st_size) >= total_) return true;
  code_ = -1;
  text_.set("Global memory segment '%s' has %lld bytes; %llu are needed.", name_.c_str(),
            static_cast<long long>(st.st_size), static_cast<unsigned long long>(total_));
  return false;
}

bool CGlobalMemorySegment::Unmap(const char *given_name, int destroy, ClientLibrary &client) {
  code_ = 0;
  text_.clear();
  std::memset(client_error_, 0, sizeof client_error_);
  // The client works from the descriptor that Map filled; given_name only appears in the message.
  // On failure mapped_ and base_ keep their values, so the record still describes a live mapping
  // and the call can be repeated.
  if (client.free_segment(client_descriptor_, destroy, client_error_)) {
    mapped_ = false;
    base_ = nullptr;
    return true;
  }
  const std::string why = ClientErrorText(client_error_);
  code_ = -1;
  const std::string failed = "Failed to unmap/destroy global memory segment '" + std::string(given_name) + "'.";
  text_.set("%s", joined(failed, why).c_str());
  return false;
}

// Each call reads through a view of its own and moves the result into a Temporary, so a later read
// does not disturb values already handed out. Errors go to the caller's code and text, which are
// the state's last error in GetTempVar.
JIX_VARIABLE *CGlobalMemorySegment::ReadTemp(JIX_GMEM_STATUS *status, int32_t &code, TextBuffer &text) {
  std::unique_ptr<CGlobalMemoryVariable> view;
  std::unique_ptr<Temporary> kept;
  try {
    view = std::make_unique<CGlobalMemoryVariable>();
    kept = std::make_unique<Temporary>();
    // Room for the value before it is read, so that keeping it cannot fail;
    // the list grows geometrically.
    if (temps_.size() == temps_.capacity()) temps_.reserve(temps_.empty() ? 16 : temps_.size() * 2);
  } catch (const std::bad_alloc &) {
    code = -1;
    text.set("Failed to allocate memory for internal objects.");
    return nullptr;
  }
  if (!view->Bind(base_, total_)) {
    code = -1;
    text.set("%s", view->ErrorText());
    return nullptr;
  }
  JIX_GMEM_STATUS local{};
  JIX_VARIABLE *v = view->Read(false, &local);
  if (status) *status = local;
  // A value can come back together with a nonzero status. The error is then recorded, yet the
  // value is still kept and returned.
  if (!v || local.status != 0) {
    code = local.status;
    text.set("%s", view->ErrorText());
  }
  if (!v) return nullptr;
  view->HandOver(kept->var, kept->arr, kept->data);
  temps_.push_back(std::move(kept));
  return &temps_.back()->var;
}

// ---- The state ---------------------------------------------------------------

GmemState &State() {
  // Constructed on the first call and destroyed when the process ends or the library is unloaded,
  // which is when the destructor releases the segments.
  static GmemState state;
  return state;
}

GmemState::~GmemState() {
  if (initialised_) Release();
}

// Returns -1 whatever the code, so that callers can write return fail(...). The text goes through
// "%s" because it may contain a segment name with a percent sign.
int GmemState::fail(const char *text, int32_t code) {
  last_code_ = code;
  last_text_.set("%s", text);
  return -1;
}

int GmemState::Initialize(const JIX_GMEM_INIT_OPTIONS *options) {
  clear_error();
  // A repeated call succeeds at once and ignores its options; a new directory takes effect only
  // after Release or a failed attempt.
  if (initialised_) return 0;
  if (!client_.library.IsLoaded()) {
    std::string directory;
    if (options && (options->flags & JIX_GMEM_INIT_DIRECTORY) && options->directory && *options->directory) {
      directory = options->directory;
    } else {
      // Whatever directory the locator leaves, found or not; an empty one
      // leaves the search to the system.
      char found[260] = {};
      bml::JIX_BridgeFindCoreDir(found, sizeof found, "JixDir",
                                 client_.library.MakeFileName("jix_ipcclient").c_str());
      directory = found;
    }
    if (!client_.library.Load(client_.library.MakeFileName("jix_ipcclient"), directory))
      return fail((client_.library.GetLastErrorText() + "\n").c_str());
  }
  // All four entries are required, including the two that are stored but not called.
  const char *missing = bml::BindRoutines(
      client_.library, {
                           {"JIX_IPCClientShmGetSegment", reinterpret_cast<void **>(&client_.get_segment)},
                           {"JIX_IPCClientShmFreeSegment", reinterpret_cast<void **>(&client_.free_segment)},
                           {"JIX_IPCClientGetErrorString", &client_.error_string},
                           {"JIX_IPCClientGetSyserrorString", &client_.syserror_string},
                       });
  if (missing) {
    // A library without an entry is let go: a later call may name another.
    client_.library.Reset(true);
    // Some pointers may have been filled before the missing entry was met. They lead into the
    // library just let go, so they are all cleared.
    client_.forget();
    return fail(("Get routine address failed on: " + std::string(missing)).c_str());
  }
  initialised_ = true;
  return 0;
}

// Records that fail to unmap move to kept, which then replaces the registry; the rest are
// destroyed with the old vector. When several fail, the last error is that of the last one.
void GmemState::UnmapAll() {
  std::vector<std::unique_ptr<CGlobalMemorySegment>> kept;
  for (auto &s : registry_) {
    if (!s->Mapped()) continue;
    if (!client_.free_segment) {
      kept.push_back(std::move(s));
    } else if (!s->Unmap(s->Name().c_str(), 0, client_)) {
      fail(s->Text());
      kept.push_back(std::move(s));
    }
  }
  registry_ = std::move(kept);
}

void GmemState::Release() {
  clear_error();
  // This has to come before the library is reset, since unmapping calls free_segment inside it.
  // The error was cleared first, so a failure reported here is still readable after Release.
  UnmapAll();
  unmapped_temps_.clear();
  FreeListing();
  client_.library.Reset(true);
  client_.forget();
  initialised_ = false;
}

// Leaves clearing the last error to its callers. With create, a name already registered returns
// the existing record and the size and flags passed are ignored; a size of 0 is refused even then,
// because it is tested before the search.
CGlobalMemorySegment *GmemState::find(const char *name, bool create, uint64_t size, int lock_protect, int hidden) {
  if (!name || !*name) {
    fail("Global memory name is NULL.");
    return nullptr;
  }
  if (std::strlen(name) > JIX_GMEM_MAX_NAME) {
    fail("Length of global memory segment name exceeds maximum length for JIX variable names.");
    return nullptr;
  }
  if (create && size == 0) {
    fail("Global memory size must be greater than zero.");
    return nullptr;
  }
  const std::string upper = upper_ascii(name);
  for (auto &s : registry_)
    if (s->Name() == upper) return s.get();
  if (!create) return nullptr;
  try {
    registry_.push_back(std::make_unique<CGlobalMemorySegment>(upper, size, lock_protect, hidden));
  } catch (const std::bad_alloc &) {
    fail("Failed to create internal global memory segment class.");
    return nullptr;
  }
  return registry_.back().get();
}

CGlobalMemorySegment *GmemState::known(const char *name) {
  CGlobalMemorySegment *s = find(name, false);
  // An empty text is what tells an unregistered name from a bad one, which find has already
  // described. Callers must therefore clear the error first, or an old text would hide this
  // message.
  if (!s && last_text_.empty()) fail(kUnknownSegment);
  return s;
}

// Destroys the record along with its view and temporaries, so the pointer passed in is dead
// afterwards. Anything still needed from it has to be taken first.
void GmemState::remove(const CGlobalMemorySegment *segment) {
  registry_.erase(std::remove_if(registry_.begin(), registry_.end(),
                                 [&](const std::unique_ptr<CGlobalMemorySegment> &s) { return s.get() == segment; }),
                  registry_.end());
}

int GmemState::MapSegment(const char *name, uint64_t size, int lock_protect, int hidden) {
  clear_error();
  if (!name || !*name) return fail("Global memory segment name is NULL or empty.");
  // Mapping needs the client library: a call before a successful
  // initialisation is refused rather than reaching a missing entry point.
  if (!initialised_) return fail("The global memory library has not been initialized.");
  CGlobalMemorySegment *s = find(name, true, size, lock_protect, hidden);
  if (!s) return -1;
  // find returns an old record or a new one alike; a new one is not mapped yet, so this test tells
  // them apart.
  if (s->Mapped()) return fail("Cannot remapped a global memory segment that already exists.");
  if (!s->Map(name, client_)) {
    // The text belongs to the record, so it is copied into the last error before remove destroys
    // it.
    fail(s->Text());
    remove(s);
    return -1;
  }
  return 0;
}

int GmemState::UnmapSegment(const char *name, int destroy) {
  clear_error();
  CGlobalMemorySegment *s = known(name);
  if (!s) return -1;
  if (!s->Unmap(name, destroy, client_)) return fail(s->Text());
  // The values handed out from it are copies, whoever still holds them.
  CGlobalMemorySegment::Temporaries temps = s->TakeTemps();
  if (!temps.empty()) {
    try {
      unmapped_temps_.emplace_back(s->Name(), std::move(temps));
    } catch (const std::bad_alloc &) {
    }
  }
  remove(s);
  return 0;
}

int GmemState::WriteVar(const char *name, JIX_VARIABLE *value, int scalar_only, int byte_order,
                        JIX_GMEM_STATUS *status) {
  clear_error();
  // Cleared up front, so that an early return such as an unknown segment leaves zeros rather than
  // whatever the caller had there.
  if (status) *status = JIX_GMEM_STATUS{};
  CGlobalMemorySegment *s = known(name);
  if (!s) return -1;
  if (!value) return fail("JIX variable reference is NULL.");
  if (!s->StillWhole()) return fail(s->Text());
  CGlobalMemoryVariable &view = s->View();
  if (view.Write(value, scalar_only != 0, byte_order, status) == 0) return 0;
  // A failed write whose view reports code 0 is recorded as -1, so the last error code is nonzero
  // after each failure here.
  return fail(view.ErrorText(), view.ErrorCode() ? view.ErrorCode() : -1);
}

JIX_VARIABLE *GmemState::ReadVar(const char *name, int in_place, JIX_GMEM_STATUS *status) {
  clear_error();
  if (status) *status = JIX_GMEM_STATUS{};
  CGlobalMemorySegment *s = known(name);
  if (!s) return nullptr;
  if (!s->StillWhole()) {
    fail(s->Text());
    return nullptr;
  }
  CGlobalMemoryVariable &view = s->View();
  // The read always fills a local status, so the error is noticed even when the caller passes
  // none. The returned value may be non-null with a nonzero status; gmem_read tests both.
  JIX_GMEM_STATUS local{};
  JIX_VARIABLE *v = view.Read(in_place != 0, &local);
  if (status) *status = local;
  if (!v || local.status != 0) {
    last_code_ = local.status;
    last_text_.set("%s", view.ErrorText());
  }
  return v;
}

bool GmemState::ReadStillCurrent(const char *name) {
  CGlobalMemorySegment *s = find(name, false);
  // A name that is not registered has no read to compare with and counts as current.
  if (!s) return true;
  CGlobalMemoryVariable &view = s->View();
  if (view.ReadStillCurrent()) return true;
  JIX_GMEM_STATUS status{};
  // Overtaken puts the status and the text into the view, from where they become the last error
  // that gmem_read reports.
  view.Overtaken(&status);
  last_code_ = status.status;
  last_text_.set("%s", view.ErrorText());
  return false;
}

JIX_VARIABLE *GmemState::GetTempVar(const char *name, JIX_GMEM_STATUS *status) {
  clear_error();
  if (status) *status = JIX_GMEM_STATUS{};
  CGlobalMemorySegment *s = known(name);
  if (!s) return nullptr;
  if (!s->StillWhole()) {
    fail(s->Text());
    return nullptr;
  }
  return s->ReadTemp(status, last_code_, last_text_);
}

void GmemState::CleanupTempVars(const char *name) {
  clear_error();
  if (!name || !*name) return;
  const std::string upper = upper_ascii(name);
  // The count before the erase shows whether the name had values left from an unmapped segment. A
  // name mapped, unmapped and mapped again can have values in both places, and both are freed; the
  // error is set only when neither knows the name.
  const size_t before = unmapped_temps_.size();
  std::erase_if(unmapped_temps_, [&](const auto &entry) { return entry.first == upper; });
  if (CGlobalMemorySegment *s = find(name, false))
    s->CleanupTemps();
  else if (unmapped_temps_.size() == before && last_text_.empty())
    fail(kUnknownSegment);
}

// Swapping with an empty vector gives back the storage as well, which clear() would keep.
void GmemState::FreeListing() { std::vector<std::string>().swap(listing_); }

}  // namespace gmem
