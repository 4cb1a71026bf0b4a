/*
 * Starts the interpreter for a fuzz process and then drives it with statement strings. init comes
 * first, since set_string, run and run_bounded all call into what it starts. A bounded run stays
 * on the caller's thread and shares a mutex-guarded deadline with one background thread, which
 * asks for an interrupt once the time is up. An interpreter that will not start, a scratch file
 * that will not open and an exception leaving a statement all end in abort, so the fuzzer sees a
 * crash and not a quiet skip.
 */
#include "fuzz_common.hpp"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "jix_export.h"
#include "runtime/values/copy.hpp"

namespace jixfuzz {
namespace {

bool g_echo = false;

// The text is written by its length n, so buf need not end in a zero byte. The line end is not
// part of buf: the flag asks for it.
void output(int flags, char *buf, int n) {
  if (!g_echo) return;
  std::fwrite(buf, 1, static_cast<size_t>(n), stderr);
  if (flags & JIX_TOUT_F_NLPOST) std::fputc('\n', stderr);
}

// The built-in routines a random program may call: computation, strings,
// heap variables, structures, containers and error handling. Nothing that
// opens files, runs processes, waits, or ends the session.
// clang-format off
const char *const kProcedures[] = {
    "PRINT", "READS", "MESSAGE", "ON_ERROR", "CATCH", "PTR_FREE", "OBJ_DESTROY", "HEAP_GC", "HEAP_FREE",
    "STRUCT_ASSIGN", "REPLICATE_INPLACE", "STRPUT", "DEFSYSV", "HELP", "DEFINE_MSGBLK",
    "JIX_CONTAINER::CLEANUP", "JIX_CONTAINER::ADD", "JIX_CONTAINER::REMOVE", "JIX_CONTAINER::MOVE", "LIST::ADD",
    "LIST::REMOVE", "LIST::_OVERLOADBRACKETSLEFTSIDE", "HASH__DEFINE", "HASH::CLEANUP", "HASH::RECONCILE",
    "HASH::REHASH", "HASH::VALIDATE", "HASH::SET", "HASH::REMOVE", "HASH::_OVERLOADBRACKETSLEFTSIDE",
};
// clang-format on
// clang-format off
const char *const kFunctions[] = {
    "BYTARR", "INTARR", "LONARR", "FLTARR", "DBLARR", "COMPLEXARR", "DCOMPLEXARR", "UINTARR", "ULONARR",
    "LON64ARR", "ULON64ARR", "STRARR", "BOOLARR", "PTRARR", "OBJARR", "BINDGEN", "INDGEN", "LINDGEN", "FINDGEN",
    "DINDGEN", "CINDGEN", "DCINDGEN", "UINDGEN", "ULINDGEN", "L64INDGEN", "UL64INDGEN", "SINDGEN", "MAKE_ARRAY",
    "REPLICATE", "SIZE", "STRMESSAGE", "TEMPORARY", "BOOLEAN", "BYTE", "FIX", "LONG", "FLOAT", "DOUBLE", "UINT",
    "ULONG", "LONG64", "ULONG64", "COMPLEX", "DCOMPLEX", "STRING", "PTR_NEW", "PTR_VALID", "HEAP_REFCOUNT",
    "OBJ_NEW", "OBJ_VALID", "OBJ_ISA", "OBJ_CLASS", "OBJ_HASMETHOD", "CREATE_STRUCT", "N_TAGS", "TAG_NAMES",
    "CHECK_MATH", "ISA", "TYPENAME", "STRUPCASE", "STRLOWCASE", "STRTRIM", "STRCOMPRESS", "STRMID", "STRLEN",
    "STRPOS", "STRCMP", "STRJOIN", "STRMATCH", "STRTOK", "STREGEX", "SCOPE_LEVEL", "SCOPE_TRACEBACK",
    "SCOPE_VARFETCH", "SCOPE_VARNAME", "PHASE", "ABS", "ACOS", "ALOG", "ALOG10", "ALOG2", "ASIN", "ATAN", "COS",
    "COSH", "EXP", "LOGICAL_TRUE", "SIGNUM", "SIN", "SINH", "SQRT", "TAN", "TANH", "MIN", "MAX", "NAN",
    "SUBSCRIPT_MIN", "SUBSCRIPT_MAX", "N_ELEMENTS", "SHIFT", "TRANSPOSE", "KEYWORD_SET", "ARG_PRESENT", "ERF",
    "ERRORF", "ERFC", "LNGAMMA", "IMAGINARY", "CONJ", "FINITE", "ISHFT", "ROUND", "CEIL", "FLOOR", "RANDOMU",
    "RANDOMN", "EXECUTE", "LIST", "HASH", "JIX_HASHVAR", "JIX_CONTAINER::INIT", "JIX_CONTAINER::GET",
    "JIX_CONTAINER::ISCONTAINED", "JIX_CONTAINER::COUNT", "JIX_CONTAINER::EQUALS", "LIST::GET", "LIST::REMOVE",
    "LIST::_OVERLOADBRACKETSRIGHTSIDE", "LIST::_OVERLOADPRINT", "LIST::_OVERLOADPLUS", "LIST::_OVERLOADEQ",
    "LIST::_OVERLOADNE", "HASH::INIT", "HASH::SEARCH", "HASH::COUNT", "HASH::HASKEY", "HASH::KEYS",
    "HASH::VALUES", "HASH::WHERE", "HASH::TOSTRUCT", "HASH::REMOVE", "HASH::_OVERLOADBRACKETSRIGHTSIDE",
    "HASH::_OVERLOADPRINT", "HASH::_OVERLOADPLUS", "HASH::_OVERLOADFOREACH",
};
// clang-format on

template <size_t N> void enable_only(bool functions, const char *const (&names)[N]) {
  // The records point at the string literals themselves; the const_cast is there only because the
  // field is not const.
  std::vector<JIX_STRING> list;
  for (const char *n : names) {
    auto len = static_cast<int32_t>(std::strlen(n));
    list.push_back(JIX_STRING{len, 0, const_cast<char *>(n)});
  }
  // The first argument picks procedures or functions, which is why init calls this once for each
  // list.
  JIX_SysRtnEnable(functions, list.data(), static_cast<int>(list.size()), JIX_SYSRTN_ENABLE_EXCLUSIVE, nullptr);
}

// Interrupts the interpreter when an armed deadline passes.
class Watchdog {
 public:
  // Detached because loop never returns, so there is nothing to join.
  Watchdog() : thread_([this] { loop(); }) { thread_.detach(); }
  // Replaces any earlier deadline. The notify ends either wait in loop, which then goes round and
  // waits for the new time.
  void arm(int ms) {
    std::lock_guard lock(mutex_);
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    armed_ = true;
    wake_.notify_one();
  }
  // Needs no notify: a thread still waiting for the old deadline finds armed_ false and goes idle.
  // loop makes its requests under this mutex, so none starts after this returns until the next
  // arm.
  void disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!armed_) {
        wake_.wait(lock);
        continue;
      }
      // The flag and the clock are checked again because arm or disarm may have run between the
      // timeout and the retaking of the mutex.
      if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
          std::chrono::steady_clock::now() >= deadline_) {
        jix::request_interrupt();
        // Once more now and then, for a program that was between
        // statements when the first request came.
        deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
      }
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::chrono::steady_clock::time_point deadline_{};
  bool armed_ = false;
  // Stays the last member: members are built in order of declaration, and loop uses the others as
  // soon as the thread starts.
  std::thread thread_;
};

// Built on first use, so a target that never calls run_bounded has no extra thread. It is never
// deleted, as the detached thread goes on using its members.
Watchdog &watchdog() {
  static Watchdog *w = new Watchdog;  // lives as long as the process
  return *w;
}

}  // namespace

// Only the first call counts; a later one with another sandbox value changes nothing.
void init(bool sandbox) {
  static bool done = false;
  if (done) return;
  done = true;
  g_echo = std::getenv("JIX_FUZZ_ECHO") != nullptr;
  JIX_HOST_INIT host{JIX_INIT_QUIET, 0, nullptr, nullptr};
  if (!JIX_Initialize(&host)) std::abort();
  JIX_ToutPush(output);
  JIX_ExecuteStr("");  // the main frame, for the variables set from the input
  if (sandbox) {
    enable_only(false, kProcedures);
    enable_only(true, kFunctions);
  }
}

// The process id keeps parallel fuzzers apart. An empty TMPDIR counts as unset: process 42 with
// suffix ".a" then gets /tmp/jix_fuzz_42.a.
std::string scratch_path(const char *suffix) {
  const char *dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/jix_fuzz_" + std::to_string(::getpid()) + suffix;
}

// Opening with "wb" empties the file, so no bytes of a longer earlier input remain.
void write_file(const std::string &path, const uint8_t *data, size_t size) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void set_string(const char *name, const std::string &text) {
  JIX_VPTR v = JIX_FindNamedVariable(name, 1);
  if (!v) std::abort();
  JIX_VarCopy(JIX_StrToSTRING(text.c_str()), v);
}

void run(const std::string &statement) {
  try {
    JIX_ExecuteStr(statement.c_str());
  } catch (const std::exception &e) {
    // typeid of a reference to a polymorphic type gives the type thrown, not std::exception.
    std::fprintf(stderr, "jix fuzz: %s escaped the executive (%s) running: %s\n", typeid(e).name(), e.what(),
                 statement.c_str());
    std::abort();
  } catch (...) {
    std::fprintf(stderr, "jix fuzz: an exception escaped the executive running: %s\n", statement.c_str());
    std::abort();
  }
}

void run_bounded(const std::string &statement, int ms) {
  watchdog().arm(ms);
  run(statement);
  // Disarmed before RETALL, so that the deadline cannot fall due during the unwinding.
  watchdog().disarm();
  run("RETALL");
}

// The separator itself is dropped: "a,b,c" split at a comma gives "a" and "b,c".
void split(const uint8_t *data, size_t size, char sep, std::string &head, std::string &tail) {
  std::string all(reinterpret_cast<const char *>(data), size);
  size_t at = all.find(sep);
  head = all.substr(0, at);
  tail = at == std::string::npos ? std::string() : all.substr(at + 1);
}

}  // namespace jixfuzz
