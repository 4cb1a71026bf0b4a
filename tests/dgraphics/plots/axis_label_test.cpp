// Tick labels: the default numbers (fixed and exponent notation, the
// decimals, zero snapping, NUMERIC and SCIENTIFIC, the embedded-command
// forms of each font, non-finite values, user TICKNAME entries), FORMAT
// codes and the calendar formats of date axes, tick functions (their
// arguments, their errors, and one that plots while the labels of another
// plot are made), and the object-graphics forms through the text services.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/plots/plt_rtn.hpp"
#include "ograph/atoms/axis/gaxis.hpp"
#include "runtime/strings/string_text.hpp"
#include "support/call.hpp"
#include "support/device.hpp"
#include "support/statements.hpp"

namespace {

#include "dgraphics/plots/axis_label_reference_table.inc"

using Strings = std::vector<std::string>;

// A plain device: no embedded formatting of its own.
JIX_DEVICE make_label_device() {
  JIX_DEVICE d{};
  static char name[] = "LABELDEV";
  // The text is static because the returned copy of d still points at it; the 8 is the length of
  // LABELDEV.
  d.name = JIX_STRING{8, 0, name};
  d.x_size = d.x_vsize = 640;
  d.y_size = d.y_vsize = 512;
  d.x_ch_size = 8;
  d.y_ch_size = 16;
  d.x_px_cm = d.y_px_cm = 40;
  d.n_colors = d.table_size = 256;
  d.window = -1;
  d.draw = [](JIX_GR_POINT *, JIX_GR_POINT *, JIX_GR_ATTR *) {};
  return d;
}

// The label arrays of one direct-graphics axis.
struct AxisLabels {
  // names holds what a caller reads, slots the storage behind labels that were made. An entry of
  // names may instead point at a caller's own text, so the destructor releases slots only.
  JIX_STRING formats[10]{}, names[60]{}, slots[60]{};
  JIX_AXIS_LABEL_CTX ctx{};
  // Keeps the characters of the format alive as long as the object, since formats holds only a
  // descriptor of them.
  std::string format_text;
  // The 1 is the axis number handed to tick functions: the labels of axis_test_fmt start with "1:"
  // because of it.
  explicit AxisLabels(int log = 0) { ctx.dg = {formats, names, slots, 1, log}; }
  ~AxisLabels() { JIX_StrDelete(slots, 60); }
  // ctx.dg points into this very object and the destructor deletes the slots, so a copy would
  // refer to the arrays of its source and release the same strings twice.
  AxisLabels(const AxisLabels &) = delete;
  AxisLabels &operator=(const AxisLabels &) = delete;
  void set_format(const char *text, int level = 0) {
    format_text = text;
    JIX_StrStoreStatic(&formats[level], 0, format_text.c_str(), static_cast<int>(format_text.size()));
  }
  Strings names_of(size_t n) const {
    Strings out;
    for (size_t i = 0; i < n; ++i) out.push_back(jix::string_text(names[i]));
    return out;
  }
};

// Selects a plain device and font 0 before each test, then hands value arrays straight to the
// label routines without drawing a plot.
class AxisLabelTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    // Static because the device table outlives the test, and the device is registered just once
    // per process.
    static JIX_DEVICE device = make_label_device();
    ASSERT_TRUE(jixtest::add_device_once(device));
    ASSERT_TRUE(JIX_SetPlotSelect("LABELDEV", MSG_RET));
    // numbers() changes this font and does not put it back, so each test starts by setting it
    // again.
    jix::plot_state().plot.font = 0;
  }
  void TearDown() override { JIX_GrLeaveGraphics(0); }

  // The default labels of values on the current device with the font.
  static Strings numbers(std::vector<double> values, JIX_LONG font = 0, UCHAR unit = 0, int log = 0) {
    // values is taken by copy because the formatter may write to the array. A new AxisLabels per
    // call matters too: a name left from an earlier call would count as a user's TICKNAME entry.
    jix::plot_state().plot.font = font;
    AxisLabels labels(log);
    // The 0 after the values selects the dg part of the context; object graphics calls pass 1 and
    // fill og. The final null asks for no string array, so the labels go to names.
    JIX_AxisFormatNumber(static_cast<JIX_LONG64>(values.size()), values.data(), 0, &labels.ctx, unit, nullptr);
    return labels.names_of(values.size());
  }
};

TEST_F(AxisLabelTest, DefaultNumbers) {
  const double inf = INFINITY;
  struct Case {
    const char *what;
    std::vector<double> values;
    UCHAR unit;
    int log;
    Strings want;
  } cases[] = {
      {"one decimal", {0, 0.5, 1, 1.5}, 0, 0, {"0.0", "0.5", "1.0", "1.5"}},
      {"whole numbers", {0, 2, 4, 6, 8, 10}, 0, 0, {"0", "2", "4", "6", "8", "10"}},
      {"a rounding error is zero", {1e-12, 2, 4}, 0, 0, {"0", "2", "4"}},
      {"negative", {-10, -5, 0, 5, 10}, 0, 0, {"-10", "-5", "0", "5", "10"}},
      {"three decimals", {0, 0.001, 0.002}, 0, 0, {"0.000", "0.001", "0.002"}},
      {"five digits go to exponents", {0, 20000, 40000}, 0, 0, {"0", "2E4", "4E4"}},
      {"log decades", {1, 10, 100, 1000, 100000}, 0, 1, {"1.0E0", "1.0E1", "1.0E2", "1.0E3", "1.0E5"}},
      {"NUMERIC stays fixed", {1, 10, 100, 1000, 100000}, 8, 1, {"1", "10", "100", "1000", "100000"}},
      {"SCIENTIFIC", {0, 0.5, 1}, 9, 0, {"0", "5E-1", "1E0"}},
      {"mantissas with decimals", {0, 25000, 50000}, 0, 0, {"0", "2.5E4", "5.0E4"}},
      {"non-finite values", {0, inf, 2, NAN, 4}, 0, 0, {"0", "Infinity", "2", "Infinity", "4"}},
      {"one value", {7}, 0, 0, {"7"}},
  };
  for (const Case &c : cases) EXPECT_EQ(numbers(c.values, 0, c.unit, c.log), c.want) << c.what;
}

// A value tiny beside the others, as 1e-12 is beside 4, is taken for a rounding error and set to
// exactly 0 in the caller's array. On a log axis it may be a genuine decade, so it has to stay.
TEST_F(AxisLabelTest, ZeroSnappingChangesTheCallersValues) {
  double values[3] = {1e-12, 2, 4};
  AxisLabels labels;
  JIX_AxisFormatNumber(3, values, 0, &labels.ctx, 0, nullptr);
  EXPECT_EQ(values[0], 0.0);
  // Not on a log axis.
  double decades[3] = {1e-12, 2, 4};
  AxisLabels log_labels(1);
  JIX_AxisFormatNumber(3, decades, 0, &log_labels.ctx, 0, nullptr);
  EXPECT_EQ(decades[0], 1e-12);
}

TEST_F(AxisLabelTest, FixedNotationAgainstPythonFormatting) {
  for (const FixedCase &c : kFixedCases) {
    std::vector<double> values(c.values, c.values + c.n);
    Strings want(c.labels, c.labels + c.n);
    EXPECT_EQ(numbers(values), want) << "first value " << c.values[0];
  }
}

TEST_F(AxisLabelTest, ExponentFormsOfEachFont) {
  // want is for the linear values 0, 20000, 40000 and decades for 1 and 100000 on a log axis,
  // where all but the plain device form drop the mantissa. The literals break after \xB4 because a
  // hex escape swallows each hex digit that follows, and would take in the 10.
  struct Case {
    const char *what;
    JIX_LONG font;
    bool device_formats;
    Strings want, decades;
  } cases[] = {
      {"device font", 0, false, {"0", "2E4", "4E4"}, {"1.0E0", "1.0E5"}},
      {"vector font", -1, false, {"0", "2!MX10!U4", "4!MX10!U4"}, {"10!U0", "10!U5"}},
      {"TrueType", 1, false, {"0", "2!Z(d7)10!U4", "4!Z(d7)10!U4"}, {"10!U0", "10!U5"}},
      {"device with embedded formatting",
       0,
       true,
       {"0",
        "2!M\xB4"
        "10!U4",
        "4!M\xB4"
        "10!U4"},
       {"10!U0", "10!U5"}},
  };
  JIX_DEVICE &d = jix::gr_device_view();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.device_formats) d.flags |= JIX_D_EMBEDDED_FORMAT;
    EXPECT_EQ(numbers({0, 20000, 40000}, c.font), c.want);
    EXPECT_EQ(numbers({1, 100000}, c.font, 0, 1), c.decades);
    // d outlives the row, so the flag must go before the next one. The checks above are EXPECT,
    // which carries on after a mismatch and still reaches this line.
    d.flags &= ~JIX_D_EMBEDDED_FORMAT;
  }
}

TEST_F(AxisLabelTest, UserTickNamesSurviveDefaultsNotFormats) {
  AxisLabels labels;
  char two[] = "two";
  // This name borrows a local array. That works because names are never released, only slots.
  labels.names[1] = JIX_STRING{3, 0, two};
  double values[3] = {1, 2, 3};
  // The result counts labels made by a format or function; default numbers give 0, even though
  // names is filled.
  EXPECT_EQ(JIX_AxisFormatTickLabel(3, values, 0, 0, 0, 0, &labels.ctx), 0);
  EXPECT_EQ(labels.names_of(3), (Strings{"1", "two", "3"}));
  EXPECT_EQ(labels.slots[1].slen, 0);  // left alone
  labels.set_format("(F5.2)");
  // With a format, all three names are replaced, "two" included. F5.2 pads to five characters, and
  // the blanks are trimmed: " 1.00" becomes "1.00".
  EXPECT_EQ(JIX_AxisFormatTickLabel(3, values, 0, 0, 0, 0, &labels.ctx), 3);
  EXPECT_EQ(labels.names_of(3), (Strings{"1.00", "2.00", "3.00"}));
  EXPECT_NE(labels.slots[1].stype, 0);  // the names view owned texts
  EXPECT_EQ(labels.names[1].s, labels.slots[1].s);
}

TEST_F(AxisLabelTest, FormatsOfEachLevel) {
  AxisLabels labels;
  labels.set_format("(I3)", 1);
  double values[2] = {4, 15};
  // After the 0 for direct graphics come the level, 1, which picks formats[1], the flag that
  // TICKUNITS is in use, and the date unit, 0 for none.
  EXPECT_EQ(JIX_AxisFormatTickLabel(2, values, 0, 1, 1, 0, &labels.ctx), 2);
  EXPECT_EQ(labels.names_of(2), (Strings{"4", "15"}));
  // Level 0 has no format: default numbers.
  EXPECT_EQ(JIX_AxisFormatTickLabel(2, values, 0, 0, 1, 0, &labels.ctx), 0);
}

double jd(int y, int mo, int d) {
  JIX_CALENDAR_DATE c{y, mo, d, 0, 0, 0};
  return JIX_JulianFromCalendar(&c);
}

// A date unit brings its own calendar format when the user gives none, so the result is the label
// count as with a format, not the 0 of default numbers.
TEST_F(AxisLabelTest, CalendarFormatsOfDateUnits) {
  struct Case {
    UCHAR unit;
    std::vector<double> values;
    Strings want;
  } cases[] = {
      {JIX_AXIS_UNIT_DAYS, {jd(2000, 3, 5), jd(2000, 3, 7)}, {"5", "7"}},
      {JIX_AXIS_UNIT_YEARS, {jd(1999, 1, 1), jd(2001, 1, 1)}, {"1999", "2001"}},
      // Years before -999 need five places.
      {JIX_AXIS_UNIT_YEARS, {jd(-1200, 1, 1), jd(-900, 1, 1)}, {"-1200", "-900"}},
  };
  for (const Case &c : cases) {
    AxisLabels labels;
    std::vector<double> v = c.values;
    EXPECT_EQ(JIX_AxisFormatTickLabel(static_cast<JIX_LONG64>(v.size()), v.data(), 0, 0, 1, c.unit, &labels.ctx),
              static_cast<JIX_LONG64>(v.size()));
    EXPECT_EQ(labels.names_of(v.size()), c.want) << "unit " << int(c.unit);
  }
  // The MONTHS keyword names the months.
  JIX_PLOT_STATE &s = jix::plot_state();
  // Static because the plot state still points at these names after the test. The table is indexed
  // by month minus one: March takes names[2], "mr".
  static char names[12][4] = {"ja", "fe", "mr", "ap", "my", "jn", "jl", "au", "se", "oc", "no", "de"};
  for (int i = 0; i < 12; ++i) s.months[i] = JIX_STRING{2, 0, names[i]};
  s.months_given = 1;
  AxisLabels labels;
  double v[2] = {jd(2000, 3, 1), jd(2000, 4, 1)};
  JIX_AxisFormatTickLabel(2, v, 0, 0, 1, JIX_AXIS_UNIT_MONTHS, &labels.ctx);
  EXPECT_EQ(labels.names_of(2), (Strings{"mr", "ap"}));
  // The state is shared by the whole process; left set, the flag would give later tests these
  // month names.
  s.months_given = 0;
}

// axis_test_fmt returns two leading blanks so that a test can see them trimmed, and shows through
// n_elements whether a level was passed. axis_test_number fails only at index 1, after one good
// label.
constexpr const char *kTickFunctions = R"(
function axis_test_fmt, axis, index, value, level
  text = strtrim(axis, 2) + ':' + strtrim(index, 2) + ':' + string(value, format='(F0.1)')
  if n_elements(level) gt 0 then text = text + ':' + strtrim(level, 2)
  return, '  ' + text
end
function axis_test_number, axis, index, value
  if index eq 1 then return, 5
  return, 'ok'
end
function axis_test_array, axis, index, value
  return, ['a', 'b']
end
function axis_test_data, axis, index, value, data=data
  return, strtrim(data, 2)
end
function axis_test_plotting, axis, index, value
  axis_test_inner_plot
  return, 'v' + strtrim(index, 2)
end
)";

// A plot inside a tick function: it takes over the working state, scales
// its own x axis and writes its labels, as a plotting routine would.
void axis_test_inner_plot(int, JIX_VPTR *, char *) {
  // The numbers set below differ from those of the outer plot (range 0 to 1000 against 0 to 10,
  // window 0.2 to 0.3 against 0.1 to 0.9), so anything that leaks into the outer axis shows up.
  JIX_PlotSetup(JIX_PLOT_SETUP_BEFORE_KEYWORDS, 1, 0);
  JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_KEYWORDS, 1, 0);
  JIX_PLOT_STATE &s = jix::plot_state();
  JIX_AXIS &x = s.axis[0];
  x.crange[0] = 0;
  x.crange[1] = 1000;
  x.ticks = 0;
  x.tickv[0] = x.tickv[1] = 0;
  x.style = 0;
  // With no format the scaling makes default numbers. A tick function that plots would enter this
  // routine again from here.
  x.tickformat[0] = JIX_STRING{};
  x.window[0] = 0.2f;
  x.window[1] = 0.3f;
  JIX_AxisScale(&x, 0, 0, 0, 0, 0);
  // A marker on an axis this plot does not scale: the outer plot holds 7 in the same place.
  s.axis[1].crange[0] = -99;
  // This phase copies the working axes to the system variables, which is how -99 and 1000 get
  // there.
  JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_DRAWING, 1, 0);
}

class TickFunctionTest : public AxisLabelTest {
 protected:
  void SetUp() override {
    AxisLabelTest::SetUp();
    // Registered before the functions that call it are compiled.
    static char name[] = "AXIS_TEST_INNER_PLOT";
    // The definition and the flag are static so that the routine is registered once per process,
    // whichever test comes first; later tests only check the stored result.
    static JIX_SYSFUN_DEF2 inner{reinterpret_cast<JIX_SYSRTN_GENERIC>(axis_test_inner_plot), name, 0, 0, 0, nullptr};
    static const bool added = JIX_SysRtnAdd(&inner, 0, 1) == 1;
    ASSERT_TRUE(added);
    jixtest::compile_text_once(kTickFunctions);
  }
};

TEST_F(TickFunctionTest, ArgumentsAndLevel) {
  AxisLabels labels;
  labels.set_format("axis_test_fmt");
  double values[2] = {2.5, 5};
  EXPECT_EQ(JIX_AxisFormatTickLabel(2, values, 0, 0, 0, 0, &labels.ctx), 2);
  EXPECT_EQ(labels.names_of(2), (Strings{"1:0:2.5", "1:1:5.0"}));
  // With TICKUNITS the level comes fourth.
  labels.set_format("AXIS_TEST_FMT", 2);
  EXPECT_EQ(JIX_AxisFormatTickLabel(2, values, 0, 2, 1, 0, &labels.ctx), 2);
  EXPECT_EQ(labels.names_of(2), (Strings{"1:0:2.5:2", "1:1:5.0:2"}));
}

TEST_F(TickFunctionTest, ResultMustBeAScalarString) {
  double values[3] = {1, 2, 3};
  {
    // A separate object in its own block, so the label made before the error cannot pass for a
    // user's name in the cases that follow.
    AxisLabels labels;
    labels.set_format("axis_test_number");
    EXPECT_EQ(jixtest::raised_code([&] { JIX_AxisFormatTickLabel(3, values, 0, 0, 0, 0, &labels.ctx); }),
              JIX_M_REQSTR);
    EXPECT_EQ(jix::string_text(labels.names[0]), "ok");  // made before the error
    EXPECT_EQ(labels.names[1].slen, 0);
  }
  AxisLabels labels;
  labels.set_format("axis_test_array");
  EXPECT_EQ(jixtest::raised_code([&] { JIX_AxisFormatTickLabel(3, values, 0, 0, 0, 0, &labels.ctx); }),
            JIX_M_NOTSCALAR);
  labels.set_format("axis_test_no_such_function");
  EXPECT_EQ(jixtest::raised_code([&] { JIX_AxisFormatTickLabel(3, values, 0, 0, 0, 0, &labels.ctx); }),
            JIX_M_UPRO_UNDEF);
}

TEST_F(TickFunctionTest, AFunctionThatPlotsLeavesThePlotInProgress) {
  JIX_PLOT_STATE &s = jix::plot_state();
  // The working axes persist between tests; clearing them leaves ticks at 0, so the scaling picks
  // the count itself.
  for (JIX_AXIS &a : s.axis) a = JIX_AXIS{};
  JIX_AXIS &x = s.axis[0];
  x.crange[1] = 10;
  x.window[0] = 0.1f;
  x.window[1] = 0.9f;
  static char fmt[] = "axis_test_plotting";
  x.tickformat[0] = JIX_STRING{18, 0, fmt};
  s.axis[1].crange[0] = 7;
  JIX_StrStore(&s.labels[1][0], "y label");
  // Ticks at 0, 2, 4, 6, 8 and 10 call the function six times, and each call runs a whole inner
  // plot over the working state. That state must be put back after each call for the next label to
  // come out right.
  ASSERT_EQ(jixtest::raised_code([&] { JIX_AxisScale(&x, 0, 0, 0, 0, 0); }), 0) << jixtest::captured();
  // The outer axis is as its own scaling left it, labels and all.
  EXPECT_EQ(x.crange[0], 0);
  EXPECT_EQ(x.crange[1], 10);
  EXPECT_EQ(x.ticks, 5);
  // Scale is window width over data range: (0.9 - 0.1) / (10 - 0) = 0.08. The window is held in
  // floats, hence the tolerance.
  EXPECT_NEAR(x.s[1], 0.08, 1e-7);
  EXPECT_EQ(jix::string_text(x.tickformat[0]), "axis_test_plotting");
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(jix::string_text(x.tickname[i]), "v" + std::to_string(i));
  // The name must point at the label storage of the outer axis, not at text the inner plot made.
  EXPECT_EQ(x.tickname[0].s, s.labels[0][0].s);
  EXPECT_EQ(s.axis[1].crange[0], 7);
  EXPECT_EQ(jix::string_text(s.labels[1][0]), "y label");
  // The inner plot did reach the system variables.
  EXPECT_EQ(jix::gr_axis(1).crange[0], -99);
  EXPECT_EQ(jix::gr_axis(0).crange[1], 1000);
}

// ---- Object graphics ----

// Text objects as the fake text services see them.
struct FakeText {
  // formatting says whether embedded commands are allowed. A hershey of 0 means a TrueType font,
  // the 3 used here a vector font. strings records each text under the index it was stored at.
  bool formatting = true;
  double hershey = 3;
  std::map<int, std::string> strings;
};
std::map<const void *, FakeText> &fake_texts() {
  static std::map<const void *, FakeText> texts;
  return texts;
}
// One font serves all texts: each request overwrites its number, so it must be read before the
// next request.
JIX_HEAPVAR g_fake_font{};

// In order: store a string, get the font of a text, tell whether it allows formatting, and read
// the Hershey number from the font. All find their text by the address of the variable inside the
// heap variable.
const JIX_AXIS_TEXT_SERVICES kFakeServices = {
    [](JIX_HEAPVAR *text, JIX_STRING *value, int index) {
      fake_texts()[&text->var].strings[index] = jix::string_text(*value);
    },
    [](JIX_VPTR instance) -> JIX_HEAPVAR * {
      g_fake_font.var.value.d = fake_texts()[instance].hershey;
      return &g_fake_font;
    },
    [](JIX_VPTR instance) { return fake_texts()[instance].formatting ? 1 : 0; },
    [](JIX_HEAPVAR *font) { return font->var.value.d; },
};

class ObjectLabelTest : public AxisLabelTest {
 protected:
  void SetUp() override {
    AxisLabelTest::SetUp();
    JIX_AxisSetTextServices(&kFakeServices);
    // Heap variables of a new test may reuse old addresses, which would bring back the records of
    // an earlier test.
    fake_texts().clear();
    for (JIX_HVID &id : ids) id = JIX_HeapVarNew(JIX_TYP_PTR, nullptr, 0, MSG_LONGJMP)->hvid;
  }
  void TearDown() override {
    for (JIX_HVID id : ids) JIX_HeapVarDelete(id, nullptr, 0);
    // The services are a process-wide setting, so they are removed before tests of other fixtures
    // run.
    JIX_AxisSetTextServices(nullptr);
    AxisLabelTest::TearDown();
  }
  FakeText &text(int i) { return fake_texts()[&JIX_HeapVarHashFind(ids[i])->var]; }
  // The labels of values through one text object (or, per_label, three).
  Strings object_labels(std::vector<double> values, bool per_label, JIX_STRING *format = nullptr) {
    JIX_VARIABLE one{};
    one.type = JIX_TYP_OBJREF;
    one.value.hvid = ids[0];
    jixtest::ArrayValue many(JIX_TYP_OBJREF, ids, 3, sizeof(JIX_HVID));
    JIX_AXIS_LABEL_CTX ctx{};
    // The format must be an empty string rather than a null pointer when there is none.
    JIX_STRING none{};
    ctx.og.format = format ? format : &none;
    ctx.og.texts = per_label ? many.var() : &one;
    JIX_AxisFormatTickLabel(static_cast<JIX_LONG64>(values.size()), values.data(), 1, 0, 0, 0, &ctx);
    Strings out;
    // With one object per label each string is stored at index 0 of its own object; a single
    // object gets label i at index i.
    for (size_t i = 0; i < values.size(); ++i)
      out.push_back(per_label ? text(static_cast<int>(i)).strings[0] : text(0).strings[static_cast<int>(i)]);
    return out;
  }
  JIX_HVID ids[3]{};
};

TEST_F(ObjectLabelTest, ExponentFormsOfTheTextObject) {
  struct Case {
    const char *what;
    bool formatting;
    double hershey;
    bool per_label;
    Strings want;
  } cases[] = {
      {"plain text", false, 3, false, {"0", "2x10^4", "4x10^4"}},
      {"vector font", true, 3, false, {"0", "2!MX10!U4", "4!MX10!U4"}},
      {"TrueType font", true, 0, false, {"0", "2!Z(d7)10!U4", "4!Z(d7)10!U4"}},
      {"one object per label", true, 3, true, {"0", "2!MX-10!U4", "4!MX-10!U4"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Settings stay with the text objects, so each row sets all three, even where it uses one.
    for (int i = 0; i < 3; ++i) {
      text(i).formatting = c.formatting;
      text(i).hershey = c.hershey;
    }
    EXPECT_EQ(object_labels({0, 20000, 40000}, c.per_label), c.want);
  }
  text(0).formatting = false;
  EXPECT_EQ(object_labels({1, 100000}, false), (Strings{"10^0", "10^5"}));
}

TEST_F(ObjectLabelTest, FormatCodesAndFunctionData) {
  JIX_STRING fmt{};
  JIX_StrStoreStatic(&fmt, 0, "(F5.2)", -1);
  EXPECT_EQ(object_labels({1, 2}, false, &fmt), (Strings{"1.00", "2.00"}));
  EXPECT_EQ(object_labels({3, 4, 5}, true, &fmt), (Strings{"3.00", "4.00", "5.00"}));
  // Without text objects nothing is made.
  JIX_AXIS_LABEL_CTX ctx{};
  ctx.og.format = &fmt;
  double v[1] = {1};
  EXPECT_EQ(JIX_AxisFormatTickLabel(1, v, 1, 0, 0, 0, &ctx), 0);

  jixtest::compile_text_once(kTickFunctions);
  // The heap variable is passed by its number in ctx.og.data. The function gets the value itself
  // through its DATA keyword, so strtrim yields "42".
  const JIX_HVID data = JIX_HeapVarNew(JIX_TYP_PTR, JIX_GettmpLong(42), 0, MSG_LONGJMP)->hvid;
  JIX_STRING function{};
  JIX_StrStoreStatic(&function, 0, "axis_test_data", -1);
  JIX_VARIABLE one{};
  one.type = JIX_TYP_OBJREF;
  one.value.hvid = ids[0];
  ctx.og.format = &function;
  ctx.og.texts = &one;
  ctx.og.data = static_cast<int>(data);
  double values[2] = {1, 2};
  EXPECT_EQ(JIX_AxisFormatTickLabel(2, values, 1, 0, 0, 0, &ctx), 2);
  EXPECT_EQ(text(0).strings[1], "42");
  JIX_HeapVarDelete(data, nullptr, 0);
}

// With no context the labels come back as a temporary string array, which the caller releases.
// Beside 1, 1e-20 snaps to "0" while 1e-10 is kept, and a lone mantissa of 1 is dropped: "10^-10".
TEST_F(ObjectLabelTest, StringsWithoutTextObjects) {
  struct Case {
    std::vector<double> values;
    Strings want;
  } cases[] = {
      {{0, 0.5, 1.0}, {"0.0", "0.5", "1.0"}},
      {{1e-20, 1e-10, 1}, {"0", "10^-10", "10^0"}},
      {{0, 25000, 50000}, {"0", "2.5x10^4", "5.0x10^4"}},
  };
  for (const Case &c : cases) {
    std::vector<double> v = c.values;
    JIX_VPTR out = nullptr;
    JIX_AxisFormatNumber(static_cast<JIX_LONG64>(v.size()), v.data(), 1, nullptr, 0, &out);
    // ASSERT, not EXPECT, because the lines below dereference out.
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->value.arr->n_elts, static_cast<JIX_MEMINT>(v.size()));
    const auto *s = reinterpret_cast<const JIX_STRING *>(out->value.arr->data);
    Strings got;
    for (size_t i = 0; i < v.size(); ++i) got.push_back(jix::string_text(s[i]));
    EXPECT_EQ(got, c.want);
    JIX_Deltmp(out);
  }
}

TEST_F(ObjectLabelTest, TextObjectsNeedTheTextServices) {
  // Undoes what SetUp installed. Text objects can only be reached through the services, so the
  // formatter must raise an internal error instead of calling through null.
  JIX_AxisSetTextServices(nullptr);
  JIX_VARIABLE one{};
  one.type = JIX_TYP_OBJREF;
  one.value.hvid = ids[0];
  JIX_AXIS_LABEL_CTX ctx{};
  JIX_STRING none{};
  ctx.og.format = &none;
  ctx.og.texts = &one;
  double v[2] = {1, 2};
  EXPECT_EQ(jixtest::raised_code([&] { JIX_AxisFormatNumber(2, v, 1, &ctx, 0, nullptr); }), JIX_M_INTERR);
}

}  // namespace
