// Pictures of the OpenGL driver against the software renderer: the same
// small scenes, made through each renderer's device table (the OpenGL
// driver on EGL, the software renderer on its off-screen context), agree
// pixel for pixel within a small tolerance away from edges. On a mismatch
// both pictures are kept as PNG files in the test's temporary folder.
// The driver's header first: it asks the GL headers for their prototypes.
#include "opengl/gl_egl_fixture.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "export/jix_gatoms.h"
#include "dgdevices/fonts/tt_lookup.hpp"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"
#include "ograph/render/mesa/mesa_table.hpp"
#include "support/osmesa_context.hpp"
#include "support/own_process.hpp"

namespace {

// Side of both pictures in pixels. The views map one unit to one pixel, so scene coordinates lie
// between 0 and 64.
constexpr int kSize = 64;
using Pixels = std::vector<UCHAR>;

// What a scene needs of the renderer beside its table: a clear and a
// pixel-for-pixel orthographic view with identity model-view.
struct Renderer {
  JIX_DS_CONTEXT *ctx;
  // Decides in the text scenes which set of GL functions receives the extra transform.
  bool gl_calls;  // through the driver's dispatch table
  // Runs at the start of every scene. It resets the matrices as well as the buffers, so a
  // transform made by one scene does not reach the next.
  std::function<void()> begin;
  std::function<Pixels()> read;
};

// The connectivity list holds a vertex count followed by that many indices, face after face. Hints
// run parallel to that list, entry for entry, and texture coordinates are pairs per vertex.
// Members left empty are not passed on by describe().
struct Mesh {
  std::vector<float> v;
  std::vector<JIX_LONG> conn;
  std::vector<UCHAR> hints;
  std::vector<float> tex;
};

// A sphere of radius 24 at the centre, latitude and longitude quads.
Mesh sphere() {
  Mesh m;
  // The grid has 13 rows of 17 points. The last point of a row repeats the first at a full turn,
  // so the quads at the seam need no wrapped index.
  const int rings = 12, segments = 16;
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s <= segments; ++s) {
      const double theta = M_PI * r / rings, phi = 2 * M_PI * s / segments;
      m.v.push_back(static_cast<float>(32 + 24 * std::sin(theta) * std::cos(phi)));
      m.v.push_back(static_cast<float>(32 + 24 * std::sin(theta) * std::sin(phi)));
      m.v.push_back(static_cast<float>(24 * std::cos(theta)));
    }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // Rows are 17 points apart: for r = 1 and s = 2, a is 19 and b is 36, giving the quad 19,
      // 36, 37, 20. In the first and last rings two corners of each quad fall together at the
      // pole.
      const JIX_LONG a = r * (segments + 1) + s, b = a + segments + 1;
      m.conn.insert(m.conn.end(), {4, a, b, b + 1, a + 1});
    }
  return m;
}

// A ribbon of triangles across the picture, tilted along x, marked as one
// strip.
Mesh strip() {
  Mesh m;
  for (int i = 0; i <= 6; ++i) {
    const float x = 4 + 56.0f * i / 6, z = 10.0f * std::sin(i * 0.9f);
    m.v.insert(m.v.end(), {x, 12, z, x, 52, z});
  }
  // Seven columns of two points give 14 vertices and 12 triangles. Odd triangles swap their first
  // two indices, since the plain order would reverse their winding: triangle 0 is 0, 1, 2 and
  // triangle 1 is 2, 1, 3. All then face the same way under the lights.
  for (int i = 0; i < 12; ++i) {
    const JIX_LONG a = i;
    if (i % 2 == 0)
      m.conn.insert(m.conn.end(), {3, a, a + 1, a + 2});
    else
      m.conn.insert(m.conn.end(), {3, a + 1, a, a + 2});
  }
  m.hints.assign(m.conn.size(), 0);
  // Each triangle takes four entries of the list, and its hint sits at the entry of its count: 3
  // for the first triangle and 4 for those that continue the strip. The index entries keep 0.
  for (std::size_t k = 0; k < m.conn.size(); k += 4) m.hints[k] = k == 0 ? 3 : 4;
  return m;
}

// The description borrows the mesh's arrays, so the mesh must stay alive and unchanged while it is
// in use. Dim must match how the vertices were laid out: the texture scene's 8 floats at dim 2
// make 4 vertices.
JIX_DS_POLYGON_DESC describe(Mesh &m, int dim) {
  JIX_DS_POLYGON_DESC d{};
  d.vertices = m.v.data();
  d.dimension = dim;
  d.n_vertices = static_cast<JIX_LONG>(m.v.size()) / dim;
  if (!m.conn.empty()) {
    d.conn = m.conn.data();
    d.conn_length = static_cast<JIX_LONG>(m.conn.size());
  }
  if (!m.hints.empty()) d.hints = m.hints.data();
  if (!m.tex.empty()) d.tex_coords = m.tex.data();
  return d;
}

// Gives both contexts the same starting values, so that a difference in the pictures comes from
// the drawing. Scenes that need another style set it after this call.
void set_state(JIX_DS_CONTEXT *ctx) {
  ctx->alpha = 1.0f;
  ctx->shininess = 25.0f;
  ctx->quality = 2;
  ctx->shading = 1;
  ctx->line_width = 1;
  ctx->line_style = 0xFFFF;
  ctx->table->SetStyle(ctx, 2);
  ctx->table->SetShading(ctx, 1);
}

// Lights: a white directional light from the viewer's upper right.
void light(Renderer &r, std::vector<void *> *lights) {
  // The handles are appended to the caller's list, and the caller destroys them. Earlier lights
  // are dropped first, so that a scene is lit by these two alone.
  JIX_DS_CONTEXT *ctx = r.ctx;
  const float attenuation[3] = {1, 0, 0};
  const double direction[3] = {0.5, 0.5, 1};
  ctx->table->ResetLights(ctx);
  lights->push_back(
      ctx->table->CreateDirectedLight(ctx, 1.0f, attenuation, 0xFFFFFF, direction, -1, MSG_RET, nullptr));
  lights->push_back(ctx->table->CreateAmbientLight(ctx, 0.2f, 0xFFFFFF, MSG_RET, nullptr));
  for (void *l : *lights) ctx->table->DrawLight(ctx, l, MSG_RET, nullptr);
  ctx->table->SetLighting(ctx, 1, 0);
}

// Most scenes only fill in the mesh and the state, then share the code at the end that creates,
// draws, reads and destroys one polygon object. The dashed and text scenes draw an object of
// another kind and return early, so they must undo their own settings. An empty result means that
// the font could not be set or the text not created.
Pixels render(Renderer &r, const std::string &scene) {
  JIX_DS_CONTEXT *ctx = r.ctx;
  JIX_DS_TABLE *t = ctx->table;
  r.begin();
  set_state(ctx);
  std::vector<void *> lights;
  void *texture = nullptr;
  Mesh m;
  int dim = 3;
  if (scene == "sphere") {
    m = sphere();
    light(r, &lights);
    t->SetColor(ctx, 0x00C08040, 0);
  } else if (scene == "strip") {
    m = strip();
    light(r, &lights);
    t->SetColor(ctx, 0x0040C0C0, 0);
  } else if (scene == "texture") {
    dim = 2;
    m.v = {8, 8, 56, 8, 56, 56, 8, 56};
    m.tex = {0, 0, 1, 0, 1, 1, 0, 1};
    t->SetColor(ctx, 0x00FFFFFF, 0);
    // An 8 x 8 checker of red and blue.
    static UCHAR texels[8 * 8 * 3];
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        UCHAR *p = texels + 3 * (8 * y + x);
        const bool red = (x + y) % 2 == 0;
        p[0] = red ? 230 : 20;
        p[1] = 40;
        p[2] = red ? 20 : 230;
      }
    JIX_GR_TEXTURE image{};
    image.texels = texels;
    image.width = image.height = 8;
    image.channels = 3;
    // Bytes from one row to the next: 8 texels of 3 channels.
    image.row_length = 24;
    image.type = JIX_TYP_BYTE;
    int owned = 0;
    texture = t->CreateTexture(ctx, &image, &owned, 0, 0, 0xFFFFFF, 2, MSG_RET, nullptr);
    JIX_MESA_SET_TEXTURE_ARGS args{};
    args.alpha_test = 1;
    args.action = MSG_RET;
    t->SetTexture(ctx, texture, &args, nullptr);
  } else if (scene == "concave") {
    dim = 2;
    // A star of five points, drawn as one self-intersecting outline.
    for (int k = 0; k < 5; ++k) {
      // Each step turns by 144 degrees, two fifths of a circle, so the outline visits every second
      // point and crosses itself. The first point is the top one, at (32, 60).
      const double a = M_PI / 2 + 4 * M_PI * k / 5;
      m.v.push_back(static_cast<float>(32 + 28 * std::cos(a)));
      m.v.push_back(static_cast<float>(32 + 28 * std::sin(a)));
    }
    // The switch is both a field of the context and a call on the table, so both are set here and
    // both are cleared after drawing.
    ctx->stencil_fill = 1;
    t->SetStencilBufferFill(ctx, 1);
    t->SetColor(ctx, 0x0000E0FF, 0);
  } else if (scene == "dashed") {
    // A wide dashed polyline with a corner, stroked with the pattern as a
    // texture.
    std::vector<float> v = {6, 10, 40, 50, 58, 20};
    JIX_DS_POLYLINE_DESC d{};
    d.vertices = v.data();
    d.dimension = 2;
    d.n_vertices = 3;
    d.strip = 1;
    // set_state() does not touch the line quality, and it sets the width and style only as fields,
    // not through the table. This scene therefore puts all three back itself before returning.
    ctx->line_quality = 1;
    t->SetThick(ctx, 5.0f);
    t->SetLineStyle(ctx, JIX_GR_LINESTYLE_DASHED);
    t->SetColor(ctx, 0x0020E0E0, 0);
    void *line = t->CreatePolyline(ctx, &d, 0, MSG_RET, nullptr);
    t->DrawPolyline(ctx, line, MSG_RET, nullptr);
    // Reading finishes the drawing, so the object is destroyed only after its pixels are in hand.
    Pixels px = r.read();
    t->DestroyPolyline(ctx, line, MSG_RET, nullptr);
    t->SetLineStyle(ctx, 0xFFFF);  // solid
    t->SetThick(ctx, 1.0f);
    ctx->line_quality = 0;
    return px;
  } else if (scene == "hidden") {
    // The sphere's lines, the far half hidden.
    m = sphere();
    // Replaces the style that set_state() chose; the shared code at the end puts style 2 back. The
    // erase colour is the black that begin() clears to.
    t->SetStyle(ctx, 17);
    ctx->erase_color = 0;
    t->SetColor(ctx, 0x00F0F0F0, 0);
  } else if (scene == "hatched") {
    // A square in front of the mask's own depth, filled with lines at 45
    // degrees; the mask covers the viewport the context has.
    m.v = {8, 8, 10, 56, 8, 10, 56, 56, 10, 8, 56, 10};
    const float viewport[4] = {0, 0, kSize, kSize};
    // The viewport and the resolution are set before the pattern, because the mask is built from
    // them when the pattern is set.
    t->SetViewport(ctx, viewport);
    JIX_GR_FILL_PATTERN_RECORD hatch{};
    hatch.style = JIX_GR_PATTERN_LINES;
    hatch.spacing = 6;
    hatch.orientation = 45;
    hatch.thick = 2;
    ctx->x_resolution = ctx->y_resolution = 35.27777777777778;
    t->SetFillPattern(ctx, &hatch);
    t->SetColor(ctx, 0x0040FF40, 0);
  } else if (scene == "vector text" || scene == "truetype text") {
    const bool vector = scene == "vector text";
    if (!(vector ? JIX_DSSetFont(ctx, "Hershey*3", 3, 0) : JIX_DSSetFont(ctx, "DejaVu Sans", 0, 0))) return {};
    JIX_DSSetFontSize(ctx, 20.0f);
    t->SetColor(ctx, 0x00FFFFFF, 0);
    const float pair[2] = {0, 0};
    void *text = JIX_DSCreateText(ctx, "Ag", 1, 0, pair, MSG_RET, nullptr);
    if (!text) return {};
    // One text unit is 30 pixels, the baseline at y 16.
    if (ctx == r.ctx && r.gl_calls) {
      // The transform must go to the same GL that draws the text: the driver's dispatch table
      // here, the directly linked functions in the other branch. Scaling applies first, so a text
      // point (0.5, 0) lands at (23, 16). Nothing undoes this, because begin() reloads the
      // identity for the next scene.
      jix::gl::gl().Translatef(8, 16, 0);
      jix::gl::gl().Scalef(30, 30, 1);
    } else {
      glTranslatef(8, 16, 0);
      glScalef(30, 30, 1);
    }
    t->DrawText(ctx, text, MSG_RET, nullptr);
    Pixels px = r.read();
    t->DestroyText(ctx, text, MSG_RET, nullptr);
    return px;
  }
  // The description points into m, which stays in scope until the object has been created and
  // drawn.
  JIX_DS_POLYGON_DESC d = describe(m, dim);
  void *mesh = t->CreatePolygon(ctx, &d, 0, MSG_RET, nullptr);
  t->DrawPolygon(ctx, mesh, MSG_RET, nullptr);
  Pixels px = r.read();
  t->DestroyPolygon(ctx, mesh, MSG_RET, nullptr);
  if (texture) {
    // The texture is unbound before it is destroyed, so that the context does not go on holding a
    // dead handle.
    t->SetTexture(ctx, nullptr, nullptr, nullptr);
    t->DestroyTexture(ctx, texture, MSG_RET, nullptr);
  }
  // Lighting goes off before the lights are destroyed. The calls that follow return the fill,
  // pattern and style to their defaults, since the same context draws the next scene.
  t->SetLighting(ctx, 0, 0);
  for (void *l : lights) t->DestroyLight(ctx, l, MSG_RET, nullptr);
  t->ResetLights(ctx);
  ctx->stencil_fill = 0;
  t->SetStencilBufferFill(ctx, 0);
  t->SetFillPattern(ctx, nullptr);
  t->SetStyle(ctx, 2);
  return px;
}

void save(const Pixels &px, const std::string &path) {
  QImage image(kSize, kSize, QImage::Format_RGBA8888);
  for (int y = 0; y < kSize; ++y)
    std::memcpy(image.scanLine(kSize - 1 - y), px.data() + static_cast<std::size_t>(y) * kSize * 4, kSize * 4);
  image.save(QString::fromStdString(path), "PNG");
}

// Pixels that differ by more than tolerance in a channel, among those whose
// 3 x 3 neighbourhood is uniform (within tolerance) in both pictures.
int mismatches(const Pixels &a, const Pixels &b, int tolerance, int *compared) {
  auto at = [](const Pixels &p, int x, int y, int c) {
    return static_cast<int>(p[(static_cast<std::size_t>(y) * kSize + x) * 4 + c]);
  };
  // Neighbours may differ from the centre by up to twice the tolerance, 12 for a tolerance of 6,
  // so that smooth shading still counts as uniform while outlines drop out. Alpha is not looked
  // at.
  auto flat = [&](const Pixels &p, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        for (int c = 0; c < 3; ++c)
          if (std::abs(at(p, x + dx, y + dy, c) - at(p, x, y, c)) > 2 * tolerance) return false;
    return true;
  };
  int bad = 0;
  *compared = 0;
  // The outermost pixels are left out because flat() reads one pixel to each side. At most 62 x 62
  // = 3844 pixels can be compared.
  for (int y = 1; y < kSize - 1; ++y)
    for (int x = 1; x < kSize - 1; ++x) {
      if (!flat(a, x, y) || !flat(b, x, y)) continue;
      ++*compared;
      for (int c = 0; c < 3; ++c)
        if (std::abs(at(a, x, y, c) - at(b, x, y, c)) > tolerance) {
          // A pixel counts once, however many of its channels differ.
          ++bad;
          break;
        }
    }
  return bad;
}

class GlCompare : public jixtest::GlEglTest {};

TEST_F(GlCompare, ScenesMatchTheSoftwareRenderer) {
  JIX_WINDOW_CONTEXT *c = window(kSize, kSize);
  JIX_ERRSTATE es{};
  if (!make_gl(c, &es)) JIX_SKIP_FOR_MACHINE() << "no EGL context here: " << es.msg;
  c->ds.acquire_count = 1;
  keep_current();
  using jix::gl::gl;
  Renderer hardware{&c->ds, true,
                    [] {
                      gl().Viewport(0, 0, kSize, kSize);
                      gl().Disable(GL_SCISSOR_TEST);
                      gl().MatrixMode(GL_PROJECTION);
                      gl().LoadIdentity();
                      // The depth range is wide enough for every scene; the sphere's z runs from
                      // -24 to 24.
                      gl().Ortho(0, kSize, 0, kSize, -100, 100);
                      gl().MatrixMode(GL_MODELVIEW);
                      gl().LoadIdentity();
                      gl().Enable(GL_DEPTH_TEST);
                      gl().ClearColor(0, 0, 0, 1);
                      gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
                    },
                    [] {
                      Pixels px(kSize * kSize * 4);
                      gl().Finish();
                      gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
                      gl().ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
                      return px;
                    }};
  jixtest::OsMesaContext software_gl(kSize, kSize);
  ASSERT_TRUE(software_gl.ok());
  mesa_fill_slots(software_gl.table());
  // The texture slots, as the software renderer's table has them.
  software_gl.table()->CreateTexture = JIX_MesaCreateTexture;
  software_gl.table()->SetTexture = JIX_MesaSetTexture;
  software_gl.table()->DestroyTexture = JIX_MesaDestroyTexture;
  software_gl.table()->GetTextureTileCount = JIX_MesaGetTextureTileCount;
  software_gl.table()->DrawPolyline = JIX_MesaDrawPolyline;
  software_gl.table()->DestroyPolyline = JIX_MesaDestroyPolyline;
  software_gl.table()->SetFillPattern = JIX_MesaSetFillPattern;
  Renderer software{software_gl.context(), false,
                    [&] {
                      // The plain gl calls below act on whichever context is current, so this has
                      // to come first.
                      software_gl.make_current();
                      glViewport(0, 0, kSize, kSize);
                      glDisable(GL_SCISSOR_TEST);
                      glMatrixMode(GL_PROJECTION);
                      glLoadIdentity();
                      glOrtho(0, kSize, 0, kSize, -100, 100);
                      glMatrixMode(GL_MODELVIEW);
                      glLoadIdentity();
                      glEnable(GL_DEPTH_TEST);
                      software_gl.clear(0, 0, 0, 1);
                    },
                    [&] {
                      software_gl.finish();
                      return software_gl.pixels();
                    }};
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "jix_gl_compare";
  // With this variable set, the pictures are saved for scenes that match as well.
  const bool keep = std::getenv("JIX_GL_COMPARE_KEEP") != nullptr;
  for (const std::string scene : {"sphere", "strip", "texture", "concave", "hatched"}) {
    const Pixels soft = render(software, scene);
    const Pixels hard = render(hardware, scene);
    int compared = 0;
    const int bad = mismatches(hard, soft, 6, &compared);
    // Two black pictures would agree everywhere, so the driver must have lit a fair share of the
    // pixels. In the same way, the lower bound on compared pixels stops a scene from passing with
    // hardly anything checked.
    int lit = 0;
    for (std::size_t i = 0; i < hard.size(); i += 4) lit += hard[i] + hard[i + 1] + hard[i + 2] > 30 ? 1 : 0;
    EXPECT_GT(lit, 400) << scene << ": the OpenGL driver drew next to nothing";
    // The hatch's many edges leave fewer uniform pixels to compare.
    EXPECT_GT(compared, scene == "hatched" ? 1000 : 2000) << scene;
    EXPECT_EQ(bad, 0) << scene << " (" << compared << " pixels compared); pictures in " << folder;
    if (bad || keep) {
      std::filesystem::create_directories(folder);
      save(hard, (folder / (scene + "_opengl.png")).string());
      save(soft, (folder / (scene + "_software.png")).string());
    }
  }

  // Lines and glyphs are all edges: their lit pixels must mostly coincide.
  // The TrueType face from a font map of the test's own.
  const std::filesystem::path map = std::filesystem::temp_directory_path() /
                                    ("jix_gl_compare_" + std::to_string(::getpid()) + ".map");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // its path is handed over.
  std::ofstream(map) << "\"DejaVu Sans\" /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n";
  jix::tt_set_font_map_path(map.string());
  for (const std::string scene : {"dashed", "hidden", "vector text", "truetype text"}) {
    const Pixels soft = render(software, scene);
    const Pixels hard = render(hardware, scene);
    // If only one renderer gets its font, the sizes differ and the test stops before indexing the
    // empty picture. If neither does, both are empty and the count of lit pixels below fails
    // instead.
    ASSERT_EQ(soft.size(), hard.size()) << scene << ": no font";
    int both = 0, ours = 0, theirs = 0;
    for (std::size_t i = 0; i < hard.size(); i += 4) {
      const bool a = hard[i] + hard[i + 1] + hard[i + 2] > 150, b = soft[i] + soft[i + 1] + soft[i + 2] > 150;
      both += a && b;
      ours += a;
      theirs += b;
    }
    EXPECT_GT(ours, 60) << scene << ": the OpenGL driver drew next to nothing";
    // Shared pixels divided by those lit in either picture. With 100 lit in each and 90 shared
    // this is 90 / 110, about 0.82, which passes; with 85 shared it is 85 / 115, about 0.74, which
    // fails. The lower limit of 1 avoids dividing zero by zero when both pictures are dark.
    const double overlap = static_cast<double>(both) / std::max(1, ours + theirs - both);
    EXPECT_GT(overlap, 0.75) << scene << ": ours " << ours << ", software " << theirs << ", both " << both
                             << "; pictures in " << folder;
    if (overlap <= 0.75 || keep) {
      std::filesystem::create_directories(folder);
      save(hard, (folder / (scene + "_opengl.png")).string());
      save(soft, (folder / (scene + "_software.png")).string());
    }
  }
  jix::tt_set_font_map_path("");
  std::filesystem::remove(map);
}

}  // namespace
