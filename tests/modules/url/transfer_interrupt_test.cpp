// The interrupt key during a transfer that never ends: the jix program on a
// pseudo-terminal asks a server that takes the connection and the request
// and never answers. Ctrl+C cancels the transfer with the text a status
// function's cancel gives, long before the transfer's time-out, and the
// session goes on at its prompt.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/pty.hpp"
#include "support/own_process.hpp"

namespace {

// Listens on 127.0.0.1 at a free port; takes each connection, reads what
// comes and never writes.
class SilentServer {
 public:
  SilentServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr *>(&at), size) != 0 ||
        listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr *>(&at), &size) != 0)
      return;
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~SilentServer() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (thread_.joinable()) thread_.join();
    for (int c : connections_) close(c);
  }
  int port() const { return port_; }
  // Requests whose first bytes have come.
  int requests() const { return requests_.load(); }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const int c = accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      connections_.push_back(c);
      char buf[4096];
      pollfd q{c, POLLIN, 0};
      if (poll(&q, 1, 10000) > 0 && read(c, buf, sizeof buf) > 0) ++requests_;
    }
  }
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::vector<int> connections_;
};

TEST(TransferInterrupt, InterruptKeyCancelsATransferThatNeverEnds) {
  SilentServer server;
  ASSERT_GT(server.port(), 0);
  const std::string port = std::to_string(server.port());
  const std::string url = "http://127.0.0.1:" + port + "/never";
  const std::string dir = testing::TempDir();
  const struct {
    std::string statement, routine;
  } cases[] = {
      {"o = obj_new('JIXnetURL') & r = o->get(filename='" + dir + "/never.out', url='" + url + "')",
       "JIXNETURL::GET"},
      {"o = obj_new('JIXnetURL') & o->delete, url='" + url + "'", "JIXNETURL::DELETE"},
      {"w = obj_new('JIXnetOGCWMS', url_hostname='127.0.0.1', url_port='" + port +
           "', url_path='wms', capabilities_filename='" + dir + "/never_wms') & n = w->getcapabilities()",
       "JIXNETOGCWMS::GETCAPABILITIES"},
      {"w = obj_new('JIXnetOGCWCS', url_hostname='127.0.0.1', url_port='" + port +
           "', url_path='wcs', capabilities_filename='" + dir + "/never_wcs') & n = w->getcapabilities()",
       "JIXNETOGCWCS::GETCAPABILITIES"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.routine);
    jixtest::ProgramOnPty jix({JIX_TEST_PROGRAM, "-quiet"});
    if (!jix.started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
    const int before = server.requests();
    ASSERT_TRUE(jix.wait_for("JIX> ")) << jix.report();
    // The marker is joined when printed, so that the echo never matches.
    jix.send(c.statement + " & print, 'not' + ' reached'\n");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.requests() == before && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GT(server.requests(), before) << "the request never came" << jix.report();
    // The transfer now waits for an answer that never comes (its time-out
    // is 1800 s).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto pressed = std::chrono::steady_clock::now();
    jix.send("\x03");
    EXPECT_TRUE(jix.wait_for_joined(c.routine + ": CCurlException: Cancel request detected...Operation canceled.."))
        << jix.report();
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(10));
    EXPECT_TRUE(jix.wait_for("JIX> ")) << jix.report();
    jix.send("print, 6 * 7\n");
    EXPECT_TRUE(jix.wait_for("      42")) << jix.report();
    EXPECT_EQ(jix.output().find("not reached"), std::string::npos) << jix.report();
    jix.send("exit\n");
    EXPECT_EQ(jix.wait_exit(), 0) << jix.report();
  }
}

}  // namespace
