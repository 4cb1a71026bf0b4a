// What both renderers' image records share: the cut of an extent into
// power-of-two pieces, the levels of a tiled pyramid and the tiles of a
// level, a tile's rectangle, texture size, borders, corners and texture
// coordinates, the level rings, the level a view needs, the frustum test of
// a block of tiles, the checks of a tile request and the tiles it covers,
// and the blend factors of an image's blend word.
//
// The templates take any image record with width, height, border,
// tile_width, tile_height, level_count and levels[] (each with a ring of
// tiles linked by next and prev, with x and y).
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include <GL/gl.h>

#include "jix_export.h"
#include "export/jix_ogds_geom.h"
#include "export/jix_ogmatrix.h"

namespace jix::image_tiles {

// The smallest power of two not below n, starting from 1.
inline int pow2_at_least(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Pieces of max while more than max is left, then the rest as falling
// powers of two (its set bits).
inline std::vector<int> pow2_pieces(int rest, int max) {
  std::vector<int> out;
  while (max < rest) {
    out.push_back(max);
    rest -= max;
  }
  while (rest > 0) {
    const int p = pow2_at_least(rest);
    if (p == rest) {
      out.push_back(p);
      break;
    }
    out.push_back(p / 2);
    rest -= p / 2;
  }
  return out;
}

// Levels of a pyramid: the last one fits into one tile.
inline int level_count(int width, int height, int tile_width, int tile_height) {
  int n = 1;
  for (int w = width, h = height; tile_width < w || tile_height < h; w >>= 1, h >>= 1) ++n;
  return n;
}

// Tiles of data pixels each that cover extent.
inline int tiles_along(int extent, int data) {
  return data > 0 ? static_cast<int>(std::ceil(static_cast<float>(extent) / static_cast<float>(data))) : 1;
}

// One tile of a level: the level's size, its tiles across and down, the
// data and texture sizes of a full tile and the border.
struct Level {
  int width, height, across, down, data_width, data_height, tile_width, tile_height, border, level;
};

struct Tile {
  int x, y, width, height;
  int texture_width, texture_height;
  int left, right, bottom, top;
  float vertices[4][3];
  float texcoords[4][2];
};

// Rectangle and texture size of the tile at (x, y): the last column and row
// take what is left, and a texture just large enough for it.
inline void tile_rect(const Level &l, int x, int y, Tile *t) {
  t->x = x;
  t->y = y;
  const bool last_x = l.data_width > 0 && x / l.data_width + 1 >= l.across;
  const bool last_y = l.data_height > 0 && y / l.data_height + 1 >= l.down;
  t->width = last_x ? l.width - x : l.data_width;
  t->height = last_y ? l.height - y : l.data_height;
  t->texture_width = pow2_at_least(last_x ? t->width + 2 * l.border : l.tile_width);
  t->texture_height = pow2_at_least(last_y ? t->height + 2 * l.border : l.tile_height);
}

// Neighbour data around the tile: none at the image's edges.
inline void tile_borders(const Level &l, Tile *t) {
  const int b = l.border;
  t->left = t->x != 0 ? b : 0;
  t->bottom = t->y != 0 ? b : 0;
  t->right = t->x + t->width + b < l.width ? b : l.width - t->width - t->x;
  t->top = t->y + t->height + b < l.height ? b : l.height - t->height - t->y;
}

// Corners in level-0 pixels and the texture coordinates of the tile's own
// data (borders already set).
inline void tile_geometry(const Level &l, Tile *t) {
  const int n = l.level;
  const float x0 = static_cast<float>(t->x << n), x1 = static_cast<float>((t->x + t->width) << n);
  const float y0 = static_cast<float>(t->y << n), y1 = static_cast<float>((t->y + t->height) << n);
  const float v[4][3] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  const float tw = static_cast<float>(t->texture_width), th = static_cast<float>(t->texture_height);
  const float s0 = t->x != 0 ? static_cast<float>(l.border) / tw : 0.0f;
  const float t0 = t->y != 0 ? static_cast<float>(l.border) / th : 0.0f;
  const float s1 = static_cast<float>(t->width + t->left) / tw, t1 = static_cast<float>(t->height + t->bottom) / th;
  const float c[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k) t->vertices[i][k] = v[i][k];
    for (int k = 0; k < 2; ++k) t->texcoords[i][k] = c[i][k];
  }
}


// The tile of a level ring with its own data at (x, y), or null.
template <class Image> auto find_tile(const Image *img, int level, int x, int y) -> decltype(img->levels[0].ring) {
  if (!img || !img->levels || level < 0 || level >= img->level_count) return nullptr;
  auto *head = img->levels[level].ring;
  if (!head) return nullptr;
  auto *t = head;
  do {
    if (t->x == x && t->y == y) return t;
    t = t->next;
  } while (t != head);
  return nullptr;
}

// Links t into a level ring just before its head and makes it the head.
template <class Level, class Tile> void link_level(Level *lv, Tile *t) {
  if (!lv->ring) {
    t->next = t->prev = t;
  } else {
    Tile *head = lv->ring, *last = head->prev;
    t->next = head;
    t->prev = last;
    last->next = t;
    head->prev = t;
  }
  lv->ring = t;
}

template <class Level, class Tile> void unlink_level(Level *lv, Tile *t) {
  if (!t->next) return;
  if (t->next == t) {
    lv->ring = nullptr;
  } else {
    t->prev->next = t->next;
    t->next->prev = t->prev;
    if (lv->ring == t) lv->ring = t->next;
  }
  t->next = t->prev = nullptr;
}

// The image-to-world matrix (row vectors) of an image of w x h pixels whose
// corners lie at world (x0, y0, z0) and (x1, y1, z1); order turns the rows.
inline void image_to_world(double w, double h, bool order, const double *world, double *m) {
  const double sx = (world[3] - world[0]) / w, sy = (world[4] - world[1]) / h;
  const double t[16] = {
      sx, 0, 0, 0, 0, order ? -sy : sy, 0, 0, 0, 0, 1, 0, world[0], order ? world[4] : world[1], world[2], 1};
  std::memcpy(m, t, sizeof t);
}

// The level for a view: the screen pixels one level-0 pixel covers, from
// the world rectangle under modelview (its translation dropped) and the
// projection; 0 from half a pixel on, one level more for each halving,
// never past the last level nor, with a positive limit, past limit - 1.
inline int level_for_view(const double *world, int width, int height, int level_count, const float *modelview,
                          const float *projection, const float *viewport, int limit) {
  float mv[16];
  std::memcpy(mv, modelview, sizeof mv);
  mv[12] = mv[13] = mv[14] = 0.0f;
  const auto f = [](double v) { return static_cast<float>(v); };
  float p[9] = {f(world[0]), f(world[1]), f(world[2]), f(world[3]), f(world[1]),
                f(world[2]), f(world[0]), f(world[4]), f(world[2])};
  JIX_MMPointMatMult(p, p, 3, mv, 0);
  JIX_MMPointMatMult(p, p, 3, projection, 0);
  float wx[3], wy[3];
  for (int i = 0; i < 3; ++i) {
    wx[i] = (p[3 * i] + 1.0f) * 0.5f * viewport[2] + viewport[0];
    wy[i] = (p[3 * i + 1] + 1.0f) * 0.5f * viewport[3] + viewport[1];
  }
  const float ax = JIX_DSLineLength(wx[0], wy[0], wx[1], wy[1]) / static_cast<float>(width);
  const float ay = JIX_DSLineLength(wx[0], wy[0], wx[2], wy[2]) / static_cast<float>(height);
  const float a = ax > ay ? ax : ay;
  if (!(a < 0.5f)) return 0;
  int last = level_count - 1;
  if (limit > 0 && limit - 1 < last) last = limit - 1;
  if (last <= 0) return 0;
  int level = 1;
  for (float c = 0.5f; level < last && a < c * 0.5f; c *= 0.5f) ++level;
  return level;
}

// Whether the rectangle {x0, y0, x1, y1} at z = 0 may be seen: it is out
// only when all four corners are behind one of the six planes.
inline bool quad_in_frustum(const float *planes, const float *rect) {
  const float xs[4] = {rect[0], rect[2], rect[2], rect[0]}, ys[4] = {rect[1], rect[1], rect[3], rect[3]};
  for (int p = 0; p < 6; ++p) {
    const float *pl = planes + 4 * p;
    int outside = 0;
    for (int k = 0; k < 4; ++k)
      if (pl[0] * xs[k] + pl[1] * ys[k] + pl[3] < 0.0f) ++outside;
    if (outside == 4) return false;
  }
  return true;
}

// Checks a tile request of level pixels against the level and its tile
// grid; reports the first fault with action and returns false.
template <class Image>
bool check_request(const Image *img, int level, int x, int y, int width, int height, int action,
                   JIX_ERRSTATE *errstate) {
  auto refuse = [&](int code, auto... args) {
    JIX_MessageSyscode2(code, 0, 0, action, errstate, args...);
    return false;
  };
  if (level < 0 || level > img->level_count - 1) return refuse(JIX_M_GR2_IMAGETILELEVEL, img->level_count - 1);
  const int lw = img->width >> level, lh = img->height >> level, b = img->border;
  const int dw = img->tile_width - 2 * b, dh = img->tile_height - 2 * b;
  if (x < 0 || x > lw || y < 0 || y > lh) return refuse(JIX_M_GR2_IMAGETILEPOS);
  if (width <= 0 || width > lw || height <= 0 || height > lh) return refuse(JIX_M_GR2_IMAGETILESIZE);
  if ((x > 0 && (x + b) % dw != 0) || (y > 0 && (y + b) % dh != 0)) return refuse(JIX_M_GR2_IMAGETILELOC);
  if ((x + width < lw && (x + width - b) % dw != 0) || (y + height < lh && (y + height - b) % dh != 0))
    return refuse(JIX_M_GR2_IMAGETILEDIMS);
  return true;
}

// The columns [c0, c1) and rows [r0, r1) of tiles an accepted request covers.
struct Range {
  int c0, c1, r0, r1;
};
template <class Image> Range request_range(const Image *img, int level, int x, int y, int width, int height) {
  const int lw = img->width >> level, lh = img->height >> level, b = img->border;
  const int dw = img->tile_width - 2 * b, dh = img->tile_height - 2 * b;
  Range r{};
  r.c0 = x == 0 ? 0 : (x + b) / dw;
  r.r0 = y == 0 ? 0 : (y + b) / dh;
  const int right = x + width >= lw ? x + width : x + width - b;
  const int top = y + height >= lh ? y + height : y + height - b;
  r.c1 = static_cast<int>(std::ceil(static_cast<float>(right) / static_cast<float>(dw)));
  r.r1 = static_cast<int>(std::ceil(static_cast<float>(top) / static_cast<float>(dh)));
  return r;
}

// The library's blend factor of a code of the blend word (1 to 8), or
// otherwise.
inline GLenum blend_factor(int code, GLenum otherwise) {
  static const GLenum kFactors[9] = {0,
                                     GL_ONE,
                                     GL_ZERO,
                                     GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA,
                                     GL_SRC_COLOR,
                                     GL_DST_COLOR,
                                     GL_ONE_MINUS_SRC_COLOR,
                                     GL_ONE_MINUS_DST_COLOR};
  return code >= 1 && code <= 8 ? kFactors[code] : otherwise;
}

}  // namespace jix::image_tiles
