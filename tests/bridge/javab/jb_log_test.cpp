// The bridge log. The log is process-wide and opened once, so every case
// opens its own (each case runs in a process of its own, as ctest runs them).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "jb_log.hpp"
#include "jb_tempdir.hpp"
#include "support/own_process.hpp"

namespace {

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool fileExists(const std::string &path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Each of the six writers, with the level it writes at.
void writeAllSix() {
  logSevere("severe\n");
  logWarning("warning\n");
  logConfig("config\n");
  logConfigFine("configfine\n");
  logFine("fine\n");
  logFiner("finer\n");
}

struct ThresholdCase {
  int threshold;
  const char *expected;
};

void PrintTo(const ThresholdCase &c, std::ostream *os) { *os << "threshold " << c.threshold; }

class LogThreshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(LogThreshold, AdmitsLevelsAtOrAboveTheThreshold) {
  JIX_TEST_IN_OWN_PROCESS();
  const jbtest::TempDir tmp("jb_log_");
  const std::string &dir = tmp.path();
  const std::string path = dir + "/log.txt";
  cJBLog *log = cJBLog::open(path.c_str(), GetParam().threshold);
  ASSERT_NE(log, nullptr);
  writeAllSix();
  if (GetParam().threshold == 0) {
    // No file is made at all.
    EXPECT_FALSE(fileExists(path));
    EXPECT_FALSE(log->hasFile());
  } else {
    EXPECT_EQ(readFile(path), GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Thresholds, LogThreshold,
                         ::testing::Values(ThresholdCase{0, ""},
                                           ThresholdCase{4, "severe\nwarning\nconfig\nconfigfine\nfine\nfiner\n"},
                                           ThresholdCase{10, "severe\n"},
                                           // ALL: no message has a level above SEVERE.
                                           ThresholdCase{11, ""}));

TEST(LogWrite, DropsMessagesBeforeOpen) {
  JIX_TEST_IN_OWN_PROCESS();
  EXPECT_EQ(cJBLog::instance(), nullptr);
  logSevere("before %d\n", 1);  // must be a harmless no-op
  const jbtest::TempDir tmp("jb_log_");
  const std::string &dir = tmp.path();
  const std::string path = dir + "/log.txt";
  cJBLog::open(path.c_str(), 4);
  logSevere("after\n");
  EXPECT_EQ(readFile(path), "after\n");
}

TEST(LogWrite, UnopenableFileLeavesTheLogSilent) {
  JIX_TEST_IN_OWN_PROCESS();
  const jbtest::TempDir tmp("jb_log_");
  const std::string &dir = tmp.path();
  const std::string path = dir + "/missing/log.txt";
  cJBLog *log = cJBLog::open(path.c_str(), 4);
  ASSERT_NE(log, nullptr);
  EXPECT_FALSE(log->hasFile());
  EXPECT_FALSE(log->isEnabled());
  logSevere("lost\n");
  EXPECT_FALSE(fileExists(path));
}

TEST(LogWrite, CutsLongMessagesAt1024) {
  JIX_TEST_IN_OWN_PROCESS();
  const jbtest::TempDir tmp("jb_log_");
  const std::string &dir = tmp.path();
  const std::string path = dir + "/log.txt";
  cJBLog::open(path.c_str(), 4);
  std::string message;
  for (int i = 0; i < 2000; i++) message += static_cast<char>('a' + i % 26);
  logSevere("%s", message.c_str());
  EXPECT_EQ(readFile(path), message.substr(0, 1024));
}

TEST(LogWrite, FormatCharactersInsideArgumentsReachTheFile) {
  JIX_TEST_IN_OWN_PROCESS();
  const jbtest::TempDir tmp("jb_log_");
  const std::string &dir = tmp.path();
  const std::string path = dir + "/log.txt";
  cJBLog::open(path.c_str(), 4);
  logWarning("Java said: %s\n", "bad %s and %d and %n");
  EXPECT_EQ(readFile(path), "Java said: bad %s and %d and %n\n");
}

TEST(LogWrite, SwitchOffSuppressesLines) {
  JIX_TEST_IN_OWN_PROCESS();
  const jbtest::TempDir tmp("jb_log_");
  const std::string &dir = tmp.path();
  const std::string path = dir + "/log.txt";
  cJBLog *log = cJBLog::open(path.c_str(), 4);
  log->setEnabled(false);
  logSevere("hidden\n");
  log->setEnabled(true);
  logSevere("shown\n");
  EXPECT_EQ(readFile(path), "shown\n");
}

TEST(LogOpen, SecondOpenReturnsTheFirstLogAndMakesNoFile) {
  JIX_TEST_IN_OWN_PROCESS();
  const jbtest::TempDir tmp("jb_log_");
  const std::string &dir = tmp.path();
  const std::string first = dir + "/first.txt";
  const std::string second = dir + "/second.txt";
  cJBLog *log = cJBLog::open(first.c_str(), 10);
  EXPECT_EQ(cJBLog::open(second.c_str(), 4), log);
  EXPECT_EQ(log->threshold(), 10);  // the second threshold is ignored
  EXPECT_FALSE(fileExists(second));
  logFine("fine\n");
  logSevere("severe\n");
  EXPECT_EQ(readFile(first), "severe\n");
}

// The log's name is predictable and its directory shared: a planted link
// must not redirect the bridge's lines into another file.
TEST(LogOpen, DoesNotFollowAPlantedSymbolicLink) {
  JIX_TEST_IN_OWN_PROCESS();
  const jbtest::TempDir tmp("jb_log_");
  const std::string &dir = tmp.path();
  const std::string victim = dir + "/victim.txt";
  const std::string path = dir + "/jb_log123.txt";
  { std::ofstream(victim) << "precious\n"; }
  ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
  cJBLog *log = cJBLog::open(path.c_str(), 4);
  EXPECT_FALSE(log->hasFile());
  logSevere("injected\n");
  EXPECT_EQ(readFile(victim), "precious\n");
}

TEST(LogOpen, FileIsPrivateAndTruncated) {
  JIX_TEST_IN_OWN_PROCESS();
  const jbtest::TempDir tmp("jb_log_");
  const std::string &dir = tmp.path();
  const std::string path = dir + "/log.txt";
  { std::ofstream(path) << "old contents\n"; }
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  cJBLog::open(path.c_str(), 4);
  logSevere("new\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(readFile(path), "new\n");
}

TEST(LogOpen, NewFileHasMode0600) {
  JIX_TEST_IN_OWN_PROCESS();
  const jbtest::TempDir tmp("jb_log_");
  const std::string &dir = tmp.path();
  const std::string path = dir + "/log.txt";
  const mode_t old = ::umask(0);
  cJBLog::open(path.c_str(), 4);
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LogLevels, NamesAndValues) {
  JIX_TEST_IN_OWN_PROCESS();
  struct Case {
    int level;
    const char *name;
  };
  const Case named[] = {{0, "OFF"},    {2, "FINEST"}, {4, "FINER"},   {5, "FINE"},    {6, "CONFIGFINE"},
                        {7, "CONFIG"}, {8, "INFO"},   {9, "WARNING"}, {10, "SEVERE"}, {11, "ALL"}};
  for (const Case &c : named) {
    EXPECT_STREQ(cJBLog::levelName(c.level), c.name) << c.level;
    EXPECT_EQ(cJBLog::levelFromName(c.name), c.level) << c.name;
  }
  for (int level : {1, 3, 12, -1}) EXPECT_STREQ(cJBLog::levelName(level), "<error>") << level;
  for (const char *name : {"severe", "Off", "SEVERE ", "", "FINE2", "<error>"})
    EXPECT_EQ(cJBLog::levelFromName(name), -1) << '"' << name << '"';
  EXPECT_EQ(cJBLog::levelFromName(nullptr), -1);
}

}  // namespace
