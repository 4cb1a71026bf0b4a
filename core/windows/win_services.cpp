// The GUI layer's services for the WIN device (win_services.hpp).
#include "windows/win_services.hpp"

#include <cstdio>
#include <memory>

#include "dgdevices/gr_win.hpp"
#include "windows/qt/qt_app.hpp"

namespace {

// Holds whatever SetTrackingWidget stored last, and null until its first call. It is only stored
// and handed back here, not dereferenced or freed, so the widget's lifetime stays with the caller.
void *g_tracking_widget = nullptr;

}  // namespace

jix::winsys::WindowId JIX_WinGetGraphicsParentWindow() { return jix::winsys::kNoWindow; }

jix::winsys::CursorId JIX_WinCreateCursor(const int16_t image[16], const int16_t *mask, int hot_x, int hot_y) {
  std::uint16_t rows[16], drawn[16];
  for (int i = 0; i < 16; ++i) {
    // The casts keep the bit pattern of a signed row: -1 becomes 0xFFFF, sixteen set pixels.
    rows[i] = static_cast<std::uint16_t>(image[i]);
    // Without a mask the image rows serve as the mask as well.
    drawn[i] = static_cast<std::uint16_t>(mask ? mask[i] : image[i]);
  }
  // The hot spot is clamped into the 16 x 16 cell, so -1 gives 0 and 20 gives 15.
  return jix::winsys::create_cursor(rows, drawn, hot_x < 0 ? 0 : hot_x > 15 ? 15 : hot_x,
                                    hot_y < 0 ? 0 : hot_y > 15 ? 15 : hot_y);
}

void JIX_WinSetBusyCursor(int flag) {
  jix::winsys::set_busy_cursor(flag != 0);
  if (!flag) jix::winsys::release_capture();
}

// Flag 1 prints the window's picture and flag 0 puts it on the clipboard; other values do nothing,
// as does a window without a native one or without an image.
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
  // Both targets read these converted pixels through a bare pointer, so the vector has to outlive
  // the print or clipboard call.
  const std::vector<uint32_t> rgb = image.to_rgb32(dc->palette());
  if (flag == 1) {
    if (!jix::win_print_picture(rgb.data(), image.width(), image.height()))
      JIX_Message(JIX_M_WIN_NOPRINTER, MSG_LONGJMP);
    return;
  }
  jix::winsys::ImageView view;
  view.data = rgb.data();
  view.width = image.width();
  view.height = image.height();
  // The stride counts bytes, four a pixel: a 640 pixel wide image has rows of 2560.
  view.stride = static_cast<long>(image.width()) * 4;
  view.bits = 32;
  jix::winsys::clipboard_set_image(view, nullptr);
}

jix::winsys::WindowId JIX_WinPropGetLinkedWindow(jix::winsys::WindowId) { return jix::winsys::kNoWindow; }
void JIX_WinPropRemove(jix::winsys::WindowId) {}
void SetTrackingWidget(void *widget) { g_tracking_widget = widget; }
void *JIX_WinTrackingWidget() { return g_tracking_widget; }

void JIX_WINLeaveGraphics(void) {
  JIX_WINEmpty();
  const JIX_WIN_STATE &s = jix::win_state();
  // Only a minimized target window is presented again below; in the other cases emptying the
  // pending output is enough.
  if (!(s.target_flags & 1) || !s.target_hwnd || !jix::winsys::is_iconic(s.target_hwnd)) return;
  const JIX_WIN_WINDOW *w = jix::win_window_lookup(jix::win_device().window);
  if (!w) return;
  int width = 0, height = 0;
  JIX_WINWindowSize(const_cast<JIX_WIN_WINDOW *>(w), &width, &height);
  jix::win_present(w, jix::winsys::Rect{0, 0, width, height});
}

int JIX_WinPumpMessages(void) { return jix::winsys::pump_messages() ? 1 : 0; }

// Builds a bit set: 1 Shift, 2 Control, 4 Caps Lock, 8 Alt, so Shift with Alt gives 9. Shift and
// Control come from key_state, the other two from the window system at the time of the call.
int JIX_WinModifierState(unsigned key_state) {
  int bits = 0;
  if (key_state & jix::winsys::kStateShift) bits |= 1;
  if (key_state & jix::winsys::kStateControl) bits |= 2;
  if (jix::winsys::caps_lock_on()) bits |= 4;
  if (jix::winsys::buttons_and_keys_held() & jix::winsys::kStateAlt) bits |= 8;
  return bits;
}

int JIX_igWindowClearEventState(void *) { return 0; }
int JIX_igWindowMouseEvent(jix::winsys::WindowId, const jix::winsys::Message &) { return 0; }

void JIX_WinWidgetFocusChanged(WIDGET_REC *, jix::winsys::WindowId, const jix::winsys::Message &) {}
void JIX_WinWidgetRegisterDropTarget(WIDGET_REC *) {}
void JIX_WinWidgetRevokeDropTarget(WIDGET_REC *) {}

namespace jix {

void win_services_startup() { win_measure_display(); }

// The count ends the loop early once no window is left; the bound of 65536 indices ends it even if
// the count never reaches zero.
void win_services_exit() {
  // Every WIN window still there is freed (its native window destroyed),
  // then the class cursor.
  for (int index = 0; index < 1 << 16 && win_window_count() > 0; ++index)
    if (jix::win_window_lookup(index)) JIX_WINWindowFree(index, 1);
  JIX_WINResetClassCursor();
}

}  // namespace jix
