// The tree's procedures on the headless window system: clicks and keys on
// the tree's window (rows of 16 pixels, one per visible node) give the
// tree's selection and its WIDGET_TREE_SEL, WIDGET_TREE_EXPAND and
// WIDGET_TREE_CHECKED events; folder images, check-box looks, info tips,
// and the selection list operations.
#include <string>
#include <vector>

#include "windows/widget_window_fixture.hpp"
#include "windows/images/w_images.hpp"
#include "windows/tree/wid_w_cb_tree.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(TreeProc);

using jixtest::WidgetWindowTest;
using Strings = std::vector<std::string>;

// "n3" for node 3, written into a buffer: g++ 12 at -O3 reports a false
// overlap for "n" + std::to_string(i).
std::string node_name(size_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "n%zu", i);
  return name;
}

class TreeProc : public WidgetWindowTest {
 protected:
  // A tree of five leaves n0..n4 (MULTIPLE when asked) under a base.
  void make(bool multiple, const std::string &extra = "") {
    run("b = widget_base()");
    run((std::string("t = widget_tree(b") + (multiple ? ", /multiple" : "") + extra + ")").c_str());
    for (size_t i = 0; i < 5; ++i)
      run((node_name(i) + " = widget_tree(t, value='node" + std::to_string(i) + "')").c_str());
    realize(var("b"));
    tree = var("t");
    base = var("b");
    nodes.clear();
    for (size_t i = 0; i < 5; ++i) nodes.push_back(var(node_name(i)));
  }
  WIDGET_REC *node(int i) { return nodes.at(static_cast<size_t>(i)); }
  static int row_y(int row) { return row * kTreeRowHeight + 8; }
  void press(int row, unsigned state = 0, int button = ws::kButtonLeft, int x = 40) {
    ws::Message m = message(ws::MsgKind::kButtonDown);
    m.button = button;
    m.x = x;
    m.y = row_y(row);
    m.key_state = state;
    send(tree->top_window, m);
    m.kind = ws::MsgKind::kButtonUp;
    send(tree->top_window, m);
  }
  void double_click(int row) {
    press(row);
    ws::Message m = message(ws::MsgKind::kDoubleClick);
    m.button = ws::kButtonLeft;
    m.x = 40;
    m.y = row_y(row);
    send(tree->top_window, m);
  }
  void key(int vkey, unsigned state = 0) {
    ws::Message m = message(ws::MsgKind::kKeyDown);
    m.vkey = vkey;
    m.key_state = state;
    send(tree->top_window, m);
  }
  // The selected nodes by number, in tree order.
  std::string selected() {
    std::string out;
    for (size_t i = 0; i < nodes.size(); ++i)
      if (JIX_WinTreeNodeIsSelected(nodes[i])) out += std::to_string(i);
    return out;
  }
  // The queued tree events: "sel n3 1", "expand n0 1", "check n2 0";
  // taken off the queue.
  Strings events() {
    Strings out;
    for (const WIDGET_EVENT_NODE *e = base->ev_head; e; e = e->next) {
      static const char *const kTypes[] = {"sel", "expand", "check"};
      const long type = field(e, 12, 2);
      std::string who = e->widget == tree ? "t" : "?";
      for (size_t i = 0; i < nodes.size(); ++i)
        if (e->widget == nodes[i]) who = node_name(i);
      out.push_back(std::string(type >= 0 && type < 3 ? kTypes[type] : "other") + " " + who + " " +
                    std::to_string(field(e, 16, 4)));
    }
    JIX_WidgetFlushEvents(base);
    return out;
  }
  WIDGET_REC *tree = nullptr, *base = nullptr;
  std::vector<WIDGET_REC *> nodes;
};

TEST_F(TreeProc, APlainClickSelectsOneNodeWithOneEvent) {
  make(false);
  press(1);
  EXPECT_EQ(selected(), "1");
  EXPECT_EQ(events(), (Strings{"sel n1 1"}));
  press(3);
  EXPECT_EQ(selected(), "3");
  EXPECT_EQ(events(), (Strings{"sel n3 1"}));
  EXPECT_EQ(tree->native.tree.caret, node(3));
  EXPECT_EQ(run("print, widget_info(t, /tree_select) eq n3, widget_info([n3, n1], /tree_select)"),
            "   1\n           0\n");
}

TEST_F(TreeProc, CtrlClicksAddAndRemoveWithoutLosingTheFormerCaret) {
  make(true);
  press(1);
  events();
  press(3, ws::kStateControl);
  EXPECT_EQ(selected(), "13");
  Strings e = events();
  EXPECT_EQ(e, (Strings{"sel n3 1"}));
  // Deselecting queues nothing.
  press(1, ws::kStateControl);
  EXPECT_EQ(selected(), "3");
  EXPECT_TRUE(events().empty());
  // The anchor stays where the last Ctrl-click put it.
  EXPECT_EQ(tree->native.tree.anchor, node(3));
}

TEST_F(TreeProc, ShiftClicksSelectTheRangeFromTheAnchor) {
  make(true);
  press(0);
  press(0, ws::kStateControl);  // nothing selected, anchor cleared
  press(4);
  events();
  press(1);  // the anchor
  press(4, ws::kStateShift);
  EXPECT_EQ(selected(), "1234");
  events();
  press(2, ws::kStateShift);
  EXPECT_EQ(selected(), "12");
}

TEST_F(TreeProc, ArrowsInAMultipleTree) {
  make(true);
  press(1);
  press(3, ws::kStateControl);
  events();
  // A plain Down leaves one node.
  key(ws::kVkDown);
  EXPECT_EQ(selected(), "4");
  EXPECT_EQ(events(), (Strings{"sel n4 1"}));
  key(ws::kVkUp);
  key(ws::kVkUp);
  events();
  // Shift+Down grows from the anchor, Shift+Up shrinks back toward it and
  // reports the new caret node.
  key(ws::kVkDown, ws::kStateShift);
  EXPECT_EQ(selected(), "23");
  events();
  key(ws::kVkUp, ws::kStateShift);
  EXPECT_EQ(selected(), "2");
  EXPECT_EQ(events(), (Strings{"sel n2 1"}));
  EXPECT_EQ(tree->native.tree.caret, node(2));
}

TEST_F(TreeProc, ClickingASelectedNodeKeepsAMultipleSelection) {
  make(true);
  press(1);
  press(2, ws::kStateShift);
  events();
  ASSERT_EQ(selected(), "12");
  press(2);
  EXPECT_EQ(selected(), "12");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(tree->native.tree.guard, 0u);  // one-shot: cleared by the click it swallowed
  // A click on a node outside the selection starts a new one.
  press(4);
  EXPECT_EQ(selected(), "4");
}

TEST_F(TreeProc, AClickBelowTheRowsClearsTheSelectionAndReportsOnTheTree) {
  for (bool multiple : {false, true}) {
    make(multiple);
    press(2);
    events();
    press(9);
    EXPECT_EQ(selected(), "") << multiple;
    EXPECT_EQ(events(), (Strings{"sel t 1"})) << multiple;
    EXPECT_EQ(run("print, widget_info(t, /tree_select)"), "          -1\n");
    run("widget_control, b, /destroy");
  }
}

TEST_F(TreeProc, SpaceTogglesTheCheckBoxOfTheCaretNode) {
  make(false, ", /checkbox");
  const struct {
    int state;
    const char *event;
    int after;
  } cases[] = {{2, "check n1 0", 1}, {3, "check n1 0", 1}, {1, "check n1 1", 2}};
  press(1);
  events();
  for (const auto &c : cases) {
    node(1)->area.tree.check_state = c.state;
    key(ws::kVkSpace);
    EXPECT_EQ(events(), (Strings{c.event})) << c.state;
    EXPECT_EQ(node(1)->area.tree.check_state, c.after) << c.state;
  }
  // A click on the check box toggles it as well.
  press(2, 0, ws::kButtonLeft, 20);
  EXPECT_EQ(events(), (Strings{"check n2 1"}));
  EXPECT_EQ(number("print, widget_info(n2, /tree_checked)"), 1);
}

TEST_F(TreeProc, DoubleClicksAndReturnReportTwoClicks) {
  make(false);
  double_click(2);
  EXPECT_EQ(events(), (Strings{"sel n2 1", "sel n2 2"}));
  key(ws::kVkReturn);
  EXPECT_EQ(events(), (Strings{"sel n2 2"}));
}

TEST_F(TreeProc, ExpandingAFolderReportsAndShowsTheOpenFolder) {
  run("b = widget_base() & t = widget_tree(b, /multiple) & f = widget_tree(t, value='f', /folder)");
  run("c = widget_tree(f, value='c') & o = widget_tree(t, value='own', /folder, bitmap=bytarr(16, 16, 3))");
  realize(var("b"));
  tree = var("t");
  base = var("b");
  WIDGET_REC *f = var("f");
  EXPECT_EQ(f->native.tree.node_image, JIX_WinPackImagePair(0, 1));
  // A click on the expand button.
  press(0, 0, ws::kButtonLeft, 4);
  EXPECT_EQ(f->native.tree.node_flags & 0x2, 0x2);
  EXPECT_EQ(f->native.tree.node_image, JIX_WinPackImagePair(0, 2));
  Strings e = events();
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e.back(), "expand ? 1");
  EXPECT_EQ(number("print, widget_info(f, /tree_expanded)"), 1);
  // Left and Right only collapse and expand, the caret stays.
  tree->native.tree.caret = f;
  key(ws::kVkLeft);
  EXPECT_EQ(f->native.tree.node_flags & 0x2, 0);
  EXPECT_EQ(f->native.tree.node_image, JIX_WinPackImagePair(0, 1));
  key(ws::kVkLeft);
  EXPECT_EQ(tree->native.tree.caret, f);
  key(ws::kVkRight);
  EXPECT_EQ(f->native.tree.node_flags & 0x2, 0x2);
  EXPECT_EQ(tree->native.tree.caret, f);
  // A folder with its own bitmap keeps it.
  WIDGET_REC *o = var("o");
  const uint64_t own = o->native.tree.node_image;
  TreeUpdateFolderImage(o, 1);
  EXPECT_EQ(o->native.tree.node_image, own);
}

TEST_F(TreeProc, InsensitiveNodesCannotBeSelected) {
  make(false);
  run("widget_control, n2, sensitive=0");
  press(1);
  events();
  press(2);
  EXPECT_EQ(selected(), "");
  EXPECT_EQ(tree->native.tree.caret, node(2));
  EXPECT_EQ(node(2)->native.tree.selected, 0);
  EXPECT_TRUE(events().empty());
  run("widget_control, b, /destroy");
  make(true);
  run("widget_control, n2, sensitive=0");
  press(2);
  EXPECT_EQ(selected(), "");
  EXPECT_TRUE(events().empty());
}

TEST_F(TreeProc, InfoTipsAreTheTooltipElseTheTextOfAWideImage) {
  run("b = widget_base() & t = widget_tree(b) & small = widget_tree(t, value='small')");
  run("big = widget_tree(t, value='big text', bitmap=bytarr(128, 128, 3))");
  run("tipped = widget_tree(t, value='x', tooltip='the tip')");
  WIDGET_REC *root = var("t");
  const struct {
    const char *name, *tip;
  } cases[] = {{"small", nullptr}, {"big", "big text"}, {"tipped", "the tip"}};
  for (const auto &c : cases) {
    TreeNotification n;
    n.code = TreeNotify::kGetInfoTip;
    n.item = var(c.name);
    TreeFrameWndProc(root, n);
    if (c.tip) {
      EXPECT_STREQ(n.tip, c.tip) << c.name;
    } else {
      EXPECT_EQ(n.tip, nullptr) << c.name;
    }
  }
}

TEST_F(TreeProc, CheckLooksAndItemColoursFollowTheStateAndSensitivity) {
  make(false, ", /checkbox");
  const struct { int state, enabled_look, disabled_look; } cases[] = {{1, 1, 4}, {2, 2, 5}, {3, 3, 6}};
  for (const auto &c : cases) {
    node(0)->area.tree.check_state = c.state;
    TreeMakeStateImages(tree, 1, 1);
    EXPECT_EQ(TreeCheckLook(node(0)), c.enabled_look);
    TreeMakeStateImages(tree, 0, 1);
    EXPECT_EQ(TreeCheckLook(node(0)), c.disabled_look);
  }
  TreeMakeStateImages(tree, 1, 1);
  JIX_WinTreeSelectNode(tree, node(1));
  TreeItemLook look = TreeDrawItem(node(1), false);
  EXPECT_EQ(look.background, TreeColour::kHighlight);
  EXPECT_EQ(look.text, TreeColour::kHighlightText);
  run("widget_control, n1, sensitive=0");
  look = TreeDrawItem(node(1), false);
  EXPECT_EQ(look.background, TreeColour::kGrayText);
  EXPECT_EQ(look.text, TreeColour::kHighlightText);
  look = TreeDrawItem(node(2), false);
  EXPECT_EQ(look.background, TreeColour::kWindow);
  EXPECT_EQ(look.text, TreeColour::kWindowText);
  EXPECT_TRUE(TreeDrawItem(node(3), false).label);
  run("e = widget_tree(t, value='')");
  EXPECT_FALSE(TreeDrawItem(var("e"), false).label);
}

TEST_F(TreeProc, TheSelectionListKeepsTreeOrderAndForgetsDestroyedNodes) {
  make(true);
  JIX_WinTreeSelectNode(tree, node(3));
  JIX_WinTreeSelectNode(tree, node(0));
  JIX_WinTreeSelectNode(tree, node(3));
  EXPECT_EQ(run("print, widget_info(t, /tree_select) eq [n0, n3]"), "   1   1\n");
  WIDGET_REC *nodes[] = {node(4), tree, node(1)};
  JIX_WinTreeSortNodes(nodes, 0, 2);
  EXPECT_EQ(nodes[0], tree);
  EXPECT_EQ(nodes[1], node(1));
  run("widget_control, n3, /destroy");
  EXPECT_EQ(run("print, widget_info(t, /tree_select) eq n0"), "   1\n");
  JIX_WinTreeDeselectAll(tree);
  EXPECT_EQ(tree->native.tree.sel_head, nullptr);
  EXPECT_EQ(tree->native.tree.caret, nullptr);
  // A single-selection tree holds one node at most.
  run("widget_control, b, /destroy");
  make(false);
  JIX_WinTreeSelectNode(tree, node(1));
  JIX_WinTreeSelectNode(tree, node(2));
  EXPECT_EQ(selected(), "2");
}

TEST_F(TreeProc, ARightClickSelectsTheNodeUnderThePointerAndReportsTheContext) {
  make(true, ", /context_events");
  press(1);
  press(3, ws::kStateControl);
  events();
  press(3, 0, ws::kButtonRight);
  EXPECT_EQ(selected(), "13");
  press(0, 0, ws::kButtonRight);
  EXPECT_EQ(selected(), "0");
  bool context = false;
  for (const WIDGET_EVENT_NODE *e = base->ev_head; e; e = e->next) context |= e->kind == WIDGET_EV_CONTEXT;
  EXPECT_TRUE(context);
}

}  // namespace
