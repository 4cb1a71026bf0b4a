// Drawing and freeing polyline records (plain and stroked lines, when the
// stroke geometry is rebuilt, the line-style repeat) and the fill patterns
// read back from the stencil buffer.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "jix_export.h"
#include "export/jix_gatoms.h"
#include "export/jix_ogmesa_polyline.h"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"
#include "runtime/memory/memory.hpp"
#include "support/osmesa_context.hpp"

namespace {

constexpr double kPointsPerPixel = 35.27777777777778;

// A context whose object coordinates are its pixels, with the renderer's
// texture and polygon slots in its table.
struct Gl {
  jixtest::OsMesaContext gl;
  explicit Gl(int w = 64, int h = 64) : gl(w, h) {
    JIX_DS_TABLE *t = gl.table();
    t->CreateTexture = JIX_MesaCreateTexture;
    t->SetTexture = JIX_MesaSetTexture;
    t->DestroyTexture = JIX_MesaDestroyTexture;
    JIX_DS_CONTEXT *c = gl.context();
    c->x_resolution = c->y_resolution = kPointsPerPixel;  // one point a pixel
    c->viewport[0] = c->viewport[1] = 0;
    c->viewport[2] = static_cast<float>(w);
    c->viewport[3] = static_cast<float>(h);
    c->line_quality = 1;
    c->line_width = 6;
    c->style = 1;  // lines
    c->alpha = 1.0f;
    c->quality = 2;  // filled with texture, blending and alpha test
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 0, 0);
    c->color = 0xFF0000FFu;
    gl.clear();
  }
  JIX_DS_CONTEXT *ctx() { return gl.context(); }
};

// A horizontal line across the middle of a 64 x 64 context.
struct Line {
  std::vector<float> v = {4, 32, 60, 32};
  JIX_MESA_POLYLINE_CACHE *rec = nullptr;
  explicit Line(JIX_DS_CONTEXT *ctx) {
    JIX_DS_POLYLINE_DESC d{};
    d.vertices = v.data();
    d.dimension = 2;
    d.n_vertices = 2;
    d.strip = 1;
    rec = static_cast<JIX_MESA_POLYLINE_CACHE *>(JIX_MesaCreatePolyline(ctx, &d, 0, MSG_RET, nullptr));
  }
};

// Feedback mode around a draw in vector output.
struct Feedback {
  std::vector<GLfloat> buffer = std::vector<GLfloat>(65536);
  bool on;
  explicit Feedback(bool on_) : on(on_) {
    if (!on) return;
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
  }
  ~Feedback() {
    if (on) glRenderMode(GL_RENDER);
  }
};

int red_rows_at(jixtest::OsMesaContext &gl, int x) {
  int n = 0;
  for (int y = 0; y < gl.height(); ++y) n += (gl.pixel(x, y) & 0xFFu) > 128 ? 1 : 0;
  return n;
}

// ---- Plain or stroked -----------------------------------------------------------

TEST(MesaPolylineDraw, StrokeDecision) {
  struct Case {
    const char *what;
    JIX_LONG width, quality;
    const char *env;  // null: unset
    bool vector, vertex_colors, stroked;
  } cases[] = {
      {"thick high quality", 6, 1, nullptr, false, false, true},
      {"thickness 1", 1, 1, nullptr, false, false, false},
      {"line quality 0", 6, 0, nullptr, false, false, false},
      {"variable set", 6, 1, "1", false, false, false},
      {"variable set empty", 6, 1, "", false, false, false},
      {"vector without vertex colours", 6, 1, nullptr, true, false, false},
      {"vector with vertex colours", 6, 1, nullptr, true, true, true},
  };
  for (const Case &c : cases) {
    Gl g;
    ASSERT_TRUE(g.gl.ok());
    if (c.env)
      setenv("JIX_DISABLE_STROKED_LINES", c.env, 1);
    else
      unsetenv("JIX_DISABLE_STROKED_LINES");
    g.ctx()->line_width = c.width;
    g.ctx()->line_quality = c.quality;
    if (c.vector) g.ctx()->flags |= JIX_DS_CTX_F_VECTOR;
    Line line(g.ctx());
    ASSERT_NE(line.rec, nullptr);
    std::vector<UCHAR> colours = {255, 0, 0, 255, 0, 0};
    if (c.vertex_colors) {
      line.rec->has_vertex_colors = 1;
      line.rec->vertex_colors.count = 2;
      line.rec->vertex_colors.c.vector = colours.data();
    }
    const JIX_LONG before = JIX_MesaStrokeBuildCount();
    Feedback fb(c.vector);
    JIX_MesaDrawPolyline(g.ctx(), line.rec, MSG_RET, nullptr);
    EXPECT_EQ(JIX_MesaStrokeBuildCount() - before, c.stroked ? 1 : 0) << c.what;
    EXPECT_EQ(line.rec->stroked_polygon != nullptr, c.stroked) << c.what;
    if (!c.vector) {
      g.gl.finish();
      // Plain lines keep GL's line width of 1 here; stroked ones are 6 wide.
      EXPECT_EQ(red_rows_at(g.gl, 32), c.stroked ? 6 : 1) << c.what;
    }
    g.ctx()->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_VECTOR);
    JIX_MesaDestroyPolyline(g.ctx(), line.rec, MSG_RET, nullptr);
  }
  unsetenv("JIX_DISABLE_STROKED_LINES");
}

TEST(MesaPolylineDraw, AntialiasingSmoothsOnlyWhileDrawing) {
  Gl g;
  ASSERT_TRUE(g.gl.ok());
  g.ctx()->line_width = 1;
  g.ctx()->antialias = 1;
  Line line(g.ctx());
  JIX_MesaDrawPolyline(g.ctx(), line.rec, MSG_RET, nullptr);
  EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_NE(line.rec->emitter, nullptr);
  JIX_MesaDestroyPolyline(g.ctx(), line.rec, MSG_RET, nullptr);
}

// ---- When stroke geometry is rebuilt ------------------------------------------

TEST(MesaPolylineDraw, RebuildsOnScaleAboveTenPercentAndOnThickness) {
  Gl g;
  ASSERT_TRUE(g.gl.ok());
  unsetenv("JIX_DISABLE_STROKED_LINES");
  Line line(g.ctx());
  auto builds_after = [&](auto change) {
    change();
    const JIX_LONG before = JIX_MesaStrokeBuildCount();
    JIX_MesaDrawPolyline(g.ctx(), line.rec, MSG_RET, nullptr);
    return JIX_MesaStrokeBuildCount() - before;
  };
  EXPECT_EQ(builds_after([] {}), 1);  // first draw
  EXPECT_EQ(builds_after([] {}), 0);  // nothing changed
  EXPECT_EQ(builds_after([] { glTranslatef(2, 3, 0); }), 0);
  EXPECT_EQ(builds_after([] { glScalef(1.05f, 1.05f, 1); }), 0);
  EXPECT_EQ(builds_after([] { glScalef(1.15f, 1.15f, 1); }), 1);
  EXPECT_EQ(builds_after([&] { g.ctx()->line_width = 8; }), 1);
  // A changed line style outside vector output only remakes the texture.
  EXPECT_EQ(builds_after([&] { g.ctx()->line_style = 0x100FF; }), 0);
  EXPECT_EQ(line.rec->stroked_line_style, 0x100FF);
  EXPECT_NE(line.rec->style_texture, nullptr);
  EXPECT_EQ(builds_after([&] { line.rec->stale = 1; }), 1);
  // Vector geometry (EPS output) rebuilds at every draw.
  line.rec->has_vertex_colors = 1;
  std::vector<UCHAR> colours = {255, 0, 0, 255, 0, 0};
  line.rec->vertex_colors.count = 2;
  line.rec->vertex_colors.c.vector = colours.data();
  g.ctx()->flags |= JIX_DS_CTX_F_VECTOR;
  g.ctx()->vector.options = 0x1;
  {
    Feedback fb(true);
    EXPECT_EQ(builds_after([] {}), 1);
    EXPECT_EQ(builds_after([] {}), 1);
  }
  g.ctx()->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_VECTOR);
  const auto mem = jix::mem_stats();
  JIX_MesaDestroyPolyline(g.ctx(), line.rec, MSG_RET, nullptr);
  EXPECT_LT(jix::mem_stats().current, mem.current);
}

// The dash pattern 8 on, 8 off along the line: repeat 0 draws as repeat 1,
// repeat 2 doubles the dashes.
TEST(MesaPolylineDraw, RepeatFactorZeroActsAsOne) {
  auto row = [](JIX_LONG style) {
    Gl g;
    EXPECT_TRUE(g.gl.ok());
    g.ctx()->line_style = style;
    Line line(g.ctx());
    JIX_MesaDrawPolyline(g.ctx(), line.rec, MSG_RET, nullptr);
    g.gl.finish();
    std::vector<int> out;
    for (int x = 0; x < 64; ++x) out.push_back((g.gl.pixel(x, 32) & 0xFFu) > 128 ? 1 : 0);
    JIX_MesaDestroyPolyline(g.ctx(), line.rec, MSG_RET, nullptr);
    return out;
  };
  const auto r0 = row(0x00FF), r1 = row(0x100FF), r2 = row(0x200FF);
  EXPECT_EQ(r0, r1);
  EXPECT_NE(r1, r2);
  int on = 0;
  for (int v : r1) on += v;
  EXPECT_GT(on, 16);
  EXPECT_LT(on, 48);  // dashed, not solid
}

// ---- Fill patterns ----------------------------------------------------------

std::vector<UCHAR> stencil(jixtest::OsMesaContext &gl) {
  std::vector<UCHAR> s(static_cast<size_t>(gl.width() * gl.height()));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, gl.width(), gl.height(), GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, s.data());
  return s;
}

JIX_GR_FILL_PATTERN_RECORD pattern(JIX_LONG style) {
  JIX_GR_FILL_PATTERN_RECORD p{};
  p.style = style;
  return p;
}

TEST(MesaFillPattern, BitPatternIsZoomedToWholePixelsAndRepeated) {
  Gl g(200, 200);
  ASSERT_TRUE(g.gl.ok());
  const double zx = 2.6;  // drawn at zoom 3: cells of 96 pixels
  g.ctx()->x_resolution = g.ctx()->y_resolution = kPointsPerPixel / zx;
  JIX_GR_FILL_PATTERN_RECORD p = pattern(2);
  p.pattern[0] = 0x02;  // row 0: the second pixel from the left
  p.pattern[4] = 0x01;  // row 1: the leftmost pixel
  JIX_MesaSetFillPattern(g.ctx(), &p);
  EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  const auto s = stencil(g.gl);
  auto at = [&](int x, int y) { return static_cast<int>(s[static_cast<size_t>(y * 200 + x)]); };
  for (int cy : {0, 96, 192})
    for (int cx : {0, 96, 192}) {
      for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(at(cx + 3 + d, cy), 1) << cx << "," << cy;  // row 0, pixel 1
        EXPECT_EQ(at(cx + d, cy + 3), 1) << cx << "," << cy;  // row 1, pixel 0
      }
      EXPECT_EQ(at(cx, cy), 0);
      EXPECT_EQ(at(cx + 6, cy), 0);
    }
  int ones = 0;
  for (UCHAR v : s) ones += v;
  // Nine whole cells' worth, less what the edges cut: 2 x 9 pixels a cell.
  EXPECT_EQ(ones, 18 * 9);
  // Fills now pass only where the pattern is.
  GLint func = 0;
  glGetIntegerv(GL_STENCIL_FUNC, &func);
  EXPECT_EQ(func, GL_EQUAL);
}

TEST(MesaFillPattern, LinesFillTheStencilWithBandsOrSolid) {
  Gl g;
  ASSERT_TRUE(g.gl.ok());
  JIX_GR_FILL_PATTERN_RECORD p = pattern(1);
  p.spacing = 10;
  p.thick = 2;
  JIX_MesaSetFillPattern(g.ctx(), &p);
  EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  auto s = stencil(g.gl);
  // Bands of 2 pixels centred on y = -256 + 10 k: rows 3-4, 13-14, ...
  std::vector<int> column;
  for (int y = 0; y < 20; ++y) column.push_back(s[static_cast<size_t>(y * 64 + 30)]);
  EXPECT_EQ(column, (std::vector<int>{0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}));
  // Style 0 leaves the stencil pattern in force.
  JIX_GR_FILL_PATTERN_RECORD solid = pattern(0);
  JIX_MesaSetFillPattern(g.ctx(), &solid);
  EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  // Thicker than the spacing: solid, both off.
  p.thick = 12;
  glEnable(GL_POLYGON_STIPPLE);
  JIX_MesaSetFillPattern(g.ctx(), &p);
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
}

TEST(MesaFillPattern, NullSwitchesStippleAndStencilOff) {
  Gl g;
  ASSERT_TRUE(g.gl.ok());
  glEnable(GL_STENCIL_TEST);
  glEnable(GL_POLYGON_STIPPLE);
  JIX_MesaSetFillPattern(g.ctx(), nullptr);
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
}

TEST(MesaFillPattern, SmallScaleUsesTheStippleWithBitsReversed) {
  Gl g;
  ASSERT_TRUE(g.gl.ok());
  JIX_GR_FILL_PATTERN_RECORD p = pattern(2);
  p.pattern[0] = 0x01;
  p.pattern[5] = 0x30;
  JIX_MesaSetFillPattern(g.ctx(), &p);
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_STIPPLE));
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  GLubyte back[128];
  glPixelStorei(GL_PACK_LSB_FIRST, 0);
  glGetPolygonStipple(back);
  EXPECT_EQ(back[0], 0x80);
  EXPECT_EQ(back[5], 0x0C);
  EXPECT_EQ(back[1], 0x00);
}

TEST(MesaFillPattern, NothingInVectorOutput) {
  Gl g;
  ASSERT_TRUE(g.gl.ok());
  g.ctx()->flags |= JIX_DS_CTX_F_VECTOR;
  glEnable(GL_STENCIL_TEST);
  JIX_MesaSetFillPattern(g.ctx(), nullptr);
  EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  glDisable(GL_STENCIL_TEST);
}

}  // namespace
