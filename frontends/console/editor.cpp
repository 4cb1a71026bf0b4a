// Reading a line with the console line editor (see console.hpp).
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console.hpp"
#include "draw.hpp"
#include "jix_export.h"
#include "keys.hpp"
#include "terminal.hpp"

namespace jix::console {
namespace {

// The characters that end a word for word movement and deletion.
constexpr std::string_view kWordBoundaries = " .->,[]()!@#$%^&*`~'\"/\\";

bool boundary(char c) { return kWordBoundaries.find(c) != std::string_view::npos; }

bool word_starts_at(const std::string &line, size_t i) {
  return i < line.size() && !boundary(line[i]) && (i == 0 || boundary(line[i - 1]));
}

// The start of the last word that begins before the cursor; without one,
// one character left.
size_t back_word(const std::string &line, size_t cursor) {
  for (size_t i = cursor; i-- > 0;)
    if (word_starts_at(line, i)) return i;
  return previous_char(line, cursor);
}

// The start of the next word after the cursor; without one, one character
// right (nothing at the line end).
size_t forward_word(const std::string &line, size_t cursor) {
  for (size_t i = cursor + 1; i < line.size(); i++)
    if (word_starts_at(line, i)) return i;
  return next_char(line, cursor);
}

// The longest start of text that fits in room bytes, cut at a character.
std::string fitting(const std::string &text, size_t room) {
  if (text.size() <= room) return text;
  size_t n = room;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
  return text.substr(0, n);
}

// The bytes of a read, one at a time, so that what is typed ahead of the
// line's end stays in the terminal's queue for the next read (or for a
// program that jix starts). While it waits it lets the state's lock go and
// writes what was drawn.
class Input : public ByteSource {
 public:
  Input(ConsoleState &s, std::unique_lock<std::recursive_mutex> &lock) : s_(s), lock_(lock) {}
  int next(int timeout_ms) override {
    if (!pending_.empty()) {
      int b = pending_.back();
      pending_.pop_back();
      return b;
    }
    // A byte already there is taken without writing the drawing first.
    if (term_wait(s_.input_fd, 0) == WaitResult::kInput) return read_byte();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeout_ms));
    for (;;) {
      flush(s_);
      int wait = -1;
      if (timeout_ms >= 0)
        wait = static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                   .count()));
      lock_.unlock();
      WaitResult r = term_wait(s_.input_fd, wait);
      lock_.lock();
      switch (r) {
        case WaitResult::kInput: return read_byte();
        case WaitResult::kWoken:
          woken_ = true;
          if (timeout_ms < 0) return kWoken;
          break;  // the rest of a key is still awaited
        case WaitResult::kEvents:
          events_ = true;
          if (timeout_ms < 0) return kWoken;
          break;  // the rest of a key is still awaited
        case WaitResult::kTimeout: return kNone;
        case WaitResult::kError: return kEnd;
      }
    }
  }
  void unread(int byte) override { pending_.push_back(byte); }
  bool take_woken() { return std::exchange(woken_, false); }
  bool take_events() { return std::exchange(events_, false); }

 private:
  int read_byte() {
    char c = 0;
    return term_read(s_.input_fd, &c, 1) == 1 ? static_cast<unsigned char>(c) : kEnd;
  }
  ConsoleState &s_;
  std::unique_lock<std::recursive_mutex> &lock_;
  std::vector<int> pending_;
  bool woken_ = false;
  bool events_ = false;
};

// The editor's work for one read.
class Editor {
 public:
  explicit Editor(ConsoleState &s) : s_(s) {}

  // The action of one key; a result code ends the read, -1 goes on.
  int act(const Key &key) {
    if (key.action != kActComplete) s_.completion_restart = true;
    switch (key.action) {
      case kActTyped: insert(key.text); break;
      case kActStartOfLine: move(0); break;
      case kActEndOfLine: move(s_.line.size()); break;
      case kActLeft: move(previous_char(s_.line, s_.cursor)); break;
      case kActRight: move(next_char(s_.line, s_.cursor)); break;
      case kActBackWord: move(back_word(s_.line, s_.cursor)); break;
      case kActForwardWord:
        if (s_.cursor < s_.line.size()) move(forward_word(s_.line, s_.cursor));
        break;
      case kActPrevious:
        if (auto older = s_.history->older()) ReplaceInputLine(*older);
        break;
      case kActNext: ReplaceInputLine(s_.history->newer()); break;
      case kActInsertToggle: toggle_insert(); break;
      case kActDeleteCurrent: erase(s_.cursor, next_char(s_.line, s_.cursor)); break;
      case kActDeleteBack: erase(previous_char(s_.line, s_.cursor), s_.cursor); break;
      case kActDeleteWord: erase(back_word(s_.line, s_.cursor), s_.cursor); break;
      case kActDeleteToEnd: erase(s_.cursor, s_.line.size()); break;
      case kActDeleteToStart: erase(0, s_.cursor); break;
      case kActClearLine: ReplaceInputLine(""); break;
      case kActComplete:
        if (!s_.piped) complete();
        break;
      case kActRedraw: draw_all(s_); break;
      case kActMatchPrevious:
        if (s_.line.empty()) return act(Key{kActPrevious, {}, 0});
        if (auto found = s_.history->find(true, s_.line)) ReplaceInputLine(*found);
        break;
      case kActRecall:
        if (auto found = s_.history->find(false, s_.line)) ReplaceInputLine(*found);
        break;
      case kActInsertText: return insert_text(key);
      case kActEofOrEnter:
        if (s_.line.empty()) return kInputEnded;
        return enter();
      case kActEnter: return enter();
      case kActCancel:
        ReplaceInputLine("");
        s_.cancelled = true;
        end_row(s_);
        return kLineCancelled;
      case kActEndOfInput: return kInputEnded;
      default: break;  // keys without a meaning here
    }
    return -1;
  }

 private:
  void move(size_t index) {
    s_.cursor = index;
    show_cursor(s_);
  }

  void insert(const std::string &text) {
    const size_t at = s_.cursor;
    const size_t replaced = s_.insert_mode || at == s_.line.size() ? 0 : next_char(s_.line, at) - at;
    if (s_.line.size() - replaced + text.size() > s_.max_length) return;  // the line is full
    const bool appended = at == s_.line.size();
    s_.line.replace(at, replaced, text);
    line_changed(s_, at);
    s_.cursor = at + text.size();
    if (!appended) {
      draw_tail(s_, at);
    } else if (s_.shown) {
      // Typed at the end: only the new character is written.
      move_to(s_, position_after(s_, at));
      put_text(s_, text);
      s_.line_end = s_.screen_position;
      s_.drawn_to = s_.line.size();
    }
  }

  void erase(size_t from, size_t to) {
    if (from >= to) return;
    s_.line.erase(from, to - from);
    line_changed(s_, from);
    s_.cursor = from;
    draw_tail(s_, from);
  }

  void toggle_insert() {
    s_.insert_mode = !s_.insert_mode;
    s_.drawing += s_.insert_mode ? "\033[0 q" : "\033[2 q";  // the terminal's own cursor, or a block
  }

  // A defined key's text: typed in (its control characters left out), and
  // the line entered when the key terminates it. A key that does not echo
  // enters its text without drawing it.
  int insert_text(const Key &key) {
    std::string text;
    for (char c : key.text)
      if (static_cast<unsigned char>(c) >= 32 && c != 127) text += c;
    const bool quiet = (key.flags & JIX_KEYDEF_F_NOECHO) && (key.flags & JIX_KEYDEF_F_TERMINATE);
    if (quiet) {
      s_.line = fitting(s_.line.substr(0, s_.cursor) + text + s_.line.substr(s_.cursor), s_.max_length);
      line_changed(s_, s_.cursor);
      return enter();
    }
    insert(text);
    return (key.flags & JIX_KEYDEF_F_TERMINATE) ? enter() : -1;
  }

  int enter() {
    s_.saved_line_start = s_.line_start;
    s_.saved_line_end = s_.line_end;
    s_.cursor = s_.line.size();
    if (!s_.piped) end_row(s_);
    return kLineRead;
  }

  // Tab: the first Tab after another key takes the line as the prefix and
  // looks at the oldest entry, then from the newest back; each further Tab
  // finds the next older entry that starts with the prefix (any case),
  // wrapping round.
  void complete() {
    if (s_.line.empty()) return;
    if (s_.completion_restart) {
      s_.completion_prefix = s_.line;
      s_.search_index = 0;
    }
    const std::vector<std::string> entries = s_.history->entries();
    const int n = static_cast<int>(entries.size());
    const std::string &prefix = s_.completion_prefix;
    if (s_.search_index >= n) s_.search_index = n - 1;
    for (int step = 0; step < n; step++) {
      if (s_.search_index < 0) s_.search_index = n - 1;
      const std::string &e = entries[static_cast<size_t>(s_.search_index)];
      s_.search_index--;
      if (e.size() >= prefix.size() && strncasecmp(e.c_str(), prefix.c_str(), prefix.size()) == 0) {
        ReplaceInputLine(e);
        s_.completion_restart = false;
        return;
      }
    }
  }

  ConsoleState &s_;
};

// What a noted signal asks of the read in progress.
void serve_signals(ConsoleState &s, SignalWatch &watch, RawMode &raw) {
  const unsigned noted = watch.take();
  if (noted & (kSigStop | kSigTerminate | kSigHangUp | kSigQuit)) {
    // The terminal goes back to its own mode before the program stops or
    // ends; a stopped program draws its line again when continued.
    draw_rest(s);
    move_to(s, s.line_end);
    s.drawing += "\r\n";
    s.screen_position = 0;
    s.prompt_column = 0;
    flush(s);
    raw.suspend();
    for (unsigned which : {kSigTerminate, kSigHangUp, kSigQuit, kSigStop})
      if (noted & which) watch.deliver(which);
    raw.resume();
    refresh_size(s);
    draw_all(s);
    return;
  }
  if (noted & kSigContinue) {
    // Continued after a stop that was not ours (the shell may have changed
    // the terminal's mode meanwhile).
    raw.suspend();
    raw.resume();
    draw_all(s);
  }
  if (noted & kSigResize) {
    // The terminal may have rearranged the rows: draw the prompt and the
    // line again from the start of the row the cursor is on.
    refresh_size(s);
    s.drawing += "\r";
    s.screen_position = 0;
    s.prompt_column = 0;
    draw_all(s);
  }
}

// Piped mode: the prompt is echoed on standard output too.
void echo_prompt(const ConsoleState &s) {
  if (!s.piped || s.prompt.empty()) return;
  std::fflush(stdout);
  term_write(s.output_fd, s.prompt);
}

}  // namespace

int ReadConsoleLine(bool continuation) {
  ConsoleState &s = console_state();
  std::unique_lock<std::recursive_mutex> lock(s.lock);
  s.cancelled = false;
  s.interrupted = false;
  term_drain_wake();  // a wake-up meant for an earlier read
  const bool keep = continuation && std::exchange(s.line_kept, false);
  s.line_kept = false;
  std::string kept_line;
  size_t kept_cursor = 0;
  if (keep) {
    kept_line = std::move(s.line);
    kept_cursor = s.cursor;
  }
  s.line.clear();
  line_changed(s, 0);
  s.cursor = 0;
  refresh_size(s);
  if (s.output_column >= s.width) {
    s.drawing += "\r\n";
    s.output_column = 0;
  }
  s.prompt_column = s.output_column;
  s.screen_position = s.prompt_column;
  s.wrap_pending = false;
  s.history->rewind();
  RawMode raw(s.input_fd);
  SignalWatch watch;
  s.line_input_active = true;
  if (!s.insert_mode) s.drawing += "\033[2 q";
  draw_all(s);
  echo_prompt(s);
  if (s.pending_recall >= 0) {
    const std::vector<std::string> entries = s.history->entries();
    if (static_cast<size_t>(s.pending_recall) < entries.size())
      ReplaceInputLine(entries[static_cast<size_t>(s.pending_recall)]);
  }
  s.pending_recall = -1;
  if (keep) {
    ReplaceInputLine(kept_line);
    s.cursor = std::min(kept_cursor, s.line.size());
    if (s.shown) show_cursor(s);
  }

  Input input(s, lock);
  Editor editor(s);
  int result = -1;
  while (result < 0) {
    if (s.cancelled || s.interrupted) break;
    Key key = read_key(input);
    if (key.action == kActWoken || input.take_woken()) serve_signals(s, watch, raw);
    if (s.cancelled || s.interrupted) break;
    result = editor.act(key);
    // Events for managed widgets: the core processes them and reads on. The
    // prompt and the line leave the screen (the handlers may write) and
    // come back at the next read.
    if (result < 0 && input.take_events()) result = kEventsWaiting;
  }
  if (result < 0) result = s.cancelled ? kLineCancelled : kLineInterrupted;
  if (result == kEventsWaiting) {
    s.line_kept = true;
    if (!s.piped && s.shown) {
      move_to(s, s.prompt_column);
      erase_below(s);
    }
  }
  if (!s.insert_mode) s.drawing += "\033[0 q";
  flush(s);
  s.line_input_active = false;
  s.shown = false;
  s.output_column = 0;
  return result;
}

void InterruptLineInput() {
  ConsoleState &s = console_state();
  s.interrupted = true;
  {
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    if (s.line_input_active) {
      if (s.piped) {
        term_write(s.output_fd, "\n", 1);
      } else {
        end_row(s);
        flush(s);
      }
      s.shown = false;
    }
  }
  term_wake();
}

void ReplaceInputLine(const std::string &text) {
  ConsoleState &s = console_state();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  s.line = fitting(text, s.max_length);
  line_changed(s, 0);
  s.cursor = s.line.size();
  if (s.shown) draw_tail(s, 0);
}

void WipeInputLine(WipeFrom from) {
  ConsoleState &s = console_state();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  s.line.clear();
  line_changed(s, 0);
  s.cursor = 0;
  if (!s.line_input_active) return;
  if (from == WipeFrom::kColumnZero) {
    move_to(s, 0);
    erase_below(s);
    s.prompt_column = s.line_start = s.line_end = 0;
    s.shown = false;
  } else {
    move_to(s, s.line_start);
    erase_below(s);
    s.line_end = s.line_start;
  }
  flush(s);
}

void SetConsolePrompt(const std::string &prompt) {
  ConsoleState &s = console_state();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  s.prompt = prompt;
}

void SetConsoleHistory(std::unique_ptr<ConsoleHistory> history) {
  ConsoleState &s = console_state();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  s.history = std::move(history);
}

}  // namespace jix::console
