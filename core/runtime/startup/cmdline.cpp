/*
 * Takes the options it knows out of the host's argument vector and acts on them, leaving the
 * program name, batch files and unknown options behind. Each argument is looked up in a fixed
 * table; preferences are passed on, while the mode bits, statement and runtime file go back
 * through the output parameters. User arguments are kept as pointers in a static list, which
 * COMMAND_LINE_ARGS later copies into strings. The check for unknown options must run second,
 * because it refuses whatever still begins with a dash. Both host functions return null on
 * success, else a message.
 */
#include "runtime/startup/cmdline.hpp"

#include <cstdio>
#include <cstring>

#include "compiler/interp/keywords.hpp"

namespace jix {
namespace {

enum class Kind { kArg, kArgs, kStatement, kPrefFile, kFlag, kRuntime, kPrefPrefix };

struct Option {
  const char *name;
  uint32_t bits;
  Kind kind;
  bool accepts_equals;
};

// Searched in this order.
constexpr Option kOptions[] = {
    {"-arg", 0, Kind::kArg, false},
    {"-args", 0, Kind::kArgs, false},
    {"-e", 0, Kind::kStatement, false},
    {"-pref", 0, Kind::kPrefFile, true},
    {"-quiet", JIX_INIT_QUIET, Kind::kFlag, false},
    {"-rt", JIX_INIT_RUNTIME, Kind::kRuntime, true},
    {"-noruntimeicon", JIX_INIT_NORUNTIMEICON, Kind::kFlag, false},
    {"-32", 0, Kind::kFlag, false},
    {"-classic", 0, Kind::kFlag, false},
    {"-JIX_", 0, Kind::kPrefPrefix, false},
    {"-jix_", 0, Kind::kPrefPrefix, false},
};

constexpr size_t kErrorLength = 120;
char g_error[kErrorLength];

constexpr const char kDefaultRuntimeFile[] = "runtime.sav";
constexpr const char kDefaultPrefFile[] = "jix.pref";

// The saved user arguments: pointers into the host's own argument vector, in
// permanent memory (grown when a later command line brings more).
char **g_saved = nullptr;
int g_saved_count = 0;
int g_saved_room = 0;

// Grows to exactly the size needed: after "-arg a -args b c" the room goes from 1 to 3. With n =
// 0, as when -args comes last, nothing changes.
void save_args(char **args, int n) {
  if (g_saved_count + n > g_saved_room) {
    int room = g_saved_count + n;
    auto **block = static_cast<char **>(
        JIX_MemAllocPerm(sizeof(char *) * static_cast<size_t>(room), "save command line arguments", MSG_EXIT));
    if (g_saved_count) std::memcpy(block, g_saved, sizeof(char *) * static_cast<size_t>(g_saved_count));
    g_saved = block;
    g_saved_room = room;
  }
  for (int i = 0; i < n; i++) g_saved[g_saved_count++] = args[i];
}

// The text lives in one shared buffer, so the next formatted error overwrites it; longer messages
// are cut to fit.
template <class... Args> const char *error_text(const char *format, Args... args) {
  std::snprintf(g_error, sizeof g_error, format, args...);
  return g_error;
}

// The table entry that arg names; *value points behind a '=' when one follows.
const Option *match_option(const char *arg, const char **value) {
  // A matching prefix is not enough. "-args" begins with "-arg", but the 's' after it is neither
  // '=' nor the end, so the search goes on to the "-args" entry.
  for (const Option &opt : kOptions) {
    size_t n = std::strlen(opt.name);
    if (std::strncmp(arg, opt.name, n) != 0) continue;
    if (arg[n] == '=') {
      *value = arg + n + 1;
      return &opt;
    }
    if (arg[n] == '\0' || opt.kind == Kind::kPrefPrefix) return &opt;
  }
  return nullptr;
}

}  // namespace

std::span<char *const> saved_user_args() { return {g_saved, static_cast<size_t>(g_saved_count)}; }

JIX_VPTR command_line_args(int argc, JIX_VPTR argv[], char *argk) {
  struct Keywords {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR count;
  };
  static const JIX_KW_ITEM kw_table[] = {
      {"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, count)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Keywords kw{};
  JIX_KWProcessByOffset(argc, argv, argk, kw_table, nullptr, 1, &kw);

  JIX_VPTR result = JIX_Gettmp();
  result->type = JIX_TYP_STRING;
  // With nothing saved the result stays a scalar of string type, and COUNT, reported as 0, tells
  // the caller so.
  if (g_saved_count) {
    JIX_MEMINT dim = g_saved_count;
    JIX_ARRAY *arr = JIX_MakeArray(1, &dim, result, sizeof(JIX_STRING));
    auto *strings = reinterpret_cast<JIX_STRING *>(arr->data);
    for (int i = 0; i < g_saved_count; i++) {
      strings[i] = JIX_STRING{};
      JIX_StrStore(&strings[i], g_saved[i]);
    }
  }
  // The old value is released before it is overwritten. Without COUNT in the call the pointer is
  // null.
  if (kw.count) {
    JIX_Delvar(kw.count);
    JIX_VPTR n = JIX_GettmpMEMINT(g_saved_count);
    kw.count->type = n->type;
    kw.count->value = n->value;
    JIX_Deltmp(n);
  }
  if (kw._jix_kw_free) JIX_KWFree();
  return result;
}

}  // namespace jix

using namespace jix;

extern "C" {

const char *JIX_CmdLineProcess(int *argc, char **argv, uint32_t *options, const char **runtime_file,
                               const char **statement) {
  *options = 0;
  *runtime_file = nullptr;
  *statement = nullptr;
  int i = 1;
  while (i < *argc) {
    const char *arg = argv[i];
    const char *value = nullptr;
    const Option *opt = match_option(arg, &value);
    if (!opt) {
      i++;
      continue;
    }
    if (value && !opt->accepts_equals) return error_text("%s option does not accept the '=' syntax.", opt->name);
    bool has_next = i + 1 < *argc;
    int consumed = 1;
    switch (opt->kind) {
      case Kind::kArg:
        if (!has_next) return "-arg must be followed by a user argument.";
        save_args(argv + i + 1, 1);
        consumed = 2;
        break;
      case Kind::kArgs:
        save_args(argv + i + 1, *argc - i - 1);
        consumed = *argc - i;
        break;
      case Kind::kStatement:
        if (!has_next) return "-e must be followed by an JIX statement argument.";
        *statement = argv[i + 1];
        consumed = 2;
        break;
      case Kind::kPrefPrefix:
        if (!has_next) return error_text("%s preference option must be followed by a value argument.", arg);
        JIX_PrefAddCmdLineOption(arg + 1, argv[i + 1]);
        consumed = 2;
        break;
      case Kind::kRuntime: *runtime_file = value ? value : kDefaultRuntimeFile; break;
      case Kind::kPrefFile: JIX_PrefSetCmdLineFile(value ? value : kDefaultPrefFile); break;
      case Kind::kFlag: break;
    }
    *options |= opt->bits;
    // Closes the gap, so i stays put and already names the next argument. For {prog, -e, stmt,
    // file} at i = 1, two are consumed, one pointer moves, and argc becomes 2. The final null is
    // not moved but written afresh below.
    std::memmove(argv + i, argv + i + consumed, sizeof(char *) * static_cast<size_t>(*argc - i - consumed));
    *argc -= consumed;
    argv[*argc] = nullptr;
  }
  if (*statement && *runtime_file) return "-e and -rt options are mutually exclusive.";
  if (*statement && *argc > 1) return "-e option cannot be specified with batch files";
  return nullptr;
}

const char *JIX_CmdLineCheckUnknown(int argc, char **argv) {
  // Starts behind the program name. User arguments with a dash are already gone by now, but a lone
  // "-" is refused.
  for (int i = 1; i < argc; i++)
    if (argv[i][0] == '-') return error_text("%s option not recognized.", argv[i]);
  return nullptr;
}

}  // extern "C"
