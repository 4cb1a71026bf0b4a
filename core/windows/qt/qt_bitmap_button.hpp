// The painter of bitmap buttons: the frame of the button's state drawn by
// the style (a tool button's in a toolbar base), then its bitmap with the
// bitmap's transparency. Qt types inside.
#pragma once

#include <QAbstractButton>
#include <QRect>

#include "windows/controls/wid_w_button.hpp"

class QPainter;
class QStyle;

// Draws the bitmap at (x, y), width × height of it: a 32-bit bitmap blended
// by its own alpha; else with mask the colour of its pixel (0, 0) left out
// everywhere; else copied.
void DrawButtonBitmap(const WIDGET_BITMAP *bitmap, bool mask, QPainter &painter, int x, int y, int width,
                      int height);
// Paints the face into rect. The frame: none for a FLAT button until it is
// hot or pressed; a tool button's raised or sunken panel in a toolbar base,
// else a push button's, from the style. The bitmap: the insensitive one of
// a disabled button (without one, the normal one greyed by inverting its
// area and inverting it again with dark grey), else the normal one, with
// the MASK rule; centred in a toolbar base, else 2 pixels from the left
// (alignment 1) or right (3) edge or centred, moved 1 pixel right and down
// while a framed button is pressed.
void DrawThemedBitmapButton(QPainter &painter, const QStyle *style, const QRect &rect, const BitmapButtonFace &face);

// The control of a bitmap button (ControlKind::kBitmapButton): a push button
// whose face is the painter's above, from the face the layer gave it, the
// pointer over it, held down or a toggle's set look, and disabled.
class BitmapButtonControl final : public QAbstractButton {
 public:
  explicit BitmapButtonControl(QWidget *parent);
  void set_face(const jix::winsys::ButtonFace &face);
  // A toggle shows pressed while it is set.
  void set_on(bool on);

 protected:
  void paintEvent(QPaintEvent *event) override;
  bool event(QEvent *event) override;

 private:
  jix::winsys::ButtonFace face_;
  bool on_ = false;
};
