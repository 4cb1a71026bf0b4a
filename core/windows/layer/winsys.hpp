// The native-window layer: the small window system the screen device and the
// draw widgets are written against. It knows native windows with a window
// procedure, messages, cursors, the screens and the clipboard, and nothing of
// any toolkit: one back end shows the windows through Qt Widgets, another
// (JIX_WINDOW_SYSTEM=headless or headless8) keeps them as images for tests.
//
// Conventions
// - Window coordinates have their origin at the top left of the client area,
//   y down; sizes are device pixels. Screen coordinates likewise.
// - Images handed over are 0x00RRGGBB words (32 bits per pixel) or, on a
//   palette display, 8-bit palette indices; row strides are in bytes.
// - Every call is made on the thread that made the window system (the core's
//   main thread at first use); elsewhere windows are not made (create_window
//   answers no window) and presentation does nothing.
// - A window procedure may raise (MSG_LONGJMP). The layer never lets that
//   unwind through the toolkit: the unwind is kept and raised again when the
//   layer call that delivered the message (pump_messages, wait_message,
//   present, destroy_window, idle_wait, ...) returns to its caller.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace jix::winsys {

// ---- The back end ----------------------------------------------------------

enum class System {
  kNone,       // no display reachable: windows cannot be made
  kHeadless,   // images only, true colour
  kHeadless8,  // images only, a palette display of 256 entries
  kQt,         // Qt Widgets
};

// The back end in use, decided once from JIX_WINDOW_SYSTEM ("headless",
// "headless8") and, failing that, from display_available(). Makes nothing.
System active_system();
// The display test, made without starting any toolkit: QT_QPA_PLATFORM names
// a platform plugin present in Qt's plugin directory, or else DISPLAY names
// an X server that answers a connection. Headless back ends count as a
// display. Cached after the first call.
bool display_available();
// True while display_available() has not been asked and its answer needs a
// connection to an X server (DISPLAY names one): the environment names a
// display, which may yet not answer. Connects to nothing.
bool display_test_pending();
// Why display_available() is false, as a clause for a message ("DISPLAY is
// not set"); empty while a display is available.
std::string no_display_reason();
// True once the toolkit's application object exists (test hook: a program
// that makes no window must never make it).
bool application_exists();
// True on the thread that made (or may make) the window system.
bool on_gui_thread();

// ---- Messages --------------------------------------------------------------

using WindowId = std::uint64_t;  // 0: no window
constexpr WindowId kNoWindow = 0;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

enum class MsgKind {
  kCreate,       // the window exists; sent from create_window before it returns
  kDestroy,      // the window goes; the last message it gets
  kPaint,        // rect: the area to draw again (window coordinates)
  kSize,         // width, height: the new client size; minimized set when iconified
  kMove,         // x, y: the new client origin on the screen
  kMouseMove,    // x, y, key_state
  kButtonDown,   // button, x, y, key_state
  kButtonUp,     // button, x, y, key_state (state after the release)
  kDoubleClick,  // button, x, y, key_state (the toolkit's double click)
  kWheel,        // wheel (multiples of 120 per notch, positive away), x, y, key_state
  kKeyDown,      // vkey, key_data, key_state; text: the characters the key gives
  kKeyUp,        // vkey, key_data, key_state
  kChar,         // ch: the character typed (Latin-1 code or Unicode), key_state
  kImeCommit,    // text16: the committed input-method text
  kFocusIn,
  kFocusOut,
  kClose,       // the user (or post_close) asks the window to close
  kMouseEnter,  // x, y: the pointer came into the window
  kMouseLeave,  // the pointer left the window
  kTimer,       // the window driver's timer message (1238), posted with post_message

  // ---- Notifications of the widget windows: what the controls report
  // beyond the input above (the Qt side turns its controls' signals into
  // these; the headless back end has them posted by tests).
  kClick,          // a button was clicked (mouse, Space or programmatically by the user's choice)
  kSelChange,      // index: the selected item of a list, droplist or combobox changed
  kDropDown,       // a droplist's or combobox's list opened
  kCloseUp,        // that list closed
  kEditChange,     // text: the new text of a combobox's edit field
  kScroll,         // code (kSb*), x: the thumb's track position; vertical: the bar
  kSysCommand,     // command: kScMinimize, kScRestore or kScClose (the window menu, Alt+F4)
  kMenuCommand,    // command: the identifier of the chosen menu item
  kNcMouseMove,    // the pointer moves over the caption or border of a top-level window
  kSizeMoveStart,  // the user starts moving or sizing a top-level window
  kSizeMoveEnd,    // and ends
  kHostScrolled,   // a hosted drawing's scroll frame scrolled (the host is told)
  kEnable,         // index: 1 or 0, the window's own setting turned on or off (set_window_enabled)
  kUser,           // a message of the window's own: code says which (posted with post_message)
};

// Scroll codes of kScroll.
constexpr int kSbLineUp = 0, kSbLineDown = 1, kSbPageUp = 2, kSbPageDown = 3, kSbThumbPosition = 4,
              kSbThumbTrack = 5, kSbTop = 6, kSbBottom = 7, kSbEndScroll = 8;
// System commands of kSysCommand.
constexpr int kScMinimize = 0xF020, kScRestore = 0xF120, kScClose = 0xF060;
// Size kinds of kSize (size_kind).
constexpr int kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2;

// Key-state bits of mouse and key messages (the buttons and keys held).
constexpr unsigned kStateLeft = 0x01;
constexpr unsigned kStateRight = 0x02;
constexpr unsigned kStateShift = 0x04;
constexpr unsigned kStateControl = 0x08;
constexpr unsigned kStateMiddle = 0x10;
constexpr unsigned kStateAlt = 0x20;

// Buttons of button messages.
constexpr int kButtonLeft = 1;
constexpr int kButtonMiddle = 2;
constexpr int kButtonRight = 4;

// Virtual-key codes (the numbering the device's key tables use).
constexpr int kVkBack = 8, kVkTab = 9, kVkReturn = 13, kVkShift = 16, kVkControl = 17, kVkAlt = 18, kVkPause = 19,
              kVkCapital = 20, kVkEscape = 27, kVkSpace = 32, kVkPrior = 33, kVkNext = 34, kVkEnd = 35, kVkHome = 36,
              kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40, kVkInsert = 45, kVkDelete = 46,
              kVkF1 = 112;  // F1..F24 are 112..135; '0'-'9', 'A'-'Z' their ASCII codes

struct Message {
  MsgKind kind = MsgKind::kPaint;
  WindowId window = kNoWindow;
  int x = 0, y = 0;            // pointer position (window coordinates) or kMove's new outer top left
  int width = 0, height = 0;   // kSize
  bool minimized = false;      // kSize
  Rect rect;                   // kPaint
  int button = 0;              // kButton*, kDoubleClick
  unsigned key_state = 0;      // kState* bits
  int wheel = 0;               // kWheel
  int vkey = 0;                // kKeyDown, kKeyUp
  std::uint32_t key_data = 0;  // repeat count in the low 16 bits; bit 30 set on a repeat
  std::uint32_t ch = 0;        // kChar
  std::string text;            // kKeyDown: UTF-8 text of the key (empty when none)
  std::u16string text16;       // kImeCommit
  std::uint64_t time = 0;      // event time, milliseconds on the clock of tick_count()
  // The widget windows' notifications.
  int index = 0;                  // kSelChange, kEnable
  int code = 0;                   // kScroll
  bool vertical = false;          // kScroll
  int command = 0;                // kSysCommand, kMenuCommand
  int size_kind = kSizeRestored;  // kSize: restored, minimized (as minimized) or maximized
};

// The window procedure: the answer is 0 when the message was handled and
// anything else to let the layer do its default (a kClose left to the
// default destroys the window).
using WindowProc = long (*)(WindowId window, const Message &message);

// The clock of message times, milliseconds.
std::uint64_t tick_count();

// ---- Windows ---------------------------------------------------------------

struct CreateParams {
  std::string class_name = "JIXL1GraphicWindow";
  std::string title;
  int x = 0, y = 0;                  // outer top left on the screen: the frame's (ignored for a child)
  int width = 0, height = 0;         // client size
  std::uint64_t foreign_parent = 0;  // native id of a window of another program to live in, or 0;
                                     // such a window fills it and follows its resizes (kSize)
  void *owner = nullptr;             // handed back by window_owner
  std::int64_t create_data = 0;      // window data word 0 from the start (kCreate sees it)
  WindowProc proc = nullptr;
  bool visible = true;          // shown once made
  WindowId parent = kNoWindow;  // a child window inside this one: x, y are then its place in the
                                // parent's client area; it moves, shows and goes with the parent
  bool opengl = false;          // the client area is an OpenGL surface (native_surface)
  // A top-level window kept above its owner's (0: none): a dialog or a tool
  // window as the role says (the window manager decides what it draws); a
  // popup is a tool window without caption or border. A drag image floats
  // above every window without frame, focus or input (the pointer's window
  // is the one beneath it).
  WindowId owner_window = kNoWindow;
  enum class Role { kNormal, kDialog, kTool, kPopup, kDragImage } role = Role::kNormal;
  // Where nothing was drawn the window shows the style's window colour (a
  // widget's window), not black (a graphics window).
  bool widget_face = false;
  // A border of that many pixels drawn inside the window's edge (0: none),
  // a line in the style's shadow colour, or with sunken_border a sunken
  // panel (dark above and left, light below and right). The window's
  // children count their places from inside it, and a control made in the
  // window keeps clear of it.
  int border = 0;
  bool sunken_border = false;
};

// Makes a window. Messages kCreate, then kSize and (when visible) kPaint are
// delivered. No window (0) when there is no display, off the GUI thread, for
// a parent that does not exist, or when the toolkit refuses.
WindowId create_window(const CreateParams &params);
// Destroys a window: kDestroy is delivered, then the window is gone. Unknown
// ids are ignored.
void destroy_window(WindowId window);
// True while the window exists (a foreign parent that vanished takes its
// window with it).
bool window_exists(WindowId window);
void *window_owner(WindowId window);
// Window data word 0 (a widget's window holds its widget's ID there).
void set_window_word(WindowId window, std::int64_t value);
std::int64_t window_word(WindowId window);
// The class name given at creation ("" for none).
std::string window_class(WindowId window);

bool client_size(WindowId window, int *width, int *height);
// The client origin on the screen.
bool client_origin(WindowId window, int *x, int *y);
// The window's outer top left on the screen: for a top-level window the top
// left of the frame the window manager put around it (the client origin
// while it has none), for a child window its client origin.
bool frame_origin(WindowId window, int *x, int *y);
// Places a top-level window's outer top left (frame_origin) on the screen;
// a child window's client origin in its parent's client coordinates. A
// top-level window is told its new outer top left (kMove).
void move_window(WindowId window, int x, int y);
void resize_client(WindowId window, int width, int height);
void set_title(WindowId window, const std::string &title);
void show_window(WindowId window);
void hide_window(WindowId window);
void iconify_window(WindowId window);
// Restores an iconified window and raises it without giving it the focus.
void raise_window(WindowId window);
void lower_window(WindowId window);
bool is_iconic(WindowId window);
bool is_visible(WindowId window);
// A window icon: width × height pixels 0xAARRGGBB, the top row first.
struct IconPicture {
  int width = 0, height = 0;
  const std::uint32_t *pixels = nullptr;
};
// Gives a top-level window one icon of the pictures' sizes (none: the
// window keeps its icon).
void set_window_icon(WindowId window, const std::vector<IconPicture> &pictures);
// Asks the window to close (kClose is posted).
void post_close(WindowId window);

// What a frame with caption and border adds to the client size (0, 0
// without a window manager or on the headless back ends).
void frame_extras(int *width, int *height);

// A picture to show: width × height pixels, row y at data + y × stride.
struct ImageView {
  const void *data = nullptr;
  int width = 0, height = 0;
  long stride = 0;  // bytes per row
  int bits = 32;    // 32: 0x00RRGGBB, 8: palette indices of the display
};

// Copies rect of the image (same coordinates in image and window) to the
// window and shows it now, without running the event loop. Parts outside
// either are skipped.
void present(WindowId window, const ImageView &image, Rect rect);
// The display palette of a palette display: count entries from first, each
// 0x00RRGGBB. Windows shown with indices change colour at once. Ignored on
// true-colour displays.
void set_display_palette(int first, int count, const std::uint32_t *rgb);

// ---- The message loop ------------------------------------------------------

// Delivers pending messages until none are left or a paint message was
// delivered; true when any was delivered.
bool pump_messages();
// While a program runs: lets the toolkit show what was drawn (its paint
// and expose events, the mapping of new windows and the rest of its
// housekeeping) without waiting. Input stays queued, and every message for
// a window procedure waits for the next pump, so that nothing of the
// program's own runs from here: the windows show their images as they are.
void paint_pass();
// Waits until a message arrives (at most timeout_ms; −1 for no limit) and
// delivers what is pending; false on timeout or when no window system runs.
bool wait_message(int timeout_ms);
// While the application object exists, waits of the core (the console's
// line reader, WAIT, the cursor wait) run the toolkit's loop.
bool idle_wait_active();
// Waits until one of fds (−1 entries skipped) is readable or timeout_ms
// passes (−1: no limit), delivering window messages meanwhile. The index of
// the readable descriptor, −1 on timeout. Only while idle_wait_active().
int idle_wait(const int *fds, int nfds, int timeout_ms);
// idle_wait for a reader that cannot take an unwind (the console's line
// reader at the prompt): an error a window procedure raised meanwhile has
// been reported where it was raised and is dropped here.
int idle_wait_quiet(const int *fds, int nfds, int timeout_ms);
// Milliseconds until the window system's next delayed message is due, -1
// when none is (the headless system's timed messages; the toolkit's loop
// times its own).
int next_message_due_ms();
// What ends idle_wait besides its descriptors and timeout: work that a
// window procedure left for the core (an unwind kept, or what the test set
// here reports: events queued for the core to dispatch). The toolkit's loop
// asks each time before it blocks, so that the wait needs no timer of its
// own to see such work.
void set_wait_ends(bool (*core_work_waiting)());

// ---- Waking the core's waits ------------------------------------------------

// The read end of the wake pipe, made at the first call (the core's waits
// make it and watch it beside their descriptors); -1 when it cannot be made.
int wake_fd();
// Writes a wake byte, so that the current or next wait returns: any thread,
// touches no toolkit object. False while no wait has made the pipe.
bool wake();
// Takes the waiting wake bytes; true when there were any.
bool take_wake();

// ---- Pointer and cursors ---------------------------------------------------

using CursorId = std::uint64_t;  // 0: none (the arrow)

// A 16 × 16 cursor: bit 15 of a row is its leftmost pixel; image bits are
// the shape, mask bits the pixels drawn (black where the image is 0, white
// where 1); hot spot in 0..15.
CursorId create_cursor(const std::uint16_t image[16], const std::uint16_t mask[16], int hot_x, int hot_y);
// A cursor of width x height pixels from its AND and XOR planes (rows of
// width / 8 bytes, the most significant bit leftmost): AND 0 XOR 0 black,
// AND 0 XOR 1 white, AND 1 XOR 0 transparent, AND 1 XOR 1 the screen
// inverted. The hot spot counts from the top left.
CursorId create_cursor_planes(const std::uint8_t *and_plane, const std::uint8_t *xor_plane, int width, int height,
                              int hot_x, int hot_y);
// A standard cursor by the platform identifier (32512 arrow, 32513 I-beam,
// 32514 wait, 32515 cross, 32516 up arrow, 32642–32646 sizing, 32648 no,
// 32649 hand, 32650 arrow with hourglass, 32651 help); others give the arrow.
CursorId standard_cursor(int id);
// The cross-hair cursor (the device's resource 502).
CursorId cross_cursor();
void destroy_cursor(CursorId cursor);
// The cursor of every window of a class (0: none, the arrow); the
// previous one is returned and stays the caller's.
CursorId set_class_cursor(const std::string &class_name, CursorId cursor);
// The busy cursor over all windows on (true) or off.
void set_busy_cursor(bool on);
bool busy_cursor();
// Moves the pointer to (x, y) of the window.
void warp_pointer(WindowId window, int x, int y);
// The pointer in the window's coordinates (may lie outside it).
bool pointer_position(WindowId window, int *x, int *y);
// kStateLeft/Middle/Right/Shift/Control/Alt held now.
unsigned buttons_and_keys_held();
// Caps Lock on now (X keyboard extension on the toolkit's X display; false
// elsewhere).
bool caps_lock_on();
void capture_mouse(WindowId window);
void release_capture();

// ---- Screens ---------------------------------------------------------------

struct ScreenFacts {
  int width = 0, height = 0;              // pixels
  int width_mm = 0, height_mm = 0;        // physical size
  int depth = 24;                         // bits per pixel, at most 24
  bool palette = false;                   // a palette display
  int palette_size = 0;                   // its entries
  int reserved = 0;                       // entries the system keeps for itself
  int frame_width = 0, frame_height = 0;  // frame_extras()
  Rect work_area;                         // the screen less panels
  double dpi_x = 96, dpi_y = 96;          // logical dots per inch
};

// The primary screen. Before the application object exists (and when
// make_application is false) the facts come without the toolkit (the X
// server's screen, or the headless display's fixed facts); with it, from the
// toolkit's primary screen. False when no display is reachable.
bool screen_facts(ScreenFacts *facts, bool make_application);

struct Monitor {
  Rect geometry;
  Rect work_area;
  double dpi_x = 96, dpi_y = 96;
  std::string name;
};
// The monitors in the toolkit's order (makes the application object);
// primary receives the index of the primary one. Empty without a display.
std::vector<Monitor> monitors(int *primary);

// ---- Foreign windows and the clipboard -------------------------------------

// True when id names a window of the display that may be a foreign parent
// (checked with the X server on xcb; never on other back ends).
bool foreign_window_valid(std::uint64_t id);
// Puts the image on the clipboard; false without the application object.
bool clipboard_set_image(const ImageView &image, const std::uint32_t *palette256);

// ---- Child windows, window cursors, posted messages, clipboard data ----------

// Queues a message for the window (its window field is set here); it is
// delivered from the loop like the toolkit's own.
void post_message(WindowId window, const Message &message);
// The window a child was made in (0 for a top-level or unknown window).
WindowId parent_window(WindowId window);
// The window's own cursor, shown over it in place of its class cursor; 0
// gives the class cursor back. The cursor stays the caller's.
void set_window_cursor(WindowId window, CursorId cursor);
// Puts data on the clipboard in each of the given forms at once (MIME type,
// bytes). The toolkit's application object is made first when a display is
// reachable; false (nothing placed) without one.
struct ClipboardItem {
  std::string mime;
  std::string bytes;
};
bool clipboard_set_data(const std::vector<ClipboardItem> &items);
// The OpenGL surface of a window made with CreateParams::opengl, as an
// opaque pointer for a renderer plug-in (a QWindow under Qt); null for
// other windows and on the headless back ends.
void *native_surface(WindowId window);
// The window's id in the display's own window system, for programs that
// draw into it or take it as a parent: the X window on xcb (made native
// when it was not yet); the headless back ends have no other windows and
// answer the layer's number. 0 for an unknown window.
std::uint64_t native_window_id(WindowId window);

// ---- Fonts, text and style metrics -------------------------------------------

// A font as the widgets ask for it: the face (as fontconfig resolved it),
// the height in pixels (negative: the character height; positive: the cell
// height, ascent plus descent; 0: the toolkit's default), the weight (0 or
// 100..900), the decorations, and the family to fall back on when the face
// is not installed.
enum class FontHint { kAny, kSerif, kSansSerif, kTypeWriter, kCursive, kDecorative, kMonospace };
struct FontSpec {
  std::string face;
  int height = 0;
  int weight = 0;
  bool italic = false, underline = false, strikeout = false;
  FontHint hint = FontHint::kAny;
};
// Metrics of a font: height (ascent plus descent), average character width,
// external leading, ascent, descent; all 0 when there is no display.
struct TextMetrics {
  int height = 0, ave_char_width = 0, external_leading = 0, ascent = 0, descent = 0;
};
// The metrics of the font (null: the toolkit's default font) and, with a
// text, its width and height in that font. False (nothing measured) without
// a display. The headless back ends answer fixed metrics: in the default
// font 8 pixels a character, 16 a line (ascent 13, descent 3), no external
// leading; in another font those scaled to its height
// (headless::fixed_text_metrics).
bool text_metrics(const FontSpec *font, const char *text, TextMetrics *metrics, int *width, int *height);
// Draws the text (UTF-8) into a picture of width x height 0x00RRGGBB words,
// the top row first, with its top left at (x, y), in the colour and the font
// (null: the toolkit's default), without antialiasing. False (nothing drawn)
// without a display and on the headless back ends.
bool draw_text(std::uint32_t *pixels, int width, int height, int x, int y, const std::string &text,
               std::uint32_t rgb, const FontSpec *font);
// The toolkit's default font: its face, character height (negative),
// weight and italic flag. Headless: "Sans", -13, 400. False without a
// display.
bool default_font(FontSpec *spec);
// The style's frame width, scroll-bar extent, the height of a one-row menu
// bar, the check-box and radio-button indicator widths and the large and
// small icon sizes in pixels (headless: 2, 16, 20, 13, 12, 32, 16); 0
// without a display.
enum class StyleMetric {
  kFrameWidth,
  kScrollBarExtent,
  kMenuBarHeight,
  kIndicatorWidth,
  kExclusiveIndicatorWidth,
  kLargeIconSize,
  kSmallIconSize
};
int style_metric(StyleMetric which);
// The width a drop-down list box (editable: a combo box) needs to show the
// widest of the items whole in the font (null: the toolkit's default), its
// frame, margins and arrow included, as the style draws them. 0 where the
// back end draws no box (headless, no display): the caller estimates.
int drop_list_width(const FontSpec *font, const std::vector<std::string> &items, bool editable);
// A colour of the style's palette as 0x00RRGGBB: the window background, the
// button face, the buttons' shadow, highlight and light edge. Without a
// display, and on the headless back ends, fixed: 0xFFFFFF, 0xF0F0F0,
// 0xA0A0A0, 0xFFFFFF, 0xE3E3E3. The further roles of the palette (the
// active group unless named): its shadow, the window (not the input
// fields') background, the texts, the disabled text, the selection in the
// active and inactive groups, the tooltips.
enum class SystemColour {
  kWindow,
  kButtonFace,
  kButtonShadow,
  kButtonHighlight,
  kButtonLight,
  kShadow,
  kWindowBackground,
  kWindowText,
  kText,
  kButtonText,
  kDisabledText,
  kHighlight,
  kHighlightedText,
  kInactiveHighlight,
  kInactiveHighlightedText,
  kToolTipBase,
  kToolTipText,
};
std::uint32_t system_colour(SystemColour which);

// ---- Message boxes, the bell and the break key -------------------------------

enum class BoxIcon { kWarning, kError };
// Shows a modal box with the text, the title and an OK button, without an
// owner, and returns when it was closed (foreground: kept above the other
// windows). False when nothing was shown: no display, off the GUI thread.
// The headless back ends keep the box (headless::message_boxes) and close it
// at once.
bool message_box(const std::string &title, const std::string &text, BoxIcon icon, bool foreground);
// Rings the display's bell. False when it has none, and while the toolkit's
// application object does not exist (a bell makes none).
bool ring_bell();
// A pass every kKeyDown message takes at the catch point before its window
// procedure: true when it consumed the message, which the procedure then
// does not see. It may raise like a window procedure. Null: none.
using KeyFilter = bool (*)(WindowId window, const Message &message);
void set_key_filter(KeyFilter filter);
// From the first window the toolkit shows on, a paint_pass falls due every
// kPaintTickMs while a program runs, taken at the interpreter's periodic
// checks (the core's timer poll); before each pass the hook set here runs
// (the core shows what its devices hold back). Null: none.
inline constexpr int kPaintTickMs = 50;
void set_before_paint(void (*hook)());
// True when Ctrl+Break was pressed on one of the toolkit's top-level windows
// since the last call (an application event filter takes the key, so no
// window procedure sees it). False while no application object exists.
bool take_break_key();

// ---- Scroll bars of a window ------------------------------------------------

// The two scroll bars a window may carry (a scrolling base, the frame around
// a scrolling drawing): the range min .. max, the page (the visible part),
// the position and the track position of a thumb being dragged.
enum class ScrollBar { kHorizontal, kVertical };
struct ScrollInfo {
  int min = 0, max = 0, page = 0, pos = 0, track = 0;
};
// The bar's settings (all 0 for a bar never set); false for an unknown window.
bool scroll_info(WindowId window, ScrollBar bar, ScrollInfo *info);
// Sets the bar: the page is kept within 0 .. max − min + 1 and the position
// (and track position) within min .. max − page + 1 (min when that is less),
// as scroll bars hold them.
void set_scroll_info(WindowId window, ScrollBar bar, const ScrollInfo &info);
// Moves the content of the window by dx, dy pixels: its child windows move
// with it and the area uncovered is drawn again.
void scroll_window(WindowId window, int dx, int dy);

// ---- The online-help window ------------------------------------------------
//
// A top-level window made with create_window gets the help window's parts:
// a menu bar of "&Quit" (command kHelpQuit), "&Topics" (one item per topic,
// command kHelpTopicBase + its index, the checked one marked) and "&Help"
// (kHelpIntro), a subtopic list and a read-only text area. The commands come
// as kMenuCommand, a row chosen in the list as kSelChange with its index,
// and kSize gives the area below the menu bar. False when it cannot be made.
constexpr int kHelpIntro = 1176, kHelpQuit = 1177, kHelpTopicBase = 1274;
bool help_window_build(WindowId window, const std::vector<std::string> &topics, int checked);
// Moves the check mark of the Topics menu to topic.
void help_window_check(WindowId window, int topic);
// The subtopic list's rows.
void help_window_set_list(WindowId window, const std::vector<std::string> &rows);
// The text area's text ("\n" ends a line), replaced or appended to.
void help_window_set_text(WindowId window, const std::string &text, bool append);
// Places the list and the text area in the area below the menu bar.
void help_window_place(WindowId window, Rect list, Rect text);

// ---- Tab bars ----------------------------------------------------------------
//
// A child window made with create_window gets a tab bar along one edge
// (location 0 top, 1 bottom, 2 left, 3 right; the labels of a left bar read
// upward, of a right bar downward), which follows the window's size; the
// rest of the window is the page area. The tab the user chooses, and
// tab_set_current, deliver kSelChange with its index to the window's
// procedure at once, when the current tab changed; inserting, removing and
// retitling tabs deliver nothing. Keys pressed while the bar has the focus
// come as kKeyDown, the pointer's moves as kMouseMove. A bar keeps one row
// of tabs, scrolling when they do not fit.
bool tab_bar_build(WindowId window, int location);
// Inserts a tab before index (the end when index is past it); the first
// tab of a bar becomes its current one.
void tab_insert(WindowId window, int index, const std::string &text);
// Removes the tab; a current tab removed gives way to the one after it (the
// one before when it was the last).
void tab_remove(WindowId window, int index);
// False for an index outside the bar.
bool tab_set_text(WindowId window, int index, const std::string &text);
std::vector<std::string> tab_texts(WindowId window);
void tab_set_current(WindowId window, int index);
// The current tab, -1 without one.
int tab_current(WindowId window);
// The page area in the window's coordinates.
Rect tab_page_area(WindowId window);
// How far a bar at that location with those labels reaches into its window
// (its height for a top or bottom bar, its width for a side bar). Headless:
// 24 for top and bottom, 16 + 8 per character of the longest label (at
// least 24) for the sides.
int tab_bar_extent(int location, const std::vector<std::string> &texts, const FontSpec *font = nullptr);

// What the window shows now, with its visible child windows (on Qt as the
// toolkit draws it, controls included): width × height pixels 0x00RRGGBB,
// the top row first. False for an unknown window.
bool capture_window(WindowId window, std::vector<std::uint32_t> *pixels, int *width, int *height);

// ---- The print progress dialog -------------------------------------------------
//
// A top-level window made with create_window becomes the dialog shown while
// a print job is made and sent: its caption, the lines of its text (the
// document, the printer) and a "Cancel" button. The button, Enter and
// Escape deliver kClick to the window's procedure. The headless back end
// keeps the texts (headless::print_dialog_facts) and presses Cancel for a
// dialog answer with cancel queued (headless::answer_dialog) by posting
// that kClick. False when it cannot be made.
bool print_dialog_build(WindowId window, const std::string &caption, const std::vector<std::string> &lines);

// Gives the keyboard focus to the window (kFocusOut to the window that had
// it, kFocusIn to the new one); the window that has it, or 0.
void set_focus(WindowId window);
WindowId focus_window();
// The top-level windows, in order of creation (the layer keeps no stacking
// order), and the window the user works in now (0: none).
std::vector<WindowId> top_level_windows();
WindowId active_window();
// A pop-up menu: items with their command identifiers (0 for an item that
// only opens its submenu), separators, check marks and greyed items.
struct MenuItem {
  std::string text;
  int command = 0;
  bool separator = false, checked = false, enabled = true;
  std::vector<MenuItem> submenu;
  // A picture shown beside the text: image_width × image_height pixels
  // 0xAARRGGBB, the top row first (empty: none).
  std::vector<std::uint32_t> image;
  int image_width = 0, image_height = 0;
  // The entry's own font (FONT=); without one the toolkit's menu font.
  bool has_font = false;
  FontSpec font;
};
// Shows the menu at (x, y) of the screen for the owner window until the
// user chooses or closes it: the chosen item's command, 0 for none (no
// display, nothing chosen). The headless back end answers from
// headless::answer_popup and keeps what it was shown.
int popup_menu(WindowId owner, int x, int y, const std::vector<MenuItem> &items);
// The innermost window of ours under the pointer, or 0.
WindowId window_under_pointer();
// True while the key (a virtual-key code) is down, as the key messages
// delivered to our windows left it.
bool key_down(int vkey);

// ---- Errors from window procedures -----------------------------------------

// Raises again the unwind kept from a window procedure, if any (the layer's
// calls do it themselves before they return; this is for code that calls
// into the toolkit directly).
void raise_pending();

// ---- States of the widget windows --------------------------------------------
//
// A window's own setting (its children follow while it is off): a disabled
// window takes no input; a window whose updates are held is not repainted
// until they resume. The tooltip is the text shown while the pointer rests
// on the window (empty: none). Unknown windows answer the defaults.
// A change of the setting delivers kEnable to the window (not to its
// children) before the call returns.
void set_window_enabled(WindowId window, bool on);
bool window_enabled(WindowId window);
// The font of the window's text and of its controls' (children without a
// font of their own follow it); null: the toolkit's default. window_font
// gives the window's own font, false when it has none.
void set_window_font(WindowId window, const FontSpec *font);
bool window_font(WindowId window, FontSpec *font);
void set_window_updates(WindowId window, bool on);
bool window_updates(WindowId window);
void set_tooltip(WindowId window, const std::string &text);
std::string tooltip(WindowId window);
// The control that shows a widget window's contents: made inside the window,
// filling it and following its size; its input and its changes reach the
// window's procedure (a click as kClick), and the control contents above
// read and change it. The headless back ends keep the kind.
// A check box, radio button or toggle button shows its check mark as
// set_control_checked gives it (its clicks only report kClick); a scroll bar
// shows and sets the window's scroll bar of its orientation (kScroll); a
// droplist or combo box holds a title label (title_width wide, none for 0)
// beside its box.
enum class ControlKind {
  kNone,
  kPushButton,
  kLabel,
  kCheckBox,
  kRadioButton,
  kToggleButton,
  kScrollBar,
  kLineEdit,
  kTextEdit,
  kList,
  kDroplist,
  kCombobox,
  kTrackbar,  // a horizontal slider without ticks: as a scroll bar, its range min .. max, its page the step of Page Up and Down
  kBitmapButton,  // a push button showing the picture of set_button_face; a toggle's set look from set_control_checked

};
struct ControlSpec {
  ControlKind kind = ControlKind::kNone;
  bool flat = false;      // a push button without a raised face
  bool sunken = false;    // a label in a sunken panel
  bool vertical = false;  // a vertical scroll bar
  bool multiple = false;  // a list selecting several items
  bool editable = false;  // a combo box with an edit field; a text that takes typing
  bool centred = false;   // a label's text centred
  bool framed = false;    // a droplist's or combo box's container with a border
  std::string title;      // a droplist's title
  int title_width = 0;
};
void make_control(WindowId window, const ControlSpec &spec);
// The window's control goes (the window stays, with its state, and may get
// a control of another kind: a button whose value changes between a text
// and a picture).
void remove_control(WindowId window);
ControlKind control_kind(WindowId window);
// What a kBitmapButton control shows: its frame for the state it is in
// (none for a flat button until the pointer is over it or it is pressed; a
// tool button's in a toolbar), and the picture, width × height pixels
// 0xAARRGGBB, the top row first: with bits 32 blended by its alpha, else
// with mask leaving out the colour of its top-left pixel; while disabled the
// insensitive picture (empty: the picture greyed in place). The picture
// lies 2 pixels from the left (alignment 1) or right (3) edge, else
// centred. The headless back ends keep the face (headless::button_face).
struct ButtonFace {
  int width = 0, height = 0, bits = 24;
  std::vector<std::uint32_t> picture, insensitive;
  int alignment = 0;
  bool flat = false, mask = false, toolbar = false;
};
void set_button_face(WindowId window, const ButtonFace &face);
// The check mark of a check box, radio button or toggle button (headless:
// kept for tests).
void set_control_checked(WindowId window, bool on);
bool control_checked(WindowId window);
// The menu bar of a top-level window: its items (an item with a submenu is
// a menu of the bar), replaced whole; a chosen item reaches the window's
// procedure as kMenuCommand. Its height at the window's width lies over the
// top of the client area (0 without a bar or without items; the headless
// back ends, which keep the items, answer a fixed height).
void set_menu_bar(WindowId window, const std::vector<MenuItem> &items);
int menu_bar_height(WindowId window);
// The toolkit's name and its version at run time ("" for both on the
// headless back ends and without a display).
std::string toolkit_name();
std::string toolkit_release();


// ---- Control contents: the values of the widgets' controls ------------------
//
// A window may hold a control's contents: a text (an edit field's, a label's,
// a button's; UTF-8 with "\r\n" line breaks), an edit field's selection, and
// the items of a list or combo box. Selections and carets count UTF-16 units
// of the text with a line break counted once (windows/layer/text_offsets.hpp turns
// them into byte offsets). Unknown windows answer nothing and change nothing.
std::string control_text(WindowId window);
// Sets the text; the caret goes to its start and nothing is selected.
void set_control_text(WindowId window, const std::string &text);
// The selection from start to end (equal: the caret, nothing selected).
bool text_selection(WindowId window, int *start, int *end);
void set_text_selection(WindowId window, int start, int end);
// Replaces the selection with text; the caret then follows it.
void replace_selection(WindowId window, const std::string &text);
// The items of a list or combo box, in order, and the current one (-1 none;
// also while an editable combo box's field holds a text that is not the
// current item's: typed text chooses no item).
std::vector<std::string> control_items(WindowId window);
// Replaces every item (no item is current afterwards).
void set_control_items(WindowId window, const std::vector<std::string> &items);
void set_current_item(WindowId window, int index);
int current_item(WindowId window);
// The height in pixels of an item (index -1: a combo box's selection field);
// 0 without a display.
int item_height(WindowId window, int index);
// The rows the open list of a combo box shows.
void set_dropdown_rows(WindowId window, int rows);
// Suspends (false) or resumes (true) the repainting of a control; resumed, it
// is repainted once.
void set_redraw(WindowId window, bool on);
// Inserts an item before index (-1 or the count: at the end) or removes the
// one at index (out of range: nothing). A combo box's current item stays
// the same item; removed, there is none.
void insert_item(WindowId window, int index, const std::string &text);
void remove_item(WindowId window, int index);
// The marked items of a list, ascending (a list selecting one item: its
// current item). Marking changes no current item and reports nothing;
// index -1 marks or clears every item.
std::vector<int> selected_items(WindowId window);
void set_item_selected(WindowId window, int index, bool on);
// The first item a list shows, and scrolling so that index is the first
// (as far as the list scrolls); the height in pixels of the part of the
// list that shows items.
int top_item(WindowId window);
void set_top_item(WindowId window, int index);
int item_area_height(WindowId window);
// The width in pixels that a combo box's open list takes at least.
void set_dropdown_extent(WindowId window, int pixels);
// An edit field that shows its text but takes no typing.
void set_read_only(WindowId window, bool on);
bool read_only(WindowId window);
// The first line an edit field shows, and scrolling by lines (down when
// positive, as far as the text reaches); 0 for a single-line field.
int first_visible_line(WindowId window);
void scroll_lines(WindowId window, int lines);


// ---- Common dialogs --------------------------------------------------------------
//
// Modal dialogs of the toolkit; each returns once it was answered. The
// headless back ends answer from a queue that tests fill and keep what each
// dialog would have shown (headless.hpp).
enum class DialogKind { kWarning, kError, kQuestion, kInformation };
struct MessageDialog {
  DialogKind kind = DialogKind::kWarning;
  std::string title, text;
  std::vector<std::string> buttons;  // in order, as the user reads them
  int default_button = 0;            // index into buttons
  int escape_button = -1;            // the button Escape answers, -1 none
  WindowId owner = kNoWindow;
};
// The button chosen in *answer; false when the box could not be shown.
bool message_dialog(const MessageDialog &dialog, std::string *answer);

enum class FileMode { kOpen, kSave, kDirectory };
struct FileFilter {
  std::string name, pattern;  // pattern: ";"-separated globs
};
struct FileDialog {
  FileMode mode = FileMode::kOpen;
  bool multiple = false, overwrite_prompt = false, must_exist = false;
  std::vector<FileFilter> filters;
  int filter_index = 0;
  std::string directory, file, title, default_suffix;
  WindowId owner = kNoWindow;
};
struct FileChoice {
  std::vector<std::string> paths;  // absolute
  int filter_index = 0;
};
// 1 when chosen, 0 when cancelled, -1 when the dialog could not be shown.
int file_dialog(const FileDialog &dialog, FileChoice *choice);

// The printer dialogs. A printer's settings as the set-up dialog edits
// them: the destination, copies, orientation, colour mode (-1 not set, 0
// monochrome, 1 colour), the paper by its name in the destination's
// description ("A4", "Letter"; empty: the destination's own) and the output
// file (empty: jobs to the destination).
struct PrintSettings {
  std::string printer;
  int copies = 1;
  bool landscape = false;
  int color = -1;
  std::string media;
  std::string output_file;
  bool operator==(const PrintSettings &) const = default;
};
struct PrinterSetupDialog {
  std::string title;
  PrintSettings settings;  // what the dialog opens with
  WindowId owner = kNoWindow;
};
// 1 when confirmed (the choice in *chosen), 0 when cancelled, -1 when the
// dialog could not be shown.
int printer_setup_dialog(const PrinterSetupDialog &dialog, PrintSettings *chosen);
// "New Print Job": the printer (or output file) shown, and the number of
// copies asked for, "1" at first. OK hands the typed text to check, which
// answers the number to end with (0: as Cancel) or -1 with the text of the
// warning to show ("Print Dialog Error") while the dialog stays open.
struct PrintJobDialog {
  std::string printer;
  std::function<int(const std::string &typed, std::string *warning)> check;
  WindowId owner = kNoWindow;
};
// The number of copies confirmed, 0 when cancelled, -1 when the dialog
// could not be shown.
int print_job_dialog(const PrintJobDialog &dialog);

}  // namespace jix::winsys
