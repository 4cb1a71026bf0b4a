// Accelerator tables of top-level bases and the keyboard-focus widget (see
// w_accel.hpp).
#include "windows/w_accel.hpp"

#include <algorithm>
#include <memory>

#include "widgets/widgets.hpp"
#include "widgets/widgets_accel.hpp"

namespace jix {
namespace {

using Table = std::vector<AccelEntry>;

// An ID instead of a pointer, so it cannot dangle; 0 means no widget has the focus.
JIX_ULONG g_focus = 0;

Table *table_of(const WIDGET_REC *tlb) { return static_cast<Table *>(tlb->native.base.accel_table); }

// Walks the whole subtree. Buttons whose accelerator is suspended stay out, and if the
// GetSensitive service is not set no button is entered.
void build(WIDGET_REC *w) {
  if (w->type == WIDGET_T_BUTTON && !w->area.button.suspend_mark && wsi().GetSensitive && wsi().GetSensitive(w))
    JIX_WinButtonAccelerator(w, 1);
  for (WIDGET_REC *c = w->child; c; c = c->sibling) build(c);
}

}  // namespace

std::vector<AccelEntry> accel_table_entries(const WIDGET_REC *tlb) {
  const Table *t = tlb && tlb->type == WIDGET_T_BASE ? table_of(tlb) : nullptr;
  return t ? *t : Table{};
}

}  // namespace jix

using namespace jix;

void JIX_WinButtonAccelerator(WIDGET_REC *button, int add) {
  const auto &n = button->native.button;
  WIDGET_REC *tlb = button->top;
  if (button->type != WIDGET_T_BUTTON || !n.accel_key || !tlb || tlb->type != WIDGET_T_BASE) return;
  const AccelEntry entry{n.accel_modifiers, n.accel_key, button->id};
  Table *t = table_of(tlb);
  if (add) {
    if (!t) {
      auto made = std::make_unique<Table>();
      t = made.get();
      // The base record owns the table through a plain pointer, so JIX_WinAccelTableFree must be
      // called to release it.
      tlb->native.base.accel_table = made.release();
    }
    // An equal entry is not added twice, so repeated adds need only one removal.
    if (std::find(t->begin(), t->end(), entry) == t->end()) t->push_back(entry);
  } else if (t) {
    t->erase(std::remove(t->begin(), t->end(), entry), t->end());
  }
}

void JIX_WinAccelTableBuild(WIDGET_REC *tlb) { build(tlb); }

void JIX_WinAccelTableFree(WIDGET_REC *tlb) {
  std::unique_ptr<Table> t(table_of(tlb));
  tlb->native.base.accel_table = nullptr;
}

WIDGET_REC *JIX_WinAccelFindButton(WIDGET_REC *tlb, unsigned modifiers, int key) {
  const Table *t = tlb ? table_of(tlb) : nullptr;
  if (!t) return nullptr;
  // When two buttons share a key and modifiers, the one entered first wins.
  for (const AccelEntry &e : *t)
    if (e.modifiers == modifiers && e.key == key) return JIX_WidgetHashFind(nullptr, e.button);
  return nullptr;
}

void JIX_WinWidgetFocusChanged(WIDGET_REC *w, int gained) {
  if (!w) return;
  if (gained) {
    g_focus = w->id;
    JIX_WidgetSuspendAccels(w);
  } else {
    JIX_WidgetRestoreAccels(w);
    // Cleared only if w still holds it, so a loss reported after another widget's gain does not
    // wipe the new focus.
    if (g_focus == w->id) g_focus = 0;
  }
}

int JIX_WinWidgetHasFocus(WIDGET_REC *w) { return w && w->id && w->id == g_focus ? 1 : 0; }

void JIX_WinAccelRecordFreed(WIDGET_REC *w) {
  if (w->id == g_focus) g_focus = 0;
  if (w->type == WIDGET_T_BUTTON) {
    JIX_WidgetUnlinkSuspendedAccel(w);
    // Reads button->top, so the top-level base must still be valid when a button is released.
    JIX_WinButtonAccelerator(w, 0);
  } else if (w->type == WIDGET_T_BASE && w->native.base.accel_table) {
    JIX_WinAccelTableFree(w);
  }
}
