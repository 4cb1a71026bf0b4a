// Text: the runs of a laid-out text drawn in the context's font kind:
// vector glyphs as line strips, TrueType glyphs as the triangles of the
// core's glyph cache (with a blended outline pass at high quality), and
// device text as the textured polygon the core rendered it into. Lines of
// a text sit one text unit apart, the highest line's baseline at y = 0.
#include "gl_device.hpp"
#include "export/jix_hershey.h"
#include "export/jix_ogmatrix.h"
#include "ograph/render/ds/ds_text_tt_runs.hpp"

namespace {

using jix::gl::gl;

UCHAR color_byte(JIX_ULONG color, int i) { return static_cast<UCHAR>((color >> (8 * i)) & 0xFFu); }

// The matrix glyph points go through in software, or null.
const double *soft_matrix(JIX_DS_CONTEXT *ctx) {
  return (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) && ctx->mm ? ctx->mm->current->top->matrix : nullptr;
}

void soft_vertex(double x, double y, const double *m) {
  const double p[2] = {x, y};
  double r[3];
  JIX_GLTransformPoint2d(m, r, p);
  gl().Vertex3f(static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]));
}

// Glyph units placed at (x, y) with scale s: on the library's stack, or
// nothing to do when the points are transformed here.
struct GlyphPlace {
  bool pushed;
  GlyphPlace(const double *soft, double x, double y, double s) : pushed(!soft) {
    if (!pushed) return;
    gl().PushMatrix();
    gl().Translatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
    gl().Scalef(static_cast<float>(s), static_cast<float>(s), 1.0f);
  }
  ~GlyphPlace() {
    if (pushed) gl().PopMatrix();
  }
  GlyphPlace(const GlyphPlace &) = delete;
  GlyphPlace &operator=(const GlyphPlace &) = delete;
};

void draw_vector_text(JIX_DS_CONTEXT *ctx, const JIX_DS_TEXT_CACHE *rec) {
  const double *soft = soft_matrix(ctx);
  jix::ds_vector_glyphs(rec, [&](int n, double x, double y, double scale) {
    GlyphPlace place(soft, x, y, scale);
    gl().Begin(GL_LINE_STRIP);
    for (int i = 0; i < n; ++i) {
      int px = 0, py = 0;
      // A pen-up ends the strip before the point.
      if (JIX_hersh_GetGlyph(0, &px, &py, nullptr) && i > 0) {
        gl().End();
        gl().Begin(GL_LINE_STRIP);
      }
      if (soft)
        soft_vertex(px * scale + x, py * scale + y, soft);
      else
        gl().Vertex3f(static_cast<float>(px), static_cast<float>(py), 0.0f);
    }
    gl().End();
  });
}

// The triangles of a glyph, at (x, y) with scale u.
void draw_glyph(const JIX_TT_GLYPH *glyph, double x, double y, double u, const double *soft) {
  jix::ds_glyph_triangles(glyph, [&](const JIX_TRI_POINT *const *points) {
    gl().Begin(GL_TRIANGLES);
    for (int i = 0; i < 3; ++i) {
      const JIX_TRI_POINT &p = *points[i];
      if (soft)
        soft_vertex(p.x * u + x, p.y * u + y, soft);
      else
        gl().Vertex3f(p.x, p.y, 0.0f);
    }
    gl().End();
  });
}

void draw_truetype_text(JIX_DS_CONTEXT *ctx, const JIX_DS_TEXT_CACHE *rec, int action, JIX_ERRSTATE *errstate) {
  const int passes = ctx->color_model != 1 && ctx->quality == 2 && !(ctx->flags & JIX_DS_CTX_F_TILED) ? 2 : 1;
  const double *soft = soft_matrix(ctx);
  const UCHAR r = color_byte(ctx->color, 0), g = color_byte(ctx->color, 1), b = color_byte(ctx->color, 2);
  jix::ds_truetype_runs(ctx, rec, [&](const jix::TtRun &run) {
    const JIX_DS_TEXT_SUBSTRING *s = run.sub;
    for (int p = 0; p < passes; ++p) {
      // The outline pass's state, undone however the walk ends.
      struct OutlinePass {
        bool on;
        explicit OutlinePass(bool o, UCHAR r, UCHAR g, UCHAR b) : on(o) {
          if (!on) return;
          gl().PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
          gl().BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
          gl().Enable(GL_BLEND);
          gl().PushAttrib(GL_DEPTH_BUFFER_BIT);
          gl().DepthMask(GL_FALSE);
          gl().Color4ub(r, g, b, 100);
        }
        ~OutlinePass() {
          if (!on) return;
          gl().PopAttrib();
          gl().Disable(GL_BLEND);
          gl().PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        }
      } outline(p == 1, r, g, b);
      double x = s->x;
      int pos = 0;
      for (int code; (code = JIX_tt_WalkString(run.tt, s->chars, s->length, &pos)) >= 0;) {
        JIX_TT_GLYPH *glyph = JIX_tt_GetGlyph(run.font, static_cast<uint32_t>(code), 1, action, errstate);
        if (!glyph) return false;
        JIX_TT_METRICS metrics{};
        if (!jix::ds_truetype_metrics(run, glyph, &metrics)) return false;
        {
          GlyphPlace place(soft, x, run.y, run.u);
          // The glyphs have no edge lists: the outline pass draws their
          // triangles again, faintly.
          if (p == 1) gl().Color4ub(r, g, b, 16);
          draw_glyph(glyph, x, run.y, run.u, soft);
        }
        x += metrics.advance / 65536.0 * run.a;
      }
    }
    return true;
  });
}

void draw_device_text(JIX_DS_CONTEXT *ctx, JIX_DS_TEXT_CACHE *rec, int action, JIX_ERRSTATE *errstate) {
  if (!rec->device_polygon) return;  // nothing was rendered to draw
  JIX_DS_TABLE *table = ctx->table;
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  // 1.
  JIX_MESA_SET_TEXTURE_ARGS args{};
  args.linear = 1;
  args.alpha_test = 1;
  args.action = action;
  table->SetTexture(ctx, rec->device_texture, &args, errstate);
  // 2.
  const UCHAR alpha = static_cast<UCHAR>(static_cast<int>(ctx->alpha * 255.0f + 0.5f));
  const JIX_ULONG saved_color = ctx->color;
  if (rec->kind == 0) {
    gl().Color4ub(color_byte(ctx->color, 0), color_byte(ctx->color, 1), color_byte(ctx->color, 2), alpha);
  } else {
    gl().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
    const GLfloat env[4] = {color_byte(ctx->color, 0) / 255.0f, color_byte(ctx->color, 1) / 255.0f,
                            color_byte(ctx->color, 2) / 255.0f, 1.0f};
    gl().TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, env);
    JIX_ULONG fill = rec->erase_fill ? (ctx->erase_color & 0xFFFFFFu)
                                     : (JIX_ULONG{rec->color[0]} | JIX_ULONG{rec->color[1]} << 8 |
                                        JIX_ULONG{rec->color[2]} << 16);
    fill |= JIX_ULONG{alpha} << 24;
    gl().Color4ub(color_byte(fill, 0), color_byte(fill, 1), color_byte(fill, 2), alpha);
    ctx->color = fill;
  }
  // 3.
  const GLint wrap = e && e->has_gl12 ? GL_CLAMP_TO_EDGE : GL_CLAMP;
  gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  const JIX_LONG quality = ctx->quality, style = ctx->style;
  ctx->quality = 2;
  ctx->style = 2;
  gl().AlphaFunc(GL_GREATER, ctx->alpha * 0.5f);
  // 4.
  table->DrawPolygon(ctx, rec->device_polygon, action, errstate);
  // 5.
  if (rec->kind == 0) {
    table->SetTexture(ctx, rec->device_texture, &args, errstate);
    gl().PushAttrib(GL_DEPTH_BUFFER_BIT);
    gl().DepthMask(GL_FALSE);
    table->DrawPolygon(ctx, rec->device_polygon, action, errstate);
    gl().PopAttrib();
  } else {
    ctx->color = saved_color;
    gl().Color3ub(color_byte(saved_color, 0), color_byte(saved_color, 1), color_byte(saved_color, 2));
  }
  // 6.
  ctx->quality = quality;
  ctx->style = style;
}

}  // namespace

extern "C" void JIX_GLDrawText(JIX_DS_CONTEXT *ctx, void *text, int action, JIX_ERRSTATE *errstate) {
  auto *rec = static_cast<JIX_DS_TEXT_CACHE *>(text);
  if (!ctx || !rec) return;
  switch (ctx->text_mode) {
    case 1: draw_vector_text(ctx, rec); break;
    case 2: draw_truetype_text(ctx, rec, action, errstate); break;
    default: draw_device_text(ctx, rec, action, errstate); break;
  }
}
