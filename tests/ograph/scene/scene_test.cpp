// The scene and the view group: the scene's erase decision (covering opaque
// view, two halves, transparent view, TRANSPARENT scene, hidden covering
// view, restored instance, tiles), the scene's DRAW on a recording table, the
// view group drawing its views only (also past a view that fails), and the
// covering rectangle of the views.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ograph/scene/gscene.hpp"
#include "ograph/scene/view.hpp"
#include "ograph/scene/viewgroup.hpp"
#include "runtime/containers/container.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

using Names = std::vector<std::string>;

const char *kClasses = R"(
pro tsfailview::draw, dest
  message, 'view failed'
end
pro tsfailview__define
  s = {tsfailview, inherits JIXgrView}
end
)";

struct EraseSpy {
  JIX_DS_Erase_FN erase = nullptr;
  std::vector<std::vector<JIX_LONG>> rects;
  std::vector<int> clears;
};
EraseSpy g_erase;

void spy_erase(JIX_DS_CONTEXT *ctx, const JIX_LONG *r, int clear) {
  g_erase.rects.emplace_back(r, r + 4);
  g_erase.clears.push_back(clear);
  g_erase.erase(ctx, r, clear);
}

class GrScene : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    jixtest::compile_text_once(kClasses);
    dest_ = std::make_unique<jixtest::RecordingDestination>("dest", 640.0f, 512.0f);
    g_erase = EraseSpy{};
    g_erase.erase = dest_->rec().table()->Erase;
    dest_->rec().table()->Erase = spy_erase;
  }
  void TearDown() override {
    dest_.reset();
    StatementTest::TearDown();
  }
  Names draw(const char *what) {
    dest_->rec().clear();
    g_erase = EraseSpy{g_erase.erase, {}, {}};
    run((std::string(what) + "->draw, dest").c_str());
    return dest_->rec().names();
  }
  JIX_DS_CONTEXT *ctx() { return dest_->context(); }

  std::unique_ptr<jixtest::RecordingDestination> dest_;
};

// ---- The erase decision -------------------------------------------------------------

TEST_F(GrScene, EraseDecisionTable) {
  struct Case {
    const char *name;
    const char *members;  // statements making the scene's members, in order
    JIX_ULONG flags;      // context flags set for the draw
    bool erase, clear_depth;
  } cases[] = {
      {"no members", "", 0, true, false},
      {"covering opaque view", "s->add, obj_new('JIXgrView')", 0, false, false},
      {"covering view in normalised units", "s->add, obj_new('JIXgrView', UNITS=3, DIMENSIONS=[1, 1])", 0, false,
       false},
      {"two halves",
       "s->add, [obj_new('JIXgrView', DIMENSIONS=[320, 512]), "
       "obj_new('JIXgrView', LOCATION=[320, 0], DIMENSIONS=[320, 512])]",
       0, true, false},
      {"transparent view", "s->add, obj_new('JIXgrView', /TRANSPARENT)", 0, true, true},
      {"hidden covering view", "s->add, obj_new('JIXgrView', /HIDE)", 0, true, false},
      {"view group", "s->add, obj_new('JIXgrViewGroup')", 0, true, true},
      {"plain container", "s->add, obj_new('JIX_Container')", 0, true, false},
      {"transparent view before a covering one",
       "s->add, [obj_new('JIXgrView', /TRANSPARENT), obj_new('JIXgrView')]", 0, false, false},
      {"restored instance", "s->add, obj_new('JIXgrView', /TRANSPARENT)", JIX_DS_CTX_F_INSTANCE, false, false},
      {"tiles", "s->add, obj_new('JIXgrView')", JIX_DS_CTX_F_TILED, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    run("s = obj_new('JIXgrScene')");
    if (c.members[0]) run(c.members);
    ctx()->flags |= c.flags;
    const jix::GrSceneErase got = jix::gr_scene_erase_decision(hv_of("s"), dest_->data(), ctx());
    ctx()->flags &= ~c.flags;
    EXPECT_EQ(got.erase, c.erase);
    EXPECT_EQ(got.clear_depth, c.clear_depth);
    run("obj_destroy, s");
  }
}

// A plain container is not a graphics component: its node has no component
// bit, so it does not count. The row above says so; this checks the scene's
// own draw of the decision.
TEST_F(GrScene, DrawErasesAsDecidedInTheSceneColour) {
  run("s = obj_new('JIXgrScene', COLOR=[1, 2, 3])");
  EXPECT_EQ(draw("s"), (Names{"SetColor", "Erase"}));
  EXPECT_EQ(dest_->rec().calls()[0].args, (std::vector<double>{static_cast<double>(0xFF030201u), 0}));
  ASSERT_EQ(g_erase.rects.size(), 1u);
  EXPECT_EQ(g_erase.rects[0], (std::vector<JIX_LONG>{0, 0, 640, 512}));
  EXPECT_EQ(g_erase.clears[0], 0);

  // With a transparent view: the scene clears depth too, then the view draws
  // without its own erase.
  run("v = obj_new('JIXgrView', /TRANSPARENT) & s->add, v");
  const Names names = draw("s");
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(Names(names.begin(), names.begin() + 3), (Names{"SetColor", "Erase", "SetQuality"}));
  EXPECT_EQ(g_erase.clears, (std::vector<int>{1}));

  // A TRANSPARENT scene never erases; an opaque covering view erases itself.
  run("s->setproperty, /TRANSPARENT");
  EXPECT_EQ(draw("s")[0], "SetQuality");
  EXPECT_TRUE(g_erase.rects.empty());
  run("s->setproperty, TRANSPARENT=0 & v->setproperty, TRANSPARENT=0");
  EXPECT_EQ(draw("s")[0], "SetQuality");
  EXPECT_EQ(g_erase.clears, (std::vector<int>{1}));
  run("obj_destroy, s");
}

TEST_F(GrScene, DrawAfterARestoredInstanceDoesNotErase) {
  run("s = obj_new('JIXgrScene')");
  ctx()->flags |= JIX_DS_CTX_F_INSTANCE;
  EXPECT_EQ(draw("s"), Names{});
  ctx()->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_INSTANCE);
  EXPECT_EQ(draw("s"), (Names{"SetColor", "Erase"}));
  run("obj_destroy, s");
}

// ---- View groups ----------------------------------------------------------------------

TEST_F(GrScene, AViewGroupDrawsItsViewsOnly) {
  run("g = obj_new('JIXgrViewGroup') & v = obj_new('JIXgrView') & m = obj_new('JIXgrModel')");
  run("g->add, [m, v]");
  const Names names = draw("g");
  // One view's draw, no erase by the group, nothing of the model.
  EXPECT_EQ(names.front(), "SetQuality");
  EXPECT_EQ(names.back(), "EndProjection");
  EXPECT_EQ(std::count(names.begin(), names.end(), "BeginProjection"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "PushMatrix"), 1);  // the view's own
  // Hidden views are passed over.
  run("v->setproperty, /HIDE");
  EXPECT_EQ(draw("g"), Names{});
  run("obj_destroy, g");
}

TEST_F(GrScene, AFailingViewInAGroupIsRecordedAndTheNextDraws) {
  run("g = obj_new('JIXgrViewGroup') & f = obj_new('tsfailview') & v = obj_new('JIXgrView')");
  run("g->add, [f, v]");
  const Names names = draw("g");
  EXPECT_EQ(std::count(names.begin(), names.end(), "BeginProjection"), 1);
  EXPECT_TRUE(ctx()->flags & JIX_DS_CTX_F_ABORTED);
  EXPECT_TRUE(ctx()->flags & JIX_DS_CTX_F_ERROR_PENDING);
  ctx()->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_ABORTED | JIX_DS_CTX_F_ERROR_PENDING);
  run("obj_destroy, g");
}

TEST_F(GrScene, ASceneDrawsViewsInsideViewGroups) {
  run("s = obj_new('JIXgrScene') & g = obj_new('JIXgrViewGroup') & s->add, g");
  run("g->add, [obj_new('JIXgrView', DIMENSIONS=[100, 100]), obj_new('JIXgrView', LOCATION=[100, 0], "
      "DIMENSIONS=[100, 100])]");
  const Names names = draw("s");
  EXPECT_EQ(Names(names.begin(), names.begin() + 2), (Names{"SetColor", "Erase"}));
  EXPECT_EQ(std::count(names.begin(), names.end(), "BeginProjection"), 2);
  EXPECT_EQ(g_erase.clears, (std::vector<int>{1, 1, 1}));  // the scene's (a group counts), then each view's
  run("obj_destroy, s");
}

// ---- The covering rectangle -----------------------------------------------------------

TEST_F(GrScene, CoveringRectangleOfTheViews) {
  struct Case {
    const char *name;
    const char *members;
    float want[4];
  } cases[] = {
      {"none", "", {0, 0, 0, 0}},
      {"two views",
       "g->add, [obj_new('JIXgrView', LOCATION=[10, 10], DIMENSIONS=[100, 100]), "
       "obj_new('JIXgrView', LOCATION=[200, 50], DIMENSIONS=[100, 100])]",
       {0, 0, 300, 150}},
      {"hidden view and a model left out",
       "g->add, [obj_new('JIXgrView', LOCATION=[10, 10], DIMENSIONS=[100, 100]), "
       "obj_new('JIXgrView', LOCATION=[500, 400], DIMENSIONS=[100, 100], /HIDE), obj_new('JIXgrModel')]",
       {0, 0, 110, 110}},
      {"whole destination", "g->add, obj_new('JIXgrView')", {0, 0, 640, 512}},
      {"negative corner",
       "g->add, obj_new('JIXgrView', LOCATION=[-50, -20], DIMENSIONS=[100, 100])",
       {0, 0, 50, 80}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    run("g = obj_new('JIXgrViewGroup')");
    if (c.members[0]) run(c.members);
    float got[4] = {-1, -1, -1, -1};
    JIX_igSceneViewportUnion(hv_of("g"), dest_->data(), got);
    for (int k = 0; k < 4; k++) EXPECT_EQ(got[k], c.want[k]) << k;
    run("obj_destroy, g");
  }
}

}  // namespace
