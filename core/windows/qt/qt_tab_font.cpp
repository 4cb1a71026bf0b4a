// The toolkit's default font on Qt, as the widgets' font names report it.
#include <QApplication>
#include <QFontInfo>

#include "windows/qt/qt_backend.hpp"

namespace jix::winsys {

bool QtBackend::default_font(FontSpec *spec) {
  *spec = FontSpec{};
  if (!qt_application()) return false;
  const QFont font = QApplication::font();
  const QFontInfo info(font);
  spec->face = info.family().toStdString();
  spec->height = -info.pixelSize();
  spec->weight = static_cast<int>(info.weight());
  spec->italic = info.italic();
  return true;
}

}  // namespace jix::winsys
