// In-process values over a client's lifetime: a variable written again and
// again gives back what it held.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jix_bml.h"
#include "support/process_usage.hpp"

namespace {

constexpr JIX_MEMINT kMillion = 1000000;

// A client's array value over its own data (one dimension).
struct ClientArray {
  ClientArray(int type, JIX_MEMINT n, JIX_MEMINT elt_len, void *data) {
    arr.elt_len = elt_len;
    arr.arr_len = n * elt_len;
    arr.n_elts = n;
    arr.n_dim = 1;
    arr.dim[0] = n;
    for (int k = 1; k < JIX_MAX_ARRAY_DIM; ++k)
      arr.dim[k] = 1;
    arr.data = static_cast<UCHAR *>(data);
    v.type = static_cast<UCHAR>(type);
    v.flags = JIX_VAR_ARRAY;
    v.value.arr = &arr;
  }
  JIX_ARRAY arr{};
  JIX_VARIABLE v{};
};

class InProcessValues : public ::testing::Test {
protected:
  void SetUp() override {
    JIX_BML_OPTIONS o{};
    o.flags = JIX_BML_OPT_CONTROL;
    o.control = 1;
    cookie_ = JIX_BML_CreateJIXProcess(nullptr, &o);
    ASSERT_GT(cookie_, 0) << JIX_BML_GetLastError(nullptr);
  }
  void TearDown() override { JIX_BML_ReleaseWrapper(cookie_); }
  int32_t exec(const std::string &s) { return JIX_BML_ExecuteString(cookie_, s.c_str()); }
  JIX_VARIABLE *get(const char *name) {
    JIX_VARIABLE *v = JIX_BML_GetJIXVariable(cookie_, name);
    EXPECT_NE(v, nullptr) << name << ": " << JIX_BML_GetLastError(nullptr);
    return v;
  }
  int32_t cookie_ = 0;
};

long resident_kb() { return jixtest::resident_kb(getpid()); }

// Each write of a million doubles on one name used to keep the array it
// replaced: 8 MB more per write.
TEST_F(InProcessValues, WritingAVariableAgainGivesBackWhatItHeld) {
  std::vector<double> x(kMillion);
  for (JIX_MEMINT i = 0; i < kMillion; ++i)
    x[static_cast<size_t>(i)] = static_cast<double>(i) * 0.25;
  ClientArray doubles(JIX_TYP_DOUBLE, kMillion, 8, x.data());
  std::vector<int32_t> ints(kMillion / 2, 7);
  ClientArray longs(JIX_TYP_LONG, kMillion / 2, 4, ints.data());
  long after_first = 0;
  for (int round = 0; round < 150; ++round) {
    // Now and then the name changes type as well.
    ClientArray &value = round % 10 == 9 ? longs : doubles;
    ASSERT_EQ(JIX_BML_SetJIXVariable(cookie_, "bml_x", &value.v), 0) << JIX_BML_GetLastError(nullptr);
    if (round == 9)
      after_first = resident_kb();
  }
  const long grown = resident_kb() - after_first;
  EXPECT_LT(grown, 16 * 1024) << "kB grown over 140 writes of 8 MB";
  ASSERT_EQ(exec("bml_ok = n_elements(bml_x) eq 500000 && bml_x[-1] eq 7"), 0);
  EXPECT_EQ(get("bml_ok")->value.i, 1);
}

// Round trips as a client runs them: a million doubles in, a statement, the
// result out, bit for bit, with the resident memory flat.
TEST_F(InProcessValues, RoundTripsKeepTheMemoryFlat) {
  std::vector<double> x(kMillion);
  long after_first = 0;
  for (int round = 0; round < 150; ++round) {
    for (JIX_MEMINT i = 0; i < kMillion; ++i)
      x[static_cast<size_t>(i)] = static_cast<double>(i) / 3.0 + round;
    ClientArray value(JIX_TYP_DOUBLE, kMillion, 8, x.data());
    ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
    ASSERT_EQ(JIX_BML_SetJIXVariable(cookie_, "X", &value.v), 0) << JIX_BML_GetLastError(nullptr);
    ASSERT_EQ(exec("Y = X*2d + 1d"), 0) << JIX_BML_GetLastError(nullptr);
    JIX_VARIABLE *y = get("Y");
    ASSERT_TRUE(y && y->type == JIX_TYP_DOUBLE && (y->flags & JIX_VAR_ARRAY) && y->value.arr->n_elts == kMillion);
    const auto *d = reinterpret_cast<const double *>(y->value.arr->data);
    size_t differ = 0;
    for (JIX_MEMINT i = 0; i < kMillion; ++i) {
      const double want = x[static_cast<size_t>(i)] * 2.0 + 1.0;
      differ += std::memcmp(&d[i], &want, sizeof want) != 0;
    }
    ASSERT_EQ(differ, 0u) << "round " << round;
    ASSERT_EQ(JIX_BML_EndTransaction(cookie_), 0);
    if (round == 9)
      after_first = resident_kb();
  }
  EXPECT_LT(resident_kb() - after_first, 16 * 1024) << "kB grown over 140 round trips";
}

} // namespace
