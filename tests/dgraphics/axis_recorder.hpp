// A recording device for the axis tests: 1000 x 1000 units with 10 x 20
// characters, its draw slot recording each line and its text slot each
// label; and a fixture that makes it current with plain axis settings over
// the window [0.1, 0.9] x [0.2, 0.8] (x 0 .. 10, y 0 .. 100).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dgraphics/graphics.hpp"
#include "support/device.hpp"
#include "support/statements.hpp"

namespace axistest {


struct Line {
  int x0, y0, x1, y1;
  JIX_LONG style;
};
struct Text {
  int x, y;
  int orientation;
  float alignment;
  std::string s;
};

inline std::vector<Line> &lines() {
  static std::vector<Line> v;
  return v;
}
inline std::vector<Text> &texts() {
  static std::vector<Text> v;
  return v;
}

constexpr int kSize = 1000;
constexpr int kXChar = 10, kYChar = 20;
constexpr int kCharWidth = 10;  // device units per character of the text slot

inline JIX_DEVICE make_recorder() {
  JIX_DEVICE d{};
  static char name[] = "AXISREC";
  d.name = JIX_STRING{7, 0, name};
  d.x_size = d.x_vsize = kSize;
  d.y_size = d.y_vsize = kSize;
  d.x_ch_size = kXChar;
  d.y_ch_size = kYChar;
  d.x_px_cm = d.y_px_cm = 40;
  d.n_colors = d.table_size = 256;
  d.fill_dist = 1;
  d.window = -1;
  d.flags = JIX_D_ANGLE_TEXT;
  d.draw = [](JIX_GR_POINT *a, JIX_GR_POINT *b, JIX_GR_ATTR *attr) {
    lines().push_back({a->i.x, a->i.y, b->i.x, b->i.y, attr->linestyle});
  };
  d.text = [](JIX_GR_POINT *at, JIX_GR_ATTR *, JIX_GR_TEXT_ATTR *ta, char *text) {
    texts().push_back({at->i.x, at->i.y, static_cast<int>(ta->orientation), ta->alignment, text});
    return static_cast<int>(std::strlen(text)) * kCharWidth;
  };
  d.erase = [](JIX_GR_ATTR *) {};
  d.leave_graphics = [](int) {};
  return d;
}

inline JIX_DEVICE &recorder() {
  static JIX_DEVICE d = make_recorder();
  return d;
}

class AxisTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_TRUE(jixtest::add_device_once(recorder()));
    recorder() = make_recorder();
    ASSERT_TRUE(JIX_SetPlotSelect("AXISREC", MSG_RET));
    for (const char *a : {"!x", "!y", "!z"}) {
      std::string s = a;
      run((s + ".style = 0 & " + s + ".ticks = 0 & " + s + ".tickv = 0 & " + s + ".tickname = '' & " + s +
           ".ticklayout = 0 & " + s + ".title = '' & " + s + ".minor = 0 & " + s + ".ticklen = 0 & " + s +
           ".range = 0 & " + s + ".type = 0 & " + s + ".charsize = 0 & " + s + ".tickunits = '' & " + s +
           ".tickformat = '' & " + s + ".gridstyle = 0 & " + s + ".thick = 0")
              .c_str());
    }
    run("!p.font = 0 & !p.ticklen = 0.02 & !p.charsize = 0 & !p.multi = 0 & !p.t3d = 0");
    run("!x.window = [0.1, 0.9] & !y.window = [0.2, 0.8] & !z.window = [0, 1]");
    run("!x.crange = [0, 10] & !x.s = [0.1, 0.08] & !y.crange = [0, 100] & !y.s = [0.2, 0.006]");
    clear();
  }
  void TearDown() override {
    run("!p.font = -1 & !p.multi = 0");
    JIX_GrLeaveGraphics(0);
  }
  static void clear() {
    lines().clear();
    texts().clear();
  }
  // Runs an AXIS statement on a cleared record; what it printed.
  static std::string axis(const std::string &statement) {
    clear();
    return run(statement.c_str());
  }

  // The lines across a bottom x axis at y 200, by their far end.
  static std::vector<int> ticks_ending_at(int y1) {
    std::vector<int> x;
    for (const Line &l : lines())
      if (l.x0 == l.x1 && l.y0 == 200 && l.y1 == y1) x.push_back(l.x0);
    std::sort(x.begin(), x.end());
    return x;
  }
  static const Text *text(const std::string &s) {
    for (const Text &t : texts())
      if (t.s == s) return &t;
    return nullptr;
  }
};

}  // namespace axistest
