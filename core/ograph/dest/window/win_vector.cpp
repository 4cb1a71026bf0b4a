// Vector output's text buffer, metafile and clipboard hand-over, and the
// metafile writer of the primitive keys.
#include "ograph/dest/window/win_vector.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "dgdevices/metafile/gr_wmf_emf.hpp"
#include "dgdevices/printer/gr_wp.hpp"
#include "dgraphics/plots/text.hpp"
#include "jix_export.h"
#include "ograph/render/ds/ds_text.hpp"
#include "ograph/dest/printer/wp_dev.hpp"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"
#include "files/streams/sfile.hpp"
#include "windows/layer/winsys.hpp"

namespace {

namespace emf = jix::emf;
namespace ws = jix::winsys;

// The same label goes to the allocation and to the free of the text buffer, so the two must stay
// in step.
const char *const kTextMemory = "EPS text memory";
// First size in bytes, terminating NUL included. JIX_WinVectorBufferGrow doubles it, so the next
// sizes are 131072 and 262144.
constexpr JIX_LONG kTextCapacity = 65536;

// metafile_dc holds the owning pointer that JIX_WinVectorBegin released into it. The metafile
// field is a borrowed pointer, set while JIX_WinVectorEnd hands the result on.
emf::Metafile *metafile_of(const JIX_DS_VECTOR_STATE &vs) { return static_cast<emf::Metafile *>(vs.metafile_dc); }

// The unique_ptr takes the object over and deletes it on return, after both fields are cleared.
// With no metafile this just clears them.
void delete_metafile(JIX_DS_VECTOR_STATE &vs) {
  std::unique_ptr<emf::Metafile> mf(metafile_of(vs));
  vs.metafile_dc = nullptr;
  vs.metafile = nullptr;
}

// Harmless when there is no buffer. The cleared text pointer is also the sign by which
// JIX_WinVectorBufferAppend refuses later text.
void free_text(JIX_DS_VECTOR_STATE &vs) {
  if (vs.text) JIX_MemFree(vs.text, kTextMemory, MSG_RET);
  vs.text = nullptr;
  vs.text_memory = nullptr;
  vs.text_capacity = vs.text_length = 0;
}

// Packs red into the lowest byte, as a Windows COLORREF has it. Fractions are cut off and the
// range is clamped: (1, 0.5, 0) gives bytes 255, 127, 0 and so 0x007FFF.
emf::Color color_ref(const jix::FeedbackColor &c) {
  auto byte = [](float v) -> uint32_t {
    const int b = static_cast<int>(v * 255);
    return static_cast<uint32_t>(std::clamp(b, 0, 255));
  };
  return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16;
}

// The metafile writer's state for one drawing.
class EmfWriter {
 public:
  EmfWriter(JIX_DS_CONTEXT *ctx, emf::Metafile &mf)
      : ctx_(ctx), mf_(mf), v_(jix::feedback_vertex_size(ctx)), indexed_(ctx->color_model == 1) {
    const JIX_DS_VECTOR_STATE &vs = ctx->vector;
    // The scale counts for output kind 1 alone, and a scale of zero or less is taken as 1.
    // JIX_WinVectorBegin sizes the metafile by the same rule.
    s_ = vs.kind == 1 && vs.scale > 0 ? vs.scale : 1.0f;
    H_ = static_cast<float>(vs.rect[3]);
  }
  // The stock objects are selected first, so that none of the writer's own pens, brushes or fonts
  // is still selected when it is deleted. This also runs when palette() failed, where the handles
  // are 0 and drop() skips them.
  ~EmfWriter() {
    mf_.select(emf::kBlackPen);
    mf_.select(emf::kWhiteBrush);
    mf_.select(emf::kSystemFont);
    for (emf::Object o : {pen_, point_brush_, fill_brush_, font_}) drop(o);
    if (lut_owned_ && lut_) JIX_MemFree(lut_, "lut", MSG_RET);
  }

  // Has to succeed before the first key in colour index mode, because color() looks colours up in
  // this table. RGB contexts need none.
  bool palette() {
    if (!indexed_) return true;
    JIX_DSGetCurrentLUT(ctx_, 0, &lut_, &n_, &lut_owned_, MSG_SUPPRESS, nullptr);
    return lut_ != nullptr;
  }

  // The objects made here match the initial values of the cached colour and width fields: black,
  // one unit wide, solid. A first key with those values therefore makes no new object.
  void start() {
    pen_ = emf::create_ext_pen(emf::kPenGeometric | emf::kPenEndcapSquare, 1, 0, {});
    point_brush_ = emf::create_solid_brush(0);
    fill_brush_ = emf::create_solid_brush(0);
    mf_.select(pen_);
    mf_.select(fill_brush_);
  }

  // The first float of an entry is the OpenGL feedback token. Unknown tokens are skipped without
  // touching the drawing state.
  void key(const JIX_FEEDBACK_KEY &k) {
    const float *e = k.entry;
    switch (static_cast<int>(e[0])) {
      case GL_PASS_THROUGH_TOKEN: marker(e); break;
      case GL_POINT_TOKEN: point(k); break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN: line(k); break;
      case GL_POLYGON_TOKEN: polygon(k); break;
      case GL_BITMAP_TOKEN: text(k); break;
      case GL_DRAW_PIXEL_TOKEN: image(k); break;
      default: break;
    }
  }

  // Undoes the save_dc of the view's begin marker. The flag makes a second call do nothing, so
  // saves and restores stay paired.
  void close_clip() {
    if (clip_open_) mf_.restore_dc();
    clip_open_ = false;
  }

 private:
  static int round_int(double v) { return static_cast<int>(v + 0.5); }
  // Flips y from OpenGL's upward to the metafile's downward direction. y is rounded to a whole
  // pixel before scaling: with height 600 and scale 2, (10.2, 100.6) becomes (20, 998).
  emf::Point vertex(const float *p) const {
    return {round_int(p[0] * s_), round_int((H_ - static_cast<int>(p[1] + 0.5f)) * s_)};
  }
  struct Box {
    int l, t, r, b;
  };
  // Turns a box given by its lower left corner into edges with y downwards. With height 100 and
  // scale 1, x 10, y 20, width 30, height 40 gives left 10, top 40, right 40, bottom 80.
  Box rect(float x, float y, float w, float h) const {
    return {round_int(x * s_), round_int((H_ - (y + h)) * s_), round_int((x + w) * s_), round_int((H_ - y) * s_)};
  }
  jix::FeedbackColor color(const float *vertex) const { return jix::feedback_color(vertex, indexed_, lut_, n_); }
  // Index 6 is alpha: a vertex is x, y, z and then red, green, blue, alpha. Colour index vertices
  // carry no alpha, so they are drawn regardless.
  bool invisible(const float *vertex) const { return !indexed_ && vertex[6] == 0.0f; }

  // The metafile has to forget the handle before the object goes away. Zeroing it lets a later
  // drop() of the same field do nothing.
  void drop(emf::Object &o) {
    if (!o) return;
    mf_.forget(o);
    emf::delete_object(o);
    o = 0;
  }
  // Replaces the selected object o with fresh.
  void replace(emf::Object &o, emf::Object fresh) {
    // Selecting the new object first takes the old one out of use, so that it can be deleted.
    mf_.select(fresh);
    drop(o);
    o = fresh;
  }

  // Markers travel through the feedback buffer as pass-through entries: e[1] is the kind, and the
  // numbers behind it are read with marker_value.
  void marker(const float *e) {
    const float x = jix::marker_value(e, 0), y = jix::marker_value(e, 1);
    const float w = jix::marker_value(e, 2), h = jix::marker_value(e, 3);
    switch (static_cast<int>(e[1])) {
      case JIX_DS_MARK_BEGIN_VIEW: {
        // A view that begins before the last one ended closes that one first, so clips do not
        // nest.
        close_clip();
        const Box b = rect(x, y, w, h);
        // An intersected clip can only shrink, so the state is saved beforehand and restored to
        // get the full area back.
        mf_.save_dc();
        // Right and bottom edges lie outside a GDI rectangle. The added 1 keeps the view's last
        // column and row inside the clip.
        mf_.intersect_clip_rect(b.l, b.t, b.r + 1, b.b + 1);
        clip_open_ = true;
        break;
      }
      case JIX_DS_MARK_END_VIEW: close_clip(); break;
      case JIX_DS_MARK_ERASE: {
        const jix::FeedbackColor c{jix::marker_value(e, 4), jix::marker_value(e, 5), jix::marker_value(e, 6), 1};
        const emf::Color ref = color_ref(c);
        // The fill brush and its colour are shared with polygon(), so an erase in the colour of
        // the last polygon reuses the brush.
        if (ref != fill_color_) {
          replace(fill_brush_, emf::create_solid_brush(ref));
          fill_color_ = ref;
        }
        const Box b = rect(x, y, w, h);
        mf_.fill_rect(b.l, b.t, b.r, b.b, fill_brush_);
        break;
      }
      default: break;
    }
  }

  void point(const JIX_FEEDBACK_KEY &k) {
    const float *p = k.entry + 1;
    if (invisible(p)) return;
    const emf::Color ref = color_ref(color(p));
    if (ref != point_color_) {
      // A plain drop() is enough here, unlike in replace(): the point brush is selected just for
      // the ellipse below and is not in use now.
      const emf::Object fresh = emf::create_solid_brush(ref);
      drop(point_brush_);
      point_brush_ = fresh;
      point_color_ = ref;
    }
    // The radius is at least 1, which also covers a width that is zero or negative. The width is
    // not multiplied by the drawing scale.
    const float r = std::max(k.width / 2, 1.0f);
    const float X = p[0] * s_, Y = (H_ - static_cast<int>(p[1] + 0.5f)) * s_;
    const emf::Object old_brush = mf_.select(point_brush_);
    const emf::Object old_pen = mf_.select(emf::kNullPen);
    // The added 1 makes up for the excluded right and bottom edges. A centre at x 10 with radius 1
    // spans 9 to 12.
    mf_.ellipse(static_cast<int>(X - r + 0.5f), static_cast<int>(Y - r + 0.5f), static_cast<int>(X + r + 0.5f) + 1,
                static_cast<int>(Y + r + 0.5f) + 1);
    mf_.select(old_pen);
    mf_.select(old_brush);
  }

  // Builds the pen from the cached width, colour, pattern and factor, so those have to be updated
  // before the call. Pattern 0xFFFF is a solid line and needs no style array.
  void make_pen() {
    uint32_t style = emf::kPenGeometric | emf::kPenEndcapSquare;
    std::vector<uint32_t> user;
    if (pattern_ != 0xFFFF) {
      style |= emf::kPenUserStyle;
      user = jix::emf_pen_style(pattern_, factor_);
    }
    replace(pen_, emf::create_ext_pen(style, pen_width_, pen_color_, user));
  }

  // One key may hold a chain of joined segments. Changes of width, pattern and colour are
  // collected first so that one new pen covers them together.
  void line(const JIX_FEEDBACK_KEY &k) {
    const float *e = k.entry;
    if (invisible(e + 1)) return;
    bool fresh = false;
    // A negative width means that the key sets none; the width of the earlier lines stays. A
    // missing line_style keeps the earlier pattern in the same way.
    if (k.width >= 0) {
      const int w = static_cast<int>(k.width + 0.5f);
      if (w != pen_width_) {
        pen_width_ = w;
        fresh = true;
      }
    }
    if (k.line_style) {
      const int pattern = static_cast<int>(jix::marker_value(k.line_style, 0));
      const int factor = static_cast<int>(jix::marker_value(k.line_style, 1));
      if (pattern != pattern_ || factor != factor_) {
        pattern_ = pattern;
        factor_ = factor;
        fresh = true;
      }
    }
    const emf::Color first = color_ref(color(e + 1));
    if (first != pen_color_) {
      pen_color_ = first;
      fresh = true;
    }
    if (fresh) make_pen();
    points_.clear();
    points_.push_back(vertex(e + 1));
    // A segment takes 1 + 2 * v_ floats, a token and two vertices. Only its end point is added,
    // since its start is taken to be the end of the one before. A count of 0 is drawn as one
    // segment.
    for (int32_t s = 0; s < std::max(k.segments, 1); ++s, e += 1 + 2 * v_) {
      const emf::Color ca = color_ref(color(e + 1));
      // A segment has the colour of its start vertex. On a change the points so far are written
      // with the old pen, and the new polyline starts at this vertex so that the pieces meet. The
      // first pass cannot get here, because pen_color_ was set from the same vertex.
      if (ca != pen_color_) {
        mf_.polyline16(points_);
        points_.assign(1, vertex(e + 1));
        pen_color_ = ca;
        make_pen();
      }
      points_.push_back(vertex(e + 1 + v_));
    }
    mf_.polyline16(points_);
  }

  void polygon(const JIX_FEEDBACK_KEY &k) {
    // The vertices start after the token and the vertex count. Three are read, so a polygon entry
    // has to be a triangle.
    const float *p[3] = {k.entry + 2, k.entry + 2 + v_, k.entry + 2 + 2 * v_};
    if (invisible(p[0]) && invisible(p[1]) && invisible(p[2])) return;
    // The triangle is filled flat with the colour of its last vertex; the other two colours are
    // not used.
    const emf::Color ref = color_ref(color(p[2]));
    if (ref != fill_color_) {
      replace(fill_brush_, emf::create_solid_brush(ref));
      fill_color_ = ref;
    }
    // Without the null pen the polygon record would also draw an outline in the current line pen.
    const emf::Object old_pen = mf_.select(emf::kNullPen);
    mf_.polygon16({vertex(p[0]), vertex(p[1]), vertex(p[2])});
    mf_.select(old_pen);
  }

  // Just s is put in lower case, so prefix has to be given in lower case already.
  static bool starts_with_nocase(const std::string &s, const char *prefix) {
    const size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
  }

  void text(const JIX_FEEDBACK_KEY &k) {
    const float *vx = k.entry + 1;
    if (invisible(vx)) return;
    const auto *rec = static_cast<const JIX_DS_TEXT_CACHE *>(jix::feedback_record(ctx_, k));
    if (!rec) return;
    const float S = rec->font_size * s_;
    const emf::Color ref = color_ref(color(vx));
    if (ref != text_color_) {
      mf_.set_text_color(ref);
      text_color_ = ref;
    }
    const std::string name(rec->font_name, strnlen(rec->font_name, sizeof rec->font_name));
    // The font is rebuilt when name, scaled size or metric scale differs from the last one built.
    // The starting sizes of -1 make the first text with a positive size build one.
    if (rec->length > 0 && (name != font_family_ || S != font_size_ || rec->metric_scale != font_scale_)) {
      emf::LogFont lf;
      if (starts_with_nocase(name, "courier"))
        lf.face = "Courier New";
      else if (starts_with_nocase(name, "helvetica"))
        lf.face = "helvetica";
      else if (starts_with_nocase(name, "times"))
        lf.face = "times";
      else if (starts_with_nocase(name, "symbol"))
        lf.face = "symbol";
      else
        lf.face = name.substr(0, name.find('*'));
      // A Windows font face name has room for 32 characters with its NUL, hence 31.
      lf.face = lf.face.substr(0, 31);
      lf.height = static_cast<int32_t>(S * rec->metric_scale);
      int bits = 0, size = 0;
      // The modifiers are read from the full name, since the face chosen above may have lost them.
      JIX_FontParseModifiers(name.c_str(), &bits, &size);
      lf.weight = (bits & 0x2) ? 700 : 400;
      lf.italic = (bits & 0x80) ? 1 : 0;
      drop(font_);
      font_ = emf::create_font(lf);
      font_height_ = lf.height;
      font_family_ = name;
      font_size_ = S;
      font_scale_ = rec->metric_scale;
    }
    // Reached without a font when no text with a positive length has come yet.
    if (!font_) return;
    mf_.select(font_);
    int32_t L = 0;
    // L is the highest line number. Lines are placed upwards from it, so the last line has offset
    // 0.
    for (const JIX_DS_TEXT_SUBSTRING *sub = rec->substrings; sub; sub = sub->next) L = std::max(L, sub->line);
    mf_.set_bk_mode(emf::kBkTransparent);
    mf_.set_text_align(emf::kAlignBaseline);
    static const float kIdentity[6] = {1, 0, 0, 1, 0, 0};
    mf_.set_world_transform(kIdentity);
    mf_.set_graphics_mode(emf::kGraphicsAdvanced);
    const float *M = rec->modelview, *P = rec->projection;
    const float W = rec->viewport[2], Hv = rec->viewport[3], size = rec->font_size != 0 ? rec->font_size : 1.0f;
    // These four are the text's x axis (a0, b0) and y axis (c0, d0) in window pixels per font
    // unit; half the viewport turns the -1 to 1 range into pixels. With M[0] 12, P[0] 0.005, the
    // other terms 0, W 400 and size 12, a0 is 12 * 0.005 * 200 / 12 = 1.
    const float a0 = (M[0] * P[0] + M[1] * P[4]) * 0.5f * W / size;
    const float b0 = (M[0] * P[1] + M[1] * P[5]) * 0.5f * Hv / size;
    const float c0 = (M[4] * P[0] + M[5] * P[4]) * 0.5f * W / size;
    const float d0 = (M[4] * P[1] + M[5] * P[5]) * 0.5f * Hv / size;
    // Replaces a zero text height by 1, because the line offset is divided by it.
    const float h = rec->extent[0] - rec->extent[1] != 0 ? rec->extent[0] - rec->extent[1] : 1.0f;
    for (const JIX_DS_TEXT_SUBSTRING *sub = rec->substrings; sub; sub = sub->next) {
      if (sub->length <= 0 || !sub->chars) continue;
      const float yl = static_cast<float>(L - sub->line) / h + sub->y;
      const float xo = static_cast<float>(sub->x);
      const float X = vx[0] + xo * size * a0 + yl * h * size * c0;
      const float Y = vx[1] + yl * h * size * d0 + xo * size * b0;
      // The substring's own scale changes the glyph axes but not the offsets, which were worked
      // out with the unscaled ones.
      const float f = sub->scale;
      const float a = a0 * f, b = b0 * f, c = c0 * f, d = d0 * f;
      const float tx = X * s_, ty = (H_ - Y) * s_;
      // Turn about the text's own position: translate there, apply the
      // axes (y downwards), translate back.
      const float xf[6] = {a, -b, -c, d, tx - a * tx + c * ty, ty + b * tx - d * ty};
      // The transform leaves (tx, ty) where it is: a * tx - c * ty + (tx - a * tx + c * ty) = tx,
      // and likewise for y. That is why text_out below gets the untransformed position.
      mf_.set_world_transform(xf);
      const std::string chars(sub->chars, static_cast<size_t>(sub->length));
      // One advance for each byte, estimated as 0.55 of the font height and at least 1; a height
      // of 30 gives 16.
      std::vector<int32_t> advances(chars.size(), std::max(1, static_cast<int>(font_height_ * 0.55f)));
      mf_.text_out({round_int(tx), round_int(ty)}, chars.c_str(), advances, font_height_, font_height_ / 4);
    }
    // Puts the transform, graphics mode and background mode back, or the keys drawn after the text
    // would be turned with it.
    mf_.set_world_transform(kIdentity);
    mf_.set_graphics_mode(emf::kGraphicsCompatible);
    mf_.set_bk_mode(emf::kBkOpaque);
  }

  void image(const JIX_FEEDBACK_KEY &k) {
    const auto *img = static_cast<const JIX_GR_IMAGE_CACHE *>(jix::feedback_record(ctx_, k));
    if (!img || !img->vector_pixels || img->vector_columns <= 0 || img->vector_rows <= 0) return;
    const float *vx = k.entry + 1;
    const int format = img->vector_format;
    const int src_bpp = jix::gl_bytes_per_pixel(format);
    // RGB and RGBA become 24-bit pixels without alpha. Other formats become 8-bit pixels with a
    // palette.
    const int out_bpp = (format == GL_RGB || format == GL_RGBA) ? 3 : 1;
    const auto mask = static_cast<unsigned>(img->channel_mask);
    // One set bit within a byte of the mask switches the whole channel on; a channel that is off
    // is written as 0.
    const UCHAR mr = (mask & 0xFFu) ? 0xFF : 0, mg = (mask & 0xFF00u) ? 0xFF : 0, mb = (mask & 0xFF0000u) ? 0xFF : 0;
    emf::Dib dib;
    dib.width = img->vector_columns;
    dib.height = img->vector_rows;
    dib.bits = static_cast<uint16_t>(8 * out_bpp);
    // The pixels stay indices here, so the channel mask is applied to the palette entries. Entries
    // are in the order blue, green, red, unused.
    if (format == GL_COLOR_INDEX) {
      for (int i = 0; i < 256; ++i)
        dib.palette.insert(dib.palette.end(), {static_cast<uint8_t>(img->vector_blue[i] & mb),
                                               static_cast<uint8_t>(img->vector_green[i] & mg),
                                               static_cast<uint8_t>(img->vector_red[i] & mr), 0});
    } else if (out_bpp == 1) {
      // A grey ramp, so that a one-byte value stands for its own brightness.
      for (int i = 0; i < 256; ++i)
        dib.palette.insert(dib.palette.end(),
                           {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0});
    }
    const size_t row = emf::dib_row_bytes(dib.width, dib.bits);
    dib.rows.assign(row * static_cast<size_t>(dib.height), 0);
    for (int y = 0; y < dib.height; ++y) {
      // Source rows are packed without padding, while bitmap rows are row bytes apart. The row
      // order is kept.
      const UCHAR *in = img->vector_pixels + static_cast<size_t>(y) * static_cast<size_t>(dib.width) * src_bpp;
      uint8_t *o = dib.rows.data() + static_cast<size_t>(y) * row;
      for (int x = 0; x < dib.width; ++x, in += src_bpp) {
        if (out_bpp == 3) {
          // A 24-bit bitmap stores blue first, so red and blue change places.
          o[3 * x] = in[2] & mb;
          o[3 * x + 1] = in[1] & mg;
          o[3 * x + 2] = in[0] & mr;
        } else {
          o[x] = in[0];
        }
      }
    }
    // The drawn size comes from vector_width and vector_height; the pixel counts in columns and
    // rows do not set it.
    const int dw = round_int(img->vector_width * s_), dh = round_int(img->vector_height * s_);
    // The vertex is the lower left corner, but the image is placed by its top. With height 600,
    // scale 1, y 100 and 50 units drawn, the top is 600 - 100 - 50 = 450.
    const int x = round_int(vx[0] * s_), y = round_int((H_ - vx[1]) * s_) - dh;
    mf_.stretch_dibits({x, y}, dw, dh, dib.width, dib.height, dib, emf::kSrcCopy);
  }

  JIX_DS_CONTEXT *ctx_;
  emf::Metafile &mf_;
  int v_;
  bool indexed_;
  float s_ = 1, H_ = 0;
  UCHAR *lut_ = nullptr;
  JIX_LONG n_ = 0;
  // Set when the table was handed over to the writer, whose destructor then frees it.
  int lut_owned_ = 0;
  // 0 means no object. The font starts that way, since text() makes it on demand.
  emf::Object pen_ = 0, point_brush_ = 0, fill_brush_ = 0, font_ = 0;
  // These mirror the objects and the text colour in use. Whoever changes one has to change the
  // other, or a needed change of colour is skipped.
  emf::Color pen_color_ = 0, fill_color_ = 0, point_color_ = 0, text_color_ = 0;
  int pen_width_ = 1, pattern_ = 0xFFFF, factor_ = 1;
  std::string font_family_;
  float font_size_ = -1, font_scale_ = -1;
  int32_t font_height_ = 0;
  bool clip_open_ = false;
  // A member so that successive lines reuse its storage; line() clears it before use.
  std::vector<emf::Point> points_;
};

}  // namespace

namespace jix {

void win_vector_discard(JIX_DS_CONTEXT *ctx) {
  JIX_DS_VECTOR_STATE &vs = ctx->vector;
  if (vs.stream) {
    JIX_SFILE *s = vs.stream;
    // The field is cleared before the close, so the state no longer refers to a stream that is
    // going away.
    vs.stream = nullptr;
    JIX_SFileClose(s, 1, nullptr, MSG_SUPPRESS, nullptr);
  }
  free_text(vs);
  delete_metafile(vs);
  // Feedback begun and never ended: its end slot, with nowhere left to
  // write, leaves feedback mode and frees what it holds (an overflow
  // begins again with an empty buffer, which the second call ends).
  for (int i = 0; i < 2 && ctx->feedback_buffer; ++i) {
    // Errors go to a local state, so the error that led to the discard is not overwritten.
    JIX_ERRSTATE ignored{};
    JIX_LONG rect[4] = {0, 0, 0, 0};
    if (ctx->table->EndFeedback(ctx, rect, MSG_SUPPRESS, &ignored)) break;
  }
}

// A pen style array is dash, gap, dash and so on, starting with a dash. A pattern whose bit 0 is
// off therefore begins with a dash of length 0.
std::vector<uint32_t> emf_pen_style(int pattern, int factor) {
  const unsigned p = static_cast<unsigned>(pattern) & 0xFFFFu;
  std::vector<uint32_t> runs;
  if (!(p & 1u)) runs.push_back(0);
  for (int r : pattern_runs(p, 0)) runs.push_back(static_cast<uint32_t>(r));
  // An even count makes the next repeat start with a dash again. Runs of 8 and 8 with bit 0 off
  // give 0, 8, 8, 0, and factor 2 turns that into 0, 16, 16, 0.
  if (runs.size() % 2) runs.push_back(0);
  if (factor > 1)
    for (uint32_t &r : runs) r *= static_cast<uint32_t>(factor);
  return runs;
}

}  // namespace jix

extern "C" {

int JIX_WinVectorBegin(JIX_DS_CONTEXT *ctx) {
  JIX_DS_VECTOR_STATE &vs = ctx->vector;
  vs.metafile_dc = nullptr;
  if (vs.flags & JIX_DS_VECTOR_F_EPS) {
    // A buffer left from an earlier output is freed before the new one is made.
    free_text(vs);
    auto *text = static_cast<char *>(JIX_MemAllocErrstate(kTextCapacity, kTextMemory, MSG_SUPPRESS, nullptr));
    if (!text) return 0;
    // Keeps the text terminated from the start; text_length does not count the NUL.
    text[0] = '\0';
    vs.text = text;
    vs.text_memory = text;
    vs.text_capacity = kTextCapacity;
    vs.text_length = 0;
    return 1;
  }
  const float f = vs.kind == 1 && vs.scale > 0 ? vs.scale : 1.0f;
  const float width = static_cast<float>(ctx->target[2]), height = static_cast<float>(ctx->target[3]);
  const int lw = static_cast<int>(width / f), lh = static_cast<int>(height / f);
  const int frame_w = static_cast<int>(width * static_cast<float>(ctx->x_resolution) / f);
  const int frame_h = static_cast<int>(height * static_cast<float>(ctx->y_resolution) / f);
  auto mf = std::make_unique<emf::Metafile>();
  if (!mf->create(vs.file_name ? vs.file_name : "", frame_w, frame_h, lw, lh, "JIX", "")) return 0;
  // Anisotropic mode lets the window and viewport extents below set the x and y scales separately.
  mf->set_map_mode(emf::kMapAnisotropic);
  mf->set_window_ext(lw, lh);
  const emf::ReferenceDevice &ref = emf::kScreen;
  // Divides by the screen's hundredths of a millimetre per pixel. With 320 mm over 1280 pixels
  // that is 25, so 800 units at an x_resolution of 25 give an extent of 800.
  mf->set_viewport_ext(static_cast<int>(lw * ctx->x_resolution / (100.0 * ref.width_mm / ref.width_px)),
                       static_cast<int>(lh * ctx->y_resolution / (100.0 * ref.height_mm / ref.height_px)));
  // From here the state owns the metafile, until JIX_WinVectorEnd or win_vector_discard takes it
  // back.
  vs.metafile_dc = mf.release();
  return 1;
}

int JIX_WinVectorEnd(JIX_DS_CONTEXT *ctx) {
  JIX_DS_VECTOR_STATE &vs = ctx->vector;
  vs.metafile = nullptr;
  // Ownership returns to this function, so the metafile is freed on each way out, a failed close
  // included.
  std::unique_ptr<emf::Metafile> mf(metafile_of(vs));
  vs.metafile_dc = nullptr;
  if (mf) {
    const bool to_file = vs.file_name && *vs.file_name;
    if (!mf->close()) return 0;
    if (to_file) return 1;
    // Lent for the call below and cleared again before mf deletes the object.
    vs.metafile = mf.get();
    if (vs.kind == 1)
      JIX_WinVectorPlay(ctx);
    else
      JIX_WinVectorToClipboard(ctx);
    vs.metafile = nullptr;
    return 1;
  }
  if (vs.text) JIX_WinVectorToClipboard(ctx);
  return 1;
}

int JIX_WinVectorBufferAppend(JIX_DS_CONTEXT *ctx, const char *text) {
  JIX_DS_VECTOR_STATE &vs = ctx->vector;
  const auto n = static_cast<JIX_LONG>(std::strlen(text));
  // One doubling may not be enough: 65000 bytes held plus 200000 new ones take the capacity from
  // 65536 to 524288 in three steps.
  while (vs.text && vs.text_length + n + 1 > vs.text_capacity)
    if (!JIX_WinVectorBufferGrow(&vs)) return 0;
  if (!vs.text) return 0;
  // The copied NUL is overwritten by the next append, which starts at text_length.
  std::memcpy(vs.text + vs.text_length, text, static_cast<size_t>(n) + 1);
  vs.text_length += n;
  return 1;
}

// Needs an existing buffer, since its text is copied with its NUL. The old block is freed after
// the copy; on failure the text gathered so far is lost as well.
int JIX_WinVectorBufferGrow(JIX_DS_VECTOR_STATE *state) {
  const JIX_LONG capacity = state->text_capacity * 2;
  auto *grown =
      static_cast<char *>(JIX_MemAllocErrstate(static_cast<size_t>(capacity), kTextMemory, MSG_SUPPRESS, nullptr));
  if (!grown) {
    free_text(*state);
    return 0;
  }
  std::memcpy(grown, state->text, static_cast<size_t>(state->text_length) + 1);
  JIX_MemFree(state->text, kTextMemory, MSG_RET);
  state->text = grown;
  state->text_memory = grown;
  state->text_capacity = capacity;
  return 1;
}

void JIX_WinVectorToClipboard(JIX_DS_CONTEXT *ctx) {
  JIX_DS_VECTOR_STATE &vs = ctx->vector;
  if (vs.flags & JIX_DS_VECTOR_F_EPS) {
    if (!vs.text) return;
    // Copied out first, because the buffer is freed before the clipboard gets the text.
    const std::string text(vs.text, static_cast<size_t>(vs.text_length));
    free_text(vs);
    ws::clipboard_set_data({{"text/plain", text}, {"application/postscript", text}});
    return;
  }
  if (const auto *mf = static_cast<const emf::Metafile *>(vs.metafile)) {
    const std::vector<uint8_t> &b = mf->bytes();
    ws::clipboard_set_data({{"image/x-emf", std::string(b.begin(), b.end())}});
  }
}

void JIX_WinVectorPlay(JIX_DS_CONTEXT *ctx) {
  const auto *mf = static_cast<const emf::Metafile *>(ctx->vector.metafile);
  // The print flag has to be tested before the cast below, which is valid for printer contexts
  // alone.
  if (!mf || !ctx->table || !(ctx->table->flags & JIX_DS_TABLE_F_PRINT)) return;
  auto *printer = reinterpret_cast<JIX_PRINTER_DS_CONTEXT *>(ctx);
  if (!printer->dc || !(printer->printer_flags & JIX_PRINTER_DS_F_PAGE)) return;
  const JIX_PRINTER_CAPS caps = printer->dc->caps();
  const JIX_PRINTER_RECT page{0, 0, caps.width_px, caps.height_px};
  emf::play(mf->bytes(), *printer->dc, page);
}

void JIX_WinFeedbackToEMF(JIX_DS_CONTEXT *ctx, const JIX_FEEDBACK_KEY *keys, int32_t count) {
  emf::Metafile *mf = metafile_of(ctx->vector);
  if (!mf) return;
  // The writer's destructor puts the stock objects back and frees its own, also on the early
  // return.
  EmfWriter writer(ctx, *mf);
  if (!writer.palette()) return;
  writer.start();
  // The order of the keys matters: pen, brush, font and clip carry over from one key to the next.
  for (int32_t i = 0; i < count; ++i) writer.key(keys[i]);
  // Ends the clip of a last view that has no end marker.
  writer.close_clip();
}

}  // extern "C"
