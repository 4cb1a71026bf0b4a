// The interactive out-of-process access: binding, start, and the server's
// host-callback responses turned into notifications.
#include "bml_viz_interactive.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace bml {

namespace {

// The responses an interactive session subscribes to, in the order given
// to the server.
constexpr int32_t kInteractiveSubscriptions[] = {2,  21, 29, 31, 24, 40, 27, 28, 25, 22, 23, 30,
                                                 38, 39, 34, 35, 36, 37, 41, 42, 43, 44, 45};

}  // namespace

VizInteractiveRoutines &viz_interactive_routines() {
  static VizInteractiveRoutines table;
  return table;
}

CJixVizInteractive::CJixVizInteractive(CJixInteractiveAccess **out) {
  if (!out) {
    std::fputs("CJixVizInteractive: no interface pointer out\n", stderr);
    std::abort();
  }
  ResetFields();
  *out = interface_;
}

CJixVizInteractive::~CJixVizInteractive() {
  stack_.Clear();
  heap_.Clear();
  sysvars_.Clear();
}

void CJixVizInteractive::ResetFields() {
  // The base's constructor resets its own fields through its own version.
  interface_ = static_cast<CJixInteractiveAccess *>(this);
  pending_position_ = 0;
  pending_compile_error_ = 0;
  heap_.heap_ = 1;
}

void CJixVizInteractive::fail_text(const char *text) { fail(-1, text); }

void CJixVizInteractive::ResetExecution() {
  std::memset(&state_record_, 0, sizeof state_record_);
  error_[0] = 0;
  if (!abort_pending_) state_ = 0;
}

void CJixVizInteractive::SetTTYDims(uint32_t lines, uint32_t columns) { CJixVizClient::SetTTYDims(lines, columns); }

int32_t CJixVizInteractive::SetTTYDims(int32_t lines, int32_t columns) {
  if (!session_) return -1;
  CJixVizClient::SetTTYDims(static_cast<uint32_t>(lines), static_cast<uint32_t>(columns));
  return 0;
}

uint32_t CJixVizInteractive::BindVizRoutines() {
  if (!CJixVizClient::BindVizRoutines()) return 0;
  VizInteractiveRoutines &r = viz_interactive_routines();
  if (r.CmdGetids) return 1;
  VizInteractiveRoutines bound;
#define BML_VIZ(n) \
  { "JIX_VIZ" #n, reinterpret_cast<void **>(&bound.n) }
  const char *missing =
      BindRoutines(library_, {
                                 BML_VIZ(CmdGetids),
                                 BML_VIZ(GetXDataCmdGetids),
                                 BML_VIZ(CmdRbuf),
                                 BML_VIZ(CmdRbufHistory),
                                 BML_VIZ(CmdRbufClear),
                                 BML_VIZ(GetXDataCmdRbufHistory),
                                 BML_VIZ(AnswerResetSessionConfirm),
                                 BML_VIZ(AnswerMoreQuery),
                                 {"JIX_VIZAnswerGetKbrd", reinterpret_cast<void **>(&bound.AnswerGetKbrd)},
                                 BML_VIZ(AnswerReadIOLine),
                                 BML_VIZ(AnswerReadProgLine),
                                 BML_VIZ(AnswerModalMsg),
                                 BML_VIZ(AnswerCompileErrConfirm),
                                 BML_VIZ(CmdUpdateBreakpoints),
                                 BML_VIZ(CmdGetVarInfoStack),
                                 BML_VIZ(CmdGetVarInfoSysv),
                                 BML_VIZ(CmdGetVarInfoHeap),
                                 BML_VIZ(CmdVarSetValue),
                                 BML_VIZ(CmdVarSetDispIdx),
                             });
#undef BML_VIZ
  if (missing) {
    fail(-1, std::string("Get routine address failed on: ") + missing);
    return 0;
  }
  r = bound;
  return 1;
}

uint32_t CJixVizInteractive::StartServer(CBmlConfig *config) {
  if (!AttachSession()) return 0;
  std::lock_guard<std::mutex> g(session_->start_lock);
  // A server of this name started by another access object is used with
  // the parameters it was started with.
  if (session_->started) return 1;
  viz_options_.options = JIX_VIZ_OPT_STDOUT_PIPE | JIX_VIZ_OPT_STDERR_SHARE | JIX_VIZ_OPT_COMPILE_ERR_WAIT;
  capture_ = 1;
  if (!ApplyOptions(kInteractiveSubscriptions,
                    static_cast<int32_t>(sizeof kInteractiveSubscriptions / sizeof kInteractiveSubscriptions[0]),
                    config)) {
    DetachSession();
    return 0;
  }
  if (CreateViz_VIZInit()) return 1;
  DetachSession();
  return 0;
}

uint32_t CJixVizInteractive::ApplyOptions(const int32_t *list, int32_t count, CBmlConfig *config) {
  if (!CJixVizClient::ApplyOptions(list, count, config)) return 0;
  if (config && config->exec_mode.on() && config->exec_mode.value != 1) {
    fail(-1, "Bad execution mode for VIZ Interactive class.");
    return 0;
  }
  return 1;
}

uint32_t CJixVizInteractive::WriteVariableToSegment(const char *expression, CBmlVizSession *record) {
  char statement[1024];
  const int n = std::snprintf(statement, sizeof statement, "gmem_write, '%s', %s, /REPORT_NO_ERROR, /SCALAR_ONLY",
                              record->SegmentName(), expression);
  if (n < 0 || static_cast<size_t>(n) >= sizeof statement) {
    fail(-1, "Requested variable does not exist; or undetermined failure occurred.");
    return 0;
  }
  return run(statement) == 0 ? 1 : 0;
}

void CJixVizInteractive::notify(int32_t code, const void *data) {
  interactive_registry().Forward<int32_t>(0, static_cast<const char *>(session_name_), code, data);
}

int32_t CJixVizInteractive::AnswerDefault(int32_t code) {
  switch (code) {
    case JIX_VIZ_RESP_READ_IO_LINE: AnswerReadIOLine(""); return 0;
    case JIX_VIZ_RESP_READ_PROG_LINE: AnswerReadProgramLine("end"); return 0;
    case JIX_VIZ_RESP_GET_KBRD: AnswerGetKeyboard(nullptr); return 0;
    case JIX_VIZ_RESP_RESET_CONFIRM: AnswerResetSessionConfirm(1); return 0;
    case JIX_VIZ_RESP_MODAL_MSG: AnswerModalMessage(); return 0;
    case JIX_VIZ_RESP_MORE_QUERY: AnswerMoreQuery(0); return 0;
    default: return -1;
  }
}

int32_t CJixVizInteractive::AnswerCompileErrConfirm() {
  if (session_ && viz_interactive_routines().AnswerCompileErrConfirm(session_->handle, &session_->viz_error))
    return 0;
  return ReportVizError("AnswerCompileErrConfirm");
}

void CJixVizInteractive::PublishChangedVarInfo() {
  void *out = nullptr;
  if (DbgGetStackInfo(&out, -1, 0) == 0 && stack_.changed_) notify(-1, static_cast<IBmlDbgStack *>(&stack_));
  if (DbgGetVarInfoHeap(&out, 0) == 0 && heap_.changed_) notify(-2, static_cast<IBmlDbgHeapSysvars *>(&heap_));
  if (DbgGetVarInfoSysv(&out, 0) == 0 && sysvars_.changed_) notify(-3, static_cast<IBmlDbgHeapSysvars *>(&sysvars_));
}

int32_t CJixVizInteractive::HandleResponse(const char *name) {
  const uint32_t code = session_->last_code;
  JIX_VIZ_RESPONSE_BODY *body = session_->body.get();
  switch (code) {
    case JIX_VIZ_RESP_INIT:
    case JIX_VIZ_RESP_ERROR_CODE:
    case JIX_VIZ_RESP_ERROR_STATE:
    case JIX_VIZ_RESP_CLEAR_ERROR:
    case JIX_VIZ_RESP_FOREGROUND:
    case 20:
    case JIX_VIZ_RESP_BML_NOTIFY:
    case JIX_VIZ_RESP_WIDGET_CB_ISSUED: return CJixVizClient::HandleResponse(name);
    case JIX_VIZ_RESP_READY: {
      // A server with a command line follows the ready response of its
      // language's end with response 21, whose exit status goes to the
      // client: the session keeps reading for it.
      if (body->ready.exited) {
        session_->WaitOutputDelivered();
        return 1;
      }
      const int32_t result = CJixVizClient::HandleResponse(name);
      if (pending_position_) {
        pending_position_ = 0;
        notify(JIX_VIZ_RESP_DEBUG_SEND, nullptr);
      }
      if (pending_compile_error_) {
        pending_compile_error_ = 0;
        notify(JIX_VIZ_RESP_COMPILE_ERR, &saved_compile_error_);
      }
      return result;
    }
    case JIX_VIZ_RESP_GETIDS:
    case JIX_VIZ_RESP_SET_TTY_DIMS:
    case JIX_VIZ_RESP_VARINFO_STACK:
    case JIX_VIZ_RESP_VARINFO_SYSV:
    case JIX_VIZ_RESP_VARINFO_HEAP:
    case JIX_VIZ_RESP_VAR_SET_VALUE:
    case JIX_VIZ_RESP_VAR_SET_DISPIDX:
    case JIX_VIZ_RESP_RBUF:
    case JIX_VIZ_RESP_RBUF_HISTORY:
    case JIX_VIZ_RESP_RBUF_CLEAR:
    case JIX_VIZ_RESP_UPDATE_BREAKPOINTS: return 2;
    case JIX_VIZ_RESP_EXIT_DONE:
      // The exit status goes to the client, which decides.
      // No value travels any more: the segment goes first, also for a client
      // that ends its process on this notification.
      session_->exited = 1;
      UnmapSegment(session_, 1);
      notify(JIX_VIZ_RESP_EXIT_DONE, body);
      return 1;
    case JIX_VIZ_RESP_READ_IO_LINE:
    case JIX_VIZ_RESP_READ_PROG_LINE:
    case JIX_VIZ_RESP_GET_KBRD:
    case JIX_VIZ_RESP_RESET_CONFIRM:
    case JIX_VIZ_RESP_MODAL_MSG:
    case JIX_VIZ_RESP_MORE_QUERY:
      if (!interactive_registry().ready)
        AnswerDefault(static_cast<int32_t>(code));
      else if (code == JIX_VIZ_RESP_RESET_CONFIRM || code == JIX_VIZ_RESP_MORE_QUERY)
        notify(static_cast<int32_t>(code), nullptr);
      else
        notify(static_cast<int32_t>(code), body);
      std::this_thread::yield();
      return 1;
    case JIX_VIZ_RESP_PROMPT_CHANGE:
    case JIX_VIZ_RESP_NEW_ROUTINE:
    case JIX_VIZ_RESP_BREAKPOINT:
    case JIX_VIZ_RESP_BREAKPOINT_MOVED:
    case JIX_VIZ_RESP_OPEN_FILE:
    case JIX_VIZ_RESP_COMPILER_OPEN_FILE:
    case JIX_VIZ_RESP_HELP_TOPIC:
    case JIX_VIZ_RESP_WORKING_DIR:
    case JIX_VIZ_RESP_DELVAR:
    case JIX_VIZ_RESP_NOTIFY: notify(static_cast<int32_t>(code), body); return 1;
    case JIX_VIZ_RESP_DEATH_HINT:
      session_->ended = 1;
      notify(JIX_VIZ_RESP_DEATH_HINT, nullptr);
      return 1;
    case JIX_VIZ_RESP_RESET_DONE:
      reset_pending_ = 1;
      notify(JIX_VIZ_RESP_RESET_DONE, nullptr);
      return 1;
    case JIX_VIZ_RESP_DEBUG_SEND: {
      const auto &d = body->debug_send;
      if (!d.file[0] && !d.routine[0] && d.line == 0) return 1;
      if (d.error_code != 0) pending_position_ = 1;
      notify(JIX_VIZ_RESP_DEBUG_SEND, body);
      return 1;
    }
    case JIX_VIZ_RESP_COMPILE_ERR: {
      session_->LockState();
      session_->ClearOutputSeen();
      session_->UnlockState();
      AnswerCompileErrConfirm();
      if (body->compile_err.phase != 0) {
        notify(JIX_VIZ_RESP_COMPILE_ERR, body);
        // The server prints the error message after the answer: the wait
        // ends once the output reader has delivered it, or when it cannot
        // come any more.
        while (!session_->output_seen && !session_->Dead() && session_->output_running && !session_->reader_stop)
          session_->output_seen_signal.Wait(1);
      } else {
        saved_compile_error_ = body->compile_err;
        pending_compile_error_ = 1;
      }
      return 1;
    }
    case JIX_VIZ_RESP_PATH_CHANGE: notify(JIX_VIZ_RESP_PATH_CHANGE, body->path.text); return 1;
    case JIX_VIZ_RESP_VARS_CHANGED: notify(JIX_VIZ_RESP_VARS_CHANGED, nullptr); return 1;
    case kBrokenPipeMarker:
      session_->ended = 1;
      notify(static_cast<int32_t>(kBrokenPipeMarker), nullptr);
      return 1;
    default: return CJixVizClient::HandleResponse(name);
  }
}

}  // namespace bml
