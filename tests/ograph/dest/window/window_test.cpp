// Object-graphics windows on the headless window system: the frame and its
// drawing window, what a window shows after a draw and after an expose,
// the rendering context across resizes, the events of an interactive-tools
// window (through a recording queue), the clipboard copy, paints held back
// by the WIN device's pump, timers, and closing the frame.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ograph/dest/gdest.hpp"
#include "ograph/dest/gdest_read.hpp"
#include "ograph/dest/window/gr_win_og.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/dest/window/win_dev.hpp"
#include "ograph/dest/window/wmesa_dev.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "export/jix_unwind.hpp"
#include "host/timers.hpp"
#include "host/uicb.hpp"
#include "export/jix_services.h"
#include "windows/gui/win_msgloop.hpp"
#include "support/it_queue.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/headless/headless.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/layer/winsys.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Window);
JIX_TEST_SUITE_IN_OWN_PROCESS(RaisingDraw);
JIX_TEST_SUITE_IN_OWN_PROCESS(Window8);
JIX_TEST_SUITE_IN_OWN_PROCESS(WindowNoDisplay);
JIX_TEST_SUITE_IN_OWN_PROCESS(WindowDither);
JIX_TEST_SUITE_IN_OWN_PROCESS(WindowQueries);

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

// The records waiting in the queue of the window in w (the test's pump
// delivers window messages only, never queued events).
JIX_HVID it_window_id() {
  // Stays 0 when W is undefined, holds something other than an object reference, or is an array.
  // The flag test matters because value.hvid is the member to read for a scalar only.
  JIX_HVID id = 0;
  JIX_VPTR v = JIX_GetVarAddr("W");
  if (v && v->type == JIX_TYP_OBJREF && !(v->flags & JIX_VAR_ARRAY)) id = v->value.hvid;
  return id;
}
// Gives a fresh copy at each call, so a list taken before clear_recorded() stays usable
// afterwards, and two calls in one expression may not be taken for the same vector.
std::vector<JIX_IT_EVENT> recorded() { return jixtest::queued(it_window_id()); }
// Lets the core's timers run out for seconds without a wait of the
// language, which would deliver the window messages and the queued events.
// Lets the time pass, then runs the core's timers that have fired. With
// armed, a window's timer is known to be running: it is waited for (on a
// loaded machine a timer's thread may post well after its time).
void elapse(double seconds, bool armed = false) {
  // The sleep comes first in both modes. Pass armed only while a timer really runs: with none set,
  // the loop below finds nothing pending and goes on until its 30 second limit.
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (armed && JIX_AsyncTimerPending() == 0 && std::chrono::steady_clock::now() < deadline) {
    // Waits in slices of at most 20 ms on the timer's descriptor, so the pending count and the
    // deadline are looked at again even if the descriptor never becomes readable.
    pollfd p{JIX_AsyncTimerEvent(), POLLIN, 0};
    poll(&p, 1, 20);
  }
  // Runs the callbacks on the calling thread, which is why a window's timer does nothing visible
  // during the sleep. It is called after an expired deadline too; the test's own expectations then
  // report the event that did not come.
  JIX_AsyncTimerInvokeCallbacks();
}
void clear_recorded() { jixtest::clear_queue(it_window_id()); }

class Window : public jixtest::StatementTest {
 protected:
  // The variable has to be set before active_system() is asked, as the answer is fixed for the
  // process from then on. palette() is virtual, and SetUp runs after construction, so Window8 gets
  // its own answer here and with it the eight-bit display.
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", palette() ? "headless8" : "headless", 1);
    const ws::System wanted = palette() ? ws::System::kHeadless8 : ws::System::kHeadless;
    // The skip returns from SetUp before the base class has prepared the interpreter, which is why
    // TearDown asks IsSkipped() before it runs a statement.
    if (ws::active_system() != wanted) GTEST_SKIP() << "another back end was chosen in this process";
    StatementTest::SetUp();
    run(jixtest::it_library_path_statement().c_str());
  }
  void TearDown() override {
    if (!IsSkipped()) {
      // Frees the objects a test leaves behind, windows among them, so the next test in this
      // process starts without them.
      run("heap_free, /OBJ");
    }
  }
  virtual bool palette() const { return false; }

  // The window context of the window object in var.
  static JIX_WINDOW_CONTEXT *context(const std::string &var) {
    // Null when the variable holds no object. The cast is unchecked, so the object must be a
    // window and not, say, a buffer. Tests ask again after a resize or a draw instead of trusting
    // a field read earlier.
    JIX_HEAPVAR *obj = hv_of(var);
    if (!obj) return nullptr;
    return reinterpret_cast<JIX_WINDOW_CONTEXT *>(jix::srcdest_context(obj, jix::gr_srcdest_data(obj)));
  }
  static long cache_entries(const std::string &var) {
    // The variable must hold an object, as hv_of's result is passed on directly. A destination
    // without a cache counts as 0, the same as one with an empty cache, so a test can't tell the
    // two apart by this number.
    JIX_HEAPVAR *obj = hv_of(var);
    JIX_GR_CACHE *t = jix::srcdest_cache(obj, jix::gr_srcdest_data(obj));
    return t ? static_cast<long>(t->count) : 0;
  }
  static ws::WindowId drawing(const std::string &var) {
    JIX_WINDOW_CONTEXT *c = context(var);
    return c ? c->window : ws::kNoWindow;
  }
  // Pixels come as 0xRRGGBB with the top row first and no padding between rows: column x of row y
  // is at y * width + x. Both sizes start at 0 and are handed out only where the caller gave a
  // pointer.
  static std::vector<std::uint32_t> shown(ws::WindowId w, int *width = nullptr, int *height = nullptr) {
    std::vector<std::uint32_t> pixels;
    int wd = 0, ht = 0;
    hl::presented_image(w, &pixels, &wd, &ht);
    if (width) *width = wd;
    if (height) *height = ht;
    return pixels;
  }
  // Only queues the message; no handler has run until the test pumps. Fields not among the
  // parameters keep the defaults of ws::Message, so wheel, paint and key messages are built by
  // hand in the tests.
  static void post(ws::WindowId w, ws::MsgKind kind, int x = 0, int y = 0, int button = 0, unsigned state = 0) {
    ws::Message m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    m.button = button;
    m.key_state = state;
    hl::post(w, m);
  }
  // Repeats until a pass reports nothing delivered, so messages that a handler posts while it runs
  // are taken as well.
  static void pump() {
    while (ws::pump_messages()) {
    }
  }
  // An interactive-tools window of 40 x 30 in w that wants every event.
  void make_it_window() {
    // The statement must name the variable w, because it_window_id() looks for W and the recording
    // helpers read that window's queue.
    run("w = OBJ_NEW('JIXitWindow', DIMENSIONS=[40, 30])");
    JIX_WINDOW_CONTEXT *c = context("w");
    ASSERT_NE(c, nullptr);
    // Asks for the ten lowest event bits but the timer's, so no time-out can slip into the exact
    // event lists the tests compare. The pump and the clearing that follow take away what making
    // the window itself produced.
    JIX_WindowDSSetEventMask(&c->ds, 0x3ff & ~JIX_WINDOW_EVENT_TIMER, 0);
    pump();
    clear_recorded();
  }
  std::vector<int> kinds() const {
    std::vector<int> k;
    for (const JIX_IT_EVENT &e : recorded()) k.push_back(static_cast<int>(e.kind));
    return k;
  }
  // The events without the pointer's comings and goings.
  static std::vector<JIX_IT_EVENT> without_crossings() {
    std::vector<JIX_IT_EVENT> out;
    for (const JIX_IT_EVENT &e : recorded())
      if (e.kind != JIX_IT_EVENT_ENTER && e.kind != JIX_IT_EVENT_EXIT) out.push_back(e);
    return out;
  }
};

class Window8 : public Window {
  bool palette() const override { return true; }
};

// Title, position and visibility are facts of the frame, while the requested dimensions are those
// of the drawing window inside it. The titles with 32 and 33 presume that no other stand-alone
// window holds those numbers when the test starts.
TEST_F(Window, FrameHoldsTheDrawingWindowUnderTheDefaultTitle) {
  run("w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[40, 30], LOCATION=[15, 25])");
  const ws::WindowId draw = drawing("w");
  ASSERT_NE(draw, ws::kNoWindow);
  hl::WindowFacts child, frame;
  ASSERT_TRUE(hl::window_facts(draw, &child));
  ASSERT_NE(child.parent, ws::kNoWindow);
  ASSERT_TRUE(hl::window_facts(child.parent, &frame));
  EXPECT_EQ(frame.title, "JIX Object Window 32");
  EXPECT_EQ(frame.x, 15);
  EXPECT_EQ(frame.y, 25);
  EXPECT_EQ(child.width, 40);
  EXPECT_EQ(child.height, 30);
  EXPECT_TRUE(frame.visible);
  // The second stand-alone window takes the next number; a title given is
  // shown as it is, and an empty one brings the default back.
  run("w2 = OBJ_NEW('JIXgrWindow', DIMENSIONS=[10, 10])");
  ASSERT_TRUE(hl::window_facts(ws::parent_window(drawing("w2")), &frame));
  EXPECT_EQ(frame.title, "JIX Object Window 33");
  run("w2->SetProperty, TITLE='Mine'");
  ASSERT_TRUE(hl::window_facts(ws::parent_window(drawing("w2")), &frame));
  EXPECT_EQ(frame.title, "Mine");
  // Coming back to 33, not to a new number, shows that the window keeps its number while it
  // carries a title of its own.
  run("w2->SetProperty, TITLE=''");
  ASSERT_TRUE(hl::window_facts(ws::parent_window(drawing("w2")), &frame));
  EXPECT_EQ(frame.title, "JIX Object Window 33");
  // Without a cursor of its own the drawing window shows the cross-hair.
  ASSERT_TRUE(hl::window_facts(draw, &child));
  std::uint16_t image[16], mask[16];
  int hx = 0, hy = 0;
  std::string shape;
  ASSERT_TRUE(hl::cursor_rows(child.shown_cursor, image, mask, &hx, &hy, &shape));
  EXPECT_EQ(shape, "cross");
  // SIZE is the first name it begins: SIZE_NW.
  run("w->SetCurrentCursor, 'SIZE'");
  ASSERT_TRUE(hl::window_facts(draw, &child));
  ASSERT_TRUE(hl::cursor_rows(child.shown_cursor, image, mask, &hx, &hy, &shape));
  // Kept as the reference for the next check: after an empty name with /HIDE the shape must still
  // equal this one, so the keyword has no effect there either.
  const std::string size_nw = shape;
  EXPECT_NE(size_nw, "cross");
  // An empty name changes nothing; HIDE shows an empty cursor.
  run("w->SetCurrentCursor, '', /HIDE");
  ASSERT_TRUE(hl::window_facts(draw, &child));
  ASSERT_TRUE(hl::cursor_rows(child.shown_cursor, image, mask, &hx, &hy, &shape));
  EXPECT_EQ(shape, size_nw);
  run("w->SetCurrentCursor, /HIDE");
  ASSERT_TRUE(hl::window_facts(draw, &child));
  ASSERT_TRUE(hl::cursor_rows(child.shown_cursor, image, mask, &hx, &hy, &shape));
  // A mask row of 0 covers no pixel of the screen, so sixteen of them make the cursor invisible.
  for (int r = 0; r < 16; ++r) EXPECT_EQ(mask[r], 0) << r;
  // A cursor set while hidden stays hidden until SHOW. A registered
  // cursor, with its hot spot.
  run("REGISTER_CURSOR, 'target', [replicate(0, 8), replicate(-1, 8)], HOTSPOT=[3, 4]");
  run("w->SetCurrentCursor, 'target'");
  ASSERT_TRUE(hl::window_facts(draw, &child));
  ASSERT_TRUE(hl::cursor_rows(child.shown_cursor, image, mask, &hx, &hy, &shape));
  // Row 15 is one of the eight rows set to -1 in the registered image, so a 0 here can only come
  // from the hidden cursor and not from an empty part of the picture.
  EXPECT_EQ(mask[15], 0);
  // The 16 x 16 image sits in the middle of the 32 x 32 system cursor; its
  // hot spot row counts from the bottom.
  run("w->SetCurrentCursor, /SHOW");
  ASSERT_TRUE(hl::window_facts(draw, &child));
  std::vector<std::uint8_t> and_plane, xor_plane;
  int width = 0, height = 0;
  ASSERT_TRUE(hl::cursor_planes(child.shown_cursor, &and_plane, &xor_plane, &width, &height, &hx, &hy));
  ASSERT_EQ(width, 32);
  ASSERT_EQ(height, 32);
  // A row of 32 pixels takes 4 bytes, and the centred image starts at row 8, column 8. Byte 8 * 4
  // + 1 thus holds columns 8 to 15 of image row 0, and byte 23 * 4 + 1 those of image row 15. An
  // AND bit of 1 with XOR 0 keeps the screen, and 0 with 0 paints black.
  EXPECT_EQ(and_plane[8 * 4 + 1], 0xff);  // image row 0: transparent
  EXPECT_EQ(and_plane[23 * 4 + 1], 0);    // image row 15: black
  EXPECT_EQ(xor_plane[23 * 4 + 1], 0);
  EXPECT_EQ(hx, 11);
  EXPECT_EQ(hy, 19);
}

TEST_F(Window, ShowHideAndIconify) {
  run("w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[10, 10])");
  const ws::WindowId frame = ws::parent_window(drawing("w"));
  hl::WindowFacts f;
  struct Case {
    const char *statement;
    bool visible, iconic;
  };
  // The cases run in this order on one window, each from the state the one before left. An
  // iconified window still counts as visible, so the two facts are checked separately.
  const Case cases[] = {{"w->Show, 0", false, false},
                        {"w->Show, 1", true, false},
                        {"w->Iconify, 1", true, true},
                        {"w->Iconify, 0", true, false}};
  for (const Case &c : cases) {
    run(c.statement);
    ASSERT_TRUE(hl::window_facts(frame, &f));
    EXPECT_EQ(f.visible, c.visible) << c.statement;
    EXPECT_EQ(f.iconic, c.iconic) << c.statement;
  }
  // SHOW raises the window over another.
  run("w2 = OBJ_NEW('JIXgrWindow', DIMENSIONS=[10, 10])");
  hl::WindowFacts other;
  ASSERT_TRUE(hl::window_facts(ws::parent_window(drawing("w2")), &other));
  run("w->Show, 1");
  ASSERT_TRUE(hl::window_facts(frame, &f));
  // The second window was made later and so lies above the first; a higher stacking number means
  // nearer to the top.
  EXPECT_GT(f.stacking, other.stacking);
}

// What the host was told, by notice name.
std::vector<std::string> &notices() {
  static std::vector<std::string> n;
  return n;
}
// Stands in for the host's notice callback. It appends the string values alone, each after a bar;
// a null or a value of another type is left out, so the text shows just what the host could read
// as words.
JIX_MEMINT record_notice(const char *name, JIX_VARIABLE *value1, JIX_VARIABLE *value2) {
  std::string text = name;
  for (JIX_VARIABLE *v : {value1, value2})
    if (v && v->type == JIX_TYP_STRING) text += std::string("|") + JIX_VarGetString(v);
  notices().push_back(text);
  return 0;
}

TEST_F(Window, RegisterCursorTellsTheHostItsPicture) {
  notices().clear();
  JIX_UICB_TABLE &host = jix::uicb_table();
  const auto saved = host.JIXNotify;
  host.JIXNotify = record_notice;
  // Row 0 all image, row 1 masked out but for its first pixel, hot spot at
  // line 1, column 2.
  run("img = intarr(16) & img[0] = -1 & msk = replicate(-1, 16) & msk[1] = -32768 & "
      "REGISTER_CURSOR, 'noticed', img, MASK=msk, HOTSPOT=[1, 2]");
  // Put back before the first assertion: a failing ASSERT leaves the test at once and would keep
  // the recorder in a table the whole process shares.
  host.JIXNotify = saved;
  ASSERT_EQ(notices().size(), 1u);
  const std::string &n = notices()[0];
  // rfind with position 0 looks for the text at the very start only, so this is a prefix test. The
  // name arrives in upper case though it was registered in lower case.
  ASSERT_EQ(n.rfind("GrWindowDefineCursor|NOTICED|", 0), 0u) << n;
  const std::string picture = n.substr(std::string("GrWindowDefineCursor|NOTICED|").size());
  std::vector<std::string> lines;
  std::size_t at = 0;
  // Cuts the picture at its newlines. The last line has none after it, so it is added after the
  // loop; sixteen lines therefore contain fifteen newlines.
  for (std::size_t nl; (nl = picture.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(picture.substr(at, nl - at));
  lines.push_back(picture.substr(at));
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], std::string(16, '#'));
  // The mask word -32768 has just its leftmost bit set: column 0 is a masked pixel without image,
  // written as a dot, and the other columns are blank. The hot spot's dollar sign shows at column
  // 2 although the mask leaves that pixel out. Three characters and 13 blanks make the 16 columns.
  EXPECT_EQ(lines[1], ". $" + std::string(13, ' '));
  EXPECT_EQ(lines[2], std::string(16, '.'));
}

TEST_F(Window, AnotherThreadGetsNoWindowAndNoContext) {
  JIX_DS_TABLE *table = JIX_DSTableFind("MESA");
  ASSERT_NE(table, nullptr);
  JIX_DS_CONTEXT *ctx = table->CreateContext(0, MSG_RET, nullptr);
  ASSERT_NE(ctx, nullptr);
  // The context is made straight from the table here, so the test itself links it back to the
  // table before using it.
  ctx->table = table;
  const JIX_LONG rect[4] = {0, 0, 10, 10};
  JIX_ERRSTATE made{}, acquired{};
  // Starting at -1 tells a call that never ran from one that answered 0.
  int made_ok = -1, acquired_ok = -1;
  // MSG_SUPPRESS makes both calls report through their error state and return, so nothing is
  // raised on a thread that has no handler for it. The results are read only after join(), which
  // orders the thread's writes before them.
  std::thread other([&] {
    made_ok = table->CreateTarget(ctx, rect, 0, "x", nullptr, MSG_SUPPRESS, &made);
    acquired_ok = table->AcquireContext(ctx, MSG_SUPPRESS, &acquired);
  });
  other.join();
  EXPECT_EQ(made_ok, 0);
  EXPECT_EQ(made.global_code, -566);
  EXPECT_EQ(acquired_ok, 0);
  EXPECT_EQ(acquired.global_code, -825);
  // On the main thread the same context gets its window.
  EXPECT_EQ(table->CreateTarget(ctx, rect, 0, "x", nullptr, MSG_RET, nullptr), 1);
  // The target goes before the context that owns it. Making it here also proves that the refusal
  // on the other thread left the context usable.
  table->DestroyTarget(ctx, MSG_RET, nullptr);
  table->DestroyContext(ctx, MSG_RET, nullptr);
}

TEST_F(Window, DrawShowsThePictureAndAnExposeShowsTheLastFrameAgain) {
  run("w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[8, 6])");
  run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 2, 1], COLOR=[0, 0, 255])");
  run("m = OBJ_NEW('JIXgrModel') & v->Add, m");
  run("m->Add, OBJ_NEW('JIXgrPolygon', [0, 1, 1, 0], [0, 0, 1, 1], COLOR=[255, 0, 0])");
  run("w->Draw, v");
  const ws::WindowId draw = drawing("w");
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels = shown(draw, &width, &height);
  ASSERT_EQ(width, 8);
  ASSERT_EQ(height, 6);
  // Left half red, right half blue, top row first.
  EXPECT_EQ(pixels[0], 0xff0000u);
  EXPECT_EQ(pixels[7], 0x0000ffu);
  // The view is 2 units wide on 8 pixels, so the polygon from 0 to 1 covers columns 0 to 3. This
  // is the last red column in the bottom row, which shows that the polygon fills its full height
  // and width.
  EXPECT_EQ(pixels[5 * 8 + 3], 0xff0000u);
  const std::vector<std::uint32_t> frame = pixels;
  // Something else paints over it; the expose brings the frame back
  // without a new draw.
  const std::vector<std::uint32_t> black(8 * 6, 0);
  // Paints past the object, straight to the window, so the object's own record of its last frame
  // is untouched. The check after it makes sure the screen really changed; otherwise the expose
  // would prove nothing.
  ws::present(draw, ws::ImageView{black.data(), 8, 6, 8 * 4, 32}, ws::Rect{0, 0, 8, 6});
  ASSERT_EQ(shown(draw), black);
  ws::Message paint;
  paint.kind = ws::MsgKind::kPaint;
  paint.rect = {0, 0, 8, 6};
  hl::post(draw, paint);
  pump();
  EXPECT_EQ(shown(draw), frame);
}

TEST_F(Window, AResizeToAnotherSizeDropsTheRenderingContextAndTheCache) {
  run("w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[20, 10])");
  run("v = OBJ_NEW('JIXgrView', COLOR=[0, 200, 0])");
  // A text keeps its glyphs in the destination's cache.
  run("m = OBJ_NEW('JIXgrModel') & v->Add, m & m->Add, OBJ_NEW('JIXgrText', 'x')");
  run("w->Draw, v");
  JIX_WINDOW_CONTEXT *c = context("w");
  ASSERT_NE(c, nullptr);
  // Kept as an address only, to compare with later: a resize to the same 20 x 10 must leave this
  // very context, while one to 31 x 12 must leave none. It may not be followed after the second
  // resize.
  void *rc = c->rendering_context;
  ASSERT_NE(rc, nullptr);
  EXPECT_GT(cache_entries("w"), 0);
  const ws::WindowId frame = ws::parent_window(c->window);
  hl::user_resize(frame, 20, 10);
  pump();
  EXPECT_EQ(context("w")->rendering_context, rc);
  hl::user_resize(frame, 31, 12);
  pump();
  c = context("w");
  EXPECT_EQ(c->rendering_context, nullptr);
  EXPECT_EQ(cache_entries("w"), 0);
  EXPECT_EQ(run("w->GetProperty, DIMENSIONS=d & print, d, format='(2I4)'"), "  31  12\n");
  // The next draw makes a context of the new size: a row of 31 pixels is
  // padded to 32.
  run("w->Draw, v");
  c = context("w");
  ASSERT_NE(c->rendering_context, nullptr);
  // The context's rows are 32 pixels long, but the presented image is packed at its width of 31.
  // That is why the last pixel below is at 11 * 31 + 30 and not at 11 * 32 + 30.
  EXPECT_EQ(static_cast<JIX_WMESA_CONTEXT *>(c->rendering_context)->row_length, 32);
  int width = 0, height = 0;
  const std::vector<std::uint32_t> pixels = shown(c->window, &width, &height);
  ASSERT_EQ(width, 31);
  EXPECT_EQ(pixels[30], 0x00c800u);
  EXPECT_EQ(pixels[11 * 31 + 30], 0x00c800u);
}

TEST_F(Window, ABufferDrawnBetweenTwoWindowDrawsDoesNotTakeTheWindowsContext) {
  run("w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[6, 4])");
  run("b = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[6, 4])");
  run("w->Draw, OBJ_NEW('JIXgrView', COLOR=[255, 0, 0])");
  run("b->Draw, OBJ_NEW('JIXgrView', COLOR=[0, 255, 0])");
  // The buffer's draw in between has made its own context the current one, so this draw has to
  // select the window's again. Were it not selected, blue would land in the buffer, and the last
  // check would not find green there.
  run("w->Draw, OBJ_NEW('JIXgrView', COLOR=[0, 0, 255])");
  EXPECT_EQ(shown(drawing("w"))[0], 0x0000ffu);
  EXPECT_EQ(run("im = b->Read() & im->GetProperty, DATA=d & print, d[*, 0, 0]"), "   0 255   0\n");
}

TEST_F(Window, ClosingTheFrameDestroysTheObject) {
  run("w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[10, 10])");
  const ws::WindowId frame = ws::parent_window(drawing("w"));
  // The request goes to the frame, as a close box belongs to it and not to the drawing window.
  // Nothing happens until the pump delivers it; then both the object and the frame are gone.
  post(frame, ws::MsgKind::kClose);
  pump();
  EXPECT_EQ(run("print, OBJ_VALID(w)"), "   0\n");
  hl::WindowFacts facts;
  EXPECT_FALSE(hl::window_facts(frame, &facts));
}

TEST_F(Window, MouseEventsCountYFromTheBottom) {
  make_it_window();
  const ws::WindowId draw = drawing("w");
  const JIX_HVID id = id_of("w");
  post(draw, ws::MsgKind::kMouseMove, 3, 0);
  post(draw, ws::MsgKind::kButtonDown, 3, 29, 1, ws::kStateLeft);
  post(draw, ws::MsgKind::kButtonUp, 3, 29, 1);
  post(draw, ws::MsgKind::kDoubleClick, 3, 29, 1);
  post(draw, ws::MsgKind::kButtonUp, 3, 29, 1);
  // Beyond the bottom (a captured drag) clamps to 0.
  post(draw, ws::MsgKind::kButtonDown, 50, 40, 4, ws::kStateRight);
  post(draw, ws::MsgKind::kButtonUp, 50, 40, 4);
  pump();
  const std::vector<int> want = {JIX_IT_EVENT_ENTER,     JIX_IT_EVENT_MOUSEMOTION, JIX_IT_EVENT_MOUSEDOWN,
                                 JIX_IT_EVENT_MOUSEUP,   JIX_IT_EVENT_MOUSEDOWN,   JIX_IT_EVENT_MOUSEUP,
                                 JIX_IT_EVENT_MOUSEDOWN, JIX_IT_EVENT_MOUSEUP};
  // No enter message was posted: the first pointer move brings the enter event before its own. A
  // double click arrives as another press, told apart by its click count, and is followed by a
  // release like any press.
  ASSERT_EQ(kinds(), want);
  const auto &e = recorded();
  for (const JIX_IT_EVENT &ev : e) EXPECT_EQ(ev.object, id);
  // With 30 rows a window row r becomes 29 - r, so row 0 gives 29 and row 29 gives 0. Row 40 would
  // give -11 and is held at 0, while column 50 of a 40 pixel wide window is passed on as it is.
  EXPECT_EQ(e[1].u.motion.y, 29);
  EXPECT_EQ(e[2].u.mouse_down.y, 0);
  EXPECT_EQ(e[2].u.mouse_down.buttons, 1);
  EXPECT_EQ(e[2].u.mouse_down.clicks, 1);
  // A double click counts from the bottom row as the press before it does.
  EXPECT_EQ(e[4].u.mouse_down.y, 0);
  EXPECT_EQ(e[4].u.mouse_down.clicks, 2);
  EXPECT_EQ(e[6].u.mouse_down.x, 50);
  EXPECT_EQ(e[6].u.mouse_down.y, 0);
  EXPECT_EQ(e[6].u.mouse_down.buttons, 4);
  EXPECT_EQ(e[7].u.mouse_up.buttons, 4);
}

TEST_F(Window, ModifiersOfMouseEvents) {
  make_it_window();
  const ws::WindowId draw = drawing("w");
  struct Case {
    unsigned state;
    bool caps;
    unsigned held;
    int bits;
  };
  // Shift counts 1, Control 2, Caps Lock 4 and Alt 8, and the last case adds all four to 15. Shift
  // and Control travel in the message's state, but Caps Lock and Alt are asked of the window
  // system.
  const Case cases[] = {{0, false, 0, 0},
                        {ws::kStateShift, false, 0, 1},
                        {ws::kStateControl, false, 0, 2},
                        {0, true, 0, 4},
                        {0, false, ws::kStateAlt, 8},
                        {ws::kStateShift | ws::kStateControl, true, ws::kStateAlt, 15}};
  for (const Case &k : cases) {
    clear_recorded();
    // Set before the pump and left alone until it returns, because these two are read while the
    // press is handled and not when it is posted.
    hl::set_caps_lock(k.caps);
    hl::set_held(k.held);
    post(draw, ws::MsgKind::kButtonDown, 5, 5, 1, k.state | ws::kStateLeft);
    post(draw, ws::MsgKind::kButtonUp, 5, 5, 1);
    pump();
    ASSERT_GE(recorded().size(), 1u);
    const std::vector<JIX_IT_EVENT> all = recorded();
    // Counted from the end, since the first round also records the pointer's entry before the
    // press. The last record is the release, the one before it the press.
    const JIX_IT_EVENT &down = all[all.size() - 2];
    ASSERT_EQ(down.kind, JIX_IT_EVENT_MOUSEDOWN);
    EXPECT_EQ(down.u.mouse_down.modifiers, k.bits) << k.state << " " << k.caps << " " << k.held;
  }
  // The keyboard state belongs to the window system and outlives the window, so it is cleared for
  // the tests that follow.
  hl::set_caps_lock(false);
  hl::set_held(0);
}

TEST_F(Window, EnterAndExitAlternateAndTheFrameForwardsNoDoubleClick) {
  make_it_window();
  const ws::WindowId draw = drawing("w");
  const ws::WindowId frame = ws::parent_window(draw);
  post(draw, ws::MsgKind::kMouseEnter);
  post(draw, ws::MsgKind::kMouseEnter);
  post(draw, ws::MsgKind::kMouseLeave);
  post(draw, ws::MsgKind::kMouseLeave);
  post(draw, ws::MsgKind::kMouseEnter);
  pump();
  // Five messages give three events: an enter while the pointer is already inside and a leave
  // while it is outside are dropped.
  const std::vector<int> want = {JIX_IT_EVENT_ENTER, JIX_IT_EVENT_EXIT, JIX_IT_EVENT_ENTER};
  EXPECT_EQ(kinds(), want);
  clear_recorded();
  // A button press reaching the frame belongs to the drawing window; a
  // double click does not. (The pointer's move to the frame and back gives
  // an exit and an enter.)
  post(frame, ws::MsgKind::kDoubleClick, 2, 2, 1);
  pump();
  EXPECT_TRUE(without_crossings().empty());
  post(frame, ws::MsgKind::kButtonDown, 2, 2, 1);
  pump();
  const std::vector<JIX_IT_EVENT> e = without_crossings();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, JIX_IT_EVENT_MOUSEDOWN);
  // The queue was last cleared before the double click, so this list covers both messages to the
  // frame, and it shows the enter coming before the press.
  const std::vector<int> crossings = {JIX_IT_EVENT_EXIT, JIX_IT_EVENT_ENTER, JIX_IT_EVENT_MOUSEDOWN};
  EXPECT_EQ(kinds(), crossings);
}

TEST_F(Window, WheelKeysExposeAndResizeOfAnInteractiveWindow) {
  make_it_window();
  const ws::WindowId draw = drawing("w");
  ws::Message wheel;
  wheel.kind = ws::MsgKind::kWheel;
  wheel.x = 4;
  wheel.y = 9;
  wheel.wheel = -240;
  hl::post(draw, wheel);
  ws::Message key;
  key.kind = ws::MsgKind::kKeyDown;
  key.vkey = 'A';
  key.text = "a";
  hl::post(draw, key);
  key.kind = ws::MsgKind::kKeyUp;
  hl::post(draw, key);
  ws::Message paint;
  paint.kind = ws::MsgKind::kPaint;
  paint.rect = {2, 3, 10, 5};
  hl::post(draw, paint);
  pump();
  // Resized only after the first pump, so the four events posted above keep their places 0 to 3
  // and the resize falls behind them.
  hl::user_resize(ws::parent_window(draw), 50, 35);
  pump();
  const std::vector<JIX_IT_EVENT> e = without_crossings();
  ASSERT_GE(e.size(), 5u);
  EXPECT_EQ(e[0].kind, JIX_IT_EVENT_WHEEL);
  // Row 9 from the top of 30 is row 20 from the bottom. A notch is 120 units, so -240 gives -2,
  // the sign being kept.
  EXPECT_EQ(e[0].u.wheel.y, 20);
  EXPECT_EQ(e[0].u.wheel.delta, -2);
  EXPECT_EQ(e[1].kind, JIX_IT_EVENT_KEYBOARD);
  EXPECT_EQ(e[1].u.keyboard.is_ascii, 1);
  // The character comes from the message's text and not from its key code, which would have given
  // a capital A.
  EXPECT_EQ(e[1].u.keyboard.character, 'a');
  EXPECT_EQ(e[1].u.keyboard.press, 1);
  EXPECT_EQ(e[2].kind, JIX_IT_EVENT_KEYBOARD);
  EXPECT_EQ(e[2].u.keyboard.release, 1);
  // The exposed rectangle with its bottom row counted from the bottom.
  EXPECT_EQ(e[3].kind, JIX_IT_EVENT_EXPOSE);
  EXPECT_EQ(e[3].u.expose.x, 2);
  // Rows 3 to 7 are exposed. The lowest, row 7, is 30 - 1 - 7 = 22 from the bottom, which is the
  // height less the sum of top and height, 3 + 5.
  EXPECT_EQ(e[3].u.expose.y, 30 - 8);
  EXPECT_EQ(e[3].u.expose.width, 10);
  EXPECT_EQ(e[3].u.expose.height, 5);
  bool resized = false;
  // Searched for instead of expected at one place, because a resize may bring other events, such
  // as an expose, with it. Every resize event found must already carry the new size.
  for (std::size_t i = 4; i < e.size(); ++i)
    if (e[i].kind == JIX_IT_EVENT_RESIZE) {
      resized = true;
      EXPECT_EQ(e[i].u.resize.width, 50);
      EXPECT_EQ(e[i].u.resize.height, 35);
    }
  EXPECT_TRUE(resized);
}

TEST_F(Window, ControlCCopiesTheWindowToTheClipboardAndNotToTheHost) {
  run("w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[5, 3])");
  run("w->Draw, OBJ_NEW('JIXgrView', COLOR=[10, 20, 30])");
  const ws::WindowId draw = drawing("w");
  ws::Message key;
  key.kind = ws::MsgKind::kKeyDown;
  // Control-C comes as two messages, the key itself and then the character with code 3, so both
  // are posted as a real keyboard would give them.
  key.vkey = 'C';
  key.key_state = ws::kStateControl;
  hl::post(draw, key);
  key.kind = ws::MsgKind::kChar;
  key.ch = 3;
  hl::post(draw, key);
  pump();
  const std::vector<ws::ClipboardItem> &items = hl::clipboard_data();
  const ws::ClipboardItem *bmp = nullptr;
  bool png = false;
  for (const ws::ClipboardItem &i : items) {
    if (i.mime == "image/bmp") bmp = &i;
    // The letters PNG stand at bytes 1 to 3 of a PNG file's signature, behind its first byte.
    if (i.mime == "image/png") png = i.bytes.compare(1, 3, "PNG") == 0;
  }
  ASSERT_NE(bmp, nullptr);
  EXPECT_TRUE(png);
  // 24-bit rows of 5 pixels padded to 16 bytes, bottom row first: blue,
  // green, red.
  const std::string &b = bmp->bytes;
  // A file header of 14 bytes, an information header of 40, and three rows. Five pixels take 15
  // bytes, filled up to 16, so the pixels start at byte 54 and the whole has 102 bytes.
  ASSERT_EQ(b.size(), 14u + 40u + 16u * 3u);
  EXPECT_EQ(b.substr(0, 2), "BM");
  for (int row = 0; row < 3; ++row)
    for (int x = 0; x < 5; ++x) {
      const std::size_t at = 54 + static_cast<std::size_t>(row) * 16 + static_cast<std::size_t>(x) * 3;
      EXPECT_EQ(static_cast<unsigned char>(b[at]), 30);
      EXPECT_EQ(static_cast<unsigned char>(b[at + 1]), 20);
      EXPECT_EQ(static_cast<unsigned char>(b[at + 2]), 10);
    }
}

TEST_F(Window, ThePumpOfTheWinDeviceHoldsBackObjectGraphicsPaints) {
  run("w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[4, 4])");
  run("w->Draw, OBJ_NEW('JIXgrView', COLOR=[0, 255, 0])");
  const ws::WindowId draw = drawing("w");
  // Delivers what the draw left waiting, so that the paint posted below is the one the later count
  // of queued messages sees.
  pump();
  const std::vector<std::uint32_t> black(16, 0);
  ws::present(draw, ws::ImageView{black.data(), 4, 4, 4 * 4, 32}, ws::Rect{0, 0, 4, 4});
  ws::Message paint;
  paint.kind = ws::MsgKind::kPaint;
  paint.rect = {0, 0, 4, 4};
  hl::post(draw, paint);
  // Held back: nothing shown, but the paint is still due.
  EXPECT_NE(JIX_WinPumpMessages(), 0);
  EXPECT_EQ(shown(draw), black);
  EXPECT_GE(hl::queued_messages(), 1);
  // The next ordinary pass delivers it.
  pump();
  EXPECT_EQ(shown(draw)[0], 0x00ff00u);
}

TEST_F(Window, TimersPostOneTimerEventWhileNoneWaits) {
  make_it_window();
  JIX_WINDOW_CONTEXT *c = context("w");
  // An interval of 0 is raised to the smallest one, 5 ms. It is set before the timer bit, so the
  // timer starts with this interval when the mask turns it on.
  JIX_WindowDSSetTimerInterval(&c->ds, 0.0f);
  EXPECT_FLOAT_EQ(c->timer_interval, 0.005f);
  JIX_WindowDSSetEventMask(&c->ds, JIX_WINDOW_EVENT_TIMER, 0);
  // Two time-outs before the messages are delivered give one event.
  elapse(0.02, true);
  // No pump stands between the two waits. The first time-out has already posted its message, and
  // the second finds it still waiting and adds none.
  elapse(0.02, true);
  pump();
  int timers = 0;
  for (int k : kinds()) timers += k == JIX_IT_EVENT_TIMER;
  EXPECT_EQ(timers, 1);
  // Each delivered timer message lets the next come.
  clear_recorded();
  // Each round lets one message come and delivers it. If delivery did not allow the next one to be
  // posted, the check after the loop would find the list empty.
  for (int i = 0; i < 3; ++i) {
    elapse(0.02, true);
    pump();
    clear_recorded();
  }
  elapse(0.02, true);
  pump();
  EXPECT_EQ(kinds(), std::vector<int>{JIX_IT_EVENT_TIMER});
  // Clearing the bit stops them.
  clear_recorded();
  JIX_WindowDSSetEventMask(&context("w")->ds, 0, JIX_WINDOW_EVENT_TIMER);
  // Called without armed, since no timer should be running now. Waiting for one would use up the
  // whole 30 seconds. 30 ms is six intervals, enough for a timer that had not stopped to show
  // itself.
  elapse(0.03);
  pump();
  EXPECT_TRUE(recorded().empty());
}

TEST_F(Window, WindowsDestroyedWhileTheirTimersRun) {
  for (int round = 0; round < 20; ++round) {
    make_it_window();
    JIX_WINDOW_CONTEXT *c = context("w");
    JIX_WindowDSSetTimerInterval(&c->ds, 0.005f);
    JIX_WindowDSSetEventMask(&c->ds, JIX_WINDOW_EVENT_TIMER, 0);
    elapse(0.007);
    // Even rounds destroy the window while its timer message may still be queued, odd rounds after
    // it has been delivered. The wait of 7 ms is just longer than the 5 ms interval, so the timer
    // has usually fired by then.
    if (round % 2) pump();
    run("OBJ_DESTROY, w");
    elapse(0.007);
    pump();
  }
  // A message left over here would belong to a destroyed window, so destroying one has to take its
  // messages out of the queue.
  EXPECT_EQ(hl::queued_messages(), 0);
}

// The host's handler of typed characters, which refuses them.
int g_characters = 0;
// Counts first, because JIX_Message does not return with MSG_LONGJMP: the error unwinds as a
// jix::MessageUnwind through the window's handler and the pump to whoever called the pump.
void refusing_input(unsigned, JIX_MEMINT, JIX_MEMINT) {
  ++g_characters;
  JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "character");
}

TEST_F(Window, AnErrorInAHandlerReachesTheCallerAndTheWindowGoesOn) {
  run("w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[4, 4])");
  run("w->Draw, OBJ_NEW('JIXgrView', COLOR=[0, 0, 200])");
  const ws::WindowId draw = drawing("w");
  pump();
  JIX_UICB_TABLE &host = jix::uicb_table();
  const auto saved = host.SendInputMessage;
  host.SendInputMessage = refusing_input;
  g_characters = 0;
  ws::Message ch;
  ch.kind = ws::MsgKind::kChar;
  ch.ch = 'q';
  // The first round goes through the layer's pump, the second through the core's message loop, and
  // both must hand the error on. The second also shows that an error which cut off one delivery
  // does not block the next.
  for (int round = 0; round < 2; ++round) {
    hl::post(draw, ch);
    bool raised = false;
    try {
      if (round == 0)
        pump();
      else
        JIX_Win32MessageLoop(1);
    } catch (const jix::MessageUnwind &) {
      raised = true;
    }
    EXPECT_TRUE(raised) << round;
  }
  EXPECT_EQ(g_characters, 2);
  host.SendInputMessage = saved;
  // The window still answers.
  const std::vector<std::uint32_t> black(16, 0);
  ws::present(draw, ws::ImageView{black.data(), 4, 4, 4 * 4, 32}, ws::Rect{0, 0, 4, 4});
  ws::Message paint;
  paint.kind = ws::MsgKind::kPaint;
  paint.rect = {0, 0, 4, 4};
  hl::post(draw, paint);
  pump();
  EXPECT_EQ(shown(draw)[0], 0x0000c8u);
}

// Adds nothing to Window; the separate suite name lets these tests run in a process of their own,
// and with them the class they compile.
class RaisingDraw : public Window {};

// A model whose draw method raises an error in place of drawing. As it inherits JIXgrModel it can
// be added to a view like any model, and the error strikes in the middle of a draw.
const char kRaisingModel[] =
    "pro raiser::draw, dest, view\n"
    "  message, 'the model refuses'\n"
    "end\n"
    "pro raiser__define\n"
    "  s = {raiser, inherits JIXgrModel}\n"
    "end\n";

TEST_F(RaisingDraw, CopyingIntoABufferGivesTheWindowsTreeBackWhenTheDrawRaises) {
  jixtest::compile_text_once(kRaisingModel);
  run("w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[6, 4])");
  run("v = OBJ_NEW('JIXgrView', COLOR=[1, 2, 3]) & v->Add, OBJ_NEW('JIXgrModel')");
  run("w->SetProperty, GRAPHICS_TREE=v");
  run("w->Draw");
  const JIX_LONG rect[4] = {0, 0, 6, 4};
  // A picture that draws.
  std::string dib = JIX_igWindowCopyToBuffer(hv_of("w"), nullptr, rect);
  // A header of 40 bytes without a file header, then four rows. Six pixels of 3 bytes are 18,
  // filled up to 20, which makes 120 in all.
  EXPECT_EQ(dib.size(), 40u + 4u * 20u);
  // Added only after a copy has succeeded, so the failure below can come from nothing but this
  // model.
  run("v->Add, OBJ_NEW('raiser')");
  bool raised = false;
  try {
    dib = JIX_igWindowCopyToBuffer(hv_of("w"), nullptr, rect);
  } catch (const jix::MessageUnwind &) {
    raised = true;
  }
  EXPECT_TRUE(raised);
  // The window's picture is whole.
  EXPECT_EQ(run("print, OBJ_VALID(v), N_ELEMENTS(v->Get(/ALL))"), "   1           2\n");
  // The copy works with the window's tree for a while, so the window must hold the same view again
  // even though the draw was left by an error. The view's two children are the empty model and the
  // raising one.
  EXPECT_EQ(run("w->GetProperty, GRAPHICS_TREE=t & print, t eq v"), "   1\n");
}

TEST_F(Window8, APaletteDisplayShowsTheDitherCube) {
  run("w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[7, 5])");
  run("w->Draw, OBJ_NEW('JIXgrView', COLOR=[255, 0, 51])");
  const ws::WindowId draw = drawing("w");
  std::vector<std::uint8_t> indices;
  int width = 0, height = 0;
  ASSERT_TRUE(hl::presented_indices(draw, &indices, &width, &height));
  ASSERT_EQ(width, 7);
  // 255 is level 5, 0 level 0, and 51 exactly level 1: every pixel the
  // same cube entry, red + 6 green + 36 blue.
  for (std::uint8_t i : indices) EXPECT_EQ(i, 5 + 0 * 6 + 1 * 36);
  const std::vector<std::uint32_t> pixels = shown(draw);
  EXPECT_EQ(pixels[0], 0xff0033u);
}

TEST_F(Window8, DitheredIndicesAreThoseOfTheOrderedDither) {
  // A picture of many colours: a polygon shaded between its corners.
  run("w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[37, 21])");
  run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 1, 1]) & m = OBJ_NEW('JIXgrModel') & v->Add, m");
  run("m->Add, OBJ_NEW('JIXgrPolygon', [0, 1, 1, 0], [0, 0, 1, 1], SHADING=1, "
      "VERT_COLORS=[[255, 0, 10], [0, 255, 90], [30, 60, 255], [200, 200, 200]])");
  run("w->Draw, v");
  std::vector<std::uint8_t> indices;
  int width = 0, height = 0;
  ASSERT_TRUE(hl::presented_indices(drawing("w"), &indices, &width, &height));
  ASSERT_EQ(width, 37);
  ASSERT_EQ(height, 21);
  // The window's own pixels (bottom row first) against a dither computed
  // here from the rule.
  const std::string dir = ::testing::TempDir();
  // The process number keeps these names apart from those of other test processes that share the
  // directory.
  const std::string rgb = dir + "/jix_dither_rgb_" + std::to_string(::getpid()) + ".raw";
  const std::string idx = dir + "/jix_dither_idx_" + std::to_string(::getpid()) + ".raw";
  // Writes the window's own colours as three bytes a pixel, bottom row first. The indices saved
  // next have the top row first, so the script turns those over before it compares.
  run(("im = w->Read() & im->GetProperty, DATA=d & openw, u, '" + rgb + "', /get_lun & writeu, u, d & free_lun, u")
          .c_str());
  {
    FILE *f = std::fopen(idx.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(indices.data(), 1, indices.size(), f);
    std::fclose(f);
  }
  // The levels are 51 apart. A component of 60 is level 1 with remainder 9, and rises to level 2
  // where the threshold is below 9. The index is red + 6 * (green + 6 * blue). The script also
  // demands more than 20 different indices, since a nearly flat picture could agree without
  // testing the dither.
  const std::string program =
      "import numpy as np, sys\n"
      "w, h, n = 37, 21, 6\n"
      "rgb = np.fromfile('" +
      rgb +
      "', dtype=np.uint8).reshape(h, w, 3)\n"
      "shown = np.fromfile('" +
      idx +
      "', dtype=np.uint8).reshape(h, w)[::-1]\n"
      "step = 255 / (n - 1)\n"
      "M = np.array([[0, 14, 3, 13], [11, 5, 8, 6], [12, 2, 15, 1], [7, 9, 4, 10]], float)\n"
      "d = (step - 1) / 16\n"
      "T = np.array([[np.trunc(0.5 + (M[x % 4, y % 4] + M[(x // 4) % 4, (y // 4) % 4] / 16) * d) "
      "for y in range(16)] for x in range(16)])\n"
      "v = rgb.astype(float)\n"
      "level = np.trunc(v / step)\n"
      "rem = v - np.trunc(step * level)\n"
      "ys, xs = np.mgrid[0:h, 0:w]\n"
      "t = T[xs % 16, ys % 16][..., None]\n"
      "L = level + (t < rem)\n"
      "want = (L[..., 0] + n * (L[..., 1] + n * L[..., 2])).astype(np.uint8)\n"
      "print(np.count_nonzero(want != shown), 'of', w * h, 'differ;', len(np.unique(shown)), 'indices')\n"
      "sys.exit(0 if np.array_equal(want, shown) and len(np.unique(shown)) > 20 else 1)\n";
  const std::string py = dir + "/jix_dither_" + std::to_string(::getpid()) + ".py";
  {
    FILE *f = std::fopen(py.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(program.c_str(), f);
    std::fclose(f);
  }
  // Needs python3 with numpy. The script's exit status is 0 only when every pixel agrees. EXPECT
  // is used so that the three files are removed after a mismatch too.
  EXPECT_EQ(std::system(("/usr/bin/python3 " + py).c_str()), 0);
  std::remove(rgb.c_str());
  std::remove(idx.c_str());
  std::remove(py.c_str());
}

}  // namespace

// Without any display: no window, no application object, and a
// clipboard copy places nothing.
class WindowNoDisplay : public jixtest::StatementTest {
 protected:
  // All four variables have to go before active_system() is first asked, since any one left set
  // could lead to a back end being chosen.
  void SetUp() override {
    unsetenv("JIX_WINDOW_SYSTEM");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    if (ws::active_system() != ws::System::kNone) GTEST_SKIP() << "another back end was chosen in this process";
    StatementTest::SetUp();
  }
};

TEST_F(WindowNoDisplay, AWindowFailsAndNothingIsMade) {
  // The same code that a thread other than the main one gets when it asks for a window.
  EXPECT_EQ(code_of("w = OBJ_NEW('JIXgrWindow')"), -566);
  // A buffer draws into memory, so it must work where a window can't be made.
  EXPECT_EQ(run("b = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[2, 2]) & b->Draw, OBJ_NEW('JIXgrView') & print, 'drawn'"),
            "drawn\n");
  const unsigned char pixels[4] = {1, 2, 3, 255};
  const double resolution[2] = {26.4, 26.4};
  // A single pixel is enough: the call has to return without a display, and the check after it
  // shows that it made no application object on the way.
  JIX_WinExportImage(pixels, 1, 1, 0, nullptr, 0, resolution, nullptr, 0, 0);
  EXPECT_FALSE(ws::application_exists());
}

TEST(WindowDither, TablesOfSixLevels) {
  JIX_WMESA_DITHER_TABLES t{};
  JIX_WMesaMakeDitherTables(&t, 6);
  EXPECT_EQ(t.levels, 6);
  EXPECT_EQ(t.colors, 216);
  EXPECT_EQ(t.level[255], 5);
  // 255 is exactly 5 * 51, so nothing remains. A level rises only where the threshold is below the
  // remainder, and no threshold is below 0, so the highest level can't go past 5 and out of the
  // cube.
  EXPECT_EQ(t.remainder[255], 0);
  EXPECT_EQ(t.level[0], 0);
  EXPECT_EQ(t.remainder[0], 0);
  EXPECT_EQ(t.level[51], 1);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) {
      EXPECT_GE(t.threshold[x][y], 0);
      // Remainders run from 0 to 50, one less than the step of 51, and the thresholds stay within
      // the same range.
      EXPECT_LE(t.threshold[x][y], 50);
    }
  // Entry 215 is 5 + 6 * 5 + 36 * 5, the white corner of the cube. Entry 1 is a single step of
  // red, 51.
  EXPECT_EQ(t.red[215], 255);
  EXPECT_EQ(t.blue[215], 255);
  EXPECT_EQ(t.red[1], 51);
}

TEST(WindowQueries, ContiguousPixelRuns) {
  struct Case {
    std::vector<JIX_ULONG> table;
    std::vector<JIX_LONG> runs;
  };
  // The expected numbers give the longer run the lower number: 5, 6, 7 is run 0, 20, 21 is run 1
  // and the lone 3 is run 2. In 9, 1, 2 the pair is run 0 although 9 stands first. Values that
  // occur twice share one run.
  const Case cases[] = {
      {{5, 6, 7, 20, 21, 3}, {0, 0, 0, 1, 1, 2}}, {{5, 6, 5, 6}, {0, 0, 0, 0}}, {{9, 1, 2}, {1, 0, 0}}, {{4}, {0}}};
  for (const Case &c : cases) {
    // Filled with -1, which is no run's number, so an entry the function did not write shows up in
    // the comparison.
    std::vector<JIX_LONG> out(c.table.size(), -1);
    jix::contiguous_runs(c.table.data(), static_cast<int>(c.table.size()), out.data());
    EXPECT_EQ(out, c.runs);
  }
}

TEST(WindowQueries, FontPatterns) {
  // Blanks at the end of the name are cut, but a name of blanks alone keeps one. A null style
  // becomes an asterisk, while an empty style is taken as given and leaves nothing after the
  // colon.
  EXPECT_EQ(jix::font_pattern("Name   ", nullptr), "Name:*");
  EXPECT_EQ(jix::font_pattern("Name", ""), "Name:");
  EXPECT_EQ(jix::font_pattern("Name", "bold"), "Name:bold");
  EXPECT_EQ(jix::font_pattern(" ", nullptr), " :*");
}

TEST_F(Window8, TheFirst216EntriesOfThePaletteAreTheColourCube) {
  // Every cube colour once, as an image pixel for pixel on the window:
  // colours exactly on the cube's levels dither to their own entry.
  run("w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[36, 6])");
  // Pixel i gets the colour of cube entry i: red changes fastest, green every 6 entries and blue
  // every 36. Each window row therefore holds one blue level.
  run("i = BINDGEN(216) & d = BYTARR(3, 36, 6) & d[0, *, *] = (i mod 6) * 51B & "
      "d[1, *, *] = ((i / 6) mod 6) * 51B & d[2, *, *] = (i / 36) * 51B");
  run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 36, 6]) & m = OBJ_NEW('JIXgrModel') & v->Add, m");
  run("m->Add, OBJ_NEW('JIXgrImage', d, INTERLEAVE=0) & w->Draw, v");
  const ws::WindowId draw = drawing("w");
  std::vector<std::uint8_t> indices;
  int width = 0, height = 0;
  ASSERT_TRUE(hl::presented_indices(draw, &indices, &width, &height));
  ASSERT_EQ(width, 36);
  ASSERT_EQ(height, 6);
  const std::vector<std::uint32_t> pixels = shown(draw);
  ASSERT_EQ(pixels.size(), 216u);
  std::vector<bool> seen(216, false);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 36; ++x) {
      // The image's first row is the window's bottom row.
      const int n = (5 - y) * 36 + x;
      // The indices come with the top row first. The pixel at x = 7 in the bottom row, y = 5, is
      // entry 7: red level 1, green level 1, blue 0, which must show as 0x333300.
      const std::uint8_t index = indices[y * 36 + x];
      EXPECT_EQ(index, n) << x << ", " << y;
      const std::uint32_t r = 51u * (n % 6), g = 51u * (n / 6 % 6), b = 51u * (n / 36);
      EXPECT_EQ(pixels[y * 36 + x], r << 16 | g << 8 | b) << "entry " << n;
      // An index can be as high as 255 while seen has 216 places, so a wrong index is reported by
      // the check above and not stored.
      if (index < 216) seen[index] = true;
    }
  for (int n = 0; n < 216; ++n) EXPECT_TRUE(seen[n]) << "entry " << n << " never shown";
}
