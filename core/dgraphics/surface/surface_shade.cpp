// SHADE_SURF: the surface of a grid as a light-source shaded picture. The
// grid is walked row by row from the nearest edge of the plot box, holding
// three rows of vertices at a time: each vertex is shaded from the average
// normal of the cells around it, and each cell is drawn as two triangles,
// front to back, into an image whose columns remember the rows already
// painted (so nearer cells hide farther ones without a depth buffer), or
// handed to a device that keeps depth.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/surface/polyshad.hpp"
#include "dgraphics/surface/surface.hpp"
#include "dgraphics/raster/tv.hpp"
#include "math/nr_driv.hpp"

namespace jix {
namespace {

using nrdrv::Temps;

// A shade handed to a depth device: the grey of the shade.
constexpr JIX_LONG kGrey = 65793;

// A floating value truncated toward zero, held to the int32 range (NaN 0).
JIX_LONG truncated(double v) { return gr_int_held(v); }

bool valid_value(double v, const JIX_PLOT_STATE &s) {
  return std::isfinite(v) && !(s.max_value_given && v > s.max_value) && !(s.min_value_given && v < s.min_value);
}

// Grid position (x index, y index, z) to device coordinates, in double.
std::array<double, 3> to_device(const JIX_GR_GRID *grid, double ix, double iy, double z) {
  const double in[4] = {ix, iy, z, 1};
  JIX_GR_POINT out{};
  JIX_GrGridToData(grid, in, &out, &plot_state().attr, 1);
  if (grid->precision) return {out.d.x, out.d.y, out.d.z};
  return {out.f.x, out.f.y, out.f.z};
}

// !ORDER set to 0 while the image is shown, and put back however TV ends.
class OrderZero {
 public:
  OrderZero() : saved_(gr_order()) { gr_order() = 0; }
  OrderZero(const OrderZero &) = delete;
  OrderZero &operator=(const OrderZero &) = delete;
  ~OrderZero() { gr_order() = saved_; }

 private:
  JIX_LONG saved_;
};

// Shows the image with TV at device position (x0, y0), stretched to xsize x
// ysize device units.
void show_image(JIX_VPTR image, JIX_LONG x0, JIX_LONG y0, JIX_LONG xsize, JIX_LONG ysize) {
  Temps temps;
  JIX_VPTR argv[5] = {image, temps.own(JIX_GettmpLong(x0)), temps.own(JIX_GettmpLong(y0)),
                      temps.own(JIX_GettmpLong(xsize)), temps.own(JIX_GettmpLong(ysize))};
  // One entry per argument: three positional, then the two keywords.
  static char kKeywords[] = "\0\0\0XSIZE\0YSIZE";
  OrderZero order;
  pro_tv(5, argv, kKeywords);
}

// One edge of a triangle crossing the image columns xs .. xe.
struct Edge {
  double x, y, s;  // its left end
  double dy, ds;   // per column
  JIX_LONG xs, xe;
  double y_at(JIX_LONG col) const { return y + (static_cast<double>(col) - x) * dy; }
  double s_at(JIX_LONG col) const { return s + (static_cast<double>(col) - x) * ds; }
};

// The edge p - q when its ends differ in x and it crosses a column of the
// image.
bool make_edge(const JIX_SHADE_SURF_VERTEX &p, const JIX_SHADE_SURF_VERTEX &q, const JIX_SHADE_SURF_IMAGE &im,
               Edge &e) {
  if (p.x == q.x) return false;
  const JIX_SHADE_SURF_VERTEX &l = p.x < q.x ? p : q, &r = p.x < q.x ? q : p;
  const double dx = static_cast<double>(r.x) - l.x;
  e = Edge{l.x,
           l.y,
           l.shade,
           (static_cast<double>(r.y) - l.y) / dx,
           (static_cast<double>(r.shade) - l.shade) / dx,
           std::max(im.x0, truncated(std::ceil(l.x))),
           std::min(im.x0 + im.width - 1, truncated(r.x))};
  return e.xs <= e.xe;
}

// Paints the part of the column span lower .. upper that the column has not
// painted yet.
void paint_column(JIX_SHADE_SURF_IMAGE &im, JIX_LONG col, const Edge &lower, const Edge &upper) {
  const double yl = lower.y_at(col), yu = upper.y_at(col);
  if (!(yu - yl > 0)) return;
  const double sl = lower.s_at(col), ds = (upper.s_at(col) - sl) / (yu - yl);
  const JIX_LONG ks = std::max(im.y0, truncated(std::ceil(yl)));
  const JIX_LONG ke = std::min(im.y0 + im.height - 1, truncated(yu));
  if (ks > ke) return;
  JIX_LONG &lowest = im.lowest[col - im.x0], &highest = im.highest[col - im.x0];
  auto paint = [&](JIX_LONG from, JIX_LONG to) {
    for (JIX_LONG y = from; y <= to; ++y) {
      const double shade = sl + (static_cast<double>(y) - yl) * ds;
      im.pixels[(y - im.y0) * im.width + (col - im.x0)] = static_cast<UCHAR>(truncated(shade) & 0xFF);
    }
  };
  if (ks < lowest) {
    const JIX_LONG end = std::min(ke, lowest - 1);
    paint(ks, end);
    lowest = ks;
    highest = std::max(highest, end);
  }
  if (highest < ke) {
    const JIX_LONG from = std::max(highest + 1, ks);
    highest = ke;
    paint(from, ke);
  }
}

// The buffers of the row walk: three rows of vertices with their validity
// and normal sums (near, far, next) and two rows of cell normals (near-far,
// far-next).
struct RowBuffers {
  explicit RowBuffers(JIX_LONG n) {
    const auto size = static_cast<size_t>(n);
    for (int k = 0; k < 3; ++k) {
      rows[k].assign(size, JIX_SHADE_SURF_VERTEX{0, 0, 0, 0});
      valid[k].assign(size, 0);
      sums[k].assign(size, JIX_SHADE_SURF_NORMAL{{0, 0, 0}, 0});
    }
    for (auto &c : cells) c.assign(size, JIX_SHADE_SURF_NORMAL{{0, 0, 0}, 0});
  }
  void rotate() {
    std::rotate(rows.begin(), rows.begin() + 1, rows.end());
    std::rotate(valid.begin(), valid.begin() + 1, valid.end());
    std::rotate(sums.begin(), sums.begin() + 1, sums.end());
    std::swap(cells[0], cells[1]);
  }
  static void clear(std::vector<JIX_SHADE_SURF_NORMAL> &v) {
    std::fill(v.begin(), v.end(), JIX_SHADE_SURF_NORMAL{{0, 0, 0}, 0});
  }
  std::array<std::vector<JIX_SHADE_SURF_VERTEX>, 3> rows;
  std::array<std::vector<UCHAR>, 3> valid;
  std::array<std::vector<JIX_SHADE_SURF_NORMAL>, 3> sums;
  std::array<std::vector<JIX_SHADE_SURF_NORMAL>, 2> cells;
};

// The walk of one SHADE_SURF call over the grid.
class ShadeWalk {
 public:
  ShadeWalk(JIX_GR_GRID *grid, const JIX_LONG bounds[4]) : grid_(grid) {
    std::copy_n(bounds, 4, bounds_);
    int s0 = 1, s1 = 1;
    JIX_SurfaceOrient(grid, &inner_, &outer_start_, &s0, &s1);
    n_in_ = inner_ == 0 ? grid->nx : grid->ny;
    n_out_ = inner_ == 0 ? grid->ny : grid->nx;
    in_step_ = inner_ == 0 ? s0 : s1;
    out_step_ = inner_ == 0 ? s1 : s0;
    in_start_ = in_step_ < 0 ? n_in_ - 1 : 0;
  }

  // The walk with shades given or computed, drawing with triangle.
  void run(bool shades_given, JIX_SHADE_SURF_TRIANGLE triangle, JIX_SHADE_SURF_IMAGE *image) {
    shades_given_ = shades_given;
    triangle_ = triangle;
    image_ = image;
    RowBuffers b(n_in_);
    for (JIX_LONG k = 0; k < std::min<JIX_LONG>(3, n_out_); ++k) row(b, k, k);
    if (!shades_given_) {
      normals(b, 0);
      for (auto &s : b.sums) RowBuffers::clear(s);
      accumulate(b, 0, 0);
      if (n_out_ > 2) {
        normals(b, 1);
        accumulate(b, 1, 1);
      }
      JIX_ShadeSurfVertexShades(b.sums[0].data(), b.rows[0].data(), n_in_);
      JIX_ShadeSurfVertexShades(b.sums[1].data(), b.rows[1].data(), n_in_);
    }
    for (JIX_LONG k = 0; k <= n_out_ - 2; ++k) {
      if (JIX_BailOut(0)) break;
      draw_cells(b);
      b.rotate();
      if (k <= n_out_ - 4) row(b, 2, k + 3);
      if (shades_given_) continue;
      if (k > n_out_ - 4)
        RowBuffers::clear(b.cells[1]);
      else
        normals(b, 1);
      RowBuffers::clear(b.sums[2]);
      accumulate(b, 1, 1);
      JIX_ShadeSurfVertexShades(b.sums[1].data(), b.rows[1].data(), n_in_);
    }
  }

 private:
  // Row t of the walk into buffer slot.
  void row(RowBuffers &b, int slot, JIX_LONG t) {
    const JIX_LONG outer = outer_start_ + t * out_step_;
    const JIX_LONG index[2] = {inner_ == 0 ? 0 : outer, inner_ == 0 ? outer : 0};
    JIX_ShadeSurfRow(b.rows[slot].data(), n_in_, index, inner_, grid_, bounds_, b.valid[slot].data());
  }
  // Cell normals c between rows c and c + 1.
  void normals(RowBuffers &b, int c) {
    JIX_ShadeSurfCellNormals(b.rows[c].data(), b.rows[c + 1].data(), n_in_, b.cells[c].data(), grid_,
                             b.valid[c].data(), b.valid[c + 1].data());
  }
  // Cell normals c added into the sums of rows row and row + 1.
  void accumulate(RowBuffers &b, int c, int row) {
    JIX_ShadeSurfAccumNormals(b.cells[c].data(), n_in_, b.sums[row].data(), b.sums[row + 1].data());
  }
  // The cells between near and far, from the inner start: each split into
  // two triangles along a diagonal whose ends are valid.
  void draw_cells(RowBuffers &b) {
    const JIX_SHADE_SURF_VERTEX *near_row = b.rows[0].data(), *far_row = b.rows[1].data();
    const UCHAR *nv = b.valid[0].data(), *fv = b.valid[1].data();
    for (JIX_LONG t = 0; t + 1 < n_in_; ++t) {
      const JIX_LONG p = in_start_ + t * in_step_, q = p + in_step_;
      const JIX_SHADE_SURF_VERTEX *a = &near_row[p], *bb = &near_row[q], *c = &far_row[p], *d = &far_row[q];
      if (nv[q] && fv[p]) {
        if (nv[p]) triangle_(a, bb, c, image_);
        if (fv[q]) triangle_(bb, c, d, image_);
      } else if (nv[p] && fv[q]) {
        if (nv[q]) triangle_(a, bb, d, image_);
        if (fv[p]) triangle_(a, c, d, image_);
      }
    }
  }

  JIX_GR_GRID *grid_;
  bool shades_given_ = false;
  JIX_SHADE_SURF_TRIANGLE triangle_ = nullptr;
  JIX_SHADE_SURF_IMAGE *image_ = nullptr;
  JIX_LONG bounds_[4] = {0, 0, 0, 0};
  int inner_ = 0, outer_start_ = 0;
  JIX_LONG n_in_ = 0, n_out_ = 0;
  int in_step_ = 1, out_step_ = 1;
  JIX_LONG in_start_ = 0;
};

// The polyfill record of the depth-device triangles, set up on first use.
struct DepthFill {
  JIX_GR_ATTR attr{};
  JIX_GR_POLY_ATTR poly{};
  float z[3] = {0, 0, 0};
  JIX_LONG colors[3] = {0, 0, 0};
  DepthFill() {
    poly.style = JIX_GR_FILL_VERTEX_COLORS;
    poly.attr = &attr;
    poly.z = z;
    poly.z_double = 0;
    poly.colors = colors;
  }
};

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

void JIX_ShadeSurfDraw(JIX_GR_GRID *grid) {
  JIX_PLOT_STATE &s = plot_state();
  const JIX_DEVICE &dev = gr_device_view();
  if (!dev.pixels) JIX_Message(JIX_M_NOROUTINE, MSG_LONGJMP);
  const bool depth = (dev.flags & JIX_D_DEPTH) != 0;
  JIX_ShadeParamsCurrent();
  JIX_SHADING &shading = shade_current();
  JIX_LONG corner[2] = {0, 0}, size[2] = {0, 0};
  JIX_ShadeSurfExtent(grid, corner, size);
  const JIX_LONG r = grid->reduce;
  const JIX_LONG x0 = corner[0] / r, y0 = corner[1] / r;
  const JIX_LONG bounds[4] = {x0, y0, x0 + size[0] - 1, y0 + size[1] - 1};
  ShadeWalk walk(grid, bounds);

  Temps temps;
  shading.shades = nullptr;
  if (s.shades) {
    if (!(s.shades->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(s.shades, MSG_LONGJMP);
    const JIX_VPTR longs = nrdrv::converted(s.shades, JIX_TYP_LONG, temps);
    if (longs->value.arr->n_elts < static_cast<JIX_MEMINT>(grid->nx) * grid->ny)
      JIX_Message(JIX_M_SHADE_BADSHADES, MSG_LONGJMP);
    shading.mode = JIX_SHADE_MODE_VERTEX;
    shading.shades = nrdrv::data<JIX_LONG>(longs);
  }
  // The shade array lives in temps: the record forgets it however the
  // drawing ends.
  struct Forget {
    JIX_SHADING &shading;
    ~Forget() { shading.shades = nullptr; }
  } forget{shading};
  shading.top = 0;
  JIX_ShadeScaleSetup();

  JIX_VPTR image = nullptr;
  JIX_SHADE_SURF_IMAGE im{};
  std::vector<JIX_LONG> lowest, highest;
  if (!depth) {
    JIX_MEMINT dims[2] = {size[0], size[1]};
    im.pixels = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(JIX_TYP_BYTE, 2, dims, JIX_ARR_FILL_ZERO, &image));
    temps.own(image);
    if (s.plot.background != 0)
      std::fill_n(im.pixels, image->value.arr->n_elts, static_cast<UCHAR>(s.plot.background & 0xFF));
    im.width = size[0];
    im.height = size[1];
    im.x0 = x0;
    im.y0 = y0;
    lowest.assign(static_cast<size_t>(size[0]), y0 + size[1] - 1);
    highest.assign(static_cast<size_t>(size[0]), 0);
    im.lowest = lowest.data();
    im.highest = highest.data();
  }
  walk.run(shading.shades != nullptr, depth ? JIX_ShadeSurfTriangleZ : JIX_ShadeSurfTriangle, &im);
  if (depth) return;
  show_image(image, corner[0], corner[1], r * size[0], r * size[1]);
  if (s.image) JIX_VarCopy(temps.release(image), s.image);
}

void JIX_ShadeSurfExtent(JIX_GR_GRID *grid, JIX_LONG corner[2], JIX_LONG size[2]) {
  const JIX_PLOT_STATE &s = plot_state();
  const JIX_DEVICE &dev = gr_device_view();
  const JIX_LONG vsize[2] = {dev.x_vsize, dev.y_vsize};
  grid->image_scale[0] = vsize[0];
  grid->image_scale[1] = vsize[1];
  grid->reduce = 1;
  if (dev.flags & JIX_D_DEPTH) {
    corner[0] = corner[1] = 0;
    size[0] = vsize[0];
    size[1] = vsize[1];
    return;
  }
  const JIX_AXIS &z_axis = s.axis[2];
  JIX_LONG upper[2] = {0, 0};
  corner[0] = vsize[0];
  corner[1] = vsize[1];
  for (int c = 0; c < 8; ++c) {
    const double ix = (c & 1) ? static_cast<double>(grid->nx - 1) : 0.0;
    const double iy = (c & 2) ? static_cast<double>(grid->ny - 1) : 0.0;
    double z = z_axis.crange[(c & 4) ? 1 : 0];
    if (z_axis.type == 1) z = std::pow(10.0, z);
    const std::array<double, 3> p = to_device(grid, ix, iy, z);
    for (int a = 0; a < 2; ++a) {
      const JIX_LONG v = truncated(p[static_cast<size_t>(a)]);
      if (v < corner[a]) corner[a] = v > 0 ? v : 0;
      if (v > upper[a]) upper[a] = v;
    }
  }
  const bool scalable = (dev.flags & JIX_D_SCALABLE_PIXELS) != 0;
  for (int a = 0; a < 2; ++a) {
    if (!scalable) upper[a] = std::min(upper[a], vsize[a]);
    size[a] = upper[a] - corner[a] + 1;
  }
  if (!scalable) return;
  if (s.pixels < 1) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "PIXELS");
  const JIX_LONG m = std::max(size[0], size[1]);
  if (s.pixels >= m) return;
  const JIX_LONG r = (s.pixels + m - 1) / s.pixels;
  grid->reduce = r;
  // A side shorter than r keeps one pixel.
  for (int a = 0; a < 2; ++a) {
    grid->image_scale[a] = std::max<JIX_LONG>(1, grid->image_scale[a] / r);
    size[a] = std::max<JIX_LONG>(1, size[a] / r);
  }
}

void JIX_ShadeSurfRow(JIX_SHADE_SURF_VERTEX *row, JIX_LONG n, const JIX_LONG index[2], int inner,
                      const JIX_GR_GRID *grid, const JIX_LONG bounds[4], UCHAR *valid) {
  const JIX_PLOT_STATE &s = plot_state();
  const JIX_SHADING &shading = shade_current();
  const JIX_LONG r = grid->reduce;
  JIX_LONG at[2] = {index[0], index[1]};
  for (JIX_LONG k = 0; k < n; ++k) {
    at[inner] = k;
    const JIX_LONG point = at[1] * grid->nx + at[0];
    const double v = grid->precision ? static_cast<const double *>(grid->data[0])[point]
                                     : static_cast<const float *>(grid->data[0])[point];
    JIX_SHADE_SURF_VERTEX &out = row[k];
    out = JIX_SHADE_SURF_VERTEX{0, 0, 0, 0};
    valid[k] = valid_value(v, s) ? 1 : 0;
    if (!valid[k]) continue;
    std::array<double, 3> p = to_device(grid, static_cast<double>(at[0]), static_cast<double>(at[1]), v);
    if (r != 1) {
      p[0] /= static_cast<double>(r);
      p[1] /= static_cast<double>(r);
    }
    if (shading.shades) out.shade = static_cast<float>(shading.shades[point]);
    out.x = static_cast<float>(std::clamp(p[0], static_cast<double>(bounds[0]), static_cast<double>(bounds[2])));
    out.y = static_cast<float>(std::clamp(p[1], static_cast<double>(bounds[1]), static_cast<double>(bounds[3])));
    out.z = static_cast<float>(p[2]);
  }
}

void JIX_ShadeSurfCellNormals(const JIX_SHADE_SURF_VERTEX *near_row, const JIX_SHADE_SURF_VERTEX *far_row,
                              JIX_LONG n, JIX_SHADE_SURF_NORMAL *cells, const JIX_GR_GRID *grid,
                              const UCHAR *near_valid, const UCHAR *far_valid) {
  const float sx = static_cast<float>(grid->image_scale[0]), sy = static_cast<float>(grid->image_scale[1]);
  for (JIX_LONG k = 1; k < n; ++k) {
    const JIX_SHADE_SURF_VERTEX *corner[4] = {&near_row[k - 1], &near_row[k], &far_row[k], &far_row[k - 1]};
    const bool ok[4] = {near_valid[k - 1] != 0, near_valid[k] != 0, far_valid[k] != 0, far_valid[k - 1] != 0};
    float vertices[12] = {};
    JIX_LONG index[4] = {0, 1, 2, 3};
    JIX_LONG count = 0;
    for (int c = 0; c < 4; ++c) {
      if (!ok[c]) continue;
      vertices[3 * count] = corner[c]->x / sx;
      vertices[3 * count + 1] = corner[c]->y / sy;
      vertices[3 * count + 2] = corner[c]->z;
      ++count;
    }
    JIX_SHADE_SURF_NORMAL &cell = cells[k - 1];
    cell = JIX_SHADE_SURF_NORMAL{{0, 0, 0}, 0};
    if (count < 3) continue;
    float normal[3] = {0, 0, 0};
    int degenerate = 1;
    JIX_ShadePolygonNormal(vertices, index, count, 0, normal, &degenerate);
    if (degenerate) continue;
    cell = JIX_SHADE_SURF_NORMAL{{normal[0], normal[1], normal[2]}, 1};
  }
}

void JIX_ShadeSurfAccumNormals(const JIX_SHADE_SURF_NORMAL *cells, JIX_LONG n, JIX_SHADE_SURF_NORMAL *near_sums,
                               JIX_SHADE_SURF_NORMAL *far_sums) {
  for (JIX_LONG k = 1; k < n; ++k) {
    const JIX_SHADE_SURF_NORMAL &cell = cells[k - 1];
    for (JIX_SHADE_SURF_NORMAL *sum : {&near_sums[k - 1], &near_sums[k], &far_sums[k - 1], &far_sums[k]}) {
      for (int a = 0; a < 3; ++a) sum->n[a] += cell.n[a];
      sum->count += cell.count;
    }
  }
}

void JIX_ShadeSurfVertexShades(const JIX_SHADE_SURF_NORMAL *sums, JIX_SHADE_SURF_VERTEX *row, JIX_LONG n) {
  const JIX_SHADING &sh = shade_current();
  for (JIX_LONG k = 0; k < n; ++k) {
    JIX_SHADE_SURF_VERTEX &v = row[k];
    // A vertex none of whose cells gave a normal is drawn unlit.
    if (!(sums[k].count > 0)) {
      v.shade = static_cast<float>(sh.base);
      continue;
    }
    float nv[3] = {sums[k].n[0], sums[k].n[1], sums[k].n[2]};
    const float q = nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2];
    if (q != 1 && q != 0) {
      const double len = std::sqrt(static_cast<double>(q));
      for (float &c : nv) c = static_cast<float>(c / len);
    }
    if (nv[2] < 0)
      for (float &c : nv) c = -c;
    const float d = nv[0] * sh.light[0] + nv[1] * sh.light[1] + nv[2] * sh.light[2];
    JIX_LONG shade = sh.base;
    if (d > 0) {
      const float lit = d * sh.range;
      const double cued = (static_cast<double>(v.z) + 0.5) / 1.5 * static_cast<double>(lit);
      shade =
          static_cast<JIX_LONG>(std::min<JIX_LONG64>(sh.top, static_cast<JIX_LONG64>(truncated(cued)) + sh.base));
    }
    v.shade = static_cast<float>(shade);
  }
}

void JIX_ShadeSurfTriangle(const JIX_SHADE_SURF_VERTEX *a, const JIX_SHADE_SURF_VERTEX *b,
                           const JIX_SHADE_SURF_VERTEX *c, JIX_SHADE_SURF_IMAGE *image) {
  JIX_SHADE_SURF_IMAGE &im = *image;
  Edge edges[3];
  int n = 0;
  const JIX_SHADE_SURF_VERTEX *ends[3][2] = {{c, b}, {b, a}, {a, c}};
  for (const auto &e : ends)
    if (make_edge(*e[0], *e[1], im, edges[n])) ++n;
  if (n < 2) return;
  std::stable_sort(edges, edges + n, [](const Edge &l, const Edge &r) { return l.xs < r.xs; });
  const Edge *lower = &edges[0], *upper = &edges[1];
  const double y0 = lower->y_at(lower->xs), y1 = upper->y_at(upper->xs);
  if (y1 < y0 || (y1 == y0 && upper->dy < lower->dy)) std::swap(lower, upper);
  int next = 2;
  const JIX_LONG last = edges[n - 1].xe;
  for (JIX_LONG col = lower->xs; col <= last; ++col) {
    paint_column(im, col, *lower, *upper);
    bool ended = false;
    for (const Edge **e : {&lower, &upper}) {
      if (col < (*e)->xe) continue;
      if (next < n)
        *e = &edges[next++];
      else
        ended = true;
    }
    if (ended) break;
  }
}

void JIX_ShadeSurfTriangleZ(const JIX_SHADE_SURF_VERTEX *a, const JIX_SHADE_SURF_VERTEX *b,
                            const JIX_SHADE_SURF_VERTEX *c, JIX_SHADE_SURF_IMAGE *) {
  static DepthFill fill;
  JIX_DEVICE &dev = gr_device_view();
  if (!dev.polyfill) JIX_Message(JIX_M_NOROUTINE, MSG_LONGJMP);
  int x[3] = {0, 0, 0}, y[3] = {0, 0, 0};
  const JIX_SHADE_SURF_VERTEX *v[3] = {a, b, c};
  for (int k = 0; k < 3; ++k) {
    x[k] = static_cast<int>(truncated(v[k]->x));
    y[k] = static_cast<int>(truncated(v[k]->y));
    fill.z[k] = v[k]->z;
    fill.colors[k] = truncated(std::clamp(static_cast<double>(v[k]->shade), 0.0, 255.0)) * kGrey;
  }
  dev.polyfill(x, y, 3, &fill.poly);
}

}  // extern "C"
