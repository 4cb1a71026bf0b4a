// The private print server of the printer tests (cups_private.sh): a
// cupsd of its own whose queue copies each job into a file, started for a
// test with the print clients of the process pointed at it; and grey
// pictures as the PDF readers write them.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace jixtest {

namespace fs = std::filesystem;

inline constexpr const char *kScript = JIX_TEST_SOURCE_DIR "/dgdevices/cups_private.sh";

// Starts the server for the test and points the print clients of this
// process at it; stops it at the end.
class PrintServer {
 public:
  explicit PrintServer(const char *paper = "Letter")
      : dir_(fs::temp_directory_path() / ("jix_print_server_" + std::to_string(getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    const std::string cmd = std::string("bash '") + kScript + "' start '" + dir_.string() + "' " + paper +
                            " >/dev/null";
    const int rc = std::system(cmd.c_str());
    status_ = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    if (status_ != 0) return;
    setenv("CUPS_SERVER", (dir_ / "cups.sock").c_str(), 1);
    setenv("CUPS_SERVERROOT", (dir_ / "root").c_str(), 1);
    setenv("HOME", (dir_ / "home").c_str(), 1);
    unsetenv("LPDEST");
    unsetenv("PRINTER");
  }
  ~PrintServer() {
    const std::string cmd = std::string("bash '") + kScript + "' stop '" + dir_.string() + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "stopping the print server failed\n");
    fs::remove_all(dir_);
  }
  // 0 when running, 77 when cupsd is not installed.
  int status() const { return status_; }
  const fs::path &dir() const { return dir_; }
  // The n-th job's file once the server has written it (empty after 15 s).
  fs::path job(int n) const {
    const fs::path p = dir_ / "out" / ("job-" + std::to_string(n));
    for (int i = 0; i < 150 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return fs::exists(p) ? p : fs::path();
  }

 private:
  fs::path dir_;
  int status_ = -1;
};

// A grey image: width, height, rows from the top.
struct Grey {
  int width = 0, height = 0;
  std::vector<unsigned char> px;
  unsigned char at(int x, int y) const {
    return px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

inline Grey read_pgm(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::string magic;
  Grey g;
  int maxval = 0;
  // The header's fields, with ghostscript's comment lines skipped.
  const auto field = [&f](auto &v) {
    f >> std::ws;
    while (f.peek() == '#') {
      std::string comment;
      std::getline(f, comment);
      f >> std::ws;
    }
    f >> v;
  };
  field(magic);
  field(g.width);
  field(g.height);
  field(maxval);
  f.get();
  g.px.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
  f.read(reinterpret_cast<char *>(g.px.data()), static_cast<std::streamsize>(g.px.size()));
  if (magic != "P5" || !f) g = Grey{};
  return g;
}

}  // namespace jixtest
