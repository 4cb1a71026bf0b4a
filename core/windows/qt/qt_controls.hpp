// The Qt side of the widget windows' procedures: a Qt control made for a
// widget window is attached to that window's procedure, and its input
// events (taken by an event filter before the control acts) and its signals
// become the native-window layer's messages, delivered through the layer's
// catch point. Qt types inside.
#pragma once

#include <Qt>

#include "windows/winsys.hpp"

class QWidget;

namespace jix::winsys {

// Attaches the control: mouse presses, releases, double clicks and moves,
// keys, focus, the pointer's entering and leaving, and by its class:
// QAbstractButton clicked → kClick; QScrollBar actions → kScroll (the drag
// as thumb tracking, its end as thumb position and end of scroll); QComboBox
// activated → kSelChange, its pop-up shown and hidden → kDropDown and
// kCloseUp; QListWidget's current row → kSelChange. The attachment goes
// with the control.
void qt_attach_control(QWidget *control, WindowId window, WindowProc proc);

// The layer's key-state bits, button number and virtual-key code of Qt's.
unsigned qt_key_state(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
int qt_button(Qt::MouseButton button);
int qt_virtual_key(int key);

}  // namespace jix::winsys
