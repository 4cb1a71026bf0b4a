// Pseudo commands (lines beginning with a colon), jixcl's line history, the
// prompt of the current session and the help viewer.
#include <ctype.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bml_locate.hpp"
#include "console.hpp"
#include "jixcl.hpp"

extern char **environ;

namespace jixcl {

namespace con = jix::console;

namespace {

constexpr int32_t kLargestId = 2147483647;

// The list the editor browses, owned by the editor's state.
con::ListHistory *g_history = nullptr;

con::ListHistory &history() {
  if (!g_history) {
    auto list = std::make_unique<con::ListHistory>();
    g_history = list.get();
    con::SetConsoleHistory(std::move(list));
  }
  return *g_history;
}

std::string strip(const std::string &s) {
  const char *blanks = " \t\r\n";
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

std::vector<std::string> split(const std::string &s, const char *separators) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    i = s.find_first_not_of(separators, i);
    if (i == std::string::npos) break;
    const size_t end = s.find_first_of(separators, i);
    words.push_back(s.substr(i, end == std::string::npos ? std::string::npos : end - i));
    i = end == std::string::npos ? s.size() : end;
  }
  return words;
}

bool digits_only(const std::string &s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The word is the start of the name, in any case.
bool abbreviates(const std::string &word, const char *name) {
  return !word.empty() && word.size() <= std::strlen(name) && strncasecmp(word.c_str(), name, word.size()) == 0;
}

void list_sessions(bool details) {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  if (!details) {
    if (state().sessions.empty()) {
      con::PrintLine("Error collecting session IDs");
      return;
    }
    std::string ids;
    for (auto &s : state().sessions) ids += std::to_string(s->id) + "  ";
    con::PrintLine(ids);
    return;
  }
  for (auto &s : state().sessions) {
    const int bits = s->bitness == 32 ? 32 : 64;
    if (s->busy)
      con::PrintLineFormatted("%-12d     %d-bit    busy: %s", static_cast<int>(s->id), bits, s->busy_text.c_str());
    else
      con::PrintLineFormatted("%-12d     %d-bit    idle", static_cast<int>(s->id), bits);
  }
}

// ":history" with its words: /CLEAR, an index, or nothing (the listing).
int history_command(const std::string &rest, std::string &line) {
  bool clear = false;
  long index = -1;
  const std::vector<std::string> words = split(rest, " ,");
  for (const std::string &w : words) {
    if (strcasecmp(w.c_str(), "/CLEAR") == 0)
      clear = true;
    else if (digits_only(w))
      index = w.size() > 9 ? LONG_MAX : std::stol(w);
  }
  if (clear) {
    if (ConsoleSession *s = CurrentSession()) state().bridge.ix->ClearRecallHistory(s->cookie);
    ClearHistory();
    return 1;
  }
  if (index < 0) {
    if (!words.empty())
      con::ConsoleWriteLine("Invalid keyword(s) for pseudo command.", true);
    else
      ListHistory();
    return 1;
  }
  con::ConsoleState &cs = con::console_state();
  if (!cs.piped) {
    std::lock_guard<std::recursive_mutex> g(cs.lock);
    cs.pending_recall = index > INT_MAX ? INT_MAX : static_cast<int>(index);
    return 1;
  }
  // Piped: the entry runs as the statement, shown after the prompt. An
  // index outside the history leaves the pseudo command itself.
  const std::vector<std::string> entries = history().entries();
  if (static_cast<size_t>(index) < entries.size()) {
    line = entries[static_cast<size_t>(index)];
    con::PrintLine(CurrentPrompt() + line);
  }
  return 0;
}

int session_command(const std::string &copy) {
  const std::vector<std::string> words = split(copy, " \t");
  const std::string &first = words[0];
  if (first.size() < 2 || !digits_only(first.substr(1))) return 0;
  const std::string number = first.substr(1);
  if (number.size() > 10 || std::stoll(number) >= kLargestId) {
    con::PrintLineFormatted("Session ID too large.  Acceptable Range: 0 < ID < %d", kLargestId);
    return 1;
  }
  const int32_t id = static_cast<int32_t>(std::stoll(number));
  ConsoleSession *s = FindSession(id);
  const std::string next = words.size() > 1 ? words[1] : std::string();
  const bool jix_word = strcasecmp(next.c_str(), "JIX") == 0;
  if (!s) {
    if (next.empty()) {
      con::PrintLineFormatted("Cannot switch to non-existent JIX session ID: %d", static_cast<int>(id));
    } else if (!jix_word) {
      con::PrintLineFormatted("Cannot issue command to non-existent JIX session ID: %d", static_cast<int>(id));
    } else {
      const std::vector<std::string> args(words.begin() + 2, words.end());
      const size_t arch = !args.empty() && (args[0] == "-32" || args[0] == "-64") ? 1 : 0;
      if (args.size() - arch > static_cast<size_t>(kMaxSessionArgs)) {
        con::PrintLineFormatted("Too many JIX command line args.  Maximum is %d.", kMaxSessionArgs);
        con::PrintLine("JIX session not created.");
      } else if (CreateSession(id, args)) {
        MakeCurrent(id);
      }
    }
    return 1;
  }
  if (next.empty())
    MakeCurrent(id);
  else if (jix_word)
    con::PrintLineFormatted("JIX session %d already exists.", static_cast<int>(id));
  else
    StartAsyncStatement(*s, strip(copy.substr(first.size())));
  return 1;
}

}  // namespace

int HandlePseudoCommand(std::string &line) {
  if (line.empty()) return 1;
  if (line[0] != ':') return 0;
  const std::string copy = strip(line);
  if (copy == ":") {
    list_sessions(false);
    return 1;
  }
  if (copy == "::") {
    list_sessions(true);
    return 1;
  }
  if (copy.size() > 1 && isalpha(static_cast<unsigned char>(copy[1]))) {
    const size_t end = copy.find_first_of(" ,", 1);
    const std::string word = copy.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    const char letter = static_cast<char>(tolower(static_cast<unsigned char>(word[0])));
    if (letter == 'c' && abbreviates(word, "cls")) {
      con::ClearConsoleScreen();
      return 1;
    }
    if (letter == 'h' && abbreviates(word, "history"))
      return history_command(end == std::string::npos ? std::string() : copy.substr(end + 1), line);
    if (letter == 'c' || letter == 'h')
      con::ConsoleWriteLine("Unknown pseudo command.", true);
    else
      con::PrintLine("Unknown pseudo command.");
    return 1;
  }
  return session_command(copy);
}

void AddToHistory(const std::string &line) {
  if (line.empty()) return;
  std::lock_guard<std::recursive_mutex> g(con::console_state().lock);
  con::ListHistory &h = history();
  // The newest entry alone, not a copy of them all for every line.
  const std::optional<std::string> newest = h.find(false, "1");
  if (!newest || *newest != line)
    h.add(line);
  else
    h.rewind();
}

void SeedHistory(char **lines, int32_t count) {
  std::lock_guard<std::recursive_mutex> g(con::console_state().lock);
  con::ListHistory &h = history();
  for (int32_t i = 0; lines && i < count; i++)
    if (lines[i]) h.add(lines[i]);
  h.rewind();
}

void ListHistory() {
  const std::vector<std::string> entries = history().entries();
  for (size_t i = 0; i < entries.size(); i++) con::ConsoleWriteLine(std::to_string(i) + ": " + entries[i], true);
}

void ClearHistory() {
  con::ConsoleState &cs = con::console_state();
  std::lock_guard<std::recursive_mutex> g(cs.lock);
  history().clear();
  cs.completion_restart = true;
}

std::string CurrentPrompt() {
  std::lock_guard<std::recursive_mutex> g(state().lock);
  ConsoleSession *s = CurrentSession();
  if (!s) return "JIX> ";
  if (s->id == 0) return s->prompt;
  return (std::to_string(s->id) + ":" + s->prompt).substr(0, kPromptCapacity);
}

std::string HelpDirectoryOf(const std::string &core_directory) {
  // Before the last path component named "bin" (not inside a name such as
  // /home/robin).
  const std::string &d = core_directory;
  for (size_t from = d.size(); from > 0;) {
    const size_t at = d.rfind("bin", from - 1);
    if (at == std::string::npos) break;
    if ((at == 0 || d[at - 1] == '/') && (at + 3 == d.size() || d[at + 3] == '/')) return d.substr(0, at) + "jixde";
    from = at;
  }
  return {};
}

void StartHelpViewer(const std::string &topic) {
  char core[4096] = {};
  if (!bml::JIX_BridgeFindCoreDirByBits(2, core, sizeof core) &&
      !bml::JIX_BridgeFindCoreDirByBits(1, core, sizeof core))
    return;
  const std::string directory = HelpDirectoryOf(core);
  if (directory.empty()) return;
  // The topic is one argument of the program: no shell sees it.
  std::string program = directory + "/jixhelp";
  std::vector<char *> argv{program.data()};
  std::string option = "-topic", text = topic;
  if (!topic.empty()) {
    argv.push_back(option.data());
    argv.push_back(text.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // jixcl does not wait for the viewer; its end is collected on the side
  // (without a thread for that, when jixcl ends).
  if (rc == 0) {
    try {
      std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    } catch (const std::system_error &) {
    }
  }
}

}  // namespace jixcl
