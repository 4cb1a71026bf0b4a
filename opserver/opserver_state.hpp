// The server program's process-wide state and the operations its modules
// share: the session (opserver_main.cpp), the host callbacks and output
// function (opserver_callbacks.cpp) and the variable snapshots
// (opserver_snapshot.cpp). Everything here runs on the core's main thread
// unless a comment says otherwise.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <sys/types.h>
#include <string>
#include <vector>

#include "jix_export.h"
#include "jix_viz.h"

struct ServerState {
  std::string program = "jix_opserver";  // argument 0, used in abort texts

  // Channels from the command line; -1 when absent.
  JIX_VIZ_PIPE cmd = -1;
  JIX_VIZ_PIPE resp = -1;
  JIX_VIZ_PIPE out = -1;
  JIX_VIZ_PIPE errout = -1;
  JIX_VIZ_PIPE answer = -1;
  JIX_VIZ_PIPE intr = -1;

  // Parent watcher: it ends the process with status 1 when the client goes,
  // unless it was stopped first.
  std::atomic<bool> watch_stopped{false};
  // The client process and a descriptor that becomes readable when it has
  // ended (-1 when the system gives none).
  pid_t client_pid = 0;
  int client_pidfd = -1;
  // The interrupt reader runs until byte 255, the end of its pipe, a failure
  // or a byte on its wake pipe, after which it takes what the interrupt pipe
  // holds and ends; the shutdown wakes it and waits for its end
  // (opserver_main.cpp).
  int reader_wake[2] = {-1, -1};
  std::mutex reader_mutex;
  std::condition_variable reader_ended;
  bool reader_running = false;  // under reader_mutex
  // Held while a byte of the interrupt pipe is read and acted on, by the
  // reader and by a statement's start, which drops the bytes sent before it.
  // The pipe's read end does not block.
  std::mutex interrupt_mutex;

  JIX_HOST_INIT host{};
  std::vector<std::string> arg_text;  // the argument vector of command 1
  std::vector<char *> arg_vec;        // pointers into arg_text, null-ended

  uint32_t client_flags = 0;
  bool sub_read_io = false;      // 22
  bool sub_read_prog = false;    // 23
  bool sub_new_routine = false;  // 26
  bool new_routine_registered = false;

  bool core_initialised = false;
  bool exit_requested = false;
  bool stmt_pending = false;
  bool stmt_not_recorded = false;
  bool exit_done_sent = false;
  bool bp_update = false;
  bool out_written = false;
  bool err_written = false;
};

ServerState &server_state();

// The fatal path: cleans up the core once (when it was initialised and no
// exit was requested yet), then aborts with the record's text; status 1.
[[noreturn]] void JIX_VIZServerFatal(const char *program, const JIX_VIZ_ERROR *err);
// Shorthand for the fatal path with the server's program name.
[[noreturn]] void server_fatal(const JIX_VIZ_ERROR *err);

// Waits for one command and executes commands until one returns:
// 0 fatal, 1 no command (poll), 2 a statement is in buf, 3 shutdown.
int JIX_VIZServerExecCommand(int poll, char *buf, int size, JIX_VIZ_ERROR *err);
// Response 4.
int JIX_VIZServerSendReady(int exited, int code, JIX_VIZ_ERROR *err);
// The response code, then error state 0 (the common ending).
int server_send_simple(int code, JIX_VIZ_ERROR *err);

// Host callbacks and output (opserver_callbacks.cpp).
void server_output(int flags, char *text, int length);
int JIX_VIZServerCbRlineFromKbrd(int reentry, int poll);
// Registers the callback of one subscribed response code (21 to 45; 22, 23
// and 26 only set their flags; other codes are ignored).
void server_register_subscription(int code);
void server_register_foreground(void);
void server_register_send_input(void);
void server_register_runtime_error(void);
void server_register_new_routine(void);
// Whether the widget toolkit's event routine is registered.
bool server_widget_events_available(void);

// Variable snapshots (opserver_snapshot.cpp); 0 when a write fails.
void snapshot_init(void);
int JIX_VIZServerCmdGetVarInfoGlobal(int code, int full_refresh, JIX_VIZ_ERROR *err);
int JIX_VIZServerCmdGetVarInfoStack(int full_refresh, int32_t levels, JIX_VIZ_ERROR *err);
int JIX_VIZServerCmdVarSetValue(uint64_t ref, const char *text, JIX_VIZ_ERROR *err);
int JIX_VIZServerCmdVarSetDispIdx(uint64_t ref, const char *text, JIX_VIZ_ERROR *err);
