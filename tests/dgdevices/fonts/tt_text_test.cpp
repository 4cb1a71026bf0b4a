// TrueType text on a recording device with the TrueType capability: what
// tt_gr1Text hands to the polyfill slot (triangles in device units, Z
// values) and the widths it returns, for measuring, alignment, orientation,
// the six text planes, font commands and empty strings; and
// JIX_ttStringExtent.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

#include "dgdevices/fonts/tt_cache.hpp"
#include "dgdevices/fonts/tt_text.hpp"
#include "dgraphics/graphics.hpp"
#include "dgdevices/fonts/tt_lookup.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/memory/memory.hpp"
#include "support/own_process.hpp"
#include "support/recording_device.hpp"
#include "support/statements.hpp"

namespace {

// Advance widths of Liberation Sans (the map's "Helvetica") and Liberation
// Sans Bold ("Helvetica Bold"), read with fontTools; 2048 units per em.
constexpr double kEm = 2048;
constexpr double kAdvA = 1366, kAdvB = 1366, kAdvSpace = 569, kAdvBoldA = 1479, kAdvBoldB = 1479;
// Glyph boxes: "A" starts at x 4, "B" ends at 1258 (bold 1386); capitals
// are 1409 high.
constexpr double kMinA = 4, kMaxB = 1258, kMaxBoldB = 1386, kCapHeight = 1409;

jixtest::Recording &rec() { return jixtest::recording(); }

class TtText : public jixtest::StatementTest {
 protected:
  void select(JIX_LONG flags = JIX_D_TRUETYPE) {
    jixtest::RecorderOptions o;
    o.flags = flags;
    o.slots = jixtest::kRecordDraw | jixtest::kRecordPolyfill | jixtest::kRecordLeave;
    ASSERT_TRUE(jixtest::select_recording_device("TTREC", o));
    rec().clear();
  }
  void SetUp() override {
    StatementTest::SetUp();
    select();
  }
  void TearDown() override { JIX_GrLeaveGraphics(0); }

  double text(const char *s, float size = 1.0f, float orientation = 0, float alignment = 0, JIX_LONG axes = 0,
              double *transform = nullptr, float x = 0.1f, float y = 0.1f, float z = 0.0f) {
    float pos[3] = {x, y, z};
    JIX_GR_ATTR attr{};
    attr.color = 5;
    attr.transform = transform;
    JIX_GR_TEXT_ATTR ta{};
    ta.font = 1;
    ta.text_axes = axes;
    ta.size = size;
    ta.orientation = orientation;
    ta.alignment = alignment;
    return tt_gr1Text(pos, &attr, &ta, s);
  }
  // One em in normal units at size 1: the character width over the width.
  static double em() { return static_cast<double>(jixtest::kRecorderCharWidth) / jixtest::kRecorderSize; }

  struct Box {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  };
  static Box box() {
    Box b;
    for (const jixtest::RecordedFill &f : rec().fills)
      for (size_t i = 0; i < f.x.size(); ++i) {
        b.x0 = std::min(b.x0, f.x[i]);
        b.x1 = std::max(b.x1, f.x[i]);
        b.y0 = std::min(b.y0, f.y[i]);
        b.y1 = std::max(b.y1, f.y[i]);
      }
    return b;
  }
  static std::vector<jixtest::RecordedFill> take() {
    std::vector<jixtest::RecordedFill> f = rec().fills;
    rec().clear();
    return f;
  }
};

TEST_F(TtText, FillsTrianglesAndReturnsTheWidth) {
  const double w = text("AB");
  EXPECT_NEAR(w, (kAdvA + kAdvB) / kEm * em(), 1e-6);
  ASSERT_FALSE(rec().fills.empty());
  for (const jixtest::RecordedFill &f : rec().fills) {
    EXPECT_EQ(f.x.size(), 3u);
    EXPECT_EQ(f.style, JIX_GR_FILL_SOLID);
    EXPECT_EQ(f.color, 5);
    EXPECT_TRUE(f.z.empty());  // no depth capability
  }
  // The glyphs sit on the baseline at the position, one em being 8000 units.
  const double unit = jixtest::kRecorderCharWidth / kEm;
  const Box b = box();
  EXPECT_NEAR(b.x0, 100000 + kMinA * unit, 2);
  EXPECT_NEAR(b.y0, 100000, 2);
  EXPECT_NEAR(b.x1, 100000 + (kAdvA + kMaxB) * unit, 2);
  EXPECT_NEAR(b.y1, 100000 + kCapHeight * unit, 2);
}

TEST_F(TtText, ANegativeSizeMeasuresWithoutFilling) {
  const double measured = text("AB", -2.0f);
  EXPECT_TRUE(rec().fills.empty());
  const double drawn = text("AB", 2.0f);
  EXPECT_FALSE(rec().fills.empty());
  EXPECT_NEAR(measured, drawn, 1e-9);
  EXPECT_NEAR(measured, 2 * (kAdvA + kAdvB) / kEm * em(), 1e-6);
}

TEST_F(TtText, SpacesAdvanceAndFillNothing) {
  text("AB");
  const size_t plain = rec().fills.size();
  rec().clear();
  const double w = text("A B");
  EXPECT_EQ(rec().fills.size(), plain);
  EXPECT_NEAR(w, (kAdvA + kAdvSpace + kAdvB) / kEm * em(), 1e-6);
  rec().clear();
  EXPECT_EQ(text(""), 0.0);
  EXPECT_EQ(text("", -1.0f), 0.0);
  EXPECT_TRUE(rec().fills.empty());
}

// The formatter counts lengths in 16 bits: a longer string is laid out over
// its first 65535 bytes rather than over a wrapped length.
TEST_F(TtText, LongStringsAreCutAt65535Bytes) {
  const std::string longer(70000, 'A');
  EXPECT_NEAR(text(longer.c_str(), -1.0f), 65535 * kAdvA / kEm * em(), 1e-4);
  const std::string wraps(65536 + 2, 'A');  // would wrap to 2
  EXPECT_NEAR(text(wraps.c_str(), -1.0f), 65535 * kAdvA / kEm * em(), 1e-4);
}

TEST_F(TtText, AlignmentShiftsByTheMeasuredWidth) {
  const double w = text("AB");
  const Box left = box();
  rec().clear();
  EXPECT_NEAR(text("AB", 1.0f, 0, 0.5f), w, 1e-9);
  const Box centred = box();
  const double shift = w * 0.5 * jixtest::kRecorderSize;
  EXPECT_NEAR(left.x0 - centred.x0, shift, 1.0);
  EXPECT_NEAR(left.x1 - centred.x1, shift, 1.0);
  EXPECT_EQ(left.y0, centred.y0);
}

TEST_F(TtText, OrientationTurnsTheBaseline) {
  text("AB");
  const std::vector<jixtest::RecordedFill> flat = take();
  text("AB", 1.0f, 90);
  const std::vector<jixtest::RecordedFill> up = take();
  ASSERT_EQ(flat.size(), up.size());
  // Turned by 90 degrees about the position: (dx, dy) becomes (-dy, dx).
  for (size_t i = 0; i < flat.size(); ++i)
    for (int v = 0; v < 3; ++v) {
      EXPECT_NEAR(up[i].x[v] - 100000, -(flat[i].y[v] - 100000), 1.0);
      EXPECT_NEAR(up[i].y[v] - 100000, flat[i].x[v] - 100000, 1.0);
    }
}

TEST_F(TtText, DirectionCodesPlaceTheTextInTheirPlanes) {
  text("AB", 1.0f, 0, 0, 0, nullptr, 0.1f, 0.1f, 0.1f);
  const std::vector<jixtest::RecordedFill> flat = take();
  // For each code the axes that the baseline and the up direction take;
  // a 3-D matrix that shows those two axes as device x and y must show the
  // text as code 0 draws it.
  const struct {
    int code, baseline, up;
  } cases[] = {{1, 0, 2}, {2, 1, 2}, {3, 1, 0}, {4, 2, 0}, {5, 2, 1}, {6, 0, 1}};
  for (const auto &c : cases) {
    double t[16] = {};
    t[0 * 4 + c.baseline] = 1;
    t[1 * 4 + c.up] = 1;
    t[2 * 4 + (3 - c.baseline - c.up)] = 1;
    t[15] = 1;
    text("AB", 1.0f, 0, 0, c.code, t, 0.1f, 0.1f, 0.1f);
    const std::vector<jixtest::RecordedFill> placed = take();
    ASSERT_EQ(placed.size(), flat.size()) << c.code;
    for (size_t i = 0; i < flat.size(); ++i)
      for (int v = 0; v < 3; ++v) {
        EXPECT_NEAR(placed[i].x[v], flat[i].x[v], 1.0) << "code " << c.code;
        EXPECT_NEAR(placed[i].y[v], flat[i].y[v], 1.0) << "code " << c.code;
      }
  }
}

TEST_F(TtText, DepthDevicesGetZeroZValues) {
  select(JIX_D_TRUETYPE | JIX_D_DEPTH);
  text("A");
  ASSERT_FALSE(rec().fills.empty());
  for (const jixtest::RecordedFill &f : rec().fills) EXPECT_EQ(f.z, (std::vector<double>{0.0, 0.0, 0.0}));
}

TEST_F(TtText, AFontCommandInTheMiddleChangesTheFont) {
  const double w = text("AB!4AB");
  EXPECT_NEAR(w, (kAdvA + kAdvB + kAdvBoldA + kAdvBoldB) / kEm * em(), 1e-6);
  // The measured width agrees, and the font stays for later text.
  JIX_TT_FONT_CONTEXT *ctx = jix::tt_current_context();
  ASSERT_NE(ctx, nullptr);
  EXPECT_STREQ(ctx->font->name->name, "HELVETICA BOLD");
  // The fonts switch back and forth within one string.
  rec().clear();
  EXPECT_NEAR(text("!3AB!4AB"), w, 1e-6);
  const Box both = box();
  EXPECT_NEAR(both.x1, 100000 + (2 * kAdvA + kAdvBoldA + kMaxBoldB) * jixtest::kRecorderCharWidth / kEm, 2);
}

// A font whose character map cannot be read: its glyphs cannot be had.
// Text stops at the first of them with -576 and 0, and the formatter's copy
// of the string is released on that way out too.
TEST_F(TtText, AGlyphThatCannotBeHadEndsTheTextAndFreesItsCopy) {
  // A font is read once in a process, the bold one here from the map below.
  JIX_TEST_IN_OWN_PROCESS();
  const std::string map = ::testing::TempDir() + "ttcache_fmt2_" + std::to_string(getpid()) + ".map";
  {
    std::FILE *f = std::fopen(map.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "\"Helvetica\" /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf\n");
    std::fprintf(f, "\"Helvetica Bold\" %s/fmt2.ttf\n", JIX_TEST_TT_FIXTURES);
    std::fclose(f);
  }
  jix::tt_set_font_map_path(map);
  text("A");  // fonts, groups and glyphs of the plain font made once
  text("AB!4AB");
  text("!3AB");
  rec().clear();
  const JIX_MEMINT before = jix::mem_stats().current;
  JIX_MessageResetSysvErrorState();
  EXPECT_EQ(text("AB!4AB"), 0.0);
  EXPECT_EQ(jix::error_state_code(), JIX_M_BAD_FONTFORMAT);
  EXPECT_FALSE(rec().fills.empty());                // the glyphs before it stay filled
  EXPECT_EQ(text("!3AB!4AB", 1.0f, 0, 0.5f), 0.0);  // in the measuring pass
  // Measuring skips the run it cannot measure.
  EXPECT_NEAR(text("!3AB!4AB", -1.0f), (kAdvA + kAdvB) / kEm * em(), 1e-6);
  EXPECT_EQ(jix::mem_stats().current, before);
  jix::tt_set_font_map_path("");
  std::remove(map.c_str());
}

TEST_F(TtText, StringExtentOfARun) {
  JIX_TT_FONT_CONTEXT *ctx = JIX_ttFontContextGet(this);
  ASSERT_EQ(JIX_ttSetFont(ctx, "Helvetica"), 1);
  JIX_tt_SetFontSize(ctx, 48.0f);
  JIX_TT_EXTENT e{};
  JIX_ttStringExtent(ctx, ctx->font, "AV", 2, 0, &e);
  EXPECT_NEAR(e.width, (kAdvA + 1366) / kEm, 1e-6);
  EXPECT_NEAR(e.ascent, 1854 / kEm, 1e-4);  // hhea of Liberation Sans
  EXPECT_NEAR(e.descent, -434 / kEm, 1e-4);
  EXPECT_LT(e.x_min, e.x_max);
  EXPECT_GT(e.x_max, kAdvA / kEm);
  EXPECT_LT(e.y_min, e.y_max);
  // Length 0: ascent and descent of a space only.
  JIX_TT_EXTENT s{};
  s.width = 99;
  JIX_ttStringExtent(ctx, ctx->font, "", 0, 0, &s);
  EXPECT_NEAR(s.ascent, 1854 / kEm, 1e-4);
  EXPECT_EQ(s.width, 0.0f);
  EXPECT_EQ(s.x_max, 0.0f);
  // No size group: -577, the record unchanged.
  JIX_TT_FONT none{};
  JIX_TT_EXTENT u{};
  u.width = 7;
  JIX_MessageResetSysvErrorState();
  JIX_ttStringExtent(ctx, &none, "A", 1, 0, &u);
  EXPECT_EQ(jix::error_state_code(), JIX_M_BAD_FONTSTATUS);
  EXPECT_EQ(u.width, 7.0f);
}

}  // namespace
