/*
 * Drives the logical unit layer with real files: units are reserved, opened, checked, positioned,
 * listed and closed, and results are compared as return values, status structures or message
 * codes. The fixture pushes an output callback, so text meant for the terminal lands in a shared
 * list that tests clear before they count lines. Units are process-wide state, so a test must
 * leave its own ones closable for the closing sweep after it. Errors are seen in two ways: raised
 * ones are caught by a helper that returns their code, quiet ones come back as a result plus the
 * last message code.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/streams/lun.hpp"
#include "files/streams/stdunits.hpp"
#include "jix_export.h"
#include "support/call.hpp"
#include "support/fresh_session.hpp"

namespace {

// Short names for the access bits, which are or-ed into one mode: R | W | NEW opens a new file for
// update, while R | W without NEW updates one that exists.
constexpr int R = JIX_FILE_ACCESS_R, W = JIX_FILE_ACCESS_W, NEW = JIX_FILE_ACCESS_NEW, APP = JIX_FILE_ACCESS_APPEND;

// One call of the output callback. The flags are kept beside the text because a line end arrives
// as a flag and not as a character.
struct Shown {
  int flags;
  std::string text;
};
std::vector<Shown> g_shown;
// The text is taken by its count, so nothing here relies on a terminating NUL, and the copy
// outlives the caller's buffer.
void capture(int flags, char *buf, int n) { g_shown.push_back({flags, std::string(buf, static_cast<size_t>(n))}); }

class Units : public ::testing::Test {
 protected:
  // As a member it is constructed before SetUp changes the size and destroyed after TearDown, so
  // its lifetime spans the change.
  jixtest::KeepTerminalSize terminal_size_;
  void SetUp() override {
    JIX_ToutPush(capture);
    // Runs after the callback is pushed, so that anything printed from here on is captured.
    JIX_FileInitStdUnits();
    jix::term_set_size(24, 132);
  }
  // The next test finds every unit free, as the units a session reset frees.
  void TearDown() override {
    // Passes over units marked as not closable, so a test that sets that mark has to take it off
    // again before it ends.
    JIX_FileCloseAllUnits(1, 0);
    JIX_ToutPop();
  }
  // The process id keeps two runs that share a temporary directory from using the same files.
  static std::string path(const char *leaf) {
    return ::testing::TempDir() + "jix_lun_" + std::to_string(getpid()) + "_" + leaf;
  }
  // Opens by number, or with get_lun set and unit 0 lets the call pick the number. The result is
  // the unit in use, or JIX_FILE_UNIT_NONE when the open fails under an action that returns. Under
  // the default MSG_LONGJMP a failure does not return here, so tests that expect one wrap the call
  // in raised_code.
  static int open_unit(int unit, const std::string &name, int access, int flags = 0, int get_lun = 0,
                       int action = MSG_LONGJMP) {
    JIX_FILE_OPEN_ARGS a{};
    a.unit = unit;
    a.access = access;
    a.flags = flags;
    a.get_lun = get_lun;
    return JIX_FileOpenUnit(name.c_str(), &a, action, nullptr);
  }
  static JIX_VARIABLE long_var(int v) { return jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, v); }
};

// ---- GET_LUN and FREE_LUN -------------------------------------------------------

TEST_F(Units, FreedGetLunUnitIsHandedOutAgain) {
  JIX_VARIABLE u[4] = {};
  // Three calls in a row hand out 100, 101 and 102.
  for (int i = 0; i < 3; i++) {
    jixtest::Call call("GET_LUN");
    call.arg(&u[i]).pro(jix::lun_get_lun);
    EXPECT_EQ(u[i].type, JIX_TYP_LONG);
    EXPECT_EQ(u[i].value.l, 100 + i);
  }
  // Freeing the middle one of the three shows that the lowest free number is taken: the next
  // request gives 101, not 103.
  jixtest::Call free_lun("FREE_LUN");
  free_lun.arg(&u[1]).pro(jix::lun_free_lun);
  jixtest::Call again("GET_LUN");
  again.arg(&u[3]).pro(jix::lun_get_lun);
  EXPECT_EQ(u[3].value.l, 101);
}

TEST_F(Units, NoUnitLeftAndGetLunOpenReservesOnlyOnSuccess) {
  JIX_VARIABLE v{};
  std::string p = path("getlun");
  // A failed open with GET_LUN leaves no reservation.
  EXPECT_EQ(open_unit(0, p + "_missing", R, 0, 1, MSG_SUPPRESS), JIX_FILE_UNIT_NONE);
  // Asks which unit would come next without taking it: the open below still receives 100.
  EXPECT_EQ(JIX_FileNextUnit(0, JIX_FILE_UNIT_NONE, MSG_LONGJMP, nullptr), 100);
  int u = open_unit(0, p, W | NEW, 0, 1);
  EXPECT_EQ(u, 100);
  // Unit 100 is held by the open file, so 28 reservations, 101 to 128, use up the rest. The
  // temporary vector lives until the end of the full expression, which keeps the argument pointer
  // valid during the call.
  for (int i = 101; i <= 128; i++) EXPECT_EQ(JIX_FileGetUnit(1, std::vector<JIX_VPTR>{&v}.data()), i);
  EXPECT_EQ(jixtest::raised_code([&] {
              JIX_VPTR a = &v;
              JIX_FileGetUnit(1, &a);
            }),
            JIX_M_FILE_NOLUNLEFT);
  // The same shortage met through an open. MSG_RET makes the call return, and the reason is left
  // as the last message code.
  EXPECT_EQ(open_unit(0, p, R, 0, 1, MSG_RET), JIX_FILE_UNIT_NONE);
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_FILE_NOLUNLEFT);
}

TEST_F(Units, FreeLunGivesExitStatusesAndClosesWithForce) {
  std::string p = path("free");
  // Both units are opened by explicit number, outside the 100 to 128 range that GET_LUN hands out,
  // and are still open when FREE_LUN gets them.
  int a = open_unit(3, p + "a", W | NEW);
  int b = open_unit(4, p + "b", W | NEW);
  JIX_VARIABLE va = long_var(a), vb = long_var(b), status{};
  jixtest::Call call("FREE_LUN");
  // With FORCE set, the open units are closed by the call, and EXIT_STATUS receives one long for
  // each unit passed, here an array of two.
  call.arg(&va).arg(&vb).kw("EXIT_STATUS", &status).kw("FORCE", call.own(JIX_GettmpLong(1))).pro(jix::lun_free_lun);
  EXPECT_FALSE(jix::unit_is_open(a));
  EXPECT_FALSE(jix::unit_is_open(b));
  ASSERT_TRUE(status.flags & JIX_VAR_ARRAY);
  EXPECT_EQ(status.type, JIX_TYP_LONG);
  EXPECT_EQ(status.value.arr->n_elts, 2);
  // The status variable now holds an array, which has to be released by hand.
  JIX_Delvar(&status);
}

// ---- Checks -----------------------------------------------------------------------

TEST_F(Units, OpenChecksTheUnitNumberAndState) {
  std::string p = path("checks");
  struct Case {
    const char *what;
    int unit, code;
  };
  // Opened first so that the "already open" case has a unit to collide with. Number 129 in the
  // list lies just past 128, the last unit that can be reserved.
  ASSERT_EQ(open_unit(7, p, W | NEW), 7);
  for (const Case &c :
       {Case{"standard input", 0, JIX_M_FILE_RESERVED}, Case{"standard output", -1, JIX_M_FILE_RESERVED},
        Case{"already open", 7, JIX_M_FILE_ALRDYOPN}, Case{"out of range", 129, JIX_M_FILE_BADUNIT},
        Case{"below the range", -3, JIX_M_FILE_BADUNIT}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(jixtest::raised_code([&] { open_unit(c.unit, p, W | NEW); }), c.code);
  }
  EXPECT_EQ(jixtest::raised_code([&] { open_unit(8, "", R); }), JIX_M_FILE_NULLNAME);
}

TEST_F(Units, RequestBitsReportTheFirstFailedCheck) {
  std::string p = path("req");
  // Two units on one file with opposite rights: unit 2 can only write and unit 3 can only read, so
  // each fails the request the other one would pass.
  ASSERT_EQ(open_unit(2, p, W | NEW), 2);
  ASSERT_EQ(open_unit(3, p, R, JIX_FILE_F_STDIO), 3);
  JIX_PTRINT end = 0;
  int pipe_unit = JIX_FileOpenPipeUnit("cmd", &end, 0);
  struct Case {
    int unit, request, code;
  };
  // Where the open bit is combined with another bit and the unit is open, the code must come from
  // the second check. Unit 2 asked for reading passes the open check and then reports
  // JIX_M_FILE_NOREAD; unit 12 was not opened and stops at JIX_M_FILE_NOTOPEN.
  for (const Case &c : {Case{12, JIX_FILE_REQ_OPEN, JIX_M_FILE_NOTOPEN},
                        Case{2, JIX_FILE_REQ_OPEN | JIX_FILE_REQ_READ, JIX_M_FILE_NOREAD},
                        Case{3, JIX_FILE_REQ_OPEN | JIX_FILE_REQ_WRITE, JIX_M_FILE_NOWRITE},
                        Case{2, JIX_FILE_REQ_OPEN | JIX_FILE_REQ_STDIO, JIX_M_FILE_REQSTDIO},
                        Case{-1, JIX_FILE_REQ_OPEN | JIX_FILE_REQ_NOGUI, JIX_M_FILE_NOGUI},
                        Case{pipe_unit, 0x24E2, JIX_M_FILE_NOPIPE},
                        Case{2, JIX_FILE_REQ_OPEN | JIX_FILE_REQ_LISTEN, JIX_M_FILE_REQSOCKLISTEN},
                        Case{0, JIX_FILE_REQ_USER, JIX_M_FILE_RESERVED}, Case{2, 0x5, JIX_M_FILE_ALRDYOPN}}) {
    SCOPED_TRACE(c.request);
    SCOPED_TRACE(c.unit);
    EXPECT_EQ(JIX_FileEnsureStatus(MSG_RET, c.unit, c.request), 0);
    EXPECT_EQ(jixtest::last_message_code(), c.code);
  }
  // Unit 3 is open, readable and of the stdio kind, so all three bits hold and the result is 1.
  EXPECT_EQ(JIX_FileEnsureStatus(MSG_RET, 3, JIX_FILE_REQ_OPEN | JIX_FILE_REQ_READ | JIX_FILE_REQ_STDIO), 1);
  // The file part names the unit and its file.
  JIX_ERRSTATE es{};
  EXPECT_EQ(JIX_FileCheckUnit(2, JIX_FILE_REQ_OPEN | JIX_FILE_REQ_READ, MSG_SUPPRESS, &es), 0);
  EXPECT_NE(std::string(es.msg).find("Unit: 2"), std::string::npos);
  EXPECT_NE(std::string(es.msg).find(p), std::string::npos);
  JIX_FileCloseUnit(pipe_unit, 3, nullptr, MSG_LONGJMP, nullptr);
}

TEST_F(Units, AttributeCombinationsAtOpen) {
  std::string p = path("attrs");
  struct Case {
    const char *what;
    int access, flags, code;
  };
  // Compression and XDR each refuse a mode with both R and W, and appending to compressed data is
  // a keyword conflict. A refusal must leave unit 9 closed, or the valid open after the loop would
  // find it taken.
  for (const Case &c : {Case{"update compressed", R | W, JIX_FILE_F_COMPRESS, JIX_M_FILE_CMP_CNTRANDW},
                        Case{"update XDR", R | W, JIX_FILE_F_XDR, JIX_M_XDR_CNTRANDW},
                        Case{"append compressed", R | W | NEW | APP, JIX_FILE_F_COMPRESS, JIX_M_KEYWORD_CONFLICT}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(jixtest::raised_code([&] { open_unit(9, p, c.access, c.flags); }), c.code);
    EXPECT_FALSE(jix::unit_is_open(9));
  }
  ASSERT_EQ(open_unit(9, p, R | W | NEW, JIX_FILE_F_VAX_FLOAT | JIX_FILE_F_SWAP_ENDIAN | JIX_FILE_F_TTY), 9);
  JIX_FILE_STAT st{};
  JIX_FileStat(9, &st);
  EXPECT_EQ(st.flags, JIX_FILE_F_VAX_FLOAT);  // Swap Endian cleared, Tty not requestable
  EXPECT_EQ(st.access, R | W | NEW);
  // The structure still holds what was stored for unit 9, so a null name here shows that asking
  // about a closed unit overwrites the old answer.
  JIX_FileStat(10, &st);
  EXPECT_EQ(st.name, nullptr);
}

// ---- Closing ------------------------------------------------------------------------

TEST_F(Units, NoCloseUnitsAreRefusedOrPassedOver) {
  std::string p = path("noclose");
  ASSERT_EQ(open_unit(5, p, W | NEW), 5);
  // Takes away the right to close unit 5. A direct close then raises an error, while the sweep
  // over all units skips it silently.
  JIX_FileSetClose(5, 0);
  EXPECT_EQ(jixtest::raised_code([&] { JIX_FileCloseUnit(5, 0, nullptr, MSG_LONGJMP, nullptr); }),
            JIX_M_CLOSE_NOT_ALLOWED);
  JIX_FileCloseAllUnits(1, 0);
  EXPECT_TRUE(jix::unit_is_open(5));
  EXPECT_EQ(jixtest::raised_code([&] { JIX_FileCloseUnit(-1, 0, nullptr, MSG_LONGJMP, nullptr); }),
            JIX_M_FILE_RESERVED);
  // Gives the right back. Without this the sweep in TearDown would skip unit 5 and the next test
  // would find it open.
  JIX_FileSetClose(5, 1);
  EXPECT_EQ(JIX_FileCloseUnit(5, 0, nullptr, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(JIX_FileCloseUnit(5, 0, nullptr, MSG_LONGJMP, nullptr), 1);  // closing a closed unit
}

TEST_F(Units, FailedFlushKeepsTheUnitOpenUnlessForced) {
  // On Linux a write to /dev/full fails for lack of space. The seven bytes fit in the stream's
  // buffer, so the write itself succeeds and the failure shows up when the close flushes them.
  ASSERT_EQ(open_unit(6, "/dev/full", W), 6);
  ASSERT_TRUE(jix::unit_write(6, "pending", 7, MSG_LONGJMP));
  EXPECT_EQ(JIX_FileCloseUnit(6, 0, nullptr, MSG_RET, nullptr), 0);
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_CANT_FLUSH_FILE);
  EXPECT_TRUE(jix::unit_is_open(6));
  g_shown.clear();
  // A forced close gives up the pending bytes. It still returns 0 for the failed flush, but prints
  // the message instead of raising it, even under MSG_LONGJMP.
  EXPECT_EQ(JIX_FileCloseUnit(6, JIX_FILE_CLOSE_FORCE, nullptr, MSG_LONGJMP, nullptr), 0);
  EXPECT_FALSE(jix::unit_is_open(6));
  bool printed = false;
  // The message may stand in any captured line, so all of them are searched.
  for (const Shown &s : g_shown) printed |= s.text.find("Error encountered writing to file.") != std::string::npos;
  EXPECT_TRUE(printed);
}

// ---- Positions, sizes and end of file ----------------------------------------------

TEST_F(Units, PositionSizeAndEndOfFile) {
  std::string p = path("pos");
  ASSERT_EQ(open_unit(11, p, R | W | NEW), 11);
  ASSERT_TRUE(jix::unit_write(11, "0123456789", 10, MSG_LONGJMP));
  // The ten bytes count in both position and size straight after the write, without a flush by the
  // caller.
  EXPECT_EQ(JIX_FilePos(11), 10);
  EXPECT_EQ(JIX_FileUnitSize(11), 10);
  EXPECT_EQ(JIX_FileEOF(11), 1);
  // Moving back to 4 leaves six bytes ahead, so the end-of-file answer changes from 1 to 0.
  EXPECT_TRUE(JIX_FileSeekUnit(11, 4, MSG_LONGJMP, nullptr));
  EXPECT_EQ(JIX_FileEOF(11), 0);
  EXPECT_EQ(JIX_FilePos(11), 4);
  EXPECT_EQ(jixtest::raised_code([&] { JIX_FileSeekUnit(11, -5, MSG_LONGJMP, nullptr); }), JIX_M_FILE_NEGPOINT);
  EXPECT_EQ(jixtest::raised_code([&] { JIX_FileEOF(12); }), JIX_M_FILE_NOTOPEN);
  // Standard output has no file position and answers 0 where a unit that is not open raises an
  // error.
  EXPECT_EQ(JIX_FilePos(JIX_FILE_UNIT_STDOUT), 0);
  JIX_FileCloseUnit(11, 0, nullptr, MSG_LONGJMP, nullptr);
  // Append places the unit at the end.
  ASSERT_EQ(open_unit(11, p, R | W | APP), 11);
  EXPECT_EQ(JIX_FilePos(11), 10);
  EXPECT_GT(JIX_FileModTime(p.c_str()), 0);
  // A missing file gives time 0, not an error.
  EXPECT_EQ(JIX_FileModTime((p + "_none").c_str()), 0);
}

// ---- Standard units --------------------------------------------------------------------

TEST_F(Units, StandardUnitsAreGuiUnitsWrittenThroughTheTerminalOutput) {
  JIX_FILE_STAT st{};
  JIX_FileStat(JIX_FILE_UNIT_STDOUT, &st);
  EXPECT_STREQ(st.name, "<stdout>");
  EXPECT_TRUE(st.flags & JIX_FILE_F_GUI);
  EXPECT_TRUE(st.flags & JIX_FILE_F_NOCLOSE);
  EXPECT_EQ(st.access, W);
  g_shown.clear();
  ASSERT_TRUE(jix::unit_write(JIX_FILE_UNIT_STDOUT, "one\r\ntwo", 8, MSG_LONGJMP));
  ASSERT_TRUE(jix::unit_write(JIX_FILE_UNIT_STDERR, "err\n", 4, MSG_LONGJMP));
  // The 8 bytes "one\r\ntwo" become two calls: "one" with the newline flag in place of CR LF, and
  // "two" with no flag because no line end follows it. The line for standard error is the third.
  ASSERT_EQ(g_shown.size(), 3u);
  EXPECT_EQ(g_shown[0].text, "one");
  EXPECT_EQ(g_shown[0].flags, JIX_TOUT_F_NLPOST);
  EXPECT_EQ(g_shown[1].text, "two");
  EXPECT_EQ(g_shown[1].flags, 0);
  EXPECT_EQ(g_shown[2].text, "err");
  EXPECT_EQ(g_shown[2].flags, JIX_TOUT_F_STDERR | JIX_TOUT_F_NLPOST);
}

// ---- HELP,/FILES ---------------------------------------------------------------------------

TEST_F(Units, HelpFilesListsOpenAndReservedUnits) {
  g_shown.clear();
  // With no unit open or reserved not even the heading is printed.
  JIX_FileHelpUnits(0, nullptr);
  EXPECT_TRUE(g_shown.empty());
  JIX_VARIABLE v{};
  JIX_VPTR a = &v;
  for (int i = 0; i < 3; i++) JIX_FileGetUnit(1, &a);  // 100..102 reserved, closed
  std::string p = path("help");
  ASSERT_EQ(open_unit(4, p, W | NEW, JIX_FILE_F_DELETE), 4);
  // Names start after 45 characters, so 120 letters plus the directory run past the 132 columns
  // set in SetUp.
  std::string long_name(120, 'n');
  // A unit reserved through GET_LUN may be opened by its number and stays marked as reserved.
  ASSERT_EQ(open_unit(101, path(long_name.c_str()), R | W | NEW), 101);
  JIX_FileHelpUnits(0, nullptr);
  // The heading, one line each for 4, 100 and 102, and two for 101, whose name moves to a line of
  // its own.
  ASSERT_EQ(g_shown.size(), 6u);
  EXPECT_EQ(g_shown[0].text, "Unit   Attributes" + std::string(30, ' ') + "Name");
  std::string line4 = "4      Write, New, Delete On Close";
  // The attributes of unit 4 take 34 characters, so 11 blanks bring the name to its column.
  EXPECT_EQ(g_shown[1].text, line4 + std::string(45 - line4.size(), ' ') + p);
  EXPECT_EQ(g_shown[2].text, "100    Closed, Reserved");
  EXPECT_EQ(g_shown[3].text, "101    Read, Write, New, Reserved");
  EXPECT_EQ(g_shown[4].text, "          " + path(long_name.c_str()));
  EXPECT_EQ(g_shown[5].text, "102    Closed, Reserved");
  g_shown.clear();
  // Standard units are absent from the full listing above but are shown when asked for by number.
  JIX_VARIABLE u = long_var(-1);
  JIX_VPTR args[] = {&u};
  JIX_FileHelpUnits(1, args);
  ASSERT_EQ(g_shown.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so whatever follows the
  // attributes is not compared.
  EXPECT_EQ(g_shown[1].text.rfind("-1     Write, New, GUI", 0), 0u);
}

}  // namespace
