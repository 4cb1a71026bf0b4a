// Text atoms from C: the orientation and label geometry, the instance view
// against the class layout, the shared default font, DRAWSELF's exact call
// order on a recording table (plain, selection, the hidden last string),
// the cache record kept across draws and replaced when the text changes
// (also when its strings are removed) or the FreeType library has closed,
// the character-index queries and the display resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "export/jix_ftglyph.h"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/scene/classes.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace jix {
JIX_LONG text_index_at_coord(const JIX_FT_LAYOUT_ENTRY *e, int n, double x, double y);
JIX_LONG text_index_relative_to(const JIX_FT_LAYOUT_ENTRY *e, int n, JIX_LONG index, JIX_LONG direction);
}  // namespace jix

namespace {

// ---- Orientation ---------------------------------------------------------

TEST(TextOrient, PerpendicularDirections) {
  const struct {
    float in[3], out[3];
  } cases[] = {{{0, 0, 5}, {0, 1, 0}},  {{-2, 1, 0}, {0, -1, 0}}, {{3, 1, 1}, {0, 1, 0}}, {{0, 2, 1}, {-1, 0, 0}},
               {{1, -3, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, -1, 0}},  {{0, 0, -4}, {0, 1, 0}}};
  for (const auto &c : cases) {
    float out[3] = {9, 9, 9};
    JIX_igPerpendicularDir(c.in, out);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], c.out[k]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
  }
}

TEST(TextOrient, CoincidentDirectionsGiveTheDefaultsUnlessOnGlass) {
  const float z[3] = {0, 0, 1};
  double b[3], u[3];
  EXPECT_EQ(JIX_igTextBaselineUpdir(z, z, 0, 0, b, u), 0);
  EXPECT_EQ(std::vector<double>(b, b + 3), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(std::vector<double>(u, u + 3), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(JIX_igTextBaselineUpdir(z, z, 0, 1, b, u), 1);
  EXPECT_EQ(std::vector<double>(b, b + 3), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(std::vector<double>(u, u + 3), (std::vector<double>{0, 1, 0}));
  // A slanted up direction keeps its part at right angles to the baseline.
  const double bd[3] = {2, 0, 0}, ud[3] = {1, 1, 0};
  EXPECT_EQ(JIX_igTextBaselineUpdir(bd, ud, 1, 0, b, u), 1);
  EXPECT_NEAR(b[0], 1, 1e-15);
  EXPECT_NEAR(u[0], 0, 1e-15);
  EXPECT_NEAR(u[1], 1, 1e-15);
}

TEST(TextOrient, HalfTurnIsExactlyDiagonal) {
  const float b[3] = {-1, 0, 0}, u[3] = {0, 1, 0};
  double m[16];
  JIX_igTextOrientMatrix(b, u, 0, 0, m);
  const double want[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], want[i]) << i;
}

TEST(TextOrient, OrientMatrixTakesTheAxesOntoTheDirections) {
  const double cases[][6] = {{0, 1, 0, -1, 0, 0}, {0, 0, 1, 0, 1, 0}, {1, 1, 0, -1, 1, 0}, {1, 2, 3, 0, 0, 1}};
  for (const auto &c : cases) {
    double m[16], b[3], u[3];
    JIX_igTextOrientMatrix(c, c + 3, 1, 0, m);
    JIX_igTextBaselineUpdir(c, c + 3, 1, 0, b, u);
    // Row vectors: the x axis goes to row 0, the y axis to row 1.
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(m[k], b[k], 1e-6);
      EXPECT_NEAR(m[4 + k], u[k], 1e-6);
    }
  }
}

TEST(TextOrient, AxisAngleAndSnap) {
  double m[16];
  JIX_igAxisAngleMatrix(0, 0, 1, M_PI / 2, m);
  JIX_igMatrixSnapZeros(m);
  // (1, 0, 0) M = (0, 1, 0).
  EXPECT_EQ(m[0], 0);
  EXPECT_NEAR(m[1], 1, 1e-15);
  EXPECT_EQ(m[2], 0);
  EXPECT_NEAR(m[4], -1, 1e-15);
  EXPECT_EQ(m[15], 1);
  double s[16] = {1e-8, -1e-7, 2e-7, 1};
  JIX_igMatrixSnapZeros(s);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[1], 0);
  EXPECT_EQ(s[2], 2e-7);
}

TEST(TextOrient, SafeLengthSurvivesOverflow) {
  const double big[3] = {1e300, 1e300, 0}, inf[3] = {INFINITY, 1, 0};
  EXPECT_NEAR(JIX_igSafeLength3(big) / 1e300, std::sqrt(2.0), 1e-12);
  EXPECT_EQ(JIX_igSafeLength3(inf), 0);
}

// ---- Character-index queries ---------------------------------------------

// "ab" on line 0 above "cd" on line 1, then a line end at offset 5.
const JIX_FT_LAYOUT_ENTRY kLayout[] = {
    {0, 0, 0.1, 0.8}, {1, 0, 0.5, 0.8}, {3, 1, 0.1, 0.2}, {4, 1, 0.5, 0.2}, {5, 1, 0.9, 0.2}};

TEST(TextIndex, NearestAndRelative) {
  EXPECT_EQ(jix::text_index_at_coord(kLayout, 5, 0.45, 0.7), 1);
  EXPECT_EQ(jix::text_index_at_coord(kLayout, 5, 0.0, 0.0), 3);
  EXPECT_EQ(jix::text_index_at_coord(nullptr, 0, 0.5, 0.5), 0);
  const struct {
    JIX_LONG index, direction, want;
  } cases[] = {{3, 0, 1}, {0, 0, 0}, {1, 1, 3}, {5, 1, 5}, {3, 2, 0}, {4, 2, 1},
               {1, 3, 4}, {0, 3, 3}, {3, 3, 3}, {9, 2, 0}, {2, 7, 2}};
  for (const auto &c : cases)
    EXPECT_EQ(jix::text_index_relative_to(kLayout, 5, c.index, c.direction), c.want)
        << c.index << " dir " << c.direction;
  EXPECT_EQ(jix::text_index_relative_to(nullptr, 0, 4, 1), 0);
}

TEST(TextDisplay, PointScaleAt96Dpi) {
  float x = 0, y = 0;
  JIX_igDisplayPointScale(&x, &y);
  EXPECT_FLOAT_EQ(x, static_cast<float>(2540.0 / 72.0 * 96.0 / 72.0));
  EXPECT_FLOAT_EQ(y, x);
}

// ---- Objects -------------------------------------------------------------

class GrText : public jixtest::StatementTest {
 protected:
  static const jix::GrTextView &view_of(const char *var) { return *jix::gr_text_part(hv_of(var)); }
  static JIX_MEMINT offset(JIX_HEAPVAR *obj, const char *tag) {
    return JIX_StructTagInfoByName(obj->var.value.s.sdef, tag, MSG_LONGJMP, nullptr);
  }
  static std::vector<std::string> drawing(jixtest::DsRecording &rec) {
    return rec.names({"SetThick", "SetLighting", "SetShading", "SetStyle", "SetAlphaChannel", "PushName", "PopName",
                      "PushMatrix", "PopMatrix", "MultMatrix", "CreatePolygon", "DrawPolygon", "DestroyPolygon",
                      "DrawText"});
  }
};

TEST_F(GrText, ViewMatchesTheClassLayout) {
  run("t = obj_new('JIXgrText', ['a', 'b', 'c'])");
  JIX_HEAPVAR *t = hv_of("t");
  ASSERT_NE(t, nullptr);
  const JIX_MEMINT top = offset(t, "JIXGRTEXT_TOP");
  const struct {
    const char *tag;
    size_t at;
  } fields[] = {{"JIXGRTEXTVERSION", offsetof(jix::GrTextView, version)},
                {"TEXTFLAGS", offsetof(jix::GrTextView, textflags)},
                {"ALIGNMENT", offsetof(jix::GrTextView, alignment)},
                {"BASELINE", offsetof(jix::GrTextView, baseline)},
                {"CHAR_DIMENSIONS", offsetof(jix::GrTextView, char_dimensions)},
                {"RECOMP_CTM", offsetof(jix::GrTextView, recomp_ctm)},
                {"FONT", offsetof(jix::GrTextView, font)},
                {"LOCATIONS", offsetof(jix::GrTextView, locations)},
                {"STRINGS", offsetof(jix::GrTextView, strings)},
                {"SUBPARENT", offsetof(jix::GrTextView, subparent)},
                {"UPDIR", offsetof(jix::GrTextView, updir)},
                {"VERTICAL_ALIGNMENT", offsetof(jix::GrTextView, vertical_alignment)},
                {"FILL_COLOR", offsetof(jix::GrTextView, fill_color)},
                {"RENDER_MODE", offsetof(jix::GrTextView, render_mode)},
                {"SELECTION_START", offsetof(jix::GrTextView, selection_start)},
                {"SELECTION_LENGTH", offsetof(jix::GrTextView, selection_length)},
                {"DRAW_CURSOR", offsetof(jix::GrTextView, draw_cursor)},
                {"JIXGRTEXT_BOTTOM", offsetof(jix::GrTextView, bottom)}};
  for (const auto &f : fields) EXPECT_EQ(static_cast<size_t>(offset(t, f.tag) - top), f.at) << f.tag;
  const jix::GrTextView &v = view_of("t");
  EXPECT_EQ(v.version, 851);
  EXPECT_EQ(v.textflags, 4);
  EXPECT_EQ(JIX_igTextGetStringCount(t), 3);
  JIX_MEMINT count = 0;
  int per = 0;
  double *loc = nullptr;
  JIX_igTextGetLocations(v.locations, 4, &count, &per, &loc);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(per, 3);
  ASSERT_NE(loc, nullptr);
  run("obj_destroy, t");
}

TEST_F(GrText, EditingRoutines) {
  run("t = obj_new('JIXgrText', ['a', 'b'], LOCATIONS=[[1, 2], [3, 4]])");
  JIX_HEAPVAR *t = hv_of("t");
  JIX_igGraphicSetDirty(t, 0);
  // Three values widen every location to three.
  const double p[3] = {7, 8, 9};
  JIX_igTextSetLocation(t, p, 3, 1);
  EXPECT_TRUE(JIX_igGraphicGetDirty(t));
  EXPECT_EQ(run("t->getproperty, LOCATIONS=l & print, l"),
            "       1.0000000       2.0000000       0.0000000\n"
            "       7.0000000       8.0000000       9.0000000\n");
  // Out of range and wrong counts change nothing.
  t = hv_of("t");
  JIX_igGraphicSetDirty(t, 0);
  JIX_igTextSetLocation(t, p, 3, 2);
  JIX_igTextSetLocation(t, p, 4, 0);
  EXPECT_FALSE(JIX_igGraphicGetDirty(t));
  JIX_STRING s{};
  s.s = const_cast<char *>("new");
  s.slen = 3;
  JIX_igTextSetString(t, &s, 1);
  JIX_igTextSetString(t, &s, 2);
  EXPECT_TRUE(JIX_igGraphicGetDirty(t));
  EXPECT_EQ(run("t->getproperty, STRINGS=s & print, s[1]"), "new\n");
  JIX_igTextSetSubParent(t, 12345);
  EXPECT_EQ(view_of("t").subparent, 12345);
  JIX_igTextSetSubParent(hv_of("t"), 0);
  run("obj_destroy, t");
}

// The strings removed by a non-string scalar leave the text dirty, so the
// next layout throws their cached records away.
TEST_F(GrText, RemovingTheStringsMarksTheTextDirty) {
  run("t = obj_new('JIXgrText', ['a', 'b'])");
  JIX_igGraphicSetDirty(hv_of("t"), 0);
  run("t->setproperty, STRINGS=0");
  EXPECT_TRUE(JIX_igGraphicGetDirty(hv_of("t")));
  EXPECT_EQ(JIX_igTextGetStringCount(hv_of("t")), 0);
  run("obj_destroy, t");
}

TEST_F(GrText, SharedDefaultFontIsSharedAndFreed) {
  run("a = obj_new('JIXgrText', 'a') & b = obj_new('JIXgrText', 'b')");
  JIX_HEAPVAR *fa = JIX_igTextGetFont(&hv_of("a")->var);
  ASSERT_NE(fa, nullptr);
  const JIX_HVID font = fa->hvid;
  JIX_HEAPVAR *fb = JIX_igTextGetFont(&hv_of("b")->var);
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(fb->hvid, font);
  EXPECT_EQ(view_of("a").textflags & jix::kTextSharedFont, jix::kTextSharedFont);
  // GETPROPERTY shows no font of the text's own.
  EXPECT_EQ(run("a->getproperty, FONT=f & print, obj_valid(f)"), "   0\n");
  run("obj_destroy, a");
  EXPECT_NE(JIX_HeapVarHashFind(font), nullptr);
  run("obj_destroy, b");
  EXPECT_EQ(JIX_HeapVarHashFind(font), nullptr);
  run("c = obj_new('JIXgrText', 'c')");
  JIX_HEAPVAR *fc = JIX_igTextGetFont(&hv_of("c")->var);
  ASSERT_NE(fc, nullptr);
  EXPECT_NE(fc->hvid, font);
  run("obj_destroy, c");
}

TEST_F(GrText, LabelListsOfOneTextAndOfAnArray) {
  run("t = obj_new('JIXgrText', ['x', 'yy', 'zzz']) & u = obj_new('JIXgrText', 'u')");
  JIX_LABEL_LIST list{};
  JIX_VPTR one = JIX_GettmpObjRef(hv_of("t")->hvid);
  EXPECT_EQ(JIX_igLabelListInit(one, &list), 1);
  EXPECT_EQ(list.is_array, 0);
  EXPECT_EQ(list.label_count, 3);
  JIX_STRING *s = JIX_igLabelListGetString(one, &list, 2);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->s, static_cast<size_t>(s->slen)), "zzz");
  EXPECT_EQ(JIX_igLabelListGetString(one, &list, 3), nullptr);
  JIX_Deltmp(one);
  run("both = [t, u]");
  JIX_VARIABLE *both = nullptr;
  both = JIX_GettmpObjRef(0);
  JIX_Deltmp(both);
  JIX_LABEL_LIST arr{};
  EXPECT_EQ(run("print, n_elements(both)"), "           2\n");
  EXPECT_EQ(JIX_igLabelListInit(nullptr, &arr), 0);
  run("obj_destroy, [t, u]");
}

// DRAWSELF with a vector font: the exact order of the slots, the thickness
// set and reset, every string of three drawn at the one location.
TEST_F(GrText, DrawSelfCallOrder) {
  jixtest::RecordingDestination dest("dest");
  run("f = obj_new('JIXgrFont', 'Hershey*3', THICK=2) & v = obj_new('JIXgrView')");
  run("t = obj_new('JIXgrText', ['a', 'b', 'c'], LOCATIONS=[[1, 2, 3], [1, 2, 3], [4, 5, 6]], FONT=f)");
  dest.rec().clear();
  const std::string printed = run("t->drawself, dest, v");
  EXPECT_EQ(printed, "");
  const std::vector<std::string> per_string = {"PushMatrix", "MultMatrix", "MultMatrix", "MultMatrix",
                                               "MultMatrix", "DrawText",   "PopMatrix"};
  std::vector<std::string> want = {"SetThick", "SetLighting",     "SetShading",
                                   "SetStyle", "SetAlphaChannel", "PushName"};
  for (int i = 0; i < 3; ++i) want.insert(want.end(), per_string.begin(), per_string.end());
  want.insert(want.end(), {"PopName", "SetThick", "SetAlphaChannel"});
  EXPECT_EQ(drawing(dest.rec()), want) << dest.rec().log();
  // The record is kept: a second draw creates no text.
  EXPECT_EQ(dest.rec().count("CreateText"), 3);
  dest.rec().clear();
  run("t->drawself, dest, v");
  EXPECT_EQ(dest.rec().count("CreateText"), 0);
  EXPECT_EQ(dest.rec().count("DrawText"), 3);

  // The last string laid out but not drawn.
  jix::gr_text_part(hv_of("t"))->textflags |= jix::kTextHideLast;
  dest.rec().clear();
  run("t->drawself, dest, v");
  EXPECT_EQ(dest.rec().count("DrawText"), 2);

  // Selection: the boxes stand for the strings, nothing is drawn as text.
  dest.context()->flags |= JIX_DS_CTX_F_SELECT;
  dest.rec().clear();
  run("t->drawself, dest, v");
  EXPECT_EQ(dest.rec().count("DrawText"), 0);
  EXPECT_EQ(dest.rec().count("CreatePolygon"), 2);
  dest.context()->flags &= ~JIX_DS_CTX_F_SELECT;

  // Wrong argument classes.
  EXPECT_NE(run("t->drawself, v, v"), "");
  run("obj_destroy, [t, f, v]");
}

TEST_F(GrText, CacheRecordReplacedWhenDirtyOrAfterTheLibraryCloses) {
  jixtest::RecordingDestination dest("dest");
  run("f = obj_new('JIXgrFont', 'Hershey*3') & v = obj_new('JIXgrView')");
  run("t = obj_new('JIXgrText', ['a', 'b'], FONT=f)");
  run("t->drawself, dest, v");
  EXPECT_EQ(dest.rec().count("CreateText"), 2);
  // Strings removed: the old records go, one empty string is laid out.
  dest.rec().clear();
  run("t->setproperty, STRINGS=0");
  run("t->drawself, dest, v");
  EXPECT_EQ(dest.rec().count("DestroyText"), 2);
  EXPECT_EQ(dest.rec().count("CreateText"), 1);
  // The FreeType library closing makes the record stale.
  run("t->setproperty, STRINGS='x'");
  run("t->drawself, dest, v");
  dest.rec().clear();
  run("t->drawself, dest, v");
  EXPECT_EQ(dest.rec().count("CreateText"), 0);
  JIX_FTShutdown();
  dest.rec().clear();
  run("t->drawself, dest, v");
  EXPECT_EQ(dest.rec().count("DestroyText"), 1);
  EXPECT_EQ(dest.rec().count("CreateText"), 1);
  run("obj_destroy, [t, f, v]");
}

// A text whose creation fails part way (the second string's font cannot be
// opened) leaves nothing behind: the record made for the first string and
// that string's device text are freed, and the next draw starts afresh.
JIX_DS_CreateText_FN g_create_text = nullptr;
int g_create_text_calls = 0;
void *create_text_failing_second(JIX_DS_CONTEXT *ctx, const char *s, int formatting, int kerning, const float *align,
                                 int action, JIX_ERRSTATE *errstate) {
  if (++g_create_text_calls == 2) JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "no font for this text");
  return g_create_text(ctx, s, formatting, kerning, align, action, errstate);
}

TEST_F(GrText, FailedCreationFreesTheUnstoredRecord) {
  jixtest::RecordingDestination dest("dest");
  run("f = obj_new('JIXgrFont', 'Hershey*3') & v = obj_new('JIXgrView')");
  run("t = obj_new('JIXgrText', ['a', 'b', 'c'], FONT=f)");
  g_create_text = dest.rec().table()->CreateText;
  g_create_text_calls = 0;
  dest.rec().table()->CreateText = create_text_failing_second;
  dest.rec().clear();
  EXPECT_NE(run("t->drawself, dest, v").find("no font for this text"), std::string::npos);
  EXPECT_EQ(dest.rec().count("DestroyText"), 1);
  dest.rec().table()->CreateText = g_create_text;
  dest.rec().clear();
  EXPECT_EQ(run("t->drawself, dest, v"), "");
  EXPECT_EQ(dest.rec().count("CreateText"), 3);
  EXPECT_EQ(dest.rec().count("DrawText"), 3);
  run("obj_destroy, [t, f, v]");
}

// The automatic dimensions are computed at the first layout and kept;
// bit 0x4 stays set, so GETPROPERTY shows them times the font size.
TEST_F(GrText, AutomaticDimensionsAndLabelBox) {
  jixtest::RecordingDestination dest("dest", 400, 400);
  dest.data()->font_scale = 1;
  run("f = obj_new('JIXgrFont', 'Hershey*3', SIZE=10) & v = obj_new('JIXgrView')");
  run("t = obj_new('JIXgrText', 'abc', FONT=f)");
  double dims[2] = {0, 0};
  JIX_GR_CACHE_ENTRY *entry =
      JIX_igTextLayout(hv_of("t"), dest.object(), hv_of("v"), dims, -1, nullptr, MSG_RET, nullptr);
  ASSERT_NE(entry, nullptr);
  const jix::GrTextView &t = view_of("t");
  EXPECT_EQ(t.textflags & jix::kTextAutoDims, jix::kTextAutoDims);
  // One point at 96 dpi on a 400-pixel view of the default volume [-1, 1].
  const double point_px = (2540.0 / 72.0 * 96.0 / 72.0) / 35.27777777777778;
  EXPECT_NEAR(t.char_dimensions[0], 2 * point_px / 400, 1e-6);
  EXPECT_NEAR(t.char_dimensions[1], 2 * point_px / 400, 1e-6);
  EXPECT_NEAR(dims[0], 10 * t.char_dimensions[0], 1e-9);
  const double cd0 = t.char_dimensions[0];
  run("t->getproperty, CHAR_DIMENSIONS=cd");
  EXPECT_NEAR(std::stod(run("print, cd[0], format='(e20.12)'")), 10 * cd0, 1e-12);
  // A label box with padding 0 is flat.
  double loc[3], box[24];
  JIX_igTextLabelPlacement(hv_of("t"), 0, entry, dims, dest.data(), loc, 0.0, box);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(box[i], box[12 + i]) << i;
  JIX_igTextLabelPlacement(hv_of("t"), 0, entry, dims, dest.data(), loc, 0.5, box);
  EXPECT_GT(box[2] - box[14], 0.0);  // the front face lies towards B x U
  EXPECT_GT(box[3] - box[0], 0.0);
  run("obj_destroy, [t, f, v]");
}

}  // namespace

namespace {

// Texture text far too small to see still asks for glyphs of at least one
// pixel: a glyph size of 0 would be refused by FreeType.
TEST_F(GrText, TinyTextureTextKeepsAGlyphSizeOfOne) {
  jixtest::RecordingDestination dest("dest", 400, 400);
  dest.data()->font_scale = 1;
  run("f = obj_new('JIXgrFont', 'DejaVuSans') & v = obj_new('JIXgrView')");
  run("t = obj_new('JIXgrText', 'abc', FONT=f, CHAR_DIMENSIONS=[1e-9, 1e-9])");
  dest.rec().clear();
  double dims[2] = {0, 0};
  JIX_GR_CACHE_ENTRY *entry =
      JIX_igTextLayout(hv_of("t"), dest.object(), hv_of("v"), dims, -1, nullptr, MSG_RET, nullptr);
  ASSERT_NE(entry, nullptr) << dest.rec().log();
  const auto *rec = static_cast<const jix::TextCacheRecord *>(entry->object);
  EXPECT_EQ(rec->texture_mode, 1);
  EXPECT_EQ(rec->texture_size, 1.0f);
  EXPECT_EQ(rec->ft_generation, JIX_FTGeneration());
  // The last size the context was given is the glyph size.
  float last = -1;
  for (const auto &c : dest.rec().calls())
    if (std::string(c.name) == "SetFontSize") last = static_cast<float>(c.args[0]);
  EXPECT_EQ(last, 1.0f);
  run("obj_destroy, [t, f, v]");
}

}  // namespace

namespace {

// On glass: the inverse of the saved transform comes first, so each string
// multiplies five matrices; the automatic dimensions are recomputed at every
// layout and the anchor is kept inside the near clipping plane.
TEST_F(GrText, OnGlassDrawsWithFiveMatricesInAPerspectiveView) {
  jixtest::RecordingDestination dest("dest", 300, 200);
  dest.data()->font_scale = 1;
  run("f = obj_new('JIXgrFont', 'Hershey*3') & v = obj_new('JIXgrView', PROJECTION=2, EYE=4)");
  run("t = obj_new('JIXgrText', ['a', 'b'], LOCATIONS=[[0, 0, 10], [1, 1, -3]], FONT=f, /ONGLASS)");
  dest.rec().clear();
  EXPECT_EQ(run("t->drawself, dest, v"), "");
  EXPECT_EQ(dest.rec().count("MultMatrix"), 10) << dest.rec().log();
  EXPECT_EQ(dest.rec().count("DrawText"), 2);
  const jix::GrTextView &t = view_of("t");
  EXPECT_GT(t.char_dimensions[0], 0);
  EXPECT_GT(t.char_dimensions[1], 0);
  EXPECT_EQ(t.textflags & jix::kTextCtmValid, jix::kTextCtmValid);
  // The range covers both strings' boxes.
  run("t->getproperty, XRANGE=xr, ZRANGE=zr");
  EXPECT_EQ(run("print, xr[0] lt xr[1]"), "   1\n");
  run("obj_destroy, [t, f, v]");
}

}  // namespace

namespace {

// A session reset forgets the shared default font: the next text makes a
// new one.
TEST_F(GrText, SessionResetForgetsTheSharedFont) {
  run("a = obj_new('JIXgrText', 'a')");
  JIX_HEAPVAR *fa = JIX_igTextGetFont(&hv_of("a")->var);
  ASSERT_NE(fa, nullptr);
  const JIX_HVID first = fa->hvid;
  JIX_igTextSessionReset();
  run("b = obj_new('JIXgrText', 'b')");
  JIX_HEAPVAR *fb = JIX_igTextGetFont(&hv_of("b")->var);
  ASSERT_NE(fb, nullptr);
  const JIX_HVID second = fb->hvid;
  EXPECT_NE(second, first);
  run("obj_destroy, b");
  EXPECT_EQ(JIX_HeapVarHashFind(second), nullptr);
}

}  // namespace
