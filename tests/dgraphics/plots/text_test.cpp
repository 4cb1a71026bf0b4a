// XYOUTS and the text primitive seen by a recording device of the
// PostScript device's sizes: vector text and its line breaks, the device
// text slot (stripping, alignment, per-character text along a rotated
// baseline), array arguments and the text position, WIDTH; and the
// parsing of font-name modifiers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/text.hpp"
#include "support/call.hpp"
#include "support/recording_device.hpp"
#include "support/statements.hpp"

namespace {

using Log = std::vector<std::string>;

Log &calls() { return jixtest::recording().log; }

// The PostScript device's sizes, with a text slot whose characters are
// 1000 units wide.
jixtest::RecorderOptions recorder_options() {
  jixtest::RecorderOptions o = jixtest::recorder_of_size(
      17780, 12700, 222, 352, 1000, jixtest::kRecordDraw | jixtest::kRecordText | jixtest::kRecordLeave);
  o.text_char_width = 1000;
  o.text_width_by_size = false;
  return o;
}

JIX_DEVICE &recorder() { return jixtest::recorder_record("TEXTREC"); }

class TextTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_NE(jixtest::recording_device("TEXTREC", recorder_options()), nullptr);
    ASSERT_TRUE(JIX_SetPlotSelect("TEXTREC", MSG_RET));
    run("!p.font = -1");
    jixtest::recording().clear();
  }
  void TearDown() override {
    run("!p.font = -1");
    JIX_GrLeaveGraphics(0);
  }

  static Log draws(const std::string &statement) {
    calls().clear();
    run(statement.c_str());
    Log out = jixtest::recording().drawing_log();
    calls().clear();
    return out;
  }
};

TEST(FontModifiers, BitsAndSize) {
  struct Case {
    const char *name;
    int bits, size;
  };
  const Case cases[] = {
      {"Helvetica*bold*italic*14", 0x82, 14},
      {"Times*ITALIC*Underline", 0x40080, 0},
      {"Courier", 0, 0},
      {"Courier*wide", 0, 0},
      // A modifier of more than 24 characters, or an empty one, ends the list.
      {"Arial*abcdefghijklmnopqrstuvwxyzabcd*bold", 0, 0},
      {"Arial*bold**italic", 0x2, 0},
      {"Arial*shadow*8*fixed", 0x88000, 8},
  };
  for (const Case &c : cases) {
    int bits = -1;
    int size = -1;
    EXPECT_EQ(JIX_FontParseModifiers(c.name, &bits, &size), c.bits) << c.name;
    EXPECT_EQ(bits, c.bits) << c.name;
    EXPECT_EQ(size, c.size) << c.name;
  }
}

TEST_F(TextTest, UnknownModifierWarns) {
  int bits = 0;
  int size = 0;
  run("message, /reset");
  JIX_FontParseModifiers("Courier*wide*bold", &bits, &size);
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_BAD_FONTMODIFIER);
  EXPECT_EQ(bits, 0x2);
}

TEST(LineBreaks, CountAndFirst) {
  struct Case {
    const char *text;
    int count;
    int first;  // offset of the first break, -1 when none
  };
  const Case cases[] = {
      {"A!CB", 1, 1}, {"A!!CB", 0, -1}, {"!cX", 1, 0}, {"a!!!CB!cC", 2, 3}, {"plain", 0, -1}, {"end!", 0, -1},
  };
  for (const Case &c : cases) {
    char *first = reinterpret_cast<char *>(1);
    EXPECT_EQ(JIX_GrCountLineBreaks(c.text, &first), c.count) << c.text;
    EXPECT_EQ(first ? static_cast<int>(first - c.text) : -1, c.first) << c.text;
  }
}

// Shifts every drawn vector by dy device units.
Log shifted(const Log &log, int dy) {
  Log out;
  for (const std::string &s : log) {
    int x0, y0, x1, y1, c;
    if (std::sscanf(s.c_str(), "draw %d,%d %d,%d c%d", &x0, &y0, &x1, &y1, &c) != 5) return {};
    out.push_back("draw " + std::to_string(x0) + "," + std::to_string(y0 + dy) + " " + std::to_string(x1) + "," +
                  std::to_string(y1 + dy) + " c" + std::to_string(c));
  }
  return out;
}

TEST_F(TextTest, VectorTextAndLineBreaks) {
  const Log a = draws("xyouts, 0.1, 0.5, 'A', /normal");
  ASSERT_FALSE(a.empty());
  for (const std::string &s : a) EXPECT_EQ(s.rfind("draw ", 0), 0u) << s;
  const Log b = draws("xyouts, 0.1, 0.5, 'B', /normal");
  Log both = a;
  const Log b_below = shifted(b, -352);
  both.insert(both.end(), b_below.begin(), b_below.end());
  EXPECT_EQ(draws("xyouts, 0.1, 0.5, 'A!CB', /normal"), both);
  // A doubled '!' is no break: one line, drawn further right than A alone.
  const Log one = draws("xyouts, 0.1, 0.5, 'A!!CB', /normal");
  EXPECT_GT(one.size(), a.size());
  // The width of a broken text is its widest line.
  run("xyouts, 0.1, 0.5, 'AAA', /normal, width=w3 & xyouts, 0.1, 0.5, 'A!CAAA!CA', /normal, width=w");
  EXPECT_EQ(run("print, w eq w3, w gt 0"), "   1   1\n");
}

TEST_F(TextTest, VectorTextColourAndOrientation) {
  const Log a = draws("xyouts, 0.1, 0.5, 'I', /normal, color=7");
  ASSERT_FALSE(a.empty());
  for (const std::string &s : a) EXPECT_NE(s.find(" c7"), std::string::npos) << s;
  // Turned by 90 degrees a vertical stroke lies horizontally.
  const Log turned = draws("xyouts, 0.1, 0.5, 'I', /normal, orientation=90");
  ASSERT_FALSE(turned.empty());
  EXPECT_NE(turned, a);
  // FONT 1 (no TrueType) draws vector text too.
  EXPECT_EQ(draws("xyouts, 0.1, 0.5, 'I', /normal, color=7, font=1"), a);
}

TEST_F(TextTest, DeviceText) {
  struct Case {
    JIX_LONG flags;
    const char *statement;
    Log expect;
  };
  // 0.5 normal is 8890,6350; a character step is 222 x 352 units.
  const Case cases[] = {
      {0, "xyouts, 0.5, 0.5, 'Hello', /normal", {"text 8890,6350 c255 o0 a0 'Hello'"}},
      // Alignment passed on, or applied here on a device that cannot align.
      {0, "xyouts, 0.5, 0.5, 'Hello', /normal, alignment=0.5", {"text 8890,6350 c255 o0 a5 'Hello'"}},
      {JIX_D_TEXT_NO_ALIGN,
       "xyouts, 0.5, 0.5, 'Hello', /normal, alignment=0.5",
       {"text 8335,6350 c255 o0 a0 'Hello'"}},
      // Formatting commands removed unless the device reads them.
      {0, "xyouts, 0.5, 0.5, 'a!Ub', /normal", {"text 8890,6350 c255 o0 a0 'ab'"}},
      {JIX_D_EMBEDDED_FORMAT, "xyouts, 0.5, 0.5, 'a!Ub', /normal", {"text 8890,6350 c255 o0 a0 'a!Ub'"}},
      // A rotated text on a device that can turn its text goes at once...
      {JIX_D_ANGLE_TEXT, "xyouts, 0.5, 0.5, 'abc', /normal, orientation=90", {"text 8890,6350 c255 o90 a0 'abc'"}},
      // ... else character by character along the turned baseline.
      {0,
       "xyouts, 0.5, 0.5, 'abc', /normal, orientation=90",
       {"text 8890,6350 c255 o90 a0 'a'", "text 8890,6702 c255 o90 a0 'b'", "text 8890,7054 c255 o90 a0 'c'"}},
      // A line break: the next line one character height lower.
      {0,
       "xyouts, 0.5, 0.5, 'ab!Ccd', /normal",
       {"text 8890,6350 c255 o0 a0 'ab'", "text 8890,5998 c255 o0 a0 'cd'"}},
  };
  for (const Case &c : cases) {
    recorder().flags = c.flags;
    EXPECT_EQ(draws(std::string("!p.font = 0 & ") + c.statement), c.expect) << c.statement;
  }
}

TEST_F(TextTest, ArraysPositionAndWidth) {
  run("!p.font = 0");
  EXPECT_EQ(draws("xyouts, [1000, 2000, 3000], [100, 200, 300], ['a', '', 'c'], /device, color=[1, 2, 3]"),
            (Log{"text 1000,100 c1 o0 a0 'a'", "text 3000,300 c3 o0 a0 'c'"}));
  // One x and one y: one string.
  EXPECT_EQ(draws("xyouts, 1000, 100, ['ab', 'c', 'd'], /device, width=w"), Log{"text 1000,100 c255 o0 a0 'ab'"});
  // WIDTH in normal units: 2 characters of 1000 units of 17780.
  EXPECT_EQ(run("print, w, format='(F8.5)'"), " 0.11249\n");
  // Text alone goes on from where the last string ended, each string
  // advancing it.
  EXPECT_EQ(draws("xyouts, ['x', 'yz']"), (Log{"text 3000,100 c255 o0 a0 'x'", "text 4000,100 c255 o0 a0 'yz'"}));
  // Nothing drawn: WIDTH 0.
  run("xyouts, 0, 0, '', width=w");
  EXPECT_EQ(run("print, w"), "      0.00000\n");
}

}  // namespace
