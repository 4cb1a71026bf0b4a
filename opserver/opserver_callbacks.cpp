// The server's host callbacks: the output function that feeds the two output
// channels, the line-input callback through which the interpreter takes its
// statements, and one callback per subscribed response, which turns the
// core's call into a response (and, for questions, waits for the answer).
// All run on the main thread inside the core.
#include <cstring>
#include <string>
#include <vector>

#include "opserver_state.hpp"
#include "viz_core.hpp"

namespace {

// Turns each call from the core into one message on the response pipe: a response code, then its
// fields in a fixed order. Questions then block on the answer pipe until the client's answer code,
// and a value where one is expected, has been read. Nearly every callback passes its whole chain
// of writes and reads to must, so the first failed step ends the session. Program output takes a
// separate way through server_output, which also records that output happened for the next ready
// message. Statements come in through JIX_VIZServerCbRlineFromKbrd, which runs client commands
// until one of them yields a line. server_register_subscription decides, code by code, which of
// these callbacks the core gets to know.
constexpr int kFullPathSize = 1025;
constexpr const char *kDefaultExt = ".pro";
// Given to the interpreter as if the client had typed it when a shutdown command arrives at the
// prompt.
constexpr const char *kShutdownStmt = "EXIT,/NO_CONFIRM";
// Line-input state flags of the prompt the interpreter reads at.
constexpr int kPromptCommand = 0x800000;
// Tested after kPromptCommand; when neither bit is set, the read comes from a running program.
constexpr int kPromptContinuation = 0x1000000;

ServerState &st() { return server_state(); }
JIX_VIZ_PIPE resp() { return st().resp; }

// A failed write or answer ends the session.
void must(int ok, const JIX_VIZ_ERROR &err) {
  // Callers join their steps with &&, so nothing more is written after a failure and err still
  // describes the step that failed.
  if (!ok) server_fatal(&err);
}

int send_code(int code, JIX_VIZ_ERROR *err) { return JIX_VIZServerSendResponseCode(resp(), code, err); }

// Reads only the answer's code; a caller that expects a value reads it from the same pipe straight
// afterwards.
int wait_answer(int code, JIX_VIZ_ERROR *err) {
  if (st().answer < 0) {
    // No answer pipe: the client cannot answer; treat it as a broken pipe.
    JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_EOF, err);
    return 0;
  }
  return JIX_VIZServerReadAnswerResponseCode(st().answer, code, err);
}

int write_jstring(const JIX_STRING *s, JIX_VIZ_ERROR *err) {
  // A null, empty or negative-length string still goes out as a string of length 0, so the client
  // finds the field it expects. The test also keeps a negative slen from becoming a huge unsigned
  // length below.
  if (!s || s->slen <= 0 || !s->s) return JIX_VIZCoreWriteString(resp(), "", 0, err);
  return JIX_VIZCoreWriteString(resp(), s->s, static_cast<uint64_t>(s->slen), err);
}

bool is_trim_char(char c) { return c == ' ' || c == '\t' || c == '\'' || c == '"'; }

// The full path of a source file named by the core: blanks, tabs and quotes
// trimmed at both ends, ".pro" as default extension when none of the last
// five characters is a dot, then found along the core's path.
std::string full_path(const char *name) {
  if (!name) return {};
  while (*name && is_trim_char(*name)) ++name;
  // At most 1024 characters are taken, which leaves room for the terminator in a buffer of
  // kFullPathSize.
  std::string rest(name, strnlen(name, kFullPathSize - 1));
  while (!rest.empty() && is_trim_char(rest.back())) rest.pop_back();
  if (rest.empty()) return {};
  // For "plot.pro" the search starts at index 3 and finds the dot at 4, so no extension is
  // offered. For "my.routine" it starts at index 5, sees only "utine" and offers ".pro". A name
  // shorter than five characters is searched whole.
  const size_t tail = std::min<size_t>(5, rest.size());
  const bool has_dot = rest.find('.', rest.size() - tail) != std::string::npos;
  // The buffer starts zeroed and the call's result is not checked, so a call that writes nothing
  // gives an empty path.
  std::vector<char> buf(kFullPathSize, '\0');
  JIX_GetFullFilePath(rest.c_str(), buf.data(), kFullPathSize, has_dot ? nullptr : kDefaultExt, 1);
  return buf.data();
}

// Sends a prompt question (22 or 23), waits for its answer and reads the
// line into the core's line buffer. Returns 1 (a line).
int ask_line(int code, JIX_RLINE_HOST *h) {
  JIX_VIZ_ERROR err{};
  must(send_code(code, &err) &&
           JIX_VIZCoreWriteString(resp(), h->prompt, h->prompt_len > 0 ? static_cast<uint64_t>(h->prompt_len) : 0,
                                  &err),
       err);
  must(wait_answer(code, &err), err);
  // The size passed counts the terminator, so h->line must have room for capacity + 1 bytes.
  must(JIX_VIZCoreReadString(st().answer, h->line, static_cast<uint64_t>(h->capacity) + 1, &err), err);
  h->len = static_cast<int32_t>(std::strlen(h->line));
  return 1;
}

// ---- The callbacks ----------------------------------------------------------

void cb_foreground(void *) {
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_FOREGROUND, &err), err);
  // The core stays blocked here until the client has acknowledged the request.
  must(wait_answer(JIX_VIZ_RESP_FOREGROUND, &err), err);
  // No window system to hand the foreground to.
}

void cb_send_input(unsigned, JIX_MEMINT, JIX_MEMINT) {
  // Messages for the host's window: there is no window to post to.
}

void cb_runtime_error(const char *) {}

void cb_exit_done(int status) {
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_EXIT_DONE, &err) && viz_write_i32(resp(), status, &err), err);
  // JIX_VIZServerInit looks at this flag after the interpreter returns and sends the exit response
  // itself if it is still false, so the client is not told twice.
  st().exit_done_sent = true;
}

void cb_prompt_change(JIX_STRING *prompt) {
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_PROMPT_CHANGE, &err) && write_jstring(prompt, &err), err);
}

int cb_get_kbrd(int wait, int) {
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_GET_KBRD, &err) && viz_write_u8(resp(), wait ? 1 : 0, &err), err);
  int32_t key = 0;
  must(wait_answer(JIX_VIZ_RESP_GET_KBRD, &err) && viz_read_i32(st().answer, &key, &err), err);
  // Only the low byte of the 32-bit answer is kept: 0x141 comes back as 0x41, and -1 as 255.
  return key & 0xFF;
}

void cb_new_routine(JIX_IDENT *name, int first, int second) {
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_NEW_ROUTINE, &err) && viz_write_u8(resp(), first ? 1 : 0, &err) &&
           viz_write_u8(resp(), second ? 1 : 0, &err) && viz_write_cstr(resp(), name ? name->name : "", &err),
       err);
}

void cb_death_hint(int flag) {
  // Never the fatal path: this runs while the core ends.
  JIX_VIZ_ERROR err{};
  // The flag is written only if its code went out, and the result of either write is dropped.
  if (send_code(JIX_VIZ_RESP_DEATH_HINT, &err)) viz_write_u8(resp(), flag ? 1 : 0, &err);
}

int cb_reset_dialog() {
  JIX_VIZ_ERROR err{};
  UCHAR proceed = 0;
  must(send_code(JIX_VIZ_RESP_RESET_CONFIRM, &err) && wait_answer(JIX_VIZ_RESP_RESET_CONFIRM, &err) &&
           viz_read_u8(st().answer, &proceed, &err),
       err);
  return proceed ? 1 : 0;
}

void cb_reset_done() {
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_RESET_DONE, &err), err);
}

void cb_modal_msg(const char *title, const char *text, int first, int second) {
  JIX_VIZ_ERROR err{};
  // The answer carries no value; waiting for its code is what holds the core until the client is
  // done with the message.
  must(send_code(JIX_VIZ_RESP_MODAL_MSG, &err) && viz_write_u8(resp(), first ? 1 : 0, &err) &&
           viz_write_u8(resp(), second ? 1 : 0, &err) && viz_write_cstr(resp(), title, &err) &&
           viz_write_cstr(resp(), text, &err) && wait_answer(JIX_VIZ_RESP_MODAL_MSG, &err),
       err);
}

void cb_bml_notify(int code, const char *text1, const char *text2) {
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_BML_NOTIFY, &err) && viz_write_i32(resp(), code, &err) &&
           viz_write_cstr(resp(), text1, &err) && viz_write_cstr(resp(), text2, &err),
       err);
}

int cb_more_query() {
  JIX_VIZ_ERROR err{};
  UCHAR choice = 0;
  must(send_code(JIX_VIZ_RESP_MORE_QUERY, &err) && wait_answer(JIX_VIZ_RESP_MORE_QUERY, &err) &&
           viz_read_u8(st().answer, &choice, &err),
       err);
  // The client's byte goes to the core unchanged, unlike the reset question, which reduces its
  // answer to 0 or 1.
  return choice;
}

void cb_widget_cb_issued() {
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_WIDGET_CB_ISSUED, &err), err);
}

// Translates the core's change codes into the protocol's kinds. Any other change gives 0, and the
// response is still sent with that kind.
int mapped_breakpoint_kind(int change) {
  switch (change) {
    case 5: return JIX_VIZ_BP_ENABLED;
    case 9: return JIX_VIZ_BP_DISABLED;
    case 2: return JIX_VIZ_BP_REMOVED;
    default: return 0;
  }
}

void cb_show_breakpoint(const char *file, int line, int change) {
  // Breakpoints that the client itself set (command 18) are not echoed.
  if (st().bp_update || !file) return;
  // Zeroed because the lookup's result is not checked: if it fills nothing, the once, after and
  // recompile fields go out as 0.
  JIX_DEBUG_BREAKPOINT_INFO info{};
  JIX_DebugGetBreakpointInfo(file, line, &info);
  JIX_VIZ_ERROR err{};
  const JIX_VIZ_PIPE fd = resp();
  must(send_code(JIX_VIZ_RESP_BREAKPOINT, &err) && viz_write_cstr(fd, file, &err) && viz_write_i32(fd, line, &err) &&
           viz_write_i32(fd, mapped_breakpoint_kind(change), &err) && viz_write_u8(fd, info.once ? 1 : 0, &err) &&
           viz_write_i32(fd, info.after, &err) && viz_write_u8(fd, info.wait_for_recompile ? 1 : 0, &err) &&
           viz_write_cstr(fd, info.condition, &err),
       err);
}

void cb_breakpoint_moved(const char *file, int old_line, int new_line) {
  if (!file) return;
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_BREAKPOINT_MOVED, &err) && viz_write_cstr(resp(), file, &err) &&
           viz_write_i32(resp(), old_line, &err) && viz_write_i32(resp(), new_line, &err),
       err);
}

void cb_debug_send(const char *file, int line, const char *routine) {
  const bool empty_file = !file || !*file, empty_routine = !routine || !*routine;
  if (empty_file && empty_routine && line == 0) return;
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_DEBUG_SEND, &err) && viz_write_cstr(resp(), file, &err) &&
           viz_write_i32(resp(), line, &err) && viz_write_cstr(resp(), routine, &err) &&
           viz_write_i32(resp(), JIX_SysvErrorCodeValue(), &err),
       err);
}

int cb_show_compile_err(const char *file, int line, int column, int phase) {
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_COMPILE_ERR, &err) && viz_write_cstr(resp(), file, &err) &&
           viz_write_i32(resp(), line, &err) && viz_write_i32(resp(), column, &err) &&
           viz_write_i32(resp(), phase, &err),
       err);
  // The client chose this option in its init command. Without it no answer is read, so an answer
  // sent anyway would stay in the pipe and be taken for the reply to the next question.
  if (!(st().client_flags & JIX_VIZ_OPT_COMPILE_ERR_WAIT)) return 0;
  must(wait_answer(JIX_VIZ_RESP_COMPILE_ERR, &err), err);
  return 1;
}

void cb_open_file(const char *name, int flag) {
  if (!name || !*name) return;
  const std::string path = full_path(name);
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_OPEN_FILE, &err) && viz_write_cstr(resp(), path.c_str(), &err) &&
           viz_write_u8(resp(), flag ? 1 : 0, &err),
       err);
}

// Unlike cb_open_file, a null or empty name is not skipped: full_path turns it into an empty
// string and the response is sent with that.
void cb_compiler_open_file(const char *name) {
  const std::string path = full_path(name);
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_COMPILER_OPEN_FILE, &err) && viz_write_cstr(resp(), path.c_str(), &err), err);
}

void cb_path_change(JIX_STRING *path) {
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_PATH_CHANGE, &err) && write_jstring(path, &err), err);
}

void cb_help_topic(const char *topic) {
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_HELP_TOPIC, &err) && viz_write_cstr(resp(), topic, &err), err);
}

void cb_working_dir(const char *dir) {
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_WORKING_DIR, &err) && viz_write_cstr(resp(), dir, &err), err);
}

void cb_delvar(const char *name) {
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_DELVAR, &err) && viz_write_cstr(resp(), name, &err), err);
}

// An absent value goes as an undefined value.
int write_notify_value(JIX_VARIABLE *value, JIX_VIZ_ERROR *err) {
  // Both values are written in every notification, so the client can read a fixed layout without a
  // presence flag.
  JIX_VARIABLE undefined{};
  return JIX_VIZCoreWriteJIXVariable(resp(), value ? value : &undefined, err);
}

JIX_MEMINT cb_notify(const char *name, JIX_VARIABLE *value1, JIX_VARIABLE *value2) {
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_NOTIFY, &err) && viz_write_cstr(resp(), name, &err) &&
           write_notify_value(value1, &err) && write_notify_value(value2, &err),
       err);
  return 1;
}

void cb_vars_changed() {
  JIX_VIZ_ERROR err{};
  must(send_code(JIX_VIZ_RESP_VARS_CHANGED, &err), err);
}

}  // namespace

// Installed as the core's output function before the core is initialised, so start-up output is
// also caught and reported in the init response.
void server_output(int flags, char *text, int length) {
  ServerState &s = st();
  const bool to_err = flags & JIX_TOUT_F_STDERR;
  (to_err ? s.err_written : s.out_written) = true;
  const JIX_VIZ_PIPE fd = to_err ? s.errout : s.out;
  if (fd < 0) return;
  // A client that stops reading its output must not end the server: write
  // failures are ignored here.
  JIX_VIZ_ERROR ignored{};
  if (length > 0 && text) JIX_VIZCoreWrite(fd, text, static_cast<uint64_t>(length), &ignored);
  // Independent of the text above: a call with length 0 and this flag still produces an empty
  // line.
  if (flags & JIX_TOUT_F_NLPOST) JIX_VIZCoreWrite(fd, "\r\n", 2, &ignored);
}

// Callers ask again at each wait instead of keeping the result, since the routine may become
// available later in the session.
bool server_widget_events_available(void) { return JIX_SysRtnGetRealPtr(0, "WIDGET_PROCESS_EVENTS") != nullptr; }

// Returns 1 when h->line holds a line, 2 when widget events wait and the interpreter should serve
// them first, and 0 when no line is supplied from here.
int JIX_VIZServerCbRlineFromKbrd(int reentry, int poll) {
  ServerState &s = st();
  if (!reentry) JIX_RbufReset();
  JIX_RLINE_HOST *h = JIX_RlineHost();
  if (h->flags & kPromptCommand) {
    // In this mode JIX_VIZServerRunLoop reads the commands itself, so the prompt must not compete
    // for the command pipe.
    if (s.host.options & JIX_INIT_NOCMDLINE) return 0;
    JIX_VIZ_ERROR err{};
    // Coming back to the command prompt is the sign that the previous statement has finished, so
    // its ready message goes out before the next command is awaited. The flag is cleared only
    // after the send, because JIX_VIZServerSendReady reads it to decide whether to include the
    // time stamp. At the first prompt nothing is pending and nothing is sent.
    if (s.stmt_pending) {
      must(JIX_VIZServerSendReady(0, 0, &err), err);
      s.stmt_pending = false;
    }
    // Without the widget toolkit there are no events to serve between
    // commands, and the wait blocks.
    const bool may_poll = poll && server_widget_events_available();
    // Commands other than a statement or shutdown are answered inside this call, which then keeps
    // waiting. It returns 0 on failure, 1 when events wait, 2 with a statement copied into
    // h->line, and 3 for shutdown.
    switch (JIX_VIZServerExecCommand(may_poll ? 1 : 0, h->line, h->capacity + 1, &err)) {
      case 0: server_fatal(&err);
      case 1: return 2;
      // The shutdown response has already been sent; the interpreter now leaves through an
      // ordinary EXIT statement.
      case 3: JIX_StrBase_strlcpy(h->line, kShutdownStmt, static_cast<size_t>(h->capacity) + 1); break;
      default: break;
    }
    // From here a ready message is owed. The next command prompt sends it, or JIX_VIZServerInit
    // does, marked as exited, if the interpreter returns instead.
    s.stmt_pending = true;
    h->len = static_cast<int32_t>(std::strlen(h->line));
    return 1;
  }
  if (h->flags & kPromptContinuation) {
    // A client that did not subscribe to this question would never answer it, so it is not asked.
    if (!s.sub_read_prog) return 0;
    return ask_line(JIX_VIZ_RESP_READ_PROG_LINE, h);
  }
  // A program reads a line from the keyboard.
  if (!s.sub_read_io) return 0;
  return ask_line(JIX_VIZ_RESP_READ_IO_LINE, h);
}

// This and the next two are installed by JIX_VIZServerInit, not by a subscription code: the first
// two depend on the init options, and the runtime-error one follows JIX_Initialize.
void server_register_foreground(void) { JIX_UicbRegSetForegroundWindow(cb_foreground); }
void server_register_send_input(void) { JIX_UicbRegSendInputMessage(cb_send_input); }
void server_register_runtime_error(void) { JIX_UicbRegRuntimeError(cb_runtime_error); }
void server_register_new_routine(void) {
  JIX_UicbRegNewJIXRoutine(cb_new_routine);
  // Keeps identifier_names from registering the callback again on each later request for names.
  st().new_routine_registered = true;
}

// Called once for each code in the client's init command, before JIX_Initialize, so the callbacks
// are in place when the core starts.
void server_register_subscription(int code) {
  ServerState &s = st();
  switch (code) {
    case JIX_VIZ_RESP_EXIT_DONE: JIX_UicbRegExitDone(cb_exit_done); break;
    // This code and the next register nothing with the core: one line callback serves all prompts
    // and checks these flags before it asks the client.
    case JIX_VIZ_RESP_READ_IO_LINE: s.sub_read_io = true; break;
    case JIX_VIZ_RESP_READ_PROG_LINE: s.sub_read_prog = true; break;
    case JIX_VIZ_RESP_PROMPT_CHANGE: JIX_UicbRegPromptChange(cb_prompt_change); break;
    case JIX_VIZ_RESP_GET_KBRD: JIX_UicbRegGetKbrd(cb_get_kbrd); break;
    // Only noted here. The callback is registered after the first successful list of names has
    // been sent, so the client has a list before it hears of additions.
    case JIX_VIZ_RESP_NEW_ROUTINE: s.sub_new_routine = true; break;
    case JIX_VIZ_RESP_DEATH_HINT: JIX_UicbRegDeathHint(cb_death_hint); break;
    case JIX_VIZ_RESP_RESET_CONFIRM: JIX_UicbRegResetSessionDialog(cb_reset_dialog); break;
    case JIX_VIZ_RESP_RESET_DONE: JIX_UicbRegResetSessionDone(cb_reset_done); break;
    case JIX_VIZ_RESP_MODAL_MSG: JIX_UicbRegModalMsg(cb_modal_msg); break;
    case JIX_VIZ_RESP_BML_NOTIFY: JIX_UicbRegBMLNotify(cb_bml_notify); break;
    case JIX_VIZ_RESP_MORE_QUERY: JIX_UicbRegToutMoreQuery(cb_more_query); break;
    case JIX_VIZ_RESP_WIDGET_CB_ISSUED: JIX_UicbRegWidgetProcEvCBIssued(cb_widget_cb_issued); break;
    case JIX_VIZ_RESP_BREAKPOINT: JIX_UicbRegShowBreakpoint(cb_show_breakpoint); break;
    case JIX_VIZ_RESP_BREAKPOINT_MOVED: JIX_UicbRegBreakpointMoved(cb_breakpoint_moved); break;
    case JIX_VIZ_RESP_DEBUG_SEND: JIX_UicbRegDebugSend(cb_debug_send); break;
    case JIX_VIZ_RESP_COMPILE_ERR: JIX_UicbRegShowCompileErr(cb_show_compile_err); break;
    case JIX_VIZ_RESP_OPEN_FILE: JIX_UicbRegOpenFile(cb_open_file); break;
    case JIX_VIZ_RESP_COMPILER_OPEN_FILE: JIX_UicbRegCompilerOpenFile(cb_compiler_open_file); break;
    case JIX_VIZ_RESP_PATH_CHANGE: JIX_UicbRegPathChange(cb_path_change); break;
    case JIX_VIZ_RESP_HELP_TOPIC: JIX_UicbRegHelpTopic(cb_help_topic); break;
    case JIX_VIZ_RESP_WORKING_DIR: JIX_UicbRegWorkingDirChange(cb_working_dir); break;
    case JIX_VIZ_RESP_DELVAR: JIX_UicbRegDelvar(cb_delvar); break;
    case JIX_VIZ_RESP_NOTIFY: JIX_UicbRegJIXNotify(cb_notify); break;
    case JIX_VIZ_RESP_VARS_CHANGED: JIX_UicbRegVariablesChanged(cb_vars_changed); break;
    default: break;  // codes outside 21 to 45 are accepted and ignored
  }
}
