// COMPUTE_MESH_NORMALS and the mesh normals of the rendering services,
// against numpy references (gpolygon_normals_reference.py): the fixtures of
// squares, right angles, unused vertices and empty groups, and random
// meshes; the refusals of bad arguments and lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "jix_export.h"
#include "ograph/atoms/polygon/gpolygon.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/statements.hpp"

namespace {

// The text of the last message, without the line breaks of printing.
std::string error_message() {
  const JIX_STRING &m = jix::error_state().fields.msg;
  return m.slen > 0 ? std::string(m.s, static_cast<size_t>(m.slen)) : std::string();
}

struct Reference {
  const char *name;
  std::vector<float> vertices;
  bool has_list;
  std::vector<JIX_LONG> list;
  std::vector<float> normals;
};

const Reference kReferences[] = {
#include "ograph/atoms/polygon/gpolygon_normals_reference.inc"
};

class GrMeshNormals : public jixtest::StatementTest {
 protected:
  template <class T> static JIX_VPTR array(int type, std::vector<JIX_MEMINT> dims, const std::vector<T> &values) {
    JIX_VPTR v = nullptr;
    char *d = JIX_MakeTempArray(type, static_cast<int>(dims.size()), dims.data(), JIX_ARR_FILL_NONE, &v);
    std::memcpy(d, values.data(), values.size() * sizeof(T));
    return v;
  }
  // COMPUTE_MESH_NORMALS called as the interpreter calls it.
  static std::vector<float> compute(JIX_VPTR vertices, JIX_VPTR list) {
    JIX_VPTR argv[2] = {vertices, list};
    JIX_VPTR r = jix::fn_compute_mesh_normals(list ? 2 : 1, argv, nullptr);
    EXPECT_EQ(r->type, JIX_TYP_FLOAT);
    EXPECT_EQ(r->value.arr->n_dim, 2);
    EXPECT_EQ(r->value.arr->dim[0], 3);
    const auto *f = reinterpret_cast<const float *>(r->value.arr->data);
    std::vector<float> out(f, f + r->value.arr->n_elts);
    JIX_Deltmp(r);
    return out;
  }
};

void expect_near(const std::vector<float> &got, const std::vector<float> &want, const char *what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 2e-6) << what << " element " << i;
}

TEST_F(GrMeshNormals, MatchNumpyOnFixturesAndRandomMeshes) {
  for (const Reference &c : kReferences) {
    const JIX_MEMINT n = static_cast<JIX_MEMINT>(c.vertices.size() / 3);
    JIX_VPTR v = array<float>(JIX_TYP_FLOAT, {3, n}, c.vertices);
    JIX_VPTR l = c.has_list ? array<JIX_LONG>(JIX_TYP_LONG, {static_cast<JIX_MEMINT>(c.list.size())}, c.list)
                            : nullptr;
    expect_near(compute(v, l), c.normals, c.name);
    // DOUBLE vertices and a FLOAT list give the same as their conversions.
    std::vector<double> vd(c.vertices.begin(), c.vertices.end());
    std::vector<float> lf(c.list.begin(), c.list.end());
    JIX_VPTR v2 = array<double>(JIX_TYP_DOUBLE, {3, n}, vd);
    JIX_VPTR l2 = c.has_list ? array<float>(JIX_TYP_FLOAT, {static_cast<JIX_MEMINT>(lf.size())}, lf) : nullptr;
    expect_near(compute(v2, l2), c.normals, c.name);
    for (JIX_VPTR t : {v, l, v2, l2})
      if (t) JIX_Deltmp(t);
  }
}

// The renderer's form: FLOAT and DOUBLE vertices give the same unnormalised
// sums; a plane quadrilateral weighs as its two triangles.
TEST_F(GrMeshNormals, ServiceSumsAreNotMadeUnit) {
  const float vf[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1};
  const double vd[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1};
  JIX_LONG conn[] = {4, 0, 1, 2, 3, 3, 0, 3, 4};
  float nf[15], nd[15], facets[6];
  JIX_DSComputePolyNormals(vf, 5, conn, 9, nf, facets);
  JIX_DSComputePolyNormals_d(vd, 5, conn, 9, nd, nullptr);
  for (int i = 0; i < 15; ++i) EXPECT_FLOAT_EQ(nf[i], nd[i]) << i;
  EXPECT_FLOAT_EQ(nf[5], 2.0f);  // vertex 1: the square only, two triangles
  EXPECT_FLOAT_EQ(nf[0], 1.0f);  // vertex 0: square [0,0,2] + triangle [1,0,0]
  EXPECT_FLOAT_EQ(nf[2], 2.0f);
  EXPECT_FLOAT_EQ(facets[2], 2.0f);
  EXPECT_FLOAT_EQ(facets[3], 1.0f);
}

// The messages themselves, as printed, are in tests/pro/ograph/polygon.
TEST_F(GrMeshNormals, RefusedArguments) {
  run("v = [[0.,0,0],[1,0,0],[1,1,0],[0,1,0]]");
  struct Case {
    const char *statement;
    int code;
    const char *text;  // part of the message
  } cases[] = {
      {"n = compute_mesh_normals(5)", JIX_M_NOTARRAY, "must be an array"},
      {"n = compute_mesh_normals(findgen(3))", JIX_M_GR2_BAD2DIMS, "(3, N...)"},
      {"n = compute_mesh_normals(findgen(3, 1))", JIX_M_GR2_BAD2DIMS, "(3, N...)"},
      {"w = findgen(2, 4) & n = compute_mesh_normals(w)", JIX_M_GR2_BAD2DIMS, "W must be a (3, N...)"},
      {"n = compute_mesh_normals(v, 3)", JIX_M_NOTARRAY, "must be an array"},
      {"n = compute_mesh_normals(v, [3, 0, 1, 9])", JIX_M_GR2_BADCONNECT, "(unable to"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(code_of(c.statement), c.code) << c.statement;
    EXPECT_NE(error_message().find(c.text), std::string::npos) << c.statement;
  }
}

// A bad list makes no result, and the caller's list is not repaired.
TEST_F(GrMeshNormals, BadListLeavesEverythingAsItWas) {
  run("v = [[0.,0,0],[1,0,0],[1,1,0],[0,1,0]] & n = 17");
  run("n = compute_mesh_normals(v, [3, 0, 1, 9])");
  EXPECT_EQ(run("print, n"), "      17\n");
  run("c = [4, 0, 1, 2, 3, 3, 0, 1]");
  run("n = compute_mesh_normals(v, c)");
  EXPECT_EQ(run("print, c[5]"), "       3\n");
}

}  // namespace
