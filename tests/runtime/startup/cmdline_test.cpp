// The command line of a front end: the option table, its error texts, argv
// compaction, and COMMAND_LINE_ARGS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/prefs.hpp"
#include "jix_export.h"
#include "runtime/startup/cmdline.hpp"
#include "support/call.hpp"
#include "support/own_process.hpp"

namespace jix {
JIX_VPTR command_line_args(int argc, JIX_VPTR argv[], char *argk);
}

namespace {

// An argument vector the parser may rearrange, kept alive by the fixture.
struct Argv {
  std::vector<std::string> storage;
  std::vector<char *> ptrs;
  int argc;
  explicit Argv(std::vector<std::string> args) : storage(std::move(args)) {
    for (auto &s : storage) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
    argc = static_cast<int>(storage.size());
  }
  std::vector<std::string> remaining() const { return {ptrs.begin(), ptrs.begin() + argc}; }
};

struct Parsed {
  const char *error;
  uint32_t options;
  std::string runtime;
  std::string statement;
};

Parsed parse(Argv &a) {
  uint32_t options = 0xdead;
  const char *rt = nullptr, *st = nullptr;
  const char *error = JIX_CmdLineProcess(&a.argc, a.ptrs.data(), &options, &rt, &st);
  return {error, options, rt ? rt : "", st ? st : ""};
}

struct OptionCase {
  std::vector<std::string> args;
  uint32_t options;
  const char *runtime;
  const char *statement;
  std::vector<std::string> remaining;
};

// The command line is read and kept once in a process: each test runs in a
// process of its own.

TEST(CmdLine, EveryOptionOfTheTable) {
  JIX_TEST_IN_OWN_PROCESS();
  const OptionCase cases[] = {
      {{"jix", "-quiet", "a.pro"}, JIX_INIT_QUIET, "", "", {"jix", "a.pro"}},
      {{"jix", "-rt"}, JIX_INIT_RUNTIME, "runtime.sav", "", {"jix"}},
      {{"jix", "-rt=my app.sav"}, JIX_INIT_RUNTIME, "my app.sav", "", {"jix"}},
      {{"jix", "-noruntimeicon", "-rt=x.sav"}, JIX_INIT_NORUNTIMEICON | JIX_INIT_RUNTIME, "x.sav", "", {"jix"}},
      {{"jix", "-32", "b.pro", "-classic"}, 0, "", "", {"jix", "b.pro"}},
      {{"jix", "-e", "print,1"}, 0, "", "print,1", {"jix"}},
      {{"jix", "-pref"}, 0, "", "", {"jix"}},
      {{"jix", "-arg", "u1", "b.pro"}, 0, "", "", {"jix", "b.pro"}},
      {{"jix", "-args", "u1", "-quiet"}, 0, "", "", {"jix"}},
      {{"jix", "-JIX_PATH", "/x", "-jix_more", "0"}, 0, "", "", {"jix"}},
      // Unknown options and look-alikes stay for JIX_CmdLineCheckUnknown.
      {{"jix", "-quietly", "-r", "-eX"}, 0, "", "", {"jix", "-quietly", "-r", "-eX"}},
  };
  for (const auto &c : cases) {
    Argv a(c.args);
    Parsed p = parse(a);
    SCOPED_TRACE(c.args[1]);
    EXPECT_EQ(p.error, nullptr);
    EXPECT_EQ(p.options, c.options);
    EXPECT_EQ(p.runtime, c.runtime);
    EXPECT_EQ(p.statement, c.statement);
    EXPECT_EQ(a.remaining(), c.remaining);
    EXPECT_EQ(a.ptrs[static_cast<size_t>(a.argc)], nullptr);
  }
}

TEST(CmdLine, ErrorTexts) {
  JIX_TEST_IN_OWN_PROCESS();
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"jix", "-quiet=1"}, "-quiet option does not accept the '=' syntax."},
      {{"jix", "-e=print"}, "-e option does not accept the '=' syntax."},
      {{"jix", "-arg"}, "-arg must be followed by a user argument."},
      {{"jix", "-e"}, "-e must be followed by an JIX statement argument."},
      {{"jix", "-JIX_PATH"}, "-JIX_PATH preference option must be followed by a value argument."},
      {{"jix", "-e", "print,1", "batch.pro"}, "-e option cannot be specified with batch files"},
      {{"jix", "-e", "print,1", "-rt"}, "-e and -rt options are mutually exclusive."},
  };
  for (const auto &[args, text] : cases) {
    Argv a(args);
    Parsed p = parse(a);
    ASSERT_NE(p.error, nullptr) << args[1];
    EXPECT_EQ(std::string(p.error), text);
  }
}

TEST(CmdLine, PreferenceOptionsAreRecorded) {
  JIX_TEST_IN_OWN_PROCESS();
  Argv a({"jix", "-JIX_PATH", "/my/lib", "-pref=alt.pref", "-jix_startup", "s.pro"});
  ASSERT_EQ(parse(a).error, nullptr);
  const auto &settings = jix::pref_cmdline_settings();
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_EQ(settings[0], (std::pair<std::string, std::string>{"JIX_PATH", "/my/lib"}));
  EXPECT_EQ(settings[1], (std::pair<std::string, std::string>{"jix_startup", "s.pro"}));
  EXPECT_EQ(jix::pref_cmdline_file(), "alt.pref");
  EXPECT_EQ(jix::pref_text("JIX_PATH").value(), "/my/lib");
  EXPECT_EQ(a.argc, 1);

  Argv b({"jix", "-pref"});
  ASSERT_EQ(parse(b).error, nullptr);
  EXPECT_EQ(jix::pref_cmdline_file(), "jix.pref");
}

TEST(CmdLine, CheckUnknownSkipsProgramName) {
  JIX_TEST_IN_OWN_PROCESS();
  char *none[] = {const_cast<char *>("-jix"), const_cast<char *>("a.pro"), nullptr};
  EXPECT_EQ(JIX_CmdLineCheckUnknown(2, none), nullptr);
  char *some[] = {const_cast<char *>("-jix"), const_cast<char *>("a.pro"), const_cast<char *>("-zz"),
                  const_cast<char *>("-yy"), nullptr};
  EXPECT_STREQ(JIX_CmdLineCheckUnknown(4, some), "-zz option not recognized.");
}

// COMMAND_LINE_ARGS() and its COUNT.
std::vector<std::string> call_command_line_args(JIX_MEMINT *count) {
  jixtest::Call call("COMMAND_LINE_ARGS");
  JIX_VARIABLE out{};
  call.kw("COUNT", &out);
  JIX_VPTR r = call.fun(jix::command_line_args);
  EXPECT_EQ(r->type, JIX_TYP_STRING);
  std::vector<std::string> texts;
  if (r->flags & JIX_VAR_ARRAY) {
    auto *s = reinterpret_cast<JIX_STRING *>(r->value.arr->data);
    for (JIX_MEMINT i = 0; i < r->value.arr->n_elts; i++) texts.emplace_back(s[i].s, static_cast<size_t>(s[i].slen));
  } else {
    EXPECT_EQ(r->value.str.slen, 0);
  }
  EXPECT_TRUE(out.type == JIX_TYP_LONG || out.type == JIX_TYP_LONG64);
  *count = out.type == JIX_TYP_LONG ? out.value.l : out.value.l64;
  JIX_Delvar(&out);
  return texts;
}

TEST(CmdLine, CommandLineArgsWithoutSavedArguments) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_MEMINT count = -1;
  EXPECT_TRUE(call_command_line_args(&count).empty());
  EXPECT_EQ(count, 0);
}

TEST(CmdLine, CommandLineArgsReturnsSavedArguments) {
  JIX_TEST_IN_OWN_PROCESS();
  // -args takes everything after it uninterpreted, -quiet included.
  Argv a({"jix", "-arg", "first", "b.pro", "-args", "two words", "x", "-quiet"});
  Parsed p = parse(a);
  ASSERT_EQ(p.error, nullptr);
  EXPECT_EQ(p.options, 0u);
  EXPECT_EQ(a.remaining(), (std::vector<std::string>{"jix", "b.pro"}));
  JIX_MEMINT count = -1;
  EXPECT_EQ(call_command_line_args(&count), (std::vector<std::string>{"first", "two words", "x", "-quiet"}));
  EXPECT_EQ(count, 4);
  // A later command line adds to them (the saved list grows).
  Argv b({"jix", "-arg", "more"});
  ASSERT_EQ(parse(b).error, nullptr);
  EXPECT_EQ(jix::saved_user_args().size(), 5u);
}

}  // namespace
