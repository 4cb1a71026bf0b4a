// The runtime launcher, run as a program: each command line in a fresh
// directory holding SAVE files made by jix, with its exit status and its
// standard output and error.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kBin = JIX_TEST_BIN_DIR;

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

// Starts a program in dir with the extra environment settings (an empty
// value unsets the variable); stdout and stderr go to files there.
pid_t start(const fs::path &dir, const std::string &program, const std::vector<std::string> &args,
            const std::vector<std::pair<std::string, std::string>> &env) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  for (const auto &[name, value] : env) {
    if (value.empty())
      ::unsetenv(name.c_str());
    else
      ::setenv(name.c_str(), value.c_str(), 1);
  }
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

Outcome finish(const fs::path &dir, pid_t pid) {
  Outcome o;
  int status = 0;
  ::waitpid(pid, &status, 0);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  o.out = readFile(dir / ".stdout");
  o.err = readFile(dir / ".stderr");
  return o;
}

Outcome run(const fs::path &dir, const std::string &program, const std::vector<std::string> &args,
            const std::vector<std::pair<std::string, std::string>> &env = {}) {
  return finish(dir, start(dir, program, args, env));
}

// The launcher's environment: no JIX_WINRT_FILE unless a case sets it.
const std::vector<std::pair<std::string, std::string>> kCleanEnv = {{"JIX_WINRT_FILE", ""}};

// SAVE files made once per program run by jix: each JIXRTMAIN (given the
// SAVE file's name by the core) prints its
// name and ends with EXIT, STATUS=3; wait.sav arms the exit-marking module
// and waits.
class Launcher : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_fixtures = fs::temp_directory_path() / ("jixrt_fixtures_" + std::to_string(::getpid()));
    fs::create_directories(s_fixtures);
    const auto make = [](const std::string &file, const std::string &body) {
      writeFile(s_fixtures / "make.pro", "pro jixrtmain, file\n" + body +
                                             "end\nsave, 'JIXRTMAIN', /routines, filename='" + file + "'\nend\n");
      const Outcome o = run(s_fixtures, kBin + "/jix", {"-quiet", "make.pro"});
      ASSERT_EQ(o.status, 0) << o.err;
      ASSERT_TRUE(fs::exists(s_fixtures / file)) << o.out << o.err;
    };
    make("app.sav", "  print, 'app ran'\n  exit, status=3\n");
    make("runtime.sav", "  print, 'runtime ran'\n  exit, status=3\n");
    make("b.sav", "  print, 'b ran'\n  exit, status=3\n");
    make("wait.sav", "  exitmark_arm\n  wait, 60\n  print, 'not interrupted'\n");
    // An application that calls a routine it does not hold, and that
    // routine in a SAVE file of its own.
    make("helper_app.sav", "  jixrt_helper\n  exit, status=3\n");
    writeFile(s_fixtures / "make.pro",
              "pro jixrt_helper\n  print, 'saved helper ran'\nend\n"
              "save, 'JIXRT_HELPER', /routines, filename='jixrt_helper.sav'\nend\n");
    const Outcome o = run(s_fixtures, kBin + "/jix", {"-quiet", "make.pro"});
    ASSERT_TRUE(fs::exists(s_fixtures / "jixrt_helper.sav")) << o.out << o.err;
  }
  static void TearDownTestSuite() { fs::remove_all(s_fixtures); }

  void SetUp() override {
    // Without them every case would only be skipped.
    ASSERT_TRUE(fs::exists(s_fixtures / "wait.sav")) << "the SAVE fixtures could not be made with jix";
    m_dir = s_fixtures / ("run_" + std::to_string(s_runs++));
    fs::create_directories(m_dir);
    for (const char *file : {"app.sav", "runtime.sav", "b.sav", "wait.sav", "helper_app.sav"})
      fs::copy_file(s_fixtures / file, m_dir / file);
  }

  static inline fs::path s_fixtures;
  static inline int s_runs = 0;
  fs::path m_dir;
};

struct CommandCase {
  const char *name;
  std::vector<std::string> args;
  int status;
  const char *out;  // what standard output holds (exactly)
  const char *err;  // what standard error holds (exactly); null: some text
};

void PrintTo(const CommandCase &c, std::ostream *os) { *os << c.name; }

class LauncherCommand : public Launcher, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(LauncherCommand, StatusAndTexts) {
  const CommandCase &c = GetParam();
  const Outcome o = run(m_dir, kBin + "/jixrt", c.args, kCleanEnv);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.out, c.out);
  if (c.err != nullptr)
    EXPECT_EQ(o.err, c.err);
  else
    EXPECT_NE(o.err, "");  // the core parser's own text
}

// -quiet keeps the core's banner off standard error; the launcher's own
// failures come before the core starts and need no -quiet.
const CommandCase kCommandCases[] = {
    {"NoArguments", {}, 1, "", "No runtime save file specified.\n"},
    {"OneArgument", {"-quiet", "app.sav"}, 3, "app ran\n", ""},
    {"RtWithName", {"-quiet", "-rt=app.sav"}, 3, "app ran\n", ""},
    {"RtAloneRunsRuntimeSav", {"-quiet", "-rt"}, 3, "runtime ran\n", ""},
    {"RtThenSeparateName", {"-rt", "app.sav"}, 1, "", "Only one savefile can be specified.\n"},
    // File names here are case-sensitive: APP.SAV is another file (there
    // is none), unless a case below makes it a name of app.sav.
    {"RtAndNameDifferingInCase", {"-rt=app.sav", "APP.SAV"}, 1, "", "Only one savefile can be specified.\n"},
    {"RtAndTheSameName", {"-quiet", "-rt=app.sav", "app.sav"}, 3, "app ran\n", ""},
    // Two spellings of one file.
    {"RtAndAnotherNameOfTheFile", {"-quiet", "-rt=app.sav", "./app.sav"}, 3, "app ran\n", ""},
    {"RtAndAnotherFile", {"-rt=app.sav", "b.sav"}, 1, "", "Only one savefile can be specified.\n"},
    {"TwoArguments", {"app.sav", "b.sav"}, 1, "", "Too many arguments specified.\n"},
    {"UnknownOption", {"-xyz", "app.sav"}, 1, "", "-xyz option not recognized.\n"},
    {"Statement", {"-quiet", "-e", "print, 6*7"}, 0, "      42\n", ""},
    // A statement ignores JIX_WINRT_FILE.
    {"StatementIgnoresWinrtFile", {"-quiet", "-JIX_WINRT_FILE", "app.sav", "-e", "print, 6*7"}, 0, "      42\n", ""},
    {"StatementWithArgumentLeft", {"-e", "print, 1", "app.sav"}, 1, "", nullptr},
    {"WinrtFileOnePath", {"-quiet", "-JIX_WINRT_FILE", "app.sav"}, 3, "app ran\n", ""},
    {"WinrtFileSeveralPaths", {"-JIX_WINRT_FILE", "app.sav:b.sav"}, 1, "", "No runtime save file specified.\n"},
    {"WinrtFileNoPath", {"-JIX_WINRT_FILE", "+no_such_dir"}, 1, "", "No runtime save file specified.\n"},
    // The name given beats the preference.
    {"ArgumentBeatsWinrtFile", {"-quiet", "-JIX_WINRT_FILE", "b.sav", "app.sav"}, 3, "app ran\n", ""},
    // Accepted, with no effect here.
    {"NoRuntimeIcon", {"-quiet", "-noruntimeicon", "app.sav"}, 3, "app ran\n", ""},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, LauncherCommand, ::testing::ValuesIn(kCommandCases),
                         [](const ::testing::TestParamInfo<CommandCase> &info) { return info.param.name; });

// Names that differ in case agree when they lead to one file, as on a
// folder that ignores case; two files whose names differ only in case
// are two SAVE files.
TEST_F(Launcher, NamesDifferingInCaseAgreeOnlyForOneFile) {
  fs::create_hard_link(m_dir / "app.sav", m_dir / "APP.SAV");
  Outcome o = run(m_dir, kBin + "/jixrt", {"-quiet", "-rt=app.sav", "APP.SAV"}, kCleanEnv);
  EXPECT_EQ(o.status, 3) << o.err;
  EXPECT_EQ(o.out, "app ran\n");
  fs::remove(m_dir / "APP.SAV");
  fs::create_symlink("app.sav", m_dir / "APP.SAV");
  o = run(m_dir, kBin + "/jixrt", {"-quiet", "-rt=APP.SAV", "app.sav"}, kCleanEnv);
  EXPECT_EQ(o.status, 3) << o.err;
  EXPECT_EQ(o.out, "app ran\n");
  fs::remove(m_dir / "APP.SAV");
  fs::copy_file(m_dir / "b.sav", m_dir / "APP.SAV");
  o = run(m_dir, kBin + "/jixrt", {"-rt=app.sav", "APP.SAV"}, kCleanEnv);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Only one savefile can be specified.\n");
  EXPECT_EQ(o.out, "");
}

TEST_F(Launcher, WinrtFileFromTheEnvironment) {
  const Outcome o = run(m_dir, kBin + "/jixrt", {"-quiet"}, {{"JIX_WINRT_FILE", "app.sav"}});
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.out, "app ran\n");
}

TEST_F(Launcher, MissingSaveFileIsTheCoresFailure) {
  const Outcome o = run(m_dir, kBin + "/jixrt", {"-quiet", "none.sav"}, kCleanEnv);
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err, "");
}

// A runtime application takes the routines it lacks from SAVE files only: a
// program file of the routine's name in the working folder is not compiled.
TEST_F(Launcher, RoutinesComeFromSaveFilesNotSources) {
  writeFile(m_dir / "jixrt_helper.pro", "pro jixrt_helper\n  print, 'source ran'\nend\n");
  const Outcome source_only = run(m_dir, kBin + "/jixrt", {"-quiet", "helper_app.sav"}, kCleanEnv);
  EXPECT_EQ(source_only.out.find("source ran"), std::string::npos) << source_only.out;
  EXPECT_NE(source_only.err.find("JIXRT_HELPER"), std::string::npos) << source_only.err;
  EXPECT_NE(source_only.status, 3) << "the application went on past the missing routine";
  fs::copy_file(s_fixtures / "jixrt_helper.sav", m_dir / "jixrt_helper.sav");
  const Outcome saved = run(m_dir, kBin + "/jixrt", {"-quiet", "helper_app.sav"}, kCleanEnv);
  EXPECT_EQ(saved.status, 3);
  EXPECT_EQ(saved.out, "saved helper ran\n");
}

// Closing the application (SIGTERM, SIGHUP) while it waits: the core's
// cleanup runs (the module's exit handler writes its mark) and the process
// exits normally, soon.
class LauncherClose : public Launcher, public ::testing::WithParamInterface<int> {};

TEST_P(LauncherClose, DuringWaitEndsThroughTheCoresCleanup) {
  const fs::path marker = m_dir / "marker.txt";
  const pid_t pid =
      start(m_dir, kBin + "/jixrt", {"-quiet", "wait.sav"},
            {{"JIX_WINRT_FILE", ""}, {"JIX_DLM_PATH", JIX_TEST_MODULE_DIR}, {"EXITMARK_FILE", marker}});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (readFile(marker) != "armed\n" && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(readFile(marker), "armed\n") << readFile(m_dir / ".stderr");
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(pid, GetParam()), 0);
  const Outcome o = finish(m_dir, pid);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(10));
  EXPECT_EQ(o.status, 0) << "128 + signal means it was killed, not cleaned up";
  EXPECT_EQ(readFile(marker), "armed\ncleanup\n");
  EXPECT_EQ(o.out, "");  // the WAIT never completed
}

INSTANTIATE_TEST_SUITE_P(Signals, LauncherClose, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

}  // namespace
