// The layout arithmetic both renderers' image records share: the cut of an
// extent into power-of-two pieces, the levels of a tiled pyramid and the
// tiles of a level, and a tile's rectangle, texture size, borders, corners
// and texture coordinates.
#pragma once

#include <cmath>
#include <vector>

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

}  // namespace jix::image_tiles
