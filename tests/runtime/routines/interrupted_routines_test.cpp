// Long built-in routines and an interrupt: with one pending, each stops in
// its own loop (between rows, lines, passes or blocks) and returns at once,
// the interrupt left to the interpreter, which then stops the statement
// (tests/compiler/interp/builtin_interrupt_test.cpp). What the routine
// returns is left undefined; where the routine
// had filled its result before its first look, that is what it holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "dgraphics/raster/polyfill.hpp"
#include "geometry/gridding/grid3.hpp"
#include "image/convol.hpp"
#include "image/image_values.hpp"
#include "image/median.hpp"
#include "image/smooth.hpp"
#include "math/fft.hpp"
#include "support/call.hpp"
#include "viz/array_routines.hpp"

namespace {

using imagetest::LD;
using imagetest::make;
using imagetest::values;
using jixtest::Call;

// n values in an order far from sorted, none repeated next to its neighbour.
std::vector<LD> scrambled(size_t n) {
  std::vector<LD> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<LD>((i * 7919) % 251);
  return v;
}

struct Case {
  const char *what;
  // The routine's result for the call it makes.
  std::function<std::vector<LD>(Call &)> run;
  // What the result holds after an interrupt, when that is known: the
  // input as it was, or the indices in their first order.
  std::function<std::vector<LD>()> interrupted;
};

JIX_VPTR lng(Call &call, JIX_LONG v) { return call.own(JIX_GettmpLong(v)); }

std::vector<LD> identity(size_t n) {
  std::vector<LD> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<LD>(i);
  return v;
}

TEST(InterruptedRoutines, APendingInterruptStopsTheRoutineInItsLoop) {
  const std::vector<LD> image = scrambled(96 * 96), line = scrambled(20000);
  const Case cases[] = {
      {"MEDIAN filter of a FLOAT image",
       [&](Call &c) {
         return values(c.arg(make(c, JIX_TYP_FLOAT, {96, 96}, image)).arg(lng(c, 5)).fun(jix::fn_median));
       },
       [&] { return image; }},
      {"MEDIAN filter of a BYTE image",
       [&](Call &c) {
         return values(c.arg(make(c, JIX_TYP_BYTE, {96, 96}, image)).arg(lng(c, 5)).fun(jix::fn_median));
       },
       [&] { return image; }},
      {"MEDIAN filter of a FLOAT vector",
       [&](Call &c) {
         return values(c.arg(make(c, JIX_TYP_FLOAT, {20000}, line)).arg(lng(c, 9)).fun(jix::fn_median));
       },
       [&] { return line; }},
      {"MEDIAN filter of a BYTE vector",
       [&](Call &c) {
         return values(c.arg(make(c, JIX_TYP_BYTE, {20000}, line)).arg(lng(c, 9)).fun(jix::fn_median));
       },
       [&] { return line; }},
      {"SORT of numbers",
       [&](Call &c) { return values(c.arg(make(c, JIX_TYP_FLOAT, {20000}, line)).fun(jix::fn_sort)); },
       [&] { return identity(line.size()); }},
      {"MEDIAN along a dimension",
       [&](Call &c) {
         return values(
             c.arg(make(c, JIX_TYP_FLOAT, {96, 96}, image)).kw("DIMENSION", lng(c, 2)).fun(jix::fn_median));
       },
       nullptr},
      {"SMOOTH of lines",
       [&](Call &c) {
         return values(c.arg(make(c, JIX_TYP_FLOAT, {20000}, line)).arg(lng(c, 5)).fun(jix::fn_smooth));
       },
       nullptr},
      {"CONVOL of an image",
       [&](Call &c) {
         const std::vector<LD> k = {1, 2, 1, 2, 4, 2, 1, 2, 1};
         return values(c.arg(make(c, JIX_TYP_FLOAT, {96, 96}, image))
                           .arg(make(c, JIX_TYP_FLOAT, {3, 3}, k))
                           .fun(jix::fn_convol));
       },
       nullptr},
      {"FFT along a dimension",
       [&](Call &c) {
         return values(c.arg(make(c, JIX_TYP_FLOAT, {96, 96}, image))
                           .arg(lng(c, -1))
                           .kw("DIMENSION", lng(c, 1))
                           .fun(jix::fn_fft));
       },
       nullptr},
      {"MEDIAN of a whole array",
       [&](Call &c) {
         const JIX_VPTR m = c.arg(make(c, JIX_TYP_FLOAT, {200000}, scrambled(200000))).fun(jix::fn_median);
         return std::vector<LD>{static_cast<LD>(JIX_DoubleScalar(m))};
       },
       // The element at the middle rank's place, before any selection.
       [&] { return std::vector<LD>{scrambled(200000)[100000]}; }},
      {"FFT of an image",
       [&](Call &c) {
         return values(c.arg(make(c, JIX_TYP_FLOAT, {96, 96}, image)).arg(lng(c, -1)).fun(jix::fn_fft));
       },
       nullptr},
      {"FFT of a volume, complex",
       [&](Call &c) {
         return values(c.arg(make(c, JIX_TYP_COMPLEX, {24, 20, 18}, scrambled(24 * 20 * 18))).fun(jix::fn_fft));
       },
       nullptr},
      {"TRIGRID of a lattice",
       [&](Call &c) {
         // A 40 x 40 lattice, two triangles per cell.
         const int m = 40;
         std::vector<LD> x, y, z, tri;
         for (int j = 0; j < m; ++j)
           for (int i = 0; i < m; ++i) x.push_back(i), y.push_back(j), z.push_back((i * 7 + j * 3) % 11);
         for (int j = 0; j + 1 < m; ++j)
           for (int i = 0; i + 1 < m; ++i) {
             const LD a = j * m + i, b = a + 1, d = a + m, e = d + 1;
             tri.insert(tri.end(), {a, b, e, a, e, d});
           }
         c.arg(make(c, JIX_TYP_FLOAT, {m * m}, x)).arg(make(c, JIX_TYP_FLOAT, {m * m}, y));
         c.arg(make(c, JIX_TYP_FLOAT, {m * m}, z));
         c.arg(make(c, JIX_TYP_LONG, {3, static_cast<JIX_MEMINT>(tri.size() / 3)}, tri));
         return values(c.fun(JIX_grid));
       },
       nullptr},
      {"POLYFILLV of a large square",
       [&](Call &c) {
         const std::vector<LD> x = {0, 1999, 1999, 0}, y = {0, 0, 1999, 1999};
         c.arg(make(c, JIX_TYP_LONG, {4}, x)).arg(make(c, JIX_TYP_LONG, {4}, y));
         const JIX_VPTR r = c.arg(lng(c, 2000)).arg(lng(c, 2000)).fun(jix::fn_polyfillv);
         if (r->flags & JIX_VAR_ARRAY) return values(r);
         return std::vector<LD>{static_cast<LD>(JIX_DoubleScalar(r))};  // stopped while counting
       },
       nullptr},
      {"GRID3 on a grid",
       [&](Call &c) {
         std::vector<LD> x, y, z, f;
         for (int i = 0; i < 40; ++i) {
           x.push_back(i % 4), y.push_back((i / 4) % 5), z.push_back(i / 20);
           f.push_back(static_cast<LD>((i * 13) % 17));
         }
         for (const auto *v : {&x, &y, &z, &f}) c.arg(make(c, JIX_TYP_FLOAT, {40}, *v));
         return values(c.fun(jix::fn_grid3));
       },
       nullptr},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    // The interrupted call first: its result must not be a block the whole
    // call's result left behind.
    std::vector<LD> whole, stopped;
    JIX_BailOut(1);
    {
      Call call;
      stopped = k.run(call);
    }
    EXPECT_TRUE(jix::interrupt_pending()) << "left to the interpreter";
    jix::set_interp_state(jix::kInterpRunning);
    {
      Call call;
      whole = k.run(call);
    }
    EXPECT_NE(stopped, whole) << "the routine ran to its end";
    if (k.interrupted) {
      EXPECT_EQ(stopped, k.interrupted());
    }
  }
}

}  // namespace
