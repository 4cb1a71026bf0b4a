// A value handed out stays whole until the EndTransaction of its cookie,
// whatever happens to the session meanwhile: the language's EXIT ends it,
// or a larger value read after it takes a larger segment; and a long
// transaction that reads large values again and again, giving each back,
// costs about two values at any time. After the language's EXIT an
// in-process session's job has ended: its memory has gone back and the next
// session starts fresh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bml_client_session.hpp"
#include "jix_bml.h"
#include "support/process_usage.hpp"

namespace {

// Fills freed memory of about the given size with another pattern, so that
// a value read from freed memory shows it (the sanitizers report the read).
void scribble(size_t bytes) {
  std::vector<std::unique_ptr<unsigned char[]>> blocks;
  for (int i = 0; i < 16; ++i) {
    blocks.push_back(std::make_unique_for_overwrite<unsigned char[]>(bytes));
    std::memset(blocks.back().get(), 0xA5, bytes);
  }
}

// The value of "a = DINDGEN(n) + base" as the session gave it, and the text
// of "t".
::testing::AssertionResult whole(const JIX_VARIABLE *a, JIX_MEMINT n, double base, const JIX_VARIABLE *t,
                                 const char *text) {
  if (!a || a->type != JIX_TYP_DOUBLE || !(a->flags & JIX_VAR_ARRAY) || a->value.arr->n_elts != n)
    return ::testing::AssertionFailure() << "the array's record changed";
  const auto *d = reinterpret_cast<const double *>(a->value.arr->data);
  for (JIX_MEMINT k = 0; k < n; ++k)
    if (d[k] != static_cast<double>(k) + base)
      return ::testing::AssertionFailure() << "element " << k << ": " << d[k];
  if (!t || t->type != JIX_TYP_STRING || t->value.str.slen != static_cast<int32_t>(std::strlen(text)) ||
      std::memcmp(t->value.str.s, text, std::strlen(text)) != 0)
    return ::testing::AssertionFailure() << "the text changed";
  return ::testing::AssertionSuccess();
}

using HeldValues = EachSession;

TEST_P(HeldValues, AValueHeldAcrossTheLanguagesExitStaysWholeUntilEndTransaction) {
  constexpr JIX_MEMINT kN = 4000;
  ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "a = DINDGEN(4000) + 3 & t = 'held across the end'"), 0)
      << JIX_BML_GetLastError(nullptr);
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  const JIX_VARIABLE *a = JIX_BML_GetJIXVariable(cookie_, "a");
  const JIX_VARIABLE *t = JIX_BML_GetJIXVariable(cookie_, "t");
  ASSERT_TRUE(whole(a, kN, 3, t, "held across the end"));
  const int32_t r = JIX_BML_ExecuteString(cookie_, "exit");
  int32_t code = 0;
  const std::string text = JIX_BML_GetLastError(&code);
  if (in_process()) {
    EXPECT_EQ(r, -1);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(text, "The JIX session has ended: the language executed EXIT.");
  } else {
    EXPECT_EQ(r, -4001) << text;
  }
  scribble(kN * 8);
  EXPECT_TRUE(whole(a, kN, 3, t, "held across the end"));
  // The session has ended: a later statement says so, and runs nothing.
  EXPECT_NE(JIX_BML_ExecuteString(cookie_, "b = 1"), 0);
  if (in_process()) {
    EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "The JIX session has ended: the language executed EXIT.");
  }
  EXPECT_TRUE(whole(a, kN, 3, t, "held across the end"));
  EXPECT_EQ(JIX_BML_EndTransaction(cookie_), 0);
}

// The session's segment grows for a larger value: what was read from the
// smaller one stays.
TEST_P(HeldValues, AValueHeldStaysWholeWhenALargerOneIsReadAfterIt) {
  ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "a = DINDGEN(100) + 1 & t = 'small' & big = DINDGEN(300000)"), 0)
      << JIX_BML_GetLastError(nullptr);
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  const JIX_VARIABLE *a = JIX_BML_GetJIXVariable(cookie_, "a");
  const JIX_VARIABLE *t = JIX_BML_GetJIXVariable(cookie_, "t");
  ASSERT_TRUE(whole(a, 100, 1, t, "small"));
  const JIX_VARIABLE *big = JIX_BML_GetJIXVariable(cookie_, "big");
  ASSERT_TRUE(big && big->value.arr->n_elts == 300000) << JIX_BML_GetLastError(nullptr);
  scribble(800);
  EXPECT_TRUE(whole(a, 100, 1, t, "small"));
  EXPECT_EQ(JIX_BML_EndTransaction(cookie_), 0);
}

// A long transaction that reads a value of 50 MB forty times, giving each
// back before the next read: the client never holds more than about two
// of them (sixteen, before).
TEST_P(HeldValues, ALongTransactionOfLargeValuesGivenBackCostsAboutTwoValues) {
  constexpr JIX_MEMINT kN = 50 * 1000 * 1000 / 8;
  constexpr long kValueKb = kN * 8 / 1024;
  ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "big = DINDGEN(6250000)"), 0) << JIX_BML_GetLastError(nullptr);
  const long before = jixtest::resident_kb(::getpid());
  long peak = before;
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  for (int i = 0; i < 40; ++i) {
    JIX_VARIABLE *big = JIX_BML_GetJIXVariable(cookie_, "big");
    ASSERT_TRUE(big && big->value.arr->n_elts == kN) << "read " << i << ": " << JIX_BML_GetLastError(nullptr);
    ASSERT_EQ(reinterpret_cast<const double *>(big->value.arr->data)[kN - 1], kN - 1);
    peak = std::max(peak, jixtest::resident_kb(::getpid()));
    std::memset(big, 0, sizeof *big);
  }
  ASSERT_EQ(JIX_BML_EndTransaction(cookie_), 0);
  std::printf("%s: 40 reads of a 50 MB value given back in one transaction: the client grew %ld kB at most\n",
              in_process() ? "in process" : "out of process", peak - before);
  if (jixtest::kResidentMemoryTells) {
    EXPECT_LT(peak - before, 3 * kValueKb);
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, HeldValues, ::testing::Values("", "held"), session_kind);

// The language's EXIT in an in-process session ends its job as the last
// session's end does: the memory of its arrays goes back to the system at
// once, and the next session starts without the old variables.
TEST(InProcessExit, EndsTheJobItsMemoryGoesBackAndTheNextSessionStartsFresh) {
  int32_t c = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(c, 0) << JIX_BML_GetLastError(nullptr);
  const long start = jixtest::resident_kb(::getpid());
  ASSERT_EQ(JIX_BML_ExecuteString(c, "old = 5 & big = BYTARR(300000000) + 1B"), 0) << JIX_BML_GetLastError(nullptr);
  const long made = jixtest::resident_kb(::getpid());
  EXPECT_EQ(JIX_BML_ExecuteString(c, "exit"), -1);
  const long exited = jixtest::resident_kb(::getpid());
  JIX_BML_DestroyJIXProcess(c);
  JIX_BML_Release();
  const long released = jixtest::resident_kb(::getpid());
  std::printf("in process: %ld kB at the start, %ld kB with the array, %ld kB after EXIT, %ld kB after Release\n",
              start, made, exited, released);
  if (jixtest::kResidentMemoryTells) {
    EXPECT_GT(made - start, 250 * 1024);
    EXPECT_LT(exited - start, 30 * 1024) << "the job's memory went back at EXIT";
    EXPECT_LT(released - start, 30 * 1024);
  }
  c = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(c, 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_EQ(JIX_BML_ExecuteString(c, "n = N_ELEMENTS(big) + N_ELEMENTS(old)"), 0) << JIX_BML_GetLastError(nullptr);
  const JIX_VARIABLE *n = JIX_BML_GetJIXVariable(c, "n");
  ASSERT_NE(n, nullptr) << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(n->value.l, 0) << "the old variables are gone";
  EXPECT_EQ(JIX_BML_ExecuteString(c, "x = 1"), 0) << JIX_BML_GetLastError(nullptr);
  JIX_BML_DestroyJIXProcess(c);
}

}  // namespace
