// The console front end with standard input and output redirected (piped
// mode), against the stand-in bridge layer: start-up, the requests of the
// sessions, exit statuses, pseudo commands and history. Each case is the
// text on standard input; what jixcl prints and what the bridge layer was
// asked must contain the expected texts, in order.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "jixcl_run.hpp"

namespace {

using namespace jixcltest;

// Expected as both the client and the server folder when jixcl is started without -32 or -64; its
// bin.x86_64 folder is also where the lone copy of jixcl is told to find the bridge layer.
const std::string kDistBin = JIX_TEST_DIST_BIN;

// Rows fill this by position, so the order of the fields matters and a new one belongs at the end
// with a default. A row may stop early, and {} skips a field: in `0, {}, {"-32"}` the status is 0,
// the environment is empty and "-32" is an argument of jixcl.
struct Case {
  const char *what;
  std::string input;
  std::vector<std::string> out;  // texts of standard output, in order
  std::vector<std::string> log;  // calls of the bridge layer, in order
  int status = 0;
  Env env = {};
  std::vector<std::string> args = {};
  // Plain pieces of text looked for in the whole log, wherever they stand. "ExecuteString 1 x"
  // would also be found inside "ACM_ExecuteString 1 x", so one text rules out both calls.
  std::vector<std::string> not_in_log = {};
  // Handed to run_piped unchanged. A row whose statements wait for one another has to finish
  // within it.
  std::chrono::seconds limit = std::chrono::seconds(20);  // for jixcl to end
};

// Runs one row in a Scratch of its own, so the log it reads holds no calls of an earlier row. The
// checks are EXPECT, not ASSERT: a mismatch still lets the other comparisons and the rows after it
// run, which is why the row's title goes into each message.
void check(const Case &c) {
  Scratch scratch;
  const Result r = run_piped(c.input, scratch, c.env, c.args, JIX_TEST_JIXCL, c.limit);
  const std::string log = scratch.log_text();
  EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
  EXPECT_TRUE(in_order(r.out, c.out)) << c.what << "\n--- output ---\n" << r.out;
  EXPECT_TRUE(in_order(log, c.log)) << c.what << "\n--- bridge ---\n" << log;
  // An empty text would be found at position 0 and fail the row, so leave the list empty when
  // nothing is forbidden.
  for (const std::string &l : c.not_in_log)
    EXPECT_EQ(log.find(l), std::string::npos) << c.what << ": " << l << "\n--- bridge ---\n" << log;
}

// The first literal is split after \xff because a hexadecimal escape takes in the hexadecimal
// digits that follow it, and b is one. The l after \xa9 is not, so that literal needs no split.
TEST(JixclPiped, LinesEndAtALineFeedAndTheInputsEndEndsJixcl) {
  Scratch scratch;
  // A 0xFF byte inside a line does not end the input; UTF-8 passes.
  const Result r = run_piped(
      "fake:out a\xff"
      "b\nfake:out h\xc3\xa9llo\n",
      scratch);
  EXPECT_EQ(r.status, 0);
  // Compared whole, unlike the tables' ordered texts, so a stray byte or an extra prompt fails
  // too. The 0xFF byte is dropped and "a", "b" become "ab"; the input is not echoed; the third
  // prompt is the one at which the input ends.
  EXPECT_EQ(r.out, "JIX> ab\nJIX> h\xc3\xa9llo\nJIX> ");
  // The log shows that the byte is already gone from the statement handed to the bridge layer, not
  // merely from what is printed.
  EXPECT_TRUE(
      in_order(scratch.log_text(), {"ExecuteString 1 fake:out ab", "ExecuteString 1 fake:out h\xc3\xa9llo"}));
}

TEST(JixclPiped, StartUpAndShutdownCalls) {
  // The quote in the folder's name is there to reach the cd statement of start-up.
  Scratch scratch("it's");
  // With no input at all, the log holds only what jixcl does by itself at its start and its end.
  const Result r = run_piped("", scratch, {{"FAKE_BML_HISTORY", "first|second"}});
  EXPECT_EQ(r.status, 0);
  const std::string log = scratch.log_text();
  const std::string dirs = "client=" + kDistBin + " server=" + kDistBin;
  // The folder's quote is doubled in the statement that moves session 0 there.
  std::string quoted = scratch.dir().string();
  // Only the first "it's" is changed, so a path ending in /it's becomes one ending in /it''s. If
  // the folder's name lacked that text, replace would throw instead of letting the test go on with
  // a wrong expectation.
  quoted.replace(quoted.find("it's"), 4, "it''s");
  // The order is the point here: the callbacks are registered before the instance starts and
  // unregistered before its process is destroyed, the recall history is read before the cd runs,
  // each in a transaction of its own, and Release comes last.
  EXPECT_TRUE(in_order(
      log,
      {"Initialize flags=0x4d control=4 arch=-64 " + dirs + " args=", "RegisterInteractiveCallback 1",
       "ACM_RegisterCmdDoneCallback 1", "StartJIXInstance 1", "BeginTransaction 1", "GetRecallHistory 1",
       "EndTransaction 1", "BeginTransaction 1", "SilentExecuteString 1 cd, '" + quoted + "'", "EndTransaction 1",
       "ACM_UnregisterCmdDoneCallback 1", "UnregisterInteractiveCallback 1", "DestroyJIXProcess 1", "Release"}))
      << log;
  // The instance's name contains jixcl's process id, which differs from run to run, so only the
  // parts on either side of it are looked for.
  EXPECT_NE(log.find("CreateJIXInstance JIXCL$"), std::string::npos);
  EXPECT_NE(log.find("$1$64$0 flags=0x4d"), std::string::npos) << "pid, counter 1, 64 bits, session 0";
}

// The expected flags follow two choices. 0x0c is present when jixcl names its own folders, 0x20
// when the core gets arguments: 0x41 + 0x0c + 0x20 = 0x6d. The option -32 or -64 is used up by
// jixcl and does not appear after args=, where each remaining argument follows a space, unquoted.
TEST(JixclPiped, ArchitectureAndArgumentsOfSessionZero) {
  // Holds for the rows without -32 or -64; with either option both folders are expected empty.
  const std::string own = "client=" + kDistBin + " server=" + kDistBin;
  // clang-format off
  const Case cases[] = {
      {"no arguments: the default architecture, jixcl's own folder", "", {}, {"Initialize flags=0x4d control=4 arch=-64 " + own + " args="}},
      {"-64: the bridge layer finds the core", "", {}, {"Initialize flags=0x41 control=4 arch=-64 client= server= args="}, 0, {}, {"-64"}},
      {"-32 asks for a 32-bit core", ":: \n", {"0                32-bit    idle"},
       {"Initialize flags=0x41 control=4 arch=-32 client= server= args="}, 0, {}, {"-32"}},
      {"the core's arguments", "", {}, {"Initialize flags=0x6d control=4 arch=-64 " + own + " args= -e print, 1"}, 0, {}, {"-e", "print, 1"}},
      {"-64 and arguments", "", {}, {"Initialize flags=0x61 control=4 arch=-64 client= server= args= -quiet x.pro"}, 0, {},
       {"-64", "-quiet", "x.pro"}},
  };
  // clang-format on
  for (const Case &c : cases) check(c);
}

// Each failure ends jixcl with 255, whichever step it happens in. FAKE_BML_START_FAIL takes the
// session's number, 0 here, while the log shows the bridge layer's own number for that session, 1.
TEST(JixclPiped, StartUpFailures) {
  // clang-format off
  const Case cases[] = {
      {"the layer does not initialise", "", {"Failed to initialize required libraries."}, {}, 255, {{"FAKE_BML_INIT_FAIL", "1"}}},
      {"the layer gives no interface", "", {"Failed to initialize required libraries."}, {}, 255, {{"FAKE_BML_NO_INTERFACE", "1"}}},
      {"session 0 does not start", "",
       {"Failed to initialize JIX instance: The session's server did not start."}, {"StartJIXInstance 1", "GetLastError"}, 255,
       {{"FAKE_BML_START_FAIL", "0"}}},
  };
  // clang-format on
  for (const Case &c : cases) check(c);
  // A jixcl with no bridge layer anywhere.
  Scratch scratch;
  // A copy in a folder of its own has no bridge layer beside it, so the search for the library has
  // to fail.
  const fs::path lone = scratch.root() / "bin" / "jixcl";
  // copy_file does not make folders and throws when the target's folder is missing.
  fs::create_directories(lone.parent_path());
  fs::copy_file(JIX_TEST_JIXCL, lone);
  Result r = run_piped("", scratch, {}, {}, lone.string());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Failed to load required libraries.  Ensure JIX is correctly installed.\n");
  // The same failure with the debug variable set: the general message gives way to one naming the
  // library and the folder searched.
  r = run_piped("", scratch, {{"JIX_BRIDGE_DEBUG", "1"}}, {}, lone.string());
  // rfind with position 0 tests only the beginning of the text; what follows is a folder that
  // depends on the run.
  EXPECT_EQ(r.out.rfind("Failed to locate library file 'libjix_bml.so' in directory '", 0), 0u) << r.out;
  // Found through the variable of the bridge layer's folder.
  r = run_piped("fake:out found\n", scratch, {{"JIX_BML_BMLDIR", kDistBin + "/bin.x86_64"}}, {}, lone.string());
  // The same copy now starts, which shows that the failures above came from the search and not
  // from the copy.
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(in_order(r.out, {"JIX> found"})) << r.out;
}

TEST(JixclPiped, RequestsOfTheSessions) {
  // Kept apart from the Scratch that check() makes for each row, because the record must outlive
  // the run that wrote it.
  Scratch tools("tools");
  const fs::path record = tools.root() / "opened";
  // Stands in for the desktop's program and writes each argument in brackets on a line of its own.
  // A name split at its space would show as [/tmp/some] and [file;x.txt].
  write_file(tools.dir() / "xdg-open",
             "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > " + record.string() + "\n", true);
  const std::string path = tools.dir().string() + ":" + std::getenv("PATH");
  // The bridge layer numbers processes from 1, so session 0 is 1 in the log, and session 2,
  // started next, is 2. A line for the current session goes through ExecuteString, one sent with
  // :2 from session 0 through ACM_ExecuteString. Since the latter does not hold up the input,
  // fake:waitlog keeps session 0 occupied until the other session's answer is logged; otherwise
  // jixcl could reach the end of its input first.
  const Case cases[] = {
      {"21: EXIT in session 0 ends jixcl with its status",
       "fake:exit 5\nfake:out never\n",
       {},
       {"ExecuteString 1 fake:exit 5"},
       5,
       {},
       {},
       {"fake:out never"}},
      {"21: EXIT in the current session 2: session 0 current, session 2 removed after the line",
       ":2 jix\nfake:exit 0\nfake:out zero\n",
       {"JIX> 2:JIX> JIX> zero"},
       {"ExecuteString 2 fake:exit 0", "UnregisterInteractiveCallback 2", "DestroyJIXProcess 2",
        "ExecuteString 1 fake:out zero"}},
      {"22: READ in the current session reads a line",
       "fake:read Name? \nalice\n",
       {"JIX> Name? JIX> "},
       {"AnswerReadIOLine 1 [alice]"}},
      {"22: READ in a session that is not current gets an empty line",
       ":2 jix\n:0\n:2 fake:read x\nfake:waitlog AnswerReadIOLine 2\n",
       {},
       {"AnswerReadIOLine 2 []"}},
      {"23: a program line in the current session",
       "fake:readprog\nx = 1\n",
       {"JIX> - JIX> "},
       {"AnswerReadProgramLine 1 [x = 1]"}},
      {"23: a program line elsewhere gets end",
       ":2 jix\n:0\n:2 fake:readprog\nfake:waitlog AnswerReadProgramLine 2\n",
       {},
       {"AnswerReadProgramLine 2 [end]"}},
      {"24: the prompt changes",
       "fake:prompt MY> \n:2 jix\nfake:prompt two> \n:0\n",
       {"JIX> MY> 2:JIX> 2:two> MY> "},
       {}},
      {"25: a key for the current session", "fake:key 1\nq\n", {}, {"AnswerGetKeyboard 1 [q]"}},
      {"25: no key for a session that is not current",
       ":2 jix\n:0\n:2 fake:key 0\nfake:waitlog AnswerGetKeyboard 2\n",
       {},
       {"AnswerGetKeyboard 2 []"}},
      {"27: session 2 about to die",
       ":2 jix\nfake:die\nfake:out back\n",
       {"2:JIX> JIX session 2 is about to die.", "", "JIX> back"},
       {"DestroyJIXProcess 2", "ExecuteString 1 fake:out back"}},
      {"27: session 0 about to die ends jixcl with 0",
       "fake:die\nfake:out never\n",
       {},
       {},
       0,
       {},
       {},
       {"fake:out never"}},
      {"27: after an EXIT reported while busy, with that status",
       ":2 jix\n:0 fake:sleep 100;;exit 7;;sleep 200;;die\nfake:sleep 15000\n",
       {},
       {"ACM_ExecuteString 1 fake:sleep 100;;exit 7;;sleep 200;;die", "ExecuteString 2 fake:sleep 15000"},
       7},
      {"28: a session reset is always confirmed", "fake:reset\n", {}, {"AnswerResetSessionConfirm 1 1"}},
      {"30: a modal message is printed and answered",
       "fake:modal Disk full\n",
       {"JIX> Disk full"},
       {"AnswerModalMessage 1"}},
      {"0xA0000: text without and with line ends",
       "fake:raw abc;;raw def\\n;;raw x\\ny;;raw p\\rq;;raw \\n\n",
       {"JIX> abcdef", "x", "p", "", "JIX> "},
       {}},
      {"0xADEAD: session 2 has died",
       ":2 jix\nfake:broken\n",
       {"2:JIX> JIX session 2 has died.", "", "JIX> "},
       {"DestroyJIXProcess 2"}},
      {"0xADEAD: session 0 has died, jixcl says so and ends with 0",
       "fake:broken\n",
       {"JIX session 0 has died."},
       {},
       0},
      {"44: JIXExecute runs its statement in the current session, and remembers it",
       "fake:notify jixexecute fake:out sent back\nfake:waitlog ACM_ExecuteString 1 fake:out sent back\n:h\n",
       {"JIX> fake:out sent back\n", "0: fake:notify jixexecute fake:out sent back", "1: fake:out sent back"},
       {"ACM_ExecuteString 1 fake:out sent back"}},
      {"44: another notification is ignored",
       "fake:notify Other fake:out x\n",
       {},
       {},
       0,
       {},
       {},
       {"ACM_ExecuteString"}},
      {"other codes are ignored", "fake:code 33 x;;out after\n", {"JIX> after"}, {}},
      {"38: a file opened with the desktop's program, as one argument",
       "fake:open /tmp/some file;x.txt\n:\n",
       {},
       {},
       0,
       {{"PATH", path}}},
  };
  for (const Case &c : cases) check(c);
  // The opened program runs as a process of its own and may write its record after jixcl has
  // ended, hence the wait.
  EXPECT_TRUE(wait_for_file(record));
  EXPECT_EQ(read_file(record), "[/tmp/some file;x.txt]\n");
  // Removed so that a record found after the next run can only come from that run.
  fs::remove(record);
  check({"39: a file the compiler opened is not",
         "fake:compiled /x.pro;;open /x.pro\n:\n",
         {},
         {},
         0,
         {{"PATH", path}}});
  EXPECT_FALSE(fs::exists(record));
}

// The help viewer of a core in /home/robin/jix/bin/bin.x86_64 is
// /home/robin/jix/jixde/jixhelp, started there with the topic as one
// argument (the folder's "robin" holds no "bin" of its own).
TEST(JixclPiped, HelpTopicStartsTheViewer) {
  Scratch scratch;
  // The viewer's path has to be worked out from this one by whole folder names: cutting at the
  // first letters "bin" would stop inside "robin" and give home/ro.
  const fs::path core = scratch.root() / "home/robin/jix/bin/bin.x86_64";
  const fs::path viewer = scratch.root() / "home/robin/jix/jixde/jixhelp";
  const fs::path record = scratch.root() / "viewer";
  fs::create_directories(core);
  // The working folder is written first and then the arguments, so one record shows both where the
  // viewer was started and how its arguments were divided.
  write_file(viewer,
             "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > " + record.string() + "\n",
             true);
  const Env env{{"JIX_BML_JIXDIR64", core.string()}};
  // The topic holds a semicolon and a space on purpose: a shell would take "ls" as a second
  // command, whereas the record must show [PLOT; ls] as a single argument.
  Result r = run_piped("fake:help PLOT; ls\n", scratch, env);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(wait_for_file(record));
  EXPECT_EQ(read_file(record), viewer.parent_path().string() + "\n[-topic]\n[PLOT; ls]\n");
  // Without this the next wait would be satisfied at once by the old record.
  fs::remove(record);
  r = run_piped("fake:help \n", scratch, env);
  EXPECT_TRUE(wait_for_file(record));
  EXPECT_EQ(read_file(record), viewer.parent_path().string() + "\n") << "no topic, no option";
}

TEST(JixclPiped, BusySessions) {
  // The order of events is fixed by the log, not by timing. Session 2 waits for a call that only
  // the last line, run in session 0, makes, so the :: before it must find session 2 busy. The
  // listing shows the first 36 characters of the statement, "fake:waitlog ExecuteString 1
  // fake:ou", and then three dots. In the third row the roles are swapped, and the lines meant for
  // the busy session 0 are refused, not kept for later.
  const Case cases[] = {
      {"the busy text of a statement of 36 characters or more",
       ":2 jix\n:0\n:2 fake:waitlog ExecuteString 1 fake:out listed;;out 0123\n::\nfake:out listed\n",
       {"0                64-bit    idle",
        "2                64-bit    busy: fake:waitlog ExecuteString 1 fake:ou..."},
       {}},
      {"a 32-bit session running a statement",
       ":2 jix -32\n:0\n:2 fake:waitlog ExecuteString 1 fake:out listed\n::\nfake:out listed\n",
       {"2                32-bit    busy: fake:waitlog ExecuteString 1 fake:ou..."},
       {}},
      {"a typed statement meets the busy session",
       ":2 jix\n:0\n:0 fake:waitlog ExecuteString 2 fake:out z\nfake:out x\n:0 fake:out y\n:2\nfake:out z\n",
       {"JIX session 0 is busy.", "JIX session 0 is busy."},
       {},
       0,
       {},
       {},
       {"fake:out x", "fake:out y"}},
      {"the terminal size of a piped session",
       ":2 jix\n:0\n:2 fake:out a\nfake:out b\n",
       {},
       {"SetTTYDims 2 80 1024", "SetTTYDims 1 80 120"}},
  };
  for (const Case &c : cases) check(c);
}

TEST(JixclPiped, PseudoCommands) {
  // History entries count from 0, and a line is stored before it runs, so :h lists itself: after
  // s1 and s2 from the session, "fake:out a" typed twice is entry 2 and :h is entry 3. With a and
  // b typed, :history 1 therefore runs b again. The number 2147483647 is itself refused, like the
  // longer one that does not fit 32 bits. A failed start uses up a bridge number: the two attempts
  // at session 3 are 2 and 3 in the log, and both are destroyed.
  const Case cases[] = {
      {"a colon alone lists the sessions", ":2 jix\n:\n", {"2:JIX> 0  2  "}, {}},
      {":CL clears the screen, :clear is unknown",
       ":CL\n:clear\n:cx\n:x\n:hx\n",
       {"JIX> JIX> Unknown pseudo command.", "JIX> Unknown pseudo command.", "JIX> Unknown pseudo command.",
        "JIX> Unknown pseudo command."},
       {}},
      {":h lists the history, seeded first, each line once",
       "fake:out a\nfake:out a\n:h\n",
       {"0: s1", "1: s2", "2: fake:out a", "3: :h"},
       {},
       0,
       {{"FAKE_BML_HISTORY", "s1|s2"}}},
      {":history /clear empties both histories",
       "fake:out a\n:history /clear\n:h\n",
       {"JIX> JIX> 0: :h"},
       {"ClearRecallHistory 1"}},
      {":history foo is refused", ":history foo\n", {"JIX> Invalid keyword(s) for pseudo command."}, {}},
      {"piped, :history 1 runs entry 1 after the prompt",
       "fake:out a\nfake:out b\n:history 1\n",
       {"JIX> JIX> fake:out b", "b"},
       {"ExecuteString 1 fake:out a", "ExecuteString 1 fake:out b", "ExecuteString 1 fake:out b"}},
      {"piped, an index outside the history runs the line itself",
       ":history 99\n",
       {},
       {"ExecuteString 1 :history 99"}},
      {":2 jix -64 makes a 64-bit session 2 current, a second is refused",
       ":2 jix -64\n:2 jix\n::\n",
       {"2:JIX> JIX session 2 already exists.", "0                64-bit    idle",
        "2                64-bit    idle"},
       {"CreateJIXInstance JIXCL$"}},
      {":2 fake:out 1 runs in session 2, :2 switches to it",
       ":2 jix\n:0\n:2 fake:out 1\nfake:sleep 200\n:2\nfake:out two\n",
       {},
       {"ACM_ExecuteString 2 fake:out 1", "ExecuteString 1 fake:sleep 200", "ExecuteString 2 fake:out two"}},
      {"a missing session",
       ":5\n:5 print\n:1x\n",
       {"Cannot switch to non-existent JIX session ID: 5", "Cannot issue command to non-existent JIX session ID: 5"},
       {"ExecuteString 1 :1x"}},
      {"a session identifier too large",
       ":2147483647\n:99999999999\n",
       {"JIX> Session ID too large.  Acceptable Range: 0 < ID < 2147483647",
        "JIX> Session ID too large.  Acceptable Range: 0 < ID < 2147483647"},
       {}},
      {"a session that does not start",
       ":3 jix\n:3 jix -e print\n",
       {"JIX> Failed to create JIX session ID: 3", "JIX> JIX> "},
       {"StartJIXInstance 2", "GetLastError", "DestroyJIXProcess 2", "StartJIXInstance 3", "DestroyJIXProcess 3"},
       0,
       {{"FAKE_BML_START_FAIL", "3"}}},
      {"the arguments of a new session", ":4 jix -32 -quiet\n", {}, {"arch=-32 client= server= args= -quiet"}},
      {"an empty line runs nothing", "\n", {}, {}, 0, {}, {}, {"ExecuteString 1 \n"}},
  };
  for (const Case &c : cases) check(c);
}

// At the end every session's process is ended, each with what the bridge
// layer holds for it, and session 0 last.
TEST(JixclPiped, EverySessionEndsWithJixcl) {
  // One session is taken down completely before the next: its callback is unregistered and its
  // process destroyed, then the following session's. Release must come after the last process is
  // gone.
  check({"two more sessions",
         ":2 jix\n:3 jix\n:0\n",
         {},
         {"CreateJIXInstance JIXCL$", "StartJIXInstance 2", "StartJIXInstance 3", "UnregisterInteractiveCallback 2",
          "DestroyJIXProcess 2", "UnregisterInteractiveCallback 3", "DestroyJIXProcess 3", "DestroyJIXProcess 1",
          "Release"}});
}

// A line is taken whole, however long: a statement is run as typed or, when
// the bridge layer could not take it, refused with a message; never cut.
TEST(JixclPiped, LongLinesAreTakenWhole) {
  // Starts with 5 characters and grows by 12 at a time: 200 additions give 2405, the first length
  // that is not below 2400. With the ending added below the line has 2420 characters, well past
  // 2047.
  std::string adds = "v = 0";
  while (adds.size() < 2400) adds += " & v = v + 1";
  // The ending marks the line's last characters, so a log entry that had lost its tail would not
  // match.
  adds += " & fake:out end";
  // One character more than the bridge layer takes: refused whole, nothing
  // of it run.
  const std::string too_long = "fake:out " + std::string(32768 - std::string("fake:out ").size(), 'w');
  // In the refused line "fake:out " takes 9 characters and 32759 letters w fill it up to 32768.
  // The forbidden text "fake:out www" would match any shortened piece of it that was run, while
  // "fake:out next" shows that the following line is read from its own beginning.
  const Case cases[] = {
      {"a line past 2047 characters",
       adds + "\nfake:out next\n",
       {},
       {"ExecuteString 1 " + adds, "ExecuteString 1 fake:out next"}},
      {"the same in another session",
       ":2 jix\n:2 " + adds + "\nfake:sleep 300\n",
       {},
       {"ACM_ExecuteString 2 " + adds}},
      {"one character more than the bridge layer takes",
       too_long + "\nfake:out next\n",
       {"% Line too long (32768 characters, at most 32767): not run."},
       {"ExecuteString 1 fake:out next"},
       0,
       {},
       {},
       {"ExecuteString 1 fake:out www"}},
  };
  for (const Case &c : cases) check(c);
}

}  // namespace
