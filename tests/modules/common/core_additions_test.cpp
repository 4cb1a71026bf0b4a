// What the core gives the extension modules: a module library marked
// RESIDENT in its description stays loaded through a full session reset,
// RESTORE marks every object it brings back as restored (JIX_HV_STALE), and
// the core's shutdown gives every object its class's session-reset
// functions.
#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "module_fixture.hpp"
#include "support/own_process.hpp"

namespace {

using jixmodtest::TempDir;

class CoreAdditions : public jixmodtest::SessionTest {};

// The test module's description, under another name, beside a link to its
// library; with RESIDENT when asked.
std::string describe(const TempDir &dir, bool resident) {
  std::string text = "MODULE resmod\nDESCRIPTION Resident test\n" + std::string(resident ? "RESIDENT\n" : "") +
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

TEST_F(CoreAdditions, ResidentLibrarySurvivesFullReset) {
  JIX_TEST_IN_OWN_PROCESS();
  full_reset_case(true, 2);
}
TEST_F(CoreAdditions, OtherLibrariesAreUnloadedByFullReset) {
  JIX_TEST_IN_OWN_PROCESS();
  full_reset_case(false, 1);
}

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

// The shutdown (JIX_Cleanup) calls the session-reset functions of every
// object, a subclass's object included, once, with reference counting off:
// the object the reset function frees the only reference to is not destroyed
// (no CLEANUP runs at the end) and gets its own call. The heap is left as it
// is.
std::vector<JIX_HVID> g_resets;
JIX_HVID g_free_first = 0;
void note_reset(JIX_HEAPVAR *hv) {
  g_resets.push_back(hv->hvid);
  if (g_free_first) JIX_HeapVarDelete(std::exchange(g_free_first, 0), nullptr, 0);
}

TEST_F(CoreAdditions, CleanupGivesEveryObjectItsSessionResetOnce) {
  TempDir dir;
  start(dir.path());
  run("void = {end_probe, v:0L} & void = {end_probe_sub, inherits end_probe}");
  run("a = obj_new('end_probe') & b = obj_new('end_probe_sub') & q = ptr_new(obj_new('end_probe'))");
  run("other = obj_new('jix_container')");
  JIX_ObjSetSessionResetFunc(JIX_StructGetNamedDefByStr("END_PROBE"), note_reset);
  JIX_HVID a = hv_of("a")->hvid, b = hv_of("b")->hvid, inner = hv_of("*q")->hvid;
  g_free_first = static_cast<JIX_HVID>(number("print, ptr_valid(q, /get_heap_identifier)"));
  EXPECT_EQ(JIX_Cleanup(1), 0);
  std::sort(g_resets.begin(), g_resets.end());
  std::vector<JIX_HVID> want{a, b, inner};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(g_resets, want);
  EXPECT_NE(JIX_HeapVarHashFind(inner), nullptr);  // its pointer went, it stayed
  EXPECT_EQ(JIX_Cleanup(1), 0);
  EXPECT_EQ(g_resets.size(), 3u);
}

}  // namespace
