// A client that ends while its sessions are busy, for the ending tests:
//   call    an out-of-process session runs "wait, 30" on a second thread
//   inproc  an in-process session runs "wait, 30" on a second thread
//   acm     an in-process session runs "wait, 30" as an asynchronous command
//   fork    a forked child of an out-of-process client calls exit(0); the
//           parent's session goes on
//   busy    an in-process session runs a loop of statements on a second
//           thread, and main returns 5
//   busyexit the same, and main calls exit(7)
//   busyacm an in-process session runs the loop as an asynchronous
//           command, and main returns 6
// Before main returns the program writes "servers" with its servers'
// process identifiers, then "ending".
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "bml_viz_processes.hpp"
#include "jix_bml.h"

namespace {

int32_t session(const char *name) {
  JIX_BML_OPTIONS o{};
  o.flags = JIX_BML_OPT_CONTROL;
  o.control = 1;
  const int32_t c = JIX_BML_CreateJIXProcess(name, &o);
  if (c <= 0) {
    std::printf("no session: %s\n", JIX_BML_GetLastError(nullptr));
    std::exit(3);
  }
  return c;
}

void report_servers() {
  std::printf("servers");
  for (pid_t p : server_children()) std::printf(" %d", static_cast<int>(p));
  std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const std::string name = "ending" + std::to_string(getpid());
  if (mode == "call") {
    const int32_t c = session(name.c_str());
    std::thread([c] { JIX_BML_ExecuteString(c, "wait, 30"); }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::printf("destroy %d\n", JIX_BML_DestroyJIXProcess(c));
  } else if (mode == "inproc") {
    const int32_t c = session(nullptr);
    std::thread([c] { JIX_BML_ExecuteString(c, "wait, 30"); }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  } else if (mode == "acm") {
    const int32_t c = session(nullptr);
    int32_t command = 0;
    if (JIX_BML_ACM_ExecuteString(c, "wait, 30", &command) != 0) return 4;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  } else if (mode == "busy" || mode == "busyexit" || mode == "busyacm") {
    // The interpreter runs from its statement buffer all the time.
    const char *loop = "for i = 0LL, 3000000000LL do b = i";
    const int32_t c = session(nullptr);
    if (mode == "busyacm") {
      int32_t command = 0;
      if (JIX_BML_ACM_ExecuteString(c, loop, &command) != 0) return 4;
    } else {
      std::thread([c, loop] { JIX_BML_ExecuteString(c, loop); }).detach();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    report_servers();
    std::printf("ending\n");
    if (mode == "busyexit") std::exit(7);
    return mode == "busy" ? 5 : 6;
  } else if (mode == "fork") {
    const int32_t c = session(name.c_str());
    if (JIX_BML_ExecuteString(c, "a = 1") != 0) return 4;
    const pid_t child = ::fork();
    if (child == 0) std::exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::printf("child %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    JIX_VARIABLE one{};
    one.type = JIX_TYP_LONG;
    one.value.l = 41;
    if (JIX_BML_SetJIXVariable(c, "b", &one) != 0 || JIX_BML_ExecuteString(c, "b = b + a") != 0) return 5;
    JIX_VARIABLE *b = JIX_BML_GetJIXVariable(c, "b");
    std::printf("parent b = %d\n", b && b->type == JIX_TYP_LONG ? static_cast<int>(b->value.l) : -1);
    report_servers();
    std::printf("destroy %d\n", JIX_BML_DestroyJIXProcess(c));
  } else {
    return 2;
  }
  if (mode != "fork") report_servers();
  std::printf("ending\n");
  return 0;
}
