// The print progress dialog on Qt, and the capture of what a window shows
// (QWidget::grab). The dialog: a QProgressDialog filling a top-level
// window of the layer (a busy bar, the text lines, a "Cancel" button that is
// also the default one). Cancel, Enter and Escape deliver kClick to the
// window's procedure through the layer's catch point.
#include <QImage>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringList>

#include "windows/qt/qt_backend.hpp"

namespace jix::winsys {

bool QtBackend::print_dialog_build(WindowId id, const std::string &caption, const std::vector<std::string> &lines) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w || w->parentWidget() ||
      w->findChild<QProgressDialog *>(QStringLiteral("JIXPrintProgress"), Qt::FindDirectChildrenOnly))
    return false;
  w->setWindowTitle(QString::fromStdString(caption));
  QStringList text;
  for (const std::string &l : lines) text << QString::fromStdString(l);
  auto *dialog = new QProgressDialog(w, Qt::Widget);
  dialog->setObjectName(QStringLiteral("JIXPrintProgress"));
  dialog->setLabelText(text.join(QLatin1Char('\n')));
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  cancel->setObjectName(QStringLiteral("JIXPrintCancel"));
  cancel->setDefault(true);
  dialog->setCancelButton(cancel);
  dialog->setRange(0, 0);
  dialog->setMinimumDuration(0);
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  auto pressed = [this, id] {
    JIXL1GraphicWindow *holder = widget(id);
    if (!holder || !holder->proc()) return;
    Message m;
    m.kind = MsgKind::kClick;
    m.window = id;
    m.time = tick_count();
    send(holder->proc(), id, m);
  };
  QObject::connect(dialog, &QProgressDialog::canceled, dialog, pressed);
  QObject::connect(dialog, &QDialog::rejected, dialog, pressed);
  const QSize hint = dialog->sizeHint();
  w->resize(std::max(w->width(), hint.width()), std::max(w->height(), hint.height()));
  dialog->setGeometry(0, 0, w->width(), w->height());
  dialog->show();
  cancel->setFocus();
  return true;
}

bool QtBackend::capture_window(WindowId id, std::vector<std::uint32_t> *pixels, int *width, int *height) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w) return false;
  const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  *width = image.width();
  *height = image.height();
  pixels->assign(static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()), 0);
  for (int y = 0; y < image.height(); ++y) {
    const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      (*pixels)[static_cast<size_t>(y) * static_cast<size_t>(image.width()) + static_cast<size_t>(x)] = row[x] &
                                                                                                        0xFFFFFFu;
  }
  return true;
}

}  // namespace jix::winsys
