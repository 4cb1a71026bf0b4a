// The session table, creating and removing sessions, and running
// statements in them.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "console.hpp"
#include "jixcl.hpp"
#include "runtime/messages/msg_texts.hpp"

namespace jixcl {

using jix::console::PrintLineFormatted;

State &state() {
  static State s;
  return s;
}

ConsoleSession *FindSession(int32_t id) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  for (auto &s : state().sessions)
    if (s->id == id) return s.get();
  return nullptr;
}

ConsoleSession *FindSessionByCookie(int32_t cookie) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  for (auto &s : state().sessions)
    if (s->cookie == cookie && cookie > 0) return s.get();
  return nullptr;
}

ConsoleSession *CurrentSession() {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  return state().current < 0 ? nullptr : FindSession(state().current);
}

void MakeCurrent(int32_t id) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  state().current = id;
}

int ApplyArchitectureAndArguments(const std::vector<std::string> &words) {
  Bridge &b = state().bridge;
  JIX_BML_OPTIONS &o = b.options;
  size_t first = 0;
  int bitness = kDefaultBitness;
  if (!words.empty() && (words[0] == "-32" || words[0] == "-64")) {
    // The bridge layer finds the core of that architecture itself.
    bitness = words[0] == "-32" ? 32 : 64;
    b.arch = words[0];
    o.flags &= ~static_cast<uint32_t>(JIX_BML_OPT_CLIENT_DIR | JIX_BML_OPT_SERVER_DIR);
    o.client_dir = nullptr;
    o.server_dir = nullptr;
    first = 1;
  } else if (!b.arch.empty()) {
    bitness = b.arch.find("32") != std::string::npos ? 32 : 64;
  } else {
    b.arch = std::string("-").append(std::to_string(kDefaultBitness));
  }
  o.flags |= JIX_BML_OPT_ARCH;
  o.arch = b.arch.c_str();
  b.args.assign(words.begin() + static_cast<std::ptrdiff_t>(first), words.end());
  b.argv.clear();
  for (std::string &a : b.args) b.argv.push_back(a.data());
  b.argv.push_back(nullptr);
  if (b.args.empty()) {
    o.flags &= ~static_cast<uint32_t>(JIX_BML_OPT_ARGS);
    o.argc = 0;
    o.argv = nullptr;
  } else {
    o.flags |= JIX_BML_OPT_ARGS;
    o.argc = static_cast<int32_t>(b.args.size());
    o.argv = b.argv.data();
  }
  return bitness;
}

ConsoleSession &MakeRecord(int32_t id, int bitness) {
  State &st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  auto s = std::make_unique<ConsoleSession>();
  s->id = id;
  s->bitness = bitness;
  char name[256];
  std::snprintf(name, sizeof name, "JIXCL$%d$%d$%d$%d", static_cast<int>(getpid()), st.counter++, bitness,
                static_cast<int>(id));
  s->name = name;
  st.sessions.push_back(std::move(s));
  return *st.sessions.back();
}

void RemoveSession(ConsoleSession *s, bool destroy_process) {
  State &st = state();
  Bridge &b = st.bridge;
  if (s->cookie > 0) {
    b.AcmUnregisterCmdDone(s->cookie);
    b.ix->UnregisterInteractiveCallback(s->cookie);
    if (destroy_process) b.ix->DestroyJIXProcess(s->cookie);
  }
  std::lock_guard<std::recursive_mutex> g(st.lock);
  st.sessions.erase(std::remove_if(st.sessions.begin(), st.sessions.end(),
                                   [&](const std::unique_ptr<ConsoleSession> &p) { return p.get() == s; }),
                    st.sessions.end());
}

bool CreateSession(int32_t id, const std::vector<std::string> &words) {
  Bridge &b = state().bridge;
  if (FindSession(id)) return false;
  const int bitness = ApplyArchitectureAndArguments(words);
  ConsoleSession &s = MakeRecord(id, bitness);
  s.cookie = b.ix->CreateJIXInstance(s.name.c_str(), &b.options);
  bool made = s.cookie > 0;
  bool started = false;
  if (made) {
    b.ix->RegisterInteractiveCallback(s.cookie, InteractiveCallback, nullptr);
    s.one_shot = std::any_of(words.begin(), words.end(),
                             [](const std::string &w) { return strcasecmp(w.c_str(), "-e") == 0; });
    started = b.ix->StartJIXInstance(s.cookie) == 0;
    if (started) b.AcmRegisterCmdDone(s.cookie, CmdDoneCallback, &s);
  }
  if (started) return true;
  const bool one_shot = s.one_shot;
  if (!one_shot) {
    b.ix->GetLastError(nullptr);
    PrintLineFormatted("Failed to create JIX session ID: %d", static_cast<int>(id));
  }
  if (!made) s.cookie = 0;
  RemoveSession(&s, made);
  return false;
}

void RemoveEndedSessions() {
  std::vector<ConsoleSession *> ended;
  {
    std::lock_guard<std::recursive_mutex> g(state().lock);
    for (auto &s : state().sessions)
      if (s->id != 0 && s->ended) ended.push_back(s.get());
  }
  for (ConsoleSession *s : ended) RemoveSession(s, true);
}

void TellTerminalSize(ConsoleSession &s, int piped_columns) {
  int columns = piped_columns, lines = 80;
  if (!jix::console::console_state().piped) jix::console::ConsoleSize(columns, lines);
  if (columns == s.columns && lines == s.lines) return;
  if (state().bridge.ix->SetTTYDims(s.cookie, lines, columns) == 0) {
    s.columns = columns;
    s.lines = lines;
  }
}

namespace {

bool too_long(const std::string &statement) {
  if (statement.size() <= kLongestStatement) return false;
  // The core's own refusal (JIX_M_LINE_NOTRUN), in the same words.
  const size_t length = std::min(statement.size(), static_cast<size_t>(INT_MAX));
  PrintLineFormatted("%% " JIX_MSG_TEXT_LINE_NOTRUN, static_cast<int>(length), static_cast<int>(kLongestStatement));
  return true;
}

}  // namespace

void RunStatement(ConsoleSession &s, const std::string &statement) {
  if (too_long(statement)) return;
  Bridge &b = state().bridge;
  if (b.ix->BeginTransaction(s.cookie) == kBusy) {
    PrintLineFormatted("JIX session %d is busy.", static_cast<int>(s.id));
    return;
  }
  TellTerminalSize(s, 120);
  b.ix->ExecuteString(s.cookie, statement.c_str(), nullptr);
  b.ix->EndTransaction(s.cookie);
}

std::string BusyText(const std::string &statement) {
  return statement.size() < 36 ? statement : statement.substr(0, 36) + "...";
}

void StartAsyncStatement(ConsoleSession &s, const std::string &statement) {
  if (too_long(statement)) return;
  Bridge &b = state().bridge;
  if (b.BeginTransaction(s.cookie) == kBusy) {
    PrintLineFormatted("JIX session %d is busy.", static_cast<int>(s.id));
    return;
  }
  b.EndTransaction(s.cookie);
  TellTerminalSize(s, 1024);
  {
    std::lock_guard<std::recursive_mutex> g(state().lock);
    s.command = 0;
    s.output_shown = false;
    s.busy = true;
    s.busy_text = BusyText(statement);
  }
  if (b.AcmExecuteString(s.cookie, statement.c_str(), &s.command) == kBusy) {
    {
      std::lock_guard<std::recursive_mutex> g(state().lock);
      s.busy = false;
      s.busy_text.clear();
    }
    PrintLineFormatted("JIX session %d is busy.", static_cast<int>(s.id));
  }
}

std::string ChangeDirectoryStatement(const std::string &directory) {
  std::string quoted;
  for (char c : directory) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return "cd, '" + quoted + "'";
}

}  // namespace jixcl
