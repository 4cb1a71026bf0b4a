// What holds the same in process and out of process: two client threads
// meeting on one session (while one thread's call runs, a call from another
// thread is refused as busy at once, and the running one finishes), and
// the names a client gives for variables (a name never runs as statements).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "bml_viz_processes.hpp"
#include "jix_bml.h"

namespace {

using namespace std::chrono_literals;

// Long enough for any loaded machine; a call that has not returned by then
// hangs.
constexpr auto kLimit = 60s;

enum class Second {
  kSameCookie,          // the same cookie, no transaction
  kRefusedTransaction,  // the first holds a transaction; the second is refused it and calls anyway
  kOtherWrapper,        // another wrapper of the same session
  kDuringAsync,         // the first runs an asynchronous command
};

struct Case {
  const char *label;
  bool in_process;
  Second second;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.label; }

bool exists(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Waits for a call with the limit; a call that hangs fails the test and
// ends the process (its threads cannot be joined).
template <class T> T bounded(std::future<T> &f, const char *what) {
  if (f.wait_for(kLimit) != std::future_status::ready) {
    ADD_FAILURE() << what << " did not return";
    std::fflush(stdout);
    std::_Exit(1);
  }
  return f.get();
}

// A session of either kind, started by the test; released at its end.
class Kinds {
 protected:
  ~Kinds() {
    for (int32_t c : cookies_) JIX_BML_ReleaseWrapper(c);
    JIX_BML_Release();
    EXPECT_TRUE(server_children().empty()) << "a server was left behind";
    EXPECT_TRUE(own_segments().empty()) << "a segment was left behind";
  }
  int32_t start(bool in_process) {
    JIX_BML_OPTIONS o{};
    o.flags = JIX_BML_OPT_CONTROL | JIX_BML_OPT_CLIENT_DIR;
    o.control = 1;
    o.client_dir = JIX_TEST_BIN_DIR;
    const std::string name = "KINDS" + std::to_string(::getpid());
    const int32_t c = JIX_BML_CreateJIXProcess(in_process ? nullptr : name.c_str(), &o);
    EXPECT_GT(c, 0) << JIX_BML_GetLastError(nullptr);
    if (c > 0) cookies_.push_back(c);
    return c;
  }
  std::vector<int32_t> cookies_;
};

class Meeting : public Kinds, public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/jix_meeting_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    std::remove((dir_ + "/in").c_str());
    std::remove((dir_ + "/go").c_str());
    ::rmdir(dir_.c_str());
  }
  int32_t start() { return Kinds::start(GetParam().in_process); }
  // Marks that it runs, then waits until the test lets it go.
  std::string holding_statement() const {
    return "openw, meet_u, '" + dir_ + "/in', /get_lun & free_lun, meet_u & while ~file_test('" + dir_ +
           "/go') do wait, 0.02 & meet_y = 1";
  }
  void wait_until_running() {
    const auto until = std::chrono::steady_clock::now() + kLimit;
    while (!exists(dir_ + "/in")) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the first statement never ran";
      std::this_thread::sleep_for(10ms);
    }
  }
  void let_go() {
    std::FILE *f = std::fopen((dir_ + "/go").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  std::string dir_;
};

TEST_P(Meeting, TheSecondCallerIsRefusedAtOnceAndTheFirstFinishes) {
  const Case &k = GetParam();
  const int32_t c = start();
  ASSERT_GT(c, 0);
  const int32_t other = k.second == Second::kOtherWrapper ? start() : c;
  ASSERT_GT(other, 0);
  if (k.second == Second::kRefusedTransaction) {
    ASSERT_EQ(JIX_BML_BeginTransaction(c), 0);
  }

  const std::string holding = holding_statement();
  std::future<int32_t> first;
  int32_t command = 0;
  if (k.second == Second::kDuringAsync) {
    ASSERT_EQ(JIX_BML_ACM_ExecuteString(c, holding.c_str(), &command), 0) << JIX_BML_GetLastError(nullptr);
  } else {
    first = std::async(std::launch::async, [c, holding] { return JIX_BML_ExecuteString(c, holding.c_str()); });
  }
  wait_until_running();

  struct Seen {
    int32_t begin = 0, execute = 0, execute_code = 0, get_code = 0;
    bool got = true;
    std::string execute_text;
  };
  std::future<Seen> second = std::async(std::launch::async, [&k, other] {
    Seen s;
    if (k.second == Second::kRefusedTransaction) s.begin = JIX_BML_BeginTransaction(other);
    s.execute = JIX_BML_ExecuteString(other, "meet_z = 2");
    s.execute_text = JIX_BML_GetLastError(&s.execute_code);
    s.got = JIX_BML_GetJIXVariable(other, "meet_y") != nullptr;
    JIX_BML_GetLastError(&s.get_code);
    return s;
  });
  const Seen s = bounded(second, "the second caller");
  if (k.second == Second::kRefusedTransaction) {
    EXPECT_EQ(s.begin, -2001);
  }
  EXPECT_EQ(s.execute, -2001);
  EXPECT_EQ(s.execute_code, -2001);
  EXPECT_EQ(s.execute_text, "The object's associated JIX process is currently busy.");
  EXPECT_FALSE(s.got);
  EXPECT_EQ(s.get_code, -2001);

  let_go();
  if (k.second == Second::kDuringAsync) {
    std::future<int32_t> done = std::async(std::launch::async, [c, command] {
      int32_t status = 1;
      while (status == 0 || status == 1) {
        if (JIX_BML_ACM_GetStatus(c, command, &status) != 0) return -100;
        std::this_thread::sleep_for(10ms);
      }
      return status;
    });
    EXPECT_EQ(bounded(done, "the asynchronous command"), 2);
  } else {
    EXPECT_EQ(bounded(first, "the first caller"), 0) << JIX_BML_GetLastError(nullptr);
  }
  JIX_VARIABLE *y = JIX_BML_GetJIXVariable(c, "meet_y");
  ASSERT_NE(y, nullptr) << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(y->value.i, 1);
  EXPECT_EQ(JIX_BML_GetJIXVariable(c, "meet_z"), nullptr) << "the refused statement did not run";
  if (k.second == Second::kRefusedTransaction) {
    EXPECT_EQ(JIX_BML_EndTransaction(c), 0);
  }
  EXPECT_EQ(JIX_BML_ExecuteString(other, "meet_after = 3"), 0) << "free again: " << JIX_BML_GetLastError(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sessions, Meeting,
                         ::testing::Values(Case{"OutOfProcessSameCookie", false, Second::kSameCookie},
                                           Case{"OutOfProcessRefusedTransaction", false,
                                                Second::kRefusedTransaction},
                                           Case{"OutOfProcessOtherWrapper", false, Second::kOtherWrapper},
                                           Case{"OutOfProcessDuringAsync", false, Second::kDuringAsync},
                                           Case{"InProcessSameCookie", true, Second::kSameCookie},
                                           Case{"InProcessRefusedTransaction", true, Second::kRefusedTransaction},
                                           Case{"InProcessOtherWrapper", true, Second::kOtherWrapper},
                                           Case{"InProcessDuringAsync", true, Second::kDuringAsync}),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.label); });

}  // namespace

namespace {

// Names that are not a variable's: each would run as statements where the
// name is put into one.
constexpr const char *kNotNames[] = {"names_x & names_injected = 42 & names_x",
                                     "names_injected = 42 & names_x",
                                     "names_x[0]",
                                     "names_x)",
                                     "(names_x)",
                                     "names_x, /all",
                                     "1names",
                                     "",
                                     "!",
                                     "names x"};

class Names : public Kinds, public ::testing::TestWithParam<bool> {};

TEST_P(Names, OnlyAVariablesNameIsTakenAndNothingRunsThroughOne) {
  const int32_t c = start(GetParam());
  ASSERT_GT(c, 0);
  ASSERT_EQ(JIX_BML_ExecuteString(c, "names_x = 5"), 0) << JIX_BML_GetLastError(nullptr);
  JIX_VARIABLE value{};
  value.type = JIX_TYP_LONG;
  value.value.l = 3;
  for (const char *name : kNotNames) {
    int32_t code = 0;
    EXPECT_EQ(JIX_BML_GetJIXVariable(c, name), nullptr) << name;
    EXPECT_EQ(std::string(JIX_BML_GetLastError(&code)), "Undefined variable: '" + std::string(name) + "'");
    EXPECT_EQ(code, -1) << name;
    EXPECT_EQ(JIX_BML_SetJIXVariable(c, name, &value), -1) << name;
    EXPECT_STREQ(JIX_BML_GetLastError(&code), "Arguments are invalid for this call.") << name;
  }
  ASSERT_EQ(JIX_BML_ExecuteString(c, "names_count = n_elements(names_injected)"), 0);
  JIX_VARIABLE *count = JIX_BML_GetJIXVariable(c, "names_count");
  ASSERT_NE(count, nullptr) << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(count->value.l, 0) << "no statement ran through a name";
  JIX_VARIABLE *x = JIX_BML_GetJIXVariable(c, "names_x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->value.i, 5) << "nor was the variable named in them changed";

  // Names still come whole, with blanks around them.
  ASSERT_EQ(JIX_BML_SetJIXVariable(c, " names_$y_1 ", &value), 0) << JIX_BML_GetLastError(nullptr);
  JIX_VARIABLE *y = JIX_BML_GetJIXVariable(c, "names_$Y_1\t");
  ASSERT_NE(y, nullptr) << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(y->value.l, 3);
}

INSTANTIATE_TEST_SUITE_P(Sessions, Names, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                           return std::string(i.param ? "InProcess" : "OutOfProcess");
                         });

}  // namespace
