// The disc menu's window (frmSplash): a fixed dialog of the design's size,
// centred on the screen, its colour and picture behind up to four buttons
// placed by the layout table; button 0 is the default (Enter presses it).
// A click runs its button's action; closing the window ends the menu.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <array>
#include <functional>

#include "menu_settings.hpp"

namespace autorun {

// Twips to pixels of the form.
int Pixels(int twips);

class MenuWindow : public QDialog {
 public:
  // clicked: called with the action of the button clicked.
  MenuWindow(const MenuPlan &plan, std::function<void(const std::string &)> clicked);
  QPushButton *Button(int index) const { return buttons_[static_cast<size_t>(index)]; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  std::array<QPushButton *, kButtonCount> buttons_{};
  std::array<std::string, kButtonCount> actions_;
  QColor color_;
  QImage picture_;
};

}  // namespace autorun
