// Tiled images: the level a view needs, the tiles it can see, the tiles the
// application must supply, and loading, marking and deleting tile data.
#include <cmath>
#include <cstring>

#include "jix_export.h"
#include "export/jix_ogds_geom.h"
#include "export/jix_ogmatrix.h"
#include "ograph/render/image_tiles.hpp"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"

namespace {

// Turns a view into the image tiles it needs and keeps the tile records of a tiled image in step
// with it. A view is reduced to a level and frustum planes in image pixels, and the tile grid is
// split recursively into a list of visible tile origins that are then looked up among the records.
// Loading, marking and deleting start from a pixel rectangle instead, which is checked and then
// turned into column and row ranges. The requested and visible flags in the records link these
// calls: marking sets requested, and the visibility pass sets visible and releases records without
// it.
constexpr const char *kPositions = "Vis tile positions";

// Neighbouring tiles overlap by their borders, so origins lie closer together than the tile size:
// width 256 with border 1 puts them at 0, 254 and 508, in pixels of the tile's own level.
int step_x(const JIX_GR_IMAGE_CACHE *img) { return img->tile_width - 2 * img->border; }
int step_y(const JIX_GR_IMAGE_CACHE *img) { return img->tile_height - 2 * img->border; }

void to_float(const double *in, float *out) {
  for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(in[i]);
}

// The entry points test this before they read levels. When it fails they return 0 or null, or do
// nothing, without raising a message.
bool tiled(const JIX_GR_IMAGE_CACHE *img) { return img && img->kind == 0 && img->layout == 1 && img->levels; }

// The level, the planes and the visible positions of a view; false when
// nothing is visible (or the list could not be made).
struct Visible {
  int level = 0;
  int *list = nullptr;
  int count = 0;
  int capacity = 0;
  // Frees the list on each way out of the owner's scope, also when it is only partly filled. A
  // copied Visible would free it twice, so pass it by reference.
  ~Visible() {
    if (list) JIX_MemFree(list, kPositions, MSG_RET);
  }
};

bool collect_view(JIX_GR_IMAGE_CACHE *img, const JIX_GR_TILE_VIEW_ARGS *v, Visible &out, int action,
                  JIX_ERRSTATE *errstate) {
  double mv[16];
  std::memcpy(mv, v->modelview, sizeof mv);
  // The multiply overwrites its input, hence the local copy of the const view's matrix. From here
  // mv starts from image pixels instead of world coordinates, so the planes can be tested directly
  // against tile rectangles in level 0 pixels.
  JIX_MesaImageToWorldMatrix(img, v->world, mv);
  float mvf[16], pf[16];
  to_float(mv, mvf);
  to_float(v->projection, pf);
  if (v->level == -1) {
    // The level is chosen from the unmodified model-view and the world rectangle.
    float m0[16];
    to_float(v->modelview, m0);
    out.level = JIX_MesaChooseImageLevel(img, m0, pf, v->viewport, static_cast<int>(v->level_cap));
  } else {
    // A level given by the caller is clamped to those that exist: with 5 levels, 9 becomes 4 and
    // -3 becomes 0.
    out.level = static_cast<int>(v->level < img->level_count - 1 ? v->level : img->level_count - 1);
    if (out.level < 0) out.level = 0;
  }
  float planes[24];
  JIX_DSExtractFrustum(planes, mvf, pf);
  const JIX_GR_TILE_LEVEL &lv = img->levels[out.level];
  JIX_MesaCollectVisibleTiles(img, 0, 0, lv.columns, lv.rows, out.level, planes, &out.list, &out.count,
                              &out.capacity, action, errstate);
  // Judged by the count and not by the collector's result, so a list cut short by a failed
  // allocation is still used.
  return out.count > 0;
}

// Own size and borders of the tile at (x, y) of level n.
void tile_extent(const JIX_GR_IMAGE_CACHE *img, int n, int x, int y, int *rect) {
  // All values are pixels of level n. For level width 600 in three columns, tile width 256 and
  // border 1, origin 0 gives start 0 and width 255, origin 254 gives 253 and 256, and origin 508
  // gives 507 and 93.
  const int b = img->border, lw = img->width >> n, lh = img->height >> n;
  const int sx = step_x(img), sy = step_y(img);
  const JIX_GR_TILE_LEVEL &lv = img->levels[n];
  // The last column and row take what is left of the level instead of a full step.
  const int w = x / sx >= lv.columns - 1 ? lw - x : sx;
  const int h = y / sy >= lv.rows - 1 ? lh - y : sy;
  const int left = x > 0 ? b : 0, bottom = y > 0 ? b : 0;
  // The far border shrinks to the pixels that remain, so the rectangle never ends beyond the
  // level.
  const int right = x + w + b < lw ? b : lw - w - x;
  const int top = y + h + b < lh ? b : lh - h - y;
  rect[0] = x - left;
  rect[1] = y - bottom;
  rect[2] = left + w + right;
  rect[3] = bottom + h + top;
}

}  // namespace

// m is input and output: the image-to-world transform is combined with the matrix already in it.
void JIX_MesaImageToWorldMatrix(const JIX_GR_IMAGE_CACHE *img, const double *world, double *m) {
  double t[16];
  jix::image_tiles::image_to_world(img->width, img->height, img->order != 0, world, t);
  JIX_MMMatMult_d(t, m, m);
}

int JIX_MesaChooseImageLevel(const JIX_GR_IMAGE_CACHE *img, const float *modelview, const float *projection,
                             const float *viewport, int level_cap) {
  return jix::image_tiles::level_for_view(img->world, img->width, img->height, img->level_count, modelview,
                                          projection, viewport, level_cap);
}

int JIX_MesaTileInFrustum(const float *rect, const float *planes) {
  return jix::image_tiles::quad_in_frustum(planes, rect) ? 1 : 0;
}

// Drops a block outside the frustum whole and splits any other into four until single tiles
// remain. The result is 0 only when the list cannot grow; the && chain then ends the descent, with
// list and count still consistent.
int JIX_MesaCollectVisibleTiles(const JIX_GR_IMAGE_CACHE *img, int col, int row, int ncols, int nrows, int level,
                                const float *planes, int **list, int *count, int *capacity, int action,
                                JIX_ERRSTATE *errstate) {
  // A block one tile wide splits into widths 0 and 1, so empty blocks are normal and count as
  // success.
  if (ncols <= 0 || nrows <= 0) return 1;
  // u scales level pixels to level 0 pixels. At level 2 with step 254, column 3 starts at 3 * 254
  // * 4 = 3048 for the frustum test, while the origin stored in the list is 762.
  const int sx = step_x(img), sy = step_y(img), u = 1 << level;
  const float rect[4] = {static_cast<float>(col * sx * u), static_cast<float>(row * sy * u),
                         static_cast<float>((col + ncols) * sx * u), static_cast<float>((row + nrows) * sy * u)};
  if (!JIX_MesaTileInFrustum(rect, planes)) return 1;
  if (ncols == 1 && nrows == 1) {
    if (*count >= *capacity) {
      // Capacity counts positions of two ints each, not ints.
      const int cap = *capacity ? *capacity * 2 : 4096;
      void *grown = *list ? JIX_MemReallocErrstate(*list, sizeof(int) * 2 * static_cast<size_t>(cap), kPositions,
                                                   MSG_SUPPRESS, errstate)
                          : JIX_MemAllocErrstate(sizeof(int) * 2 * static_cast<size_t>(cap), kPositions,
                                                 MSG_SUPPRESS, errstate);
      if (!grown) return 0;  // the list found so far stays as it was
      *list = static_cast<int *>(grown);
      *capacity = cap;
    }
    (*list)[2 * *count] = col * sx;
    (*list)[2 * *count + 1] = row * sy;
    ++*count;
    return 1;
  }
  (void)action;
  // Odd counts give the extra tile to the second half: 5 columns become 2 and 3.
  const int cl = ncols / 2, cr = ncols - cl, rl = nrows / 2, rr = nrows - rl;
  return JIX_MesaCollectVisibleTiles(img, col, row, cl, rl, level, planes, list, count, capacity, action,
                                     errstate) &&
         JIX_MesaCollectVisibleTiles(img, col + cl, row, cr, rl, level, planes, list, count, capacity, action,
                                     errstate) &&
         JIX_MesaCollectVisibleTiles(img, col, row + rl, cl, rr, level, planes, list, count, capacity, action,
                                     errstate) &&
         JIX_MesaCollectVisibleTiles(img, col + cl, row + rl, cr, rr, level, planes, list, count, capacity, action,
                                     errstate);
}

int JIX_MesaCheckTileRect(const JIX_GR_IMAGE_CACHE *img, int x, int y, int width, int height, int level, int action,
                          JIX_ERRSTATE *errstate) {
  return jix::image_tiles::check_request(img, level, x, y, width, height, action, errstate) ? 1 : 0;
}

// c1 and r1 lie one past the last column and row. Callers here run JIX_MesaCheckTileRect first and
// stop when it refuses the rectangle.
void JIX_MesaTileRange(const JIX_GR_IMAGE_CACHE *img, int x, int y, int width, int height, int level, int *c0,
                       int *c1, int *r0, int *r1) {
  const jix::image_tiles::Range r = jix::image_tiles::request_range(img, level, x, y, width, height);
  *c0 = r.c0;
  *c1 = r.c1;
  *r0 = r.r0;
  *r1 = r.r1;
}

// x and y must be a tile origin, column or row times the step, and not just a pixel inside the
// tile.
JIX_GR_TILE *JIX_MesaFindTile(const JIX_GR_IMAGE_CACHE *img, int level, int x, int y) {
  return jix::image_tiles::find_tile(img, level, x, y);
}

void JIX_MesaComputeVisibleTiles(JIX_DS_CONTEXT *ctx, void *image, const void *view, int action,
                                 JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GR_IMAGE_CACHE *>(image);
  const auto *v = static_cast<const JIX_GR_TILE_VIEW_ARGS *>(view);
  if (!tiled(img) || !v) return;
  Visible vis;
  // The result is not needed: with nothing visible the marking loop runs zero times and the
  // release pass below still follows.
  collect_view(img, v, vis, action, errstate);
  for (int i = 0; i < vis.count; ++i) {
    if (JIX_GR_TILE *t = JIX_MesaFindTile(img, vis.level, vis.list[2 * i], vis.list[2 * i + 1])) {
      t->visible = 1;
      t->requested = 0;
    }
  }
  // Covers all levels, not just the chosen one, so unflagged tiles of other levels are released
  // too.
  for (int n = 0; n < img->level_count; ++n) {
    JIX_GR_TILE_LEVEL &lv = img->levels[n];
    // Walk a snapshot: freeing unlinks from the ring.
    int left = 0;
    // The tiles are counted beforehand because the ring head may itself be freed and could then no
    // longer mark the end of the walk.
    if (lv.ring) {
      JIX_GR_TILE *t = lv.ring;
      do {
        ++left;
        t = t->next;
      } while (t != lv.ring);
    }
    JIX_GR_TILE *t = lv.ring;
    for (int k = 0; k < left && t; ++k) {
      // Must be read before the tile is freed; a ring of one has no successor.
      JIX_GR_TILE *next = t->next == t ? nullptr : t->next;
      if (!t->visible) JIX_MesaFreeTile(ctx, t, action, errstate);
      t = next;
    }
  }
}

// The returned array passes to the caller. Null always goes with a count of 0.
void *JIX_MesaQueryRequiredTiles(JIX_DS_CONTEXT *ctx, void *image, const void *view, int action,
                                 JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GR_IMAGE_CACHE *>(image);
  const auto *v = static_cast<const JIX_GR_TILE_VIEW_ARGS *>(view);
  if (v && v->count) *v->count = 0;
  if (!tiled(img) || !v) return nullptr;
  Visible vis;
  if (!collect_view(img, v, vis, action, errstate)) return nullptr;
  // Sized for the case that each visible tile is listed, so n cannot run past the end.
  auto *out = static_cast<JIX_GR_REQUIRED_TILE *>(JIX_MemAllocErrstate(
      sizeof(JIX_GR_REQUIRED_TILE) * static_cast<size_t>(vis.count), "Required Tiles", MSG_SUPPRESS, errstate));
  if (!out) {
    JIX_MessageThrowErrstate(action, errstate);
    return nullptr;
  }
  int n = 0;
  for (int i = 0; i < vis.count; ++i) {
    const int x = vis.list[2 * i], y = vis.list[2 * i + 1];
    JIX_GR_TILE *t = JIX_MesaFindTile(img, vis.level, x, y);
    // Without all_visible, a tile already marked as requested is left out, so repeating a query
    // with mark does not ask for the same tile again until the flag is cleared.
    const bool listed = v->all_visible || !t || (!t->requested && (!t->texture || t->visible));
    if (!listed) continue;
    if (v->mark) {
      // A missing tile needs a record to carry the requested flag.
      if (!t) t = JIX_MesaNewTile(ctx, img, vis.level, x, y, MSG_SUPPRESS, errstate);
      if (!t) break;  // out of memory: return what was listed so far
      t->requested = 1;
    }
    int r[4];
    tile_extent(img, vis.level, x, y, r);
    out[n++] = {r[0], r[1], r[2], r[3], vis.level};
  }
  if (v->count) *v->count = n;
  if (n == 0) {
    JIX_MemFree(out, "Required Tiles", MSG_RET);
    return nullptr;
  }
  return out;
}

namespace {

// The one tile of a single-tile rectangle, made when missing with make.
JIX_GR_TILE *single_tile(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, const JIX_GR_TILE_RECT_ARGS *r, bool make,
                         bool *found_rect, int action, JIX_ERRSTATE *errstate) {
  *found_rect = false;
  if (!tiled(img) || !r) return nullptr;
  // The limit is the full tile size with borders, not the step. Further down only the tile at the
  // range's first column and row is looked up.
  if (r->width > img->tile_width || r->height > img->tile_height) {
    JIX_MessageSyscode2(JIX_M_GR2_IMAGENOMULTITILES, 0, 0, action, errstate, "TileDataLoaded");
    return nullptr;
  }
  const int x = static_cast<int>(r->x), y = static_cast<int>(r->y), w = static_cast<int>(r->width),
            h = static_cast<int>(r->height), n = static_cast<int>(r->level);
  if (!JIX_MesaCheckTileRect(img, x, y, w, h, n, action, errstate)) return nullptr;
  *found_rect = true;
  int c0, c1, r0, r1;
  JIX_MesaTileRange(img, x, y, w, h, n, &c0, &c1, &r0, &r1);
  const int tx = c0 * step_x(img), ty = r0 * step_y(img);
  JIX_GR_TILE *t = JIX_MesaFindTile(img, n, tx, ty);
  if (!t && make) t = JIX_MesaNewTile(ctx, img, n, tx, ty, action, errstate);
  return t;
}

}  // namespace

// Marks a tile without uploading anything, making its record if needed. Afterwards
// JIX_MesaTileDataLoaded answers 1 for it.
int JIX_MesaSetTileLoaded(JIX_DS_CONTEXT *ctx, void *image, const void *rect, int action, JIX_ERRSTATE *errstate) {
  bool ok = false;
  JIX_GR_TILE *t = single_tile(ctx, static_cast<JIX_GR_IMAGE_CACHE *>(image),
                               static_cast<const JIX_GR_TILE_RECT_ARGS *>(rect), true, &ok, action, errstate);
  if (!t) return 0;
  t->requested = 1;
  return 1;
}

// Never makes a record; a tile counts as loaded with a texture or with the requested flag alone.
int JIX_MesaTileDataLoaded(JIX_DS_CONTEXT *ctx, void *image, const void *rect, int action, JIX_ERRSTATE *errstate) {
  bool ok = false;
  JIX_GR_TILE *t = single_tile(ctx, static_cast<JIX_GR_IMAGE_CACHE *>(image),
                               static_cast<const JIX_GR_TILE_RECT_ARGS *>(rect), false, &ok, action, errstate);
  return t && (t->texture || t->requested) ? 1 : 0;
}

// Uploads the rectangle tile by tile, making missing records. A failure part-way returns 0 and
// leaves the tiles already uploaded in place.
int JIX_MesaSetTileData(JIX_DS_CONTEXT *ctx, void *image, const void *desc, JIX_MEMINT shader, const void *args,
                        int action, JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GR_IMAGE_CACHE *>(image);
  const auto *a = static_cast<const JIX_GR_TILE_DATA_ARGS *>(args);
  if (!tiled(img) || !a || !desc) return 0;
  // A local copy, because JIX_MesaUploadTile writes a default data type into the descriptor.
  JIX_GR_IMAGE_DESC d = *static_cast<const JIX_GR_IMAGE_DESC *>(desc);
  const int x = static_cast<int>(a->x), y = static_cast<int>(a->y), n = static_cast<int>(a->level);
  if (!JIX_MesaCheckTileRect(img, x, y, static_cast<int>(a->width), static_cast<int>(a->height), n, action,
                             errstate))
    return 0;
  const int keep = shader != 0 ? 1 : 0;
  int c0, c1, r0, r1;
  JIX_MesaTileRange(img, x, y, static_cast<int>(a->width), static_cast<int>(a->height), n, &c0, &c1, &r0, &r1);
  const int sx = step_x(img), sy = step_y(img), b = img->border;
  int src_y = 0;
  for (int r = r0; r < r1; ++r) {
    int src_x = 0, row_h = 0;
    for (int c = c0; c < c1; ++c) {
      JIX_GR_TILE *t = JIX_MesaFindTile(img, n, c * sx, r * sy);
      if (!t) t = JIX_MesaNewTile(ctx, img, n, c * sx, r * sy, action, errstate);
      if (!t) return 0;
      if (!JIX_MesaUploadTile(ctx, t, img, &d, static_cast<int>(a->pinned), src_x, src_y,
                              static_cast<int>(a->budget_mb), static_cast<int>(a->interpolate), keep, action,
                              errstate))
        return 0;
      // The next tile's data starts at its left border, b pixels before its origin. With step 254
      // and border 1, tiles from column 0 read from source columns 0, 253 and 507: the first
      // advance is 254 - 1, later ones 254.
      src_x += t->x == 0 ? t->w - b : t->w;
      row_h = t->y == 0 ? t->h - b : t->h;
    }
    src_y += row_h;
  }
  return 1;
}

int JIX_MesaDeleteTileData(JIX_DS_CONTEXT *ctx, void *image, const void *rect, int action, JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GR_IMAGE_CACHE *>(image);
  const auto *r = static_cast<const JIX_GR_TILE_RECT_ARGS *>(rect);
  if (!tiled(img) || !r) return 0;
  int ok = 1;
  if (r->all) {
    // The ring head is read again after each free, so the loop relies on a successful free to
    // unlink the tile. A failure moves on to the next level.
    for (int n = 0; n < img->level_count; ++n)
      while (JIX_GR_TILE *t = img->levels[n].ring)
        if (!JIX_MesaFreeTile(ctx, t, MSG_SUPPRESS, errstate)) {
          ok = 0;
          break;
        }
    // Zero makes the next upload choose the GL formats again from its own descriptor.
    img->gl_format = 0;
  } else {
    const int x = static_cast<int>(r->x), y = static_cast<int>(r->y), w = static_cast<int>(r->width),
              h = static_cast<int>(r->height), n = static_cast<int>(r->level);
    if (!JIX_MesaCheckTileRect(img, x, y, w, h, n, action, errstate)) return 0;
    int c0, c1, r0, r1;
    JIX_MesaTileRange(img, x, y, w, h, n, &c0, &c1, &r0, &r1);
    for (int row = r0; row < r1; ++row)
      for (int c = c0; c < c1; ++c)
        if (JIX_GR_TILE *t = JIX_MesaFindTile(img, n, c * step_x(img), row * step_y(img)))
          if (!JIX_MesaFreeTile(ctx, t, MSG_SUPPRESS, errstate)) ok = 0;
  }
  // The frees ran with MSG_SUPPRESS so that one failure did not stop the others; the error is
  // raised once here with the caller's action.
  if (!ok) {
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  return 1;
}
