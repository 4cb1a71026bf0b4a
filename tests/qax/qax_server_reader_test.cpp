// The command reader of a server session in this process, fed raw bytes on
// its command pipe: unknown codes, hostile lengths and the end of the pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "jix_qax_int.hpp"
#include "jix_qax_pipe.h"

namespace {

using namespace std::chrono_literals;

struct Server {
  int cmd[2] = {-1, -1};
  int rsp[2] = {-1, -1};
  int key = -1;
  std::future<void> reader;

  Server() {
    key = QAX_CreateServerSession(cmd, rsp, 1);
    EXPECT_GE(key, 0);
    // The test writes the commands and closes their pipe end itself; the
    // session must not close that number a second time.
    if (QAX_SESSION *s = QAX_SessionFind(key)) s->cmdWrite = -1;
    reader = std::async(std::launch::async, [k = key] { QAX_Start(k); });
  }
  ~Server() {
    if (cmd[1] >= 0) ::close(cmd[1]);
    reader.wait();
    if (!detached) QAX_SessionRemove(key);
  }
  bool detached = false;
  Server(const Server &) = delete;
  Server &operator=(const Server &) = delete;
  bool ended(std::chrono::milliseconds within = 2000ms) {
    return reader.wait_for(within) == std::future_status::ready;
  }
};

TEST(QaxServerReader, UnknownCodeIsPrintedAndTheNextOneRead) {
  Server s;
  testing::internal::CaptureStdout();
  QAX_PipeWriteInt(s.cmd[1], 99);
  QAX_PipeWriteInt(s.cmd[1], QAX_CMD_IS_QUEUE_EMPTY);
  QAX_PipeWriteToken(s.cmd[1], 0x1234);
  int32_t code = 0;
  JIX_ULONG64 token = 0;
  int32_t empty = -1;
  ASSERT_GE(QAX_PipeReadInt(s.rsp[0], &code), 0);
  EXPECT_EQ(code, QAX_RSP_SYNC_RETURN_IS_QUEUE_EMPTY);
  ASSERT_GE(QAX_PipeReadToken(s.rsp[0], &token), 0);
  EXPECT_EQ(token, 0x1234u);
  ASSERT_GE(QAX_PipeReadInt(s.rsp[0], &empty), 0);
  EXPECT_NE(empty, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Unknown command type: 99\n"), std::string::npos) << out;
}

TEST(QaxServerReader, ClosingTheCommandPipeEndsTheReader) {
  Server s;
  ::close(s.cmd[1]);
  s.cmd[1] = -1;
  EXPECT_TRUE(s.ended());
}

// Each hostile message ends the reader without allocating for it.
TEST(QaxServerReader, HostileInputEndsTheReader) {
  struct Case {
    const char *what;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"string length 0x7FFFFFFF",
       {QAX_CMD_EXECUTE, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"string length below -1",
       {QAX_CMD_VAR_UPDATE_VALUE, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
      {"truncated message", {QAX_CMD_SET_TTY_SIZE, 0, 0, 0, 1, 0}},
  };
  for (const Case &c : cases) {
    Server s;
    ASSERT_EQ(::write(s.cmd[1], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    if (std::string(c.what) == "truncated message") {
      ::close(s.cmd[1]);
      s.cmd[1] = -1;
    }
    EXPECT_TRUE(s.ended()) << c.what;
  }
}

// An answer with no question waiting is read and dropped; the stream stays
// in step.
TEST(QaxServerReader, AnswersWithoutAQuestionAreConsumed) {
  Server s;
  QAX_PipeWriteInt(s.cmd[1], QAX_CMD_ANSWER_READ_LINE);
  QAX_PipeWriteString(s.cmd[1], "a line nobody asked for");
  QAX_PipeWriteInt(s.cmd[1], QAX_CMD_ANSWER_GET_KBRD);
  QAX_PipeWriteText(s.cmd[1], "k");
  QAX_PipeWriteInt(s.cmd[1], QAX_CMD_IS_QUEUE_EMPTY);
  QAX_PipeWriteToken(s.cmd[1], 7);
  int32_t code = 0;
  ASSERT_GE(QAX_PipeReadInt(s.rsp[0], &code), 0);
  EXPECT_EQ(code, QAX_RSP_SYNC_RETURN_IS_QUEUE_EMPTY);
}

std::atomic<int> g_disconnected{0};
void on_disconnect(int, int pid) { g_disconnected = pid; }

// DETACH removes only the client's own session; the other keeps working and
// hears which process left.
TEST(QaxServerReader, DetachOfOneClientLeavesTheOther) {
  Server a, b;
  QAX_RegClientDisconnect(b.key, on_disconnect);
  const int key_a = a.key;
  QAX_PipeWriteInt(a.cmd[1], QAX_CMD_DETACH);
  QAX_PipeWriteIntPair(a.cmd[1], 4321, 1);
  EXPECT_TRUE(a.ended());
  a.detached = true;
  EXPECT_EQ(QAX_SessionFind(key_a), nullptr);
  EXPECT_EQ(g_disconnected.load(), 4321);
  QAX_PipeWriteInt(b.cmd[1], QAX_CMD_IS_QUEUE_EMPTY);
  QAX_PipeWriteToken(b.cmd[1], 9);
  int32_t code = 0;
  ASSERT_GE(QAX_PipeReadInt(b.rsp[0], &code), 0);
  EXPECT_EQ(code, QAX_RSP_SYNC_RETURN_IS_QUEUE_EMPTY);
}

}  // namespace
