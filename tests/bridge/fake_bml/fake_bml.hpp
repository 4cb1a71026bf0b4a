// A stand-in for libjix_bml.so, for the tests of its clients (the console
// front end and the Java adapter). It records every call, one line each, in
// the file that FAKE_BML_LOG names, and answers as the tests script it:
// statements beginning with "fake:" are directives that make a session send
// requests and output (fake_bml_interactive.cpp); the wrapper calls answer
// by method, property and variable names (fake_bml_objects.cpp).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "jix_bml.h"

namespace fakebml {

// Appends one line to the log (printf-style).
void Log(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Whether a line of the log begins with text.
bool Logged(const std::string &text);
// A variable as the log writes it: "LONG 5", "STRING 'ab'", "INT[2,3] {0,1,2,3,4,5}", "UNDEF".
std::string Describe(const JIX_VARIABLE *v);
// The value of an environment variable, or the fallback.
std::string Env(const char *name, const char *fallback = "");

void SetLastError(int32_t code, const std::string &text);

// Memory handed out by JIX_BML_AllocateMemory, by cookie.
struct Memory {
  std::mutex m;
  std::map<void *, int32_t> blocks;
};
Memory &memory();
// Frees what is recorded under the cookie (the end of a transaction).
void FreeCookieMemory(int32_t cookie);

// Whether the process's Java virtual machine has the calling thread
// attached ("attached", "detached", or "no JVM").
std::string JavaAttachment();

}  // namespace fakebml
