// Running tests in processes of their own (own_process.hpp).
#include "own_process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace jixtest {

namespace {

// Runs this program with the given arguments after its name; with out
// given, what the child writes on standard output and error goes there,
// else it shares this process's streams. The exit status, -1 when the child
// did not exit.
int run_child(const std::vector<std::string> &args, std::string *out) {
  std::fflush(stdout);
  std::fflush(stderr);
  int pipe_fds[2] = {-1, -1};
  if (out && pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (out) {
      dup2(pipe_fds[1], 1);
      dup2(pipe_fds[1], 2);
    }
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    std::vector<char *> argv{const_cast<char *>("/proc/self/exe")};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (out) {
    close(pipe_fds[1]);
    char buf[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) != 0;) {
      if (n > 0)
        out->append(buf, static_cast<size_t>(n));
      else if (errno != EINTR)
        break;
    }
    close(pipe_fds[0]);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// GoogleTest's filter: patterns with '*' and '?' separated by ':', the
// negative ones after a '-'.
bool glob_match(const char *pattern, const char *text) {
  for (;; ++pattern, ++text) {
    if (*pattern == '*') {
      for (;; ++text) {
        if (glob_match(pattern + 1, text)) return true;
        if (!*text) return false;
      }
    }
    if (*pattern == '\0' || *pattern == ':') return *text == '\0';
    if (!*text || (*pattern != '?' && *pattern != *text)) return false;
  }
}
bool matches_any(const std::string &patterns, const std::string &name) {
  for (size_t at = 0;;) {
    if (glob_match(patterns.c_str() + at, name.c_str())) return true;
    at = patterns.find(':', at);
    if (at == std::string::npos) return false;
    ++at;
  }
}
bool filter_selects(const std::string &filter, const std::string &name) {
  const size_t dash = filter.find('-');
  const std::string positive = dash == std::string::npos ? filter : filter.substr(0, dash);
  if (!matches_any(positive.empty() ? "*" : positive, name)) return false;
  return dash == std::string::npos || !matches_any(filter.substr(dash + 1), name);
}

// A suite named for its own process, also as the instances of a
// parameterised suite ("Prefix/Suite").
bool own_process_suite(const std::string &suite) {
  const std::string base = suite.substr(suite.rfind('/') + 1);
  for (const std::string &s : own_process_suites())
    if (s == base) return true;
  return false;
}

// The flags a run of part of the tests takes over from this run.
std::vector<std::string> passed_on_flags() {
  std::vector<std::string> flags;
  if (GTEST_FLAG_GET(also_run_disabled_tests)) flags.emplace_back("--gtest_also_run_disabled_tests");
  if (GTEST_FLAG_GET(shuffle)) {
    flags.emplace_back("--gtest_shuffle");
    flags.push_back("--gtest_random_seed=" + std::to_string(GTEST_FLAG_GET(random_seed)));
  }
  if (GTEST_FLAG_GET(brief)) flags.emplace_back("--gtest_brief=1");
  return flags;
}

// The registered environments (register_environment).
std::vector<std::string> &program_environment() {
  static std::vector<std::string> entries;
  return entries;
}

// Applies one of CMake's ENVIRONMENT_MODIFICATION entries, NAME=OP:VALUE.
void apply_modification(const std::string &entry) {
  const std::size_t eq = entry.find('='), colon = entry.find(':', eq == std::string::npos ? 0 : eq);
  if (eq == std::string::npos || colon == std::string::npos) return;
  const std::string name = entry.substr(0, eq), op = entry.substr(eq + 1, colon - eq - 1),
                    value = entry.substr(colon + 1);
  for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "JIX_WINDOW_SYSTEM"})
    if (name == display) return;
  const char *now = std::getenv(name.c_str());
  const std::string old = now ? now : "";
  if (op == "unset")
    unsetenv(name.c_str());
  else if (op == "set")
    setenv(name.c_str(), value.c_str(), 1);
  else if (op == "string_append")
    setenv(name.c_str(), (old + value).c_str(), 1);
  else if (op == "string_prepend")
    setenv(name.c_str(), (value + old).c_str(), 1);
  else if (op == "path_list_append")
    setenv(name.c_str(), (old.empty() ? value : old + ":" + value).c_str(), 1);
  else if (op == "path_list_prepend")
    setenv(name.c_str(), (old.empty() ? value : value + ":" + old).c_str(), 1);
}

// The environment each test of the run starts with: the process's own
// variables and working directory. A test that sets variables for what it
// starts (HOME, JIX_DIR, a window system) or works in a folder of its own
// leaves them to the next test otherwise. The home folder is one of the
// run's own, empty, and removed at its end: the files of the user who runs
// the tests (the preferences of ~/.jix/jix.pref, a recall history, the
// settings of the toolkit) reach no test, and no test writes there.
class EnvironmentKept : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const ::testing::UnitTest &) override {
    for (const std::string &entries : program_environment())
      for (std::size_t at = 0; at <= entries.size();) {
        std::size_t end = entries.find(';', at);
        if (end == std::string::npos) end = entries.size();
        apply_modification(entries.substr(at, end - at));
        at = end + 1;
      }
    // (A death test's child, which ends without this run's end, keeps the
    // home of the run that started it.)
    const char *tmp = std::getenv("TMPDIR");
    std::string home = std::string(tmp && *tmp ? tmp : "/tmp") + "/jix_test_home.XXXXXX";
    if (GTEST_FLAG_GET(internal_run_death_test).empty() && mkdtemp(home.data())) {
      home_ = home;
      setenv("HOME", home_.c_str(), 1);
    }
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) unsetenv(name);
    kept_ = current();
    char here[4096];
    if (getcwd(here, sizeof here)) folder_ = here;
  }
  void OnTestProgramEnd(const ::testing::UnitTest &) override {
    std::error_code ignored;
    if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
  }
  void OnTestEnd(const ::testing::TestInfo &) override {
    if (!folder_.empty() && chdir(folder_.c_str()) != 0) std::perror(folder_.c_str());
    for (const auto &[name, value] : current())
      if (!kept_.count(name)) unsetenv(name.c_str());
    for (const auto &[name, value] : kept_) {
      const char *now = std::getenv(name.c_str());
      if (!now || value != now) setenv(name.c_str(), value.c_str(), 1);
    }
  }

 private:
  static std::map<std::string, std::string> current() {
    std::map<std::string, std::string> vars;
    for (char **e = environ; *e; ++e) {
      const char *eq = std::strchr(*e, '=');
      if (eq) vars.emplace(std::string(*e, static_cast<size_t>(eq - *e)), eq + 1);
    }
    return vars;
  }
  std::map<std::string, std::string> kept_;
  std::string folder_, home_;
};

const bool g_environment_kept = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new EnvironmentKept);
  return true;
}();

// Whether the skip reported next is the machine's (JIX_SKIP_FOR_MACHINE).
thread_local bool g_machine_reason = false;

// The tests of the run skipped for a reason that is not the machine's, each
// with its reason.
std::vector<std::string> &skipped_unseen() {
  static std::vector<std::string> tests;
  return tests;
}

// A skip's reason, once it is known whether it is the machine's.
struct Reason {
  bool machine = false;
  std::string other;
  void take(const ::testing::TestPartResult &result) {
    if (g_machine_reason)
      machine = true;
    else if (other.empty())
      other = *result.message() ? result.message() : "(no reason given)";
    g_machine_reason = false;
  }
};

class SkipsSorted : public ::testing::EmptyTestEventListener {
 public:
  void OnTestSuiteStart(const ::testing::TestSuite &) override { suite_ = Reason(); }
  void OnTestStart(const ::testing::TestInfo &) override {
    g_machine_reason = false;
    test_ = Reason();
    in_test_ = true;
  }
  void OnTestPartResult(const ::testing::TestPartResult &result) override {
    if (result.skipped()) (in_test_ ? test_ : suite_).take(result);
  }
  void OnTestEnd(const ::testing::TestInfo &test) override {
    in_test_ = false;
    if (!test.result()->Skipped()) return;
    // A test that its suite's set-up skipped has no skip of its own.
    const Reason &r = test_.machine || !test_.other.empty() ? test_ : suite_;
    if (!r.machine)
      skipped_unseen().push_back(std::string(test.test_suite_name()) + "." + test.name() + ": " +
                                 (r.other.empty() ? "(no reason given)" : r.other));
  }

 private:
  Reason suite_, test_;
  bool in_test_ = false;
};

const bool g_skips_sorted = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipsSorted);
  return true;
}();

// The status of a run: non-zero when a test failed or was skipped for a
// reason that is not the machine's, and those are named.
int with_skips_checked(int status) {
  if (skipped_unseen().empty()) return status;
  const std::size_t n = skipped_unseen().size();
  std::printf("[  FAILED  ] %zu test%s skipped for a reason that is not the machine's:\n", n, n == 1 ? "" : "s");
  for (const std::string &t : skipped_unseen()) std::printf("[  FAILED  ] %s\n", t.c_str());
  std::fflush(stdout);
  return 1;
}

}  // namespace

void note_machine_reason() { g_machine_reason = true; }

bool register_environment(const char *entries) {
  program_environment().emplace_back(entries);
  return true;
}

void rerun_alone() {
  const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + t->test_suite_name() + "." + t->name();
  std::vector<std::string> args{filter};
  if (GTEST_FLAG_GET(also_run_disabled_tests)) args.emplace_back("--gtest_also_run_disabled_tests");
  std::string text;
  const int status = run_child(args, &text);
  // The child fails a skip that is not the machine's.
  if (status == 0 && text.find("[  SKIPPED ] 1 test") != std::string::npos) JIX_SKIP_FOR_MACHINE() << text;
  if (status != 0 || text.find("[  PASSED  ] 1 test") == std::string::npos)
    ADD_FAILURE() << "the test alone in a process of its own (" << filter << ") failed:\n" << text;
}

int run_tests() {
  const std::string filter = GTEST_FLAG_GET(filter);
  if (GTEST_FLAG_GET(list_tests) || !GTEST_FLAG_GET(internal_run_death_test).empty() || own_process_suites().empty())
    return with_skips_checked(RUN_ALL_TESTS());
  // The tests this run selects that belong to a suite of its own process,
  // by suite, and how many others it selects.
  std::map<std::string, std::vector<std::string>> own;
  int others = 0;
  const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const ::testing::TestSuite &suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const ::testing::TestInfo &test = *suite.GetTestInfo(j);
      const std::string name = std::string(suite.name()) + "." + test.name();
      const bool disabled = std::string(suite.name()).rfind("DISABLED_", 0) == 0 ||
                            std::string(test.name()).rfind("DISABLED_", 0) == 0;
      if ((disabled && !GTEST_FLAG_GET(also_run_disabled_tests)) || !filter_selects(filter, name)) continue;
      if (own_process_suite(suite.name()))
        own[suite.name()].push_back(name);
      else
        ++others;
    }
  }
  if (own.empty() || (own.size() == 1 && others == 0)) return with_skips_checked(RUN_ALL_TESTS());
  // The others here, then each such suite in a process of its own.
  std::string here = filter.find('-') == std::string::npos ? filter + "-" : filter + ":";
  for (const auto &entry : own) here += entry.first + ".*:";
  here.pop_back();
  GTEST_FLAG_SET(filter, here);
  const int status = RUN_ALL_TESTS();
  std::vector<std::string> failed;
  for (const auto &[suite, tests] : own) {
    std::string list;
    for (const std::string &t : tests) list += (list.empty() ? "" : ":") + t;
    std::printf("[ OWN PROC ] %s: %zu tests in a process of their own\n", suite.c_str(), tests.size());
    std::vector<std::string> args{"--gtest_filter=" + list};
    for (const std::string &f : passed_on_flags()) args.push_back(f);
    if (run_child(args, nullptr) != 0) failed.push_back(suite);
  }
  std::printf("[ OWN PROC ] %zu suites in processes of their own, %zu failed\n", own.size(), failed.size());
  for (const std::string &s : failed) std::printf("[  FAILED  ] suite %s (in a process of its own)\n", s.c_str());
  std::fflush(stdout);
  return with_skips_checked(status != 0 || !failed.empty() ? 1 : 0);
}

}  // namespace jixtest
