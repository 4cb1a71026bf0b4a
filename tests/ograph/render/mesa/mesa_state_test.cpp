// The software renderer's state, matrix and clip-plane slots in an
// off-screen context: the library's state read back after each slot, the
// pass-through markers of vector output, the projections against the matrix
// manager's, and the shared transforms, stencil passes and colour
// conversion.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ograph/render/mesa/mesa_state.hpp"
#include "ograph/render/mesa/mesa_table.hpp"
#include "support/osmesa_context.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::captured;

// The value is a pixel's size, not a density: it equals 2540 / 72, so a smaller number means a
// finer device. Halving it, as the next constant does, gives two pixels per point.
constexpr double k72ppi = 35.27777777777778;
constexpr double k144ppi = 35.27777777777778 / 2.0;

// Fixture that gives each test its own 64 x 64 off-screen context. Tests set state through the
// slots of table() and read it back with the static helpers, which ask the library itself, so a
// slot that stored a value in the context without sending it would be noticed.
class MesaState : public jixtest::StatementTest {
 protected:
  // The order matters: the context has to exist before its table is filled and before glViewport
  // is called. A failed assertion here keeps the test body from running, so the tests use the
  // context without checking it.
  void SetUp() override {
    StatementTest::SetUp();
    gl_ = std::make_unique<jixtest::OsMesaContext>(64, 64);
    ASSERT_TRUE(gl_->ok());
    mesa_fill_slots(gl_->table());
    // At this resolution one point is one pixel. Tests that need another ratio overwrite
    // x_resolution before calling a slot.
    ctx()->x_resolution = k72ppi;
    ctx()->y_resolution = k72ppi;
    glViewport(0, 0, 64, 64);
  }
  // Releases the context as soon as the test ends, so ctx(), table() and gl() must not be used
  // after this.
  void TearDown() override { gl_.reset(); }

  JIX_DS_CONTEXT *ctx() { return gl_->context(); }
  JIX_DS_TABLE *table() { return gl_->table(); }
  jixtest::OsMesaContext &gl() { return *gl_; }

  // Only the first value is returned, but the array has room for four because some queries write a
  // whole vector.
  static float get_float(GLenum what) {
    GLfloat v[4] = {};
    glGetFloatv(what, v);
    return v[0];
  }
  static GLint get_int(GLenum what) {
    GLint v[4] = {};
    glGetIntegerv(what, v);
    return v[0];
  }
  // Unit square ortho projection, identity model-view.
  static void unit_view() {
    // With this projection the range -1 to 1 spans the 64 pixels, so one unit is 32 pixels and 0
    // falls on the edge between pixels 31 and 32. Model-view is left as the current matrix mode.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  // Covers the whole viewport under unit_view(), in white, so each pixel that stays 0 was held
  // back by clipping or by the stencil.
  static void full_quad() {
    glColor3ub(255, 255, 255);
    glRectf(-1, -1, 1, 1);
  }

 private:
  std::unique_ptr<jixtest::OsMesaContext> gl_;
};

// ---- The table ------------------------------------------------------------

TEST_F(MesaState, FillSlotsPutsTheRendererIntoItsSlotsOnly) {
  // A table of its own, filled with the defaults first and the renderer second, so a slot that
  // still holds its default was not touched by mesa_fill_slots.
  JIX_DS_TABLE t{};
  JIX_DSMakeDefaultTable(&t);
  mesa_fill_slots(&t);
  EXPECT_EQ(t.DestroyContext, &JIX_MesaDestroyContext);
  EXPECT_EQ(t.SetThick, &JIX_MesaSetThick);
  EXPECT_EQ(t.SetFrustum, &JIX_MesaSetFrustum);
  EXPECT_EQ(t.SetClipPlanes, &JIX_MesaSetClipPlanes);
  EXPECT_EQ(t.PushMatrix, &JIX_MesaPushMatrix);
  EXPECT_EQ(t.SetDepthFunction, &JIX_MesaSetDepthFunction);
  // Slots of the destinations' work keep their defaults.
  EXPECT_EQ(t.SetViewport, &JIX_DSSetViewport);
  EXPECT_EQ(t.Erase, &JIX_DSErase);
  EXPECT_EQ(t.GetDepthTest, &JIX_DSGetDepthTest);
  EXPECT_EQ(t.CreateContext, &JIX_DSCreateContext);
}

// ---- Context and render ----------------------------------------------------

int g_destroyed_images = 0;
void *g_destroyed_image = nullptr;
// Stands in for the image slot. A slot is a plain function pointer and cannot carry state, so the
// call count and the last image go to globals, which a test has to reset before it counts.
int fake_destroy_image(JIX_DS_CONTEXT *, void *image, int, JIX_ERRSTATE *) {
  g_destroyed_images++;
  g_destroyed_image = image;
  return 1;
}

// Two contexts are destroyed through the same table, one with an instance buffer and image and one
// with neither. The counter goes to 1 for the first and must still be 1 after the second.
TEST_F(MesaState, DestroyContextFreesInstanceImageAndMatrices) {
  JIX_DS_TABLE t{};
  JIX_DSMakeDefaultTable(&t);
  mesa_fill_slots(&t);
  // Set after both fills, so that neither can put another function over the fake.
  t.DestroyImage = fake_destroy_image;
  JIX_DS_CONTEXT *c = JIX_DSCreateContext(0, MSG_RET, nullptr);
  ASSERT_NE(c, nullptr);
  // The destroy function is called directly, so the fake is reached only through the context's own
  // table pointer.
  c->table = &t;
  c->instance_buffer = JIX_MemAlloc(256, "instance", MSG_RET);
  // Only the address of this local is used: the fake records it and frees nothing.
  int image = 0;
  c->instance_image = &image;
  JIX_MMPush(c->mm, MSG_RET, nullptr);  // a pushed entry goes too
  g_destroyed_images = 0;
  EXPECT_EQ(JIX_MesaDestroyContext(c, MSG_RET, nullptr), 1);
  EXPECT_EQ(g_destroyed_images, 1);
  EXPECT_EQ(g_destroyed_image, &image);
  // No instance: the image slot is not called.
  c = JIX_DSCreateContext(0, MSG_RET, nullptr);
  ASSERT_NE(c, nullptr);
  c->table = &t;
  EXPECT_EQ(JIX_MesaDestroyContext(c, MSG_RET, nullptr), 1);
  EXPECT_EQ(g_destroyed_images, 1);
  // A null context is accepted and gives the same result, 1, as a real one.
  EXPECT_EQ(JIX_MesaDestroyContext(nullptr, MSG_RET, nullptr), 1);
}

// The fields are first given values that differ from the expected ones, so the checks cannot pass
// on what the context held before BeginRender.
TEST_F(MesaState, BeginRenderResetsThePerDrawValues) {
  JIX_DS_CONTEXT *c = ctx();
  c->shininess = 3.0f;
  c->alpha = 0.25f;
  c->line_width = 7;
  c->line_style = 0x20F0F;
  EXPECT_EQ(table()->BeginRender(c, MSG_RET, nullptr), 1);
  EXPECT_EQ(c->shininess, 25.0f);
  EXPECT_EQ(c->alpha, 1.0f);
  // SetThick stores no width below 1, so after this reset the first SetThick of a draw differs
  // from the stored width and is sent to the library.
  EXPECT_EQ(c->line_width, 0);
  EXPECT_EQ(c->line_style, 0);
  EXPECT_EQ(table()->EndRender(c, MSG_RET, nullptr), 1);
  table()->Flush(c);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- Thickness and line style ------------------------------------------------

TEST_F(MesaState, ThicknessInPointsBecomesWholePixels) {
  // The width is points times k72ppi / x_resolution, cut to an integer and raised to at least 1.
  // At 144 ppi 2.5 points give 2.5 * 2 = 5. The ratio itself is not allowed below 1: at 100.0 it
  // would be 0.35 and 2 points would end as 1 pixel, but 2 is expected.
  struct Case {
    double x_resolution;
    float points;
    int pixels;
  } cases[] = {
      {k72ppi, 0.1f, 1},   // below a pixel: one pixel
      {k144ppi, 2.5f, 5},  // two pixels per point
      {k72ppi, 3.7f, 3},   // the integer part
      {100.0, 2.0f, 2},    // coarser than 72 ppi: a point is a pixel
      {k72ppi, 0.0f, 1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.points);
    ctx()->x_resolution = k.x_resolution;
    // Clears the stored width, so no case can be skipped as equal to the one before it.
    table()->BeginRender(ctx(), MSG_RET, nullptr);
    EXPECT_EQ(table()->SetThick(ctx(), k.points), k.pixels);
    EXPECT_EQ(ctx()->line_width, k.pixels);
    EXPECT_EQ(get_float(GL_LINE_WIDTH), static_cast<float>(k.pixels));
    // Points follow the same width as lines, so one SetThick call has to send both.
    EXPECT_EQ(get_float(GL_POINT_SIZE), static_cast<float>(k.pixels));
  }
}

TEST_F(MesaState, AnEqualThicknessIsSentOncePerDraw) {
  table()->BeginRender(ctx(), MSG_RET, nullptr);
  table()->SetThick(ctx(), 2.0f);
  glLineWidth(7.0f);  // stands for what the library holds if nothing is sent
  table()->SetThick(ctx(), 2.0f);
  // The library was set to 7 without the context knowing. Reading 7 again shows that the second
  // SetThick compared with the context's stored width and sent nothing.
  EXPECT_EQ(get_float(GL_LINE_WIDTH), 7.0f);
  table()->SetThick(ctx(), 2.9f);  // the same whole width
  EXPECT_EQ(get_float(GL_LINE_WIDTH), 7.0f);
  // Starting a new draw forgets the stored width, so the same 2.0 is now sent and replaces the 7.
  table()->BeginRender(ctx(), MSG_RET, nullptr);
  table()->SetThick(ctx(), 2.0f);
  EXPECT_EQ(get_float(GL_LINE_WIDTH), 2.0f);
}

// The low 16 bits of a style are the pattern and the bits above them the repeat. The factor is the
// repeat times the pixels per point: 0x20F0F has pattern 0x0F0F and repeat 2, which gives 2 at 72
// ppi and 2 * 2 = 4 at 144 ppi. Both -1 and 0x1FFFF mean a solid line, with stippling off.
TEST_F(MesaState, LineStylesSetTheStipple) {
  struct Case {
    JIX_LONG style;
    double x_resolution;
    bool stippled;
    GLint pattern;
    GLint factor;
  } cases[] = {
      {-1, k72ppi, false, 0, 0},           {0x1FFFF, k72ppi, false, 0, 0},
      {0x10000, k72ppi, true, 0x0000, 1},  {0x20F0F, k72ppi, true, 0x0F0F, 2},
      {0x20F0F, k144ppi, true, 0x0F0F, 4}, {0x00F0F, k144ppi, true, 0x0F0F, 1},  // no repeat field: factor 1
      {0x227C9, 100.0, true, 0x27C9, 2},                                         // coarse device: one pixel a point
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.style);
    glDisable(GL_LINE_STIPPLE);
    // An unrelated factor and pattern, so the values read back below can only come from
    // SetLineStyle.
    glLineStipple(9, 0x1234);
    ctx()->x_resolution = k.x_resolution;
    table()->BeginRender(ctx(), MSG_RET, nullptr);
    table()->SetLineStyle(ctx(), k.style);
    // The context keeps -1 as 0x1FFFF, so the two spellings of solid compare equal later.
    EXPECT_EQ(ctx()->line_style, k.style == -1 ? 0x1FFFF : k.style);
    EXPECT_EQ(glIsEnabled(GL_LINE_STIPPLE), k.stippled ? GL_TRUE : GL_FALSE);
    // Pattern and factor are compared only for stippled styles, since they have no effect while
    // stippling is off.
    if (k.stippled) {
      EXPECT_EQ(get_int(GL_LINE_STIPPLE_PATTERN), k.pattern);
      EXPECT_EQ(get_int(GL_LINE_STIPPLE_REPEAT), k.factor);
    }
  }
}

TEST_F(MesaState, AnEqualLineStyleIsSentOncePerDraw) {
  table()->BeginRender(ctx(), MSG_RET, nullptr);
  table()->SetLineStyle(ctx(), 0x1FFFF);
  // Switched on behind the context's back. A solid style that was really sent would switch it off
  // again, so its staying on shows that the second call was skipped.
  glEnable(GL_LINE_STIPPLE);
  table()->SetLineStyle(ctx(), -1);  // the same style
  EXPECT_EQ(glIsEnabled(GL_LINE_STIPPLE), GL_TRUE);
  table()->BeginRender(ctx(), MSG_RET, nullptr);
  table()->SetLineStyle(ctx(), -1);
  EXPECT_EQ(glIsEnabled(GL_LINE_STIPPLE), GL_FALSE);
}

TEST_F(MesaState, PatternZeroDrawsNothingAndSolidDrawsTheLine) {
  unit_view();
  table()->BeginRender(ctx(), MSG_RET, nullptr);
  // Pattern 0 keeps stippling on with no bit set, so no pixel of the line is drawn. The solid
  // style must then switch stippling off again within the same draw.
  for (JIX_LONG style : {JIX_LONG{0x10000}, JIX_LONG{-1}}) {
    SCOPED_TRACE(style);
    gl().clear();
    table()->SetLineStyle(ctx(), style);
    glColor3ub(255, 255, 255);
    glBegin(GL_LINES);
    // A y of exactly 0 would run along the edge between two pixel rows. 0.01 is 0.32 pixels above
    // it, inside row 32, so the solid line covers one row of 64 pixels.
    glVertex2f(-1.0f, 0.01f);
    glVertex2f(1.0f, 0.01f);
    glEnd();
    gl().finish();
    EXPECT_EQ(gl().count_not(0u), style == -1 ? 64 : 0);
  }
}

// ---- Vector output markers ------------------------------------------------

TEST_F(MesaState, VectorOutputLeavesTheMarkersInCallOrder) {
  std::vector<GLfloat> buf(256, -1.0f);
  // The buffer has to be given before feedback mode is entered, or the library refuses the mode.
  // No vertices are drawn in this test, so the stream holds pass-through values only.
  glFeedbackBuffer(static_cast<GLsizei>(buf.size()), GL_3D, buf.data());
  glRenderMode(GL_FEEDBACK);
  // Four different numbers, so that the operands of the projection marker show which viewport
  // value stands where.
  glViewport(1, 2, 30, 40);
  JIX_DS_CONTEXT *c = ctx();
  c->x_resolution = k144ppi;
  // This flag is what makes the slots write markers. The same kind of calls without it leave the
  // stream empty in the next test.
  c->flags |= JIX_DS_CTX_F_VECTOR;
  table()->BeginRender(c, MSG_RET, nullptr);
  table()->SetThick(c, 2.5f);
  table()->SetThick(c, 2.5f);  // unchanged: no marker
  table()->SetLineStyle(c, 0x20F0F);
  table()->BeginProjection(c);
  table()->EndProjection(c);
  table()->SetDepthFunction(c, 4);
  table()->SetThick(c, 0.3f);  // below a pixel: operand 1.0
  // Leaving feedback mode returns the number of floats written, and only then may the buffer be
  // read.
  const GLint n = glRenderMode(GL_RENDER);
  // Each pass-through call writes two floats, the token and its value, so a marker with one
  // operand takes four. The line style's second operand is the factor at 144 ppi, 2 * 2 = 4.
  const GLfloat PT = GL_PASS_THROUGH_TOKEN;
  const std::vector<GLfloat> expected = {
      PT, 700, PT, 5,  // thickness
      PT, 701, PT, 0x0F0F,
      PT, 4,  // line style
      PT, 704, PT, 1,
      PT, 2,   PT, 30,
      PT, 40,                                        // projection begins
      PT, 705,                                       // projection ends
      PT, 707, PT, static_cast<GLfloat>(GL_LEQUAL),  // depth function
      PT, 700, PT, 1,                                // thin line
  };
  ASSERT_EQ(n, static_cast<GLint>(expected.size()));
  EXPECT_EQ(std::vector<GLfloat>(buf.begin(), buf.begin() + n), expected);
}

TEST_F(MesaState, NoMarkersOutsideVectorOutput) {
  std::vector<GLfloat> buf(64, -1.0f);
  glFeedbackBuffer(static_cast<GLsizei>(buf.size()), GL_3D, buf.data());
  glRenderMode(GL_FEEDBACK);
  table()->BeginRender(ctx(), MSG_RET, nullptr);
  table()->SetThick(ctx(), 2.0f);
  table()->SetLineStyle(ctx(), 0x20F0F);
  table()->BeginProjection(ctx());
  table()->EndProjection(ctx());
  table()->SetDepthFunction(ctx(), 2);
  // Zero is the number of floats written. The same call also puts the library back into normal
  // drawing.
  EXPECT_EQ(glRenderMode(GL_RENDER), 0);
}

// ---- Colour ------------------------------------------------------------------

void current_color(float *rgb) {
  // The library writes four components here, so the colour goes through a local array and the
  // alpha is dropped.
  GLfloat v[4];
  glGetFloatv(GL_CURRENT_COLOR, v);
  for (int i = 0; i < 3; i++) rgb[i] = v[i];
}

TEST_F(MesaState, RgbColourIsSentAndStoredOpaque) {
  // Red is the lowest byte, so 0x00332211 has red 0x11, green 0x22 and blue 0x33. The top byte
  // comes in as 0 and is stored as 0xFF.
  table()->SetColor(ctx(), 0x00332211u, 0);
  EXPECT_EQ(ctx()->color, 0xFF332211u);
  float rgb[3];
  current_color(rgb);
  EXPECT_FLOAT_EQ(rgb[0], 0x11 / 255.0f);
  EXPECT_FLOAT_EQ(rgb[1], 0x22 / 255.0f);
  EXPECT_FLOAT_EQ(rgb[2], 0x33 / 255.0f);
}

// Without a palette the lookup table is the grey ramp over the number of
// colours: 16 colours step by 17.
TEST_F(MesaState, IndexedColourDrawsItsLookupTableEntry) {
  JIX_DS_CONTEXT *c = ctx();
  c->color_model = 1;
  c->n_colors = 16;
  // Each grey is the index times 17: index 3 gives 51. 0x1203 is cut to 0x03 and gives the same.
  // The last two cases lie outside their table and must leave the current colour alone.
  struct Case {
    JIX_ULONG color;
    bool with_table;
    float grey;  // expected, or -1 for unchanged
  } cases[] = {
      {3, false, 51 / 255.0f}, {0x1203, false, 51 / 255.0f},  // only the first byte is the index
      {200, false, -1},                                       // beyond the lookup table
      {2, true, 85 / 255.0f},                                 // through the index table to 5
      {16, true, -1},                                         // beyond the index table
  };
  JIX_ULONG index_table[16] = {};
  // The table is filled in reverse, so its entries differ from their positions. Colour 2 without
  // the table would give 2 * 17 = 34, so the expected 85 shows that entry 5 was reached through
  // it.
  for (int i = 0; i < 16; i++) index_table[i] = static_cast<JIX_ULONG>(15 - i);
  index_table[2] = 5;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.color);
    c->index_table = k.with_table ? index_table : nullptr;
    // Not a grey, so it cannot be mistaken for an entry of the ramp when an index is ignored.
    glColor3f(0.0f, 1.0f, 0.5f);
    table()->SetColor(c, k.color, 1);
    // The context stores the value as it was passed, uncut, even when the index is out of range
    // and nothing is drawn with it.
    EXPECT_EQ(c->color, k.color);
    float rgb[3];
    current_color(rgb);
    if (k.grey < 0) {
      EXPECT_FLOAT_EQ(rgb[0], 0.0f);
      EXPECT_FLOAT_EQ(rgb[1], 1.0f);
      EXPECT_FLOAT_EQ(rgb[2], 0.5f);
    } else {
      for (float v : rgb) EXPECT_FLOAT_EQ(v, k.grey);
    }
  }
  // The table is a local array and the context lives on until TearDown, so the pointer is taken
  // back before the array goes.
  c->index_table = nullptr;
}

TEST_F(MesaState, ColorToFloatConvertsRgbAndIndices) {
  ctx()->n_colors = 16;
  JIX_GR_COLOR rgb{};
  rgb.c.rgba[0] = 255;
  rgb.c.rgba[1] = 51;
  rgb.c.rgba[2] = 0;
  float out[4] = {-1, -1, -1, -1};
  JIX_MesaColorToFloat(ctx(), out, &rgb);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 0.2f);
  EXPECT_FLOAT_EQ(out[2], 0.0f);
  EXPECT_FLOAT_EQ(out[3], 1.0f);
  JIX_GR_COLOR index{};
  // The flag decides how the colour is read: with it the index goes through the lookup table,
  // without it the rgba bytes are divided by 255.
  index.flags = JIX_GR_COLOR_F_INDEX;
  index.c.index = 15;
  JIX_MesaColorToFloat(ctx(), out, &index);
  for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(out[i], 1.0f);
  index.c.index = 16;  // no such entry: red, green and blue are left alone
  float untouched[4] = {-1, -1, -1, -1};
  JIX_MesaColorToFloat(ctx(), untouched, &index);
  EXPECT_EQ(untouched[0], -1.0f);
  EXPECT_EQ(untouched[2], -1.0f);
  // Alpha is written even for an index without an entry, so a caller cannot take an unchanged
  // array as the sign of a bad index.
  EXPECT_EQ(untouched[3], 1.0f);
}

// ---- Other state ---------------------------------------------------------------

TEST_F(MesaState, AntialiasShadingAndStencilFillAreStored) {
  // 1 and 2 have hints of their own and other values, 0 and 7 here, get GL_NICEST. The context
  // keeps the value as given, not the one it was mapped to.
  const struct {
    int value;
    GLint hint;
  } hints[] = {{1, GL_DONT_CARE}, {2, GL_FASTEST}, {3, GL_NICEST}, {0, GL_NICEST}, {7, GL_NICEST}};
  for (const auto &k : hints) {
    table()->SetAntialias(ctx(), k.value);
    EXPECT_EQ(ctx()->antialias, k.value);
    EXPECT_EQ(get_int(GL_LINE_SMOOTH_HINT), k.hint) << k.value;
  }
  // 0 is flat and the other values tried are smooth. Flat comes a second time after smooth, so
  // that switching back is covered too.
  const struct {
    int value;
    GLint model;
  } shades[] = {{0, GL_FLAT}, {1, GL_SMOOTH}, {0, GL_FLAT}, {2, GL_SMOOTH}};
  for (const auto &k : shades) {
    table()->SetShading(ctx(), k.value);
    EXPECT_EQ(ctx()->shading, k.value);
    EXPECT_EQ(get_int(GL_SHADE_MODEL), k.model) << k.value;
  }
  table()->SetStencilBufferFill(ctx(), 1);
  EXPECT_EQ(ctx()->stencil_fill, 1);
  table()->SetStyle(ctx(), 2);
  EXPECT_EQ(ctx()->style, 2);
}

TEST_F(MesaState, CullingValues) {
  // The steps build on each other, so their order matters. Turning culling off leaves the face as
  // it was, which is why 0 and -1 still expect GL_FRONT from step 2.
  const struct {
    int value;
    GLboolean enabled;
    GLint face;
  } steps[] = {
      {1, GL_TRUE, GL_BACK},   {2, GL_TRUE, GL_FRONT},   {3, GL_TRUE, GL_FRONT},  // 3 changes nothing
      {0, GL_FALSE, GL_FRONT}, {-1, GL_FALSE, GL_FRONT}, {1, GL_TRUE, GL_BACK},
  };
  for (const auto &k : steps) {
    table()->SetCulling(ctx(), k.value);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), k.enabled) << k.value;
    EXPECT_EQ(get_int(GL_CULL_FACE_MODE), k.face) << k.value;
  }
}

TEST_F(MesaState, DepthCueSetsLinearFog) {
  // Both distances are exact in float, so they can be compared without a tolerance. The colour has
  // red in its lowest byte: 0x40 red, 0x80 green and 0xFF blue, with alpha set to 1.
  table()->SetDepthCue(ctx(), 0.25, 0.75, 0x00FF8040u);
  EXPECT_EQ(glIsEnabled(GL_FOG), GL_TRUE);
  EXPECT_EQ(get_int(GL_FOG_MODE), GL_LINEAR);
  EXPECT_EQ(get_float(GL_FOG_START), 0.25f);
  EXPECT_EQ(get_float(GL_FOG_END), 0.75f);
  EXPECT_EQ(get_int(GL_FOG_HINT), GL_NICEST);
  GLfloat rgba[4];
  glGetFloatv(GL_FOG_COLOR, rgba);
  EXPECT_FLOAT_EQ(rgba[0], 0x40 / 255.0f);
  EXPECT_FLOAT_EQ(rgba[1], 0x80 / 255.0f);
  EXPECT_FLOAT_EQ(rgba[2], 1.0f);
  EXPECT_FLOAT_EQ(rgba[3], 1.0f);
  // An equal start and end turns fog off. Linear fog divides by end - start, which would be 0
  // here.
  table()->SetDepthCue(ctx(), 0.5, 0.5, 0);
  EXPECT_EQ(glIsEnabled(GL_FOG), GL_FALSE);
}

TEST_F(MesaState, DepthTestWriteAndFunction) {
  JIX_DS_CONTEXT *c = ctx();
  table()->SetDepthTest(c, 1);
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
  // The context's flag has to follow the library's state in both directions, so it is checked
  // after switching on and after switching off.
  EXPECT_TRUE(c->flags & JIX_DS_CTX_F_DEPTH_TEST);
  table()->SetDepthTest(c, 0);
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
  EXPECT_FALSE(c->flags & JIX_DS_CTX_F_DEPTH_TEST);
  table()->SetDepthWrite(c, 0);
  EXPECT_EQ(get_int(GL_DEPTH_WRITEMASK), GL_FALSE);
  EXPECT_FALSE(c->flags & JIX_DS_CTX_F_DEPTH_WRITE);
  table()->SetDepthWrite(c, 1);
  EXPECT_EQ(get_int(GL_DEPTH_WRITEMASK), GL_TRUE);
  EXPECT_TRUE(c->flags & JIX_DS_CTX_F_DEPTH_WRITE);
  // In the order of the slot's values, which start at 1: value 4 is functions[3], GL_LEQUAL.
  const GLint functions[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  for (int i = 1; i <= 8; i++) {
    table()->SetDepthFunction(c, i);
    EXPECT_EQ(c->depth_function, i);
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), functions[i - 1]) << i;
  }
  // Outside the table: stored, the library keeps its comparison.
  for (int i : {0, 9, -3}) {
    table()->SetDepthFunction(c, i);
    EXPECT_EQ(c->depth_function, i);
    // GL_ALWAYS is left over from value 8, the last pass of the loop above.
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_ALWAYS) << i;
  }
  // Passing an unknown comparison to the library would have recorded an error, so this also shows
  // that 0, 9 and -3 were not sent.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- Matrices and projections ------------------------------------------------

void gl_matrix(GLenum which, double *m) { glGetDoublev(which, m); }

// The tolerance is 1e-6 near zero and grows with the expected element, so large and small entries
// are held to a similar relative precision.
void expect_matrix_near(const double *got, const double *want) {
  for (int k = 0; k < 16; k++) EXPECT_NEAR(got[k], want[k], 1e-6 * (1.0 + std::fabs(want[k]))) << "element " << k;
}

TEST_F(MesaState, OrthoAndFrustumMatchTheMatrixManager) {
  // The first view is off centre on both axes, so swapped or wrongly signed sides show up. The
  // last has its top below its bottom, which must flip the picture in the same way on both sides.
  struct View {
    double left, right, top, bottom, near_val, far_val;
  } views[] = {{-2, 3, 1.5, -0.5, 1, 10}, {0, 64, 64, 0, -1, 1}, {-1, 1, -1, 1, 0.5, 4}};
  // Also multiplied into a matrix already there.
  const double start[16] = {1, 0.5, 0, 0, 0, 2, 0, 0, 0.25, 0, 1, 0, 3, -1, 2, 1};
  for (const View &v : views) {
    for (int perspective = 0; perspective < 2; perspective++) {
      if (perspective && v.near_val <= 0) continue;  // no perspective without a positive near plane
      for (int from_start = 0; from_start < 2; from_start++) {
        SCOPED_TRACE(testing::Message() << v.left << " " << v.top << " perspective " << perspective << " start "
                                        << from_start);
        // The slots multiply into the current matrix, so the library's projection is set afresh
        // before each run, and the matrix manager's stack gets the same starting matrix below.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (from_start) glLoadMatrixd(start);
        JIX_MM *mm = JIX_MMCreate(MSG_RET, nullptr);
        ASSERT_NE(mm, nullptr);
        JIX_MMSelectStack(mm, JIX_MM_PROJECTION);
        if (from_start) JIX_MMCopyMatrix_d(start, mm->current->top->matrix);
        if (perspective) {
          // The slots take top before bottom, while the matrix manager's functions take bottom
          // before top.
          table()->SetFrustum(ctx(), v.left, v.right, v.top, v.bottom, v.near_val, v.far_val);
          JIX_MMFrustum(mm, v.left, v.right, v.bottom, v.top, v.near_val, v.far_val);
        } else {
          table()->SetOrtho(ctx(), v.left, v.right, v.top, v.bottom, v.near_val, v.far_val);
          JIX_MMOrtho(mm, v.left, v.right, v.bottom, v.top, v.near_val, v.far_val);
        }
        double got[16];
        gl_matrix(GL_PROJECTION_MATRIX, got);
        expect_matrix_near(got, mm->current->top->matrix);
        JIX_MMDestroy(mm, MSG_RET, nullptr);
      }
    }
  }
}

TEST_F(MesaState, ModelViewAndProjectionSlotsStartFromIdentity) {
  // A matrix far from identity is loaded on both stacks, so an identity read back later must have
  // been put there by a slot.
  const double junk[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double m[16];
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(junk);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(junk);
  table()->BeginModelView(ctx(), nullptr);
  // Projection was the current mode before the call, so BeginModelView has to switch the mode
  // itself.
  EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
  gl_matrix(GL_MODELVIEW_MATRIX, m);
  expect_matrix_near(m, identity);
  table()->EndModelView(ctx());
  EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
  table()->BeginProjection(ctx());
  EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_PROJECTION);
  gl_matrix(GL_PROJECTION_MATRIX, m);
  expect_matrix_near(m, identity);
  glLoadMatrixd(junk);
  // The mode is moved away and the projection spoiled again, so EndProjection has to select the
  // projection stack before it loads the identity.
  glMatrixMode(GL_MODELVIEW);
  table()->EndProjection(ctx());
  EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_PROJECTION);
  gl_matrix(GL_PROJECTION_MATRIX, m);
  expect_matrix_near(m, identity);
}

TEST_F(MesaState, PushMultAndPopWorkOnTheCurrentStack) {
  // Matrices are stored by columns, so the translation 4, 5, 6 sits in elements 12 to 14.
  const double translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  table()->PushMatrix(ctx(), MSG_RET, nullptr);
  // The stack starts with one entry. The push copies it, so the multiplication changes only the
  // copy and the pop brings the identity back.
  EXPECT_EQ(get_int(GL_MODELVIEW_STACK_DEPTH), 2);
  table()->MultMatrix(ctx(), translate);
  double m[16];
  gl_matrix(GL_MODELVIEW_MATRIX, m);
  expect_matrix_near(m, translate);
  table()->PopMatrix(ctx(), MSG_RET, nullptr);
  EXPECT_EQ(get_int(GL_MODELVIEW_STACK_DEPTH), 1);
  gl_matrix(GL_MODELVIEW_MATRIX, m);
  expect_matrix_near(m, identity);
}

TEST_F(MesaState, PickMatrixIsTheLibrarysPickMatrix) {
  const struct {
    float box[4];
    GLint viewport[4];
  } cases[] = {
      {{16.5f, 40.5f, 3, 3}, {0, 0, 64, 64}},
      {{10.0f, 12.0f, 5, 2}, {4, 6, 50, 30}},
  };
  for (const auto &k : cases) {
    // The slot is not given the viewport, so it has to find the one set here. The second case,
    // with an offset and unequal sides, would differ if the 64 x 64 viewport of SetUp were used.
    glViewport(k.viewport[0], k.viewport[1], k.viewport[2], k.viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPickMatrix(k.box[0], k.box[1], k.box[2], k.box[3], const_cast<GLint *>(k.viewport));
    double want[16], got[16];
    gl_matrix(GL_PROJECTION_MATRIX, want);
    // Both calls multiply into the current matrix, so the identity is loaded again before the
    // slot's turn.
    glLoadIdentity();
    table()->SetPickMatrix(ctx(), k.box);
    gl_matrix(GL_PROJECTION_MATRIX, got);
    expect_matrix_near(got, want);
  }
  // The context's pick box when none is given; an empty box changes nothing.
  glViewport(0, 0, 64, 64);
  const float box[4] = {20.5f, 30.5f, 4, 4};
  GLint vp[4] = {0, 0, 64, 64};
  std::memcpy(ctx()->pick_box, box, sizeof box);
  glLoadIdentity();
  gluPickMatrix(box[0], box[1], box[2], box[3], vp);
  double want[16], got[16];
  gl_matrix(GL_PROJECTION_MATRIX, want);
  glLoadIdentity();
  table()->SetPickMatrix(ctx(), nullptr);
  gl_matrix(GL_PROJECTION_MATRIX, got);
  expect_matrix_near(got, want);
  const float empty[4] = {10, 10, 0, 4};
  // The matrix is not reloaded here, so it still holds the previous result and has to equal it
  // afterwards.
  table()->SetPickMatrix(ctx(), empty);
  gl_matrix(GL_PROJECTION_MATRIX, got);
  expect_matrix_near(got, want);
}

// ---- Clip planes -----------------------------------------------------------------

int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping matches would be counted as
  // well.
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) n++;
  return n;
}

TEST_F(MesaState, ClipPlanesAreAddedUpToTheLimit) {
  // The limit belongs to the library, so the test is built around whatever it reports. Six is the
  // least that OpenGL allows.
  const GLint limit = get_int(GL_MAX_CLIP_PLANES);
  ASSERT_GE(limit, 6);
  std::vector<double> planes;
  // The first coefficient is the plane's own number, so the read-back below shows which planes
  // were kept and in what order.
  for (int i = 0; i < limit + 3; i++) planes.insert(planes.end(), {1.0 * i, 2.0, 3.0, -4.0});
  JIX_DS_CONTEXT *c = ctx();
  EXPECT_EQ(table()->SetClipPlanes(c, 3, planes.data()), 0);
  EXPECT_EQ(c->clip_plane_count, 3);
  // Earlier messages and the last error are dropped, so the count and the code checked below
  // belong to the next call alone.
  captured().clear();
  JIX_MessageResetSysvErrorState();
  // Past the limit: reported once, the first ones kept, the count before returned.
  EXPECT_EQ(table()->SetClipPlanes(c, limit, planes.data() + 12), 3);
  // The call skipped the 3 planes already set, 12 doubles, and asked for as many more as the
  // limit. Only limit - 3 of them fit, so planes 3 to limit - 1 are taken and the last three
  // refused.
  EXPECT_EQ(c->clip_plane_count, limit);
  const std::string message = "Total number of requested clipping planes exceeds supported limit (" +
                              std::to_string(limit) + ").";
  EXPECT_EQ(count_of(captured(), message), 1) << captured();
  EXPECT_EQ(jix::error_state_code(), JIX_M_GR2_EXCEEDMAXCLIP);
  for (int i = 0; i < limit; i++) EXPECT_EQ(glIsEnabled(GL_CLIP_PLANE0 + i), GL_TRUE) << i;
  // The library holds the negated equations (identity model-view).
  std::vector<double> out(4 * (limit + 2), 99.0);
  // Asks for two planes more than are set. The output was filled with 99, so zeros at its end must
  // have been written by the call.
  table()->GetClipPlanes(c, 0, limit + 2, out.data());
  for (int i = 0; i < limit; i++) {
    EXPECT_EQ(out[4 * i], -1.0 * i) << i;
    EXPECT_EQ(out[4 * i + 1], -2.0);
    EXPECT_EQ(out[4 * i + 2], -3.0);
    EXPECT_EQ(out[4 * i + 3], 4.0);
  }
  // Planes beyond the count read as zeros.
  for (int k = 4 * limit; k < 4 * (limit + 2); k++) EXPECT_EQ(out[k], 0.0) << k;
  // A full set adds nothing and reports again.
  captured().clear();
  EXPECT_EQ(table()->SetClipPlanes(c, 1, planes.data()), limit);
  EXPECT_EQ(count_of(captured(), message), 1);
  EXPECT_EQ(c->clip_plane_count, limit);
}

TEST_F(MesaState, ClipPlanesAreEnabledDisabledAndRemovedByNumber) {
  const double planes[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  JIX_DS_CONTEXT *c = ctx();
  table()->SetClipPlanes(c, 3, planes);
  table()->DisableClipPlanes(c, 0, 10);  // stops at the count
  for (int i = 0; i < 3; i++) EXPECT_EQ(glIsEnabled(GL_CLIP_PLANE0 + i), GL_FALSE) << i;
  // The arguments are the first plane and the number of planes, so this switches on plane 1 alone.
  table()->EnableClipPlanes(c, 1, 1);
  EXPECT_EQ(glIsEnabled(GL_CLIP_PLANE0), GL_FALSE);
  EXPECT_EQ(glIsEnabled(GL_CLIP_PLANE1), GL_TRUE);
  EXPECT_EQ(glIsEnabled(GL_CLIP_PLANE2), GL_FALSE);
  table()->EnableClipPlanes(c, 2, 5);
  EXPECT_EQ(glIsEnabled(GL_CLIP_PLANE2), GL_TRUE);
  EXPECT_EQ(glIsEnabled(GL_CLIP_PLANE3), GL_FALSE);
  // Counts are 16-bit: 0x10000 is none, 0x10001 is one.
  table()->RemoveClipPlanes(c, 0, 0x10000);
  EXPECT_EQ(c->clip_plane_count, 3);
  double out[4] = {7, 7, 7, 7};
  table()->GetClipPlanes(c, 0, 0x10000, out);
  EXPECT_EQ(out[0], 7.0);
  // A negative number of planes writes nothing either, and the 7 stays.
  table()->GetClipPlanes(c, 1, -2, out);
  EXPECT_EQ(out[0], 7.0);
  // Removing planes 1.. lowers the count by the planes in use among them.
  table()->RemoveClipPlanes(c, 1, 4);
  // Planes 1 to 4 were asked for but only 1 and 2 were in use, so the count goes from 3 to 1.
  EXPECT_EQ(c->clip_plane_count, 1);
  EXPECT_EQ(glIsEnabled(GL_CLIP_PLANE1), GL_FALSE);
  EXPECT_EQ(glIsEnabled(GL_CLIP_PLANE2), GL_FALSE);
  // The new plane, y > 0, takes the next free number, 1. The call returns the count from before
  // it, which is that number.
  EXPECT_EQ(table()->SetClipPlanes(c, 0x10001, planes + 4), 1);
  EXPECT_EQ(c->clip_plane_count, 2);
  table()->GetClipPlanes(c, 1, 1, out);
  EXPECT_EQ(out[1], -1.0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MesaState, AClipPlaneCutsAwayItsPositiveSide) {
  unit_view();
  gl().clear();
  // The library keeps the side where the equation is not negative, so the slot negates it: -x >= 0
  // keeps the left half.
  const double plane[] = {1, 0, 0, 0};  // x > 0 is cut away
  table()->SetClipPlanes(ctx(), 1, plane);
  full_quad();
  gl().finish();
  EXPECT_EQ(gl().pixel(10, 32), 0xFFFFFFFFu);
  EXPECT_EQ(gl().pixel(54, 32), 0u);
  // The cut at x = 0 falls on a pixel edge, so exactly 32 columns of 64 rows stay white.
  EXPECT_EQ(gl().count_not(0u), 32 * 64);
}

TEST_F(MesaState, SoftwareTransformPlanesAreTakenToEyeCoordinates) {
  JIX_DS_CONTEXT *c = ctx();
  c->flags |= JIX_DS_CTX_F_SOFT_MATRIX;
  // Model-view: x scaled by 2, then z moved by 2.
  double *mv = c->mm->model_view.top->matrix;
  // Stored by columns: eye x is 2 * x, and element 14 makes eye z equal to z + 2. The matrix is
  // written only to the context's manager, so the slot has to apply it to the planes itself.
  const double m[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1};
  std::memcpy(mv, m, sizeof m);
  const double planes[] = {1, 0, 0, -1,   // model x > 1 is eye x > 2
                           0, 0, 1, -1};  // model z > 1 is eye z > 3
  EXPECT_EQ(table()->SetClipPlanes(c, 2, planes), 0);
  double out[8];
  table()->GetClipPlanes(c, 0, 2, out);
  // For the first plane, x = eye x / 2 turns x - 1 into 0.5 * eye x - 1. Scaled to a unit normal
  // this is eye x - 2, and negated -1, 0, 0, 2. The second becomes eye z - 3, negated 0, 0, -1, 3.
  const double want[8] = {-1, 0, 0, 2, 0, 0, -1, 3};
  for (int k = 0; k < 8; k++) EXPECT_NEAR(out[k], want[k], 1e-12) << k;
}

// ---- Transforms ----------------------------------------------------------------

TEST_F(MesaState, PointTransformsDivideByW) {
  // A perspective-like matrix with every element in use.
  const double m[16] = {1.5, 0.2, -0.3, 0.1, 0.4, 2.0, 0.5, -0.2, -0.6, 0.3, 1.2, 0.05, 3.0, -2.0, 1.0, 2.5};
  const double p3[3] = {0.7, -1.3, 2.2};
  double want[3];
  JIX_MMPointMatMult_d(p3, want, 1, m, 0);
  double got_d[3];
  // For this point w is 0.07 + 0.26 + 0.11 + 2.5 = 2.94, so leaving out the division would give
  // results nearly three times too large.
  JIX_MesaXformPoint3d(p3, got_d, m);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(got_d[i], want[i], 1e-14);
  const float p3f[3] = {0.7f, -1.3f, 2.2f};
  // The rounded floats are widened, not the decimal literals, so that the reference starts from
  // the very numbers the float version gets. The results can then be compared exactly.
  const double p3fd[3] = {p3f[0], p3f[1], p3f[2]};
  JIX_MMPointMatMult_d(p3fd, want, 1, m, 0);
  float got_f[3];
  JIX_MesaXformPoint3f(p3f, got_f, m);
  for (int i = 0; i < 3; i++) EXPECT_EQ(got_f[i], static_cast<float>(want[i]));
  // The 2-D forms: z = 0, three values out.
  const double p2[3] = {0.7, -1.3, 0.0};
  JIX_MMPointMatMult_d(p2, want, 1, m, 0);
  // Filled with 9, so that the third value is seen to be written although only two go in.
  double got2_d[3] = {9, 9, 9};
  JIX_MesaXformPoint2d(p2, got2_d, m);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(got2_d[i], want[i], 1e-14);
  const float p2f[2] = {0.5f, 0.25f};
  const double p2fd[3] = {0.5, 0.25, 0.0};
  JIX_MMPointMatMult_d(p2fd, want, 1, m, 0);
  float got2_f[3] = {9, 9, 9};
  JIX_MesaXformPoint2f(p2f, got2_f, m);
  for (int i = 0; i < 3; i++) EXPECT_EQ(got2_f[i], static_cast<float>(want[i]));
}

TEST_F(MesaState, NormalTransformUsesTheTransposeWithoutTranslation) {
  const double m[16] = {1.5, 0.2, -0.3, 0.1, 0.4, 2.0, 0.5, -0.2, -0.6, 0.3, 1.2, 0.05, 3.0, -2.0, 1.0, 2.5};
  double t[16];
  // Builds the transpose, so t[1] is m[4]. The reference then multiplies by t while the function
  // under test gets m itself.
  for (int r = 0; r < 4; r++)
    for (int k = 0; k < 4; k++) t[4 * r + k] = m[4 * k + r];
  const float n[3] = {0.3f, -0.8f, 0.5f};
  const double nd[3] = {n[0], n[1], n[2]};
  double want[3];
  JIX_MMVectorMatMult_d(nd, want, 1, t, 1);
  float got[3];
  JIX_MesaXformNormal3f(n, got, m);
  for (int i = 0; i < 3; i++) EXPECT_EQ(got[i], static_cast<float>(want[i])) << i;
}

// ---- Stencil fill and the view-plane quadrilateral --------------------------------

TEST_F(MesaState, StencilFillLeavesOverlapsEmpty) {
  unit_view();
  gl().clear();
  // The write mask is opened fully, since a masked stencil bit could not be inverted by the first
  // pass.
  glStencilMask(0xFF);
  // A wrong value on purpose: StencilFillBegin has to replace it with 0, because the counting of
  // covers starts from an even state.
  glClearStencil(5);
  // Switched on so that both halves of the contract can be seen: Begin turns the depth test off
  // and End turns it on again.
  glEnable(GL_DEPTH_TEST);
  JIX_MesaStencilFillBegin(ctx());
  EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_TRUE);
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
  // No pixel passes, so no colour is written, but each cover inverts the stencil: 0 becomes all
  // ones after one cover and 0 again after two.
  EXPECT_EQ(get_int(GL_STENCIL_FUNC), GL_NEVER);
  EXPECT_EQ(get_int(GL_STENCIL_FAIL), GL_INVERT);
  EXPECT_EQ(get_int(GL_STENCIL_CLEAR_VALUE), 0);
  // Two overlapping rectangles: the left and right halves overlap in the middle.
  glColor3ub(255, 0, 0);
  // The first rectangle covers columns 0 to 47 and the second 16 to 63, so 16 to 47 are covered
  // twice.
  glRectf(-1.0f, -1.0f, 0.5f, 1.0f);
  glRectf(-0.5f, -1.0f, 1.0f, 1.0f);
  JIX_MesaStencilFillEnd(ctx());
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
  EXPECT_EQ(get_int(GL_STENCIL_FUNC), GL_EQUAL);
  // Zeroing the stencil where the fill passes means that a pixel is filled once and the stencil is
  // left empty for the next shape.
  EXPECT_EQ(get_int(GL_STENCIL_PASS_DEPTH_PASS), GL_ZERO);
  // With the depth test off, the stencil alone decides where the quadrilateral is drawn.
  glDisable(GL_DEPTH_TEST);
  full_quad();
  glDisable(GL_STENCIL_TEST);
  gl().finish();
  EXPECT_EQ(gl().pixel(5, 32), 0xFFFFFFFFu);   // once covered
  EXPECT_EQ(gl().pixel(32, 32), 0u);           // covered twice
  EXPECT_EQ(gl().pixel(58, 32), 0xFFFFFFFFu);  // once covered
  // Columns 0 to 15 and 48 to 63 remain, two strips of 16 by 64. They are white and not red, so
  // the rectangles themselves left no colour.
  EXPECT_EQ(gl().count_not(0u), 2 * 16 * 64);
}

TEST_F(MesaState, ViewPlaneQuadCoversTheViewThroughTheModelView) {
  JIX_DS_CONTEXT *c = ctx();
  c->eye[0] = 0;
  c->eye[1] = 0;
  c->eye[2] = 5;
  const double rect[4] = {-1, -1, 2, 2};
  std::memcpy(c->view_plane_rect, rect, sizeof rect);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, 0, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The quadrilateral is laid out in eye coordinates, so the function has to undo this model-view
  // for it to land in the right place.
  glTranslated(0.5, 0.25, 0);
  glScaled(2, 1, 1);
  gl().clear();
  glColor3ub(255, 255, 255);
  JIX_MesaDrawViewPlaneQuad(c);
  gl().finish();
  EXPECT_EQ(gl().count_not(0xFFFFFFFFu), 0);
  // The eye to the right: the quadrilateral spans x -2.9 .. -0.1.
  c->eye[0] = 1.5;
  gl().clear();
  JIX_MesaDrawViewPlaneQuad(c);
  gl().finish();
  EXPECT_EQ(gl().pixel(10, 32), 0xFFFFFFFFu);
  // The right edge at x -0.1 falls at pixel 28.8, so column 40 stays empty. If the model-view were
  // not undone, the edge would move to 2 * -0.1 + 0.5 = 0.3, pixel 41.6, and column 40 would be
  // white.
  EXPECT_EQ(gl().pixel(40, 32), 0u);
  // A singular model-view draws nothing.
  glLoadIdentity();
  // Scaling x by 0 leaves a matrix without an inverse, so there is no way back from eye
  // coordinates.
  glScaled(0, 1, 1);
  gl().clear();
  JIX_MesaDrawViewPlaneQuad(c);
  gl().finish();
  EXPECT_EQ(gl().count_not(0u), 0);
  JIX_MesaNoOp(nullptr);
}

}  // namespace
