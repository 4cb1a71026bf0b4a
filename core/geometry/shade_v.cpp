// SHADE_VOLUME: marches through a box of the volume one slab of cells at a
// time. Every grid edge whose samples lie on either side of the value gets
// one vertex, placed by linear interpolation; the crossing edges of each cell
// are joined into polygons by walking around the cube's faces. Edge data is
// kept for one slab (two slices) only; the outputs grow in chains of blocks.
#include "geometry/shade_v.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {

const int JIX_ShadeVolEdgeCorners[12][2] = {{1, 2}, {1, 3}, {1, 5}, {3, 4}, {3, 7}, {2, 4},
                                            {2, 6}, {4, 8}, {5, 6}, {5, 7}, {7, 8}, {6, 8}};

const int JIX_ShadeVolFaceCycles[30] = {15, 57, 73, 31, 0, 24, 48, 86, 62, 0, 12, 26, 65, 51, 0,
                                        37, 78, 84, 43, 0, 13, 34, 42, 21, 0, 56, 68, 87, 75, 0};

namespace {

// ---- Output chains ------------------------------------------------------------

constexpr size_t kBlockBytes = 8188;

struct BlockFree {
  void operator()(UCHAR *p) const { JIX_MemFree(p, "SHADE_VOL", MSG_RET); }
};

// Bytes appended to fixed blocks; an element may straddle two blocks.
class BlockChain {
 public:
  void append(const void *src, size_t n) {
    const auto *s = static_cast<const UCHAR *>(src);
    while (n > 0) {
      if (used_ == kBlockBytes || blocks_.empty()) {
        blocks_.emplace_back(static_cast<UCHAR *>(JIX_MemAlloc(kBlockBytes, "data for SHADE_VOLUME", MSG_LONGJMP)));
        used_ = 0;
      }
      const size_t k = std::min(n, kBlockBytes - used_);
      std::memcpy(blocks_.back().get() + used_, s, k);
      used_ += k;
      s += k;
      n -= k;
    }
  }
  void copy_to(void *dst) const {
    auto *d = static_cast<UCHAR *>(dst);
    for (size_t i = 0; i < blocks_.size(); ++i) {
      const size_t k = i + 1 == blocks_.size() ? used_ : kBlockBytes;
      std::memcpy(d, blocks_[i].get(), k);
      d += k;
    }
  }

 private:
  std::vector<std::unique_ptr<UCHAR, BlockFree>> blocks_;
  size_t used_ = 0;
};

// ---- Cube tables ------------------------------------------------------------

// Where a cube edge's entry lives: the plane of its axis and slice, and the
// offset of its first corner in the slice (dx, dy).
enum Plane { kXBottom, kYBottom, kZSlab, kXTop, kYTop };
struct EdgePlace {
  Plane plane;
  int dx, dy;
};
std::array<EdgePlace, 12> edge_places() {
  std::array<EdgePlace, 12> out{};
  for (int e = 0; e < 12; ++e) {
    const int a = JIX_ShadeVolEdgeCorners[e][0] - 1, b = JIX_ShadeVolEdgeCorners[e][1] - 1;
    const int dz = (a >> 2) & 1;
    const Plane p = b - a == 1 ? (dz ? kXTop : kXBottom) : b - a == 2 ? (dz ? kYTop : kYBottom) : kZSlab;
    out[e] = {p, a & 1, (a >> 1) & 1};
  }
  return out;
}

// The position of each directed edge code in the face cycles (-1: none).
std::array<int, 89> code_positions() {
  std::array<int, 89> out{};
  for (int &p : out) p = -1;
  for (int i = 0; i < 30; ++i)
    if (JIX_ShadeVolFaceCycles[i]) out[JIX_ShadeVolFaceCycles[i]] = i;
  return out;
}

int reversed(int code) { return 10 * (code % 10) + code / 10; }

// ---- The march ----------------------------------------------------------------

// The box and the inputs of one call.
struct ShadeBox {
  JIX_MEMINT lo[3] = {}, hi[3] = {};  // first and last index per axis
  JIX_MEMINT nx = 0, ny = 0, nz = 0;  // box sizes
  JIX_MEMINT dim_x = 0, dim_y = 0;    // the volume's first two dimensions
  const UCHAR *shades = nullptr;      // per box grid point, box-relative
  int positive = 1;                   // sign of an edge whose first sample is not above (LOW: -1)
  JIX_VPTR volume = nullptr;
};

// The slab planes of signed vertex numbers, grid-point slots and cell marks,
// all nx * ny entries, indexed (x - x0) + nx * (y - y0).
struct SlabPlanes {
  JIX_LONG *edges[5];  // by Plane
  JIX_LONG *slot_bottom, *slot_top;
  UCHAR *mark_now, *mark_next;
};

template <class S, class C> class Marcher {
 public:
  Marcher(const ShadeBox &box, const S *data, C threshold) : b_(box), data_(data), tf_(threshold) {}

  JIX_MEMINT n_vertices() const { return nverts_; }
  JIX_MEMINT n_polygons() const { return npoly_; }
  JIX_MEMINT list_length() const { return nlist_; }
  const BlockChain &vertices() const { return verts_; }
  const BlockChain &polygons() const { return polys_; }
  const BlockChain &shades() const { return shade_out_; }

  void run(SlabPlanes &p) {
    const JIX_MEMINT z0 = b_.lo[2];
    z_pass(z0, p);
    y_pass(z0, p.edges[kYBottom], p.slot_bottom, p);
    x_pass(z0, p.edges[kXBottom], p.slot_bottom, p);
    const JIX_MEMINT plane = b_.nx * b_.ny;
    for (JIX_MEMINT k = 0; k + 1 < b_.nz; ++k) {
      if (k > 0) {
        std::swap(p.edges[kXBottom], p.edges[kXTop]);
        std::swap(p.edges[kYBottom], p.edges[kYTop]);
        std::swap(p.slot_bottom, p.slot_top);
        std::fill(p.slot_top, p.slot_top + plane, 0);
        std::swap(p.mark_now, p.mark_next);
        std::fill(p.mark_next, p.mark_next + plane, UCHAR{0});
        z_pass(z0 + k, p);
      }
      y_pass(z0 + k + 1, p.edges[kYTop], p.slot_top, p);
      x_pass(z0 + k + 1, p.edges[kXTop], p.slot_top, p);
      cells(p);
    }
  }

 private:
  JIX_MEMINT volume_index(JIX_MEMINT x, JIX_MEMINT y, JIX_MEMINT z) const {
    return x + b_.dim_x * (y + b_.dim_y * z);
  }
  JIX_MEMINT plane_index(JIX_MEMINT x, JIX_MEMINT y) const { return (x - b_.lo[0]) + b_.nx * (y - b_.lo[1]); }
  JIX_MEMINT shade_index(JIX_MEMINT x, JIX_MEMINT y, JIX_MEMINT z) const {
    return plane_index(x, y) + b_.nx * b_.ny * (z - b_.lo[2]);
  }

  // Where along the edge from vp to vq the value lies, kept on the edge: a
  // non-finite end (a NaN counts as above, like an infinity) draws the vertex
  // to the finite one.
  float fraction(C vp, C vq) const {
    const bool fp = std::isfinite(vp), fq = std::isfinite(vq);
    if (fp && fq) {
      const float t = static_cast<float>((tf_ - vp) / (vq - vp));
      if (t >= 0.0f && t <= 1.0f) return t;
      return t > 1.0f ? 1.0f : t < 0.0f ? 0.0f : 0.5f;
    }
    return fp ? 0.0f : fq ? 1.0f : 0.5f;
  }

  // The signed vertex number of the edge from grid point (x, y, z) one step
  // along axis, or 0 when it does not cross.
  JIX_LONG edge(int axis, JIX_MEMINT x, JIX_MEMINT y, JIX_MEMINT z, JIX_LONG *slot_p, JIX_LONG *slot_q) {
    static constexpr int kStep[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const C vp = static_cast<C>(data_[volume_index(x, y, z)]);
    const C vq = static_cast<C>(data_[volume_index(x + kStep[axis][0], y + kStep[axis][1], z + kStep[axis][2])]);
    const bool p_low = tf_ >= vp, q_low = tf_ >= vq;
    if (p_low == q_low) return 0;
    const float t = fraction(vp, vq);
    JIX_LONG number = 0;
    if (t == 0.0f && *slot_p)
      number = *slot_p;
    else if (t == 1.0f && *slot_q)
      number = *slot_q;
    else {
      number = add_vertex(axis, x, y, z, t);
      if (t == 0.0f) *slot_p = number;
      if (t == 1.0f) *slot_q = number;
    }
    return p_low ? b_.positive * number : -b_.positive * number;
  }

  JIX_LONG add_vertex(int axis, JIX_MEMINT x, JIX_MEMINT y, JIX_MEMINT z, float t) {
    if (nverts_ >= INT32_MAX) JIX_MessageVE_NOMEMINT64(b_.volume, MSG_LONGJMP);
    float xyz[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    xyz[axis] += t;
    verts_.append(xyz, sizeof xyz);
    if (b_.shades) {
      static constexpr JIX_MEMINT kOne[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
      const float sp = b_.shades[shade_index(x, y, z)];
      const float sq = b_.shades[shade_index(x + kOne[axis][0], y + kOne[axis][1], z + kOne[axis][2])];
      const auto shade = static_cast<UCHAR>(sp + (sq - sp) * t);
      shade_out_.append(&shade, 1);
    }
    return static_cast<JIX_LONG>(++nverts_);
  }

  static void mark(UCHAR *plane, JIX_MEMINT i) { plane[i] = 1; }

  // The x-edges of slice z; each crossing marks the cells on both sides of
  // it in this slab and the next.
  void x_pass(JIX_MEMINT z, JIX_LONG *plane, JIX_LONG *slots, SlabPlanes &p) {
    for (JIX_MEMINT y = b_.lo[1]; y <= b_.hi[1]; ++y)
      for (JIX_MEMINT x = b_.lo[0]; x < b_.hi[0]; ++x) {
        const JIX_MEMINT i = plane_index(x, y);
        plane[i] = edge(0, x, y, z, slots + i, slots + i + 1);
        if (!plane[i]) continue;
        for (UCHAR *m : {p.mark_now, p.mark_next}) {
          mark(m, i);
          if (y > b_.lo[1]) mark(m, i - b_.nx);
        }
      }
  }

  void y_pass(JIX_MEMINT z, JIX_LONG *plane, JIX_LONG *slots, SlabPlanes &p) {
    for (JIX_MEMINT y = b_.lo[1]; y < b_.hi[1]; ++y)
      for (JIX_MEMINT x = b_.lo[0]; x <= b_.hi[0]; ++x) {
        const JIX_MEMINT i = plane_index(x, y);
        plane[i] = edge(1, x, y, z, slots + i, slots + i + b_.nx);
        if (!plane[i]) continue;
        for (UCHAR *m : {p.mark_now, p.mark_next}) {
          mark(m, i);
          if (x > b_.lo[0]) mark(m, i - 1);
        }
      }
  }

  // The z-edges from slice z to z + 1; they mark this slab's cells only.
  void z_pass(JIX_MEMINT z, SlabPlanes &p) {
    JIX_LONG *plane = p.edges[kZSlab];
    for (JIX_MEMINT y = b_.lo[1]; y <= b_.hi[1]; ++y)
      for (JIX_MEMINT x = b_.lo[0]; x <= b_.hi[0]; ++x) {
        const JIX_MEMINT i = plane_index(x, y);
        plane[i] = edge(2, x, y, z, p.slot_bottom + i, p.slot_top + i);
        if (!plane[i]) continue;
        const bool left = x > b_.lo[0], below = y > b_.lo[1];
        mark(p.mark_now, i);
        if (left) mark(p.mark_now, i - 1);
        if (left && below) mark(p.mark_now, i - 1 - b_.nx);
        if (below) mark(p.mark_now, i - b_.nx);
      }
  }

  void cells(const SlabPlanes &p) {
    static const std::array<EdgePlace, 12> kPlaces = edge_places();
    for (JIX_MEMINT y = b_.lo[1]; y < b_.hi[1]; ++y)
      for (JIX_MEMINT x = b_.lo[0]; x < b_.hi[0]; ++x) {
        const JIX_MEMINT i = plane_index(x, y);
        if (!p.mark_now[i]) continue;
        JIX_LONG entry[12] = {};
        for (int e = 0; e < 12; ++e) entry[e] = p.edges[kPlaces[e].plane][i + kPlaces[e].dx + b_.nx * kPlaces[e].dy];
        cell(entry);
      }
  }

  // Joins the crossing edges of one cube into rings by walking around its
  // faces, and adds each ring of three or more vertices as a polygon.
  void cell(const JIX_LONG entry[12]) {
    static const std::array<int, 89> kPosition = code_positions();
    JIX_LONG vertex[13] = {};
    int code[13] = {};
    int slot_at[30] = {};
    int m = 0;
    for (int e = 0; e < 12; ++e) {
      if (!entry[e]) continue;
      const int a = JIX_ShadeVolEdgeCorners[e][0], b = JIX_ShadeVolEdgeCorners[e][1];
      ++m;
      vertex[m] = entry[e] > 0 ? entry[e] : -entry[e];
      code[m] = entry[e] > 0 ? 10 * a + b : 10 * b + a;
      slot_at[kPosition[static_cast<size_t>(code[m])]] = m;
    }
    if (m == 1 || m == 2) {
      JIX_Message(JIX_M_INTERR, MSG_RET, "SHADE_VOL: made a bad polygon");
      return;
    }
    int used = 0;
    std::vector<JIX_LONG> &ring = ring_;
    while (used < m) {
      int start = 1;
      while (!vertex[start]) ++start;
      int current = start;
      ring.clear();
      do {
        const int p = kPosition[static_cast<size_t>(reversed(code[current]))];
        const int face = p - p % 5;
        int found = 0, at = p;
        for (int step = 1; step < 4 && !found; ++step) {
          at = face + (p - face + step) % 4;
          found = slot_at[at];
        }
        if (!found) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "SHADE_VOL: infinite loop");
        slot_at[at] = 0;
        ring.push_back(vertex[found] - 1);
        vertex[found] = 0;
        ++used;
        current = found;
      } while (current != start);
      add_polygon(ring);
    }
  }

  void add_polygon(const std::vector<JIX_LONG> &ring) {
    group_.assign(1, 0);
    for (JIX_LONG v : ring)
      if (std::find(group_.begin() + 1, group_.end(), v) == group_.end()) group_.push_back(v);
    const auto n = static_cast<JIX_LONG>(group_.size() - 1);
    if (n < 3) return;
    group_[0] = n;
    polys_.append(group_.data(), group_.size() * sizeof(JIX_LONG));
    ++npoly_;
    nlist_ += n + 1;
  }

  const ShadeBox &b_;
  const S *data_;
  C tf_;
  BlockChain verts_, polys_, shade_out_;
  JIX_MEMINT nverts_ = 0, npoly_ = 0, nlist_ = 0;
  std::vector<JIX_LONG> ring_, group_;
};

// ---- The routine --------------------------------------------------------------

struct ShadeKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int low;
  int shades_given;
  JIX_VPTR shades;
  int verbose;
  JIX_LONG range[3][2];  // XRANGE, YRANGE, ZRANGE
  JIX_MEMINT range_n[3];
};

const JIX_KW_ARR_DESC kRangeDesc[3] = {
    {JIX_KW_OFFSET(ShadeKw, range[0]), 2, 2, JIX_KW_OFFSET(ShadeKw, range_n[0])},
    {JIX_KW_OFFSET(ShadeKw, range[1]), 2, 2, JIX_KW_OFFSET(ShadeKw, range_n[1])},
    {JIX_KW_OFFSET(ShadeKw, range[2]), 2, 2, JIX_KW_OFFSET(ShadeKw, range_n[2])},
};

const JIX_KW_ITEM kShadeKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"LOW", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ShadeKw, low)},
    {"SHADES", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(ShadeKw, shades_given), JIX_KW_OFFSET(ShadeKw, shades)},
    {"VERBOSE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ShadeKw, verbose)},
    {"XRANGE", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kRangeDesc[0])},
    {"YRANGE", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kRangeDesc[1])},
    {"ZRANGE", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kRangeDesc[2])},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

void require_named(JIX_VPTR v) {
  if (v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVE_NOEXPR(v, MSG_LONGJMP);
}

bool is_int64(int type) { return type == JIX_TYP_LONG64 || type == JIX_TYP_ULONG64; }

// What a march leaves for the outputs.
struct ShadeResult {
  JIX_MEMINT nverts = 0, npoly = 0, nlist = 0;
  nrdrv::Temps temps;
  JIX_VPTR verts = nullptr, poly = nullptr, shades = nullptr;
};

template <class S, class C> void march(const ShadeBox &box, const void *data, C threshold, ShadeResult &r) {
  const JIX_MEMINT plane = box.nx * box.ny;
  nrdrv::Temps scratch;
  auto *ints = nrdrv::scratch<JIX_LONG>(7 * plane, scratch);
  auto *bytes = nrdrv::scratch<UCHAR>(2 * plane, scratch);
  std::memset(ints, 0, static_cast<size_t>(7 * plane) * sizeof(JIX_LONG));
  std::memset(bytes, 0, static_cast<size_t>(2 * plane));
  SlabPlanes p{{ints, ints + plane, ints + 2 * plane, ints + 3 * plane, ints + 4 * plane},
               ints + 5 * plane,
               ints + 6 * plane,
               bytes,
               bytes + plane};
  Marcher<S, C> m(box, static_cast<const S *>(data), threshold);
  m.run(p);
  r.nverts = m.n_vertices();
  r.npoly = m.n_polygons();
  r.nlist = m.list_length();
  if (r.npoly == 0) return;
  r.verts = nrdrv::make_array(JIX_TYP_FLOAT, {3, r.nverts}, r.temps);
  m.vertices().copy_to(r.verts->value.arr->data);
  r.poly = nrdrv::make_array(JIX_TYP_LONG, {r.nlist}, r.temps);
  m.polygons().copy_to(r.poly->value.arr->data);
  if (box.shades) {
    r.shades = nrdrv::make_array(JIX_TYP_BYTE, {r.nverts}, r.temps);
    m.shades().copy_to(r.shades->value.arr->data);
  }
}

// Picks the kernel of the volume's type; complex volumes have no crossings.
// Samples are classified and the fractions formed in double precision for
// DOUBLE and 64-bit integer data or a 64-bit integer value, else in single.
// The value is held as FLOAT unless a 64-bit integer is involved.
void march_volume(const ShadeBox &box, int type, bool int64_value, const void *data, double value, ShadeResult &r) {
  const bool int64 = int64_value || is_int64(type);
  const double threshold = int64 ? value : static_cast<double>(static_cast<float>(value));
  auto run = [&](auto sample) {
    using S = decltype(sample);
    if (int64 || type == JIX_TYP_DOUBLE)
      march<S, double>(box, data, threshold, r);
    else
      march<S, float>(box, data, static_cast<float>(threshold), r);
  };
  switch (type) {
    case JIX_TYP_BYTE: run(UCHAR{}); break;
    case JIX_TYP_INT: run(JIX_INT{}); break;
    case JIX_TYP_LONG: run(JIX_LONG{}); break;
    case JIX_TYP_FLOAT: run(float{}); break;
    case JIX_TYP_DOUBLE: run(double{}); break;
    case JIX_TYP_UINT: run(JIX_UINT{}); break;
    case JIX_TYP_ULONG: run(JIX_ULONG{}); break;
    case JIX_TYP_LONG64: run(JIX_LONG64{}); break;
    case JIX_TYP_ULONG64: run(JIX_ULONG64{}); break;
    default: break;
  }
}

}  // namespace

void pro_shade_volume(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<ShadeKw> scope;
  ShadeKw &kw = scope.kw;
  JIX_VPTR plain[4] = {};
  JIX_KWProcessByOffset(argc, argv, argk, kShadeKw, plain, 1, &kw);
  nrdrv::Temps temps;

  // The outputs are only checked here; they are replaced once the march has
  // succeeded (Vertex or Poly may be the volume itself).
  require_named(plain[2]);
  require_named(plain[3]);

  ShadeBox box;
  box.positive = kw.low ? -1 : 1;

  JIX_VPTR volume = plain[0];
  if (!(volume->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(volume, MSG_LONGJMP);
  JIX_VarEnsureSimple(volume);
  if (volume->type == JIX_TYP_STRING) JIX_MessageVE_NOSTRING(volume, MSG_LONGJMP);
  const JIX_ARRAY *arr = volume->value.arr;
  if (arr->n_elts > INT32_MAX) JIX_MessageVE_NOMEMINT64(volume, MSG_LONGJMP);
  if (arr->n_dim != 3) JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, 3, JIX_VarName(volume));
  box.volume = volume;

  JIX_VPTR value = plain[1];
  if (value->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(value, MSG_LONGJMP);
  const bool int64_value = is_int64(value->type);
  JIX_VPTR as_double = JIX_VarTypeConvert(value, JIX_TYP_DOUBLE);
  const double threshold = as_double->value.d;
  if (as_double != value) JIX_Deltmp(as_double);

  for (int axis = 2; axis >= 0; --axis) {
    JIX_MEMINT lo = 0, hi = arr->dim[axis] - 1;
    if (kw.range_n[axis]) {
      lo = kw.range[axis][0];
      hi = kw.range[axis][1];
    }
    if (lo < 0 || lo >= hi || hi >= arr->dim[axis]) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Range Parameter");
    box.lo[axis] = lo;
    box.hi[axis] = hi;
  }
  box.nx = box.hi[0] - box.lo[0] + 1;
  box.ny = box.hi[1] - box.lo[1] + 1;
  box.nz = box.hi[2] - box.lo[2] + 1;
  box.dim_x = arr->dim[0];
  box.dim_y = arr->dim[1];

  if (kw.shades_given) {
    JIX_VPTR shades = nrdrv::converted(kw.shades, JIX_TYP_BYTE, temps);
    if (shades->value.arr->n_elts < box.nx * box.ny * box.nz) JIX_Message(JIX_M_SHADE_BADSHADES, MSG_LONGJMP);
    box.shades = shades->value.arr->data;
  }

  ShadeResult r;
  march_volume(box, volume->type, int64_value, arr->data, threshold, r);

  if (kw.verbose)
    JIX_Message(JIX_M_SHADE_COUNT, MSG_INFO | MSG_ATTR_QUIET, static_cast<int>(r.npoly), static_cast<int>(r.nverts));
  // SHADES given as an expression has no caller to receive the shades.
  const bool shades_out = kw.shades_given && !(kw.shades->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY));
  if (r.npoly == 0) {
    JIX_Delvar(plain[2]);
    JIX_Delvar(plain[3]);
    if (shades_out) JIX_Delvar(kw.shades);
    return;
  }
  nrdrv::give(r.verts, plain[2], r.temps);
  nrdrv::give(r.poly, plain[3], r.temps);
  if (shades_out) nrdrv::give(r.shades, kw.shades, r.temps);
}

}  // namespace jix
