// The widget tests' fixture: a core started quietly, with a recording
// window-system table installed before any widget exists. The recording
// table is the static one with the slots that touch windows replaced: it
// notes each call ("destroy 3", "iconify 2 1", "process 0" ...), keeps the
// lock depth, realizes without windows (a made-up window id per widget),
// sizes widgets from their SCR_XSIZE and SCR_YSIZE, and answers the tree
// slots from what a test set.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/statements.hpp"
#include "widgets/widgets.hpp"
#include "windows/native/wid_w_i.hpp"

namespace jixtest {

struct WidgetRecording {
  std::vector<std::string> calls;
  int lock_depth = 0;
  int deepest_lock = 0;
  // Base layout: pads and space of every row or column base.
  int pad = 0, space = 0;
  // Tree slots: the selected node IDs, and the expanded nodes.
  std::vector<JIX_LONG> selected;
  std::set<JIX_ULONG> expanded;
  // Run inside ProcessEvents (a window procedure that posts or closes).
  std::function<int(int block)> on_process;
  // How many of the calls start with prefix.
  int count(const std::string &prefix) const {
    int n = 0;
    for (const std::string &c : calls)
      if (c.rfind(prefix, 0) == 0) ++n;
    return n;
  }
};

inline WidgetRecording &wsi_recording() {
  static WidgetRecording r;
  return r;
}

inline void note(const std::string &call) { wsi_recording().calls.push_back(call); }

inline void realize_tree(WIDGET_REC *w) {
  if (!w->top_window) w->top_window = w->client_window = 1000 + w->id;
  w->state |= WSTATE_REALIZED;
  for (WIDGET_REC *c = w->child; c; c = c->sibling) realize_tree(c);
}

inline JIX_WSI_TABLE recording_table() {
  JIX_WSI_TABLE t = JIX_WSI_StaticTable;
  t.Lock = [] {
    WidgetRecording &r = wsi_recording();
    r.deepest_lock = std::max(r.deepest_lock, ++r.lock_depth);
  };
  t.Unlock = [] { --wsi_recording().lock_depth; };
  t.Realize = [](WIDGET_REC *w) {
    note("realize " + std::to_string(w->id));
    realize_tree(w->top);
    JIX_WidgetLayout(w->top);
  };
  t.Destroy = [](WIDGET_REC *w) {
    note("destroy " + std::to_string(w->id));
    JIX_WidgetDestroy(w, 0);
  };
  t.SetMap = [](WIDGET_REC *w, int map) {
    note("map " + std::to_string(w->id) + " " + std::to_string(map));
    JIX_WSI_SetMap(w, map);
  };
  t.ProcessEvents = [](int block) {
    note("process " + std::to_string(block));
    WidgetRecording &r = wsi_recording();
    return r.on_process ? r.on_process(block) : 0;
  };
  t.CommandInputPending = [] { return 0; };
  t.Show = [](WIDGET_REC *w, int show) { note("show " + std::to_string(w->id) + " " + std::to_string(show)); };
  t.Iconify = [](WIDGET_REC *w, int on) { note("iconify " + std::to_string(w->id) + " " + std::to_string(on)); };
  t.SetHourglass = [](int on) { note("hourglass " + std::to_string(on)); };
  t.GetPixelsPerMM = [](const char *, float *x, float *y) { *x = *y = static_cast<float>(96 / 25.4); };
  t.DisplayAvailable = [] { return 1; };
  // Screen sizes stay as given, for every type: the natural sizes below are
  // made of them.
  t.SetScreenSize = [](WIDGET_REC *w, int xg, int x, int yg, int y) {
    if (xg) w->scr_xsize = x;
    if (yg) w->scr_ysize = y;
    JIX_WinWidgetRelayout(w);
  };
  t.GetBaseLayout = [](WIDGET_REC *base, WIDGET_BASE_LAYOUT *lp) {
    *lp = WIDGET_BASE_LAYOUT{};
    if (base->type != WIDGET_T_BASE) return;
    lp->flags = base->native.base.base_kind & 0x3;
    lp->count = base->native.base.line_count;
    lp->xpad = lp->ypad = wsi_recording().pad;
    lp->space = wsi_recording().space;
    lp->fixed_extent = 0;
  };
  for (auto &slot : t.ComputeSize)
    slot = [](WIDGET_REC *w) {
      if (w->type == WIDGET_T_BASE) {
        if (w->scr_xsize) w->width = static_cast<int16_t>(w->scr_xsize);
        if (w->scr_ysize) w->height = static_cast<int16_t>(w->scr_ysize);
        return;
      }
      w->width = static_cast<int16_t>(w->scr_xsize);
      w->height = static_cast<int16_t>(w->scr_ysize);
    };
  t.GetTreeSelect = [](WIDGET_REC *w, int all, JIX_VPTR *out) {
    const std::vector<JIX_LONG> &sel = wsi_recording().selected;
    if (all) {
      bool on = false;
      for (JIX_LONG id : sel) on = on || static_cast<JIX_ULONG>(id) == w->id;
      *out = JIX_GettmpLong(on ? 1 : 0);
      return;
    }
    if (sel.empty()) {
      *out = nullptr;
      return;
    }
    auto *d = reinterpret_cast<JIX_LONG *>(
        JIX_MakeTempVector(JIX_TYP_LONG, static_cast<JIX_MEMINT>(sel.size()), JIX_ARR_FILL_NONE, out));
    std::copy(sel.begin(), sel.end(), d);
  };
  t.GetTreeExpanded = [](WIDGET_REC *w) { return wsi_recording().expanded.count(w->id) ? 1 : 0; };
  return t;
}

class WidgetTest : public StatementTest {
 protected:
  void SetUp() override {
    wsi_recording() = WidgetRecording{};
    jix::widget_install_table(recording_table());
    StatementTest::SetUp();
    // What resetting an earlier test's session did to its widgets is no
    // call of this test.
    wsi_recording() = WidgetRecording{};
    run("help, /enable_test_sysrtns, /undocumented");
  }
  void TearDown() override { EXPECT_EQ(wsi_recording().lock_depth, 0) << "the widget lock is held after the test"; }

  // A widget made by a creation statement that prints its ID.
  static WIDGET_REC *made(const std::string &statement) {
    const long id = number("print, " + statement);
    return JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(id));
  }
  static WIDGET_REC *record(JIX_ULONG id) { return JIX_WidgetHashFind(nullptr, id); }
  // The text of the last error, "" after a statement without one.
  // The text of the last error as one line (the reported text is wrapped to
  // the terminal's width), "" after a statement without one.
  static std::string error_of(const char *statement) {
    if (code_of(statement) == 0) return "";
    return std::regex_replace(std::string(jix::error_state().msg_text), std::regex("\n +"), " ") + "\n";
  }
};

}  // namespace jixtest
