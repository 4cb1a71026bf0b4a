// The interactive out-of-process session (control context 4) against the
// real jix_opserver: the interpreter's questions answered by default or by
// the client's callback, compile errors and execution positions as
// notifications, the interactive commands and the debugger's variable views.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "bml.hpp"
#include "bml_viz_interactive.hpp"
#include "bml_viz_processes.hpp"
#include "jix_bml.h"
#include "support/own_process.hpp"

namespace {

std::string last_error() { return JIX_BML_GetLastError(nullptr); }

// The interactive operations leave their failure in the session's own
// error state (the bridge forwards their results unchanged).
std::string access_error(int32_t cookie) {
  // Both the wrapper and its access object are tested, so a cookie that is not known gives a
  // readable text inside a failure message instead of a null dereference.
  bml::WrapperRef w = bml::CJixBmlInstance().Find(cookie);
  return w && w->access ? w->access->ErrorText() : "no such wrapper";
}

// Each flag announces one of the fields set below it. Both folders point at the test build, so the
// session does not depend on what the library would pick by default; that search has a test of its
// own, which sets the control flag alone.
JIX_BML_OPTIONS interactive_options() {
  JIX_BML_OPTIONS o{};
  o.flags = JIX_BML_OPT_CONTROL | JIX_BML_OPT_CLIENT_DIR | JIX_BML_OPT_SERVER_DIR;
  o.control = 4;
  o.client_dir = JIX_TEST_BIN_DIR;
  o.server_dir = JIX_TEST_BIN_DIR;
  return o;
}

// Output of the sessions.
std::mutex g_out_lock;
// Guarded by g_out_lock. Text from any session piles up here until SetUp or a test clears it.
std::string g_out;
// Appends rather than replaces, because the output of one statement may arrive in several calls.
// The cookie is ignored, so a test with two sessions sees their output mixed.
void on_output(int32_t, const char *text) {
  std::lock_guard<std::mutex> g(g_out_lock);
  g_out += text;
}
// Returns a copy made under the lock, so a test can search it while further output arrives.
std::string output() {
  std::lock_guard<std::mutex> g(g_out_lock);
  return g_out;
}

// One notification as the client's callback saw it.
struct Note {
  int32_t code;
  bool has_body;
  std::string text;  // the interesting text of the body, when there is one
  // The phase for a compile error, the error code for a debug notification, and 0 for the rest.
  int32_t number = 0;
};

// The notifications of the test's session; answers through the bridge
// from inside the callback.
struct Recorder {
  // Guards notes. It is not recursive, so code that holds it must not call get() or codes().
  std::mutex lock;
  std::vector<Note> notes;
  int32_t cookie = 0;
  std::string line_answer = "answered line";
  std::vector<Note> get() {
    std::lock_guard<std::mutex> g(lock);
    return notes;
  }
  // Leaves out 655360, the code whose data is plain text rather than a response body, so a test
  // can expect an empty list even when such text arrived. The lock is taken inside get(), and the
  // loop then runs over a copy.
  std::vector<int32_t> codes() {
    std::vector<int32_t> out;
    for (const Note &n : get())
      if (n.code != 655360) out.push_back(n.code);
    return out;
  }
};
// Shared by the whole program: the callback is registered with a null user pointer and reaches its
// recorder through this global. SetUp empties the notes between tests.
Recorder g_rec;

// Answers a question first and records it afterwards. The recorder's lock is taken only once the
// bridge calls have returned, so it is never held while the bridge is working. Codes without a
// case of their own are still recorded, with empty text and number 0.
int32_t on_interactive(int32_t cookie, int32_t code, const void *data, void *) {
  bml::CJixBml &b = bml::CJixBmlInstance();
  Note n{code, data != nullptr, {}};
  // The cast is made before the code is known, so body may be read only under the codes that carry
  // a response body, and only when it is not null.
  const auto *body = static_cast<const JIX_VIZ_RESPONSE_BODY *>(data);
  switch (code) {
    case JIX_VIZ_RESP_READ_IO_LINE: b.AnswerReadIOLine(cookie, g_rec.line_answer.c_str()); break;
    // "end" closes a block left open by the statement, so the server is not left waiting for more
    // program lines.
    case JIX_VIZ_RESP_READ_PROG_LINE: b.AnswerReadProgramLine(cookie, "end"); break;
    case JIX_VIZ_RESP_GET_KBRD: b.AnswerGetKeyboard(cookie, "q"); break;
    // 0 refuses the reset. TheCallbackAnswersTheQuestions relies on it: its variable has to
    // survive the reset command.
    case JIX_VIZ_RESP_RESET_CONFIRM: b.AnswerResetSessionConfirm(cookie, 0); break;
    case JIX_VIZ_RESP_COMPILE_ERR:
      if (body) {
        // Copied into the note's own string, so the note does not depend on the body after the
        // callback returns.
        n.text = body->compile_err.file;
        n.number = body->compile_err.phase;
      }
      break;
    case JIX_VIZ_RESP_DEBUG_SEND:
      if (body) {
        n.text = body->debug_send.routine;
        n.number = body->debug_send.error_code;
      }
      break;
    case 655360: n.text = static_cast<const char *>(data); break;
    default: break;
  }
  std::lock_guard<std::mutex> g(g_rec.lock);
  g_rec.notes.push_back(n);
  return 0;
}

// Gives each test empty records, a session name and a list of the sessions it opened. A session
// added to cookies_ is released in TearDown, which then checks that neither a server process nor a
// shared segment remains; a test that creates a session without start() has to add the cookie
// itself.
class Interactive : public ::testing::Test {
 protected:
  void SetUp() override {
    // Built from the test's name, for example "ia_HistoryAndRecallLines", so two tests do not ask
    // for the same session name.
    name_ = std::string("ia_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    {
      std::lock_guard<std::mutex> g(g_out_lock);
      g_out.clear();
    }
    {
      std::lock_guard<std::mutex> g(g_rec.lock);
      g_rec.notes.clear();
    }
    // Registered before a test can start a session, so output from the start itself is caught as
    // well.
    JIX_BML_RegisterOutputCallback(&on_output);
    // The servers keep no history file of the user's.
    ::setenv("JIX_RBUF_PERSIST", "0", 1);
  }
  // Writes a program file into a folder of the test's own.
  std::string program(const std::string &name, const std::string &text) {
    // The folder is made on the first call and shared by later ones in the same test. mkdtemp
    // writes the final name into its argument, which is why the template is a local array and not
    // a literal.
    if (dir_.empty()) {
      char tmpl[] = "/tmp/jix_ia_XXXXXX";
      if (char *d = ::mkdtemp(tmpl)) dir_ = d;
    }
    const std::string path = dir_ + "/" + name + ".pro";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path is handed to a .compile command.
    std::ofstream(path) << text;
    return path;
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
    // The sessions go before the output callback is unregistered and before the two checks below,
    // which would otherwise find servers and segments that are still in use.
    for (int32_t c : cookies_) JIX_BML_ReleaseWrapper(c);
    JIX_BML_UnregisterOutputCallback(&on_output);
    EXPECT_TRUE(server_children().empty()) << "a server was left behind";
    EXPECT_TRUE(own_segments().empty()) << "a segment was left behind";
  }
  // Returns the cookie, or a value that is not positive when the start failed. The failure is only
  // recorded here and does not stop the test, so callers assert on the result before using it.
  int32_t start() {
    JIX_BML_OPTIONS o = interactive_options();
    const int32_t c = JIX_BML_CreateJIXProcess(name_.c_str(), &o);
    EXPECT_GT(c, 0) << last_error();
    if (c > 0) cookies_.push_back(c);
    return c;
  }
  // A session whose client answers through its callback.
  int32_t start_with_callback() {
    const int32_t c = start();
    if (c > 0) {
      g_rec.cookie = c;
      // Registration needs the cookie, so it follows the creation; whatever the server asked or
      // reported during the start is not in the recorder.
      bridge().RegisterInteractiveCallback(c, &on_interactive, nullptr);
    }
    return c;
  }
  static bml::CJixBml &bridge() { return bml::CJixBmlInstance(); }
  // Runs a statement while the session is held, so that its output is
  // delivered.
  int32_t run(int32_t c, const char *statement) {
    // The result is that of the statement alone. There is no early return between the two calls,
    // so the transaction is ended after a failed statement too.
    EXPECT_EQ(JIX_BML_BeginTransaction(c), 0);
    const int32_t r = JIX_BML_ExecuteString(c, statement);
    JIX_BML_EndTransaction(c);
    return r;
  }
  std::string name_, dir_;
  std::vector<int32_t> cookies_;
};

// ---- Start ------------------------------------------------------------------

TEST_F(Interactive, TheDefaultFoldersFindTheServerAndItsModule) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_BML_OPTIONS o{};
  // Only the control context is given. Without the two folder flags the library has to find the
  // client module and the server by itself.
  o.flags = JIX_BML_OPT_CONTROL;
  o.control = 4;
  const int32_t c = JIX_BML_CreateJIXProcess(name_.c_str(), &o);
  ASSERT_GT(c, 0) << last_error();
  cookies_.push_back(c);
  ASSERT_EQ(run(c, "print, 'started'"), 0) << last_error();
  const std::string out = output();
  EXPECT_NE(out.find("started"), std::string::npos) << out;
  // Looks for the "% " of an interpreter message in everything printed since SetUp, so an error
  // during the start is caught even though the statement itself succeeded.
  EXPECT_EQ(out.find("% "), std::string::npos) << "no error came with the start: " << out;
  ASSERT_EQ(run(c, "v = 12"), 0);
  JIX_VARIABLE *v = JIX_BML_GetJIXVariable(c, "v");
  ASSERT_NE(v, nullptr) << "the segment serves: " << last_error();
  EXPECT_EQ(v->value.i, 12);
}

// ---- Questions without a callback -----------------------------------------

TEST_F(Interactive, WithoutACallbackTheQuestionsGetTheirFixedAnswers) {
  JIX_TEST_IN_OWN_PROCESS();
  const int32_t c = start();
  ASSERT_GT(c, 0);
  // The printed text is searched for inside the output, not compared with all of it.
  struct Case {
    const char *statement;
    const char *printed;
  } cases[] = {
      {"line = 'unchanged' & read, line & print, '[' + line + ']'", "[]\r\n"},
  };
  for (const Case &k : cases) {
    {
      std::lock_guard<std::mutex> g(g_out_lock);
      // Without this a match could come from an earlier statement's output.
      g_out.clear();
    }
    ASSERT_EQ(run(c, k.statement), 0) << k.statement << ": " << last_error() << access_error(c);
    // The variable held 'unchanged' before the read, so "[]" shows that the question was answered
    // with an empty line and not merely skipped, which would print "[unchanged]".
    EXPECT_NE(output().find(k.printed), std::string::npos) << k.statement << " printed: " << output();
  }
  // A continuation prompt is answered with "end", which closes the block.
  ASSERT_EQ(run(c, "for i = 1, 2 do begin"), 0) << last_error();
  ASSERT_EQ(run(c, "print, 'after the block ', i"), 0) << last_error();
  EXPECT_NE(output().find("after the block"), std::string::npos) << output();
  // The reset proceeds: the variable is gone, and the session's segment is
  // mapped again before the command returns.
  ASSERT_EQ(run(c, "kept = 5"), 0);
  ASSERT_EQ(run(c, ".reset_session"), 0) << last_error();
  // The variable was set just before the reset, so a null result here means the reset went
  // through. The callback test runs the same steps with a refusal and expects the variable to
  // remain.
  JIX_VARIABLE *v = JIX_BML_GetJIXVariable(c, "kept");
  EXPECT_EQ(v, nullptr) << "the reset proceeded";
  ASSERT_EQ(run(c, "fresh = 9"), 0) << last_error();
  v = JIX_BML_GetJIXVariable(c, "fresh");
  ASSERT_NE(v, nullptr) << "the segment serves after the reset: " << last_error();
  EXPECT_EQ(v->value.i, 9);
}

TEST_F(Interactive, DefaultAnswersCoverTheSixQuestionsOnly) {
  JIX_TEST_IN_OWN_PROCESS();
  CJixInteractiveAccess *iface = nullptr;
  // Built directly, with no server behind it; the constructor hands its interface out through the
  // pointer.
  bml::CJixVizInteractive session(&iface);
  ASSERT_EQ(iface, static_cast<CJixInteractiveAccess *>(&session));
  // Codes without a default answer, for which AnswerDefault returns -1.
  for (int32_t code : {0, 4, 21, 24, 26, 27, 29, 31, 33, 37, 45, 712365})
    EXPECT_EQ(iface->AnswerDefault(code), -1) << code;
}

// ---- Questions with a callback -----------------------------------------

TEST_F(Interactive, TheCallbackAnswersTheQuestions) {
  JIX_TEST_IN_OWN_PROCESS();
  const int32_t c = start_with_callback();
  ASSERT_GT(c, 0);
  ASSERT_EQ(run(c, "line = '' & read, line & print, '[' + line + ']'"), 0) << last_error();
  // The text is the recorder's line_answer, so the line travelled from the callback through the
  // server into the variable.
  EXPECT_NE(output().find("[answered line]"), std::string::npos) << output();
  ASSERT_EQ(run(c, "kept = 5"), 0);
  ASSERT_EQ(run(c, ".reset_session"), 0) << last_error();
  JIX_VARIABLE *v = JIX_BML_GetJIXVariable(c, "kept");
  ASSERT_NE(v, nullptr) << "the callback refused the reset: " << last_error();
  const std::vector<int32_t> codes = g_rec.codes();
  for (int32_t code : {JIX_VIZ_RESP_READ_IO_LINE, JIX_VIZ_RESP_RESET_CONFIRM})
    EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
  // An answer the server does not wait for is refused.
  EXPECT_EQ(bridge().AnswerReadIOLine(c, "nobody asked"), JIX_VIZ_ERR_BAD_ANSWER - 3000) << access_error(c);
  // Shows that the refused answer did not disturb the exchange: the next statement still gets its
  // own reply.
  ASSERT_EQ(run(c, "print, 'still in step'"), 0) << last_error();
}

// ---- Commands ---------------------------------------------------------------

TEST_F(Interactive, IdentifierListsThroughTheCategoryTable) {
  JIX_TEST_IN_OWN_PROCESS();
  const int32_t c = start();
  ASSERT_GT(c, 0);
  // The two values next to the valid range, which runs from 0 to 5 as the checks further down use
  // it.
  for (int32_t bad : {6, -1}) {
    // Starts at 7 so that the -1 checked below must have been written by the call.
    int32_t count = 7;
    EXPECT_EQ(bridge().GetChromoIDs(c, bad, &count), nullptr);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(access_error(c), "Unknown requested chromo ID type.");
  }
  const std::string fn = program("ia_compiled_fn", "function ia_compiled_fn, x\n  return, x\nend\n");
  const std::string pro = program("ia_compiled_pro", "pro ia_compiled_pro\nend\n");
  ASSERT_EQ(run(c, (".compile " + fn).c_str()), 0) << last_error();
  ASSERT_EQ(run(c, (".compile " + pro).c_str()), 0) << last_error();
  // Copies the names into strings at once, so two lists can be compared without relying on the
  // bridge's array. The count starts at -5, so a call that leaves it alone fails the check. The
  // check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
  auto names = [&](int32_t category) {
    int32_t count = -5;
    char **list = bridge().GetChromoIDs(c, category, &count);
    std::vector<std::string> out;
    EXPECT_TRUE(count >= 0) << category << ": " << access_error(c);
    for (int32_t i = 0; list && i < count; ++i) out.emplace_back(list[i]);
    return out;
  };
  // Ignores case, so the checks do not depend on how the server spells the names it returns.
  auto has = [](const std::vector<std::string> &v, const char *name) {
    for (const std::string &s : v)
      if (strcasecmp(s.c_str(), name) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has(names(3), "ia_compiled_fn")) << "3 names the compiled functions";
  EXPECT_FALSE(has(names(3), "ia_compiled_pro"));
  EXPECT_TRUE(has(names(2), "ia_compiled_pro")) << "2 names the compiled procedures";
  EXPECT_TRUE(has(names(0), "begin")) << "0 names the reserved words";
  EXPECT_TRUE(has(names(5), "total")) << "5 names the built-in functions";
  EXPECT_TRUE(has(names(4), "print")) << "4 names the built-in procedures";
  ASSERT_EQ(run(c, "print, 'in step'"), 0) << last_error();
}

TEST_F(Interactive, HistoryAndRecallLines) {
  JIX_TEST_IN_OWN_PROCESS();
  const int32_t c = start();
  ASSERT_GT(c, 0);
  int32_t count = 0;
  // Starts from an empty history so that the exact count of 2 further down holds.
  ASSERT_EQ(bridge().ClearRecallHistory(c), 0) << access_error(c);
  // An empty history is reported as null with a count of -1, not as an empty list with 0.
  EXPECT_EQ(bridge().GetRecallHistory(c, 0, &count), nullptr);
  EXPECT_EQ(count, -1) << "an empty history";
  // Statements sent with the history saved.
  bml::WrapperRef w = bridge().Find(c);
  ASSERT_NE(w, nullptr);
  for (const char *s : {"a1 = 1", "a2 = 2"})
    ASSERT_EQ(w->access->ExecuteString(s, 1, nullptr), 0) << access_error(c);
  char **lines = bridge().GetRecallHistory(c, 0, &count);
  ASSERT_NE(lines, nullptr) << access_error(c);
  std::string all;
  for (int32_t i = 0; i < count; ++i) all += std::string(lines[i]) + "|";
  // Has to stop the test on a mismatch, since the next line reads both elements. The joined text
  // shows what was there.
  ASSERT_EQ(count, 2) << all;
  // The list runs from the oldest line to the newest.
  std::vector<std::string> got{lines[0], lines[1]};
  EXPECT_NE(got[0].find("a1 = 1"), std::string::npos) << got[0];
  EXPECT_NE(got[1].find("a2 = 2"), std::string::npos) << got[1];
  // Identical calls step back through the history one line at a time: first "a2 = 2", then "a1 =
  // 1", then the empty text. Each result is checked before the next call is made.
  const char *newest = bridge().GetRecallBuffer(c, 1, 0);
  ASSERT_NE(newest, nullptr) << access_error(c);
  EXPECT_NE(std::string(newest).find("a2 = 2"), std::string::npos) << newest;
  const char *older = bridge().GetRecallBuffer(c, 1, 0);
  ASSERT_NE(older, nullptr);
  EXPECT_NE(std::string(older).find("a1 = 1"), std::string::npos) << older;
  const char *past = bridge().GetRecallBuffer(c, 1, 0);
  ASSERT_NE(past, nullptr) << "past the oldest line: the empty text, not null";
  EXPECT_STREQ(past, "");
  ASSERT_EQ(bridge().ClearRecallHistory(c), 0);
  EXPECT_EQ(bridge().GetRecallHistory(c, 0, &count), nullptr);
  EXPECT_EQ(count, -1);
}

TEST_F(Interactive, BreakpointRequestsAreCheckedBeforeAnythingIsSent) {
  JIX_TEST_IN_OWN_PROCESS();
  const int32_t c = start_with_callback();
  ASSERT_GT(c, 0);
  // The third field is 3 here, while the accepted requests below use 1 and 2.
  BmlDbgBreakpoint bad_kind{"/tmp/ia_file.pro", 3, 3, 0, 0, nullptr, 0};
  EXPECT_EQ(bridge().DbgUpdateBreakpoints(c, nullptr, &bad_kind, 1, 0), -1);
  EXPECT_EQ(access_error(c), "Failed to allocate memory needed to process breakpoint request.");
  // Neither the record nor the call's own file argument names a file. The accepted records below
  // also have a null file, but there the call supplies one for both.
  BmlDbgBreakpoint no_file{nullptr, 3, 1, 0, 0, nullptr, 0};
  EXPECT_EQ(bridge().DbgUpdateBreakpoints(c, nullptr, &no_file, 1, 0), -1);
  // 1024 characters are already too many for a condition.
  std::string long_condition(1024, 'x');
  BmlDbgBreakpoint long_cond{"/tmp/ia_file.pro", 3, 1, 0, 0, long_condition.c_str(), 0};
  EXPECT_EQ(bridge().DbgUpdateBreakpoints(c, nullptr, &long_cond, 1, 0), -1);
  // Needs the session with a callback: without one the recorder would be empty whatever was sent.
  EXPECT_TRUE(g_rec.codes().empty()) << "nothing was sent, nothing came back";
  // Set two, then clear every breakpoint: each change is reported back.
  BmlDbgBreakpoint set[] = {{nullptr, 2, 1, 0, 0, nullptr, 0}, {nullptr, 3, 2, 1, 0, "x gt 1", 0}};
  ASSERT_EQ(bridge().DbgUpdateBreakpoints(c, "/tmp/ia_file.pro", set, 2, 0), 0) << access_error(c);
  ASSERT_EQ(bridge().DbgUpdateBreakpoints(c, "", nullptr, 0, 1), 0) << access_error(c);
  ASSERT_EQ(run(c, "print, 'in step'"), 0) << last_error();
}

// ---- Debug objects --------------------------------------------------------

TEST_F(Interactive, StackLevelsAndTheirVariables) {
  JIX_TEST_IN_OWN_PROCESS();
  const int32_t c = start();
  ASSERT_GT(c, 0);
  void *out = nullptr;
  // 1 is refused, as are 0 and -2 below; -1 asks for every level.
  EXPECT_EQ(bridge().DbgGetStackInfo(c, &out, 1, 1), -1);
  EXPECT_EQ(access_error(c), "Invalid value for max frames.  Must be the value -1, or a positive value >= 2.");
  EXPECT_EQ(bridge().DbgGetStackInfo(c, &out, 0, 1), -1);
  EXPECT_EQ(bridge().DbgGetStackInfo(c, &out, -2, 1), -1);
  EXPECT_EQ(bridge().DbgGetStackInfo(c, nullptr, -1, 1), -1);
  EXPECT_EQ(access_error(c), "Invalid or NULL parameters while processing debug stack information.");
  ASSERT_EQ(run(c, "top_var = [[1,2,3],[4,5,6]]"), 0);
  ASSERT_EQ(bridge().DbgGetStackInfo(c, &out, -1, 1), 0) << access_error(c);
  auto *stack = static_cast<IBmlDbgStack *>(out);
  ASSERT_NE(stack, nullptr);
  EXPECT_GE(stack->GetNumFrames(), 1);
  EXPECT_EQ(stack->IsClipped(), 0);
  IBmlDbgFrame *main = stack->GetFrameAt(0);
  ASSERT_NE(main, nullptr);
  IBmlDbgVarInfo *found = nullptr;
  // GetFirstVar puts the frame's cursor at the start and GetNextVar moves it until it returns
  // null, so the frame supports one walk at a time.
  for (IBmlDbgVarInfo *v = main->GetFirstVar(); v; v = main->GetNextVar())
    if (strcasecmp(v->GetName(), "top_var") == 0) found = v;
  ASSERT_NE(found, nullptr) << "the main level holds the variable";
  EXPECT_EQ(found->GetNumDims(), 2);
  EXPECT_STREQ(found->GetDisplayPosition(), "0,0") << "no position given: 0 for every dimension";
  // The display index moves through the record; the server refuses one
  // outside the array.
  ASSERT_EQ(bridge().DbgSetDisplayIndex(c, found->GetRecord(), "2,1"), 0) << access_error(c);
  EXPECT_EQ(bridge().DbgSetDisplayIndex(c, found->GetRecord(), "9,9"), -1);
  EXPECT_EQ(access_error(c), "Error setting the display index.");
  // The new position is read from a freshly fetched stack, and main and found are looked up again
  // in it rather than reused.
  ASSERT_EQ(bridge().DbgGetStackInfo(c, &out, -1, 1), 0) << access_error(c);
  main = static_cast<IBmlDbgStack *>(out)->GetFrameAt(0);
  ASSERT_NE(main, nullptr);
  found = nullptr;
  for (IBmlDbgVarInfo *v = main->GetFirstVar(); v; v = main->GetNextVar())
    if (strcasecmp(v->GetName(), "top_var") == 0) found = v;
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->GetDisplayPosition(), "2,1");
  ASSERT_NE(found->GetDisplayValue(), nullptr);
  EXPECT_NE(std::string(found->GetDisplayValue()).find('6'), std::string::npos) << found->GetDisplayValue();
  // A value changed through its record.
  ASSERT_EQ(run(c, "scalar_var = 3"), 0);
  ASSERT_EQ(bridge().DbgGetStackInfo(c, &out, -1, 1), 0) << access_error(c);
  main = static_cast<IBmlDbgStack *>(out)->GetFrameAt(0);
  ASSERT_NE(main, nullptr);
  IBmlDbgVarInfo *scalar = nullptr;
  for (IBmlDbgVarInfo *v = main->GetFirstVar(); v; v = main->GetNextVar())
    if (strcasecmp(v->GetName(), "scalar_var") == 0) scalar = v;
  ASSERT_NE(scalar, nullptr);
  ASSERT_EQ(bridge().DbgSetValue(c, scalar->GetRecord(), "42"), 0) << access_error(c);
  JIX_VARIABLE *v = JIX_BML_GetJIXVariable(c, "scalar_var");
  ASSERT_NE(v, nullptr) << last_error();
  EXPECT_EQ(v->value.i, 42);
  // An empty position gets a message of its own, different from the one for a position outside the
  // array.
  EXPECT_EQ(bridge().DbgSetDisplayIndex(c, scalar->GetRecord(), ""), -1);
  EXPECT_EQ(access_error(c), "Invalid parameters for setting the display index.");
}

TEST_F(Interactive, DepthAndClippingOfTheStack) {
  JIX_TEST_IN_OWN_PROCESS();
  const int32_t c = start_with_callback();
  ASSERT_GT(c, 0);
  // A routine that stops at depth 5 and reports the stack from there.
  const std::string deep = program("ia_deep", "pro ia_deep, n\n  if n lt 5 then ia_deep, n + 1 else stop\nend\n");
  ASSERT_EQ(run(c, (".compile " + deep).c_str()), 0) << last_error();
  // The calls run with n = 2, 3, 4 and 5 and the last one stops, which gives four levels above
  // main, five in all. The result is not checked, because the statement ends in a stop and not in
  // a normal return.
  run(c, "ia_deep, 2");
  void *out = nullptr;
  ASSERT_EQ(bridge().DbgGetStackInfo(c, &out, -1, 1), 0) << access_error(c);
  auto *stack = static_cast<IBmlDbgStack *>(out);
  const int32_t depth = stack->GetNumTotalFrames();
  ASSERT_EQ(depth, 5) << "main and four levels of ia_deep";
  EXPECT_EQ(stack->GetNumFrames(), 5);
  EXPECT_EQ(stack->IsClipped(), 0);
  // A limit of 3 is below the depth of 5, so the stack is marked as clipped while the total still
  // reports all five levels.
  ASSERT_EQ(bridge().DbgGetStackInfo(c, &out, 3, 0), 0) << access_error(c);
  stack = static_cast<IBmlDbgStack *>(out);
  EXPECT_EQ(stack->IsClipped(), 1);
  EXPECT_EQ(stack->GetNumTotalFrames(), 5);
  EXPECT_GT(stack->GetNumFrames(), 0) << "every level sent is built when the stack is clipped";
  // Leaves the stopped routine, so the session is back at the main level before it is released.
  ASSERT_EQ(run(c, "retall"), 0) << last_error();
}

TEST_F(Interactive, SystemAndHeapVariables) {
  JIX_TEST_IN_OWN_PROCESS();
  const int32_t c = start();
  ASSERT_GT(c, 0);
  EXPECT_EQ(bridge().DbgGetVarInfoSysv(c, nullptr, 1), -1);
  EXPECT_EQ(access_error(c), "Invalid or NULL parameters while processing debug heap/system variable information.");
  void *out = nullptr;
  ASSERT_EQ(bridge().DbgGetVarInfoSysv(c, &out, 1), 0) << access_error(c);
  auto *sysv = static_cast<IBmlDbgHeapSysvars *>(out);
  EXPECT_EQ(sysv->IsHeap(), 0);
  ASSERT_GT(sysv->GetNumVars(), 1);
  // Index 1 rather than 0, so the cursor check below cannot pass merely because a cursor starts at
  // the first element.
  IBmlDbgVarInfo *second = sysv->GetVarAt(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(sysv->GetNextVar(), second) << "at leaves the cursor on its element";
  // Valid indexes run from 0 to the count minus one; the count itself and -1 give null.
  EXPECT_EQ(sysv->GetVarAt(sysv->GetNumVars()), nullptr);
  EXPECT_EQ(sysv->GetVarAt(-1), nullptr);
  // Nothing changed since: an empty list.
  ASSERT_EQ(bridge().DbgGetVarInfoSysv(c, &out, 0), 0) << access_error(c);
  // sysv is not taken from out again, so this relies on the second call refilling the same list
  // object.
  EXPECT_EQ(sysv->GetNumVars(), 0);
  EXPECT_EQ(sysv->IsChanged(), 0);
  // Creates one heap variable, so the list fetched next has at least one entry.
  ASSERT_EQ(run(c, "p = ptr_new(17)"), 0);
  ASSERT_EQ(bridge().DbgGetVarInfoHeap(c, &out, 1), 0) << access_error(c);
  auto *heap = static_cast<IBmlDbgHeapSysvars *>(out);
  EXPECT_EQ(heap->IsHeap(), 1);
  EXPECT_GE(heap->GetNumVars(), 1);
}

TEST_F(Interactive, ValuesReadBackAreScalarsOnly) {
  JIX_TEST_IN_OWN_PROCESS();
  const int32_t c = start();
  ASSERT_GT(c, 0);
  ASSERT_EQ(run(c, "s = 5L & a = [1, 2, 3]"), 0);
  JIX_VARIABLE *v = JIX_BML_GetJIXVariable(c, "s");
  ASSERT_NE(v, nullptr) << last_error();
  // The L suffix makes the value a long, read through value.l; the plain integers in the other
  // tests are read through value.i.
  EXPECT_EQ(v->value.l, 5);
  EXPECT_EQ(JIX_BML_GetJIXVariable(c, "a"), nullptr);
  EXPECT_EQ(last_error(), "Cannot marshal non-scalar variable 'a' in this context.");
  // The refusal shows in two places: the text in the library's last error and the code in the
  // session's error state.
  EXPECT_EQ(bridge().Find(c)->access->GetErrorState()->code, -16) << "the session's own code";
}

TEST_F(Interactive, InProcessAndPlainSessionsRefuseTheInteractiveOperations) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_BML_OPTIONS o{};
  o.flags = JIX_BML_OPT_CONTROL | JIX_BML_OPT_CLIENT_DIR;
  // A different control context from the interactive one, and no server folder is given.
  o.control = 1;
  o.client_dir = JIX_TEST_BIN_DIR;
  const int32_t plain = JIX_BML_CreateJIXProcess(name_.c_str(), &o);
  ASSERT_GT(plain, 0) << last_error();
  cookies_.push_back(plain);
  int32_t count = 0;
  EXPECT_EQ(bridge().GetChromoIDs(plain, 0, &count), nullptr);
  // The text is in the library's last error and not in the session's, unlike the other failures of
  // GetChromoIDs in these tests.
  EXPECT_EQ(last_error(), "JIX Interactive mode only available with VIZ processes.");
  // An interactive session after the plain one binds its own routines.
  name_ += "_interactive";
  const int32_t c = start();
  ASSERT_GT(c, 0);
  char **words = bridge().GetChromoIDs(c, 0, &count);
  EXPECT_NE(words, nullptr) << access_error(c);
  EXPECT_GT(count, 0);
}

}  // namespace

namespace {

TEST_F(Interactive, ExitInTheServerIsPassedToTheClient) {
  JIX_TEST_IN_OWN_PROCESS();
  const int32_t c = start_with_callback();
  ASSERT_GT(c, 0);
  EXPECT_NE(run(c, "exit, status=3"), 0) << "the server went away under the statement";
  const std::vector<int32_t> codes = g_rec.codes();
  // The notification arrives while the failing statement is still being run, so it is already
  // recorded when run() returns.
  EXPECT_NE(std::find(codes.begin(), codes.end(), JIX_VIZ_RESP_EXIT_DONE), codes.end());
  EXPECT_NE(run(c, "print, 1"), 0);
  // The wrapper outlives its server: it can still be found by its cookie, keeps its error text,
  // and is released in TearDown like the others.
  EXPECT_EQ(access_error(c), "VIZ server is gone.  Cannot execute command.");
}

}  // namespace
