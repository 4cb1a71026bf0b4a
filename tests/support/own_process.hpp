// Tests of what a process does once need a process of their own.
//
// A test of a first use, of what start-up reads or of what exit writes:
//
//   TEST_F(RecallBuffer, HistoryIsLoadedOnFirstUse) {
//     JIX_TEST_IN_OWN_PROCESS();
//     ...
//
// runs where it is when it is the only test of the run (as CTest runs each
// test), and otherwise runs again alone in a new process of this program,
// whose result becomes its own.
//
// A suite whose tests share what is made once in a process (the window
// system a fixture chooses, the toolkit's application on its display) is
// named at file scope:
//
//   JIX_TEST_SUITE_IN_OWN_PROCESS(WinDevice);
//
// A program whose main is jixtest::run_tests() then runs the suite's tests
// of a run together in a process of their own, after the others, unless
// they are all the run holds.
//
// A program built with this support also puts the environment back after
// each test: the next test starts with the variables and the working
// directory the process had.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jixtest {

// True when this run of the program runs no test but the current one.
inline bool running_alone() { return ::testing::UnitTest::GetInstance()->test_to_run_count() == 1; }

// Runs the current test alone in a new process of this program and reports
// its failures, with what it printed, as this test's (a skip as a skip).
void rerun_alone();

// The suites named with JIX_TEST_SUITE_IN_OWN_PROCESS.
inline std::vector<std::string> &own_process_suites() {
  static std::vector<std::string> suites;
  return suites;
}
inline bool register_own_process_suite(const char *suite) {
  own_process_suites().emplace_back(suite);
  return true;
}

// RUN_ALL_TESTS(), with the suites named above in processes of their own;
// the exit status of the whole run.
int run_tests();

}  // namespace jixtest

// The first statement of a test that needs a process of its own.
#define JIX_TEST_IN_OWN_PROCESS() \
  do { \
    if (!::jixtest::running_alone()) return ::jixtest::rerun_alone(); \
  } while (0)

// At file scope: the suite's tests run together in a process of their own.
#define JIX_TEST_SUITE_IN_OWN_PROCESS(suite) \
  [[maybe_unused]] static const bool jix_own_process_suite_##suite = ::jixtest::register_own_process_suite(#suite)
