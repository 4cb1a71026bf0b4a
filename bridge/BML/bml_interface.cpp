// The bridge object, its initialisation and release, the last error, the
// exported C functions and the library's entry point.
#include <cstring>
#include <dlfcn.h>

#include "bml.hpp"
#include "bml_inproc.hpp"
#include "bml_locate.hpp"

namespace bml {

const char *const kMsgCookie = "Cookie does not map to any known wrapper objects.";
const char *const kMsgArgs = "Arguments are invalid for this call.";
const char *const kMsgTransaction = "Internal transaction information is invalid for this cookie.";
const char *const kMsgNoSession = "Could not map cookie to JIX session.";
const char *const kMsgBusy = "The object's associated JIX process is currently busy.";
const char *const kMsgLength =
    "Command exceeds the maximum bridge command length of 32768.  (Each occurrence of a single quote is replaced "
    "with two single quotes during command processing.  This may cause the expanded command length to exceed the "
    "allowed maximum.)";
const char *const kMsgTrack = "Could not allocate memory to track JIX variable in transaction.";
const char *const kMsgInherited = "The cookie's JIX session belongs to the process this one was forked from.";

namespace {
// Base address of this library. bml_attach sets it at load and bml_detach clears it; while it is
// null, InitializeLayer refuses to start.
void *g_module = nullptr;
std::atomic<CJixBml *> g_routed{nullptr};
constexpr const char *kMsgInteractiveOnly = "JIX Interactive mode only available with VIZ processes.";
}  // namespace

void *ModuleHandle() { return g_module; }
CJixBml *RoutedBml() { return g_routed.load(); }
void SetRoutedBml(CJixBml *b) { g_routed = b; }

CJixBml::CJixBml() { std::strcpy(last_text_, "BML in initialized state."); }

namespace {
// Lets bml_detach ask whether the bridge object exists without creating it, which a call of
// CJixBmlInstance would do.
std::atomic<bool> g_constructed{false};
}

// The first call constructs the object and every later one returns the same. Its pointer is
// released from the unique_ptr and never deleted, so no destructor runs at process exit; the
// teardown is left to ReleaseLayer.
CJixBml &CJixBmlInstance() {
  // Thread-safe first construction; the object lives until the process ends.
  static CJixBml &instance = *std::make_unique<CJixBml>().release();
  // Set after the construction has finished, so BmlConstructed is not true for an object still
  // being built. NoteProcess runs on every call, not just the first.
  g_constructed = true;
  CJixBml::NoteProcess();
  return instance;
}

bool BmlConstructed() { return g_constructed.load(); }

// A null text leaves an empty message with the given code. text must not point into last_text_,
// because the buffer is cleared before the copy.
void CJixBml::SetLastError(int32_t code, const char *text) {
  std::lock_guard<std::mutex> g(last_error_lock_);
  last_code_ = code;
  std::memset(last_text_, 0, sizeof last_text_);
  if (text) CopyCut(last_text_, sizeof last_text_, text);
}

// The pointer leads into the bridge object itself: the caller does not free it, and a later
// SetLastError changes what it shows. code may be null.
const char *CJixBml::GetLastError(int32_t *code) {
  if (code) *code = last_code_;
  return last_text_;
}

// Returns 1 on success and 0 on failure with the last error set; JIX_BML_Initialize turns this
// into 0 or the error code. init_lock_ is held throughout, so starts and releases from different
// threads run one after another.
int CJixBml::InitializeLayer(JIX_BML_OPTIONS *options) {
  std::lock_guard<std::recursive_mutex> once(init_lock_);
  // Once the layer is up, a call without options succeeds at once. With options it does so if the
  // stored configuration is valid; the options passed now are then not read.
  if (initialised_ && ((default_config_ && default_config_->valid) || !options)) return 1;
  auto failed = [this](const char *reason) {
    SetLastError(-1, (std::string("Failed to initialize jix_bml.dll.  ") + reason).c_str());
    return 0;
  };
  if (!g_module) return failed("Internal module instance is invalid.");
  SetRoutedBml(this);
  // A configuration that is already there is kept and the options are not parsed again;
  // ReleaseLayer is what drops it.
  if (!default_config_) {
    // Built in a local first, so a failed parse leaves default_config_ empty and a later call can
    // parse new options.
    std::unique_ptr<CBmlConfig> config;
    try {
      config = std::make_unique<CBmlConfig>();
    } catch (...) {
      return failed("Memory allocation failed.");
    }
    ResetConfig(*config);
    if (!ParseOptions(*config, options)) {
      // The message lives in config, which is destroyed on return, so it is copied into the last
      // error here.
      SetLastError(-1, config->error);
      if (config->trace_level() >= 1) TraceText("[BML] Error: ", "BML", config->error);
      return 0;
    }
    default_config_ = std::move(config);
  }
  if (!lock_.Create()) return failed("Failed to create BML critical section.");
  if (!sessions_.Initialize()) return failed("JIX Session Manager failed to inialized.");
  {
    std::lock_guard<std::mutex> g(output_lock_);
    // Output callbacks start from an empty list: one recorded before this point is dropped and has
    // to be registered again.
    output_callbacks_.clear();
  }
  initialised_ = 1;
  // The interface is this same object seen as its IJIXInteractive base. It is handed out just for
  // control value 4, and the caller does not own it.
  if (options && default_config_->control == 4) options->interface_out = static_cast<IJIXInteractive *>(this);
  return 1;
}

// Does nothing when the layer is not up, so an explicit release may be followed by the one in
// bml_detach. The object itself stays, and InitializeLayer can bring it up again with new options.
void CJixBml::ReleaseLayer() {
  std::lock_guard<std::recursive_mutex> once(init_lock_);
  if (!initialised_) return;
  default_config_.reset();
  // Sessions are cleared before lock_ is destroyed, the reverse of the order in which
  // InitializeLayer sets them up.
  sessions_.Clear();
  {
    std::lock_guard<std::mutex> g(output_lock_);
    output_callbacks_.clear();
  }
  lock_.Destroy();
  CloseMonitor();
  // What the in-process core keeps of freed large blocks goes back with the
  // layer.
  CJixInProc::ReleaseCoreCache();
  initialised_ = 0;
}

// Gate for the interactive calls here: gives the wrapper of the cookie when it has an interactive
// access and does not run in process. Otherwise it returns null, which the callers turn into -1 or
// a null pointer.
WrapperRef CJixBml::interactive_of(int32_t cookie) {
  WrapperRef w = wrapper_of(cookie);
  if (!w) return nullptr;
  if (!w->interactive_access || w->in_process) {
    SetLastError(-1, kMsgInteractiveOnly);
    return nullptr;
  }
  return w;
}

int32_t CJixBml::SetTTYDims(int32_t cookie, int32_t lines, int32_t columns) {
  WrapperRef w = interactive_of(cookie);
  return w ? w->interactive_access->SetTTYDims(lines, columns) : -1;
}

namespace {
// The returned text arrays become tracked memory of the wrapper.
void track_text_array(CJixBml &b, int32_t cookie, char **array, int32_t count) {
  if (!array || count < 0) return;
  // The array and its texts are separate malloc blocks, so each is tracked on its own: three texts
  // make four entries.
  b.TrackMemory(cookie, array, 0);
  for (int32_t i = 0; i < count && array[i]; ++i) b.TrackMemory(cookie, array[i], 0);
}
}  // namespace

// The access returns malloc'ed memory that it keeps no hold of; tracking hands it to the wrapper
// of the cookie, so the list is registered before the pointer goes to the client.
char **CJixBml::GetChromoIDs(int32_t cookie, int32_t category, int32_t *count) {
  WrapperRef w = interactive_of(cookie);
  if (!w) return nullptr;
  char **r = w->interactive_access->GetChromoIDs(category, count);
  track_text_array(*this, cookie, r, count ? *count : -1);
  return r;
}

char **CJixBml::GetRecallHistory(int32_t cookie, int32_t with_time_stamps, int32_t *count) {
  WrapperRef w = interactive_of(cookie);
  if (!w) return nullptr;
  char **r = w->interactive_access->GetRecallHistory(with_time_stamps, count);
  track_text_array(*this, cookie, r, count ? *count : -1);
  return r;
}

// This text is a buffer of the access and not a block of its own, so it is not tracked and must
// not be released by the caller.
const char *CJixBml::GetRecallBuffer(int32_t cookie, int32_t older, int32_t with_time_stamp) {
  WrapperRef w = interactive_of(cookie);
  return w ? w->interactive_access->GetRecallBuffer(older, with_time_stamp) : nullptr;
}

// Writes out a method that looks up the wrapper and passes the call on. The parameter list must
// name its first argument cookie, since the body uses that name. params and args carry their own
// parentheses, which keeps their commas from splitting the macro's arguments.
#define BML_FORWARD(op, params, args) \
  int32_t CJixBml::op params { \
    WrapperRef w = interactive_of(cookie); \
    return w ? w->interactive_access->op args : -1; \
  }
// AnswerMoreQuery(7, 1), for example, looks up cookie 7 and calls AnswerMoreQuery(1) on its
// access; a refused cookie gives -1. Methods without further arguments pass () as args.
BML_FORWARD(ClearRecallHistory, (int32_t cookie), ())
BML_FORWARD(AnswerResetSessionConfirm, (int32_t cookie, int32_t confirm), (confirm))
BML_FORWARD(AnswerMoreQuery, (int32_t cookie, int32_t choice), (choice))
BML_FORWARD(AnswerGetKeyboard, (int32_t cookie, const char *key), (key))
BML_FORWARD(AnswerReadIOLine, (int32_t cookie, const char *line), (line))
BML_FORWARD(AnswerReadProgramLine, (int32_t cookie, const char *line), (line))
BML_FORWARD(AnswerModalMessage, (int32_t cookie), ())
BML_FORWARD(DbgUpdateBreakpoints,
            (int32_t cookie, const char *file, const BmlDbgBreakpoint *breakpoints, int32_t count, int32_t replace),
            (file, breakpoints, count, replace))
BML_FORWARD(DbgGetStackInfo, (int32_t cookie, void **stack, int32_t max_levels, int32_t all),
            (stack, max_levels, all))
BML_FORWARD(DbgGetVarInfoSysv, (int32_t cookie, void **list, int32_t all), (list, all))
BML_FORWARD(DbgGetVarInfoHeap, (int32_t cookie, void **list, int32_t all), (list, all))
BML_FORWARD(DbgSetDisplayIndex, (int32_t cookie, void *variable, const char *subscript), (variable, subscript))
BML_FORWARD(DbgSetValue, (int32_t cookie, void *variable, const char *value), (variable, value))
#undef BML_FORWARD

}  // namespace bml

using bml::CJixBmlInstance;

// ---- Library entry point: process attach and detach ------------------------

namespace {
// Runs when the library is loaded. dladdr on the function's own address finds the library that
// contains it, so its name or path need not be known. If that fails, g_module stays null.
__attribute__((constructor)) void bml_attach() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void *>(&bml_attach), &info) != 0) bml::g_module = info.dli_fbase;
}
// Runs at unload or process exit. BmlConstructed is asked first so that a process that never used
// the bridge does not build it just to release it.
__attribute__((destructor)) void bml_detach() {
  // A forked child leaves the parent's sessions, workers and servers
  // alone.
  if (bml::BmlConstructed() && !bml::InForkedChild()) bml::CJixBmlInstance().ReleaseLayer();
  bml::g_module = nullptr;
}
}  // namespace

// ---- Exported functions -----------------------------------------------------
//
// A cookie that a forked child inherited from its parent is refused by each
// function that takes one before anything else is done (CJixBml::Inherited).

namespace {
bool inherited(int32_t cookie) { return CJixBmlInstance().Inherited(cookie); }
}  // namespace

// entry is constructed before the bridge is touched and lives until the function returns, so it
// spans the whole call. The exports that take a cookie do the same.
int32_t JIX_BML_Initialize(JIX_BML_OPTIONS *options) {
  const bml::ClientEntry entry;
  bml::CJixBml &b = CJixBmlInstance();
  return b.InitializeLayer(options) ? 0 : b.LastErrorCode();
}
void JIX_BML_Release(void) { CJixBmlInstance().ReleaseLayer(); }
int32_t JIX_BML_RegisterWrapper(const char *class_name, int32_t out_of_process, const char *session) {
  const bml::ClientEntry entry;
  return CJixBmlInstance().RegisterWrapper(class_name, out_of_process, session);
}
int32_t JIX_BML_ReleaseWrapper(int32_t cookie) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().ReleaseWrapper(cookie);
}
int32_t JIX_BML_CreateJIXProcess(const char *session, JIX_BML_OPTIONS *options) {
  const bml::ClientEntry entry;
  return CJixBmlInstance().CreateJIXProcess(session, options);
}
int32_t JIX_BML_DestroyJIXProcess(int32_t cookie) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().DestroyJIXProcess(cookie);
}
int32_t JIX_BML_CreateJIXInstance(const char *session, JIX_BML_OPTIONS *options) {
  const bml::ClientEntry entry;
  return CJixBmlInstance().CreateJIXInstance(session, options);
}
int32_t JIX_BML_StartJIXInstance(int32_t cookie) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().StartJIXInstance(cookie);
}
int32_t JIX_BML_DestroyJIXInstance(int32_t cookie) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().DestroyJIXInstance(cookie);
}
int32_t JIX_BML_BeginTransaction(int32_t cookie) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().BeginTransaction(cookie);
}
int32_t JIX_BML_EndTransaction(int32_t cookie) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().EndTransaction(cookie);
}
// A pointer result has no room for kInherited, so an inherited cookie gives null here and in the
// other cookie functions that return pointers.
void *JIX_BML_AllocateMemory(int32_t cookie, uint64_t size) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return nullptr;
  return CJixBmlInstance().AllocateMemory(cookie, size);
}
void JIX_BML_ReleaseMemory(int32_t cookie, void *block) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return;
  CJixBmlInstance().ReleaseMemory(cookie, block);
}
int32_t JIX_BML_CreateObject(int32_t cookie, int32_t argc, JIX_VARIABLE **argv, int32_t *argf, int32_t reserved,
                             uint32_t window, const char *extra_keywords) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().CreateObject(cookie, argc, argv, argf, reserved, window, extra_keywords);
}
int32_t JIX_BML_DestroyObject(int32_t cookie) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().DestroyObject(cookie);
}
int32_t JIX_BML_AttachObject(int32_t cookie, const char *name, JIX_HVID hvid) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().AttachObject(cookie, name, hvid);
}
// Takes two cookies, and either one being inherited is enough to refuse the call.
int32_t JIX_BML_ObjRefCookie2Hvid(int32_t client_cookie, int32_t object_cookie) {
  const bml::ClientEntry entry;
  if (inherited(client_cookie) || inherited(object_cookie)) return bml::kInherited;
  return CJixBmlInstance().ObjRefCookie2Hvid(client_cookie, object_cookie);
}
const char *JIX_BML_GetObjVariableName(int32_t cookie) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return nullptr;
  return CJixBmlInstance().GetObjVariableName(cookie);
}
int32_t JIX_BML_CallMethod(int32_t cookie, const char *method, int32_t argc, JIX_VARIABLE **argv, int32_t *argf,
                           JIX_VARIABLE **result) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().CallMethod(cookie, method, argc, argv, argf, result);
}
int32_t JIX_BML_SetProperty(int32_t cookie, const char *property, int32_t count, JIX_VARIABLE **values,
                            int32_t *flags) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().SetProperty(cookie, property, count, values, flags);
}
JIX_VARIABLE *JIX_BML_GetProperty(int32_t cookie, const char *property) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return nullptr;
  return CJixBmlInstance().GetProperty(cookie, property);
}
int32_t JIX_BML_SetJIXVariable(int32_t cookie, const char *name, JIX_VARIABLE *value) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().SetJIXVariable(cookie, name, value);
}
JIX_VARIABLE *JIX_BML_GetJIXVariable(int32_t cookie, const char *name) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return nullptr;
  return CJixBmlInstance().GetJIXVariable(cookie, name);
}
int32_t JIX_BML_ExecuteString(int32_t cookie, const char *statement) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  bml::CJixBml &b = CJixBmlInstance();
  if (!b.EnsureInitialized()) return -1;
  if (!statement) {
    b.SetLastError(-1, bml::kMsgArgs);
    return -1;
  }
  // An empty statement succeeds before the cookie is looked up, so it returns 0 even for a cookie
  // that Find does not know.
  if (!*statement) return 0;
  if (!b.Find(cookie)) {
    b.SetLastError(-1, bml::kMsgCookie);
    return -1;
  }
  return b.ExecuteString(cookie, statement, nullptr);
}
int32_t JIX_BML_SilentExecuteString(int32_t cookie, const char *statement) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().SilentExecuteString(cookie, statement, nullptr);
}
int32_t JIX_BML_OnEvent(int32_t cookie, JIX_BML_EVENT *event) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().OnEvent(cookie, event);
}
int32_t JIX_BML_Abort(int32_t cookie) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().Abort(cookie);
}
const char *JIX_BML_GetLastError(int32_t *code) { return CJixBmlInstance().GetLastError(code); }
// Output callbacks belong to no cookie, so there is no inherited check. InitializeLayer and
// ReleaseLayer both empty the list, so a client registers after a start.
void JIX_BML_RegisterOutputCallback(JIX_BML_OUTPUT_CB callback) {
  const bml::ClientEntry entry;
  CJixBmlInstance().RegisterOutputCallback(callback);
}
void JIX_BML_UnregisterOutputCallback(JIX_BML_OUTPUT_CB callback) {
  const bml::ClientEntry entry;
  CJixBmlInstance().UnregisterOutputCallback(callback);
}
void JIX_BML_RegisterNotifyCallback(int32_t cookie, JIX_BML_NOTIFY_CB callback) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return;
  CJixBmlInstance().RegisterNotifyCallback(cookie, callback);
}
void JIX_BML_UnregisterNotifyCallback(int32_t cookie) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return;
  CJixBmlInstance().UnregisterNotifyCallback(cookie);
}
void JIX_BML_RegisterIMSCallback(int32_t cookie, JIX_BML_IMS_CB callback, int32_t flags) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return;
  CJixBmlInstance().RegisterIMSCallback(cookie, callback, flags);
}
void JIX_BML_UnregisterIMSCallback(int32_t cookie) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return;
  CJixBmlInstance().UnregisterIMSCallback(cookie);
}
int32_t JIX_BML_ACM_ExecuteString(int32_t cookie, const char *statement, int32_t *command) {
  const bml::ClientEntry entry;
  // command is set to -1 so that the caller is not left with an old number that looks like a
  // running command.
  if (inherited(cookie)) {
    if (command) *command = -1;
    return bml::kInherited;
  }
  return CJixBmlInstance().AcmExecuteString(cookie, statement, command);
}
int32_t JIX_BML_ACM_GetStatus(int32_t cookie, int32_t command, int32_t *status) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().AcmGetStatus(cookie, command, status);
}
const char *JIX_BML_ACM_GetLastError(int32_t cookie, int32_t command, int32_t *code) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return nullptr;
  return CJixBmlInstance().AcmGetLastError(cookie, command, code);
}
int32_t JIX_BML_ACM_Abort(int32_t cookie, int32_t command) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return bml::kInherited;
  return CJixBmlInstance().AcmAbort(cookie, command);
}
// For an inherited cookie nothing is registered, and the void result gives no sign of it.
void JIX_BML_ACM_RegisterCmdDoneCallback(int32_t cookie, JIX_BML_CMDDONE_CB callback, void *user) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return;
  CJixBmlInstance().AcmRegisterDone(cookie, callback, user);
}
void JIX_BML_ACM_UnregisterCmdDoneCallback(int32_t cookie) {
  const bml::ClientEntry entry;
  if (inherited(cookie)) return;
  CJixBmlInstance().AcmUnregisterDone(cookie);
}
