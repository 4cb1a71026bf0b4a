// The engine end of the link with the real engine program: this test plays
// the environment through the library's exports only (a proxy session whose
// engine runs in a child process).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "jix_qax.h"

namespace {

using namespace std::chrono_literals;

std::atomic<bool> g_ready{false};
std::atomic<int> g_exit{-1};
std::atomic<int> g_line_size{0};

void on_ready(int) { g_ready = true; }
void on_exit(int, int status) { g_exit = status; }
int on_read_io_line(int, const char *, char *line, int size) {
  g_line_size = size;
  std::string longer(static_cast<size_t>(size) + 50, 'w');
  // The slot fills the buffer; what travels back is cut by the engine.
  std::memcpy(line, longer.data(), static_cast<size_t>(size) - 1);
  line[size - 1] = '\0';
  return 1;
}
void on_tout(int, int, const char *, int) {}

// A LONG handed back for a FLOAT replaces it; a FLOAT of another value does
// not.
// jixnotify('STARTED', ...) tells the test that a statement has begun.
std::atomic<bool> g_started{false};
JIX_LONG64 on_notify(int, const char *id, JIX_VARIABLE *first, JIX_VARIABLE *) {
  if (std::strcmp(id, "STARTED") == 0) {
    g_started = true;
    return 0;
  }
  if (!first) return -1;
  if (std::strcmp(id, "LONG_BACK") == 0) {
    first->type = JIX_TYP_LONG;
    first->value.l = 42;
  } else if (std::strcmp(id, "FLOAT_BACK") == 0) {
    first->value.f = 9.5f;
  }
  return 77;
}

void init(int key, int, char **) {
  QAX_RegServerReady(key, on_ready);
  QAX_RegExitDone(key, on_exit);
  QAX_RegReadIOLine(key, on_read_io_line);
  QAX_ToutPush(key, on_tout);
  QAX_RegJIXNotify(key, on_notify);
}

int g_key = -1;

int engine() {
  if (g_key >= 0) return g_key;
  char *argv[] = {nullptr};
  g_key = QAX_CreateRemote(init, 0, argv);
  if (g_key < 0) return g_key;
  QAX_StartThreaded(g_key);
  for (int i = 0; i < 2000 && !g_ready; ++i) std::this_thread::sleep_for(10ms);
  return g_key;
}

std::string string_of(const char *name) {
  JIX_VARIABLE *v = QAX_GetVar(engine(), name);
  std::string out = "<none>";
  if (v && v->type == JIX_TYP_STRING && !(v->flags & JIX_VAR_ARRAY))
    out.assign(v->value.str.s ? v->value.str.s : "", static_cast<size_t>(v->value.str.slen));
  QAX_Deltmp(engine(), v);
  return out;
}

long long long_of(const char *name) {
  JIX_VARIABLE *v = QAX_GetVar(engine(), name);
  long long out = v && v->type == JIX_TYP_LONG ? v->value.l : v && v->type == JIX_TYP_INT ? v->value.i : -999;
  QAX_Deltmp(engine(), v);
  return out;
}

TEST(QaxServer, EngineBecomesReady) {
  ASSERT_GE(engine(), 0);
  EXPECT_TRUE(g_ready);
}

TEST(QaxServer, ASynchronousStatementRunsBeforeTheNextOne) {
  ASSERT_GE(engine(), 0);
  ASSERT_TRUE(g_ready);
  std::thread t(
      [] { QAX_ExecuteString(g_key, "srv_x = 1L & r = jixnotify('STARTED', 1) & wait, 0.2", QAX_CF_SYNC); });
  // The next statement is queued once the first has begun, however late
  // its thread is given the processor.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!g_started && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(g_started) << "the first statement began";
  QAX_ExecuteString(g_key, "srv_x = srv_x * 10L", 0);
  t.join();
  EXPECT_EQ(long_of("srv_x"), 10) << "queued after the first";
}

TEST(QaxServer, ReadLineAnswerFitsTheEnginesBuffer) {
  ASSERT_GE(engine(), 0);
  ASSERT_TRUE(g_ready);
  // The question is answered through the reader while the synchronous
  // statement runs, and the statement goes on.
  QAX_ExecuteString(g_key, "srv_line = '' & read, srv_line, prompt='> ' & srv_after = 1L", QAX_CF_SYNC);
  ASSERT_GT(g_line_size.load(), 1);
  const std::string line = string_of("srv_line");
  EXPECT_EQ(line, std::string(static_cast<size_t>(g_line_size.load()) - 1, 'w'));
  EXPECT_EQ(long_of("srv_after"), 1);
}

double float_of(const char *name) {
  JIX_VARIABLE *v = QAX_GetVar(engine(), name);
  double out = v && v->type == JIX_TYP_FLOAT ? v->value.f : -999;
  QAX_Deltmp(engine(), v);
  return out;
}

TEST(QaxServer, JIXNotifyCopiesBackOnlyAnotherType) {
  ASSERT_GE(engine(), 0);
  ASSERT_TRUE(g_ready);
  QAX_ExecuteString(g_key, "srv_f = 1.5 & srv_r = jixnotify('LONG_BACK', srv_f)", QAX_CF_SYNC);
  JIX_VARIABLE *r = QAX_GetVar(g_key, "srv_r");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->type, JIX_TYP_LONG64);
  EXPECT_EQ(r->value.l64, 77);
  QAX_Deltmp(g_key, r);
  EXPECT_EQ(long_of("srv_f"), 42) << "the returned LONG replaced the FLOAT";
  QAX_ExecuteString(g_key, "srv_g = 1.5 & srv_r2 = jixnotify('FLOAT_BACK', srv_g)", QAX_CF_SYNC);
  EXPECT_EQ(float_of("srv_g"), 1.5) << "same type: the sent value stays";
}

TEST(QaxServer, RecallHistoryAndQueueTravel) {
  ASSERT_GE(engine(), 0);
  ASSERT_TRUE(g_ready);
  QAX_ExecuteString(g_key, "srv_recall = 5", QAX_CF_SYNC);
  int count = 0;
  char **lines = QAX_GetRecallHistory(g_key, &count);
  ASSERT_NE(lines, nullptr);
  bool seen = false;
  for (int i = 0; i < count; ++i) seen = seen || std::strncmp(lines[i], "srv_recall = 5", 14) == 0;
  EXPECT_TRUE(seen);
  for (int i = 0; i < count; ++i) std::free(lines[i]);
  std::free(lines);
  EXPECT_NE(QAX_IsQueueEmpty(g_key), 0);
}

TEST(QaxServer, StopSendsExitDoneWithStatusZero) {
  ASSERT_GE(engine(), 0);
  ASSERT_TRUE(g_ready);
  QAX_Stop(g_key);
  for (int i = 0; i < 1000 && g_exit < 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(g_exit.load(), 0);
  EXPECT_EQ(QAX_GetVar(g_key, "srv_x"), nullptr) << "the link has ended";
}

}  // namespace
