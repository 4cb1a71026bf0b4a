// The painter of bitmap buttons (qt_bitmap_button.hpp).
#include "windows/qt/qt_bitmap_button.hpp"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>

#include <algorithm>

namespace {

// The bitmap as an image Qt draws: its own alpha for 32 bits a pixel, the
// pixels of the top-left colour transparent with mask, else opaque.
QImage bitmap_image(const WIDGET_BITMAP *b, bool mask) {
  // The caller has already turned away a null bitmap, null pixels and sizes of 0 or less, and the
  // read of pixels[0] just below depends on that.
  QImage image(b->width, b->height, QImage::Format_ARGB32);
  // Only the low 24 bits take part in the comparison, so whatever a pixel carries in its top byte
  // cannot stop it from matching the key.
  const std::uint32_t key = b->pixels[0] & 0xFFFFFF;
  for (int y = 0; y < b->height; ++y) {
    auto *row = reinterpret_cast<std::uint32_t *>(image.scanLine(y));
    for (int x = 0; x < b->width; ++x) {
      // Widened before the multiplication, so the offset of a large bitmap is not computed in int.
      const std::uint32_t p = b->pixels[static_cast<std::size_t>(y) * b->width + x];
      if (b->bits == 32)
        row[x] = p;
      else if (mask && (p & 0xFFFFFF) == key)
        row[x] = 0;
      else
        row[x] = 0xFF000000u | (p & 0xFFFFFF);
    }
  }
  return image;
}

// The dark grey of the stock brush the greying inverts with.
constexpr QRgb kDarkGrey = 0x404040;

}  // namespace

void DrawButtonBitmap(const WIDGET_BITMAP *bitmap, bool mask, QPainter &painter, int x, int y, int width,
                      int height) {
  if (!bitmap || !bitmap->pixels || bitmap->width <= 0 || bitmap->height <= 0) return;
  // The last rectangle selects the part of the image to draw; the target is a point, so the bitmap
  // is never stretched to width and height.
  painter.drawImage(QPoint(x, y), bitmap_image(bitmap, mask && bitmap->bits != 32), QRect(0, 0, width, height));
}

void DrawThemedBitmapButton(QPainter &painter, const QStyle *style, const QRect &rect,
                            const BitmapButtonFace &face) {
  const bool framed = !face.flat || face.hot || face.pressed;
  if (framed && style) {
    if (face.toolbar) {
      QStyleOptionToolButton o;
      o.rect = rect;
      o.state = QStyle::State_AutoRaise | (face.pressed ? QStyle::State_Sunken : QStyle::State_Raised);
      if (!face.disabled) o.state |= QStyle::State_Enabled;
      if (face.hot) o.state |= QStyle::State_MouseOver;
      style->drawPrimitive(QStyle::PE_PanelButtonTool, &o, &painter);
    } else {
      QStyleOptionButton o;
      o.rect = rect;
      o.state = face.pressed ? QStyle::State_Sunken | QStyle::State_On : QStyle::State_Raised;
      if (!face.disabled) o.state |= QStyle::State_Enabled;
      if (face.hot) o.state |= QStyle::State_MouseOver;
      style->drawPrimitive(QStyle::PE_PanelButtonCommand, &o, &painter);
    }
  } else if (framed) {
    // Without a style: a raised or sunken edge of light and dark lines.
    const QColor light(0xFF, 0xFF, 0xFF), dark(0x40, 0x40, 0x40);
    // The dark and light pens swap for a pressed button. The bottom and right lines come second
    // and so own the two corners they share with the first pair.
    painter.setPen(face.pressed ? dark : light);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(face.pressed ? light : dark);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
  }
  // A disabled button with its own insensitive bitmap is drawn from that and skips the greying at
  // the end.
  const WIDGET_BITMAP *b = face.disabled && face.insensitive ? face.insensitive : face.bitmap;
  if (!b) return;
  int x, y;
  if (face.toolbar) {
    x = (rect.width() - b->width) / 2;
    y = (rect.height() - b->height) / 2;
  } else {
    // The centring puts an odd leftover pixel on the left: a 16-pixel bitmap goes to 42 in a width
    // of 100 and to 43 in 101, where plain halving gives 42.
    x = face.alignment == 1   ? 2
        : face.alignment == 3 ? rect.width() - b->width - 2
                              : (rect.width() - b->width + 3) / 2 - 1;
    y = (rect.height() - b->height) / 2;
    if (face.pressed && !face.flat && !face.disabled) ++x, ++y;
  }
  // Up to here the position was relative to the rectangle; the painter needs it in its own
  // coordinates.
  x += rect.x();
  y += rect.y();
  DrawButtonBitmap(b, face.mask, painter, x, y, b->width, b->height);
  if (face.disabled && !face.insensitive) {
    // Greyed in place: inverted, then inverted with dark grey.
    painter.save();
    // Both fills work on what is already painted, so the background showing through transparent
    // pixels changes too. A black channel goes 0x00, 0xFF, 0xBF and a white one 0xFF, 0x00, 0x40.
    const QRect area(x, y, b->width, b->height);
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.fillRect(area, Qt::black);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // QColor::fromRgb ignores the alpha bits and gives an opaque colour, so the zero top byte of
    // the constant does not matter.
    painter.fillRect(area, QColor::fromRgb(kDarkGrey));
    painter.restore();
  }
}

// WA_Hover makes Qt send the HoverEnter and HoverLeave events that event() repaints on.
BitmapButtonControl::BitmapButtonControl(QWidget *parent) : QAbstractButton(parent) { setAttribute(Qt::WA_Hover); }

void BitmapButtonControl::set_face(const jix::winsys::ButtonFace &face) {
  face_ = face;
  update();
}

void BitmapButtonControl::set_on(bool on) {
  if (on_ == on) return;
  on_ = on;
  update();
}

bool BitmapButtonControl::event(QEvent *event) {
  // The frame follows the pointer (a flat button shows one only then).
  if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) update();
  return QAbstractButton::event(event);
}

void BitmapButtonControl::paintEvent(QPaintEvent *) {
  // Negative sizes count as 0 here; cast directly they would become huge unsigned numbers.
  const std::size_t n = static_cast<std::size_t>(std::max(face_.width, 0)) *
                        static_cast<std::size_t>(std::max(face_.height, 0));
  // Both structures only point into the vectors of face_, and they must live until the painter
  // call at the end returns.
  WIDGET_BITMAP picture{face_.width, face_.height, face_.bits, 0, face_.picture.data()};
  WIDGET_BITMAP insensitive{face_.width, face_.height, face_.bits, 0, face_.insensitive.data()};
  BitmapButtonFace f;
  // A buffer with fewer than width × height pixels is passed as null, so the painter never reads
  // past its end. Without a usable insensitive bitmap a disabled button gets the greyed normal
  // one.
  f.bitmap = n > 0 && face_.picture.size() >= n ? &picture : nullptr;
  f.insensitive = n > 0 && face_.insensitive.size() >= n ? &insensitive : nullptr;
  f.alignment = face_.alignment;
  f.flat = face_.flat;
  f.mask = face_.mask;
  f.toolbar = face_.toolbar;
  f.hot = underMouse();
  f.pressed = isDown() || on_;
  f.disabled = !isEnabled();
  QPainter painter(this);
  DrawThemedBitmapButton(painter, style(), rect(), f);
}
