// Keys of the console line editor: the bytes a terminal sends are read as
// keys (typed characters, control keys, escape sequences of the function
// keys in their xterm and VT220 forms) and looked up in the key
// definitions that DEFINE_KEY changes.
#pragma once

#include <cstdint>
#include <string>

namespace jix::console {

// What a key asks the editor to do: one of the key-definition actions
// (negative) or one of the editor's own (positive).
enum KeyAction : int {
  kActNothing = 0,
  kActTyped = 1,       // a typed character (text)
  kActCancel = 2,      // Ctrl+C: the line is cancelled
  kActClearLine = 3,   // Esc on its own
  kActComplete = 4,    // Tab: history completion
  kActEndOfInput = 5,  // the input has ended
  kActWoken = 6,       // the wait was woken (another thread or a signal)
  kActUndefined = -1,
  kActEofOrEnter = -2,
  kActRedraw = -3,
  kActDeleteBack = -4,
  kActDeleteToStart = -5,
  kActDeleteWord = -6,
  kActLeft = -7,
  kActRight = -8,
  kActStartOfLine = -9,
  kActEndOfLine = -10,
  kActInsertToggle = -11,
  kActPrevious = -12,
  kActNext = -13,
  kActEnter = -14,
  kActForwardWord = -15,
  kActBackWord = -16,
  kActInsertText = -17,
  kActMatchPrevious = -18,
  kActEscape = -19,
  kActDeleteCurrent = -20,
  kActRecall = -21,
  kActDeleteToEnd = -22,
};

struct Key {
  int action = kActNothing;
  std::string text;    // the typed character, or the text a defined key inserts
  uint32_t flags = 0;  // JIX_KEYDEF_F_* of a defined key
};

// Where the bytes come from: next() gives a byte (0 .. 255), or one of the
// values below when none came within timeout_ms (negative: wait without
// limit); unread() gives one byte back.
class ByteSource {
 public:
  static constexpr int kNone = -1;   // the time ran out
  static constexpr int kWoken = -2;  // the wait was woken
  static constexpr int kEnd = -3;    // the input ended
  virtual ~ByteSource() = default;
  virtual int next(int timeout_ms) = 0;
  virtual void unread(int byte) = 0;
};

// Reads one key, waiting for its first byte without limit.
Key read_key(ByteSource &in);

// The key an escape sequence (escape character included) stands for.
Key key_for_sequence(const std::string &sequence);

}  // namespace jix::console
