// jix_ogc as the jix program loads it: the description against the records
// JIX_Load registers, one load, both kinds of session reset, and the
// request object that a session reset frees with its object.
#include <cstring>

#include <string>

#include "module_fixture.hpp"
#include "ogc_base.hpp"

namespace {

const std::string kLibrary = JIX_TEST_MODULE_OUTPUT_DIR "/jix_ogc.so";

class OgcModule : public jixmodtest::SessionTest {
 protected:
  void SetUp() override { start(JIX_TEST_MODULE_OUTPUT_DIR); }
  // A symbol of the loaded module library (null when it is not loaded).
  template <class F> static F hook(const char *name) { return jixmodtest::module_hook<F>(kLibrary, name); }
  static long counter(const char *name) {
    auto f = hook<long (*)(const char *)>("JIX_ModuleTestCounter");
    return f ? f(name) : -1;
  }
  static int loads() {
    auto f = hook<int (*)()>("JIX_ModuleTestLoadCount");
    return f ? f() : 0;
  }
};

TEST_F(OgcModule, DescriptionListsExactlyTheRegisteredRoutines) {
  EXPECT_EQ(loads(), 0);
  // Naming a class structure loads the module.
  EXPECT_EQ(run("s = {jixnetogcwcs} & help, s, /structure"), run("help, {jixnetogcwcs}, /structure"));
  ASSERT_EQ(loads(), 1);
  auto routine = hook<jixmodtest::RegisteredRoutine>("JIX_ModuleTestRoutine");
  ASSERT_NE(routine, nullptr);
  int index[2] = {0, 0};
  ASSERT_NO_FATAL_FAILURE(jixmodtest::check_description(JIX_TEST_MODULE_OUTPUT_DIR "/jix_ogc.dlm", routine, index));
  EXPECT_EQ(index[1], 13);
  EXPECT_EQ(index[0], 8);
  EXPECT_EQ(routine(1, 13), nullptr);
  EXPECT_EQ(routine(0, 8), nullptr);
}

TEST_F(OgcModule, ClassStructuresHoldTheRequestSlot) {
  EXPECT_EQ(run("help, {jixnetogcwcs}, /structure"),
            "** Structure JIXNETOGCWCS, 3 tags, length=24, data length=24:\n"
            "   JIXNETOGCWCS_TOP\n"
            "                   LONG64                         0\n"
            "   COGCWCSPTR      LONG64                         0\n"
            "   JIXNETOGCWCS_BOTTOM\n"
            "                   LONG64                         0\n");
  EXPECT_EQ(run("print, n_tags({jixnetogcwms}), tag_names({jixnetogcwms})"),
            "           3 JIXNETOGCWMS_TOP COGCWMSPTR JIXNETOGCWMS_BOTTOM\n");
}

TEST_F(OgcModule, StaysInMemoryThroughBothResets) {
  run("s = {jixnetogcwms}");
  ASSERT_EQ(loads(), 1);
  run(".reset_session");
  EXPECT_EQ(loads(), 1);
  // The library stays in memory through a full reset (its load counter
  // goes on) and is loaded again at its next use.
  run(".full_reset_session");
  run("!quiet = 1");
  EXPECT_EQ(loads(), 1);
  EXPECT_EQ(run("print, tag_names({jixnetogcwcs})"), "JIXNETOGCWCS_TOP COGCWCSPTR JIXNETOGCWCS_BOTTOM\n");
  EXPECT_EQ(loads(), 2);
  auto reset = hook<int (*)()>("JIX_ResetSession");
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset(), 1);  // the module's own libcurl handle was made anew
}

// A request object that counts its destruction.
int g_destroyed = 0;
struct CountedRequest : COgcBase {
  ~CountedRequest() override { g_destroyed++; }
};

TEST_F(OgcModule, SessionResetFreesTheRequestObjectOnce) {
  run(".compile " JIX_TEST_OGC_CALLBACKS "/ogcprobe__define.pro");
  run("o = obj_new('ogcprobe') & empty = obj_new('ogcprobe')");
  JIX_HEAPVAR *hv = hv_of("o");
  ASSERT_NE(hv, nullptr);
  UCHAR *top = JIX_ObjGetInstanceData(nullptr, hv->hvid, "JIXNETOGCWCS", 1);
  ASSERT_NE(top, nullptr);
  JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr("JIXNETOGCWCS");
  JIX_MEMINT slot = JIX_StructTagInfoByName(sdef, "COGCWCSPTR", MSG_LONGJMP, nullptr) -
                    JIX_StructTagInfoByName(sdef, "JIXNETOGCWCS_TOP", MSG_LONGJMP, nullptr);
  EXPECT_EQ(slot, 8);
  JIX_LONG64 address = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(new CountedRequest));
  std::memcpy(top + slot, &address, sizeof address);
  g_destroyed = 0;
  run(".reset_session");
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(counter("wcs_freed_at_reset"), 1);  // the empty object frees nothing
  run(".reset_session");
  EXPECT_EQ(g_destroyed, 1);
}

}  // namespace

namespace {

// The WMS class: a session reset frees the request object of every object
// that still holds one, with the layers it read.
TEST_F(OgcModule, SessionResetFreesTheWmsRequestObjects) {
  static jixmodtest::TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  run("a = obj_new('JIXnetOGCWMS') & b = obj_new('JIXnetOGCWMS') & c = obj_new('JIXnetOGCWMS') & c->cleanup");
  run("n = a->getcapabilities(from_file='" JIX_TEST_OGC_DATA "/wms_capabilities_111.xml')");
  EXPECT_EQ(run("print, n"), "       4\n");
  const long before = counter("wms_freed_at_reset");
  run(".reset_session");
  EXPECT_EQ(counter("wms_freed_at_reset") - before, 2);
}

}  // namespace
