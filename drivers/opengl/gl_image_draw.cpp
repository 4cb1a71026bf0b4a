// Drawing images: pixel images (and every image on an indexed destination
// or in vector mode) go to the raster path; a texture image is one
// textured quad per tile in its world rectangle, with the level and the
// visible tiles of a multi-resolution image, coarser tiles or the tile
// colour over missing ones, blending, channel mask, depth offset and
// palettes, and the residency ring kept in use order.
#include <algorithm>
#include <cstring>

#include "gl_image.hpp"
#include "export/jix_ogds_geom.h"
#include "export/jix_ogmatrix.h"
#include "ograph/render/image_tiles.hpp"

namespace {

using jix::gl::gl;

using jix::image_tiles::blend_factor;

// Codes come from a four-bit field, 0 to 15. A code of 0 or above 8 on either side switches
// blending off altogether, since the draw wants both codes valid.
bool valid_code(int code) { return code >= 1 && code <= 8; }

UCHAR alpha_byte(float a) { return static_cast<UCHAR>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The window point (x, y, z) in world space under an identity model-view.
bool unproject(const float *w, const double *projection, const GLint *vp, double *out) {
  double inverse[16];
  // A singular projection or an empty viewport gives false before out is written; the viewport
  // test also guards the divisions below.
  if (!JIX_MMInvertMat_d(projection, inverse) || vp[2] == 0 || vp[3] == 0) return false;
  // Window to normalized device coordinates, each axis from -1 to 1. With the viewport 0, 0, 200,
  // 100 the point (50, 50, 0.5) becomes (-0.5, 0, 0).
  const double ndc[3] = {2.0 * (w[0] - vp[0]) / vp[2] - 1.0, 2.0 * (w[1] - vp[1]) / vp[3] - 1.0, 2.0 * w[2] - 1.0};
  double p[3];
  JIX_MMPointMatMult_d(ndc, p, 1, inverse, 0);
  std::memcpy(out, p, sizeof p);
  return true;
}

// In processor mode the point is multiplied by m here in double precision and sent already
// transformed; otherwise m is ignored and the library's model-view, which the draw has multiplied
// by the image transform, does the work.
void vertex(const float *v, bool processor, const double *m) {
  if (processor) {
    const double in[3] = {v[0], v[1], v[2]};
    double out[3];
    JIX_MMPointMatMult_d(in, out, 1, m, 0);
    gl().Vertex3d(out[0], out[1], out[2]);
  } else {
    gl().Vertex3f(v[0], v[1], v[2]);
  }
}

// The corners are always those of t, while tc may belong to another tile's texture. A null tc
// sends no texture coordinates, for flat colour and outlines.
void quad(const JIX_GL_TILE *t, const float (*tc)[2], bool processor, const double *m) {
  gl().Begin(GL_QUADS);
  for (int k = 0; k < 4; ++k) {
    if (tc) gl().TexCoord2f(tc[k][0], tc[k][1]);
    vertex(t->vertices[k], processor, m);
  }
  gl().End();
}

}  // namespace

extern "C" {

JIX_GL_TILE *JIX_GLCoarserTile(int x, int y, const JIX_GL_IMAGE *img, const JIX_GL_TILE_LEVEL *drawn, int level,
                               float *tc) {
  const int tw = img->tile_width, th = img->tile_height;
  const float pw = static_cast<float>(jix::image_tiles::pow2_at_least(tw));
  const float ph = static_cast<float>(jix::image_tiles::pow2_at_least(th));
  const int dw = tw - 2 * img->border, dh = th - 2 * img->border;
  // A tile made up of borders alone has no data of its own and would make the divisions below
  // divide by zero.
  if (dw <= 0 || dh <= 0) return nullptr;
  const int c = x / dw, r = y / dh;
  const bool last_column = c + 1 >= drawn->across, last_row = r + 1 >= drawn->down;
  float fc = static_cast<float>(c), fr = static_cast<float>(r), u = 1;
  for (int i = level + 1; i < img->level_count; ++i) {
    // Position and size are kept in units of tiles and halve with each level. Column 5 becomes 2.5
    // one level up with u = 0.5: tile 2, from its middle to its right edge.
    fc *= 0.5f;
    fr *= 0.5f;
    u *= 0.5f;
    // The minimum keeps the lookup on a tile the level has when the halved position lies past its
    // last column or row.
    const int w = std::min(static_cast<int>(fc), img->levels[i].across - 1);
    const int b = std::min(static_cast<int>(fr), img->levels[i].down - 1);
    JIX_GL_TILE *t = JIX_GLFindTile(img, i, w * dw, b * dh);
    // A record without a texture can't stand in, so the search goes on to the next coarser level.
    if (!t || !t->texture) continue;
    // The power-of-two sizes cancel, leaving the share of the texture that a full tile fills: a
    // 200-pixel tile in a 256-pixel texture gives 0.78125.
    const float sx = (static_cast<float>(tw) / pw) * (pw / static_cast<float>(t->texture_width));
    const float sy = (static_cast<float>(th) / ph) * (ph / static_cast<float>(t->texture_height));
    const float s0 = sx * (fc - static_cast<float>(w)), t0 = sy * (fr - static_cast<float>(b));
    // The last column and row may be narrower than a full tile, so there the far edge is taken
    // from the coarser tile's own corner 2, the one opposite its first.
    const float s1 = last_column ? t->texcoords[2][0] : sx * (fc - static_cast<float>(w) + u);
    const float t1 = last_row ? t->texcoords[2][1] : sy * (fr - static_cast<float>(b) + u);
    // Same corner order as the tile's vertices, counter-clockwise from the lower left, because
    // quad pairs them by index.
    const float corners[8] = {s0, t0, s1, t0, s1, t1, s0, t1};
    std::memcpy(tc, corners, sizeof corners);
    return t;
  }
  return nullptr;
}

// Errors met while drawing are recorded with MSG_SUPPRESS and raised with the caller's action only
// at the end, once matrices and state are restored. A null image or context draws nothing and
// reports nothing.
void JIX_GLDrawImage(JIX_DS_CONTEXT *ctx, void *image, const float *placement, const void *args_in,
                     JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GL_IMAGE *>(image);
  if (!img || !ctx) return;
  JIX_GR_DRAW_IMAGE_ARGS args{};
  // Defaults for a call without arguments: level -1 lets the view choose the level, and the zeros
  // mean no shader, nearest filtering and no model transform.
  args.level = -1;
  args.action = MSG_RET;
  if (args_in) args = *static_cast<const JIX_GR_DRAW_IMAGE_ARGS *>(args_in);
  const int action = static_cast<int>(args.action);
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  // The raster path.
  if (ctx->color_model == 1 || (ctx->flags & JIX_DS_CTX_F_VECTOR) || img->kind == 1) {
    // A program left bound would also process the raster drawing, so it's released first.
    if (args.shader && e && e->has_shaders && e->glUseProgram) e->glUseProgram(0);
    JIX_GLDrawPixelImage(errstate, action, ctx, img, placement, static_cast<int>(args.interpolate));
    return;
  }
  // World corners.
  double world[6];
  // Explicit world corners win over placement, which holds two window points of x, y, z. With
  // neither, or when a point can't be unprojected, the draw ends before any state is changed.
  if (args.world) {
    std::memcpy(world, args.world, sizeof world);
  } else if (placement) {
    double projection[16];
    GLint vp[4];
    gl().GetDoublev(GL_PROJECTION_MATRIX, projection);
    gl().GetIntegerv(GL_VIEWPORT, vp);
    if (!unproject(placement, projection, vp, world) || !unproject(placement + 3, projection, vp, world + 3)) return;
  } else {
    return;
  }
  // Stored only once both corners are known, so a failed unprojection leaves the previous
  // rectangle in the record.
  std::memcpy(img->world, world, sizeof world);
  // Blending, depth offset, channel mask.
  const int src_code = (img->blend >> 4) & 0xF, dst_code = (img->blend >> 8) & 0xF;
  // A blend word of 0x560, for example, holds source code 6 and destination code 5.
  const bool blend = valid_code(src_code) && valid_code(dst_code);
  if (blend) {
    gl().Enable(GL_BLEND);
    gl().BlendFunc(blend_factor(src_code, GL_ONE), blend_factor(dst_code, GL_ZERO));
  }
  const bool offset = ctx->depth_offset != 0;
  if (offset) {
    gl().Enable(GL_POLYGON_OFFSET_FILL);
    gl().PolygonOffset(1, static_cast<float>(ctx->depth_offset));
  }
  // Red is the high byte of the mask here: 0xFF0000 writes red and alpha only, as alpha is never
  // masked.
  const bool masked = (img->channel_mask & 0xFFFFFFu) != 0xFFFFFFu;
  if (masked)
    gl().ColorMask((img->channel_mask & 0xFF0000u) != 0, (img->channel_mask & 0x00FF00u) != 0,
                   (img->channel_mask & 0x0000FFu) != 0, GL_TRUE);
  // Reverts just what was switched on above. It's separate from clean_up because the exit for a
  // missing colour table comes before the model-view is pushed, when a pop would be wrong.
  auto undo_state = [&] {
    if (offset) gl().Disable(GL_POLYGON_OFFSET_FILL);
    if (blend) gl().Disable(GL_BLEND);
    if (masked) gl().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  };
  // A palette change of an indexed image.
  UCHAR *lut = nullptr;
  int lut_allocated = 0;
  const bool paletted = e && e->has_paletted_texture && e->glColorTableEXT;
  if (img->pixel_format == GL_COLOR_INDEX &&
      !JIX_igComparePaletteRef(static_cast<JIX_HVID>(ctx->palette), img->palette_ref)) {
    JIX_LONG entries = 0;
    JIX_DSGetCurrentLUT(ctx, 1, &lut, &entries, &lut_allocated, MSG_SUPPRESS, errstate);
    if (!lut) {
      undo_state();
      return;
    }
    // A colour table belongs to one texture, so a tiled image has every texture of every level
    // reloaded now, visible or not. Other layouts load it as each tile is bound in the draw loop.
    if (img->layout == 1 && paletted)
      for (int l = 0; l < img->level_count; ++l)
        if (JIX_GL_TILE *head = img->levels[l].ring) {
          JIX_GL_TILE *t = head;
          do {
            if (t->texture) {
              gl().BindTexture(GL_TEXTURE_2D, t->texture);
              e->glColorTableEXT(GL_TEXTURE_2D, GL_RGB, 256, GL_RGB, GL_UNSIGNED_BYTE, lut);
            }
            t = t->next;
          } while (t != head);
        }
    // The new reference makes the next draw compare equal and skip this step until the palette
    // changes again.
    if (img->palette_ref) JIX_MemFreeErrstate(img->palette_ref, "Palette ref", MSG_INFO, nullptr);
    img->palette_ref = JIX_igCreatePaletteRef(static_cast<JIX_HVID>(ctx->palette));
  }
  gl().Disable(GL_LIGHTING);
  gl().Enable(GL_TEXTURE_2D);
  // Modulation multiplies the texel by the current colour. Textured quads use white with the
  // context's alpha, so only their transparency changes.
  gl().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Placement transform, level and frustum.
  const bool processor = (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) != 0;
  const bool tiled = img->layout == 1;
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int level = 0;
  float planes[24];
  float mv0[16], pf[16], vpf[4];
  if (processor) {
    if (args.transform_mode && ctx->mm) JIX_MMCopyMatrix_d(ctx->mm->current->top->matrix, m);
    // Copied before the image transform is folded into m; the level choice needs the matrix
    // without it.
    for (int i = 0; i < 16; ++i) mv0[i] = static_cast<float>(m[i]);
    JIX_GLTileViewMatrix(img, m, world);
  } else {
    gl().MatrixMode(GL_MODELVIEW);
    // Pushed only when the library's matrix is used, and clean_up pops under the same condition.
    gl().PushMatrix();
    if (!args.transform_mode) gl().LoadIdentity();
    gl().GetFloatv(GL_MODELVIEW_MATRIX, mv0);
    double image_to_world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    JIX_GLTileViewMatrix(img, image_to_world, world);
    gl().MultMatrixd(image_to_world);
  }
  if (tiled) {
    float mvf[16];
    GLint vp[4] = {0, 0, 0, 0};
    gl().GetFloatv(GL_PROJECTION_MATRIX, pf);
    gl().GetIntegerv(GL_VIEWPORT, vp);
    for (int i = 0; i < 4; ++i) vpf[i] = static_cast<float>(vp[i]);
    if (processor) {
      for (int i = 0; i < 16; ++i) mvf[i] = static_cast<float>(m[i]);
    } else {
      gl().GetFloatv(GL_MODELVIEW_MATRIX, mvf);
    }
    // The level comes from the world rectangle under the model-view in
    // front of the image's own transform.
    level = args.level == -1 ? JIX_GLTileLevelForView(img, mv0, pf, vpf, static_cast<int>(args.level_cap))
                             : static_cast<int>(std::clamp<JIX_LONG>(args.level, 0, img->level_count - 1));
    // Unlike mv0, mvf includes the image transform, because the tiles to be tested are given in
    // image pixels.
    JIX_DSExtractFrustum(planes, mvf, pf);
  }
  // The tiles to draw.
  int32_t *positions = nullptr;
  int count = 0;
  JIX_GL_TILE_LEVEL &lv = img->levels[level];
  if (tiled) {
    JIX_GLVisibleTilePositions(&positions, level, img, planes, &count, MSG_SUPPRESS, errstate);
  } else {
    // An untiled image stays at level 0 and draws all its tiles, without a visibility test.
    count = lv.across * lv.down;
  }
  // One quad per tile.
  JIX_GL_TILE *walk = tiled ? nullptr : lv.ring;
  bool texturing = true, failed = false, shader_failed = false;
  const bool processor_shading = args.shader_flag || !e || !e->has_shaders;
  const UCHAR alpha = alpha_byte(ctx->alpha);
  // An error that unwinds out of a FILTER method leaves the draw's state
  // behind it undone before it goes on.
  auto clean_up = [&] {
    if (positions) JIX_MemFreeErrstate(positions, "Vis tile positions", MSG_INFO, nullptr);
    positions = nullptr;
    if (!processor) gl().PopMatrix();
    gl().Disable(GL_TEXTURE_2D);
    undo_state();
    if (lut && lut_allocated) JIX_MemFreeErrstate(lut, "lut", MSG_INFO, nullptr);
    lut = nullptr;
  };
  try {
    for (int i = 0; i < count; ++i) {
      JIX_GL_TILE *t = nullptr;
      if (tiled) {
        const int x = positions[2 * i], y = positions[2 * i + 1];
        t = JIX_GLFindTile(img, level, x, y);
        // The quad needs a tile's vertices even when its data hasn't been supplied, so a missing
        // record is created here.
        if (!t) t = JIX_GLTileCreate(errstate, MSG_SUPPRESS, img, ctx, level, x, y);
      } else {
        // Coming back to the ring's head before count is reached means that tiles are missing.
        // That gives null and the error below, not a tile drawn twice.
        t = walk && !(i > 0 && walk == lv.ring) ? walk : nullptr;
        walk = walk ? walk->next : nullptr;
      }
      if (!t) {
        JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, MSG_SUPPRESS, errstate, "NULL tile pointer in Draw");
        failed = true;
        break;
      }
      const JIX_GL_TILE *source = t;
      float coarse[4][2];
      const float(*tc)[2] = t->texcoords;
      if (!t->texture && tiled) {
        // The quad keeps the missing tile's place and detail of the grid; only the texture and its
        // coordinates come from the coarser tile.
        source = JIX_GLCoarserTile(t->x, t->y, img, &lv, level, &coarse[0][0]);
        tc = coarse;
      }
      if (source && source->texture) {
        if (!texturing) gl().Enable(GL_TEXTURE_2D);
        texturing = true;
        gl().Color4ub(255, 255, 255, alpha);
        // Shaded drawing binds through the shader; without one the tile's
        // own texture is drawn.
        if (args.shader) {
          JIX_ERRSTATE local{};
          JIX_GLTileBindShaded(static_cast<int>(args.filter_chain), static_cast<int>(args.interpolate), args.shader,
                               ctx, img, const_cast<JIX_GL_TILE *>(source), static_cast<int>(args.stamp),
                               processor_shading ? 1 : 0, static_cast<int>(args.budget_mb), MSG_SUPPRESS, &local);
          // The first shader error is kept for the caller and the remaining tiles are still drawn.
          if (local.global_code != 0 && !shader_failed) {
            shader_failed = true;
            if (errstate) *errstate = local;
          }
        } else {
          gl().BindTexture(GL_TEXTURE_2D, source->texture);
        }
        if (static_cast<int>(args.interpolate != 0) != img->interpolate) {
          const GLint filter = args.interpolate ? GL_LINEAR : GL_NEAREST;
          gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
          gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
          img->interpolate = args.interpolate ? 1 : 0;
        }
        if (lut && paletted && !tiled) e->glColorTableEXT(GL_TEXTURE_2D, GL_RGB, 256, GL_RGB, GL_UNSIGNED_BYTE, lut);
        quad(t, tc, processor, m);
      } else {
        if (texturing) gl().Disable(GL_TEXTURE_2D);
        texturing = false;
        // The tile colour's own alpha counts only when its flag is set; otherwise the context's
        // alpha applies.
        const JIX_GR_COLOR &c = ctx->tile_color;
        gl().Color4ub(c.c.rgba[0], c.c.rgba[1], c.c.rgba[2], (c.flags & JIX_GR_COLOR_F_ALPHA) ? c.c.rgba[3] : alpha);
        // The flat colour mustn't run through a program bound for an earlier tile.
        if (args.shader && e && e->has_shaders && e->glUseProgram && !args.shader_flag) e->glUseProgram(0);
        quad(t, nullptr, processor, m);
      }
      // The outline is drawn over the tile in the current colour. Texturing and fill mode are put
      // back so that GL again matches the texturing flag for the next tile.
      if (tiled && args.show_boundaries) {
        if (texturing) gl().Disable(GL_TEXTURE_2D);
        gl().PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        quad(t, nullptr, processor, m);
        if (texturing) gl().Enable(GL_TEXTURE_2D);
        gl().PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      }
      if (tiled && t->texture) jix::gl::resident_touch(t);
    }
  } catch (...) {
    clean_up();
    throw;
  }
  clean_up();
  // Raised last because it may unwind out of this function.
  if (failed || shader_failed) JIX_MessageThrowErrstate(action, errstate);
}

}  // extern "C"
