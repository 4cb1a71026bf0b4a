// The plot class from the language and from C: the instance view against
// the class layout, INIT's data, the set-property table (errors collected,
// DATAX/DATAY, LINESTYLE, limits, ranges, shared data), GETPROPERTY and
// its ALL structure, GETDATAXYZRANGE, DRAWSELF's calls on a recording
// table (order, borrowed arrays, the solid style restored, symbols cycling
// with vertex colours and the alpha lock), the precision kept with the
// array actually held, the upgrade of restored objects and the session
// reset.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ograph/atoms/plot/gplot.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/struct_access.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

using jix::GrPlotView;

// What was printed, its blanks and line ends each made one space.
std::string flat(const std::string &text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank) {
      // A run of blanks adds a single space, and none at the start. With the trim below, "  a\n\n
      // b " becomes "a b".
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}
// Both sides are flattened, so column widths and line breaks do not matter, but the digits of a
// number still do.
#define EXPECT_SAYS(statement, want) EXPECT_EQ(flat(run(statement)), flat(want))

// A device polyline for the recording table (its default makes none): a
// copy of the descriptor, logged as the slots are.
struct FakePolyline {
  // Copied by value, so the pointers in it still name the arrays given at creation. They may
  // dangle once the plot rebuilds its line array.
  JIX_GR_POLYLINE_DESC desc;
  int take;
};
// Entries stay after the device object is destroyed, so the size counts creations and a test can
// look at earlier descriptors. Holding them by pointer keeps their addresses stable while the
// vector grows.
std::vector<std::unique_ptr<FakePolyline>> g_polylines;

// Returns the address of the stored copy as the device handle. The same address then appears in
// the destroy and draw records.
void *fake_create(JIX_DS_CONTEXT *, void *desc, int take, int, JIX_ERRSTATE *) {
  g_polylines.push_back(
      std::make_unique<FakePolyline>(FakePolyline{*static_cast<JIX_GR_POLYLINE_DESC *>(desc), take}));
  jixtest::DsRecording::current()->add({105, "CreatePolyline", {static_cast<double>(take)}, {desc}, ""});
  return g_polylines.back().get();
}

// Logs the call and frees nothing, as the entry belongs to g_polylines until TearDown.
int fake_destroy(JIX_DS_CONTEXT *, void *object, int, JIX_ERRSTATE *) {
  jixtest::DsRecording::current()->add({106, "DestroyPolyline", {}, {object}, ""});
  return 1;
}

void fake_draw(JIX_DS_CONTEXT *, void *object, int, JIX_ERRSTATE *) {
  jixtest::DsRecording::current()->add({108, "DrawPolyline", {}, {object}, ""});
}

class GrPlot : public jixtest::StatementTest {
 protected:
  // The view goes while the destination still exists. The polylines are cleared after both,
  // because their addresses were handed out as device handles and may still be passed back during
  // the teardown.
  void TearDown() override {
    if (dest_) run("obj_destroy, view");
    dest_.reset();
    g_polylines.clear();
    StatementTest::TearDown();
  }
  // Points into the object itself, so a test can write fields through it as well as read them.
  static GrPlotView *plot_of(const char *var) { return jix::gr_plot_part(hv_of(var)); }

  // Needed before drawself or rec, which rely on dest_ and on the language variables dest and
  // view. Just the three polyline slots are replaced; the others keep the recording table's own
  // functions.
  void make_destination() {
    dest_ = std::make_unique<jixtest::RecordingDestination>("dest");
    JIX_DS_TABLE *t = dest_->rec().table();
    t->CreatePolyline = fake_create;
    t->DestroyPolyline = fake_destroy;
    t->DrawPolyline = fake_draw;
    run("view = obj_new('JIXgrView')");
  }
  jixtest::DsRecording &rec() { return dest_->rec(); }
  // The recorded slots of one DRAWSELF.
  std::vector<std::string> drawself(const char *plot) {
    // Clearing first limits the names to this draw. It also drops the records that pointers
    // returned by first() refer to.
    rec().clear();
    run((std::string(plot) + "->drawself, dest, view").c_str());
    return rec().names();
  }
  // Finds the earliest record of that name, or null. A slot called twice in a draw, such as
  // SetLineStyle, needs an index into calls() for its second record.
  const jixtest::DsCall *first(const char *name) {
    for (const auto &c : rec().calls())
      if (std::string(c.name) == name) return &c;
    return nullptr;
  }

  // Null in tests that do not draw, which is why TearDown looks before destroying the view.
  std::unique_ptr<jixtest::RecordingDestination> dest_;
};

// ---- The instance ---------------------------------------------------------------

TEST_F(GrPlot, InstanceViewMatchesTheClassLayout) {
  run("p = obj_new('JIXgrPlot')");
  JIX_HEAPVAR *hv = hv_of("p");
  ASSERT_NE(hv, nullptr);
  JIX_STRUCT_DEF *sdef = hv->var.value.s.sdef;
  // The plot's fields do not start the instance structure, so offsets are taken from this tag,
  // where GrPlotView begins.
  const JIX_MEMINT top = JIX_StructTagInfoByName(sdef, "JIXGRPLOT_TOP", MSG_RET, nullptr);
  // Pairs class tags with view fields. The C code reads the instance through the view, so a field
  // added or moved on one side alone would shift what it reads.
  const struct {
    const char *tag;
    size_t offset;
  } tags[] = {{"JIXGRPLOTVERSION", offsetof(GrPlotView, version)},
              {"DATA", offsetof(GrPlotView, data)},
              {"PLOTFLAGS", offsetof(GrPlotView, plotflags)},
              {"ANTIALIAS", offsetof(GrPlotView, antialias)},
              {"LINESTYLE", offsetof(GrPlotView, linestyle)},
              {"PRECISION", offsetof(GrPlotView, precision)},
              {"MAXVAL", offsetof(GrPlotView, maxval)},
              {"MINVAL", offsetof(GrPlotView, minval)},
              {"NSUM", offsetof(GrPlotView, nsum)},
              {"SYMBOL", offsetof(GrPlotView, symbol)},
              {"PSYMBOL", offsetof(GrPlotView, psymbol)},
              {"THICK", offsetof(GrPlotView, thick)},
              {"VERTCOLORS", offsetof(GrPlotView, vertcolors)},
              {"ZVALUE", offsetof(GrPlotView, zvalue)},
              {"LINEDATA", offsetof(GrPlotView, linedata)},
              {"JIXGRPLOT_BOTTOM", offsetof(GrPlotView, bottom)}};
  for (const auto &t : tags)
    EXPECT_EQ(JIX_StructTagInfoByName(sdef, t.tag, MSG_RET, nullptr) - top, static_cast<JIX_MEMINT>(t.offset))
        << t.tag;
  const GrPlotView *p = plot_of("p");
  EXPECT_EQ(p->version, 851);
  // From here on the defaults of an object made without data: groups of one, thickness 1, and
  // neither a data reference nor a line array.
  EXPECT_EQ(p->nsum, 1);
  EXPECT_EQ(p->thick, 1.0f);
  EXPECT_EQ(p->data, 0u);
  EXPECT_EQ(p->linedata, 0);
}

TEST_F(GrPlot, InitWithoutDataHasNoRangeAndDrawsNothing) {
  make_destination();
  run("p = obj_new('JIXgrPlot')");
  // The function returns 0 and still sets its three arguments, to pairs of zeros.
  EXPECT_SAYS(("print, p->getdataxyzrange(x, y, z), x, y, z"),
              "0\n0.0000000 0.0000000\n0.0000000 0.0000000\n"
              "0.0000000 0.0000000\n");
  // Not even PushName is sent, so a plot without data leaves no trace on the device.
  EXPECT_TRUE(drawself("p").empty());
}

TEST_F(GrPlot, InitData) {
  // Ten X values meet seven Y values: the shorter count wins and the array is 3 by 7.
  run("p = obj_new('JIXgrPlot', findgen(10), findgen(7) * 2)");
  EXPECT_SAYS(("p->getproperty, DATA=d, DOUBLE=dbl & print, size(d, /DIMENSIONS), dbl"), "3 7\n0\n");
  // One DOUBLE argument is enough to make the stored array DOUBLE, unless DOUBLE=0 asks for FLOAT
  // as in the next case.
  run("q = obj_new('JIXgrPlot', findgen(3), dindgen(3))");
  EXPECT_SAYS(("q->getproperty, DATA=d, DOUBLE=dbl & print, size(d, /TNAME), dbl"), "DOUBLE\n1\n");
  run("r = obj_new('JIXgrPlot', findgen(3), dindgen(3), DOUBLE=0)");
  EXPECT_SAYS(("r->getproperty, DATA=d, DOUBLE=dbl & print, size(d, /TNAME), dbl"), "FLOAT\n0\n");
  // With Y alone, X is the index. The second point is therefore x = 1, y = 1, and ZVALUE supplies
  // its z of 4.
  run("s = obj_new('JIXgrPlot', [3., 1, 2], /USE_ZVALUE, ZVALUE=4)");
  EXPECT_SAYS(("s->getproperty, DATA=d, ZRANGE=zr & print, d[*, 1], zr"),
              "1.00000 1.00000 4.00000 4.0000000 4.0000000");
  // A scalar is refused and nothing is left behind.
  EXPECT_NE(code_of("t = obj_new('JIXgrPlot', 5)"), 0);
}

TEST_F(GrPlot, GetDataXyzRangeAppliesTheConversions) {
  // A conversion is an offset and a factor. X goes from 1..4 to 1 + 2 * 1 = 3 and 1 + 2 * 4 = 9.
  // The Y range -1..5 becomes 1 and -5, so a negative factor leaves the pair in descending order.
  run("p = obj_new('JIXgrPlot', [1., 2, 4], [3., -1, 5], XCOORD_CONV=[1, 2], YCOORD_CONV=[0, -1])");
  EXPECT_SAYS(("print, p->getdataxyzrange(x, y, z), x, y"), "1\n3.0000000 9.0000000\n1.0000000 -5.0000000\n");
}

// ---- Setting properties -----------------------------------------------------------

TEST_F(GrPlot, DatayKeepsXWhenThereAreEnoughPoints) {
  run("p = obj_new('JIXgrPlot', findgen(10) + 10, findgen(10))");
  // Ten X values cover the five new Y values, so the first five, 10 to 14, are kept.
  run("p->setproperty, DATAY=[5., 6, 7, 8, 9]");
  EXPECT_SAYS(("p->getproperty, DATA=d & print, d[0, *]"), "10.0000 11.0000 12.0000 13.0000 14.0000");
  run("q = obj_new('JIXgrPlot', [7., 8, 9], [1., 2, 3])");
  // Three X values cannot cover five points. They are dropped as a whole for the indices 0 to 4,
  // not extended.
  run("q->setproperty, DATAY=[5., 6, 7, 8, 9]");
  // The index takes every third element from 0, which is the X of each point.
  EXPECT_SAYS(("q->getproperty, DATA=d & print, d[lindgen(n_elements(d) / 3) * 3]"),
              "0.00000 1.00000 2.00000 3.00000 4.00000");
}

TEST_F(GrPlot, DataxErrors) {
  run("p = obj_new('JIXgrPlot', [1., 2, 3])");
  // DATAX must match the points held. Two values for three points are refused and the old X stays.
  EXPECT_EQ(code_of("p->setproperty, DATAX=[1, 2]"), JIX_M_POLYFILL_BADXY);
  EXPECT_SAYS(("p->getproperty, DATA=d & print, d[lindgen(n_elements(d) / 3) * 3]"), "0.00000 1.00000 2.00000");
  run("q = obj_new('JIXgrPlot')");
  // Without data there is no Y to join the new X to, which is a different error from a wrong
  // count.
  EXPECT_EQ(code_of("q->setproperty, DATAX=[1, 2]"), JIX_M_GR2_SURFNODATA);
  run("p->setproperty, DATAX=[4, 5, 6]");
  EXPECT_SAYS(("p->getproperty, DATA=d, XRANGE=xr & print, d[lindgen(n_elements(d) / 3) * 3], xr"),
              "4.00000 5.00000 6.00000 4.0000000 6.0000000");
}

TEST_F(GrPlot, ScalarKeywordTable) {
  run("p = obj_new('JIXgrPlot', [1., 2, 3])");
  // The value 5 is not taken and reads back as 0, while 2 is kept. ANTIALIAS below differs: its
  // bad value raises an error and the earlier 2 stays.
  run("p->setproperty, HISTOGRAM=5");
  EXPECT_SAYS(("p->getproperty, HISTOGRAM=h & print, h"), "0\n");
  run("p->setproperty, HISTOGRAM=2");
  EXPECT_SAYS(("p->getproperty, HISTOGRAM=h & print, h"), "2\n");
  run("p->setproperty, ANTIALIAS=2");
  EXPECT_EQ(code_of("p->setproperty, ANTIALIAS=4"), JIX_M_KEYWORD_BADVAL);
  EXPECT_SAYS(("p->getproperty, ANTIALIAS=a & print, a"), "2\n");
  // Out of range values are brought to the nearest limit here: NSUM 0 becomes 1 and THICK 12
  // becomes 10.
  run("p->setproperty, NSUM=0, THICK=12");
  EXPECT_SAYS(("p->getproperty, NSUM=n, THICK=t & print, n, t"), "1 10.0000");
  run("p->setproperty, MAX_VALUE=2.5, MIN_VALUE=-1");
  EXPECT_SAYS(("p->getproperty, MAX_VALUE=a, MIN_VALUE=b & print, a, b"), "2.5000000\n-1.0000000\n");
  // NaN removes the limit. The field holds DBL_MAX, which excludes no finite value, and
  // GETPROPERTY turns that back into NaN.
  run("p->setproperty, MAX_VALUE=!values.f_nan");
  EXPECT_SAYS(("p->getproperty, MAX_VALUE=a & print, finite(a)"), "0\n");
  EXPECT_EQ(plot_of("p")->maxval, DBL_MAX);
  run("p->setproperty, /POLAR, /USE_ZVALUE, ZVALUE=3");
  EXPECT_SAYS(("p->getproperty, POLAR=a, USE_ZVALUE=b, ZVALUE=c & print, a, b, c"), "1\n1\n3.0000000\n");
}

TEST_F(GrPlot, LinestyleValues) {
  run("p = obj_new('JIXgrPlot', [1., 2, 3])");
  // In the two element form the first number is limited to 1..255, so 300 becomes 255 and the 0
  // below becomes 1. The second passes unchanged.
  run("p->setproperty, LINESTYLE=[300, 61680]");
  EXPECT_SAYS(("p->getproperty, LINESTYLE=l & print, l"), "255 61680\n");
  run("p->setproperty, LINESTYLE=[0, 255]");
  EXPECT_SAYS(("p->getproperty, LINESTYLE=l & print, l"), "1 255\n");
  // A valid scalar first, so that the three refusals after it have a value to leave alone. A bad
  // number and a wrong element count raise different codes.
  run("p->setproperty, LINESTYLE=3");
  EXPECT_EQ(code_of("p->setproperty, LINESTYLE=7"), JIX_M_KEYWORD_BADVALUE);
  EXPECT_EQ(code_of("p->setproperty, LINESTYLE=[1]"), JIX_M_KEYWORD_NBAD);
  EXPECT_EQ(code_of("p->setproperty, LINESTYLE=[1, 2, 3]"), JIX_M_KEYWORD_NBAD);
  EXPECT_SAYS(("p->getproperty, LINESTYLE=l & print, l"), "3\n");
}

TEST_F(GrPlot, SeveralRefusalsArePrintedAndTheLastRaised) {
  run("p = obj_new('JIXgrPlot', [1., 2, 3])");
  // Three bad keywords and a good one in a single call. Stopping at the first refusal would lose
  // the later messages as well as THICK.
  const std::string out = run("p->setproperty, ANTIALIAS=9, LINESTYLE=8, XRANGE=[1, 2, 3], THICK=2");
  EXPECT_NE(out.find("ANTIALIAS"), std::string::npos) << out;
  EXPECT_NE(out.find("LINESTYLE"), std::string::npos) << out;
  EXPECT_NE(out.find("XRANGE"), std::string::npos) << out;
  // The code raised is that of XRANGE, the later of the two refusals.
  EXPECT_EQ(code_of("p->setproperty, ANTIALIAS=9, XRANGE=[1, 2, 3]"), JIX_M_VECTOR_WRONGLEN);
  // Processing went on: THICK was taken.
  EXPECT_EQ(plot_of("p")->thick, 2.0f);
}

TEST_F(GrPlot, GivenRangesStayAndAScalarRestoresTheComputedOnes) {
  run("p = obj_new('JIXgrPlot', [0., 4, 8], [1., 3, 2])");
  // A given range is reported as set, although the data runs from 0 to 8, and the flag checked
  // below marks it as given.
  run("p->setproperty, XRANGE=[0, 1]");
  EXPECT_SAYS(("p->getproperty, XRANGE=xr & print, xr"), "0.0000000 1.0000000\n");
  EXPECT_TRUE(plot_of("p")->plotflags & jix::kPlotXRange);
  run("p->setproperty, XRANGE=0");
  EXPECT_SAYS(("p->getproperty, XRANGE=xr & print, xr"), "0.0000000 8.0000000\n");
  // The Y values lie between 1 and 3, so this range clips the whole line away. The X range, which
  // follows the remaining vertices, is then the inverted empty pair, while Y reports what was
  // given.
  run("p->setproperty, YRANGE=[5, 6]");
  EXPECT_SAYS(("p->getproperty, XRANGE=xr, YRANGE=yr & print, xr, yr"),
              "1.7976931e+308 -1.7976931e+308\n5.0000000 6.0000000\n");
}

TEST_F(GrPlot, SharedDataChangesRebuildTheOtherPlot) {
  run("a = obj_new('JIXgrPlot', [0., 1, 2], [1., 2, 3]) & b = obj_new('JIXgrPlot', SHARE_DATA=a)");
  EXPECT_SAYS(("b->getproperty, XRANGE=xr & print, xr"), "0.0000000 2.0000000\n");
  run("a->setproperty, DATAX=[10, 20, 30]");
  // Changing the data of a just flags b. The rebuild waits until b is next asked for something
  // that needs it, and the GETPROPERTY below both returns the new range and clears the flag.
  EXPECT_TRUE(jix::gr_graphic_part(hv_of("b"))->graphicflags & jix::kGraphicDataChanged);
  EXPECT_SAYS(("b->getproperty, XRANGE=xr & print, xr"), "10.000000 30.000000\n");
  EXPECT_FALSE(jix::gr_graphic_part(hv_of("b"))->graphicflags & jix::kGraphicDataChanged);
  // Only plots share with plots; RESET_DATA ends the sharing.
  run("t = obj_new('JIXgrText', 'x')");
  EXPECT_EQ(code_of("b->setproperty, SHARE_DATA=t"), JIX_M_GR2_BADSHAREOBJTYP);
  // After this b holds its data by itself, so the later change of a to zeros must not show in its
  // range.
  run("b->setproperty, /RESET_DATA");
  run("a->setproperty, DATAX=[0, 0, 0]");
  EXPECT_SAYS(("b->getproperty, XRANGE=xr & print, xr"), "10.000000 30.000000\n");
}

TEST_F(GrPlot, AllStructure) {
  run("s = obj_new('JIXgrSymbol', 1) & p = obj_new('JIXgrPlot', [1., 2], SYMBOL=[s, s], "
      "VERT_COLORS=bytarr(3, 2), LINESTYLE=[2, 255])");
  // The tags are in alphabetical order, and DATA is not among them.
  EXPECT_SAYS(
      ("p->getproperty, ALL=all & print, tag_names(all)"),
      "ALPHA_CHANNEL ANTIALIAS CLIP_PLANES COLOR COMPONENT_VERSION DEPTH_TEST_DISABLE DEPTH_TEST_FUNCTION "
      "DEPTH_WRITE_DISABLE DOUBLE HIDE HISTOGRAM LINESTYLE MAX_VALUE MIN_VALUE NAME NSUM PALETTE PARENT POLAR "
      "SHADER SYMBOL THICK USE_ZVALUE VERT_COLORS XCOORD_CONV XRANGE YCOORD_CONV YRANGE ZCOORD_CONV ZRANGE "
      "ZVALUE\n");
  EXPECT_SAYS(("print, all.linestyle, n_elements(all.symbol), size(all.vert_colors, /DIMENSIONS), all.nsum"),
              "2 255\n2\n3 2\n1\n");
  // MAX_VALUE was not given, so the structure carries NaN for it, as the single keyword does.
  EXPECT_SAYS(("print, obj_valid(all.symbol[1]), finite(all.max_value)"), "1\n0\n");
  // Without colours or symbols the tags still exist, with -1 and a null object in place of the
  // arrays.
  run("q = obj_new('JIXgrPlot') & q->getproperty, ALL=all");
  EXPECT_SAYS(("print, size(all.vert_colors, /TNAME), all.vert_colors, obj_valid(all.symbol)"), "LONG\n-1\n0\n");
}

TEST_F(GrPlot, PropertyDescriptors) {
  run("p = obj_new('JIXgrPlot', /REGISTER_PROPERTIES)");
  EXPECT_SAYS(("print, p->queryproperty()"),
              "NAME DESCRIPTION HIDE ALPHA_CHANNEL COLOR PALETTE DEPTH_TEST_DISABLE DEPTH_TEST_FUNCTION "
              "DEPTH_WRITE_DISABLE ANTIALIAS LINESTYLE THICK MIN_VALUE MAX_VALUE HISTOGRAM NSUM POLAR VERT_COLORS")
      << "the common descriptors, then the plot's in their order";
}

// ---- The precision of the array held -------------------------------------------------

TEST_F(GrPlot, ARefusedDatayLeavesThePrecisionOfTheDataHeld) {
  make_destination();
  run("p = obj_new('JIXgrPlot', [1., 2, 3])");
  // The refused value is DOUBLE while the array held is FLOAT. Taking the precision from the
  // keyword before accepting it would make later code read floats as doubles.
  EXPECT_EQ(code_of("p->setproperty, DATAY=5D"), JIX_M_NOTARRAY);
  EXPECT_SAYS(("p->getproperty, DOUBLE=d, DATA=v & print, d, ' ', size(v, /TNAME)"), "0\nFLOAT\n");
  drawself("p");
  ASSERT_EQ(g_polylines.size(), 1u);
  // The descriptor and the line array must both agree with the data held, as the device reads the
  // vertices by this flag.
  EXPECT_EQ(g_polylines[0]->desc.precision, 0);
  const auto *line = jix::pointer_of<JIX_GR_PLOT_LINE_ARRAY>(plot_of("p")->linedata);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->precision, 0);
  // With DOUBLE in the same call the data kept is converted.
  EXPECT_EQ(code_of("p->setproperty, DATAY=5D, /DOUBLE"), JIX_M_NOTARRAY);
  EXPECT_SAYS(("p->getproperty, DOUBLE=d, DATA=v & print, d, ' ', size(v, /TNAME)"), "1\nDOUBLE\n");
  drawself("p");
  // Fetched again, because a rebuild may put the line array in another block.
  line = jix::pointer_of<JIX_GR_PLOT_LINE_ARRAY>(plot_of("p")->linedata);
  EXPECT_EQ(line->precision, 1);
  // The second creation shows that the device object made from FLOAT vertices was not kept.
  ASSERT_EQ(g_polylines.size(), 2u);
  EXPECT_EQ(g_polylines[1]->desc.precision, 1);
  // A DOUBLE DATAY accepted makes the plot DOUBLE.
  run("q = obj_new('JIXgrPlot', [1., 2, 3]) & q->setproperty, DATAY=[1d, 2]");
  EXPECT_SAYS(("q->getproperty, DOUBLE=d, DATA=v & print, d, ' ', size(v, /TNAME)"), "1\nDOUBLE\n");
}

// ---- DRAWSELF ---------------------------------------------------------------------------

TEST_F(GrPlot, DrawCallsInOrder) {
  make_destination();
  run("p = obj_new('JIXgrPlot', [0., 1, 2], [0., 1, 0], THICK=2.5, ANTIALIAS=2, LINESTYLE=2)");
  // The device polyline is made before any drawing state is sent. Line style and thickness are put
  // back before PopName and the alpha channel after it, so what is drawn next does not inherit
  // them.
  const std::vector<std::string> want = {
      "CreatePolyline", "PushName",     "SetLighting",  "SetStyle", "SetShading", "SetThick",       "SetAntialias",
      "SetLineStyle",   "DrawPolyline", "SetLineStyle", "SetThick", "PopName",    "SetAlphaChannel"};
  EXPECT_EQ(drawself("p"), want);
  EXPECT_EQ(first("PushName")->args[0], id_of("p"));
  EXPECT_EQ(first("SetStyle")->args[0], 1);
  EXPECT_EQ(first("SetThick")->args[0], 2.5);
  EXPECT_EQ(first("SetAntialias")->args[0], 2);
  EXPECT_EQ(first("SetLineStyle")->args[0], 0x20F0F);
  // The restoring calls repeat earlier names, so they are reached by position: 9 and 10 are the
  // second SetLineStyle and SetThick, and 12 is the closing SetAlphaChannel.
  const auto &calls = rec().calls();
  EXPECT_EQ(calls[9].args[0], 0x1FFFF);
  EXPECT_EQ(calls[10].args[0], 1.0);
  EXPECT_EQ(calls[12].args[0], 1.0);
  // The device polyline borrows the line array's arrays (ownership 0).
  const auto *line = jix::pointer_of<JIX_GR_PLOT_LINE_ARRAY>(plot_of("p")->linedata);
  ASSERT_EQ(g_polylines.size(), 1u);
  const FakePolyline &made = *g_polylines[0];
  EXPECT_EQ(made.take, 0);
  EXPECT_EQ(made.desc.vertices, line->vertices);
  EXPECT_EQ(made.desc.connectivity, line->conn);
  EXPECT_EQ(made.desc.n_vertices, 3);
  // Five entries for one line of three vertices: the count 3, the indices 0, 1, 2 and the closing
  // -1.
  EXPECT_EQ(made.desc.conn_length, 5);
  EXPECT_EQ(made.desc.n_coords, 3);
  EXPECT_EQ(made.desc.precision, 0);
  EXPECT_EQ(made.desc.renderer_flag, 1);
  EXPECT_EQ(made.desc.vertex_colors, nullptr);
  // The device object is reused while nothing changes, rebuilt after a
  // change; LINESTYLE 6 draws no line.
  EXPECT_EQ(drawself("p").front(), "PushName");
  // LINESTYLE is applied at each draw: the device object stays.
  run("p->setproperty, LINESTYLE=6");
  EXPECT_EQ(drawself("p").front(), "PushName");
  EXPECT_EQ(rec().count("DrawPolyline"), 0);
  // A rebuild of the line array drops the device objects at once.
  rec().clear();
  // The device object borrows the arrays of the line array, which NSUM makes the plot rebuild. It
  // must go before a draw could read replaced arrays, so the destroy is recorded during
  // SETPROPERTY itself.
  run("p->setproperty, NSUM=2");
  EXPECT_EQ(rec().names(), (std::vector<std::string>{"DestroyPolyline"}));
  EXPECT_EQ(drawself("p").front(), "CreatePolyline");
}

TEST_F(GrPlot, SymbolsCycleAndAnInvalidPointConsumesOne) {
  make_destination();
  run("s1 = obj_new('JIXgrSymbol', 1, COLOR=[255, 0, 0]) & s2 = obj_new('JIXgrSymbol', 1, COLOR=[0, 0, 255])");
  // The symbol is chosen by the point's position, counting the NaN at the third place. The
  // sequence is s1, s2, (s1 skipped), s2, s1, s2. LINESTYLE=6 draws no line, but the symbols still
  // appear.
  run("p = obj_new('JIXgrPlot', [1., 2, !values.f_nan, 4, 5, 6], SYMBOL=[s1, s2], LINESTYLE=6)");
  drawself("p");
  // Each symbol sets its own colour before it draws.
  std::vector<double> colours;
  for (const auto &c : rec().calls())
    if (std::string(c.name) == "SetColor") colours.push_back(c.args[0]);
  // A colour packs red, green, blue and alpha from the lowest byte up. The factors are doubles
  // because 255 * 16777216 does not fit a 32 bit int.
  const double red = 255 + 255.0 * 16777216, blue = 255.0 * 65536 + 255.0 * 16777216;
  EXPECT_EQ(colours, (std::vector<double>{red, blue, blue, red, blue}));
}

TEST_F(GrPlot, VertexColoursColourTheSymbolsUnderTheAlphaLock) {
  make_destination();
  run("s = obj_new('JIXgrSymbol', 1)");
  // Two colours for three points, so the third point takes the first colour again. The fourth
  // channel is alpha, and the 128 has to reach the symbols.
  run("p = obj_new('JIXgrPlot', [1., 2, 3], SYMBOL=s, VERT_COLORS=[[10, 20, 30, 128], [40, 50, 60, 255]])");
  drawself("p");
  std::vector<double> colours;
  int alphas = 0;
  for (const auto &c : rec().calls()) {
    if (std::string(c.name) == "SetColor") colours.push_back(c.args[0]);
    if (std::string(c.name) == "SetAlphaChannel") ++alphas;
  }
  const double c0 = 10 + 20 * 256 + 30 * 65536 + 128.0 * 16777216,
               c1 = 40 + 50 * 256 + 60 * 65536 + 255.0 * 16777216;
  EXPECT_EQ(colours, (std::vector<double>{c0, c1, c0}));
  EXPECT_GE(alphas, 4);  // one per symbol, then the reset
  // The lock belongs to the drawing of the symbols and must be gone afterwards, or it would still
  // be set for whatever draws next in this context.
  EXPECT_FALSE(rec().context()->flags & JIX_DS_CTX_F_ALPHA_LOCK);
}

TEST_F(GrPlot, PointsDroppedFromTheLineByMinValueKeepTheirSymbols) {
  make_destination();
  run("s = obj_new('JIXgrSymbol', 1, COLOR=[1, 2, 3])");
  // The limit removes the middle point, which leaves two valid points without a neighbour. The
  // line is empty, yet two symbols are drawn.
  run("p = obj_new('JIXgrPlot', [1., -1, 2], SYMBOL=s, MIN_VALUE=0)");
  drawself("p");
  ASSERT_GE(g_polylines.size(), 1u);  // the first is the plot's; the symbols make their own
  // The lone vertices are left out of the connectivity: it ends at once.
  EXPECT_EQ(g_polylines[0]->desc.conn_length, 1);
  // The device polyline is still created, with a list that holds nothing but its end mark.
  EXPECT_EQ(g_polylines[0]->desc.connectivity[0], -1);
  EXPECT_EQ(rec().count("SetColor"), 2);
}

TEST_F(GrPlot, SymbolsOutsideAGivenRangeAreHidden) {
  make_destination();
  run("s = obj_new('JIXgrSymbol', 1, COLOR=[1, 2, 3])");
  // Of the Y values 1, 5, 2 and 9, just 1 and 2 lie in the range 0 to 3, which gives two colour
  // calls.
  run("p = obj_new('JIXgrPlot', [1., 5, 2, 9], SYMBOL=s, YRANGE=[0, 3])");
  drawself("p");
  EXPECT_EQ(rec().count("SetColor"), 2);
}

// ---- Restored objects and the session reset ------------------------------------------------

TEST_F(GrPlot, ARestoredOlderLayoutSymbolIsWrappedInAPointer) {
  run("s = obj_new('JIXgrSymbol', 2) & p = obj_new('JIXgrPlot', [1., 2, 3])");
  JIX_HEAPVAR *hv = hv_of("p");
  GrPlotView *p = jix::gr_plot_part(hv);
  // As RESTORE leaves an older object: SYMBOL names the symbol, LINEDATA
  // is an address of another session.
  p->symbol = id_of("s");
  run("s_ref = s");
  JIX_HVID s = id_of("s");
  // The field was written by hand, so the reference it now holds is counted by hand. Otherwise
  // releasing the plot's reference would take away one that belongs to a variable.
  JIX_HeapIncrRefCount(&s, 1);
  const JIX_LONG64 stale = 0x1234560;
  // The real block is remembered before the field is overwritten and then freed here, since the
  // plot can no longer reach it.
  JIX_GR_PLOT_LINE_ARRAY *mine = jix::pointer_of<JIX_GR_PLOT_LINE_ARRAY>(p->linedata);
  p->linedata = stale;
  JIX_MemFree(mine, "Plot line array", MSG_RET);
  // With this flag the object counts as restored, and the next method call upgrades it. LINEDATA
  // must not be followed or freed until then.
  hv->flags |= JIX_HV_STALE;
  // This call triggers the upgrade, and SYMBOL must come back as the same object, s.
  EXPECT_SAYS(("p->getproperty, SYMBOL=sy & print, n_elements(sy), obj_valid(sy[0]), sy[0] eq s"), "1\n1\n1\n");
  p = plot_of("p");
  // The symbol has moved from SYMBOL to the heap variable behind PSYMBOL, which holds an array
  // even for a single symbol.
  EXPECT_EQ(p->symbol, 0u);
  JIX_HEAPVAR *ps = JIX_HeapVarHashFind(p->psymbol);
  ASSERT_NE(ps, nullptr);
  EXPECT_TRUE(ps->flags & JIX_HV_NOAUTO);
  EXPECT_TRUE(ps->var.flags & JIX_VAR_ARRAY);
  EXPECT_FALSE(hv_of("p")->flags & JIX_HV_STALE);
  EXPECT_NE(p->linedata, stale);
  // The range comes from a line array rebuilt out of the stored data, y from 1 to 3.
  EXPECT_SAYS(("print, p->getdataxyzrange(x, y, z), y"), "1\n1.0000000 3.0000000\n");
}

TEST_F(GrPlot, SessionResetFreesTheLineArrayButNeverAStaleOne) {
  run("p = obj_new('JIXgrPlot', [1., 2, 3])");
  JIX_HEAPVAR *hv = hv_of("p");
  GrPlotView *p = jix::gr_plot_part(hv);
  ASSERT_NE(p->linedata, 0);
  // The reset frees the block and clears the field, so no address of freed memory stays in the
  // object.
  JIX_igPlotSessionReset(hv);
  EXPECT_EQ(p->linedata, 0);
  // A restored object's address is not freed (the sanitizer would see it).
  p->linedata = 0x7777770;
  hv->flags |= JIX_HV_STALE;
  JIX_igPlotSessionReset(hv);
  EXPECT_EQ(p->linedata, 0);
  // The reset does not upgrade the object, so the flag has to survive it.
  EXPECT_TRUE(hv->flags & JIX_HV_STALE);
  // Removed by hand, because this object was not really restored and should not be upgraded when
  // it is next used.
  hv->flags &= ~JIX_HV_STALE;
}

TEST_F(GrPlot, SaveAndRestoreRebuildTheLineArray) {
  const std::string file = testing::TempDir() + "gplot_save.sav";
  // NSUM=2 over three points gives the averages (0.5, 3) and (2, 3), so the ranges checked below
  // differ from those of the raw data.
  run(("p = obj_new('JIXgrPlot', [0., 1, 2], [2., 4, 3], NSUM=2, LINESTYLE=[3, 255]) & save, p, FILENAME='" + file +
       "'")
          .c_str());
  // The original is destroyed first, so the p found later can only come from the file.
  run("obj_destroy, p & p = 0");
  run(("restore, '" + file + "'").c_str());
  // RESTORE itself rebuilds nothing. The flag stays until the first method call, here
  // GETDATAXYZRANGE, after which it must be clear.
  EXPECT_TRUE(hv_of("p")->flags & JIX_HV_STALE);
  EXPECT_SAYS(("print, p->getdataxyzrange(x, y, z), x, y"), "1\n0.50000000 2.0000000\n3.0000000 3.0000000\n");
  EXPECT_FALSE(hv_of("p")->flags & JIX_HV_STALE);
  EXPECT_SAYS(("p->getproperty, LINESTYLE=l, NSUM=n & print, l, n"), "3 255\n2\n");
  run("obj_destroy, p");
  std::remove(file.c_str());
}

}  // namespace
