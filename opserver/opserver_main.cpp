// jix_opserver: hosts the core for one client process, which drives it over
// the six pipes named on the command line. The main thread is the core's
// main thread and owns the command, response and answer pipes; a thread
// reads interrupt bytes and another watches the client process.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "opserver_state.hpp"
#include "viz_core.hpp"

namespace {

constexpr int kStmtSize = JIX_VIZ_MAX_STMT + 1;           // statement buffer of commands 3 and 4
constexpr int kArgSize = JIX_VIZ_MAX_ARG + 1;             // one argument of command 1
constexpr int kSetVarSize = JIX_VIZ_MAX_SETVAR_TEXT + 1;  // text of commands 13 and 14
constexpr int kBpCmdFileSize = JIX_VIZ_MAX_BP_CMD_FILE + 1;
constexpr int kBpTextSize = JIX_VIZ_MAX_BP_TEXT + 1;
// Breakpoint records of one command 18 that are kept; the core's table holds
// no more. Further records are read and dropped.
constexpr int32_t kMaxBreakpoints = 1000;
constexpr int kParentPollMs = 5000;
// How long the fatal path waits for a client whose pipes broke to end, so
// that the segments it leaves can be removed.
constexpr int kClientEndWaitMs = 300;

// Bits of the core's line-input state: keep the line out of the recall
// buffer and out of the journal.
constexpr int kRlineNoSave = JIX_RLINE_S_NOSAVE;
constexpr int kRlineNoJournal = JIX_RLINE_S_NOJOURNAL;

// The category of command 8 mapped to the core's identifier kind.
constexpr int kIdentKinds[] = {0, 1, 2, 4, 3, 5};

// The fields of !ERROR_STATE in their order.
struct ErrorStateFields {
  JIX_STRING name;
  JIX_STRING block;
  JIX_LONG code;
  JIX_LONG sys_code[2];
  JIX_STRING sys_code_type;
  JIX_STRING msg;
  JIX_STRING sys_msg;
  JIX_STRING msg_prefix;
};

struct BreakpointRecord {
  std::string file;
  int32_t line = 0;
  int32_t kind = 0;
  UCHAR once = 0;
  int32_t after = 0;
  UCHAR track = 0;
  std::string condition;
};

// One command with its arguments, as read from the command pipe.
struct Command {
  int code = 0;
  std::string text;         // 3, 4: statement; 13, 14: value or subscripts; 18: file
  uint32_t u1 = 0, u2 = 0;  // 8: category; 9: lines, columns
  UCHAR b1 = 0, b2 = 0;     // 10, 11, 12, 16: full refresh / time stamps; 15: direction, time stamp; 18: replace
  int32_t i1 = 0;           // 10: levels; 18: count
  uint64_t ref = 0;         // 13, 14
  std::vector<BreakpointRecord> bps;
  bool bp_dropped = false;  // 18: records were dropped or the count was negative
};

ServerState g_state;
bool g_cleaned_up = false;

bool cleanup_once_returning() {
  if (g_cleaned_up) return false;
  g_cleaned_up = true;
  JIX_Cleanup(1);
  return true;
}

int write_jstring(JIX_VIZ_PIPE fd, const JIX_STRING *s, JIX_VIZ_ERROR *err) {
  if (!s || s->slen <= 0 || !s->s) return JIX_VIZCoreWriteString(fd, "", 0, err);
  return JIX_VIZCoreWriteString(fd, s->s, static_cast<uint64_t>(s->slen), err);
}

int read_string_into(JIX_VIZ_PIPE fd, std::string &out, uint64_t size, JIX_VIZ_ERROR *err) {
  std::vector<char> buf(size);
  if (!JIX_VIZCoreReadString(fd, buf.data(), size, err)) return 0;
  out.assign(buf.data());
  return 1;
}

// The server ends without its exit handlers (the watch and the fatal path):
// the shared-memory objects it made go here, as the library that made them
// would at exit, and so do those whose maker has ended, among them the
// segments of a client that was killed, which nobody else would remove.
void remove_segments_before_the_end() {
  void *ipc = dlopen("libjix_ipcclient.so", RTLD_NOW | RTLD_NOLOAD);
  if (!ipc) return;
  for (const char *entry : {"JIX_IPCClientRemoveMadeObjects", "JIX_IPCClientRemoveOrphanedObjects"})
    if (auto remove = reinterpret_cast<void (*)()>(dlsym(ipc, entry))) remove();
  dlclose(ipc);
}

// ---- Threads -------------------------------------------------------------

// Ends the process with status 1 once the client process has gone (unless
// the watch was stopped for an orderly exit).
void parent_watch(pid_t pid, int pidfd) {
  for (;;) {
    bool gone = false;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      int n = ::poll(&p, 1, kParentPollMs);
      if (n < 0 && errno != EINTR) gone = kill(pid, 0) != 0 && errno == ESRCH;
      if (n > 0) gone = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(kParentPollMs));
      gone = kill(pid, 0) != 0 && errno == ESRCH;
    }
    if (g_state.watch_stopped.load()) return;
    if (gone) {
      remove_segments_before_the_end();
      _exit(1);
    }
  }
}

// Byte 1 interrupts the running statement; 255 interrupts and stops the
// reading; anything else, the end of the pipe or a failure stops it. Returns
// whether the reading goes on.
bool take_interrupt_byte(unsigned char b) {
  if (b == JIX_VIZ_INTR_BREAK) {
    JIX_BailOut(1);
    return true;
  }
  if (b == JIX_VIZ_INTR_STOP) JIX_BailOut(1);
  return false;
}

// Reads the interrupt pipe until one of the bytes above ends it, or until a
// byte on the wake pipe: then the bytes the interrupt pipe already holds are
// taken, without waiting for more, and the reader ends.
void interrupt_reader(int fd, int wake) {
  struct Ended {
    ~Ended() {
      std::lock_guard lock(g_state.reader_mutex);
      g_state.reader_running = false;
      g_state.reader_ended.notify_all();
    }
  } ended;
  bool woken = false;
  for (;;) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    const int ready = poll(p, woken ? 1 : 2, woken ? 0 : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return;
    if (!woken && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) woken = true;
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      unsigned char b = 0;
      ssize_t n;
      int why = 0;
      bool go_on = false;
      {
        std::lock_guard lock(g_state.interrupt_mutex);
        n = read(fd, &b, 1);
        why = errno;
        if (n == 1) go_on = take_interrupt_byte(b);
      }
      // A byte a statement's start took meanwhile leaves nothing to read.
      if (n < 0 && (why == EINTR || why == EAGAIN)) continue;
      if (n != 1 || !go_on) return;
      continue;
    }
    if (woken) return;
  }
}

// A statement begins. The client interrupts a statement only while it runs
// there, so bytes already in the interrupt pipe were sent for an earlier
// one: they are dropped, as the interpreter drops an interrupt asked for
// before a statement starts, and cannot reach this statement late through
// the reader.
void drop_earlier_interrupts() {
  ServerState &s = g_state;
  if (s.intr < 0) return;
  std::lock_guard lock(s.interrupt_mutex);
  for (;;) {
    unsigned char b = 0;
    const ssize_t n = read(s.intr, &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return;
    if (b != JIX_VIZ_INTR_BREAK) take_interrupt_byte(b);
  }
}

bool parse_i64(const char *text, int64_t &out) {
  if (!text || !*text) return false;
  errno = 0;
  char *end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (errno || *end) return false;
  out = v;
  return true;
}

JIX_VIZ_PIPE channel_arg(const char *text) {
  int64_t v = -1;
  if (!parse_i64(text, v) || v < 0 || v > INT32_MAX) return -1;
  return fcntl(static_cast<int>(v), F_GETFD) < 0 ? -1 : static_cast<int>(v);
}

// Descriptors 0, 1 and 2 become /dev/null and the two output channels, so
// that nothing a library prints reaches the client's terminal.
void set_standard_descriptors() {
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  auto place = [&](int channel, int target) {
    int src = channel >= 0 ? channel : null_fd;
    if (src >= 0 && src != target) dup2(src, target);
  };
  place(-1, STDIN_FILENO);
  place(g_state.out, STDOUT_FILENO);
  place(g_state.errout, STDERR_FILENO);
  if (null_fd > STDERR_FILENO) close(null_fd);
}

// ---- Command reading ------------------------------------------------------

int read_breakpoint(JIX_VIZ_PIPE fd, BreakpointRecord &bp, JIX_VIZ_ERROR *err) {
  return read_string_into(fd, bp.file, kBpTextSize, err) && viz_read_i32(fd, &bp.line, err) &&
         viz_read_i32(fd, &bp.kind, err) && viz_read_u8(fd, &bp.once, err) && viz_read_i32(fd, &bp.after, err) &&
         viz_read_u8(fd, &bp.track, err) && read_string_into(fd, bp.condition, kBpTextSize, err);
}

int read_arguments(Command &c, JIX_VIZ_ERROR *err) {
  ServerState &s = g_state;
  const int fd = s.cmd;
  switch (c.code) {
    case JIX_VIZ_CMD_STMT_NOSAVE:
      *JIX_RlineGetState() |= kRlineNoSave | kRlineNoJournal;
      c.code = JIX_VIZ_CMD_STMT;
      s.out_written = s.err_written = false;
      s.stmt_not_recorded = true;
      return read_string_into(fd, c.text, kStmtSize, err);
    case JIX_VIZ_CMD_STMT:
      s.out_written = s.err_written = false;
      s.stmt_not_recorded = false;
      return read_string_into(fd, c.text, kStmtSize, err);
    case JIX_VIZ_CMD_GETIDS: return viz_read_u32(fd, &c.u1, err);
    case JIX_VIZ_CMD_SET_TTY_DIMS: return viz_read_u32(fd, &c.u1, err) && viz_read_u32(fd, &c.u2, err);
    case JIX_VIZ_CMD_VARINFO_STACK: return viz_read_u8(fd, &c.b1, err) && viz_read_i32(fd, &c.i1, err);
    case JIX_VIZ_CMD_VARINFO_SYSV:
    case JIX_VIZ_CMD_VARINFO_HEAP:
    case JIX_VIZ_CMD_RBUF_HISTORY: return viz_read_u8(fd, &c.b1, err);
    case JIX_VIZ_CMD_VAR_SET_VALUE:
    case JIX_VIZ_CMD_VAR_SET_DISPIDX:
      return viz_read_u64(fd, &c.ref, err) && read_string_into(fd, c.text, kSetVarSize, err);
    case JIX_VIZ_CMD_RBUF: return viz_read_u8(fd, &c.b1, err) && viz_read_u8(fd, &c.b2, err);
    case JIX_VIZ_CMD_UPDATE_BREAKPOINTS: {
      if (!read_string_into(fd, c.text, kBpCmdFileSize, err) || !viz_read_u8(fd, &c.b1, err) ||
          !viz_read_i32(fd, &c.i1, err))
        return 0;
      if (c.i1 < 0) c.bp_dropped = true;
      // Records past what the core can hold are read into a scratch record
      // and dropped, so that the pipe stays in step.
      BreakpointRecord scratch;
      for (int32_t i = 0; i < c.i1; ++i) {
        if (i < kMaxBreakpoints) {
          c.bps.emplace_back();
          if (!read_breakpoint(fd, c.bps.back(), err)) return 0;
        } else {
          c.bp_dropped = true;
          if (!read_breakpoint(fd, scratch, err)) return 0;
        }
      }
      return 1;
    }
    default: return 1;
  }
}

// Blocks until the command pipe is readable (or at its end) or, with poll,
// until events wait for managed widgets: the core's wait runs meanwhile the
// window system's loop and the core's due timers, so an idle server costs
// no processor. True when the pipe is readable; false when events wait.
bool wait_for_command_or_events(bool poll_only) {
  const int fds[1] = {g_state.cmd};
  for (;;) {
    // A caller that serves no events now leaves them for after the next
    // statement: they do not end its wait.
    const int which = poll_only ? JIX_WinIdleWait(fds, 1, -1) : JIX_WinIdleWaitInput(fds, 1, -1);
    if (which == 0) return true;
    if (which == -3) return false;
  }
}

// Waits for a command code on the command pipe while running the core's due
// timers and windows; with poll, returns without one once events wait for
// managed widgets. Then reads the command's arguments.
int JIX_VIZServerWaitCommand(int poll_only, int *got, Command *c, JIX_VIZ_ERROR *err) {
  *got = 0;
  if (!wait_for_command_or_events(poll_only != 0)) return 1;
  UCHAR code = 0;
  if (!JIX_VIZCoreRead(g_state.cmd, &code, 1, err)) return 0;
  c->code = code;
  if (!read_arguments(*c, err)) return 0;
  *got = 1;
  return 1;
}

// ---- Commands ---------------------------------------------------------------

int identifier_names(uint32_t category, JIX_VIZ_ERROR *err) {
  const int fd = g_state.resp;
  if (category >= std::size(kIdentKinds)) {
    // Refused without touching the table; the pipe stays in step.
    return JIX_VIZServerSendResponseCode(fd, JIX_VIZ_RESP_GETIDS, err) && viz_write_u32(fd, category, err) &&
           viz_write_u32(fd, 0, err) && JIX_VIZServerSendResponseErrstate(fd, JIX_VIZ_ERR_RANGE, 0, 0, err);
  }
  const int kind = kIdentKinds[category];
  // The names are taken first so that the count sent is the count written.
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(std::max(0, JIX_ChromaIDQueryNum(kind))));
  JIX_ChromaIDQueryNames(kind, &names, [](void *ctx, int length, const char *name) -> int {
    static_cast<std::vector<std::string> *>(ctx)->emplace_back(name, static_cast<size_t>(std::max(length, 0)));
    return 1;
  });
  if (!JIX_VIZServerSendResponseCode(fd, JIX_VIZ_RESP_GETIDS, err) || !viz_write_u32(fd, category, err) ||
      !viz_write_u32(fd, static_cast<uint32_t>(names.size()), err) ||
      !JIX_VIZServerSendResponseErrstate(fd, 0, 0, 0, err))
    return 0;
  for (const std::string &name : names)
    if (!JIX_VIZCoreWriteString(fd, name.data(), name.size(), err)) return 0;
  if (g_state.sub_new_routine && !g_state.new_routine_registered) server_register_new_routine();
  return 1;
}

// Writes a recall-buffer entry, its hidden time stamp visible during the
// send when asked.
int write_rbuf_entry(JIX_STRING *entry, bool with_timestamp, JIX_VIZ_ERROR *err) {
  if (!entry || entry->slen <= 0 || !entry->s) return JIX_VIZCoreWriteString(g_state.resp, "", 0, err);
  if (!with_timestamp) {
    // The hidden time stamp sits behind a terminator inside the text.
    const size_t len = strnlen(entry->s, static_cast<size_t>(entry->slen));
    return JIX_VIZCoreWriteString(g_state.resp, entry->s, len, err);
  }
  JIX_Rbuf_Unhide_Timestamp(entry);
  int ok = write_jstring(g_state.resp, entry, err);
  JIX_Rbuf_Hide_Timestamp(entry);
  return ok;
}

// The recall buffer is made, with the history of the sessions before, at
// its first use; a client may ask for it before any line has been added.
// Adding an empty line makes it and adds nothing.
void make_recall_buffer() { JIX_RbufAddCommand(""); }

int recall_line(const Command &c, JIX_VIZ_ERROR *err) {
  make_recall_buffer();
  JIX_STRING *entry = JIX_RbufRecall(c.b1 ? -1 : 1);
  return JIX_VIZServerSendResponseCode(g_state.resp, JIX_VIZ_RESP_RBUF, err) &&
         write_rbuf_entry(entry, c.b2 != 0, err) && JIX_VIZServerSendResponseErrstate(g_state.resp, 0, 0, 0, err);
}

int history(const Command &c, JIX_VIZ_ERROR *err) {
  make_recall_buffer();
  JIX_RBUF_STATE *state = JIX_RbufGetState();
  const JIX_RBUF_STATE saved = *state;
  struct Restore {
    JIX_RBUF_STATE *state;
    const JIX_RBUF_STATE &saved;
    ~Restore() {
      state->next = saved.next;
      state->at_oldest = saved.at_oldest;
      state->position = saved.position;
      state->depth = saved.depth;
    }
  } restore{state, saved};
  uint32_t count = 0;
  JIX_RbufReset();
  while (JIX_RbufRecall(-1)) ++count;
  if (!JIX_VIZServerSendResponseCode(g_state.resp, JIX_VIZ_RESP_RBUF_HISTORY, err) ||
      !viz_write_u32(g_state.resp, count, err) || !JIX_VIZServerSendResponseErrstate(g_state.resp, 0, 0, 0, err))
    return 0;
  // Stepping back ended past the oldest entry; forward from there gives the
  // entries oldest first. The count bounds the walk.
  for (uint32_t i = 0; i < count; ++i) {
    JIX_STRING *entry = JIX_RbufRecall(1);
    if (!entry) {
      // Keep the promised count on the pipe.
      if (!JIX_VIZCoreWriteString(g_state.resp, "", 0, err)) return 0;
      continue;
    }
    if (!write_rbuf_entry(entry, c.b1 != 0, err)) return 0;
  }
  return 1;
}

int update_breakpoints(const Command &c, JIX_VIZ_ERROR *err) {
  ServerState &s = g_state;
  s.bp_update = true;
  bool refused = c.bp_dropped;
  if (c.b1) {
    if (c.text.empty()) {
      JIX_DebugClearAllBreakpoints();
    } else {
      // Each pass removes the file's first breakpoint; a breakpoint that
      // cannot be removed ends the loop.
      for (int guard = 0; guard <= kMaxBreakpoints; ++guard) {
        int position = 0;
        JIX_DEBUG_BREAKPOINT_INFO info{};
        if (!JIX_DebugGetBreakpoints(&position, c.text.c_str(), &info)) break;
        std::string file = info.file ? info.file : c.text;
        if (!JIX_DebugClearBreakpoint(file.c_str(), info.line)) {
          refused = true;
          break;
        }
      }
    }
  }
  for (const BreakpointRecord &bp : c.bps) {
    const std::string &file = c.text.empty() ? bp.file : c.text;
    if (bp.kind == JIX_VIZ_BP_REMOVED) {
      if (!JIX_DebugClearBreakpoint(file.c_str(), bp.line)) refused = true;
      continue;
    }
    int line = bp.line;
    if (!JIX_DebugSetBreakpoint(file.c_str(), &line, bp.once, bp.after,
                                bp.condition.empty() ? nullptr : bp.condition.c_str(),
                                bp.kind == JIX_VIZ_BP_ENABLED ? 1 : 0, bp.track))
      refused = true;
  }
  s.bp_update = false;
  return JIX_VIZServerSendResponseCode(s.resp, JIX_VIZ_RESP_UPDATE_BREAKPOINTS, err) &&
         JIX_VIZServerSendResponseErrstate(s.resp, refused ? JIX_VIZ_ERR_RANGE : 0, 0, 0, err);
}

int send_error_state(JIX_VIZ_ERROR *err) {
  const auto *es = static_cast<const ErrorStateFields *>(JIX_SysvErrorStateAddr());
  const int fd = g_state.resp;
  return JIX_VIZServerSendResponseCode(fd, JIX_VIZ_RESP_ERROR_STATE, err) && write_jstring(fd, &es->name, err) &&
         write_jstring(fd, &es->block, err) && viz_write_i32(fd, es->code, err) &&
         viz_write_i32(fd, es->sys_code[0], err) && write_jstring(fd, &es->sys_code_type, err) &&
         write_jstring(fd, &es->msg, err) && write_jstring(fd, &es->sys_msg, err) &&
         JIX_VIZServerSendResponseErrstate(fd, 0, 0, 0, err);
}

// ---- The session ------------------------------------------------------------

// The client writes byte 255 on the interrupt pipe before command 2. Its
// interrupt must have been taken before the interpreter is given the EXIT
// (which clears an interrupt that came while the prompt waited), or it could
// stop that statement: the server would then wait for another command on a
// pipe the client has closed and end through its fatal path. The byte is in
// the pipe before the command is, so the reader, once woken, takes it (or
// finds none, from a client that never writes it) and ends without waiting
// for more.
void wait_interrupt_reader() {
  ServerState &s = g_state;
  if (s.reader_wake[1] >= 0) {
    const unsigned char b = 1;
    while (write(s.reader_wake[1], &b, 1) < 0 && errno == EINTR) {
    }
  }
  std::unique_lock lock(s.reader_mutex);
  s.reader_ended.wait(lock, [&] { return !s.reader_running; });
}

[[noreturn]] void server_exit() {
  g_state.watch_stopped.store(true);
  if (!g_cleaned_up) {
    g_cleaned_up = true;
    JIX_Cleanup(0);
  }
  std::exit(JIX_GetExitStatus());
}

int JIX_VIZServerRunLoop(JIX_VIZ_ERROR *err) {
  std::vector<char> line(kStmtSize);
  for (;;) {
    // Before the widget toolkit exists there are no events to serve, and the
    // wait blocks until a command comes.
    const bool events = server_widget_events_available();
    line[0] = '\0';
    switch (JIX_VIZServerExecCommand(events ? 1 : 0, line.data(), kStmtSize, err)) {
      case 0: return 0;
      case 1:
        if (events) {
          // Through the executive, not JIX_ExecuteStr, which clears the
          // error state: the last statement's error stays there for the
          // client's error-state commands.
          char process_events[] = "WIDGET_PROCESS_EVENTS";
          char *events_statement = process_events;
          JIX_Executive(JIX_EXEC_STATEMENTS, 1, &events_statement);
        }
        break;
      case 2: {
        g_state.stmt_pending = true;
        int exited = 0;
        JIX_ExecuteStr2(line.data(), &exited);
        if (!JIX_VIZServerSendReady(exited, 0, err)) return 0;
        g_state.stmt_pending = false;
        break;
      }
      default: server_exit();
    }
  }
}

// Runs the statement of "-e", then serves widgets while any are managed, then
// EXIT.
void run_statement_list(const char *statement) {
  std::vector<char *> list{const_cast<char *>(statement)};
  if (server_widget_events_available()) list.push_back(const_cast<char *>("WIDGET_PROCESS_EVENTS, /WHILE_MANAGED"));
  list.push_back(const_cast<char *>("EXIT"));
  JIX_Executive(JIX_EXEC_STATEMENTS, static_cast<int>(list.size()), list.data());
}

[[noreturn]] void JIX_VIZServerInit() {
  ServerState &s = g_state;
  JIX_VIZ_ERROR err{};
  snapshot_init();

  UCHAR code = 0;
  if (!JIX_VIZCoreRead(s.cmd, &code, 1, &err)) server_fatal(&err);
  if (code != JIX_VIZ_CMD_INIT) {
    JIX_VIZ_ERROR werr{};
    if (JIX_VIZServerSendResponseCode(s.resp, JIX_VIZ_RESP_PROTOCOL_ERROR, &werr))
      JIX_VIZServerSendResponseErrstate(s.resp, JIX_VIZ_ERR_BADPROTOCOL, 0, 0, &werr);
    server_fatal(JIX_VIZCoreErrorBadprotocol(&err));
  }
  uint32_t options = 0;
  if (!viz_read_u32(s.cmd, &s.client_flags, &err) || !viz_read_u32(s.cmd, &options, &err)) server_fatal(&err);
  s.host.options = options;
  if (options & JIX_INIT_CLARGS) {
    uint32_t count = 0;
    if (!viz_read_u32(s.cmd, &count, &err)) server_fatal(&err);
    std::vector<char> buf(kArgSize);
    try {
      for (uint32_t i = 0; i < count; ++i) {
        if (!JIX_VIZCoreReadString(s.cmd, buf.data(), kArgSize, &err)) server_fatal(&err);
        s.arg_text.emplace_back(buf.data());
      }
      for (std::string &a : s.arg_text) s.arg_vec.push_back(a.data());
      s.arg_vec.push_back(nullptr);
    } catch (const std::bad_alloc &) {
      server_fatal(JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_NOMEM, &err));
    }
  }
  if (options & JIX_INIT_HWND) {
    uint64_t window = 0;
    if (!viz_read_u64(s.cmd, &window, &err)) server_fatal(&err);
    s.host.hwnd = reinterpret_cast<void *>(static_cast<uintptr_t>(window));
    server_register_send_input();
    server_register_foreground();
  } else if (!(options & JIX_INIT_NOCMDLINE)) {
    server_register_foreground();
  }
  uint32_t n_subs = 0;
  if (!viz_read_u32(s.cmd, &n_subs, &err)) server_fatal(&err);
  JIX_ToutPush(server_output);
  JIX_UicbRegRlineFromKbrd(JIX_VIZServerCbRlineFromKbrd);
  for (uint32_t i = 0; i < n_subs; ++i) {
    UCHAR sub = 0;
    if (!viz_read_u8(s.cmd, &sub, &err)) server_fatal(&err);
    server_register_subscription(sub);
  }
  // No hidden main window: without a window from the client the record's
  // window stays null and option 0x40000 stays clear.
  s.host.options |= JIX_INIT_OPSERVER | 0x8000;
  s.out_written = s.err_written = false;

  const char *statement = nullptr;
  int argc = static_cast<int>(s.arg_text.size());
  if (argc > 0) {
    uint32_t extra = 0;
    const char *runtime_file = nullptr;
    const char *stmt = nullptr;
    int n = argc;
    if (const char *refusal = JIX_CmdLineProcess(&n, s.arg_vec.data(), &extra, &runtime_file, &stmt)) {
      // The list is used as it came; the refusal is reported once.
      if (s.errout >= 0) {
        JIX_VIZ_ERROR ignored{};
        JIX_VIZCoreWrite(s.errout, refusal, std::strlen(refusal), &ignored);
        JIX_VIZCoreWrite(s.errout, "\r\n", 2, &ignored);
        s.err_written = true;
      }
    } else {
      s.host.options |= extra;
      argc = n;
      statement = stmt;
    }
  }
  s.host.argc = argc;
  s.host.argv = s.arg_vec.empty() ? nullptr : s.arg_vec.data();

  s.core_initialised = JIX_Initialize(&s.host) != 0;
  server_register_runtime_error();

  const bool failed = !s.core_initialised;
  const bool ow = s.out_written, ew = s.err_written;
  s.out_written = s.err_written = false;
  if (!JIX_VIZServerSendResponseCode(s.resp, JIX_VIZ_RESP_INIT, &err) || !viz_write_u8(s.resp, ow, &err) ||
      !viz_write_u8(s.resp, ew, &err) || !viz_write_u8(s.resp, failed, &err))
    server_fatal(&err);
  if (failed) {
    if (!JIX_VIZServerSendResponseErrstate(s.resp, JIX_VIZ_ERR_INIT, 0, 0, &err)) server_fatal(&err);
    if (s.answer >= 0) JIX_VIZServerReadAnswerResponseCode(s.answer, JIX_VIZ_RESP_INIT, &err);
    server_fatal(JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_INIT, &err));
  }
  if (!JIX_VIZServerSendResponseErrstate(s.resp, 0, 0, 0, &err)) server_fatal(&err);

  s.exit_done_sent = false;
  // The first argument is the program's name; the executive takes the rest
  // as program files.
  const int n_files = argc > 1 ? argc - 1 : 0;
  char **files = argc > 1 ? s.arg_vec.data() + 1 : nullptr;
  if (s.host.options & JIX_INIT_NOCMDLINE) {
    if (statement) {
      run_statement_list(statement);
      cleanup_once_returning();
      server_exit();
    }
    JIX_Executive(JIX_EXEC_STATEMENTS, 0, nullptr);
    if (!JIX_VIZServerRunLoop(&err)) server_fatal(&err);
    server_exit();
  }
  if (statement) {
    run_statement_list(statement);
    cleanup_once_returning();
  } else {
    JIX_Executive(JIX_EXEC_INTERACTIVE, n_files, files);
  }
  if (s.stmt_pending) {
    if (!JIX_VIZServerSendReady(1, 0, &err)) server_fatal(&err);
    s.stmt_pending = false;
  }
  if (!s.exit_done_sent) {
    if (!JIX_VIZServerSendResponseCode(s.resp, JIX_VIZ_RESP_EXIT_DONE, &err) ||
        !viz_write_i32(s.resp, JIX_GetExitStatus(), &err))
      server_fatal(&err);
    s.exit_done_sent = true;
  }
  server_exit();
}

}  // namespace

ServerState &server_state() { return g_state; }

void JIX_VIZServerFatal(const char *program, const JIX_VIZ_ERROR *err) {
  ServerState &s = g_state;
  // Pipes that broke mostly mean a client that is ending: once it has, the
  // segments it shared are removed with the others (before the core's
  // cleanup unloads the library that maps them).
  if (s.client_pidfd >= 0) {
    pollfd p{s.client_pidfd, POLLIN, 0};
    while (::poll(&p, 1, kClientEndWaitMs) < 0 && errno == EINTR) {
    }
  }
  remove_segments_before_the_end();
  if (s.core_initialised && !s.exit_requested) {
    s.exit_requested = true;
    cleanup_once_returning();
  }
  JIX_VIZCoreAbort(program, err);
}

void server_fatal(const JIX_VIZ_ERROR *err) { JIX_VIZServerFatal(g_state.program.c_str(), err); }

int server_send_simple(int code, JIX_VIZ_ERROR *err) {
  return JIX_VIZServerSendResponseCode(g_state.resp, code, err) &&
         JIX_VIZServerSendResponseErrstate(g_state.resp, 0, 0, 0, err);
}

int JIX_VIZServerSendReady(int exited, int code, JIX_VIZ_ERROR *err) {
  ServerState &s = g_state;
  const bool ow = s.out_written, ew = s.err_written;
  s.out_written = s.err_written = false;
  const char *stamp = nullptr;
  if (s.stmt_pending && !s.stmt_not_recorded) stamp = JIX_RbufGetCurrentTimestamp();
  if (!stamp) stamp = "";
  const int reported = *JIX_SysvErrorStateExAddr() & 0xFF;
  return JIX_VIZServerSendResponseCode(s.resp, JIX_VIZ_RESP_READY, err) &&
         viz_write_u8(s.resp, exited ? 1 : 0, err) && viz_write_u8(s.resp, ow, err) &&
         viz_write_u8(s.resp, ew, err) && viz_write_cstr(s.resp, stamp, err) &&
         viz_write_u8(s.resp, static_cast<unsigned>(reported), err) &&
         JIX_VIZServerSendResponseErrstate(s.resp, code, 0, 0, err);
}

int JIX_VIZServerExecCommand(int poll_only, char *buf, int size, JIX_VIZ_ERROR *err) {
  ServerState &s = g_state;
  for (;;) {
    *JIX_SysvErrorStateExAddr() = 0;
    Command c;
    int got = 0;
    if (!JIX_VIZServerWaitCommand(poll_only, &got, &c, err)) return 0;
    if (!got) return 1;
    int ok = 1;
    switch (c.code) {
      case JIX_VIZ_CMD_SHUTDOWN:
        s.watch_stopped.store(true);
        wait_interrupt_reader();
        if (!server_send_simple(JIX_VIZ_RESP_SHUTDOWN, err)) return 0;
        s.exit_requested = true;
        return 3;
      case JIX_VIZ_CMD_STMT:
        drop_earlier_interrupts();
        if (buf && size > 0) JIX_StrBase_strlcpy(buf, c.text.c_str(), static_cast<size_t>(size));
        return 2;
      case JIX_VIZ_CMD_GET_ERROR_CODE:
        ok = JIX_VIZServerSendResponseCode(s.resp, JIX_VIZ_RESP_ERROR_CODE, err) &&
             viz_write_i32(s.resp, JIX_SysvErrorCodeValue(), err) &&
             JIX_VIZServerSendResponseErrstate(s.resp, 0, 0, 0, err);
        break;
      case JIX_VIZ_CMD_GET_ERROR_STATE: ok = send_error_state(err); break;
      case JIX_VIZ_CMD_CLEAR_ERROR:
        JIX_MessageResetSysvErrorState();
        JIX_ExecuteStr("RETALL");
        ok = server_send_simple(JIX_VIZ_RESP_CLEAR_ERROR, err);
        break;
      case JIX_VIZ_CMD_GETIDS: ok = identifier_names(c.u1, err); break;
      case JIX_VIZ_CMD_SET_TTY_DIMS:
        JIX_FileTermSetSize(static_cast<int>(c.u1), static_cast<int>(c.u2));
        ok = server_send_simple(JIX_VIZ_RESP_SET_TTY_DIMS, err);
        break;
      case JIX_VIZ_CMD_VARINFO_STACK: ok = JIX_VIZServerCmdGetVarInfoStack(c.b1, c.i1, err); break;
      case JIX_VIZ_CMD_VARINFO_SYSV:
      case JIX_VIZ_CMD_VARINFO_HEAP: ok = JIX_VIZServerCmdGetVarInfoGlobal(c.code, c.b1, err); break;
      case JIX_VIZ_CMD_VAR_SET_VALUE: ok = JIX_VIZServerCmdVarSetValue(c.ref, c.text.c_str(), err); break;
      case JIX_VIZ_CMD_VAR_SET_DISPIDX: ok = JIX_VIZServerCmdVarSetDispIdx(c.ref, c.text.c_str(), err); break;
      case JIX_VIZ_CMD_RBUF: ok = recall_line(c, err); break;
      case JIX_VIZ_CMD_RBUF_HISTORY: ok = history(c, err); break;
      case JIX_VIZ_CMD_RBUF_CLEAR:
        JIX_RbufClear();
        ok = server_send_simple(JIX_VIZ_RESP_RBUF_CLEAR, err);
        break;
      case JIX_VIZ_CMD_UPDATE_BREAKPOINTS: ok = update_breakpoints(c, err); break;
      default: {
        JIX_VIZ_ERROR werr{};
        if (JIX_VIZServerSendResponseCode(s.resp, JIX_VIZ_RESP_PROTOCOL_ERROR, &werr))
          JIX_VIZServerSendResponseErrstate(s.resp, JIX_VIZ_ERR_BADPROTOCOL, 0, 0, &werr);
        JIX_VIZCoreErrorBadprotocol(err);
        return 0;
      }
    }
    if (!ok) return 0;
  }
}

int main(int argc, char **argv) {
  ServerState &s = g_state;
  if (argc > 0 && argv[0]) s.program = argv[0];
  // Exactly the program and eight arguments; anything else ends at once.
  if (argc != 9) return 1;
  signal(SIGPIPE, SIG_IGN);

  int64_t client_pid = 0;
  const bool pid_ok = parse_i64(argv[1], client_pid) && client_pid > 0 && client_pid <= INT32_MAX;
  s.cmd = channel_arg(argv[2]);
  s.resp = channel_arg(argv[3]);
  s.out = channel_arg(argv[4]);
  s.errout = channel_arg(argv[5]);
  s.answer = channel_arg(argv[6]);
  s.intr = channel_arg(argv[7]);
  // Without its two protocol pipes the server has no one to tell.
  if (s.cmd < 0 || s.resp < 0) return 1;
  set_standard_descriptors();
  // Programs the interpreter starts must not hold the protocol's pipes open.
  for (int fd : {s.cmd, s.resp, s.out, s.errout, s.answer, s.intr})
    if (fd > STDERR_FILENO) fcntl(fd, F_SETFD, FD_CLOEXEC);

  bool started = pid_ok;
  if (started) {
    const pid_t pid = static_cast<pid_t>(client_pid);
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0 && errno == ESRCH) _exit(1);
    s.client_pid = pid;
    s.client_pidfd = pidfd;
    try {
      std::thread(parent_watch, pid, pidfd).detach();
      if (s.intr >= 0) {
        if (pipe2(s.reader_wake, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
        fcntl(s.intr, F_SETFL, fcntl(s.intr, F_GETFL) | O_NONBLOCK);
        s.reader_running = true;
        std::thread(interrupt_reader, s.intr, s.reader_wake[0]).detach();
      }
    } catch (const std::system_error &) {
      s.reader_running = false;
      started = false;
    }
  }
  if (!started) {
    JIX_VIZ_ERROR err{};
    if (JIX_VIZServerSendResponseCode(s.resp, JIX_VIZ_RESP_INIT, &err) && viz_write_u8(s.resp, 0, &err) &&
        viz_write_u8(s.resp, 0, &err) && viz_write_u8(s.resp, 1, &err))
      JIX_VIZServerSendResponseErrstate(s.resp, JIX_VIZ_ERR_INIT, 0, 0, &err);
    server_fatal(JIX_VIZCoreErrorNosyscode(pid_ok ? JIX_VIZ_ERR_THREAD : JIX_VIZ_ERR_INIT, &err));
  }
  if (argv[8] && *argv[8] && chdir(argv[8]) != 0) {
    // A directory that cannot be entered is ignored.
  }
  JIX_VIZServerInit();
}
