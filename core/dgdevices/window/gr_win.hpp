// The WIN device: the screen device of direct graphics. Numbered windows and
// off-screen pixmaps, each owning an image drawn by our raster engine and
// shown through the native-window layer (windows/layer/winsys.hpp). This header
// holds the state every WIN slot shares, the window record and table, and the
// declarations of all WIN routines, one marked block per module:
//   gr_win.cpp, gr_win_window*.cpp  record, table, selection, init, reset and
//                                   the window slots (WINDOW, WSET, WSHOW, WDELETE)
//   gr_win_proc*.cpp                window procedure, keyboard, cursor
//   gr_win_color*.cpp               colour model and raster operations
//   gr_win_draw*.cpp                vectors, text and polygon fill
//   gr_win_pixels*.cpp              pixel transfer
//   gr_win_device*.cpp              DEVICE keywords and HELP
// Main thread only.
#ifndef JIX_DGDEVICES_GR_WIN_HPP
#define JIX_DGDEVICES_GR_WIN_HPP

#include <cstddef>
#include <cstdint>

#include "dgdevices/fonts/win_fonts.hpp"
#include "dgdevices/window/win_raster.hpp"
#include "jix_export.h"
#include "windows/layer/winsys.hpp"

// ---- Types of the layers below the device ----------------------------------
using JIX_WIN_HWND = jix::winsys::WindowId;  // native window, 0 when none
using JIX_WIN_DC = jix::RasterContext *;     // memory drawing context
using JIX_WIN_BITMAP = jix::RasterImage *;   // image selected into a context
using JIX_WIN_COLORREF = uint32_t;           // colour reference (win_raster.hpp)

// ---- The window record and the state ---------------------------------------

// Window record flags.
#define JIX_WIN_F_NATIVE 0x1    // a native window
#define JIX_WIN_F_ATTACHED 0x2  // attached through SET_HWND (with F_NATIVE: 3)

// One window or pixmap. Zeroed whenever taken into use.
typedef struct JIX_WIN_WINDOW_s {
  int32_t index;                 // 0..31 the user's, 32 and up handed out
  JIX_WIN_HWND hwnd;             // the native window (flags bit 0)
  JIX_WIN_DC dc;                 // a pixmap's memory context (flags 0)
  int32_t flags;                 // 0 pixmap, 1 own window, 3 attached window
  JIX_WIN_BITMAP saved;          // pixmap: what its context held before
  int32_t retain;                // 0, 1 or 2: 1 and 2 give a backing store
  JIX_WIN_DC backing;            // memory context of the backing store, or null
  JIX_WIN_BITMAP backing_saved;  // what the backing context held before
  // The drawing image of a window without a backing store: what the window
  // shows, drawn here and presented (null for pixmaps and retained windows).
  JIX_WIN_DC window_dc;
  struct JIX_WIN_WINDOW_s *next;  // next record of the same chain
} JIX_WIN_WINDOW;

#define JIX_WIN_CHAINS 64
#define JIX_WIN_POLY_MAX 256

// The cursor wait of the cursor slot and the window procedure.
typedef struct {
  int waiting;                           // a wait is under way
  int mode;                              // -1 initially, 0 after a wait; 3, 6, 7 or 8 while waiting
  int64_t start;                         // message time at which the wait began
  int x, y;                              // recorded position (native, y down)
  int button;                            // recorded buttons
  int shown;                             // the cursor is shown (1 initially)
  int last_x, last_y;                    // last mouse position seen by the window procedure
  int motion_index, motion_x, motion_y;  // last motion event posted
} JIX_WIN_CURSOR_WAIT;

// The state shared by all WIN slots.
typedef struct {
  // The current window or pixmap. For a pixmap target is its context; for a
  // window target_hwnd is the window and target the context its drawing goes
  // to (backing store or drawing image).
  JIX_WIN_DC target;
  JIX_WIN_HWND target_hwnd;
  int32_t target_flags;
  JIX_WIN_DC display_dc;       // the last display context, null when none
  jix::RasterPalette palette;  // the logical palette: TABLE_SIZE entries
  jix::RasterPen pen;
  int32_t have_pen;
  JIX_WIN_COLORREF pen_color;
  int32_t thickness;  // 0 until the first context set-up
  int32_t linestyle;
  int32_t function;  // graphics function 0..15
  int32_t poly_x[JIX_WIN_POLY_MAX], poly_y[JIX_WIN_POLY_MAX];
  int32_t poly_n;
  int32_t poly_channel;
  JIX_WIN_FONT_HANDLE font;  // the current hardware font, null until first use
  char face_name[51];
  char tt_font_name[51];
  void *tt_context;
  // Display facts.
  int32_t screen_width, screen_height;
  int64_t displayable_colors;
  int32_t reserved_colors;
  int32_t visual_depth;
  int32_t static_colors;
  int32_t true_color;
  int32_t decomposed;
  int32_t frame_extra_width, frame_extra_height;
  uint32_t write_mask;  // 0xFFFFFF: all bits
  jix::RasterBrush mask_brush;
  int32_t retain_default;
  // The window table.
  JIX_WIN_WINDOW *chains[JIX_WIN_CHAINS];
  JIX_WIN_WINDOW *free_low, *free_high;
  int32_t next_index;  // starts at 32
  JIX_WIN_CURSOR_WAIT cursor;
} JIX_WIN_STATE;

// ==== Record, table, selection, init, reset (gr_win.cpp, gr_win_window.cpp)
extern "C" {
// index < 0: a record from the high free list or a new one with the next
// index. index >= 0 without create: the record, -539 unwinding when none.
// With create: replaces any record of that index. Null when out of memory.
JIX_WIN_WINDOW *JIX_WINWindowFind(int index, int create);
// Frees the record of index (-536 reported when none). A native window with
// destroy is destroyed, and freed by its destruction message.
void JIX_WINWindowFree(int index, int destroy);
void JIX_WINSelectWindow(int index);
void JIX_WINSelectNextWindow(void);
void JIX_WINResetWindowState(void);
void JIX_WINWindowSize(JIX_WIN_WINDOW *w, int *width, int *height);
void JIX_WINSetAspect(void);
// 1, or 0 when the context or image could not be made.
int JIX_WINCreatePixmap(JIX_WIN_WINDOW *w, int width, int height);
void JIX_WINSetupDC(JIX_WIN_DC dc);
void JIX_WINMeasureFont(void);
void JIX_WINInit(void);
void JIX_WINResetSession(void);
}  // extern "C"

namespace jix {
JIX_WIN_STATE &win_state();
JIX_DEVICE &win_device();
// Measures the display into the state and the record from the window
// layer's screen facts (fixed facts when there is no display).
void win_measure_display();
// The display measured, when it has not been: at start-up only where that
// needs no connection to a display server, else at the first need (a
// window or pixmap, DEVICE, HELP, a read of !D).
void win_display_needed();
// At start-up: measures the display now when that connects to nothing.
void win_measure_display_if_free();
// The device is chosen: until its font is made, the record holds the system
// font's character size from the font's fixed metrics.
void win_device_chosen();
// The hardware font made and measured into the record, when there is none
// yet: at the device's first use (a window, text, DEVICE or HELP), not at
// start-up, which then loads no font library.
void win_font_needed();
// The default window size: half the screen, or JIX_GR_WIN_WIDTH/HEIGHT.
void win_default_size(int *width, int *height);
// The image format of the display (index images on a palette display).
RasterFormat win_image_format();
// A memory context set up with JIX_WINSetupDC and holding a new black image
// of width x height; saved receives what the context held before. Null when
// either cannot be made.
JIX_WIN_DC win_make_context(int width, int height, JIX_WIN_BITMAP *saved);
// Puts saved back into dc, deletes the image dc held and dc itself.
void win_free_context(JIX_WIN_DC dc, JIX_WIN_BITMAP saved);
// A new context of width x height holding the old one's picture at its top
// left; the old context is freed. Null (the old one kept) when it cannot be
// made.
JIX_WIN_DC win_regrow_context(JIX_WIN_DC old, JIX_WIN_BITMAP *saved, int width, int height);
// Unlinks a record, pushes it on its free list and selects the next window
// when it was current (the tail of JIX_WINWindowFree), after releasing
// whatever images it still holds.
void win_release_record(JIX_WIN_WINDOW *w);
// The context drawing into a record goes to: the backing store, the drawing
// image of a window without one, or the pixmap's context.
JIX_WIN_DC win_record_context(const JIX_WIN_WINDOW *w);
// Shows in every window what was drawn into it since the last call (its
// image's dirty rectangle), all at once: drawing itself shows nothing, so
// that the screen never holds parts of different moments of a picture
// (the pass of the window system's loop and the waits call this).
void win_present_drawn();
// Draws the lines the device gathered (the polyline buffer) into the
// current window's image; nothing is shown (the empty slot, JIX_WINEmpty,
// draws them and then shows every window's picture).
void win_flush_lines();
// Shows rect of the record's image in its window.
void win_present(const JIX_WIN_WINDOW *w, const winsys::Rect &rect);
// Every record in the table.
int win_window_count();
// The record of index, or null (nothing is raised).
JIX_WIN_WINDOW *win_window_lookup(int index);
}  // namespace jix

// ==== Window slots (gr_win_window*.cpp) ====================================
extern "C" {
void JIX_WINWindow(int argc, JIX_VPTR *argv, char *argk);
void JIX_WINWSet(int argc, JIX_VPTR *argv, char *argk);
void JIX_WINWShow(int argc, JIX_VPTR *argv, char *argk);
void JIX_WINWDelete(int argc, JIX_VPTR *argv, char *argk);
void JIX_WINRaiseWindow(JIX_WIN_HWND window);
void JIX_WINRefreshAttached(JIX_WIN_WINDOW *w, int index);
}  // extern "C"

// ==== Window procedure, keyboard, cursor (gr_win_proc*.cpp) ================
extern "C" {
// The layer's messages for windows of the class JIXL1GraphicWindow.
// Returns the message result.
long JIX_WINWindowProc(JIX_WIN_HWND window, const jix::winsys::Message &msg);
// 1 when the key gives a character (ch); else the special-key code in ch
// (0: no event). modifiers: 1 Shift, 2 Control, 4 Caps Lock, 8 Alt.
int JIX_WINKeyToChar(int vkey, const jix::winsys::Message *key_data, int *ch, int *modifiers);
// The key of a key message as the draw widget's event: a character (TYPE 5,
// CH), a special key (TYPE 6, KEY; the modifier keys only when the widget
// selects them); x, y the pointer in window coordinates (y down).
void JIX_WINQueueKeyEvent(void *widget, JIX_WIN_HWND window, int vkey, const jix::winsys::Message *key_data, int x,
                          int y, int key_down);
void JIX_WINCursor(int function, JIX_MOUSE *mouse);
void JIX_WINResetClassCursor(void);
}  // extern "C"

// ---- Draw-widget events (gr_win_proc.cpp), shared with the window
// procedure of object-graphics drawing windows.

// TYPE of a WIDGET_DRAW event.
enum : int {
  JIX_DRAW_EV_PRESS,
  JIX_DRAW_EV_RELEASE,
  JIX_DRAW_EV_MOTION,
  JIX_DRAW_EV_VIEWPORT,
  JIX_DRAW_EV_EXPOSE,
  JIX_DRAW_EV_CHARACTER,
  JIX_DRAW_EV_KEY,
  JIX_DRAW_EV_WHEEL,
};
// Byte offsets of WIDGET_DRAW's fields in an event node's structure image
// (ID, TOP and HANDLER first); the structure ends at kDrawEventEnd.
constexpr std::size_t kDrawEventType = 12, kDrawEventX = 16, kDrawEventY = 20, kDrawEventPress = 24,
                      kDrawEventRelease = 25, kDrawEventClicks = 28, kDrawEventModifiers = 32, kDrawEventCh = 36,
                      kDrawEventKey = 40, kDrawEventEnd = 44;
// The fields of a WIDGET_DRAW event; y counts from the bottom.
struct JIX_WIN_DRAW_EVENT {
  int type = 0, x = 0, y = 0, press = 0, release = 0, clicks = 0, modifiers = 0, ch = 0, key = 0;
};
// The draw widget whose drawing window this is, or null.
WIDGET_REC *JIX_WINDrawWidget(JIX_WIN_HWND window);
// True when the draw widget selects the events of the option bits (any of
// them); a window of no widget selects nothing.
bool JIX_WINDrawSelects(const WIDGET_REC *w, uint64_t options);
// Posts the event on the draw widget (a wait for widget input ends).
void JIX_WINPostDrawEvent(WIDGET_REC *w, const JIX_WIN_DRAW_EVENT &event);
// A mouse message as the draw widget's event of the type, with the clicks
// and y given: the button as PRESS (a press) or RELEASE (a release), the
// modifiers held, x.
void JIX_WINPostMouseEvent(WIDGET_REC *w, const jix::winsys::Message &m, int type, int clicks, int y);
// The position of the last motion event posted, for every drawing window:
// true (and it is recorded) when (window, x, y) differs from it.
bool JIX_WINNewMotion(JIX_WIN_HWND window, int x, int y);
// The IME result text as the draw widget's key events (TYPE 6, KEY the
// UTF-16 code, PRESS 1) at the pointer (x, y; y down).
void JIX_WINQueueTextEvents(WIDGET_REC *w, JIX_WIN_HWND window, const std::u16string &text, int x, int y);
// y (window coordinates, down) counted from the bottom: client height - y - 1.
int JIX_WINFlipY(JIX_WIN_HWND window, int y);

// ==== Colour model and raster operations (gr_win_color*.cpp) ===============
extern "C" {
JIX_WIN_COLORREF JIX_WINColorRef(JIX_ULONG value);
JIX_WIN_COLORREF JIX_WINMaskColor(JIX_ULONG mask);
JIX_WIN_COLORREF JIX_WINPaletteIndexToRGB(JIX_WIN_COLORREF ref);
void JIX_WINErase(JIX_GR_ATTR *attr);
void JIX_WINLoadColors(int first, int count);
void JIX_WINMaskedErase(JIX_WIN_DC dc, JIX_WIN_COLORREF ref);
}  // extern "C"

// The arguments of a raster primitive, by kind: pixel (x, y), line from the
// current position to (x, y), polyline (points, count), rectangle fill
// (rect), region fill (region).
enum : int {
  JIX_WIN_PRIM_PIXEL = 0,
  JIX_WIN_PRIM_LINE = 1,
  JIX_WIN_PRIM_POLYLINE = 2,
  JIX_WIN_PRIM_RECT = 3,
  JIX_WIN_PRIM_REGION = 4,
};
struct JIX_WIN_PRIM_ARGS {
  int x = 0, y = 0;
  const jix::RasterPoint *points = nullptr;
  int count = 0;
  jix::RasterRect rect;
  const jix::RasterRegion *region = nullptr;
};

// A graphics function: the name HELP prints, the two-operand code for
// lines, pixels and fills, the three-operand code for block transfers and
// the masked one, (f(S, D) AND P) OR (D AND NOT P) with the mask brush P.
struct JIX_WIN_FUNCTION {
  const char *name;
  int rop2;
  uint32_t rop3;
  uint32_t masked_rop3;
};
extern const JIX_WIN_FUNCTION JIX_WINFunctions[16];

jix::RasterBrush JIX_WINSolidBrush(JIX_WIN_COLORREF ref);
// The brush of channel 1..3's mask; the mask (0xFF shifted by 8 (channel - 1))
// goes to *mask.
jix::RasterBrush JIX_WINChannelBrush(int channel, uint32_t *mask);
// select: the three-operand code of the current function into *code, with
// the mask brush selected into dc in masked mode; !select: the brush dc held
// before goes back.
void JIX_WINSelectBlitRop(JIX_WIN_DC dc, uint32_t *code, int select);
void JIX_WINRasterPrimitive(int kind, JIX_WIN_DC dc, JIX_WIN_COLORREF ref, int rop2, const JIX_WIN_PRIM_ARGS &args);
void JIX_WINMaskedPrimitive(int kind, JIX_WIN_DC dc, JIX_WIN_COLORREF ref, const JIX_WIN_PRIM_ARGS &args);

namespace jix {
// A true-colour display, decomposition on and a write mask other than all
// bits.
bool win_masked_mode();
// Replaces the write mask by a channel's mask for its lifetime, when the
// decomposed flag is set and the channel is 1..3.
class WinChannelMask {
 public:
  explicit WinChannelMask(JIX_LONG channel);
  ~WinChannelMask();
  WinChannelMask(const WinChannelMask &) = delete;
  WinChannelMask &operator=(const WinChannelMask &) = delete;

 private:
  bool active_ = false;
  uint32_t saved_mask_ = 0;
  RasterBrush saved_brush_;
};
// Draws a primitive in the colour by the current function, through the
// write mask in masked mode.
void win_primitive(int kind, JIX_WIN_DC dc, JIX_WIN_COLORREF ref, const JIX_WIN_PRIM_ARGS &args);
}  // namespace jix

// ==== Vectors, text and polygon fill (gr_win_draw*.cpp) ====================
extern "C" {
void JIX_WINDraw(JIX_GR_POINT *p0, JIX_GR_POINT *p1, JIX_GR_ATTR *attr);
void JIX_WINEmpty(void);
int JIX_WINText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text);
void JIX_WINPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly);
// b null: restarts the dashes with a as the previous point; else draws the
// segment a-b in the current linestyle from where the dashes stand.
void JIX_WINStyledSegment(JIX_WIN_DC dc, const jix::RasterPoint *a, const jix::RasterPoint *b);
// Draws length characters of text with the top left of their cell at
// (x, y), by the current graphics function.
void JIX_WINTextOut(JIX_WIN_DC dc, int x, int y, const char *text, int length);
}  // extern "C"

namespace jix {
// The cell of text in the current hardware font: width (the advance),
// height and descent, pixels. False without a font.
bool win_text_extent(const char *text, int length, int *width, int *height, int *descent);
// The ink of text (UTF-8) in font over a cell of w x h pixels, the baseline
// descent pixels above its bottom: the mask's stride and bits (set width
// and height first). False when the font cannot be drawn. In the fonts'
// library (gr_win_text_raster.cpp).
bool win_text_raster(const JIX_WIN_FONT &font, const std::string &utf8, int w, int h, int descent, RasterMask &mask);
}  // namespace jix

// ==== Pixel transfer (gr_win_pixels*.cpp) ==================================
// The description of a transfer buffer: width x height pixels of bits per
// pixel (32: blue, green, red and an unused byte; 24: blue, green, red, rows
// padded to 4 bytes; 8: palette indices, rows padded to 4 bytes), bottom row
// first unless read in top-down order.
typedef struct {
  int32_t width, height;
  int16_t bits;
  uint32_t masks[3];     // red, green, blue of a 32-bit buffer
  uint16_t colors[256];  // palette indices of an 8-bit buffer
} JIX_WIN_PIXEL_HEADER;

extern "C" {
void JIX_WINPixels(UCHAR *data, int x, int y, int nx, int ny, int write, JIX_GR_TV_ATTR *tv);
// Reads the header's width x height rectangle whose top edge is native row
// top (rows above or below the image are left as they were) into buffer;
// with order the buffer's first row is the top row. Returns buffer.
UCHAR *JIX_WINReadRect(JIX_WIN_DC dc, int x, int top, const JIX_WIN_PIXEL_HEADER *header, UCHAR *buffer, int usage,
                       int order);
// One channel (1 red, 2 green, 3 blue) of a 32-bit buffer into the image:
// mode 3 stores it at channel_stride x (channel - 1), any other mode keeps
// the larger of the stored value and the channel's.
UCHAR *JIX_WINReadChannel(int channel, const UCHAR *buffer, UCHAR *image, JIX_MEMINT channel_stride,
                          JIX_MEMINT pixel_stride, JIX_MEMINT row_stride, int rows, int columns, int mode);
// One plane of the image through the channel's colour table (the identity
// when decomposed on a true-colour display) combined into its byte of every
// buffer pixel by the graphics function (image = source).
UCHAR *JIX_WINMergeChannel(int channel, const UCHAR *image, UCHAR *buffer, JIX_MEMINT channel_stride,
                           JIX_MEMINT pixel_stride, JIX_MEMINT row_stride, int rows, int columns, int function);
// Moves width x height true-colour pixels between an image (channel
// distance, pixel and line strides from tv) and rows of row_bytes bytes (a
// multiple of 4) of blue, green, red bytes at buffer. Direction 0 copies the
// image into the buffer, zeroing the row padding and, for channel 1, 2 or 3
// (red, green, blue), every byte but that channel's; direction 1 copies the
// buffer into the image (red at 0, green at the channel distance, blue at
// twice it). Used by the WIN, METAFILE and PRINTER pixel slots.
void JIX_WINCopyTrueColorPixels(UCHAR *image, UCHAR *buffer, int row_bytes, int width, int height,
                                const JIX_GR_TV_ATTR *tv, int direction, int channel);
}  // extern "C"

// ==== DEVICE keywords and HELP (gr_win_device*.cpp) ========================
extern "C" {
void JIX_WINDevice(int argc, JIX_VPTR *argv, char *argk);
void JIX_WINHelp(int argc, JIX_VPTR *argv);
}  // extern "C"

#endif  // JIX_DGDEVICES_GR_WIN_HPP
