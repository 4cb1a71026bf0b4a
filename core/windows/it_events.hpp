// The event records of interactive-tools windows, as the object-graphics
// window procedures queue them. The queue belongs to the interactive-tools
// window class; until it exists these calls queue nothing (the record is
// freed), and tests put a recording queue of their own in its place.
// Main thread only.
#pragma once

#include "jix_export.h"

extern "C" {

// Event kinds: the ON method of that name of the window object runs.
enum {
  JIX_IT_EVENT_MOUSEDOWN = 1,
  JIX_IT_EVENT_MOUSEUP = 2,
  JIX_IT_EVENT_MOUSEMOTION = 3,
  JIX_IT_EVENT_KEYBOARD = 4,
  JIX_IT_EVENT_EXPOSE = 5,
  JIX_IT_EVENT_RESIZE = 6,
  JIX_IT_EVENT_ENTER = 7,
  JIX_IT_EVENT_EXIT = 8,
  JIX_IT_EVENT_SCROLL = 9,
  JIX_IT_EVENT_TIMER = 10,
  JIX_IT_EVENT_CALLBACK = 11,
  JIX_IT_EVENT_WHEEL = 12,
};

// One event: the window object, the kind, then the fields of the kind in
// their order (coordinates in client pixels, y counted from the bottom).
typedef struct {
  JIX_HVID object;
  JIX_LONG kind;
  union {
    struct {
      int32_t x, y;
      int16_t buttons;  // 1 left, 2 middle, 4 right
      int32_t modifiers;
      int16_t clicks;   // 1, or 2 for a double click
    } mouse_down;
    struct {
      int32_t x, y;
      int16_t buttons;
    } mouse_up;
    struct {
      int32_t x, y, modifiers;
    } motion;
    struct {
      UCHAR is_ascii;   // 1 a character, 0 a special key, 2 input-method text
      UCHAR character;
      int32_t key_value;
      int32_t x, y;
      int32_t press, release;
      int32_t modifiers;
    } keyboard;
    struct {
      int32_t x, y, width, height;
    } expose;
    struct {
      int32_t width, height;
    } resize;
    struct {
      int32_t x, y, clicks, modifiers;
    } wheel;
  } u;
} JIX_IT_EVENT;

// A zeroed record for the window object (the caller fills it and queues it).
JIX_IT_EVENT *JIX_itEventNewEventRecord(JIX_HVID object);
// Appends the record to the window's queue, which takes it.
void JIX_itEventQueueEvent(JIX_HVID object, JIX_IT_EVENT *record);
// Nonzero when an event of the kind waits in the window's queue.
int JIX_itEventQueueHasEvent(JIX_HVID object, int kind);

}  // extern "C"

namespace jix {

// The queue the calls above use: its owner installs it (a null queue drops
// the records).
struct ItEventQueue {
  void (*queue)(const JIX_IT_EVENT &event) = nullptr;
  bool (*has)(JIX_HVID object, int kind) = nullptr;
};
// Installs queue; the previous one is returned.
ItEventQueue it_event_set_queue(ItEventQueue queue);

}  // namespace jix
