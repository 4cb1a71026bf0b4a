// A client's lifetime as a C program lives it: round trips of a million
// doubles in and out of a session, in process and out of process, with the
// client's and the server's resident memory flat after the first hundred,
// and an idle session whose server costs no processor. JIX_TEST_ROUNDS and
// JIX_TEST_IDLE_SECONDS make the runs longer (the figures of a full run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bml_client_array.hpp"
#include "bml_viz_processes.hpp"
#include "jix_bml.h"
#include "support/process_usage.hpp"
#include "support/xvfb_server.hpp"

namespace {

constexpr JIX_MEMINT kCount = 1000000;

int setting(const char *name, int fallback) {
  const char *text = std::getenv(name);
  return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

class Session {
 public:
  explicit Session(const std::string &name) {
    JIX_BML_OPTIONS o{};
    o.flags = JIX_BML_OPT_CONTROL;
    o.control = 1;
    cookie_ = JIX_BML_CreateJIXProcess(name.empty() ? nullptr : name.c_str(), &o);
    const std::vector<pid_t> servers = server_children();
    server_ = name.empty() || servers.empty() ? 0 : servers.back();
  }
  ~Session() {
    if (cookie_ > 0) JIX_BML_DestroyJIXProcess(cookie_);
  }
  int32_t cookie() const { return cookie_; }
  pid_t server() const { return server_; }

 private:
  int32_t cookie_ = 0;
  pid_t server_ = 0;
};

// One round trip: x in, y = x*2 + 1 in the session, y out and compared bit
// for bit with the same sum made here.
::testing::AssertionResult round_trip(int32_t cookie, std::vector<double> &x, int round) {
  for (JIX_MEMINT i = 0; i < kCount; ++i) x[static_cast<size_t>(i)] = static_cast<double>(i) / 7.0 + round;
  ClientArray value(JIX_TYP_DOUBLE, kCount, 8, x.data());
  struct Transaction {
    int32_t cookie;
    ~Transaction() { JIX_BML_EndTransaction(cookie); }
  };
  if (JIX_BML_BeginTransaction(cookie) != 0)
    return ::testing::AssertionFailure() << "begin: " << JIX_BML_GetLastError(nullptr);
  Transaction end{cookie};
  if (JIX_BML_SetJIXVariable(cookie, "X", &value.v) != 0)
    return ::testing::AssertionFailure() << "set: " << JIX_BML_GetLastError(nullptr);
  if (JIX_BML_ExecuteString(cookie, "Y = X*2d + 1d") != 0)
    return ::testing::AssertionFailure() << "statement: " << JIX_BML_GetLastError(nullptr);
  const JIX_VARIABLE *y = JIX_BML_GetJIXVariable(cookie, "Y");
  if (!y || y->type != JIX_TYP_DOUBLE || !(y->flags & JIX_VAR_ARRAY) || y->value.arr->n_elts != kCount)
    return ::testing::AssertionFailure() << "get: " << JIX_BML_GetLastError(nullptr);
  const auto *back = reinterpret_cast<const double *>(y->value.arr->data);
  for (JIX_MEMINT i = 0; i < kCount; ++i) {
    const double want = x[static_cast<size_t>(i)] * 2.0 + 1.0;
    if (std::memcmp(&back[i], &want, sizeof want) != 0)
      return ::testing::AssertionFailure() << "element " << i << " differs in round " << round;
  }
  return ::testing::AssertionSuccess();
}

class ClientLifetime : public ::testing::TestWithParam<const char *> {};

TEST_P(ClientLifetime, RoundTripsOfAMillionDoublesKeepBothProcessesFlat) {
  const std::string name = GetParam();
  Session s(name.empty() ? "" : name + std::to_string(getpid()));
  ASSERT_GT(s.cookie(), 0) << JIX_BML_GetLastError(nullptr);
  if (!name.empty()) {
    ASSERT_GT(s.server(), 0);
  }
  const int rounds = setting("JIX_TEST_ROUNDS", 250);
  std::vector<double> x(static_cast<size_t>(kCount));
  long client_at_100 = 0, server_at_100 = 0;
  for (int round = 1; round <= rounds; ++round) {
    ASSERT_TRUE(round_trip(s.cookie(), x, round));
    if (round == 100) {
      client_at_100 = jixtest::resident_kb(getpid());
      server_at_100 = s.server() ? jixtest::resident_kb(s.server()) : 0;
    }
  }
  const long client_grown = jixtest::resident_kb(getpid()) - client_at_100;
  const long server_grown = s.server() ? jixtest::resident_kb(s.server()) - server_at_100 : 0;
  std::printf(
      "%s: %d round trips; after the 100th: client %ld kB, server %ld kB; since: client %+ld kB, server %+ld kB\n",
      name.empty() ? "in process" : "out of process", rounds, client_at_100, server_at_100, client_grown,
      server_grown);
  if (jixtest::kResidentMemoryTells) {
    EXPECT_LT(client_grown, 16 * 1024);
    EXPECT_LT(server_grown, 16 * 1024);
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, ClientLifetime, ::testing::Values("", "lifetime"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           return *info.param ? std::string("OutOfProcess") : std::string("InProcess");
                         });

// In-process sessions made and destroyed one after another: the client
// stays within a megabyte after the first hundred (each session's reset
// reads the extension modules' descriptions again).
TEST(ClientLifetime, InProcessSessionsMadeAndDestroyedKeepTheClientFlat) {
  const int sessions = setting("JIX_TEST_ROUNDS", 300);
  long at_100 = 0;
  for (int i = 1; i <= sessions; ++i) {
    Session s("");
    ASSERT_GT(s.cookie(), 0) << "session " << i << ": " << JIX_BML_GetLastError(nullptr);
    if (i == 100) at_100 = jixtest::resident_kb(getpid());
  }
  const long grown = jixtest::resident_kb(getpid()) - at_100;
  std::printf("%d in-process sessions: after the 100th %ld kB, since %+ld kB\n", sessions, at_100, grown);
  if (jixtest::kResidentMemoryTells) {
    EXPECT_LT(grown, 1024);
  }
}

// Out of process, a value handed out stays until the transaction ends: each
// costs about its own size and a small record, not a reader's buffers.
TEST(ClientLifetime, ValuesHandedOutInOneTransactionCostLittleEach) {
  Session s("gets" + std::to_string(getpid()));
  ASSERT_GT(s.cookie(), 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_EQ(JIX_BML_ExecuteString(s.cookie(), "k = 7"), 0);
  const int gets = setting("JIX_TEST_ROUNDS", 20000);
  ASSERT_EQ(JIX_BML_BeginTransaction(s.cookie()), 0);
  const long before = jixtest::resident_kb(getpid());
  for (int i = 0; i < gets; ++i) {
    const JIX_VARIABLE *k = JIX_BML_GetJIXVariable(s.cookie(), "k");
    ASSERT_TRUE(k && k->type == JIX_TYP_INT && k->value.i == 7)
        << "get " << i << ": " << JIX_BML_GetLastError(nullptr);
  }
  const long grown = jixtest::resident_kb(getpid()) - before;
  ASSERT_EQ(JIX_BML_EndTransaction(s.cookie()), 0);
  std::printf("%d values handed out in one transaction: %+ld kB, %.0f bytes each\n", gets, grown,
              grown * 1024.0 / gets);
  if (jixtest::kResidentMemoryTells) {
    EXPECT_LT(grown * 1024.0 / gets, 600.0);
  }
}

// A value handed out stays as it was until EndTransaction; one the client
// gives back by clearing its record is no longer held. A long transaction
// that reads the same variable again and again, giving each value back,
// stays flat, and every value read is the variable's value of that moment.
class GivenBackValues : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    const std::string name = GetParam();
    session_ = std::make_unique<Session>(name.empty() ? "" : name + std::to_string(getpid()));
    ASSERT_GT(session_->cookie(), 0) << JIX_BML_GetLastError(nullptr);
  }
  int32_t cookie() const { return session_->cookie(); }
  std::unique_ptr<Session> session_;
};

TEST_P(GivenBackValues, ReadingTheSameVariableAgainAndGivingItBackStaysFlat) {
  ASSERT_EQ(JIX_BML_ExecuteString(cookie(), "a = DINDGEN(100) & t = 'a text of the session'"), 0);
  const int gets = setting("JIX_TEST_ROUNDS", 50000);
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie()), 0);
  long at_1000 = 0;
  for (int i = 0; i < gets; ++i) {
    if (i % 5000 == 0) {
      const std::string statement = "a = DINDGEN(100) + " + std::to_string(i);
      ASSERT_EQ(JIX_BML_ExecuteString(cookie(), statement.c_str()), 0) << JIX_BML_GetLastError(nullptr);
    }
    JIX_VARIABLE *a = JIX_BML_GetJIXVariable(cookie(), "a");
    ASSERT_TRUE(a && a->type == JIX_TYP_DOUBLE && (a->flags & JIX_VAR_ARRAY) && a->value.arr->n_elts == 100)
        << "get " << i << ": " << JIX_BML_GetLastError(nullptr);
    const auto *d = reinterpret_cast<const double *>(a->value.arr->data);
    ASSERT_EQ(d[0], i / 5000 * 5000) << "get " << i;
    ASSERT_EQ(d[99], 99 + i / 5000 * 5000) << "get " << i;
    std::memset(a, 0, sizeof *a);
    if (i == 1000) at_1000 = jixtest::resident_kb(getpid());
  }
  const long grown = jixtest::resident_kb(getpid()) - at_1000;
  std::printf("%s: %d values of 800 bytes read and given back in one transaction: %+ld kB after the 1000th\n",
              *GetParam() ? "out of process" : "in process", gets, grown);
  ASSERT_EQ(JIX_BML_EndTransaction(cookie()), 0);
  if (jixtest::kResidentMemoryTells) {
    EXPECT_LT(grown, 1024);  // kept, they would be 40 MB
  }
}

// A value still held is kept whole, however often the variable is read
// again and given back meanwhile and whatever the session assigns to it.
TEST_P(GivenBackValues, AValueStillHeldStaysAsItWasHandedOut) {
  ASSERT_EQ(JIX_BML_ExecuteString(cookie(), "a = DINDGEN(100) & t = 'first text'"), 0);
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie()), 0);
  const JIX_VARIABLE *held = JIX_BML_GetJIXVariable(cookie(), "a");
  const JIX_VARIABLE *text = JIX_BML_GetJIXVariable(cookie(), "t");
  ASSERT_TRUE(held && (held->flags & JIX_VAR_ARRAY)) << JIX_BML_GetLastError(nullptr);
  ASSERT_TRUE(text && text->type == JIX_TYP_STRING) << JIX_BML_GetLastError(nullptr);
  for (int i = 0; i < 200; ++i) {
    const std::string statement = "a = DINDGEN(100) * 0 - " + std::to_string(i) + " & t = 'text " +
                                  std::to_string(i) + " of another length'";
    ASSERT_EQ(JIX_BML_ExecuteString(cookie(), statement.c_str()), 0);
    for (const char *name : {"a", "t"}) {
      JIX_VARIABLE *again = JIX_BML_GetJIXVariable(cookie(), name);
      ASSERT_TRUE(again != nullptr) << JIX_BML_GetLastError(nullptr);
      ASSERT_NE(again, held);
      ASSERT_NE(again, text);
      std::memset(again, 0, sizeof *again);
    }
  }
  const auto *d = reinterpret_cast<const double *>(held->value.arr->data);
  for (int k = 0; k < 100; ++k) ASSERT_EQ(d[k], k);
  EXPECT_EQ(std::string(text->value.str.s, static_cast<size_t>(text->value.str.slen)), "first text");
  ASSERT_EQ(JIX_BML_EndTransaction(cookie()), 0);
}

// Two wrappers of one session name share its server and the segment values
// come through. While the first holds a value in its transaction, the
// second (whose own transaction waits for the first's end) reads values of
// the same size, gives some back and ends: the first's value stays as it
// was handed out, though the second's freed room is read into again.
TEST(SharedSessionValues, OneWrapperEndingItsTransactionLeavesTheOthersValuesWhole) {
  const std::string name = "sharedvalues" + std::to_string(getpid());
  Session first(name), second(name);
  ASSERT_GT(first.cookie(), 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_GT(second.cookie(), 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_EQ(JIX_BML_ExecuteString(first.cookie(), "a = DINDGEN(1000) & b = DINDGEN(1000) * 0 - 1"), 0);
  ASSERT_EQ(JIX_BML_BeginTransaction(first.cookie()), 0);
  const JIX_VARIABLE *held = JIX_BML_GetJIXVariable(first.cookie(), "a");
  ASSERT_TRUE(held && (held->flags & JIX_VAR_ARRAY) && held->value.arr->n_elts == 1000)
      << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(JIX_BML_BeginTransaction(second.cookie()), -2001);
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 40; ++i) {
      JIX_VARIABLE *v = JIX_BML_GetJIXVariable(second.cookie(), "b");
      ASSERT_TRUE(v != nullptr) << JIX_BML_GetLastError(nullptr);
      if (i % 2 == 0) std::memset(v, 0, sizeof *v);
    }
    ASSERT_EQ(JIX_BML_EndTransaction(second.cookie()), 0);
  }
  const auto *d = reinterpret_cast<const double *>(held->value.arr->data);
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(d[k], k) << "element " << k;
  ASSERT_EQ(JIX_BML_EndTransaction(first.cookie()), 0);
}

INSTANTIATE_TEST_SUITE_P(Sessions, GivenBackValues, ::testing::Values("", "givenback"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           return *info.param ? std::string("OutOfProcess") : std::string("InProcess");
                         });

// An idle session costs its server nothing, inside a transaction and after
// it, and after a round trip.
TEST(ClientLifetime, AnIdleSessionCostsItsServerNoProcessor) {
  Session s("idle" + std::to_string(getpid()));
  ASSERT_GT(s.cookie(), 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_GT(s.server(), 0);
  std::vector<double> x(static_cast<size_t>(kCount));
  ASSERT_TRUE(round_trip(s.cookie(), x, 1));
  // The idle time in three parts: before, inside and after a transaction.
  const int idle_ms = setting("JIX_TEST_IDLE_SECONDS", 3) * 1000 / 3;
  const double start = jixtest::processor_seconds(s.server());
  std::this_thread::sleep_for(std::chrono::milliseconds(idle_ms));
  ASSERT_EQ(JIX_BML_BeginTransaction(s.cookie()), 0);
  ASSERT_EQ(JIX_BML_ExecuteString(s.cookie(), "a = 1"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(idle_ms));
  ASSERT_EQ(JIX_BML_EndTransaction(s.cookie()), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(idle_ms));
  const double used = jixtest::processor_seconds(s.server()) - start;
  std::printf("server: %.3f s of processor in %.1f s of an idle session\n", used, 3 * idle_ms / 1000.0);
  EXPECT_LT(used, 0.02 * 3 * idle_ms / 1000.0);
}

// The times the threads of a process have been woken: each one's context
// switches, summed.
long wakeups(pid_t pid) {
  long total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR *d = ::opendir(tasks.c_str());
  if (!d) return -1;
  while (dirent *e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(tasks + "/" + e->d_name + "/status");
    for (std::string line; std::getline(f, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::stol(line.substr(line.find(':') + 1));
  }
  ::closedir(d);
  return total;
}

// An out-of-process server with a realized, managed widget on a display
// sleeps while it waits for the next statement: it is woken a few times in
// seconds, not every few milliseconds; a timer asked for by the widget still
// comes and its event reaches the handler.
TEST(ClientLifetime, AnIdleServerWithARealizedWidgetSleepsAndItsTimerComes) {
  if (!jixtest::XvfbServer::installed()) FAIL() << "no Xvfb (scripts/setup.sh installs it)";
  jixtest::XvfbServer x;
  const std::string display = x.start();
  ASSERT_FALSE(display.empty());
  ::setenv("DISPLAY", display.c_str(), 1);
  struct Unset {
    ~Unset() { ::unsetenv("DISPLAY"); }
  } unset;
  char folder[] = "/tmp/bml_idle_widget_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string handler = std::string(folder) + "/idle_tick_event.pro";
  {
    std::ofstream f(handler);
    f << "pro idle_tick_event, ev\n"
         "  if tag_names(ev, /structure_name) ne 'WIDGET_TIMER' then return\n"
         "  openw, u, '"
      << folder
      << "/ticked', /get_lun\n"
         "  free_lun, u\n"
         "end\n";
  }
  const std::string ticked = std::string(folder) + "/ticked";
  struct Remove {
    std::string file, mark, dir;
    ~Remove() {
      std::remove(file.c_str());
      std::remove(mark.c_str());
      ::rmdir(dir.c_str());
    }
  } remove{handler, ticked, folder};
  Session s("idlewidget" + std::to_string(getpid()));
  ASSERT_GT(s.cookie(), 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_GT(s.server(), 0);
  const std::string setup = "!path = '" + std::string(folder) +
                            ":' + !path & b = widget_base(title='idle', uvalue=0, xsize=200, ysize=100) & "
                            "widget_control, b, /realize & xmanager, 'idle_tick', b, /no_block";
  ASSERT_EQ(JIX_BML_ExecuteString(s.cookie(), setup.c_str()), 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_EQ(JIX_BML_ExecuteString(s.cookie(), "realized = long(widget_info(b, /realized))"), 0);
  const JIX_VARIABLE *realized = JIX_BML_GetJIXVariable(s.cookie(), "realized");
  ASSERT_TRUE(realized && realized->type == JIX_TYP_LONG && realized->value.l == 1) << JIX_BML_GetLastError(nullptr);
  // Idle for three seconds: a wait that wakes every 20 ms is woken some
  // hundred and fifty times; one that sleeps, a handful (the toolkit's own
  // housekeeping at most).
  const int idle_ms = setting("JIX_TEST_IDLE_SECONDS", 3) * 1000;
  const long before = wakeups(s.server());
  const double cpu_before = jixtest::processor_seconds(s.server());
  std::this_thread::sleep_for(std::chrono::milliseconds(idle_ms));
  const long woken = wakeups(s.server()) - before;
  const double used = jixtest::processor_seconds(s.server()) - cpu_before;
  std::printf("server with a realized widget: woken %ld times, %.3f s of processor in %.1f s idle\n", woken, used,
              idle_ms / 1000.0);
  EXPECT_LT(woken, 30 * idle_ms / 3000);
  // A timer of a third of a second, served while the server waits: its
  // handler leaves a file, looked for here without a word to the server.
  ASSERT_EQ(JIX_BML_ExecuteString(s.cookie(), "widget_control, b, timer=0.3"), 0) << JIX_BML_GetLastError(nullptr);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::access(ticked.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(::access(ticked.c_str(), F_OK), 0) << "the timer's event did not reach the handler";
  JIX_BML_ExecuteString(s.cookie(), "widget_control, b, /destroy");
}

}  // namespace
