// Fill patterns and filter chains from C: the instance views against the
// class layouts, the restore step after SAVE and RESTORE (private marks
// back, restored mark gone), chains made without INIT, and the heap
// variables left after destruction.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "ograph/scene/data.hpp"
#include "ograph/scene/filterchain.hpp"
#include "ograph/scene/attributes/pattern.hpp"
#include "runtime/containers/container.hpp"
#include "support/statements.hpp"

namespace {

// A shader whose ACTIVATE reports what the chain hands it: the position,
// the member count and the force flag it sees.
const char *kShaderClass = R"(
function tfshader::activate, dest, position, count
  self->getproperty, FORCE_FILTER=f
  print, position, count, f, format='(3I3)'
  return, 1
end
pro tfshader__define
  s = {tfshader, inherits JIXgrShader}
end
)";

// Fixture for views that overlay a part of an object's instance data. Its helpers work from the
// tag names of the live structure definition, so a C struct that drifts from the class definition
// shows up as a differing offset.
class GrPattern : public jixtest::StatementTest {
 protected:
  // A missing tag raises an error through MSG_LONGJMP, so callers get no failure value to check.
  static JIX_MEMINT offset(JIX_HEAPVAR *obj, const char *tag) {
    return JIX_StructTagInfoByName(obj->var.value.s.sdef, tag, MSG_LONGJMP, nullptr);
  }
  // Byte offset of tag from the view's first tag.
  static JIX_MEMINT from(JIX_HEAPVAR *obj, const char *top, const char *tag) {
    // The view is only part of the instance, so offsets count from its own top tag. With the top
    // tag at byte 40 and the wanted one at 48, the result is 8, the figure offsetof must give.
    return offset(obj, tag) - offset(obj, top);
  }
};

TEST_F(GrPattern, ViewsMatchTheClassLayouts) {
  run("p = obj_new('JIXgrPattern') & fc = obj_new('JIXgrFilterChain') & d = obj_new('JIXgrData')");
  JIX_HEAPVAR *p = hv_of("p");
  const char *ptop = "JIXGRPATTERN_TOP";
  EXPECT_EQ(from(p, ptop, "JIXGRPATTERNVERSION"), offsetof(JIX_GR_PATTERN_DATA, version));
  EXPECT_EQ(from(p, ptop, "ORIENTATION"), offsetof(JIX_GR_PATTERN_DATA, orientation));
  EXPECT_EQ(from(p, ptop, "PATTERN"), offsetof(JIX_GR_PATTERN_DATA, pattern));
  EXPECT_EQ(from(p, ptop, "SPACING"), offsetof(JIX_GR_PATTERN_DATA, spacing));
  EXPECT_EQ(from(p, ptop, "STYLE"), offsetof(JIX_GR_PATTERN_DATA, style));
  EXPECT_EQ(from(p, ptop, "THICK"), offsetof(JIX_GR_PATTERN_DATA, thick));
  EXPECT_EQ(from(p, ptop, "UVALUE"), offsetof(JIX_GR_PATTERN_DATA, uvalue));
  EXPECT_EQ(from(p, ptop, "NAME"), offsetof(JIX_GR_PATTERN_DATA, name));
  // The closing tag pins the end of the layout: a field added or resized just before it moves this
  // offset even when the earlier ones still agree.
  EXPECT_EQ(from(p, ptop, "JIXGRPATTERN_BOTTOM"), offsetof(JIX_GR_PATTERN_DATA, bottom));
  JIX_HEAPVAR *fc = hv_of("fc");
  const char *ftop = "JIXGRFILTERCHAIN_TOP";
  EXPECT_EQ(from(fc, ftop, "JIXGRFILTERCHAINVERSION"), offsetof(jix::GrFilterChainView, version));
  EXPECT_EQ(from(fc, ftop, "FORCE_FILTER"), offsetof(jix::GrFilterChainView, force_filter));
  EXPECT_EQ(from(fc, ftop, "_SERIALNUM"), offsetof(jix::GrFilterChainView, serialnum));
  EXPECT_EQ(from(fc, ftop, "JIXGRFILTERCHAIN_BOTTOM"), offsetof(jix::GrFilterChainView, bottom));
  JIX_HEAPVAR *d = hv_of("d");
  EXPECT_EQ(from(d, "JIXGRDATA_TOP", "JIXGRDATAVERSION"), offsetof(jix::GrDataView, version));
  EXPECT_EQ(from(d, "JIXGRDATA_TOP", "PDATA"), offsetof(jix::GrDataView, pdata));
  EXPECT_EQ(from(d, "JIXGRDATA_TOP", "JIXGRDATA_BOTTOM"), offsetof(jix::GrDataView, bottom));
  // INIT's values through the views.
  const JIX_GR_PATTERN_DATA *pv = jix::gr_pattern_part(p);
  EXPECT_EQ(pv->version, 851);
  EXPECT_EQ(pv->spacing, 2.0f);
  EXPECT_EQ(pv->thick, 1.0f);
  EXPECT_NE(pv->pattern, 0u);
  // The pattern field holds a heap variable id, not the data, so the private mark has to be looked
  // up on the variable it names.
  EXPECT_TRUE(JIX_HeapVarHashFind(pv->pattern)->flags & JIX_HV_NOAUTO);
  const jix::GrFilterChainView *fv = jix::gr_filterchain_part(fc);
  EXPECT_EQ(fv->version, 851);
  EXPECT_EQ(fv->serialnum, 1u);
  // An object made by INIT is not marked as restored, so its first method call has no restore work
  // to do.
  EXPECT_EQ(fc->flags & JIX_HV_STALE, 0u);
  run("obj_destroy, [p, fc, d]");
}

TEST_F(GrPattern, DestroyLeavesNoHeapVariableThePatternMade) {
  const JIX_MEMINT before = JIX_HeapVarNum();
  // The object holds the only reference to the ptr_new(5) variable. Replacing UVALUE in the next
  // statement must release it, or the final count comes out one too high.
  run("p = obj_new('JIXgrPattern', PATTERN=lindgen(32), UVALUE=ptr_new(5), NAME='n')");
  run("p->setproperty, PATTERN=bytarr(128), UVALUE=[1, 2] & p->setproperty, PATTERN=7, STYLE=9");
  const JIX_GR_PATTERN_DATA *pv = jix::gr_pattern_part(hv_of("p"));
  // The ids are copied out because pv points into the instance data, which is gone once the object
  // is destroyed.
  const JIX_HVID made[2] = {pv->pattern, pv->uvalue};
  for (JIX_HVID id : made) {
    ASSERT_NE(JIX_HeapVarHashFind(id), nullptr);
    EXPECT_TRUE(JIX_HeapVarHashFind(id)->flags & JIX_HV_NOAUTO);
  }
  run("obj_destroy, p & p = 0");
  for (JIX_HVID id : made) EXPECT_EQ(JIX_HeapVarHashFind(id), nullptr);
  // The pointer the first user value held went with it.
  EXPECT_EQ(JIX_HeapVarNum(), before);
}

TEST_F(GrPattern, RestoredObjectsGetTheirPrivateMarksBack) {
  const JIX_MEMINT before = JIX_HeapVarNum();
  run("p = obj_new('JIXgrPattern', PATTERN=lindgen(32), UVALUE='u')");
  run("fc = obj_new('JIXgrFilterChain') & fc->add, obj_new('JIXgrShader')");
  const std::string file =
      (std::filesystem::temp_directory_path() / ("jix_pattern_" + std::to_string(::getpid()) + ".sav")).string();
  // Destroying the originals and zeroing the variables before RESTORE means that whatever is found
  // later came from the file. The count check that follows confirms nothing was left over.
  run(("save, p, fc, filename='" + file + "' & obj_destroy, [p, fc] & p = 0 & fc = 0").c_str());
  EXPECT_EQ(JIX_HeapVarNum(), before);
  run(("restore, '" + file + "'").c_str());
  std::filesystem::remove(file);
  JIX_HEAPVAR *p = hv_of("p");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->flags & JIX_HV_STALE);
  const JIX_GR_PATTERN_DATA *pv = jix::gr_pattern_part(p);
  // Whatever RESTORE left on them, the restore step marks them private.
  for (JIX_HVID id : {pv->pattern, pv->uvalue}) {
    ASSERT_NE(JIX_HeapVarHashFind(id), nullptr);
    // Clearing the mark by hand keeps the later check from passing on a mark that RESTORE itself
    // had set.
    JIX_HeapVarHashFind(id)->flags &= ~JIX_HV_NOAUTO;
  }
  // Any method runs the restore step first.
  run("p->getproperty, STYLE=s");
  // The heap variable and the view are both looked up again after the statement instead of reusing
  // the earlier pointers.
  p = hv_of("p");
  EXPECT_FALSE(p->flags & JIX_HV_STALE);
  pv = jix::gr_pattern_part(p);
  for (JIX_HVID id : {pv->pattern, pv->uvalue}) EXPECT_TRUE(JIX_HeapVarHashFind(id)->flags & JIX_HV_NOAUTO);
  run("fc->getproperty, FORCE_FILTER=f");
  EXPECT_FALSE(hv_of("fc")->flags & JIX_HV_STALE);
  run("obj_destroy, [p, fc] & p = 0 & fc = 0");
  // The shader was never named in obj_destroy, so an equal count also shows that the chain took
  // its member with it.
  EXPECT_EQ(JIX_HeapVarNum(), before);
}

TEST_F(GrPattern, ChainsMadeWithoutInit) {
  const JIX_MEMINT before = JIX_HeapVarNum();
  JIX_HEAPVAR *fc = igFilterChainCreate();
  ASSERT_NE(fc, nullptr);
  const JIX_HVID id = fc->hvid;
  EXPECT_TRUE(fc->flags & JIX_HV_NOAUTO);
  const jix::GrFilterChainView *v = jix::gr_filterchain_part(fc);
  // Zero version and serial number tell a bare chain from one that INIT has filled, which reads
  // 851 and 1 below.
  EXPECT_EQ(v->version, 0);
  EXPECT_EQ(v->serialnum, 0u);
  EXPECT_EQ(jix::container_part(fc)->count, 0);
  // The keyword's value and its given flag are separate fields, so both are set by hand for the
  // direct call.
  JIX_GR_FILTERCHAIN_KW kw{};
  kw.force_filter = 1;
  kw.force_filter_given = 1;
  EXPECT_EQ(igFilterChainInit(fc, 1, nullptr, &kw), 1);
  v = jix::gr_filterchain_part(JIX_HeapVarHashFind(id));
  EXPECT_EQ(v->version, 851);
  EXPECT_EQ(v->serialnum, 1u);
  EXPECT_EQ(v->force_filter, 1);
  // Initialising the chain also initialises its container part, which carries a version number of
  // its own.
  EXPECT_EQ(jix::container_part(JIX_HeapVarHashFind(id))->version, 3);
  EXPECT_FALSE(JIX_HeapVarHashFind(id)->flags & JIX_HV_STALE);
  // No interpreter variable refers to this chain, so a temporary reference is built from the id
  // for the destroy call and released afterwards.
  JIX_VPTR ref = JIX_GettmpObjRef(id);
  JIX_ObjDestroy(1, &ref, nullptr);
  JIX_Deltmp(ref);
  EXPECT_EQ(JIX_HeapVarNum(), before);
}

TEST_F(GrPattern, ChainActivationPassesPositionCountAndForceFlag) {
  jixtest::compile_text_once(kShaderClass);
  // Only s1 has its own flag set. A chain flag of 1 therefore differs from s0 and s2, and a chain
  // flag of 0 differs from s1, so both directions of the override are seen.
  run("s0 = obj_new('tfshader') & s1 = obj_new('tfshader', /FORCE_FILTER) & s2 = obj_new('tfshader')");
  run("fc = obj_new('JIXgrFilterChain', /FORCE_FILTER) & fc->add, [s0, s1, s2]");
  // No statement runs while the call is made: ids first.
  const JIX_HVID fc = id_of("fc");
  JIX_VARIABLE none{};
  none.type = JIX_TYP_OBJREF;
  JIX_VPTR dest = &none;
  int activated = 0;
  jixtest::captured().clear();
  EXPECT_EQ(JIX_igGraphicActivateShader(fc, dest, &activated), JIX_HeapVarHashFind(fc));
  // Each number fills three columns: the second of three members, seeing flag 1, prints "  1  3
  // 1". Positions count from zero.
  EXPECT_EQ(jixtest::captured(), "  0  3  1\n  1  3  1\n  2  3  1\n");
  EXPECT_EQ(activated, 1);
  // Each shader's own flag is back; without FORCE_FILTER the chain clears it
  // while the member activates.
  run("s0->getproperty, FORCE_FILTER=f0 & s1->getproperty, FORCE_FILTER=f1 & print, f0, f1, format='(2I3)'");
  EXPECT_EQ(jixtest::captured(), "  0  1\n");
  run("fc->setproperty, FORCE_FILTER=0");
  jixtest::captured().clear();
  JIX_igGraphicActivateShader(fc, dest, &activated);
  // The middle line ends in 0 although s1's own flag is 1, so the chain's setting replaces the
  // member's flag and is not combined with it.
  EXPECT_EQ(jixtest::captured(), "  0  3  0\n  1  3  0\n  2  3  0\n");
  run("s1->getproperty, FORCE_FILTER=f1 & print, f1, format='(I3)'");
  // The member's flag survives being forced to 0 just as s0's survived being forced to 1.
  EXPECT_EQ(jixtest::captured(), "  1\n");
  run("obj_destroy, fc");
}

}  // namespace
