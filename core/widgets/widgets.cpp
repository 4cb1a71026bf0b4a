// The widget tree: records and their pool, the root record, destruction with
// its KILL_NOTIFY calls, NOTIFY_REALIZE, callbacks, ID lookups, and the
// installation of the window-system interface table.
#include "widgets/widgets.hpp"

#include <cstring>
#include <string_view>
#include <vector>

#include "runtime/messages/message.hpp"
#include "runtime/messages/unwind.hpp"
#include "widgets/wid_tbl.hpp"
#include "widgets/widgets_accel.hpp"
#include "windows/native/wid_w_i.hpp"

// Head of the widget tree: top-level bases are its children and carry it as their parent, so walks
// up the tree stop at its address.
WIDGET_REC JIX_WidgetRootRec;

// The first number of an entry is the length of its text without the terminator, 13 for
// PROPERTYSHEET, and must change with the text. The const_cast only satisfies the field's type;
// the literals must not be written to.
const JIX_STRING JIX_WidgetTypeNames[WIDGET_T_COUNT] = {
    {4, 0, const_cast<char *>("BASE")},     {6, 0, const_cast<char *>("BUTTON")},
    {6, 0, const_cast<char *>("SLIDER")},   {4, 0, const_cast<char *>("TEXT")},
    {4, 0, const_cast<char *>("DRAW")},     {5, 0, const_cast<char *>("LABEL")},
    {4, 0, const_cast<char *>("LIST")},     {4, 0, const_cast<char *>("STUB")},
    {8, 0, const_cast<char *>("DROPLIST")}, {5, 0, const_cast<char *>("TABLE")},
    {3, 0, const_cast<char *>("TAB")},      {4, 0, const_cast<char *>("TREE")},
    {8, 0, const_cast<char *>("COMBOBOX")}, {13, 0, const_cast<char *>("PROPERTYSHEET")},
    {7, 0, const_cast<char *>("ACTIVEX")},
};

namespace jix {
namespace {

constexpr int kRecordsPerBlock = 20;
constexpr int kCallbacksPerBlock = 20;

JIX_LINKNODE_POOL g_records;
JIX_LINKNODE_POOL g_callbacks;
// A copy of the installed table, meaningful only once g_installed is set. Outside the install
// step, reach it through wsi(), which sees to that.
JIX_WSI_TABLE g_table;
bool g_installed = false;
// True while JIX_WidgetDestroyAll runs with final set; KILL_NOTIFY routines are then left out.
bool g_final = false;

// The busy cursor goes when an error unwinds.
void clear_hourglass_on_unwind() {
  if (g_installed && g_table.SetHourglass) g_table.SetHourglass(0);
}

void install(const JIX_WSI_TABLE &table) {
  g_table = table;
  g_installed = true;
  message_hooks().unwinding = clear_hourglass_on_unwind;
}

// The lock let go of for the length of user code.
struct Unlocked {
  // The reverse of WidgetLock. Since the destructor takes the lock back, the caller holds it again
  // even when user code leaves by an exception.
  Unlocked() {
    if (wsi().Unlock) wsi().Unlock();
  }
  ~Unlocked() {
    if (wsi().Lock) wsi().Lock();
  }
  Unlocked(const Unlocked &) = delete;
  Unlocked &operator=(const Unlocked &) = delete;
};

void unlink_child(WIDGET_REC *w) {
  WIDGET_REC *p = w->parent;
  if (!p) return;
  // Walks the links rather than the records, so removing the first child, where p->child itself
  // changes, needs no case of its own.
  for (WIDGET_REC **at = &p->child; *at; at = &(*at)->sibling)
    if (*at == w) {
      *at = w->sibling;
      break;
    }
  w->sibling = nullptr;
}

void append_child(WIDGET_REC *parent, WIDGET_REC *w) {
  // New children go to the end, which keeps siblings in order of creation. w->sibling must already
  // be null, or the chain would run on into another list.
  WIDGET_REC **at = &parent->child;
  while (*at) at = &(*at)->sibling;
  *at = w;
}

// A LONG constant holding the widget's ID, the one argument of KILL_NOTIFY
// and NOTIFY_REALIZE routines.
struct IdArgument {
  JIX_VARIABLE var{};
  explicit IdArgument(JIX_ULONG id) {
    var.type = JIX_TYP_LONG;
    var.flags = JIX_VAR_READONLY;
    var.value.l = static_cast<JIX_LONG>(id);
  }
};

void call_with_id(WIDGET_CALLBACK_REC *rec, JIX_ULONG id) {
  IdArgument arg(id);
  JIX_VPTR argv[1] = {&arg.var};
  JIX_VPTR result = JIX_WidgetCallRoutine(rec, 1, argv);
  // Nothing uses what a notify routine returns, so a function's temporary result is released here.
  if (result && (result->flags & JIX_VAR_TEMP)) JIX_Deltmp(result);
}

void collect_post_order(WIDGET_REC *w, std::vector<JIX_ULONG> &ids) {
  // Children come before their parent: a base with children A and B gives A, B, base.
  for (WIDGET_REC *c = w->child; c; c = c->sibling) collect_post_order(c, ids);
  ids.push_back(w->id);
}

}  // namespace

const JIX_WSI_TABLE &wsi() {
  // The first use installs the static table if no other was put in place before.
  if (!g_installed) JIX_WidgetInstallWSI();
  return g_table;
}

bool wsi_installed() { return g_installed; }

void widget_install_table(const JIX_WSI_TABLE &table) {
  // The first table wins. A call made after wsi() has been used has no effect.
  if (!g_installed) install(table);
}

WidgetLock::WidgetLock() {
  if (wsi().Lock) wsi().Lock();
}

WidgetLock::~WidgetLock() {
  if (wsi().Unlock) wsi().Unlock();
}

bool widget_final_cleanup() { return g_final; }

// Compares addresses only and never reads through w, so a pointer to a record already freed is
// acceptable.
bool widget_is_top_level(const WIDGET_REC *w) {
  if (!w) return false;
  for (const WIDGET_REC *b = JIX_WidgetRootRec.child; b; b = b->sibling)
    if (b == w) return true;
  return false;
}

// Both must match: the pool can hand the same address to a new widget, which then has a different
// ID.
bool widget_alive(const WIDGET_REC *w, JIX_ULONG id) { return id != 0 && JIX_WidgetHashFind(nullptr, id) == w; }

WidgetPoolCounts widget_record_pool_counts() { return {JIX_LinkNodeFreeLength(&g_records), g_records.n_nodes}; }
WidgetPoolCounts widget_callback_pool_counts() {
  return {JIX_LinkNodeFreeLength(&g_callbacks), g_callbacks.n_nodes};
}

}  // namespace jix

using namespace jix;

void JIX_WidgetInstallWSI(void) {
  if (!g_installed) install(JIX_WSI_StaticTable);
}

// Returns a zeroed record linked as the parent's last child. The parent must not be null; a
// top-level base is given the root record.
WIDGET_REC *JIX_WidgetRecordNew(WIDGET_REC *parent, uint64_t top_window, uint64_t client_window, int type) {
  WidgetLock lock;
  auto *w = static_cast<WIDGET_REC *>(
      JIX_LinkNodeAlloc(&g_records, kRecordsPerBlock, sizeof(WIDGET_REC), "widget record", MSG_LONGJMP, nullptr));
  std::memset(w, 0, sizeof *w);
  w->type = static_cast<int16_t>(type);
  w->top_window = top_window ? top_window : client_window;
  w->client_window = client_window;
  // The tree is touched only after this step has succeeded, so on an error the node can go back to
  // the pool with nothing pointing to it.
  try {
    JIX_WidgetHashFind(w, 0);
  } catch (...) {
    JIX_LinkNodeFree(&g_records, w, sizeof *w);
    throw;
  }
  w->parent = parent;
  append_child(parent, w);
  // A top-level base is its own top, and every other widget takes its parent's, so top is right at
  // any depth.
  w->top = parent == &JIX_WidgetRootRec ? w : parent->top;
  widget_reset_round_robin();
  return w;
}

// Frees one record and what hangs on it, but not its children, which must be gone already. After
// the last line w may be handed out again by the pool.
void JIX_WidgetRecordFree(WIDGET_REC *w, int keep_events) {
  WidgetLock lock;
  for (WIDGET_CALLBACK_REC *&cb : w->callbacks)
    if (cb) {
      JIX_WidgetCallbackFree(cb);
      cb = nullptr;
    }
  JIX_WidgetHashRemove(w->id);
  unlink_child(w);
  // JIX_WidgetDestroy passes its is_child here: the events of a whole subtree were flushed at its
  // head, so child records skip this.
  if (!keep_events) JIX_WidgetFlushEvents(w);
  JIX_Delvar(&w->uvalue);
  if (w->uname.slen) JIX_StrDelete(&w->uname, 1);
  if (w->tooltip.slen) JIX_StrDelete(&w->tooltip, 1);
  if (w->title.slen) JIX_StrDelete(&w->title, 1);
  JIX_WidgetModalListRemove(w);
  JIX_WidgetRestoreAccels(w);
  JIX_WidgetFreeIgnoredAccels(w);
  JIX_WinWidgetFreeNative(w);
  if (w->type == WIDGET_T_TABLE) JIX_WidgetTableRelease(w);
  // Draw widgets keep their drag_notify in area.tree too, hence the shared branch.
  if ((w->type == WIDGET_T_TREE || w->type == WIDGET_T_DRAW) && w->area.tree.drag_notify) {
    JIX_WidgetCallbackFree(w->area.tree.drag_notify);
    w->area.tree.drag_notify = nullptr;
  }
  widget_reset_round_robin();
  JIX_LinkNodeFree(&g_records, w, sizeof *w);
}

// Climbs to the nearest base. The option is tested before the type, so a base that is itself a
// context menu counts.
int JIX_WidgetIsInMenu(WIDGET_REC *w) {
  for (; w && w != &JIX_WidgetRootRec; w = w->parent) {
    if (w->options & WOPT_CONTEXT_MENU) return 1;
    if (w->type == WIDGET_T_BASE) return 0;
  }
  return 0;
}

// Marks the whole subtree before any of it is freed, which lets JIX_WidgetDestroy turn away a
// second request made from a KILL_NOTIFY routine.
void JIX_WidgetMarkDestroyed(WIDGET_REC *w) {
  w->state |= WSTATE_DESTROYING;
  for (WIDGET_REC *c = w->child; c; c = c->sibling) JIX_WidgetMarkDestroyed(c);
}

// Destroys a subtree from the bottom up. Callers outside the recursion pass is_child as 0, so that
// the head marks the subtree and flushes its events once.
void JIX_WidgetDestroy(WIDGET_REC *w, int is_child) {
  WidgetLock lock;
  if (!is_child) {
    if (w->state & WSTATE_DESTROYING) return;
    JIX_WidgetMarkDestroyed(w);
    JIX_WidgetFlushEvents(w);
  }
  w->state &= ~(WSTATE_MANAGED | WSTATE_ACTIVE_COMMAND);
  widget_reset_round_robin();
  for (WIDGET_REC *c = w->child, *next; c; c = next) {
    // Read first, because the call frees c.
    next = c->sibling;
    JIX_WidgetDestroy(c, 1);
  }
  // Runs after the children are gone but while w and its ID still exist, so the routine can still
  // look the widget up.
  if (!g_final && w->callbacks[WIDGET_CB_KILL_NOTIFY]) {
    const bool saved = g_widget_kill_notify;
    g_widget_kill_notify = true;
    // An error that unwinds out of the routine leaves the flag set: the
    // records of the subtree are then reclaimed at the next statement of the
    // main level.
    call_with_id(w->callbacks[WIDGET_CB_KILL_NOTIFY], w->id);
    g_widget_kill_notify = saved;
    // Widgets the routine made under w go with it.
    for (WIDGET_REC *c = w->child, *next; c; c = next) {
      next = c->sibling;
      // These were made after the marking, so each is destroyed as the head of its own subtree,
      // with its own marking and flush.
      if (!(c->state & WSTATE_DESTROYING)) JIX_WidgetDestroy(c, 0);
    }
  }
  // Taken before the record is freed, since the group removal after it needs them.
  const JIX_ULONG id = w->id;
  const bool leader = w->state & WSTATE_GROUP_LEADER, member = w->state & WSTATE_GROUP_MEMBER;
  JIX_WidgetRecordFree(w, is_child);
  if (leader || member) JIX_WidgetGroupRemove(id, leader, member);
}

void JIX_WidgetDestroyAll(int final) {
  const bool saved = g_final;
  g_final = final != 0;
  try {
    for (;;) {
      // The search starts again from the root each time, because user code may have changed the
      // list. Bases already being destroyed are passed over; JIX_WidgetDestroy returns at once for
      // them and the loop would never end.
      WIDGET_REC *b = JIX_WidgetRootRec.child;
      while (b && (b->state & WSTATE_DESTROYING)) b = b->sibling;
      if (!b) break;
      // Kept so that b can be tested after the call, when its record may be freed or in use by
      // another widget.
      const JIX_ULONG id = b->id;
      wsi().Destroy(b);
      // A slot that left the base standing must not make this loop forever.
      if (widget_alive(b, id) && !(b->state & WSTATE_DESTROYING)) JIX_WidgetDestroy(b, 0);
    }
  } catch (...) {
    // Without this an error would leave g_final set, and later KILL_NOTIFY routines would be
    // skipped.
    g_final = saved;
    throw;
  }
  if (final) JIX_WidgetResetIdCounter();
  g_final = saved;
}

// Tells whether b lies in the subtree of a; a widget counts as its own descendant.
int JIX_WidgetIsDescendant(WIDGET_REC *a, WIDGET_REC *b) {
  if (!a || !b || a->top != b->top) return 0;
  // With equal tops, a top-level base holds b for certain, so no climb is needed.
  if (a->parent == &JIX_WidgetRootRec) return 1;
  for (WIDGET_REC *w = b; w && w != &JIX_WidgetRootRec; w = w->parent) {
    if (w == a) return 1;
    if (w->parent == &JIX_WidgetRootRec) return 0;
  }
  return 0;
}

// A null or empty name clears the slot.
void JIX_WidgetSetCallback(JIX_STRING *name, int is_function, WIDGET_CALLBACK_REC **slot) {
  WidgetLock lock;
  if (!name || name->slen <= 0) {
    if (*slot) {
      JIX_WidgetCallbackFree(*slot);
      *slot = nullptr;
    }
    return;
  }
  const std::string_view text(name->s, static_cast<size_t>(name->slen));
  if (text.find("::") != std::string_view::npos) JIX_Message(JIX_M_OBJ_METHODNOTALLOWED, MSG_LONGJMP);
  JIX_IDENT *id = JIX_IdentHash(name->s, name->slen, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
  // An existing record is used again, and its routine pointer is cleared so that a call cannot
  // reach the routine of the former name. The name checks come earlier, so a refused name leaves
  // the slot as it was.
  if (!*slot)
    *slot = static_cast<WIDGET_CALLBACK_REC *>(JIX_LinkNodeAlloc(&g_callbacks, kCallbacksPerBlock,
                                                                 sizeof(WIDGET_CALLBACK_REC),
                                                                 "widget callback structure", MSG_LONGJMP, nullptr));
  (*slot)->is_function = is_function ? 1 : 0;
  (*slot)->name = id;
  (*slot)->routine = nullptr;
}

// Leaves the slot that held the record unchanged; the caller must clear it.
void JIX_WidgetCallbackFree(WIDGET_CALLBACK_REC *rec) {
  WidgetLock lock;
  JIX_LinkNodeFree(&g_callbacks, rec, sizeof *rec);
}

JIX_VPTR JIX_WidgetCallRoutine(WIDGET_CALLBACK_REC *rec, int argc, JIX_VPTR *argv) {
  // The routine may release the record (by destroying its widget): what is
  // needed of it is read first.
  JIX_SYSPROC_CALL call{};
  call.is_function = rec->is_function;
  call.argc = argc;
  call.name = rec->name;
  call.routine = rec->routine;
  call.argv = argv;
  {
    // The braces end the unlocked stretch as soon as the routine returns, so the result is handled
    // under the lock again.
    Unlocked unlocked;
    JIX_InterpCallFromSysproc(&call);
  }
  // A procedure gives null. A function's result goes to the caller, who must release it if it is a
  // temporary.
  if (!call.is_function) {
    if (call.result && (call.result->flags & JIX_VAR_TEMP)) JIX_Deltmp(call.result);
    return nullptr;
  }
  return call.result;
}

// Returns 1 when every ID was found. The search stops at the first unknown one, whose entry in
// records is null; entries after it are not written.
int JIX_WidgetLookupIds(const JIX_ULONG *ids, WIDGET_REC **records, int count, int msg, JIX_VPTR bad_id) {
  JIX_ULONG unknown = 0;
  bool all = true;
  {
    WidgetLock lock;
    for (int i = 0; i < count; ++i) {
      records[i] = JIX_WidgetHashFind(nullptr, ids[i]);
      if (!records[i]) {
        unknown = ids[i];
        all = false;
        if (msg) JIX_Message(msg, MSG_LONGJMP, static_cast<int>(ids[i]));
        break;
      }
    }
  }
  // Receives 0 when all IDs were found, otherwise the first unknown one.
  if (bad_id) {
    JIX_LONG v = static_cast<JIX_LONG>(unknown);
    JIX_StoreScalar(bad_id, JIX_TYP_LONG, &v);
  }
  return all ? 1 : 0;
}

void JIX_WidgetNotifyRealize(WIDGET_REC *w) {
  WidgetLock lock;
  // Routines may create and destroy widgets: the subtree is taken by ID
  // first and each widget looked up again before its call.
  std::vector<JIX_ULONG> ids;
  collect_post_order(w, ids);
  for (JIX_ULONG id : ids) {
    WIDGET_REC *r = JIX_WidgetHashFind(nullptr, id);
    // Skips widgets destroyed by an earlier routine and those already notified, so a second pass
    // over the same tree does not repeat calls.
    if (!r || (r->state & (WSTATE_NOTIFIED | WSTATE_DESTROYING))) continue;
    WIDGET_CALLBACK_REC *cb = r->callbacks[WIDGET_CB_NOTIFY_REALIZE];
    if (!cb) continue;
    call_with_id(cb, id);
    // The routine may have destroyed its own widget, so the record is written to only if it still
    // belongs to this ID.
    if (widget_alive(r, id)) r->state |= WSTATE_NOTIFIED;
  }
}
