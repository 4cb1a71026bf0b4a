// SURFACE and the surface framework: the body shared with SHADE_SURF, the
// default view, the drawing order, and the hidden-line mesh drawn against
// two floating horizons (the highest and the lowest device y drawn so far
// in each of a fixed number of cells across the device).
#include "dgraphics/surface/surface.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/plots/plots.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Both horizon arrays have this many cells, so on a wide device several pixel columns share a
// cell; surface_cell_width gives how many.
constexpr int kCells = JIX_SURFACE_HORIZON_CELLS;
// The horizons' values of a cell never drawn in.
constexpr float kUpperEmpty = -FLT_MAX;
// Finite y values lie inside both empty values, so the first line through an unused cell counts as
// visible on either side. JIX_SurfaceHorizonLine also compares against them exactly, to avoid
// interpolating across an unused cell.
constexpr float kLowerEmpty = FLT_MAX;
// Single-precision degrees to radians.
constexpr float kDegrees = 0.017453292f;
// |T[2]| above this tilts data z out of the screen's vertical plane.
constexpr double kPerspectiveTolerance = 1e-6;

// SHADE_SURF (1) or SURFACE (0): read by the shared body.
int g_shade_surf = 0;

// Frees the converted copies of a grid's arguments.
struct GridScope {
  JIX_GR_GRID grid{};
  GridScope() = default;
  // Copying is disabled because two owners of the same temp pointers would free them twice.
  GridScope(const GridScope &) = delete;
  GridScope &operator=(const GridScope &) = delete;
  ~GridScope() {
    for (JIX_VPTR &t : grid.temp)
      if (t) {
        JIX_Deltmp(t);
        t = nullptr;
      }
  }
};

// Keeps the record's clip box (set aside with clear) and puts it back.
struct ClipAside {
  JIX_GR_ATTR &attr;
  JIX_LONG *saved;
  // With clear false the constructor only remembers the pointer, so code in the scope may install
  // another box; the destructor restores the old one either way.
  ClipAside(JIX_GR_ATTR &a, bool clear) : attr(a), saved(a.clip) {
    if (clear) a.clip = nullptr;
  }
  ClipAside(const ClipAside &) = delete;
  ClipAside &operator=(const ClipAside &) = delete;
  ~ClipAside() { attr.clip = saved; }
};

// A floating value to an integer device coordinate, truncated toward zero
// (kept within the integer range).
JIX_LONG to_int(double v) {
  // A NaN differs from itself. It has to be caught here because clamp would pass it on and its
  // conversion to an integer is undefined.
  if (!(v == v)) return 0;
  return static_cast<JIX_LONG>(std::clamp(v, -2147000064.0, 2147000064.0));
}

// out = m applied to the column (x, y, z, 1).
std::array<double, 4> transform(const double *m, double x, double y, double z) {
  // m is stored row by row. The fourth result is the homogeneous weight, which is left undivided
  // for the caller.
  std::array<double, 4> out{};
  for (int r = 0; r < 4; ++r) out[r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3];
  return out;
}

// c = a b of two 4 x 4 matrices.
void multiply(const double *a, const double *b, double *c) {
  // c must not overlap a or b, since its elements are written while both inputs are still being
  // read.
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) {
      double sum = 0;
      for (int j = 0; j < 4; ++j) sum += a[4 * r + j] * b[4 * j + k];
      c[4 * r + k] = sum;
    }
}

// Whether the first n values (in steps of stride) never increase and are
// not all equal.
bool decreasing(const double *v, JIX_LONG n, JIX_LONG stride) {
  // Remembers that at least one step went down: 5, 5, 3 is decreasing, while 5, 5, 5 and a vector
  // of fewer than two values are not.
  bool strict = false;
  for (JIX_LONG i = 1; i < n; ++i) {
    const double a = v[(i - 1) * stride], b = v[i * stride];
    if (b > a) return false;
    if (b < a) strict = true;
  }
  return strict;
}

// One segment end in integer device units with its depth.
struct End {
  JIX_LONG x, y;
  float z;
};

// Uses the colour and clip box that attr holds at the time. JIX_SurfaceHorizonLine has already
// clipped the ends and sets the box aside before calling this.
void draw(const End &a, const End &b, JIX_GR_ATTR &attr) {
  JIX_GR_POINT from = gr_idevice_point(a.x, a.y, a.z);
  JIX_GR_POINT to = gr_idevice_point(b.x, b.y, b.z);
  JIX_GrDrawLine(&from, &to, &attr, JIX_COORD_IDEVICE, 0);
}

// The mesh drawing of one call: the grid, its device points and the
// horizons.
class Mesh {
 public:
  // Keeps a reference to the grid and a plain pointer to its z values, read as doubles, so the
  // grid must outlive the Mesh.
  explicit Mesh(JIX_GR_GRID &grid)
      : s_(plot_state()), g_(grid), z_(static_cast<const double *>(grid.data[0])), nx_(grid.nx), ny_(grid.ny) {}

  void draw();

 private:
  // One grid point after conversion. When valid is false the coordinates are zero placeholders and
  // must not be drawn.
  struct Device {
    float x, y, z;
    bool valid;
  };

  JIX_PLOT_STATE &s_;
  JIX_GR_GRID &g_;
  const double *z_;
  JIX_LONG nx_, ny_;
  std::vector<Device> points_;
  // Each Mesh starts with empty horizons, so nothing drawn by an earlier call hides lines of this
  // one.
  std::vector<float> upper_ = std::vector<float>(kCells, kUpperEmpty);
  std::vector<float> lower_ = std::vector<float>(kCells, kLowerEmpty);
  int cw_ = 1;
  const UCHAR *shades_ = nullptr;
  // Colour pairs: element 0 is for parts above the upper horizon, element 1 for parts below the
  // lower. fixed_ serves skirt base lines and posts, while shade() may replace current_ point by
  // point.
  JIX_LONG fixed_[2] = {0, 0};
  JIX_LONG current_[2] = {0, 0};
  int inner_ = 0, s0_ = 1, s1_ = 1;
  // Attr.clip may point at this array during the drawing, so it is a member and not a local of a
  // helper.
  JIX_LONG clip_box_[4] = {0, 0, 0, 0};

  // The x index varies fastest: with nx_ 4, point (2, 1) is element 6.
  JIX_LONG index(JIX_LONG ix, JIX_LONG iy) const { return iy * nx_ + ix; }
  // Grid position (x index, y index, z) in device units.
  JIX_GR_POINT convert(double ix, double iy, double z) const {
    const double in[4] = {ix, iy, z, 1};
    JIX_GR_POINT out{};
    JIX_GrGridToData(&g_, in, &out, &s_.attr, 1);
    return out;
  }
  JIX_GR_POINT stored(JIX_LONG k) const {
    // The float device point of the scratch block, in double form so that
    // it joins converted points in one segment.
    JIX_GR_POINT p{};
    p.d.x = points_[k].x;
    p.d.y = points_[k].y;
    p.d.z = points_[k].z;
    p.d.w = 1;
    return p;
  }
  // With update false the line is still tested against the horizons but leaves them as they were.
  void line(const JIX_GR_POINT &a, const JIX_GR_POINT &b, bool update, const JIX_LONG *pair) {
    JIX_SurfaceHorizonLine(&a, &b, 1, upper_.data(), lower_.data(), cw_, update ? 1 : 0, pair);
  }
  void stored_line(JIX_LONG a, JIX_LONG b) { line(stored(a), stored(b), true, current_); }
  // Both elements take the shade, so a separate bottom colour has no effect on lines drawn with
  // current_ once shades are given. Without shades the pair set in draw() stays.
  void shade(JIX_LONG k) {
    if (shades_) current_[0] = current_[1] = shades_[k];
  }
  // With X given, a bar spans from its own coordinate to the next one, so the last column and row
  // have no far edge and get no bar.
  bool skipped_lego(JIX_LONG ix, JIX_LONG iy) const { return g_.data[1] && (ix == nx_ - 1 || iy == ny_ - 1); }
  bool point_pass(bool depth);
  void front_skirts(int outer_start);
  void lego_bars(int outer_start);
  void mesh_rows(int outer_start);
};

// Converts the valid points; false when none is valid.
bool Mesh::point_pass(bool depth) {
  // LEGO bars without a given skirt stand on the smallest accepted value. For 5, NaN, 2, 7 the
  // skirt goes 5, 5, 2, 2.
  const bool lego_floor = (s_.surface_flags & JIX_SURFACE_LEGO) && !s_.skirt_given;
  bool any = false;
  points_.assign(static_cast<size_t>(nx_ * ny_), Device{0, 0, 0, false});
  for (JIX_LONG iy = 0; iy < ny_; ++iy)
    for (JIX_LONG ix = 0; ix < nx_; ++ix) {
      const JIX_LONG k = index(ix, iy);
      const double v = z_[k];
      // The limits are inclusive: a value equal to the maximum or minimum is kept.
      if (!std::isfinite(v) || (s_.max_value_given && v > s_.max_value) || (s_.min_value_given && v < s_.min_value))
        continue;
      // The !any test makes the first accepted value replace whatever the skirt held before.
      if (lego_floor && (!any || v < s_.skirt)) s_.skirt = v;
      any = true;
      const JIX_GR_POINT p = convert(static_cast<double>(ix), static_cast<double>(iy), v);
      points_[k] = Device{static_cast<float>(p.d.x), static_cast<float>(p.d.y),
                          depth ? static_cast<float>(p.d.z) : 0.0f, true};
    }
  return any;
}

// Draws the base lines and posts of the two sides that meet at the starting corner. It runs before
// the surface so that the base lines are already in the horizons when farther lines are tested,
// and it needs the valid flags and the final skirt from point_pass.
void Mesh::front_skirts(int outer_start) {
  const bool lego = (s_.surface_flags & JIX_SURFACE_LEGO) != 0;
  const int steps[2] = {s0_, s1_};
  JIX_LONG start[2] = {0, 0};
  start[1 - inner_] = outer_start;
  start[inner_] = steps[inner_] < 0 ? (inner_ == 0 ? nx_ : ny_) - 1 : 0;
  double a[2] = {static_cast<double>(start[0]), static_cast<double>(start[1])};
  // Without X a bar covers index to index + 1, so seen from the high end its front face is one
  // past the last index: with nx_ 4 and step -1, start is 3 but the base line begins at 4.
  if (lego && !g_.data[1]) {
    if (s0_ < 0) a[0] += 1;
    if (s1_ < 0) a[1] += 1;
  }
  const JIX_LONG n[2] = {nx_, ny_};
  for (int d : {1, 0}) {
    // Points span n - 1 intervals, but LEGO bars on plain indices span n. With n 4 the base line
    // covers 3 steps for a mesh and 4 for bars.
    const int e = (lego && !g_.data[1 + d]) ? 0 : -1;
    double b[2] = {a[0], a[1]};
    b[d] += static_cast<double>((n[d] + e) * steps[d]);
    line(convert(a[0], a[1], s_.skirt), convert(b[0], b[1], s_.skirt), true, fixed_);
    for (JIX_LONG t = 0; t < n[d]; ++t) {
      JIX_LONG at[2] = {start[0], start[1]};
      at[d] = start[d] + t * steps[d];
      if (lego && skipped_lego(at[0], at[1])) continue;
      const JIX_LONG k = index(at[0], at[1]);
      if (!points_[k].valid) continue;
      double foot[2] = {a[0], a[1]};
      foot[d] = static_cast<double>(at[d]);
      // Posts do not update the horizons. A post that raised its cell to its top could hide part
      // of a surface edge passing lower through the same cell.
      line(convert(foot[0], foot[1], s_.skirt), convert(foot[0], foot[1], z_[k]), false, fixed_);
    }
  }
}

void Mesh::lego_bars(int outer_start) {
  const int s_inner = inner_ == 0 ? s0_ : s1_, s_outer = inner_ == 0 ? s1_ : s0_;
  const JIX_LONG n_in = inner_ == 0 ? nx_ : ny_, n_out = inner_ == 0 ? ny_ : nx_;
  int perm[4] = {0, 0, 0, 0};
  // Renumbers bar corners as seen from the viewer: bit 0 means farther along the inner dimension,
  // bit 1 farther along the outer one. A negative inner step alone gives 1, 0, 3, 2, so slot 0 is
  // still the nearest base corner.
  for (int k = 0; k < 4; ++k) perm[k] = k ^ (s_inner < 0 ? 1 : 0) ^ (s_outer < 0 ? 2 : 0);
  const JIX_LONG in_start = s_inner < 0 ? n_in - 1 : 0;
  for (JIX_LONG r = 0; r < n_out; ++r) {
    const JIX_LONG outer = outer_start + r * s_outer;
    for (JIX_LONG t = 0; t < n_in; ++t) {
      const JIX_LONG in = in_start + t * s_inner;
      const JIX_LONG ix = inner_ == 0 ? in : outer, iy = inner_ == 0 ? outer : in;
      const JIX_LONG k = index(ix, iy);
      if (!points_[k].valid || skipped_lego(ix, iy)) continue;
      JIX_GR_POINT slot[8] = {};
      for (int i = 0; i < 8; ++i) {
        const double ci = static_cast<double>(in + (i & 1)), co = static_cast<double>(outer + ((i & 2) ? 1 : 0));
        // Slots 0 to 3 are at the skirt and 4 to 7 at the value, in the same corner order, so slot
        // i + 4 lies above slot i.
        const double z = (i & 4) ? z_[k] : s_.skirt;
        slot[(i & 4) + perm[i & 3]] = inner_ == 0 ? convert(ci, co, z) : convert(co, ci, z);
      }
      shade(k);
      // The three nearer uprights come first, then the top edges from near to far. The fourth
      // upright, 3 to 7, and the base edges are left out.
      static constexpr int kEdges[7][2] = {{0, 4}, {1, 5}, {2, 6}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};
      for (const auto &e : kEdges) line(slot[e[0]], slot[e[1]], true, current_);
    }
    if (JIX_BailOut(0)) return;
  }
}

// Goes through the rows from near to far. Each row draws its own segments before the links to the
// next row, because a line can only be hidden by what is already in the horizons.
void Mesh::mesh_rows(int outer_start) {
  const bool skirt = s_.skirt_given != 0, horizontal = (s_.surface_flags & JIX_SURFACE_HORIZONTAL) != 0;
  const int s_inner = inner_ == 0 ? s0_ : s1_, s_outer = inner_ == 0 ? s1_ : s0_;
  const JIX_LONG n_in = inner_ == 0 ? nx_ : ny_, n_out = inner_ == 0 ? ny_ : nx_;
  const JIX_LONG in_stride = inner_ == 0 ? 1 : nx_, out_stride = inner_ == 0 ? nx_ : 1;
  // In_last is the index at the far end of a row: for 5 points and step -1 the row runs from 4 to
  // 0.
  const JIX_LONG in_start = s_inner < 0 ? n_in - 1 : 0, in_last = in_start + (n_in - 1) * s_inner;
  JIX_GR_POINT previous_e{};
  for (JIX_LONG r = 0; r < n_out; ++r) {
    const JIX_LONG outer = outer_start + r * s_outer;
    const JIX_LONG row = outer * out_stride;
    const bool last_row = r == n_out - 1;
    for (JIX_LONG t = 1; t < n_in; ++t) {
      // The strides let one loop serve both orientations. With nx_ 4, rows along y, outer 2 and a
      // positive step, the first segment joins elements 2 and 6.
      const JIX_LONG a = row + (in_start + (t - 1) * s_inner) * in_stride, b = a + s_inner * in_stride;
      if (!points_[a].valid || !points_[b].valid) continue;
      // A segment takes the shade of the end it starts from.
      shade(a);
      stored_line(a, b);
    }
    JIX_GR_POINT e{};
    if (skirt) {
      const double ix = static_cast<double>(inner_ == 0 ? in_last : outer);
      const double iy = static_cast<double>(inner_ == 0 ? outer : in_last);
      // The foot below the row's far end. Joined to the foot of the row before, it builds the base
      // line of the side away from the starting corner, even where the grid point itself is
      // invalid.
      e = convert(ix, iy, s_.skirt);
      const JIX_LONG k = row + in_last * in_stride;
      if (points_[k].valid) line(stored(k), e, true, fixed_);
      // The first row has no earlier foot; previous_e is still zero there.
      if (r > 0) line(e, previous_e, true, fixed_);
    }
    JIX_GR_POINT first_foot{}, last_foot{};
    bool any = false;
    for (JIX_LONG t = 0; t < n_in; ++t) {
      const JIX_LONG in = in_start + t * s_inner;
      const JIX_LONG k = row + in * in_stride;
      if (!points_[k].valid) continue;
      shade(k);
      if (last_row && skirt) {
        const double ix = static_cast<double>(inner_ == 0 ? in : outer);
        const double iy = static_cast<double>(inner_ == 0 ? outer : in);
        // The last row has no row behind it to link to, so with a skirt its points drop to the
        // base instead.
        last_foot = convert(ix, iy, s_.skirt);
        line(stored(k), last_foot, true, current_);
        if (!any) first_foot = last_foot;
        any = true;
      } else if (!last_row && !horizontal) {
        // The index stays inside the grid because this branch excludes the last row.
        const JIX_LONG next = k + s_outer * out_stride;
        if (points_[next].valid) stored_line(k, next);
      }
    }
    if (skirt) {
      previous_e = e;
      // Spans only the first to the last valid point; without one, both feet would still be zero.
      if (last_row && any) line(first_foot, last_foot, true, fixed_);
    }
    if (JIX_BailOut(0)) return;
  }
}

// The order of steps matters: orientation fixes the steps and start indices, the skirt default
// precedes point_pass, which may lower it, and the front skirts precede the bars or rows behind
// them.
void Mesh::draw() {
  JIX_DEVICE *dev = gr_current_device();
  const JIX_DEVICE &view = dev ? *dev : gr_device_view();
  const bool depth = (view.flags & JIX_D_DEPTH) != 0;
  s_.attr.thick = s_.plot.thick;
  s_.attr.linestyle = s_.plot.linestyle;
  int outer_start = 0;
  JIX_SurfaceOrient(&g_, &inner_, &outer_start, &s0_, &s1_);

  // Must last until drawing ends, since shades_ may point into a converted copy held here.
  nrdrv::Temps temps;
  if (s_.shades) {
    if (!(s_.shades->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(s_.shades, MSG_LONGJMP);
    const JIX_VPTR bytes = nrdrv::converted(s_.shades, JIX_TYP_BYTE, temps);
    // Shades are indexed like the grid, so fewer elements would be read past their end; extra ones
    // are ignored.
    if (bytes->value.arr->n_elts < static_cast<JIX_MEMINT>(nx_) * ny_)
      JIX_Message(JIX_M_SHADE_BADSHADES, MSG_LONGJMP);
    shades_ = nrdrv::data<UCHAR>(bytes);
  }
  if (!s_.clip_given) {
    // Clip limits are inclusive, hence the - 1: a width of 640 gives 0 to 639.
    clip_box_[2] = view.x_vsize - 1;
    clip_box_[3] = view.y_vsize - 1;
    s_.attr.clip = clip_box_;
  }
  cw_ = surface_cell_width(view.x_vsize);
  fixed_[0] = s_.plot.color;
  fixed_[1] = s_.bottom_given ? s_.bottom : s_.plot.color;
  current_[0] = fixed_[0];
  current_[1] = fixed_[1];
  if (!s_.skirt_given) s_.skirt = DBL_MAX;

  const bool any = point_pass(depth);
  const bool lego = (s_.surface_flags & JIX_SURFACE_LEGO) != 0;
  // Without a valid value lego bars have no floor.
  if (s_.skirt_given || (lego && any)) front_skirts(outer_start);
  if (lego)
    lego_bars(outer_start);
  else
    mesh_rows(outer_start);
}

// Whether a point's coordinate y lies out of (beyond) horizon h on side j.
bool out(int side, float h, JIX_LONG y) {
  // Touching the horizon counts as visible: with an upper horizon of 100, y 100 is out and 99 is
  // not.
  return side == 0 ? static_cast<float>(y) >= h : static_cast<float>(y) <= h;
}

}  // namespace

int surface_cell_width(JIX_LONG x_vsize) {
  // Rounds up so that the cells cover the full width: 2048 pixels give 1, 2049 give 2. The minimum
  // of 1 keeps the later division by the cell width from dividing by zero.
  return static_cast<int>(std::max<JIX_LONG>(1, (x_vsize + kCells - 1) / kCells));
}

void pro_surface(int argc, JIX_VPTR argv[], char *argk) {
  // The flag keeps its value between calls, so both entries must set it before the shared body
  // reads it.
  g_shade_surf = 0;
  JIX_SurfaceMain(argc, argv, argk);
}

void pro_shade_surf(int argc, JIX_VPTR argv[], char *argk) {
  g_shade_surf = 1;
  plot_state().pixels = 400;
  JIX_SurfaceMain(argc, argv, argk);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_SurfaceMain(int argc, JIX_VPTR *argv, char *argk) {
  JIX_PLOT_STATE &s = plot_state();
  const bool shade = g_shade_surf != 0;
  gr_axis(2).type = 0;
  JIX_PlotSetup(JIX_PLOT_SETUP_BEFORE_KEYWORDS, 1, 1);
  // Defaults are set before the keywords are processed, so that given values replace them.
  s.az = 30;
  s.ax = 30;
  if (shade) s.pixels = 400;
  KwFreeScope keywords;
  JIX_VPTR plain[3] = {};
  const int n_args =
      JIX_KWProcessByAddr(argc, argv, argk, JIX_PlotKeywords, plain, JIX_PLOT_KW_SURFACE, &keywords.kw_free);
  // Remembered before the flag is forced on, because only a call without T3D gets the default view
  // built below.
  const bool t3d = s.plot.t3d != 0;
  if (!t3d) s.plot.t3d = 1;
  JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_KEYWORDS, 1, 1);
  GridScope grid;
  JIX_GrGridArgs(n_args, plain, &grid.grid, 0, 1);
  JIX_PlotLayout();
  // The transform is fitted to the axis regions, so it has to follow the layout, and the axes that
  // use it have to follow the transform.
  if (!t3d) JIX_SurfaceTransform();
  JIX_GrSetupAxes3(&grid.grid, 0, &s.attr, shade ? 1 : 0);
  // This element is the share of z in the transformed x. The default view leaves it at 0;
  // otherwise a change in height also moves a point sideways. MSG_RET lets the plot go on.
  if (std::fabs(s.plot.t[2]) > kPerspectiveTolerance) JIX_Message(JIX_M_BAD_PERSPECTIVE, MSG_RET);
  if (!shade) {
    JIX_PlotTitles(1);
    const JIX_LONG code = (s.coord_system & JIX_COORD_NORMAL) ? JIX_COORD_NORMAL : s.coord_system;
    JIX_GrAttrSetClip(static_cast<int>(s.noclip), s.clip_given, s.clip, static_cast<int>(code), &s.attr);
    if (!(s.plot_flags & JIX_PLOT_NODATA)) JIX_SurfaceDrawMesh(&grid.grid);
  } else {
    if (!(s.plot_flags & JIX_PLOT_NODATA)) JIX_ShadeSurfDraw(&grid.grid);
    // For shading, the titles and second axes call come after the surface, so that the image does
    // not cover what they draw.
    JIX_PlotTitles(1);
    JIX_GrSetupAxes3(&grid.grid, 0, &s.attr, 2);
  }
  JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_DRAWING, 1, 1);
}

void JIX_SurfaceTransform(void) {
  JIX_PLOT_STATE &s = plot_state();
  // The angles are converted in place, so each call needs fresh degrees: 30 becomes about 0.5236,
  // and a second call would shrink it again.
  s.az = s.az * kDegrees;
  s.ax = s.ax * kDegrees;
  // Turns data z upright: (x, y, z) becomes (x, z, -y).
  const double t0[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
  const double cz = std::cos(static_cast<double>(s.az)), sz = std::sin(static_cast<double>(s.az));
  const double rz[16] = {cz, 0, sz, 0, 0, 1, 0, 0, -sz, 0, cz, 0, 0, 0, 0, 1};
  const double cx = std::cos(static_cast<double>(s.ax)), sx = std::sin(static_cast<double>(s.ax));
  const double rx[16] = {1, 0, 0, 0, 0, cx, -sx, 0, 0, sx, cx, 0, 0, 0, 0, 1};
  double rzt0[16] = {};
  multiply(rz, t0, rzt0);
  double *t = s.plot.t;
  // The rightmost matrix acts first: upright, then AZ, then AX. The product goes through rzt0
  // because multiply cannot write over its inputs.
  multiply(rx, rzt0, t);

  double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
  for (int c = 0; c < 8; ++c) {
    // The bits of c pick a corner of the unrotated box: c = 5 is high x, low y, z 1.
    const auto p = transform(t, s.axis[0].region[c & 1], s.axis[1].region[(c >> 1) & 1], (c >> 2) & 1);
    for (int r = 0; r < 3; ++r) {
      lo[r] = std::min(lo[r], p[r]);
      hi[r] = std::max(hi[r], p[r]);
    }
  }
  for (int r = 0; r < 3; ++r) {
    // Maps the rotated extent of each axis onto its region. For region 0.1 to 0.9 and extent -0.5
    // to 1.1, g is 0.5 and the added shift 0.35, so -0.5 lands on 0.1 and 1.1 on 0.9. The old
    // offset must be scaled before the shift is added.
    const double g = (s.axis[r].region[1] - s.axis[r].region[0]) / (hi[r] - lo[r]);
    for (int c = 0; c < 4; ++c) t[4 * r + c] *= g;
    t[4 * r + 3] += s.axis[r].region[0] - g * lo[r];
  }
  if (s.surface_flags & JIX_SURFACE_SAVE) std::copy(t, t + 16, JIX_PlotComAddr()->t);
}

void JIX_SurfaceOrient(const JIX_GR_GRID *grid, int *inner, int *outer_start, int *s0, int *s1) {
  const JIX_PLOT_STATE &s = plot_state();
  std::array<double, 3> corner[4] = {};
  for (int c = 0; c < 4; ++c) {
    auto p = transform(grid->matrix, s.axis[0].crange[c & 1], s.axis[1].crange[(c >> 1) & 1], s.axis[2].crange[0]);
    // The perspective division applies only when the weight differs from 1; weight 0 has no finite
    // point and ends the call.
    if (p[3] != 1) {
      if (p[3] == 0) JIX_Message(JIX_M_BAD_PERSPECTIVE, MSG_LONGJMP);
      for (int r = 0; r < 3; ++r) p[r] /= p[3];
    }
    corner[c] = {p[0], p[1], p[2]};
  }
  // Larger z is nearer. The strict test while counting down lets the higher corner number win
  // ties, so four equal depths give 3.
  int n = 3;
  for (int c = 2; c >= 0; --c)
    if (corner[c][2] > corner[n][2]) n = c;
  // Flipping bit 0 gives the neighbour along x, flipping bit 1 the one along y: from corner 3
  // these are 2 and 1.
  const int c1 = n ^ 1, c2 = n ^ 2;
  auto distance = [&](int a, int b) {
    const double dx = corner[a][0] - corner[b][0], dy = corner[a][1] - corner[b][1],
                 dz = corner[a][2] - corner[b][2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  const double l1 = distance(n, c1), l2 = distance(n, c2);
  const double zn = corner[n][2], z1 = corner[c1][2], z2 = corner[c2][2];
  // Compares the depth of both edges at the same distance from the near corner, that of the
  // shorter edge. With zn 1, z1 0.2 at distance 4 and z2 0.5 at distance 2, the x edge has depth
  // 0.6 there, which beats 0.5, so rows run along x; comparing z1 with z2 directly would choose y.
  // Zero lengths skip the division.
  bool f = false;
  if (l1 == 0 || l2 == 0 || l1 == l2)
    f = z1 <= z2;
  else if (l2 < l1)
    f = zn + l2 * (z1 - zn) / l1 <= z2;
  else
    f = z1 <= zn + l1 * (z2 - zn) / l2;
  *inner = f ? 1 : 0;

  const auto *x = static_cast<const double *>(grid->data[1]);
  const auto *y = static_cast<const double *>(grid->data[2]);
  const bool xrev = x && decreasing(x, grid->nx, 1);
  // A two-dimensional Y is judged by its first column, reached in steps of nx.
  const bool yrev = y && decreasing(y, grid->ny, grid->ndims[2] == 2 ? grid->nx : 1);
  // Indices start from the near end. A reversed axis range and a decreasing vector each flip the
  // step, so together they cancel out.
  int step0 = (n & 1) ? -1 : 1, step1 = (n & 2) ? -1 : 1;
  if (s.axis[0].crange[0] > s.axis[0].crange[1]) step0 = -step0;
  if (xrev) step0 = -step0;
  if (s.axis[1].crange[0] > s.axis[1].crange[1]) step1 = -step1;
  if (yrev) step1 = -step1;
  *s0 = step0;
  *s1 = step1;
  // The outer dimension is the one the rows do not run along.
  const JIX_LONG n_outer = f ? grid->nx : grid->ny;
  const int outer_step = f ? step0 : step1;
  *outer_start = outer_step < 0 ? static_cast<int>(n_outer - 1) : 0;
}

void JIX_SurfaceDrawMesh(JIX_GR_GRID *grid) {
  // The whole visible area may become the clip box for the mesh only.
  ClipAside keep(plot_state().attr, false);
  Mesh mesh(*grid);
  mesh.draw();
}

// Handles each horizon on its own, walking the cells from left to right. A visible run opens where
// the line leaves the hidden band, and is drawn when it goes back in or the segment ends.
void JIX_SurfaceHorizonLine(const JIX_GR_POINT *p1, const JIX_GR_POINT *p2, int precision, float *upper,
                            float *lower, int cw, int update, const JIX_LONG colors[2]) {
  JIX_PLOT_STATE &s = plot_state();
  JIX_GR_ATTR &attr = s.attr;
  JIX_DEVICE *dev = gr_current_device();
  const bool depth = ((dev ? *dev : gr_device_view()).flags & JIX_D_DEPTH) != 0;
  auto coords = [precision](const JIX_GR_POINT *p, double &x, double &y, double &z) {
    if (precision) {
      x = p->d.x;
      y = p->d.y;
      z = p->d.z;
    } else {
      x = p->f.x;
      y = p->f.y;
      z = p->f.z;
    }
  };
  double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
  coords(p1, x1, y1, z1);
  coords(p2, x2, y2, z2);
  // The walk goes up through the cells, so the left end must come first; all coordinates swap
  // together.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
    std::swap(z1, z2);
  }
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
  End a{to_int(x1 + 0.5), to_int(y1 + 0.5), depth ? static_cast<float>(z1) : 0.0f};
  End b{to_int(x2 + 0.5), to_int(y2 + 0.5), depth ? static_cast<float>(z2) : 0.0f};
  // Clipping comes before the horizon work, so parts outside the box neither draw nor hide
  // anything.
  if (attr.clip) {
    JIX_GR_POINT pa = gr_idevice_point(a.x, a.y, a.z), pb = gr_idevice_point(b.x, b.y, b.z);
    JIX_GR_POINT *from = &pa, *to = &pb;
    if (!JIX_GrClipLine(&from, &to, attr.clip)) return;
    a.x = from->i.x;
    a.y = from->i.y;
    b.x = to->i.x;
    b.y = to->i.y;
  }
  // The depth along the segment, linear in x.
  const double zs = (depth && x2 != x1) ? (z2 - z1) / (x2 - x1) : 0;
  // Based on the ends before clipping, so a shortened segment keeps the right depth at each x.
  const double z0 = z1 - zs * x1;
  auto depth_at = [&](JIX_LONG x) { return depth ? static_cast<float>(z0 + zs * static_cast<double>(x)) : 0.0f; };

  ClipAside aside(attr, true);
  // The clamp keeps the index inside the arrays when no clip box is set and the line leaves the
  // device.
  const JIX_LONG c1 = std::clamp<JIX_LONG>(a.x / cw, 0, kCells - 1);
  const JIX_LONG c2 = std::clamp<JIX_LONG>(b.x / cw, 0, kCells - 1);
  const JIX_LONG k = c2 - c1;
  float slope = 0;
  bool steep = false;
  if (k != 0) {
    // This is the change in y per cell, not per pixel: from (10, 20) to (50, 60) with cw 2 there
    // are 20 cells and a slope of 2.
    slope = static_cast<float>(b.y - a.y) / static_cast<float>(k);
    steep = std::fabs(slope) / static_cast<float>(cw) > 8;
  }
  float *horizons[2] = {upper, lower};
  const float empty[2] = {kUpperEmpty, kLowerEmpty};
  for (int j = 0; j < 2; ++j) {
    if (j == 0 && (s.surface_flags & JIX_SURFACE_LOWER_ONLY)) continue;
    if (j == 1 && (s.surface_flags & JIX_SURFACE_UPPER_ONLY)) continue;
    float *h = horizons[j];
    attr.color = colors[j];
    End start = a;
    JIX_LONG y = a.y;
    float fy = static_cast<float>(a.y);
    bool vis = out(j, h[c1], a.y);
    // Within one cell there is nothing to step through, so both ends are compared with a single
    // horizon height.
    if (k == 0) {
      const float hc = h[c1];
      const bool end_out = j == 0 ? static_cast<float>(b.y) > hc : static_cast<float>(b.y) < hc;
      // The depth where the segment meets the horizon.
      auto z_at_horizon = [&]() {
        if (!depth || b.y == a.y) return a.z;
        return static_cast<float>(a.z +
                                  (hc - static_cast<float>(a.y)) * (b.z - a.z) / static_cast<float>(b.y - a.y));
      };
      // Starts visible and ends hidden: with an upper horizon of 100 and y going from 120 to 80,
      // the part from 120 to 100 is drawn and the horizon becomes 120.
      if (vis && !end_out) {
        const End p{a.x, to_int(hc), z_at_horizon()};
        if (update) h[c1] = static_cast<float>(a.y);
        draw(start, p, attr);
      } else if (!vis && end_out) {
        start.y = to_int(hc);
        start.z = z_at_horizon();
        if (update) h[c1] = static_cast<float>(b.y);
        draw(start, b, attr);
      } else if (vis && end_out) {
        if (update) {
          h[c1] = static_cast<float>(a.y);
          // Both ends are out, so the horizon takes the more extreme of the two.
          if (j == 0 ? static_cast<float>(b.y) > h[c1] : static_cast<float>(b.y) < h[c1])
            h[c1] = static_cast<float>(b.y);
        }
        draw(start, b, attr);
      }
      continue;
    }
    for (JIX_LONG i = c1 + 1; i <= c2; ++i) {
      const JIX_LONG y_prev = y;
      fy += slope;
      y = to_int(fy + 0.5);
      const bool v = out(j, h[i], y);
      if (v != vis && v) {
        // The line comes into view between two cells; the cell where it lies closer to the horizon
        // supplies the starting x.
        const double d1 = h[i - 1] - (static_cast<float>(y) - slope), d2 = h[i] - static_cast<float>(y);
        const JIX_LONG cell = std::fabs(d2) <= std::fabs(d1) ? i : i - 1;
        start.x = cell * cw;
        // Intersects the line with the horizon between the two cells. For horizon 100 to 104 and y
        // 98 to 108 this is -6, and the crossing is -608 / -6, truncated to 101.
        const double denominator = (static_cast<double>(h[i]) - h[i - 1]) - static_cast<double>(y - y_prev);
        if (h[i] != empty[j] && h[i - 1] != empty[j] && denominator != 0)
          start.y = to_int((static_cast<double>(y_prev) * h[i] - static_cast<double>(y) * h[i - 1]) / denominator);
        else
          start.y = to_int(h[cell]);
      } else if (v != vis) {
        const JIX_LONG px = i * cw;
        // On a steep line, y may already be far past the horizon in this cell, so the run stops at
        // the horizon height instead.
        const End p{px, steep ? to_int(h[i]) : y, depth_at(px)};
        start.z = depth_at(start.x);
        draw(start, p, attr);
      }
      vis = v;
      // Written only after the visibility test and crossing have used the old height.
      if (v && update) h[i] = static_cast<float>(y);
    }
    // A run still open at the end goes to the exact segment end, not to a cell boundary.
    if (vis) {
      start.z = depth_at(start.x);
      End end = b;
      end.z = depth_at(b.x);
      draw(start, end, attr);
    }
  }
}

}  // extern "C"
