// Contours through a map projection, on a contour instance without an
// object: a small longitude/latitude grid contoured on the cylindrical map
// of the unit sphere, each level's vertices in map coordinates at the z of
// the level's first unprojected vertex; a clip rectangle that shows nothing
// leaves the levels empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "export/jix_gcontour.h"
#include "jix_export.h"
#include "support/statements.hpp"

namespace {

JIX_HVID hold_var(const std::string &expr) {
  jixtest::StatementTest::run_statement(("jix_test_ptr = ptr_new(" + expr + ")").c_str());
  const std::string out =
      jixtest::StatementTest::run_statement("print, ptr_valid(jix_test_ptr, /GET_HEAP_IDENTIFIER)");
  const JIX_HVID id = static_cast<JIX_HVID>(std::stol(out));
  JIX_HeapVarHashFind(id)->flags |= JIX_HV_NOAUTO;
  jixtest::StatementTest::run_statement("jix_test_ptr = 0");
  return id;
}

class GrContourMap : public jixtest::StatementTest {
 protected:
  JIX_GR_CONTOUR_DATA c{};
  void SetUp() override {
    StatementTest::SetUp();
    c.version = JIX_CONTOUR_VERSION;
    c.anisotropy[0] = c.anisotropy[1] = c.anisotropy[2] = 1;
    c.data_format = c.geom_format = -1;
    c.maxval = DBL_MAX;
    c.minval = -DBL_MAX;
    c.tickinterval = c.ticklen = 0.2;
    c.shaderange[1] = 255;
    run("!map.projection = 8 & !map.simple = 1 & !map.coso = 1 & !map.cosr = 1 & !map.a = 1");
    run("map_clip_set, /reset");
    // A 9 x 7 grid from 0 to 40 degrees east and 0 to 30 north, z = lon + lat
    // in the geometry, a peak in the values.
    run("lon = findgen(9) * 5 # replicate(1, 7) & lat = replicate(1, 9) # findgen(7) * 5");
    run("g = fltarr(3, 9, 7) & g[0, *, *] = lon & g[1, *, *] = lat & g[2, *, *] = lon + lat");
    run("z = 1 - sqrt((lon - 20)^2 + (lat - 15)^2) / 20");
    c.data = hold_var("double(z)");
    c.data_format = 2;
    c.precisiondata = 1;
    c.geom = hold_var("g");
    c.geom_format = 4;
    c.c_value = hold_var("[0.25d, 0.5d, 0.75d]");
    c.contourflags |= JIX_CONTOUR_F_C_VALUE;
    c.nlevels = 3;
  }
  void TearDown() override {
    EXPECT_EQ(JIX_igContourFreeLevels(&c, MSG_INFO, nullptr), 1);
    for (JIX_HVID *id : {&c.data, &c.geom, &c.c_value, &c.mapinfo})
      if (*id && JIX_HeapVarHashFind(*id)) JIX_HeapVarDelete(*id, nullptr, 0);
    run("map_clip_set, /reset");
  }
  bool compute() {
    EXPECT_EQ(JIX_igContourFreeLevels(&c, MSG_INFO, nullptr), 1);
    c.contourflags |= JIX_CONTOUR_F_LEVELS_STALE;
    return JIX_igContourEnsure(nullptr, &c, MSG_LONGJMP, nullptr) != 0;
  }
};

TEST_F(GrContourMap, LevelsInMapCoordinatesAtOneHeight) {
  // Without the map, for the expected points.
  ASSERT_TRUE(compute());
  std::vector<std::vector<double>> plain(3);
  for (int k = 0; k < 3; ++k) {
    const JIX_GR_CONTOUR_LEVEL &l = JIX_igContourLevels(&c)[k];
    ASSERT_GT(l.n_vertices, 0);
    for (JIX_LONG v = 0; v < l.n_vertices; ++v)
      for (int e = 0; e < 3; ++e)
        plain[static_cast<size_t>(k)].push_back(c.precisiongraph
                                                    ? static_cast<const double *>(l.vertices)[3 * v + e]
                                                    : static_cast<const float *>(l.vertices)[3 * v + e]);
  }
  c.mapinfo = hold_var("!map");
  ASSERT_TRUE(compute());
  EXPECT_EQ(c.precisiongraph, 1);
  const double rad = M_PI / 180;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const JIX_GR_CONTOUR_LEVEL &l = JIX_igContourLevels(&c)[k];
    ASSERT_GT(l.n_vertices, 0);
    ASSERT_GT(l.conn_length, 0);
    const auto *p = static_cast<const double *>(l.vertices);
    const double z0 = p[2];
    // One height: that of a vertex of the unprojected level.
    bool z0_found = false;
    const std::vector<double> &q = plain[static_cast<size_t>(k)];
    for (size_t i = 0; i < q.size(); i += 3) z0_found |= std::fabs(q[i + 2] - z0) < 1e-6;
    EXPECT_TRUE(z0_found) << z0;
    for (JIX_LONG v = 0; v < l.n_vertices; ++v) {
      EXPECT_EQ(p[3 * v + 2], z0);
      // Every projected vertex is (lon, lat) in radians of a point of the
      // level: inside the grid's box.
      EXPECT_GE(p[3 * v], -1e-9);
      EXPECT_LE(p[3 * v], 40 * rad + 1e-9);
      EXPECT_GE(p[3 * v + 1], -1e-9);
      EXPECT_LE(p[3 * v + 1], 30 * rad + 1e-9);
    }
    // The closed isoline's points lie on the circle of the level around
    // the peak (radius (1 - level) x 20 degrees), as the plain ones do.
    const double radius = (1 - 0.25 * (k + 1)) * 20;
    for (JIX_LONG v = 0; v < l.n_vertices; ++v)
      EXPECT_NEAR(std::hypot(p[3 * v] / rad - 20, p[3 * v + 1] / rad - 15), radius, 0.6);
  }
}

TEST_F(GrContourMap, NothingVisibleLeavesTheLevelsEmpty) {
  run("map_clip_set, /reset, clip_uv=[10, 10, 11, 11]");
  c.mapinfo = hold_var("!map");
  compute();
  const JIX_GR_CONTOUR_LEVEL *levels = JIX_igContourLevels(&c);
  if (!levels) {
    EXPECT_NE(c.contourflags & JIX_CONTOUR_F_EMPTY, 0);
    return;
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(levels[k].n_vertices, 0) << k;
    EXPECT_EQ(levels[k].conn_length, 0) << k;
    EXPECT_EQ(levels[k].n_polylines, 0) << k;
  }
}

}  // namespace
