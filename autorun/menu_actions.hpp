// The disc menu's actions: the word "exit" (in any case) only ends the
// menu; anything else is a command line, started as written, split into
// its program and arguments at blanks with double quotes grouping (no
// shell sees it). The menu does not wait for the command.
#pragma once

#include <string>
#include <vector>

namespace autorun {

// A command line's words: blanks separate them, double quotes group blanks
// into a word and are not part of it.
std::vector<std::string> SplitCommand(const std::string &command);

// What starts a command: the words of its line; the system's reason when
// it cannot be started, empty when it was.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual std::string Start(const std::vector<std::string> &words) = 0;
};

// posix_spawnp of the program, searched along PATH.
class SpawnLauncher final : public Launcher {
 public:
  std::string Start(const std::vector<std::string> &words) override;
};

struct ActionOutcome {
  bool failed = false;
  std::string message;  // the text of the error box when the command could not be started
};

// Runs an action; the menu ends afterwards in every case.
ActionOutcome RunAction(const std::string &action, Launcher &launcher);

}  // namespace autorun
