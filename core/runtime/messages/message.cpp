// Issuing messages: formatting a message into an error-state record, and
// throwing a record (printing, recording the error state, the action).
#include "runtime/messages/message.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "files/formats/printf_translate.hpp"
#include "files/streams/stdunits.hpp"
#include "host/thread.hpp"
#include "host/uicb.hpp"
#include "runtime/messages/output.hpp"
#include "runtime/messages/unwind.hpp"

namespace jix {
namespace {

constexpr int kAttrNoPrint = MSG_ATTR_NOPRINT;
constexpr int kAttrMore = MSG_ATTR_MORE;
constexpr int kAttrNoPrefix = MSG_ATTR_NOPREFIX;
constexpr int kAttrQuiet = MSG_ATTR_QUIET;
constexpr int kAttrBell = MSG_ATTR_BELL;
constexpr int kAttrNoMutex = MSG_ATTR_NOMUTEX;
constexpr int kModalSize = JIX_MSG_TEXT_LEN + 1;
constexpr const char kTitleError[] = "Error From JIX";
constexpr const char kTitleSystem[] = "System Error From JIX";
constexpr const char kTitleAbort[] = "Abort Message";
constexpr const char kNonMainNotice[] =
    "Call to JIX_Message() from non-main thread with MSG_LONGJMP or MSG_IO_LONGJMP. Actual message follows "
    "with MSG_RET.";
constexpr const char *kSysKindNames[] = {"none", "errno", "win32", "winsock"};
// The kind of a note that says why (message_with_note).
constexpr int kSysKindNote = -1;

MessageHooks g_hooks;
using LeaveGraphics = void (*)();
constinit LeaveGraphics g_leave_graphics = nullptr;

int action_of(int action) { return action & MSG_ACTION_MASK; }
bool unwinds(int action) { return action_of(action) == MSG_LONGJMP || action_of(action) == MSG_IO_LONGJMP; }

// The prefix in front of a message: !MSG_PREFIX on the main thread.
const char *message_prefix(int action) {
  if (action & kAttrNoPrefix) return "";
  if (!thread_is_main()) return "% ";
  const JIX_STRING &p = error_state().fields.msg_prefix;
  return p.slen ? p.s : "";
}

// Line breaking and continuation indent of a formatted text, in place.
void wrap_text(char *text, size_t size, int indent) {
  int width = std::max(message_line_width() - 3, indent + 10);
  int limit = std::max(width / 2, 20);
  int later_width = std::max(width - indent, indent + 10);
  char out[JIX_MSG_TEXT_LEN];
  size_t cap = std::min(sizeof(out), size) - 1;
  size_t o = 0;
  auto put = [&](char c) {
    if (o < cap) out[o++] = c;
  };
  const char *t = text;
  size_t n = std::strlen(t);
  size_t pos = 0;
  bool first = true;
  while (pos < n) {
    if (!first)
      for (int k = 0; k < indent; ++k) put(' ');
    size_t lw = static_cast<size_t>(first ? width : later_width);
    first = false;
    size_t i = pos;
    while (i < n && t[i] != '\n' && i - pos < lw) ++i;
    if (i >= n || t[i] == '\n') {
      for (size_t k = pos; k < i; ++k) put(t[k]);
      if (i < n) put('\n');
      pos = i + 1;
      continue;
    }
    // The line is full: break at its last space when that is near its end.
    size_t space = n;
    for (size_t k = pos; k < i; ++k)
      if (t[k] == ' ') space = k;
    size_t end = i;
    size_t next = i;
    if (space != n && (i - space) < lw && (i - space) < static_cast<size_t>(limit)) {
      end = space;
      next = space + 1;  // the break takes the place of the space
    }
    for (size_t k = pos; k < end; ++k) put(t[k]);
    put('\n');
    pos = next;
    if (pos >= n) break;
  }
  out[o] = '\0';
  std::memcpy(text, out, o + 1);
}

// Formats a message into errstate (the formatting algorithm).
void format_message(JIX_MBLK *block, int code, int sys_kind, int sys_value, int action, JIX_ERRSTATE *es,
                    va_list args) {
  bool main = thread_is_main();
  if (!block) block = message_core_block();
  if (code > 0 || code <= -block->n_entries) {
    block = message_core_block();
    code = JIX_M_INVALIDMSG;
  }
  const char *prefix = message_prefix(action);
  es->action = static_cast<uint32_t>(action);
  es->block = block;
  es->code = code;
  es->global_code = code - block->base;
  es->sys_code_type = sys_kind;
  es->sys_code = sys_value;
  es->msg[0] = '\0';
  es->sys_msg[0] = '\0';

  int options = 0;
  if (action & kMsgAttrNameFromArg)
    options = kXlateNameFromArg;
  else if (!main || (action & kMsgAttrNoName))
    options = kXlateNoName;
  const char *name = options == 0 ? JIX_SysRtnGetCurrentName() : nullptr;
  char work[JIX_MSG_TEXT_LEN];
  size_t off = 0;
  if ((action & kAttrBell) && main && !JIX_UicbRingBellIsRegistered()) work[off++] = '\a';
  FormatXlateInfo info;
  const char *fmt = block->entries[-code].format;
  if (translate_message_format(fmt, work + off, sizeof(work) - off, options, name, &info, action)) {
    va_list copy;
    va_copy(copy, args);
    format_v(es->msg, sizeof(es->msg), work, copy);
    va_end(copy);
  }
  // Later lines start under the text after the routine's name, or under
  // the text itself when no name was put before it.
  int indent = 0;
  if (info.name_prefix && (options == kXlateNameFromArg || (name && *name))) {
    const char *text = es->msg[0] == '\a' ? es->msg + 1 : es->msg;
    if (const char *colon = std::strchr(text, ':')) indent = static_cast<int>(colon - text) + 2;
  }
  indent += static_cast<int>(std::strlen(prefix));
  wrap_text(es->msg, sizeof(es->msg), indent);
  if (sys_kind != JIX_MSG_SYSCODE_NONE && sys_value != 0)
    message_system_text(sys_kind, sys_value, es->sys_msg, sizeof(es->sys_msg));
}

// The core mutex for the length of one report.
class ReportLock {
 public:
  explicit ReportLock(bool take) : held_(take) {
    if (take) core_mutex_lock();
  }
  ~ReportLock() { release(); }
  void release() {
    if (held_) core_mutex_unlock();
    held_ = false;
  }
  // Before unwinding or ending the process: every level, whatever the depth.
  void release_all() {
    held_ = false;
    core_mutex_release_all();
  }
  ReportLock(const ReportLock &) = delete;
  ReportLock &operator=(const ReportLock &) = delete;

 private:
  bool held_;
};

void modal(const char *title, const char *text) { JIX_UicbModalMsg(title, text, 0, 0); }

// Writes a text line by line on standard error: the first line behind the
// lead text, later lines as they are.
void print_lines(const char *lead, const char *text, int action) {
  int flags = JIX_TOUT_F_STDERR | JIX_TOUT_F_NLPOST | ((action & kAttrMore) ? JIX_TOUT_F_MORE : 0);
  int lead_width = static_cast<int>(std::strlen(lead));
  const char *p = text;
  bool first = true;
  do {
    const char *nl = std::strchr(p, '\n');
    int len = nl ? static_cast<int>(nl - p) : static_cast<int>(std::strlen(p));
    JIX_ToutPrintf(flags, "%*s%.*s", first ? lead_width : 0, first ? lead : "", len, p);
    first = false;
    p = nl ? nl + 1 : nullptr;
  } while (p && *p);
}

// The same lines into the open journal, each as a comment ("; " first).
void journal_lines(const char *lead, const char *text) {
  char line[2 * kModalSize];
  const char *p = text;
  bool first = true;
  do {
    const char *nl = std::strchr(p, '\n');
    int len = nl ? static_cast<int>(nl - p) : static_cast<int>(std::strlen(p));
    std::snprintf(line, sizeof line, " %s%.*s", first ? lead : "", len, p);
    JIX_JournalWriteComment(line);
    first = false;
    p = nl ? nl + 1 : nullptr;
  } while (p && *p);
}

// One report through the terminal or the modal box, echoed into the journal
// when asked.
void report(bool terminal, const char *title, const char *lead, const char *text, int action, bool journal = false) {
  if (journal) journal_lines(lead, text);
  if (terminal) {
    print_lines(lead, text, action);
  } else {
    char buf[kModalSize];
    format(buf, sizeof(buf), "%s%s", lead, text);
    modal(title, buf);
  }
}

// The print decision of an unwinding error, from the frames.
bool frames_allow_print(int action, bool print) {
  if (!g_hooks.frames) return print;
  MessageFrame frames[kTracebackMax];
  int n = g_hooks.frames(frames, kTracebackMax);
  if (n <= 0) return print;
  if (action_of(action) == MSG_IO_LONGJMP && frames[0].on_ioerror && !frames[0].nested_first) return false;
  for (int i = 0; i < n && print; ++i) {
    const MessageFrame &f = frames[i];
    if (f.in_execute) return !f.execute_quiet;
    if (f.catch_active) print = false;
    if (f.nested_first) break;
  }
  return print;
}

void save_traceback(int action) {
  ErrorState &st = error_state();
  st.traceback_count = 0;
  if (!unwinds(action) || !g_hooks.frames) return;
  MessageFrame frames[kTracebackMax];
  int n = std::min(g_hooks.frames(frames, kTracebackMax), kTracebackMax);
  for (int i = 0; i < n; ++i) st.traceback[i] = {frames[i].routine, frames[i].file, frames[i].line};
  st.traceback_count = std::max(n, 0);
}

void record_error_state(int action, const JIX_ERRSTATE *es, bool rethrow) {
  ErrorState &st = error_state();
  const JIX_MBLK *block = es->block;
  const char *block_name = message_block_name(block);
  const char *name = block ? block->entries[-es->code].name : "";
  error_state_record(es->global_code, name, block_name, es->msg);
  if (!(action_of(action) == MSG_RET && st.ret_not_reported)) st.reported = 1;
  if (rethrow) return;
  st.last_action = static_cast<uint32_t>(action) & kMsgLastErrorMask;
  st.last = *es;
  st.last.action &= kMsgLastErrorMask;
  save_traceback(action);
}

}  // namespace

MessageHooks &message_hooks() { return g_hooks; }
void message_set_leave_graphics(void (*hook)()) { g_leave_graphics = hook; }

int message_line_width() { return stdunits_are_open() ? unit_width(kUnitStderr) : kUnitDefaultWidth; }

void throw_errstate(int action, JIX_ERRSTATE *es) {
  bool rethrow = es == &error_state().last;
  if (rethrow)
    action |= kMsgAttrRethrow;
  else
    action &= ~kMsgAttrRethrow;
  if (action_of(action) == MSG_SUPPRESS || !es || es->global_code == 0) return;
  action |= static_cast<int>(es->action & ~static_cast<uint32_t>(MSG_ACTION_MASK));
  bool main = thread_is_main();
  bool quiet = g_hooks.quiet && g_hooks.quiet() != 0;
  bool print = !(action & kAttrNoPrint) && !((action & kAttrQuiet) && quiet);
  bool bell = (action & kAttrBell) && main;
  bool terminal = main && !(action & kAttrNoMutex) && stdunits_are_open();
  if (!main) action |= kAttrNoPrefix;
  const char *prefix = message_prefix(action);
  ReportLock lock(!(action & kAttrNoMutex));

  if (!main && unwinds(action)) {
    report(false, kTitleError, "", kNonMainNotice, action);
    action = (action & ~MSG_ACTION_MASK) | MSG_RET;
  }
  if (unwinds(action)) {
    print = frames_allow_print(action, print);
    tout_pop_on_error();
  }
  int kind = action_of(action);
  if (kind > MSG_INFO) {
    char text[kModalSize];
    format(text, sizeof(text), "%sUnknown action parameter in message()", prefix);
    report(terminal, kTitleSystem, "", text, action);
    return;
  }
  if (main && kind != MSG_INFO) record_error_state(action, es, rethrow);

  // Messages of the main thread go into an open journal as comments too.
  bool journal = main && kind != MSG_INFO && JIX_JournalUnit() != 0;
  if (print) {
    if (journal) JIX_RlineFinishLine();
    if (terminal) JIX_UicbRlineInterruptWarn();
    report(terminal, kTitleError, prefix, es->msg, action, journal);
    if (bell) JIX_UicbRingBell();
  }
  if (es->sys_code_type != JIX_MSG_SYSCODE_NONE && es->sys_code != 0) {
    if (print) {
      // An empty lead as wide as the prefix lines the text up under the message.
      char lead[JIX_MSG_SYSTEXT_LEN + 1];
      size_t plen = std::min(std::strlen(prefix), sizeof(lead) - 1);
      std::memset(lead, ' ', plen);
      lead[plen] = '\0';
      report(terminal, kTitleSystem, lead, es->sys_msg, action, journal);
    }
    if (main && es->sys_code_type > 0 && es->sys_code_type <= JIX_MSG_SYSCODE_WINSOCK)
      error_state_record_sys(es->sys_code, kSysKindNames[es->sys_code_type], es->sys_msg);
  }
  errno = 0;

  if (kind == MSG_RET || kind == MSG_INFO) return;
  if (kind == MSG_EXIT) {
    modal(kTitleAbort, error_state().msg_text);
    lock.release_all();
    JIX_Cleanup(0);
    std::_Exit(1);  // JIX_Cleanup(0) does not return
  }
  JIX_UicbExecutiveExit(1);
  if (g_hooks.unwinding) g_hooks.unwinding();
  lock.release_all();
  throw MessageUnwind{action};
}

void issue(JIX_MBLK *block, int code, int sys_kind, int sys_value, int action, JIX_ERRSTATE *errstate, va_list args,
           const char *note) {
  JIX_ERRSTATE local;
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  // A device holding the terminal in a graphics state is told before the
  // message is printed; its hook stays armed.
  if ((action & 0xffff) != MSG_SUPPRESS && thread_is_main() && g_leave_graphics) g_leave_graphics();
  format_message(block, code, sys_kind, sys_value, action, es, args);
  if (note) {
    // A kind of its own: printed as a system text, never recorded as one.
    es->sys_code_type = kSysKindNote;
    es->sys_code = 1;
    std::snprintf(es->sys_msg, sizeof(es->sys_msg), "%s", note);
  }
  throw_errstate(action, es);
}

void message_with_note(const char *note, int code, int action, ...) {
  va_list args;
  va_start(args, action);
  issue(nullptr, code, JIX_MSG_SYSCODE_NONE, 0, action, nullptr, args, note);
  va_end(args);
}

}  // namespace jix
