// Routing of output and notifications to the clients' callbacks, the monitor
// copy of the output, cursors, and the trace.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bml.hpp"
#include "bml_access.hpp"
#include "jix_bml.h"

namespace {

using namespace std::chrono_literals;

// Records what the bridge delivers to its clients and compares it with what was printed or
// notified. The output callbacks append cookie and text to two lists under g_lock, while the
// monitor's copy is read from a datagram socket bound here. The fixture empties both lists and
// opens one in-process session for each of its tests. Output reaches the callbacks only while a
// transaction holds the session, so most tests put their print statements between BeginTransaction
// and EndTransaction. Notifications go to a separate list, and the last two tests check helper
// functions without a session.
std::mutex g_lock;
std::vector<std::pair<int32_t, std::string>> g_out_a, g_out_b;

void out_a(int32_t cookie, const char *text) {
  std::lock_guard<std::mutex> g(g_lock);
  g_out_a.emplace_back(cookie, text);
}
void out_b(int32_t cookie, const char *text) {
  std::lock_guard<std::mutex> g(g_lock);
  g_out_b.emplace_back(cookie, text);
}

// Joins the texts in order of arrival with nothing between them, so a comparison does not depend
// on how many calls delivered the output.
std::string joined(const std::vector<std::pair<int32_t, std::string>> &v) {
  std::string s;
  for (auto &e : v) s += e.second;
  return s;
}

// Binds the monitor listener's abstract socket.
int bind_monitor() {
  // The name is in Linux's abstract namespace: the zeroed address leaves sun_path[0] at 0 and the
  // name starts at byte 1. No file is left behind, and the name is free again once the socket is
  // closed.
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  static const char kName[] = "__VIZMonListener__";
  std::memcpy(addr.sun_path + 1, kName, sizeof kName - 1);
  // An abstract name is as long as the length says, so the terminating zero must not be counted: 2
  // bytes of family, the leading zero and 18 characters give 21.
  const socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + sizeof kName - 1);
  // Another test process may hold the name for a moment (a few seconds on a
  // loaded machine).
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (::bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0) {
    if (std::chrono::steady_clock::now() >= end) {
      ::close(fd);
      return -1;
    }
    std::this_thread::sleep_for(20ms);
  }
  // A text that never comes (a fault) ends the read.
  timeval tv{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// The next text of this process (other test processes may send too).
std::string read_monitor(int fd) {
  // Texts from the monitor begin with the sender's process identifier, as in "123: held"; it is
  // compared at position 0 only, and texts of other processes are dropped.
  const std::string mine = std::to_string(::getpid()) + ": ";
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf - 1, 0);
    // A timeout or an error gives the empty string, which fails the caller's comparison instead of
    // hanging the test. The timeout applies to each receive, so a foreign text starts it anew.
    if (n <= 0) return std::string();
    std::string got(buf, static_cast<size_t>(n));
    if (got.rfind(mine, 0) == 0) return got;
  }
}

class BmlCallback : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      // The lock is held only for the clearing: the output callbacks take the same non-recursive
      // mutex.
      std::lock_guard<std::mutex> g(g_lock);
      g_out_a.clear();
      g_out_b.clear();
    }
    cookie_ = JIX_BML_CreateJIXProcess(nullptr, nullptr);
    ASSERT_GT(cookie_, 0) << JIX_BML_GetLastError(nullptr);
  }
  void TearDown() override { JIX_BML_ReleaseWrapper(cookie_); }
  int32_t cookie_ = 0;
};

TEST_F(BmlCallback, OutputReachesOnlyTheHoldersCallbacksButAlwaysTheMonitor) {
  // The listener is bound before the first print, as a text sent without one is lost.
  const int mon = bind_monitor();
  ASSERT_GE(mon, 0);
  JIX_BML_RegisterOutputCallback(&out_a);
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, "print, 'nobody holds'"), 0);
  EXPECT_TRUE(g_out_a.empty()) << joined(g_out_a);
  const std::string first = read_monitor(mon);
  EXPECT_EQ(first, std::to_string(::getpid()) + ": nobody holds\n");

  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, "print, 'held'"), 0);
  ASSERT_EQ(JIX_BML_EndTransaction(cookie_), 0);
  ASSERT_FALSE(g_out_a.empty());
  EXPECT_EQ(g_out_a[0].first, cookie_);
  // The callback gets the text without its line end, whereas the monitor's copy below carries
  // "\n".
  EXPECT_EQ(joined(g_out_a), "held");
  EXPECT_EQ(read_monitor(mon), std::to_string(::getpid()) + ": held\n");
  ::close(mon);

  // The listener is gone: nothing breaks, and a new one gets the texts
  // that follow once it exists.
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, "print, 'lost'"), 0);
  const int again = bind_monitor();
  ASSERT_GE(again, 0);
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, "print, 'skipped'"), 0);
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, "print, 'found'"), 0);
  // The first text after a new listener appears may or may not arrive, so "skipped" is read past
  // if present; "found" has to arrive.
  std::string got = read_monitor(again);
  if (got.find("skipped") != std::string::npos) got = read_monitor(again);
  EXPECT_EQ(got, std::to_string(::getpid()) + ": found\n");
  ::close(again);
  JIX_BML_UnregisterOutputCallback(&out_a);
}

TEST_F(BmlCallback, RegistrationCounts) {
  JIX_BML_RegisterOutputCallback(&out_a);
  JIX_BML_RegisterOutputCallback(&out_a);
  JIX_BML_RegisterOutputCallback(&out_b);
  // Counts now stand at 2 - 1 = 1 for out_a and, after the next line, 1 - 1 = 0 for out_b.
  JIX_BML_UnregisterOutputCallback(&out_a);
  JIX_BML_UnregisterOutputCallback(&out_b);
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, "print, 'twice once'"), 0);
  ASSERT_EQ(JIX_BML_EndTransaction(cookie_), 0);
  EXPECT_EQ(joined(g_out_a), "twice once") << "registered twice, unregistered once: stays";
  EXPECT_TRUE(g_out_b.empty());
  JIX_BML_UnregisterOutputCallback(&out_a);
  // The empty text never reaches a callback.
  bml::output_registry().Call(static_cast<const char *>(nullptr), "");
  EXPECT_EQ(joined(g_out_a), "twice once");
}

TEST_F(BmlCallback, AFailedStartAndItsReleaseUndoTheRegistrationsOnce) {
  // A session name too long for a server: its start fails.
  const std::string name(200, 'e');
  // Repeated so that a start and release which together took back more than they had registered
  // would use up the in-process session's registration too.
  for (int k = 0; k < 3; ++k) {
    const int32_t named = JIX_BML_RegisterWrapper("X", 1, name.c_str());
    ASSERT_GT(named, 0) << JIX_BML_GetLastError(nullptr);
    EXPECT_NE(JIX_BML_StartJIXInstance(named), 0) << "no server for that name";
    EXPECT_EQ(JIX_BML_ReleaseWrapper(named), 0);
  }
  JIX_BML_RegisterOutputCallback(&out_a);
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, "print, 'still routed'"), 0);
  ASSERT_EQ(JIX_BML_EndTransaction(cookie_), 0);
  JIX_BML_UnregisterOutputCallback(&out_a);
  EXPECT_EQ(joined(g_out_a), "still routed") << "the in-process session keeps its registration";
}

TEST_F(BmlCallback, RegistrationDuringAFloodOfOutput) {
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  std::atomic<bool> stop{false};
  // Changes the list of callbacks over and over while the session's output is walking through it.
  std::thread churn([&] {
    while (!stop) {
      JIX_BML_RegisterOutputCallback(&out_b);
      JIX_BML_UnregisterOutputCallback(&out_b);
    }
  });
  JIX_BML_RegisterOutputCallback(&out_a);
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, "for i = 1, 2000 do print, i"), 0);
  stop = true;
  churn.join();
  JIX_BML_UnregisterOutputCallback(&out_a);
  ASSERT_EQ(JIX_BML_EndTransaction(cookie_), 0);
  std::lock_guard<std::mutex> g(g_lock);
  // Each of the 2000 prints makes at least one call; a callback lost through the churn would leave
  // fewer.
  EXPECT_GE(g_out_a.size(), 2000u);
}

// Holds both kinds of notification: IMS events under their event number, plain ones under 100.
std::vector<std::pair<int32_t, std::string>> g_ims;
void ims(int32_t cookie, int32_t event, int32_t argc, JIX_VARIABLE **argv) {
  // The string is taken by its stored length; any other argument list becomes "?", which matches
  // no expected entry.
  std::string arg = argc == 1 && argv[0]->type == JIX_TYP_STRING
                        ? std::string(argv[0]->value.str.s, static_cast<size_t>(argv[0]->value.str.slen))
                        : "?";
  g_ims.emplace_back(event, std::to_string(cookie) + ":" + arg);
}
int32_t notified(int32_t cookie, const char *a, const char *b) {
  g_ims.emplace_back(100, std::to_string(cookie) + ":" + a + "," + b);
  // The value must come back through Forward, which shows that the client's result is passed on.
  return 17;
}

TEST_F(BmlCallback, NotificationsAndCursors) {
  bml::CJixBml &b = bml::CJixBmlInstance();
  bml::WrapperRef w = b.Find(cookie_);
  // Set by hand so that notifications for heap identifier 12 find this wrapper.
  w->hvid = 12;
  g_ims.clear();
  JIX_BML_RegisterNotifyCallback(cookie_, &notified);
  // Reaches the wrapper through the process-wide registry, as the core's
  // bridge notification does.
  EXPECT_EQ(bml::notify_registry().Forward<int32_t>(0, static_cast<const char *>(nullptr), 12, "Hello", "World"),
            17);
  EXPECT_EQ(bml::notify_registry().Forward<int32_t>(0, static_cast<const char *>(nullptr), 13, "Hello", "World"), 0)
      << "no wrapper holds heap identifier 13";

  // Cursor names without the IMS cursor flag are kept but not shown.
  EXPECT_EQ(b.OnNotify(nullptr, 12, "setcurrentcursor", "SIZE_NS"), 0);
  EXPECT_EQ(w->cursor, 131072);
  EXPECT_EQ(b.OnNotify(nullptr, 12, "SetCurrentCursor", "NOT_A_CURSOR"), 0);
  // An unknown cursor name is no error: the call still gives 0 and the cursor becomes -1.
  EXPECT_EQ(w->cursor, -1);
  EXPECT_EQ(b.OnNotify(nullptr, 12, "SetCurrentCursor", "user:"), 0);
  EXPECT_EQ(w->cursor, 32);
  EXPECT_TRUE(g_ims.size() == 1 && g_ims[0].first == 100) << "only the plain notification reached the client";

  JIX_BML_RegisterIMSCallback(cookie_, &ims, JIX_BML_IMS_CURSOR);
  g_ims.clear();
  EXPECT_EQ(b.OnNotify(nullptr, 12, "SetCurrentCursor", "size_ns"), 0);
  ASSERT_EQ(g_ims.size(), 1u);
  // Event 2 carries the cursor name in capitals although it was sent in lower case.
  EXPECT_EQ(g_ims[0], std::make_pair(2, std::to_string(cookie_) + ":SIZE_NS"));
  // The end of the session: only wrappers asking for event 1.
  g_ims.clear();
  // A null session name means the in-process session, whose wrapper has so far asked for cursors
  // only.
  EXPECT_EQ(b.OnNotify(nullptr, 0, "VIZ_NOTIFY_EXIT", nullptr), 0);
  EXPECT_TRUE(g_ims.empty());
  JIX_BML_RegisterIMSCallback(cookie_, &ims, JIX_BML_IMS_SESSION_ENDED);
  const int32_t named = JIX_BML_RegisterWrapper("X", 1, "other");
  ASSERT_GT(named, 0);
  JIX_BML_RegisterIMSCallback(named, &ims, JIX_BML_IMS_SESSION_ENDED);
  // Both wrappers now ask for event 1, but only the in-process one is told, with an empty
  // argument.
  EXPECT_EQ(b.OnNotify(nullptr, 0, "viz_notify_exit", nullptr), 0);
  ASSERT_EQ(g_ims.size(), 1u);
  EXPECT_EQ(g_ims[0], std::make_pair(1, std::to_string(cookie_) + ":"));
  g_ims.clear();
  // The session name selects the other wrapper alone, and "OTHER" matches "other" because case is
  // ignored.
  EXPECT_EQ(b.OnNotify("OTHER", 0, "VIZ_NOTIFY_EXIT", "OTHER"), 0);
  ASSERT_EQ(g_ims.size(), 1u);
  EXPECT_EQ(g_ims[0], std::make_pair(1, std::to_string(named) + ":OTHER"));
  JIX_BML_ReleaseWrapper(named);
  JIX_BML_RegisterNotifyCallback(4242, &notified);
  // The registration returns no status here, so an unknown cookie shows only in the last error.
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Cookie does not map to any known wrapper objects.");
}

TEST(BmlNames, NamesEqualAndTypeTables) {
  struct Case {
    const char *a, *b;
    int ignore, equal;
  };
  // With ignore set to 1 case does not count. Two empty names are not equal, nor is a null name
  // equal to "a".
  const Case cases[] = {{"abc", "ABC", 1, 1}, {"abc", "ABC", 0, 0}, {"abc", "abcd", 1, 0},
                        {"", "", 1, 0},       {nullptr, "a", 1, 0}, {"USER:", "user:", 1, 1}};
  for (const Case &c : cases)
    EXPECT_EQ(bml::NamesEqual(c.a, c.b, c.ignore), c.equal) << (c.a ? c.a : "null") << " " << c.b;
  EXPECT_STREQ(bml::TypeCodeName(8), "JIX_TYP_STRUCT");
  EXPECT_STREQ(bml::TypeCodeName(16), "JIX_TYP_UNDEF");
  EXPECT_STREQ(bml::TypeDescription(13), "unsigned long");
  EXPECT_STREQ(bml::TypeDescription(-1), "unknown");
}

TEST(BmlTrace, LinesOfATextEachWithThePrefix) {
  testing::internal::CaptureStdout();
  bml::TraceText("[%s] ", "-", "one\r\n\r\ntwo\nthree");
  bml::TraceText("[%s] ", nullptr, "dropped");
  const std::string out = testing::internal::GetCapturedStdout();
  // Empty lines are dropped, "\r\n" and "\n" both end a line, and the unfinished "three" gets its
  // line end. The text with the null tag prints nothing.
  EXPECT_EQ(out, "[-] one\n[-] two\n[-] three\n");
}

}  // namespace
