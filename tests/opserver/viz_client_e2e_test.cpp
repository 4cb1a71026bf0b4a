// The client library driving the real jix_opserver (found beside
// libjix_viz): statements and their output, the commands that read and
// change the interpreter's state, questions answered by the client,
// interrupts and the ways a session ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "await_output.hpp"
#include "jix_viz.h"

namespace {

// Everything that is in a channel now.
std::string drain(int fd) {
  std::string out;
  if (fd < 0) return out;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The zero timeout keeps this from blocking: it takes what is ready and returns as soon as
    // poll finds nothing readable, so text written later waits for the next call. A channel that
    // has hung up with nothing left to read reports no POLLIN and ends the loop as well.
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return out;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

// One server process for the length of a test. The constructor starts it and waits for its init
// response, run and shutdown drive it, and the destructor cleans up when a test leaves early.
// Tests check ok before anything else, because h can be null or the start can have failed.
class Session {
 public:
  // The subscription list is moved into a member because the options carry only a pointer to its
  // data. An empty list leaves the subscribe flag unset.
  explicit Session(std::vector<int32_t> subs = {}, uint32_t flags = 0) : subs_(std::move(subs)) {
    JIX_VIZ_OPTIONS o{};
    o.options = flags | JIX_VIZ_OPT_STDOUT_PIPE | JIX_VIZ_OPT_STDERR_PIPE;
    if (!subs_.empty()) {
      o.options |= JIX_VIZ_OPT_SUBSCRIBE;
      o.subscriptions = subs_.data();
      o.n_subscriptions = static_cast<int32_t>(subs_.size());
    }
    JIX_HOST_INIT host{};
    host.options = JIX_INIT_QUIET;
    h = JIX_VIZInit(&o, &host, &err);
    if (!h) return;
    JIX_VIZ_RESPONSE_BODY b{};
    // A handle alone does not mean success: ok also needs the init response to arrive and to
    // report no failure. When it stays false with h set, the destructor still ends the session.
    ok = JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_INIT, &b, &err) && !b.init.failed;
  }
  ~Session() {
    // Reached with a handle only if shutdown was not called, for instance after a failed ASSERT
    // returned from the test. It aborts, so a statement still running cannot hold up the cleanup,
    // and discards the status.
    if (h) JIX_VIZShutdown(h, 1, nullptr, nullptr);
  }
  // Runs one statement; the response 4 lands in ready.
  bool run(const char *stmt, bool record = true) {
    // Cleared so that an error left by an earlier call is not taken for one of this statement.
    err = {};
    if (!(record ? JIX_VIZCmdJIXStmt(h, stmt, &err) : JIX_VIZCmdJIXStmtNoSave(h, stmt, &err))) return false;
    const bool r = JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_READY, &body, &err);
    // The channels are drained after the ready response, when the statement is over. The text is
    // appended, so a test that wants the output of one statement alone clears out first.
    out += drain(JIX_VIZAccessPipeStdout(h));
    errout += drain(JIX_VIZAccessPipeStderr(h));
    return r;
  }
  int shutdown(bool abort_it = false) {
    int status = -1;
    JIX_VIZ_HANDLE *x = h;
    // The member is cleared before the call so that the destructor does not shut the same handle
    // down again. Afterwards h is null and the session takes no more commands.
    h = nullptr;
    err = {};
    // Success and exit status are kept apart: the return value goes to shutdown_ok, while status
    // stays -1 if the library never sets it.
    shutdown_ok = JIX_VIZShutdown(x, abort_it, &status, &err);
    return status;
  }

  std::vector<int32_t> subs_;
  JIX_VIZ_HANDLE *h = nullptr;
  JIX_VIZ_ERROR err{};
  JIX_VIZ_RESPONSE_BODY body{};
  bool ok = false;
  bool shutdown_ok = false;
  std::string out, errout;
};

}  // namespace

TEST(VizClientServer, StatementsOutputAndShutdown) {
  Session s;
  ASSERT_TRUE(s.ok) << JIX_VIZGetErrorString(&s.err);
  ASSERT_TRUE(s.run("print, 6*7"));
  EXPECT_EQ(s.body.ready.exited, 0);
  EXPECT_EQ(s.body.ready.out_written, 1);
  EXPECT_EQ(s.body.ready.err_written, 0);
  EXPECT_NE(s.out.find("42"), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("\r\n"), std::string::npos);
  s.out.clear();
  ASSERT_TRUE(s.run("a = 1"));
  // An assignment prints nothing, so the written mark is 0 and the drained text is empty, against
  // 1 and "42" for the print above.
  EXPECT_EQ(s.body.ready.out_written, 0);
  EXPECT_EQ(s.out, "");
  EXPECT_EQ(s.shutdown(), 0);
  EXPECT_TRUE(s.shutdown_ok) << JIX_VIZGetErrorString(&s.err);
}

TEST(VizClientServer, ExitStatusOfTheInterpreter) {
  Session s({JIX_VIZ_RESP_EXIT_DONE});
  ASSERT_TRUE(s.ok);
  ASSERT_TRUE(JIX_VIZCmdJIXStmt(s.h, "exit, status=3", &s.err));
  // Two responses are awaited in this order: ready, which says that the statement ended the
  // interpreter, then the subscribed exit response with the status. The same 3 must come back from
  // shutdown.
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(s.h, JIX_VIZ_RESP_READY, &s.body, &s.err));
  EXPECT_EQ(s.body.ready.exited, 1);
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(s.h, JIX_VIZ_RESP_EXIT_DONE, &s.body, &s.err));
  EXPECT_EQ(s.body.exit_done.status, 3);
  EXPECT_EQ(s.shutdown(), 3);
}

TEST(VizClientServer, AbortShutdownIsStatusOne) {
  Session s;
  ASSERT_TRUE(s.ok);
  // Sent without waiting, since the loop never ends by itself and run would wait for a ready
  // response that does not come.
  ASSERT_TRUE(JIX_VIZCmdJIXStmt(s.h, "while 1 do a = 1", &s.err));
  EXPECT_EQ(s.shutdown(true), 1);
  EXPECT_TRUE(s.shutdown_ok);
}

TEST(VizClientServer, InterruptStopsALoop) {
  Session s;
  ASSERT_TRUE(s.ok);
  // An interrupt that comes before the statement runs finds nothing to
  // stop: the loop says when it has begun.
  ASSERT_TRUE(JIX_VIZCmdJIXStmt(s.h, "print, 'looping' & while 1 do a = 1", &s.err));
  ASSERT_TRUE(await_output(JIX_VIZAccessPipeStdout(s.h), s.out, "looping")) << s.out;
  const auto t0 = std::chrono::steady_clock::now();
  // The interrupt is sent from a second thread, as a client would do while its main thread is
  // busy. The join means the call has finished before this thread uses the handle again.
  std::thread([h = s.h] { EXPECT_TRUE(JIX_VIZSendInterrupt(h)); }).join();
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(s.h, JIX_VIZ_RESP_READY, &s.body, &s.err));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20)) << "the loop did not stop";
  // The interrupt ends the statement and not the interpreter, which is why another statement can
  // run below.
  EXPECT_EQ(s.body.ready.exited, 0);
  // The session goes on.
  s.out.clear();
  ASSERT_TRUE(s.run("print, 5"));
  EXPECT_NE(s.out.find('5'), std::string::npos);
  EXPECT_EQ(s.shutdown(), 0);
}

TEST(VizClientServer, ErrorStateCommands) {
  Session s;
  ASSERT_TRUE(s.ok);
  ASSERT_TRUE(s.run("print, undefined_routine_xyz(1)"));
  EXPECT_EQ(s.body.ready.err_written, 1);
  EXPECT_FALSE(s.errout.empty());
  JIX_VIZ_RESPONSE_BODY b{};
  ASSERT_TRUE(JIX_VIZCmdGetErrorCode(s.h, &s.err));
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(s.h, JIX_VIZ_RESP_ERROR_CODE, &b, &s.err));
  // Copied out because the next responses overwrite b. The error state must then report this same
  // code.
  const int code = b.error_code.code;
  EXPECT_NE(code, 0);
  ASSERT_TRUE(JIX_VIZCmdGetErrorState(s.h, &s.err));
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(s.h, JIX_VIZ_RESP_ERROR_STATE, &b, &s.err));
  EXPECT_EQ(b.error_state.code, code);
  EXPECT_STRNE(b.error_state.msg, "");
  ASSERT_TRUE(JIX_VIZCmdClearErrorState(s.h, &s.err));
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(s.h, JIX_VIZ_RESP_CLEAR_ERROR, &b, &s.err));
  // Asked again after the clear, so the 0 comes from the server's own state and not from the reply
  // to the clear.
  ASSERT_TRUE(JIX_VIZCmdGetErrorCode(s.h, &s.err));
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(s.h, JIX_VIZ_RESP_ERROR_CODE, &b, &s.err));
  EXPECT_EQ(b.error_code.code, 0);
  EXPECT_EQ(s.shutdown(), 0);
}

TEST(VizClientServer, IdentifierNamesAndTheirRefusal) {
  Session s;
  ASSERT_TRUE(s.ok);
  JIX_VIZ_RESPONSE_BODY b{};
  ASSERT_TRUE(JIX_VIZCmdGetids(s.h, 0, &s.err));
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(s.h, JIX_VIZ_RESP_GETIDS, &b, &s.err));
  EXPECT_EQ(b.getids.category, 0u);
  EXPECT_EQ(b.getids.count, 43u);
  std::vector<std::string> names;
  // The response carries only the count; the names follow as extra data, one for each call.
  // Reading exactly count of them leaves the pipe at the start of the next response.
  for (uint32_t i = 0; i < b.getids.count; ++i) {
    char name[64];
    ASSERT_TRUE(JIX_VIZGetXDataCmdGetids(s.h, name, sizeof name, &s.err));
    names.emplace_back(name);
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "BEGIN"), names.end());
  // A category outside 0 to 5 is answered with count 0 and error 24; the
  // pipe stays in step.
  for (uint32_t bad : {6u, 0xFFFFFFFFu}) {
    // 6 is the first value past the range, and 0xFFFFFFFF is the largest, which would pass as -1
    // if a check treated it as signed.
    ASSERT_TRUE(JIX_VIZCmdGetids(s.h, bad, &s.err));
    s.err = {};
    // The call returns false although the response did arrive, so the body is still filled in: it
    // repeats the refused category with a count of 0.
    EXPECT_FALSE(JIX_VIZProcessResponseUntil(s.h, JIX_VIZ_RESP_GETIDS, &b, &s.err));
    EXPECT_EQ(s.err.code, JIX_VIZ_ERR_RANGE);
    EXPECT_EQ(b.getids.category, bad);
    EXPECT_EQ(b.getids.count, 0u);
  }
  s.out.clear();
  ASSERT_TRUE(s.run("print, 9"));
  EXPECT_NE(s.out.find('9'), std::string::npos);
  EXPECT_EQ(s.shutdown(), 0);
}

TEST(VizClientServer, RecallBufferCommands) {
  Session s;
  ASSERT_TRUE(s.ok);
  JIX_VIZ_RESPONSE_BODY b{};
  // The history outlives a session: start from an empty one.
  ASSERT_TRUE(JIX_VIZCmdRbufClear(s.h, &s.err));
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(s.h, JIX_VIZ_RESP_RBUF_CLEAR, &b, &s.err));
  ASSERT_TRUE(s.run("a = 1"));
  // The timestamp tells whether the line was recorded: it is set for a saved statement and empty
  // for the unsaved one below.
  EXPECT_STRNE(s.body.ready.timestamp, "");
  ASSERT_TRUE(s.run("b = 2", false));
  EXPECT_STREQ(s.body.ready.timestamp, "");
  ASSERT_TRUE(s.run("c = 3"));
  ASSERT_TRUE(JIX_VIZCmdRbufHistory(s.h, 0, &s.err));
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(s.h, JIX_VIZ_RESP_RBUF_HISTORY, &b, &s.err));
  std::vector<std::string> lines;
  for (int32_t i = 0; i < b.history.count; ++i) {
    char line[256];
    ASSERT_TRUE(JIX_VIZGetXDataCmdRbufHistory(s.h, line, sizeof line, &s.err));
    lines.emplace_back(line);
  }
  // Lines of earlier sessions may come first.
  ASSERT_GE(lines.size(), 2u);
  // Only the last two entries are compared, which the size check above makes possible. The unsaved
  // "b = 2" was run between them and must appear nowhere.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), (std::vector<std::string>{"a = 1", "c = 3"}));
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "b = 2"), lines.end());
  ASSERT_TRUE(JIX_VIZCmdRbuf(s.h, 1, 0, &s.err));
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(s.h, JIX_VIZ_RESP_RBUF, &b, &s.err));
  // Entry 1 is the newest line, not the oldest, which would have been "a = 1".
  EXPECT_STREQ(b.rbuf.text, "c = 3");
  ASSERT_TRUE(JIX_VIZCmdRbufClear(s.h, &s.err));
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(s.h, JIX_VIZ_RESP_RBUF_CLEAR, &b, &s.err));
  ASSERT_TRUE(JIX_VIZCmdRbufHistory(s.h, 0, &s.err));
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(s.h, JIX_VIZ_RESP_RBUF_HISTORY, &b, &s.err));
  EXPECT_EQ(b.history.count, 0);
  ASSERT_TRUE(JIX_VIZCmdSetTTYDims(s.h, 30, 100, &s.err));
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(s.h, JIX_VIZ_RESP_SET_TTY_DIMS, &b, &s.err));
  EXPECT_EQ(s.shutdown(), 0);
}

TEST(VizClientServer, QuestionsAnsweredByTheClient) {
  Session s({JIX_VIZ_RESP_READ_IO_LINE});
  ASSERT_TRUE(s.ok);
  ASSERT_TRUE(JIX_VIZCmdJIXStmt(s.h, "x = '' & read, x, prompt='Q? ' & print, x", &s.err));
  JIX_VIZ_RESPONSE_BODY b{};
  std::vector<int> seen;
  for (;;) {
    int code = 0;
    // Each response is read in two steps, the code first and then the body, which needs that code
    // to know what to read.
    ASSERT_TRUE(JIX_VIZGetResponseCode(s.h, 0, &code, &s.err)) << JIX_VIZGetErrorString(&s.err);
    s.err = {};
    ASSERT_TRUE(JIX_VIZGetResponseBody(s.h, code, &b, &s.err)) << code;
    seen.push_back(code);
    if (code == JIX_VIZ_RESP_READ_IO_LINE) {
      EXPECT_STREQ(b.prompt.prompt, "Q? ");
      // The wrong answer is refused and writes nothing.
      EXPECT_FALSE(JIX_VIZAnswerGetKbrd(s.h, 1, &s.err));
      EXPECT_EQ(s.err.code, JIX_VIZ_ERR_BAD_ANSWER);
      // The refused answer leaves the question open, so the right kind is still accepted. Without
      // it the read statement would go on waiting and no ready response would come.
      ASSERT_TRUE(JIX_VIZAnswerReadIOLine(s.h, "hello", &s.err));
    } else if (code == JIX_VIZ_RESP_READY) {
      break;
    }
  }
  s.out += drain(JIX_VIZAccessPipeStdout(s.h));
  s.errout += drain(JIX_VIZAccessPipeStderr(s.h));
  // The full sequence is checked: one question, then ready, so the refused answer caused no second
  // question.
  EXPECT_EQ(seen, (std::vector<int>{22, 4})) << s.errout;
  EXPECT_NE(s.out.find("hello"), std::string::npos) << s.out;
  EXPECT_EQ(s.shutdown(), 0);
}

namespace {

// Reads responses until the awaited one; the codes seen, in order, and the
// last breakpoint record.
std::vector<int> collect(JIX_VIZ_HANDLE *h, int awaited, JIX_VIZ_BREAKPOINT *last_bp, JIX_VIZ_ERROR *err) {
  // The loop ends at the awaited code, when no code can be read, or on a fatal body error; a body
  // error that is not fatal is passed over. Since err is cleared before each body, it ends up
  // holding the result of the last response, which callers may check.
  std::vector<int> seen;
  JIX_VIZ_RESPONSE_BODY b{};
  for (;;) {
    int code = 0;
    if (!JIX_VIZGetResponseCode(h, 0, &code, err)) break;
    *err = {};
    const int ok = JIX_VIZGetResponseBody(h, code, &b, err);
    seen.push_back(code);
    if (code == JIX_VIZ_RESP_BREAKPOINT && last_bp) *last_bp = b.breakpoint;
    if (code == awaited || (!ok && JIX_VIZFatalError(err))) break;
  }
  return seen;
}

}  // namespace

TEST(VizClientServer, BreakpointsFromTheClientAndFromAStatement) {
  char tmpl[] = "/tmp/jix_viz_bp_XXXXXX";
  // mkdtemp writes the final name over the X characters, so the template has to be a writable
  // array.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string file = dir + "/viz_bp_test.pro";
  {
    FILE *f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The file has five lines: the pro line is 1, the three assignments are 2 to 4 and end is 5.
    // The breakpoints below use these numbers.
    fputs("pro viz_bp_test\n  a = 1\n  b = 2\n  c = 3\nend\n", f);
    fclose(f);
  }
  Session s({JIX_VIZ_RESP_BREAKPOINT});
  ASSERT_TRUE(s.ok);
  // The interpreter moves to the new directory so that .compile finds the routine by its bare
  // name.
  ASSERT_TRUE(s.run(("cd, '" + dir + "'").c_str()));
  ASSERT_TRUE(s.run(".compile viz_bp_test"));
  EXPECT_NE(s.errout.find("VIZ_BP_TEST"), std::string::npos) << s.errout;

  JIX_VIZ_BREAKPOINT bps[3]{};
  const int lines[3] = {2, 3, 4};
  const int kinds[3] = {JIX_VIZ_BP_ENABLED, JIX_VIZ_BP_DISABLED, JIX_VIZ_BP_ENABLED};
  for (int i = 0; i < 3; ++i) {
    bps[i].line = lines[i];
    bps[i].kind = kinds[i];
  }
  JIX_VIZ_BREAKPOINT bp{};
  ASSERT_TRUE(JIX_VIZCmdUpdateBreakpoints(s.h, file.c_str(), bps, 3, 1, &s.err));
  // A list of just the update response shows that breakpoints set by the client are not reported
  // back to it, although this session subscribes to breakpoint responses.
  EXPECT_EQ(collect(s.h, JIX_VIZ_RESP_UPDATE_BREAKPOINTS, &bp, &s.err), std::vector<int>{18});
  EXPECT_EQ(s.err.code, 0);
  // Remove one of them; still no breakpoint-changed response.
  bps[0].kind = JIX_VIZ_BP_REMOVED;
  ASSERT_TRUE(JIX_VIZCmdUpdateBreakpoints(s.h, file.c_str(), bps, 1, 0, &s.err));
  EXPECT_EQ(collect(s.h, JIX_VIZ_RESP_UPDATE_BREAKPOINTS, &bp, &s.err), std::vector<int>{18});
  // A breakpoint set by a statement is reported.
  ASSERT_TRUE(JIX_VIZCmdJIXStmt(s.h, ("breakpoint, '" + file + "', 5").c_str(), &s.err));
  const std::vector<int> seen = collect(s.h, JIX_VIZ_RESP_READY, &bp, &s.err);
  ASSERT_NE(std::find(seen.begin(), seen.end(), JIX_VIZ_RESP_BREAKPOINT), seen.end());
  EXPECT_EQ(bp.line, 5);
  EXPECT_NE(std::string(bp.file).find("viz_bp_test.pro"), std::string::npos) << bp.file;
  EXPECT_EQ(s.shutdown(), 0);
  // Removed after shutdown, because the interpreter had this directory as its current one.
  std::filesystem::remove_all(dir);
}

TEST(VizClientServer, WaitingCallbacksAnsweredThroughTheLibrary) {
  // One row for each question the server can put to the client: the response to subscribe to, the
  // statement that provokes it, and the call that answers it.
  struct Case {
    const char *name;
    int32_t sub;
    uint32_t flags;
    std::string stmt;
    bool waits;  // the server waits for an answer
    std::function<int(JIX_VIZ_HANDLE *, JIX_VIZ_ERROR *)> answer;
    const char *out;  // text the output must hold afterwards, or null
  };
  // In the first case the trailing $ leaves the statement unfinished, so the server asks for
  // another line; the answer "2" completes 40 + 2, and 42 is printed. The reset case prints
  // nothing to look for, so its out is null.
  const std::vector<Case> cases = {
      {"continuation line", JIX_VIZ_RESP_READ_PROG_LINE, 0, "print, 40 + $", true,
       [](auto h, auto e) { return JIX_VIZAnswerReadProgLine(h, "2", e); }, "42"},
      {"session reset", JIX_VIZ_RESP_RESET_CONFIRM, 0, ".reset_session", true,
       [](auto h, auto e) { return JIX_VIZAnswerResetSessionConfirm(h, 1, e); }, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new session that subscribes only to its own response, so a reset cannot
    // affect another case.
    Session s({c.sub}, c.flags);
    ASSERT_TRUE(s.ok);
    ASSERT_TRUE(JIX_VIZCmdJIXStmt(s.h, c.stmt.c_str(), &s.err));
    JIX_VIZ_RESPONSE_BODY b{};
    std::vector<int> seen;
    for (;;) {
      int code = 0;
      ASSERT_TRUE(JIX_VIZGetResponseCode(s.h, 0, &code, &s.err)) << JIX_VIZGetErrorString(&s.err);
      s.err = {};
      JIX_VIZGetResponseBody(s.h, code, &b, &s.err);
      seen.push_back(code);
      if (code == c.sub && c.waits) {
        // The answer has to be sent inside the loop, because the server holds back the ready
        // response until it has one.
        ASSERT_TRUE(c.answer(s.h, &s.err));
      }
      if (code == JIX_VIZ_RESP_READY) break;
    }
    s.out += drain(JIX_VIZAccessPipeStdout(s.h));
    s.errout += drain(JIX_VIZAccessPipeStderr(s.h));
    // Ready alone would not prove that the question was asked, so its code must be among those
    // seen.
    EXPECT_NE(std::find(seen.begin(), seen.end(), c.sub), seen.end()) << s.errout;
    if (c.out) {
      EXPECT_NE(s.out.find(c.out), std::string::npos) << s.out << s.errout;
    }
    // The session goes on either way.
    s.out.clear();
    ASSERT_TRUE(s.run("print, 77"));
    EXPECT_NE(s.out.find("77"), std::string::npos);
    EXPECT_EQ(s.shutdown(), 0);
  }
}
