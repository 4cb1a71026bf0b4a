// Handle trees: identifiers, the relations of new and moved handles, values,
// freeing of subtrees and the per-handle queries.
#include <gtest/gtest.h>

#include <vector>

#include "jix_export.h"
#include "runtime/values/copy.hpp"
#include "runtime/heap/handle.hpp"
#include "support/call.hpp"

namespace {

using jixtest::Call;
using jixtest::raised_code;

// Handles outlive the test that made them, so the tree is emptied on both sides of each test. The
// numbering restarts with it, and nothing carries over.
class Handles : public ::testing::Test {
 protected:
  void SetUp() override { JIX_HandleFreeAll(); }
  void TearDown() override { JIX_HandleFreeAll(); }

  // A ref of 0 passes no argument and makes a top-level handle. With a ref and no relation the new
  // handle becomes its last child.
  JIX_LONG create(JIX_LONG ref = 0, const char *relation = nullptr) {
    Call c("HANDLE_CREATE");
    if (ref) c.arg(c.own(JIX_GettmpLong(ref)));
    if (relation) c.kw(relation, c.own(JIX_GettmpLong(1)));
    return c.fun(jix::fn_handle_create)->value.l;
  }
  // Without a selector the answer is 1 or 0 for whether the handle exists. With one, an unknown
  // identifier raises JIX_M_HANDLE_BADID.
  JIX_LONG info(JIX_LONG id, const char *selector) {
    Call c("HANDLE_INFO");
    c.arg(c.own(JIX_GettmpLong(id)));
    if (selector) c.kw(selector, c.own(JIX_GettmpLong(1)));
    return c.fun(jix::fn_handle_info)->value.l;
  }
  // The identifiers of a handle's children in order.
  std::vector<JIX_LONG> children(JIX_LONG id) {
    std::vector<JIX_LONG> out;
    JIX_LONG k = info(id, "FIRST_CHILD");
    // Identifiers start at 1, so 0 is free to mean that there is no further sibling.
    while (k) {
      out.push_back(k);
      k = info(k, "SIBLING");
    }
    return out;
  }
  // s is the place to go to, a parent or a sibling according to relation, and m is the handle that
  // moves. Unlike in create, an s of 0 is passed on and means the top level.
  void move(JIX_LONG s, JIX_LONG m, const char *relation = nullptr) {
    Call c("HANDLE_MOVE");
    c.arg(c.own(JIX_GettmpLong(s))).arg(c.own(JIX_GettmpLong(m)));
    if (relation) c.kw(relation, c.own(JIX_GettmpLong(1)));
    c.pro(jix::pro_handle_move);
  }
};

TEST_F(Handles, IdentifiersStartAtOneAfterReset) {
  EXPECT_EQ(create(), 1);
  EXPECT_EQ(create(), 2);
  JIX_HandleFreeAll();
  EXPECT_EQ(create(), 1);
}

TEST_F(Handles, RelationsPlaceNewHandles) {
  const JIX_LONG p = create();
  const JIX_LONG a = create(p);  // last child
  const JIX_LONG b = create(p);  // last child
  const JIX_LONG first = create(p, "FIRST_CHILD");
  const JIX_LONG after_a = create(a, "SIBLING");
  const JIX_LONG before_a = create(a, "PRIOR_SIBLING");
  // a and b are appended in turn, first goes ahead of both, and the last two settle on either side
  // of a.
  EXPECT_EQ(children(p), (std::vector<JIX_LONG>{first, before_a, a, after_a, b}));
  EXPECT_EQ(info(p, "NUM_CHILDREN"), 5);
  EXPECT_EQ(info(before_a, "PARENT"), p);
  EXPECT_EQ(info(p, "PARENT"), 0);
}

TEST_F(Handles, CombinedRelationKeywordsAreRefused) {
  const JIX_LONG p = create();
  const JIX_LONG a = create(p);
  // Each conflicting pair must fail before a handle is linked in; the checks after the loop look
  // for traces in the tree.
  for (const char *second : {"SIBLING", "PRIOR_SIBLING"}) {
    Call c("HANDLE_CREATE");
    c.arg(c.own(JIX_GettmpLong(a))).kw("FIRST_CHILD", c.own(JIX_GettmpLong(1))).kw(second, c.own(JIX_GettmpLong(1)));
    EXPECT_EQ(raised_code([&] { c.fun(jix::fn_handle_create); }), JIX_M_KEYWORD_CONFLICT) << second;
  }
  EXPECT_EQ(children(p), (std::vector<JIX_LONG>{a}));  // nothing was made
  // The refusals left the tree whole: a moves to the top level and back.
  EXPECT_EQ(raised_code([&] { move(0, a), move(p, a); }), 0);
  EXPECT_EQ(children(p), (std::vector<JIX_LONG>{a}));
}

TEST_F(Handles, TopLevelSiblingsAndLookupErrors) {
  const JIX_LONG t = create();
  EXPECT_EQ(raised_code([&] { create(t, "SIBLING"); }), JIX_M_HANDLE_NOTLH_SIBLING);
  EXPECT_EQ(raised_code([&] { create(t, "PRIOR_SIBLING"); }), JIX_M_HANDLE_NOTLH_SIBLING);
  create();
  EXPECT_EQ(info(t, "SIBLING"), 0);  // top-level handles report no sibling
  // Asking whether 99 exists is a plain question with the answer 0, while asking for its first
  // child below is an error.
  EXPECT_EQ(info(99, nullptr), 0);
  EXPECT_EQ(info(t, nullptr), 1);
  EXPECT_EQ(raised_code([&] { info(99, "FIRST_CHILD"); }), JIX_M_HANDLE_BADID);
}

TEST_F(Handles, MoveKeepsSubtreeAndRefusesLoops) {
  const JIX_LONG p = create();
  const JIX_LONG q = create();
  const JIX_LONG a = create(p);
  const JIX_LONG a1 = create(a);
  const JIX_LONG b = create(p);
  // a already stands just before b, so taking it out and putting it back must give the same order.
  move(b, a, "PRIOR_SIBLING");
  EXPECT_EQ(children(p), (std::vector<JIX_LONG>{a, b}));
  move(q, a, "FIRST_CHILD");
  EXPECT_EQ(children(q), (std::vector<JIX_LONG>{a}));
  EXPECT_EQ(children(a), (std::vector<JIX_LONG>{a1}));
  EXPECT_EQ(raised_code([&] { move(a, a); }), JIX_M_HANDLE_MOVELOOP);
  // a1 lies below a. Hanging a under it would close a ring that no longer connects to a top-level
  // handle.
  EXPECT_EQ(raised_code([&] { move(a1, a); }), JIX_M_HANDLE_MOVELOOP);
  move(0, a);
  EXPECT_EQ(info(a, "PARENT"), 0);
}

TEST_F(Handles, FreeTakesTheSubtreeAndValuesMove) {
  const JIX_LONG p = create();
  const JIX_LONG a = create(p);
  {
    Call c("HANDLE_VALUE");
    c.arg(c.own(JIX_GettmpLong(a))).arg(c.own(JIX_GettmpLong(42))).kw("SET", c.own(JIX_GettmpLong(1)));
    c.pro(jix::pro_handle_value);
  }
  JIX_VARIABLE got{};
  {
    Call c("HANDLE_VALUE");
    c.arg(c.own(JIX_GettmpLong(a))).arg(&got);
    c.pro(jix::pro_handle_value);
  }
  EXPECT_EQ(got.type, JIX_TYP_LONG);
  EXPECT_EQ(got.value.l, 42);
  {
    Call c("HANDLE_VALUE");  // NO_COPY takes the value out of the handle
    c.arg(c.own(JIX_GettmpLong(a))).arg(&got).kw("NO_COPY", c.own(JIX_GettmpLong(1)));
    c.pro(jix::pro_handle_value);
  }
  EXPECT_EQ(got.value.l, 42);
  {
    Call c("HANDLE_VALUE");
    c.arg(c.own(JIX_GettmpLong(a))).arg(&got);
    // Reading the emptied handle is no error: it overwrites the 42 still in got with an undefined
    // value.
    c.pro(jix::pro_handle_value);
  }
  EXPECT_EQ(got.type, JIX_TYP_UNDEF);
  {
    Call c("HANDLE_FREE");
    c.arg(c.own(JIX_GettmpLong(p)));
    c.pro(jix::pro_handle_free);
  }
  // Only p was named in the call, yet its child a is gone too.
  EXPECT_EQ(info(p, nullptr), 0);
  EXPECT_EQ(info(a, nullptr), 0);
  EXPECT_EQ(raised_code([&] { info(a, "PARENT"); }), JIX_M_HANDLE_BADID);
  JIX_Delvar(&got);
}

}  // namespace
