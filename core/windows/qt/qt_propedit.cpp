// Texts the property sheet's editors draw into their pictures (sample names
// and thickness numbers), drawn by Qt's painter without antialiasing.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_font.hpp"

namespace jix::winsys {

bool QtBackend::draw_text(std::uint32_t *pixels, int width, int height, int x, int y, const std::string &text,
                          std::uint32_t rgb, const FontSpec *font) {
  if (!qt_application() || !pixels || width <= 0 || height <= 0) return false;
  QImage image(reinterpret_cast<uchar *>(pixels), width, height, width * 4, QImage::Format_RGB32);
  QPainter painter(&image);
  QFont f = font ? qt_font(*font) : QApplication::font();
  f.setStyleStrategy(QFont::NoAntialias);
  painter.setFont(f);
  painter.setPen(QColor::fromRgb(static_cast<QRgb>(rgb)));
  const QFontMetrics fm(f);
  painter.drawText(x, y + fm.ascent(), QString::fromUtf8(text.c_str()));
  return true;
}

}  // namespace jix::winsys
