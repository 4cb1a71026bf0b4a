// Embedded formatting commands and vector text.
#include "dgdevices/fonts/hershey_format.hpp"
#include "dgdevices/text_matrix.hpp"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "dgdevices/fonts/hershey.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plots.hpp"

namespace jix {
namespace {

constexpr int kMinFont = 3;
constexpr int kMaxFont = 39;
constexpr int kLevels = 6;
constexpr int kSublevels = 3;
// Level 4 with sublevel 2 is the plain baseline: in each layout row it gives y 0 and size 1.
constexpr uint16_t kStartLevel = 4;
constexpr uint16_t kStartSublevel = 2;
// Eight hexadecimal digits fill the 32 bits a code is gathered in; a ninth would push the first
// one out.
constexpr int kMaxHexDigits = 8;

// What value means depends on kind: an index into the level or sublevel tables, or a font number.
// The other kinds ignore it.
struct Command {
  char letter;
  uint8_t kind;
  int32_t value;
};

// The command letters; digits are fonts, "!!" is text.
constexpr Command kCommands[] = {
    {'A', JIX_HERSH_LEVEL, 0},    {'B', JIX_HERSH_LEVEL, 1},      {'C', JIX_HERSH_NEWLINE, 0},
    {'D', JIX_HERSH_LEVEL, 2},    {'E', JIX_HERSH_SUBLEVEL, 0},   {'G', JIX_HERSH_FONT, 8},
    {'I', JIX_HERSH_SUBLEVEL, 1}, {'L', JIX_HERSH_LEVEL, 3},      {'M', JIX_HERSH_ONE_CHAR_FONT, 9},
    {'N', JIX_HERSH_LEVEL, 4},    {'R', JIX_HERSH_RESTORE, 0},    {'S', JIX_HERSH_SAVE, 0},
    {'U', JIX_HERSH_LEVEL, 5},    {'X', JIX_HERSH_ENTRY_FONT, 0}, {'Z', JIX_HERSH_CODE_LIST, 0},
};

// Layout rows: 0 direct-graphics TrueType, 1 direct-graphics vector text,
// 2 object-graphics text in other fonts, 3 object-graphics vector text.
constexpr float kBase[4][kLevels] = {
    {0.85f, -0.897f, -0.419f, -0.838f, 0.0f, 0.8f},
    {0.85f, -0.897f, -0.419f, -0.838f, 0.0f, 0.8f},
    {0.85f, -0.897f, -0.27f, -0.55f, 0.0f, 0.55f},
    {0.85f, -0.897f, -0.35f, -0.7f, 0.0f, 0.7f},
};
constexpr float kOffset[4][kSublevels] = {
    {0.788f, -0.232f, 0.0f}, {0.788f, -0.232f, 0.0f}, {0.55f, -0.13f, 0.0f}, {0.7f, -0.2f, 0.0f}};
constexpr float kLevelSize[kLevels] = {1.0f, 1.0f, 0.619f, 0.619f, 1.0f, 0.619f};
constexpr float kSublevelSize[kSublevels] = {0.444f, 0.444f, 1.0f};

// Turns the level and sublevel into the run's baseline offset and size. The sublevel's offset
// shrinks with its level: in row 1, level 2 with sublevel 0 gives y = -0.419 + 0.788 * 0.619 =
// 0.069 and size 0.619 * 0.444 = 0.275. A row outside 0 to 3 counts as 1.
void set_geometry(const JIX_HERSH_FORMAT_STATE *st, JIX_HERSH_TEXT_RUN *run, int16_t row) {
  int r = row < 0 || row > 3 ? 1 : row;
  int lv = st->level < kLevels ? st->level : kStartLevel;
  int sl = st->sublevel < kSublevels ? st->sublevel : kStartSublevel;
  run->y = kBase[r][lv] + kOffset[r][sl] * kLevelSize[lv];
  run->size = kLevelSize[lv] * kSublevelSize[sl];
}

// The kinds that can change where the next text goes. A save is not one of them, as it leaves the
// position alone.
bool is_position_kind(uint8_t kind) {
  return kind == JIX_HERSH_LEVEL || kind == JIX_HERSH_SUBLEVEL || kind == JIX_HERSH_RESTORE ||
         kind == JIX_HERSH_NEWLINE;
}

int32_t offset_of(const JIX_HERSH_FORMAT_STATE *st, const char *p) { return static_cast<int32_t>(p - st->text); }

// Stamps the state's present x and line on the run, so the state must be up to date before the
// call. The offsets start and end are left to the caller.
void hand_out(JIX_HERSH_FORMAT_STATE *st, JIX_HERSH_TEXT_RUN *run, const char *text, int32_t len, uint8_t flags) {
  run->text = text;
  run->length = len;
  run->flags = flags;
  run->x = st->x;
  run->line = st->line;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes codes of a list from st->list_next up to st->list_close into the
// state's buffer, at most the buffer's worth; what is left waits in
// list_next for the next run. false after a reported error.
bool decode_codes(JIX_HERSH_FORMAT_STATE *st, int *count) {
  int n = 0;
  uint32_t value = 0;
  int digits = 0;
  const char *p = st->list_next;
  // The closing parenthesis is read too: like any other character that is no hexadecimal digit, it
  // ends the number before it. "(41,42)" gives 65 at the comma and 66 at the parenthesis.
  for (; p <= st->list_close; ++p) {
    int d = hex_digit(*p);
    if (d >= 0) {
      if (++digits > kMaxHexDigits) {
        st->list_next = nullptr;
        JIX_Message(JIX_M_HERSH_ERR, MSG_RET, "!Z hexadecimal value too large");
        return false;
      }
      value = value * 16 + static_cast<uint32_t>(d);
      continue;
    }
    if (digits) {
      st->codes[n++] = static_cast<int32_t>(value);
      value = 0;
      digits = 0;
      if (n == JIX_HERSH_LIST_CODES) {
        // Steps over the separator, so the next run resumes at a fresh number; when the separator
        // was the closing parenthesis, p is now past it and the list counts as finished.
        ++p;
        break;
      }
    }
  }
  st->list_next = p <= st->list_close ? p : nullptr;
  *count = n;
  return true;
}

// Hands out the next codes of the list being decoded (flags: a code list).
// With one_char the first code alone; the others wait as the pending rest.
bool codes_run(JIX_HERSH_FORMAT_STATE *st, JIX_HERSH_TEXT_RUN *run, bool one_char) {
  int n = 0;
  if (!decode_codes(st, &n)) return false;
  const char *codes = reinterpret_cast<const char *>(st->codes);
  if (one_char && n > 1) {
    hand_out(st, run, codes, 4, JIX_HERSH_RUN_CODES);
    // The rest stays in the state's own code buffer, so it has to be handed out before more codes
    // are decoded. JIX_hersh_FormatNext keeps to this by looking at pending before list_next.
    st->pending = codes + 4;
    st->pending_length = 4 * (n - 1);
  } else {
    hand_out(st, run, codes, 4 * n, JIX_HERSH_RUN_CODES);
    // Non-null with length 0 on purpose: nothing is left to draw, but the next call still sees
    // that the font has to be restored.
    st->pending = one_char ? codes + 4 * n : nullptr;
    st->pending_length = 0;
  }
  return true;
}

// The text item after "!Z": "(h,h,...)" and maybe text after the ")".
bool start_code_list(JIX_HERSH_FORMAT_STATE *st, const JIX_HERSH_ITEM &item) {
  const char *close = item.value > 0 ? static_cast<const char *>(std::memchr(item.text, ')', item.value)) : nullptr;
  if (item.value <= 0 || item.text[0] != '(' || !close) {
    JIX_Message(JIX_M_HERSH_ERR, MSG_RET, "Parentheses required for !Z");
    return false;
  }
  const char *item_end = item.text + item.value;
  // For "!Z(41)abc" the item is "(41)abc": the codes lie between the parentheses, and "abc" waits
  // as the rest, to be handed out as ordinary text.
  st->list_rest = close + 1;
  st->list_rest_length = static_cast<int32_t>(item_end - (close + 1));
  st->list_next = item.text + 1;
  st->list_close = close;
  return true;
}

// Bytes of the first character of text[0, len) in the walker's code page.
int32_t first_char_length(const char *text, int32_t len) {
  int pos = 0;
  JIX_hersh_WalkString(text, len, &pos);
  // The walker sets pos to -1 for a character cut off by the end; the whole remainder is then
  // taken, so the caller moves forward in either case.
  return pos > 0 ? pos : len;
}

using namespace textmat;

// The copy of a format state freed however the pass ends.
struct FormatPass {
  JIX_HERSH_FORMAT_STATE state{};
  const char *purpose;
  explicit FormatPass(const char *p) : purpose(p) {}
  // The state may own a copy of the text, and two passes holding the same pointer would both free
  // it.
  FormatPass(const FormatPass &) = delete;
  FormatPass &operator=(const FormatPass &) = delete;
  ~FormatPass() { JIX_hersh_FormatFree(&state, purpose); }
};

// The walker's code page for a run of codes, set back however the run ends;
// likewise the text-active flag while strokes are drawn.
struct RunScope {
  bool codes;
  bool active;
  RunScope(const JIX_HERSH_TEXT_RUN &run, bool drawing)
      : codes((run.flags & JIX_HERSH_RUN_CODES) != 0), active(drawing) {
    if (active) JIX_hersh_SetTextActive(1);
    if (codes) JIX_hersh_SetCodePage(1);
  }
  RunScope(const RunScope &) = delete;
  RunScope &operator=(const RunScope &) = delete;
  ~RunScope() {
    // This has to happen before the next JIX_hersh_FormatNext, which walks plain text to find its
    // first character; under code page 1 it would read that text as 4-byte codes.
    if (codes) JIX_hersh_SetCodePage(0);
    if (active) JIX_hersh_SetTextActive(0);
  }
};

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

// Splits one item off the front of p and returns the place after it. Plain text runs up to the
// next "!" or the end, so "ab!Ux" gives "ab" first, then the command, then "x". At the end of the
// text the item is empty and p itself comes back. The item points into the text, which must end in
// a zero byte.
const char *JIX_hersh_ParseCommand(const char *p, JIX_HERSH_ITEM *item) {
  item->kind = JIX_HERSH_TEXT;
  const char *bang = std::strchr(p, '!');
  if (!bang) bang = p + std::strlen(p);
  if (bang != p || !*p) {
    item->text = p;
    item->value = static_cast<int32_t>(bang - p);
    return bang;
  }
  item->text = p;
  if (!p[1]) {  // a "!" that ends the text
    item->value = 1;
    return p + 1;
  }
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(p[1])));
  for (const Command &cmd : kCommands)
    if (cmd.letter == c) {
      item->kind = cmd.kind;
      item->value = cmd.value;
      return p + 2;
    }
  if (c == '!') {
    // Points at the second "!", so that one of the two is drawn.
    item->text = p + 1;
    item->value = 1;
    return p + 2;
  }
  if (c >= '1' && c <= '9') {
    int font = c - '0';
    const char *next = p + 2;
    if (font < kMinFont) {
      // After "!1" and "!2" the next character is the second digit, but
      // never the end of the text.
      font = 10 * font + (*next ? *next - '0' : -100);
      if (*next) ++next;
    }
    item->kind = JIX_HERSH_FONT;
    if (font < kMinFont || font > kMaxFont) {
      JIX_Message(JIX_M_BADHERSHCH, MSG_RET, p);
      font = kMinFont;
    }
    item->value = font;
    return next;
  }
  // An unknown letter is no command: the "!" and the character after it are both drawn.
  item->value = 2;
  return p + 2;
}

// Prepares a state for JIX_hersh_FormatNext and returns 1 when it holds a text, else 0. With copy
// the state owns its text until JIX_hersh_FormatFree; a null text or a len below 1 then leaves it
// without one, and no run follows. Without copy the caller's text is used in place and must
// outlive the state.
int JIX_hersh_FormatInit(JIX_HERSH_FORMAT_STATE *st, const char *text, int len, void *cb_data,
                         JIX_HERSH_FONT_CB font_cb, uint16_t options, int copy, int action, JIX_ERRSTATE *errstate) {
  *st = JIX_HERSH_FORMAT_STATE{};
  st->text = nullptr;
  st->length = 0;
  if (copy) {
    if (len > 0 && text) {
      JIX_ERRSTATE local{};
      auto *p = static_cast<char *>(JIX_MemAllocErrstate(static_cast<size_t>(len) + 1, "hershey init format state",
                                                         action, errstate ? errstate : &local));
      if (p) {
        // Up to len bytes, never past the text's terminating zero.
        size_t n = strnlen(text, static_cast<size_t>(len));
        std::memcpy(p, text, n);
        p[n] = '\0';
        st->text = p;
        st->length = static_cast<int32_t>(n);
        st->copied = 1;
      }
    }
  } else if (text) {
    st->text = const_cast<char *>(text);  // read only: nothing here writes the text
    st->length = len > 0 ? len : 0;
  }
  st->position = st->text;
  st->cb_data = cb_data;
  st->font_cb = font_cb;
  // The depth is the index of the top save, so -1 is the empty stack.
  st->save_depth = -1;
  st->level = kStartLevel;
  st->sublevel = kStartSublevel;
  st->options = options;
  return st->text ? 1 : 0;
}

void JIX_hersh_FormatFree(JIX_HERSH_FORMAT_STATE *st, const char *purpose) {
  if (st->copied && st->text) JIX_MemFree(st->text, purpose, MSG_RET);
  // Cleared pointers make a second call harmless.
  st->text = nullptr;
  st->position = nullptr;
  st->copied = 0;
}

// Hands out the next run of text with one position, size and font; 0 means the end or a reported
// error. What an earlier call left over goes first: the rest after a one-character font, then
// further codes of a list, then the text behind its parenthesis. Only then are new commands
// parsed. The state does not know how wide a run is, so the caller must write the x reached back
// into it before the next call.
int JIX_hersh_FormatNext(JIX_HERSH_FORMAT_STATE *st, JIX_HERSH_TEXT_RUN *run, int16_t row) {
  const auto font_change = [st](uint16_t font) {
    if (st->font_cb) st->font_cb(st->cb_data, font);
  };
  run->next = nullptr;
  run->line = st->line;
  run->moved = 0;
  // Without commands the whole text is a single run, any "!" included, and the cleared position
  // ends the next call.
  if (!(st->options & JIX_HERSH_OPT_COMMANDS)) {
    if (!st->position) return 0;
    set_geometry(st, run, row);
    hand_out(st, run, st->position, static_cast<int32_t>(std::strlen(st->position)), 0);
    run->start = 0;
    run->end = run->length;
    st->pending = nullptr;
    st->position = nullptr;
    return 1;
  }
  if (st->pending) {
    const char *rest = st->pending;
    int32_t rest_len = st->pending_length;
    // The font goes back before the rest is handed out: in "!5a!Mbc" the "b" is drawn in font 9
    // and "c" in font 5 again. Even with no rest the change is needed, since the font in force at
    // the end carries over to the next text.
    font_change(st->restore_font);
    st->pending = nullptr;
    st->pending_length = 0;
    if (rest_len > 0) {
      set_geometry(st, run, row);
      hand_out(st, run, rest, rest_len, (st->options & JIX_HERSH_OPT_LIST) ? JIX_HERSH_RUN_CODES : 0);
      return 1;
    }
  }
  if (st->list_next) {  // more codes of a long list
    set_geometry(st, run, row);
    return codes_run(st, run, false) ? 1 : 0;
  }
  if (st->list_rest_length > 0) {
    st->options &= static_cast<uint16_t>(~JIX_HERSH_OPT_LIST);
    set_geometry(st, run, row);
    hand_out(st, run, st->list_rest, st->list_rest_length, 0);
    st->list_rest = nullptr;
    st->list_rest_length = 0;
    return 1;
  }
  // Covers a list with nothing behind its parenthesis, as in "!Z(41)!Ux", where "x" must not be
  // read as codes.
  st->options &= static_cast<uint16_t>(~JIX_HERSH_OPT_LIST);
  bool one_char = false, symbol = false;
  const char *end_of_text = st->text + st->length;
  bool moved = false;
  // Commands only change the state, and the loop goes on until some text can be handed out or a
  // position has to be reported by itself.
  while (st->position && st->position < end_of_text) {
    JIX_HERSH_ITEM item;
    run->start = offset_of(st, st->position);
    st->position = JIX_hersh_ParseCommand(st->position, &item);
    run->end = offset_of(st, st->position);
    if (run->start == run->end) return 0;
    switch (item.kind) {
      case JIX_HERSH_TEXT:
        set_geometry(st, run, row);
        if (st->options & JIX_HERSH_OPT_LIST) {
          if (!start_code_list(st, item) || !codes_run(st, run, one_char)) return 0;
        } else if (one_char) {
          int32_t n = first_char_length(item.text, item.value);
          hand_out(st, run, item.text, n, symbol ? JIX_HERSH_RUN_SYMBOL : 0);
          st->pending = item.text + n;
          st->pending_length = item.value - n;
        } else {
          hand_out(st, run, item.text, item.value, symbol ? JIX_HERSH_RUN_SYMBOL : 0);
          st->pending = nullptr;
          st->pending_length = 0;
        }
        run->moved = moved ? 1 : 0;
        return 1;
      case JIX_HERSH_LEVEL:
        st->level = static_cast<uint16_t>(item.value);
        // A new level drops the sublevel, so a sublevel command counts only when it comes after
        // the level.
        st->sublevel = kStartSublevel;
        break;
      case JIX_HERSH_SUBLEVEL: st->sublevel = static_cast<uint16_t>(item.value); break;
      case JIX_HERSH_ONE_CHAR_FONT:
      case JIX_HERSH_FONT:
        if (item.kind == JIX_HERSH_ONE_CHAR_FONT) one_char = true;
        // Font 9 is not recorded, whichever command picks it, so a one-character change returns to
        // the font chosen before it.
        if (item.value != 9) st->restore_font = static_cast<uint16_t>(item.value);
        if (item.value == 9 || item.value == 10) symbol = true;
        font_change(static_cast<uint16_t>(item.value));
        break;
      case JIX_HERSH_SAVE:
        if (st->save_depth >= JIX_HERSH_SAVES - 1) {
          JIX_Message(JIX_M_HERSH_ERR, MSG_RET, "Too many saves");
          return 0;
        }
        // The font is not part of a save; a restore brings back only x, level, sublevel and line.
        st->saves[++st->save_depth] = JIX_HERSH_SAVED{st->x, st->level, st->sublevel, st->line};
        break;
      case JIX_HERSH_RESTORE: {
        if (st->save_depth < 0) {
          JIX_Message(JIX_M_HERSH_ERR, MSG_RET, "Restore without save");
          return 0;
        }
        const JIX_HERSH_SAVED &s = st->saves[st->save_depth--];
        st->x = s.x;
        st->level = s.level;
        st->sublevel = s.sublevel;
        st->line = s.line;
        break;
      }
      case JIX_HERSH_ENTRY_FONT:
        // Font 0 stands for the font the text began in, which JIX_hersh_FontChangeCB fills in.
        st->restore_font = 0;
        font_change(0);
        break;
      case JIX_HERSH_NEWLINE:
        st->x = 0;
        st->line++;
        st->level = kStartLevel;
        st->sublevel = kStartSublevel;
        break;
      case JIX_HERSH_CODE_LIST: st->options |= JIX_HERSH_OPT_LIST; break;
      default: break;
    }
    if (is_position_kind(item.kind)) {
      moved = true;
      JIX_HERSH_ITEM next;
      // Looks ahead without moving the state. When two position commands meet, the first is
      // reported as an empty run so that its position is not lost: "!U!Dx" in row 1 gives an empty
      // run at y 0.8, then "x" at y -0.419.
      JIX_hersh_ParseCommand(st->position, &next);
      if (is_position_kind(next.kind)) break;
    }
  }
  // Also reached when the text ends in a position command: one empty run reports it, and the call
  // after that returns 0.
  if (!moved) return 0;
  run->moved = 1;
  set_geometry(st, run, row);
  hand_out(st, run, st->position, 0, 0);
  return 1;
}

void JIX_hersh_FontChangeCB(void *data, uint16_t font) {
  auto *pair = static_cast<JIX_HERSH_FONT_PAIR *>(data);
  pair->current_font = font ? font : pair->entry_font;
  JIX_hersh_LoadFont(pair->current_font);
}

// Draws the text at the point, or only measures it when the size is negative, and returns its
// width times the character factor. An alignment other than 0 needs the width before the first
// stroke, so the text is then walked twice; otherwise the drawing pass yields the width. Either
// way the text starts in the font the last one ended in, or in font 3.
double JIX_hersh_GraphText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *ta, const char *text) {
  const bool drawing = ta->size >= 0;
  const bool measuring = !drawing || ta->alignment != 0;
  if (hersh_loaded_font() == 0)
    JIX_hersh_LoadFont(3);
  else if (hersh_text_font() != hersh_loaded_font())
    JIX_hersh_LoadFont(hersh_text_font() ? hersh_text_font() : 3);
  JIX_HERSH_FONT_PAIR pair{hersh_loaded_font(), hersh_loaded_font()};
  const JIX_DEVICE &dev = gr_device_view();
  // A character width of 6 on a device 640 wide gives 0.009375 at size 1, so a text 10 M sizes
  // wide takes 0.09375 of the device. A device without a width gives 0 instead of a division by
  // zero.
  const float factor =
      dev.x_vsize ? std::fabs(ta->size) * static_cast<float>(dev.x_ch_size) / static_cast<float>(dev.x_vsize) : 0.0f;
  const int len = static_cast<int>(std::strlen(text));
  double width = 0;
  if (measuring) {
    FormatPass pass("gr1 text");
    JIX_hersh_FormatInit(&pass.state, text, len, &pair, JIX_hersh_FontChangeCB, JIX_HERSH_OPT_COMMANDS, 1,
                         MSG_LONGJMP, nullptr);
    JIX_HERSH_TEXT_RUN run{};
    while (JIX_hersh_FormatNext(&pass.state, &run, 1)) {
      RunScope scope(run, false);
      JIX_HERSH_EXTENT ext;
      JIX_hersh_StringExtent(pair.current_font, run.text, run.length, 0, &ext);
      // An empty run has width 0 and leaves x where the command put it.
      pass.state.x = run.x + static_cast<double>(ext.width) * run.size;
    }
    width = pass.state.x;
  }
  if (drawing) {
    Mat m = identity();
    // The width is in M sizes, so this shift belongs before the scaling by factor. An alignment of
    // 0.5 moves the text back by half its width.
    if (ta->alignment != 0) m = mul(shift(-ta->alignment * width, 0, 0), m);
    m = mul(scale(factor, factor, 1), m);
    m = mul(rotate_z(ta->orientation), m);
    m = mul(text_plane(ta->text_axes), m);
    float aspect = dev.aspect;
    if (aspect == 0) aspect = dev.y_vsize ? static_cast<float>(dev.x_vsize) / static_cast<float>(dev.y_vsize) : 1.0f;
    // Normal coordinates run over each side separately, so y is stretched after the rotation to
    // keep turned text in shape: on a device of 640 by 480 by 640 / 480 = 1.333.
    m = mul(scale(1, aspect, 1), m);
    m = mul(shift(at->f.x, at->f.y, at->f.z), m);
    // The measuring pass may have ended in another font. This resets only the number; the load at
    // each run brings the strokes in.
    pair.current_font = pair.entry_font;
    FormatPass pass("gr1 text (2)");
    JIX_hersh_FormatInit(&pass.state, text, len, &pair, JIX_hersh_FontChangeCB, JIX_HERSH_OPT_COMMANDS, 1,
                         MSG_LONGJMP, nullptr);
    const float k = 1.0f / static_cast<float>(JIX_hersh_GetMSize(0));
    JIX_HERSH_TEXT_RUN run{};
    JIX_GR_POINT pts[2]{};
    while (JIX_hersh_FormatNext(&pass.state, &run, 1)) {
      RunScope scope(run, true);
      JIX_hersh_LoadFont(pair.current_font);
      double x = run.x;
      int pos = 0;
      for (int code; (code = JIX_hersh_WalkString(run.text, run.length, &pos)) >= 0;) {
        // Code 0 would make JIX_hersh_GetGlyph read a stroke instead of starting a glyph.
        if (code == 0) continue;  // no character
        int w = 0, unused = 0;
        float g = 1.0f;
        int n = JIX_hersh_GetGlyph(code, &w, &unused, &g);
        const float s = run.size * k * g;
        const Mat gm = mul(m, mul(shift(x, run.y, 0), scale(s, s, 1)));
        int cur = 0;
        for (int i = 0; i < n; ++i) {
          int gx = 0, gy = 0;
          const int move = JIX_hersh_GetGlyph(0, &gx, &gy, nullptr);
          // The two points take turns, so the other slot holds the previous end. A move, a draw
          // and a draw fill slots 1, 0 and 1, with lines from 1 to 0 and from 0 to 1.
          cur ^= 1;
          JIX_GR_POINT &p = pts[cur];
          p.f.x = static_cast<float>(gm.m[0] * gx + gm.m[1] * gy + gm.m[3]);
          p.f.y = static_cast<float>(gm.m[4] * gx + gm.m[5] * gy + gm.m[7]);
          p.f.z = static_cast<float>(gm.m[8] * gx + gm.m[9] * gy + gm.m[11]);
          p.f.w = 1.0f;
          if (!move) JIX_GrDrawLine(&pts[cur ^ 1], &p, attr, JIX_COORD_NORMAL, 0);
        }
        x += w * static_cast<double>(s);
      }
      pass.state.x = x;
    }
    width = pass.state.x;
  }
  hersh_set_text_font(hersh_loaded_font());
  return width * factor;
}

// Copies the text without its commands, keeping "!!" as one "!" and dropping the second digit
// after "!1" and "!2": "a!17b!!c" becomes "ab!c". The parentheses of a code list stay, so "!Z(41)"
// leaves "(41)".
void JIX_hersh_StripCommands(const char *text, char *out, int n) {
  int o = 0;
  const char *p = text;
  for (;;) {
    char c = *p++;
    if (!c) break;
    if (c != '!') {
      out[o++] = c;
    } else {
      char d = *p++;
      if (!d) break;
      if (d == '!')
        out[o++] = '!';
      else if ((d == '1' || d == '2') && *p)
        ++p;
    }
    // Tested after each step, so the error is raised as soon as n - 1 characters are stored: with
    // n = 10, at the ninth.
    if (o >= n - 1) JIX_Message(JIX_M_STRING_TOO_LONG, MSG_LONGJMP, "Graphics text");
  }
  if (n > 0) out[o] = '\0';
}

}  // extern "C"
