// The proxy session against a fake engine: the test plays the engine on a
// pair of real pipes, reading the proxy's commands and writing responses,
// while the proxy's response reader runs on its own thread.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jix_qax_int.hpp"
#include "jix_qax_pipe.h"

namespace {

using namespace std::chrono_literals;

// Guards g_events, because slots append to it from the reader's thread while the test thread
// searches it.
std::mutex g_mutex;
std::vector<std::string> g_events;

void note(const std::string &e) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_events.push_back(e);
}

// Polls up to 200 times with 10 ms pauses, so a missing event fails after about two seconds
// instead of hanging. The lock is released before each sleep, otherwise the reader could not add
// the event being waited for.
bool has_event(const std::string &e) {
  for (int i = 0; i < 200; ++i) {
    {
      std::lock_guard<std::mutex> g(g_mutex);
      for (const std::string &x : g_events)
        if (x == e) return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// One link: the proxy's session with its reader, and the engine's two ends.
struct Link {
  int cmd[2] = {-1, -1};  // proxy writes [1], the fake engine reads [0]
  int rsp[2] = {-1, -1};  // the fake engine writes [1], the proxy reads [0]
  int key = -1;
  std::thread reader;

  explicit Link(QAX_CB_INIT init = nullptr) {
    EXPECT_EQ(::pipe(cmd), 0);
    EXPECT_EQ(::pipe(rsp), 0);
    key = QAX_CreateProxySession(init, rsp[0], cmd[1], 0);
    EXPECT_GE(key, 0);
    // The key is copied into the lambda, so the thread never reads the Link object itself.
    reader = std::thread([k = key] { QAX_Start(k); });
  }
  // The order matters: the reader ends only once the response pipe's write end is closed, so
  // joining before that close would wait forever. The command pipe goes last, when the reader can
  // no longer use the session.
  ~Link() {
    if (rsp[1] >= 0) ::close(rsp[1]);  // ends the reader
    if (reader.joinable()) reader.join();
    if (cmd[0] >= 0) ::close(cmd[0]);
    QAX_SESSION *s = QAX_SessionFind(key);
    // The session may already have closed its command handle, as it does on ExitDone. A value of
    // -1 then prevents a second close of a descriptor number that may have been reused.
    if (s && s->cmdWrite >= 0) {
      ::close(s->cmdWrite);
      s->cmdWrite = s->output = -1;
    }
  }
  // The destructor closes descriptors, so a copy would close them twice.
  Link(const Link &) = delete;
  Link &operator=(const Link &) = delete;

  // Blocks until the proxy has written something. Values carry no labels on the pipe, so a test
  // must read each field in the order it was sent, even those it ignores. A failed read is
  // recorded, but the test carries on.
  int32_t int32() {
    int32_t v = -12345;
    EXPECT_GE(QAX_PipeReadInt(cmd[0], &v), 0);
    return v;
  }
  // A null string comes back as "<null>", which keeps it distinct from an empty one. The pipe
  // reader allocates the buffer, and it is freed here after copying.
  std::string text() {
    char *s = nullptr;
    EXPECT_GE(QAX_PipeReadStringAlloc(cmd[0], &s), 0);
    std::string out = s ? s : "<null>";
    std::free(s);
    return out;
  }
  JIX_ULONG64 token() {
    JIX_ULONG64 t = 0;
    EXPECT_GE(QAX_PipeReadToken(cmd[0], &t), 0);
    return t;
  }
  // True only if the poll times out with nothing to read. Unread bytes of an earlier command also
  // make it false, so drain those first.
  bool idle(int ms = 50) {
    pollfd p{cmd[0], POLLIN, 0};
    return ::poll(&p, 1, ms) == 0;
  }
};

JIX_VARIABLE long_var(JIX_LONG v) {
  JIX_VARIABLE out{};
  out.type = JIX_TYP_LONG;
  out.value.l = v;
  return out;
}

TEST(QaxProxyExecute, AsynchronousAndSynchronousForms) {
  Link link;
  QAX_ExecuteString(link.key, "a = 1", QAX_CF_UPDATE);
  EXPECT_EQ(link.int32(), QAX_CMD_EXECUTE);
  EXPECT_EQ(static_cast<uint32_t>(link.int32()), qaxProcessId());
  // The ids match the test's own because this call is made directly on the test thread.
  EXPECT_EQ(static_cast<uint32_t>(link.int32()), qaxThreadId());
  EXPECT_EQ(link.int32(), 1);
  EXPECT_EQ(link.text(), "a = 1");

  std::atomic<bool> back{false};
  // The synchronous call blocks until the test writes its reply, so it needs a thread of its own.
  std::thread caller([&] {
    QAX_ExecuteString(link.key, "b = 2", QAX_CF_UPDATE | QAX_CF_SYNC);
    back = true;
  });
  EXPECT_EQ(link.int32(), QAX_CMD_EXECUTE_SYNC);
  // The process and thread ids are skipped here, since the thread id is now the caller thread's.
  link.int32();
  link.int32();
  // The flag word is 1 for QAX_CF_UPDATE alone and 5 once QAX_CF_SYNC adds its 4.
  EXPECT_EQ(link.int32(), 5);
  EXPECT_EQ(link.text(), "b = 2");
  // Only the synchronous form ends with a token. Had the first command carried one, the read of
  // the second command's code would have been out of step.
  const JIX_ULONG64 token = link.token();
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(back) << "waits for its reply";
  // A reply that names no pending request is dropped.
  QAX_PipeWriteInt(link.rsp[1], QAX_RSP_SYNC_RETURN_VOID);
  // Flipping bit 40 leaves the low 32 bits equal, so a match on a truncated token would wrongly
  // release the caller.
  QAX_PipeWriteToken(link.rsp[1], token ^ (JIX_ULONG64{1} << 40));
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(back);
  QAX_PipeWriteInt(link.rsp[1], QAX_RSP_SYNC_RETURN_VOID);
  QAX_PipeWriteToken(link.rsp[1], token);
  caller.join();
  EXPECT_TRUE(back);
}

// Either thread may send first, so the test pairs each token with the name that arrived beside it.
// If B came first, tokens[1] belongs to A and is answered first, with 100. Swapped replies would
// show up as 200 in got_a.
TEST(QaxProxyRequests, RepliesInTheOppositeOrderReachTheirOwnCallers) {
  Link link;
  JIX_LONG got_a = 0, got_b = 0;
  std::thread ta([&] {
    JIX_VARIABLE *v = QAX_GetVar(link.key, "A");
    got_a = v ? v->value.l : -1;
    QAX_Deltmp(link.key, v);
  });
  std::thread tb([&] {
    JIX_VARIABLE *v = QAX_GetVar(link.key, "B");
    got_b = v ? v->value.l : -1;
    QAX_Deltmp(link.key, v);
  });
  JIX_ULONG64 tokens[2];
  std::string names[2];
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(link.int32(), QAX_CMD_GET_VAR);
    link.int32();
    link.int32();
    // Here the token precedes the text, the reverse of the synchronous execute command.
    tokens[i] = link.token();
    names[i] = link.text();
  }
  for (int i = 1; i >= 0; --i) {
    JIX_VARIABLE v = long_var(names[i] == "A" ? 100 : 200);
    QAX_PipeWriteInt(link.rsp[1], QAX_RSP_SYNC_RETURN_VAR);
    QAX_PipeWriteToken(link.rsp[1], tokens[i]);
    QAX_PipeWriteVariable(link.rsp[1], &v);
  }
  ta.join();
  tb.join();
  EXPECT_EQ(got_a, 100);
  EXPECT_EQ(got_b, 200);
}

TEST(QaxProxyRequests, EndOfTheLinkWakesWaitingRequests) {
  auto link = std::make_unique<Link>();
  // The non-null marker is never dereferenced. It shows that the call really returned null rather
  // than leaving the variable untouched.
  JIX_VARIABLE *v = reinterpret_cast<JIX_VARIABLE *>(1);
  int empty = -1;
  std::thread t([&] { v = QAX_GetVar(link->key, "A"); });
  std::thread q([&] { empty = QAX_IsQueueEmpty(link->key); });
  // Whichever request came first is seen here, and the pause gives the other time to start waiting
  // too.
  EXPECT_GE(link->int32(), 0);
  std::this_thread::sleep_for(50ms);
  ::close(link->rsp[1]);
  // Keeps the destructor from closing the same descriptor again.
  link->rsp[1] = -1;
  t.join();
  q.join();
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(empty, 0);
}

// A request made once the link has ended (its reader gone) gets the empty
// result at once instead of waiting for a reply that cannot come.
TEST(QaxProxyRequests, ARequestAfterTheEndOfTheLinkReturnsAtOnce) {
  Link link;
  ::close(link.rsp[1]);
  link.rsp[1] = -1;
  // Joining first guarantees the reader has finished before the requests are made. The destructor
  // then finds nothing to join.
  link.reader.join();
  EXPECT_EQ(QAX_GetVar(link.key, "A"), nullptr);
  EXPECT_EQ(QAX_IsQueueEmpty(link.key), 0);
}

// No init function is given, so no slots are registered and every answer comes from the proxy's
// defaults. Each question is answered before the next is written, which keeps the two pipes in
// step.
TEST(QaxProxyQuestions, EmptySlotsGiveTheDefaultAnswers) {
  Link link;
  const int w = link.rsp[1];
  QAX_PipeWriteInt(w, QAX_RSP_GET_KBRD);
  QAX_PipeWriteInt(w, 1);
  QAX_PipeWriteInt(w, 0);
  EXPECT_EQ(link.int32(), QAX_CMD_ANSWER_GET_KBRD);
  EXPECT_EQ(link.text(), "");

  QAX_PipeWriteInt(w, QAX_RSP_READ_IO_LINE);
  QAX_PipeWriteString(w, "prompt>");
  QAX_PipeWriteInt(w, 16);
  EXPECT_EQ(link.int32(), QAX_CMD_ANSWER_READ_LINE);
  EXPECT_EQ(link.text(), "");

  QAX_PipeWriteInt(w, QAX_RSP_RESET_SESSION_CONFIRM);
  EXPECT_EQ(link.int32(), QAX_CMD_ANSWER_RESET_CONFIRM);
  EXPECT_EQ(link.int32(), 1);

  // Two different types and values reveal a swap, as the notify answer must return both variables
  // in their original order after the result.
  JIX_VARIABLE first = long_var(5);
  JIX_VARIABLE second{};
  second.type = JIX_TYP_FLOAT;
  second.value.f = 2.5f;
  QAX_PipeWriteInt(w, QAX_RSP_JIXNOTIFY);
  QAX_PipeWriteString(w, "SOME_ID");
  QAX_PipeWriteVariable(w, &first);
  QAX_PipeWriteVariable(w, &second);
  EXPECT_EQ(link.int32(), QAX_CMD_ANSWER_JIXNOTIFY);
  // Starts at -1 so that the expected 0 must have come from the pipe.
  JIX_LONG64 result = -1;
  EXPECT_GE(QAX_PipeReadLong64(link.cmd[0], &result), 0);
  EXPECT_EQ(result, 0);
  JIX_VARIABLE *a = nullptr, *b = nullptr;
  EXPECT_GE(QAX_PipeReadVariable(link.cmd[0], &a), 0);
  EXPECT_GE(QAX_PipeReadVariable(link.cmd[0], &b), 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->type, JIX_TYP_LONG);
  EXPECT_EQ(a->value.l, 5);
  EXPECT_EQ(b->type, JIX_TYP_FLOAT);
  EXPECT_EQ(b->value.f, 2.5f);
  qaxFreePipeVariable(a);
  qaxFreePipeVariable(b);

  QAX_PipeWriteInt(w, QAX_RSP_PROFILER);
  EXPECT_EQ(link.int32(), QAX_CMD_ANSWER_PROFILER);
  EXPECT_EQ(link.int32(), 0) << "no list";
}

// The length, not a terminator, decides how much text is noted.
void on_tout(int, int, const char *text, int length) { note("Tout:" + std::string(text ? text : "", length)); }
void on_started(int) { note("CommandStarted"); }
void on_exit(int, int status) { note("ExitDone:" + std::to_string(status)); }
void on_debug_send(int, const char *routine, int line, const char *file) {
  note("DebugSend:" + std::string(routine ? routine : "NULL") + ":" + std::to_string(line) + ":" +
       (file ? file : "NULL"));
}
void init_slots(int key, int, char **) {
  QAX_ToutPush(key, on_tout);
  QAX_RegCommandStarted(key, on_started);
  QAX_RegExitDone(key, on_exit);
  QAX_RegDebugSend(key, on_debug_send);
}

// Code 77 is sent without a payload, so the reader's next integer is already the following
// response code.
TEST(QaxProxyResponses, UnknownCodeIsReportedAndTheNextOneRead) {
  Link link(init_slots);
  QAX_PipeWriteInt(link.rsp[1], 77);
  QAX_PipeWriteInt(link.rsp[1], QAX_RSP_COMMAND_STARTED);
  EXPECT_TRUE(has_event("Tout:Unhandled response type: 77"));
  EXPECT_TRUE(has_event("CommandStarted"));
}

TEST(QaxProxyResponses, DebugSendUpdatesTheSessionsCopy) {
  Link link(init_slots);
  // The snapshot points at locals of this test, which must outlive the write below. The session's
  // copy is then checked by content.
  QAX_DEBUG_SNAPSHOT snap{};
  QAX_VARINFO rec{};
  rec.identity = &rec;
  rec.type = JIX_TYP_LONG;
  JIX_IDENT name{nullptr, const_cast<char *>("X"), 1};
  rec.u.name = &name;
  std::strcpy(rec.value, "           1");
  QAX_VARINFO_SET frame{};
  frame.level = 1;
  frame.mask = QAX_VS_RECORDS;
  frame.n_vars = 1;
  frame.records = &rec;
  snap.frames_present = 1;
  snap.n_frames = 1;
  snap.capacity = 64;
  snap.frames = &frame;
  QAX_PipeWriteInt(link.rsp[1], QAX_RSP_DEBUG_SEND);
  QAX_PipeWriteString(link.rsp[1], "$MAIN$");
  QAX_PipeWriteInt(link.rsp[1], 3);
  QAX_PipeWriteString(link.rsp[1], nullptr);
  QAX_PipeWriteDebugSnapshot(link.rsp[1], &snap);
  // Seeing the event first is what makes reading the copy reasonable: the test relies on the copy
  // being in place when the slot runs.
  EXPECT_TRUE(has_event("DebugSend:$MAIN$:3:NULL"));
  QAX_DEBUG_SNAPSHOT *copy = QAX_GetDebugSnapshot(link.key);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->n_frames, 1);
  ASSERT_NE(copy->frames[0].records, nullptr);
  EXPECT_STREQ(copy->frames[0].records->u.name->name, "X");
  EXPECT_STREQ(copy->frames[0].records->value, "           1");
}

TEST(QaxProxyResponses, ExitDoneEndsTheLink) {
  Link link(init_slots);
  const QAX_OPERATIONS *ops = QAX_SessionFind(link.key)->ops;
  EXPECT_EQ(QAX_Ping(link.key), 1);
  // The ping has to be read off the pipe, or its bytes would make the idle check below fail.
  EXPECT_EQ(link.int32(), QAX_CMD_PING);
  // Calls are not carried over the link.
  JIX_VARIABLE *result = nullptr;
  ops->callRoutine(link.key, "SOME_ROUTINE", 0, nullptr, &result);
  ops->callMethod(link.key, 3, "SOME_METHOD", 0, nullptr, &result);
  EXPECT_TRUE(link.idle());
  QAX_PipeWriteInt(link.rsp[1], QAX_RSP_EXIT_DONE);
  QAX_PipeWriteInt(link.rsp[1], 0);
  EXPECT_TRUE(has_event("ExitDone:0"));
  link.reader.join();
  EXPECT_EQ(QAX_Ping(link.key), 0);
  EXPECT_EQ(QAX_GetVar(link.key, "A"), nullptr) << "no link: the empty result at once";
}

// A host may end its process as soon as its ExitDone slot has run, and the
// process's static storage goes with it: by then the reader must have closed
// the link's handles and woken every waiting request, and touch nothing
// afterwards.
std::atomic<bool> g_waiter_back{false};
// Both values start at -1, meaning the slot never ran, so that case differs from a recorded 0 or
// 1.
std::atomic<int> g_ping_in_slot{-1};
std::atomic<int> g_waiter_back_in_slot{-1};
// Runs on the reader's thread and holds it for up to two seconds. If waiting requests were woken
// only after the slot returned, the flag could not change during the loop and 0 would be recorded.
void on_exit_check_wound_down(int key, int) {
  g_ping_in_slot = QAX_Ping(key);
  bool back = false;
  for (int i = 0; i < 200 && !back; ++i) {
    back = g_waiter_back.load();
    if (!back) std::this_thread::sleep_for(10ms);
  }
  g_waiter_back_in_slot = back ? 1 : 0;
}
void init_exit_check(int key, int, char **) { QAX_RegExitDone(key, on_exit_check_wound_down); }

TEST(QaxProxyResponses, ExitDoneSlotRunsAfterTheLinkIsWoundDown) {
  Link link(init_exit_check);
  JIX_VARIABLE *v = reinterpret_cast<JIX_VARIABLE *>(1);
  std::thread waiter([&] {
    v = QAX_GetVar(link.key, "A");
    g_waiter_back = true;
  });
  EXPECT_EQ(link.int32(), QAX_CMD_GET_VAR);  // the request is pending
  QAX_PipeWriteInt(link.rsp[1], QAX_RSP_EXIT_DONE);
  QAX_PipeWriteInt(link.rsp[1], 3);
  // Both joins come before the checks, so the slot's findings and v are final when read.
  link.reader.join();
  waiter.join();
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(g_ping_in_slot, 0) << "the command handle is closed before the slot runs";
  EXPECT_EQ(g_waiter_back_in_slot, 1) << "waiting requests are woken before the slot runs";
}

// The two integers skipped in each command are the process and thread ids. The arguments follow in
// the order of the call.
TEST(QaxProxyCommands, PayloadsOfTheOneWayCommands) {
  Link link;
  QAX_SetTTYSize(link.key, 40, 120);
  EXPECT_EQ(link.int32(), QAX_CMD_SET_TTY_SIZE);
  link.int32();
  link.int32();
  EXPECT_EQ(link.int32(), 40);
  EXPECT_EQ(link.int32(), 120);
  QAX_VarUpdateValue(link.key, 17, "2.5");
  EXPECT_EQ(link.int32(), QAX_CMD_VAR_UPDATE_VALUE);
  link.int32();
  link.int32();
  EXPECT_EQ(link.int32(), 17);
  EXPECT_EQ(link.text(), "2.5");
  QAX_Stop(link.key);
  EXPECT_EQ(link.int32(), QAX_CMD_STOP);
  EXPECT_EQ(QAX_SessionGetPeerWatchActive(link.key), 0u);
}

}  // namespace

namespace {

// A hostile length on the response pipe ends the reader; a request that was
// waiting wakes with the empty result and nothing was allocated for it.
TEST(QaxProxyHostile, HugeStringLengthEndsTheReader) {
  Link link;
  JIX_VARIABLE *v = reinterpret_cast<JIX_VARIABLE *>(1);
  std::thread t([&] { v = QAX_GetVar(link.key, "A"); });
  // Reading the command first ensures the request is under way before the bad response arrives.
  EXPECT_EQ(link.int32(), QAX_CMD_GET_VAR);
  const unsigned char raw[] = {QAX_RSP_TOUT, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  ASSERT_EQ(::write(link.rsp[1], raw, sizeof raw), static_cast<ssize_t>(sizeof raw));
  // This join returns only if the ending reader wakes the request, as no reply is ever written.
  t.join();
  EXPECT_EQ(v, nullptr);
  link.reader.join();
  EXPECT_EQ(QAX_SessionFind(link.key)->input, -1);
}

}  // namespace
