// Messages: codes and blocks, formatting (name prefix, wrapping), the print
// decision, error-state records, threads, file and system texts, compile
// errors and the traceback.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include "files/streams/stdunits.hpp"
#include "host/thread.hpp"
#include "jix_export.h"
#include "runtime/messages/error_state.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/fresh_session.hpp"
#include "support/own_process.hpp"

namespace {

// These tests drive the core's parts without starting it, and what they
// find (no message prefix, units and tables not yet made) is a process's
// before start-up: the suites run in a process of their own when the
// program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(MessageTable);
JIX_TEST_SUITE_IN_OWN_PROCESS(MessageTest);

using jix::MessageFrame;

// What the output function received, as one string. SetUp empties it, and a test clears it again
// between steps so that each comparison sees one message's text alone.
std::string g_out;
std::vector<std::pair<std::string, std::string>> g_boxes;

// The core hands over a buffer with a count, so the copy goes by n and not by a terminator. A line
// end that arrives as the NLPOST flag is written out as '\n', which is why the expected texts
// below contain line ends.
void capture(int flags, char *buf, int n) {
  g_out.append(buf, static_cast<size_t>(n));
  if (flags & JIX_TOUT_F_NLPOST) g_out += '\n';
}
// Keeps title and text of each modal box in order of arrival; the two integers are not checked by
// the tests.
void box(const char *title, const char *text, int, int) { g_boxes.emplace_back(title, text); }

std::vector<MessageFrame> g_frames;
// The frames hook: hands the core a call stack made up by the test. Entry 0 is where the core's
// walk begins, and the count returned is cut to max so that out is not overrun.
int frames(MessageFrame *out, int max) {
  int n = std::min(static_cast<int>(g_frames.size()), max);
  for (int i = 0; i < n; ++i) out[i] = g_frames[static_cast<size_t>(i)];
  return n;
}

// A system routine whose name is all that matters here: while it is current, a text with %N at its
// start is shown with "PLOT: " before it.
JIX_SYSFUN_DEF2 g_plot{nullptr, const_cast<char *>("PLOT"), 0, 1, 0, nullptr};

// Splits at '\n'. A line end that closes the text adds no empty last entry, so "a\nb\n" gives two
// lines, while an empty line in the middle is kept.
std::vector<std::string> lines(const std::string &s) {
  std::vector<std::string> v;
  size_t p = 0;
  while (p < s.size()) {
    size_t e = s.find('\n', p);
    if (e == std::string::npos) e = s.size();
    v.push_back(s.substr(p, e - p));
    p = e + 1;
  }
  return v;
}

// Routes what a message can show into globals: printed text to g_out through capture, modal boxes
// to g_boxes through box. The call stack comes from g_frames, empty unless a test fills it. A test
// then sends a message and compares these with the fields of the error state.
class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_out.clear();
    g_boxes.clear();
    g_frames.clear();
    jix::thread_assert_main();
    jix::stdunits_open();
    jix::unit_attach(jix::kUnitStderr, "<stderr>", stderr, 0, 60);  // width 60 for wrapping
    JIX_ToutPush(capture);
    JIX_UicbRegModalMsg(box);
    // Clears every hook before setting the one the tests share, so that a quiet or compile hook
    // set elsewhere cannot influence this test.
    jix::message_hooks() = jix::MessageHooks{};
    jix::message_hooks().frames = frames;
    // Empties the last error but keeps the message prefix and err (see ResetErrorState), so a test
    // that depends on either sets it itself.
    JIX_MessageResetSysvErrorState();
  }
  void TearDown() override {
    jix::set_current_sysrtn(nullptr);
    // A compile hook points at a local variable of the test body, which is gone by now, so the
    // pointer must not stay behind.
    jix::message_hooks() = jix::MessageHooks{};
    jixtest::pop_outputs();
  }
  const jix::ErrorStateFields &fields() { return jix::error_state().fields; }
  // The length decides whether there is text; with slen 0 the pointer s is not read.
  std::string msg() { return fields().msg.slen ? fields().msg.s : ""; }
};

// Positive codes and codes past the core's last one, -1004, all turn into JIX_M_INVALIDMSG. -1005
// is in the list because no block is defined here; BlockBasesAndGlobalCodes shows it becoming
// valid once one is.
TEST_F(MessageTest, InvalidCodesBecomeMessageCodeIsInvalid) {
  JIX_TEST_IN_OWN_PROCESS();
  jix::set_current_sysrtn(&g_plot);
  for (int code : {1, 17, -1005, -5000}) {
    g_out.clear();
    JIX_Message(code, MSG_RET);
    EXPECT_EQ(g_out, "PLOT: Message code is invalid.\n") << code;
    EXPECT_EQ(fields().code, JIX_M_INVALIDMSG);
    EXPECT_STREQ(fields().name.s, "JIX_M_INVALIDMSG");
  }
}

TEST_F(MessageTest, CodeZeroDoesNothingWhateverTheAction) {
  JIX_TEST_IN_OWN_PROCESS();
  // A value that is neither 0 nor a message's code, so that any write to err by the calls below
  // would be noticed.
  jix::set_sysv_err(7);
  for (int action : {MSG_RET, MSG_LONGJMP, MSG_IO_LONGJMP, MSG_EXIT, MSG_INFO}) {
    EXPECT_NO_THROW(JIX_Message(0, action));
  }
  EXPECT_EQ(g_out, "");
  EXPECT_EQ(jix::error_state().err, 7);
}

TEST_F(MessageTest, NamePrefixAndContinuationIndent) {
  JIX_TEST_IN_OWN_PROCESS();
  jix::set_current_sysrtn(&g_plot);
  // Long enough to force wrapping: 15 characters of "PLOT: Value of ", 73 of argument and 25 of
  // ending make 113, against 57 usable columns.
  std::string arg = "the first of several rather long argument words given to the routine here";
  JIX_Message(JIX_M_BADARGVAL, MSG_RET, arg.c_str());
  auto ls = lines(g_out);
  ASSERT_GE(ls.size(), 2u);
  EXPECT_EQ(ls[0].rfind("PLOT: Value of the first", 0), 0u) << g_out;
  // Undoes the wrapping, with one space for each break and the six columns of indent removed. If
  // the result equals the unwrapped sentence, no character was lost, doubled or moved at a break.
  std::string joined;
  for (size_t i = 0; i < ls.size(); ++i) {
    // 57 is the unit's width of 60 less 3.
    EXPECT_LE(ls[i].size(), 57u) << ls[i];
    if (i) {
      EXPECT_EQ(ls[i].rfind("      ", 0), 0u) << ls[i];  // under the text after "PLOT: "
      EXPECT_NE(ls[i][6], ' ') << ls[i];
      joined += ' ' + ls[i].substr(6);
    } else {
      joined = ls[i];
    }
  }
  EXPECT_EQ(joined, "PLOT: Value of " + arg + " is out of allowed range.");
}

TEST_F(MessageTest, WrapsAtWidth) {
  JIX_TEST_IN_OWN_PROCESS();
  // Width 60 - 3 = 57, break limit 28.
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      // The last space is 41 from the end of the width: a hard break.
      {"short words then " + std::string(70, 'x'),
       {"short words then " + std::string(40, 'x'), std::string(30, 'x')}},
      // The last space is 7 from the end: the line breaks there.
      {std::string(50, 'a') + " " + std::string(20, 'b'), {std::string(50, 'a'), std::string(20, 'b')}},
      // Newlines end lines; the text carries no indent without a name prefix.
      {"one\ntwo", {"one", "two"}},
  };
  // In the first text 17 characters stand before the x's, so the hard break leaves room for 40 of
  // them (17 + 40 = 57) and the other 30 go to the next line. In the second text the space at the
  // break is dropped and belongs to neither line.
  for (const Case &c : cases) {
    g_out.clear();
    JIX_Message(JIX_M_GENERIC, MSG_RET, c.text.c_str());
    EXPECT_EQ(lines(g_out), c.lines) << c.text;
  }
}

// No routine is current here, so the prefix is the only thing that can stand before the text.
// MSG_ATTR_NOPREFIX leaves it out for one message while it stays set in the error state.
TEST_F(MessageTest, NoPrefixWithoutRoutineAndPrefixFromMsgPrefix) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_Message(JIX_M_WRGNUMARGS, MSG_RET);
  EXPECT_EQ(g_out, "Incorrect number of arguments.\n");
  g_out.clear();
  jix::error_state_set_prefix("% ");
  JIX_Message(JIX_M_WRGNUMARGS, MSG_RET);
  EXPECT_EQ(g_out, "% Incorrect number of arguments.\n");
  g_out.clear();
  JIX_Message(JIX_M_WRGNUMARGS, MSG_RET | MSG_ATTR_NOPREFIX);
  EXPECT_EQ(g_out, "Incorrect number of arguments.\n");
}

TEST_F(MessageTest, BlockBasesAndGlobalCodes) {
  JIX_TEST_IN_OWN_PROCESS();
  // Both blocks use these same rows, so their codes differ by the base alone.
  static JIX_MSG_ENTRY rows[] = {{const_cast<char *>("FIRST"), const_cast<char *>("First %s.")},
                                 {const_cast<char *>("SECOND"), const_cast<char *>("%NSecond.")}};
  JIX_MSG_BLOCK b = JIX_MessageDefineBlock("TESTBLK", 2, rows);
  ASSERT_NE(b, nullptr);
  // The first block starts right after the core's last code, 1004. Its two entries take 1005 and
  // 1006, which puts the next block at 1007.
  EXPECT_EQ(b->base, 1005);
  JIX_MSG_BLOCK c = JIX_MessageDefineBlock("NEXTBLK", 2, rows);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->base, 1007);
  JIX_MessageFromBlock(b, 0, MSG_RET, "one");
  EXPECT_EQ(g_out, "First one.\n");
  EXPECT_EQ(fields().code, -1005);
  EXPECT_STREQ(fields().name.s, "FIRST");
  EXPECT_STREQ(fields().block.s, "TESTBLK");
  // Entries are addressed by zero or a negative number: -1 is the second row, and its global code
  // is -(1007 + 1) = -1008. With two rows, -1 is also the last valid number.
  JIX_MessageFromBlock(c, -1, MSG_RET);
  EXPECT_EQ(fields().code, -1008);
  JIX_MessageFromBlock(c, -2, MSG_RET);  // outside the block: the core's -6
  EXPECT_EQ(fields().code, JIX_M_INVALIDMSG);
  EXPECT_STREQ(fields().block.s, "JIX_MBLK_CORE");

  g_out.clear();
  // Block names are unique. A repeated name gives null and a message, and the block already there
  // keeps its place.
  EXPECT_EQ(JIX_MessageDefineBlock("TESTBLK", 2, rows), nullptr);
  EXPECT_EQ(g_out, "Attempt to install an existing message block: TESTBLK.\n");

  // The session reset drops the defined blocks, so the name can be used again and bases count from
  // 1005 once more.
  JIX_MessageResetSession();
  JIX_MSG_BLOCK again = JIX_MessageDefineBlock("NEXTBLK", 1, rows);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->base, 1005);
}

TEST_F(MessageTest, UserBlockEntriesAreFreedWithTheBlock) {
  JIX_TEST_IN_OWN_PROCESS();
  // The entries are allocated with JIX_MemAlloc because the definition below, with true as its
  // fourth argument, takes over freeing them; the test must not free or use them afterwards.
  auto *rows =
      static_cast<JIX_MSG_ENTRY *>(JIX_MemAlloc(sizeof(JIX_MSG_ENTRY), "user level message block", MSG_RET));
  rows[0] = {const_cast<char *>("ONLY"), const_cast<char *>("Only.")};
  ASSERT_NE(jix::message_define_block("USERBLK", 1, rows, true, MSG_RET), nullptr);
  // A second definition frees the entries it was given and makes nothing.
  auto *dup = static_cast<JIX_MSG_ENTRY *>(JIX_MemAlloc(sizeof(JIX_MSG_ENTRY), "user level message block", MSG_RET));
  EXPECT_EQ(jix::message_define_block("USERBLK", 1, dup, true, MSG_RET), nullptr);
  JIX_MessageResetSession();
  // The name is free again after the reset, and a block with no entries and a null array is
  // accepted.
  EXPECT_NE(jix::message_define_block("USERBLK", 0, nullptr, true, MSG_RET), nullptr);
}

TEST_F(MessageTest, NameToCode) {
  JIX_TEST_IN_OWN_PROCESS();
  // The message checked below has 67 characters and would wrap at the fixture's 57 usable columns;
  // with a width of 100 it stays on one line.
  jix::unit_attach(jix::kUnitStderr, "<stderr>", stderr, 0, 100);
  // A null block stands for the core's own block, as the error text further down confirms by
  // naming JIX_MBLK_CORE.
  EXPECT_EQ(JIX_MessageNameToCode(nullptr, "JIX_M_INTERR"), JIX_M_INTERR);
  EXPECT_EQ(JIX_MessageNameToCode(nullptr, "JIX_M_VAR_ATTRNOMODIFY"), -1004);
  EXPECT_EQ(JIX_MessageNameToCode(nullptr, "jix_m_interr"), 0);  // exact, case-sensitive
  EXPECT_EQ(g_out, "");
  // The two lookups differ on failure: JIX_MessageNameToCode returned 0 silently above, while this
  // one also issues a message with the action it was given.
  EXPECT_EQ(jix::message_name_to_code(nullptr, "NOPE", MSG_RET), 0);
  EXPECT_EQ(g_out, "Message block JIX_MBLK_CORE does not contain specified error: NOPE.\n");
  EXPECT_EQ(fields().code, JIX_M_MSGBLK_NOERR);
}

TEST_F(MessageTest, SuppressedRecordIsThrownLaterUnchanged) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_ERRSTATE es{};
  // MSG_SUPPRESS formats the message into es and stops there: nothing is printed and the error
  // state still holds code 0. The caller can decide later whether the error counts.
  JIX_MessageSyscode2(JIX_M_INTERR, JIX_MSG_SYSCODE_NONE, 0, MSG_SUPPRESS | MSG_ATTR_MORE, &es, "kept");
  EXPECT_EQ(g_out, "");
  EXPECT_EQ(fields().code, 0);
  EXPECT_EQ(es.global_code, JIX_M_INTERR);
  EXPECT_STREQ(es.msg, "Internal error: kept.");
  // Throwing the record does what was held back: the stored text is printed and the error state
  // filled. The action comes from this call, not from the one that made the record.
  JIX_MessageThrowErrstate(MSG_RET, &es);
  EXPECT_EQ(g_out, "Internal error: kept.\n");
  EXPECT_EQ(fields().code, JIX_M_INTERR);
  EXPECT_EQ(msg(), "Internal error: kept.");
  EXPECT_EQ(jix::error_state().last.global_code, JIX_M_INTERR);
  EXPECT_EQ(jix::error_state().last_action, static_cast<uint32_t>(MSG_RET));  // 0x20000 is masked off

  // The record is not used up by being thrown, so it can be thrown a second time, now with an
  // action that unwinds.
  g_out.clear();
  try {
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    FAIL() << "did not unwind";
  } catch (const jix::MessageUnwind &u) {
    EXPECT_EQ(u.action & MSG_ACTION_MASK, MSG_LONGJMP);
    EXPECT_TRUE(u.action & MSG_ATTR_MORE);  // the record's attributes are added
  }
  EXPECT_EQ(g_out, "Internal error: kept.\n");

  // Code 0 in a record means no error, so even MSG_LONGJMP does not unwind; a null record is
  // treated alike. An exception here would fail the test.
  JIX_ERRSTATE empty{};
  JIX_MessageThrowErrstate(MSG_LONGJMP, &empty);  // holds no error
  JIX_MessageThrowErrstate(MSG_LONGJMP, nullptr);
}

TEST_F(MessageTest, ErrnoAttributeAndSystemText) {
  JIX_TEST_IN_OWN_PROCESS();
  jix::error_state_set_prefix("% ");
  // Set directly before the message, because MSG_ATTR_SYS takes the system code from errno and any
  // library call in between could change it.
  errno = ENOENT;
  JIX_Message(JIX_M_GENERIC, MSG_RET | MSG_ATTR_SYS, "open failed");
  std::string sys = std::strerror(ENOENT);
  // The system text goes on a line of its own, indented by the two columns of the prefix "% ".
  EXPECT_EQ(g_out, "% open failed\n  " + sys + "\n");
  EXPECT_EQ(fields().sys_code[0], ENOENT);
  EXPECT_STREQ(fields().sys_code_type.s, "errno");
  EXPECT_EQ(std::string(fields().sys_msg.s), sys);
  // The message has consumed the code: errno is cleared, so a later message cannot report the same
  // failure again.
  EXPECT_EQ(errno, 0);
  // Each message starts SYS_MSG afresh.
  JIX_MessageSyscode(JIX_M_GENERIC, JIX_MSG_SYSCODE_WINSOCK, 10061, MSG_RET, "net");
  EXPECT_EQ(std::string(fields().sys_msg.s), "Connection refused");
  EXPECT_STREQ(fields().sys_code_type.s, "winsock");
}

// Numbers without a text give a fixed placeholder, one for Winsock codes and another for system
// codes, so the buffer is filled in each case.
TEST_F(MessageTest, SystemTextFunctions) {
  JIX_TEST_IN_OWN_PROCESS();
  struct Case {
    int kind, value;
    std::string text;
  } cases[] = {
      {JIX_MSG_SYSCODE_ERRNO, EACCES, std::strerror(EACCES)},
      {JIX_MSG_SYSCODE_WINSOCK, 10000, "No Error"},
      {JIX_MSG_SYSCODE_WINSOCK, 10071, "Too many levels of remote in path"},
      {JIX_MSG_SYSCODE_WINSOCK, 11004, "Valid name, no data record of requested type"},
      {JIX_MSG_SYSCODE_WINSOCK, 12345, "<unknown Winsock error>"},
      {JIX_MSG_SYSCODE_WIN, 5, "<unknown system error>"},
  };
  for (const Case &c : cases) {
    char buf[JIX_MSG_SYSTEXT_LEN];
    jix::message_system_text(c.kind, c.value, buf, sizeof(buf));
    EXPECT_EQ(buf, c.text);
  }
  // Room for four characters and the terminator: "Connection refused" is cut to "Conn" and still
  // ends properly.
  char small[5];
  jix::message_system_text(JIX_MSG_SYSCODE_WINSOCK, 10061, small, sizeof(small));
  EXPECT_STREQ(small, "Conn");
}

TEST_F(MessageTest, PrintDecisionFromFrames) {
  JIX_TEST_IN_OWN_PROCESS();
  // A call stack with the action of the message sent from it, and whether its text should reach
  // g_out.
  struct Case {
    std::vector<MessageFrame> frames;
    int action;
    bool printed;
  };
  // Each frame differs from a zeroed one in a single respect, except quiet_exec, which needs both
  // flags: in_execute alone, as in loud_exec, means an EXECUTE that prints.
  MessageFrame plain{}, caught{}, quiet_exec{}, loud_exec{}, nested{}, ioerr{};
  caught.catch_active = true;
  quiet_exec.in_execute = quiet_exec.execute_quiet = true;
  loud_exec.in_execute = true;
  nested.nested_first = true;
  ioerr.on_ioerror = true;
  Case cases[] = {
      {{plain, plain}, MSG_LONGJMP, true},
      {{plain, caught}, MSG_LONGJMP, false},
      {{quiet_exec, plain}, MSG_LONGJMP, false},
      {{loud_exec, caught}, MSG_LONGJMP, true},  // EXECUTE decides and ends the walk
      {{nested, caught}, MSG_LONGJMP, true},     // the nested activation ends the walk
      {{ioerr}, MSG_IO_LONGJMP, false},
      {{ioerr}, MSG_LONGJMP, true},
      {{plain, caught}, MSG_RET, true},  // only unwinding errors walk the frames
  };
  // The walk goes outward from the first frame until one settles the matter. In {plain, caught}
  // the first says nothing and the second has a catch active, so the text is held back; in {ioerr}
  // the handler counts for MSG_IO_LONGJMP but not for MSG_LONGJMP.
  for (const Case &c : cases) {
    g_frames = c.frames;
    g_out.clear();
    // The unwinding actions leave JIX_Message by exception and MSG_RET returns; the checks after
    // the handler run in both cases.
    try {
      JIX_Message(JIX_M_INTERR, c.action, "x");
    } catch (const jix::MessageUnwind &) {
    }
    EXPECT_EQ(!g_out.empty(), c.printed) << c.action;
    EXPECT_EQ(fields().code, JIX_M_INTERR);  // recorded whether printed or not
  }
  g_frames.clear();
}

TEST_F(MessageTest, NoPrintQuietAndInfo) {
  JIX_TEST_IN_OWN_PROCESS();
  // Static, so that the lambda can read it without a capture.
  static int quiet = 1;
  jix::message_hooks().quiet = [] { return quiet; };
  JIX_Message(JIX_M_INTERR, MSG_RET | MSG_ATTR_QUIET, "q");
  JIX_Message(JIX_M_INTERR, MSG_RET | MSG_ATTR_NOPRINT, "n");
  EXPECT_EQ(g_out, "");
  // Not printing does not mean not recording: the state holds the text of the second message, the
  // last one sent.
  EXPECT_EQ(msg(), "Internal error: n.");
  JIX_Message(JIX_M_WRGNUMARGS, MSG_INFO);
  EXPECT_EQ(g_out, "Incorrect number of arguments.\n");
  EXPECT_EQ(fields().code, JIX_M_INTERR);  // MSG_INFO leaves the state alone
}

TEST_F(MessageTest, ReportedFlagWithReturnOption) {
  JIX_TEST_IN_OWN_PROCESS();
  // With ret_not_reported on, a message that returns leaves this flag at 0, while one that unwinds
  // sets it to 1.
  jix::error_state().reported = 0;
  jix::error_state().ret_not_reported = true;
  JIX_Message(JIX_M_INTERR, MSG_RET, "r");
  EXPECT_EQ(jix::error_state().reported, 0);
  EXPECT_THROW(JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "j"), jix::MessageUnwind);
  EXPECT_EQ(jix::error_state().reported, 1);
  // Put back by hand, since SetUp and TearDown do not assign this field themselves.
  jix::error_state().ret_not_reported = false;
}

// With an action that does not exist, the message itself is given up: a notice about the action
// takes the place of its text, and its code is not recorded.
TEST_F(MessageTest, UnknownActionIsReported) {
  JIX_TEST_IN_OWN_PROCESS();
  jix::error_state_set_prefix("% ");
  JIX_Message(JIX_M_INTERR, 5, "x");
  EXPECT_EQ(g_out, "% Unknown action parameter in message()\n");
  EXPECT_EQ(fields().code, 0);
}

TEST_F(MessageTest, NonMainThreadShowsNoticeAndReturns) {
  JIX_TEST_IN_OWN_PROCESS();
  jix::set_current_sysrtn(&g_plot);
  jix::error_state_set_prefix("% ");
  bool returned = false;
  // Had the call unwound, the exception would leave the thread's function and end the whole
  // process. Instead the action is turned into MSG_RET, and the line after the call is reached.
  std::thread t([&] {
    JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "X");
    returned = true;
  });
  // The boxes and the flag are written by the other thread, so they may be read only once it has
  // been joined.
  t.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(g_out, "");
  // Two boxes in a fixed order: first the notice about the changed action, then the message
  // itself. Nothing goes through the output stack, and the error state is not touched.
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0].second,
            "Call to JIX_Message() from non-main thread with MSG_LONGJMP or MSG_IO_LONGJMP. Actual message follows "
            "with MSG_RET.");
  EXPECT_EQ(g_boxes[1].first, "Error From JIX");
  EXPECT_EQ(g_boxes[1].second, "Value of X is out of allowed range.");  // no name, no prefix
  EXPECT_EQ(fields().code, 0);
}

// The attribute sends the text to the modal box even on the main thread, in place of the output
// stack.
TEST_F(MessageTest, NoMutexAttributeUsesModalBox) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_Message(JIX_M_INTERR, MSG_RET | MSG_ATTR_NOMUTEX, "box");
  EXPECT_EQ(g_out, "");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].second, "Internal error: box.");
}

TEST_F(MessageTest, FileTexts) {
  JIX_TEST_IN_OWN_PROCESS();
  // Width 80: the file part stays on the line while format, name and the
  // unit need at most 77 columns.
  jix::unit_attach(jix::kUnitStderr, "<stderr>", stderr, 0, 80);
  char buf[JIX_MSG_FILENAME_LEN];
  EXPECT_STREQ(JIX_MessageFileName(JIX_M_FILE_READERR, 3, "a.dat", buf), " Unit: 3, File: a.dat");
  // Without a unit the unit part and its comma disappear, but the leading space stays, as the text
  // is meant to follow a sentence.
  EXPECT_STREQ(JIX_MessageFileName(JIX_M_FILE_READERR, JIX_MSG_FILE_NOUNIT, "a.dat", buf), " File: a.dat");
  std::string longname = "/a/rather/long/directory/path/leading/to/the/file/data.dat";
  // The name alone has 58 characters and the sentence before it 36, which passes 77, so the file
  // part moves to a new line. A null buffer makes the function use storage of its own; the result
  // is copied into a string at once.
  EXPECT_EQ(std::string(JIX_MessageFileName(JIX_M_FILE_READERR, 3, longname.c_str(), nullptr)),
            " Unit: 3\nFile: " + longname);
  // In a message the file part starts its own line, under the text: no
  // routine's name was put before it, so not under the colon of "Unit:"
  // (as the message of a routine's call would be, under its name's).
  JIX_MessageFileError(JIX_M_FILE_READERR, 3, "/data/survey/f.dat", MSG_RET);
  auto ls = lines(g_out);
  ASSERT_EQ(ls.size(), 2u) << g_out;
  EXPECT_EQ(ls[0], "Error encountered reading from file. Unit: 3");
  EXPECT_EQ(ls[1], "File: /data/survey/f.dat");
}

TEST_F(MessageTest, CompileErrorCaretAndPosition) {
  JIX_TEST_IN_OWN_PROCESS();
  jix::CompileErrorContext ctx{};
  ctx.source_line = "x = 1 +\t* 2\n";
  // Counted from zero: "x = 1 +" fills 0 to 6, the tab is 7 and the asterisk is 8.
  ctx.position = 8;
  ctx.file = "t.pro";
  ctx.line = 4;
  jix::message_hooks().compile = &ctx;
  JIX_CompileError(JIX_M_BADSYNTAX, MSG_RET);
  // The caret line repeats the tab of the source line and has blanks for the other characters
  // before the position, so the caret stands under the asterisk whatever the tab stops are.
  EXPECT_EQ(g_out, "x = 1 +\t* 2\n       \t^\nSyntax error.\n  At: t.pro, Line 4\n");
  EXPECT_EQ(ctx.error_count, 1);

  g_out.clear();
  ctx.attributes = 0x10000;  // quiet compilation: counted, not printed
  JIX_CompileError(JIX_M_BADSYNTAX, MSG_RET);
  EXPECT_EQ(g_out, "");
  EXPECT_EQ(ctx.error_count, 2);
  EXPECT_EQ(fields().code, JIX_M_BADSYNTAX);
}

TEST_F(MessageTest, CompileStopsAfterTwentyFiveErrors) {
  JIX_TEST_IN_OWN_PROCESS();
  jix::CompileErrorContext ctx{};
  ctx.file = "t.pro";
  jix::message_hooks().compile = &ctx;
  // The first 24 errors return to the caller, as MSG_RET asks. The 25th unwinds in spite of the
  // same action, so a compiler loop must be ready for an exception from a returning call.
  for (int i = 0; i < 24; ++i) JIX_CompileError(JIX_M_BADSYNTAX, MSG_RET);
  g_out.clear();
  EXPECT_THROW(JIX_CompileError(JIX_M_BADSYNTAX, MSG_RET), jix::MessageUnwind);
  EXPECT_EQ(ctx.error_count, 25);
  // No source line was set in the context, so neither it nor a caret is printed; the line number
  // is the zero the context began with.
  EXPECT_EQ(g_out, "Syntax error.\n  At: t.pro, Line 0\nToo many errors, compilation stopped.\n");
}

TEST_F(MessageTest, TracebackSavedAndPrinted) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_IDENT *sub = JIX_IdentHash("SUB", 0, 0, MSG_RET, nullptr);
  JIX_IDENT *main_name = JIX_IdentHash("$MAIN$", 0, 0, MSG_RET, nullptr);
  MessageFrame f1{}, f2{};
  f1.routine = sub;
  f1.file.s = const_cast<char *>("sub.pro");
  f1.file.slen = 7;
  f1.line = 12;
  // This frame has a name but no file and no line, so its printed line ends after the name.
  f2.routine = main_name;
  g_frames = {f1, f2};
  EXPECT_THROW(JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "t"), jix::MessageUnwind);
  // The call stack is saved when the message unwinds, so it can still be printed afterwards.
  EXPECT_EQ(jix::error_state().traceback_count, 2);
  g_out.clear();
  JIX_MessagePrintTraceback("% At", 1);
  // The lead text appears on the first line, and four blanks replace it on the next so that the
  // names line up. Names are padded to 16 columns, hence the ten blanks after $MAIN$.
  EXPECT_EQ(g_out, "% At SUB                12 sub.pro\n     $MAIN$          \n");
  g_frames.clear();
  JIX_Message(JIX_M_INTERR, MSG_RET, "t");  // a returning error empties it
  EXPECT_EQ(jix::error_state().traceback_count, 0);
}

TEST_F(MessageTest, ResetErrorState) {
  JIX_TEST_IN_OWN_PROCESS();
  jix::error_state_set_prefix("> ");
  jix::set_sysv_err(-3);
  JIX_MessageSyscode(JIX_M_INTERR, JIX_MSG_SYSCODE_ERRNO, EIO, MSG_RET, "x");
  JIX_MessageResetSysvErrorState();
  EXPECT_EQ(fields().code, 0);
  EXPECT_EQ(fields().msg.slen, 0);
  EXPECT_EQ(fields().sys_msg.slen, 0);
  EXPECT_EQ(fields().sys_code[0], 0);
  // The name and block are not blanked: they become those of code 0, the table's first row.
  EXPECT_STREQ(fields().name.s, "JIX_M_SUCCESS");
  EXPECT_STREQ(fields().block.s, "JIX_MBLK_CORE");
  EXPECT_STREQ(fields().msg_prefix.s, "> ");
  EXPECT_EQ(jix::error_state().last.global_code, 0);
  EXPECT_EQ(jix::error_state().err, JIX_M_INTERR);  // !ERR is left alone
}

// Traps form a chain. Constructing an ErrorTrap makes a new one current, linked to the one before
// through previous, and leaving its scope brings the earlier one back.
TEST_F(MessageTest, ErrorTrapsNestAndRestore) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_ERROR_TRAP *outer = JIX_MessageGJE();
  {
    jix::ErrorTrap a;
    JIX_ERROR_TRAP *first = JIX_MessageGJE();
    EXPECT_NE(first, outer);
    {
      jix::ErrorTrap b;
      EXPECT_EQ(JIX_MessageGJE()->previous, first);
    }
    EXPECT_EQ(JIX_MessageGJE(), first);
  }
  EXPECT_EQ(JIX_MessageGJE(), outer);
  JIX_ERROR_TRAP mine{nullptr};
  EXPECT_EQ(JIX_MessageSJE(&mine), &mine);
  EXPECT_EQ(JIX_MessageGJE(), &mine);
  // The trap set above is a local variable, so the chain must stop pointing at it before the
  // function returns.
  JIX_MessageSJE(outer);
}

// The constants checked at the end index the message table as rows[-code], so a row added or
// removed ahead of them would give these codes another message's text.
TEST_F(MessageTest, VariableMessageTextsAndBadArrDnum) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_Message_BADARRDNUM(MSG_RET);
  EXPECT_EQ(g_out, "Arrays are allowed 1 - 8 dimensions.\n");
  // The VE_ family's rows keep their codes.
  EXPECT_EQ(JIX_M_UNDEFVAR, -198);
  EXPECT_EQ(JIX_M_NOMEMINT64, -220);
  EXPECT_EQ(JIX_M_STRUC_REQ, -231);
  EXPECT_EQ(JIX_M_REQOBJREF, -778);
}

TEST(MessageTable, RowsRelyOnByTheMachinery) {
  const JIX_MSG_ENTRY *rows = jix::core_message_rows();
  struct Row {
    int code;
    const char *name, *format;
  } expected[] = {
      {0, "JIX_M_SUCCESS", ""},
      {-6, "JIX_M_INVALIDMSG", "%NMessage code is invalid."},
      {-9, "JIX_M_TRCBCK", "%-*s %-16s"},
      {-99, "JIX_M_COMP_TOOMANY", "Too many errors, compilation stopped."},
      {-155, "JIX_M_CNTGETMEM", "Unable to allocate memory: %s."},
      {-252, "JIX_M_PROGEOF", "End of file encountered before end of program."},
      {-423, "JIX_M_MSGBLK_NOERR", "Message block %s does not contain specified error: %s."},
      {-777, "JIX_M_REQPTR", "%NPointer type required in this context: %s."},
  };
  for (const Row &r : expected) {
    // Codes count down from zero, so the sign is turned to get the row: -6 is rows[6].
    EXPECT_STREQ(rows[-r.code].name, r.name);
    EXPECT_STREQ(rows[-r.code].format, r.format);
  }
  // Covers the whole table for gaps. The assertions stop at a null entry, because the comparison
  // below would read through it.
  for (int i = 0; i < JIX_M_CORE_COUNT; ++i) {
    ASSERT_NE(rows[i].name, nullptr);
    ASSERT_NE(rows[i].format, nullptr);
    EXPECT_EQ(std::strncmp(rows[i].name, "JIX_M_", 6), 0) << i;
  }
}

// The words of a text, lower-cased, with printf conversions and %N left out.
std::vector<std::string> text_words(const char *text) {
  std::vector<std::string> words;
  std::string word;
  // Ends the current word. Separators in a row, such as a colon and a space, add no empty words.
  auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (const char *p = text; *p; p++) {
    // A percent sign at the very end has no conversion after it and is treated as an ordinary
    // separator.
    if (*p == '%' && p[1]) {
      flush();
      p++;
      while (*p && std::strchr("-+ #0123456789.*", *p)) p++;
      // The text may end inside a conversion; leaving here keeps the loop's own step from moving
      // past the terminator. Otherwise p rests on the conversion letter, as on the s of "%-16s",
      // and that step skips it.
      if (!*p) break;
      continue;  // the conversion letter
    }
    if (std::isalnum(static_cast<unsigned char>(*p)))
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    else
      flush();
  }
  flush();
  return words;
}

// A text that only spells out its own name ("%NPtr null." for JIX_M_PTR_NULL)
// tells the user nothing the code does not: every text says what went wrong.
TEST(MessageTable, NoTextIsOnlyItsOwnName) {
  // Established texts that happen to be their names, kept as callers see them.
  const std::set<std::string> kept = {"JIX_M_STRING_TOO_LONG"};
  const JIX_MSG_ENTRY *rows = jix::core_message_rows();
  int offenders = 0;
  for (int i = 0; i < JIX_M_CORE_COUNT; i++) {
    // Skips "JIX_M_", six characters that RowsRelyOnByTheMachinery checks on each row.
    std::string name = rows[i].name + 6;
    std::set<std::string> name_words;
    for (const std::string &w : text_words(name.c_str())) name_words.insert(w);
    for (char &c : name)
      if (c == '_') c = ' ';
    for (const std::string &w : text_words(name.c_str())) name_words.insert(w);
    std::vector<std::string> words = text_words(rows[i].format);
    // A text without words, such as the empty one of code 0 or one made of conversions alone, is
    // no offender. For the others, one word that is not in the name is enough to clear the flag.
    bool only_name = !words.empty();
    for (const std::string &w : words) only_name = only_name && name_words.count(w);
    if (only_name && !kept.count(rows[i].name)) {
      offenders++;
      // Does not end the test, so one run lists all offending rows.
      ADD_FAILURE() << rows[i].name << ": \"" << rows[i].format << "\"";
    }
  }
  EXPECT_EQ(offenders, 0);
}

// Checks text_words itself, because a splitter that let conversion letters through as words would
// make the name check above pass texts it should report.
TEST(MessageTable, OwnNameCheckSeesWordsAndSkipsConversions) {
  struct Case {
    const char *text;
    std::vector<std::string> words;
  } cases[] = {
      {"%NPtr null.", {"ptr", "null"}},
      {"%NVariable is undefined: %s.", {"variable", "is", "undefined"}},
      {"%-*s %-16s %4d %s", {}},
      {"SPAWN: Child cntspawn.", {"spawn", "child", "cntspawn"}},
  };
  for (const Case &c : cases) EXPECT_EQ(text_words(c.text), c.words) << c.text;
}

}  // namespace
