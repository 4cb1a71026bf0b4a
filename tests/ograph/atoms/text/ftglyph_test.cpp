// The FreeType glyph interface: the library's use count and generation, the
// error texts against the installed FreeType's own list, the face cache
// (case, size factor, a path longer than 1024 characters), string extents
// (the empty string, kerning, the symbol-font retry), the font commands,
// and ftRenderText's textures: ink box and advance against an independent
// binding (ftglyph_reference.inc), the empty-box rule, the selection and
// cursor masks, long texts, tiny sizes and the clipped glyph blit.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dgdevices/fonts/tt_lookup.hpp"
#include "files/streams/lun.hpp"
#include "ograph/atoms/text/ftglyph.hpp"
#include "ograph/render/ds/ds_text.hpp"
#include "ograph/render/ds/ds_texture.hpp"
#include "support/ds_recording.hpp"
#include "support/statements.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = JIX_TEST_TT_FIXTURES;

// The fixture fonts under names of their own, through a font map of the
// test's own; "Scaled" carries the object-graphics scale 0.5.
class FtGlyph : public jixtest::StatementTest {
 protected:
  fs::path dir;
  void SetUp() override {
    StatementTest::SetUp();
    dir = fs::temp_directory_path() / ("jix_ftglyph_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream map(dir / "ttfont.map");
    map << "\"Square\" " << (kFixtures / "simple_long.ttf").string() << "\n"
        << "\"Scaled\" " << (kFixtures / "simple_long.ttf").string() << " 1.0 0.5\n"
        << "\"Kerned\" " << (kFixtures / "kern.ttf").string() << "\n"
        << "\"SymbolOnly\" " << (kFixtures / "symbol_f000.ttf").string() << "\n"
        << "\"BadIndex\" " << (kFixtures / "badindex.ttf").string() << "\n"
        << "\"DejaVuSans\" /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n";
    map.close();
    jix::tt_set_font_map_path((dir / "ttfont.map").string());
    JIX_FTShutdown();
    JIX_FTInit();
  }
  void TearDown() override {
    JIX_FTShutdown();
    jix::tt_set_font_map_path("");
    fs::remove_all(dir);
  }
  static void *face(const char *name) {
    void *f = JIX_FTOpenFace(name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  static std::vector<float> extent(void *f, const char *s, float size, int kerning = 0) {
    JIX_FTSetCharSize(f, size, 72, 72);
    std::vector<float> e(8, -99.0f);
    JIX_FTStringExtent(f, s, static_cast<int>(std::strlen(s)), kerning, e.data());
    return e;
  }
};

TEST_F(FtGlyph, UsesOpenAndCloseTheLibraryOnce) {
  JIX_FTShutdown();
  const uint32_t g0 = JIX_FTGeneration();
  EXPECT_FALSE(JIX_FTIsOpen());
  JIX_FTInit();
  JIX_FTInit();
  EXPECT_TRUE(JIX_FTIsOpen());
  EXPECT_EQ(JIX_FTUseCount(), 2);
  JIX_FTRelease();
  EXPECT_TRUE(JIX_FTIsOpen());
  JIX_FTRelease();
  EXPECT_FALSE(JIX_FTIsOpen());
  EXPECT_EQ(JIX_FTGeneration(), g0 + 1);
  // More releases than uses: the count stays at 0, nothing closes again.
  JIX_FTRelease();
  EXPECT_EQ(JIX_FTUseCount(), 0);
  EXPECT_EQ(JIX_FTGeneration(), g0 + 1);
  // Shutdown closes whatever the count, faces included.
  JIX_FTInit();
  JIX_FTInit();
  ASSERT_NE(JIX_FTOpenFace("Square"), nullptr);
  EXPECT_EQ(jix::ft::cached_face_count(), 1);
  JIX_FTShutdown();
  EXPECT_FALSE(JIX_FTIsOpen());
  EXPECT_EQ(jix::ft::cached_face_count(), 0);
  EXPECT_EQ(JIX_FTGeneration(), g0 + 2);
  JIX_FTInit();
}

// The installed FreeType's error list, read from its own header.
std::map<int, std::string> installed_errors() {
  std::map<int, std::string> m;
#undef FTERRORS_H_
#define FT_ERROR_START_LIST
#define FT_ERROR_END_LIST
#define FT_ERRORDEF(e, v, s) m[v] = s;
#include FT_ERRORS_H
  return m;
}

TEST_F(FtGlyph, ErrorTextsAreFreeTypesOwn) {
  const auto installed = installed_errors();
  ASSERT_GT(installed.size(), 88u);
  ASSERT_EQ(jix::ft::error_text_count(), 88);
  for (int i = 0; i < 88; ++i) {
    const int code = jix::ft::error_code_at(i);
    ASSERT_TRUE(installed.count(code)) << code;
    EXPECT_EQ(JIX_FTErrorText(code), installed.at(code)) << code;
  }
  struct Case {
    int code;
    const char *text;
  };
  const Case cases[] = {
      {0, "no error"},
      {0x01, "cannot open resource"},
      {0x101, "cannot open resource"},  // the low byte counts
      {0x0C, "no error"},               // later than the 2.4 series
      {0x18, "no error"},
      {0xBA, "Font glyphs corrupted or missing fields"},
      {0xFF, "no error"},
  };
  for (const Case &c : cases) EXPECT_STREQ(JIX_FTErrorText(c.code), c.text) << c.code;
}

TEST_F(FtGlyph, FacesAreCachedByNameIgnoringCase) {
  void *a = face("Square");
  EXPECT_EQ(JIX_FTOpenFace("SQUARE"), a);
  EXPECT_EQ(jix::ft::cached_face_count(), 1);
  EXPECT_EQ(JIX_FTOpenFace("No Such Font Anywhere"), nullptr);
  void *s = face("Scaled");
  EXPECT_NE(s, a);
  EXPECT_FLOAT_EQ(jix::ft::cached_size_factor(s), 0.5f);
  EXPECT_FLOAT_EQ(jix::ft::cached_size_factor(a), 1.0f);
}

TEST_F(FtGlyph, OpeningWithTheLibraryClosedIsAnError) {
  JIX_FTShutdown();
  EXPECT_ANY_THROW(JIX_FTOpenFace("Square"));
  JIX_FTInit();
}

TEST_F(FtGlyph, AFontPathLongerThan1024IsUsedWhole) {
  fs::path deep = dir;
  while (deep.string().size() < 1100) deep /= std::string(60, 'd');
  fs::create_directories(deep);
  const fs::path file = deep / "long.ttf";
  fs::copy_file(kFixtures / "simple_long.ttf", file);
  ASSERT_GT(file.string().size(), 1024u);
  // A unit whose stream carries the whole name (an opened unit would
  // carry its first 1024 characters only).
  std::FILE *fp = std::fopen(file.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  const int unit = 77;
  jix::unit_install(unit, jix::sfile_wrap_stdio(unit, file.c_str(), fp, 0, MSG_LONGJMP), 0);
  ASSERT_NE(jix::unit_record(unit), nullptr);
  const std::string path = jix::ft::take_unit_path(unit);
  EXPECT_EQ(path, file.string());
  EXPECT_EQ(jix::unit_record(unit), nullptr);  // closed
  std::fclose(fp);
  FT_Library lib = nullptr;
  FT_Face f = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  EXPECT_EQ(FT_New_Face(lib, path.c_str(), 0, &f), 0);
  if (f) FT_Done_Face(f);
  FT_Done_FreeType(lib);
}

// The fixture's glyphs at 100 pixels: 'A' the square x 10..60, y 0..70,
// 'B' the diamond x 0..60, y 0..70; advances 100.
TEST_F(FtGlyph, StringExtentsFollowTheGlyphs) {
  void *f = face("Square");
  const std::vector<float> ab = extent(f, "AB", 100.0f);
  EXPECT_FLOAT_EQ(ab[2], 200.0f);         // advance
  EXPECT_FLOAT_EQ(ab[3], 10.0f);          // first bearing
  EXPECT_FLOAT_EQ(ab[4], 10.0f - 1.0f);   // left
  EXPECT_FLOAT_EQ(ab[5], 200.0f + 1.0f);  // right: the pen beyond the ink
  EXPECT_FLOAT_EQ(ab[6], 70.0f + 2.0f);   // top
  EXPECT_FLOAT_EQ(ab[7], 0.0f);           // bottom
  EXPECT_GT(ab[0], 0.0f);
  EXPECT_LT(ab[1], 0.0f);

  // The empty string measures as a blank: ascent and descent only.
  const std::vector<float> empty = extent(f, "", 100.0f);
  EXPECT_FLOAT_EQ(empty[0], ab[0]);
  EXPECT_FLOAT_EQ(empty[1], ab[1]);
  for (int i = 2; i < 8; ++i) EXPECT_EQ(empty[i], 0.0f) << i;

  // The size factor divides every value.
  const std::vector<float> half = extent(face("Scaled"), "AB", 100.0f);
  EXPECT_FLOAT_EQ(half[2], 400.0f);
  EXPECT_FLOAT_EQ(half[0], 2 * ab[0]);
}

TEST_F(FtGlyph, KerningAppliesOnlyWhenAskedAndPresent) {
  void *k = face("Kerned");
  EXPECT_FLOAT_EQ(extent(k, "AB", 100.0f, 0)[2], 200.0f);
  EXPECT_FLOAT_EQ(extent(k, "AB", 100.0f, 1)[2], 180.0f);  // -200 units
  EXPECT_FLOAT_EQ(extent(k, "BA", 100.0f, 1)[2], 200.0f);  // no such pair
  EXPECT_FLOAT_EQ(extent(face("Square"), "AB", 100.0f, 1)[2], 200.0f);
}

TEST_F(FtGlyph, ASymbolFontIsSearchedAtCodeOrF000) {
  void *s = face("SymbolOnly");
  const std::vector<float> e = extent(s, "AB", 100.0f);
  EXPECT_FLOAT_EQ(e[2], 200.0f);
  EXPECT_FLOAT_EQ(e[3], 10.0f);  // 'A' found at 0xF041: the square
}

TEST_F(FtGlyph, CharmapSelectionNeedsACachedFace) {
  void *f = face("Square");
  EXPECT_EQ(JIX_FTSelectCharmap(f, 1), 1);
  EXPECT_EQ(JIX_FTSelectCharmap(f, 0), 1);
  FT_Library lib = nullptr;
  FT_Face stray = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  ASSERT_EQ(FT_New_Face(lib, (kFixtures / "simple_long.ttf").c_str(), 0, &stray), 0);
  EXPECT_ANY_THROW(JIX_FTSelectCharmap(stray, 0));
  // A face without a Unicode map: reported, not raised.
  JIX_MessageResetSysvErrorState();
  EXPECT_EQ(JIX_FTSelectCharmap(face("SymbolOnly"), 1), 0);
  EXPECT_EQ(jix::error_state_code(), JIX_M_FT_SELECT_CHARMAP);
  FT_Done_Face(stray);
  FT_Done_FreeType(lib);
}

TEST_F(FtGlyph, FontCommandsSwitchFaces) {
  void *text = face("Square");
  JIX_FT_FONT_STATE st{text, text};
  JIX_FTFontCommandFace(&st, 10);  // "DejaVuSans"
  EXPECT_NE(st.current_face, text);
  EXPECT_EQ(st.current_face, JIX_FTOpenFace("DejaVuSans"));
  void *dejavu = st.current_face;
  JIX_FTFontCommandFace(&st, 2);
  JIX_FTFontCommandFace(&st, 21);
  EXPECT_EQ(st.current_face, dejavu);
  JIX_FTFormatFontCallback(&st, 0);
  EXPECT_EQ(st.current_face, text);
}

// ---- Rendering ---------------------------------------------------------------------

// A recording context whose polygon slots keep polygons (the software
// renderer's), with a device-font text record made by the default slots.
class FtRender : public FtGlyph {
 protected:
  jixtest::DsRecording rec;
  JIX_DS_CONTEXT *ctx = nullptr;
  std::vector<void *> texts;
  void SetUp() override {
    FtGlyph::SetUp();
    ctx = rec.context();
    rec.table()->CreatePolygon = JIX_MesaCreatePolygon;
    rec.table()->DestroyPolygon = JIX_MesaDestroyPolygon;
  }
  void TearDown() override {
    for (void *t : texts) ctx->table->DestroyText(ctx, t, MSG_RET, nullptr);
    FtGlyph::TearDown();
  }
  JIX_DS_TEXT_CACHE *text(const char *font, const char *s, float size) {
    EXPECT_EQ(ctx->table->SetFont(ctx, font, 0, 1), 1) << font;
    ctx->table->SetFontSize(ctx, size);
    const float align[2] = {0, 0};
    auto *t = static_cast<JIX_DS_TEXT_CACHE *>(ctx->table->CreateText(ctx, s, 1, 0, align, MSG_RET, nullptr));
    EXPECT_NE(t, nullptr);
    if (t) texts.push_back(t);
    return t;
  }
  static const JIX_GR_TEXTURE &texture(const JIX_DS_TEXT_CACHE *t) {
    return static_cast<const JIX_DS_TEXTURE_CACHE *>(t->device_texture)->desc;
  }
  static UCHAR at(const JIX_DS_TEXT_CACHE *t, int x, int y, int channel) {
    const JIX_GR_TEXTURE &d = texture(t);
    return static_cast<const UCHAR *>(d.texels)[(static_cast<size_t>(y) * d.width + x) * 2 + channel];
  }
  // The box of the texels whose channel differs from value: x0, y0, x1, y1
  // (inclusive), or all -1.
  static std::vector<int> box_not(const JIX_DS_TEXT_CACHE *t, int channel, UCHAR value) {
    const JIX_GR_TEXTURE &d = texture(t);
    std::vector<int> b{1 << 30, 1 << 30, -1, -1};
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x)
        if (at(t, x, y, channel) != value) {
          b[0] = std::min(b[0], x);
          b[1] = std::min(b[1], y);
          b[2] = std::max(b[2], x);
          b[3] = std::max(b[3], y);
        }
    if (b[2] < 0) b = {-1, -1, -1, -1};
    return b;
  }
};

struct Reference {
  const char *text;
  int size, ink_width, ink_height;
  double advance;
};
const Reference kReference[] = {
#include "ograph/atoms/text/ftglyph_reference.inc"
};

TEST_F(FtRender, InkBoxAndAdvanceMatchAnIndependentBinding) {
  for (const Reference &r : kReference) {
    SCOPED_TRACE(std::string(r.text) + " at " + std::to_string(r.size));
    JIX_DS_TEXT_CACHE *t = text("DejaVuSans", r.text, static_cast<float>(r.size));
    ASSERT_NE(t, nullptr);
    JIX_FT_TEXT_OPTIONS opt{};
    ASSERT_EQ(ftRenderText(ctx, t, &opt, static_cast<float>(r.size), MSG_RET, nullptr), 1);
    ASSERT_NE(t->device_texture, nullptr);
    ASSERT_NE(t->device_polygon, nullptr);
    const JIX_GR_TEXTURE &d = texture(t);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.width & (d.width - 1), 0);
    EXPECT_EQ(d.height & (d.height - 1), 0);
    const std::vector<int> ink = box_not(t, 1, 0);  // coverage in alpha
    EXPECT_EQ(ink[2] - ink[0] + 1, r.ink_width);
    EXPECT_EQ(ink[3] - ink[1] + 1, r.ink_height);
    // A one-texel border around the ink.
    EXPECT_GE(ink[0], 1);
    EXPECT_GE(ink[1], 1);
    EXPECT_NEAR(t->extent[2] * r.size, r.advance, 1e-3);
    // Luminance is white everywhere without a background.
    EXPECT_EQ(box_not(t, 0, 255)[0], -1);
    EXPECT_EQ(t->kind, 0);
  }
}

TEST_F(FtRender, EveryRenderingReplacesTheLast) {
  JIX_DS_TEXT_CACHE *t = text("Square", "AB", 20.0f);
  ASSERT_NE(t, nullptr);
  JIX_FT_TEXT_OPTIONS opt{};
  rec.clear();
  ASSERT_EQ(ftRenderText(ctx, t, &opt, 20.0f, MSG_RET, nullptr), 1);
  EXPECT_EQ(rec.names({"CreateTexture", "DestroyTexture"}), (std::vector<std::string>{"CreateTexture"}));
  void *first = t->device_texture;
  rec.clear();
  ASSERT_EQ(ftRenderText(ctx, t, &opt, 20.0f, MSG_RET, nullptr), 1);
  EXPECT_EQ(rec.names({"CreateTexture", "DestroyTexture"}),
            (std::vector<std::string>{"DestroyTexture", "CreateTexture"}));
  for (const jixtest::DsCall &call : rec.calls()) {
    if (std::string(call.name) == "DestroyTexture") {
      EXPECT_EQ(call.ptrs.at(0), first);
    }
  }
  // Glyphs and the line end, each with its offset, normalised to 0..1.
  // Pens at 0, 20 and 40 pixels over the ink box x 2 .. 40 (the line end).
  ASSERT_EQ(t->layout_count, 3);
  const auto *e = static_cast<const JIX_FT_LAYOUT_ENTRY *>(t->layout);
  const double x[3] = {-2.0 / 38, 18.0 / 38, 1.0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(e[i].offset, i);
    EXPECT_EQ(e[i].line, 0);
    EXPECT_NEAR(e[i].x, x[i], 1e-12) << i;
  }
}

TEST_F(FtRender, FontCommandsGiveSubstringsTheirFaces) {
  JIX_DS_TEXT_CACHE *t = text("Square", "A!10B!XA", 20.0f);
  ASSERT_NE(t, nullptr);
  std::vector<void *> faces;
  for (const JIX_DS_TEXT_SUBSTRING *s = t->substrings; s; s = s->next) faces.push_back(s->font.device);
  void *square = JIX_FTOpenFace("Square");
  EXPECT_EQ(faces, (std::vector<void *>{square, JIX_FTOpenFace("DejaVuSans"), square}));
}

// The kerned pair 'A' 'B' at 40 pixels: the diamond moves 8 pixels left
// (FreeType scales kerning down below 25 pixels).
TEST_F(FtRender, KerningFollowsTheTextFlag) {
  int width[2] = {};
  for (int kern = 0; kern < 2; ++kern) {
    JIX_DS_TEXT_CACHE *t = text("Kerned", "AB", 40.0f);
    ASSERT_NE(t, nullptr);
    JIX_FT_TEXT_OPTIONS opt{};
    opt.text_flags = kern ? 0x800 : 0;
    ASSERT_EQ(ftRenderText(ctx, t, &opt, 40.0f, MSG_RET, nullptr), 1);
    const std::vector<int> ink = box_not(t, 1, 0);
    width[kern] = ink[2] - ink[0] + 1;
  }
  EXPECT_EQ(width[0] - width[1], 8);
}

TEST_F(FtRender, GlyphsThatAllFailLeaveTheTwoBySBox) {
  // 'H' is the fixture's composite glyph that contains itself.
  JIX_DS_TEXT_CACHE *t = text("Square", "HHH", 21.0f);
  ASSERT_NE(t, nullptr);
  JIX_FT_TEXT_OPTIONS opt{};
  JIX_MessageResetSysvErrorState();
  ASSERT_EQ(ftRenderText(ctx, t, &opt, 21.0f, MSG_RET, nullptr), 1);
  EXPECT_EQ(jix::error_state_code(), JIX_M_FT_GLYPH);
  EXPECT_EQ(t->layout_count, 1);  // the line end alone
  EXPECT_EQ(texture(t).width, 4);
  EXPECT_EQ(texture(t).height, 32);  // 21 + 2 up to a power of 2
  EXPECT_EQ(box_not(t, 1, 0)[0], -1);
}

TEST_F(FtRender, ATinyGlyphSizeCountsAsOnePixel) {
  JIX_DS_TEXT_CACHE *t = text("Square", "AB", 12.0f);
  ASSERT_NE(t, nullptr);
  JIX_FT_TEXT_OPTIONS opt{};
  for (float s : {0.0f, 0.3f, -4.0f}) {
    ASSERT_EQ(ftRenderText(ctx, t, &opt, s, MSG_RET, nullptr), 1) << s;
    const auto *p = static_cast<const JIX_MESA_POLYGON_CACHE *>(t->device_polygon);
    const auto *v = static_cast<const float *>(p->vertices);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(std::isfinite(v[i])) << s;
    EXPECT_LE(texture(t).width, 8);
  }
}

TEST_F(FtRender, LongTextsUseATemporaryForTheirRecords) {
  JIX_DS_TEXT_CACHE *shortt = text("Square", "AAAAAAAAAAAAAAAAAAA", 10.0f);  // 19 + line end
  JIX_FT_TEXT_OPTIONS opt{};
  ASSERT_EQ(ftRenderText(ctx, shortt, &opt, 10.0f, MSG_RET, nullptr), 1);
  EXPECT_EQ(jix::ft::last_record_count(), 20);
  EXPECT_FALSE(jix::ft::last_records_were_temporary());
  const std::string many(300, 'A');
  JIX_DS_TEXT_CACHE *longt = text("Square", many.c_str(), 10.0f);
  ASSERT_EQ(ftRenderText(ctx, longt, &opt, 10.0f, MSG_RET, nullptr), 1);
  EXPECT_EQ(jix::ft::last_record_count(), 301);
  EXPECT_TRUE(jix::ft::last_records_were_temporary());
  EXPECT_EQ(longt->layout_count, 301);
  const std::vector<int> ink = box_not(longt, 1, 0);
  EXPECT_EQ(ink[2] - ink[0] + 1, 299 * 10 + 5);  // last square ends at 5 of its 10
}

// Square glyphs at 20 pixels: ink x 2..12 of each 20-pixel cell, the ink
// box starting at x 2 (texture column 1).
TEST_F(FtRender, SelectionsAndTheCursorInvertTheirColumns) {
  struct Case {
    int start, length, cursor, fill;
    std::vector<int> inverted;  // texture columns (sampled) that are inverted at mid height
    std::vector<int> plain;     // and those that are not
  };
  const Case cases[] = {
      // Characters 1 and 2: texture columns 19 .. 58.
      {1, 2, 0, 0, {19, 25, 35, 59}, {10, 18, 60, 70}},
      // A negative length selects the characters before the start.
      {3, -2, 0, 0, {19, 25, 35, 59}, {10, 18, 60, 70}},
      // The cursor bar at character 2: x0 = 40 - 2, two texels wide.
      {2, 0, 1, 0, {38, 39}, {37, 40, 10}},
      // The cursor at the end of the line: carried by the line end (pen 80,
      // W + 2 = 80).
      {4, 0, 1, 0, {78, 79}, {76, 77, 10}},
      // With a background the luminance is inverted instead.
      {1, 2, 0, 1, {19, 35}, {10, 70}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.length));
    JIX_DS_TEXT_CACHE *t = text("Square", "AAAA", 20.0f);
    ASSERT_NE(t, nullptr);
    JIX_FT_TEXT_OPTIONS opt{};
    opt.selection_start = c.start;
    opt.selection_length = c.length;
    opt.draw_cursor = c.cursor;
    opt.fill_background = c.fill;
    ASSERT_EQ(ftRenderText(ctx, t, &opt, 20.0f, MSG_RET, nullptr), 1);
    const int channel = c.fill ? 0 : 1;
    const UCHAR blank = c.fill ? 0 : 0;
    const int y = 3;  // inside the ink (rows 1 .. 14) and the selection
    // A texel is inverted when it holds the opposite of what the glyphs
    // put there (ink 255 / blank 0 in the coverage channel).
    auto inked = [&](int x) {
      const int px = x - 1 + 2;  // pixel x of texture column x
      const int cell = px % 20;
      return px >= 0 && px < 80 && cell >= 2 && cell < 12;
    };
    for (int x : c.inverted) {
      const UCHAR expect = inked(x) ? 0 : 255;
      EXPECT_EQ(at(t, x, y, channel), expect) << "column " << x;
    }
    for (int x : c.plain) {
      const UCHAR expect = inked(x) ? 255 : blank;
      EXPECT_EQ(at(t, x, y, channel), expect) << "column " << x;
    }
    EXPECT_EQ(t->kind, c.fill);
    EXPECT_EQ(t->erase_fill, c.fill);  // no FILL_COLOR: the destination's
  }
}

// A bitmap taller and wider than the texture writes only inside it.
TEST(FtBlit, EveryRowAndColumnIsClipped) {
  constexpr int tw = 8, th = 4, guard = 64;
  std::vector<UCHAR> mem(guard + tw * th * 2 + guard, 7);
  UCHAR *image = mem.data() + guard;
  const int rows = 12, width = 20;
  std::vector<unsigned char> bits(rows * width, 200);
  // Placed so that it starts left of and below the image and ends right of
  // and above it.
  jix::ft::blit_coverage(bits.data(), rows, width, width, /*left*/ -5, /*top*/ 9, image, tw, th, /*xmin*/ 0,
                         /*ymin*/ 0, 1);
  for (int i = 0; i < guard; ++i) {
    EXPECT_EQ(mem[i], 7) << i;
    EXPECT_EQ(mem[guard + tw * th * 2 + i], 7) << i;
  }
  for (int i = 0; i < tw * th; ++i) {
    EXPECT_EQ(image[2 * i], 7) << i;  // the other channel untouched
    EXPECT_EQ(image[2 * i + 1], 200) << i;
  }
  // A narrow bitmap at the right edge does not wrap into the next row.
  std::fill(mem.begin(), mem.end(), 0);
  std::vector<unsigned char> bar(3 * 4, 255);
  jix::ft::blit_coverage(bar.data(), 3, 4, 4, 5, 2, image, tw, th, 0, 0, 1);
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      const bool inside = x >= 6 && x < 8 && y >= 0 && y < 3;
      EXPECT_EQ(image[(y * tw + x) * 2 + 1], inside ? 255 : 0) << x << "," << y;
    }
}

}  // namespace
