// The WIN window slots: WINDOW (a new window, a pixmap, or a window placed
// in a foreign one), WSET, WSHOW and WDELETE, with raising and the refresh
// of attached windows.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

#include "dgdevices/window/gr_win.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/sysvars/sysvar.hpp"

namespace jix {
namespace {

// Opens, selects, shows and deletes the entries of the WIN window table. WINDOW reads its
// keywords, takes a record by index and then follows one of three paths: a pixmap, a window inside
// a foreign one, or a window of its own. Each path that succeeds ends in make_current, which
// copies the record's size, drawing context and flags into the device and WIN state shared with
// the other slots. Creating or destroying a native window can release records, so they are looked
// up again by index afterwards. Messages sent with MSG_LONGJMP do not return, and the code after
// them relies on that.
struct WindowKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG colors;
  JIX_LONG free_;
  int pixmap_given;
  JIX_LONG pixmap;
  int retain_given;
  JIX_LONG retain;
  int hwnd_given;
  JIX_LONG64 hwnd;
  int title_given;
  JIX_STRING title;
  int xpos_given;
  JIX_LONG xpos;
  int ypos_given;
  JIX_LONG ypos;
  int xsize_given;
  JIX_LONG xsize;
  int ysize_given;
  JIX_LONG ysize;
};

// The given flags tell an absent keyword from one set to 0, which matters for XPOS=0 or RETAIN=0.
// FREE has no such flag and is marked JIX_KW_ZERO instead, as its value is read without a test.
const JIX_KW_ITEM kWindowKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"COLORS", JIX_TYP_LONG, 1, 0, nullptr, JIX_KW_OFFSET(WindowKw, colors)},
    {"FREE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(WindowKw, free_)},
    {"PIXMAP", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(WindowKw, pixmap_given), JIX_KW_OFFSET(WindowKw, pixmap)},
    {"RETAIN", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(WindowKw, retain_given), JIX_KW_OFFSET(WindowKw, retain)},
    {"SET_HWND", JIX_TYP_LONG64, 1, 0, JIX_KW_OFFSET(WindowKw, hwnd_given), JIX_KW_OFFSET(WindowKw, hwnd)},
    {"TITLE", JIX_TYP_STRING, 1, 0, JIX_KW_OFFSET(WindowKw, title_given), JIX_KW_OFFSET(WindowKw, title)},
    {"XPOS", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(WindowKw, xpos_given), JIX_KW_OFFSET(WindowKw, xpos)},
    {"XSIZE", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(WindowKw, xsize_given), JIX_KW_OFFSET(WindowKw, xsize)},
    {"YPOS", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(WindowKw, ypos_given), JIX_KW_OFFSET(WindowKw, ypos)},
    {"YSIZE", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(WindowKw, ysize_given), JIX_KW_OFFSET(WindowKw, ysize)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// ICONIC=0 asks for the window to be shown again, while leaving ICONIC out keeps the plain raise,
// hence the separate flag.
struct WShowKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int iconic_given;
  JIX_LONG iconic;
};

const JIX_KW_ITEM kWShowKw[] = {
    {"ICONIC", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(WShowKw, iconic_given), JIX_KW_OFFSET(WShowKw, iconic)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

void flush() {
  if (win_device().empty) win_device().empty();
}

// The record becomes current with the given drawing area.
void make_current(JIX_WIN_WINDOW *w, int width, int height) {
  JIX_DEVICE &d = win_device();
  JIX_WIN_STATE &s = win_state();
  d.window = w->index;
  d.x_size = d.x_vsize = width;
  d.y_size = d.y_vsize = height;
  JIX_WINSetAspect();
  // The context is chosen from what the record holds now, so its images must be made before this
  // call.
  s.target = win_record_context(w);
  s.target_hwnd = (w->flags & JIX_WIN_F_NATIVE) ? w->hwnd : winsys::kNoWindow;
  s.target_flags = w->flags;
  if (d.load_colors) d.load_colors(0, d.table_size);
}

// The native window of a new own window, placed by the corner rule or the
// cascade layout; 0 when it could not be made.
winsys::WindowId create_own_window(const WindowKw &kw, int index, int xsize, int ysize) {
  JIX_WIN_STATE &s = win_state();
  winsys::CreateParams p;
  if (kw.title_given) {
    // The length comes from slen, and a null s is replaced by an empty literal.
    p.title.assign(kw.title.s ? kw.title.s : "", static_cast<size_t>(kw.title.slen));
  } else {
    char title[65];
    std::snprintf(title, sizeof title, "%s %d", "JIX", index);
    p.title = title;
  }
  // The frame is counted in, so that right and bottom windows end at the edge of the work area.
  const int outer_w = xsize + s.frame_extra_width, outer_h = ysize + s.frame_extra_height;
  const bool top = index % 2 == 0;
  // Indices go round the corners in fours: 0 top right, 1 bottom right, 2 top left, 3 bottom left,
  // and 4 is top right again.
  const bool right = (top ? index : index - 1) % 4 == 0;
  winsys::ScreenFacts f;
  if (!winsys::screen_facts(&f, false)) f.work_area = winsys::Rect{0, 0, s.screen_width, s.screen_height};
  const winsys::Rect &work = f.work_area;
  int x = 0, y = 0;
  if (JIX_PrefValueJIX_GR_WIN_LAYOUT()) {
    // Cascade: where the system would put the window, unless given.
    x = kw.xpos_given ? kw.xpos : work.x + 32 * (index % 8);
    // Each index steps 32 pixels and every eighth starts over: window 9 is offset by 32, window 8
    // by 0.
    y = kw.ypos_given ? kw.ypos : work.y + 32 * (index % 8);
  } else {
    // XPOS and YPOS each replace only their own coordinate. With a work area 1920 wide from 0 and
    // an outer width of 656, a right-hand window gets x 1264.
    x = kw.xpos_given ? kw.xpos : (right ? work.x + work.width - outer_w : work.x);
    y = kw.ypos_given ? kw.ypos : (top ? work.y : work.y + work.height - outer_h);
  }
  // The position of the outer (frame) edges.
  p.x = x;
  p.y = y;
  // Width and height are those of the drawing area, without the frame.
  p.width = xsize;
  p.height = ysize;
  p.create_data = index;
  p.proc = JIX_WINWindowProc;
  p.visible = false;
  winsys::WindowId id = winsys::create_window(p);
  if (!id) return id;
  // The index is attached before the window is shown, so messages caused by showing it can be
  // matched to its record.
  winsys::set_window_word(id, index);
  winsys::show_window(id);
  JIX_WINRaiseWindow(id);
  return id;
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

void JIX_WINRaiseWindow(JIX_WIN_HWND window) {
  // There is no host main window to keep beside the graphics window.
  winsys::raise_window(window);
}

void JIX_WINWindow(int argc, JIX_VPTR *argv, char *argk) {
  win_font_needed();
  // Runs the device's empty slot while the old window is still the target.
  flush();
  JIX_WIN_STATE &s = win_state();
  KwScope<WindowKw> k;
  WindowKw &kw = k.kw;
  int xsize = 0, ysize = 0;
  win_default_size(&xsize, &ysize);
  JIX_LONG retain = s.retain_default;
  JIX_VPTR plain[1] = {};
  int n = argc ? JIX_KWProcessByOffset(argc, argv, argk, kWindowKw, plain, 1, &kw) : 0;
  if (kw.xsize_given) xsize = kw.xsize;
  if (kw.ysize_given) ysize = kw.ysize;
  if (kw.retain_given) retain = kw.retain;

  int index = 0;
  // FREE wins over an index argument; -1 makes JIX_WINWindowFind hand out a number itself. With
  // neither, the window is 0.
  if (kw.free_) {
    index = -1;
  } else if (n > 0) {
    JIX_LONG v = JIX_LongScalar(plain[0]);
    if (v < 0 || v > 31) JIX_Message(JIX_M_WINDOW_BADNUM, MSG_LONGJMP, v);
    index = static_cast<int>(v);
  }
  // Creating on an index in use first closes what is there, so WINDOW, 3 replaces window 3.
  JIX_WIN_WINDOW *w = JIX_WINWindowFind(index, 1);
  if (!w) JIX_Message(JIX_M_GRAPHICS_CNTMKWINORPIX, MSG_LONGJMP);
  // After FREE the real number is known only from the record.
  index = w->index;

  // A given PIXMAP decides even when 0; otherwise the embed setting does.
  const bool pixmap = kw.pixmap_given ? kw.pixmap != 0 : sysv_magic().embed != 0;
  if (pixmap) {
    w->flags = 0;
    if (!JIX_WINCreatePixmap(w, xsize, ysize)) {
      // The record is already in the table and must go back to its free list before the message
      // leaves the routine.
      JIX_WINWindowFree(index, 1);
      JIX_Message(JIX_M_GRAPHICS_CNTMKPIXMAP, MSG_LONGJMP);
    }
    // The size is read back because the image is at least 1 by 1, whatever was asked for.
    JIX_WINWindowSize(w, &xsize, &ysize);
    make_current(w, xsize, ysize);
    return;
  }

  // A handle that is not valid is passed over, and an ordinary window is opened below.
  if (kw.hwnd_given && winsys::foreign_window_valid(static_cast<uint64_t>(kw.hwnd))) {
    // A window of the device's own placed in the foreign window; it goes
    // with it when the foreign window is destroyed.
    w->flags = JIX_WIN_F_NATIVE | JIX_WIN_F_ATTACHED;
    w->retain = static_cast<int32_t>(retain);
    winsys::CreateParams p;
    p.width = xsize;
    p.height = ysize;
    p.foreign_parent = static_cast<uint64_t>(kw.hwnd);
    p.create_data = index;
    p.proc = JIX_WINWindowProc;
    winsys::WindowId id = winsys::create_window(p);
    if (!id) {
      // There is no native window to destroy, so only the record is released.
      JIX_WINWindowFree(index, 0);
      JIX_Message(JIX_M_GRAPHICS_CNTMKWINDOW, MSG_LONGJMP);
    }
    w = win_window_lookup(index);
    if (!w) JIX_Message(JIX_M_GRAPHICS_CNTMKWINDOW, MSG_LONGJMP);
    w->hwnd = id;
    winsys::set_window_word(id, index);
    int cw = 0, ch = 0;
    winsys::client_size(id, &cw, &ch);
    xsize = std::max(cw, 1);
    ysize = std::max(ch, 1);
    // With RETAIN the drawing goes to the backing store, otherwise to window_dc. Either is made
    // only if the record has none yet.
    if (retain) {
      s.display_dc = nullptr;
      if (!w->backing) {
        w->backing = win_make_context(xsize, ysize, &w->backing_saved);
        if (!w->backing) JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "Error creating pixmap");
      }
    } else if (!w->window_dc) {
      w->window_dc = win_make_context(xsize, ysize, nullptr);
      if (!w->window_dc) JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "Error creating pixmap");
    }
    make_current(w, xsize, ysize);
    return;
  }

  w->flags = JIX_WIN_F_NATIVE;
  w->retain = static_cast<int32_t>(retain);
  winsys::WindowId id = create_own_window(kw, index, xsize, ysize);
  w = win_window_lookup(index);
  if (!id || !w) {
    if (w) JIX_WINWindowFree(index, 0);
    JIX_Message(JIX_M_GRAPHICS_CNTMKWINDOW, MSG_LONGJMP);
  }
  w->hwnd = id;
  int cw = xsize, ch = ysize;
  // The drawing area the system granted may differ from the size requested.
  winsys::client_size(id, &cw, &ch);
  make_current(w, cw, ch);
}

// Without an argument the index is 0, which JIX_WINSelectWindow opens if it does not exist. A
// negative index selects the native window with the highest number.
void JIX_WINWSet(int argc, JIX_VPTR *argv, char *) {
  flush();
  JIX_LONG index = argc > 0 ? JIX_LongScalar(argv[0]) : 0;
  if (index < 0)
    JIX_WINSelectNextWindow();
  else
    JIX_WINSelectWindow(static_cast<int>(index));
}

// Brings an attached window's image to the current client size. An equal size only needs
// presenting; otherwise the image is replaced and the overlapping part kept.
void JIX_WINRefreshAttached(JIX_WIN_WINDOW *w, int index) {
  JIX_DEVICE &d = win_device();
  int cw = 0, ch = 0;
  winsys::client_size(w->hwnd, &cw, &ch);
  cw = std::max(cw, 1);
  ch = std::max(ch, 1);
  // Points at the record's own field, because regrowing frees the old context and the new one must
  // take its place there.
  JIX_WIN_DC *store = w->backing ? &w->backing : &w->window_dc;
  JIX_WIN_BITMAP *saved = w->backing ? &w->backing_saved : nullptr;
  if (*store && (*store)->image() && (*store)->image()->width() == cw && (*store)->image()->height() == ch) {
    win_present(w, winsys::Rect{0, 0, cw, ch});
    return;
  }
  if (index == d.window) {
    d.x_size = d.x_vsize = cw;
    d.y_size = d.y_vsize = ch;
    JIX_WINSetAspect();
  }
  if (!*store) return;
  JIX_WIN_DC grown = win_regrow_context(*store, saved, cw, ch);
  // When regrowing fails the old context has not been freed, so the record still points at a live
  // one.
  if (!grown) JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, "For backing store");
  *store = grown;
  win_present(w, winsys::Rect{0, 0, cw, ch});
}

void JIX_WINWShow(int argc, JIX_VPTR *argv, char *argk) {
  KwScope<WShowKw> k;
  JIX_VPTR plain[2] = {};
  int n = JIX_KWProcessByOffset(argc, argv, argk, kWShowKw, plain, 1, &k.kw);
  JIX_LONG index = n > 0 ? JIX_LongScalar(plain[0]) : win_device().window;
  JIX_LONG show = n > 1 ? JIX_LongScalar(plain[1]) : 1;
  // ICONIC overrides the show argument.
  if (k.kw.iconic_given) show = 3;
  if (index < 0) JIX_Message(JIX_M_WINDOW_BADNUM, MSG_LONGJMP, index);
  // A closed window ends in a message inside this call, so w is not null afterwards.
  JIX_WIN_WINDOW *w = JIX_WINWindowFind(static_cast<int>(index), 0);
  if (!(w->flags & JIX_WIN_F_NATIVE)) JIX_Message(JIX_M_WINDOW_NOPIXMAP, MSG_LONGJMP, index);
  // Attached windows are refreshed whatever show or ICONIC says.
  if (w->flags & JIX_WIN_F_ATTACHED) {
    JIX_WINRefreshAttached(w, static_cast<int>(index));
  } else if (show == 0) {
    winsys::hide_window(w->hwnd);
  } else if (show == 1) {
    JIX_WINRaiseWindow(w->hwnd);
  } else if (show == 3) {
    if (k.kw.iconic)
      winsys::iconify_window(w->hwnd);
    else
      winsys::show_window(w->hwnd);
  }
}

// An index that is not open gives a message and the loop goes on: in WDELETE, 3, 20, 5 with 20
// closed, 5 is still deleted. A negative index stops the routine.
void JIX_WINWDelete(int argc, JIX_VPTR *argv, char *) {
  auto one = [](JIX_LONG index) {
    if (index < 0) JIX_Message(JIX_M_WINDOW_BADNUM, MSG_LONGJMP, index);
    JIX_WIN_WINDOW *w = win_window_lookup(static_cast<int>(index));
    if (!w) {
      JIX_Message(JIX_M_WINDOW_BADNUM, MSG_RET, index);
      return;
    }
    JIX_WINWindowFree(static_cast<int>(index), 1);
  };
  if (argc == 0) {
    // With no window open the current index is negative, which ends in the bad number message.
    one(win_device().window);
    return;
  }
  for (int i = 0; i < argc; ++i) one(JIX_LongScalar(argv[i]));
}

}  // extern "C"
