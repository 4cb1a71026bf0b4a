// Filled contours and the path outputs of CONTOUR, end to end: PATH_INFO and
// PATH_XY against a reference contour generator, the order of the returned
// paths, the records of the path file (read here and by Python's struct),
// and band fills on the Z device against a reference classification of the
// pixel centres.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "contour_lines.hpp"
#include "dgdevices/z/gr_z.hpp"
#include "dgraphics/contour/contour.hpp"
#include "geometry/maps.hpp"
#include "support/maps.hpp"
#include "support/z_device.hpp"

namespace {

using contourtest::Lines;
using contourtest::Pt;

struct PathLine {
  int level, closed;
  std::vector<double> xy;
};
struct PathCase {
  const char *name;
  int nx, ny;
  std::vector<double> x, y, z, levels;
  std::vector<PathLine> lines;
};
struct BandCase {
  const char *name;
  int nx, ny;
  std::vector<double> x, y, z, levels;
  std::vector<const char *> rows;
};

#include "contour_fill_reference_table.inc"

// The paths a call returned: PATH_INFO's tags and PATH_XY's points.
struct Returned {
  std::vector<double> type, high_low, level, n, offset, value, xy;
  size_t count() const { return n.size(); }
  // The points of path k (PATH_XY holds the paths one after the other).
  std::vector<Pt> points(size_t k) const {
    size_t first = 0;
    for (size_t j = 0; j < k; ++j) first += static_cast<size_t>(n[j]);
    std::vector<Pt> out;
    for (size_t p = first; p < first + static_cast<size_t>(n[k]); ++p) out.push_back({xy[2 * p], xy[2 * p + 1]});
    return out;
  }
};

double signed_area(const std::vector<Pt> &p) {
  double sum = 0;
  for (size_t i = 0, prev = p.size() - 1; i < p.size(); prev = i++) sum += p[prev].x * p[i].y - p[i].x * p[prev].y;
  return sum / 2;
}

class ContourFillTest : public jixtest::ZDeviceTest {
 protected:
  void SetUp() override {
    ZDeviceTest::SetUp();
    run("!p.multi = 0 & !p.position = 0 & !p.region = 0 & !p.background = 0 & !p.color = 255 & !p.title = ''");
    for (const char *a : {"!x", "!y", "!z"}) {
      std::ostringstream s;
      s << a << ".style = 0 & " << a << ".range = 0 & " << a << ".type = 0 & " << a << ".ticks = 0";
      run(s.str().c_str());
    }
    // A 3 x 3 grid of zeros with 1 at the centre.
    run("peak = fltarr(3, 3) & peak[1, 1] = 1");
  }

  // Assigns a DOUBLE array of the values (dimensions dims, e.g. "5, 4").
  static void assign(const char *name, const std::vector<double> &values, const std::string &dims) {
    ASSERT_EQ(run((std::string(name) + " = dblarr(" + dims + ")").c_str()), "");
    // In pieces: a statement line has a limited length.
    for (size_t k = 0; k < values.size(); k += 30) {
      std::ostringstream s;
      s.precision(17);
      s << name << "[" << k << ":" << std::min(values.size(), k + 30) - 1 << "] = [";
      for (size_t j = k; j < std::min(values.size(), k + 30); ++j) s << (j > k ? ", " : "") << values[j] << "d0";
      s << "]";
      ASSERT_EQ(run(s.str().c_str()), "") << s.str();
    }
  }
  template <class C> static void assign_grid(const C &c) {
    assign("z", c.z, std::to_string(c.nx) + ", " + std::to_string(c.ny));
    assign("x", c.x, std::to_string(c.nx));
    assign("y", c.y, std::to_string(c.ny));
    assign("lv", c.levels, std::to_string(c.levels.size()));
  }

  // Every number expression prints, one per line.
  static std::vector<double> values(const std::string &expression) {
    std::istringstream in(run((std::string("print, ") + expression + ", format='(e25.17)'").c_str()));
    std::vector<double> out;
    for (std::string word; in >> word;) out.push_back(std::stod(word));
    return out;
  }
  static Returned returned(bool with_xy = true) {
    Returned r;
    r.type = values("info.type");
    r.high_low = values("info.high_low");
    r.level = values("info.level");
    r.n = values("info.n");
    r.offset = values("info.offset");
    r.value = values("info.value");
    if (with_xy) r.xy = values("xy");
    return r;
  }
  static std::string type_of(const char *name) {
    return run((std::string("print, size(") + name + ", /tname)").c_str());
  }
};

// ---- PATH_INFO and PATH_XY ----

TEST_F(ContourFillTest, PathsMatchTheReferenceContourGenerator) {
  for (const PathCase &c : kPathCases) {
    assign_grid(c);
    for (const char *precision : {"", ", /path_double"}) {
      ASSERT_EQ(run((std::string("contour, z, x, y, levels=lv, closed=0, /path_data_coords, path_info=info, "
                                 "path_xy=xy") +
                     precision)
                        .c_str()),
                "")
          << c.name;
      EXPECT_EQ(type_of("xy"), *precision ? "DOUBLE\n" : "FLOAT\n") << c.name;
      const Returned r = returned();
      ASSERT_GT(r.count(), 0u) << c.name;
      const double tolerance = (*precision ? 1e-9 : 1e-5) * (c.x.back() - c.x.front());
      double offset = 0;
      for (size_t k = 0; k < r.count(); ++k) {
        EXPECT_EQ(r.offset[k], offset) << c.name << " path " << k;
        offset += r.n[k];
        EXPECT_EQ(r.high_low[k], 0) << "no area is computed without FILL";
        EXPECT_NEAR(r.value[k], c.levels[static_cast<size_t>(r.level[k])], 1e-6 * std::abs(r.value[k]));
        const std::vector<Pt> pts = r.points(k);
        EXPECT_FALSE(r.type[k] == 1 && pts.front() == pts.back()) << "the closing point is not repeated";
        if (k > 0) {
          EXPECT_LE(r.level[k - 1], r.level[k]) << "paths of equal (zero) area keep the stored order";
        }
      }
      for (int level = 0; level < static_cast<int>(c.levels.size()); ++level) {
        Lines theirs, ours;
        int their_closed = 0, our_closed = 0;
        for (const PathLine &l : c.lines) {
          if (l.level != level) continue;
          theirs.emplace_back();
          for (size_t k = 0; k + 1 < l.xy.size(); k += 2) theirs.back().push_back({l.xy[k], l.xy[k + 1]});
          their_closed += l.closed;
        }
        for (size_t k = 0; k < r.count(); ++k) {
          if (r.level[k] != level) continue;
          ours.push_back(r.points(k));
          if (r.type[k] == 1) ours.back().push_back(ours.back().front()), ++our_closed;
        }
        const std::string where = std::string(c.name) + " level " + std::to_string(level) + precision;
        EXPECT_EQ(ours.size(), theirs.size()) << where;
        EXPECT_EQ(our_closed, their_closed) << where;
        EXPECT_LT(contourtest::one_sided(ours, theirs), tolerance) << where;
        EXPECT_LT(contourtest::one_sided(theirs, ours), tolerance) << where;
      }
    }
    // In normal coordinates: the data points through the axis scaling.
    ASSERT_EQ(run("contour, z, x, y, levels=lv, closed=0, path_xy=xn, /path_double, xstyle=1, ystyle=1"), "");
    ASSERT_EQ(run("contour, z, x, y, levels=lv, closed=0, path_xy=xd, /path_double, xstyle=1, ystyle=1, "
                  "/path_data_coords"),
              "");
    const std::vector<double> normal = values("xn"), data = values("xd");
    const std::vector<double> sx = values("!x.s"), sy = values("!y.s");
    ASSERT_EQ(normal.size(), data.size());
    for (size_t k = 0; k < data.size(); k += 2) {
      EXPECT_NEAR(normal[k], sx[0] + sx[1] * data[k], 1e-12) << c.name;
      EXPECT_NEAR(normal[k + 1], sy[0] + sy[1] * data[k + 1], 1e-12) << c.name;
    }
  }
}

TEST_F(ContourFillTest, ClosedPathAroundAPeak) {
  struct Case {
    const char *keywords;
    double type, high_low, level, n, offset, value;
  } cases[] = {
      {"path_info=info, path_xy=xy", 1, 1, 0, 4, 0, 0.5},
      // Without FILL no area: HIGH_LOW 0; the loop is still closed.
      {"path_info=info, path_xy=xy, closed=0", 1, 0, 0, 4, 0, 0.5},
      {"path_info=info, path_xy=xy, /path_double", 1, 1, 0, 4, 0, 0.5},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(run((std::string("contour, peak, levels=[0.5], xstyle=1, ystyle=1, ") + c.keywords).c_str()), "");
    const Returned r = returned();
    ASSERT_EQ(r.count(), 1u) << c.keywords;
    EXPECT_EQ(r.type[0], c.type) << c.keywords;
    EXPECT_EQ(r.high_low[0], c.high_low) << c.keywords;
    EXPECT_EQ(r.level[0], c.level) << c.keywords;
    EXPECT_EQ(r.n[0], c.n) << c.keywords;
    EXPECT_EQ(r.offset[0], c.offset) << c.keywords;
    EXPECT_EQ(r.value[0], c.value) << c.keywords;
    // South, west, north and east of the centre, in normal coordinates.
    const std::vector<double> sx = values("!x.s"), sy = values("!y.s");
    const Pt data[4] = {{1, 0.5}, {0.5, 1}, {1, 1.5}, {1.5, 1}};
    const std::vector<Pt> pts = r.points(0);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(pts[k].x, sx[0] + sx[1] * data[k].x, 1e-6) << c.keywords << " point " << k;
      EXPECT_NEAR(pts[k].y, sy[0] + sy[1] * data[k].y, 1e-6) << c.keywords << " point " << k;
    }
  }
}

TEST_F(ContourFillTest, OutputsStayUndefinedWithoutPathsAndOffsetsNeedPathXY) {
  ASSERT_EQ(run("info = 5 & xy = 5 & contour, peak, levels=[2], path_info=info, path_xy=xy"), "");
  EXPECT_EQ(type_of("info"), "UNDEFINED\n");
  EXPECT_EQ(type_of("xy"), "UNDEFINED\n");
  run("z = fltarr(9, 9) & z[2, 2] = 1 & z[6, 6] = 2 & z[2, 6] = 3");
  ASSERT_EQ(run("contour, z, levels=[0.5, 1.5], path_info=info"), "");
  const Returned r = returned(false);
  ASSERT_EQ(r.count(), 5u);  // three loops at 0.5, two at 1.5
  for (double o : r.offset) EXPECT_EQ(o, 0);
  EXPECT_EQ(type_of("info[0].value"), "FLOAT\n");
}

TEST_F(ContourFillTest, FilledPathsRunFromTheLargestAndKeepTheOrderOfEqualAreas) {
  // Levels 1, 2, 3 over data from 0 to 4: the frame polygon first, then the
  // closed polygons from the largest to the smallest.
  run("z = fltarr(11, 11) & for j = 0, 10 do z[*, j] = 4 - sqrt((findgen(11) - 5)^2 + (j - 5)^2) * 0.6");
  ASSERT_EQ(run("contour, z, levels=[1, 2, 3], path_info=info, path_xy=xy, /path_data_coords"), "");
  Returned r = returned();
  ASSERT_GE(r.count(), 3u);
  double last = INFINITY;
  for (size_t k = 0; k < r.count(); ++k) {
    const double area = std::abs(signed_area(r.points(k)));
    EXPECT_LE(area, last * (1 + 1e-6)) << "path " << k;
    last = area;
    EXPECT_EQ(r.high_low[k], signed_area(r.points(k)) < 0 ? 1 : 0) << "path " << k;
  }
  // Three equal peaks: equal areas, returned in the order they were found
  // (left to right), call after call.
  run("z = fltarr(7, 3) & z[1, 1] = 1 & z[3, 1] = 1 & z[5, 1] = 1");
  for (int repeat = 0; repeat < 3; ++repeat) {
    ASSERT_EQ(run("contour, z, levels=[0.5], path_info=info, path_xy=xy, /path_data_coords"), "");
    r = returned();
    ASSERT_EQ(r.count(), 3u);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(r.points(k)[0].x, 1.0 + 2.0 * static_cast<double>(k)) << "path " << k;
  }
}

// ---- The path file ----

struct Record {
  int type, high_low, level;
  std::vector<double> x, y;
  double value;
};

std::vector<Record> read_records(const std::filesystem::path &file, bool dbl) {
  std::ifstream in(file, std::ios::binary);
  std::vector<Record> out;
  for (;;) {
    unsigned char head[8];
    if (!in.read(reinterpret_cast<char *>(head), 8)) break;
    Record r{head[0], head[1], 0, {}, {}, 0};
    int16_t level;
    int32_t n;
    std::memcpy(&level, head + 2, 2);
    std::memcpy(&n, head + 4, 4);
    r.level = level;
    auto number = [&]() {
      if (dbl) {
        double d = 0;
        in.read(reinterpret_cast<char *>(&d), 8);
        return d;
      }
      float f = 0;
      in.read(reinterpret_cast<char *>(&f), 4);
      return static_cast<double>(f);
    };
    r.value = number();
    for (int k = 0; k < n; ++k) r.x.push_back(number());
    for (int k = 0; k < n; ++k) r.y.push_back(number());
    if (!in) break;
    out.push_back(r);
  }
  return out;
}

// What Python's struct makes of the file: "records points" when every
// record is whole and they fill the file exactly, else "bad".
std::string python_reading(const std::filesystem::path &file, bool dbl) {
  std::ostringstream cmd;
  cmd << "/usr/bin/python3 -c \"import struct,sys\n"
      << "d=open(sys.argv[1],'rb').read(); h='" << (dbl ? "=BBhid" : "=BBhif") << "'; w=" << (dbl ? 8 : 4) << "\n"
      << "o=0; r=0; p=0\n"
      << "while o+struct.calcsize(h)<=len(d):\n"
      << "  t,hl,lv,n,v=struct.unpack_from(h,d,o); o+=struct.calcsize(h)+2*w*n; r+=1; p+=n\n"
      << "print(r,p) if o==len(d) else print('bad')\" '" << file.string() << "'";
  FILE *pipe = popen(cmd.str().c_str(), "r");
  if (!pipe) return "no python";
  char buf[128] = {};
  std::string out;
  while (fgets(buf, sizeof buf, pipe)) out += buf;
  pclose(pipe);
  return out;
}

TEST_F(ContourFillTest, PathFileRecordsHoldThePathsOfTheCall) {
  const std::filesystem::path dir = std::filesystem::current_path() / "contour_fill_paths";
  std::filesystem::create_directories(dir);
  const PathCase &c = kPathCases[1];
  assign_grid(c);
  for (bool dbl : {false, true}) {
    const std::filesystem::path file = dir / (dbl ? "double.dat" : "single.dat");
    const std::string extra = dbl ? ", /path_double" : "";
    ASSERT_EQ(run((std::string("contour, z, x, y, levels=lv, /path_data_coords, path_filename='") + file.string() +
                   "'" + extra)
                      .c_str()),
              "");
    ASSERT_EQ(
        run((std::string("contour, z, x, y, levels=lv, /path_data_coords, closed=0, path_info=info, path_xy=xy") +
             extra)
                .c_str()),
        "");
    const Returned r = returned();
    const std::vector<Record> records = read_records(file, dbl);
    ASSERT_EQ(records.size(), r.count());
    size_t points = 0, bytes = 0;
    for (size_t k = 0; k < records.size(); ++k) {
      const Record &rec = records[k];
      const std::vector<Pt> pts = r.points(k);
      EXPECT_EQ(rec.type, r.type[k]) << k;
      EXPECT_EQ(rec.level, r.level[k]) << k;
      EXPECT_EQ(rec.value, r.value[k]) << k;
      // A closed record keeps its closing point.
      ASSERT_EQ(rec.x.size(), pts.size() + (rec.type == 1 ? 1 : 0)) << k;
      std::vector<Pt> own;
      for (size_t p = 0; p < rec.x.size(); ++p) {
        own.push_back({rec.x[p], rec.y[p]});
        EXPECT_EQ(own.back(), pts[p % pts.size()]) << k << " point " << p;
      }
      EXPECT_EQ(rec.high_low, signed_area(own) < 0 ? 1 : 0) << k;
      points += rec.x.size();
      bytes += (dbl ? 16 : 12) + (dbl ? 16 : 8) * rec.x.size();
    }
    EXPECT_EQ(std::filesystem::file_size(file), bytes);
    EXPECT_EQ(python_reading(file, dbl), std::to_string(records.size()) + " " + std::to_string(points) + "\n");
  }
  // The unit is closed again: the file can be replaced at once.
  const std::filesystem::path file = dir / "peak.dat";
  ASSERT_EQ(run((std::string("contour, peak, levels=[0.5], path_filename='") + file.string() + "'").c_str()), "");
  EXPECT_EQ(std::filesystem::file_size(file), 12u + 8u * 5u);
}

// ---- Band fills on the Z device ----

class ContourBandTest : public ContourFillTest {
 protected:
  static constexpr JIX_LONG kColors[] = {40, 80, 120, 160, 200};
  void SetUp() override {
    ContourFillTest::SetUp();
    run((std::string("device, set_resolution=[") + std::to_string(kBandWidth) + ", " + std::to_string(kBandHeight) +
         "]")
            .c_str());
    run("!p.position = [0, 0, 1, 1]");
  }
  static UCHAR pixel(int column, int row) {
    return jix::z_state().pixels[static_cast<size_t>(row) * kBandWidth + static_cast<size_t>(column)];
  }
};

TEST_F(ContourBandTest, BandsMatchAReferenceClassificationOfPixelCentres) {
  for (const BandCase &c : kBandCases) {
    assign_grid(c);
    for (const char *mode : {"/fill", "/cell_fill"}) {
      std::ostringstream call;
      call << "contour, z, x, y, levels=lv, c_colors=[40, 80, 120, 160, 200], xrange=[0, " << kBandWidth
           << "], yrange=[0, " << kBandHeight << "], xstyle=5, ystyle=5, " << mode;
      ASSERT_EQ(run(call.str().c_str()), "") << c.name;
      int compared = 0, wrong = 0;
      for (int row = 0; row < kBandHeight; ++row)
        for (int column = 0; column < kBandWidth; ++column) {
          const char want = c.rows[static_cast<size_t>(row)][column];
          if (want == '.') continue;
          const JIX_LONG colour = want == '0' ? 0 : kColors[want - '1'];
          ++compared;
          if (pixel(column, row) != colour && ++wrong <= 5)
            ADD_FAILURE() << c.name << " " << mode << ": pixel (" << column << ", " << row << ") is "
                          << int(pixel(column, row)) << ", not " << colour;
        }
      EXPECT_EQ(wrong, 0) << c.name << " " << mode;
      EXPECT_GT(compared, kBandWidth * kBandHeight / 2) << c.name;
    }
  }
}

TEST_F(ContourBandTest, CellFillSplitsASaddleAlongItsLowDiagonal) {
  // Corners 0, 2, 0, 2 around the cell: the parts above 1 are two corner
  // triangles at the 2 corners; the centre, on the diagonal of the two 0
  // corners, stays unfilled.
  ASSERT_EQ(run("z = [[0, 2], [2, 0]] & contour, z, [10, 150], [10, 110], levels=[1], c_colors=[90], "
                "xrange=[0, 160], yrange=[0, 120], xstyle=5, ystyle=5, /cell_fill"),
            "");
  EXPECT_EQ(pixel(80, 60), 0);
  EXPECT_EQ(pixel(140, 20), 90);  // the corner of value 2 at (150, 10)
  EXPECT_EQ(pixel(20, 100), 90);  // at (10, 110)
  EXPECT_EQ(pixel(20, 20), 0);
  EXPECT_EQ(pixel(140, 100), 0);
}

TEST_F(ContourBandTest, LineFillsFollowOrientationAndSpacing) {
  // z rises along x: the band above level 1 covers the right part. Lines
  // 0.5 cm apart on a device of 26 units per cm: 13 units.
  run("z = fltarr(2, 2) & z[1, *] = 2");
  struct Case {
    const char *keywords;
    bool rows;  // horizontal lines: the coloured rows are spaced out
  } cases[] = {{"c_orientation=[0]", true}, {"c_orientation=[90]", false}};
  for (const Case &c : cases) {
    ASSERT_EQ(run((std::string("!p.background = 7 & contour, z, [0, 160], [0, 120], levels=[1], c_colors=[90], "
                               "xstyle=5, ystyle=5, c_spacing=[0.5], ") +
                   c.keywords)
                      .c_str()),
              "");
    std::vector<int> lines;
    for (int k = 0; k < (c.rows ? kBandHeight : kBandWidth / 2 - 4); ++k) {
      const UCHAR v = c.rows ? pixel(120, k) : pixel(kBandWidth / 2 + 4 + k, 60);
      EXPECT_TRUE(v == 90 || v == 7) << c.keywords << " at " << k << ": " << int(v);
      if (v == 90) lines.push_back(k);
    }
    ASSERT_GE(lines.size(), 2u) << c.keywords;
    for (size_t k = 1; k < lines.size(); ++k) EXPECT_EQ(lines[k] - lines[k - 1], 13) << c.keywords;
    // The part below the level is not filled.
    EXPECT_EQ(pixel(20, 60), 7) << c.keywords;
  }
  // Over a picture of colour 3: the band is filled with the background
  // colour under its lines, unless NOERASE.
  for (const char *noerase : {"", ", /noerase"}) {
    run("!p.background = 3 & erase & !p.background = 7");
    ASSERT_EQ(run((std::string("contour, z, [0, 160], [0, 120], levels=[1], c_colors=[90], c_spacing=[0.5], "
                               "c_orientation=[0], /overplot") +
                   noerase)
                      .c_str()),
              "");
    const UCHAR under = *noerase ? 3 : 7;
    int lines = 0;
    for (int row = 0; row < kBandHeight; ++row) {
      const UCHAR v = pixel(120, row);
      EXPECT_TRUE(v == 90 || v == under) << noerase << " row " << row << ": " << int(v);
      lines += v == 90;
    }
    EXPECT_GE(lines, 8) << noerase;
    EXPECT_EQ(pixel(20, 60), 3) << noerase;
  }
}

}  // namespace

namespace {

// Filled bands under their axes, and line fills over a background fill.
TEST_F(ContourFillTest, GoldenPicture) {
  run("device, set_resolution=[320, 240] & !p.multi = [0, 2, 1]");
  run("z = fltarr(21, 21) & for j = 0, 20 do z[*, j] = sin(findgen(21) / 4) * cos(j / 5.0)");
  ASSERT_EQ(run("contour, z, nlevels=6, /fill, xstyle=1, ystyle=1"), "");
  ASSERT_EQ(run("contour, z, levels=[-0.5, 0, 0.5], c_orientation=[0, 45, 90], c_spacing=[0.2, 0.3], "
                "c_colors=[60, 140, 220], xstyle=1, ystyle=1"),
            "");
  EXPECT_EQ(compare_golden("contour_fill_bands", "dgraphics/golden"), 0);
}

}  // namespace

namespace {

// ---- Areas ----

// The area of a spherical polygon by Girard's theorem (its angle excess),
// in square degrees, from the unit vectors of its vertices.
double girard_area(const std::vector<double> &lon, const std::vector<double> &lat) {
  struct V {
    double x, y, z;
  };
  const auto unit = [](double lo, double la) {
    const double r = M_PI / 180;
    return V{std::cos(la * r) * std::cos(lo * r), std::cos(la * r) * std::sin(lo * r), std::sin(la * r)};
  };
  const auto cross = [](V a, V b) { return V{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
  const auto dot = [](V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  const size_t n = lon.size();
  double angles = 0;
  for (size_t i = 0; i < n; ++i) {
    const V prev = unit(lon[(i + n - 1) % n], lat[(i + n - 1) % n]), at = unit(lon[i], lat[i]),
            next = unit(lon[(i + 1) % n], lat[(i + 1) % n]);
    // The angle at `at` between the arcs to next and to prev, measured on
    // the left of the direction of travel.
    const V t1 = cross(at, next), t2 = cross(at, prev);
    angles += std::atan2(dot(cross(t1, t2), at), dot(t1, t2));
  }
  return (angles - static_cast<double>(n - 2) * M_PI) * (180 / M_PI) * (180 / M_PI);
}

TEST(ContourAreaTest, PlanarAreaIsPositiveCounterClockwise) {
  const double x[] = {0, 2, 2, 0}, y[] = {0, 0, 1, 1};
  EXPECT_EQ(JIX_ContourPolygonArea(x, y, 4), 2);
  const double rx[] = {0, 0, 2, 2}, ry[] = {0, 1, 1, 0};
  EXPECT_EQ(JIX_ContourPolygonArea(rx, ry, 4), -2);
  const float fx[] = {0, 1, 0}, fy[] = {0, 0, 1};
  EXPECT_EQ(JIX_ContourPolygonArea(fx, fy, 3), 0.5);
  EXPECT_EQ(JIX_ContourPolygonArea(x, y, 2), 0) << "fewer than 3 points";
}

TEST(ContourAreaTest, SphericalAreaAgreesWithTheAngleExcess) {
  struct Case {
    std::vector<double> lon, lat;
  } cases[] = {
      {{0, 10, 10, 0}, {0, 0, 10, 10}},
      {{-40, 30, 35, 10, -30}, {-20, -25, 30, 50, 15}},
      {{100, 160, 130}, {60, 62, 80}},
  };
  for (const Case &c : cases) {
    const double want = girard_area(c.lon, c.lat);
    const double got = JIX_ContourSphericalArea(c.lon.data(), c.lat.data(), static_cast<JIX_MEMINT>(c.lon.size()));
    EXPECT_NEAR(got, want, 1e-9 * std::abs(want)) << c.lon[0];
    // Clockwise: the same area, negative.
    std::vector<double> lon(c.lon.rbegin(), c.lon.rend()), lat(c.lat.rbegin(), c.lat.rend());
    EXPECT_NEAR(JIX_ContourSphericalArea(lon.data(), lat.data(), static_cast<JIX_MEMINT>(lon.size())), -want,
                1e-9 * std::abs(want));
  }
}

}  // namespace

namespace {

// ---- On a map ----

// The cylindrical equidistant map of the whole sphere: longitude -180 .. 180
// across the picture, latitude -90 .. 90 over its middle half.
class ContourMapTest : public ContourBandTest {
 protected:
  void SetUp() override {
    ContourBandTest::SetUp();
    jix::map_sysv_record() = jixtest::lonlat_map();
    run("!x.type = 3 & !x.s = [0.5, 0.5 / !dpi] & !y.s = [0.5, 0.5 / !dpi] & !z.s = [0, 1]");
    // z is the longitude of a grid over -60 .. 60 by -40 .. 40.
    run("lon = findgen(13) * 10 - 60 & lat = findgen(9) * 10 - 40");
    run("z = fltarr(13, 9) & for j = 0, 8 do z[*, j] = lon");
  }
  void TearDown() override {
    run("!x.type = 0 & !x.s = [0, 1] & !y.s = [0, 1]");
    jix::map_sysv_record() = JIX_MAP{};
    ContourBandTest::TearDown();
  }
  // The pixel at longitude and latitude (degrees).
  static UCHAR at(double lon, double lat) {
    return pixel(static_cast<int>((0.5 + lon / 360) * kBandWidth),
                 static_cast<int>((0.5 + lat / 360) * kBandHeight));
  }
};

TEST_F(ContourMapTest, BandsAreFilledOnTheMap) {
  for (const char *mode : {"/fill", "/cell_fill"}) {
    run("erase");
    ASSERT_EQ(
        run((std::string("contour, z, lon, lat, levels=[0, 30], c_colors=[50, 100], /overplot, ") + mode).c_str()),
        "")
        << mode;
    EXPECT_EQ(at(-30, 0), 0) << mode << ": below the first level";
    EXPECT_EQ(at(15, 20), 50) << mode;
    EXPECT_EQ(at(45, -20), 100) << mode;
    EXPECT_EQ(at(90, 0), 0) << mode << ": outside the grid";
  }
  // Paths around high values run clockwise: a negative spherical area.
  ASSERT_EQ(run("contour, z, lon, lat, levels=[0, 30], /overplot, path_info=info, path_xy=xy, /path_data_coords"),
            "");
  const Returned r = returned();
  ASSERT_EQ(r.count(), 2u);
  EXPECT_EQ(r.level, (std::vector<double>{0, 1})) << "the larger polygon first";
  EXPECT_EQ(r.high_low, (std::vector<double>{1, 1}));
}

}  // namespace
