// The EPS writer of vector output. It keeps what it last set in the
// PostScript graphics state and writes an operator only when a value
// changes. Every piece of text goes through WriteVectorFile of the context's
// own table; the first failed write ends the document.
#include "ograph/render/mesa/vector/mesa_vector_ps.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "dgraphics/plots/text.hpp"
#include "files/streams/sfile.hpp"
#include "jix_export.h"
#include "ograph/dest/window/win_vector.hpp"
#include "ograph/render/ds/ds_text.hpp"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"
#include "ograph/render/mesa/vector/mesa_vector_pdf.hpp"
#include "ograph/render/mesa/vector/mesa_vector_walk.hpp"

namespace {

// Purpose text handed to the allocator and to the release calls for the font list in this code, so
// the same constant names the block on every path here.
const char *const kFontListText = "PostScript Font List";

// The dictionary prolog. Its dictionary holds every name the prologs
// define (up to 24 with the shaded-triangle procedures).
const char *const kDictProlog =
    "/JIXDict dup 40 dict def load\n"
    "begin\n"
    "/bd {bind def} bind def\n"
    "/ld {load def} bd\n"
    "/CP/closepath ld\n"
    "/F/fill ld\n"
    "/L/lineto ld\n"
    "/M/moveto ld\n"
    "/N/newpath ld\n"
    "/R/setrgbcolor ld\n"
    "/S/stroke ld\n"
    "/T/show ld\n"
    "/GS/gsave ld\n"
    "/GR/grestore ld\n"
    "/STDFONT { findfont exch scalefont setfont } bind def\n"
    "/ISOFONT { findfont dup length dict begin\n"
    "{ 1 index /FID ne {def} {pop pop} ifelse } forall\n"
    "/Encoding ISOLatin1Encoding def currentdict end\n"
    "/jixtmpfont exch definefont exch scalefont setfont } bind def\n";

// Grey for readers without colorimage.
const char *const kColorImageProlog =
    "/bwproc {\n"
    "    rgbproc\n"
    "    dup length 3 idiv string 0 3 0\n"
    "    5 -1 roll {\n"
    "    add 2 1 roll 1 sub dup 0 eq\n"
    "    { pop 3 idiv 3 -1 roll dup 4 -1 roll dup\n"
    "      3 1 roll 5 -1 roll put 1 add 3 0 }\n"
    "    { 2 1 roll } ifelse\n"
    "    } forall\n"
    "    pop pop pop\n"
    "} def\n"
    "systemdict /colorimage known not {\n"
    "    /colorimage {\n"
    "    pop\n"
    "    pop\n"
    "    /rgbproc exch def\n"
    "    { bwproc } image\n"
    "    } def\n"
    "} if\n";

// Shaded triangles: GT takes [x1 x2 x3 y1 y2 y3] and one colour array per
// corner; a triangle whose corner colours differ by the threshold or more
// is cut at its edge midpoints into four, recursively; else it is filled
// with the mean of its corners. Each call keeps its names in a dictionary
// of its own, so the recursion does not disturb the caller's.
std::string shaded_prolog(bool cmyk) {
  // The suffix is appended to the procedure names as well as to their calls, so a definition and
  // its uses must change together. The last component index is 2 for RGB and 3 for CMYK, which
  // sets the upper bound of the component loops.
  const std::string s = cmyk ? "CMYK" : "";
  const std::string last = cmyk ? "3" : "2";
  const std::string set = cmyk ? "setcmykcolor" : "setrgbcolor";
  // Cutting at midpoints halves the corner differences each time. A component running from 0 to 1
  // has differences of 1, 0.5, 0.25 and 0.125 before it reaches 0.0625, so it is cut four times
  // and ends as 256 filled triangles. A smaller threshold makes drawing slower by a factor of four
  // per extra level.
  std::string t = "\n/threshold 0.1 def\n";
  t.append("/triangle").append(s).append(" { 4 dict begin /c3 exch def /c2 exch def /c1 exch def /p exch def\n");
  t.append("  0 1 ").append(last).append(
      " { dup c1 exch get exch dup c2 exch get exch c3 exch get add add 3 div } for ");
  t.append(set).append("\n");
  t.append("  p 0 get p 3 get M p 1 get p 4 get L p 2 get p 5 get L CP F end } bd\n");
  // True when at least one pair among three numbers differs by the threshold or more; computediff3
  // runs it per colour component and joins the answers with or, so one differing component is
  // enough to cut.
  t.append("/computediff1 { 3 dict begin /c exch def /b exch def /a exch def\n");
  t.append("  a b sub abs threshold ge a c sub abs threshold ge or b c sub abs threshold ge or end } bd\n");
  t.append("/computediff3").append(s).append(" { 3 dict begin /c3 exch def /c2 exch def /c1 exch def\n");
  t.append("  false 0 1 ").append(last);
  t.append(" { dup c1 exch get exch dup c2 exch get exch c3 exch get computediff1 or } for end } bd\n");
  t.append("/middlecolor").append(s).append(" { 2 dict begin /b exch def /a exch def\n");
  t.append("  [ 0 1 ").append(last).append(" { dup a exch get exch b exch get add 2 div } for ] end } bd\n");
  t.append("/gouraudtriangle")
      .append(s)
      .append(" { 16 dict begin /c3 exch def /c2 exch def /c1 exch def /p exch def\n");
  t.append("  c1 c2 c3 computediff3").append(s).append(" {\n");
  t.append("    /x1 p 0 get def /x2 p 1 get def /x3 p 2 get def /y1 p 3 get def /y2 p 4 get def /y3 p 5 get def\n");
  t.append("    /ax x1 x2 add 2 div def /ay y1 y2 add 2 div def\n");
  t.append("    /bx x2 x3 add 2 div def /by y2 y3 add 2 div def\n");
  t.append("    /cx x3 x1 add 2 div def /cy y3 y1 add 2 div def\n");
  t.append("    /ca c1 c2 middlecolor").append(s).append(" def /cb c2 c3 middlecolor").append(s);
  t.append(" def /cc c3 c1 middlecolor").append(s).append(" def\n");
  const std::string g = std::string(" gouraudtriangle") + s + "\n";
  // With corners (0,0), (4,0), (0,4) the midpoints are a (2,0), b (2,2) and c (0,2). Three calls
  // take one old corner with its two neighbouring midpoints, the fourth the middle triangle. The
  // arrays list three x values and then three y values, and the colours must follow in the same
  // corner order.
  t.append("    [x1 ax cx y1 ay cy] c1 ca cc").append(g);
  t.append("    [ax x2 bx ay y2 by] ca c2 cb").append(g);
  t.append("    [cx bx x3 cy by y3] cc cb c3").append(g);
  t.append("    [ax bx cx ay by cy] ca cb cc").append(g);
  t.append("  } { p c1 c2 c3 triangle").append(s).append(" } ifelse end } bd\n");
  t.append("/GT/gouraudtriangle").append(s).append(" ld\n");
  return t;
}

using Rgb = jix::VectorRgb;
using jix::rgb_of;

// CMYK of an RGB colour (each 0..1); black is four 1s.
void cmyk_of(float r, float g, float b, float out[4]) {
  // The black part is what all three inks share. For 0.5, 0.25, 0 it is 0.5, and the remainder
  // scaled by 1 - k gives 0, 0.5, 1, 0.5. A k of 1 has to leave early, since the division below
  // would be by zero.
  const float k = std::min({1 - r, 1 - g, 1 - b});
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
  Writer(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate)
      : ctx_(ctx), action_(action), errstate_(errstate) {}

  // Once false this stays false for the life of the writer. Callers may therefore ignore the
  // results of single writes and look at the last one, or at ok(), when they are done.
  bool ok() const { return ok_; }
  bool put(const char *text) {
    // Empty text is skipped because the stream form of the write counts a result of 0 as failure;
    // after an earlier failure nothing more is sent.
    if (!ok_ || !*text) return ok_;
    ok_ = ctx_->table->WriteVectorFile(ctx_, text, action_, errstate_) != 0;
    return ok_;
  }
  bool put(const std::string &text) { return put(text.c_str()); }
  __attribute__((format(printf, 2, 3))) bool fmt(const char *format, ...) {
    va_list args;
    va_start(args, format);
    char small[512];
    va_list again;
    // The first vsnprintf uses up args, so a second copy is kept for the case where the text does
    // not fit in small and has to be formatted again.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    bool result = false;
    if (n < 0) {
      result = ok_;
    } else if (static_cast<size_t>(n) < sizeof small) {
      result = put(small);
    } else {
      // One extra byte takes the terminator that vsnprintf writes; the resize below drops it again
      // so that it does not count as text.
      std::string big(static_cast<size_t>(n) + 1, '\0');
      std::vsnprintf(big.data(), big.size(), format, again);
      big.resize(static_cast<size_t>(n));
      result = put(big);
    }
    va_end(again);
    return result;
  }
  bool color(float r, float g, float b) {
    if (!ok_) return false;
    // The colour operator is written through the context's table and not through put, so its
    // result has to be recorded here for a failure to stop later output.
    ok_ = JIX_MesaVectorSetColor(ctx_, r, g, b, action_, errstate_) != 0;
    return ok_;
  }

 private:
  JIX_DS_CONTEXT *ctx_;
  int action_;
  JIX_ERRSTATE *errstate_;
  bool ok_ = true;
};

// The dash array of a 16-bit pattern (bit 0 first) and factor.
class Ascii85Lines {
 public:
  explicit Ascii85Lines(Writer &out) : out_(out) {}
  // Bytes are gathered most significant first and go out in fours. No result comes back from here;
  // a failed write shows only in the Writer's ok(), which the caller's loop has to test.
  void byte(UCHAR b) {
    group_ = group_ << 8 | b;
    if (++count_ == 4) flush();
  }
  bool finish() {
    // One to three bytes may be left over and must go out before the end mark. The mark tells the
    // decode filter where the data stops; without it the PostScript after the image would be read
    // as image data.
    if (count_ > 0) flush();
    line_.append("~>\n");
    return out_.put(line_);
  }

 private:
  void flush() {
    // The short form z stands for four zero bytes, so a shorter group of zeros must be spelled out
    // in digits or the decoder would produce too many bytes.
    if (count_ == 4 && group_ == 0) {
      add('z');
    } else {
      // A short group is moved up as if zero bytes followed, and one digit more than its byte
      // count is kept. The four bytes 77, 97, 110, 32 give "9jqo^"; a single final 255 gives just
      // "rr".
      std::uint32_t v = group_ << (8 * (4 - count_));
      char digits[5];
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
    // Break before lines get long: 239 characters and the newline. The break may fall inside a
    // group of five, since the decoder skips white space.
    if (line_.size() == 239) {
      line_.append("\n");
      out_.put(line_);
      line_.clear();
    }
  }
  Writer &out_;
  std::string line_;
  std::uint32_t group_ = 0;
  int count_ = 0;
};

// The PostScript steps of the primitive walk.
class PsOut {
 public:
  PsOut(JIX_DS_CONTEXT *ctx, Writer &out, int action, JIX_ERRSTATE *errstate)
      : ctx_(ctx), out_(out), action_(action), errstate_(errstate), flags_(ctx->vector.flags) {}

  // The remembered graphics state, used by the walk's helpers and by the steps here. It has to
  // agree with what the PostScript interpreter holds, so a step that changes the state by another
  // way must reset the matching field.
  jix::VectorWalkState st;

  bool ok() const { return out_.ok(); }
  bool begin() { return out_.put("N\n"); }
  bool color(const Rgb &c) { return out_.color(c.r, c.g, c.b); }

  bool view_begin(int x0, int y0, int x1, int y1) {
    // The clip operator leaves the path in place, so N follows it; otherwise the rectangle would
    // become part of the next path drawn. GS here is paired with the GR of view_end, which also
    // brings back the colour, line width, dash and font from before the view.
    return out_.put("GS N ") && rect_path(x0, y0, x1, y1, "clip N");
  }
  bool view_end() { return out_.put("GR\n"); }
  bool erase(int x0, int y0, int x1, int y1) { return rect_path(x0, y0, x1, y1, "F"); }
  bool point(float x, float y, float radius) { return out_.fmt("%g %g %g 0 360 arc fill\n", x, y, radius); }

  bool line_width(float w) { return out_.fmt("%g setlinewidth\n", w); }
  bool dash_solid() { return out_.put("[] 0 setdash\n"); }
  bool dash(const jix::DashArray &d) {
    std::string t = "[ ";
    for (int r : d.runs) t.append(std::to_string(r)).append(" ");
    t.append("] ").append(std::to_string(d.phase)).append(" setdash\n");
    return out_.put(t);
  }
  bool line_begin(const float *a, const float *) { return out_.fmt("%g %g M\n", a[0], a[1]); }
  bool line_to(const float *b) { return out_.fmt("%g %g L\n", b[0], b[1]); }
  bool shade_step(float x, float y, const Rgb &c) {
    // A stroke paints its whole path in one colour and then clears it. To change colour along a
    // line, the piece up to x, y is stroked first, and the next piece starts again at that same
    // point.
    out_.fmt("%g %g L S\n", x, y);
    color(c);
    return out_.fmt("%g %g M\n", x, y);
  }
  bool color_break(const float *a, const Rgb &c) {
    // Strokes what has been gathered in the old colour before the new one is set; reversing the
    // two would paint the earlier segments in the new colour. The path then restarts at a.
    out_.put("S ");
    color(c);
    return out_.fmt("%g %g M\n", a[0], a[1]);
  }
  bool line_end(const float *, const float *) { return out_.put("S\n"); }

  bool triangle(const float *const p[3], const jix::FeedbackColor c[3], bool shaded) {
    if (shaded) {
      // GT expects the three x values before the three y values, unlike the M and L operators
      // below, which take pairs. The colour arrays that follow need four entries when the CMYK
      // procedures were written and three otherwise.
      out_.fmt("[%g %g %g %g %g %g] ", p[0][0], p[1][0], p[2][0], p[0][1], p[1][1], p[2][1]);
      for (int i = 0; i < 3; ++i) {
        const jix::FeedbackColor &corner = c[i];
        if (flags_ & JIX_DS_VECTOR_F_CMYK) {
          float q[4];
          cmyk_of(corner.r, corner.g, corner.b, q);
          out_.fmt("[%g %g %g %g] ", q[0], q[1], q[2], q[3]);
        } else {
          out_.fmt("[%g %g %g] ", corner.r, corner.g, corner.b);
        }
      }
      // The procedures behind GT set colours of their own and do not restore the old one, so the
      // remembered colour is dropped. Otherwise a following primitive could be taken as already
      // having its colour and be drawn in that of the last small triangle.
      st.current = Rgb{};
      return out_.put("GT\n");
    }
    const jix::FeedbackColor &flat = (flags_ & JIX_DS_VECTOR_F_SHADING) ? c[0] : c[2];
    jix::color_if_new(*this, rgb_of(flat));
    return out_.fmt("%g %g M %g %g L %g %g L CP F\n", p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1]);
  }
  bool polygon_run_end() { return out_.ok(); }

  bool font(const std::string &name) {
    // Room for the 80 characters and terminator that JIX_MesaPSFontName may write.
    char ps[81];
    JIX_MesaPSFontName(name.c_str(), ps);
    // Size first, then name, then operator: both font procedures look up the name on top of the
    // stack and exchange it with the size below. The name is recorded for the trailer only after
    // the operator was written without failure.
    out_.fmt("%g /%s %s\n", st.font_scale * st.font_size, ps, font_operator(ps));
    if (!out_.ok()) return false;
    return JIX_MesaPSFontListAdd(&ctx_->vector, ps, action_, errstate_) != 0;
  }
  bool text_piece(const char *chars, int32_t length, float X, float Y, float a, float b, float c, float d,
                  bool transformed) {
    std::string str = "(";
    int written = 0;
    // Stops after 246 characters of the piece; the backslashes put before parentheses and
    // backslashes are not counted. A piece "a(b" is written as (a\(b), since an unescaped
    // parenthesis could end the string early or leave it open.
    for (int32_t i = 0; i < length && written < 246; ++i, ++written) {
      const char ch = chars[i];
      if (ch == '(' || ch == ')' || ch == '\\') str += '\\';
      str += ch;
    }
    str.append(")\n");
    out_.put(str);
    // The string is already on the stack when the position is set, and T shows it last. The move
    // comes before the concat so that X and Y are not put through the matrix; GS and GR keep the
    // matrix from reaching later output.
    out_.fmt("%g %g M", X, Y);
    if (transformed) {
      out_.put(" GS");
      out_.fmt(" [%g %g %g %g %g %g] concat", a, b, c, d, 0.0, 0.0);
    }
    out_.put(" T");
    if (transformed) out_.put(" GR");
    return out_.put("\n");
  }

  bool image(const JIX_GR_IMAGE_CACHE &record, const float *vx) {
    const JIX_GR_IMAGE_CACHE *img = &record;
    const auto mask = static_cast<unsigned>(img->channel_mask);
    // Each colour has one byte of the mask, red lowest. A nonzero byte lets the full channel
    // through and a zero byte clears it, so 0x0000FF keeps red alone.
    const UCHAR mr = (mask & 0xFFu) ? 0xFF : 0, mg = (mask & 0xFF00u) ? 0xFF : 0, mb = (mask & 0xFF0000u) ? 0xFF : 0;
    const int format = img->vector_format;
    const bool cmyk = (flags_ & JIX_DS_VECTOR_F_CMYK) != 0;
    const bool three = format == GL_COLOR_INDEX || format == GL_RGB || format == GL_RGBA;
    out_.put("gsave\n");
    out_.fmt("%g %g translate\n", vx[0], vx[1]);
    out_.fmt("%g %g scale\n", img->vector_width, img->vector_height);
    out_.fmt("%d %d 8\n", img->vector_columns, img->vector_rows);
    // The image fills the unit square, which the scale above stretches to its width and height.
    // With a positive height and no offset in this matrix, the first row of pixels lands at the
    // bottom.
    out_.fmt("[%d 0 0 %d 0 %d]\n", img->vector_columns, img->vector_rows, 0);
    out_.put("currentfile /ASCII85Decode filter\n");
    out_.put(three ? (cmyk ? "false 4 colorimage\n" : "false 3 colorimage\n") : "false 1 colorimage\n");
    const int bpp = jix::gl_bytes_per_pixel(format);
    const size_t pixels = static_cast<size_t>(img->vector_columns) * static_cast<size_t>(img->vector_rows);
    Ascii85Lines data(out_);
    for (size_t i = 0; i < pixels && out_.ok(); ++i) {
      // Pixels lie one after another without padding at the row ends, so one running index serves
      // for the whole image. For formats other than the three colour ones only the first byte is
      // used, as a grey sample.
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
      // The same split as cmyk_of, in whole numbers that round down. A pixel 200, 100, 50 has inks
      // 55, 155, 205 and black 55, giving the bytes 0, 127, 191, 55. Black is handled apart
      // because 255 - K would be a zero divisor.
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
    data.finish();
    return out_.put("grestore\n");
  }

 private:
  const char *font_operator(const char *name) const {
    // Symbol keeps its own encoding: its glyphs are not those of the Latin 1 table, so ISOFONT
    // would leave its characters without the right shapes.
    return (flags_ & JIX_DS_VECTOR_F_ISOLATIN1) && std::strcmp(name, "Symbol") != 0 ? "ISOFONT" : "STDFONT";
  }
  bool rect_path(int x0, int y0, int x1, int y1, const char *end) {
    return out_.fmt("%d %d M %d %d L %d %d L %d %d L CP %s\n", x0, y0, x1, y0, x1, y1, x0, y1, end);
  }

  JIX_DS_CONTEXT *ctx_;
  Writer &out_;
  int action_;
  JIX_ERRSTATE *errstate_;
  JIX_ULONG flags_;
};

// Only s is turned to lower case, so prefix must already be lower case. A string shorter than the
// prefix fails at its terminator and is not read further.
bool starts_with_nocase(const char *s, const char *prefix) {
  for (; *prefix; ++s, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*s)) != *prefix) return false;
  return true;
}

int walk(JIX_DS_CONTEXT *ctx, Writer &out, const JIX_FEEDBACK_KEY *keys, int32_t count, int action,
         JIX_ERRSTATE *errstate) {
  // The steps and the walk share the caller's Writer, so a failure in the drawing also stops what
  // the caller writes afterwards. A missing palette returns 0 before any primitive is run.
  PsOut ps(ctx, out, action, errstate);
  jix::FeedbackWalk<PsOut> w(ctx, ps, errstate);
  if (!w.palette()) return 0;
  return w.run(keys, count) ? 1 : 0;
}

std::string release_text() {
  const JIX_STRING *r = JIX_SysvVersionRelease();
  return r && r->slen ? std::string(r->s, static_cast<std::size_t>(r->slen)) : std::string();
}

}  // namespace

extern "C" {

int JIX_MesaBeginVectorFile(JIX_DS_CONTEXT *ctx, const char *file, const JIX_LONG *rect, int kind, int action,
                            JIX_ERRSTATE *errstate) {
  JIX_DS_VECTOR_STATE &vs = ctx->vector;
  vs.kind = kind;
  // Only the pointer is kept, so the caller's string must stay alive for as long as the state's
  // file name is used.
  vs.file_name = const_cast<char *>(file);
  for (int i = 0; i < 4; ++i) vs.rect[i] = rect ? rect[i] : 0;
  vs.stream = nullptr;
  vs.text_memory = nullptr;
  vs.text = nullptr;
  if (file && (vs.flags & JIX_DS_VECTOR_F_EPS)) {
    // Written beside the file it replaces, put in its place when closed
    // after no failed write.
    JIX_SFILE_OPEN_OPTS opts{};
    opts.options = kSFileOptReplace;
    vs.stream = JIX_SFileOpen(JIX_FILE_UNIT_NONE, file, JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW, JIX_FILE_F_STDIO, 0,
                              0, &opts, action, errstate);
    return vs.stream ? 1 : 0;
  }
  return JIX_WinVectorBegin(ctx);
}

int JIX_MesaEndVectorFile(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  JIX_DS_VECTOR_STATE &vs = ctx->vector;
  if (vs.stream && (vs.flags & JIX_DS_VECTOR_F_EPS)) {
    JIX_SFILE *s = vs.stream;
    // Cleared before the close so that the state does not hold a closed stream, whichever way the
    // close ends.
    vs.stream = nullptr;
    // Closed also when its last bytes cannot be written (then given up, the
    // old file staying), and that failure is reported.
    return JIX_SFileClose(s, 1, nullptr, action, errstate) == 0 ? 1 : 0;
  }
  return JIX_WinVectorEnd(ctx);
}

int JIX_MesaWriteVectorFile(JIX_DS_CONTEXT *ctx, const char *text, int action, JIX_ERRSTATE *errstate) {
  JIX_DS_VECTOR_STATE &vs = ctx->vector;
  // An open stream comes first, then the text buffer. With neither, the text is dropped and the
  // call still reports success.
  if (vs.stream) {
    const auto n = static_cast<JIX_MEMINT>(std::strlen(text));
    return JIX_SFileWrite(text, 1, n, vs.stream, action, errstate) > 0 ? 1 : 0;
  }
  if (vs.text) return JIX_WinVectorBufferAppend(ctx, text);
  return 1;
}

int JIX_MesaVectorSetColor(JIX_DS_CONTEXT *ctx, float r, float g, float b, int action, JIX_ERRSTATE *errstate) {
  char text[128];
  if (ctx->vector.flags & JIX_DS_VECTOR_F_CMYK) {
    float q[4];
    cmyk_of(r, g, b, q);
    std::snprintf(text, sizeof text, "%g %g %g %g K\n", q[0], q[1], q[2], q[3]);
  } else {
    std::snprintf(text, sizeof text, "%g %g %g R\n", r, g, b);
  }
  return ctx->table->WriteVectorFile(ctx, text, action, errstate);
}

// The output needs 81 bytes. Names that begin with one of the four families, in either case,
// become one of its standard faces, so "Times New Roman" gives a Times face; other names are
// copied with changes. A null name gives an empty string.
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
    // Bit 0x2 adds 1 and bit 0x80 adds 2, matching the column order of kFaces: with both set the
    // index is 3, which for Times is Times-BoldItalic.
    const int face = ((bits & 0x2) ? 1 : 0) + ((bits & 0x80) ? 2 : 0);
    JIX_StrBase_strlcpy(out, kFaces[f][face], 81);
    return out;
  }
  size_t n = 0;
  bool star = false;
  // Spaces are left out, the first star turns into a hyphen and later stars vanish:
  // "Garamond*Bold*Italic" becomes "Garamond-BoldItalic".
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

int JIX_MesaPSFontListAdd(JIX_DS_VECTOR_STATE *state, const char *name, int action, JIX_ERRSTATE *errstate) {
  // Without a list there is nothing to collect, and that counts as success; the list must exist
  // before the first font is written for names to be gathered.
  if (!state->font_list) return 1;
  const size_t len = std::strlen(name);
  for (const char *p = state->font_list; *p;) {
    const char *blank = std::strchr(p, ' ');
    const size_t word = blank ? static_cast<size_t>(blank - p) : std::strlen(p);
    // Lengths are compared as well as characters, so "Courier" is not taken as present just
    // because "Courier-Bold" is.
    if (word == len && std::strncmp(p, name, len) == 0) return 1;
    if (!blank) break;
    p = blank + 1;
  }
  const size_t used = std::strlen(state->font_list);
  // The 2 covers the blank after the name and the terminator. With 1015 characters used and a name
  // of 9, 1026 exceeds a capacity of 1024, so it doubles to 2048.
  if (static_cast<JIX_LONG64>(used + len + 2) > state->font_list_capacity) {
    JIX_LONG64 capacity = state->font_list_capacity > 0 ? state->font_list_capacity : 1024;
    while (static_cast<JIX_LONG64>(used + len + 2) > capacity) capacity *= 2;
    JIX_ERRSTATE local{};
    JIX_ERRSTATE *es = errstate ? errstate : &local;
    auto *grown =
        static_cast<char *>(JIX_MemAllocErrstate(static_cast<size_t>(capacity), kFontListText, MSG_SUPPRESS, es));
    if (!grown) {
      // When growing fails the old list is released too and the state reset before the error is
      // raised, so the fields are consistent however the raise ends. Later calls then find no list
      // and return 1.
      JIX_MemFree(state->font_list, kFontListText, MSG_RET);
      state->font_list = nullptr;
      state->font_list_capacity = 0;
      JIX_MessageThrowErrstate(action, es);
      return 0;
    }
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

int JIX_MesaWriteFeedbackPrimitives(JIX_DS_CONTEXT *ctx, const JIX_FEEDBACK_KEY *keys, int32_t count, int action,
                                    JIX_ERRSTATE *errstate) {
  // The PDF form draws through library calls and does not need a Writer; all other output goes on
  // as PostScript text.
  if (ctx->vector.flags & JIX_DS_VECTOR_F_PDF) return jix::write_pdf_primitives(ctx, keys, count, action, errstate);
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
  // Without a resolution, 2540/72 makes one pixel one point, and the scale below comes out as 1. A
  // resolution of about 26.458 gives a scale of 0.75, so a width of 640 pixels comes to 480 points
  // before eps_box_points.
  const double xr = vs.x_resolution > 0 ? vs.x_resolution : 2540.0 / 72.0;
  const double yr = vs.y_resolution > 0 ? vs.y_resolution : 2540.0 / 72.0;
  const JIX_LONG w = rect ? rect[2] : 0, h = rect ? rect[3] : 0;
  out.put("%!PS-Adobe-3.0 EPSF-3.0\n");
  out.fmt("%%%%Creator: JIX %s\n", release_text().c_str());
  out.fmt("%%%%CreationDate: %s\n", date);
  out.fmt("%%%%Title: %s\n", "JIX Clipboard");
  out.fmt("%%%%BoundingBox: 0 0 %ld %ld\n", jix::eps_box_points(w * 72 / (2540.0 / xr)),
          jix::eps_box_points(h * 72 / (2540.0 / yr)));
  // Text given to put is written as it stands, so two percent signs are enough here; the comments
  // sent through fmt need four.
  if (flags & JIX_DS_VECTOR_F_CMYK) out.put("%%LanguageLevel: 2\n");
  if (flags & JIX_DS_VECTOR_F_TEXT_MARKS) out.put("%%DocumentFonts: (atend)\n");
  out.put("%%EndComments\n");
  out.put(kDictProlog);
  // The K operator exists only in CMYK documents, which is why JIX_MesaVectorSetColor and this
  // choice must test the same flag. The other branch supplies colorimage for interpreters that
  // lack it.
  out.put((flags & JIX_DS_VECTOR_F_CMYK) ? "/K/setcmykcolor ld\n" : kColorImageProlog);
  // GT is defined only when both flags are set, so shaded triangles may reach the PostScript steps
  // only in such documents.
  if ((flags & JIX_DS_VECTOR_F_SHADING) && (flags & JIX_DS_VECTOR_F_SHADED_POLY))
    out.put(shaded_prolog((flags & JIX_DS_VECTOR_F_CMYK) != 0));
  out.put("%%EndProlog\n\n2.613 setmiterlimit\n0 setlinejoin\n0 setlinecap\n\ngsave\n");
  const double sx = 72.0 * xr / 2540.0, sy = 72.0 * yr / 2540.0;
  if (std::fabs(sx - 1) > 0.001 || std::fabs(sy - 1) > 0.001) out.fmt("%g %g scale\n", sx, sy);
  if (count > 0 && out.ok()) walk(ctx, out, keys, count, action, errstate);
  out.put("end\ngrestore\nshowpage\n%%Trailer\n");
  // The header announced the fonts as (atend), since they are known only after the walk. The
  // blank-separated names go out one per line, the first after %%DocumentFonts: and the others
  // after %%+.
  if ((flags & JIX_DS_VECTOR_F_TEXT_MARKS) && vs.font_list && out.ok()) {
    bool first = true;
    const std::string list = vs.font_list;
    for (size_t at = 0; at < list.size();) {
      const size_t blank = list.find(' ', at);
      const std::string name = list.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
      at = blank == std::string::npos ? list.size() : blank + 1;
      if (name.empty()) continue;
      out.put(std::string(first ? "%%DocumentFonts: " : "%%+ ").append(name).append("\n"));
      first = false;
    }
  }
  out.put("%%EOF\n");
  // The list is used up by one document: it is released here after a failed write too, and a new
  // one must be set up before the next document that is to name its fonts.
  if (vs.font_list) JIX_MemFree(vs.font_list, kFontListText, MSG_RET);
  vs.font_list = nullptr;
  vs.font_list_capacity = 0;
  return out.ok() ? 1 : 0;
}

}  // extern "C"
