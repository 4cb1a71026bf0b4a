// Running the console front end for its tests: a copy of jixcl in a
// distribution folder of its own, beside the stand-in bridge layer that
// records every call in a log. Each run has a scratch folder, which is
// also its working folder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/child_wait.hpp"

namespace jixcltest {

namespace fs = std::filesystem;

using Env = std::vector<std::pair<std::string, std::string>>;

inline std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path &p, const std::string &text, bool executable = false) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  if (executable) chmod(p.c_str(), 0755);
}

// A scratch folder, removed afterwards.
class Scratch {
 public:
  explicit Scratch(const std::string &leaf = "run") {
    std::string pattern = "/tmp/jixcl_test_XXXXXX";
    root_ = mkdtemp(pattern.data());
    dir_ = root_ / leaf;
    fs::create_directories(dir_);
  }
  ~Scratch() { fs::remove_all(root_); }
  const fs::path &dir() const { return dir_; }
  const fs::path &root() const { return root_; }
  fs::path log() const { return root_ / "bridge.log"; }
  std::string log_text() const { return read_file(log()); }
  // The environment every run gets: the log, and nothing pointing at an
  // installation.
  Env env(Env more = {}) const {
    Env e{{"FAKE_BML_LOG", log().string()}};
    for (auto &kv : more) e.push_back(std::move(kv));
    return e;
  }

 private:
  fs::path root_, dir_;
};

struct Result {
  std::string out;
  int status = -1;  // the exit status; -1 when jixcl did not end by itself
  pid_t pid = -1;   // jixcl's process
};

// Runs jixcl with standard input and output redirected to files (piped
// mode), in the folder, until it ends (at most 20 s).
inline Result run_piped(const std::string &input, const Scratch &scratch, const Env &env = {},
                        std::vector<std::string> args = {}, const std::string &program = JIX_TEST_JIXCL,
                        std::chrono::seconds limit = std::chrono::seconds(20)) {
  const fs::path in = scratch.root() / "stdin", out = scratch.root() / "stdout";
  write_file(in, input);
  const pid_t pid = fork();
  if (pid == 0) {
    const int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(i, 0);
    dup2(o, 1);
    dup2(o, 2);
    if (chdir(scratch.dir().c_str()) != 0) _exit(126);
    unsetenv("JIX_BML_BMLDIR");
    unsetenv("JIX_DIR");
    for (const auto &[k, v] : scratch.env(env)) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Result r;
  r.pid = pid;
  r.status = jixtest::wait_child(pid, limit).value_or(-1);
  r.out = read_file(out);
  return r;
}

// True when every text of want appears in text, each after the one before.
inline bool in_order(const std::string &text, const std::vector<std::string> &want) {
  size_t at = 0;
  for (const std::string &w : want) {
    const size_t found = text.find(w, at);
    if (found == std::string::npos) return false;
    at = found + w.size();
  }
  return true;
}

// Waits for a file that another process writes, however long a loaded
// machine makes that take; false only when nothing comes in 30 s (a hang).
inline bool wait_for_file(const fs::path &p) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    if (fs::exists(p) && fs::file_size(p) > 0) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace jixcltest
