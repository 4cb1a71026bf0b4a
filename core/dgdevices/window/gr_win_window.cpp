// The WIN window table: records in 64 chains with free lists for the user's
// indices and the handed-out ones, the selection of the current window, the
// images of pixmaps and backing stores, and their presentation.
#include <algorithm>
#include <deque>
#include <memory>
#include <new>
#include <unordered_map>

#include "dgdevices/window/gr_win.hpp"
#include "windows/gui/win_services.hpp"

namespace jix {
namespace {

// Storage of every record ever made: records are reused through the free
// lists and never given back, so their addresses stay valid.
std::deque<JIX_WIN_WINDOW> g_records;

constexpr uint64_t kMaxImagePixels = uint64_t{1} << 30;

// Owners of the contexts and images the records point at.
std::unordered_map<RasterContext *, std::unique_ptr<RasterContext>> g_contexts;
std::unordered_map<RasterImage *, std::unique_ptr<RasterImage>> g_images;

JIX_WIN_WINDOW *find_record(int index) {
  for (JIX_WIN_WINDOW *w = win_state().chains[index & (JIX_WIN_CHAINS - 1)]; w; w = w->next)
    if (w->index == index) return w;
  return nullptr;
}

// A zeroed record: from the free list or new; null when out of memory.
JIX_WIN_WINDOW *take_record(JIX_WIN_WINDOW *&free_list) {
  JIX_WIN_WINDOW *w = free_list;
  if (w) {
    free_list = w->next;
  } else {
    try {
      w = &g_records.emplace_back();
    } catch (const std::bad_alloc &) {
      return nullptr;
    }
  }
  *w = JIX_WIN_WINDOW{};
  return w;
}

void link_record(JIX_WIN_WINDOW *w) {
  JIX_WIN_WINDOW *&head = win_state().chains[w->index & (JIX_WIN_CHAINS - 1)];
  w->next = head;
  head = w;
}

// Deletes a native window's backing store and drawing image.
void free_window_images(JIX_WIN_WINDOW *w) {
  if (w->backing) win_free_context(w->backing, w->backing_saved);
  w->backing = nullptr;
  w->backing_saved = nullptr;
  if (w->window_dc) win_free_context(w->window_dc, nullptr);
  w->window_dc = nullptr;
}

}  // namespace

JIX_WIN_WINDOW *win_window_lookup(int index) { return find_record(index); }

int win_window_count() {
  int n = 0;
  for (JIX_WIN_WINDOW *head : win_state().chains)
    for (JIX_WIN_WINDOW *w = head; w; w = w->next) ++n;
  return n;
}

JIX_WIN_DC win_make_context(int width, int height, JIX_WIN_BITMAP *saved) {
  // An image of more than 4 GiB is one the display could not make either.
  if (static_cast<uint64_t>(std::max(width, 1)) * static_cast<uint64_t>(std::max(height, 1)) > kMaxImagePixels)
    return nullptr;
  try {
    auto dc = std::make_unique<RasterContext>();
    JIX_WINSetupDC(dc.get());
    auto image = std::make_unique<RasterImage>(std::max(width, 1), std::max(height, 1), win_image_format());
    RasterImage *old = dc->select_image(image.get());
    if (saved) *saved = old;
    RasterContext *raw = dc.get();
    g_images.emplace(image.get(), std::move(image));
    g_contexts.emplace(raw, std::move(dc));
    return raw;
  } catch (const std::bad_alloc &) {
    return nullptr;
  } catch (const std::length_error &) {
    return nullptr;
  }
}

void win_free_context(JIX_WIN_DC dc, JIX_WIN_BITMAP saved) {
  if (!dc) return;
  RasterImage *image = dc->select_image(saved);
  g_images.erase(image);
  if (win_state().display_dc == dc) win_state().display_dc = nullptr;
  if (win_state().target == dc) win_state().target = nullptr;
  g_contexts.erase(dc);
}

JIX_WIN_DC win_regrow_context(JIX_WIN_DC old, JIX_WIN_BITMAP *saved, int width, int height) {
  JIX_WIN_BITMAP new_saved = nullptr;
  JIX_WIN_DC dc = win_make_context(width, height, &new_saved);
  if (!dc) return nullptr;
  if (old && old->image()) {
    const RasterImage &from = *old->image();
    RasterImage &to = *dc->image();
    int w = std::min(from.width(), to.width()), h = std::min(from.height(), to.height());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) to.store(x, y, from.pixel(x, y));
    bool was_target = win_state().target == old;
    win_free_context(old, saved ? *saved : nullptr);
    if (was_target) win_state().target = dc;
  }
  if (saved) *saved = new_saved;
  return dc;
}

JIX_WIN_DC win_record_context(const JIX_WIN_WINDOW *w) {
  if (!w) return nullptr;
  if (!(w->flags & JIX_WIN_F_NATIVE)) return w->dc;
  return w->backing ? w->backing : w->window_dc;
}

void win_present(const JIX_WIN_WINDOW *w, const winsys::Rect &rect) {
  JIX_WIN_DC dc = win_record_context(w);
  if (!w || !(w->flags & JIX_WIN_F_NATIVE) || !dc || !dc->image()) return;
  RasterImage &image = *dc->image();
  winsys::ImageView view;
  view.width = image.width();
  view.height = image.height();
  if (image.format() == RasterFormat::kIndex8) {
    view.data = image.index_row(0);
    view.stride = image.width();
    view.bits = 8;
  } else {
    view.data = image.rgb_row(0);
    view.stride = static_cast<long>(image.width()) * 4;
    view.bits = 32;
  }
  winsys::present(w->hwnd, view, rect);
}

void win_present_drawn() {
  for (JIX_WIN_WINDOW *head : win_state().chains)
    for (JIX_WIN_WINDOW *w = head; w; w = w->next) {
      if (!(w->flags & JIX_WIN_F_NATIVE)) continue;
      JIX_WIN_DC dc = win_record_context(w);
      if (!dc || !dc->image()) continue;
      const RasterRect d = dc->image()->take_dirty();
      if (!d.empty()) win_present(w, winsys::Rect{d.left, d.top, d.width(), d.height()});
    }
}

void win_release_record(JIX_WIN_WINDOW *w) {
  JIX_WIN_STATE &s = win_state();
  if (w->flags & JIX_WIN_F_NATIVE) {
    free_window_images(w);
  } else if (w->dc) {
    win_free_context(w->dc, w->saved);
    w->dc = nullptr;
  }
  JIX_WIN_WINDOW *&head = s.chains[w->index & (JIX_WIN_CHAINS - 1)];
  if (head == w) {
    head = w->next;
    s.display_dc = nullptr;
  } else {
    for (JIX_WIN_WINDOW *p = head; p; p = p->next)
      if (p->next == w) {
        p->next = w->next;
        break;
      }
  }
  JIX_WIN_WINDOW *&free_list = w->index < 32 ? s.free_low : s.free_high;
  w->next = free_list;
  free_list = w;
  if (w->index == win_device().window) JIX_WINSelectNextWindow();
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_WIN_WINDOW *JIX_WINWindowFind(int index, int create) {
  // Every window and pixmap is made through here: the screen is measured.
  if (index < 0 || create) win_display_needed();
  JIX_WIN_STATE &s = win_state();
  if (index < 0) {
    JIX_WIN_WINDOW *w = s.free_high;
    int kept = w ? w->index : 0;
    w = take_record(s.free_high);
    if (!w) return nullptr;
    w->index = kept ? kept : s.next_index++;
    link_record(w);
    return w;
  }
  JIX_WIN_WINDOW *w = find_record(index);
  if (!create) {
    if (!w) JIX_Message(JIX_M_WINDOW_CLOSED, MSG_LONGJMP);
    return w;
  }
  if (w) {
    JIX_WINWindowFree(index, 1);
    // A window whose destruction did not come back through the window
    // procedure leaves the table here.
    if ((w = find_record(index)) != nullptr) win_release_record(w);
  }
  JIX_WIN_WINDOW *&free_list = index < 32 ? s.free_low : s.free_high;
  w = take_record(free_list);
  if (!w) return nullptr;
  w->index = index;
  link_record(w);
  return w;
}

void JIX_WINWindowFree(int index, int destroy) {
  JIX_WIN_WINDOW *w = find_record(index);
  if (!w) {
    JIX_Message(JIX_M_WINDOW_BADNUM, MSG_RET, index);
    return;
  }
  if ((w->flags & JIX_WIN_F_NATIVE) && destroy) {
    // The record goes when the window procedure sees the destruction. An
    // attached window is released at once (its destruction need not come
    // back to us), and so is one the layer no longer knows.
    bool attached = (w->flags & JIX_WIN_F_ATTACHED) != 0;
    winsys::WindowId linked = JIX_WinPropGetLinkedWindow(w->hwnd);
    winsys::destroy_window(linked ? linked : w->hwnd);
    if ((w = find_record(index)) != nullptr && (attached || !winsys::window_exists(w->hwnd))) win_release_record(w);
    return;
  }
  win_release_record(w);
}

void JIX_WINSelectWindow(int index) {
  JIX_DEVICE &d = win_device();
  if (index == 0 && !find_record(0)) d.window_rtn(0, nullptr, nullptr);
  JIX_WIN_WINDOW *w = JIX_WINWindowFind(index, 0);
  JIX_WIN_STATE &s = win_state();
  d.window = index;
  int width = 0, height = 0;
  JIX_WINWindowSize(w, &width, &height);
  d.x_size = d.x_vsize = width;
  d.y_size = d.y_vsize = height;
  JIX_WINSetAspect();
  s.target = win_record_context(w);
  s.target_hwnd = (w->flags & JIX_WIN_F_NATIVE) ? w->hwnd : winsys::kNoWindow;
  s.target_flags = w->flags;
}

void JIX_WINSelectNextWindow(void) {
  int best = -1;
  for (JIX_WIN_WINDOW *head : win_state().chains)
    for (JIX_WIN_WINDOW *w = head; w; w = w->next)
      if ((w->flags & JIX_WIN_F_NATIVE) && w->index > best) best = w->index;
  if (best >= 0)
    JIX_WINSelectWindow(best);
  else
    JIX_WINResetWindowState();
}

void JIX_WINWindowSize(JIX_WIN_WINDOW *w, int *width, int *height) {
  *width = *height = 1;
  if (!w) return;
  if ((w->flags & JIX_WIN_F_NATIVE) && !w->backing) {
    int cw = 0, ch = 0;
    winsys::client_size(w->hwnd, &cw, &ch);
    if (cw > 0 && ch > 0) {
      *width = cw;
      *height = ch;
    }
    return;
  }
  JIX_WIN_DC dc = win_record_context(w);
  if (dc && dc->image()) {
    *width = dc->image()->width();
    *height = dc->image()->height();
  }
}

int JIX_WINCreatePixmap(JIX_WIN_WINDOW *w, int width, int height) {
  JIX_WIN_BITMAP saved = nullptr;
  JIX_WIN_DC dc = win_make_context(width, height, &saved);
  if (!dc) return 0;
  w->dc = dc;
  w->saved = saved;
  return 1;
}

}  // extern "C"
