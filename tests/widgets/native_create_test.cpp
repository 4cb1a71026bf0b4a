// The native side of creation: each type's window style and option bits,
// the fields of its native area, the menu bar and context-menu records, the
// refusals of menu buttons (made before any record, so that the menu gains
// no entry), and the tree's node pictures in its root's gallery.
#include <string>
#include <vector>

#include "widgets/widget_fixture.hpp"
#include "windows/images/w_images.hpp"
#include "windows/native/wid_w_cb.hpp"

namespace {

using jixtest::WidgetTest;

// The fixture gives each test the same starting widgets under fixed variable names, so the
// statements in the tables can name b, ex, nx, bar, pd and cm as parents. Changing a name or the
// order here changes what those statements are run on.
class NativeCreate : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // The order matters: b must exist before ex, nx, pd and cm can name it as their parent.
    // mbar=bar stores the ID of the menu bar in the variable bar, while bar_base keeps the ID of
    // the base that owns the bar.
    run("b = widget_base() & ex = widget_base(b, /exclusive) & nx = widget_base(b, /nonexclusive) & "
        "bar_base = widget_base(mbar=bar) & pd = widget_button(b, value='Menu', /menu) & "
        "cm = widget_base(b, /context_menu)");
  }
  // The cast makes the comparison with the uint32_t table values unsigned; several expected
  // styles, such as 0x96C80000, have the top bit set.
  static uint32_t style(const WIDGET_REC *w) { return static_cast<uint32_t>(w->win_style); }
  // Prints the variable in the language to learn the widget's ID, finds its record and walks the
  // sibling chain from the first child. Only direct children are counted, and the variable must
  // name a live widget because the record is dereferenced at once.
  static int children(const char *var) {
    int n = 0;
    for (WIDGET_REC *c = record(static_cast<JIX_ULONG>(number(std::string("print, ") + var)))->child; c;
         c = c->sibling)
      ++n;
    return n;
  }
  // The length field decides: with a length of 0 the character pointer is not read, and otherwise
  // exactly slen characters are copied, so no terminator is relied on.
  static std::string text(const JIX_STRING &s) { return s.slen > 0 ? std::string(s.s, s.slen) : ""; }
  // Turns a string variable into a vector that can be compared in one step. A null pointer or
  // another type gives an empty vector, a scalar gives one element, and an array gives its
  // elements in storage order.
  static std::vector<std::string> strings(JIX_VPTR v) {
    std::vector<std::string> out;
    if (!v || v->type != JIX_TYP_STRING) return out;
    if (!(v->flags & JIX_VAR_ARRAY)) return {text(v->value.str)};
    const auto *s = reinterpret_cast<const JIX_STRING *>(v->value.arr->data);
    for (JIX_MEMINT i = 0; i < v->value.arr->n_elts; ++i) out.push_back(text(s[i]));
    return out;
  }
};

// Each row creates a base and compares its complete style word, so an extra bit fails as surely as
// a missing one. The option bits are only checked for presence.
TEST_F(NativeCreate, BaseStylesFollowTheirKindAndTheFrameAttributes) {
  struct Case {
    const char *statement;
    uint32_t style;
    int frame_attr;
    uint64_t options;  // bits that must be set
  };
  // The differences between rows show how the bits add up. Against the plain 0x16CF0000,
  // tlb_frame_attr=1 takes away 0x00070000 and 4 takes away 0x00C80000 and adds 0x80000000; 5 is
  // both together, 0x96000000. The values 8 and 16 leave the style alone and appear only in
  // frame_attr, as 0x1 and 0x2. For a child base, sensitive=0 adds 0x08000000 and /frame adds
  // 0x00800000.
  const Case cases[] = {
      {"widget_base(/column)", 0x16CF0000, 0, 0},
      // No sizing border, minimize or maximize box: cannot be resized.
      {"widget_base(/column, tlb_frame_attr=1)", 0x16C80000, 0x4, 0},
      {"widget_base(tlb_frame_attr=2)", 0x16C70000, 0, 0},
      // A pop-up without caption, with a sizing border.
      {"widget_base(tlb_frame_attr=4)", 0x96070000, 0, 0},
      // A pop-up without caption or any border.
      {"widget_base(tlb_frame_attr=5)", 0x96000000, 0x4, 0},
      {"widget_base(tlb_frame_attr=8)", 0x16CF0000, 0x1, 0},
      {"widget_base(tlb_frame_attr=16)", 0x16CF0000, 0x2, 0},
      {"widget_base(/modal, group_leader=b)", 0x96C80000, 0x4, WOPT_MODAL},
      {"widget_base(/floating, group_leader=b)", 0x96CF0000, 0, WOPT_FLOATING},
      {"widget_base(/floating, group_leader=b, tlb_frame_attr=1)", 0x96C80000, 0x4, WOPT_FLOATING},
      {"widget_base(/scroll)", 0x16FF0000, 0, 0},
      {"widget_base(b)", 0x56000000, 0, 0},
      {"widget_base(b, /frame)", 0x56800000, 0, 0},
      {"widget_base(b, sensitive=0)", 0x5E000000, 0, 0},
      {"widget_base(b, /exclusive)", 0x56000000, 0, WOPT_EXCLUSIVE_BASE},
      {"widget_base(b, /toolbar)", 0x56000000, 0, WOPT_TOOLBAR},
  };
  for (const Case &c : cases) {
    WIDGET_REC *w = made(c.statement);
    // A failed creation ends the whole test here, since the lines below read through the pointer.
    ASSERT_NE(w, nullptr) << c.statement;
    EXPECT_EQ(style(w), c.style) << c.statement << std::hex << " gave 0x" << style(w);
    EXPECT_EQ(w->native.base.frame_attr, c.frame_attr) << c.statement;
    // Both sides are masked with the expected bits, so other options do not disturb the check, and
    // a row with 0 passes whatever the options are.
    EXPECT_EQ(w->options & c.options, c.options) << c.statement;
    // These two fields start at 1 for every kind of base in the table, the insensitive one
    // included.
    EXPECT_EQ(w->native.base.show_allowed, 1);
    EXPECT_EQ(w->native.base.updates_enabled, 1);
  }
}

TEST_F(NativeCreate, AMenuBarIsASecondRecordOfOneRowAndSizesAndOffsetsAreRecorded) {
  // The count is taken after SetUp has made its widgets, so only the records of the next statement
  // enter the difference: one for the base and one for its menu bar.
  const int before = jix::widget_hash_stats().records;
  WIDGET_REC *w = made("widget_base(mbar=m, xsize=100, x_scroll_size=50, xoffset=3)");
  EXPECT_EQ(jix::widget_hash_stats().records, before + 2);
  ASSERT_NE(w->child, nullptr);
  // The variable named by mbar receives the ID of the bar, and the bar is the first child of the
  // base.
  EXPECT_EQ(static_cast<long>(w->child->id), number("print, m"));
  EXPECT_TRUE(w->child->options & WOPT_MENUBAR);
  EXPECT_EQ(w->child->native.base.base_kind, 0x1);
  EXPECT_EQ(w->child->native.base.line_count, 1);
  EXPECT_EQ(HasMenuChild(w), 1);
  // b already holds a pull-down button and a context-menu base, yet the answer is 0: neither of
  // them counts as a menu child.
  EXPECT_EQ(HasMenuChild(record(static_cast<JIX_ULONG>(number("print, b")))), 0);
  // The whole mask is compared, not single bits: only XSIZE and X_SCROLL_SIZE were given, so a bit
  // set for any size that was left out would fail. The offset mask on the next line works in the
  // same way for XOFFSET alone.
  EXPECT_EQ(w->native.base.size_given, 0x4 | 0x10);
  EXPECT_EQ(w->native.base.offset_given, 0x1);
  WIDGET_REC *cm = record(static_cast<JIX_ULONG>(number("print, cm")));
  EXPECT_EQ(cm->options & (WOPT_CONTEXT_MENU | WOPT_CONTEXT_MENU_MARK), WOPT_CONTEXT_MENU | WOPT_CONTEXT_MENU_MARK);
  // Creating the context-menu base also marks its parent, here b.
  EXPECT_TRUE(cm->parent->options & WOPT_HAS_CONTEXT_MENU);
}

// The same button call gives different styles depending on the parent and on the type of the
// value, so the rows vary one of these at a time.
TEST_F(NativeCreate, ButtonStylesAreRadioCheckOwnerDrawnOrPlainByParentAndValue) {
  struct Case {
    const char *statement;
    uint32_t style;
    // value_kind is 2 exactly in the rows with a byte array and 1 in those with a string; the loop
    // ties the WOPT_BITMAP option to that same distinction.
    int button_kind, value_kind;
  };
  // Against the plain 0x54000000, a text in ex adds 0x9 and in nx 0x3, while a byte array adds 0xB
  // in both. button_kind stays 1 for all four, so it follows the parent and not the style. For
  // menu entries the style is 0, but button_kind is still 2.
  const Case cases[] = {
      {"widget_button(b, value='ok')", 0x54000000, 0, 1},
      {"widget_button(ex, value='one')", 0x54000009, 1, 1},
      {"widget_button(nx, value='one')", 0x54000003, 1, 1},
      // A bitmap in either base is owner-drawn and neither a radio button
      // nor a check box.
      {"widget_button(ex, value=bytarr(2, 8))", 0x5400000B, 1, 2},
      {"widget_button(nx, value=bytarr(4, 4, 3))", 0x5400000B, 1, 2},
      {"widget_button(b, value='ok', /flat)", 0x54008000, 0, 1},
      {"widget_button(b, value='ok', /frame)", 0x54800000, 0, 1},
      {"widget_button(b, value='ok', /align_left)", 0x54000100, 0, 1},
      {"widget_button(b, value='ok', /align_center)", 0x54000300, 0, 1},
      {"widget_button(b, value='ok', /align_right)", 0x54000200, 0, 1},
      {"widget_button(b, value='ok', sensitive=0)", 0x5C000000, 0, 1},
      // A pull-down button in an ordinary base has a window; entries of a
      // menu bar, a pull-down menu or a context menu have none.
      {"widget_button(b, value='M', /menu)", 0x54000000, 2, 1},
      {"widget_button(bar, value='File')", 0, 2, 1},
      {"widget_button(pd, value='Open')", 0, 2, 1},
      {"widget_button(cm, value='Cut')", 0, 2, 1},
  };
  for (const Case &c : cases) {
    WIDGET_REC *w = made(c.statement);
    ASSERT_NE(w, nullptr) << c.statement;
    EXPECT_EQ(style(w), c.style) << c.statement << std::hex << " gave 0x" << style(w);
    EXPECT_EQ(w->native.button.button_kind, c.button_kind) << c.statement;
    EXPECT_EQ(w->native.button.value_kind, c.value_kind) << c.statement;
    // The comparison with 0 reduces the masked bits to a truth value, so it can be checked against
    // value_kind == 2 for both outcomes.
    EXPECT_EQ((w->options & WOPT_BITMAP) != 0, c.value_kind == 2) << c.statement;
  }
  WIDGET_REC *acc = made("widget_button(b, value='Save', accelerator='Ctrl+Shift+S', font='Arial*12', /no_release)");
  // The accelerator text is split into a modifier mask, 0x6 for Ctrl and Shift together, and the
  // key character. The font name is kept as it was written.
  EXPECT_EQ(acc->native.button.accel_modifiers, 0x6);
  EXPECT_EQ(acc->native.button.accel_key, 'S');
  EXPECT_EQ(text(acc->native.button.font_name), "Arial*12");
  EXPECT_TRUE(acc->options & WOPT_NO_RELEASE);
  EXPECT_EQ(made("widget_button(b, value='t', tooltip='tip')")->tooltip.slen, 3);
}

// A refusal must come before anything is linked or registered. The test therefore looks at two
// places: the child chain of the parent and the number of records in the widget table.
TEST_F(NativeCreate, RefusedMenuButtonsLeaveNoEntryInTheirMenu) {
  struct Case {
    const char *statement;
    const char *parent;
    const char *message;
  };
  // The last two rows separate two kinds of bad text: 'Ctrl O' lacks the plus sign and is
  // malformed, while 'S' is well formed but has no modifier. The ACCELERATOR refusals for submenus
  // and context menus concern the place of the button, as their texts 'Ctrl+O' and 'Ctrl+X' are
  // well formed.
  const Case cases[] = {
      {"w = widget_button(pd, value='x', tooltip='t')", "pd",
       "WIDGET_BUTTON: Tooltips are not available for menu items."},
      {"w = widget_button(pd, value='Open', accelerator='Ctrl+O', /menu)", "pd",
       "WIDGET_BUTTON: Parents of submenus cannot use the ACCELERATOR keyword."},
      {"w = widget_button(cm, value='Cut', accelerator='Ctrl+X')", "cm",
       "WIDGET_BUTTON: Context menu items cannot use the ACCELERATOR keyword."},
      {"w = widget_button(pd, value='Open', accelerator='Ctrl O')", "pd",
       "WIDGET_BUTTON: Incorrectly formed ACCELERATOR keyword value."},
      {"w = widget_button(pd, value='Open', accelerator='S')", "pd",
       "WIDGET_BUTTON: This accelerator requires at least one modifier key."},
  };
  for (const Case &c : cases) {
    // Both counts are taken anew in each round, so something left behind is reported for the
    // statement that left it and not for the rows after it.
    const int entries = children(c.parent);
    const int records = jix::widget_hash_stats().records;
    // The text from error_of ends with a line break, which is added to the expected message here.
    EXPECT_EQ(error_of(c.statement), std::string(c.message) + "\n") << c.statement;
    EXPECT_EQ(children(c.parent), entries) << c.statement;
    EXPECT_EQ(jix::widget_hash_stats().records, records) << c.statement;
  }
  // An entry of the pull-down menu may have an accelerator.
  EXPECT_EQ(made("widget_button(pd, value='Open', accelerator='Ctrl+O')")->native.button.accel_key, 'O');
}

// Covers the widget types with few special rules: numeric fields first, then the style words in
// one table, then the draw widget's sizes and retain modes.
TEST_F(NativeCreate, SlidersTextsLabelsListsAndDrawWidgetsTakeTheirFields) {
  WIDGET_REC *s = made("widget_slider(b, minimum=-5, maximum=5, scroll=0, title='T', /drag)");
  // scroll=0 is stored as a line step of 1, while scroll=7 further down is stored unchanged.
  EXPECT_EQ(s->native.slider.line_step, 1);
  EXPECT_EQ(s->native.slider.bar_start, -5);
  EXPECT_EQ(s->native.slider.bar_end, 5);
  EXPECT_EQ(style(s), 0x56000006u);
  EXPECT_EQ(text(s->title), "T");
  EXPECT_TRUE(s->options & WOPT_SLIDER_DRAG);
  // Vertical differs from horizontal only in the lowest bit, 0x56000007 against 0x56000006.
  EXPECT_EQ(style(made("widget_slider(b, /vertical)")), 0x56000007u);
  EXPECT_EQ(made("widget_slider(b, scroll=7)")->native.slider.line_step, 7);

  WIDGET_REC *t = made("widget_text(b, value=['a', 'b'])");
  // Each line is followed by a line break as an element of its own, so two lines become four
  // strings. With /no_newline the two strings stay as they are.
  EXPECT_EQ(strings(t->native.text.value_var), (std::vector<std::string>{"a", "\r\n", "b", "\r\n"}));
  WIDGET_REC *tn = made("widget_text(b, value=['a', 'b'], /no_newline)");
  EXPECT_EQ(strings(tn->native.text.value_var), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(tn->native.text.no_newline, 1);
  struct StyleCase {
    const char *statement;
    uint32_t style;
  };
  // /scroll on a text brings the 0x44 that ysize=3 brings, even without a YSIZE, and adds
  // 0x00300000; /wrap then takes away 0x00100000 and 0x80. On labels, centre and right alignment
  // replace 0x0C by 0x01 or 0x02 and leave 0x80 in place.
  const StyleCase styles[] = {
      {"widget_text(b)", 0x54000180},
      {"widget_text(b, ysize=3)", 0x540001C4},
      {"widget_text(b, /scroll)", 0x543001C4},
      {"widget_text(b, /scroll, /wrap)", 0x54200144},
      {"widget_label(b, value='x')", 0x5400008C},
      {"widget_label(b, value='x', /align_center)", 0x54000081},
      {"widget_label(b, value='x', /align_right)", 0x54000082},
      {"widget_label(b, value='x', /sunken_frame)", 0x5400108C},
      {"widget_label(b, value='x', /frame)", 0x5480008C},
      {"widget_list(b)", 0x54B00101},
      {"widget_list(b, /multiple)", 0x54B00901},
      {"widget_draw(b)", 0x56000000},
      {"widget_draw(b, /frame)", 0x56800000},
  };
  // The streamed message is evaluated only when the comparison fails, so the second creation in it
  // does not happen in a passing run.
  for (const StyleCase &c : styles)
    EXPECT_EQ(style(made(c.statement)), c.style)
        << c.statement << std::hex << " gave 0x" << style(made(c.statement));

  WIDGET_REC *d = made("widget_draw(b)");
  // Without any size keyword the draw widget is 100 by 100, and the scroll size is filled in with
  // the same number even without /scroll.
  EXPECT_EQ(d->xsize, 100);
  EXPECT_EQ(d->ysize, 100);
  EXPECT_EQ(d->x_scroll_size, 100);
  WIDGET_REC *ds = made("widget_draw(b, /scroll)");
  EXPECT_EQ(ds->x_scroll_size, 100);
  EXPECT_EQ(ds->xsize, 100);
  struct RetainCase {
    const char *statement;
    int retain;
  };
  // With graphics_level=2 a retain of 1 becomes 0, while 2 is kept. /app_scroll gives 0 with or
  // without that level, even when 2 was asked for. If nothing is given the field stays -1.
  const RetainCase retains[] = {
      {"widget_draw(b)", -1},
      {"widget_draw(b, retain=1)", 1},
      {"widget_draw(b, graphics_level=2, retain=1)", 0},
      {"widget_draw(b, graphics_level=2, retain=2)", 2},
      {"widget_draw(b, graphics_level=2)", -1},
      {"widget_draw(b, graphics_level=2, retain=2, /app_scroll)", 0},
      {"widget_draw(b, retain=2, /app_scroll)", 0},
  };
  for (const RetainCase &c : retains) EXPECT_EQ(made(c.statement)->native.draw.retain, c.retain) << c.statement;
  EXPECT_EQ(text(made("widget_draw(b, graphics_level=2, classname='ViewWindow')")->native.draw.classname),
            "ViewWindow");
  // Without graphics_level=2 the class name is dropped, not refused: the widget is made and the
  // field stays empty.
  EXPECT_EQ(made("widget_draw(b, classname='ViewWindow')")->native.draw.classname.slen, 0);
}

// Follows one root through its nodes. The pictures live in the root's gallery, and each node holds
// only a packed pair of collection and place, so the order of the creations below decides the
// expected numbers.
TEST_F(NativeCreate, TreeNodesAreNamedInheritCheckBoxesAndSharePicturesInTheRootsGallery) {
  WIDGET_REC *root = made("widget_tree(b, /checkbox)");
  // made() returns a record, but the statements that follow need a variable to name the parent, so
  // the root's ID is stored in t.
  run(("t = " + std::to_string(root->id)).c_str());
  ASSERT_NE(root->native.tree.gallery, nullptr);
  // The three built-in pictures take places 0, 1 and 2 of collection 0; the leaf, the folder and
  // the expanded folder below use them in that order. The first added picture therefore gets place
  // 3.
  EXPECT_EQ(jix::gallery_stats(root->native.tree.gallery, 0).builtin, 3);
  WIDGET_REC *leaf = made("widget_tree(t)");
  EXPECT_EQ(text(leaf->native.tree.node_text), "Tree");
  EXPECT_EQ(leaf->area.tree.checkbox, 1) << "the check box of the parent is inherited";
  EXPECT_EQ(leaf->native.tree.root, root);
  EXPECT_EQ(leaf->native.tree.node_image, JIX_WinPackImagePair(0, 0));
  EXPECT_TRUE(leaf->options & WOPT_MASK);
  WIDGET_REC *folder = made("widget_tree(t, value='F', /folder)");
  EXPECT_EQ(folder->native.tree.node_image, JIX_WinPackImagePair(0, 1));
  EXPECT_EQ(made("widget_tree(t, /folder, /expanded)")->native.tree.node_image, JIX_WinPackImagePair(0, 2));
  // An explicit checkbox=0 wins over the value inherited from the parent.
  EXPECT_EQ(made("widget_tree(t, value='off', checkbox=0)")->area.tree.checkbox, 0);

  // Equal pictures share one place; another size is another collection.
  WIDGET_REC *p1 = made("widget_tree(t, value='p', bitmap=bytarr(16, 16, 3) + 7b)");
  // The second array is built separately from the first, so the shared place comes from equal
  // contents and not from using the same variable.
  WIDGET_REC *p2 = made("widget_tree(t, value='q', bitmap=bytarr(16, 16, 3) + 7b)");
  EXPECT_EQ(p1->native.tree.node_image, JIX_WinPackImagePair(0, 3));
  EXPECT_EQ(p2->native.tree.node_image, p1->native.tree.node_image);
  EXPECT_EQ(jix::gallery_use_count(root->native.tree.gallery, 0, 3), 2);
  WIDGET_REC *big = made("widget_tree(t, value='r', bitmap=bytarr(24, 24, 4))");
  // A 24 by 24 picture does not fit the 16 by 16 collection and opens collection 1, where it takes
  // place 0 because no built-in pictures stand before it.
  EXPECT_EQ(big->native.tree.node_image, JIX_WinPackImagePair(1, 0));
  JIX_WidgetDestroy(p2, 0);
  // Destroying p2 gives back one use, and p1 still holds the picture. The pointer p2 must not be
  // read after the destroy call.
  EXPECT_EQ(jix::gallery_use_count(root->native.tree.gallery, 0, 3), 1);

  // With /no_bitmaps the root has no gallery at all, so code that reads the gallery must be ready
  // for null.
  EXPECT_EQ(made("widget_tree(b, /no_bitmaps)")->native.tree.gallery, nullptr);
  EXPECT_EQ(made("widget_tree(b, /multiple)")->native.tree.selection_mode, 4);
  EXPECT_EQ(error_of("w = widget_tree(t, value=5)"),
            "WIDGET_TREE: String expression required in this context: <INT      (       5)>.\n");
}

// Checks that the keywords of these types end up in their records; for the tab and the droplist it
// also checks that win_style remains 0.
TEST_F(NativeCreate, TabsCombosDroplistsAndActiveXKeepTheirSettings) {
  WIDGET_REC *tab = made("widget_tab(b, location=2, /multiline, sensitive=0)");
  EXPECT_EQ(tab->native.tab.location, 2);
  EXPECT_EQ(tab->native.tab.multiline, 1);
  EXPECT_EQ(tab->win_style, 0);
  // With a style of 0, the insensitive state is kept in xflags, unlike the bases and buttons
  // above, whose style word carries it.
  EXPECT_EQ(tab->xflags, WA_INSENSITIVE);
  WIDGET_REC *combo = made("widget_combobox(b, value=['a', 'b'], /editable, /list_events)");
  EXPECT_TRUE(combo->options & WOPT_EDITABLE);
  EXPECT_EQ(JIX_WSI_GetListEvents(combo), 1);
  EXPECT_EQ(strings(combo->native.list.value_var), (std::vector<std::string>{"a", "b"}));
  WIDGET_REC *drop = made("widget_droplist(b, value=['x'], title='Pick')");
  EXPECT_EQ(text(drop->title), "Pick");
  EXPECT_EQ(drop->win_style, 0);
  WIDGET_REC *ax = made("widget_activex(b, 'some.control', id_type=1)");
  // The stored kind is not the keyword's number: id_type=1 gives 2, and the identifier in braces
  // without ID_TYPE gives 1.
  EXPECT_EQ(ax->native.activex.id_kind, 2);
  EXPECT_EQ(text(ax->native.activex.class_id), "some.control");
  EXPECT_EQ(made("widget_activex(b, '{8E27C92B-1264-101C-8A2F-040224009C02}')")->native.activex.id_kind, 1);
}

}  // namespace
