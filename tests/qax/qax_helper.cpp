// Plays the development environment for the launch and watcher tests: links
// libjix_qax.so as an environment does and reports what it sees on standard
// output, one line per event.
//
//   qax_helper remote ARGS...      QAX_CreateRemote with ARGS
//   qax_helper create ARGS...      QAX_Create with ARGS
//   qax_helper full ARGS...        128 LOCAL sessions first, then remote
//   qax_helper local-e STATEMENT   an in-process LOCAL session started with -e
//   qax_helper local ARGS...       an in-process LOCAL session on ARGS that
//                                  then runs print, 'after'
//   qax_helper launch EXE ARGS...  QAX_LaunchRemoteClient of EXE in /tmp
//   qax_helper local-sigint        an in-process LOCAL session: whether the
//                                  core took the interrupt signal
//
// After a remote or create call: with QAX_HELPER_STOP set the helper calls
// QAX_Stop on the key; it then waits QAX_HELPER_WAIT seconds (default 60),
// prints "alive" and exits with status 3.
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "jix_qax.h"

namespace {

void on_error(int key, int code) {
  std::printf("error %d %d\n", key, code);
  std::fflush(stdout);
}

void on_tout(int, int flags, const char *text, int length) {
  if (text && length > 0) std::fwrite(text, 1, static_cast<size_t>(length), stdout);
  if (flags & JIX_TOUT_F_NLPOST) std::fputc('\n', stdout);
  std::fflush(stdout);
}

void init(int key, int argc, char **argv) {
  std::printf("init %d %d", key, argc);
  for (int i = 0; i < argc && argv; ++i) std::printf(" [%s]", argv[i]);
  std::printf("\n");
  QAX_RegError(key, on_error);
  QAX_ToutPush(key, on_tout);
}

int finish(int key) {
  std::printf("key %d\n", key);
  std::fflush(stdout);
  if (std::getenv("QAX_HELPER_STOP")) {
    QAX_Stop(key);
    std::printf("stopped\n");
    std::fflush(stdout);
  }
  const char *wait = std::getenv("QAX_HELPER_WAIT");
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>((wait ? std::atof(wait) : 60.0) * 1000)));
  std::printf("alive\n");
  std::fflush(stdout);
  return 3;
}

// An environment reads the engine's responses on a thread of its own.
int start_reader(int key) {
  if (key >= 0) QAX_StartThreaded(key);
  return key;
}

std::atomic<bool> g_ready{false};
void on_ready(int) { g_ready = true; }
void init_ready(int key, int, char **) { QAX_RegServerReady(key, on_ready); }
void init_ready_tout(int key, int, char **) {
  QAX_RegServerReady(key, on_ready);
  QAX_ToutPush(key, on_tout);
}

}  // namespace

int main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  std::vector<char *> rest(argv + 2, argv + argc);
  rest.push_back(nullptr);
  const int n = argc - 2;
  if (mode == "remote") return finish(start_reader(QAX_CreateRemote(init, n, rest.data())));
  if (mode == "create") return finish(QAX_Create(init, n, rest.data()));
  if (mode == "full") {
    for (int i = 0; i < QAX_MAX_SESSIONS; ++i) QAX_Create(nullptr, 0, nullptr);
    return finish(start_reader(QAX_CreateRemote(init, n, rest.data())));
  }
  if (mode == "local-e" && n == 1) {
    char qax[] = "QAX", dash_e[] = "-e";
    char *words[] = {qax, dash_e, argv[2], nullptr};
    int key = QAX_Create(init, 3, words);
    std::thread requester([key] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      QAX_ExecuteString(key, "print, 'QUEUED'", QAX_CF_SYNC);
      std::printf("refused\n");
      std::fflush(stdout);
    });
    auto t0 = std::chrono::steady_clock::now();
    QAX_Start(key);
    requester.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("done %.1f\n", seconds);
    return 0;
  }
  if (mode == "launch" && n >= 1) {
    uint32_t pid = QAX_LaunchRemoteClient("/tmp", argv[2], n - 1, rest.data() + 1);
    std::printf("pid %s client %d\n", pid ? "started" : "0", QAX_GetClientID());
    std::fflush(stdout);
    return 0;
  }
  if (mode == "local") {
    int key = QAX_Create(init_ready_tout, n, rest.data());
    QAX_StartThreaded(key);
    while (!g_ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QAX_ExecuteString(key, "print, 'after'", QAX_CF_SYNC);
    std::fflush(stdout);
    ::_exit(0);
  }
  if (mode == "local-sigint") {
    int key = QAX_Create(init_ready, 0, nullptr);
    QAX_StartThreaded(key);
    while (!g_ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    struct sigaction act {};
    sigaction(SIGINT, nullptr, &act);
    std::printf("tty %d sigint %s\n", ::isatty(0), act.sa_handler == SIG_DFL ? "default" : "taken");
    std::fflush(stdout);
    ::_exit(0);
  }
  return 2;
}
