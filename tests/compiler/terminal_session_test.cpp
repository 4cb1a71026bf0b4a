// The command line on a terminal: the real program runs on a pseudo-terminal
// and what it writes there is read back.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

// Runs the program on a terminal with the given input lines and returns all
// it wrote (the echo of the lines included) until it exits or 10 s pass;
// nothing when this machine gives no pseudo-terminal.
std::optional<std::string> terminal_session(const std::string &input) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execl(JIX_TEST_PROGRAM, "jix", "-quiet", static_cast<char *>(nullptr));
    _exit(127);
  }
  if (pid < 0) return std::nullopt;
  std::string out;
  const ssize_t written = write(master, input.data(), input.size());
  if (written != static_cast<ssize_t>(input.size())) out += "[short write]";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) pid = -1;
      if (pid < 0) break;
      continue;
    }
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(master);
  return out;
}

TEST(TerminalSession, PromptIsShownAndNothingIsLeftCheckedOut) {
  std::optional<std::string> session = terminal_session("x = 5\n!prompt = 'my> '\nprint, x * 2\nexit\n");
  if (!session) GTEST_SKIP() << "no pseudo-terminal on this machine";
  const std::string &out = *session;
  EXPECT_NE(out.find("JIX> "), std::string::npos) << out;
  EXPECT_NE(out.find("my> "), std::string::npos) << out;
  EXPECT_NE(out.find("      10"), std::string::npos) << out;
  // Reading !PROMPT for each prompt once left its temporary copy behind,
  // reported after every statement typed.
  EXPECT_EQ(out.find("still checked out"), std::string::npos) << out;
}

}  // namespace
