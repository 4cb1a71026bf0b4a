// WIDGET_CONTROL through the recording window-system table: the order of
// its steps, the event routines, offsets and units, the flush at the end
// (and none for a base whose updating is off, read before DESTROY may
// release its record), and the whole-call keywords without a widget.
#include <string>

#include "widgets/widget_fixture.hpp"

namespace {

using jixtest::WidgetTest;
using jixtest::wsi_recording;

// The helpers take the name of an interpreter variable, not an identifier, and look its widget up
// on each call. A test can therefore name widgets as its statements do, but a helper that needs
// the record works only while the widget exists.
class Control : public WidgetTest {
 protected:
  // The identifier is read by running a PRINT statement and converting its output.
  static JIX_ULONG id(const char *var) { return static_cast<JIX_ULONG>(number(std::string("print, ") + var)); }
  static std::string ids(const char *var) { return std::to_string(id(var)); }
  static WIDGET_REC *rec(const char *var) { return record(id(var)); }
  // The recording is cleared first, so calls from creating the widgets do not count. The list is
  // returned by value and is not changed by statements run later in the same expectation.
  static std::vector<std::string> calls_after(const char *statement) {
    wsi_recording().calls.clear();
    run(statement);
    return wsi_recording().calls;
  }
};

TEST_F(Control, RealizeWithMapZeroRealizesThenUnmapsButAModalBaseOnlyReports) {
  run("b = widget_base()");
  EXPECT_EQ(calls_after("widget_control, b, /realize, map=0"),
            (std::vector<std::string>{"realize " + ids("b"), "map " + ids("b") + " 0", "process 0"}));
  EXPECT_TRUE(rec("b")->state & WSTATE_REALIZED);
  EXPECT_FALSE(rec("b")->state & WSTATE_MAPPED);
  run("m = widget_base(/modal, group_leader=b)");
  // The recording is cleared by hand because this step needs the printed output as well as the
  // calls. The message is found in the output of a statement that ran on, which is why run is used
  // and not error_of.
  wsi_recording().calls.clear();
  const std::string out = run("widget_control, m, /realize, map=0");
  EXPECT_NE(out.find("Modal widget cannot be mapped/unmapped."), std::string::npos) << out;
  EXPECT_EQ(wsi_recording().count("map "), 0) << "a modal base is never unmapped";
  EXPECT_EQ(jix::widget_modal_count(), 1);
}

TEST_F(Control, EventProAndEventFuncShareOneEntry) {
  run("b = widget_base()");
  struct Case {
    const char *keywords;
    const char *name;  // "" for none
    int is_function;
  };
  // The rows run in order on one base. An empty EVENT_FUNC does not remove the procedure named
  // beside it, a function replaces a procedure already stored, and with both named the function is
  // kept. The last row clears the entry that the third one left. Names are stored in upper case.
  const Case cases[] = {
      {"event_pro='p', event_func=''", "P", 0},
      {"event_func='f'", "F", 1},
      {"event_pro='q', event_func='g'", "G", 1},
      {"event_pro=''", "", 0},
  };
  for (const Case &c : cases) {
    run((std::string("widget_control, b, ") + c.keywords).c_str());
    // The entry is read again for each row, since a statement may replace or remove it; with no
    // routine it is null, not a record with an empty name.
    const WIDGET_CALLBACK_REC *cb = rec("b")->callbacks[WIDGET_CB_EVENT];
    if (!*c.name) {
      EXPECT_EQ(cb, nullptr) << c.keywords;
      continue;
    }
    ASSERT_NE(cb, nullptr) << c.keywords;
    EXPECT_EQ(std::string(cb->name->name), c.name) << c.keywords;
    EXPECT_EQ(cb->is_function, c.is_function) << c.keywords;
  }
}

TEST_F(Control, OffsetsOfChildrenAreNeverNegativeAndUnitsConvertSizes) {
  run("b = widget_base() & c = widget_base(b) & col = widget_base(/column) & k = widget_label(col, value='x') & "
      "mb = widget_base(mbar=bar)");
  // The negative offset of a child becomes 0, while a top level base, below, keeps its -10.
  run("widget_control, c, xoffset=-10, yoffset=4");
  EXPECT_EQ(rec("c")->xoffset, 0);
  EXPECT_EQ(rec("c")->yoffset, 4);
  run("widget_control, b, xoffset=-10");
  EXPECT_EQ(rec("b")->xoffset, -10);
  // The label k sits in a column base, where the layout places the children, so even a valid
  // offset is refused.
  EXPECT_EQ(error_of("widget_control, k, xoffset=3"),
            "WIDGET_CONTROL: Row/Column bases do not allow child offsets to be changed.\n");
  EXPECT_EQ(error_of("widget_control, bar, scr_xsize=3"),
            "WIDGET_CONTROL: Geometry request not allowed for menubar or pulldown menus.\n");
  EXPECT_EQ(error_of("widget_control, k, xsize=-1"), "WIDGET_CONTROL: Illegal keyword value for XSIZE.\n");
  // XSIZE is valid here, so the message shows that each size keyword is checked and named on its
  // own.
  EXPECT_EQ(error_of("widget_control, k, xsize=1, draw_ysize=-1"),
            "WIDGET_CONTROL: Illegal keyword value for DRAW_YSIZE.\n");
  // Centimetres: 96 pixels an inch.
  run("widget_control, c, scr_xsize=2.54, units=2");
  // 2.54 cm is one inch, so 96 pixels; the tolerance of 1 allows for a fraction lost in the
  // conversion to whole pixels.
  EXPECT_NEAR(rec("c")->scr_xsize, 96, 1);
  // A text's sizes are characters and lines, never converted.
  run("t = widget_text(b) & widget_control, t, xsize=12, units=1");
  EXPECT_EQ(rec("t")->xsize, 12);
  // A draw widget takes 0 as not given.
  run("d = widget_draw(b, xsize=50, ysize=60) & widget_control, d, xsize=0, ysize=70");
  // XSIZE=0 leaves the 50 from creation, and YSIZE=70 replaces the 60 in the same call.
  EXPECT_EQ(rec("d")->xsize, 50);
  EXPECT_EQ(rec("d")->ysize, 70);

  run("widget_control, b, /realize & widget_control, b, scr_xsize=192, scr_ysize=96 & "
      "widget_control, b, tlb_get_size=pix & widget_control, b, tlb_get_size=inch, units=1");
  // The two readings are compared with each other, not with the 192 asked for: whatever width is
  // reported in pixels, the one in inches must be a 96th of it.
  const double pw = std::stod(run("print, pix[0]")), iw = std::stod(run("print, inch[0]"));
  EXPECT_GT(pw, 0);
  EXPECT_NEAR(iw, pw / 96, 1e-4);
  EXPECT_EQ(run("help, inch"), "INCH            FLOAT     = Array[2]\n");
}

TEST_F(Control, TheFlushComesLastAndNotForABaseWhoseUpdatingIsOff) {
  run("b = widget_base() & l = widget_label(b, value='x')");
  // Setting a user value makes no window-system call, and then there is no flush either.
  EXPECT_EQ(calls_after("widget_control, l, set_uvalue=3"), std::vector<std::string>{});
  EXPECT_EQ(calls_after("widget_control, l, sensitive=0").back(), "process 0");
  run("widget_control, b, update=0");
  EXPECT_EQ(calls_after("widget_control, l, sensitive=1"), std::vector<std::string>{});
  // HOURGLASS brings a flush even though the updating of the label's base is still off.
  EXPECT_EQ(calls_after("widget_control, l, sensitive=1, /hourglass"),
            (std::vector<std::string>{"hourglass 1", "process 0"}));
  // The base's update state is read before DESTROY releases its record:
  // under the sanitizers a read after it would be reported.
  EXPECT_EQ(calls_after("widget_control, b, /destroy"), std::vector<std::string>{"destroy " + ids("b")});
  EXPECT_EQ(JIX_WidgetHashFind(nullptr, 1), nullptr);
}

TEST_F(Control, GetValueBeforeDestroyAndTheWholeCallKeywordsWithoutAWidget) {
  run("b = widget_base() & l = widget_label(b, value='going')");
  const std::string lid = ids("l");
  // GET_VALUE is carried out before DESTROY although both are in one statement, so v receives the
  // label's text. The flush still follows, because the updating of b is on.
  EXPECT_EQ(calls_after("widget_control, l, get_value=v, /destroy"),
            (std::vector<std::string>{"destroy " + lid, "process 0"}));
  EXPECT_EQ(run("print, v"), "going\n");
  // Destroying the label also unlinks it from its parent, which is left with no child.
  EXPECT_EQ(rec("b")->child, nullptr);
  run("c = widget_base()");
  EXPECT_EQ(calls_after("widget_control, /hourglass"), (std::vector<std::string>{"hourglass 1", "process 0"}));
  run("widget_control, /reset");
  // RESET destroys both top level bases, b and c, without either being named.
  EXPECT_EQ(jix::widget_hash_stats().records, 0);
}

TEST_F(Control, UserValuesMoveWithNoCopyAndOutputsMustBeVariables) {
  run("b = widget_base(uvalue=[1, 2])");
  // With NO_COPY the value moves out of the widget into u, so the second GET_UVALUE finds nothing.
  // SET_UVALUE moves the other way and leaves x undefined.
  EXPECT_EQ(run("widget_control, b, get_uvalue=u, /no_copy & help, u"), "U               INT       = Array[2]\n");
  EXPECT_EQ(run("widget_control, b, get_uvalue=u2 & help, u2"), "U2              UNDEFINED = <Undefined>\n");
  run("x = 'moved' & widget_control, b, set_uvalue=x, /no_copy");
  EXPECT_EQ(run("help, x"), "X               UNDEFINED = <Undefined>\n");
  EXPECT_EQ(run("widget_control, b, get_uvalue=u3 & print, u3"), "moved\n");
  // A constant cannot receive an output. The test asks for some error and does not fix its text.
  EXPECT_NE(error_of("widget_control, b, get_uvalue=5"), "");
  run("widget_control, b, set_uname='base'");
  // The name is built from its stored length, without counting on a terminator.
  EXPECT_EQ(std::string(rec("b")->uname.s, rec("b")->uname.slen), "base");
}

}  // namespace

namespace {

// A text widget's GET_VALUE and SET_VALUE stage APPEND, NO_NEWLINE and
// USE_TEXT_SELECT (0 when not given) for the value slots.
TEST_F(Control, TextValuesStageTheirThreeFlags) {
  run("b = widget_base() & t = widget_text(b)");
  // This refers to the shared staging structure, so each pass of the loop reads the flags left by
  // the latest statement.
  const WIDGET_CREATE_ARGS &a = jix::widget_create_args();
  const struct {
    const char *statement;
    int append, no_newline, use_text_select;
  } cases[] = {
      {"widget_control, t, set_value='x', /use_text_select", 0, 0, 1},
      {"widget_control, t, set_value='x', /append, /no_newline", 1, 1, 0},
      {"widget_control, t, get_value=v, /use_text_select", 0, 0, 1},
      {"widget_control, t, get_value=v", 0, 0, 0},
  };
  // The order of the rows matters: the third must set back the APPEND and NO_NEWLINE of the
  // second, and the last must set back USE_TEXT_SELECT.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.statement);
    // A statement that fails may leave the flags of the row before, so the test stops here and
    // does not compare them.
    ASSERT_EQ(code_of(c.statement), 0);
    // APPEND is staged in the field named unused; the field is in use despite its name.
    EXPECT_EQ(a.u.text.unused, c.append);
    EXPECT_EQ(a.u.text.no_newline, c.no_newline);
    EXPECT_EQ(a.u.text.use_text_select, c.use_text_select);
  }
}

}  // namespace
