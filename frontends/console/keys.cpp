// Reading keys and looking them up (see keys.hpp).
#include "keys.hpp"

#include <cstdlib>
#include <cstring>

#include "jix_export.h"

namespace jix::console {
namespace {

// How long the rest of an escape sequence or of a character may take to
// arrive after its first byte; an escape character alone after it is the
// Esc key.
constexpr int kSequenceWaitMs = 60;
constexpr size_t kLongestSequence = 32;

constexpr int kEscapeChar = 27;
constexpr int kTabChar = 9;
constexpr int kCtrlC = 3;
constexpr int kBackspaceChar = 8;
constexpr int kDeleteChar = 127;

// What a named function key does while its definition leaves it undefined:
// the editing keys keep their usual meaning.
struct Fallback {
  const char *name;
  int action;
};
constexpr Fallback kFallbacks[] = {
    {"LEFT", kActLeft},        {"RIGHT", kActRight},   {"UP", kActPrevious},         {"DOWN", kActNext},
    {"HOME", kActStartOfLine}, {"END", kActEndOfLine}, {"INSERT", kActInsertToggle}, {"DELETE", kActDeleteCurrent},
};

int fallback_action(const char *name) {
  for (const Fallback &f : kFallbacks)
    if (std::strcmp(f.name, name) == 0) return f.action;
  return kActNothing;
}

Key from_definition(const JIX_KEYDEF *def, const char *name) {
  Key k;
  if (!def) {
    k.action = name ? fallback_action(name) : kActNothing;
    return k;
  }
  k.action = def->action;
  k.flags = def->flags;
  if (def->text.slen && def->text.s) k.text.assign(def->text.s, static_cast<size_t>(def->text.slen));
  if (k.action == kActUndefined) k.action = name ? fallback_action(name) : kActNothing;
  return k;
}

// The terminal forms of the editing keys, when no key definition names the
// sequence: CSI <final>, CSI 1;<modifier> <final>, CSI <n>[;<modifier>] ~
// (and ^ for the Ctrl forms of some terminals), SS3 <final>.
struct TerminalKey {
  const char *name = nullptr;
  bool ctrl = false;
};

const char *name_of_final(char final) {
  switch (final) {
    case 'A': return "UP";
    case 'B': return "DOWN";
    case 'C': return "RIGHT";
    case 'D': return "LEFT";
    case 'H': return "HOME";
    case 'F': return "END";
    default: return nullptr;
  }
}

const char *name_of_number(long n) {
  switch (n) {
    case 1:
    case 7: return "HOME";
    case 2: return "INSERT";
    case 3: return "DELETE";
    case 4:
    case 8: return "END";
    case 5: return "PAGEUP";
    case 6: return "PAGEDOWN";
    default: return nullptr;
  }
}

// Ctrl is bit 4 of (modifier - 1) in the xterm modifier parameter.
bool has_ctrl(long modifier) { return modifier > 1 && ((modifier - 1) & 4) != 0; }

TerminalKey terminal_key(const std::string &seq) {
  TerminalKey t;
  if (seq.size() == 3 && seq[1] == 'O') {
    const char c = seq[2];
    if (c >= 'a' && c <= 'd') {
      t.name = name_of_final(static_cast<char>(c - 'a' + 'A'));
      t.ctrl = true;
    } else {
      t.name = name_of_final(c);
    }
    return t;
  }
  if (seq.size() < 3 || seq[1] != '[') return t;
  const char final = seq.back();
  const std::string body = seq.substr(2, seq.size() - 3);
  long first = 0, modifier = 1;
  bool have_first = false;
  const char *p = body.c_str();
  if (*p) {
    char *end = nullptr;
    first = std::strtol(p, &end, 10);
    have_first = end != p;
    p = end;
    if (*p == ';') modifier = std::strtol(p + 1, &end, 10), p = end;
    if (*p) return t;  // not a form of ours
  }
  if (final == '~' || final == '^') {
    t.name = have_first ? name_of_number(first) : nullptr;
    t.ctrl = final == '^' || has_ctrl(modifier);
  } else {
    t.name = name_of_final(final);
    // CSI 1;5D and the older CSI 5D.
    t.ctrl = has_ctrl(modifier) || (have_first && first == 5 && body.find(';') == std::string::npos);
  }
  return t;
}

Key read_sequence(ByteSource &in) {
  std::string seq(1, static_cast<char>(kEscapeChar));
  int b = in.next(kSequenceWaitMs);
  if (b < 0) {
    Key k;
    k.action = b == ByteSource::kEnd ? kActEndOfInput : kActClearLine;
    return k;
  }
  if (b == kEscapeChar) {  // Esc pressed twice: the first one alone
    in.unread(b);
    return Key{kActClearLine, {}, 0};
  }
  seq += static_cast<char>(b);
  if (b == '[') {
    while (seq.size() < kLongestSequence) {
      int c = in.next(kSequenceWaitMs);
      if (c < 0) return Key{};  // cut short: dropped
      seq += static_cast<char>(c);
      if (c >= 0x40 && c <= 0x7E) break;
    }
  } else if (b == 'O') {
    int c = in.next(kSequenceWaitMs);
    if (c < 0) return Key{};
    seq += static_cast<char>(c);
  }
  return key_for_sequence(seq);
}

// The bytes of one UTF-8 character after its lead byte; nothing for a
// malformed one (a byte that cannot continue it is given back).
Key read_character(ByteSource &in, int lead) {
  int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
  if (lead >= 0xF5) extra = -1;
  Key k;
  if (extra < 0) return k;
  std::string text(1, static_cast<char>(lead));
  for (int i = 0; i < extra; i++) {
    int c = in.next(kSequenceWaitMs);
    if (c < 0) return k;
    if ((c & 0xC0) != 0x80) {
      in.unread(c);
      return k;
    }
    text += static_cast<char>(c);
  }
  k.action = kActTyped;
  k.text = std::move(text);
  return k;
}

}  // namespace

Key key_for_sequence(const std::string &sequence) {
  if (const JIX_KEYDEF *def = JIX_KeyDefByEscape(sequence.c_str()))
    return from_definition(def, def->name.slen ? def->name.s : nullptr);
  TerminalKey t = terminal_key(sequence);
  if (!t.name) return Key{};
  if (t.ctrl && std::strcmp(t.name, "LEFT") == 0) return Key{kActBackWord, {}, 0};
  if (t.ctrl && std::strcmp(t.name, "RIGHT") == 0) return Key{kActForwardWord, {}, 0};
  return from_definition(JIX_KeyDefByName(t.name), t.name);
}

Key read_key(ByteSource &in) {
  int b = in.next(-1);
  if (b == ByteSource::kEnd) return Key{kActEndOfInput, {}, 0};
  if (b < 0) return Key{kActWoken, {}, 0};
  if (b == kEscapeChar) return read_sequence(in);
  if (b == kCtrlC) return Key{kActCancel, {}, 0};
  if (b == kDeleteChar) b = kBackspaceChar;  // what most terminals send for Backspace
  if (b < 32) {
    const JIX_KEYDEF *def = JIX_KeyDefByIndex(b);
    Key k = from_definition(def, nullptr);
    // The shipped Tab inserts a tab; at the prompt it completes from the
    // history instead, unless DEFINE_KEY has given it another meaning.
    if (b == kTabChar && k.action == kActInsertText && k.text == "\t") return Key{kActComplete, {}, 0};
    return k;
  }
  if (b < 128) return Key{kActTyped, std::string(1, static_cast<char>(b)), 0};
  return read_character(in, b);
}

}  // namespace jix::console
