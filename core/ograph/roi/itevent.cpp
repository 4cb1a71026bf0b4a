// The event queues of interactive-tools windows (itevent.hpp).
#include "ograph/roi/itevent.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ograph/scene/classes.hpp"
#include "windows/layer/winsys.hpp"

namespace jix {
namespace {

// Keeps one first-in, first-out record queue for each registered window and turns waiting records
// into method calls on their target objects. Links sit in one global list. A producer makes a
// record for a registered window, fills it and queues it, which hands it over. The dispatch or
// flush loop then takes a record, with redundant ones dropped or merged, and delivers it by the
// method name of its kind. A queue's lock is held while its records are changed or searched but
// not during delivery, so a handler may queue more events. Registration has to come before any
// record can be made.
static_assert(sizeof(JIX_IT_EVENT) == 48, "record layout: next, target, kind, payload");
// The 16 bytes before the payload hold the next pointer, the target and the kind, which leaves 32
// of the 48 for the largest payload.
static_assert(offsetof(JIX_IT_EVENT, u) == 16, "the payload follows target and kind");
// Five fields fill 40 bytes with 8-byte pointers, because the window id is padded to 8 in front of
// the lock.
static_assert(sizeof(JIX_IT_WINDOW_LINK) == 40, "link layout: next, window, lock, first, last");

constexpr const char *kLinkPurpose = "itWindowLink list";
constexpr const char *kRecordPurpose = "JIX_itEventNewEventRecord";
constexpr int kPerDispatch = 15;

// Newest first; changed on the main thread only.
JIX_IT_WINDOW_LINK *g_links = nullptr;

// Holds a queue's lock (none for a queue without one) for one operation.
class QueueLock {
 public:
  // A link must outlive its QueueLock: the lock pointer is copied here, but the destructor still
  // leaves that same lock.
  explicit QueueLock(JIX_IT_WINDOW_LINK *link) : lock_(link->lock) { JIX_EnterCriticalSection(lock_); }
  ~QueueLock() { JIX_LeaveCriticalSection(lock_); }
  QueueLock(const QueueLock &) = delete;
  QueueLock &operator=(const QueueLock &) = delete;

 private:
  JIX_THREAD_MUTEX *lock_;
};

// Only a callback record owns a string, so the kind must still be right when a record is freed.
// With another kind the payload bytes are not text.
void free_record(JIX_IT_EVENT *record) {
  if (record->kind == JIX_IT_EVENT_CALLBACK) JIX_StrDelete(&record->u.callback.text, 1);
  JIX_MemFree(record, kRecordPurpose, MSG_RET);
}

// Removes and returns the first record (the lock held).
JIX_IT_EVENT *pop_first(JIX_IT_WINDOW_LINK *link) {
  JIX_IT_EVENT *r = link->first;
  if (!r) return nullptr;
  link->first = r->next;
  // Taking the sole record empties both ends. A stale last pointer would make the next queued
  // record hang off freed memory.
  if (!link->first) link->last = nullptr;
  r->next = nullptr;
  return r;
}

// Walks the whole queue, so the caller must already hold its lock.
bool queued_kind(const JIX_IT_WINDOW_LINK *link, JIX_LONG kind) {
  for (const JIX_IT_EVENT *r = link->first; r; r = r->next)
    if (r->kind == kind) return true;
  return false;
}

bool has_records(JIX_IT_WINDOW_LINK *link) {
  QueueLock hold(link);
  return link->first != nullptr;
}

// The union of two expose rectangles into into.
void merge_expose(const JIX_IT_EVENT &from, JIX_IT_EVENT &into) {
  auto &a = from.u.expose;
  auto &b = into.u.expose;
  // The far edges are worked out before b.x and b.y change, and in 64 bits so that position plus
  // size cannot overflow. For example, 10 by 10 rectangles at (0,0) and (5,5) give edges at 15 and
  // become one of 15 by 15 at (0,0).
  const int64_t right = std::max<int64_t>(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  const int64_t bottom = std::max<int64_t>(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  b.x = std::min(a.x, b.x);
  b.y = std::min(a.y, b.y);
  b.width = static_cast<int32_t>(right - b.x);
  b.height = static_cast<int32_t>(bottom - b.y);
}

// Frees the temporaries of one delivery, also when the method unwinds.
struct Temporaries {
  // Eight slots are exactly what a keyboard event needs, and add does not check the bound. A kind
  // with more arguments needs a larger array.
  JIX_VPTR v[8] = {};
  int n = 0;
  JIX_VPTR target = nullptr;
  ~Temporaries() {
    for (int i = 0; i < n; ++i) JIX_Deltmp(v[i]);
    // The target goes last, after the arguments of the call made on it.
    if (target) JIX_Deltmp(target);
  }
  void add(JIX_VPTR t) { v[n++] = t; }
};

struct KindInfo {
  const char *method;
};
// Indexed by record kind, so the order here must follow the kind constants. Slot 0 is no event,
// and the other 16 match the 1 to 16 range test in JIX_itEventDeliver.
constexpr KindInfo kKinds[] = {{nullptr},    {"OnMouseDown"}, {"OnMouseUp"}, {"OnMouseMotion"}, {"OnKeyboard"},
                               {"OnExpose"}, {"OnResize"},    {"OnEnter"},   {"OnExit"},        {"OnScroll"},
                               {"OnTimer"},  {"OnCallback"},  {"OnWheel"},   {"OnStart"},       {"OnDone"},
                               {"OnAbort"},  {"OnProgress"}};

// Runs for an object of the window class on a session reset; unregistering an object without a
// queue does nothing.
void session_reset(JIX_HEAPVAR *hv) {
  if (hv) JIX_itEventUnregisterObject(hv->hvid);
}

}  // namespace

JIX_IT_WINDOW_LINK *it_event_link(JIX_HVID object) {
  for (JIX_IT_WINDOW_LINK *l = g_links; l; l = l->next)
    if (l->object == object) return l;
  return nullptr;
}

JIX_IT_WINDOW_LINK *it_event_links() { return g_links; }

}  // namespace jix

using jix::it_event_link;

extern "C" {

JIX_IT_WINDOW_LINK *JIX_itEventRegisterObject(JIX_HVID object, int lock) {
  // Registering twice gives back the first link, and the lock argument of the second call then has
  // no effect.
  if (JIX_IT_WINDOW_LINK *existing = it_event_link(object)) return existing;
  if (!object || !JIX_HeapVarHashFind(object)) return nullptr;
  auto *link =
      static_cast<JIX_IT_WINDOW_LINK *>(JIX_MemAlloc(sizeof(JIX_IT_WINDOW_LINK), jix::kLinkPurpose, MSG_RET));
  if (!link) return nullptr;
  *link = JIX_IT_WINDOW_LINK{};
  link->object = object;
  if (lock) {
    // The link is not in the list yet, so if making the lock throws, nothing else would free it.
    try {
      link->lock = JIX_InitializeCriticalSection();
    } catch (...) {
      JIX_MemFree(link, jix::kLinkPurpose, MSG_RET);
      throw;
    }
  }
  link->next = jix::g_links;
  jix::g_links = link;
  return link;
}

void JIX_itEventUnregisterObject(JIX_HVID object) {
  // Walks by the address of each next pointer, so removing the head needs no special case. The
  // link leaves the list before its records are freed, and later lookups no longer find it.
  JIX_IT_WINDOW_LINK **at = &jix::g_links;
  while (*at && (*at)->object != object) at = &(*at)->next;
  JIX_IT_WINDOW_LINK *link = *at;
  if (!link) return;
  *at = link->next;
  {
    // The inner scope releases the lock before the lock itself is deleted below.
    jix::QueueLock hold(link);
    while (JIX_IT_EVENT *r = jix::pop_first(link)) jix::free_record(r);
  }
  JIX_DeleteCriticalSection(link->lock);
  JIX_MemFree(link, jix::kLinkPurpose, MSG_RET);
}

JIX_IT_EVENT *JIX_itEventNewEventRecord(JIX_HVID object) {
  // Null for an unregistered window; JIX_itEventQueueEvent accepts that null and does nothing.
  if (!it_event_link(object)) return nullptr;
  auto *record = static_cast<JIX_IT_EVENT *>(JIX_MemAlloc(sizeof(JIX_IT_EVENT), jix::kRecordPurpose, MSG_LONGJMP));
  // Zeroing leaves a callback's text an empty descriptor, so a record freed before it is filled
  // has no stray pointer to release.
  std::memset(record, 0, sizeof *record);
  record->object = object;
  return record;
}

// Takes ownership of the record in each case: it is queued, or freed when the window has no link.
// The caller must not touch it afterwards.
void JIX_itEventQueueEvent(JIX_HVID object, JIX_IT_EVENT *record) {
  if (!record) return;
  JIX_IT_WINDOW_LINK *link = it_event_link(object);
  // A record whose window went away after it was made has nowhere to wait.
  if (!link) {
    jix::free_record(record);
    return;
  }
  record->next = nullptr;
  jix::QueueLock hold(link);
  if (link->last)
    link->last->next = record;
  else
    link->first = record;
  link->last = record;
}

int JIX_itEventQueueHasEvent(JIX_HVID object, int kind) {
  JIX_IT_WINDOW_LINK *link = it_event_link(object);
  if (!link) return 0;
  jix::QueueLock hold(link);
  return jix::queued_kind(link, kind) ? 1 : 0;
}

int JIX_itEventPending(void) {
  for (JIX_IT_WINDOW_LINK *l = jix::g_links; l; l = l->next)
    if (jix::has_records(l)) return 1;
  return 0;
}

void JIX_itEventFreeEventRecord(JIX_IT_WINDOW_LINK *, JIX_IT_EVENT *first, JIX_IT_EVENT *last) {
  JIX_IT_EVENT *r = first;
  while (r) {
    JIX_IT_EVENT *next = r->next;
    // Without last, only the first record goes. The next pointer was read beforehand because the
    // record is freed before the loop moves on.
    const bool end = !last || r == last;
    jix::free_record(r);
    if (end) break;
    r = next;
  }
}

int JIX_itEventTakeNext(JIX_IT_WINDOW_LINK *link, JIX_IT_EVENT *out) {
  // The window object may have been destroyed while its queue lived on. The link is freed here, so
  // a caller must not use it after a 0 return.
  if (!JIX_HeapVarHashFind(link->object)) {
    JIX_itEventUnregisterObject(link->object);
    return 0;
  }
  JIX_IT_EVENT *chosen = nullptr;
  {
    jix::QueueLock hold(link);
    while (JIX_IT_EVENT *r = jix::pop_first(link)) {
      bool drop = false;
      switch (r->kind) {
        case JIX_IT_EVENT_MOUSEMOTION:
        // Looks only at the newest waiting record: with motion, motion, motion queued, the first
        // two are dropped and the third is delivered.
        case JIX_IT_EVENT_WHEEL: drop = link->last && link->last->kind == r->kind; break;
        case JIX_IT_EVENT_RESIZE:
        // Any later record of the same kind makes this one redundant, even with other kinds in
        // between, since the last size or scroll position is the one that counts.
        case JIX_IT_EVENT_SCROLL: drop = jix::queued_kind(link, r->kind); break;
        case JIX_IT_EVENT_EXPOSE:
          // Only directly following exposes are merged. The union is written into the next record,
          // so a run of three folds step by step into the third.
          if (link->first && link->first->kind == JIX_IT_EVENT_EXPOSE) {
            jix::merge_expose(*r, *link->first);
            drop = true;
          }
          break;
        default: break;
      }
      if (!drop) {
        chosen = r;
        break;
      }
      JIX_itEventFreeEventRecord(link, r, nullptr);
    }
  }
  if (!chosen) return 0;
  *out = *chosen;
  out->next = nullptr;
  // The copy owns a callback's text now.
  chosen->kind = 0;
  // Frees just the block; free_record would also look at the payload, which out now holds.
  JIX_MemFree(chosen, jix::kRecordPurpose, MSG_RET);
  return 1;
}

void JIX_itEventDeliver(JIX_IT_WINDOW_LINK *, JIX_IT_EVENT *record) {
  const JIX_LONG kind = record->kind;
  // The kind indexes kKinds below, so a value outside the table must be stopped here.
  if (kind < 1 || kind > 16) {
    JIX_Message(JIX_M_IT_BADEVENTTYPE, MSG_RET);
    return;
  }
  jix::Temporaries t;
  const auto &u = record->u;
  switch (kind) {
    case JIX_IT_EVENT_MOUSEDOWN:
      t.add(JIX_GettmpLong(u.mouse_down.x));
      t.add(JIX_GettmpLong(u.mouse_down.y));
      t.add(JIX_GettmpUInt(u.mouse_down.buttons));
      t.add(JIX_GettmpULong(u.mouse_down.modifiers));
      t.add(JIX_GettmpUInt(u.mouse_down.clicks));
      break;
    case JIX_IT_EVENT_MOUSEUP:
      t.add(JIX_GettmpLong(u.mouse_up.x));
      t.add(JIX_GettmpLong(u.mouse_up.y));
      t.add(JIX_GettmpUInt(u.mouse_up.buttons));
      break;
    case JIX_IT_EVENT_MOUSEMOTION:
      t.add(JIX_GettmpLong(u.motion.x));
      t.add(JIX_GettmpLong(u.motion.y));
      t.add(JIX_GettmpULong(u.motion.modifiers));
      break;
    case JIX_IT_EVENT_KEYBOARD:
      t.add(JIX_GettmpByte(u.keyboard.is_ascii));
      t.add(JIX_GettmpByte(u.keyboard.character));
      t.add(JIX_GettmpULong(u.keyboard.key_value));
      t.add(JIX_GettmpLong(u.keyboard.x));
      t.add(JIX_GettmpLong(u.keyboard.y));
      t.add(JIX_GettmpLong(u.keyboard.press));
      t.add(JIX_GettmpLong(u.keyboard.release));
      t.add(JIX_GettmpULong(u.keyboard.modifiers));
      break;
    case JIX_IT_EVENT_EXPOSE:
      t.add(JIX_GettmpLong(u.expose.x));
      t.add(JIX_GettmpLong(u.expose.y));
      t.add(JIX_GettmpLong(u.expose.width));
      t.add(JIX_GettmpLong(u.expose.height));
      break;
    case JIX_IT_EVENT_RESIZE:
      t.add(JIX_GettmpLong(u.resize.width));
      t.add(JIX_GettmpLong(u.resize.height));
      break;
    case JIX_IT_EVENT_SCROLL:
      t.add(JIX_GettmpLong(u.scroll.x));
      t.add(JIX_GettmpLong(u.scroll.y));
      break;
    case JIX_IT_EVENT_CALLBACK: {
      t.add(JIX_GettmpByte(u.callback.flag));
      JIX_VPTR text = JIX_Gettmp();
      text->value.str = record->u.callback.text;
      // The temporary now owns the text. Clearing the record's copy keeps the string from being
      // released twice.
      record->u.callback.text = JIX_STRING{};
      text->type = JIX_TYP_STRING;
      // Only a string with its own storage is marked dynamic, which makes releasing the temporary
      // release the text too.
      if (text->value.str.stype) text->flags |= JIX_VAR_DYNAMIC;
      t.add(text);
      // The producer's reference on the target passes to this temporary.
      t.target = JIX_GettmpObjRef(record->object);
      // The temporary is made before this count is dropped, so the target still has a holder when
      // the producer's reference ends.
      JIX_HVID id = record->object;
      JIX_HeapDecrRefCount(&id, 1);
      break;
    }
    case JIX_IT_EVENT_WHEEL:
      t.add(JIX_GettmpLong(u.wheel.x));
      t.add(JIX_GettmpLong(u.wheel.y));
      t.add(JIX_GettmpLong(u.wheel.delta));
      t.add(JIX_GettmpULong(u.wheel.modifiers));
      break;
    case JIX_IT_EVENT_PROGRESS: t.add(JIX_GettmpDouble(u.progress.value)); break;
    default: break;
  }
  // Kinds without payload arguments, such as enter, exit and timer, call their method with none.
  JIX_ObjCallMethodByString(jix::kKinds[kind].method, record->object, nullptr, t.n, t.n ? t.v : nullptr, nullptr);
}

int JIX_itEventFlushObject(JIX_HVID object) {
  // A handler may destroy its window: the link is looked up again after
  // every delivery.
  while (JIX_IT_WINDOW_LINK *link = it_event_link(object)) {
    JIX_IT_EVENT record;
    if (!JIX_itEventTakeNext(link, &record)) break;
    JIX_itEventDeliver(link, &record);
  }
  return 0;
}

void JIX_itEventDispatchPending(void) {
  for (int pass = 0; pass < jix::kPerDispatch; ++pass) {
    // Each pass starts again at the head, because a handler may have added or removed links. A
    // pass that meets a vanished window still counts towards the 15.
    JIX_IT_WINDOW_LINK *link = jix::g_links;
    while (link && !jix::has_records(link)) link = link->next;
    if (!link) return;
    JIX_IT_EVENT record;
    if (JIX_itEventTakeNext(link, &record)) JIX_itEventDeliver(link, &record);
  }
}

int JIX_ForceProcessEvent(void) { return jix::winsys::wake() ? 1 : 0; }

void JIX_itInitialize(void) {
  // Without a structure definition for the window class no reset function is installed.
  if (JIX_STRUCT_DEF *sdef = JIX_StructDefJIXITWINDOW()) JIX_ObjSetSessionResetFunc(sdef, jix::session_reset);
}

}  // extern "C"
