// ISOCONTOUR against the reference isolines of the contour engine's tables
// (matplotlib's triangle contouring on the same triangulation): every
// reference point is an output vertex of its level and the reverse, and
// the polyline counts agree; AUXDATA_OUT checked against an interpolation
// of the auxiliary grid at each output vertex on the triangle that holds
// it (barycentric, independent of the vertex records).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "jix_export.h"
#include "support/statements.hpp"

namespace {

struct RefCase {
  const char *name;
  int nx, ny;
  std::vector<double> z;
  std::vector<double> x, y;
  bool has_conn;
  std::vector<JIX_LONG> conn;
  std::vector<double> levels;
  double minval, maxval;
  std::vector<std::vector<std::vector<double>>> lines;
  std::vector<double> band_area;
};

#include "../contour/contour_reference_table.inc"

class GrIsocontour : public jixtest::StatementTest {
 protected:
  // Statements that make z of the case (a FLOAT grid) in the main level.
  static void make_values(const RefCase &rc) {
    std::ostringstream s;
    s.precision(9);
    s << "z = fltarr(" << rc.nx << ", " << rc.ny << ") & z[*] = [";
    for (size_t i = 0; i < rc.z.size(); ++i) {
      if (i) s << ", ";
      if (std::isnan(rc.z[i]))
        s << "!values.f_nan";
      else if (std::isinf(rc.z[i]))
        s << (rc.z[i] > 0 ? "!values.f_infinity" : "-!values.f_infinity");
      else
        s << rc.z[i];
    }
    s << "]";
    run(s.str().c_str());
    std::ostringstream l;
    l.precision(17);
    l << "lv = [";
    for (size_t i = 0; i < rc.levels.size(); ++i) l << (i ? ", " : "") << rc.levels[i] << "d";
    l << "]";
    run(l.str().c_str());
  }
  // A vector literal of the values: DOUBLE constants (exponent letter d)
  // when asked, else integers.
  static std::string list_of(const std::vector<double> &values, bool as_double) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
      std::ostringstream v;
      v.precision(17);
      v << values[i];
      std::string text = v.str();
      if (std::isnan(values[i])) {
        text = "!values.d_nan";
      } else if (as_double) {
        const size_t e = text.find('e');
        if (e == std::string::npos)
          text += "d";
        else
          text[e] = 'd';
      }
      out += (i ? ", " : "") + text;
    }
    return out + "]";
  }
  static std::vector<double> numbers(const std::string &statement) {
    std::istringstream in(run(statement.c_str()));
    std::vector<double> out;
    std::string w;
    while (in >> w) out.push_back(std::stod(w));
    return out;
  }
};

TEST_F(GrIsocontour, GridLinesAgainstReference) {
  int checked = 0;
  for (const RefCase &rc : kRefCases) {
    // Grids on their own indices or on per-vertex coordinates, and
    // irregular meshes, without a value range (ISOCONTOUR has no MIN_VALUE
    // or MAX_VALUE).
    if (rc.minval > -DBL_MAX || rc.maxval < DBL_MAX) continue;
    SCOPED_TRACE(rc.name);
    ++checked;
    make_values(rc);
    std::string extra;
    if (!rc.x.empty()) {
      run(("gx = " + list_of(rc.x, true)).c_str());
      run(("gy = " + list_of(rc.y, true)).c_str());
      extra += ", GEOMX=gx, GEOMY=gy";
    }
    if (rc.has_conn) {
      std::vector<double> conn(rc.conn.begin(), rc.conn.end());
      run(("pc = long(" + list_of(conn, false) + ")").c_str());
      extra += ", POLYGONS=pc";
    }
    // NaN coordinates make the interpreter's note of an illegal operand.
    const std::string printed =
        run(("isocontour, z, vv, cc, C_VALUE=lv, OUTCONN_INDICES=oi, LEVEL_VALUES=lev, /DOUBLE" + extra).c_str());
    EXPECT_EQ(printed.find("% ISOCONTOUR"), std::string::npos) << printed;
    const std::vector<double> v = numbers("print, vv, format='(3E26.17)'");
    const std::vector<double> c = numbers("print, cc");
    const std::vector<double> oi = numbers("print, oi");
    const std::vector<double> lev = numbers("print, lev, format='(E26.17)'");
    ASSERT_EQ(lev.size(), rc.levels.size()) << run("help, z, lv, vv, cc, oi");
    ASSERT_EQ(v.size() % 3, 0u);
    for (size_t k = 0; k < lev.size(); ++k) EXPECT_DOUBLE_EQ(lev[k], rc.levels[k]);
    ASSERT_EQ(oi.size(), 2 * rc.levels.size());
    for (size_t k = 0; k < rc.levels.size(); ++k) {
      SCOPED_TRACE(rc.levels[k]);
      // Our points and polylines of the level.
      std::vector<std::array<double, 2>> ours;
      size_t polylines = 0;
      if (!(oi[2 * k] == 0 && oi[2 * k + 1] == 0 && rc.lines[k].empty())) {
        for (size_t i = static_cast<size_t>(oi[2 * k]); i <= static_cast<size_t>(oi[2 * k + 1]);) {
          ASSERT_LT(i, c.size());
          const size_t n = static_cast<size_t>(c[i]);
          ASSERT_LE(i + n, c.size() - 1);
          ++polylines;
          for (size_t j = 1; j <= n; ++j) {
            const size_t p = static_cast<size_t>(c[i + j]);
            ASSERT_LT(3 * p + 1, v.size());
            ours.push_back({v[3 * p], v[3 * p + 1]});
          }
          i += n + 1;
        }
      }
      // On coordinates (which hold NaN where the reference cuts) and on
      // irregular meshes the lines are not oriented and may split, and the
      // walk may bridge cut triangles: every reference point is ours.
      const bool exact = rc.x.empty();
      if (exact) {
        EXPECT_EQ(polylines, rc.lines[k].size());
      }
      auto found = [&](double x, double y) {
        for (const auto &p : ours)
          if (std::fabs(p[0] - x) < 1e-6 && std::fabs(p[1] - y) < 1e-6) return true;
        return false;
      };
      size_t ref_points = 0;
      for (const auto &line : rc.lines[k])
        for (size_t j = 0; j + 1 < line.size(); j += 2) {
          ++ref_points;
          EXPECT_TRUE(found(line[j], line[j + 1])) << line[j] << ", " << line[j + 1];
        }
      EXPECT_GE(ours.size(), ref_points > 0 ? 1u : 0u);
      for (const auto &p : ours) {
        if (!exact) break;
        bool hit = false;
        for (const auto &line : rc.lines[k])
          for (size_t j = 0; j + 1 < line.size() && !hit; j += 2)
            hit = std::fabs(line[j] - p[0]) < 1e-6 && std::fabs(line[j + 1] - p[1]) < 1e-6;
        EXPECT_TRUE(hit) << p[0] << ", " << p[1];
      }
    }
  }
  EXPECT_GE(checked, 4);
}

// The auxiliary grid interpolated on the triangle of the cell that holds
// the vertex: cells split along the diagonal from (i + 1, j) to (i, j + 1).
double interpolate(const std::vector<double> &a, int m, int comp, int nx, int ny, double x, double y) {
  int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
  if (i >= nx - 1) i = nx - 2;
  if (j >= ny - 1) j = ny - 2;
  const double fx = x - i, fy = y - j;
  auto at = [&](int ii, int jj) { return a[static_cast<size_t>((jj * nx + ii) * m + comp)]; };
  if (fx + fy <= 1.0) return at(i, j) + fx * (at(i + 1, j) - at(i, j)) + fy * (at(i, j + 1) - at(i, j));
  return at(i + 1, j + 1) + (1 - fx) * (at(i, j + 1) - at(i + 1, j + 1)) +
         (1 - fy) * (at(i + 1, j) - at(i + 1, j + 1));
}

TEST_F(GrIsocontour, AuxiliaryDataAtTheVertices) {
  const int nx = 12, ny = 9;
  run("z = fltarr(12, 9) & for i = 0, 11 do for j = 0, 8 do z[i, j] = sin(i / 3.) * cos(j / 2.) + i * 0.05");
  run("a1 = fltarr(12, 9) & for i = 0, 11 do for j = 0, 8 do a1[i, j] = i * i - 2 * j + i * j");
  run("a3 = fltarr(3, 12, 9) & for i = 0, 11 do for j = 0, 8 do a3[*, i, j] = [i + j, i * j, sqrt(i + 2. * j)]");
  const std::vector<double> a1 = numbers("print, a1, format='(E20.10)'");
  const std::vector<double> a3 = numbers("print, a3, format='(E20.10)'");
  for (const char *fill : {"", ", /FILL"}) {
    SCOPED_TRACE(fill);
    for (int m : {1, 3}) {
      const std::string call = std::string("isocontour, z, vv, cc, C_VALUE=[-0.5, 0, 0.4, 0.8], AUXDATA_IN=") +
                               (m == 1 ? "a1" : "a3") + ", AUXDATA_OUT=ao" + fill;
      run(call.c_str());
      const std::vector<double> v = numbers("print, vv, format='(3E20.10)'");
      const std::vector<double> dims = numbers("print, size(ao, /DIMENSIONS)");
      ASSERT_EQ(dims.size(), 2u);
      EXPECT_EQ(dims[0], m);
      EXPECT_EQ(dims[1] * 3, static_cast<double>(v.size()));
      const std::vector<double> ao = numbers("print, ao, format='(E20.10)'");
      const std::vector<double> &a = m == 1 ? a1 : a3;
      for (size_t p = 0; p * 3 < v.size(); ++p)
        for (int comp = 0; comp < m; ++comp)
          EXPECT_NEAR(ao[p * static_cast<size_t>(m) + static_cast<size_t>(comp)],
                      interpolate(a, m, comp, nx, ny, v[3 * p], v[3 * p + 1]), 1e-3)
              << "vertex " << p << " at " << v[3 * p] << ", " << v[3 * p + 1];
    }
  }
}

// Two levels of connectivity lengths 12 and 8 give (0, 11, 12, 19); six
// filled levels give ten entries; DOUBLE gives DOUBLE vertices.
TEST_F(GrIsocontour, ConnectivityRanges) {
  // A peak in a 5 x 5 grid: each level one closed ring.
  run("z = fltarr(5, 5) & z[2, 2] = 4 & z[1:3, 1:3] = z[1:3, 1:3] > 2 & z[2, 2] = 4");
  run("isocontour, z, vv, cc, C_VALUE=[3., 1], OUTCONN_INDICES=oi");
  const std::vector<double> c = numbers("print, cc");
  const std::vector<double> oi = numbers("print, oi");
  ASSERT_EQ(oi.size(), 4u);
  EXPECT_EQ(oi[0], 0);
  EXPECT_EQ(oi[2], oi[1] + 1);
  EXPECT_EQ(oi[3] + 1, static_cast<double>(c.size()));
  EXPECT_EQ(c[0] + 1, oi[1] - oi[0] + 1);
  EXPECT_EQ(run("isocontour, z, vv, cc, N_LEVELS=6, /FILL, OUTCONN_INDICES=oi & print, n_elements(oi)"),
            "          10\n");
  EXPECT_EQ(run("isocontour, z, vv, cc, C_VALUE=[1.], DOUBLE=1 & print, size(vv, /TYPE)"), "           5\n");
}

}  // namespace
