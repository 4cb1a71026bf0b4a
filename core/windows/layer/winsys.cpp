// The native-window layer's front: picks the back end once and forwards to
// it; keeps the unwind a window procedure raised until the layer's call
// returns to core code.
#include "windows/layer/winsys.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>

#include "host/thread.hpp"
#include "host/timers.hpp"
#include "runtime/messages/fp_quiet.hpp"
#include "runtime/messages/unwind.hpp"
#include "windows/qt/qt_app.hpp"
#include "windows/qt/qt_probe.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/layer/winsys_backend.hpp"
#include "windows/tree/w_tree.hpp"

namespace jix::winsys {
namespace {

// Picks one back end for the process and forwards the layer's calls to it, mostly through four
// macros that differ in whether they may bring the back end into being. Control also comes back
// the other way: the back end hands messages and drags to deliver() and deliver_drag(), which
// catch whatever the handlers throw and keep it in g_pending. A RaiseOnReturn in the forwarding
// function throws it again after the toolkit's frames have been left. A pipe, separate from all
// this, lets wake() end a wait on a file descriptor.
struct Pending {
  std::optional<MessageUnwind> unwind;
  std::exception_ptr other;
};
// At most one of the two members is filled, because catching() stores only when both are empty.
// There is no lock around it.
Pending g_pending;

// Set as the first step of the choice in backend(), so made_backend() can tell whether a choice
// has been made without causing one.
bool g_chosen = false;
KeyFilter g_key_filter = nullptr;

// The back end, or null when no display is reachable.
Backend *backend() {
  // The initializer runs once and its result is kept even when it is null: a display that becomes
  // reachable later is not picked up.
  static Backend *chosen = []() -> Backend * {
    g_chosen = true;
    switch (active_system()) {
      case System::kHeadless: return &headless_backend(false);
      case System::kHeadless8: return &headless_backend(true);
      case System::kQt: return qt_backend();
      case System::kNone: break;
    }
    return nullptr;
  }();
  return chosen;
}

// The back end for a call that only works on what the back end has made
// (windows, cursors, the application object): the Qt back end's library is
// loaded by the first call that makes something, and until then nothing of
// it exists, so such a call is answered as the back end would answer it
// without loading the toolkit.
Backend *made_backend() {
  // Before the display test nothing can have been made: it is not asked for
  // that (it connects to the X server).
  if (!g_chosen) {
    // This has to come before active_system(), which would itself run the display test. With the
    // Qt system chosen but its back end not yet asked for, the answer is null as well. A headless
    // system passes both tests and goes on to backend(), since creating that one loads no toolkit.
    if (display_test_pending()) return nullptr;
    if (active_system() == System::kQt) return nullptr;
  }
  return backend();
}

// Raises what a window procedure left behind, when the call that delivered
// it returns to core code.
struct RaiseOnReturn {
  RaiseOnReturn() = default;
  RaiseOnReturn(const RaiseOnReturn &) = delete;
  RaiseOnReturn &operator=(const RaiseOnReturn &) = delete;
  // Destructors are noexcept by default, and a throw from one would end the process, hence
  // noexcept(false). A throw while another exception is unwinding the stack would end it too, so
  // in that case the kept exception stays in g_pending for a later call to raise.
  ~RaiseOnReturn() noexcept(false) {
    if (std::uncaught_exceptions() == 0) raise_pending();
  }
};

}  // namespace

namespace {
// The headless back end JIX_WINDOW_SYSTEM chooses, or kNone.
System chosen_headless() {
  // The comparison is exact: "Headless" or an empty value counts as no choice. The variable is
  // read anew at each call, while active_system() keeps its first answer.
  const char *chosen = std::getenv("JIX_WINDOW_SYSTEM");
  if (chosen && std::strcmp(chosen, "headless") == 0) return System::kHeadless;
  if (chosen && std::strcmp(chosen, "headless8") == 0) return System::kHeadless8;
  return System::kNone;
}
}  // namespace

System active_system() {
  // Decided once per process. A headless choice returns before qt_display_test(), so such a run
  // does not connect to an X server.
  static const System system = [] {
    const System headless = chosen_headless();
    if (headless != System::kNone) return headless;
    return qt_display_test() ? System::kQt : System::kNone;
  }();
  return system;
}

bool display_available() { return active_system() != System::kNone; }

std::string no_display_reason() { return display_available() ? std::string() : qt_no_display_reason(); }

// Reports whether asking for the active system would still have to contact the display; it does
// not start the test itself. The headless choice is looked at first, because with it no test will
// come.
bool display_test_pending() { return chosen_headless() == System::kNone && qt_display_test_pending(); }

bool application_exists() { return qt_application_made(); }

bool on_gui_thread() {
  // Once the application object exists, its thread is the one that counts. Until then the main
  // thread stands in for it, so that the first window can be created there.
  if (qt_application_made()) return qt_on_application_thread();
  return thread_is_main();
}

std::uint64_t tick_count() {
  using namespace std::chrono;
  // Taken from the steady clock, so setting the system time does not make it jump. Its zero point
  // is arbitrary: only differences between two readings mean anything.
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void set_key_filter(KeyFilter filter) { g_key_filter = filter; }

namespace {
// The keys the delivered key messages left down (virtual-key codes).
std::bitset<256> g_keys_down;
}  // namespace

// The range test comes first because bitset::test throws for a position outside the set; a code
// such as -1 or 256 simply counts as not held.
bool key_down(int vkey) { return vkey >= 0 && vkey < 256 && g_keys_down.test(static_cast<std::size_t>(vkey)); }

// Runs a handler of ours for the toolkit: an unwind of ours or any other
// exception is kept (the first one wins) and the answer is 0.
template <class Call> long catching(Call &&call) {
  try {
    // The first exception wins: if a handler raises A and a nested one raises B before A has been
    // thrown again, A is kept and B is dropped. No exception may pass this point, as the caller is
    // the toolkit's event code, which is not written to be unwound.
    return call();
  } catch (const MessageUnwind &u) {
    // Already reported where it was raised; kept for the core code that
    // handed control to the window system.
    if (!g_pending.unwind && !g_pending.other) g_pending.unwind = u;
  } catch (...) {
    if (!g_pending.unwind && !g_pending.other) g_pending.other = std::current_exception();
  }
  // The same 0 is a legitimate answer of a handler, so a caller that must know whether something
  // was raised has to ask unwind_pending().
  return 0;
}

long deliver(WindowProc proc, WindowId window, const Message &message) {
  // The key table is updated before the procedure and the filter are looked at, so key_down() is
  // right even for a key that the filter swallows or a window without a procedure. Code 65 going
  // down sets bit 65 and its release clears it; a code outside 0 to 255 leaves the table alone.
  if (message.vkey >= 0 && message.vkey < 256) {
    if (message.kind == MsgKind::kKeyDown)
      g_keys_down.set(static_cast<std::size_t>(message.vkey));
    else if (message.kind == MsgKind::kKeyUp)
      g_keys_down.reset(static_cast<std::size_t>(message.vkey));
  }
  // A message without a procedure is answered 1, unlike a drag without a handler, which
  // deliver_drag() answers 0.
  if (!proc) return 1;
  FpQuiet::Resume ours;  // the window procedure's flags are the program's
  return catching([&] {
    // The filter runs inside catching(), so an exception from it is kept like one from the
    // procedure. When it accepts the key, the message is answered 0 and the procedure does not see
    // it.
    if (message.kind == MsgKind::kKeyDown && g_key_filter && g_key_filter(window, message)) return 0L;
    return proc(window, message);
  });
}

long deliver_drag(DropHandler handler, WindowId window, const DragEvent &event) {
  if (!handler) return 0;
  FpQuiet::Resume ours;
  return catching([&] { return handler(window, event); });
}

// wait_should_end() uses this to end a wait early, and the back end reaches it through the table
// of core calls.
bool unwind_pending() { return g_pending.unwind.has_value() || g_pending.other != nullptr; }

void raise_pending() {
  if (g_pending.unwind) {
    // Copied out and cleared before the throw: the slot must be empty while the exception travels,
    // or the next RaiseOnReturn would throw the same one again and a new exception could not be
    // recorded.
    MessageUnwind u = *g_pending.unwind;
    g_pending.unwind.reset();
    throw u;
  }
  if (g_pending.other) {
    std::exception_ptr e = g_pending.other;
    g_pending.other = nullptr;
    std::rethrow_exception(e);
  }
}

// An unknown id gets the arrow, so the result is never null. The strings are literals and need no
// freeing.
const char *standard_cursor_shape(int id) {
  switch (id) {
    case 32512: return "arrow";
    case 32513: return "ibeam";
    case 32514: return "wait";
    case 32515: return "cross";
    case 32516: return "uparrow";
    case 32642: return "sizenwse";
    case 32643: return "sizenesw";
    case 32644: return "sizewe";
    case 32645: return "sizens";
    case 32646: return "sizeall";
    case 32648: return "no";
    case 32649: return "hand";
    case 32650: return "busy";
    case 32651: return "help";
    default: return "arrow";
  }
}

// ---- Forwarding ------------------------------------------------------------

// Every call into the back end runs under an FpQuiet: the floating-point
// flags the toolkit's code raises (its event loop, dialogs, menus, styles)
// are not the program's arithmetic errors.
#define JIX_WS_CALL(expr, none) \
  do { \
    Backend *b = backend(); \
    if (!b) return none; \
    FpQuiet quiet; \
    return b->expr; \
  } while (0)
// The expression is pasted after "b->", so it has to be a call of a Backend member. It is expanded
// where the names b and quiet are already taken: an argument that used a variable of either name
// would pick up the macro's own. Without a back end the call is dropped silently.
#define JIX_WS_DO(expr) \
  do { \
    Backend *b = backend(); \
    FpQuiet quiet; \
    if (b) b->expr; \
  } while (0)
// The same for calls that only work on what the back end has made.
#define JIX_WS_ASK(expr, none) \
  do { \
    Backend *b = made_backend(); \
    if (!b) return none; \
    FpQuiet quiet; \
    return b->expr; \
  } while (0)
// Like the other three it is wrapped in do and while (0), which makes it one statement. The
// callers that write it directly after an if without braces depend on that.
#define JIX_WS_TELL(expr) \
  do { \
    Backend *b = made_backend(); \
    FpQuiet quiet; \
    if (b) b->expr; \
  } while (0)

namespace {
// Null means no hook; set_before_paint(nullptr) takes an installed one out again.
void (*g_before_paint)() = nullptr;

// The hook comes first, so that what it presents to the windows can still be shown by the paint
// pass that follows.
void periodic_paint() {
  if (g_before_paint) g_before_paint();
  paint_pass();
}
}  // namespace

void set_before_paint(void (*hook)()) { g_before_paint = hook; }

WindowId create_window(const CreateParams &params) {
  // A wrong thread and a missing display give the same answer, kNoWindow.
  if (!on_gui_thread()) return kNoWindow;
  // Declared before quiet, and so destroyed after it: the floating-point guard has ended by the
  // time a kept exception is thrown. The window handle is lost to the caller in that case, as the
  // throw replaces the return value.
  RaiseOnReturn raise;
  Backend *b = backend();
  if (!b) return kNoWindow;
  FpQuiet quiet;
  const WindowId made = b->create_window(params);
  // Only the toolkit shows windows through a loop of its own.
  if (made != kNoWindow && active_system() == System::kQt) timers_start_housekeeping(periodic_paint, kPaintTickMs);
  return made;
}
void destroy_window(WindowId window) {
  // Destroying a window can run its procedure. The macro's block, with its guard, is closed before
  // this destructor runs.
  RaiseOnReturn raise;
  JIX_WS_TELL(destroy_window(window));
}
// The second macro argument is the answer while the back end has made nothing. Here that is exact:
// no window can exist yet, so the toolkit need not be loaded to say so.
bool window_exists(WindowId window) { JIX_WS_ASK(window_exists(window), false); }
void *window_owner(WindowId window) { JIX_WS_ASK(window_owner(window), nullptr); }
void set_window_word(WindowId window, std::int64_t value) { JIX_WS_TELL(set_window_word(window, value)); }
std::int64_t window_word(WindowId window) { JIX_WS_ASK(window_word(window), 0); }
std::string window_class(WindowId window) { JIX_WS_ASK(window_class(window), std::string()); }
bool client_size(WindowId window, int *width, int *height) { JIX_WS_ASK(client_size(window, width, height), false); }
bool client_origin(WindowId window, int *x, int *y) { JIX_WS_ASK(client_origin(window, x, y), false); }
bool frame_origin(WindowId window, int *x, int *y) { JIX_WS_ASK(frame_origin(window, x, y), false); }
void move_window(WindowId window, int x, int y) {
  RaiseOnReturn raise;
  JIX_WS_TELL(move_window(window, x, y));
}
void resize_client(WindowId window, int width, int height) {
  RaiseOnReturn raise;
  JIX_WS_TELL(resize_client(window, width, height));
}
void set_title(WindowId window, const std::string &title) { JIX_WS_TELL(set_title(window, title)); }
void set_window_icon(WindowId window, const std::vector<IconPicture> &pictures) {
  JIX_WS_TELL(set_window_icon(window, pictures));
}
void show_window(WindowId window) {
  RaiseOnReturn raise;
  JIX_WS_TELL(show_window(window));
}
void hide_window(WindowId window) {
  RaiseOnReturn raise;
  JIX_WS_TELL(hide_window(window));
}
void iconify_window(WindowId window) {
  RaiseOnReturn raise;
  JIX_WS_TELL(iconify_window(window));
}
void raise_window(WindowId window) {
  RaiseOnReturn raise;
  JIX_WS_TELL(raise_window(window));
}
// Without a RaiseOnReturn, anything a procedure raised during the call stays pending until a later
// call that has one.
void lower_window(WindowId window) { JIX_WS_TELL(lower_window(window)); }
bool is_iconic(WindowId window) { JIX_WS_ASK(is_iconic(window), false); }
bool is_visible(WindowId window) { JIX_WS_ASK(is_visible(window), false); }
void post_close(WindowId window) { JIX_WS_TELL(post_close(window)); }
void frame_extras(int *width, int *height) {
  *width = *height = 0;
  // The macro may do nothing at all, so the zeros above are what the caller gets when no back end
  // has been made.
  JIX_WS_TELL(frame_extras(width, height));
}
void present(WindowId window, const ImageView &image, Rect rect) {
  if (!on_gui_thread()) return;
  RaiseOnReturn raise;
  JIX_WS_TELL(present(window, image, rect));
}
// Goes through backend(), so a palette set before the first window still reaches the back end
// instead of being dropped, at the price of loading it.
void set_display_palette(int first, int count, const std::uint32_t *rgb) {
  JIX_WS_DO(set_display_palette(first, count, rgb));
}
bool pump_messages() {
  if (!on_gui_thread()) return false;
  // Pumping runs window procedures. If one raised, the result of the pump is discarded and the
  // exception leaves this function in its place.
  RaiseOnReturn raise;
  JIX_WS_ASK(pump_messages(), false);
}
bool wait_message(int timeout_ms) {
  if (!on_gui_thread()) return false;
  RaiseOnReturn raise;
  // False covers a wrong thread and a back end not yet made; in both cases the call returns at
  // once without waiting for the timeout.
  JIX_WS_ASK(wait_message(timeout_ms), false);
}
void paint_pass() {
  if (!on_gui_thread()) return;
  RaiseOnReturn raise;
  JIX_WS_TELL(paint_pass());
}
bool idle_wait_active() {
  if (!on_gui_thread()) return false;
  JIX_WS_ASK(idle_wait_active(), false);
}
int idle_wait(const int *fds, int nfds, int timeout_ms) {
  RaiseOnReturn raise;
  // Here -1 means that no back end has been made, so nothing was waited for.
  JIX_WS_ASK(idle_wait(fds, nfds, timeout_ms), -1);
}
int next_message_due_ms() { JIX_WS_ASK(next_message_due_ms(), -1); }

namespace {
// Atomic so that the callback can be exchanged on one thread while a wait on another asks for it.
std::atomic<bool (*)()> g_wait_ends{nullptr};
}  // namespace

void set_wait_ends(bool (*core_work_waiting)()) { g_wait_ends.store(core_work_waiting); }

bool wait_should_end() {
  // A kept exception must end the wait, since it can be thrown to core code only after the back
  // end's loop has returned.
  if (unwind_pending()) return true;
  // Loaded once into a local, so that the null test and the call see the same pointer even if
  // set_wait_ends() stores another in between.
  bool (*ends)() = g_wait_ends.load();
  return ends && ends();
}

// The variant for callers that must not be thrown at: it has no RaiseOnReturn, and it calls the
// back end directly to be able to clean up afterwards.
int idle_wait_quiet(const int *fds, int nfds, int timeout_ms) {
  Backend *b = made_backend();
  int which = -1;
  if (b) {
    FpQuiet quiet;
    which = b->idle_wait(fds, nfds, timeout_ms);
  }
  // Drops whatever the handlers raised during the wait, along with anything that was pending
  // before it, so that no later call throws it.
  g_pending = Pending{};
  return which;
}
CursorId create_cursor(const std::uint16_t image[16], const std::uint16_t mask[16], int hot_x, int hot_y) {
  JIX_WS_CALL(create_cursor(image, mask, hot_x, hot_y), 0);
}
CursorId create_cursor_planes(const std::uint8_t *and_plane, const std::uint8_t *xor_plane, int width, int height,
                              int hot_x, int hot_y) {
  JIX_WS_CALL(create_cursor_planes(and_plane, xor_plane, width, height, hot_x, hot_y), 0);
}
CursorId standard_cursor(int id) { JIX_WS_CALL(standard_cursor(id), 0); }
// Measuring text needs the back end's fonts but no window, so this may be the call that first
// loads the toolkit. The same holds for the other functions here that use JIX_WS_CALL.
bool text_metrics(const FontSpec *font, const char *text, TextMetrics *metrics, int *width, int *height) {
  JIX_WS_CALL(text_metrics(font, text, metrics, width, height), false);
}
bool draw_text(std::uint32_t *pixels, int width, int height, int x, int y, const std::string &text,
               std::uint32_t rgb, const FontSpec *font) {
  JIX_WS_CALL(draw_text(pixels, width, height, x, y, text, rgb, font), false);
}
int style_metric(StyleMetric which) { JIX_WS_CALL(style_metric(which), 0); }
int drop_list_width(const FontSpec *font, const std::vector<std::string> &items, bool editable) {
  JIX_WS_CALL(drop_list_width(font, items, editable), 0);
}
bool default_font(FontSpec *spec) { JIX_WS_CALL(default_font(spec), false); }
std::uint32_t system_colour(SystemColour which) {
  Backend *b = backend();
  FpQuiet quiet;
  // Without a display the colours come from the headless back end, so callers get a usable colour
  // in any case and need no error path.
  return b ? b->system_colour(which) : headless_backend(false).system_colour(which);
}
bool message_box(const std::string &title, const std::string &text, BoxIcon icon, bool foreground) {
  if (!on_gui_thread()) return false;
  RaiseOnReturn raise;
  // Uses the macro that may create the back end, because a message can have to be shown before the
  // program has made any window.
  JIX_WS_CALL(message_box(title, text, icon, foreground), false);
}
bool ring_bell() { JIX_WS_ASK(ring_bell(), false); }
bool take_break_key() { JIX_WS_ASK(take_break_key(), false); }
CursorId cross_cursor() { JIX_WS_CALL(cross_cursor(), 0); }
void destroy_cursor(CursorId cursor) { JIX_WS_TELL(destroy_cursor(cursor)); }
CursorId set_class_cursor(const std::string &class_name, CursorId cursor) {
  JIX_WS_ASK(set_class_cursor(class_name, cursor), 0);
}
void set_busy_cursor(bool on) { JIX_WS_TELL(set_busy_cursor(on)); }
bool busy_cursor() { JIX_WS_ASK(busy_cursor(), false); }
void warp_pointer(WindowId window, int x, int y) { JIX_WS_TELL(warp_pointer(window, x, y)); }
bool pointer_position(WindowId window, int *x, int *y) { JIX_WS_ASK(pointer_position(window, x, y), false); }
unsigned buttons_and_keys_held() { JIX_WS_ASK(buttons_and_keys_held(), 0u); }
bool caps_lock_on() { JIX_WS_ASK(caps_lock_on(), false); }
void capture_mouse(WindowId window) { JIX_WS_TELL(capture_mouse(window)); }
void release_capture() { JIX_WS_TELL(release_capture()); }
bool screen_facts(ScreenFacts *facts, bool make_application) {
  // A request from another thread is reduced, not refused: the application object is not made
  // there, but the facts are still given, from the probe if need be.
  if (make_application && !on_gui_thread()) make_application = false;
  // Before the application object, the Qt back end answers with the display
  // probe's screen: no need to load the toolkit for that.
  if (active_system() == System::kQt && !make_application && !qt_application_made())
    return probe_screen_facts(facts);
  // Reached with a headless system, with an application object that exists or is to be made now,
  // or with no display, where the answer is false.
  JIX_WS_CALL(screen_facts(facts, make_application), false);
}
std::vector<Monitor> monitors(int *primary) {
  *primary = 0;
  // The index was zeroed first, so it is defined even when the list comes back empty; a caller has
  // to check the list before using it.
  if (!on_gui_thread()) return {};
  JIX_WS_CALL(monitors(primary), std::vector<Monitor>());
}
// A window of another program can exist before this layer has made anything, so the question
// cannot be answered false just because nothing is made yet.
bool foreign_window_valid(std::uint64_t id) { JIX_WS_CALL(foreign_window_valid(id), false); }
bool clipboard_set_image(const ImageView &image, const std::uint32_t *palette256) {
  JIX_WS_ASK(clipboard_set_image(image, palette256), false);
}

void post_message(WindowId window, const Message &message) {
  if (!on_gui_thread()) return;
  JIX_WS_DO(post_message(window, message));
}
WindowId parent_window(WindowId window) { JIX_WS_CALL(parent_window(window), kNoWindow); }
void set_window_cursor(WindowId window, CursorId cursor) { JIX_WS_DO(set_window_cursor(window, cursor)); }
bool clipboard_set_data(const std::vector<ClipboardItem> &items) {
  if (!on_gui_thread()) return false;
  // Works before the first window, as it may create the back end; clipboard_set_image() answers
  // false at that stage.
  JIX_WS_CALL(clipboard_set_data(items), false);
}
void *native_surface(WindowId window) { JIX_WS_CALL(native_surface(window), nullptr); }
std::uint64_t native_window_id(WindowId window) {
  if (!on_gui_thread()) return 0;
  JIX_WS_ASK(native_window_id(window), 0);
}

bool scroll_info(WindowId window, ScrollBar bar, ScrollInfo *info) {
  *info = ScrollInfo{};
  // The structure was reset above, so a false answer leaves default values in it, not those of an
  // earlier query.
  JIX_WS_ASK(scroll_info(window, bar, info), false);
}
void set_scroll_info(WindowId window, ScrollBar bar, const ScrollInfo &info) {
  JIX_WS_DO(set_scroll_info(window, bar, info));
}
void scroll_window(WindowId window, int dx, int dy) { JIX_WS_DO(scroll_window(window, dx, dy)); }
WindowId window_under_pointer() { JIX_WS_ASK(window_under_pointer(), kNoWindow); }
void set_focus(WindowId window) { JIX_WS_DO(set_focus(window)); }
WindowId focus_window() { JIX_WS_ASK(focus_window(), kNoWindow); }
std::vector<WindowId> top_level_windows() { JIX_WS_ASK(top_level_windows(), std::vector<WindowId>{}); }
WindowId active_window() { JIX_WS_ASK(active_window(), kNoWindow); }
bool help_window_build(WindowId window, const std::vector<std::string> &topics, int checked) {
  JIX_WS_ASK(help_window_build(window, topics, checked), false);
}
void help_window_check(WindowId window, int topic) { JIX_WS_DO(help_window_check(window, topic)); }
void help_window_set_list(WindowId window, const std::vector<std::string> &rows) {
  JIX_WS_DO(help_window_set_list(window, rows));
}
void help_window_set_text(WindowId window, const std::string &text, bool append) {
  JIX_WS_DO(help_window_set_text(window, text, append));
}
void help_window_place(WindowId window, Rect list, Rect text) { JIX_WS_DO(help_window_place(window, list, text)); }
bool tab_bar_build(WindowId window, int location) { JIX_WS_ASK(tab_bar_build(window, location), false); }
void tab_insert(WindowId window, int index, const std::string &text) { JIX_WS_DO(tab_insert(window, index, text)); }
void tab_remove(WindowId window, int index) { JIX_WS_DO(tab_remove(window, index)); }
bool tab_set_text(WindowId window, int index, const std::string &text) {
  JIX_WS_ASK(tab_set_text(window, index, text), false);
}
std::vector<std::string> tab_texts(WindowId window) { JIX_WS_ASK(tab_texts(window), std::vector<std::string>{}); }
void tab_set_current(WindowId window, int index) { JIX_WS_DO(tab_set_current(window, index)); }
int tab_current(WindowId window) { JIX_WS_ASK(tab_current(window), -1); }
Rect tab_page_area(WindowId window) { JIX_WS_ASK(tab_page_area(window), Rect{}); }
int tab_bar_extent(int location, const std::vector<std::string> &texts, const FontSpec *font) {
  JIX_WS_CALL(tab_bar_extent(location, texts, font), 0);
}
bool capture_window(WindowId window, std::vector<std::uint32_t> *pixels, int *width, int *height) {
  JIX_WS_ASK(capture_window(window, pixels, width, height), false);
}
bool print_dialog_build(WindowId window, const std::string &caption, const std::vector<std::string> &lines) {
  JIX_WS_ASK(print_dialog_build(window, caption, lines), false);
}
int popup_menu(WindowId owner, int x, int y, const std::vector<MenuItem> &items) {
  // The result 0 stands for a wrong thread as well as for a missing display.
  if (!on_gui_thread()) return 0;
  JIX_WS_CALL(popup_menu(owner, x, y, items), 0);
}
// The widget windows' states change only on the GUI thread; elsewhere the
// calls touch nothing.
void set_window_enabled(WindowId window, bool on) {
  if (!on_gui_thread()) return;
  RaiseOnReturn raise;  // kEnable's procedure may raise
  JIX_WS_TELL(set_window_enabled(window, on));
}
// A window is taken as enabled when there is no back end to ask; window_updates() has the same
// default.
bool window_enabled(WindowId window) { JIX_WS_ASK(window_enabled(window), true); }
void set_window_font(WindowId window, const FontSpec *font) {
  if (on_gui_thread()) JIX_WS_TELL(set_window_font(window, font));
}
bool window_font(WindowId window, FontSpec *font) { JIX_WS_ASK(window_font(window, font), false); }
void set_window_updates(WindowId window, bool on) {
  if (on_gui_thread()) JIX_WS_TELL(set_window_updates(window, on));
}
bool window_updates(WindowId window) { JIX_WS_ASK(window_updates(window), true); }
void set_tooltip(WindowId window, const std::string &text) {
  if (on_gui_thread()) JIX_WS_TELL(set_tooltip(window, text));
}
std::string tooltip(WindowId window) { JIX_WS_ASK(tooltip(window), std::string()); }
void set_menu_bar(WindowId window, const std::vector<MenuItem> &items) {
  if (on_gui_thread()) JIX_WS_TELL(set_menu_bar(window, items));
}
int menu_bar_height(WindowId window) { JIX_WS_ASK(menu_bar_height(window), 0); }
void make_control(WindowId window, const ControlSpec &spec) {
  if (on_gui_thread()) JIX_WS_TELL(make_control(window, spec));
}
void remove_control(WindowId window) {
  if (on_gui_thread()) JIX_WS_TELL(remove_control(window));
}
ControlKind control_kind(WindowId window) { JIX_WS_ASK(control_kind(window), ControlKind::kNone); }
void set_button_face(WindowId window, const ButtonFace &face) {
  if (on_gui_thread()) JIX_WS_TELL(set_button_face(window, face));
}
// The caller owns the grid. It is null off the GUI thread or when no back end has been made, so
// the result must be tested before use.
std::unique_ptr<Grid> make_grid(WindowId window, bool column_labels, bool row_labels) {
  if (!on_gui_thread()) return nullptr;
  JIX_WS_ASK(make_grid(window, column_labels, row_labels), nullptr);
}
TreeControl *tree_control(WindowId window, bool make) { JIX_WS_ASK(tree_control(window, make), nullptr); }
void set_control_checked(WindowId window, bool on) {
  if (on_gui_thread()) JIX_WS_TELL(set_control_checked(window, on));
}
bool control_checked(WindowId window) { JIX_WS_ASK(control_checked(window), false); }
std::string toolkit_name() { JIX_WS_CALL(toolkit_name(), std::string()); }
std::string toolkit_release() { JIX_WS_CALL(toolkit_release(), std::string()); }

namespace {

// The two ends of the wake pipe, -1 until wake_fd() has made it. They are atomic because wake()
// may run on one thread while another is creating the pipe.
std::atomic<int> g_wake_read{-1}, g_wake_write{-1};

}  // namespace

int wake_fd() {
  static std::once_flag made;
  // Tried once: if the pipe cannot be made, both ends stay -1, and later calls return -1 without
  // another attempt.
  std::call_once(made, [] {
    int fds[2];
    // Both ends are non-blocking, and both need it: a writer must not hang on a full pipe, and the
    // reading loop in take_wake() ends only because a read from the empty pipe fails at once.
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    g_wake_read.store(fds[0]);
    // Stored last, so that a thread which sees the write end can rely on the read end being there
    // too.
    g_wake_write.store(fds[1]);
  });
  return g_wake_read.load();
}

bool wake() {
  const int fd = g_wake_write.load();
  // No pipe means that nobody has asked for a descriptor to wait on. The pipe is not created here;
  // the false tells the caller that no wake was sent.
  if (fd < 0) return false;
  const char byte = 1;
  // A full pipe wakes the wait already.
  const ssize_t ignored = ::write(fd, &byte, 1);
  (void)ignored;
  return true;
}

bool take_wake() {
  const int fd = g_wake_read.load();
  if (fd < 0) return false;
  // Wakes are not counted. After three calls of wake() the first read takes all three bytes, the
  // next one finds the pipe empty, and the answer is a single true; another call then gives false.
  // Emptying it completely matters, as one byte left behind would end the next wait at once.
  bool any = false;
  char buffer[64];
  while (::read(fd, buffer, sizeof buffer) > 0) any = true;
  return any;
}


// ---- Control contents ----------------------------------------------------------

std::string control_text(WindowId window) { JIX_WS_ASK(control_text(window), std::string()); }
void set_control_text(WindowId window, const std::string &text) { JIX_WS_TELL(set_control_text(window, text)); }
bool text_selection(WindowId window, int *start, int *end) {
  *start = *end = 0;
  // Start and end were zeroed above, so a caller that ignores the result sees an empty selection
  // at the beginning of the text.
  JIX_WS_ASK(text_selection(window, start, end), false);
}
void set_text_selection(WindowId window, int start, int end) { JIX_WS_TELL(set_text_selection(window, start, end)); }
void replace_selection(WindowId window, const std::string &text) { JIX_WS_TELL(replace_selection(window, text)); }
std::vector<std::string> control_items(WindowId window) {
  JIX_WS_ASK(control_items(window), std::vector<std::string>());
}
void set_control_items(WindowId window, const std::vector<std::string> &items) {
  JIX_WS_TELL(set_control_items(window, items));
}
void set_current_item(WindowId window, int index) { JIX_WS_TELL(set_current_item(window, index)); }
// The default is -1 because 0 would name the first item.
int current_item(WindowId window) { JIX_WS_ASK(current_item(window), -1); }
int item_height(WindowId window, int index) { JIX_WS_ASK(item_height(window, index), 0); }
void set_dropdown_rows(WindowId window, int rows) { JIX_WS_TELL(set_dropdown_rows(window, rows)); }
void set_redraw(WindowId window, bool on) { JIX_WS_TELL(set_redraw(window, on)); }
void insert_item(WindowId window, int index, const std::string &text) {
  JIX_WS_TELL(insert_item(window, index, text));
}
void remove_item(WindowId window, int index) { JIX_WS_TELL(remove_item(window, index)); }
std::vector<int> selected_items(WindowId window) { JIX_WS_ASK(selected_items(window), std::vector<int>()); }
void set_item_selected(WindowId window, int index, bool on) { JIX_WS_TELL(set_item_selected(window, index, on)); }
int top_item(WindowId window) { JIX_WS_ASK(top_item(window), 0); }
void set_top_item(WindowId window, int index) { JIX_WS_TELL(set_top_item(window, index)); }
int item_area_height(WindowId window) { JIX_WS_ASK(item_area_height(window), 0); }
void set_dropdown_extent(WindowId window, int pixels) { JIX_WS_TELL(set_dropdown_extent(window, pixels)); }
void set_read_only(WindowId window, bool on) { JIX_WS_TELL(set_read_only(window, on)); }
bool read_only(WindowId window) { JIX_WS_ASK(read_only(window), false); }
int first_visible_line(WindowId window) { JIX_WS_ASK(first_visible_line(window), 0); }
void scroll_lines(WindowId window, int lines) { JIX_WS_TELL(scroll_lines(window, lines)); }


// ---- Common dialogs ---------------------------------------------------------------

bool message_dialog(const MessageDialog &dialog, std::string *answer) {
  if (!on_gui_thread()) return false;
  // A dialog runs an event loop of its own, in which window procedures are called; what they raise
  // is thrown here after the dialog has returned.
  RaiseOnReturn raise;
  JIX_WS_CALL(message_dialog(dialog, answer), false);
}
int file_dialog(const FileDialog &dialog, FileChoice *choice) {
  // The file and print dialogs answer -1 both off the GUI thread and without a back end;
  // message_dialog() answers false for these.
  if (!on_gui_thread()) return -1;
  RaiseOnReturn raise;
  JIX_WS_CALL(file_dialog(dialog, choice), -1);
}
int printer_setup_dialog(const PrinterSetupDialog &dialog, PrintSettings *chosen) {
  if (!on_gui_thread()) return -1;
  RaiseOnReturn raise;
  JIX_WS_CALL(printer_setup_dialog(dialog, chosen), -1);
}
int print_job_dialog(const PrintJobDialog &dialog) {
  if (!on_gui_thread()) return -1;
  RaiseOnReturn raise;
  JIX_WS_CALL(print_job_dialog(dialog), -1);
}

// ---- Drops from other programs -----------------------------------------------------

void watch_child_input(WindowId window) {
  if (on_gui_thread()) JIX_WS_TELL(watch_child_input(window));
}
// False as long as no back end has been made, so the handler has to be registered after its window
// is created.
bool set_drop_target(WindowId window, DropHandler handler) { JIX_WS_ASK(set_drop_target(window, handler), false); }
std::vector<ClipboardItem> drag_offer(WindowId window) { JIX_WS_ASK(drag_offer(window), {}); }

}  // namespace jix::winsys
