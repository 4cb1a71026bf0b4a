// MESH_VALIDATE and MESH_MERGE from C: random meshes against the numpy
// transcription (mesh_merge_reference.py), idempotence of a cleaned mesh,
// malformed lists, and the refusals in their order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "geometry/poly_geom.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::captured;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Doubles as input and expectation: verts2 and conn2 are read only when merging is nonzero, and
// kept is the number the routine itself must return, while out_conn is compared with the variable
// left in Conn.
struct MergeCase {
  const char *name;
  std::vector<float> verts;
  std::vector<JIX_LONG> conn;
  std::vector<float> verts2;
  std::vector<JIX_LONG> conn2;
  int merging, combine, pack, remove_nan;
  double tolerance;
  int kept;
  std::vector<JIX_LONG> out_conn;
  std::vector<float> out_verts;  // empty: Verts is not replaced
};

#include "geometry/mesh_merge_reference_table.inc"

using jixtest::floats;
using jixtest::longs;

// T has to be the element type of the variable, because the data block is reinterpreted without a
// check.
template <class T> std::vector<T> values_of(const JIX_VARIABLE &v) {
  // A scalar becomes a list of one, read through the long member whatever T is, so a routine that
  // leaves a scalar behind still compares as a list: 5 gives {5}.
  if (!(v.flags & JIX_VAR_ARRAY)) return {static_cast<T>(v.value.l)};
  const T *d = reinterpret_cast<const T *>(v.value.arr->data);
  return std::vector<T>(d, d + v.value.arr->n_elts);
}

// Equal element for element, NaN matching NaN.
bool same_floats(const std::vector<float> &a, const std::vector<float> &b) {
  if (a.size() != b.size()) return false;
  // Comparing bytes first makes 0.0 and -0.0 different, which == would not; the isnan test then
  // lets NaNs of different bit patterns match.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0 && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
  return true;
}

// A mesh in two named variables, cleaned in place.
struct Mesh {
  JIX_VARIABLE verts{}, conn{};
  // The lists are copied into the struct's own variables because the routines replace their
  // arguments in place and refuse an expression with JIX_M_NOEXPR.
  Mesh(const std::vector<float> &v, const std::vector<JIX_LONG> &c) {
    JIX_VarCopy(floats(v), &verts);
    JIX_VarCopy(longs(c), &conn);
  }
  ~Mesh() {
    JIX_Delvar(&verts);
    JIX_Delvar(&conn);
  }
  // A copy would hold the same array descriptors, and both destructors would then delete them.
  Mesh(const Mesh &) = delete;
  Mesh &operator=(const Mesh &) = delete;

  // Zero means that the keyword is not passed at all, so {} is a call without keywords, and a test
  // names just what it sets, as in {.combine = 1}.
  struct Keys {
    int combine = 0, pack = 0, remove_nan = 0;
    double tolerance = 0.0;
  };
  // The routine's result; Verts2 and Conn2 given means MESH_MERGE.
  JIX_LONG clean(const Keys &k, const std::vector<float> *verts2 = nullptr,
                 const std::vector<JIX_LONG> *conn2 = nullptr) {
    jixtest::Call call(verts2 ? "MESH_MERGE" : "MESH_VALIDATE");
    call.arg(&verts).arg(&conn);
    // conn2 is dereferenced as soon as verts2 is set, so the two must be given together.
    if (verts2) call.arg(call.own(floats(*verts2))).arg(call.own(longs(*conn2)));
    if (k.combine) call.kw("COMBINE_VERTICES", call.own(JIX_GettmpLong(1)));
    if (k.pack) call.kw("PACK_VERTICES", call.own(JIX_GettmpLong(1)));
    if (k.remove_nan) call.kw("REMOVE_NAN", call.own(JIX_GettmpLong(1)));
    if (k.tolerance != 0.0) call.kw("TOLERANCE", call.own(JIX_GettmpDouble(k.tolerance)));
    JIX_VPTR r = call.fun(verts2 ? jix::fn_mesh_merge : jix::fn_mesh_validate);
    EXPECT_EQ(r->type, JIX_TYP_LONG);
    // The number is copied out while call, which owns the temporaries of this run, is still alive.
    return r->value.l;
  }
};

class MeshMerge : public jixtest::StatementTest {};

const std::vector<float> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
// Index 5 lies past the three vertices of kTriangle, so as Conn2 beside it this list holds no
// valid triangle.
const std::vector<JIX_LONG> kOneTriangle5 = {3, 0, 1, 5};

TEST_F(MeshMerge, RandomMeshesMatchTheReference) {
  for (const MergeCase &c : kMergeCases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh mesh, since clean() rewrites both variables.
    Mesh m(c.verts, c.conn);
    const Mesh::Keys keys{c.combine, c.pack, c.remove_nan, c.tolerance};
    EXPECT_EQ(c.merging ? m.clean(keys, &c.verts2, &c.conn2) : m.clean(keys), c.kept);
    EXPECT_EQ(m.conn.type, JIX_TYP_LONG);
    EXPECT_EQ(values_of<JIX_LONG>(m.conn), c.out_conn);
    EXPECT_EQ(m.verts.type, JIX_TYP_FLOAT);
    // When the reference has no new vertices, Verts must still hold its input, element for
    // element.
    EXPECT_TRUE(same_floats(values_of<float>(m.verts), c.out_verts.empty() ? c.verts : c.out_verts));
    if (!c.out_verts.empty()) {
      // The shape is checked only for a replaced Verts, which comes back 3 by n. The assertion
      // stops the test before dim[0] of an array of another rank is taken for the 3.
      ASSERT_EQ(m.verts.value.arr->n_dim, 2);
      EXPECT_EQ(m.verts.value.arr->dim[0], 3);
    }
  }
}

// A cleaned mesh comes back unchanged from another cleaning with the same
// keywords.
TEST_F(MeshMerge, CleaningACleanedMeshChangesNothing) {
  for (const MergeCase &c : kMergeCases) {
    SCOPED_TRACE(c.name);
    Mesh m(c.verts, c.conn);
    // MESH_MERGE drops unused vertices even without PACK_VERTICES
    // (DroppedTriangleDoesNotHideAnother relies on it), but the second cleaning below is a
    // MESH_VALIDATE. Packing is therefore switched on for merged cases, so that both calls treat
    // unused vertices alike.
    const Mesh::Keys keys{c.combine, c.pack || c.merging, c.remove_nan, c.tolerance};
    const JIX_LONG first = c.merging ? m.clean(keys, &c.verts2, &c.conn2) : m.clean(keys);
    // These copies must be taken before the second cleaning, which works on the same two
    // variables.
    const auto conn = values_of<JIX_LONG>(m.conn);
    const auto verts = values_of<float>(m.verts);
    EXPECT_EQ(m.clean(keys), first);
    EXPECT_EQ(values_of<JIX_LONG>(m.conn), conn);
    EXPECT_TRUE(same_floats(values_of<float>(m.verts), verts));
  }
}

// Two copies of one mesh merged with COMBINE_VERTICES share their vertices
// and so their triangles: each is there once. Without combining, each copy
// keeps its own vertices and triangles.
TEST_F(MeshMerge, MergingAMeshWithItself) {
  const std::vector<float> v = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  const std::vector<JIX_LONG> c = {3, 0, 2, 1, 3, 0, 1, 3, 3, 1, 2, 3, 3, 0, 3, 2};
  {
    Mesh m(v, c);
    // The 4 + 4 vertices coincide in pairs, so indices 4 to 7 of the second copy fall back to 0 to
    // 3. Its four triangles then repeat the first four, and 4 of 8 stay.
    EXPECT_EQ(m.clean({.combine = 1}, &v, &c), 4);
    EXPECT_EQ(values_of<float>(m.verts), v);
  }
  Mesh m(v, c);
  EXPECT_EQ(m.clean({}, &v, &c), 8);
  EXPECT_EQ(m.verts.value.arr->dim[1], 8);
}

// Conn's indices count in Verts alone: an index past Verts' vertices never
// reaches into Verts2.
TEST_F(MeshMerge, FirstListDoesNotReachTheSecondMesh) {
  const std::vector<float> v = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // Index 3 is past the three vertices of v but would be valid among the 3 + 2 merged ones, where
  // it would name (5, 5, 5).
  const std::vector<JIX_LONG> c = {3, 0, 1, 2, 3, 0, 1, 3};
  const std::vector<float> v2 = {5, 5, 5, 6, 5, 5};
  const std::vector<JIX_LONG> c2 = {3, 0, 1, 0};
  Mesh m(v, c);
  EXPECT_EQ(m.clean({}, &v2, &c2), 2);
  // The second list is shifted by the three vertices of v: 0, 1, 0 becomes 3, 4, 3. That triangle
  // stays although it names one vertex twice.
  EXPECT_EQ(values_of<JIX_LONG>(m.conn), (std::vector<JIX_LONG>{3, 0, 1, 2, 3, 3, 4, 3}));
  EXPECT_EQ(m.verts.value.arr->dim[1], 5);
}

// A Conn2 triangle dropped for an index past Verts2 takes no part in the
// search for repeats: it cannot make Conn's triangle of the same numbers go.
TEST_F(MeshMerge, DroppedTriangleDoesNotHideAnother) {
  // Six vertices, so that 0, 1, 5 is valid here, while the same numbers in Conn2 point past the
  // three vertices of kTriangle.
  const std::vector<float> v = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 0, 0, 0, 2, 0};
  Mesh m(v, {3, 0, 1, 5});
  EXPECT_EQ(m.clean({}, &kTriangle, &kOneTriangle5), 1);
  // Vertices 2, 3 and 4 are used by no triangle and go, so index 5 becomes 2 and its position (0,
  // 2, 0) is the third one left.
  EXPECT_EQ(values_of<JIX_LONG>(m.conn), (std::vector<JIX_LONG>{3, 0, 1, 2}));
  EXPECT_EQ(values_of<float>(m.verts), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 2, 0}));
}

// A NaN coordinate is never within TOLERANCE of anything, however large.
TEST_F(MeshMerge, NaNVerticesAreNotCombined) {
  // Vertices 0 and 1 are the same numbers, NaN included, so only the NaN rule can keep them apart;
  // all three must survive.
  Mesh m({kNaN, 0, 0, kNaN, 0, 0, 1, 0, 0}, {3, 0, 1, 2});
  EXPECT_EQ(m.clean({.combine = 1, .tolerance = 1e30}), 1);
  EXPECT_EQ(m.verts.value.arr->dim[1], 3);
  EXPECT_EQ(values_of<JIX_LONG>(m.conn), (std::vector<JIX_LONG>{3, 0, 1, 2}));
}

TEST_F(MeshMerge, MalformedListIsReportedOnEachPassAndKeepsWhatCameBefore) {
  // The second group announces four indices but only 1, 3, 2 follow before the list ends. The
  // triangle ahead of it is intact and must be kept.
  Mesh m({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {3, 0, 1, 2, 4, 1, 3, 2});
  captured().clear();
  EXPECT_EQ(m.clean({}), 1);
  EXPECT_EQ(values_of<JIX_LONG>(m.conn), (std::vector<JIX_LONG>{3, 0, 1, 2}));
  const std::string text = "% MESH_VALIDATE: Invalid polygon connectivity.";
  const size_t first = captured().find(text);
  ASSERT_NE(first, std::string::npos) << captured();
  // Searching again from one past the first hit demands a second copy of the message, one for each
  // pass over the list.
  EXPECT_NE(captured().find(text, first + 1), std::string::npos) << captured();
}

const std::vector<float> kTri = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const std::vector<JIX_LONG> kOne = {3, 0, 1, 2};

TEST_F(MeshMerge, RefusalsInTheirOrder) {
  // The arguments are functions, not values, so that each temporary is created inside the call
  // that is expected to raise. verts2 and conn2 may be null in the rows without merging, which
  // never call them.
  struct Case {
    const char *what;
    bool merging, pack;
    JIX_VPTR (*verts)();
    JIX_VPTR (*conn)();
    JIX_VPTR (*verts2)();
    JIX_VPTR (*conn2)();
    int code;
  };
  // named: the Mesh's own variable.
  auto named = []() -> JIX_VPTR { return nullptr; };
  auto scalar = []() -> JIX_VPTR { return JIX_GettmpLong(3); };
  auto verts = []() -> JIX_VPTR { return floats(kTri); };
  auto conn = []() -> JIX_VPTR { return longs(kOne); };
  const Case cases[] = {
      {"merge: Verts an expression", true, false, verts, named, verts, conn, JIX_M_NOEXPR},
      {"pack: Verts an expression", false, true, verts, named, nullptr, nullptr, JIX_M_NOEXPR},
      {"Verts a scalar", false, false, scalar, named, nullptr, nullptr, JIX_M_NOTARRAY},
      {"Conn a scalar", false, false, named, scalar, nullptr, nullptr, JIX_M_NOTARRAY},
      {"Conn an expression", false, false, named, conn, nullptr, nullptr, JIX_M_NOEXPR},
      {"Verts2 a scalar", true, false, named, named, scalar, conn, JIX_M_NOTARRAY},
      {"Conn2 a scalar", true, false, named, named, verts, scalar, JIX_M_NOTARRAY},
  };
  for (const Case &c : cases) {
    Mesh m(kTri, kOne);
    EXPECT_EQ(jixtest::raised_code([&] {
                jixtest::Call call(c.merging ? "MESH_MERGE" : "MESH_VALIDATE");
                JIX_VPTR v = c.verts();
                JIX_VPTR k = c.conn();
                // Only a temporary is handed to call.own(); the mesh's variables are passed by
                // address and stay with the Mesh.
                call.arg(v ? call.own(v) : &m.verts).arg(k ? call.own(k) : &m.conn);
                if (c.merging) call.arg(call.own(c.verts2())).arg(call.own(c.conn2()));
                if (c.pack) call.kw("PACK_VERTICES", call.own(JIX_GettmpLong(1)));
                call.fun(c.merging ? jix::fn_mesh_merge : jix::fn_mesh_validate);
              }),
              c.code)
        << c.what;
    // A refusal must come before anything is written: both variables still hold their input, also
    // when the fault lies in the second mesh.
    EXPECT_EQ(values_of<JIX_LONG>(m.conn), kOne) << c.what;
    EXPECT_EQ(values_of<float>(m.verts), kTri) << c.what;
  }
}

}  // namespace
