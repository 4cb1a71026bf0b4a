// Projection index 20 through the GCTP set-ups: the transform of the code in
// SIMPLE, the direction's last code for code 0, points copied without a code,
// and a code not set up in the direction asked for.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/maps.hpp"
#include "geometry/maps_gctp.hpp"
#include "jix_export.h"
#include "support/call.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::raised_code;

constexpr double kD2R = 0.017453292519943295;
// GCTP's sphere (the sinusoidal, code 16, on spheroid 0 takes its radius).
constexpr double kRadius = 6370997.0;

JIX_MAP gctp_map(int code) {
  JIX_MAP m{};
  m.projection = 20;
  m.simple = code;
  m.cosr = 1;
  m.a = 1;
  return m;
}

// What GCTP has set up, in each direction, stays for the process: each test
// runs in a process of its own.
class MapGctp : public jixtest::StatementTest {};

TEST_F(MapGctp, IndexTwentyUsesTheCodeInSimple) {
  JIX_TEST_IN_OWN_PROCESS();
  run("s = vorn_gctp_for_init(16, 0, [0d], 0) + vorn_gctp_rev_init(16, 0, [0d], 0)");
  JIX_MAP m = gctp_map(16);
  const double in[2] = {30, 60};
  double uv[2], back[2];
  ASSERT_EQ(jix::JIX_MapProjForwardPoint(in, uv, 1, &m), 1);
  EXPECT_NEAR(uv[0], kRadius * 30 * kD2R * std::cos(60 * kD2R), 1e-3);
  EXPECT_NEAR(uv[1], kRadius * 60 * kD2R, 1e-3);
  ASSERT_EQ(jix::JIX_MapProjInversePoint(uv, back, 1, &m), 1);
  EXPECT_NEAR(back[0], 30, 1e-9);
  EXPECT_NEAR(back[1], 60, 1e-9);
  // A point GCTP refuses fails with NaN outputs.
  const double far[2] = {0, 1e9};
  EXPECT_EQ(jix::JIX_MapProjInversePoint(far, back, 1, &m), 0);
  EXPECT_TRUE(std::isnan(back[0]) && std::isnan(back[1]));
}

TEST_F(MapGctp, CodeZeroTakesTheLastCodeOfTheDirection) {
  JIX_TEST_IN_OWN_PROCESS();
  double x = 0, y = 0;
  // Nothing set up: the point is copied.
  ASSERT_EQ(jix::map_gctp_trans(0.25, 0.5, &x, &y, 0, true), 1);
  EXPECT_EQ(x, 0.25);
  EXPECT_EQ(y, 0.5);
  run("s = vorn_gctp_rev_init(16, 0, [0d], 0)");
  ASSERT_EQ(jix::map_gctp_trans(kRadius, 0, &x, &y, 0, true), 1);
  EXPECT_NEAR(x, 1, 1e-12) << "the inverse sinusoidal";
  // The inverse of index 20 with SIMPLE 0 goes through that code too.
  JIX_MAP m = gctp_map(0);
  const double uv[2] = {kRadius, 0};
  double ll[2];
  ASSERT_EQ(jix::JIX_MapProjInversePoint(uv, ll, 1, &m), 1);
  EXPECT_NEAR(ll[0], 1, 1e-12) << "radians, as GCTP gives them";
  // Setting up code 0 makes the direction copy again.
  run("map_proj_gctp_revinit, 0, 0, [0d], 0");
  ASSERT_EQ(jix::JIX_MapProjInversePoint(uv, ll, 1, &m), 1);
  EXPECT_EQ(ll[0], jix::angle_wrap(kRadius, 180));
}

TEST_F(MapGctp, ADirectionNotSetUpIsAnError) {
  JIX_TEST_IN_OWN_PROCESS();
  run("s = vorn_gctp_for_init(16, 0, [0d], 0)");
  double x = 0, y = 0;
  EXPECT_EQ(raised_code([&] { jix::map_gctp_trans(0, 0, &x, &y, 16, true); }), JIX_M_GCTP_BADINIT);
  EXPECT_EQ(raised_code([&] { jix::map_gctp_trans(0, 0, &x, &y, 101, false); }), JIX_M_GCTP_BADPROJ);
  JIX_MAP m = gctp_map(16);
  const double uv[2] = {0, 0};
  double ll[2];
  EXPECT_EQ(raised_code([&] { jix::JIX_MapProjInversePoint(uv, ll, 1, &m); }), JIX_M_GCTP_BADINIT);
  // The forward takes a latitude beyond the pole as the pole.
  double px = 0, py = 0;
  ASSERT_EQ(jix::map_gctp_trans(0.3, 2, &x, &y, 16, false), 1);
  ASSERT_EQ(jix::map_gctp_trans(0.3, 1.5707963267948966, &px, &py, 16, false), 1);
  EXPECT_EQ(x, px);
  EXPECT_EQ(y, py);
}

}  // namespace
