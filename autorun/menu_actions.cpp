// The disc menu's actions (see menu_actions.hpp).
#include "menu_actions.hpp"

#include <spawn.h>
#include <strings.h>

#include <cstring>

extern char **environ;

namespace autorun {

std::vector<std::string> SplitCommand(const std::string &command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

std::string SpawnLauncher::Start(const std::vector<std::string> &words) {
  if (words.empty() || words[0].empty()) return "the command is empty";
  std::vector<char *> argv;
  for (const std::string &w : words) argv.push_back(const_cast<char *>(w.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  return rc == 0 ? std::string() : std::string(strerror(rc));
}

ActionOutcome RunAction(const std::string &action, Launcher &launcher) {
  ActionOutcome outcome;
  std::string word = action;
  while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.pop_back();
  while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.erase(0, 1);
  if (strcasecmp(word.c_str(), "exit") == 0) return outcome;
  // The command as written: on this system the case of a file name matters.
  const std::string why = launcher.Start(SplitCommand(action));
  if (!why.empty()) {
    outcome.failed = true;
    outcome.message = "Could not start \"" + action + "\": " + why;
  }
  return outcome;
}

}  // namespace autorun
