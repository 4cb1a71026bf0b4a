// What the core gives the extension modules: a module library marked
// RESIDENT in its description stays loaded through a full session reset, and
// RESTORE marks every object it brings back as restored (JIX_HV_STALE).
#include <dlfcn.h>

#include <string>

#include "module_fixture.hpp"

namespace {

using jixmodtest::TempDir;

class CoreAdditions : public jixmodtest::SessionTest {};

// The test module's description, under another name, beside a link to its
// library; with RESIDENT when asked.
std::string describe(const TempDir &dir, bool resident) {
  std::string text =
      "MODULE resmod\nDESCRIPTION Resident test\n" + std::string(resident ? "RESIDENT\n" : "") +
      "FUNCTION TESTMOD_TWICE 1 1\nFUNCTION TESTMOD_LOADS 0 0\nFUNCTION TESTMOD_RESETS 0 0\n";
  dir.write("resmod.dlm", text);
  std::string lib = dir.file("resmod.so");
  EXPECT_EQ(symlink(JIX_TEST_MODULE_DIR "/testmod.so", lib.c_str()), 0);
  return lib;
}

// The module counts its loads in a static of its library: a library that
// stayed loaded counts on, one loaded anew counts from 1 again. (Each case
// needs a process of its own: the module path is read once.)
void full_reset_case(bool resident, long loads_after_reset) {
  TempDir dir;
  std::string lib = describe(dir, resident);
  jixmodtest::SessionTest::start(dir.path());
  EXPECT_EQ(CoreAdditions::number("print, testmod_loads()"), 1);
  EXPECT_EQ(CoreAdditions::number("print, testmod_loads()"), 1);  // loaded once
  CoreAdditions::run(".full_reset_session");
  void *h = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(h != nullptr, resident);
  if (h) dlclose(h);
  // The routines came back as stubs; the next call runs JIX_Load again.
  EXPECT_EQ(CoreAdditions::number("print, testmod_loads()"), loads_after_reset);
  EXPECT_EQ(CoreAdditions::number("print, testmod_twice(21)"), 42);
}

TEST_F(CoreAdditions, ResidentLibrarySurvivesFullReset) { full_reset_case(true, 2); }
TEST_F(CoreAdditions, OtherLibrariesAreUnloadedByFullReset) { full_reset_case(false, 1); }

TEST_F(CoreAdditions, ResidentTakesNoArgument) {
  TempDir dir;
  dir.write("bad.dlm", "MODULE bad\nRESIDENT yes\n");
  start(dir.path());
  EXPECT_EQ(run("dlm_register, '" + dir.file("bad.dlm") + "'").find("yes") != std::string::npos, true);
}

// Every object RESTORE brings back carries the restored mark, the nested
// one too; pointers keep theirs as before.
TEST_F(CoreAdditions, RestoredObjectsCarryTheRestoredMark) {
  TempDir dir;
  start(dir.path());
  const std::string file = dir.file("objs.sav");
  run("void = {pt_inner, v:0L} & void = {pt_outer, n:0L}");
  run("o = obj_new('pt_outer') & p = ptr_new(obj_new('pt_inner'))");
  // Objects made in the session carry no mark.
  ASSERT_NE(hv_of("o"), nullptr);
  EXPECT_FALSE(hv_of("o")->flags & JIX_HV_STALE);
  run("save, o, p, filename='" + file + "'");
  run(".reset_session");
  EXPECT_EQ(run("print, obj_valid(o)"), "   0\n");
  run("restore, '" + file + "'");
  run("i = *p");
  EXPECT_EQ(run("print, obj_class(o), ' ', obj_class(i)"), "PT_OUTER PT_INNER\n");
  ASSERT_NE(hv_of("o"), nullptr);
  ASSERT_NE(hv_of("i"), nullptr);
  // Both objects, the one reached through a pointer too.
  EXPECT_TRUE(hv_of("o")->flags & JIX_HV_STALE);
  EXPECT_TRUE(hv_of("i")->flags & JIX_HV_STALE);
  EXPECT_TRUE(hv_of("i")->flags & JIX_HV_OBJ);
}

}  // namespace
