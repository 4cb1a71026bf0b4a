// The software renderer's text: vector-font text as one line strip per
// pen-up run (read back through GL's feedback mode, with and without
// software transforms), lines one text unit apart, TrueType text covering
// the pixels FreeType covers for the same string at the same size, the
// faint outline pass, vector output (only the bitmap token and the
// pass-through pair 703, index), and the text-handle list.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dgdevices/fonts/tt_cache.hpp"
#include "dgdevices/fonts/tt_lookup.hpp"
#include "ograph/render/ds/ds_text.hpp"
#include "ograph/render/mesa/mesa_state.hpp"
#include "ograph/render/mesa/mesa_table.hpp"
#include "ograph/render/mesa/mesa_text.hpp"
#include "support/osmesa_context.hpp"
#include "support/statements.hpp"

namespace {

namespace fs = std::filesystem;

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class MesaText : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    // A font map of the test's own, so that the fonts do not depend on the
    // distribution's map.
    map_ = fs::temp_directory_path() / ("jix_mesa_text_" + std::to_string(::getpid()) + ".map");
    std::ofstream(map_) << "\"DejaVu Sans\" " << kDejaVu << "\n";
    jix::tt_set_font_map_path(map_.string());
  }
  void TearDown() override {
    jix::tt_set_font_map_path("");
    fs::remove(map_);
  }
  fs::path map_;
};

// Pixels as object units: the viewport's width and height in x and y.
void pixel_projection(int w, int h) {
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// What one draw sent to the feedback stream (GL_2D): the line strips
// (runs of joined segments), polygons, bitmap tokens and pass-through values.
struct Feedback {
  std::vector<std::vector<std::pair<float, float>>> strips;
  int lines = 0, polygons = 0, bitmaps = 0;
  std::vector<float> pass_through;
};

template <class F> Feedback feedback(F draw) {
  static std::vector<GLfloat> buffer(1 << 20);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const GLint n = glRenderMode(GL_RENDER);
  EXPECT_GE(n, 0) << "feedback buffer overflow";
  Feedback fb;
  for (GLint i = 0; i < n;) {
    const auto token = static_cast<GLint>(buffer[i++]);
    if (token == GL_LINE_RESET_TOKEN || token == GL_LINE_TOKEN) {
      // A segment that does not start where the last one ended starts a strip.
      const std::pair<float, float> from{buffer[i], buffer[i + 1]};
      if (fb.strips.empty() || fb.strips.back().back() != from) fb.strips.push_back({from});
      fb.strips.back().push_back({buffer[i + 2], buffer[i + 3]});
      ++fb.lines;
      i += 4;
    } else if (token == GL_POLYGON_TOKEN) {
      const auto k = static_cast<GLint>(buffer[i++]);
      ++fb.polygons;
      i += 2 * k;
    } else if (token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
      ++fb.bitmaps;
      i += 2;
    } else if (token == GL_PASS_THROUGH_TOKEN) {
      fb.pass_through.push_back(buffer[i++]);
    } else if (token == GL_POINT_TOKEN) {
      i += 2;
    } else {
      ADD_FAILURE() << "unexpected feedback token " << token;
      break;
    }
  }
  return fb;
}

void *layout(JIX_DS_CONTEXT *ctx, const char *s) {
  const float pair[2] = {0, 0};
  return JIX_DSCreateText(ctx, s, 1, 0, pair, MSG_RET, nullptr);
}

// The pen-up runs of the vector glyph of code in font: the points of each.
std::vector<std::vector<std::pair<int, int>>> glyph_runs(int font, int code, int *advance, float *scale) {
  JIX_hersh_LoadFont(font);
  int unused = 0;
  const int n = JIX_hersh_GetGlyph(code, advance, &unused, scale);
  std::vector<std::vector<std::pair<int, int>>> runs;
  for (int i = 0; i < n; ++i) {
    int x = 0, y = 0;
    if (JIX_hersh_GetGlyph(0, &x, &y, nullptr) || runs.empty()) runs.emplace_back();
    runs.back().emplace_back(x, y);
  }
  return runs;
}

// ---- Vector fonts ----------------------------------------------------------

TEST_F(MesaText, VectorGlyphIsOneLineStripPerPenUpRun) {
  jixtest::OsMesaContext gl(128, 128);
  ASSERT_TRUE(gl.ok());
  JIX_DS_CONTEXT *ctx = gl.context();
  ASSERT_EQ(JIX_DSSetFont(ctx, "Hershey*3", 3, 0), 1);
  void *text = layout(ctx, "AE");
  ASSERT_NE(text, nullptr);
  int adv_a = 0, adv_e = 0;
  float g_a = 1, g_e = 1;
  auto runs = glyph_runs(3, 'A', &adv_a, &g_a);
  const auto runs_e = glyph_runs(3, 'E', &adv_e, &g_e);
  ASSERT_GE(runs.size(), 2u);  // "A" has pen-up marks inside
  const double scale = 40.0;   // pixels per text unit
  const double t_a = g_a / 24.0, t_e = g_e / 24.0;
  // Where each point must land: x0 + scale * (glyph point * t + pen x).
  std::vector<std::vector<std::pair<float, float>>> want;
  auto add = [&](const std::vector<std::vector<std::pair<int, int>>> &rs, double t, double pen) {
    for (const auto &r : rs) {
      if (r.size() < 2) continue;  // a lone point draws nothing
      std::vector<std::pair<float, float>> w;
      for (auto [x, y] : r)
        w.emplace_back(static_cast<float>(10 + scale * (x * t + pen)), static_cast<float>(30 + scale * (y * t)));
      want.push_back(w);
    }
  };
  add(runs, t_a, 0);
  add(runs_e, t_e, adv_a * t_a);
  for (bool soft : {false, true}) {
    SCOPED_TRACE(soft ? "software transform" : "renderer's matrices");
    pixel_projection(128, 128);
    if (soft) {
      ctx->flags |= JIX_DS_CTX_F_SOFT_MATRIX;
      const double m[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1, 0, 10, 30, 0, 1};
      std::memcpy(ctx->mm->model_view.top->matrix, m, sizeof m);
    } else {
      ctx->flags &= ~JIX_DS_CTX_F_SOFT_MATRIX;
      glTranslatef(10, 30, 0);
      glScalef(static_cast<float>(scale), static_cast<float>(scale), 1);
    }
    const Feedback fb = feedback([&] { JIX_MesaDrawText(ctx, text, MSG_RET, nullptr); });
    ASSERT_EQ(fb.strips.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(fb.strips[i].size(), want[i].size()) << "strip " << i;
      for (size_t k = 0; k < want[i].size(); ++k) {
        EXPECT_NEAR(fb.strips[i][k].first, want[i][k].first, 1e-2) << i << "," << k;
        EXPECT_NEAR(fb.strips[i][k].second, want[i][k].second, 1e-2) << i << "," << k;
      }
    }
    EXPECT_EQ(fb.polygons, 0);
  }
  ctx->flags &= ~JIX_DS_CTX_F_SOFT_MATRIX;
  JIX_DSDestroyText(ctx, text, MSG_RET, nullptr);
}

TEST_F(MesaText, EarlierLinesSitOneTextUnitHigher) {
  jixtest::OsMesaContext gl(128, 128);
  ASSERT_TRUE(gl.ok());
  JIX_DS_CONTEXT *ctx = gl.context();
  ASSERT_EQ(JIX_DSSetFont(ctx, "Hershey*3", 3, 0), 1);
  void *one = layout(ctx, "I");
  void *two = layout(ctx, "I!CI!CI");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  pixel_projection(128, 128);
  glScalef(20, 20, 1);
  const Feedback a = feedback([&] { JIX_MesaDrawText(ctx, one, MSG_RET, nullptr); });
  const Feedback b = feedback([&] { JIX_MesaDrawText(ctx, two, MSG_RET, nullptr); });
  ASSERT_FALSE(a.strips.empty());
  ASSERT_EQ(b.strips.size(), 3 * a.strips.size());
  // The last line lies where the one-line text does; the first two lines are
  // two and one units (40 and 20 pixels) above it.
  const size_t n = a.strips.size();
  for (size_t line = 0; line < 3; ++line)
    for (size_t i = 0; i < n; ++i)
      for (size_t k = 0; k < a.strips[i].size(); ++k) {
        EXPECT_NEAR(b.strips[line * n + i][k].first, a.strips[i][k].first, 1e-3);
        EXPECT_NEAR(b.strips[line * n + i][k].second, a.strips[i][k].second + 20.0f * (2 - line), 1e-3);
      }
  JIX_DSDestroyText(ctx, one, MSG_RET, nullptr);
  JIX_DSDestroyText(ctx, two, MSG_RET, nullptr);
}

// ---- Vector output ---------------------------------------------------------

TEST_F(MesaText, VectorOutputMarksTextsForTheWriter) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  JIX_DS_CONTEXT *ctx = gl.context();
  ctx->flags |= JIX_DS_CTX_F_VECTOR;
  ctx->text_mode = 3;  // device text: the record needs no font to be marked
  char name[] = "Some Font";
  ctx->font_name = name;
  ctx->font_size = 11.5f;
  const float vp[4] = {1, 2, 60, 50};
  std::memcpy(ctx->viewport, vp, sizeof vp);
  JIX_DS_TEXT_CACHE first{}, second{};
  pixel_projection(64, 64);
  glTranslatef(5, 7, 0);
  const Feedback fb = feedback([&] {
    JIX_MesaDrawText(ctx, &first, MSG_RET, nullptr);
    JIX_MesaDrawText(ctx, &second, MSG_RET, nullptr);
  });
  EXPECT_EQ(fb.bitmaps, 2);
  EXPECT_EQ(fb.pass_through, (std::vector<float>{703, 0, 703, 1}));
  EXPECT_EQ(fb.lines + fb.polygons, 0);
  ASSERT_EQ(ctx->vector.n_texts, 2);
  EXPECT_EQ(ctx->vector.texts[0], &first);
  EXPECT_EQ(ctx->vector.texts[1], &second);
  EXPECT_TRUE(ctx->vector.options & 0x40);
  EXPECT_STREQ(first.font_name, "Some Font");
  EXPECT_EQ(first.font_size, 11.5f);
  EXPECT_EQ(first.modelview[12], 5.0f);
  EXPECT_EQ(first.modelview[13], 7.0f);
  EXPECT_FLOAT_EQ(first.projection[0], 2.0f / 64);
  EXPECT_EQ(std::vector<float>(first.viewport, first.viewport + 4), std::vector<float>(vp, vp + 4));

  // A text that must be pixels is not marked; vector text is drawn as lines.
  ctx->vector.options |= 0x20;
  const Feedback pixels = feedback([&] { JIX_MesaDrawText(ctx, &first, MSG_RET, nullptr); });
  EXPECT_EQ(pixels.bitmaps, 0);
  EXPECT_TRUE(pixels.pass_through.empty());
  ctx->vector.options &= ~0x20u;
  ASSERT_EQ(JIX_DSSetFont(ctx, "Hershey", 3, 0), 1);
  void *vector_text = layout(ctx, "L");
  ASSERT_NE(vector_text, nullptr);
  const Feedback lines = feedback([&] { JIX_MesaDrawText(ctx, vector_text, MSG_RET, nullptr); });
  EXPECT_GT(lines.lines, 0);
  EXPECT_EQ(lines.bitmaps, 0);
  EXPECT_TRUE(lines.pass_through.empty());
  EXPECT_EQ(ctx->vector.n_texts, 2);
  JIX_DSDestroyText(ctx, vector_text, MSG_RET, nullptr);
  JIX_MemFree(ctx->vector.texts, "Cache Handles", MSG_RET);
}

TEST_F(MesaText, RendererTableDrawsTextAndKeepsTheLayout) {
  JIX_DS_TABLE table{};
  JIX_DSMakeDefaultTable(&table);
  mesa_fill_slots(&table);
  EXPECT_EQ(table.DrawText, &JIX_MesaDrawText);
  EXPECT_EQ(table.CreateText, &JIX_DSCreateText);
  EXPECT_EQ(table.DestroyText, &JIX_DSDestroyText);
  EXPECT_EQ(table.GetTextDimensions, &JIX_DSGetTextDimensions);
  EXPECT_EQ(table.SetFont, &JIX_DSSetFont);
}

TEST_F(MesaText, TextHandleListGrowsByTen) {
  JIX_DS_VECTOR_STATE state{};
  int marks[25];
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(JIX_MesaAddTextHandle(&state, MSG_RET, nullptr), i);
    state.texts[i] = &marks[i];
    EXPECT_EQ(state.texts_capacity, 10 * (i / 10 + 1));
  }
  for (int i = 0; i < 25; ++i) EXPECT_EQ(state.texts[i], &marks[i]);  // kept across growth
  JIX_MemFree(state.texts, "Cache Handles", MSG_RET);
}

// ---- TrueType fonts --------------------------------------------------------

// A hand-made text record of one run of chars in the context's font.
struct OneRun {
  JIX_DS_TEXT_CACHE rec{};
  JIX_DS_TEXT_SUBSTRING sub{};
  OneRun(JIX_DS_CONTEXT *ctx, const char *chars) {
    sub.chars = chars;
    sub.length = static_cast<int32_t>(std::strlen(chars));
    sub.font.truetype = static_cast<JIX_TT_FONT_CONTEXT *>(ctx->tt_context)->font;
    sub.scale = 1.0f;
    rec.substrings = &sub;
  }
};

// FreeType's coverage of the string at `em` pixels per em, the pen starting
// at (x0, y0) of a w x h image, bottom row first; unhinted outlines placed at
// their exact pen positions.
std::vector<uint8_t> freetype_coverage(const char *s, int em, double x0, double y0, int w, int h) {
  std::vector<uint8_t> img(static_cast<size_t>(w) * h, 0);
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, kDejaVu, 0, &face) || FT_Set_Pixel_Sizes(face, 0, em)) {
    ADD_FAILURE() << "FreeType could not open " << kDejaVu;
    return img;
  }
  double pen = x0;
  for (const char *p = s; *p; ++p) {
    if (FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) continue;
    const double whole = std::floor(pen);
    FT_Outline_Translate(&face->glyph->outline, static_cast<FT_Pos>(std::lround((pen - whole) * 64)),
                         static_cast<FT_Pos>(std::lround((y0 - std::floor(y0)) * 64)));
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    const FT_Bitmap &b = face->glyph->bitmap;
    for (unsigned r = 0; r < b.rows; ++r)
      for (unsigned c = 0; c < b.width; ++c) {
        const int x = static_cast<int>(whole) + face->glyph->bitmap_left + static_cast<int>(c);
        const int y = static_cast<int>(std::floor(y0)) + face->glyph->bitmap_top - 1 - static_cast<int>(r);
        if (x >= 0 && x < w && y >= 0 && y < h)
          img[static_cast<size_t>(y) * w + x] = b.buffer[r * static_cast<unsigned>(b.pitch) + c];
      }
    pen += face->glyph->linearHoriAdvance / 65536.0;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return img;
}

TEST_F(MesaText, TrueTypeCoversThePixelsFreeTypeCovers) {
  const int w = 220, h = 90, em = 48;
  jixtest::OsMesaContext gl(w, h);
  ASSERT_TRUE(gl.ok());
  JIX_DS_CONTEXT *ctx = gl.context();
  ASSERT_EQ(JIX_DSSetFont(ctx, "DejaVu Sans", 0, 0), 1);
  ASSERT_EQ(JIX_DSSetFontSize(ctx, static_cast<float>(em)), 1);
  ctx->quality = 0;
  const char *s = "Hag&8%";
  OneRun run(ctx, s);
  gl.clear();
  pixel_projection(w, h);
  glDisable(GL_DEPTH_TEST);
  glTranslatef(6.0f, 24.0f, 0);
  glScalef(em, em, 1);  // one text unit (one em) is em pixels
  glColor4ub(255, 255, 255, 255);
  JIX_MesaDrawText(ctx, &run.rec, MSG_RET, nullptr);
  gl.finish();
  const std::vector<uint8_t> want = freetype_coverage(s, em, 6.0, 24.0, w, h);
  const std::vector<uint8_t> &px = gl.pixels();
  int both = 0, ours = 0, theirs = 0;
  for (int i = 0; i < w * h; ++i) {
    const bool a = px[4 * static_cast<size_t>(i)] > 0, b = want[static_cast<size_t>(i)] >= 128;
    both += a && b;
    ours += a;
    theirs += b;
  }
  ASSERT_GT(theirs, 1500);
  // Pixels centres inside the outline against FreeType's half-covered
  // pixels: they differ only along the edges.
  const double overlap = static_cast<double>(both) / (ours + theirs - both);
  EXPECT_GT(overlap, 0.9) << "ours " << ours << " FreeType " << theirs << " both " << both;
}

TEST_F(MesaText, OutlinePassOnlyAtHighQualityInRgbOnScreen) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  JIX_DS_CONTEXT *ctx = gl.context();
  ASSERT_EQ(JIX_DSSetFont(ctx, "DejaVu Sans", 0, 0), 1);
  ASSERT_EQ(JIX_DSSetFontSize(ctx, 24.0f), 1);
  OneRun run(ctx, "o");
  pixel_projection(64, 64);
  glScalef(24, 24, 1);
  struct Case {
    const char *what;
    int quality, color_model;
    JIX_ULONG flags;
    bool outline;
  } cases[] = {
      {"high quality, RGB", 2, 0, 0, true},
      {"medium quality", 1, 0, 0, false},
      {"colour index", 2, 1, 0, false},
      {"in tiles", 2, 0, JIX_DS_CTX_F_TILED, false},
  };
  int filled = -1;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    ctx->quality = k.quality;
    ctx->color_model = k.color_model;
    ctx->flags = k.flags;
    const Feedback fb = feedback([&] { JIX_MesaDrawText(ctx, &run.rec, MSG_RET, nullptr); });
    EXPECT_GT(fb.polygons, 0);
    if (filled < 0) filled = fb.polygons;
    EXPECT_EQ(fb.polygons, filled);  // the fill pass is the same in every case
    // The outline pass draws the triangles' edges as lines (the renderer
    // drops those of degenerate triangles).
    if (k.outline) {
      EXPECT_GT(fb.lines, 2 * filled);
      EXPECT_LE(fb.lines, 3 * filled);
    } else {
      EXPECT_EQ(fb.lines, 0);
    }
  }
  GLint mode[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, mode);
  EXPECT_EQ(mode[0], GL_FILL);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(MesaText, TrueTypeInVectorOutputIsOnlyMarked) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  JIX_DS_CONTEXT *ctx = gl.context();
  ASSERT_EQ(JIX_DSSetFont(ctx, "DejaVu Sans", 0, 0), 1);
  ASSERT_EQ(JIX_DSSetFontSize(ctx, 24.0f), 1);
  OneRun run(ctx, "Hi");
  ctx->flags |= JIX_DS_CTX_F_VECTOR;
  pixel_projection(64, 64);
  const Feedback fb = feedback([&] { JIX_MesaDrawText(ctx, &run.rec, MSG_RET, nullptr); });
  EXPECT_EQ(fb.polygons + fb.lines, 0);
  EXPECT_EQ(fb.bitmaps, 1);
  EXPECT_EQ(fb.pass_through, (std::vector<float>{703, 0}));
  JIX_MemFree(ctx->vector.texts, "Cache Handles", MSG_RET);
}

TEST_F(MesaText, TrueTypeWithoutAUsableFontReports) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  JIX_DS_CONTEXT *ctx = gl.context();
  ctx->text_mode = 2;
  JIX_DS_TEXT_CACHE rec{};
  JIX_DS_TEXT_SUBSTRING sub{};
  sub.chars = "a";
  sub.length = 1;
  rec.substrings = &sub;
  jixtest::captured().clear();
  JIX_MesaDrawText(ctx, &rec, MSG_RET, nullptr);  // no TrueType context
  EXPECT_NE(jixtest::captured().find("A valid TrueType font has not been successfully loaded."), std::string::npos)
      << jixtest::captured();
  ASSERT_EQ(JIX_DSSetFont(ctx, "DejaVu Sans", 0, 0), 1);
  jixtest::captured().clear();
  pixel_projection(64, 64);
  const Feedback fb = feedback([&] { JIX_MesaDrawText(ctx, &rec, MSG_RET, nullptr); });  // a run without a font
  EXPECT_EQ(fb.polygons, 0);
  EXPECT_NE(jixtest::captured().find("TrueType"), std::string::npos) << jixtest::captured();
}

}  // namespace
