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
//
// A run that passes has run every test it selected: a test may be skipped
// only for what the machine or the build lacks or is (root, no namespace, no
// display, no pseudo-terminal, the sanitizers), and says so:
//
//   if (geteuid() == 0) JIX_SKIP_FOR_MACHINE() << "permission checks do not fail for root";
//
// Any other skip (a test that found what an earlier test of the process
// left, say) fails the run: the program names it and exits non-zero. Every
// GoogleTest program of the tree has a main that does this (run_tests()).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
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

// The environment the program's tests assume, as CTest gives it to each of
// them (CMake's ENVIRONMENT_MODIFICATION entries joined with ';':
// "DISPLAY=unset:;JIX_DIR=set:/folder"): the program takes it when it
// starts, so that it runs whole as under CTest (cmake/JixGTestEnvironment.cmake
// registers it). The display variables are left as they are: the programs
// pass with a display answering as without one, and a test that assumes no
// display says so itself (JIX_TEST_WITHOUT_DISPLAY).
bool register_environment(const char *entries);

// RUN_ALL_TESTS(), with the suites named above in processes of their own;
// the exit status of the whole run, non-zero also when a test was skipped
// for a reason that is not the machine's.
int run_tests();

// Unsets the variables that name a display or a window system (DISPLAY,
// WAYLAND_DISPLAY, QT_QPA_PLATFORM, JIX_WINDOW_SYSTEM), as CTest runs the
// tests: for a test that assumes no display answers, whatever display the
// program was started with.
// True when one of them was set.
inline bool unset_display() {
  bool was_set = false;
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "JIX_WINDOW_SYSTEM"}) {
    was_set = was_set || std::getenv(name);
    unsetenv(name);
  }
  return was_set;
}

// Streamed into a skip's message by JIX_SKIP_FOR_MACHINE(): the skip that
// is reported next is the machine's.
struct MachineReason {};
void note_machine_reason();
inline std::ostream &operator<<(std::ostream &os, MachineReason) {
  note_machine_reason();
  return os;
}

}  // namespace jixtest

// Skips the test for what the machine or the build lacks or is; the reason
// follows (<< "no pseudo-terminal on this machine").
#define JIX_SKIP_FOR_MACHINE() GTEST_SKIP() << ::jixtest::MachineReason()

// The first statement of a test that needs a process of its own.
#define JIX_TEST_IN_OWN_PROCESS() \
  do { \
    if (!::jixtest::running_alone()) return ::jixtest::rerun_alone(); \
  } while (0)

// The first statement of a test that assumes no display answers: it runs
// without the display variables, in a process of its own (the window system
// is found once in a process), unless it is the only test of the run and
// none of them was set.
#define JIX_TEST_WITHOUT_DISPLAY() \
  do { \
    if (::jixtest::unset_display() || !::jixtest::running_alone()) return ::jixtest::rerun_alone(); \
  } while (0)

// At file scope: the suite's tests run together in a process of their own.
#define JIX_TEST_SUITE_IN_OWN_PROCESS(suite) \
  [[maybe_unused]] static const bool jix_own_process_suite_##suite = ::jixtest::register_own_process_suite(#suite)
