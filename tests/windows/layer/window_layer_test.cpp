// The native-window layer's child windows, enter and leave messages, posted
// messages, window cursors, clipboard forms and OpenGL surfaces, on the
// headless back end and on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/own_process.hpp"
#include "support/win_fixture.hpp"
#include "windows/headless/headless.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(LayerHeadless);
JIX_TEST_SUITE_IN_OWN_PROCESS(LayerQt);

using jixtest::count;
using jixtest::received;

// Appends a copy of the message to the list shared through received(), which the tests read back
// in order of arrival. Only kClose is answered with 1.
long record_proc(ws::WindowId, const ws::Message &m) {
  received().push_back(m);
  return m.kind == ws::MsgKind::kClose ? 1 : 0;
}

// Windows made here report to record_proc, so their messages land in received(). Fields of
// CreateParams that are not set below, the owner among them, keep their defaults. The result can
// be kNoWindow, as when the parent is already destroyed.
ws::WindowId make(int x, int y, int width, int height, ws::WindowId parent = ws::kNoWindow, bool opengl = false) {
  ws::CreateParams p;
  p.title = "layer";
  p.x = x;
  p.y = y;
  p.width = width;
  p.height = height;
  p.parent = parent;
  p.opengl = opengl;
  p.proc = record_proc;
  return ws::create_window(p);
}

std::vector<std::uint32_t> solid(int width, int height, std::uint32_t rgb) {
  // The product is taken in int before the cast, which is enough for the small pictures of these
  // tests.
  return std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), rgb);
}

void fill(ws::WindowId w, int width, int height, std::uint32_t rgb) {
  const std::vector<std::uint32_t> image = solid(width, height, rgb);
  // A row is width * 4 bytes at 32 bits a pixel, so 50 pixels take 200 bytes. The pixels belong to
  // a local vector, so present must be finished with them when it returns.
  ws::present(w, ws::ImageView{image.data(), width, height, width * 4L, 32}, ws::Rect{0, 0, width, height});
}

// The kinds of the messages received for window w, enter and leave only.
std::string crossings(ws::WindowId a, ws::WindowId b) {
  std::string s;
  for (const ws::Message &m : received()) {
    // A window that is neither a nor b is written as "?", so a crossing of some third window
    // spoils the comparison instead of being dropped.
    const char *who = m.window == a ? "a" : m.window == b ? "b" : "?";
    if (m.kind == ws::MsgKind::kMouseEnter) s += std::string("+") + who;
    if (m.kind == ws::MsgKind::kMouseLeave) s += std::string("-") + who;
  }
  return s;
}

// What window_owner answered with each kDestroy.
std::vector<void *> &owners_at_destroy() {
  // The list outlives a single run, so check_owners_at_destroy empties it before it makes its
  // windows.
  static std::vector<void *> owners;
  return owners;
}
long owner_proc(ws::WindowId window, const ws::Message &m) {
  // The owner is asked for inside the procedure, while the window is going. Asking after
  // destroy_window had returned would not show what the procedure sees.
  if (m.kind == ws::MsgKind::kDestroy) owners_at_destroy().push_back(ws::window_owner(window));
  return 1;
}
// A parent and its child, each with an owner, destroyed together: both
// procedures still find their owners with their last message.
void check_owners_at_destroy() {
  // Only the two distinct addresses matter as owners; the integers are never read.
  static int parent_owner, child_owner;
  owners_at_destroy().clear();
  ws::CreateParams p;
  p.width = p.height = 20;
  p.owner = &parent_owner;
  p.proc = owner_proc;
  const ws::WindowId parent = ws::create_window(p);
  ASSERT_NE(parent, ws::kNoWindow);
  // The same parameters serve for the child: size and procedure carry over, and only parent and
  // owner change.
  p.parent = parent;
  p.owner = &child_owner;
  ASSERT_NE(ws::create_window(p), ws::kNoWindow);
  // Only the parent is destroyed by hand; the child has to go with it. The comparison below fixes
  // the number of kDestroy messages at two, with the parent's first, and a null owner would fail
  // it.
  ws::destroy_window(parent);
  const std::vector<void *> want = {&parent_owner, &child_owner};
  EXPECT_EQ(owners_at_destroy(), want);
}

class LayerHeadless : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable has to be set before active_system is called, because the choice is made once
    // in a process. If something chose earlier, the test is skipped rather than run on the wrong
    // back end.
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    if (ws::active_system() != ws::System::kHeadless) GTEST_SKIP() << "another back end was chosen in this process";
    received().clear();
  }
};

class LayerQt : public ::testing::Test {
 protected:
  void SetUp() override {
    // A value inherited from the environment could choose another system, so the variable is
    // removed. Qt reads its platform name when the application is made, so that too is set
    // beforehand.
    unsetenv("JIX_WINDOW_SYSTEM");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
    received().clear();
  }
  // Pumps a fixed five rounds and ignores the results, so a round with nothing to do does not end
  // the wait early.
  static void settle() {
    for (int i = 0; i < 5; ++i) ws::pump_messages();
  }
};

}  // namespace

// ---- Headless --------------------------------------------------------------

TEST_F(LayerHeadless, AWindowGoingStillHasItsOwner) { check_owners_at_destroy(); }

TEST_F(LayerHeadless, AChildMovesAndClipsWithItsParentAndGoesAfterIt) {
  const ws::WindowId parent = make(100, 50, 40, 30);
  // A child's position counts from its parent's client area: 100 + 10 and 50 + 5 give the origin
  // 110, 55. After the parent moves to 200, 70, the same offsets give 210, 75.
  const ws::WindowId child = make(10, 5, 50, 10, parent);
  ASSERT_NE(child, ws::kNoWindow);
  EXPECT_EQ(ws::parent_window(child), parent);
  EXPECT_EQ(ws::parent_window(parent), ws::kNoWindow);
  int x = 0, y = 0;
  ASSERT_TRUE(ws::client_origin(child, &x, &y));
  EXPECT_EQ(x, 110);
  EXPECT_EQ(y, 55);
  ws::move_window(parent, 200, 70);
  ASSERT_TRUE(ws::client_origin(child, &x, &y));
  EXPECT_EQ(x, 210);
  EXPECT_EQ(y, 75);

  // The parent shows the child over its own picture, cut at its edge.
  fill(parent, 40, 30, 0x0000FF);
  // The child would reach column 59, but the parent ends at column 39, so 30 of its 50 columns
  // show.
  fill(child, 50, 10, 0xFF0000);
  std::vector<std::uint32_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(hl::presented_image(parent, &shown, &w, &h));
  ASSERT_EQ(w, 40);
  for (int py = 0; py < 30; ++py)
    for (int px = 0; px < 40; ++px) {
      // No right-hand bound is needed, as the loop ends at the parent's edge. The child covers
      // rows 5 to 14.
      const bool inside = px >= 10 && py >= 5 && py < 15;
      ASSERT_EQ(shown[static_cast<std::size_t>(py * 40 + px)], inside ? 0xFF0000u : 0x0000FFu) << px << "," << py;
    }
  // A hidden parent hides its child.
  EXPECT_TRUE(ws::is_visible(child));
  // The child is not hidden itself; is_visible has to take its parent into account.
  ws::hide_window(parent);
  EXPECT_FALSE(ws::is_visible(child));

  // Emptied so that entries 0 and 1 below are the two kDestroy messages.
  received().clear();
  ws::destroy_window(parent);
  EXPECT_FALSE(ws::window_exists(child));
  ASSERT_EQ(count(ws::MsgKind::kDestroy), 2);
  EXPECT_EQ(received()[0].window, parent);
  EXPECT_EQ(received()[1].window, child);
  // A child of no window is not made.
  EXPECT_EQ(make(0, 0, 5, 5, parent), ws::kNoWindow);
}

TEST_F(LayerHeadless, EnterAndLeaveAlternateAsThePointerMoves) {
  const ws::WindowId a = make(0, 0, 20, 20);
  const ws::WindowId b = make(40, 0, 20, 20);
  // Messages from making the windows are pumped out before the list is emptied, so they do not mix
  // with the crossings.
  ws::pump_messages();
  ws::pump_messages();
  received().clear();
  ws::Message move;
  move.kind = ws::MsgKind::kMouseMove;
  // The repeated moves within a and within b must add nothing. The first gives +a, the third -a+b
  // and the fifth -b+a.
  for (ws::WindowId w : {a, a, b, b, a}) hl::post(w, move);
  while (ws::pump_messages()) {
  }
  EXPECT_EQ(crossings(a, b), "+a-a+b-b+a");
  // The enter comes before the message that brought the pointer in.
  ASSERT_GE(received().size(), 2u);
  EXPECT_EQ(received()[0].kind, ws::MsgKind::kMouseEnter);
  EXPECT_EQ(received()[1].kind, ws::MsgKind::kMouseMove);
}

TEST_F(LayerHeadless, APostedTimerMessageArrivesOnce) {
  const ws::WindowId w = make(0, 0, 10, 10);
  // Drained until nothing is left, so that the two pumps below see the timer message alone: the
  // first delivers it and returns true, the second finds nothing.
  while (ws::pump_messages()) {
  }
  received().clear();
  ws::Message timer;
  timer.kind = ws::MsgKind::kTimer;
  ws::post_message(w, timer);
  EXPECT_TRUE(ws::pump_messages());
  EXPECT_FALSE(ws::pump_messages());
  ASSERT_EQ(count(ws::MsgKind::kTimer), 1);
  EXPECT_EQ(received()[0].window, w);
}

TEST_F(LayerHeadless, AWindowCursorOverridesTheClassCursor) {
  const ws::WindowId w = make(0, 0, 10, 10);
  const ws::CursorId cls = ws::standard_cursor(32512);
  const ws::CursorId own = ws::cross_cursor();
  // make names no class, yet its window is expected to show this class's cursor, so this is the
  // class a window gets by default.
  ws::set_class_cursor("JIXL1GraphicWindow", cls);
  hl::WindowFacts f;
  ASSERT_TRUE(hl::window_facts(w, &f));
  EXPECT_EQ(f.shown_cursor, cls);
  ws::set_window_cursor(w, own);
  ASSERT_TRUE(hl::window_facts(w, &f));
  EXPECT_EQ(f.shown_cursor, own);
  EXPECT_EQ(f.class_cursor, cls);
  // Zero takes the window's own cursor away, and the class cursor shows again.
  ws::set_window_cursor(w, 0);
  ASSERT_TRUE(hl::window_facts(w, &f));
  EXPECT_EQ(f.shown_cursor, cls);
  // A class cursor is not tied to one window, so it is taken back before other tests make theirs.
  ws::set_class_cursor("JIXL1GraphicWindow", 0);
}

TEST_F(LayerHeadless, ClipboardDataKeepsEveryFormAndNoSurface) {
  // The length 6 is given because the PNG bytes contain a zero, at which a string built from the
  // bare literal would end.
  const std::vector<ws::ClipboardItem> items = {
      {"image/png", std::string("\x89PNG\0x", 6)}, {"image/bmp", "BM..."}, {"text/plain", "%!PS"}};
  ASSERT_TRUE(ws::clipboard_set_data(items));
  const std::vector<ws::ClipboardItem> &kept = hl::clipboard_data();
  ASSERT_EQ(kept.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(kept[i].mime, items[i].mime);
    EXPECT_EQ(kept[i].bytes, items[i].bytes);
  }
  // The headless system makes an OpenGL window like another, but has no surface to hand out for
  // it.
  const ws::WindowId gl = make(0, 0, 10, 10, ws::kNoWindow, true);
  ASSERT_NE(gl, ws::kNoWindow);
  EXPECT_EQ(ws::native_surface(gl), nullptr);
}

// ---- Qt offscreen ------------------------------------------------------------

TEST_F(LayerQt, AWindowGoingStillHasItsOwner) {
  JIX_TEST_IN_OWN_PROCESS();
  check_owners_at_destroy();
}

TEST_F(LayerQt, AChildMovesAndClipsWithItsParentAndGoesAfterIt) {
  JIX_TEST_IN_OWN_PROCESS();
  const ws::WindowId parent = make(100, 50, 40, 30);
  const ws::WindowId child = make(10, 5, 50, 10, parent);
  ASSERT_NE(child, ws::kNoWindow);
  settle();
  EXPECT_EQ(ws::parent_window(child), parent);
  EXPECT_EQ(ws::qt_widget(child)->parentWidget(), ws::qt_widget(parent));
  int px = 0, py = 0, cx = 0, cy = 0;
  ASSERT_TRUE(ws::client_origin(parent, &px, &py));
  ASSERT_TRUE(ws::client_origin(child, &cx, &cy));
  // Only the distance between the origins is compared, so the test does not depend on where the
  // platform puts the parent.
  EXPECT_EQ(cx - px, 10);
  EXPECT_EQ(cy - py, 5);
  ws::move_window(parent, 300, 90);
  settle();
  ASSERT_TRUE(ws::client_origin(parent, &px, &py));
  ASSERT_TRUE(ws::client_origin(child, &cx, &cy));
  EXPECT_EQ(cx - px, 10);
  EXPECT_EQ(cy - py, 5);

  fill(parent, 40, 30, 0x0000FF);
  fill(child, 50, 10, 0xFF0000);
  // grab draws the widget together with its children. The conversion gives a known pixel layout,
  // whose top byte is masked off in the comparison.
  const QImage shown = ws::qt_widget(parent)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(40, 30));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 10 && y >= 5 && y < 15;
      ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFFu, inside ? 0xFF0000u : 0x0000FFu) << x << "," << y;
    }

  received().clear();
  ws::destroy_window(parent);
  settle();
  EXPECT_FALSE(ws::window_exists(child));
  ASSERT_EQ(count(ws::MsgKind::kDestroy), 2);
  EXPECT_EQ(received()[0].window, parent);
  EXPECT_EQ(received()[1].window, child);
}

TEST_F(LayerQt, EnterAndLeaveAlternateAsThePointerMoves) {
  JIX_TEST_IN_OWN_PROCESS();
  // Two children side by side in one frame: Qt tells each widget the
  // pointer came in or left as it crosses from one to the other.
  const ws::WindowId frame = make(0, 0, 100, 40);
  // The children cover columns 0 to 39 and 60 to 99 of the frame, leaving 40 to 59 to neither.
  const ws::WindowId a = make(0, 0, 40, 40, frame);
  const ws::WindowId b = make(60, 0, 40, 40, frame);
  settle();
  // The moves are sent to the frame's native window, and Qt finds the child under the pointer. The
  // handle exists only once the widget has a native window.
  QWindow *handle = ws::qt_widget(frame)->windowHandle();
  ASSERT_NE(handle, nullptr);
  // Starting in the gap, before the list is emptied, makes the first move to column 10 count as an
  // entry into a.
  QTest::mouseMove(handle, QPoint(50, 10));  // between the two
  settle();
  received().clear();
  for (int x : {10, 20, 70, 80, 10}) {
    QTest::mouseMove(handle, QPoint(x, 10));
    // Settling after each move lets one crossing be handled before the next begins.
    settle();
  }
  EXPECT_EQ(crossings(a, b), "+a-a+b-b+a");
}

TEST_F(LayerQt, APostedTimerMessageArrivesOnce) {
  JIX_TEST_IN_OWN_PROCESS();
  const ws::WindowId w = make(0, 0, 10, 10);
  settle();
  received().clear();
  ws::Message timer;
  timer.kind = ws::MsgKind::kTimer;
  ws::post_message(w, timer);
  settle();
  ASSERT_EQ(count(ws::MsgKind::kTimer), 1);
  // The last timer message is looked up by kind, so other messages in the list do not matter here.
  EXPECT_EQ(jixtest::last(ws::MsgKind::kTimer)->window, w);
}

TEST_F(LayerQt, AWindowCursorOverridesTheClassCursor) {
  JIX_TEST_IN_OWN_PROCESS();
  const ws::WindowId w = make(0, 0, 10, 10);
  settle();
  const ws::CursorId cls = ws::standard_cursor(32513);  // I-beam
  const ws::CursorId own = ws::cross_cursor();
  ws::set_class_cursor("JIXL1GraphicWindow", cls);
  // The shape is read without settling, so setting a cursor must reach the widget at once.
  EXPECT_EQ(ws::qt_widget(w)->cursor().shape(), Qt::IBeamCursor);
  ws::set_window_cursor(w, own);
  EXPECT_EQ(ws::qt_widget(w)->cursor().shape(), Qt::CrossCursor);
  // A class cursor set later does not replace the window's own.
  ws::set_class_cursor("JIXL1GraphicWindow", ws::standard_cursor(32516));
  EXPECT_EQ(ws::qt_widget(w)->cursor().shape(), Qt::CrossCursor);
  // Without its own cursor the window shows the class cursor set last, the up arrow and not the
  // I-beam: the change made meanwhile was remembered though not shown.
  ws::set_window_cursor(w, 0);
  EXPECT_EQ(ws::qt_widget(w)->cursor().shape(), Qt::UpArrowCursor);
  ws::set_class_cursor("JIXL1GraphicWindow", 0);
}

TEST_F(LayerQt, ClipboardDataOffersEveryFormAndMakesTheApplication) {
  JIX_TEST_IN_OWN_PROCESS();
  // This holds only while nothing in the process has made the application, which is why the test
  // cannot share one with tests that make windows. Setting the clipboard must then make it without
  // a window.
  EXPECT_FALSE(ws::application_exists());
  const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\r\n";
  const std::vector<ws::ClipboardItem> items = {{"image/bmp", std::string("BM\0\1", 4)},
                                                {"image/png", std::string("\x89PNG", 4)},
                                                {"text/plain", eps},
                                                {"application/postscript", eps}};
  ASSERT_TRUE(ws::clipboard_set_data(items));
  EXPECT_TRUE(ws::application_exists());
  const QMimeData *data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  for (const ws::ClipboardItem &item : items) {
    const QByteArray got = data->data(QString::fromStdString(item.mime));
    // Built with an explicit size, since the bitmap bytes contain a zero.
    EXPECT_EQ(std::string(got.constData(), static_cast<std::size_t>(got.size())), item.bytes) << item.mime;
  }
  // Qt's text form must give the text/plain item back with its carriage return and line feed
  // unchanged.
  EXPECT_EQ(data->text().toStdString(), eps);
}

TEST_F(LayerQt, AnOpenGLWindowHandsOutItsSurface) {
  JIX_TEST_IN_OWN_PROCESS();
  const ws::WindowId frame = make(0, 0, 60, 40);
  const ws::WindowId gl = make(0, 0, 60, 40, frame, true);
  const ws::WindowId plain = make(0, 0, 60, 40, frame);
  settle();
  // The layer hands the surface out as a void pointer. The cast is valid only if that pointer was
  // made from a QWindow pointer.
  auto *surface = static_cast<QWindow *>(ws::native_surface(gl));
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->surfaceType(), QSurface::OpenGLSurface);
  EXPECT_EQ(ws::native_surface(plain), nullptr);
  // The frame holds an OpenGL child but is no OpenGL window itself, so it has no surface to give.
  EXPECT_EQ(ws::native_surface(frame), nullptr);
  // The surface pointer is not used from here on, as its window goes with the frame.
  ws::destroy_window(frame);
  settle();
  EXPECT_FALSE(ws::window_exists(gl));
}

TEST_F(LayerQt, ADoubleClickReadsDownUpDoubleClickUp) {
  JIX_TEST_IN_OWN_PROCESS();
  const ws::WindowId w = make(0, 0, 40, 40);
  ws::show_window(w);
  settle();
  received().clear();
  // Fetched after the window is shown and settled, because a widget has no window handle before
  // its native window is made.
  QWindow *handle = ws::qt_widget(w)->windowHandle();
  QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
  QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
  settle();
  // Keeping just the button kinds leaves moves, crossings and paints out of the comparison. The
  // second press must read as kDoubleClick in place of another kButtonDown; an extra one would
  // fail the test.
  std::vector<ws::MsgKind> buttons;
  for (const ws::Message &m : received())
    if (m.kind == ws::MsgKind::kButtonDown || m.kind == ws::MsgKind::kButtonUp ||
        m.kind == ws::MsgKind::kDoubleClick)
      buttons.push_back(m.kind);
  EXPECT_EQ(buttons, (std::vector<ws::MsgKind>{ws::MsgKind::kButtonDown, ws::MsgKind::kButtonUp,
                                               ws::MsgKind::kDoubleClick, ws::MsgKind::kButtonUp}));
}
