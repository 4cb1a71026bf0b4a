// The Qt side of the widget windows' procedures: a Qt control made for a
// widget window is attached to that window's procedure, and its input
// events (taken by an event filter before the control acts) and its signals
// become the native-window layer's messages, delivered through the layer's
// catch point. Qt types inside.
#pragma once

#include <Qt>

#include "windows/layer/winsys.hpp"

class QKeyEvent;
class QWidget;

namespace jix::winsys {

// Attaches the control: mouse presses, releases, double clicks and moves,
// keys, focus, the pointer's entering and leaving, and by its class:
// QAbstractButton clicked → kClick; QScrollBar actions → kScroll (the drag
// as thumb tracking, its end as thumb position and end of scroll); QComboBox
// activated → kSelChange (code 0), the items passed over in its open list →
// kSelChange (code 1), its pop-up shown and hidden → kDropDown and
// kCloseUp; QListWidget's current row → kSelChange. An edit field
// (QLineEdit, QPlainTextEdit, a combo box's) also gives kChar after each
// key press: the characters typed, Return, Backspace and Tab as 13, 8 and
// 9, select all, copy, paste and cut as 1, 3, 22 (the clipboard's text in
// the message's text) and 24. A scroll area's viewport gives its mouse
// input as the control's. Input the procedure answers 0 to never reaches
// the control. The attachment goes with the control.
void qt_attach_control(QWidget *control, WindowId window, WindowProc proc);

// The layer's key message (kKeyDown or kKeyUp) of a Qt key press or release.
Message qt_key_message(const QKeyEvent *event);
// The layer's key-state bits, button number and virtual-key code of Qt's.
unsigned qt_key_state(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
int qt_button(Qt::MouseButton button);
int qt_virtual_key(int key);

}  // namespace jix::winsys
