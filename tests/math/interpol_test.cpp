// INTERPOLATE called from C: without keywords as other routines call it, and
// split over the pool with the same result as on one thread.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/interpol.hpp"
#include "runtime/values/copy.hpp"
#include "support/call.hpp"

namespace {

// A temporary DOUBLE or FLOAT array of dims filled by f(k).
template <class T, class F> JIX_VPTR make(int type, std::vector<JIX_MEMINT> dims, F f) {
  JIX_VPTR v = nullptr;
  auto *d = reinterpret_cast<T *>(JIX_MakeTempArray(type, static_cast<int>(dims.size()), dims.data(), 0, &v));
  for (JIX_MEMINT k = 0; k < v->value.arr->n_elts; ++k) d[k] = f(k);
  return v;
}

TEST(Interpolate, DirectCallWithoutKeywordsSamplesAVectorField) {
  // Three components on a 4 x 5 grid, sampled at points with edge holding.
  jixtest::Call call("INTERPOLATE");
  JIX_VPTR field = call.own(make<float>(JIX_TYP_FLOAT, {3, 4, 5}, [](JIX_MEMINT k) { return float(k); }));
  JIX_VPTR x = call.own(make<double>(JIX_TYP_DOUBLE, {3}, [](JIX_MEMINT k) { return 0.5 + double(k); }));
  JIX_VPTR y = call.own(make<double>(JIX_TYP_DOUBLE, {3}, [](JIX_MEMINT k) { return k == 2 ? 9.0 : 1.0; }));
  JIX_VPTR args[3] = {field, x, y};
  JIX_VPTR r = JIX_interpolate(3, args, nullptr);
  ASSERT_EQ(r->type, JIX_TYP_FLOAT);
  ASSERT_EQ(r->value.arr->n_dim, 2);
  EXPECT_EQ(r->value.arr->dim[0], 3);
  EXPECT_EQ(r->value.arr->dim[1], 3);
  const float *d = reinterpret_cast<float *>(r->value.arr->data);
  // Component e at (x, y) = e + 3 x + 12 y; the third point is held at y = 4.
  const float want[9] = {1.5f + 12, 2.5f + 12, 3.5f + 12, 4.5f + 12, 5.5f + 12,
                         6.5f + 12, 7.5f + 48, 8.5f + 48, 9.5f + 48};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(d[i], want[i]) << i;
  JIX_Deltmp(r);
}

TEST(Interpolate, SplitOverThePoolGivesTheSameBits) {
  for (bool cubic : {false, true}) {
    std::vector<std::vector<unsigned char>> results;
    for (int threads : {1, 4}) {
      JIX_ThreadPoolInit(threads);
      jixtest::Call call("INTERPOLATE");
      JIX_VPTR p =
          call.own(make<float>(JIX_TYP_FLOAT, {2, 50, 40}, [](JIX_MEMINT k) { return std::sin(float(k)); }));
      JIX_VPTR x = call.own(make<float>(JIX_TYP_FLOAT, {333}, [](JIX_MEMINT k) { return 0.137f * float(k) - 1; }));
      JIX_VPTR y = call.own(make<float>(JIX_TYP_FLOAT, {77}, [](JIX_MEMINT k) { return 0.53f * float(k); }));
      call.arg(p).arg(x).arg(y).kw("GRID", call.own(JIX_GettmpLong(1)));
      call.kw("TPOOL_MIN_ELTS", call.own(JIX_GettmpLong(1)));
      if (cubic) call.kw("CUBIC", call.own(JIX_GettmpLong(1)));
      JIX_VPTR r = call.fun(JIX_interpolate);
      const JIX_ARRAY *a = r->value.arr;
      ASSERT_EQ(a->n_elts, 2 * 333 * 77);
      results.emplace_back(a->data, a->data + a->arr_len);
    }
    EXPECT_EQ(results[0], results[1]) << (cubic ? "cubic" : "linear");
    // A point list (one location axis) splits along its points.
    results.clear();
    for (int threads : {1, 3}) {
      JIX_ThreadPoolInit(threads);
      jixtest::Call call("INTERPOLATE");
      JIX_VPTR p =
          call.own(make<double>(JIX_TYP_DOUBLE, {3, 101}, [](JIX_MEMINT k) { return std::cos(double(k)); }));
      JIX_VPTR x = call.own(make<double>(JIX_TYP_DOUBLE, {1001}, [](JIX_MEMINT k) { return 0.1 * double(k) - 1; }));
      call.arg(p)
          .arg(x)
          .kw("TPOOL_MIN_ELTS", call.own(JIX_GettmpLong(1)))
          .kw("MISSING", call.own(JIX_GettmpLong(-2)));
      JIX_VPTR r = call.fun(JIX_interpolate);
      results.emplace_back(r->value.arr->data, r->value.arr->data + r->value.arr->arr_len);
    }
    EXPECT_EQ(results[0], results[1]);
  }
  JIX_ThreadPoolInit(1);
}

TEST(Interpolate, SixtyFourBitBilinearFloors) {
  // LONG64 2 x 2: s00 = -10, s10 = -20, s01 = -30, s11 = -41 at (0.25, 0.5):
  // the increment over s00 by the 64-bit form, floored.
  jixtest::Call call("INTERPOLATE");
  JIX_VPTR p = nullptr;
  JIX_MEMINT dims[2] = {2, 2};
  auto *d = reinterpret_cast<JIX_LONG64 *>(JIX_MakeTempArray(JIX_TYP_LONG64, 2, dims, 0, &p));
  d[0] = -10;
  d[1] = -20;
  d[2] = -30;
  d[3] = -41;
  call.own(p);
  JIX_VPTR x = call.own(make<float>(JIX_TYP_FLOAT, {1}, [](JIX_MEMINT) { return 0.25f; }));
  JIX_VPTR y = call.own(make<float>(JIX_TYP_FLOAT, {1}, [](JIX_MEMINT) { return 0.5f; }));
  call.arg(p).arg(x).arg(y);
  JIX_VPTR r = call.fun(JIX_interpolate);
  // (-10) * 0.25 + (-20) * 0.75 * 0.5 + (-21) * 0.25 * 0.5 = -2.5 - 7.5 - 2.625 = -12.625 -> -13
  EXPECT_EQ(r->value.l64, -10 - 13);
}

}  // namespace
