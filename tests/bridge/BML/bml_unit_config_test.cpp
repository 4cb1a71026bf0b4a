// Session configuration from the client's options record.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "bml_config.hpp"
#include "bml_saved_env.hpp"

namespace {

// Runs with no installation to be found unless a case sets one.
class BmlConfig : public ::testing::Test {
 protected:
  BmlSavedEnvironment env_;
};

TEST_F(BmlConfig, ErrorsOfEachStep) {
  char empty[] = "";
  char *args[] = {nullptr};
  struct Case {
    const char *what;
    JIX_BML_OPTIONS o;
    const char *error;
  };
  auto opts = [](uint32_t flags) {
    JIX_BML_OPTIONS o{};
    o.flags = flags;
    return o;
  };
  std::vector<Case> cases;
  {
    JIX_BML_OPTIONS o = opts(JIX_BML_OPT_CAPTURE);
    o.capture = 2;
    o.capture_file = empty;
    cases.push_back({"capture 2, empty name", o, "Filename to capture stdout is NULL."});
    o.capture = 3;
    cases.push_back({"capture 3", o, "Unsupported capture stdout value."});
  }
  cases.push_back({"client dir null", opts(JIX_BML_OPT_CLIENT_DIR), "The specified JIX client directory is NULL."});
  cases.push_back({"server dir null", opts(JIX_BML_OPT_SERVER_DIR), "The specified VIZ server directory is NULL."});
  {
    JIX_BML_OPTIONS o = opts(JIX_BML_OPT_ARCH);
    o.arch = "-32 extra";
    cases.push_back(
        {"32 bits without a build", o, "Could not located JIX bin directory for requested architecture."});
    o.arch = "/64";
    cases.push_back(
        {"64 bits without a build", o, "Could not located JIX bin directory for requested architecture."});
  }
  {
    JIX_BML_OPTIONS o = opts(JIX_BML_OPT_ARGS);
    o.argc = 0;
    o.argv = args;
    cases.push_back({"no arguments", o, "Invalid or NULL command line arguments."});
    o.argc = 1;
    o.argv = nullptr;
    cases.push_back({"null vector", o, "Invalid or NULL command line arguments."});
  }
  {
    JIX_BML_OPTIONS o = opts(JIX_BML_OPT_CONTROL);
    cases.push_back({"control 0", o, "Control not set."});
    o.control = 3;
    cases.push_back({"control 3", o, "Unsupported control context."});
  }
  {
    // Two faults: the earlier step is reported.
    JIX_BML_OPTIONS o = opts(JIX_BML_OPT_CONTROL | JIX_BML_OPT_CLIENT_DIR);
    o.control = 3;
    cases.push_back({"two faults", o, "The specified JIX client directory is NULL."});
  }
  for (const Case &c : cases) {
    bml::CBmlConfig config;
    EXPECT_EQ(bml::ParseOptions(config, &c.o), 0) << c.what;
    EXPECT_STREQ(config.error, c.error) << c.what;
    EXPECT_EQ(config.valid, 0u) << c.what;
  }
}

TEST_F(BmlConfig, ResultingOptions) {
  bml::CBmlConfig none;
  ASSERT_EQ(bml::ParseOptions(none, nullptr), 1);
  EXPECT_EQ(none.valid, 1u);
  EXPECT_EQ(none.control, 0);

  JIX_BML_OPTIONS o{};
  o.flags = JIX_BML_OPT_CONTROL;
  o.control = 1;
  bml::CBmlConfig embedded;
  ASSERT_EQ(bml::ParseOptions(embedded, &o), 1);
  EXPECT_EQ(embedded.control, 1);
  EXPECT_TRUE(embedded.strict_params.on() && embedded.strict_params.value == 1);
  EXPECT_TRUE(embedded.all_types.on() && embedded.all_types.value == 1);
  EXPECT_FALSE(embedded.server_dir_given.on()) << "no installation is looked up for context 1";

  o.control = 2;
  bml::CBmlConfig restricted;
  ASSERT_EQ(bml::ParseOptions(restricted, &o), 1);
  EXPECT_TRUE(restricted.restricts_types());
  EXPECT_FALSE(restricted.server_dir_given.on()) << "nothing to be found, no client directory";

  ::setenv("JIX_BML_JIXDIR64", "/core/64", 1);
  o.control = 4;
  bml::CBmlConfig interactive;
  ASSERT_EQ(bml::ParseOptions(interactive, &o), 1);
  EXPECT_TRUE(interactive.exec_mode.on() && interactive.exec_mode.value == 1);
  EXPECT_STREQ(interactive.server_dir, "/core/64") << "the 64-bit directory becomes the server directory";
  ::unsetenv("JIX_BML_JIXDIR64");

  // In the distribution the server program sits one folder above the core.
  {
    char tmpl[] = "/tmp/jix_cfg_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string top = tmpl;
    const std::string core = top + "/bin.x86_64";
    ASSERT_EQ(::mkdir(core.c_str(), 0755), 0);
    ::setenv("JIX_BML_JIXDIR64", core.c_str(), 1);
    for (int32_t control : {2, 4}) {
      o.control = control;
      bml::CBmlConfig without;
      ASSERT_EQ(bml::ParseOptions(without, &o), 1);
      EXPECT_EQ(std::string(without.server_dir), core) << "no server program above the core: the core's folder";
      const std::string program = top + "/jix_opserver";
      std::fclose(std::fopen(program.c_str(), "w"));
      bml::CBmlConfig with;
      ASSERT_EQ(bml::ParseOptions(with, &o), 1);
      EXPECT_EQ(std::string(with.server_dir), top + "/") << "control " << control << ": the server's folder";
      std::remove(program.c_str());
    }
    ::unsetenv("JIX_BML_JIXDIR64");
    ::rmdir(core.c_str());
    ::rmdir(top.c_str());
  }

  o.flags = JIX_BML_OPT_CONTROL | JIX_BML_OPT_CLIENT_DIR;
  o.client_dir = "/client";
  bml::CBmlConfig client;
  ASSERT_EQ(bml::ParseOptions(client, &o), 1);
  EXPECT_STREQ(client.server_dir, "/client") << "no core found: the client directory serves";

  JIX_BML_OPTIONS a{};
  a.flags = JIX_BML_OPT_ARCH;
  a.arch = "x86";
  bml::CBmlConfig x86;
  ASSERT_EQ(bml::ParseOptions(x86, &a), 1) << "another word is no error";
  EXPECT_FALSE(x86.server_dir_given.on());
  ::setenv("JIX_BML_JIXDIR32", "/core/32", 1);
  a.arch = "-32 extra";
  bml::CBmlConfig b32;
  ASSERT_EQ(bml::ParseOptions(b32, &a), 1);
  EXPECT_STREQ(b32.server_dir, "/core/32");
  a.flags = JIX_BML_OPT_ARCH | JIX_BML_OPT_SERVER_DIR;
  a.server_dir = "/given";
  a.arch = "nonsense that would fail";
  bml::CBmlConfig both;
  ASSERT_EQ(bml::ParseOptions(both, &a), 1);
  EXPECT_STREQ(both.server_dir, "/given") << "the given server directory wins";

  char arg_a[] = "a", arg_b[] = "b";
  char *argv[] = {arg_a, arg_b};
  JIX_BML_OPTIONS args{};
  args.flags = JIX_BML_OPT_ARGS | JIX_BML_OPT_CAPTURE;
  args.argc = 2;
  args.argv = argv;
  args.capture = 2;
  args.capture_file = "/tmp/out.txt";
  bml::CBmlConfig withargs;
  ASSERT_EQ(bml::ParseOptions(withargs, &args), 1);
  EXPECT_EQ(withargs.argc, 3);
  EXPECT_EQ(withargs.argv, (std::vector<std::string>{"jix", "a", "b"}));
  EXPECT_STREQ(withargs.capture_file, "/tmp/out.txt");
  bml::CBmlConfig copy;
  bml::CopyConfig(withargs, copy);
  EXPECT_EQ(copy.argv, withargs.argv);
  EXPECT_EQ(copy.capture.value, 2u);
  bml::ResetConfig(copy);
  EXPECT_EQ(copy.valid, 0u);
  EXPECT_TRUE(copy.argv.empty());
}

TEST_F(BmlConfig, TracingLevel) {
  struct Case {
    const char *value;
    int32_t level;
  };
  for (const Case &c : {Case{"1", 1}, Case{"2", 2}, Case{"3", 0}, Case{"x", 0}}) {
    ::setenv("JIX_BRIDGE_DEBUG", c.value, 1);
    bml::CBmlConfig config;
    ASSERT_EQ(bml::ParseOptions(config, nullptr), 1);
    EXPECT_EQ(config.trace_level(), c.level) << c.value;
  }
}

}  // namespace
