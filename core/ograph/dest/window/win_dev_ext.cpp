// The window extension of the window drivers: title, colour count, showing,
// cursors (standard, image and registered ones, the "Cursors" tree), the
// event mask and the one-shot timer.
#include <algorithm>
#include <cstring>
#include <set>

#include "host/timers.hpp"
#include "host/uicb.hpp"
#include "ograph/dest/window/win_dev.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The registered cursors by identifier; made with the first registration.
JIX_RBTREE *g_cursors = nullptr;

// The contexts whose timer message waits to be delivered: at most one each.
std::set<const JIX_WINDOW_CONTEXT *> g_timer_posted;

// Timer capabilities: 5 ms at least, 2^31 - 1 ms at most, 1 ms resolution.
constexpr double kTimerMinimum = 0.005;
constexpr double kTimerMaximum = 2147483647.0 / 1000.0;

// Cursor codes.
constexpr int kHide = 1, kShow = 2, kArrow = 4, kCross = 8, kStandard = 16, kImage = 32, kBusy = 64, kArrow2 = 128,
              kIBeam = 256, kUpArrow = 512, kMove = 1024, kIcon = 2048, kSizeNW = 4096, kSizeSE = 8192,
              kSizeNE = 16384, kSizeSW = 32768, kSizeEW = 0x10000, kSizeNS = 0x20000, kEndBusy = 0x40000,
              kRegistered = 0x80000;

// Platform numbers of the standard cursors.
constexpr int kIdcArrow = 32512, kIdcIBeam = 32513, kIdcWait = 32514, kIdcUpArrow = 32516, kIdcSizeNWSE = 32642,
              kIdcSizeNESW = 32643, kIdcSizeWE = 32644, kIdcSizeNS = 32645, kIdcSizeAll = 32646;

JIX_WINDOW_CONTEXT *win(JIX_DS_CONTEXT *ctx) { return reinterpret_cast<JIX_WINDOW_CONTEXT *>(ctx); }

ws::WindowId frame_of(const JIX_WINDOW_CONTEXT *c) {
  if (!c->window || (c->window_flags & JIX_WINDOW_F_NO_FRAME)) return ws::kNoWindow;
  return ws::parent_window(c->window);
}

// A cursor that shows nothing.
ws::CursorId hidden_cursor() {
  const std::uint16_t none[16] = {};
  return ws::create_cursor(none, none, 0, 0);
}

// The 16 rows of an image given as 16 INTs.
void cursor_rows(const UCHAR *bytes, std::int16_t rows[16]) { std::memcpy(rows, bytes, 16 * sizeof(std::int16_t)); }

// Shows what the window's cursor state says: hidden, busy or the current
// cursor.
void show_cursor(JIX_WINDOW_CONTEXT *c) {
  if (!c->window) return;
  ws::CursorId shown = c->current_cursor;
  if ((c->cursor_flags & JIX_WINDOW_CURSOR_BUSY) && c->busy_cursor) shown = c->busy_cursor;
  if (c->cursor_flags & JIX_WINDOW_CURSOR_HIDDEN) {
    static ws::CursorId hidden = 0;
    if (!hidden) hidden = hidden_cursor();
    shown = hidden;
  }
  ws::set_window_cursor(c->window, shown);
}

void kill_timer(JIX_WINDOW_CONTEXT *c) {
  if (c->timer) JIX_AsyncTimerCancel(static_cast<int>(c->timer));
  c->timer = 0;
}

// Arms the one-shot timer with the context's interval; action reports a
// timer that cannot be had.
void arm_timer(JIX_WINDOW_CONTEXT *c, int action) {
  kill_timer(c);
  const int id = JIX_AsyncTimerSet(c->timer_interval, JIX_WindowDSTimerCallback, c, action);
  c->timer = id > 0 ? static_cast<uint64_t>(id) : 0;
}

bool registered(ws::CursorId cursor);

}  // namespace

extern "C" {

void JIX_WindowDSSetTitle(JIX_DS_CONTEXT *ctx, const char *title) {
  if (const ws::WindowId frame = frame_of(win(ctx))) ws::set_title(frame, title ? title : "");
}

void JIX_WindowDSUpdateColorCount(JIX_DS_CONTEXT *ctx) {
  JIX_WINDOW_CONTEXT *c = win(ctx);
  JIX_WIN_DISPLAY d;
  JIX_WinMeasureDisplay(&d);
  c->usable_colors = d.palette ? d.palette_size - d.reserved : 256;
  ctx->n_colors = c->usable_colors;
  if (c->software_renderer) c->requested_renderer = 1;
}

void JIX_WindowDSShow(JIX_DS_CONTEXT *ctx, int what, int flag) {
  const ws::WindowId frame = frame_of(win(ctx));
  if (!frame) return;
  if (!what) {
    if (flag)
      ws::iconify_window(frame);
    else
      ws::raise_window(frame);
    return;
  }
  if (!flag) {
    ws::hide_window(frame);
    return;
  }
  ws::show_window(frame);
  ws::raise_window(frame);
  JIX_UicbSetForegroundWindow(reinterpret_cast<void *>(static_cast<uintptr_t>(frame)));
}

void JIX_WindowDSSetCursor(JIX_DS_CONTEXT *ctx, int code, int value, const UCHAR *image, const UCHAR *mask,
                           int hot_x, int hot_y) {
  JIX_WINDOW_CONTEXT *c = win(ctx);
  const uint32_t old_flags = c->cursor_flags;
  const int64_t old_code = c->cursor_code;
  // A registered cursor's identifier comes in place of the image.
  const auto ident = static_cast<int64_t>(reinterpret_cast<intptr_t>(image));
  // The same cursor again changes nothing; an image always applies.
  if (c->cursor_code && ((code == c->cursor_code && code != kImage && code != kRegistered && code != kStandard) ||
                         (code == kRegistered && ident == c->cursor_code)))
    return;
  c->cursor_code = code == kRegistered ? ident : code;
  c->cursor_flags = static_cast<uint32_t>(code) | (old_flags & (JIX_WINDOW_CURSOR_HIDDEN | JIX_WINDOW_CURSOR_BUSY));
  ws::CursorId made = 0;
  switch (code) {
    case kHide: c->cursor_flags |= JIX_WINDOW_CURSOR_HIDDEN; break;
    case kShow: c->cursor_flags &= ~static_cast<uint32_t>(JIX_WINDOW_CURSOR_HIDDEN); break;
    case kArrow:
    case kArrow2: made = ws::standard_cursor(kIdcArrow); break;
    case kImage: {
      std::int16_t rows[16], masks[16];
      cursor_rows(image, rows);
      if (mask) cursor_rows(mask, masks);
      made = JIX_WinCreateCursor(rows, mask ? masks : nullptr, hot_x, hot_y);
      c->cursor_code = 0;
      break;
    }
    case kBusy:
      c->cursor_flags |= JIX_WINDOW_CURSOR_BUSY;
      if (!c->busy_cursor) c->busy_cursor = ws::standard_cursor(kIdcWait);
      break;
    case kEndBusy:
      c->cursor_flags &= ~static_cast<uint32_t>(JIX_WINDOW_CURSOR_BUSY);
      if (c->busy_cursor) ws::destroy_cursor(c->busy_cursor);
      c->busy_cursor = 0;
      break;
    case kIBeam:
    case kIcon: made = ws::standard_cursor(kIdcIBeam); break;
    case kUpArrow: made = ws::standard_cursor(kIdcUpArrow); break;
    case kStandard: made = ws::standard_cursor(value); break;
    case kMove: made = ws::standard_cursor(kIdcSizeAll); break;
    case kSizeNW:
    case kSizeSE: made = ws::standard_cursor(kIdcSizeNWSE); break;
    case kSizeNE:
    case kSizeSW: made = ws::standard_cursor(kIdcSizeNESW); break;
    case kSizeEW: made = ws::standard_cursor(kIdcSizeWE); break;
    case kSizeNS: made = ws::standard_cursor(kIdcSizeNS); break;
    case kRegistered: {
      made = JIX_WinRegisteredCursor(reinterpret_cast<JIX_IDENT *>(const_cast<UCHAR *>(image)));
      if (!made) {
        c->cursor_flags = old_flags;
        c->cursor_code = old_code;
        JIX_Message(JIX_M_CRSUNKNOWN, MSG_LONGJMP, "User-defined cursor not registered");
      }
      break;
    }
    case kCross:
    default: made = ws::cross_cursor(); break;
  }
  if (!made) {
    show_cursor(c);
    return;
  }
  c->previous_cursor = c->current_cursor;
  c->current_cursor = made;
  show_cursor(c);
  // The window shows the new cursor already, so the one it replaced goes
  // now (registered cursors stay in their tree).
  if (c->previous_cursor && !registered(c->previous_cursor)) ws::destroy_cursor(c->previous_cursor);
}

void *JIX_WindowDSRegisterCursor(void *, JIX_IDENT *name, const UCHAR *image, const UCHAR *mask, int hot_x,
                                 int hot_y, int replace) {
  if (!name) return nullptr;
  if (!g_cursors) g_cursors = JIX_RBtreeInit("Cursors", JIX_RBTREE_KEY_IDENT, MSG_RET, nullptr);
  if (!g_cursors) return nullptr;
  const auto stored = reinterpret_cast<uintptr_t>(JIX_RBtreeSearch_ID(g_cursors, name));
  if (stored && !replace) return reinterpret_cast<void *>(stored);
  if (stored) ws::destroy_cursor(static_cast<ws::CursorId>(stored));
  std::int16_t rows[16], masks[16];
  cursor_rows(image, rows);
  if (mask) cursor_rows(mask, masks);
  const ws::CursorId made = JIX_WinCreateCursor(rows, mask ? masks : nullptr, hot_x, hot_y);
  void *old = nullptr;
  if (!JIX_RBtreeInsert_ID(g_cursors, name, reinterpret_cast<void *>(static_cast<uintptr_t>(made)), &old, MSG_RET,
                           nullptr)) {
    ws::destroy_cursor(made);
    return nullptr;
  }
  return reinterpret_cast<void *>(static_cast<uintptr_t>(made));
}

void JIX_WindowDSCursorsRelease(JIX_WINDOW_CONTEXT *c) {
  if (c->current_cursor && !registered(c->current_cursor)) ws::destroy_cursor(c->current_cursor);
  if (c->busy_cursor) ws::destroy_cursor(c->busy_cursor);
  c->current_cursor = c->previous_cursor = c->busy_cursor = 0;
}

uint64_t JIX_WinRegisteredCursor(JIX_IDENT *ident) {
  if (!g_cursors || !ident) return 0;
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(JIX_RBtreeSearch_ID(g_cursors, ident)));
}

void JIX_WinFreeCursors(void) {
  if (!g_cursors) return;
  JIX_RBtreeClear(
      g_cursors,
      [](void *value, void *) {
        if (value) ws::destroy_cursor(static_cast<ws::CursorId>(reinterpret_cast<uintptr_t>(value)));
      },
      nullptr);
}

void JIX_WindowDSSetEventMask(JIX_DS_CONTEXT *ctx, JIX_ULONG set, JIX_ULONG clear) {
  JIX_WINDOW_CONTEXT *c = win(ctx);
  c->event_mask = (c->event_mask | set) & ~clear;
  if (set & JIX_WINDOW_EVENT_TIMER) arm_timer(c, MSG_RET);
  if (clear & JIX_WINDOW_EVENT_TIMER) {
    kill_timer(c);
    g_timer_posted.erase(c);
  }
}

void JIX_WindowDSSetTimerInterval(JIX_DS_CONTEXT *ctx, float seconds) {
  JIX_WINDOW_CONTEXT *c = win(ctx);
  c->timer_interval = static_cast<float>(std::clamp(static_cast<double>(seconds), kTimerMinimum, kTimerMaximum));
  if (c->event_mask & JIX_WINDOW_EVENT_TIMER) arm_timer(c, MSG_RET);
}

void JIX_WindowDSTimerCallback(int id, void *context) {
  auto *c = static_cast<JIX_WINDOW_CONTEXT *>(context);
  // The timer of a context is cancelled before the context goes; a stale
  // call finds no open context and does nothing.
  if (!JIX_WindowDSIsOpen(c)) return;
  if (c->timer == static_cast<uint64_t>(id)) c->timer = 0;
  if (!(c->event_mask & JIX_WINDOW_EVENT_TIMER)) return;
  // No report from here: the callback runs between statements.
  arm_timer(c, MSG_SUPPRESS);
  if (!c->window || g_timer_posted.count(c)) return;
  g_timer_posted.insert(c);
  ws::Message m;
  m.kind = ws::MsgKind::kTimer;
  ws::post_message(c->window, m);
}

}  // extern "C"

namespace {

bool registered(ws::CursorId cursor) {
  if (!g_cursors || !cursor) return false;
  struct Find {
    ws::CursorId cursor;
    bool found;
  } find{cursor, false};
  JIX_RBtreeTraverse_ID(g_cursors, &find, [](JIX_IDENT *, void *value, void *data) {
    auto *f = static_cast<Find *>(data);
    if (static_cast<ws::CursorId>(reinterpret_cast<uintptr_t>(value)) == f->cursor) f->found = true;
    return f->found ? 0 : 1;
  });
  return find.found;
}

}  // namespace

namespace jix {

// The window procedure took the context's timer message.
void win_timer_delivered(const JIX_WINDOW_CONTEXT *ctx) { g_timer_posted.erase(ctx); }

}  // namespace jix
