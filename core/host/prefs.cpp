#include "host/prefs.hpp"

#include <strings.h>

#include <cstdlib>

#include "jix_export.h"

namespace jix {
namespace {

std::vector<std::pair<std::string, std::string>> g_settings;
std::string g_file;
bool g_file_unread = false;

}  // namespace

void pref_report_unread_file() {
  if (!g_file_unread) return;
  g_file_unread = false;
  std::string what = "reading the preference file " + g_file + " is not available";
  JIX_Message(JIX_M_INTERR, MSG_RET, what.c_str());
}

const std::vector<std::pair<std::string, std::string>> &pref_cmdline_settings() { return g_settings; }
const std::string &pref_cmdline_file() { return g_file; }

std::optional<std::string> pref_text(const char *name) {
  for (auto it = g_settings.rbegin(); it != g_settings.rend(); ++it)
    if (strcasecmp(it->first.c_str(), name) == 0) return it->second;
  if (const char *env = std::getenv(name)) return std::string(env);
  return std::nullopt;
}

}  // namespace jix

extern "C" {

void JIX_PrefInit(void) {
  // Settings from the command line and the environment are answered by
  // pref_text. An alternate preference file asked for with -pref cannot be
  // read: start-up says so (pref_report_unread_file) once messages can
  // reach the terminal, rather than start as if it had been applied.
  jix::g_file_unread = !jix::g_file.empty();
}

void JIX_PrefAddCmdLineOption(const char *name, const char *value) { jix::g_settings.emplace_back(name, value); }

void JIX_PrefSetCmdLineFile(const char *file) { jix::g_file = file ? file : ""; }

}  // extern "C"
