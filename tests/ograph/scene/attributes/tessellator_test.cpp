// The tessellator from C: the instance views against the class layouts,
// the one-call triangulation of float vertices, the float contour wrapper,
// and the auxiliary values of a vertex made from caller vertex 0.
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "ograph/scene/attributes/tessellator.hpp"
#include "support/statements.hpp"

namespace {

class GrTess : public jixtest::StatementTest {
 protected:
  static JIX_MEMINT from(JIX_HEAPVAR *obj, const char *tag) {
    return JIX_StructTagInfoByName(obj->var.value.s.sdef, tag, MSG_LONGJMP, nullptr) -
           JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRTESSELLATOR_TOP", MSG_LONGJMP, nullptr);
  }
};

// Twice the signed area of each triangle, summed as absolute values.
double area(const float *v, const JIX_LONG *list, JIX_LONG len) {
  double total = 0;
  for (JIX_LONG i = 0; i + 3 < len; i += 4) {
    const float *a = v + 3 * list[i + 1], *b = v + 3 * list[i + 2], *c = v + 3 * list[i + 3];
    total += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
  }
  return total;
}

TEST_F(GrTess, ViewsMatchTheClassLayouts) {
  run("t = obj_new('JIXgrTessellator') & t->addpolygon, [0, 1, 1], [0, 0, 1], POLYGON=[3, 0, 1, 2]");
  JIX_HEAPVAR *t = hv_of("t");
  EXPECT_EQ(from(t, "JIXGRTESSELLATORVERSION"), offsetof(jix::GrTessView, version));
  EXPECT_EQ(from(t, "ITESSFLAGS"), offsetof(jix::GrTessView, flags));
  EXPECT_EQ(from(t, "IVERTS"), offsetof(jix::GrTessView, iverts));
  EXPECT_EQ(from(t, "HVIDLIST"), offsetof(jix::GrTessView, hvidlist));
  EXPECT_EQ(from(t, "IAUXSIZE"), offsetof(jix::GrTessView, iauxsize));
  EXPECT_EQ(from(t, "IAUXTYPE"), offsetof(jix::GrTessView, iauxtype));
  EXPECT_EQ(from(t, "JIXGRTESSELLATOR_BOTTOM"), offsetof(jix::GrTessView, bottom));
  const jix::GrTessView *v = jix::gr_tess_part(t);
  EXPECT_EQ(v->version, 851);
  EXPECT_EQ(v->iverts, 3);
  EXPECT_EQ(v->iauxsize, -1);
  JIX_HEAPVAR *node = JIX_HeapVarHashFind(v->hvidlist);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->flags & JIX_HV_NOAUTO);
  JIX_STRUCT_DEF *nd = node->var.value.s.sdef;
  auto at = [&](const char *tag) { return JIX_StructTagInfoByName(nd, tag, MSG_LONGJMP, nullptr); };
  EXPECT_EQ(at("HVIDNEXT"), offsetof(jix::GrTessNodeView, next));
  EXPECT_EQ(at("IVERTS"), offsetof(jix::GrTessNodeView, iverts));
  EXPECT_EQ(at("HVIDDATA"), offsetof(jix::GrTessNodeView, data));
  EXPECT_EQ(at("ICONN"), offsetof(jix::GrTessNodeView, iconn));
  EXPECT_EQ(at("IPOLYS"), offsetof(jix::GrTessNodeView, ipolys));
  EXPECT_EQ(at("HVIDCONN"), offsetof(jix::GrTessNodeView, conn));
  EXPECT_EQ(at("HVIDAUXDATA"), offsetof(jix::GrTessNodeView, auxdata));
  const jix::GrTessNodeView *n = jix::gr_tess_node(node);
  EXPECT_EQ(n->iconn, 4);
  EXPECT_EQ(n->ipolys, 1);
  EXPECT_EQ(n->next, 0u);
  // Destruction leaves none of the node's heap variables behind.
  const JIX_HVID held[4] = {v->hvidlist, n->data, n->conn, n->auxdata};
  run("obj_destroy, t");
  for (JIX_HVID id : held) {
    if (id) {
      EXPECT_EQ(JIX_HeapVarHashFind(id), nullptr) << id;
    }
  }
}

TEST_F(GrTess, TriangulatePolygonAddsTheCrossingVertex) {
  // A bow-tie: its two crossing edges meet at (1, 1).
  const float bowtie[] = {0, 0, 0, 2, 2, 0, 2, 0, 0, 0, 2, 0};
  JIX_LONG n = 4, len = -1;
  float *made = nullptr;
  JIX_LONG *list = JIX_igTessTriangulatePolygon(bowtie, &n, nullptr, 0, &len, &made, MSG_RET, nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(len, 8);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(made[k], bowtie[k]);
  EXPECT_FLOAT_EQ(made[12], 1);
  EXPECT_FLOAT_EQ(made[13], 1);
  EXPECT_NEAR(area(made, list, len), 2, 1e-6);
  JIX_MemFreeQuiet(list);
  JIX_MemFreeQuiet(made);

  // A contour list: a square with a square hole, no new vertices.
  const float ring[] = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 1, 1, 0, 3, 1, 0, 3, 3, 0, 1, 3, 0};
  const JIX_LONG conn[] = {4, 0, 1, 2, 3, 4, 4, 5, 6, 7, -1};
  n = 8;
  list = JIX_igTessTriangulatePolygon(ring, &n, conn, 11, &len, &made, MSG_RET, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(n, 8);
  EXPECT_NEAR(area(ring, list, len), 12, 1e-6);
  JIX_MemFreeQuiet(list);
}

TEST_F(GrTess, TriangulatePolygonWithoutTriangles) {
  const float line[] = {0, 0, 0, 1, 1, 0, 2, 2, 0};
  JIX_LONG n = 3, len = -1;
  float *made = reinterpret_cast<float *>(&n);  // set to null on every path
  EXPECT_EQ(JIX_igTessTriangulatePolygon(line, &n, nullptr, 0, &len, &made, MSG_RET, nullptr), nullptr);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(made, nullptr);
  // Missing pointers and empty input.
  made = reinterpret_cast<float *>(&n);
  EXPECT_EQ(JIX_igTessTriangulatePolygon(nullptr, &n, nullptr, 0, &len, &made, MSG_RET, nullptr), nullptr);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(JIX_igTessTriangulatePolygon(line, nullptr, nullptr, 0, &len, &made, MSG_RET, nullptr), nullptr);
  EXPECT_EQ(JIX_igTessTriangulatePolygon(line, &n, nullptr, 0, nullptr, &made, MSG_RET, nullptr), nullptr);
  n = 0;
  EXPECT_EQ(JIX_igTessTriangulatePolygon(line, &n, nullptr, 0, &len, &made, MSG_RET, nullptr), nullptr);
}

// The crossing of the bow-tie is made from edges 0-1 and 2-3, so caller
// vertex 0 (whose data word is 0) weighs in: its auxiliary value must count.
TEST_F(GrTess, CrossingInterpolatesFromVertexZero) {
  for (bool as_float : {true, false}) {
    void *tess = JIX_MesaTessInit(0);
    ASSERT_NE(tess, nullptr);
    gluBeginPolygon(static_cast<GLUtesselator *>(tess));
    const double xyz[] = {0, 0, 0, 2, 2, 0, 2, 0, 0, 0, 2, 0};
    const float xyz_f[] = {0, 0, 0, 2, 2, 0, 2, 0, 0, 0, 2, 0};
    if (as_float)
      JIX_MesaTessContour(tess, xyz_f, nullptr, 4, 0);
    else
      JIX_MesaTessContour_d(tess, xyz, nullptr, 4, 0);
    const double aux[] = {10, 16, 12, 14};  // 10 + x + 2 y
    JIX_LONG len = 0, n_new = 0;
    double *made = nullptr;
    JIX_LONG *list = JIX_MesaTessEnd(tess, 4, &len, &made, &n_new, aux, 1, MSG_RET, nullptr);
    JIX_MesaTessCleanup(tess);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(n_new, 1);
    EXPECT_NEAR(made[0], 1, 1e-12);
    EXPECT_NEAR(made[1], 1, 1e-12);
    EXPECT_NEAR(made[3], 13, 1e-6) << (as_float ? "float" : "double");
    JIX_MemFreeQuiet(list);
    JIX_MemFreeQuiet(made);
  }
}

// A node lost from under the object: RESET refuses it, destruction walks
// quietly up to it; TESSELLATE refuses it too.
TEST_F(GrTess, LostNodeIsRefusedByResetNotByCleanup) {
  run("t = obj_new('JIXgrTessellator') & t->addpolygon, [0, 1, 1], [0, 0, 1]"
      " & t->addpolygon, [2, 3, 3], [0, 0, 1]");
  const jix::GrTessView *v = jix::gr_tess_part(hv_of("t"));
  const JIX_HVID newest = v->hvidlist;
  const jix::GrTessNodeView n = *jix::gr_tess_node(JIX_HeapVarHashFind(newest));
  const JIX_HVID older = n.next;
  const jix::GrTessNodeView o = *jix::gr_tess_node(JIX_HeapVarHashFind(older));
  JIX_HeapVarDelete(older, nullptr, 0);
  EXPECT_EQ(code_of("print, t->tessellate(a, b)"), -780);
  EXPECT_EQ(code_of("t->reset"), -780);
  // The nodes before the lost one are gone, the object points at the lost one.
  EXPECT_EQ(JIX_HeapVarHashFind(newest), nullptr);
  EXPECT_EQ(JIX_HeapVarHashFind(n.data), nullptr);
  EXPECT_EQ(jix::gr_tess_part(hv_of("t"))->hvidlist, older);
  EXPECT_EQ(code_of("obj_destroy, t"), 0);
  // The lost node's data stay: nothing names them any more.
  EXPECT_NE(JIX_HeapVarHashFind(o.data), nullptr);
  JIX_HeapVarDelete(o.data, nullptr, 0);
}

}  // namespace
