// The default text slots: the UTF-8 conversion table, the layout of strings
// in vector fonts (sub- and superscripts, font commands, code lists, two
// lines aligned) against extents combined by hand from the extents of each
// run, the refusals of layout without a usable font, destroying a record,
// and the font slots.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dgdevices/fonts/hershey.hpp"
#include "dgdevices/fonts/tt_cache.hpp"
#include "dgdevices/fonts/tt_lookup.hpp"
#include "dgdevices/fonts/tt_text.hpp"
#include "ograph/render/ds/ds_text.hpp"
#include "ograph/render/ds/ds_texture.hpp"
#include "support/ds_recording.hpp"
#include "support/statements.hpp"

namespace {

using Ctx = jixtest::DsContext;
using jixtest::captured;

class DsText : public jixtest::StatementTest {};

// ---- The UTF-8 conversion --------------------------------------------------

struct Utf8Case {
  const char *what;
  const char *in;
  int formatting;
  int result;       // of pass 0
  const char *out;  // the stored string
};

const Utf8Case kUtf8[] = {
    {"ASCII with formatting", "x!Uy!", 1, 0, "x!Uy!"},
    {"ASCII without formatting", "x!Uy!", 0, 0, "x!Uy!"},
    {"e acute without formatting: the bang doubled", "a!\xC3\xA9", 0, 1, "a!!!Z(00E9)"},
    {"e acute with formatting: commands kept", "!Ux\xC3\xA9", 1, 1, "!Ux!Z(00E9)"},
    {"three-byte character", "\xE2\x82\xAC", 0, 1, "!Z(20AC)"},
    {"four-byte character keeps its low 16 bits", "\xF0\x9F\x98\x80", 0, 1, "!Z(F600)"},
    {"a stray continuation byte leaves all unchanged", "a\x80\xC3\xA9", 0, 0, "a\x80\xC3\xA9"},
    {"a byte that starts nothing", "\xC0\xA9", 0, 0, "\xC0\xA9"},
    {"a lead byte before no continuation",
     "\xC3"
     "A\xC3\xA9",
     0, 0,
     "\xC3"
     "A\xC3\xA9"},
    {"a lead byte cut by the end is dropped", "\xC3\xA9z\xE2\x82", 1, 0, "\xC3\xA9z\xE2\x82"},
    {"a trailing lead byte is dropped", "\xC3\xA9z\xE2", 1, 1, "!Z(00E9)z"},
};

TEST(DsTextUtf8, ConversionTable) {
  for (const Utf8Case &k : kUtf8) {
    SCOPED_TRACE(k.what);
    int length = static_cast<int>(std::strlen(k.in));
    const int r = JIX_DSConvertUTF8(0, k.in, k.formatting, &length, nullptr);
    EXPECT_EQ(r, k.result);
    if (r == 0) {
      EXPECT_EQ(length, static_cast<int>(std::strlen(k.in)));
      continue;
    }
    EXPECT_EQ(length, static_cast<int>(std::strlen(k.out)));  // pass 0 measures exactly
    std::vector<char> out(static_cast<size_t>(length) + 1, '#');
    int written = length;
    EXPECT_EQ(JIX_DSConvertUTF8(1, k.in, k.formatting, &written, out.data()), 1);
    EXPECT_STREQ(out.data(), k.out);
    EXPECT_EQ(written, length);
  }
}

// ---- Layout in vector fonts ------------------------------------------------

// The extent of one run as the layout measures it: vector font `font`,
// object-graphics units.
std::vector<float> run_extent(int font, const char *text, int len = -1, bool codes = false) {
  if (len < 0) len = static_cast<int>(std::strlen(text));
  if (codes) JIX_hersh_SetCodePage(1);
  JIX_HERSH_EXTENT e{};
  JIX_hersh_StringExtent(font, text, len, 1, &e);
  if (codes) JIX_hersh_SetCodePage(0);
  return {e.height, e.depth, e.width, e.start, e.xmin, e.xmax, e.top, e.bottom};
}

std::vector<float> extent_of(void *text) {
  float e[8];
  JIX_DSGetTextDimensions(nullptr, text, e);
  return std::vector<float>(e, e + 8);
}

std::vector<const JIX_DS_TEXT_SUBSTRING *> subs_of(void *text) {
  std::vector<const JIX_DS_TEXT_SUBSTRING *> v;
  for (auto *s = static_cast<JIX_DS_TEXT_CACHE *>(text)->substrings; s; s = s->next) v.push_back(s);
  return v;
}

void expect_extent(const std::vector<float> &got, const std::vector<float> &want) {
  ASSERT_EQ(got.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << "e" << i;
}

class VectorLayout : public DsText {
 protected:
  void SetUp() override {
    DsText::SetUp();
    ASSERT_EQ(JIX_DSSetFont(ctx.get(), "Hershey*3", 3, 0), 1);
  }
  void *make(const char *s, int formatting = 1, float align = 0) {
    const float pair[2] = {align, 0.25f};
    return JIX_DSCreateText(ctx.get(), s, formatting, 0, pair, MSG_RET, nullptr);
  }
  void TearDown() override {
    for (void *t : made) JIX_DSDestroyText(ctx.get(), t, MSG_RET, nullptr);
  }
  void *keep(void *t) {
    if (t) made.push_back(t);
    return t;
  }
  Ctx ctx;
  std::vector<void *> made;
};

TEST_F(VectorLayout, OneRunIsItsOwnExtent) {
  void *t = keep(make("AgB"));
  ASSERT_NE(t, nullptr);
  auto *rec = static_cast<JIX_DS_TEXT_CACHE *>(t);
  EXPECT_EQ(rec->length, 3u);
  EXPECT_STREQ(rec->string, "AgB");
  EXPECT_EQ(rec->alignment, 0.0f);
  EXPECT_EQ(rec->alignment2, 0.25f);
  EXPECT_EQ(rec->metric_scale, 1.0f);
  EXPECT_EQ(rec->device_polygon, nullptr);
  EXPECT_EQ(rec->layout, nullptr);
  const auto subs = subs_of(t);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0]->font.vector, 3);
  EXPECT_EQ(subs[0]->x, 0.0);
  EXPECT_EQ(subs[0]->y, 0.0f);
  EXPECT_EQ(subs[0]->scale, 1.0f);
  EXPECT_EQ(subs[0]->line, 0);
  EXPECT_EQ(std::string(subs[0]->chars, static_cast<size_t>(subs[0]->length)), "AgB");
  std::vector<float> m = run_extent(3, "AgB");
  ASSERT_LT(m[1], 0.0f);  // "g" descends
  expect_extent(extent_of(t), m);
  EXPECT_FLOAT_EQ(subs[0]->left, m[4]);
  EXPECT_FLOAT_EQ(subs[0]->right, m[5]);
}

// Combines runs {scale, y offset, x start, extent} as the layout does for
// the runs of one line.
std::vector<float> combine(const std::vector<std::vector<float>> &runs) {
  std::vector<float> e(8);
  for (size_t i = 0; i < runs.size(); ++i) {
    const float s = runs[i][0], y = runs[i][1], x = runs[i][2];
    const float *m = &runs[i][3];
    if (i == 0) {
      e = {s * m[0] + y, std::min(s * m[1] + y, 0.0f), s * m[2], s * m[3], s * m[4], s * m[5], s * m[6] + y,
           s * m[7] + y};
    } else {
      e[0] = std::max(e[0], s * m[0] + y);
      e[1] = std::min(e[1], s * m[1] + y);
      e[2] = std::max(e[2], s * m[2] + x);
      e[4] = std::min(e[4], s * m[4] + x);
      e[5] = std::max(e[5], s * m[5] + x);
      e[6] = std::max(e[6], s * m[6] + y);
      e[7] = std::min(e[7], s * m[7] + y);
    }
  }
  return e;
}

std::vector<float> run_of(float s, float y, float x, const std::vector<float> &m) {
  std::vector<float> r{s, y, x};
  r.insert(r.end(), m.begin(), m.end());
  return r;
}

TEST_F(VectorLayout, SuperscriptAndSubscriptRuns) {
  // Object-graphics vector text: "!U" raises by 0.7 at size 0.619, "!D"
  // lowers by 0.35 at the same size; "!N" returns to the baseline.
  void *t = keep(make("A!UB!NC!DD"));
  ASSERT_NE(t, nullptr);
  const auto subs = subs_of(t);
  ASSERT_EQ(subs.size(), 4u);
  const std::vector<float> mA = run_extent(3, "A"), mB = run_extent(3, "B"), mC = run_extent(3, "C"),
                           mD = run_extent(3, "D");
  const float s = 0.619f;
  const float xB = mA[2], xC = xB + s * mB[2], xD = xC + mC[2];
  const float want_y[] = {0.0f, 0.7f, 0.0f, -0.35f}, want_s[] = {1.0f, s, 1.0f, s}, want_x[] = {0, xB, xC, xD};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(subs[i]->y, want_y[i], 1e-6);
    EXPECT_NEAR(subs[i]->scale, want_s[i], 1e-6);
    EXPECT_NEAR(subs[i]->x, want_x[i], 1e-5);
  }
  EXPECT_NEAR(subs[1]->left, s * mB[4] + xB, 1e-5);
  EXPECT_NEAR(subs[1]->right, s * mB[5] + xB, 1e-5);
  expect_extent(extent_of(t), combine({run_of(1, 0, 0, mA), run_of(s, 0.7f, xB, mB), run_of(1, 0, xC, mC),
                                       run_of(s, -0.35f, xD, mD)}));
  // The superscript sets the top, the subscript the bottom.
  EXPECT_NEAR(extent_of(t)[0], s * mB[0] + 0.7f, 1e-5);
  EXPECT_NEAR(extent_of(t)[1], std::min(mA[1], s * mD[1] - 0.35f), 1e-5);
}

TEST_F(VectorLayout, FontCommandsMeasureInTheirFont) {
  void *t = keep(make("AB!6AB!XAB"));
  ASSERT_NE(t, nullptr);
  const auto subs = subs_of(t);
  ASSERT_EQ(subs.size(), 3u);
  EXPECT_EQ(subs[0]->font.vector, 3);
  EXPECT_EQ(subs[1]->font.vector, 6);
  EXPECT_EQ(subs[2]->font.vector, 3);  // "!X" returns to the entry font
  const std::vector<float> m3 = run_extent(3, "AB"), m6 = run_extent(6, "AB");
  ASSERT_NE(m3[2], m6[2]);  // the fonts differ in width
  EXPECT_NEAR(subs[1]->x, m3[2], 1e-5);
  EXPECT_NEAR(subs[2]->x, m3[2] + m6[2], 1e-5);
  expect_extent(extent_of(t),
                combine({run_of(1, 0, 0, m3), run_of(1, 0, m3[2], m6), run_of(1, 0, m3[2] + m6[2], m3)}));
}

TEST_F(VectorLayout, CodeListsKeepTheirCodes) {
  // The codes of "!Z" are decoded into the formatter's own buffer: the
  // substring keeps a copy that outlives the layout.
  void *t = keep(make("x!Z(41,67)y"));
  ASSERT_NE(t, nullptr);
  const auto subs = subs_of(t);
  ASSERT_EQ(subs.size(), 3u);
  EXPECT_EQ(subs[1]->flags & JIX_DS_SUB_CODES, static_cast<uint32_t>(JIX_DS_SUB_CODES));
  ASSERT_EQ(subs[1]->length, 8);
  int32_t codes[2];
  std::memcpy(codes, subs[1]->chars, 8);
  EXPECT_EQ(codes[0], 0x41);
  EXPECT_EQ(codes[1], 0x67);
  const auto *rec = static_cast<JIX_DS_TEXT_CACHE *>(t);
  EXPECT_FALSE(subs[1]->chars >= rec->string && subs[1]->chars < rec->string + rec->length);
  // Measured as the characters "Ag".
  const std::vector<float> mx = run_extent(3, "x"), mAg = run_extent(3, "Ag");
  EXPECT_NEAR(subs[2]->x, mx[2] + mAg[2], 1e-5);
}

TEST_F(VectorLayout, Utf8CharactersBecomeCodeLists) {
  // é as a code list; the stored string is the converted one and its "!"
  // reads as text.
  void *t = keep(make("!\xC3\xA9", 0));
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(static_cast<JIX_DS_TEXT_CACHE *>(t)->string, "!!!Z(00E9)");
  const auto subs = subs_of(t);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(std::string(subs[0]->chars, static_cast<size_t>(subs[0]->length)), "!");
  EXPECT_EQ(subs[1]->flags & JIX_DS_SUB_CODES, static_cast<uint32_t>(JIX_DS_SUB_CODES));
  int32_t code = 0;
  ASSERT_EQ(subs[1]->length, 4);
  std::memcpy(&code, subs[1]->chars, 4);
  EXPECT_EQ(code, 0xE9);
}

TEST_F(VectorLayout, WithoutFormattingCommandsAreText) {
  void *t = keep(make("A!UB", 0));
  ASSERT_NE(t, nullptr);
  const auto subs = subs_of(t);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(std::string(subs[0]->chars, static_cast<size_t>(subs[0]->length)), "A!UB");
  expect_extent(extent_of(t), run_extent(3, "A!UB"));
}

TEST_F(VectorLayout, TwoLinesAlignedInTheBlock) {
  for (float align : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(align);
    void *t = keep(make("WWWW!Cgi", 1, align));
    ASSERT_NE(t, nullptr);
    const auto subs = subs_of(t);
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[0]->line, 0);
    EXPECT_EQ(subs[1]->line, 1);
    const std::vector<float> m0 = run_extent(3, "WWWW"), m1 = run_extent(3, "gi");
    // By hand: line 1 is measured one line lower; the lowest position is
    // that of the last line alone, and the highest moves with it.
    std::vector<float> m1_lowered = m1;
    m1_lowered[6] -= 1;
    m1_lowered[7] -= 1;
    std::vector<float> e = combine({run_of(1, 0, 0, m0), run_of(1, 0, 0, m1_lowered)});
    const float lowest = std::min(0.0f, m1[7]);
    e[6] = e[6] - e[7] + lowest;
    e[7] = lowest;
    expect_extent(extent_of(t), e);
    // The shorter line moves right by the alignment of the difference between
    // the block's width and its own.
    const float block = e[5] - e[4], own = m1[5] - m1[4];
    ASSERT_GT(block, own);
    EXPECT_NEAR(subs[0]->x, (block - (m0[5] - m0[4])) * align, 1e-5);
    EXPECT_NEAR(subs[1]->x, (block - own) * align, 1e-5);
  }
}

TEST_F(VectorLayout, EmptyAndMissingStrings) {
  const std::vector<float> empty = run_extent(3, "", 0);
  for (const char *s : {"", static_cast<const char *>(nullptr)}) {
    SCOPED_TRACE(s ? "empty" : "null");
    for (int formatting : {0, 1}) {
      void *t = keep(make(s, formatting));
      ASSERT_NE(t, nullptr);
      auto *rec = static_cast<JIX_DS_TEXT_CACHE *>(t);
      EXPECT_EQ(rec->length, 0u);
      EXPECT_STREQ(rec->string, "");
      EXPECT_EQ(rec->substrings, nullptr);
      expect_extent(extent_of(t), empty);
    }
  }
  EXPECT_GT(empty[0], 0.0f);  // the height of an empty string is that of "W"
}

// ---- Layout without a usable font ------------------------------------------

TEST_F(DsText, LayoutRefusedWithoutAUsableFont) {
  Ctx ctx;
  const float pair[2] = {0, 0};
  struct Case {
    int mode;
    const char *message;
  } cases[] = {
      {0, "Invalid Text Mode"},
      {7, "Invalid Text Mode"},
      {2, "A valid TrueType font has not been successfully loaded."},  // no TrueType context
      // Device mode without a face: refused like TrueType, never measured.
      {3, "A valid TrueType font has not been successfully loaded."},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.mode);
    ctx->text_mode = k.mode;
    ctx->device_font = nullptr;
    captured().clear();
    JIX_MessageResetSysvErrorState();
    EXPECT_EQ(JIX_DSCreateText(ctx.get(), "abc", 1, 0, pair, MSG_RET, nullptr), nullptr);
    EXPECT_NE(captured().find(k.message), std::string::npos) << captured();
  }
}

// ---- Destroying a record ---------------------------------------------------

TEST_F(DsText, DestroyFreesSubstringsAndDeviceObjects) {
  jixtest::DsRecording rec;
  JIX_DS_CONTEXT *ctx = rec.context();
  ASSERT_EQ(JIX_DSSetFont(ctx, "Hershey", 3, 0), 1);
  const float pair[2] = {0, 0};
  auto *t = static_cast<JIX_DS_TEXT_CACHE *>(JIX_DSCreateText(ctx, "a!Ub!Z(41)", 1, 0, pair, MSG_RET, nullptr));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(subs_of(t).size(), 3u);
  int polygon = 0;  // the default DestroyPolygon only records it
  UCHAR texels[4] = {};
  JIX_GR_TEXTURE desc{};
  desc.texels = texels;
  desc.width = desc.height = 2;
  desc.channels = 1;
  desc.row_length = 2;
  desc.type = JIX_TYP_BYTE;
  void *texture = JIX_DSCreateTexture(ctx, &desc, nullptr, 0, 0, 0, 0, MSG_RET, nullptr);
  ASSERT_NE(texture, nullptr);
  t->device_polygon = &polygon;
  t->device_texture = texture;
  rec.clear();
  EXPECT_EQ(JIX_DSDestroyText(ctx, t, MSG_RET, nullptr), 1);
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"DestroyPolygon", "DestroyTexture"}));
  EXPECT_EQ(rec.calls()[0].ptrs[0], &polygon);
  EXPECT_EQ(rec.calls()[1].ptrs[0], texture);
}

// ---- The font slots --------------------------------------------------------

TEST_F(DsText, SetFontAndSize) {
  Ctx ctx;
  const char *name = "Hershey*5";
  EXPECT_EQ(JIX_DSSetFont(ctx.get(), name, 5, 0), 1);
  EXPECT_EQ(ctx->text_mode, 1);
  EXPECT_EQ(ctx->vector_font, 5);
  EXPECT_EQ(ctx->font_name, name);                              // the caller's name itself
  EXPECT_EQ(ctx->font_name_hash, JIX_DSNameHash("HERSHEY*5"));  // any case
  EXPECT_NE(ctx->font_name_hash, JIX_DSNameHash("Hershey*6"));
  EXPECT_EQ(JIX_DSSetFontSize(ctx.get(), 14.5f), 1);
  EXPECT_EQ(ctx->font_size, 14.5f);
  // A device font asks for a face that cannot be had: mode 3, answer 0.
  EXPECT_EQ(JIX_DSSetFont(ctx.get(), "Courier", 0, 1), 0);
  EXPECT_EQ(ctx->text_mode, 3);
  EXPECT_EQ(ctx->vector_font, 0);
  EXPECT_EQ(ctx->device_font, nullptr);
  EXPECT_EQ(JIX_DSSetFontSize(ctx.get(), 9.0f), 1);
  EXPECT_EQ(ctx->font_size, 9.0f);
}

// ---- TrueType fonts ----------------------------------------------------------

// A font map of the test's own: DejaVu Sans under two names, and the bold
// face for the font command of "Helvetica Bold".
class TrueTypeText : public DsText {
 protected:
  void SetUp() override {
    DsText::SetUp();
    map_ = std::filesystem::temp_directory_path() / ("jix_ds_text_" + std::to_string(::getpid()) + ".map");
    std::ofstream(map_) << "\"DejaVu Sans\" /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n"
                        << "\"DejaVu Sans Bold\" /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf\n"
                        << "\"Helvetica Bold\" /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf\n"
                        << "\"Scaled Sans\" /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 1.0 2.0\n";
    jix::tt_set_font_map_path(map_.string());
  }
  void TearDown() override {
    jix::tt_set_font_map_path("");
    std::filesystem::remove(map_);
  }
  std::filesystem::path map_;
};

TEST_F(TrueTypeText, SetFontSizeAndNames) {
  Ctx ctx;
  ctx->text_mode = 1;
  ctx->vector_font = 4;
  // A name the map and the installed fonts lack: 0, the mode stays.
  EXPECT_EQ(JIX_DSSetFont(ctx.get(), "No Such Font At All", 0, 0), 0);
  EXPECT_EQ(ctx->text_mode, 1);
  EXPECT_EQ(ctx->vector_font, 4);
  const char *name = "dejavu sans";
  ASSERT_EQ(JIX_DSSetFont(ctx.get(), name, 0, 0), 1);
  EXPECT_EQ(ctx->text_mode, 2);
  EXPECT_EQ(ctx->vector_font, 0);
  EXPECT_EQ(ctx->font_name, name);
  EXPECT_EQ(ctx->font_name_hash, JIX_DSNameHash("DEJAVU SANS"));
  auto *tt = static_cast<JIX_TT_FONT_CONTEXT *>(ctx->tt_context);
  ASSERT_NE(tt, nullptr);
  ASSERT_NE(tt->font, nullptr);
  EXPECT_EQ(tt->key, ctx.get());
  EXPECT_EQ(JIX_DSSetFontSize(ctx.get(), 18.0f), 1);
  ASSERT_NE(tt->font->current, nullptr);
  EXPECT_EQ(tt->font->current->size, 18.0f);
  EXPECT_EQ(ctx->font_size, 18.0f);
  // The same context on the next font.
  ASSERT_EQ(JIX_DSSetFont(ctx.get(), "DejaVu Sans Bold", 0, 0), 1);
  EXPECT_EQ(ctx->tt_context, tt);
  // The names of the map that match, in map order, ending with a null.
  auto **names = static_cast<char **>(JIX_DSGetFontNames(ctx.get(), "DejaVu*"));
  ASSERT_NE(names, nullptr);
  std::vector<std::string> got;
  for (char **p = names; *p; ++p) {
    got.emplace_back(*p);
    JIX_MemFree(*p, "Fontname", MSG_RET);
  }
  JIX_MemFree(names, "Fontname list", MSG_RET);
  EXPECT_EQ(got, (std::vector<std::string>{"DejaVu Sans", "DejaVu Sans Bold"}));
  EXPECT_EQ(JIX_DSGetFontNames(ctx.get(), "Times*"), nullptr);
}

// The engine's extent of text in the font's current size group, in the
// order of the record's extent.
std::vector<float> tt_extent(JIX_TT_FONT *font, const char *text, int len = -1) {
  if (len < 0) len = static_cast<int>(std::strlen(text));
  JIX_TT_EXTENT e{};
  JIX_ttStringExtent(nullptr, font, text, len, 1, &e);
  return {e.ascent, e.descent, e.width, e.left_bearing, e.x_min, e.x_max, e.y_max, e.y_min};
}

TEST_F(TrueTypeText, LayoutMeasuresRunsWithTheEngine) {
  Ctx ctx;
  ASSERT_EQ(JIX_DSSetFont(ctx.get(), "DejaVu Sans", 0, 0), 1);
  ASSERT_EQ(JIX_DSSetFontSize(ctx.get(), 24.0f), 1);
  auto *tt = static_cast<JIX_TT_FONT_CONTEXT *>(ctx->tt_context);
  JIX_TT_FONT *regular = tt->font;
  const float pair[2] = {0, 0};
  void *t = JIX_DSCreateText(ctx.get(), "Hg", 1, 0, pair, MSG_RET, nullptr);
  ASSERT_NE(t, nullptr);
  auto subs = subs_of(t);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0]->font.truetype, regular);
  const std::vector<float> m = tt_extent(regular, "Hg");
  ASSERT_LT(m[1], 0.0f);
  ASSERT_GT(m[2], 1.0f);  // em units: "Hg" is wider than one em
  expect_extent(extent_of(t), m);
  JIX_DSDestroyText(ctx.get(), t, MSG_RET, nullptr);

  // A superscript in the bold face of font command 4: object-graphics text in
  // other fonts raises "!U" by 0.55 at size 0.619.
  t = JIX_DSCreateText(ctx.get(), "A!4!UB", 1, 0, pair, MSG_RET, nullptr);
  ASSERT_NE(t, nullptr);
  subs = subs_of(t);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0]->font.truetype, regular);
  auto *bold = static_cast<JIX_TT_FONT *>(subs[1]->font.truetype);
  ASSERT_NE(bold, nullptr);
  ASSERT_NE(bold, regular);
  EXPECT_STREQ(bold->name->name, "HELVETICA BOLD");
  EXPECT_EQ(tt->font, regular);  // the next string starts in the font that was set
  const float s = 0.619f;
  const std::vector<float> mA = tt_extent(regular, "A");
  JIX_tt_SetFontSize(tt, 24.0f);
  tt->font = bold;
  JIX_tt_SetFontSize(tt, 24.0f);
  const std::vector<float> mB = tt_extent(bold, "B");
  tt->font = regular;
  EXPECT_NEAR(subs[1]->x, mA[2], 1e-5);
  EXPECT_NEAR(subs[1]->y, 0.55f, 1e-6);
  EXPECT_NEAR(subs[1]->scale, s, 1e-6);
  const std::vector<float> e = extent_of(t);
  EXPECT_NEAR(e[0], std::max(mA[0], s * mB[0] + 0.55f), 1e-5);
  EXPECT_NEAR(e[2], std::max(mA[2], s * mB[2] + mA[2]), 1e-5);
  EXPECT_NEAR(e[5], std::max(mA[5], s * mB[5] + mA[2]), 1e-5);
  EXPECT_NEAR(e[6], std::max(mA[6], s * mB[6] + 0.55f), 1e-5);
  JIX_DSDestroyText(ctx.get(), t, MSG_RET, nullptr);

  // The empty string: the engine's extent of nothing.
  t = JIX_DSCreateText(ctx.get(), "", 1, 0, pair, MSG_RET, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(subs_of(t).size(), 0u);
  expect_extent(extent_of(t), tt_extent(regular, "", 0));
  JIX_DSDestroyText(ctx.get(), t, MSG_RET, nullptr);
}

TEST_F(TrueTypeText, ObjectGraphicsScaleOfTheMap) {
  // "Scaled Sans" is DejaVu Sans with object-graphics scale 2: half the
  // extent; in vector output the record keeps the size group's factor.
  Ctx ctx;
  const float pair[2] = {0, 0};
  std::vector<float> plain, scaled;
  for (const char *name : {"DejaVu Sans", "Scaled Sans"}) {
    ASSERT_EQ(JIX_DSSetFont(ctx.get(), name, 0, 0), 1);
    ASSERT_EQ(JIX_DSSetFontSize(ctx.get(), 30.0f), 1);
    ctx->flags |= JIX_DS_CTX_F_VECTOR;
    auto *t = static_cast<JIX_DS_TEXT_CACHE *>(JIX_DSCreateText(ctx.get(), "Wy", 1, 0, pair, MSG_RET, nullptr));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->metric_scale, name[0] == 'S' ? 0.5f : 1.0f);
    (name[0] == 'S' ? scaled : plain) = extent_of(t);
    JIX_DSDestroyText(ctx.get(), t, MSG_RET, nullptr);
  }
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(scaled[i], plain[i] / 2, 1e-5) << i;
}

}  // namespace
