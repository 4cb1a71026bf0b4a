// What a back end of the native-window layer provides (see winsys.hpp for
// the meaning of each call), and the catch point through which every back end
// delivers messages to window procedures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "windows/layer/text_offsets.hpp"
#include "windows/layer/winsys.hpp"
#include "windows/layer/winsys_drop.hpp"

namespace jix {
class Grid;  // windows/table/wid_w_grid.hpp
}

namespace jix::winsys {

class TreeControl;  // windows/tree/w_tree.hpp

class Backend {
 public:
  virtual ~Backend() = default;

  virtual WindowId create_window(const CreateParams &params) = 0;
  virtual void destroy_window(WindowId window) = 0;
  virtual bool window_exists(WindowId window) = 0;
  virtual void *window_owner(WindowId window) = 0;
  virtual void set_window_word(WindowId window, std::int64_t value) = 0;
  virtual std::int64_t window_word(WindowId window) = 0;
  virtual std::string window_class(WindowId window) = 0;
  virtual bool client_size(WindowId window, int *width, int *height) = 0;
  virtual bool client_origin(WindowId window, int *x, int *y) = 0;
  virtual bool frame_origin(WindowId window, int *x, int *y) = 0;
  virtual void move_window(WindowId window, int x, int y) = 0;
  virtual void resize_client(WindowId window, int width, int height) = 0;
  virtual void set_title(WindowId window, const std::string &title) = 0;
  virtual void set_window_icon(WindowId window, const std::vector<IconPicture> &pictures) = 0;
  virtual void show_window(WindowId window) = 0;
  virtual void hide_window(WindowId window) = 0;
  virtual void iconify_window(WindowId window) = 0;
  virtual void raise_window(WindowId window) = 0;
  virtual void lower_window(WindowId window) = 0;
  virtual bool is_iconic(WindowId window) = 0;
  virtual bool is_visible(WindowId window) = 0;
  virtual void post_close(WindowId window) = 0;
  virtual void frame_extras(int *width, int *height) = 0;
  virtual void present(WindowId window, const ImageView &image, Rect rect) = 0;
  virtual void set_display_palette(int first, int count, const std::uint32_t *rgb) = 0;

  virtual bool pump_messages() = 0;
  virtual void paint_pass() = 0;
  virtual bool wait_message(int timeout_ms) = 0;
  virtual bool idle_wait_active() = 0;
  virtual int idle_wait(const int *fds, int nfds, int timeout_ms) = 0;
  // Milliseconds until a message the system itself delivers later is due
  // (0 when one is due now), -1 when none is: a wait outside the toolkit's
  // loop ends by then.
  virtual int next_message_due_ms() { return -1; }

  virtual CursorId create_cursor(const std::uint16_t image[16], const std::uint16_t mask[16], int hot_x,
                                 int hot_y) = 0;
  virtual CursorId create_cursor_planes(const std::uint8_t *and_plane, const std::uint8_t *xor_plane, int width,
                                        int height, int hot_x, int hot_y) = 0;
  virtual CursorId standard_cursor(int id) = 0;
  virtual CursorId cross_cursor() = 0;
  virtual void destroy_cursor(CursorId cursor) = 0;
  virtual CursorId set_class_cursor(const std::string &class_name, CursorId cursor) = 0;
  virtual void set_busy_cursor(bool on) = 0;
  virtual bool busy_cursor() = 0;
  virtual void warp_pointer(WindowId window, int x, int y) = 0;
  virtual bool pointer_position(WindowId window, int *x, int *y) = 0;
  virtual unsigned buttons_and_keys_held() = 0;
  virtual bool caps_lock_on() = 0;
  virtual void capture_mouse(WindowId window) = 0;
  virtual void release_capture() = 0;

  virtual bool screen_facts(ScreenFacts *facts, bool make_application) = 0;
  virtual std::vector<Monitor> monitors(int *primary) = 0;
  virtual bool foreign_window_valid(std::uint64_t id) = 0;
  virtual bool clipboard_set_image(const ImageView &image, const std::uint32_t *palette256) = 0;
  virtual bool application_exists() = 0;

  // Child windows, window cursors, posted messages, clipboard data.
  virtual void post_message(WindowId window, const Message &message) = 0;
  virtual WindowId parent_window(WindowId window) = 0;
  virtual void set_window_cursor(WindowId window, CursorId cursor) = 0;
  virtual bool clipboard_set_data(const std::vector<ClipboardItem> &items) = 0;
  virtual void *native_surface(WindowId window) = 0;
  virtual std::uint64_t native_window_id(WindowId window) = 0;

  // Fonts, text and style metrics.
  virtual bool text_metrics(const FontSpec *font, const char *text, TextMetrics *metrics, int *width,
                            int *height) = 0;
  virtual bool draw_text(std::uint32_t *, int, int, int, int, const std::string &, std::uint32_t, const FontSpec *) {
    return false;
  }
  virtual int style_metric(StyleMetric which) = 0;
  virtual int drop_list_width(const FontSpec *, const std::vector<std::string> &, bool) { return 0; }
  virtual bool default_font(FontSpec *spec) = 0;
  virtual std::uint32_t system_colour(SystemColour which) = 0;

  // Message boxes, the bell and the break key of the start-up services.
  virtual bool message_box(const std::string &title, const std::string &text, BoxIcon icon, bool foreground) = 0;
  virtual bool ring_bell() = 0;
  virtual bool take_break_key() = 0;

  // Control contents (the widgets' value operations).
  virtual std::string control_text(WindowId window) = 0;
  virtual void set_control_text(WindowId window, const std::string &text) = 0;
  virtual bool text_selection(WindowId window, int *start, int *end) = 0;
  virtual void set_text_selection(WindowId window, int start, int end) = 0;
  virtual void replace_selection(WindowId window, const std::string &text) = 0;
  virtual std::vector<std::string> control_items(WindowId window) = 0;
  virtual void set_control_items(WindowId window, const std::vector<std::string> &items) = 0;
  virtual void set_current_item(WindowId window, int index) = 0;
  virtual int current_item(WindowId window) = 0;
  virtual int item_height(WindowId window, int index) = 0;
  virtual void set_dropdown_rows(WindowId window, int rows) = 0;
  virtual void set_redraw(WindowId window, bool on) = 0;
  virtual void insert_item(WindowId window, int index, const std::string &text) = 0;
  virtual void remove_item(WindowId window, int index) = 0;
  virtual std::vector<int> selected_items(WindowId window) = 0;
  virtual void set_item_selected(WindowId window, int index, bool on) = 0;
  virtual int top_item(WindowId window) = 0;
  virtual void set_top_item(WindowId window, int index) = 0;
  virtual int item_area_height(WindowId window) = 0;
  virtual void set_dropdown_extent(WindowId window, int pixels) = 0;
  virtual void set_read_only(WindowId window, bool on) = 0;
  virtual bool read_only(WindowId window) = 0;
  virtual int first_visible_line(WindowId window) = 0;
  virtual void scroll_lines(WindowId window, int lines) = 0;

  // Common dialogs.
  virtual bool message_dialog(const MessageDialog &dialog, std::string *answer) = 0;
  virtual int file_dialog(const FileDialog &dialog, FileChoice *choice) = 0;
  // Scroll bars of the widget windows.
  virtual bool scroll_info(WindowId window, ScrollBar bar, ScrollInfo *info) = 0;
  virtual void set_scroll_info(WindowId window, ScrollBar bar, const ScrollInfo &info) = 0;
  virtual void scroll_window(WindowId window, int dx, int dy) = 0;
  virtual WindowId window_under_pointer() = 0;
  virtual void set_focus(WindowId window) = 0;
  virtual WindowId focus_window() = 0;
  // The top-level windows in order of creation, and the active one (0: none).
  virtual std::vector<WindowId> top_level_windows() = 0;
  virtual WindowId active_window() = 0;
  // The online-help window's parts (winsys.hpp).
  virtual bool help_window_build(WindowId window, const std::vector<std::string> &topics, int checked) = 0;
  virtual void help_window_check(WindowId window, int topic) = 0;
  virtual void help_window_set_list(WindowId window, const std::vector<std::string> &rows) = 0;
  virtual void help_window_set_text(WindowId window, const std::string &text, bool append) = 0;
  virtual void help_window_place(WindowId window, Rect list, Rect text) = 0;
  virtual int popup_menu(WindowId owner, int x, int y, const std::vector<MenuItem> &items) = 0;
  // States of the widget windows.
  virtual void set_window_enabled(WindowId window, bool on) = 0;
  virtual bool window_enabled(WindowId window) = 0;
  virtual void set_window_font(WindowId window, const FontSpec *font) = 0;
  virtual bool window_font(WindowId window, FontSpec *font) = 0;
  virtual void set_window_updates(WindowId window, bool on) = 0;
  virtual bool window_updates(WindowId window) = 0;
  virtual void set_tooltip(WindowId window, const std::string &text) = 0;
  virtual std::string tooltip(WindowId window) = 0;
  virtual void set_menu_bar(WindowId window, const std::vector<MenuItem> &items) = 0;
  virtual int menu_bar_height(WindowId window) = 0;
  virtual void make_control(WindowId window, const ControlSpec &spec) = 0;
  virtual void remove_control(WindowId window) = 0;
  virtual ControlKind control_kind(WindowId window) = 0;
  virtual void set_button_face(WindowId window, const ButtonFace &face) = 0;
  // The grid of a table widget (windows/table/wid_w_grid.hpp).
  virtual std::unique_ptr<Grid> make_grid(WindowId window, bool column_labels, bool row_labels) = 0;
  virtual TreeControl *tree_control(WindowId, bool) { return nullptr; }
  virtual void set_control_checked(WindowId window, bool on) = 0;
  virtual bool control_checked(WindowId window) = 0;
  virtual std::string toolkit_name() = 0;
  virtual std::string toolkit_release() = 0;

  // Tab bars and the print progress dialog (winsys.hpp).
  virtual bool tab_bar_build(WindowId window, int location) = 0;
  virtual void tab_insert(WindowId window, int index, const std::string &text) = 0;
  virtual void tab_remove(WindowId window, int index) = 0;
  virtual bool tab_set_text(WindowId window, int index, const std::string &text) = 0;
  virtual std::vector<std::string> tab_texts(WindowId window) = 0;
  virtual void tab_set_current(WindowId window, int index) = 0;
  virtual int tab_current(WindowId window) = 0;
  virtual Rect tab_page_area(WindowId window) = 0;
  virtual int tab_bar_extent(int location, const std::vector<std::string> &texts, const FontSpec *font) = 0;
  virtual bool capture_window(WindowId window, std::vector<std::uint32_t> *pixels, int *width, int *height) = 0;
  virtual bool print_dialog_build(WindowId window, const std::string &caption,
                                  const std::vector<std::string> &lines) = 0;

  // Printer dialogs.
  virtual int printer_setup_dialog(const PrinterSetupDialog &dialog, PrintSettings *chosen) = 0;
  virtual int print_job_dialog(const PrintJobDialog &dialog) = 0;

  // The input of the toolkit's widgets inside a window (none by default).
  virtual void watch_child_input(WindowId) {}
  // Drops from other programs (none by default).
  virtual bool set_drop_target(WindowId, DropHandler) { return false; }
  virtual std::vector<ClipboardItem> drag_offer(WindowId) { return {}; }
};

// A scroll bar's settings as a bar keeps them (set_scroll_info).
inline ScrollInfo clamped_scroll_info(ScrollInfo info) {
  const int range = info.max >= info.min ? info.max - info.min + 1 : 0;
  info.page = std::clamp(info.page, 0, range);
  const int last = std::max(info.min, info.max - std::max(info.page - 1, 0));
  info.pos = std::clamp(info.pos, info.min, last);
  info.track = std::clamp(info.track, info.min, last);
  return info;
}

// True when a window shows the bar: its range holds more than its page (a
// bar never set, or of one position, is hidden).
inline bool scroll_bar_shown(const ScrollInfo &info) {
  return info.max > info.min && info.max - info.min + 1 > info.page;
}

// The back ends (each made on first use, living for the process). The Qt
// back end is null when its library cannot be loaded (windows/layer/qt_library.hpp).
Backend &headless_backend(bool palette);
Backend *qt_backend();

// The catch point: calls proc for the message. An unwind of ours or any
// other exception is kept (the first one wins) and the call answers 0, so
// that nothing unwinds through the caller's frames, which may be the
// toolkit's. raise_pending() raises it again.
long deliver(WindowProc proc, WindowId window, const Message &message);

// The window's procedure sees the input of the toolkit's widgets inside it
// before they do (a composite window whose parts are the toolkit's own):
// left presses and releases, right releases and moves with a button held as
// kButtonDown, kButtonUp and kMouseMove, the wheel as kWheel (ended there
// when the procedure answers 0), all at window coordinates, and every
// scrolling, showing or resizing (x -1) of a scroll area inside it as kScroll.
// Nothing where no such widgets exist (headless).
void watch_child_input(WindowId window);

// True while an unwind is kept.
bool unwind_pending();
// True while an unwind is kept or the core has work queued that ends a
// wait (set_wait_ends).
bool wait_should_end();

// The page area of a width x height window whose tab bar at that location
// reaches extent pixels in.
inline Rect tab_page_rect(int width, int height, int location, int extent) {
  Rect r{0, 0, width, height};
  switch (location) {
    case 1: r.height -= extent; break;
    case 2:
      r.x = extent;
      r.width -= extent;
      break;
    case 3: r.width -= extent; break;
    default:
      r.y = extent;
      r.height -= extent;
      break;
  }
  r.width = std::max(0, r.width);
  r.height = std::max(0, r.height);
  return r;
}

// The fixed palette colours (headless, and Qt without a display).
inline std::uint32_t fixed_system_colour(SystemColour which) {
  switch (which) {
    case SystemColour::kWindow: return 0xFFFFFF;
    case SystemColour::kButtonFace: return 0xF0F0F0;
    case SystemColour::kButtonShadow: return 0xA0A0A0;
    case SystemColour::kButtonHighlight: return 0xFFFFFF;
    case SystemColour::kButtonLight: return 0xE3E3E3;
    case SystemColour::kShadow: return 0x696969;
    case SystemColour::kWindowBackground: return 0xF0F0F0;
    case SystemColour::kWindowText:
    case SystemColour::kText:
    case SystemColour::kButtonText:
    case SystemColour::kToolTipText: return 0x000000;
    case SystemColour::kDisabledText: return 0x787878;
    case SystemColour::kHighlight: return 0x3399FF;
    case SystemColour::kInactiveHighlight: return 0xBFCDDB;
    case SystemColour::kHighlightedText:
    case SystemColour::kInactiveHighlightedText: return 0xFFFFFF;
    case SystemColour::kToolTipBase: return 0xFFFFDC;
  }
  return 0;
}

// The cursor of the standard identifiers as a shape name shared by the back
// ends: "arrow", "ibeam", "wait", "cross", "uparrow", "sizenwse", "sizenesw",
// "sizewe", "sizens", "sizeall", "no", "hand", "busy", "help".
const char *standard_cursor_shape(int id);


// The contents of a control kept by the back end itself (the headless back
// end's, and the Qt back end's for a window that holds no Qt control): the
// layer's control calls on this model. The shown rows of a list or an edit
// field come from the window's height.
struct ControlContents {
  std::string text;
  int sel_start = 0, sel_end = 0;  // UTF-16 units, a line break once
  std::vector<std::string> items;
  int current = -1;
  int dropdown_rows = 0;
  int redraw_off = 0;  // suspensions not yet resumed
  int repaints = 0;    // repaints after a resumption
  // A combo box's text is its current item's (2: until typed over, an
  // editable box's), a list may mark several items.
  int combo = 0;
  bool multiple = false;
  std::vector<int> marked;  // ascending
  int top = 0;              // a list's first row shown
  int first_line = 0;       // an edit field's first line shown
  bool read_only = false;
  int dropdown_extent = 0;
  void set_text(const std::string &t) {
    text = t;
    sel_start = sel_end = 0;
    first_line = 0;
  }
  // Start or end -1: the end of the text.
  void select(int start, int end) {
    const int length = static_cast<int>(utf16_length(text));
    sel_start = std::clamp(start < 0 ? length : start, 0, length);
    sel_end = std::clamp(end < 0 ? length : end, 0, length);
    if (sel_start > sel_end) std::swap(sel_start, sel_end);
  }
  void replace(const std::string &with) {
    const std::size_t from = utf16_to_byte_offset(text, sel_start);
    const std::size_t to = utf16_to_byte_offset(text, sel_end);
    text.replace(from, to - from, with);
    sel_start = sel_end = static_cast<int>(byte_to_utf16_offset(text, from + with.size()));
  }
  void set_items(const std::vector<std::string> &list) {
    items = list;
    current = -1;
    marked.clear();
    top = 0;
    if (combo) text.clear();
  }
  void set_current(int index) {
    current = index >= 0 && index < static_cast<int>(items.size()) ? index : -1;
    if (combo) text = current < 0 ? std::string() : items[static_cast<std::size_t>(current)];
  }
  void insert(int index, const std::string &item) {
    const int n = static_cast<int>(items.size());
    if (index < 0 || index > n) index = n;
    items.insert(items.begin() + index, item);
    if (current >= index) ++current;
    for (int &m : marked)
      if (m >= index) ++m;
  }
  void remove(int index) {
    if (index < 0 || index >= static_cast<int>(items.size())) return;
    items.erase(items.begin() + index);
    if (current == index) {
      current = -1;
      if (combo == 1) text.clear();
    } else if (current > index) {
      --current;
    }
    std::erase(marked, index);
    for (int &m : marked)
      if (m > index) --m;
  }
  std::vector<int> selected() const {
    if (multiple) return marked;
    return current < 0 ? std::vector<int>() : std::vector<int>{current};
  }
  void mark(int index, bool on) {
    const int n = static_cast<int>(items.size());
    if (!multiple) {
      if (index >= 0 && index < n)
        current = on ? index : (current == index ? -1 : current);
      else if (index == -1 && !on)
        current = -1;
      return;
    }
    if (index == -1) {
      marked.clear();
      if (on)
        for (int i = 0; i < n; ++i) marked.push_back(i);
      return;
    }
    if (index < 0 || index >= n) return;
    const auto at = std::lower_bound(marked.begin(), marked.end(), index);
    const bool has = at != marked.end() && *at == index;
    if (on && !has)
      marked.insert(at, index);
    else if (!on && has)
      marked.erase(at);
  }
  // Scrolling with rows rows shown: the last row shown is at most the last.
  void set_top(int index, int rows) {
    top = std::clamp(index, 0, std::max(0, static_cast<int>(items.size()) - std::max(1, rows)));
  }
  int line_count() const { return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1; }
  void scroll_lines(int lines, int rows) {
    first_line = std::clamp(first_line + lines, 0, std::max(0, line_count() - std::max(1, rows)));
  }
  void redraw(bool on) {
    if (!on && redraw_off == 0)
      redraw_off = 1;
    else if (on && redraw_off) {
      redraw_off = 0;
      ++repaints;
    }
  }
};

}  // namespace jix::winsys
