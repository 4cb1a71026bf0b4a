// The engine's debug snapshot, refreshed by the run loop of a LOCAL session
// whose interpreter runs on a thread of the test process. The records are
// read (and values stored) while the interpreter waits for its next command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "jix_qax_int.hpp"
#include "jix_qax_varinfo.hpp"
#include "support/own_process.hpp"

namespace {

using namespace std::chrono_literals;

std::mutex g_mutex;
std::condition_variable g_cv;
bool g_ready = false;
int g_key = -1;
std::thread g_interp;
std::string g_dir;

void on_ready(int) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_ready = true;
  g_cv.notify_all();
}
void on_tout(int, int, const char *, int) {}

void init(int key, int, char **) {
  QAX_RegServerReady(key, on_ready);
  QAX_ToutPush(key, on_tout);
}

int engine() {
  if (g_key >= 0) return g_key;
  g_key = QAX_Create(init, 0, nullptr);
  g_interp = std::thread([] { QAX_Start(g_key); });
  std::unique_lock<std::mutex> g(g_mutex);
  g_cv.wait_for(g, 20s, [] { return g_ready; });
  return g_key;
}

// Runs a statement and waits for it; the report after it refreshes the
// snapshot.
void run(const std::string &statement) {
  QAX_ExecuteString(engine(), statement.c_str(), QAX_CF_SYNC | QAX_CF_UPDATE);
}

QAX_DEBUG_SNAPSHOT *snap() { return QAX_GetDebugSnapshot(engine()); }

std::string name_of(const QAX_VARINFO *r) {
  return r->heap_kind == 0 && r->u.name ? r->u.name->name : std::string();
}

const QAX_VARINFO *find(const QAX_VARINFO *list, const char *name) {
  for (; list; list = list->next)
    if (name_of(list) == name) return list;
  return nullptr;
}

const QAX_VARINFO *main_var(const char *name) {
  QAX_DEBUG_SNAPSHOT *s = snap();
  if (s->n_frames < 1) return nullptr;
  return find(s->frames[0].records, name);
}

int children(const QAX_VARINFO *r) {
  int n = 0;
  for (const QAX_VARINFO *c = r->child; c; c = c->next) ++n;
  return n;
}

double double_of(const char *name) {
  JIX_VARIABLE *v = QAX_GetVar(engine(), name);
  double d = v && v->type == JIX_TYP_DOUBLE ? v->value.d : v && v->type == JIX_TYP_FLOAT ? v->value.f : -999;
  QAX_Deltmp(engine(), v);
  return d;
}

// A procedure that stops inside itself, in a folder on the search path.
void stop_procedure() {
  if (!g_dir.empty()) return;
  char dir[] = "/tmp/qax_vi_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  g_dir = dir;
  std::ofstream(g_dir + "/vi_inner.pro") << "pro vi_inner, p\n  loc = 5\n  stop\nend\n";
  run("!PATH = '" + g_dir + ":' + !PATH");
}

// ---- Frames ---------------------------------------------------------------------

TEST(QaxVarInfoFrames, NewLocalMarksOnlyItsFrame) {
  engine();
  stop_procedure();
  run("vi_main = 1");
  run("vi_inner, 3");
  QAX_DEBUG_SNAPSHOT *s = snap();
  ASSERT_EQ(s->n_frames, 2);
  EXPECT_EQ(s->frames[0].level, 1);
  EXPECT_EQ(s->frames[1].level, 2);
  ASSERT_NE(s->frames[1].routine, nullptr);
  EXPECT_STREQ(s->frames[1].routine->name, "VI_INNER");
  const QAX_VARINFO *p = find(s->frames[1].records, "P");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->vflags & QAX_VIF_PARAMETER);
  const QAX_VARINFO *loc = find(s->frames[1].records, "LOC");
  ASSERT_NE(loc, nullptr);
  EXPECT_FALSE(loc->vflags & QAX_VIF_PARAMETER);

  run("vi_new_local = 7");
  s = snap();
  ASSERT_EQ(s->n_frames, 2);
  EXPECT_EQ(s->frames[1].mask & QAX_VS_RECORDS, QAX_VS_RECORDS);
  const QAX_VARINFO *fresh = find(s->frames[1].records, "VI_NEW_LOCAL");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->change, QAX_VI_CHANGED);
  EXPECT_EQ(find(s->frames[1].records, "LOC")->change, 0) << "an unchanged record";
  EXPECT_EQ(s->frames[0].mask, 0) << "the main level did not change";
  EXPECT_EQ(s->frames[1].n_vars, 3);
  run("retall");
  EXPECT_EQ(snap()->n_frames, 1);
}

// ---- Records --------------------------------------------------------------------

TEST(QaxVarInfoRecords, PointerChainStopsAtThreeLevels) {
  run("vi_p4 = ptr_new(1) & vi_p3 = ptr_new(vi_p4) & vi_p2 = ptr_new(vi_p3) & vi_p1 = ptr_new(vi_p2)");
  const QAX_VARINFO *r = main_var("VI_P1");
  ASSERT_NE(r, nullptr);
  int levels = 0;
  for (const QAX_VARINFO *c = r->child; c; c = c->child) {
    EXPECT_EQ(c->heap_kind, 1);
    EXPECT_EQ(r->n_children, 1u);
    ++levels;
    r = c;
  }
  EXPECT_EQ(levels, 3);
  EXPECT_EQ(std::string(main_var("VI_P1")->value).rfind("<PtrHeapVar", 0), 0u) << main_var("VI_P1")->value;
  EXPECT_EQ(r->n_children, 0u) << "the fourth target has no record";
  // A refresh with nothing changed leaves the chain unmarked.
  run("vi_chain_sync = 1");
  EXPECT_EQ(main_var("VI_P1")->change, 0);
}

TEST(QaxVarInfoRecords, StructuresAndArraysOfThem) {
  run("vi_s = {vi_tag, a:1L, b:'x', c:[1.0, 2.0]} & vi_s5 = replicate(vi_s, 5) & vi_s1 = replicate(vi_s, 1)");
  const QAX_VARINFO *s = main_var("VI_S");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->n_children, 3u);
  ASSERT_EQ(children(s), 3);
  const char *tags[] = {"A", "B", "C"};
  int i = 0;
  for (const QAX_VARINFO *c = s->child; c; c = c->next, ++i) EXPECT_EQ(name_of(c), tags[i]);
  EXPECT_TRUE(s->child->next->next->vflags & QAX_VIF_MULTI) << "the array tag";
  EXPECT_NE(s->child->next->next->display, nullptr);

  const QAX_VARINFO *s5 = main_var("VI_S5");
  ASSERT_NE(s5, nullptr);
  EXPECT_EQ(s5->n_children, 0u);
  EXPECT_STREQ(s5->value, "-> VI_TAG Array[5]");
  EXPECT_STREQ(s->value, "-> VI_TAG Array[1]");
  EXPECT_STREQ(s->child->value, "           1") << "the tag's value from the structure's data";
  EXPECT_STREQ(s->child->next->value, "'x'");
  EXPECT_STREQ(s->child->next->next->display, "       1.0000000");
  EXPECT_EQ(s5->child, nullptr);
  EXPECT_TRUE(s5->vflags & QAX_VIF_MULTI);
  EXPECT_EQ(s5->display, nullptr) << "a structure has no display value";

  const QAX_VARINFO *s1 = main_var("VI_S1");
  ASSERT_NE(s1, nullptr);
  EXPECT_FALSE(s1->vflags & QAX_VIF_MULTI) << "an array of one structure is no array";
  EXPECT_EQ(s1->n_children, 3u);
}

TEST(QaxVarInfoRecords, StringArrayShowsItsFirstElement) {
  run("vi_sarr = ['vi_first_text', 'vi_second_text']");
  const QAX_VARINFO *r = main_var("VI_SARR");
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->display, nullptr);
  EXPECT_NE(std::strstr(r->display, "vi_first_text"), nullptr) << r->display;
  EXPECT_EQ(std::strstr(r->display, "vi_second_text"), nullptr) << r->display;
  EXPECT_TRUE(r->vflags & QAX_VIF_MULTI);
  EXPECT_STREQ(r->value, "Array[2]");
  EXPECT_EQ(r->n_dim, 1);
  EXPECT_EQ(r->type, JIX_TYP_STRING);
}

// ---- System variables -----------------------------------------------------------

TEST(QaxVarInfoSysvars, VanishedVariableIsRemoved) {
  run("vi_sys_sync = 1");
  QAX_VARINFO_SET &set = snap()->sysvars;
  ASSERT_NE(set.records, nullptr);
  EXPECT_NE(find(set.records, "!PI"), nullptr);
  const int before = set.n_vars;
  // A record of a variable that no longer exists, last in name order.
  JIX_VARIABLE one{};
  one.type = JIX_TYP_LONG;
  one.value.l = 1;
  QAX_VARINFO *gone = QAX_VarInfoCreate(-1, &one, nullptr, &one.value, 0,
                                        JIX_IdentHash("~VI_GONE", 0, 0, MSG_RET, nullptr), nullptr, 0);
  ASSERT_NE(gone, nullptr);
  QAX_VARINFO *last = set.records;
  while (last->next) last = last->next;
  last->next = gone;
  const uint32_t ref = QAX_VarInfoReference(gone);
  ASSERT_NE(ref, 0u);
  run("vi_sys_sync = 2");
  EXPECT_EQ(find(set.records, "~VI_GONE"), nullptr);
  EXPECT_EQ(set.mask & QAX_VS_RECORDS, QAX_VS_RECORDS);
  EXPECT_EQ(snap()->sysvars_present, 1);
  EXPECT_EQ(set.n_vars, before);
  EXPECT_EQ(QAX_VarInfoFromReference(ref), nullptr) << "its reference is retired";
  run("vi_sys_sync = 3");
  EXPECT_EQ(snap()->sysvars.mask, 0) << "nothing changed";
}

// ---- Storing values -------------------------------------------------------------

TEST(QaxVarInfoSetValue, StoresThroughLiveReferencesOnly) {
  engine();
  run("vi_x = 5.0d & vi_st = {a:1L, b:2.5}");
  const QAX_VARINFO *x = main_var("VI_X");
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(x->vflags & QAX_VIF_EDITABLE);
  EXPECT_NE(std::strstr(x->value, "5.0"), nullptr) << x->value;
  EXPECT_EQ(std::strchr(x->value, '\n'), nullptr);
  const uint32_t ref = QAX_VarInfoReference(x);
  ASSERT_NE(ref, 0u);
  EXPECT_EQ(QAX_VarInfoSetValue(ref, "7.5"), 1);
  EXPECT_EQ(double_of("vi_x"), 7.5);

  // A structure's tag, through the queued update command.
  const QAX_VARINFO *st = main_var("VI_ST");
  ASSERT_NE(st, nullptr);
  ASSERT_EQ(st->n_children, 2u);
  QAX_VarUpdateValue(g_key, QAX_VarInfoReference(st->child->next), "4.25");
  run("vi_tag_b = vi_st.b");
  EXPECT_EQ(double_of("vi_tag_b"), 4.25);

  // A read-only variable: accepted, nothing changes.
  const QAX_VARINFO *pi = find(snap()->sysvars.records, "!PI");
  ASSERT_NE(pi, nullptr);
  EXPECT_TRUE(pi->vflags & QAX_VIF_READONLY);
  EXPECT_EQ(QAX_VarInfoSetValue(QAX_VarInfoReference(pi), "1.0"), 1);
  run("vi_pi = !PI");
  EXPECT_NEAR(double_of("vi_pi"), 3.14159, 1e-4);

  EXPECT_EQ(QAX_VarInfoSetValue(0xFFFFFF0u, "1.0"), 0) << "an unknown reference";

  // A reference taken before a full refresh names nothing afterwards.
  const uint32_t stale = QAX_VarInfoReference(main_var("VI_X"));
  QAX_ClientAttach(g_key);
  run("vi_full_sync = 1");
  EXPECT_EQ(snap()->full_refresh, 1);
  EXPECT_NE(main_var("VI_X"), nullptr);
  EXPECT_EQ(QAX_VarInfoSetValue(stale, "9.0"), 0);
  EXPECT_EQ(double_of("vi_x"), 7.5) << "nothing changed";
  run("vi_after_full = 1");
  EXPECT_EQ(snap()->full_refresh, 0);
}

// The copy a receiver reads equals the engine's snapshot, field by field.
TEST(QaxVarInfoWire, CopyEqualsTheSnapshot) {
  QAX_ClientAttach(engine());
  run("vi_wire = {a:ptr_new(3), b:['u', 'v']}");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  QAX_DEBUG_SNAPSHOT copy{};
  std::thread reader([&] { EXPECT_GT(QAX_PipeReadDebugSnapshot(fds[0], &copy), 0); });
  EXPECT_GT(QAX_PipeWriteDebugSnapshot(fds[1], snap()), 0);
  reader.join();
  ::close(fds[0]);
  ::close(fds[1]);
  QAX_DEBUG_SNAPSHOT *s = snap();
  ASSERT_EQ(copy.n_frames, s->n_frames);
  EXPECT_EQ(copy.full_refresh, 1);
  std::function<void(const QAX_VARINFO *, const QAX_VARINFO *)> same = [&](const QAX_VARINFO *a,
                                                                           const QAX_VARINFO *b) {
    for (; a && b; a = a->next, b = b->next) {
      EXPECT_EQ(a->scope, b->scope);
      EXPECT_EQ(a->change, b->change);
      EXPECT_EQ(a->type, b->type);
      EXPECT_EQ(a->n_dim, b->n_dim);
      EXPECT_EQ(a->vflags, b->vflags);
      EXPECT_EQ(a->n_children, b->n_children);
      EXPECT_EQ(a->heap_kind, b->heap_kind);
      if (a->heap_kind == 1) {
        EXPECT_EQ(a->u.hvid, b->u.hvid);
      } else {
        EXPECT_EQ(name_of(a), name_of(b));
      }
      EXPECT_EQ(a->cls == nullptr, b->cls == nullptr);
      EXPECT_STREQ(a->value, b->value);
      EXPECT_EQ(a->display == nullptr, b->display == nullptr);
      if (a->display && b->display) {
        EXPECT_STREQ(a->display, b->display);
      }
      same(a->child, b->child);
    }
    EXPECT_EQ(a == nullptr, b == nullptr);
  };
  for (int i = 0; i < s->n_frames; ++i) {
    EXPECT_EQ(copy.frames[i].level, s->frames[i].level);
    EXPECT_EQ(copy.frames[i].n_vars, s->frames[i].n_vars);
    EXPECT_EQ(copy.frames[i].line, s->frames[i].line);
    same(copy.frames[i].records, s->frames[i].records);
  }
  same(copy.sysvars.records, s->sysvars.records);
  QAX_FreeDebugSnapshot(&copy);
}

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = jixtest::run_tests();
  if (g_key >= 0) {
    QAX_Stop(g_key);
    g_interp.join();
  }
  if (!g_dir.empty()) {
    std::remove((g_dir + "/vi_inner.pro").c_str());
    ::rmdir(g_dir.c_str());
  }
  return rc;
}
