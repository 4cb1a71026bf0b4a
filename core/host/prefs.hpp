// Preferences as start-up sees them. The preference system proper (its tree,
// value types and files) is not part of the core yet: what is kept here is
// what the command line asked for, and the lookup of a text preference from
// the command-line settings and the environment.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace jix {

// Settings queued by JIX_PrefAddCmdLineOption, in order.
const std::vector<std::pair<std::string, std::string>> &pref_cmdline_settings();
// The file given with -pref, empty when none.
const std::string &pref_cmdline_file();

// The value of a text preference: the last command-line setting of that name,
// else the environment variable of that name; nothing when neither is set.
std::optional<std::string> pref_text(const char *name);

// Reports, once, an internal error when JIX_PrefInit was asked to apply a
// preference file given with -pref, which cannot be read yet.
void pref_report_unread_file();

}  // namespace jix
