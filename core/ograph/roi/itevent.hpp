// The event queues of interactive-tools windows: the list of window links,
// the record kinds and the exported calls are in export/jix_itevent.h; the
// calls below serve the core's own loops. Main thread, except that a queue
// registered with the lock option may be fed from any thread.
#pragma once

#include "jix_export.h"
#include "export/jix_itevent.h"

extern "C" {

// 1 when a record of the kind waits in the window's queue.
int JIX_itEventQueueHasEvent(JIX_HVID object, int kind);
// 1 when any window's queue holds a record.
int JIX_itEventPending(void);
// Delivers at most 15 waiting records, newest registered window first.
void JIX_itEventDispatchPending(void);
// Frees first and, when last is given, every record after it up to last.
void JIX_itEventFreeEventRecord(JIX_IT_WINDOW_LINK *link, JIX_IT_EVENT *first, JIX_IT_EVENT *last);
// Takes the next record to deliver from the link's queue, dropping and
// merging the ones a later record makes redundant, into *out; 0 when the
// queue is empty or its window has gone (the link is then unregistered).
int JIX_itEventTakeNext(JIX_IT_WINDOW_LINK *link, JIX_IT_EVENT *out);
// Calls the method of the record's kind on its target.
void JIX_itEventDeliver(JIX_IT_WINDOW_LINK *link, JIX_IT_EVENT *record);
// The start-up step of the interactive tools: the session reset of the
// window class, which forgets the queues of its objects.
void JIX_itInitialize(void);

}  // extern "C"

namespace jix {

// The link of a window, or null.
JIX_IT_WINDOW_LINK *it_event_link(JIX_HVID object);
// The first link of the list (newest first).
JIX_IT_WINDOW_LINK *it_event_links();

}  // namespace jix
