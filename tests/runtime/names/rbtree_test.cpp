// Red-black trees: the order of every key kind, insertion and replacement,
// entry and node counts, removal by a null value, traversal, clearing and
// freeing, balance, the built-in registries and the HELP listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/names/rbtree.hpp"
#include "runtime/names/rbtree_kinds.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/own_process.hpp"

namespace {

// These tests drive the core's parts without starting it, and what they
// find (no message prefix, units and tables not yet made) is a process's
// before start-up: the suites run in a process of their own when the
// program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(RBtreeBuiltin);
JIX_TEST_SUITE_IN_OWN_PROCESS(RBtreeHelp);
JIX_TEST_SUITE_IN_OWN_PROCESS(RBtreeLifecycle);

// Makes a recognisable pointer value out of a number. val(0) is a null pointer, which the trees
// treat as no entry, so tests that derive values from keys add an offset.
void *val(uintptr_t n) { return reinterpret_cast<void *>(n); }

JIX_IDENT *ident(const char *name) { return JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr); }

// Checks the red-black invariants of the subtree under n (no red node with a
// red child, the same number of black nodes on every path) and that its
// in-order keys ascend strictly; returns its black height and collects its
// nodes in order.
template <typename K>
int check_subtree(const JIX_RBTREE *t, const JIX_RBTREE_NODE *n, std::vector<const JIX_RBTREE_NODE *> &out) {
  // The leaves all point to one nil node inside the tree record, so it is recognised by its
  // address. It counts as one black level: a single black node has height 2.
  if (n == &t->nil) return 1;
  if (n->color == JIX_RBTREE_RED) {
    // Reading the children's colour needs no null test, because a missing child is the black nil
    // node.
    EXPECT_EQ(n->left->color, JIX_RBTREE_BLACK) << "red node with a red child";
    EXPECT_EQ(n->right->color, JIX_RBTREE_BLACK) << "red node with a red child";
  }
  // Visiting left subtree, node and right subtree in this order is what makes the collected nodes
  // ascend.
  int lh = check_subtree<K>(t, n->left, out);
  out.push_back(n);
  int rh = check_subtree<K>(t, n->right, out);
  EXPECT_EQ(lh, rh) << "black heights differ";
  return lh + (n->color == JIX_RBTREE_BLACK ? 1 : 0);
}

// The whole tree: both subtrees of the head are red-black trees with black
// roots, keys below the head's on the left and above it on the right, the
// node count matches and the nil node is intact. Returns the larger black height.
template <typename K> int check_tree(const JIX_RBTREE *t) {
  // The head is made with the tree and holds the kind's base key, such as 0 or the empty text. It
  // belongs to neither subtree, so the two sides are checked separately and the head is counted by
  // the + 1.
  std::vector<const JIX_RBTREE_NODE *> left, right;
  EXPECT_EQ(t->head->left->color, JIX_RBTREE_BLACK);
  EXPECT_EQ(t->head->right->color, JIX_RBTREE_BLACK);
  int hl = check_subtree<K>(t, t->head->left, left);
  int hr = check_subtree<K>(t, t->head->right, right);
  EXPECT_EQ(t->nil.color, JIX_RBTREE_BLACK);
  EXPECT_EQ(t->nil.left, &t->nil);
  EXPECT_EQ(t->nil.right, &t->nil);
  EXPECT_EQ(static_cast<JIX_MEMINT>(left.size() + right.size() + 1), t->n_nodes);
  // Joining the left side, the head and the right side gives one sequence, so the comparison of
  // neighbours also covers both borders with the head.
  std::vector<const JIX_RBTREE_NODE *> all = left;
  all.push_back(t->head);
  all.insert(all.end(), right.begin(), right.end());
  JIX_MEMINT entries = 0;
  for (size_t i = 0; i < all.size(); i++) {
    // A node with a null value counts as a node but not as an entry, which is why the two totals
    // are checked separately.
    if (all[i]->value) entries++;
    if (i == 0) continue;
    auto a = K::get(all[i - 1]->key), b = K::get(all[i]->key);
    // Strictly ascending; two NaN keys are unordered (each comes after the other).
    bool unordered = K::cmp(a, b) > 0 && K::cmp(b, a) > 0;
    EXPECT_TRUE(K::cmp(a, b) < 0 || unordered) << "order broken at " << i;
  }
  EXPECT_EQ(entries, t->n_entries);
  return std::max(hl, hr);
}

// Keys of the entries in traversal order.
template <typename K> std::vector<typename K::type> keys_of(const JIX_RBTREE *t) {
  std::vector<typename K::type> keys;
  // Returning true keeps the walk going to the last entry.
  jix::rbtree_walk(t, [&](const JIX_RBTREE_NODE *n) {
    keys.push_back(K::get(n->key));
    return true;
  });
  return keys;
}

// Inserts the ascending keys in a scrambled order, then checks that a
// traversal gives them ascending and that each is found.
template <JIX_RBTREE_KEY Kind> void check_order(std::vector<typename jix::KeyKind<Kind>::type> ascending) {
  using K = jix::KeyKind<Kind>;
  JIX_RBTREE *t = JIX_RBtreeInit("order", Kind, MSG_LONGJMP, nullptr);
  std::vector<size_t> order(ascending.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  // A fixed seed repeats the same scrambled order on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  std::shuffle(order.begin(), order.end(), rng);
  for (size_t i : order) {
    auto key = ascending[i];
    // The value is the position plus one, because position 0 would otherwise store a null value
    // and make no entry.
    ASSERT_EQ(JIX_RBtreeInsert(t, &key, val(i + 1), nullptr, MSG_LONGJMP, nullptr), 1);
  }
  check_tree<K>(t);
  auto got = keys_of<K>(t);
  ASSERT_EQ(got.size(), ascending.size()) << "kind " << Kind;
  for (size_t i = 0; i < got.size(); i++) {
    // The kind's own comparison is used because == on keys that are pointers would compare
    // addresses instead of texts.
    EXPECT_EQ(K::cmp(got[i], ascending[i]), 0) << "kind " << Kind << " position " << i;
    auto key = ascending[i];
    EXPECT_EQ(JIX_RBtreeSearch(t, &key), val(i + 1)) << "kind " << Kind << " position " << i;
  }
  // Freeing takes the tree out of the global list, so the many calls of this helper leave nothing
  // behind there.
  JIX_RBtreeFree(t, nullptr, nullptr);
}

TEST(RBtreeOrder, EveryKindOrdersItsKeys) {
  // 0x7FFFFFFF followed by 0x80000000 holds only for an unsigned comparison; as signed numbers the
  // second would be negative and come first.
  check_order<JIX_RBTREE_KEY_HVID>({1, 2, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu});
  check_order<JIX_RBTREE_KEY_UCHAR>({1, 2, 127, 128, 255});
  check_order<JIX_RBTREE_KEY_INT>({-32768, -1, 0, 1, 32767});
  // The extremes rule out ordering by subtraction: 5 - INT32_MIN does not fit in 32 bits.
  check_order<JIX_RBTREE_KEY_LONG>({INT32_MIN, -5, 0, 5, INT32_MAX});
  check_order<JIX_RBTREE_KEY_FLOAT>({-1e30f, -1.5f, 0.0f, 0.25f, 3e38f});
  check_order<JIX_RBTREE_KEY_DOUBLE>({-1e300, -1e-300, 0.0, 1e-300, 1e300});
  check_order<JIX_RBTREE_KEY_STR>({"", "B", "a", "ab", "b", "\xe9"});  // unsigned bytes: upper case first
  // "Banana" falls between the two lower-case words only when case is ignored; by bytes it would
  // come before "apple".
  check_order<JIX_RBTREE_KEY_CISTR>({"", "apple", "Banana", "cherry"});
  check_order<JIX_RBTREE_KEY_UINT>({0, 1, 0x7FFF, 0x8000, 0xFFFF});
  check_order<JIX_RBTREE_KEY_ULONG>({0, 1, 0x80000000u, 0xFFFFFFFFu});
  // Keys of 1 << 40 lose all their set bits when cut to 32 bits and would then equal 0.
  check_order<JIX_RBTREE_KEY_LONG64>({INT64_MIN, -(int64_t(1) << 40), 0, int64_t(1) << 40, INT64_MAX});
  check_order<JIX_RBTREE_KEY_ULONG64>({0, 1, uint64_t(1) << 63, UINT64_MAX});
  check_order<JIX_RBTREE_KEY_PRO_OFFSET>({0, 4, 100000, 0xFFFFFFFFu});
}

TEST(RBtreeOrder, IdentifiersOrderByNameNotByAddress) {
  // Interned from the last name to the first, so that their addresses do not
  // follow the order of their names.
  std::vector<JIX_IDENT *> ids = {ident("ZETA"),    ident("MU"),    ident("BETA"),
                                  ident("ALPHA_2"), ident("ALPHA"), ident("AB")};
  // The expected order reverses the interning order. A name that is the beginning of another comes
  // first: AB, ALPHA, ALPHA_2.
  check_order<JIX_RBTREE_KEY_IDENT>({ids[5], ids[4], ids[3], ids[2], ids[1], ids[0]});
}

TEST(RBtreeOrder, StringDescriptorsCompareTheirTexts) {
  char owned_b[] = "b";
  JIX_STRING empty_other = {0, 1, nullptr};  // slen 0: empty, whatever stype says
  JIX_STRING a = {1, 0, const_cast<char *>("a")};
  JIX_STRING ab = {2, 0, const_cast<char *>("ab")};
  JIX_STRING b = {1, 1, owned_b};
  JIX_STRING high = {1, 0, const_cast<char *>("\xff")};
  // The order goes byte by byte and not by length, so "ab" precedes "b"; the byte 0xff comes last
  // because bytes compare as unsigned.
  check_order<JIX_RBTREE_KEY_STRING>({&empty_other, &a, &ab, &b, &high});

  // Every empty descriptor is the head's base key: it lives in the head.
  JIX_RBTREE *t = JIX_RBtreeInit("strings", JIX_RBTREE_KEY_STRING, MSG_LONGJMP, nullptr);
  ASSERT_EQ(JIX_RBtreeInsert_STRING(t, &empty_other, val(1), nullptr, MSG_LONGJMP, nullptr), 1);
  // The insertion used the head that the tree already had, so there is still one node but now one
  // entry.
  EXPECT_EQ(t->n_nodes, 1);
  EXPECT_EQ(t->n_entries, 1);
  // This empty descriptor differs from the inserted one in its stype, yet must find the same
  // value.
  JIX_STRING empty_null = {0, 0, nullptr};
  EXPECT_EQ(JIX_RBtreeSearch_STRING(t, &empty_null), val(1));
  // A different descriptor at a different address: only equal text can make this search succeed.
  JIX_STRING a_copy = {1, 0, const_cast<char *>("a")};
  JIX_RBtreeInsert_STRING(t, &a, val(2), nullptr, MSG_LONGJMP, nullptr);
  EXPECT_EQ(JIX_RBtreeSearch_STRING(t, &a_copy), val(2));
}

TEST(RBtreeOrder, CaseInsensitiveTextsFindEachOther) {
  JIX_RBTREE *t = JIX_RBtreeInit("paths", JIX_RBTREE_KEY_CISTR, MSG_LONGJMP, nullptr);
  // Starts as a value that was never inserted, so the null seen below proves that the call wrote
  // it.
  void *old = val(99);
  JIX_RBtreeInsert_CISTR(t, "C:\\Lib\\Plot.pro", val(1), &old, MSG_LONGJMP, nullptr);
  EXPECT_EQ(old, nullptr);
  EXPECT_EQ(JIX_RBtreeSearch_CISTR(t, "c:\\lib\\PLOT.PRO"), val(1));
  JIX_RBtreeInsert_CISTR(t, "C:\\LIB\\PLOT.PRO", val(2), &old, MSG_LONGJMP, nullptr);
  EXPECT_EQ(old, val(1));
  // The second spelling replaced the value under the first one: the nodes are the head and a
  // single path.
  EXPECT_EQ(t->n_nodes, 2);
  // A case-sensitive tree keeps them apart.
  JIX_RBTREE *s = JIX_RBtreeInit("exact", JIX_RBTREE_KEY_STR, MSG_LONGJMP, nullptr);
  JIX_RBtreeInsert_STR(s, "Plot", val(1), nullptr, MSG_LONGJMP, nullptr);
  EXPECT_EQ(JIX_RBtreeSearch_STR(s, "plot"), nullptr);
  EXPECT_EQ(JIX_RBtreeSearch_STR(s, "Plot"), val(1));
}

TEST(RBtreeOrder, NaNIsNeverEqualAndKeepsNumbersFindable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  JIX_RBTREE *t = JIX_RBtreeInit("reals", JIX_RBTREE_KEY_DOUBLE, MSG_LONGJMP, nullptr);
  // A NaN goes in first so that the numbers have to find their way around it: it ranks above each
  // number, and the numbers go to its left.
  JIX_RBtreeInsert_DOUBLE(t, nan, val(1000), nullptr, MSG_LONGJMP, nullptr);
  for (int i = -200; i <= 200; i++) {
    JIX_RBtreeInsert_DOUBLE(t, i * 0.5, val(static_cast<uintptr_t>(i + 201)), nullptr, MSG_LONGJMP, nullptr);
    // i is a multiple of 50 nine times from -200 to 200, which with the first insertion makes ten
    // NaNs.
    if (i % 50 == 0) JIX_RBtreeInsert_DOUBLE(t, nan, val(2000), nullptr, MSG_LONGJMP, nullptr);
  }
  // Every NaN insertion made a node of its own; a NaN search finds nothing.
  EXPECT_EQ(t->n_nodes, 1 + 400 + 1 + 9);  // head (0.0), 400 other numbers, 10 NaNs
  // A NaN ranks after each key it meets, another NaN included, so the search keeps turning right
  // until it reaches nil.
  EXPECT_EQ(JIX_RBtreeSearch_DOUBLE(t, nan), nullptr);
  for (int i = -200; i <= 200; i++)
    EXPECT_EQ(JIX_RBtreeSearch_DOUBLE(t, i * 0.5), val(static_cast<uintptr_t>(i + 201))) << i;
  check_tree<jix::KeyKind<JIX_RBTREE_KEY_DOUBLE>>(t);
  auto keys = keys_of<jix::KeyKind<JIX_RBTREE_KEY_DOUBLE>>(t);
  // 401 numbers, the 0.0 in the head among them, plus 10 NaNs. The numbers fill positions 0 to
  // 400.
  ASSERT_EQ(keys.size(), 411u);
  EXPECT_EQ(keys[0], -100.0);
  EXPECT_EQ(keys[400], 100.0);
  for (size_t i = 401; i < keys.size(); i++) EXPECT_TRUE(std::isnan(keys[i])) << "NaNs come last";

  JIX_RBTREE *f = JIX_RBtreeInit("floats", JIX_RBTREE_KEY_FLOAT, MSG_LONGJMP, nullptr);
  JIX_RBtreeInsert_FLOAT(f, std::nanf(""), val(1), nullptr, MSG_LONGJMP, nullptr);
  JIX_RBtreeInsert_FLOAT(f, std::nanf(""), val(2), nullptr, MSG_LONGJMP, nullptr);
  // Two NaN nodes and the head; the head has no value, so there are only two entries.
  EXPECT_EQ(f->n_nodes, 3);
  EXPECT_EQ(f->n_entries, 2);
  EXPECT_EQ(JIX_RBtreeSearch_FLOAT(f, std::nanf("")), nullptr);
}

TEST(RBtreeEntries, FreshTreeAndNames) {
  JIX_RBTREE *t = JIX_RBtreeInit(nullptr, JIX_RBTREE_KEY_IDENT, MSG_LONGJMP, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "<UNKNOWN RBtree>");
  EXPECT_EQ(t->n_nodes, 1);
  EXPECT_EQ(t->n_entries, 0);
  EXPECT_EQ(JIX_RBtreeNumEntries(t), 0);
  EXPECT_EQ(jix::rbtree_list(), t);
  JIX_RBTREE *u =
      JIX_RBtreeInit("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd", JIX_RBTREE_KEY_LONG, MSG_LONGJMP, nullptr);
  // The name is cut to its first 30 characters, 26 letters and 4 digits.
  EXPECT_STREQ(u->name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  // New trees go to the front of the global list, so the later tree leads and links to the earlier
  // one.
  EXPECT_EQ(jix::rbtree_list(), u);
  EXPECT_EQ(u->next, t);
}

TEST(RBtreeEntries, NullValuesCountAsNoEntry) {
  JIX_RBTREE *t = JIX_RBtreeInit("longs", JIX_RBTREE_KEY_LONG, MSG_LONGJMP, nullptr);
  // The steps run in order on the same key, and each expects the state left by the one before it.
  struct Step {
    void *value;
    void *expect_old;
    JIX_MEMINT nodes, entries;
  } steps[] = {
      {nullptr, nullptr, 2, 0},  // a node is made even for a null value
      {val(1), nullptr, 2, 1},   // null replaced by a value
      {val(2), val(1), 2, 1},    // value replaced by a value
      {nullptr, val(2), 2, 0},   // removal: the node stays, the entry goes
      {nullptr, nullptr, 2, 0},
  };
  for (const Step &s : steps) {
    // Preset to a value that no step stores, so an old value that was not written would be
    // noticed.
    void *old = val(12345);
    ASSERT_EQ(JIX_RBtreeInsert_LONG(t, 5, s.value, &old, MSG_LONGJMP, nullptr), 1);
    EXPECT_EQ(old, s.expect_old);
    EXPECT_EQ(t->n_nodes, s.nodes);
    EXPECT_EQ(t->n_entries, s.entries);
    EXPECT_EQ(JIX_RBtreeSearch_LONG(t, 5), s.value);
  }
  EXPECT_EQ(JIX_RBtreeSearch_LONG(t, 6), nullptr);
  int visited = 0;
  // The callback never runs here, so the 1 is what a traversal returns when it has nothing to
  // visit.
  EXPECT_EQ(JIX_RBtreeTraverse_LONG(t, &visited, [](JIX_LONG, void *, void *d) { return ++*static_cast<int *>(d); }),
            1);
  EXPECT_EQ(visited, 0) << "entries with null values are not visited";
}

TEST(RBtreeEntries, BaseKeyLivesInTheHead) {
  JIX_RBTREE *t = JIX_RBtreeInit("ints", JIX_RBTREE_KEY_INT, MSG_LONGJMP, nullptr);
  JIX_RBtreeInsert_INT(t, 0, val(100), nullptr, MSG_LONGJMP, nullptr);
  EXPECT_EQ(t->n_nodes, 1);
  EXPECT_EQ(t->n_entries, 1);
  // Adding 50 keeps the values of the negative keys positive: -7 is stored with 43.
  for (JIX_INT k : {3, -3, 7, -7})
    JIX_RBtreeInsert_INT(t, k, val(static_cast<uintptr_t>(k + 50)), nullptr, MSG_LONGJMP, nullptr);
  std::vector<int> seen;
  JIX_RBtreeTraverse_INT(t, &seen, [](JIX_INT k, void *, void *d) {
    static_cast<std::vector<int> *>(d)->push_back(k);
    return 1;
  });
  // The head's key comes between the two sides, at its place in the order, and not first or last.
  EXPECT_EQ(seen, (std::vector<int>{-7, -3, 0, 3, 7}));
}

TEST(RBtreeEntries, SearchByNameFoldsCaseAndAddsNothing) {
  JIX_RBTREE *t = JIX_RBtreeInit("routines", JIX_RBTREE_KEY_IDENT, MSG_LONGJMP, nullptr);
  JIX_RBtreeInsert_ID(t, ident("SIN"), val(1), nullptr, MSG_LONGJMP, nullptr);
  EXPECT_EQ(JIX_RBtreeSearchByName(t, "sin"), val(1));
  EXPECT_EQ(JIX_RBtreeSearch_ID(t, ident("COS")), nullptr);
  EXPECT_EQ(JIX_RBtreeSearchByName(t, "never_interned_name_xyz"), nullptr);
  // The search folds the name before looking it up, so the upper-case spelling is the one that
  // must not have been added.
  EXPECT_EQ(JIX_IdentHash("NEVER_INTERNED_NAME_XYZ", 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr), nullptr);
}

TEST(RBtreeEntries, WrongKeyKindIsAnInternalError) {
  JIX_RBTREE *t = JIX_RBtreeInit("longs", JIX_RBTREE_KEY_LONG, MSG_LONGJMP, nullptr);
  // The typed calls check the tree's key kind and leave by an exception. The node count below
  // shows that the refused insertion changed nothing.
  EXPECT_THROW(JIX_RBtreeInsert_DOUBLE(t, 1.0, val(1), nullptr, MSG_LONGJMP, nullptr), jix::MessageUnwind);
  EXPECT_THROW(JIX_RBtreeSearch_ID(t, ident("X")), jix::MessageUnwind);
  EXPECT_EQ(t->n_nodes, 1);
}

// Passed through the callback's data pointer. The callback stops the traversal once names has
// stop_at elements; a stop_at above the number of entries lets it run to the end.
struct Visit {
  std::vector<std::string> names;
  size_t stop_at;
};

TEST(RBtreeTraverse, StopsAtOnceWhenTheCallbackSaysSo) {
  JIX_RBTREE *t = JIX_RBtreeInit("names", JIX_RBTREE_KEY_IDENT, MSG_LONGJMP, nullptr);
  for (const char *n : {"D", "B", "A", "C"}) JIX_RBtreeInsert_ID(t, ident(n), val(1), nullptr, MSG_LONGJMP, nullptr);
  auto cb = [](JIX_IDENT *k, void *, void *d) {
    auto *v = static_cast<Visit *>(d);
    v->names.push_back(k->name);
    // Any result but 0 continues. 7 is used so that the returned value can be told from the 1 of a
    // traversal without visits.
    return v->names.size() == v->stop_at ? 0 : 7;
  };
  Visit two{{}, 2};
  EXPECT_EQ(JIX_RBtreeTraverse_ID(t, &two, cb), 0);
  EXPECT_EQ(two.names, (std::vector<std::string>{"A", "B"}));
  Visit all{{}, 100};
  EXPECT_EQ(JIX_RBtreeTraverse_ID(t, &all, cb), 7) << "the last callback result";
  EXPECT_EQ(all.names, (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST(RBtreeTraverse, HvidAndOffsetKeysComeAsNumbers) {
  JIX_RBTREE *h = JIX_RBtreeInit("heap", JIX_RBTREE_KEY_HVID, MSG_LONGJMP, nullptr);
  for (JIX_HVID k : {9u, 0xFFFFFFF0u, 3u}) JIX_RBtreeInsert_HVID(h, k, val(k), nullptr, MSG_LONGJMP, nullptr);
  std::vector<JIX_HVID> ids;
  JIX_RBtreeTraverse_HVID(h, &ids, [](JIX_HVID k, void *v, void *d) {
    EXPECT_EQ(v, val(k));
    static_cast<std::vector<JIX_HVID> *>(d)->push_back(k);
    return 1;
  });
  // 0xFFFFFFF0 comes last, so the keys reach the callback as unsigned numbers in full width.
  EXPECT_EQ(ids, (std::vector<JIX_HVID>{3, 9, 0xFFFFFFF0u}));
  JIX_RBTREE *o = JIX_RBtreeInit("offsets", JIX_RBTREE_KEY_PRO_OFFSET, MSG_LONGJMP, nullptr);
  for (JIX_PRO_OFFSET k : {40u, 8u}) JIX_RBtreeInsert_PRO_OFFSET(o, k, val(k), nullptr, MSG_LONGJMP, nullptr);
  EXPECT_EQ(JIX_RBtreeSearch_PRO_OFFSET(o, 8), val(8));
  std::vector<JIX_PRO_OFFSET> offs;
  JIX_RBtreeTraverse_PRO_OFFSET(o, &offs, [](JIX_PRO_OFFSET k, void *, void *d) {
    static_cast<std::vector<JIX_PRO_OFFSET> *>(d)->push_back(k);
    return 1;
  });
  EXPECT_EQ(offs, (std::vector<JIX_PRO_OFFSET>{8, 40}));
}

TEST(RBtreeBalance, ManyInsertsKeepTheInvariants) {
  using K = jix::KeyKind<JIX_RBTREE_KEY_LONG>;
  JIX_RBTREE *t = JIX_RBtreeInit("many", JIX_RBTREE_KEY_LONG, MSG_LONGJMP, nullptr);
  std::mt19937 rng(12345);
  // Random keys may repeat. A repeat replaces a value and adds no node, so the list of inserted
  // keys is sorted and made unique before it is compared with the tree.
  std::uniform_int_distribution<JIX_LONG> dist(-100000, 100000);
  std::vector<JIX_LONG> inserted;
  for (int round = 0; round < 20; round++) {
    for (int i = 0; i < 500; i++) {
      JIX_LONG k = dist(rng);
      inserted.push_back(k);
      // The offset keeps each value non-null: the smallest key, -100000, is stored with 100000.
      JIX_RBtreeInsert_LONG(t, k, val(static_cast<uintptr_t>(k + 200000)), nullptr, MSG_LONGJMP, nullptr);
    }
    // Checking after each batch of 500 finds a broken invariant near the insertions that caused
    // it, not just at the end.
    int black_height = check_tree<K>(t);
    // A red-black tree of n nodes is at most 2 log2(n + 1) deep.
    EXPECT_LE(2 * black_height, 2 * static_cast<int>(std::log2(t->n_nodes + 1)) + 2);
  }
  std::sort(inserted.begin(), inserted.end());
  inserted.erase(std::unique(inserted.begin(), inserted.end()), inserted.end());
  EXPECT_EQ(t->n_entries, static_cast<JIX_MEMINT>(inserted.size()));
  for (JIX_LONG k : inserted) ASSERT_EQ(JIX_RBtreeSearch_LONG(t, k), val(static_cast<uintptr_t>(k + 200000)));
  EXPECT_EQ(keys_of<K>(t), inserted);
}

TEST(RBtreeBalance, AscendingAndDescendingRunsOnBothSidesOfTheHead) {
  using K = jix::KeyKind<JIX_RBTREE_KEY_LONG64>;
  JIX_RBTREE *t = JIX_RBtreeInit("runs", JIX_RBTREE_KEY_LONG64, MSG_LONGJMP, nullptr);
  // Positive keys ascend to the right of the head and negative keys descend to its left, so each
  // side grows at its outer end only. Without rebalancing each would become a chain of 3000 nodes.
  for (JIX_LONG64 k = 1; k <= 3000; k++) {
    JIX_RBtreeInsert_LONG64(t, k, val(1), nullptr, MSG_LONGJMP, nullptr);
    JIX_RBtreeInsert_LONG64(t, -k, val(1), nullptr, MSG_LONGJMP, nullptr);
  }
  int black_height = check_tree<K>(t);
  // log2(3001) is about 11.6 and is cut to 11, so the limit is 24.
  EXPECT_LE(black_height, 2 * static_cast<int>(std::log2(3001)) + 2);
  EXPECT_EQ(t->n_nodes, 6001);
}

TEST(RBtreeLifecycle, ClearReleasesChildrenFirstAndTheHeadLast) {
  JIX_RBTREE *t = JIX_RBtreeInit("clear", JIX_RBTREE_KEY_INT, MSG_LONGJMP, nullptr);
  for (JIX_INT k : {0, 1, 2, 3, -1})
    JIX_RBtreeInsert_INT(t, k, val(static_cast<uintptr_t>(k + 10)), nullptr, MSG_LONGJMP, nullptr);
  // A sixth key with a null value: its node has to be released, but the callback must not see it.
  JIX_RBtreeInsert_INT(t, 4, nullptr, nullptr, MSG_LONGJMP, nullptr);
  // Read after the insertions, so that the difference below is only what clearing gives back.
  JIX_MEMINT free_before = JIX_LinkNodeFreeLength(&jix::rbtree_node_pool());
  std::vector<uintptr_t> values;
  JIX_RBtreeClear(
      t,
      [](void *v, void *d) { static_cast<std::vector<uintptr_t> *>(d)->push_back(reinterpret_cast<uintptr_t>(v)); },
      &values);
  ASSERT_EQ(values.size(), 5u) << "null values are not passed";
  // Key 0 lives in the head and was stored with 0 + 10.
  EXPECT_EQ(values.back(), 10u) << "the head's value comes last";
  // The nodes of 1, 2, 3, -1 and 4 go back to the pool; the head stays with the tree.
  EXPECT_EQ(JIX_LinkNodeFreeLength(&jix::rbtree_node_pool()), free_before + 5);
  EXPECT_EQ(t->n_nodes, 1);
  EXPECT_EQ(t->n_entries, 0);
  EXPECT_EQ(JIX_RBtreeSearch_INT(t, 0), nullptr);
  EXPECT_EQ(JIX_RBtreeSearch_INT(t, 2), nullptr);
  EXPECT_STREQ(t->name, "clear");
  EXPECT_EQ(jix::rbtree_list(), t) << "a cleared tree stays in the list";
  JIX_RBtreeInsert_INT(t, 2, val(1), nullptr, MSG_LONGJMP, nullptr);
  EXPECT_EQ(t->n_nodes, 2) << "a cleared tree is usable";
}

TEST(RBtreeLifecycle, FreeUnlinksAndReturnsEverything) {
  JIX_RBTREE *a = JIX_RBtreeInit("a", JIX_RBTREE_KEY_ULONG, MSG_LONGJMP, nullptr);
  JIX_RBTREE *b = JIX_RBtreeInit("b", JIX_RBTREE_KEY_ULONG, MSG_LONGJMP, nullptr);
  JIX_RBTREE *c = JIX_RBtreeInit("c", JIX_RBTREE_KEY_ULONG, MSG_LONGJMP, nullptr);
  JIX_MEMINT trees_free = JIX_LinkNodeFreeLength(&jix::rbtree_record_pool());
  // Read after the three heads were taken but before the insertions into b.
  JIX_MEMINT nodes_free = JIX_LinkNodeFreeLength(&jix::rbtree_node_pool());
  for (JIX_ULONG k = 1; k <= 10; k++) JIX_RBtreeInsert_ULONG(b, k, val(k), nullptr, MSG_LONGJMP, nullptr);
  JIX_RBtreeInsert_ULONG(b, 0, val(100), nullptr, MSG_LONGJMP, nullptr);
  uintptr_t sum = 0;
  JIX_RBtreeFree(
      b, [](void *v, void *d) { *static_cast<uintptr_t *>(d) += reinterpret_cast<uintptr_t>(v); }, &sum);
  // 1 + 2 + ... + 10 = 55, plus 100 from the head.
  EXPECT_EQ(sum, 155u) << "every value, the head's included";
  EXPECT_EQ(JIX_LinkNodeFreeLength(&jix::rbtree_record_pool()), trees_free + 1);
  // The ten inserted nodes were taken and returned after the reading, so they cancel out; the one
  // extra node is the head of b.
  EXPECT_EQ(JIX_LinkNodeFreeLength(&jix::rbtree_node_pool()), nodes_free + 1);
  EXPECT_EQ(jix::rbtree_list(), c);
  // The list was c, b, a. Freeing the middle tree must join its neighbours, and freeing c
  // afterwards covers the front of the list.
  EXPECT_EQ(c->next, a);
  JIX_RBtreeFree(c, nullptr, nullptr);
  EXPECT_EQ(jix::rbtree_list(), a);
}

TEST(RBtreeLifecycle, EnsureFullTopsUpBothPools) {
  // Making a tree takes one record and one node, so both pools are below their full size when the
  // top-up runs.
  JIX_RBtreeInit("one", JIX_RBTREE_KEY_LONG, MSG_LONGJMP, nullptr);
  JIX_RBtreeEnsureFull(0, nullptr, nullptr);
  EXPECT_EQ(JIX_LinkNodeFreeLength(&jix::rbtree_record_pool()), 25);
  EXPECT_EQ(JIX_LinkNodeFreeLength(&jix::rbtree_node_pool()), 250);
  JIX_RBtreeEnsureFull(0, nullptr, nullptr);
  EXPECT_EQ(JIX_LinkNodeFreeLength(&jix::rbtree_record_pool()), 25) << "a full pool gets nothing more";
}

TEST(RBtreeBuiltin, InitAllMakesTheRegistriesOnce) {
  JIX_RBtreeInitAll();
  // The rows come from the same list macro that names the registries, so their order, names and
  // key kinds follow that list.
  struct Row {
    jix::BuiltinTree id;
    const char *name;
    JIX_RBTREE_KEY kind;
  } rows[] = {
#define ROW(id, name, kind) {jix::BuiltinTree::id, name, kind},
      JIX_RBTREE_BUILTIN_LIST(ROW)
#undef ROW
  };
  // The loop below starts at the fixed index 32, so a change in the length of the list has to stop
  // the test here first.
  ASSERT_EQ(sizeof rows / sizeof rows[0], 33u);
  // The list is newest first, so it holds the registries in reverse order.
  JIX_RBTREE *t = jix::rbtree_list();
  for (int i = 32; i >= 0; i--, t = t->next) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, jix::builtin_tree(rows[i].id));
    EXPECT_STREQ(t->name, rows[i].name);
    EXPECT_EQ(t->kind, rows[i].kind);
    EXPECT_EQ(t->n_nodes, 1);
  }
  // After the 33 registries the list ends: nothing else was made before them, which holds only in
  // a process of its own.
  EXPECT_EQ(t, nullptr);
  JIX_RBtreeInitAll();
  // A second call that made new trees would have put one at the front of the list.
  EXPECT_EQ(jix::rbtree_list(), jix::builtin_tree(jix::BuiltinTree::SystemVariables));
  EXPECT_STREQ(jix::builtin_tree(jix::BuiltinTree::PathSegmentFiles)->name, "!PATH segment files");
}

TEST(RBtreeKeyVector, EmptyTreesGiveAScalarZero) {
  JIX_RBTREE *ids = JIX_RBtreeInit("ids", JIX_RBTREE_KEY_IDENT, MSG_LONGJMP, nullptr);
  JIX_VPTR v = JIX_RBtreeKeyVector(ids);
  EXPECT_EQ(v->type, JIX_TYP_STRING);
  // The result is a plain scalar holding an empty string, not an array with no elements.
  EXPECT_EQ(v->flags & JIX_VAR_ARRAY, 0);
  EXPECT_EQ(v->value.str.slen, 0);
  // The returned variable is a temporary that the caller has to release, and v is about to be
  // reused.
  JIX_Deltmp(v);
  JIX_RBTREE *hv = JIX_RBtreeInit("hv", JIX_RBTREE_KEY_HVID, MSG_LONGJMP, nullptr);
  JIX_RBtreeInsert_HVID(hv, 5, nullptr, nullptr, MSG_LONGJMP, nullptr);  // a node, no entry
  v = JIX_RBtreeKeyVector(hv);
  EXPECT_EQ(v->type, JIX_TYP_ULONG);
  EXPECT_EQ(v->value.ul, 0u);
  JIX_Deltmp(v);
}

// Captures the terminal output, a line end written as "\n".
std::string g_out;
// Output arrives in pieces with a length, so a listed line may be built from several calls before
// the flag ends it.
void capture(int flags, char *buf, int n) {
  g_out.append(buf, static_cast<size_t>(n));
  if (flags & JIX_TOUT_F_NLPOST) g_out += '\n';
}

// Diverts terminal output into g_out for the length of one test. Each test starts with an empty
// string and clears it by hand between listings.
class RBtreeHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    g_out.clear();
    JIX_ToutPush(capture);
    JIX_ToutMoreReset();
  }
  // Runs even when a test stops at a fatal assertion, so the diversion does not reach the next
  // test.
  void TearDown() override { JIX_ToutPop(); }
};

TEST_F(RBtreeHelp, HeaderAndBriefLine) {
  JIX_RBTREE *t = JIX_RBtreeInit("Mine", JIX_RBTREE_KEY_IDENT, MSG_LONGJMP, nullptr);
  JIX_RBtreeHelpInternal(t, 1);
  EXPECT_EQ(g_out, "  Mine (identifier keys, 1 nodes, 0 entries)\n");
  g_out.clear();
  JIX_RBtreeInit("Other", JIX_RBTREE_KEY_LONG, MSG_LONGJMP, nullptr);
  JIX_RBtreeInsert_ID(t, ident("K"), val(1), nullptr, MSG_LONGJMP, nullptr);
  // The pattern "mi*" finds "Mine", so patterns ignore case; "Other" is counted in the totals but
  // not listed.
  JIX_RBtreeHelp(0, nullptr, "mi*", 1);
  JIX_MEMINT pool = jix::rbtree_node_pool().n_nodes;
  // The trees come in blocks of 25, which leaves 25 - 2 = 23. Three nodes are in use: two heads
  // and the one for K.
  std::string expect =
      "Red/Black Trees:\n    # Trees Free     : 23\n    # Trees Allocated: 2\n"
      "    # Nodes Free     : " +
      std::to_string(pool - 3) +
      "\n    # Nodes Allocated: 3\n\n"
      "  Mine (identifier keys, 2 nodes, 1 entries)\n";
  EXPECT_EQ(g_out, expect);
}

TEST_F(RBtreeHelp, ArgumentsSelectTreesByExactName) {
  // The two names differ only in case, so a comparison that ignored case would list both.
  JIX_RBtreeInit("Alpha", JIX_RBTREE_KEY_LONG, MSG_LONGJMP, nullptr);
  JIX_RBtreeInit("alpha", JIX_RBTREE_KEY_LONG, MSG_LONGJMP, nullptr);
  JIX_VARIABLE arg{};
  arg.type = JIX_TYP_STRING;
  JIX_StrStoreStatic(&arg.value.str, 0, "Alpha", -1);
  JIX_VPTR argv[] = {&arg};
  JIX_RBtreeHelp(1, argv, nullptr, 1);
  EXPECT_NE(g_out.find("  Alpha (JIX_LONG keys"), std::string::npos) << g_out;
  EXPECT_EQ(g_out.find("  alpha ("), std::string::npos) << g_out;
}

TEST_F(RBtreeHelp, KeysInNameColumns) {
  JIX_RBTREE *t = JIX_RBtreeInit("Names", JIX_RBTREE_KEY_IDENT, MSG_LONGJMP, nullptr);
  // HIDDEN is stored with a null value: with the head there are 5 nodes but 3 entries, and the
  // listing leaves the name out.
  for (const char *n : {"B", "A", "HIDDEN", "LONGER_NAME"})
    JIX_RBtreeInsert_ID(t, ident(n), std::strcmp(n, "HIDDEN") ? val(1) : nullptr, nullptr, MSG_LONGJMP, nullptr);
  JIX_RBtreeHelpInternal(t, 0);
  // Gap 4 at column 0, then up to the next multiple of 12.
  EXPECT_EQ(g_out, "  Names (identifier keys, 5 nodes, 3 entries)\n    A" + std::string(7, ' ') + "B" +
                       std::string(11, ' ') + "LONGER_NAME\n\n");
}

TEST_F(RBtreeHelp, NumbersUseTheirTypesDefaultFormat) {
  JIX_RBTREE *t = JIX_RBtreeInit("Big", JIX_RBTREE_KEY_LONG64, MSG_LONGJMP, nullptr);
  JIX_RBtreeInsert_LONG64(t, JIX_LONG64(1) << 40, val(1), nullptr, MSG_LONGJMP, nullptr);
  JIX_RBtreeHelpInternal(t, 0);
  // The 13 digits are padded with 9 spaces to a width of 22, after the usual gap of 4.
  EXPECT_EQ(g_out, "  Big (JIX_LONG64 keys, 2 nodes, 1 entries)\n    " + std::string(9, ' ') + "1099511627776\n\n");
  g_out.clear();
  JIX_RBTREE *b = JIX_RBtreeInit("Bytes", JIX_RBTREE_KEY_UCHAR, MSG_LONGJMP, nullptr);
  JIX_RBtreeInsert_UCHAR(b, 255, val(1), nullptr, MSG_LONGJMP, nullptr);
  JIX_RBtreeInsert_UCHAR(b, 7, val(1), nullptr, MSG_LONGJMP, nullptr);
  JIX_RBtreeHelpInternal(b, 0);
  // Each number is 4 wide. The 7 ends at column 8, 4 spaces lead to the stop at 12, and 255
  // follows with its own space of padding.
  EXPECT_EQ(g_out, "  Bytes (UCHAR keys, 3 nodes, 2 entries)\n       7     255\n\n");
}

TEST_F(RBtreeHelp, ColumnsWrapBeforeTheRightMargin) {
  // 80 columns (no terminal): items may reach column 70.
  int32_t column = 0;
  std::string name(20, 'N');
  // The column carries the position from call to call. An item that ends exactly on a multiple of
  // 12 still gets a gap: from 24 the next one starts at 36.
  for (int i = 0; i < 4; i++) JIX_HelpPrintStringColumn(name.data(), nullptr, &column);
  // 4+20, then 12+20 = 56, then 4+20 = 80 would pass 70: new line.
  EXPECT_EQ(column, 56);
  EXPECT_EQ(g_out, "    " + name + std::string(12, ' ') + name + "\n    " + name + std::string(12, ' ') + name);
  g_out.clear();
  column = 0;
  std::string wide(90, 'W');
  // 4 + 90 = 94 is past the margin, but a new line is started only when something already stands
  // on the current one.
  JIX_HelpPrintStringColumn(wide.data(), nullptr, &column);
  EXPECT_EQ(g_out, "    " + wide) << "a wide first item starts no empty line";
  // The column left by the wide item is past the margin, so even a one-letter name moves to a new
  // line.
  EXPECT_EQ(JIX_HelpPrintNameColumn(ident("X"), nullptr, &column), 1);
  EXPECT_EQ(g_out, "    " + wide + "\n    X");
}

}  // namespace
