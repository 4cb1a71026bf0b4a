// Event dispatch: WIDGET_EVENT (the event engine), WIDGET_PROCESS_EVENTS, the
// tests of managed bases, the active modal list, superseding of queued
// events, and the destruction of bases the user closed while their
// destruction was deferred.
#include <cstring>
#include <string>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "compiler/interp/keywords.hpp"
#include "host/timers.hpp"
#include "host/uicb.hpp"
#include "ograph/roi/itevent.hpp"
#include "runtime/startup/init.hpp"
#include "widgets/widgets.hpp"


namespace jix {
namespace {

// The modal list grows by this many entries at a time, so that opening a further modal base rarely
// moves it.
constexpr int kModalGrowth = 20;
// The limit of scans in one internal run. The count lives in engine() and goes on across events,
// so it bounds the whole run and not the wait for a single event.
constexpr int kInternalPasses = 10;

// Where the next scan of the top-level bases starts, and the 1-based index
// into the list of IDs WIDGET_EVENT was given.
WIDGET_REC *g_rr_base = nullptr;
int g_rr_index = 0;
// Set by widget_set_event_break, for instance out of a handler. The engine then skips the wait on
// its next turn and delivers no event. Each run clears it at its start, so an earlier request
// doesn't carry over.
bool g_event_break = false;
// The order is that of opening, and the last entry is the active modal base. Each base appears at
// most once.
std::vector<WIDGET_REC *> g_modal;

bool it_events_pending() { return JIX_itEventPending() != 0; }

void it_events_dispatch() { JIX_itEventDispatchPending(); }

// Mask and value of the managed-activity modes.
struct Mode {
  uint64_t mask, value;
};
// Indexed by mode. Bits in the mask but not in the value must be clear. Mode 1 wants 0x80 and 0x1
// set with 0x40 and 0x8 clear; mode 2 also wants 0x100 clear. So a state of 0x181 matches mode 1
// but not mode 2.
constexpr Mode kModes[] = {{0x49, 0x1}, {0xC9, 0x81}, {0x1C9, 0x81}};

bool matches(const WIDGET_REC *b, int mode) { return (b->state & kModes[mode].mask) == kModes[mode].value; }

// Nested XMANAGER calls on the interpreter's stack (at most 2 counted).
int xmanager_frames() {
  // Walks from the current frame outward. Functions and frames without a named routine don't
  // count. The walk ends at 2, because the caller only asks whether there are at least two.
  int n = 0;
  for (JIX_FRAME *f = JIX_CurrentFrame(); f && n < 2; f = f->caller)
    if (f->routine && f->routine->name && !(f->routine->flags & JIX_PROBLK_F_FUNCTION) &&
        std::strcmp(f->routine->name->name, "XMANAGER") == 0)
      ++n;
  return n;
}

// The node comes from the FIFO of w's own top-level base, so when w is that base all of its events
// belong to it and the tree needn't be walked.
bool lies_in(WIDGET_REC *w, WIDGET_EVENT_NODE *n) { return w == w->top || JIX_WidgetIsDescendant(w, n->widget); }

// Types of draw events that a later one of the same type supersedes.
bool draw_type_supersedes(const WIDGET_EVENT_NODE *n) {
  JIX_INT t;
  // The bytes are copied out, as the event data is a raw byte array and reading a JIX_INT in place
  // could break alignment or aliasing rules.
  std::memcpy(&t, n->data.bytes + 12, sizeof t);
  return t == 2 || t == 3 || t == 4;
}

JIX_INT draw_type(const WIDGET_EVENT_NODE *n) {
  JIX_INT t;
  std::memcpy(&t, n->data.bytes + 12, sizeof t);
  return t;
}

// Tells whether a newer event may replace this one. A move of a top-level base may be replaced.
// Other kinds may not, except widget events, and these only when the widget has at least one of
// the listed option bits; for a draw widget the event type must qualify as well.
bool supersedable(const WIDGET_EVENT_NODE *n) {
  const WIDGET_REC *w = n->widget;
  if (n->kind == WIDGET_EV_TLB_MOVE) return w->type == WIDGET_T_BASE;
  if (n->kind != WIDGET_EV_WIDGET) return false;
  if (!(w->options & (0x2ULL | 0x8ULL | 0x100ULL | 0x20000ULL | 0x200000000ULL))) return false;
  return w->type != WIDGET_T_DRAW || draw_type_supersedes(n);
}

// The settings of one run of the engine.
struct Run {
  // Set by WIDGET_PROCESS_EVENTS. It limits the number of scans and makes an interrupt a returning
  // message instead of a jump out.
  bool internal = false;
  bool nowait = false, viz_nowait = false, break_on_expose = false, save_hourglass = false, yield_to_tty = false;
  int mode = 1;
  bool counting = false;
  // viz is the count asked for and remaining goes down by one for each event delivered, so their
  // difference is the number delivered so far.
  int viz = 0, remaining = 0;
  bool have_list = false;
  // The IDs are the lasting form of the caller's list. The records are looked up from them again
  // whenever widgets may have been destroyed, and an entry can be null in between.
  std::vector<JIX_ULONG> ids;
  std::vector<WIDGET_REC *> records;
  JIX_VPTR bad_id = nullptr;
  bool handler_ran = false;
  int action() const { return internal ? MSG_RET : MSG_LONGJMP; }
};

void free_temp(JIX_VPTR v) {
  if (v && (v->flags & JIX_VAR_TEMP)) JIX_Deltmp(v);
}

// The records of the ID list; false when one is unknown (reported, or into
// BAD_ID).
bool convert_ids(Run &r) {
  // With BAD_ID the message code is 0, so an unknown ID goes into the caller's variable and no
  // error is raised. Without it the lookup reports the error itself.
  r.records.assign(r.ids.size(), nullptr);
  return JIX_WidgetLookupIds(r.ids.data(), r.records.data(), static_cast<int>(r.ids.size()),
                             r.bad_id ? 0 : JIX_M_WIDGET_BADID, r.bad_id) != 0;
}

// Step 4: the event (or none) becomes a structure and walks up from its
// widget to the one waited on. Returns the structure that is the result, or
// null when a handler consumed the event.
JIX_VPTR deliver(Run &r, WIDGET_EVENT_NODE *node, WIDGET_REC *waited) {
  // The widget is read before the conversion, and the node isn't touched again after it.
  WIDGET_REC *w = node ? node->widget : nullptr;
  JIX_VPTR ev = JIX_WidgetEventToStruct(node, w ? w->type : 0);
  if (w) {
    // An event counts as delivered whether a handler consumes it or it ends up as the result.
    if (r.counting) --r.remaining;
    for (WIDGET_REC *x = w; x && x != &JIX_WidgetRootRec;) {
      if (WIDGET_CALLBACK_REC *handler = x->callbacks[WIDGET_CB_EVENT]) {
        JIX_WidgetEventSetHandler(ev, x);
        // The handler may destroy its own widget, and its callback record with it. The ID and a
        // copy of the name are kept so that the checks after the call don't depend on either.
        const JIX_ULONG xid = x->id;
        const std::string name = handler->name->name;
        JIX_VPTR result;
        try {
          result = JIX_WidgetCallRoutine(handler, 1, &ev);
        } catch (...) {
          // ev belongs to this function until it is returned, so an error leaving the handler must
          // release it on the way out.
          free_temp(ev);
          throw;
        }
        r.handler_ran = true;
        bool passed_on = false;
        if (result) {
          bool is_event;
          try {
            is_event = JIX_WidgetCheckEventStruct(result, name.c_str()) != 0;
          } catch (...) {
            free_temp(result);
            free_temp(ev);
            throw;
          }
          // A handler function passes an event on by returning an event structure, which replaces
          // the old one and goes to the next widget up. A result of another kind, or a widget
          // destroyed meanwhile, ends the walk, and so does a procedure, which has no result.
          if (is_event && widget_alive(x, xid)) {
            free_temp(ev);
            // A temporary is simply taken over. Any other variable still belongs to someone else,
            // so it is copied, and ev stays a temporary that can be freed on each path.
            if (result->flags & JIX_VAR_TEMP) {
              ev = result;
            } else {
              ev = JIX_Gettmp();
              JIX_VarCopy(result, ev);
            }
            passed_on = true;
          } else {
            free_temp(result);
          }
        }
        if (!passed_on) {
          free_temp(ev);
          return nullptr;
        }
      }
      // The test comes after the handler call, so the handler of the widget waited on still runs,
      // but those above it don't.
      if (x == waited) break;
      x = x->parent;
    }
  }
  // Not consumed, or no event at all.
  if (it_events_pending()) {
    it_events_dispatch();
    free_temp(ev);
    return nullptr;
  }
  return ev;
}

// kFound with a null node means that the wait was interrupted, and the engine then returns no
// value. kNone ends the wait with an empty event. kNothingYet lets the loop wait on.
enum class Wait { kFound, kNone, kNothingYet };

// One try of every top-level base, from the round-robin position.
Wait scan_bases(Run &, WIDGET_EVENT_NODE **found, WIDGET_REC **waited) {
  bool again = false;
  // The remembered base may have been destroyed since, so it is used only if it is still a
  // top-level one; otherwise the scan starts at the first.
  WIDGET_REC *start = widget_is_top_level(g_rr_base) ? g_rr_base : JIX_WidgetRootRec.child;
  for (;;) {
    bool restart = false;
    for (WIDGET_REC *b = start; b;) {
      if (b->state & WSTATE_DESTROYING) {
        b = b->sibling;
        continue;
      }
      int destroyed = 0;
      WIDGET_EVENT_NODE *n = JIX_WidgetEventTake(b, &destroyed);
      if (n) {
        *found = n;
        *waited = b;
        // The next scan starts behind the base that has just been served, so one busy base can't
        // starve the others.
        g_rr_base = b->sibling;
        return Wait::kFound;
      }
      // Taking an event can run the window system, and a widget may go in the process. The sibling
      // links read so far may be out of date, so the scan begins again at the first base.
      if (destroyed) {
        restart = true;
        break;
      }
      if (JIX_WidgetRootRec.ev_head) return Wait::kNone;
      b = b->sibling;
    }
    if (restart) {
      if (!JIX_WidgetRootRec.child) return Wait::kNone;
      start = JIX_WidgetRootRec.child;
      continue;
    }
    // A scan that began in the middle is followed by one full scan. With bases A, B, C and a start
    // at B, the order is B, C, then A, B, C.
    if (start != JIX_WidgetRootRec.child && !again) {
      again = true;
      start = JIX_WidgetRootRec.child;
      continue;
    }
    return Wait::kNothingYet;
  }
}

// One try of every listed widget, from the next index.
Wait scan_list(Run &r, WIDGET_EVENT_NODE **found, WIDGET_REC **waited) {
  const int count = static_cast<int>(r.records.size());
  // Steps the 1-based index and wraps it. With three widgets it runs 1, 2, 3, 1. At index 2 the
  // loop below tries the records at positions 1, 2 and 0.
  g_rr_index = g_rr_index % count + 1;
  for (int i = 0; i < count; ++i) {
    WIDGET_REC *w = r.records[static_cast<size_t>((g_rr_index - 1 + i) % count)];
    if (!w || (w->state & WSTATE_DESTROYING)) continue;
    int destroyed = 0;
    WIDGET_EVENT_NODE *n = JIX_WidgetEventTake(w, &destroyed);
    if (n) {
      *found = n;
      *waited = w;
      return Wait::kFound;
    }
    // A destruction may have left other records dangling, so the whole list is looked up again
    // before the scan goes on.
    if (destroyed && !convert_ids(r)) return Wait::kNone;
  }
  return Wait::kNothingYet;
}

// Step 3g: waits for an event; kFound with it, kNone to deliver none.
Wait wait_loop(Run &r, int *passes, WIDGET_EVENT_NODE **found, WIDGET_REC **waited) {
  const JIX_WSI_TABLE &t = wsi();
  for (;;) {
    // Passes are counted before the scan, so ten scans are made and the eleventh attempt gives up.
    if (r.internal && ++*passes > kInternalPasses) return Wait::kNone;
    const Wait w = r.have_list ? scan_list(r, found, waited) : scan_bases(r, found, waited);
    if (w == Wait::kFound) return w;
    // In the modes without waiting one scan is enough, and the loop never reaches ProcessEvents(1)
    // below.
    if (w == Wait::kNone || r.nowait || r.viz_nowait) return Wait::kNone;
    if (r.break_on_expose && JIX_WidgetDrawExposePending()) return Wait::kNone;
    if (it_events_pending()) return Wait::kNone;
    // The interpreter is put back into its running state before the message, because with
    // MSG_LONGJMP control doesn't come back here.
    if (JIX_BailOut(0)) {
      set_interp_state(kInterpRunning);
      JIX_Message(JIX_M_SIGINT, r.action());
      *found = nullptr;
      return Wait::kFound;  // no value
    }
    if (r.yield_to_tty && t.CommandInputPending && t.CommandInputPending()) return Wait::kNone;
    // Timer callbacks and breakpoint updates get their turn on each round, ahead of the call that
    // may wait.
    JIX_AsyncTimerInvokeCallbacks();
    JIX_UicbUpdateBreakpoints();
    if (t.ProcessEvents(1)) {
      // Window system events may have destroyed widgets. The listed records are renewed, and
      // without a list the wait ends once no base is left, as nothing could then send an event.
      if (r.have_list) {
        if (!convert_ids(r)) return Wait::kNone;
      } else if (!JIX_WidgetRootRec.child) {
        return Wait::kNone;
      }
      if (JIX_WidgetDestroyMarkedNative(r.have_list ? r.records.data() : nullptr, static_cast<int>(r.records.size()),
                                        r.bad_id))
        return Wait::kNone;
    }
  }
}

// The engine, steps 3 to 5.
JIX_VPTR engine(Run &r) {
  JIX_WidgetInstallWSI();
  // Each run starts at the first base or the first listed widget. The position is global, so a run
  // started from within a handler resets that of the outer one too.
  widget_reset_round_robin();
  g_event_break = false;
  const JIX_WSI_TABLE &t = wsi();
  // Held for the whole run, handlers included. JIX_WidgetEventTake and others called from here
  // take it again, so the lock must let its own thread enter repeatedly.
  WidgetLock lock;
  if (r.counting) r.remaining = r.viz;
  int passes = 0;
  JIX_VPTR result = nullptr;
  bool interrupted = false;
  for (;;) {
    // a. The global FIFO first.
    bool took_global = false;
    while (WIDGET_EVENT_NODE *n = JIX_WidgetRootRec.ev_head) {
      // The node is unlinked before its handler runs, as the handler may start a run of its own
      // that reads the same FIFO. Events of bases that are gone or being destroyed are freed
      // undelivered.
      JIX_WidgetEventUnlink(&JIX_WidgetRootRec, nullptr, 0);
      if (widget_is_top_level(n->widget) && !(n->widget->state & WSTATE_DESTROYING)) {
        result = deliver(r, n, n->widget);
        took_global = true;
        break;
      }
      JIX_WidgetEventFreeRange(n, n);
    }
    if (took_global) {
      if (result) break;
      // A consumed event leads back to the top, so the global FIFO is emptied before any base is
      // scanned.
      continue;
    }
    // b.
    if (r.counting && r.remaining < 0) break;
    // c.
    if (!r.save_hourglass) t.SetHourglass(0);
    WIDGET_EVENT_NODE *found = nullptr;
    WIDGET_REC *waited = nullptr;
    Wait got = Wait::kNone;
    if (!g_event_break) {
      // e.
      if (r.nowait) t.ProcessEvents(0);
      // f.
      bool proceed = !r.have_list || convert_ids(r);
      proceed = proceed && !JIX_WidgetDestroyMarkedNative(r.have_list ? r.records.data() : nullptr,
                                                          static_cast<int>(r.records.size()), r.bad_id);
      // With no list and no active managed base nobody could end the wait, so an empty event is
      // returned instead.
      if (proceed && !r.have_list) proceed = JIX_WidgetManagedActive(r.mode) != 0;
      if (proceed) {
        got = wait_loop(r, &passes, &found, &waited);
        if (got == Wait::kFound && !found) {
          interrupted = true;
          break;
        }
      }
    }
    // An empty event ends the run, because its structure comes straight back as the result. A real
    // event ends it only if no handler consumed it.
    result = deliver(r, got == Wait::kFound ? found : nullptr, waited);
    if (result) break;
  }
  if (interrupted) return nullptr;
  // With VIZ_NOWAIT the result is the number of events and not a structure. Asked for 5 with 3
  // remaining, it is 2.
  if (r.counting) {
    free_temp(result);
    result = JIX_GettmpInt(static_cast<JIX_INT>(r.viz - r.remaining));
  }
  return result;
}

}  // namespace

void widget_reset_round_robin() {
  g_rr_base = nullptr;
  g_rr_index = 0;
}

void widget_set_event_break() { g_event_break = true; }
int widget_modal_count() { return static_cast<int>(g_modal.size()); }
// The index isn't checked; it must lie between 0 and widget_modal_count() - 1.
WIDGET_REC *widget_modal_entry(int i) { return g_modal[static_cast<size_t>(i)]; }

}  // namespace jix

using namespace jix;

JIX_VPTR JIX_widget_event(int argc, JIX_VPTR argv[], char *argk) {
  struct Keywords {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR bad_id;
    int break_on_expose;
    int nowait;
    int viz_nowait_given;
    JIX_LONG viz_nowait;
    int save_hourglass;
    int xmanager_block;
    int yield_to_tty;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"", 0, 0, 0, nullptr, nullptr},
      {"BAD_ID", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, bad_id)},
      {"BREAK_ON_EXPOSE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, break_on_expose)},
      {"NOWAIT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, nowait)},
      {"SAVE_HOURGLASS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, save_hourglass)},
      {"VIZ_NOWAIT", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(Keywords, viz_nowait_given),
       JIX_KW_OFFSET(Keywords, viz_nowait)},
      {"XMANAGER_BLOCK", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, xmanager_block)},
      {"YIELD_TO_TTY", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, yield_to_tty)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Keywords kw{};
  JIX_VPTR plain[1] = {nullptr};
  const int n = JIX_KWProcessByOffset(argc, argv, argk, kTable, plain, 1, &kw);
  KwFree kw_free{kw._jix_kw_free};
  Run r;
  r.nowait = kw.nowait != 0;
  r.break_on_expose = kw.break_on_expose != 0;
  r.save_hourglass = kw.save_hourglass != 0;
  r.yield_to_tty = kw.yield_to_tty != 0;
  r.mode = kw.xmanager_block ? 2 : 1;
  // A positive VIZ_NOWAIT both forbids waiting and turns on counting. Zero or a negative value
  // acts as if the keyword were absent.
  if (kw.viz_nowait > 0) {
    r.viz_nowait = true;
    r.counting = true;
    r.viz = kw.viz_nowait;
  }
  r.bad_id = kw.bad_id;
  if (n > 0) {
    JIX_VPTR ids = plain[0];
    // The type must be exactly LONG; other integer types aren't converted, because the data is
    // read below as an array of JIX_LONG.
    if (ids->type != JIX_TYP_LONG) JIX_Message(JIX_M_EZ_TYPERR, MSG_LONGJMP, "must", "LONG", JIX_VarName(ids));
    JIX_MEMINT count = 0;
    char *data = nullptr;
    JIX_VarGetData(ids, &count, &data, 0);
    const auto *longs = reinterpret_cast<const JIX_LONG *>(data);
    // The IDs are copied, so handlers may change or delete the caller's variable during the run.
    for (JIX_MEMINT i = 0; i < count; ++i) r.ids.push_back(static_cast<JIX_ULONG>(longs[i]));
    r.have_list = true;
  } else if (r.bad_id) {
    JIX_Message(JIX_M_WIDGET_NOEVENTBADID, MSG_LONGJMP);
  }
  return engine(r);
}

void JIX_widget_process_events(int argc, JIX_VPTR argv[], char *argk) {
  struct Keywords {
    JIX_KW_RESULT_FIRST_FIELD;
    int while_managed;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"WHILE_MANAGED", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, while_managed)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Keywords kw{};
  JIX_KWProcessByOffset(argc, argv, argk, kTable, nullptr, 1, &kw);
  if (kw._jix_kw_free) JIX_KWFree();
  if (kw.while_managed) {
    // Each run ends with an event that no handler consumed, or with none, and its result is thrown
    // away. Runs follow until the last managed base is gone.
    while (JIX_WidgetManagedActive(1)) {
      Run r;
      free_temp(engine(r));
    }
    return;
  }
  Run r;
  // Serves what is already waiting and returns, within the pass limit of internal runs.
  r.internal = true;
  r.nowait = true;
  free_temp(engine(r));
  if (r.handler_ran) JIX_UicbWidgetProcEvCBIssued();
}

int JIX_WidgetManagedEventsWaiting(void) {
  WidgetLock lock;
  for (WIDGET_REC *b = JIX_WidgetRootRec.child; b; b = b->sibling) {
    // A base that the user closed counts as waiting work, because its deferred destruction is
    // still to be done. One already being destroyed doesn't.
    if ((b->state & (WSTATE_CLOSE_PENDING | WSTATE_DESTROYING)) == WSTATE_CLOSE_PENDING) return 1;
    if ((b->state & (WSTATE_REALIZED | WSTATE_MANAGED)) == (WSTATE_REALIZED | WSTATE_MANAGED) && b->ev_head)
      return 1;
  }
  return it_events_pending() ? 1 : 0;
}

int JIX_managed_events_pending(void) {
  JIX_WidgetInstallWSI();
  if (JIX_WidgetManagedEventsWaiting()) return 1;
  wsi().SetHourglass(0);
  return 0;
}

int JIX_WidgetManagedActive(int mode) {
  // Mode 2 falls back to 1 when the interpreter isn't in JIX_MODE_EVENTS, and an unknown mode
  // becomes 1 as well, which keeps the index into kModes within range.
  if (mode == 2 && !(mode_word() & JIX_MODE_EVENTS)) mode = 1;
  if (mode < 0 || mode > 2) mode = 1;
  WidgetLock lock;
  for (WIDGET_REC *b = JIX_WidgetRootRec.child; b; b = b->sibling)
    if (matches(b, mode)) return mode == 2 && xmanager_frames() >= 2 ? 0 : 1;
  return 0;
}

int JIX_WidgetDrawExposePending(void) {
  WidgetLock lock;
  for (WIDGET_REC *b = JIX_WidgetRootRec.child; b; b = b->sibling) {
    if (!matches(b, 1)) continue;
    for (WIDGET_EVENT_NODE *n = b->ev_head; n; n = n->next)
      if (n->kind == WIDGET_EV_WIDGET && n->widget->type == WIDGET_T_DRAW && draw_type(n) == 4) return 1;
  }
  return 0;
}

JIX_ULONG JIX_WidgetDestroyMarkedNative(WIDGET_REC **records, int count, JIX_VPTR bad_id) {
  WidgetLock lock;
  const JIX_WSI_TABLE &t = wsi();
  // Closed by the user but not yet being destroyed, so that a base isn't destroyed twice.
  const auto pending = [](const WIDGET_REC *w) {
    return (w->state & (WSTATE_CLOSE_PENDING | WSTATE_DESTROYING)) == WSTATE_CLOSE_PENDING;
  };
  JIX_ULONG last = 0;
  if (records) {
    for (int i = 0; i < count; ++i) {
      WIDGET_REC *w = records[i];
      if (!w || !pending(w)) continue;
      last = w->id;
      t.Destroy(w);
      // The entry is cleared because the record is gone; scan_list passes over null entries.
      records[i] = nullptr;
    }
  } else {
    for (WIDGET_REC *b = JIX_WidgetRootRec.child; b;) {
      if (!pending(b)) {
        b = b->sibling;
        continue;
      }
      last = b->id;
      t.Destroy(b);
      // Destroying a base changes the sibling list and may take others along, so the search starts
      // over. It ends because a destroyed base either leaves the list or no longer counts as
      // pending.
      b = JIX_WidgetRootRec.child;
    }
  }
  if (!last) return 0;
  t.ProcessEvents(0);
  // If several were destroyed, only the last ID is reported. It goes into BAD_ID when given;
  // otherwise, for a listed widget, the error is raised and the function doesn't return. Without a
  // list the ID is just returned.
  if (bad_id) {
    JIX_LONG v = static_cast<JIX_LONG>(last);
    JIX_StoreScalar(bad_id, JIX_TYP_LONG, &v);
  } else if (records) {
    JIX_Message(JIX_M_WIDGET_BADID, MSG_LONGJMP, static_cast<int>(last));
  }
  return last;
}

void JIX_WidgetModalListAdd(WIDGET_REC *base) {
  // A base already in the list keeps its place and isn't moved to the end.
  for (WIDGET_REC *b : g_modal)
    if (b == base) return;
  if (g_modal.size() == g_modal.capacity()) g_modal.reserve(g_modal.size() + kModalGrowth);
  g_modal.push_back(base);
}

void JIX_WidgetModalListRemove(WIDGET_REC *base) {
  for (auto it = g_modal.begin(); it != g_modal.end(); ++it)
    if (*it == base) {
      // Erasing keeps the order of the rest, so when the last entry goes, the one before it
      // becomes the active modal base.
      g_modal.erase(it);
      return;
    }
}

WIDGET_EVENT_NODE *JIX_WidgetEventTake(WIDGET_REC *w, int *destroyed) {
  WidgetLock lock;
  *destroyed = 0;
  // Events wait in the FIFO of the top-level base, whichever widget below it they belong to.
  WIDGET_REC *b = w->top;
  for (;;) {
    WIDGET_REC *m = g_modal.empty() ? nullptr : g_modal.back();
    WIDGET_EVENT_NODE *first = b->ev_head;
    if (!first) return nullptr;
    WIDGET_EVENT_NODE *prev = nullptr, *taken = nullptr;
    if (lies_in(w, first) && (!m || m == w || first->widget->type == WIDGET_T_DRAW)) {
      taken = first;
    } else {
      // The search keeps the predecessor, as unlinking from the middle of the list needs it; a
      // null prev stands for the head. Events of draw widgets are taken even while a modal base is
      // active.
      for (prev = first; prev->next; prev = prev->next) {
        WIDGET_EVENT_NODE *n = prev->next;
        if (lies_in(w, n) && (!m || n->widget == m || n->widget->type == WIDGET_T_DRAW)) {
          taken = n;
          break;
        }
      }
      if (!taken) return nullptr;
    }
    WIDGET_REC *ew = taken->widget;
    const bool top_level = ew->parent == &JIX_WidgetRootRec;
    const bool check = supersedable(taken);
    // Whether it is the widget's newest event: its own pointer, for a
    // top-level base the end of its FIFO.
    const bool was_newest = check && (top_level ? b->ev_tail == taken : ew->ev_tail == taken);
    JIX_WidgetEventUnlink(b, prev, 0);
    if (!check) return taken;
    if (was_newest) {
      // Let the window system deliver what waits, then look again.
      const JIX_ULONG id = ew->id;
      wsi().ProcessEvents(0);
      if (!widget_alive(ew, id)) {
        // The node is out of the FIFO by now, so it must be freed here. The flag tells the scans
        // that their records may be out of date.
        JIX_WidgetEventFreeRange(taken, taken);
        *destroyed = 1;
        return nullptr;
      }
    }
    WIDGET_EVENT_NODE *newest = top_level ? b->ev_tail : ew->ev_tail;
    // For a top-level base the tail may belong to another widget, hence the widget test. With two
    // queued draw events of type 2, the first is freed and the loop takes the second; if the
    // newest is of type 3, the first is returned.
    if (newest && newest->widget == ew && newest->kind == taken->kind &&
        (ew->type != WIDGET_T_DRAW || draw_type(newest) == draw_type(taken))) {
      JIX_WidgetEventFreeRange(taken, taken);
      continue;  // superseded by the newer one
    }
    return taken;
  }
}
