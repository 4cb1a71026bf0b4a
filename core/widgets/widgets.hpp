// The widget toolkit inside the core: the widget tree and its records, the
// window-system interface table, identifiers and kill groups, events and
// their dispatch, drag-and-drop settings, creation and layout. The records
// and the table are declared in export/jix_widget.h. Main thread only.
//
// Every operation that touches records runs under the widget lock (slots 0
// and 1 of the table), which nests and is released around user routines;
// WidgetLock holds it for a scope and lets go of it when an error unwinds.
#pragma once

#include <cstdint>

#include "jix_export.h"

// ---- The tree (widgets.cpp) -----------------------------------------------

// The root record: its children are the top-level bases in creation order,
// its event queue is the global FIFO. Never in the ID hash; id 0.
extern WIDGET_REC JIX_WidgetRootRec;

// The 15 type names "BASE" ... "ACTIVEX", by type code.
extern const JIX_STRING JIX_WidgetTypeNames[WIDGET_T_COUNT];

// A new record under parent (appended to its children), with the next ID.
WIDGET_REC *JIX_WidgetRecordNew(WIDGET_REC *parent, uint64_t top_window, uint64_t client_window, int type);
// Releases a record: callbacks, ID, place in the tree, queued events of its
// subtree (unless keep_events), UNAME, UVALUE, modal entry, native values.
void JIX_WidgetRecordFree(WIDGET_REC *w, int keep_events);
// Destroys the subtree of w (KILL_NOTIFY children first).
void JIX_WidgetDestroy(WIDGET_REC *w, int is_child);
void JIX_WidgetMarkDestroyed(WIDGET_REC *w);
// Whether b lies in the subtree of a.
int JIX_WidgetIsDescendant(WIDGET_REC *a, WIDGET_REC *b);
// Stores (or with an empty name clears) the routine of a callback slot.
void JIX_WidgetSetCallback(JIX_STRING *name, int is_function, WIDGET_CALLBACK_REC **slot);
void JIX_WidgetCallbackFree(WIDGET_CALLBACK_REC *rec);
// Calls the routine with the widget lock released; a function's result
// (the caller's to free), null for a procedure.
JIX_VPTR JIX_WidgetCallRoutine(WIDGET_CALLBACK_REC *rec, int argc, JIX_VPTR *argv);
// IDs to records; 1 when all were found. An unknown ID raises msg (when not
// 0); bad_id (when given) receives the first unknown ID, or 0.
int JIX_WidgetLookupIds(const JIX_ULONG *ids, WIDGET_REC **records, int count, int msg, JIX_VPTR bad_id);
// Destroys every top-level base; final 1 runs no KILL_NOTIFY routine and
// restarts the IDs when nothing is left.
void JIX_WidgetDestroyAll(int final);
// Runs the NOTIFY_REALIZE routines of a subtree, children first, once each.
void JIX_WidgetNotifyRealize(WIDGET_REC *w);
// 1 when w lies in a context menu: walking up from w through widgets that
// are not bases, the first base carries WOPT_CONTEXT_MENU.
int JIX_WidgetIsInMenu(WIDGET_REC *w);

// ---- The table (widgets.cpp) -----------------------------------------------

// Copies the static table into the working copy, once.
void JIX_WidgetInstallWSI(void);

namespace jix {

// The working copy of the table (installed on first use).
const JIX_WSI_TABLE &wsi();
bool wsi_installed();
// Installs another table (tests: a recording table) instead of the static
// one; only before anything installed the static one.
void widget_install_table(const JIX_WSI_TABLE &table);

class WidgetLock {
 public:
  WidgetLock();
  ~WidgetLock();
  WidgetLock(const WidgetLock &) = delete;
  WidgetLock &operator=(const WidgetLock &) = delete;
};

// True while a final clean-up (JIX_WidgetDestroyAll (1)) runs.
bool widget_final_cleanup();
// Forgets the event engine's round-robin position.
void widget_reset_round_robin();
// Whether w is one of the top-level bases (the root's children).
bool widget_is_top_level(const WIDGET_REC *w);
// The record that id names and that is w itself (a record of the pool
// reused under another ID does not count).
bool widget_alive(const WIDGET_REC *w, JIX_ULONG id);

}  // namespace jix

// ---- Identifiers and groups (wid_hash.cpp, wid_grp.cpp) ---------------------

void JIX_WidgetHashResize(void);
void JIX_WidgetHashRemove(JIX_ULONG id);
void JIX_WidgetResetIdCounter(void);
void JIX_WidgetHeapVarSearch(int kinds, JIX_HEAPVAR_SEARCH_CB callback);
void JIX_WidgetProcessDeferredDestroy(void);
void JIX_WidgetGroupAdd(WIDGET_REC *leader, WIDGET_REC *member);
// The associations of a widget being destroyed (id taken before its record
// went; leader and member say what it was); destroys the members it led.
void JIX_WidgetGroupRemove(JIX_ULONG id, int was_leader, int was_member);
void JIX_WidgetGroupIconify(WIDGET_REC *leader, int iconify);
void JIX_WidgetGroupPurge(void);

namespace jix {

struct WidgetHashStats {
  void **buckets = nullptr;
  int32_t n_buckets = 0;
  int32_t records = 0;
  int32_t threshold = 0;
};
WidgetHashStats widget_hash_stats();
// The ID counter and its wrapped flag (tests set them to reach the wrap).
void widget_id_counter_set(JIX_ULONG counter, bool wrapped);
// Calls f on every record of the hash.
void widget_for_each(void (*f)(WIDGET_REC *w, void *data), void *data);
// The kill-notify flag: set while a KILL_NOTIFY routine runs; still set
// after an error unwound out of one. Read by the interpreter in place.
extern bool g_widget_kill_notify;
inline bool widget_deferred_destroy_pending() { return g_widget_kill_notify; }

struct WidgetGroupLink {
  JIX_ULONG leader, member;
};
// The associations in list order.
int widget_group_links(WidgetGroupLink *out, int max);
// Pools: nodes on the free list and nodes made, of records, events,
// callbacks and kill associations.
struct WidgetPoolCounts {
  int64_t free = 0, total = 0;
};
WidgetPoolCounts widget_record_pool_counts();
WidgetPoolCounts widget_event_pool_counts();
WidgetPoolCounts widget_callback_pool_counts();
WidgetPoolCounts widget_group_pool_counts();

}  // namespace jix

// ---- Events (widgets_event.cpp) ---------------------------------------------

WIDGET_EVENT_NODE *JIX_WidgetEventNew(void);
void JIX_WidgetEventQueue(WIDGET_REC *widget, WIDGET_EVENT_NODE *node);
WIDGET_EVENT_NODE *JIX_WidgetEventPost(WIDGET_REC *widget);
WIDGET_EVENT_NODE *JIX_WidgetEventPostGlobal(WIDGET_REC *widget);
WIDGET_EVENT_NODE *JIX_WidgetEventFindOrPost(WIDGET_REC *widget, int kind);
// Removes the node after previous (the first when null) from owner's FIFO,
// freeing it when asked; the node, or null when there is none.
WIDGET_EVENT_NODE *JIX_WidgetEventUnlink(WIDGET_REC *owner, WIDGET_EVENT_NODE *previous, int free_it);
void JIX_WidgetEventFreeRange(WIDGET_EVENT_NODE *first, WIDGET_EVENT_NODE *last);
void JIX_WidgetFlushEvents(WIDGET_REC *widget);
void JIX_WidgetPostUserEvent(WIDGET_REC *widget, JIX_VPTR value, int no_copy);
int JIX_WidgetCheckEventStruct(JIX_VPTR value, const char *routine);
JIX_VPTR JIX_WidgetEventToStruct(WIDGET_EVENT_NODE *node, int type);
void JIX_WidgetEventSetHandler(JIX_VPTR event, WIDGET_REC *widget);

namespace jix {

// The structure name a node becomes (WIDGET_NOEVENT for none); null when
// the kind and type name none.
const char *widget_event_struct_name(const WIDGET_EVENT_NODE *node, int type);

}  // namespace jix

// ---- Dispatch (widgets_dispatch.cpp) ----------------------------------------

void JIX_widget_process_events(int argc, JIX_VPTR argv[], char *argk);
int JIX_WidgetManagedActive(int mode);
// Whether WIDGET_PROCESS_EVENTS has something to do: a top-level base asked
// to close, events queued for a realized managed base, interactive-tools
// events. Nothing is changed.
int JIX_WidgetManagedEventsWaiting(void);
int JIX_WidgetDrawExposePending(void);
JIX_ULONG JIX_WidgetDestroyMarkedNative(WIDGET_REC **records, int count, JIX_VPTR bad_id);
void JIX_WidgetModalListAdd(WIDGET_REC *base);
void JIX_WidgetModalListRemove(WIDGET_REC *base);
WIDGET_EVENT_NODE *JIX_WidgetEventTake(WIDGET_REC *w, int *destroyed);

namespace jix {

// WIDGET_CONTROL's EVENT_BREAK.
void widget_set_event_break();
// The modal list, last entry the active modal base.
int widget_modal_count();
WIDGET_REC *widget_modal_entry(int i);

}  // namespace jix

// ---- Drag and drop, tree node order (widgets_dnd.cpp) -----------------------

void JIX_WidgetSetDraggable(WIDGET_REC *w, int given, int value);
void JIX_WidgetSetDropEvents(WIDGET_REC *w, int given, int value);
void JIX_WidgetSetDragNotify(WIDGET_REC *w, int given, JIX_STRING *name);
int JIX_WidgetTreeDraggable(WIDGET_REC *w, int inherit);
int JIX_WidgetTreeDropEvents(WIDGET_REC *w, int inherit);
const char *JIX_WidgetDragNotifyName(WIDGET_REC *w);
WIDGET_CALLBACK_REC *JIX_WidgetDragNotifyCallback(WIDGET_REC *w);
JIX_VPTR JIX_WidgetTreeDragSelect(WIDGET_REC *w, JIX_VPTR selection);
JIX_VPTR JIX_WidgetTreeNodeDragSelect(WIDGET_REC *node, JIX_VPTR selected);
JIX_VPTR JIX_WidgetTreeBitmapGet(WIDGET_REC *w);
int JIX_WidgetTreeCallDragNotify(void);
int JIX_WidgetTreeDropPositions(WIDGET_REC *source, WIDGET_REC *target);
int JIX_WidgetTreeDragIsLegal(WIDGET_REC *source, WIDGET_REC *target);
int JIX_WidgetDrawDropAllowed(WIDGET_REC *source, WIDGET_REC *draw);
int JIX_WidgetDropPositionPick(int allowed, int zone);
WIDGET_REC *JIX_WidgetTreeFirstChild(WIDGET_REC *w);
WIDGET_REC *JIX_WidgetTreeNextSibling(WIDGET_REC *w);
WIDGET_REC *JIX_WidgetPrevSibling(WIDGET_REC *node);
void JIX_WidgetTreeMoveNode(WIDGET_REC *node, int index);
void JIX_WidgetTreeSetCheckState(WIDGET_REC *node, int state);

// The drag in progress, kept by the native layer of trees and draw widgets.
typedef struct {
  uint32_t flags;      // 0x4: a DRAG_NOTIFY function is being called
  WIDGET_REC *source;  // the tree the drag began in; null from another program
  WIDGET_REC *target;  // the node, tree or draw widget under the pointer
  int x, y;            // pointer in the draw widget, y from the bottom
  int modifiers;
  void (*abort)(void);  // ends the drag and resets this state
} WIDGET_DRAG_STATE;
#define WIDGET_DRAG_BUSY 0x4u

// ---- Creation (wid_cre.cpp) --------------------------------------------------

namespace jix {

// The creation routines' common part for type t.
JIX_VPTR widget_create(int type, int argc, JIX_VPTR argv[], char *argk);
// The record the create slots read.
WIDGET_CREATE_ARGS &widget_create_args();
// The default widget font name (empty: none).
const char *widget_default_font();

}  // namespace jix

void JIX_WidgetEditableKeyword(JIX_VPTR v, int type, int *flag, JIX_VPTR *out);
JIX_VPTR JIX_WidgetFontKeyword(JIX_VPTR *slot, int type, int use_default);

// ---- WIDGET_INFO (widgets_info.cpp) -------------------------------------------

namespace jix {
JIX_VPTR widget_info(int argc, JIX_VPTR argv[], char *argk);
}  // namespace jix

// The managed realized top-level bases: 0, an ID, or a LONG vector.
JIX_VPTR JIX_WidgetManagedList(void);
// w's children: 0, an ID, or a LONG vector.
JIX_VPTR JIX_WidgetAllChildren(WIDGET_REC *w);
int JIX_WidgetChildCount(WIDGET_REC *w);
// The number of w's siblings before it (for a tree node, of tree nodes).
int JIX_WidgetTreeIndex(WIDGET_REC *w);
// The first widget of w's subtree, depth first, whose non-empty UNAME is
// text exactly; null when none.
WIDGET_REC *JIX_WidgetFindByUname(WIDGET_REC *w, const char *text);

// ---- Layout and statistics (wid_size.cpp, wid_stat.cpp) ---------------------

void JIX_WidgetLayout(WIDGET_REC *w);
void JIX_WidgetLayoutTree(WIDGET_REC *base);
void JIX_WidgetLayoutBase(WIDGET_REC *base);
void JIX_WidgetAlignChild(WIDGET_REC *base, WIDGET_REC *child, int axis, int thickness);
void JIX_WidgetChildrenExtent(WIDGET_REC *base, int *width, int *height);
void JIX_WidgetHelpStats(void);
