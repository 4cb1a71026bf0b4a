// TrueType font lookup over a font map and an installed-font list of the
// test's own: FONTCONFIG_FILE names a configuration whose only font folder
// holds links to a few DejaVu and Liberation files, so the results do not
// depend on the machine's fonts. Covers name resolution, map entries and
// their scales, the fall-backs to the installed fonts, collections, the
// registry-style value rules, map listing with patterns, and wildcards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "dgdevices/fonts/tt_lookup.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/statements.hpp"

namespace fs = std::filesystem;

namespace {

const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char *const kSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const char *const kSansBold = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
const char *const kSerif = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
const char *const kSerifItalic = "/usr/share/fonts/truetype/liberation/LiberationSerif-Italic.ttf";

class TtLookup : public jixtest::StatementTest {
 protected:
  fs::path dir;
  void SetUp() override {
    StatementTest::SetUp();
    dir = fs::temp_directory_path() / ("jix_tt_lookup_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "installed");
    fs::create_directories(dir / "map");
    for (const char *f : {kDejaVu, kDejaVuBold, kSans, kSerif, kSerifItalic})
      fs::create_symlink(f, dir / "installed" / fs::path(f).filename());
    fs::create_symlink(kSansBold, dir / "map" / "helv_bold.ttf");
    fs::create_symlink(kSans, dir / "map" / "neg.ttf");
    std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                      << "<fontconfig><dir>" << (dir / "installed").string() << "</dir><cachedir>"
                                      << (dir / "cache").string() << "</cachedir></fontconfig>\n";
    setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    jix::tt_installed_fonts_reload();
    write_map(
        "# fixture map\n"
        "\"Helvetica Bold\"\thelv_bold.ttf  1.25  0\n"
        "  \"DejaVu Sans\"  *  1.2 0.9\n"
        "\"Liberation Serif\"  no_such_file.ttf\n"
        "\"Negative\" neg.ttf -1 2.5\n"
        "\"Times\" neg.ttf\n"
        "\"Times Bold\" neg.ttf\n"
        "\"Times Italic\" neg.ttf\n"
        "\"Times Bold Italic\" neg.ttf\n");
  }
  void TearDown() override {
    jix::tt_set_font_map_path("");
    jix::tt_set_installed_values({}, "");
    unsetenv("FONTCONFIG_FILE");
    jix::tt_installed_fonts_reload();
    fs::remove_all(dir);
  }
  void write_map(const std::string &text) {
    std::ofstream(dir / "map" / "ttfont.map") << text;
    jix::tt_set_font_map_path((dir / "map" / "ttfont.map").string());
  }

  // What JIX_ttLocateFont found: the size of the file it opened (-1 when
  // none), its scales, face and the message code it gave.
  struct Located {
    long size = -1;
    float scales[2] = {0, 0};
    uint32_t face = 99;
    JIX_LONG code = 0;
  };
  static Located locate(const char *name) {
    Located r;
    JIX_MessageResetSysvErrorState();
    int unit = JIX_FILE_UNIT_NONE;
    if (JIX_ttLocateFont(name, &unit, r.scales, &r.face)) {
      r.size = static_cast<long>(JIX_FileUnitSize(unit));
      JIX_FileCloseUnit(unit, JIX_FILE_CLOSE_RELEASE, nullptr, MSG_RET, nullptr);
    }
    r.code = jix::error_state_code();
    return r;
  }
  static long size_of(const char *path) { return static_cast<long>(fs::file_size(path)); }

  static std::vector<std::string> take(char **list, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      out.emplace_back(list[i]);
      JIX_MemFree(list[i], "Fontname", MSG_RET);
    }
    if (list) JIX_MemFree(list, "Fontname list", MSG_RET);
    return out;
  }
  static std::vector<std::string> map_names(const char *pattern, int maximum = 100) {
    int n = -1;
    char **list = JIX_ttFontMapLookup(pattern, maximum, &n);
    return take(list, n);
  }
  static std::vector<std::string> installed_names(const char *pattern, int maximum = 100) {
    int n = -1;
    char **list = JIX_ttRegistryFontLookup(pattern, maximum, &n);
    return take(list, n);
  }
};

TEST_F(TtLookup, NamesResolveToTheirMapForm) {
  const struct {
    const char *name, *resolved;
  } cases[] = {
      {"helvetica*bold", "Helvetica Bold"},
      {"Arial*italic", "Arial Italic"},
      {"TIMES*italic*bold", "Times Bold Italic"},
      {"courier*14", "Courier"},
      {"symbol*underline", "Symbol"},
      {"Helveticahelveticahelvetica*bold", "Helveticahelveticahelvetica Bold"},
      {"", ""},
  };
  for (const auto &c : cases) {
    char out[1024];
    EXPECT_STREQ(JIX_ttResolveFontName(c.name, out), c.resolved) << c.name;
  }
}

TEST_F(TtLookup, MapEntriesGiveFilesAndScales) {
  // A file of the font folder, with "1.25" and "0" (which counts as 1.0).
  Located r = locate("helvetica*bold");
  EXPECT_EQ(r.size, size_of(kSansBold));
  EXPECT_FLOAT_EQ(r.scales[0], 1.25f);
  EXPECT_FLOAT_EQ(r.scales[1], 1.0f);
  EXPECT_EQ(r.face, 0u);
  EXPECT_EQ(r.code, 0);
  // "-1" stops at the sign: 1.0, and the second number is not read.
  r = locate("Negative");
  EXPECT_EQ(r.size, size_of(kSans));
  EXPECT_FLOAT_EQ(r.scales[0], 1.0f);
  EXPECT_FLOAT_EQ(r.scales[1], 1.0f);
  // A '*' file sends the lookup to the installed fonts, keeping the scales.
  r = locate("DejaVu Sans");
  EXPECT_EQ(r.size, size_of(kDejaVu));
  EXPECT_FLOAT_EQ(r.scales[0], 1.2f);
  EXPECT_FLOAT_EQ(r.scales[1], 0.9f);
  EXPECT_EQ(r.code, 0);
}

TEST_F(TtLookup, AMapFileThatDoesNotOpenFallsBackToTheInstalledFont) {
  const Located r = locate("Liberation Serif");
  EXPECT_EQ(r.code, JIX_M_CNTLDFONT);
  EXPECT_NE(jixtest::captured().find("Requested font does not exist: Liberation Serif."), std::string::npos)
      << jixtest::captured();
  EXPECT_EQ(r.size, size_of(kSerif));
}

TEST_F(TtLookup, InstalledFontsByFamilyAndStyle) {
  // Not in the map: the installed list, names compared ignoring case.
  Located r = locate("liberation sans");
  EXPECT_EQ(r.size, size_of(kSans));
  EXPECT_FLOAT_EQ(r.scales[0], 1.0f);
  r = locate("DejaVu Sans*bold");
  EXPECT_EQ(r.size, size_of(kDejaVuBold));
  r = locate("Liberation Serif*italic");
  EXPECT_EQ(r.size, size_of(kSerifItalic));
  // Only the plain face is installed: bold falls back to it.
  r = locate("Liberation Sans*bold");
  EXPECT_EQ(r.size, size_of(kSans));
  // No substitution of unknown names.
  r = locate("No Such Family");
  EXPECT_EQ(r.size, -1);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(locate("").size, -1);
}

TEST_F(TtLookup, TheInstalledListNamesFamiliesAndStyles) {
  EXPECT_EQ(installed_names("DejaVu*"), (std::vector<std::string>{"DejaVu Sans", "DejaVu Sans Bold"}));
  EXPECT_EQ(installed_names("*:Italic"), (std::vector<std::string>{"Liberation Serif Italic"}));
  EXPECT_EQ(installed_names("*").size(), 5u);
  EXPECT_EQ(installed_names("*", 2).size(), 2u);
}

TEST_F(TtLookup, RegistryValueRules) {
  std::ofstream(dir / "installed" / "pair.ttc") << "pair";
  std::ofstream(dir / "installed" / "oldface.ttf") << "old";
  jix::tt_set_installed_values({{"Alpha Sans & Beta Serif (TrueType)", "pair.ttc"},
                                {"Old Face (TrueType)", "oldface.fon"},
                                {"Spaced (True Type)", kSerif},
                                {"Screen Face", "screen.fon"}},
                               (dir / "installed").string());
  char path[1025];
  uint32_t face = 99;
  // The second face of a collection has face index 1.
  ASSERT_TRUE(JIX_ttInstalledFontPath("Beta Serif", path, &face));
  EXPECT_EQ(face, 1u);
  EXPECT_EQ(std::string(path), (dir / "installed" / "pair.ttc").string());
  ASSERT_TRUE(JIX_ttInstalledFontPath("Alpha", path, &face));
  EXPECT_EQ(face, 0u);
  // ".fon" data are taken as the same name with ".ttf".
  ASSERT_TRUE(JIX_ttInstalledFontPath("Old Face", path, &face));
  EXPECT_EQ(std::string(path), (dir / "installed" / "oldface.ttf").string());
  EXPECT_EQ(face, 0u);
  // " (True Type)" and a bare value name; absolute data stay as they are.
  ASSERT_TRUE(JIX_ttInstalledFontPath("Spaced", path, &face));
  EXPECT_STREQ(path, kSerif);
  EXPECT_FALSE(JIX_ttInstalledFontPath("Nothing", path, &face));
  // Opening through the collection gives the face; a listed file that is
  // missing gives -556 with the caller's name.
  int unit = JIX_FILE_UNIT_NONE;
  ASSERT_TRUE(JIX_ttInstalledFontOpen("Beta Serif", &unit, &face));
  EXPECT_EQ(face, 1u);
  JIX_FileCloseUnit(unit, JIX_FILE_CLOSE_RELEASE, nullptr, MSG_RET, nullptr);
  JIX_MessageResetSysvErrorState();
  EXPECT_FALSE(JIX_ttInstalledFontOpen("Screen Face", &unit, &face));
  EXPECT_EQ(jix::error_state_code(), JIX_M_CNTLDFONT);
  // Listing: collection parts one by one; ".fon" data are not TrueType.
  EXPECT_EQ(installed_names("*"), (std::vector<std::string>{"Alpha Sans", "Beta Serif", "Spaced"}));
}

TEST_F(TtLookup, MapListingWithPatterns) {
  EXPECT_EQ(map_names("Times*:Bold*"), (std::vector<std::string>{"Times Bold", "Times Bold Italic"}));
  EXPECT_EQ(map_names("Times:*"),
            (std::vector<std::string>{"Times", "Times Bold", "Times Italic", "Times Bold Italic"}));
  EXPECT_EQ(map_names("*Sans"), (std::vector<std::string>{"DejaVu Sans"}));
  EXPECT_EQ(map_names("*", 3).size(), 3u);
  EXPECT_TRUE(map_names("Nothing").empty());
  EXPECT_FALSE(JIX_ttFontNameMatch("Times Bold", "Times:Italic", 1));
  EXPECT_TRUE(JIX_ttFontNameMatch("Times Bold", "Times:Italic", 0));
  EXPECT_TRUE(JIX_ttFontNameMatch("Times Italic", "Times:Italic", 1));
}

TEST_F(TtLookup, BadMapLines) {
  // A line that is no entry is reported and listing goes on; an unclosed
  // quote is reported and ends it.
  write_map("\"First\" a.ttf\n\n\"Second\" b.ttf\n\"Broken b.ttf\n\"Third\" c.ttf\n");
  JIX_MessageResetSysvErrorState();
  EXPECT_EQ(map_names("*"), (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(jix::error_state_code(), JIX_M_BAD_FONTFORMAT);
  const std::string map = (dir / "map" / "ttfont.map").string();
  const std::string expected = "Unsupported " + map + " format for TrueType fonts.";
  // Long messages wrap: joined again before the search.
  const std::string &raw = jixtest::captured();
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw.compare(i, 3, "\n  ") == 0) {
      out.push_back(' ');
      i += 2;
    } else {
      out.push_back(raw[i]);
    }
  }
  size_t first = out.find(expected);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find(expected, first + 1), std::string::npos) << "blank line and unclosed quote";
  // Locating stops reading at the unclosed quote: "Third" is not reached.
  const Located r = locate("Third");
  EXPECT_EQ(r.code, JIX_M_BAD_FONTFORMAT);
  EXPECT_EQ(r.size, -1);
  // A map that does not exist is skipped without a message.
  jix::tt_set_font_map_path((dir / "none" / "ttfont.map").string());
  const Located d = locate("DejaVu Sans");
  EXPECT_EQ(d.code, 0);
  EXPECT_EQ(d.size, size_of(kDejaVu));
  EXPECT_FLOAT_EQ(d.scales[0], 1.0f);
  int n = -1;
  EXPECT_EQ(JIX_ttFontMapLookup("*", 10, &n), nullptr);
  EXPECT_EQ(n, 0);
}

TEST(TtWildcard, Matches) {
  const struct {
    const char *text, *pattern;
    int match;
  } cases[] = {
      {"Times New Roman", "Times*", 1},
      {"Times", "T?mes", 1},
      {"abab", "*ab", 0},
      {"Times", "times", 0},
      {"", "*", 1},
      {"", "", 1},
      {"ab", "a?c", 0},
      {"abc", "a*", 1},
      {"xabyab", "*ab*", 1},
      {"Times", "Times?", 0},
      {"Tim", "Times", 0},
      {"aXbYc", "a*b*c", 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(JIX_ttWildcardMatch(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

}  // namespace
