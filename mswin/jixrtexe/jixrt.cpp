// jixrt: runs a JIX application stored in a SAVE file, or one statement given
// with -e, through the core library, and ends with the application's exit
// status.
//
// The command line is parsed by the core's own option parser. The SAVE file
// is, in this order, the one named by -rt (the parser supplies "runtime.sav"
// when no name follows it), the one argument left on the command line, or the
// preference JIX_WINRT_FILE when it expands to exactly one path. A name
// from -rt and an argument left over must name the same file: file names
// are case-sensitive here, so two names agree when they are equal or lead
// to one file (app.sav and ./app.sav, a link, a folder that ignores case).
//
// On this platform the launcher has no window of its own: the application's
// own windows and widgets are made by the core's window layer when first
// used. So -noruntimeicon and the preference JIX_WINRT_ICON are accepted and
// have no effect, and no wait states need clearing after start-up. Closing
// the application is SIGTERM or SIGHUP: the signal only sets a flag, and the
// main thread shuts the core down through JIX_Cleanup(0) at its next yield.
//
// Every failure before the core takes over writes one line on standard error
// and ends the program with status 1; afterwards the core ends the process
// with the application's exit status.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "jix_export.h"

namespace {

// Set by the close signals, taken by the main thread's next yield.
std::atomic<bool> g_close_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the close signal handler stores it");

JIX_UICB_YIELD g_previous_yield = nullptr;

constexpr int kFailureStatus = 1;
// JIX_FillPathExpandSingle writes at most 1024 characters and the null.
constexpr size_t kPathBufferSize = 1025;

// Runs in the signal handler: one lock-free store.
void RuntimeCloseSignal(int) { g_close_requested.store(true); }

// The core's yield: where the application may be closed safely.
void RuntimeYield(int flags) {
  if (g_close_requested.exchange(false)) JIX_Cleanup(0);
  if (g_previous_yield != nullptr) g_previous_yield(flags);
}

// The core's text: to this process's standard output and standard error.
void RuntimeOutput(int flags, char *buf, int n) {
  FILE *stream = (flags & JIX_TOUT_F_STDERR) ? stderr : stdout;
  std::fwrite(buf, 1, static_cast<size_t>(n), stream);
  if (flags & JIX_TOUT_F_NLPOST) std::fputc('\n', stream);
  std::fflush(stream);
}

// The launcher's error text, as one line on standard error.
void RuntimeErrorBox(const char *text) {
  std::fputs(text, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

int RuntimeFail(const char *text) {
  RuntimeErrorBox(text);
  return kFailureStatus;
}

// Whether two names of SAVE files name one file: equal, or leading to the
// same file of the same device.
bool SameSaveFile(const char *a, const char *b) {
  if (std::strcmp(a, b) == 0) return true;
  struct stat sa {};
  struct stat sb {};
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Makes the application closable: SIGTERM and SIGHUP ask for the close. A
// second signal of the same kind, while the first waits for a yield, ends
// the process at once (the handler is reset when it runs). The icon file
// (JIX_WINRT_ICON) has nothing to show it on here. Returns nonzero on
// success.
int RegisterRuntimeClass(const char *icon_file) {
  (void)icon_file;
  struct sigaction action {};
  action.sa_handler = RuntimeCloseSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGHUP, &action, nullptr) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  uint32_t options = 0;
  const char *save_file = nullptr;
  const char *statement = nullptr;

  // The core's options, then the preferences with those given here.
  const char *error = JIX_CmdLineProcess(&argc, argv, &options, &save_file, &statement);
  JIX_InitInternalThroughPref();

  // Closing the application.
  if (!RegisterRuntimeClass(JIX_PrefValueJIX_WINRT_ICON())) return kFailureStatus;

  // Options left that the core does not know.
  if (error == nullptr) error = JIX_CmdLineCheckUnknown(argc, argv);
  if (error != nullptr) return RuntimeFail(error);

  // Which SAVE file. With a statement the parser has already refused -rt
  // and arguments left over, and JIX_WINRT_FILE is not looked at.
  char expanded[kPathBufferSize] = {0};
  if (statement == nullptr) {
    options |= JIX_INIT_RUNTIME;
    if (argc > 2) return RuntimeFail("Too many arguments specified.");
    if (argc == 2) {
      if (save_file != nullptr && !SameSaveFile(save_file, argv[1]))
        return RuntimeFail("Only one savefile can be specified.");
      save_file = argv[1];
      argc = 1;
      argv[1] = nullptr;
    }
    if (save_file == nullptr) {
      const char *pref = JIX_PrefValueJIX_WINRT_FILE();
      if (pref != nullptr && *pref != '\0') {
        JIX_STRING spec{static_cast<int32_t>(std::strlen(pref)), 0, const_cast<char *>(pref)};
        if (JIX_FillPathExpandSingle(&spec, expanded) && expanded[0] != '\0') save_file = expanded;
      }
    }
    if (save_file == nullptr || *save_file == '\0') return RuntimeFail("No runtime save file specified.");
  }

  // The core, without a command line of its own; its text goes to this
  // process's standard streams.
  JIX_ToutPush(RuntimeOutput);
  JIX_HOST_INIT init{options | JIX_INIT_NOCMDLINE, 0, nullptr, nullptr};
  if (!JIX_Initialize(&init)) return RuntimeFail("Unable to initialize JIX.");

  // The close request is taken at the core's yields. (There is no
  // message queue to post a quit message to at shutdown.)
  g_previous_yield = JIX_UicbRegYield(RuntimeYield);

  // The core is initialised, so the option words below change nothing
  // more; neither call returns.
  if (statement != nullptr) JIX_ExecuteCommandFromCmdLine(0, statement);
  JIX_Runtime(options, nullptr, nullptr, save_file);
}
