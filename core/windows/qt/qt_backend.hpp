// The Qt back end of the native-window layer (Qt types inside).
#pragma once

#include <QCursor>
#include <QEventLoop>
#include <QSocketNotifier>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "windows/qt/qt_window.hpp"
#include "windows/layer/winsys_backend.hpp"

class QAbstractSlider;
class QApplication;
class QAction;
class QMenu;
class QPrinter;

namespace jix::winsys {

// The property that marks the control a window's widget holds.
inline constexpr const char *kControlKind = "jixControlKind";

// The application object; made here on first use (display test passed, GUI
// thread), with the C locale of the process kept across its constructor.
// Null when it cannot be made.
QApplication *qt_application();
// Ends the application (the back end calls it once its windows have gone).
void qt_application_end();
// Lets go of the application object without ending it (process exit).
void qt_application_abandon();
// Process exit: the back end, when it was made, lets go of its windows and
// the application object; else the application object alone is let go of.
void qt_backend_abandon();
// True once when Ctrl+Break reached a top-level window since the last call.
bool qt_take_break_key();

class QtBackend final : public Backend {
 public:
  QtBackend();
  ~QtBackend() override;

  // ---- used by the window class ----
  // Queues a message for delivery from the loop (and from pump_messages).
  void post(Message message);
  // A window left kClose to the default: destroyed once its handler is left.
  void request_destroy(WindowId id);
  // The track position of a bar whose thumb the user drags (as it is
  // reported), the bar left where it is.
  void note_scroll_track(WindowId window, ScrollBar bar, int track);
  // Delivers at once through the catch point; counts handler depth.
  long send(WindowProc proc, WindowId id, const Message &message);
  // The same for a drop target's handler (qt_dragdrop.cpp).
  long send_drag(DropHandler handler, WindowId id, const DragEvent &event);
  QRgb display_colour(int index) const { return display_palette_[index & 255]; }
  // Ends every window without telling the owners.
  void drop_windows();
  // Process exit: no Qt call is made any more; the windows and the
  // application object are let go of as they are.
  void abandon();

  // ---- Backend ----
  WindowId create_window(const CreateParams &params) override;
  void destroy_window(WindowId window) override;
  bool window_exists(WindowId window) override;
  void *window_owner(WindowId window) override;
  void set_window_word(WindowId window, std::int64_t value) override;
  std::int64_t window_word(WindowId window) override;
  std::string window_class(WindowId window) override;
  bool client_size(WindowId window, int *width, int *height) override;
  bool client_origin(WindowId window, int *x, int *y) override;
  bool frame_origin(WindowId window, int *x, int *y) override;
  void move_window(WindowId window, int x, int y) override;
  void resize_client(WindowId window, int width, int height) override;
  void set_title(WindowId window, const std::string &title) override;
  void set_window_icon(WindowId window, const std::vector<IconPicture> &pictures) override;
  void show_window(WindowId window) override;
  void hide_window(WindowId window) override;
  void iconify_window(WindowId window) override;
  void raise_window(WindowId window) override;
  void lower_window(WindowId window) override;
  bool is_iconic(WindowId window) override;
  bool is_visible(WindowId window) override;
  void post_close(WindowId window) override;
  void frame_extras(int *width, int *height) override;
  void present(WindowId window, const ImageView &image, Rect rect) override;
  void set_display_palette(int first, int count, const std::uint32_t *rgb) override;
  bool pump_messages() override;
  void paint_pass() override;
  bool wait_message(int timeout_ms) override;
  bool idle_wait_active() override;
  int idle_wait(const int *fds, int nfds, int timeout_ms) override;
  bool text_metrics(const FontSpec *font, const char *text, TextMetrics *metrics, int *width, int *height) override;
  bool draw_text(std::uint32_t *pixels, int width, int height, int x, int y, const std::string &text,
                 std::uint32_t rgb, const FontSpec *font) override;
  int style_metric(StyleMetric which) override;
  int drop_list_width(const FontSpec *font, const std::vector<std::string> &items, bool editable) override;
  bool default_font(FontSpec *spec) override;
  std::uint32_t system_colour(SystemColour which) override;
  bool message_box(const std::string &title, const std::string &text, BoxIcon icon, bool foreground) override;
  bool ring_bell() override;
  bool take_break_key() override;
  CursorId create_cursor_planes(const std::uint8_t *and_plane, const std::uint8_t *xor_plane, int width, int height,
                                int hot_x, int hot_y) override;
  CursorId create_cursor(const std::uint16_t image[16], const std::uint16_t mask[16], int hot_x, int hot_y) override;
  CursorId standard_cursor(int id) override;
  CursorId cross_cursor() override;
  void destroy_cursor(CursorId cursor) override;
  CursorId set_class_cursor(const std::string &class_name, CursorId cursor) override;
  void set_busy_cursor(bool on) override;
  bool busy_cursor() override;
  void warp_pointer(WindowId window, int x, int y) override;
  bool pointer_position(WindowId window, int *x, int *y) override;
  unsigned buttons_and_keys_held() override;
  bool caps_lock_on() override;
  void capture_mouse(WindowId window) override;
  void release_capture() override;
  bool screen_facts(ScreenFacts *facts, bool make_application) override;
  std::vector<Monitor> monitors(int *primary) override;
  bool foreign_window_valid(std::uint64_t id) override;
  bool clipboard_set_image(const ImageView &image, const std::uint32_t *palette256) override;
  bool application_exists() override;
  void post_message(WindowId window, const Message &message) override;
  WindowId parent_window(WindowId window) override;
  void set_window_cursor(WindowId window, CursorId cursor) override;
  bool clipboard_set_data(const std::vector<ClipboardItem> &items) override;
  void *native_surface(WindowId window) override;
  std::uint64_t native_window_id(WindowId window) override;
  // Control contents (qt_controls.cpp).
  std::string control_text(WindowId window) override;
  void set_control_text(WindowId window, const std::string &text) override;
  bool text_selection(WindowId window, int *start, int *end) override;
  void set_text_selection(WindowId window, int start, int end) override;
  void replace_selection(WindowId window, const std::string &text) override;
  std::vector<std::string> control_items(WindowId window) override;
  void set_control_items(WindowId window, const std::vector<std::string> &items) override;
  void set_current_item(WindowId window, int index) override;
  int current_item(WindowId window) override;
  int item_height(WindowId window, int index) override;
  void set_dropdown_rows(WindowId window, int rows) override;
  void set_redraw(WindowId window, bool on) override;
  void insert_item(WindowId window, int index, const std::string &text) override;
  void remove_item(WindowId window, int index) override;
  std::vector<int> selected_items(WindowId window) override;
  void set_item_selected(WindowId window, int index, bool on) override;
  int top_item(WindowId window) override;
  void set_top_item(WindowId window, int index) override;
  int item_area_height(WindowId window) override;
  void set_dropdown_extent(WindowId window, int pixels) override;
  void set_read_only(WindowId window, bool on) override;
  bool read_only(WindowId window) override;
  int first_visible_line(WindowId window) override;
  void scroll_lines(WindowId window, int lines) override;
  // Common dialogs (qt_dialogs.cpp).
  bool message_dialog(const MessageDialog &dialog, std::string *answer) override;
  int file_dialog(const FileDialog &dialog, FileChoice *choice) override;
  // Scroll bars of the widget windows.
  bool scroll_info(WindowId window, ScrollBar bar, ScrollInfo *info) override;
  void set_scroll_info(WindowId window, ScrollBar bar, const ScrollInfo &info) override;
  void scroll_window(WindowId window, int dx, int dy) override;
  WindowId window_under_pointer() override;
  void set_focus(WindowId window) override;
  WindowId focus_window() override;
  std::vector<WindowId> top_level_windows() override;
  WindowId active_window() override;
  bool help_window_build(WindowId window, const std::vector<std::string> &topics, int checked) override;
  void help_window_check(WindowId window, int topic) override;
  void help_window_set_list(WindowId window, const std::vector<std::string> &rows) override;
  void help_window_set_text(WindowId window, const std::string &text, bool append) override;
  void help_window_place(WindowId window, Rect list, Rect text) override;
  int popup_menu(WindowId owner, int x, int y, const std::vector<MenuItem> &items) override;
  // States of the widget windows (qt_realize.cpp).
  void set_window_enabled(WindowId window, bool on) override;
  bool window_enabled(WindowId window) override;
  void set_window_font(WindowId window, const FontSpec *font) override;
  bool window_font(WindowId window, FontSpec *font) override;
  void set_window_updates(WindowId window, bool on) override;
  bool window_updates(WindowId window) override;
  void set_tooltip(WindowId window, const std::string &text) override;
  std::string tooltip(WindowId window) override;
  void set_menu_bar(WindowId window, const std::vector<MenuItem> &items) override;
  int menu_bar_height(WindowId window) override;
  void make_control(WindowId window, const ControlSpec &spec) override;
  void remove_control(WindowId window) override;
  ControlKind control_kind(WindowId window) override;
  void set_button_face(WindowId window, const ButtonFace &face) override;
  // The grid component (w_grid.cpp).
  std::unique_ptr<Grid> make_grid(WindowId window, bool column_labels, bool row_labels) override;
  TreeControl *tree_control(WindowId window, bool make) override;  // qt_tree.cpp
  void set_control_checked(WindowId window, bool on) override;
  bool control_checked(WindowId window) override;
  std::string toolkit_name() override { return "Qt"; }
  std::string toolkit_release() override;
  // Tab bars (qt_tab.cpp) and the print progress dialog (qt_print_dialog.cpp).
  bool tab_bar_build(WindowId window, int location) override;
  void tab_insert(WindowId window, int index, const std::string &text) override;
  void tab_remove(WindowId window, int index) override;
  bool tab_set_text(WindowId window, int index, const std::string &text) override;
  std::vector<std::string> tab_texts(WindowId window) override;
  void tab_set_current(WindowId window, int index) override;
  int tab_current(WindowId window) override;
  Rect tab_page_area(WindowId window) override;
  int tab_bar_extent(int location, const std::vector<std::string> &texts, const FontSpec *font) override;
  bool capture_window(WindowId window, std::vector<std::uint32_t> *pixels, int *width, int *height) override;
  bool print_dialog_build(WindowId window, const std::string &caption,
                          const std::vector<std::string> &lines) override;
  // Printer dialogs (qt_dialogs.cpp).
  int printer_setup_dialog(const PrinterSetupDialog &dialog, PrintSettings *chosen) override;
  int print_job_dialog(const PrintJobDialog &dialog) override;
  // Drops from other programs (qt_dragdrop.cpp).
  bool set_drop_target(WindowId window, DropHandler handler) override;
  void watch_child_input(WindowId window) override;
  std::vector<ClipboardItem> drag_offer(WindowId window) override;

  // A foreign window was resized (from the native event filter): the
  // windows living in it follow.
  void foreign_resized(std::uint64_t foreign, int width, int height);

  // The widget of a window (tests grab it), or null.
  JIXL1GraphicWindow *widget(WindowId window);

 private:
  struct Entry {
    std::unique_ptr<JIXL1GraphicWindow> widget;
    std::string class_name;
    void *owner = nullptr;
    std::int64_t word = 0;
    std::uint64_t foreign_parent = 0;
    bool destroying = false;
    WindowId parent = kNoWindow;
    std::vector<WindowId> children;
    CursorId cursor = 0;       // the window's own, over its class's
    ControlContents contents;  // when the window holds no Qt control
    ScrollInfo bars[2];        // horizontal, vertical (shown by the window, or by its scroll-bar control)
    bool checked = false;      // a check box's or radio button's mark
    bool has_font = false;     // the window's own font, as given
    FontSpec font;
  };
  // A scroll-bar control of the window shows the window's bar of its
  // orientation (qt_realize.cpp).
  void show_control_bar(WindowId window);
  // The window shows its bars itself: it holds no Qt control (a scroll-bar
  // control is the bar; lists, trees and grids scroll with their own).
  bool shows_own_bars(WindowId window);
  void apply_cursor(Entry &e);
  // A new top-level window's role and owner (qt_realize.cpp): a dialog or
  // tool window, transient for the owner's window.
  void apply_role(JIXL1GraphicWindow *w, const CreateParams &params);
  void watch_foreign(std::uint64_t foreign, int *width, int *height);
  Entry *find(WindowId id);
  int inset_of(WindowId parent);
  // Delivers what is queued; true when anything was. Stops after a paint
  // message when paint_stops.
  bool drain(bool paint_stops);
  void schedule_drain();
  void finish_destroys();
  void check_foreign_parents();
  QImage to_qimage(const ImageView &image, Rect rect) const;
  // The descriptors the idle waits watch: the toolkit keeps one notifier a
  // descriptor, so nested waits share it, each counted. A notifier that
  // fires is switched off (until a wait watches it again) and ends every
  // wait that watches it, one outside the running one once that one is
  // over; each wait then looks at its own descriptors.
  void watch_descriptor(int fd);
  void unwatch_descriptor(int fd);
  struct Watched {
    std::unique_ptr<QSocketNotifier> notifier;
    int waits = 0;
  };
  struct Wait {
    QEventLoop *loop;
    const int *fds;
    int nfds;
  };
  std::map<int, Watched> watched_;
  std::vector<Wait> waits_;

  std::map<WindowId, Entry> windows_;
  WindowId last_id_ = 0;
  std::deque<Message> queue_;
  std::vector<WindowId> to_destroy_;
  bool drain_scheduled_ = false;
  bool abandoned_ = false;
  int handler_depth_ = 0;
  // Inside paint_pass: the messages for window procedures are queued for
  // the next drain.
  bool painting_only_ = false;
  std::map<CursorId, QCursor> cursors_;
  CursorId last_cursor_ = 0;
  std::map<std::string, CursorId> class_cursors_;
  bool busy_ = false;
  QRgb display_palette_[256] = {};
};

// Sets a Qt scroll bar or slider to a window's bar: Qt's range ends where
// the last page begins (a slider's positions are min .. max).
void qt_show_bar(QAbstractSlider *bar, const ScrollInfo &info);
// The widget of a window when the Qt back end runs (tests), or null.
JIXL1GraphicWindow *qt_widget(WindowId window);
// Appends the items to a menu: actions carrying their command identifiers
// as data, separators, submenus, check marks, pictures.
void qt_fill_menu(QMenu *menu, const std::vector<MenuItem> &items);
// A menu entry's action in the entry's own font, else the menu font.
void qt_menu_item_font(QAction *action, const MenuItem &item);
// The print dialog's printer filled from a printer's settings, and the
// settings read back from it (qt_dialogs.cpp).
void printer_from_settings(const PrintSettings &settings, QPrinter *printer);
PrintSettings settings_from_printer(const QPrinter &printer);

}  // namespace jix::winsys
