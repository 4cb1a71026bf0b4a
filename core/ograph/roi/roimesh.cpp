// COMPUTEMESH of the region group: the members sorted slice by slice along
// the first member's normal, each consecutive pair tiled with the band of
// least area among all alignments of the two outlines, the lowest and
// highest outline capped through the tessellator.
#include "ograph/roi/roimesh.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "ograph/roi/anroi.hpp"
#include "ograph/roi/anroi_kernels.hpp"
#include "ograph/roi/anroigroup.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// The tile purpose names the blocks that tile allocates and build_mesh frees through CoreBlock.
// The mesh purpose names the final connectivity buffer, allocated in anroigroup_computemesh and
// freed in JIX_anROIGroupMeshFree. Each allocation and its release have to keep using the same
// constant.
constexpr const char *kTilePurpose = "ROI group tiling";
constexpr const char *kMeshPurpose = "ComputeMeshFree";
constexpr const char *kTessPurpose = "Tessellator connectivity";
// Largest difference per normal component at which two planes still count as facing the same way
// in roi_reversed.
constexpr double kNormalTol = 1e-8;

// The sort comparison takes just two element pointers, so the reference member reaches it through
// this variable. While it is null, JIX_anCompareROIOffsets falls back to its own first argument.
const JIX_ANROI_INSTANCE *g_offset_reference = nullptr;

// T names just the precision that at() reads. The coordinates are widened to double, so lengths
// and areas are computed in double for float outlines too.
template <class T> struct Vec3 {
  double x, y, z;
  static Vec3 at(const T *v, JIX_MEMINT i) { return {double(v[3 * i]), double(v[3 * i + 1]), double(v[3 * i + 2])}; }
};

// Half the length of the cross product of the two edges leaving q. The result is never negative
// and does not depend on the winding, so it cannot tell which way a triangle faces.
template <class T> double triangle_area(const Vec3<T> &p, const Vec3<T> &q, const Vec3<T> &r) {
  const double ux = r.x - q.x, uy = r.y - q.y, uz = r.z - q.z;
  const double vx = p.x - q.x, vy = p.y - q.y, vz = p.z - q.z;
  const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
  return 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
}

// Sums the areas of a polygon list of the form count, indices, count, indices. A count of -1 ends
// the list early. The indices are used unchecked against v, so they must be valid vertex numbers.
template <class T> double conn_area(const T *v, const JIX_LONG *conn, JIX_MEMINT m) {
  double area = 0;
  for (JIX_MEMINT pos = 0; pos < m;) {
    const JIX_LONG c = conn[pos];
    if (c == -1) break;
    // The count and its indices must fit in the m elements: with pos 0 and m 4, a count of 3
    // passes and a count of 4 does not. A bad count is reported and the area summed so far is
    // returned.
    if (c < 0 || pos + c >= m) {
      JIX_Message(JIX_M_CLIP_BADCONN, MSG_RET);
      break;
    }
    const JIX_LONG *idx = conn + pos + 1;
    // Each polygon is split into a fan from its first vertex: four indices give the triangles (0,
    // 1, 2) and (0, 2, 3). Counts below 3 add nothing.
    for (JIX_LONG k = 1; k + 1 < c; ++k)
      area += triangle_area(Vec3<T>::at(v, idx[0]), Vec3<T>::at(v, idx[k]), Vec3<T>::at(v, idx[k + 1]));
    pos += c + 1;
  }
  return area;
}

// A block of the core allocator, freed when it goes unless released.
template <class T> class CoreBlock {
 public:
  // Takes over p, which may be null; the destructor then does nothing. The same holds after
  // release().
  CoreBlock(T *p, const char *purpose) : p_(p), purpose_(purpose) {}
  ~CoreBlock() {
    if (p_) JIX_MemFree(p_, purpose_, MSG_RET);
  }
  CoreBlock(const CoreBlock &) = delete;
  CoreBlock &operator=(const CoreBlock &) = delete;
  T *get() const { return p_; }
  T *release() { return std::exchange(p_, nullptr); }

 private:
  T *p_;
  const char *purpose_;
};

// The overloads choose the tessellator entry for the vertex precision, so that cap can be written
// once for both.
void feed_contour(void *tess, const double *v, JIX_MEMINT n) { JIX_MesaTessContour_d(tess, v, nullptr, n, 0); }
void feed_contour(void *tess, const float *v, JIX_MEMINT n) { JIX_MesaTessContour(tess, v, nullptr, n, 0); }

// The triangles of the cap over outline v, appended to out through map (a
// triangle's three indices in, the indices to append out); its area, or -1
// after a reported failure.
template <class T, class Map> double cap(const T *v, JIX_MEMINT n, std::vector<JIX_LONG> &out, Map map) {
  void *tess = JIX_MesaTessInit(1);
  if (!tess) {
    JIX_Message(JIX_M_GR2_TESS_NOGLU, MSG_RET);
    return -1;
  }
  JIX_LONG len = 0, n_new = 0;
  double *made = nullptr;
  JIX_LONG *tri = nullptr;
  // An error raised in these calls unwinds as an exception, so the tessellator is cleaned up here
  // before the error travels on.
  try {
    JIX_MesaTessBegin(tess);
    feed_contour(tess, v, n);
    tri = JIX_MesaTessEnd(tess, static_cast<JIX_LONG>(n), &len, &made, &n_new, nullptr, 0, MSG_LONGJMP, nullptr);
  } catch (...) {
    JIX_MesaTessCleanup(tess);
    throw;
  }
  JIX_MesaTessCleanup(tess);
  CoreBlock<JIX_LONG> triangles(tri, kTessPurpose);
  CoreBlock<double> new_vertices(made, kTessPurpose);
  // New vertices appear where the outline crosses itself. They have no number in the mesh's vertex
  // array, so triangles using them could not be written; the cap is refused before anything is
  // appended to out.
  if (n_new > 0) {
    JIX_Message(JIX_M_ROI_SELFINT, MSG_RET);
    return -1;
  }
  const double area = conn_area(v, tri, len);
  // Every triangle takes four elements, its count of 3 and three indices, hence the step of 4.
  for (JIX_LONG pos = 0; pos + 3 < len; pos += 4) {
    if (tri[pos] != 3) break;
    const JIX_LONG t[3] = {tri[pos + 1], tri[pos + 2], tri[pos + 3]};
    JIX_LONG o[3];
    map(t, o);
    out.insert(out.end(), {3, o[0], o[1], o[2]});
  }
  return area;
}

// Returns the area of the band plus the requested caps and hands out a connectivity block that the
// caller must free. A failed cap returns 0 with *conn_out still null, whereas a band of zero area
// returns 0 with a block; build_mesh relies on that difference. Within the function, indices 0 to
// na - 1 mean outline a and na onwards outline b.
template <class T>
double tile(JIX_MEMINT na, const T *a, JIX_MEMINT nb, const T *b, int caps, JIX_LONG base, JIX_LONG **conn_out,
            JIX_MEMINT *length_out) {
  *conn_out = nullptr;
  *length_out = 0;
  auto vertex = [&](JIX_LONG x) { return x < na ? Vec3<T>::at(a, x) : Vec3<T>::at(b, x - na); };
  auto lengths = [](const T *v, JIX_MEMINT n, std::vector<double> &len) {
    double total = 0;
    len.resize(static_cast<size_t>(n));
    for (JIX_MEMINT i = 0; i < n; ++i) {
      const Vec3<T> p = Vec3<T>::at(v, i), q = Vec3<T>::at(v, (i + 1) % n);
      len[static_cast<size_t>(i)] =
          std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) + (q.z - p.z) * (q.z - p.z));
      total += len[static_cast<size_t>(i)];
    }
    return total;
  };
  std::vector<double> len_a, len_b;
  const double pa = lengths(a, na, len_a), pb = lengths(b, nb, len_b);
  // The arc position of an edge; an outline of no length (all its vertices
  // in one point) does not advance.
  auto step = [](double len, double perimeter) { return perimeter > 0 ? len / perimeter : 0.0; };

  // Each step of the walk uses up one edge of a or of b, so a band has na + nb triangles of four
  // elements. Two squares give 8 triangles, or 32 elements.
  const size_t band = 4 * static_cast<size_t>(na + nb);
  std::vector<JIX_LONG> best(band), candidate(band);
  double best_area = 0;
  // Each pass pairs vertex 0 of a with another vertex s of b and walks both outlines from there.
  // The work is therefore nb passes of na + nb triangles.
  for (JIX_MEMINT s = 0; s < nb; ++s) {
    JIX_MEMINT i = 0, k = s;
    double ta = 0, tb = 0, area = 0;
    for (size_t t = 0; t < band; t += 4) {
      const double next_a = ta + step(len_a[static_cast<size_t>(i)], pa);
      const double next_b = tb + step(len_b[static_cast<size_t>(k)], pb);
      JIX_LONG third;
      const JIX_LONG first = static_cast<JIX_LONG>(i), second = static_cast<JIX_LONG>(na + k);
      // The outline whose next vertex comes first, as a fraction of its perimeter, advances; a tie
      // advances b. For two squares with s = 0, both fractions are 0.25, so b moves and gives (0,
      // 4, 5). Then 0.25 is less than 0.5, a moves and gives (0, 5, 1).
      if (next_a < next_b) {
        i = (i + 1) % na;
        third = static_cast<JIX_LONG>(i);
        ta = next_a;
      } else {
        k = (k + 1) % nb;
        third = static_cast<JIX_LONG>(na + k);
        tb = next_b;
      }
      candidate[t] = 3;
      candidate[t + 1] = first;
      candidate[t + 2] = second;
      candidate[t + 3] = third;
      area += triangle_area(vertex(first), vertex(second), vertex(third));
    }
    // The first pass is taken unconditionally, since best_area holds no real area yet. On equal
    // areas the earlier alignment stays. After the swap candidate holds old triangles, which the
    // next pass overwrites completely.
    if (s == 0 || area < best_area) {
      best_area = area;
      best.swap(candidate);
    }
  }
  // The base is added only once the winner is known, because vertex() needs indices local to this
  // pair.
  for (size_t t = 0; t < band; t += 4)
    for (size_t c = 1; c < 4; ++c) best[t + c] += base;

  double total = best_area;
  if (caps & JIX_ANROI_TILE_CAP_UPPER) {
    const JIX_LONG off = base + static_cast<JIX_LONG>(na);
    // The index order is turned round so that this cap is wound opposite to the lower one. With
    // base 10 and na 4 the offset is 14, and triangle (0, 1, 2) becomes (16, 15, 14).
    const double area = cap(b, nb, best, [off](const JIX_LONG t[3], JIX_LONG o[3]) {
      o[0] = t[2] + off, o[1] = t[1] + off, o[2] = t[0] + off;
    });
    if (area < 0) return 0;
    total += area;
  }
  if (caps & JIX_ANROI_TILE_CAP_LOWER) {
    // These indices are written without base. build_mesh asks for this cap for its first pair
    // alone, where base is still 0.
    const double area =
        cap(a, na, best, [](const JIX_LONG t[3], JIX_LONG o[3]) { o[0] = t[0], o[1] = t[1], o[2] = t[2]; });
    if (area < 0) return 0;
    total += area;
  }
  // This is the last step that can fail, so no earlier exit has a block to release.
  auto *conn = static_cast<JIX_LONG *>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_LONG) * best.size(), kTilePurpose));
  std::copy(best.begin(), best.end(), conn);
  *conn_out = conn;
  *length_out = static_cast<JIX_MEMINT>(best.size());
  return total;
}

// capped is read only when capped_given is set; surface_area stays null when the caller passes no
// variable.
struct MeshKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int capped_given;
  JIX_LONG capped;
  JIX_VPTR surface_area;
};
const JIX_KW_ITEM kMeshKeywords[] = {
    {"CAPPED", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(MeshKw, capped_given), JIX_KW_OFFSET(MeshKw, capped)},
    {"SURFACE_AREA", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MeshKw, surface_area)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// A member's vertices in the output precision T, turned by r when given,
// last to first for a reversed member.
template <class T>
void load(const JIX_ANROI_INSTANCE *roi, const void *data, bool reversed, const double *r, T *out) {
  const JIX_MEMINT n = roi->nusedverts;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    const JIX_MEMINT src = reversed ? n - 1 - i : i;
    double p[3];
    for (int c = 0; c < 3; ++c)
      p[c] = roi->precision ? static_cast<const double *>(data)[3 * src + c]
                            : static_cast<const float *>(data)[3 * src + c];
    for (int c = 0; c < 3; ++c)
      out[3 * i + c] = static_cast<T>(r ? r[3 * c] * p[0] + r[3 * c + 1] * p[1] + r[3 * c + 2] * p[2] : p[c]);
  }
}

// Declared without a general body: only the double and float specialisations below exist.
template <class T>
double tile_of(JIX_MEMINT na, const T *a, JIX_MEMINT nb, const T *b, int caps, JIX_LONG base, JIX_LONG **conn,
               JIX_MEMINT *length);
template <>
double tile_of(JIX_MEMINT na, const double *a, JIX_MEMINT nb, const double *b, int caps, JIX_LONG base,
               JIX_LONG **conn, JIX_MEMINT *length) {
  return JIX_anROIGroupTileDouble(na, a, nb, b, caps, base, conn, length);
}
template <>
double tile_of(JIX_MEMINT na, const float *a, JIX_MEMINT nb, const float *b, int caps, JIX_LONG base,
               JIX_LONG **conn, JIX_MEMINT *length) {
  return JIX_anROIGroupTileFloat(na, a, nb, b, caps, base, conn, length);
}

// Collects the result and owns the vertex temporary until vertices is set to null, so an early
// return or an unwinding error releases it. emitted counts vertices, not numbers, and is
// multiplied by 3 to index the array.
struct MeshOut {
  std::vector<JIX_LONG> conn;
  JIX_VPTR vertices = nullptr;  // the [3, T] output array, a temporary
  JIX_MEMINT emitted = 0;
  double area = 0;
  ~MeshOut() {
    if (vertices) JIX_Deltmp(vertices);
  }
};

// Builds the mesh of the sorted members into out; false after a reported
// failure.
template <class T>
bool build_mesh(const std::vector<JIX_ANROI_INSTANCE *> &recs, const JIX_ANROI_INSTANCE *ref, JIX_MEMINT nmax,
                JIX_MEMINT total, const MeshKw &kw, MeshOut &out) {
  double r[9];
  JIX_anPlaneRotation(ref->plane, r);
  // Two buffers suffice for any number of members, because the upper outline of one pair is the
  // lower outline of the next. Each is sized for the largest member.
  std::vector<T> slots[2] = {std::vector<T>(3 * static_cast<size_t>(nmax)),
                             std::vector<T>(3 * static_cast<size_t>(nmax))};
  JIX_MEMINT dims[2] = {3, total};
  T *verts = reinterpret_cast<T *>(JIX_MakeTempArray(sizeof(T) == sizeof(double) ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT, 2,
                                                     dims, JIX_ARR_FILL_ZERO, &out.vertices));
  auto data_of = [](const JIX_ANROI_INSTANCE *roi) -> const void * {
    const void *d = anroigroup_member_vertices(roi);
    if (!d) JIX_Message(JIX_M_INTERR, MSG_RET, "Internal Error: Invalid ROI vertex data.");
    return d;
  };
  const size_t n = recs.size();
  int lower = 0;
  {
    const void *d = data_of(recs[0]);
    if (!d) return false;
    load(recs[0], d, roi_reversed(recs[0], ref), r, slots[lower].data());
  }
  JIX_LONG base = 0;
  bool emitted_any = false;
  for (size_t j = 0; j + 1 < n; ++j) {
    const JIX_ANROI_INSTANCE *lo = recs[j], *hi = recs[j + 1];
    const void *hd = data_of(hi);
    if (!hd) return false;
    const int upper = 1 - lower;
    // The turned copy serves the tiling, while the output gets the unturned vertices. Both loads
    // must use the same reversal, or the indices found here would name other vertices in the
    // output.
    load(hi, hd, roi_reversed(hi, ref), r, slots[upper].data());
    // With just two members the single pair is both first and last and can receive both caps.
    int caps = 0;
    if (kw.capped_given) {
      if ((kw.capped & JIX_ANROIGROUP_CAP_LOWEST) && j == 0) caps |= JIX_ANROI_TILE_CAP_LOWER;
      if ((kw.capped & JIX_ANROIGROUP_CAP_HIGHEST) && j + 2 == n) caps |= JIX_ANROI_TILE_CAP_UPPER;
    }
    const JIX_MEMINT na = lo->nusedverts, nb = hi->nusedverts;
    JIX_LONG *pair = nullptr;
    JIX_MEMINT len = 0;
    const double area = tile_of<T>(na, slots[lower].data(), nb, slots[upper].data(), caps, base, &pair, &len);
    CoreBlock<JIX_LONG> pair_block(pair, kTilePurpose);
    if (area > 0) {
      // Until a pair has area, nothing is written and base stays 0, so the first pair with area
      // must write its lower outline as well. That member's vertex data was already found non-null
      // when it was loaded for tiling.
      if (!emitted_any) {
        load(lo, anroigroup_member_vertices(lo), roi_reversed(lo, ref), nullptr, verts);
        out.emitted = na;
      }
      load(hi, hd, roi_reversed(hi, ref), nullptr, verts + 3 * out.emitted);
      out.emitted += nb;
      out.conn.insert(out.conn.end(), pair, pair + len);
      // From here on, emitted equals base plus the size of the next lower outline. With outlines
      // of 4, 5 and 6 vertices, base becomes 4 and emitted 9, so the second pair finds its lower
      // outline at 4 to 8 and its upper one at 9 to 14.
      base += static_cast<JIX_LONG>(na);
      out.area += area;
      emitted_any = true;
    } else if (emitted_any && pair) {
      // A band of no area (coincident outlines) adds no triangles, but the
      // upper outline's vertices still follow, so that the next pair finds
      // its lower outline at the base index.
      load(hi, hd, roi_reversed(hi, ref), nullptr, verts + 3 * out.emitted);
      out.emitted += nb;
      base += static_cast<JIX_LONG>(na);
    }
    lower = upper;
  }
  return true;
}

}  // namespace

// Gives all members an offset along the same normal: if a plane is stored facing the other way,
// its offset changes sign too. Against a reference normal (0, 0, 1), a plane (0, 0, -1, 5) yields
// -5.
double roi_oriented_offset(const JIX_ANROI_INSTANCE *roi, const JIX_ANROI_INSTANCE *reference) {
  return roi_reversed(roi, reference) ? -roi->plane[3] : roi->plane[3];
}

// This tells facing only for planes already known to be parallel, as anroigroup_computemesh checks
// beforehand. For those, a component that differs means the opposite normal.
bool roi_reversed(const JIX_ANROI_INSTANCE *roi, const JIX_ANROI_INSTANCE *reference) {
  for (int c = 0; c < 3; ++c)
    if (std::fabs(roi->plane[c] - reference->plane[c]) > kNormalTol) return true;
  return false;
}

// Returns the number of triangles. The reported failures return LONG 0 before either output
// variable is touched.
JIX_VPTR anroigroup_computemesh(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<MeshKw>(argc, argv, argk, kMeshKeywords, 1, 3);
  JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, plain[0]);
  JIX_HEAPVAR *self = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!self || !JIX_anROIGroupInstance(self)) return JIX_GettmpLong(0);
  JIX_VPTR out_vertices = plain[1], out_conn = plain[2];
  // Both variables will receive results, so temporaries and read-only variables are rejected
  // before any work is done.
  for (JIX_VPTR v : {out_vertices, out_conn})
    if (v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVE_NOEXPR(v, MSG_LONGJMP);
  if (container_part(self)->count <= 0) return JIX_GettmpLong(0);

  std::vector<JIX_ANROI_INSTANCE *> recs;
  bool dbl = false;
  JIX_MEMINT nmax = 0, total = 0;
  for (const RoiGroupMember &m : anroigroup_members(self)) {
    JIX_ANROI_INSTANCE *roi = m.roi;
    // A member that holds fewer than three vertices is no outline either:
    // it could not be tiled.
    if (roi->type != JIX_ANROI_TYPE_POLYGON || (roi->nusedverts < 3 && anroigroup_member_vertices(roi))) {
      JIX_Message(JIX_M_ROI_NOTPOLY, MSG_RET);
      return JIX_GettmpLong(0);
    }
    // One double precision member makes the whole mesh double.
    if (roi->precision == 1) dbl = true;
    // The plane has to be brought up to date before the parallel test here, and before the sort
    // and the rotation that read it later.
    anroigroup_refresh_plane(roi);
    if (!recs.empty() && !JIX_anPlanesParallel(recs.front()->plane, roi->plane)) {
      JIX_Message(JIX_M_ROI_NOTPARALLELPLANES, MSG_RET);
      return JIX_GettmpLong(0);
    }
    nmax = std::max<JIX_MEMINT>(nmax, roi->nusedverts);
    total += roi->nusedverts;
    recs.push_back(roi);
  }
  if (recs.empty()) return JIX_GettmpLong(0);
  const JIX_ANROI_INSTANCE *ref = recs.front();
  // The reference must be set before sorting. ref points to the member itself, not to a slot of
  // recs, so it still names the group's first member after the sort has moved it.
  JIX_anSetROIOffsetReference(ref);
  // A stable sort keeps members of equal offset in their group order.
  std::stable_sort(recs.begin(), recs.end(),
                   [](JIX_ANROI_INSTANCE *a, JIX_ANROI_INSTANCE *b) { return JIX_anCompareROIOffsets(&a, &b) < 0; });

  MeshOut mesh;
  if (recs.size() >= 2) {
    const bool ok = dbl ? build_mesh<double>(recs, ref, nmax, total, kw, mesh)
                        : build_mesh<float>(recs, ref, nmax, total, kw, mesh);
    if (!ok) return JIX_GettmpLong(0);
  }

  // Both outputs start as LONG 0 and keep that value when there is no mesh, for example with a
  // single member.
  JIX_StoreScalarZero(out_vertices, JIX_TYP_LONG);
  if (mesh.emitted > 0) {
    JIX_VPTR v = std::exchange(mesh.vertices, nullptr);
    // Vertices are missing when leading pairs had no area. With three outlines of 4 vertices, the
    // first two coincident, only 8 of the 12 are written, and the array is cut to those.
    if (mesh.emitted < total) {
      JIX_MEMINT dims[2] = {3, mesh.emitted};
      JIX_VPTR cut = nullptr;
      const size_t elt = dbl ? sizeof(double) : sizeof(float);
      char *data = JIX_MakeTempArray(dbl ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_NONE, &cut);
      std::memcpy(data, v->value.arr->data, elt * 3 * static_cast<size_t>(mesh.emitted));
      JIX_Deltmp(v);
      v = cut;
    }
    JIX_VarCopy(v, out_vertices);
  }
  JIX_StoreScalarZero(out_conn, JIX_TYP_LONG);
  const JIX_MEMINT length = static_cast<JIX_MEMINT>(mesh.conn.size());
  if (length > 0) {
    // The imported array keeps this buffer and releases it through JIX_anROIGroupMeshFree, so it
    // must be a core allocation rather than the vector's own memory.
    auto *buffer =
        static_cast<JIX_LONG *>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_LONG) * mesh.conn.size(), kMeshPurpose));
    std::copy(mesh.conn.begin(), mesh.conn.end(), buffer);
    JIX_MEMINT dim[1] = {length};
    JIX_VPTR c =
        JIX_ImportArray(1, dim, JIX_TYP_LONG, reinterpret_cast<UCHAR *>(buffer), JIX_anROIGroupMeshFree, nullptr);
    JIX_VarCopy(c, out_conn);
  }
  if (kw.surface_area) JIX_StoreScalar(kw.surface_area, JIX_TYP_DOUBLE, &mesh.area);
  return JIX_GettmpLong(static_cast<JIX_LONG>(length / 4));
}

}  // namespace jix

using namespace jix;

extern "C" {

double JIX_anROIGroupTileDouble(JIX_MEMINT na, const double *a, JIX_MEMINT nb, const double *b, int caps,
                                JIX_LONG base, JIX_LONG **conn, JIX_MEMINT *length) {
  return tile(na, a, nb, b, caps, base, conn, length);
}

double JIX_anROIGroupTileFloat(JIX_MEMINT na, const float *a, JIX_MEMINT nb, const float *b, int caps, JIX_LONG base,
                               JIX_LONG **conn, JIX_MEMINT *length) {
  return tile(na, a, nb, b, caps, base, conn, length);
}

double JIX_anConnAreaDouble(const double *v, const JIX_LONG *conn, JIX_MEMINT length) {
  return conn_area(v, conn, length);
}

double JIX_anConnAreaFloat(const float *v, const JIX_LONG *conn, JIX_MEMINT length) {
  return conn_area(v, conn, length);
}

void JIX_anSetROIOffsetReference(const JIX_ANROI_INSTANCE *reference) { g_offset_reference = reference; }

// Larger offsets sort first: 5 comes before -2. build_mesh depends on this order, as it treats the
// first record as the lowest outline and the last as the highest.
int JIX_anCompareROIOffsets(const void *p, const void *q) {
  const auto *a = *static_cast<JIX_ANROI_INSTANCE *const *>(p);
  const auto *b = *static_cast<JIX_ANROI_INSTANCE *const *>(q);
  const JIX_ANROI_INSTANCE *ref = g_offset_reference ? g_offset_reference : a;
  const double oa = roi_oriented_offset(a, ref), ob = roi_oriented_offset(b, ref);
  return oa > ob ? -1 : oa < ob ? 1 : 0;
}

// Release callback of the connectivity array. ok may be null, in which case the outcome is not
// passed back.
void JIX_anROIGroupMeshFree(UCHAR *data, int *ok, int action, JIX_ERRSTATE *errstate) {
  const int done = JIX_MemFreeErrstate(data, kMeshPurpose, action, errstate);
  if (ok) *ok = done;
}

}  // extern "C"
