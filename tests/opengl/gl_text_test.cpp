// Text of the OpenGL driver, watched through the recording table: vector
// glyphs as line strips broken at pen-ups, lines of a text one unit apart,
// TrueType passes and the missing-font report, and device text in render
// mode 1 leaving the context's colour alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dgdevices/fonts/tt_cache.hpp"
#include "dgdevices/fonts/tt_lookup.hpp"
#include "opengl/gl_mesh_fixture.hpp"
#include "opengl/gl_recording.hpp"
#include "ograph/render/ds/ds_text.hpp"
#include "runtime/messages/error_state.hpp"

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// SetUp writes this path into the font map under the name "DejaVu Sans", which is the name the
// TrueType test selects.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class GlText : public jixtest::GlMeshTest {
 protected:
  // The base fixture comes up first. The process id in the file name keeps test processes running
  // side by side from overwriting each other's map.
  void SetUp() override {
    GlMeshTest::SetUp();
    map_ = fs::temp_directory_path() / ("jix_gl_text_" + std::to_string(::getpid()) + ".map");
    // The unnamed stream closes at the end of this statement, so the map is complete on disk
    // before its path is handed over.
    std::ofstream(map_) << "\"DejaVu Sans\" " << kDejaVu << "\n";
    jix::tt_set_font_map_path(map_.string());
  }
  void TearDown() override {
    // The path is cleared before the file goes, so the font lookup is not left pointing at a
    // removed map.
    jix::tt_set_font_map_path("");
    fs::remove(map_);
    GlMeshTest::TearDown();
  }
  void text(JIX_DS_TEXT_CACHE *rec) { table_->DrawText(ctx_, rec, MSG_RET, nullptr); }
  fs::path map_;
};

// A text record of runs made by hand.
struct Runs {
  // The record and the next links point into the elements of subs. Don't resize subs or copy a
  // Runs, or the pointers would still refer to the old elements. The count must be at least 1, as
  // the first element's address is taken.
  JIX_DS_TEXT_CACHE rec{};
  std::vector<JIX_DS_TEXT_SUBSTRING> subs;
  explicit Runs(size_t n) : subs(n) {
    for (size_t i = 0; i < n; ++i) {
      subs[i].scale = 1.0f;
      subs[i].next = i + 1 < n ? &subs[i + 1] : nullptr;
    }
    rec.substrings = &subs[0];
  }
};

// The number of pen-up runs of a vector glyph, from the font routines.
int pen_runs(int font, int code) {
  // The font routines keep the loaded font and current glyph between calls: the call with a code
  // returns the number of points, and the calls with code 0 step through them.
  JIX_hersh_LoadFont(font);
  int a = 0, b = 0;
  float f = 1;
  const int n = JIX_hersh_GetGlyph(code, &a, &b, &f);
  int runs = 0;
  for (int i = 0; i < n; ++i) {
    int x = 0, y = 0;
    // The call stands left of the || so that point 0 is read as well; the other way round it would
    // be skipped and the points would shift. The first point opens a run whatever it returns.
    if (JIX_hersh_GetGlyph(0, &x, &y, nullptr) || i == 0) ++runs;
  }
  return runs;
}

TEST_F(GlText, AVectorGlyphBreaksItsStripAtEachPenUp) {
  ctx_->text_mode = 1;
  // With a single run the test would pass even if strips were never broken.
  ASSERT_GE(pen_runs(3, '='), 2);  // two bars
  Runs r(1);
  r.subs[0].chars = "=";
  r.subs[0].length = 1;
  r.subs[0].font.vector = 3;
  jixtest::GlRecording rec;
  text(&r.rec);
  EXPECT_EQ(static_cast<int>(rec.named("Begin(3)").size()), pen_runs(3, '='));
  EXPECT_EQ(rec.named("PushMatrix").size(), 1u);
  EXPECT_EQ(rec.named("PopMatrix").size(), 1u);
}

TEST_F(GlText, LinesOfATextSitOneUnitApart) {
  ctx_->text_mode = 1;
  Runs r(2);
  for (int i = 0; i < 2; ++i) {
    r.subs[i].chars = "-";
    r.subs[i].length = 1;
    r.subs[i].font.vector = 3;
    r.subs[i].line = i;
  }
  jixtest::GlRecording rec;
  text(&r.rec);
  // The first line's baseline one unit above the second's (at 0).
  EXPECT_EQ(rec.named("Translatef"), (Calls{"Translatef(0, 1, 0)", "Translatef(0, 0, 0)"}));
}

TEST_F(GlText, TrueTypeDrawsItsOutlinePassOnlyAtHighQualityInRgb) {
  ctx_->text_mode = 2;
  ASSERT_EQ(JIX_DSSetFont(ctx_, "DejaVu Sans", 0, 0), 1);
  ASSERT_EQ(JIX_DSSetFontSize(ctx_, 24.0f), 1);
  Runs r(1);
  r.subs[0].chars = "o";
  r.subs[0].length = 1;
  // The context has this font because of the JIX_DSSetFont call above, so the order matters. The
  // run borrows the pointer.
  r.subs[0].font.truetype = static_cast<JIX_TT_FONT_CONTEXT *>(ctx_->tt_context)->font;
  struct Case {
    const char *what;
    int quality, color_model;
    JIX_ULONG flags;
    bool outline;
  };
  // Each later row changes one setting of the first, so a failure names the condition that was
  // ignored.
  for (const Case &k : {Case{"high quality", 2, 0, 0, true}, Case{"medium quality", 1, 0, 0, false},
                        Case{"colour index", 2, 1, 0, false}, Case{"banded", 2, 0, JIX_DS_CTX_F_TILED, false}}) {
    ctx_->quality = k.quality;
    ctx_->color_model = k.color_model;
    ctx_->flags = k.flags;
    jixtest::GlRecording rec;
    text(&r.rec);
    EXPECT_EQ(rec.named("PolygonMode(1032, 6913)").size(), k.outline ? 1u : 0u) << k.what;  // GL_LINE
    // If the fill takes T of these calls, the outline pass repeats them and the total is 2T: even,
    // and above 2 once T is at least 2.
    const size_t triangles = rec.named("Begin(4)").size();                                  // GL_TRIANGLES
    if (k.outline) {
      EXPECT_EQ(triangles % 2, 0u) << k.what;  // the same triangles again
      EXPECT_GT(triangles, 2u) << k.what;
    } else {
      EXPECT_GT(triangles, 1u) << k.what;
    }
  }
}

TEST_F(GlText, TrueTypeWithoutAFontReportsAndDrawsNothing) {
  ctx_->text_mode = 2;
  ctx_->tt_context = nullptr;
  Runs r(1);
  r.subs[0].chars = "A";
  r.subs[0].length = 1;
  // Clears what earlier work left behind, so the code and text checked below come from this draw.
  JIX_MessageResetSysvErrorState();
  jixtest::captured().clear();
  jixtest::GlRecording rec;
  text(&r.rec);
  EXPECT_EQ(jix::error_state_code(), JIX_M_BAD_FONTSTATUS);
  EXPECT_NE(jixtest::captured().find("TrueType"), std::string::npos) << jixtest::captured();
  EXPECT_TRUE(rec.named("Begin").empty());
}

TEST_F(GlText, DeviceTextInRenderModeOneKeepsTheContextColour) {
  ctx_->text_mode = 3;
  // Colours hold red in the lowest byte: 0x302010 is red 16, green 32, blue 48, the values
  // expected from Color3ub, and 0x0000FF is pure red, the erase fill's 255, 0, 0.
  ctx_->color = 0x302010;
  ctx_->erase_color = 0x0000FF;
  ctx_->style = 1;
  ctx_->quality = 0;
  std::vector<float> v = {0, 0, 1, 0, 1, 1, 0, 1};
  JIX_GL_POLYGON_CACHE *p = create(mesh(v, 2, nullptr));
  Runs r(1);
  r.rec.device_polygon = p;
  r.rec.kind = 1;
  r.rec.erase_fill = 1;
  jixtest::GlRecording rec;
  text(&r.rec);
  EXPECT_EQ(ctx_->color, 0x302010u);
  EXPECT_EQ(rec.named("Color3ub"), (Calls{"Color3ub(16, 32, 48)"}));
  // The fill is the erase colour.
  EXPECT_FALSE(rec.named("Color4ub(255, 0, 0").empty());
  // Quality and style were given known values above, so a draw that changed them for the fill
  // without restoring them shows here.
  EXPECT_EQ(ctx_->quality, 0);
  EXPECT_EQ(ctx_->style, 1);
}

}  // namespace
