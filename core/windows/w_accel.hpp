// The accelerator table of a top-level base: the key and modifier word of
// every button accelerator in force, with the button's ID, as the window
// system's key handling applies it; buttons are entered when the base is
// realized and taken out and put back while a widget that ignores them has
// the keyboard focus. The widget with the keyboard focus, as the window
// procedures report it. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "jix_export.h"

// Adds (1) or removes (0) a button's accelerator in its top-level base's
// table; nothing for a button without one.
void JIX_WinButtonAccelerator(WIDGET_REC *button, int add);
// Enters the accelerators of every sensitive button of a realized tree.
void JIX_WinAccelTableBuild(WIDGET_REC *tlb);
void JIX_WinAccelTableFree(WIDGET_REC *tlb);
// The button whose accelerator a key press names in the base's table, or
// null.
WIDGET_REC *JIX_WinAccelFindButton(WIDGET_REC *tlb, unsigned modifiers, int key);
// A widget gained or lost the keyboard focus: its ignored accelerators are
// suspended or given back.
void JIX_WinWidgetFocusChanged(WIDGET_REC *w, int gained);
int JIX_WinWidgetHasFocus(WIDGET_REC *w);
// A record is released: it holds the focus no longer, and a button leaves
// its table and any suspended list.
void JIX_WinAccelRecordFreed(WIDGET_REC *w);

namespace jix {

struct AccelEntry {
  uint16_t modifiers;
  UCHAR key;
  JIX_ULONG button;
  bool operator==(const AccelEntry &) const = default;
};
// The entries of a base's table in the order they were entered.
std::vector<AccelEntry> accel_table_entries(const WIDGET_REC *tlb);

}  // namespace jix
