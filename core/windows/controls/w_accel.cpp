// Accelerator tables of top-level bases and the keyboard-focus widget (see
// w_accel.hpp).
#include "windows/controls/w_accel.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "widgets/widgets.hpp"
#include "widgets/widgets_accel.hpp"
#include "windows/gui/w_events.hpp"
#include "windows/native/w_lifecycle.hpp"
#include "windows/gui/w_main.hpp"
#include "windows/native/w_realize.hpp"
#include "windows/controls/wid_w_proc.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

// One entry of a base's table, with the button it was made for.
struct Entry {
  // A command of 0 marks a button entered before it had a window: translate passes over such an
  // entry, and it is removed by button id instead of by command.
  AccelTableEntry native;
  JIX_ULONG button;
};

// What a top-level base keeps: the table (no entries: no table) and the
// identifier map (made on first need; a cleared value is a free key).
struct BaseAccels {
  // Order counts: translate and JIX_WinAccelFindButton take the first entry that matches.
  std::vector<Entry> entries;
  bool ids_made = false;
  std::map<uint16_t, ws::WindowId> ids;
};

// The identifier counter of all bases, and the entry taken out during a
// tree drag.
int g_counter = 0;
// One slot serves all bases, so an entry taken out has to be put back before the next is taken; a
// second removal overwrites the first.
Entry g_saved{};
bool g_have_saved = false;
JIX_ULONG g_focus = 0;
bool g_translator = false;

// Null means either that this is no base or that the base has no state yet; callers treat both as
// an empty table.
BaseAccels *state_of(const WIDGET_REC *tlb) {
  return tlb && tlb->type == WIDGET_T_BASE ? static_cast<BaseAccels *>(tlb->native.base.accel_table) : nullptr;
}

// tlb must be a non-null base, since the new state is written to its native.base without a further
// check. The raw field owns the state from then on, until JIX_WinAccelTableFree takes it back.
BaseAccels &made_state(WIDGET_REC *tlb) {
  if (BaseAccels *s = state_of(tlb)) return *s;
  auto made = std::make_unique<BaseAccels>();
  BaseAccels *s = made.get();
  tlb->native.base.accel_table = made.release();
  return *s;
}

WIDGET_REC *base_of(WIDGET_REC *w) { return w && w->top && w->top->type == WIDGET_T_BASE ? w->top : nullptr; }

// Ctrl with Shift gives 0x01 | 0x08 | 0x04 = 0x0D. The virtual-key bit is set even without
// modifiers, so a plain key has 0x01, not 0.
uint8_t fvirt_of(unsigned modifiers) {
  uint8_t f = kAccelVirtKey;
  if (modifiers & kAccelAlt) f |= kAccelFAlt;
  if (modifiers & kAccelCtrl) f |= kAccelFControl;
  if (modifiers & kAccelShift) f |= kAccelFShift;
  return f;
}

// Reverses fvirt_of and drops the virtual-key bit: 0x0D comes back as Ctrl and Shift, 2 | 4 = 6.
uint16_t modifiers_of(uint8_t fvirt) {
  uint16_t m = 0;
  if (fvirt & kAccelFAlt) m |= kAccelAlt;
  if (fvirt & kAccelFControl) m |= kAccelCtrl;
  if (fvirt & kAccelFShift) m |= kAccelShift;
  return m;
}

// A button's window; a menu entry has none (its field holds its command).
ws::WindowId window_of(const WIDGET_REC *b) { return JIX_WinIsMenuEntry(b) ? ws::kNoWindow : b->top_window; }

// The command a button's accelerator has in the table: a menu entry's own
// identifier, 0 for a new one.
int command_of(const WIDGET_REC *b) {
  if (!JIX_WinIsMenuEntry(b)) return 0;
  return static_cast<int>(b->top_window);
}

// Goes depth first through w and its descendants, not w's own siblings. A suspended or insensitive
// button is left out, but its children are still visited.
void build(WIDGET_REC *w) {
  if (w->type == WIDGET_T_BUTTON && !w->area.button.suspend_mark && JIX_WSI_GetSensitive(w))
    JIX_WinButtonAccelerator(w, 1);
  for (WIDGET_REC *c = w->child; c; c = c->sibling) build(c);
}

// The key pass of every widget window: an entry of the base's table for the
// key and the modifiers held chooses its menu item or clicks its button.
int translate(WIDGET_REC *base, const JIX_WIN_KEY_MESSAGE *m) {
  const BaseAccels *s = state_of(base);
  if (!s || s->entries.empty()) return 0;
  unsigned modifiers = 0;
  if (m->key_state & ws::kStateAlt) modifiers |= kAccelAlt;
  if (m->key_state & ws::kStateControl) modifiers |= kAccelCtrl;
  if (m->key_state & ws::kStateShift) modifiers |= kAccelShift;
  // The whole modifier set is compared, so Ctrl+Shift+S does not set off an entry for Ctrl+S.
  const uint8_t fvirt = fvirt_of(modifiers);
  for (const Entry &e : s->entries) {
    if (e.native.fvirt != fvirt || e.native.key != m->vkey || !e.native.command) continue;
    ws::Message out;
    // The command's range alone tells a menu item from a window, so identifiers from the map must
    // stay below kFirstMenuCommand. A menu choice is posted to the base's window, a click to the
    // button's own.
    if (e.native.command >= kFirstMenuCommand) {
      out.kind = ws::MsgKind::kMenuCommand;
      out.command = e.native.command;
      ws::post_message(base->top_window, out);
    } else if (const ws::WindowId window = JIX_WinAccelFindWindow(base, e.native.command)) {
      out.kind = ws::MsgKind::kClick;
      ws::post_message(window, out);
    }
    return 1;
  }
  return 0;
}

}  // namespace

// Entries still waiting for a command are listed too. Narrowing the key loses nothing, because
// JIX_WinAccelRegister has already cut it to a UCHAR.
std::vector<AccelEntry> accel_table_entries(const WIDGET_REC *tlb) {
  std::vector<AccelEntry> out;
  if (const BaseAccels *s = state_of(tlb))
    for (const Entry &e : s->entries)
      out.push_back(AccelEntry{modifiers_of(e.native.fvirt), static_cast<UCHAR>(e.native.key), e.button});
  return out;
}

std::vector<AccelTableEntry> accel_table_native(const WIDGET_REC *tlb) {
  std::vector<AccelTableEntry> out;
  if (const BaseAccels *s = state_of(tlb))
    for (const Entry &e : s->entries) out.push_back(e.native);
  return out;
}

}  // namespace jix

using namespace jix;

// With text "Save", key 'S' without a name of its own and Ctrl, the result is "Save", a tab and
// "Ctrl+S". A longer result is cut but still ends in a null character.
char *JIX_WinAccelMenuText(WIDGET_REC *button, const char *text, char *buffer, int size) {
  if (!buffer || size <= 0) return buffer;
  const auto &n = button->native.button;
  const char *name = JIX_WinAccelKeyName(n.accel_key);
  const std::string key = name ? std::string(name) : std::string(1, static_cast<char>(n.accel_key));
  std::snprintf(buffer, static_cast<size_t>(size), "%s\t%s%s%s%s", text ? text : "",
                (n.accel_modifiers & kAccelCtrl) ? "Ctrl+" : "", (n.accel_modifiers & kAccelShift) ? "Shift+" : "",
                (n.accel_modifiers & kAccelAlt) ? "Alt+" : "", key.c_str());
  return buffer;
}

char *JIX_WinAccelMenuItem(WIDGET_REC *button, const char *text, char *buffer, int size) {
  if (text && buffer && size > 0) JIX_WinAccelMenuText(button, text, buffer, size);
  // Registration happens even when no text was built, so top_window must already hold the item's
  // command.
  JIX_WinAccelRegister(button, button->native.button.accel_modifiers, button->native.button.accel_key,
                       static_cast<int>(button->top_window));
  return buffer;
}

int JIX_WinAccelHasCommand(WIDGET_REC *button, int command) {
  const BaseAccels *s = state_of(base_of(button));
  if (!s || s->entries.empty()) return 0;
  // Here the identifier map is asked rather than the entries, so a button entered without a window
  // counts as not registered and can be entered again.
  if (command <= 0) return JIX_WinAccelIdOfWindow(button) != 0 ? 1 : 0;
  return std::any_of(s->entries.begin(), s->entries.end(),
                     [&](const Entry &e) { return e.native.command == command; })
             ? 1
             : 0;
}

int JIX_WinAccelIdOfWindow(WIDGET_REC *button) {
  const BaseAccels *s = state_of(base_of(button));
  const ws::WindowId window = window_of(button);
  // A missing window must be turned away before the search: freed identifiers stay in the map with
  // kNoWindow and would match it.
  if (!s || !window) return 0;
  for (const auto &[id, mapped] : s->ids)
    if (mapped == window) return id;
  return 0;
}

int JIX_WinAccelNewId(WIDGET_REC *base, ws::WindowId window) {
  if (!base || base->type != WIDGET_T_BASE) return -1;
  BaseAccels &s = made_state(base);
  s.ids_made = true;
  // Every identifier once; with all of them in use the window gets none,
  // since the one tried last leads to another button.
  for (int tries = 0; tries < kAccelLastId; ++tries) {
    // Runs from 1 to 1273 and wraps: 5 gives 6, and 1273 gives 0 + 1 = 1. The result is not 0,
    // which stands for no command.
    g_counter = g_counter % kAccelLastId + 1;
    const uint16_t id = static_cast<uint16_t>(g_counter);
    auto it = s.ids.find(id);
    if (it == s.ids.end() || it->second == ws::kNoWindow) {
      s.ids[id] = window;
      return id;
    }
  }
  return -1;
}

ws::WindowId JIX_WinAccelFindWindow(WIDGET_REC *base, int id) {
  const BaseAccels *s = state_of(base);
  // The range is checked before the cast, as 0x10001 would otherwise shrink to 1 and lead to
  // another button's window.
  if (!s || id <= 0 || id > 0xFFFF) return ws::kNoWindow;
  auto it = s->ids.find(static_cast<uint16_t>(id));
  return it == s->ids.end() ? ws::kNoWindow : it->second;
}

void JIX_WinAccelRegister(WIDGET_REC *button, unsigned modifiers, int key, int command) {
  WIDGET_REC *base = base_of(button);
  if (!base || button->type != WIDGET_T_BUTTON) return;
  if (button->area.button.suspend_mark) return;
  // Only a request for a new identifier needs a mapped button; a menu item brings its own command
  // and passes.
  if (command == 0 && !JIX_WinWidgetIsMapped(button)) return;
  if (JIX_WinAccelHasCommand(button, command)) return;
  // A button without a window yet (its tree is not realized) is entered
  // without a command, once, and gets its identifier when it is entered
  // again realized.
  BaseAccels &s = made_state(base);
  const uint8_t fvirt = fvirt_of(modifiers);
  // Going through UCHAR keeps a negative key in one byte: -28 becomes 228 instead of 0xFFE4.
  const uint16_t code = static_cast<uint16_t>(static_cast<UCHAR>(key));
  const ws::WindowId window = window_of(button);
  // The button's entry without a command goes first, so that entering it again replaces it instead
  // of adding a second one.
  std::erase_if(s.entries, [&](const Entry &e) { return e.button == button->id && e.native.command == 0; });
  int c = command;
  if (c <= 0 && window) c = JIX_WinAccelNewId(base, window);
  if (c < 0) return;
  s.entries.push_back(Entry{AccelTableEntry{fvirt, code, static_cast<uint16_t>(c)}, button->id});
  // One translator serves all bases, since translate is given the base; it is installed with the
  // first entry and stays.
  if (!g_translator) {
    JIX_WinSetAccelTranslator(translate);
    g_translator = true;
  }
}

void JIX_WinAccelUnregister(WIDGET_REC *button, int command) {
  BaseAccels *s = state_of(base_of(button));
  if (!s) return;
  int c = command;
  // An entry made before the button had a window leaves by its record.
  if (command <= 0)
    std::erase_if(s->entries, [&](const Entry &e) { return e.button == button->id && e.native.command == 0; });
  // This check does not see an entry without a command, which is why those are erased above it.
  if (!JIX_WinAccelHasCommand(button, command)) return;
  if (c <= 0) {
    c = JIX_WinAccelIdOfWindow(button);
    if (!c) return;
    // Clearing the window lets JIX_WinAccelNewId hand the identifier out again. The entry is then
    // found through c, which was read from the map beforehand.
    s->ids[static_cast<uint16_t>(c)] = ws::kNoWindow;  // the key stays, free
  }
  auto it =
      std::find_if(s->entries.begin(), s->entries.end(), [&](const Entry &e) { return e.native.command == c; });
  if (it != s->entries.end()) s->entries.erase(it);
}

void JIX_WinButtonAccelerator(WIDGET_REC *button, int add) {
  const auto &n = button->native.button;
  // A key of 0 means the button has no accelerator.
  if (button->type != WIDGET_T_BUTTON || !n.accel_key) return;
  if (add)
    JIX_WinAccelRegister(button, n.accel_modifiers, n.accel_key, command_of(button));
  else
    JIX_WinAccelUnregister(button, command_of(button));
}

void JIX_WinAccelTableBuild(WIDGET_REC *tlb) { build(tlb); }

void JIX_WinAccelTableFree(WIDGET_REC *tlb) {
  // Takes ownership back, so the state is deleted on return, after the field is cleared. A base
  // without state passes through unharmed, and a later registration starts a new table.
  std::unique_ptr<BaseAccels> s(state_of(tlb));
  if (tlb && tlb->type == WIDGET_T_BASE) tlb->native.base.accel_table = nullptr;
}

// fvirt is in the table's form, virtual-key bit included, unlike the modifiers
// JIX_WinAccelFindButton takes. The identifier map is left alone, so the saved command still leads
// to its window when the entry returns.
void JIX_WinAccelTableUpdate(WIDGET_REC *w, unsigned fvirt, int key, int remove) {
  WIDGET_REC *base = base_of(w);
  if (!base) return;
  if (remove) {
    BaseAccels *s = state_of(base);
    if (!s || s->entries.empty()) return;
    auto it = std::find_if(s->entries.begin(), s->entries.end(), [&](const Entry &e) {
      return e.native.key == static_cast<uint16_t>(key) && e.native.fvirt == static_cast<uint8_t>(fvirt);
    });
    if (it == s->entries.end()) return;
    g_saved = *it;
    g_have_saved = true;
    // The last entry takes the place of the one taken out.
    *it = s->entries.back();
    s->entries.pop_back();
    return;
  }
  if (!g_have_saved) return;
  // The entry returns at the end of the table, not at its old place, and to the base of the w
  // given now.
  made_state(base).entries.push_back(g_saved);
  g_saved = Entry{};
  g_have_saved = false;
}

WIDGET_REC *JIX_WinAccelFindButton(WIDGET_REC *tlb, unsigned modifiers, int key) {
  const BaseAccels *s = state_of(tlb);
  if (!s) return nullptr;
  const uint8_t fvirt = fvirt_of(modifiers);
  for (const Entry &e : s->entries)
    if (e.native.fvirt == fvirt && e.native.key == key) return JIX_WidgetHashFind(nullptr, e.button);
  return nullptr;
}

WIDGET_REC *JIX_WinWidgetFromWindowOrParent(ws::WindowId window) {
  for (; window != ws::kNoWindow; window = ws::parent_window(window))
    if (WIDGET_REC *w = JIX_WinWidgetFromWindow(window)) return w;
  return nullptr;
}

void JIX_WinWidgetFocusChanged(WIDGET_REC *w, ws::WindowId window, const ws::Message &message) {
  if (!w) w = JIX_WinWidgetFromWindow(window);
  if (!w) return;
  // Any kind other than kFocusIn counts as losing the focus, so only focus messages belong here.
  JIX_WinWidgetFocusChanged(w, message.kind == ws::MsgKind::kFocusIn ? 1 : 0);
}

void JIX_WinWidgetFocusChanged(WIDGET_REC *w, int gained) {
  if (!w) return;
  if (gained) {
    g_focus = w->id;
    JIX_WidgetSuspendAccels(w);
  } else {
    JIX_WidgetRestoreAccels(w);
    // Cleared only if w still holds it: when B gains the focus before A's loss is reported, B
    // stays recorded.
    if (g_focus == w->id) g_focus = 0;
  }
}

// The test of w->id keeps a record with id 0 from matching a g_focus of 0, which means no focus.
int JIX_WinWidgetHasFocus(WIDGET_REC *w) { return w && w->id && w->id == g_focus ? 1 : 0; }

// Must run while the record and its top are still readable, because a button's table is reached
// through w->top.
void JIX_WinAccelRecordFreed(WIDGET_REC *w) {
  if (w->id == g_focus) g_focus = 0;
  if (w->type == WIDGET_T_BUTTON) {
    JIX_WidgetUnlinkSuspendedAccel(w);
    JIX_WinButtonAccelerator(w, 0);
  } else if (w->type == WIDGET_T_BASE && w->native.base.accel_table) {
    JIX_WinAccelTableFree(w);
  }
}
