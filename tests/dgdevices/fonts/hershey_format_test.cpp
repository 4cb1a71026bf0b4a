// Embedded formatting commands: the parser, the runs the formatter hands out
// (positions, sizes, fonts, saves, code lists), command stripping, and vector
// text drawn through a recording device with the built font file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dgdevices/fonts/hershey.hpp"
#include "dgdevices/fonts/hershey_format.hpp"
#include "dgraphics/graphics.hpp"
#include "support/call.hpp"
#include "support/device.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::captured;

// ---- One item ----

TEST(HersheyParse, Items) {
  struct Case {
    const char *text;
    int kind;
    const char *item;  // the item's text for text items
    int value;
    int used;
  };
  const Case cases[] = {
      {"!!x", JIX_HERSH_TEXT, "!", 1, 2},       {"!", JIX_HERSH_TEXT, "!", 1, 1},
      {"!q", JIX_HERSH_TEXT, "!q", 2, 2},       {"!0", JIX_HERSH_TEXT, "!0", 2, 2},
      {"ab!U", JIX_HERSH_TEXT, "ab", 2, 2},     {"", JIX_HERSH_TEXT, "", 0, 0},
      {"!u", JIX_HERSH_LEVEL, nullptr, 5, 2},   {"!E", JIX_HERSH_SUBLEVEL, nullptr, 0, 2},
      {"!g", JIX_HERSH_FONT, nullptr, 8, 2},    {"!M", JIX_HERSH_ONE_CHAR_FONT, nullptr, 9, 2},
      {"!7", JIX_HERSH_FONT, nullptr, 7, 2},    {"!15x", JIX_HERSH_FONT, nullptr, 15, 3},
      {"!29", JIX_HERSH_FONT, nullptr, 29, 3},  {"!z", JIX_HERSH_CODE_LIST, nullptr, 0, 2},
      {"!c", JIX_HERSH_NEWLINE, nullptr, 0, 2}, {"!x", JIX_HERSH_ENTRY_FONT, nullptr, 0, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    JIX_HERSH_ITEM item{};
    const char *after = JIX_hersh_ParseCommand(c.text, &item);
    EXPECT_EQ(after - c.text, c.used);
    EXPECT_EQ(item.kind, c.kind);
    EXPECT_EQ(item.value, c.value);
    if (c.item) {
      EXPECT_EQ(std::string(item.text, static_cast<size_t>(item.value)), c.item);
    }
  }
}

class HersheyMessages : public jixtest::StatementTest {};

TEST_F(HersheyMessages, BadFontNumbersTakeFontThree) {
  struct Case {
    const char *text;
    int used;
  };
  // "!1x" takes the x as its digit; "!1" at the end stops at the end.
  for (const Case &c : {Case{"!1x", 3}, Case{"!1", 2}, Case{"!2", 2}}) {
    captured().clear();
    JIX_HERSH_ITEM item{};
    EXPECT_EQ(JIX_hersh_ParseCommand(c.text, &item) - c.text, c.used) << c.text;
    EXPECT_EQ(item.kind, JIX_HERSH_FONT);
    EXPECT_EQ(item.value, 3);
    EXPECT_NE(captured().find(std::string("Invalid graphtext command: ...") + c.text), std::string::npos)
        << captured();
  }
}

// ---- Runs ----

struct RunSeen {
  std::string text;  // codes as "<41>" each
  double x;
  float y, size;
  int flags, moved, font;
};

std::string run_text(const JIX_HERSH_TEXT_RUN &r) {
  if (!(r.flags & JIX_HERSH_RUN_CODES)) return std::string(r.text, static_cast<size_t>(r.length));
  std::string out;
  for (int i = 0; i + 4 <= r.length; i += 4) {
    int32_t c;
    std::memcpy(&c, r.text + i, 4);
    char buf[16];
    std::snprintf(buf, sizeof buf, "<%X>", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

// The runs of text for row 1; each run is taken to be one unit wide per
// byte (per code). font: the last font the callback was given.
std::vector<RunSeen> runs(const char *text, bool copy = true, int *fonts_seen = nullptr) {
  struct Fonts {
    int last = 0;
    int count = 0;
  } fonts;
  JIX_HERSH_FORMAT_STATE st;
  JIX_hersh_FormatInit(
      &st, text, static_cast<int>(std::strlen(text)), &fonts,
      [](void *d, uint16_t f) {
        static_cast<Fonts *>(d)->last = f;
        static_cast<Fonts *>(d)->count++;
      },
      JIX_HERSH_OPT_COMMANDS, copy, MSG_LONGJMP, nullptr);
  std::vector<RunSeen> out;
  JIX_HERSH_TEXT_RUN r{};
  while (JIX_hersh_FormatNext(&st, &r, 1)) {
    out.push_back({run_text(r), r.x, r.y, r.size, r.flags, r.moved, fonts.last});
    int width = (r.flags & JIX_HERSH_RUN_CODES) ? r.length / 4 : r.length;
    st.x = r.x + width * r.size;
  }
  JIX_hersh_FormatFree(&st, "test");
  if (fonts_seen) *fonts_seen = fonts.count;
  return out;
}

std::string texts(const std::vector<RunSeen> &rs) {
  std::string out;
  for (const RunSeen &r : rs) out += "[" + r.text + "]";
  return out;
}

TEST(HersheyFormat, LevelsAndSublevels) {
  auto rs = runs("x!U2!N");
  ASSERT_EQ(texts(rs), "[x][2][]");
  EXPECT_FLOAT_EQ(rs[0].y, 0);
  EXPECT_FLOAT_EQ(rs[0].size, 1.0f);
  EXPECT_FLOAT_EQ(rs[1].y, 0.8f);
  EXPECT_FLOAT_EQ(rs[1].size, 0.619f);
  EXPECT_DOUBLE_EQ(rs[1].x, 1.0);
  EXPECT_EQ(rs[1].moved, 1);
  // The empty run marks the return to level 4.
  EXPECT_FLOAT_EQ(rs[2].y, 0);
  EXPECT_FLOAT_EQ(rs[2].size, 1.0f);
  EXPECT_EQ(rs[2].moved, 1);

  // "!D" is followed by another position command: an empty run first.
  rs = runs("!D!Ex");
  ASSERT_EQ(texts(rs), "[][x]");
  EXPECT_NEAR(rs[1].y, 0.0688, 1e-4);
  EXPECT_NEAR(rs[1].size, 0.2748, 1e-4);
  // Two position commands in a row: the first hands out an empty run.
  EXPECT_EQ(texts(runs("!U!Dx")), "[][x]");
  EXPECT_FLOAT_EQ(runs("!U!Dx")[1].y, -0.419f);
  // A new line returns to x 0 and level 4.
  rs = runs("ab!U!Ccd");
  ASSERT_EQ(texts(rs), "[ab][][cd]");
  EXPECT_DOUBLE_EQ(rs[2].x, 0);
  EXPECT_FLOAT_EQ(rs[2].y, 0);
  // Plain text and a text with no commands: one run each.
  EXPECT_EQ(texts(runs("a!!b!q")), "[a][!][b][!q]");
}

TEST(HersheyFormat, PlainMode) {
  JIX_HERSH_FORMAT_STATE st;
  ASSERT_EQ(JIX_hersh_FormatInit(&st, "a!Ub", 4, nullptr, nullptr, 0, 0, MSG_RET, nullptr), 1);
  JIX_HERSH_TEXT_RUN r{};
  ASSERT_EQ(JIX_hersh_FormatNext(&st, &r, 1), 1);
  EXPECT_EQ(run_text(r), "a!Ub");
  EXPECT_EQ(JIX_hersh_FormatNext(&st, &r, 1), 0);
  EXPECT_EQ(JIX_hersh_FormatInit(&st, "", 0, nullptr, nullptr, 1, 1, MSG_RET, nullptr), 0);
}

TEST_F(HersheyMessages, SavesAndRestores) {
  // "y" starts where "x" started.
  auto rs = runs("!Sx!Ry");
  ASSERT_EQ(texts(rs), "[x][y]");
  EXPECT_DOUBLE_EQ(rs[1].x, 0);
  EXPECT_EQ(rs[1].moved, 1);
  EXPECT_EQ(texts(runs("!S!S!S!S!S!S!S!Sa")), "[a]");
  captured().clear();
  EXPECT_EQ(texts(runs("!S!S!S!S!S!S!S!S!Sa")), "");
  EXPECT_NE(captured().find("Error using Hershey characters: Too many saves."), std::string::npos) << captured();
  captured().clear();
  EXPECT_EQ(texts(runs("a!Rb")), "[a]");
  EXPECT_NE(captured().find("Restore without save"), std::string::npos) << captured();
}

TEST_F(HersheyMessages, CodeLists) {
  auto rs = runs("!Z(41,42)");
  ASSERT_EQ(texts(rs), "[<41><42>]");
  EXPECT_EQ(rs[0].flags, JIX_HERSH_RUN_CODES);
  rs = runs("!U!Z(41)cd");
  ASSERT_EQ(texts(rs), "[<41>][cd]");
  EXPECT_EQ(rs[1].flags, 0);
  EXPECT_FLOAT_EQ(rs[1].y, rs[0].y);
  EXPECT_EQ(texts(runs("!Z(41 3b1;7)")), "[<41><3B1><7>]");
  struct Case {
    const char *text;
    const char *message;
  };
  for (const Case &c : {Case{"!Z(123456789)", "!Z hexadecimal value too large"},
                        Case{"!Z41", "Parentheses required for !Z"}, Case{"!Z(41", "Parentheses required for !Z"}}) {
    captured().clear();
    EXPECT_EQ(texts(runs(c.text)), "") << c.text;
    EXPECT_NE(captured().find(c.message), std::string::npos) << c.text << ": " << captured();
  }
}

TEST(HersheyFormat, LongCodeListsLoseNothingAndLeaveTheCallersTextAlone) {
  // One-digit codes take two bytes of text but four as codes.
  std::string text = "!Z(";
  std::string expect;
  for (int i = 0; i < 150; ++i) {
    if (i) text += ',';
    text += "0123456789abcdef"[i % 16];
    char buf[8];
    std::snprintf(buf, sizeof buf, "<%X>", i % 16);
    expect += buf;
  }
  text += ")tail";
  const std::string before = text;
  for (bool copy : {true, false}) {
    auto rs = runs(text.c_str(), copy);
    std::string all;
    for (const RunSeen &r : rs)
      if (r.flags & JIX_HERSH_RUN_CODES) all += r.text;
    EXPECT_EQ(all, expect);
    EXPECT_EQ(rs.back().text, "tail");
    EXPECT_EQ(text, before);
  }
}

TEST(HersheyFormat, OneCharacterFont) {
  int calls = 0;
  auto rs = runs("!Mab", true, &calls);
  ASSERT_EQ(texts(rs), "[a][b]");
  EXPECT_EQ(rs[0].font, 9);
  EXPECT_EQ(rs[0].flags, JIX_HERSH_RUN_SYMBOL);
  EXPECT_EQ(rs[1].font, 0);  // the entry font
  rs = runs("!4!Mab");
  EXPECT_EQ(rs[1].font, 4);
  // After "!X" the restore font is the entry font again.
  rs = runs("!4!X!Mab");
  EXPECT_EQ(rs[1].font, 0);
  // A code list in the one-character font: its first code alone.
  rs = runs("!M!Z(41,42,43)");
  ASSERT_EQ(texts(rs), "[<41>][<42><43>]");
  EXPECT_EQ(rs[0].font, 9);
  EXPECT_EQ(rs[1].font, 0);
  EXPECT_EQ(rs[1].flags, JIX_HERSH_RUN_CODES);
}

// ---- Stripping ----

TEST(HersheyStrip, Commands) {
  struct Case {
    const char *text, *want;
  };
  for (const Case &c : {Case{"a!Ub!!c!15d", "ab!cd"}, Case{"!Z(41)", "(41)"}, Case{"x!", "x"}, Case{"x!1", "x"},
                        Case{"!Cnext", "next"}, Case{"!q!0", ""}}) {
    char out[200];
    JIX_hersh_StripCommands(c.text, out, sizeof out);
    EXPECT_STREQ(out, c.want) << c.text;
  }
}

TEST_F(HersheyMessages, StripKeepsTwoBytesOfTheBuffer) {
  char out[200];
  std::string ok(198, 'a');
  EXPECT_EQ(jixtest::raised_code([&] { JIX_hersh_StripCommands(ok.c_str(), out, sizeof out); }), 0);
  EXPECT_EQ(std::string(out), ok);
  std::string too_long(199, 'a');
  EXPECT_EQ(jixtest::raised_code([&] { JIX_hersh_StripCommands(too_long.c_str(), out, sizeof out); }),
            JIX_M_STRING_TOO_LONG);
  EXPECT_NE(captured().find("String too long: Graphics text."), std::string::npos) << captured();
}

// ---- Vector text through a device ----

using Log = std::vector<std::string>;
Log &lines() {
  static Log log;
  return log;
}

JIX_DEVICE make_recorder() {
  JIX_DEVICE d{};
  static char name[] = "TEXTREC";
  d.name = JIX_STRING{7, 0, name};
  d.x_size = d.x_vsize = 10000;
  d.y_size = d.y_vsize = 10000;
  d.x_ch_size = 190;  // size 1: 0.019 normal per character height
  d.y_ch_size = 190;
  d.x_px_cm = d.y_px_cm = 1000;
  d.n_colors = d.table_size = 256;
  d.window = -1;
  d.draw = [](JIX_GR_POINT *a, JIX_GR_POINT *b, JIX_GR_ATTR *) {
    lines().push_back(std::to_string(a->i.x) + "," + std::to_string(a->i.y) + " " + std::to_string(b->i.x) + "," +
                      std::to_string(b->i.y) + (JIX_hersh_TextActive() ? "" : " inactive"));
  };
  return d;
}

class HersheyText : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    static JIX_DEVICE dev = make_recorder();
    ASSERT_TRUE(jixtest::add_device_once(dev));
    ASSERT_TRUE(JIX_SetPlotSelect("TEXTREC", MSG_RET));
    lines().clear();
  }
  // The font a text ends in is where the next one starts, in any session:
  // the next test's text starts in font 3 again.
  void TearDown() override { draw("!3"); }
  static Log draw(const char *text, float size = 1, float alignment = 0, double *width = nullptr, float x = 0.1f) {
    lines().clear();
    JIX_GR_POINT at{};
    at.f = {x, 0.5f, 0, 1};
    JIX_GR_ATTR attr{};
    attr.color = 1;
    JIX_GR_TEXT_ATTR ta{};
    ta.font = -1;
    ta.size = size;
    ta.alignment = alignment;
    double w = JIX_hersh_GraphText(&at, &attr, &ta, text);
    if (width) *width = w;
    return lines();
  }
};

TEST_F(HersheyText, CodeListsDrawTheirCharacters) {
  Log ab = draw("AB");
  ASSERT_FALSE(ab.empty());
  EXPECT_EQ(draw("!Z(41,42)"), ab);
  EXPECT_EQ(JIX_hersh_TextActive(), 0);
  for (const std::string &l : ab) EXPECT_EQ(l.find("inactive"), std::string::npos) << l;
}

TEST_F(HersheyText, WidthAlignmentAndMeasuringOnly) {
  double w1 = 0, w2 = 0;
  Log left = draw("AB", 1, 0, &w1);
  EXPECT_EQ(draw("AB", -1, 0, &w2), Log{});
  EXPECT_NEAR(w1, w2, 1e-6);
  // rowmans "A" and "B" advance 18 and 21 units of 21 per 19-unit M size,
  // at 0.019 normal per M size.
  EXPECT_NEAR(w1, (18 + 21) * 0.904 / 19 * 0.019, 1e-6);
  // Centred on x + w/2, the strokes fall where left-aligned ones do at x.
  double wc = 0;
  EXPECT_EQ(draw("AB", 1, 0.5f, &wc, static_cast<float>(0.1 + w1 / 2)), left);
  EXPECT_EQ(draw("AB", 1, 1.0f, nullptr, static_cast<float>(0.1 + w1)), left);
}

TEST_F(HersheyText, FontsCarryOverFromOneTextToTheNext) {
  Log entry_cd = draw("cd");
  Log font4_cd = draw("!4cd");
  EXPECT_NE(entry_cd, font4_cd);
  // This text began in font 3 and ended in 4: the next starts in 4.
  EXPECT_EQ(draw("cd"), font4_cd);
  EXPECT_EQ(draw("!3!Xcd"), font4_cd);
  // Alignment measures first: both passes agree on the fonts.
  draw("!3");
  double w = 0;
  draw("ab!4cd", 1, 0, &w);
  Log aligned = draw("!3ab!4cd", 1, 0.5f, nullptr, static_cast<float>(0.1 + w / 2));
  draw("!3");
  EXPECT_EQ(draw("ab!4cd"), aligned);
}

}  // namespace
