// The server's command handle is closed exactly once. A reader worker that
// fails in the middle of a payload closes the handle; the reader must then
// end without reading or closing that number again, since by then it may
// name another descriptor. This program replaces close() to count closes
// and to reuse the number at once, as another thread of the host would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <vector>

#include "jix_qax_int.hpp"
#include "jix_qax_pipe.h"

namespace {

std::atomic<int> g_watched{-1};  // the number under watch
std::atomic<int> g_closes{0};    // closes of that number
std::atomic<int> g_planted{-1};  // the descriptor that took the number over

int real_close(int fd) { return static_cast<int>(::syscall(SYS_close, fd)); }

// Reuses a just-closed number for a pipe whose writer is gone, so that a
// read of it gives the end of the pipe instead of blocking.
void plant(int fd) {
  int p[2];
  if (::pipe(p) != 0) return;
  real_close(p[1]);
  if (p[0] != fd) {
    ::dup2(p[0], fd);
    real_close(p[0]);
  }
  g_planted = fd;
}

}  // namespace

extern "C" int close(int fd) {
  const int w = g_watched.load();
  if (w < 0 || fd != w) return real_close(fd);
  const int r = real_close(fd);
  if (g_closes.fetch_add(1) == 0) plant(fd);
  return r;
}

namespace {

using namespace std::chrono_literals;

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

struct Case {
  const char *what;
  std::vector<unsigned char> bytes;
  bool end_of_pipe;  // the writer closes after the bytes (a truncated payload)
};

TEST(QaxReaderEnd, AWorkerFailingMidPayloadLeavesTheHandleClosedOnce) {
  const Case cases[] = {
      {"GET_VAR with a string length of 0x7FFFFFFF",
       {QAX_CMD_GET_VAR, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},
       false},
      {"EXECUTE_SYNC with a string length below -1",
       {QAX_CMD_EXECUTE_SYNC, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF},
       false},
      {"GET_RECALL_HISTORY cut after the ids",
       {QAX_CMD_GET_RECALL_HISTORY, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 9},
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int cmd[2] = {-1, -1}, rsp[2] = {-1, -1};
    const int key = QAX_CreateServerSession(cmd, rsp, 1);
    ASSERT_GE(key, 0);
    g_closes = 0;
    g_planted = -1;
    g_watched = cmd[0];
    auto reader = std::async(std::launch::async, [key] { QAX_Start(key); });
    ASSERT_EQ(::write(cmd[1], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    if (c.end_of_pipe) {
      QAX_SessionFind(key)->cmdWrite = -1;
      real_close(cmd[1]);
    }
    ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
    const int watched = g_watched.exchange(-1);
    EXPECT_EQ(g_closes.load(), 1);
    ASSERT_EQ(g_planted.load(), watched);
    EXPECT_TRUE(is_open(watched)) << "the reader closed a descriptor that reused its number";
    // The session no longer holds the handle, so removing it leaves the
    // number alone too.
    QAX_SESSION *s = QAX_SessionFind(key);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->input, -1);
    EXPECT_EQ(s->cmdRead, -1);
    QAX_SessionRemove(key);
    EXPECT_TRUE(is_open(watched));
    real_close(watched);
  }
}

// A worker that reads its payload whole hands the handle back: the reader
// goes on with the next command on the same handle.
TEST(QaxReaderEnd, AWorkerReadingItsPayloadWholeKeepsTheHandle) {
  int cmd[2] = {-1, -1}, rsp[2] = {-1, -1};
  const int key = QAX_CreateServerSession(cmd, rsp, 1);
  ASSERT_GE(key, 0);
  auto reader = std::async(std::launch::async, [key] { QAX_Start(key); });
  QAX_PipeWriteInt(cmd[1], QAX_CMD_GET_RECALL_HISTORY);
  QAX_PipeWriteIntPair(cmd[1], 1, 2);
  QAX_PipeWriteToken(cmd[1], 11);
  QAX_PipeWriteInt(cmd[1], QAX_CMD_IS_QUEUE_EMPTY);
  QAX_PipeWriteToken(cmd[1], 12);
  // Both replies come, in either order: the recall reply from the worker,
  // the queue reply from the reader that went on.
  std::vector<JIX_ULONG64> tokens;
  for (int i = 0; i < 2; ++i) {
    int32_t code = 0, value = 0;
    JIX_ULONG64 token = 0;
    ASSERT_GE(QAX_PipeReadInt(rsp[0], &code), 0);
    ASSERT_GE(QAX_PipeReadToken(rsp[0], &token), 0);
    ASSERT_GE(QAX_PipeReadInt(rsp[0], &value), 0);
    tokens.push_back(token);
    if (code == QAX_RSP_SYNC_RETURN_RECALL_HISTORY)
      EXPECT_EQ(value, 0);
    else
      EXPECT_EQ(code, QAX_RSP_SYNC_RETURN_IS_QUEUE_EMPTY);
  }
  EXPECT_NE(std::find(tokens.begin(), tokens.end(), 11u), tokens.end());
  EXPECT_NE(std::find(tokens.begin(), tokens.end(), 12u), tokens.end());
  QAX_SessionFind(key)->cmdWrite = -1;
  ::close(cmd[1]);
  ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
  QAX_SessionRemove(key);
}

}  // namespace
