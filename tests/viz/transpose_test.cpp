// TRANSPOSE's kernel against the definition, result[i_0, ..., i_r] =
// source[the indices permuted], element by element: every element size,
// every permutation of three dimensions over sizes that cross the tiles,
// dimensions of length 1, four dimensions, and runs split over the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "host/tpool.hpp"
#include "jix_export.h"
#include "runtime/values/types.hpp"
#include "support/call.hpp"
#include "viz/oper_fixture.hpp"
#include "viz/unary.hpp"

namespace {

using jixtest::dims;

// The transpose by definition, on raw bytes of size-byte elements.
std::vector<unsigned char> by_definition(const unsigned char *src, const std::vector<JIX_MEMINT> &sd,
                                         const std::vector<int> &perm, JIX_MEMINT size) {
  const size_t nd = sd.size();
  std::vector<JIX_MEMINT> stride(nd), rd(nd);
  JIX_MEMINT n = 1;
  for (size_t i = 0; i < nd; ++i) stride[i] = n, n *= sd[i];
  for (size_t i = 0; i < nd; ++i) rd[i] = sd[size_t(perm[i])];
  std::vector<unsigned char> out(size_t(n * size));
  std::vector<JIX_MEMINT> idx(nd, 0);
  for (JIX_MEMINT e = 0; e < n; ++e) {
    JIX_MEMINT from = 0;
    for (size_t i = 0; i < nd; ++i) from += idx[i] * stride[size_t(perm[i])];
    std::memcpy(&out[size_t(e * size)], src + from * size, size_t(size));
    for (size_t i = 0; i < nd; ++i) {
      if (++idx[i] < rd[i]) break;
      idx[i] = 0;
    }
  }
  return out;
}

// An array of the type with distinct bytes in every element.
JIX_VPTR patterned(int type, const std::vector<JIX_MEMINT> &d) {
  JIX_VPTR v;
  auto *p = static_cast<unsigned char *>(jix::oper_temp(type, int(d.size()), d.data(), &v));
  const JIX_MEMINT bytes = v->value.arr->n_elts * v->value.arr->elt_len;
  for (JIX_MEMINT i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>((i * 7 + i / 251) & 0xFF);
  return v;
}

// Transposes a with the permutation (the default when empty) and compares
// it byte for byte with the definition.
void expect_definition(JIX_VPTR a, std::vector<int> perm, const std::string &what) {
  std::vector<JIX_MEMINT> sd = dims(a);
  if (sd.size() == 1 && perm.empty()) sd = {sd[0], 1};  // a vector is one column: it becomes one row
  JIX_VPTR p = nullptr;
  JIX_VPTR argv[2] = {a, nullptr};
  if (!perm.empty()) {
    std::vector<JIX_LONG> pv(perm.begin(), perm.end());
    p = jixtest::array<JIX_LONG>(JIX_TYP_LONG, {JIX_MEMINT(pv.size())}, pv);
    argv[1] = p;
  } else {
    perm.resize(sd.size());
    std::iota(perm.rbegin(), perm.rend(), 0);
  }
  JIX_VPTR t = JIX_transpose(p ? 2 : 1, argv, nullptr);
  std::vector<JIX_MEMINT> want(sd.size());
  for (size_t i = 0; i < sd.size(); ++i) want[i] = sd[size_t(perm[i])];
  while (want.size() > 1 && want.back() == 1) want.pop_back();  // as every array drops them
  EXPECT_EQ(dims(t), want) << what;
  const JIX_MEMINT size = a->value.arr->elt_len;
  const auto ref = by_definition(a->value.arr->data, sd, perm, size);
  EXPECT_EQ(std::memcmp(t->value.arr->data, ref.data(), ref.size()), 0) << what;
  JIX_Deltmp(t);
  if (p) JIX_Deltmp(p);
}

const int kTypes[] = {JIX_TYP_BYTE,     JIX_TYP_INT,  JIX_TYP_LONG,  JIX_TYP_FLOAT,  JIX_TYP_DOUBLE, JIX_TYP_COMPLEX,
                      JIX_TYP_DCOMPLEX, JIX_TYP_UINT, JIX_TYP_ULONG, JIX_TYP_LONG64, JIX_TYP_ULONG64};

TEST(Transpose, EveryNumericTypeAndPermutationOfThreeDimensions) {
  for (int type : kTypes) {
    JIX_VPTR a = patterned(type, {33, 70, 5});
    std::vector<int> perm = {0, 1, 2};
    do {
      expect_definition(a, perm,
                        "type " + std::to_string(type) + " perm " + std::to_string(perm[0]) +
                            std::to_string(perm[1]) + std::to_string(perm[2]));
    } while (std::next_permutation(perm.begin(), perm.end()));
    JIX_Deltmp(a);
  }
}

TEST(Transpose, DefaultsLengthOneAndFourDimensions) {
  struct Case {
    const char *what;
    int type;
    std::vector<JIX_MEMINT> dims;
    std::vector<int> perm;
  } cases[] = {
      {"2-D default", JIX_TYP_FLOAT, {67, 45}, {}},
      {"2-D kept", JIX_TYP_DOUBLE, {67, 45}, {0, 1}},
      {"vector to one row", JIX_TYP_INT, {100}, {}},
      {"one row to a column", JIX_TYP_BYTE, {1, 100}, {}},
      {"lengths 1 between", JIX_TYP_LONG, {1, 50, 1, 7}, {}},
      {"4-D rotated", JIX_TYP_DCOMPLEX, {6, 5, 4, 3}, {3, 0, 1, 2}},
      {"4-D first stays first", JIX_TYP_UINT, {6, 5, 4, 3}, {0, 3, 2, 1}},
      {"4-D pairs swapped", JIX_TYP_COMPLEX, {40, 3, 35, 2}, {2, 3, 0, 1}},
  };
  for (const Case &c : cases) {
    JIX_VPTR a = patterned(c.type, c.dims);
    expect_definition(a, c.perm, c.what);
    JIX_Deltmp(a);
  }
}

// Arrays over !CPU.TPOOL_MIN_ELTS go over the pool: bands of tiles, runs,
// and plain copies.
TEST(Transpose, OnThePoolAsOnOneThread) {
  JIX_CpuResetFromPrefs();
  JIX_ThreadPoolInit(4);
  const JIX_MEMINT side = 40 + JIX_MEMINT(std::sqrt(double(jix::cpu_state().tpool_min_elts)));
  for (int type : {JIX_TYP_BYTE, JIX_TYP_FLOAT, JIX_TYP_DCOMPLEX}) {
    JIX_VPTR a = patterned(type, {side + 3, side});
    expect_definition(a, {}, "plane");
    JIX_VPTR b = patterned(type, {side, 3, side});
    expect_definition(b, {0, 2, 1}, "runs");
    expect_definition(b, {0, 1, 2}, "copy");
    JIX_Deltmp(a);
    JIX_Deltmp(b);
  }
  JIX_ThreadPoolInit(1);
}

// Strings are copied, not shared: each element of the result owns its text.
TEST(Transpose, StringsAreCopies) {
  std::vector<JIX_STRING> s = jixtest::strings({"a", "bb", "", "dddd", "e", "ffffff"});
  JIX_VPTR a;
  JIX_MEMINT d[2] = {3, 2};
  auto *data = static_cast<JIX_STRING *>(jix::oper_temp(JIX_TYP_STRING, 2, d, &a));
  for (size_t i = 0; i < s.size(); ++i) JIX_StrStore(&data[i], s[i].s ? s[i].s : "");
  JIX_VPTR argv[2] = {a, nullptr};
  JIX_VPTR t = JIX_transpose(1, argv, nullptr);
  const auto *r = reinterpret_cast<const JIX_STRING *>(t->value.arr->data);
  const char *want[6] = {"a", "dddd", "bb", "e", "", "ffffff"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(std::string(r[i].slen ? r[i].s : "", size_t(r[i].slen)), want[i]);
    if (r[i].slen) {
      EXPECT_NE(r[i].s, data[(i % 2) * 3 + i / 2].s);
    }
  }
  JIX_Deltmp(t);
  JIX_Deltmp(a);
}

}  // namespace
