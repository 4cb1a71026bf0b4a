// Lights of a view as the library's eight lights, watched through a
// recording dispatch table: which lights are enabled, the ambient colour,
// when lighting goes on, indices asked for, the shading range.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "opengl/gl_egl_fixture.hpp"
#include "opengl/gl_recording.hpp"

namespace {

using Calls = std::vector<std::string>;

// The lights are made and drawn through the driver table while a recorder logs each library call
// as text, so the checks compare call strings and no GL context is made. A light test typically
// resets the lights, clears the log, draws lights through point or ambient, and then calls
// SetLighting, which decides from what was drawn whether lighting goes on. The fixture keeps every
// light it makes in lights_ until TearDown, so ResetLights between rounds leaves the light objects
// themselves alive.
class GlLight : public jixtest::GlEglTest {
 protected:
  void SetUp() override {
    GlEglTest::SetUp();
    c_ = window(10, 10);
    ctx_ = &c_->ds;
    ctx_->alpha = 1.0f;
  }
  // Destruction and the mode reset both go through the table with ctx_, so they come before the
  // base class takes the window down. The mode goes back to 0 because the spot light test ends
  // with it at 1.
  void TearDown() override {
    for (void *l : lights_) table_->DestroyLight(ctx_, l, MSG_RET, nullptr);
    JIX_DS_SHADE_RANGE mode{0, {0, 0}};
    table_->SetShadeRange(ctx_, &mode);
    GlEglTest::TearDown();
  }
  // An index of -1 asks for no particular library light. The pointer stays owned by lights_, so a
  // test must not destroy it.
  void *point(int index) {
    const float attenuation[3] = {1, 0, 0};
    const double where[3] = {0, 0, 1};
    lights_.push_back(table_->CreatePointLight(ctx_, 1.0f, attenuation, 0xFFFFFF, where, index, MSG_RET, nullptr));
    return lights_.back();
  }
  void *ambient(JIX_ULONG color) {
    lights_.push_back(table_->CreateAmbientLight(ctx_, 0.5f, color, MSG_RET, nullptr));
    return lights_.back();
  }
  // Whole strings are compared, arguments included, so a count for one light never picks up calls
  // for another.
  static int count(const jixtest::GlRecording &rec, const std::string &call) {
    return static_cast<int>(std::count(rec.calls.begin(), rec.calls.end(), call));
  }

  JIX_WINDOW_CONTEXT *c_ = nullptr;
  JIX_DS_CONTEXT *ctx_ = nullptr;
  std::vector<void *> lights_;
};

constexpr int kLight0 = GL_LIGHT0;
std::string enable(int light) { return "Enable(" + std::to_string(light) + ")"; }

TEST_F(GlLight, AnAmbientOnlyViewIsLitWithoutALibraryLight) {
  jixtest::GlRecording rec;
  table_->ResetLights(ctx_);
  rec.calls.clear();
  // The light is created after the log was cleared, so the expected list covers creation as well
  // as drawing. 2899 is GL_LIGHT_MODEL_AMBIENT: the colour goes to the light model and uses up
  // none of the eight lights.
  table_->DrawLight(ctx_, ambient(0x0000FF), MSG_RET, nullptr);
  EXPECT_EQ(rec.calls, (Calls{"LightModelfv(2899, p)", "LightModelfv(2899, p)"}));
  table_->SetLighting(ctx_, 1, 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(count(rec, enable(kLight0 + i)), 0);
  EXPECT_EQ(count(rec, "Enable(2896)"), 1);
  EXPECT_TRUE(ctx_->flags & JIX_DS_CTX_F_LIGHTING);
  const auto *l = static_cast<const JIX_GL_LIGHT *>(lights_.back());
  // Red is the low byte of the colour, so 0x0000FF at intensity 0.5 gives 255 / 255 * 0.5 = 0.5.
  EXPECT_FLOAT_EQ(l->color[0], 0.5f);
  EXPECT_EQ(l->index, -1);
}

TEST_F(GlLight, NoLightKeepsLightingOffUnlessUnlitIsAllowedInRgb) {
  jixtest::GlRecording rec;
  table_->ResetLights(ctx_);
  ctx_->color = 0x00102030;
  ctx_->alpha = 0.5f;
  rec.calls.clear();
  table_->SetLighting(ctx_, 1, 0);
  // With lighting off the plain colour is set instead: 0x00102030 splits from the low byte up into
  // 48, 32, 16, and alpha 0.5 becomes 128.
  EXPECT_EQ(rec.calls, (Calls{"Disable(2896)", "Color4ub(48, 32, 16, 128)"}));
  EXPECT_FALSE(ctx_->flags & JIX_DS_CTX_F_LIGHTING);
  rec.calls.clear();
  table_->SetLighting(ctx_, 1, 1);
  EXPECT_EQ(rec.calls, (Calls{"Enable(2896)", "LightModeli(2898, 1)"}));
  // Not in a colour-indexed one.
  ctx_->color_model = 1;
  rec.calls.clear();
  table_->SetLighting(ctx_, 1, 1);
  EXPECT_EQ(rec.calls, (Calls{"Disable(2896)", "Indexf(48)"}));
}

TEST_F(GlLight, TheNinthLightIsIgnoredAndAskedIndicesWin) {
  jixtest::GlRecording rec;
  table_->ResetLights(ctx_);
  rec.calls.clear();
  for (int i = 0; i < 9; ++i) table_->DrawLight(ctx_, point(-1), MSG_RET, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(count(rec, enable(kLight0 + i)), 1) << i;
  EXPECT_EQ(count(rec, "Lightfv(16384, 4609, p)"), 1);  // GL_LIGHT0's diffuse, once: the ninth did nothing
  // Two lights asking for 3 both set it.
  table_->ResetLights(ctx_);
  rec.calls.clear();
  table_->DrawLight(ctx_, point(3), MSG_RET, nullptr);
  table_->DrawLight(ctx_, point(3), MSG_RET, nullptr);
  EXPECT_EQ(count(rec, enable(kLight0 + 3)), 2);
  EXPECT_EQ(count(rec, enable(kLight0)), 0);
}

TEST_F(GlLight, IndicesNoLightHasTakeTheFirstFreeLight) {
  jixtest::GlRecording rec;
  // 8 is one past the last light, -5 is negative without being -1, and 1000 is far out. Light 0 is
  // taken first, so the first free one is light 1.
  for (const int index : {8, -5, 1000}) {
    table_->ResetLights(ctx_);
    table_->DrawLight(ctx_, point(0), MSG_RET, nullptr);
    rec.calls.clear();
    table_->DrawLight(ctx_, point(index), MSG_RET, nullptr);
    EXPECT_EQ(count(rec, enable(kLight0 + 1)), 1) << index;
    // The enable has to be the last call, so the light's parameters are in place before it shines.
    EXPECT_EQ(rec.calls.back(), enable(kLight0 + 1)) << index;
  }
}

TEST_F(GlLight, SpotConesAndTheLightingMode) {
  jixtest::GlRecording rec;
  table_->ResetLights(ctx_);
  const float attenuation[3] = {1, 0.5f, 0.25f};
  const double where[3] = {1, 2, 3};
  const float direction[3] = {0, 0, -1};
  lights_.push_back(table_->CreateSpotLight(ctx_, 1.0f, attenuation, 0x00FF00, where, direction, 60.0f, 2.0f, 2,
                                            MSG_RET, nullptr));
  rec.calls.clear();
  table_->DrawLight(ctx_, lights_.back(), MSG_RET, nullptr);
  EXPECT_EQ(count(rec, "Lightf(16386, 4614, 30)"), 1);   // GL_SPOT_CUTOFF half the cone
  EXPECT_EQ(count(rec, "Lightf(16386, 4613, 2)"), 1);    // GL_SPOT_EXPONENT
  EXPECT_EQ(count(rec, "Lightf(16386, 4616, 0.5)"), 1);  // GL_LINEAR_ATTENUATION
  // Mode 2: no lighting whatever was drawn; mode 1: one-sided.
  JIX_DS_SHADE_RANGE mode{0, {2, 0}};
  table_->SetShadeRange(ctx_, &mode);
  rec.calls.clear();
  table_->SetLighting(ctx_, 1, 1);
  EXPECT_EQ(rec.calls.front(), "Disable(2896)");
  JIX_DS_SHADE_RANGE got{0, {0, 0}};
  table_->GetShadeRange(ctx_, &got);
  EXPECT_EQ(got.value[0], 2);
  mode.value[0] = 1;
  table_->SetShadeRange(ctx_, &mode);
  rec.calls.clear();
  // The spot light drawn earlier still counts, so lighting goes on although unlit views are not
  // allowed here. Mode 1 leaves out the LightModeli(2898, 1) call, GL_LIGHT_MODEL_TWO_SIDE, that
  // mode 0 makes.
  table_->SetLighting(ctx_, 1, 0);
  EXPECT_EQ(rec.calls, (Calls{"Enable(2896)"}));
}

TEST_F(GlLight, ShadeRangeGoesThroughTheIndexMap) {
  jixtest::GlRecording rec;
  JIX_ULONG map[4] = {10, 11, 12, 13};
  ctx_->index_table = map;
  ctx_->n_colors = 4;
  JIX_DS_SHADE_RANGE range{1, {1, 3}};
  table_->SetShadeRange(ctx_, &range);
  EXPECT_EQ(rec.calls, (Calls{"Materialiv(1032, 5635, p)"}));
  JIX_DS_SHADE_RANGE got{1, {0, 0}};
  table_->GetShadeRange(ctx_, &got);
  // The range reads back as it was set, 1 and 3, and not as the map's entries 11 and 13.
  EXPECT_EQ(got.value[0], 1);
  EXPECT_EQ(got.value[1], 3);
  JIX_DS_SHADE_RANGE reset{1, {0, 0}};
  table_->SetShadeRange(ctx_, &reset);
}

}  // namespace
