// Tree widgets' slots and images on the headless window system (the rows
// are the records' own there): selection through SET_TREE_SELECT, the
// selection's order, expansion, SET_VALUE, TREE_BITMAP read back, index
// moves, and the gallery's collections and use counts.
#include <string>
#include <vector>

#include "windows/widget_window_fixture.hpp"
#include "windows/images/w_images.hpp"
#include "windows/tree/w_tree.hpp"
#include "windows/tree/wid_w_cb_tree.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(TreeSlots);

using jixtest::WidgetWindowTest;

class TreeSlots : public WidgetWindowTest {
 protected:
  // The selected node IDs as the slot gives them, sorted or not, as the
  // names of the variables holding them ("c a").
  std::string selection(const char *tree, int sorted, const std::vector<std::string> &names) {
    JIX_VPTR sel = nullptr;
    JIX_WSI_GetTreeSelect(var(tree), sorted, &sel);
    std::string out;
    if (!sel) return "none";
    const JIX_MEMINT n = (sel->flags & JIX_VAR_ARRAY) ? sel->value.arr->n_elts : 1;
    const auto *first = (sel->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_LONG *>(sel->value.arr->data)
                                                     : &sel->value.l;
    // Taken out before any statement runs (statements clean temporaries up).
    const std::vector<JIX_LONG> ids(first, first + n);
    JIX_Deltmp(sel);
    for (JIX_LONG id : ids)
      for (const std::string &name : names)
        if (var(name)->id == static_cast<JIX_ULONG>(id)) out += (out.empty() ? "" : " ") + name;
    return out;
  }
};

TEST_F(TreeSlots, SelectingInASingleSelectionTreeMovesTheSelectionAndTheCaret) {
  run("b = widget_base() & t = widget_tree(b) & a = widget_tree(t, value='A') & c = widget_tree(t, value='C')");
  realize(var("b"));
  run("widget_control, a, /set_tree_select");
  EXPECT_EQ(var("t")->native.tree.caret, var("a"));
  run("widget_control, c, /set_tree_select");
  EXPECT_EQ(selection("t", 1, {"a", "c"}), "c");
  EXPECT_EQ(var("t")->native.tree.caret, var("c"));
  run("widget_control, c, set_tree_select=0");
  EXPECT_EQ(selection("t", 1, {"a", "c"}), "none");
}

TEST_F(TreeSlots, TheSelectionComesInSelectionOrderOrSortedIntoTreeOrder) {
  run("b = widget_base() & t = widget_tree(b, /multiple) & a = widget_tree(t, value='A', /folder, /expanded)");
  run("a1 = widget_tree(a, value='A1') & c = widget_tree(t, value='C')");
  realize(var("b"));
  run("widget_control, c, /set_tree_select & widget_control, a1, /set_tree_select & widget_control, a, "
      "/set_tree_select");
  const std::vector<std::string> names = {"a", "a1", "c"};
  EXPECT_EQ(selection("t", 0, names), "c a1 a");
  EXPECT_EQ(selection("t", 1, names), "a a1 c");
  // WIDGET_INFO answers the tree order.
  EXPECT_EQ(number("print, total(widget_info(t, /tree_select) ne [a, a1, c])"), 0);
  // 0 clears; an ID list selects each.
  run("widget_control, t, set_tree_select=0");
  EXPECT_EQ(selection("t", 1, names), "none");
  run("widget_control, t, set_tree_select=[c, a]");
  EXPECT_EQ(selection("t", 0, names), "c a");
}

TEST_F(TreeSlots, ANodeOfAnotherTreeIsRefusedAfterTheEarlierOnesWereSelected) {
  run("b = widget_base() & t = widget_tree(b, /multiple) & a = widget_tree(t, value='A') & c = widget_tree(t)");
  run("t2 = widget_tree(b) & x = widget_tree(t2, value='X') & btn = widget_button(b, value='B')");
  realize(var("b"));
  EXPECT_EQ(code_of("widget_control, t, set_tree_select=[a, x, c]"), JIX_M_WIDGET_TREE_BAD_CHILD);
  EXPECT_EQ(selection("t", 1, {"a", "c", "x"}), "a");
  // A widget that is no node at all is refused too, and never joins the list.
  EXPECT_EQ(code_of("widget_control, t, set_tree_select=[btn]"), JIX_M_WIDGET_TREE_BAD_CHILD);
  EXPECT_EQ(selection("t", 1, {"a", "c", "x"}), "a");
}

TEST_F(TreeSlots, ExpansionValuesAndIndexMoves) {
  run("b = widget_base() & t = widget_tree(b) & f = widget_tree(t, value='F', /folder)");
  run("f1 = widget_tree(f, value='F1') & f2 = widget_tree(f, value='F2') & g = widget_tree(t, value='G')");
  realize(var("b"));
  // Only a folder expands; its standard image follows.
  run("widget_control, f, /set_tree_expanded & widget_control, g, /set_tree_expanded");
  EXPECT_EQ(number("print, 10 * widget_info(f, /tree_expanded) + widget_info(g, /tree_expanded)"), 10);
  EXPECT_EQ(var("f")->native.tree.node_image >> 32, 2u);
  run("widget_control, f, set_tree_expanded=0");
  EXPECT_EQ(var("f")->native.tree.node_image >> 32, 1u);
  // SET_VALUE and GET_VALUE; the tree widget itself has the empty text.
  run("widget_control, g, set_value='Gee' & widget_control, g, get_value=v & widget_control, t, get_value=w");
  EXPECT_EQ(run("print, v + string(strlen(w), format='(i0)')"), "Gee0\n");
  EXPECT_NE(code_of("widget_control, g, set_value=5"), 0);
  EXPECT_EQ(run("widget_control, g, get_value=v & print, v"), "Gee\n");
  // A realized folder moved first keeps its subtree, realized again.
  run("widget_control, g, set_tree_index=0");
  EXPECT_EQ(number("print, 100 * widget_info(g, /tree_index) + 10 * widget_info(f, /tree_index) + "
                   "widget_info(f1, /realized)"),
            11);
  run("widget_control, f, set_tree_index=0");
  EXPECT_EQ(number("print, 100 * widget_info(f, /tree_index) + 10 * widget_info(f2, /tree_index) + "
                   "widget_info(f2, /realized)"),
            11);
}

TEST_F(TreeSlots, TheGalleryCountsSharedImagesAndReadsThemBack) {
  run("b = widget_base() & t = widget_tree(b)");
  run("p16 = bytarr(16, 16, 3) & p16[3, 4, *] = [10, 20, 30] & p32 = bytarr(32, 32, 3) + 7b");
  run("n1 = widget_tree(t, bitmap=p16) & n2 = widget_tree(t, bitmap=p16) & n3 = widget_tree(t, bitmap=p32)");
  void *gallery = var("t")->native.tree.gallery;
  ASSERT_NE(gallery, nullptr);
  // 16 × 16 after the three standard images; a second use shares it.
  EXPECT_EQ(var("n1")->native.tree.node_image, JIX_WinPackImagePair(0, 3));
  EXPECT_EQ(var("n2")->native.tree.node_image, JIX_WinPackImagePair(0, 3));
  EXPECT_EQ(jix::gallery_use_count(gallery, 0, 3), 2);
  EXPECT_EQ(var("n3")->native.tree.node_image, JIX_WinPackImagePair(1, 0));
  // Read back byte for byte; a standard image reads as 0.
  EXPECT_EQ(
      number(
          "print, long(total(widget_info(n1, /tree_bitmap) ne p16) + total(widget_info(n3, /tree_bitmap) ne p32))"),
      0);
  EXPECT_EQ(number("print, long(total(size(widget_info(n3, /tree_bitmap), /dimensions) ne [32, 32, 3]))"), 0);
  run("leaf = widget_tree(t)");
  EXPECT_EQ(number("print, widget_info(leaf, /tree_bitmap)"), 0);
  // RGBA pictures that differ only where alpha is 0 are the same image.
  run("q = bytarr(16, 16, 4) + 255b & q[0, 0, 3] = 0 & q2 = q & q2[0, 0, 0:2] = [1, 2, 3]");
  run("r1 = widget_tree(t, bitmap=q) & r2 = widget_tree(t, bitmap=q2)");
  EXPECT_EQ(var("r1")->native.tree.node_image, var("r2")->native.tree.node_image);
  // An all-transparent picture becomes the window colour.
  run("z = bytarr(16, 16, 4) & r3 = widget_tree(t, bitmap=z)");
  EXPECT_EQ(number("print, long(total(widget_info(r3, /tree_bitmap) ne 255b))"), 0);
  // A released image stays (count 0) and is found again.
  run("widget_control, n1, /destroy & widget_control, n2, /destroy");
  EXPECT_EQ(jix::gallery_use_count(gallery, 0, 3), 0);
  run("n4 = widget_tree(t, bitmap=p16)");
  EXPECT_EQ(var("n4")->native.tree.node_image, JIX_WinPackImagePair(0, 3));
  // SET_TREE_BITMAP, 0 gives the standard image back.
  run("widget_control, n4, set_tree_bitmap=p32");
  EXPECT_EQ(var("n4")->native.tree.node_image, JIX_WinPackImagePair(1, 0));
  run("widget_control, n4, set_tree_bitmap=0");
  EXPECT_EQ(var("n4")->native.tree.node_image, JIX_WinPackImagePair(0, 0));
  EXPECT_EQ(jix::gallery_use_count(gallery, 1, 0), 1);
}

}  // namespace
