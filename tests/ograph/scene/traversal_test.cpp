// Whole trees: DRAW of scene -> view -> models -> atoms on a recording table
// gives the slot sequences of the view, the models and the atoms in order
// (a hidden atom makes no call; an error inside one DRAWSELF is recorded, the
// walk goes on and later models skip), GETCTM with DESTINATION of an atom
// under nested models in a view against numpy, SAVE/RESTORE of a tree that
// comes back drawable, and the heap variables a tree makes and releases.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ograph/scene/gscene.hpp"
#include "ograph/scene/model.hpp"
#include "ograph/scene/view.hpp"
#include "runtime/containers/container.hpp"
#include "ograph/scene/view_sequences.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

#include "view_reference.inc"

using Names = std::vector<std::string>;

const char *kClasses = R"(
pro ttatom__define
  s = {ttatom, inherits JIXgrPolygon}
end
)";

bool named_fail(JIX_HEAPVAR *self) {
  const JIX_STRING &name = jix::gr_component_part(self)->it.name;
  return name.slen == 4 && std::memcmp(name.s, "fail", 4) == 0;
}

// DRAWSELF of the test atom: logs its identifier through PushName; an atom
// named "fail" raises after that.
void tt_drawself(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = jix::self_of(argv[0]);
  ASSERT_GE(argc, 2);
  JIX_HEAPVAR *dest = JIX_ObjValidate(argv[1]->value.hvid, MSG_LONGJMP);
  auto *ctx = reinterpret_cast<JIX_DS_CONTEXT *>(static_cast<uintptr_t>(jix::gr_srcdest_data(dest)->dev));
  ctx->table->PushName(ctx, static_cast<JIX_LONG>(self->hvid));
  if (named_fail(self)) JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "draw failed");
}

JIX_SYSFUN_DEF2 g_rows[] = {
    {reinterpret_cast<JIX_SYSRTN_GENERIC>(tt_drawself), const_cast<char *>("TTATOM::DRAWSELF"), 2, 3, 0, nullptr},
};

class GrTraversal : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    jixtest::compile_text_once(kClasses);
    static bool added = false;
    if (!added) added = JIX_SysRtnAdd(g_rows, 0, 1) != 0;
    ASSERT_TRUE(added);
    dest_ = std::make_unique<jixtest::RecordingDestination>("dest", 640.0f, 512.0f);
  }
  void TearDown() override {
    dest_.reset();
    StatementTest::TearDown();
  }
  Names draw(const char *what) {
    dest_->rec().clear();
    run((std::string(what) + "->draw, dest").c_str());
    return dest_->rec().names();
  }
  std::vector<JIX_LONG> pushed_names() const {
    std::vector<JIX_LONG> out;
    for (const jixtest::DsCall &c : dest_->rec().calls())
      if (std::string(c.name) == "PushName") out.push_back(static_cast<JIX_LONG>(c.args[0]));
    return out;
  }
  JIX_DS_CONTEXT *ctx() { return dest_->context(); }
  void clear_abort() { ctx()->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_ABORTED | JIX_DS_CTX_F_ERROR_PENDING); }

  std::unique_ptr<jixtest::RecordingDestination> dest_;
};

using jixtest::join;
using jixtest::kViewEnd;
using jixtest::kViewStart;

// The parts of a draw, as the models and the atoms use the slots.
const Names kModelStart = {"PushMatrix", "MultMatrix", "GetShadeRange", "SetShadeRange"};
const Names kModelEnd = {"SetShadeRange", "PopMatrix"};
const Names kModelLight = {"PushMatrix", "MultMatrix"};
const Names kModelLightEnd = {"PopMatrix"};
const Names kAtom = {"SetColor", "SetAlphaChannel", "PushName"};

TEST_F(GrTraversal, SceneViewModelAtomsInOrder) {
  // s: v: m1 [a1, hidden, fail, a3, m2 [a2]]
  run("s = obj_new('JIXgrScene') & v = obj_new('JIXgrView') & m1 = obj_new('JIXgrModel') & "
      "m2 = obj_new('JIXgrModel')");
  run("a1 = obj_new('ttatom') & h = obj_new('ttatom', /HIDE) & f = obj_new('ttatom', NAME='fail') & "
      "a3 = obj_new('ttatom') & a2 = obj_new('ttatom')");
  run("m2->add, a2 & m1->add, [a1, h, f, a3, m2] & v->add, m1 & s->add, v");
  const JIX_LONG a1 = static_cast<JIX_LONG>(id_of("a1")), f = static_cast<JIX_LONG>(id_of("f")),
                 a3 = static_cast<JIX_LONG>(id_of("a3")), a2 = static_cast<JIX_LONG>(id_of("a2"));

  // The covering opaque view leaves the erase to itself. After the failing
  // atom the walk goes on with a3; the later model m2 skips while the abort
  // flag is set.
  const Names light = join({kModelLight, kModelLight, kModelLightEnd, kModelLightEnd});
  EXPECT_EQ(draw("s"), join({kViewStart, light, kModelStart, kAtom, kAtom, kAtom, kModelEnd, kViewEnd}));
  EXPECT_EQ(pushed_names(), (std::vector<JIX_LONG>{a1, f, a3}));
  EXPECT_TRUE(ctx()->flags & JIX_DS_CTX_F_ABORTED);
  EXPECT_TRUE(ctx()->flags & JIX_DS_CTX_F_ERROR_PENDING);
  EXPECT_EQ(ctx()->status, MSG_LONGJMP);  // the action word the draw resumes with
  EXPECT_FALSE(ctx()->flags & JIX_DS_CTX_F_LIGHT_PASS);

  // Without the failure every model and visible atom draws.
  clear_abort();
  run("f->setproperty, NAME='fine'");
  EXPECT_EQ(draw("s"), join({kViewStart, light, kModelStart, kAtom, kAtom, kAtom, kModelStart, kAtom, kModelEnd,
                             kModelEnd, kViewEnd}));
  EXPECT_EQ(pushed_names(), (std::vector<JIX_LONG>{a1, f, a3, a2}));
  EXPECT_FALSE(ctx()->flags & JIX_DS_CTX_F_ABORTED);

  // A second, transparent view after the first: the scene still does not
  // erase (the opaque one covers), the second view draws without erase.
  run("v2 = obj_new('JIXgrView', /TRANSPARENT) & s->add, v2");
  Names second = kViewStart;
  second.erase(std::find(second.begin(), second.end(), "Erase"));
  EXPECT_EQ(draw("s"), join({kViewStart, light, kModelStart, kAtom, kAtom, kAtom, kModelStart, kAtom, kModelEnd,
                             kModelEnd, kViewEnd, second, kViewEnd}));
  run("obj_destroy, s");
}

// Reads a 4 x 4 DOUBLE array variable in memory order.
std::vector<double> read16(const std::string &printed) {
  std::istringstream in(printed);
  std::vector<double> out;
  for (double x; in >> x;) out.push_back(x);
  return out;
}

TEST_F(GrTraversal, GetctmWithADestinationAgainstNumpy) {
  run((std::string("v = obj_new('JIXgrView', ") + kCtmView + ")").c_str());
  run("outer = obj_new('JIXgrModel') & inner = obj_new('JIXgrModel') & "
      "a = obj_new('ttatom', XCOORD_CONV=[0.1d, 0.5d], YCOORD_CONV=[-0.2d, 2d])");
  run("inner->add, a & outer->add, inner & v->add, outer");
  std::memcpy(jix::gr_model_part(hv_of("outer"))->transform, kCtmOuter, sizeof kCtmOuter);
  std::memcpy(jix::gr_model_part(hv_of("inner"))->transform, kCtmInner, sizeof kCtmInner);
  JIX_igGraphicSetRangeValid(hv_of("a"), 1);
  // GETCTM recentres nothing: the eye stands where CENTER put it.
  const std::vector<double> got = read16(run("print, a->getctm(DESTINATION=dest), FORMAT='(4E25.17)'"));
  ASSERT_EQ(got.size(), 16u);
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 4; k++)  // the result is the transpose of the stored form
      EXPECT_NEAR(got[static_cast<size_t>(4 * i + k)], kCtmExpected[i + 4 * k],
                  1e-12 * (1 + std::fabs(kCtmExpected[i + 4 * k])))
          << i << ", " << k;
  // The same matrix maps the atom's data where the drawing puts it: the
  // drawn projection equals the whole one for a view on the destination.
  draw("v");
  double whole[6];
  JIX_igViewGetVolume(jix::gr_view_part(hv_of("v")), dest_->data(), &whole[0], &whole[1], &whole[2], &whole[3],
                      &whole[4], &whole[5], 1);
  const jixtest::DsCall *frustum = nullptr;
  for (const jixtest::DsCall &c : dest_->rec().calls())
    if (std::string(c.name) == "SetFrustum") frustum = &c;
  ASSERT_NE(frustum, nullptr);
  const double order[6] = {whole[0], whole[1], whole[3], whole[2], whole[4], whole[5]};
  for (int k = 0; k < 6; k++) EXPECT_NEAR(frustum->args[static_cast<size_t>(k)], order[k], 1e-12) << k;
  // Without DESTINATION neither the eye nor the projection applies.
  const std::vector<double> plain = read16(run("print, a->getctm(), FORMAT='(4E25.17)'"));
  ASSERT_EQ(plain.size(), 16u);
  const double conv[16] = {0.5, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0.1, -0.2, 0, 1};
  double ci[16], want[16];
  JIX_MMMatMult_d(conv, kCtmInner, ci);
  JIX_MMMatMult_d(ci, kCtmOuter, want);
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 4; k++) EXPECT_NEAR(plain[static_cast<size_t>(4 * i + k)], want[i + 4 * k], 1e-12);
  run("obj_destroy, v");
}

TEST_F(GrTraversal, SaveAndRestoreOfATreeDrawsAsBefore) {
  run("pal = obj_new('JIXgrPalette') & pal->loadct, 3 & pat = obj_new('JIXgrPattern', 2)");
  run("s = obj_new('JIXgrScene', COLOR=[5, 6, 7]) & g = obj_new('JIXgrViewGroup') & "
      "v = obj_new('JIXgrView', COLOR=[40, 50, 60], CENTER=[0.25, 0], PROJECTION=2, DEPTH_CUE=[1, -1], "
      "LOCATION=[0, 0], DIMENSIONS=[320, 512])");
  run("m = obj_new('JIXgrModel', CLIP_PLANES=[0, 0, 1, 1d]) & a = obj_new('ttatom', COLOR=[9, 8, 7], PALETTE=pal) & "
      "sh = obj_new('JIXgrShader') & b = obj_new('ttatom', COLOR=3, SHADER=sh)");
  run("m->translate, 1, 2, 3 & m->add, [a, b] & v->add, m & g->add, [v, pat] & s->add, g");
  const Names before = draw("s");
  EXPECT_EQ(std::count(before.begin(), before.end(), "PushName"), 2);
  const std::vector<jixtest::DsCall> calls_before = dest_->rec().calls();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before[0], "SetColor");  // the half-width view leaves the scene to erase
  const std::string file =
      (std::filesystem::temp_directory_path() / ("jix_tree_" + std::to_string(::getpid()) + ".sav")).string();
  run(("save, s, pal, FILENAME='" + file + "' & obj_destroy, [s, pal, sh] & s = 0 & pal = 0 & sh = 0 & restore, '" +
       file + "'")
          .c_str());
  std::filesystem::remove(file);
  const Names after = draw("s");
  EXPECT_EQ(after, before);
  // The numbers that went to the slots are those of the first draw (the
  // identifiers of the atoms in PushName aside).
  const std::vector<jixtest::DsCall> &calls_after = dest_->rec().calls();
  ASSERT_EQ(calls_after.size(), calls_before.size());
  for (size_t i = 0; i < calls_after.size(); i++)
    if (std::string(calls_after[i].name) != "PushName") {
      EXPECT_EQ(calls_after[i].args, calls_before[i].args) << i << " " << calls_after[i].name;
    }
  // The restored objects lost their mark; the view keeps its private colour.
  run("c = s->get() & vv = c->get(POSITION=0)");
  JIX_HEAPVAR *view = hv_of("vv");
  EXPECT_FALSE(view->flags & JIX_HV_STALE);
  EXPECT_FALSE(hv_of("s")->flags & JIX_HV_STALE);
  EXPECT_TRUE(JIX_HeapVarHashFind(jix::gr_view_part(view)->color)->flags & JIX_HV_NOAUTO);
  EXPECT_EQ(run("vv->getproperty, CENTER=c, EYE=e, COLOR=col & print, c, e, col, FORMAT='(2F6.2, F6.2, 3I4)'"),
            "  0.25  0.00  4.00  40  50  60\n");
  EXPECT_EQ(run("s->getproperty, COLOR=col & print, col"), "   5   6   7\n");
  // The restored atom holds the restored shader.
  run("mm = vv->get(POSITION=0) & bb = mm->get(POSITION=1) & bb->getproperty, SHADER=sh");
  EXPECT_EQ(run("print, obj_isa(sh, 'JIXgrShader')"), "   1\n");
  run("c = 0 & vv = 0 & mm = 0 & bb = 0 & obj_destroy, [s, pal, sh]");
}

TEST_F(GrTraversal, DestroyOfAWholeTreeLeavesNoHeapVariable) {
  const JIX_MEMINT start = JIX_HeapVarNum();
  run("pal = obj_new('JIXgrPalette')");
  run("s = obj_new('JIXgrScene', /REGISTER_PROPERTIES, COLOR=[1, 2, 3]) & g = obj_new('JIXgrViewGroup') & "
      "v = obj_new('JIXgrView', /REGISTER_PROPERTIES, COLOR=4, CENTER=[1, 1])");
  run("m = obj_new('JIXgrModel', CLIP_PLANES=dindgen(4)) & a = obj_new('ttatom', COLOR=[1, 2, 3], PALETTE=pal)");
  run("m->add, a & v->add, m & g->add, [v, obj_new('JIX_Container')] & s->add, g");
  run("v->setproperty, COLOR=[7, 8, 9] & s->setproperty, COLOR=[3, 2, 1]");
  run("v->getproperty, ALL=all1, COLOR=c1, CENTER=c2 & s->getproperty, ALL=all2, COLOR=c3");
  draw("s");
  run("t = a->getctm(DESTINATION=dest)");
  EXPECT_GT(JIX_HeapVarNum(), start);
  run("all1 = 0 & all2 = 0 & obj_destroy, [s, pal]");
  EXPECT_EQ(JIX_HeapVarNum(), start);
  // INITs that refuse a value make nothing.
  EXPECT_EQ(code_of("bad = obj_new('JIXgrView', COLOR=[1, 2, 3], UNITS=5)"), JIX_M_KEYWORD_BADVAL);
  EXPECT_EQ(code_of("bad = obj_new('JIXgrScene', COLOR=[1, 2])"), JIX_M_INVALCOLOR);
  EXPECT_EQ(JIX_HeapVarNum(), start);
}

}  // namespace
