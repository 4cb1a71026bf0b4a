// The PostScript device's images (the pixels slot: ASCII85 sample data for
// image or colorimage, with the colour table in the file for indexed colour)
// and the tiling patterns of pattern fills at language level 2.
#include <algorithm>
#include <cstdio>
#include <string>

#include "dgdevices/ps/gr_ps.hpp"
#include "dgraphics/raster/raster.hpp"

namespace jix {
namespace {

// Writes byte images as PostScript image operators followed by ASCII85 data, and pattern cells as
// hex strings for a tiling pattern. JIX_PSPixels picks grey, indexed or true colour, writes the
// operator and then feeds reduced samples through Ascii85 into DataLines, which cuts the text into
// lines. The operator has to come first because it reads its samples from currentfile, the text
// right behind it. Images and patterns share the device state for depth and colour model, and the
// colour map for colours.
JIX_PS_STATE &st() { return ps_state(); }
JIX_POUT_CNTL *out() { return &ps_state().out; }

constexpr size_t kDataLine = 120;  // characters of sample data per line

// The sample depth of the device: b bits per sample, p samples per byte,
// q the divisor of a byte value, m the largest sample.
struct Depth {
  // Meant for depths that divide 8. At 4 bits p = 2, q = 16 and m = 15, so byte 200 becomes sample
  // 200 / 16 = 12.
  explicit Depth(JIX_LONG bits) : b(static_cast<int>(bits)), p(8 / b), q(256 >> b), m((1 << b) - 1) {}
  int b, p, q, m;
};

// A colour in CMYK from its RGB samples (each 0 .. m).
struct Cmyk {
  int c, m, y, k;
};
// Black takes the part common to the three inks, and the rest is stretched over what black leaves.
// With max 15, RGB (10, 5, 0) gives c, m, y = 5, 10, 15 and k = 5, hence {0, 7, 15, 5}.
Cmyk to_cmyk(int r, int g, int b, int max) {
  const int c = max - r, m = max - g, y = max - b;
  const int k = std::min({c, m, y});
  // Pure black would make the divisor max - k zero.
  if (k == max) return {max, max, max, max};
  return {(c - k) * max / (max - k), (m - k) * max / (max - k), (y - k) * max / (max - k), k};
}

// Text collected into lines of kDataLine characters, written as open lines.
class DataLines {
 public:
  void put(char c) {
    line_ += c;
    if (line_.size() == kDataLine) flush();
  }
  void put(const char *s) {
    for (; *s; s++) put(*s);
  }
  void flush() {
    if (!line_.empty()) JIX_Pout(out(), kPsOpenLine, nullptr, line_.c_str());
    line_.clear();
  }
  // The rest of the line with a text after it.
  void finish(const char *tail) {
    // Written even when no data is pending, so the tail still appears after a line that was just
    // flushed.
    line_ += tail;
    JIX_Pout(out(), kPsOpenLine, nullptr, line_.c_str());
    line_.clear();
  }

 private:
  std::string line_;
};

// Samples packed into 32-bit groups written in base 85.
class Ascii85 {
 public:
  Ascii85(DataLines &lines, int bits) : lines_(lines), b_(bits) {}
  void sample(uint32_t v) {
    // v must fit in b_ bits, or it would spill into the samples before it. Depths 1, 2, 4 and 8
    // divide 32, so the count meets 32 exactly.
    acc_ = (acc_ << b_) | v;
    bits_ += b_;
    if (bits_ == 32) group();
  }
  // A row ends on a whole byte.
  void end_row() {
    while (bits_ % 8) sample(0);
  }
  // Expects end_row to have run, since a last partial group is written in whole bytes.
  void finish() {
    if (bits_) group();
    lines_.finish("~>");
  }

 private:
  void group() {
    // The short form z stands for four zero bytes, so a partial group of zeros has to be spelled
    // out.
    if (bits_ == 32 && acc_ == 0) {
      lines_.put('z');
    } else {
      // A partial group is filled with zero bits, and n bytes become n + 1 digits. A lone byte
      // 0xFF turns into 0xFF000000, whose first two digits are both 81, written as rr.
      uint32_t v = bits_ == 32 ? acc_ : acc_ << (32 - bits_);
      char digits[5];
      for (int i = 4; i >= 0; i--) {
        digits[i] = static_cast<char>(v % 85 + 33);
        v /= 85;
      }
      for (int i = 0; i < (bits_ + 15) / 8; i++) lines_.put(digits[i]);
    }
    acc_ = 0;
    bits_ = 0;
  }
  DataLines &lines_;
  int b_;
  uint32_t acc_ = 0;
  int bits_ = 0;
};

void hex_byte(DataLines &lines, int v) {
  char buf[3];
  std::snprintf(buf, sizeof(buf), "%02x", v & 0xFF);
  lines.put(buf);
}

const UCHAR *color_map() { return JIX_ColorMapAddr(); }

// The colour table of an indexed image: for every byte of sample data the
// colours of the p indexes it packs.
void color_table(const Depth &d, bool cmyk) {
  const UCHAR *map = color_map();
  JIX_Pout(out(), kPsOpenLine, nullptr, "/COLORTAB <");
  for (int v = 0; v < 256; v++) {
    uint32_t acc = 0;
    int t = v;
    for (int i = 0; i < d.p; i++) {
      // Indexes are peeled off the top bits. At 4 bits, v = 0x5A gives index 0x50, then t becomes
      // 0xA0 and gives index 0xA0, so one map entry stands for a run of q entries.
      const int index = t / d.q * d.q;
      const int r = map[index] / d.q, g = map[256 + index] / d.q, b = map[512 + index] / d.q;
      if (cmyk) {
        const Cmyk k = to_cmyk(r, g, b, d.m);
        for (int c : {k.c, k.m, k.y, k.k}) acc = (acc << d.b) | static_cast<uint32_t>(c);
      } else {
        for (int c : {r, g, b}) acc = (acc << d.b) | static_cast<uint32_t>(c);
      }
      t = (t << d.b) & 0xFF;
    }
    // The p samples of b bits fill 8 bits per component, so an entry is 3 bytes, or 4 in CMYK, at
    // each such depth. The procedure below multiplies by that size.
    JIX_Pout(out(), kPsToken, cmyk ? "%08x" : "%06x", acc);
  }
  JIX_Pout(out(), kPsToken, "> def");
  JIX_Pout(out(), kPsOpenLine, nullptr, "/imgdata currentfile /ASCII85Decode filter def");
  // The procedure reads one data byte and returns its slice of COLORTAB, which holds p pixels. The
  // pop drops the flag that read leaves.
  JIX_Pout(out(), kPsOpenLine, nullptr, "{COLORTAB imgdata read pop ");
  JIX_Pout(out(), kPsToken,
           cmyk ? "4 mul 4 getinterval } false 4 colorimage" : "3 mul 3 getinterval } false 3 colorimage");
}

// The image's part of the preview raster.
void preview_image(const UCHAR *data, int x, int y, int nx, int ny, double sx, double sy, const JIX_GR_TV_ATTR *tv) {
  JIX_PS_STATE &s = st();
  JIX_RASTER &r = s.preview_raster;
  const JIX_DEVICE &d = ps_device();
  // An unset device size would be a divisor of zero in the mapping below.
  if (d.x_size <= 0 || d.y_size <= 0) return;
  // A corner far beyond the preview is held where it stays beyond it, so
  // that it and the corners' difference below are ints.
  const auto at = [](double v, JIX_LONG size, JIX_LONG pixels) {
    constexpr double kFar = 1 << 29;
    return static_cast<int>(
        std::clamp(v / static_cast<double>(size) * static_cast<double>(pixels) + 0.5, -kFar, kFar));
  };
  const int x0 = at(x, d.x_size, r.width), y0 = at(y, d.y_size, r.height);
  const int x1 = at(x + sx, d.x_size, r.width), y1 = at(y + sy, d.y_size, r.height);
  // Rows top down are walked from the last row up.
  JIX_GR_TV_ATTR rows = *tv;
  const UCHAR *first = data;
  if (tv->order) {
    first = data + static_cast<int64_t>(ny - 1) * tv->line_stride;
    rows.line_stride = -tv->line_stride;
  }
  if (s.preview_depth == 1)
    JIX_RasterImageScale1(first, nx, ny, x0, y0, x1 - x0 + 1, y1 - y0 + 1, &rows, &r, 1);
  else
    JIX_RasterImageScale8(first, nx, ny, x0, y0, x1 - x0 + 1, y1 - y0 + 1, &rows, &r, 1);
}

}  // namespace
}  // namespace jix

using jix::out;
using jix::st;

extern "C" {

void JIX_PSPixels(UCHAR *data, int x, int y, int nx, int ny, int, JIX_GR_TV_ATTR *tv) {
  JIX_PS_STATE &s = st();
  jix::ps_need_page();
  JIX_PSEndPath();
  if (tv->channel) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "CHANNEL (use TRUE instead)");
  // The proportions below divide by nx and ny.
  if (nx <= 0 || ny <= 0) return;
  enum class Kind { kTrueColor, kColorTable, kGrey };
  const Kind kind = !s.color ? Kind::kGrey : (tv->true_ ? Kind::kTrueColor : Kind::kColorTable);
  const jix::Depth d(s.bits_per_pixel);
  const bool cmyk = s.cmyk != 0;

  double sx = tv->xsize, sy = tv->ysize;
  // One given size sets the other from the image's proportions, and two given sizes are kept even
  // if they stretch it. With neither, the image is fitted into the default box: 200 x 100 pixels
  // in 1000 x 800 gives 1000 x 500.
  if (tv->xsize_given && !tv->ysize_given) {
    sy = sx * ny / nx;
  } else if (tv->ysize_given && !tv->xsize_given) {
    sx = sy * nx / ny;
  } else if (!tv->xsize_given && !tv->ysize_given) {
    if (static_cast<double>(ny) / sy > static_cast<double>(nx) / sx)
      sx = sy * nx / ny;
    else
      sy = sx * ny / nx;
  }

  JIX_POUT_CNTL *o = out();
  JIX_Pout(o, jix::kPsToken, "gsave");
  if (x != 0 || y != 0) JIX_Pout(o, jix::kPsToken, "%d %d translate", x, y);
  if (s.preview_raster.data) jix::preview_image(data, x, y, nx, ny, sx, sy, tv);
  // 72 / 2540 turns 1/2540 inch into points, and the division turns points into output units.
  const double per_unit = 72.0 / 2540.0 / jix::kPsPointsPerUnit;
  JIX_Pout(o, jix::kPsToken, "%g %g scale", sx * per_unit, sy * per_unit);
  // A data byte yields p pixels, so a row must hold a multiple of p. At 4 bits, 5 RGB pixels take
  // 8 bytes while the procedure returns 9, and the rows would drift; the width becomes 6. The
  // matrix keeps nx, so the real columns keep their scale.
  const int width = kind == Kind::kColorTable ? (nx + d.p - 1) / d.p * d.p : nx;
  // The negative height with offset ny puts the first row at the top of the unit square.
  if (tv->order)
    JIX_Pout(o, jix::kPsToken, "%d %d %d [%d 0 0 %d 0 %d]", width, ny, d.b, nx, -ny, ny);
  else
    JIX_Pout(o, jix::kPsToken, "%d %d %d [%d 0 0 %d 0 %d]", width, ny, d.b, nx, ny, 0);
  switch (kind) {
    case Kind::kTrueColor:
      JIX_Pout(o, jix::kPsOpenLine, nullptr,
               cmyk ? "currentfile /ASCII85Decode filter false 4 colorimage"
                    : "currentfile /ASCII85Decode filter false 3 colorimage");
      break;
    case Kind::kColorTable: jix::color_table(d, cmyk); break;
    case Kind::kGrey: JIX_Pout(o, jix::kPsOpenLine, nullptr, "currentfile /ASCII85Decode filter image"); break;
  }

  const UCHAR *map = jix::color_map();
  jix::DataLines lines;
  jix::Ascii85 samples(lines, d.b);
  for (int row = 0; row < ny; row++) {
    const UCHAR *p = data + static_cast<int64_t>(row) * tv->line_stride;
    for (int i = 0; i < nx; i++, p += tv->pixel_stride) {
      if (kind != Kind::kTrueColor) {
        // Indexes leave as the top b bits of the byte, the same reduction color_table uses for its
        // entries. Grey bytes go out without the colour map.
        samples.sample(static_cast<uint32_t>(*p / d.q));
        continue;
      }
      // true_ is the distance in bytes from one colour of a pixel to the next.
      const int r = map[p[0]] / d.q, g = map[256 + p[tv->true_]] / d.q, b = map[512 + p[2 * tv->true_]] / d.q;
      if (cmyk) {
        const jix::Cmyk k = jix::to_cmyk(r, g, b, d.m);
        for (int c : {k.c, k.m, k.y, k.k}) samples.sample(static_cast<uint32_t>(c));
      } else {
        for (int c : {r, g, b}) samples.sample(static_cast<uint32_t>(c));
      }
    }
    // PostScript starts each image row on a byte boundary. For indexed colour the zero samples are
    // also the padding counted in width.
    samples.end_row();
  }
  samples.finish();
  JIX_Pout(o, jix::kPsOpenLine, nullptr, "grestore");
  s.page_marked = 1;
}

void JIX_PSDefinePattern(const UCHAR *pattern, int nx, int ny, const JIX_GR_TV_ATTR *tv) {
  JIX_PS_STATE &s = st();
  JIX_POUT_CNTL *o = out();
  const jix::Depth d(s.bits_per_pixel);
  const bool cmyk = s.cmyk != 0;
  // Without attributes, or with a zero stride, the pattern is taken as tightly packed.
  const int64_t line = tv && tv->line_stride ? tv->line_stride : nx;
  const int64_t step = tv && tv->pixel_stride ? tv->pixel_stride : 1;
  const auto at = [&](int row, int i) { return pattern[row * line + i * step]; };
  if (!s.color)
    JIX_Pout(o, jix::kPsLine, "/DeviceGray setcolorspace");
  else
    JIX_Pout(o, jix::kPsLine, cmyk ? "/DeviceCMYK setcolorspace" : "/DeviceRGB setcolorspace");
  JIX_Pout(o, jix::kPsLine, "<</PaintType 1 /PatternType 1 /TilingType 1 /BBox [0 0 %d %d]", nx, ny);
  JIX_Pout(o, jix::kPsLine, "  /XStep %d /YStep %d", nx, ny);
  const UCHAR *map = jix::color_map();
  jix::DataLines lines;
  // One string of the pattern: a hex byte per pattern byte from `value`.
  const auto component = [&](const char *head, auto value) {
    JIX_Pout(o, jix::kPsOpenLine, nullptr, head);
    for (int row = 0; row < ny; row++)
      for (int i = 0; i < nx; i++) jix::hex_byte(lines, value(at(row, i)));
    // The last short line must go out before the closing bracket, or its digits would land behind
    // it.
    lines.flush();
    JIX_Pout(o, jix::kPsLine, "> def");
  };
  if (!s.color) {
    JIX_Pout(o, jix::kPsOpenLine, nullptr, "/J <");
    for (int row = 0; row < ny; row++) {
      for (int i = 0; i < nx; i += d.p) {
        int byte = 0;
        // Samples past the row's end are filled with the largest value, which is white. At 4 bits
        // the row 0x10, 0x80, 0x40 becomes 18 4f.
        for (int k = i; k < i + d.p; k++) byte = (byte << d.b) | (k < nx ? at(row, k) / d.q : 255 / d.q);
        jix::hex_byte(lines, byte);
      }
    }
    lines.flush();
    // This def runs while the << is still open, so the string goes into the current dictionary and
    // not among the pattern's own entries.
    JIX_Pout(o, jix::kPsLine, "> def");
  } else if (cmyk) {
    // Pattern colours keep 8 bits whatever the device depth, so the largest value is 255 here.
    const auto cmyk_of = [map](UCHAR v) { return jix::to_cmyk(map[v], map[256 + v], map[512 + v], 255); };
    component("/CPATTERN <", [&](UCHAR v) { return cmyk_of(v).c; });
    component("/MPATTERN <", [&](UCHAR v) { return cmyk_of(v).m; });
    component("/YPATTERN <", [&](UCHAR v) { return cmyk_of(v).y; });
    component("/KPATTERN <", [&](UCHAR v) { return cmyk_of(v).k; });
  } else {
    component("/RPATTERN <", [map](UCHAR v) { return int{map[v]}; });
    component("/GPATTERN <", [map](UCHAR v) { return int{map[256 + v]}; });
    component("/BPATTERN <", [map](UCHAR v) { return int{map[512 + v]}; });
  }
  JIX_Pout(o, jix::kPsLine, "  /PaintProc {");
  JIX_Pout(o, jix::kPsToken, "begin");
  // The identity matrix makes a sample one unit wide, so the image fills the nx by ny box.
  JIX_Pout(o, jix::kPsToken, "%d %d %d matrix", nx, ny, s.color ? 8 : d.b);
  if (!s.color)
    JIX_Pout(o, jix::kPsToken, "{J} image");
  else if (cmyk)
    JIX_Pout(o, jix::kPsToken, "{CPATTERN} {MPATTERN} {YPATTERN} {KPATTERN} true 4 colorimage");
  else
    JIX_Pout(o, jix::kPsToken, "{RPATTERN} {GPATTERN} {BPATTERN} true 3 colorimage");
  JIX_Pout(o, jix::kPsLine, "    end}");
  JIX_Pout(o, jix::kPsLine, ">> matrix makepattern /JIXPattern exch def");
}

}  // extern "C"
