// The server program driven through its raw pipes: the test is the client,
// writes exact octets on the command pipe and checks the octets that come
// back, including hostile input that must neither crash nor hang the
// server.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "await_output.hpp"
#include "support/process_usage.hpp"

extern char **environ;

namespace {

constexpr const char *kServer = JIX_TEST_BIN_DIR "/jix_opserver";
constexpr int kReadTimeoutMs = 20000;

// Host options: quiet, keep the working directory.
constexpr uint32_t kHostQuiet = 0x40;
constexpr uint32_t kHostKeepCwd = 0x400000;
constexpr uint32_t kClientPipes = 0x2 | 0x4;

struct ReadFailure {};

// One server started by the test, its pipes held at the client's ends.
class RawServer {
 public:
  // argc_override: number of arguments after the program (8 normally).
  explicit RawServer(int args = 8, const std::string &cwd = std::filesystem::current_path().string(),
                     pid_t client = getpid()) {
    // A write to a server that has ended fails (EPIPE), as the client
    // library's writes do, rather than ending the test.
    signal(SIGPIPE, SIG_IGN);
    int p[6][2];
    for (auto &fd : p) EXPECT_EQ(pipe2(fd, O_CLOEXEC), 0);
    // Server ends: cmd read, resp write, out write, err write, answer read, intr read.
    const int server_end[6] = {p[0][0], p[1][1], p[2][1], p[3][1], p[4][0], p[5][0]};
    cmd_ = p[0][1];
    resp_ = p[1][0];
    out_ = p[2][0];
    err_ = p[3][0];
    answer_ = p[4][1];
    intr_ = p[5][1];
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    for (int i = 0; i < 6; ++i) posix_spawn_file_actions_adddup2(&fa, server_end[i], 3 + i);
    posix_spawn_file_actions_addclosefrom_np(&fa, 9);
    std::vector<std::string> argv_text = {kServer, std::to_string(client), "3", "4", "5", "6", "7", "8", cwd};
    argv_text.resize(static_cast<size_t>(args) + 1);
    std::vector<char *> argv;
    for (auto &a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, kServer, &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    for (int fd : server_end) close(fd);
  }
  ~RawServer() {
    close_all();
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void close_all() {
    for (int *fd : {&cmd_, &resp_, &out_, &err_, &answer_, &intr_})
      if (*fd >= 0) {
        close(*fd);
        *fd = -1;
      }
  }
  void close_cmd() {
    close(cmd_);
    cmd_ = -1;
  }

  // ---- Writing ----
  void raw(const void *data, size_t n) {
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
      ssize_t w = write(cmd_, p, n);
      if (w <= 0) return;
      p += w;
      n -= static_cast<size_t>(w);
    }
  }
  void u8(unsigned v) {
    const unsigned char b = static_cast<unsigned char>(v);
    raw(&b, 1);
  }
  void u32(uint32_t v) { raw(&v, 4); }
  void u64(uint64_t v) { raw(&v, 8); }
  void str(const std::string &s) {
    u64(s.size());
    raw(s.data(), s.size());
  }
  void answer_raw(const void *data, size_t n) { (void)!write(answer_, data, n); }
  void interrupt(unsigned char b) { (void)!write(intr_, &b, 1); }

  // Command 1 with the given subscriptions; reads response 2 and checks
  // success.
  void init(const std::vector<int> &subs = {}, uint32_t flags = kClientPipes,
            uint32_t host = kHostQuiet | kHostKeepCwd) {
    u8(1);
    u32(flags);
    u32(host);
    u32(static_cast<uint32_t>(subs.size()));
    for (int s : subs) u8(static_cast<unsigned>(s));
    ASSERT_EQ(get_u8(), 2);
    get_u8();
    get_u8();
    ASSERT_EQ(get_u8(), 0) << "core initialisation failed";
    ASSERT_EQ(get_errstate(), 0);
  }

  // ---- Reading (with a time limit: a hang fails the test) ----
  void read_exact(int fd, void *buf, size_t n) {
    char *p = static_cast<char *>(buf);
    while (n > 0) {
      pollfd pfd{fd, POLLIN, 0};
      if (poll(&pfd, 1, kReadTimeoutMs) <= 0) throw ReadFailure{};
      ssize_t r = read(fd, p, n);
      if (r <= 0) throw ReadFailure{};
      p += r;
      n -= static_cast<size_t>(r);
    }
  }
  unsigned get_u8() {
    unsigned char b = 0;
    read_exact(resp_, &b, 1);
    return b;
  }
  int32_t get_i32() {
    int32_t v = 0;
    read_exact(resp_, &v, 4);
    return v;
  }
  int64_t get_i64() {
    int64_t v = 0;
    read_exact(resp_, &v, 8);
    return v;
  }
  std::string get_str() {
    uint64_t n = 0;
    read_exact(resp_, &n, 8);
    if (n > (1u << 24)) throw ReadFailure{};
    std::string s(n, '\0');
    if (n) read_exact(resp_, s.data(), n);
    return s;
  }
  // The code of an error state (kind and value read and checked as 0).
  int get_errstate() {
    const int code = static_cast<int>(get_u8());
    if (code != 0 && code != 1) {
      EXPECT_EQ(get_u8(), 0u);
      EXPECT_EQ(get_i32(), 0);
    }
    return code;
  }
  // Whether the response pipe ends without another octet.
  bool resp_at_eof() {
    pollfd pfd{resp_, POLLIN, 0};
    if (poll(&pfd, 1, kReadTimeoutMs) <= 0) return false;
    char c;
    return read(resp_, &c, 1) == 0;
  }
  std::string drain_out(int ms = 200) {
    std::string text;
    pollfd pfd{out_, POLLIN, 0};
    char buf[4096];
    while (poll(&pfd, 1, ms) > 0) {
      ssize_t r = read(out_, buf, sizeof buf);
      if (r <= 0) break;
      text.append(buf, static_cast<size_t>(r));
    }
    return text;
  }

  // Reads the standard output until it holds the text.
  bool await_out(const std::string &text) {
    std::string seen;
    return await_output(out_, seen, text);
  }

  // Response 4 of a statement; returns the exited byte.
  struct Ready {
    unsigned exited, out_written, err_written;
    std::string stamp;
    unsigned reported;
    int errstate;
  };
  Ready get_ready() {
    Ready r{};
    r.exited = get_u8();
    r.out_written = get_u8();
    r.err_written = get_u8();
    r.stamp = get_str();
    r.reported = get_u8();
    r.errstate = get_errstate();
    return r;
  }
  Ready stmt(const std::string &s, int code = 3) {
    u8(static_cast<unsigned>(code));
    str(s);
    EXPECT_EQ(get_u8(), 4u) << s;
    return get_ready();
  }

  // Waits for the process; its exit status, or -1 when it did not end
  // within the limit.
  int wait_exit(int limit_ms = 10000) {
    for (int waited = 0; waited < limit_ms; waited += 20) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  pid_t pid() const { return pid_; }

 private:
  int cmd_ = -1, resp_ = -1, out_ = -1, err_ = -1, answer_ = -1, intr_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// ---- Start-up and protocol errors -----------------------------------------

TEST(OpserverStart, SevenArgumentsEndAtOnceWritingNothing) {
  RawServer s(7);
  EXPECT_TRUE(s.resp_at_eof());
  EXPECT_EQ(s.wait_exit(), 1);
}

TEST(OpserverStart, FirstByteOtherThanInitIsAProtocolError) {
  RawServer s;
  s.u8(3);
  EXPECT_EQ(s.get_u8(), 1u);
  EXPECT_EQ(s.get_errstate(), 9);
  EXPECT_TRUE(s.resp_at_eof());
  EXPECT_EQ(s.wait_exit(), 1);
}

TEST(OpserverStart, UnknownCommandCodesAfterInitEndTheSession) {
  for (unsigned code : {0u, 1u, 19u, 200u}) {
    SCOPED_TRACE(code);
    RawServer s;
    s.init();
    s.u8(code);
    EXPECT_EQ(s.get_u8(), 1u);
    EXPECT_EQ(s.get_errstate(), 9);
    EXPECT_EQ(s.wait_exit(), 1);
  }
}

TEST(OpserverStart, SubscriptionCodesOutsideTheRangeAreIgnored) {
  RawServer s;
  s.init({2, 0, 255, 46});
  s.u8(5);
  EXPECT_EQ(s.get_u8(), 5u);
  s.get_i32();
  EXPECT_EQ(s.get_errstate(), 0);
}

// ---- Statements and simple commands -------------------------------------------

TEST(OpserverSession, StatementOutputAndShutdownStatus) {
  RawServer s;
  s.init({21});
  RawServer::Ready r = s.stmt("print, 6*7");
  EXPECT_EQ(r.exited, 0u);
  EXPECT_EQ(r.out_written, 1u);
  EXPECT_EQ(r.errstate, 0);
  const std::string out = s.drain_out();
  EXPECT_NE(out.find("42\r\n"), std::string::npos) << out;
  // An error is reported in the error-reported byte and by command 5.
  r = s.stmt("x = undefined_function_xyz(1)");
  EXPECT_EQ(r.reported, 1u);
  s.u8(5);
  EXPECT_EQ(s.get_u8(), 5u);
  EXPECT_NE(s.get_i32(), 0);
  EXPECT_EQ(s.get_errstate(), 0);
  // Command 7 clears it.
  s.u8(7);
  EXPECT_EQ(s.get_u8(), 7u);
  EXPECT_EQ(s.get_errstate(), 0);
  s.u8(5);
  EXPECT_EQ(s.get_u8(), 5u);
  EXPECT_EQ(s.get_i32(), 0);
  EXPECT_EQ(s.get_errstate(), 0);

  s.u8(2);
  EXPECT_EQ(s.get_u8(), 3u);
  EXPECT_EQ(s.get_errstate(), 0);
  // The pending EXIT ends with response 4 (exited) and 21.
  EXPECT_EQ(s.get_u8(), 4u);
  EXPECT_EQ(s.get_ready().exited, 1u);
  EXPECT_EQ(s.get_u8(), 21u);
  EXPECT_EQ(s.get_i32(), 0);
  EXPECT_EQ(s.wait_exit(), 0);
}

// The client's interrupt bytes may be taken by the server's reader thread
// after command 2 has arrived: however late they come, the interpreter still
// runs the EXIT and the server ends with its status. A storm of interrupts
// written behind command 2 (as a slow reader would take them) stopped the
// EXIT or undid it now and then, and the server then read a command from the
// closed pipe and ended with status 1. (The reader takes what the pipe holds
// when command 2 comes; later bytes may meet a server that has ended.)
TEST(OpserverSession, InterruptsTakenAfterTheShutdownCommandDoNotStopTheExit) {
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    RawServer s;
    s.init();
    s.stmt("a = 1");
    s.u8(2);
    s.close_cmd();
    for (int i = 0; i < 4000; ++i) s.interrupt(1);
    s.interrupt(255);
    EXPECT_EQ(s.get_u8(), 3u);
    EXPECT_EQ(s.get_errstate(), 0);
    EXPECT_EQ(s.get_u8(), 4u);
    EXPECT_EQ(s.get_ready().exited, 1u);
    EXPECT_EQ(s.get_u8(), 21u);
    EXPECT_EQ(s.get_i32(), 0);
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

TEST(OpserverSession, ExitStatusOfTheInterpreter) {
  RawServer s;
  s.init();
  s.u8(3);
  s.str("exit, status=7");
  EXPECT_EQ(s.get_u8(), 4u);
  EXPECT_EQ(s.get_ready().exited, 1u);
  EXPECT_EQ(s.get_u8(), 21u);
  EXPECT_EQ(s.get_i32(), 7);
  EXPECT_EQ(s.wait_exit(), 7);
}

TEST(OpserverSession, NotRecordedStatementStaysOutOfTheHistory) {
  RawServer s;
  s.init();
  RawServer::Ready r = s.stmt("a = 1", 3);
  r = s.stmt("b = 2", 4);
  EXPECT_EQ(r.stamp, "");
  s.u8(16);
  s.u8(0);
  EXPECT_EQ(s.get_u8(), 16u);
  const int32_t n = s.get_i32();
  EXPECT_EQ(s.get_errstate(), 0);
  std::vector<std::string> entries;
  for (int32_t i = 0; i < n; ++i) entries.push_back(s.get_str());
  EXPECT_NE(std::find(entries.begin(), entries.end(), "a = 1"), entries.end()) << ::testing::PrintToString(entries);
  EXPECT_EQ(std::find(entries.begin(), entries.end(), "b = 2"), entries.end());
  // Command 17 empties it.
  s.u8(17);
  EXPECT_EQ(s.get_u8(), 17u);
  EXPECT_EQ(s.get_errstate(), 0);
  s.u8(16);
  s.u8(0);
  EXPECT_EQ(s.get_u8(), 16u);
  EXPECT_EQ(s.get_i32(), 0);
  EXPECT_EQ(s.get_errstate(), 0);
}

TEST(OpserverSession, InterruptByteStopsARunningStatement) {
  RawServer s;
  s.init();
  // An interrupt that comes before the statement runs finds nothing to
  // stop: each loop says when it has begun.
  s.u8(3);
  s.str("print, 'loop one' & while 1 do a = 1");
  ASSERT_TRUE(s.await_out("loop one"));
  s.interrupt(1);
  EXPECT_EQ(s.get_u8(), 4u);
  EXPECT_EQ(s.get_ready().exited, 0u);
  // The reader keeps listening after byte 1.
  s.u8(3);
  s.str("print, 'loop two' & while 1 do a = 2");
  ASSERT_TRUE(s.await_out("loop two"));
  s.interrupt(1);
  EXPECT_EQ(s.get_u8(), 4u);
  s.get_ready();
  EXPECT_EQ(s.stmt("b = 1").errstate, 0);
}

TEST(OpserverSession, SessionWithoutCommandLine) {
  RawServer s;
  s.init({}, kClientPipes, kHostQuiet | kHostKeepCwd | 0x1000);
  RawServer::Ready r = s.stmt("print, 'no prompt'");
  EXPECT_EQ(r.exited, 0u);
  EXPECT_EQ(r.out_written, 1u);
  EXPECT_NE(s.drain_out().find("no prompt\r\n"), std::string::npos);
  s.u8(2);
  EXPECT_EQ(s.get_u8(), 3u);
  EXPECT_EQ(s.get_errstate(), 0);
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(OpserverSession, StatementFromTheArgumentListRunsAndExits) {
  RawServer s;
  s.u8(1);
  s.u32(kClientPipes);
  s.u32(kHostQuiet | kHostKeepCwd | 0x20000);
  s.u32(3);
  s.str("jix");
  s.str("-e");
  s.str("print, 'from args'");
  s.u32(0);
  ASSERT_EQ(s.get_u8(), 2u);
  s.get_u8();
  s.get_u8();
  ASSERT_EQ(s.get_u8(), 0u);
  ASSERT_EQ(s.get_errstate(), 0);
  EXPECT_EQ(s.get_u8(), 21u);
  EXPECT_EQ(s.get_i32(), 0);
  EXPECT_NE(s.drain_out().find("from args"), std::string::npos);
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(OpserverSession, IdentifierCategoriesOutsideTheTableAreRefusedInStep) {
  RawServer s;
  s.init();
  for (uint32_t category : {6u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(category);
    s.u8(8);
    s.u32(category);
    EXPECT_EQ(s.get_u8(), 8u);
    EXPECT_EQ(static_cast<uint32_t>(s.get_i32()), category);
    EXPECT_EQ(s.get_i32(), 0);
    EXPECT_EQ(s.get_errstate(), 24);
  }
  // Category 0: the reserved words, their names after the error state.
  s.u8(8);
  s.u32(0);
  EXPECT_EQ(s.get_u8(), 8u);
  EXPECT_EQ(s.get_i32(), 0);
  const int32_t n = s.get_i32();
  EXPECT_EQ(n, 43);
  EXPECT_EQ(s.get_errstate(), 0);
  for (int32_t i = 0; i < n; ++i) EXPECT_FALSE(s.get_str().empty());
  // Still in step.
  s.u8(9);
  s.u32(0xFFFFFFFFu);
  s.u32(200);
  EXPECT_EQ(s.get_u8(), 9u);
  EXPECT_EQ(s.get_errstate(), 0);
}

TEST(OpserverSession, ErrorStateFieldsAfterAnError) {
  RawServer s;
  s.init();
  s.stmt("message, 'broken thing'");
  s.u8(6);
  EXPECT_EQ(s.get_u8(), 6u);
  const std::string name = s.get_str();
  s.get_str();  // block
  const int32_t code = s.get_i32();
  s.get_i32();
  s.get_str();
  const std::string msg = s.get_str();
  s.get_str();
  EXPECT_EQ(s.get_errstate(), 0);
  EXPECT_NE(code, 0);
  EXPECT_FALSE(name.empty());
  EXPECT_NE(msg.find("broken thing"), std::string::npos) << msg;
}

// ---- Hostile input ---------------------------------------------------------------

TEST(OpserverHostile, HugeStringLengthThenEndOfPipe) {
  RawServer s;
  s.init();
  s.u8(3);
  s.u64(~0ull);
  s.raw("abc", 3);
  s.close_cmd();
  EXPECT_EQ(s.wait_exit(), 1);
}

TEST(OpserverHostile, OverlongStatementIsCutAndThePipeStaysInStep) {
  RawServer s;
  s.init();
  std::string text = "a = 1 ; ";
  text.append(40000 - text.size(), 'x');
  RawServer::Ready r = s.stmt(text);
  EXPECT_EQ(r.errstate, 0);
  s.drain_out();
  EXPECT_EQ(s.stmt("print, 'after'").errstate, 0);
  EXPECT_NE(s.drain_out().find("after"), std::string::npos);
}

TEST(OpserverHostile, UnknownReferencesInEditsFailQuietly) {
  RawServer s;
  s.init();
  s.stmt("a = 5");
  for (int code : {13, 14})
    for (uint64_t ref : {0ull, 0x123456789ull, ~0ull, 0x7fff00001000ull}) {
      SCOPED_TRACE(ref);
      s.u8(static_cast<unsigned>(code));
      s.u64(ref);
      s.str("3");
      EXPECT_EQ(s.get_u8(), static_cast<unsigned>(code));
      EXPECT_EQ(s.get_u8(), 0u);
      s.get_i32();
      EXPECT_EQ(s.get_errstate(), 0);
    }
}

void write_bp(RawServer &s, const std::string &file, int32_t line, int32_t kind) {
  s.str(file);
  s.u32(static_cast<uint32_t>(line));
  s.u32(static_cast<uint32_t>(kind));
  s.u8(0);
  s.u32(0);
  s.u8(0);
  s.str("");
}

TEST(OpserverHostile, BreakpointRecordsBeyondTheTableKeepThePipeInStep) {
  RawServer s;
  s.init({34});
  // More records than the core's table holds: the rest are read and
  // dropped, the answer says so, and the session goes on.
  s.u8(18);
  s.str("");
  s.u8(1);
  s.u32(1001);
  for (int i = 0; i < 1001; ++i) write_bp(s, "/tmp/opserver_none.pro", i + 1, 4);
  EXPECT_EQ(s.get_u8(), 18u);
  EXPECT_EQ(s.get_errstate(), 24);
  // A negative count.
  s.u8(18);
  s.str("");
  s.u8(1);
  s.u32(0xFFFFFFF0u);
  EXPECT_EQ(s.get_u8(), 18u);
  EXPECT_EQ(s.get_errstate(), 24);
  s.u8(5);
  EXPECT_EQ(s.get_u8(), 5u);
  s.get_i32();
  EXPECT_EQ(s.get_errstate(), 0);
}

TEST(OpserverCallbacks, OnlyBreakpointsSetByTheProgramAreEchoed) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("opserver_bp_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "bp_me.pro").string();
  std::ofstream(file) << "pro bp_me\n  a = 1\n  b = 2\n  c = 3\nend\n";
  {
    RawServer s(8, dir.string());
    s.init({34});
    // Command 18 with replace: kinds 1 and 2 set, kind 4 removes; no 34.
    s.u8(18);
    s.str(file);
    s.u8(1);
    s.u32(3);
    write_bp(s, "", 2, 1);
    write_bp(s, "", 3, 2);
    write_bp(s, "", 3, 4);
    EXPECT_EQ(s.get_u8(), 18u);
    EXPECT_EQ(s.get_errstate(), 0);
    // A breakpoint the program sets is reported before response 4.
    s.u8(3);
    s.str("breakpoint, '" + file + "', 4");
    ASSERT_EQ(s.get_u8(), 34u);
    EXPECT_EQ(s.get_str(), file);
    EXPECT_EQ(s.get_i32(), 4);
    EXPECT_EQ(s.get_i32(), 1);  // set
    s.get_u8();
    s.get_i32();
    s.get_u8();
    EXPECT_EQ(s.get_str(), "");
    EXPECT_EQ(s.get_u8(), 4u);
    s.get_ready();
  }
  std::filesystem::remove_all(dir);
}

TEST(OpserverHostile, AnswerOfTheWrongCodeEndsTheServer) {
  RawServer s;
  s.init({22});
  s.u8(3);
  s.str("s = '' & read, s, prompt='? '");
  EXPECT_EQ(s.get_u8(), 22u);
  EXPECT_EQ(s.get_str(), "? ");
  const unsigned char wrong = 23;
  s.answer_raw(&wrong, 1);
  EXPECT_EQ(s.wait_exit(), 1);
}

// ---- Host callbacks ---------------------------------------------------------------

TEST(OpserverCallbacks, ProgramLineReadIsAnsweredOnTheAnswerPipe) {
  RawServer s;
  s.init({22});
  s.u8(3);
  s.str("s = '' & read, s, prompt='name: ' & print, strupcase(s)");
  EXPECT_EQ(s.get_u8(), 22u);
  EXPECT_EQ(s.get_str(), "name: ");
  const std::string line = "hello";
  unsigned char code = 22;
  s.answer_raw(&code, 1);
  uint64_t len = line.size();
  s.answer_raw(&len, 8);
  s.answer_raw(line.data(), line.size());
  EXPECT_EQ(s.get_u8(), 4u);
  s.get_ready();
  EXPECT_NE(s.drain_out().find("HELLO"), std::string::npos);
}

TEST(OpserverCallbacks, EditedFileComesBackAsAFullPath) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("opserver_edit_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "edit_me.pro") << "pro edit_me\nend\n";
  {
    RawServer s(8, dir.string());
    s.init({38});
    s.u8(3);
    s.str(".edit 'edit_me '");
    EXPECT_EQ(s.get_u8(), 38u);
    EXPECT_EQ(s.get_str(), (dir / "edit_me.pro").string());
    EXPECT_EQ(s.get_u8(), 0u);
    EXPECT_EQ(s.get_u8(), 4u);
    s.get_ready();
  }
  std::filesystem::remove_all(dir);
}

TEST(OpserverCallbacks, EmptyLineIsOnlyALineEnd) {
  RawServer s;
  s.init();
  s.stmt("print, ''");
  EXPECT_EQ(s.drain_out(), "\r\n");
}

TEST(OpserverCallbacks, WithoutSubscriptionAProgramReadGetsNoLine) {
  RawServer s;
  s.init();
  RawServer::Ready r = s.stmt("s = 'x' & read, s");
  EXPECT_EQ(r.exited, 0u);
}

// ---- Snapshots ------------------------------------------------------------------------

// One variable record as the server sends it.
struct Record {
  std::string name;
  unsigned flags = 0, n_dim = 0, type = 0, attr = 0;
  std::vector<int64_t> disp_pos;
  uint64_t ref = 0;
  std::string qualifier, value, disp_idx;
  std::vector<Record> kids;
};

Record read_record(RawServer &s) {
  Record r;
  r.name = s.get_str();
  r.flags = s.get_u8();
  if (r.flags & 0x1) {
    const unsigned dims = s.get_u8();
    r.n_dim = dims & 0x7F;
    EXPECT_LE(r.n_dim, 8u);
    if (dims & 0x80)
      for (unsigned i = 0; i < r.n_dim; ++i) r.disp_pos.push_back(s.get_i64());
    r.ref = static_cast<uint64_t>(s.get_i64());
    r.type = s.get_u8();
    r.attr = s.get_u8();
    if (r.attr & 0x4) r.qualifier = s.get_str();
    r.value = s.get_str();
    if (r.n_dim != 0 && r.type != 8) r.disp_idx = s.get_str();
  }
  if (r.flags & 0x2) {
    const int32_t n = s.get_i32();
    EXPECT_GE(n, 0);
    for (int32_t i = 0; i < n; ++i) r.kids.push_back(read_record(s));
  }
  return r;
}

struct VarList {
  unsigned changed = 0, reset = 0;
  std::vector<Record> records;
};

VarList get_list(RawServer &s, int code, bool full) {
  s.u8(static_cast<unsigned>(code));
  s.u8(full ? 1 : 0);
  EXPECT_EQ(s.get_u8(), static_cast<unsigned>(code));
  VarList l;
  l.changed = s.get_u8();
  if (l.changed) {
    const int32_t n = s.get_i32();
    l.reset = s.get_u8();
    if (!l.reset)
      for (int32_t i = 0; i < n; ++i) l.records.push_back(read_record(s));
  }
  EXPECT_EQ(s.get_errstate(), 0);
  return l;
}

struct Level {
  int32_t number = 0;
  unsigned flags = 0;
  std::string routine;
  std::vector<Record> vars;
};

struct Stack {
  unsigned changed = 0, reset = 0;
  int32_t levels = 0, depth = 0;
  std::vector<Level> level;
};

Stack get_stack(RawServer &s, bool full, int32_t levels) {
  s.u8(10);
  s.u8(full ? 1 : 0);
  s.u32(static_cast<uint32_t>(levels));
  EXPECT_EQ(s.get_u8(), 10u);
  Stack st;
  st.changed = s.get_u8();
  if (st.changed) {
    st.levels = s.get_i32();
    st.depth = s.get_i32();
    st.reset = s.get_u8();
    for (int32_t i = 0; i < st.levels; ++i) {
      Level lv;
      lv.number = s.get_i32();
      lv.flags = s.get_u8();
      if (lv.flags & 0x1) lv.routine = s.get_str();
      if (lv.flags & 0x2) {
        // The file follows with position flag 0x1, the line with 0x2.
        const int pos = s.get_u8();
        if (pos & 0x1) s.get_str();
        if (pos & 0x2) s.get_i32();
      }
      if (lv.flags & 0x4) {
        const int32_t n = s.get_i32();
        for (int32_t k = 0; k < n; ++k) lv.vars.push_back(read_record(s));
      }
      st.level.push_back(lv);
    }
  }
  EXPECT_EQ(s.get_errstate(), 0);
  return st;
}

const Record *find(const std::vector<Record> &list, const std::string &name) {
  for (const Record &r : list)
    if (r.name == name) return &r;
  return nullptr;
}

TEST(OpserverSnapshot, SystemVariablesUnchangedThenFullRefresh) {
  RawServer s;
  s.init();
  VarList first = get_list(s, 11, false);
  ASSERT_EQ(first.changed, 1u);
  ASSERT_FALSE(first.records.empty());
  for (const Record &r : first.records) EXPECT_TRUE(r.flags == 0x1 || r.flags == 0x7) << r.name;
  const Record *pi = find(first.records, "!PI");
  ASSERT_NE(pi, nullptr);
  EXPECT_NE(pi->value.find("3.14"), std::string::npos) << pi->value << "|" << pi->flags << " " << pi->type;
  // Nothing ran in between: unchanged.
  EXPECT_EQ(get_list(s, 11, false).changed, 0u);
  // A full refresh sends everything again.
  VarList full = get_list(s, 11, true);
  EXPECT_EQ(full.changed, 1u);
  EXPECT_EQ(full.records.size(), first.records.size());
  for (const Record &r : full.records) EXPECT_TRUE(r.flags == 0x1 || r.flags == 0x7) << r.name;
}

TEST(OpserverSnapshot, NewVariableArrivesWithItsLevelFlag) {
  RawServer s;
  s.init();
  s.stmt("a = 1");
  Stack st = get_stack(s, false, -1);
  ASSERT_EQ(st.changed, 1u);
  ASSERT_EQ(st.levels, 1);
  EXPECT_EQ(get_stack(s, false, -1).changed, 0u);
  s.stmt("b = 'text'");
  st = get_stack(s, false, -1);
  ASSERT_EQ(st.changed, 1u);
  ASSERT_EQ(st.level.size(), 1u);
  EXPECT_EQ(st.level[0].flags & 0x4, 0x4u);
  const Record *a = find(st.level[0].vars, "A");
  const Record *b = find(st.level[0].vars, "B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->flags, 0u);
  EXPECT_EQ(b->flags, 0x1u);
  EXPECT_EQ(b->value, "text");
}

TEST(OpserverSnapshot, ChangedFieldAndRedirectedPointer) {
  RawServer s;
  s.init();
  s.stmt("st = {a: 1, b: 'x'} & p = ptr_new(1) & q = ptr_new(2)");
  Stack st = get_stack(s, true, -1);
  const Record *rec = find(st.level[0].vars, "ST");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->flags, 0x7u);
  ASSERT_EQ(rec->kids.size(), 2u);
  EXPECT_EQ(rec->kids[0].name, "A");
  s.stmt("st.a = 5 & p = q");
  st = get_stack(s, false, -1);
  ASSERT_EQ(st.changed, 1u);
  rec = find(st.level[0].vars, "ST");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->flags, 0x2u);
  ASSERT_EQ(rec->kids.size(), 2u);
  EXPECT_EQ(rec->kids[0].flags, 0x1u);
  EXPECT_EQ(rec->kids[1].flags, 0u);
  const Record *p = find(st.level[0].vars, "P");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->flags & 0x6, 0x6u);
  ASSERT_EQ(p->kids.size(), 1u);
  EXPECT_EQ(p->kids[0].flags & 0x1, 0x1u);
  EXPECT_NE(p->kids[0].value.find("2"), std::string::npos) << p->kids[0].value;
}

TEST(OpserverSnapshot, DeepStackListsSkippedFrames) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("opserver_deep_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "deep_rec.pro") << "pro deep_rec, n\n  if n gt 1 then deep_rec, n - 1 else stop\nend\n";
  {
    RawServer s(8, dir.string());
    s.init();
    s.stmt("deep_rec, 9");
    Stack st = get_stack(s, true, 5);
    ASSERT_EQ(st.changed, 1u);
    EXPECT_EQ(st.depth, 10);
    ASSERT_EQ(st.levels, 5);
    std::vector<int32_t> numbers;
    for (const Level &lv : st.level) numbers.push_back(lv.number);
    EXPECT_EQ(numbers, (std::vector<int32_t>{10, 9, 8, 2, 1}));
    EXPECT_EQ(st.level[3].routine, "<... skipping 5 frames ...>");
    EXPECT_EQ(st.level[0].routine, "DEEP_REC");
    const Record *n = find(st.level[0].vars, "N");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->attr & 0x1, 0x1u);  // a parameter
    // Command 7 returns to the main program level.
    s.u8(7);
    EXPECT_EQ(s.get_u8(), 7u);
    EXPECT_EQ(s.get_errstate(), 0);
    st = get_stack(s, false, 5);
    ASSERT_EQ(st.changed, 1u);
    EXPECT_EQ(st.depth, 1);
    EXPECT_EQ(st.levels, 1);
  }
  std::filesystem::remove_all(dir);
}

TEST(OpserverSnapshot, DisplayIndexGrammarOnAFourByFiveArray) {
  RawServer s;
  s.init();
  s.stmt("a = indgen(4, 5)");
  Stack st = get_stack(s, true, -1);
  ASSERT_EQ(st.level.size(), 1u);
  const Record *a = find(st.level[0].vars, "A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->n_dim, 2u);
  EXPECT_EQ(a->attr & 0x10, 0x10u);
  const uint64_t ref = a->ref;
  struct Case {
    const char *text;
    unsigned success;
    std::vector<int64_t> pos;  // the position sent next, empty for none
  };
  const Case cases[] = {
      {"[2, 3]", 1, {2, 3}}, {"0 0", 1, {}},   {"4 0", 0, {}},         {"7", 1, {3, 1}},
      {"(1,)", 1, {1, 0}},   {"x", 0, {1, 0}}, {"[1,2] 3", 0, {1, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    s.u8(14);
    s.u64(ref);
    s.str(c.text);
    EXPECT_EQ(s.get_u8(), 14u);
    EXPECT_EQ(s.get_u8(), c.success);
    EXPECT_EQ(s.get_i32(), 1);
    EXPECT_EQ(s.get_errstate(), 0);
    Stack now = get_stack(s, false, -1);
    ASSERT_EQ(now.changed, 1u);
    const Record *r = find(now.level[0].vars, "A");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->flags & 0x1, 0x1u);  // an edited record is sent again
    EXPECT_EQ(r->disp_pos, c.pos);
    if (c.pos == std::vector<int64_t>{3, 1}) {
      EXPECT_NE(r->disp_idx.find("7"), std::string::npos) << r->disp_idx;
    }
  }
}

TEST(OpserverSnapshot, ReferenceFromBeforeAFullRefreshIsRefused) {
  RawServer s;
  s.init();
  s.stmt("a = indgen(3)");
  Stack st = get_stack(s, true, -1);
  const Record *a = find(st.level[0].vars, "A");
  ASSERT_NE(a, nullptr);
  const uint64_t old_ref = a->ref;
  get_stack(s, true, -1);
  for (int code : {13, 14}) {
    s.u8(static_cast<unsigned>(code));
    s.u64(old_ref);
    s.str("1");
    EXPECT_EQ(s.get_u8(), static_cast<unsigned>(code));
    EXPECT_EQ(s.get_u8(), 0u);
    s.get_i32();
    EXPECT_EQ(s.get_errstate(), 0);
  }
}

TEST(OpserverSnapshot, SetValueFromText) {
  RawServer s;
  s.init();
  s.stmt("v = 5L");
  Stack st = get_stack(s, true, -1);
  const Record *v = find(st.level[0].vars, "V");
  ASSERT_NE(v, nullptr);
  s.u8(13);
  s.u64(v->ref);
  s.str("123");
  EXPECT_EQ(s.get_u8(), 13u);
  EXPECT_EQ(s.get_u8(), 1u);
  EXPECT_EQ(s.get_i32(), 1);
  EXPECT_EQ(s.get_errstate(), 0);
  s.stmt("print, v");
  EXPECT_NE(s.drain_out().find("123"), std::string::npos);
}

TEST(OpserverSnapshot, SelfReferencingPointerStopsAfterThreeDereferences) {
  RawServer s;
  s.init();
  s.stmt("p = ptr_new(0) & *p = p");
  Stack st = get_stack(s, true, -1);
  const Record *p = find(st.level[0].vars, "P");
  ASSERT_NE(p, nullptr);
  int derefs = 0;
  for (const Record *r = p; !r->kids.empty(); r = &r->kids[0]) {
    ++derefs;
    EXPECT_EQ(r->kids.size(), 1u);
    EXPECT_EQ(r->kids[0].name.rfind("<PtrHeapVar", 0), 0u) << r->kids[0].name;
  }
  EXPECT_EQ(derefs, 3);
  VarList heap = get_list(s, 12, true);
  ASSERT_EQ(heap.changed, 1u);
  EXPECT_EQ(heap.records.size(), 1u);
}

TEST(OpserverCallbacks, SessionResetWaitsForTheConfirmation) {
  RawServer s;
  s.init({28});
  s.stmt("keep = 1");
  for (unsigned char proceed : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(proceed));
    s.u8(3);
    s.str(".reset_session");
    EXPECT_EQ(s.get_u8(), 28u);
    const unsigned char code = 28;
    s.answer_raw(&code, 1);
    s.answer_raw(&proceed, 1);
    EXPECT_EQ(s.get_u8(), 4u);
    s.get_ready();
    Stack st = get_stack(s, true, -1);
    ASSERT_FALSE(st.level.empty());
    EXPECT_EQ(find(st.level[0].vars, "KEEP") != nullptr, proceed == 0);
  }
}

// ---- The parent watcher ----------------------------------------------------------------

// ---- An idle server -----------------------------------------------------------

// The window system a server started from now on uses; none when empty.
void use_window_system(const char *system) {
  if (*system)
    setenv("JIX_WINDOW_SYSTEM", system, 1);
  else
    unsetenv("JIX_WINDOW_SYSTEM");
}

// A server that waits for its next command sleeps in its wait: before a
// statement, after one and with a window system up it costs no processor.
// It used to poll its pipe without waiting once the widget toolkit's
// routines were there, a whole processor from its start on.
TEST(OpserverIdle, WaitingForTheNextCommandCostsNoProcessor) {
  for (const char *system : {"", "headless"}) {
    SCOPED_TRACE(*system ? system : "no window system");
    use_window_system(system);
    RawServer s;
    s.init({}, kClientPipes, kHostQuiet | kHostKeepCwd | 0x1000);
    const double start = jixtest::processor_seconds(s.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(s.stmt("a = total(dindgen(1000))").errstate, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double used = jixtest::processor_seconds(s.pid()) - start;
    EXPECT_GE(start, 0);
    EXPECT_LT(used, 0.05) << "seconds of processor in 3 s of waiting";
  }
  use_window_system("");
}

// Waiting without a poll still serves the windows: the timer events of a
// managed widget reach their handler while no command comes.
TEST(OpserverIdle, ManagedWidgetsAreServedWhileTheServerWaits) {
  use_window_system("headless");
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("opserver_idle_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "tick_event.pro") << "pro tick_event, ev\n  common tick, n\n  n = n + 1\n"
                                           "  widget_control, ev.top, timer=0.05\nend\n";
  {
    RawServer s(8, dir.string());
    s.init({}, kClientPipes, kHostQuiet | kHostKeepCwd | 0x1000);
    EXPECT_EQ(s.stmt("!path = '" + dir.string() +
                     ":' + !path & common tick, n & n = 0 & b = widget_base() & widget_control, b, /realize & "
                     "xmanager, 'tick', b, /no_block & widget_control, b, timer=0.05")
                  .errstate,
              0);
    s.drain_out(100);
    // The ticks of a second without a command: about 20, at least 5 unless
    // the wait leaves the timer alone. A loaded machine may starve one
    // second, so the count is taken over the next ones until one shows them
    // (each command may serve a tick itself: one second's count, not the
    // sum, is what is checked).
    auto ticks = [&s] {
      EXPECT_EQ(s.stmt("common tick, n & print, 'ticks', n").errstate, 0);
      const std::string out = s.drain_out();
      const size_t at = out.find("ticks");
      return at == std::string::npos ? -1L : std::strtol(out.c_str() + at + 5, nullptr, 10);
    };
    long most = 0;
    for (int second = 0; second < 20 && most < 5; second++) {
      const long before = ticks();
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      most = std::max(most, ticks() - before);
    }
    EXPECT_GE(most, 5) << "ticks in a second of waiting";
  }
  std::filesystem::remove_all(dir);
  use_window_system("");
}

TEST(OpserverWatch, ServerEndsWhenTheClientIsKilled) {
  // A helper process stands for the client; the test keeps the pipes.
  pid_t helper = fork();
  ASSERT_GE(helper, 0);
  if (helper == 0) {
    for (;;) pause();
  }
  RawServer s(8, std::filesystem::current_path().string(), helper);
  s.init();
  s.stmt("a = 1");
  kill(helper, SIGKILL);
  waitpid(helper, nullptr, 0);
  EXPECT_EQ(s.wait_exit(6000), 1);
}

}  // namespace
