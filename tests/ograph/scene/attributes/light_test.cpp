// Light atoms from C: the instance view against the class layout, the
// device light each TYPE builds (through the renderer's real records), one
// record per destination rebuilt in every destination after a change,
// refused values that leave the light as it was, destruction and the
// restore step of lights saved by older versions, without leaks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "ograph/render/mesa/mesa_light.hpp"
#include "ograph/scene/attributes/light.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

// What the light slots of the test destinations were asked to do.
struct Call {
  std::string slot;
  JIX_DS_CONTEXT *ctx;
  void *record;
  int index;  // the light index argument of the Create slots
};
std::vector<Call> g_calls;
int g_destroyed = 0;

void note(const char *slot, JIX_DS_CONTEXT *ctx, void *record, int index = 0) {
  g_calls.push_back({slot, ctx, record, index});
}

void *ambient(JIX_DS_CONTEXT *ctx, float i, JIX_ULONG c, int a, JIX_ERRSTATE *es) {
  void *r = JIX_MesaCreateAmbientLight(ctx, i, c, a, es);
  note("Ambient", ctx, r, -2);
  return r;
}
void *directed(JIX_DS_CONTEXT *ctx, float i, const float *at, JIX_ULONG c, const double *d, int n, int a,
               JIX_ERRSTATE *es) {
  void *r = JIX_MesaCreateDirectedLight(ctx, i, at, c, d, n, a, es);
  note("Directed", ctx, r, n);
  return r;
}
void *point(JIX_DS_CONTEXT *ctx, float i, const float *at, JIX_ULONG c, const double *l, int n, int a,
            JIX_ERRSTATE *es) {
  void *r = JIX_MesaCreatePointLight(ctx, i, at, c, l, n, a, es);
  note("Point", ctx, r, n);
  return r;
}
void *spot(JIX_DS_CONTEXT *ctx, float i, const float *at, JIX_ULONG c, const double *l, const float *d, float cone,
           float focus, int n, int a, JIX_ERRSTATE *es) {
  void *r = JIX_MesaCreateSpotLight(ctx, i, at, c, l, d, cone, focus, n, a, es);
  note("Spot", ctx, r, n);
  return r;
}
int destroy(JIX_DS_CONTEXT *ctx, void *r, int a, JIX_ERRSTATE *es) {
  note("Destroy", ctx, r);
  g_destroyed++;
  return JIX_MesaDestroyLight(ctx, r, a, es);
}
void draw(JIX_DS_CONTEXT *ctx, void *r, int, JIX_ERRSTATE *) { note("Draw", ctx, r); }

void give_light_slots(JIX_DS_TABLE *t) {
  t->CreateAmbientLight = ambient;
  t->CreateDirectedLight = directed;
  t->CreatePointLight = point;
  t->CreateSpotLight = spot;
  t->DestroyLight = destroy;
  t->DrawLight = draw;
}

class GrLight : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    g_calls.clear();
    g_destroyed = 0;
  }
  static const jix::GrLightView &view_of(const char *var) { return *jix::gr_light_part(hv_of(var)); }
  static std::vector<std::string> slots() {
    std::vector<std::string> s;
    for (const auto &c : g_calls) s.push_back(c.slot);
    return s;
  }
  static JIX_MEMINT offset(JIX_HEAPVAR *obj, const char *tag) {
    return JIX_StructTagInfoByName(obj->var.value.s.sdef, tag, MSG_LONGJMP, nullptr);
  }
};

TEST_F(GrLight, ViewMatchesTheClassLayoutAndInitGivesTheDefaults) {
  run("l = obj_new('JIXgrLight')");
  JIX_HEAPVAR *l = hv_of("l");
  ASSERT_NE(l, nullptr);
  const JIX_MEMINT top = offset(l, "JIXGRLIGHT_TOP");
  const struct {
    const char *tag;
    size_t at;
  } fields[] = {{"JIXGRLIGHTVERSION", offsetof(jix::GrLightView, version)},
                {"ATTENUATION", offsetof(jix::GrLightView, attenuation)},
                {"CONEANGLE", offsetof(jix::GrLightView, coneangle)},
                {"DIRECTION", offsetof(jix::GrLightView, direction)},
                {"FOCUS", offsetof(jix::GrLightView, focus)},
                {"INTENSITY", offsetof(jix::GrLightView, intensity)},
                {"LOCATION", offsetof(jix::GrLightView, location)},
                {"TYPE", offsetof(jix::GrLightView, type)},
                {"LIGHT_INDEX", offsetof(jix::GrLightView, light_index)},
                {"JIXGRLIGHT_BOTTOM", offsetof(jix::GrLightView, bottom)}};
  for (const auto &f : fields) EXPECT_EQ(static_cast<size_t>(offset(l, f.tag) - top), f.at) << f.tag;
  const jix::GrLightView &v = view_of("l");
  EXPECT_EQ(v.version, 851);
  EXPECT_EQ(v.type, 0);
  EXPECT_EQ(v.light_index, -1);
  EXPECT_FLOAT_EQ(v.intensity, 1.0f);
  EXPECT_FLOAT_EQ(v.coneangle, 60.0f);
  EXPECT_FLOAT_EQ(v.direction[2], -1.0f);
  EXPECT_FLOAT_EQ(v.attenuation[0], 1.0f);
  EXPECT_TRUE(JIX_igGraphicGetDirty(l));
  run("obj_destroy, l");
}

// Each TYPE builds its record through its own slot; a directional light
// passes LOCATION (not DIRECTION) with w 0, the colour is scaled by the
// intensity, and the light index reaches the slot.
TEST_F(GrLight, EachTypeBuildsItsRecordThroughItsSlot) {
  jixtest::RecordingDestination dest("dest");
  give_light_slots(dest.rec().table());
  const struct {
    int type;
    const char *slot;
    double w;
  } cases[] = {{0, "Ambient", 0.0}, {1, "Point", 1.0}, {2, "Directed", 0.0}, {3, "Spot", 1.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    g_calls.clear();
    run(("l = obj_new('JIXgrLight', TYPE=" + std::to_string(c.type) +
         ", LOCATION=[1, 2, 3], DIRECTION=[4, 5, 6], ATTENUATION=[1, 0.5, 0.25], CONEANGLE=60, FOCUS=7,"
         " INTENSITY=0.5, COLOR=[255, 128, 0], LIGHT_INDEX=4)")
            .c_str());
    run("l->drawself, dest, obj_new()");
    ASSERT_EQ(slots(), (std::vector<std::string>{c.slot, "Draw"}));
    ASSERT_EQ(g_calls[1].record, g_calls[0].record);
    const auto *r = static_cast<const JIX_MESA_LIGHT *>(g_calls[0].record);
    EXPECT_EQ(r->kind, c.type);
    EXPECT_FLOAT_EQ(r->red, 0.5f);
    EXPECT_NEAR(r->green, 0.2509804f, 1e-7);
    EXPECT_FLOAT_EQ(r->blue, 0.0f);
    // Checked before the light goes (its record goes with it).
    struct Destroy {
      ~Destroy() { jixtest::StatementTest::run_statement("obj_destroy, l"); }
    } destroy_light;
    if (c.type == 0) continue;
    EXPECT_EQ(g_calls[0].index, 4);
    EXPECT_EQ(r->x, 1.0);
    EXPECT_EQ(r->y, 2.0);
    EXPECT_EQ(r->z, 3.0);
    EXPECT_EQ(r->w, c.w);
    EXPECT_FLOAT_EQ(r->attenuation[1], 0.5f);
    EXPECT_FLOAT_EQ(r->attenuation[2], 0.25f);
    if (c.type != 3) continue;
    EXPECT_FLOAT_EQ(r->spot_direction[0], 4.0f);
    EXPECT_FLOAT_EQ(r->spot_direction[2], 6.0f);
    EXPECT_FLOAT_EQ(r->cone_angle, 60.0f);
    EXPECT_FLOAT_EQ(r->focus, 7.0f);
  }
}

TEST_F(GrLight, OneRecordPerDestinationRebuiltEverywhereAfterAChange) {
  jixtest::RecordingDestination one("dest");
  jixtest::RecordingDestination two("dest2");
  give_light_slots(one.rec().table());
  give_light_slots(two.rec().table());
  run("l = obj_new('JIXgrLight', TYPE=1) & v = obj_new()");
  const JIX_HVID id = id_of("l");
  run("l->drawself, dest, v & l->drawself, dest2, v");
  ASSERT_EQ(slots(), (std::vector<std::string>{"Point", "Draw", "Point", "Draw"}));
  EXPECT_EQ(g_calls[0].ctx, one.context());
  EXPECT_EQ(g_calls[2].ctx, two.context());
  void *first = g_calls[0].record;
  void *second = g_calls[2].record;
  JIX_GR_CACHE_ENTRY *e1 = JIX_igSrcDestCacheSeek(one.object(), id, nullptr, nullptr);
  JIX_GR_CACHE_ENTRY *e2 = JIX_igSrcDestCacheSeek(two.object(), id, nullptr, nullptr);
  ASSERT_NE(e1, nullptr);
  ASSERT_NE(e2, nullptr);
  EXPECT_EQ(e1->object, first);
  EXPECT_EQ(e2->object, second);
  EXPECT_EQ(JIX_igSrcDestCacheSeekNext(id, e1), nullptr);  // one entry each
  // Drawn again unchanged: the cached record is only switched on.
  g_calls.clear();
  run("l->drawself, dest, v");
  ASSERT_EQ(slots(), (std::vector<std::string>{"Draw"}));
  EXPECT_EQ(g_calls[0].record, first);
  // Each light keyword (and COLOR) makes the next draw rebuild: both
  // records go at once, the other destination builds its own at its draw.
  for (const char *change : {"LOCATION=[0, 0, 5]", "ATTENUATION=[2, 0, 0]", "CONEANGLE=10", "DIRECTION=[0, 1, 0]",
                             "FOCUS=2", "INTENSITY=0.3", "LIGHT_INDEX=2", "TYPE=1", "COLOR=[1, 2, 3]"}) {
    SCOPED_TRACE(change);
    g_calls.clear();
    run((std::string("l->setproperty, ") + change).c_str());
    run("l->drawself, dest, v");
    ASSERT_EQ(slots(), (std::vector<std::string>{"Destroy", "Destroy", "Point", "Draw"}));
    EXPECT_EQ(JIX_igSrcDestCacheSeek(two.object(), id, nullptr, nullptr), nullptr);
    g_calls.clear();
    run("l->drawself, dest2, v");
    EXPECT_EQ(slots(), (std::vector<std::string>{"Point", "Draw"}));
    EXPECT_NE(JIX_igSrcDestCacheSeek(two.object(), id, nullptr, nullptr), nullptr);
  }
  // A refused value changes nothing: no rebuild.
  g_calls.clear();
  run("l->setproperty, TYPE=4");
  run("l->drawself, dest, v");
  EXPECT_EQ(slots(), (std::vector<std::string>{"Draw"}));
  // Destroying the light destroys its records in both destinations.
  g_destroyed = 0;
  run("obj_destroy, l");
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_EQ(JIX_igSrcDestCacheSeek(one.object(), id, nullptr, nullptr), nullptr);
  EXPECT_EQ(JIX_igSrcDestCacheSeek(two.object(), id, nullptr, nullptr), nullptr);
  run("obj_destroy, v");
}

// A table whose light slots are the defaults (no lighting) builds nothing:
// nothing is cached or switched on, and the next draw tries again.
TEST_F(GrLight, ASlotThatBuildsNothingLeavesNothingCached) {
  jixtest::RecordingDestination dest("dest");
  run("l = obj_new('JIXgrLight', TYPE=2) & v = obj_new()");
  const JIX_HVID id = id_of("l");
  run("l->drawself, dest, v");
  run("l->drawself, dest, v");
  EXPECT_EQ(dest.rec().count("CreateDirectedLight"), 2);
  EXPECT_EQ(dest.rec().count("DrawLight"), 0);
  EXPECT_EQ(JIX_igSrcDestCacheSeek(dest.object(), id, nullptr, nullptr), nullptr);
  run("obj_destroy, [l, v]");
}

TEST_F(GrLight, RefusedValuesKeepTheOldOnesAndAFailedInitMakesNoObject) {
  run("l = obj_new('JIXgrLight', TYPE=3, LIGHT_INDEX=5)");
  EXPECT_EQ(code_of("l->setproperty, TYPE=4, LIGHT_INDEX=9, INTENSITY=0.25"), JIX_M_KEYWORD_BADVAL);
  EXPECT_EQ(view_of("l").type, 3);
  EXPECT_EQ(view_of("l").light_index, 5);
  EXPECT_FLOAT_EQ(view_of("l").intensity, 0.25f);  // the others are applied
  for (const char *bad : {"LIGHT_INDEX=-2", "LIGHT_INDEX=8", "TYPE=-1", "TYPE=4"})
    EXPECT_EQ(code_of((std::string("l->setproperty, ") + bad).c_str()), JIX_M_KEYWORD_BADVAL) << bad;
  EXPECT_EQ(code_of("l->setproperty, LIGHT_INDEX=-1, TYPE=0"), 0);
  EXPECT_EQ(view_of("l").type, 0);
  EXPECT_EQ(view_of("l").light_index, -1);
  run("obj_destroy, l");
  const JIX_MEMINT before = JIX_HeapVarNum();
  EXPECT_EQ(code_of("l2 = obj_new('JIXgrLight', TYPE=7, COLOR=[1, 2, 3], NAME='x')"), JIX_M_KEYWORD_BADVAL);
  EXPECT_EQ(number("print, obj_valid(l2)"), 0);
  EXPECT_EQ(JIX_HeapVarNum(), before);
}

// A light saved by a version before 700 draws with LIGHT_INDEX -1 once
// restored; SAVE, RESTORE and destruction leave no heap variable behind.
TEST_F(GrLight, RestoredOldLightsLoseTheirIndexAndNothingLeaks) {
  const JIX_MEMINT before = JIX_HeapVarNum();
  const std::string file =
      (std::filesystem::temp_directory_path() / ("jix_light_" + std::to_string(::getpid()) + ".sav")).string();
  for (int version : {600, 851}) {
    SCOPED_TRACE(version);
    run("l = obj_new('JIXgrLight', TYPE=1, LIGHT_INDEX=3, COLOR=[9, 8, 7], NAME='lamp')");
    jix::gr_light_part(hv_of("l"))->version = version;
    run(("save, l, filename='" + file + "' & obj_destroy, l & l = 0").c_str());
    EXPECT_EQ(JIX_HeapVarNum(), before);
    run(("restore, '" + file + "'").c_str());
    ASSERT_NE(hv_of("l"), nullptr);
    EXPECT_TRUE(hv_of("l")->flags & JIX_HV_STALE);
    {
      jixtest::RecordingDestination dest("dest");
      give_light_slots(dest.rec().table());
      g_calls.clear();
      run("v = obj_new() & l->drawself, dest, v & obj_destroy, v");
      EXPECT_FALSE(hv_of("l")->flags & JIX_HV_STALE);
      ASSERT_EQ(slots(), (std::vector<std::string>{"Point", "Draw"}));
      EXPECT_EQ(g_calls[0].index, version < 700 ? -1 : 3);
      EXPECT_EQ(number("l->getproperty, LIGHT_INDEX=i & print, i"), version < 700 ? -1 : 3);
      run("obj_destroy, l & l = 0");
      EXPECT_EQ(g_destroyed, 1);
      g_destroyed = 0;
    }
    std::filesystem::remove(file);
    EXPECT_EQ(JIX_HeapVarNum(), before);
  }
}

}  // namespace
