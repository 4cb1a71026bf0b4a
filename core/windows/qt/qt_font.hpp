// Fonts of the widgets on Qt: the QFont of a font specification and the
// metrics the layer reports through QFontMetrics.
#pragma once

#include <QFont>

#include "windows/layer/winsys.hpp"

namespace jix::winsys {

// The QFont of spec: the face, pixel size from the height (negative: the
// character height; positive: the cell height, which ascent plus descent
// then match), weight 100..900, italic, underline, strikeout, and the style
// hint for a face not installed. The application object must exist.
QFont qt_font(const FontSpec &spec);

}  // namespace jix::winsys
