// A fixture server run by python3 from tests/fixtures/net, shared by the
// network tests.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A fixture server run by python3 from tests/fixtures/net; it prints its port
// and a newline on stdout, and the pipe stays open while it runs.
struct FixtureServer {
  pid_t pid = -1;
  int out = -1;
  int port = 0;

  void Start(const char *script, const std::vector<std::string> &args) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The program named as it is run: Python finds its library from argv[0].
    std::vector<std::string> words = {"/usr/bin/python3", script};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      execv("/usr/bin/python3", argv.data());
      _exit(127);
    }
    close(fds[1]);
    out = fds[0];
    std::string line;
    char ch = 0;
    while (read(out, &ch, 1) == 1 && ch != '\n') line += ch;
    port = std::atoi(line.c_str());
    ASSERT_GT(port, 0) << "the fixture server " << script << " did not start (its errors are above)";
  }
  void Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
  }
};

// The tree the FTP fixture serves below root: pub/a.txt, pub/b.txt, empty/.
inline void MakeFtpTree(const std::filesystem::path &root) {
  std::filesystem::create_directories(root / "pub");
  std::filesystem::create_directories(root / "empty");
  std::ofstream(root / "pub" / "a.txt", std::ios::binary) << "alpha\n";
  std::ofstream(root / "pub" / "b.txt", std::ios::binary) << "bravo\n";
}
