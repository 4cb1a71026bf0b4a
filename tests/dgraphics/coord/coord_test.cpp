// Coordinate conversion between data, normal and device coordinates, the
// factors between length units, the attribute record's clip box and line
// clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "dgraphics/raster/clip_pol.hpp"
#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "geometry/maps.hpp"
#include "support/call.hpp"
#include "support/device.hpp"
#include "support/statements.hpp"

namespace {

#include "coord_reference_table.inc"

using jixtest::raised_code;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A device of 640 x 512 with every axis linear and scaled 0..1, and an
// attribute record over !X, !Y, !Z.
class CoordTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    static char name[] = "COORDDEV";
    JIX_DEVICE &dev = device();
    dev = JIX_DEVICE{};
    dev.name = JIX_STRING{8, 0, name};
    dev.x_size = dev.x_vsize = 640;
    dev.y_size = dev.y_vsize = 512;
    dev.n_colors = dev.table_size = 256;
    dev.window = -1;
    ASSERT_TRUE(jixtest::add_device_once(dev));
    ASSERT_TRUE(JIX_SetPlotSelect("COORDDEV", MSG_RET));
    for (int k = 0; k < 3; k++) axis(k) = {0, 0.0, 1.0};
    JIX_GrAttrFromPlotCom(&attr_, JIX_PlotComAddr());
  }
  struct Scaling {
    int type;
    double s0, s1;
  };
  struct AxisRef {
    int k;
    AxisRef &operator=(const Scaling &sc) {
      JIX_AXIS &a = jix::gr_axis(k);
      a.type = sc.type;
      a.s[0] = sc.s0;
      a.s[1] = sc.s1;
      return *this;
    }
  };
  static AxisRef axis(int k) { return AxisRef{k}; }

  static JIX_GR_POINT dpoint(double x, double y, double z = 0) {
    JIX_GR_POINT p{};
    p.d = {x, y, z, 1};
    return p;
  }
  static JIX_GR_POINT fpoint(float x, float y, float z = 0) {
    JIX_GR_POINT p{};
    p.f = {x, y, z, 1};
    return p;
  }

  static JIX_DEVICE &device() {
    static JIX_DEVICE d{};
    return d;
  }
  JIX_GR_ATTR attr_{};
};

TEST_F(CoordTest, DataToDeviceThroughLinearAndLogarithmicAxes) {
  axis(0) = {0, 0.1, 0.08};
  axis(1) = {1, 0.1, 0.8};
  for (int precision : {0, 1}) {
    JIX_GR_POINT p = precision ? dpoint(1, 10) : fpoint(1, 10);
    EXPECT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_DATA, &p, JIX_COORD_IDEVICE, precision, &attr_), 1);
    EXPECT_EQ(p.i.x, 115) << precision;  // 640 * 0.18 = 115.2
    EXPECT_EQ(p.i.y, 461) << precision;  // 512 * 0.9 = 460.8
    EXPECT_EQ(p.i.w, 1.0f);
  }
}

// Rounding to integer device units: add 0.5 and truncate toward zero, after
// holding the value to +-2147000064.
TEST_F(CoordTest, IntegerDeviceRounding) {
  struct Case {
    double in;
    int out;
  } cases[] = {{-0.7, 0},
               {-1.7, -1},
               {0.49, 0},
               {0.5, 1},
               {2.5, 3},
               {3.0e9, 2147000064},
               {-3.0e9, -2147000063},
               {INFINITY, 2147000064}};
  for (const Case &c : cases) {
    for (int precision : {0, 1}) {
      JIX_GR_POINT p = precision ? dpoint(c.in, 0) : fpoint(static_cast<float>(c.in), 0);
      if (std::isinf(c.in)) {
        // Infinite device input is not finite input: it does not convert.
        EXPECT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_DEVICE, &p, JIX_COORD_IDEVICE, precision, &attr_), 0);
        continue;
      }
      EXPECT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_DEVICE, &p, JIX_COORD_IDEVICE, precision, &attr_), 1);
      EXPECT_EQ(p.i.x, c.out) << c.in << " precision " << precision;
    }
  }
}

TEST_F(CoordTest, NonFiniteInputGivesNaNAndResultZero) {
  for (int from : {JIX_COORD_DATA, JIX_COORD_DEVICE, JIX_COORD_NORMAL}) {
    for (int to : {JIX_COORD_DATA, JIX_COORD_DEVICE, JIX_COORD_NORMAL}) {
      if (from == to) continue;
      JIX_GR_POINT d = dpoint(kNaN, 0.5, 0.25);
      EXPECT_EQ(JIX_GrConvertCoord(&d, from, &d, to, 1, &attr_), 0);
      EXPECT_TRUE(std::isnan(d.d.x) && std::isnan(d.d.y) && std::isnan(d.d.z)) << from << "->" << to;
      JIX_GR_POINT f = fpoint(0.5f, std::numeric_limits<float>::infinity());
      EXPECT_EQ(JIX_GrConvertCoord(&f, from, &f, to, 0, &attr_), 0);
      EXPECT_TRUE(std::isnan(f.f.x) && std::isnan(f.f.y) && std::isnan(f.f.z));
    }
    // An integer device output has no NaN: it is left as it was.
    JIX_GR_POINT in = dpoint(0.5, kNaN), out{};
    out.i = {7, 9, 1.5f, 1};
    EXPECT_EQ(JIX_GrConvertCoord(&in, from, &out, JIX_COORD_IDEVICE, 1, &attr_), 0);
    EXPECT_EQ(out.i.x, 7);
    EXPECT_EQ(out.i.y, 9);
  }
  // A NaN z in 2-D is carried unchanged.
  JIX_GR_POINT p = dpoint(0.5, 0.5, kNaN);
  EXPECT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_NORMAL, &p, JIX_COORD_DEVICE, 1, &attr_), 1);
  EXPECT_DOUBLE_EQ(p.d.x, 320);
  EXPECT_TRUE(std::isnan(p.d.z));
  // In 3-D it is not convertible.
  attr_.transform = JIX_PlotComAddr()->t;
  p = dpoint(0.5, 0.5, kNaN);
  EXPECT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_NORMAL, &p, JIX_COORD_DEVICE, 1, &attr_), 0);
  EXPECT_TRUE(std::isnan(p.d.x));
}

TEST_F(CoordTest, NonPositiveValuesOnLogarithmicAxes) {
  axis(0) = {1, 0.1, 0.5};
  jix::gr_axis(0).crange[0] = -1;  // the axis starts at 10^-1
  // Towards integer device the point lands on the left end of the axis.
  JIX_GR_POINT p = dpoint(0, 1);
  EXPECT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_DATA, &p, JIX_COORD_IDEVICE, 1, &attr_), 0);
  EXPECT_EQ(p.i.x, -255);  // 640 * (0.1 + 0.5 * -1) = -256, rounded as -256 + 0.5 toward zero
  // Towards device or normal it does not convert at all.
  for (int to : {JIX_COORD_DEVICE, JIX_COORD_NORMAL}) {
    p = dpoint(-3, 1);
    EXPECT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_DATA, &p, to, 1, &attr_), 0);
    EXPECT_TRUE(std::isnan(p.d.x) && std::isnan(p.d.y));
  }
  // A logarithmic y axis pins y to its start and converts x as usual.
  axis(0) = {0, 0, 1};
  axis(1) = {1, 0.2, 0.25};
  jix::gr_axis(1).crange[0] = 0;
  p = dpoint(0.5, -2);
  EXPECT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_DATA, &p, JIX_COORD_NORMAL, 1, &attr_), 0);
  EXPECT_DOUBLE_EQ(p.d.x, 0.5);
  EXPECT_DOUBLE_EQ(p.d.y, 0.2);
  // A scaled value that overflows becomes 0.
  axis(1) = {0, 0, 1e300};
  p = dpoint(0.5, 1e300);
  EXPECT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_DATA, &p, JIX_COORD_NORMAL, 1, &attr_), 0);
  EXPECT_DOUBLE_EQ(p.d.y, 0);
}

TEST_F(CoordTest, ThreeDimensionalMatrixAndPerspective) {
  double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  attr_.transform = t;
  // w exactly 1: no division.
  JIX_GR_POINT p = dpoint(0.25, 0.5, 0.75);
  EXPECT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_NORMAL, &p, JIX_COORD_DEVICE, 1, &attr_), 1);
  EXPECT_DOUBLE_EQ(p.d.x, 160);
  EXPECT_DOUBLE_EQ(p.d.y, 256);
  EXPECT_DOUBLE_EQ(p.d.z, 0.75);
  EXPECT_DOUBLE_EQ(p.d.w, 1);
  // A perspective row divides x, y and z by w and keeps w.
  t[14] = 1;  // w = z + 1
  p = dpoint(0.25, 0.5, 1);
  EXPECT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_NORMAL, &p, JIX_COORD_DEVICE, 1, &attr_), 1);
  EXPECT_DOUBLE_EQ(p.d.x, 80);
  EXPECT_DOUBLE_EQ(p.d.y, 128);
  EXPECT_DOUBLE_EQ(p.d.z, 0.5);
  EXPECT_DOUBLE_EQ(p.d.w, 2);
  // w = 0 is no transformation.
  p = dpoint(0.25, 0.5, -1);
  EXPECT_EQ(raised_code([&] { JIX_GrConvertCoord(&p, JIX_COORD_NORMAL, &p, JIX_COORD_IDEVICE, 1, &attr_); }),
            JIX_M_BAD_PERSPECTIVE);
}

TEST_F(CoordTest, SameSystemCopiesAndMissingScalingRaises) {
  for (int code : {JIX_COORD_DATA, JIX_COORD_DEVICE, JIX_COORD_NORMAL, JIX_COORD_IDEVICE}) {
    JIX_GR_POINT in = dpoint(kNaN, 2, 3), out = dpoint(0, 0);
    EXPECT_EQ(JIX_GrConvertCoord(&in, code, &out, code, 1, &attr_), 1);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
  }
  axis(1) = {0, 0, 0};
  JIX_GR_POINT p = dpoint(1, 1);
  EXPECT_EQ(raised_code([&] { JIX_GrConvertCoord(&p, JIX_COORD_DATA, &p, JIX_COORD_DEVICE, 1, &attr_); }),
            JIX_M_NO_DATA_COORDS);
  EXPECT_EQ(raised_code([&] { JIX_GrConvertCoord(&p, JIX_COORD_NORMAL, &p, JIX_COORD_DATA, 1, &attr_); }),
            JIX_M_NO_DATA_COORDS);
  attr_.y_axis = nullptr;
  EXPECT_EQ(raised_code([&] { JIX_GrConvertCoord(&p, JIX_COORD_DEVICE, &p, JIX_COORD_DATA, 0, &attr_); }),
            JIX_M_NO_DATA_COORDS);
}

TEST_F(CoordTest, FromIntegerDevice) {
  axis(0) = {1, 0, 0.5};  // normal 0.5 is data 10
  JIX_GR_POINT p{};
  p.i = {320, 128, 0.5f, 7};
  JIX_GR_POINT d;
  EXPECT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_IDEVICE, &d, JIX_COORD_DEVICE, 1, &attr_), 1);
  EXPECT_DOUBLE_EQ(d.d.x, 320);
  EXPECT_DOUBLE_EQ(d.d.z, 0.5);
  EXPECT_DOUBLE_EQ(d.d.w, 1);
  EXPECT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_IDEVICE, &d, JIX_COORD_NORMAL, 0, &attr_), 1);
  EXPECT_FLOAT_EQ(d.f.x, 0.5f);
  EXPECT_FLOAT_EQ(d.f.y, 0.25f);
  // In place, to data.
  EXPECT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_IDEVICE, &p, JIX_COORD_DATA, 1, &attr_), 1);
  EXPECT_NEAR(p.d.x, 10, 1e-12);
  EXPECT_DOUBLE_EQ(p.d.y, 0.25);
}

// The whole chain on random points, axis scalings and 3-D matrices, against
// the numpy reimplementation.
TEST_F(CoordTest, MatchesIndependentReimplementation) {
  double t[16];
  for (const CoordCase &c : kCoordCases) {
    for (int k = 0; k < 3; k++) axis(k) = {c.type[k], c.s[k][0], c.s[k][1]};
    std::memcpy(t, c.t, sizeof t);
    attr_.transform = c.three_d ? t : nullptr;
    JIX_GR_POINT in = dpoint(c.data[0], c.data[1], c.data[2]), out;
    ASSERT_EQ(JIX_GrConvertCoord(&in, JIX_COORD_DATA, &out, JIX_COORD_NORMAL, 1, &attr_), 1);
    EXPECT_NEAR(out.d.x, c.normal[0], 1e-12 * (1 + std::fabs(c.normal[0])));
    EXPECT_NEAR(out.d.y, c.normal[1], 1e-12 * (1 + std::fabs(c.normal[1])));
    EXPECT_NEAR(out.d.z, c.normal[2], 1e-12 * (1 + std::fabs(c.normal[2])));
    ASSERT_EQ(JIX_GrConvertCoord(&in, JIX_COORD_DATA, &out, JIX_COORD_DEVICE, 1, &attr_), 1);
    const double *e = c.device;
    EXPECT_NEAR(out.d.x, e[0], 1e-9 * (1 + std::fabs(e[0])));
    EXPECT_NEAR(out.d.y, e[1], 1e-9 * (1 + std::fabs(e[1])));
    EXPECT_NEAR(out.d.z, e[2], 1e-9 * (1 + std::fabs(e[2])));
    EXPECT_NEAR(out.d.w, e[3], 1e-12);
    ASSERT_EQ(JIX_GrConvertCoord(&in, JIX_COORD_DATA, &out, JIX_COORD_IDEVICE, 1, &attr_), 1);
    EXPECT_EQ(out.i.x, c.idevice[0]);
    EXPECT_EQ(out.i.y, c.idevice[1]);
    // The float form rounds the same way for points away from a half.
    JIX_GR_POINT fin =
        fpoint(static_cast<float>(c.data[0]), static_cast<float>(c.data[1]), static_cast<float>(c.data[2]));
    ASSERT_EQ(JIX_GrConvertCoord(&fin, JIX_COORD_DATA, &out, JIX_COORD_IDEVICE, 0, &attr_), 1);
    EXPECT_NEAR(out.i.x, c.idevice[0], 1 + 1e-5 * std::fabs(c.idevice[0]));
    EXPECT_NEAR(out.i.y, c.idevice[1], 1 + 1e-5 * std::fabs(c.idevice[1]));
    // Device back to data: the axis scaling undone (the matrix is not).
    JIX_GR_POINT dev = dpoint(c.idevice[0], c.idevice[1], e[2]);
    ASSERT_EQ(JIX_GrConvertCoord(&dev, JIX_COORD_DEVICE, &out, JIX_COORD_DATA, 1, &attr_), 1);
    EXPECT_NEAR(out.d.x, c.back[0], 1e-9 * (1 + std::fabs(c.back[0])));
    EXPECT_NEAR(out.d.y, c.back[1], 1e-9 * (1 + std::fabs(c.back[1])));
    EXPECT_NEAR(out.d.z, c.back[2], 1e-9 * (1 + std::fabs(c.back[2])));
  }
}

// A map axis: data are longitude and latitude, projected before the axis
// scaling and inverted after it; a point the map cannot project does not
// convert.
TEST_F(CoordTest, MapAxisProjectsAndInverts) {
  for (int index : {8, 2}) {  // cylindrical, orthographic
    JIX_MAP &m = jix::map_sysv_record();
    m = JIX_MAP{};
    m.projection = index;
    m.simple = 1;
    m.cosr = 1;
    m.coso = 1;  // centred on the equator
    m.a = 1;
    axis(0) = {3, 0.5, 0.1};
    axis(1) = {0, 0.5, 0.1};
    for (int precision : {0, 1}) {
      JIX_GR_POINT p = precision ? dpoint(60, 30) : fpoint(60, 30);
      ASSERT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_DATA, &p, JIX_COORD_NORMAL, precision, &attr_), 1);
      double u = precision ? p.d.x : p.f.x, v = precision ? p.d.y : p.f.y;
      const double lat = 30 * 0.017453292519943295;
      const double lon = 60 * 0.017453292519943295;
      const double eu = index == 8 ? lon : std::cos(lat) * std::sin(lon);
      const double ev = index == 8 ? lat : std::sin(lat);
      EXPECT_NEAR(u, 0.5 + 0.1 * eu, 1e-6) << index;
      EXPECT_NEAR(v, 0.5 + 0.1 * ev, 1e-6) << index;
      ASSERT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_NORMAL, &p, JIX_COORD_DATA, precision, &attr_), 1);
      EXPECT_NEAR(precision ? p.d.x : p.f.x, 60, 1e-4);
      EXPECT_NEAR(precision ? p.d.y : p.f.y, 30, 1e-4);
    }
  }
  // The far side of the orthographic globe: nothing written to an integer
  // device point.
  JIX_GR_POINT p = dpoint(180, 0), out{};
  out.i = {3, 4, 0, 1};
  EXPECT_EQ(JIX_GrConvertCoord(&p, JIX_COORD_DATA, &out, JIX_COORD_IDEVICE, 1, &attr_), 0);
  EXPECT_EQ(out.i.x, 3);
  EXPECT_EQ(out.i.y, 4);
}

TEST_F(CoordTest, UnitsConversionFactors) {
  // A pixel of 25 thousandths of a centimetre by 50; 640 x 512 pixels.
  struct Case {
    int from, to;
    double x, y;
  } cases[] = {
      {JIX_UNIT_INCHES, JIX_UNIT_CM, 2.54, 2.54},
      {JIX_UNIT_CM, JIX_UNIT_INCHES, 0.3937, 0.3937},
      {JIX_UNIT_NORMAL, JIX_UNIT_DEVICE, 640, 512},
      {JIX_UNIT_DEVICE, JIX_UNIT_NORMAL, 1.0 / 640, 1.0 / 512},
      {JIX_UNIT_DEVICE, JIX_UNIT_CM, 0.025, 0.05},
      {JIX_UNIT_CM, JIX_UNIT_DEVICE, 40, 20},
      {JIX_UNIT_INCHES, JIX_UNIT_DEVICE, 101.6, 50.8},
      {JIX_UNIT_NORMAL, JIX_UNIT_MILLI_CM, 16000, 25600},
      {JIX_UNIT_MILLI_CM, JIX_UNIT_INCHES, 0.0003937, 0.0003937},
      {JIX_UNIT_MILLI_CM, JIX_UNIT_NORMAL, 1.0 / 16000, 1.0 / 25600},
      {JIX_UNIT_INCHES, JIX_UNIT_NORMAL, 2540.0 / 16000, 2540.0 / 25600},
      {JIX_UNIT_CM, JIX_UNIT_CM, 1, 1},
  };
  for (const Case &c : cases) {
    double fx = 0, fy = 0;
    JIX_GrUnitsConversion(c.from, c.to, 25, 50, 640, 512, &fx, &fy);
    EXPECT_DOUBLE_EQ(fx, c.x) << c.from << "->" << c.to;
    EXPECT_DOUBLE_EQ(fy, c.y) << c.from << "->" << c.to;
  }
  double fx = 7, fy = 8;
  JIX_GrUnitsConversion(4, JIX_UNIT_CM, 25, 50, 640, 512, &fx, &fy);
  EXPECT_EQ(fx, 7);
  EXPECT_EQ(fy, 8);
  EXPECT_NE(jixtest::captured().find("Invalid unit of measure conversion."), std::string::npos);
}

TEST_F(CoordTest, AttributesFromThePlotRecord) {
  JIX_PLOT_COM &plot = *JIX_PlotComAddr();
  plot.color = 5;
  plot.thick = 2;
  plot.linestyle = 3;
  plot.channel = 1;
  plot.t3d = 1;
  plot.noclip = 0;
  JIX_GR_ATTR a{};
  JIX_GrAttrFromPlotCom(&a, &plot);
  EXPECT_EQ(a.color, 5);
  EXPECT_EQ(a.thick, 2);
  EXPECT_EQ(a.linestyle, 3);
  EXPECT_EQ(a.channel, 1);
  EXPECT_EQ(a.transform, plot.t);
  EXPECT_EQ(a.clip, plot.clip);
  EXPECT_EQ(a.z_axis, &jix::gr_axis(2));
  plot.t3d = 0;
  plot.noclip = 1;
  JIX_GrAttrFromPlotCom(&a, &plot);
  EXPECT_EQ(a.transform, nullptr);
  EXPECT_EQ(a.clip, nullptr);
}

TEST_F(CoordTest, KeywordClipBox) {
  const double reversed[6] = {100, 100, 0, 0, 0, 0};
  JIX_GrAttrSetClip(0, 1, reversed, JIX_COORD_DEVICE, &attr_);
  ASSERT_NE(attr_.clip, nullptr);
  EXPECT_EQ(attr_.clip[0], 100);
  EXPECT_EQ(attr_.clip[1], 100);
  EXPECT_EQ(attr_.clip[2], 0);
  EXPECT_EQ(attr_.clip[3], 0);
  // Normal corners through the device size.
  const double normal[6] = {0.25, 0.5, 0.75, 1, 0, 0};
  JIX_GrAttrSetClip(0, 1, normal, JIX_COORD_NORMAL, &attr_);
  EXPECT_EQ(attr_.clip[0], 160);
  EXPECT_EQ(attr_.clip[1], 256);
  EXPECT_EQ(attr_.clip[2], 480);
  EXPECT_EQ(attr_.clip[3], 512);
  // NOCLIP wins over CLIP; no CLIP leaves the record's box.
  JIX_LONG *before = attr_.clip;
  JIX_GrAttrSetClip(0, 0, normal, JIX_COORD_NORMAL, &attr_);
  EXPECT_EQ(attr_.clip, before);
  JIX_GrAttrSetClip(1, 1, normal, JIX_COORD_NORMAL, &attr_);
  EXPECT_EQ(attr_.clip, nullptr);
}

// A corner that cannot be converted gives a box nothing is drawn in: no
// segment and no polygon survives it.
TEST_F(CoordTest, UnconvertibleClipCornerClipsEverything) {
  const double bad[6] = {0, 0, kNaN, 1, 0, 0};
  JIX_GrAttrSetClip(0, 1, bad, JIX_COORD_NORMAL, &attr_);
  ASSERT_NE(attr_.clip, nullptr);
  const int32_t segs[][4] = {
      {-50, 50, 150, 50}, {0, 0, 1, 1}, {-1000, -1000, 1000, 1000}, {0, 1, 1, 0}, {5, -100, 5, 100}};
  for (const auto &s : segs) {
    JIX_GR_POINT a{}, b{};
    a.i = {s[0], s[1], 0, 1};
    b.i = {s[2], s[3], 0, 1};
    JIX_GR_POINT *pa = &a, *pb = &b;
    EXPECT_EQ(JIX_GrClipLine(&pa, &pb, attr_.clip), 0) << s[0] << "," << s[1];
  }
  int32_t poly[8] = {-100, 100, 100, -100, -100, -100, 100, 100};
  int n = 4;
  JIX_VPTR scratch = nullptr;
  JIX_GrClipPolygon(&n, &scratch, poly, attr_.clip);
  EXPECT_EQ(n, 0);
  if (scratch) JIX_Deltmp(scratch);
}

TEST(ClipLine, CohenSutherlandCases) {
  const JIX_LONG box[4] = {0, 0, 99, 99};
  struct Case {
    int32_t a[2], b[2];
    int visible;
    int32_t ca[2], cb[2];  // the visible part
    bool moved;
  } cases[] = {
      {{-50, 50}, {150, 50}, 1, {0, 50}, {99, 50}, true},
      {{-50, 10}, {-1, 90}, 0, {}, {}, false},  // wholly left
      {{10, 10}, {90, 90}, 1, {10, 10}, {90, 90}, false},
      {{99, 0}, {99, 99}, 1, {99, 0}, {99, 99}, false},  // on the right edge
      {{50, 150}, {50, -50}, 1, {50, 99}, {50, 0}, true},
      {{-10, 90}, {10, 110}, 0, {}, {}, false},  // crosses only the corner region
      {{-20, 50}, {50, 120}, 1, {0, 70}, {29, 99}, true},
  };
  for (const Case &c : cases) {
    JIX_GR_POINT a{}, b{};
    a.i = {c.a[0], c.a[1], 0.25f, 1};
    b.i = {c.b[0], c.b[1], 0.5f, 1};
    JIX_GR_POINT *pa = &a, *pb = &b;
    ASSERT_EQ(JIX_GrClipLine(&pa, &pb, box), c.visible) << c.a[0] << "," << c.a[1];
    // The caller's points are never written.
    EXPECT_EQ(a.i.x, c.a[0]);
    EXPECT_EQ(b.i.y, c.b[1]);
    if (!c.visible) continue;
    EXPECT_EQ(pa != &a || pb != &b, c.moved);
    EXPECT_EQ(pa->i.x, c.ca[0]);
    EXPECT_EQ(pa->i.y, c.ca[1]);
    EXPECT_EQ(pb->i.x, c.cb[0]);
    EXPECT_EQ(pb->i.y, c.cb[1]);
    EXPECT_EQ(pa->i.z, 0.25f);  // the copies carry z and w
  }
  // A reversed box has no inside.
  const JIX_LONG reversed[4] = {100, 100, 0, 0};
  JIX_GR_POINT a{}, b{};
  a.i = {50, 50, 0, 1};
  b.i = {60, 40, 0, 1};
  JIX_GR_POINT *pa = &a, *pb = &b;
  EXPECT_EQ(JIX_GrClipLine(&pa, &pb, reversed), 0);
}

}  // namespace
