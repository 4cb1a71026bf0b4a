// Drawing a destination on a recording device: bands, the recursion guard,
// instances, an error raised while a band is drawn, the acquisition count
// after an unbalanced release, the stack of current contexts, the alias
// stack, the cache's update walk, and the user value given at creation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ograph/dest/gdest.hpp"
#include "ograph/render/mesa/mesa_select.hpp"
#include "ograph/scene/classes.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/dest_fixture.hpp"
#include "support/ds_recording.hpp"
#include "support/statements.hpp"
#include "windows/devenv/w_commnd.hpp"

namespace {

// A model whose DRAW does what gd_mode asks: 1 draw the destination again,
// 2 erase it, 4 select in it, 3 raise an error (once) while the second band is
// drawn; it counts its calls in gd_calls. A view draws its models twice, a
// light pass and a main pass.
const char *kClasses = R"(
pro gd_model::draw, dest, path
  common gd_common, gd_mode, gd_calls, gd_raised
  gd_calls = gd_calls + 1
  case gd_mode of
    1: dest->draw, obj_new('JIXgrView')
    2: dest->erase
    4: s = dest->select(obj_new('JIXgrView'), [1, 1])
    3: begin
      dest->getproperty, current_band=b
      if b eq 1 and gd_raised eq 0 then begin
        gd_raised = 1
        message, 'no second band'
      endif
    end
    else:
  endcase
end
pro gd_model__define
  s = {gd_model, inherits JIXgrModel}
end
pro gd_setmode, m
  common gd_common, gd_mode, gd_calls, gd_raised
  gd_mode = m
  gd_calls = 0
  gd_raised = 0
end
function gd_calls
  common gd_common, gd_mode, gd_calls, gd_raised
  return, gd_calls
end
)";

// Reads the state word afresh on each call, so a test can compare the acquired bit before and
// after a step; w starts at 0.
JIX_ULONG front_end_word() {
  JIX_ULONG w = 0;
  JIX_GetValue(kGuiStateSetting, &w, sizeof w);
  return w;
}

// Fixture for a recording destination known to the statements as d. The statements and the C++
// checks work on the same object: run() drives it through the language, while ctx(), sd() and
// rec() look at its context, its data and the driver calls it logged.
class Gdest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    jixtest::compile_text_once(kClasses);
    // Besides choosing the plain mode, this zeroes gd_calls and gd_raised, so a test's pass count
    // starts from 0.
    run("gd_setmode, 0");
    // The 1000 by 300 client area is what oversized views are clipped to in the band tests.
    dest_ = std::make_unique<jixtest::RecordingDestination>("d", 1000.0f, 300.0f);
  }
  void TearDown() override {
    run("obj_destroy, [v, m]");
    // Reset here and not left to the fixture's destructor, which would run after
    // StatementTest::TearDown has finished.
    dest_.reset();
    StatementTest::TearDown();
  }
  // A view v of the given pixel viewport holding the model m.
  void view(const char *location, const char *dimensions) {
    run((std::string("v = obj_new('JIXgrView', units=0, location=") + location + ", dimensions=" + dimensions + ")")
            .c_str());
    // With one gd_model in the view, a drawing pass over v adds 2 to gd_calls, one for the light
    // pass and one for the main pass.
    run("m = obj_new('gd_model') & v->add, m");
  }
  JIX_DS_CONTEXT *ctx() { return dest_->context(); }
  jixtest::DsRecording &rec() { return dest_->rec(); }
  JIX_GR_SRCDEST_DATA *sd() { return dest_->data(); }
  // Bands of a banded draw limited to max_w x max_h pixels.
  void banded(JIX_LONG max_w, JIX_LONG max_h) {
    // The flag and the limits have to be in place before JIX_igSrcDestBeginDraw, which works out
    // the grid of bands and sets up the first one.
    ctx()->flags |= JIX_DS_CTX_F_TILED;
    ctx()->tile_limit[0] = max_w;
    ctx()->tile_limit[1] = max_h;
  }

  std::unique_ptr<jixtest::RecordingDestination> dest_;
};

// ---- Bands ---------------------------------------------------------------------------

TEST_F(Gdest, BandsCoverTheAreaWithTheLastOneCut) {
  struct Case {
    const char *location, *dimensions;
    JIX_LONG max_w;
    // Expected width of the banded area, measured from x 0 to the view's right edge and not the
    // view's own width: a view at 50 that is 100 wide gives 150, which a limit of 60 cuts into 60,
    // 60 and 30.
    float area_w;
    std::vector<float> widths;
  };
  const Case cases[] = {
      {"[0, 0]", "[1000, 100]", 400, 1000, {400, 400, 200}},
      {"[50, 0]", "[100, 100]", 400, 150, {150}},
      {"[50, 0]", "[100, 100]", 60, 150, {60, 60, 30}},
      {"[0, 0]", "[2000, 100]", 400, 1000, {400, 400, 200}},  // clipped to the client area
  };
  for (const Case &c : cases) {
    view(c.location, c.dimensions);
    banded(c.max_w, 512);
    JIX_HEAPVAR *picture = hv_of("v");
    ASSERT_EQ(JIX_igSrcDestBeginDraw(sd(), picture, MSG_LONGJMP, nullptr), 1);
    EXPECT_FLOAT_EQ(ctx()->tiled_area[0], 0.0f);
    EXPECT_FLOAT_EQ(ctx()->tiled_area[2], c.area_w) << c.location;
    EXPECT_EQ(ctx()->tiles_down, 1);
    // JIX_igSrcDestBeginDraw has already set up the first band, so it is noted before the loop
    // asks for the next one.
    std::vector<float> widths{ctx()->tile_rect[2]};
    std::vector<float> xs{ctx()->tile_rect[0]};
    // The call answers 0 as long as it moved on to another band and nonzero once there is none
    // left; for the single band of 150 the body is not entered at all.
    while (!JIX_igSrcDestNextBand(sd(), MSG_RET, nullptr)) {
      widths.push_back(ctx()->tile_rect[2]);
      xs.push_back(ctx()->tile_rect[0]);
    }
    EXPECT_EQ(widths, c.widths) << c.location << " " << c.max_w;
    for (size_t i = 1; i < xs.size(); i++) EXPECT_FLOAT_EQ(xs[i], static_cast<float>(c.max_w) * i);
    // The draw is still in progress until the caller releases it.
    EXPECT_TRUE(ctx()->flags & JIX_DS_CTX_F_DRAWING);
    // The draw was begun without the DRAW method, so the test itself must end it: it clears the
    // flag and gives back the acquisition that the begin made. Otherwise the next case would start
    // on a destination that still counts as drawing.
    ctx()->flags &= ~JIX_DS_CTX_F_DRAWING;
    EXPECT_EQ(JIX_igSrcDestAcquire(sd(), 0, MSG_LONGJMP, nullptr), 1);
    // view() uses the names v and m again for the next case, so the old objects go first.
    run("obj_destroy, [v, m]");
  }
}

// A scene's drawing area is the whole target rectangle the driver answers.
void target_700_by_200(JIX_DS_CONTEXT *, JIX_LONG *rect) {
  const JIX_LONG r[4] = {-20, 0, 700, 200};
  for (int k = 0; k < 4; k++) rect[k] = r[k];
}

TEST_F(Gdest, SceneBandsCoverTheTargetRectangle) {
  view("[0, 0]", "[100, 100]");
  run("s = obj_new('JIXgrScene') & s->add, v");
  // The slot is replaced before the draw begins, because that is when the area is fixed.
  ctx()->table->GetDimensions = target_700_by_200;
  banded(400, 512);
  ASSERT_EQ(JIX_igSrcDestBeginDraw(sd(), hv_of("s"), MSG_LONGJMP, nullptr), 1);
  // x -20 is added to the width and becomes 0.
  EXPECT_FLOAT_EQ(ctx()->tiled_area[0], 0.0f);
  EXPECT_FLOAT_EQ(ctx()->tiled_area[2], 680.0f);
  EXPECT_FLOAT_EQ(ctx()->tiled_area[3], 200.0f);
  // 680 pixels at a limit of 400 make two bands, 400 and 280 wide.
  EXPECT_EQ(ctx()->tiles_across, 2);
  ctx()->flags &= ~JIX_DS_CTX_F_DRAWING;
  JIX_igSrcDestAcquire(sd(), 0, MSG_LONGJMP, nullptr);
  // The view is taken out first so that the scene goes without it; TearDown destroys v and m.
  run("s->remove, v & obj_destroy, s");
}

TEST_F(Gdest, BandsRunDownRowsOfColumns) {
  view("[0, 0]", "[1000, 250]");
  banded(400, 100);
  ASSERT_EQ(JIX_igSrcDestBeginDraw(sd(), hv_of("v"), MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(ctx()->tiles_across, 3);
  EXPECT_EQ(ctx()->tiles_down, 3);
  std::vector<std::vector<float>> bands{
      {ctx()->tile_rect[0], ctx()->tile_rect[1], ctx()->tile_rect[2], ctx()->tile_rect[3]}};
  while (!JIX_igSrcDestNextBand(sd(), MSG_RET, nullptr))
    bands.push_back({ctx()->tile_rect[0], ctx()->tile_rect[1], ctx()->tile_rect[2], ctx()->tile_rect[3]});
  ASSERT_EQ(bands.size(), 9u);
  // Band 4 is the middle of the 3 by 3 grid, one limit in from the origin both ways. Band 8 is the
  // far corner and gets what is left: 1000 - 800 = 200 by 250 - 200 = 50.
  EXPECT_EQ(bands[4], (std::vector<float>{400, 100, 400, 100}));
  EXPECT_EQ(bands[8], (std::vector<float>{800, 200, 200, 50}));
  ctx()->flags &= ~JIX_DS_CTX_F_DRAWING;
  JIX_igSrcDestAcquire(sd(), 0, MSG_LONGJMP, nullptr);
}

TEST_F(Gdest, DrawMakesOnePassPerBandAndReportsThemWhileDrawing) {
  view("[0, 0]", "[1000, 100]");
  banded(400, 512);
  run("d->draw, v");
  EXPECT_EQ(rec().count("FinishFrame"), 3);
  // Three bands (400, 400, 200) times the light and the main pass make 6 calls.
  EXPECT_EQ(number("print, gd_calls()"), 6);
  EXPECT_EQ(ctx()->acquire_count, 0);
  EXPECT_FALSE(ctx()->flags & JIX_DS_CTX_F_DRAWING);
  // Outside a draw the bands are not reported.
  const std::string out = run("d->getproperty, is_banding=b, n_bands=n, banding_rect=r & print, b, n, r");
  // The text looked for is b, n and the first element of r, all zero once the draw is over.
  EXPECT_NE(out.find("0           0      0.00000"), std::string::npos) << out;
}

TEST_F(Gdest, EmptyAreaIsRefused) {
  view("[0, 0]", "[100, 100]");
  banded(400, 512);
  sd()->clientdimensions[0] = 0.0f;
  const std::string out = run("d->draw, v");
  EXPECT_NE(out.find("Width and Height must be greater than zero."), std::string::npos) << out;
  EXPECT_EQ(jix::error_state_code(), JIX_M_GR2_ZEROSCENE);
  EXPECT_EQ(ctx()->acquire_count, 0);
  // The size is checked before the context is acquired, so the refusal has nothing to give back.
  EXPECT_EQ(rec().count("AcquireContext"), 0);
}

// ---- Guard, instances, errors ----------------------------------------------------------

TEST_F(Gdest, DrawEraseAndSelectAreRefusedInsideADraw) {
  view("[0, 0]", "[100, 100]");
  // Mode 3 is left out, as it raises an error of its own and has a separate test.
  for (int mode : {1, 2, 4}) {
    run(("gd_setmode, " + std::to_string(mode)).c_str());
    // The log is emptied for each mode, so the counts below belong to a single outer draw.
    rec().clear();
    const std::string out = run("d->draw, v");
    // The message names the method that is running.
    EXPECT_NE(out.find("JIXGRSRCDEST::DRAW cannot be called recursively."), std::string::npos) << out;
    // The refused call drew nothing: one pass, one frame.
    EXPECT_EQ(rec().count("FinishFrame"), 1) << mode;
    EXPECT_EQ(rec().count("AcquireContext"), 1) << mode;
    EXPECT_EQ(ctx()->acquire_count, 0);
  }
  run("gd_setmode, 0");
  // Outside a draw both run.
  rec().clear();
  run("d->erase");
  EXPECT_EQ(rec().count("Erase"), 1);
  EXPECT_EQ(rec().count("FinishFrame"), 1);
}

TEST_F(Gdest, CreateInstanceSkipsFinishFrameAndNoflushToo) {
  view("[0, 0]", "[100, 100]");
  run("d->draw, v, /create_instance");
  // names() lists just the calls asked for, in the order they came, so a name missing from the
  // expected list is a call that must not happen: the picture is stored as an instance but not
  // shown.
  EXPECT_EQ(rec().names({"BeginInstance", "FinishFrame", "CreateInstance", "DrawInstance"}),
            (std::vector<std::string>{"BeginInstance", "CreateInstance"}));
  rec().clear();
  run("d->draw, v, /draw_instance");
  // The order matters here: the stored instance has to be put back before the frame is finished,
  // or the frame would be shown without it.
  EXPECT_EQ(rec().names({"BeginInstance", "FinishFrame", "CreateInstance", "DrawInstance"}),
            (std::vector<std::string>{"DrawInstance", "FinishFrame"}));
  EXPECT_FALSE(ctx()->flags & JIX_DS_CTX_F_INSTANCE);
  rec().clear();
  run("d->draw, v, /noflush, /noerase");
  EXPECT_EQ(rec().count("FinishFrame"), 0);
  // Leaving out the flush must not leave the render open: EndRender still closes it.
  EXPECT_EQ(rec().count("EndRender"), 1);
}

// Trace: band 0 makes calls 1 and 2. In band 1 the light pass makes call 3, which raises the error
// and sets gd_raised, and the main pass makes call 4, which finds gd_raised set and raises
// nothing. Band 2 never starts, which gives 4 calls and 2 finished frames.
TEST_F(Gdest, ErrorInTheSecondBandReachesTheCallerAfterTheRelease) {
  view("[0, 0]", "[1000, 100]");
  banded(400, 512);
  run("gd_setmode, 3");
  // The print stands on the same line after the draw, so it would run if the error failed to stop
  // the statement.
  const std::string out = run("d->draw, v & print, 'not reached'");
  EXPECT_NE(out.find("no second band"), std::string::npos) << out;
  EXPECT_EQ(out.find("not reached"), std::string::npos) << out;
  // Reported once, when it was raised.
  EXPECT_EQ(out.find("no second band"), out.rfind("no second band")) << out;
  // Banding stopped after the pass of the failing band.
  EXPECT_EQ(number("print, gd_calls()"), 4);
  EXPECT_EQ(rec().count("FinishFrame"), 2);
  EXPECT_EQ(ctx()->acquire_count, 0);
  // The error is held back until the context has been released, so the unwinding cannot skip the
  // release.
  EXPECT_EQ(rec().count("ReleaseContext"), 1);
  EXPECT_EQ(front_end_word() & kGuiStateContextAcquired, 0u);
  EXPECT_FALSE(ctx()->flags & (JIX_DS_CTX_F_ERROR_PENDING | JIX_DS_CTX_F_ABORTED | JIX_DS_CTX_F_DRAWING));
}

TEST_F(Gdest, FrontEndBitMarksTheAcquisition) {
  EXPECT_EQ(front_end_word() & kGuiStateContextAcquired, 0u);
  ASSERT_EQ(JIX_igSrcDestAcquire(sd(), 1, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(front_end_word() & kGuiStateContextAcquired, kGuiStateContextAcquired);
  ASSERT_EQ(JIX_igSrcDestAcquire(sd(), 1, MSG_LONGJMP, nullptr), 1);
  // The count goes 1, 2, 1, 0 through these four calls. The bit stands for a count above zero, so
  // this inner release must leave it set and the last one clears it.
  ASSERT_EQ(JIX_igSrcDestAcquire(sd(), 0, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(front_end_word() & kGuiStateContextAcquired, kGuiStateContextAcquired);
  ASSERT_EQ(JIX_igSrcDestAcquire(sd(), 0, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(front_end_word() & kGuiStateContextAcquired, 0u);
}

TEST_F(Gdest, DrawAfterAnUnbalancedReleaseStillRenders) {
  view("[0, 0]", "[100, 100]");
  // With MSG_LONGJMP the refusal arrives as an exception, not as a return value. The count must
  // stay at 0: from -1, the next acquire would bring it to 0 instead of 1.
  EXPECT_THROW(JIX_igSrcDestAcquire(sd(), 0, MSG_LONGJMP, nullptr), jix::MessageUnwind);
  EXPECT_EQ(jix::error_state_code(), JIX_M_GR2_BADACQUIRE);
  EXPECT_EQ(ctx()->acquire_count, 0);
  rec().clear();
  run("d->draw, v");
  // The driver calls of one draw without bands, in order: the context is acquired before rendering
  // begins and released after it ends.
  EXPECT_EQ(
      rec().names({"AcquireContext", "BeginRender", "FinishFrame", "EndRender", "ReleaseContext"}),
      (std::vector<std::string>{"AcquireContext", "BeginRender", "FinishFrame", "EndRender", "ReleaseContext"}));
  EXPECT_EQ(number("print, gd_calls()"), 2);
}

TEST_F(Gdest, HiddenPictureAcquiresNothing) {
  view("[0, 0]", "[100, 100]");
  run("v->setproperty, /hide");
  const std::string out = run("d->draw, v");
  EXPECT_EQ(out, "");
  // A hidden picture is dropped before the driver is touched: no acquire, no erase and no message.
  EXPECT_TRUE(rec().calls().empty()) << rec().log();
}

// ---- Context and alias stacks -------------------------------------------------------

std::vector<void *> g_reactivated;
int reactivate(void *context) {
  g_reactivated.push_back(context);
  // An arbitrary value that lets the test see that popping passes on what the callback answered.
  return 7;
}

// The stack belongs to no destination and is reached through plain functions, so the test counts
// on finding it empty and pops until it is empty again.
TEST(GdestStacks, TenContextsFitAndPoppingReactivatesTheOneBelow) {
  g_reactivated.clear();
  int slots[11];
  for (int i = 0; i < 10; i++) EXPECT_EQ(JIX_igSrcDestPushContext(&slots[i], reactivate), 1) << i;
  // The eleventh push is refused with 0 and not stored, so the depth stays at 10.
  EXPECT_EQ(JIX_igSrcDestPushContext(&slots[10], reactivate), 0);
  EXPECT_EQ(JIX_igSrcDestContextDepth(), 10);
  EXPECT_EQ(JIX_igSrcDestPopContext(), 7);
  // Popping slot 9 makes slot 8 current again: the callback gets the context that is now on top,
  // not the one removed.
  EXPECT_EQ(g_reactivated, (std::vector<void *>{&slots[8]}));
  for (int i = 0; i < 8; i++) JIX_igSrcDestPopContext();
  g_reactivated.clear();
  EXPECT_EQ(JIX_igSrcDestContextDepth(), 1);
  EXPECT_EQ(JIX_igSrcDestPopContext(), 0);  // the last one: nothing to make current
  EXPECT_TRUE(g_reactivated.empty());
  EXPECT_EQ(JIX_igSrcDestPopContext(), 0);  // empty
  EXPECT_EQ(JIX_igSrcDestContextDepth(), 0);
}

TEST(GdestStacks, AliasStackPushesZeroOnlyWhenEmpty) {
  jixtest::DsContext ctx;
  JIX_DS_ALIAS_STACK &s = ctx->alias;
  // An id of 0 normally pops, but on an empty stack it is pushed as an entry.
  EXPECT_EQ(JIX_igDrawAliasState(ctx.get(), 0, 0, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.ids[0], 0);
  EXPECT_EQ(s.capacity, 10);
  for (JIX_HVID id = 1; id <= 25; id++) JIX_igDrawAliasState(ctx.get(), id, 0, MSG_LONGJMP, nullptr);
  EXPECT_EQ(s.count, 26);
  // Room grows by ten at a time: 26 entries need a capacity of 30. The 0 pushed first takes index
  // 0, so id 25 is found at index 25.
  EXPECT_EQ(s.capacity, 30);
  EXPECT_EQ(s.ids[25], 25);
  // The same call with 0 now finds entries and takes one off, from 26 to 25.
  JIX_igDrawAliasState(ctx.get(), 0, 0, MSG_LONGJMP, nullptr);
  EXPECT_EQ(s.count, 25);
  // A third argument of 1 drops the whole stack and its storage, whatever it still holds.
  JIX_igDrawAliasState(ctx.get(), 0, 1, MSG_LONGJMP, nullptr);
  EXPECT_EQ(s.ids, nullptr);
  EXPECT_EQ(s.capacity, 0);
}

// ---- Cache updates --------------------------------------------------------------------

struct Update {
  JIX_GR_SRCDEST_DATA *sd;
  JIX_GR_CACHE_ENTRY *entry;
  JIX_LONG value;
};
std::vector<Update> g_updates;
void note_update(JIX_GR_SRCDEST_DATA *sd, JIX_GR_CACHE_ENTRY *entry, JIX_HEAPVAR *, JIX_LONG value, JIX_ERRSTATE *) {
  g_updates.push_back({sd, entry, value});
}
int keep(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) { return 1; }

// Five entries go in and three are updated: n hangs on another graphic and silent has no callback.
// The later destination comes first, giving c, and within one destination the order of insertion
// holds, giving a and then b.
TEST_F(Gdest, UpdateAllReachesEveryEntryOfTheGraphicNewestDestinationFirst) {
  g_updates.clear();
  // Made after dest_, so this is the newest destination and its entries must be reached first.
  jixtest::RecordingDestination other("d2", 10, 10);
  run("g = obj_new('JIXgrModel') & h = obj_new('JIXgrModel')");
  JIX_HEAPVAR *g = hv_of("g");
  // Entries are filed under the heap id of the graphic, which is how the walk finds those of g.
  const JIX_ULONG key = static_cast<JIX_ULONG>(g->hvid);
  const JIX_ULONG other_key = static_cast<JIX_ULONG>(id_of("h"));
  JIX_GR_CACHE_ENTRY *a =
      JIX_igSrcDestCacheInsert(dest_->object(), key, nullptr, keep, nullptr, MSG_LONGJMP, nullptr);
  JIX_GR_CACHE_ENTRY *b =
      JIX_igSrcDestCacheInsert(dest_->object(), key, nullptr, keep, nullptr, MSG_LONGJMP, nullptr);
  JIX_GR_CACHE_ENTRY *c =
      JIX_igSrcDestCacheInsert(other.object(), key, nullptr, keep, nullptr, MSG_LONGJMP, nullptr);
  JIX_GR_CACHE_ENTRY *n =
      JIX_igSrcDestCacheInsert(dest_->object(), other_key, nullptr, keep, nullptr, MSG_LONGJMP, nullptr);
  JIX_GR_CACHE_ENTRY *silent =
      JIX_igSrcDestCacheInsert(other.object(), key, nullptr, keep, nullptr, MSG_LONGJMP, nullptr);
  for (JIX_GR_CACHE_ENTRY *e : {a, b, c, n}) e->update = note_update;
  (void)silent;  // no callback: passed over
  JIX_igSrcDestUpdateAll(g, 42, nullptr);
  ASSERT_EQ(g_updates.size(), 3u);
  EXPECT_EQ(g_updates[0].entry, c);
  EXPECT_EQ(g_updates[0].sd, other.data());
  EXPECT_EQ(g_updates[1].entry, a);
  EXPECT_EQ(g_updates[2].entry, b);
  for (const Update &u : g_updates) EXPECT_EQ(u.value, 42);
  // TearDown knows just v and m, so these two are destroyed here.
  run("obj_destroy, [g, h]");
}

// ---- The user value given at creation ------------------------------------------------------

TEST_F(Gdest, UvalueGivenAtCreationIsKeptAndFreedOnce) {
  // The driver table has to be registered before JIX_igSrcDestInit below is given its driver by
  // name.
  ASSERT_EQ(JIX_DSTableRegister(rec().table(), MSG_RET), 1);
  JIX_VARIABLE name{};
  name.type = JIX_TYP_STRING;
  name.value.str.s = const_cast<char *>("JIXgrSrcDest");
  // The string is built by hand, so its length must match the 12 characters of the class name.
  name.value.str.slen = 12;
  JIX_HEAPVAR *hv = JIX_ObjNewCreateBaseVar(&name);
  const JIX_HVID id = hv->hvid;
  run(("o = obj_valid(" + std::to_string(id) + ", /CAST)").c_str());
  // Now that o refers to the object, the reference held from its creation is given up, leaving o
  // to own it.
  JIX_HeapVarHashFind(id)->refcount--;
  // Taken before the user value exists, so the count at the end shows whether that value's heap
  // variable went away.
  const long heap_before = number("print, n_elements(ptr_valid())");
  jix::SrcDestSetKw kw{};
  JIX_VPTR value = nullptr;
  auto *data = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, 3, JIX_ARR_FILL_NONE, &value));
  data[0] = 3, data[1] = 1, data[2] = 4;
  kw.it.uvalue = value;
  kw.it.uvalue_given = 1;
  ASSERT_EQ(JIX_igSrcDestInit(JIX_HeapVarHashFind(id), 1, nullptr, &kw, "RECORDING", MSG_LONGJMP, nullptr), 1);
  // The temporary is given back before the value is read, so the 3, 1, 4 printed below must come
  // from what the object itself keeps.
  JIX_Deltmp(value);
  const JIX_HVID held = jix::it_component_data(JIX_HeapVarHashFind(id))->uvalue;
  ASSERT_NE(held, 0u);
  EXPECT_NE(JIX_HeapVarHashFind(held), nullptr);
  EXPECT_NE(run("o->getproperty, uvalue=u & print, u").find("3           1           4"), std::string::npos);
  run("obj_destroy, o");
  // The user value's heap variable has to go with the object that held it, since nothing else
  // refers to it.
  EXPECT_EQ(JIX_HeapVarHashFind(held), nullptr);
  EXPECT_EQ(number("print, n_elements(ptr_valid())"), heap_before);
}

}  // namespace

// ---- Read-back -------------------------------------------------------------------------

namespace {

// Fills the caller's pixels with x + 10 y in every channel; the depth as a
// block of its own that must be freed.
void *fake_read_image(JIX_DS_CONTEXT *, void *desc, int *allocated, int, JIX_ERRSTATE *) {
  auto *d = static_cast<JIX_MESA_IMAGE_DESC *>(desc);
  // Each sample tells its own place: column 3, row 2, channel 2 gives 3 + 20 + 200 = 223, the
  // largest value in a 4 by 3 image and still within a byte. row_length is counted in bytes, as it
  // is not multiplied by the channels.
  for (JIX_LONG y = 0; y < d->height; y++)
    for (JIX_LONG x = 0; x < d->width; x++)
      for (JIX_LONG c = 0; c < d->channels; c++)
        d->data[y * d->row_length + x * d->channels + c] = static_cast<UCHAR>(x + 10 * y + 100 * c);
  *allocated = 0;
  // The pixels went into the caller's own block, so allocated is 0 and the caller has nothing
  // extra to free.
  return d->data;
}
void *fake_read_depth(JIX_DS_CONTEXT *, const float *rect, int *must_free, int action, JIX_ERRSTATE *errstate) {
  const auto n = static_cast<size_t>(rect[2] * rect[3]);
  auto *z = static_cast<float *>(JIX_MemAllocErrstate(n * sizeof(float), "Z Buffer", action, errstate));
  for (size_t i = 0; i < n; i++) z[i] = static_cast<float>(i) / 100.0f;
  *must_free = 1;
  return z;
}
void *refuse_read(JIX_DS_CONTEXT *, void *, int *, int, JIX_ERRSTATE *errstate) {
  // The message is recorded in errstate without being raised, because the context is still
  // acquired at this point; the null result tells the caller that the read failed.
  JIX_MessageSyscode2(JIX_M_GENERIC, JIX_MSG_SYSCODE_NONE, 0, MSG_SUPPRESS, errstate, "no pixels here");
  return nullptr;
}

}  // namespace

TEST_F(Gdest, ImageAndDepthComeBackInTheShapeOfTheClientArea) {
  // The fraction is cut off, not rounded: 4.7 gives 4 columns.
  sd()->clientdimensions[0] = 4.7f;  // whole pixels
  sd()->clientdimensions[1] = 3.0f;
  rec().table()->ReadImage = fake_read_image;
  rec().table()->ReadDepthBuffer = fake_read_depth;
  // Channels come first, then columns and rows. Pixel (3, 2) holds 3 + 10 * 2 = 23 in the first
  // channel and 100 more in each following one.
  EXPECT_EQ(run("d->getproperty, image_data=i & help, i & print, i[*, 3, 2]"),
            "I               BYTE      = Array[3, 4, 3]\n  23 123 223\n");
  // (The read-back slots are the test's own here, so they are not logged.)
  EXPECT_EQ(rec().names({"AcquireContext", "SetViewport", "ReleaseContext"}),
            (std::vector<std::string>{"AcquireContext", "SetViewport", "ReleaseContext"}));
  EXPECT_EQ(ctx()->acquire_count, 0);
  // In this color model the image has one channel, and the result loses the channel dimension: [4,
  // 3] instead of [3, 4, 3].
  sd()->colormodel = 1;
  EXPECT_EQ(run("d->getproperty, image_data=i & help, i & print, i[3, 2]"),
            "I               BYTE      = Array[4, 3]\n  23\n");
  // Element [1, 2] of a 4 wide array is number 1 + 2 * 4 = 9, stored as 9 / 100 = 0.09.
  EXPECT_EQ(run("d->getproperty, zbuffer_data=z & help, z & print, z[1, 2]"),
            "Z               FLOAT     = Array[4, 3]\n    0.0900000\n");
  EXPECT_EQ(ctx()->acquire_count, 0);
  // A refused read-back raises the driver's message once the context is
  // given back.
  rec().table()->ReadImage = refuse_read;
  const std::string out = run("d->getproperty, image_data=i");
  EXPECT_NE(out.find("no pixels here"), std::string::npos) << out;
  // A failed read must give the context back just as a successful one does.
  EXPECT_EQ(ctx()->acquire_count, 0);
}
