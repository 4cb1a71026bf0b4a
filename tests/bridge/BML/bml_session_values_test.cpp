// In-process values over a client's lifetime: a variable written again and
// again gives back what it held, and a value handed out stays what it was
// until the transaction ends, whatever the statements after it do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bml_client_array.hpp"
#include "bml_inproc_session.hpp"
#include "jix_bml.h"
#include "support/process_usage.hpp"

namespace {

constexpr JIX_MEMINT kMillion = 1000000;

class InProcessValues : public InProcessSession {
 protected:
  JIX_VARIABLE *get(const char *name) {
    JIX_VARIABLE *v = JIX_BML_GetJIXVariable(cookie_, name);
    EXPECT_NE(v, nullptr) << name << ": " << JIX_BML_GetLastError(nullptr);
    return v;
  }
  // Where a variable's array is, read from a value given back at once (as
  // the Java adapter gives its values back).
  const void *data_of(const char *name) {
    JIX_VARIABLE *v = get(name);
    if (!v || !(v->flags & JIX_VAR_ARRAY)) return nullptr;
    const void *data = v->value.arr->data;
    give_back(v);
    return data;
  }
  void give_back(JIX_VARIABLE *v) {
    JIX_BML_ReleaseMemory(cookie_, v->value.arr->data);
    std::memset(static_cast<void *>(v), 0, sizeof *v);
  }
};

long resident_kb() { return jixtest::resident_kb(getpid()); }

// Each write of a million doubles on one name used to keep the array it
// replaced: 8 MB more per write.
TEST_F(InProcessValues, WritingAVariableAgainGivesBackWhatItHeld) {
  std::vector<double> x(kMillion);
  for (JIX_MEMINT i = 0; i < kMillion; ++i) x[static_cast<size_t>(i)] = static_cast<double>(i) * 0.25;
  ClientArray doubles(JIX_TYP_DOUBLE, kMillion, 8, x.data());
  std::vector<int32_t> ints(kMillion / 2, 7);
  ClientArray longs(JIX_TYP_LONG, kMillion / 2, 4, ints.data());
  long after_first = 0;
  for (int round = 0; round < 150; ++round) {
    // Now and then the name changes type as well.
    ClientArray &value = round % 10 == 9 ? longs : doubles;
    ASSERT_EQ(JIX_BML_SetJIXVariable(cookie_, "bml_x", &value.v), 0) << JIX_BML_GetLastError(nullptr);
    if (round == 9) after_first = resident_kb();
  }
  const long grown = resident_kb() - after_first;
  if (jixtest::kResidentMemoryTells) {
    EXPECT_LT(grown, 16 * 1024) << "kB grown over 140 writes of 8 MB";
  }
  ASSERT_EQ(exec("bml_ok = n_elements(bml_x) eq 500000 && bml_x[-1] eq 7"), 0);
  EXPECT_EQ(get("bml_ok")->value.i, 1);
}

// Round trips as a client runs them: a million doubles in, a statement, the
// result out, bit for bit, with the resident memory flat.
TEST_F(InProcessValues, RoundTripsKeepTheMemoryFlat) {
  std::vector<double> x(kMillion);
  long after_first = 0;
  for (int round = 0; round < 150; ++round) {
    for (JIX_MEMINT i = 0; i < kMillion; ++i) x[static_cast<size_t>(i)] = static_cast<double>(i) / 3.0 + round;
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
    if (round == 9) after_first = resident_kb();
  }
  if (jixtest::kResidentMemoryTells) {
    EXPECT_LT(resident_kb() - after_first, 16 * 1024) << "kB grown over 140 round trips";
  }
}

// The case: the variable a value came from is assigned anew and
// memory is taken for another; the value still holds what it held, as it
// said, until EndTransaction.
TEST_F(InProcessValues, AValueHandedOutOutlivesTheStatementsAfterIt) {
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  ASSERT_EQ(exec("Y = dindgen(100000) + 5d & S = 'a text of its own' & "
                 "P = replicate({a: 1L, b: 'in a structure'}, 3)"),
            0);
  JIX_VARIABLE *y = get("Y");
  JIX_VARIABLE *s = get("S");
  JIX_VARIABLE *again = get("Y");
  ASSERT_TRUE(y && s && again);
  const void *y_data = y->value.arr->data;
  ASSERT_EQ(exec("Y = 'now a string' & S = 'another' & Z = dblarr(100000) - 1d & P = 0"), 0);
  ASSERT_EQ(exec("W = dblarr(200000) + 2d"), 0) << "a second statement finds nothing more to keep";
  EXPECT_EQ(y->type, JIX_TYP_DOUBLE);
  EXPECT_EQ(y->value.arr->n_elts, 100000);
  EXPECT_EQ(y->value.arr->data, y_data) << "the client's record is left as it was";
  const auto *d = reinterpret_cast<const double *>(y->value.arr->data);
  int wrong = 0;
  for (int i = 0; i < 100000; ++i) wrong += d[i] != i + 5.0;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(again->value.arr->data, y_data) << "two values of one variable share what is kept";
  EXPECT_EQ(std::string(s->value.str.s, static_cast<size_t>(s->value.str.slen)), "a text of its own");
  // The session itself has the new values.
  JIX_VARIABLE *now = get("Y");
  ASSERT_TRUE(now && now->type == JIX_TYP_STRING);
  EXPECT_EQ(std::string(now->value.str.s, static_cast<size_t>(now->value.str.slen)), "now a string");
  EXPECT_EQ(JIX_BML_EndTransaction(cookie_), 0);
}

// The storage stays where it is when nothing needs it moved: no statement
// before the transaction's end, or a value the client gave back (cleared).
// A statement after a value still held moves the variable to a copy, and
// the value keeps the original.
TEST_F(InProcessValues, NothingIsCopiedForAValueThatNeedsNoKeeping) {
  ASSERT_EQ(exec("Y = dindgen(300000)"), 0);
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  JIX_VARIABLE *held = get("Y");
  ASSERT_NE(held, nullptr);
  const void *first = held->value.arr->data;
  ASSERT_EQ(JIX_BML_EndTransaction(cookie_), 0);
  ASSERT_EQ(exec("Z = 1"), 0);
  EXPECT_EQ(data_of("Y"), first) << "the transaction ended before the next statement";

  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  JIX_VARIABLE *y = get("Y");
  ASSERT_NE(y, nullptr);
  give_back(y);
  ASSERT_EQ(exec("Z = 2"), 0);
  EXPECT_EQ(data_of("Y"), first) << "a value given back is not kept";
  ASSERT_EQ(JIX_BML_EndTransaction(cookie_), 0);

  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  y = get("Y");
  ASSERT_NE(y, nullptr);
  ASSERT_EQ(exec("Z = 3"), 0);
  EXPECT_EQ(y->value.arr->data, first);
  const void *moved = data_of("Y");
  EXPECT_NE(moved, first) << "the variable went on with a copy";
  ASSERT_EQ(exec("bml_ok = Y[299999] eq 299999d"), 0);
  EXPECT_EQ(get("bml_ok")->value.i, 1);
  ASSERT_EQ(JIX_BML_EndTransaction(cookie_), 0);
}

// Values kept for the client go at the end of each transaction: a client
// that reads a value and runs a statement in every transaction stays flat.
TEST_F(InProcessValues, WhatIsKeptGoesWithEachTransaction) {
  long after_first = 0;
  for (int round = 0; round < 120; ++round) {
    ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
    ASSERT_EQ(exec("Y = dindgen(1000000) + " + std::to_string(round) + "d"), 0);
    JIX_VARIABLE *y = get("Y");
    ASSERT_NE(y, nullptr);
    ASSERT_EQ(exec("Y = 0"), 0);
    ASSERT_EQ(reinterpret_cast<const double *>(y->value.arr->data)[999999], 999999.0 + round);
    ASSERT_EQ(JIX_BML_EndTransaction(cookie_), 0);
    if (round == 9) after_first = resident_kb();
  }
  if (jixtest::kResidentMemoryTells) {
    EXPECT_LT(resident_kb() - after_first, 16 * 1024) << "kB grown over 110 transactions";
  }
}

}  // namespace
