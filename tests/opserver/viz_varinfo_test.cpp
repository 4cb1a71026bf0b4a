// The client's variable-information cache fed by a scripted server: the
// answers of responses 10, 11 and 12 are written as exact octets into a
// pipe and the cache must then hold the complete trees with the change
// flags of the last answer; hostile answers fail without harm.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "jix_viz.h"
#include "viz_core.hpp"
#include "viz_varinfo.hpp"

namespace {

// Builds the octets of an answer.
struct Wire {
  std::string b;
  Wire &u8(unsigned v) {
    b.push_back(static_cast<char>(v));
    return *this;
  }
  Wire &i32(int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  Wire &u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
  }
  Wire &str(const std::string &s) {
    u64(s.size());
    b += s;
    return *this;
  }
  // The value part of a record.
  struct Val {
    uint64_t ref = 0;
    UCHAR type = JIX_TYP_LONG;
    UCHAR attr = 0;
    std::string value;
    std::vector<int64_t> pos;  // display position
    int dims = 0;
    std::string qualifier;  // sent with attribute 0x4
    std::string disp_idx;   // sent when dims != 0 and not a structure
  };
  // A record; kids >= 0 sends the child part (flag 0x2 must be given).
  Wire &rec(const std::string &name, unsigned flags, const Val *v = nullptr, int32_t kids = -1) {
    str(name).u8(flags);
    if (flags & JIX_VIZ_VI_VALUE) {
      u8(static_cast<unsigned>(v->dims) | (v->pos.empty() ? 0u : JIX_VIZ_VI_DISPPOS));
      for (int64_t p : v->pos) u64(static_cast<uint64_t>(p));
      u64(v->ref).u8(v->type).u8(v->attr);
      if (v->attr & JIX_VIZ_VA_QUALIFIER) str(v->qualifier);
      str(v->value);
      if (v->dims != 0 && v->type != JIX_TYP_STRUCT) str(v->disp_idx);
    }
    if (flags & JIX_VIZ_VI_CHILDREN) i32(kids);
    return *this;
  }
  // A scalar LONG record with its value part.
  Wire &scalar(const std::string &name, const std::string &value, uint64_t ref = 1) {
    Val v;
    v.ref = ref;
    v.value = value;
    return rec(name, JIX_VIZ_VI_VALUE, &v);
  }
  // Header of a changed list answer.
  Wire &list(int32_t count, unsigned reset = 0) { return u8(1).i32(count).u8(reset); }
  // A level record.
  Wire &level(int32_t number, unsigned flags, const std::string &routine = "", unsigned pos_flags = 0,
              const std::string &file = "", int32_t line = 0, int32_t vars = 0) {
    i32(number).u8(flags);
    if (flags & JIX_VIZ_LV_ROUTINE) str(routine);
    if (flags & JIX_VIZ_LV_POSITION) {
      u8(pos_flags);
      if (pos_flags & JIX_VIZ_POS_FILE) str(file);
      if (pos_flags & JIX_VIZ_POS_LINE) i32(line);
    }
    if (flags & JIX_VIZ_LV_VARS) i32(vars);
    return *this;
  }
};

class VizCache : public testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    r_ = fds[0];
    w_ = fds[1];
    viz_caches_init(&c_);
  }
  void TearDown() override {
    viz_caches_free(&c_);
    close(r_);
    if (w_ >= 0) close(w_);
  }
  void send(const Wire &w) { ASSERT_EQ(write(w_, w.b.data(), w.b.size()), static_cast<ssize_t>(w.b.size())); }
  // Sends an answer and a marker octet behind it, reads the answer of code
  // (11 or 12) into list and checks that exactly the answer was consumed.
  int global(int code, const Wire &w, JIX_VIZ_VARINFO_LIST *list, JIX_VIZ_ERROR *e, bool check_step = true) {
    Wire with = w;
    with.u8(0xA5);
    send(with);
    const int ok = viz_read_varinfo_global(r_, &c_, code, list, e);
    if (check_step) expect_in_step();
    return ok;
  }
  int stack(const Wire &w, JIX_VIZ_STACK_INFO *info, JIX_VIZ_ERROR *e) {
    Wire with = w;
    with.u8(0xA5);
    send(with);
    const int ok = viz_read_stack_info(r_, &c_, info, e);
    expect_in_step();
    return ok;
  }
  void expect_in_step() {
    UCHAR marker = 0;
    EXPECT_EQ(viz_read_u8(r_, &marker, nullptr), 1);
    EXPECT_EQ(marker, 0xA5) << "the answer was not consumed exactly";
  }
  // All nodes of a list as (name, flags), depth first.
  static std::string shape(const JIX_VIZ_VARINFO *n) {
    std::string s;
    for (; n; n = n->next) {
      s.append(n->name).append(1, ':').append(std::to_string(n->flags));
      if (n->child) s.append(1, '{').append(shape(n->child)).append(1, '}');
      if (n->next) s.append(1, ' ');
    }
    return s;
  }
  int r_ = -1, w_ = -1;
  JIX_VIZ_CACHES c_;
};

// ---- Pools ------------------------------------------------------------------

TEST(VizPool, ChunksFreeListAndClearedRecords) {
  JIX_VIZ_POOL pool;
  JIX_VIZPoolInit(&pool, 24, 4);
  std::vector<void *> recs;
  for (int i = 0; i < 5; ++i) {
    void *r = JIX_VIZPoolAlloc(&pool, nullptr);
    ASSERT_NE(r, nullptr);
    std::memset(r, 0xFF, 24);
    recs.push_back(r);
  }
  EXPECT_EQ(pool.n_free, 3u);  // two chunks of four
  JIX_VIZPoolFree(&pool, recs[2]);
  EXPECT_EQ(pool.n_free, 4u);
  auto *again = static_cast<unsigned char *>(JIX_VIZPoolAlloc(&pool, nullptr));
  EXPECT_EQ(again, recs[2]);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(again[i], 0) << i;
  JIX_VIZPoolFreeAll(&pool);
  EXPECT_EQ(pool.n_free, 0u);
  EXPECT_EQ(pool.chunks, nullptr);
  // The pool can be used again after FreeAll.
  EXPECT_NE(JIX_VIZPoolAlloc(&pool, nullptr), nullptr);
  JIX_VIZPoolFreeAll(&pool);

  JIX_VIZ_POOL unusable{};
  JIX_VIZ_ERROR e{};
  EXPECT_EQ(JIX_VIZPoolAlloc(&unusable, &e), nullptr);
  EXPECT_EQ(e.code, JIX_VIZ_ERR_NOMEM);
}

// ---- Variable lists ---------------------------------------------------------

// The first answer of the system-variable list used by several tests: a
// scalar, and a structure whose fields are a 4 x 5 array with a display
// position and a string.
Wire first_sysv() {
  Wire w;
  w.list(2);
  w.scalar("!A", "LONG = 5", 11);
  Wire::Val s;
  s.ref = 12;
  s.type = JIX_TYP_STRUCT;
  s.attr = JIX_VIZ_VA_QUALIFIER | JIX_VIZ_VA_READONLY;
  s.qualifier = "!BSTRUCT";
  s.value = "STRUCT = -> !BSTRUCT Array[1]";
  w.rec("!B", 0x7, &s, 2);
  Wire::Val x;
  x.ref = 13;
  x.type = JIX_TYP_FLOAT;
  x.dims = 2;
  x.pos = {2, 3};
  x.attr = JIX_VIZ_VA_ARRAY | JIX_VIZ_VA_READONLY;
  x.value = "FLOAT = Array[4, 5]";
  x.disp_idx = "FLOAT = 1.50000";
  w.rec("X", 0x1, &x);
  Wire::Val y;
  y.ref = 14;
  y.type = JIX_TYP_STRING;
  y.value = std::string(300, 'q');  // a scalar string comes whole
  w.rec("Y", 0x1, &y);
  return w;
}

TEST_F(VizCache, FirstAnswerInsertsEverything) {
  JIX_VIZ_VARINFO_LIST list{};
  JIX_VIZ_ERROR e{};
  ASSERT_EQ(global(11, first_sysv(), &list, &e), 1) << e.code;
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.reset, 0);
  EXPECT_EQ(list.changed, 1);
  EXPECT_EQ(shape(list.list), "!A:1 !B:7{X:1 Y:1}");
  const JIX_VIZ_VARINFO *a = list.list;
  EXPECT_EQ(a->ref, 11u);
  EXPECT_EQ(a->type, JIX_TYP_LONG);
  EXPECT_STREQ(a->value, "LONG = 5");
  EXPECT_EQ(a->disp_idx, nullptr);
  EXPECT_EQ(a->qualifier, nullptr);
  const JIX_VIZ_VARINFO *b = a->next;
  EXPECT_EQ(b->n_child, 2);
  EXPECT_STREQ(b->qualifier, "!BSTRUCT");
  EXPECT_EQ(b->attr, JIX_VIZ_VA_QUALIFIER | JIX_VIZ_VA_READONLY);
  EXPECT_EQ(b->disp_idx, nullptr);  // a structure has no element text
  const JIX_VIZ_VARINFO *x = b->child;
  EXPECT_EQ(x->n_dim, 2);
  ASSERT_NE(x->disp_pos, nullptr);
  EXPECT_EQ(x->disp_pos[0], 2);
  EXPECT_EQ(x->disp_pos[1], 3);
  EXPECT_STREQ(x->disp_idx, "FLOAT = 1.50000");
  EXPECT_EQ(std::string(x->next->value), std::string(300, 'q'));
  char idx[JIX_VIZ_DISPIDX_FMT_SIZE];
  JIX_VIZFormatDisplayIndex(x, idx);
  EXPECT_STREQ(idx, "[ 2, 3 ]");
}

TEST_F(VizCache, UnchangedAnswersKeepTheListWithFlagsCleared) {
  JIX_VIZ_VARINFO_LIST list{};
  JIX_VIZ_ERROR e{};
  ASSERT_EQ(global(11, first_sysv(), &list, &e), 1);
  const JIX_VIZ_VARINFO *first = list.list;
  for (int i = 0; i < 2; ++i) {
    JIX_VIZ_VARINFO_LIST again{};
    ASSERT_EQ(global(11, Wire().u8(0), &again, &e), 1);
    EXPECT_EQ(again.list, first);
    EXPECT_EQ(again.count, 2);
    EXPECT_EQ(again.changed, 0);
    EXPECT_EQ(again.reset, 0);
    EXPECT_EQ(shape(again.list), "!A:0 !B:0{X:0 Y:0}");
  }
  // The heap list is a cache of its own.
  JIX_VIZ_VARINFO_LIST heap{};
  ASSERT_EQ(global(12, Wire().u8(0), &heap, &e), 1);
  EXPECT_EQ(heap.count, 0);
  EXPECT_EQ(heap.list, nullptr);
}

TEST_F(VizCache, OnlyTheChangedNodeCarriesFlags) {
  JIX_VIZ_VARINFO_LIST list{};
  JIX_VIZ_ERROR e{};
  ASSERT_EQ(global(11, first_sysv(), &list, &e), 1);
  const JIX_VIZ_VARINFO *b = list.list->next, *x = b->child, *y = x->next;

  Wire w;
  w.list(2).scalar("!A", "LONG = 6", 11).rec("!B", 0);
  ASSERT_EQ(global(11, w, &list, &e), 1);
  EXPECT_EQ(list.changed, 1);
  EXPECT_EQ(shape(list.list), "!A:1 !B:0{X:0 Y:0}");
  EXPECT_STREQ(list.list->value, "LONG = 6");
  EXPECT_EQ(list.list->next, b);  // the unchanged nodes stay

  // A field that changed: the structure comes with 0x2 and one record per
  // field, the changed one with its value part.
  Wire::Val nv;
  nv.ref = 14;
  nv.type = JIX_TYP_STRING;
  nv.value = "new";
  Wire f;
  f.list(2).rec("!A", 0).rec("!B", JIX_VIZ_VI_CHILDREN, nullptr, 2).rec("X", 0).rec("Y", 1, &nv);
  ASSERT_EQ(global(11, f, &list, &e), 1);
  EXPECT_EQ(shape(list.list), "!A:0 !B:2{X:0 Y:1}");
  EXPECT_EQ(b->child, x);
  EXPECT_EQ(x->next, y);
  EXPECT_STREQ(y->value, "new");
  EXPECT_STREQ(x->disp_idx, "FLOAT = 1.50000");  // untouched fields keep their parts

  // Nothing changed, but the answer still lists every name: changed is 0.
  Wire same;
  same.list(2).rec("!A", 0).rec("!B", 0);
  ASSERT_EQ(global(11, same, &list, &e), 1);
  EXPECT_EQ(list.changed, 0);
  EXPECT_EQ(shape(list.list), "!A:0 !B:0{X:0 Y:0}");
}

TEST_F(VizCache, NewChildrenReplaceTheOldOnes) {
  JIX_VIZ_VARINFO_LIST list{};
  JIX_VIZ_ERROR e{};
  Wire::Val p;
  p.ref = 20;
  p.type = JIX_TYP_PTR;
  p.value = "POINTER = <PtrHeapVar1>";
  Wire w;
  w.list(1).rec("P", 0x7, &p, 1).scalar("<PtrHeapVar1>", "LONG = 1", 21);
  ASSERT_EQ(global(11, w, &list, &e), 1);
  EXPECT_EQ(shape(list.list), "P:7{<PtrHeapVar1>:1}");

  p.value = "POINTER = <PtrHeapVar2>";
  Wire again;
  again.list(1).rec("P", 0x7, &p, 1).scalar("<PtrHeapVar2>", "LONG = 2", 22);
  ASSERT_EQ(global(11, again, &list, &e), 1);
  EXPECT_EQ(shape(list.list), "P:7{<PtrHeapVar2>:1}");
  EXPECT_STREQ(list.list->child->value, "LONG = 2");
  EXPECT_EQ(list.list->child->ref, 22u);
  EXPECT_EQ(list.list->n_child, 1);

  // Pointing at nothing: 0x6 with no children.
  Wire none;
  none.list(1).rec("P", 0x6, nullptr, 0);
  ASSERT_EQ(global(11, none, &list, &e), 1);
  EXPECT_EQ(shape(list.list), "P:6");
  EXPECT_EQ(list.list->n_child, 0);
}

TEST_F(VizCache, InsertBeforeTheCursorAndRemoveWhatSortsBefore) {
  JIX_VIZ_VARINFO_LIST list{};
  JIX_VIZ_ERROR e{};
  Wire w;
  w.list(3).scalar("B", "1").scalar("D", "2").scalar("F", "3");
  ASSERT_EQ(global(11, w, &list, &e), 1);
  const JIX_VIZ_VARINFO *d = list.list->next;
  // A sorts before the cursor B: inserted. B is gone: C sorts after it, so B
  // is removed first. D unchanged. F is gone at the end.
  Wire n;
  n.list(3).scalar("A", "0").scalar("C", "9").rec("D", 0);
  ASSERT_EQ(global(11, n, &list, &e), 1);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.changed, 1);
  EXPECT_EQ(shape(list.list), "A:1 C:1 D:0");
  EXPECT_EQ(list.list->next->next, d);
  EXPECT_STREQ(d->value, "2");
}

TEST_F(VizCache, HeapVariablesMergeByIdentifier) {
  // The server lists heap variables by ascending identifier; 10 sorts before
  // 9 as text, so a merge by name would lose <PtrHeapVar10> when 9 goes.
  JIX_VIZ_VARINFO_LIST list{};
  JIX_VIZ_ERROR e{};
  Wire w;
  w.list(2).scalar("<PtrHeapVar9>", "LONG = 9", 9).scalar("<PtrHeapVar10>", "LONG = 10", 10);
  ASSERT_EQ(global(12, w, &list, &e), 1);
  const JIX_VIZ_VARINFO *ten = list.list->next;
  Wire n;
  n.list(2).rec("<PtrHeapVar10>", 0).scalar("<ObjHeapVar11(IDL_CONTAINER)>", "OBJREF", 11);
  ASSERT_EQ(global(12, n, &list, &e), 1);
  EXPECT_EQ(shape(list.list), "<PtrHeapVar10>:0 <ObjHeapVar11(IDL_CONTAINER)>:1");
  EXPECT_EQ(list.list, ten);
  EXPECT_STREQ(ten->value, "LONG = 10");
  EXPECT_EQ(ten->ref, 10u);
}

TEST_F(VizCache, ResetDropsTheListAndAsksForAFullRefresh) {
  JIX_VIZ_VARINFO_LIST list{};
  JIX_VIZ_ERROR e{};
  ASSERT_EQ(global(11, first_sysv(), &list, &e), 1);
  EXPECT_EQ(c_.sysv.full_refresh, 0);
  ASSERT_EQ(global(11, Wire().list(0, 1), &list, &e), 1);
  EXPECT_EQ(list.reset, 1);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.changed, 1);
  EXPECT_EQ(list.list, nullptr);
  EXPECT_EQ(c_.sysv.full_refresh, 1);
  EXPECT_EQ(c_.sysv.first, nullptr);
}

TEST_F(VizCache, ExhaustedPoolConsumesTheAnswerAndResets) {
  JIX_VIZ_VARINFO_LIST list{};
  JIX_VIZ_ERROR e{};
  ASSERT_EQ(global(11, first_sysv(), &list, &e), 1);
  // No qualifier record can be had any more.
  JIX_VIZPoolFreeAll(&c_.pool_qualifier);
  const size_t size = c_.pool_qualifier.rec_size;
  c_.pool_qualifier.rec_size = 0;
  // The structure's qualifier had come from the pool just emptied.
  c_.sysv.first->next->qualifier = nullptr;
  Wire w = first_sysv();
  ASSERT_EQ(global(11, w, &list, &e), 1);
  EXPECT_EQ(list.reset, 1);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(c_.sysv.full_refresh, 1);
  c_.pool_qualifier.rec_size = size;
}

TEST_F(VizCache, HostileRecordsAreRefused) {
  struct Case {
    const char *name;
    Wire w;
  };
  std::vector<Case> cases;
  {
    Wire w;
    w.list(1).str("A").u8(1).u8(0x80 | 50);  // a display position of 50 subscripts
    for (int i = 0; i < 50; ++i) w.u64(7);
    cases.push_back({"dimension byte 0x80 | 50", w});
  }
  {
    Wire w;
    w.list(1).str("A").u8(1).u8(9);  // nine dimensions without a position
    cases.push_back({"dimension byte 9", w});
  }
  {
    Wire w;
    w.list(1).rec("S", JIX_VIZ_VI_CHILDREN | JIX_VIZ_VI_NEWKIDS, nullptr, -3);
    cases.push_back({"negative child count", w});
  }
  {
    Wire w;
    w.u8(1).i32(-1).u8(0);
    cases.push_back({"negative list count", w});
  }
  {
    Wire w;
    w.list(1).str("A").u8(1).u8(0).u64(1).u8(3).u8(0).u64(~uint64_t{0});
    cases.push_back({"value text of 2^64 - 1 octets", w});
  }
  {
    Wire w;
    w.list(1);
    for (int i = 0; i < 400; ++i) w.rec("N", 0x6, nullptr, 1);  // nests deeper than any answer
    cases.push_back({"endless nesting", w});
  }
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    JIX_VIZ_VARINFO_LIST list{};
    JIX_VIZ_ERROR e{};
    send(c.w);
    EXPECT_EQ(viz_read_varinfo_global(r_, &c_, 11, &list, &e), 0);
    EXPECT_EQ(e.code, JIX_VIZ_ERR_BADPROTOCOL);
    EXPECT_TRUE(JIX_VIZCoreFatalError(&e));
    EXPECT_EQ(c_.sysv.first, nullptr);
    // Start the next case on an empty pipe.
    close(w_);
    char buf[4096];
    while (read(r_, buf, sizeof buf) > 0) {
    }
    close(r_);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    r_ = fds[0];
    w_ = fds[1];
  }
}

TEST_F(VizCache, EndOfPipeInsideAnAnswerIsFatal) {
  Wire w = first_sysv();
  w.b.resize(w.b.size() - 5);
  send(w);
  close(w_);
  w_ = -1;
  JIX_VIZ_VARINFO_LIST list{};
  JIX_VIZ_ERROR e{};
  EXPECT_EQ(viz_read_varinfo_global(r_, &c_, 11, &list, &e), 0);
  EXPECT_EQ(e.code, JIX_VIZ_ERR_EOF);
}

TEST(VizDisplayIndex, Formats) {
  JIX_VIZ_VARINFO n{};
  char buf[JIX_VIZ_DISPIDX_FMT_SIZE];
  std::strcpy(buf, "junk");
  JIX_VIZFormatDisplayIndex(&n, buf);
  EXPECT_STREQ(buf, "");
  n.n_dim = 2;
  JIX_VIZFormatDisplayIndex(&n, buf);
  EXPECT_STREQ(buf, "[ 0, 0 ]");
  int64_t pos[JIX_VIZ_MAX_DIMS] = {2, 3};
  n.disp_pos = pos;
  JIX_VIZFormatDisplayIndex(&n, buf);
  EXPECT_STREQ(buf, "[ 2, 3 ]");
  int64_t big[JIX_VIZ_MAX_DIMS];
  for (int64_t &b : big) b = INT64_MIN;
  n.disp_pos = big;
  n.n_dim = JIX_VIZ_MAX_DIMS;
  JIX_VIZFormatDisplayIndex(&n, buf);
  std::string want = "[ " + std::to_string(INT64_MIN);
  for (int i = 1; i < JIX_VIZ_MAX_DIMS; ++i) want += ", " + std::to_string(INT64_MIN);
  EXPECT_EQ(std::string(buf), want + " ]");
}

// ---- The call stack -----------------------------------------------------------

// Level numbers, index 0 first.
std::vector<int32_t> numbers(const JIX_VIZ_STACK_INFO &info) {
  std::vector<int32_t> out;
  for (int32_t k = 0; k < info.levels; ++k) out.push_back(info.level[k].level);
  return out;
}

TEST_F(VizCache, SkippedFramesLevel) {
  // Depth 10 with 5 levels asked: 10, 9, 8, then the skipped frames, then
  // the main program.
  Wire w;
  w.u8(1).i32(5).i32(10).u8(0);
  w.level(10, 0x7, "F10", JIX_VIZ_POS_FILE | JIX_VIZ_POS_LINE, "/src/f10.pro", 12, 1).scalar("X", "LONG = 1");
  w.level(9, 0x7, "F9", JIX_VIZ_POS_FILE, "/src/f9.pro", 0, 0);
  w.level(8, 0x5, "F8", 0, "", 0, 0);
  w.level(2, 0x5, "<... skipping 5 frames ...>", 0, "", 0, 0);
  w.level(1, 0x7, "$MAIN$", JIX_VIZ_POS_LINE, "", 3, 2).scalar("A", "1").scalar("B", "2");
  JIX_VIZ_STACK_INFO info{};
  JIX_VIZ_ERROR e{};
  ASSERT_EQ(stack(w, &info, &e), 1) << e.code;
  EXPECT_EQ(info.levels, 5);
  EXPECT_EQ(info.depth, 10);
  EXPECT_EQ(info.changed, 1);
  EXPECT_EQ(numbers(info), (std::vector<int32_t>{1, 2, 8, 9, 10}));
  EXPECT_STREQ(info.level[1].routine, "<... skipping 5 frames ...>");
  EXPECT_EQ(info.level[1].n_vars, 0);
  EXPECT_STREQ(info.level[4].routine, "F10");
  EXPECT_STREQ(info.level[4].file, "/src/f10.pro");
  EXPECT_EQ(info.level[4].line, 12);
  EXPECT_EQ(shape(info.level[4].vars), "X:1");
  EXPECT_EQ(shape(info.level[0].vars), "A:1 B:1");
  EXPECT_EQ(info.level[0].line, 3);

  // Unchanged: the same array, flags cleared, depth from the top level.
  JIX_VIZ_STACK_INFO again{};
  ASSERT_EQ(stack(Wire().u8(0), &again, &e), 1);
  EXPECT_EQ(again.level, info.level);
  EXPECT_EQ(again.depth, 10);
  EXPECT_EQ(again.changed, 0);
  for (int32_t k = 0; k < again.levels; ++k) EXPECT_EQ(again.level[k].flags, 0) << k;
  EXPECT_EQ(shape(again.level[0].vars), "A:0 B:0");
}

TEST_F(VizCache, ACallAddsALevelAndTheOthersKeepTheirNodes) {
  JIX_VIZ_STACK_INFO info{};
  JIX_VIZ_ERROR e{};
  Wire w;
  w.u8(1).i32(2).i32(2).u8(0);
  w.level(2, 0x7, "F", JIX_VIZ_POS_FILE | JIX_VIZ_POS_LINE, "/f.pro", 4, 1).scalar("X", "1");
  w.level(1, 0x7, "$MAIN$", 0, "", 0, 1).scalar("A", "1");
  ASSERT_EQ(stack(w, &info, &e), 1);
  const JIX_VIZ_VARINFO *x = info.level[1].vars, *a = info.level[0].vars;

  // All levels asked; G was called from F, whose line moved.
  Wire n;
  n.u8(1).i32(3).i32(3).u8(0);
  n.level(3, 0x7, "G", JIX_VIZ_POS_FILE | JIX_VIZ_POS_LINE, "/g.pro", 1, 1).scalar("Y", "5");
  n.level(2, JIX_VIZ_LV_POSITION, "", JIX_VIZ_POS_LINE, "", 5);
  n.level(1, 0);
  ASSERT_EQ(stack(n, &info, &e), 1);
  EXPECT_EQ(numbers(info), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(info.level[0].vars, a);
  EXPECT_EQ(info.level[1].vars, x);
  EXPECT_EQ(info.level[1].line, 5);
  EXPECT_STREQ(info.level[1].file, "/f.pro");
  EXPECT_EQ(info.level[1].flags, JIX_VIZ_LV_POSITION);
  EXPECT_STREQ(info.level[2].routine, "G");
  EXPECT_EQ(shape(info.level[2].vars), "Y:1");
  EXPECT_EQ(shape(info.level[1].vars), "X:0");

  // A variable made in F: its level comes with 0x4, the new record with 0x1.
  Wire v;
  v.u8(1).i32(3).i32(3).u8(0);
  v.level(3, 0);
  v.level(2, JIX_VIZ_LV_VARS, "", 0, "", 0, 2).rec("X", 0).scalar("Z", "7");
  v.level(1, 0);
  ASSERT_EQ(stack(v, &info, &e), 1);
  EXPECT_EQ(info.level[1].flags, JIX_VIZ_LV_VARS);
  EXPECT_EQ(info.level[1].n_vars, 2);
  EXPECT_EQ(shape(info.level[1].vars), "X:0 Z:1");
  EXPECT_EQ(info.level[1].vars, x);

  // Back from G: the top level goes.
  Wire back;
  back.u8(1).i32(2).i32(2).u8(0);
  back.level(2, 0);
  back.level(1, 0);
  ASSERT_EQ(stack(back, &info, &e), 1);
  EXPECT_EQ(numbers(info), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(info.changed, 1);
}

TEST_F(VizCache, FixedLevelsShiftSoThatFramesKeepTheirNodes) {
  // Five levels of a stack of depth 10, then a call (depth 11): the frames
  // 9 and 10 move down one index and keep their nodes.
  JIX_VIZ_STACK_INFO info{};
  JIX_VIZ_ERROR e{};
  Wire w;
  w.u8(1).i32(5).i32(10).u8(0);
  w.level(10, 0x5, "F10", 0, "", 0, 1).scalar("V10", "10");
  w.level(9, 0x5, "F9", 0, "", 0, 1).scalar("V9", "9");
  w.level(8, 0x5, "F8", 0, "", 0, 1).scalar("V8", "8");
  w.level(2, 0x1, "<... skipping 5 frames ...>");
  w.level(1, 0x5, "$MAIN$", 0, "", 0, 1).scalar("M", "1");
  ASSERT_EQ(stack(w, &info, &e), 1);
  const JIX_VIZ_VARINFO *v9 = info.level[3].vars, *v10 = info.level[4].vars, *m = info.level[0].vars;

  Wire n;
  n.u8(1).i32(5).i32(11).u8(0);
  n.level(11, 0x5, "F11", 0, "", 0, 1).scalar("V11", "11");  // new at index 4
  n.level(10, 0);                                            // index 3
  n.level(9, 0);                                             // index 2
  n.level(2, 0x1, "<... skipping 6 frames ...>");
  n.level(1, 0);
  ASSERT_EQ(stack(n, &info, &e), 1);
  EXPECT_EQ(numbers(info), (std::vector<int32_t>{1, 2, 9, 10, 11}));
  EXPECT_EQ(info.depth, 11);
  EXPECT_EQ(info.level[2].vars, v9);
  EXPECT_EQ(info.level[3].vars, v10);
  EXPECT_EQ(info.level[0].vars, m);
  EXPECT_STREQ(info.level[2].routine, "F9");
  EXPECT_STREQ(info.level[4].routine, "F11");
  EXPECT_STREQ(info.level[1].routine, "<... skipping 6 frames ...>");

  // And back to depth 10: the frames move up again; index 2 is new (F8).
  Wire b;
  b.u8(1).i32(5).i32(10).u8(0);
  b.level(10, 0);  // index 4
  b.level(9, 0);   // index 3
  b.level(8, 0x5, "F8", 0, "", 0, 1).scalar("V8", "8");
  b.level(2, 0x1, "<... skipping 5 frames ...>");
  b.level(1, 0);
  ASSERT_EQ(stack(b, &info, &e), 1);
  EXPECT_EQ(numbers(info), (std::vector<int32_t>{1, 2, 8, 9, 10}));
  EXPECT_EQ(info.level[3].vars, v9);
  EXPECT_EQ(info.level[4].vars, v10);
  EXPECT_STREQ(info.level[4].routine, "F10");
  EXPECT_EQ(shape(info.level[2].vars), "V8:1");
}

TEST_F(VizCache, StackResetAndHostileCounts) {
  JIX_VIZ_STACK_INFO info{};
  JIX_VIZ_ERROR e{};
  Wire w;
  w.u8(1).i32(1).i32(1).u8(0).level(1, 0x5, "$MAIN$", 0, "", 0, 1).scalar("A", "1");
  ASSERT_EQ(stack(w, &info, &e), 1);
  ASSERT_EQ(stack(Wire().u8(1).i32(0).i32(0).u8(1), &info, &e), 1);
  EXPECT_EQ(info.reset, 1);
  EXPECT_EQ(info.levels, 0);
  EXPECT_EQ(info.level, nullptr);
  EXPECT_EQ(c_.stack.full_refresh, 1);
  EXPECT_EQ(c_.stack.n_levels, 0);

  // A negative level count or variable count is refused.
  send(Wire().u8(1).i32(-4).i32(1).u8(0));
  EXPECT_EQ(viz_read_stack_info(r_, &c_, &info, &e), 0);
  EXPECT_EQ(e.code, JIX_VIZ_ERR_BADPROTOCOL);
  e = {};
  send(Wire().u8(1).i32(1).i32(1).u8(0).level(1, 0x4, "", 0, "", 0, -1));
  EXPECT_EQ(viz_read_stack_info(r_, &c_, &info, &e), 0);
  EXPECT_EQ(e.code, JIX_VIZ_ERR_BADPROTOCOL);
}

// New levels arrive from the top down: when a lower one fails, the levels
// read above it go with their variables (the sanitizer build sees a leak
// otherwise), and the cache keeps only what lies below.
TEST_F(VizCache, AFailedLowerLevelFreesTheLevelsReadAboveIt) {
  JIX_VIZ_STACK_INFO info{};
  JIX_VIZ_ERROR e{};
  Wire w;
  w.u8(1).i32(3).i32(3).u8(0).level(3, 0x5, "G", 0, "", 0, 1).scalar("X", "1");
  w.level(2, 0x5, "F", 0, "", 0, 1).scalar("Y", "2");
  w.i32(1);  // the main level's record breaks off here
  send(w);
  close(w_);
  w_ = -1;
  EXPECT_EQ(viz_read_stack_info(r_, &c_, &info, &e), 0);
  EXPECT_EQ(e.code, JIX_VIZ_ERR_EOF);
  EXPECT_EQ(c_.stack.n_levels, 0);
}

}  // namespace
