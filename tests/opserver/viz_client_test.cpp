// The client library against a scripted server: this test program, started
// under the name jix_opserver through a link in a scratch folder, writes a
// prepared response stream, records its command line, its descriptors and
// every octet the client sends on the command, answer and interrupt pipes,
// and exits with a chosen status. The tests compare exact octets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "jix_viz.h"
#include "viz_handle.hpp"

namespace fs = std::filesystem;

namespace {

// A file that does not exist gives an empty string, not an error. The scripted server relies on
// this for the optional status file, so a test that reads a record cannot tell an absent file from
// an empty one.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces any earlier content. The stream is closed on return, so the data has left the process
// buffers by then; this matters because fake_server ends with _exit, which flushes nothing.
void spit(const std::string &path, const std::string &data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

// ---- The scripted server ---------------------------------------------------

[[noreturn]] void fake_server(int argc, char **argv) {
  // The client library fixes the command line, so the folder has to come through the inherited
  // environment. Without it there is nowhere to record anything, and status 99 is the only trace.
  const char *dir_env = getenv("JIX_VIZ_FAKE_DIR");
  if (!dir_env) _exit(99);
  const std::string dir = dir_env;
  // The descriptors first, before this code opens any of its own.
  std::string fds;
  // Each number is probed with readlink instead of listing /proc/self/fd, since listing would open
  // a descriptor of its own and add it to the record. A number that is not open fails and is
  // skipped. readlink writes no terminator, hence the spare octet in target.
  for (int fd = 0; fd < 256; ++fd) {
    char link[64], target[512];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 0) continue;
    target[n] = 0;
    fds += std::to_string(fd) + " " + target + "\n";
  }
  // If the client has already closed its end of the response pipe, write must fail with an error
  // so that the loop below can stop and the records still get written. The default action of the
  // signal would end the process first.
  signal(SIGPIPE, SIG_IGN);
  std::string args;
  for (int i = 0; i < argc; ++i) args += std::string(argv[i]) + "\n";
  spit(dir + "/argv", args);
  spit(dir + "/fds", fds);
  // The whole script is sent at once, without waiting for the commands it responds to. The client
  // reads the responses in order, so a test only has to list them in the order it will consume
  // them.
  const std::string script = slurp(dir + "/responses");
  size_t done = 0;
  while (done < script.size()) {
    const ssize_t n = write(4, script.data() + done, script.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // After the last scripted octet the client meets the end of the pipe instead of blocking for
  // ever on a read.
  close(4);
  // In this mode the process keeps its ends of the command, answer and interrupt pipes open but
  // never reads them. Only a signal ends it, and the cmd, answer and intr records are not written.
  if (fs::exists(dir + "/hang"))
    for (;;) pause();
  // Everything the client writes, until it closes its ends.
  std::map<int, std::string> got;
  std::vector<pollfd> p;
  // Descriptor 7 exists only when the client set up an answer pipe, so each number is tested
  // before it is polled. This code has closed every file it opened by now, so an open 7 is the one
  // the client passed.
  for (int fd : {3, 7, 8})
    if (fcntl(fd, F_GETFD) >= 0) p.push_back({fd, POLLIN, 0});
  // The loop ends when every pipe has reached its end. A poll that fails, for instance when a
  // signal interrupts it, is simply repeated.
  while (!p.empty()) {
    if (poll(p.data(), p.size(), -1) < 0) continue;
    // A closed pipe is reported through revents even though only POLLIN was asked for; read then
    // returns 0 and the entry is erased. The index stays put after an erase, because the next
    // entry has moved into that place.
    for (size_t i = 0; i < p.size();) {
      if (p[i].revents) {
        char buf[4096];
        const ssize_t n = read(p[i].fd, buf, sizeof buf);
        if (n > 0) {
          got[p[i].fd].append(buf, static_cast<size_t>(n));
        } else {
          p.erase(p.begin() + static_cast<long>(i));
          continue;
        }
      }
      ++i;
    }
  }
  // Indexing the map creates an empty entry for a pipe that carried nothing, so all three records
  // exist after an orderly end. They are written before the exit, so a client that has waited for
  // the process can read them whole.
  spit(dir + "/cmd", got[3]);
  spit(dir + "/answer", got[7]);
  spit(dir + "/intr", got[8]);
  // Without a status file the server exits with 0. _exit skips the exit handlers and static
  // destructors of the test program, whose main has not run in this process.
  const std::string status = slurp(dir + "/status");
  _exit(status.empty() ? 0 : atoi(status.c_str()));
}

// Runs before main, so a process started under the server's name never reaches the test runner.
// The arguments are available here because glibc passes argc, argv and the environment to
// constructor functions.
__attribute__((constructor)) void maybe_fake_server(int argc, char **argv, char **) {
  if (argc < 1 || !argv[0]) return;
  const std::string self = argv[0];
  const std::string name = "/jix_opserver";
  // The slash is part of the suffix, so only a file name that is exactly jix_opserver matches, as
  // in /tmp/x/jix_opserver. The size test comes first because the unsigned subtraction would wrap
  // for a shorter name.
  if (self.size() >= name.size() && self.compare(self.size() - name.size(), name.size(), name) == 0)
    fake_server(argc, argv);
}

// ---- Octet builders ------------------------------------------------------------

struct Bytes {
  // The octets built so far. Every builder method appends here and returns the object itself, so a
  // message is written as one chain in wire order.
  std::string s;
  // Only the low eight bits are kept: 0x141 would append 41.
  Bytes &u8(unsigned v) {
    s.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes &u32(uint32_t v) {
    // The lowest octet goes first whatever the byte order of the machine: 0x11223344 is appended
    // as 44 33 22 11.
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
  }
  Bytes &i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Bytes &u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
  }
  // A text is an eight-octet count followed by its characters, with no terminator. "a=1" becomes
  // 03, seven zero octets, then 61 3d 31; an empty text is eight zero octets.
  Bytes &str(const std::string &t) {
    u64(t.size());
    s += t;
    return *this;
  }
  Bytes &ok() { return u8(0); }  // error state 0
  // An error state with a non-zero code has five more octets, zero here, while ok() is a single
  // octet. state(24) gives 18 00 00 00 00 00. Using state(0) in place of ok() would leave five
  // stray octets in the stream.
  Bytes &state(unsigned code) { return u8(code).u8(0).i32(0); }
  // Appends octets that are already encoded, without the count that str() puts in front.
  Bytes &raw(const std::string &t) {
    s += t;
    return *this;
  }
};

// The loop variable is unsigned so that octet ff prints as "ff" and is not sign-extended. Every
// octet is followed by a space, the last one too, so literals compared with the result end in a
// space.
std::string hex(const std::string &s) {
  std::string out;
  char b[4];
  for (unsigned char c : s) {
    snprintf(b, sizeof b, "%02x ", c);
    out += b;
  }
  return out;
}

// A scratch folder with the link under the server's name, the script and
// the records the scripted server leaves.
class FakeServer {
 public:
  FakeServer() {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/jix_viz_fake_XXXXXX";
    dir_ = mkdtemp(tmpl);
    // The link stores the resolved path of the test binary. A link to /proc/self/exe itself would
    // mean a different file depending on which process follows it.
    fs::create_symlink(fs::read_symlink("/proc/self/exe"), dir_ + "/jix_opserver");
    // The variable belongs to the whole process and each new object overwrites it, so only one
    // FakeServer can be in use at a time. It must be set before JIX_VIZInit, since the child takes
    // over the environment as it stands at its start.
    setenv("JIX_VIZ_FAKE_DIR", dir_.c_str(), 1);
  }
  ~FakeServer() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of a destructor.
    fs::remove_all(dir_, ec);
  }
  // Call this before JIX_VIZInit: the server reads the file once, soon after it starts. The same
  // goes for hang(), which is looked up right after the script has been sent.
  void script(const Bytes &b) { spit(dir_ + "/responses", b.s); }
  void status(int s) { spit(dir_ + "/status", std::to_string(s)); }
  void hang() { spit(dir_ + "/hang", ""); }
  std::string file(const char *name) const { return slurp(dir_ + "/" + name); }
  // The argument record is the first file the server writes, so its absence means that no process
  // got as far as running under the server's name.
  bool started() const { return fs::exists(dir_ + "/argv"); }
  // One argument per line. An empty argument survives as an empty line, but an argument containing
  // a newline would come back as two.
  std::vector<std::string> argv() const {
    std::vector<std::string> out;
    std::istringstream in(file("argv"));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Parsing stops at white space, so a target must not contain any. The forms expected here, such
  // as /dev/null, pipe:[123] and paths in the scratch folder, do not.
  std::map<int, std::string> fds() const {
    std::map<int, std::string> out;
    std::istringstream in(file("fds"));
    int fd;
    std::string target;
    while (in >> fd >> target) out[fd] = target;
    return out;
  }
  const std::string &dir() const { return dir_; }
  // server_dir points into this object's own string, so the FakeServer must outlive every use of
  // the returned options. All other fields are zero, which leaves stdout_file null unless a test
  // sets it.
  JIX_VIZ_OPTIONS options(uint32_t flags = 0) const {
    JIX_VIZ_OPTIONS o{};
    o.options = flags | JIX_VIZ_OPT_SERVER_DIR;
    o.server_dir = dir_.c_str();
    return o;
  }

 private:
  std::string dir_;
};

// A successful response to command 1. The last of the three zero octets is the one that arrives as
// init.failed; the error state follows them.
Bytes init_ok() { return Bytes().u8(JIX_VIZ_RESP_INIT).u8(0).u8(0).u8(0).ok(); }

// Command 1 as the client writes it with no host options.
Bytes cmd1(uint32_t flags, std::vector<unsigned> subs = {}) {
  // The second word is the host option word, zero here, and the third is the number of
  // subscriptions, each of which then takes one octet. cmd1(0x40) is therefore 01, 40 00 00 00 and
  // eight zero octets.
  Bytes b;
  b.u8(1).u32(flags).u32(0).u32(static_cast<uint32_t>(subs.size()));
  for (unsigned s : subs) b.u8(s);
  return b;
}

}  // namespace

// ---- Start-up ------------------------------------------------------------------

TEST(VizClientStart, CommandLineAndDescriptors) {
  struct Case {
    const char *name;
    uint32_t flags;
    std::vector<int32_t> subs;
    // In order: command, response, standard output, standard error, answer and interrupt, with -1
    // for one that is not set up.
    std::vector<std::string> fd_args;  // arguments 2 to 7
    bool out_file;
  };
  // Each role keeps its number when others are absent: subscribing to 22 alone puts the answer
  // pipe at 7 and leaves 5 and 6 closed. With a shared error stream both arguments say 5. Codes 24
  // and 45 ask for no answer, so they bring no answer pipe, and neither do 280 and -1, which do
  // not fit an octet.
  const std::vector<Case> cases = {
      {"bare", 0, {}, {"3", "4", "-1", "-1", "-1", "8"}, false},
      {"both pipes", 0x2 | 0x4, {}, {"3", "4", "5", "6", "-1", "8"}, false},
      {"shared error", 0x2 | 0x20, {}, {"3", "4", "5", "5", "-1", "8"}, false},
      {"waiting subscription", 0x1, {22}, {"3", "4", "-1", "-1", "7", "8"}, false},
      {"subscription of 2 only", 0x1, {2}, {"3", "4", "-1", "-1", "7", "8"}, false},
      {"non-waiting subscription", 0x1, {24, 45}, {"3", "4", "-1", "-1", "-1", "8"}, false},
      {"codes beyond a byte", 0x1, {24 + 256, -1}, {"3", "4", "-1", "-1", "-1", "8"}, false},
      {"output file", 0x8, {}, {"3", "4", "5", "-1", "-1", "8"}, true},
  };
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer fake;
    fake.script(init_ok().u8(JIX_VIZ_RESP_SHUTDOWN).ok());
    JIX_VIZ_OPTIONS o = fake.options(c.flags);
    o.subscriptions = c.subs.data();
    o.n_subscriptions = static_cast<int32_t>(c.subs.size());
    const std::string out_path = fake.dir() + "/out.txt";
    // Set for every case, although only the last one has the flag that uses it. In the other cases
    // descriptor 5 must still be a pipe or absent, so a path without its flag has no effect.
    o.stdout_file = out_path.c_str();
    JIX_VIZ_ERROR err{};
    JIX_VIZ_HANDLE *h = JIX_VIZInit(&o, nullptr, &err);
    ASSERT_NE(h, nullptr) << JIX_VIZGetErrorString(&err);
    EXPECT_TRUE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_INIT, nullptr, &err));
    int status = -1;
    // The shutdown has to come before the command record is read, because the server writes that
    // file only after the client has closed its ends of the pipes.
    EXPECT_TRUE(JIX_VIZShutdown(h, 0, &status, &err)) << JIX_VIZGetErrorString(&err);
    EXPECT_EQ(status, 0);

    const std::vector<std::string> argv = fake.argv();
    ASSERT_EQ(argv.size(), 9u);
    EXPECT_EQ(argv[0], fake.dir() + "/jix_opserver");
    EXPECT_EQ(argv[1], std::to_string(getpid()));
    EXPECT_EQ(std::vector<std::string>(argv.begin() + 2, argv.begin() + 8), c.fd_args);
    EXPECT_EQ(argv[8], cwd);

    std::map<int, std::string> fds = fake.fds();
    EXPECT_EQ(fds[0], "/dev/null");
    // Argument i describes descriptor 3 + i. The extra condition is for the shared error stream:
    // there argument 3 is "5", the same as argument 2, so descriptor 6 must not exist even though
    // its argument is not -1.
    for (int i = 0; i < 6; ++i) {
      const int fd = 3 + i;
      if (c.fd_args[i] == "-1" || (i == 3 && c.fd_args[3] == c.fd_args[2]))
        EXPECT_EQ(fds.count(fd), 0u) << fd;
      else if (c.out_file && fd == 5)
        EXPECT_EQ(fds[fd], out_path);
      else
        EXPECT_EQ(fds[fd].rfind("pipe:", 0), 0u) << fd << " " << fds[fd];
    }
    // A pipe's link target contains its inode number, so equal texts mean that standard output is
    // the very pipe passed as descriptor 5, not merely some pipe.
    EXPECT_EQ(fds[1], c.fd_args[2] == "-1" ? "/dev/null" : fds[5]);
    EXPECT_EQ(fds[2], c.fd_args[3] == "-1" ? "/dev/null" : fds[std::stoi(c.fd_args[3])]);
    // The standard descriptors and 3 to 8 are the full set. Anything from 9 up would be a
    // descriptor of the test process that the child inherited.
    for (const auto &[fd, target] : fds) EXPECT_LT(fd, 9) << "leaked " << target;
    // Codes outside 0 to 255 must be dropped, not cut to an octet: 280 cut down would be 24, a
    // different subscription. For {280, -1} the expected count is therefore 0.
    std::vector<unsigned> sent;
    for (int32_t code : c.subs)
      if (code >= 0 && code <= 255) sent.push_back(static_cast<unsigned>(code));
    // The final octet is command 2, written by the shutdown.
    EXPECT_EQ(hex(fake.file("cmd")), hex(cmd1(c.flags | 0x40, sent).s + "\x02"));
  }
}

TEST(VizClientStart, HostInitGoesInCommandOne) {
  FakeServer fake;
  fake.script(init_ok().u8(JIX_VIZ_RESP_SHUTDOWN).ok());
  const JIX_VIZ_OPTIONS o = fake.options();
  char a0[] = "prog", a1[] = "-quiet";
  char *args[] = {a0, a1};
  JIX_HOST_INIT host{};
  host.options = JIX_INIT_CLARGS | JIX_INIT_HWND | 0x40;
  host.argc = 2;
  host.argv = args;
  // All eight octets differ, so a handle that was cut to 32 bits or sent in the wrong order would
  // show up in the comparison.
  host.hwnd = reinterpret_cast<void *>(static_cast<uintptr_t>(0x1122334455667788ULL));
  JIX_VIZ_ERROR err{};
  JIX_VIZ_HANDLE *h = JIX_VIZInit(&o, &host, &err);
  ASSERT_NE(h, nullptr);
  EXPECT_GE(JIX_VIZAccessPipeResponse(h), 0);
  EXPECT_EQ(JIX_VIZAccessPipeStdout(h), -1);
  EXPECT_EQ(JIX_VIZAccessPipeStderr(h), -1);
  EXPECT_GT(JIX_VIZAccessPID(h), 0);
  // JIX_VIZInit sends command 1 itself, so the command is already pending when the handle comes
  // back. It stays so until its response has been processed.
  EXPECT_EQ(JIX_VIZAccessModeCurrentCommand(h), 1);
  EXPECT_TRUE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_INIT, nullptr, &err));
  EXPECT_EQ(JIX_VIZAccessModeCurrentCommand(h), 0);
  EXPECT_TRUE(JIX_VIZShutdown(h, 0, nullptr, &err));
  // The window handle needs the answer pipe: descriptor 7 exists.
  EXPECT_EQ(fake.argv()[6], "7");
  // The host part follows the order of its fields: option word, argument count, the arguments,
  // then the window handle. The zero word after it is the subscription count, and the last octet
  // is the shutdown's command 2. The host's 0x40 bit must pass through unchanged.
  const Bytes want = Bytes()
                         .u8(1)
                         .u32(0x40)
                         .u32(JIX_INIT_CLARGS | JIX_INIT_HWND | 0x40)
                         .u32(2)
                         .str("prog")
                         .str("-quiet")
                         .u64(0x1122334455667788ULL)
                         .u32(0)
                         .u8(2);
  EXPECT_EQ(hex(fake.file("cmd")), hex(want.s));
}

TEST(VizClientStart, RefusedBeforeAnyProcess) {
  struct Case {
    uint32_t flags;
    int code;
  };
  // The first pair asks for both a pipe and a file for standard output. The last case asks for an
  // output file while options() leaves stdout_file null. The contradiction has to be found in the
  // options themselves, before a process exists.
  for (const Case &c : {Case{0x2 | 0x8, 15}, Case{0x4 | 0x10, 15}, Case{0x8, 15}}) {
    FakeServer fake;
    const JIX_VIZ_OPTIONS o = fake.options(c.flags);
    JIX_VIZ_ERROR err{};
    EXPECT_EQ(JIX_VIZInit(&o, nullptr, &err), nullptr);
    EXPECT_EQ(err.code, c.code) << c.flags;
    EXPECT_TRUE(JIX_VIZFatalError(&err));
    EXPECT_FALSE(fake.started());
  }
}

TEST(VizClientStart, MissingProgramIsErrorEight) {
  JIX_VIZ_OPTIONS o{};
  o.options = JIX_VIZ_OPT_SERVER_DIR;
  o.server_dir = "/nonexistent/folder";
  JIX_VIZ_ERROR err{};
  EXPECT_EQ(JIX_VIZInit(&o, nullptr, &err), nullptr);
  EXPECT_EQ(err.code, JIX_VIZ_ERR_RUN_SERVER);
  // The kind tells how to read value: here it is an errno number, so the caller learns that the
  // program file was not found.
  EXPECT_EQ(err.kind, JIX_VIZ_SYSERR_ERRNO);
  EXPECT_EQ(err.value, ENOENT);
}

TEST(VizClientStart, UnopenableOutputFileIsErrorSix) {
  FakeServer fake;
  // The folder in the path does not exist, so the file cannot be created. The failure must be
  // reported with its errno and before the server is started.
  JIX_VIZ_OPTIONS o = fake.options(0x8);
  o.stdout_file = "/nonexistent/folder/out.txt";
  JIX_VIZ_ERROR err{};
  EXPECT_EQ(JIX_VIZInit(&o, nullptr, &err), nullptr);
  EXPECT_EQ(err.code, JIX_VIZ_ERR_OPEN);
  EXPECT_EQ(err.value, ENOENT);
  EXPECT_FALSE(fake.started());
}

// ---- Commands ------------------------------------------------------------------

TEST(VizClientCommands, EveryCommandsOctets) {
  FakeServer fake;
  struct Step {
    // Sends one command. Functions that take only the handle and the error are named directly in
    // the table; the others are wrapped in a lambda that supplies their arguments.
    std::function<int(JIX_VIZ_HANDLE *, JIX_VIZ_ERROR *)> call;
    Bytes command;
    Bytes response;
    int want_state;  // error state the response carries
  };
  JIX_VIZ_BREAKPOINT bp{};
  strcpy(bp.file, "/a/b.pro");
  bp.line = 12;
  bp.kind = JIX_VIZ_BP_DISABLED;
  bp.once = 1;
  bp.after = 3;
  bp.track = 1;
  strcpy(bp.condition, "x gt 2");
  // Some octets differ from the arguments. A null statement or file is sent as an empty text, a
  // flag of 5 goes out as 1, and the disabled kind goes out as 2. Where a response carries state
  // 24 the call itself still succeeds, because the refusal arrives only with the response.
  const std::vector<Step> steps = {
      {[](auto h, auto e) { return JIX_VIZCmdJIXStmt(h, "print, 1", e); }, Bytes().u8(3).str("print, 1"),
       Bytes().u8(4).u8(0).u8(1).u8(0).str("").u8(0).ok(), 0},
      {[](auto h, auto e) { return JIX_VIZCmdJIXStmtNoSave(h, "a=1", e); }, Bytes().u8(4).str("a=1"),
       Bytes().u8(4).u8(0).u8(0).u8(0).str("").u8(0).ok(), 0},
      {[](auto h, auto e) { return JIX_VIZCmdJIXStmt(h, nullptr, e); }, Bytes().u8(3).u64(0),
       Bytes().u8(4).u8(0).u8(0).u8(0).str("").u8(0).ok(), 0},
      {JIX_VIZCmdGetErrorCode, Bytes().u8(5), Bytes().u8(5).i32(-5).ok(), 0},
      {JIX_VIZCmdGetErrorState, Bytes().u8(6),
       Bytes().u8(6).str("N").str("B").i32(1).i32(2).str("T").str("M").str("S").ok(), 0},
      {JIX_VIZCmdClearErrorState, Bytes().u8(7), Bytes().u8(7).ok(), 0},
      {[](auto h, auto e) { return JIX_VIZCmdGetids(h, 3, e); }, Bytes().u8(8).u32(3),
       Bytes().u8(8).u32(3).u32(0).ok(), 0},
      {[](auto h, auto e) { return JIX_VIZCmdGetids(h, 0xFFFFFFFFu, e); }, Bytes().u8(8).u32(0xFFFFFFFFu),
       Bytes().u8(8).u32(0xFFFFFFFFu).u32(0).state(24), 24},
      {[](auto h, auto e) { return JIX_VIZCmdSetTTYDims(h, 40, 100, e); }, Bytes().u8(9).u32(40).u32(100),
       Bytes().u8(9).ok(), 0},
      {[](auto h, auto e) { return JIX_VIZCmdGetVarInfoStack(h, -1, e); }, Bytes().u8(10).u8(0).i32(-1),
       Bytes().u8(10).u8(0).ok(), 0},
      {[](auto h, auto e) { return JIX_VIZCmdGetVarInfoStack(h, 5, e); }, Bytes().u8(10).u8(0).i32(5),
       Bytes().u8(10).u8(0).ok(), 0},
      {JIX_VIZCmdGetVarInfoSysv, Bytes().u8(11).u8(0), Bytes().u8(11).u8(0).ok(), 0},
      {JIX_VIZCmdGetVarInfoHeap, Bytes().u8(12).u8(0), Bytes().u8(12).u8(0).ok(), 0},
      {[](auto h, auto e) { return JIX_VIZCmdVarSetValue(h, 0x1122334455667788ULL, "5", e); },
       Bytes().u8(13).u64(0x1122334455667788ULL).str("5"), Bytes().u8(13).u8(1).i32(1).ok(), 0},
      {[](auto h, auto e) { return JIX_VIZCmdVarSetDispIdx(h, 7, "[2, 3]", e); },
       Bytes().u8(14).u64(7).str("[2, 3]"), Bytes().u8(14).u8(0).i32(0).state(24), 24},
      {[](auto h, auto e) { return JIX_VIZCmdRbuf(h, 5, 0, e); }, Bytes().u8(15).u8(1).u8(0),
       Bytes().u8(15).str("x").ok(), 0},
      {[](auto h, auto e) { return JIX_VIZCmdRbufHistory(h, 1, e); }, Bytes().u8(16).u8(1),
       Bytes().u8(16).u32(0).ok(), 0},
      {JIX_VIZCmdRbufClear, Bytes().u8(17), Bytes().u8(17).ok(), 0},
      {[&](auto h, auto e) { return JIX_VIZCmdUpdateBreakpoints(h, "f.pro", &bp, 1, 1, e); },
       Bytes().u8(18).str("f.pro").u8(1).i32(1).str("/a/b.pro").i32(12).i32(2).u8(1).i32(3).u8(1).str("x gt 2"),
       Bytes().u8(18).ok(), 0},
      {[](auto h, auto e) { return JIX_VIZCmdUpdateBreakpoints(h, nullptr, nullptr, 0, 0, e); },
       Bytes().u8(18).u64(0).u8(0).i32(0), Bytes().u8(18).ok(), 0},
  };
  // The script and the expected record grow in the same loop, so response and command of each step
  // stay paired. Both begin with the exchange for command 1 and end with the one for the shutdown.
  Bytes script = init_ok();
  Bytes want = cmd1(0x40);
  for (const Step &s : steps) {
    script.raw(s.response.s);
    want.raw(s.command.s);
  }
  fake.script(script.u8(JIX_VIZ_RESP_SHUTDOWN).ok());
  const JIX_VIZ_OPTIONS o = fake.options();
  JIX_VIZ_ERROR err{};
  JIX_VIZ_HANDLE *h = JIX_VIZInit(&o, nullptr, &err);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_INIT, nullptr, &err));
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    // Some steps leave 24 in err. Clearing it keeps that code from being taken for the result of a
    // later step.
    err = {};
    ASSERT_TRUE(steps[i].call(h, &err)) << JIX_VIZGetErrorString(&err);
    const int code = static_cast<unsigned char>(steps[i].command.s[0]);
    EXPECT_EQ(JIX_VIZAccessModeCurrentCommand(h), code);
    JIX_VIZ_RESPONSE_BODY body{};
    // Response 3 belongs to the shutdown, so statement command 3 is answered with response 4, just
    // like command 4. Every other command in the table is answered under its own number.
    const int expect_code = code == 3 ? 4 : code;
    // The call reports failure when the response carries a non-zero error state, even though the
    // response was read completely. The command is finished in both cases, so the next step may
    // send.
    EXPECT_EQ(JIX_VIZProcessResponseUntil(h, expect_code, &body, &err), steps[i].want_state == 0);
    EXPECT_EQ(err.code, steps[i].want_state);
    EXPECT_EQ(JIX_VIZAccessModeCurrentCommand(h), 0);
  }
  int status = -1;
  EXPECT_TRUE(JIX_VIZShutdown(h, 0, &status, &err));
  EXPECT_EQ(hex(fake.file("cmd")), hex(want.u8(2).s));
  // No interrupt was sent here; the single ff is what an orderly shutdown writes on the interrupt
  // pipe.
  EXPECT_EQ(hex(fake.file("intr")), "ff ");
}

TEST(VizClientCommands, OrderRulesWriteNothing) {
  FakeServer fake;
  fake.script(init_ok().u8(4).u8(0).u8(0).u8(0).str("").u8(0).ok().u8(JIX_VIZ_RESP_SHUTDOWN).ok());
  const JIX_VIZ_OPTIONS o = fake.options();
  JIX_VIZ_ERROR err{};
  JIX_VIZ_HANDLE *h = JIX_VIZInit(&o, nullptr, &err);
  ASSERT_NE(h, nullptr);
  // Command 1 is still pending: everything else waits.
  EXPECT_FALSE(JIX_VIZCmdGetErrorCode(h, &err));
  EXPECT_EQ(err.code, JIX_VIZ_ERR_PENDING);
  // A breach of the order rules leaves the session usable, which the calls that follow depend on.
  EXPECT_FALSE(JIX_VIZFatalError(&err));
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_INIT, nullptr, &err));

  ASSERT_TRUE(JIX_VIZCmdJIXStmt(h, "a", &err));
  // A second command while the first is pending changes nothing.
  err = {};
  EXPECT_FALSE(JIX_VIZCmdJIXStmt(h, "b", &err));
  EXPECT_EQ(err.code, JIX_VIZ_ERR_PENDING);
  EXPECT_EQ(JIX_VIZAccessModeCurrentCommand(h), JIX_VIZ_CMD_STMT);
  // Refused arguments: nothing written, the full-refresh flag stands.
  h->caches.stack.full_refresh = 1;
  // The accepted values are -1 and, as the tests use them, 2 and 5. Statement "a" is still pending
  // here, yet the error is the range and not the pending command: the arguments are checked before
  // the order rule.
  for (int32_t levels : {0, 1, -2}) {
    err = {};
    EXPECT_FALSE(JIX_VIZCmdGetVarInfoStack(h, levels, &err));
    EXPECT_EQ(err.code, JIX_VIZ_ERR_RANGE);
  }
  EXPECT_EQ(h->caches.stack.full_refresh, 1);
  err = {};
  EXPECT_FALSE(JIX_VIZCmdUpdateBreakpoints(h, "f", nullptr, -1, 0, &err));
  EXPECT_EQ(err.code, JIX_VIZ_ERR_RANGE);
  JIX_VIZ_RESPONSE_BODY body{};
  err = {};
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_READY, &body, &err));
  // The stack command sends the full-refresh byte once and clears it.
  EXPECT_TRUE(JIX_VIZCmdGetVarInfoStack(h, 2, &err));
  EXPECT_EQ(h->caches.stack.full_refresh, 0);
  // A null handle never reached command 1.
  err = {};
  EXPECT_FALSE(JIX_VIZCmdRbufClear(nullptr, &err));
  EXPECT_EQ(err.code, JIX_VIZ_ERR_NOT_INIT);
  // With no handle there is nothing to end, so this counts as success, whereas a command on a null
  // handle is an error.
  EXPECT_TRUE(JIX_VIZShutdown(nullptr, 0, nullptr, &err));
  // The shutdown's command 2 is refused too while command 10 is pending.
  int status = -1;
  EXPECT_FALSE(JIX_VIZShutdown(h, 0, &status, &err));
  EXPECT_EQ(err.code, JIX_VIZ_ERR_PENDING);
  // The record holds only what was accepted: command 1, statement "a", and command 10 with refresh
  // octet 1 and level 2. Neither "b", the refused arguments nor the shutdown's command 2 left an
  // octet behind.
  EXPECT_EQ(hex(fake.file("cmd")), hex(cmd1(0x40).u8(3).str("a").u8(10).u8(1).i32(2).s));
}

// ---- Responses and answers -------------------------------------------------

TEST(VizClientResponses, CallbackBodiesAndAnswers) {
  FakeServer fake;
  // Longer than the prompt field can hold, to exercise the cut checked further down.
  const std::string long_prompt(200, 'p');
  Bytes s = init_ok();
  s.u8(19);  // answered inside the library, never seen
  s.u8(21).i32(7);
  s.u8(22).str(long_prompt);
  s.u8(23).str("$ ");
  s.u8(24).str("JIX> ");
  s.u8(25).u8(1);
  s.u8(26).u8(1).u8(0).str("FOO");
  s.u8(27).u8(1);
  s.u8(28);
  s.u8(29);
  s.u8(30).u8(1).u8(0).str("Title").str("Text");
  s.u8(31).u32(5).str("one").str("two");
  s.u8(32);
  s.u8(33);
  // The fields come in the same order as a breakpoint record in command 18: file, line, kind,
  // once, after, track, condition.
  s.u8(34).str("/x/y.pro").i32(9).i32(1).u8(0).i32(2).u8(1).str("");
  s.u8(35).str("/x/y.pro").i32(9).i32(11);
  s.u8(36).str("/x/y.pro").i32(11).str("MYPRO").i32(-3);
  s.u8(37).str("/x/z.pro").i32(4).i32(6).i32(1);
  s.u8(38).str("/x/o.pro").u8(1);
  s.u8(39).str("/x/c.pro");
  s.u8(40).str("/p1:/p2");
  s.u8(41).str("PLOT");
  s.u8(42).str("/tmp");
  s.u8(43).str("VAR");
  // Each value starts with a type octet that decides how many octets follow. The integer takes
  // two, low octet first, so 34 12 is 0x1234; the string takes a count and its characters.
  s.u8(44).str("note").u8(JIX_TYP_INT).u8(0x34).u8(0x12).u8(JIX_TYP_STRING).str("hi");
  s.u8(45);
  s.u8(40).str("");
  s.u8(JIX_VIZ_RESP_SHUTDOWN).ok();
  fake.script(s.u8(20));
  // Exactly the codes that are answered below. The remaining responses are only read.
  const std::vector<int32_t> subs = {22, 23, 25, 28, 30, 32, 37};
  JIX_VIZ_OPTIONS o = fake.options(JIX_VIZ_OPT_SUBSCRIBE);
  o.subscriptions = subs.data();
  o.n_subscriptions = static_cast<int32_t>(subs.size());
  JIX_VIZ_ERROR err{};
  JIX_VIZ_HANDLE *h = JIX_VIZInit(&o, nullptr, &err);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_INIT, nullptr, &err));
  JIX_VIZ_RESPONSE_BODY b{};
  // Reads one response in the required two steps. The body must be taken before the next code,
  // otherwise the next read would take the first body octet for a code.
  auto next = [&](int want) {
    int code = 0;
    err = {};
    EXPECT_TRUE(JIX_VIZGetResponseCode(h, want, &code, &err)) << want;
    EXPECT_EQ(code, want);
    EXPECT_TRUE(JIX_VIZGetResponseBody(h, code, &b, &err)) << want << " " << JIX_VIZGetErrorString(&err);
  };
  next(21);
  EXPECT_EQ(b.exit_done.status, 7);
  next(22);
  // The 200 characters are cut to 127, but all of them are consumed: the next response code would
  // not be 23 otherwise.
  EXPECT_EQ(std::string(b.prompt.prompt), long_prompt.substr(0, 127));
  // An answer that does not match the pending response writes nothing.
  EXPECT_FALSE(JIX_VIZAnswerReadProgLine(h, "no", &err));
  EXPECT_EQ(err.code, JIX_VIZ_ERR_BAD_ANSWER);
  // The refused answer above did not use up the pending response, so the matching one is still
  // accepted.
  EXPECT_TRUE(JIX_VIZAnswerReadIOLine(h, "in", &err));
  // Answered once: the same answer again is a mismatch.
  EXPECT_FALSE(JIX_VIZAnswerReadIOLine(h, "in", &err));
  next(23);
  EXPECT_STREQ(b.prompt.prompt, "$ ");
  EXPECT_TRUE(JIX_VIZAnswerReadProgLine(h, "p", &err));
  next(24);
  EXPECT_STREQ(b.prompt.prompt, "JIX> ");
  next(25);
  EXPECT_EQ(b.get_kbrd.wait, 1);
  EXPECT_TRUE(JIX_VIZAnswerGetKbrd(h, 0x141, &err));
  next(26);
  EXPECT_EQ(b.new_routine.first, 1);
  EXPECT_EQ(b.new_routine.second, 0);
  EXPECT_STREQ(b.new_routine.name, "FOO");
  next(27);
  EXPECT_EQ(b.death_hint.flag, 1);
  next(28);
  EXPECT_TRUE(JIX_VIZAnswerResetSessionConfirm(h, 5, &err));
  next(29);
  next(30);
  EXPECT_EQ(b.modal_msg.first, 1);
  EXPECT_STREQ(b.modal_msg.title, "Title");
  EXPECT_STREQ(b.modal_msg.text, "Text");
  EXPECT_TRUE(JIX_VIZAnswerModalMsg(h, &err));
  next(31);
  EXPECT_EQ(b.bml_notify.code, 5);
  EXPECT_STREQ(b.bml_notify.text1, "one");
  EXPECT_STREQ(b.bml_notify.text2, "two");
  next(32);
  EXPECT_TRUE(JIX_VIZAnswerMoreQuery(h, 2, &err));
  next(33);
  next(34);
  EXPECT_STREQ(b.breakpoint.file, "/x/y.pro");
  EXPECT_EQ(b.breakpoint.line, 9);
  EXPECT_EQ(b.breakpoint.kind, 1);
  EXPECT_EQ(b.breakpoint.after, 2);
  EXPECT_EQ(b.breakpoint.track, 1);
  EXPECT_STREQ(b.breakpoint.condition, "");
  next(35);
  EXPECT_EQ(b.bp_moved.old_line, 9);
  EXPECT_EQ(b.bp_moved.new_line, 11);
  next(36);
  EXPECT_STREQ(b.debug_send.routine, "MYPRO");
  EXPECT_EQ(b.debug_send.error_code, -3);
  next(37);
  EXPECT_STREQ(b.compile_err.file, "/x/z.pro");
  EXPECT_EQ(b.compile_err.line, 4);
  EXPECT_EQ(b.compile_err.column, 6);
  EXPECT_EQ(b.compile_err.phase, 1);
  EXPECT_TRUE(JIX_VIZAnswerCompileErrConfirm(h, &err));
  next(38);
  EXPECT_STREQ(b.open_file.path, "/x/o.pro");
  EXPECT_EQ(b.open_file.flag, 1);
  next(39);
  EXPECT_STREQ(b.text.text, "/x/c.pro");
  next(40);
  EXPECT_EQ(b.path.length, 7);
  EXPECT_STREQ(b.path.text, "/p1:/p2");
  next(41);
  EXPECT_STREQ(b.text.text, "PLOT");
  next(42);
  EXPECT_STREQ(b.text.text, "/tmp");
  next(43);
  EXPECT_STREQ(b.delvar.name, "VAR");
  next(44);
  EXPECT_STREQ(b.notify.name, "note");
  EXPECT_EQ(b.notify.value1.type, JIX_TYP_INT);
  EXPECT_EQ(b.notify.value1.value.i, 0x1234);
  EXPECT_EQ(b.notify.value2.type, JIX_TYP_STRING);
  // This check stops the test before the pointer is used with an unexpected length. The text is
  // then built from slen rather than by looking for a terminator.
  ASSERT_EQ(b.notify.value2.value.str.slen, 2);
  EXPECT_EQ(std::string(b.notify.value2.value.str.s, 2), "hi");
  next(45);
  next(40);
  EXPECT_EQ(b.path.length, 0);
  // An empty path is delivered as an empty text and not as a null pointer; the comparison would
  // fail for null.
  EXPECT_STREQ(b.path.text, "");
  // An expected code that differs is error 9; its body can still be read.
  int code = 0;
  err = {};
  EXPECT_FALSE(JIX_VIZGetResponseCode(h, 4, &code, &err));
  EXPECT_EQ(code, 3);
  EXPECT_EQ(err.code, JIX_VIZ_ERR_BADPROTOCOL);
  // Reads the one-octet error state that makes up the rest of response 3. After that the stream is
  // in step again, so unlike the failure below, a mismatch of the expected code does not end the
  // session.
  EXPECT_TRUE(JIX_VIZCmdJIXStmtResponseErrstate(h, &err));
  // A code the protocol does not use is not a body the library can read:
  // what follows it cannot be read in step, and the session has ended.
  EXPECT_TRUE(JIX_VIZGetResponseCode(h, 0, &code, &err));
  // An expected code of 0 accepts any code, so an unused one is handed over without complaint. The
  // failure comes only when its body is asked for.
  EXPECT_EQ(code, 20);
  EXPECT_FALSE(JIX_VIZGetResponseBody(h, code, &b, &err));
  EXPECT_EQ(err.code, JIX_VIZ_ERR_BADPROTOCOL);
  err = {};
  EXPECT_FALSE(JIX_VIZGetResponseCode(h, 0, &code, &err));
  EXPECT_EQ(err.code, JIX_VIZ_ERR_BADPROTOCOL);
  // The shutdown works on a session that has already ended and reports success in abort mode.
  EXPECT_TRUE(JIX_VIZShutdown(h, 1, nullptr, &err));
}

TEST(VizClientResponses, AnswersReachTheAnswerPipe) {
  FakeServer fake;
  // Four questions from the server come between the start and response 4, as they would while a
  // statement runs. Code 19 stands first to show that it is answered without the caller seeing it.
  fake.script(init_ok()
                  .u8(19)
                  .u8(22)
                  .str("?")
                  .u8(25)
                  .u8(0)
                  .u8(28)
                  .u8(32)
                  .u8(4)
                  .u8(0)
                  .u8(0)
                  .u8(0)
                  .str("")
                  .u8(0)
                  .ok()
                  .u8(JIX_VIZ_RESP_SHUTDOWN)
                  .ok());
  const std::vector<int32_t> subs = {22, 25, 28, 32};
  JIX_VIZ_OPTIONS o = fake.options(JIX_VIZ_OPT_SUBSCRIBE);
  o.subscriptions = subs.data();
  o.n_subscriptions = static_cast<int32_t>(subs.size());
  JIX_VIZ_ERROR err{};
  JIX_VIZ_HANDLE *h = JIX_VIZInit(&o, nullptr, &err);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_INIT, nullptr, &err));
  ASSERT_TRUE(JIX_VIZCmdJIXStmt(h, "x", &err));
  JIX_VIZ_RESPONSE_BODY b{};
  // Takes whatever arrives, answers what has to be answered, and stops at response 4, which
  // finishes the statement.
  for (;;) {
    int code = 0;
    ASSERT_TRUE(JIX_VIZGetResponseCode(h, 0, &code, &err));
    ASSERT_NE(code, 19);
    ASSERT_TRUE(JIX_VIZGetResponseBody(h, code, &b, &err)) << code;
    if (code == 22) {
      EXPECT_TRUE(JIX_VIZAnswerReadIOLine(h, "line", &err));
    }
    if (code == 25) {
      EXPECT_TRUE(JIX_VIZAnswerGetKbrd(h, 0x141, &err));
    }
    if (code == 28) {
      EXPECT_TRUE(JIX_VIZAnswerResetSessionConfirm(h, 1, &err));
    }
    if (code == 32) {
      EXPECT_TRUE(JIX_VIZAnswerMoreQuery(h, 0, &err));
    }
    if (code == 4) break;
  }
  int status = -1;
  EXPECT_TRUE(JIX_VIZShutdown(h, 0, &status, &err));
  // Every answer begins with the code of the response it belongs to, followed by its value if it
  // has one. The key 0x141 takes four octets, 41 01 00 00; the last two answers take one each. The
  // leading 19 is the answer the library gave by itself.
  EXPECT_EQ(hex(fake.file("answer")),
            hex(Bytes().u8(19).u8(22).str("line").u8(25).i32(0x141).u8(28).u8(1).u8(32).u8(0).s));
}

TEST(VizClientResponses, UntilDropsTheNamesOfAnUnawaitedResponseEight) {
  FakeServer fake;
  // In response 8 the count comes before the error state and the names after it, outside the body.
  // Names nobody fetches would therefore be read as the next response code, which is why skipping
  // the first response 8 has to drop PRINT and PLOT as well.
  fake.script(init_ok()
                  .u8(8)
                  .u32(1)
                  .u32(2)
                  .ok()
                  .str("PRINT")
                  .str("PLOT")
                  .u8(24)
                  .str("> ")
                  .u8(4)
                  .u8(0)
                  .u8(0)
                  .u8(0)
                  .str("")
                  .u8(0)
                  .ok()
                  .u8(8)
                  .u32(0)
                  .u32(2)
                  .ok()
                  .str("AND")
                  .str("BEGIN")
                  .u8(JIX_VIZ_RESP_SHUTDOWN)
                  .ok());
  const JIX_VIZ_OPTIONS o = fake.options();
  JIX_VIZ_ERROR err{};
  JIX_VIZ_HANDLE *h = JIX_VIZInit(&o, nullptr, &err);
  ASSERT_NE(h, nullptr);
  JIX_VIZ_RESPONSE_BODY b{};
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_INIT, &b, &err));
  ASSERT_TRUE(JIX_VIZCmdJIXStmt(h, "x", &err));
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_READY, &b, &err));
  ASSERT_TRUE(JIX_VIZCmdGetids(h, 0, &err));
  // This time response 8 is the awaited one, so its names stay in the pipe. The caller must fetch
  // as many as count says before reading anything else.
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_GETIDS, &b, &err));
  ASSERT_EQ(b.getids.count, 2u);
  // Room for three characters and the terminator: AND fits exactly, BEGIN does not.
  char name[4];
  EXPECT_TRUE(JIX_VIZGetXDataCmdGetids(h, name, sizeof name, &err));
  EXPECT_STREQ(name, "AND");
  EXPECT_TRUE(JIX_VIZGetXDataCmdGetids(h, name, sizeof name, &err));
  EXPECT_STREQ(name, "BEG");  // cut, and the rest consumed
  int status = -1;
  // Success here depends on the cut name having been consumed to its end; a remaining "IN" would
  // be read in place of response 3.
  EXPECT_TRUE(JIX_VIZShutdown(h, 0, &status, &err)) << JIX_VIZGetErrorString(&err);
}

// A response that cannot be read whole (a text longer than any string, a
// value of no type of the wire) leaves the pipe out of step: the failure is
// fatal, it ends the session, and every later call on the handle gives it
// at once instead of a failure of the order rules or of garbage read.
TEST(VizClientResponses, AResponseThatCannotBeReadWholeEndsTheSessionWithItsError) {
  const struct {
    const char *what;
    // A response 44 broken at a chosen point. The first announces 2^46 characters, a count that
    // must be refused rather than waited for; the second has a valid name and fails at its first
    // value.
    Bytes notify;
    int code;
  } cases[] = {
      {"a text longer than any string", Bytes().u8(44).u64(uint64_t{1} << 46).raw("name"), JIX_VIZ_ERR_BADPROTOCOL},
      {"a value of type 200", Bytes().u8(44).str("name").u8(200).u8(0), JIX_VIZ_ERR_DATATYPE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    FakeServer fake;
    Bytes s = init_ok();
    s.raw(c.notify.s);
    // Well-formed responses follow the broken one. The failures below thus come from the ended
    // session and not from a lack of data.
    s.u8(4).u8(0).u8(0).u8(0).str("").u8(0).ok();
    fake.script(s.u8(JIX_VIZ_RESP_SHUTDOWN).ok());
    const JIX_VIZ_OPTIONS o = fake.options();
    JIX_VIZ_ERROR err{};
    JIX_VIZ_HANDLE *h = JIX_VIZInit(&o, nullptr, &err);
    ASSERT_NE(h, nullptr);
    JIX_VIZ_RESPONSE_BODY b{};
    ASSERT_TRUE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_INIT, &b, &err));
    int code = 0;
    ASSERT_TRUE(JIX_VIZGetResponseCode(h, 0, &code, &err));
    EXPECT_EQ(code, 44);
    err = {};
    EXPECT_FALSE(JIX_VIZGetResponseBody(h, code, &b, &err));
    EXPECT_EQ(err.code, c.code);
    EXPECT_TRUE(JIX_VIZFatalError(&err));
    // Cleared before every call, so each one has to deliver the original error anew.
    err = {};
    EXPECT_FALSE(JIX_VIZCmdJIXStmt(h, "x = 1", &err));
    EXPECT_EQ(err.code, c.code) << "the next command";
    err = {};
    EXPECT_FALSE(JIX_VIZGetResponseCode(h, 0, &code, &err));
    EXPECT_EQ(err.code, c.code) << "the next read";
    err = {};
    EXPECT_FALSE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_READY, &b, &err));
    EXPECT_EQ(err.code, c.code);
    int status = -1;
    JIX_VIZShutdown(h, 0, &status, &err);
  }
}

// ---- Shutdown, interrupts and a peer that has gone ----------------------

TEST(VizClientShutdown, ExitStatusAndInterruptBytes) {
  FakeServer fake;
  // The status file is read only after the server has seen all its pipes close, so a 7 also shows
  // that the server ended by itself and was not killed.
  fake.status(7);
  fake.script(init_ok().u8(JIX_VIZ_RESP_SHUTDOWN).ok());
  const JIX_VIZ_OPTIONS o = fake.options();
  JIX_VIZ_ERROR err{};
  JIX_VIZ_HANDLE *h = JIX_VIZInit(&o, nullptr, &err);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_INIT, nullptr, &err));
  EXPECT_TRUE(JIX_VIZSendInterrupt(h));
  // The interrupt may come from another thread while a statement runs.
  std::thread([h] { EXPECT_TRUE(JIX_VIZSendInterrupt(h)); }).join();
  int status = -1;
  EXPECT_TRUE(JIX_VIZShutdown(h, 0, &status, &err));
  EXPECT_EQ(status, 7);
  // One 01 for each interrupt, then the shutdown's ff. The thread was joined before the shutdown,
  // so the handle was still valid for it and its octet must come first.
  EXPECT_EQ(hex(fake.file("intr")), "01 01 ff ");
  EXPECT_EQ(hex(fake.file("cmd")), hex(cmd1(0x40).u8(2).s));
}

TEST(VizClientShutdown, AbortKillsWithoutReadingResponseThree) {
  FakeServer fake;
  // The server will neither read nor exit, so a shutdown that waited for it to finish would never
  // return.
  fake.hang();
  fake.script(init_ok());
  const JIX_VIZ_OPTIONS o = fake.options();
  JIX_VIZ_ERROR err{};
  JIX_VIZ_HANDLE *h = JIX_VIZInit(&o, nullptr, &err);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_INIT, nullptr, &err));
  ASSERT_TRUE(JIX_VIZCmdJIXStmt(h, "while 1 do a = 1", &err));
  const auto t0 = std::chrono::steady_clock::now();
  int status = -1;
  err = {};
  EXPECT_TRUE(JIX_VIZShutdown(h, 1, &status, &err)) << JIX_VIZGetErrorString(&err);
  // The server was killed and so has no exit code of its own; the caller gets 1.
  EXPECT_EQ(status, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20)) << "the loop did not stop";
}

TEST(VizClientShutdown, APeerThatHasGoneIsAnErrorNotASignal) {
  FakeServer fake;
  fake.hang();
  fake.script(init_ok());
  const JIX_VIZ_OPTIONS o = fake.options();
  JIX_VIZ_ERROR err{};
  JIX_VIZ_HANDLE *h = JIX_VIZInit(&o, nullptr, &err);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_INIT, nullptr, &err));
  const pid_t pid = static_cast<pid_t>(JIX_VIZAccessPID(h));
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  // Wait until the process is a zombie: its pipe ends are closed then.
  for (int i = 0; i < 500; ++i) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the program name, which stands in parentheses, as in "123 (name)
    // Z". Searching for the last parenthesis copes with a name that contains one. The process
    // remains a zombie until its parent collects it, so the state cannot slip by; the loop gives
    // up after about five seconds.
    const size_t paren = stat.rfind(')');
    if (paren != std::string::npos && stat.size() > paren + 2 && stat[paren + 2] == 'Z') break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  err = {};
  EXPECT_FALSE(JIX_VIZCmdJIXStmt(h, "print, 1", &err));
  EXPECT_EQ(err.code, JIX_VIZ_ERR_WRITE);
  EXPECT_EQ(err.kind, JIX_VIZ_SYSERR_ERRNO);
  // Writing to a pipe without a reader raises SIGPIPE, which by default would end the test
  // program. Reaching this line shows that the library turns it into an ordinary error.
  EXPECT_EQ(err.value, EPIPE);
  EXPECT_TRUE(JIX_VIZFatalError(&err));
  // Reading meets the end of the response pipe.
  int code = 0;
  err = {};
  EXPECT_FALSE(JIX_VIZGetResponseCode(h, 0, &code, &err));
  // The read reports its own cause, the end of the pipe, and does not repeat the earlier write
  // error.
  EXPECT_EQ(err.code, JIX_VIZ_ERR_EOF);
  EXPECT_FALSE(JIX_VIZSendInterrupt(h));
  int status = -1;
  err = {};
  EXPECT_FALSE(JIX_VIZShutdown(h, 0, &status, &err));
  // Command 2 cannot be written either, so the shutdown fails, but it still fills in a status.
  EXPECT_EQ(err.code, JIX_VIZ_ERR_WRITE);
  EXPECT_EQ(status, 1);
}

TEST(VizClientShutdown, AbortModeStopsInterrupts) {
  FakeServer fake;
  fake.script(init_ok());
  const JIX_VIZ_OPTIONS o = fake.options();
  JIX_VIZ_ERROR err{};
  JIX_VIZ_HANDLE *h = JIX_VIZInit(&o, nullptr, &err);
  ASSERT_NE(h, nullptr);
  // Set directly in the handle, so that the session is in abort mode without JIX_VIZShutdown
  // having been called.
  h->abort_mode = 1;
  EXPECT_EQ(JIX_VIZAccessModeAbort(h), 1);
  EXPECT_FALSE(JIX_VIZSendInterrupt(h));
  // In abort mode the order rules are lifted: a command goes out even
  // though command 1 is still pending.
  EXPECT_TRUE(JIX_VIZCmdRbufClear(h, &err));
  int status = -1;
  // The argument asks for an orderly end, but the mode in the handle prevails: no response 3 was
  // scripted, and the call still succeeds with status 1, as an abort does.
  EXPECT_TRUE(JIX_VIZShutdown(h, 0, &status, &err));
  EXPECT_EQ(status, 1);
}

TEST(VizClientResponses, FailedInitialisationIsAnsweredWithTwo) {
  FakeServer fake;
  // The third octet, 1, marks the start as failed, and the error state carries the reason.
  fake.script(Bytes().u8(JIX_VIZ_RESP_INIT).u8(0).u8(0).u8(1).state(JIX_VIZ_ERR_INIT));
  // A subscription that waits for answers makes the client set up the answer pipe, which the reply
  // at the end of this test needs.
  const std::vector<int32_t> subs = {JIX_VIZ_RESP_READ_IO_LINE};
  JIX_VIZ_OPTIONS o = fake.options(JIX_VIZ_OPT_SUBSCRIBE);
  o.subscriptions = subs.data();
  o.n_subscriptions = 1;
  JIX_VIZ_ERROR err{};
  JIX_VIZ_HANDLE *h = JIX_VIZInit(&o, nullptr, &err);
  ASSERT_NE(h, nullptr);
  JIX_VIZ_RESPONSE_BODY b{};
  // The body is filled in although the call fails, so the caller can still inspect it.
  EXPECT_FALSE(JIX_VIZProcessResponseUntil(h, JIX_VIZ_RESP_INIT, &b, &err));
  EXPECT_EQ(err.code, JIX_VIZ_ERR_INIT);
  EXPECT_TRUE(JIX_VIZFatalError(&err));
  EXPECT_EQ(b.init.failed, 1);
  // The error state ended command 1; the answer matches the pending response.
  EXPECT_EQ(JIX_VIZAccessModeCurrentCommand(h), 0);
  err = {};
  EXPECT_FALSE(JIX_VIZAnswerModalMsg(h, &err));
  EXPECT_EQ(err.code, JIX_VIZ_ERR_BAD_ANSWER);
  EXPECT_TRUE(JIX_VIZAnswerJIXInitFailure(h, &err));
  int status = -1;
  JIX_VIZShutdown(h, 0, &status, &err);
  // Only the accepted answer was written, as a single octet with no value; the mismatched one left
  // nothing.
  EXPECT_EQ(hex(fake.file("answer")), "02 ");
}
