// The editor's history sources (see history.hpp).
#include "history.hpp"

#include <cstdlib>

#include "jix_export.h"

namespace jix::console {
namespace {

// The decimal number of a recall by number ("  12 "); 0 when the text is
// not one.
long recall_number(const std::string &text) {
  const char *p = text.c_str();
  char *end = nullptr;
  long n = std::strtol(p, &end, 10);
  if (end == p) return 0;
  while (*end == ' ' || *end == '\t') end++;
  return *end ? 0 : n;
}

// A recalled command without its time stamp: the recall buffer keeps the
// stamp after a zero byte inside slen, so the command ends at the first zero
// (not at slen, as the shared string_text would read it).
std::string command_text(const JIX_STRING *s) { return s && s->slen && s->s ? std::string(s->s) : std::string(); }

}  // namespace

void ListHistory::add(const std::string &line) {
  lines_.push_back(line);
  position_ = lines_.size();
}

void ListHistory::clear() {
  lines_.clear();
  position_ = 0;
}

void ListHistory::rewind() { position_ = lines_.size(); }

std::optional<std::string> ListHistory::older() {
  if (lines_.empty()) return std::nullopt;
  if (position_ > 0) position_--;
  return lines_[position_];
}

std::string ListHistory::newer() {
  if (position_ < lines_.size()) position_++;
  return position_ < lines_.size() ? lines_[position_] : std::string();
}

std::vector<std::string> ListHistory::entries() { return lines_; }

std::optional<std::string> ListHistory::find(bool by_text, const std::string &text) {
  if (by_text) {
    for (size_t i = lines_.size(); i-- > 0;)
      if (lines_[i].find(text) != std::string::npos) return lines_[i];
    return std::nullopt;
  }
  long n = recall_number(text);
  if (n < 1 || static_cast<size_t>(n) > lines_.size()) return std::nullopt;
  return lines_[lines_.size() - static_cast<size_t>(n)];
}

// The recall buffer is made on its first use, which also loads the history
// file: the first line read must already see the lines of earlier sessions.
void RecallBufferHistory::rewind() {
  if (JIX_RbufGetState()->size == 0) JIX_Deltmp(JIX_RbufGetCommands(0));
  JIX_RbufReset();
}

std::optional<std::string> RecallBufferHistory::older() {
  if (JIX_STRING *s = JIX_RbufRecall(-1)) return command_text(s);
  // At the oldest command: it stays on the line, as does an empty line
  // with nothing to recall.
  return std::nullopt;
}

std::string RecallBufferHistory::newer() { return command_text(JIX_RbufRecall(1)); }

std::vector<std::string> RecallBufferHistory::entries() {
  const JIX_RBUF_STATE *state = JIX_RbufGetState();
  std::vector<std::string> out;
  for (int k = 0; k < state->size; k++) {
    const JIX_STRING &slot = state->slots[(state->next + k) % state->size];
    if (slot.slen) out.push_back(command_text(&slot));
  }
  return out;
}

std::optional<std::string> RecallBufferHistory::find(bool by_text, const std::string &text) {
  if (JIX_STRING *s = JIX_RbufFind(by_text ? 1 : 0, text.c_str())) return command_text(s);
  return std::nullopt;  // the recall buffer has said why
}

}  // namespace jix::console
