// Trees on Qt's offscreen platform: a realized tree is a QTreeWidget whose
// items mirror the records; QTest clicks and keys on it give the events of
// the headless tables; taller images make taller rows; the check looks.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "windows/widget_window_fixture.hpp"
#include "windows/qt/qt_tree.hpp"
#include "windows/tree/w_tree.hpp"
#include "windows/tree/wid_w_cb_tree.hpp"
#include "windows/tree/wid_w_tree_dnd.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtTree);

using Strings = std::vector<std::string>;

class QtTree : public jixtest::QtOffscreenTest {
 protected:
  static WIDGET_REC *var(const std::string &name) {
    return JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, " + name)));
  }
  // Realizes base b and finds the view of tree t.
  QTreeWidget *show() {
    run("widget_control, b, /realize");
    tree = var("t");
    control = JIX_WinTreeControl(tree);
    return tree->top_window ? ws::qt_tree_view(tree->top_window) : nullptr;
  }
  QTreeWidgetItem *item(const std::string &name) {
    const auto id = static_cast<qlonglong>(var(name)->id);
    for (QTreeWidgetItemIterator it(view); *it; ++it)
      if ((*it)->data(0, Qt::UserRole).toLongLong() == id) return *it;
    return nullptr;
  }
  // The middle of a node's label.
  QPoint label(const std::string &name) {
    int r[4] = {};
    EXPECT_TRUE(TreeLabelRect(tree, var(name), r)) << name;
    return QPoint((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
  }
  void click(const std::string &name, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, label(name));
    ws::pump_messages();
  }
  Strings events() { return jixtest::taken_events(&run_statement); }

  WIDGET_REC *tree = nullptr;
  ws::TreeControl *control = nullptr;
  QTreeWidget *view = nullptr;
};

TEST_F(QtTree, ClicksAndKeysOnTheViewGiveTheTreeEvents) {
  run("b = widget_base() & t = widget_tree(b, /multiple, scr_xsize=300, scr_ysize=300)");
  run("n0 = widget_tree(t, value='zero') & n1 = widget_tree(t, value='one') & f = widget_tree(t, value='F', "
      "/folder)");
  run("f1 = widget_tree(f, value='inside') & n3 = widget_tree(t, value='three')");
  view = show();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->topLevelItemCount(), 4);
  EXPECT_EQ(item("n1")->text(0), "one");
  click("n1");
  EXPECT_EQ(events(), (Strings{"WIDGET_TREE_SEL 0 1"}));
  EXPECT_TRUE(item("n1")->isSelected());
  EXPECT_EQ(view->currentItem(), item("n1"));
  // Ctrl adds; the records and the view agree.
  click("n3", Qt::ControlModifier);
  EXPECT_EQ(events(), (Strings{"WIDGET_TREE_SEL 0 1"}));
  EXPECT_TRUE(item("n1")->isSelected());
  EXPECT_TRUE(item("n3")->isSelected());
  EXPECT_EQ(number("print, long(total(widget_info(t, /tree_select) ne [n1, n3]))"), 0);
  // A plain Up leaves one node selected: the one above the caret.
  QTest::keyClick(view, Qt::Key_Up);
  ws::pump_messages();
  EXPECT_EQ(number("print, long(total(widget_info(t, /tree_select) ne [f]))"), 0);
  int selected = 0;
  for (QTreeWidgetItemIterator it(view); *it; ++it) selected += (*it)->isSelected() ? 1 : 0;
  EXPECT_EQ(selected, 1);
  events();
  // The folder's expand button expands it, with the expansion event.
  const QRect r = view->visualItemRect(item("f"));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    QPoint(r.left() - view->indentation() / 2, r.center().y()));
  ws::pump_messages();
  EXPECT_TRUE(item("f")->isExpanded());
  EXPECT_EQ(events(), (Strings{"WIDGET_TREE_EXPAND 1 1"}));
  // Double click: CLICKS 2 (after the click's event unless Qt takes the
  // first press for the second of a double click).
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, label("f1"));
  ws::pump_messages();
  const Strings e = events();
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e.back(), "WIDGET_TREE_SEL 0 2");
  // The program's selection is mirrored.
  run("widget_control, t, set_tree_select=[n0]");
  EXPECT_TRUE(item("n0")->isSelected());
  EXPECT_FALSE(item("f1")->isSelected());
}

TEST_F(QtTree, SpaceTogglesTheCheckBoxAndTheItemFollowsValueAndIndex) {
  run("b = widget_base() & t = widget_tree(b, /checkbox, scr_xsize=300, scr_ysize=200)");
  run("a = widget_tree(t, value='a') & c = widget_tree(t, value='c', /checked)");
  view = show();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(item("a")->checkState(0), Qt::Unchecked);
  EXPECT_EQ(item("c")->checkState(0), Qt::Checked);
  click("a");
  events();
  QTest::keyClick(view, Qt::Key_Space);
  ws::pump_messages();
  EXPECT_EQ(item("a")->checkState(0), Qt::Checked);
  EXPECT_EQ(events(), (Strings{"WIDGET_TREE_CHECKED 2 1"}));
  // SET_VALUE changes the item's text; SET_TREE_INDEX its place.
  run("widget_control, a, set_value='renamed' & widget_control, c, set_tree_index=0");
  EXPECT_EQ(item("a")->text(0), "renamed");
  EXPECT_EQ(view->topLevelItem(0), item("c"));
  EXPECT_EQ(item("c")->checkState(0), Qt::Checked);
  // A node added to the realized tree gets its item.
  run("d = widget_tree(t, value='d') & widget_control, b, /realize");
  ASSERT_NE(item("d"), nullptr);
  EXPECT_EQ(view->topLevelItem(2), item("d"));
  // A destroyed node's item goes.
  run("widget_control, d, /destroy");
  EXPECT_EQ(view->topLevelItemCount(), 2);
}

TEST_F(QtTree, ATallerImageMakesARowOfWholeBaseRows) {
  run("b = widget_base() & t = widget_tree(b, scr_xsize=300, scr_ysize=300)");
  run("small = widget_tree(t, value='small') & big = widget_tree(t, value='big', bitmap=bytarr(32, 32, 3) + 100b)");
  view = show();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(control, nullptr);
  const int base = control->base_row_height();
  ASSERT_GT(base, 16);  // a 32-pixel image needs two rows
  const int small = control->row_height(static_cast<std::int64_t>(var("small")->id));
  EXPECT_EQ(small, base);
  EXPECT_EQ(control->row_height(static_cast<std::int64_t>(var("big")->id)), 2 * small);
  EXPECT_EQ(JIX_WinTreeItemIntegral(var("big")), 2);
  EXPECT_EQ(view->iconSize(), QSize(32, 32));
}

TEST_F(QtTree, TheThreeCheckLooksDifferAndGreyedOnesDifferFromEnabledOnes) {
  run("b = widget_base() & t = widget_tree(b, /checkbox, /no_bitmaps, scr_xsize=200, scr_ysize=300)");
  // Folders all, so that every row has the same parts.
  run("u = widget_tree(t, value='x', /folder) & k = widget_tree(t, value='x', /folder, /checked)");
  run("p = widget_tree(t, value='x', /folder) & widget_control, p, set_tree_checked=-1");
  run("ui = widget_tree(t, value='x', /folder) & ki = widget_tree(t, value='x', /folder, /checked)");
  run("pi = widget_tree(t, value='x', /folder) & widget_control, pi, set_tree_checked=-1");
  run("widget_control, ui, sensitive=0 & widget_control, ki, sensitive=0 & widget_control, pi, sensitive=0");
  view = show();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(item("p")->checkState(0), Qt::PartiallyChecked);
  EXPECT_FALSE(item("pi")->flags() & Qt::ItemIsEnabled);
  const QImage shot = view->viewport()->grab().toImage();
  auto row = [&](const char *name) { return shot.copy(view->visualItemRect(item(name))); };
  const QImage u = row("u"), k = row("k"), p = row("p");
  EXPECT_NE(u, k);
  EXPECT_NE(k, p);
  EXPECT_NE(u, p);
  EXPECT_NE(u, row("ui"));
  EXPECT_NE(k, row("ki"));
  EXPECT_NE(p, row("pi"));
}

TEST_F(QtTree, ADragWithTheMouseDropsOnTheNodeReleasedOver) {
  jixtest::compile_text_once("function qtt_all, dest, source, modifiers, default\n  return, 7\nend\n");
  run("b = widget_base() & t = widget_tree(b, /draggable, drop_events=1, drag_notify='qtt_all', scr_xsize=300, "
      "scr_ysize=300)");
  run("n0 = widget_tree(t, value='zero') & n1 = widget_tree(t, value='one') & n2 = widget_tree(t, value='two')");
  view = show();
  ASSERT_NE(view, nullptr);
  const QPoint from = label("n0");
  const QRect target = view->visualItemRect(item("n2"));
  const QPoint middle(label("n2").x(), target.center().y());
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(view->viewport(), from + QPoint(0, kTreeDragThreshold + 2));
  QTest::mouseMove(view->viewport(), middle);
  ws::pump_messages();
  EXPECT_TRUE(jix::tree_dragging());
  EXPECT_EQ(jix::tree_drop_highlight(tree), var("n2"));
  // The dragged row follows the pointer in a window of its own, its label
  // drawn as the tree draws it.
  const ws::WindowId image = jix::tree_drag_image_window();
  ASSERT_NE(image, ws::kNoWindow);
  EXPECT_TRUE(ws::is_visible(image));
  EXPECT_EQ(ws::parent_window(image), ws::kNoWindow);
  std::vector<std::uint32_t> pixels;
  int iw = 0, ih = 0;
  ASSERT_TRUE(ws::capture_window(image, &pixels, &iw, &ih));
  ASSERT_FALSE(pixels.empty());
  EXPECT_NE(std::count(pixels.begin(), pixels.end(), pixels.front()), static_cast<std::ptrdiff_t>(pixels.size()));
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, middle);
  ws::pump_messages();
  EXPECT_FALSE(jix::tree_dragging());
  EXPECT_FALSE(ws::window_exists(image));
  Strings drops;
  for (const std::string &e : events())
    if (e.rfind("WIDGET_DROP", 0) == 0) drops.push_back(e);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0], "WIDGET_DROP " + std::to_string(tree->id) + " 2 " + std::to_string(middle.x()) + " " +
                          std::to_string(middle.y()) + " 0");
  // The drop event is the target node's.
  EXPECT_EQ(tree->top->ev_head, nullptr);
}

}  // namespace
