// A recording device for the axis tests: 1000 x 1000 units with 10 x 20
// characters, its draw slot recording each line and its text slot each
// label; and a fixture that makes it current with plain axis settings over
// the window [0.1, 0.9] x [0.2, 0.8] (x 0 .. 10, y 0 .. 100).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dgraphics/graphics.hpp"
#include "support/recording_device.hpp"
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

constexpr int kSize = 1000;
constexpr int kXChar = 10, kYChar = 20;
constexpr int kCharWidth = 10;  // device units per character of the text slot

inline jixtest::RecorderOptions recorder_options() {
  jixtest::RecorderOptions o = jixtest::recorder_of_size(
      kSize, kSize, kXChar, kYChar, 40,
      jixtest::kRecordDraw | jixtest::kRecordText | jixtest::kRecordErase | jixtest::kRecordLeave);
  o.flags = JIX_D_ANGLE_TEXT;
  o.text_char_width = kCharWidth;
  o.text_width_by_size = false;
  return o;
}

inline JIX_DEVICE &recorder() { return jixtest::recorder_record("AXISREC"); }

// The recording in the axis tests' terms, brought up to date at each call:
// the recording only grows between two AxisTest::clear().
inline std::vector<Line> &lines() {
  static std::vector<Line> v;
  const std::vector<jixtest::RecordedLine> &r = jixtest::recording().lines;
  for (size_t k = v.size(); k < r.size(); ++k)
    v.push_back({static_cast<int>(r[k].x0), static_cast<int>(r[k].y0), static_cast<int>(r[k].x1),
                 static_cast<int>(r[k].y1), r[k].linestyle});
  return v;
}
inline std::vector<Text> &texts() {
  static std::vector<Text> v;
  const std::vector<jixtest::RecordedText> &r = jixtest::recording().texts;
  for (size_t k = v.size(); k < r.size(); ++k)
    v.push_back({static_cast<int>(r[k].x), static_cast<int>(r[k].y), static_cast<int>(r[k].orientation),
                 r[k].alignment, r[k].text});
  return v;
}

class AxisTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_NE(jixtest::recording_device("AXISREC", recorder_options()), nullptr);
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
    jixtest::recording().clear();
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
