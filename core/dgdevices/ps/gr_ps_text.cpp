// The PostScript device's text: font selection, the font map and the font
// metrics, the embedded text commands, the width measure and the text slot.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dgdevices/ps/gr_ps.hpp"
#include "files/streams/sfile.hpp"

namespace jix {
namespace {

// Writes strings with embedded ! commands as PostScript show operators and measures them from font
// metrics files. JIX_PSParseTextCommand splits text into pieces of one command and a run of
// characters, and Walk steps through them for both JIX_PSTextWidth and JIX_PSText. JIX_PSText
// measures first, then walks the text again and writes font, level and string changes when a piece
// has something to show. The current font, its size and one loaded set of metrics live in the
// shared device state, so measuring can leave another font's metrics loaded.
JIX_PS_STATE &st() { return ps_state(); }
JIX_POUT_CNTL *out() { return &ps_state().out; }

constexpr int kFontMapLineMax = 132;
constexpr int kMetricsLineMax = 1024;
// Slot 0 is the text itself, which leaves room for seven nested saves.
constexpr int kMaxSaves = 8;  // running widths, the first included
constexpr int kBulletCode = 183;
constexpr int kDigitOne = 49;
// A string is continued on a new line before its line would pass this
// column (the longest character escape is four characters).
constexpr int kStringWrapRoom = 5;

// Text levels: offset in heights of the digit one, scale of the font size.
struct Level {
  double offset, scale;
};
// The parser relies on this order: the first six rows match its letters ABDLNU, and rows 6 and 7
// are reached from kFirstIndexLevel.
constexpr Level kLevels[] = {
    {0.85, 1.0},     // !A above
    {-0.897, 1.0},   // !B below
    {-0.419, 0.62},  // !D down
    {-0.838, 0.62},  // !L second level down
    {0.0, 1.0},      // !N normal
    {0.8, 0.62},     // !U up
    {0.788, 0.44},   // !E exponent
    {-0.232, 0.44},  // !I index
    {0.0, 1.0},      // none
};
constexpr int kNormalLevel = 4;
constexpr int kFirstIndexLevel = 6;
constexpr int kNoLevel = 8;

// Font-map entries the letter commands use.
constexpr int kMapG = 8;  // !G: the font of !11
constexpr int kMapW = 9;  // !W: the font of !12
constexpr int kMapM = 6;  // !M: the font of !9

double device_font_size() { return st().font_size / kPsPointsPerUnit; }

// The first three need a backslash in a PostScript string, and ! starts a command, so a plain run
// stops at each of them.
bool special(char c) { return c == '\\' || c == '(' || c == ')' || c == '!'; }

// A piece of text as it is walked: the command record and where it starts.
struct Walk {
  // The text is not copied and must outlive the walk.
  explicit Walk(const char *t) : text(t), at(t) {}
  // The next piece, or false at the end of the text.
  bool next(int report) {
    if (!*at) return false;
    // one_char lives here between calls, because the effect of !M reaches into the pieces after
    // it.
    JIX_PSParseTextCommand(at, &cmd, report, &one_char);
    piece = at;
    at += cmd.consumed + cmd.run;
    return true;
  }
  // Meaningful after next() has returned true; the run is not terminated, its length is cmd.run.
  const char *run() const { return piece + cmd.consumed; }
  const char *text;
  const char *at;
  const char *piece = nullptr;
  JIX_PS_TEXT_CMD cmd{};
  UCHAR one_char = 0;
};

// The applied text level: a row of kLevels and an index row (or kNoLevel).
struct Placement {
  int level = kNormalLevel;
  int index = kNoLevel;
  bool operator==(const Placement &) const = default;
  // The index offset shrinks with the level it sits on: !U!E gives 0.8 + 0.788 * 0.62 = 1.289.
  double offset() const { return kLevels[level].offset + kLevels[index].offset * kLevels[level].scale; }
  // An index scale replaces the level's scale and is not multiplied by it, so !U!E is written at
  // 0.44.
  double scale() const { return index != kNoLevel ? kLevels[index].scale : kLevels[level].scale; }
};

// The run of a piece as string characters, escaped where PostScript needs it,
// continued on a new line when the line gets long.
void write_run(const char *run, int n) {
  // Backslashes and parentheses are not escaped here; the parser hands them out as pieces of their
  // own and the caller writes the backslash.
  JIX_POUT_CNTL *o = out();
  for (int i = 0; i < n; i++) {
    const auto c = static_cast<unsigned char>(run[i]);
    char buf[8];
    if (c >= 32 && c <= 126)
      std::snprintf(buf, sizeof(buf), "%c", c);
    else
      std::snprintf(buf, sizeof(buf), "\\%03o", c);
    // A backslash at the end of a line inside a string makes PostScript ignore the line break. A
    // width of 0 turns the wrapping off.
    if (o->width > 0 && o->curcol + kStringWrapRoom >= o->width)
      JIX_Pout(o, kPsGlued | JIX_POUT_F_ALWAYS_EL, nullptr, "\\");
    JIX_Pout(o, kPsGlued, nullptr, buf);
  }
}

void select_when_changed(int font, float size) {
  JIX_PS_STATE &s = st();
  if (font == s.font && size == s.font_size) return;
  // The size has to be stored first, since JIX_PSSelectFont writes the font at the size found in
  // the state.
  s.font_size = size;
  JIX_PSSelectFont(font);
}

}  // namespace
}  // namespace jix

using jix::out;
using jix::st;

extern "C" {

void JIX_PSSelectFont(int font) {
  JIX_PS_STATE &s = st();
  // Without an open page the choice is just recorded in the state, and nothing is written.
  if (s.file_open && s.header_written && s.page_open) {
    JIX_PS_FONT &f = jix::ps_fonts()[font];
    JIX_PSEndPath();
    JIX_Pout(out(), jix::kPsLine, "%%%%IncludeResource: font %s", f.name.c_str());
    JIX_Pout(out(), jix::kPsToken, "%g /%s %sFONT", jix::device_font_size(), f.name.c_str(),
             s.isolatin1 && f.encodable ? "ISO" : "STD");
    f.page_used = f.doc_used = 1;
  }
  s.font = static_cast<int16_t>(font);
}

void JIX_PSResetMetrics(void) {
  JIX_PS_STATE &s = st();
  // No font has number -1, so the next load reads its file again.
  s.metrics_font = -1;
  s.digit_height = 0;
  std::memset(s.widths, 0, sizeof(s.widths));
}

void JIX_PSReadFontMap(void) {
  jix::PsResourceFile map("font", "map");
  JIX_PS_FONT *fonts = jix::ps_fonts();
  char line[jix::kFontMapLineMax + 2];
  // The buffers are as long as the line, and the 133 in the scan format is their size less the
  // terminator; change them together.
  while (JIX_SFileFgets(line, sizeof(line), map.stream)) {
    char name[sizeof(line)] = "", afm[sizeof(line)] = "";
    int flag = 0;
    const char *p = line + std::strspn(line, " \t");
    if (*p == '#') continue;
    if (std::sscanf(p, "%133s %133s %d", name, afm, &flag) < 3) continue;
    for (int i = 0; i < JIX_PS_N_FONTS; i++) {
      JIX_PS_FONT &f = fonts[i];
      // The first line for a font stays in force, as a mapped entry is passed over.
      if (f.mapped || f.name != name) continue;
      f.metrics = afm;
      f.mapped = 1;
      f.encodable = flag == 1;
      break;
    }
  }
}

int JIX_PSParseInt(const char **cursor) {
  const char *p = *cursor + std::strspn(*cursor, " \t");
  const bool negative = *p == '-';
  if (negative) p++;
  long v = 0;
  // Capped so that v * 10 + 9 still fits a 32-bit long. The remaining digits are consumed all the
  // same, leaving the cursor behind the number. Without digits the result is 0.
  for (; std::isdigit(static_cast<unsigned char>(*p)); p++) v = std::min(v * 10 + (*p - '0'), 100000000L);
  *cursor = p;
  return static_cast<int>(negative ? -v : v);
}

void JIX_PSLoadMetrics(int font) {
  JIX_PS_STATE &s = st();
  if (font == s.metrics_font) return;
  // Cleared before anything can fail, so an abandoned load does not leave the former font's widths
  // under its number.
  JIX_PSResetMetrics();
  JIX_PS_FONT &f = jix::ps_fonts()[font];
  if (!f.mapped) JIX_PSReadFontMap();
  if (!f.mapped) JIX_Message(JIX_M_PS_NOSUCHAFM, MSG_LONGJMP, f.name.c_str());
  jix::PsResourceFile afm(f.metrics.c_str(), "afm");
  char line[jix::kMetricsLineMax + 2];
  const auto starts = [&line](const char *what) { return std::strncmp(line, what, std::strlen(what)) == 0; };
  // For an ISO Latin 1 font the file's first character table is skipped and the second one is
  // read.
  if (s.isolatin1 && f.encodable)
    while (JIX_SFileFgets(line, sizeof(line), afm.stream) && !starts("EndCharMetrics")) {
    }
  while (JIX_SFileFgets(line, sizeof(line), afm.stream) && !starts("StartCharMetrics")) {
  }
  while (JIX_SFileFgets(line, sizeof(line), afm.stream)) {
    const char *key = line + std::strspn(line, " \t");
    size_t key_len = *key ? 1 : 0;
    while (key_len && std::isalnum(static_cast<unsigned char>(key[key_len]))) key_len++;
    // Just rows whose first word is C alone hold a character; this also sorts out words that
    // merely start with C.
    if (key_len != 1 || key[0] != 'C') {
      if (std::strncmp(key, "EndCharMetrics", 14) == 0) break;
      continue;
    }
    const char *p = key + 1;
    const int code = JIX_PSParseInt(&p);
    // Characters outside the encoding carry code -1 and have no slot in the widths.
    if (code < 0 || code > 255) continue;
    p = std::strchr(p, 'W');
    if (!p) continue;
    p++;
    if (*p == 'X') p++;
    // A row such as C 49 ; WX 556 ; N one ; B 101 0 359 703 ; stores width 556 for code 49, and
    // the box below gives a digit height of 703 - 0 = 703.
    s.widths[code] = static_cast<int16_t>(JIX_PSParseInt(&p));
    if (code != jix::kDigitOne) continue;
    p = std::strchr(p, 'B');
    if (!p) continue;
    p++;
    int box[4];
    for (int &b : box) b = JIX_PSParseInt(&p);
    s.digit_height = static_cast<int16_t>(box[3] - box[1]);
  }
  // Set last, so metrics count as loaded once the whole table has been read.
  s.metrics_font = static_cast<int16_t>(font);
}

void JIX_PSParseTextCommand(const char *text, JIX_PS_TEXT_CMD *cmd, int report, UCHAR *one_char) {
  *cmd = JIX_PS_TEXT_CMD{};
  // The text must not be empty, as an empty one would pass for an escaped character; Walk::next
  // checks this.
  size_t run = 0;
  while (text[run] && !jix::special(text[run])) run++;
  const JIX_PS_STATE &s = st();
  const auto font_command = [cmd, &s](int consumed, int map_entry) {
    cmd->consumed = static_cast<int16_t>(consumed);
    cmd->command = JIX_PS_CMD_FONT;
    cmd->arg = s.font_map[map_entry];
  };
  if (run == 0) {
    const char c = text[0];
    if (c != '!') {
      cmd->kind = JIX_PS_KIND_ESCAPED;
      run = 1;
    } else {
      const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
      const char *levels = "ABDLNU";
      // strchr also finds the terminator, so a ! that ends the text must not be searched for.
      const char *level = a ? std::strchr(levels, a) : nullptr;
      if (a == '!') {
        // Of !! the first mark is consumed and the second becomes the run.
        cmd->consumed = 1;
        run = 1;
      } else if (level) {
        cmd->consumed = 2;
        cmd->command = JIX_PS_CMD_LEVEL;
        cmd->arg = static_cast<int16_t>(level - levels);
      } else if (a == 'E' || a == 'I') {
        cmd->consumed = 2;
        cmd->command = JIX_PS_CMD_INDEX;
        cmd->arg = a == 'E' ? 0 : 1;
      } else if (a == 'G') {
        font_command(2, jix::kMapG);
      } else if (a == 'W') {
        font_command(2, jix::kMapW);
      } else if (a == 'M' && std::toupper(static_cast<unsigned char>(text[2])) == 'X') {
        cmd->consumed = 3;
        cmd->kind = JIX_PS_KIND_BULLET;
      } else if (a == 'M') {
        font_command(2, jix::kMapM);
        *one_char = 1;
      } else if (a == 'S' || a == 'R' || a == 'X') {
        cmd->consumed = 2;
        cmd->command = a == 'S' ? JIX_PS_CMD_SAVE : (a == 'R' ? JIX_PS_CMD_RESTORE : JIX_PS_CMD_ENTRY_FONT);
      } else if (a >= '3' && a <= '9') {
        font_command(2, a - '3');
      } else if ((a == '1' || a == '2') && std::isdigit(static_cast<unsigned char>(text[2])) &&
                 (a - '0') * 10 + (text[2] - '0') <= 20) {
        // Map entry 0 is font !3, so !12 gives 12 - 3 = 9.
        font_command(3, (a - '0') * 10 + (text[2] - '0') - 3);
      } else {
        // Just the ! is dropped; what follows is read as ordinary text by the next call.
        cmd->consumed = 1;
        if (report) JIX_Message(JIX_M_BADHERSHCH, MSG_RET, text);
      }
    }
  }
  if (run > 0) {
    // Ends the single character of !M. For !Mab the pieces are the font change, the run a, a
    // return to the entry font that consumes nothing, and the run b. Clearing one_char lets the
    // following call move on.
    if (*one_char == 2) {
      *one_char = 0;
      *cmd = JIX_PS_TEXT_CMD{};
      cmd->command = JIX_PS_CMD_ENTRY_FONT;
      return;
    }
    if (*one_char == 1) {
      run = 1;
      *one_char = 2;
    }
  }
  // A longer run is cut here and continues as the next piece.
  cmd->run = static_cast<int16_t>(std::min<size_t>(run, INT16_MAX));
}

double JIX_PSTextWidth(const char *text) {
  JIX_PS_STATE &s = st();
  const int entry_font = s.font;
  JIX_PSLoadMetrics(entry_font);
  double scale = 1.0;
  double widths[jix::kMaxSaves] = {0.0};
  int top = 0;
  double max = 0.0;
  for (jix::Walk w(text); w.next(1);) {
    const JIX_PS_TEXT_CMD &c = w.cmd;
    switch (c.command) {
      case JIX_PS_CMD_LEVEL: scale = jix::kLevels[c.arg].scale; break;
      case JIX_PS_CMD_INDEX: scale = jix::kLevels[jix::kFirstIndexLevel + c.arg].scale; break;
      case JIX_PS_CMD_FONT: JIX_PSLoadMetrics(c.arg); break;
      // Back in the entry font its own widths apply again.
      case JIX_PS_CMD_ENTRY_FONT: JIX_PSLoadMetrics(entry_font); break;
      case JIX_PS_CMD_SAVE:
        if (top == jix::kMaxSaves - 1) JIX_Message(JIX_M_PS_TOOMANYSAV, MSG_LONGJMP, text);
        // Text after a save continues from the current width, and a restore goes back to it while
        // keeping the longest reach. With ab = 1000, cd = 600 and e = 500, ab!Scd!Re measures
        // max(1600, 1500) = 1600.
        widths[top + 1] = widths[top];
        top++;
        break;
      case JIX_PS_CMD_RESTORE:
        if (top == 0) JIX_Message(JIX_M_PS_RWITHOUTS, MSG_LONGJMP, w.piece);
        max = std::max(max, widths[top]);
        top--;
        break;
      default: break;
    }
    if (c.kind == JIX_PS_KIND_BULLET) widths[top] += s.widths[jix::kBulletCode] * scale;
    const char *run = w.run();
    for (int i = 0; i < c.run; i++) widths[top] += s.widths[static_cast<unsigned char>(run[i])] * scale;
  }
  max = std::max(max, widths[top]);
  // Widths are thousandths of the font size. A character of 556 at 12 points gives 556 * 12 * 2540
  // / 72 / 1000 = 235.4 units.
  return max * s.font_size * 2540.0 / 72.0 / 1000.0;
}

int JIX_PSText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text) {
  JIX_PS_STATE &s = st();
  // Measured first: a missing metrics file or an unbalanced save stops the
  // text before anything of it is written.
  const double w = JIX_PSTextWidth(text);
  jix::ps_need_page();
  JIX_PSEndPath();
  if (s.preview_raster.data) JIX_PSPreviewVector(at, at);
  JIX_PSSetColor(attr->color);
  JIX_POUT_CNTL *o = out();
  JIX_Pout(o, jix::kPsToken, "gsave %d %d translate 0 0 M", at->i.x, at->i.y);
  const float size = text_attr->size;
  if (text_attr->orientation != 0.0f) JIX_Pout(o, jix::kPsToken, "%g rotate", text_attr->orientation);
  if (size != 1.0f) JIX_Pout(o, jix::kPsToken, "%g dup scale", size);
  // The scale above already applies, so w is used unscaled. Alignment 0.5 moves the start back by
  // half the width.
  if (text_attr->alignment != 0.0f) JIX_Pout(o, jix::kPsToken, "%g 0 N", -w * text_attr->alignment);

  const int entry_font = s.font;
  const float entry_size = s.font_size;
  // Font and size are wishes until a piece has something to show, so a chain of commands costs one
  // font change.
  int want_font = entry_font;
  float want_size = entry_size;
  jix::Placement want;
  // One entry for the text itself and one for each open save.
  std::vector<jix::Placement> applied(1);
  bool string_open = false;
  // Unknown commands were reported while measuring, so this second walk stays silent.
  for (jix::Walk walk(text); walk.next(0);) {
    JIX_PS_TEXT_CMD c = walk.cmd;
    switch (c.command) {
      // A new level drops the index, while an index command keeps the level it sits on.
      case JIX_PS_CMD_LEVEL: want = jix::Placement{c.arg, jix::kNoLevel}; break;
      case JIX_PS_CMD_INDEX: want.index = jix::kFirstIndexLevel + c.arg; break;
      case JIX_PS_CMD_FONT: want_font = c.arg; break;
      case JIX_PS_CMD_ENTRY_FONT: want_font = entry_font; break;
      default: break;
    }
    const bool iso_bullet = c.kind == JIX_PS_KIND_BULLET && s.isolatin1;
    // Escaped characters and plain runs carry no command, so they share one string; a command or
    // an ISO bullet must stand outside it.
    if (string_open && (c.command != JIX_PS_CMD_NONE || iso_bullet)) {
      JIX_Pout(o, jix::kPsGlued, nullptr, ") show");
      string_open = false;
    }
    if (c.command == JIX_PS_CMD_SAVE) {
      JIX_Pout(o, jix::kPsToken, "CP");
      applied.push_back(applied.back());
    } else if (c.command == JIX_PS_CMD_RESTORE && applied.size() > 1) {
      JIX_Pout(o, jix::kPsToken, "M");
      applied.pop_back();
      want = applied.back();
    }
    if (c.kind == JIX_PS_KIND_NONE && c.run == 0) continue;
    // The level and font the piece is written in.
    if (applied.back() != want) {
      // Measuring may have left another font's metrics loaded, and the digit height below has to
      // be that of the selected font.
      JIX_PSLoadMetrics(s.font);
      const double y = want.offset() * s.digit_height * entry_size * jix::kPsPointsPerUnit;
      applied.back() = want;
      // Taken from the entry size, so scales do not pile up: at 12 points !U followed by !D stays
      // at 7.44.
      want_size = static_cast<float>(entry_size * want.scale());
      JIX_Pout(o, jix::kPsToken, "X %g M", y);
    }
    jix::select_when_changed(want_font, want_size);
    if (iso_bullet) {
      JIX_Pout(o, jix::kPsToken, "%g ISOBULLET", jix::device_font_size());
      continue;
    }
    if (!string_open) {
      JIX_Pout(o, jix::kPsOpenLine, nullptr, "(");
      string_open = true;
    }
    if (c.kind == JIX_PS_KIND_ESCAPED)
      JIX_Pout(o, jix::kPsGlued, nullptr, "\\");
    else if (c.kind == JIX_PS_KIND_BULLET)
      JIX_Pout(o, jix::kPsGlued, nullptr, "\\267");
    jix::write_run(walk.run(), c.run);
  }
  if (string_open) JIX_Pout(o, jix::kPsGlued, nullptr, ") show");
  // A font command at the end of the text has no piece after it to apply it.
  jix::select_when_changed(want_font, want_size);
  // Saves left open still have their two numbers on the PostScript stack.
  for (size_t i = 1; i < applied.size(); i++) JIX_Pout(o, jix::kPsToken, "pop pop");
  JIX_Pout(o, jix::kPsToken, "grestore");
  // The font a text ends in stays current for later text, at the entry size.
  if (s.font != entry_font || s.font_size != entry_size) {
    // The grestore undid the font chosen inside the text, so it is written again to keep the
    // output in step with the state.
    s.font_size = entry_size;
    JIX_PSSelectFont(s.font);
  }
  s.page_marked = 1;
  // w leaves out the character size, which the output applied through its scale; a negative size
  // still gives a positive width.
  return static_cast<int>(std::fabs(size) * w);
}

}  // extern "C"
