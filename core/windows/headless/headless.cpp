// The headless back end: windows are images kept in memory, messages come
// from a queue that tests fill (headless.hpp), and the display has fixed
// facts. Delivery goes through the layer's catch point like the Qt back end's.
#include "windows/headless/headless.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "windows/table/wid_w_grid.hpp"
#include "windows/layer/winsys_backend.hpp"

namespace jix::winsys::headless {
namespace {

// Held by unique_ptr in windows_, so its address stays put while other windows come and go. A
// message sent to its procedure can destroy it, so code that still needs the window after a send
// looks it up again by id.
struct Window {
  WindowId id = kNoWindow;
  std::string class_name, title;
  std::vector<int> icon_widths;
  int x = 0, y = 0, width = 0, height = 0;
  // destroying is set once, on entry to destroy_window, and keeps a procedure that destroys its
  // own window during kDestroy from starting the work twice.
  bool visible = false, iconic = false, destroying = false;
  // Starts at 0 x 0; expose raises it to the full size, resize only lowers it, and hiding leaves
  // it alone. The difference from the window's size decides what still needs a paint message.
  int exposed_width = 0, exposed_height = 0;  // the area already shown
  // Higher is nearer the front. It is only reported: compose_children draws children in order of
  // creation, not by this number.
  int stacking = 0;
  void *owner = nullptr;
  std::int64_t word = 0;
  WindowProc proc = nullptr;
  // Only one of the two images is filled, chosen by the back end's palette_ flag; it holds width *
  // height pixels, row by row from the top with no padding.
  std::vector<std::uint32_t> rgb;   // true-colour display
  std::vector<std::uint8_t> index;  // palette display
  WindowId parent = kNoWindow;      // a child's parent; x, y are then its place there
  std::vector<WindowId> children;   // in order of creation
  // 0 means none, and window_facts then reports the class cursor as the one shown.
  CursorId cursor = 0;              // the window's own cursor
  bool opengl = false;
  ControlContents contents;
  ScrollInfo bars[2];    // horizontal, vertical
  HelpWindowFacts help;  // the online-help window's parts
  WindowId owner_window = kNoWindow;
  CreateParams::Role role = CreateParams::Role::kNormal;
  bool enabled = true, updates = true;
  bool has_font = false;
  FontSpec font;
  std::string tooltip;
  ControlSpec control_spec;  // what make_control was given (kind kNone: none)
  bool checked = false;
  int border = 0;
  bool sunken_border = false;
  ButtonFace face;  // what set_button_face gave
  std::vector<MenuItem> menu_bar;
  TabBarFacts tabs;           // a tab bar's
  bool print_dialog = false;  // built as the print progress dialog
};

// A cursor comes from one of three sources: 16 rows, two bit planes, or a named shape. Planes also
// fill the 16 rows, so cursor_rows can describe them too; a named shape leaves the rows zero.
struct Cursor {
  std::uint16_t image[16] = {}, mask[16] = {};
  int hot_x = 0, hot_y = 0;
  std::string shape;  // "" for a cursor made from rows or planes
  int width = 16, height = 16;
  std::vector<std::uint8_t> and_plane, xor_plane;  // empty for a cursor made from rows
};

// A message waiting for its time; due is on the tick_count clock, in milliseconds. release_due
// moves it into the ordinary queue.
struct Delayed {
  std::uint64_t due;
  Message message;
};

// Two paths lead to a window procedure: send delivers at once, while post queues until
// pump_messages takes the message out. Both end in deliver. The public data members are there for
// the test functions at the end of the file, which read and set them directly through state().
class Headless final : public Backend {
 public:
  explicit Headless(bool palette) : palette_(palette) {
    // The display palette starts as a grey ramp, the system's entries black
    // at the bottom and white at the top.
    for (int i = 0; i < kPaletteSize; ++i) {
      const auto v = static_cast<std::uint32_t>(i);
      // The same value goes into red, green and blue, so entry 16 becomes 0x101010.
      display_palette_[static_cast<std::size_t>(i)] = v << 16 | v << 8 | v;
    }
  }

  bool palette() const { return palette_; }

  // Also finds a window that is being destroyed, so a procedure can still query its window while
  // it handles kDestroy. The pointer is good until destroy_window erases the entry.
  Window *find(WindowId id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.get();
  }

  // ---- windows ----
  WindowId create_window(const CreateParams &p) override {
    if (p.foreign_parent != 0) return kNoWindow;  // no foreign window is valid here
    // A named parent must exist already; kNoWindow makes a top-level window.
    if (p.parent != kNoWindow && !find(p.parent)) return kNoWindow;
    auto w = std::make_unique<Window>();
    w->opengl = p.opengl;
    w->owner_window = p.owner_window;
    w->role = p.role;
    // Ids count up from 1 and are not used again, so an old id held somewhere cannot come to mean
    // a newer window.
    w->id = ++last_id_;
    w->parent = p.parent;
    w->class_name = p.class_name;
    w->title = p.title;
    w->border = std::max(0, p.border);
    w->sunken_border = p.sunken_border;
    // The stored place counts from the parent's outer corner: x 10 in a parent with a border of 2
    // is kept as 12. For a top-level window the inset is 0.
    w->x = p.x + inset_of(p.parent);
    w->y = p.y + inset_of(p.parent);
    w->width = std::max(0, p.width);
    w->height = std::max(0, p.height);
    w->owner = p.owner;
    w->word = p.create_data;
    w->proc = p.proc;
    w->stacking = ++top_;
    allocate(*w, w->width, w->height);
    // The id is copied out first because w is empty once it has been moved into the map.
    const WindowId id = w->id;
    order_.push_back(id);
    // The window is registered before kCreate goes out: send finds its target in this map, and the
    // procedure may ask about its own window during that message.
    windows_[id] = std::move(w);
    if (Window *parent = find(p.parent)) parent->children.push_back(id);
    Message m;
    m.kind = MsgKind::kCreate;
    // Sent directly, so the procedure has run before create_window returns. It may destroy the
    // window, which is why the window is looked up again below.
    send(id, m);
    if (Window *made = find(id)) {
      // The order is kCreate, then kSize, both sent at once; the kPaint from show_window is only
      // queued and arrives with a later pump.
      send_size(*made);
      if (p.visible) show_window(id);
    }
    // kNoWindow tells the caller that the procedure destroyed the window while it was being made.
    return find(id) ? id : kNoWindow;
  }

  // Order matters here: the window hears kDestroy while it is still registered, then its children
  // are destroyed, then it leaves its parent's list and the map, and last its waiting messages are
  // dropped.
  void destroy_window(WindowId id) override {
    Window *w = find(id);
    if (!w || w->destroying) return;
    w->destroying = true;
    // Capture, focus and pointer are dropped silently: no focus-out or leave message is sent for a
    // window on its way out.
    if (captured_ == id) captured_ = kNoWindow;
    if (focus_ == id) focus_ = kNoWindow;
    if (pointer_window_ == id) pointer_window_ = kNoWindow;
    Message m;
    m.kind = MsgKind::kDestroy;
    // The entry is still in windows_ here, so the procedure can read the window's word, owner and
    // size for the last time.
    send(id, m);
    // The children go after their parent's last message, as on the
    // platform the procedures are written for.
    if ((w = find_any(id))) {
      // A copy, because each child takes itself out of w->children as it is destroyed. It is taken
      // after kDestroy, so it includes changes the procedure made to the list.
      const std::vector<WindowId> children = w->children;
      for (WindowId child : children) destroy_window(child);
    }
    if ((w = find_any(id)))
      if (Window *parent = find_any(w->parent)) std::erase(parent->children, id);
    // The Window object is freed here; w must not be used after this line.
    windows_.erase(id);
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
    // Messages still waiting for the window go with it. The message being delivered is not
    // affected, since pump_messages took it off the queue before dispatch.
    std::erase_if(queue_, [id](const Message &q) { return q.window == id; });
    std::erase_if(delayed_, [id](const Delayed &d) { return d.message.window == id; });
  }

  bool window_exists(WindowId id) override { return find(id) != nullptr; }
  void *window_owner(WindowId id) override {
    Window *w = find(id);
    return w ? w->owner : nullptr;
  }
  void set_window_word(WindowId id, std::int64_t value) override {
    if (Window *w = find(id)) w->word = value;
  }
  std::int64_t window_word(WindowId id) override {
    Window *w = find(id);
    return w ? w->word : 0;
  }
  std::string window_class(WindowId id) override {
    Window *w = find(id);
    return w ? w->class_name : std::string();
  }
  // Gives the size less any scroll bars the window shows itself, which can be smaller than the
  // stored width and height. The outputs are untouched when the window is unknown.
  bool client_size(WindowId id, int *width, int *height) override {
    Window *w = find(id);
    if (!w) return false;
    client_area(*w, width, height);
    return true;
  }
  bool client_origin(WindowId id, int *x, int *y) override {
    Window *w = find(id);
    if (!w) return false;
    *x = w->x;
    *y = w->y;
    // A child's place is in its parent's client area.
    for (Window *p = find(w->parent); p; p = find(p->parent)) {
      *x += p->x;
      *y += p->y;
    }
    return true;
  }
  // No window here has a frame.
  bool frame_origin(WindowId id, int *x, int *y) override { return client_origin(id, x, y); }
  // A child's place counts from inside its parent's border.
  int inset_of(WindowId parent) {
    const Window *p = find(parent);
    return p ? p->border : 0;
  }
  // The place is given inside the parent's border, but the kMove message carries the resulting
  // screen position from client_origin. Children keep their place relative to this window and get
  // no message of their own.
  void move_window(WindowId id, int x, int y) override {
    Window *w = find(id);
    if (!w) return;
    w->x = x + inset_of(w->parent);
    w->y = y + inset_of(w->parent);
    Message m;
    m.kind = MsgKind::kMove;
    client_origin(id, &m.x, &m.y);
    send(id, m);
  }
  // Takes the same path as the test function user_resize, so a program's resize and a user's
  // produce the same messages.
  void resize_client(WindowId id, int width, int height) override { resize(id, width, height); }
  void set_title(WindowId id, const std::string &title) override {
    if (Window *w = find(id)) w->title = title;
  }
  void set_window_icon(WindowId id, const std::vector<IconPicture> &pictures) override {
    Window *w = find(id);
    if (!w || pictures.empty()) return;
    // Only the widths of the pictures are kept, for window_facts; an empty list returned above and
    // left the earlier widths in place.
    w->icon_widths.clear();
    for (const IconPicture &p : pictures) w->icon_widths.push_back(p.width);
  }
  // Only area that has not been shown yet gets a paint message, so hiding a window and showing it
  // again at the same size queues nothing and its image is still there.
  void show_window(WindowId id) override {
    Window *w = find(id);
    if (!w) return;
    w->visible = true;
    expose(*w);
  }
  void hide_window(WindowId id) override {
    if (Window *w = find(id)) w->visible = false;
  }
  // Sends kSize with minimized set and no size filled in. The image and the stored size are kept,
  // and a window already iconic gets no second message.
  void iconify_window(WindowId id) override {
    Window *w = find(id);
    if (!w || w->iconic) return;
    w->iconic = true;
    Message m;
    m.kind = MsgKind::kSize;
    m.minimized = true;
    send(id, m);
  }
  // Besides moving to the front, this shows a hidden window and restores an iconic one; the
  // restored window gets an ordinary kSize with its client size.
  void raise_window(WindowId id) override {
    Window *w = find(id);
    if (!w) return;
    w->stacking = ++top_;
    if (!w->visible) show_window(id);
    if ((w = find(id)) && w->iconic) {
      w->iconic = false;
      send_size(*w);
    }
  }
  void lower_window(WindowId id) override {
    // bottom_ counts down from 0 while top_ counts up, so a lowered window gets -1, -2 and so on,
    // below every number given by creating or raising.
    if (Window *w = find(id)) w->stacking = --bottom_;
  }
  bool is_iconic(WindowId id) override {
    Window *w = find(id);
    return w && w->iconic;
  }
  // A child shows only while its parents do.
  bool is_visible(WindowId id) override {
    // The loop does not run for an unknown id, so the lookup after it is what turns that case into
    // false.
    for (Window *w = find(id); w; w = find(w->parent))
      if (!w->visible) return false;
    return find(id) != nullptr;
  }
  // Only queued. The window goes when dispatch delivers the message and the procedure answers with
  // a nonzero value.
  void post_close(WindowId id) override {
    Message m;
    m.kind = MsgKind::kClose;
    post(id, m, 0);
  }
  void frame_extras(int *width, int *height) override { *width = *height = 0; }

  // Pixel (x, y) of the image lands on pixel (x, y) of the window; r only selects which part is
  // copied. No message is sent, and r may reach outside either one.
  void present(WindowId id, const ImageView &image, Rect r) override {
    Window *w = find(id);
    if (!w || !image.data) return;
    // Clips r to both window and image. With r.x 60 and r.width 50, a window 100 wide and an image
    // 80 wide, columns 60 to 79 are copied. An r wholly outside leaves the loops with nothing to
    // do.
    const int x0 = std::max({r.x, 0}), y0 = std::max({r.y, 0});
    const int x1 = std::min({r.x + r.width, w->width, image.width});
    const int y1 = std::min({r.y + r.height, w->height, image.height});
    const auto *base = static_cast<const unsigned char *>(image.data);
    for (int y = y0; y < y1; ++y) {
      // The stride counts bytes, so the row is found through a byte pointer before it is read as
      // 8-bit or 32-bit pixels.
      const unsigned char *row = base + static_cast<long>(y) * image.stride;
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w->width);
      for (int x = x0; x < x1; ++x) {
        const std::size_t i = at + static_cast<std::size_t>(x);
        if (image.bits == 8) {
          // On a palette display the index itself is stored, so a later palette change alters how
          // it looks. On a true-colour display the colour is fixed now from the current palette.
          const std::uint8_t v = row[x];
          if (palette_)
            w->index[i] = v;
          else
            w->rgb[i] = display_palette_[v];
        } else {
          // The top byte is cleared, so stored pixels are plain 0x00RRGGBB and tests can compare
          // them exactly.
          const std::uint32_t v = reinterpret_cast<const std::uint32_t *>(row)[x] & 0xFFFFFFu;
          if (palette_)
            w->index[i] = nearest(v);
          else
            w->rgb[i] = v;
        }
      }
    }
  }

  void set_display_palette(int first, int count, const std::uint32_t *rgb) override {
    for (int i = 0; i < count; ++i) {
      // Entries outside the palette are skipped but still use up their colour: with first -2,
      // rgb[2] is the one that goes into entry 0. Windows get no paint message for the change.
      const int n = first + i;
      if (n >= 0 && n < kPaletteSize) display_palette_[static_cast<std::size_t>(n)] = rgb[i] & 0xFFFFFFu;
    }
  }

  // ---- messages ----
  bool pump_messages() override {
    // Delayed messages that are due join the end of the queue first. Those that fall due during
    // the loop wait for the next call.
    release_due();
    bool any = false;
    while (!queue_.empty()) {
      // The message leaves the queue before it is delivered, because the procedure may post, pump
      // again or destroy windows, and all of these change the queue.
      Message m = std::move(queue_.front());
      queue_.pop_front();
      any = true;
      // A call ends after one paint message, so a caller that wants the queue empty has to pump
      // until the result is false.
      const bool paint = m.kind == MsgKind::kPaint;
      dispatch(m);
      // An error raised by the procedure ends the delivery; the rest waits.
      if (paint || unwind_pending()) break;
    }
    return any;
  }

  // Delivers what is waiting, or sleeps until a delayed message is due or the time is up. True
  // means the queue held something and was pumped, false that nothing came.
  bool wait_message(int timeout_ms) override {
    release_due();
    if (queue_.empty()) {
      // Nobody types on this display: only a delayed message can come.
      std::uint64_t now = tick_count();
      // A negative timeout with nothing delayed still returns after 50 ms, since no message could
      // arrive while this thread sleeps.
      std::uint64_t until = timeout_ms < 0 ? now + 50 : now + static_cast<std::uint64_t>(timeout_ms);
      if (!delayed_.empty()) {
        auto first = std::min_element(delayed_.begin(), delayed_.end(),
                                      [](const Delayed &a, const Delayed &b) { return a.due < b.due; });
        // A timeout of 100 with a message due in 20 sleeps 20 ms; a timeout of 30 with one due in
        // 200 sleeps 30 and returns false; a negative timeout sleeps until the message is due.
        if (first->due < until || timeout_ms < 0) until = std::max(now, first->due);
      }
      if (until > now) std::this_thread::sleep_for(std::chrono::milliseconds(until - now));
      release_due();
      if (queue_.empty()) return false;
    }
    pump_messages();
    return true;
  }

  // Nothing is shown: there is nothing to paint.
  void paint_pass() override {}
  bool idle_wait_active() override { return false; }
  int idle_wait(const int *, int, int) override { return -1; }
  // How long a caller may sleep: 0 when something is ready, -1 when nothing is waiting at all,
  // else the milliseconds to the earliest delayed message.
  int next_message_due_ms() override {
    if (!queue_.empty()) return 0;
    if (delayed_.empty()) return -1;
    const std::uint64_t now = tick_count();
    std::uint64_t first = delayed_.front().due;
    for (const Delayed &d : delayed_) first = std::min(first, d.due);
    // The test for first <= now comes before the subtraction because the values are unsigned and
    // would wrap. The cap of 1000000 keeps the result within an int.
    return first <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(first - now, 1000000));
  }

  // ---- cursors ----
  CursorId create_cursor(const std::uint16_t image[16], const std::uint16_t mask[16], int hot_x,
                         int hot_y) override {
    Cursor c;
    for (int i = 0; i < 16; ++i) {
      c.image[i] = image[i];
      // Without a mask the image serves as its own mask: its 1 bits are drawn and its 0 bits are
      // transparent.
      c.mask[i] = mask ? mask[i] : image[i];
    }
    c.hot_x = std::clamp(hot_x, 0, 15);
    c.hot_y = std::clamp(hot_y, 0, 15);
    // Cursor ids start at 1, which leaves 0 free to mean no cursor.
    cursors_[++last_cursor_] = c;
    return last_cursor_;
  }
  CursorId create_cursor_planes(const std::uint8_t *and_plane, const std::uint8_t *xor_plane, int width, int height,
                                int hot_x, int hot_y) override {
    Cursor c;
    // Rows are packed without padding, so the width has to be a multiple of 8 and both planes must
    // hold this many bytes: 32 x 32 needs 4 * 32 = 128 in each.
    const size_t bytes = static_cast<size_t>(width / 8) * static_cast<size_t>(height);
    c.and_plane.assign(and_plane, and_plane + bytes);
    c.xor_plane.assign(xor_plane, xor_plane + bytes);
    c.width = width;
    c.height = height;
    c.hot_x = std::clamp(hot_x, 0, width - 1);
    c.hot_y = std::clamp(hot_y, 0, height - 1);
    // The 16 x 16 corner as rows too: drawn where AND is 0, image 1 black.
    for (int r = 0; r < 16 && r < height; ++r)
      for (int x = 0; x < 16 && x < width; ++x) {
        // Bits run from the left, highest first. For r 2, x 9 and a width of 32, the byte is 2 * 4
        // + 1 = 9, the bit 0x40, and the pixel in the 16-bit row 0x0040.
        const size_t at = static_cast<size_t>(r) * static_cast<size_t>(width / 8) + static_cast<size_t>(x / 8);
        const int bit = 0x80 >> (x % 8);
        const std::uint16_t pixel = static_cast<std::uint16_t>(0x8000 >> x);
        // AND 0 with XOR 0 sets mask and image (black), AND 0 with XOR 1 sets the mask alone
        // (white), and AND 1 sets neither.
        if (!(and_plane[at] & bit)) c.mask[r] |= pixel;
        if (!(and_plane[at] & bit) && !(xor_plane[at] & bit)) c.image[r] |= pixel;
      }
    cursors_[++last_cursor_] = c;
    return last_cursor_;
  }
  // Each call makes a new cursor with its own id, even for the same shape, so destroying one
  // leaves the others valid.
  CursorId standard_cursor(int id) override {
    Cursor c;
    c.shape = standard_cursor_shape(id);
    cursors_[++last_cursor_] = c;
    return last_cursor_;
  }
  CursorId cross_cursor() override {
    Cursor c;
    c.shape = "cross";
    cursors_[++last_cursor_] = c;
    return last_cursor_;
  }
  void destroy_cursor(CursorId cursor) override {
    cursors_.erase(cursor);
    // Classes that used this cursor fall back to 0, so window_facts does not report a class cursor
    // that no longer exists.
    for (auto &[name, id] : class_cursors_)
      if (id == cursor) id = 0;
  }
  CursorId set_class_cursor(const std::string &class_name, CursorId cursor) override {
    // The subscript makes a slot holding 0 for a class seen for the first time, so the first call
    // returns 0. The earlier cursor is handed back, not destroyed.
    CursorId &slot = class_cursors_[class_name];
    return std::exchange(slot, cursor);
  }
  void set_busy_cursor(bool on) override { busy_ = on; }
  bool busy_cursor() override { return busy_; }
  // Sets the position only: no mouse message is queued, and the window recorded as holding the
  // pointer stays the same.
  void warp_pointer(WindowId id, int x, int y) override {
    int ox = 0, oy = 0;
    if (!client_origin(id, &ox, &oy)) return;
    pointer_x_ = ox + x;
    pointer_y_ = oy + y;
  }
  bool pointer_position(WindowId id, int *x, int *y) override {
    int ox = 0, oy = 0;
    if (!client_origin(id, &ox, &oy)) return false;
    *x = pointer_x_ - ox;
    *y = pointer_y_ - oy;
    return true;
  }
  unsigned buttons_and_keys_held() override { return held_; }
  bool caps_lock_on() override { return caps_; }
  void capture_mouse(WindowId id) override { captured_ = id; }
  void release_capture() override { captured_ = kNoWindow; }

  // ---- fonts and style metrics: fixed, so that layout arithmetic is exact ----
  bool text_metrics(const FontSpec *font, const char *text, TextMetrics *m, int *width, int *height) override {
    *m = fixed_text_metrics(font);
    // Width and height are written only when there is a text. The width counts bytes, so a
    // character that takes two bytes in the text counts as two character widths.
    if (text) {
      *width = m->ave_char_width * static_cast<int>(std::strlen(text));
      *height = m->height;
    }
    return true;
  }
  std::uint32_t system_colour(SystemColour which) override { return fixed_system_colour(which); }
  int style_metric(StyleMetric which) override {
    switch (which) {
      case StyleMetric::kFrameWidth: return kFixedFrameWidth;
      case StyleMetric::kScrollBarExtent: return kFixedScrollBarExtent;
      case StyleMetric::kMenuBarHeight: return kFixedMenuBarHeight;
      case StyleMetric::kIndicatorWidth: return kFixedIndicatorWidth;
      case StyleMetric::kExclusiveIndicatorWidth: return kFixedExclusiveIndicatorWidth;
      case StyleMetric::kLargeIconSize: return kFixedLargeIcon;
      case StyleMetric::kSmallIconSize: return kFixedSmallIcon;
    }
    return 0;
  }

  // ---- screens ----
  bool screen_facts(ScreenFacts *f, bool) override {
    *f = ScreenFacts{};
    f->width = kScreenWidth;
    f->height = kScreenHeight;
    f->width_mm = kScreenWidthMm;
    f->height_mm = kScreenHeightMm;
    // Both forms of the display have the same size; only the depth and the palette fields differ
    // between them.
    f->depth = palette_ ? 8 : 24;
    f->palette = palette_;
    f->palette_size = palette_ ? kPaletteSize : 0;
    f->reserved = palette_ ? kHeadlessReserved : 0;
    f->work_area = Rect{0, 0, kScreenWidth, kScreenHeight};
    f->dpi_x = f->dpi_y = 96;
    return true;
  }
  std::vector<Monitor> monitors(int *primary) override {
    Monitor m;
    m.geometry = m.work_area = Rect{0, 0, kScreenWidth, kScreenHeight};
    *primary = 0;
    return {m};
  }
  bool foreign_window_valid(std::uint64_t) override { return false; }
  // Stores the picture as packed 0x00RRGGBB whatever its form. 8-bit pixels go through the given
  // palette, or through the display's current one when none is given.
  bool clipboard_set_image(const ImageView &image, const std::uint32_t *palette256) override {
    clip_width_ = image.width;
    clip_height_ = image.height;
    clip_.assign(
        static_cast<std::size_t>(std::max(0, image.width)) * static_cast<std::size_t>(std::max(0, image.height)), 0);
    const auto *base = static_cast<const unsigned char *>(image.data);
    for (int y = 0; y < image.height; ++y) {
      const unsigned char *row = base + static_cast<long>(y) * image.stride;
      for (int x = 0; x < image.width; ++x) {
        std::uint32_t v;
        if (image.bits == 8)
          v = palette256 ? palette256[row[x]] : display_palette_[row[x]];
        else
          v = reinterpret_cast<const std::uint32_t *>(row)[x];
        clip_[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)] =
            v & 0xFFFFFFu;
      }
    }
    return true;
  }
  // There is no application object here. JIX_WinExportGraphicsWindow refuses a clipboard export
  // for this reason only on the Qt system, so on this one the picture still reaches
  // clipboard_set_image.
  bool application_exists() override { return false; }

  // Messages for unknown windows are dropped here, before they reach the queue; the member post
  // does not check.
  void post_message(WindowId id, const Message &m) override {
    if (find(id)) post(id, m, 0);
  }
  WindowId parent_window(WindowId id) override {
    Window *w = find(id);
    return w ? w->parent : kNoWindow;
  }
  void set_window_cursor(WindowId id, CursorId cursor) override {
    if (Window *w = find(id)) w->cursor = cursor;
  }
  // Replaces all earlier items. The picture from clipboard_set_image is kept separately, and
  // neither call clears the other.
  bool clipboard_set_data(const std::vector<ClipboardItem> &items) override {
    clip_data_ = items;
    return true;
  }
  void *native_surface(WindowId) override { return nullptr; }
  std::uint64_t native_window_id(WindowId id) override { return find(id) ? id : 0; }

  // ---- drops from other programs ----
  bool set_drop_target(WindowId id, DropHandler handler) override {
    if (!find(id)) return false;
    // A null handler takes the window off the list of drop targets, and a second handler replaces
    // the first.
    if (handler)
      drop_targets_[id] = handler;
    else
      drop_targets_.erase(id);
    return true;
  }
  // Returns the items stored by the last kEnter step of drag for this window, or an empty list if
  // nothing has been dragged over it.
  std::vector<ClipboardItem> drag_offer(WindowId id) override {
    auto it = offers_.find(id);
    return it == offers_.end() ? std::vector<ClipboardItem>{} : it->second;
  }

  // ---- message boxes, the bell, the break key: kept for the tests ----
  bool message_box(const std::string &title, const std::string &text, BoxIcon icon, bool foreground) override {
    boxes_.push_back(MessageBoxFacts{title, text, icon, foreground});
    return true;
  }
  bool ring_bell() override {
    ++bells_;
    return true;
  }
  // Reading clears the flag, so one press is reported once, and several presses before a read
  // count as one.
  bool take_break_key() override { return std::exchange(break_key_, false); }


  // ---- dialogs ----
  bool message_dialog(const MessageDialog &d, std::string *answer) override {
    // The dialog is recorded and answered at once without blocking. The answer is the button of
    // the next queued answer, else the default button's text, else an empty string when the
    // default index is out of range.
    DialogRecord r;
    r.message = d;
    dialogs_.push_back(r);
    std::string chosen;
    if (!answers_.empty()) {
      chosen = answers_.front().button;
      answers_.pop_front();
    } else if (d.default_button >= 0 && d.default_button < static_cast<int>(d.buttons.size())) {
      chosen = d.buttons[static_cast<std::size_t>(d.default_button)];
    }
    *answer = chosen;
    return true;
  }
  // With no queued answer the dialog counts as cancelled. A queued answer is used up even if it
  // cancels or names no path; 1 means choice was filled.
  int file_dialog(const FileDialog &d, FileChoice *choice) override {
    DialogRecord r;
    r.type = DialogType::kFile;
    r.file = d;
    dialogs_.push_back(r);
    if (answers_.empty()) return 0;
    const DialogAnswer a = answers_.front();
    answers_.pop_front();
    if (a.cancel || a.paths.empty()) return 0;
    choice->paths = a.paths;
    // A negative index in the answer means the user left the filter as the program proposed it.
    choice->filter_index = a.filter_index >= 0 ? a.filter_index : d.filter_index;
    return 1;
  }
  int printer_setup_dialog(const PrinterSetupDialog &d, PrintSettings *chosen) override {
    DialogRecord r;
    r.type = DialogType::kPrinterSetup;
    r.printer = d;
    dialogs_.push_back(r);
    if (answers_.empty()) return 0;
    const DialogAnswer a = answers_.front();
    answers_.pop_front();
    if (a.cancel) return 0;
    *chosen = d.settings;
    // Starts from the proposed settings and changes only what the answer gives: an empty printer
    // name or a copy count of 0 keeps the proposal.
    if (!a.printer.empty()) chosen->printer = a.printer;
    if (a.copies > 0) chosen->copies = a.copies;
    return 1;
  }
  // Plays a user who types each text of the answer in turn. Returns the copies the check accepts,
  // or 0 when there is no answer or all texts are refused.
  int print_job_dialog(const PrintJobDialog &d) override {
    DialogRecord r;
    r.type = DialogType::kPrintJob;
    r.job_printer = d.printer;
    DialogAnswer a;
    if (!answers_.empty()) {
      a = answers_.front();
      answers_.pop_front();
    }
    int copies = 0;
    bool ended = false;
    for (const std::string &typed : a.typed) {
      std::string warning;
      // A negative result refuses the text, its warning is recorded and the next text is tried. If
      // the check gives -1 for the first text and 2 for the second, the dialog records one warning
      // and returns 2. Without a check the first text ends it with 0.
      copies = d.check ? d.check(typed, &warning) : 0;
      if (copies >= 0) {
        ended = true;
        break;
      }
      r.warnings.push_back(warning);
    }
    // Recorded after the loop, unlike the other dialogs, so that the record holds the warnings.
    dialogs_.push_back(r);
    return ended ? copies : 0;
  }
  // One queue serves all kinds of dialog, first in, first out, so a test has to queue its answers
  // in the order the dialogs will open.
  std::deque<DialogAnswer> answers_;
  std::vector<DialogRecord> dialogs_;

  // ---- control contents ----
  std::string control_text(WindowId id) override {
    Window *w = find(id);
    return w ? w->contents.text : std::string();
  }
  // This and the setters below change only the stored contents; this back end sends the window's
  // procedure no message for them.
  void set_control_text(WindowId id, const std::string &text) override {
    if (Window *w = find(id)) w->contents.set_text(text);
  }
  bool text_selection(WindowId id, int *start, int *end) override {
    Window *w = find(id);
    if (!w) return false;
    *start = w->contents.sel_start;
    *end = w->contents.sel_end;
    return true;
  }
  void set_text_selection(WindowId id, int start, int end) override {
    if (Window *w = find(id)) w->contents.select(start, end);
  }
  void replace_selection(WindowId id, const std::string &text) override {
    if (Window *w = find(id)) w->contents.replace(text);
  }
  std::vector<std::string> control_items(WindowId id) override {
    Window *w = find(id);
    return w ? w->contents.items : std::vector<std::string>();
  }
  void set_control_items(WindowId id, const std::vector<std::string> &items) override {
    if (Window *w = find(id)) w->contents.set_items(items);
  }
  void set_current_item(WindowId id, int index) override {
    if (Window *w = find(id)) w->contents.set_current(index);
  }
  int current_item(WindowId id) override {
    Window *w = find(id);
    return w ? w->contents.current : -1;
  }
  int item_height(WindowId id, int index) override {
    const Window *w = find(id);
    if (!w) return 0;
    const int line = line_of(*w);
    // A negative index asks for the selection field of a droplist. It grows with the font by as
    // much as a line does, so at the default line height it is exactly kFixedSelectionField.
    return index < 0 ? kFixedSelectionField + line - kFixedLine : line;
  }
  void set_dropdown_rows(WindowId id, int rows) override {
    if (Window *w = find(id)) w->contents.dropdown_rows = rows;
  }
  void set_redraw(WindowId id, bool on) override {
    if (Window *w = find(id)) w->contents.redraw(on);
  }
  void insert_item(WindowId id, int index, const std::string &text) override {
    if (Window *w = find(id)) w->contents.insert(index, text);
  }
  void remove_item(WindowId id, int index) override {
    if (Window *w = find(id)) w->contents.remove(index);
  }
  std::vector<int> selected_items(WindowId id) override {
    Window *w = find(id);
    return w ? w->contents.selected() : std::vector<int>();
  }
  void set_item_selected(WindowId id, int index, bool on) override {
    if (Window *w = find(id)) w->contents.mark(index, on);
  }
  int top_item(WindowId id) override {
    Window *w = find(id);
    return w ? w->contents.top : 0;
  }
  // The height of a line in the window's font, and the rows of it the
  // window shows.
  static int line_of(const Window &w) { return fixed_text_metrics(w.has_font ? &w.font : nullptr).height; }
  // Counts whole rows only, and the lower limit of 1 keeps the division valid for a line height of
  // 0.
  int shown_rows(const Window &w) const { return w.height / std::max(1, line_of(w)); }
  void set_top_item(WindowId id, int index) override {
    if (Window *w = find(id)) w->contents.set_top(index, shown_rows(*w));
  }
  int item_area_height(WindowId id) override {
    Window *w = find(id);
    return w ? w->height : 0;
  }
  void set_dropdown_extent(WindowId id, int pixels) override {
    if (Window *w = find(id)) w->contents.dropdown_extent = pixels;
  }
  void set_read_only(WindowId id, bool on) override {
    if (Window *w = find(id)) w->contents.read_only = on;
  }
  bool read_only(WindowId id) override {
    Window *w = find(id);
    return w && w->contents.read_only;
  }
  int first_visible_line(WindowId id) override {
    Window *w = find(id);
    // A single-line edit does not scroll by lines, so it reports 0; scroll_lines leaves it alone
    // for the same reason.
    return w && w->control_spec.kind != ControlKind::kLineEdit ? w->contents.first_line : 0;
  }
  void scroll_lines(WindowId id, int lines) override {
    if (Window *w = find(id); w && w->control_spec.kind != ControlKind::kLineEdit)
      w->contents.scroll_lines(lines, shown_rows(*w));
  }

  // ---- scroll bars ----
  bool scroll_info(WindowId id, ScrollBar bar, ScrollInfo *info) override {
    Window *w = find(id);
    if (!w) return false;
    *info = w->bars[bar == ScrollBar::kVertical ? 1 : 0];
    return true;
  }
  void set_scroll_info(WindowId id, ScrollBar bar, const ScrollInfo &info) override {
    // The stored values are the clamped ones, so scroll_info can return something else than was
    // passed in. A bar that shows also narrows what client_size reports for a window without a
    // control.
    if (Window *w = find(id)) w->bars[bar == ScrollBar::kVertical ? 1 : 0] = clamped_scroll_info(info);
  }
  WindowId window_under_pointer() override { return find(pointer_window_) ? pointer_window_ : kNoWindow; }
  // Does nothing when the focus is already there or the window is unknown. kNoWindow takes the
  // focus away, and then only the focus-out message is sent.
  void set_focus(WindowId id) override {
    if (id == focus_ || (id != kNoWindow && !find(id))) return;
    const WindowId old = focus_;
    // Changed before either message, so a procedure that asks for the focus while handling
    // kFocusOut already sees the new window.
    focus_ = id;
    if (find(old)) {
      Message out;
      out.kind = MsgKind::kFocusOut;
      send(old, out);
    }
    // Looked up again because the focus-out procedure may have destroyed the window that was to
    // get the focus.
    if (find(id)) {
      Message in;
      in.kind = MsgKind::kFocusIn;
      send(id, in);
    }
  }
  WindowId focus_window() override { return find(focus_) ? focus_ : kNoWindow; }
  bool help_window_build(WindowId id, const std::vector<std::string> &topics, int checked) override {
    Window *w = find(id);
    // Only a top-level window can hold the help parts. Building again is allowed and starts with
    // empty lists and text.
    if (!w || w->parent != kNoWindow) return false;
    w->help = HelpWindowFacts{};
    w->help.built = true;
    w->help.topics = topics;
    w->help.checked = checked;
    return true;
  }
  void help_window_check(WindowId id, int topic) override {
    if (Window *w = find(id); w && w->help.built) w->help.checked = topic;
  }
  void help_window_set_list(WindowId id, const std::vector<std::string> &rows) override {
    if (Window *w = find(id); w && w->help.built) w->help.rows = rows;
  }
  void help_window_set_text(WindowId id, const std::string &text, bool append) override {
    Window *w = find(id);
    if (!w || !w->help.built) return;
    if (!append) w->help.text.clear();
    w->help.text += text;
  }
  void help_window_place(WindowId id, Rect list, Rect text) override {
    Window *w = find(id);
    if (!w || !w->help.built) return;
    w->help.list = list;
    w->help.text_area = text;
  }
  std::vector<WindowId> top_level_windows() override {
    std::vector<WindowId> out;
    // The result is in order of creation, not of stacking, and leaves out a window that is in the
    // middle of being destroyed.
    for (WindowId id : order_)
      if (Window *w = find(id); w && w->parent == kNoWindow && !w->destroying) out.push_back(id);
    return out;
  }
  // The top-level window of the focus.
  WindowId active_window() override {
    // Climbs from the focused window to the ancestor without a parent; with no focus the loop does
    // not run and the result is kNoWindow.
    WindowId id = focus_window();
    for (Window *w = find(id); w && w->parent != kNoWindow; w = find(id)) id = w->parent;
    return id;
  }
  void set_window_enabled(WindowId id, bool on) override {
    Window *w = find(id);
    // A window already in the wanted state gets no kEnable message, so procedures see changes
    // only.
    if (!w || w->enabled == on) return;
    // A window shut out gives up the pointer it or a window inside it held.
    if (!on)
      for (Window *c = find(captured_); c; c = find(c->parent))
        if (c == w) {
          captured_ = kNoWindow;
          break;
        }
    w->enabled = on;
    Message m;
    m.kind = MsgKind::kEnable;
    m.index = on ? 1 : 0;
    send(id, m);
  }
  bool window_enabled(WindowId id) override {
    Window *w = find(id);
    // An unknown window counts as enabled; window_updates answers in the same way.
    return !w || w->enabled;
  }
  void set_window_font(WindowId id, const FontSpec *font) override {
    Window *w = find(id);
    if (!w) return;
    // The font is copied, so the caller's may go. Null returns the window to the default metrics,
    // which line_of asks for with a null font.
    w->has_font = font != nullptr;
    w->font = font ? *font : FontSpec{};
  }
  bool window_font(WindowId id, FontSpec *font) override {
    Window *w = find(id);
    if (!w || !w->has_font) return false;
    // A null output is allowed and only asks whether the window has a font of its own.
    if (font) *font = w->font;
    return true;
  }
  void set_window_updates(WindowId id, bool on) override {
    if (Window *w = find(id)) w->updates = on;
  }
  bool window_updates(WindowId id) override {
    Window *w = find(id);
    return !w || w->updates;
  }
  void set_tooltip(WindowId id, const std::string &text) override {
    if (Window *w = find(id)) w->tooltip = text;
  }
  void set_menu_bar(WindowId id, const std::vector<MenuItem> &items) override {
    if (Window *w = find(id)) w->menu_bar = items;
  }
  int menu_bar_height(WindowId id) override {
    const Window *w = find(id);
    // Reported only: client_area takes nothing off for the menu bar.
    return w && !w->menu_bar.empty() ? kFixedMenuBarHeight : 0;
  }
  void make_control(WindowId id, const ControlSpec &spec) override {
    Window *w = find(id);
    if (!w) return;
    w->control_spec = spec;
    ControlContents &c = w->contents;
    // Only a list can have several rows selected; the flag is ignored for the other kinds.
    c.multiple = spec.kind == ControlKind::kList && spec.multiple;
    if (spec.kind == ControlKind::kDroplist)
      c.combo = 1;
    else if (spec.kind == ControlKind::kCombobox)
      c.combo = spec.editable ? 2 : 1;
    // An edit is read-only unless the spec asks for an editable one; for every other kind the flag
    // is cleared.
    c.read_only = (spec.kind == ControlKind::kLineEdit || spec.kind == ControlKind::kTextEdit) && !spec.editable;
  }
  void remove_control(WindowId id) override {
    // Takes away the kind and the spec but leaves the contents. With kind kNone the window's own
    // scroll bars count against its client area again.
    if (Window *w = find(id)) w->control_spec = ControlSpec{};
  }
  ControlKind control_kind(WindowId id) override {
    Window *w = find(id);
    return w ? w->control_spec.kind : ControlKind::kNone;
  }
  std::unique_ptr<Grid> make_grid(WindowId id, bool column_labels, bool row_labels) override {
    return find(id) ? make_headless_grid(id, column_labels, row_labels) : nullptr;
  }
  void set_button_face(WindowId id, const ButtonFace &face) override {
    if (Window *w = find(id)) w->face = face;
  }
  void set_control_checked(WindowId id, bool on) override {
    if (Window *w = find(id)) w->checked = on;
  }
  bool control_checked(WindowId id) override {
    Window *w = find(id);
    return w && w->checked;
  }
  bool default_font(FontSpec *spec) override {
    *spec = FontSpec{};
    spec->face = "Sans";
    // A negative height states the ascent. fixed_text_metrics scales it back to kFixedLine, so
    // this font gives the same metrics as no font at all.
    spec->height = -kFixedAscent;
    spec->weight = 400;
    return true;
  }
  bool tab_bar_build(WindowId id, int location) override {
    Window *w = find(id);
    // Only a child window can become a tab bar, and only once; a second call returns false and
    // keeps the tabs.
    if (!w || w->parent == kNoWindow || w->tabs.built) return false;
    w->tabs = TabBarFacts{};
    w->tabs.built = true;
    w->tabs.location = location;
    return true;
  }
  void tab_insert(WindowId id, int index, const std::string &text) override {
    Window *w = find(id);
    if (!w || !w->tabs.built) return;
    auto &t = w->tabs;
    const int n = static_cast<int>(t.texts.size());
    // An index out of range is brought to the nearest end, so a large one appends the tab.
    index = std::clamp(index, 0, n);
    t.texts.insert(t.texts.begin() + index, text);
    // Keeps the same tab current as places shift: with tab 1 current, an insert at 0 or 1 makes it
    // 2, and one at 2 leaves it. The first tab becomes current by itself, without a kSelChange.
    if (t.current < 0)
      t.current = 0;
    else if (index <= t.current)
      ++t.current;
  }
  void tab_remove(WindowId id, int index) override {
    Window *w = find(id);
    if (!w || !w->tabs.built) return;
    auto &t = w->tabs;
    if (index < 0 || index >= static_cast<int>(t.texts.size())) return;
    t.texts.erase(t.texts.begin() + index);
    const int n = static_cast<int>(t.texts.size());
    // With tab 2 current, removing tab 0 makes it 1. Removing the current tab makes the next one
    // current, or the new last one if it stood at the end; removing the only tab gives -1. No
    // message is sent.
    if (index < t.current)
      --t.current;
    else if (index == t.current && t.current >= n)
      t.current = n - 1;
  }
  bool tab_set_text(WindowId id, int index, const std::string &text) override {
    Window *w = find(id);
    if (!w || !w->tabs.built || index < 0 || index >= static_cast<int>(w->tabs.texts.size())) return false;
    w->tabs.texts[static_cast<size_t>(index)] = text;
    return true;
  }
  std::vector<std::string> tab_texts(WindowId id) override {
    Window *w = find(id);
    return w ? w->tabs.texts : std::vector<std::string>{};
  }
  void tab_set_current(WindowId id, int index) override {
    Window *w = find(id);
    // Choosing the tab that is already current sends nothing, so a procedure that sets the same
    // tab again while handling kSelChange does not loop.
    if (!w || !w->tabs.built || index < 0 || index >= static_cast<int>(w->tabs.texts.size()) ||
        index == w->tabs.current)
      return;
    w->tabs.current = index;
    Message m;
    m.kind = MsgKind::kSelChange;
    m.index = index;
    send(id, m);
  }
  int tab_current(WindowId id) override {
    Window *w = find(id);
    return w && w->tabs.built ? w->tabs.current : -1;
  }
  Rect tab_page_area(WindowId id) override {
    Window *w = find(id);
    // An unknown window gives an empty area, and a window without tabs gives its whole area.
    if (!w) return Rect{};
    if (!w->tabs.built) return Rect{0, 0, w->width, w->height};
    return tab_page_rect(w->width, w->height, w->tabs.location,
                         tab_bar_extent(w->tabs.location, w->tabs.texts, w->has_font ? &w->font : nullptr));
  }
  int tab_bar_extent(int location, const std::vector<std::string> &texts, const FontSpec *font) override {
    const TextMetrics m = fixed_text_metrics(font);
    // Locations 2 and 3 put the bar at the side, where its extent is a width set by the longest
    // label; elsewhere it is one line of text plus 8.
    const int across = m.height + 8;
    if (location != 2 && location != 3) return across;
    size_t longest = 0;
    for (const std::string &t : texts) longest = std::max(longest, t.size());
    // With a character width of 8 and a longest label of 10 bytes this is 16 + 80 = 96, but not
    // less than the height of one row.
    return std::max(across, 16 + m.ave_char_width * static_cast<int>(longest));
  }
  bool capture_window(WindowId id, std::vector<std::uint32_t> *pixels, int *width, int *height) override {
    return image_of(id, pixels, width, height);
  }
  bool print_dialog_build(WindowId id, const std::string &caption, const std::vector<std::string> &lines) override {
    Window *w = find(id);
    if (!w || w->parent != kNoWindow || w->print_dialog) return false;
    w->print_dialog = true;
    print_dialogs_.push_back(PrintDialogFacts{id, caption, lines, false});
    // Only a cancel at the head of the queue is used up; any other answer stays there for the
    // dialog it was meant for.
    if (!answers_.empty() && answers_.front().cancel) {
      answers_.pop_front();
      print_dialogs_.back().cancelled = true;
      Message m;
      m.kind = MsgKind::kClick;
      // Queued, not sent, so the click reaches the dialog's procedure at the next pump, after the
      // caller has finished setting it up.
      post_message(id, m);
    }
    return true;
  }
  std::string toolkit_name() override { return {}; }
  std::string toolkit_release() override { return {}; }
  std::string tooltip(WindowId id) override {
    Window *w = find(id);
    return w ? w->tooltip : std::string();
  }
  int popup_menu(WindowId owner, int x, int y, const std::vector<MenuItem> &items) override {
    popups_.push_back(PopupFacts{owner, x, y, items});
    // The menu is recorded even when no answer is queued; 0 then stands for a menu closed without
    // a choice.
    if (popup_answers_.empty()) return 0;
    const int answer = popup_answers_.front();
    popup_answers_.pop_front();
    return answer;
  }
  void scroll_window(WindowId id, int dx, int dy) override {
    Window *w = find(id);
    if (!w || (dx == 0 && dy == 0)) return;
    // Runs over a copy, because move_window sends kMove and a procedure may create or destroy
    // children while handling it.
    for (WindowId c : std::vector<WindowId>(w->children))
      if (Window *child = find(c)) move_window(c, child->x + dx, child->y + dy);
    // The stored pixels are not shifted; the whole window is queued for painting. This is posted
    // directly because expose would find the area already shown and queue nothing.
    if ((w = find(id)) && w->visible) {
      Message m;
      m.kind = MsgKind::kPaint;
      m.rect = Rect{0, 0, w->width, w->height};
      post(id, m, 0);
    }
  }

  // ---- what the test interface reaches ----
  void post(WindowId id, Message m, int delay_ms) {
    // The window field is overwritten, so a caller need not fill it in. A delay of 0 or less puts
    // the message straight into the queue.
    m.window = id;
    if (delay_ms > 0) {
      const std::uint64_t due = tick_count() + static_cast<std::uint64_t>(delay_ms);
      // A message without a time gets the time it is due, not when it was posted: posted at tick
      // 5000 with a delay of 100, it carries 5100. A time set by a test is kept.
      if (m.time == 0) m.time = due;
      delayed_.push_back({due, std::move(m)});
    } else {
      if (m.time == 0) m.time = tick_count();
      queue_.push_back(std::move(m));
    }
  }

  // Sends kSize even when the size is the same, then queues a paint for newly uncovered area if
  // the window is visible.
  void resize(WindowId id, int width, int height) {
    Window *w = find(id);
    if (!w) return;
    width = std::max(0, width);
    height = std::max(0, height);
    if (palette_) {
      // The new image starts at 0 and takes over the top left part that both sizes share; pixels
      // cut off by shrinking are lost.
      std::vector<std::uint8_t> fresh(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
      keep_top_left(w->index, w->width, w->height, fresh, width, height);
      w->index = std::move(fresh);
    } else {
      std::vector<std::uint32_t> fresh(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
      keep_top_left(w->rgb, w->width, w->height, fresh, width, height);
      w->rgb = std::move(fresh);
    }
    w->width = width;
    w->height = height;
    // Lowered so that area lost by shrinking is painted again when it returns: 100 x 100 made 60
    // wide and then 100 again queues a paint of 40 x 100 at x 60.
    w->exposed_width = std::min(w->exposed_width, width);
    w->exposed_height = std::min(w->exposed_height, height);
    send_size(*w);
    // The procedure may have destroyed or hidden the window while handling kSize, so it is looked
    // up again.
    if ((w = find(id)) && w->visible) expose(*w);
  }

  // What the window shows: its own image with its visible children over
  // it, each clipped to its parent's client area.
  bool image_of(WindowId id, std::vector<std::uint32_t> *pixels, int *width, int *height) {
    Window *w = find(id);
    if (!w) return false;
    *width = w->width;
    *height = w->height;
    if (palette_) {
      pixels->resize(w->index.size());
      // Indices become colours at the time of the call, so the result reflects palette changes
      // made after the window was drawn.
      for (std::size_t i = 0; i < w->index.size(); ++i) (*pixels)[i] = display_palette_[w->index[i]];
    } else {
      *pixels = w->rgb;
    }
    // Each child's picture is made by this same method, so grandchildren are already in it before
    // it is laid over the parent.
    compose_children(*w, *pixels, [this](WindowId c, std::vector<std::uint32_t> *p, int *cw, int *ch) {
      return image_of(c, p, cw, ch);
    });
    return true;
  }
  bool indices_of(WindowId id, std::vector<std::uint8_t> *indices, int *width, int *height) {
    Window *w = find(id);
    if (!w) return false;
    *width = w->width;
    *height = w->height;
    *indices = w->index;
    compose_children(*w, *indices, [this](WindowId c, std::vector<std::uint8_t> *p, int *cw, int *ch) {
      return indices_of(c, p, cw, ch);
    });
    return true;
  }

  // In screen coordinates; pointer_position turns them into a window's own.
  int pointer_x_ = 0, pointer_y_ = 0;
  unsigned held_ = 0;
  bool caps_ = false;
  // Recorded only: dispatch delivers a mouse message to the window it names, whichever window has
  // the capture.
  WindowId captured_ = kNoWindow;
  std::map<WindowId, std::unique_ptr<Window>> windows_;
  // Every window in order of creation, children included; the map keeps them findable by id.
  std::vector<WindowId> order_;
  std::map<CursorId, Cursor> cursors_;
  std::map<std::string, CursorId> class_cursors_;
  std::deque<Message> queue_;
  // Not kept in order; release_due sorts it when it takes out what is due.
  std::vector<Delayed> delayed_;
  std::vector<std::uint32_t> clip_;
  int clip_width_ = 0, clip_height_ = 0;
  std::vector<ClipboardItem> clip_data_;
  WindowId pointer_window_ = kNoWindow;  // the window the pointer is in (enter and leave)
  WindowId focus_ = kNoWindow;           // the window with the keyboard focus
  std::deque<int> popup_answers_;
  std::vector<PrintDialogFacts> print_dialogs_;
  std::vector<PopupFacts> popups_;
  std::map<WindowId, DropHandler> drop_targets_;
  std::map<WindowId, std::vector<ClipboardItem>> offers_;

 private:
  template <class T>
  static void keep_top_left(const std::vector<T> &from, int fw, int fh, std::vector<T> &to, int tw, int th) {
    // Each row is copied using its own image's width as the step, so rows stay aligned when the
    // width changes.
    const int w = std::min(fw, tw), h = std::min(fh, th);
    for (int y = 0; y < h; ++y)
      std::copy_n(from.begin() + static_cast<long>(y) * fw, w, to.begin() + static_cast<long>(y) * tw);
  }

  void allocate(Window &w, int width, int height) const {
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (palette_)
      w.index.assign(n, 0);
    else
      w.rgb.assign(n, 0);
  }

  // Compares the sums of the squared differences in red, green and blue. On the starting grey ramp
  // 0x0A0C0E gives entry 12: 4 + 0 + 4 = 8, against 11 for entries 11 and 13.
  std::uint8_t nearest(std::uint32_t v) const {
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < kPaletteSize; ++i) {
      const std::uint32_t p = display_palette_[static_cast<std::size_t>(i)];
      const long dr = static_cast<long>(p >> 16 & 255) - static_cast<long>(v >> 16 & 255);
      const long dg = static_cast<long>(p >> 8 & 255) - static_cast<long>(v >> 8 & 255);
      const long db = static_cast<long>(p & 255) - static_cast<long>(v & 255);
      const long d = dr * dr + dg * dg + db * db;
      // The strict comparison keeps the lowest index when several entries are equally near.
      if (best_d < 0 || d < best_d) {
        best_d = d;
        best = i;
      }
    }
    return static_cast<std::uint8_t>(best);
  }

  // The area not shown yet is cleared and one paint message for it queued.
  void expose(Window &w) {
    if (w.exposed_width >= w.width && w.exposed_height >= w.height) return;
    Rect r;
    // One rectangle covers growth in a single direction: 100 x 50 grown to 100 x 80 gives 30 rows
    // at y 50. Growth in both directions would leave an L shape, so the whole window is painted.
    if (w.exposed_width >= w.width)
      r = Rect{0, w.exposed_height, w.width, w.height - w.exposed_height};
    else if (w.exposed_height >= w.height)
      r = Rect{w.exposed_width, 0, w.width - w.exposed_width, w.height};
    else
      r = Rect{0, 0, w.width, w.height};
    // Counted as shown once the message is queued, not when it is painted, so showing the window
    // again before the pump queues no second paint.
    w.exposed_width = w.width;
    w.exposed_height = w.height;
    if (r.width <= 0 || r.height <= 0) return;
    Message m;
    m.kind = MsgKind::kPaint;
    m.rect = r;
    post(w.id, m, 0);
  }

  void send_size(Window &w) {
    Message m;
    m.kind = MsgKind::kSize;
    client_area(w, &m.width, &m.height);
    send(w.id, m);
  }

  // The window less the bars it shows along its right and bottom edges (a
  // window without a control shows its own, as the Qt back end does).
  static void client_area(const Window &w, int *width, int *height) {
    // The vertical bar takes from the width and the horizontal one from the height; neither result
    // goes below 0. Where the window holds a control, its bars are not subtracted.
    const bool own = w.control_spec.kind == ControlKind::kNone;
    *width = std::max(0, w.width - (own && scroll_bar_shown(w.bars[1]) ? kFixedScrollBarExtent : 0));
    *height = std::max(0, w.height - (own && scroll_bar_shown(w.bars[0]) ? kFixedScrollBarExtent : 0));
  }

  // Delivers at once, ahead of anything queued, and returns the procedure's answer, or 0 for an
  // unknown window. On return the window may be gone.
  long send(WindowId id, Message m) {
    Window *w = find(id);
    if (!w) return 0;
    m.window = id;
    if (m.time == 0) m.time = tick_count();
    return deliver(w->proc, id, m);
  }

  void dispatch(const Message &m) {
    Window *w = find(m.window);
    // A message for a window that does not exist is dropped; pump_messages still counts it as
    // taken.
    if (!w) return;
    if (m.kind == MsgKind::kButtonDown || m.kind == MsgKind::kMouseMove || m.kind == MsgKind::kButtonUp ||
        m.kind == MsgKind::kDoubleClick || m.kind == MsgKind::kWheel) {
      int ox = 0, oy = 0;
      client_origin(m.window, &ox, &oy);
      // The pointer moves before the message is delivered, so a procedure that asks for its
      // position gets the place the message gives.
      pointer_x_ = ox + m.x;
      pointer_y_ = oy + m.y;
      track_pointer(m.window, m);
      // The enter and leave messages just sent may have destroyed the window.
      if (!(w = find(m.window))) return;
    } else if (m.kind == MsgKind::kMouseEnter) {
      pointer_window_ = m.window;
    } else if (m.kind == MsgKind::kMouseLeave && pointer_window_ == m.window) {
      pointer_window_ = kNoWindow;
    }
    const long answer = deliver(w->proc, m.window, m);
    // Closing is the procedure's decision: a nonzero answer to kClose destroys the window, 0 keeps
    // it open.
    if (answer != 0 && m.kind == MsgKind::kClose) destroy_window(m.window);
  }

  void release_due() {
    if (delayed_.empty()) return;
    const std::uint64_t now = tick_count();
    // Stable, so messages due at the same tick keep the order in which they were posted.
    std::stable_sort(delayed_.begin(), delayed_.end(),
                     [](const Delayed &a, const Delayed &b) { return a.due < b.due; });
    auto it = delayed_.begin();
    for (; it != delayed_.end() && it->due <= now; ++it) queue_.push_back(std::move(it->message));
    delayed_.erase(delayed_.begin(), it);
  }

  Window *find_any(WindowId id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.get();
  }

  template <class T, class Image> void compose_children(const Window &w, std::vector<T> &pixels, Image child_image) {
    // Later children are drawn over earlier ones where they overlap; hidden ones are left out
    // together with everything inside them.
    for (WindowId c : w.children) {
      Window *child = find(c);
      if (!child || !child->visible) continue;
      std::vector<T> part;
      int cw = 0, ch = 0;
      if (!child_image(c, &part, &cw, &ch)) continue;
      // Starts inside the child when it sticks out at the top or left: a child at y -5 begins with
      // its row 5, which lands on row 0 of the parent. The other bound stops at the parent's
      // bottom edge.
      for (int y = std::max(0, -child->y); y < ch && child->y + y < w.height; ++y)
        for (int x = std::max(0, -child->x); x < cw && child->x + x < w.width; ++x)
          pixels[static_cast<std::size_t>(child->y + y) * static_cast<std::size_t>(w.width) +
                 static_cast<std::size_t>(child->x + x)] =
              part[static_cast<std::size_t>(y) * static_cast<std::size_t>(cw) + static_cast<std::size_t>(x)];
    }
  }

  // Mouse messages tell a window the pointer came in, and the window it was
  // in before that it left.
  void track_pointer(WindowId id, const Message &m) {
    if (id == pointer_window_) return;
    const WindowId old = pointer_window_;
    // Set before the messages go out, so window_under_pointer already names the new window while
    // the old one handles kMouseLeave.
    pointer_window_ = id;
    if (find(old)) {
      Message leave;
      leave.kind = MsgKind::kMouseLeave;
      send(old, leave);
    }
    Message enter;
    enter.kind = MsgKind::kMouseEnter;
    enter.x = m.x;
    enter.y = m.y;
    send(id, enter);
  }

  // Fixed when the back end is made; it decides which image each window has, so it cannot change
  // while windows exist.
  bool palette_;
  WindowId last_id_ = 0;
  CursorId last_cursor_ = 0;
  int top_ = 0, bottom_ = 0;
  bool busy_ = false;
  std::uint32_t display_palette_[kPaletteSize] = {};

 public:
  std::vector<MessageBoxFacts> boxes_;
  int bells_ = 0;
  bool break_key_ = false;
};

Headless *g_headless = nullptr;

// Makes the back end on first use, so a test can set things up before the program has opened a
// window.
Headless &state() {
  if (!g_headless) headless_backend(active_system() == System::kHeadless8);
  return *g_headless;
}

}  // namespace

// A positive height means the whole line and a negative one the ascent alone; the other value is
// scaled in the fixed font's proportion. No font, or a height of 0, gives the fixed font itself.
TextMetrics fixed_text_metrics(const FontSpec *font) {
  TextMetrics m{kFixedLine, kFixedChar, 0, kFixedAscent, kFixedLine - kFixedAscent};
  if (!font || font->height == 0) return m;
  // a * b / c to the nearest whole number (all positive).
  const auto scaled = [](long a, long b, long c) { return static_cast<int>((2 * a * b + c) / (2 * c)); };
  // Widened to long before the sign is dropped, since the lowest int has no positive counterpart
  // as an int. The cap bounds the products formed in scaled.
  const long h = std::min(std::labs(static_cast<long>(font->height)), 1L << 20);
  if (font->height < 0) {
    m.ascent = static_cast<int>(h);
    m.height = scaled(h, kFixedLine, kFixedAscent);
  } else {
    m.height = static_cast<int>(h);
    m.ascent = scaled(h, kFixedAscent, kFixedLine);
  }
  // Taken as the difference, so ascent and descent add up to the height whatever the rounding did.
  m.descent = m.height - m.ascent;
  m.ave_char_width = std::max(1, scaled(m.height, kFixedChar, kFixedLine));
  return m;
}

void post(WindowId window, Message message, int delay_ms) { state().post(window, std::move(message), delay_ms); }
bool presented_image(WindowId window, std::vector<std::uint32_t> *pixels, int *width, int *height) {
  return state().image_of(window, pixels, width, height);
}
bool presented_indices(WindowId window, std::vector<std::uint8_t> *indices, int *width, int *height) {
  return state().indices_of(window, indices, width, height);
}
bool button_face(WindowId window, ButtonFace *face) {
  Window *w = state().find(window);
  // Only a bitmap button has a face to report, even if set_button_face stored one for another kind
  // of window.
  if (!w || w->control_spec.kind != ControlKind::kBitmapButton) return false;
  *face = w->face;
  return true;
}
void user_resize(WindowId window, int width, int height) { state().resize(window, width, height); }
// Queues no message, so no window learns of the move; a test that wants enter and leave messages
// posts a mouse message instead.
void set_pointer(int x, int y) {
  state().pointer_x_ = x;
  state().pointer_y_ = y;
}
void set_held(unsigned held) { state().held_ = held; }
void set_caps_lock(bool on) { state().caps_ = on; }
std::vector<WindowId> windows() { return state().order_; }
bool help_window_facts(WindowId window, HelpWindowFacts *facts) {
  Window *w = state().find(window);
  if (!w || !w->help.built) return false;
  *facts = w->help;
  return true;
}
bool tab_bar_facts(WindowId window, TabBarFacts *facts) {
  Window *w = state().find(window);
  if (!w || !w->tabs.built) return false;
  *facts = w->tabs;
  return true;
}
// A reference to the live list, so a test can also clear it between steps.
std::vector<PrintDialogFacts> &print_dialogs() { return state().print_dialogs_; }
WindowId find_by_word(const std::string &class_name, std::int64_t value) {
  // Searches in order of creation, so the oldest window wins when several have the same class and
  // word.
  for (WindowId id : state().order_) {
    Window *w = state().find(id);
    if (w && w->class_name == class_name && w->word == value) return id;
  }
  return kNoWindow;
}
bool window_facts(WindowId window, WindowFacts *f) {
  Headless &h = state();
  Window *w = h.find(window);
  if (!w) return false;
  f->title = w->title;
  f->parent = w->parent;
  f->x = w->x;
  f->y = w->y;
  f->width = w->width;
  f->height = w->height;
  // True only if the parents show as well; the window's own flag is not enough.
  f->visible = h.is_visible(window);
  f->iconic = w->iconic;
  f->stacking = w->stacking;
  // Looked up with find because a subscript would add an empty slot for the class just by asking.
  auto c = h.class_cursors_.find(w->class_name);
  f->class_cursor = c == h.class_cursors_.end() ? 0 : c->second;
  f->captured = h.captured_ == window;
  f->cursor = w->cursor;
  f->shown_cursor = w->cursor ? w->cursor : f->class_cursor;
  f->opengl = w->opengl;
  f->owner_window = w->owner_window;
  f->role = w->role;
  f->enabled = w->enabled;
  f->updates = w->updates;
  f->tooltip = w->tooltip;
  f->menu_bar = w->menu_bar;
  f->icon_widths = w->icon_widths;
  f->control = w->control_spec;
  f->has_font = w->has_font;
  f->font = w->font;
  f->border = w->border;
  f->sunken_border = w->sunken_border;
  f->menu_bar_height = h.menu_bar_height(window);
  return true;
}
// Counts delayed messages as well as those ready for delivery.
int queued_messages() { return static_cast<int>(state().queue_.size() + state().delayed_.size()); }
const std::vector<ClipboardItem> &clipboard_data() { return state().clip_data_; }
const std::vector<std::uint32_t> &clipboard_pixels(int *width, int *height) {
  *width = state().clip_width_;
  *height = state().clip_height_;
  return state().clip_;
}
bool cursor_planes(CursorId cursor, std::vector<std::uint8_t> *and_plane, std::vector<std::uint8_t> *xor_plane,
                   int *width, int *height, int *hot_x, int *hot_y) {
  auto it = state().cursors_.find(cursor);
  // False for a cursor made from rows or by shape, as neither has planes.
  if (it == state().cursors_.end() || it->second.and_plane.empty()) return false;
  *and_plane = it->second.and_plane;
  *xor_plane = it->second.xor_plane;
  *width = it->second.width;
  *height = it->second.height;
  *hot_x = it->second.hot_x;
  *hot_y = it->second.hot_y;
  return true;
}
bool cursor_rows(CursorId cursor, std::uint16_t image[16], std::uint16_t mask[16], int *hot_x, int *hot_y,
                 std::string *shape) {
  auto it = state().cursors_.find(cursor);
  if (it == state().cursors_.end()) return false;
  for (int i = 0; i < 16; ++i) {
    image[i] = it->second.image[i];
    mask[i] = it->second.mask[i];
  }
  *hot_x = it->second.hot_x;
  *hot_y = it->second.hot_y;
  *shape = it->second.shape;
  return true;
}
void answer_dialog(const DialogAnswer &answer) { state().answers_.push_back(answer); }
std::vector<DialogRecord> &dialogs() { return state().dialogs_; }

// Points into the live window, so it shows later changes and must not be used after the window is
// destroyed.
const ControlContents *control_contents(WindowId window) {
  Window *w = state().find(window);
  return w ? &w->contents : nullptr;
}

std::vector<MessageBoxFacts> &message_boxes() { return state().boxes_; }
int bells() { return state().bells_; }
void press_break_key() { state().break_key_ = true; }
void answer_popup(int command) { state().popup_answers_.push_back(command); }

long drag(WindowId window, DragStep step, int x, int y, const std::vector<ClipboardItem> &items,
          unsigned key_state) {
  Headless &h = state();
  auto it = h.drop_targets_.find(window);
  if (!h.find(window) || it == h.drop_targets_.end()) return -1;
  // The offer is stored before the handler runs, so drag_offer works from the first step. Items
  // passed with later steps are ignored; the ones from kEnter stay in force.
  if (step == DragStep::kEnter) h.offers_[window] = items;
  return deliver_drag(it->second, window, DragEvent{step, x, y, key_state});
}
bool is_drop_target(WindowId window) { return state().drop_targets_.count(window) != 0; }
std::vector<PopupFacts> &popups() { return state().popups_; }

}  // namespace jix::winsys::headless

namespace jix::winsys {

// The instance is made by the first call, and its palette argument settles the display for the
// whole run; later calls return the same object whatever they pass.
Backend &headless_backend(bool palette) {
  static headless::Headless instance(palette);
  headless::g_headless = &instance;
  return instance;
}

}  // namespace jix::winsys
