// The lines the console line editor browses with Up and Down, completes
// with Tab and recalls by number or text. The editor sees them only through
// this interface: a front end with its own list uses ListHistory, the jix
// program the core's command recall buffer (RecallBufferHistory).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace jix::console {

class ConsoleHistory {
 public:
  virtual ~ConsoleHistory() = default;
  // Back to the newer end, past the newest entry: done before every line.
  virtual void rewind() = 0;
  // One entry back; nothing when there is no entry at all (the line stays).
  virtual std::optional<std::string> older() = 0;
  // One entry forward; past the newest entry an empty text.
  virtual std::string newer() = 0;
  // The entries, oldest first.
  virtual std::vector<std::string> entries() = 0;
  // The newest entry that contains text (by_text), or the entry numbered by
  // text counting 1 as the newest; nothing when none.
  virtual std::optional<std::string> find(bool by_text, const std::string &text) = 0;
};

// A list of the front end's own: owned copies of lines, oldest first, and
// the browsing position (0 .. count).
class ListHistory : public ConsoleHistory {
 public:
  void add(const std::string &line);
  void clear();
  void rewind() override;
  std::optional<std::string> older() override;
  std::string newer() override;
  std::vector<std::string> entries() override;
  std::optional<std::string> find(bool by_text, const std::string &text) override;

 private:
  std::vector<std::string> lines_;
  size_t position_ = 0;
};

// The core's command recall buffer, which keeps the lines that the core
// reads (and the history file between sessions).
class RecallBufferHistory : public ConsoleHistory {
 public:
  void rewind() override;
  std::optional<std::string> older() override;
  std::string newer() override;
  std::vector<std::string> entries() override;
  std::optional<std::string> find(bool by_text, const std::string &text) override;
};

}  // namespace jix::console
