/*
 * Tests reading a line from a host callback, from standard input or from a logical unit, and then
 * the journal and the key definitions. fake_host takes its answers from g_reads and notes its
 * arguments in g_calls. A line that was read stays pending until the next read or
 * JIX_RlineFinishLine; only then does it reach the recall buffer and the journal, so a test has to
 * finish a line before it looks for it there. The Journal and Keys fixtures derive from LineInput
 * and use its folder and its captured output.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/devtools/journal.hpp"
#include "compiler/devtools/keydefs.hpp"
#include "files/streams/lun.hpp"
#include "jix_export.h"
#include "support/call.hpp"
#include "support/own_process.hpp"

namespace {

std::string g_out;
void capture(int flags, char *buf, int n) {
  g_out.append(buf, static_cast<size_t>(n));
  if (flags & JIX_TOUT_F_NLPOST) g_out += '\n';
}

// What the fake host's read-line callback answers, one entry per read.
struct HostRead {
  // 1 hands over a finished line, 2 asks for events to be processed first, 0 is the end of input.
  int answer;
  const char *text;  // appended to the line
};
// The answers still to come, taken from the front.
std::vector<HostRead> g_reads;
std::vector<std::pair<int, int>> g_calls;  // (continuation, flags)
int fake_host(int continuation, int flags) {
  g_calls.emplace_back(continuation, flags);
  // An empty queue reads as the end of input, so a test need not queue one.
  if (g_reads.empty()) return 0;
  HostRead r = g_reads.front();
  g_reads.erase(g_reads.begin());
  JIX_RLINE_HOST *h = JIX_RlineHost();
  // Appends and does not overwrite: after an event request the part already typed is still in the
  // line, and par followed by tial gives partial.
  std::strcat(h->line, r.text);
  return r.answer;
}

// The line tests run in a process of their own: the recall buffer is made at
// the first line a test finishes.
class LineInput : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_reads.clear();
    g_out.clear();
    // The process number keeps tests that run side by side out of each other's folder.
    dir_ = ::testing::TempDir() + "jix_rline_" + std::to_string(getpid());
    ::mkdir(dir_.c_str(), 0755);
    setenv("HOME", dir_.c_str(), 1);
    // Without persistence the recall buffer starts empty and holds just what the test typed.
    setenv("JIX_RBUF_PERSIST", "0", 1);
    JIX_ToutPush(capture);
    // The reads and the journal use the units, and the journal's tests read the system variable
    // !JOURNAL, so both are set up here.
    JIX_FileInitStdUnits();
    JIX_SysvarInitAll();
  }
  void TearDown() override { JIX_ToutPop(); }
  // Turns a null result into a text of its own, so that the end of input cannot be taken for an
  // empty line.
  static std::string read(char *buf, int size, const char *prompt = "JIX> ", int flags = 0) {
    char *r = JIX_RlineInternal(buf, size, nullptr, prompt, flags);
    return r ? std::string(r) : std::string("<null>");
  }
  static std::string newest() {
    JIX_STRING *s = JIX_RbufFind(0, "1");
    return s ? std::string(s->s) : std::string("<none>");
  }
  static std::string file_text(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string t = ss.str();
    std::erase(t, '\r');  // units end their lines with CR LF
    return t;
  }
  std::string dir_;
};

// Shows the delay between reading a line and storing it: a = 1 is stored when b = 2 is read, and b
// = 2 when the read after it meets the end of input.
TEST_F(LineInput, HostLineIsReturnedAndFinishedByTheNextRead) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_UicbRegRlineFromKbrd(fake_host);
  g_reads = {{1, "a = 1"}, {1, "b = 2"}};
  char buf[64];
  EXPECT_EQ(read(buf, sizeof buf, "JIX> ", 0x10), "a = 1");
  EXPECT_STREQ(JIX_RlineHost()->prompt, "JIX> ");
  EXPECT_EQ(JIX_RlineHost()->prompt_len, 5);
  // One byte of the 64 is kept for the closing NUL.
  EXPECT_EQ(JIX_RlineHost()->capacity, 63);
  EXPECT_EQ(*JIX_RlineGetState() & JIX_RLINE_S_PENDING, JIX_RLINE_S_PENDING);
  // Size 0 says the buffer has not even been made yet.
  EXPECT_EQ(JIX_RbufGetState()->size, 0);  // nothing stored until the line is finished
  EXPECT_EQ(read(buf, sizeof buf), "b = 2");
  EXPECT_EQ(newest(), "a = 1");
  // Checked before the third read, which would add a call. The flags reach the host unchanged, and
  // 0 says that each read began a new line.
  EXPECT_EQ(g_calls, (std::vector<std::pair<int, int>>{{0, 0x10}, {0, 0}}));
  EXPECT_EQ(read(buf, sizeof buf), "<null>");  // end of input
  EXPECT_EQ(newest(), "b = 2");
}

TEST_F(LineInput, EventRequestContinuesTheSameLine) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_UicbRegRlineFromKbrd(fake_host);
  g_reads = {{2, "par"}, {1, "tial"}};
  char buf[64];
  // The answer 2 makes the reader return a statement for the caller to run in place of a typed
  // line. The line itself is not pending yet, so the mask below finds the events bit alone.
  EXPECT_EQ(read(buf, sizeof buf), "WIDGET_PROCESS_EVENTS");
  EXPECT_EQ(*JIX_RlineGetState() & (JIX_RLINE_S_EVENTS | JIX_RLINE_S_PENDING), JIX_RLINE_S_EVENTS);
  EXPECT_EQ(read(buf, sizeof buf), "partial");
  // The second call tells the host that it continues a line.
  EXPECT_EQ(g_calls[1].first, 1);
  JIX_RlineFinishLine();
  EXPECT_EQ(newest(), "partial");  // the event request itself is never stored
  EXPECT_EQ(JIX_RbufFind(0, "2"), nullptr);
}

// Three kinds of line are not stored: nothing but blanks and commas, nothing at all, and a line
// read with flag 1. The command added beforehand must remain the newest after each.
TEST_F(LineInput, LinesKeptOutOfTheRecallBuffer) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_UicbRegRlineFromKbrd(fake_host);
  struct Case {
    const char *text;
    int flags;
  } cases[] = {{" , ,  ", 0}, {"", 0}, {"secret", 1}};
  char buf[64];
  JIX_RbufAddCommand("kept");
  for (const auto &c : cases) {
    g_reads = {{1, c.text}};
    read(buf, sizeof buf, nullptr, c.flags);
    JIX_RlineFinishLine();
    EXPECT_EQ(newest(), "kept") << c.text;
  }
  // A null prompt reaches the host as an empty string.
  EXPECT_STREQ(JIX_RlineHost()->prompt, "");
}

// Eight characters into five bytes leave four and the NUL. In the second half no buffer is given:
// the line goes into the JIX_STRING, 100 is just the limit, and the caller releases the string.
TEST_F(LineInput, LineIsCutToTheCallersCapacity) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_UicbRegRlineFromKbrd(fake_host);
  g_reads = {{1, "abcdefgh"}};
  char buf[5];
  EXPECT_EQ(read(buf, sizeof buf), "abcd");
  JIX_STRING s{};
  g_reads = {{1, "into a string"}};
  char *r = JIX_RlineInternal(nullptr, 100, &s, nullptr, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r, "into a string");
  EXPECT_EQ(s.slen, 13);
  JIX_StrDelete(&s, 1);
}

TEST_F(LineInput, WithoutAHostLinesComeFromStandardInput) {
  JIX_TEST_IN_OWN_PROCESS();
  std::string in = dir_ + "/stdin.txt";
  // Three cases in one file: a line ended by CR LF, a line longer than the buffer, and a last line
  // without a line end.
  std::ofstream(in) << "x = 1\r\n" << std::string(40, 'y') << "\nlast";
  // The reader takes standard input when no host callback is registered, and this process
  // registered none.
  ASSERT_NE(std::freopen(in.c_str(), "r", stdin), nullptr);
  char buf[16];
  g_out.clear();
  // The CR goes as well as the LF, and the prompt is printed by the reader itself, as no host is
  // there to show it.
  EXPECT_EQ(read(buf, sizeof buf, "JIX> "), "x = 1");
  EXPECT_EQ(g_out, "JIX> ");
  EXPECT_EQ(read(buf, sizeof buf), std::string(15, 'y'));  // the rest of the line is skipped
  EXPECT_EQ(read(buf, sizeof buf), "last");
  EXPECT_EQ(read(buf, sizeof buf), "<null>");
}

TEST_F(LineInput, RlineReadsFromALogicalUnit) {
  JIX_TEST_IN_OWN_PROCESS();
  std::string path = dir_ + "/lines.txt";
  std::ofstream(path) << "one\ntwo\n";
  int unit = JIX_FileOpenUnitBasic(JIX_FILE_UNIT_NONE, path.c_str(), JIX_FILE_ACCESS_R, 0, MSG_LONGJMP, nullptr);
  char buf[32];
  EXPECT_STREQ(JIX_Rline(buf, sizeof buf, unit, nullptr, 0, nullptr, 0), "one");
  EXPECT_STREQ(JIX_Rline(buf, sizeof buf, unit, nullptr, 0, nullptr, 0), "two");
  // The end of the file gives null; asking for no unit at all, as below, raises an error instead.
  EXPECT_EQ(JIX_Rline(buf, sizeof buf, unit, nullptr, 0, nullptr, 0), nullptr);
  EXPECT_NE(jixtest::raised_code([&] { JIX_Rline(buf, sizeof buf, JIX_FILE_UNIT_NONE, buf, 0, nullptr, 0); }), 0);
}

TEST_F(LineInput, StdinOptionsNeedAPendingTypedLine) {
  JIX_TEST_IN_OWN_PROCESS();
  // No line is pending in this new process, so the call returns 0.
  EXPECT_EQ(JIX_RlineSetStdinOptions(1), 0);
}

// ---- Journal ----

class Journal : public LineInput {
 protected:
  // Calls JOURNAL as a program would. What it does depends on the state: with no journal open it
  // opens one, under the default name if there is no argument; with one open, an argument is
  // written to it and no argument closes it.
  static void journal(std::vector<JIX_VPTR> args) {
    jixtest::Call call("JOURNAL");
    for (JIX_VPTR a : args) call.arg(a);
    call.pro(jix::journal_routine);
  }
  static JIX_LONG sysv_journal() {
    JIX_VPTR v = JIX_SysvarGet(JIX_SysvarLookup(JIX_IdentHash("!JOURNAL", 0, 1, MSG_LONGJMP, nullptr)));
    // The value is copied out before the temporary variable is given back.
    JIX_LONG l = v->value.l;
    JIX_Deltmp(v);
    return l;
  }
};

// Puts lines into the journal in each of the ways there are here and then compares the whole file.
// It has nine lines: four of heading, two typed, two from the long text and one comment. The line
// hidden must not be among them.
TEST_F(Journal, RecordsTypedLinesAndClosesWithoutArgument) {
  std::string path = dir_ + "/j.pro";
  JIX_VARIABLE name = jixtest::string_scalar(path.c_str());
  journal({&name});
  int unit = JIX_JournalUnit();
  EXPECT_GE(unit, 100);
  EXPECT_EQ(sysv_journal(), unit);
  // The flag guards the unit against an ordinary close while the journal uses it.
  EXPECT_NE(jix::unit_record(unit)->flags & JIX_FILE_F_NOCLOSE, 0);

  JIX_UicbRegRlineFromKbrd(fake_host);
  g_reads = {{1, "a = 1"}, {1, "note"}, {1, "hidden"}};
  char buf[64];
  read(buf, sizeof buf);
  read(buf, sizeof buf, nullptr, 4);  // as a comment
  read(buf, sizeof buf, nullptr, 2);  // not journaled
  // The first two lines were finished by the reads after them; the third has no read after it and
  // is finished here, before the journal is closed.
  JIX_RlineFinishLine();
  // A text of 300 characters is broken at 254, which leaves 46 for the next line.
  JIX_Logit(std::string(300, 'L').c_str());
  JIX_JournalWriteComment("c");
  journal({});
  EXPECT_EQ(JIX_JournalUnit(), 0);
  EXPECT_EQ(sysv_journal(), 0);

  std::istringstream in(file_text(path));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], std::string("; ") + JIX_VersionBanner());
  EXPECT_EQ(lines[1], "; Journal File");
  EXPECT_EQ(lines[2].rfind("; Date: ", 0), 0u);
  EXPECT_EQ(lines[3], " ");
  EXPECT_EQ(lines[4], "a = 1");
  EXPECT_EQ(lines[5], "; note");
  EXPECT_EQ(lines[6], std::string(254, 'L'));
  EXPECT_EQ(lines[7], std::string(46, 'L'));
  EXPECT_EQ(lines[8], ";c");
}

TEST_F(Journal, DefaultFileNameAndArgumentWrittenAsPrintf) {
  // The default file name is relative, so the process goes to the test's folder first.
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  // Three calls, three effects: the first opens jixsave.pro, the second writes its argument, the
  // third closes the file.
  journal({});
  ASSERT_NE(JIX_JournalUnit(), 0);
  JIX_VARIABLE text = jixtest::string_scalar("; by hand");
  journal({&text});
  journal({});
  std::string all = file_text(dir_ + "/jixsave.pro");
  EXPECT_EQ(all.rfind("; JIX", 0), 0u);
  EXPECT_NE(all.find("\n; by hand\n"), std::string::npos);
}

TEST_F(Journal, ClosedUnitDropsTheJournalSilently) {
  std::string path = dir_ + "/k.pro";
  JIX_VARIABLE name = jixtest::string_scalar(path.c_str());
  journal({&name});
  int unit = JIX_JournalUnit();
  // Lifts the guard that the journal put on its unit; the close after it is meant to go through
  // behind the journal's back.
  JIX_FileSetClose(unit, 1);
  JIX_FileCloseUnit(unit, 0, nullptr, MSG_LONGJMP, nullptr);
  // The write finds its unit closed, forgets the journal and raises no error.
  JIX_Logit("lost");
  EXPECT_EQ(JIX_JournalUnit(), 0);
}

// A session ended by SIGKILL (as by a crash) leaves a journal that holds
// every line it took: each goes to the file as it is written.
TEST_F(Journal, ASessionKilledLeavesItsLinesInTheJournal) {
  const std::string path = dir_ + "/killed.pro";
  int to_session[2], from_session[2];
  ASSERT_EQ(pipe(to_session), 0);
  ASSERT_EQ(pipe(from_session), 0);
  // The session has to be a separate program, since it is going to be killed. One pipe carries
  // what is typed, the other what it prints.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(to_session[0], 0);
    dup2(from_session[1], 1);
    // Error messages go into the same pipe, so they show up in out when an expectation fails.
    dup2(from_session[1], 2);
    // The originals must go once they are duplicated: a session holding the writing end of its own
    // input would never see that input end.
    for (int fd : {to_session[0], to_session[1], from_session[0], from_session[1]}) close(fd);
    execl(JIX_TEST_PROGRAM, "jix", "-quiet", static_cast<char *>(nullptr));
    // Reached only when execl fails. _exit leaves without running the exit handlers copied from
    // the test program.
    _exit(127);
  }
  // The parent gives up the session's ends. With its own copy of from_session[1] open, a read
  // would wait for ever after the session died.
  close(to_session[0]);
  close(from_session[1]);
  const std::string typed = "journal, '" + path + "'\nx = 41\nprint, 'answer', x + 1\n";
  ASSERT_EQ(write(to_session[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  // A line goes to the journal once it is finished, when the next one is
  // read: the answer of a line typed after them says both were taken.
  std::string out;
  char buf[256];
  // Collects output until the text turns up. It also stops at the end of the output or on an
  // error, so a session that dies early fails the test and does not hang it.
  const auto read_until = [&](const char *text) {
    while (out.find(text) == std::string::npos) {
      const ssize_t n = ::read(from_session[0], buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
  };
  read_until("answer");
  const std::string more = "print, 'taken'\n";
  ASSERT_EQ(write(to_session[1], more.data(), more.size()), static_cast<ssize_t>(more.size()));
  read_until("taken");
  // SIGKILL cannot be caught, so nothing is flushed or closed on the way out: what the file holds
  // now was written before.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(to_session[1]);
  close(from_session[0]);
  // Asserted only after the session has been waited for and the pipes closed, because a failed
  // ASSERT leaves the test at once.
  ASSERT_NE(out.find("taken"), std::string::npos) << out;
  // The signal ended the session; it did not exit by itself earlier.
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::string journal_text = file_text(path);
  EXPECT_NE(journal_text.find("; Journal File"), std::string::npos) << journal_text;
  EXPECT_NE(journal_text.find("\nx = 41\nprint, 'answer', x + 1\n"), std::string::npos) << journal_text;
}

// ---- Key definitions ----

class Keys : public LineInput {
 protected:
  // Calls DEFINE_KEY with the given arguments and keywords. The variables are passed by address
  // and belong to the caller.
  static void define(std::vector<JIX_VPTR> args, std::vector<std::pair<const char *, JIX_VPTR>> kws = {}) {
    jixtest::Call call("DEFINE_KEY");
    for (JIX_VPTR a : args) call.arg(a);
    for (auto &[k, v] : kws) call.kw(k, v);
    call.pro(jix::define_key);
  }
};

// Control keys are found by their character code, 0 to 31, and function keys by escape sequence or
// by name. Actions are negative numbers; -17 inserts the key's text, which for TAB is the tab
// character itself.
TEST_F(Keys, ShippedTables) {
  struct Case {
    int index;
    const char *name;
    int action;
  } control[] = {{0, "^@", -1},   {1, "^A", -9},    {7, "BELL", -17}, {9, "TAB", -17},
                 {13, "CR", -14}, {27, "ESC", -19}, {31, "US", -1}};
  for (const auto &c : control) {
    JIX_KEYDEF *k = JIX_KeyDefByIndex(c.index);
    ASSERT_NE(k, nullptr);
    EXPECT_STREQ(k->name.s, c.name);
    EXPECT_EQ(k->action, c.action) << c.name;
  }
  EXPECT_EQ(JIX_KeyDefByIndex(9)->text.s[0], '\t');
  // One step outside the table on either side gives null.
  EXPECT_EQ(JIX_KeyDefByIndex(-1), nullptr);
  EXPECT_EQ(JIX_KeyDefByIndex(32), nullptr);

  struct Esc {
    const char *seq;
    const char *key;
  } escapes[] = {{"\033[A", "UP"}, {"\033OD", "LEFT"},      {"\033[24~", "F12"},
                 {"\033OS", "F4"}, {"\033[139q", "INSERT"}, {"\033[F", "END"}};
  for (const auto &e : escapes) {
    JIX_KEYDEF *k = JIX_KeyDefByEscape(e.seq);
    ASSERT_NE(k, nullptr) << e.key;
    EXPECT_STREQ(k->name.s, e.key);
  }
  EXPECT_EQ(JIX_KeyDefByEscape("\033[004q"), nullptr);
  // This lookup has to come before the lower case one, as it makes UP the remembered key.
  EXPECT_EQ(JIX_KeyDefByName("UP")->action, -12);
  EXPECT_EQ(JIX_KeyDefByName("up")->action, -12);  // the remembered key matches in any case
  EXPECT_EQ(JIX_KeyDefByName("nokey"), nullptr);
}

// The name is given in lower case and stored as F5. A key defined with a text gets action -17, and
// the text may hold control characters.
TEST_F(Keys, DefineKeyInsertsTextAndHelpShowsIt) {
  JIX_VARIABLE key = jixtest::string_scalar("f5"), value = jixtest::string_scalar("x\001");
  define({&key, &value});
  JIX_KEYDEF *k = JIX_KeyDefByName("F5");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->action, -17);
  EXPECT_EQ(std::string(k->text.s), "x\001");
  // The first number is the length of the name.
  JIX_STRING names[] = {{2, 0, const_cast<char *>("f5")}};
  g_out.clear();
  JIX_KeyDefsList(names, 1, 0);
  // The list prints characters that cannot be shown as a backslash and three octal digits, and
  // gives both escape sequences known for F5.
  EXPECT_EQ(g_out, "    F5                          x\\001\n        Escape: \\033[15~  \\033[005q\n");
}

TEST_F(Keys, DefineKeyWithActionFlagsAndNewEscape) {
  JIX_VARIABLE key = jixtest::string_scalar("MYKEY"), one = jixtest::scalar<JIX_INT>(JIX_TYP_INT, 1);
  JIX_VARIABLE esc = jixtest::string_scalar("\033[99~");
  // A name that is not in the table makes a new key, and ESCAPE gives it the sequence by which it
  // is found next. BACK_WORD sets the action, while TERMINATE and NOECHO end up as flag bits
  // beside it.
  define({&key}, {{"BACK_WORD", &one}, {"ESCAPE", &esc}, {"TERMINATE", &one}, {"NOECHO", &one}});
  JIX_KEYDEF *k = JIX_KeyDefByEscape("\033[99~");
  ASSERT_NE(k, nullptr);
  EXPECT_STREQ(k->name.s, "MYKEY");
  EXPECT_EQ(k->action, -16);
  EXPECT_EQ(k->flags, static_cast<uint32_t>(JIX_KEYDEF_F_TERMINATE | JIX_KEYDEF_F_NOECHO));

  JIX_VARIABLE ctl = jixtest::string_scalar("^b");
  // With CONTROL the name means a control character: ^b, in either case, is entry 2, as B is the
  // second letter.
  define({&ctl}, {{"CONTROL", &one}, {"REDRAW", &one}});
  EXPECT_EQ(JIX_KeyDefByIndex(2)->action, -3);
  g_out.clear();
  // Without names the whole table is listed, control keys before function keys.
  JIX_KeyDefsList(nullptr, 0, 0);
  EXPECT_EQ(g_out.rfind("Control keys:\n    ^A                          <Start Of Line>\n    ^B", 0), 0u);
  EXPECT_NE(g_out.find("Function keys:\n    LEFT "), std::string::npos);
  EXPECT_EQ(g_out.find("F1 "), std::string::npos);  // undefined keys are left out
  EXPECT_NE(g_out.find("    MYKEY                       <Back Word>\n"), std::string::npos);
}

// Each row breaks one rule: a key cannot be a control key and have an escape sequence, its name
// cannot be empty, and CONTROL takes letters only. The error unwinds out of define, where
// raised_code picks up its number.
TEST_F(Keys, DefineKeyErrors) {
  JIX_VARIABLE one = jixtest::scalar<JIX_INT>(JIX_TYP_INT, 1), esc = jixtest::string_scalar("\033x");
  JIX_VARIABLE empty = jixtest::string_scalar(""), bad = jixtest::string_scalar("ESC");
  JIX_VARIABLE key = jixtest::string_scalar("F1");
  struct Case {
    std::vector<JIX_VPTR> args;
    std::vector<std::pair<const char *, JIX_VPTR>> kws;
    int code;
  } cases[] = {
      {{&key}, {{"CONTROL", &one}, {"ESCAPE", &esc}}, JIX_M_KEYWORD_CONFLICT},
      {{&empty}, {}, JIX_M_NULLSTR},
      {{&bad}, {{"CONTROL", &one}}, JIX_M_SETKEY_BADKEY},  // entry 27 is no control key of 1..26
  };
  for (auto &c : cases) EXPECT_EQ(jixtest::raised_code([&] { define(c.args, c.kws); }), c.code);
  JIX_STRING names[] = {{5, 0, const_cast<char *>("NOKEY")}};
  // Listing a key that does not exist raises an error, whereas JIX_KeyDefByName just returns null
  // for it.
  EXPECT_EQ(jixtest::raised_code([&] { JIX_KeyDefsList(names, 1, 0); }), JIX_M_SETKEY_BADKEY);
}

}  // namespace
