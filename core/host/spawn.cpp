// SPAWN: runs a command through the shell as a child process. Without a
// command the user's shell runs interactively. The child's output goes to
// this process's standard output when that is a terminal, and otherwise is
// read back from a temporary file and written to the text output, so that
// a host that shows the text output sees it. With a Result variable the
// output lines are returned instead (and the error lines in ErrResult); with
// UNIT= the child is attached to a pipe unit for reading and writing.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "files/streams/lun.hpp"
#include "host/os.hpp"
#include "host/uicb.hpp"
#include "jix_export.h"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// A temporary file the child writes; closed (and so deleted) when it goes
// unless it was handed on.
struct TempOutput {
  JIX_SFILE *stream = nullptr;
  explicit TempOutput(const char *prefix) {
    stream = JIX_FileOpTempFile(prefix);
    if (!stream) JIX_Message(JIX_M_CHILD_CNTSPAWN, MSG_LONGJMP, "no temporary file for the output");
  }
  ~TempOutput() {
    if (stream) JIX_SFileClose(stream, 1, nullptr, MSG_SUPPRESS, nullptr);
  }
  int fd() const {
    JIX_PTRINT h = -1;
    if (JIX_SFileGetHandle(stream, 2, &h, nullptr) || JIX_SFileGetHandle(stream, 1, &h, nullptr))
      return static_cast<int>(h);
    return -1;
  }
  // The lines into result (closing the stream); their count.
  int lines_into(JIX_VPTR result) {
    JIX_SFILE *s = stream;
    stream = nullptr;
    return JIX_FileReadLinesToStrArray(s, result);
  }
  int echo() {
    JIX_SFILE *s = stream;
    stream = nullptr;
    return JIX_FileEchoLines(s);
  }
};

struct NullInput {
  int fd = -1;
  ~NullInput() {
    if (fd >= 0) close(fd);
  }
};

std::string command_text(JIX_VPTR v) {
  if (v->type != JIX_TYP_STRING || (v->flags & JIX_VAR_NOSCALAR_MASK))
    JIX_MessageVarError(JIX_M_REQSTR, v, MSG_LONGJMP);
  return v->value.str.slen ? std::string(v->value.str.s, static_cast<size_t>(v->value.str.slen)) : std::string();
}

void store_long(JIX_VPTR target, JIX_LONG value) {
  if (target) JIX_StoreScalar(target, JIX_TYP_LONG, &value);
}

// Waits for the child; while a host has a yield callback it is called
// between short waits, so that its windows stay alive.
int wait_child(JIX_OS_CHILD &child) {
  int status = -1;
  if (uicb_table().Yield) {
    while (!os_child_ended(child)) {
      JIX_UicbYield(0);
      os_sleep_microseconds(20000);
    }
  }
  JIX_OSProcessClose(&child, 0, &status);
  return status;
}

}  // namespace

void spawn_routine(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR count;
    JIX_VPTR exit_status;
    JIX_VPTR pid;
    JIX_VPTR unit;
    int null_stdin;
    int merge_stderr;
  };
  static const JIX_KW_ITEM table[] = {
      {"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, count)},
      {"EXIT_STATUS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, exit_status)},
      {"NULL_STDIN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, null_stdin)},
      {"PID", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, pid)},
      {"STDERR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, merge_stderr)},
      {"UNIT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, unit)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> k;
  JIX_VPTR plain[3] = {nullptr, nullptr, nullptr};
  const int n = JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &k.kw);
  const Kw &kw = k.kw;

  if (n == 0) {
    // The user's own shell, at the terminal.
    if (kw.unit) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
    const char *shell = std::getenv("SHELL");
    store_long(kw.exit_status, JIX_OSSpawn(shell && *shell ? shell : "/bin/sh"));
    return;
  }
  const std::string command = command_text(plain[0]);

  if (kw.unit) {
    // A pipe unit: the child reads what is written to the unit and writes
    // what is read from it.
    if (n > 1) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
    JIX_PTRINT child_end = -1;
    const int unit = JIX_FileOpenPipeUnit(command.c_str(), &child_end, 0);
    const int end = static_cast<int>(child_end);
    JIX_OS_CHILD child{};
    try {
      JIX_OSProcessStart(command.c_str(), end, end, kw.merge_stderr ? end : -1, &child, MSG_LONGJMP);
    } catch (...) {
      // No child: the unit goes again.
      JIX_FileCloseUnit(unit, JIX_FILE_CLOSE_FORCE, nullptr, MSG_SUPPRESS, nullptr);
      throw;
    }
    JIX_SFileAttachChild(unit_record(unit)->stream, &child);
    store_long(kw.unit, unit);
    store_long(kw.pid, child.pid);
    return;
  }

  NullInput input;
  if (kw.null_stdin) input.fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // The output is captured when it is returned or when this process's
  // standard output is no terminal (it is then shown through the text
  // output).
  const bool capture = n > 1 || !isatty(1);
  std::optional<TempOutput> out, err;
  if (capture) out.emplace("jix_tmp_");
  if (n > 2 && !kw.merge_stderr) err.emplace("jix_tmperr_");
  const int out_fd = out ? out->fd() : -1;
  const int err_fd = err ? err->fd() : (kw.merge_stderr && out ? out_fd : -1);
  JIX_OS_CHILD child{};
  JIX_OSProcessStart(command.c_str(), input.fd, out_fd, err_fd, &child, MSG_LONGJMP);
  store_long(kw.pid, child.pid);
  const int status = wait_child(child);
  int lines = 0;
  if (n > 1) {
    lines = out->lines_into(plain[1]);
    if (err) {
      err->lines_into(plain[2]);
    } else if (n > 2) {
      // The errors went with the output.
      JIX_VarCopy(JIX_StrToSTRING(""), plain[2]);
    }
  } else if (out) {
    lines = out->echo();
  }
  store_long(kw.count, lines);
  store_long(kw.exit_status, status);
}

}  // namespace jix
