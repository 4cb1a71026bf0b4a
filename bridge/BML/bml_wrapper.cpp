// Wrappers and their cookies, generated names, session creation, start and
// release, transactions with their tracked variables and memory, and the
// copy of a session's error into the layer's last error.
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "bml.hpp"
#include "bml_inproc.hpp"
#include "bml_text.hpp"
#include "bml_viz_interactive.hpp"

namespace bml {

namespace {
constexpr int32_t kFirstCookie = 14848;
std::atomic<int32_t> g_cookie_counter{kFirstCookie};
// The process the layer runs in, and the cookies below which were made by
// the processes it was forked from (none in the first one).
std::atomic<pid_t> g_layer_process{::getpid()};
std::atomic<int32_t> g_inherited_below{kFirstCookie};
int32_t g_variable_counter = 1;
int32_t g_object_counter = 1;
constexpr const char *kMsgWrapperInfo = "Could not create internal wrapper tracking information class.";

JIX_BML_OPTIONS builtin_options() {
  JIX_BML_OPTIONS o{};
  o.flags = JIX_BML_OPT_CONTROL;
  o.control = 1;
  return o;
}

const char *trace_name(const CBmlWrapper &w) { return w.session_name ? w.session_name.get() : "-"; }

// Session entry points handed to every access object.
void output_entry(const char *session, const char *text) {
  if (CJixBml *b = RoutedBml()) {
    try {
      b->OnOutput(session, text);
    } catch (...) {
    }
  }
}
int32_t notify_entry(const char *session, int32_t hvid, const char *text1, const char *text2) {
  CJixBml *b = RoutedBml();
  return b ? b->OnNotify(session, hvid, text1, text2) : 0;
}
int array_freed_entry(void *block) {
  CJixBml *b = RoutedBml();
  return b ? b->OnArrayFreed(block) : 0;
}
int32_t interactive_entry(const char *session, int32_t code, const void *data) {
  CJixBml *b = RoutedBml();
  if (!b) return 0;
  try {
    return b->OnInteractiveNotify(session, code, data);
  } catch (...) {
    return 0;
  }
}
}  // namespace

void CJixBml::NoteProcess() {
  const pid_t self = ::getpid();
  if (g_layer_process.load() == self) return;
  // The first call of a forked child: every cookie made so far is its
  // parent's. No cookie is made here before this is noted.
  g_inherited_below = g_cookie_counter.load();
  g_layer_process = self;
}

bool CJixBml::Inherited(int32_t cookie) {
  NoteProcess();
  if (cookie < kFirstCookie || cookie >= g_inherited_below.load()) return false;
  SetLastError(kInherited, kMsgInherited);
  return true;
}

int CJixBml::GenerateVariableName(char *buffer, int size, int object, CBmlWrapper *w) {
  if (!buffer || size < 0) return 0;
  BmlLockHold hold(lock_);
  std::memset(buffer, 0, static_cast<size_t>(size));
  const size_t n = static_cast<size_t>(size);
  if (!w)
    std::snprintf(buffer, n, "TMP$ARG$%d", g_variable_counter++);
  else if (w->in_process == 1 && !object)
    std::snprintf(buffer, n, "BML$VAR$%d", g_variable_counter++);
  else if (w->in_process == 1)
    std::snprintf(buffer, n, "BML$OBJ$%d", g_object_counter++);
  else if (!object)
    std::snprintf(buffer, n, "VIZ$%s$VAR$%d", w->session_name ? w->session_name.get() : "", g_variable_counter++);
  else
    std::snprintf(buffer, n, "VIZ$%s$OBJ$%d", w->session_name ? w->session_name.get() : "", g_object_counter++);
  return 1;
}

int32_t CJixBml::AddWrapper(const char *class_name, int32_t out_of_process, const char *session) {
  BmlLockHold hold(lock_);
  const int32_t cookie = g_cookie_counter.fetch_add(1);
  char name[256] = {};
  if (out_of_process && session) {
    CopyCut(name, sizeof name, session);
    for (char *p = name; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  if (!InsertWrapper(table_, cookie, class_name, out_of_process, name)) {
    SetLastError(-1, kMsgWrapperInfo);
    return -1;
  }
  if (!FindWrapper(table_, cookie)) {
    SetLastError(-1, kMsgCookie);
    return -1;
  }
  return cookie;
}

void CJixBml::register_access_callbacks(CBmlWrapper &w, bool &ok) {
  ok = w.access->RegisterOutputCallback(&output_entry) != 0;
  ok = (w.access->RegisterArrayFreeCallback(&array_freed_entry) != 0) && ok;
  ok = (w.access->RegisterNotifyCallback(&notify_entry) != 0) && ok;
  if (w.interactive_access) ok = (w.interactive_access->RegisterInteractiveCallback(&interactive_entry) != 0) && ok;
  w.callbacks_registered = true;
}

void CJixBml::unregister_access_callbacks(CBmlWrapper &w) {
  if (!w.access || !w.callbacks_registered) return;
  w.callbacks_registered = false;
  if (w.interactive_access) w.interactive_access->UnregisterInteractiveCallback();
  w.access->UnregisterNotifyCallback();
  w.access->UnregisterArrayFreeCallback();
  w.access->UnregisterOutputCallback();
}

int CJixBml::CreateSession(int32_t cookie, JIX_BML_OPTIONS *options) {
  WrapperRef w = wrapper_of(cookie);
  if (!w) return 0;
  std::unique_ptr<CBmlConfig> config;
  try {
    w->transaction = std::make_unique<CBmlTransaction>();
    config = std::make_unique<CBmlConfig>();
  } catch (...) {
    SetLastError(-1, kMsgWrapperInfo);
    return 0;
  }
  if (!options) {
    if (default_config_) CopyConfig(*default_config_, *config);
  } else if (!ParseOptions(*config, options)) {
    SetLastError(-1, config->error);
    return 0;
  }
  try {
    w->interactive_access = nullptr;
    if (w->in_process == 1) {
      w->access = std::make_unique<CJixInProc>();
    } else if (config->control == 4) {
      // The console front end's session: both interfaces of one object.
      CJixInteractiveAccess *interface = nullptr;
      w->access = std::make_unique<CJixVizInteractive>(&interface);
      w->interactive_access = interface;
    } else {
      w->access = std::make_unique<CJixVizClient>();
    }
  } catch (...) {
    SetLastError(-1, kMsgWrapperInfo);
    return 0;
  }
  w->access->SetOptions(std::move(config));
  // A waiting Abort gives up once this wrapper has no call under way: a
  // transaction held with nothing running has no statement to come.
  w->access->SetHoldCheck([this, cookie] {
    WrapperRef x = Find(cookie);
    return x && sessions_.CallUnderWay(*x);
  });
  bool callbacks_ok = false;
  register_access_callbacks(*w, callbacks_ok);
  bool joined = false;
  if (callbacks_ok) {
    BmlLockHold hold(lock_);
    joined = sessions_.AddSessionRef(*w) != 0;
    w->joined = joined;
  }
  if (!callbacks_ok || !joined) {
    SetLastError(-1, callbacks_ok ? kMsgWrapperInfo : "Could not connect with JIX.");
    unregister_access_callbacks(*w);
    return 0;
  }
  return 1;
}

int32_t CJixBml::RegisterWrapper(const char *class_name, int32_t out_of_process, const char *session) {
  JIX_BML_OPTIONS o = builtin_options();
  if (!Initialised() && !InitializeLayer(&o)) return -1;
  const int32_t cookie = AddWrapper(class_name, out_of_process, session);
  if (cookie < 0) return cookie;
  if (CreateSession(cookie, &o)) return cookie;
  // The cookie was never handed out: the wrapper goes.
  BmlLockHold hold(lock_);
  if (CBmlWrapper *w = FindWrapper(table_, cookie); w && w->access) w->access->ResetExecution();
  EraseWrapper(table_, cookie);
  return -1;
}

int32_t CJixBml::StartJIXInstance(int32_t cookie) {
  WrapperRef w = session_wrapper_of(cookie);
  if (!w) return -1;
  SessionCall call(sessions_, w);
  if (call.Busy()) return Busy();
  sessions_.TryAcquire(*w);
  CBmlConfig *config = w->access->Options() ? w->access->Options() : default_config_.get();
  const int32_t ok = w->access->Initialize(w->session_name.get(), config);
  if (sessions_.IsBusyBy(*w)) sessions_.ReleaseOwner(cookie);
  if (ok) return 0;
  BmlErrorState *es = w->access->GetErrorState();
  if (es && es->msg.slen > 0 && es->msg.s)
    SetLastError(es->code, std::string(es->msg.s, static_cast<size_t>(es->msg.slen)).c_str());
  else
    SetLastError(-1, "Failed to load JIX.");
  if (TraceLevel() >= 1) TraceText("[%s] ", trace_name(*w), GetLastError(nullptr));
  const int32_t code = LastErrorCode();
  unregister_access_callbacks(*w);
  {
    BmlLockHold hold(lock_);
    if (w->joined) sessions_.ReleaseSessionRef(*w);
    w->joined = false;
  }
  return code;
}

int32_t CJixBml::CreateJIXInstance(const char *session, JIX_BML_OPTIONS *options) {
  if (!InitializeLayer(options)) return -1;
  const bool named = session && *session;
  const int32_t cookie = AddWrapper(nullptr, named ? 1 : 0, session);
  if (cookie < 0) return -1;
  if (CreateSession(cookie, options)) return cookie;
  const int32_t code = LastErrorCode();
  std::string text = GetLastError(nullptr);
  DestroyJIXInstance(cookie);
  SetLastError(code, text.c_str());
  return -1;
}

int32_t CJixBml::CreateJIXProcess(const char *session, JIX_BML_OPTIONS *options) {
  const int32_t cookie = CreateJIXInstance(session, options);
  if (cookie < 0) return cookie;
  if (StartJIXInstance(cookie) != 0) {
    const int32_t code = LastErrorCode();
    std::string text = GetLastError(nullptr);
    DestroyJIXInstance(cookie);
    SetLastError(code, text.c_str());
    return -1;
  }
  return cookie;
}

int32_t CJixBml::ReleaseWrapper(int32_t cookie) {
  if (!EnsureInitialized()) return -1;
  WrapperRef gone;
  {
    BmlLockHold hold(lock_);
    auto it = table_.find(cookie);
    if (it == table_.end()) return 0;
    // A call of this wrapper still runs (on another thread, or on this one
    // below a callback): its access object cannot go under it, nor could
    // it end the session's server, whose pipes the call holds. A call that
    // has found the wrapper but not yet entered its session holds a
    // reference: only the table's own may be left.
    if (sessions_.InCall(*it->second) || it->second.use_count() > 1) return Busy();
    // The other holders' last uses happen before their references went.
    std::atomic_thread_fence(std::memory_order_acquire);
    gone = std::move(it->second);
    table_.erase(it);
    unregister_access_callbacks(*gone);
  }
  // Outside the layer lock: leaving the session may wait for a worker that
  // still runs a command through this access object (its output is routed
  // through the layer), and only then does the access end its use of the
  // core.
  // A transaction of the wrapper ends with it: a session that other
  // wrappers share must not stay held by a cookie that no longer exists.
  sessions_.ReleaseOwner(cookie);
  if (gone->joined) sessions_.ReleaseSessionRef(*gone);
  if (gone->access) gone->access->Release();
  CleanupWrapper(*gone);
  return 0;
}

int32_t CJixBml::BeginTransaction(int32_t cookie) {
  if (!EnsureInitialized()) return -1;
  BmlLockHold hold(lock_);
  ClearLastError();
  if (cookie <= 0) return 0;
  CBmlWrapper *w = FindWrapper(table_, cookie);
  if (!w) {
    SetLastError(-1, kMsgCookie);
    return -1;
  }
  if (!sessions_.FindSession(*w)) return 0;
  if (sessions_.TryAcquire(*w)) return 0;
  SetLastError(-2001, kMsgBusy);
  return -2001;
}

int32_t CJixBml::EndTransaction(int32_t cookie) {
  if (!EnsureInitialized()) return -1;
  BmlLockHold hold(lock_);
  ClearLastError();
  if (cookie > 0) {
    if (CBmlWrapper *w = FindWrapper(table_, cookie)) {
      // Another thread's call still uses what the transaction holds: the
      // transaction goes on.
      SessionCall call(sessions_, w);
      if (call.Busy()) return Busy();
      // What was kept for the values handed out goes first: the statements
      // below delete variables they came from, and nothing need be kept
      // from them any more.
      if (w->access) w->access->ReleaseTemporaries();
      if (w->transaction && w->transaction->has_entries) {
        std::vector<std::string> names;
        for (auto &v : w->transaction->variables)
          if (v->name && *v->name) names.emplace_back(v->name);
        for (const std::string &n : names) DeleteVariable(cookie, n.c_str());
        w->transaction->ClearTransaction();
      }
    }
  }
  sessions_.ReleaseOwner(cookie);
  ClearLastError();
  return 0;
}

int CJixBml::DeleteVariable(int32_t cookie, const char *name) {
  if (!name || !*name) return 0;
  char statement[1100];
  std::snprintf(statement, sizeof statement, "DELVAR, %s", name);
  return SilentExecuteString(cookie, statement, nullptr) == 0 ? 1 : 0;
}

// The wrapper of a cookie, with the error set when there is none.
WrapperRef CJixBml::wrapper_of(int32_t cookie) {
  WrapperRef w = Find(cookie);
  if (!w) SetLastError(-1, kMsgCookie);
  return w;
}

// The same for a wrapper whose session has been set up.
WrapperRef CJixBml::session_wrapper_of(int32_t cookie) {
  WrapperRef w = Find(cookie);
  if (w && w->access) return w;
  SetLastError(-1, kMsgCookie);
  return nullptr;
}

// The session record of a wrapper, with the error set when there is none.
CBmlSession *CJixBml::session_of(const CBmlWrapper &w) {
  CBmlSession *s = sessions_.FindSession(w);
  if (!s) SetLastError(-1, kMsgNoSession);
  return s;
}

// The transaction of a wrapper, with the error set when there is none; the
// caller holds the lock.
CBmlTransaction *CJixBml::transaction_of(int32_t cookie) {
  CBmlWrapper *w = FindWrapper(table_, cookie);
  if (!w) {
    SetLastError(-1, kMsgCookie);
    return nullptr;
  }
  if (!w->transaction) {
    SetLastError(-1, kMsgTransaction);
    return nullptr;
  }
  return w->transaction.get();
}

int CJixBml::TrackVariable(int32_t cookie, int32_t *index, const char *name, int32_t arg_index, int32_t is_object,
                           int32_t is_output, int32_t type, int32_t flags) {
  BmlLockHold hold(lock_);
  CBmlTransaction *t = transaction_of(cookie);
  if (!t) return -1;
  return t->AddTrackedVariable(index, name, arg_index, is_object, is_output, type, flags);
}

int CJixBml::TrackMemory(int32_t cookie, void *block, int32_t kind) {
  if (!block) return 0;
  BmlLockHold hold(lock_);
  CBmlTransaction *t = transaction_of(cookie);
  if (!t) return -1;
  return t->AddTrackedMemory(block, kind);
}

int32_t CJixBml::IsReleasedByCore(int32_t cookie, void *block) {
  BmlLockHold hold(lock_);
  CBmlTransaction *t = transaction_of(cookie);
  if (!t) return -1;
  return block ? t->GetTrackedMemoryFlag(block) : 0;
}

void *CJixBml::AllocateMemory(int32_t cookie, uint64_t size) {
  if (!EnsureInitialized()) return nullptr;
  if (size == 0) {
    SetLastError(-1, "Memory allocation failed.  A block of 0 bytes cannot be allocated.");
    return nullptr;
  }
  // A size that no block of the process can have is refused untried.
  void *block = size <= static_cast<uint64_t>(PTRDIFF_MAX) ? std::calloc(1, static_cast<size_t>(size)) : nullptr;
  if (!block) {
    SetLastError(-1, FormatText("Memory allocation failed.  A block of %llu bytes could not be allocated.",
                                static_cast<unsigned long long>(size))
                         .c_str());
    return nullptr;
  }
  if (cookie < 0) return block;
  const int r = TrackMemory(cookie, block, 1);
  if (r == 1 || r == -1) return block;
  std::free(block);
  SetLastError(-1, kMsgTrack);
  return nullptr;
}

void CJixBml::ReleaseMemory(int32_t cookie, void *block) {
  if (!block) return;
  if (cookie < 0) {
    std::free(block);
    return;
  }
  BmlLockHold hold(lock_);
  if (CBmlTransaction *t = transaction_of(cookie)) t->RemoveTrackedMemory(block);
}

int32_t CJixBml::FetchSessionError(int32_t cookie) {
  SetLastError(-1, "Could not get JIX error information.");
  WrapperRef w = wrapper_of(cookie);
  if (!w) return -1;
  if (!w->access) return -1;
  BmlErrorState *es = w->access->GetErrorState();
  if (!es) return -1;
  if (es->code == -945) {
    std::lock_guard<std::mutex> g(last_error_lock_);
    last_code_ = 0;
    return 0;
  }
  if (es->msg.slen > 0 && es->msg.s) {
    SetLastError(es->code, std::string(es->msg.s, static_cast<size_t>(es->msg.slen)).c_str());
    if (TraceLevel() >= 1) TraceText("[%s] Error: ", trace_name(*w), GetLastError(nullptr));
  }
  const int32_t code = LastErrorCode();
  if (w->in_process == 1) w->access->ResetExecution();
  return code;
}

int32_t CJixBml::ObjRefCookie2Hvid(int32_t client, int32_t object) {
  WrapperRef c = Find(client);
  if (!c) {
    SetLastError(-1, "Client cookie does not map to any known wrapper objects.");
    return -1;
  }
  WrapperRef o = Find(object);
  if (!o) {
    SetLastError(-1, "Object referenced cookie does not map to any known wrapper objects.");
    return -1;
  }
  if ((c->in_process == 1 && o->in_process == 1) ||
      (c->session_name && o->session_name && std::strcmp(c->session_name.get(), o->session_name.get()) == 0))
    return static_cast<int32_t>(o->hvid);
  SetLastError(-1, "Referenced object is not in the same process as client object.");
  return -1;
}

const char *CJixBml::GetObjVariableName(int32_t cookie) {
  WrapperRef w = wrapper_of(cookie);
  if (!w) return nullptr;
  return w->object_variable.get();
}

// ---- Session manager operations of the layer ------------------------------

int32_t CJixBml::Abort(int32_t cookie) {
  WrapperRef w = wrapper_of(cookie);
  if (!w) return -1;
  constexpr const char *kMsgNothing = "There is no JIX activity to abort.";
  constexpr const char *kMsgOther = "Current object not allowed to abort another object's JIX activity.";
  // Asked from inside the call that runs on this thread (its callback, or a
  // signal handler that interrupts it): that call's statement is
  // interrupted, and nothing waits for its end.
  if (const int32_t here = sessions_.CallerHere(*w)) {
    if (here != cookie) {
      SetLastError(-2003, kMsgOther);
      return -2003;
    }
    CJixAccess *target = w->access.get();
    {
      CBmlSession *s = sessions_.FindSession(*w);
      BmlLockHold hold(sessions_.Lock());
      if (s && s->executing && s->access && s->worker_thread == std::this_thread::get_id()) target = s->access;
    }
    if (target) target->AbortOwnStatement();
    return 0;
  }
  if (!sessions_.IsBusy(*w)) {
    // Nobody holds the session, but a client's call may run in it on
    // another thread all the same: that is the activity to abort, when it
    // is this wrapper's.
    const int32_t running = sessions_.CallerElsewhere(*w);
    if (running == 0) {
      SetLastError(-2004, kMsgNothing);
      return -2004;
    }
    if (running != cookie) {
      SetLastError(-2003, kMsgOther);
      return -2003;
    }
    w->access->Abort();
    return 0;
  }
  if (!sessions_.IsBusyBy(*w)) {
    SetLastError(-2003, kMsgOther);
    return -2003;
  }
  // The wrapper holds its session: a transaction with no call running, and
  // no command of its own queued or running, has nothing to abort (an
  // Abort then would wait for a statement that may never come).
  if (!sessions_.CallUnderWay(*w)) {
    SetLastError(-2004, kMsgNothing);
    return -2004;
  }
  // An asynchronous command runs through the access object it was queued
  // with; a transaction's statement through the wrapper's own.
  CJixAccess *target = w->access.get();
  {
    CBmlSession *s = sessions_.FindSession(*w);
    BmlLockHold hold(sessions_.Lock());
    if (s && s->executing && s->access) target = s->access;
  }
  if (target) target->Abort();
  return 0;
}

int32_t CJixBml::AcmExecuteString(int32_t cookie, const char *statement, int32_t *command) {
  const char *kMsgAcmArgs = "Parameters are invalid or NULL for asynchronous command.";
  if (!statement || !*statement || !command) {
    SetLastError(-1, kMsgAcmArgs);
    return -1;
  }
  *command = -1;
  if (!EnsureInitialized()) return -1;
  BmlLockHold hold(lock_);
  CBmlWrapper *w = FindWrapper(table_, cookie);
  if (!w) {
    SetLastError(-1, kMsgCookie);
    return -1;
  }
  CBmlSession *s = session_of(*w);
  if (!s) return -1;
  // Held until the command is queued, which hands the session to the worker.
  SessionCall call(sessions_, w, true);
  if (call.Busy() || !sessions_.TryAcquire(*w)) {
    SetLastError(-2001, kMsgBusy);
    BmlLockHold h(sessions_.Lock());
    s->SetCommandError(-2001, kMsgBusy);
    return -2001;
  }
  w->access->ResetExecution();
  ClearLastError();
  {
    BmlLockHold h(sessions_.Lock());
    s->done = w->done;
    s->done_user = w->done_user;
    s->command_owner = cookie;
    s->access = w->access.get();
  }
  hold.Release();
  int32_t queued = -1;
  const int32_t r = s->QueueCommand(statement, &queued);
  if (r == 0 && queued >= 0) {
    *command = queued;
    return 0;
  }
  SetLastError(-1, "Error executing asynchronous command.");
  BmlLockHold relock(lock_);
  {
    BmlLockHold h(sessions_.Lock());
    s->SetCommandError(-1, "Error executing asynchronous command.");
  }
  *command = -1;
  sessions_.ReleaseOwner(cookie);
  if (!s->executing) {
    BmlLockHold h(sessions_.Lock());
    s->ClearCommand();
    s->SetCommandError(-1, "Error executing asynchronous command.");
  }
  return -1;
}

namespace {
constexpr const char *kMsgAcmCookie =
    "The specified asynchronous command cookie does not match the ACM cmd cookie "
    "tracked by the current JIX session.";
}

int32_t CJixBml::AcmGetStatus(int32_t cookie, int32_t command, int32_t *status) {
  WrapperRef w = wrapper_of(cookie);
  if (!w) return -1;
  if (!status) {
    SetLastError(-1, "Parameters are invalid or NULL for asynchronous command.");
    return -1;
  }
  CBmlSession *s = session_of(*w);
  if (!s) return -1;
  if (command != s->command_cookie) {
    SetLastError(-1, kMsgAcmCookie);
    return -1;
  }
  *status = s->CommandStatus();
  return 0;
}

const char *CJixBml::AcmGetLastError(int32_t cookie, int32_t, int32_t *code) {
  WrapperRef w = wrapper_of(cookie);
  if (!w) return nullptr;
  CBmlSession *s = session_of(*w);
  if (!s) return nullptr;
  if (code) *code = s->error_code;
  return s->error_text;
}

int32_t CJixBml::AcmAbort(int32_t cookie, int32_t command) {
  WrapperRef w = wrapper_of(cookie);
  if (!w) return -1;
  if (!sessions_.IsBusy(*w)) {
    SetLastError(-2004, "There is no JIX activity to abort.");
    return -2004;
  }
  CBmlSession *s = session_of(*w);
  if (!s) return -1;
  if (!sessions_.IsBusyBy(*w)) {
    SetLastError(-2003, "Current object not allowed to abort another object's JIX activity.");
    return -2003;
  }
  if (command != s->command_cookie) {
    SetLastError(-1, kMsgAcmCookie);
    return -1;
  }
  CJixAccess *access;
  {
    BmlLockHold h(sessions_.Lock());
    s->release_owner = 0;
    access = s->access ? s->access : w->access.get();
  }
  access->Abort();
  while (s->executing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  {
    SessionCall call(sessions_, w);
    if (!call.Busy()) access->ResetExecution();
  }
  {
    BmlLockHold h(sessions_.Lock());
    s->status = 4;
    s->SetCommandError(-1, "Command aborted.");
  }
  SetLastError(-1, "Command aborted.");
  sessions_.ReleaseOwner(cookie);
  return 0;
}

void CJixBml::AcmRegisterDone(int32_t cookie, JIX_BML_CMDDONE_CB callback, void *user) {
  if (!callback) return;
  WrapperRef w = wrapper_of(cookie);
  if (!w) return;
  w->done = callback;
  w->done_user = user;
}

void CJixBml::AcmUnregisterDone(int32_t cookie) {
  WrapperRef w = wrapper_of(cookie);
  if (!w) return;
  w->done = nullptr;
  w->done_user = nullptr;
}

}  // namespace bml
