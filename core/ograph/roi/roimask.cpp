// COMPUTEMASK of the analytic region: the mask set-up shared with the
// region group, the drawing kernels (points, path segments, plane
// crossings, run lists, the symmetric line), the polygon scan loop over the
// edge routines, and the method itself.
#include "ograph/roi/roimask.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "dgraphics/raster/edge.hpp"
#include "ograph/roi/anroi.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "viz/array_work.hpp"

namespace jix {
namespace {

constexpr const char *kRowBufferPurpose = "Scanline Buffer for RLE";
constexpr const char *kCrossingPurpose = "ROI mask crossing list";
constexpr JIX_LONG64 kRunGrowth = 4096;
constexpr int kLocalSortRecords = 20;
constexpr double kPlaneTol = 1e-8;

// Pixel indexes stay far inside int64, so that their differences never
// overflow; NaN goes to the low end.
constexpr double kPixelLimit = 4503599627370496.0;  // 2^52

JIX_LONG64 pixel_of(double coordinate, float centre) {
  const double v = coordinate - static_cast<double>(centre) + 0.5;
  if (!(v >= -kPixelLimit)) return -static_cast<JIX_LONG64>(kPixelLimit);
  if (v > kPixelLimit) return static_cast<JIX_LONG64>(kPixelLimit);
  return static_cast<JIX_LONG64>(v);
}

unsigned char *bytes_of(const JIX_AN_RASTER *m) { return static_cast<unsigned char *>(m->target); }

// Vertex i of v in the mask frame: R (v - origin), or v - origin.
template <class T> void frame_vertex(const T *v, JIX_MEMINT i, const double *r, const double o[3], double out[2]) {
  const double w[3] = {double(v[3 * i]) - o[0], double(v[3 * i + 1]) - o[1], double(v[3 * i + 2]) - o[2]};
  if (!r) {
    out[0] = w[0];
    out[1] = w[1];
    return;
  }
  out[0] = r[0] * w[0] + r[1] * w[1] + r[2] * w[2];
  out[1] = r[3] * w[0] + r[4] * w[1] + r[5] * w[2];
}

// Marks pixel (c, r) of the whole mask (row < 0) or of the row buffer when r
// is the row.
void mark(const JIX_AN_RASTER *m, JIX_LONG64 c, JIX_LONG64 r, JIX_LONG64 row) {
  if (c < 0 || c >= m->width) return;
  if (row < 0) {
    if (r >= 0 && r < m->height) bytes_of(m)[c + r * m->width] = 255;
  } else if (r == row) {
    bytes_of(m)[c] = 255;
  }
}

template <class T>
void mask_points(const T *v, JIX_MEMINT n, const double *r, const double o[3], const JIX_AN_RASTER *m,
                 JIX_LONG64 row) {
  for (JIX_MEMINT i = 0; i < n; ++i) {
    double p[2];
    frame_vertex(v, i, r, o, p);
    mark(m, pixel_of(p[0], m->x_origin), pixel_of(p[1], m->y_origin), row);
  }
}

template <class T>
void mask_path(const T *v, JIX_MEMINT n, const double *r, const double o[3], const JIX_AN_RASTER *m,
               JIX_LONG64 row) {
  const JIX_AN_BOX box{0, 0, m->width - 1, m->height - 1};
  JIX_AN_EDGE edge{};
  double a[2], b[2];
  if (n > 0) frame_vertex(v, 0, r, o, a);
  for (JIX_MEMINT i = 1; i < n; ++i, a[0] = b[0], a[1] = b[1]) {
    frame_vertex(v, i, r, o, b);
    uint16_t flags = 0;
    JIX_anMakeEdge(&edge, 1, 1, static_cast<float>(a[0]), static_cast<float>(a[1]), 0.0f, static_cast<float>(b[0]),
                   static_cast<float>(b[1]), 0.0f, &flags, nullptr, m, nullptr);
    if (flags & JIX_AN_EDGE_DEGENERATE) continue;
    JIX_anDrawEdge(&edge, row >= 0 ? 1 : 0, row, &box, bytes_of(m), nullptr, m);
  }
}

template <class T> int plane_crossing(const T p0[3], const T p1[3], T out[3], double level) {
  const double z0 = p0[2], z1 = p1[2];
  if (!(std::min(z0, z1) <= level && level <= std::max(z0, z1))) return 0;
  const double dz = z1 - z0;
  if (dz == 0) return 0;
  double s = (level - z0) / dz;
  if constexpr (sizeof(T) == sizeof(float)) s = static_cast<float>(s);
  if (s == 0) {
    std::copy(p0, p0 + 3, out);
    return 2;
  }
  if (s == 1) return 3;
  if (!(s > 0 && s < 1)) return 0;
  for (int k = 0; k < 3; ++k) out[k] = static_cast<T>(double(p0[k]) + s * (double(p1[k]) - double(p0[k])));
  return 1;
}

template <class T> void append_point(const T p[3], T **list, JIX_MEMINT *count, JIX_MEMINT *capacity) {
  if (!*list || *capacity < *count + 3) {
    const JIX_MEMINT grown = *list ? 2 * *capacity : 3;
    auto *block =
        static_cast<T *>(JIX_MemAllocMSG_LONGJMP(sizeof(T) * static_cast<size_t>(grown), kCrossingPurpose));
    if (*list) {
      std::memcpy(block, *list, sizeof(T) * static_cast<size_t>(*count));
      JIX_MemFree(*list, kCrossingPurpose, MSG_RET);
    }
    *list = block;
    *capacity = grown;
  }
  std::copy(p, p + 3, *list + *count);
  *count += 3;
}

// The end pixels of a crossing line, kept under MASK_RULE 1 so that only
// the inside of the line is marked.
struct SavedEnd {
  unsigned char *at = nullptr;
  unsigned char value = 0;
  void keep(unsigned char *p) {
    at = p;
    if (p) value = *p;
  }
  void restore() const {
    if (at) *at = value;
  }
};

// A line longer than this many times the mask's size is cut to the mask
// (one pixel around it) before it is drawn, so that a crossing far outside
// costs nothing.
constexpr JIX_LONG64 kLineClipFactor = 4;

// Cuts the segment (x0, y0)-(x1, y1) to [-1, w] x [-1, h]; false when
// nothing of it is left.
bool clip_line(JIX_LONG64 &x0, JIX_LONG64 &y0, JIX_LONG64 &x1, JIX_LONG64 &y1, JIX_LONG64 w, JIX_LONG64 h) {
  double t0 = 0, t1 = 1;
  const double dx = double(x1 - x0), dy = double(y1 - y0);
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {double(x0) + 1, double(w) - double(x0), double(y0) + 1, double(h) - double(y0)};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  const double ax = double(x0), ay = double(y0);
  x0 = std::llround(ax + t0 * dx), y0 = std::llround(ay + t0 * dy);
  x1 = std::llround(ax + t1 * dx), y1 = std::llround(ay + t1 * dy);
  return true;
}

template <class T>
void mask_crossings(const T *list, JIX_MEMINT count, const double o[3], const JIX_AN_RASTER *m, int type,
                    JIX_LONG64 row) {
  const JIX_MEMINT n = count / 3;
  if (n <= 0) return;
  const JIX_LONG64 ox = pixel_of(o[0], m->x_origin), oy = pixel_of(o[1], m->y_origin);
  auto column = [&](JIX_MEMINT j) { return pixel_of(double(list[3 * j]), m->x_origin) - ox; };
  auto line = [&](JIX_MEMINT j) { return pixel_of(double(list[3 * j + 1]), m->y_origin) - oy; };
  if (type != JIX_ANROI_TYPE_POLYGON) {
    for (JIX_MEMINT j = 0; j < n; ++j) mark(m, column(j), line(j), row);
    return;
  }

  // The points of a closed polygon lie along the line where its plane meets
  // the mask plane: they are ordered by their place along that line, taken
  // from the first point towards the point farthest from it (pointing the
  // way rows and columns grow together, whatever the line's direction).
  const double x0 = double(list[0]), y0 = double(list[1]);
  double dir[2] = {0, 0}, far = -1;
  for (JIX_MEMINT j = 1; j < n; ++j) {
    const double ex = double(list[3 * j]) - x0, ey = double(list[3 * j + 1]) - y0;
    if (ex * ex + ey * ey > far) {
      far = ex * ex + ey * ey;
      dir[0] = ex, dir[1] = ey;
    }
  }
  if (dir[0] + dir[1] < 0 || (dir[0] + dir[1] == 0 && dir[0] < 0)) dir[0] = -dir[0], dir[1] = -dir[1];
  JIX_AN_CROSSING_KEY local[kLocalSortRecords];
  JIX_VPTR scratch = nullptr;
  auto *keys = reinterpret_cast<JIX_AN_CROSSING_KEY *>(JIX_GetScratchOnThreshold(
      reinterpret_cast<char *>(local), kLocalSortRecords, n, sizeof(JIX_AN_CROSSING_KEY), &scratch));
  struct Release {
    JIX_VPTR &v;
    ~Release() {
      if (v) JIX_Deltmp(v);
    }
  } release{scratch};
  keys[0] = {0, 0.0};
  for (JIX_MEMINT j = 1; j < n; ++j)
    keys[j] = {3 * j, (double(list[3 * j]) - x0) * dir[0] + (double(list[3 * j + 1]) - y0) * dir[1]};
  std::stable_sort(keys, keys + n, [](const JIX_AN_CROSSING_KEY &a, const JIX_AN_CROSSING_KEY &b) {
    return JIX_anCompareCrossingKeys(&a, &b) < 0;
  });

  const bool keep_ends = m->rule == JIX_AN_RULE_INTERIOR;
  auto pixel_at = [&](JIX_LONG64 c, JIX_LONG64 r) -> unsigned char * {
    if (c < 0 || c >= m->width) return nullptr;
    if (row < 0) return r >= 0 && r < m->height ? bytes_of(m) + c + r * m->width : nullptr;
    return r == row ? bytes_of(m) + c : nullptr;
  };
  JIX_AN_PLOT_MASK whole{bytes_of(m), m->width, m->height};
  JIX_AN_PLOT_LINE one{bytes_of(m), m->width, row};
  const JIX_LONG64 limit = kLineClipFactor * (m->width + m->height);
  for (JIX_MEMINT j = 0; j + 1 < n; j += 2) {
    const JIX_MEMINT a = keys[j].index / 3, b = keys[j + 1].index / 3;
    // Every pair is drawn, also when its first point lies outside the mask,
    // so that the mask shows the same pixels as the run list.
    JIX_LONG64 c0 = column(a), r0 = line(a), c1 = column(b), r1 = line(b);
    SavedEnd ends[2];
    if (keep_ends) {
      ends[0].keep(pixel_at(c0, r0));
      ends[1].keep(pixel_at(c1, r1));
    }
    if ((std::max(std::llabs(c1 - c0), std::llabs(r1 - r0)) <= limit ||
         clip_line(c0, r0, c1, r1, m->width, m->height)))
      JIX_anDoubleStepLine(c0, r0, c1, r1, row < 0 ? JIX_anPlotMaskPixel : JIX_anPlotLinePixel,
                           row < 0 ? static_cast<void *>(&whole) : static_cast<void *>(&one));
    ends[1].restore();
    ends[0].restore();
  }
}

// An edge list freed when it goes.
struct EdgeList {
  JIX_AN_EDGE *head = nullptr;
  EdgeList() = default;
  EdgeList(const EdgeList &) = delete;
  EdgeList &operator=(const EdgeList &) = delete;
  ~EdgeList() { free(); }
  void free() { edge::free_list(&head); }
};

const JIX_KW_ARR_DESC kDimensionsDesc = {JIX_KW_OFFSET(RoiMaskKw, dimensions), 2, 2,
                                         JIX_KW_OFFSET(RoiMaskKw, n_dimensions)};
const JIX_KW_ARR_DESC kLocationDesc = {JIX_KW_OFFSET(RoiMaskKw, location), 2, 3,
                                       JIX_KW_OFFSET(RoiMaskKw, n_location)};
const JIX_KW_ARR_DESC kPixelCenterDesc = {JIX_KW_OFFSET(RoiMaskKw, pixel_center), 2, 2,
                                          JIX_KW_OFFSET(RoiMaskKw, n_pixel_center)};
const JIX_KW_ARR_DESC kPlaneNormalDesc = {JIX_KW_OFFSET(RoiMaskKw, plane_normal), 3, 3,
                                          JIX_KW_OFFSET(RoiMaskKw, n_plane_normal)};
const JIX_KW_ARR_DESC kPlaneXaxisDesc = {JIX_KW_OFFSET(RoiMaskKw, plane_xaxis), 3, 3,
                                         JIX_KW_OFFSET(RoiMaskKw, n_plane_xaxis)};

template <class T> void *arr(const T &desc) { return const_cast<T *>(&desc); }

}  // namespace

const JIX_KW_ITEM kRoiMaskKeywords[] = {
    {"DIMENSIONS", JIX_TYP_LONG64, 1, JIX_KW_ARRAY, nullptr, arr(kDimensionsDesc)},
    {"INITIALIZE", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(RoiMaskKw, initialize_given),
     JIX_KW_OFFSET(RoiMaskKw, initialize)},
    {"LOCATION", JIX_TYP_DOUBLE, 1, JIX_KW_ARRAY, nullptr, arr(kLocationDesc)},
    {"MASK_IN", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RoiMaskKw, mask_in)},
    {"MASK_RULE", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(RoiMaskKw, mask_rule_given),
     JIX_KW_OFFSET(RoiMaskKw, mask_rule)},
    {"PIXEL_CENTER", JIX_TYP_FLOAT, 1, JIX_KW_ARRAY, nullptr, arr(kPixelCenterDesc)},
    {"PLANE_NORMAL", JIX_TYP_FLOAT, 1, JIX_KW_ARRAY, nullptr, arr(kPlaneNormalDesc)},
    {"PLANE_XAXIS", JIX_TYP_FLOAT, 1, JIX_KW_ARRAY, nullptr, arr(kPlaneXaxisDesc)},
    {"RUN_LENGTH", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RoiMaskKw, run_length)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

RoiMaskTarget::RoiMaskTarget(RoiMaskKw &kw) {
  JIX_VPTR in = kw.mask_in;
  if (in) {
    JIX_VarEnsureSimple(in);
    if (!(in->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(in, MSG_LONGJMP);
    if (in->value.arr->n_dim != 2) JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, 2, "MASK_IN");
  }
  if (kw.n_location >= 2) {
    location[0] = kw.location[0];
    location[1] = kw.location[1];
    location[2] = kw.n_location == 3 ? kw.location[2] : 0.0;
  }
  JIX_MEMINT dims[2] = {100, 100};
  if (in) {
    dims[0] = in->value.arr->dim[0];
    dims[1] = in->value.arr->dim[1];
  } else if (kw.n_dimensions == 2) {
    dims[0] = kw.dimensions[0];
    dims[1] = kw.dimensions[1];
    // Refused in both modes as the mask array would be: the run-length
    // buffer is sized from the width too.
    JIX_MEMINT n_elts = 0, len = 0;
    JIX_ArrayCheckDims(2, dims, 1, &n_elts, &len);
  }
  box = JIX_AN_BOX{0, 0, dims[0] - 1, dims[1] - 1};
  const JIX_LONG initialize = kw.initialize_given ? kw.initialize : (in ? -1 : 0);
  const JIX_LONG rule = kw.mask_rule_given ? kw.mask_rule : JIX_AN_RULE_BOTH;

  run_length = kw.run_length != 0;
  // A run starts at a pixel index held in a ULONG: larger masks would give
  // wrapped indices.
  if (run_length && static_cast<unsigned __int128>(dims[0]) * static_cast<unsigned __int128>(dims[1]) >
                        static_cast<unsigned __int128>(std::numeric_limits<JIX_ULONG>::max()) + 1)
    JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "DIMENSIONS");
  unsigned char *target = nullptr;
  if (run_length) {
    rle.data =
        reinterpret_cast<JIX_ULONG *>(JIX_MakeTempVector(JIX_TYP_ULONG, kRunGrowth, JIX_ARR_FILL_NONE, &rle.var));
    rle.capacity = kRunGrowth;
    row_buffer =
        static_cast<unsigned char *>(JIX_MemAllocMSG_LONGJMP(static_cast<size_t>(dims[0]), kRowBufferPurpose));
    std::memset(row_buffer, 0, static_cast<size_t>(dims[0]));
    target = row_buffer;
  } else if (in) {
    JIX_VPTR conv = JIX_VarTypeConvert(in, JIX_TYP_BYTE);
    if (conv == in && (in->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY))) {
      // An expression or a constant is not drawn into: its copy is.
      auto *data = JIX_MakeTempArray(JIX_TYP_BYTE, 2, dims, JIX_ARR_FILL_NONE, &conv);
      std::memcpy(data, in->value.arr->data, static_cast<size_t>(dims[0] * dims[1]));
    }
    mask_ = conv;
    own_mask_ = conv != in;
    target = mask_->value.arr->data;
    if (initialize == 0) std::memset(target, 0, static_cast<size_t>(dims[0] * dims[1]));
  } else {
    target = reinterpret_cast<unsigned char *>(JIX_MakeTempArray(JIX_TYP_BYTE, 2, dims, JIX_ARR_FILL_ZERO, &mask_));
    own_mask_ = true;
  }

  const double pc[2] = {kw.n_pixel_center ? kw.pixel_center[0] : 0.0f,
                        kw.n_pixel_center ? kw.pixel_center[1] : 0.0f};
  normal[2] = 1.0;
  if (kw.n_plane_normal == 3) {
    for (int k = 0; k < 3; ++k) normal[k] = kw.plane_normal[k];
    const double len2 = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
    if (len2 > 0 && len2 != 1.0)
      for (double &c : normal) c /= std::sqrt(len2);
  }
  d = -(location[0] * normal[0] + location[1] * normal[1] + location[2] * normal[2]);
  JIX_anPlaneRotation(normal, rotation);
  for (int k = 0; k < 3; ++k) {
    neg_location[k] = -location[k];
    rotated_origin[k] = rotation[3 * k] * location[0] + rotation[3 * k + 1] * location[1] +
                        rotation[3 * k + 2] * location[2];
  }
  if (initialize == 1 && !run_length) std::memset(target, 255, static_cast<size_t>(dims[0] * dims[1]));

  raster.width = dims[0];
  raster.height = dims[1];
  raster.target = target;
  raster.boundary = nullptr;
  raster.rule = rule;
  raster.mode = JIX_AN_MODE_MASK;
  raster.x_origin = static_cast<float>(pc[0]);
  raster.y_origin = static_cast<float>(pc[1]);
  raster.single_row = run_length ? 1 : 0;
}

template <class T> void RoiMaskTarget::widen_rows(const T *v, JIX_MEMINT n, RoiRows &rows) const {
  for (JIX_MEMINT i = 0; i < n; ++i) {
    double p[2];
    frame_vertex(v, i, rotation, location, p);
    const JIX_LONG64 k = pixel_of(p[1], raster.y_origin);
    // The edge lists hold single-precision coordinates: far from the origin
    // their rows can lie further off.
    const double spread = std::fabs(p[1]) * 0x1p-21;
    const JIX_LONG64 margin = 2 + (spread < 1e15 ? static_cast<JIX_LONG64>(spread) : JIX_LONG64(1e15));
    rows.first = std::min(rows.first, std::max<JIX_LONG64>(0, k - margin));
    rows.last = std::max(rows.last, std::min(raster.height - 1, k + margin));
  }
}
template void RoiMaskTarget::widen_rows(const float *, JIX_MEMINT, RoiRows &) const;
template void RoiMaskTarget::widen_rows(const double *, JIX_MEMINT, RoiRows &) const;

RoiMaskTarget::~RoiMaskTarget() {
  if (row_buffer) JIX_MemFree(row_buffer, kRowBufferPurpose, MSG_RET);
  if (rle.var) JIX_Deltmp(rle.var);
  if (own_mask_ && mask_) JIX_Deltmp(mask_);
}

bool RoiMaskTarget::in_plane(const double plane[4]) const {
  const double a = plane[0], b = plane[1], c = plane[2], t = normal[0], o = normal[1], m = normal[2];
  if (!(std::fabs(c * o - b * m) < kPlaneTol && std::fabs(a * m - c * t) < kPlaneTol &&
        std::fabs(b * t - a * o) < kPlaneTol))
    return false;
  const bool opposite = std::fabs(a + t) < kPlaneTol && std::fabs(b + o) < kPlaneTol && std::fabs(c + m) < kPlaneTol;
  return std::fabs(opposite ? d + plane[3] : d - plane[3]) < kPlaneTol;
}

JIX_VPTR RoiMaskTarget::result() {
  if (!run_length) {
    own_mask_ = false;
    return mask_;
  }
  if (rle.count == 0) return JIX_GettmpLong(0);
  JIX_VPTR out = nullptr;
  auto *data = reinterpret_cast<JIX_ULONG *>(JIX_MakeTempVector(JIX_TYP_ULONG, rle.count, JIX_ARR_FILL_NONE, &out));
  std::memcpy(data, rle.data, sizeof(JIX_ULONG) * static_cast<size_t>(rle.count));
  return out;
}

RoiByteRow::RoiByteRow(JIX_LONG64 width, const char *purpose) : purpose_(purpose) {
  bytes_ = static_cast<unsigned char *>(JIX_MemAllocMSG_LONGJMP(static_cast<size_t>(width), purpose));
  std::memset(bytes_, 0, static_cast<size_t>(width));
}

RoiByteRow::~RoiByteRow() { JIX_MemFree(bytes_, purpose_, MSG_RET); }

template <class T> void RoiCrossings<T>::clear() {
  if (data) JIX_MemFree(data, kCrossingPurpose, MSG_RET);
  data = nullptr;
  count = capacity = 0;
}
template struct RoiCrossings<float>;
template struct RoiCrossings<double>;

template <class T, class Out>
void roimask_collect_crossings(const T *v, JIX_MEMINT n, int type, const RoiMaskTarget &mask,
                               RoiCrossings<Out> &out) {
  if (n < 2) return;
  const double *r = mask.rotation;
  const double level = mask.rotated_origin[2];
  auto turned = [&](JIX_MEMINT i, T q[3]) {
    for (int k = 0; k < 3; ++k)
      q[k] = static_cast<T>(r[3 * k] * double(v[3 * i]) + r[3 * k + 1] * double(v[3 * i + 1]) +
                            r[3 * k + 2] * double(v[3 * i + 2]));
  };
  auto visit = [&](const T *p, const T *q, bool closing) {
    T x[3];
    const int kind = plane_crossing(p, q, x, level);
    if (kind == 2 || (kind == 1 && type != JIX_ANROI_TYPE_POINTS && (!closing || type == JIX_ANROI_TYPE_POLYGON))) {
      const Out o[3] = {Out(x[0]), Out(x[1]), Out(x[2])};
      append_point(o, &out.data, &out.count, &out.capacity);
    }
  };
  T first[3], prev[3], cur[3];
  turned(0, first);
  std::copy(first, first + 3, prev);
  for (JIX_MEMINT i = 1; i < n; ++i) {
    turned(i, cur);
    visit(prev, cur, false);
    std::copy(cur, cur + 3, prev);
  }
  visit(prev, first, true);
}
template void roimask_collect_crossings(const float *, JIX_MEMINT, int, const RoiMaskTarget &,
                                        RoiCrossings<float> &);
template void roimask_collect_crossings(const float *, JIX_MEMINT, int, const RoiMaskTarget &,
                                        RoiCrossings<double> &);
template void roimask_collect_crossings(const double *, JIX_MEMINT, int, const RoiMaskTarget &,
                                        RoiCrossings<double> &);

namespace {

// An edge of the pending lists with its first and last row.
struct ListedEdge {
  JIX_AN_EDGE *e;
  JIX_LONG64 y_top, y_bot;
};

// The scan row by row with the active edges in the active list's order,
// for edges of several parts (or hole flags), whose order within a column
// the fill reads.
void scan_rows(JIX_AN_EDGE **pending, size_t n_pending, RoiMaskTarget &mask, JIX_LONG64 first, JIX_LONG64 last,
               bool alike) {
  const JIX_AN_RASTER *r = &mask.raster;
  const JIX_AN_BOX *box = &mask.box;
  unsigned char *base = bytes_of(r);
  // Where outlines go on row k: nowhere under MASK_RULE 1, else that row of
  // the mask or the row buffer.
  auto outline = [&](JIX_LONG64 k) -> unsigned char * {
    if (r->rule == JIX_AN_RULE_INTERIOR) return nullptr;
    return mask.run_length ? base : base + k * r->width;
  };
  edge::ActiveTable active(box->x0, box->x1 - box->x0 + 1, alike);
  edge::EdgeVector horizontal, ended;
  auto draw = [&](JIX_AN_EDGE *e, JIX_LONG64 k) { JIX_anDrawEdge(e, 1, k, box, outline(k), r->boundary, r); };
  auto draw_ended = [&](JIX_LONG64 k) {
    for (JIX_AN_EDGE *e : ended.edges()) draw(e, k);
  };
  for (JIX_LONG64 k = first; k <= last; ++k) {
    if (k > first) active.set_x(k, r);
    for (size_t i = 0; i < n_pending; ++i) {
      while (JIX_AN_EDGE *e = pending[i]) {
        if (e->y_top > k) break;
        pending[i] = e->next;
        if (e->flags & (JIX_AN_EDGE_HORIZ_RL | JIX_AN_EDGE_HORIZ_LR | JIX_AN_EDGE_DEGENERATE))
          horizontal.push(e);
        else
          active.add(e, k, r);
      }
    }
    active.sort();
    if (k == first) {
      // Edges that end above the first row go; those ending on it are
      // drawn on it once.
      active.remove_if([&](const JIX_AN_EDGE *e) { return e->y_bot <= k; },
                       [&](JIX_AN_EDGE *e) {
                         if (e->y_bot == k)
                           ended.push(e);
                         else
                           edge::free_edge(e);
                       });
      draw_ended(k);
      ended.clear();
    }
    for (size_t i = 0; i < active.size(); ++i) draw(active[i], k);
    // A flat edge is drawn on its own row only.
    for (JIX_AN_EDGE *e : horizontal.edges()) draw(e, k);
    if (r->rule != JIX_AN_RULE_BOUNDARY && !active.empty()) {
      JIX_AN_EDGE *list = active.link();
      JIX_anFillActiveEdges(k, box, &list, r);
    }
    if (r->boundary) std::memset(r->boundary, 0, static_cast<size_t>(r->width));
    mask.encode_row(k);
    active.remove_if([&](const JIX_AN_EDGE *e) { return e->y_bot == k + 1; },
                     [&](JIX_AN_EDGE *e) { ended.push(e); });
    // Edges that end on the next row are drawn there, when it is scanned.
    if (k + 1 <= last) draw_ended(k + 1);
    ended.clear();
    horizontal.clear();
  }
}

// Rows scanned together by the band scan: enough that an edge is visited
// once for many rows, few enough that their column cells, boundary rows
// and (in run-length mode) rows stay in the near caches, and that the rows
// of a region make a few bands for each thread that shares them.
JIX_LONG64 band_rows(JIX_LONG64 width, JIX_LONG64 rows, int parts) {
  const JIX_LONG64 per_row = (width + 2) + 2 * width;
  const JIX_LONG64 cached = std::clamp<JIX_LONG64>((JIX_LONG64{1} << 20) / std::max<JIX_LONG64>(per_row, 1), 1, 256);
  if (parts <= 1) return cached;
  const JIX_LONG64 shared = (rows + 2 * parts - 1) / (2 * JIX_LONG64{parts});
  return std::clamp<JIX_LONG64>(shared, std::min<JIX_LONG64>(8, cached), cached);
}

// What the fill of a row needs to know of the edges in one column, in a
// byte: whether their number is odd, not 0, at least 2.
constexpr unsigned char kOdd = 1, kSome = 2, kTwo = 4;

// One more edge in a column.
inline unsigned char counted(unsigned char cell) {
  return static_cast<unsigned char>((cell ^ kOdd) | kSome | ((cell & kSome) << 1));
}

// The fill of a row whose active edges are alike to JIX_anFillActiveEdges
// (one part, one hole flag): it fills from the first edge to the second,
// the third to the fourth, and so on in column order, ends included, an odd
// last edge alone. From the edges in each column (cells[0] left of the
// row, cells[c + 1] in column c, cells[width + 1] right of it, as counted)
// a column is filled when an odd number of edges lies left of it and a
// closing edge still follows (some edge lies in it or right of it), or
// when an opening edge lies in it (and another edge in it or right of it).
// Pixels that boundary marks (given when the fill skips them) are left
// alone. A row without edges is left as it is.
void fill_counted_row(const unsigned char *cells, JIX_LONG64 width, unsigned char *row,
                      const unsigned char *boundary, unsigned char value) {
  // The cells of the last edge and of the last but one.
  auto i = static_cast<std::ptrdiff_t>(width) + 1;
  while (i >= 0 && !cells[i]) --i;
  if (i < 0) return;
  const std::ptrdiff_t last = i;
  if (!(cells[i] & kTwo))
    for (--i; i >= 0 && !cells[i];) --i;
  const std::ptrdiff_t second = i;  // -1: none
  bool odd = cells[0] & kOdd;
  for (JIX_LONG64 c = 0; c < width; ++c) {
    const unsigned char here = cells[c + 1];
    const bool inside = (odd && c + 1 <= last) || ((here & kSome) && c + 1 <= second);
    odd ^= (here & kOdd) != 0;
    if (inside && !(boundary && boundary[c])) row[c] = value;
  }
}

// The scan in bands of rows, for edges alike to the fill. What a row gets
// is what the row-by-row scan gives it: the pixels of every edge reaching
// the row (a flat edge on its own row only), then the fill between the
// sloped edges that go on below it, skipping the row's edge pixels where
// the rule asks; each edge is visited once per band. Bands write only rows
// of their own and read the edges alone, so they run on the pool's threads,
// each taking the next band left; a row comes out the same whichever thread
// scans it. Run lists are appended on the calling thread, band after band
// in row order, from rows kept for a round of bands.
void scan_bands(const std::vector<ListedEdge> &listed, size_t n_pending, RoiMaskTarget &mask, JIX_LONG64 first,
                JIX_LONG64 last, bool hole) {
  const JIX_AN_RASTER *r = &mask.raster;
  const JIX_AN_BOX *box = &mask.box;
  const JIX_LONG64 width = r->width;
  const auto w = static_cast<size_t>(width);
  const auto stride = w + 2;
  constexpr uint16_t kFlat = JIX_AN_EDGE_HORIZ_RL | JIX_AN_EDGE_HORIZ_LR | JIX_AN_EDGE_DEGENERATE;

  // The edges listed that reach the rows scanned are the edges of the
  // scan, with those rows (within the rows scanned) side by side, in the
  // order of their first rows. The caller holds them all.
  struct Span {
    JIX_LONG64 top, bot;
  };
  std::vector<Span> spans;
  std::vector<JIX_AN_EDGE *> edges;
  uint64_t crossings = 0;
  for (const ListedEdge &l : listed) {
    if (l.y_top > last || l.y_bot < first) continue;
    edges.push_back(l.e);
    spans.push_back({std::max(l.y_top, first), std::min(l.y_bot, last)});
    crossings += static_cast<uint64_t>(spans.back().bot - spans.back().top + 1);
  }
  if (edges.empty()) return;
  std::vector<uint32_t> order(edges.size());
  for (size_t j = 0; j < order.size(); ++j) order[j] = static_cast<uint32_t>(j);
  if (n_pending > 1)
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return spans[a].top < spans[b].top; });

  const JIX_LONG64 n_rows = last - first + 1;
  // A crossing costs about as much as copying a few dozen bytes.
  int parts = pool_parts(static_cast<JIX_MEMINT>(std::min<uint64_t>(crossings, uint64_t{1} << 60)), 32);
  // What drawing each edge needs, worked out once for all its bands.
  std::vector<edge::SlopedGeometry> geometry(edges.size());
  run_parts(parts, static_cast<JIX_MEMINT>(edges.size()), [&](int, JIX_MEMINT from, JIX_MEMINT to) {
    for (auto j = static_cast<size_t>(from); j < static_cast<size_t>(to); ++j)
      geometry[j] = edge::SlopedGeometry(edges[j]);
  });
  const JIX_LONG64 band = band_rows(width, n_rows, parts);
  const auto n_bands = static_cast<size_t>((n_rows + band - 1) / band);
  parts = static_cast<int>(std::min<size_t>(static_cast<size_t>(parts), n_bands));

  // What one thread works in.
  struct Work {
    std::vector<unsigned char> cells;
    std::vector<JIX_LONG64> columns;
    std::vector<unsigned char> boundary;
    std::vector<uint32_t> pending;  // the edges of the group of bands being scanned
    std::vector<uint32_t> live;     // of them, those reaching the band being scanned
  };
  const auto nband = static_cast<size_t>(band);
  std::vector<Work> work(static_cast<size_t>(parts));
  for (Work &wk : work) {
    wk.cells.resize(nband * stride);
    wk.columns.resize(nband);
    wk.boundary.resize(r->boundary ? nband * w : 0);
  }
  // In run-length mode the rows of a round of bands, two per thread, in
  // at most 16 MiB unless one band takes more.
  const size_t round = mask.run_length
                           ? std::clamp<size_t>((size_t{16} << 20) / (nband * w), 1, 2 * static_cast<size_t>(parts))
                           : n_bands;
  std::vector<unsigned char> rows(mask.run_length ? std::min(round, n_bands) * nband * w : 0);
  unsigned char *base = bytes_of(r);
  const bool filling = r->rule != JIX_AN_RULE_BOUNDARY;
  const bool skip_boundary = r->rule == JIX_AN_RULE_INTERIOR || hole;
  const unsigned char value = hole ? 0 : 255;

  // Scans band b; in run-length mode its rows go to slot `slot` of rows.
  auto scan_band = [&](size_t b, size_t slot, Work &wk) {
    const JIX_LONG64 b0 = first + static_cast<JIX_LONG64>(b) * band;
    const JIX_LONG64 b1 = std::min(last, b0 + band - 1);
    const auto nb = static_cast<size_t>(b1 - b0 + 1);
    unsigned char *band_rows_at = mask.run_length ? rows.data() + slot * nband * w : nullptr;
    // The mask row (or band row) of row k, and its boundary row.
    auto target = [&](JIX_LONG64 k) {
      return band_rows_at ? band_rows_at + static_cast<size_t>(k - b0) * w : base + k * width;
    };
    auto bound = [&](JIX_LONG64 k) -> unsigned char * {
      return wk.boundary.empty() ? nullptr : wk.boundary.data() + static_cast<size_t>(k - b0) * w;
    };
    unsigned char *cells = wk.cells.data();
    JIX_LONG64 *columns = wk.columns.data();
    std::memset(cells, 0, nb * stride);
    unsigned char *outline = r->rule == JIX_AN_RULE_INTERIOR ? nullptr : target(b0);
    const std::ptrdiff_t outline_stride = band_rows_at ? static_cast<std::ptrdiff_t>(w) : width;
    const uint32_t *mine = wk.live.data(), *mine_end = mine + wk.live.size();
    for (const uint32_t *p = mine; p < mine_end; ++p) {
      // The edges lie apart in memory: the next ones are fetched meanwhile.
      if (p + 8 < mine_end) {
        __builtin_prefetch(edges[p[8]]);
        __builtin_prefetch(&geometry[p[8]]);
      }
      JIX_AN_EDGE *e = edges[*p];
      edge::draw_rows(e, b0, b1, box, outline, outline_stride, bound(b0), static_cast<std::ptrdiff_t>(w), r, columns,
                      &geometry[*p]);
      if (!filling || (e->flags & kFlat)) continue;
      // The sloped edge stays active on its rows but the last.
      const JIX_LONG64 lo = std::max(e->y_top, b0), hi = std::min(e->y_bot - 1, b1);
      for (JIX_LONG64 k = lo; k <= hi; ++k) {
        const JIX_LONG64 x = columns[static_cast<size_t>(k - b0)];
        const size_t c = x < 0 ? 0 : x >= width ? stride - 1 : static_cast<size_t>(x) + 1;
        unsigned char &cell = cells[static_cast<size_t>(k - b0) * stride + c];
        cell = counted(cell);
      }
    }
    if (filling)
      for (JIX_LONG64 k = b0; k <= b1; ++k) {
        const auto i = static_cast<size_t>(k - b0);
        fill_counted_row(cells + i * stride, width, target(k), skip_boundary ? bound(k) : nullptr, value);
      }
    if (!wk.boundary.empty()) std::fill(wk.boundary.begin(), wk.boundary.end(), 0);
  };

  // In run-length mode the row buffer may already hold marks of the first
  // row (the region group draws its points and paths first): they go into
  // that row's band row, to be drawn over as the row buffer would be.
  if (mask.run_length) {
    std::memcpy(rows.data(), mask.row_buffer, w);
    std::memset(mask.row_buffer, 0, w);
  }
  // Rounds of bands: the edges that reach a round are those carried over
  // from the rounds before and those starting in it; each thread takes the
  // next group of bands of the round left, picks out its edges and scans
  // its bands one by one, dropping the edges that end.
  std::vector<uint32_t> carried, candidates;
  size_t cursor = 0;  // into order: the edges not yet reached
  for (size_t b_from = 0; b_from < n_bands; b_from += round) {
    const size_t b_to = std::min(n_bands, b_from + round);
    const JIX_LONG64 r1 = std::min(last, first + static_cast<JIX_LONG64>(b_to) * band - 1);
    candidates.swap(carried);
    for (; cursor < order.size() && spans[order[cursor]].top <= r1; ++cursor) candidates.push_back(order[cursor]);
    for (Work &wk : work) {
      wk.pending.reserve(candidates.size());
      wk.live.reserve(candidates.size());
    }
    const size_t n_groups = mask.run_length ? b_to - b_from
                                            : std::min(b_to - b_from, 2 * static_cast<size_t>(parts));
    std::atomic<size_t> next{0};
    auto run = [&](int t) {
      Work &wk = work[static_cast<size_t>(t)];
      for (size_t g; (g = next.fetch_add(1, std::memory_order_relaxed)) < n_groups;) {
        const size_t g_from = b_from + (b_to - b_from) * g / n_groups,
                     g_to = b_from + (b_to - b_from) * (g + 1) / n_groups;
        const JIX_LONG64 g0 = first + static_cast<JIX_LONG64>(g_from) * band;
        const JIX_LONG64 g1 = std::min(last, first + static_cast<JIX_LONG64>(g_to) * band - 1);
        // The group's edges (the candidates keep the order of their first
        // rows), each joining the band it starts in.
        std::vector<uint32_t> &mine = wk.pending;
        mine.clear();
        for (uint32_t j : candidates)
          if (spans[j].top <= g1 && spans[j].bot >= g0) mine.push_back(j);
        wk.live.clear();
        size_t taken = 0;
        for (size_t b = g_from; b < g_to; ++b) {
          const JIX_LONG64 b0 = first + static_cast<JIX_LONG64>(b) * band, b1 = std::min(last, b0 + band - 1);
          for (; taken < mine.size() && spans[mine[taken]].top <= b1; ++taken) wk.live.push_back(mine[taken]);
          scan_band(b, b - b_from, wk);
          wk.live.erase(
              std::remove_if(wk.live.begin(), wk.live.end(), [&](uint32_t j) { return spans[j].bot <= b1; }),
              wk.live.end());
        }
      }
    };
    if (parts > 1 && n_groups > 1)
      tpool_for_each(static_cast<int>(std::min<size_t>(static_cast<size_t>(parts), n_groups)), run);
    else
      run(0);
    carried.clear();
    for (uint32_t j : candidates)
      if (spans[j].bot > r1) carried.push_back(j);
    candidates.clear();
    if (!mask.run_length) continue;
    for (size_t b = b_from; b < b_to; ++b) {
      const JIX_LONG64 b0 = first + static_cast<JIX_LONG64>(b) * band, b1 = std::min(last, b0 + band - 1);
      unsigned char *slot = rows.data() + (b - b_from) * nband * w;
      for (JIX_LONG64 k = b0; k <= b1; ++k)
        JIX_anROIRunLengthLine(&mask.rle, slot + static_cast<size_t>(k - b0) * w, width, k);
    }
  }
}

}  // namespace

void roimask_scan(JIX_AN_EDGE **pending, size_t n_pending, RoiMaskTarget &mask, JIX_LONG64 first, JIX_LONG64 last) {
  // Every edge still listed is freed however the scan ends.
  struct Pending {
    JIX_AN_EDGE **lists;
    size_t n;
    ~Pending() {
      for (size_t i = 0; i < n; ++i) {
        EdgeList l;
        l.head = lists[i];
        lists[i] = nullptr;
      }
    }
  } pending_guard{pending, n_pending};
  // The fill tells edges apart only by part and hole flag (in mask mode):
  // when all share them, the order of edges in one column does not matter,
  // and the rows can be scanned in bands.
  // The edges are read here once, their rows kept for the band scan (the
  // lists' order is not their order in memory).
  bool alike = mask.raster.mode == JIX_AN_MODE_MASK;
  const JIX_AN_EDGE *model = nullptr;
  std::vector<ListedEdge> listed;
  for (size_t i = 0; i < n_pending && alike; ++i)
    for (JIX_AN_EDGE *e = pending[i]; e && alike; e = e->next) {
      if (!model) model = e;
      alike = e->part == model->part && (e->flags & JIX_AN_EDGE_HOLE) == (model->flags & JIX_AN_EDGE_HOLE);
      listed.push_back({e, e->y_top, e->y_bot});
    }
  if (!model) return;
  // The bands cost a few bytes per column: for a mask much wider than its
  // edges are many, the rows go one by one.
  const auto width = static_cast<uint64_t>(mask.raster.width);
  const auto n_edges = static_cast<uint64_t>(listed.size());
  if (alike && n_edges < (uint64_t{1} << 32) && width <= 64 * n_edges + 65536) {
    // The band scan owns the edges from here.
    std::vector<JIX_AN_EDGE *> all(listed.size());
    for (size_t j = 0; j < listed.size(); ++j) all[j] = listed[j].e;
    edge::EdgeVector held;
    held.adopt(std::move(all));
    for (size_t i = 0; i < n_pending; ++i) pending[i] = nullptr;
    scan_bands(listed, n_pending, mask, first, last, (model->flags & JIX_AN_EDGE_HOLE) != 0);
  } else {
    scan_rows(pending, n_pending, mask, first, last, alike);
  }
}

JIX_VPTR anroi_computemask(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<RoiMaskKw>(argc, argv, argk, kRoiMaskKeywords, 1, 1);
  JIX_ANROI_INSTANCE *roi = nullptr;
  if (!JIX_anROIValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, plain[0]), MSG_RET, &roi) || !roi->data)
    return JIX_GettmpLong(0);
  void *v = JIX_anROIVertices(roi, MSG_RET);
  if (!v) return JIX_GettmpLong(0);

  RoiMaskTarget mask(kw);
  const JIX_MEMINT n = roi->nusedverts;
  const bool dbl = roi->precision != 0;
  const auto *vf = static_cast<const float *>(v);
  const auto *vd = static_cast<const double *>(v);
  if (roi->flags & JIX_ANROI_F_PLANE_STALE) {
    dbl ? JIX_anROIFitPlaneDouble(vd, n, roi->plane) : JIX_anROIFitPlaneFloat(vf, n, roi->plane);
    roi->flags &= ~JIX_ANROI_F_PLANE_STALE;
  }
  // Only the rows the region reaches are scanned: the others stay empty.
  RoiRows rows;
  dbl ? mask.widen_rows(vd, n, rows) : mask.widen_rows(vf, n, rows);
  // Runs the kernel over the whole mask, or row by row into the run list.
  auto each_row = [&](auto kernel) {
    if (!mask.run_length) {
      kernel(-1);
      return;
    }
    for (JIX_LONG64 k = rows.first; k <= rows.last; ++k) {
      kernel(k);
      mask.encode_row(k);
    }
  };

  if (mask.in_plane(roi->plane)) {
    if (roi->type == JIX_ANROI_TYPE_POINTS || roi->type == JIX_ANROI_TYPE_PATH) {
      const bool points = roi->type == JIX_ANROI_TYPE_POINTS;
      each_row([&](JIX_LONG64 row) {
        if (points)
          dbl ? JIX_anROIMaskPointsDouble(vd, n, mask.rotation, mask.location, &mask.raster, row)
              : JIX_anROIMaskPointsFloat(vf, n, mask.rotation, mask.location, &mask.raster, row);
        else
          dbl ? JIX_anROIMaskPathDouble(vd, n, mask.rotation, mask.location, &mask.raster, row)
              : JIX_anROIMaskPathFloat(vf, n, mask.rotation, mask.location, &mask.raster, row);
      });
    } else {
      const bool interior = (roi->flags & JIX_ANROI_F_INTERIOR) != 0;
      const JIX_LONG rule = mask.raster.rule;
      std::unique_ptr<RoiByteRow> boundary;
      if (rule == JIX_AN_RULE_INTERIOR || (rule == JIX_AN_RULE_BOTH && interior)) {
        boundary = std::make_unique<RoiByteRow>(mask.raster.width, kRoiBoundaryPurpose);
        mask.raster.boundary = boundary->get();
      }
      JIX_AN_EDGE *list =
          dbl ? JIX_anPrepEdgeListDouble(0, vd, n, mask.neg_location, mask.rotation, interior ? 1 : 0, &mask.raster)
              : JIX_anPrepEdgeListFloat(0, vf, n, mask.neg_location, mask.rotation, interior ? 1 : 0, &mask.raster);
      if (list) roimask_scan(&list, 1, mask, rows.first, rows.last);
      mask.raster.boundary = nullptr;
    }
  } else {
    auto draw = [&](auto &crossings, auto kernel) {
      if (crossings.count == 0) return;
      each_row([&](JIX_LONG64 row) {
        kernel(crossings.data, crossings.count, mask.rotated_origin, &mask.raster, static_cast<int>(roi->type), row);
      });
    };
    if (dbl) {
      RoiCrossings<double> crossings;
      roimask_collect_crossings(vd, n, static_cast<int>(roi->type), mask, crossings);
      draw(crossings, JIX_anROIMaskCrossingsDouble);
    } else {
      RoiCrossings<float> crossings;
      roimask_collect_crossings(vf, n, static_cast<int>(roi->type), mask, crossings);
      draw(crossings, JIX_anROIMaskCrossingsFloat);
    }
  }
  return mask.result();
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_anROIMaskPointsFloat(const float *v, JIX_MEMINT n, const double *rotation, const double origin[3],
                              const JIX_AN_RASTER *mask, JIX_LONG64 row) {
  mask_points(v, n, rotation, origin, mask, row);
}
void JIX_anROIMaskPointsDouble(const double *v, JIX_MEMINT n, const double *rotation, const double origin[3],
                               const JIX_AN_RASTER *mask, JIX_LONG64 row) {
  mask_points(v, n, rotation, origin, mask, row);
}
void JIX_anROIMaskPathFloat(const float *v, JIX_MEMINT n, const double *rotation, const double origin[3],
                            const JIX_AN_RASTER *mask, JIX_LONG64 row) {
  mask_path(v, n, rotation, origin, mask, row);
}
void JIX_anROIMaskPathDouble(const double *v, JIX_MEMINT n, const double *rotation, const double origin[3],
                             const JIX_AN_RASTER *mask, JIX_LONG64 row) {
  mask_path(v, n, rotation, origin, mask, row);
}

int JIX_anROIPlaneCrossingDouble(const double p0[3], const double p1[3], double out[3], double level) {
  return plane_crossing(p0, p1, out, level);
}
int JIX_anROIPlaneCrossingFloat(const float p0[3], const float p1[3], float out[3], double level) {
  return plane_crossing(p0, p1, out, level);
}

void JIX_anROIAppendPointDouble(const double p[3], double **list, JIX_MEMINT *count, JIX_MEMINT *capacity) {
  append_point(p, list, count, capacity);
}
void JIX_anROIAppendPointFloat(const float p[3], float **list, JIX_MEMINT *count, JIX_MEMINT *capacity) {
  append_point(p, list, count, capacity);
}

void JIX_anROIMaskCrossingsDouble(const double *list, JIX_MEMINT count, const double origin[3],
                                  const JIX_AN_RASTER *mask, int type, JIX_LONG64 row) {
  mask_crossings(list, count, origin, mask, type, row);
}
void JIX_anROIMaskCrossingsFloat(const float *list, JIX_MEMINT count, const double origin[3],
                                 const JIX_AN_RASTER *mask, int type, JIX_LONG64 row) {
  mask_crossings(list, count, origin, mask, type, row);
}

void JIX_anROIRunLengthAppend(JIX_AN_RLE *rle, JIX_ULONG length, JIX_ULONG start) {
  if (rle->count >= rle->capacity) {
    JIX_VPTR grown = nullptr;
    auto *data = reinterpret_cast<JIX_ULONG *>(
        JIX_MakeTempVector(JIX_TYP_ULONG, rle->capacity + kRunGrowth, JIX_ARR_FILL_NONE, &grown));
    std::memcpy(data, rle->data, sizeof(JIX_ULONG) * static_cast<size_t>(rle->count));
    if (rle->var && (rle->var->flags & JIX_VAR_TEMP)) JIX_Deltmp(rle->var);
    rle->var = grown;
    rle->data = data;
    rle->capacity += kRunGrowth;
  }
  rle->data[rle->count++] = length;
  rle->data[rle->count++] = start;
}

void JIX_anROIRunLengthLine(JIX_AN_RLE *rle, unsigned char *row, JIX_LONG64 width, JIX_LONG64 k) {
  for (JIX_LONG64 c = 0; c < width;) {
    if (!row[c]) {
      ++c;
      continue;
    }
    JIX_LONG64 end = c;
    while (end + 1 < width && row[end + 1]) ++end;
    JIX_anROIRunLengthAppend(rle, static_cast<JIX_ULONG>(end - c + 1), static_cast<JIX_ULONG>(k * width + c));
    c = end + 1;
  }
  std::memset(row, 0, static_cast<size_t>(width));
}

void JIX_anDoubleStepLine(JIX_LONG64 x0, JIX_LONG64 y0, JIX_LONG64 x1, JIX_LONG64 y1, JIX_AN_PLOT_FN plot,
                          void *target) {
  const bool swapped = std::llabs(y1 - y0) > std::llabs(x1 - x0);
  if (swapped) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const JIX_LONG64 dx = x1 - x0, ady = std::llabs(y1 - y0), sy = y1 < y0 ? -1 : 1;
  plot(x0, y0, swapped, target);
  if (dx == 0) return;
  plot(x1, y1, swapped, target);
  // From both ends towards the middle: the minor offset at distance i from
  // an end is i * ady / dx rounded, the same from either end, so the line is
  // symmetric.
  for (JIX_LONG64 i = 1; 2 * i <= dx; ++i) {
    const auto off =
        static_cast<JIX_LONG64>((static_cast<__int128>(2 * i) * ady + dx) / (2 * static_cast<__int128>(dx)));
    plot(x0 + i, y0 + sy * off, swapped, target);
    if (x1 - i != x0 + i) plot(x1 - i, y1 - sy * off, swapped, target);
  }
}

void JIX_anPlotMaskPixel(JIX_LONG64 a, JIX_LONG64 b, int swapped, void *target) {
  const auto *t = static_cast<const JIX_AN_PLOT_MASK *>(target);
  const JIX_LONG64 c = swapped ? b : a, r = swapped ? a : b;
  if (c >= 0 && c < t->width && r >= 0 && r < t->height) t->data[c + r * t->width] = 255;
}

void JIX_anPlotLinePixel(JIX_LONG64 a, JIX_LONG64 b, int swapped, void *target) {
  const auto *t = static_cast<const JIX_AN_PLOT_LINE *>(target);
  const JIX_LONG64 c = swapped ? b : a, r = swapped ? a : b;
  if (r == t->row && c >= 0 && c < t->width) t->buffer[c] = 255;
}

int JIX_anCompareCrossingKeys(const void *p, const void *q) {
  const double a = static_cast<const JIX_AN_CROSSING_KEY *>(p)->key;
  const double b = static_cast<const JIX_AN_CROSSING_KEY *>(q)->key;
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // extern "C"
