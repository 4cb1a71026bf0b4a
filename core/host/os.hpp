// The operating-system layer: clocks and date texts, user information, the
// process environment, the program's own path, child processes, and the
// platform's version. Callers reach the platform only through these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jix_export.h"

extern "C" {

// 0: the time of day in seconds since 1970 (whole seconds plus
// milliseconds); 1: a high-resolution monotonic counter in seconds.
double JIX_OSGetDtime(int flag);
// The 24-character date text of seconds since 1970 ("Thu Jan  1 00:00:00
// 1970"), in UTC when utc is nonzero, else local time; buffer holds at least
// 25 characters. Returns buffer.
char *JIX_OSCtime(double seconds, int utc, char *buffer);

// Fills info (JIX_USER_INFO, jix_services.h) with the login name, home directory, process id, host name,
// working directory and the date text of now. Texts that are too long are
// cut; a field that cannot be found is "<unknown>".
JIX_USER_INFO *JIX_GetUserInfo(JIX_USER_INFO *info);

// The longest environment value JIX_OSGetEnv returns, with its terminator.
// The value of variable name copied into buffer (JIX_OS_ENV_MAX characters),
// or null when it is unset; with empty_unset nonzero an empty value counts
// as unset. JIX_TMPDIR is answered with the temporary directory.
char *JIX_OSGetEnv(const char *name, char *buffer, int empty_unset);
// The wide-character forms of the two above: texts are converted to and
// from UTF-8, the environment's encoding here (a byte that is no part of a
// UTF-8 character reads as U+FFFD); buffer holds JIX_OS_ENV_MAX characters.
wchar_t *JIX_OSGetEnvW(const wchar_t *name, wchar_t *buffer, int empty_unset);
int JIX_OSSetEnvInternalW(const wchar_t *text, int flags, int action);
// Sets a variable of the process from "NAME=value" ("NAME=" removes it).
// flags: not read here. 1 when done, else 0 after reporting with action:
// text without a name and '=' gives JIX_M_ENVVARBADSUB, a failed store
// JIX_M_CNTGETMEM.
int JIX_OSSetEnvInternal(const char *text, int flags, int action);

// The full path of the running program into buffer (1025 characters); "./"
// when it cannot be found.
char *JIX_OSExePath(char *buffer);

// A child process: JIX_OS_CHILD (jix_services.h).
// Starts command with the shell, with the given descriptors (-1: inherit) as
// its standard input, output and error. 1 when started, else 0 after
// reporting JIX_M_CHILD_CNTSPAWN with action.
int JIX_OSProcessStart(const char *command, int in_fd, int out_fd, int err_fd, JIX_OS_CHILD *child, int action);
// Waits for the child and stores its exit code in status; with terminate set
// and the child still running it is ended first and the code is 0. Clears the
// record. 1 when done, else 0 after reporting JIX_M_CHILDPROCERR (MSG_RET).
int JIX_OSProcessClose(JIX_OS_CHILD *child, int terminate, int *status);
// Runs a shell command with the interpreter's own standard streams and
// waits for it (the '$' line of the executive); its exit code, or -1 when it
// could not be started.
int JIX_OSSpawn(const char *command);

// One key from the keyboard: the host's when it registered a key reader,
// else the standard input's (a terminal is read without line editing and
// echo). With wait 0 it returns 0 at once when no key is waiting.
int JIX_GetKbrd(int wait);

// HELP, /SIGNAL: each signal the system may meet and what is done on it.
void JIX_SignalHelp(void);

// The Windows major version (and the minor into minor when not null): this
// system is not Windows, so both are 0.
int JIX_OSWinVersion(int *minor);

}  // extern "C"

namespace jix {

// Records the start time; later elapsed-time queries count from it.
void os_record_start_time();
// Seconds since the recorded start time (since the first call when none
// was recorded).
double os_seconds_since_start();

// Runs the program argv[0] (found along PATH) with the words of argv as its
// arguments, no shell in between, and waits for it; what it writes on its
// standard output and error is gathered into output. The exit code, or -1
// when it could not be started or did not end normally (output then says
// why).
int os_run_program(const std::vector<std::string> &argv, std::string &output);

// The program's path (JIX_OSExePath) as a string.
std::string os_exe_path();

// The folder of the file that holds the running core (libjix.so, or the
// program the core's objects are linked into), symbolic links resolved;
// empty when it cannot be told.
std::string os_core_dir();
// The distribution folder of a core that lies in core_dir: the folder of
// which core_dir is bin/bin.x86_64; empty for a core anywhere else.
std::string distribution_dir_of(const std::string &core_dir);
// The distribution folder of the running core (the built-in JIX_DIR).
std::string os_distribution_dir();

// The temporary directory: JIX_TMPDIR, else TMPDIR, else /tmp.
std::string os_temp_dir();

// Wide text (UTF-32 here) as UTF-8 and back.
std::string wide_to_utf8(const wchar_t *text);
std::wstring utf8_to_wide(const char *text);

// One byte from the standard input (see JIX_GetKbrd); 0 when none.
int os_read_key(bool wait);

// Sleeps the calling thread for the given microseconds.
void os_sleep_microseconds(int64_t microseconds);

// The terminal's interrupt key (SIGINT) calls on_interrupt, which must do
// only what is safe in a signal handler (store to lock-free atomics). Reads
// and writes it breaks into are restarted, so a prompt keeps waiting.
void os_catch_interrupt(void (*on_interrupt)());
// True when the child has ended (it is left to JIX_OSProcessClose to reap).
bool os_child_ended(const JIX_OS_CHILD &child);

// SPAWN [, Command [, Result [, ErrResult]]] [, COUNT=] [, EXIT_STATUS=]
// [, /NULL_STDIN] [, PID=] [, /STDERR] [, UNIT=] (host/spawn.cpp).
void spawn_routine(int argc, JIX_VPTR argv[], char *argk);

// A write to a pipe or FIFO whose reader has gone, and a write past the
// file-size limit (ulimit -f), fail as write errors of the stream (EPIPE,
// EFBIG) instead of ending the process.
void os_ignore_write_signals();

}  // namespace jix
