// The headless back end of the native-window layer (JIX_WINDOW_SYSTEM=
// headless or headless8): windows are images in memory and input comes from
// tests through the calls below.
//
// The display: 1280 × 1024 pixels, 96 dots per inch (338 × 270 mm), depth 24,
// work area the whole screen, no frame extras; text in the default font 8
// pixels a character and 16 a line, in another font scaled to its height
// (fixed_text_metrics), frames 2 pixels, scroll bars 16, a menu bar with
// items 20 pixels (at any width). headless8 is a palette display
// of 256 entries of which the first 10 and the last 10 are the system's
// (kHeadlessReserved), so 236 are left to programs; its windows hold palette
// indices and show through the display palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "windows/layer/winsys_backend.hpp"

namespace jix::winsys::headless {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr int kScreenWidthMm = 338;
constexpr int kScreenHeightMm = 270;
constexpr int kPaletteSize = 256;
constexpr int kHeadlessReserved = 20;
// The fixed metrics of text and of the style (winsys::text_metrics,
// style_metric).
constexpr int kFixedChar = 8;
constexpr int kFixedLine = 16;
constexpr int kFixedAscent = 13;
// The fixed metrics of a font (null: the default font, a character height
// of kFixedAscent): the default font's scaled to the font's height, which
// Qt's back end takes as the character height when negative and as the
// cell height, ascent plus descent, when positive. A font without a height
// measures as the default. Characters are half a line wide, every one.
TextMetrics fixed_text_metrics(const FontSpec *font);
// The selection field of a combo box (its items are a line of their font).
constexpr int kFixedSelectionField = 20;
constexpr int kFixedFrameWidth = 2;
constexpr int kFixedScrollBarExtent = 16;
constexpr int kFixedMenuBarHeight = 20;
constexpr int kFixedIndicatorWidth = 13;
constexpr int kFixedExclusiveIndicatorWidth = 12;
constexpr int kFixedLargeIcon = 32;
constexpr int kFixedSmallIcon = 16;

// Mouse messages delivered to a window other than the one the pointer was
// in first give that one kMouseLeave and the new one kMouseEnter.
//
// Queues a message for the window (its window field is set here). With
// delay_ms above 0 the message becomes pending only after that many
// milliseconds (a wait for input sees it arrive). Its time is the tick at
// which it becomes pending unless time is set.
void post(WindowId window, Message message, int delay_ms = 0);
// What the window shows: width × height pixels 0x00RRGGBB, top row first
// (a palette display's indices looked up in the display palette), with its
// visible child windows over it, clipped to it. False for an unknown window.
bool presented_image(WindowId window, std::vector<std::uint32_t> *pixels, int *width, int *height);
// The face set_button_face gave a kBitmapButton control; false for another
// window.
bool button_face(WindowId window, ButtonFace *face);
// The indices a window of headless8 shows (empty on the true-colour display).
bool presented_indices(WindowId window, std::vector<std::uint8_t> *indices, int *width, int *height);
// The user resizes a window: its image is kept top left and cleared (black)
// beyond, kSize is delivered and one kPaint for the new area is queued.
void user_resize(WindowId window, int width, int height);
// The pointer (screen coordinates) and the buttons and keys held
// (kState* bits), as buttons_and_keys_held() and pointer_position() report
// them; and the Caps Lock state.
void set_pointer(int x, int y);
void set_held(unsigned state);
void set_caps_lock(bool on);
// The windows, in order of creation.
std::vector<WindowId> windows();
// The parts of an online-help window (help_window_build): its topics and
// the one checked, its list's rows, its text, and where list and text lie.
struct HelpWindowFacts {
  bool built = false;
  std::vector<std::string> topics;
  int checked = -1;
  std::vector<std::string> rows;
  std::string text;
  Rect list, text_area;
};
bool help_window_facts(WindowId window, HelpWindowFacts *facts);
// A tab bar's location, labels and current tab (tab_bar_build).
struct TabBarFacts {
  bool built = false;
  int location = 0;
  std::vector<std::string> texts;
  int current = -1;
};
bool tab_bar_facts(WindowId window, TabBarFacts *facts);
// The print progress dialogs built so far, oldest first (tests may clear
// the list): the window, its caption and text lines, and whether Cancel was
// pressed for it from a dialog answer.
struct PrintDialogFacts {
  WindowId window = kNoWindow;
  std::string caption;
  std::vector<std::string> lines;
  bool cancelled = false;
};
std::vector<PrintDialogFacts> &print_dialogs();
// The window whose data word 0 is value among those of the class, or 0.
WindowId find_by_word(const std::string &class_name, std::int64_t value);
// Facts of a window tests look at.
struct WindowFacts {
  std::string title;
  WindowId parent = kNoWindow;              // of a child window
  int x = 0, y = 0, width = 0, height = 0;  // a child's x, y: in its parent
  bool visible = false, iconic = false;     // visible: shown, and its parents too
  int stacking = 0;                         // larger: nearer the top
  CursorId class_cursor = 0;
  bool captured = false;
  CursorId cursor = 0;        // the window's own (set_window_cursor)
  CursorId shown_cursor = 0;  // what shows over it: its own, else its class's
  bool opengl = false;
  WindowId owner_window = kNoWindow;  // a dialog's or tool window's owner
  CreateParams::Role role = CreateParams::Role::kNormal;
  bool enabled = true, updates = true;  // its own settings
  std::string tooltip;
  std::vector<MenuItem> menu_bar;  // the items of a top-level window's menu bar
  std::vector<int> icon_widths;    // the sizes of its icon's pictures, in order
  ControlSpec control;             // what make_control was given (kind kNone: none)
  bool has_font = false;           // set_window_font gave it a font of its own:
  FontSpec font;                   // that one
  int border = 0;                  // CreateParams::border and sunken_border
  bool sunken_border = false;
  int menu_bar_height = 0;  // what menu_bar_height answers
};
bool window_facts(WindowId window, WindowFacts *facts);
// Messages still queued (pending and delayed).
int queued_messages();
// Clipboard: the forms the last clipboard_set_data put there.
const std::vector<ClipboardItem> &clipboard_data();
// Clipboard: the last image put there (0x00RRGGBB), empty when none.
const std::vector<std::uint32_t> &clipboard_pixels(int *width, int *height);
// The planes of a cursor made from planes (for tests); false for another.
bool cursor_planes(CursorId cursor, std::vector<std::uint8_t> *and_plane, std::vector<std::uint8_t> *xor_plane,
                   int *width, int *height, int *hot_x, int *hot_y);
// The rows a cursor was made from (for tests); false when unknown. For a
// cursor made from planes: its top-left 16 x 16 pixels (mask: drawn, image:
// black).
bool cursor_rows(CursorId cursor, std::uint16_t image[16], std::uint16_t mask[16], int *hot_x, int *hot_y,
                 std::string *shape);
// What a control holds (text, selection, items, repaints), null for an
// unknown window.
const ControlContents *control_contents(WindowId window);
// Dialogs: the answers the next dialogs give, oldest first (a message box
// with no answer queued takes its default button, a file dialog is
// cancelled), and what every dialog would have shown.
struct DialogAnswer {
  std::string button;              // a message box's
  bool cancel = false;             // a file dialog's
  std::vector<std::string> paths;  // a file dialog's choice
  int filter_index = -1;           // -1: the one it opened with
  // The printer set-up dialog's choice: the destination (empty: the one it
  // opened with) and the copies (0: as it opened).
  std::string printer;
  int copies = 0;
  // The print-job dialog: the texts typed into its copies field, each
  // confirmed with OK in turn (cancelled once none is left).
  std::vector<std::string> typed;
};
void answer_dialog(const DialogAnswer &answer);
enum class DialogType { kMessage, kFile, kPrinterSetup, kPrintJob };
struct DialogRecord {
  DialogType type = DialogType::kMessage;
  MessageDialog message;
  FileDialog file;
  PrinterSetupDialog printer;
  std::string job_printer;            // what "New Print Job" showed
  std::vector<std::string> warnings;  // the warnings it showed
};
std::vector<DialogRecord> &dialogs();
// The message boxes shown so far, oldest first (tests may clear the list),
// and the bells rung.
struct MessageBoxFacts {
  std::string title, text;
  BoxIcon icon = BoxIcon::kWarning;
  bool foreground = false;
};
std::vector<MessageBoxFacts> &message_boxes();
int bells();
// The user presses Ctrl+Break on a window (take_break_key answers true once).
void press_break_key();
// Pop-up menus: the next one shown answers command (0: closed without a
// choice; answers queue up, and a menu without an answer waiting answers
// 0); the menus shown so far, oldest first, with their owner and place.
void answer_popup(int command);
struct PopupFacts {
  WindowId owner = kNoWindow;
  int x = 0, y = 0;
  std::vector<MenuItem> items;
};
std::vector<PopupFacts> &popups();

}  // namespace jix::winsys::headless
