// The sessions' requests (the interactive callback), the end of
// asynchronous commands, and the files the sessions ask to open.
#include <dlfcn.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "console.hpp"
#include "jix_viz.h"
#include "jixcl.hpp"

extern char **environ;

namespace jixcl {

namespace con = jix::console;

namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string text_of(const void *data) { return data ? static_cast<const char *>(data) : ""; }

// Reads a line with the editor under the prompt, and puts the prompt of the
// current session back afterwards.
std::string read_line_with_prompt(const std::string &prompt) {
  con::SetConsolePrompt(prompt);
  const int r = con::ReadConsoleLine();
  std::string line = r == con::kLineRead ? con::console_state().line : std::string();
  con::SetConsolePrompt(CurrentPrompt());
  return line;
}

// Text output of a session: its last line end, and what follows, is cut off.
void text_output(ConsoleSession *s, const void *data) {
  std::string text = text_of(data);
  if (text.empty()) return;
  size_t cut = text.rfind('\n');
  if (cut == std::string::npos) cut = text.rfind('\r');
  const bool line_end = cut != std::string::npos;
  if (line_end) text.resize(cut);
  if (!text.empty() && s && s->busy) {
    // The first output of a running command takes the place of the prompt
    // and of what was being typed.
    if (!s->output_shown && !con::console_state().piped) con::WipeInputLine(con::WipeFrom::kColumnZero);
    s->output_shown = true;
  }
  if (!line_end) {
    con::PrintText(text);
    return;
  }
  con::PrintLine(text);
  if (s && s->id == 0 && state().current == 0 && con::console_state().line_input_active) con::InterruptLineInput();
}

// A session that is not session 0 has gone: session 0 takes its place as
// the current one when it was current.
void lost_session(ConsoleSession &s, const char *format) {
  MakeCurrent(0);
  con::InterruptLineInput();
  con::PrintLineFormatted(format, static_cast<int>(s.id));
  pause_ms(10);
  s.ended = true;
}

// Session 0 has gone: jixcl ends with it, after a moment for the session's
// last words to reach the screen; a notice, when given, says so first.
[[noreturn]] void end_with_session_zero(std::unique_lock<std::recursive_mutex> &lock, const char *notice = nullptr) {
  lock.unlock();
  con::InterruptLineInput();
  if (notice) con::PrintLineFormatted(notice, 0);
  pause_ms(1000);
  EndProcess(StatusOfLostSession());
}

}  // namespace

namespace {
bool g_mode_saved = false;
termios g_mode{};
}  // namespace

void SaveTerminalMode() { g_mode_saved = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_mode) == 0; }

void RestoreTerminalMode() {
  if (g_mode_saved) tcsetattr(STDIN_FILENO, TCSANOW, &g_mode);
}

// A session 0 that ended without its EXIT (it died, or is about to) ends
// jixcl with status 0; one that ran EXIT while a command was under way, with
// EXIT's status.
int StatusOfLostSession() { return state().exit_status.value_or(0); }

void EndProcess(int status) {
  // The editor's key-at-a-time mode belongs to the input thread, which is
  // left behind: the terminal gets the mode it had when jixcl started.
  RestoreTerminalMode();
  // No exit handler runs either: the shared-memory objects of the sessions
  // are removed here, as the library that made them would at exit.
  if (void *ipc = dlopen("libjix_ipcclient.so", RTLD_NOW | RTLD_NOLOAD))
    if (auto remove = reinterpret_cast<void (*)()>(dlsym(ipc, "JIX_IPCClientRemoveMadeObjects"))) remove();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

int32_t InteractiveCallback(int32_t cookie, int32_t code, const void *data, void *) {
  State &st = state();
  Bridge &b = st.bridge;
  std::unique_lock<std::recursive_mutex> lock(st.lock);
  ConsoleSession *s = FindSessionByCookie(cookie);
  const bool current = s && s->id == st.current;
  const auto *body = static_cast<const JIX_VIZ_RESPONSE_BODY *>(data);
  switch (code) {
    case JIX_VIZ_RESP_EXIT_DONE: {
      if (!s) break;
      const int status = body ? body->exit_done.status : 0;
      if (s->id == 0) {
        st.exit_status = status;
        s->ended = true;
        const bool busy = s->busy;
        lock.unlock();
        if (!busy) EndProcess(status);
        con::InterruptLineInput();
        break;
      }
      if (current) {
        con::WipeInputLine(con::WipeFrom::kLineStart);
        con::InterruptLineInput();
        MakeCurrent(0);
      }
      s->ended = true;
      break;
    }
    case JIX_VIZ_RESP_READ_IO_LINE:
      b.ix->AnswerReadIOLine(cookie, current ? read_line_with_prompt(text_of(data)).c_str() : "");
      break;
    case JIX_VIZ_RESP_READ_PROG_LINE:
      b.ix->AnswerReadProgramLine(cookie, current ? read_line_with_prompt("- ").c_str() : "end");
      break;
    case JIX_VIZ_RESP_PROMPT_CHANGE:
      if (s && !text_of(data).empty()) s->prompt = text_of(data).substr(0, kPromptCapacity);
      break;
    case JIX_VIZ_RESP_GET_KBRD:
      b.ix->AnswerGetKeyboard(cookie, current ? con::ReadConsoleKey(body && body->get_kbrd.wait).c_str() : "");
      break;
    case JIX_VIZ_RESP_DEATH_HINT:
      if (!s) break;
      if (s->id == 0) end_with_session_zero(lock);
      if (!s->one_shot) lost_session(*s, "JIX session %d is about to die.\n");
      s->ended = true;
      break;
    case JIX_VIZ_RESP_RESET_CONFIRM: b.ix->AnswerResetSessionConfirm(cookie, 1); break;
    case JIX_VIZ_RESP_MODAL_MSG:
      con::PrintLine(
          body ? std::string(body->modal_msg.text, strnlen(body->modal_msg.text, sizeof body->modal_msg.text))
               : std::string());
      b.ix->AnswerModalMessage(cookie);
      break;
    case JIX_VIZ_RESP_OPEN_FILE:
    case JIX_VIZ_RESP_COMPILER_OPEN_FILE:
      if (!text_of(data).empty()) {
        st.request_path = text_of(data);
        (code == JIX_VIZ_RESP_OPEN_FILE ? st.open_requested : st.compiler_opened) = true;
      }
      break;
    case JIX_VIZ_RESP_HELP_TOPIC: StartHelpViewer(text_of(data)); break;
    case JIX_VIZ_RESP_NOTIFY: {
      if (!body || !body->notify.name || strcasecmp(body->notify.name, "JIXExecute") != 0) break;
      const JIX_VARIABLE &v = body->notify.value1;
      ConsoleSession *cur = CurrentSession();
      if (v.type != JIX_TYP_STRING || (v.flags & JIX_VAR_ARRAY) || !cur) break;
      const std::string statement = v.value.str.slen > 0 && v.value.str.s
                                        ? std::string(v.value.str.s, static_cast<size_t>(v.value.str.slen))
                                        : "";
      con::PrintLine(statement);
      con::InterruptLineInput();
      AddToHistory(statement);
      int32_t command = 0;
      b.AcmExecuteString(cur->cookie, statement.c_str(), &command);
      break;
    }
    case 0xA0000:  // text output
      text_output(s, data);
      break;
    case 0xADEAD:  // the connection to the session's server is broken
      if (!s) break;
      // A session 0 that ran EXIT has ended, not died: its server went.
      if (s->id == 0) end_with_session_zero(lock, st.exit_status ? nullptr : "JIX session %d has died.\n");
      lost_session(*s, "JIX session %d has died.\n");
      break;
    default: break;
  }
  return 0;
}

void CmdDoneCallback(int32_t, int32_t, int32_t, int32_t, const char *, void *user) {
  auto *s = static_cast<ConsoleSession *>(user);
  bool ended;
  {
    std::lock_guard<std::recursive_mutex> g(state().lock);
    if (con::console_state().line_input_active && s->output_shown) con::InterruptLineInput();
    s->command = 0;
    s->busy = false;
    s->output_shown = false;
    s->busy_text.clear();
    ended = s->ended;
  }
  if (ended) {
    pause_ms(150);
    con::InterruptLineInput();
  }
}

namespace {

// Opens a path with the desktop's program for it: xdg-open with the path as
// its one argument, no shell between.
void open_with_desktop(const std::string &path) {
  char *argv[] = {const_cast<char *>("xdg-open"), const_cast<char *>(path.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0) waitpid(pid, nullptr, 0);
}

}  // namespace

void ServeFileRequest() {
  State &st = state();
  std::string path;
  bool open = false;
  {
    std::lock_guard<std::recursive_mutex> g(st.lock);
    open = st.open_requested && !st.compiler_opened && !st.request_path.empty();
    if (open) path = st.request_path;
    st.open_requested = st.compiler_opened = false;
  }
  if (!open) return;
  // The thread takes its copy of the path and says so; jixcl waits for that
  // (at most 2.5 s), not for the program.
  struct Copied {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  auto copied = std::make_shared<Copied>();
  try {
    std::thread([copied, path] {
      const std::string mine = path;
      {
        std::lock_guard<std::mutex> g(copied->m);
        copied->done = true;
      }
      copied->cv.notify_all();
      open_with_desktop(mine);
    }).detach();
  } catch (const std::system_error &e) {
    // No thread to spare: the desktop program is not started.
    con::PrintLine("Unable to open " + path + ": " + e.what());
    return;
  }
  std::unique_lock<std::mutex> g(copied->m);
  copied->cv.wait_for(g, std::chrono::milliseconds(2500), [&] { return copied->done; });
}

}  // namespace jixcl
