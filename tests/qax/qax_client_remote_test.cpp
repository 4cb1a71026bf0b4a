// Preferences read and written over the pipe, with the real engine program
// (a proxy session of this process), and calls, which do not travel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "jix_qax.h"
#include "support/own_process.hpp"

namespace {

using namespace std::chrono_literals;

std::atomic<bool> g_ready{false};
std::atomic<int> g_exit{-1};
void on_ready(int) { g_ready = true; }
void on_exit(int, int status) { g_exit = status; }
void on_tout(int, int, const char *, int) {}

void init(int key, int, char **) {
  QAX_RegServerReady(key, on_ready);
  QAX_RegExitDone(key, on_exit);
  QAX_ToutPush(key, on_tout);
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

std::vector<std::string> preferences() {
  int count = -1;
  char **table = QAX_GetJIXPreferences(engine(), &count);
  std::vector<std::string> out;
  for (int i = 0; table && i < count; ++i) out.emplace_back(table[i]);
  return out;
}

long long long_of(const char *name) {
  JIX_VARIABLE *v = QAX_GetVar(engine(), name);
  long long out = v && v->type == JIX_TYP_LONG ? v->value.l : -999;
  QAX_Deltmp(engine(), v);
  return out;
}

TEST(QaxClientRemote, PreferencesTravelBothWays) {
  ASSERT_GE(engine(), 0);
  ASSERT_TRUE(g_ready);
  std::vector<std::string> table = preferences();
  ASSERT_EQ(table.size(), 29u);
  EXPECT_EQ(table[0].rfind("JIX_PATH ", 0), 0u);
  EXPECT_EQ(table[28], "JIX_GR_WIN_WIDTH 640");
  std::string width = "JIX_GR_WIN_WIDTH 321";
  std::string prefix = "JIX_MSG_PREFIX a b";
  char *texts[] = {width.data(), prefix.data()};
  QAX_SetJIXPreferences(g_key, 2, texts);
  table = preferences();
  ASSERT_EQ(table.size(), 29u);
  EXPECT_EQ(table[28], "JIX_GR_WIN_WIDTH 321");
  EXPECT_EQ(table[13], "JIX_MSG_PREFIX a b");
  // The engine goes on, and the carrier variable is gone.
  QAX_ExecuteString(g_key, "rem_x = 3L & rem_gone = n_elements(JIXDT_TempPrefValue)", QAX_CF_SYNC);
  EXPECT_EQ(long_of("rem_x"), 3);
  EXPECT_EQ(long_of("rem_gone"), 0);
}

TEST(QaxClientRemote, CallsDoNotTravelAndLeaveTheEngineFree) {
  ASSERT_GE(engine(), 0);
  ASSERT_TRUE(g_ready);
  EXPECT_EQ(QAX_CallBegin(g_key), 0);
  QAX_CALL_ARG args[1];
  QAX_CreateArg(&args[0], nullptr, nullptr);
  JIX_VARIABLE *result = nullptr;
  QAX_CallRoutine(g_key, "STRTRIM", 1, args, &result);
  QAX_CallMethod(g_key, 1, "GET", 1, args, &result);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(args[0].var, nullptr) << "nothing is named on this side";
  EXPECT_EQ(QAX_CallEnd(g_key), 0);
  // The group is closed: a statement of another thread runs.
  std::thread other([] { QAX_ExecuteString(g_key, "rem_other = 9L", QAX_CF_SYNC); });
  other.join();
  EXPECT_EQ(long_of("rem_other"), 9);
}

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int result = jixtest::run_tests();
  if (g_key >= 0) {
    QAX_Stop(g_key);
    for (int i = 0; i < 1000 && g_exit < 0; ++i) std::this_thread::sleep_for(10ms);
  }
  return result;
}
