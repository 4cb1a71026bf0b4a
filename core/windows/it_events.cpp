// The interactive-tools event calls of the window procedures (it_events.hpp).
#include "windows/it_events.hpp"

#include <cstring>

namespace jix {
namespace {

// Passes event records on to a replaceable pair of callbacks held in g_queue; either may be null,
// and then nothing is queued or nothing is reported as waiting.
ItEventQueue g_queue;

}  // namespace

ItEventQueue it_event_set_queue(ItEventQueue queue) {
  const ItEventQueue previous = g_queue;
  g_queue = queue;
  return previous;
}

}  // namespace jix

extern "C" {

JIX_IT_EVENT *JIX_itEventNewEventRecord(JIX_HVID object) {
  auto *record = static_cast<JIX_IT_EVENT *>(JIX_MemAlloc(sizeof(JIX_IT_EVENT), "event record", MSG_LONGJMP));
  std::memset(record, 0, sizeof *record);
  record->object = object;
  return record;
}

void JIX_itEventQueueEvent(JIX_HVID object, JIX_IT_EVENT *record) {
  if (!record) return;
  record->object = object;
  if (jix::g_queue.queue) jix::g_queue.queue(*record);
  // Freed as soon as the callback returns, so a queue must copy the event to keep it.
  JIX_MemFree(record, "event record", MSG_RET);
}

int JIX_itEventQueueHasEvent(JIX_HVID object, int kind) {
  return jix::g_queue.has && jix::g_queue.has(object, kind) ? 1 : 0;
}

}  // extern "C"
