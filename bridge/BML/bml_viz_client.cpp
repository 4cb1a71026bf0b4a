// The out-of-process access.
#include "bml_viz_client.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <thread>

#include "bml_locate.hpp"
#include "bml_text.hpp"

namespace bml {

namespace {

// Runs statements in a separate server process and moves variables to and from it through a
// shared-memory segment. Initialize loads the client library, binds its routines and starts or
// joins the session record of the given name, which clients of that name share. A statement is
// sent between BeginCommand and EndCommand, and WaitForVizCmdComplete turns the responses into a
// result code. Values are written into the segment on one side and read on the other, with a
// larger segment mapped when one does not fit. The last client to detach shuts the server down.
constexpr const char *kGone = "VIZ server is gone.  Cannot execute command.";
constexpr const char *kBadArguments = "Arguments are invalid for this call.";
constexpr const char *kInitFailed = "Failed to initialize and configure JIX.";
constexpr const char *kNoMemory = "Memory allocation failed.";
constexpr const char *kNoMatch = "Requested variable does not exist; or undetermined failure occurred.";
constexpr int32_t kSubscriptions[] = {JIX_VIZ_RESP_INIT, JIX_VIZ_RESP_EXIT_DONE, JIX_VIZ_RESP_RESET_DONE,
                                      JIX_VIZ_RESP_BML_NOTIFY, JIX_VIZ_RESP_NOTIFY};
// The host options that make the server an embedded, quiet host without
// extended error marking: its error state is cleared after each error.
constexpr uint32_t kServerHostOptions = JIX_INIT_NOERRSTATE_RET | JIX_INIT_NOCMDLINE | JIX_INIT_QUIET;

// Counts the live clients. It changes under g_pool_lock together with g_pool: the first client
// creates the pool and the last one clears it.
std::atomic<int> g_clients{0};
// The pool lives until the process ends: its end hook runs where the
// process's exit handlers run, while other threads may still be in calls
// on its records.
std::unique_ptr<CBmlVizSessionPool> &g_pool = *std::make_unique<std::unique_ptr<CBmlVizSessionPool>>().release();
std::mutex &g_pool_lock = *std::make_unique<std::mutex>().release();
// Its destructor runs at process exit and only tells the pool that the process is ending; the pool
// object itself is not destroyed there.
struct PoolAtExit {
  ~PoolAtExit() {
    if (g_pool) g_pool->ProcessEnding();
  }
} g_pool_at_exit;

// The type code is the index, so the order of the names has to follow the numeric values: 7 gives
// JIX_TYP_STRING, while 16 or a negative code falls back to JIX_TYP_UNKNOWN.
const char *type_name(int type) {
  static const char *const names[] = {"JIX_TYP_UNDEF",  "JIX_TYP_BYTE",     "JIX_TYP_INT",     "JIX_TYP_LONG",
                                      "JIX_TYP_FLOAT",  "JIX_TYP_DOUBLE",   "JIX_TYP_COMPLEX", "JIX_TYP_STRING",
                                      "JIX_TYP_STRUCT", "JIX_TYP_DCOMPLEX", "JIX_TYP_PTR",     "JIX_TYP_OBJREF",
                                      "JIX_TYP_UINT",   "JIX_TYP_ULONG",    "JIX_TYP_LONG64",  "JIX_TYP_ULONG64"};
  return type >= 0 && type < static_cast<int>(sizeof names / sizeof names[0]) ? names[type] : "JIX_TYP_UNKNOWN";
}

bool file_exists(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A statement built into a buffer of a fixed size; one that does not fit
// is refused rather than cut into another statement.
template <size_t N, class... A> bool build(char (&buffer)[N], const char *format, A... args) {
  const int n = std::snprintf(buffer, N, format, args...);
  // snprintf returns the length the whole text needs without its terminator. For a buffer of 512,
  // 511 characters pass and 512 are refused.
  return n >= 0 && static_cast<size_t>(n) < N;
}

}  // namespace

// One table for the whole process, filled by the first successful BindVizRoutines and used by
// every client.
VizRoutines &viz_routines() {
  static VizRoutines table;
  return table;
}

// The lock covers only the reading of the pointer. Null is returned when no pool exists, and
// callers check for it.
CBmlVizSessionPool *CJixVizClient::Pool() {
  std::lock_guard<std::mutex> g(g_pool_lock);
  return g_pool.get();
}

CJixVizClient::CJixVizClient() { ResetFields(); }

CJixVizClient::~CJixVizClient() {
  // Detaching needs the pool, so it comes before this client is taken off the count that keeps the
  // pool alive.
  if (session_) DetachSession();
  temporaries_.clear();
  std::lock_guard<std::mutex> g(g_pool_lock);
  if (--g_clients == 0 && g_pool) {
    g_pool->Clear();
    g_pool.reset();
  }
}

// Also counts the client in, matching the one decrement in the destructor, so it may run only once
// per object.
void CJixVizClient::ResetFields() {
  released_ = 0;
  options_.reset();
  session_ = nullptr;
  state_ = 0;
  abort_pending_ = 0;
  viz_options_ = JIX_VIZ_OPTIONS{};
  host_init_ = JIX_HOST_INIT{};
  started_ = 0;
  reset_pending_ = 0;
  remapping_ = 0;
  time_stamp_[0] = 0;
  saved_time_stamp_[0] = 0;
  std::lock_guard<std::mutex> g(g_pool_lock);
  if (g_clients++ == 0) g_pool = std::make_unique<CBmlVizSessionPool>();
}

// Stores the text in error_, cut to fit, and the code with it in state_record_, which is what
// GetErrorState hands out. A later call replaces both.
void CJixVizClient::fail(int32_t code, const std::string &text) {
  std::memset(error_, 0, sizeof error_);
  CopyCut(error_, sizeof error_, text.c_str());
  FillErrorState(state_record_, code, error_);
}

// False as well while there is no session, no server handle or no bound routine, so it can be
// asked before the start and after the end.
bool CJixVizClient::abort_mode() const {
  JIX_VIZ_HANDLE *h = session_ ? session_->handle.load() : nullptr;
  return h && viz_routines().AccessModeAbort && viz_routines().AccessModeAbort(h);
}

// ---- Start ------------------------------------------------------------------

int32_t CJixVizClient::Initialize(const char *session, CBmlConfig *config) {
  if (!session || std::strlen(session) >= sizeof session_name_) {
    fail(-1, "The session name is too long.");
    return 0;
  }
  CopyCut(session_name_, sizeof session_name_, session);
  // The folder comes from the configuration if given there; otherwise the search looks for the
  // client library itself, and then for the core, from which the program folder is derived. If
  // both searches fail, Load gets whatever the last one left in the buffer.
  if (!library_.IsLoaded()) {
    const std::string file = library_.MakeFileName("jix_viz");
    std::string dir;
    if (config && config->client_dir_given.on() && config->client_dir[0]) {
      dir = config->client_dir;
    } else {
      char found[260] = {};
      if (JIX_BridgeFindCoreDir(found, sizeof found, "JixDir", file.c_str())) {
        dir = found;
      } else if (JIX_BridgeFindCoreDir(found, sizeof found, "JixDir", kCoreFile)) {
        // The distribution keeps the client library and the server beside
        // the programs, one folder above the core.
        dir = DistributionProgramDir(found, file.c_str());
      } else {
        dir = found;
      }
    }
    if (!library_.Load(file, dir)) {
      fail(-1, library_.GetLastErrorText() + "\n");
      return 0;
    }
  }
  if (!BindVizRoutines() || !StartServer(config)) return 0;
  started_ = 1;
  return 1;
}

uint32_t CJixVizClient::BindVizRoutines() {
  if (!library_.IsLoaded()) return 0;
  VizRoutines &r = viz_routines();
  // Init stands for the whole table: it is set only when all required routines were found.
  if (r.Init) return 1;
  // Bound into a local table and copied at the end, so a library lacking one routine leaves the
  // shared table as it was.
  VizRoutines bound;
#define BML_VIZ(n) \
  { "JIX_VIZ" #n, reinterpret_cast<void **>(&bound.n) }
  const char *missing = BindRoutines(library_, {
                                                   BML_VIZ(Init),
                                                   BML_VIZ(Abort),
                                                   BML_VIZ(Shutdown),
                                                   BML_VIZ(CmdJIXStmt),
                                                   BML_VIZ(CmdJIXStmtNoSave),
                                                   BML_VIZ(CmdJIXStmtResponseErrstate),
                                                   BML_VIZ(AnswerJIXInitFailure),
                                                   BML_VIZ(SendInterrupt),
                                                   BML_VIZ(ProcessResponseUntil),
                                                   BML_VIZ(GetResponseCode),
                                                   BML_VIZ(GetResponseBody),
                                                   BML_VIZ(GetErrorString),
                                                   BML_VIZ(GetSyserrorString),
                                                   BML_VIZ(CmdClearErrorState),
                                                   BML_VIZ(CmdGetErrorCode),
                                                   BML_VIZ(CmdGetErrorState),
                                                   BML_VIZ(AccessPipeStdout),
                                                   BML_VIZ(AccessModeAbort),
                                                   BML_VIZ(CmdSetTTYDims),
                                               });
#undef BML_VIZ
  if (missing) {
    fail(-1, std::string("Get routine address failed on: ") + missing);
    return 0;
  }
  // Optional: it is looked up outside the required list, and a library without it still binds.
  bound.AccessPID = reinterpret_cast<decltype(bound.AccessPID)>(library_.GetRoutineAddress("JIX_VIZAccessPID"));
  r = bound;
  return 1;
}

uint32_t CJixVizClient::AttachSession() {
  CBmlVizSessionPool *pool = Pool();
  if (!pool) return 0;
  // The record belongs to the pool and is looked up by name, so two clients with the same session
  // name work on one server.
  CBmlVizSession *record = pool->FindOrCreate(session_name_);
  if (!record) {
    fail(-1, kNoMemory);
    return 0;
  }
  const VizRoutines &r = viz_routines();
  record->LockState();
  record->routines.GetResponseCode = r.GetResponseCode;
  record->routines.GetResponseBody = r.GetResponseBody;
  record->routines.CmdClearErrorState = r.CmdClearErrorState;
  record->routines.ProcessResponseUntil = r.ProcessResponseUntil;
  record->routines.CmdJIXStmtNoSave = r.CmdJIXStmtNoSave;
  record->routines.CmdJIXStmtResponseErrstate = r.CmdJIXStmtResponseErrstate;
  record->routines.AnswerJIXInitFailure = r.AnswerJIXInitFailure;
  record->routines.AccessPID = r.AccessPID;
  record->UnlockState();
  record->SetOwner(this);
  session_ = record;
  return 1;
}

uint32_t CJixVizClient::StartServer(CBmlConfig *config) {
  if (!AttachSession()) return 0;
  // Objects of one name that start at once: one of them starts the server.
  std::lock_guard<std::mutex> g(session_->start_lock);
  // Another client of this name has already started the server. The options of this one's
  // configuration are then not applied.
  if (session_->started) return 1;
  host_init_.options |= kServerHostOptions;
  viz_options_.options = JIX_VIZ_OPT_STDOUT_PIPE | JIX_VIZ_OPT_STDERR_SHARE;
  capture_ = 1;
  ApplyOptions(kSubscriptions, static_cast<int32_t>(sizeof kSubscriptions / sizeof kSubscriptions[0]), config);
  if (CreateViz_VIZInit()) return 1;
  DetachSession();
  return 0;
}

// The option structures hold bare pointers, so the subscriptions, paths and arguments are first
// copied into members that outlive the call to Init.
uint32_t CJixVizClient::ApplyOptions(const int32_t *list, int32_t count, CBmlConfig *config) {
  if (list && count > 0) {
    viz_options_.options |= JIX_VIZ_OPT_SUBSCRIBE;
    subscriptions_.assign(list, list + count);
    viz_options_.subscriptions = subscriptions_.data();
    viz_options_.n_subscriptions = count;
  }
  if (!config) return 1;
  if (config->capture.on()) {
    // A given capture setting replaces the default: both bits are cleared, then 1 brings back the
    // pipe, 2 sends the output to a file, and any other value leaves output uncaptured.
    viz_options_.options &= ~uint32_t{JIX_VIZ_OPT_STDOUT_PIPE | JIX_VIZ_OPT_STDERR_SHARE};
    capture_ = config->capture.value;
    if (capture_ == 1) {
      viz_options_.options |= JIX_VIZ_OPT_STDOUT_PIPE | JIX_VIZ_OPT_STDERR_SHARE;
    } else if (capture_ == 2) {
      viz_options_.options |= JIX_VIZ_OPT_STDOUT_FILE | JIX_VIZ_OPT_STDERR_SHARE;
      stdout_file_ = config->capture_file;
      viz_options_.stdout_file = stdout_file_.c_str();
    }
  }
  if (config->server_dir_given.on()) {
    viz_options_.options |= JIX_VIZ_OPT_SERVER_DIR;
    server_dir_ = config->server_dir;
    viz_options_.server_dir = server_dir_.c_str();
  }
  // These bits are only added; they cannot switch off an option set above.
  if (config->viz_options.on()) viz_options_.options |= config->viz_options.value;
  if (config->args_given.on()) {
    host_init_.options |= JIX_INIT_CLARGS;
    args_ = config->argv;
    argv_.clear();
    for (std::string &a : args_) argv_.push_back(a.data());
    // The list ends with a null pointer that argc does not count: three arguments give argc 3 and
    // four entries. The entries point into args_, which must not change while they are in use.
    argv_.push_back(nullptr);
    host_init_.argc = static_cast<int>(args_.size());
    host_init_.argv = argv_.data();
  }
  return 1;
}

uint32_t CJixVizClient::CreateViz_VIZInit() {
  const VizRoutines &r = viz_routines();
  // With 1 the session stays claimed after the wait for the first response, so each way out of the
  // start below has to call EndCommand itself.
  BeginCommand(1);
  session_->LockState();
  session_->ClearOutputSeen();
  JIX_VIZ_HANDLE *h = r.Init(&viz_options_, &host_init_, &session_->viz_error);
  session_->handle = h;
  session_->UnlockState();
  if (!h) {
    EndCommand();
    // Only a failed open while capturing to a file is blamed on the capture file; every other
    // failure is reported as a server that could not be started.
    if (capture_ == 2 && session_->viz_error.code == JIX_VIZ_ERR_OPEN)
      fail(-1, CaptureFileText(stdout_file_.c_str(), session_->viz_error.value));
    else
      fail(-3000, "VIZ Initialization failed.  Verify that 'jix_opserver' exists in the JIX bin directory.");
    return 0;
  }
  if (capture_ == 1) {
    session_->stdout_pipe = r.AccessPipeStdout(h);
    if (session_->stdout_pipe < 0) {
      EndCommand();
      fail(-1, kInitFailed);
      return 0;
    }
  }
  // From here on ProcessNextResponse clears the server's error state after it has fetched an
  // error.
  if ((host_init_.options & kServerHostOptions) == kServerHostOptions) session_->auto_clear = 1;
  if (!session_->StartReaders(session_name_, capture_ == 1)) {
    session_->started = 0;
    EndCommand();
    fail(-1, kInitFailed);
    return 0;
  }
  // Set before the wait: should the server exit during it, ServerDied does its work only for a
  // started session.
  session_->started = 1;
  const int32_t e = WaitForVizCmdComplete("JIX_VIZInit");
  session_->WaitOutputDelivered();
  if (e != 0) {
    ReportVizError("CJixVizClient::CreateViz_VIZInit: WaitForVizCmdComplete failed");
    EndCommand();
    return 0;
  }
  EndCommand();
  // Can only run after EndCommand, since a statement claims the session for itself.
  if (run("message,/reset") != 0) {
    fail(-1, kInitFailed);
    return 0;
  }
  if (!server_dir_.empty()) {
    // The server registers the shared-memory module found beside it, or in
    // the core's folder below it where the distribution keeps the modules
    // (the core also finds that one by itself: a missing file is not
    // registered, which would print an error into the session).
    std::string dir = server_dir_;
    if (dir.back() != '/') dir.push_back('/');
    std::string module = dir;
    module.append("jix_gmem.dlm");
    if (!file_exists(module)) {
      module = dir;
      module.append(kArchDir).append("/jix_gmem.dlm");
    }
    char statement[1056];
    // The result is not looked at: a module that fails to register does not by itself fail the
    // start.
    if (file_exists(module) && build(statement, "dlm_register, '%s' & message, /reset", module.c_str()))
      run(statement);
  }
  if ((host_init_.options & kServerHostOptions) == kServerHostOptions) SetTTYDims(80, 80);
  // The start counts as done only when both sides have the segment. Its size is just a beginning;
  // RemapSegment replaces it when a value needs more.
  return MapSegment(session_, static_cast<int64_t>(kInitialSegmentSize));
}

// ---- Command hand-over ------------------------------------------------------

void CJixVizClient::BeginCommand(uint32_t keep_waiting) {
  session_->LockState();
  current_ = "";
  session_->waiter = 1;
  keep_waiting_ = keep_waiting;
  session_->UnlockState();
  session_->SetOwner(this);
}

void CJixVizClient::EndCommand() {
  session_->LockState();
  session_->waiter = 0;
  keep_waiting_ = 0;
  session_->UnlockState();
  session_->reader_go_signal.Signal();
}

// Returns 0 when the command completed and otherwise an error code. A reset, for example, first
// yields a response that HandleResponse answers with 1, so the next is read; the ready response
// then gives 2, which becomes 0 here.
int32_t CJixVizClient::WaitForVizCmdComplete(const char *name) {
  current_ = name ? name : "";
  time_stamp_[0] = 0;
  if (session_->Dead() || session_->reader_stop) return 0;
  // There is no time limit, so the end of the server must raise this signal too. ResponseArrived
  // does so for a broken pipe, and the session is checked for being dead right after.
  session_->response_ready_signal.Wait(kInfinite);
  int32_t result;
  bool read_failed = false;
  if (session_->Dead()) {
    result = state_record_.code;
  } else {
    for (;;) {
      // The first response is already in the session record when the signal comes; only the
      // following ones are read here, by ProcessNextResponse.
      const int32_t r = HandleResponse(name);
      if (r == 1) {
        const int32_t next = ProcessNextResponse(name);
        if (next == 0) continue;
        read_failed = true;
        result = next;
        break;
      }
      result = r == 2 ? 0 : r;
      break;
    }
  }
  // The claim is kept only if the caller asked for it and the session still works. After a failed
  // read or a dead server it is given up at once.
  if (keep_waiting_ && !read_failed && !session_->Dead()) return result;
  session_->LockState();
  session_->waiter = 0;
  keep_waiting_ = 0;
  if (session_->Dead()) session_->reader_stop = 1;
  session_->UnlockState();
  session_->reader_go_signal.Signal();
  std::this_thread::yield();
  return result;
}

int32_t CJixVizClient::ProcessNextResponse(const char *name) {
  const VizRoutines &r = viz_routines();
  JIX_VIZ_HANDLE *h = session_->handle;
  session_->LockResponse();
  int code = 0;
  // The code is stored in last_code before the body is read, and HandleResponse later picks its
  // case from it. The body is not asked for when reading the code failed.
  if (!r.GetResponseCode(h, 0, &code, &session_->viz_error) ||
      (session_->last_code = static_cast<uint32_t>(code),
       !r.GetResponseBody(h, code, session_->body.get(), &session_->viz_error))) {
    session_->UnlockResponse();
    return ReportVizError("Pipe broken");
  }
  if (code == JIX_VIZ_RESP_READY && session_->body->ready.error_reported) {
    // Fetched before the clearing below, which would wipe the code and message on the server.
    FetchErrorState(name);
    if (session_->auto_clear) {
      // The answer to the clear command goes into a body of its own, because HandleResponse still
      // needs the ready response in the session's body. Reading that answer here also keeps it
      // from being taken for the next response.
      auto scratch = std::make_unique<JIX_VIZ_RESPONSE_BODY>();
      JIX_VIZ_ERROR err{};
      if (r.CmdClearErrorState(h, &err)) r.ProcessResponseUntil(h, JIX_VIZ_RESP_CLEAR_ERROR, scratch.get(), &err);
    }
  }
  session_->UnlockResponse();
  return 0;
}

void CJixVizClient::copy_time_stamp(char *to, const char *from) { CopyCut(to, 64, from); }

// Returns 1 if more responses belong to the command, 2 if it is complete, and an error code
// otherwise.
int32_t CJixVizClient::HandleResponse(const char *name) {
  const uint32_t code = session_->last_code;
  switch (code) {
    case JIX_VIZ_RESP_INIT:
    case JIX_VIZ_RESP_CLEAR_ERROR:
    case JIX_VIZ_RESP_SET_TTY_DIMS: return 2;
    case JIX_VIZ_RESP_READY: {
      // Output printed by the statement is delivered before the statement is reported as done.
      session_->WaitOutputDelivered();
      const JIX_VIZ_RESPONSE_BODY &b = *session_->body;
      // A server without a command line ends its language with a response 4
      // whose exited byte is set, and sends no response 21: the same end.
      if (b.ready.exited) return server_exited();
      // The code was put into state_record_ when the error was fetched; here it is only passed on.
      if (b.ready.error_reported) {
        copy_time_stamp(time_stamp_, b.ready.timestamp);
        return state_record_.code;
      }
      // Mapping a new segment runs statements of its own, which come back through this function.
      // remapping_ keeps them from starting another remap, and EndCommand gives up the claim so
      // that they can make theirs.
      if (reset_pending_ && !remapping_) {
        // The server's session was reset: its segment went with it.
        copy_time_stamp(saved_time_stamp_, b.ready.timestamp);
        remapping_ = 1;
        EndCommand();
        const uint32_t ok = RemapSegment(session_, static_cast<int64_t>(session_->SegmentSize()));
        // Cleared only after the remap: while it is set, UnmapSegment does not ask the server to
        // unmap a segment it no longer has.
        reset_pending_ = 0;
        remapping_ = 0;
        if (!ok) return ReportVizError(name);
      }
      // The statements of a remap overwrite the response body and time_stamp_. The stamp of the
      // command that was really waited for was saved before them, and is put back here once.
      if (remapping_ || !saved_time_stamp_[0]) {
        copy_time_stamp(time_stamp_, session_->body->ready.timestamp);
      } else {
        copy_time_stamp(time_stamp_, saved_time_stamp_);
        saved_time_stamp_[0] = 0;
      }
      return 2;
    }
    case JIX_VIZ_RESP_EXIT_DONE: return server_exited();
    // Only noted here: the segment is replaced when the ready response arrives.
    case JIX_VIZ_RESP_RESET_DONE: reset_pending_ = 1; return 1;
    case JIX_VIZ_RESP_BML_NOTIFY: {
      const JIX_VIZ_RESPONSE_BODY &b = *session_->body;
      notify_registry().Forward<int32_t>(0, static_cast<const char *>(session_name_), b.bml_notify.code,
                                         static_cast<const char *>(b.bml_notify.text1),
                                         static_cast<const char *>(b.bml_notify.text2));
      return 1;
    }
    case JIX_VIZ_RESP_NOTIFY: return 1;
    default: return ReportVizError(name);
  }
}

// The error is recorded first, then the handle and segment go, and the notification is sent last,
// so whoever receives it finds the session already ended.
int32_t CJixVizClient::server_exited() {
  session_->exited = 1;
  fail(-4001, FormatText("VIZ server process '%s' has aborted.", session_name_));
  ServerDied();
  notify_registry().Forward<int32_t>(0, static_cast<const char *>(session_name_), 0, "VIZ_NOTIFY_EXIT",
                                     static_cast<const char *>(session_name_));
  return -4001;
}

void CJixVizClient::ResponseArrived() {
  // Read before the handling, which can run further commands and so change last_code.
  const uint32_t code = session_->last_code;
  HandleResponse("");
  if (code == kBrokenPipeMarker) session_->response_ready_signal.Signal();
}

// Asks for the code first and then for the full state. If only the first answer comes, its code is
// reported with the command's name as text; if neither comes, the code is -1.
int32_t CJixVizClient::FetchErrorState(const char *name) {
  if (!session_) return -1;
  if (session_->reader_stop) return 0;
  const VizRoutines &r = viz_routines();
  JIX_VIZ_HANDLE *h = session_->handle;
  std::string text = name ? name : "";
  int32_t code = -1;
  std::unique_ptr<JIX_VIZ_RESPONSE_BODY> body;
  try {
    body = std::make_unique<JIX_VIZ_RESPONSE_BODY>();
  } catch (...) {
  }
  JIX_VIZ_ERROR err{};
  if (body && r.CmdGetErrorCode(h, &err) && r.ProcessResponseUntil(h, JIX_VIZ_RESP_ERROR_CODE, body.get(), &err)) {
    code = body->error_code.code;
    if (r.CmdGetErrorState(h, &err) && r.ProcessResponseUntil(h, JIX_VIZ_RESP_ERROR_STATE, body.get(), &err)) {
      code = body->error_state.code;
      text = body->error_state.msg;
    }
  }
  fail(code, text);
  return code;
}

int32_t CJixVizClient::ReportVizError(const char *text) {
  if (!session_) return -1;
  if (session_->reader_stop) return 0;
  // The response lock is taken before the state lock; other code needing both has to keep this
  // order.
  session_->LockResponse();
  session_->LockState();
  const int32_t code = report_error_record(session_->viz_error, text);
  session_->UnlockState();
  session_->UnlockResponse();
  return code;
}

// System errors are counted down from -3000 and library errors up from it: system error 2 gives
// -3002, library code 3 gives -2997. In abort mode no detail is asked for, and -1 stays with the
// given text.
int32_t CJixVizClient::report_error_record(const JIX_VIZ_ERROR &e, const char *text) {
  const VizRoutines &r = viz_routines();
  int32_t code = -1;
  std::string message = text ? text : "";
  if (!abort_mode()) {
    if (e.kind != JIX_VIZ_SYSERR_NONE) {
      char buffer[1024] = {};
      if (r.GetSyserrorString(&e, buffer, sizeof buffer)) message = buffer;
      code = -3000 - e.value;
    } else if (e.code != JIX_VIZ_ERR_NONE) {
      const char *s = r.GetErrorString(&e);
      message = s ? s : "";
      code = e.code - 3000;
    }
  }
  // Keeps an error from looking like a positive result: library code 3005 would give 5 and is
  // reported as -5.
  if (code > 0) code = -code;
  fail(code, message);
  return code;
}

// Exceptions stop here and become -1, as in the next hook; the third has no result and drops them.
int32_t CJixVizClient::ErrorFetchHook() {
  try {
    return FetchErrorState(current_);
  } catch (...) {
    return -1;
  }
}

int32_t CJixVizClient::BrokenPipeHook(const char *text) {
  try {
    return ReportVizError(text ? text : current_);
  } catch (...) {
    return -1;
  }
}

void CJixVizClient::UnsolicitedResponseHook() {
  try {
    ResponseArrived();
  } catch (...) {
  }
}

// ---- Statements ---------------------------------------------------------

int32_t CJixVizClient::ExecuteString(const char *statement, int32_t mode, void *out) {
  // Returns before the error record is touched, so in abort mode the last error stays as it was.
  if (!session_ || (session_->started && abort_mode())) return -1;
  if (!statement) statement = "";
  if (!session_->Alive() || session_->reader_stop) {
    fail(-1, kGone);
    return -1;
  }
  const VizRoutines &r = viz_routines();
  // The number ties an abort to this statement: EndStatement gets it back below and tells whether
  // the statement was aborted, in which case -2002 replaces any result, even 0.
  const uint64_t generation = BeginStatement();
  BeginCommand(0);
  session_->LockState();
  current_ = statement;
  session_->ClearOutputSeen();
  JIX_VIZ_HANDLE *h = session_->handle;
  // Mode 1 sends the statement by CmdJIXStmt; every other mode uses the NoSave routine.
  const int sent = mode == 1 ? r.CmdJIXStmt(h, statement, &session_->viz_error)
                             : r.CmdJIXStmtNoSave(h, statement, &session_->viz_error);
  session_->UnlockState();
  int32_t result;
  if (sent) {
    result = WaitForVizCmdComplete(statement);
  } else {
    // Nothing will answer: the command ends here.
    EndCommand();
    result = ReportVizError(statement);
  }
  // Hands out a pointer to the member, not a copy, so the next command overwrites the text behind
  // it.
  if (out) *static_cast<const char **>(out) = time_stamp_;
  if (EndStatement(generation)) {
    fail(-2002, "Command aborted.");
    result = -2002;
  }
  return result;
}

int32_t CJixVizClient::Abort() {
  if (!session_ || !session_->started || state_ == 2) return 0;
  // A dead session runs no further statement to wait for.
  return AbortStatement([this] { return session_ && session_->Alive(); }, [this] { RaiseInterrupt(); });
}

void CJixVizClient::RaiseInterrupt() {
  if (!session_) return;
  if (JIX_VIZ_HANDLE *h = session_->handle) viz_routines().SendInterrupt(h);
}

void CJixVizClient::SetTTYDims(uint32_t lines, uint32_t columns) {
  BeginCommand(0);
  if (viz_routines().CmdSetTTYDims(session_->handle, lines, columns, &session_->viz_error)) {
    WaitForVizCmdComplete("SetTTYDims");
  } else {
    EndCommand();
    ReportVizError("SetTTYDims");
  }
}

// Returns 0 when there is no running server to clear, and also when the command could not be sent;
// -1 is kept for a missing session and for abort mode.
int32_t CJixVizClient::ClearErrorState() {
  if (!session_) return -1;
  if (started_ && abort_mode()) return -1;
  if (!session_->started || !session_->Alive()) return 0;
  BeginCommand(0);
  if (viz_routines().CmdClearErrorState(session_->handle, &session_->viz_error))
    WaitForVizCmdComplete("JIX_VIZCmdClearErrorState");
  else
    EndCommand();
  return 0;
}

void CJixVizClient::ResetExecution() {
  std::memset(&state_record_, 0, sizeof state_record_);
  error_[0] = 0;
  // A pending abort keeps its state, so that a reset in between does not lose it.
  if (!abort_pending_) state_ = 0;
  ClearErrorState();
}

// The caller gets the client's own record, which the next error or reset changes. Before the
// server has started the code is forced to -1, with the last error text kept.
BmlErrorState *CJixVizClient::GetErrorState() {
  if (!session_ || !session_->started) FillErrorState(state_record_, -1, error_);
  return &state_record_;
}

int32_t CJixVizClient::AttachObjectVariable(const char *name, uint32_t hvid) {
  if (!name) return -1;
  char statement[512];
  // For the name o and the id 5 the server runs "o = OBJ_VALID(5,/CAST)". The id is printed as a
  // signed number.
  if (!build(statement, "%s = OBJ_VALID(%d,/CAST)", name, static_cast<int>(hvid))) {
    fail(-1, "Object name is too long.");
    return -1;
  }
  return run(statement);
}

// ---- Ending -------------------------------------------------------------

void CJixVizClient::Release() {
  // Comes before the library is let go, because shutting the server down calls into that library.
  DetachSession();
  released_ = 1;
  library_.Reset(false);
}

void CJixVizClient::DetachSession() {
  if (!session_) return;
  CBmlVizSession *record = session_;
  CBmlVizSessionPool *pool = Pool();
  // Values handed out earlier end here: the copies are dropped and the views into the segment
  // released.
  held_.clear();
  record->ReleaseSegmentTemporaries(holds_values_);
  record->ClearOwner(this);
  if (!pool) {
    session_ = nullptr;
    return;
  }
  // Other clients still use the record, so this one only forgets it and the server runs on.
  if (!pool->DetachLast(record)) {
    session_ = nullptr;
    return;
  }
  // The last user ends the server; also one whose start failed half-way,
  // so that no server is left behind.
  if (record->handle) {
    // Read while the handle is still there, since abort_mode answers false without one.
    const bool aborting = abort_mode();
    // Unmapping runs a statement whose response the readers must still deliver, so it comes before
    // they are stopped.
    if (record->started && !aborting) UnmapSegment(record, 0);
    record->StopReaders();
    // Taken once: a server that ended meanwhile was shut down by ServerDied.
    const bool dead = record->Dead();
    if (JIX_VIZ_HANDLE *h = record->handle.exchange(nullptr)) {
      JIX_VIZ_ERROR err{};
      int status = -1;
      viz_routines().Shutdown(h, aborting || dead ? 1 : 0, &status, &err);
      record->exit_status = status;
    }
    record->shut_down = 1;
  }
  session_ = nullptr;
  pool->Release(record);
}

// The client keeps its pointer to the record, so a later ExecuteString finds the session not alive
// and reports it. DetachSession afterwards finds the handle already taken and does not shut the
// server down twice.
void CJixVizClient::ServerDied() {
  if (!session_ || !session_->started) return;
  CBmlVizSession *record = session_;
  record->StopReaders();
  // The 1 says that the server is gone: only this side's mapping is destroyed and no statement is
  // sent.
  UnmapSegment(record, 1);
  if (JIX_VIZ_HANDLE *h = record->handle.exchange(nullptr)) {
    JIX_VIZ_ERROR err{};
    int status = -1;
    viz_routines().Shutdown(h, 1, &status, &err);
    record->exit_status = status;
  }
  record->shut_down = 1;
  if (CBmlVizSessionPool *pool = Pool()) pool->MarkDead(record);
}

// ---- Values -----------------------------------------------------------------

uint32_t CJixVizClient::MapSegment(CBmlVizSession *record, int64_t size) {
  if (!record || size <= 0) return 0;
  // The segment has to exist on this side first, because the server maps it by name.
  if (!record->BindSegmentLibrary("") || !record->CreateSegment(static_cast<uint64_t>(size))) {
    fail(-1, record->segment_error);
    return 0;
  }
  char statement[512];
  // The server's quiet setting is saved, switched on for the mapping and put back, and the helper
  // variable is deleted. The size is passed as a 64-bit constant.
  if (!build(statement,
             "_quiet_=!quiet & !quiet=1 & gmem_map, '%s', %" PRId64
             "LL, /hidden & !quiet=_quiet_ & delvar, _quiet_ ",
             record->SegmentName(), size))
    return 0;
  return run(statement) == 0 ? 1 : 0;
}

// Replaces the segment rather than growing it, so its contents are lost and the value has to be
// written again. The error state is cleared in between on both sides.
uint32_t CJixVizClient::RemapSegment(CBmlVizSession *record, int64_t size) {
  if (!record || size <= 0) return 0;
  UnmapSegment(record, 0);
  ResetExecution();
  return MapSegment(record, size);
}

void CJixVizClient::UnmapSegment(CBmlVizSession *record, uint32_t server_gone) {
  // A temporary record has no server of its own and is never started, so it is let through by its
  // flag.
  if (!record || (!record->temporary && !record->started)) return;
  // The statement always goes through this client's session, even for a temporary record. It is
  // left out where it could not run or where a reset has already removed the mapping; this side's
  // mapping is destroyed in any case.
  if (!server_gone && !abort_mode() && record->SegmentMapped() && !reset_pending_ && session_ && session_->Alive()) {
    char statement[512];
    if (build(statement, "gmem_unmap, '%s'", record->SegmentName())) run(statement);
  }
  if (record->SegmentMapped()) record->DestroySegment();
}

JIX_VARIABLE *CJixVizClient::GetVariable(const char *name, int32_t, int32_t copy) {
  // Clears the old error first, so that what the record holds after a null result comes from this
  // read.
  std::memset(&state_record_, 0, sizeof state_record_);
  error_[0] = 0;
  if (!session_ || (session_->started && abort_mode())) return nullptr;
  return GetVariableVia(name, nullptr, static_cast<uint32_t>(copy));
}

JIX_VARIABLE *CJixVizClient::GetVariableVia(const char *name, CBmlVizSession *record, uint32_t copy) {
  if (!name || !session_) {
    fail(-1, kBadArguments);
    return nullptr;
  }
  // Marks a second try with a segment made to size. If that is too small as well, the read fails
  // instead of going round again.
  const uint32_t given = record ? 1 : 0;
  if (!record) record = session_;
  // Done on the second try too, because the replaced or temporary segment starts without the
  // value.
  if (!WriteVariableToSegment(name, record)) return nullptr;
  return ReadVariableFromSegment(name, record, given, copy);
}

uint32_t CJixVizClient::WriteVariableToSegment(const char *expression, CBmlVizSession *record) {
  char statement[1024];
  if (!build(statement, "gmem_write, '%s', %s, /REPORT_NO_ERROR", record->SegmentName(), expression)) {
    fail(-1, kNoMatch);
    return 0;
  }
  return run(statement) == 0 ? 1 : 0;
}

// A value read with the copy flag views the segment only until its next
// read: the client gets a copy of its own, kept until ReleaseTemporaries.
JIX_VARIABLE *CJixVizClient::keep_copy(const JIX_VARIABLE &value) {
  // The result points into this element, so held_ must be a container that leaves its elements in
  // place as it grows.
  HeldValue &h = held_.emplace_back();
  h.v = value;
  if (!(value.flags & JIX_VAR_ARRAY)) {
    if (value.type == JIX_TYP_STRING) {
      h.texts.emplace_back(value.value.str.s
                               ? std::string(value.value.str.s, static_cast<size_t>(value.value.str.slen))
                               : std::string());
      h.v.value.str.s = h.texts[0].data();
    }
    return &h.v;
  }
  const JIX_ARRAY &a = *value.value.arr;
  h.a = a;
  // The copy's memory belongs to held_; the source array's callback must not be run on it.
  h.a.free_cb = nullptr;
  if (value.type == JIX_TYP_STRING) {
    const auto *src = reinterpret_cast<const JIX_STRING *>(a.data);
    h.texts.reserve(static_cast<size_t>(a.n_elts));
    for (JIX_MEMINT i = 0; i < a.n_elts; ++i)
      h.texts.emplace_back(src[i].s ? std::string(src[i].s, static_cast<size_t>(src[i].slen)) : std::string());
    // The pointers are taken in a second pass, when texts is complete: a short string keeps its
    // characters inside itself, so moving it would leave a pointer behind. Null strings stay null,
    // but still take a place in texts so that the indexes match.
    for (JIX_MEMINT i = 0; i < a.n_elts; ++i) {
      JIX_STRING s = src[i];
      s.s = src[i].s ? h.texts[static_cast<size_t>(i)].data() : nullptr;
      h.strings.push_back(s);
    }
    h.a.data = reinterpret_cast<UCHAR *>(h.strings.data());
  } else {
    h.data.assign(a.data, a.data + a.arr_len);
    h.a.data = h.data.data();
  }
  h.v.value.arr = &h.a;
  return &h.v;
}

// Copies the value out, then drops the temporary segment, even if the copy failed. The erase
// destroys the record, so neither it nor the value passed in may be used afterwards.
JIX_VARIABLE *CJixVizClient::take_from_temporary(const JIX_VARIABLE &value, CBmlVizSession *record) {
  JIX_VARIABLE *kept = nullptr;
  try {
    kept = keep_copy(value);
  } catch (const std::bad_alloc &) {
    fail(-1, kNoMemory);
  }
  for (auto it = temporaries_.begin(); it != temporaries_.end(); ++it) {
    if (it->get() != record) continue;
    record->CleanupSegmentTemporaries();
    UnmapSegment(record, 0);
    temporaries_.erase(it);
    break;
  }
  return kept;
}

JIX_VARIABLE *CJixVizClient::ReadVariableFromSegment(const char *name, CBmlVizSession *record, uint32_t given,
                                                     uint32_t copy) {
  JIX_GMEM_STATUS st{};
  bool own = false;  // a temporary record's values are its own alone
  // A temporary segment holds one value: it is read where it lies and copied
  // once, and the segment goes at once, so that a value held costs its size
  // and not that twice.
  const int32_t mode = record->temporary ? 2 : static_cast<int32_t>(copy);
  // The flag for values still held belongs to the session's segment; a temporary record gets a
  // local one, so reading it does not disturb the session's.
  JIX_VARIABLE *v = record->ReadSegmentValue(mode, &st, record == session_ ? holds_values_ : own);
  switch (st.status) {
    case 0:
      if (v && v->type != JIX_TYP_UNDEF && record->temporary) return take_from_temporary(*v, record);
      if (v && v->type != JIX_TYP_UNDEF) return copy ? keep_copy(*v) : v;
      // A record came back without a value: the variable is undefined. No record at all means that
      // the read itself failed.
      if (v) {
        fail(-2, FormatText("Undefined variable: '%s'", name));
        return nullptr;
      }
      fail(-1, record->segment_error);
      return nullptr;
    case -2:
      if (st.type != JIX_TYP_UNDEF)
        fail(-2, FormatText("Unsupported data type: %s", type_name(st.type)));
      else
        fail(-2, FormatText("Undefined variable: '%s'", name));
      return nullptr;
    case -16:
      fail(-16, FormatText("Cannot marshal non-scalar variable '%s' in this context.", name));
      return nullptr;
    // The segment is too small and size says what is needed. Up to kSegmentThreshold the session's
    // segment is replaced and stays at the new size; above it, a temporary one is made for this
    // value alone.
    case -4: {
      if (given) return nullptr;
      if (!v || st.size == 0) break;
      const uint64_t needed = st.size;
      if (needed <= kSegmentThreshold) {
        if (RemapSegment(record, static_cast<int64_t>(needed))) return GetVariableVia(name, record, 0);
        return nullptr;
      }
      CBmlVizSession *temporary;
      try {
        temporaries_.push_back(std::make_unique<CBmlVizSession>(1));
        temporary = temporaries_.back().get();
      } catch (...) {
        fail(-1, kNoMemory);
        return nullptr;
      }
      if (MapSegment(temporary, static_cast<int64_t>(needed))) return GetVariableVia(name, temporary, 0);
      return nullptr;
    }
    default: break;
  }
  fail(-1, kNoMatch);
  return nullptr;
}

// Returns 1 for success and 0 for failure, the other way round from ExecuteString.
int32_t CJixVizClient::SetVariable(const char *name, JIX_VARIABLE *value, int32_t) {
  return static_cast<int32_t>(SetVariableVia(name, value, nullptr));
}

uint32_t CJixVizClient::SetVariableVia(const char *name, JIX_VARIABLE *value, CBmlVizSession *record) {
  if (!session_ || (session_->started && abort_mode()) || !name || !*name || !value || value->type == JIX_TYP_UNDEF)
    return 0;
  const bool given = record != nullptr;
  if (!record) record = session_;
  JIX_GMEM_STATUS st{};
  if (record->WriteSegmentValue(value, 0, 0, &st)) {
    char statement[1024];
    // The value is already in the segment at this point; the server assigns it to the variable by
    // reading it from there.
    if (!build(statement, "%s = gmem_read('%s')", name, record->SegmentName())) {
      fail(-1, kNoMatch);
      return 0;
    }
    return run(statement) == 0 ? 1 : 0;
  }
  if (st.status != -4 || st.size == 0 || given) {
    fail(-1, record->segment_error);
    return 0;
  }
  if (st.size <= kSegmentThreshold) {
    // Passing the session's record marks the second try, so another "too small" ends in an error
    // instead of a further remap.
    if (RemapSegment(session_, static_cast<int64_t>(st.size))) return SetVariableVia(name, value, session_);
    return 0;
  }
  std::unique_ptr<CBmlVizSession> temporary;
  try {
    temporary = std::make_unique<CBmlVizSession>(1);
  } catch (...) {
    fail(-1, kNoMemory);
    return 0;
  }
  uint32_t result = 0;
  if (MapSegment(temporary.get(), static_cast<int64_t>(st.size)))
    result = SetVariableVia(name, value, temporary.get());
  // Runs whether or not the value arrived, and before the local record is destroyed at the return.
  UnmapSegment(temporary.get(), 0);
  return result;
}

// Ends the life of every value GetVariable has handed out: the copies, the views into the
// session's segment and those in temporary segments. For each temporary record the values are
// cleaned up before the memory under them is unmapped.
void CJixVizClient::ReleaseTemporaries() {
  held_.clear();
  if (session_) session_->ReleaseSegmentTemporaries(holds_values_);
  for (auto &t : temporaries_) {
    t->CleanupSegmentTemporaries();
    UnmapSegment(t.get(), 0);
  }
  temporaries_.clear();
}

}  // namespace bml
