// The bridge configuration: finding jixjavabrc, reading its lines, looking
// keys up against the built-in defaults; and the path search under it. The
// environment is set per case (each case runs in its own process).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "jb_log.hpp"
#include "jb_properties.hpp"
#include "jb_tempdir.hpp"
#include "support/own_process.hpp"

namespace {

void writeFile(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<std::string> value(cJBProperties &props, const char *key) {
  JBText text = props.getProperty(key);
  if (!text) return std::nullopt;
  return std::string(text.get());
}

// A configuration named by JIXJAVAB_CONFIG, holding the given text.
class NamedConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = m_tmp.path() + "/jixjavabrc";
    ::setenv("JIXJAVAB_CONFIG", m_path.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("JIXJAVAB_CONFIG"); }
  jbtest::TempDir m_tmp{"jb_props_named_"};
  std::string m_path;
};

struct LookupCase {
  const char *name;
  const char *file;
  const char *key;
  const char *expected;  // null: no value
};

void PrintTo(const LookupCase &c, std::ostream *os) { *os << c.name; }

class ConfigLookup : public NamedConfig, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(ConfigLookup, Value) {
  ::setenv("TMPDIR", "/var/tmp/jbtest", 1);
  writeFile(m_path, GetParam().file);
  cJBProperties props(nullptr);
  EXPECT_EQ(props.isLoaded(), 1);
  const std::optional<std::string> got = value(props, GetParam().key);
  if (GetParam().expected == nullptr)
    EXPECT_EQ(got, std::nullopt);
  else
    EXPECT_EQ(got, std::optional<std::string>(GetParam().expected));
}

const LookupCase kLookupCases[] = {
    // The comment line is not kept: the default stays.
    {"CommentLineIgnored", "#JVM LibName /opt/other/libjvm.so\n", "JVM LibName", "libjvm.so"},
    {"LowerCaseKeyInFile", "jvm libname /opt/j/libjvm.so\n", "JVM LibName", "/opt/j/libjvm.so"},
    {"KeyAndEqualsGivesEmpty", "Java Logging=\n", "Java Logging", ""},
    {"KeyAloneGivesDefault", "Bridge Logging\n", "Bridge Logging", "OFF"},
    {"KeyAloneWithoutDefault", "Java Logging\n", "Java Logging", nullptr},
    {"BlankLedLineIgnored", "  Bridge Logging FINE\n", "Bridge Logging", "OFF"},
    {"TabLedLineIgnored", "\tBridge Logging FINE\n", "Bridge Logging", "OFF"},
    {"SeparatorEquals", "JVM LibLocation=/usr/lib/jvm\n", "JVM LibLocation", "/usr/lib/jvm"},
    {"SeparatorSpacedEquals", "JVM LibLocation = /usr/lib/jvm\n", "JVM LibLocation", "/usr/lib/jvm"},
    {"InnerBlanksKeptEndTrimmed", "JVM Classpath /a b/c.jar:/d.jar \t\r\n", "JVM Classpath", "/a b/c.jar:/d.jar"},
    {"LastLineWithoutNewlineNotTrimmed", "Exit Strategy kill  ", "Exit Strategy", "kill  "},
    {"FirstMatchWins", "Bridge Logging FINE\nBridge Logging SEVERE\n", "Bridge Logging", "FINE"},
    // Defaults are looked up with case.
    {"DefaultsAreCaseSensitive", "", "jvm libname", nullptr},
    {"LogLocationFromTmpdir", "", "Log Location", "/var/tmp/jbtest"},
    {"IgnoreUnrecognizedDefault", "", "JVM IgnoreUnrecognized", "True"},
    {"OutputFilterDefaults", "", "JVM OutputFilter2", "[Dynamic-linking"},
    // A numbered key never takes the line of a longer number.
    {"Option1NotOption10", "JVM Option10 -Xmx1g\n", "JVM Option1", nullptr},
    {"Option1AfterOption10", "JVM Option10 -Xmx1g\nJVM Option1 -Da=1\n", "JVM Option1", "-Da=1"},
    {"Option10AfterOption1", "JVM Option1 -Da=1\nJVM Option10 -Xmx1g\n", "JVM Option10", "-Xmx1g"},
    {"Extra2NotExtra20", "JVM Extra20 x\nJVM Extra2=y\n", "JVM Extra2", "y"},
    {"OutputFilter1KeepsDefault", "JVM OutputFilter12 [GC\n", "JVM OutputFilter1", "[Registering JNI"},
};

INSTANTIATE_TEST_SUITE_P(Lines, ConfigLookup, ::testing::ValuesIn(kLookupCases),
                         [](const ::testing::TestParamInfo<LookupCase> &info) { return info.param.name; });

// Any key is a prefix of its line; the value starts after blanks, tabs and
// '=' only.
TEST_F(NamedConfig, UnknownKeyIsMatchedAsAPrefix) {
  JIX_TEST_IN_OWN_PROCESS();
  writeFile(m_path, "Something else\n");
  cJBProperties props(nullptr);
  EXPECT_EQ(value(props, "Something"), std::optional<std::string>("else"));
}

TEST_F(NamedConfig, NullKeyAndLogLocationWithoutTmpdir) {
  JIX_TEST_IN_OWN_PROCESS();
  ::unsetenv("TMPDIR");
  writeFile(m_path, "");
  cJBProperties props(nullptr);
  EXPECT_EQ(props.getProperty(nullptr), nullptr);
  EXPECT_EQ(value(props, "Log Location"), std::optional<std::string>("/tmp"));
}

TEST_F(NamedConfig, OnlyTheFirst200LinesAreKept) {
  JIX_TEST_IN_OWN_PROCESS();
  std::string text;
  for (int i = 1; i <= 199; i++) text += "Filler" + std::to_string(i) + " x\n";
  text += "# comments do not count\n\n";
  text += "JVM LibPath /lib200\n";    // the 200th kept line
  text += "Bridge Logging SEVERE\n";  // the 201st
  writeFile(m_path, text);
  cJBProperties props(nullptr);
  EXPECT_EQ(props.lineCount(), 200);
  EXPECT_EQ(value(props, "JVM LibPath"), std::optional<std::string>("/lib200"));
  EXPECT_EQ(value(props, "Bridge Logging"), std::optional<std::string>("OFF"));
}

TEST_F(NamedConfig, MissingFileIsCreatedEmptyWithoutWarning) {
  JIX_TEST_IN_OWN_PROCESS();
  const std::string logPath = m_tmp.path() + "/log.txt";
  cJBLog::open(logPath.c_str(), cJBLog::FINER);
  cJBProperties props(nullptr);
  struct stat st {};
  ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(props.isLoaded(), 1);
  EXPECT_STREQ(props.getConfigFile(), m_path.c_str());
  EXPECT_EQ(value(props, "JVM LibName"), std::optional<std::string>("libjvm.so"));
  EXPECT_EQ(readFile(logPath), "");
}

TEST_F(NamedConfig, MissingDirectoryIsWarnedWithThePath) {
  JIX_TEST_IN_OWN_PROCESS();
  const std::string logPath = m_tmp.path() + "/log.txt";
  cJBLog::open(logPath.c_str(), cJBLog::FINER);
  const std::string missing = m_tmp.path() + "/no/such/dir/jixjavabrc";
  ::setenv("JIXJAVAB_CONFIG", missing.c_str(), 1);
  cJBProperties props(nullptr);
  EXPECT_EQ(props.isLoaded(), 0);
  EXPECT_EQ(props.getConfigFile(), nullptr);
  EXPECT_EQ(readFile(logPath), "Could not find config file '" + missing + "' specified by $JIXJAVAB_CONFIG.\n");
  EXPECT_EQ(value(props, "Bridge Logging"), std::optional<std::string>("OFF"));
}

TEST_F(NamedConfig, LoadFileAppendsSoTheFirstOccurrenceWins) {
  JIX_TEST_IN_OWN_PROCESS();
  writeFile(m_path, "Bridge Logging FINE\n");
  cJBProperties props(nullptr);
  writeFile(m_path, "Bridge Logging SEVERE\nJava Logging ALL\n");
  EXPECT_EQ(props.load(), 1);
  EXPECT_EQ(props.lineCount(), 3);
  EXPECT_EQ(value(props, "Bridge Logging"), std::optional<std::string>("FINE"));
  EXPECT_EQ(value(props, "Java Logging"), std::optional<std::string>("ALL"));
  props.unload();
  EXPECT_EQ(props.isLoaded(), 0);
}

// The search: home directory, then the installation's bridge directory,
// then the current directory.
class SearchedConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("JIXJAVAB_CONFIG");
    m_home = m_homeDir.path();
    m_install = m_installDir.path();
    m_cwd = m_cwdDir.path();
    const std::string bridgeDir = m_install + "/resource/bridges/import/java";
    ASSERT_EQ(std::system(("mkdir -p '" + bridgeDir + "'").c_str()), 0);
    m_bridgeFile = bridgeDir + "/jixjavabrc";
    ::setenv("HOME", m_home.c_str(), 1);
    ASSERT_EQ(::chdir(m_cwd.c_str()), 0);
  }
  jbtest::TempDir m_homeDir{"jb_props_home_"}, m_installDir{"jb_props_install_"}, m_cwdDir{"jb_props_cwd_"};
  std::string m_home, m_install, m_cwd, m_bridgeFile;
};

TEST_F(SearchedConfig, HomeBeatsInstallationBeatsCurrentDirectory) {
  JIX_TEST_IN_OWN_PROCESS();
  writeFile(m_home + "/jixjavabrc", "Bridge Logging FINE\n");
  writeFile(m_bridgeFile, "Bridge Logging SEVERE\n");
  writeFile(m_cwd + "/jixjavabrc", "Bridge Logging CONFIG\n");
  {
    cJBProperties props(m_install.c_str());
    EXPECT_EQ(value(props, "Bridge Logging"), std::optional<std::string>("FINE"));
    EXPECT_EQ(std::string(props.getConfigFile()), m_home + "/jixjavabrc");
  }
  ASSERT_EQ(::unlink((m_home + "/jixjavabrc").c_str()), 0);
  {
    cJBProperties props(m_install.c_str());
    EXPECT_EQ(value(props, "Bridge Logging"), std::optional<std::string>("SEVERE"));
  }
  ASSERT_EQ(::unlink(m_bridgeFile.c_str()), 0);
  {
    cJBProperties props(m_install.c_str());
    EXPECT_EQ(value(props, "Bridge Logging"), std::optional<std::string>("CONFIG"));
    EXPECT_STREQ(props.getConfigFile(), "./jixjavabrc");
  }
}

TEST_F(SearchedConfig, NothingFoundIsWarnedWithTheSearchPath) {
  JIX_TEST_IN_OWN_PROCESS();
  const std::string logPath = m_cwd + "/log.txt";
  cJBLog::open(logPath.c_str(), cJBLog::WARNING);
  cJBProperties props(m_install.c_str());
  EXPECT_EQ(props.getConfigFile(), nullptr);
  EXPECT_EQ(readFile(logPath), "Could not find config file 'jixjavabrc' in path '" + m_home + ":" + m_install +
                                   "/resource/bridges/import/java:.'.\n");
  EXPECT_EQ(value(props, "JVM LibName"), std::optional<std::string>("libjvm.so"));
}

TEST(FileSearch, FindFileOnPath) {
  const jbtest::TempDir aDir("jb_props_a_"), bDir("jb_props_b_");
  const std::string &a = aDir.path();
  const std::string &b = bDir.path();
  writeFile(b + "/libjvm.so", "");
  ASSERT_EQ(::mkdir((a + "/libjvm.so").c_str(), 0700), 0);  // a directory does not count
  struct Case {
    std::string path;
    const char *name;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {a + ":" + b, "libjvm.so", b + "/libjvm.so"},
      {"::" + b + "/:", "libjvm.so", b + "/libjvm.so"},   // empty elements skipped, no second '/'
      {b + "/libjvm.so", "libjvm.so", b + "/libjvm.so"},  // the element names the file
      {a, "libjvm.so", std::nullopt},
      {"", "libjvm.so", std::nullopt},
      {b, "missing.so", std::nullopt},
  };
  for (const Case &c : cases) {
    JBText found = findFileOnPath(c.path.c_str(), c.name);
    const std::optional<std::string> got = found ? std::optional<std::string>(found.get()) : std::nullopt;
    EXPECT_EQ(got, c.expected) << c.path;
    EXPECT_EQ(fileExistsOnPath(c.name, c.path.c_str()), c.expected.has_value()) << c.path;
  }
  EXPECT_EQ(findFileOnPath(nullptr, "x"), nullptr);
  EXPECT_EQ(findFileOnPath(b.c_str(), nullptr), nullptr);
}

TEST(FileSearch, FileReadsWritesAndRemoves) {
  const jbtest::TempDir tmp("jb_props_file_");
  const std::string &dir = tmp.path();
  FilePosix out("data.bin", dir.c_str());
  EXPECT_FALSE(out.exists());
  out.setFullPath((dir + "/data.bin").c_str());
  EXPECT_STREQ(out.getFileName(), "data.bin");
  ASSERT_TRUE(out.open());  // created
  EXPECT_EQ(out.getSize(), 0);
  EXPECT_EQ(out.write("abcdef", 2, 3), 6);
  out.close();

  FilePosix in("data.bin", dir.c_str());
  in.writable = false;
  in.createIfMissing = false;
  ASSERT_TRUE(in.open());
  EXPECT_EQ(in.getSize(), 6);
  EXPECT_EQ(in.write("x", 1, 1), 0);  // not writable
  char buffer[8] = {0};
  EXPECT_EQ(in.read(buffer, 1, 8), 6);
  EXPECT_STREQ(buffer, "abcdef");
  EXPECT_TRUE(in.atEnd());
  EXPECT_TRUE(in.remove());
  EXPECT_FALSE(fileExistsOnPath("data.bin", dir.c_str()));

  FilePosix missing("none.bin", dir.c_str());
  missing.createIfMissing = false;
  EXPECT_FALSE(missing.open());
}

}  // namespace
