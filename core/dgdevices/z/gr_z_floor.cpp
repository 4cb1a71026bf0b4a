// The depth floors of the Z device: the lowest depth stored in each tile of
// kZTileColumns x kZTileLines pixels, so that the polygon fill can pass over
// a polygon, or the lines of one, lying wholly behind what is drawn where it
// lies (most cells of a surface drawn from the front do).
//
// A floor only has to stay at or below every depth of its tile. The polygon
// fill and the vectors only ever raise a depth (a pixel is written when it
// is not behind the stored depth, and what is stored then is not lower), so
// the floors stay true while they draw; the fill marks the tiles it writes,
// and their floors are found again when next used. Whatever may lower a
// depth or replace the buffer calls z_depth_lowered(), and every floor is
// found afresh before the next use.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "dgdevices/z/gr_z.hpp"

namespace jix {
namespace {

ZFloors g_floors;

// The lowest depth of tile (tx, ty) of the width x height buffer depth.
int16_t tile_floor(const int16_t *depth, int width, int height, int tx, int ty) {
  const int x0 = tx * kZTileColumns, x1 = std::min(x0 + kZTileColumns, width);
  const int y0 = ty * kZTileLines, y1 = std::min(y0 + kZTileLines, height);
  int16_t low = std::numeric_limits<int16_t>::max();
  for (int y = y0; y < y1; y++) {
    const int16_t *row = depth + static_cast<JIX_MEMINT>(y) * width;
    for (int x = x0; x < x1; x++) low = std::min(low, row[x]);
  }
  return low;
}

}  // namespace

ZFloors *z_floors() {
  const JIX_Z_STATE &z = z_state();
  if (!z.depth) return nullptr;
  const JIX_DEVICE &d = z_device();
  ZFloors &f = g_floors;
  if (f.valid_ && f.buffer_ == z.depth && f.width_ == d.x_size && f.height_ == d.y_size) return &f;
  f.buffer_ = z.depth;
  f.width_ = d.x_size;
  f.height_ = d.y_size;
  f.across_ = (f.width_ + kZTileColumns - 1) / kZTileColumns;
  const int down = (f.height_ + kZTileLines - 1) / kZTileLines;
  f.low_.resize(static_cast<size_t>(f.across_) * down);
  f.marks_.assign(f.low_.size(), 0);
  for (int ty = 0; ty < down; ty++)
    for (int tx = 0; tx < f.across_; tx++)
      f.low_[static_cast<size_t>(ty) * f.across_ + tx] = tile_floor(z.depth, f.width_, f.height_, tx, ty);
  f.valid_ = true;
  return &f;
}

void z_depth_lowered() {
  g_floors.valid_ = false;
  g_floors.buffer_ = nullptr;
}

bool ZFloors::behind(int x0, int y0, int x1, int y1, float z) {
  // The corners are inside the picture, so not negative.
  const unsigned tx0 = static_cast<unsigned>(x0) / kZTileColumns, tx1 = static_cast<unsigned>(x1) / kZTileColumns;
  const unsigned ty1 = static_cast<unsigned>(y1) / kZTileLines;
  for (unsigned ty = static_cast<unsigned>(y0) / kZTileLines; ty <= ty1; ty++) {
    const size_t row = static_cast<size_t>(ty) * across_;
    int16_t *low = low_.data() + row;
    UCHAR *marks = marks_.data() + row;
    for (unsigned tx = tx0; tx <= tx1; tx++) {
      if (marks[tx]) {
        low[tx] = tile_floor(buffer_, width_, height_, static_cast<int>(tx), static_cast<int>(ty));
        marks[tx] = 0;
      }
      if (!(static_cast<float>(low[tx]) > z)) return false;
    }
  }
  return true;
}

}  // namespace jix
