// What users see on a screen with a window manager (a virtual X server of
// the test's own and openbox; skipped with the reason where either is
// missing): an animation drawn without pauses shows whole pictures, and a
// top-level base stays where it is whatever makes it lay itself out again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QColor>
#include <QPushButton>
#include <QTimer>
#include <QComboBox>
#include <QPalette>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "dgdevices/window/gr_win.hpp"
#include "export/jix_sysrtn.h"
#include "export/jix_variable.h"
#include "support/process_usage.hpp"
#include "support/stderr_capture.hpp"
#include "windows/propsheet/w_propsheet_fixture.hpp"
#include "widgets/wid_propsheet.hpp"
#include "support/own_process.hpp"
#include "support/xvfb_fixture.hpp"
#include "widgets/widgets.hpp"
#include "windows/layer/winsys.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_tree.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(XvfbScreen);

using jixtest::capture_command;

class XvfbScreen : public jixtest::XvfbStatementTest {
 protected:
  XvfbScreen() : XvfbStatementTest({"/usr/bin/xdotool", "/usr/bin/xwininfo", "/usr/bin/xprop"}) {}
};

// ---- An animation without pauses ---------------------------------------------------

// Grabs of a window taken by another client of the server while the
// program runs: the pixels (0xRRGGBB, top row first) and when the grab
// began and ended.
struct Grab {
  std::vector<uint32_t> pixels;
  double start = 0, end = 0;  // seconds of the wall clock, as JIX_TEST_CLOCK() gives them
};

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// JIX_TEST_CLOCK(): the wall clock in seconds, for the programs of these
// tests.
JIX_VPTR test_clock(int, JIX_VPTR *, char *) { return JIX_GettmpDouble(wall_seconds()); }
JIX_SYSFUN_DEF2 g_clock[] = {
    {reinterpret_cast<JIX_SYSRTN_GENERIC>(test_clock), const_cast<char *>("JIX_TEST_CLOCK"), 0, 0, 0, nullptr},
};

class Grabber {
 public:
  Grabber(const std::string &display, unsigned long window, int width, int height)
      : display_(display), window_(static_cast<xcb_window_t>(window)), width_(width), height_(height) {}
  ~Grabber() { stop(); }
  // Grabs at random moments, 40 to 110 ms apart, until stopped.
  void start(unsigned seed) {
    thread_ = std::thread([this, seed] {
      int screen = 0;
      xcb_connection_t *c = xcb_connect(display_.c_str(), &screen);
      if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
      }
      std::mt19937 random(seed);
      std::uniform_int_distribution<int> pause(40, 110);
      while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        Grab g;
        g.start = wall_seconds();
        xcb_get_image_reply_t *r =
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, 0, 0,
                                              static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), ~0u),
                                nullptr);
        g.end = wall_seconds();
        if (!r) continue;
        const auto *data = reinterpret_cast<const uint32_t *>(xcb_get_image_data(r));
        if (xcb_get_image_data_length(r) >= width_ * height_ * 4) {
          g.pixels.assign(data, data + static_cast<size_t>(width_) * static_cast<size_t>(height_));
          for (uint32_t &p : g.pixels) p &= 0xFFFFFFu;
          std::lock_guard lock(mutex_);
          grabs_.push_back(std::move(g));
        }
        free(r);
      }
      xcb_disconnect(c);
    });
  }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<Grab> grabs() {
    std::lock_guard lock(mutex_);
    return grabs_;
  }

 private:
  std::string display_;
  xcb_window_t window_;
  int width_, height_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Grab> grabs_;
};

// The device's own picture of window 0 (what TVRD reads), 0xRRGGBB.
std::vector<uint32_t> device_picture() {
  jix::win_flush_lines();
  const JIX_WIN_WINDOW *w = jix::win_window_lookup(0);
  const jix::RasterContext *dc = jix::win_record_context(w);
  return dc && dc->image() ? dc->image()->to_rgb32(&jix::win_state().palette) : std::vector<uint32_t>{};
}

// A 64-bit FNV-1a digest of a picture's pixels.
uint64_t fingerprint(const std::vector<uint32_t> &pixels) {
  uint64_t h = 14695981039346656037ull;
  for (const uint32_t p : pixels)
    for (int b = 0; b < 4; ++b) h = (h ^ ((p >> (8 * b)) & 0xFFu)) * 1099511628211ull;
  return h;
}

// Loops of frames drawn without WAIT for some seconds: a PLOT of a moving
// curve followed by 20 ms of other statements, PLOT alone, and ERASE with
// one line followed by 55 ms of work (and, for the long runs, PLOT and 5
// ms). Each frame is remembered by the times it was begun and done.
const char *const kAnimation = R"(
pro jix_frame, kind, it
  x = findgen(200) / 10
  case kind of
    2: begin
      erase
      plots, [20 + it, 380 - it], [40, 260], /device, color='00FFFF'x
    end
    else: plot, sin(x + it * 0.05), yrange=[-1, 1]
  endcase
end
pro jix_animate, kind, seconds, done, begun
  done = dblarr(100000)
  begun = done
  work = ([0.02, 0, 0.055, 0.005])[kind]
  start = jix_test_clock()
  it = 0L
  while jix_test_clock() - start lt seconds do begin
    begun[it] = jix_test_clock()
    jix_frame, kind, it
    done[it] = jix_test_clock()
    t0 = jix_test_clock()
    while jix_test_clock() - t0 lt work do k = 0
    it = it + 1
  endwhile
  done = done[0:it - 1]
  begun = begun[0:it - 1]
end
)";

TEST_F(XvfbScreen, AnAnimationWithoutPausesShowsWholeFramesOnly) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NE(JIX_SysRtnAdd(g_clock, 1, 1), 0);
  jixtest::compile_text_once(kAnimation);
  ASSERT_EQ(code_of("window, 0, xsize=400, ysize=300, title='JIXAnimation' & device, decomposed=1"), 0);
  const unsigned long id = window_named("JIXAnimation");
  ASSERT_NE(id, 0u);
  settle(200);
  struct Kind {
    int kind;
    const char *name;
  } kinds[] = {{0, "PLOT and 20 ms of statements"}, {1, "PLOT alone"}, {2, "ERASE, one line, 55 ms"}};
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.name);
    Grabber grabber(display_, id, 400, 300);
    grabber.start(static_cast<unsigned>(k.kind) + 17u);
    run(("jix_animate, " + std::to_string(k.kind) + ", 2.5, done, begun").c_str());
    grabber.stop();
    const auto times = [](const char *name) {
      std::vector<double> out;
      const std::string text = run(("print, " + std::string(name) + ", format='(F0.4)'").c_str());
      for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        out.push_back(std::stod(text.substr(at, end - at)));
        at = end == std::string::npos ? text.size() : end + 1;
      }
      return out;
    };
    const std::vector<double> done = times("done"), begun = times("begun");
    ASSERT_GE(done.size(), 20u);
    ASSERT_EQ(begun.size(), done.size());
    const int frames = static_cast<int>(done.size());
    const std::vector<Grab> grabs = grabber.grabs();
    ASSERT_GE(grabs.size(), 8u);
    // Each grab is matched with the frames begun before it ended, the
    // latest first (the device's picture of each drawn again once): a pass
    // right after a frame may show it before the program has read the
    // clock at its end. The pass after a frame shows it, and a pass falls
    // due every 50 ms: the frames matched are recent ones, but a loaded
    // machine may leave one on the screen for longer.
    std::unordered_map<int, uint64_t> pictures;
    const auto picture = [&](int i) {
      auto it = pictures.find(i);
      if (it != pictures.end()) return it->second;
      run(("jix_frame, " + std::to_string(k.kind) + ", " + std::to_string(i)).c_str());
      return pictures[i] = fingerprint(device_picture());
    };
    int whole = 0, taken = 0;
    std::vector<double> age;
    for (const Grab &g : grabs) {
      // The screen may still show the picture before the loop for a pass
      // or two of a loaded machine.
      if (g.start < done.front() + 0.5 || g.end > done.back()) continue;
      ++taken;
      const uint64_t seen = fingerprint(g.pixels);
      for (int i = frames - 1; i >= 0; --i) {
        if (begun[static_cast<size_t>(i)] > g.end || picture(i) != seen) continue;
        ++whole;
        age.push_back(std::max(0.0, g.end - done[static_cast<size_t>(i)]));
        break;
      }
    }
    ASSERT_GE(taken, 6);
    // A pass between a frame's ERASE and its line shows the erased window
    // for once: one grab in ten may meet it.
    const int allowed = k.kind == 2 ? taken / 10 : 0;
    EXPECT_GE(whole, taken - allowed) << whole << " of " << taken << " grabs show a whole frame";
    if (!age.empty()) {
      std::sort(age.begin(), age.end());
      EXPECT_LT(age[age.size() / 2], 0.3) << "the median grab shows a frame that old (s)";
    }
  }
}

// What an animation repeated for a long time costs stays flat: the
// process's resident memory and its processor time per frame, over two
// runs of some hundred frames each after one that warms up.
TEST_F(XvfbScreen, ALongAnimationKeepsMemoryAndTimePerFrameFlat) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NE(JIX_SysRtnAdd(g_clock, 1, 1), 0);
  jixtest::compile_text_once(kAnimation);
  ASSERT_EQ(code_of("window, 0, xsize=400, ysize=300 & device, decomposed=1"), 0);
  run("jix_animate, 3, 1.0, done");
  struct Run {
    long frames = 0, resident_kb = 0;
    double processor = 0;
  };
  const auto measure = [] {
    Run r;
    const double before = jixtest::processor_seconds(getpid());
    run("jix_animate, 3, 2.5, done");
    r.processor = jixtest::processor_seconds(getpid()) - before;
    r.frames = number("print, n_elements(done)");
    r.resident_kb = jixtest::resident_kb(getpid());
    return r;
  };
  const Run first = measure(), second = measure();
  ASSERT_GT(first.frames, 200);
  ASSERT_GT(second.frames, 200);
  if (jixtest::kResidentMemoryTells) {
    EXPECT_LT(second.resident_kb - first.resident_kb, 2048);
  }
  EXPECT_LT(second.processor / second.frames, 1.5 * first.processor / first.frames)
      << first.frames << " frames in " << first.processor << " s, then " << second.frames << " in "
      << second.processor << " s";
}

// ---- A top-level base under a window manager ----------------------------------------

TEST_F(XvfbScreen, ATopLevelBaseStaysWhereItIsAtEveryRelayout) {
  JIX_TEST_IN_OWN_PROCESS();
  if (!with_window_manager()) JIX_SKIP_FOR_MACHINE() << skip_reason_;
  run("tlb = widget_base(/column, title='JIXCreep', xoffset=200, yoffset=200, /tlb_size_events) & "
      "b = widget_button(tlb, value='Quit') & l = widget_label(tlb, value='x', /dynamic_resize) & "
      "d = widget_draw(tlb, xsize=200, ysize=120) & widget_control, tlb, /realize");
  const unsigned long id = framed_window("JIXCreep");
  ASSERT_NE(id, 0u) << not_framed("JIXCreep");
  const std::pair<long, long> at = client_place(id);
  // The window manager framed it: the client lies inside the frame placed
  // at the offsets.
  EXPECT_GT(at.first, 199);
  EXPECT_GT(at.second, 205);
  EXPECT_LT(at.second, 260);
  EXPECT_EQ(run("widget_control, tlb, tlb_get_offset=o & print, o"), "      200.000      200.000\n");
  struct Trigger {
    const char *name;
    std::function<void(int)> apply;
  };
  const Trigger triggers[] = {
      {"a /DYNAMIC_RESIZE label's SET_VALUE",
       [](int i) {
         run(("widget_control, l, set_value=strjoin(replicate('x', " + std::to_string(8 + 6 * i) + "))").c_str());
       }},
      {"a child's XSIZE", [](int i) { run(("widget_control, b, xsize=" + std::to_string(120 + 30 * i)).c_str()); }},
      {"a child added",
       [](int i) { run(("c" + std::to_string(i) + " = widget_button(tlb, value='added')").c_str()); }},
      {"a child destroyed", [](int i) { run(("widget_control, c" + std::to_string(i) + ", /destroy").c_str()); }},
      {"UPDATE=0, then UPDATE=1", [](int) { run("widget_control, tlb, update=0 & widget_control, tlb, update=1"); }},
      {"a size event whose handler resizes the drawing",
       [this, id](int i) {
         capture_command(x_command("xdotool windowsize " + std::to_string(id) + " " + std::to_string(330 + 20 * i) +
                                   " " + std::to_string(300 + 20 * i)));
         std::string got;
         for (int n = 0; n < 200 && got.find("WIDGET_BASE") == std::string::npos; ++n) {
           ws::pump_messages();
           got = run("ev = widget_event(tlb, /nowait) & print, tag_names(ev, /structure_name)");
           if (got.find("WIDGET_BASE") == std::string::npos)
             std::this_thread::sleep_for(std::chrono::milliseconds(10));
         }
         ASSERT_NE(got.find("WIDGET_BASE"), std::string::npos) << "no size event";
         run("widget_control, d, xsize=ev.x - 20, ysize=ev.y - 90");
       }},
  };
  for (const Trigger &t : triggers) {
    SCOPED_TRACE(t.name);
    for (int i = 0; i < 3; ++i) {
      const std::pair<long, long> before = client_place(id);
      t.apply(i);
      settle();
      EXPECT_EQ(client_place(id), before) << "after " << i + 1;
      EXPECT_EQ(client_place(id), at) << "after " << i + 1;
      EXPECT_EQ(run("widget_control, tlb, tlb_get_offset=o & print, o"), "      200.000      200.000\n");
    }
  }
  // Offsets set by the program place the frame.
  run("widget_control, tlb, tlb_set_xoffset=260");
  settle();
  EXPECT_EQ(client_place(id), std::make_pair(at.first + 60, at.second));
  EXPECT_EQ(run("widget_control, tlb, tlb_get_offset=o & print, o"), "      260.000      200.000\n");
}

// A base changed right after its realization is resized before the window
// manager has framed it: the frame still begins at the offsets, and
// the base goes on growing with its children.
TEST_F(XvfbScreen, ABaseChangedAsItIsRealizedIsFramedAtItsOffsets) {
  JIX_TEST_IN_OWN_PROCESS();
  if (!with_window_manager()) JIX_SKIP_FOR_MACHINE() << skip_reason_;
  const char *const changes[] = {"widget_control, l, set_value='a label much longer than before'",
                                 "widget_control, b, xsize=260", "c = widget_button(tlb, value='added')"};
  int n = 0;
  for (const char *change : changes) {
    SCOPED_TRACE(change);
    const std::string title = "JIXAtOnce" + std::to_string(n++);
    run(("tlb = widget_base(/column, title='" + title +
         "', xoffset=200, yoffset=200) & b = widget_button(tlb, value='Quit') & "
         "l = widget_label(tlb, value='x', /dynamic_resize) & widget_control, tlb, /realize & " +
         change + " & wait, 0.5 & widget_control, l, set_value=strjoin(replicate('x', 80)) & wait, 0.3")
            .c_str());
    const unsigned long id = framed_window(title);
    ASSERT_NE(id, 0u) << not_framed(title);
    const std::pair<long, long> at = client_place(id);
    EXPECT_GT(at.first, 200) << "the client lies inside a frame placed at 200, 200";
    EXPECT_GT(at.second, 205);
    EXPECT_EQ(run("widget_control, tlb, tlb_get_offset=o & print, o"), "      200.000      200.000\n");
    // The size the manager framed it at was not taken for the user's: the
    // base still grew with what it holds.
    const long width = xwininfo_field(id, "Width");
    EXPECT_EQ(run(("g = widget_info(l, /geometry) & print, g.scr_xsize lt " + std::to_string(width)).c_str()),
              "   1\n")
        << "a window " << width << " wide";
    run("widget_control, tlb, /destroy");
    settle(100);
  }
}

// A relayout repeated as a program does for hours (a label's text that
// changes the base's size): the base stays put, and memory and time per
// relayout stay flat.
TEST_F(XvfbScreen, RepeatedRelayoutsKeepTheBaseAndMemoryAndTimeFlat) {
  JIX_TEST_IN_OWN_PROCESS();
  if (!with_window_manager()) JIX_SKIP_FOR_MACHINE() << skip_reason_;
  run("tlb = widget_base(/column, title='JIXSoak', xoffset=150, yoffset=150) & "
      "l = widget_label(tlb, value='x', /dynamic_resize) & widget_control, tlb, /realize");
  const unsigned long id = framed_window("JIXSoak");
  ASSERT_NE(id, 0u) << not_framed("JIXSoak");
  const std::pair<long, long> at = client_place(id);
  const auto relayouts = [](int n) {
    for (int i = 0; i < n; ++i) {
      run(i % 2 ? "widget_control, l, set_value='a longer text'" : "widget_control, l, set_value='short'");
      jix::winsys::pump_messages();
    }
  };
  relayouts(50);
  settle(300);
  struct Half {
    double processor = 0;
    long resident_kb = 0;
  };
  const auto measure = [&relayouts] {
    Half h;
    const double before = jixtest::processor_seconds(getpid());
    relayouts(150);
    settle(200);
    h.processor = jixtest::processor_seconds(getpid()) - before;
    h.resident_kb = jixtest::resident_kb(getpid());
    return h;
  };
  const Half first = measure(), second = measure();
  EXPECT_EQ(client_place(id), at);
  EXPECT_EQ(run("widget_control, tlb, tlb_get_offset=o & print, o"), "      150.000      150.000\n");
  if (jixtest::kResidentMemoryTells) {
    EXPECT_LT(second.resident_kb - first.resident_kb, 1024);
  }
  EXPECT_LT(second.processor, 1.5 * first.processor + 0.05) << first.processor << " s, then " << second.processor;
}

// ---- A tree of multiple selection --------------------------------------------------

// The rows of tree t drawn with the selection colour, as the server shows
// them, and the nodes /TREE_SELECT names, each as its VALUE in tree order.
class TreeRows {
 public:
  TreeRows(QTreeWidget *view, std::string display) : view_(view), display_(std::move(display)) {}

  std::vector<std::string> drawn_selected() const {
    std::vector<std::string> out;
    QWidget *port = view_->viewport();
    const QPoint origin = port->mapToGlobal(QPoint(0, 0));
    int screen = 0;
    xcb_connection_t *c = xcb_connect(display_.c_str(), &screen);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      return out;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QColor active = view_->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = view_->palette().color(QPalette::Inactive, QPalette::Highlight);
    for (QTreeWidgetItemIterator it(view_); *it; ++it) {
      const QRect r = view_->visualItemRect(*it);
      if (!r.isValid()) continue;
      // A pixel of the row right of every label, on the row's background.
      const int x = origin.x() + port->width() - 6, y = origin.y() + r.center().y();
      xcb_get_image_reply_t *g =
          xcb_get_image_reply(c,
                              xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(x),
                                            static_cast<int16_t>(y), 1, 1, ~0u),
                              nullptr);
      if (!g) continue;
      const uint32_t p = *reinterpret_cast<const uint32_t *>(xcb_get_image_data(g)) & 0xFFFFFFu;
      free(g);
      // The style may shade the selection a little.
      if (near(p, active) || near(p, inactive)) out.push_back((*it)->text(0).toStdString());
    }
    xcb_disconnect(c);
    return out;
  }
  static bool near(uint32_t pixel, const QColor &c) {
    return std::abs(static_cast<int>((pixel >> 16) & 0xFF) - c.red()) < 16 &&
           std::abs(static_cast<int>((pixel >> 8) & 0xFF) - c.green()) < 16 &&
           std::abs(static_cast<int>(pixel & 0xFF) - c.blue()) < 16;
  }
  // The middle of a row's label on the screen.
  QPoint row(const std::string &text) const {
    for (QTreeWidgetItemIterator it(view_); *it; ++it)
      if ((*it)->text(0).toStdString() == text) {
        const QRect r = view_->visualItemRect(*it);
        return view_->viewport()->mapToGlobal(QPoint(r.left() + 12, r.center().y()));
      }
    ADD_FAILURE() << "no row " << text;
    return {};
  }

 private:
  QTreeWidget *view_;
  std::string display_;
};

// The VALUEs of the selected nodes, each between blanks; the events a base
// holds, taken.
const char *const kTreeHelpers = R"(
function jix_tree_names, tr
  s = widget_info(tr, /tree_select)
  out = ' '
  if s[0] eq -1 then return, out
  for i = 0, n_elements(s) - 1 do begin
    widget_control, s[i], get_value=v
    out = out + v + ' '
  endfor
  return, out
end
pro jix_drain, tlb
  repeat ev = widget_event(tlb, /nowait) until ev.id eq 0
end
)";

TEST_F(XvfbScreen, WhatATreeDrawsSelectedIsItsSelection) {
  JIX_TEST_IN_OWN_PROCESS();
  jixtest::compile_text_once(kTreeHelpers);
  // One tree whose nodes can be dragged, one whose nodes cannot.
  for (const char *draggable : {"1", "0"}) {
    SCOPED_TRACE(std::string("draggable=") + draggable);
    run(("tlb = widget_base(title='JIXTree" + std::string(draggable) +
         "', xoffset=100, yoffset=100) & "
         "tr = widget_tree(tlb, /multiple, scr_xsize=260, scr_ysize=260, draggable=" +
         draggable +
         ") & "
         "fa = widget_tree(tr, value='FA', /folder, /expanded) & a1 = widget_tree(fa, value='a1') & "
         "a2 = widget_tree(fa, value='a2') & fb = widget_tree(tr, value='FB', /folder, /expanded) & "
         "b1 = widget_tree(fb, value='b1') & widget_control, tlb, /realize")
            .c_str());
    ASSERT_NE(window_named(std::string("JIXTree") + draggable), 0u);
    settle(300);
    WIDGET_REC *tree = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, tr")));
    ASSERT_NE(tree, nullptr);
    QTreeWidget *view = ws::qt_tree_view(tree->top_window);
    ASSERT_NE(view, nullptr);
    const TreeRows rows(view, display_);
    const auto xy = [&rows](const std::string &text) {
      const QPoint p = rows.row(text);
      return std::to_string(p.x()) + " " + std::to_string(p.y());
    };
    const auto selection = [] {
      const std::string names = run("print, jix_tree_names(tr)");
      std::vector<std::string> sorted;
      for (const char *o : {"FA", "a1", "a2", "FB", "b1"})
        if (names.find(std::string(" ") + o + " ") != std::string::npos) sorted.push_back(o);
      return sorted;
    };
    struct Step {
      const char *name;
      std::string input;
      std::vector<std::string> selected;
    };
    const Step steps[] = {
        {"a click on a1", "mousemove " + xy("a1") + " click 1", {"a1"}},
        {"a press on a1 dragged to FB",
         "mousemove " + xy("a1") + " mousedown 1 mousemove " + xy("a2") + " sleep 0.1 mousemove " + xy("FB") +
             " sleep 0.1 mouseup 1",
         {"a1"}},
        {"a click on b1", "mousemove " + xy("b1") + " click 1", {"b1"}},
        {"a Ctrl-click on a2", "mousemove " + xy("a2") + " keydown ctrl click 1 keyup ctrl", {"a2", "b1"}},
        {"a press on FA dragged over a1 and a2",
         "mousemove " + xy("FA") + " mousedown 1 mousemove " + xy("a1") + " sleep 0.1 mousemove " + xy("a2") +
             " sleep 0.1 mouseup 1",
         {"FA"}},
    };
    for (const Step &step : steps) {
      SCOPED_TRACE(step.name);
      capture_command(x_command("xdotool " + step.input));
      settle(300);
      run("jix_drain, tlb");
      EXPECT_EQ(selection(), step.selected);
      EXPECT_EQ(rows.drawn_selected(), selection());
    }
    run("widget_control, tlb, /destroy");
  }
}

// ---- An editable combobox --------------------------------------------------------

// The events base b holds, one line each: the structure's name, then for a
// combobox its INDEX and STR.
const char *const kComboHelpers = R"(
function jix_events, b
  out = ''
  repeat begin
    ev = widget_event(b, /nowait)
    if ev.id eq 0 then break
    name = tag_names(ev, /structure_name)
    if name eq 'WIDGET_COMBOBOX' then out = out + name + ' ' + strtrim(ev.index, 2) + ' ' + ev.str + '|' $
    else out = out + name + '|'
  endrep until 0
  return, out
end
)";

TEST_F(XvfbScreen, AnEditableComboboxReportsTypedTextAndNothingForAListClosedUnchosen) {
  JIX_TEST_IN_OWN_PROCESS();
  jixtest::compile_text_once(kComboHelpers);
  run("tlb = widget_base(title='JIXCombo', xoffset=100, yoffset=100) & "
      "cb = widget_combobox(tlb, value=['red', 'green', 'blue'], /editable, scr_xsize=200) & "
      "widget_control, tlb, /realize");
  ASSERT_NE(window_named("JIXCombo"), 0u);
  settle(300);
  QComboBox *box = nullptr;
  for (QWidget *w : QApplication::allWidgets())
    if (auto *c = qobject_cast<QComboBox *>(w); c && c->isVisible()) box = c;
  ASSERT_NE(box, nullptr);
  const QPoint field = box->mapToGlobal(QPoint(20, box->height() / 2));
  const QPoint arrow = box->mapToGlobal(QPoint(box->width() - 8, box->height() / 2));
  const auto at = [](const QPoint &p) { return std::to_string(p.x()) + " " + std::to_string(p.y()); };
  const auto events = [this] {
    settle(300);
    return run("print, jix_events(tlb)");
  };
  // Typed text that is no item, then Return: the text, with INDEX -1.
  capture_command(x_command("xdotool mousemove " + at(field) + " click --repeat 3 1 type purple"));
  settle(200);
  capture_command(x_command("xdotool key Return"));
  EXPECT_EQ(events(), "WIDGET_COMBOBOX -1 purple|\n");
  // The list opened and closed with Escape: nothing chosen, nothing told.
  capture_command(x_command("xdotool mousemove " + at(arrow) + " click 1"));
  settle(300);
  capture_command(x_command("xdotool key Escape"));
  EXPECT_EQ(events(), "\n");
  EXPECT_EQ(run("print, widget_info(cb, /combobox_gettext)"), "purple\n");
  // An item chosen from the list is told.
  capture_command(x_command("xdotool mousemove " + at(arrow) + " click 1"));
  settle(300);
  capture_command(x_command("xdotool key Down Return"));
  const std::string chosen = events();
  EXPECT_NE(chosen.find("WIDGET_COMBOBOX "), std::string::npos) << chosen;
  EXPECT_EQ(chosen.find("WIDGET_COMBOBOX -1"), std::string::npos) << chosen;
}

// ---- A property sheet's colour chooser ---------------------------------------------

// The colour cell of a property sheet edited with the distribution's
// chooser under a window manager: OK gives one change, the chooser goes
// and does not come again, the sheet takes input again, and nothing of the
// toolkit's reaches the session's output.
TEST_F(XvfbScreen, AColourChooserOpensOnceAndSaysNothingOfTheToolkit) {
  JIX_TEST_IN_OWN_PROCESS();
  if (!with_window_manager()) JIX_SKIP_FOR_MACHINE() << skip_reason_;
  jixtest::compile_text_once(jixtest::kPropSheetEveryTypeClass);
  jixtest::compile_text_once(R"(
pro pcs_wait, b
  repeat begin
    ev = widget_event(b)
    name = tag_names(ev, /structure_name)
  endrep until name eq 'WIDGET_PROPSHEET_CHANGE'
  ev.component->setpropertybyidentifier, ev.identifier, $
    widget_info(ev.id, component=ev.component, property_value=ev.identifier)
  print, 'change ', ev.identifier, format='(a, a)'
end
)");
  jixtest::compile_text_once(jixtest::kPropSheetChangeDrain);
  ASSERT_TRUE(jixtest::compile_shipped_colour_chooser());
  jixtest::StderrCapture errors;
  ASSERT_EQ(
      code_of("a = obj_new('psf_every', 1) & b = widget_base(title='JIXSheetColour', xoffset=100, yoffset=100) & "
              "s = widget_propertysheet(b, value=a, scr_xsize=300, scr_ysize=330, /editable) & "
              "widget_control, b, /realize"),
      0);
  const unsigned long id = framed_window("JIXSheetColour");
  ASSERT_NE(id, 0u) << not_framed("JIXSheetColour");
  WIDGET_REC *sheet = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, s")));
  ASSERT_NE(sheet, nullptr);
  PROPERTY_INFO *colour = PropSheetCacheGetProperty(sheet->area.propsheet.components, 0, 4, 1);
  QWidget *editor = colour ? ws::qt_widget(static_cast<ws::WindowId>(colour->editor)) : nullptr;
  ASSERT_NE(editor, nullptr);
  const QPoint cell = editor->mapToGlobal(QPoint(editor->width() / 2, editor->height() / 2));
  // The editor's drop button lies at its right end.
  const QPoint button = editor->mapToGlobal(QPoint(editor->width() - 5, editor->height() / 2));
  const auto x = [this](const std::string &tail) { capture_command(x_command("xdotool " + tail)); };
  const auto chooser = [] {
    for (QWidget *t : QApplication::topLevelWidgets())
      if (t->isVisible() && t->windowTitle() == "Colour") return t;
    return static_cast<QWidget *>(nullptr);
  };
  // The chooser waits for its events inside the click's delivery: it is
  // answered from timers of that loop, OK the first time it shows, Cancel
  // any other time, until a while after the first answer.
  int shown = 0;
  bool answered = false;
  auto watch_until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::function<void()> look;
  look = [&] {
    QWidget *picker = chooser();
    if (picker && !picker->property("jix_seen").toBool()) {
      picker->setProperty("jix_seen", true);
      ++shown;
      const QString which = shown == 1 ? QStringLiteral("OK") : QStringLiteral("Cancel");
      for (QPushButton *b : picker->findChildren<QPushButton *>())
        if (b->text() == which)
          QTimer::singleShot(400, [&, b] {
            const QPoint at = b->mapToGlobal(QPoint(b->width() / 2, b->height() / 2));
            x("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
            answered = true;
          });
    }
    if (std::chrono::steady_clock::now() < watch_until) QTimer::singleShot(50, look);
  };
  // The program waits for the sheet's event as XMANAGER does; a click
  // makes the cell current, one on its drop button begins editing.
  QTimer::singleShot(
      300, [&x, cell] { x("mousemove " + std::to_string(cell.x()) + " " + std::to_string(cell.y()) + " click 1"); });
  QTimer::singleShot(1100, [&] {
    x("mousemove " + std::to_string(button.x()) + " " + std::to_string(button.y()) + " click 1");
    QTimer::singleShot(100, look);
  });
  std::string got = run("pcs_wait, b");
  watch_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  // A while for a second chooser to come, and to be seen.
  while (std::chrono::steady_clock::now() < watch_until) {
    settle(100);
    got += run("psf_changes, b");
  }
  EXPECT_TRUE(answered);
  EXPECT_EQ(shown, 1) << "the chooser came again";
  EXPECT_EQ(got, "change COLOUR\n");
  EXPECT_EQ(run("a->getproperty, colour=v & print, v"), " 128 128 128\n");
  // The sheet takes input again.
  EXPECT_TRUE(ws::window_enabled(sheet->top->top_window));
  if (QWidget *left = chooser()) left->close();
  const std::string said = errors.text();
  EXPECT_EQ(said.find("QSocketNotifier"), std::string::npos) << said;
  EXPECT_EQ(said.find("Multiple socket notifiers"), std::string::npos) << said;
}

}  // namespace
