#include "runtime/startup/init.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "compiler/interp/problk.hpp"
#include "dgdevices/fonts/hershey.hpp"
#include "dgdevices/fonts/tt_cache.hpp"
#include "dgraphics/graphics.hpp"
#include "files/streams/io_buf.hpp"
#include "files/streams/stdunits.hpp"
#include "files/paths/workdir.hpp"
#include "host/dlink.hpp"
#include "host/dlm.hpp"
#include "host/os.hpp"
#include "host/prefs.hpp"
#include "host/thread.hpp"
#include "host/timers.hpp"
#include "host/uicb.hpp"
#include "ograph/scene/class_table.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/heap/heap.hpp"
#include "runtime/structs/builtin_structs.hpp"
#include "runtime/startup/motd.hpp"
#include "ograph/roi/itevent.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "widgets/widgets.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/layer/winsys.hpp"

namespace jix {
namespace {

// The functions told of each interrupt asked for through JIX_BailOut(1).
constexpr size_t kInterruptListeners = 8;
std::array<std::atomic<JIX_INTERRUPT_LISTENER>, kInterruptListeners> g_interrupt_listeners{};

void tell_interrupt_listeners() {
  for (const auto &slot : g_interrupt_listeners)
    if (JIX_INTERRUPT_LISTENER fn = slot.load()) fn();
}

// The platform in the words of !VERSION: OS_NAME (OS ARCH m MEMORY_BITS).
constexpr const char kVersion[] = "JIX Version 8.5.1, Linux (linux x86_64 m64)";
constexpr const char kMaker[] = "Made by the JIX developers.";
constexpr int kBannerRoom = 90;
constexpr rlim_t kStreamLimit = 2048;
constexpr int kNaturalLength = 8;

int g_initialized = 0;
bool g_internal_done = false;
int g_exit_status = 0;
uint32_t g_mode = 0;

// The run-time library's limit of open streams, raised to 2048 where the hard
// limit allows.
void raise_stream_limit() {
  struct rlimit rl;
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return;
  rlim_t want = std::min<rlim_t>(kStreamLimit, rl.rlim_max);
  if (rl.rlim_cur < want) {
    rl.rlim_cur = want;
    setrlimit(RLIMIT_NOFILE, &rl);
  }
}

// Type sizes and alignment: the largest natural alignment must be 8.
void check_alignment() {
  int computed =
      static_cast<int>(std::max({alignof(double), alignof(int64_t), alignof(void *), alignof(JIX_ALLTYPES)}));
  if (computed != kNaturalLength) JIX_Message(JIX_M_ALIGN_BADLEN, MSG_EXIT, kNaturalLength, computed);
}

// The server and development-environment hosts start in JIX_START_DIR when
// it names an existing path other than ".", else in the home directory.
void choose_working_dir() {
  std::optional<std::string> start = pref_text("JIX_START_DIR");
  if (start && !start->empty() && *start != "." && path_exists(start->c_str()) && set_working_dir(start->c_str()))
    return;
  std::string home = home_dir();
  set_working_dir(home.c_str());
}

// Has the run-time library run the exit handlers when the process exits.
void JIX_ExitRegisterAtexit() {
  std::atexit([] {
    win_process_exiting();
    JIX_ExitRunHandlers();
  });
}

// Ends the process after a host entry ran something: the exit status, or 1
// when what ran failed and nothing set a status.
[[noreturn]] void end_after(int result) {
  int status = JIX_Cleanup(1);
  if (result != 0 && status == 0) status = 1;
  std::exit(status);
}

int execute_statements(int count, char **statements) {
  // A success reports 0: no code of an earlier call may remain.
  JIX_MessageResetSysvErrorState();
  return JIX_Executive(JIX_EXEC_STATEMENTS, count, statements);
}

}  // namespace

uint32_t mode_word() { return g_mode; }
void mode_word_set(uint32_t bits) { g_mode |= bits; }

uint32_t mode_bits_from_options(uint32_t options) {
  if (options & JIX_INIT_EMBEDDED) options |= JIX_INIT_NOCMDLINE;
  uint32_t mode = 0;
  bool runtime = options & JIX_INIT_RUNTIME;
  if (options & JIX_INIT_OPSERVER) mode |= JIX_MODE_OPSERVER;
  if (options & JIX_INIT_DEVENV) mode |= JIX_MODE_DEVENV;
  if (runtime) mode |= JIX_MODE_RUNTIME | JIX_MODE_NOCMDLINE;
  if (options & JIX_INIT_NOCMDLINE) mode |= JIX_MODE_NOCMDLINE;
  if (!(mode & JIX_MODE_NOCMDLINE) || runtime || (mode & (JIX_MODE_OPSERVER | JIX_MODE_DEVENV)))
    mode |= JIX_MODE_EVENTS;
  if (options & JIX_INIT_QUIET) mode |= JIX_MODE_QUIET;
  if (options & JIX_INIT_NOINTERRUPT) mode |= JIX_MODE_NOINTERRUPT;
  if (options & JIX_INIT_NOERRSTATE_RET) mode |= JIX_MODE_NOERRSTATE_RET;
  return mode;
}

std::string banner_text(int columns) {
  std::string text = std::string(kVersion) + ".";
  text += columns < static_cast<int>(sizeof(kVersion) - 1) + kBannerRoom ? "\n" : " ";
  return text + kMaker;
}

void set_exit_status(int status) { g_exit_status = status; }

int initialize_with_args(uint32_t options, int *argc, char **argv) {
  JIX_HOST_INIT init{options, 0, argv, nullptr};
  if (argc) {
    init.options |= JIX_INIT_CLARGS;
    init.argc = *argc;
  }
  return JIX_Initialize(&init);
}

std::string quoted_file_statement(const char *prefix, const char *file) {
  std::string s = prefix;
  s += '\'';
  for (const char *p = file; *p; ++p) {
    s += *p;
    if (*p == '\'') s += '\'';
  }
  s += '\'';  // the parser refuses a string left open
  return s;
}

}  // namespace jix

using namespace jix;

extern "C" {

uint32_t JIX_GetModeWord(void) { return g_mode; }
uint32_t JIX_GetModeWord2(void) { return mode_word2(); }

const char *JIX_VersionBanner(void) { return kVersion; }

void JIX_InitInternalThroughPref(void) {
  if (g_internal_done) return;
  g_internal_done = true;
  JIX_RBtreeInitAll();
  JIX_PrefInit();
}

int JIX_Initialize(JIX_HOST_INIT *init) {
  if (g_initialized) return g_initialized;
  uint32_t options = init ? init->options : 0;

  raise_stream_limit();
  g_mode |= mode_bits_from_options(options);
  bool quiet = g_mode & JIX_MODE_QUIET;

  if (!quiet) JIX_ToutPrintf(JIX_TOUT_F_STDERR | JIX_TOUT_F_NLPOST, "%s", banner_text(term_columns()).c_str());
  thread_assert_main();
  // The GUI layer's first step reads the preferences and the mode.
  JIX_InitInternalThroughPref();
  JIX_WinInitMainWindow(init && (options & JIX_INIT_HWND) ? init->hwnd : nullptr);
  if ((g_mode & (JIX_MODE_OPSERVER | JIX_MODE_DEVENV)) && !(options & JIX_INIT_KEEP_CWD)) choose_working_dir();
  check_alignment();
  JIX_ExitRegisterAtexit();
  JIX_WidgetHashResize();  // the first widget ID table
  builtin_structs_init();
  JIX_ObjDefineBuiltinClasses();
  os_record_start_time();
  sysrtn_init();
  JIX_SysvarInitAll();
  JIX_DLinkGlueInit();
  JIX_hersh_ResetCodePage();
  JIX_ttInit();
  JIX_IOBufInit();
  stdunits_open();
  JIX_CpuInit();
  JIX_GraphicsInit(0);
  JIX_igRegisterSessionReset();
  main_program_init();
  JIX_UicbInitTextDone();
  JIX_DlmInit();
  if (!quiet) JIX_Tout(JIX_TOUT_F_STDERR | JIX_TOUT_F_NLPOST, "", 0);
  if (!quiet) motd_show();
  JIX_itInitialize();
  JIX_AsyncTimerInit();
  if (!(g_mode & JIX_MODE_RUNTIME))
    if (std::optional<std::string> startup = pref_text("JIX_STARTUP"); startup && !startup->empty())
      JIX_ExecutiveSetStartupFile(startup->c_str());
  JIX_WinInitGUI();

  g_initialized = 1;
  return g_initialized;
}

void JIX_Main(uint32_t options, int argc, char **argv) {
  if (!initialize_with_args(options, argc ? &argc : nullptr, argv)) std::exit(1);
  int result = JIX_Executive(JIX_EXEC_INTERACTIVE, argc >= 2 ? argc - 1 : 0, argc >= 2 ? argv + 1 : nullptr);
  end_after(result);
}

void JIX_Runtime(uint32_t options, int *argc, char **argv, const char *file) {
  if (!initialize_with_args(options | JIX_INIT_RUNTIME, argc, argv)) std::exit(1);
  end_after(JIX_RuntimeExec(file));
}

void JIX_ExecuteCommandFromCmdLine(uint32_t options, const char *statement) {
  JIX_HOST_INIT init{options, 0, nullptr, nullptr};
  if (!JIX_Initialize(&init)) std::exit(1);
  g_mode |= JIX_MODE_EVENTS;
  // Widgets the statement made are served until none is managed. Without
  // the widget routines no widget can exist, and there is nothing to serve.
  std::vector<const char *> statements = {statement};
  if (sysrtn_lookup(false, "WIDGET_PROCESS_EVENTS")) statements.push_back("WIDGET_PROCESS_EVENTS, /WHILE_MANAGED");
  statements.push_back("EXIT");
  end_after(execute_statements(static_cast<int>(statements.size()), const_cast<char **>(statements.data())));
}

int JIX_Win32Init(uint32_t options, void *, void *hwnd, void *) {
  JIX_HOST_INIT init{options | JIX_INIT_EMBEDDED, 0, nullptr, hwnd};
  if (hwnd) init.options |= JIX_INIT_HWND;
  JIX_Initialize(&init);
  return 1;
}

int JIX_ExecuteStr(const char *statement) {
  char *s = const_cast<char *>(statement);
  return execute_statements(1, &s);
}

int JIX_ExecuteStr2(const char *statement, int *exited) {
  int result = JIX_ExecuteStr(statement);
  if (exited) *exited = interp_state() == kInterpExit ? 1 : 0;
  return result;
}

int JIX_Execute(int count, char **statements) { return execute_statements(count, statements); }

int JIX_RuntimeExec(const char *file) {
  JIX_MessageResetSysvErrorState();
  std::string restore = quoted_file_statement("RESTORE,", file);
  std::string run = quoted_file_statement("JIXRTMAIN,", file);
  // The executive reads a statement as one input line; a file name that
  // makes it longer is refused rather than cut.
  if (run.size() > kStatementLineMax) {
    JIX_Message(JIX_M_LINETOOLONG, MSG_RET);
    return JIX_M_LINETOOLONG;
  }
  char *first = restore.data();
  if (int result = JIX_Executive(JIX_EXEC_STATEMENTS, 1, &first)) return result;
  char *second[] = {run.data(), const_cast<char *>("EXIT")};
  JIX_Executive(JIX_EXEC_STATEMENTS, 2, second);
  return error_state_code();
}

int JIX_BailOut(int request) {
  if (request) {
    // From any thread. An exit or a session reset already asked for is not
    // undone, and then the timers are left to the ending session.
    if (request_interrupt()) JIX_AsyncTimerReset(0);
    // A wait of the pump ends at once, and so does the code of a module
    // that runs without the interpreter.
    winsys::wake();
    tell_interrupt_listeners();
  } else if (win_hotkey_arrived()) {
    // The key asked for the interrupt already; what its handler could not do
    // safely (the timer reset) is done here.
    request_interrupt();
    JIX_AsyncTimerReset(0);
  }
  return interp_state() == kInterpInterrupt && !(g_mode & JIX_MODE_NOINTERRUPT);
}

int JIX_InterruptListenerAdd(JIX_INTERRUPT_LISTENER listener) {
  if (!listener) return 0;
  for (auto &slot : g_interrupt_listeners)
    if (slot.load() == listener) return 1;
  for (auto &slot : g_interrupt_listeners) {
    JIX_INTERRUPT_LISTENER empty = nullptr;
    if (slot.compare_exchange_strong(empty, listener)) return 1;
  }
  return 0;
}

int JIX_GetExitStatus(void) { return g_exit_status; }

int JIX_Cleanup(int return_status) {
  heap_end_objects();  // first: graphics and the bridges are still up
  JIX_GrLeaveGraphics(0);
  JIX_UicbDeathHint(return_status);
  JIX_ExitRunHandlers();
  win_services_exit();  // when the GUI layer's exit handler did not run
  JIX_WinOleUninitialize();
  if (return_status) return g_exit_status;
  std::exit(g_exit_status);
}

}  // extern "C"
