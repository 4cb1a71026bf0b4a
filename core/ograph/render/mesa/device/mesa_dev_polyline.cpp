// Drawing and freeing polyline records, and fill patterns.
//
// Thick lines of high line quality are stroked: the stroke generator turns
// them into a polygon mesh, kept in the record and reused while the view
// only moves, turns about the viewing axis or scales by up to 10 %, and
// textured with the 1 x 16 line-style pattern. Everything else is drawn as
// GL lines by the record's emitter.
//
// Fill patterns are a polygon stipple, or a mask of ones drawn into the
// stencil buffer: parallel lines as quads, or the 32 x 32 bit pattern drawn
// once as stencil bytes and copied over the viewport. (The library has no
// bitmap stencil draws, so the bits are expanded to bytes of 0 and 1.)
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "jix_export.h"
#include "export/jix_gatoms.h"
#include "export/jix_ogmatrix.h"
#include "export/jix_ogmesa_polygon.h"
#include "export/jix_ogmesa_polyline.h"
#include "runtime/messages/fp_quiet.hpp"
#include "ograph/render/mesa/device/mesa_dev.hpp"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"
#include "ograph/render/mesa/mesa_state.hpp"
#include "ograph/render/mesa/primitives/mesa_stroke.hpp"

namespace {

constexpr double kPointsPerPixel = 35.27777777777778;
// Counts mesh rebuilds over the whole process. JIX_MesaStrokeBuildCount returns it, so a caller
// can tell a reused mesh from a rebuilt one.
JIX_LONG g_stroke_builds = 0;

// Decides between draw_stroked and draw_plain. A vector context strokes only records with vertex
// colours. The environment variable turns stroking off as soon as it exists, even with an empty
// value, and is looked up again on each call that gets this far.
bool stroked(const JIX_DS_CONTEXT *ctx, const JIX_MESA_POLYLINE_CACHE *rec) {
  if (ctx->line_quality != 1 || ctx->line_width <= 1) return false;
  if ((ctx->flags & JIX_DS_CTX_F_VECTOR) && !rec->has_vertex_colors) return false;
  return std::getenv("JIX_DISABLE_STROKED_LINES") == nullptr;
}

void draw_plain(JIX_DS_CONTEXT *ctx, JIX_MESA_POLYLINE_CACHE *rec) {
  // Smooth lines deliver their edge coverage as alpha, so they need blending to show. Afterwards
  // both states are switched off, not put back to what they were before.
  if (ctx->antialias) {
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  JIX_MesaChoosePolylineEmitter(ctx, rec);
  if (rec->emitter) rec->emitter(ctx, rec);
  if (ctx->antialias) {
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
  }
}

// Drops the mesh and the colours made with it. Pointers and the transient flag are cleared, so a
// second call does nothing; a rebuild that yields no polygon relies on this, as it calls here
// twice.
void free_stroke(JIX_DS_CONTEXT *ctx, JIX_MESA_POLYLINE_CACHE *rec, int action, JIX_ERRSTATE *errstate) {
  if (rec->stroked_polygon) {
    JIX_MesaDestroyPolygon(ctx, rec->stroked_polygon, action, errstate);
    rec->stroked_polygon = nullptr;
  }
  // Only a vector flagged transient belongs to the record. Without the flag the pointer is left
  // untouched.
  if (rec->stroke_colors.flags & JIX_GR_COLOR_F_TRANSIENT) {
    if (rec->stroke_colors.c.vector)
      JIX_MemFreeErrstate(rec->stroke_colors.c.vector, "vertex colors", action, errstate);
    rec->stroke_colors.c.vector = nullptr;
    rec->stroke_colors.flags &= ~static_cast<JIX_ULONG>(JIX_GR_COLOR_F_TRANSIENT);
  }
}

// The line-style texture: 1 x 16 luminance-alpha bytes, opaque where the
// pattern's bit is set (solid for style 0).
void draw_stroked(JIX_DS_CONTEXT *ctx, JIX_MESA_POLYLINE_CACHE *rec, int action, JIX_ERRSTATE *errstate) {
  double mv[16], pr[16];
  GLint vp[4];
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetIntegerv(GL_VIEWPORT, vp);
  // With software matrices the transform is split between the context's own stacks and GL, so both
  // are combined here. The product is written over one of its operands, which the multiply has to
  // allow.
  if ((ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) && ctx->mm) {
    JIX_MMMatMult_d(ctx->mm->projection.top->matrix, pr, pr);
    JIX_MMMatMult_d(ctx->mm->model_view.top->matrix, mv, mv);
  }
  double c[16];
  JIX_MMMatMult_d(mv, pr, c);
  // These elements are compared bit for bit, without the tolerance given to the scale below, so
  // the slightest change in them rebuilds the mesh.
  if (std::memcmp(c + 8, rec->matrix_keys, sizeof rec->matrix_keys) != 0) {
    std::memcpy(rec->matrix_keys, c + 8, sizeof rec->matrix_keys);
    rec->stale = 1;
  }
  const double a = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
  const double b = c[4] * c[4] + c[5] * c[5] + c[6] * c[6];
  // The keys are squared lengths, so the limit applies to the square of the scale: growth by 5 %
  // gives 1 - 1 / 1.1025 = 0.093 and keeps the mesh, 6 % gives 0.11 and rebuilds it. The keys
  // change only here, so a slow zoom adds up until it passes the limit. The negated tests also
  // catch NaN from 0 / 0 and rebuild.
  if (!(std::fabs(1.0 - rec->scale_keys[0] / a) <= 0.1) || !(std::fabs(1.0 - rec->scale_keys[1] / b) <= 0.1)) {
    rec->scale_keys[0] = a;
    rec->scale_keys[1] = b;
    rec->stale = 1;
  }
  rec->vector_output = (ctx->flags & JIX_DS_CTX_F_VECTOR) && (ctx->vector.options & (0x1u | 0x200u)) ? 1 : 0;
  // Vector output never reuses a mesh.
  if (rec->vector_output) rec->stale = 1;
  // In raster output the dash pattern lives in the texture alone, so a new style replaces the
  // texture and the mesh can stay. In vector output the stroke generator receives the style and
  // the pattern becomes part of the mesh.
  if (ctx->line_style != rec->stroked_line_style) {
    if (rec->vector_output) {
      rec->stale = 1;
    } else if (rec->style_texture) {
      JIX_MesaDestroyTexture(ctx, rec->style_texture, action, errstate);
      rec->style_texture = nullptr;
    }
    rec->stroked_line_style = ctx->line_style;
  }
  const auto width = static_cast<float>(ctx->line_width);
  if (width != rec->stroked_width) {
    rec->stroked_width = width;
    rec->stale = 1;
  }
  const double scale = kPointsPerPixel / ctx->x_resolution;
  // A line that yields no polygon comes through here again at each draw, since the null pointer
  // alone asks for a build, whatever the stale flag says.
  if (!rec->stroked_polygon || rec->stale) {
    free_stroke(ctx, rec, action, errstate);
    ++g_stroke_builds;
    // Zeroed so that the pointer tests after a failed build see null for arrays the generator did
    // not make.
    JIX_DS_POLYGON_DESC out{};
    JIX_MesaStrokeLines(
        &out, rec->vertices, rec->n_vertices, rec->extra_vertices, rec->n_extra_vertices, rec->conn,
        rec->conn_length, rec->strip, rec->vertex_type == 1, rec->dimension, width, rec->polyline_ids,
        rec->hide_count, rec->hide_flags, rec->has_vertex_colors ? &rec->vertex_colors : nullptr,
        rec->has_polyline_colors ? &rec->polyline_colors : nullptr,
        rec->has_vertex_colors && rec->extra_vertex_colors.c.vector ? &rec->extra_vertex_colors : nullptr,
        ctx->shading != 0, &rec->stroke_colors, mv, pr, vp, rec->vector_output ? ctx->line_style : 0, scale, action,
        errstate);
    // On success the new polygon takes over the arrays in the descriptor, so they must not be
    // freed here.
    rec->stroked_polygon = out.n_vertices > 0 ? JIX_MesaCreatePolygon(ctx, &out, 21, action, errstate) : nullptr;
    if (!rec->stroked_polygon) {
      // Nothing took the arrays over.
      if (out.vertices) JIX_MemFreeErrstate(out.vertices, "stroke vertices", MSG_INFO, nullptr);
      if (out.conn) JIX_MemFreeErrstate(out.conn, "stroke connectivity", MSG_INFO, nullptr);
      if (out.tex_coords) JIX_MemFreeErrstate(out.tex_coords, "stroke texture coordinates", MSG_INFO, nullptr);
      free_stroke(ctx, rec, action, errstate);
    }
    rec->stale = 0;
  }
  // Leaves before the texture matrix, line width or style is touched, so there is nothing to
  // restore.
  if (!rec->stroked_polygon) return;
  if (!rec->style_texture) rec->style_texture = JIX_MesaStrokeStyleTexture(ctx, ctx->line_style, action, errstate);
  JIX_MESA_SET_TEXTURE_ARGS args{};
  // The gaps of the pattern have alpha 0. With this set, JIX_MesaSetTexture lets only fragments
  // with alpha above 0 pass, so the gaps are dropped instead of drawn.
  args.alpha_test = 1;
  args.action = action;
  ctx->table->SetTexture(ctx, rec->vector_output ? nullptr : rec->style_texture, &args, errstate);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  // Stretches the 16 texels along the line. The repeat factor sits in bits 16 to 31 of the style,
  // and 0 counts as 1. With a factor of 2 and a scale of 0.5, s is 1 and g is 32, so one pass of
  // the pattern covers 32 units of the texture coordinate. As s and the factor are at least 1, g
  // is at least 16 and the division is sound.
  const float s = std::max(1.0f, static_cast<float>(scale));
  JIX_LONG repeat = (static_cast<JIX_ULONG>(ctx->line_style) >> 16) & 0xFFFF;
  if (repeat == 0) repeat = 1;
  const float g = std::floor(static_cast<float>(repeat) * s * 16.0f);
  glScalef(1.0f, 1.0f / g, 1.0f);
  // The context's style is borrowed for the polygon draw and must be put back, because later
  // graphics read the same field.
  const JIX_LONG style = ctx->style;
  ctx->style = 2;
  glPushAttrib(GL_LINE_BIT);
  glLineWidth(1.0f);
  JIX_MesaDrawPolygon(ctx, rec->stroked_polygon, action, errstate);
  glPopAttrib();
  ctx->style = style;
  // The mode is set again because glPopMatrix acts on the current stack, and the polygon draw in
  // between may have selected another one.
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  ctx->table->SetTexture(ctx, nullptr, nullptr, errstate);
}

}  // namespace

JIX_LONG JIX_MesaStrokeBuildCount(void) { return g_stroke_builds; }

void JIX_MesaDrawPolyline(JIX_DS_CONTEXT *ctx, void *cache, int action, JIX_ERRSTATE *errstate) {
  auto *rec = static_cast<JIX_MESA_POLYLINE_CACHE *>(cache);
  if (!rec) return;
  jix::FpQuiet quiet;  // the rasteriser's own flags, as for polygons
  if (stroked(ctx, rec))
    draw_stroked(ctx, rec, action, errstate);
  else
    draw_plain(ctx, rec);
}

// The record itself goes last, since the steps before it still read its fields. The result is that
// of this last free; a null record counts as success.
int JIX_MesaDestroyPolyline(JIX_DS_CONTEXT *ctx, void *cache, int action, JIX_ERRSTATE *errstate) {
  auto *rec = static_cast<JIX_MESA_POLYLINE_CACHE *>(cache);
  if (!rec) return 1;
  free_stroke(ctx, rec, action, errstate);
  if (rec->style_texture) {
    JIX_MesaDestroyTexture(ctx, rec->style_texture, action, errstate);
    rec->style_texture = nullptr;
  }
  // Arrays that the record does not own are left to whoever supplied them.
  if (rec->owns_arrays) {
    if (rec->vertices) JIX_MemFreeErrstate(rec->vertices, "line verts", action, errstate);
    if (rec->extra_vertices) JIX_MemFreeErrstate(rec->extra_vertices, "line extra verts", action, errstate);
    if (rec->conn) JIX_MemFreeErrstate(rec->conn, "line connect", action, errstate);
  }
  return JIX_MemFreeErrstate(rec, "line cache", action, errstate);
}

void JIX_MesaSetFillPattern(JIX_DS_CONTEXT *ctx, const void *pattern_in) {
  if (ctx->flags & JIX_DS_CTX_F_VECTOR) return;
  const auto *p = static_cast<const JIX_GR_FILL_PATTERN_RECORD *>(pattern_in);
  // The larger resolution gives the smaller of the two scales, so for style 2 both zoom factors
  // further down are at least 2 once s has reached 2.
  const float s = static_cast<float>(kPointsPerPixel / std::max(ctx->x_resolution, ctx->y_resolution));
  if (!p) {
    glDisable(GL_POLYGON_STIPPLE);
    glDisable(GL_STENCIL_TEST);
    return;
  }
  if (p->style == 0) {
    glDisable(GL_POLYGON_STIPPLE);
    return;
  }
  // Below two pixels per pattern bit the stipple, which has a fixed size of one pixel per bit, is
  // close enough. From 2 upwards the pattern is enlarged through the stencil buffer.
  if (p->style == 2 && s < 2.0f) {
    GLubyte stipple[128];
    for (int i = 0; i < 128; ++i) {
      unsigned v = p->pattern[i], r = 0;
      // Mirrors the bits of each byte: the pattern has its leftmost pixel in bit 0, while GL by
      // default takes the highest bit first. So 0x03 becomes 0xC0.
      for (int k = 0; k < 8; ++k) r |= ((v >> k) & 1u) << (7 - k);
      stipple[i] = static_cast<GLubyte>(r);
    }
    glPolygonStipple(stipple);
    glEnable(GL_POLYGON_STIPPLE);
    return;
  }
  // Lines thicker than their distance overlap and cover everything, so the fill is drawn solid
  // without a mask.
  if (p->style == 1 && p->thick > p->spacing) {
    glDisable(GL_POLYGON_STIPPLE);
    glDisable(GL_STENCIL_TEST);
    return;
  }
  glEnable(GL_STENCIL_TEST);
  glClear(GL_STENCIL_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // Clip planes would cut holes into the mask, so they are off while it is drawn and come back
  // before the matrices are popped.
  const int planes = ctx->clip_plane_count;
  if (planes > 0) JIX_MesaDisableClipPlanes(ctx, 0, planes);
  const auto vw = static_cast<GLint>(ctx->viewport[2]), vh = static_cast<GLint>(ctx->viewport[3]);
  glViewport(static_cast<GLint>(ctx->viewport[0]), static_cast<GLint>(ctx->viewport[1]), vw, vh);
  glMatrixMode(GL_PROJECTION);
  // One unit is now one pixel, with the origin at the lower left corner of the viewport.
  glOrtho(0, ctx->viewport[2], 0, ctx->viewport[3], 0, 1);
  glMatrixMode(GL_MODELVIEW);
  // Each fragment fails the stencil test and the failure writes a 1, so the quads mark the stencil
  // buffer without touching colour or depth.
  glStencilFunc(GL_NEVER, 1, 1);
  glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
  if (p->style == 1) {
    const float h = s * p->thick * 0.5f;
    const bool tiled = (ctx->flags & JIX_DS_CTX_F_TILED) != 0;
    // Moving by the tile's origin places the lines relative to the whole output, so they continue
    // from one tile to the next.
    if (tiled)
      glTranslatef(-static_cast<float>(ctx->tile_origin[0]), -static_cast<float>(ctx->tile_origin[1]), 0.0f);
    glRotatef(p->orientation, 0.0f, 0.0f, 1.0f);
    const float e = tiled ? static_cast<float>(
                                std::max(ctx->tiles_across * ctx->tile_size[0], ctx->tiles_down * ctx->tile_size[1]))
                          : std::max(ctx->viewport[2], ctx->viewport[3]);
    // The sign of the spacing does not matter, and a step of 0 is kept out of the loop, which
    // would otherwise never end.
    const float step = std::fabs(s * p->spacing);
    glBegin(GL_QUADS);
    if (step > 0 && e > 0) {
      // The lines are laid out before rotation. No viewport corner is further than about 1.42 e
      // from the origin, so a field from -4 e to 4 e covers the viewport at any angle. With s = 1,
      // spacing 10 and thickness 2, a band of 2 pixels starts every 10.
      for (float y = -4 * e; y < 4 * e; y += step) {
        glVertex3f(-4 * e, y - h, 0);
        glVertex3f(-4 * e, y + h, 0);
        glVertex3f(4 * e, y + h, 0);
        glVertex3f(4 * e, y - h, 0);
      }
    }
    glEnd();
  } else {
    GLfloat raster[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    GLfloat zoom_x = 1, zoom_y = 1;
    glGetFloatv(GL_ZOOM_X, &zoom_x);
    glGetFloatv(GL_ZOOM_Y, &zoom_y);
    GLint lsb = 0;
    glGetIntegerv(GL_UNPACK_LSB_FIRST, &lsb);
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    // Zooms above 1 are rounded to whole pixels so that each pattern bit gets the same size: 2.4
    // becomes 2 and 2.5 becomes 3. Smaller values stay fractional.
    auto zoom = [](double res) {
      double z = kPointsPerPixel / res;
      if (z > 1) z = std::floor(z + 0.5);
      return static_cast<float>(z);
    };
    const float zx = zoom(ctx->x_resolution), zy = zoom(ctx->y_resolution);
    const auto cw = static_cast<GLint>(zx * 32 + 0.5f), ch = static_cast<GLint>(zy * 32 + 0.5f);
    // Bit 0 of each byte is the leftmost of its 8 pixels.
    GLubyte cell[32 * 32];
    // Pixel x = 9 in row 1, for instance, is bit 1 of pattern byte 1 * 4 + 1 = 5.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) cell[y * 32 + x] = (p->pattern[y * 4 + x / 8] >> (x % 8)) & 1u;
    GLint align = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelZoom(zx, zy);
    glPixelStorei(GL_UNPACK_LSB_FIRST, 1);
    JIX_MesaSetWindowRasterPos(ctx->viewport[0], ctx->viewport[1], 0);
    {
      jix::FpQuiet quiet;  // flags of the zoomed transfer itself
      // Stencil pixels are written straight into the buffer, bypassing the stencil function and
      // operation set above.
      glDrawPixels(32, 32, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, cell);
    }
    // Must come before the copies, because glCopyPixels obeys the pixel zoom too and would enlarge
    // the finished cell again.
    glPixelZoom(zoom_x, zoom_y);
    glPixelStorei(GL_UNPACK_LSB_FIRST, lsb);
    glPixelStorei(GL_UNPACK_ALIGNMENT, align);
    // A cell size of 0 would keep the loops from advancing.
    if (cw > 0 && ch > 0) {
      for (GLint y = 0; y < vh; y += ch) {
        for (GLint x = 0; x < vw; x += cw) {
          // The cell at the origin is the source of the copies and is already in place.
          if (x == 0 && y == 0) continue;
          JIX_MesaSetWindowRasterPos(ctx->viewport[0] + static_cast<float>(x),
                                     ctx->viewport[1] + static_cast<float>(y), 0);
          // The last column and row are cut at the viewport's edge: with vw = 100 and cw = 64, the
          // copy at x = 64 is 36 wide.
          const GLint w = x + cw >= vw ? vw - x : cw;
          const GLint hh = y + ch >= vh ? vh - y : ch;
          glCopyPixels(static_cast<GLint>(ctx->viewport[0]), static_cast<GLint>(ctx->viewport[1]), w, hh,
                       GL_STENCIL);
        }
      }
    }
    JIX_MesaSetWindowRasterPos(raster[0], raster[1], raster[2]);
    if (lighting) glEnable(GL_LIGHTING);
  }
  if (planes > 0) JIX_MesaEnableClipPlanes(ctx, 0, planes);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // From here on, drawing passes only where the mask holds a 1. Keeping the stencil values lets
  // the mask serve any number of draws until the pattern is changed.
  glStencilFunc(GL_EQUAL, 1, 1);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}
