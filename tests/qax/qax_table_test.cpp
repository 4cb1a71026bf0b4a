// The session table, the registrars, the fan-out of host callbacks and the
// argument words of session creation, without an interpreter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "jix_qax_int.hpp"
#include "support/own_process.hpp"

namespace {

// The function this library registered with the core for a host callback
// (the registrar hands back the one it replaces).
template <class T> T registered(T (*reg)(T)) {
  // Registering null is how the current hook is read; the second call puts it back, so each use
  // leaves the registration as it found it. Between the two calls the hook is null.
  T f = reg(nullptr);
  reg(f);
  return f;
}

// Log shared by the recorders below. Each entry starts with the session key, and most tests
// compare the whole vector, so a missing, extra or misordered callback fails just as a wrong
// argument does. It has no lock, so callbacks must arrive on the test's own thread.
std::vector<std::string> g_calls;

void on_delvar(int key, const char *name) { g_calls.push_back(std::to_string(key) + ":delvar:" + name); }
void on_exit_done(int key, int status) {
  g_calls.push_back(std::to_string(key) + ":exit:" + std::to_string(status));
}
// Builds the text from the given length, not from a terminator, and logs the length too. With key
// 4, "hi" and 2 give "4:tout:hi:2"; a length that took in the rest of a buffer would change the
// entry.
void on_tout(int key, int, const char *text, int length) {
  g_calls.push_back(std::to_string(key) + ":tout:" + std::string(text, static_cast<size_t>(length)) + ":" +
                    std::to_string(length));
}
// Null is written as a word because appending a null pointer to a string is undefined, and because
// an empty path must stay distinguishable from a null one.
void on_path(int key, const char *path) {
  g_calls.push_back(std::to_string(key) + ":path:" + (path ? path : "NULL"));
}
// Both confirm recorders log before they answer, so a test can tell who was asked apart from what
// the combined answer was.
int confirm_yes(int key) {
  g_calls.push_back(std::to_string(key) + ":confirm1");
  return 1;
}
int confirm_no(int key) {
  g_calls.push_back(std::to_string(key) + ":confirm0");
  return 0;
}
void on_bp(int key, const char *file, int line, int state, QAX_BREAKPOINT *) {
  g_calls.push_back(std::to_string(key) + ":bp:" + file + ":" + std::to_string(line) + ":" + std::to_string(state));
}
void on_reset_done(int key) { g_calls.push_back(std::to_string(key) + ":reset-done"); }
void on_debug_send(int key, const char *routine, int line, const char *file) {
  g_calls.push_back(std::to_string(key) + ":debug:" + (routine ? routine : "NULL") + ":" + std::to_string(line) +
                    ":" + (file ? file : "NULL"));
}
// Adds one to the window it is given, so that starting from null the final value is the number of
// slots the chain passed through, and each logged input shows the slot's place in it.
void *window_plus_one(int key, void *window) {
  g_calls.push_back(std::to_string(key) + ":window:" + std::to_string(reinterpret_cast<uintptr_t>(window)));
  return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(window) + 1);
}
void on_kbrd(int, int, int, char *keys) { std::strcpy(keys, "q"); }

// The defaults are values no successful creation reports, so an init callback that never ran shows
// up in the comparisons.
struct InitRecord {
  int key = -2;
  int argc = -1;
  std::vector<std::string> argv;
};
InitRecord g_init;
void record_init(int key, int argc, char **argv) {
  g_init.key = key;
  g_init.argc = argc;
  g_init.argv.clear();
  for (int i = 0; i < argc; ++i) g_init.argv.emplace_back(argv[i]);
}

int new_local() {
  int key = QAX_Create(nullptr, 0, nullptr);
  return key;
}

TEST(QaxTable, ClientIdOfAnEmptyTable) {
  JIX_TEST_IN_OWN_PROCESS();
  // A session left by an earlier test would give the client ID a key to report, so the checks
  // below hold only when the table starts empty.
  if (QAX_SessionCount() != 0) GTEST_SKIP() << "needs a process of its own";
  EXPECT_EQ(QAX_GetClientID(), -1);
  QAX_ExecuteString(5, "x = 1", 0);  // a key that names no session is ignored
  EXPECT_EQ(QAX_GetVar(5, "X"), nullptr);
  // An unknown key counts as an empty queue, 1, whereas a proxy without a link answers 0.
  EXPECT_EQ(QAX_IsQueueEmpty(5), 1);
  EXPECT_EQ(QAX_RequestAbort(5), 0);
  EXPECT_EQ(QAX_Ping(5), 0);
  EXPECT_EQ(QAX_GetDebugSnapshot(5), nullptr);
  int k = new_local();
  EXPECT_EQ(QAX_GetClientID(), k);
}

TEST(QaxTable, CreateWithoutArgumentsMakesALocalSession) {
  char *argv[] = {nullptr};
  int key = QAX_Create(record_init, 0, argv);
  ASSERT_GE(key, 0);
  EXPECT_TRUE(QAX_SessionIsLocal(key));
  EXPECT_EQ(g_init.key, key);
  EXPECT_EQ(g_init.argc, 0);
  QAX_SESSION *s = QAX_SessionFind(key);
  EXPECT_EQ(s->argc, 0);
  EXPECT_EQ(QAX_Ping(key), 1);
  EXPECT_NE(QAX_GetDebugSnapshot(key), nullptr);
}

TEST(QaxTable, ArgumentWordsAreRemovedAndTheRestKeepsItsOrder) {
  std::vector<std::string> words = {"prog", "-x", "-runLocalX", "b", "-readfile=7", "-e", "print, 1"};
  std::vector<char *> argv;
  // These pointers lead into the strings of words, which must neither grow nor go away while argv
  // is in use.
  for (std::string &w : words) argv.push_back(w.data());
  int key = QAX_Create(record_init, static_cast<int>(argv.size()), argv.data());
  ASSERT_GE(key, 0);
  const std::vector<std::string> expected = {"prog", "-x", "b", "-readfile=7", "-e", "print, 1"};
  EXPECT_EQ(g_init.argv, expected) << "-runLocalX counts as -runLocal; -readfile= is an argument";
  QAX_SESSION *s = QAX_SessionFind(key);
  ASSERT_EQ(s->argc, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s->argv[i], expected[static_cast<size_t>(i)]);
  EXPECT_NE(s->argv[0], argv[0]) << "the session keeps copies";
}

TEST(QaxTable, RemovingTheSecondOfThreeKeepsTheThird) {
  int p1[2] = {-1, -1}, r1[2] = {-1, -1}, p2[2] = {-1, -1}, r2[2] = {-1, -1}, p3[2] = {-1, -1}, r3[2] = {-1, -1};
  int k1 = QAX_CreateServerSession(p1, r1, 1);
  int k2 = QAX_CreateServerSession(p2, r2, 1);
  int k3 = QAX_CreateServerSession(p3, r3, 1);
  ASSERT_GE(k3, 0);
  // This pointer is good only until the removal below, which may shift the entry to another place
  // in the table; afterwards the session is looked up again by key.
  QAX_SESSION *third = QAX_SessionFind(k3);
  third->argc = 1;
  // Two zeroed entries: one for the argument, one for the null that ends the list.
  third->argv = static_cast<char **>(std::calloc(2, sizeof(char *)));
  third->argv[0] = qaxStrDup("arg");
  // The addresses of the mutex and the lock are noted before the removal, because the entry must
  // carry the same objects along. A fresh mutex would no longer exclude a thread already holding
  // the old one.
  std::mutex *mutex = third->rspWriteMutex.get();
  QAX_SYNC_LOCK reader = third->readerLock;
  const int before = QAX_SessionCount();
  QAX_SessionRemove(k2);
  EXPECT_EQ(QAX_SessionCount(), before - 1);
  EXPECT_EQ(QAX_SessionFind(k2), nullptr);
  ASSERT_NE(QAX_SessionFind(k1), nullptr);
  QAX_SESSION *moved = QAX_SessionFind(k3);
  ASSERT_NE(moved, nullptr);
  EXPECT_LT(QAX_SessionFind(k1), moved) << "the order is kept";
  EXPECT_EQ(moved->input, p3[0]);
  EXPECT_EQ(moved->output, r3[1]);
  EXPECT_EQ(moved->cmdWrite, p3[1]);
  EXPECT_EQ(moved->rspRead, r3[0]);
  EXPECT_EQ(moved->rspWriteMutex.get(), mutex);
  EXPECT_EQ(moved->readerLock, reader);
  ASSERT_EQ(moved->argc, 1);
  EXPECT_STREQ(moved->argv[0], "arg");
  // The third's pipe still works; the second's ends are closed.
  char c = 'x';
  EXPECT_EQ(::write(moved->cmdWrite, &c, 1), 1);
  EXPECT_EQ(::read(moved->input, &c, 1), 1);
  EXPECT_EQ(::fcntl(p2[0], F_GETFD), -1);
  // Server sessions ask their questions over the pipe; none is left behind
  // for the fan-out tests, which have no reader for it.
  QAX_SessionRemove(k1);
  QAX_SessionRemove(k3);
}

TEST(QaxTable, TheTableHolds128SessionsAndNeverReusesKeys) {
  std::vector<int> keys;
  int last = -1;
  // Fills up from whatever count earlier tests left, so keys holds just the sessions made here.
  // Starting last at -1 also requires the first key to be at least 0.
  while (QAX_SessionCount() < QAX_MAX_SESSIONS) {
    QAX_SESSION *s = QAX_SessionNew(QAX_SESSION_LOCAL);
    ASSERT_NE(s, nullptr);
    EXPECT_GT(static_cast<int>(s->key), last);
    last = static_cast<int>(s->key);
    keys.push_back(last);
  }
  EXPECT_EQ(QAX_Create(nullptr, 0, nullptr), -1) << "the 129th session";
  EXPECT_EQ(QAX_CreateProxySession(nullptr, -1, -1, 0), -1);
  int p[2] = {-1, -1}, r[2] = {-1, -1};
  EXPECT_EQ(QAX_CreateServerSession(p, r, 1), -1);
  // Frees one place while the highest key stays in use. If the loop ended at key 130, the next
  // session must get 131, not the freed key; the refused creations above must not have used up a
  // number either.
  QAX_SessionRemove(keys.front());
  QAX_SESSION *again = QAX_SessionNew(QAX_SESSION_LOCAL);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(static_cast<int>(again->key), last + 1) << "a freed key is not reused";
  // Leave room for the tests that follow in this process.
  QAX_SessionRemove(last + 1);
  // The first key in the list was already removed above, so removing a key that names no session
  // has to be harmless.
  for (int key : keys) QAX_SessionRemove(key);
}

TEST(QaxCreate, TooManyRemoteArgumentsAreRefusedBeforeAnythingIsMade) {
  const int before = QAX_SessionCount();
  std::vector<std::string> words(127, "a");
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  EXPECT_EQ(QAX_CreateRemote(nullptr, 127, argv.data()), -1);
  EXPECT_EQ(QAX_SessionCount(), before);
}

// ---- Fan-out ------------------------------------------------------------------

class QaxFanOut : public ::testing::Test {
 protected:
  // The local session is made before the proxy, and the window chain test relies on that order.
  // The proxy gets -1 for both descriptors and so has no link.
  void SetUp() override {
    g_calls.clear();
    local = new_local();
    proxy = QAX_CreateProxySession(nullptr, -1, -1, 0);
    ASSERT_GE(local, 0);
    ASSERT_GE(proxy, 0);
  }
  // The local session stays in the table, so its slots must be cleared; otherwise later fan-outs
  // would still reach the recorders through it.
  void TearDown() override {
    QAX_SessionClearCallbacks(QAX_SessionFind(local));
    QAX_SessionRemove(proxy);
  }
  int local = -1;
  int proxy = -1;
};

TEST_F(QaxFanOut, ProxySlotsAreNeverCalledByThisProcess) {
  // Both sessions get the same slots, so an entry under the proxy's key would show that its slot
  // was called here.
  for (int key : {local, proxy}) {
    QAX_RegDelvar(key, on_delvar);
    QAX_RegExitDone(key, on_exit_done);
    QAX_ToutPush(key, on_tout);
  }
  registered(JIX_UicbRegDelvar)("A");
  registered(JIX_UicbRegExitDone)(3);
  qaxPrint("hi");
  const std::string k = std::to_string(local);
  EXPECT_EQ(g_calls, (std::vector<std::string>{k + ":delvar:A", k + ":exit:3", k + ":tout:hi:2"}));
}

TEST_F(QaxFanOut, AResetIsRefusedByTheFirstSlotThatSaysNo) {
  EXPECT_EQ(registered(JIX_UicbRegResetSessionDialog)(), 1) << "no slot: the reset proceeds";
  int second = new_local();
  QAX_RegResetSessionConfirm(local, confirm_yes);
  // The local session says yes and the second no: one refusal outweighs a consent, and the answer
  // becomes 1 again once the refusing slot is taken out.
  QAX_RegResetSessionConfirm(second, confirm_no);
  EXPECT_EQ(registered(JIX_UicbRegResetSessionDialog)(), 0);
  EXPECT_EQ(g_calls.size(), 2u) << "both were asked";
  QAX_RegResetSessionConfirm(second, nullptr);
  EXPECT_EQ(registered(JIX_UicbRegResetSessionDialog)(), 1);
}

TEST_F(QaxFanOut, AnEmptyPathChangeArrivesAsNull) {
  QAX_RegPathChange(local, on_path);
  QAX_RegPromptChange(local, on_path);
  char text[] = "/a:/b";
  JIX_STRING full{};
  full.slen = 5;
  full.s = text;
  // Zero-initialised, so both the length and the text pointer are empty. The path and prompt slots
  // share one recorder, hence the two equal entries at the end.
  JIX_STRING empty{};
  registered(JIX_UicbRegPathChange)(&full);
  registered(JIX_UicbRegPathChange)(&empty);
  registered(JIX_UicbRegPromptChange)(&empty);
  const std::string k = std::to_string(local);
  EXPECT_EQ(g_calls, (std::vector<std::string>{k + ":path:/a:/b", k + ":path:NULL", k + ":path:NULL"}));
}

TEST_F(QaxFanOut, ShowBreakpointFromTheClientsOwnUpdateIsNotEchoed) {
  QAX_RegShowBreakpoint(local, on_bp);
  QAX_ToutPush(local, on_tout);
  QAX_COMMAND *c = QAX_CommandCreate(0);
  QAX_BREAKPOINT bp{};
  char file[] = "f.pro";
  bp.file = file;
  QAX_CommandInitUpdateBreakpoint(c, 0, &bp);
  // The hook looks at the command now being run. While that is a breakpoint update, it traces
  // instead of calling the slot, which is why the debug bit is set and an output slot registered.
  qaxSetCurrentCommand(c);
  const int saved = qaxDebug;
  qaxDebug = 1;
  registered(JIX_UicbRegShowBreakpoint)("f.pro", 3, 1);
  qaxDebug = saved;
  const std::string trace = "ShowBreakpoint: change originated with client so doing nothing.";
  const std::string k = std::to_string(local);
  // The trace goes with its own length, not its buffer's.
  EXPECT_EQ(g_calls, (std::vector<std::string>{k + ":tout:" + trace + ":" + std::to_string(trace.size())}));
  QAX_CommandFree(c);
  // Freeing the command must also clear it as the current one, or the next hook call would look at
  // freed memory.
  EXPECT_EQ(qaxCurrentCommand(), nullptr);
  // Without such a command the slot is called.
  g_calls.clear();
  registered(JIX_UicbRegShowBreakpoint)("g.pro", 4, 2);
  EXPECT_EQ(g_calls, (std::vector<std::string>{k + ":bp:g.pro:4:2"}));
}

TEST_F(QaxFanOut, TracesNeedTheDebugBit) {
  QAX_ToutPush(local, on_tout);
  const int saved = qaxDebug;
  qaxDebug = 0;
  qaxTrace("invisible");
  qaxDebug = 1;
  qaxTrace("seen %d", 7);
  qaxDebug = saved;
  EXPECT_EQ(g_calls, (std::vector<std::string>{std::to_string(local) + ":tout:seen 7:6"}));
}

TEST_F(QaxFanOut, ResetDoneIsFollowedByAnEmptyPosition) {
  QAX_RegResetSessionDone(local, on_reset_done);
  QAX_RegDebugSend(local, on_debug_send);
  QAX_RegDebugSend(proxy, on_debug_send);
  registered(JIX_UicbRegResetSessionDone)();
  const std::string k = std::to_string(local);
  EXPECT_EQ(g_calls, (std::vector<std::string>{k + ":reset-done", k + ":debug:NULL:0:NULL"}));
}

TEST_F(QaxFanOut, AppWindowIsChainedOverEverySession) {
  // Proxies take part in this chain.
  QAX_RegGetAppWindow(local, window_plus_one);
  QAX_RegGetAppWindow(proxy, window_plus_one);
  // The chain starts from null: the local slot logs 0 and returns 1, then the proxy's logs 1 and
  // returns 2.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(registered(JIX_UicbRegGetAppWindow)()), 2u);
  const std::string k = std::to_string(local), p = std::to_string(proxy);
  EXPECT_EQ(g_calls, (std::vector<std::string>{k + ":window:0", p + ":window:1"}));
  g_calls.clear();
  registered(JIX_UicbRegSetForegroundWindow)(reinterpret_cast<void *>(7));
  EXPECT_EQ(g_calls.size(), 2u) << "the foreground hook asks the same chain";
}

TEST_F(QaxFanOut, KeyboardAdapterGivesTheFirstKey) {
  QAX_RegGetKbrd(local, on_kbrd);
  EXPECT_EQ(registered(JIX_UicbRegGetKbrd)(1, 0), 'q');
  QAX_RegGetKbrd(local, nullptr);
  EXPECT_EQ(registered(JIX_UicbRegGetKbrd)(1, 0), 0);
}

TEST_F(QaxFanOut, OperationsOnSessionsWithEmptyEntries) {
  // A proxy without a link answers its requests at once with the empty
  // result.
  EXPECT_EQ(QAX_IsQueueEmpty(proxy), 0);
  EXPECT_EQ(QAX_GetVar(proxy, "X"), nullptr);
  // Starts at a value other than zero, so the check proves that the call writes the count even
  // when it returns no lines.
  int count = 5;
  EXPECT_EQ(QAX_GetRecallHistory(proxy, &count), nullptr);
  EXPECT_EQ(count, 0);
  // Detach on a LOCAL session does nothing.
  const int before = QAX_SessionCount();
  QAX_DetachRemoteClient(local);
  EXPECT_EQ(QAX_SessionCount(), before);
  EXPECT_TRUE(QAX_SessionIsLocal(local));
}

// ---- Local stop ---------------------------------------------------------------

TEST(QaxStop, OnlyExitRemainsAndLaterPutsReturnAtOnce) {
  int key = new_local();
  ASSERT_GE(key, 0);
  // The queue is read directly and without a lock, which works because nothing in this test takes
  // commands from it.
  QAX_QUEUE *q = qaxLocalQueue.load();
  QAX_ExecuteString(key, "a = 1", 0);
  QAX_ExecuteString(key, "b = 2", 0);
  QAX_Stop(key);
  ASSERT_NE(q->head, nullptr);
  EXPECT_EQ(q->head, q->tail) << "only one command is left";
  EXPECT_EQ(q->head->type, static_cast<uint32_t>(QAX_CT_EXECUTE));
  EXPECT_STREQ(q->head->w1.text, "exit");
  EXPECT_TRUE(q->head->flags & QAX_CF_HIDDEN);
  // Synchronous callers are not kept waiting.
  EXPECT_EQ(QAX_GetVar(key, "A"), nullptr);
  QAX_ExecuteString(key, "c = 3", QAX_CF_SYNC);
  int count = -1;
  EXPECT_EQ(QAX_GetRecallHistory(key, &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(q->head, q->tail);
  // The stop stays in force for the process: a later test that queues local commands would find
  // them dropped.
  QAX_Stop(key);  // once per process
  EXPECT_EQ(q->head, q->tail);
}

}  // namespace
