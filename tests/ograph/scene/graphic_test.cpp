// The graphic atom base: the slot sequence of DRAW on a recording table
// (full state, defaults, a hidden atom, an error inside DRAWSELF), GETCTM of
// an atom in nested models against numpy, the heap variables an atom makes
// and releases, the references it holds, and the restore upgrade.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ograph/scene/graphic.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/names/ident.hpp"
#include "support/ds_recording.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

#include "graphic_reference_table.inc"

// The class adds no tags of its own, so a tgatom has the data and methods of a polygon; its
// DRAWSELF is the C routine registered through g_rows.
const char *kClasses = R"(
pro tgatom__define
  s = {tgatom, inherits JIXgrPolygon}
end
)";

JIX_LONG g_palette_seen = 0;  // the context's palette while DRAWSELF ran

// DRAWSELF of the test atom: logs itself through a slot; an atom named
// "fail" raises after that.
void test_drawself(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = jix::self_of(argv[0]);
  ASSERT_GE(argc, 2);
  JIX_HEAPVAR *dest = JIX_ObjValidate(argv[1]->value.hvid, MSG_LONGJMP);
  // The destination's dev field holds the address of the recording context as an integer, put
  // there by make_destination, so a draw on a destination without that setup has no usable table
  // here.
  auto *ctx = reinterpret_cast<JIX_DS_CONTEXT *>(static_cast<uintptr_t>(jix::gr_srcdest_data(dest)->dev));
  // The identifier pushed as a name marks in the recorded list where DRAWSELF ran, between the
  // slots that set the state and those that restore it.
  ctx->table->PushName(ctx, static_cast<JIX_LONG>(self->hvid));
  // The palette has to be read during the call: DRAW puts the context's palette back before it
  // returns, so a test looking afterwards would see only the restored value.
  g_palette_seen = ctx->palette;
  const JIX_STRING &name = jix::gr_component_part(self)->it.name;
  // The name is compared by length and bytes, and the raise comes after PushName, so the recorded
  // list still shows that DRAWSELF was entered.
  if (name.slen == 4 && std::memcmp(name.s, "fail", 4) == 0) JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "draw failed");
}

JIX_SYSFUN_DEF2 g_rows[] = {
    {reinterpret_cast<JIX_SYSRTN_GENERIC>(test_drawself), const_cast<char *>("TGATOM::DRAWSELF"), 2, 3, 0, nullptr},
};

class GrGraphic : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    jixtest::compile_text_once(kClasses);
    static bool added = false;
    // SetUp runs for each test but the routine must be added once per process. The static stays
    // false after a failed add, so the next test tries again instead of going on without DRAWSELF.
    if (!added) added = JIX_SysRtnAdd(g_rows, 0, 1) != 0;
    ASSERT_TRUE(added);
  }
  static JIX_GR_GRAPHIC_DATA *g_of(const char *var) { return jix::gr_graphic_part(hv_of(var)); }

  void make_destination() {
    rec_ = std::make_unique<jixtest::DsRecording>();
    run("dest = obj_new('JIXgrBuffer')");
    jixtest::use_test_context(hv_of("dest"), rec_->context());
  }
  // The recorded slots of one DRAW of atom.
  std::vector<std::string> draw(const char *atom) {
    // Clearing first limits the record to this one DRAW. The record stays until the next call, so
    // a test can look up arguments in calls() by the index of a name in the returned list.
    rec_->clear();
    run((std::string(atom) + "->draw, dest, 0").c_str());
    return rec_->names();
  }
  void TearDown() override {
    if (rec_) {
      // The order matters: dev is zeroed so that destroying the destination does not reach the
      // context, which rec_ owns, and rec_ is released only once no destination refers to it.
      // Tests that never called make_destination skip this.
      if (JIX_HEAPVAR *d = hv_of("dest")) jix::gr_srcdest_data(d)->dev = 0;
      run("obj_destroy, dest");
    }
    rec_.reset();
    StatementTest::TearDown();
  }

  std::unique_ptr<jixtest::DsRecording> rec_;
};

// ---- DRAW ------------------------------------------------------------------

TEST_F(GrGraphic, DrawPushesTheStateAroundDrawselfAndRestoresIt) {
  make_destination();
  run("a = obj_new('tgatom', COLOR=[10, 20, 30], ALPHA_CHANNEL=0.5, CLIP_PLANES=dindgen(4, 2))");
  run("a->setproperty, DEPTH_TEST_DISABLE=1, DEPTH_TEST_FUNCTION=4, DEPTH_WRITE_DISABLE=2, XCOORD_CONV=[1, 2]");
  // The atom was given no data, so its range flag is set by hand; otherwise PushMatrix and
  // MultMatrix would be missing from the list.
  JIX_igGraphicSetRangeValid(hv_of("a"), 1);
  // Each depth setting is read with its Get slot before it is changed, so the old value can be put
  // back. After PushName the state is undone in reverse order: depth write, function, test, clip
  // planes, matrix. Colour and alpha have no restoring call.
  const std::vector<std::string> expected = {
      "SetColor",      "SetAlphaChannel",  "PushMatrix",       "MultMatrix",       "SetClipPlanes", "GetDepthTest",
      "SetDepthTest",  "GetDepthFunction", "SetDepthFunction", "GetDepthWrite",    "SetDepthWrite", "PushName",
      "SetDepthWrite", "SetDepthFunction", "SetDepthTest",     "RemoveClipPlanes", "PopMatrix"};
  EXPECT_EQ(draw("a"), expected);
  // The expected colour is 10 + 5120 + 1966080 = 1971210 plus 4278190080 for the opaque byte,
  // 4280161290 in all. That is beyond a signed 32-bit integer, hence the sum in doubles.
  const auto &calls = rec_->calls();
  // Colour packed red first, opaque; alpha; two planes; 1 disables, 2 enables.
  EXPECT_EQ(calls[0].args, (std::vector<double>{10 + 20 * 256 + 30 * 65536 + 255.0 * 16777216, 0}));
  EXPECT_FLOAT_EQ(static_cast<float>(calls[1].args[0]), 0.5f);
  EXPECT_EQ(calls[4].args[0], 2);
  // The property says disable but the slot takes an enable flag, so the sense is inverted:
  // DEPTH_TEST_DISABLE=1 arrives as 0 here, and DEPTH_WRITE_DISABLE=2 arrives as 1 at index 10.
  EXPECT_EQ(calls[6].args[0], 0);
  EXPECT_EQ(calls[8].args[0], 4);
  EXPECT_EQ(calls[10].args[0], 1);
  EXPECT_EQ(calls[11].args[0], id_of("a"));
}

TEST_F(GrGraphic, DrawOfDefaultsAndOfHiddenAtoms) {
  make_destination();
  run("a = obj_new('tgatom') & h = obj_new('tgatom', /HIDE)");
  // Depth properties left at their defaults cause neither Get nor Set calls, so the destination's
  // own depth state stays in force.
  EXPECT_EQ(draw("a"), (std::vector<std::string>{"SetColor", "SetAlphaChannel", "PushName"}));
  EXPECT_EQ(rec_->calls()[0].args[0], 255.0 * 16777216);  // black, opaque
  EXPECT_TRUE(draw("h").empty());
  // Without data (range valid clear) the conversion matrix is not pushed.
  run("a->setproperty, XCOORD_CONV=[5, 2]");
  EXPECT_EQ(rec_->count("PushMatrix"), 0);
  EXPECT_EQ(draw("a"), (std::vector<std::string>{"SetColor", "SetAlphaChannel", "PushName"}));
}

TEST_F(GrGraphic, AnErrorInDrawselfIsContainedAndTheStateRestored) {
  make_destination();
  run("a = obj_new('tgatom', NAME='fail', DEPTH_TEST_DISABLE=2)");
  JIX_igGraphicSetRangeValid(hv_of("a"), 1);
  const std::vector<std::string> names = draw("a");
  // The calls after PushName are the point: the depth test is set back and the matrix popped
  // although DRAWSELF raised, and the error does not reach the statement that called DRAW.
  EXPECT_EQ(names,
            (std::vector<std::string>{"SetColor", "SetAlphaChannel", "PushMatrix", "MultMatrix", "GetDepthTest",
                                      "SetDepthTest", "PushName", "SetDepthTest", "PopMatrix"}));
  EXPECT_TRUE(rec_->context()->flags & JIX_DS_CTX_F_ABORTED);
  // The flags remain on the context after DRAW returns, so the test clears them itself.
  rec_->context()->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_ABORTED | JIX_DS_CTX_F_ERROR_PENDING);
}

TEST_F(GrGraphic, ThePalettePlacedOnRgbDestinationsOnly) {
  make_destination();
  run("pal = obj_new('JIXgrPalette') & a = obj_new('tgatom', PALETTE=pal)");
  JIX_GR_SRCDEST_DATA *sd = jix::gr_srcdest_data(hv_of("dest"));
  // Both palettes start at 0, so a nonzero value seen in DRAWSELF can only have come from the
  // atom.
  sd->palette = 0;
  rec_->context()->palette = 0;
  sd->colormodel = 0;
  draw("a");
  EXPECT_EQ(g_palette_seen, static_cast<JIX_LONG>(id_of("pal")));
  EXPECT_EQ(rec_->context()->palette, 0);
  sd->colormodel = 1;
  draw("a");
  // The first draw left the palette's identifier in this variable, so 0 also shows that DRAWSELF
  // ran again and overwrote it.
  EXPECT_EQ(g_palette_seen, 0);
  run("obj_destroy, [a, pal]");
}

TEST_F(GrGraphic, ColourLockKeepsTheHostColour) {
  make_destination();
  run("a = obj_new('tgatom', COLOR=[1, 2, 3])");
  rec_->context()->flags |= JIX_DS_CTX_F_COLOR_LOCK;
  // The lock suppresses only SetColor; the alpha channel is still sent.
  EXPECT_EQ(draw("a"), (std::vector<std::string>{"SetAlphaChannel", "PushName"}));
  rec_->context()->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_COLOR_LOCK);
}

// ---- GETCTM ----------------------------------------------------------------

class GrGraphicCtm : public GrGraphic {
 protected:
  void SetUp() override {
    GrGraphic::SetUp();
    run("outer = obj_new('JIXgrModel') & inner = obj_new('JIXgrModel') & a = obj_new('tgatom')");
    run("outer->add, inner & inner->add, a");
    // The matrices are copied straight into the objects' data, with no property call in between,
    // so the stored form is exactly that of the reference table.
    std::memcpy(transform("outer"), kOuter, sizeof kOuter);
    std::memcpy(transform("inner"), kInner, sizeof kInner);
    run("a->setproperty, XCOORD_CONV=[1, 2], YCOORD_CONV=[-1, 0.5], ZCOORD_CONV=[0.25, 3]");
  }
  static double *transform(const char *var) {
    JIX_HEAPVAR *hv = hv_of(var);
    // The offset is looked up by tag name, and a missing tag raises instead of yielding a bad
    // offset. The pointer returned leads into the object's own data, so writing through it changes
    // the model.
    const JIX_MEMINT off = JIX_StructTagInfoByName(hv->var.value.s.sdef, "TRANSFORM", MSG_LONGJMP, nullptr);
    return reinterpret_cast<double *>(hv->var.value.s.arr->data + off);
  }
  // The method's result (the transpose of the stored matrix) back in stored form.
  static std::vector<double> ctm(const char *call) {
    run((std::string("m = ") + call).c_str());
    std::vector<double> out(16);
    // Printed element k goes to row k % 4, column k / 4: k = 1 lands at 4, k = 4 at 1 and k = 7 at
    // 13. The format prints 18 significant digits, enough to read a double back unchanged.
    for (int k = 0; k < 16; k++) {
      const std::string v = run(("print, m[" + std::to_string(k) + "], FORMAT='(E25.17)'").c_str());
      out[static_cast<size_t>((k % 4) * 4 + k / 4)] = std::stod(v);
    }
    return out;
  }
  static void expect_matrix(const std::vector<double> &got, const double *want) {
    for (int k = 0; k < 16; k++) EXPECT_NEAR(got[static_cast<size_t>(k)], want[k], 1e-12) << "element " << k;
  }
};

TEST_F(GrGraphicCtm, NestedModelsAgainstNumpy) {
  JIX_igGraphicSetRangeValid(hv_of("a"), 1);
  expect_matrix(ctm("a->getctm()"), kCtm_full);
  expect_matrix(ctm("a->getctm(TOP=outer)"), kCtm_top_outer);
  // With the range flag clear the atom's coordinate conversion drops out and only the models'
  // matrices count, the same rule DRAW follows.
  JIX_igGraphicSetRangeValid(hv_of("a"), 0);
  expect_matrix(ctm("a->getctm()"), kCtm_no_range);
}

TEST_F(GrGraphicCtm, TheViewsEyeTranslation) {
  JIX_igGraphicSetRangeValid(hv_of("a"), 1);
  run("v = obj_new('JIXgrView') & v->add, outer");
  JIX_HEAPVAR *view = hv_of("v");
  const JIX_MEMINT off = JIX_StructTagInfoByName(view->var.value.s.sdef, "EYE", MSG_LONGJMP, nullptr);
  std::memcpy(view->var.value.s.arr->data + off, kEye, sizeof kEye);
  // The immediate parent of the atom is inner, yet the view is returned: the walk passes over both
  // models.
  EXPECT_EQ(JIX_igComponentNextParent(hv_of("a"), nullptr, 0), view);
  double m[16];
  // The C function fills m in stored form, so unlike the result of the GETCTM method it is
  // compared without transposing.
  JIX_igGraphicGetCTM(hv_of("a"), view, 0, m, nullptr, 0);
  for (int k = 0; k < 16; k++) EXPECT_NEAR(m[k], kCtm_with_view[k], 1e-12) << k;
  // A container parent ends the walk as a view does.
  run("c = obj_new('JIXgrContainer') & b = obj_new('tgatom') & c->add, b");
  JIX_igGraphicGetCTM(hv_of("b"), nullptr, 0, m, nullptr, 0);
  // Elements 0, 5, 10 and 15 are the diagonal. The comparison is exact because nothing is
  // multiplied in: the atom has no valid range and no model above it.
  for (int k = 0; k < 16; k++) EXPECT_EQ(m[k], k % 5 == 0 ? 1.0 : 0.0) << k;
}

TEST_F(GrGraphicCtm, RefusedArguments) {
  make_destination();
  run("other = obj_new('JIXgrModel')");
  struct Case {
    const char *statement;
    int code;
  } cases[] = {
      {"m = a->getctm(PATH=other)", JIX_M_GR2_BADALIASPATH},
      {"m = a->getctm(PATH=5)", JIX_M_REQOBJREF},
      {"m = a->getctm(TOP=outer, DESTINATION=dest)", JIX_M_KEYWORD_EXCLUSIVE},
      {"m = a->getctm(TOP=dest)", JIX_M_NOTCLASS},
      {"m = a->getctm(DESTINATION=outer)", JIX_M_NOTCLASS},
  };
  // The first case fails because other is a valid model but not a parent of inner; the last two
  // pass live objects of the wrong class for their keyword.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(code_of(c.statement), c.code);
  }
  // A path of inner's container is followed.
  EXPECT_EQ(code_of("m = a->getctm(PATH=[outer])"), 0);
}

// ---- Heap variables and references -------------------------------------------

TEST_F(GrGraphic, DestroyLeavesNoHeapVariableTheAtomMade) {
  run("pal = obj_new('JIXgrPalette') & sh = obj_new('JIXgrShader')");
  const long pal0 = number("print, heap_refcount(pal)");
  const long sh0 = number("print, heap_refcount(sh)");
  run("a = obj_new('tgatom', COLOR=[1, 2, 3], CLIP_PLANES=dindgen(8), PALETTE=pal, SHADER=sh)");
  run("a->setvertexattributedata, 'one', [1, 2] & a->setvertexattributedata, 'two', 3");
  run("a->setmultitexturecoord, 0, [1, 2]");
  EXPECT_EQ(number("print, heap_refcount(pal)"), pal0 + 1);
  EXPECT_EQ(number("print, heap_refcount(sh)"), sh0 + 1);
  JIX_GR_GRAPHIC_DATA *g = g_of("a");
  std::vector<JIX_HVID> made = {g->color, g->clip_planes};
  // Both lists are chained through HVIDNEXT and end at identifier 0. Each node refers to a second
  // heap variable through VALUE, so both identifiers are collected.
  for (JIX_HVID head : {g->hvidvertattrlist, g->hvidmultitexturelist}) {
    for (JIX_HVID at = head; at;) {
      JIX_HEAPVAR *node = JIX_HeapVarHashFind(at);
      ASSERT_NE(node, nullptr);
      EXPECT_TRUE(node->flags & JIX_HV_NOAUTO);
      JIX_STRUCT_DEF *sdef = node->var.value.s.sdef;
      UCHAR *data = node->var.value.s.arr->data;
      made.push_back(at);
      made.push_back(
          *reinterpret_cast<JIX_HVID *>(data + JIX_StructTagInfoByName(sdef, "VALUE", MSG_LONGJMP, nullptr)));
      at = *reinterpret_cast<JIX_HVID *>(data + JIX_StructTagInfoByName(sdef, "HVIDNEXT", MSG_LONGJMP, nullptr));
    }
  }
  // Colour and clip planes make 2; two vertex attributes and one texture coordinate make three
  // nodes with a value each, 6 more.
  ASSERT_EQ(made.size(), 8u);
  for (JIX_HVID id : made) {
    ASSERT_NE(JIX_HeapVarHashFind(id), nullptr) << id;
    EXPECT_TRUE(JIX_HeapVarHashFind(id)->flags & JIX_HV_NOAUTO) << id;
  }
  // Replacing a colour or the planes deletes the old variable.
  const JIX_HVID old_colour = g->color;
  run("a->setproperty, COLOR=[4, 5, 6]");
  EXPECT_EQ(JIX_HeapVarHashFind(old_colour), nullptr);
  made.push_back(g_of("a")->color);
  run("obj_destroy, a");
  for (JIX_HVID id : made) EXPECT_EQ(JIX_HeapVarHashFind(id), nullptr) << id;
  EXPECT_EQ(number("print, heap_refcount(pal)"), pal0);
  EXPECT_EQ(number("print, heap_refcount(sh)"), sh0);
  run("obj_destroy, [pal, sh]");
}

TEST_F(GrGraphic, ShaderChangesAndUnknownShaders) {
  run("a = obj_new('tgatom') & sh = obj_new('JIXgrShader') & fc = obj_new('JIXgrFilterChain')");
  JIX_igGraphicSetDirty(hv_of("a"), 0);
  run("a->setproperty, SHADER=sh");
  EXPECT_EQ(JIX_igGraphicGetDirty(hv_of("a")), 1);
  // A filter chain belongs on images only: refused, the atom keeps no shader.
  EXPECT_EQ(code_of("a->setproperty, SHADER=fc"), JIX_M_GR2_FILTERCHAINNOTIMAGE);
  // The refusal also drops the shader set before: the field is 0, not the identifier of sh.
  EXPECT_EQ(g_of("a")->shader, 0u);
  // An identifier of no object is reported (without raising) and stored.
  run("gone = obj_new('JIXgrShader') & gid = gone & obj_destroy, gone");
  EXPECT_EQ(code_of("a->setproperty, SHADER=gid & print, 'went on'"), JIX_M_OBJREF_BAD);
  EXPECT_NE(run("a->getproperty, SHADER=s & print, 'went on'").find("went on"), std::string::npos);
  EXPECT_NE(g_of("a")->shader, 0u);
  run("obj_destroy, [a, sh, fc]");
}

// ---- Restore upgrade -----------------------------------------------------------

TEST_F(GrGraphic, RestoreUpgradesOldVersions) {
  // The pairs bracket each version limit: alpha becomes 1 for text at 590 but not 605, and for
  // polygons at 605 but not 610; the image depth setting changes at 615 but not 620.
  struct Case {
    const char *cls;
    JIX_INT version;
    float alpha;     // after the upgrade (0.5 before)
    JIX_LONG depth;  // DEPTH_TEST_DISABLE after (0 before)
  } cases[] = {
      {"JIXgrText", 590, 1.0f, 0},    {"JIXgrText", 605, 0.5f, 0},  {"JIXgrPolygon", 605, 1.0f, 0},
      {"JIXgrPolygon", 610, 0.5f, 0}, {"JIXgrImage", 615, 0.5f, 1}, {"JIXgrImage", 620, 0.5f, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.version));
    run((std::string("o = obj_new('") + c.cls + "')").c_str());
    JIX_GR_GRAPHIC_DATA *g = g_of("o");
    // A current object is stamped with an old version to stand for a restored one. Alpha 0.5
    // differs from the upgraded 1.0, so an untouched value can be told from a reset one.
    g->version = c.version;
    g->alphachannel = 0.5f;
    g->depth_test_disable = 0;
    EXPECT_EQ(JIX_igGraphicRestore(hv_of("o"), 0, nullptr, nullptr), 1);
    g = g_of("o");
    EXPECT_EQ(g->alphachannel, c.alpha);
    EXPECT_EQ(g->depth_test_disable, c.depth);
    run("obj_destroy, o");
  }
}

}  // namespace
