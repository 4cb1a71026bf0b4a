// jixcl: start-up, the main loop and the input thread, the interrupt key,
// and shutdown.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "console.hpp"
#include "jixcl.hpp"

namespace jixcl {

namespace con = jix::console;

namespace {

// ---- The interrupt key -----------------------------------------------------
//
// The handler only writes to a pipe; the control thread aborts the current
// session's statement and ends the line being read.

int g_interrupt_pipe[2] = {-1, -1};

void on_interrupt(int) {
  const char byte = 1;
  if (write(g_interrupt_pipe[1], &byte, 1) < 0) {
  }
}

void control_thread() {
  char byte;
  while (read(g_interrupt_pipe[0], &byte, 1) == 1) {
    int32_t cookie = 0;
    if (ConsoleSession *s = CurrentSession()) cookie = s->cookie;
    if (cookie > 0) state().bridge.ix->Abort(cookie);
    con::console_state().cancelled = true;
    con::InterruptLineInput();
  }
}

bool install_interrupt_handler() {
  if (pipe2(g_interrupt_pipe, O_CLOEXEC) != 0) return false;
  // The thread that serves the handler's bytes first: without it the key
  // keeps its default action.
  try {
    std::thread(control_thread).detach();
  } catch (const std::system_error &) {
    close(g_interrupt_pipe[0]);
    close(g_interrupt_pipe[1]);
    g_interrupt_pipe[0] = g_interrupt_pipe[1] = -1;
    return false;
  }
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  return true;
}

// ---- The input thread ------------------------------------------------------

void input_thread() {
  Handover &h = state().handover;
  {
    std::unique_lock<std::mutex> g(h.m);
    h.cv.wait(g, [&] { return h.start; });
  }
  while (!h.stop) {
    con::SetConsolePrompt(CurrentPrompt());
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const int r = con::ReadConsoleLine();
    std::unique_lock<std::mutex> g(h.m);
    h.result = r;
    h.line = con::console_state().line;
    h.line_ready = true;
    if (r == con::kInputEnded) {
      h.cv.notify_all();
      return;
    }
    h.go_on = false;
    h.cv.notify_all();
    h.cv.wait(g, [&] { return h.go_on || h.stop; });
  }
}

// ---- Start-up ---------------------------------------------------------------

std::string current_directory() {
  std::vector<char> buffer(PATH_MAX + 1);
  return getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
}

// Session 0 from jixcl's own arguments; false after its message.
bool start_session_zero(const std::vector<std::string> &arguments) {
  Bridge &b = state().bridge;
  const int bitness = ApplyArchitectureAndArguments(arguments);
  if (b.Initialize(&b.options) != 0 || !b.options.interface_out) {
    con::PrintLine("Failed to initialize required libraries.");
    return false;
  }
  b.ix = static_cast<IJIXInteractive *>(b.options.interface_out);
  ConsoleSession &s = MakeRecord(0, bitness);
  s.cookie = b.ix->CreateJIXInstance(s.name.c_str(), &b.options);
  bool started = false;
  if (s.cookie > 0) {
    b.ix->RegisterInteractiveCallback(s.cookie, InteractiveCallback, nullptr);
    b.AcmRegisterCmdDone(s.cookie, CmdDoneCallback, &s);
    started = b.ix->StartJIXInstance(s.cookie) == 0;
  }
  if (!started) {
    const char *why = b.ix->GetLastError(nullptr);
    con::PrintLineFormatted("Failed to initialize JIX instance: %s", why ? why : "");
    return false;
  }
  MakeCurrent(0);
  b.ix->BeginTransaction(s.cookie);
  int32_t count = 0;
  char **lines = b.ix->GetRecallHistory(s.cookie, 0, &count);
  if (lines && count > 0) SeedHistory(lines, count);
  b.EndTransaction(s.cookie);
  // The session starts in the folder jixcl was started in.
  const std::string here = current_directory();
  if (b.ix->BeginTransaction(s.cookie) != kBusy) {
    b.ix->SilentExecuteString(s.cookie, ChangeDirectoryStatement(here).c_str(), nullptr);
    b.ix->EndTransaction(s.cookie);
  }
  return true;
}

void shutdown() {
  State &st = state();
  Bridge &b = st.bridge;
  if (b.library.IsLoaded() && b.ix) {
    // Every session ends with its process (the bridge layer's release
    // leaves the processes of wrappers still registered, and their handles),
    // session 0 last.
    std::vector<ConsoleSession *> others;
    {
      std::lock_guard<std::recursive_mutex> g(st.lock);
      for (auto &s : st.sessions)
        if (s->id != 0) others.push_back(s.get());
    }
    for (ConsoleSession *s : others) RemoveSession(s, true);
    if (ConsoleSession *s = FindSession(0)) RemoveSession(s, true);
    b.Release();
  }
  UnloadBridge();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  st.sessions.clear();
}

// ---- The main loop ----------------------------------------------------------

void main_loop() {
  State &st = state();
  Handover &h = st.handover;
  {
    std::lock_guard<std::mutex> g(h.m);
    h.start = true;
  }
  h.cv.notify_all();
  for (;;) {
    int result;
    std::string line;
    {
      std::unique_lock<std::mutex> g(h.m);
      h.cv.wait(g, [&] { return h.line_ready; });
      h.line_ready = false;
      result = h.result;
      line = h.line;
    }
    ConsoleSession *current = CurrentSession();
    if (result == con::kLineRead) {
      AddToHistory(line);
      if (!HandlePseudoCommand(line) && current) RunStatement(*current, line);
    } else if (result == con::kLineCancelled) {
      if (current && st.bridge.ix->Abort(current->cookie) >= 0) con::PrintLine("");
    }
    RemoveEndedSessions();
    ServeFileRequest();
    ConsoleSession *zero = FindSession(0);
    const bool zero_ended = !zero || zero->ended;
    if (zero_ended ||
        (result != con::kLineRead && result != con::kLineCancelled && result != con::kLineInterrupted)) {
      std::lock_guard<std::mutex> g(h.m);
      h.stop = true;
      h.go_on = true;
      h.cv.notify_all();
      break;
    }
    {
      std::lock_guard<std::mutex> g(h.m);
      h.go_on = true;
    }
    h.cv.notify_all();
  }
}

}  // namespace

}  // namespace jixcl

int main(int argc, char **argv) {
  using namespace jixcl;
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  signal(SIGPIPE, SIG_IGN);
  SaveTerminalMode();
  const bool handler = install_interrupt_handler();
  if (isatty(STDOUT_FILENO)) std::fputs("\033]0;JIX\007", stdout);  // the terminal's title
  con::SetUpConsole(STDIN_FILENO, STDOUT_FILENO);
  // Lines are taken whole, however long: a statement is never run cut.
  con::console_state().max_length = std::string::npos;
  if (!handler) {
    con::PrintLine("Failed to initialize internal data objects.");
    return -1;
  }
  if (!LoadBridge()) {
    con::PrintLine("Failed to load required libraries.  Ensure JIX is correctly installed.");
    return -1;
  }
  std::thread input;
  try {
    input = std::thread(input_thread);
  } catch (const std::system_error &) {
    con::PrintLine("Failed to initialize internal data objects.");
    return -1;
  }
  Bridge &b = state().bridge;
  b.options.flags = JIX_BML_OPT_CONTROL;
  b.options.control = JIX_BML_CONTROL_INTERACTIVE;
  if (!b.own_dir.empty()) {
    b.options.flags |= JIX_BML_OPT_CLIENT_DIR | JIX_BML_OPT_SERVER_DIR;
    b.options.client_dir = b.own_dir.c_str();
    b.options.server_dir = b.own_dir.c_str();
  }
  int status = 0;
  if (!start_session_zero(std::vector<std::string>(argv + 1, argv + argc))) {
    status = -1;
  } else {
    main_loop();
    if (state().exit_status) status = *state().exit_status;
  }
  Handover &h = state().handover;
  {
    std::lock_guard<std::mutex> g(h.m);
    h.stop = true;
    h.start = true;
    h.go_on = true;
  }
  h.cv.notify_all();
  con::InterruptLineInput();
  if (input.joinable()) input.join();
  shutdown();
  return status;
}
