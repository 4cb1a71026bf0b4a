// Tetrahedral meshes from C: TETRA_CLIP keeps the volume of the half-space
// (against numpy), the two sides make up the whole, the output is
// conforming, secondary data rides along; TETRA_SURFACE winds its triangles
// outwards so that their signed volumes sum to the mesh's.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "geometry/poly_clip.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

// verts holds four x, y, z corners, used with the connectivity 0, 1, 2, 3; volume is what must
// remain after clipping by plane.
struct SingleCase {
  float verts[12];
  float plane[4];
  double volume;
};
struct MeshCase {
  float plane[4];
  double volume;
};
#include "tetra_reference_table.inc"

using Vec = std::array<double, 3>;

// T has to be the C type behind the type code, since the elements are written through a cast
// pointer. The result is a temporary that the callers hand to call.own.
template <class T> JIX_VPTR vector_of(int type, const std::vector<T> &values) {
  JIX_VPTR v = nullptr;
  auto *d =
      reinterpret_cast<T *>(JIX_MakeTempVector(type, static_cast<JIX_MEMINT>(values.size()), JIX_ARR_FILL_NONE, &v));
  std::copy(values.begin(), values.end(), d);
  return v;
}

template <class T> std::vector<T> values_of(const JIX_VARIABLE &v) {
  // A scalar becomes a list of one element, read from the long member whatever T is. An empty mesh
  // reported as -1 thus reads as {-1}, with size 1 and not 0.
  if (!(v.flags & JIX_VAR_ARRAY)) return {static_cast<T>(v.value.l)};
  const auto *d = reinterpret_cast<const T *>(v.value.arr->data);
  return {d, d + v.value.arr->n_elts};
}

// The outputs of one TETRA_CLIP call, freed with it.
struct Clipped {
  JIX_LONG n = 0;
  JIX_VARIABLE verts{}, conn{}, aux{}, cut{};
  Clipped() = default;
  // The destructor releases the four variables, so a copied struct would release the same arrays a
  // second time.
  Clipped(const Clipped &) = delete;
  Clipped &operator=(const Clipped &) = delete;
  ~Clipped() {
    JIX_Delvar(&verts);
    JIX_Delvar(&conn);
    JIX_Delvar(&aux);
    JIX_Delvar(&cut);
  }
  std::vector<float> v() const { return values_of<float>(verts); }
  std::vector<JIX_LONG> c() const { return values_of<JIX_LONG>(conn); }
};

// The outputs are passed by address, so out has to outlive the call. Without aux_in neither
// AUXDATA keyword is given and out.aux stays undefined.
void tetra_clip(Clipped &out, const float plane[4], const std::vector<float> &verts,
                const std::vector<JIX_LONG> &conn, JIX_VPTR aux_in = nullptr) {
  jixtest::Call call("TETRA_CLIP");
  call.arg(call.own(vector_of<float>(JIX_TYP_FLOAT, {plane[0], plane[1], plane[2], plane[3]})))
      .arg(call.own(vector_of(JIX_TYP_FLOAT, verts)))
      .arg(call.own(vector_of(JIX_TYP_LONG, conn)))
      .arg(&out.verts)
      .arg(&out.conn)
      .kw("CUT_VERTS", &out.cut);
  if (aux_in) call.kw("AUXDATA_IN", call.own(aux_in)).kw("AUXDATA_OUT", &out.aux);
  JIX_VPTR r = call.fun(jix::fn_tetra_clip);
  out.n = r->value.l;
}

// i counts vertices, not floats: i = 2 reads elements 6, 7 and 8.
Vec at(const std::vector<float> &v, JIX_LONG i) { return {v[3 * i], v[3 * i + 1], v[3 * i + 2]}; }
Vec sub(const Vec &a, const Vec &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec &a, const Vec &b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec &a, const Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Sum of |det| / 6 over the tetrahedra of a clip.
double volume_of(const Clipped &c) {
  const auto v = c.v();
  const auto t = c.c();
  double vol = 0;
  // A clip that keeps nothing has no groups of four to read, so the volume stays 0. Taking the
  // absolute determinant for each tetrahedron makes the sum independent of the order of its
  // corners.
  for (size_t i = 0; c.n > 0 && i + 3 < t.size(); i += 4) {
    const Vec p = at(v, t[i]);
    vol += std::fabs(dot(sub(at(v, t[i + 1]), p), cross(sub(at(v, t[i + 2]), p), sub(at(v, t[i + 3]), p)))) / 6;
  }
  return vol;
}

// The normal is not scaled to unit length, so this is a distance only for unit normals. Only
// values near zero are tested with it.
double plane_at(const float *plane, const Vec &p) {
  return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
}

const std::vector<float> kMesh(std::begin(kMeshVerts), std::end(kMeshVerts));
const std::vector<JIX_LONG> kMeshConn(std::begin(kMeshTetra), std::end(kMeshTetra));

class TetraClip : public jixtest::StatementTest {};

TEST_F(TetraClip, SingleTetrahedraKeepTheVolumeOfTheHalfSpace) {
  for (const SingleCase &k : kSingleCases) {
    const std::vector<float> verts(k.verts, k.verts + 12);
    // Negating all four coefficients leaves the plane where it is and swaps its sides, so kept and
    // rest must add up to the whole tetrahedron.
    const float other[4] = {-k.plane[0], -k.plane[1], -k.plane[2], -k.plane[3]};
    Clipped kept, rest;
    tetra_clip(kept, k.plane, verts, {0, 1, 2, 3});
    tetra_clip(rest, other, verts, {0, 1, 2, 3});
    const Vec p = at(verts, 0);
    const double whole = std::fabs(dot(sub(at(verts, 1), p), cross(sub(at(verts, 2), p), sub(at(verts, 3), p)))) / 6;
    EXPECT_NEAR(volume_of(kept), k.volume, 1e-5 * whole);
    EXPECT_NEAR(volume_of(kept) + volume_of(rest), whole, 1e-5 * whole);
    EXPECT_EQ(kept.c().size(), kept.n > 0 ? static_cast<size_t>(4 * kept.n) : 1u);
  }
}

TEST_F(TetraClip, MeshClipIsConformingAndKeepsTheVolume) {
  for (const MeshCase &k : kMeshCases) {
    const float other[4] = {-k.plane[0], -k.plane[1], -k.plane[2], -k.plane[3]};
    Clipped kept, rest;
    tetra_clip(kept, k.plane, kMesh, kMeshConn);
    tetra_clip(rest, other, kMesh, kMeshConn);
    EXPECT_NEAR(volume_of(kept), k.volume, 1e-5);
    // The mesh fills the cube from 0 to 2 on each axis, hence 2 * 2 * 2 = 8.
    EXPECT_NEAR(volume_of(kept) + volume_of(rest), 8.0, 1e-5);

    // Every face is used by one or two output tetrahedra; a face used once
    // lies on the plane or on the faces of the cube.
    const auto v = kept.v();
    const auto t = kept.c();
    std::map<std::array<JIX_LONG, 3>, int> uses;
    for (size_t i = 0; i + 3 < t.size(); i += 4)
      for (int skip = 0; skip < 4; ++skip) {
        std::array<JIX_LONG, 3> f{};
        for (int c = 0, n = 0; c < 4; ++c)
          if (c != skip) f[n++] = t[i + c];
        // Neighbours list a shared face in different orders. Sorted, 7, 2, 5 and 5, 7, 2 both
        // become the key 2, 5, 7 and are counted together.
        std::sort(f.begin(), f.end());
        ++uses[f];
      }
    for (const auto &[f, n] : uses) {
      // Three uses would mean overlapping tetrahedra. If two neighbours split their common face
      // differently, its pieces are counted once each and fail the boundary check below.
      ASSERT_LE(n, 2);
      if (n == 2) continue;
      bool on_plane = true, on_cube = false;
      for (JIX_LONG i : f) on_plane = on_plane && std::fabs(plane_at(k.plane, at(v, i))) < 1e-5;
      for (int d = 0; d < 3; ++d)
        for (double side : {0.0, 2.0}) {
          bool all = true;
          // Exact comparison works only if a cut between two points with the same coordinate, such
          // as 2, returns precisely that coordinate.
          for (JIX_LONG i : f) all = all && at(v, i)[d] == side;
          on_cube = on_cube || all;
        }
      EXPECT_TRUE(on_plane || on_cube) << f[0] << " " << f[1] << " " << f[2];
    }
    // The points on the plane are the cut points.
    for (JIX_LONG i : values_of<JIX_LONG>(kept.cut)) EXPECT_NEAR(plane_at(k.plane, at(v, i)), 0.0, 1e-5);
  }
}

TEST_F(TetraClip, SecondaryDataIsInterpolatedAtTheCuts) {
  // Two values per vertex, linear in the position: they stay linear.
  std::vector<float> aux;
  // A vertex at (1, 2, 0) gets the pair 1 + 4 + 0 = 5 and -1.
  for (size_t i = 0; i < kMesh.size(); i += 3) {
    aux.push_back(kMesh[i] + 2 * kMesh[i + 1] + 3 * kMesh[i + 2]);
    aux.push_back(-kMesh[i]);
  }
  // The first dimension varies fastest, so the two values of a vertex lie side by side, as they
  // were pushed.
  JIX_MEMINT dims[2] = {2, static_cast<JIX_MEMINT>(kMesh.size() / 3)};
  JIX_VPTR aux_in = nullptr;
  auto *d = reinterpret_cast<float *>(JIX_MakeTempArray(JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_NONE, &aux_in));
  std::copy(aux.begin(), aux.end(), d);
  Clipped c;
  tetra_clip(c, kMeshCases[0].plane, kMesh, kMeshConn, aux_in);
  const auto v = c.v();
  ASSERT_EQ(c.aux.value.arr->n_dim, 2);
  ASSERT_EQ(c.aux.value.arr->dim[1], static_cast<JIX_MEMINT>(v.size() / 3));
  const auto out = values_of<float>(c.aux);
  // Linear interpolation along an edge reproduces a linear function, so old vertices and cut
  // points can be checked by the same formula from their positions alone.
  for (size_t i = 0; i < v.size() / 3; ++i) {
    EXPECT_NEAR(out[2 * i], v[3 * i] + 2 * v[3 * i + 1] + 3 * v[3 * i + 2], 1e-5) << i;
    EXPECT_NEAR(out[2 * i + 1], -v[3 * i], 1e-6) << i;
  }
}

// ---- TETRA_SURFACE -----------------------------------------------------------

std::vector<JIX_LONG> tetra_surface(const std::vector<float> &verts, const std::vector<JIX_LONG> &conn) {
  jixtest::Call call("TETRA_SURFACE");
  call.arg(call.own(vector_of(JIX_TYP_FLOAT, verts))).arg(call.own(vector_of(JIX_TYP_LONG, conn)));
  JIX_VPTR r = call.fun(jix::fn_tetra_surface);
  // The elements are copied out while call still exists, so the returned list does not depend on
  // the lifetime of the result.
  return values_of<JIX_LONG>(*r);
}

// Sum of the signed volumes of the cones from the origin over the triangles.
double signed_volume(const std::vector<float> &verts, const std::vector<JIX_LONG> &list) {
  double vol = 0;
  // Each record is 3, i, j, k, so the step is four and the vertex indices start at i + 1.
  for (size_t i = 0; i + 3 < list.size(); i += 4) {
    EXPECT_EQ(list[i], 3);
    // Triangles wound outwards add up to the enclosed volume wherever the origin lies; the
    // opposite winding gives the negative.
    vol += dot(at(verts, list[i + 1]), cross(at(verts, list[i + 2]), at(verts, list[i + 3]))) / 6;
  }
  return vol;
}

TEST_F(TetraClip, SurfaceOfTheMeshFacesOutwards) {
  const auto list = tetra_surface(kMesh, kMeshConn);
  // Eight unit cubes: four triangles on each of the 6 faces.
  ASSERT_EQ(list.size(), 4u * 6 * 8);
  // The 192 entries are 48 records of four, eight triangles on each side of the cube.
  EXPECT_NEAR(signed_volume(kMesh, list), 8.0, 1e-5);
  for (size_t i = 0; i < list.size(); i += 4) {
    const Vec a = at(kMesh, list[i + 1]), b = at(kMesh, list[i + 2]), c = at(kMesh, list[i + 3]);
    // Subtracting 1 gives the vector from the cube's centre (1, 1, 1) to the triangle's centroid.
    // The check is needed for each triangle because those on x = 0, y = 0 or z = 0 add nothing to
    // the signed sum, which cannot show their winding.
    const Vec centre = {(a[0] + b[0] + c[0]) / 3 - 1, (a[1] + b[1] + c[1]) / 3 - 1, (a[2] + b[2] + c[2]) / 3 - 1};
    EXPECT_GT(dot(cross(sub(b, a), sub(c, a)), centre), 0) << i;
  }
}

TEST_F(TetraClip, SurfaceOfAClippedMeshEnclosesItsVolume) {
  for (const MeshCase &k : kMeshCases) {
    Clipped c;
    tetra_clip(c, k.plane, kMesh, kMeshConn);
    // The sum equals the volume only if the surface also includes the faces that the cut has
    // opened.
    EXPECT_NEAR(signed_volume(c.v(), tetra_surface(c.v(), c.c())), k.volume, 1e-5);
  }
}

TEST_F(TetraClip, SurfaceOfOneAndTwoTetrahedra) {
  const std::vector<float> verts = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
  for (const std::vector<JIX_LONG> &t : {std::vector<JIX_LONG>{0, 1, 2, 3}, std::vector<JIX_LONG>{3, 2, 1, 0}}) {
    const auto list = tetra_surface(verts, t);
    // Four faces of four entries each.
    ASSERT_EQ(list.size(), 16u);
    EXPECT_NEAR(signed_volume(verts, list), 1.0 / 6, 1e-7);
  }
  // Face 1, 2, 3 belongs to both and drops out, leaving 8 - 2 = 6 triangles or 24 entries. The
  // lone 9 does not complete a group of four and must be ignored. The second tetrahedron has
  // determinant 2, hence 2 / 6 = 1 / 3.
  const auto two = tetra_surface(verts, {0, 1, 2, 3, 1, 2, 3, 4, 9});
  EXPECT_EQ(two.size(), 24u);
  EXPECT_NEAR(signed_volume(verts, two), 1.0 / 6 + 1.0 / 3, 1e-6);
  // The same tetrahedron twice has no boundary.
  EXPECT_EQ(tetra_surface(verts, {0, 1, 2, 3, 3, 1, 0, 2}), (std::vector<JIX_LONG>{-1}));
}

}  // namespace
