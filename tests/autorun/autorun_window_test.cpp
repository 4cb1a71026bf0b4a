// The disc menu's window on Qt's offscreen platform: its size, the buttons
// placed by the layout table, Enter pressing button 0, and a click running
// its button's action through a recording launcher.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "menu_actions.hpp"
#include "menu_window.hpp"

namespace {

using namespace autorun;

// One application for the process, never destroyed: at exit Qt's own
// static objects may already be gone.
QApplication &app() {
  static int argc = 1;
  static char name[] = "pyxautorun";
  static char *argv[] = {name, nullptr};
  static QApplication &a = *std::make_unique<QApplication>(argc, argv).release();
  return a;
}

class Recording final : public Launcher {
 public:
  std::string Start(const std::vector<std::string> &words) override {
    started.push_back(words);
    return "";
  }
  std::vector<std::vector<std::string>> started;
};

MenuPlan two_buttons() {
  MenuPlan p;
  p.kind = MenuPlan::kShow;
  p.caption = "Install disc";
  p.color = 0x6B1F2F;
  p.buttons = {{"Second", "setup --second"}, {"Fourth", "readme \"the file\""}};
  return p;
}

TEST(MenuWindow, ButtonsArePlacedByTheLayoutTable) {
  app();
  std::vector<std::string> clicked;
  MenuWindow w(two_buttons(), [&](const std::string &a) { clicked.push_back(a); });
  w.show();
  EXPECT_EQ(w.size(), QSize(481, 335)) << "7215 x 5025 twips at 15 a pixel";
  EXPECT_EQ(w.windowTitle(), "Install disc");
  EXPECT_EQ(w.Button(0)->geometry(), QRect(16, 304, 193, 25)) << "left 240, width 2895";
  EXPECT_EQ(w.Button(1)->geometry(), QRect(272, 304, 193, 25)) << "left 4075, width 2895";
  EXPECT_EQ(w.Button(0)->text(), "Second");
  EXPECT_EQ(w.Button(1)->text(), "Fourth");
  EXPECT_FALSE(w.Button(2)->isVisible());
  EXPECT_FALSE(w.Button(3)->isVisible());
  EXPECT_TRUE(w.Button(0)->isDefault());
  // The colour number has red in its low byte.
  const QImage shot = w.grab().toImage();
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(0x2F, 0x1F, 0x6B));
}

TEST(MenuWindow, EnterPressesButtonZero) {
  app();
  std::vector<std::string> clicked;
  MenuWindow w(two_buttons(), [&](const std::string &a) { clicked.push_back(a); });
  w.show();
  w.activateWindow();
  QTest::keyClick(&w, Qt::Key_Return);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], "setup --second");
}

TEST(MenuWindow, AClickRunsItsButtonsAction) {
  app();
  Recording launcher;
  MenuWindow w(two_buttons(), [&](const std::string &a) { RunAction(a, launcher); });
  w.show();
  QTest::mouseClick(w.Button(1), Qt::LeftButton);
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_EQ(launcher.started[0], (std::vector<std::string>{"readme", "the file"}));
}

TEST(MenuWindow, OneButtonAndFour) {
  app();
  MenuPlan p = two_buttons();
  p.buttons.resize(1);
  MenuWindow one(p, [](const std::string &) {});
  EXPECT_EQ(one.Button(0)->geometry(), QRect(200, 304, 101, 25)) << "left 3000, width 1515";
  p.buttons.assign(4, {"x", "exit"});
  MenuWindow four(p, [](const std::string &) {});
  for (int i = 0; i < 4; i++) EXPECT_EQ(four.Button(i)->geometry().left(), Pixels(kDesignLeft[i]));
}

}  // namespace
