// MAKE_DLL builds a library from C sources that LINKIMAGE then loads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/statements.hpp"

namespace {

namespace fs = std::filesystem;

// Each test writes C source into a scratch directory, runs MAKE_DLL as an interpreter statement,
// and checks the printed text and the files left behind. The directory is made before each test
// and removed with its contents afterwards, so no test sees another's libraries.
class MakeDll : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    // The process id keeps test processes running at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("jix_make_dll_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "with space");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string &name, const std::string &source) { std::ofstream(dir_ / name) << source; }
  static std::string run(const std::string &statement) { return StatementTest::run(statement.c_str()); }
  std::string dir() const { return dir_.string(); }
  fs::path dir_;
};

// Neither function is static, so only the export list given to MAKE_DLL can keep mk_hidden out of
// reach.
const char kSource[] = R"(#include "jix_export.h"
JIX_VPTR mk_triple(int argc, JIX_VPTR argv[], char *argk) {
  (void)argc; (void)argk;
  return JIX_GettmpLong(3 * JIX_LongScalar(argv[0]));
}
JIX_VPTR mk_hidden(int argc, JIX_VPTR argv[], char *argk) { return mk_triple(argc, argv, argk); }
)";

TEST_F(MakeDll, BuildsALibraryWithOnlyTheExportedNames) {
  write("with space/triple.c", kSource);
  // The variable p outlives this statement; the LINKIMAGE calls below load the library through it.
  std::string out = run("make_dll, 'triple', 'mk_triple', input_directory='" + dir() +
                        "/with space', compile_directory='" + dir() + "', dll_path=p & print, p");
  EXPECT_EQ(out, dir() + "/triple.so\n");
  EXPECT_TRUE(fs::exists(dir_ / "triple.so"));
  EXPECT_FALSE(fs::exists(dir_ / "triple.o"));  // cleaned up
  EXPECT_EQ(run("linkimage, 'mk_triple', p, 1"), "");
  EXPECT_EQ(run("print, mk_triple(14)"), "          42\n");
  // The message names mk_hidden because the entry cannot be found, although mk_triple calls
  // through it inside the library would still work.
  EXPECT_NE(run("linkimage, 'mk_hidden', p, 1").find("mk_hidden"), std::string::npos);
}

TEST_F(MakeDll, CompileErrorShowsTheCompilerOutput) {
  write("broken.c", "int broken(void) { return undeclared_name; }\n");
  std::string out = run("make_dll, 'broken', 'broken', compile_directory='" + dir() + "', /nocleanup");
  EXPECT_NE(out.find("undeclared_name"), std::string::npos) << out;
  EXPECT_NE(out.find("building a shareable library: gcc."), std::string::npos) << out;  // the failed command
  EXPECT_FALSE(fs::exists(dir_ / "broken.so"));
}

TEST_F(MakeDll, TemplatesOfTheSystemVariable) {
  // The (a) format prints one string per line, hence the three lines expected.
  std::string out = run("print, !make_dll.compiler_name, !make_dll.cc, !make_dll.ld, format='(a)'");
  EXPECT_EQ(out, "GCC\ngcc -c -fPIC -O2 -I%Z %X %C -o %O\ngcc -shared -Wl,--version-script=%E -o %L %O %X\n");
  // By default the core's application user directory for this build.
  EXPECT_NE(run("print, !make_dll.compile_directory").find("/.jix/jix/compile_dir-118-"), std::string::npos);
  // A template of one's own; VERBOSE shows each command run.
  write("triple.c", kSource);
  // With three names the second is the library's, so lib3.so is built from triple.c; the first
  // test gave two and got triple.so.
  out = run("make_dll, 'triple', 'lib3', 'mk_triple', compile_directory='" + dir() +
            "', cc='gcc -c -fPIC -I%Z %C -o %O', /verbose, dll_path=p");
  // The default template has -O2 before -I, so this text can only come from the cc keyword.
  EXPECT_NE(out.find("gcc -c -fPIC -I"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(dir_ / "lib3.so"));
}

}  // namespace
