// Text output: XYOUTS, the text primitive and its line splitting, device
// text, and font-name modifiers.
#include "dgraphics/plots/text.hpp"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "dgdevices/fonts/hershey_format.hpp"
#include "dgdevices/fonts/tt_text.hpp"
#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plots.hpp"
#include "math/nr_driv.hpp"

namespace jix {
namespace {

constexpr double kDegToRad = 0.017453292519943295;

// Device text without its formatting commands fits this buffer.
constexpr int kStrippedSize = 202;
// One static buffer serves every call, so the stripped text lasts only until the next device_text
// call that strips.
char g_stripped[kStrippedSize];

// Longest font modifier.
constexpr int kMaxModifier = 24;

struct Modifier {
  const char *name;
  int bit;
};
// Each row has a bit of its own, so several modifiers combine by OR. No row has bit 0, which lets
// the parser use 0 for "not found".
constexpr Modifier kModifiers[] = {
    {"bold", 0x2},         {"medium", 0x4},        {"demibold", 0x8},      {"thin", 0x10},      {"light", 0x20},
    {"heavy", 0x40},       {"italic", 0x80},       {"oblique", 0x100},     {"roman", 0x200},    {"condensed", 0x400},
    {"extended", 0x800},   {"narrow", 0x1000},     {"draft", 0x2000},      {"proof", 0x4000},   {"fixed", 0x8000},
    {"variable", 0x10000}, {"strikeout", 0x20000}, {"underline", 0x40000}, {"shadow", 0x80000},
};

// The position components a line step moves along, by text-axes code
// (6 and 7 act as 0): across the baseline, then down.
constexpr int kStepAxes[8][2] = {{0, 1}, {0, 2}, {1, 2}, {1, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 1}};

float &component(JIX_GR_POINT &p, int c) { return c == 0 ? p.f.x : (c == 1 ? p.f.y : p.f.z); }

// Text through the device's text slot.
double device_text(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text) {
  // The stripping comes first because the alignment shift and the character loop count the
  // characters of text: a formatting command left in would widen the shift on a device that
  // doesn't interpret it.
  JIX_DEVICE &dev = gr_device_view();
  if (!(dev.flags & JIX_D_EMBEDDED_FORMAT)) {
    JIX_hersh_StripCommands(text, g_stripped, kStrippedSize);
    text = g_stripped;
  }
  JIX_GR_POINT p{};
  JIX_GrConvertCoord(at, JIX_COORD_NORMAL, &p, JIX_COORD_IDEVICE, 0, attr);
  // Rotated text on a device that cannot draw at an angle is placed one character at a time along
  // the baseline.
  const bool per_char = text_attr->orientation != 0 && !(dev.flags & JIX_D_ANGLE_TEXT);
  JIX_GR_TEXT_ATTR local = *text_attr;
  double dx = 0;
  double dy = 0;
  // Alignment is done here by moving the start back along the baseline. With alignment 0.5, 10
  // characters, a character width of 8, size 1 and no rotation, back is 5 and the start moves 40
  // device units left.
  if (per_char || (text_attr->alignment != 0 && (dev.flags & JIX_D_TEXT_NO_ALIGN))) {
    const double a = text_attr->orientation * kDegToRad;
    dx = dev.x_ch_size * text_attr->size * std::cos(a);
    dy = dev.y_ch_size * text_attr->size * std::sin(a);
    const double back = text_attr->alignment * static_cast<double>(std::strlen(text));
    p.i.x -= static_cast<JIX_LONG>(std::trunc(back * dx));
    p.i.y -= static_cast<JIX_LONG>(std::trunc(back * dy));
    // The shift is already in p; a device given the alignment as well could apply it twice.
    local.alignment = 0;
  }
  double width = 0;
  if (per_char) {
    // The running position stays in double so that fractions add up: steps of 5.6 from 0 land on
    // 0, 5, 11, 16, where truncating the sum each time would give 0, 5, 10, 15.
    double x = p.i.x;
    double y = p.i.y;
    for (const char *c = text; *c; ++c) {
      char one[2] = {*c, '\0'};
      p.i.x = static_cast<JIX_LONG>(x);
      p.i.y = static_cast<JIX_LONG>(y);
      width += dev.text(&p, attr, &local, one);
      x += dx;
      y += dy;
    }
  } else {
    width = dev.text(&p, attr, &local, text);
  }
  return width / dev.x_vsize;
}

}  // namespace

// The position is static and starts at zero. It outlives each XYOUTS call, which is how the
// one-argument form continues where the previous text ended.
JIX_GR_POINT &gr_text_position() {
  static JIX_GR_POINT position{};
  return position;
}

void pro_xyouts(int argc, JIX_VPTR argv[], char *argk) {
  gr_text_call(argc, argv, argk, [](GrTextCall &k) {
    const int nargs = static_cast<int>(k.args.size());
    // The routine table admits 1 to 3 arguments, but only a string alone or x, y and string make
    // sense.
    if (nargs == 2) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    JIX_GR_TEXT_ATTR ta{};
    ta.font = k.font;
    ta.text_axes = k.text_axes;
    ta.size = k.size != 0 ? k.size : 1.0f;
    ta.orientation = k.orientation;
    ta.alignment = k.alignment;

    nrdrv::Temps temps;
    JIX_VPTR conv[3]{};
    int strides[3]{};
    void *data[3]{};
    int is_array[3]{};
    int n = 1;
    JIX_GR_POINT &pos = gr_text_position();
    if (nargs == 3) {
      const int types[3] = {JIX_TYP_DOUBLE, JIX_TYP_DOUBLE, JIX_TYP_STRING};
      // On leaving the block, the converted copies pass to temps, which was declared outside it,
      // because data still points into them during the drawing loop. An argument that needed no
      // conversion is not owned here.
      struct Own {
        JIX_VPTR *conv, *args;
        nrdrv::Temps &temps;
        ~Own() {
          for (int i = 0; i < 3; ++i)
            if (conv[i] && conv[i] != args[i]) temps.own(conv[i]);
        }
      } own{conv, k.args.data(), temps};
      n = JIX_GrCoordArgs(3, k.args.data(), types, conv, strides, data, is_array);
      // A scalar x or y is one element: one string.
      if (!is_array[0] || !is_array[1]) n = 1;
      pos.f.z = static_cast<float>(k.z);
    } else {
      conv[2] = JIX_VarTypeConvert(k.args[0], JIX_TYP_STRING);
      if (conv[2] != k.args[0]) temps.own(conv[2]);
      JIX_MEMINT count = 1;
      char *d = nullptr;
      JIX_VarGetData(conv[2], &count, &d, 1);
      data[2] = d;
      // A stride of 0 makes every index read element 0, so a scalar needs no case of its own in
      // the loop.
      strides[2] = (conv[2]->flags & JIX_VAR_ARRAY) ? 1 : 0;
      n = static_cast<int>(count);
    }
    // Checked before anything is drawn, since the loop reads one colour for each string.
    if (k.colors && k.n_colors < n) JIX_Message(JIX_M_TOOFEWELTS, MSG_LONGJMP, JIX_VarName(k.color));

    double cx = 1;
    double cy = 0;
    if (ta.orientation != 0) {
      const JIX_DEVICE &dev = gr_device_view();
      const double a = ta.orientation * kDegToRad;
      cx = std::cos(a);
      // Widths are fractions of the horizontal size, so the vertical part is rescaled. At 90
      // degrees on an 800 by 400 area, a width of 0.1 is 80 units, or 0.2 of the height, and cy is
      // 2.
      cy = std::sin(a) * dev.x_vsize / dev.y_vsize;
    }
    const auto *strs = static_cast<const JIX_STRING *>(data[2]);
    double width = 0;
    std::string text;
    for (int i = 0; i < n; ++i) {
      if (k.colors) k.attr->color = k.colors[i];
      const JIX_STRING &s = strs[static_cast<JIX_MEMINT>(i) * strides[2]];
      // An empty string leaves both the position and the last width alone, even when it comes with
      // its own x and y.
      if (s.slen == 0) continue;
      if (nargs == 3) {
        JIX_GR_POINT in{};
        in.d = {static_cast<const double *>(data[0])[static_cast<JIX_MEMINT>(i) * strides[0]],
                static_cast<const double *>(data[1])[static_cast<JIX_MEMINT>(i) * strides[1]], k.z, 1.0};
        JIX_GR_POINT out{};
        if (!JIX_GrConvertCoord(&in, k.coord, &out, JIX_COORD_NORMAL, 1, k.attr)) continue;
        pos.f = {static_cast<float>(out.d.x), static_cast<float>(out.d.y), static_cast<float>(out.d.z), 1.0f};
      }
      // JIX_GraphText writes terminators into its text while splitting lines, so it gets a copy
      // rather than the caller's string.
      text.assign(s.s, static_cast<size_t>(s.slen));
      JIX_GR_POINT at = pos;
      width = JIX_GraphText(&at, k.attr, &ta, text.data());
      // Only the part of the text beyond the anchor moves the position: all of it at alignment 0,
      // half at 0.5, none at 1.
      const double advance = width * (1.0 - ta.alignment);
      pos.f.x = static_cast<float>(pos.f.x + cx * advance);
      pos.f.y = static_cast<float>(pos.f.y + cy * advance);
    }
    if (k.width) {
      // The width of the last string drawn, not a total; 0 when none was.
      float w = static_cast<float>(width);
      JIX_StoreScalar(k.width, JIX_TYP_FLOAT, &w);
    }
  });
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_GrCountLineBreaks(const char *text, char **first) {
  int count = 0;
  if (first) *first = nullptr;
  for (const char *c = text; *c; ++c) {
    if (*c != '!') continue;
    // Skipping both characters keeps the second '!' from opening a command: "A!!C!CB" has one
    // break, not two.
    if (c[1] == '!') {  // an escaped '!'
      ++c;
      continue;
    }
    if (c[1] == 'C' || c[1] == 'c') {
      if (count == 0 && first) *first = const_cast<char *>(c);
      ++count;
    }
  }
  return count;
}

double JIX_GraphTextLine(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text) {
  // TrueType text (font 1) on a device that can draw it; elsewhere with
  // the vector fonts.
  if (text_attr->font == 0 && gr_device_view().text) return device_text(at, attr, text_attr, text);
  if (text_attr->font == 1 && (gr_device_view().flags & JIX_D_TRUETYPE)) {
    float position[3] = {at->f.x, at->f.y, at->f.z};
    return tt_gr1Text(position, attr, text_attr, text);
  }
  return JIX_hersh_GraphText(at, attr, text_attr, text);
}

// The text must be writable. The point at is not moved; the result is the width of the widest
// line.
JIX_EXPORT double JIX_GraphText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text) {
  char *brk = nullptr;
  if (!JIX_GrCountLineBreaks(text, &brk)) return JIX_GraphTextLine(at, attr, text_attr, text);
  const JIX_DEVICE &dev = gr_device_view();
  const double h = text_attr->size * dev.y_ch_size;
  double dx = 0;
  double dy = h / dev.y_size;
  // The step is perpendicular to the baseline. At 90 degrees dy is about 0 and dx is the full line
  // height, so later lines go to the right.
  if (text_attr->orientation != 0) {
    const double a = text_attr->orientation * kDegToRad;
    dx = h * std::sin(a) / dev.x_size;
    dy = h * std::cos(a) / dev.y_size;
  }
  const int *axes = kStepAxes[text_attr->text_axes & 7];
  JIX_GR_POINT p = *at;
  double widest = 0;
  char *line = text;
  while (true) {
    char *next = nullptr;
    JIX_GrCountLineBreaks(line, &next);
    double w;
    if (next) {
      // The line is ended in place at its break and the '!' is put back after drawing, so the text
      // comes out unchanged.
      const char kept = *next;
      *next = '\0';
      // Drawing gets a copy, so p stays at the start of the line and the next step is measured
      // from there.
      JIX_GR_POINT q = p;
      w = JIX_GraphTextLine(&q, attr, text_attr, line);
      *next = kept;
    } else {
      JIX_GR_POINT q = p;
      w = JIX_GraphTextLine(&q, attr, text_attr, line);
    }
    if (w > widest) widest = w;
    if (!next) break;
    component(p, axes[0]) = static_cast<float>(component(p, axes[0]) + dx);
    component(p, axes[1]) = static_cast<float>(component(p, axes[1]) - dy);
    // Steps over the two characters of "!C". A break at the very end leaves an empty last line,
    // which is still drawn.
    line = next + 2;
  }
  return widest;
}

// "Helvetica*Bold*14" gives bits 0x2 and size 14. Whatever precedes the first '*' is ignored, and
// a name without one gives 0 for both.
int JIX_FontParseModifiers(const char *name, int *bits, int *size) {
  int found = 0;
  *size = 0;
  const char *c = std::strchr(name, '*');
  while (c && *c == '*') {
    ++c;
    const char *end = std::strchr(c, '*');
    const size_t len = end ? static_cast<size_t>(end - c) : std::strlen(c);
    // An empty or overlong word ends the parse but keeps what was found before it, so in
    // "x*bold**italic" italic is not read. The limit also keeps word within its buffer.
    if (len == 0 || len > static_cast<size_t>(kMaxModifier)) break;
    char word[kMaxModifier + 1];
    for (size_t i = 0; i < len; ++i) word[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(c[i])));
    word[len] = '\0';
    // Any word that starts with a digit is a size; the last one wins.
    if (std::isdigit(static_cast<unsigned char>(word[0]))) {
      *size = std::atoi(word);
    } else {
      int bit = 0;
      for (const Modifier &m : kModifiers)
        if (std::strcmp(m.name, word) == 0) bit = m.bit;
      if (bit)
        found |= bit;
      else
        JIX_Message(JIX_M_BAD_FONTMODIFIER, MSG_RET, word);
    }
    // Lands on the next '*' or on the terminator, which ends the loop.
    c += len;
  }
  *bits = found;
  return found;
}

}  // extern "C"
