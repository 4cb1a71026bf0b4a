// The readers of an out-of-process session record on pipes the test owns:
// a stand-in client library reads response codes from one pipe and the
// output reader reads the "server's" standard output from another. Covers
// the line rule of the output reader, the wait for delivered output, the
// hand-over to an issuer, stopping a reader blocked in a read or parked on
// an issuer, and a broken response pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bml_access.hpp"
#include "bml_viz_session.hpp"

namespace {

// The stand-in's state: one response pipe (the test writes code bytes into
// it), the statements "sent", and the delivered output.
struct Fake {
  int response[2] = {-1, -1};
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> statements;
  std::vector<std::pair<std::string, std::string>> output;  // session, text
  int bodies_read = 0;
  int until_calls = 0;
  int reads_begun = 0;  // reads of a code begun (the reader blocks in them)
};
Fake *g_fake = nullptr;

int fake_code(JIX_VIZ_HANDLE *, int, int *code, JIX_VIZ_ERROR *err) {
  {
    std::lock_guard<std::mutex> g(g_fake->lock);
    ++g_fake->reads_begun;
  }
  g_fake->changed.notify_all();
  unsigned char c = 0;
  if (::read(g_fake->response[0], &c, 1) != 1) {
    if (err) err->code = JIX_VIZ_ERR_EOF;
    return 0;
  }
  *code = c;
  return 1;
}
int fake_body(JIX_VIZ_HANDLE *, int code, JIX_VIZ_RESPONSE_BODY *body, JIX_VIZ_ERROR *) {
  std::lock_guard<std::mutex> g(g_fake->lock);
  ++g_fake->bodies_read;
  if (code == JIX_VIZ_RESP_READY && body) std::memset(&body->ready, 0, sizeof body->ready);
  return 1;
}
int fake_until(JIX_VIZ_HANDLE *h, int awaited, JIX_VIZ_RESPONSE_BODY *body, JIX_VIZ_ERROR *err) {
  {
    std::lock_guard<std::mutex> g(g_fake->lock);
    ++g_fake->until_calls;
  }
  for (;;) {
    int code = 0;
    if (!fake_code(h, 0, &code, err) || !fake_body(h, code, body, err)) return 0;
    if (code == awaited) return 1;
  }
}
// Sending the statement makes the "server" answer it with a response 4.
int fake_stmt(JIX_VIZ_HANDLE *, const char *statement, JIX_VIZ_ERROR *) {
  {
    std::lock_guard<std::mutex> g(g_fake->lock);
    g_fake->statements.emplace_back(statement);
  }
  const unsigned char ready = JIX_VIZ_RESP_READY;
  return ::write(g_fake->response[1], &ready, 1) == 1;
}
int fake_plain(JIX_VIZ_HANDLE *, JIX_VIZ_ERROR *) { return 1; }

void on_output(const char *session, const char *text) {
  std::lock_guard<std::mutex> g(g_fake->lock);
  g_fake->output.emplace_back(session ? session : "", text);
  g_fake->changed.notify_all();
}

// An owner that does what the access object does with a broken pipe.
struct Owner : bml::VizSessionOwner {
  bml::CBmlVizSession *record = nullptr;
  std::atomic<int> fetches{0}, broken{0}, unsolicited{0};
  std::mutex lock;
  std::condition_variable arrived;
  int32_t ErrorFetchHook() override { return ++fetches, 0; }
  int32_t BrokenPipeHook(const char *) override { return ++broken, -1; }
  void UnsolicitedResponseHook() override {
    {
      std::lock_guard<std::mutex> g(lock);
      ++unsolicited;
    }
    arrived.notify_all();
    if (record->last_code == bml::kBrokenPipeMarker) record->response_ready_signal.Signal();
  }
  void wait_unsolicited(int n) {
    std::unique_lock<std::mutex> g(lock);
    arrived.wait(g, [&] { return unsolicited >= n; });
  }
};

class Readers : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fake = &fake_;
    ASSERT_EQ(::pipe(fake_.response), 0);
    ASSERT_EQ(::pipe(out_), 0);
    ASSERT_EQ(bml::output_registry().Register(&on_output), 1);
    record_ = std::make_unique<bml::CBmlVizSession>(0);
    record_->routines.GetResponseCode = &fake_code;
    record_->routines.GetResponseBody = &fake_body;
    record_->routines.ProcessResponseUntil = &fake_until;
    record_->routines.CmdJIXStmtNoSave = &fake_stmt;
    record_->routines.CmdClearErrorState = &fake_plain;
    record_->routines.CmdJIXStmtResponseErrstate = &fake_plain;
    record_->routines.AnswerJIXInitFailure = &fake_plain;
    record_->handle = reinterpret_cast<JIX_VIZ_HANDLE *>(&fake_);  // never looked into
    record_->stdout_pipe = out_[0];
    owner_.record = record_.get();
    record_->SetOwner(&owner_);
    ASSERT_EQ(record_->StartReaders("reader_session", true), 1);
  }
  void TearDown() override {
    record_.reset();  // stops and waits for both readers
    bml::output_registry().Unregister();
    for (int fd : {fake_.response[0], fake_.response[1], out_[0], out_[1]})
      if (fd >= 0) ::close(fd);
    g_fake = nullptr;
  }
  void write_out(const std::string &s) {
    ASSERT_EQ(::write(out_[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  void send_code(unsigned char code) { ASSERT_EQ(::write(fake_.response[1], &code, 1), 1); }
  // Waits until the output holds n deliveries.
  std::vector<std::string> wait_output(size_t n) {
    std::unique_lock<std::mutex> g(fake_.lock);
    fake_.changed.wait(g, [&] { return fake_.output.size() >= n; });
    std::vector<std::string> texts;
    for (auto &[session, text] : fake_.output) {
      EXPECT_EQ(session, "reader_session");
      texts.push_back(text);
    }
    return texts;
  }
  Fake fake_;
  int out_[2] = {-1, -1};
  Owner owner_;
  std::unique_ptr<bml::CBmlVizSession> record_;
};

TEST_F(Readers, CompleteLinesGoFirstAndAnUnfinishedLineWaitsForItsEnd) {
  write_out("a\nb");
  EXPECT_EQ(wait_output(1), std::vector<std::string>({"a\n"}));
  write_out("c\n");
  EXPECT_EQ(wait_output(2), std::vector<std::string>({"a\n", "bc\n"}));
  // A read without any line end is delivered at once, whole.
  write_out("no line end");
  EXPECT_EQ(wait_output(3).back(), "no line end");
}

TEST_F(Readers, ACommandReturnsOnlyAfterItsOutputIsDelivered) {
  // Far more than a pipe holds: written on a thread, all in the pipe or
  // read by the time the writer ends, as a server's output is before its
  // response 4.
  std::string expected;
  std::thread writer([&] {
    for (int i = 1; i <= 20000; ++i) {
      const std::string line = std::to_string(i) + "\n";
      expected += line;
      write_out(line);
    }
  });
  writer.join();
  record_->last_code = JIX_VIZ_RESP_READY;
  record_->body->ready.out_written = 1;
  record_->WaitOutputDelivered();
  std::string got;
  {
    std::lock_guard<std::mutex> g(fake_.lock);
    for (auto &e : fake_.output) got += e.second;
  }
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "in order, nothing lost";
}

TEST_F(Readers, AResponseIsHandedToTheWaitingIssuer) {
  record_->waiter = 1;
  send_code(JIX_VIZ_RESP_READY);
  ASSERT_EQ(record_->response_ready_signal.Wait(bml::kInfinite), 1u);
  EXPECT_EQ(record_->last_code.load(), static_cast<uint32_t>(JIX_VIZ_RESP_READY));
  EXPECT_EQ(owner_.unsolicited.load(), 0);
  // Stopping a reader parked on the issuer: it is released, returns, and
  // the stop statement's answer is read here.
  record_->StopReaders();
  EXPECT_TRUE(record_->response_thread.IsFinished());
  EXPECT_TRUE(record_->output_thread.IsFinished());
  EXPECT_EQ(fake_.statements, std::vector<std::string>({"print, '' "}));
  EXPECT_EQ(fake_.until_calls, 1);
}

TEST_F(Readers, StoppingAReaderBlockedInItsReadSendsOneStatement) {
  {
    // The reader is in its read before the stop comes.
    std::unique_lock<std::mutex> g(fake_.lock);
    ASSERT_TRUE(fake_.changed.wait_for(g, std::chrono::seconds(60), [&] { return fake_.reads_begun > 0; }));
  }
  record_->StopReaders();
  EXPECT_TRUE(record_->response_thread.IsFinished());
  EXPECT_EQ(fake_.statements, std::vector<std::string>({"print, '' "}));
  // The reader read the answer's code and left its body: read here, so the
  // pipe is in step.
  EXPECT_EQ(fake_.bodies_read, 1);
  EXPECT_EQ(fake_.until_calls, 0);
  record_->StopReaders();
  EXPECT_EQ(fake_.statements.size(), 1u) << "a stopped record stops once";
}

TEST_F(Readers, UnsolicitedResponsesGoToTheOwner) {
  send_code(JIX_VIZ_RESP_NOTIFY);
  send_code(JIX_VIZ_RESP_NOTIFY);
  owner_.wait_unsolicited(2);
  EXPECT_EQ(fake_.bodies_read, 2);
  record_->waiter = 1;
  send_code(JIX_VIZ_RESP_READY);
  ASSERT_EQ(record_->response_ready_signal.Wait(bml::kInfinite), 1u);
  EXPECT_EQ(owner_.unsolicited.load(), 2) << "the issuer's response is not the owner's";
  EXPECT_EQ(record_->last_code.load(), static_cast<uint32_t>(JIX_VIZ_RESP_READY));
  record_->waiter = 0;
  record_->reader_go_signal.Signal();
}

TEST_F(Readers, ABrokenResponsePipeWakesTheWaitingIssuer) {
  record_->waiter = 1;
  ::close(fake_.response[1]);
  fake_.response[1] = -1;
  ASSERT_EQ(record_->response_ready_signal.Wait(bml::kInfinite), 1u);
  EXPECT_TRUE(record_->Dead());
  EXPECT_EQ(record_->last_code.load(), bml::kBrokenPipeMarker);
  EXPECT_EQ(owner_.broken.load(), 1);
  EXPECT_EQ(record_->viz_error.code, JIX_VIZ_ERR_EOF) << "the reason reaches the owner";
  record_->StopReaders();
  EXPECT_TRUE(fake_.statements.empty()) << "a dead record is not sent the stop statement";
}

TEST(ReaderStart, NoNameStartsNothing) {
  bml::CBmlVizSession record(0);
  EXPECT_EQ(record.StartReaders("", true), 0);
  EXPECT_EQ(record.StartReaders(nullptr, true), 0);
  EXPECT_FALSE(record.response_thread.IsRunning());
}

}  // namespace
