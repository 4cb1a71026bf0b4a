// Preferences: every setting of the system with its value type, built-in
// default and commit callback, and the value in effect chosen from its
// sources. A later source wins over an earlier one:
//
//   0 the built-in default
//   1 the distribution file   <JIX_DIR>/jix.pref
//   2 the user file           $HOME/.jix/jix.pref
//   3 the alternate file      given with -pref
//   4 the environment         a variable named like the preference
//   5 the command line        -JIX_<NAME> value
//
// Each preference keeps a value slot per source, so it knows where the value
// in effect came from. Preference files hold one setting a line, "NAME : value"
// (blanks around either part are dropped); empty lines and lines starting
// with '#' are comments. Names are matched without regard to case; integer
// preferences accept a number or one of the names of their value type's
// values ("True", "Yes", "On", ...), also without regard to case.
//
// The accessors JIX_PrefValueJIX_<NAME>, JIX_PrefRegCommitCBJIX_<NAME> and
// JIX_PrefDefaultValueJIX_<NAME> are declared below (the exported ones also in
// core/export/jix_services.h).
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jix_export.h"

namespace jix {

// One enumerated value of a value type: its aliases, the first being its name.
struct PrefEnumValue {
  JIX_LONG value;
  int n_alias;
  const char *const *aliases;
};

// A preference value type (JIX_PREF_BOOLEAN and the others).
struct PrefType {
  const char *name;
  JIX_ULONG flags;  // kPrefHasMin, kPrefHasMax
  JIX_LONG min;
  JIX_LONG max;
  int n_values;
  const PrefEnumValue *values;
};
constexpr JIX_ULONG kPrefHasMin = 0x1;
constexpr JIX_ULONG kPrefHasMax = 0x2;

// The ten predefined value types, in their start-up table order.
const std::vector<const PrefType *> &pref_types();

enum class PrefKind { Integer, Text };
constexpr int kPrefSources = 6;

}  // namespace jix

extern "C" {

// A preference record.
struct _jix_pref {
  const char *name;
  jix::PrefKind kind;
  int current;                          // slot of the value in effect
  bool set[jix::kPrefSources];          // which slots hold a value
  JIX_LONG ivalue[jix::kPrefSources];   // integer preferences
  std::string text[jix::kPrefSources];  // text preferences
  JIX_PREF_COMMIT_CB commit;
  const jix::PrefType *type;  // integer preferences
};

// Stores the preference's commit callback; returns the previous one.
JIX_PREF_COMMIT_CB JIX_PrefRegCommitCB(JIX_PREF *pref, JIX_PREF_COMMIT_CB cb);

// An obsolete integer setting and the preference that replaces it.
typedef struct {
  const char *name;         // the obsolete setting, e.g. "!EDIT_INPUT"
  const char *replacement;  // the preference that now holds its value
} JIX_PREF_OBSOLETE_INT;

// Moves value of the obsolete setting into its replacement preference (the
// user-file source, so that the environment and the command line still
// win) when JIX_PREF_OBSOLETE_MIGRATE is set, and then tells so with
// JIX_M_PREF_OBSMIGRATE; when migration is off it only warns with
// JIX_M_PREF_OBSWARN. Both messages are information, given only while
// JIX_PREF_OBSOLETE_WARN is set. 1 when the value was moved, else 0 (also
// when the replacement refuses the value).
int JIX_PrefMigrateObsoleteInt(const JIX_PREF_OBSOLETE_INT *record, JIX_LONG value);

// HELP, /PREFERENCES: every preference by category, with its value in
// effect and where that came from. With count above 0 only the preferences
// whose names match one of the string arguments (wildcards, any case) are
// listed. options is not read.
void JIX_PrefHelp(int count, JIX_VPTR *args, void *options);

// Writes the header of a generated file to fp: a line of 68 comment
// characters, "File:", "Purpose:", "User:", "Date:" and "Creator:" lines,
// free_lines lines that hold the comment character alone, and a closing
// line of 68 comment characters. 1 when written, else 0 after reporting
// JIX_M_FILE_WRITERR with action (errstate, when given, receives it).
int JIX_PrefWriteFileHeader(FILE *fp, char comment, const char *file, const char *purpose, const JIX_USER_INFO *user,
                            const char *release, int free_lines, int action, JIX_ERRSTATE *errstate);

#define PREF_ACC_INT(N) JIX_LONG JIX_PrefValue##N(void);
#define PREF_ACC_TEXT(N) const char *JIX_PrefValue##N(void);
#define PREF_ACC_CB0(N)
#define PREF_ACC_CB1(N) JIX_PREF_COMMIT_CB JIX_PrefRegCommitCB##N(JIX_PREF_COMMIT_CB cb);
#define PREF_ACC_DEF0(N)
#define PREF_ACC_DEF1(N) const char *JIX_PrefDefaultValue##N(void);
#define PREF_INT(N, T, D, CB, EXP) PREF_ACC_INT(N) PREF_ACC_CB##CB(N)
#define PREF_TEXT(N, D, CB, EXP, DEF) PREF_ACC_TEXT(N) PREF_ACC_CB##CB(N) PREF_ACC_DEF##DEF(N)
#include "host/prefs_list.hpp"
#undef PREF_INT
#undef PREF_TEXT

}  // extern "C"

namespace jix {

// The obsolete settings that migrate into preferences.
const std::vector<JIX_PREF_OBSOLETE_INT> &pref_obsolete_ints();
// The record of the obsolete setting of that name (any case), or null.
const JIX_PREF_OBSOLETE_INT *pref_obsolete_find(const char *name);

// A category of HELP, /PREFERENCES.
struct PrefCategory {
  const char *name;
  const char *description;
  std::vector<const char *> prefs;
};
const std::vector<PrefCategory> &JIX_PrefCategories();
// Enters every preference with its built-in default (the preference
// service's start-up; later calls do nothing). JIX_PrefInit, and reading any
// preference record, run it first.
void JIX_PrefRegisterAll();
// The number of categories (7).
int JIX_PrefNumCategories();

// The value in effect of pref as HELP shows it: the name of an enumerated
// value, a number, or a text in quotes.
std::string pref_value_text(const JIX_PREF &pref);

// The preference of that name (any case), or null.
JIX_PREF *pref_find(const char *name);

// Where the value in effect came from: "Default", "Distribution file",
// "User file", "Alternate file", "Environment" or "Command line".
const char *pref_source_name(const JIX_PREF &pref);

// Reads text as a value of pref and stores it in the slot of source, then
// commits: when the value in effect changes, the commit callback runs. A text
// that is no value of the preference is refused with JIX_M_PREF_NOVALUE,
// JIX_M_PREF_BADVALUE or JIX_M_PREF_BADRANGE (with action, MSG_RET by
// default; where names the source for the message) and changes nothing. True when stored.
bool pref_set(JIX_PREF &pref, int source, const char *text, const char *where, int action = MSG_RET);

// PREF_GET and PREF_SET of the language.
JIX_VPTR fn_pref_get(int argc, JIX_VPTR argv[], char *argk);
void pro_pref_set(int argc, JIX_VPTR argv[], char *argk);

// Reads a preference file into the slot of source. A missing file is not an
// error; a line that is no "NAME : value" gives JIX_M_PREF_FILESYNTAX, an
// unknown name JIX_M_PREF_UNKNOWN (MSG_RET), and the reading goes on.
void pref_read_file(const std::string &path, int source);

// Settings queued by JIX_PrefAddCmdLineOption, in order.
const std::vector<std::pair<std::string, std::string>> &pref_cmdline_settings();
// The file given with -pref, empty when none.
const std::string &pref_cmdline_file();

// The value in effect of a text preference; nothing when it is empty or no
// text preference has that name. Reading a preference before JIX_PrefInit
// has run runs it.
std::optional<std::string> pref_text(const char *name);

}  // namespace jix
