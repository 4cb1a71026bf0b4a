// Online help with topic files of our own in a help directory of the test's:
// version-1 and version-2 subtopic tables, WIDGET_OLH's topic and subtopic
// words, the texts sent to the help window, the introduction, and the help
// window itself on the headless back end and on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jix_export.h"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "widgets/wid_olh.hpp"
#include "widgets/widgets.hpp"
#include "windows/headless/headless.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/dialogs/wid_w_oh.hpp"
#include "windows/layer/winsys.hpp"

namespace fs = std::filesystem;
namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(OnlineHelp);
JIX_TEST_SUITE_IN_OWN_PROCESS(OnlineHelpPath);
JIX_TEST_SUITE_IN_OWN_PROCESS(OnlineHelpQt);

// A topic file's text: the subtopic lines, then each text (a heading, its
// lines, ";-"); offsets from the line after the table.
std::string topic_file(int version, const std::vector<std::pair<std::string, std::string>> &subs,
                       int names_length = -1) {
  std::string texts;
  std::vector<size_t> offsets;
  for (const auto &[name, text] : subs) {
    offsets.push_back(texts.size());
    texts += "heading of " + name + "\n" + text + ";-\n";
  }
  std::string head;
  if (version > 1) head += "%VERSION:" + std::to_string(version) + "\n";
  head += "%TITLE: a title\n" + std::to_string(subs.size()) + "\n";
  if (version > 1) {
    size_t total = 0;
    for (const auto &s : subs) total += s.first.size();
    head += std::to_string(names_length >= 0 ? static_cast<size_t>(names_length) : total) + "\n";
  }
  for (size_t i = 0; i < subs.size(); ++i) {
    if (version > 1) {
      head += std::to_string(offsets[i]) + " x:" + subs[i].first + "\n";
    } else {
      std::string name = subs[i].first;
      name.resize(15, ' ');
      head += name + std::to_string(offsets[i]) + "\n";
    }
  }
  return head + texts;
}

class OnlineHelp : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    char tmpl[] = "/tmp/jix_olh_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    write("routines.help", topic_file(1, {{"PRINT", "Prints values.\n"},
                                          {"WIDGET_BASE", "Makes a base.\n"},
                                          {"WIDGET_CONTROL", "Changes widgets.\nSecond line.\n"},
                                          {"SHORT", "s\n"}}));
    write("plot_keywords.help", topic_file(2, {{"COLOR", "The colour.\n"}, {"THICK", "The thickness.\n"}}));
    write("empty.help", "0\n");
    StatementTest::SetUp();
    run(("!help_path = '" + dir_ + "'").c_str());
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string &name, const std::string &text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  std::string dir_;
};

ws::headless::HelpWindowFacts facts() {
  ws::headless::HelpWindowFacts f;
  EXPECT_TRUE(ws::headless::help_window_facts(jix::olh_window(), &f));
  return f;
}
std::string title() {
  ws::headless::WindowFacts f;
  ws::headless::window_facts(jix::olh_window(), &f);
  return f.title;
}

TEST_F(OnlineHelp, TopicsComeFromTheHelpFilesRoutinesFirst) {
  JIX_TEST_IN_OWN_PROCESS();
  run("widget_olh");
  const jix::OlhState s = jix::olh_state();
  EXPECT_EQ(s.topics, (std::vector<std::string>{"EMPTY", "PLOT KEYWORDS", "ROUTINES"}));
  EXPECT_EQ(s.current, 2);
  EXPECT_EQ(title(), "JIX Help  [Topic:  ROUTINES]");
  const auto f = facts();
  EXPECT_EQ(f.topics, s.topics);
  EXPECT_EQ(f.checked, 2);
  // Version 1: names are the first 15 columns, blanks included.
  EXPECT_EQ(f.rows,
            (std::vector<std::string>{"PRINT          ", "WIDGET_BASE    ", "WIDGET_CONTROL ", "SHORT          "}));
  EXPECT_EQ(f.text, "");
}

TEST_F(OnlineHelp, WordsPickTheTopicAndTheSubtopicIgnoringCase) {
  JIX_TEST_IN_OWN_PROCESS();
  run("widget_olh, 'routines widget_c'");
  EXPECT_EQ(facts().text, "Changes widgets.\nSecond line.\n");
  run("widget_olh, 'plot'");
  EXPECT_EQ(jix::olh_state().current, 1);
  EXPECT_EQ(title(), "JIX Help  [Topic:  PLOT KEYWORDS]");
  EXPECT_EQ(facts().rows, (std::vector<std::string>{"COLOR", "THICK"}));
  // An unknown word keeps the current topic.
  run("widget_olh, 'nosuchtopic'");
  EXPECT_EQ(jix::olh_state().current, 1);
  run("widget_olh, 'PLOT th'");
  EXPECT_EQ(facts().text, "The thickness.\n");
  // The same subtopic again reads nothing.
  const long reads = jix::olh_state().reads;
  JIX_WidgetOlhShowTopic(1);
  EXPECT_EQ(jix::olh_state().reads, reads);
  JIX_WidgetOlhShowTopic(0);
  EXPECT_EQ(jix::olh_state().reads, reads + 1);
  EXPECT_EQ(facts().text, "The colour.\n");
  // Not a string: refused.
  EXPECT_EQ(code_of("widget_olh, 5"), JIX_M_REQSTR);
  EXPECT_EQ(code_of("widget_olh, ['a', 'b']"), JIX_M_NOTSCALAR);
}

TEST_F(OnlineHelp, VersionOneOffsetsStartAtColumnSixteen) {
  JIX_TEST_IN_OWN_PROCESS();
  // A short line gives offset 0; a long name is cut at 15 columns and the
  // number after it is the offset.
  write("odd.help",
        "2\nTINY\nA_VERY_LONG_NAME_INDEED" + std::string("") + "\n" + "head\nfirst text\n;-\nhead\nsecond\n;-\n");
  run("widget_olh, 'odd'");
  const jix::OlhState s = jix::olh_state();
  ASSERT_EQ(s.subtopics.size(), 2u);
  EXPECT_EQ(s.subtopics[0], "TINY");
  EXPECT_EQ(s.subtopics[1], "A_VERY_LONG_NAM");
  JIX_WidgetOlhShowTopic(0);
  EXPECT_EQ(facts().text, "first text\n");
}

TEST_F(OnlineHelp, ShortNameLengthsAndEmptyTopicsAreSafe) {
  JIX_TEST_IN_OWN_PROCESS();
  // The names-length line says 3 where the names take 25: every name whole.
  write("short.help", topic_file(2, {{"ALPHA_LONG_NAME", "a\n"}, {"BETA_NAME", "b\n"}}, 3));
  run("widget_olh, 'short'");
  EXPECT_EQ(facts().rows, (std::vector<std::string>{"ALPHA_LONG_NAME", "BETA_NAME"}));
  run("widget_olh, 'short beta'");
  EXPECT_EQ(facts().text, "b\n");
  // A topic without subtopics shows an empty list, not the one before.
  run("widget_olh, 'empty'");
  EXPECT_TRUE(facts().rows.empty());
  EXPECT_EQ(title(), "JIX Help  [Topic:  EMPTY]");
}

TEST_F(OnlineHelp, TheWindowsMenuListAndCloseBoxDriveOnlineHelp) {
  JIX_TEST_IN_OWN_PROCESS();
  run("widget_olh");
  const ws::WindowId w = jix::olh_window();
  ASSERT_NE(w, 0u);
  // The introduction: 31 lines.
  ws::Message m;
  m.kind = ws::MsgKind::kMenuCommand;
  m.command = ws::kHelpIntro;
  jix::OlhWindowWndProc(w, m);
  const std::string intro = facts().text;
  EXPECT_EQ(std::count(intro.begin(), intro.end(), '\n'), 31);
  EXPECT_EQ(intro.rfind("            This is Online Help, invoked via the ? command or JIX menu.\n", 0), 0u);
  // A row picked in the list.
  ws::Message sel;
  sel.kind = ws::MsgKind::kSelChange;
  sel.index = 0;
  jix::OlhWindowWndProc(w, sel);
  EXPECT_EQ(facts().text, "Prints values.\n");
  // A topic from the menu; the one marked already does nothing.
  m.command = ws::kHelpTopicBase + 1;
  jix::OlhWindowWndProc(w, m);
  EXPECT_EQ(facts().checked, 1);
  EXPECT_EQ(title(), "JIX Help  [Topic:  PLOT KEYWORDS]");
  // Resizing places the list and the text.
  ws::headless::user_resize(w, 315, 210);
  EXPECT_EQ(facts().list.x, 5);
  EXPECT_EQ(facts().list.width, 100);
  EXPECT_EQ(facts().list.height, 200);
  EXPECT_EQ(facts().text_area.x, 110);
  EXPECT_EQ(facts().text_area.width, 200);
  // A second WIDGET_OLH raises the same window.
  run("widget_olh");
  EXPECT_EQ(jix::olh_window(), w);
  // Quit closes it; the next WIDGET_OLH makes a new one and shows the
  // subtopic shown last again.
  m.command = ws::kHelpQuit;
  jix::OlhWindowWndProc(w, m);
  EXPECT_EQ(jix::olh_window(), 0u);
  EXPECT_FALSE(ws::window_exists(w));
  EXPECT_TRUE(jix::olh_state().subtopics.empty());
  run("widget_olh, 'routines print'");
  ASSERT_NE(jix::olh_window(), 0u);
  EXPECT_EQ(facts().text, "Prints values.\n");
  // A topic file that cannot be opened closes online help.
  fs::remove(dir_ + "/plot_keywords.help");
  m.command = ws::kHelpTopicBase + 1;
  jix::OlhWindowWndProc(jix::olh_window(), m);
  EXPECT_TRUE(jix::olh_state().subtopics.empty());
}

class OnlineHelpPath : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
  }
};

TEST_F(OnlineHelpPath, NoHelpDirectoryReportsNoFiles) {
  JIX_TEST_IN_OWN_PROCESS();
  run("!help_path = ''");
  EXPECT_EQ(code_of("widget_olh"), JIX_M_WIDGET_NOOLHFILES);
  EXPECT_EQ(jix::olh_window(), 0u);
  // Directories without topic files: nothing, silently.
  char tmpl[] = "/tmp/jix_olh_none_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  run((std::string("!help_path = '") + tmpl + "'").c_str());
  EXPECT_EQ(code_of("widget_olh"), 0);
  EXPECT_EQ(jix::olh_window(), 0u);
  fs::remove_all(tmpl);
}

// ---- Qt's offscreen platform ----------------------------------------------------

class OnlineHelpQt : public OnlineHelp {
 protected:
  void SetUp() override {
    unsetenv("JIX_WINDOW_SYSTEM");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    OnlineHelp::SetUp();
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
  }
};

QWidget *help_widget() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == "JIXOLHWindow") return w;
  return nullptr;
}

TEST_F(OnlineHelpQt, TheHelpWindowIsTitledAndPlacesItsParts) {
  JIX_TEST_IN_OWN_PROCESS();
  run("widget_olh, 'routines widget_c'");
  QWidget *w = help_widget();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle().toStdString(), "JIX Help  [Topic:  ROUTINES]");
  auto *bar = w->findChild<QMenuBar *>();
  auto *list = w->findChild<QListWidget *>();
  auto *text = w->findChild<QPlainTextEdit *>();
  ASSERT_TRUE(bar && list && text);
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_EQ(list->count(), 4);
  EXPECT_EQ(text->toPlainText().toStdString(), "Changes widgets.\nSecond line.\n");
  QStringList menus;
  for (QAction *a : bar->actions()) menus << a->text();
  EXPECT_EQ(menus.join(",").toStdString(), "&Quit,&Topics,&Help");
  ws::resize_client(jix::olh_window(), 315, 210);
  for (int i = 0; i < 5; ++i) ws::pump_messages();
  const int top = bar->height();
  EXPECT_EQ(list->geometry(), QRect(5, 5 + top, 100, 200));
  EXPECT_EQ(text->geometry(), QRect(110, 5 + top, 200, 200));
  // A row the user picks shows its text.
  list->setCurrentRow(1);
  for (int i = 0; i < 5; ++i) ws::pump_messages();
  EXPECT_EQ(text->toPlainText().toStdString(), "Makes a base.\n");
}

// The margins around the list and the text and the gap between them show
// the window colour of every top-level window.
TEST_F(OnlineHelpQt, TheMarginsAndTheGapShowTheWindowColour) {
  JIX_TEST_IN_OWN_PROCESS();
  run("widget_olh, 'routines widget_c'");
  QWidget *w = help_widget();
  ASSERT_NE(w, nullptr);
  ws::resize_client(jix::olh_window(), 315, 210);
  for (int i = 0; i < 5; ++i) ws::pump_messages();
  QApplication::processEvents();
  run("b = widget_base(xsize=40, ysize=40) & widget_control, b, /realize");
  QWidget *base = ws::qt_widget(JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, b")))->top_window);
  ASSERT_NE(base, nullptr);
  const QColor face(base->grab().toImage().pixel(20, 20));
  const int top = w->findChild<QMenuBar *>()->height();
  const QImage image = w->grab().toImage();
  struct Place {
    const char *where;
    int x, y;
  };
  const Place places[] = {{"left margin", 2, top + 100},
                          {"top margin", 150, top + 2},
                          {"gap", 107, top + 100},
                          {"right margin", 312, top + 100},
                          {"bottom margin", 150, top + 207}};
  for (const Place &p : places)
    EXPECT_EQ(QColor(image.pixel(p.x, p.y)).name().toStdString(), face.name().toStdString()) << p.where;
  run("widget_control, b, /destroy");
}

}  // namespace
