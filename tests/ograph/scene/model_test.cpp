// The model: the slot sequence of DRAW on a recording table (defaults, the
// full render state, RENDER_METHOD 1, the light pass, an error inside one
// member, the abort flag), the matrix the atoms see against GETCTM, GETCTM,
// GETXYZRANGE, ROTATE, SCALE and TRANSLATE against numpy, the restore
// fix-up, SAVE/RESTORE of a nested tree that draws as before, and the heap
// variables a tree makes and releases.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/model.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/names/ident.hpp"
#include "support/ds_recording.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

#include "model_reference.inc"

using Names = std::vector<std::string>;

// Both subclasses add no tags, so the objects have the layout of their parents. Their DRAWSELF
// methods are the native ones in g_rows, which override the inherited drawing and leave the rest
// of DRAW as it is.
const char *kClasses = R"(
pro tmatom__define
  s = {tmatom, inherits JIXgrPolygon}
end
pro tmmodel__define
  s = {tmmodel, inherits JIXgrModel}
end
)";

// What the DRAWSELF routines below saw: the model-view matrix at each atom.
std::vector<std::vector<double>> g_seen_matrices;

// The destination keeps its context as an integer in the dev field, and this turns it back into a
// pointer. A reference that is no longer valid raises here.
JIX_DS_CONTEXT *context_of(JIX_VPTR destination) {
  JIX_HEAPVAR *dest = JIX_ObjValidate(destination->value.hvid, MSG_LONGJMP);
  return reinterpret_cast<JIX_DS_CONTEXT *>(static_cast<uintptr_t>(jix::gr_srcdest_data(dest)->dev));
}

// The length is checked first, so a longer name that merely begins with these four letters does
// not match.
bool named_fail(JIX_HEAPVAR *self) {
  const JIX_STRING &name = jix::gr_component_part(self)->it.name;
  return name.slen == 4 && std::memcmp(name.s, "fail", 4) == 0;
}

// DRAWSELF of the test atom and the test model: logs the object's identifier
// through PushName; an object named "fail" raises after that.
void test_drawself(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = jix::self_of(argv[0]);
  // Guards the read of argv[1] below; the assertion returns from the routine when it fails.
  ASSERT_GE(argc, 2);
  JIX_DS_CONTEXT *ctx = context_of(argv[1]);
  // The name is logged before the possible error, so a failing object still leaves its PushName in
  // the recording. The expected lists below count on that.
  ctx->table->PushName(ctx, static_cast<JIX_LONG>(self->hvid));
  const double *top = ctx->mm->current->top->matrix;
  // The matrix is copied out because the models pop the entry once their children are drawn.
  g_seen_matrices.emplace_back(top, top + 16);
  if (named_fail(self)) JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "draw failed");
}

// One routine serves both classes, since the logged identifier tells the objects apart. The
// fixture passes the number of rows by hand when it registers the table, so a new row needs a new
// count there.
JIX_SYSFUN_DEF2 g_rows[] = {
    {reinterpret_cast<JIX_SYSRTN_GENERIC>(test_drawself), const_cast<char *>("TMATOM::DRAWSELF"), 2, 3, 0, nullptr},
    {reinterpret_cast<JIX_SYSRTN_GENERIC>(test_drawself), const_cast<char *>("TMMODEL::DRAWSELF"), 2, 3, 0, nullptr},
};

// Spies on the slots whose arguments the recording keeps only as pointers.
struct Spy {
  // The slots that were in the table before the spies. Each spy calls its original, so the
  // recording still logs the call in sequence.
  JIX_DS_SetShadeRange_FN set_shade = nullptr;
  JIX_DS_GetShadeRange_FN get_shade = nullptr;
  JIX_DS_SetClipPlanes_FN set_planes = nullptr;
  JIX_DS_MultMatrix_FN mult = nullptr;
  std::vector<JIX_LONG> shades;             // value[0] of each SetShadeRange
  std::vector<std::vector<double>> planes;  // the doubles of each SetClipPlanes
  std::vector<std::vector<double>> matrices;
  // Lies outside the modes 0, 1 and 2 that the tests see a model set. A 7 in shades can therefore
  // only be the saved value written back.
  JIX_LONG shade_answer = 7;  // what GetShadeRange reports
  // Not zero, so that the removal of the planes can be seen to use this answer and not a default.
  int first_plane = 3;        // what SetClipPlanes answers
};
// The slots are plain functions, so what they collect lives in one global. It is reset when a
// destination is made, not between draws, and several draws in one test add up in its vectors.
Spy g_spy;

void spy_set_shade(JIX_DS_CONTEXT *ctx, JIX_DS_SHADE_RANGE *r) {
  EXPECT_EQ(r->kind, 0);
  g_spy.shades.push_back(r->value[0]);
  g_spy.set_shade(ctx, r);
}
void spy_get_shade(JIX_DS_CONTEXT *ctx, JIX_DS_SHADE_RANGE *r) {
  EXPECT_EQ(r->kind, 0);
  // The original runs first; called after the assignment, it could write over the answer planted
  // here.
  g_spy.get_shade(ctx, r);
  r->value[0] = g_spy.shade_answer;
}
int spy_set_planes(JIX_DS_CONTEXT *ctx, int count, const double *p) {
  g_spy.set_planes(ctx, count, p);
  // Copies the numbers while the pointer is valid: four doubles per plane.
  g_spy.planes.emplace_back(p, p + 4 * count);
  // The original's own result is dropped in favour of the planted index.
  return g_spy.first_plane;
}
void spy_mult(JIX_DS_CONTEXT *ctx, const double *m) {
  g_spy.matrices.emplace_back(m, m + 16);
  g_spy.mult(ctx, m);
}

class GrModel : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    jixtest::compile_text_once(kClasses);
    // The registration lasts for the whole process, so a static keeps later tests from adding the
    // same rows again. If it fails, the next test tries once more.
    static bool added = false;
    if (!added) added = JIX_SysRtnAdd(g_rows, 0, 2) != 0;
    ASSERT_TRUE(added);
    // The vector is global and would otherwise still hold the matrices of the test before.
    g_seen_matrices.clear();
  }
  void TearDown() override {
    // Tests that never made a destination have no recording and no dest or view to destroy.
    if (rec_) {
      // The context belongs to the recording. It is detached before the destination is destroyed,
      // so that the object's cleanup does not work on it, and the recording is released after
      // that.
      if (JIX_HEAPVAR *d = hv_of("dest")) jix::gr_srcdest_data(d)->dev = 0;
      run("obj_destroy, [dest, view]");
    }
    rec_.reset();
    StatementTest::TearDown();
  }

  static jix::GrModelView *m_of(const char *var) { return jix::gr_model_part(hv_of(var)); }
  static double real(const std::string &expression) {
    // The format gives 18 significant digits. A double needs 17 to survive the trip through text,
    // so the parsed value is the computed one.
    return std::stod(run(("print, " + expression + ", FORMAT='(E25.17)'").c_str()));
  }

  // A destination whose context is a recording table with spies on four
  // slots, and a view to pass along.
  void make_destination() {
    rec_ = std::make_unique<jixtest::DsRecording>();
    JIX_DS_TABLE *t = rec_->table();
    g_spy = Spy{};
    // The four originals have to be saved before the slots are replaced. In the opposite order a
    // spy would find itself in g_spy and call itself without end.
    g_spy.set_shade = t->SetShadeRange;
    g_spy.get_shade = t->GetShadeRange;
    g_spy.set_planes = t->SetClipPlanes;
    g_spy.mult = t->MultMatrix;
    t->SetShadeRange = spy_set_shade;
    t->GetShadeRange = spy_get_shade;
    t->SetClipPlanes = spy_set_planes;
    t->MultMatrix = spy_mult;
    run("dest = obj_new('JIXgrBuffer') & view = obj_new('JIXgrView')");
    jixtest::use_test_context(hv_of("dest"), rec_->context());
  }
  // The recorded slots of one DRAW of the model.
  Names draw(const char *model) {
    // Drops the calls of earlier draws, so the names returned belong to this draw alone.
    rec_->clear();
    run((std::string(model) + "->draw, dest, view").c_str());
    return rec_->names();
  }
  // The identifiers logged through PushName, in order.
  std::vector<JIX_LONG> pushed_names() const {
    std::vector<JIX_LONG> out;
    for (const jixtest::DsCall &c : rec_->calls())
      if (std::string(c.name) == "PushName") out.push_back(static_cast<JIX_LONG>(c.args[0]));
    return out;
  }
  void clear_abort() {
    // A model draws nothing while the abort flag is set, so a test that provoked an error has to
    // call this before it can draw again.
    rec_->context()->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_ABORTED | JIX_DS_CTX_F_ERROR_PENDING);
  }

  // Null until make_destination is called.
  std::unique_ptr<jixtest::DsRecording> rec_;
};

// An atom's draw with default state, as the model's children appear below.
const Names kAtom = {"SetColor", "SetAlphaChannel", "PushName"};

Names join(std::initializer_list<Names> parts) {
  Names out;
  for (const Names &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// ---- Layout --------------------------------------------------------------------

TEST_F(GrModel, TheViewMatchesTheClassLayout) {
  run("m = obj_new('JIXgrModel')");
  JIX_HEAPVAR *hv = hv_of("m");
  JIX_STRUCT_DEF *sdef = hv->var.value.s.sdef;
  // Offsets are taken relative to the model's first tag, because the tags of its superclasses come
  // before it in the object's structure.
  const JIX_MEMINT top = JIX_StructTagInfoByName(sdef, "JIXGRMODEL_TOP", MSG_LONGJMP, nullptr);
  const struct {
    const char *tag;
    size_t offset;
  } tags[] = {{"MODELFLAGS", offsetof(jix::GrModelView, modelflags)},
              {"CLIP_PLANES", offsetof(jix::GrModelView, clip_planes)},
              {"ACTIVE_POSITION", offsetof(jix::GrModelView, active_position)},
              {"TRANSFORM", offsetof(jix::GrModelView, transform)},
              {"JIXGRMODEL_BOTTOM", offsetof(jix::GrModelView, bottom)}};
  for (const auto &t : tags)
    EXPECT_EQ(static_cast<size_t>(JIX_StructTagInfoByName(sdef, t.tag, MSG_LONGJMP, nullptr) - top), t.offset)
        << t.tag;
  jix::GrModelView *m = jix::gr_model_part(hv);
  EXPECT_EQ(m->version, 851);
  EXPECT_EQ(m->modelflags, 4);
  // The indices divisible by 5 are 0, 5, 10 and 15, the diagonal of a 4 x 4 matrix.
  for (int k = 0; k < 16; k++) EXPECT_EQ(m->transform[k], k % 5 == 0 ? 1.0 : 0.0);
  run("obj_destroy, m");
}

// ---- DRAW --------------------------------------------------------------------------

TEST_F(GrModel, DrawOfDefaults) {
  make_destination();
  run("m = obj_new('JIXgrModel') & a = obj_new('tmatom') & m->add, a");
  // The shade range is read before it is set, so that the old value can go back after the
  // children. The atom's three calls lie between the two SetShadeRange calls.
  const Names expected =
      join({{"PushMatrix", "MultMatrix", "GetShadeRange", "SetShadeRange"}, kAtom, {"SetShadeRange", "PopMatrix"}});
  EXPECT_EQ(draw("m"), expected);
  // Double-sided lighting (mode 0), then the value read back put back.
  EXPECT_EQ(g_spy.shades, (std::vector<JIX_LONG>{0, 7}));
  ASSERT_EQ(g_spy.matrices.size(), 1u);
  for (int k = 0; k < 16; k++) EXPECT_EQ(g_spy.matrices[0][static_cast<size_t>(k)], k % 5 == 0 ? 1.0 : 0.0);
  // An empty model pushes and pops all the same.
  run("e = obj_new('JIXgrModel')");
  EXPECT_EQ(draw("e"),
            (Names{"PushMatrix", "MultMatrix", "GetShadeRange", "SetShadeRange", "SetShadeRange", "PopMatrix"}));
  run("obj_destroy, [m, e]");
}

TEST_F(GrModel, DrawPushesTheFullStateAndRestoresItInReverse) {
  make_destination();
  run("m = obj_new('tmmodel', CLIP_PLANES=dindgen(4, 2), DEPTH_TEST_DISABLE=1, DEPTH_TEST_FUNCTION=4, "
      "DEPTH_WRITE_DISABLE=2, /SELECT_TARGET, LIGHTING=1)");
  run("a = obj_new('tmatom') & m->add, a");
  // What is pushed first is undone last. Each depth setting is read just before it is changed. The
  // second PushName is the one test_drawself logs, so it has no PopName to match; the model's
  // selection name has one.
  const Names expected = join({{"PushMatrix", "MultMatrix", "SetClipPlanes", "GetDepthTest", "SetDepthTest",
                                "GetDepthFunction", "SetDepthFunction", "GetDepthWrite", "SetDepthWrite", "PushName",
                                "GetShadeRange", "SetShadeRange", "PushName"},
                               kAtom,
                               {"SetShadeRange", "PopName", "SetDepthWrite", "SetDepthFunction", "SetDepthTest",
                                "RemoveClipPlanes", "PopMatrix"}});
  EXPECT_EQ(draw("m"), expected);
  // The selection name, the model's own DRAWSELF, then the atom's.
  EXPECT_EQ(pushed_names(),
            (std::vector<JIX_LONG>{static_cast<JIX_LONG>(id_of("m")), static_cast<JIX_LONG>(id_of("m")),
                                   static_cast<JIX_LONG>(id_of("a"))}));
  ASSERT_EQ(g_spy.planes.size(), 1u);
  // dindgen(4, 2) holds 0 to 7, which makes two planes of four coefficients each.
  std::vector<double> planes(8);
  for (int k = 0; k < 8; k++) planes[static_cast<size_t>(k)] = k;
  EXPECT_EQ(g_spy.planes[0], planes);
  EXPECT_EQ(g_spy.shades, (std::vector<JIX_LONG>{1, 7}));  // single-sided, then the saved value
  // Finds the arguments of the nth call of one slot, counting from 0. The counter advances only
  // when the name matches. If there is no such call the result is empty, which differs from every
  // expected value below.
  auto arg = [&](const char *name, int nth) {
    int seen = 0;
    for (const jixtest::DsCall &c : rec_->calls())
      if (std::string(c.name) == name && seen++ == nth) return c.args;
    return std::vector<double>{};
  };
  EXPECT_EQ(arg("SetDepthTest", 0), (std::vector<double>{0}));      // 1: disable
  EXPECT_EQ(arg("SetDepthFunction", 0), (std::vector<double>{4}));  // less or equal
  EXPECT_EQ(arg("SetDepthWrite", 0), (std::vector<double>{1}));     // 2: enable
  // The planes are removed from where they were added, two of them.
  EXPECT_EQ(arg("RemoveClipPlanes", 0), (std::vector<double>{3, 2}));
  run("m->setproperty, LIGHTING=0");
  draw("m");
  // The spy's vector runs on across draws: entries 0 and 1 came from the first draw, so entry 2 is
  // the first value the second draw set.
  EXPECT_EQ(g_spy.shades[2], 2);  // lighting off
  run("obj_destroy, m");
}

TEST_F(GrModel, DepthStateReadBeforeIsWrittenBack) {
  make_destination();
  JIX_DS_CONTEXT *ctx = rec_->context();
  // The context starts with the opposite of what the model asks for: test on, writing off and
  // function 2, against off, on and 8. A model that ended by setting defaults, and not the values
  // it had read, would be caught.
  ctx->flags |= JIX_DS_CTX_F_DEPTH_TEST;
  ctx->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_DEPTH_WRITE);
  ctx->depth_function = 2;
  run("m = obj_new('JIXgrModel', DEPTH_TEST_DISABLE=1, DEPTH_TEST_FUNCTION=8, DEPTH_WRITE_DISABLE=2)");
  draw("m");
  EXPECT_TRUE(ctx->flags & JIX_DS_CTX_F_DEPTH_TEST);
  EXPECT_FALSE(ctx->flags & JIX_DS_CTX_F_DEPTH_WRITE);
  EXPECT_EQ(ctx->depth_function, 2);
  run("obj_destroy, m");
}

TEST_F(GrModel, RenderMethodOneDrawsTheActiveChildOnly) {
  make_destination();
  run("m = obj_new('JIXgrModel', RENDER_METHOD=1, ACTIVE_POSITION=1)");
  // The positions count from 0, so position 1 is b. The atom c is hidden by its own property,
  // which matters for the next two cases.
  run("a = obj_new('tmatom') & b = obj_new('tmatom') & c = obj_new('tmatom', /HIDE) & m->add, [a, b, c]");
  draw("m");
  EXPECT_EQ(pushed_names(), (std::vector<JIX_LONG>{static_cast<JIX_LONG>(id_of("b"))}));
  // Drawing with one active child may not leave a trace in the HIDE of the others. a must come
  // back as visible and c as hidden, just as they were created.
  EXPECT_EQ(run("a->getproperty, HIDE=ha & b->getproperty, HIDE=hb & c->getproperty, HIDE=hc & print, ha, hb, hc"),
            "           0           0           1\n");
  // The active child keeps its own HIDE: hidden, nothing draws.
  run("m->setproperty, ACTIVE_POSITION=2");
  draw("m");
  EXPECT_TRUE(pushed_names().empty());
  // A position past the last member hides them all; HIDE comes back.
  run("m->setproperty, ACTIVE_POSITION=7");
  // Three members take positions 0 to 2, so 7 matches none of them.
  draw("m");
  EXPECT_TRUE(pushed_names().empty());
  EXPECT_EQ(run("a->getproperty, HIDE=ha & b->getproperty, HIDE=hb & c->getproperty, HIDE=hc & print, ha, hb, hc"),
            "           0           0           1\n");
  // RENDER_METHOD 0 draws every visible member again.
  run("m->setproperty, RENDER_METHOD=0");
  draw("m");
  // c is missing here because of its own HIDE, not because of the position, which no longer
  // counts.
  EXPECT_EQ(pushed_names(),
            (std::vector<JIX_LONG>{static_cast<JIX_LONG>(id_of("a")), static_cast<JIX_LONG>(id_of("b"))}));
  run("obj_destroy, m");
}

TEST_F(GrModel, TheLightPassSkipsLightingAndDrawself) {
  make_destination();
  // The order puts a nested model before an atom, so the walk has to descend and then still pass
  // over the atom.
  run("m = obj_new('tmmodel') & inner = obj_new('JIXgrModel') & a = obj_new('tmatom') & m->add, [inner, a]");
  rec_->context()->flags |= JIX_DS_CTX_F_LIGHT_PASS;
  // Neither the model's DRAWSELF nor the atom (not a light) draws; the
  // nested model is walked.
  EXPECT_EQ(draw("m"), (Names{"PushMatrix", "MultMatrix", "PushMatrix", "MultMatrix", "PopMatrix", "PopMatrix"}));
  // Ends the light pass by hand, since the test set the flag directly on the context.
  rec_->context()->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_LIGHT_PASS);
  run("obj_destroy, m");
}

TEST_F(GrModel, AnErrorInOneMemberIsRecordedAndLaterModelsSkip) {
  make_destination();
  run("m = obj_new('JIXgrModel', /SELECT_TARGET) & bad = obj_new('tmatom', NAME='fail') & ok = obj_new('tmatom')");
  run("inner = obj_new('JIXgrModel') & in_atom = obj_new('tmatom') & inner->add, in_atom");
  run("m->add, [bad, ok, inner]");
  const Names expected = join({{"PushMatrix", "MultMatrix", "PushName", "GetShadeRange", "SetShadeRange"},
                               kAtom,
                               kAtom,
                               {"SetShadeRange", "PopName", "PopMatrix"}});
  // The failing atom appears in full because it logs its name before it raises. ok still draws
  // after it, while inner, a model, sees the abort flag and adds nothing. The outer model then
  // undoes its own state in the usual order.
  EXPECT_EQ(draw("m"), expected);
  EXPECT_TRUE(rec_->context()->flags & JIX_DS_CTX_F_ABORTED);
  EXPECT_TRUE(rec_->context()->flags & JIX_DS_CTX_F_ERROR_PENDING);
  EXPECT_EQ(rec_->context()->status, MSG_LONGJMP);  // the action word the draw resumes with
  // While the abort flag is set a model draws nothing at all.
  EXPECT_TRUE(draw("m").empty());
  // inner did not fail itself, but the flag belongs to the context, so it stops every model drawn
  // there.
  EXPECT_TRUE(draw("inner").empty());
  clear_abort();
  // Four calls to set up, three from the atom and two to restore make nine, so the skipped model
  // was not damaged by the error.
  EXPECT_EQ(draw("inner").size(), 9u);
  run("obj_destroy, m");
}

TEST_F(GrModel, AnErrorInTheModelsOwnDrawselfLeavesTheStateBalanced) {
  make_destination();
  // Only the depth test is given a value, so one get and set pair appears and a single restore
  // follows the children.
  run("m = obj_new('tmmodel', NAME='fail', DEPTH_TEST_DISABLE=2) & a = obj_new('tmatom') & m->add, a");
  // The atoms still draw (they do not look at the flag), and the model pops
  // what it pushed.
  const Names expected = join(
      {{"PushMatrix", "MultMatrix", "GetDepthTest", "SetDepthTest", "GetShadeRange", "SetShadeRange", "PushName"},
       kAtom,
       {"SetShadeRange", "SetDepthTest", "PopMatrix"}});
  // The error comes from the PushName before the atom's calls. What follows shows that the model
  // goes on to its children and to its restoring calls and does not unwind past them.
  EXPECT_EQ(draw("m"), expected);
  EXPECT_TRUE(rec_->context()->flags & JIX_DS_CTX_F_ABORTED);
  // Depth 1 is the bare base entry: as many matrices were popped as pushed.
  EXPECT_EQ(rec_->context()->mm->current->depth, 1);
  clear_abort();
  run("obj_destroy, m");
}

TEST_F(GrModel, RefusedDrawArguments) {
  make_destination();
  // g keeps a copy of the reference, so after the destroy it still looks like an object reference
  // but leads to nothing. That is a different refusal from passing 0, which is no reference at
  // all.
  run("m = obj_new('JIXgrModel') & gone = obj_new('JIXgrView') & g = gone & obj_destroy, gone");
  EXPECT_EQ(code_of("m->draw, dest, 0"), JIX_M_REQOBJREF);
  EXPECT_EQ(code_of("m->draw, dest, g"), JIX_M_OBJREF_BAD);
  EXPECT_EQ(code_of("m->draw, g, view"), JIX_M_OBJREF_BAD);
  // The arguments are checked before the first slot is called, so a refused draw leaves no
  // half-finished state on the context.
  EXPECT_TRUE(rec_->calls().empty());
  run("obj_destroy, m");
}

// ---- Transforms: the matrices the atoms see and GETCTM ---------------------------------

class GrModelNested : public GrModel {
 protected:
  void SetUp() override {
    GrModel::SetUp();
    run("outer = obj_new('JIXgrModel') & inner = obj_new('JIXgrModel') & a = obj_new('tmatom')");
    // a sits inside inner, b directly under outer. inner is added first, so a draws before b, and
    // the seen matrices come in that order.
    run("b = obj_new('tmatom') & inner->add, a & outer->add, [inner, b]");
    // Written straight into the object's data, so these tests start from the reference matrices
    // and do not depend on ROTATE, SCALE or TRANSLATE.
    std::memcpy(m_of("outer")->transform, kOuter, sizeof kOuter);
    std::memcpy(m_of("inner")->transform, kInner, sizeof kInner);
    // Only a gets a coordinate conversion, each a pair of offset and scale. b keeps the default,
    // so the two atoms show the ranges with and without one.
    run("a->setproperty, XCOORD_CONV=[1.0d, 0.5], YCOORD_CONV=[-0.25d, 2], ZCOORD_CONV=[0d, -1]");
    igGraphicSetXYZRange(hv_of("a"), kARange[0], kARange[1], kARange[2], kARange[3], kARange[4], kARange[5]);
    igGraphicSetXYZRange(hv_of("b"), kBRange[0], kBRange[1], kBRange[2], kBRange[3], kBRange[4], kBRange[5]);
  }
  void TearDown() override {
    // The tree goes first, while the base class still has its destination; destroying outer takes
    // its members along.
    run("obj_destroy, outer");
    GrModel::TearDown();
  }
  // A 4 x 4 result back in stored order.
  static std::vector<double> stored(const char *expression) {
    run((std::string("mm = ") + expression).c_str());
    std::vector<double> out(16);
    // The language's result is the transpose of the stored array, so its element k lands at (k %
    // 4) * 4 + k / 4. Element 3 of the result goes to 12, where the stored form keeps the x
    // translation.
    for (int k = 0; k < 16; k++)
      out[static_cast<size_t>((k % 4) * 4 + k / 4)] = real("mm[" + std::to_string(k) + "]");
    return out;
  }
  static void expect_near(const std::vector<double> &got, const double *want, int n, double tol = 1e-12) {
    // The sizes have to agree before the loop indexes got.
    ASSERT_EQ(got.size(), static_cast<size_t>(n));
    for (int k = 0; k < n; k++) EXPECT_NEAR(got[static_cast<size_t>(k)], want[k], tol) << "element " << k;
  }
};

TEST_F(GrModelNested, GetctmOfModelsAgainstNumpy) {
  expect_near(stored("inner->getctm()"), kCtmInner, 16);
  expect_near(stored("outer->getctm()"), kCtmOuter, 16);
  // With TOP the walk stops below the named model: outer's own matrix is left out and inner's
  // stands alone.
  expect_near(stored("inner->getctm(TOP=outer)"), kInner, 16);
  expect_near(stored("a->getctm()"), kCtmAtomA, 16);
}

TEST_F(GrModelNested, TheMatrixAtEachAtomIsItsCtm) {
  make_destination();
  draw("outer");
  ASSERT_EQ(g_seen_matrices.size(), 2u);
  // The same reference as for a->getctm() above, so drawing and GETCTM must agree on the order in
  // which the nested matrices are multiplied.
  expect_near(g_seen_matrices[0], kCtmAtomA, 16);
  // b draws after inner has popped its matrix, so it sees outer's alone.
  expect_near(g_seen_matrices[1], kOuter, 16);
  // Each model pushes its TRANSFORM as stored.
  ASSERT_EQ(g_spy.matrices.size(), 2u);
  // A tolerance of 0 asks for the very same numbers. There are two multiplications for the two
  // models; the atom with a coordinate conversion adds none.
  expect_near(g_spy.matrices[0], kOuter, 16, 0);
  expect_near(g_spy.matrices[1], kInner, 16, 0);
  EXPECT_EQ(rec_->context()->mm->current->depth, 1);
}

TEST_F(GrModelNested, GetxyzrangeAgainstNumpy) {
  auto ranges = [](const char *call) {
    // The function prints 1 when it found a range. Its three output variables are read back below
    // as minimum and maximum of x, y and z in turn.
    EXPECT_EQ(run((std::string("r = ") + call + " & print, r").c_str()), "           1\n");
    std::vector<double> out;
    for (const char *v : {"x", "y", "z"})
      for (int k = 0; k < 2; k++) out.push_back(real(std::string(v) + "[" + std::to_string(k) + "]"));
    return out;
  };
  expect_near(ranges("inner->getxyzrange(x, y, z)"), kRangeInner, 6);
  expect_near(ranges("outer->getxyzrange(x, y, z)"), kRangeOuter, 6);
  expect_near(ranges("outer->getxyzrange(x, y, z, /NO_TRANSFORM)"), kRangeOuterNoTransform, 6);
  double r[3][2];
  // The same range through the C entry point, with no text in between.
  EXPECT_EQ(JIX_igModelXYZRange(hv_of("outer"), r[0], r[1], r[2], 0, 0), 1);
  // Index k runs through the pairs: k = 3 is r[1][1], the maximum of y.
  for (int k = 0; k < 6; k++) EXPECT_NEAR(r[k / 2][k % 2], kRangeOuter[k], 1e-12) << k;
  // A member whose heap variable is gone contributes nothing.
  run("obj_destroy, b");
  run("r = outer->getxyzrange(x, y, z, /NO_TRANSFORM)");
  // With b gone, only a is left. Its raw minimum is multiplied by the scale in element 1 and moved
  // by the offset in element 0. No model matrix enters, so NO_TRANSFORM leaves out inner's as well
  // as outer's.
  EXPECT_NEAR(real("x[0]"), kARange[0] * kAConv[1] + kAConv[0], 1e-12);
}

// ---- ROTATE, SCALE, TRANSLATE ----------------------------------------------------------------

TEST_F(GrModel, TransformMethodsAgainstNumpy) {
  struct Case {
    const char *call;
    const double *want;
  } cases[] = {
      {"m->rotate, axis, angle", kRotatePost},
      {"m->rotate, axis, angle, /PREMULTIPLY", kRotatePre},
      {"m->scale, s[0], s[1], s[2]", kScalePost},
      {"m->scale, s[0], s[1], s[2], /PREMULTIPLY", kScalePre},
      {"m->translate, t[0], t[1], t[2]", kTranslatePost},
      {"m->translate, t[0], t[1], t[2], /PREMULTIPLY", kTranslatePre},
  };
  run("m = obj_new('JIXgrModel')");
  auto literal = [](const double *v, int n) {
    std::string s = "[";
    for (int k = 0; k < n; k++) {
      char buf[40];
      // Seventeen significant digits carry a double through the text unchanged, and the d at the
      // end makes the constant double precision in the language.
      std::snprintf(buf, sizeof buf, "%.17gd", v[k]);
      s += (k ? ", " : "") + std::string(buf);
    }
    return s + "]";
  };
  // literal makes an array even of one number, so the angle is taken out of it with [0] to become
  // a scalar.
  run(("axis = " + literal(kRotAxis, 3) + " & angle = (" + literal(&kRotAngle, 1) + ")[0]").c_str());
  run(("s = " + literal(kScale, 3) + " & t = " + literal(kTrans, 3)).c_str());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.call);
    // Each call starts from the same matrix again; otherwise the results would pile up and the
    // references would fit the first case alone.
    std::memcpy(m_of("m")->transform, kStart, sizeof kStart);
    run(c.call);
    for (int k = 0; k < 16; k++) EXPECT_NEAR(m_of("m")->transform[k], c.want[k], 1e-12) << k;
  }
  run("m->reset");
  // RESET must bring back the identity exactly, whatever the last transform left behind.
  for (int k = 0; k < 16; k++) EXPECT_EQ(m_of("m")->transform[k], k % 5 == 0 ? 1.0 : 0.0);
  run("obj_destroy, m");
}

TEST_F(GrModel, RefusedTransformArgumentsChangeNothing) {
  run("m = obj_new('JIXgrModel')");
  std::memcpy(m_of("m")->transform, kStart, sizeof kStart);
  struct Case {
    const char *call;
    int code;
  } cases[] = {
      {"m->rotate, [0, 1], 30", JIX_M_GR2_BADROTAXIS},
      {"m->rotate, findgen(1, 3), 30", JIX_M_GR2_BADROTAXIS},
      {"m->rotate, 1, 30", JIX_M_GR2_BADROTAXIS},
      {"m->rotate, [0, 0, 1], !values.d_nan", JIX_M_INVALID_DATA},
      {"m->rotate, [0, !values.f_infinity, 1], 10", JIX_M_INVALID_DATA},
      {"m->rotate, [0, 0, 0], 90", 0},
      {"m->rotate, [0, 0, 1e-4], 90", 0},  // L^2 below 1e-7: no change, no message
      {"m->scale, 1, 0, 1", JIX_M_INVALID_DATA},
      {"m->scale, 1, 1, !values.d_infinity", JIX_M_INVALID_DATA},
      {"m->translate, !values.f_nan, 0, 0", JIX_M_INVALID_DATA},
  };
  // The zero axis and the one of length 1e-4, whose square is 1e-8, expect code 0: they are
  // ignored without a message, while the other calls report one. In both groups the matrix keeps
  // its exact values, so nothing is stored before the arguments have been judged.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(code_of(c.call), c.code);
    for (int k = 0; k < 16; k++) EXPECT_EQ(m_of("m")->transform[k], kStart[k]) << k;
  }
  // -139 is reported, not raised: the statement goes on.
  EXPECT_NE(run("m->scale, 1, 0, 1 & print, 'went on'").find("went on"), std::string::npos);
  run("obj_destroy, m");
}

// ---- ADD -------------------------------------------------------------------------------

TEST_F(GrModel, AddRefusesATextThatAnotherObjectOwns) {
  run("m = obj_new('JIXgrModel') & t = obj_new('JIXgrText') & owner = obj_new('JIXgrModel') & p = "
      "obj_new('tmatom')");
  // Sets the owner directly in the text's data, which puts the text in the state of belonging to
  // another object without building one that really contains it.
  JIX_HVID *sub = jix::gr_tag_field<JIX_HVID>(hv_of("t"), "SUBPARENT");
  ASSERT_NE(sub, nullptr);
  *sub = id_of("owner");
  EXPECT_EQ(code_of("m->add, [p, t]"), JIX_M_GR2_ADDTWOPARENTS);
  // The refusal covers the whole list. p comes first and is acceptable by itself, yet it is not
  // added and gets no parent.
  EXPECT_EQ(number("print, m->count()"), 0);
  EXPECT_EQ(number("p->getproperty, PARENT=q & print, obj_valid(q)"), 0);
  *jix::gr_tag_field<JIX_HVID>(hv_of("t"), "SUBPARENT") = 0;
  // Once the owner is cleared the same call succeeds with both members, so the owner was the sole
  // obstacle.
  EXPECT_EQ(code_of("m->add, [p, t]"), 0);
  EXPECT_EQ(number("print, m->count()"), 2);
  run("obj_destroy, [m, owner]");
}

// ---- The restore fix-up -------------------------------------------------------------------

TEST_F(GrModel, FixUpOfOldRestoredModels) {
  // What an old model lacked: the two descriptors the fix-up registers.
  const char *const kAsked =
      "print, m->queryproperty('ACTIVE_POSITION'), m->queryproperty('RENDER_METHOD'), FORMAT='(2I2)'";
  struct Case {
    JIX_INT version;
    bool registered;  // made with REGISTER_PROPERTIES
    const char *method;
    const char *after;  // what kAsked prints after the method
  } cases[] = {
      {610, true, "m->getproperty, NAME=n", " 1 1\n"},
      {610, true, "m->setproperty, NAME='x'", " 1 1\n"},
      {610, true, "m->draw, dest, view", " 1 1\n"},
      {620, true, "m->getproperty, NAME=n", " 0 0\n"},
      {610, false, "m->getproperty, NAME=n", " 0 0\n"},
      {610, true, "obj_destroy, m", nullptr},  // CLEANUP fixes up without registering
  };
  make_destination();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + c.method);
    run(c.registered ? "m = obj_new('JIXgrModel', CLIP_PLANES=dindgen(4), /REGISTER_PROPERTIES)"
                     : "m = obj_new('JIXgrModel', CLIP_PLANES=dindgen(4))");
    // Takes away the two descriptors that a current model registers at creation, so the object
    // looks like one from before they existed.
    if (c.registered) run("m->unregisterproperty, 'ACTIVE_POSITION' & m->unregisterproperty, 'RENDER_METHOD'");
    JIX_HEAPVAR *hv = hv_of("m");
    jix::gr_model_part(hv)->version = c.version;
    // Remembered now, because in the last case the model is gone by the time its planes are looked
    // up.
    const JIX_HVID planes = jix::gr_model_part(hv)->clip_planes;
    ASSERT_NE(JIX_HeapVarHashFind(planes), nullptr);
    // Together with the stale mark set below, this imitates an object fresh from a restore: its
    // planes have lost the flag and no method has touched it yet.
    JIX_HeapVarHashFind(planes)->flags &= ~static_cast<uint32_t>(JIX_HV_NOAUTO);
    hv->flags |= JIX_HV_STALE;
    EXPECT_EQ(code_of(c.method), 0);
    if (!c.after) {
      // CLEANUP has to release the planes along with the object, even when the object was still
      // waiting for its fix-up.
      EXPECT_EQ(JIX_HeapVarHashFind(planes), nullptr);
      continue;
    }
    hv = hv_of("m");
    EXPECT_FALSE(hv->flags & JIX_HV_STALE);
    // The fix-up applies to the planes for every version in the table, while the registration
    // depends on both the version and the properties having been registered at all: 610 gets the
    // two descriptors, 620 and the unregistered 610 do not.
    EXPECT_TRUE(JIX_HeapVarHashFind(planes)->flags & JIX_HV_NOAUTO);
    EXPECT_EQ(run(kAsked), c.after);
    if (std::string(c.after) == " 1 1\n") {
      // Registered as the old versions did: shown, sensitive, not advanced.
      EXPECT_EQ(run("m->getpropertyattribute, 'RENDER_METHOD', TYPE=ty, HIDE=h, SENSITIVE=s, ADVANCED_ONLY=a, "
                    "ENUMLIST=e & print, ty, h, s, a, ' ', strjoin(e, ','), FORMAT='(4I2, 2A)'"),
                " 9 0 1 0 All,Active\n");
      EXPECT_EQ(run("m->getpropertyattribute, 'ACTIVE_POSITION', TYPE=ty, NAME=n & print, ty, ' ', n"),
                "       2 Active Position\n");
    }
    run("obj_destroy, m");
  }
}

TEST_F(GrModel, SaveAndRestoreOfNestedModelsDrawsAsBefore) {
  make_destination();
  run("outer = obj_new('JIXgrModel', CLIP_PLANES=[0, 0, 1, 1d], /SELECT_TARGET, DEPTH_TEST_FUNCTION=3)");
  run("inner = obj_new('JIXgrModel', RENDER_METHOD=1, ACTIVE_POSITION=1, LIGHTING=0)");
  // inner shows only its member 1, an atom. The empty model at position 2 is saved with the rest
  // but does not draw, so two matrices are expected below.
  run("inner->add, [obj_new('tmatom'), obj_new('tmatom'), obj_new('JIXgrModel')] & outer->add, inner");
  run("outer->translate, 1, 2, 3 & inner->scale, 2, 2, 2");
  // The reference sequence. It is drawn before saving, so the saved tree is also one whose HIDE
  // values have already been changed and put back once.
  const Names before = draw("outer");
  const std::vector<JIX_LONG> shades = g_spy.shades;
  // The process number in the name keeps test runs at the same time from writing to each other's
  // file.
  const std::string f =
      (std::filesystem::temp_directory_path() / ("jix_model_" + std::to_string(::getpid()) + ".sav")).string();
  // The tree is destroyed and the variable set to 0 before the restore, so what is drawn
  // afterwards can come only from the file.
  run(("save, outer, FILENAME='" + f + "' & obj_destroy, outer & outer = 0 & restore, '" + f + "'").c_str());
  std::filesystem::remove(f);
  // The spies add to their vectors from draw to draw, so the first draw's entries have to go
  // before the second can be compared.
  g_spy.shades.clear();
  g_spy.matrices.clear();
  EXPECT_EQ(draw("outer"), before);
  EXPECT_EQ(g_spy.shades, shades);
  ASSERT_EQ(g_spy.matrices.size(), 2u);
  // The names alone do not show values. Element 12 is the x translation of 1 that outer got, and
  // element 0 the x scale of 2 that inner got, so both matrices survived the file.
  EXPECT_EQ(g_spy.matrices[0][12], 1.0);
  EXPECT_EQ(g_spy.matrices[1][0], 2.0);
  JIX_HEAPVAR *outer = hv_of("outer");
  // The draw was the first method called on the restored object, and it has done the fix-up.
  EXPECT_FALSE(outer->flags & JIX_HV_STALE);
  EXPECT_TRUE(JIX_HeapVarHashFind(jix::gr_model_part(outer)->clip_planes)->flags & JIX_HV_NOAUTO);
  // The inner model's HIDE juggling left its members as they were.
  EXPECT_EQ(run("c = outer->get() & k = c->get(/ALL) & for i = 0, 2 do begin & k[i]->getproperty, HIDE=h & "
                "print, h, FORMAT='(I0)' & endfor"),
            "0\n0\n0\n");
  EXPECT_EQ(run("outer->getproperty, CLIP_PLANES=cp & print, cp"),
            "       0.0000000       0.0000000       1.0000000       1.0000000\n");
  run("obj_destroy, outer");
}

// ---- Heap variables ---------------------------------------------------------------------------

TEST_F(GrModel, DestroyOfATreeLeavesNoHeapVariable) {
  // The count is taken before the first object exists, and this test makes no destination, so
  // everything above it belongs to the tree.
  const JIX_MEMINT start = JIX_HeapVarNum();
  run("outer = obj_new('JIXgrModel', CLIP_PLANES=dindgen(8), /REGISTER_PROPERTIES, NAME='top')");
  run("inner = obj_new('JIXgrModel', CLIP_PLANES=dindgen(4), /REGISTER_PROPERTIES)");
  run("a = obj_new('tmatom', COLOR=[1, 2, 3], CLIP_PLANES=dindgen(4)) & inner->add, a & outer->add, inner");
  // Replacing the planes, taking them away and giving them again each touch the heap variable
  // behind the property. One that was dropped but not released would show in the final count.
  run("outer->setproperty, CLIP_PLANES=dindgen(12) & inner->setproperty, CLIP_PLANES=0");
  run("inner->setproperty, CLIP_PLANES=findgen(4, 3)");
  run("outer->getproperty, ALL=all, CLIP_PLANES=cp, TRANSFORM=tr & r = outer->getxyzrange(x, y, z, /DATA)");
  run("outer->rotate, [1, 1, 0], 20 & t = inner->getctm()");
  // Makes sure the count does rise with the tree; without it the comparison at the end would prove
  // little.
  EXPECT_GT(JIX_HeapVarNum(), start);
  // The structure returned by ALL is dropped first, so that nothing it refers to is counted
  // against the tree.
  run("all = 0 & obj_destroy, outer");
  EXPECT_EQ(JIX_HeapVarNum(), start);
  // An INIT that refuses a value makes nothing.
  EXPECT_EQ(code_of("bad = obj_new('JIXgrModel', CLIP_PLANES=dindgen(4), LIGHTING=3)"), JIX_M_KEYWORD_BADVAL);
  // The valid planes are passed along with the bad LIGHTING on purpose: whatever was made for them
  // or for the object must be released when the creation fails.
  EXPECT_EQ(JIX_HeapVarNum(), start);
}

}  // namespace
