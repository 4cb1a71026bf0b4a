// The pool of temporaries: taking and returning, growth by blocks, nesting
// levels with their cleanup, and the typed scalar temporaries. A reset of
// the pool frees every temporary of the process and keeps its blocks: each
// test runs in a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "jix_export.h"
#include "files/streams/stdunits.hpp"
#include "runtime/memory/memory.hpp"
#include "runtime/memory/tmpvar.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/own_process.hpp"

namespace {

// Collects the terminal output while it lives.
class OutputCapture {
 public:
  // Messages go to the terminal output once the standard units are open.
  OutputCapture() {
    jix::stdunits_open();
    JIX_ToutPush(&OutputCapture::collect);
  }
  ~OutputCapture() { JIX_ToutPop(); }
  static std::string &text() {
    static std::string t;
    return t;
  }
  static int count(const std::string &what) {
    int n = 0;
    for (size_t at = text().find(what); at != std::string::npos; at = text().find(what, at + 1)) n++;
    return n;
  }

 private:
  static void collect(int flags, char *buf, int n) {
    text().append(buf, static_cast<size_t>(n));
    if (flags & JIX_TOUT_F_NLPOST) text() += '\n';
  }
};

constexpr const char *kCleanup = "Temporary variables are still checked out - cleaning up...";

int checked_out() { return JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP); }
int free_count() { return JIX_TmpvarControl(JIX_TMPVAR_CTL_NFREE); }

// The temporaries checked out in every level, sorted.
std::vector<JIX_VPTR> all_checked_out() {
  std::vector<JIX_VPTR> seen;
  JIX_TmpvarForEach(
      [](JIX_VPTR v, void *data) {
        static_cast<std::vector<JIX_VPTR> *>(data)->push_back(v);
        return 1;
      },
      &seen);
  std::sort(seen.begin(), seen.end());
  return seen;
}


TEST(Tmpvar, TemporaryIsHandedOutClean) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_TmpvarPoolReset();
  JIX_VPTR v = JIX_Gettmp();
  v->type = JIX_TYP_LONG;
  v->flags2 = 0x5A;
  v->value.l64 = -1;
  JIX_Deltmp(v);
  JIX_VPTR w = JIX_Gettmp();
  EXPECT_EQ(w, v);  // the free list is last in, first out
  EXPECT_EQ(w->type, JIX_TYP_UNDEF);
  EXPECT_EQ(w->flags, JIX_VAR_TEMP);
  EXPECT_EQ(w->flags2, 0);
  const JIX_ALLTYPES zero{};
  EXPECT_EQ(std::memcmp(&w->value, &zero, sizeof zero), 0);
  JIX_Deltmp(w);
}

TEST(Tmpvar, The141stTemporaryGrowsASecondBlock) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_TmpvarPoolReset();
  ASSERT_EQ(jix::tmpvar_block_count(), 1);
  EXPECT_EQ(free_count(), jix::kTmpvarBlockNodes);
  std::vector<JIX_VPTR> taken;
  for (int i = 0; i < jix::kTmpvarBlockNodes; ++i) taken.push_back(JIX_Gettmp());
  EXPECT_EQ(jix::tmpvar_block_count(), 1);
  EXPECT_EQ(free_count(), 0);
  taken.push_back(JIX_Gettmp());
  EXPECT_EQ(jix::tmpvar_block_count(), 2);
  EXPECT_EQ(free_count(), jix::kTmpvarBlockNodes - 1);
  EXPECT_EQ(checked_out(), jix::kTmpvarBlockNodes + 1);
  for (JIX_VPTR v : taken) JIX_Deltmp(v);
  EXPECT_EQ(free_count(), 2 * jix::kTmpvarBlockNodes);
  EXPECT_EQ(checked_out(), 0);
  // A reset keeps the blocks and frees every node again.
  JIX_Gettmp();
  JIX_TmpvarPoolReset();
  EXPECT_EQ(free_count(), 2 * jix::kTmpvarBlockNodes);
}

TEST(Tmpvar, PoppingNestedLevelsCleansUpAndReportsOnce) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_TmpvarPoolReset();
  JIX_VPTR a = JIX_GettmpLong(1);
  JIX_VPTR b = JIX_GettmpLong(2);
  JIX_TMPVAR_NODE outer{}, inner{};
  JIX_TmpvarPushLevel(&outer);  // a and b are saved in the outer level
  EXPECT_EQ(checked_out(), 0);
  JIX_GettmpLong(3);
  JIX_TmpvarPushLevel(&inner);
  JIX_GettmpLong(4);
  JIX_GettmpLong(5);
  EXPECT_EQ(jix::tmpvar_pushed_levels(), 2);
  const int free_before = free_count();
  {
    OutputCapture capture;
    OutputCapture::text().clear();
    JIX_TmpvarPopLevel(&outer);
    EXPECT_EQ(OutputCapture::count(kCleanup), 1) << OutputCapture::text();
  }
  EXPECT_EQ(jix::tmpvar_pushed_levels(), 0);
  EXPECT_EQ(checked_out(), 2);  // a and b are the current level again
  // Cleaned-up nodes stay out of the free list until the pool is reset.
  EXPECT_EQ(free_count(), free_before);
  JIX_Deltmp(b);
  JIX_Deltmp(a);
  EXPECT_EQ(checked_out(), 0);
  JIX_TmpvarPoolReset();
  EXPECT_EQ(free_count(), jix::kTmpvarBlockNodes);
}

TEST(Tmpvar, AResultRelinkedIntoTheCallersLevelSurvivesThePop) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_TmpvarPoolReset();
  JIX_VPTR arg = JIX_GettmpInt(7);
  JIX_TMPVAR_NODE frame{};
  JIX_TmpvarPushLevel(&frame);
  JIX_VPTR result = JIX_GettmpInt(8);
  JIX_TmpvarRelink(jix::tmpvar_node(result), &frame);
  OutputCapture capture;
  OutputCapture::text().clear();
  JIX_TmpvarPopLevel(&frame);
  EXPECT_EQ(OutputCapture::count(kCleanup), 0);
  EXPECT_EQ(checked_out(), 2);
  EXPECT_EQ(result->value.i, 8);
  EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_RELEASE), 2);
  EXPECT_EQ(checked_out(), 0);
  (void)arg;
}

TEST(Tmpvar, EmptyLevelsPopSilently) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_TmpvarPoolReset();
  JIX_TMPVAR_NODE a{}, b{};
  JIX_TmpvarPushLevel(&a);
  JIX_TmpvarPushLevel(&b);
  OutputCapture capture;
  OutputCapture::text().clear();
  JIX_TmpvarPopLevel(&b);
  EXPECT_EQ(jix::tmpvar_pushed_levels(), 1);
  JIX_TmpvarPopLevel(&a);
  EXPECT_EQ(jix::tmpvar_pushed_levels(), 0);
  EXPECT_EQ(OutputCapture::count(kCleanup), 0);
  EXPECT_EQ(checked_out(), 0);
}

TEST(Tmpvar, PoppingAnOlderLevelPastEmptyNewerOnesRestoresItsContents) {
  JIX_TEST_IN_OWN_PROCESS();
  // The newer levels hold nothing, yet the pop must go past them to the
  // target, not stop at the newest.
  JIX_TmpvarPoolReset();
  JIX_VPTR kept = JIX_GettmpLong(1);
  JIX_TMPVAR_NODE outer{}, middle{}, inner{};
  JIX_TmpvarPushLevel(&outer);
  JIX_TmpvarPushLevel(&middle);
  JIX_TmpvarPushLevel(&inner);
  OutputCapture capture;
  OutputCapture::text().clear();
  JIX_TmpvarPopLevel(&outer);
  EXPECT_EQ(jix::tmpvar_pushed_levels(), 0);
  EXPECT_EQ(OutputCapture::count(kCleanup), 0);
  EXPECT_EQ(all_checked_out(), std::vector<JIX_VPTR>{kept});
  JIX_Deltmp(kept);
}

TEST(Tmpvar, DeepCallChainsKeepEachLevelsTemporaries) {
  JIX_TEST_IN_OWN_PROCESS();
  // One level per call, each caller holding temporaries of its own while
  // its callee runs; each callee's result is relinked into its caller's
  // level. Unwinding returns every caller's temporaries, in order, and
  // releasing the empty level of a callee leaves the callers' alone.
  JIX_TmpvarPoolReset();
  constexpr int kDepth = 300;  // more levels than a block has nodes
  std::vector<JIX_TMPVAR_NODE> frames(kDepth);
  std::vector<JIX_VPTR> held(kDepth);
  for (int d = 0; d < kDepth; ++d) {
    held[d] = JIX_GettmpLong(d);
    JIX_TmpvarPushLevel(&frames[d]);
    EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_RELEASE), 0);
  }
  EXPECT_EQ(jix::tmpvar_pushed_levels(), kDepth);
  OutputCapture capture;
  OutputCapture::text().clear();
  for (int d = kDepth - 1; d >= 0; --d) {
    JIX_VPTR result = JIX_GettmpLong(1000 + d);
    JIX_TmpvarRelink(jix::tmpvar_node(result), &frames[d]);
    EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_RELEASE), 0);
    JIX_TmpvarPopLevel(&frames[d]);
    ASSERT_EQ(checked_out(), 2) << d;  // the caller's own and the result
    EXPECT_EQ(held[d]->value.l, d);
    EXPECT_EQ(result->value.l, 1000 + d);
    JIX_Deltmp(result);
    JIX_Deltmp(held[d]);
    EXPECT_EQ(checked_out(), 0);
  }
  EXPECT_EQ(jix::tmpvar_pushed_levels(), 0);
  EXPECT_EQ(OutputCapture::count(kCleanup), 0);
}

TEST(Tmpvar, ReleaseFreesTheCurrentLevelsTemporariesAndThenNothing) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_TmpvarPoolReset();
  JIX_GettmpLong(1);
  JIX_GettmpLong(2);
  EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_RELEASE), 2);
  EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_RELEASE), 0);
  EXPECT_EQ(checked_out(), 0);
}

TEST(Tmpvar, CleanupReleasesWhatTheTemporariesOwn) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_TmpvarPoolReset();
  OutputCapture capture;
  auto pop_one_leftover_array = [] {
    JIX_TMPVAR_NODE frame{};
    JIX_TmpvarPushLevel(&frame);
    JIX_VPTR v = JIX_Gettmp();
    v->type = JIX_TYP_LONG;
    JIX_MEMINT dim = 1000;
    JIX_MakeArray(1, &dim, v, 4);
    JIX_TmpvarPopLevel(&frame);
  };
  pop_one_leftover_array();  // the first warning also sets up the messages
  const JIX_MEMINT before = jix::mem_stats().current;
  pop_one_leftover_array();
  EXPECT_EQ(jix::mem_stats().current, before);
  EXPECT_EQ(OutputCapture::count(kCleanup), 2);
}

TEST(Tmpvar, ForEachVisitsInnerLevelFirstAndStopsOnZero) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_TmpvarPoolReset();
  JIX_VPTR old_level = JIX_GettmpLong(1);
  JIX_TMPVAR_NODE frame{};
  JIX_TmpvarPushLevel(&frame);
  JIX_VPTR inner = JIX_GettmpLong(2);
  std::vector<JIX_VPTR> seen;
  auto collect = [](JIX_VPTR v, void *data) {
    static_cast<std::vector<JIX_VPTR> *>(data)->push_back(v);
    return 1;
  };
  JIX_TmpvarForEach(collect, &seen);
  EXPECT_EQ(seen, (std::vector<JIX_VPTR>{inner, old_level}));
  seen.clear();
  auto first_only = [](JIX_VPTR v, void *data) {
    static_cast<std::vector<JIX_VPTR> *>(data)->push_back(v);
    return 0;
  };
  JIX_TmpvarForEach(first_only, &seen);
  EXPECT_EQ(seen.size(), 1u);
}

// ---- Deferred levels ----------------------------------------------------------

// Calls with their levels deferred and pushed, mixed at random, each making
// and freeing temporaries of its own while its caller's wait: whatever
// the levels are asked in between (the current level's count, HELP, a level
// pushed the usual way), every level ends holding what the model says it
// made, a deferred one pushed only when it leaves something behind.
TEST(Tmpvar, DeferredLevelsHoldWhatTheirCallsMade) {
  JIX_TmpvarPoolReset();
  struct Level {
    JIX_TMPVAR_NODE node{};
    bool deferred = false;
    std::vector<JIX_VPTR> made;  // the model: the call's own temporaries
  };
  std::deque<Level> levels(1);  // the base level first (never popped)
  std::mt19937 random(20270101);
  auto roll = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  long deferred_ends = 0, pushed_ends = 0;
  OutputCapture capture;
  OutputCapture::text().clear();
  for (int step = 0; step < 20000; ++step) {
    Level &cur = levels.back();
    const int what = roll(100);
    if (what < 22 && levels.size() < 60) {
      levels.emplace_back();
      Level &callee = levels.back();
      callee.deferred = roll(4) != 0;
      if (callee.deferred)
        jix::tmpvar_defer_level(&callee.node);
      else
        JIX_TmpvarPushLevel(&callee.node);
    } else if (what < 45 && levels.size() > 1) {
      // The call returns: keeps one of its temporaries as its result (or
      // none), releases the rest, and the result joins the caller's.
      JIX_TMPVAR_NODE *keep = nullptr;
      if (!cur.made.empty() && roll(2)) {
        const size_t at = static_cast<size_t>(roll(static_cast<int>(cur.made.size())));
        keep = jix::tmpvar_node(cur.made[at]);
        cur.made.erase(cur.made.begin() + static_cast<long>(at));
      }
      const int leftovers = static_cast<int>(cur.made.size());
      if (cur.deferred && jix::tmpvar_end_deferred(&cur.node, keep)) {
        ASSERT_EQ(leftovers, 0) << step;
        ++deferred_ends;
      } else {
        jix::tmpvar_push_deferred();
        if (keep) JIX_TmpvarRelink(keep, &cur.node);
        ASSERT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_RELEASE), leftovers) << step;
        JIX_TmpvarPopLevel(&cur.node);
        ++pushed_ends;
      }
      levels.pop_back();
      if (keep) levels.back().made.push_back(&keep->var);
    } else if (what < 75) {
      cur.made.push_back(JIX_GettmpLong(step));
    } else if (what < 95) {
      if (!cur.made.empty()) {
        const size_t at = static_cast<size_t>(roll(static_cast<int>(cur.made.size())));
        JIX_Deltmp(cur.made[at]);
        cur.made.erase(cur.made.begin() + static_cast<long>(at));
      }
    } else if (what < 98) {
      ASSERT_EQ(checked_out(), static_cast<int>(cur.made.size())) << step;
    } else {
      ASSERT_EQ(jix::tmpvar_pushed_levels(), static_cast<int>(levels.size()) - 1) << step;
    }
    std::vector<JIX_VPTR> model;
    for (const Level &l : levels) model.insert(model.end(), l.made.begin(), l.made.end());
    std::sort(model.begin(), model.end());
    ASSERT_EQ(all_checked_out(), model) << step;
  }
  EXPECT_GT(deferred_ends, 1000);
  EXPECT_GT(pushed_ends, 1000);
  while (levels.size() > 1) {
    for (JIX_VPTR v : levels.back().made) JIX_Deltmp(v);
    jix::tmpvar_push_deferred();
    JIX_TmpvarPopLevel(&levels.back().node);
    levels.pop_back();
  }
  EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_RELEASE), static_cast<int>(levels.back().made.size()));
  EXPECT_EQ(OutputCapture::count(kCleanup), 0);
}

// Levels deferred one above the other while none holds a temporary of its
// own share one mark: pushed, the lower ones are empty and the newest holds
// what was made since.
TEST(Tmpvar, DeferredLevelsWithNothingOfTheirOwnPushEmpty) {
  JIX_TmpvarPoolReset();
  JIX_VPTR below = JIX_GettmpLong(1);
  JIX_TMPVAR_NODE a{}, b{}, c{};
  jix::tmpvar_defer_level(&a);
  jix::tmpvar_defer_level(&b);
  jix::tmpvar_defer_level(&c);
  JIX_VPTR made = JIX_GettmpLong(2);
  EXPECT_EQ(checked_out(), 1);  // c's own: the levels are pushed for the count
  EXPECT_EQ(jix::tmpvar_pushed_levels(), 3);
  EXPECT_FALSE(jix::tmpvar_end_deferred(&c, nullptr));  // pushed now
  JIX_Deltmp(made);
  JIX_TmpvarPopLevel(&c);
  EXPECT_EQ(checked_out(), 0);
  JIX_TmpvarPopLevel(&b);
  EXPECT_EQ(checked_out(), 0);
  JIX_TmpvarPopLevel(&a);
  EXPECT_EQ(checked_out(), 1);
  EXPECT_EQ(jix::tmpvar_pushed_levels(), 0);
  JIX_Deltmp(below);
}

TEST(Tmpvar, MEMINTTemporariesAreLongBelowTwoTo31) {
  JIX_TEST_IN_OWN_PROCESS();
  struct Case {
    JIX_MEMINT value;
    int type;
  };
  for (Case c : {Case{0, JIX_TYP_LONG}, Case{2147483647, JIX_TYP_LONG}, Case{2147483648LL, JIX_TYP_LONG64},
                 Case{-1, JIX_TYP_LONG64}, Case{INT64_MIN, JIX_TYP_LONG64}, Case{INT64_MAX, JIX_TYP_LONG64}}) {
    for (JIX_VPTR v : {JIX_GettmpMEMINT(c.value), JIX_GettmpFILEINT(c.value)}) {
      EXPECT_EQ(v->type, c.type) << c.value;
      JIX_LONG64 got = v->type == JIX_TYP_LONG ? v->value.l : v->value.l64;
      EXPECT_EQ(got, c.value);
      JIX_Deltmp(v);
    }
  }
}

TEST(Tmpvar, TypedScalarTemporaries) {
  JIX_TEST_IN_OWN_PROCESS();
  struct Case {
    JIX_VPTR v;
    int type;
    double value;
  };
  auto read = [](JIX_VPTR v) -> double {
    switch (v->type) {
      case JIX_TYP_BYTE: return v->value.c;
      case JIX_TYP_INT: return v->value.i;
      case JIX_TYP_UINT: return v->value.ui;
      case JIX_TYP_LONG: return v->value.l;
      case JIX_TYP_ULONG: return v->value.ul;
      case JIX_TYP_LONG64: return static_cast<double>(v->value.l64);
      case JIX_TYP_ULONG64: return static_cast<double>(v->value.ul64);
      case JIX_TYP_FLOAT: return v->value.f;
      case JIX_TYP_DOUBLE: return v->value.d;
      default: return -999;
    }
  };
  for (Case c :
       {Case{JIX_GettmpByte(200), JIX_TYP_BYTE, 200}, Case{JIX_GettmpInt(-3), JIX_TYP_INT, -3},
        Case{JIX_GettmpUInt(65535), JIX_TYP_UINT, 65535}, Case{JIX_GettmpLong(-70000), JIX_TYP_LONG, -70000},
        Case{JIX_GettmpULong(4000000000u), JIX_TYP_ULONG, 4e9},
        Case{JIX_GettmpLong64(-(1LL << 40)), JIX_TYP_LONG64, -1099511627776.0},
        Case{JIX_GettmpULong64(1ULL << 63), JIX_TYP_ULONG64, 9223372036854775808.0},
        Case{JIX_GettmpFloat(1.5f), JIX_TYP_FLOAT, 1.5}, Case{JIX_GettmpDouble(-0.25), JIX_TYP_DOUBLE, -0.25}}) {
    EXPECT_EQ(c.v->type, c.type);
    EXPECT_EQ(c.v->flags, JIX_VAR_TEMP);
    EXPECT_EQ(read(c.v), c.value);
    JIX_Deltmp(c.v);
  }
  JIX_VPTR n = JIX_GettmpNULL();
  EXPECT_EQ(n->type, JIX_TYP_UNDEF);
  EXPECT_EQ(n->flags, JIX_VAR_TEMP | JIX_VAR_NULL);
  JIX_Deltmp(n);
}

TEST(Tmpvar, StringTemporaryOwnsItsCopy) {
  JIX_TEST_IN_OWN_PROCESS();
  const JIX_MEMINT before = jix::mem_stats().current;
  JIX_STRING src{};
  JIX_StrStore(&src, "hello");
  JIX_VPTR v = JIX_GettmpJIXString(&src);
  src.s[0] = 'J';
  EXPECT_EQ(v->type, JIX_TYP_STRING);
  EXPECT_EQ(v->flags, JIX_VAR_TEMP | JIX_VAR_DYNAMIC);
  EXPECT_NE(v->value.str.s, src.s);
  EXPECT_STREQ(v->value.str.s, "hello");
  JIX_Deltmp(v);
  JIX_StrDelete(&src, 1);
  EXPECT_EQ(jix::mem_stats().current, before);
}

TEST(Tmpvar, ScratchUsesTheCallersBufferUpToItsSize) {
  JIX_TEST_IN_OWN_PROCESS();
  char buf[64];
  JIX_VPTR v = reinterpret_cast<JIX_VPTR>(1);
  EXPECT_EQ(JIX_GetScratchOnThreshold(buf, 64, 64, 1, &v), buf);
  EXPECT_EQ(v, nullptr);
  char *p = JIX_GetScratchOnThreshold(buf, 64, 65, 8, &v);
  ASSERT_NE(v, nullptr);
  EXPECT_NE(p, buf);
  EXPECT_EQ(v->type, JIX_TYP_BYTE);
  EXPECT_EQ(v->value.arr->n_elts, 65);
  EXPECT_EQ(v->value.arr->arr_len, 65 * 8);
  std::memset(p, 0x7F, 65 * 8);  // all of it is usable
  JIX_Deltmp(v);
  EXPECT_EQ(JIX_GetScratchErrstate(&v, 0, 1, MSG_SUPPRESS, nullptr), nullptr);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(checked_out(), 0);
}

}  // namespace
