// The development environment's settings groups in the user's settings
// file, the font-string conversions, and the macro file with
// WDE_IMPORT_MACROS. Every test has a home directory of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jix_export.h"
#include "support/files.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/devenv/w_commnd.hpp"

namespace fs = std::filesystem;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Settings);

class Settings : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/jix_settings_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    setenv("HOME", home_.c_str(), 1);
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    ASSERT_TRUE(jix::macro_pref_dir(pref_, MSG_SUPPRESS));
  }
  void TearDown() override { fs::remove_all(home_); }
  // The lines of the settings file below "[group]", up to the next group.
  std::vector<std::string> group_lines(const std::string &group) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string &l : jixtest::lines_of(jixtest::read_file(pref_ + "/jixde_settings.txt"))) {
      if (!l.empty() && l[0] == '[')
        in = l == "[" + group + "]";
      else if (in)
        out.push_back(l);
    }
    return out;
  }
  std::string home_, pref_;
};

TEST_F(Settings, AFreshMainWindowGroupReadsItsDefaultsAndStoresThem) {
  JIX_WinMainWindowSettings m{};
  ASSERT_EQ(JIX_GetValue(13, &m, sizeof m), 1);
  const std::int32_t expect[] = {-1, -1, -1, -1, 2, 0, 0, 0, 1, 0};
  EXPECT_EQ(std::memcmp(&m, expect, sizeof expect), 0);
  EXPECT_EQ(group_lines("Main Window"),
            (std::vector<std::string>{"number DefaultFonts=1", "number Layout=2", "number MDIMaximized=0",
                                      "number Maximized=0", "number Minimized=0", "text Position=-1,-1",
                                      "text Size=-1,-1", "number Specified=0"}));
  // The pane groups: their own defaults, blanks allowed in the numbers.
  JIX_WinPaneSizes p{};
  ASSERT_EQ(JIX_GetValue(16, &p, sizeof p), 1);
  EXPECT_EQ(p.width, 400);
  EXPECT_EQ(p.height, -1);
  EXPECT_EQ(p.floating_width, 400);
  JIX_WinVariableWatchSettings w{};
  ASSERT_EQ(JIX_GetValue(23, &w, sizeof w), 1);
  EXPECT_EQ(w.sheets[3][0], 10);
  EXPECT_EQ(w.sheets[3][2], 30);
}

TEST_F(Settings, PairsReadLikeAtoiAndWritersSkipTheirUnsetFields) {
  ASSERT_EQ(JIX_WinRegSetString("Main Window", "Position", "7"), 1);
  ASSERT_EQ(JIX_WinRegSetString("Main Window", "Size", " 30, 40 ,x"), 1);
  JIX_WinMainWindowSettings m{};
  JIX_WinGetMainWindowSettings(&m);
  EXPECT_EQ(m.x, 7);
  EXPECT_EQ(m.y, 0);
  EXPECT_EQ(m.width, 30);
  EXPECT_EQ(m.height, 40);
  // A value of the other kind gives the default and is left as it is.
  ASSERT_EQ(JIX_WinRegSetString("Main Window", "Layout", "5"), 1);
  EXPECT_EQ(JIX_WinRegGetDword("Main Window", "Layout", 2), 2u);

  // Into a fresh group: -2 fields and the (-1, -1) pairs are not written.
  JIX_WinMainWindowSettings w = {-1, -1, -1, -1, 4, -2, -2, -2, -2, -2};
  ASSERT_EQ(JIX_WinSetMainWindowSettings(&w), 1);
  EXPECT_EQ(JIX_WinSetMainWindowSettings(nullptr), 0);
  fs::remove(pref_ + "/jixde_settings.txt");
  ASSERT_EQ(JIX_SetValue(13, &w), 1);
  EXPECT_EQ(group_lines("Main Window"), (std::vector<std::string>{"number Layout=4"}));
  w.layout = 3;
  w.x = 10;
  fs::remove(pref_ + "/jixde_settings.txt");
  ASSERT_EQ(JIX_SetValue(13, &w), 1);
  EXPECT_EQ(group_lines("Main Window"), (std::vector<std::string>{"text Position=10,-1"}));
}

TEST_F(Settings, LongListsComeBackWholeAndStayStored) {
  // Longer than count x 1024: read at its stored length, never replaced by
  // the default.
  const std::string files(3000, 'f');
  JIX_WinFileList in{2, const_cast<char *>(files.c_str())};
  ASSERT_EQ(JIX_SetValue(33, &in), 1);
  for (int round = 0; round < 2; ++round) {
    JIX_WinFileList out{};
    ASSERT_EQ(JIX_GetValue(33, &out, sizeof out), 1);
    EXPECT_EQ(out.count, 2);
    ASSERT_NE(out.text, nullptr);
    EXPECT_EQ(std::string(out.text), files) << round;
    JIX_MemFreeQuiet(out.text);
  }
  // A buffer too small gets the text cut to it; the stored text stays.
  char small[5];
  EXPECT_EQ(JIX_WinRegGetString("Recent Files", "RecentFiles", "", small, sizeof small), 4);
  EXPECT_STREQ(small, "ffff");
  EXPECT_EQ(group_lines("Recent Files").back(), "text RecentFiles=" + files);
  // The other list is a group of its own.
  JIX_WinFileList project{};
  ASSERT_EQ(JIX_GetValue(34, &project, sizeof project), 1);
  EXPECT_EQ(project.count, 10);
  EXPECT_STREQ(project.text, "");
  JIX_MemFreeQuiet(project.text);

  // Breakpoint texts longer than the stated length, a new line among them.
  const char packed[] = "a.pro\n12\0b.pro 34 and more\0";
  JIX_WinBreakpointList bp{2, 4, const_cast<char *>(packed)};
  ASSERT_EQ(JIX_SetValue(38, &bp), 1);
  JIX_WinBreakpointList back{};
  ASSERT_EQ(JIX_GetValue(38, &back, sizeof back), 1);
  EXPECT_EQ(back.count, 2);
  EXPECT_EQ(back.length, 4);
  ASSERT_NE(back.texts, nullptr);
  EXPECT_EQ(std::string(back.texts), "a.pro\n12");
  EXPECT_EQ(std::string(back.texts + 9), "b.pro 34 and more");
  JIX_MemFreeQuiet(back.texts);
  JIX_WinBreakpointList none{};
  JIX_WinBreakpointList empty_in{0, 0, nullptr};
  ASSERT_EQ(JIX_SetValue(38, &empty_in), 1);
  ASSERT_EQ(JIX_GetValue(38, &none, sizeof none), 1);
  EXPECT_EQ(none.texts, nullptr);
}

TEST_F(Settings, FontStringsAndFontRecordsConvertBothWays) {
  struct Case {
    const char *text;
    int result, height, weight, italic;
  } cases[] = {
      {"Arial,12,1,0", 1, -16, 700, 0}, {"Arial,12", 1, -16, 400, 0}, {"Courier,9,0,1", 1, -12, 400, 1},
      {"Arial,,12,1", 1, -16, 700, 0},  {"Arial", 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    JIX_LOGFONTA f;
    std::memset(&f, 0x55, sizeof f);
    EXPECT_EQ(JIX_WinFontName2LOGFONT(&f, c.text), c.result) << c.text;
    EXPECT_EQ(f.lfHeight, c.height) << c.text;
    EXPECT_EQ(f.lfWeight, c.weight) << c.text;
    EXPECT_EQ(f.lfItalic, c.italic) << c.text;
    EXPECT_EQ(std::string(f.lfFaceName), std::string(c.text).substr(0, std::string(c.text).find(','))) << c.text;
  }
  JIX_LOGFONTA f{};
  EXPECT_EQ(JIX_WinFontName2LOGFONT(&f, ""), 0);
  EXPECT_EQ(JIX_WinFontName2LOGFONT(&f, nullptr), 0);
  ASSERT_EQ(JIX_WinFontName2LOGFONT(&f, "Arial,12,1,0"), 1);
  char text[64];
  EXPECT_STREQ(JIX_WinLOGFONT2FontName(&f, text, sizeof text), "Arial,12,1,0");
  char cut[6];
  EXPECT_STREQ(JIX_WinLOGFONT2FontName(&f, cut, sizeof cut), "Arial");
}

// ---- Macro files -------------------------------------------------------------

void write_text(const std::string &path, const std::string &text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

std::vector<std::string> names(const JIX_WIN_MACRO_PREF *list) {
  std::vector<std::string> out;
  for (; list; list = list->next) out.push_back(list->name);
  return out;
}

TEST_F(Settings, MacroFilesParseAsTheEnvironmentWritesThem) {
  const std::string file = home_ + "/fixture.ini";
  write_text(file,
             "MenuItem=before any section\n"
             "[]\n"
             "  [First]  \n"
             "menuitem=Run it\n"
             "ButtonFile=/inst/b.bmp\n"
             "JIXCommand=print, 1\n"
             "Accelerator=Ctrl+Shift+F12\n"
             "\n"
             "[Second]\r\n"
             "Order=5\r\n"
             "Unknown=ignored\r\n"
             "[Third]\n"
             "Order=0x10\n"
             "[Fourth]\n"
             "Order=010\n"
             "[Fifth]\n");
  JIX_WIN_MACRO_PREF *list = jix::macro_file_read(file.c_str(), MSG_LONGJMP, nullptr);
  EXPECT_EQ(names(list), (std::vector<std::string>{"First", "Second", "Third", "Fourth", "Fifth"}));
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->menu_item, "Run it");
  EXPECT_STREQ(list->command, "print, 1");
  // The accelerator is kept whole: cut, it would name another key.
  EXPECT_STREQ(list->accelerator, "Ctrl+Shift+F12");
  const int orders[] = {0, 5, 16, 8, 4};
  int i = 0;
  for (const JIX_WIN_MACRO_PREF *r = list; r; r = r->next) EXPECT_EQ(r->order, orders[i++]) << r->name;
  JIX_WinMacroPrefsFree(list);
}

TEST_F(Settings, AnExplicitFileHasNoHeaderAndButtonFilesLoseTheBaseDirectory) {
  const std::string out = home_ + "/out.ini";
  ASSERT_EQ(JIX_WinMacroPrefsWriteInit(out.c_str(), "/inst", MSG_LONGJMP, nullptr), 1);
  JIX_WIN_MACRO_PREF r{};
  const char *buttons[] = {"/inst/bitmaps/x.bmp", "/inst//y.bmp", "/Inst/bitmaps/x.bmp", "/other/x.bmp"};
  for (const char *b : buttons) {
    std::strcpy(r.name, "M");
    std::strcpy(r.button_file, b);
    std::strcpy(r.accelerator, "Ctrl+Shift+F12");
    ASSERT_EQ(JIX_WinMacroPrefsWrite(&r, MSG_LONGJMP, nullptr), 1);
  }
  EXPECT_EQ(JIX_WinMacroPrefsWriteCleanup(), 1);
  const std::string text = jixtest::read_file(out);
  const std::string record =
      "MenuItem=\nButtonFile=%s\nToolTip=\nStatusLine=\nJIXCommand=\nAccelerator=Ctrl+Shift+F12\n";
  std::string expect;
  for (const char *b : {"bitmaps/x.bmp", "y.bmp", "/Inst/bitmaps/x.bmp", "/other/x.bmp"}) {
    if (!expect.empty()) expect += "\n\n";
    std::string rec = record;
    rec.replace(rec.find("%s"), 2, b);
    expect += "[M]\n" + rec;
  }
  EXPECT_EQ(text, expect);
}

TEST_F(Settings, ImportingMacrosReplacesTheUserFileWholeOrNotAtAll) {
  const std::string current = home_ + "/current.ini", imported = home_ + "/imported.ini";
  write_text(current, "[Old]\nJIXCommand=print, 'old'\n");
  write_text(imported, "[New]\nJIXCommand=print, 'new'\nOrder=9\n");
  // Without a user file there is nothing to keep.
  EXPECT_EQ(JIX_WinMacroPrefsRead(), nullptr);
  EXPECT_NE(code_of(("wde_import_macros, '" + imported + "', /retain_current").c_str()), 0);
  EXPECT_EQ(code_of(("wde_import_macros, '" + current + "'").c_str()), 0);
  EXPECT_EQ(code_of(("wde_import_macros, '" + imported + "', /retain_current").c_str()), 0);
  const std::string user = pref_ + "/macros.ini";
  const std::string text = jixtest::read_file(user);
  EXPECT_EQ(text.rfind(";;;;", 0), 0u) << text;
  EXPECT_NE(text.find("; Purpose:  JIX User IDE Macro File\n"), std::string::npos) << text;
  EXPECT_NE(text.find(";    This is your Jixde macros.ini file. JIX created it for\n; you on the date"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("; they persist between JIX sessions.\n;\n; It is best"), std::string::npos) << text;
  JIX_WIN_MACRO_PREF *list = JIX_WinMacroPrefsRead();
  EXPECT_EQ(names(list), (std::vector<std::string>{"Old", "New"}));
  JIX_WinMacroPrefsFree(list);

  // An import that cannot be written leaves the user's file as it was: here
  // the temporary file's name is taken by a directory.
  JIX_USER_INFO info{};
  JIX_GetUserInfo(&info);
  fs::create_directory(pref_ + "/macros_" + info.host + "_" + info.pid + ".ini");
  EXPECT_NE(code_of(("wde_import_macros, '" + current + "'").c_str()), 0);
  EXPECT_EQ(jixtest::read_file(user), text);
  // A missing file raises the open error and changes nothing either.
  EXPECT_NE(code_of(("wde_import_macros, '" + home_ + "/none.ini'").c_str()), 0);
  EXPECT_NE(code_of("wde_import_macros, ''"), 0);
  EXPECT_EQ(jixtest::read_file(user), text);
}

}  // namespace
