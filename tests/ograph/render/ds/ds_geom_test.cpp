// Geometry and window routines of Device Services: mesh and grid normals and
// frustum planes against a numpy recomputation, segment and tile tests, the
// window geometry after a resize or a scroll, vector-font names and the name
// hash.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ograph/render/ds/ds_geom.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

#include "ds_geom_reference.inc"

// The tolerance is absolute near zero and relative for large values: with tol 2e-5 a wanted 0
// allows 2e-5 and a wanted 3 allows 8e-5. The size check comes first because the loop indexes both
// vectors; when it fails it leaves this helper only, and the calling test goes on.
void expect_near_all(const std::vector<float> &got, const std::vector<float> &want, float tol, const char *what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], tol * (1.0f + std::fabs(want[i]))) << what << " element " << i;
}

// ---- Mesh normals ------------------------------------------------------------

TEST(DsGeomNormals, MeshesMatchNumpyInFloatAndDouble) {
  int index = 0;
  for (const MeshCase &c : kMeshCases) {
    SCOPED_TRACE("mesh case " + std::to_string(index++));
    const JIX_LONG nv = static_cast<JIX_LONG>(c.verts.size() / 3);
    const float kSentinel = 1234.5f;
    // One more facet place than the reference fills shows nothing is written
    // past the polygons that exist.
    std::vector<float> vn(c.vnorm.size(), kSentinel), fn(c.fnorm.size() + 3, 0.0f);
    // Marks the first float behind the last expected facet. It is checked before the resize below
    // cuts it off.
    fn[c.fnorm.size()] = kSentinel;
    JIX_DSComputePolyNormals(c.verts.data(), nv, c.conn.data(), static_cast<JIX_LONG>(c.conn.size()), vn.data(),
                             fn.data());
    expect_near_all(vn, c.vnorm, 2e-5f, "vertex normals");
    EXPECT_EQ(fn[c.fnorm.size()], kSentinel);
    fn.resize(c.fnorm.size());
    expect_near_all(fn, c.fnorm, 2e-5f, "facet normals");

    // The double variant takes double vertices but still writes float normals. It is held to a
    // tighter tolerance, 1e-6 against 2e-5, with the same reference.
    std::vector<double> vd(c.verts.begin(), c.verts.end());
    std::vector<float> vn_d(c.vnorm.size()), fn_d(c.fnorm.size());
    JIX_DSComputePolyNormals_d(vd.data(), nv, c.conn.data(), static_cast<JIX_LONG>(c.conn.size()), vn_d.data(),
                               fn_d.data());
    expect_near_all(vn_d, c.vnorm, 1e-6f, "double vertex normals");
    expect_near_all(fn_d, c.fnorm, 1e-6f, "double facet normals");
  }
}

TEST(DsGeomNormals, OutOfRangeIndexGroupIsEmptyButKeepsItsFacetPlace) {
  // Triangle 0 1 2 in the xy-plane, a group naming vertex 9 of 3, then the
  // triangle again: the bad group writes nothing, the second triangle's
  // facet normal lands in the third place.
  const float v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // Four groups and an end mark. The second names vertex 9, above the range, and the third names
  // -7, below it; the first and last are the valid triangle.
  const JIX_LONG conn[] = {3, 0, 1, 2, 3, 0, 9, 1, 3, 0, 1, -7, 3, 0, 1, 2, -1};
  std::vector<float> vn(9, -5.0f), fn(12, 7.0f);
  JIX_DSComputePolyNormals(v, 3, conn, 17, vn.data(), fn.data());
  // Vertex normals are sums and are not normalised: two valid triangles add (0, 0, 1) each and
  // give 2. The preset -5 is gone, so the routine clears the array before it adds.
  EXPECT_EQ(vn, (std::vector<float>{0, 0, 2, 0, 0, 2, 0, 0, 2}));
  // Each rejected group keeps its three floats at the preset 7, and the last triangle writes
  // floats 9 to 11. A facet's position therefore follows its group's position in the list.
  EXPECT_EQ(fn, (std::vector<float>{0, 0, 1, 7, 7, 7, 7, 7, 7, 0, 0, 1}));
}

// Random lists (lengths, counts, -1 ends, indices out of range) into
// outputs of exactly the size the walk needs: the sanitizer build sees every
// read and write.
TEST(DsGeomNormals, FuzzedListsStayInsideTheirArrays) {
  // The fixed seed repeats the same lists on every run.
  std::mt19937 rng(33);
  for (int round = 0; round < 300; ++round) {
    // From 0 to 5 vertices, so an empty mesh occurs too.
    const JIX_LONG nv = static_cast<JIX_LONG>(rng() % 6);
    std::vector<float> v(static_cast<size_t>(3 * nv));
    for (float &x : v) x = static_cast<float>(rng() % 9) - 4.0f;
    std::vector<JIX_LONG> conn(rng() % 14);
    // Entries run from -2 to 7. One value can thus act as a count, an end mark or an index on
    // either side of the valid range, depending on where the walk meets it.
    for (JIX_LONG &c : conn) c = static_cast<JIX_LONG>(rng() % 10) - 2;
    // The facets the walk produces: groups of a nonzero count that fit.
    size_t facets = 0;
    // Must follow the same rules as the routine, because the facet array is sized from it. A
    // negative count or one larger than the rest of the list ends the walk, and a zero count takes
    // no place. In 3 0 1 2 0 2 5 1 4 0 the groups of 3 and 2 count, the 0 is skipped, and the 4
    // with one entry left stops it: two facets. Groups with bad indices count as well.
    for (size_t pos = 0; pos < conn.size();) {
      const JIX_LONG n = conn[pos];
      if (n < 0 || static_cast<size_t>(n) > conn.size() - pos - 1) break;
      if (n > 0) ++facets;
      pos += static_cast<size_t>(n) + 1;
    }
    std::vector<float> vn(v.size()), fn(3 * facets);
    const JIX_LONG len = static_cast<JIX_LONG>(conn.size());
    JIX_DSComputePolyNormals(v.data(), nv, conn.data(), len, vn.data(), fn.data());
    std::vector<double> vd(v.begin(), v.end());
    JIX_DSComputePolyNormals_d(vd.data(), nv, conn.data(), len, vn.data(), fn.data());
    // Degenerate polygons have a normal of length zero; dividing by that length would show up here
    // as a value that is not finite.
    for (float x : vn) EXPECT_TRUE(std::isfinite(x));
  }
}

TEST(DsGeomNormals, EdgeCasesOfTheWalk) {
  const float tri[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  {  // [3, 0, 1, 2, -1] over a counter-clockwise triangle.
    const JIX_LONG conn[] = {3, 0, 1, 2, -1};
    std::vector<float> vn(9), fn(3);
    JIX_DSComputePolyNormals(tri, 3, conn, 5, vn.data(), fn.data());
    EXPECT_EQ(vn, (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(fn, (std::vector<float>{0, 0, 1}));
  }
  {  // A two-vertex polygon: zero facet normal, vertex normals unchanged;
     // a repeated vertex contributes a zero triangle normal.
    const JIX_LONG conn[] = {2, 0, 1, 4, 0, 0, 1, 2};
    // The preset 3 tells a written zero from a float left alone.
    std::vector<float> vn(9, 3.0f), fn(6, 3.0f);
    JIX_DSComputePolyNormals(tri, 3, conn, 8, vn.data(), fn.data());
    EXPECT_EQ(fn, (std::vector<float>{0, 0, 0, 0, 0, 1}));
    // Vertex 0 is listed twice in the second polygon and receives its normal twice, while vertices
    // 1 and 2 receive it once.
    EXPECT_EQ(vn, (std::vector<float>{0, 0, 2, 0, 0, 1, 0, 0, 1}));
  }
  {  // A triangle normal of squared length 1 enters the sum unchanged; one
     // that is not unit is divided. Null outputs are allowed.
    const float big[] = {0, 0, 0, 3, 0, 0, 0, 3, 0};
    std::vector<float> fn(3);
    // A null list means that all vertices, in order, form one polygon. The raw cross product here
    // is (0, 0, 9) and is scaled to length 1.
    JIX_DSComputePolyNormals(big, 3, nullptr, 0, nullptr, fn.data());
    EXPECT_EQ(fn, (std::vector<float>{0, 0, 1}));
    // Two vertices span no triangle, so the normal is written as zero and not left unset.
    JIX_DSComputePolyNormals(big, 2, nullptr, 0, nullptr, fn.data());
    EXPECT_EQ(fn, (std::vector<float>{0, 0, 0}));
  }
}

TEST(DsGeomNormals, WithoutAListEveryVertexGetsThePolygonSum) {
  const JIX_LONG nv = static_cast<JIX_LONG>(kLoneVerts.size() / 3);
  std::vector<float> vn(kLoneVerts.size()), fn(3);
  JIX_DSComputePolyNormals(kLoneVerts.data(), nv, nullptr, 0, vn.data(), fn.data());
  expect_near_all(fn, kLoneNormal, 2e-5f, "facet");
  // The vertices share a single polygon, so each must end up with exactly the facet's normal.
  for (JIX_LONG i = 0; i < nv; ++i)
    expect_near_all(std::vector<float>(vn.begin() + 3 * i, vn.begin() + 3 * i + 3), kLoneNormal, 2e-5f, "vertex");
}

TEST(DsGeomNormals, GridSurfaceMatchesNumpy) {
  std::vector<float> n(kGrid.size());
  // The last argument selects the mode: 0 averages the neighbouring cells at a point, 1 uses one
  // cell's normal. The output holds one normal per grid point either way.
  JIX_DSComputeSurfaceNormals(kGrid.data(), kGridW, kGridH, n.data(), 0);
  expect_near_all(n, kGridSmooth, 2e-5f, "averaged");
  JIX_DSComputeSurfaceNormals(kGrid.data(), kGridW, kGridH, n.data(), 1);
  expect_near_all(n, kGridCell, 2e-5f, "per cell");
  // A single row has no edge pairs: zero normals, nothing read past it.
  std::vector<float> row(3 * kGridW, 9.0f);
  // The array is preset to 9, so the zeros show that the routine writes normals even where it has
  // no cell to work from.
  JIX_DSComputeSurfaceNormals(kGrid.data(), kGridW, 1, row.data(), 0);
  EXPECT_EQ(row, std::vector<float>(3 * kGridW, 0.0f));
  // Nor has a single column, in either mode.
  for (int per_cell = 0; per_cell < 2; ++per_cell) {
    std::vector<float> column(3 * kGridH, 9.0f);
    JIX_DSComputeSurfaceNormals(kGrid.data(), 1, kGridH, column.data(), per_cell);
    EXPECT_EQ(column, std::vector<float>(3 * kGridH, 0.0f));
    JIX_DSComputeSurfaceNormals(kGrid.data(), kGridW, 1, row.data(), per_cell);
    EXPECT_EQ(row, std::vector<float>(3 * kGridW, 0.0f));
  }
}

TEST(DsGeomNormals, FaceNormalAndLineLength) {
  const float a[] = {1, 0, 0}, b[] = {0, 0, 0}, c[] = {0, 2, 0};
  float n[3];
  // The corner lies at the middle point: the result has the direction of (a - b) x (c - b), here
  // (1, 0, 0) x (0, 2, 0), which is +z. Seen from +z these points run clockwise, whereas the mesh
  // routines give +z for a counter-clockwise polygon, so the two argument orders are not
  // interchangeable.
  JIX_DSFaceNormal(a, b, c, n);
  EXPECT_EQ(std::vector<float>(n, n + 3), (std::vector<float>{0, 0, 1}));
  // Coinciding points give a zero vector, not a division by zero.
  JIX_DSFaceNormal(a, a, a, n);
  EXPECT_EQ(std::vector<float>(n, n + 3), (std::vector<float>{0, 0, 0}));
  EXPECT_FLOAT_EQ(JIX_DSLineLength(1, 2, 4, 6), 5.0f);
  EXPECT_FLOAT_EQ(JIX_DSLineLength(1, 2, 1, 2), 0.0f);
}

// ---- Frustum planes ------------------------------------------------------------

TEST(DsGeomFrustum, IdentityGivesTheUnitCube) {
  const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float planes[24];
  EXPECT_FLOAT_EQ(JIX_DSExtractFrustum(planes, id, id), 1.0f);
  // Six planes of four numbers a, b, c, d, with a x + b y + c z + d positive inside. The first,
  // (-1, 0, 0, 1), is x < 1, and the second is x > -1. The origin gives 1 for all six.
  const std::vector<float> want = {-1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, -1, 0, 1, 0, 0, -1, 1, 0, 0, 1, 1};
  EXPECT_EQ(std::vector<float>(planes, planes + 24), want);
  double idd[16], pd[24];
  for (int k = 0; k < 16; ++k) idd[k] = id[k];
  EXPECT_DOUBLE_EQ(JIX_DSExtractFrustum_d(pd, idd, idd), 1.0);
  for (int k = 0; k < 24; ++k) EXPECT_EQ(pd[k], want[static_cast<size_t>(k)]);
}

TEST(DsGeomFrustum, ProductOfTwoMatricesMatchesNumpy) {
  for (const FrustumCase &c : kFrustumCases) {
    double pd[24];
    // Two different matrices are needed to pin the argument order, which a pair of identities
    // cannot reveal. The tolerance for the returned value grows with its size.
    EXPECT_NEAR(JIX_DSExtractFrustum_d(pd, c.a.data(), c.b.data()), c.last, 1e-12 * (1 + c.last));
    for (int k = 0; k < 24; ++k) EXPECT_NEAR(pd[k], c.planes[static_cast<size_t>(k)], 1e-12);
    float af[16], bf[16], pf[24];
    for (int k = 0; k < 16; ++k) {
      // Narrowing the reference matrices already loses digits, which the wider float tolerance of
      // 1e-4 has to absorb.
      af[k] = static_cast<float>(c.a[static_cast<size_t>(k)]);
      bf[k] = static_cast<float>(c.b[static_cast<size_t>(k)]);
    }
    EXPECT_NEAR(JIX_DSExtractFrustum(pf, af, bf), c.last, 1e-4 * (1 + c.last));
    for (int k = 0; k < 24; ++k) EXPECT_NEAR(pf[k], c.planes[static_cast<size_t>(k)], 1e-4);
  }
}

// ---- Segment and tile tests --------------------------------------------------------

TEST(DsGeomSegments, NamedCases) {
  // A shared end point counts as a hit, but parallel segments never do, even when they overlap:
  // the fourth pair has x from 1 to 2 in common and still expects 0. A result of 0 thus does not
  // prove the segments disjoint. In the last pair the upright segment stops at y = 0.4 while the
  // diagonal passes at 0.5.
  const SegmentCase cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1},           // crossing
      {{0, 0}, {1, 0}, {1, 0}, {1, 1}, 1},           // touching at an end point
      {{0, 0}, {1, 1}, {1, 1}, {2, 0}, 1},           // end meets end
      {{0, 0}, {2, 0}, {1, 0}, {3, 0}, 0},           // collinear overlap
      {{0, 0}, {2, 0}, {0, 1}, {2, 1}, 0},           // parallel
      {{0, 0}, {1, 0}, {2, -1}, {2, 1}, 0},          // would meet beyond the end
      {{0, 0}, {1, 1}, {0.5f, 0}, {0.5f, 0.4f}, 0},  // short of the line
  };
  for (const SegmentCase &c : cases)
    EXPECT_EQ(JIX_DSSegmentsIntersect(c.p1, c.p2, c.q1, c.q2), c.hit)
        << c.p1[0] << "," << c.p1[1] << " " << c.p2[0] << "," << c.p2[1] << " / " << c.q1[0] << "," << c.q1[1] << " "
        << c.q2[0] << "," << c.q2[1];
  for (const SegmentCase &c : kRandomSegments)
    EXPECT_EQ(JIX_DSSegmentsIntersect(c.p1, c.p2, c.q1, c.q2), c.hit)
        << c.p1[0] << "," << c.p1[1] << " " << c.p2[0] << "," << c.p2[1] << " / " << c.q1[0] << "," << c.q1[1] << " "
        << c.q2[0] << "," << c.q2[1];
}

TEST(DsGeomSegments, QuadrilateralsAndTiles) {
  const float quad[] = {0, 0, 10, 0, 10, 10, 0, 10};  // counter-clockwise
  const float in_p[] = {2, 2}, in_q[] = {5, 5}, out_p[] = {-5, 5}, out_q[] = {5, 5};
  // Only edge crossings count, so a segment wholly inside the quadrilateral gives 0. The second
  // one enters through the left edge at (0, 5).
  EXPECT_EQ(JIX_DSSegmentHitsQuad(in_p, in_q, quad), 0);
  EXPECT_EQ(JIX_DSSegmentHitsQuad(out_p, out_q, quad), 1);

  const JIX_LONG inside[] = {2, 2, 4, 4}, outside[] = {20, 20, 4, 4}, edge[] = {9, 0, 2, 2};
  // A tile is x, y, width, height, and only its centre is tested: (4, 4) is inside and (22, 22) is
  // not.
  EXPECT_EQ(JIX_DSCheckVPinBV(quad, inside), 1);
  EXPECT_EQ(JIX_DSCheckVPinBV(quad, outside), 0);
  EXPECT_EQ(JIX_DSCheckVPinBV(quad, edge), 1);  // centre (10, 1) lies on the edge
  const float clockwise[] = {0, 0, 0, 10, 10, 10, 10, 0};
  // The corners must be given counter-clockwise. With the winding reversed, even a tile in the
  // middle is reported as outside.
  EXPECT_EQ(JIX_DSCheckVPinBV(clockwise, inside), 0);
  const JIX_LONG odd[] = {0, 0, 21, 21};  // centre (10, 10) by integer halves
  // 21 / 2 is 10 in integers, which puts the centre on the corner, and the boundary counts as
  // inside. A centre of 10.5 would fall outside.
  EXPECT_EQ(JIX_DSCheckVPinBV(quad, odd), 1);

  // A box from (0,0) to (10,10) projected as two quadrilaterals.
  const float box[] = {0, 0, 10, 0, 10, 10, 0, 10, 1, 1, 9, 1, 9, 9, 1, 9};
  const JIX_LONG crossing[] = {8, 4, 6, 2}, within[] = {3, 3, 2, 2}, around[] = {-5, -5, 30, 30},
                 away[] = {40, 40, 5, 5};
  // The answer is 1 only when a tile edge crosses an edge of the box. A tile inside both outlines,
  // one around the whole box and one far away all give 0, so a caller has to tell them apart by
  // other means; JIX_DSCheckVPinBV, for one, accepts the centre (4, 4) of the inner tile.
  EXPECT_EQ(JIX_DSCheckVPBVIntersection(box, crossing), 1);
  EXPECT_EQ(JIX_DSCheckVPBVIntersection(box, within), 0);
  EXPECT_EQ(JIX_DSCheckVPBVIntersection(box, around), 0);
  EXPECT_EQ(JIX_DSCheckVPBVIntersection(box, away), 0);
}

// ---- Font names ----------------------------------------------------------------------

TEST(DsGeomFonts, HersheyNames) {
  // The part before the first star may be any leading piece of "hershey" in either case, even an
  // empty one; anything else gives 0, as "hersheys" does. The digits after the star select the
  // font, and what follows them is ignored. A missing, unreadable, too small or too large number
  // falls back to 3, and 29 is the highest number accepted here.
  const struct {
    const char *name;
    int font;
  } cases[] = {{"Hershey", 3},    {"hershey*5", 5},  {"hershey*30", 3},
               {"hershey*x", 3},  {"her*7", 7},      {"helvetica", 0},
               {"", 3},           {"*12", 12},       {"HERSHEY*29", 29},
               {"hershey*2", 3},  {"hershey*", 3},   {"hershey*17*b", 17},
               {"hersheys*5", 0}, {"hershey*9x", 9}, {"hershey*99999999999", 3}};
  for (const auto &c : cases) EXPECT_EQ(JIX_DSParseHersheyFontName(c.name), c.font) << c.name;
  // Null means no font name at all and gives 0, unlike the empty string, which gives 3.
  EXPECT_EQ(JIX_DSParseHersheyFontName(nullptr), 0);
}

TEST(DsGeomFonts, NameHashIgnoresCaseAndFollowsItsRecurrence) {
  EXPECT_EQ(JIX_DSNameHash(""), 0u);
  EXPECT_EQ(JIX_DSNameHash("Helvetica*Bold"), JIX_DSNameHash("HELVETICA*bold"));
  EXPECT_NE(JIX_DSNameHash("Helvetica"), JIX_DSNameHash("Times"));
  // Doubling at each step makes the order count: "ab" gives T[b] + 2 T[a], while "ba" gives T[a] +
  // 2 T[b].
  EXPECT_NE(JIX_DSNameHash("ab"), JIX_DSNameHash("ba"));
  // h(s + c) = T[c] + 2 h(s), and T[c] = h(c).
  const std::string s = "Courier";
  // Adding "x" on one side and hashing "X" on the other checks the case folding along with the
  // recurrence. The unsigned arithmetic may wrap, and does so alike on both sides.
  EXPECT_EQ(JIX_DSNameHash((s + "x").c_str()), JIX_DSNameHash("X") + 2u * JIX_DSNameHash(s.c_str()));
}

// ---- Window geometry ------------------------------------------------------------------

class DsGeomWindow : public jixtest::StatementTest {};

TEST_F(DsGeomWindow, ResizeAndScrollWriteTheWindowInItsUnits) {
  jixtest::RecordingDestination win("win", 100.0f, 80.0f, "JIXgrWindow");
  JIX_HEAPVAR *hv = win.object();
  JIX_VARIABLE *v = &hv->var;
  *static_cast<JIX_LONG *>(JIX_StructGetTagAddress(v, "UNITS", 0, 1, nullptr)) = 2;  // centimetres
  *static_cast<double *>(JIX_StructGetTagAddress(v, "CURRENT_ZOOM", 0, 1, nullptr)) = 2.0;
  // Looks the tag up afresh at each call, so it reads what the object holds now and not a copy
  // from before the update.
  auto pair = [&](const char *tag) {
    const float *p = static_cast<const float *>(JIX_StructGetTagAddress(&win.object()->var, tag, 0, 2, nullptr));
    return std::vector<double>{p[0], p[1]};
  };
  // Centimetres per device unit at this destination: a width of 300 becomes about 10.58.
  const double cm = 35.27777777777778 / 1000.0;
  const JIX_LONG rect[] = {10, 20, 300, 200};
  // The context and the client dimensions keep the raw numbers, while the object's LOCATION and
  // DIMENSIONS are converted to its UNITS.
  JIX_igWindowUpdateDimensions(win.context(), rect);
  EXPECT_EQ(std::vector<JIX_LONG>(win.context()->target, win.context()->target + 4),
            (std::vector<JIX_LONG>{10, 20, 300, 200}));
  EXPECT_EQ(win.data()->clientdimensions[0], 300.0f);
  EXPECT_EQ(win.data()->clientdimensions[1], 200.0f);
  EXPECT_NEAR(pair("LOCATION")[0], 10 * cm, 1e-5);
  EXPECT_NEAR(pair("LOCATION")[1], 20 * cm, 1e-5);
  EXPECT_NEAR(pair("DIMENSIONS")[0], 300 * cm, 1e-5);
  EXPECT_NEAR(pair("DIMENSIONS")[1], 200 * cm, 1e-5);

  // Each flag guards the pair behind it. Here the virtual size is taken and the position (5, 6)
  // ignored, so VISIBLE_LOCATION stays at zero. The original virtual size is the new size divided
  // by the zoom of 2: 600 becomes about 21.17 cm and then 10.58.
  EXPECT_EQ(JIX_igWindowSetScrollState(win.context(), 1, 800.0f, 600.0f, 0, 5.0f, 6.0f), 1);
  EXPECT_NEAR(pair("VIRTUAL_DIMENSIONS")[0], 800 * cm, 1e-5);
  EXPECT_NEAR(pair("ORIGINAL_VIRTUAL_DIMENSIONS")[1], 600 * cm / 2, 1e-5);
  EXPECT_EQ(pair("VISIBLE_LOCATION"), (std::vector<double>{0, 0}));
  // Now the flags are swapped: the position is written, and the size of 1 by 1 must leave the
  // earlier 800 in place.
  EXPECT_EQ(JIX_igWindowSetScrollState(win.context(), 0, 1.0f, 1.0f, 1, 40.0f, 50.0f), 1);
  EXPECT_NEAR(pair("VISIBLE_LOCATION")[0], 40 * cm, 1e-5);
  EXPECT_NEAR(pair("VIRTUAL_DIMENSIONS")[0], 800 * cm, 1e-5);
}

TEST_F(DsGeomWindow, AGoneDestinationIsIgnored) {
  jixtest::RecordingDestination win("win", 100.0f, 80.0f, "JIXgrWindow");
  JIX_DS_CONTEXT *ctx = win.context();
  const JIX_LONG owner = ctx->owner;
  ctx->owner = owner + 100000;  // no such object
  const JIX_LONG rect[] = {1, 2, 3, 4};
  // The owner is looked up before anything is stored, so neither the context's target nor the
  // client dimensions change.
  JIX_igWindowUpdateDimensions(ctx, rect);
  EXPECT_EQ(ctx->target[2], 0);
  EXPECT_EQ(win.data()->clientdimensions[0], 100.0f);
  EXPECT_EQ(JIX_igWindowSetScrollState(ctx, 1, 1.0f, 1.0f, 1, 1.0f, 1.0f), 0);
  // An owner of 0 is handled like an identifier that matches no object.
  ctx->owner = 0;
  EXPECT_EQ(JIX_igWindowSetScrollState(ctx, 1, 1.0f, 1.0f, 1, 1.0f, 1.0f), 0);
  // Restored so that the context names its real object again before win is destroyed.
  ctx->owner = owner;
}

}  // namespace
