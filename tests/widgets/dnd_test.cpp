// Drag-and-drop settings and tree node order: DRAGGABLE, DROP_EVENTS and
// DRAG_NOTIFY with their inheritance and refusals, the drop positions a
// target allows, the DRAG_NOTIFY function's answer, the choice of a
// position by zone, the reduction of a selection, node moves and check
// states.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "runtime/messages/unwind.hpp"
#include "widgets/widget_fixture.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Dnd);

using jixtest::WidgetTest;
using jixtest::wsi_recording;

const char *const kNotify = R"(
function dnd_answer, target, source, x, y, modifiers, default
  common dnd_c, answer
  return, answer
end
function dnd_tree, target, source, modifiers, default
  common dnd_c, answer
  return, answer
end
function dnd_fails, target, source, modifiers, default
  message, 'no drop here'
end
)";

void aborted() { wsi_recording().calls.push_back("abort"); }

class Dnd : public WidgetTest {
 protected:
  void SetUp() override {
    // Drop targets of other programs need a display.
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    WidgetTest::SetUp();
    jixtest::compile_text(kNotify);
    // 1 base, 2 tree, 3 folder, 4 child folder, 5 leaf, 6 leaf of 4, 7 draw.
    run("b = widget_base() & t = widget_tree(b) & f = widget_tree(t, /folder) & g = widget_tree(f, /folder) & "
        "leaf = widget_tree(f) & deep = widget_tree(g) & d = widget_draw(b)");
  }
  static bool raises(const std::function<void()> &f, int code) {
    JIX_MessageResetSysvErrorState();
    try {
      f();
    } catch (const jix::MessageUnwind &) {
      return jix::error_state_code() == code;
    }
    return false;
  }
  static JIX_STRING text(const char *s) {
    JIX_STRING out{};
    JIX_StrStore(&out, s);
    return out;
  }
  static int notify(WIDGET_REC *source, WIDGET_REC *target, const char *answer) {
    run((std::string("common dnd_c, answer & answer = ") + answer).c_str());
    WIDGET_DRAG_STATE &drag = JIX_WinDragState();
    drag = WIDGET_DRAG_STATE{};
    drag.source = source;
    drag.target = target;
    drag.abort = aborted;
    return JIX_WidgetTreeCallDragNotify();
  }
};

TEST_F(Dnd, DraggableInheritsAndRefusesOtherValues) {
  WIDGET_REC *tree = record(2), *node = record(3), *deep = record(6);
  EXPECT_EQ(JIX_WidgetTreeDraggable(tree, 0), 0);
  EXPECT_EQ(JIX_WidgetTreeDraggable(node, 0), -1);
  EXPECT_EQ(JIX_WidgetTreeDraggable(node, 1), 0);
  JIX_WidgetSetDraggable(tree, 1, 1);
  EXPECT_EQ(JIX_WidgetTreeDraggable(deep, 1), 1);  // no change to the node
  EXPECT_EQ(JIX_WidgetTreeDraggable(deep, 0), -1);
  JIX_WidgetSetDraggable(node, 1, 0);
  EXPECT_EQ(JIX_WidgetTreeDraggable(deep, 1), 0);
  JIX_WidgetSetDraggable(node, 1, -1);
  EXPECT_EQ(JIX_WidgetTreeDraggable(node, 0), -1);
  EXPECT_EQ(JIX_WidgetTreeDraggable(deep, 1), 1);
  const uint32_t before = node->area.tree.dnd_flags;
  EXPECT_TRUE(raises([&] { JIX_WidgetSetDraggable(node, 1, 2); }, JIX_M_KEYWORD_BADVAL));
  EXPECT_EQ(node->area.tree.dnd_flags, before);
  JIX_WidgetSetDraggable(node, 0, 2);                   // not given: nothing
  EXPECT_EQ(JIX_WidgetTreeDraggable(record(7), 1), 0);  // not a tree
  EXPECT_EQ(error_of("x = widget_tree(t, draggable=2)"), "WIDGET_TREE: Illegal keyword value for DRAGGABLE.\n");
}

TEST_F(Dnd, DropEventsValuesAndInheritance) {
  WIDGET_REC *tree = record(2), *node = record(3), *draw = record(7);
  struct Case {
    int value;
    uint32_t word;
  };
  const Case cases[] = {{0, 0x200}, {1, 0x220}, {2, 0x240}, {3, 0x260}, {-1, 0}};
  for (const Case &c : cases) {
    JIX_WidgetSetDropEvents(node, 1, c.value);
    EXPECT_EQ(node->area.tree.dnd_flags, c.word) << c.value;
    JIX_WidgetSetDropEvents(draw, 1, c.value);
    EXPECT_EQ(draw->area.draw.dnd_flags, c.word) << c.value;
  }
  EXPECT_TRUE(raises([&] { JIX_WidgetSetDropEvents(node, 1, 4); }, JIX_M_KEYWORD_BADVAL));
  EXPECT_EQ(JIX_WidgetTreeDropEvents(node, 0), -1);
  EXPECT_EQ(JIX_WidgetTreeDropEvents(node, 1), 0);
  JIX_WidgetSetDropEvents(tree, 1, 3);
  EXPECT_EQ(JIX_WidgetTreeDropEvents(record(6), 1), 3);
  EXPECT_EQ(JIX_WidgetTreeDropEvents(draw, 1), 0);
  // A drag from another program is refused by a draw widget taking only
  // the program's drags, accepted from a tree of the program.
  JIX_WidgetSetDropEvents(draw, 1, 1);
  EXPECT_EQ(JIX_WidgetDrawDropAllowed(nullptr, draw), 0);
  EXPECT_EQ(JIX_WidgetDrawDropAllowed(tree, draw), 1);
  JIX_WidgetSetDropEvents(draw, 1, 2);
  EXPECT_EQ(JIX_WidgetDrawDropAllowed(nullptr, draw), 1);
  EXPECT_EQ(JIX_WidgetDrawDropAllowed(tree, draw), 0);
}

TEST_F(Dnd, DragNotifyNamesInheritanceAndTheRefusedEmptyName) {
  WIDGET_REC *tree = record(2), *node = record(3), *deep = record(6), *draw = record(7);
  EXPECT_STREQ(JIX_WidgetDragNotifyName(tree), "<default>");
  EXPECT_STREQ(JIX_WidgetDragNotifyName(node), "<inherit>");
  EXPECT_STREQ(JIX_WidgetDragNotifyName(draw), "<default>");
  JIX_STRING name = text("dnd_tree");
  JIX_WidgetSetDragNotify(node, 1, &name);
  EXPECT_STREQ(JIX_WidgetDragNotifyName(node), "DND_TREE");  // upper case
  EXPECT_EQ(JIX_WidgetDragNotifyCallback(deep), node->area.tree.drag_notify);
  // <inherit> in any case, on a node and on the tree widget.
  JIX_STRING inherit = text("<InHeRiT>");
  JIX_WidgetSetDragNotify(record(4), 1, &inherit);
  EXPECT_STREQ(JIX_WidgetDragNotifyName(record(4)), "<inherit>");
  JIX_WidgetSetDragNotify(tree, 1, &inherit);
  EXPECT_STREQ(JIX_WidgetDragNotifyName(tree), "<default>");
  // <default> on a node under a routine stops the inheritance.
  JIX_STRING deflt = text("<DEFAULT>");
  JIX_WidgetSetDragNotify(record(4), 1, &deflt);
  EXPECT_EQ(JIX_WidgetDragNotifyCallback(deep), nullptr);
  EXPECT_STREQ(JIX_WidgetDragNotifyName(record(4)), "<default>");
  // An empty name is refused and changes nothing.
  const uint32_t flags = node->area.tree.dnd_flags;
  JIX_STRING empty{};
  EXPECT_TRUE(raises([&] { JIX_WidgetSetDragNotify(node, 1, &empty); }, JIX_M_KEYWORD_BADVAL));
  EXPECT_STREQ(JIX_WidgetDragNotifyName(node), "DND_TREE");
  EXPECT_EQ(node->area.tree.dnd_flags, flags);
  JIX_STRING method = text("a::b");
  EXPECT_TRUE(raises([&] { JIX_WidgetSetDragNotify(node, 1, &method); }, JIX_M_OBJ_METHODNOTALLOWED));
  EXPECT_STREQ(JIX_WidgetDragNotifyName(node), "DND_TREE");
  for (JIX_STRING *s : {&name, &inherit, &deflt, &method}) JIX_StrDelete(s, 1);
  EXPECT_EQ(error_of("x = widget_draw(b, drag_notify='')"), "WIDGET_DRAW: Illegal keyword value for DRAG_NOTIFY.\n");
}

TEST_F(Dnd, DropPositionsOfTargets) {
  WIDGET_REC *tree = record(2), *f = record(3), *g = record(4), *leaf = record(5), *deep = record(6);
  JIX_WidgetSetDropEvents(tree, 1, 1);
  wsi_recording().selected = {3};                           // the folder f is dragged
  EXPECT_EQ(JIX_WidgetTreeDropPositions(tree, tree), 0x2);  // the empty area: into the top level
  EXPECT_EQ(JIX_WidgetTreeDropPositions(tree, f), 0);       // onto itself
  EXPECT_EQ(JIX_WidgetTreeDropPositions(tree, deep), 0);    // into its own subtree
  EXPECT_EQ(JIX_WidgetTreeDropPositions(tree, g), 0);
  wsi_recording().selected = {5};                        // the leaf
  EXPECT_EQ(JIX_WidgetTreeDropPositions(tree, g), 0x7);  // a collapsed folder
  wsi_recording().expanded = {4};
  EXPECT_EQ(JIX_WidgetTreeDropPositions(tree, g), 0x3);      // an expanded one
  EXPECT_EQ(JIX_WidgetTreeDropPositions(tree, deep), 0x5);   // a leaf
  EXPECT_EQ(JIX_WidgetTreeDropPositions(nullptr, deep), 0);  // only the program's drags
  wsi_recording().selected.clear();
  EXPECT_EQ(JIX_WidgetTreeDragIsLegal(tree, deep), 0);  // nothing selected
  EXPECT_EQ(JIX_WidgetTreeDragIsLegal(nullptr, deep), 1);
  (void)leaf;
}

TEST_F(Dnd, TheNotifyFunctionsAnswer) {
  WIDGET_REC *tree = record(2), *leaf = record(5), *draw = record(7);
  JIX_STRING tree_fn = text("dnd_tree"), draw_fn = text("dnd_answer");
  JIX_WidgetSetDragNotify(tree, 1, &tree_fn);
  JIX_WidgetSetDragNotify(draw, 1, &draw_fn);
  EXPECT_EQ(notify(tree, leaf, "'25'x"), 0x05);
  EXPECT_EQ(notify(tree, leaf, "2"), 0x02);
  EXPECT_EQ(notify(tree, draw, "2"), 0x08);  // the copy mark, no drop
  EXPECT_EQ(notify(tree, draw, "3"), 0x09);
  EXPECT_EQ(notify(tree, draw, "4"), 0);
  EXPECT_TRUE(raises([&] { notify(tree, leaf, "[1, 2]"); }, JIX_M_NOTSCALAR));
  EXPECT_EQ(JIX_WinDragState().flags & WIDGET_DRAG_BUSY, 0u);
  JIX_StrDelete(&tree_fn, 1);
  JIX_StrDelete(&draw_fn, 1);
}

TEST_F(Dnd, ANotifyFunctionThatFailsEndsTheDrag) {
  WIDGET_REC *tree = record(2), *leaf = record(5);
  JIX_STRING fails = text("dnd_fails");
  JIX_WidgetSetDragNotify(tree, 1, &fails);
  JIX_StrDelete(&fails, 1);
  WIDGET_DRAG_STATE &drag = JIX_WinDragState();
  drag = WIDGET_DRAG_STATE{};
  drag.source = tree;
  drag.target = leaf;
  drag.abort = aborted;
  EXPECT_TRUE(raises([] { JIX_WidgetTreeCallDragNotify(); }, JIX_M_USER_ERR));
  EXPECT_EQ(wsi_recording().count("abort"), 1);
  EXPECT_EQ(drag.flags & WIDGET_DRAG_BUSY, 0u);
  // While a call runs, another drag-over answers 0x10 at once.
  drag.flags |= WIDGET_DRAG_BUSY;
  EXPECT_EQ(JIX_WidgetTreeCallDragNotify(), 0x10);
}

TEST_F(Dnd, TheZoneChoosesAmongTheAllowedPositions) {
  struct Case {
    int allowed, zone, position;
  };
  const Case cases[] = {{0x5, 1, 0x1}, {0x5, 2, 0x4}, {0x5, 4, 0},   {0x7, 0, 0x1}, {0x7, 3, 0x4},
                        {0x7, 1, 0x2}, {0x2, 0, 0x2}, {0x6, 0, 0x2}, {0x0, 2, 0},   {0x7, -1, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(JIX_WidgetDropPositionPick(c.allowed, c.zone), c.position) << c.allowed << " zone " << c.zone;
}

TEST_F(Dnd, DragSelectReducesTheSelectionToTheNodesThatMove) {
  auto vector_of = [](std::vector<JIX_LONG> ids) {
    JIX_VPTR v = nullptr;
    auto *d = reinterpret_cast<JIX_LONG *>(
        JIX_MakeTempVector(JIX_TYP_LONG, static_cast<JIX_MEMINT>(ids.size()), JIX_ARR_FILL_NONE, &v));
    std::copy(ids.begin(), ids.end(), d);
    return v;
  };
  auto ids_of = [](JIX_VPTR v) {
    std::vector<JIX_LONG> out;
    if (!(v->flags & JIX_VAR_ARRAY)) return std::vector<JIX_LONG>{v->value.l};
    const auto *d = reinterpret_cast<const JIX_LONG *>(v->value.arr->data);
    out.assign(d, d + v->value.arr->n_elts);
    return out;
  };
  // A folder and two of its children: the folder alone.
  JIX_VPTR r = JIX_WidgetTreeDragSelect(record(2), vector_of({3, 4, 5}));
  EXPECT_EQ(ids_of(r), std::vector<JIX_LONG>{3});
  JIX_Deltmp(r);
  // Unrelated nodes and a repeated one.
  r = JIX_WidgetTreeDragSelect(record(2), vector_of({4, 5, 4, 6}));
  EXPECT_EQ(ids_of(r), (std::vector<JIX_LONG>{4, 5}));
  JIX_Deltmp(r);
  EXPECT_EQ(JIX_WidgetTreeDragSelect(record(2), nullptr), nullptr);
  JIX_VPTR one = JIX_GettmpLong(5);
  EXPECT_EQ(JIX_WidgetTreeDragSelect(record(2), one), one);
  JIX_Deltmp(one);
  // A child node whose folder is selected is not dragged by itself.
  wsi_recording().selected = {3};
  r = JIX_WidgetTreeDragSelect(record(5), JIX_GettmpLong(1));
  EXPECT_EQ(r->value.l, 0);
  JIX_Deltmp(r);
  wsi_recording().selected = {};
  r = JIX_WidgetTreeDragSelect(record(6), JIX_GettmpLong(1));
  EXPECT_EQ(r->value.l, 1);
  JIX_Deltmp(r);
  // More than the fixed buffer holds.
  std::vector<JIX_LONG> many(300, 5);
  many[0] = 3;
  r = JIX_WidgetTreeDragSelect(record(2), vector_of(many));
  EXPECT_EQ(ids_of(r), std::vector<JIX_LONG>{3});
  JIX_Deltmp(r);
}

TEST_F(Dnd, NodesMoveAmongTheirSiblings) {
  run("x = widget_tree(f) & y = widget_tree(f)");  // f: 4, 5, 8, 9
  WIDGET_REC *f = record(3);
  auto order = [f] {
    std::string s;
    for (WIDGET_REC *c = JIX_WidgetTreeFirstChild(f); c; c = JIX_WidgetTreeNextSibling(c))
      s += std::to_string(c->id) + " ";
    return s;
  };
  EXPECT_EQ(order(), "4 5 8 9 ");
  JIX_WidgetTreeMoveNode(record(9), 0);
  EXPECT_EQ(order(), "9 4 5 8 ");
  JIX_WidgetTreeMoveNode(record(9), 2);
  EXPECT_EQ(order(), "4 5 9 8 ");
  JIX_WidgetTreeMoveNode(record(4), 100);
  EXPECT_EQ(order(), "5 9 8 4 ");
  JIX_WidgetTreeMoveNode(record(5), -1);
  EXPECT_EQ(order(), "9 8 4 5 ");
  EXPECT_EQ(JIX_WidgetPrevSibling(record(9)), nullptr);
  EXPECT_EQ(JIX_WidgetPrevSibling(record(4)), record(8));
  // The tree widget itself does not move.
  WIDGET_REC *base_first = record(1)->child;
  JIX_WidgetTreeMoveNode(record(2), -1);
  EXPECT_EQ(record(1)->child, base_first);
}

TEST_F(Dnd, CheckStates) {
  run("c = widget_tree(t, /checkbox, /folder) & cl = widget_tree(c)");
  WIDGET_REC *folder = record(8), *leaf = record(9), *plain = record(5);
  JIX_WidgetTreeSetCheckState(leaf, 2);
  EXPECT_EQ(leaf->area.tree.check_state, 2);  // checked (TREE_CHECKED 1)
  JIX_WidgetTreeSetCheckState(folder, 2);
  EXPECT_EQ(folder->area.tree.check_state, 3);  // partly checked (2)
  JIX_WidgetTreeSetCheckState(leaf, 0);
  EXPECT_EQ(leaf->area.tree.check_state, 1);
  JIX_WidgetTreeSetCheckState(leaf, 7);
  EXPECT_EQ(leaf->area.tree.check_state, 2);
  JIX_WidgetTreeSetCheckState(plain, 1);  // no check box
  EXPECT_EQ(plain->area.tree.check_state, 0);
  JIX_WidgetTreeSetCheckState(nullptr, 1);
  JIX_WidgetTreeSetCheckState(record(2), 1);  // the tree widget: nothing
  EXPECT_EQ(record(2)->area.tree.check_state, 0);
}

TEST_F(Dnd, TreeBitmapOfAWidgetThatIsNotATree) {
  EXPECT_TRUE(
      raises([] { JIX_WidgetTreeBitmapGet(JIX_WidgetHashFind(nullptr, 7)); }, JIX_M_WIDGET_INVALIDTYPFORKEYWORD));
  JIX_VPTR v = JIX_WidgetTreeBitmapGet(record(5));
  ASSERT_NE(v, nullptr);
  JIX_Deltmp(v);
}

}  // namespace
