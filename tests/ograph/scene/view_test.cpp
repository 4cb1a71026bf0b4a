// The view: its instance layout, viewport, volume and projection against
// numpy (defaults, perspective, units, partial and off-centre viewports), the
// slot sequence of DRAW on a recording table (state reset, projection, erase,
// model-view start, light and main pass), transparent, selecting, tiled and
// double-precision views, views off the destination, and picking measured
// against drawing for an eye off the centre.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ograph/scene/gscene.hpp"
#include "ograph/scene/model.hpp"
#include "ograph/scene/view.hpp"
#include "ograph/scene/viewgroup.hpp"
#include "runtime/containers/container.hpp"
#include "ograph/scene/view_sequences.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

#include "view_reference.inc"

using Names = std::vector<std::string>;

// The class adds no members to the polygon it inherits from. What sets it apart is the DRAWSELF
// row registered in g_rows, so an atom's own drawing is replaced by code that can look at the
// context.
const char *kClasses = R"(
pro tvatom__define
  s = {tvatom, inherits JIXgrPolygon}
end
)";

// What the atom's DRAWSELF saw of the context and its table.
struct Seen {
  // The context's flag word at the moment the atom draws. Flags such as the light pass or the soft
  // matrix are cleared again by the end of the draw, so a test could not read them afterwards.
  JIX_ULONG flags = 0;
  bool default_matrix_slots = false;
  std::vector<double> model_view;
};
// One entry per DRAWSELF call, in drawing order. SetUp empties it but draw() does not, so a test
// that draws twice and counts entries has to clear it in between.
std::vector<Seen> g_seen;

// DRAWSELF of the test atom: logs through PushName and notes the context.
void tv_drawself(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = jix::self_of(argv[0]);
  ASSERT_GE(argc, 2);
  JIX_HEAPVAR *dest = JIX_ObjValidate(argv[1]->value.hvid, MSG_LONGJMP);
  // The destination's dev field holds the address of the drawing context as an integer, hence the
  // double cast back to a pointer.
  auto *ctx = reinterpret_cast<JIX_DS_CONTEXT *>(static_cast<uintptr_t>(jix::gr_srcdest_data(dest)->dev));
  // This call is what puts "PushName" into the recorded sequence, so its presence there shows that
  // an atom was reached and in which pass.
  ctx->table->PushName(ctx, static_cast<JIX_LONG>(self->hvid));
  JIX_DS_TABLE *t = ctx->table;
  Seen s;
  s.flags = ctx->flags;
  // Compares the table's current function pointers with the library defaults while the draw is
  // running. It is true only if all five matrix slots hold the defaults, so a partial swap counts
  // as none.
  s.default_matrix_slots = t->MultMatrix == JIX_DSMultMatrix && t->PushMatrix == JIX_DSPushMatrix &&
                           t->PopMatrix == JIX_DSPopMatrix && t->BeginModelView == JIX_DSBeginModelView &&
                           t->EndModelView == JIX_DSEndModelView;
  // The 16 numbers are copied because the top of the stack changes as soon as the models pop their
  // matrices.
  const double *top = ctx->mm->model_view.top->matrix;
  s.model_view.assign(top, top + 16);
  g_seen.push_back(s);
}

// DRAWSELF takes self and the destination as its two required arguments, and a third is accepted.
JIX_SYSFUN_DEF2 g_rows[] = {
    {reinterpret_cast<JIX_SYSRTN_GENERIC>(tv_drawself), const_cast<char *>("TVATOM::DRAWSELF"), 2, 3, 0, nullptr},
};

// Spies on slots whose arguments the recording keeps only as pointers.
struct Spy {
  // The slots that were in the table before the spies went in. Each spy forwards to its saved
  // slot, so the recording still logs the call and slot sequences stay unchanged.
  JIX_DS_SetViewport_FN set_viewport = nullptr;
  JIX_DS_Erase_FN erase = nullptr;
  JIX_DS_MultMatrix_FN mult = nullptr;
  // One entry per call, copied by value, since the arrays behind the slot arguments need not
  // outlive the call.
  std::vector<std::vector<float>> viewports;
  std::vector<std::vector<JIX_LONG>> erased;
  std::vector<std::vector<double>> matrices;
};
// A global, because table slots are plain function pointers and leave a spy no place for its own
// state. It therefore serves one destination at a time.
Spy g_spy;

// Copies the rectangle as x, y, width and height, then passes the call on.
void spy_viewport(JIX_DS_CONTEXT *ctx, const float *r) {
  g_spy.viewports.emplace_back(r, r + 4);
  g_spy.set_viewport(ctx, r);
}
void spy_erase(JIX_DS_CONTEXT *ctx, const JIX_LONG *r, int clear) {
  g_spy.erased.emplace_back(r, r + 4);
  g_spy.erase(ctx, r, clear);
}
// Sees a multiplication only while this spy is in the table. A double-precision view swaps the
// slot for the default, so nothing is noted during its draw.
void spy_mult(JIX_DS_CONTEXT *ctx, const double *m) {
  g_spy.matrices.emplace_back(m, m + 16);
  g_spy.mult(ctx, m);
}

// Gives each test a fresh 640 by 512 recording destination with the three spies in its table.
// Tests change context flags and destination fields by hand, and those changes go away with the
// destination in TearDown.
class GrView : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    jixtest::compile_text_once(kClasses);
    // The routine table belongs to the whole process, so the row is added once and not for each
    // test. A failed attempt leaves the flag false and the assertion stops the test.
    static bool added = false;
    if (!added) added = JIX_SysRtnAdd(g_rows, 0, 1) != 0;
    ASSERT_TRUE(added);
    g_seen.clear();
    dest_ = std::make_unique<jixtest::RecordingDestination>("dest", 640.0f, 512.0f);
    JIX_DS_TABLE *t = dest_->rec().table();
    // The reset has to come before the slots are saved, or it would wipe the saved pointers, and
    // the saving before the spies are installed, or each spy would forward to itself without end.
    g_spy = Spy{};
    g_spy.set_viewport = t->SetViewport;
    g_spy.erase = t->Erase;
    g_spy.mult = t->MultMatrix;
    t->SetViewport = spy_viewport;
    t->Erase = spy_erase;
    t->MultMatrix = spy_mult;
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the destination was built on top of the base fixture and goes
    // first.
    dest_.reset();
    StatementTest::TearDown();
  }

  // The pointer leads into the object's instance data, so it shows the effect of later statements
  // but must not be used once the object is destroyed.
  static jix::GrViewView *v_of(const char *var) { return jix::gr_view_part(hv_of(var)); }

  JIX_DS_CONTEXT *ctx() { return dest_->context(); }
  jixtest::DsRecording &rec() { return dest_->rec(); }
  // Starts from an empty recording and empty spies, so index 0 in them means the first call of
  // this draw. The context is not reset: flags set by a test stay in force.
  Names draw(const char *what) {
    rec().clear();
    g_spy.viewports.clear();
    g_spy.erased.clear();
    g_spy.matrices.clear();
    run((std::string(what) + "->draw, dest").c_str());
    return rec().names();
  }
  // Returns the earliest call of that slot, or null if there was none. The pointer leads into the
  // recording, so read it before the next draw clears the calls.
  const jixtest::DsCall *first(const char *name) const {
    for (const jixtest::DsCall &c : dest_->rec().calls())
      if (std::string(c.name) == name) return &c;
    return nullptr;
  }

  std::unique_ptr<jixtest::RecordingDestination> dest_;
};

using jixtest::join;
using jixtest::kViewEnd;
using jixtest::kViewStart;

// A default model with one atom: the light pass skips the atom and the
// model's own drawing, the main pass draws both.
const Names kModelLightPass = {"PushMatrix", "MultMatrix", "PopMatrix"};
// The shade range is read and set before the atom and set again after it. SetColor and
// SetAlphaChannel come ahead of the atom's DRAWSELF, which adds PushName.
const Names kModelMainPass = {"PushMatrix",      "MultMatrix", "GetShadeRange", "SetShadeRange", "SetColor",
                              "SetAlphaChannel", "PushName",   "SetShadeRange", "PopMatrix"};

// The tolerance is absolute near zero and relative for large values: about 1e-9 for a wanted 0,
// about 6.4e-7 for a wanted 640.
void expect_near_all(const double *got, const double *want, int n, const std::string &what) {
  for (int k = 0; k < n; k++)
    EXPECT_NEAR(got[k], want[k], 1e-9 * (1.0 + std::fabs(want[k]))) << what << " element " << k;
}

// ---- Layout ------------------------------------------------------------------------

TEST_F(GrView, TheViewsMatchTheClassLayouts) {
  run("v = obj_new('JIXgrView') & s = obj_new('JIXgrScene') & g = obj_new('JIXgrViewGroup')");
  // Measures a tag from the class's own TOP tag, because the instance starts with the inherited
  // parts while the C struct covers this class's part alone. A mismatch would make the C code read
  // the wrong fields.
  auto offset = [](JIX_HEAPVAR *hv, const char *top, const char *tag) {
    JIX_STRUCT_DEF *sdef = hv->var.value.s.sdef;
    return static_cast<size_t>(JIX_StructTagInfoByName(sdef, tag, MSG_LONGJMP, nullptr) -
                               JIX_StructTagInfoByName(sdef, top, MSG_LONGJMP, nullptr));
  };
  const struct {
    const char *tag;
    size_t offset;
  } view_tags[] = {{"VIEWFLAGS", offsetof(JIX_GR_VIEW_DATA, viewflags)},
                   {"COLOR", offsetof(JIX_GR_VIEW_DATA, color)},
                   {"DEPTH_CUE", offsetof(JIX_GR_VIEW_DATA, depth_cue)},
                   {"PRECISION", offsetof(JIX_GR_VIEW_DATA, precision)},
                   {"EYE", offsetof(JIX_GR_VIEW_DATA, eye)},
                   {"OBLIQUE", offsetof(JIX_GR_VIEW_DATA, oblique)},
                   {"UNITS", offsetof(JIX_GR_VIEW_DATA, units)},
                   {"VIEW", offsetof(JIX_GR_VIEW_DATA, view)},
                   {"ZCLIP", offsetof(JIX_GR_VIEW_DATA, zclip)},
                   {"JIXGRVIEW_BOTTOM", offsetof(JIX_GR_VIEW_DATA, bottom)}};
  for (const auto &t : view_tags) EXPECT_EQ(offset(hv_of("v"), "JIXGRVIEW_TOP", t.tag), t.offset) << t.tag;
  EXPECT_EQ(offset(hv_of("s"), "JIXGRSCENE_TOP", "COLOR"), offsetof(jix::GrSceneView, color));
  EXPECT_EQ(offset(hv_of("s"), "JIXGRSCENE_TOP", "TRANSPARENT"), offsetof(jix::GrSceneView, transparent));
  EXPECT_EQ(offset(hv_of("s"), "JIXGRSCENE_TOP", "JIXGRSCENE_BOTTOM"), offsetof(jix::GrSceneView, bottom));
  EXPECT_EQ(offset(hv_of("g"), "JIXGRVIEWGROUP_TOP", "JIXGRVIEWGROUP_BOTTOM"),
            offsetof(jix::GrViewGroupView, bottom));

  const JIX_GR_VIEW_DATA *v = v_of("v");
  EXPECT_EQ(v->version, 851);
  EXPECT_EQ(v->eye[2], 4.0);
  EXPECT_EQ(v->projection, 1);
  EXPECT_EQ(v->zclip[0], 1.0);
  EXPECT_EQ(v->zclip[1], -1.0);
  const double view[4] = {-1, -1, 2, 2};
  EXPECT_EQ(std::memcmp(v->view, view, sizeof view), 0);
  // The colour field holds the identifier of a heap variable, not a colour value, so nonzero means
  // that INIT made one.
  EXPECT_NE(v->color, 0u);
  EXPECT_EQ(jix::gr_scene_part(hv_of("s"))->version, 851);
  EXPECT_NE(jix::gr_scene_part(hv_of("s"))->color, 0u);
  EXPECT_EQ(jix::gr_viewgroup_part(hv_of("g"))->version, 851);
  run("obj_destroy, [v, s, g]");
}

// ---- Viewport, volume and projection ---------------------------------------------------

TEST_F(GrView, ViewportVolumeAndProjectionAgainstNumpy) {
  for (const ViewCase &c : kViewCases) {
    SCOPED_TRACE(c.name);
    // The comma is added only when the case has properties, as an empty list would otherwise leave
    // a stray comma in the statement.
    run((std::string("v = obj_new('JIXgrView'") + (c.properties[0] ? ", " : "") + c.properties + ")").c_str());
    JIX_GR_VIEW_DATA *v = v_of("v");
    JIX_GR_SRCDEST_DATA *sd = dest_->data();
    JIX_igViewNormalize(v);
    expect_near_all(v->eye, c.eye, 3, "eye");
    float vp[4];
    JIX_igViewGetViewport(v, sd, vp, 1);
    // The viewport is computed in float but compared at 1e-9, so a new case needs a rectangle that
    // float holds exactly. A reference of 0.1 would fail: as a float it is off by about 1.5e-9,
    // against a tolerance of 1.1e-9.
    double got[16];
    for (int k = 0; k < 4; k++) got[k] = vp[k];
    expect_near_all(got, c.viewport, 4, "viewport");
    JIX_igViewGetViewport(v, sd, vp, 0);  // the same outside tiled rendering
    for (int k = 0; k < 4; k++) EXPECT_EQ(vp[k], static_cast<float>(c.viewport[k]));
    // With full 0 the volume belongs to the part that is drawn, with 1 to the whole viewport,
    // including what hangs over the destination's edge.
    for (int full = 0; full < 2; full++) {
      JIX_igViewGetVolume(v, sd, &got[0], &got[1], &got[2], &got[3], &got[4], &got[5], full);
      expect_near_all(got, full ? c.volume_full : c.volume_drawn, 6, full ? "whole volume" : "drawn volume");
    }
    JIX_igViewGetProjMat(v, sd, got, 1);
    expect_near_all(got, c.projection_full, 16, "projection");

    // Drawing uses the same numbers.
    draw("v");
    ASSERT_EQ(g_spy.viewports.size(), 1u);
    for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(g_spy.viewports[0][static_cast<size_t>(k)], c.drawn[k]) << k;
    ASSERT_EQ(g_spy.erased.size(), 1u);
    // The erase rectangle is the drawn viewport in whole pixels, with fractions cut off by the
    // cast.
    for (int k = 0; k < 4; k++)
      EXPECT_EQ(g_spy.erased[0][static_cast<size_t>(k)], static_cast<JIX_LONG>(c.drawn[k])) << k;
    // Projection 2 is the perspective one and goes to SetFrustum; the other cases go to SetOrtho.
    const jixtest::DsCall *proj = first(v->projection == 2 ? "SetFrustum" : "SetOrtho");
    ASSERT_NE(proj, nullptr);
    // Left, right, top, bottom, near, far.
    const double order[6] = {c.volume_drawn[0], c.volume_drawn[1], c.volume_drawn[3],
                             c.volume_drawn[2], c.volume_drawn[4], c.volume_drawn[5]};
    // The volume comes as left, right, bottom, top, but the slot takes top before bottom, so
    // elements 3 and 2 change places in the wanted order.
    expect_near_all(proj->args.data(), order, 6, "projection slot");
    ASSERT_FALSE(g_spy.matrices.empty());
    // The view multiplies its eye translation in before any model is drawn, so it is the first
    // matrix the spy saw.
    expect_near_all(g_spy.matrices[0].data(), c.eye_translation, 16, "eye translation");
    run("obj_destroy, v");
  }
}

// The Decision for an eye placed off the centre: a point lands on the same
// device pixel whether it is projected with the drawn volume into the drawn
// rectangle or with the whole volume (picking, GETCTM) into the whole viewport.
TEST_F(GrView, PickingAgreesWithDrawingForAnEyeOffTheCentre) {
  // Both views overhang the 640 by 512 destination. The first spans x -100 to 200 and y 412 to
  // 612, so 200 by 100 of its 300 by 200 pixels are on it, and the drawn and whole rectangles
  // differ.
  for (const char *props : {"CENTER=[0.5, -0.25], LOCATION=[-100, 412], DIMENSIONS=[300, 200], PROJECTION=2, EYE=6, "
                            "ZCLIP=[2, -3], VIEWPLANE_RECT=[0, 0, 4, 2]",
                            "CENTER=[-0.75, 0.5], LOCATION=[500, -60], DIMENSIONS=[400, 300]"}) {
    SCOPED_TRACE(props);
    run((std::string("v = obj_new('JIXgrView', ") + props + ")").c_str());
    JIX_GR_VIEW_DATA *v = v_of("v");
    JIX_GR_SRCDEST_DATA *sd = dest_->data();
    JIX_igViewNormalize(v);
    double whole[16], drawn[16];
    JIX_igViewGetProjMat(v, sd, whole, 1);
    JIX_igViewGetProjMat(v, sd, drawn, 0);
    float vp[4];
    JIX_igViewGetViewport(v, sd, vp, 1);
    draw("v");
    ASSERT_EQ(g_spy.viewports.size(), 1u);
    const std::vector<float> d = g_spy.viewports[0];
    // Points in eye coordinates inside the drawn part of the volume.
    const double points[][3] = {{0.3, 0.2, -4.0}, {0.9, -0.1, -5.5}, {0.1, 0.4, -3.0}, {-0.5, 0.6, -2.0}};
    for (const auto &p : points) {
      double a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
      // Multiplies the point, as a row vector with w = 1, by both matrices, which hold their rows
      // one after the other.
      for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) {
          const double pi = i < 3 ? p[i] : 1.0;
          a[j] += pi * whole[4 * i + j];
          b[j] += pi * drawn[4 * i + j];
        }
      // Divides by w and maps -1..1 onto the rectangle. A projected x of 0 in a viewport at -100
      // with width 300 gives -100 + 0.5 * 300 = 50.
      const double x_pick = vp[0] + (a[0] / a[3] + 1) / 2 * vp[2], y_pick = vp[1] + (a[1] / a[3] + 1) / 2 * vp[3];
      const double x_draw = d[0] + (b[0] / b[3] + 1) / 2 * d[2], y_draw = d[1] + (b[1] / b[3] + 1) / 2 * d[3];
      // A thousandth of a pixel leaves room for the rectangles being float while the matrices are
      // double.
      EXPECT_NEAR(x_draw, x_pick, 1e-3);
      EXPECT_NEAR(y_draw, y_pick, 1e-3);
    }
    run("obj_destroy, v");
  }
}

// ---- DRAW --------------------------------------------------------------------------------

TEST_F(GrView, DrawSlotSequenceAndState) {
  run("v = obj_new('JIXgrView') & m = obj_new('JIXgrModel') & a = obj_new('tvatom')");
  run("m->add, a & v->add, m");
  // Distinct values for the two qualities, so that a mix-up of the slots would show.
  dest_->data()->quality = 1;
  dest_->data()->line_quality = 2;
  EXPECT_EQ(draw("v"), join({kViewStart, kModelLightPass, kModelMainPass, kViewEnd}));
  EXPECT_EQ(first("SetQuality")->args, (std::vector<double>{1}));
  EXPECT_EQ(first("SetLineQuality")->args, (std::vector<double>{2}));
  // The recording keeps arguments as doubles, so the 32-bit colour word is converted before the
  // comparison.
  EXPECT_EQ(first("SetColor")->args, (std::vector<double>{static_cast<double>(0xFFFFFFFFu), 0}));
  EXPECT_EQ(first("SetDepthTest")->args, (std::vector<double>{1}));
  EXPECT_EQ(first("SetDepthWrite")->args, (std::vector<double>{1}));
  EXPECT_EQ(first("SetDepthFunction")->args, (std::vector<double>{2}));
  EXPECT_EQ(first("SetLighting")->args, (std::vector<double>{0, 0}));
  EXPECT_EQ(first("SetDepthCue")->args, (std::vector<double>{4, 4, static_cast<double>(0xFFFFFFFFu)}));
  EXPECT_EQ(first("Erase")->args, (std::vector<double>{1}));
  EXPECT_EQ(first("BeginModelView")->ptrs[0], static_cast<const void *>(dest_->data()));
  // The light pass ran with flag 0x20, the atom drew in the main pass only.
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_FALSE(g_seen[0].flags & JIX_DS_CTX_F_LIGHT_PASS);
  EXPECT_TRUE(g_seen[0].flags & JIX_DS_CTX_F_PROJECTION);
  EXPECT_FALSE(ctx()->flags & JIX_DS_CTX_F_LIGHT_PASS);
  // The counter is back at 0 after the draw.
  EXPECT_EQ(ctx()->view_counter, 0);
  // The full opening angle: twice the arctangent of half the view plane's extent over the eye
  // distance, here 2 * atan(1 / 4), about 0.49 radians.
  EXPECT_FLOAT_EQ(ctx()->view_angle, static_cast<float>(2 * std::atan(2.0 / 2 / 4)));
  EXPECT_EQ(ctx()->eye[2], 4.0);
  EXPECT_EQ(ctx()->view_plane_rect[2], 2.0);

  // Depth cueing with the view's colour, and off on a colour-index destination.
  run("v->setproperty, DEPTH_CUE=[1, -2], COLOR=[10, 20, 30]");
  draw("v");
  // Both cue values are offset by the eye at 4: 4 + 1 = 5 and 4 - 2 = 2. The colour word has red
  // in its lowest byte and 0xFF on top: 10, 20, 30 become 0A, 14, 1E.
  EXPECT_EQ(first("SetDepthCue")->args, (std::vector<double>{5, 2, static_cast<double>(0xFF1E140Au)}));
  dest_->data()->colormodel = 1;
  draw("v");
  EXPECT_EQ(first("SetDepthCue")->args, (std::vector<double>{0, 0, 0}));
  dest_->data()->colormodel = 0;

  // A transparent view erases nothing; a hidden model is not drawn.
  run("v->setproperty, /TRANSPARENT & m->setproperty, /HIDE");
  // The shared list is constant, so the test edits a copy. The hidden model adds nothing in either
  // pass, which leaves the view's start and end next to each other.
  Names without_erase = kViewStart;
  without_erase.erase(std::find(without_erase.begin(), without_erase.end(), "Erase"));
  EXPECT_EQ(draw("v"), join({without_erase, kViewEnd}));
  run("obj_destroy, v");
}

TEST_F(GrView, PerspectiveViewsUseTheFrustum) {
  run("v = obj_new('JIXgrView', PROJECTION=2)");
  // Only the projection slot differs from the default view, and it keeps its place in the
  // sequence. A view without members still runs its whole start and end.
  Names expected = join({kViewStart, kViewEnd});
  *std::find(expected.begin(), expected.end(), "SetOrtho") = "SetFrustum";
  EXPECT_EQ(draw("v"), expected);
  run("obj_destroy, v");
}

TEST_F(GrView, SelectionSkipsTheLightPassAndPicksBeforeTheProjection) {
  run("v = obj_new('JIXgrView') & m = obj_new('JIXgrModel') & a = obj_new('tvatom') & m->add, a & v->add, m");
  // Selection mode is switched on directly in the context and has to be switched off by hand
  // below, as drawing leaves the flag alone.
  ctx()->flags |= JIX_DS_CTX_F_SELECT;
  Names expected = join({kViewStart, kModelMainPass, kViewEnd});
  // insert places the name in front of SetOrtho: the pick matrix has to be in effect before the
  // projection is multiplied onto it. The erase stays in the expected list.
  expected.insert(std::find(expected.begin(), expected.end(), "SetOrtho"), "SetPickMatrix");
  EXPECT_EQ(draw("v"), expected);
  // The slot gets the address of the context's own pick box, so the pointers themselves are
  // compared.
  EXPECT_EQ(first("SetPickMatrix")->ptrs[0], static_cast<const void *>(ctx()->pick_box));
  ctx()->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_SELECT);
  run("obj_destroy, v");
}

TEST_F(GrView, DoubleViewsSwapTheFiveMatrixSlotsAndRestoreThem) {
  run("v = obj_new('JIXgrView', /DOUBLE) & m = obj_new('JIXgrModel') & a = obj_new('tvatom') & m->add, a & v->add, "
      "m");
  JIX_DS_TABLE *t = rec().table();
  // Taken before the draw, so these are the recording's or the spy's functions, which the view has
  // to put back when it is done.
  const auto mult = t->MultMatrix;
  const auto push = t->PushMatrix;
  const auto begin = t->BeginModelView;
  // The five slots run as the defaults, unrecorded; the rest is as always.
  const Names swapped = {"BeginModelView", "EndModelView", "MultMatrix", "PushMatrix", "PopMatrix"};
  Names expected;
  for (const Names &part : {kViewStart, kModelLightPass, kModelMainPass, kViewEnd})
    for (const std::string &n : part)
      if (std::find(swapped.begin(), swapped.end(), n) == swapped.end()) expected.push_back(n);
  EXPECT_EQ(draw("v"), expected);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_TRUE(g_seen[0].default_matrix_slots);
  EXPECT_TRUE(g_seen[0].flags & JIX_DS_CTX_F_SOFT_MATRIX);
  // The matrix manager holds the eye translation at the atom.
  EXPECT_EQ(g_seen[0].model_view[14], -4.0);
  EXPECT_EQ(t->MultMatrix, mult);
  EXPECT_EQ(t->PushMatrix, push);
  EXPECT_EQ(t->BeginModelView, begin);
  EXPECT_FALSE(ctx()->flags & JIX_DS_CTX_F_SOFT_MATRIX);
  // A single-precision view keeps the driver's slots.
  run("v->setproperty, DOUBLE=0");
  // Without this the entry of the first draw would remain and the size check below would find two.
  g_seen.clear();
  draw("v");
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_FALSE(g_seen[0].default_matrix_slots);
  EXPECT_FALSE(g_seen[0].flags & JIX_DS_CTX_F_SOFT_MATRIX);
  run("obj_destroy, v");
}

TEST_F(GrView, ViewsOffTheDestinationMakeNoCall) {
  // Each view lies wholly outside by a little: 641 is past the width of 640, -101 + 100 ends at
  // -1, -100.5 + 100 at -0.5. The model is there so that a draw that failed to stop early would
  // show more calls.
  for (const char *props :
       {"LOCATION=[641, 0], DIMENSIONS=[100, 100]", "LOCATION=[0, 513], DIMENSIONS=[100, 100]",
        "LOCATION=[-101, 0], DIMENSIONS=[100, 100]", "LOCATION=[0, -100.5], DIMENSIONS=[100, 100]",
        "UNITS=3, LOCATION=[1.01, 0], DIMENSIONS=[0.5, 0.5]"}) {
    SCOPED_TRACE(props);
    run((std::string("v = obj_new('JIXgrView', ") + props + ") & m = obj_new('JIXgrModel') & v->add, m").c_str());
    EXPECT_EQ(draw("v"), Names{});
    EXPECT_EQ(ctx()->view_counter, 0);
    run("obj_destroy, v");
  }
  // A view that only touches an edge has nothing to show: no call, and no
  // error from a volume without width.
  for (const char *props : {"LOCATION=[-100, 0], DIMENSIONS=[100, 100]", "LOCATION=[640, 0], DIMENSIONS=[100, 100]",
                            "LOCATION=[0, 512], DIMENSIONS=[100, 100]"}) {
    SCOPED_TRACE(props);
    run((std::string("v = obj_new('JIXgrView', ") + props + ")").c_str());
    // This loop goes through code_of to get the error code, not through draw(), so it has to clear
    // the recording itself.
    rec().clear();
    EXPECT_EQ(code_of("v->draw, dest"), 0);
    EXPECT_EQ(rec().names(), Names{});
    run("obj_destroy, v");
  }
  // One pixel in still draws.
  run("v = obj_new('JIXgrView', LOCATION=[-99, 0], DIMENSIONS=[100, 100])");
  EXPECT_EQ(draw("v"), join({kViewStart, kViewEnd}));
  run("obj_destroy, v");
}

TEST_F(GrView, TiledRenderingDrawsTheTilePart) {
  run("v = obj_new('JIXgrView', LOCATION=[300, 200], DIMENSIONS=[100, 100])");
  ctx()->flags |= JIX_DS_CTX_F_TILED;
  // The tile as x, y, width and height: it spans x 320 to 640 and y 256 to 512.
  const float tile[4] = {320, 256, 320, 256};
  std::memcpy(ctx()->tile_rect, tile, sizeof tile);
  struct Case {
    JIX_ULONG origin;
    float drawn[4];
  } cases[] = {{0, {0, 0, 80, 44}}, {1, {320, 256, 80, 44}}};
  // The view spans 300 to 400 and 200 to 300, so 400 - 320 = 80 by 300 - 256 = 44 pixels fall in
  // the tile. With origin 0 the rectangle is placed relative to the tile, with 1 in destination
  // coordinates.
  for (const Case &c : cases) {
    ctx()->tile_origin[1] = c.origin;
    EXPECT_EQ(draw("v"), join({kViewStart, kViewEnd}));
    ASSERT_EQ(g_spy.viewports.size(), 1u);
    for (int k = 0; k < 4; k++) EXPECT_EQ(g_spy.viewports[0][static_cast<size_t>(k)], c.drawn[k]);
    // The volume is the tile's part of the viewport: x from 20/100, y from 56/100.
    const double want[6] = {-0.6, 1.0, 1.0, 0.12, 3.0, 5.0};
    // In slot order: left -1 + 2 * 0.20 = -0.6, bottom -1 + 2 * 0.56 = 0.12, right and top stay at
    // 1. Near and far are the eye distance 4 minus the clip planes 1 and -1, so 3 and 5.
    expect_near_all(first("SetOrtho")->args.data(), want, 6, "ortho");
  }
  // A view away from the tile makes no call.
  run("v->setproperty, LOCATION=[0, 0], DIMENSIONS=[100, 100]");
  EXPECT_EQ(draw("v"), Names{});
  ctx()->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_TILED);
  run("obj_destroy, v");
}

TEST_F(GrView, DrawNeedsADestination) {
  run("v = obj_new('JIXgrView') & m = obj_new('JIXgrModel')");
  // An object of another class, a plain number and a null object all end in the same error code.
  for (const char *arg : {"m", "5", "obj_new()"}) {
    SCOPED_TRACE(arg);
    EXPECT_EQ(code_of((std::string("v->draw, ") + arg).c_str()), JIX_M_NOTCLASS);
  }
  run("obj_destroy, [v, m]");
}

}  // namespace
