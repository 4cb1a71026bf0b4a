// The EPS writer of vector output. It keeps what it last set in the
// PostScript graphics state and writes an operator only when a value
// changes. Every piece of text goes through slot 129 of the context's own
// table; the first failed write ends the document.
#include "ograph/render/mesa_vector_ps.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "dgraphics/text.hpp"
#include "files/sfile.hpp"
#include "jix_export.h"
#include "ograph/dest/win_vector.hpp"
#include "ograph/render/ds_text.hpp"
#include "ograph/render/mesa_dev_image.hpp"

namespace {

// The label goes with each allocation and release of the font list, in JIX_MesaPSFontListAdd and
// at the end of JIX_MesaWriteEPSDocument, so the two sides stay paired under one name.
const char *const kFontListText = "PostScript Font List";

// The dictionary prolog. Its dictionary holds every name the prologs
// define (up to 24 with the shaded-triangle procedures).
const char *const kDictProlog =
    "/JIXDict dup 40 dict def load\r\n"
    "begin\r\n"
    "/bd {bind def} bind def\r\n"
    "/ld {load def} bd\r\n"
    "/CP/closepath ld\r\n"
    "/F/fill ld\r\n"
    "/L/lineto ld\r\n"
    "/M/moveto ld\r\n"
    "/N/newpath ld\r\n"
    "/R/setrgbcolor ld\r\n"
    "/S/stroke ld\r\n"
    "/T/show ld\r\n"
    "/GS/gsave ld\r\n"
    "/GR/grestore ld\r\n"
    "/STDFONT { findfont exch scalefont setfont } bind def\r\n"
    "/ISOFONT { findfont dup length dict begin\r\n"
    "{ 1 index /FID ne {def} {pop pop} ifelse } forall\r\n"
    "/Encoding ISOLatin1Encoding def currentdict end\r\n"
    "/jixtmpfont exch definefont exch scalefont setfont } bind def\r\n";

// Grey for readers without colorimage.
const char *const kColorImageProlog =
    "/bwproc {\r\n"
    "    rgbproc\r\n"
    "    dup length 3 idiv string 0 3 0\r\n"
    "    5 -1 roll {\r\n"
    "    add 2 1 roll 1 sub dup 0 eq\r\n"
    "    { pop 3 idiv 3 -1 roll dup 4 -1 roll dup\r\n"
    "      3 1 roll 5 -1 roll put 1 add 3 0 }\r\n"
    "    { 2 1 roll } ifelse\r\n"
    "    } forall\r\n"
    "    pop pop pop\r\n"
    "} def\r\n"
    "systemdict /colorimage known not {\r\n"
    "    /colorimage {\r\n"
    "    pop\r\n"
    "    pop\r\n"
    "    /rgbproc exch def\r\n"
    "    { bwproc } image\r\n"
    "    } def\r\n"
    "} if\r\n";

// Shaded triangles: GT takes [x1 x2 x3 y1 y2 y3] and one colour array per
// corner; a triangle whose corner colours differ by the threshold or more
// is cut at its edge midpoints into four, recursively; else it is filled
// with the mean of its corners. Each call keeps its names in a dictionary
// of its own, so the recursion does not disturb the caller's.
std::string shaded_prolog(bool cmyk) {
  // The suffix keeps the names of the CMYK procedures apart from the RGB ones. The last component
  // index is 3 for the four CMYK values and 2 for the three RGB values, and bounds the PostScript
  // "for" loops below.
  const std::string s = cmyk ? "CMYK" : "";
  const std::string last = cmyk ? "3" : "2";
  const std::string set = cmyk ? "setcmykcolor" : "setrgbcolor";
  // Cutting at the midpoints halves the colour differences, which is what ends the recursion: a
  // difference of 1 becomes 0.5, 0.25, 0.125 and then 0.0625, below 0.1, so four levels and at
  // most 256 filled pieces. A smaller threshold multiplies the pieces by four per extra level.
  std::string t = "\r\n/threshold 0.1 def\r\n";
  // These procedures use bd, ld, M, L, CP and F, so the text has to follow kDictProlog in the
  // document.
  t.append("/triangle").append(s).append(" { 4 dict begin /c3 exch def /c2 exch def /c1 exch def /p exch def\r\n");
  t.append("  0 1 ").append(last).append(" { dup c1 exch get exch dup c2 exch get exch c3 exch get add add 3 div } for ");
  t.append(set).append("\r\n");
  t.append("  p 0 get p 3 get M p 1 get p 4 get L p 2 get p 5 get L CP F end } bd\r\n");
  t.append("/computediff1 { 3 dict begin /c exch def /b exch def /a exch def\r\n");
  t.append("  a b sub abs threshold ge a c sub abs threshold ge or b c sub abs threshold ge or end } bd\r\n");
  t.append("/computediff3").append(s).append(" { 3 dict begin /c3 exch def /c2 exch def /c1 exch def\r\n");
  t.append("  false 0 1 ").append(last);
  t.append(" { dup c1 exch get exch dup c2 exch get exch c3 exch get computediff1 or } for end } bd\r\n");
  t.append("/middlecolor").append(s).append(" { 2 dict begin /b exch def /a exch def\r\n");
  t.append("  [ 0 1 ").append(last).append(" { dup a exch get exch b exch get add 2 div } for ] end } bd\r\n");
  t.append("/gouraudtriangle").append(s).append(" { 16 dict begin /c3 exch def /c2 exch def /c1 exch def /p exch def\r\n");
  t.append("  c1 c2 c3 computediff3").append(s).append(" {\r\n");
  t.append("    /x1 p 0 get def /x2 p 1 get def /x3 p 2 get def /y1 p 3 get def /y2 p 4 get def /y3 p 5 get def\r\n");
  t.append("    /ax x1 x2 add 2 div def /ay y1 y2 add 2 div def\r\n");
  t.append("    /bx x2 x3 add 2 div def /by y2 y3 add 2 div def\r\n");
  t.append("    /cx x3 x1 add 2 div def /cy y3 y1 add 2 div def\r\n");
  t.append("    /ca c1 c2 middlecolor").append(s).append(" def /cb c2 c3 middlecolor").append(s);
  t.append(" def /cc c3 c1 middlecolor").append(s).append(" def\r\n");
  const std::string g = std::string(" gouraudtriangle") + s + "\r\n";
  t.append("    [x1 ax cx y1 ay cy] c1 ca cc").append(g);
  t.append("    [ax x2 bx ay y2 by] ca c2 cb").append(g);
  t.append("    [cx bx x3 cy by y3] cc cb c3").append(g);
  t.append("    [ax bx cx ay by cy] ca cb cc").append(g);
  t.append("  } { p c1 c2 c3 triangle").append(s).append(" } ifelse end } bd\r\n");
  // GT is one name for either variant, so polygon() writes the same operator and differs just in
  // how many numbers it puts in the colour arrays.
  t.append("/GT/gouraudtriangle").append(s).append(" ld\r\n");
  return t;
}

// The last colour written. The default of -1 lies outside 0..1 and so equals no real colour: it
// stands for "unknown" and makes the next color_if_new() write its operator.
struct Rgb {
  float r = -1, g = -1, b = -1;
  bool operator==(const Rgb &) const = default;
};

Rgb rgb_of(const jix::FeedbackColor &c) { return {c.r, c.g, c.b}; }

// CMYK of an RGB colour (each 0..1); black is four 1s.
void cmyk_of(float r, float g, float b, float out[4]) {
  // The black part is the smallest of the three complements and is taken out of each. For (0.5,
  // 0.25, 0) the complements are 0.5, 0.75 and 1, so k is 0.5 and the result is 0, 0.5, 1, 0.5.
  const float k = std::min({1 - r, 1 - g, 1 - b});
  // Black would make the divisor 1 - k zero below, hence its own branch.
  if (k >= 1.0f) {
    out[0] = out[1] = out[2] = out[3] = 1.0f;
    return;
  }
  out[0] = (1 - r - k) / (1 - k);
  out[1] = (1 - g - k) / (1 - k);
  out[2] = (1 - b - k) / (1 - k);
  out[3] = k;
}

// One document's output and PostScript state.
class Writer {
 public:
  Writer(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) : ctx_(ctx), action_(action), errstate_(errstate) {}

  bool ok() const { return ok_; }
  // Every piece of output ends up here. After a failure the calls do nothing and return false, so
  // callers can write a whole sequence and look at ok() once at the end.
  bool put(const char *text) {
    // Empty text is skipped because JIX_MesaWriteVectorFile counts a write of zero bytes as a
    // failure, which would end the document.
    if (!ok_ || !*text) return ok_;
    ok_ = ctx_->table->WriteVectorFile(ctx_, text, action_, errstate_) != 0;
    return ok_;
  }
  bool put(const std::string &text) { return put(text.c_str()); }
  __attribute__((format(printf, 2, 3))) bool fmt(const char *format, ...) {
    va_list args;
    va_start(args, format);
    char small[512];
    // The first vsnprintf uses up args, so a copy is kept for a second pass when the text does not
    // fit the 512 bytes.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    bool result = false;
    // A formatting error writes nothing and leaves the state of the document as it was.
    if (n < 0) {
      result = ok_;
    } else if (static_cast<size_t>(n) < sizeof small) {
      result = put(small);
    } else {
      // One byte more than the length, for the terminator vsnprintf writes; the resize then drops
      // it from the string.
      std::string big(static_cast<size_t>(n) + 1, '\0');
      std::vsnprintf(big.data(), big.size(), format, again);
      big.resize(static_cast<size_t>(n));
      result = put(big);
    }
    va_end(again);
    return result;
  }
  // Writes the colour operator without comparing or recording it. A caller that goes round
  // color_if_new() has to set current itself, or later primitives are compared with a stale
  // colour.
  bool color(float r, float g, float b) {
    if (!ok_) return false;
    // JIX_MesaVectorSetColor writes through the table and not through put(), so its result is
    // taken into ok_ here.
    ok_ = JIX_MesaVectorSetColor(ctx_, r, g, b, action_, errstate_) != 0;
    return ok_;
  }
  // The colour operator when c differs from the current colour, which it
  // then becomes.
  bool color_if_new(const Rgb &c) {
    if (c == current) return ok_;
    current = c;
    return color(c.r, c.g, c.b);
  }

  // Forgets the values that a grestore has just undone, so that the next primitive writes them
  // again. font_scale can stay, since the cleared name and size already force a new font operator.
  // point_size is no PostScript state and also stays.
  void reset_view_state() {
    current = Rgb{};
    width = -1;
    pattern = factor = -1;
    font_name.clear();
    font_size = -1;
  }

  Rgb current;
  // A negative width, pattern, factor or font size means that nothing is known to be set.
  float width = -1;
  int pattern = -1, factor = -1;
  std::string font_name;
  float font_size = -1;
  float font_scale = -1;
  // The diameter used for points whose key carries a negative width: the last one given, or 1 at
  // the start.
  float point_size = 1.0f;

 private:
  JIX_DS_CONTEXT *ctx_;
  int action_;
  JIX_ERRSTATE *errstate_;
  bool ok_ = true;
};

// The dash array of a 16-bit pattern (bit 0 first) and factor.
std::string dash_text(int pattern, int factor) {
  const unsigned p = static_cast<unsigned>(pattern) & 0xFFFFu;
  // z is the number of clear bits before the first set one. A setdash array starts with a drawn
  // run, so the runs are taken from bit z and the skipped gap is put back at the end.
  int z = 0;
  while (z < 16 && !(p >> z & 1u)) ++z;
  std::vector<int> runs = jix::pattern_runs(p, z);
  // PostScript repeats the array, and with an odd count dashes and gaps would change places on
  // every second pass. A gap of zero keeps the count even.
  if (runs.size() % 2) runs.push_back(0);
  int phase = 0;
  // The leading gap joins the last gap, and the phase starts the line inside it. For 0xF000, z is
  // 12: a single run of 4 becomes 4 0, then 4 12, with phase 16 - 12 = 4, so the line begins with
  // 12 clear units. A factor of 2 gives "[ 8 24 ] 8".
  if (z > 0 && !runs.empty()) {
    runs.back() += z;
    phase = 16 - z;
  }
  std::string t = "[ ";
  for (int r : runs) t.append(std::to_string(r * factor)).append(" ");
  t.append("] ").append(std::to_string(phase * factor)).append(" setdash\r\n");
  return t;
}

// ASCII base-85 in lines of 239 characters, closed by "~>".
class Ascii85Lines {
 public:
  explicit Ascii85Lines(Writer &out) : out_(out) {}
  // Bytes gather with the first one highest; four of them make a group of five digits.
  void byte(UCHAR b) {
    group_ = group_ << 8 | b;
    if (++count_ == 4) flush();
  }
  // Has to be called once after the last byte: it writes the incomplete group, the end mark and
  // the rest of the line. Without the end mark the decoding filter would read on into the
  // PostScript that follows.
  bool finish() {
    if (count_ > 0) flush();
    line_.append("~>\r\n");
    return out_.put(line_);
  }

 private:
  void flush() {
    // The short form "z" stands for four zero bytes, so it is not used for a partial group: a
    // single zero byte is written as "!!".
    if (count_ == 4 && group_ == 0) {
      add('z');
    } else {
      // A partial group is filled up with zero bytes at its low end, and count_ + 1 digits are
      // enough to restore it. The single byte 0x41 becomes 65 << 24, whose first two digits are 20
      // and 75, written as "5l".
      std::uint32_t v = group_ << (8 * (4 - count_));
      char digits[5];
      // The division yields the lowest digit first, so the array is filled from its end.
      for (int i = 4; i >= 0; --i) {
        digits[i] = static_cast<char>(v % 85 + 33);
        v /= 85;
      }
      for (int i = 0; i < count_ + 1; ++i) add(digits[i]);
    }
    group_ = 0;
    count_ = 0;
  }
  void add(char c) {
    line_ += c;
    if (line_.size() == 239) {
      line_.append("\r\n");
      // The result can be ignored, as the Writer remembers a failure and image() checks it at
      // every pixel.
      out_.put(line_);
      line_.clear();
    }
  }
  Writer &out_;
  std::string line_;
  std::uint32_t group_ = 0;
  int count_ = 0;
};

// Turns feedback keys into PostScript one at a time, through a Writer whose remembered state
// carries over from key to key. The keys must come in drawing order, with the view markers around
// the primitives of their view, since the markers open and close the clipped graphics state.
// palette() has to succeed before the first key().
class Walk {
 public:
  // The vertex size, counted in floats, colour model and flags are read once here and hold for the
  // whole walk.
  Walk(JIX_DS_CONTEXT *ctx, Writer &out, int action, JIX_ERRSTATE *errstate)
      : ctx_(ctx), out_(out), action_(action), errstate_(errstate), v_(jix::feedback_vertex_size(ctx)),
        indexed_(ctx->color_model == 1), flags_(ctx->vector.flags) {}

  // An indexed context needs its colour table to turn vertex indices into RGB; an RGB context has
  // none to fetch and succeeds at once.
  bool palette() {
    if (!indexed_) return true;
    JIX_DSGetCurrentLUT(ctx_, 0, &lut_, &n_, &lut_owned_, MSG_SUPPRESS, errstate_);
    return lut_ != nullptr;
  }
  ~Walk() {
    // The table is freed just when the fetch handed over ownership of it.
    if (lut_owned_ && lut_) JIX_MemFree(lut_, "lut", MSG_RET);
  }

  // Dispatches on the token that GL's feedback buffer stores as a float at the start of an entry.
  // An unknown token is skipped and the walk goes on; false stops it.
  bool key(const JIX_FEEDBACK_KEY &k) {
    const float *e = k.entry;
    switch (static_cast<int>(e[0])) {
      case GL_PASS_THROUGH_TOKEN:
        return marker(e);
      case GL_POINT_TOKEN:
        return point(k);
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN:
        return line(k);
      case GL_POLYGON_TOKEN:
        return polygon(k);
      case GL_BITMAP_TOKEN:
        return text(k);
      case GL_DRAW_PIXEL_TOKEN:
        return image(k);
      default:
        return out_.ok();
    }
  }

 private:
  jix::FeedbackColor color(const float *vertex) const { return jix::feedback_color(vertex, indexed_, lut_, n_); }
  // An alpha of exactly zero hides a vertex. Indexed vertices carry no alpha, so they count as
  // visible.
  bool invisible(const float *vertex) const { return !indexed_ && vertex[6] == 0.0f; }

  // Writes the rectangle of a marker (x, y, width, height) as a closed path and then the given
  // operators. The far edges are added up before they are cut to whole numbers: x = 0.6 with width
  // 10.6 runs from 0 to 11, where cutting first would give 10.
  bool rect_path(const float *e, const char *end) {
    const int x0 = static_cast<int>(jix::marker_value(e, 0)), y0 = static_cast<int>(jix::marker_value(e, 1));
    const int x1 = static_cast<int>(jix::marker_value(e, 0) + jix::marker_value(e, 2));
    const int y1 = static_cast<int>(jix::marker_value(e, 1) + jix::marker_value(e, 3));
    return out_.fmt("%d %d M %d %d L %d %d L %d %d L CP %s\r\n", x0, y0, x1, y0, x1, y1, x0, y1, end);
  }

  bool marker(const float *e) {
    switch (static_cast<int>(e[1])) {
      case JIX_DS_MARK_BEGIN_VIEW:
        // The values remembered so far stay valid, as gsave keeps the graphics state; the clip
        // path lasts until the GR of the end marker.
        return out_.put("GS N ") && rect_path(e, "clip N");
      case JIX_DS_MARK_END_VIEW:
        // GR brings back the state from before the view, which the remembered values no longer
        // describe.
        out_.reset_view_state();
        return out_.put("GR\r\n");
      case JIX_DS_MARK_ERASE: {
        const Rgb c{jix::marker_value(e, 4), jix::marker_value(e, 5), jix::marker_value(e, 6)};
        // Written without a comparison, and then recorded so that a primitive in the background
        // colour need not repeat it.
        out_.color(c.r, c.g, c.b);
        out_.current = c;
        return rect_path(e, "F");
      }
      default:
        return out_.ok();
    }
  }

  bool point(const JIX_FEEDBACK_KEY &k) {
    const float *vx = k.entry + 1;
    if (invisible(vx)) return out_.ok();
    if (k.width >= 0) out_.point_size = k.width;
    out_.color_if_new(rgb_of(color(vx)));
    // A point is a filled circle around the vertex; the size is a diameter and arc takes a radius.
    // A size of 3 gives radius 1.5.
    return out_.fmt("%g %g %g 0 360 arc fill\r\n", vx[0], vx[1], out_.point_size * 0.5);
  }

  // Draws a run of connected segments as one path where it can, so that joins and dashes continue
  // across them. A colour change ends the path with a stroke, because PostScript strokes a path in
  // a single colour.
  bool line(const JIX_FEEDBACK_KEY &k) {
    const float *e = k.entry;
    if (invisible(e + 1)) return out_.ok();
    if (k.width != out_.width) {
      out_.width = k.width;
      if (k.width >= 0) out_.fmt("%g setlinewidth\r\n", k.width);
    }
    // A key without a line style leaves the dash array as it stands.
    if (k.line_style) {
      const int pattern = static_cast<int>(jix::marker_value(k.line_style, 0));
      const int factor = static_cast<int>(jix::marker_value(k.line_style, 1));
      // Pattern and factor are compared together, as the written run lengths are their product;
      // 0xFFFF is a solid line and gets an empty array.
      if (pattern != out_.pattern || factor != out_.factor) {
        out_.pattern = pattern;
        out_.factor = factor;
        if (pattern == 0xFFFF)
          out_.put("[] 0 setdash\r\n");
        else if (pattern != 0)
          out_.put(dash_text(pattern, factor));
      }
    }
    out_.color_if_new(rgb_of(color(e + 1)));
    out_.fmt("%g %g M\r\n", e[1], e[2]);
    const bool shading = (flags_ & JIX_DS_VECTOR_F_SHADING) != 0;
    // Each segment has its own token and two whole vertices in the buffer, hence the step of 1 + 2
    // * v_. At least one segment is drawn, even for a count of zero.
    for (int32_t s = 0; s < std::max(k.segments, 1); ++s, e += 1 + 2 * v_) {
      const float *a = e + 1, *b = e + 1 + v_;
      const Rgb ca = rgb_of(color(a)), cb = rgb_of(color(b));
      if (shading && !(ca == cb)) {
        const float dx = b[0] - a[0], dy = b[1] - a[1];
        const float delta = std::max({std::fabs(cb.r - ca.r), std::fabs(cb.g - ca.g), std::fabs(cb.b - ca.b)});
        // The number of colour steps grows with the largest channel difference and with the
        // length: a full change over 100 units gives 1 * 100 * 0.06 = 6. Anything up to one step
        // counts as one.
        const float steps = delta * std::sqrt(dx * dx + dy * dy) * 0.06f;
        const int n = steps > 1 ? static_cast<int>(steps) : 1;
        const float sx = dx / n, sy = dy / n;
        const Rgb dc{(cb.r - ca.r) / n, (cb.g - ca.g) / n, (cb.b - ca.b) / n};
        // Colours change half a step off the ends. From x = 0 to 10 with n = 2 the changes lie at
        // 2.5 and 7.5: the start colour covers 0 to 2.5, the middle one 2.5 to 7.5 and the end
        // colour the rest, which the L after the loop adds.
        float px = a[0] - sx / 2, py = a[1] - sy / 2;
        Rgb c = ca;
        for (int i = 0; i < n && out_.ok(); ++i) {
          px += sx;
          py += sy;
          c = {c.r + dc.r, c.g + dc.g, c.b + dc.b};
          // The stroke has to come before the new colour, as it paints the path gathered so far. S
          // also clears the path, so a new M must start the next piece.
          out_.fmt("%g %g L S\r\n", px, py);
          out_.color(c.r, c.g, c.b);
          out_.fmt("%g %g M\r\n", px, py);
        }
        // The end colour itself is recorded and not the sum c, whose rounding could differ from it
        // and cause a needless stroke at the next segment.
        out_.current = cb;
      } else if (!(cb == out_.current)) {
        // Strokes what has gathered in the old colour, then starts again at the beginning of this
        // segment.
        out_.put("S ");
        out_.color(cb.r, cb.g, cb.b);
        out_.fmt("%g %g M\r\n", a[0], a[1]);
        out_.current = cb;
      }
      out_.fmt("%g %g L\r\n", b[0], b[1]);
    }
    return out_.put("S\r\n");
  }

  bool polygon(const JIX_FEEDBACK_KEY &k) {
    // The entry is the token, the vertex count and then the vertices; three of them are read, so
    // polygons must arrive as triangles.
    const float *p[3] = {k.entry + 2, k.entry + 2 + v_, k.entry + 2 + 2 * v_};
    if (invisible(p[0]) && invisible(p[1]) && invisible(p[2])) return out_.ok();
    const jix::FeedbackColor c[3] = {color(p[0]), color(p[1]), color(p[2])};
    bool differs = false;
    for (int i = 1; i < 3; ++i)
      differs |= indexed_ ? p[i][3] != p[0][3] : (c[i].r != c[0].r || c[i].g != c[0].g || c[i].b != c[0].b);
    // GT exists just when both flags are set, as JIX_MesaWriteEPSDocument tests the same two
    // before it writes the procedures. Corners of equal colour take the cheaper flat path.
    const bool shaded = (flags_ & JIX_DS_VECTOR_F_SHADING) && (flags_ & JIX_DS_VECTOR_F_SHADED_POLY) && differs;
    if (shaded) {
      // GT expects the three x values first and then the three y values, followed by one colour
      // array per corner.
      out_.fmt("[%g %g %g %g %g %g] ", p[0][0], p[1][0], p[2][0], p[0][1], p[1][1], p[2][1]);
      for (const jix::FeedbackColor &corner : c) {
        if (flags_ & JIX_DS_VECTOR_F_CMYK) {
          float q[4];
          cmyk_of(corner.r, corner.g, corner.b, q);
          out_.fmt("[%g %g %g %g] ", q[0], q[1], q[2], q[3]);
        } else {
          out_.fmt("[%g %g %g] ", corner.r, corner.g, corner.b);
        }
      }
      // GT leaves the colour of its last piece in the graphics state, which is not known here, so
      // the next primitive has to set its own.
      out_.current = Rgb{};
      return out_.put("GT\r\n");
    }
    // Without shading the last corner gives the colour, as in GL's flat shading of triangles; with
    // shading the first one does.
    const jix::FeedbackColor &flat = (flags_ & JIX_DS_VECTOR_F_SHADING) ? c[0] : c[2];
    out_.color_if_new(rgb_of(flat));
    return out_.fmt("%g %g M %g %g L %g %g L CP F\r\n", p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1]);
  }

  const char *font_operator(const char *name) const {
    // Symbol has an encoding of its own, and ISO Latin 1 would put other glyph names on its codes.
    return (flags_ & JIX_DS_VECTOR_F_ISOLATIN1) && std::strcmp(name, "Symbol") != 0 ? "ISOFONT" : "STDFONT";
  }

  bool add_font(const char *name) {
    if (!out_.ok()) return false;
    if (!JIX_MesaPSFontListAdd(&ctx_->vector, name, action_, errstate_)) return false;
    return true;
  }

  // Removes rounding noise around 0 and 1 from the matrix, so that upright text of normal size
  // compares as the identity and needs no concat.
  static float snap(float x) {
    if (std::fabs(x) < 0.00001f) return 0.0f;
    if (std::fabs(x - 1.0f) < 0.00001f) return 1.0f;
    return x;
  }

  // Writes a text record substring by substring, placed from the raster position in the entry. The
  // font operator carries the size; the matrix adds what is left of rotation, stretch and
  // substring scale.
  bool text(const JIX_FEEDBACK_KEY &k) {
    const float *vx = k.entry + 1;
    if (invisible(vx)) return out_.ok();
    const auto *rec = static_cast<const JIX_DS_TEXT_CACHE *>(jix::feedback_record(ctx_, k));
    if (!rec) return out_.ok();
    out_.color_if_new(rgb_of(color(vx)));
    const std::string name(rec->font_name, strnlen(rec->font_name, sizeof rec->font_name));
    const float size = rec->font_size, scale = rec->metric_scale;
    // A record without characters sets no font, and so adds none to the document's font list
    // either.
    if (rec->length > 0 && (name != out_.font_name || size != out_.font_size || scale != out_.font_scale)) {
      char ps[81];
      JIX_MesaPSFontName(name.c_str(), ps);
      out_.fmt("%g /%s %s\r\n", scale * size, ps, font_operator(ps));
      out_.font_name = name;
      out_.font_size = size;
      out_.font_scale = scale;
      if (!add_font(ps)) return false;
    }
    const float *M = rec->modelview, *P = rec->projection;
    const float W = rec->viewport[2], H = rec->viewport[3], s = size != 0 ? size : 1.0f;
    // The upper 2 x 2 part of modelview times projection, taken to viewport units and divided by
    // the font size, which the font operator has already applied. With M[0] = 12, P[0] = 0.01, W =
    // 200, size 12 and the cross terms zero, a0 is 0.12 * 100 / 12 = 1.
    const float a0 = snap((M[0] * P[0] + M[1] * P[4]) * 0.5f * W / s);
    const float b0 = snap((M[0] * P[1] + M[1] * P[5]) * 0.5f * H / s);
    const float c0 = snap((M[4] * P[0] + M[5] * P[4]) * 0.5f * W / s);
    const float d0 = snap((M[4] * P[1] + M[5] * P[5]) * 0.5f * H / s);
    int32_t L = 0;
    for (const JIX_DS_TEXT_SUBSTRING *sub = rec->substrings; sub; sub = sub->next) L = std::max(L, sub->line);
    for (const JIX_DS_TEXT_SUBSTRING *sub = rec->substrings; sub && out_.ok(); sub = sub->next) {
      if (sub->length <= 0 || !sub->chars) continue;
      const float yl = (static_cast<float>(L - sub->line) + sub->y) * s;
      const float xo = static_cast<float>(sub->x);
      // The matrix entries were divided by the size, so the offsets are multiplied by s to get
      // back to full units. The substring's own scale shapes its glyphs but not its position.
      const float X = vx[0] + a0 * s * xo + c0 * yl, Y = vx[1] + b0 * s * xo + d0 * yl;
      const float f = sub->scale;
      const float a = a0 * f, b = b0 * f, c = c0 * f, d = d0 * f;
      std::string str = "(";
      int written = 0;
      // At most 246 characters of a substring are written; the backslashes added for escaping do
      // not count.
      for (int32_t i = 0; i < sub->length && written < 246; ++i, ++written) {
        const char ch = sub->chars[i];
        // Parentheses delimit a PostScript string and the backslash escapes in it, so these three
        // are written with a backslash before them.
        if (ch == '(' || ch == ')' || ch == '\\') str += '\\';
        str += ch;
      }
      str.append(")\r\n");
      // The string waits on the operand stack until T shows it; M, gsave and concat in between
      // take just their own operands.
      out_.put(str);
      out_.fmt("%g %g M", X, Y);
      bool open = false;
      // M has already fixed the position in the outer coordinates, so concat needs no translation
      // and changes the glyphs alone. GS and GR keep it from the next substring.
      if (std::fabs(a - 1) > 0.00001f || std::fabs(b) > 0.00001f || std::fabs(c) > 0.00001f ||
          std::fabs(d - 1) > 0.00001f) {
        out_.put(" GS");
        open = true;
        out_.fmt(" [%g %g %g %g %g %g] concat", a, b, c, d, 0.0, 0.0);
      }
      out_.put(" T");
      if (open) out_.put(" GR");
      out_.put("\r\n");
    }
    return out_.ok();
  }

  bool image(const JIX_FEEDBACK_KEY &k) {
    const auto *img = static_cast<const JIX_GR_IMAGE_CACHE *>(jix::feedback_record(ctx_, k));
    if (!img || !img->vector_pixels || img->vector_columns <= 0 || img->vector_rows <= 0) return out_.ok();
    const float *vx = k.entry + 1;
    const auto mask = static_cast<unsigned>(img->channel_mask);
    // Each colour byte of the mask becomes all ones or zero: a mask of 0xFF keeps red and clears
    // green and blue.
    const UCHAR mr = (mask & 0xFFu) ? 0xFF : 0, mg = (mask & 0xFF00u) ? 0xFF : 0, mb = (mask & 0xFF0000u) ? 0xFF : 0;
    const int format = img->vector_format;
    const bool cmyk = (flags_ & JIX_DS_VECTOR_F_CMYK) != 0;
    // The remaining formats are written as one grey component, the first byte of the pixel; the
    // channel mask does not apply to them.
    const bool three = format == GL_COLOR_INDEX || format == GL_RGB || format == GL_RGBA;
    out_.put("gsave\r\n");
    out_.fmt("%g %g translate\r\n", vx[0], vx[1]);
    out_.fmt("%g %g scale\r\n", img->vector_width, img->vector_height);
    out_.fmt("%d %d 8\r\n", img->vector_columns, img->vector_rows);
    // The unit square, scaled above to the drawn size, maps to columns and rows without a flip, so
    // the first row of the pixels is the bottom one.
    out_.fmt("[%d 0 0 %d 0 %d]\r\n", img->vector_columns, img->vector_rows, 0);
    out_.put("currentfile /ASCII85Decode filter\r\n");
    out_.put(three ? (cmyk ? "false 4 colorimage\r\n" : "false 3 colorimage\r\n") : "false 1 colorimage\r\n");
    const int bpp = jix::gl_bytes_per_pixel(format);
    const size_t pixels = static_cast<size_t>(img->vector_columns) * static_cast<size_t>(img->vector_rows);
    Ascii85Lines data(out_);
    for (size_t i = 0; i < pixels && out_.ok(); ++i) {
      const UCHAR *px = img->vector_pixels + i * static_cast<size_t>(bpp);
      if (!three) {
        data.byte(px[0]);
        continue;
      }
      UCHAR r, g, b;
      if (format == GL_COLOR_INDEX) {
        r = img->vector_red[px[0]] & mr;
        g = img->vector_green[px[0]] & mg;
        b = img->vector_blue[px[0]] & mb;
      } else {
        r = px[0] & mr;
        g = px[1] & mg;
        b = px[2] & mb;
      }
      if (!cmyk) {
        data.byte(r);
        data.byte(g);
        data.byte(b);
        continue;
      }
      // The same conversion as cmyk_of() in whole numbers. Pixel (100, 50, 0) has complements 155,
      // 205 and 255, so K is 155 and the bytes are 0, 50 * 255 / 100 = 127, 255 and 155. Black has
      // its own branch, as 255 - K would be zero.
      const int C = 255 - r, Mg = 255 - g, Yl = 255 - b, K = std::min({C, Mg, Yl});
      if (K == 255) {
        for (int j = 0; j < 4; ++j) data.byte(255);
      } else {
        data.byte(static_cast<UCHAR>((C - K) * 255 / (255 - K)));
        data.byte(static_cast<UCHAR>((Mg - K) * 255 / (255 - K)));
        data.byte(static_cast<UCHAR>((Yl - K) * 255 / (255 - K)));
        data.byte(static_cast<UCHAR>(K));
      }
    }
    // The data must be closed before grestore, which would otherwise be read as image data.
    data.finish();
    return out_.put("grestore\r\n");
  }

  JIX_DS_CONTEXT *ctx_;
  Writer &out_;
  int action_;
  JIX_ERRSTATE *errstate_;
  int v_;
  bool indexed_;
  JIX_ULONG flags_;
  UCHAR *lut_ = nullptr;
  JIX_LONG n_ = 0;
  int lut_owned_ = 0;
};

// The prefix has to be in lower case, as just the characters of s are converted. A string shorter
// than the prefix fails at its terminator.
bool starts_with_nocase(const char *s, const char *prefix) {
  for (; *prefix; ++s, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*s)) != *prefix) return false;
  return true;
}

int walk(JIX_DS_CONTEXT *ctx, Writer &out, const JIX_FEEDBACK_KEY *keys, int32_t count, int action,
         JIX_ERRSTATE *errstate) {
  Walk w(ctx, out, action, errstate);
  if (!w.palette()) return 0;
  // Clears a path left over from earlier output before the first primitive adds to it.
  if (!out.put("N\r\n")) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (!w.key(keys[i])) return 0;
  return out.ok() ? 1 : 0;
}

// The string is built from pointer and length, and stays empty when there is no release to report.
std::string release_text() {
  const JIX_STRING *r = JIX_SysvVersionRelease();
  return r && r->slen ? std::string(r->s, static_cast<std::size_t>(r->slen)) : std::string();
}

}  // namespace

extern "C" {

// Sets up the vector state and opens the output: a stream for an EPS file, and in the other cases
// whatever JIX_WinVectorBegin prepares. file is kept as a pointer and not copied, so it must
// outlive the use of file_name.
int JIX_MesaBeginVectorFile(JIX_DS_CONTEXT *ctx, const char *file, const JIX_LONG *rect, int kind, int action,
                            JIX_ERRSTATE *errstate) {
  JIX_DS_VECTOR_STATE &vs = ctx->vector;
  vs.kind = kind;
  vs.file_name = const_cast<char *>(file);
  for (int i = 0; i < 4; ++i) vs.rect[i] = rect ? rect[i] : 0;
  // Cleared first, because the write and end calls choose their way by stream, and the write call
  // by text as well; leftovers of an earlier document would mislead them.
  vs.stream = nullptr;
  vs.text_memory = nullptr;
  vs.text = nullptr;
  if (file && (vs.flags & JIX_DS_VECTOR_F_EPS)) {
    vs.stream = JIX_SFileOpen(JIX_FILE_UNIT_NONE, file, JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW, JIX_FILE_F_STDIO, 0,
                              0, nullptr, action, errstate);
    return vs.stream ? 1 : 0;
  }
  return JIX_WinVectorBegin(ctx);
}

int JIX_MesaEndVectorFile(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  JIX_DS_VECTOR_STATE &vs = ctx->vector;
  if (vs.stream && (vs.flags & JIX_DS_VECTOR_F_EPS)) {
    JIX_SFILE *s = vs.stream;
    // Cleared before the close, so the state never keeps a closed stream, even when closing
    // reports an error.
    vs.stream = nullptr;
    return JIX_SFileClose(s, 0, nullptr, action, errstate) == 0 ? 1 : 0;
  }
  return JIX_WinVectorEnd(ctx);
}

// Writes to the stream if there is one, else to the text buffer. With neither, the text is dropped
// and 1 returned, so that the Writer carries on.
int JIX_MesaWriteVectorFile(JIX_DS_CONTEXT *ctx, const char *text, int action, JIX_ERRSTATE *errstate) {
  JIX_DS_VECTOR_STATE &vs = ctx->vector;
  if (vs.stream) {
    const auto n = static_cast<JIX_MEMINT>(std::strlen(text));
    return JIX_SFileWrite(text, 1, n, vs.stream, action, errstate) > 0 ? 1 : 0;
  }
  if (vs.text) return JIX_WinVectorBufferAppend(ctx, text);
  return 1;
}

int JIX_MesaVectorSetColor(JIX_DS_CONTEXT *ctx, float r, float g, float b, int action, JIX_ERRSTATE *errstate) {
  char text[128];
  // K is defined in the prolog under this same flag; the RGB operator R is part of the common
  // dictionary.
  if (ctx->vector.flags & JIX_DS_VECTOR_F_CMYK) {
    float q[4];
    cmyk_of(r, g, b, q);
    std::snprintf(text, sizeof text, "%g %g %g %g K\r\n", q[0], q[1], q[2], q[3]);
  } else {
    std::snprintf(text, sizeof text, "%g %g %g R\r\n", r, g, b);
  }
  return ctx->table->WriteVectorFile(ctx, text, action, errstate);
}

// Fills out, which must hold 81 bytes, and returns it. Names that begin with one of four families
// map to the standard PostScript faces; others are kept, with blanks removed and the first star
// turned into a hyphen: "Arial*Bold*Italic" becomes "Arial-BoldItalic".
char *JIX_MesaPSFontName(const char *font_name, char *out) {
  static const char *const kFamilies[] = {"helvetica", "courier", "times", "symbol"};
  static const char *const kFaces[4][4] = {
      {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
      {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
      {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
      {"Symbol", "Symbol", "Symbol", "Symbol"}};
  const char *name = font_name ? font_name : "";
  for (int f = 0; f < 4; ++f) {
    if (!starts_with_nocase(name, kFamilies[f])) continue;
    int bits = 0, size = 0;
    JIX_FontParseModifiers(name, &bits, &size);
    // The two bits index the columns of kFaces: 0x2 adds 1 and 0x80 adds 2, so both together give
    // column 3, such as Helvetica-BoldOblique.
    const int face = ((bits & 0x2) ? 1 : 0) + ((bits & 0x80) ? 2 : 0);
    JIX_StrBase_strlcpy(out, kFaces[f][face], 81);
    return out;
  }
  size_t n = 0;
  bool star = false;
  // Stops at 80 characters, which leaves room for the terminator.
  for (const char *p = name; *p && n < 80; ++p) {
    if (*p == ' ') continue;
    if (*p == '*') {
      if (star) continue;
      star = true;
      out[n++] = '-';
      continue;
    }
    out[n++] = *p;
  }
  out[n] = '\0';
  return out;
}

// Adds a name to the list of fonts used, unless it is there already. The list is one string with a
// blank after each name. A null list means that no fonts are being collected, which counts as
// success.
int JIX_MesaPSFontListAdd(JIX_DS_VECTOR_STATE *state, const char *name, int action, JIX_ERRSTATE *errstate) {
  if (!state->font_list) return 1;
  const size_t len = std::strlen(name);
  for (const char *p = state->font_list; *p;) {
    const char *blank = std::strchr(p, ' ');
    const size_t word = blank ? static_cast<size_t>(blank - p) : std::strlen(p);
    // Whole words are compared, so Helvetica is not taken as present because Helvetica-Bold is.
    if (word == len && std::strncmp(p, name, len) == 0) return 1;
    if (!blank) break;
    p = blank + 1;
  }
  const size_t used = std::strlen(state->font_list);
  // The 2 is for the blank and the terminator. With 1020 bytes used, a name of 9 needs 1031, so a
  // capacity of 1024 doubles to 2048.
  if (static_cast<JIX_LONG64>(used + len + 2) > state->font_list_capacity) {
    JIX_LONG64 capacity = state->font_list_capacity > 0 ? state->font_list_capacity : 1024;
    while (static_cast<JIX_LONG64>(used + len + 2) > capacity) capacity *= 2;
    JIX_ERRSTATE local{};
    JIX_ERRSTATE *es = errstate ? errstate : &local;
    auto *grown = static_cast<char *>(
        JIX_MemAllocErrstate(static_cast<size_t>(capacity), kFontListText, MSG_SUPPRESS, es));
    if (!grown) {
      // The list is freed and cleared before the error is raised, so the state is consistent even
      // if raising it does not return here.
      JIX_MemFree(state->font_list, kFontListText, MSG_RET);
      state->font_list = nullptr;
      state->font_list_capacity = 0;
      JIX_MessageThrowErrstate(action, es);
      return 0;
    }
    // used + 1 takes the terminator along.
    std::memcpy(grown, state->font_list, used + 1);
    JIX_MemFree(state->font_list, kFontListText, MSG_RET);
    state->font_list = grown;
    state->font_list_capacity = capacity;
  }
  std::memcpy(state->font_list + used, name, len);
  state->font_list[used + len] = ' ';
  state->font_list[used + len + 1] = '\0';
  return 1;
}

// Writes the primitives alone, without prolog or trailer. The Writer is new, so nothing is assumed
// about the graphics state and colours, widths and fonts are written afresh. The names M, L, S and
// the rest must already be defined where the output is read.
int JIX_MesaWriteFeedbackPrimitives(JIX_DS_CONTEXT *ctx, const JIX_FEEDBACK_KEY *keys, int32_t count, int action,
                                    JIX_ERRSTATE *errstate) {
  Writer out(ctx, action, errstate);
  return walk(ctx, out, keys, count, action, errstate);
}

int JIX_MesaWriteEPSDocument(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, const JIX_FEEDBACK_KEY *keys, int32_t count,
                             int action, JIX_ERRSTATE *errstate) {
  JIX_DS_VECTOR_STATE &vs = ctx->vector;
  const JIX_ULONG flags = vs.flags;
  Writer out(ctx, action, errstate);
  char date[32] = {};
  JIX_OSCtime(JIX_OSGetDtime(0), 0, date);
  // Without a resolution the default makes one unit one point, as 72 * (2540 / 72) / 2540 is 1.
  const double xr = vs.x_resolution > 0 ? vs.x_resolution : 2540.0 / 72.0;
  const double yr = vs.y_resolution > 0 ? vs.y_resolution : 2540.0 / 72.0;
  const JIX_LONG w = rect ? rect[2] : 0, h = rect ? rect[3] : 0;
  out.put("%!PS-Adobe-3.0 EPSF-3.0\r\n");
  // The percent signs are doubled twice over because fmt() takes a printf format; put() writes its
  // text as it is.
  out.fmt("%%%%Creator: JIX %s\r\n", release_text().c_str());
  out.fmt("%%%%CreationDate: %s\r\n", date);
  out.fmt("%%%%Title: %s\r\n", "JIX Clipboard");
  // The size in points, rounded by the added 0.5. At a resolution of 50, a width of 100 is 100 *
  // 72 / 50.8 = 141.7 and becomes 142.
  out.fmt("%%%%BoundingBox: 0 0 %d %d\r\n", static_cast<int>(w * 72 / (2540.0 / xr) + 0.5),
          static_cast<int>(h * 72 / (2540.0 / yr) + 0.5));
  if (flags & JIX_DS_VECTOR_F_CMYK) out.put("%%LanguageLevel: 2\r\n");
  // Announces the font names for the trailer, since they are not known until the primitives have
  // been written.
  if (flags & JIX_DS_VECTOR_F_TEXT_MARKS) out.put("%%DocumentFonts: (atend)\r\n");
  out.put("%%EndComments\r\n");
  out.put(kDictProlog);
  out.put((flags & JIX_DS_VECTOR_F_CMYK) ? "/K/setcmykcolor ld\r\n" : kColorImageProlog);
  if ((flags & JIX_DS_VECTOR_F_SHADING) && (flags & JIX_DS_VECTOR_F_SHADED_POLY))
    out.put(shaded_prolog((flags & JIX_DS_VECTOR_F_CMYK) != 0));
  out.put("%%EndProlog\r\n\r\n2.613 setmiterlimit\r\n0 setlinejoin\r\n0 setlinecap\r\n\r\ngsave\r\n");
  // The same factor as in the bounding box, so the drawing fills it; a factor within 0.001 of 1 is
  // left out.
  const double sx = 72.0 * xr / 2540.0, sy = 72.0 * yr / 2540.0;
  if (std::fabs(sx - 1) > 0.001 || std::fabs(sy - 1) > 0.001) out.fmt("%g %g scale\r\n", sx, sy);
  if (count > 0 && out.ok()) walk(ctx, out, keys, count, action, errstate);
  // The "end" closes the dictionary opened by the prolog, and the grestore matches the gsave
  // before the scaling.
  out.put("end\r\ngrestore\r\nshowpage\r\n%%Trailer\r\n");
  if ((flags & JIX_DS_VECTOR_F_TEXT_MARKS) && vs.font_list && out.ok()) {
    bool first = true;
    const std::string list = vs.font_list;
    for (size_t at = 0; at < list.size();) {
      const size_t blank = list.find(' ', at);
      const std::string name = list.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
      at = blank == std::string::npos ? list.size() : blank + 1;
      if (name.empty()) continue;
      // The first name carries the keyword and the others follow on continuation lines; an empty
      // list writes nothing.
      out.put(std::string(first ? "%%DocumentFonts: " : "%%+ ").append(name).append("\r\n"));
      first = false;
    }
  }
  out.put("%%EOF\r\n");
  // Freed even after a failed write, and not before the trailer has read it. With the list null,
  // later text adds no names until a new list is set.
  if (vs.font_list) JIX_MemFree(vs.font_list, kFontListText, MSG_RET);
  vs.font_list = nullptr;
  vs.font_list_capacity = 0;
  return out.ok() ? 1 : 0;
}

}  // extern "C"
