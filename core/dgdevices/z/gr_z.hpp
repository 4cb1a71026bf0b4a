// The Z device: an off-screen picture of 8-bit colour indices or 24-bit
// colours, with a 16-bit depth buffer beside it so that vectors hide one
// another. Main thread only; the state is one process-wide record.
#ifndef JIX_DGDEVICES_GR_Z_HPP
#define JIX_DGDEVICES_GR_Z_HPP

#include <vector>

#include "jix_export.h"

extern "C" {

// The working state of the Z device.
typedef struct {
  UCHAR *pixels;           // the picture, null until first needed
  int16_t *depth;          // the depth buffer, null when none
  JIX_VARIABLE pixel_var;  // BYTE array owning pixels
  JIX_VARIABLE depth_var;  // INT array owning depth
  JIX_LONG function;       // 0 Copy, 1 And, 2 Or, 3 Xor
  UCHAR depth_off;         // 1: depth buffering off
  UCHAR mask, mask_not;    // 8-bit write mask and its complement
  UCHAR rgb_mask[3], rgb_mask_not[3];
  UCHAR plain_store;   // Copy with every write mask of the current depth all ones
  UCHAR decomposed;    // 24 bits: colours are packed r, g, b
  JIX_LONG clip[4];    // line clip box
  JIX_STRING tt_font;  // current TrueType font, empty for the default
  void *tt_context;
  JIX_LONG bytes_per_pixel;  // 1 or 3
} JIX_Z_STATE;

void JIX_ZDraw(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr);
void JIX_ZErase(JIX_GR_ATTR *attr);
void JIX_ZLoadColors(int first, int count);
void JIX_ZPixels(UCHAR *data, int x, int y, int nx, int ny, int write, JIX_GR_TV_ATTR *tv);
void JIX_ZDevice(int argc, JIX_VPTR *argv, char *argk);
void JIX_ZHelp(int argc, JIX_VPTR *argv);
void JIX_ZResetSession(void);
void JIX_ZAllocBuffers(void);
void JIX_ZFreeBuffers(void);
// channel 1..3 keeps only that byte writable (saving the masks in save[7]);
// 0 restores what save holds.
void JIX_ZChannelMasks(int channel, UCHAR save[7]);

// The attributes interpolated along a polygon's edges and across its spans,
// by their slot in the edge record's arrays: the colour channels (index or
// red; green; blue), the depth scaled to -32765 .. 32765, and the
// perspective-weighted texture coordinates u * w, v * w with the weight w
// (the vertex's 1 / w). In this order what each fill interpolates is one run
// of slots: the channels with the depth, the depth alone, or the depth with
// the texture's coordinates.
enum {
  JIX_Z_C0,
  JIX_Z_C1,
  JIX_Z_C2,
  JIX_Z_DEPTH,
  JIX_Z_U,
  JIX_Z_V,
  JIX_Z_W,
  JIX_Z_SLOTS = 8  // the arrays' length (the last slot unused)
};

// One non-horizontal side of a polygon being filled, with the attributes
// interpolated along it. Lines count from the polygon's lowest vertex.
typedef struct JIX_Z_EDGE {
  int64_t end;               // first line on which the edge is no longer active
  int64_t start;             // first line on which it is active
  struct JIX_Z_EDGE *next;   // in its bucket, the sorted list or the active list
  struct JIX_Z_EDGE *prev;   // in the active list
  float value[JIX_Z_SLOTS];  // the attributes on the current line, by slot
  float step[JIX_Z_SLOTS];   // their changes per line
  float x, dx;               // crossing of the current line and its change per line
} JIX_Z_EDGE;

// Fills the closed polygon (x[i], y[i]), i < n, into the picture: solid,
// shaded from per-vertex colours, tiled with a pattern or mapped with a
// texture, depth-tested against the vertices' z when the record has them.
// The caller's arrays are left as they are.
void JIX_ZPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly);
// Sorts edges[0 .. n - 1] by (start, x, dx), links them in that order
// through next and returns the first (null when n is 0).
JIX_Z_EDGE *JIX_ZSortEdges(JIX_Z_EDGE **edges, int n);

}  // extern "C"

namespace jix {
// The state record (for the device's own code and its tests), its picture
// and depth buffer holding every vector drawn so far (the device writes the
// vertical vectors it has gathered before it hands the record out).
JIX_Z_STATE &z_state();
// The Z device's record.
JIX_DEVICE &z_device();
// Codes of the graphics functions (SET_GRAPHICS_FUNCTION), by function.
extern const int kZFunctionCode[4];
// plain_store from the function and the write masks of the current depth.
void z_recompute_plain_store();
// Writes colour rgb (rgb[0] alone at 8 bits) into the pixel at p by the
// graphics function and the write masks.
void z_put(UCHAR *p, const UCHAR rgb[3]);
// The colour-map entry of index i, limited to the colour table.
void z_map_color(JIX_ULONG i, UCHAR rgb[3]);
// The bytes of a drawing colour at the current pixel depth.
void z_resolve(JIX_LONG color, UCHAR rgb[3]);
// The size of the tiles of the depth floors (gr_z_floor.cpp): narrow, as
// the cells of a noisy surface are.
constexpr int kZTileColumns = 4, kZTileLines = 16;
// The depth floors: the lowest depth stored in each tile of kZTileColumns x
// kZTileLines pixels of the picture, or lower (gr_z_floor.cpp).
class ZFloors {
 public:
  // True when every depth stored in columns x0 .. x1 of lines y0 .. y1
  // (inside the picture) is greater than z.
  bool behind(int x0, int y0, int x1, int y1, float z);
  // The marks of the tiles of line y: the fill sets the mark of tile
  // x / kZTileColumns when it writes the depth of pixel x, and its floor is
  // found again before it is next used.
  UCHAR *marks(int y) { return marks_.data() + static_cast<size_t>(y / kZTileLines) * across_; }

 private:
  friend ZFloors *z_floors();
  friend void z_depth_lowered();
  bool valid_ = false;
  const int16_t *buffer_ = nullptr;  // the depth buffer they were found in
  int width_ = 0, height_ = 0;       // its size in pixels
  int across_ = 0;                   // tiles in a row
  std::vector<int16_t> low_;         // per tile, by rows from the bottom
  std::vector<UCHAR> marks_;         // per tile
};
// The floors of the current depth buffer, found afresh where needed; null
// when there is no depth buffer. They stay valid while only the fill and
// the vectors draw (which only raise depths).
ZFloors *z_floors();
// Tells the depth floors that a stored depth may have been lowered or the
// depth buffer replaced: whatever does either calls it.
void z_depth_lowered();
// A normal z held to [0, 1] for the depth buffer; NaN counts as 0.
template <class T> T z_unit(T z) { return !(z > 0) ? T(0) : (z > 1 ? T(1) : z); }
}  // namespace jix

#endif  // JIX_DGDEVICES_GR_Z_HPP
