// Drawing a texture image: one textured quadrilateral per piece or visible
// tile, a tiled image at the level its screen size asks for, where a tile
// has no data the nearest loaded coarser tile, and where none has, a flat
// quadrilateral in the tile colour. Pixel images, indexed destinations and
// vector output go to the pixel path.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>

#include "jix_export.h"
#include "export/jix_ogds_geom.h"
#include "export/jix_ogmatrix.h"
#include "ograph/render/image_tiles.hpp"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"

namespace {

// The label under which DrawState frees the list of visible tile positions.
constexpr const char *kPositions = "Vis tile positions";

// A code outside 1 to 8 gives 0, which the caller takes as a reason to leave blending off.
GLenum blend_factor(int code) { return jix::image_tiles::blend_factor(code, 0); }

// State changed for one drawing, put back however the drawing ends.
struct DrawState {
  bool blend = false;
  bool offset = false;
  bool mask = false;
  bool pushed = false;
  // Allocated by JIX_MesaCollectVisibleTiles through this pointer and owned here, so a return in
  // the middle of the tile loop frees it too.
  int *positions = nullptr;
  // Runs on every return once the record exists. glPopMatrix acts on the current matrix mode, so
  // the modelview stack is selected first. The colour mask goes back to all channels on, not to a
  // saved value.
  ~DrawState() {
    if (positions) JIX_MemFree(positions, kPositions, MSG_RET);
    if (pushed) {
      glMatrixMode(GL_MODELVIEW);
      glPopMatrix();
    }
    glDisable(GL_TEXTURE_2D);
    if (offset) glDisable(GL_POLYGON_OFFSET_FILL);
    if (blend) glDisable(GL_BLEND);
    if (mask) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
};

bool is_colour_index(const JIX_GR_IMAGE_CACHE *img) { return img->desc.format == 1 && img->desc.channels == 1; }

// Expands the colour-index samples again through the context's palette.
void reload_palette(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, JIX_ERRSTATE *errstate) {
  // Dropped and nulled before the uploads, so that the test at the end can tell whether a new
  // reference is still needed.
  if (img->palette_ref) {
    JIX_MemFree(img->palette_ref, "Palette ref", MSG_RET);
    img->palette_ref = nullptr;
  }
  for (int n = 0; n < img->level_count; ++n) {
    JIX_GR_TILE_LEVEL &lv = img->levels[n];
    JIX_GR_TILE *head = lv.ring;
    if (!head) continue;
    JIX_GR_TILE *t = head;
    do {
      // A tile without a texture has no expanded colours to renew.
      if (t->texture) {
        JIX_GR_IMAGE_DESC d = img->desc;
        int sx = 0, sy = 0;
        // A tiled image keeps samples per tile, borders included and rows packed: left 1, w 254
        // and right 1 make rows of 256 samples, read from offset 0.
        if (img->layout == 1) {
          d.data = t->tile_copy;
          d.width = t->left + t->w + t->right;
          d.height = t->bottom + t->h + t->top;
          d.row_length = d.width;
        } else {
          // Otherwise the samples of the whole image are the source, so a row is as long as the
          // image and the offsets step back over the border: x 254 with left 1 starts at sample
          // 253.
          d.data = img->index_source;
          d.row_length = img->width;
          sx = t->x - t->left;
          sy = t->y - t->bottom;
        }
        d.interleave = 0;
        // Without kept samples the tile stays on its present texture.
        if (d.data)
          JIX_MesaUploadTile(ctx, t, img, &d, t->pinned, sx, sy, 0, img->filter_mode, 0, MSG_SUPPRESS, errstate);
      }
      t = t->next;
    } while (t != head);
  }
  if (!img->palette_ref) img->palette_ref = JIX_igCreatePaletteRef(ctx->palette);
}

// Sets both filters, because GL's default minification filter reads mipmaps, while these two need
// just the base level.
void set_filter(int interpolate) {
  const GLint f = interpolate ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
}

// With no matrix GL transforms the corner itself. Otherwise the corner is multiplied as a row
// vector and divided by w: x 5 with soft[0] 2 and soft[12] 10, the rest as in the identity, gives
// 20.
void send_corner(const float *c, const double *soft) {
  if (!soft) {
    glVertex3fv(c);
    return;
  }
  const double x = c[0], y = c[1], z = c[2];
  double w = x * soft[3] + y * soft[7] + z * soft[11] + soft[15];
  // Avoids a division by zero for a corner whose w vanishes.
  if (w == 0.0) w = 1.0;
  const double v[3] = {(x * soft[0] + y * soft[4] + z * soft[8] + soft[12]) / w,
                       (x * soft[1] + y * soft[5] + z * soft[9] + soft[13]) / w,
                       (x * soft[2] + y * soft[6] + z * soft[10] + soft[14]) / w};
  glVertex3dv(v);
}

}  // namespace

// Walks from level n + 1 towards the coarsest and halves the tile's column, row and span at each
// step. With a step of 254, x 1270 is column 5, then 2.5 one level up: column 2, from its middle,
// half a tile wide. On null, tc is left untouched.
JIX_GR_TILE *JIX_MesaFindCoarserTile(const JIX_GR_IMAGE_CACHE *img, const JIX_GR_TILE_LEVEL *lv, int n, int x, int y,
                                     float *tc) {
  if (!img || !img->levels || !lv) return nullptr;
  const int sx = img->tile_width - 2 * img->border, sy = img->tile_height - 2 * img->border;
  if (sx <= 0 || sy <= 0) return nullptr;
  const int c = x / sx, r = y / sy;
  // Taken from the finer level, whose last column and row may be narrower than a full step.
  const bool last_col = c >= lv->columns - 1, last_row = r >= lv->rows - 1;
  float fc = static_cast<float>(c), fr = static_cast<float>(r), u = 1.0f;
  for (int m = n + 1; m < img->level_count; ++m) {
    fc /= 2.0f;
    fr /= 2.0f;
    u /= 2.0f;
    const JIX_GR_TILE_LEVEL &cl = img->levels[m];
    int col = static_cast<int>(fc), row = static_cast<int>(fr);
    // Halving can run past a smaller level: column 2 of three becomes 1, but if the next level has
    // one column it must be 0. The fraction below is taken after this clamp and can then reach 1.
    if (col > cl.columns - 1) col = cl.columns - 1;
    if (row > cl.rows - 1) row = cl.rows - 1;
    JIX_GR_TILE *t = JIX_MesaFindTile(img, m, col * sx, row * sy);
    // A level whose tile is missing or has no texture is passed over, and the search goes on to a
    // coarser one.
    if (!t || !t->texture) continue;
    const float a = fc - static_cast<float>(col), e = fr - static_cast<float>(row);
    const float tw = static_cast<float>(t->texture_width), th = static_cast<float>(t->texture_height);
    // Fractions of a step of the coarse tile, past its left and bottom border.
    const float s0 = (static_cast<float>(t->left) + a * static_cast<float>(sx)) / tw;
    float s1 = (static_cast<float>(t->left) + (a + u) * static_cast<float>(sx)) / tw;
    const float t0 = (static_cast<float>(t->bottom) + e * static_cast<float>(sy)) / th;
    float t1 = (static_cast<float>(t->bottom) + (e + u) * static_cast<float>(sy)) / th;
    // A partial last tile would be given too wide a span by the full step, so it ends where the
    // coarse tile's own data ends.
    if (last_col) s1 = t->texcoords[1][0];
    if (last_row) t1 = t->texcoords[2][1];
    // The same corner order as a tile's texcoords, so the caller can use either array alike.
    const float out[8] = {s0, t0, s1, t0, s1, t1, s0, t1};
    std::memcpy(tc, out, sizeof out);
    return t;
  }
  return nullptr;
}

void JIX_MesaDrawImage(JIX_DS_CONTEXT *ctx, void *image, const float *window, const void *args_in,
                       JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GR_IMAGE_CACHE *>(image);
  if (!img || !ctx) return;
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  JIX_GR_DRAW_IMAGE_ARGS a{};
  // A level of -1 asks for the automatic choice; these defaults hold when the caller passes no
  // arguments.
  a.level = -1;
  a.action = MSG_RET;
  if (args_in) a = *static_cast<const JIX_GR_DRAW_IMAGE_ARGS *>(args_in);
  const int action = static_cast<int>(a.action);
  // Decided before any GL state is changed, so this path has nothing to put back.
  if (ctx->color_model == 1 || (ctx->flags & JIX_DS_CTX_F_VECTOR) || img->kind == 1 || !img->levels) {
    JIX_MesaDrawPixelImage(ctx, img, window, static_cast<int>(a.interpolate), action, errstate);
    return;
  }

  double world[6];
  if (a.world) {
    std::memcpy(world, a.world, sizeof world);
  } else if (window) {
    // The identity stands in for the modelview matrix, so the window corners are taken back
    // through viewport and projection alone.
    double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, proj[16];
    GLint vp[4];
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, vp);
    for (int k = 0; k < 2; ++k)
      gluUnProject(window[3 * k], window[3 * k + 1], window[3 * k + 2], identity, proj, vp, &world[3 * k],
                   &world[3 * k + 1], &world[3 * k + 2]);
  } else {
    return;
  }
  std::memcpy(img->world, world, sizeof world);

  // Must exist before the first state change; each flag is set next to the change it undoes.
  DrawState state;
  // The source code sits in bits 4 to 7 and the destination code in bits 8 to 11: 0x430 gives 3
  // and 4, GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
  const int src = (img->blend >> 4) & 0xF, dst = (img->blend >> 8) & 0xF;
  if (src != 0 && dst != 0 && blend_factor(src) && blend_factor(dst)) {
    glEnable(GL_BLEND);
    glBlendFunc(blend_factor(src), blend_factor(dst));
    state.blend = true;
  }
  if (ctx->depth_offset != 0) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, static_cast<float>(ctx->depth_offset));
    state.offset = true;
  }
  const auto mask = static_cast<unsigned>(img->channel_mask);
  if ((mask & 0xFFFFFFu) != 0xFFFFFFu) {
    // Any set bit in a byte opens its channel, so 0x00FF00 writes green alone of the three
    // colours; alpha is written in every case.
    glColorMask((mask & 0xFF) != 0, (mask & 0xFF00) != 0, (mask & 0xFF0000) != 0, GL_TRUE);
    state.mask = true;
  }
  if (is_colour_index(img) && img->palette_ref && !JIX_igComparePaletteRef(ctx->palette, img->palette_ref))
    reload_palette(ctx, img, errstate);

  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  // Texels are multiplied by the current colour, so white with the context's alpha fades the image
  // without tinting it.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  // The image's own pixels to world, in GL or in software.
  const bool soft_view = (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) && ctx->mm;
  double base[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double soft[16];
  const double *soft_matrix = nullptr;
  if (soft_view) {
    if (a.transform_mode != 0) std::memcpy(base, ctx->mm->model_view.top->matrix, sizeof base);
    std::memcpy(soft, base, sizeof soft);
    JIX_MesaImageToWorldMatrix(img, world, soft);
    soft_matrix = soft;
  } else {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    state.pushed = true;
    if (a.transform_mode == 0) glLoadIdentity();
    // Read before the image's own matrix is multiplied in: the level choice takes this view
    // matrix, while the frustum planes need the full product.
    glGetDoublev(GL_MODELVIEW_MATRIX, base);
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    JIX_MesaImageToWorldMatrix(img, world, m);
    glMultMatrixd(m);
  }

  const bool tiled = img->layout == 1;
  int level = 0, count = 0;
  if (tiled) {
    double mv[16], pr[16];
    if (soft_view)
      std::memcpy(mv, soft, sizeof mv);
    else
      glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    float mvf[16], prf[16], basef[16];
    for (int i = 0; i < 16; ++i) {
      mvf[i] = static_cast<float>(mv[i]);
      prf[i] = static_cast<float>(pr[i]);
      basef[i] = static_cast<float>(base[i]);
    }
    if (a.level == -1) {
      level = JIX_MesaChooseImageLevel(img, basef, prf, ctx->viewport, static_cast<int>(a.level_cap));
    } else {
      // A requested level is held between 0 and the last one: 9 of 4 levels becomes 3.
      level = static_cast<int>(a.level < img->level_count - 1 ? a.level : img->level_count - 1);
      if (level < 0) level = 0;
    }
    float planes[24];
    // Built from the matrix that includes the image's pixel mapping, so the planes can be tested
    // against tile rectangles in image pixels.
    JIX_DSExtractFrustum(planes, mvf, prf);
    int capacity = 0;
    const JIX_GR_TILE_LEVEL &lv = img->levels[level];
    JIX_MesaCollectVisibleTiles(img, 0, 0, lv.columns, lv.rows, level, planes, &state.positions, &count, &capacity,
                                MSG_SUPPRESS, errstate);
  } else {
    count = img->levels[0].columns * img->levels[0].rows;
  }

  JIX_GR_TILE_LEVEL &lv = img->levels[level];
  // An untiled image has no position list; its pieces are taken in ring order.
  JIX_GR_TILE *walk = tiled ? nullptr : lv.ring;
  bool texturing = true;
  const JIX_GR_COLOR &tc = ctx->tile_color;
  for (int i = 0; i < count; ++i) {
    JIX_GR_TILE *t = nullptr;
    if (tiled) {
      const int x = state.positions[2 * i], y = state.positions[2 * i + 1];
      t = JIX_MesaFindTile(img, level, x, y);
      // Even a tile without data needs a record, since its corners place the quadrilateral.
      if (!t) t = JIX_MesaNewTile(ctx, img, level, x, y, MSG_SUPPRESS, errstate);
    } else {
      t = walk;
      walk = walk ? walk->next : nullptr;
    }
    if (!t) {
      JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, MSG_SUPPRESS, errstate, "NULL tile pointer in Draw");
      return;
    }
    JIX_GR_TILE *use = nullptr;
    float coords[8];
    if (t->texture) {
      use = t;
      std::memcpy(coords, t->texcoords, sizeof coords);
    } else if (tiled) {
      use = JIX_MesaFindCoarserTile(img, &lv, level, t->x, t->y, coords);
    }
    if (use) {
      // The flag mirrors GL's texture switch, so that it is changed just where textured and flat
      // tiles alternate.
      if (!texturing) {
        glEnable(GL_TEXTURE_2D);
        texturing = true;
      }
      glColor4f(1.0f, 1.0f, 1.0f, ctx->alpha);
      if (a.shader)
        JIX_MesaApplyImageFilters(ctx, img, use, a.shader, static_cast<int>(a.filter_chain),
                                  static_cast<int>(a.stamp), static_cast<int>(a.interpolate),
                                  static_cast<int>(a.budget_mb), -1, 0, nullptr, MSG_SUPPRESS, errstate);
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(use->texture));
      // Each texture keeps its own filters; set them on every bound one.
      set_filter(static_cast<int>(a.interpolate));
      // Remembered because reload_palette passes it on when it uploads the tiles again.
      img->filter_mode = a.interpolate ? 1 : 0;
    } else {
      if (texturing) {
        glDisable(GL_TEXTURE_2D);
        texturing = false;
      }
      // The tile colour's own alpha counts if its flag is set, otherwise the context's.
      const float alpha = (tc.flags & JIX_GR_COLOR_F_ALPHA) ? tc.c.rgba[3] / 255.0f : ctx->alpha;
      const float colour[4] = {tc.c.rgba[0] / 255.0f, tc.c.rgba[1] / 255.0f, tc.c.rgba[2] / 255.0f, alpha};
      glColor4fv(colour);
    }
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
      if (use) glTexCoord2fv(coords + 2 * k);
      // The corners are those of the wanted tile even when the texture is a coarser one's.
      send_corner(t->corners[k], soft_matrix);
    }
    glEnd();
    if (tiled && a.show_boundaries) {
      // The outline takes the plain current colour. The flag itself is not changed, so texturing
      // can be switched back to what the next tile expects.
      if (texturing) glDisable(GL_TEXTURE_2D);
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      glBegin(GL_QUADS);
      for (int k = 0; k < 4; ++k) send_corner(t->corners[k], soft_matrix);
      glEnd();
      if (texturing) glEnable(GL_TEXTURE_2D);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    // Just a tile drawn with its own texture is entered, not a coarser one used in its place.
    if (tiled && use == t) JIX_MesaTileRingInsert(t);
  }
}
