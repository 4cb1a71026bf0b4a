// The disc menu's window (see menu_window.hpp).
#include "menu_window.hpp"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <cmath>

namespace autorun {

int Pixels(int twips) { return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel)); }

MenuWindow::MenuWindow(const MenuPlan &plan, std::function<void(const std::string &)> clicked)
    : QDialog(nullptr,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QString::fromStdString(plan.caption));
  setFixedSize(Pixels(kFormWidth), Pixels(kFormHeight));
  // A colour number: red in the low byte, blue in the high one.
  color_ = QColor(static_cast<int>(plan.color & 0xFF), static_cast<int>((plan.color >> 8) & 0xFF),
                  static_cast<int>((plan.color >> 16) & 0xFF));
  if (!plan.picture.empty()) picture_ = QImageReader(QString::fromStdString(plan.picture)).read();
  const std::vector<ButtonPlace> places = LayoutFor(static_cast<int>(plan.buttons.size()));
  for (int i = 0; i < kButtonCount; i++) {
    auto *b = new QPushButton(QStringLiteral("Command1"), this);
    const ButtonPlace &p = places[static_cast<size_t>(i)];
    b->setGeometry(Pixels(p.visible ? p.left : kDesignLeft[i]), Pixels(kButtonTop), Pixels(p.width),
                   Pixels(kButtonHeight));
    if (i < static_cast<int>(plan.buttons.size())) {
      b->setText(QString::fromStdString(plan.buttons[static_cast<size_t>(i)].caption));
      actions_[static_cast<size_t>(i)] = plan.buttons[static_cast<size_t>(i)].action;
    }
    b->setVisible(p.visible);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, this,
                     [this, clicked, i] { clicked(actions_[static_cast<size_t>(i)]); });
    buttons_[static_cast<size_t>(i)] = b;
  }
  buttons_[0]->setDefault(true);
  if (QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

void MenuWindow::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), color_);
  if (!picture_.isNull()) p.drawImage(0, 0, picture_);
}

}  // namespace autorun
