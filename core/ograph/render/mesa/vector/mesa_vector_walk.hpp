// The primitive walk of vector output, written once for every output form.
// It turns the primitive keys into drawing steps (which keys are skipped,
// the colour of each vertex, which state changed, how a shaded line is cut
// into steps, when a triangle is shaded, where each piece of text goes) and
// hands each step to an output: the PostScript text of the EPS writer or
// the page operations of the PDF writer. An output keeps the graphics state
// it last set in its member st and provides
//   ok(), begin(), color(c),
//   view_begin(x0, y0, x1, y1), view_end(), erase(x0, y0, x1, y1),
//   point(x, y, radius), line_width(w), dash_solid(), dash(runs, phase),
//   line_begin(a, b), line_to(b), shade_step(x, y, c), color_break(a, c),
//   line_end(a, b), triangle(p, c, shaded), polygon_run_end(),
//   font(name), text_piece(chars, length, X, Y, a, b, c, d, transformed),
//   image(record, vertex).
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ograph/render/ds/ds_text.hpp"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"
#include "ograph/render/mesa/vector/mesa_feedback.hpp"

namespace jix {

struct VectorRgb {
  float r = -1, g = -1, b = -1;
  bool operator==(const VectorRgb &) const = default;
};

inline VectorRgb rgb_of(const FeedbackColor &c) { return {c.r, c.g, c.b}; }

// What an output last set; every value starts unknown.
struct VectorWalkState {
  VectorRgb current;
  float width = -1;
  int pattern = -1, factor = -1;
  std::string font_name;
  float font_size = -1;
  float font_scale = -1;
  float point_size = 1.0f;

  // A view end forgets all but the font scale and the point size.
  void reset_view() {
    current = VectorRgb{};
    width = -1;
    pattern = factor = -1;
    font_name.clear();
    font_size = -1;
  }
};

// The dash array of a 16-bit pattern (bit 0 first), each entry and the
// phase times factor.
struct DashArray {
  std::vector<int> runs;
  int phase = 0;
};

inline DashArray dash_array(int pattern, int factor) {
  const unsigned p = static_cast<unsigned>(pattern) & 0xFFFFu;
  int z = 0;
  while (z < 16 && !(p >> z & 1u)) ++z;
  DashArray d;
  d.runs = pattern_runs(p, z);
  if (d.runs.size() % 2) d.runs.push_back(0);
  if (z > 0 && !d.runs.empty()) {
    d.runs.back() += z;
    d.phase = 16 - z;
  }
  for (int &r : d.runs) r *= factor;
  d.phase *= factor;
  return d;
}

// The colour operator when c differs from the output's current colour,
// which it then becomes.
template <typename Out> bool color_if_new(Out &out, const VectorRgb &c) {
  if (c == out.st.current) return out.ok();
  out.st.current = c;
  return out.color(c);
}

// The axis values of text within 0.00001 of 0 or 1 are taken as those.
inline float snap_axis(float x) {
  if (std::fabs(x) < 0.00001f) return 0.0f;
  if (std::fabs(x - 1.0f) < 0.00001f) return 1.0f;
  return x;
}

template <typename Out> class FeedbackWalk {
 public:
  FeedbackWalk(JIX_DS_CONTEXT *ctx, Out &out, JIX_ERRSTATE *errstate)
      : ctx_(ctx),
        out_(out),
        errstate_(errstate),
        v_(feedback_vertex_size(ctx)),
        indexed_(ctx->color_model == 1),
        flags_(ctx->vector.flags) {}
  ~FeedbackWalk() {
    if (lut_owned_ && lut_) JIX_MemFree(lut_, "lut", MSG_RET);
  }
  FeedbackWalk(const FeedbackWalk &) = delete;
  FeedbackWalk &operator=(const FeedbackWalk &) = delete;

  // The colour table of an indexed destination; false without one.
  bool palette() {
    if (!indexed_) return true;
    JIX_DSGetCurrentLUT(ctx_, 0, &lut_, &n_, &lut_owned_, MSG_SUPPRESS, errstate_);
    return lut_ != nullptr;
  }

  // All keys; false at the first step the output failed.
  bool run(const JIX_FEEDBACK_KEY *keys, int32_t count) {
    if (!out_.begin()) return false;
    for (int32_t i = 0; i < count; ++i) {
      if (!key(keys[i])) return false;
      if (is_polygon(keys[i]) && (i + 1 == count || !is_polygon(keys[i + 1])) && !out_.polygon_run_end())
        return false;
    }
    return out_.ok();
  }

 private:
  static bool is_polygon(const JIX_FEEDBACK_KEY &k) { return static_cast<int>(k.entry[0]) == GL_POLYGON_TOKEN; }

  bool key(const JIX_FEEDBACK_KEY &k) {
    const float *e = k.entry;
    switch (static_cast<int>(e[0])) {
      case GL_PASS_THROUGH_TOKEN: return marker(e);
      case GL_POINT_TOKEN: return point(k);
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN: return line(k);
      case GL_POLYGON_TOKEN: return polygon(k);
      case GL_BITMAP_TOKEN: return text(k);
      case GL_DRAW_PIXEL_TOKEN: return image(k);
      default: return out_.ok();
    }
  }

  FeedbackColor color(const float *vertex) const { return feedback_color(vertex, indexed_, lut_, n_); }
  bool invisible(const float *vertex) const { return !indexed_ && vertex[6] == 0.0f; }

  // The rectangle of a view or erase marker (no other marker has one).
  struct Rect {
    int x0, y0, x1, y1;
  };
  static Rect rect_of(const float *e) {
    return {static_cast<int>(marker_value(e, 0)), static_cast<int>(marker_value(e, 1)),
            static_cast<int>(marker_value(e, 0) + marker_value(e, 2)),
            static_cast<int>(marker_value(e, 1) + marker_value(e, 3))};
  }

  bool marker(const float *e) {
    switch (static_cast<int>(e[1])) {
      case JIX_DS_MARK_BEGIN_VIEW: {
        const Rect r = rect_of(e);
        return out_.view_begin(r.x0, r.y0, r.x1, r.y1);
      }
      case JIX_DS_MARK_END_VIEW: out_.st.reset_view(); return out_.view_end();
      case JIX_DS_MARK_ERASE: {
        const VectorRgb c{marker_value(e, 4), marker_value(e, 5), marker_value(e, 6)};
        out_.color(c);
        out_.st.current = c;
        const Rect r = rect_of(e);
        return out_.erase(r.x0, r.y0, r.x1, r.y1);
      }
      default: return out_.ok();
    }
  }

  bool point(const JIX_FEEDBACK_KEY &k) {
    const float *vx = k.entry + 1;
    if (invisible(vx)) return out_.ok();
    if (k.width >= 0) out_.st.point_size = k.width;
    color_if_new(out_, rgb_of(color(vx)));
    return out_.point(vx[0], vx[1], out_.st.point_size * 0.5f);
  }

  bool line(const JIX_FEEDBACK_KEY &k) {
    const float *e = k.entry;
    if (invisible(e + 1)) return out_.ok();
    VectorWalkState &st = out_.st;
    if (k.width != st.width) {
      st.width = k.width;
      if (k.width >= 0) out_.line_width(k.width);
    }
    if (k.line_style) {
      const int pattern = static_cast<int>(marker_value(k.line_style, 0));
      const int factor = static_cast<int>(marker_value(k.line_style, 1));
      if (pattern != st.pattern || factor != st.factor) {
        st.pattern = pattern;
        st.factor = factor;
        if (pattern == 0xFFFF)
          out_.dash_solid();
        else if (pattern != 0)
          out_.dash(dash_array(pattern, factor));
      }
    }
    color_if_new(out_, rgb_of(color(e + 1)));
    out_.line_begin(e + 1, e + 1 + v_);
    const bool shading = (flags_ & JIX_DS_VECTOR_F_SHADING) != 0;
    const float *a = e + 1, *b = e + 1 + v_;
    for (int32_t s = 0; s < std::max(k.segments, 1); ++s, e += 1 + 2 * v_) {
      a = e + 1;
      b = e + 1 + v_;
      const VectorRgb ca = rgb_of(color(a)), cb = rgb_of(color(b));
      if (shading && !(ca == cb)) {
        // Steps of about 1/0.06 pixels per unit of colour change, each
        // drawn in the colour reached at its end.
        const float dx = b[0] - a[0], dy = b[1] - a[1];
        const float delta = std::max({std::fabs(cb.r - ca.r), std::fabs(cb.g - ca.g), std::fabs(cb.b - ca.b)});
        const float steps = delta * std::sqrt(dx * dx + dy * dy) * 0.06f;
        const int n = steps > 1 ? static_cast<int>(steps) : 1;
        const float sx = dx / n, sy = dy / n;
        const VectorRgb dc{(cb.r - ca.r) / n, (cb.g - ca.g) / n, (cb.b - ca.b) / n};
        float px = a[0] - sx / 2, py = a[1] - sy / 2;
        VectorRgb c = ca;
        for (int i = 0; i < n && out_.ok(); ++i) {
          px += sx;
          py += sy;
          c = {c.r + dc.r, c.g + dc.g, c.b + dc.b};
          out_.shade_step(px, py, c);
        }
        st.current = cb;
      } else if (!(cb == st.current)) {
        out_.color_break(a, cb);
        st.current = cb;
      }
      out_.line_to(b);
    }
    return out_.line_end(a, b);
  }

  bool polygon(const JIX_FEEDBACK_KEY &k) {
    const float *p[3] = {k.entry + 2, k.entry + 2 + v_, k.entry + 2 + 2 * v_};
    if (invisible(p[0]) && invisible(p[1]) && invisible(p[2])) return out_.ok();
    const FeedbackColor c[3] = {color(p[0]), color(p[1]), color(p[2])};
    bool differs = false;
    for (int i = 1; i < 3; ++i)
      differs |= indexed_ ? p[i][3] != p[0][3] : (c[i].r != c[0].r || c[i].g != c[0].g || c[i].b != c[0].b);
    const bool shaded = (flags_ & JIX_DS_VECTOR_F_SHADING) && (flags_ & JIX_DS_VECTOR_F_SHADED_POLY) && differs;
    return out_.triangle(p, c, shaded);
  }

  bool text(const JIX_FEEDBACK_KEY &k) {
    const float *vx = k.entry + 1;
    if (invisible(vx)) return out_.ok();
    const auto *rec = static_cast<const JIX_DS_TEXT_CACHE *>(feedback_record(ctx_, k));
    if (!rec) return out_.ok();
    VectorWalkState &st = out_.st;
    color_if_new(out_, rgb_of(color(vx)));
    const std::string name(rec->font_name, strnlen(rec->font_name, sizeof rec->font_name));
    const float size = rec->font_size, scale = rec->metric_scale;
    if (rec->length > 0 && (name != st.font_name || size != st.font_size || scale != st.font_scale)) {
      st.font_name = name;
      st.font_size = size;
      st.font_scale = scale;
      if (!out_.font(name)) return false;
    }
    const float *M = rec->modelview, *P = rec->projection;
    const float W = rec->viewport[2], H = rec->viewport[3], s = size != 0 ? size : 1.0f;
    const float a0 = snap_axis((M[0] * P[0] + M[1] * P[4]) * 0.5f * W / s);
    const float b0 = snap_axis((M[0] * P[1] + M[1] * P[5]) * 0.5f * H / s);
    const float c0 = snap_axis((M[4] * P[0] + M[5] * P[4]) * 0.5f * W / s);
    const float d0 = snap_axis((M[4] * P[1] + M[5] * P[5]) * 0.5f * H / s);
    int32_t L = 0;
    for (const JIX_DS_TEXT_SUBSTRING *sub = rec->substrings; sub; sub = sub->next) L = std::max(L, sub->line);
    for (const JIX_DS_TEXT_SUBSTRING *sub = rec->substrings; sub && out_.ok(); sub = sub->next) {
      if (sub->length <= 0 || !sub->chars) continue;
      const float yl = (static_cast<float>(L - sub->line) + sub->y) * s;
      const float xo = static_cast<float>(sub->x);
      const float X = vx[0] + a0 * s * xo + c0 * yl, Y = vx[1] + b0 * s * xo + d0 * yl;
      const float f = sub->scale;
      const float a = a0 * f, b = b0 * f, c = c0 * f, d = d0 * f;
      const bool transformed = std::fabs(a - 1) > 0.00001f || std::fabs(b) > 0.00001f || std::fabs(c) > 0.00001f ||
                               std::fabs(d - 1) > 0.00001f;
      out_.text_piece(sub->chars, sub->length, X, Y, a, b, c, d, transformed);
    }
    return out_.ok();
  }

  bool image(const JIX_FEEDBACK_KEY &k) {
    const auto *img = static_cast<const JIX_GR_IMAGE_CACHE *>(feedback_record(ctx_, k));
    if (!img || !img->vector_pixels || img->vector_columns <= 0 || img->vector_rows <= 0) return out_.ok();
    return out_.image(*img, k.entry + 1);
  }

  JIX_DS_CONTEXT *ctx_;
  Out &out_;
  JIX_ERRSTATE *errstate_;
  int v_;
  bool indexed_;
  JIX_ULONG flags_;
  UCHAR *lut_ = nullptr;
  JIX_LONG n_ = 0;
  int lut_owned_ = 0;
};

}  // namespace jix
