// A fixture for SAVE file tests: a temporary folder removed afterwards (the
// working directory is set back first), and statements run in a process of
// their own, so that this session never held what that one made.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/statements.hpp"

namespace jixtest {

// Runs the statements, joined into one line, in a fresh process of the real
// program (with the environment variables given set) and waits for it. The
// process is started anew rather than forked from this one: a fork copies a
// lock another thread of this process may hold at that moment (the
// allocator's, the thread pool's), and the child then waits for it forever.
inline void in_fresh_process(const std::vector<std::string> &statements,
                             const std::vector<std::pair<std::string, std::string>> &environment = {}) {
  std::string joined;
  for (const std::string &s : statements) joined += (joined.empty() ? "" : " & ") + s;
  char *argv[] = {const_cast<char *>("jix"), const_cast<char *>("-quiet"), const_cast<char *>("-e"), joined.data(),
                  nullptr};
  // This process's environment with the given variables set.
  std::vector<std::string> env_texts;
  for (char **e = environ; *e; ++e) {
    const std::string text = *e;
    bool replaced = false;
    for (const auto &[name, value] : environment) replaced = replaced || text.rfind(name + "=", 0) == 0;
    if (!replaced) env_texts.push_back(text);
  }
  for (const auto &[name, value] : environment) env_texts.push_back(name + "=" + value);
  std::vector<char *> envp;
  for (std::string &t : env_texts) envp.push_back(t.data());
  envp.push_back(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Only what is safe between fork and exec.
    if (int null = open("/dev/null", O_RDWR); null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
    }
    execve(JIX_TEST_PROGRAM, argv, envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 127) << "the program could not be started";
}

class SaveFolderTest : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    char tmpl[] = "/tmp/jix_savetest_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
  }
  void TearDown() override {
    run(("cd, '" + cwd_ + "'").c_str());
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Runs the statements in a process of their own (see in_fresh_process).
  template <class... S> void in_child(const S &...statements) { in_fresh_process({std::string(statements)...}); }
  std::string dir_, cwd_;
};

}  // namespace jixtest
