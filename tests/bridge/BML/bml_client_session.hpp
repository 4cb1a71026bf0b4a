// The session of a client test that runs in both kinds: in process for an
// empty name, else out of process under the name and the test's process
// identifier (unique to the run).
#ifndef JIX_TESTS_BML_CLIENT_SESSION_HPP
#define JIX_TESTS_BML_CLIENT_SESSION_HPP

#include <unistd.h>

#include <string>

#include "jix_bml.h"

inline std::string session_name_of(const char *kind) {
  return kind && *kind ? std::string(kind) + std::to_string(::getpid()) : std::string();
}

// The cookie of a new session of that kind, or the layer's failure.
inline int32_t session_of(const std::string &name) {
  return JIX_BML_CreateJIXProcess(name.empty() ? nullptr : name.c_str(), nullptr);
}

#endif
