// Accelerators of button widgets: every top-level base keeps one table of
// the accelerators of its buttons (a key code with its modifier bits and a
// 16-bit command identifier), entered when a button is realized or its base
// mapped and taken out when the base is unmapped or the button freed. A menu
// item's command is its own identifier (from kFirstMenuCommand on); any
// other button gets one from 1 to 1273 that the base's identifier map leads
// back to the button's window. Key messages of the base's windows are
// translated through the table before their window procedure sees them: an
// accelerator of a menu item chooses the item, any other clicks its button.
// The table also loses its Escape entry while a tree drag runs, and the
// accelerators a focused widget ignores are suspended while it has the
// keyboard focus. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

// Modifier bits of a table entry.
constexpr uint8_t kAccelVirtKey = 0x01, kAccelFShift = 0x04, kAccelFControl = 0x08, kAccelFAlt = 0x10;
// The identifiers the map hands out: 1 .. kAccelLastId.
constexpr int kAccelLastId = 1273;

// "text\t" then "Ctrl+", "Shift+", "Alt+" as the button's accelerator has
// them and the key's name (the key itself when it has none), cut to size;
// the buffer.
char *JIX_WinAccelMenuText(WIDGET_REC *button, const char *text, char *buffer, int size);
// The menu text (when text and buffer are given and size is above 0), and
// the accelerator registered under the menu item's command identifier.
char *JIX_WinAccelMenuItem(WIDGET_REC *button, const char *text, char *buffer, int size);
// Adds the entry of the button's accelerator with the command (0: a new
// identifier mapped to the button's window) to its base's table; nothing for
// a suspended accelerator, an unmapped button asking for a new identifier,
// one registered already, or when every identifier is in use.
void JIX_WinAccelRegister(WIDGET_REC *button, unsigned modifiers, int key, int command);
// Removes it (0 or less: the command of the button's window, whose
// identifier is then free again).
void JIX_WinAccelUnregister(WIDGET_REC *button, int command);
// Adds (1) or removes (0) a button's accelerator in its top-level base's
// table: a menu item under its command, another button under an identifier
// of its window. Nothing for a button without one.
void JIX_WinButtonAccelerator(WIDGET_REC *button, int add);
// 0 without a table. A command of 0 or less: whether the button's window
// has an identifier; else whether an entry has that command.
int JIX_WinAccelHasCommand(WIDGET_REC *button, int command);
// The identifier the base's map gives the button's window, or 0.
int JIX_WinAccelIdOfWindow(WIDGET_REC *button);
// A free identifier mapped to the window, or -1 when none is free.
int JIX_WinAccelNewId(WIDGET_REC *base, jix::winsys::WindowId window);
// The window the identifier is mapped to, or 0.
jix::winsys::WindowId JIX_WinAccelFindWindow(WIDGET_REC *base, int id);
// Frees the base's table and identifier map.
void JIX_WinAccelTableFree(WIDGET_REC *base);
// Takes the first entry of key and modifier bits out of the table of the
// widget's base into the one saved entry (remove nonzero), or puts the saved
// entry back (remove 0; nothing when none is saved).
void JIX_WinAccelTableUpdate(WIDGET_REC *w, unsigned fvirt, int key, int remove);
// The widget of the window or of its nearest parent window that has one.
WIDGET_REC *JIX_WinWidgetFromWindowOrParent(jix::winsys::WindowId window);
// A widget's window got (kFocusIn) or lost the keyboard focus: the
// accelerators that the widget (null: the window's) ignores are suspended or
// given back.
void JIX_WinWidgetFocusChanged(WIDGET_REC *w, jix::winsys::WindowId window, const jix::winsys::Message &message);
// The same with the widget known: gained nonzero for the focus coming in.
void JIX_WinWidgetFocusChanged(WIDGET_REC *w, int gained);
int JIX_WinWidgetHasFocus(WIDGET_REC *w);

// Enters the accelerators of every sensitive button of a realized tree.
void JIX_WinAccelTableBuild(WIDGET_REC *tlb);
// The button whose accelerator a key (modifier bits 1 Alt, 2 Ctrl, 4 Shift)
// names in the base's table, or null.
WIDGET_REC *JIX_WinAccelFindButton(WIDGET_REC *tlb, unsigned modifiers, int key);
// A record is released: it holds the focus no longer, and a button leaves
// its table and any suspended list.
void JIX_WinAccelRecordFreed(WIDGET_REC *w);

namespace jix {

struct AccelEntry {
  uint16_t modifiers;  // 1 Alt, 2 Ctrl, 4 Shift
  UCHAR key;
  JIX_ULONG button;
  bool operator==(const AccelEntry &) const = default;
};
// The entries of a base's table in table order.
std::vector<AccelEntry> accel_table_entries(const WIDGET_REC *tlb);

// One entry as the table holds it.
struct AccelTableEntry {
  uint8_t fvirt;
  uint16_t key;
  uint16_t command;
  bool operator==(const AccelTableEntry &) const = default;
};
std::vector<AccelTableEntry> accel_table_native(const WIDGET_REC *tlb);

}  // namespace jix
