/*
 * Event queues of interactive-tools windows: one queue per registered
 * window object; native code queues records of the kinds below, and the
 * core's loop later delivers each as a method call (OnMouseDown, ...) on the
 * record's target object, merging bursts of motion, wheel, resize, scroll
 * and expose records.
 */
#ifndef JIX_EXPORT_ITEVENT_H
#define JIX_EXPORT_ITEVENT_H

JIX_BEGIN_DECLS

/* Record kinds: the method of that name of the target object runs. */
enum {
  JIX_IT_EVENT_MOUSEDOWN = 1,   /* OnMouseDown, x, y, button, modifiers, clicks */
  JIX_IT_EVENT_MOUSEUP = 2,     /* OnMouseUp, x, y, button */
  JIX_IT_EVENT_MOUSEMOTION = 3, /* OnMouseMotion, x, y, modifiers */
  JIX_IT_EVENT_KEYBOARD = 4,    /* OnKeyboard, 8 values */
  JIX_IT_EVENT_EXPOSE = 5,      /* OnExpose, x, y, width, height */
  JIX_IT_EVENT_RESIZE = 6,      /* OnResize, width, height */
  JIX_IT_EVENT_ENTER = 7,       /* OnEnter */
  JIX_IT_EVENT_EXIT = 8,        /* OnExit */
  JIX_IT_EVENT_SCROLL = 9,      /* OnScroll, x, y */
  JIX_IT_EVENT_TIMER = 10,      /* OnTimer */
  JIX_IT_EVENT_CALLBACK = 11,   /* OnCallback, flag, text */
  JIX_IT_EVENT_WHEEL = 12,      /* OnWheel, x, y, delta, modifiers */
  JIX_IT_EVENT_START = 13,      /* OnStart */
  JIX_IT_EVENT_DONE = 14,       /* OnDone */
  JIX_IT_EVENT_ABORT = 15,      /* OnAbort */
  JIX_IT_EVENT_PROGRESS = 16    /* OnProgress, value */
};

/* One event record: the next record of the queue, the target object, the
   kind, then the payload of the kind. Window coordinates count y upward
   from the bottom row; buttons are 1 left, 2 middle, 4 right; modifiers 1
   Shift, 2 Control, 4 Caps Lock, 8 Alt. */
typedef struct JIX_IT_EVENT {
  struct JIX_IT_EVENT *next;
  JIX_HVID object;
  JIX_LONG kind;
  union {
    struct {
      int32_t x, y;
      uint16_t buttons;
      uint32_t modifiers;
      uint16_t clicks; /* 1, or 2 for a double click */
    } mouse_down;
    struct {
      int32_t x, y;
      uint16_t buttons;
    } mouse_up;
    struct {
      int32_t x, y;
      uint32_t modifiers;
    } motion;
    struct {
      UCHAR is_ascii; /* 1 a character, 0 a special key, 2 a character by code */
      UCHAR character;
      uint32_t key_value;
      int32_t x, y;
      int32_t press, release;
      uint32_t modifiers;
    } keyboard;
    struct {
      int32_t x, y, width, height;
    } expose;
    struct {
      int32_t width, height;
    } resize;
    struct {
      int32_t x, y;
    } scroll;
    struct {
      UCHAR flag;
      JIX_STRING text; /* owned by the record; its producer holds a reference on the target */
    } callback;
    struct {
      int32_t x, y, delta;
      uint32_t modifiers;
    } wheel;
    struct {
      double value;
    } progress;
  } u;
} JIX_IT_EVENT;

/* A window's entry in the list of queues. */
typedef struct JIX_IT_WINDOW_LINK {
  struct JIX_IT_WINDOW_LINK *next;
  JIX_HVID object;
  JIX_THREAD_MUTEX *lock; /* only for a queue registered with the lock option */
  JIX_IT_EVENT *first;
  JIX_IT_EVENT *last;
} JIX_IT_WINDOW_LINK;

/* The window's queue (the existing one when registered already); null when
   object names no heap variable or the link cannot be allocated. A nonzero
   lock option guards the queue with its own lock, so that other threads may
   queue records. */
JIX_EXPORT JIX_IT_WINDOW_LINK *JIX_itEventRegisterObject(JIX_HVID object, int lock);
/* Forgets the window's queue and frees its records. */
JIX_EXPORT void JIX_itEventUnregisterObject(JIX_HVID object);
/* A zero-filled record for the window, or null when it has no queue. */
JIX_EXPORT JIX_IT_EVENT *JIX_itEventNewEventRecord(JIX_HVID object);
/* Appends a record made by JIX_itEventNewEventRecord (target, kind and
   payload filled) to the window's queue, which takes it; without a queue
   the record is freed. */
JIX_EXPORT void JIX_itEventQueueEvent(JIX_HVID object, JIX_IT_EVENT *record);
/* Delivers every record of the window's queue; 0. */
JIX_EXPORT int JIX_itEventFlushObject(JIX_HVID object);
/* Wakes the core's wait so that queued records are delivered soon; any
   thread. 1, or 0 when no wait has been set up yet. */
JIX_EXPORT int JIX_ForceProcessEvent(void);

JIX_END_DECLS

#endif /* JIX_EXPORT_ITEVENT_H */
