// The software renderer's lights in an off-screen context: the records the
// Create slots make, the library lights a view's lights become (position and
// w, spot cutoff, the eight-light limit, software transforms), pixels of a
// lit grid against a numpy Lambert reference, lighting on and off with and
// without force under each lighting mode, the shade range and the material
// colour.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ograph/render/mesa/mesa_light.hpp"
#include "ograph/render/mesa/mesa_table.hpp"
#include "support/osmesa_context.hpp"

namespace {

#include "mesa_light_reference.inc"

JIX_ULONG pack(unsigned r, unsigned g, unsigned b, unsigned a = 255) { return r | g << 8 | b << 16 | a << 24; }

struct Vec4 {
  GLfloat v[4];
};
Vec4 light_vector(GLenum light, GLenum what) {
  Vec4 out{{-9, -9, -9, -9}};
  glGetLightfv(light, what, out.v);
  return out;
}
GLfloat light_float(GLenum light, GLenum what) {
  GLfloat f = -9;
  glGetLightfv(light, what, &f);
  return f;
}
Vec4 model_ambient() {
  Vec4 out{};
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, out.v);
  return out;
}
Vec4 current_colour() {
  Vec4 out{};
  glGetFloatv(GL_CURRENT_COLOR, out.v);
  return out;
}
void expect_vec(const Vec4 &got, float a, float b, float c, float d, float tol = 1e-6f) {
  EXPECT_NEAR(got.v[0], a, tol);
  EXPECT_NEAR(got.v[1], b, tol);
  EXPECT_NEAR(got.v[2], c, tol);
  EXPECT_NEAR(got.v[3], d, tol);
}

// Records are freed at the end of the test.
class Lights {
 public:
  explicit Lights(JIX_DS_CONTEXT *ctx) : ctx_(ctx) {}
  ~Lights() {
    for (void *r : made_) EXPECT_EQ(JIX_MesaDestroyLight(ctx_, r, MSG_RET, nullptr), 1);
  }
  Lights(const Lights &) = delete;
  Lights &operator=(const Lights &) = delete;
  void *keep(void *r) {
    EXPECT_NE(r, nullptr);
    made_.push_back(r);
    return r;
  }
  void *ambient(JIX_ULONG colour, float intensity = 1.0f) {
    return keep(JIX_MesaCreateAmbientLight(ctx_, intensity, colour, MSG_RET, nullptr));
  }
  void *directed(const double *d, JIX_ULONG colour = pack(255, 255, 255), float intensity = 1.0f) {
    return keep(JIX_MesaCreateDirectedLight(ctx_, intensity, kAtten, colour, d, -1, MSG_RET, nullptr));
  }
  void *point(const double *p, JIX_ULONG colour = pack(255, 255, 255)) {
    return keep(JIX_MesaCreatePointLight(ctx_, 1.0f, kAtten, colour, p, -1, MSG_RET, nullptr));
  }
  void *spot(const double *p, const float *d, float cone, float focus) {
    return keep(
        JIX_MesaCreateSpotLight(ctx_, 1.0f, kAtten, pack(255, 255, 255), p, d, cone, focus, -1, MSG_RET, nullptr));
  }
  static constexpr float kAtten[3] = {1.0f, 0.5f, 0.25f};

 private:
  JIX_DS_CONTEXT *ctx_;
  std::vector<void *> made_;
};

class MesaLight : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.ok());
    JIX_DSMakeDefaultTable(gl_.table());
    mesa_fill_slots(gl_.table());
    ctx_ = gl_.context();
    set_mode(0);
    ctx_->table->ResetLights(ctx_);
  }
  void TearDown() override {
    // The lighting mode and the light counter are the process's.
    set_mode(0);
    if (ctx_) ctx_->table->ResetLights(ctx_);
  }
  void set_mode(JIX_LONG mode) {
    JIX_DS_SHADE_RANGE r{0, {mode, 0}};
    gl_.context()->table->SetShadeRange(gl_.context(), &r);
  }
  static bool lit() { return glIsEnabled(GL_LIGHTING) == GL_TRUE; }
  static GLint two_side() {
    GLint v = -1;
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &v);
    return v;
  }

  jixtest::OsMesaContext gl_{64, 64};
  JIX_DS_CONTEXT *ctx_ = nullptr;
};

TEST_F(MesaLight, TheSlotsAreInTheTable) {
  JIX_DS_TABLE *t = gl_.table();
  EXPECT_EQ(t->CreateAmbientLight, JIX_MesaCreateAmbientLight);
  EXPECT_EQ(t->CreateDirectedLight, JIX_MesaCreateDirectedLight);
  EXPECT_EQ(t->CreatePointLight, JIX_MesaCreatePointLight);
  EXPECT_EQ(t->CreateSpotLight, JIX_MesaCreateSpotLight);
  EXPECT_EQ(t->DestroyLight, JIX_MesaDestroyLight);
  EXPECT_EQ(t->DrawLight, JIX_MesaDrawLight);
  EXPECT_EQ(t->SetLighting, JIX_MesaSetLighting);
  EXPECT_EQ(t->SetShadeRange, JIX_MesaSetShadeRange);
  EXPECT_EQ(t->GetShadeRange, JIX_MesaGetShadeRange);
  EXPECT_EQ(t->ResetLights, JIX_MesaResetLights);
}

TEST_F(MesaLight, RecordsHoldTheScaledColourAndThePositionWithItsW) {
  Lights lights(ctx_);
  const double p[3] = {1, -2, 3};
  const float d[3] = {0, 1, 0};
  const auto *a = static_cast<JIX_MESA_LIGHT *>(lights.ambient(pack(255, 128, 0), 0.5f));
  EXPECT_EQ(a->kind, JIX_MESA_LIGHT_AMBIENT);
  EXPECT_FLOAT_EQ(a->red, 0.5f);
  EXPECT_NEAR(a->green, 0.2509804f, 1e-7);
  EXPECT_FLOAT_EQ(a->blue, 0.0f);
  const struct {
    const JIX_MESA_LIGHT *r;
    int kind;
    double w;
  } cases[] = {{static_cast<JIX_MESA_LIGHT *>(lights.directed(p)), JIX_MESA_LIGHT_DIRECTED, 0.0},
               {static_cast<JIX_MESA_LIGHT *>(lights.point(p)), JIX_MESA_LIGHT_POINT, 1.0},
               {static_cast<JIX_MESA_LIGHT *>(lights.spot(p, d, 40, 3)), JIX_MESA_LIGHT_SPOT, 1.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(c.r->kind, c.kind);
    EXPECT_EQ(c.r->x, 1.0);
    EXPECT_EQ(c.r->y, -2.0);
    EXPECT_EQ(c.r->z, 3.0);
    EXPECT_EQ(c.r->w, c.w);
    EXPECT_EQ(std::memcmp(c.r->attenuation, Lights::kAtten, sizeof Lights::kAtten), 0);
  }
  EXPECT_FLOAT_EQ(cases[2].r->spot_direction[1], 1.0f);
  EXPECT_FLOAT_EQ(cases[2].r->cone_angle, 40.0f);
  EXPECT_FLOAT_EQ(cases[2].r->focus, 3.0f);
}

// What each kind becomes in the library: w 0 and 1, the attenuation, the
// cutoff half the cone angle (180 for every other kind), and an ambient
// light that uses a number but only sets the light model's ambient.
TEST_F(MesaLight, DrawnLightsBecomeLibraryLights) {
  Lights lights(ctx_);
  const double p[3] = {1, 2, 3};
  const float d[3] = {0, 0, -1};
  JIX_DS_TABLE *t = ctx_->table;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  t->DrawLight(ctx_, lights.ambient(pack(51, 102, 153)), 0, nullptr);
  t->DrawLight(ctx_, lights.directed(p, pack(255, 0, 255), 0.5f), 0, nullptr);
  t->DrawLight(ctx_, lights.point(p), 0, nullptr);
  t->DrawLight(ctx_, lights.spot(p, d, 60, 5), 0, nullptr);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  expect_vec(model_ambient(), 0.2f, 0.4f, 0.6f, 1.0f);
  for (GLenum n : {GL_LIGHT1, GL_LIGHT2, GL_LIGHT3}) EXPECT_TRUE(glIsEnabled(n)) << n - GL_LIGHT0;
  EXPECT_FALSE(glIsEnabled(GL_LIGHT4));
  expect_vec(light_vector(GL_LIGHT1, GL_POSITION), 1, 2, 3, 0);
  expect_vec(light_vector(GL_LIGHT2, GL_POSITION), 1, 2, 3, 1);
  expect_vec(light_vector(GL_LIGHT1, GL_DIFFUSE), 0.5f, 0, 0.5f, 1);
  expect_vec(light_vector(GL_LIGHT1, GL_SPECULAR), 0.5f, 0, 0.5f, 1);
  EXPECT_FLOAT_EQ(light_float(GL_LIGHT2, GL_CONSTANT_ATTENUATION), 1.0f);
  EXPECT_FLOAT_EQ(light_float(GL_LIGHT2, GL_LINEAR_ATTENUATION), 0.5f);
  EXPECT_FLOAT_EQ(light_float(GL_LIGHT2, GL_QUADRATIC_ATTENUATION), 0.25f);
  EXPECT_FLOAT_EQ(light_float(GL_LIGHT1, GL_SPOT_CUTOFF), 180.0f);
  EXPECT_FLOAT_EQ(light_float(GL_LIGHT2, GL_SPOT_CUTOFF), 180.0f);
  EXPECT_FLOAT_EQ(light_float(GL_LIGHT3, GL_SPOT_CUTOFF), 30.0f);
  EXPECT_FLOAT_EQ(light_float(GL_LIGHT3, GL_SPOT_EXPONENT), 5.0f);
  expect_vec(light_vector(GL_LIGHT3, GL_SPOT_DIRECTION), 0, 0, -1, -9);  // three values written
  // The reset switches them off and gives a white ambient.
  t->ResetLights(ctx_);
  for (int k = 0; k < 8; k++) EXPECT_FALSE(glIsEnabled(static_cast<GLenum>(GL_LIGHT0 + k)));
  expect_vec(model_ambient(), 1, 1, 1, 1);
  // The first light after the reset makes the ambient black.
  t->DrawLight(ctx_, lights.point(p), 0, nullptr);
  expect_vec(model_ambient(), 0, 0, 0, 1);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
}

// Nine lights in a view: the ninth is ignored without a message; the ambient
// light counts towards the eight.
TEST_F(MesaLight, TheNinthLightOfAViewIsIgnored) {
  Lights lights(ctx_);
  JIX_DS_TABLE *t = ctx_->table;
  t->DrawLight(ctx_, lights.ambient(pack(10, 10, 10)), 0, nullptr);
  for (unsigned k = 1; k <= 8; k++) {
    const double p[3] = {static_cast<double>(k), 0, 1};
    t->DrawLight(ctx_, lights.point(p, pack(k * 20, 0, 0)), 0, nullptr);
  }
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  for (int k = 1; k < 8; k++) EXPECT_TRUE(glIsEnabled(static_cast<GLenum>(GL_LIGHT0 + k)));
  // GL_LIGHT7 holds the eighth light (the seventh point light), not the ninth.
  expect_vec(light_vector(GL_LIGHT7, GL_POSITION), 7, 0, 1, 1);
  EXPECT_NEAR(light_vector(GL_LIGHT7, GL_DIFFUSE).v[0], 140.0f / 255.0f, 1e-6);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// With software transforms the library's model-view stays the identity:
// positions go through the matrix manager's model-view, spot directions
// through its inverse.
TEST_F(MesaLight, SoftwareTransformsMoveThePositionAndTheSpotDirection) {
  Lights lights(ctx_);
  ASSERT_NE(ctx_->mm, nullptr);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  double m[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 10, 20, 30, 1};  // scale, then translate
  std::memcpy(ctx_->mm->model_view.top->matrix, m, sizeof m);
  ctx_->flags |= JIX_DS_CTX_F_SOFT_MATRIX;
  const double p[3] = {1, 1, 1};
  const float d[3] = {1, 1, 1};
  JIX_DS_TABLE *t = ctx_->table;
  t->DrawLight(ctx_, lights.point(p), 0, nullptr);
  t->DrawLight(ctx_, lights.directed(p), 0, nullptr);
  t->DrawLight(ctx_, lights.spot(p, d, 90, 0), 0, nullptr);
  expect_vec(light_vector(GL_LIGHT0, GL_POSITION), 12, 24, 38, 1);
  expect_vec(light_vector(GL_LIGHT1, GL_POSITION), 2, 4, 8, 0);  // no translation for w 0
  const Vec4 dir = light_vector(GL_LIGHT2, GL_SPOT_DIRECTION);
  EXPECT_NEAR(dir.v[0], 0.5f, 1e-6);
  EXPECT_NEAR(dir.v[1], 0.25f, 1e-6);
  EXPECT_NEAR(dir.v[2], 0.125f, 1e-6);
  ctx_->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_SOFT_MATRIX);
  // Without the flag the library's model-view does it.
  t->ResetLights(ctx_);
  t->DrawLight(ctx_, lights.point(p), 0, nullptr);
  expect_vec(light_vector(GL_LIGHT0, GL_POSITION), 1, 1, 1, 1);
}

// An 8 x 8 grid of tiles, each with its own normal, under one directional
// light with no specular part: the pixels follow Lambert's law as numpy
// computes it.
TEST_F(MesaLight, ALitGridFollowsTheLambertReference) {
  Lights lights(ctx_);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 64, 0, 64, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gl_.clear(0, 0, 0, 1);
  glShadeModel(GL_FLAT);
  JIX_DS_TABLE *t = ctx_->table;
  const JIX_ULONG colour = pack(kLambertLightColour[0], kLambertLightColour[1], kLambertLightColour[2]);
  t->DrawLight(ctx_, lights.directed(kLambertLightLocation, colour, kLambertIntensity), 0, nullptr);
  set_mode(1);
  t->SetLighting(ctx_, 1, 0);
  ASSERT_TRUE(lit());
  ctx_->alpha = 1.0f;
  JIX_MesaSetMaterialColor(ctx_, pack(kLambertMaterial[0], kLambertMaterial[1], kLambertMaterial[2]));
  glBegin(GL_QUADS);
  for (const auto &tile : kLambertTiles) {
    const float x = 8.0f * static_cast<float>(tile.i), y = 8.0f * static_cast<float>(tile.j);
    glNormal3fv(tile.n);
    glVertex2f(x, y);
    glVertex2f(x + 8, y);
    glVertex2f(x + 8, y + 8);
    glVertex2f(x, y + 8);
  }
  glEnd();
  t->SetLighting(ctx_, 0, 0);
  int checked_lit = 0;
  for (const auto &tile : kLambertTiles) {
    const uint32_t px = gl_.pixel(8 * tile.i + 4, 8 * tile.j + 4);
    for (int c = 0; c < 3; c++) {
      const double got = static_cast<double>((px >> (8 * c)) & 0xFF);
      EXPECT_NEAR(got, tile.rgb[c], 1.5) << "tile " << tile.i << ", " << tile.j << " channel " << c;
    }
    if (tile.rgb[0] > 10) checked_lit++;
  }
  EXPECT_GT(checked_lit, 10);
}

// Lighting goes on only with a light drawn (or force in RGB) and a lighting
// mode other than 2; mode 1 is one-sided, 0 two-sided; going off re-sends
// the current colour.
TEST_F(MesaLight, SetLightingFollowsLightsForceModeAndColourModel) {
  Lights lights(ctx_);
  JIX_DS_TABLE *t = ctx_->table;
  ctx_->color = pack(10, 20, 30);
  ctx_->alpha = 0.5f;
  glColor4f(1, 1, 1, 1);
  // No light drawn.
  t->SetLighting(ctx_, 1, 0);
  EXPECT_FALSE(lit());
  EXPECT_FALSE(ctx_->flags & JIX_DS_CTX_F_LIGHTING);
  expect_vec(current_colour(), 10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 128 / 255.0f);
  t->SetLighting(ctx_, 1, 1);
  EXPECT_TRUE(lit());
  EXPECT_TRUE(ctx_->flags & JIX_DS_CTX_F_LIGHTING);
  ctx_->color_model = 1;
  t->SetLighting(ctx_, 1, 1);  // force does not apply to colour-index
  EXPECT_FALSE(lit());
  ctx_->color_model = 0;
  // With a light: the modes.
  const double p[3] = {0, 0, 1};
  t->DrawLight(ctx_, lights.directed(p), 0, nullptr);
  const struct {
    JIX_LONG mode;
    bool on;
    GLint two_side;
  } modes[] = {{0, true, 1}, {1, true, 0}, {2, false, -1}, {7, true, 1}};
  for (const auto &m : modes) {
    SCOPED_TRACE(m.mode);
    set_mode(m.mode);
    for (int force : {0, 1}) {
      t->SetLighting(ctx_, 0, force);
      EXPECT_FALSE(lit());
      t->SetLighting(ctx_, 1, force);
      EXPECT_EQ(lit(), m.on);
      EXPECT_EQ((ctx_->flags & JIX_DS_CTX_F_LIGHTING) != 0, m.on);
      if (m.on) {
        EXPECT_EQ(two_side(), m.two_side);
      }
    }
  }
}

// In the colour-index model the colour is re-sent as the RGB colour of its
// index in the destination's lookup table (through the index table when
// there is one; nothing for an index at or above the number of colours).
TEST_F(MesaLight, ColourIndexLightingOffSendsTheLookupTableColour) {
  JIX_DS_TABLE *t = ctx_->table;
  ctx_->color_model = 1;
  ctx_->n_colors = 256;
  ctx_->color = 77;
  glColor4f(1, 0, 0, 1);
  t->SetLighting(ctx_, 0, 0);
  expect_vec(current_colour(), 77 / 255.0f, 77 / 255.0f, 77 / 255.0f, 1);
  JIX_ULONG table[4] = {3, 2, 1, 0};
  ctx_->index_table = table;
  ctx_->n_colors = 4;  // a ramp of 0, 85, 170, 255
  ctx_->color = 1;
  t->SetLighting(ctx_, 0, 0);
  expect_vec(current_colour(), 170 / 255.0f, 170 / 255.0f, 170 / 255.0f, 1);
  glColor4f(1, 0, 0, 1);
  ctx_->color = 4;
  t->SetLighting(ctx_, 0, 0);
  expect_vec(current_colour(), 1, 0, 0, 1);  // unchanged
  ctx_->index_table = nullptr;
  ctx_->color_model = 0;
}

TEST_F(MesaLight, ShadeRangeKeepsTheModeAndTheIndexRange) {
  JIX_DS_TABLE *t = ctx_->table;
  JIX_DS_SHADE_RANGE set{1, {16, 200}};
  t->SetShadeRange(ctx_, &set);
  set = {0, {1, 99}};
  t->SetShadeRange(ctx_, &set);
  set = {5, {7, 7}};  // ignored
  t->SetShadeRange(ctx_, &set);
  JIX_DS_SHADE_RANGE got{0, {-5, -5}};
  t->GetShadeRange(ctx_, &got);
  EXPECT_EQ(got.value[0], 1);
  EXPECT_EQ(got.value[1], -5);  // kind 0 fills only the mode
  got = {1, {-5, -5}};
  t->GetShadeRange(ctx_, &got);
  EXPECT_EQ(got.value[0], 16);
  EXPECT_EQ(got.value[1], 200);
  got = {2, {-5, -5}};
  t->GetShadeRange(ctx_, &got);
  EXPECT_EQ(got.value[0], -5);
  EXPECT_EQ(got.value[1], -5);
  // The range changes no drawing state.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MesaLight, MaterialColourUsesTheContextsAlphaInRgbOnly) {
  ctx_->alpha = 0.25f;
  JIX_MesaSetMaterialColor(ctx_, pack(255, 51, 0));
  Vec4 front{}, back{};
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, front.v);
  glGetMaterialfv(GL_BACK, GL_AMBIENT, back.v);
  expect_vec(front, 1, 0.2f, 0, 0.25f);
  expect_vec(back, 1, 0.2f, 0, 0.25f);
  ctx_->color_model = 1;
  JIX_MesaSetMaterialColor(ctx_, pack(0, 0, 255));
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, front.v);
  expect_vec(front, 1, 0.2f, 0, 0.25f);
  ctx_->color_model = 0;
}

}  // namespace
