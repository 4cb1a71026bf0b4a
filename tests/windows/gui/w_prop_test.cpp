// Property records of native windows: getters make nothing, setters make one
// zeroed record per window, removal keeps the rest of the list reachable and
// forgets the cached record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "windows/gui/w_prop.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(WinProp);

class WinProp : public ::testing::Test {
 protected:
  void SetUp() override { setenv("JIX_WINDOW_SYSTEM", "headless", 1); }
};

// One accessor pair, seen through 64-bit values.
struct Pair {
  const char *name;
  std::function<std::uint64_t(ws::WindowId)> get;
  std::function<int(ws::WindowId, std::uint64_t)> set;
};

const Pair kPairs[] = {
    {"widget id", [](ws::WindowId w) { return std::uint64_t(JIX_WinPropGetWidgetId(w)); },
     [](ws::WindowId w, std::uint64_t v) { return JIX_WinPropSetWidgetId(w, JIX_LONG(v)); }},
    {"value window", JIX_WinPropGetValueWindow, JIX_WinPropSetValueWindow},
    {"title window", JIX_WinPropGetTitleWindow, JIX_WinPropSetTitleWindow},
    {"linked window", JIX_WinPropGetLinkedWindow, JIX_WinPropSetLinkedWindow},
    {"checked", [](ws::WindowId w) { return std::uint64_t(JIX_WinPropGetChecked(w)); },
     [](ws::WindowId w, std::uint64_t v) { return JIX_WinPropSetChecked(w, JIX_LONG(v)); }},
    {"checked button", JIX_WinPropGetCheckedButton, JIX_WinPropSetCheckedButton},
    {"previous active", JIX_WinPropGetPrevActive, JIX_WinPropSetPrevActive},
    {"graphics data", [](ws::WindowId w) { return std::uint64_t(uintptr_t(JIX_WinPropGetGraphicsData(w))); },
     [](ws::WindowId w, std::uint64_t v) { return JIX_WinPropSetGraphicsData(w, reinterpret_cast<void *>(v)); }},
};

}  // namespace

TEST_F(WinProp, EachSetterMakesOneRecordTheOtherFieldsStayZeroAndGettersMakeNone) {
  ws::WindowId window = 1000;
  for (const Pair &p : kPairs) {
    ++window;
    EXPECT_EQ(p.get(window), 0u) << p.name;
    EXPECT_EQ(JIX_WinPropFind(window, 0), nullptr) << p.name << ": a getter made a record";
    EXPECT_EQ(p.set(window, 77), 1) << p.name;
    const WIDGET_PROP_NODE *record = JIX_WinPropFind(window, 0);
    ASSERT_NE(record, nullptr) << p.name;
    EXPECT_EQ(record->window, window);
    for (const Pair &other : kPairs)
      EXPECT_EQ(other.get(window), &other == &p ? 77u : 0u) << p.name << " / " << other.name;
    // A second store goes into the same record.
    EXPECT_EQ(p.set(window, 78), 1);
    EXPECT_EQ(JIX_WinPropFind(window, 0), record);
    EXPECT_EQ(p.get(window), 78u) << p.name;
  }
}

TEST_F(WinProp, RemovingTheHeadAMiddleAndTheLastRecordLeavesTheOthersReachable) {
  // Made 1..5, so the list runs 5 4 3 2 1: 5 is the head, 1 the last.
  for (ws::WindowId w = 1; w <= 5; ++w) ASSERT_EQ(JIX_WinPropSetWidgetId(w, JIX_LONG(w * 10)), 1);
  const ws::WindowId removals[] = {5, 3, 1};
  for (ws::WindowId gone : removals) {
    JIX_WinPropRemove(gone);
    EXPECT_EQ(JIX_WinPropFind(gone, 0), nullptr) << gone;
  }
  for (ws::WindowId w : {ws::WindowId(2), ws::WindowId(4)}) {
    EXPECT_EQ(JIX_WinPropGetWidgetId(w), JIX_LONG(w * 10)) << w;
    JIX_WinPropRemove(w);
  }
  for (ws::WindowId w = 1; w <= 5; ++w) EXPECT_EQ(JIX_WinPropFind(w, 0), nullptr) << w;
  // The list is empty and works again.
  EXPECT_EQ(JIX_WinPropSetChecked(9, 1), 1);
  EXPECT_EQ(JIX_WinPropGetChecked(9), 1);
}

TEST_F(WinProp, TheCachedRecordRemovedIsForgottenAndARemakeIsZeroed) {
  ASSERT_EQ(JIX_WinPropSetLinkedWindow(7, 8), 1);
  ASSERT_NE(JIX_WinPropFind(7, 0), nullptr);  // now the cached record
  JIX_WinPropRemove(7);
  EXPECT_EQ(JIX_WinPropFind(7, 0), nullptr);
  EXPECT_EQ(JIX_WinPropGetLinkedWindow(7), ws::kNoWindow);
  WIDGET_PROP_NODE *fresh = JIX_WinPropFind(7, 1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->linked_window, ws::kNoWindow);
  EXPECT_EQ(fresh->widget_id, 0);
  // A window without a record: nothing happens, the others stay.
  JIX_WinPropRemove(12345);
  EXPECT_EQ(JIX_WinPropFind(7, 0), fresh);
}

TEST_F(WinProp, RecordsStayPutWhileTheListGrowsPastABlock) {
  ASSERT_EQ(JIX_WinPropSetWidgetId(1, 11), 1);
  const WIDGET_PROP_NODE *first = JIX_WinPropFind(1, 0);
  for (ws::WindowId w = 2; w <= 300; ++w) ASSERT_EQ(JIX_WinPropSetWidgetId(w, JIX_LONG(w)), 1);
  EXPECT_EQ(JIX_WinPropFind(1, 0), first);
  EXPECT_EQ(first->widget_id, 11);
  EXPECT_EQ(JIX_WinPropGetWidgetId(150), 150);
}
