// The module loader: descriptions along !DLM_PATH, stubs replaced by a real
// module's routines on their first call, the failures of a load, session
// resets, and the description syntax.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "host/dlink.hpp"
#include "host/dlm.hpp"
#include "jix_export.h"
#include "runtime/names/rbtree.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "support/call.hpp"
#include "support/own_process.hpp"

namespace {

using jixtest::raised_code;

// A folder of its own for descriptions written by a test.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/jix_dlm_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string write(const std::string &name, const std::string &text) const {
    std::string file = path_ + "/" + name;
    std::ofstream(file) << text;
    return file;
  }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

JIX_SYSFUN_DEF2 *function(const char *name) { return jix::sysrtn_lookup(true, name); }

// Calls a function record as the interpreter does: the record is the current
// routine while its code runs.
JIX_LONG call_long(JIX_SYSFUN_DEF2 *def, JIX_VPTR arg = nullptr) {
  jix::set_current_sysrtn(def);
  JIX_VPTR argv[1] = {arg};
  char argk[2] = {0, 0};
  JIX_VPTR result = reinterpret_cast<JIX_SYSRTN_FUN>(def->funct_addr)(arg ? 1 : 0, argv, argk);
  jix::set_current_sysrtn(nullptr);
  JIX_LONG value = JIX_LongScalar(result);
  JIX_Deltmp(result);
  return value;
}

class DlmModule : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_path_ = jix::dlm_path();
    jix::dlm_set_path(std::string("/nonexistent/dir:") + JIX_TEST_MODULE_DIR);
    JIX_DlmInit();
  }
  // The loader as a full session reset leaves it, along the path it had:
  // the next test finds the module described and not loaded.
  void TearDown() override {
    unsetenv("TESTMOD_FAIL");
    JIX_SysRtnResetSession();
    JIX_StructResetSession(0);
    JIX_DLinkUnloadAll();
    jix::dlm_set_path(saved_path_);
    JIX_DlmReloadAll();
  }
  std::string saved_path_;
};

TEST_F(DlmModule, StubsComeFromTheDescriptionAlongThePath) {
  const jix::DlmModule *m = jix::dlm_find("TESTMOD");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->description, "Loader test module");
  EXPECT_EQ(m->build_date, "18 DEC 2025");
  EXPECT_FALSE(m->loaded);

  JIX_SYSFUN_DEF2 *twice = function("TESTMOD_TWICE");
  ASSERT_NE(twice, nullptr);
  EXPECT_TRUE(twice->flags & JIX_SYSFUN_DEF_F_DLM_STUB);
  EXPECT_EQ(twice->arg_min, 1);
  JIX_SYSFUN_DEF2 *note = jix::sysrtn_lookup(false, "TESTMOD_NOTE");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->arg_max, 8);
  EXPECT_TRUE(note->flags & JIX_SYSFUN_DEF_F_KEYWORDS);
  EXPECT_EQ(function("TESTMOD_MISSING")->arg_max, JIX_SYSFUN_UNLIMITED);
}

TEST_F(DlmModule, FirstCallLoadsOnceAndReplacesTheStub) {
  JIX_SYSFUN_DEF2 *twice = function("TESTMOD_TWICE");
  JIX_SYSRTN_GENERIC stub_code = twice->funct_addr;
  JIX_VARIABLE arg = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 21);

  // The call through the stub's own code loads the module and goes on.
  EXPECT_EQ(call_long(twice, &arg), 42);
  EXPECT_FALSE(twice->flags & JIX_SYSFUN_DEF_F_DLM_STUB);
  EXPECT_NE(twice->funct_addr, stub_code);
  EXPECT_TRUE(jix::dlm_find("TESTMOD")->loaded);

  // The registry keeps the same record; later calls run the module's code.
  EXPECT_EQ(function("TESTMOD_TWICE"), twice);
  EXPECT_EQ(JIX_DlmResolveRoutine(twice), twice);
  EXPECT_EQ(call_long(function("TESTMOD_LOADS")), 1);
  EXPECT_EQ(call_long(twice, &arg), 42);
  EXPECT_EQ(call_long(function("TESTMOD_LOADS")), 1);
}

TEST_F(DlmModule, RoutineTheLoadDidNotDefine) {
  JIX_SYSFUN_DEF2 *missing = function("TESTMOD_MISSING");
  EXPECT_EQ(raised_code([&] { JIX_DlmResolveRoutine(missing); }), JIX_M_DLM_NORTN);
  EXPECT_TRUE(missing->flags & JIX_SYSFUN_DEF_F_DLM_STUB);
  // The module itself did load, and its other routines work.
  EXPECT_EQ(call_long(function("TESTMOD_LOADS")), 1);
}

TEST_F(DlmModule, FailingLoadRegistersNothingAndIsReported) {
  setenv("TESTMOD_FAIL", "1", 1);
  JIX_SYSFUN_DEF2 *twice = function("TESTMOD_TWICE");
  EXPECT_EQ(raised_code([&] { JIX_DlmResolveRoutine(twice); }), JIX_M_DLM_FAIL);
  EXPECT_TRUE(twice->flags & JIX_SYSFUN_DEF_F_DLM_STUB);
  EXPECT_FALSE(jix::dlm_find("TESTMOD")->loaded);
}

// A library that cannot be opened for a passing cause (here every file
// descriptor in use) leaves the module to be loaded at its next use.
TEST_F(DlmModule, LibraryThatCouldNotBeOpenedIsTriedAgain) {
  JIX_TEST_IN_OWN_PROCESS();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit few = saved;
  few.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  std::vector<int> taken;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  JIX_SYSFUN_DEF2 *twice = function("TESTMOD_TWICE");
  EXPECT_EQ(raised_code([&] { JIX_DlmResolveRoutine(twice); }), JIX_M_DLM_FAIL);
  EXPECT_FALSE(jix::dlm_find("TESTMOD")->loaded);
  for (int fd : taken) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  JIX_VARIABLE arg = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 21);
  EXPECT_EQ(call_long(twice, &arg), 42);
  EXPECT_TRUE(jix::dlm_find("TESTMOD")->loaded);
  EXPECT_EQ(call_long(function("TESTMOD_LOADS")), 1);
}

TEST_F(DlmModule, SessionResets) {
  // Before the module is loaded a reset calls nothing of it.
  JIX_DlmResetSession();
  EXPECT_EQ(call_long(function("TESTMOD_RESETS")), 0);
  JIX_DlmResetSession();
  EXPECT_EQ(call_long(function("TESTMOD_RESETS")), 1);

  // Full reset: routines and module structures dropped, libraries
  // unloaded, descriptions read again; the next call loads a fresh copy of
  // the module.
  JIX_SysRtnResetSession();
  JIX_StructResetSession(0);
  EXPECT_EQ(function("TESTMOD_TWICE"), nullptr);
  JIX_DLinkUnloadAll();
  JIX_DlmReloadAll();
  JIX_SYSFUN_DEF2 *loads = function("TESTMOD_LOADS");
  ASSERT_NE(loads, nullptr);
  EXPECT_TRUE(loads->flags & JIX_SYSFUN_DEF_F_DLM_STUB);
  EXPECT_EQ(call_long(loads), 1);
  EXPECT_EQ(call_long(function("TESTMOD_RESETS")), 0);
}

JIX_IDENT *ident(const char *name) { return JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr); }

// What the structure registry holds under a name, without resolving stubs.
const JIX_STRUCT_DEF *registered(const char *name) {
  return static_cast<const JIX_STRUCT_DEF *>(
      JIX_RBtreeSearch_ID(jix::builtin_tree(jix::BuiltinTree::GlobalStruct), ident(name)));
}

TEST_F(DlmModule, StructureStubLoadsTheModuleOnFirstLookup) {
  const JIX_STRUCT_DEF *stub = registered("TESTMOD_POINT");
  ASSERT_NE(stub, nullptr);
  EXPECT_TRUE(stub->flags & JIX_STRUCT_F_STUB);
  EXPECT_EQ(static_cast<const JIX_STRUCT_STUB *>(static_cast<const void *>(stub))->module, jix::dlm_find("TESTMOD"));

  JIX_STRUCT_DEF *def = JIX_StructDefFind(ident("TESTMOD_POINT"));
  ASSERT_NE(def, nullptr);
  EXPECT_FALSE(def->flags & JIX_STRUCT_F_STUB);
  EXPECT_TRUE(def->flags & JIX_STRUCT_F_MODULE);
  EXPECT_EQ(def->ntags, 2);
  EXPECT_EQ(def->length, 16);
  EXPECT_TRUE(jix::dlm_find("TESTMOD")->loaded);
  EXPECT_EQ(call_long(function("TESTMOD_LOADS")), 1);
  EXPECT_EQ(JIX_StructDefFind(ident("TESTMOD_POINT")), def);

  // A structure the module names but its load leaves out.
  EXPECT_EQ(raised_code([] { JIX_StructDefFind(ident("TESTMOD_NEVER")); }), JIX_M_DLM_NOSTRUCT);
  EXPECT_EQ(call_long(function("TESTMOD_LOADS")), 1);
}

TEST_F(DlmModule, StructureOfAModuleThatFailsToLoad) {
  setenv("TESTMOD_FAIL", "1", 1);
  EXPECT_EQ(raised_code([] { JIX_StructDefFind(ident("TESTMOD_POINT")); }), JIX_M_DLM_FAIL);
  // The failure stays: a later use reports it again without a second load.
  unsetenv("TESTMOD_FAIL");
  EXPECT_EQ(raised_code([] { JIX_StructDefFind(ident("TESTMOD_POINT")); }), JIX_M_DLM_FAIL);
  EXPECT_TRUE(registered("TESTMOD_POINT")->flags & JIX_STRUCT_F_STUB);
}

TEST_F(DlmModule, StructureStubsAcrossResets) {
  JIX_StructDefFind(ident("TESTMOD_POINT"));
  // An ordinary reset keeps the module's definition and the other stubs.
  JIX_StructResetSession(1);
  EXPECT_FALSE(registered("TESTMOD_POINT")->flags & JIX_STRUCT_F_STUB);
  EXPECT_TRUE(registered("TESTMOD_NEVER")->flags & JIX_STRUCT_F_STUB);
  // A full reset forgets both; reading the descriptions again brings the
  // stubs back.
  JIX_StructResetSession(0);
  JIX_SysRtnResetSession();
  JIX_DLinkUnloadAll();
  JIX_DlmReloadAll();
  ASSERT_NE(registered("TESTMOD_POINT"), nullptr);
  EXPECT_TRUE(registered("TESTMOD_POINT")->flags & JIX_STRUCT_F_STUB);
  EXPECT_EQ(JIX_StructDefFind(ident("TESTMOD_POINT"))->ntags, 2);
}

TEST_F(DlmModule, ReloadWithoutStructureResetReplacesOldStubs) {
  // Forgetting the modules leaves their stubs orphaned; the re-read module
  // takes the names over instead of being refused.
  JIX_SysRtnResetSession();
  JIX_DlmReloadAll();
  ASSERT_NE(jix::dlm_find("TESTMOD"), nullptr);
  EXPECT_EQ(static_cast<const JIX_STRUCT_STUB *>(static_cast<const void *>(registered("TESTMOD_POINT")))->module,
            jix::dlm_find("TESTMOD"));
}

TEST(DlmLoad, MissingLibrary) {
  TempDir dir;
  ASSERT_TRUE(JIX_DlmReadDescription(dir.write("ghost.dlm", "MODULE ghost\nFUNCTION GHOST_F 0 1\n").c_str()));
  JIX_SYSFUN_DEF2 *f = function("GHOST_F");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(raised_code([&] { JIX_DlmResolveRoutine(f); }), JIX_M_DLM_UNAVAILABLE);
}

TEST(DlmLoad, LibraryWithoutLoadEntry) {
  // A file that is there but is no module library.
  TempDir dir;
  std::string dlm = dir.write("broken.dlm", "MODULE broken\nPROCEDURE BROKEN_P 0 0\n");
  dir.write("broken.so", "not a library");
  ASSERT_TRUE(JIX_DlmReadDescription(dlm.c_str()));
  EXPECT_EQ(raised_code([&] { JIX_DlmResolveRoutine(jix::sysrtn_lookup(false, "BROKEN_P")); }), JIX_M_DLM_FAIL);
}

TEST(DlmDescription, RefusedFiles) {
  struct Case {
    const char *what;
    std::string text;
    int code;
  };
  const Case cases[] = {
      {"unknown directive", "MODULE m\nFUNCTIONS M_F 0 1\n", JIX_M_DLM_SYNTAX},
      {"routine before MODULE", "FUNCTION M_F 0 1\nMODULE m\n", JIX_M_DLM_RTNBEFOREMOD},
      {"structure before MODULE", "STRUCTURE M_S\nMODULE m\n", JIX_M_DLM_STRUCTBEFOREMOD},
      {"no MODULE", "DESCRIPTION nothing\n", JIX_M_DLM_NOMODULE},
      {"second MODULE", "MODULE m\nMODULE n\n", JIX_M_DLM_ONLYONE},
      {"unknown option word", "MODULE m\nFUNCTION M_F 0 1 FAST\n", JIX_M_DLM_SYNTAX2},
      {"bad count", "MODULE m\nFUNCTION M_F 0 many\n", JIX_M_DLM_SYNTAX2},
      {"count too large", "MODULE m\nFUNCTION M_F 0 65536\n", JIX_M_DLM_SYNTAX2},
      {"missing counts", "MODULE m\nPROCEDURE M_P 0\n", JIX_M_DLM_ARGREQ},
      {"module without name", "MODULE\n", JIX_M_DLM_ARGREQ},
      {"routine that exists", "MODULE m\nPROCEDURE WAIT 1 1\n", JIX_M_DLM_DUPRTN},
      {"routine twice", "MODULE m\nFUNCTION M_F 0 1\nFUNCTION m_f 0 1\n", JIX_M_DLM_DUPRTN},
      {"structure that exists", "MODULE m\nSTRUCTURE M_TAKEN\nFUNCTION M_F 0 1\n", JIX_M_DLM_DUPSTRUCT},
      {"structure twice", "MODULE m\nSTRUCTURE M_S\nstructure m_s\nFUNCTION M_F 0 1\n", JIX_M_DLM_DUPSTRUCT},
      {"wrong checksum", "MODULE m\nCHECKSUM 12345\nFUNCTION M_F 0 1\n", JIX_M_DLM_BADCHECK},
  };
  JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("A"), nullptr, reinterpret_cast<void *>(JIX_TYP_BYTE), 0},
                               {nullptr, nullptr, nullptr, 0}};
  ASSERT_NE(JIX_MakeStructInternal("M_TAKEN", 0, tags, MSG_LONGJMP), nullptr);
  TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    JIX_MessageResetSysvErrorState();
    EXPECT_EQ(JIX_DlmReadDescription(dir.write("m.dlm", c.text).c_str()), 0);
    EXPECT_EQ(jixtest::last_message_code(), c.code);
    EXPECT_EQ(jix::dlm_find("M"), nullptr);
    EXPECT_EQ(function("M_F"), nullptr);
  }
}

TEST(DlmDescription, AcceptedForms) {
  std::string body =
      "module Demo\n"
      "\n"
      "Description  A demo module  \n"
      "structure DEMO_S\n"
      "global_symbols\n"
      "Function DEMO::INIT 1 JIX_MAXPARAMS obsolete Keywords STATIC\n"
      "procedure demo_p JIX_MAX_ARRAY_DIM JIX_MAX_ARRAY_DIM\n";
  std::string text = body + "CHECKSUM " + std::to_string(jix::dlm_checksum(body)) + "\n";
  TempDir dir;
  ASSERT_EQ(JIX_DlmReadDescription(dir.write("demo.dlm", text).c_str()), 1);

  const jix::DlmModule *m = jix::dlm_find("DEMO");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->description, "A demo module");
  EXPECT_TRUE(m->global_symbols);
  EXPECT_FALSE(m->preload);
  EXPECT_EQ(m->structures, std::vector<std::string>{"DEMO_S"});

  JIX_SYSFUN_DEF2 *init = function("DEMO::INIT");
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init->flags & ~JIX_SYSFUN_DEF_F_STUB_RECORD,
            static_cast<uint32_t>(JIX_SYSFUN_DEF_F_OBSOLETE | JIX_SYSFUN_DEF_F_KEYWORDS | JIX_SYSFUN_DEF_F_STATIC |
                                  JIX_SYSFUN_DEF_F_METHOD | JIX_SYSFUN_DEF_F_DLM_STUB));
  EXPECT_EQ(init->arg_max, JIX_SYSFUN_UNLIMITED);
  JIX_SYSFUN_DEF2 *p = jix::sysrtn_lookup(false, "DEMO_P");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->arg_min, 8);
  EXPECT_EQ(p->arg_max, 8);
}

TEST(DlmDescription, ChecksumIsCrc32) { EXPECT_EQ(jix::dlm_checksum("123456789"), 0xCBF43926u); }

TEST(DlmRegister, ReadsEachPathAndUnwindsOnFailure) {
  TempDir dir;
  std::string good = dir.write("reg.dlm", "MODULE reg\nFUNCTION REG_F 0 0\n");
  std::string bad = dir.write("bad.dlm", "VERSION 1\n");
  JIX_VARIABLE path = jixtest::string_scalar(good.c_str());
  jixtest::Call call("DLM_REGISTER");
  call.arg(&path).pro(jix::dlm_register);
  EXPECT_NE(function("REG_F"), nullptr);

  JIX_VARIABLE bad_path = jixtest::string_scalar(bad.c_str());
  jixtest::Call failing("DLM_REGISTER");
  failing.arg(&bad_path);
  EXPECT_EQ(raised_code([&] { failing.pro(jix::dlm_register); }), JIX_M_DLM_NOMODULE);
}

TEST(DlmPath, PreloadedModulesLoadAtStartUp) {
  TempDir dir;
  std::string text = "MODULE testmod\nPRELOAD\nFUNCTION TESTMOD_LOADS 0 0\n";
  dir.write("testmod.dlm", text);
  ASSERT_EQ(std::system(("cp " JIX_TEST_MODULE_DIR "/testmod.so '" + dir.path() + "/testmod.x86_64.so'").c_str()),
            0);
  jix::dlm_set_path(dir.path());
  JIX_DlmInit();
  const jix::DlmModule *m = jix::dlm_find("TESTMOD");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->loaded);
  // The platform-specific library is preferred.
  EXPECT_EQ(m->library, dir.path() + "/testmod.x86_64.so");
}

}  // namespace

namespace {

TEST(DlmPath, PlusElementsReadTheWholeTree) {
  TempDir dir;
  ASSERT_EQ(std::system(("mkdir -p '" + dir.path() + "/top/a' '" + dir.path() + "/top/b/c'").c_str()), 0);
  dir.write("top/a/one.dlm", "MODULE one\nFUNCTION TREE_ONE 0 0\n");
  dir.write("top/b/c/two.dlm", "MODULE two\nFUNCTION TREE_TWO 0 0\n");

  // A plain element reads the directory itself only.
  jix::dlm_set_path(dir.path() + "/top");
  JIX_DlmInit();
  EXPECT_EQ(jix::dlm_find("ONE"), nullptr);

  jix::dlm_set_path("+" + dir.path() + "/top");
  JIX_DlmInit();
  EXPECT_NE(jix::dlm_find("ONE"), nullptr);
  EXPECT_NE(jix::dlm_find("TWO"), nullptr);
  EXPECT_NE(function("TREE_TWO"), nullptr);
  // The directories that hold descriptions, in the order the tree was read.
  const std::string &expanded = jix::dlm_expanded_path();
  EXPECT_TRUE(expanded == dir.path() + "/top/a:" + dir.path() + "/top/b/c" ||
              expanded == dir.path() + "/top/b/c:" + dir.path() + "/top/a")
      << expanded;

  // Reading the same path again registers nothing twice and reports nothing.
  JIX_MessageResetSysvErrorState();
  JIX_DlmInit();
  EXPECT_EQ(jixtest::last_message_code(), 0);
}

TEST(DlmPath, WorkingDirectoryOnlyWhenThePathNamesIt) {
  TempDir dir;
  dir.write("here.dlm", "MODULE here\nPROCEDURE HERE_P 0 0\n");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  jix::dlm_set_path("/nonexistent/dir");
  JIX_DlmInit();
  EXPECT_EQ(jix::dlm_find("HERE"), nullptr);
  // "." on the path, and the same directory named again: read once.
  jix::dlm_set_path(".:" + dir.path());
  JIX_MessageResetSysvErrorState();
  JIX_DlmInit();
  EXPECT_EQ(chdir(old), 0);
  EXPECT_NE(jix::dlm_find("HERE"), nullptr);
  EXPECT_EQ(jixtest::last_message_code(), 0);
}

}  // namespace
