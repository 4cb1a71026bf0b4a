// Property records of native windows (w_prop.hpp): one list, newest first,
// searched linearly behind a one-entry cache; records come from a pool and
// never move, so a record stays valid until its window's record is removed.
#include "windows/gui/w_prop.hpp"

#include <cstring>

#include "jix_export.h"


namespace {

constexpr JIX_MEMINT kRecordsPerBlock = 128;
constexpr char kPurpose[] = "widget property nodes";

JIX_LINKNODE_POOL g_pool{};
WIDGET_PROP_NODE *g_head = nullptr;
// Either null or a record still in the list; JIX_WinPropRemove keeps this true.
WIDGET_PROP_NODE *g_cached = nullptr;

// A field never stored and a window without a record both give T{}, so a caller cannot tell them
// apart.
template <class T> T get(jix::winsys::WindowId window, T WIDGET_PROP_NODE::*field) {
  const WIDGET_PROP_NODE *p = JIX_WinPropFind(window, 0);
  return p ? p->*field : T{};
}

// Storing 0 or null also makes a record when the window has none.
template <class T> int set(jix::winsys::WindowId window, T WIDGET_PROP_NODE::*field, T value) {
  WIDGET_PROP_NODE *p = JIX_WinPropFind(window, 1);
  if (!p) return 0;
  p->*field = value;
  return 1;
}

}  // namespace

extern "C" {

WIDGET_PROP_NODE *JIX_WinPropFind(jix::winsys::WindowId window, int create) {
  // Runs of calls for one window, such as a get followed by a set, skip the list walk.
  if (g_cached && g_cached->window == window) return g_cached;
  WIDGET_PROP_NODE *p = g_head;
  while (p && p->window != window) p = p->next;
  if (!p && create) {
    // Failure is not reported by a message here; it reaches the setters as null and their callers
    // as 0.
    p = static_cast<WIDGET_PROP_NODE *>(
        JIX_LinkNodeAlloc(&g_pool, kRecordsPerBlock, sizeof(WIDGET_PROP_NODE), kPurpose, MSG_SUPPRESS, nullptr));
    if (!p) return nullptr;
    // The pool may hand back a record freed earlier, so old values must go before the key and
    // links are set. The zeroed prev also marks the record as the head.
    std::memset(p, 0, sizeof *p);
    p->window = window;
    p->next = g_head;
    if (g_head) g_head->prev = p;
    g_head = p;
  }
  // A miss leaves the cached record in place.
  if (p) g_cached = p;
  return p;
}

// Must run before a window ID can be used again, or the new window would inherit the old one's
// values.
void JIX_WinPropRemove(jix::winsys::WindowId window) {
  WIDGET_PROP_NODE *p = JIX_WinPropFind(window, 0);
  if (!p) return;
  // The lookup above has just cached this very record; without this the next lookup would read
  // freed memory.
  if (g_cached == p) g_cached = nullptr;
  // Only the head has no prev, so in that case the head itself moves on.
  if (p->prev)
    p->prev->next = p->next;
  else
    g_head = p->next;
  if (p->next) p->next->prev = p->prev;
  JIX_LinkNodeFree(&g_pool, p, sizeof *p);
}

JIX_LONG JIX_WinPropGetWidgetId(jix::winsys::WindowId w) { return get(w, &WIDGET_PROP_NODE::widget_id); }
int JIX_WinPropSetWidgetId(jix::winsys::WindowId w, JIX_LONG v) { return set(w, &WIDGET_PROP_NODE::widget_id, v); }
jix::winsys::WindowId JIX_WinPropGetValueWindow(jix::winsys::WindowId w) {
  return get(w, &WIDGET_PROP_NODE::value_window);
}
int JIX_WinPropSetValueWindow(jix::winsys::WindowId w, jix::winsys::WindowId v) {
  return set(w, &WIDGET_PROP_NODE::value_window, v);
}
jix::winsys::WindowId JIX_WinPropGetTitleWindow(jix::winsys::WindowId w) {
  return get(w, &WIDGET_PROP_NODE::title_window);
}
int JIX_WinPropSetTitleWindow(jix::winsys::WindowId w, jix::winsys::WindowId v) {
  return set(w, &WIDGET_PROP_NODE::title_window, v);
}
jix::winsys::WindowId JIX_WinPropGetLinkedWindow(jix::winsys::WindowId w) {
  return get(w, &WIDGET_PROP_NODE::linked_window);
}
int JIX_WinPropSetLinkedWindow(jix::winsys::WindowId w, jix::winsys::WindowId v) {
  return set(w, &WIDGET_PROP_NODE::linked_window, v);
}
JIX_LONG JIX_WinPropGetChecked(jix::winsys::WindowId w) { return get(w, &WIDGET_PROP_NODE::checked); }
// The mark on screen is set first and does not depend on the record: with a result of 0 the
// control was still told.
int JIX_WinPropSetChecked(jix::winsys::WindowId w, JIX_LONG v) {
  // The window's check box or radio button shows the mark.
  jix::winsys::set_control_checked(w, v != 0);
  return set(w, &WIDGET_PROP_NODE::checked, v);
}
jix::winsys::WindowId JIX_WinPropGetCheckedButton(jix::winsys::WindowId w) {
  return get(w, &WIDGET_PROP_NODE::checked_button);
}
int JIX_WinPropSetCheckedButton(jix::winsys::WindowId w, jix::winsys::WindowId v) {
  return set(w, &WIDGET_PROP_NODE::checked_button, v);
}
jix::winsys::WindowId JIX_WinPropGetPrevActive(jix::winsys::WindowId w) {
  return get(w, &WIDGET_PROP_NODE::prev_active);
}
int JIX_WinPropSetPrevActive(jix::winsys::WindowId w, jix::winsys::WindowId v) {
  return set(w, &WIDGET_PROP_NODE::prev_active, v);
}

// A window made for a window context is owned by it in the native-window
// layer; the record holds the data only where it differs from that owner.
void *JIX_WinPropGetGraphicsData(jix::winsys::WindowId w) {
  // Stored data wins over the owner. A stored null does not hide the owner, as it reads like no
  // data at all.
  if (void *data = get(w, &WIDGET_PROP_NODE::graphics_data)) return data;
  return jix::winsys::window_owner(w);
}
int JIX_WinPropSetGraphicsData(jix::winsys::WindowId w, void *data) {
  if (jix::winsys::window_owner(w) == data) {
    // Data equal to the owner needs no record, so none is made; an older differing value is
    // cleared, or the getter would go on answering it.
    if (WIDGET_PROP_NODE *p = JIX_WinPropFind(w, 0)) p->graphics_data = nullptr;
    return 1;
  }
  return set(w, &WIDGET_PROP_NODE::graphics_data, data);
}

}  // extern "C"
