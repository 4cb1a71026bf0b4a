// The GUI layer's services for the WIN device (win_services.hpp).
#include "windows/gui/win_services.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "dgdevices/window/gr_win.hpp"
#include "ograph/dest/window/gr_win_og.hpp"
#include "ograph/dest/window/win_dev.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/qt/qt_app.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/gui/win_msgloop.hpp"

namespace {

// The busy cursor: shown over the cursor it replaced, and wanted (the busy
// flag the dialogs and the event engine read).
bool g_busy_shown = false;
bool g_busy_wanted = false;

}  // namespace

jix::winsys::WindowId JIX_WinGetGraphicsParentWindow() { return jix::winsys::kNoWindow; }

void *JIX_WinGetMainWindow() { return jix::win_main_window(); }

jix::winsys::CursorId JIX_WinCreateCursor(const int16_t image[16], const int16_t *mask, int hot_x, int hot_y) {
  JIX_WIN_CURSOR_PLANES planes;
  JIX_WinCursorPlanes(image, mask, hot_x, hot_y, JIX_WinGetSystemMetrics(SM_CXCURSOR),
                      JIX_WinGetSystemMetrics(SM_CYCURSOR), &planes);
  return jix::winsys::create_cursor_planes(planes.and_plane.data(), planes.xor_plane.data(), planes.width,
                                           planes.height, planes.hot_x, planes.hot_y);
}

// The busy cursor stands in front of the cursor it replaced while it shows;
// "on" while it shows keeps that cursor, so a doubled "on" is undone by one
// "off".
int JIX_WinSetBusyCursor(int flag) {
  const int was_shown = g_busy_shown ? 1 : 0;
  if (flag) {
    // Nothing shows before the window system has its application object.
    if (!g_busy_shown) {
      jix::winsys::set_busy_cursor(true);
      g_busy_shown = jix::winsys::busy_cursor();
    }
    g_busy_wanted = true;
  } else {
    if (g_busy_shown) {
      jix::winsys::set_busy_cursor(false);
      g_busy_shown = false;
    }
    jix::winsys::release_capture();
    g_busy_wanted = false;
  }
  return was_shown;
}

int JIX_WinBusyCursorWanted() { return g_busy_wanted ? 1 : 0; }

void JIX_WinExportGraphicsWindow(int index, int flag) {
  if (flag != 0 && flag != 1) return;
  JIX_WIN_WINDOW *w = jix::win_window_lookup(index);
  if (!w || !(w->flags & JIX_WIN_F_NATIVE)) return;
  // The clipboard belongs to the application object; printing needs none.
  if (flag == 0 && !jix::winsys::application_exists() && jix::winsys::active_system() == jix::winsys::System::kQt)
    return;
  JIX_WIN_DC dc = jix::win_record_context(w);
  if (!dc || !dc->image()) return;
  const jix::RasterImage &image = *dc->image();
  const std::vector<uint32_t> rgb = image.to_rgb32(dc->palette());
  if (flag == 1) {
    if (jix::win_print_picture_dialog(rgb.data(), image.width(), image.height(), "JIX graphics") < 0)
      JIX_Message(JIX_M_WIN_NOPRINTER, MSG_LONGJMP);
    return;
  }
  jix::winsys::ImageView view;
  view.data = rgb.data();
  view.width = image.width();
  view.height = image.height();
  view.stride = static_cast<long>(image.width()) * 4;
  view.bits = 32;
  jix::winsys::clipboard_set_image(view, nullptr);
}


void JIX_WINLeaveGraphics(void) {
  JIX_WINEmpty();
  const JIX_WIN_STATE &s = jix::win_state();
  if (!(s.target_flags & 1) || !s.target_hwnd || !jix::winsys::is_iconic(s.target_hwnd)) return;
  const JIX_WIN_WINDOW *w = jix::win_window_lookup(jix::win_device().window);
  if (!w) return;
  int width = 0, height = 0;
  JIX_WINWindowSize(const_cast<JIX_WIN_WINDOW *>(w), &width, &height);
  jix::win_present(w, jix::winsys::Rect{0, 0, width, height});
}

// One pass over the pending messages. The paint messages of object-graphics
// windows are held back and queued again (an undispatched paint stays due):
// the WIN device pumps while it draws, and a picture of an object-graphics
// window must not be shown again from the middle of its own draw.
int JIX_WinPumpMessages(void) {
  const bool outer = !jix::win_paints_held();
  if (outer) jix::win_hold_paints(true);
  bool any = false;
  try {
    any = jix::winsys::pump_messages();
  } catch (...) {
    if (outer) jix::win_hold_paints(false);
    throw;
  }
  const bool held = jix::win_paint_was_held();
  if (outer) {
    jix::win_hold_paints(false);
    jix::win_dispatch_it_events();
  }
  return any || held ? 1 : 0;
}

int JIX_WinModifierState(unsigned key_state) {
  int bits = 0;
  if (key_state & jix::winsys::kStateShift) bits |= 1;
  if (key_state & jix::winsys::kStateControl) bits |= 2;
  if (jix::winsys::caps_lock_on()) bits |= 4;
  if (jix::winsys::buttons_and_keys_held() & jix::winsys::kStateAlt) bits |= 8;
  return bits;
}

int JIX_WinEventModifiers(unsigned key_state) { return JIX_WinModifierState(key_state); }

// ---- Object-graphics windows -------------------------------------------------

void JIX_WinMeasureDisplay(JIX_WIN_DISPLAY *display) {
  *display = JIX_WIN_DISPLAY{};
  jix::winsys::ScreenFacts f;
  if (!jix::winsys::screen_facts(&f, false)) return;
  display->width = f.width;
  display->height = f.height;
  display->frame_width = f.frame_width;
  display->frame_height = f.frame_height;
  display->dpi_x = f.dpi_x;
  display->dpi_y = f.dpi_y;
  display->palette = f.palette ? 1 : 0;
  if (f.palette) {
    display->palette_size = f.palette_size;
    display->reserved = f.reserved;
    display->available = f.palette_size - f.reserved;
    display->shown = f.palette_size;
  } else {
    display->available = 256;
    display->shown = 1LL << std::min(f.depth, 24);
  }
}

int JIX_WinCreateDrawWidget(JIX_WIN_DRAW_WIDGET *record, int action, JIX_ERRSTATE *errstate) {
  auto *ctx = static_cast<JIX_WINDOW_CONTEXT *>(record->context);
  JIX_DS_RC_SLOTS *rc = ctx ? JIX_WindowDSRcSlots(ctx->ds.table) : nullptr;
  if (!ctx || !rc) {
    JIX_MessageSyscode2(JIX_M_GRAPHICS_CNTMKWINDOW, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
    return 0;
  }
  jix::winsys::CreateParams p;
  p.class_name = "JIXGraphicWindow";
  p.x = record->x;
  p.y = record->y;
  p.width = record->width;
  p.height = record->height;
  p.parent = record->parent;
  p.foreign_parent = record->foreign;
  p.owner = ctx;
  p.proc = JIX_WinGraphicWindowProc;
  p.opengl = record->opengl;
  // The OpenGL back end chooses its pixel format before the surface exists.
  if (record->opengl) rc->PrepareDC(ctx, nullptr, 0);
  const jix::winsys::WindowId window = jix::winsys::create_window(p);
  if (!window) {
    JIX_MessageSyscode2(JIX_M_GRAPHICS_CNTMKWINDOW, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
    return 0;
  }
  ctx->window = window;
  ctx->draw_widget = record->widget;
  ctx->device_context = record->opengl ? jix::winsys::native_surface(window)
                                       : reinterpret_cast<void *>(static_cast<uintptr_t>(window));
  JIX_WinCreatePalette(ctx);
  return 1;
}


namespace jix {

void win_services_exit() {
  // Every WIN window still there is freed (its native window destroyed),
  // then the class cursor.
  for (int index = 0; index < 1 << 16 && win_window_count() > 0; ++index)
    if (jix::win_window_lookup(index)) JIX_WINWindowFree(index, 1);
  JIX_WINResetClassCursor();
}

}  // namespace jix
