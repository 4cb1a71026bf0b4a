// The software renderer's text. Lines of a text sit one text unit apart,
// the last on y = 0; every run is drawn at its x position and baseline
// offset, scaled by its size. Under software transforms
// (JIX_DS_CTX_F_SOFT_MATRIX) the points go through the matrix manager's model-view here;
// otherwise the renderer's matrix stack places them.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "dgdevices/fonts/tt_cache.hpp"
#include "jix_export.h"
#include "runtime/messages/fp_quiet.hpp"
#include "ograph/render/ds/ds_text.hpp"
#include "ograph/render/ds/ds_text_tt_runs.hpp"
#include "ograph/render/mesa/mesa_state.hpp"
#include "ograph/render/mesa/mesa_text.hpp"

namespace {

// Draws one laid-out text record by one of four routes. JIX_MesaDrawText either records the text
// for vector output or picks line strips, glyph triangles or a textured polygon by text_mode. The
// line and triangle routes ask soft_matrix once: a matrix means each vertex is placed and
// transformed here, null means position and scale are pushed on the GL stack. The polygon route
// goes back through the context's table and changes the context's colour and style around the
// call. The constant is the step by which the text-handle list grows.
constexpr int kHandleGrowth = 10;

// Null is the signal to use the GL matrix stack. Otherwise the result points into the matrix
// manager's top model-view entry; it is not a copy, so it follows later changes to that entry.
const double *soft_matrix(JIX_DS_CONTEXT *ctx) {
  return (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) && ctx->mm ? ctx->mm->model_view.top->matrix : nullptr;
}

// The point lies at z = 0, but the transform can move it out of the plane, so three coordinates
// come back and are sent.
void soft_vertex(double x, double y, const double *m) {
  const double p[2] = {x, y};
  double r[3];
  JIX_MesaXformPoint2d(p, r, m);
  const float v[3] = {static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2])};
  glVertex3fv(v);
}

// Byte 0 is the lowest and holds red: for 0xFF8040, i = 0, 1, 2 give 0x40, 0x80, 0xFF.
UCHAR color_byte(JIX_ULONG color, int i) { return static_cast<UCHAR>((color >> (8 * i)) & 0xFFu); }

// ---- Vector output ----------------------------------------------------------

void mark_for_vector_output(JIX_DS_CONTEXT *ctx, JIX_DS_TEXT_CACHE *rec, int action, JIX_ERRSTATE *errstate) {
  // The index is reserved before anything is written to the stream, so a failed allocation leaves
  // neither a marker nor a changed record.
  const int32_t index = JIX_MesaAddTextHandle(&ctx->vector, action, errstate);
  if (index < 0) return;
  // The list keeps the record's address, not a copy, so the record must live as long as the list
  // is read.
  ctx->vector.texts[index] = rec;
  ctx->vector.options |= 0x40;
  JIX_StrBase_strlcpy(rec->font_name, ctx->font_name ? ctx->font_name : "", sizeof rec->font_name);
  rec->font_size = ctx->font_size;
  const double *soft = soft_matrix(ctx);
  if (soft)
    for (int i = 0; i < 16; ++i) rec->modelview[i] = static_cast<float>(soft[i]);
  else
    glGetFloatv(GL_MODELVIEW_MATRIX, rec->modelview);
  // The projection is read from GL in both cases; software transforms replace only the model-view
  // here.
  glGetFloatv(GL_PROJECTION_MATRIX, rec->projection);
  std::memcpy(rec->viewport, ctx->viewport, sizeof rec->viewport);
  // The origin; under software transforms moved by the model-view (no divide).
  double origin[3] = {0, 0, 0};
  if (soft) {
    origin[0] = soft[12];
    origin[1] = soft[13];
    origin[2] = soft[14];
  }
  glRasterPos3dv(origin);
  static const GLubyte kZero = 0;
  // A single zero bit paints nothing, but in feedback mode it yields a bitmap token carrying the
  // raster position. The zero offsets leave that position where it was.
  glBitmap(1, 1, 0, 0, 0, 0, &kZero);
  glPassThrough(JIX_MESA_TOKEN_TEXT);
  // The reader takes this value as the index belonging to the marker just before it, so nothing
  // may be emitted between the two.
  glPassThrough(static_cast<GLfloat>(index));
}

// ---- Vector fonts -------------------------------------------------------------

void draw_vector_text(JIX_DS_CONTEXT *ctx, const JIX_DS_TEXT_CACHE *rec) {
  const double *soft = soft_matrix(ctx);
  jix::ds_vector_glyphs(rec, [&](int n, double x, double y, double t) {
    if (!soft) {
      // GL applies the scale to the vertex first and the translation second, which matches px * t
      // + x in the software branch: px = 4, t = 0.5, x = 10 gives 12 either way.
      glPushMatrix();
      glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
      glScalef(static_cast<float>(t), static_cast<float>(t), 1.0f);
    }
    glBegin(GL_LINE_STRIP);
    bool any = false;
    for (int i = 0; i < n; ++i) {
      int px = 0, py = 0;
      // Each call hands out the next point of the glyph run, so it must be made exactly once per
      // step of the loop.
      const int pen_up = JIX_hersh_GetGlyph(0, &px, &py, nullptr);
      // A pen-up on the first point is ignored because the strip has only just begun; later ones
      // start a new strip.
      if (pen_up && any) {
        glEnd();
        glBegin(GL_LINE_STRIP);
      }
      any = true;
      if (soft)
        soft_vertex(px * t + x, py * t + y, soft);
      else
        glVertex2f(static_cast<float>(px), static_cast<float>(py));
    }
    glEnd();
    if (!soft) glPopMatrix();
  });
}

// ---- TrueType fonts -------------------------------------------------------------

// The triangles of a drawable glyph, at x, y with scale u.
void draw_glyph(const JIX_TT_GLYPH *glyph, double x, double y, double u, const double *soft) {
  // Here x, y and u matter only for software transforms. Otherwise the caller has already put them
  // on the GL stack, and applying them again would place the glyph twice.
  jix::ds_glyph_triangles(glyph, [&](const JIX_TRI_POINT *const *points) {
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3; ++i) {
      const JIX_TRI_POINT &p = *points[i];
      if (soft)
        soft_vertex(p.x * u + x, p.y * u + y, soft);
      else
        glVertex2f(p.x, p.y);
    }
    glEnd();
  });
}

void draw_truetype_text(JIX_DS_CONTEXT *ctx, const JIX_DS_TEXT_CACHE *rec, int action, JIX_ERRSTATE *errstate) {
  // The second pass draws the triangle outlines faintly over the filled glyphs, which softens
  // their edges. It runs only for RGB contexts at quality 2, outside tiled and vector output.
  const int passes = ctx->color_model == 0 && ctx->quality == 2 && !(ctx->flags & JIX_DS_CTX_F_TILED) &&
                             !(ctx->flags & JIX_DS_CTX_F_VECTOR)
                         ? 2
                         : 1;
  const double *soft = soft_matrix(ctx);
  jix::ds_truetype_runs(ctx, rec, [&](const jix::TtRun &run) {
    const JIX_DS_TEXT_SUBSTRING *s = run.sub;
    const double u = run.u, y = run.y;
    for (int p = 0; p < passes; ++p) {
      // Each pass starts again from the run's left end so that the outlines fall on the filled
      // glyphs.
      double x = s->x;
      if (p == 1) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        // Only the depth state is saved. Blending and polygon mode are outside this attribute
        // group, so the destructor below resets them by hand.
        glPushAttrib(GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_FALSE);
      }
      // Ends the outline pass however the walk ends.
      struct OutlineScope {
        bool on;
        ~OutlineScope() {
          if (!on) return;
          glPopAttrib();
          glDisable(GL_BLEND);
          glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        }
      } outline{p == 1};
      int pos = 0;
      for (int code; (code = JIX_tt_WalkString(run.tt, s->chars, s->length, &pos)) >= 0;) {
        JIX_TT_GLYPH *glyph = JIX_tt_GetGlyph(run.font, static_cast<uint32_t>(code), 1, action, errstate);
        // Both early returns come before glPushMatrix, so they leave no matrix behind; the outline
        // state is undone by the scope object.
        if (!glyph) return false;
        JIX_TT_METRICS metrics{};
        if (!jix::ds_truetype_metrics(run, glyph, &metrics)) return false;
        if (!soft) {
          glPushMatrix();
          glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
          glScalef(static_cast<float>(u), static_cast<float>(u), 1.0f);
        }
        // Alpha 16 of 255 is about 6 percent, so an outline only tints the pixels it touches.
        if (p == 1) glColor4ub(color_byte(ctx->color, 0), color_byte(ctx->color, 1), color_byte(ctx->color, 2), 16);
        draw_glyph(glyph, x, y, u, soft);
        if (!soft) glPopMatrix();
        // The advance is 16.16 fixed point: 98304 / 65536 = 1.5, so the pen moves by 1.5 times
        // run.a.
        x += metrics.advance / 65536.0 * run.a;
      }
    }
    return true;
  });
}

// ---- Device fonts -----------------------------------------------------------------

void draw_device_text(JIX_DS_CONTEXT *ctx, JIX_DS_TEXT_CACHE *rec, int action, JIX_ERRSTATE *errstate) {
  if (!rec->device_polygon) return;  // the atom prepared nothing to draw
  JIX_DS_TABLE *table = ctx->table;
  table->SetTexture(ctx, rec->device_texture, nullptr, errstate);
  // Adding 0.5 rounds to nearest: alpha 0.5 gives 127.5 + 0.5 = 128.
  const UCHAR alpha = static_cast<UCHAR>(static_cast<int>(ctx->alpha * 255.0f + 0.5f));
  const JIX_ULONG saved_color = ctx->color;
  if (rec->kind == 0) {
    glColor4ub(color_byte(ctx->color, 0), color_byte(ctx->color, 1), color_byte(ctx->color, 2), alpha);
  } else {
    // In this mode the texel mixes two colours: 0 gives the fragment colour, which is the fill,
    // and 1 gives the environment colour, which is the text colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
    const GLfloat env[4] = {color_byte(ctx->color, 0) / 255.0f, color_byte(ctx->color, 1) / 255.0f,
                            color_byte(ctx->color, 2) / 255.0f, 1.0f};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, env);
    JIX_ULONG fill = rec->erase_fill ? (ctx->erase_color & 0xFFFFFFu)
                                     : (JIX_ULONG{rec->color[0]} | JIX_ULONG{rec->color[1]} << 8 |
                                        JIX_ULONG{rec->color[2]} << 16);
    fill |= JIX_ULONG{alpha} << 24;
    glColor4ub(color_byte(fill, 0), color_byte(fill, 1), color_byte(fill, 2), alpha);
    // JIX_MesaDrawPolygon takes its material, and its colour when alpha is not 1, from the
    // context, so the fill must be there as well as in glColor.
    ctx->color = fill;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const JIX_LONG saved_style = ctx->style;
  // Style 2 selects the filled path; with another style the polygon would be drawn as outlines.
  ctx->style = 2;
  glAlphaFunc(GL_GREATER, ctx->alpha * 0.5f);
  table->DrawPolygon(ctx, rec->device_polygon, action, errstate);
  if (rec->kind == 1) {
    ctx->color = saved_color;
    glColor3ub(color_byte(saved_color, 0), color_byte(saved_color, 1), color_byte(saved_color, 2));
  } else {
    // The first draw ends by disabling GL_TEXTURE_2D, so the texture is set again before the
    // second. That second draw leaves the depth buffer untouched.
    table->SetTexture(ctx, rec->device_texture, nullptr, errstate);
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    table->DrawPolygon(ctx, rec->device_polygon, action, errstate);
    glPopAttrib();
  }
  ctx->style = saved_style;
}

}  // namespace

extern "C" {

int32_t JIX_MesaAddTextHandle(JIX_DS_VECTOR_STATE *state, int action, JIX_ERRSTATE *errstate) {
  if (state->n_texts >= state->texts_capacity) {
    // From an empty list the capacity goes to 10 on the first call and to 20 on the eleventh.
    const JIX_LONG capacity = state->texts_capacity + kHandleGrowth;
    auto *grown = static_cast<void **>(
        JIX_MemAllocErrstate(static_cast<size_t>(capacity) * sizeof(void *), "Cache Handles", action, errstate));
    if (!grown) return -1;
    std::memset(grown, 0, static_cast<size_t>(capacity) * sizeof(void *));
    if (state->texts) {
      // The old block is copied and freed only once the new one exists, so a failed growth loses
      // no entries.
      std::memcpy(grown, state->texts, static_cast<size_t>(state->n_texts) * sizeof(void *));
      JIX_MemFreeErrstate(state->texts, "Cache Handles", MSG_INFO, nullptr);
    }
    state->texts = grown;
    state->texts_capacity = capacity;
  }
  state->texts[state->n_texts] = nullptr;
  return state->n_texts++;
}

void JIX_MesaDrawText(JIX_DS_CONTEXT *ctx, void *text, int action, JIX_ERRSTATE *errstate) {
  auto *rec = static_cast<JIX_DS_TEXT_CACHE *>(text);
  if (!rec) return;
  jix::FpQuiet quiet;  // the rasteriser's own flags (see JIX_MesaDrawPolygon)
  // Text mode 1 is never marked: its line strips go through GL and reach the feedback stream as
  // ordinary lines.
  if ((ctx->flags & JIX_DS_CTX_F_VECTOR) && !(ctx->vector.options & 0x20) && ctx->text_mode != 1) {
    mark_for_vector_output(ctx, rec, action, errstate);
    return;
  }
  switch (ctx->text_mode) {
    case 1: draw_vector_text(ctx, rec); break;
    case 2: draw_truetype_text(ctx, rec, action, errstate); break;
    default: draw_device_text(ctx, rec, action, errstate); break;
  }
}

}  // extern "C"
