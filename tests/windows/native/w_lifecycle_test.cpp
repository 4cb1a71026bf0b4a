// The lifecycle and state slots on the headless window system: sensitivity
// through the tree, radio buttons set and made insensitive, the exclusive
// base's refusal, tooltips, held updates, mapping and destruction.
#include <string>
#include <thread>
#include <vector>

#include "windows/widget_window_fixture.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/native/w_lifecycle.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/controls/wid_w_button.hpp"
#include "windows/controls/wid_w_nav.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(WidgetLifecycle);

using jixtest::WidgetWindowTest;

class WidgetLifecycle : public WidgetWindowTest {
 protected:
  void TearDown() override {
    JIX_WinNotifyEnabled = 1;
    WidgetWindowTest::TearDown();
  }
  static hl::WindowFacts facts_of(const char *name) {
    hl::WindowFacts f;
    EXPECT_TRUE(hl::window_facts(var(name)->top_window, &f)) << name;
    return f;
  }
  static JIX_LONG checked(const char *name) { return JIX_WinPropGetChecked(var(name)->top_window); }
  // A top-level base with an exclusive base of three radio buttons and a
  // plain button, realized.
  void radios() {
    run("t = widget_base(/column) & e = widget_base(t, /exclusive, /column) & "
        "r1 = widget_button(e, value='1') & r2 = widget_button(e, value='2') & r3 = widget_button(e, value='3') & "
        "p = widget_button(t, value='p') & widget_control, t, /realize");
  }
};

TEST_F(WidgetLifecycle, SetButtonOnARadioClearsItsSiblingsAndMakesItTheOnlyTabStop) {
  radios();
  run("widget_control, r1, /set_button & widget_control, r2, /set_button");
  EXPECT_EQ(JIX_WSI_GetButtonSet(var("r1")), 0);
  EXPECT_EQ(JIX_WSI_GetButtonSet(var("r2")), 1);
  EXPECT_EQ(checked("r1"), 0);
  EXPECT_EQ(checked("r2"), 1);
  EXPECT_EQ(var("r2")->tab_mode, kTabIn | kTabOut);
  EXPECT_EQ(var("r1")->tab_mode, 0);
  EXPECT_EQ(var("r3")->tab_mode, 0);
  // The change is the program's: no event was queued for it.
  EXPECT_TRUE(queued(var("t")).empty());
  EXPECT_EQ(JIX_WinNotifyEnabled, 1);
}

TEST_F(WidgetLifecycle, SetButtonOnAnExclusiveBaseIsRefusedAndChangesNothing) {
  radios();
  run("widget_control, r3, /set_button");
  EXPECT_EQ(code_of("widget_control, e, /set_button"), JIX_M_WIDGET_EXCLUSIVE_BASE);
  EXPECT_EQ(JIX_WSI_GetButtonSet(var("r3")), 1);
  EXPECT_EQ(JIX_WinNotifyEnabled, 1);
  // Clearing all of them is allowed.
  run("widget_control, e, set_button=0");
  EXPECT_EQ(JIX_WSI_GetButtonSet(var("r3")), 0);
  EXPECT_EQ(checked("r3"), 0);
}

TEST_F(WidgetLifecycle, AnInsensitiveRadioButtonLosesItsCheckMark) {
  radios();
  run("widget_control, r1, /set_button & widget_control, r1, sensitive=0");
  EXPECT_EQ(checked("r1"), 0);
  EXPECT_FALSE(facts_of("r1").enabled);
  EXPECT_TRUE(facts_of("r2").enabled);
}

TEST_F(WidgetLifecycle, AChildInsensitiveByItselfStaysSoWhenItsBaseIsSensitiveAgain) {
  radios();
  run("widget_control, r2, sensitive=0 & widget_control, e, sensitive=0");
  for (const char *v : {"e", "r1", "r2", "r3"}) EXPECT_FALSE(facts_of(v).enabled) << v;
  EXPECT_EQ(JIX_WSI_GetSensitive(var("r1")), 0);
  run("widget_control, e, sensitive=1");
  EXPECT_TRUE(facts_of("e").enabled);
  EXPECT_TRUE(facts_of("r1").enabled);
  EXPECT_FALSE(facts_of("r2").enabled);
  EXPECT_TRUE(facts_of("p").enabled);
}

TEST_F(WidgetLifecycle, SensitivityGivenBeforeRealizationIsApplied) {
  run("t = widget_base() & b = widget_button(t, value='b', sensitive=0) & widget_control, t, /realize");
  EXPECT_FALSE(facts_of("b").enabled);
}

TEST_F(WidgetLifecycle, TooltipsAreAddedChangedAndRemoved) {
  run("t = widget_base() & b = widget_button(t, value='b') & widget_control, t, /realize");
  EXPECT_EQ(facts_of("b").tooltip, "");
  run("widget_control, b, tooltip='first'");
  EXPECT_EQ(facts_of("b").tooltip, "first");
  run("widget_control, b, tooltip='second'");
  EXPECT_EQ(facts_of("b").tooltip, "second");
  run("widget_control, b, tooltip=''");
  EXPECT_EQ(facts_of("b").tooltip, "");
}

TEST_F(WidgetLifecycle, UpdateHoldsAndResumesTheRepaintingOfTheTopLevelBase) {
  run("t = widget_base() & b = widget_button(t, value='b') & widget_control, t, /realize");
  run("widget_control, t, update=0");
  EXPECT_FALSE(facts_of("t").updates);
  EXPECT_TRUE(var("t")->state & WSTATE_UPDATE_OFF);
  run("widget_control, t, update=1");
  EXPECT_TRUE(facts_of("t").updates);
  // Destroying a held base turns updating back on first.
  run("widget_control, t, update=0");
  const ws::WindowId window = var("t")->top_window;
  run("widget_control, t, /destroy");
  EXPECT_FALSE(ws::window_exists(window));
}

TEST_F(WidgetLifecycle, MappingShowsAndHidesTheNearestBase) {
  run("t = widget_base() & c = widget_base(t) & b = widget_button(c, value='b') & widget_control, t, /realize");
  run("widget_control, b, map=0");
  EXPECT_FALSE(facts_of("c").visible);
  EXPECT_EQ(JIX_WinWidgetIsMapped(var("b")), 0);
  EXPECT_EQ(JIX_WinWidgetIsMapped(var("t")), 1);
  run("widget_control, c, map=1");
  EXPECT_TRUE(facts_of("c").visible);
  EXPECT_EQ(JIX_WinWidgetIsMapped(var("b")), 1);
}

TEST_F(WidgetLifecycle, DestroyingAChildLaysTheBaseOutAgain) {
  // b resizes with the layout: a realized button otherwise keeps the width
  // its window was given.
  run("t = widget_base(/column) & a = widget_button(t, value='aaaaaaaaaaaaaaaaaaaa') & "
      "b = widget_button(t, value='b', /dynamic_resize) & widget_control, t, /realize");
  const int wide = facts_of("t").width;
  const ws::WindowId gone = var("a")->top_window;
  run("widget_control, a, /destroy");
  EXPECT_FALSE(ws::window_exists(gone));
  EXPECT_LT(facts_of("t").width, wide);
}

TEST_F(WidgetLifecycle, AMenuEntrysImageShowsBesideItsItem) {
  run("t = widget_base() & m = widget_button(t, value='m', /menu) & i = widget_button(m, value='i') & "
      "p = widget_button(t, value='p') & img = bytarr(5, 3, 3) + 200b & widget_control, t, /realize");
  JIX_VPTR image = JIX_GetVarAddr("IMG");
  ASSERT_NE(image, nullptr);
  JIX_WSI_SetButtonImage(var("i"), image);
  const std::vector<ws::MenuItem> items = JIX_WinBuildMenuItems(var("m"));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].image_width, 5);
  EXPECT_EQ(items[0].image_height, 3);
  ASSERT_EQ(items[0].image.size(), 15u);
  EXPECT_EQ(items[0].image[0] & 0xFFFFFFu, 0xC8C8C8u);
  // A button that is no menu entry takes no image.
  JIX_WSI_SetButtonImage(var("p"), image);
  EXPECT_EQ(var("p")->native.button.menu_image, nullptr);
}

TEST_F(WidgetLifecycle, ASlotOnAnotherThreadTouchesNoWindow) {
  run("t = widget_base() & b = widget_button(t, value='b') & widget_control, t, /realize");
  WIDGET_REC *b = var("b");
  JIX_StrStore(&b->tooltip, "elsewhere");
  std::thread other([b] {
    JIX_WSI_SetSensitive(b, 0);
    JIX_WSI_UpdateTooltip(b);
  });
  other.join();
  EXPECT_TRUE(facts_of("b").enabled);
  EXPECT_EQ(facts_of("b").tooltip, "");
}

}  // namespace
