// The TrueType engine's fonts, size groups, glyph cache and font contexts,
// over the distribution's font map (Liberation Sans as "Helvetica"): the
// least-recently-used eviction and rebuild, shared glyph records, size
// groups in order, the cache limit and its preference, the byte classes of
// the string walker, and the font commands of formatted strings.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "dgdevices/fonts/tt_cache.hpp"
#include "dgdevices/fonts/tt_lookup.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"

namespace fs = std::filesystem;

namespace {

class TtCache : public jixtest::StatementTest {
 protected:
  int key = 0;  // the address that owns the test's context
  JIX_TT_FONT_CONTEXT *ctx = nullptr;
  void SetUp() override {
    StatementTest::SetUp();
    ctx = JIX_ttFontContextGet(&key);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(JIX_ttSetFont(ctx, "Helvetica"), 1);
    JIX_tt_SetFontSize(ctx, 24.0f);
  }
  // The cache limit is the process's: back to what start-up set.
  void TearDown() override {
    JIX_ttFontContextFree(ctx);
    JIX_ttSetCacheSize(nullptr, static_cast<int>(JIX_PrefValueJIX_GR_TTCACHESIZE()));
  }
  JIX_TT_GLYPH *glyph(uint32_t code) { return JIX_tt_GetGlyph(ctx->font, code, 1, MSG_RET, nullptr); }
  JIX_TT_CHAR *char_node(uint32_t code) {
    for (JIX_TT_CHAR *c = ctx->font->current->chars; c; c = c->next)
      if (c->code == code) return c;
    return nullptr;
  }
  // The glyph indices of the cache list, oldest first.
  static std::vector<uint32_t> cache_order() {
    std::vector<uint32_t> out;
    for (JIX_TT_GLYPH *g = jix::tt_glyph_cache_oldest(); g; g = g->lru_next) out.push_back(g->glyph_index);
    return out;
  }
  static bool drawable(const JIX_TT_GLYPH *g) { return g && g->code != 0 && g->triangles; }
};

TEST_F(TtCache, LimitOneEvictsTheOldGlyphAndRebuildsIt) {
  JIX_ttSetCacheSize(nullptr, 1);
  JIX_TT_GLYPH *a = glyph('A');
  ASSERT_TRUE(drawable(a));
  const uint32_t a_index = a->glyph_index;
  EXPECT_EQ(a->code, 'A');
  EXPECT_EQ(a->group, ctx->font->current);
  JIX_TT_GLYPH *b = glyph('B');
  ASSERT_TRUE(drawable(b));
  EXPECT_EQ(jix::tt_glyph_cache_count(), 1);
  EXPECT_EQ(char_node('A')->glyph, nullptr);
  EXPECT_EQ(cache_order(), std::vector<uint32_t>{b->glyph_index});
  // "A" again: rebuilt, and its character node points at the new glyph.
  JIX_TT_GLYPH *again = glyph('A');
  ASSERT_TRUE(drawable(again));
  EXPECT_EQ(again->glyph_index, a_index);
  EXPECT_EQ(char_node('A')->glyph, again);
  EXPECT_EQ(char_node('B')->glyph, nullptr);
  EXPECT_EQ(jix::tt_glyph_cache_count(), 1);
  // The group's glyph list holds the one cached glyph.
  EXPECT_EQ(ctx->font->current->glyphs, again);
  EXPECT_EQ(again->next, nullptr);
}

TEST_F(TtCache, TheCacheListStaysLeastRecentlyUsedFirst) {
  JIX_ttSetCacheSize(nullptr, 3);
  const uint32_t ia = glyph('A')->glyph_index, ib = glyph('B')->glyph_index, ic = glyph('C')->glyph_index;
  EXPECT_EQ(cache_order(), (std::vector<uint32_t>{ia, ib, ic}));
  glyph('A');  // used again: now the newest
  EXPECT_EQ(cache_order(), (std::vector<uint32_t>{ib, ic, ia}));
  const uint32_t id = glyph('D')->glyph_index;  // evicts "B"
  EXPECT_EQ(cache_order(), (std::vector<uint32_t>{ic, ia, id}));
  EXPECT_EQ(char_node('B')->glyph, nullptr);
  EXPECT_NE(char_node('A')->glyph, nullptr);
  // Stamps rise along the list.
  JIX_LONG64 last = -1;
  for (JIX_TT_GLYPH *g = jix::tt_glyph_cache_oldest(); g; g = g->lru_next) {
    EXPECT_GT(g->stamp, last);
    last = g->stamp;
  }
  // Lowering the limit below the count evicts one glyph per new glyph.
  JIX_ttSetCacheSize(nullptr, 1);
  glyph('E');
  EXPECT_EQ(jix::tt_glyph_cache_count(), 3);
}

TEST_F(TtCache, CodesOfOneGlyphShareItsRecord) {
  // Space and no-break space are one glyph of the font.
  JIX_TT_GLYPH *space = glyph(0x20);
  ASSERT_NE(space, nullptr);
  const int count = jix::tt_glyph_cache_count();
  JIX_TT_GLYPH *nbsp = glyph(0xA0);
  EXPECT_EQ(nbsp, space);
  EXPECT_EQ(jix::tt_glyph_cache_count(), count);
  EXPECT_EQ(char_node(0xA0)->glyph_index, char_node(0x20)->glyph_index);
  // A space has no contours: cached, but nothing to draw.
  EXPECT_FALSE(drawable(space));
}

TEST_F(TtCache, SizeGroupsAreKeptInAscendingOrder) {
  JIX_TT_FONT *font = ctx->font;
  JIX_tt_SetFontSize(ctx, 12.0f);
  JIX_TT_SIZE_GROUP *twelve = font->current;
  JIX_tt_SetFontSize(ctx, 12.0f);
  EXPECT_EQ(font->current, twelve);
  JIX_tt_SetFontSize(ctx, 12.5f);
  JIX_tt_SetFontSize(ctx, 6.0f);
  std::vector<float> sizes;
  for (JIX_TT_SIZE_GROUP *g = font->groups; g; g = g->next) {
    sizes.push_back(g->size);
    EXPECT_EQ(g->unit, 1.0f);
  }
  EXPECT_EQ(sizes, (std::vector<float>{6.0f, 12.0f, 12.5f, 24.0f}));
  EXPECT_EQ(font->current->size, 6.0f);
  // Glyphs belong to their group.
  JIX_TT_GLYPH *small = glyph('A');
  JIX_tt_SetFontSize(ctx, 24.0f);
  JIX_TT_GLYPH *large = glyph('A');
  EXPECT_NE(small, large);
  EXPECT_EQ(large->group->size, 24.0f);
  // A context without a font gets "Helvetica" when sized.
  int other = 0;
  JIX_TT_FONT_CONTEXT *c2 = JIX_ttFontContextGet(&other);
  JIX_tt_SetFontSize(c2, 10.0f);
  EXPECT_EQ(c2->font, font);
  EXPECT_EQ(c2->font->current->size, 10.0f);
  JIX_ttFontContextFree(c2);  // keyed by an address a later test's variable may take
}

TEST_F(TtCache, FontsLoadOncePerName) {
  int other = 0;
  JIX_TT_FONT_CONTEXT *c2 = JIX_ttFontContextGet(&other);
  EXPECT_EQ(JIX_ttFontContextGet(&other), c2);
  EXPECT_EQ(JIX_ttFontContextGet(nullptr), nullptr);
  ASSERT_EQ(JIX_ttSetFont(c2, "helvetica"), 1);
  EXPECT_EQ(c2->font, ctx->font);
  EXPECT_STREQ(ctx->font->name->name, "HELVETICA");
  EXPECT_EQ(ctx->font->data, reinterpret_cast<uint8_t *>(ctx->font + 1));
  EXPECT_EQ(ctx->font->data_size, fs::file_size("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
  EXPECT_EQ(std::memcmp(ctx->font->data, "\0\1\0\0", 4), 0);
  int fonts = 0;
  for (JIX_TT_FONT *f = jix::tt_loaded_fonts(); f; f = f->next) ++fonts;
  EXPECT_EQ(fonts, 1);
  // An unknown font: 0, and the context keeps its font.
  EXPECT_EQ(JIX_ttSetFont(c2, "No Such Font Anywhere"), 0);
  EXPECT_EQ(c2->font, ctx->font);
  // A freed context leaves the list, also when it is the first.
  JIX_ttFontContextFree(c2);
  JIX_TT_FONT_CONTEXT *c3 = JIX_ttFontContextGet(&other);
  EXPECT_EQ(c3->font, nullptr);
  JIX_ttFontContextFree(c3);
}

TEST_F(TtCache, CacheLimitAndItsPreference) {
  EXPECT_EQ(jix::tt_glyph_cache_limit(), 256);
  JIX_ttSetCacheSize(ctx, 0);
  EXPECT_EQ(jix::tt_glyph_cache_limit(), 1);
  JIX_ttSetCacheSize(ctx, -7);
  EXPECT_EQ(jix::tt_glyph_cache_limit(), 1);
  JIX_ttSetCacheSize(nullptr, 40);
  EXPECT_EQ(jix::tt_glyph_cache_limit(), 40);
  run("pref_set, 'JIX_GR_TTCACHESIZE', 77, /commit");
  EXPECT_EQ(jix::tt_glyph_cache_limit(), 77);
  run("pref_set, 'JIX_GR_TTCACHESIZE', 256, /commit");  // the preference outlives the session
}

TEST_F(TtCache, CodePagesSplitStrings) {
  const auto walk = [](const char *s, int n) {
    std::vector<int> codes;
    int pos = 0;
    for (int c; (c = JIX_tt_WalkString(nullptr, s, n, &pos)) >= 0;) codes.push_back(c);
    EXPECT_EQ(pos, -1);
    return codes;
  };
  EXPECT_EQ(JIX_tt_SetCodePage(nullptr, 1), 1);
  int32_t two[2] = {0x41, 0x1F600};
  char bytes[8];
  std::memcpy(bytes, two, 8);
  EXPECT_EQ(walk(bytes, 8), (std::vector<int>{0x41, 0x1F600}));
  EXPECT_EQ(walk(bytes, 6), (std::vector<int>{0x41}));
  EXPECT_EQ(JIX_tt_SetCodePage(nullptr, -1), -1);
  EXPECT_EQ(walk("a\xC3\xA9\xFF", 4), (std::vector<int>{'a', 0xC3, 0xA9, 0xFF}));
  // An unknown code page changes nothing.
  EXPECT_EQ(JIX_tt_SetCodePage(nullptr, 7), 7);
  EXPECT_EQ(jix::tt_code_page(), -1);
  EXPECT_EQ(jix::tt_byte_class(0xC3), 0);
  // Code page 0 in a UTF-8 locale: whole sequences, stray bytes as themselves.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  JIX_tt_SetCodePage(nullptr, 0);
  EXPECT_EQ(jix::tt_byte_class(0xC3), 1);
  EXPECT_EQ(jix::tt_byte_class(0x80), 3);
  EXPECT_EQ(jix::tt_byte_class('a'), 0);
  EXPECT_EQ(walk("a\xC3\xA9\x80\xF0\x9F\x98\x80", 8), (std::vector<int>{'a', 0xE9, 0x80, 0x1F600}));
  EXPECT_EQ(walk("\xC3", 1), std::vector<int>{});  // a lead byte at the end
  // Positions out of range end the walk.
  int pos = -3;
  EXPECT_EQ(JIX_tt_WalkString(nullptr, "abc", 3, &pos), -1);
  EXPECT_EQ(pos, -1);
  pos = 0;
  EXPECT_EQ(JIX_tt_WalkString(nullptr, nullptr, 3, &pos), -1);
  JIX_tt_SetCodePage(nullptr, -1);
  std::setlocale(LC_CTYPE, saved.c_str());
  JIX_tt_SetCodePage(nullptr, 0);
}

TEST_F(TtCache, FontCommandsSwitchTheContextFont) {
  JIX_TT_FONT *initial = ctx->font;
  JIX_TT_FONT_STATE st{initial, nullptr, ctx, 0};
  JIX_ttFormatFontCallback(&st, 21);  // not a font command
  EXPECT_EQ(ctx->font, initial);
  EXPECT_EQ(st.current, initial);
  EXPECT_EQ(st.command, 0);
  JIX_ttFormatFontCallback(&st, 4);
  EXPECT_EQ(st.command, 4);
  ASSERT_NE(ctx->font, initial);
  EXPECT_STREQ(ctx->font->name->name, "HELVETICA BOLD");
  EXPECT_EQ(st.current, ctx->font);
  JIX_TT_FONT *bold = ctx->font;
  JIX_ttFormatFontCallback(&st, 0);
  EXPECT_EQ(ctx->font, initial);
  EXPECT_EQ(st.command, 0);
  JIX_ttFormatFontCallback(&st, 4);  // loaded: taken from the table
  EXPECT_EQ(ctx->font, bold);
  JIX_ttFormatFontCallback(&st, 3);
  EXPECT_EQ(ctx->font, initial);  // "Helvetica" is the same font
  EXPECT_STREQ(jix::tt_embedded_font_name(10), "DejaVuSans");
  EXPECT_STREQ(jix::tt_embedded_font_name(20), "Helvetica");
  EXPECT_EQ(jix::tt_embedded_font_name(21), nullptr);
}

TEST_F(TtCache, AFailedFontCommandIsNotRetried) {
  const fs::path dir = fs::temp_directory_path() / ("jix_tt_cache_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "ttfont.map") << "\"Courier\" " << (dir / "missing.ttf").string() << "\n";
  jix::tt_set_font_map_path((dir / "ttfont.map").string());
  jix::tt_set_installed_values({{"Nothing (TrueType)", "/nonexistent/nothing.ttf"}}, "");
  JIX_TT_FONT *initial = ctx->font;
  JIX_TT_FONT_STATE st{initial, nullptr, ctx, 0};
  JIX_MessageResetSysvErrorState();
  JIX_ttFormatFontCallback(&st, 11);  // "Courier"
  EXPECT_EQ(jix::error_state_code(), JIX_M_CNTLDFONT);
  EXPECT_EQ(ctx->font, initial);
  EXPECT_EQ(st.current, initial);
  EXPECT_EQ(st.command, 11);
  // Not tried again: no second message.
  JIX_MessageResetSysvErrorState();
  JIX_ttFormatFontCallback(&st, 11);
  EXPECT_EQ(jix::error_state_code(), 0);
  EXPECT_EQ(ctx->font, initial);
  jix::tt_set_font_map_path("");
  jix::tt_set_installed_values({}, "");
  fs::remove_all(dir);
}

class TtNoFonts : public jixtest::StatementTest {};

// A device whose default font cannot be had gets no current context.
TEST_F(TtNoFonts, ADeviceWithoutItsDefaultFontStaysUnselected) {
  // A font is read once in a process: none may be read before this test.
  JIX_TEST_IN_OWN_PROCESS();
  jix::tt_set_font_map_path("/nonexistent/ttfont.map");
  jix::tt_set_installed_values({{"Nothing (TrueType)", "/nonexistent/nothing.ttf"}}, "");
  JIX_DEVICE dev{};
  dev.x_ch_size = 10;
  JIX_ttSelectDeviceFont(&dev, 1);
  EXPECT_EQ(jix::tt_current_context(), nullptr);
  JIX_TT_FONT_CONTEXT *c = JIX_ttFontContextGet(&dev);  // made anew
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->font, nullptr);
  JIX_ttFontContextFree(c);
  jix::tt_set_font_map_path("");
  jix::tt_set_installed_values({}, "");
}

TEST_F(TtCache, DevicesSelectTheirContextSizedToTheirCharacters) {
  JIX_DEVICE dev{};
  dev.x_ch_size = 120;
  JIX_ttSelectDeviceFont(&dev, 0);  // no context yet: nothing
  EXPECT_NE(jix::tt_current_context() ? jix::tt_current_context()->key : nullptr, &dev);
  JIX_ttSelectDeviceFont(&dev, 1);
  JIX_TT_FONT_CONTEXT *c = jix::tt_current_context();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->key, &dev);
  ASSERT_NE(c->font, nullptr);
  EXPECT_STREQ(c->font->name->name, "HELVETICA");
  EXPECT_EQ(c->font->current->size, 120.0f);
  // Already current: nothing changes, not even the size.
  dev.x_ch_size = 50;
  JIX_ttSelectDeviceFont(&dev, 1);
  EXPECT_EQ(c->font->current->size, 120.0f);
  JIX_ttFontContextFree(c);
}

}  // namespace
