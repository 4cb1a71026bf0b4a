// The disc menu's settings, layout and actions, without a window: the
// settings file as the INI reader sees it, colours, Booleans, the buttons
// an INI names and their places, command lines and the start decision.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "menu_actions.hpp"
#include "menu_settings.hpp"

namespace {

using namespace autorun;
namespace fs = std::filesystem;

// Checks the disc menu's logic as plain functions on strings and small files, from the text of a
// settings file to the decision to show a window. Text goes through IniFile, then the colour,
// Boolean and button readers, and PlanMenu gathers the results into one plan. An action string
// takes another path: RunAction hands its words to a Launcher, which a recording class stands in
// for here, so the words can be inspected. The plan tests work in a temporary folder, where each
// step relies on the files written before it.
TEST(MenuSettings, IniReaderReadsAsTheProfileFunctionsDo) {
  const std::string long_value(300, 'v');
  const IniFile ini(
      "\xEF\xBB\xBF"
      "key=before any section\r\n"
      "[Dialog]\r\n"
      "  Show = True  \r\n"
      "show=False\r\n"
      "; a comment=1\r\n"
      "Caption=\"  Quoted  \"\r\n"
      "Empty=\r\n"
      "Long=" +
      long_value +
      "\n"
      "[ button1 ]\n"
      "caption=Install\n"
      "noequals\n");
  // Lookups run against one parsed text, so the rows also cover how entries affect each other:
  // "Show" comes twice, and the key above the first section must not be found under an empty
  // section name. The header "[ button1 ]" is found as BUTTON1, so blanks inside the brackets
  // don't count.
  struct Case {
    const char *section, *key, *fallback;
    std::string want;
  } cases[] = {
      {"DIALOG", "SHOW", "", "True"},           // names in any case; the first of a key counts
      {"dialog", "caption", "", "  Quoted  "},  // quotes come off, what they hold stays
      {"DIALOG", "Empty", "x", ""},             // present and empty is not missing
      {"DIALOG", "Missing", "", ""},            // the empty default
      {"DIALOG", "Missing", "dflt", "dflt"},
      {"DIALOG", "Long", "", std::string(255, 'v')},  // cut at 255 characters
      {"DIALOG", "; a comment", "", ""},
      {"BUTTON1", "Caption", "", "Install"},
      {"", "key", "", ""},  // no section, no value
      {"BUTTON2", "Caption", "", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ini.Value(c.section, c.key, c.fallback), c.want) << c.section << "/" << c.key;
  // A settings file that can't be opened gives the fallback, the same as a missing key.
  EXPECT_EQ(ReadIniValue("/nonexistent/menu.ini", "DIALOG", "Show", "fallback"), "fallback");
}

TEST(MenuSettings, Colours) {
  // The parts are red, green, blue, but the digits come out blue first: 47,31,107 is 2F, 1F, 6B
  // and gives &H6B1F2F. 12.6 rounds to 13, so 0D. A missing part or one that is no number counts
  // as 0, and text without commas passes through unchanged.
  const std::pair<const char *, const char *> parsed[] = {
      {"47,31,107", "&H6B1F2F"},   {"255,128,0", "&H0080FF"}, {"&H00FFFFFF&", "&H00FFFFFF&"},
      {"300,-5,12.6", "&H0D00FF"},  // each part clamped to 0..255 before its two digits
      {" 1 , 2 ", "&H000201"},     {"a,b,c", "&H000000"},     {"16777215", "16777215"},
  };
  for (auto [text, want] : parsed) EXPECT_EQ(ParseColor(text), want) << text;
  // The hex prefix works in either case and a closing & is allowed. Negative numbers and values
  // over 32 bits give no colour rather than a wrapped one.
  const std::pair<const char *, std::optional<uint32_t>> values[] = {
      {"&H6B1F2F", 0x6B1F2F}, {"&H00FFFFFF&", 0xFFFFFF}, {"&h10", 0x10},
      {"255", 255},           {"red", std::nullopt},     {"", std::nullopt},
      {"&Hzz", std::nullopt}, {"-1", std::nullopt},      {"&H1FFFFFFFF", std::nullopt},
  };
  for (auto [text, want] : values) EXPECT_EQ(ColorValue(text), want) << text;
}

TEST(MenuSettings, Booleans) {
  // Apart from "true", the text must be a number as a whole, and any value but zero is true. That
  // is why "1x" and "yes" are both false.
  const std::pair<const char *, bool> cases[] = {{"True", true}, {"true", true}, {" TRUE ", true}, {"False", false},
                                                 {"1", true},    {"-1", true},   {"2.5", true},    {"0", false},
                                                 {"0.0", false}, {"yes", false}, {"", false},      {"1x", false}};
  for (auto [text, want] : cases) EXPECT_EQ(ParseBoolean(text), want) << text;
}

TEST(MenuSettings, LayoutTable) {
  struct Place {
    bool visible;
    int left, width;
  };
  // The row is the number of buttons, the column the button's index, in twips. With four, 240 +
  // 1515 ends at 1755 and the next starts at 1980, a gap of 225 that repeats along the row.
  const std::vector<std::vector<Place>> want = {
      {{false, 0, 1515}, {false, 0, 1515}, {false, 0, 1515}, {false, 0, 1515}},
      {{true, 3000, 1515}, {false, 0, 1515}, {false, 0, 1515}, {false, 0, 1515}},
      {{true, 240, 2895}, {true, 4075, 2895}, {false, 0, 1515}, {false, 0, 1515}},
      {{true, 240, 1815}, {true, 2640, 1815}, {true, 5050, 1815}, {false, 0, 1515}},
      {{true, 240, 1515}, {true, 1980, 1515}, {true, 3720, 1515}, {true, 5460, 1515}},
  };
  for (int count = 0; count <= 4; count++) {
    const std::vector<ButtonPlace> places = LayoutFor(count);
    for (int i = 0; i < 4; i++) {
      const Place &w = want[static_cast<size_t>(count)][static_cast<size_t>(i)];
      EXPECT_EQ(places[static_cast<size_t>(i)].visible, w.visible) << count << " " << i;
      // Left and width are compared for visible buttons only; a hidden one's numbers in the table
      // are not checked.
      if (w.visible) {
        EXPECT_EQ(places[static_cast<size_t>(i)].left, w.left) << count << " " << i;
        EXPECT_EQ(places[static_cast<size_t>(i)].width, w.width) << count << " " << i;
      }
    }
  }
}

TEST(MenuSettings, ButtonsOfTheEntriesShown) {
  const IniFile ini(
      "[BUTTON1]\nShow=False\nCaption=One\nAction=one\n"
      "[BUTTON2]\nShow=True\nCaption=Two\nAction=two --x\n"
      "[BUTTON3]\nShow=0\nCaption=Three\n"
      "[BUTTON4]\nShow=1\nCaption=Four\nAction=exit\n");
  // Hidden entries leave no hole: BUTTON2 and BUTTON4 become buttons 0 and 1, and the layout then
  // goes by how many remain, not by their section numbers.
  const std::vector<MenuButton> buttons = LoadButtons(ini);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].caption, "Two");
  EXPECT_EQ(buttons[0].action, "two --x");
  EXPECT_EQ(buttons[1].caption, "Four");
  const std::vector<ButtonPlace> places = LayoutFor(2);
  EXPECT_EQ(places[0].left, 240);
  EXPECT_EQ(places[1].left, 4075);
  EXPECT_EQ(places[0].width, 2895);
  EXPECT_EQ(places[1].width, 2895);
}

TEST(MenuActions, CommandLinesSplitWithoutAShell) {
  // Quotes group blanks and are dropped, and quoted text touching other text stays in the same
  // word. A pair of empty quotes is one empty word, while an empty line has no words. Shell
  // characters such as ; and $( are ordinary text.
  const std::pair<const char *, std::vector<std::string>> cases[] = {
      {"setup.exe /S", {"setup.exe", "/S"}},
      {"\"My Setup\" -x \"a b\"", {"My Setup", "-x", "a b"}},
      {"  a   b ", {"a", "b"}},
      {"\"\"", {""}},
      {"a\"b c\"d", {"ab cd"}},
      {"x; rm -rf ~ $(id) `id`", {"x;", "rm", "-rf", "~", "$(id)", "`id`"}},
      {"", {}},
  };
  for (const auto &[line, want] : cases) EXPECT_EQ(SplitCommand(line), want) << line;
}

class Recording final : public Launcher {
 public:
  std::string Start(const std::vector<std::string> &words) override {
    // Recorded before the answer is given, so a refused start is in the list too.
    started.push_back(words);
    return refuse;
  }
  std::vector<std::vector<std::string>> started;
  // Empty means the start succeeded; any other text is the reason for failure, which RunAction
  // puts into its message.
  std::string refuse;
};

TEST(MenuActions, ExitEndsAndCommandsStartAsWritten) {
  Recording r;
  for (const char *exit : {"exit", "EXIT", "Exit", " exit "}) {
    const ActionOutcome o = RunAction(exit, r);
    EXPECT_FALSE(o.failed) << exit;
  }
  EXPECT_TRUE(r.started.empty()) << "exit starts nothing";
  // Started as written, not in lower case: the name of Setup.exe is a
  // different file from setup.exe here.
  EXPECT_FALSE(RunAction("Setup.exe /S", r).failed);
  ASSERT_EQ(r.started.size(), 1u);
  EXPECT_EQ(r.started[0], (std::vector<std::string>{"Setup.exe", "/S"}));
  r.refuse = "No such file or directory";
  const ActionOutcome o = RunAction("Setup.exe /S", r);
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(o.message, "Could not start \"Setup.exe /S\": No such file or directory");
  // The real launcher: a program that can't be executed must come back as the system's error text
  // from Start itself, not be lost in a child process.
  SpawnLauncher spawn;
  EXPECT_EQ(spawn.Start({"/nonexistent/setup"}), "No such file or directory");
  EXPECT_EQ(spawn.Start({}), "the command is empty");
}

class MenuPlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/autorun_plan_XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string &name, const std::string &text) {
    const std::string p = dir_ + "/" + name;
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before anything reads it. Opening it truncates, so each write replaces the earlier settings
    // entirely.
    std::ofstream(p) << text;
    return p;
  }
  std::string dir_;
};

TEST_F(MenuPlanTest, TheStartDecision) {
  const std::string ini = dir_ + "/menu.ini";
  // Must run before the first write, while the folder has no menu.ini.
  MenuPlan p = PlanMenu(ini, dir_);
  EXPECT_EQ(p.kind, MenuPlan::kFail);
  EXPECT_EQ(p.message, ini + " doesn't exist. INI filename must be the same as EXE filename.");

  write("menu.ini", "[DIALOG]\nShow=False\nDefaultAction=setup /s\n");
  p = PlanMenu(ini, dir_);
  EXPECT_EQ(p.kind, MenuPlan::kRunDefault) << "no window: the default action";
  EXPECT_EQ(p.default_action, "setup /s");
  write("menu.ini", "[DIALOG]\nShow=maybe\nDefaultAction=exit\n");
  EXPECT_EQ(PlanMenu(ini, dir_).kind, MenuPlan::kRunDefault) << "a Show that is no Boolean is false";

  // The picture is named but not written yet, which makes this plan fail; splash.ppm follows only
  // after this check.
  write("menu.ini", "[DIALOG]\nShow=True\nPicture=splash.ppm\n");
  p = PlanMenu(ini, dir_);
  EXPECT_EQ(p.kind, MenuPlan::kFail);
  EXPECT_EQ(p.message, "Couldn't find splash screen picture - " + dir_ + "/splash.ppm");

  write("splash.ppm", "P6\n1 1\n255\nabc");
  write("menu.ini",
        "[DIALOG]\nShow=True\nPicture=splash.ppm\nCaption=Disc\nBackColor=47,31,107\n"
        "[BUTTON3]\nShow=True\nCaption=Go\nAction=go\n");
  p = PlanMenu(ini, dir_);
  EXPECT_EQ(p.kind, MenuPlan::kShow);
  EXPECT_EQ(p.caption, "Disc");
  EXPECT_EQ(p.color, 0x6B1F2Fu);
  EXPECT_EQ(p.picture, dir_ + "/splash.ppm");
  // The only entry shown is BUTTON3, and it becomes button 0.
  ASSERT_EQ(p.buttons.size(), 1u);
  EXPECT_EQ(p.buttons[0].caption, "Go");
  write("menu.ini", "[DIALOG]\nShow=True\nPicture=" + dir_ + "/splash.ppm\nBackColor=teal\n");
  // This folder doesn't hold the picture, so the plan succeeds only if an absolute path is used as
  // it stands instead of being joined to the folder.
  p = PlanMenu(ini, "/elsewhere");
  EXPECT_EQ(p.kind, MenuPlan::kShow) << "an absolute picture path";
  EXPECT_EQ(p.color, kDesignColor) << "a colour that is not a number keeps the design's";
}

TEST(MenuSettings, TheSettingsFileIsNamedAfterTheProgram) {
  // The folder comes from the first argument, and only the program's base name is used, with its
  // extension replaced. A folder that already ends in a slash, the root included, gets no second
  // one.
  EXPECT_EQ(SettingsPath("/disc", "/usr/bin/pyxautorun"), "/disc/pyxautorun.ini");
  EXPECT_EQ(SettingsPath("/disc/", "/x/menu.exe"), "/disc/menu.ini");
  EXPECT_EQ(SettingsPath("/", "autorun"), "/autorun.ini");
}

}  // namespace
