// A LOCAL session whose interpreter runs on a thread of the test process:
// the client operations from several requester threads, the command hooks
// on the interpreter thread and the events of the run loop.
//
// The interpreter starts once per process, on first use, and is stopped
// (its queued "exit" run) after the last test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jix_qax_int.hpp"
#include "support/own_process.hpp"

namespace {

// The function this library registered with the core for a host callback
// (the registrar hands back the one it replaces).
template <class T> T registered(T (*reg)(T)) {
  T f = reg(nullptr);
  reg(f);
  return f;
}

using namespace std::chrono_literals;

std::mutex g_mutex;
std::condition_variable g_cv;
std::vector<std::string> g_events;
std::string g_output;
bool g_ready = false;
int g_key = -1;
std::thread g_interp;

void log_event(const std::string &e) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_events.push_back(e);
  g_cv.notify_all();
}

void on_ready(int) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_ready = true;
  g_cv.notify_all();
}
void on_started(int) { log_event("CommandStarted"); }
void on_finished(int) { log_event("CommandFinished"); }
void on_debug_send(int, const char *routine, int line, const char *file) {
  log_event(std::string("DebugSend:") + (routine ? routine : "NULL") + ":" + std::to_string(line) + ":" +
            (file ? file : "NULL"));
}
void on_stopped(int, const char *, const char *, int, int) { log_event("InterpreterStopped"); }
void on_tout(int, int flags, const char *text, int length) {
  std::string t(text ? text : "", static_cast<size_t>(length));
  std::lock_guard<std::mutex> g(g_mutex);
  g_output += t;
  if (flags & JIX_TOUT_F_NLPOST) g_output += "\n";
  if (!t.empty()) g_events.push_back("Tout:" + t);
  g_cv.notify_all();
}
std::vector<std::string> g_open_files;
void on_open_file(int, const char *path, int) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_open_files.emplace_back(path);
}

// jixnotify('hold') keeps the interpreter in its statement until the test
// lets it go, so that what is queued meanwhile stays queued.
bool g_hold_released = false;
void release_hold() {
  std::lock_guard<std::mutex> g(g_mutex);
  g_hold_released = true;
  g_cv.notify_all();
}

std::vector<std::string> g_notes;
JIX_LONG64 on_notify(int, const char *id, JIX_VARIABLE *first, JIX_VARIABLE *second) {
  if (std::strcmp(id, "hold") == 0) {
    std::unique_lock<std::mutex> g(g_mutex);
    g_cv.wait(g, [] { return g_hold_released; });
    return 0;
  }
  g_notes.push_back(std::string(id) + ":" + (first ? std::to_string(first->type) : "-") + ":" +
                    (second ? std::to_string(second->type) : "-"));
  // The host may change the values it is given.
  if (first && first->type == JIX_TYP_LONG) first->value.l *= 2;
  return JIX_LONG64{1} << 40;
}

void init(int key, int, char **) {
  QAX_RegJIXNotify(key, on_notify);
  QAX_RegServerReady(key, on_ready);
  QAX_RegCommandStarted(key, on_started);
  QAX_RegCommandFinished(key, on_finished);
  QAX_RegDebugSend(key, on_debug_send);
  QAX_RegInterpreterStopped(key, on_stopped);
  QAX_ToutPush(key, on_tout);
  QAX_RegOpenFile(key, on_open_file);
}

// The engine of this process.
int engine() {
  if (g_key >= 0) return g_key;
  g_key = QAX_Create(init, 0, nullptr);
  g_interp = std::thread([] { QAX_Start(g_key); });
  std::unique_lock<std::mutex> g(g_mutex);
  g_cv.wait_for(g, 20s, [] { return g_ready; });
  return g_key;
}

void clear_events() {
  std::lock_guard<std::mutex> g(g_mutex);
  g_events.clear();
  g_output.clear();
}

std::vector<std::string> events() {
  std::lock_guard<std::mutex> g(g_mutex);
  return g_events;
}

void run(const char *statement, uint32_t flags = 0) { QAX_ExecuteString(engine(), statement, flags | QAX_CF_SYNC); }

// A main-level string array's elements (the engine's own variable, read
// while the interpreter waits for input).
std::vector<std::string> strings_of(const char *name) {
  std::vector<std::string> out;
  JIX_VARIABLE *v = QAX_GetVar(engine(), name);
  if (!v || v->type != JIX_TYP_STRING) return out;
  if (!(v->flags & JIX_VAR_ARRAY)) {
    out.emplace_back(v->value.str.s ? v->value.str.s : "", static_cast<size_t>(v->value.str.slen));
  } else {
    auto *s = reinterpret_cast<JIX_STRING *>(v->value.arr->data);
    for (JIX_MEMINT i = 0; i < v->value.arr->n_elts; ++i)
      out.emplace_back(s[i].s ? s[i].s : "", static_cast<size_t>(s[i].slen));
  }
  QAX_Deltmp(engine(), v);
  return out;
}

long long long_of(const char *name) {
  JIX_VARIABLE *v = QAX_GetVar(engine(), name);
  long long value = v && v->type == JIX_TYP_LONG ? v->value.l : -999;
  QAX_Deltmp(engine(), v);
  return value;
}

// ---- Commands -------------------------------------------------------------------

TEST(QaxEngineCommands, VariableReads) {
  engine();
  EXPECT_EQ(QAX_GetVar(g_key, "no_such_variable_here"), nullptr);
  run("engine_var = 42L");
  JIX_VARIABLE *own = QAX_GetVar(g_key, "engine_var");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->type, JIX_TYP_LONG);
  EXPECT_EQ(own->value.l, 42);
  EXPECT_FALSE(own->flags & JIX_VAR_TEMP) << "the engine's own variable";
  EXPECT_EQ(QAX_GetVar(g_key, "ENGINE_VAR"), own);
  QAX_Deltmp(g_key, own);  // not a temporary: nothing is freed
  EXPECT_EQ(long_of("engine_var"), 42);

  JIX_VARIABLE *path = QAX_GetVar(g_key, "!path");
  ASSERT_NE(path, nullptr) << "!path reads !PATH";
  EXPECT_EQ(path->type, JIX_TYP_STRING);
  EXPECT_TRUE(path->flags & JIX_VAR_TEMP) << "a system variable comes as a temporary";
  QAX_Deltmp(g_key, path);
  run("p_copy = !PATH");
  std::vector<std::string> p = strings_of("p_copy");
  ASSERT_EQ(p.size(), 1u);
}

TEST(QaxEngineCommands, RemoteReadGivesADetachedCopy) {
  engine();
  run("s = 'hello'");
  run("f = findgen(10)");
  QAX_SYNC_LOCK put = nullptr;
  QAX_SyncLockInitPlain(&put);
  JIX_VARIABLE *sc = qaxLocalOperations.getVar(g_key, "s", 0, 0, &put);
  JIX_VARIABLE *fc = qaxLocalOperations.getVar(g_key, "f", 0, 0, &put);
  ASSERT_NE(sc, nullptr);
  ASSERT_NE(fc, nullptr);
  run("s = 'changed!' & f[3] = -1.0 & f = [f, 1]");
  EXPECT_EQ(std::string(sc->value.str.s, static_cast<size_t>(sc->value.str.slen)), "hello");
  ASSERT_TRUE(fc->flags & JIX_VAR_ARRAY);
  EXPECT_EQ(fc->value.arr->n_elts, 10);
  EXPECT_EQ(reinterpret_cast<float *>(fc->value.arr->data)[3], 3.0f);
  EXPECT_EQ(strings_of("s"), std::vector<std::string>{"changed!"});
  qaxVarFree(sc);
  qaxVarFree(fc);
  QAX_SyncLockDestroyPlain(&put);
}

struct BreakpointCase {
  uint32_t word;
  int line;
  bool exists;
  int enabled;
};

TEST(QaxEngineCommands, BreakpointWords) {
  engine();
  char dir[] = "/tmp/qax_bp_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/bp_target.pro";
  {
    std::ofstream out(file);
    out << "pro bp_target\n  a = 1\n  a = 2\n  a = 3\n  a = 4\n  a = 5\n  a = 6\nend\n";
  }
  const BreakpointCase cases[] = {
      {0, 2, true, 0}, {1, 3, true, 1}, {4, 4, true, 1}, {8, 5, true, 0}, {2, 6, false, 0}};
  for (const BreakpointCase &c : cases) {
    QAX_BREAKPOINT bp{};
    bp.file = file.data();
    bp.line = c.line;
    QAX_UpdateBreakpoint(g_key, c.word, &bp);
  }
  run("bp_sync = 1");
  for (const BreakpointCase &c : cases) {
    JIX_DEBUG_BREAKPOINT_INFO info{};
    int found = JIX_DebugGetBreakpointInfo(file.c_str(), c.line, &info);
    EXPECT_EQ(found == 1, c.exists) << "word " << c.word;
    if (found == 1) {
      EXPECT_EQ(info.enabled, c.enabled) << "word " << c.word;
    }
  }
  // Word 2 removes one that exists.
  QAX_BREAKPOINT bp{};
  bp.file = file.data();
  bp.line = 3;
  QAX_UpdateBreakpoint(g_key, 2, &bp);
  run("bp_sync = 2");
  EXPECT_EQ(JIX_DebugGetBreakpointInfo(file.c_str(), 3, nullptr), 0);
  JIX_DebugClearAllBreakpoints();
  std::remove(file.c_str());
  ::rmdir(dir);
}

TEST(QaxEngineCommands, UpdateBreakpointsAppliesQueuedChangesAtOnce) {
  engine();
  char dir[] = "/tmp/qax_bpq_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/bp_queued.pro";
  { std::ofstream(file) << "pro bp_queued\n  a = 1\n  a = 2\nend\n"; }
  QAX_QUEUE *q = qaxLocalQueue.load();
  // Hold the queue so the interpreter cannot take the command; the core's
  // request to update breakpoints applies it where it stands.
  q->mutex.lock();
  QAX_BREAKPOINT bp{};
  bp.file = file.data();
  bp.line = 2;
  QAX_UpdateBreakpoint(g_key, 1, &bp);
  ASSERT_NE(q->tail, nullptr);
  QAX_COMMAND *queued = q->tail;
  registered(JIX_UicbRegUpdateBreakpoints)();
  EXPECT_EQ(queued->type, static_cast<uint32_t>(QAX_CT_NONE)) << "applied and made a no-op";
  JIX_DEBUG_BREAKPOINT_INFO info{};
  EXPECT_EQ(JIX_DebugGetBreakpointInfo(file.c_str(), 2, &info), 1);
  EXPECT_EQ(info.enabled, 1);
  q->mutex.unlock();
  run("bpq_sync = 1");
  JIX_DebugClearAllBreakpoints();
  std::remove(file.c_str());
  ::rmdir(dir);
}

TEST(QaxEngineCommands, RecallHistory) {
  engine();
  run("r0 = 0");  // the buffer exists from here on
  QAX_ClearRecallHistory(g_key);
  int count = -1;
  char **lines = QAX_GetRecallHistory(g_key, &count);
  EXPECT_EQ(count, 0);
  ASSERT_NE(lines, nullptr) << "an empty vector";
  std::free(lines);
  run("r1 = 1");
  run("hidden_one = 2", QAX_CF_HIDDEN);
  run("r2 = 3");
  lines = QAX_GetRecallHistory(g_key, &count);
  std::vector<std::string> got;
  for (int i = 0; i < count; ++i) {
    // Each line carries its time stamp, made visible.
    std::string line = lines[i];
    size_t stamp = line.find(" <!-- ");
    EXPECT_NE(stamp, std::string::npos) << line;
    got.push_back(line.substr(0, stamp));
    std::free(lines[i]);
  }
  std::free(lines);
  EXPECT_EQ(got, (std::vector<std::string>{"r1 = 1", "r2 = 3"})) << "oldest first, the hidden one absent";
}

TEST(QaxEngineCommands, NullifiedSynchronousCommandWakesItsCaller) {
  engine();
  run("present = 5L");
  QAX_ExecuteString(g_key, "r = jixnotify('hold')", 0);
  std::atomic<bool> done{false};
  JIX_VARIABLE *result = reinterpret_cast<JIX_VARIABLE *>(1);
  std::thread caller([&] {
    result = QAX_GetVar(g_key, "present");
    done = true;
  });
  QAX_QUEUE *q = qaxLocalQueue.load();
  bool nullified = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!nullified && std::chrono::steady_clock::now() < give_up) {
    q->mutex.lock();
    for (QAX_COMMAND *c = q->head; c; c = c->next)
      if (c->type == QAX_CT_GET_VAR) {
        QAX_CommandNullify(c);
        nullified = true;
      }
    q->mutex.unlock();
    if (!nullified) std::this_thread::sleep_for(1ms);
  }
  release_hold();
  ASSERT_TRUE(nullified) << "the read was queued behind the held statement";
  caller.join();
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(long_of("present"), 5) << "a later read still works";
}

TEST(QaxEngineCommands, OnlyTheSecondTerminalSizeTakesEffect) {
  engine();
  QAX_QUEUE *q = qaxLocalQueue.load();
  // While this thread holds the queue, the interpreter cannot take either.
  q->mutex.lock();
  QAX_SetTTYSize(g_key, 31, 91);
  QAX_SetTTYSize(g_key, 42, 111);
  q->mutex.unlock();
  run("ts = terminal_size()");
  JIX_VARIABLE *ts = QAX_GetVar(g_key, "ts");
  ASSERT_NE(ts, nullptr);
  ASSERT_TRUE(ts->flags & JIX_VAR_ARRAY);
  auto *v = reinterpret_cast<JIX_LONG *>(ts->value.arr->data);
  EXPECT_EQ(v[0], 111);
  EXPECT_EQ(v[1], 42);
}

// ---- Operations -------------------------------------------------------------------

// One thread opens a group, runs two statements and closes it; another
// thread queues statements all the while.
TEST(QaxEngineOperations, NoOtherStatementRunsInsideAGroup) {
  engine();
  run("m = ['start']");
  std::atomic<bool> stop{false};
  std::atomic<int> queued{0};
  std::thread other([&] {
    while (!stop) {
      QAX_ExecuteString(g_key, "m = [m, 'B']", 0);
      ++queued;
      std::this_thread::sleep_for(1ms);
    }
  });
  // The other thread queues before the group and after it, however late
  // it is given the processor.
  auto queued_more = [&](int n) {
    const int until = queued.load() + n;
    while (queued.load() < until) std::this_thread::sleep_for(1ms);
  };
  queued_more(2);
  QAX_AtomicLock(g_key, 1);
  QAX_ExecuteString(g_key, "m = [m, 'A1']", 0);
  QAX_ExecuteString(g_key, "m = [m, 'A2']", 0);
  QAX_AtomicUnlock(g_key);
  queued_more(2);
  stop = true;
  other.join();
  run("m_done = 1");
  std::vector<std::string> m = strings_of("m");
  auto at = std::find(m.begin(), m.end(), "A1");
  ASSERT_NE(at, m.end());
  ASSERT_NE(at + 1, m.end());
  EXPECT_EQ(*(at + 1), "A2");
  EXPECT_GT(std::count(m.begin(), m.end(), "B"), 2);
}

TEST(QaxEngineOperations, GroupOrderAndNestedLocks) {
  engine();
  run("g = ['start']");
  // A: open twice; B queues; A queues one and unlocks once: B must wait.
  std::mutex step_mutex;
  std::condition_variable step_cv;
  int step = 0;
  auto advance = [&](int to) {
    std::lock_guard<std::mutex> g(step_mutex);
    step = to;
    step_cv.notify_all();
  };
  auto await = [&](int at) {
    std::unique_lock<std::mutex> g(step_mutex);
    step_cv.wait(g, [&] { return step >= at; });
  };
  std::vector<std::string> inside;
  std::thread a([&] {
    QAX_AtomicLock(g_key, 1);
    QAX_AtomicLock(g_key, 0);
    advance(1);
    await(2);
    QAX_ExecuteString(g_key, "g = [g, 'A1']", 0);
    QAX_AtomicUnlock(g_key);
    // Still inside the group: this read runs, B's statement does not.
    std::this_thread::sleep_for(100ms);
    inside = strings_of("g");
    QAX_ExecuteString(g_key, "g = [g, 'A2']", 0);
    QAX_AtomicUnlock(g_key);
  });
  await(1);
  std::thread b([&] { QAX_ExecuteString(g_key, "g = [g, 'B']", 0); });
  b.join();
  advance(2);
  a.join();
  run("g_done = 1");
  EXPECT_EQ(inside, (std::vector<std::string>{"start", "A1"}));
  EXPECT_EQ(strings_of("g"), (std::vector<std::string>{"start", "A1", "A2", "B"}));
}

TEST(QaxEngineOperations, AbortStopsTheLoopAndKeepsTheQueue) {
  engine();
  run("after_abort = 0L");
  clear_events();
  // An abort that comes before the loop runs finds nothing to stop: the
  // loop says when it has begun.
  QAX_ExecuteString(g_key, "print, 'looping' & while 1 do a = 1", 0);
  QAX_ExecuteString(g_key, "after_abort = 7L", 0);
  {
    std::unique_lock<std::mutex> g(g_mutex);
    ASSERT_TRUE(g_cv.wait_for(g, 60s, [] { return g_output.find("looping") != std::string::npos; }));
  }
  EXPECT_EQ(QAX_IsQueueEmpty(g_key), 0);
  EXPECT_EQ(QAX_RequestAbort(g_key), 0);
  EXPECT_EQ(QAX_IsQueueEmpty(g_key), 0) << "queued commands stay queued";
  EXPECT_EQ(long_of("after_abort"), 7) << "the statement queued behind the loop ran";
}

TEST(QaxEngineOperations, DetachOnALocalSessionDoesNothing) {
  engine();
  QAX_DetachRemoteClient(g_key);
  EXPECT_TRUE(QAX_SessionIsLocal(g_key));
  run("still = 3L");
  EXPECT_EQ(long_of("still"), 3);
}

// ---- Engine loop ------------------------------------------------------------------

TEST(QaxEngineLoop, UpdateStatementsReportInOrder) {
  engine();
  clear_events();
  run("print, 'first'", QAX_CF_UPDATE);
  run("print, 'second'", QAX_CF_UPDATE);
  std::vector<std::string> e = events();
  std::vector<std::string> filtered;
  for (const std::string &s : e)
    if (s != "Tout:\n") filtered.push_back(s.rfind("DebugSend", 0) == 0 ? "DebugSend" : s);
  const std::vector<std::string> one = {"CommandStarted", "Tout:first", "CommandFinished", "DebugSend",
                                        "InterpreterStopped"};
  std::vector<std::string> expected = one;
  std::vector<std::string> two = one;
  two[1] = "Tout:second";
  expected.insert(expected.end(), two.begin(), two.end());
  EXPECT_EQ(filtered, expected);
}

TEST(QaxEngineLoop, QuietStatementsDoNotReport) {
  engine();
  run("quiet = 1");
  clear_events();
  run("quiet = 2");
  run("quiet = 3");
  for (const std::string &e : events()) {
    EXPECT_EQ(e.rfind("DebugSend", 0), std::string::npos) << e;
    EXPECT_NE(e, "InterpreterStopped");
  }
}

TEST(QaxEngineLoop, FilesSharingTheirFirstCharactersDiffer) {
  engine();
  clear_events();
  // Without an active command: reported when the position moves.
  QAX_HandleDebugSend(nullptr, 4, "/tmp/abcdefgh_one.pro");
  QAX_HandleDebugSend(nullptr, 4, "/tmp/abcdefgh_one.pro");
  QAX_HandleDebugSend(nullptr, 4, "/tmp/abcdefgh_two.pro");
  QAX_HandleDebugSend(nullptr, 4, nullptr);
  EXPECT_EQ(events(), (std::vector<std::string>{"DebugSend:NULL:4:/tmp/abcdefgh_one.pro", "InterpreterStopped",
                                                "DebugSend:NULL:4:/tmp/abcdefgh_two.pro", "InterpreterStopped",
                                                "DebugSend:NULL:4:NULL", "InterpreterStopped"}));
}

std::atomic<bool> g_timer_ran{false};
std::atomic<bool> g_timer_on_interp{false};
std::thread::id g_interp_id;
void timer_cb(int, void *) {
  g_timer_on_interp = std::this_thread::get_id() == g_interp_id;
  g_timer_ran = true;
}

TEST(QaxEngineLoop, ATimerRunsWhileTheEngineWaits) {
  engine();
  g_interp_id = g_interp.get_id();
  run("t = 1");
  JIX_AsyncTimerSet(0.05, timer_cb, nullptr, MSG_RET);
  for (int i = 0; i < 3000 && !g_timer_ran; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(g_timer_ran.load()) << "no command came, the timer ran all the same";
  EXPECT_TRUE(g_timer_on_interp.load());
}

TEST(QaxEngineLoop, JixnotifyReachesTheSlotsWithItsValues) {
  engine();
  g_notes.clear();
  run("n1 = 21L & r = jixnotify('hello', n1, 'text')");
  JIX_VARIABLE *r = QAX_GetVar(g_key, "r");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->type, JIX_TYP_LONG64);
  EXPECT_EQ(r->value.l64, JIX_LONG64{1} << 40);
  EXPECT_EQ(long_of("n1"), 42) << "the slot changed the variable in place";
  run("r2 = jixnotify('only')");
  run("r3 = jixnotify('QAX_CALL_ROUTINE', 1)");
  EXPECT_EQ(g_notes, (std::vector<std::string>{"hello:3:7", "only:-:-"})) << "call requests are not passed on";
  JIX_VARIABLE *r3 = QAX_GetVar(g_key, "r3");
  ASSERT_NE(r3, nullptr);
  EXPECT_EQ(r3->value.l64, 1);
}

// ---- OpenFile ---------------------------------------------------------------------

TEST(QaxEngineOpenFile, QuotedNameBecomesTheFullPath) {
  engine();
  run("od = 1");
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  std::string target = std::string(cwd) + "/myprog.pro";
  { std::ofstream(target) << "pro myprog\nend\n"; }
  g_open_files.clear();
  registered(JIX_UicbRegOpenFile)("  'myprog'  ", 1);
  std::string long_name = "\"" + std::string(1100, 'x') + "\"";
  registered(JIX_UicbRegOpenFile)(long_name.c_str(), 0);
  std::remove(target.c_str());
  ASSERT_EQ(g_open_files.size(), 2u);
  EXPECT_EQ(g_open_files[0], target);
  EXPECT_LE(g_open_files[1].size(), 1023u) << "cut and terminated";
  EXPECT_EQ(g_open_files[1].find('"'), std::string::npos);
}

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int result = jixtest::run_tests();
  if (g_key >= 0) {
    QAX_Stop(g_key);
    g_interp.join();
  }
  return result;
}
