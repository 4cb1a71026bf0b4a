// A fixture for SAVE file tests: a temporary folder removed afterwards (the
// working directory is set back first), and statements run in a forked
// child process, so that the parent's session never held what the child
// made.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/statements.hpp"

namespace jixtest {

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
  // Runs each statement in a child process and waits for it.
  template <class... S>
  void in_child(const S &...statements) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      (JIX_ExecuteStr(std::string(statements).c_str()), ...);
      std::fflush(nullptr);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
  }
  std::string dir_, cwd_;
};

}  // namespace jixtest
