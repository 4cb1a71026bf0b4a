// Fonts of the widgets on Qt (qt_font.hpp) and the back end's text and
// style metrics.
#include "windows/qt/qt_font.hpp"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QPalette>
#include <QMenuBar>
#include <QStyle>
#include <QStringList>

#include <cmath>
#include <cstdlib>

#include "windows/qt/qt_backend.hpp"

namespace jix::winsys {

namespace {

// kAny shares the final return with values outside the enumerators. The hint matters to Qt's font
// matching when the requested face isn't available.
QFont::StyleHint style_hint(FontHint hint) {
  switch (hint) {
    case FontHint::kSerif: return QFont::Serif;
    case FontHint::kSansSerif: return QFont::SansSerif;
    case FontHint::kTypeWriter: return QFont::TypeWriter;
    case FontHint::kCursive: return QFont::Cursive;
    case FontHint::kDecorative: return QFont::Decorative;
    case FontHint::kMonospace: return QFont::Monospace;
    case FontHint::kAny: break;
  }
  return QFont::AnyStyle;
}

}  // namespace

// Starts from the application's font, so an empty face, a weight out of range or a height of 0
// keeps that font's value. Italic, underline and strikeout are always overwritten.
QFont qt_font(const FontSpec &spec) {
  QFont font = QApplication::font();
  if (!spec.face.empty()) font.setFamilies({QString::fromUtf8(spec.face.c_str())});
  font.setStyleHint(style_hint(spec.hint));
  // Qt's weights use the same scale (400 normal, 700 bold), so the number is cast as it is. A
  // weight of 0 fails the test and leaves the application font's weight.
  if (spec.weight >= 100 && spec.weight <= 900) font.setWeight(static_cast<QFont::Weight>(spec.weight));
  font.setItalic(spec.italic);
  font.setUnderline(spec.underline);
  font.setStrikeOut(spec.strikeout);
  if (spec.height != 0) {
    // Both signs first set the absolute value as the pixel size. For a negative height that is the
    // result: -12 gives 12 pixels.
    const int asked = std::abs(spec.height);
    font.setPixelSize(asked);
    if (spec.height > 0) {
      // A cell height: the pixel size that makes ascent plus descent match.
      const int cell = QFontMetrics(font).height();
      // One proportional step: if 16 is asked for and the 16-pixel font measures 19, the new size
      // is 16 * 16 / 19 = 13.47, rounded to 13. Rounding means that the cell can still miss the
      // request by a little. The cast makes the product a double, so it can't overflow int, and
      // max keeps the size at 1 or more, as setPixelSize requires.
      if (cell > 0 && cell != asked)
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(static_cast<double>(asked) * asked / cell))));
    }
  }
  return font;
}

// A null spec measures the application's font. *m is filled whenever the result is true, but
// *width and *height only when text is given, so a caller passing null text can leave them out.
bool QtBackend::text_metrics(const FontSpec *spec, const char *text, TextMetrics *m, int *width, int *height) {
  if (!qt_application()) return false;
  const QFontMetrics fm(spec ? qt_font(*spec) : QApplication::font());
  *m = TextMetrics{fm.height(), fm.averageCharWidth(), fm.leading(), fm.ascent(), fm.descent()};
  if (text) {
    const QString s = QString::fromLatin1(text);
    *width = fm.horizontalAdvance(s);
    *height = fm.height();
  }
  return true;
}

// Pixels from the current style, or 0 when there is no application object, no style or an unknown
// metric. The early return also has to precede the QMenuBar below, since a widget can't be made
// without a QApplication.
int QtBackend::style_metric(StyleMetric which) {
  if (!qt_application()) return 0;
  QStyle *style = QApplication::style();
  if (!style) return 0;
  switch (which) {
    case StyleMetric::kFrameWidth: return style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    case StyleMetric::kScrollBarExtent: return style->pixelMetric(QStyle::PM_ScrollBarExtent);
    case StyleMetric::kMenuBarHeight: {
      // The height of a bar holding one item in the application's font.
      QMenuBar bar;
      // An empty bar wouldn't account for an item's height, so one entry is added before asking.
      // The bar is never shown and goes at the end of the block.
      bar.addAction(QStringLiteral("M"));
      return bar.sizeHint().height();
    }
    case StyleMetric::kIndicatorWidth: return style->pixelMetric(QStyle::PM_IndicatorWidth);
    case StyleMetric::kExclusiveIndicatorWidth: return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth);
    case StyleMetric::kLargeIconSize: return style->pixelMetric(QStyle::PM_LargeIconSize);
    case StyleMetric::kSmallIconSize: return style->pixelMetric(QStyle::PM_SmallIconSize);
  }
  return 0;
}

// Measures with a temporary box that is never shown. Font, editability and items all affect the
// size hint, so they are set before it is read.
int QtBackend::drop_list_width(const FontSpec *spec, const std::vector<std::string> &items, bool editable) {
  if (!qt_application()) return 0;
  // The box a droplist shows, asked for the size that takes in its widest
  // item: the style adds its frame, margins and arrow.
  QComboBox box;
  if (spec) box.setFont(qt_font(*spec));
  box.setEditable(editable);
  // Qt's default policy is tied to the first showing; this one makes the hint follow the contents.
  box.setSizeAdjustPolicy(QComboBox::AdjustToContents);
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(items.size()));
  for (const std::string &item : items) texts.append(QString::fromUtf8(item.c_str()));
  box.addItems(texts);
  return box.sizeHint().width();
}

// Each colour is a role and a group of the palette. The group stays Active except for disabled
// text and the two inactive highlights, which reuse an ordinary role in another group.
std::uint32_t QtBackend::system_colour(SystemColour which) {
  if (!qt_application()) return fixed_system_colour(which);
  const QPalette palette = QApplication::palette();
  QPalette::ColorRole role = QPalette::Window;
  QPalette::ColorGroup group = QPalette::Active;
  switch (which) {
    case SystemColour::kWindow: role = QPalette::Base; break;
    case SystemColour::kButtonFace: role = QPalette::Button; break;
    case SystemColour::kButtonShadow: role = QPalette::Dark; break;
    case SystemColour::kButtonHighlight: role = QPalette::Light; break;
    case SystemColour::kButtonLight: role = QPalette::Midlight; break;
    case SystemColour::kShadow: role = QPalette::Shadow; break;
    case SystemColour::kWindowBackground: role = QPalette::Window; break;
    case SystemColour::kWindowText: role = QPalette::WindowText; break;
    case SystemColour::kText: role = QPalette::Text; break;
    case SystemColour::kButtonText: role = QPalette::ButtonText; break;
    case SystemColour::kDisabledText:
      role = QPalette::Text;
      group = QPalette::Disabled;
      break;
    case SystemColour::kHighlight: role = QPalette::Highlight; break;
    case SystemColour::kHighlightedText: role = QPalette::HighlightedText; break;
    case SystemColour::kInactiveHighlight:
      role = QPalette::Highlight;
      group = QPalette::Inactive;
      break;
    case SystemColour::kInactiveHighlightedText:
      role = QPalette::HighlightedText;
      group = QPalette::Inactive;
      break;
    case SystemColour::kToolTipBase: role = QPalette::ToolTipBase; break;
    case SystemColour::kToolTipText: role = QPalette::ToolTipText; break;
  }
  // rgb() is 0xAARRGGBB; the mask drops the alpha byte, so an opaque orange 0xFFFF8000 is returned
  // as 0xFF8000, with red in the high byte.
  return static_cast<std::uint32_t>(palette.color(group, role).rgb()) & 0xFFFFFFu;
}

}  // namespace jix::winsys
