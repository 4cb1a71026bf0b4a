/*
 * Exercises numbered units directly: opening the standard ones, line widths, writing, positioning,
 * error reports and key input. Units and the terminal size are process-wide, so a test attaches a
 * temporary file under a fixed number and leaves it there; number 9 is simply attached anew by a
 * later test. The same failure throws jix::MessageUnwind under MSG_LONGJMP and comes back as false
 * or -1 under MSG_RET.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "files/streams/stdunits.hpp"
#include "jix_export.h"
#include "runtime/messages/unwind.hpp"
#include "support/own_process.hpp"

namespace {

// The tests drive the core's parts without starting it, and what they
// find (no message prefix, units and tables not yet made) is a process's
// before start-up: the suite runs in a process of its own when the
// program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(StdUnits);

TEST(StdUnits, OpenAtStartUpWithTheirNames) {
  // Holds only until the first stdunits_open of the process, so no test placed before this one may
  // call it.
  EXPECT_FALSE(jix::stdunits_are_open());
  EXPECT_FALSE(jix::unit_is_open(jix::kUnitStdout));
  jix::stdunits_open();
  jix::stdunits_open();  // a second call changes nothing
  EXPECT_TRUE(jix::stdunits_are_open());
  EXPECT_STREQ(jix::unit_name(jix::kUnitStdin), "<stdin>");
  EXPECT_STREQ(jix::unit_name(jix::kUnitStdout), "<stdout>");
  EXPECT_STREQ(jix::unit_name(jix::kUnitStderr), "<stderr>");
  EXPECT_EQ(jix::unit_name(1), nullptr);
}

TEST(StdUnits, WidthIsTheTerminalsOrTheUnitsOwn) {
  jix::term_set_size(30, 132);
  jix::unit_attach(3, "plain", tmpfile(), 0, 0);
  jix::unit_attach(4, "wide", tmpfile(), 0, 200);
  jix::unit_attach(6, "terminal", tmpfile(), jix::kUnitTty, 0);
  // The terminal has 132 columns, but only unit 6, attached with kUnitTty, takes them. Unit 3 has
  // neither the flag nor a width and falls back to 80.
  EXPECT_EQ(jix::unit_width(3), 80);
  EXPECT_EQ(jix::unit_width(4), 200);
  EXPECT_EQ(jix::unit_width(6), 132);
  EXPECT_EQ(jix::unit_width(7), 80);  // not open
  EXPECT_TRUE(jix::unit_is_terminal(6));
  EXPECT_FALSE(jix::unit_is_terminal(3));
}

TEST(StdUnits, TerminalSizeLimitsAndKeptValues) {
  struct Case {
    int lines, columns, want_lines, want_columns;
  };
  jix::term_set_size(40, 100);
  // The order matters, because -1 keeps the value left by the case before: {5, 10} is raised to 10
  // by 20, then {-1, 100} keeps 10 lines, then {50, -1} keeps 100 columns.
  for (const Case &c : {Case{5, 10, 10, 20}, Case{-1, 100, 10, 100}, Case{50, -1, 50, 100}, Case{10, 20, 10, 20}}) {
    jix::term_set_size(c.lines, c.columns);
    EXPECT_EQ(jix::term_lines(), c.want_lines) << c.lines << "," << c.columns;
    EXPECT_EQ(jix::term_columns(), c.want_columns) << c.lines << "," << c.columns;
  }
}

TEST(StdUnits, WriteFlushAndPosition) {
  FILE *f = tmpfile();
  jix::unit_attach(9, "data", f, 0, 0);
  EXPECT_TRUE(jix::unit_write(9, "hello", 5, MSG_LONGJMP));
  EXPECT_EQ(jix::unit_tell(9, MSG_LONGJMP), 5);
  EXPECT_TRUE(jix::unit_seek(9, 1, MSG_LONGJMP));
  EXPECT_TRUE(jix::unit_write(9, "E", 1, MSG_LONGJMP));
  EXPECT_TRUE(jix::unit_flush(9, MSG_LONGJMP));
  // The unit writes through this same FILE. The seek to offset 1 made "E" replace the "e".
  rewind(f);
  char buf[8] = {};
  ASSERT_EQ(fread(buf, 1, 5, f), 5u);
  EXPECT_STREQ(buf, "hEllo");
}

TEST(StdUnits, BadUnitsAreReportedWithTheAction) {
  EXPECT_THROW(jix::unit_write(129, "x", 1, MSG_LONGJMP), jix::MessageUnwind);
  EXPECT_THROW(jix::unit_write(-3, "x", 1, MSG_LONGJMP), jix::MessageUnwind);
  // No test in this suite attaches unit 12, so it stands for a unit that is not open.
  EXPECT_THROW(jix::unit_write(12, "x", 1, MSG_LONGJMP), jix::MessageUnwind);
  EXPECT_FALSE(jix::unit_write(12, "x", 1, MSG_RET));
  EXPECT_FALSE(jix::unit_flush(12, MSG_RET));
  EXPECT_EQ(jix::unit_tell(12, MSG_RET), -1);
  jix::unit_attach(9, "data", tmpfile(), 0, 0);
  EXPECT_FALSE(jix::unit_seek(9, -1, MSG_RET));
}

TEST(StdUnits, WriteErrorIsReported) {
  FILE *ro = fopen("/dev/null", "r");
  ASSERT_NE(ro, nullptr);
  jix::unit_attach(8, "read only", ro, 0, 0);
  // The single byte may sit in the stream's buffer, so the failure can surface at the write or
  // only at the flush; either one passes.
  EXPECT_THROW(
      {
        jix::unit_write(8, "x", 1, MSG_LONGJMP);
        jix::unit_flush(8, MSG_LONGJMP);
      },
      jix::MessageUnwind);
}

TEST(StdUnits, KeysAreReadOneByOneUntilTheEnd) {
  FILE *f = tmpfile();
  fputs("a\n", f);
  rewind(f);
  jix::unit_attach(jix::kUnitStdin, "<stdin>", f, 0, 0);
  EXPECT_EQ(jix::unit_read_key(jix::kUnitStdin), 'a');
  EXPECT_EQ(jix::unit_read_key(jix::kUnitStdin), '\n');
  EXPECT_EQ(jix::unit_read_key(jix::kUnitStdin), -1);
  EXPECT_EQ(jix::unit_read_key(11), -1);
}

}  // namespace
