// Gridded data: the argument check into the grid record, grid positions to
// data and device coordinates, the valid range of Z and the folded
// data-to-device matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/coord/coord_grid.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "support/call.hpp"
#include "support/device.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::raised_code;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A device of 640 x 512, and the grid arguments made by statements.
class GridTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    static char name[] = "GRIDDEV";
    static JIX_DEVICE dev{};
    dev.name = JIX_STRING{7, 0, name};
    dev.x_size = dev.x_vsize = 640;
    dev.y_size = dev.y_vsize = 512;
    dev.x_px_cm = dev.y_px_cm = 40;
    dev.n_colors = dev.table_size = 256;
    dev.window = -1;
    ASSERT_TRUE(jixtest::add_device_once(dev));
    ASSERT_TRUE(JIX_SetPlotSelect("GRIDDEV", MSG_RET));
    JIX_PLOT_STATE &s = jix::plot_state();
    s.max_value_given = s.min_value_given = 0;
  }
  void TearDown() override { free_grid(); }

  // Runs a statement. The grid's copies go first: the statement's clean-up
  // would reclaim them as temporaries left at its level.
  void exec(const char *statement) {
    free_grid();
    run(statement);
  }
  // The variable `name` after the statement, e.g. "z = fltarr(5, 7)".
  JIX_VPTR var(const char *statement, const char *name) {
    exec(statement);
    return JIX_GetVarAddr(name);
  }
  // The code GrGridArgs raises for argv (0 when it accepts them).
  int args_code(std::vector<JIX_VPTR> argv, int irregular = 0, int precision = 1) {
    free_grid();
    return raised_code(
        [&] { JIX_GrGridArgs(static_cast<int>(argv.size()), argv.data(), &grid_, irregular, precision); });
  }
  void free_grid() {
    for (JIX_VPTR &t : grid_.temp)
      if (t) JIX_Deltmp(t), t = nullptr;
  }
  JIX_GR_POINT to_data(double x, double y, int to_device = 0, const JIX_GR_ATTR *attr = nullptr) {
    const double in[4] = {x, y, 0, 1};
    JIX_GR_POINT out{};
    JIX_GrGridToData(&grid_, in, &out, attr ? attr : &attr_, to_device);
    return out;
  }
  JIX_GR_GRID grid_{};
  JIX_GR_ATTR attr_{};
};

TEST_F(GridTest, ArgumentsAreCheckedAgainstTheGrid) {
  JIX_VPTR z = var("z = findgen(5, 7)", "Z");
  struct Case {
    const char *statement;  // defines A (and B)
    int argc;               // 1: Z; 2: Z, A; 3: Z, A, B
    int irregular;
    int code;
  } cases[] = {
      {"a = 0", 1, 0, 0},
      {"a = findgen(5) & b = findgen(7)", 3, 0, 0},
      {"a = findgen(5, 7) & b = findgen(5, 7)", 3, 0, 0},
      {"a = findgen(1, 5) & b = findgen(1, 7)", 3, 0, 0},
      {"a = findgen(7) & b = findgen(7)", 3, 0, JIX_M_CNTSRF_INCOMPAT},
      {"a = findgen(5) & b = findgen(5)", 3, 0, JIX_M_CNTSRF_INCOMPAT},
      {"a = findgen(5, 6) & b = findgen(7)", 3, 0, JIX_M_CNTSRF_INCOMPAT},
      {"a = findgen(5) & b = findgen(5, 6)", 3, 0, JIX_M_CNTSRF_INCOMPAT},
      // One value, or three dimensions, cannot give a value per column.
      {"a = [1.0] & b = findgen(7)", 3, 0, JIX_M_CNTSRF_INCOMPAT},
      {"a = findgen(5, 7, 2) & b = findgen(7)", 3, 0, JIX_M_CNTSRF_INCOMPAT},
      {"a = 3 & b = findgen(7)", 3, 0, JIX_M_NOTARRAY},
      {"a = findgen(5)", 2, 0, JIX_M_WRGNUMARGS},
      {"a = 0", 1, 1, JIX_M_WRGNUMARGS},
      {"a = findgen(35) & b = findgen(35)", 3, 1, 0},
      {"a = findgen(35) & b = findgen(34)", 3, 1, JIX_M_CNTSRF_INCOMPAT},
  };
  for (const Case &c : cases) {
    exec(c.statement);
    JIX_VPTR z_irregular = var("zi = findgen(35)", "ZI");
    std::vector<JIX_VPTR> argv{c.irregular ? z_irregular : z, JIX_GetVarAddr("A"), JIX_GetVarAddr("B")};
    argv.resize(static_cast<size_t>(c.argc));
    EXPECT_EQ(args_code(argv, c.irregular), c.code) << c.statement;
    if (c.code == 0 && !c.irregular) {
      EXPECT_EQ(grid_.nx, 5);
      EXPECT_EQ(grid_.ny, 7);
    }
    if (c.code != 0) {
      for (JIX_VPTR t : grid_.temp) EXPECT_EQ(t, nullptr) << "copies freed: " << c.statement;
    }
  }
}

TEST_F(GridTest, ZShapes) {
  EXPECT_EQ(args_code({var("z = findgen(1, 5, 7)", "Z")}), 0);
  EXPECT_EQ(grid_.nx, 5);
  EXPECT_EQ(grid_.ny, 7);
  EXPECT_EQ(grid_.ndims[0], 2);
  for (const char *shape : {"z = findgen(5)", "z = findgen(5, 1)", "z = findgen(2, 3, 4)"}) {
    EXPECT_EQ(args_code({var(shape, "Z")}), JIX_M_ARRAY_MUSTBEND) << shape;
  }
  EXPECT_EQ(args_code({var("z = 1.0", "Z")}), JIX_M_NOTARRAY);
}

TEST_F(GridTest, ConvertsToThePrecisionOnlyWhenNeeded) {
  JIX_VPTR z = var("z = dindgen(3, 2) & x = indgen(3) & y = findgen(2)", "Z");
  JIX_VPTR x = JIX_GetVarAddr("X"), y = JIX_GetVarAddr("Y");
  std::vector<JIX_VPTR> argv{z, x, y};
  ASSERT_EQ(args_code(argv, 0, 1), 0);
  EXPECT_EQ(grid_.precision, 1);
  EXPECT_EQ(grid_.var[0], z);
  EXPECT_EQ(grid_.temp[0], nullptr);
  ASSERT_NE(grid_.temp[1], nullptr);
  EXPECT_EQ(grid_.temp[1]->type, JIX_TYP_DOUBLE);
  EXPECT_EQ(grid_.data[1], static_cast<void *>(grid_.temp[1]->value.arr->data));
  EXPECT_EQ(grid_.temp[2]->type, JIX_TYP_DOUBLE);
  EXPECT_EQ((std::vector<int>{grid_.ndims[0], grid_.ndims[1], grid_.ndims[2]}), (std::vector<int>{2, 1, 1}));
  ASSERT_EQ(args_code(argv, 0, 0), 0);
  EXPECT_EQ(grid_.precision, 0);
  EXPECT_EQ(grid_.temp[0]->type, JIX_TYP_FLOAT);
  EXPECT_EQ(grid_.temp[2], nullptr);
  EXPECT_EQ(grid_.var[2], y);
}

// X = [0, 10, 30] over a 3 x 2 grid; the X array holds exactly three
// values, so reading past it is caught by the address sanitizer.
TEST_F(GridTest, PositionsInterpolateThroughVectors) {
  std::vector<double> xs{0, 10, 30};
  jixtest::ArrayValue x(JIX_TYP_DOUBLE, xs.data(), 3, sizeof(double));
  std::vector<JIX_VPTR> argv{var("z = dblarr(3, 2) & y = [-1d, 1d]", "Z"), x.var(), JIX_GetVarAddr("Y")};
  ASSERT_EQ(args_code(argv), 0);
  struct Case {
    double tx, ty, x, y;
  } cases[] = {{1.5, 0, 20, -1}, {2, 0, 30, -1}, {0.25, 0.5, 2.5, 0}, {2, 1, 30, 1}, {0, 0, 0, -1}};
  for (const Case &c : cases) {
    JIX_GR_POINT d = to_data(c.tx, c.ty);
    EXPECT_DOUBLE_EQ(d.d.x, c.x) << c.tx;
    EXPECT_DOUBLE_EQ(d.d.y, c.y) << c.ty;
  }
  argv[1] = var("xf = [0.0, 10.0, 30.0]", "XF");
  ASSERT_EQ(args_code(argv, 0, 0), 0);
  JIX_GR_POINT f = to_data(1.5, 0.5);
  EXPECT_FLOAT_EQ(f.f.x, 20.0f);
  EXPECT_FLOAT_EQ(f.f.y, 0.0f);
}

TEST_F(GridTest, PositionsInterpolateThroughArrays) {
  // x = column * 10 + row, y = row * row * 100 + column.
  JIX_VPTR z =
      var("z = fltarr(3, 3) & c = findgen(3) # replicate(1, 3) & r = replicate(1, 3) # findgen(3)"
          " & x = c * 10 + r & y = r * r * 100 + c",
          "Z");
  std::vector<JIX_VPTR> argv{z, JIX_GetVarAddr("X"), JIX_GetVarAddr("Y")};
  ASSERT_EQ(args_code(argv), 0);
  ASSERT_EQ(grid_.ndims[1], 2);
  auto x_of = [](double c, double r) { return c * 10 + r; };
  auto y_at = [](int c, int r) { return r * r * 100.0 + c; };
  struct Case {
    double tx, ty, y;
  } cases[] = {
      {2, 2, y_at(2, 2)},
      {1, 1.5, (y_at(1, 1) + y_at(1, 2)) / 2},
      {0.5, 1, (y_at(0, 1) + y_at(1, 1)) / 2},
      {1.25, 0.5, 0.5 * (y_at(1, 0) * 0.75 + y_at(2, 0) * 0.25) + 0.5 * (y_at(1, 1) * 0.75 + y_at(2, 1) * 0.25)}};
  for (const Case &c : cases) {
    JIX_GR_POINT d = to_data(c.tx, c.ty);
    EXPECT_DOUBLE_EQ(d.d.x, x_of(c.tx, c.ty)) << c.tx << ", " << c.ty;
    EXPECT_DOUBLE_EQ(d.d.y, c.y) << c.tx << ", " << c.ty;
  }
}

TEST_F(GridTest, NoDimensionsCopiesTheInput) {
  grid_ = JIX_GR_GRID{};
  grid_.precision = 1;
  const double in[4] = {1.5, 2.5, 3.5, 0.5};
  JIX_GR_POINT out{};
  JIX_GrGridToData(&grid_, in, &out, &attr_, 1);
  EXPECT_EQ(out.d.x, 1.5);
  EXPECT_EQ(out.d.y, 2.5);
  EXPECT_EQ(out.d.z, 3.5);
  EXPECT_EQ(out.d.w, 0.5);
}

// The perspective path of GrGridToData agrees with GrConvertCoord from the
// data point, through a transform whose last row is not (0, 0, 0, 1), and a
// logarithmic Y axis.
TEST_F(GridTest, DevicePointsAgreeWithCoordinateConversion) {
  JIX_VPTR z = var("z = fltarr(4, 3) & x = [0d, 2, 5, 9] & y = [1d, 10, 100]", "Z");
  std::vector<JIX_VPTR> argv{z, JIX_GetVarAddr("X"), JIX_GetVarAddr("Y")};
  JIX_AXIS axes[3]{};
  axes[0].s[0] = 0.1, axes[0].s[1] = 0.08;
  axes[1].type = 1, axes[1].s[0] = 0.2, axes[1].s[1] = 0.3;
  axes[2].s[0] = 0.05, axes[2].s[1] = 0.5;
  double t[16] = {0.9, 0.1, 0.05, 0.02, -0.1, 0.8, 0.2, 0.05, 0.05, 0.1, 0.9, 0, 0.1, 0.2, 0.3, 1};
  JIX_GR_ATTR attr{};
  attr.x_axis = &axes[0], attr.y_axis = &axes[1], attr.z_axis = &axes[2];
  attr.transform = t;
  for (int precision : {1, 0}) {
    ASSERT_EQ(args_code(argv, 0, precision), 0);
    JIX_GrGridMatrix(&attr, &grid_);
    for (double tx : {0.0, 1.0, 2.5, 3.0})
      for (double ty : {0.0, 0.5, 2.0}) {
        const double in[4] = {tx, ty, 0.4, 1};
        JIX_GR_POINT data{}, device{}, expect{};
        JIX_GrGridToData(&grid_, in, &data, &attr, 0);
        JIX_GrGridToData(&grid_, in, &device, &attr, 1);
        ASSERT_EQ(JIX_GrConvertCoord(&data, JIX_COORD_DATA, &expect, JIX_COORD_DEVICE, precision, &attr), 1);
        if (precision == 1) {
          EXPECT_NEAR(device.d.x, expect.d.x, 1e-9) << tx << ", " << ty;
          EXPECT_NEAR(device.d.y, expect.d.y, 1e-9) << tx << ", " << ty;
          EXPECT_NEAR(device.d.z, expect.d.z, 1e-12) << tx << ", " << ty;
        } else {
          EXPECT_NEAR(device.f.x, expect.f.x, 1e-3) << tx << ", " << ty;
          EXPECT_NEAR(device.f.y, expect.f.y, 1e-3) << tx << ", " << ty;
        }
      }
  }
  // Without a transform: the axis scaling and the visible size.
  attr.transform = nullptr;
  ASSERT_EQ(args_code(argv), 0);
  JIX_GR_POINT d = to_data(1, 1, 1, &attr);
  EXPECT_DOUBLE_EQ(d.d.x, (0.1 + 0.08 * 2) * 640);
  EXPECT_DOUBLE_EQ(d.d.y, (0.2 + 0.3 * 1) * 512);
  EXPECT_DOUBLE_EQ(d.d.z, 0.05);
  // A value a logarithmic axis cannot take goes to the axis start.
  axes[1].crange[0] = -2;
  exec("y[1] = -5");
  ASSERT_EQ(args_code(argv), 0);
  EXPECT_DOUBLE_EQ(to_data(1, 1, 1, &attr).d.y, (0.2 + 0.3 * -2) * 512);
}

TEST_F(GridTest, ZeroPerspectiveDivisorRaises) {
  std::vector<JIX_VPTR> argv{var("z = fltarr(2, 2)", "Z")};
  ASSERT_EQ(args_code(argv), 0);
  JIX_AXIS axes[3]{};
  for (JIX_AXIS &a : axes) a.s[1] = 1;
  double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0};  // w = x
  JIX_GR_ATTR attr{};
  attr.x_axis = &axes[0], attr.y_axis = &axes[1], attr.z_axis = &axes[2];
  attr.transform = t;
  JIX_GrGridMatrix(&attr, &grid_);
  EXPECT_EQ(raised_code([&] { to_data(0, 1, 1, &attr); }), JIX_M_BAD_PERSPECTIVE);
  JIX_GR_POINT p = to_data(2, 1, 1, &attr);  // w = 2: x, y, z divided, w kept
  EXPECT_DOUBLE_EQ(p.d.x, 640.0);
  EXPECT_DOUBLE_EQ(p.d.y, 512.0 / 2);
  EXPECT_EQ(p.d.w, 1.0);
}

TEST_F(GridTest, MatrixFoldsTheAxisScaling) {
  JIX_AXIS axes[3]{};
  axes[0].s[0] = 0.1, axes[0].s[1] = 2;
  axes[1].s[0] = 0.2, axes[1].s[1] = 3;
  axes[2].s[0] = 0.3, axes[2].s[1] = 4;
  double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  JIX_GR_ATTR attr{};
  attr.x_axis = &axes[0], attr.y_axis = &axes[1], attr.z_axis = &axes[2];
  JIX_GR_GRID g{};
  g.matrix[5] = 7;
  JIX_GrGridMatrix(&attr, &g);  // no transform: nothing changes
  EXPECT_EQ(g.matrix[5], 7);
  attr.transform = t;
  JIX_GrGridMatrix(&attr, &g);
  const double expect[16] = {2 * 640, 0, 0, 0.1 * 640, 0, 3 * 512, 0, 0.2 * 512, 0, 0, 4, 0.3, 0, 0, 0, 1};
  for (int k = 0; k < 16; ++k) EXPECT_DOUBLE_EQ(g.matrix[k], expect[k]) << k;
}

TEST_F(GridTest, ZRangeOfTheValidValues) {
  JIX_PLOT_STATE &s = jix::plot_state();
  struct Case {
    const char *z;
    int min_given;
    double min;
    int max_given;
    double max;
    double lo, hi;
  } cases[] = {
      {"[[3, 1, 4], [1, 5, 9]]", 0, 0, 0, 0, 1, 9},
      {"[[!values.f_nan, 2, 7], [-1, 7, -1]]", 0, 0, 0, 0, -1, 7},
      {"[[3, 1, 4], [1, 5, 9]]", 1, 2, 1, 8, 3, 5},
      // Nothing valid: both ends are the first value.
      {"[[30, 10], [40, 50]]", 0, 0, 1, 5, 30, 30},
      {"[[!values.f_infinity, 10], [40, 50]]", 0, 0, 1, 100, 10, 50},
  };
  for (const Case &c : cases) {
    for (const char *type : {"float", "double"}) {
      s.min_value_given = c.min_given, s.min_value = c.min;
      s.max_value_given = c.max_given, s.max_value = c.max;
      JIX_VPTR z = var(("z = " + std::string(type) + "(" + c.z + ")").c_str(), "Z");
      void *lo = nullptr, *hi = nullptr;
      JIX_GrGridZMinMax(z, &lo, &hi);
      const char *base = reinterpret_cast<const char *>(z->value.arr->data);
      auto value = [&](void *p) {
        return z->type == JIX_TYP_DOUBLE ? *static_cast<double *>(p) : double(*static_cast<float *>(p));
      };
      EXPECT_EQ(value(lo), c.lo) << c.z << " " << type;
      EXPECT_EQ(value(hi), c.hi) << c.z << " " << type;
      if (c.lo == c.hi) {
        EXPECT_EQ(lo, base);
        EXPECT_EQ(hi, base);
      }
    }
  }
  // The first of equal values.
  s.min_value_given = s.max_value_given = 0;
  JIX_VPTR z = var("z = [[2.0, 1, 1], [3, 3, 2]]", "Z");
  void *lo = nullptr, *hi = nullptr;
  JIX_GrGridZMinMax(z, &lo, &hi);
  EXPECT_EQ(static_cast<float *>(lo) - reinterpret_cast<float *>(z->value.arr->data), 1);
  EXPECT_EQ(static_cast<float *>(hi) - reinterpret_cast<float *>(z->value.arr->data), 3);
}

// No valid value, not even a finite first one: both ends are the first
// element all the same (NaN or infinite ends, which the axis scaling takes).
TEST_F(GridTest, ZWithoutFiniteValuesGivesTheFirstElement) {
  JIX_PLOT_STATE &s = jix::plot_state();
  for (const char *statement : {"z = replicate(!values.f_nan, 3, 2)", "z = replicate(!values.d_infinity, 3, 2)",
                                "z = [[!values.f_nan, 5], [6, 7]]"}) {
    s.max_value_given = statement[4] == '[';
    s.max_value = 1;
    JIX_VPTR z = var(statement, "Z");
    void *lo = nullptr, *hi = nullptr;
    JIX_GrGridZMinMax(z, &lo, &hi);
    EXPECT_EQ(lo, z->value.arr->data) << statement;
    EXPECT_EQ(hi, z->value.arr->data) << statement;
  }
  s.max_value_given = 0;
}

// ---- Axis set-up ----

// Working axes with exact ranges (STYLE 1) over the window 0.1 .. 0.9, so
// that CRANGE keeps the data range the set-up found.
class GridAxesTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    JIX_PLOT_STATE &s = jix::plot_state();
    for (int k = 0; k < 3; ++k) {
      s.axis[k] = JIX_AXIS{};
      s.axis[k].style = 1;
      s.axis[k].window[0] = 0.1f;
      s.axis[k].window[1] = 0.9f;
      s.n_tickformat[k] = 0;
    }
    s.surface_flags = 0;
    s.skirt_given = 0;
    s.axis_select = 0;
    s.plot_flags = 0;
  }
  // Sets up the axes of the grid argv; the CRANGE of each axis.
  std::vector<std::vector<double>> ranges(std::vector<JIX_VPTR> argv, bool z_only = false) {
    EXPECT_EQ(args_code(argv), 0);
    // The ticks of the last scaling go, as a new call's copy of !X, !Y, !Z
    // would have them.
    for (JIX_AXIS &a : jix::plot_state().axis) {
      a.ticks = 0;
      a.tickv[0] = a.tickv[1] = 0;
      a.minor = 0;
    }
    JIX_GR_ATTR attr{};
    jix::grid_setup_axes(&grid_, &attr, z_only);
    std::vector<std::vector<double>> out;
    for (const JIX_AXIS &a : jix::plot_state().axis) out.push_back({a.crange[0], a.crange[1]});
    return out;
  }
  using Ranges = std::vector<std::vector<double>>;
};

TEST_F(GridAxesTest, RangesFromTheArgumentsOrTheGridSize) {
  JIX_PLOT_STATE &s = jix::plot_state();
  JIX_VPTR z = var("z = findgen(5, 7) - 3 & x = [4, 2, 9, 1, 5] & y = findgen(7) * 2 + 1", "Z");
  EXPECT_EQ(ranges({z}), (Ranges{{0, 4}, {0, 6}, {-3, 31}}));
  s.surface_flags = 0x10;  // LEGO: one more cell each way
  EXPECT_EQ(ranges({z}), (Ranges{{0, 5}, {0, 7}, {-3, 31}}));
  s.surface_flags = 0;
  EXPECT_EQ(ranges({z, JIX_GetVarAddr("X"), JIX_GetVarAddr("Y")}), (Ranges{{1, 9}, {1, 13}, {-3, 31}}));
  // An explicit RANGE is kept.
  s.axis[0].range[0] = 10, s.axis[0].range[1] = -10;
  EXPECT_EQ(ranges({z})[0], (std::vector<double>{10, -10}));
  s.axis[0].range[0] = s.axis[0].range[1] = 0;
  // The scaling follows the range over the window.
  EXPECT_DOUBLE_EQ(s.axis[1].s[1], static_cast<double>(0.9f - 0.1f) / 6);
  EXPECT_DOUBLE_EQ(s.axis[1].s[0], static_cast<double>(0.1f));
}

TEST_F(GridAxesTest, ZRangeEdges) {
  JIX_PLOT_STATE &s = jix::plot_state();
  JIX_VPTR z = var("z = replicate(3.0, 4, 3)", "Z");
  EXPECT_EQ(ranges({z})[2], (std::vector<double>{3, 4}));
  s.skirt_given = 1, s.skirt = -1;
  EXPECT_EQ(ranges({z})[2], (std::vector<double>{-1, 4}));
  s.skirt = 10;
  EXPECT_EQ(ranges({z})[2], (std::vector<double>{3, 10}));
  s.skirt_given = 0;
  // Every value above MAX_VALUE: the first value, and one above it.
  z = var("z = findgen(4, 3) + 20", "Z");
  s.max_value_given = 1, s.max_value = 5;
  EXPECT_EQ(ranges({z})[2], (std::vector<double>{20, 21}));
  s.max_value_given = 0;
  // Z alone: X and Y are left as they were.
  s.axis[0].crange[0] = 100, s.axis[0].crange[1] = 200;
  EXPECT_EQ(ranges({z}, true), (Ranges{{100, 200}, {0, 2}, {20, 31}}));
}

TEST_F(GridAxesTest, NegativeZAxisHidesTheZAxis) {
  JIX_PLOT_STATE &s = jix::plot_state();
  JIX_VPTR z = var("z = findgen(4, 3)", "Z");
  s.axis_select = 2;
  ranges({z});
  EXPECT_EQ(s.axis[2].style & 4, 0);
  s.axis_select = -1;
  ranges({z});
  EXPECT_EQ(s.axis[2].style & 4, 4);
}

TEST_F(GridAxesTest, IsotropicGivesXAndYOneScale) {
  JIX_PLOT_STATE &s = jix::plot_state();
  JIX_VPTR z = var("z = findgen(5, 7)", "Z");
  s.plot_flags = JIX_PLOT_ISOTROPIC;
  ranges({z});
  EXPECT_NEAR(s.axis[0].s[1] * 640, s.axis[1].s[1] * 512, 1e-9);
  EXPECT_LT(s.axis[0].window[1], 0.9f);  // X, of the larger scale, shrinks
}

TEST_F(GridAxesTest, BadTickUnitsIsReportedAndTheAxisStillScaled) {
  JIX_PLOT_STATE &s = jix::plot_state();
  JIX_VPTR z = var("z = findgen(4, 3)", "Z");
  static char bad[] = "Fortnights";
  s.axis[1].tickunits[0] = JIX_STRING{10, 0, bad};
  jixtest::captured().clear();
  EXPECT_EQ(ranges({z})[1], (std::vector<double>{0, 2}));
  EXPECT_NE(jixtest::captured().find("Illegal keyword value for YTICKUNITS."), std::string::npos)
      << jixtest::captured();
  s.axis[1].tickunits[0] = JIX_STRING{};
}

TEST_F(GridAxesTest, MatrixIsBuiltFromTheNewScaling) {
  JIX_VPTR z = var("z = findgen(4, 3)", "Z");
  ASSERT_EQ(args_code({z}), 0);
  double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  JIX_GR_ATTR attr{};
  JIX_PLOT_STATE &s = jix::plot_state();
  attr.x_axis = &s.axis[0], attr.y_axis = &s.axis[1], attr.z_axis = &s.axis[2];
  attr.transform = t;
  jix::grid_setup_axes(&grid_, &attr, false);
  // Grid point (3, 2) is the top right corner of the window.
  JIX_GR_POINT p = to_data(3, 2, 1, &attr);
  EXPECT_NEAR(p.d.x, 0.9 * 640, 1e-4);
  EXPECT_NEAR(p.d.y, 0.9 * 512, 1e-4);
}

}  // namespace
