// The vector fonts: the built font file against the Hershey data it was made
// from, and small font files of the tests' own for the reader's rules (glyph
// headers, code reduction, absent fonts, short and damaged files), the
// string walker's code pages, and string extents.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dgdevices/fonts/hershey.hpp"
#include "support/call.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"

namespace {

namespace fs = std::filesystem;
using jixtest::captured;

// ---- The built file against the Hershey data ----

const char kJhfDir[] = "/usr/share/hershey-fonts";

struct JhfGlyph {
  int left = 0, right = 0;
  std::vector<std::vector<std::pair<int, int>>> strokes;
};

// The glyphs of a .jhf file in order (a glyph may continue on further lines).
std::vector<JhfGlyph> read_jhf(const std::string &name) {
  std::ifstream f(std::string(kJhfDir) + "/" + name + ".jhf");
  std::vector<std::string> records;
  std::string line;
  while (std::getline(f, line)) {
    if (line.find_first_not_of(" \r") == std::string::npos) continue;
    if (!records.empty() && records.back().size() < 8 + 2 * std::stoul(records.back().substr(5, 3)))
      records.back() += line;
    else
      records.push_back(line);
  }
  std::vector<JhfGlyph> out;
  for (const std::string &r : records) {
    JhfGlyph g;
    std::string body = r.substr(8, 2 * std::stoul(r.substr(5, 3)));
    g.left = body[0] - 'R';
    g.right = body[1] - 'R';
    std::vector<std::pair<int, int>> cur;
    for (size_t i = 2; i + 1 < body.size(); i += 2) {
      if (body[i] == ' ' && body[i + 1] == 'R') {
        if (!cur.empty()) g.strokes.push_back(cur);
        cur.clear();
      } else {
        cur.emplace_back(body[i] - 'R', body[i + 1] - 'R');
      }
    }
    if (!cur.empty()) g.strokes.push_back(cur);
    out.push_back(g);
  }
  return out;
}

// Which Hershey file (and glyph) each font's code comes from.
struct Source {
  const char *file;
  int from_code;  // 0: the same code
};
Source source_of(int font, int code) {
  static const std::map<int, const char *> kFiles = {
      {3, "rowmans"},   {4, "greeks"},   {5, "rowmand"},  {6, "timesr"},   {7, "greekc"},     {8, "gothiceng"},
      {10, "symbolic"}, {11, "scripts"}, {12, "scriptc"}, {13, "timesi"},  {14, "gothicita"}, {15, "gothicger"},
      {16, "cyrillic"}, {17, "rowmant"}, {18, "timesib"}, {19, "futural"}, {20, "markers"}};
  if (font == 9) {
    if (code == 'X') return {"mathupp", '#'};  // the multiplication cross
    return {code < 96 ? "mathupp" : "mathlow", 0};
  }
  return {kFiles.at(font), 0};
}

TEST(HersheyFontFile, EveryGlyphIsItsHersheyGlyphOnTheFontGrid) {
  // The grid: x from the glyph's left edge, y up from the baseline (row 9),
  // the 21 rows of the cap height scaled to the M size of 19.
  const float kScale = 452 * 0.002f;
  std::map<std::string, std::vector<JhfGlyph>> files;
  int fonts = 0;
  for (int font = 3; font <= 20; ++font) {
    ASSERT_EQ(JIX_hersh_LoadFont(font), font);
    ++fonts;
    for (int code = 32; code < 128; ++code) {
      SCOPED_TRACE("font " + std::to_string(font) + " code " + std::to_string(code));
      Source src = source_of(font, code);
      auto &glyphs = files[src.file];
      if (glyphs.empty()) glyphs = read_jhf(src.file);
      ASSERT_GE(glyphs.size(), 96u);
      const JhfGlyph &want = glyphs[static_cast<size_t>((src.from_code ? src.from_code : code) - 32)];
      int advance = 0, unused = 0;
      float scale = 0;
      int n = JIX_hersh_GetGlyph(code, &advance, &unused, &scale);
      EXPECT_FLOAT_EQ(scale, kScale);
      EXPECT_EQ(advance, want.right - want.left);
      size_t points = 0;
      for (const auto &s : want.strokes) points += s.size();
      ASSERT_EQ(static_cast<size_t>(n), points);
      for (const auto &stroke : want.strokes)
        for (size_t i = 0; i < stroke.size(); ++i) {
          int x = 0, y = 0;
          int move = JIX_hersh_GetGlyph(0, &x, &y, nullptr);
          EXPECT_EQ(move, i == 0 ? 1 : 0);
          EXPECT_EQ(x, stroke[i].first - want.left);
          EXPECT_EQ(y, 9 - stroke[i].second);
        }
    }
  }
  EXPECT_EQ(fonts, 18);
  // Fonts 21 to 39 are not in the file: font 3 serves.
  EXPECT_EQ(JIX_hersh_LoadFont(21), 3);
}

// ---- Font files of the tests' own ----

struct Glyph {
  int advance;
  std::vector<uint16_t> words;  // header words included
  int count = -1;               // the entry's word count when not the words'
  int start = -1;               // the entry's start when not the next free word
};

struct Font {
  int number;
  std::vector<Glyph> glyphs;  // from code 32; missing entries are empty glyphs
  int32_t stroke_bytes = -1;  // the size word's length when not the real one
};

std::vector<unsigned char> be(uint32_t v, int n) {
  std::vector<unsigned char> out;
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  return out;
}

std::string build_file(const std::vector<Font> &fonts) {
  std::vector<unsigned char> index, body;
  std::map<int, std::pair<int32_t, uint32_t>> entries;
  for (const Font &f : fonts) {
    std::vector<unsigned char> table, strokes;
    for (size_t i = 0; i < 96; ++i) {
      Glyph g = i < f.glyphs.size() ? f.glyphs[i] : Glyph{0, {}};
      int start = g.start >= 0 ? g.start : static_cast<int>(strokes.size() / 2);
      int count = g.count >= 0 ? g.count : static_cast<int>(g.words.size());
      table.push_back(static_cast<unsigned char>(count));
      table.push_back(static_cast<unsigned char>(g.advance));
      for (unsigned char c : be(static_cast<uint32_t>(start), 2)) table.push_back(c);
      for (uint16_t w : g.words)
        for (unsigned char c : be(w, 2)) strokes.push_back(c);
    }
    uint32_t size = f.stroke_bytes >= 0 ? static_cast<uint32_t>(f.stroke_bytes)
                                        : static_cast<uint32_t>(strokes.size());
    entries[f.number] = {static_cast<int32_t>(320 + body.size()), size};
    body.insert(body.end(), table.begin(), table.end());
    body.insert(body.end(), strokes.begin(), strokes.end());
  }
  for (int n = 0; n < 40; ++n) {
    auto it = entries.find(n);
    auto off = be(static_cast<uint32_t>(it == entries.end() ? -1 : it->second.first), 4);
    auto size = be(it == entries.end() ? 0u : it->second.second, 4);
    index.insert(index.end(), off.begin(), off.end());
    index.insert(index.end(), size.begin(), size.end());
  }
  std::string out(index.begin(), index.end());
  out.append(body.begin(), body.end());
  return out;
}

uint16_t word(int x, int y, bool move) {
  return static_cast<uint16_t>((move ? 0x4000 : 0) | ((x & 0x7F) << 7) | (y & 0x7F));
}

// A font whose space has no header and whose "A" and "W" have one.
Font small_font(int number, int a_advance = 12) {
  Font f{number, {}};
  f.glyphs.resize(96, Glyph{0, {}});
  f.glyphs[0] = Glyph{8, {word(0, 0, true)}};
  // Scale word 500 (1.0), origin 2; 0x7F81 is a move to (-1, 1).
  f.glyphs['A' - 32] = Glyph{a_advance, {500, 2, 0x7F81, word(10, 20, false), word(20, 0, false)}};
  f.glyphs['W' - 32] = Glyph{20, {1000, 0, word(0, 19, true), word(10, -5, false), word(20, 19, false)}};
  return f;
}

// The font file is read from the distribution folder (JIX_DIR) once in a
// process: each test runs in a process of its own.
class HersheySmallFile : public jixtest::StatementTest {
 protected:
  fs::path dist_ = fs::temp_directory_path() / ("hershey_test_" + std::to_string(getpid()));
  void install(const std::string &bytes) {
    fs::create_directories(dist_ / "resource" / "fonts");
    std::ofstream(dist_ / "resource" / "fonts" / "hersh1.chr", std::ios::binary) << bytes;
    setenv("JIX_DIR", dist_.c_str(), 1);
    StatementTest::SetUp();
  }
  void SetUp() override {}
  void TearDown() override { fs::remove_all(dist_); }
  static int count_of(const std::string &text, const std::string &part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(HersheySmallFile, GlyphHeadersCodesAndStrokeWords) {
  JIX_TEST_IN_OWN_PROCESS();
  install(build_file({small_font(3)}));
  ASSERT_EQ(JIX_hersh_LoadFont(3), 3);
  int a = 0, b = -7;
  float s = 0;
  // 0xC1 in a 96-glyph font is "A": a header makes the count two less.
  EXPECT_EQ(JIX_hersh_GetGlyph(0xC1, &a, &b, &s), 3);
  EXPECT_EQ(a, 12);
  EXPECT_FLOAT_EQ(s, 1.0f);
  EXPECT_EQ(b, -7);  // not written
  int x = 0, y = 0;
  EXPECT_EQ(JIX_hersh_GetGlyph(0, &x, &y, nullptr), 1);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(-1 - 2, 1 - 2));
  EXPECT_EQ(JIX_hersh_GetGlyph(0, &x, &y, nullptr), 0);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(8, 18));
  // The header scale: 1000 * 0.002.
  EXPECT_EQ(JIX_hersh_GetGlyph('W', &a, &b, &s), 3);
  EXPECT_FLOAT_EQ(s, 2.0f);
  // Code 10 is the space, which has no header: its word count, scale 1.
  s = 0;
  EXPECT_EQ(JIX_hersh_GetGlyph(10, &a, &b, &s), 1);
  EXPECT_EQ(a, 8);
  EXPECT_FLOAT_EQ(s, 1.0f);
  // Codes beyond one byte draw as the space too.
  EXPECT_EQ(JIX_hersh_GetGlyph(0x3B1, &a, &b, &s), 1);
  EXPECT_EQ(a, 8);
}

TEST_F(HersheySmallFile, OutOfRangeAndAbsentFontsGiveFontThreeAbsentOnesSaidOnce) {
  JIX_TEST_IN_OWN_PROCESS();
  install(build_file({small_font(3, 12), small_font(4, 30)}));
  for (int n : {0, 2, 40, -1}) EXPECT_EQ(JIX_hersh_LoadFont(n), 3) << n;
  EXPECT_EQ(JIX_hersh_LoadFont(4), 4);
  int a = 0, b = 0;
  float s = 0;
  JIX_hersh_GetGlyph('A', &a, &b, &s);
  EXPECT_EQ(a, 30);
  captured().clear();
  EXPECT_EQ(JIX_hersh_LoadFont(5), 3);
  EXPECT_EQ(JIX_hersh_LoadFont(5), 3);
  EXPECT_EQ(count_of(captured(), "No such font: 5"), 1) << captured();
  JIX_hersh_GetGlyph('A', &a, &b, &s);
  EXPECT_EQ(a, 12);
}

TEST_F(HersheySmallFile, WithoutFontThreeAbsentFontsDrawNothing) {
  JIX_TEST_IN_OWN_PROCESS();
  install(build_file({small_font(4)}));
  captured().clear();
  EXPECT_EQ(JIX_hersh_LoadFont(6), 3);
  EXPECT_EQ(JIX_hersh_LoadFont(7), 3);
  EXPECT_EQ(count_of(captured(), "No such font: 3"), 1) << captured();
  EXPECT_EQ(count_of(captured(), "No such font: 6"), 1);
  int a = 5, b = 0;
  float s = 0;
  EXPECT_EQ(JIX_hersh_GetGlyph('A', &a, &b, &s), 0);
  EXPECT_EQ(a, 0);
  // The real font 4 still loads.
  EXPECT_EQ(JIX_hersh_LoadFont(4), 4);
  EXPECT_EQ(JIX_hersh_GetGlyph('A', &a, &b, &s), 3);
}

TEST_F(HersheySmallFile, GlyphsBeyondTheStrokesReadAreBlank) {
  JIX_TEST_IN_OWN_PROCESS();
  Font f = small_font(3);
  // "B" claims words far past the stroke area; "C" runs past its end.
  f.glyphs['B' - 32] = Glyph{9, {}, 4, 4000};
  f.glyphs['C' - 32] = Glyph{9, {500, 0, word(1, 1, true)}, 40};
  std::string bytes = build_file({f});
  install(bytes);
  ASSERT_EQ(JIX_hersh_LoadFont(3), 3);
  int a = 0, b = 0;
  float s = 0;
  EXPECT_EQ(JIX_hersh_GetGlyph('B', &a, &b, &s), 0);
  EXPECT_EQ(a, 9);
  EXPECT_EQ(JIX_hersh_GetGlyph('C', &a, &b, &s), 0);
  EXPECT_EQ(JIX_hersh_GetGlyph('A', &a, &b, &s), 3);
}

TEST_F(HersheySmallFile, AShortFileLoadsWhatItHolds) {
  JIX_TEST_IN_OWN_PROCESS();
  Font f = small_font(3);
  std::string bytes = build_file({f});
  // Cut the file inside "W", the last glyph with strokes: "A" stays whole.
  bytes.resize(bytes.size() - 4);
  install(bytes);
  ASSERT_EQ(JIX_hersh_LoadFont(3), 3);
  int a = 0, b = 0;
  float s = 0;
  EXPECT_EQ(JIX_hersh_GetGlyph('A', &a, &b, &s), 3);
  EXPECT_EQ(JIX_hersh_GetGlyph('W', &a, &b, &s), 0);
}

TEST_F(HersheySmallFile, AnOversizedStrokeAreaIsCutToTheBuffer) {
  JIX_TEST_IN_OWN_PROCESS();
  Font f = small_font(3);
  f.stroke_bytes = 9000;
  install(build_file({f}));
  captured().clear();
  EXPECT_EQ(JIX_hersh_LoadFont(3), 3);
  EXPECT_NE(captured().find("Font file vectors larger than buffer"), std::string::npos) << captured();
  int a = 0, b = 0;
  float s = 0;
  EXPECT_EQ(JIX_hersh_GetGlyph('A', &a, &b, &s), 3);
}

TEST_F(HersheySmallFile, AMissingFileRaisesAndIsTriedAgain) {
  JIX_TEST_IN_OWN_PROCESS();
  install(build_file({small_font(3)}));
  fs::rename(dist_ / "resource" / "fonts" / "hersh1.chr", dist_ / "resource" / "fonts" / "away");
  EXPECT_NE(jixtest::raised_code([] { JIX_hersh_LoadFont(3); }), 0);
  fs::rename(dist_ / "resource" / "fonts" / "away", dist_ / "resource" / "fonts" / "hersh1.chr");
  EXPECT_EQ(JIX_hersh_LoadFont(3), 3);
}

TEST_F(HersheySmallFile, ExtentsInUnitsOfTheMSize) {
  JIX_TEST_IN_OWN_PROCESS();
  install(build_file({small_font(3)}));
  JIX_HERSH_EXTENT e;
  // "A": x -3..18 after the origin, y -2..18; advance 12.
  JIX_hersh_StringExtent(3, "AA", 2, 0, &e);
  EXPECT_FLOAT_EQ(e.width, 24.0f / 19);
  EXPECT_FLOAT_EQ(e.xmin, -3.0f / 19);
  EXPECT_FLOAT_EQ(e.xmax, (12 + 18) / 19.0f);
  EXPECT_FLOAT_EQ(e.height, 1.0f);  // 18/19, raised to 1
  EXPECT_FLOAT_EQ(e.top, 18.0f / 19);
  EXPECT_FLOAT_EQ(e.depth, -2.0f / 19);
  EXPECT_FLOAT_EQ(e.bottom, -2.0f / 19);
  // Strokes at or above the baseline: no depth.
  JIX_hersh_StringExtent(3, " ", 1, 0, &e);
  EXPECT_EQ(e.depth, 0);
  // Group 1: units of 24.
  JIX_hersh_StringExtent(3, "A", 1, 1, &e);
  EXPECT_FLOAT_EQ(e.width, 12.0f / 24);
  // The empty text: the height and depth of "W" (scale 2: y -10..38).
  JIX_hersh_StringExtent(3, "", 0, 0, &e);
  EXPECT_FLOAT_EQ(e.height, 38.0f / 19);
  EXPECT_FLOAT_EQ(e.depth, -10.0f / 19);
  EXPECT_EQ(e.width, 0);
  EXPECT_EQ(e.xmin, 0);
  EXPECT_EQ(e.xmax, 0);
  EXPECT_EQ(e.top, 0);
  EXPECT_EQ(e.bottom, 0);
  // A code 0 (from a code list) is no character: it adds nothing.
  const int32_t codes[] = {'A', 0, 'A'};
  JIX_hersh_SetCodePage(1);
  JIX_hersh_StringExtent(3, reinterpret_cast<const char *>(codes), 12, 0, &e);
  EXPECT_FLOAT_EQ(e.width, 24.0f / 19);
}

// ---- The walker ----

std::vector<int> walk(const std::string &text) {
  std::vector<int> codes;
  int pos = 0;
  for (int c; (c = JIX_hersh_WalkString(text.data(), static_cast<int>(text.size()), &pos)) >= 0;) codes.push_back(c);
  EXPECT_EQ(pos, -1);
  return codes;
}

TEST(HersheyWalker, CodePages) {
  // The code page is taken from the locale when the fonts load, once in a
  // process; the test sets the process's locale.
  JIX_TEST_IN_OWN_PROCESS();
  // At load: single bytes.
  EXPECT_EQ(walk("a\xc3\xa9"), (std::vector<int>{'a', 0xC3, 0xA9}));
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  JIX_hersh_ResetCodePage();
  // A UTF-8 sequence is one character; a sequence cut by the end ends the
  // walk; a byte that starts none is code 0.
  EXPECT_EQ(walk("a\xc3\xa9z"), (std::vector<int>{'a', 0xE9, 'z'}));
  EXPECT_EQ(walk("\xe2\x82\xac"), (std::vector<int>{0x20AC}));
  EXPECT_EQ(walk("a\xc3"), (std::vector<int>{'a'}));
  EXPECT_EQ(walk("\xc3z"), (std::vector<int>{0, 'z'}));
  int pos = 1;
  EXPECT_EQ(JIX_hersh_WalkString("a\xc3\xa9", 3, &pos), 0xE9);
  EXPECT_EQ(pos, 3);
  // Another setting leaves the walker as it was.
  EXPECT_EQ(JIX_hersh_SetCodePage(5), 5);
  EXPECT_EQ(walk("\xc3\xa9"), (std::vector<int>{0xE9}));
  // 32-bit codes: 8 bytes are two codes; a short tail ends the walk.
  EXPECT_EQ(JIX_hersh_SetCodePage(1), 1);
  const int32_t two[] = {0x41, 0x3B1};
  EXPECT_EQ(walk(std::string(reinterpret_cast<const char *>(two), 8)), (std::vector<int>{0x41, 0x3B1}));
  EXPECT_EQ(walk(std::string(reinterpret_cast<const char *>(two), 7)), (std::vector<int>{0x41}));
  // Null text, negative position, position at the end.
  pos = 0;
  EXPECT_EQ(JIX_hersh_WalkString(nullptr, 4, &pos), -1);
  EXPECT_EQ(pos, -1);
  pos = -3;
  EXPECT_EQ(JIX_hersh_WalkString("ab", 2, &pos), -1);
  pos = 2;
  EXPECT_EQ(JIX_hersh_WalkString("ab", 2, &pos), -1);
  EXPECT_EQ(pos, -1);
}

TEST(HersheyWalker, MSizes) {
  EXPECT_EQ(JIX_hersh_GetMSize(0), 19);
  EXPECT_EQ(JIX_hersh_GetMSize(1), 24);
  EXPECT_EQ(JIX_hersh_GetMSize(2), 0);
  EXPECT_EQ(JIX_hersh_GetMSize(-1), 0);
}

TEST(HersheyWalker, TextActiveFlag) {
  EXPECT_EQ(JIX_hersh_TextActive(), 0);
  JIX_hersh_SetTextActive(1);
  EXPECT_EQ(JIX_hersh_TextActive(), 1);
  JIX_hersh_SetTextActive(0);
  EXPECT_EQ(JIX_hersh_TextActive(), 0);
}

}  // namespace
