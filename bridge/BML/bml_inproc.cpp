// In-process access.
#include "bml_inproc.hpp"

#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "bml_host_state.hpp"
#include "bml_locate.hpp"
#include "bml_process_exit.hpp"

namespace bml {

namespace {

// The core routines, bound by name once per load.
struct CoreRoutines {
  decltype(&JIX_Initialize) Initialize;
  decltype(&JIX_ToutPush) ToutPush;
  decltype(&JIX_ToutPop) ToutPop;
  decltype(&JIX_ExecuteStr) ExecuteStr;
  decltype(&JIX_GetVarAddr1) GetVarAddr1;
  decltype(&JIX_ImportNamedArray) ImportNamedArray;
  decltype(&JIX_MessageResetSysvErrorState) MessageResetSysvErrorState;
  decltype(&JIX_ThreadAssertMain) ThreadAssertMain;
  decltype(&JIX_SysvErrorStateAddr) SysvErrorStateAddr;
  decltype(&JIX_ExceptClearFPE) ExceptClearFPE;
  decltype(&JIX_MemAlloc) MemAlloc;
  decltype(&JIX_MemFree) MemFree;
  decltype(&JIX_BailOut) BailOut;
  decltype(&JIX_TypeSizeFunc) TypeSizeFunc;
  decltype(&JIX_MakeArray) MakeArray;
  decltype(&JIX_UicbRegExitDone) UicbRegExitDone;
  decltype(&JIX_Cleanup) Cleanup;
  decltype(&JIX_UicbRegBMLNotify) UicbRegBMLNotify;
  // Assignments of whole values, for variables written from the client and
  // for the values handed out to it (below).
  decltype(&JIX_Gettmp) Gettmp;
  decltype(&JIX_Deltmp) Deltmp;
  decltype(&JIX_VarCopy) VarCopy;
  decltype(&JIX_Delvar) Delvar;
  // Optional: tells a statement that ran EXIT, for a core that does not
  // call the exit-done callback itself.
  decltype(&JIX_ExecuteStr2) ExecuteStr2;
  // Optional: gives back the large blocks the core's allocator keeps for
  // reuse, once the host's work with them is done.
  decltype(&JIX_MemReleaseCache) MemReleaseCache;
};

CoreRoutines g_core{};
std::atomic<int> g_not_initialised{1};
std::atomic<int> g_exited{0};
std::atomic<int> g_instances{0};
// The one loaded core of the process; the last release unloads it.
DynamicLoadLibrary &core_library() {
  static DynamicLoadLibrary lib;
  return lib;
}

bool bind_core(std::string &error) {
  if (g_core.ExecuteStr) return true;
  DynamicLoadLibrary &lib = core_library();
  if (!lib.IsLoaded()) return false;
#define BML_CORE(n) {"JIX_" #n, reinterpret_cast<void **>(&bound.n)}
  CoreRoutines bound{};
  const char *missing = BindRoutines(lib, {
                                              BML_CORE(Initialize),
                                              BML_CORE(ToutPush),
                                              BML_CORE(ToutPop),
                                              BML_CORE(ExecuteStr),
                                              BML_CORE(GetVarAddr1),
                                              BML_CORE(ImportNamedArray),
                                              BML_CORE(MessageResetSysvErrorState),
                                              BML_CORE(ThreadAssertMain),
                                              BML_CORE(SysvErrorStateAddr),
                                              BML_CORE(ExceptClearFPE),
                                              BML_CORE(MemAlloc),
                                              BML_CORE(MemFree),
                                              BML_CORE(BailOut),
                                              BML_CORE(TypeSizeFunc),
                                              BML_CORE(MakeArray),
                                              BML_CORE(UicbRegExitDone),
                                              BML_CORE(Cleanup),
                                              BML_CORE(UicbRegBMLNotify),
                                              BML_CORE(Gettmp),
                                              BML_CORE(Deltmp),
                                              BML_CORE(VarCopy),
                                              BML_CORE(Delvar),
                                          });
#undef BML_CORE
  if (missing) {
    error = std::string("Get routine address failed on: ") + missing;
    return false;
  }
  bound.ExecuteStr2 = reinterpret_cast<decltype(&JIX_ExecuteStr2)>(lib.GetRoutineAddress("JIX_ExecuteStr2"));
  bound.MemReleaseCache =
      reinterpret_cast<decltype(&JIX_MemReleaseCache)>(lib.GetRoutineAddress("JIX_MemReleaseCache"));
  g_core = bound;
  return true;
}

// Makes the calling thread the core's main thread for the length of a call,
// and holds what the call would change of the host's state.
class MainThreadGuard {
 public:
  MainThreadGuard() : previous_(g_core.ThreadAssertMain ? g_core.ThreadAssertMain(nullptr) : nullptr) {}
  ~MainThreadGuard() {
    if (previous_ && g_core.ThreadAssertMain) g_core.ThreadAssertMain(previous_);
  }
  MainThreadGuard(const MainThreadGuard &) = delete;
  MainThreadGuard &operator=(const MainThreadGuard &) = delete;

 private:
  InProcessUse use_;
  HostStateHold host_;
  void *previous_;
};

// The core's calls of the host's callbacks run with the host's state.
void tout_entry(int, char *buf, int n) {
  if (!buf || n <= 0) return;
  const std::string text(buf, static_cast<size_t>(n));
  HostStateHold::Resume host;
  output_registry().Call(static_cast<const char *>(nullptr), text.c_str());
}

void notify_entry(int code, const char *text1, const char *text2) {
  HostStateHold::Resume host;
  notify_registry().Forward<int32_t>(0, static_cast<const char *>(nullptr), static_cast<int32_t>(code), text1,
                                     text2);
}

void exit_done_entry(int) {
  g_exited = 1;
  HostStateHold::Resume host;
  notify_registry().Forward<int32_t>(0, static_cast<const char *>(nullptr), 0, "VIZ_NOTIFY_EXIT",
                                     static_cast<const char *>(nullptr));
}

void array_free_entry(UCHAR *data, int *ok, int, JIX_ERRSTATE *) {
  HostStateHold::Resume host;
  array_free_registry().Forward<int>(0, static_cast<void *>(data));
  if (ok) *ok = 1;
}

// ---- Values handed out --------------------------------------------------------
//
// In process a value that the layer hands out is a copy of the core's own
// record of a main-level variable: the client reads the variable's array or
// text where the core keeps it, without a copy. The layer promises the value
// until the client's EndTransaction, but a later statement may assign the
// variable and free what the record points at. So before the next statement
// or variable write of any in-process session (they share the core), each
// variable whose storage a handed-out value still shares gets a copy of its
// own, and the session keeps the storage the client points at until its
// EndTransaction. Nothing is copied for a value that the client has given
// back (cleared its record) or whose transaction ends before the next
// statement.

struct HandedValue {
  const CJixInProc *owner;
  JIX_VARIABLE *client;  // the client's record, the transaction's until its end
  JIX_VARIABLE seen;     // the record as it was handed out
  JIX_VPTR variable;     // the core's variable it was read from
};

struct KeptValue {
  const CJixInProc *owner;
  JIX_VARIABLE value;  // owns the storage the client's record points at
};

struct HandedValues {
  std::mutex lock;
  std::vector<HandedValue> sharing;
  std::vector<KeptValue> kept;
};

HandedValues &handed_values() {
  static HandedValues values;
  return values;
}

// The storage a record points at: an array's descriptor (also that of a
// structure or a file variable, the first word of the value in all three),
// an owned text, or none for a value held in the record itself.
const void *storage_of(const JIX_VARIABLE &v) {
  if (v.flags & JIX_VAR_NOSCALAR_MASK) return v.value.arr;
  if (v.type == JIX_TYP_STRING && v.value.str.slen > 0) return v.value.str.s;
  return nullptr;
}

bool same_storage(const JIX_VARIABLE &a, const JIX_VARIABLE &b) {
  const void *storage = storage_of(a);
  return storage && a.type == b.type && storage == storage_of(b);
}

// Gives every variable that a handed-out value still shares a copy of its
// own; false when a copy could not be made (the core has reported why), the
// value then stays shared and is tried again before the next statement.
// Called under the main-thread guard.
bool keep_handed_values() {
  HandedValues &h = handed_values();
  std::lock_guard<std::mutex> hold(h.lock);
  bool ok = true;
  std::vector<HandedValue> left;
  for (HandedValue &value : h.sharing) {
    if (!same_storage(*value.client, value.seen) || !same_storage(*value.variable, value.seen)) continue;
    JIX_VARIABLE original{};
    try {
      h.kept.reserve(h.kept.size() + 1);
      g_core.VarCopy(value.variable, &original);
    } catch (...) {
      ok = false;
      left.push_back(value);
      continue;
    }
    // The copy goes into the variable, which keeps its flags; the record
    // made by the copy keeps the storage the client points at.
    std::swap(value.variable->value, original.value);
    h.kept.push_back(KeptValue{value.owner, original});
  }
  h.sharing = std::move(left);
  return ok;
}

// At the job's end: each variable that a handed-out value still shares
// gives the value its storage, in place of a copy, and is left undefined for
// the reset. Called under the main-thread guard.
void hand_over_handed_values() {
  HandedValues &h = handed_values();
  std::lock_guard<std::mutex> hold(h.lock);
  for (HandedValue &value : h.sharing) {
    if (!same_storage(*value.client, value.seen) || !same_storage(*value.variable, value.seen)) continue;
    try {
      h.kept.push_back(KeptValue{value.owner, *value.variable});
    } catch (...) {
      continue;
    }
    value.variable->type = JIX_TYP_UNDEF;
    value.variable->flags = 0;
    value.variable->flags2 = 0;
  }
  h.sharing.clear();
}

// Forgets what an access handed out and frees the storage kept for it (the
// core's routines are needed for that while anything is kept).
void forget_handed_values(const CJixInProc *owner, bool core_bound) {
  HandedValues &h = handed_values();
  std::lock_guard<std::mutex> hold(h.lock);
  std::erase_if(h.sharing, [&](const HandedValue &v) { return v.owner == owner; });
  for (KeptValue &k : h.kept) {
    if (k.owner != owner || !core_bound) continue;
    try {
      g_core.Delvar(&k.value);
    } catch (...) {
    }
  }
  std::erase_if(h.kept, [&](const KeptValue &k) { return k.owner == owner; });
}

// The variable gets a copy of the client's array as an assignment gives it
// one: the array is made in a temporary and moved in, and the value the
// variable held is released. Called under the main-thread guard.
bool assign_array_copy(JIX_VPTR variable, int type, const JIX_ARRAY &arr) {
  JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
  for (int i = 0; i < JIX_MAX_ARRAY_DIM; ++i) dims[i] = arr.dim[i];
  JIX_VPTR made = nullptr;
  try {
    made = g_core.Gettmp();
    made->type = static_cast<UCHAR>(type);
    JIX_ARRAY *a = g_core.MakeArray(arr.n_dim, dims, made, g_core.TypeSizeFunc(type));
    std::memcpy(a->data, arr.data, static_cast<size_t>(a->arr_len));
    g_core.VarCopy(made, variable);
    return true;
  } catch (...) {
    // The core has reported the failure; the temporary goes back with
    // whatever it holds.
    if (made) {
      try {
        g_core.Deltmp(made);
      } catch (...) {
      }
    }
    return false;
  }
}

std::string upper(const char *name) {
  std::string s = name;
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

constexpr const char *kMsgExited = "The JIX session has ended: the language executed EXIT.";

// The job's end, at the last session's end and at the language's EXIT: the
// session's variables, heap, files and widgets go, and the large blocks the
// core kept for reuse go back to the system. The values still handed out
// keep what they point at. Called under the main-thread guard.
void end_job() {
  hand_over_handed_values();
  g_core.ExceptClearFPE(0);
  g_core.MessageResetSysvErrorState();
  g_core.ExecuteStr("RETALL & WIDGET_CONTROL, /RESET & CLOSE, /FORCE, /ALL & HEAP_GC, /VERBOSE ");
  g_core.ExecuteStr(".FULL_RESET_SESSION");
  g_core.MessageResetSysvErrorState();
  if (g_core.MemReleaseCache) g_core.MemReleaseCache();
}

}  // namespace

bool CJixInProc::CoreInitialized() { return g_not_initialised == 0; }

void CJixInProc::ReleaseCoreCache() {
  if (!g_core.MemReleaseCache) return;
  MainThreadGuard guard;
  g_core.MemReleaseCache();
}

CJixInProc::CJixInProc() { ++g_instances; }

CJixInProc::~CJixInProc() {
  forget_handed_values(this, false);
  if (counted_) {
    // Destroyed without a release: the count is given back, nothing else.
    --g_instances;
    counted_ = 0;
  }
}

void CJixInProc::fail(int32_t code, const std::string &text) {
  std::memset(error_, 0, sizeof error_);
  CopyCut(error_, sizeof error_, text.c_str());
  FillErrorState(own_state_, code, error_);
}

int32_t CJixInProc::Initialize(const char *, CBmlConfig *config) {
  if (g_not_initialised == 0) return 1;
  error_[0] = 0;
  DynamicLoadLibrary &lib = core_library();
  if (!lib.IsLoaded()) {
    const std::string file = lib.MakeFileName("jix");
    char dir[1024] = {};
    if (!JIX_BridgeFindCoreDir(dir, sizeof dir, "JixDir", file.c_str())) {
      fail(-1, std::string(JIX_BridgeFindCoreDirTried()) + "\n");
      return 0;
    }
    if (!lib.Load(file, dir)) {
      fail(-1, lib.GetLastErrorText() + "\n");
      return 0;
    }
  }
  std::string why;
  if (!bind_core(why)) {
    fail(-1, "Could not connect with JIX.");
    return 0;
  }
  JIX_HOST_INIT init{};
  init.options = JIX_INIT_NOCMDLINE | JIX_INIT_QUIET;
  {
    MainThreadGuard guard;
    if (!g_core.Initialize(&init)) {
      fail(-1, "Failed to initialize and configure JIX.");
      return 0;
    }
    g_core.ToutPush(&tout_entry);
    g_core.UicbRegBMLNotify(&notify_entry);
    g_core.UicbRegExitDone(&exit_done_entry);
  }
  g_exited = 0;
  if (Execute("message,/reset") != 0) {
    fail(-1, "Failed to initialize and configure JIX.");
    return 0;
  }
  g_not_initialised = 0;
  g_exited = 0;
  ArmProcessExit([] {
    if (g_core.BailOut) g_core.BailOut(1);
  });
  if (config) ResetExecution();
  return 1;
}

void CJixInProc::Release() {
  released_ = 1;
  if (g_core.Delvar) {
    MainThreadGuard guard;
    forget_handed_values(this, true);
  } else {
    forget_handed_values(this, false);
  }
  if (!counted_) return;
  counted_ = 0;
  if (--g_instances > 0) return;
  // The job ended with the language's EXIT already.
  if (!g_exited && g_core.ExecuteStr) {
    MainThreadGuard guard;
    end_job();
  }
  if (g_core.ToutPop) {
    MainThreadGuard guard;
    g_core.ToutPop();
  }
  g_not_initialised = 1;
  g_exited = 0;
  // The core stays mapped: a core that has run keeps threads and exit
  // handlers of its own, so its library is not unmapped under them; the next
  // session binds it again and finds it initialised.
  g_core = CoreRoutines{};
  core_library().Reset(false);
}

void CJixInProc::ResetExecution() {
  if (g_exited || !g_core.ExecuteStr) return;
  MainThreadGuard guard;
  if (!abort_pending_) state_ = 0;
  g_core.ExceptClearFPE(0);
  g_core.MessageResetSysvErrorState();
  g_core.ExecuteStr("RETALL");
}

BmlErrorState *CJixInProc::GetErrorState() {
  if (g_not_initialised || g_exited || !g_core.SysvErrorStateAddr) return &own_state_;
  MainThreadGuard guard;
  return static_cast<BmlErrorState *>(g_core.SysvErrorStateAddr());
}

int32_t CJixInProc::AttachObjectVariable(const char *name, uint32_t hvid) {
  if (!name || !g_core.ExecuteStr) return -1;
  char statement[512];
  const int n = std::snprintf(statement, sizeof statement, "%s = OBJ_VALID(%d,/CAST)", name, static_cast<int>(hvid));
  if (n < 0 || n >= static_cast<int>(sizeof statement)) {
    // A name that does not fit is refused rather than cut into another
    // statement.
    fail(-1, "Object name is too long.");
    return -1;
  }
  MainThreadGuard guard;
  if (!keep_handed_values()) return -1;
  return g_core.ExecuteStr(statement);
}

int32_t CJixInProc::Abort() {
  if (state_ == 2) return 2;
  return AbortStatement([] { return true; }, [this] { RaiseInterrupt(); });
}

void CJixInProc::RaiseInterrupt() {
  if (g_core.BailOut) g_core.BailOut(1);
}

int32_t CJixInProc::PushOutputFunction(JIX_TOUT_OUTF fn) {
  if (!g_core.ToutPush) return 0;
  MainThreadGuard guard;
  g_core.ToutPush(fn);
  return 0;
}

int32_t CJixInProc::ExecuteString(const char *statement, int32_t, void *) {
  // After the language's EXIT the session runs nothing more, nor once the
  // process has begun to exit.
  if (g_exited) {
    fail(-1, kMsgExited);
    return -1;
  }
  if (!g_core.ExecuteStr || ProcessEnding()) return -1;
  int32_t result;
  uint64_t generation;
  bool exited_here = false;
  {
    MainThreadGuard guard;
    generation = BeginStatement();
    // RETALL (which the layer runs before it reads or writes a variable)
    // leaves the main level's variables as they are.
    if ((!statement || std::strcmp(statement, "RETALL") != 0) && !keep_handed_values()) {
      result = -1;
    } else if (g_core.ExecuteStr2) {
      int exited = 0;
      result = g_core.ExecuteStr2(statement, &exited);
      if (exited && !g_exited) exit_done_entry(0);
    } else {
      result = g_core.ExecuteStr(statement);
    }
    // The language executed EXIT: the host goes on, the session and its
    // job have ended.
    if (g_exited) {
      exited_here = true;
      end_job();
    }
  }
  if (EndStatement(generation)) {
    fail(-2002, "Command aborted.");
    result = -2002;
  } else if (exited_here) {
    fail(-1, kMsgExited);
    result = -1;
  }
  return result;
}

int32_t CJixInProc::SetVariable(const char *name, JIX_VARIABLE *value, int32_t copy) {
  if (!name || !value || !(value->flags & JIX_VAR_ARRAY) || !value->value.arr || !g_core.GetVarAddr1) return 0;
  MainThreadGuard guard;
  // Before a variable is made or written: the values handed out keep what
  // they point at.
  if (!keep_handed_values()) return 0;
  const JIX_ARRAY *arr = value->value.arr;
  if (copy) {
    if (std::strlen(name) >= 512) return 0;
    const std::string upname = upper(name);
    JIX_VPTR var = g_core.GetVarAddr1(upname.c_str(), 1);
    if (!var) return 0;
    return assign_array_copy(var, value->type, *arr) ? 1 : 0;
  }
  JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
  for (int i = 0; i < JIX_MAX_ARRAY_DIM; ++i) dims[i] = arr->dim[i];
  try {
    return g_core.ImportNamedArray(name, arr->n_dim, dims, value->type, arr->data, &array_free_entry, nullptr) ? 1
                                                                                                               : 0;
  } catch (...) {
    // The core has reported why; nothing of its unwinding reaches the host.
    return 0;
  }
}

void CJixInProc::KeepHandedOut(JIX_VARIABLE *source, JIX_VARIABLE *client) {
  if (!source || !client || !storage_of(*client)) return;
  HandedValues &h = handed_values();
  std::lock_guard<std::mutex> hold(h.lock);
  try {
    h.sharing.push_back(HandedValue{this, client, *client, source});
  } catch (...) {
    // Without memory for the note the value is handed out as before: valid
    // until a statement changes its variable.
  }
}

void CJixInProc::ReleaseTemporaries() {
  if (!g_core.Delvar) {
    forget_handed_values(this, false);
    return;
  }
  MainThreadGuard guard;
  forget_handed_values(this, true);
}

JIX_VARIABLE *CJixInProc::GetVariable(const char *name, int32_t create, int32_t) {
  if (!name || !g_core.GetVarAddr1 || std::strlen(name) >= 512) return nullptr;
  MainThreadGuard guard;
  return g_core.GetVarAddr1(upper(name).c_str(), create);
}

void *CJixInProc::AllocateMemory(int64_t count) {
  if (count <= 0 || !g_core.MemAlloc) return nullptr;
  MainThreadGuard guard;
  return g_core.MemAlloc(static_cast<size_t>(count), nullptr, 0);
}

void CJixInProc::FreeMemory(void *p) {
  if (!p || !g_core.MemFree) return;
  MainThreadGuard guard;
  g_core.MemFree(p, nullptr, 0);
}

int32_t CJixInProc::ClearErrorState() {
  if (!g_core.MessageResetSysvErrorState) return 0;
  MainThreadGuard guard;
  g_core.MessageResetSysvErrorState();
  return 0;
}

}  // namespace bml
