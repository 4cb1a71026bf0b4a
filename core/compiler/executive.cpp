/*
 * Keeps the interpreter state and the start-up file name in file-level variables behind small
 * accessors, and answers a command loop call with an error message alone.
 */
#include "compiler/executive.hpp"

#include <atomic>

namespace jix {
namespace {

std::atomic<int16_t> g_interp_state{kInterpRunning};
std::string g_startup_file;

}  // namespace

int16_t interp_state() { return g_interp_state.load(); }
void set_interp_state(int16_t state) { g_interp_state.store(state); }
const std::string &executive_startup_file() { return g_startup_file; }

}  // namespace jix

extern "C" {

int JIX_Executive(int, int, char **) {
  JIX_Message(JIX_M_INTERR, MSG_RET, "statements cannot be executed yet: the executive (JIX_Executive) is not available");
  return JIX_M_INTERR;
}

// A null name clears the stored one, just as an empty string does.
void JIX_ExecutiveSetStartupFile(const char *name) { jix::g_startup_file = name ? name : ""; }

}  // extern "C"
