// Region geometry and containment kernels: measures, plane fit and
// containment against shapely and numpy references (random simple polygons
// in z = 0 and carried into tilted planes), the unit square cases, the
// eigen-solver and plane rotation, the plane ordering, and the rotate, scale
// and translate kernels with the rotation matrix and vector arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "ograph/roi/anroi_kernels.hpp"
#include "ograph/roi/roigeom.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

// Holds one polygon in two frames, flat in z = 0 and tilted by rot and offset. Area and perimeter
// survive a rigid motion, so one expected value serves both; centroid, probes and edges are kept
// in z = 0 and need to_tilted or from_tilted to meet the tilted copy.
struct RefPolygon {
  int n;
  const double *flat;    // n triples, z = 0
  const double *tilted;  // rot * flat + offset
  double rot[9];
  double offset[3];
  double area;
  double centroid[2];
  double perimeter;
  int ccw;  // the vertex order winds counter-clockwise in z = 0
  int n_probes;
  const double *probes;  // (x, y, code) in z = 0
  int n_edges;
  const double *edges;  // (x, y) edge midpoints
  double scaled_area;   // area of the tilted polygon after scale (2, 0.5, 3)
};

// An eigenvector's sign is arbitrary, so normal fixes only the direction of the line; comparisons
// with it must ignore the sign.
struct RefCloud {
  int n;
  const double *pts;
  double normal[3];  // smallest-eigenvalue eigenvector of the scatter matrix
};

#include "roigeom_reference_table.inc"

// A vertex map in the kernels' layout: a 3 x 3 matrix in the first nine values and the offset in
// the last three.
const double kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// n counts points, not values, hence 3 * n. Narrowing rounds each coordinate, so the reference
// polygons get looser tolerances in single precision; coordinates such as 0 and 1 stay exact.
std::vector<float> as_float(const double *v, int n) { return std::vector<float>(v, v + 3 * n); }

// Carries an in-plane point (x, y, 0) of a reference polygon into its tilted plane.
void to_tilted(const RefPolygon &p, double x, double y, double out[3]) {
  // The third column of rot is left out because z is 0 in the flat frame; row k of the matrix
  // starts at 3 * k.
  for (int k = 0; k < 3; ++k) out[k] = p.rot[3 * k] * x + p.rot[3 * k + 1] * y + p.offset[k];
}

// And back: rot^T (q - offset).
void from_tilted(const RefPolygon &p, const double q[3], double out[3]) {
  // The offset must come off before the rotation is undone. The transpose serves as the inverse
  // only as long as rot is orthonormal, so new reference entries have to keep that.
  const double d[3] = {q[0] - p.offset[0], q[1] - p.offset[1], q[2] - p.offset[2]};
  for (int k = 0; k < 3; ++k) out[k] = p.rot[k] * d[0] + p.rot[3 + k] * d[1] + p.rot[6 + k] * d[2];
}

// Reads three values from each pointer, so a plane of four may be passed for its normal alone, and
// a matrix row by its address.
double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// ---- Measures against shapely ----

TEST(RoiGeometry, PolygonMeasuresMatchShapely) {
  for (const RefPolygon &p : kRefPolygons) {
    SCOPED_TRACE(testing::Message() << "polygon of " << p.n << " vertices");
    // Both frames run through the same checks; the pointer itself tells which one is in hand, and
    // the failure text prints that as tilted.
    for (const double *v : {p.flat, p.tilted}) {
      const bool tilted = v == p.tilted;
      double plane[4], area, c[3], perimeter;
      // The fit turns the normal to suit the winding, so the area below comes out positive for
      // clockwise polygons too.
      JIX_anROIFitPlaneDouble(v, p.n, plane);
      // An assertion, since the checks that follow would read unset outputs if the kernel had not
      // filled them.
      ASSERT_EQ(JIX_anROIGeomPolygonDouble(v, kIdentity, p.n, plane, &area, c, &perimeter), 1);
      EXPECT_NEAR(area, p.area, 1e-9 * p.area) << tilted;
      EXPECT_NEAR(perimeter, p.perimeter, 1e-9 * p.perimeter) << tilted;
      double back[3];
      if (tilted)
        from_tilted(p, c, back);
      else
        back[0] = c[0], back[1] = c[1], back[2] = c[2];
      EXPECT_NEAR(back[0], p.centroid[0], 1e-9) << tilted;
      EXPECT_NEAR(back[1], p.centroid[1], 1e-9) << tilted;
      // Zero height after the way back means the centroid lies in the polygon's own plane.
      EXPECT_NEAR(back[2], 0, 1e-9) << tilted;
      // Without a plane the routine fits one.
      double area_fitted;
      // Null output pointers ask the kernel to leave those measures out.
      JIX_anROIGeomPolygonDouble(v, kIdentity, p.n, nullptr, &area_fitted, nullptr, nullptr);
      EXPECT_NEAR(area_fitted, p.area, 1e-9 * p.area) << tilted;

      // Single precision, within what the rounding of the vertices allows.
      const std::vector<float> f = as_float(v, p.n);
      // The single precision kernels still give their plane and measures as doubles; only the
      // vertices are floats.
      double fplane[4], farea, fc[3], fperimeter;
      JIX_anROIFitPlaneFloat(f.data(), p.n, fplane);
      JIX_anROIGeomPolygonFloat(f.data(), kIdentity, p.n, fplane, &farea, fc, &fperimeter);
      EXPECT_NEAR(farea, p.area, 1e-5 * p.area) << tilted;
      EXPECT_NEAR(fperimeter, p.perimeter, 1e-5 * p.perimeter) << tilted;
      // Compared with c, not with the reference centroid, because fc and c are in the same frame,
      // tilted or not.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(fc[k], c[k], 1e-4) << tilted;
    }
  }
}

// The fitted plane of a reference polygon is the plane it was carried into,
// its normal pointing to where the vertices wind counter-clockwise.
TEST(RoiGeometry, FittedPlaneOfTiltedPolygonIsOriented) {
  for (const RefPolygon &p : kRefPolygons) {
    double plane[4];
    JIX_anROIFitPlaneDouble(p.tilted, p.n, plane);
    // The third column of rot is where the z axis goes, so it is the normal of the tilted plane up
    // to the sign set by the winding.
    const double z_axis[3] = {p.rot[2], p.rot[5], p.rot[8]};
    const double sign = p.ccw ? 1 : -1;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(plane[k], sign * z_axis[k], 1e-9) << p.n;
    // A plane holds the points q with n . q + d = 0. The flat origin is carried to offset, which
    // therefore lies in the plane and gives d = -n . offset.
    EXPECT_NEAR(plane[3], -dot3(plane, p.offset), 1e-9);
  }
}

TEST(RoiGeometry, FittedNormalMatchesNumpyEigh) {
  for (const RefCloud &c : kRefClouds) {
    double plane[4];
    JIX_anROIFitPlaneDouble(c.pts, c.n, plane);
    EXPECT_NEAR(dot3(plane, plane), 1, 1e-12);
    // Two unit vectors along one line have a dot product of 1 or -1, and the absolute value
    // accepts both.
    EXPECT_NEAR(std::fabs(dot3(plane, c.normal)), 1, 1e-9) << c.n << " points";
    double mean[3] = {0, 0, 0};
    for (int i = 0; i < c.n; ++i)
      for (int k = 0; k < 3; ++k) mean[k] += c.pts[3 * i + k] / c.n;
    // The least-squares plane goes through the mean of the points, which fixes d once the normal
    // is known.
    EXPECT_NEAR(plane[3], -dot3(plane, mean), 1e-9);
  }
}

// ---- Containment against shapely ----

TEST(RoiContainment, CodesMatchShapelyInThePlaneZ0) {
  for (const RefPolygon &p : kRefPolygons) {
    SCOPED_TRACE(testing::Message() << "polygon of " << p.n << " vertices");
    const std::vector<float> f = as_float(p.flat, p.n);
    // The plane goes to the double kernel only; the float one gets null and finds its own, so both
    // ways of calling are covered on the same points.
    double plane[4];
    JIX_anROIFitPlaneDouble(p.flat, p.n, plane);
    // Takes a point in z = 0 and the code it should have, and asks both precisions.
    auto both = [&](double x, double y, int want) {
      EXPECT_EQ(JIX_anROIContainsPointDouble(x, y, 0, p.flat, p.n, plane), want) << x << ", " << y;
      EXPECT_EQ(JIX_anROIContainsPointFloat(x, y, 0, f.data(), p.n, nullptr), want) << x << ", " << y;
    };
    // The code is stored as a double beside its point, hence the cast. The edge midpoints and
    // vertices below carry no code because their place in the polygon decides it.
    for (int i = 0; i < p.n_probes; ++i) both(p.probes[3 * i], p.probes[3 * i + 1], int(p.probes[3 * i + 2]));
    for (int i = 0; i < p.n_edges; ++i) both(p.edges[2 * i], p.edges[2 * i + 1], JIX_ROI_EDGE);
    for (int i = 0; i < p.n; ++i) both(p.flat[3 * i], p.flat[3 * i + 1], JIX_ROI_VERTEX);
  }
}

TEST(RoiContainment, CodesMatchShapelyInTiltedPlanes) {
  for (const RefPolygon &p : kRefPolygons) {
    SCOPED_TRACE(testing::Message() << "polygon of " << p.n << " vertices");
    double plane[4];
    JIX_anROIFitPlaneDouble(p.tilted, p.n, plane);
    for (int i = 0; i < p.n_probes; ++i) {
      double q[3];
      to_tilted(p, p.probes[3 * i], p.probes[3 * i + 1], q);
      // Read with the lifted point below, this brackets the tolerance for leaving the plane: it
      // must absorb the rounding of to_tilted, yet reject a distance of 1e-6 along the unit
      // normal.
      EXPECT_EQ(JIX_anROIContainsPointDouble(q[0], q[1], q[2], p.tilted, p.n, plane), int(p.probes[3 * i + 2]));
      // Lifted off the plane, every point is outside.
      EXPECT_EQ(JIX_anROIContainsPointDouble(q[0] + 1e-6 * plane[0], q[1] + 1e-6 * plane[1], q[2] + 1e-6 * plane[2],
                                             p.tilted, p.n, plane),
                JIX_ROI_EXTERIOR);
    }
    // Vertices are passed unchanged from the table and without a plane, so the kernel has to fit
    // one before it can report them as vertices.
    for (int i = 0; i < p.n; ++i) {
      const double *v = p.tilted + 3 * i;
      EXPECT_EQ(JIX_anROIContainsPointDouble(v[0], v[1], v[2], p.tilted, p.n, nullptr), JIX_ROI_VERTEX);
    }
  }
}

// ---- The unit square and degenerate regions ----

const double kSquareCcw[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
// The same four corners in reverse order: the region, its measures and its containment codes stay
// the same and only the fitted normal turns over.
const double kSquareCw[] = {0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0};

// Seen from +z, the counter-clockwise square has its normal along +z and the clockwise one along
// -z; d is 0 because both pass through the origin.
TEST(RoiGeometry, OrientationRuleOfTheUnitSquare) {
  struct Case {
    const double *v;
    double want[4];
  } cases[] = {{kSquareCcw, {0, 0, 1, 0}}, {kSquareCw, {0, 0, -1, 0}}};
  for (const Case &c : cases) {
    double plane[4];
    JIX_anROIFitPlaneDouble(c.v, 4, plane);
    const std::vector<float> f = as_float(c.v, 4);
    double fplane[4];
    JIX_anROIFitPlaneFloat(f.data(), 4, fplane);
    for (int k = 0; k < 4; ++k) {
      // Exact comparison is possible because 0 and 1 have no rounding in either precision. A
      // result of -0 also passes, as it equals 0.
      EXPECT_EQ(plane[k], c.want[k]) << k;
      EXPECT_EQ(fplane[k], c.want[k]) << k;
    }
  }
}

// Scale [2, 3] turns the square into a 2 by 3 rectangle: area 6, perimeter 2 * (2 + 3) = 10,
// centroid (1, 1.5). An offset moves the centroid and nothing else.
TEST(RoiGeometry, UnitSquareWithScaleAndOffset) {
  struct Case {
    const char *what;
    double map[12];
    double area, perimeter, centroid[3];
  } cases[] = {
      {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 1, 4, {0.5, 0.5, 0}},
      {"scale [2, 3]", {2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0}, 6, 10, {1, 1.5, 0}},
      {"offset [10, 20]", {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 0}, 1, 4, {10.5, 20.5, 0}},
      {"uniform scale 2", {2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}, 4, 8, {1, 1, 0}},
  };
  for (const Case &c : cases)
    for (const double *v : {kSquareCcw, kSquareCw}) {
      SCOPED_TRACE(testing::Message() << c.what << (v == kSquareCw ? ", clockwise" : ""));
      double plane[4], area, cen[3], perimeter, area_alone;
      // Fitted to the vertices before the map; the kernel receives the map separately and must
      // account for it itself.
      JIX_anROIFitPlaneDouble(v, 4, plane);
      JIX_anROIGeomPolygonDouble(v, c.map, 4, plane, &area, cen, &perimeter);
      // Asking for the area alone must give the same value as asking for all three measures.
      JIX_anROIGeomPolygonDouble(v, c.map, 4, plane, &area_alone, nullptr, nullptr);
      EXPECT_DOUBLE_EQ(area, c.area);
      EXPECT_DOUBLE_EQ(area_alone, c.area);
      EXPECT_DOUBLE_EQ(perimeter, c.perimeter);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(cen[k], c.centroid[k], 1e-12) << k;
      const std::vector<float> f = as_float(v, 4);
      double farea, fcen[3], fperimeter;
      JIX_anROIGeomPolygonFloat(f.data(), c.map, 4, plane, &farea, fcen, &fperimeter);
      EXPECT_DOUBLE_EQ(farea, c.area);
      EXPECT_DOUBLE_EQ(fperimeter, c.perimeter);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(fcen[k], c.centroid[k], 1e-12) << k;
    }
}

// A scale that is not uniform on a tilted polygon: AREA is the same whether
// or not CENTROID is asked for, and is the area of the mapped polygon; the
// centroid is the image of the centroid.
TEST(RoiGeometry, NonUniformScaleOfTiltedPolygonMeasuresTheMappedPlane) {
  // Unequal factors change the plane's direction: a normal (a, b, c) becomes a multiple of (a / 2,
  // b / 0.5, c / 3). The plane fitted to the unmapped vertices is thus in general not the plane of
  // the mapped polygon.
  const double map[12] = {2, 0, 0, 0, 0.5, 0, 0, 0, 3, 0, 0, 0};
  for (const RefPolygon &p : kRefPolygons) {
    double plane[4], area_alone, area, c[3];
    JIX_anROIFitPlaneDouble(p.tilted, p.n, plane);
    JIX_anROIGeomPolygonDouble(p.tilted, map, p.n, plane, &area_alone, nullptr, nullptr);
    JIX_anROIGeomPolygonDouble(p.tilted, map, p.n, plane, &area, c, nullptr);
    EXPECT_NEAR(area_alone, p.scaled_area, 1e-9 * p.scaled_area) << p.n;
    // Exact equality: the requested outputs must not change how the area is computed.
    EXPECT_EQ(area_alone, area) << p.n;
    double tc[3];
    // An affine map carries centroid to centroid, so the expected value is the tilted centroid
    // with each coordinate scaled.
    to_tilted(p, p.centroid[0], p.centroid[1], tc);
    EXPECT_NEAR(c[0], 2 * tc[0], 1e-9);
    EXPECT_NEAR(c[1], 0.5 * tc[1], 1e-9);
    EXPECT_NEAR(c[2], 3 * tc[2], 1e-9);
  }
}

TEST(RoiGeometry, PointSetsAndPaths) {
  const double line[] = {0, 0, 0, 3, 0, 0, 3, 4, 0};  // segments of 3 and 4
  // The -1 values cannot pass for results, so a 0 found later was written by the kernel.
  double area = -1, c[3], perimeter = -1;
  JIX_anROIGeomPathDouble(line, kIdentity, 3, &area, c, &perimeter);
  EXPECT_EQ(area, 0);
  EXPECT_DOUBLE_EQ(perimeter, 7);  // no closing segment
  // A path's centroid weights each segment's midpoint by its length: (1.5, 0) with 3 and (3, 2)
  // with 4, giving x = 16.5 / 7 and y = 8 / 7.
  EXPECT_DOUBLE_EQ(c[0], (3 * 1.5 + 4 * 3) / 7.0);
  EXPECT_DOUBLE_EQ(c[1], (4 * 2) / 7.0);
  double closed;
  // The same vertices as a polygon gain the side from (3, 4) back to the origin, of length 5: 3 +
  // 4 + 5 = 12.
  JIX_anROIGeomPolygonDouble(line, kIdentity, 3, nullptr, nullptr, nullptr, &closed);
  EXPECT_DOUBLE_EQ(closed, 12);  // the closing side counts

  const float fline[] = {0, 0, 0, 3, 0, 0, 3, 4, 0};
  JIX_anROIGeomPathFloat(fline, kIdentity, 3, nullptr, nullptr, &perimeter);
  EXPECT_DOUBLE_EQ(perimeter, 7);

  const double map[12] = {2, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30};
  JIX_anROIGeomPointsDouble(line, map, 3, &area, c, &perimeter);
  EXPECT_EQ(area, 0);
  EXPECT_EQ(perimeter, 0);
  // A point set takes the plain mean of its vertices, then the map: x is (0 + 3 + 3) / 3 = 2,
  // doubled and moved by 10 to 14.
  EXPECT_DOUBLE_EQ(c[0], 10 + 2 * 2);
  EXPECT_DOUBLE_EQ(c[1], 20 + 4 / 3.0);
  EXPECT_DOUBLE_EQ(c[2], 30);
  // With a count of 1 only the origin is read, so the centroid is the map's offset.
  JIX_anROIGeomPointsFloat(fline, map, 1, &area, c, &perimeter);
  EXPECT_EQ(c[0], 10);
  EXPECT_EQ(c[1], 20);
  EXPECT_EQ(c[2], 30);
}

TEST(RoiGeometry, DegenerateRegions) {
  const double one[] = {1, 2, 3};
  double area = -1, c[3], perimeter = -1;
  JIX_anROIGeomPathDouble(one, kIdentity, 1, &area, c, &perimeter);
  EXPECT_EQ(perimeter, 0);
  // With no length to weight by, the centroid is NaN rather than the vertex itself; callers have
  // to expect that.
  for (double x : c) EXPECT_TRUE(std::isnan(x));
  const double same[] = {1, 2, 3, 1, 2, 3, 1, 2, 3};
  JIX_anROIGeomPathDouble(same, kIdentity, 3, &area, c, &perimeter);
  EXPECT_EQ(perimeter, 0);
  for (double x : c) EXPECT_TRUE(std::isnan(x));

  // A polygon of two vertices: the default plane, area 0 (not -0), no centroid.
  const double two[] = {0, 0, 0, 1, 1, 0};
  double plane[4];
  // Two points do not determine a plane, so the fit falls back to z = 0 with its normal along +z.
  JIX_anROIFitPlaneDouble(two, 2, plane);
  EXPECT_EQ(plane[0], 0);
  EXPECT_EQ(plane[1], 0);
  EXPECT_EQ(plane[2], 1);
  EXPECT_EQ(plane[3], 0);
  JIX_anROIGeomPolygonDouble(two, kIdentity, 2, plane, &area, c, &perimeter);
  EXPECT_EQ(area, 0);
  // The sign needs its own check because -0 compares equal to 0 on the line above.
  EXPECT_FALSE(std::signbit(area));
  for (double x : c) EXPECT_TRUE(std::isnan(x));

  // Coincident vertices fit to (0, 0, 1, -cz); collinear ones to a unit
  // normal perpendicular to the line.
  JIX_anROIFitPlaneDouble(same, 3, plane);
  EXPECT_EQ(plane[0], 0);
  EXPECT_EQ(plane[1], 0);
  EXPECT_EQ(plane[2], 1);
  EXPECT_EQ(plane[3], -3);
  // Multiples 0, 1, 2 and 5 of (1, 2, 3). Infinitely many planes hold this line, so only the
  // normal's length and its right angle to the line can be checked.
  const double collinear[] = {0, 0, 0, 1, 2, 3, 2, 4, 6, 5, 10, 15};
  JIX_anROIFitPlaneDouble(collinear, 4, plane);
  const double dir[3] = {1, 2, 3};
  EXPECT_NEAR(dot3(plane, plane), 1, 1e-12);
  EXPECT_NEAR(dot3(plane, dir), 0, 1e-9);
}

// ---- Eigen-solver, rotation, transpose, ordering ----

TEST(RoiGeometry, EigenSolverDiagonalisesSymmetricMatrices) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-5, 5);
  std::vector<std::vector<double>> mats;
  for (int t = 0; t < 50; ++t) {
    std::vector<double> a(9);
    // Fills the upper triangle and mirrors it, as the solver is meant for symmetric matrices.
    for (int i = 0; i < 3; ++i)
      for (int j = i; j < 3; ++j) a[3 * i + j] = a[3 * j + i] = u(gen);
    if (t % 5 == 0) a[2] = a[6] = 0;  // the branch without the Householder step
    mats.push_back(a);
  }
  // With equal eigenvalues any orthonormal basis is correct, which is why the checks test the
  // eigenvector equation instead of particular vectors.
  mats.push_back({2, 0, 0, 0, 2, 0, 0, 0, 2});  // all eigenvalues equal
  for (const auto &a0 : mats) {
    // The solver overwrites its matrix with the eigenvectors, so it works on a copy and a0 stays
    // for the check.
    double a[9], d[3], e[3];
    for (int i = 0; i < 9; ++i) a[i] = a0[i];
    // The three calls depend on this order: the reduction leaves its transformation in a and the
    // tridiagonal form in d and e, QL turns these into eigenvectors and eigenvalues, and the sort
    // moves columns of a along with d.
    JIX_anEigenTridiagonal3(a, d, e);
    JIX_anEigenQL(3, d, e, a);
    JIX_anEigenSortDecreasing(3, d, a);
    EXPECT_GE(d[0], d[1]);
    EXPECT_GE(d[1], d[2]);
    for (int col = 0; col < 3; ++col) {
      const double v[3] = {a[col], a[3 + col], a[6 + col]};
      EXPECT_NEAR(dot3(v, v), 1, 1e-12);
      // Row r of A v = d v. It fails if the sort moves an eigenvalue without its column.
      for (int r = 0; r < 3; ++r) EXPECT_NEAR(dot3(&a0[size_t(3 * r)], v), d[col] * v[r], 1e-9);
    }
  }
}

TEST(RoiGeometry, PlaneRotationTurnsNormalOntoZ) {
  const double normals[][3] = {{0, 0, 1}, {0, 0, -3}, {1, 0, 0}, {0, 2, 0}, {1, 2, 3}, {-4, 1, -0.5}, {1e-3, 0, -1}};
  for (const auto &n : normals) {
    double r[9];
    JIX_anPlaneRotation(n, r);
    const double k = std::sqrt(dot3(n, n));
    // Row 2 must be the unit normal and rows 0 and 1 perpendicular to it: for (0, 2, 0), k is 2
    // and row 2 is (0, 1, 0).
    for (int row = 0; row < 3; ++row) EXPECT_NEAR(dot3(r + 3 * row, n) / k, row == 2 ? 1 : 0, 1e-12) << n[0];
    // Orthonormal rows.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(dot3(r + 3 * i, r + 3 * j), i == j ? 1 : 0, 1e-12);
  }
  // Normals within 1e-8 of the z axis give diag(1, s, s), s the sign of z.
  struct Near {
    double n[3];
    double sigma;
  } near_z[] = {{{0, 0, -1}, -1}, {{0, 0, 5}, 1}, {{1e-9, 0, 1}, 1}, {{0, -1e-9, -2}, -1}};
  for (const Near &c : near_z) {
    double r[9];
    JIX_anPlaneRotation(c.n, r);
    // For sigma -1 this is a half turn about x. Flipping y along with z keeps the determinant at
    // 1, so winding is preserved; flipping z alone would mirror the region.
    const double want[9] = {1, 0, 0, 0, c.sigma, 0, 0, 0, c.sigma};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r[i], want[i]) << c.n[0] << ", " << c.n[1] << ", " << c.n[2];
  }

  double m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  JIX_anTranspose3(m);
  const double t[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], t[i]);
}

TEST(RoiGeometry, RecordsSortByDecreasingPlaneNullsLast) {
  auto rec = [](double a, double b, double c, double d) {
    JIX_ANROI_INSTANCE r{};
    r.plane[0] = a, r.plane[1] = b, r.plane[2] = c, r.plane[3] = d;
    return r;
  };
  // Keys are compared from the last plane value to the first: d, then c, b and a, each decreasing.
  JIX_ANROI_INSTANCE r[] = {rec(0, 0, 1, -1), rec(0, 0, 1, 2), rec(0, 0, -1, 2),
                            rec(1, 0, 1, 2),  rec(0, 1, 1, 2), rec(0, 0, 1, 2)};
  std::vector<JIX_ANROI_INSTANCE *> p = {&r[0], nullptr, &r[1], &r[2], &r[3], nullptr, &r[4], &r[5]};
  // The array holds pointers, so the comparison receives pointers to pointers and must look
  // through both, with null allowed at the inner level.
  std::qsort(p.data(), p.size(), sizeof(p[0]), JIX_anCompareROIPlanes);
  // d 2 first: c 1 before c -1; among c 1, b 1 first, then a 1, then the two
  // equal (0, 0, 1, 2); then d -1; then the nulls.
  EXPECT_EQ(p[0], &r[4]);
  EXPECT_EQ(p[1], &r[3]);
  // qsort is not stable, so two records with equal planes may come out in either order.
  EXPECT_TRUE((p[2] == &r[1] && p[3] == &r[5]) || (p[2] == &r[5] && p[3] == &r[1]));
  EXPECT_EQ(p[4], &r[2]);
  EXPECT_EQ(p[5], &r[0]);
  EXPECT_EQ(p[6], nullptr);
  EXPECT_EQ(p[7], nullptr);
  JIX_ANROI_INSTANCE *a = &r[1], *b = &r[5], *none = nullptr;
  EXPECT_EQ(JIX_anCompareROIPlanes(&a, &b), 0);
  EXPECT_EQ(JIX_anCompareROIPlanes(&none, &none), 0);
  // Swapping the arguments must swap the sign, here and in the next check; qsort relies on a
  // consistent order.
  EXPECT_EQ(JIX_anCompareROIPlanes(&none, &a), 1);
  EXPECT_EQ(JIX_anCompareROIPlanes(&a, &none), -1);
}

// ---- Containment: square, L shape, the edge-side rule ----

TEST(RoiContainment, UnitSquareAndLShape) {
  // The codes are 0 outside, 1 inside, 2 on an edge and 3 on a vertex. A corner also lies on two
  // edges, and the vertex code wins; the point at height 0.1 is over the middle but off the plane,
  // so it is outside.
  struct Case {
    double p[3];
    int code;
  } square[] = {{{0.5, 0.5, 0}, 1},   {{2, 0.5, 0}, 0}, {{1, 0.5, 0}, 2}, {{1, 1, 0}, 3},
                {{0.5, 0.5, 0.1}, 0}, {{0, 0, 0}, 3},   {{0.5, 0, 0}, 2}, {{-0.5, 0.5, 0}, 0}};
  for (const double *v : {kSquareCcw, kSquareCw})
    for (const Case &c : square) {
      EXPECT_EQ(JIX_anROIContainsPointDouble(c.p[0], c.p[1], c.p[2], v, 4, nullptr), c.code)
          << c.p[0] << ", " << c.p[1] << ", " << c.p[2];
      const std::vector<float> f = as_float(v, 4);
      EXPECT_EQ(JIX_anROIContainsPointFloat(c.p[0], c.p[1], c.p[2], f.data(), 4, nullptr), c.code);
    }
  // The notch at the upper right makes the shape concave: (1.5, 1.5) is within the bounding box
  // but outside, and (1, 1.5) is on the notch's upright side.
  const double ell[] = {0, 0, 0, 2, 0, 0, 2, 1, 0, 1, 1, 0, 1, 2, 0, 0, 2, 0};
  EXPECT_EQ(JIX_anROIContainsPointDouble(1.5, 0.5, 0, ell, 6, nullptr), JIX_ROI_INTERIOR);
  EXPECT_EQ(JIX_anROIContainsPointDouble(1.5, 1.5, 0, ell, 6, nullptr), JIX_ROI_EXTERIOR);
  EXPECT_EQ(JIX_anROIContainsPointDouble(1, 1.5, 0, ell, 6, nullptr), JIX_ROI_EDGE);
}

// The side comes from w = (P - A) x (B - A) compared with N. For P (0.5, -1, 0) and the edge along
// +x, w is (0, 0, 1), which agrees with up and gives 1; P on the other side, or N reversed,
// changes the sign. A zero w, for P on the edge's line, gives 0.
TEST(RoiContainment, PointEdgeSide) {
  const double up[3] = {0, 0, 1}, down[3] = {0, 0, -1}, side[3] = {1, 0, 0}, ynorm[3] = {0, 1, 0};
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  struct Case {
    double p[3];
    const double *n;
    int side;
  } cases[] = {
      {{0.5, -1, 0}, up, 1},     {{0.5, 1, 0}, up, -1},   {{0.5, 1, 0}, down, 1},
      {{3, 0, 0}, up, 0},        {{0.5, 0, 1}, side, -1},  // w along +y, both z zero: y decides, N.y is 0
      {{0.5, 0, 1}, ynorm, 1},                             // the same with N along +y
      {{0.5, 0, -1}, ynorm, -1}, {{0.5, 0, 1}, up, -1},    // w.z is 0 but N.z is not
  };
  for (const Case &c : cases)
    EXPECT_EQ(JIX_anPointEdgeSide(c.p, a, b, c.n), c.side) << c.p[0] << ", " << c.p[1] << ", " << c.p[2];
  const double zero[3] = {0, 0, 0};
  const double q[3] = {0, 1, 0};
  EXPECT_EQ(JIX_anPointEdgeSide(q, a, a, up), 0);     // A = B
  EXPECT_EQ(JIX_anPointEdgeSide(q, a, b, zero), -1);  // w.z nonzero, N zero
  const double pz[3] = {0, 0, 1};
  const double by[3] = {0, 1, 0};
  EXPECT_EQ(JIX_anPointEdgeSide(pz, a, by, zero), -1);  // w along -x
}

// Neither length nor sign matters, since z and (0, 0, -2) count as parallel. A tilt of 1e-5 passes
// too; it changes the cosine by only about 5e-11.
TEST(RoiContainment, PlanesParallel) {
  const double z[3] = {0, 0, 1}, mz[3] = {0, 0, -2}, x[3] = {1, 0, 0}, near_z[3] = {1e-5, 0, 1};
  EXPECT_EQ(JIX_anPlanesParallel(z, mz), 1);
  EXPECT_EQ(JIX_anPlanesParallel(z, near_z), 1);
  EXPECT_EQ(JIX_anPlanesParallel(z, x), 0);
}

// ---- Transforms ----

class RoiTransforms : public jixtest::StatementTest {};

TEST_F(RoiTransforms, RotationMatrixAndRotateKernels) {
  const double zaxis[3] = {0, 0, 1};
  double m[16];
  ASSERT_EQ(JIX_anRotationMatrix(zaxis, 90, m), 1);
  // The matrix is 4 x 4, and these entries show a pure rotation without a translation part.
  EXPECT_EQ(m[3], 0);
  EXPECT_EQ(m[12], 0);
  EXPECT_EQ(m[15], 1);
  double v[] = {1, 0, 0};
  JIX_anROIRotateDouble(v, 1, m, nullptr);
  EXPECT_NEAR(v[0], 0, 1e-15);
  // Turning x by 90 degrees about z gives +y: the angle is in degrees and the turn is
  // right-handed. The tolerance is there because the cosine of a rounded 90 degrees is not exactly
  // 0.
  EXPECT_NEAR(v[1], 1, 1e-15);
  EXPECT_NEAR(v[2], 0, 1e-15);

  ASSERT_EQ(JIX_anRotationMatrix(zaxis, 180, m), 1);
  const double center[3] = {1, 1, 0};
  double w[] = {2, 1, 0, 1, 1, 0};
  // Rotation about a centre subtracts it, turns and adds it back: (2, 1, 0) becomes (1, 0, 0),
  // then (-1, 0, 0), then (0, 1, 0).
  JIX_anROIRotateDouble(w, 2, m, center);
  EXPECT_NEAR(w[0], 0, 1e-15);
  EXPECT_NEAR(w[1], 1, 1e-15);
  EXPECT_NEAR(w[2], 0, 1e-15);
  EXPECT_EQ(w[3], 1);  // the centre stays
  EXPECT_EQ(w[4], 1);
  float f[] = {2, 1, 0};
  JIX_anROIRotateFloat(f, 1, m, center);
  EXPECT_NEAR(f[0], 0, 1e-7);
  EXPECT_NEAR(f[1], 1, 1e-7);

  // An axis of any length: 120 degrees about (1, 1, 1) cycles the axes.
  const double diag[3] = {2, 2, 2};
  ASSERT_EQ(JIX_anRotationMatrix(diag, 120, m), 1);
  double e[] = {1, 0, 0};
  JIX_anROIRotateDouble(e, 1, m, nullptr);
  EXPECT_NEAR(e[0], 0, 1e-12);
  EXPECT_NEAR(e[1], 1, 1e-12);
  EXPECT_NEAR(e[2], 0, 1e-12);
}

// Values that are not finite give a message, but an axis of zero or tiny length is refused
// silently, so a caller must look at the return value to notice. The tiny axis is about 1.7e-4
// long.
TEST_F(RoiTransforms, RotationMatrixRefusesBadInput) {
  const double zaxis[3] = {0, 0, 1}, zero[3] = {0, 0, 0}, tiny[3] = {1e-4, 1e-4, 1e-4};
  const double inf_axis[3] = {0, INFINITY, 1}, nan_axis[3] = {NAN, 0, 1};
  double m[16];
  struct Case {
    const double *axis;
    double angle;
    int message;
  } cases[] = {{zaxis, NAN, JIX_M_INVALID_DATA},
               {zaxis, INFINITY, JIX_M_INVALID_DATA},
               {inf_axis, 10, JIX_M_INVALID_DATA},
               {nan_axis, 10, JIX_M_INVALID_DATA},
               {zero, 10, 0},
               {tiny, 10, 0}};
  for (const Case &c : cases) {
    // Clears the code left by the case before; without it the cases expecting 0 would see an old
    // message.
    JIX_MessageResetSysvErrorState();
    EXPECT_EQ(JIX_anRotationMatrix(c.axis, c.angle, m), 0);
    EXPECT_EQ(jixtest::last_message_code(), c.message);
  }
}

TEST_F(RoiTransforms, ScaleAndTranslateKernels) {
  const double s23[3] = {2, 3, 1};
  double v[] = {1, 1, 5, 2, -1, 7};
  // A null centre scales about the origin: (2, -1, 7) by (2, 3, 1) is (4, -3, 7).
  JIX_anROIScaleDouble(v, 2, s23, nullptr);
  const double want[] = {2, 3, 5, 4, -3, 7};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], want[i]);

  const double s2[3] = {2, 2, 2}, c[3] = {1, 1, 0};
  double w[] = {1, 1, 0, 2, 3, 1};
  // About the centre (1, 1, 0), the point (2, 3, 1) is (1, 2, 1) away; doubled and added back it
  // is (3, 5, 2), while the centre itself stays.
  JIX_anROIScaleDouble(w, 2, s2, c);
  const double want_w[] = {1, 1, 0, 3, 5, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w[i], want_w[i]);
  float f[] = {1, 1, 0, 2, 3, 1};
  JIX_anROIScaleFloat(f, 2, s2, c);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f[i], float(want_w[i]));

  const double t[3] = {1, 2, 3};
  double p[] = {0, 0, 0, 1, 1, 1};
  JIX_anROITranslateDouble(p, 2, t);
  const double want_p[] = {1, 2, 3, 2, 3, 4};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], want_p[i]);
  float fp[] = {0.5f, 0, 0};
  JIX_anROITranslateFloat(fp, 1, t);
  EXPECT_EQ(fp[0], 1.5f);
  EXPECT_EQ(fp[2], 3.0f);
}

TEST_F(RoiTransforms, VectorFromArguments) {
  double two[2] = {1, 2};
  long long three_l[3] = {4, 5, 6};
  jixtest::ArrayValue a2(JIX_TYP_DOUBLE, two, 2, sizeof(double));
  jixtest::ArrayValue a3(JIX_TYP_LONG64, three_l, 3, sizeof(long long));
  double vec[3] = {-1, -1, -1};

  JIX_VPTR args[3] = {a2.var()};
  // The last argument fills the components the caller did not give: 1 suits a scale, 0 a
  // translation.
  JIX_anVectorFromArgs(1, args, vec, 1);
  EXPECT_EQ(vec[0], 1);
  EXPECT_EQ(vec[1], 2);
  EXPECT_EQ(vec[2], 1);  // the default z
  args[0] = a3.var();
  JIX_anVectorFromArgs(1, args, vec, 0);
  EXPECT_EQ(vec[0], 4);
  EXPECT_EQ(vec[2], 6);

  JIX_VARIABLE x = jixtest::scalar(JIX_TYP_INT, JIX_INT(7)), y = jixtest::scalar(JIX_TYP_FLOAT, 2.5f),
               z = jixtest::scalar(JIX_TYP_DOUBLE, -3.0);
  JIX_VPTR scalars[3] = {&x, &y, &z};
  // Several arguments are read as one scalar per component, each converted from its own type; the
  // third is not counted here, so z takes the default 0.
  JIX_anVectorFromArgs(2, scalars, vec, 0);
  EXPECT_EQ(vec[0], 7);
  EXPECT_EQ(vec[1], 2.5);
  EXPECT_EQ(vec[2], 0);
  JIX_anVectorFromArgs(3, scalars, vec, 0);
  EXPECT_EQ(vec[2], -3);

  // One scalar (SCALE, 2), arrays of 1 or 4 elements, an array among scalars.
  double one[1] = {2}, four[4] = {1, 2, 3, 4};
  jixtest::ArrayValue a1(JIX_TYP_DOUBLE, one, 1, sizeof(double));
  jixtest::ArrayValue a4(JIX_TYP_DOUBLE, four, 4, sizeof(double));
  JIX_VPTR lone[1] = {&x};
  EXPECT_EQ(jixtest::raised_code([&] { JIX_anVectorFromArgs(1, lone, vec, 1); }), JIX_M_NOTARRAY);
  JIX_VPTR short_arr[1] = {a1.var()}, long_arr[1] = {a4.var()};
  // An array that is too short raises the same code as one that is too long, which leaves 2 and 3
  // elements as the accepted lengths.
  EXPECT_EQ(jixtest::raised_code([&] { JIX_anVectorFromArgs(1, short_arr, vec, 1); }), JIX_M_ARRAY_TOOMANYELTS);
  EXPECT_EQ(jixtest::raised_code([&] { JIX_anVectorFromArgs(1, long_arr, vec, 1); }), JIX_M_ARRAY_TOOMANYELTS);
  JIX_VPTR mixed[2] = {&x, a2.var()};
  EXPECT_EQ(jixtest::raised_code([&] { JIX_anVectorFromArgs(2, mixed, vec, 1); }), JIX_M_NOTSCALAR);
}

}  // namespace
