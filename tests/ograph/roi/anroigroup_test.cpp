// The region group from native code: its instance view against the class
// structure, INIT's state, the range walk (and where it stops), the member
// walk and the plane refresh the group's other operations rest on, and the
// point classification of two tilted slices with holes against shapely.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ograph/roi/anroi.hpp"
#include "ograph/roi/anroigroup.hpp"
#include "support/objects.hpp"
#include "support/statements.hpp"

namespace {

struct RefOutline {
  int n;
  int interior;
  const double *pts;  // n triples
};
struct RefGroup {
  RefOutline outlines[4];  // slice 0 outer, hole, slice 1 outer, hole
  int n_probes;
  const double *probes;  // triples
  const unsigned *codes;
};

#include "anroigroup_reference_table.inc"

class AnRoiGroup : public jixtest::ObjectTest {
 protected:
  static JIX_VPTR doubles(std::vector<double> values) {
    JIX_VPTR v = nullptr;
    auto *d = reinterpret_cast<double *>(
        JIX_MakeTempVector(JIX_TYP_DOUBLE, static_cast<JIX_MEMINT>(values.size()), 1, &v));
    for (size_t i = 0; i < values.size(); ++i) d[i] = values[i];
    return v;
  }
  // A closed polygon (TYPE 2) with the vertices (x[i], y[i], z[i]).
  JIX_HVID polygon(std::vector<double> x, std::vector<double> y, std::vector<double> z) {
    static const std::string argk("\0\0\0\0TYPE\0", 10);
    return make({JIX_StrToSTRING("JIXANROI"), doubles(x), doubles(y), doubles(z), JIX_GettmpLong(2)}, argk);
  }
  // A DOUBLE polygon from n triples, marked INTERIOR when asked.
  JIX_HVID polygon3(const double *pts, int n, int interior) {
    std::vector<double> c[3];
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) c[k].push_back(pts[3 * i + k]);
    static const std::string argk("\0\0\0\0DOUBLE\0INTERIOR\0TYPE\0", 25);
    return make({JIX_StrToSTRING("JIXANROI"), doubles(c[0]), doubles(c[1]), doubles(c[2]), JIX_GettmpLong(1),
                 JIX_GettmpLong(interior), JIX_GettmpLong(2)},
                argk);
  }
  JIX_HVID group() { return make({JIX_StrToSTRING("JIXANROIGROUP")}); }
  static void add(JIX_HVID g, JIX_HVID member) {
    JIX_VPTR ref = JIX_GettmpObjRef(member);
    JIX_ObjCallMethodByString("ADD", g, nullptr, 1, &ref, nullptr);
    JIX_Deltmp(ref);
  }
  // Destroys an object the test made, ahead of TearDown.
  void destroy(JIX_HVID id) {
    for (size_t i = 0; i < held_.size(); ++i)
      if (held_[i]->value.hvid == id) {
        JIX_ObjDestroy(1, &held_[i], nullptr);
        JIX_Deltmp(held_[i]);
        held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }
  static JIX_HEAPVAR *hv(JIX_HVID id) { return JIX_HeapVarHashFind(id); }
  static JIX_ANROIGROUP_INSTANCE *part(JIX_HVID id) { return JIX_anROIGroupInstance(hv(id)); }
};

// The instance view mirrors the tags of the class definition.
TEST_F(AnRoiGroup, InstanceViewMatchesTheClass) {
  JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr("JIXANROIGROUP");
  ASSERT_NE(sdef, nullptr);
  const JIX_MEMINT top = JIX_StructTagInfoByName(sdef, "JIXANROIGROUP_TOP", MSG_LONGJMP, nullptr);
  auto off = [&](const char *tag) { return JIX_StructTagInfoByName(sdef, tag, MSG_LONGJMP, nullptr) - top; };
  EXPECT_EQ(off("JIXANROIGROUPVERSION"), offsetof(JIX_ANROIGROUP_INSTANCE, version));
  EXPECT_EQ(off("JIXANROIGROUPFLAGS"), offsetof(JIX_ANROIGROUP_INSTANCE, flags));
  EXPECT_EQ(off("ROIGROUP_XRANGE"), offsetof(JIX_ANROIGROUP_INSTANCE, xrange));
  EXPECT_EQ(off("ROIGROUP_YRANGE"), offsetof(JIX_ANROIGROUP_INSTANCE, yrange));
  EXPECT_EQ(off("ROIGROUP_ZRANGE"), offsetof(JIX_ANROIGROUP_INSTANCE, zrange));
  EXPECT_EQ(off("JIXANROIGROUP_BOTTOM"), offsetof(JIX_ANROIGROUP_INSTANCE, bottom));
  // An object without the part has none.
  JIX_HVID roi = polygon({0, 1, 1}, {0, 0, 1}, {0, 0, 0});
  EXPECT_EQ(JIX_anROIGroupInstance(hv(roi)), nullptr);
}

TEST_F(AnRoiGroup, InitStateAndTagDims) {
  JIX_HVID g = group();
  JIX_ANROIGROUP_INSTANCE *p = part(g);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->version, 851);
  EXPECT_EQ(p->flags, 0);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(p->xrange[k] + p->yrange[k] + p->zrange[k], 0.0);
  // An empty group's walk completes and stores zeros.
  p->xrange[0] = 7;
  p->flags = JIX_ANROIGROUP_F_RANGES_STALE;
  EXPECT_EQ(JIX_anROIGroupComputeRanges(hv(g)), 1);
  EXPECT_EQ(p->xrange[0], 0.0);
  EXPECT_EQ(p->flags & JIX_ANROIGROUP_F_RANGES_STALE, 0);
  JIX_MEMINT x[2] = {0, 0}, y[2] = {0, 0}, z[2] = {0, 0};
  JIX_anROIGroupSetTagDims(hv(g), x, y, z);
  for (JIX_MEMINT *d : {x, y, z}) {
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[1], 2);
  }
}

// The ranges cover the members; a member that no longer exists stops the
// walk: nothing is stored and the ranges stay stale.
TEST_F(AnRoiGroup, RangesStopAtAMissingMember) {
  JIX_HVID g = group();
  JIX_HVID a = polygon({0, 1, 1}, {0, 0, 1}, {0, 0, 0});
  JIX_HVID b = polygon({-2, 4, 4}, {3, 3, 5}, {1, 1, 2});
  add(g, a);
  add(g, b);
  JIX_ANROIGROUP_INSTANCE *p = part(g);
  ASSERT_EQ(JIX_anROIGroupComputeRanges(hv(g)), 1);
  const double want[6] = {-2, 4, 0, 5, 0, 2};
  const double got[6] = {p->xrange[0], p->xrange[1], p->yrange[0], p->yrange[1], p->zrange[0], p->zrange[1]};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], want[k]) << k;
  destroy(b);
  p->flags |= JIX_ANROIGROUP_F_RANGES_STALE;
  EXPECT_EQ(JIX_anROIGroupComputeRanges(hv(g)), 0);
  EXPECT_NE(p->flags & JIX_ANROIGROUP_F_RANGES_STALE, 0);
  EXPECT_EQ(p->xrange[0], -2.0);
  EXPECT_EQ(p->yrange[1], 5.0);
}

// The member walk skips a member that no longer exists; the plane refresh
// refits a stale plane and clears the bit.
TEST_F(AnRoiGroup, MemberWalkAndPlaneRefresh) {
  JIX_HVID g = group();
  JIX_HVID a = polygon({0, 0, 0}, {0, 1, 1}, {0, 0, 1});
  JIX_HVID b = polygon({0, 1, 1}, {0, 0, 1}, {0, 0, 0});
  JIX_HVID c = polygon({0, 1, 1}, {0, 0, 1}, {5, 5, 5});
  add(g, a);
  add(g, b);
  add(g, c);
  destroy(b);
  std::vector<jix::RoiGroupMember> m = jix::anroigroup_members(hv(g));
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].obj->hvid, a);
  EXPECT_EQ(m[1].obj->hvid, c);
  JIX_ANROI_INSTANCE *roi = m[1].roi;
  roi->flags |= JIX_ANROI_F_PLANE_STALE;
  roi->plane[3] = 99;
  jix::anroigroup_refresh_plane(roi);
  EXPECT_EQ(roi->flags & JIX_ANROI_F_PLANE_STALE, 0);
  EXPECT_NEAR(roi->plane[2], 1.0, 1e-12);
  EXPECT_NEAR(roi->plane[3], -5.0, 1e-12);
  // The plane x = 0 of the first member, counter-clockwise seen from +x.
  jix::anroigroup_refresh_plane(m[0].roi);
  EXPECT_NEAR(m[0].roi->plane[0], 1.0, 1e-12);
}

// Two slices with holes in tilted planes, points in the slab around them:
// the codes shapely gives in the nearer slice, 0 beyond the slices.
TEST_F(AnRoiGroup, TiltedSlicesWithHolesAgreeWithShapely) {
  int index = 0;
  for (const RefGroup &ref : kRefGroups) {
    JIX_HVID g = group();
    for (const RefOutline &o : ref.outlines) add(g, polygon3(o.pts, o.n, o.interior));
    JIX_MEMINT dims[2] = {3, ref.n_probes};
    JIX_VPTR pts = nullptr;
    auto *d = reinterpret_cast<double *>(JIX_MakeTempArray(JIX_TYP_DOUBLE, 2, dims, 1, &pts));
    std::copy(ref.probes, ref.probes + 3 * ref.n_probes, d);
    JIX_VARIABLE result{};
    JIX_ObjCallMethodByString("CONTAINSPOINTS", g, &result, 1, &pts, nullptr);
    JIX_Deltmp(pts);
    ASSERT_EQ(result.type, JIX_TYP_UINT);
    ASSERT_TRUE(result.flags & JIX_VAR_ARRAY);
    const auto *codes = reinterpret_cast<const JIX_UINT *>(result.value.arr->data);
    for (int i = 0; i < ref.n_probes; ++i) EXPECT_EQ(codes[i], ref.codes[i]) << "group " << index << " point " << i;
    JIX_Delvar(&result);
    ++index;
  }
}

}  // namespace
