// jixcl, the console front end: numbered sessions, each a language core in
// a server process of its own that the bridge layer (libjix_bml.so, loaded
// by name) starts and talks to. An input thread reads lines with the
// console line editor; the main thread runs pseudo commands and sends every
// other line to the current session; one interactive callback answers the
// sessions' requests.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bml_loader.hpp"
#include "jix_bml_interactive.hpp"

namespace jixcl {

constexpr int kDefaultBitness = 64;  // the only build there is
constexpr size_t kPromptCapacity = 511;
constexpr int32_t kBusy = -2001;
// The longest statement the bridge layer runs; a longer line is refused
// whole rather than cut.
constexpr size_t kLongestStatement = 32767;
constexpr int kMaxSessionArgs = 1024;

// One session, in creation order.
struct ConsoleSession {
  int32_t id = -1;
  int32_t bitness = kDefaultBitness;
  int32_t cookie = 0;
  bool ended = false;
  bool one_shot = false;  // made with "-e" among its arguments
  int32_t columns = 0, lines = 0;
  int32_t command = 0;
  bool busy = false;
  bool output_shown = false;
  std::string name;
  std::string prompt = "JIX> ";
  std::string busy_text;
};

// The bridge layer: its library, the eight entry points fetched by name,
// the interactive interface it hands back, and the options record.
struct Bridge {
  bml::DynamicLoadLibrary library;
  decltype(&::JIX_BML_Initialize) Initialize = nullptr;
  decltype(&::JIX_BML_Release) Release = nullptr;
  decltype(&::JIX_BML_BeginTransaction) BeginTransaction = nullptr;
  decltype(&::JIX_BML_EndTransaction) EndTransaction = nullptr;
  decltype(&::JIX_BML_GetLastError) GetLastError = nullptr;
  decltype(&::JIX_BML_ACM_ExecuteString) AcmExecuteString = nullptr;
  decltype(&::JIX_BML_ACM_RegisterCmdDoneCallback) AcmRegisterCmdDone = nullptr;
  decltype(&::JIX_BML_ACM_UnregisterCmdDoneCallback) AcmUnregisterCmdDone = nullptr;
  IJIXInteractive *ix = nullptr;
  JIX_BML_OPTIONS options{};
  // What the options record points at.
  std::string own_dir;  // where the bridge layer was found beside jixcl; empty otherwise
  std::string arch;
  std::vector<std::string> args;
  std::vector<char *> argv;
};

// The hand-over between the main thread and the input thread.
struct Handover {
  std::mutex m;
  std::condition_variable cv;
  bool start = false, go_on = false, line_ready = false;
  std::atomic<bool> stop{false};
  int result = 0;
  std::string line;
};

struct State {
  std::recursive_mutex lock;  // held for the whole of every interactive callback
  std::vector<std::unique_ptr<ConsoleSession>> sessions;
  int32_t current = -1;  // -1 until session 0 runs
  int counter = 1;       // of the session names
  Bridge bridge;
  Handover handover;
  // A file-open request of a session, served after the next line.
  std::string request_path;
  bool open_requested = false, compiler_opened = false;
  // Session 0's exit status, once it has reported one.
  std::optional<int> exit_status;
};

State &state();

// ---- The bridge layer (jixcl_bridge.cpp) -----------------------------------

// Loads libjix_bml.so and fetches its entry points; false when it cannot.
bool LoadBridge();
void UnloadBridge();

// ---- Sessions (jixcl_sessions.cpp) -------------------------------------------

ConsoleSession *FindSession(int32_t id);
ConsoleSession *FindSessionByCookie(int32_t cookie);
ConsoleSession *CurrentSession();
void MakeCurrent(int32_t id);
// The architecture and arguments rule: an optional "-32" or "-64", then the
// arguments of the new core, into the options record; the bitness.
int ApplyArchitectureAndArguments(const std::vector<std::string> &words);
// The record of a new session (name, bitness, identifier), appended.
ConsoleSession &MakeRecord(int32_t id, int bitness);
// Creates and starts a numbered session (for the pseudo command); false
// after its message.
bool CreateSession(int32_t id, const std::vector<std::string> &words);
void RemoveSession(ConsoleSession *s, bool destroy_process);
void RemoveEndedSessions();
// Runs a typed statement in the session and returns when it has run.
void RunStatement(ConsoleSession &s, const std::string &statement);
// Starts a statement in the session and returns at once.
void StartAsyncStatement(ConsoleSession &s, const std::string &statement);
// The terminal size a session is told (lines, columns).
void TellTerminalSize(ConsoleSession &s, int piped_columns);

// ---- Callbacks (jixcl_callbacks.cpp) -----------------------------------------

int32_t InteractiveCallback(int32_t cookie, int32_t code, const void *data, void *user);
void CmdDoneCallback(int32_t cookie, int32_t command, int32_t status, int32_t code, const char *text, void *user);
void ServeFileRequest();
// Ends jixcl with the status, the terminal put back as it was found.
[[noreturn]] void EndProcess(int status);
// The status jixcl ends with when session 0 goes away without an exit of
// its own: the status of an EXIT it reported, else 1.
int StatusOfLostSession();

// ---- The terminal (jixcl_callbacks.cpp) -------------------------------------

// The terminal's mode as jixcl found it, and putting it back.
void SaveTerminalMode();
void RestoreTerminalMode();

// ---- Pseudo commands, history, help (jixcl_pseudo.cpp) ----------------------

// 1 when the line was handled; 0 when line (possibly replaced) is to run as
// a statement in the current session.
int HandlePseudoCommand(std::string &line);
void AddToHistory(const std::string &line);
void SeedHistory(char **lines, int32_t count);
void ListHistory();
void ClearHistory();
std::string CurrentPrompt();
void StartHelpViewer(const std::string &topic);
// The directory of the help viewer for a core directory: the text before
// its last path component named "bin", then "jixde"; empty without one.
std::string HelpDirectoryOf(const std::string &core_directory);

// The statement that moves a session to a directory, quotes doubled.
std::string ChangeDirectoryStatement(const std::string &directory);
// A statement's busy text: whole when shorter than 36 characters, else its
// first 36 and "...".
std::string BusyText(const std::string &statement);

}  // namespace jixcl
