// Tick levels of the axis object: the instance view against the class
// definition, numeric levels (automatic, log, exact, fixed counts, the
// program's values, a refused TICKINTERVAL), and date/time levels against
// tick dates worked out with Python's datetime (axis_levels_reference.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "axis_fixture.hpp"
#include "ograph/atoms/axis/gaxis.hpp"
#include "support/call.hpp"

namespace {

using jixtest::AxisObjectTest;

// Each tag's offset in the class definition, measured from JIXGRAXIS_TOP, has to equal the
// offsetof of its member in JIX_GR_AXIS_DATA, because the C code reads the instance through that
// struct. A member added, moved or retyped on one side alone can shift the ones after it, so both
// sides change together, and so does this table.
TEST_F(AxisObjectTest, InstanceViewFollowsTheClassDefinition) {
  JIX_STRUCT_DEF *sdef = obj_->var.value.s.sdef;
  // The base for the subtractions below: offsets in the definition count from the start of the
  // whole instance, offsetof from the start of the axis part. A negative result would spoil every
  // comparison, so the test stops here.
  const JIX_MEMINT top = JIX_StructTagInfoByName(sdef, "JIXGRAXIS_TOP", MSG_SUPPRESS, nullptr);
  ASSERT_GE(top, 0);
  // A tag name and the C offset it must have. The same pair serves the level records further down.
  struct Tag {
    const char *name;
    size_t offset;
  } tags[] = {
      {"JIXGRAXISVERSION", offsetof(JIX_GR_AXIS_DATA, version)},
      {"AM_PM", offsetof(JIX_GR_AXIS_DATA, am_pm)},
      {"ANTIALIAS", offsetof(JIX_GR_AXIS_DATA, antialias)},
      {"AXIS_TYPE", offsetof(JIX_GR_AXIS_DATA, axis_type)},
      {"CALCFLAGS", offsetof(JIX_GR_AXIS_DATA, calcflags)},
      {"DAYS_OF_WEEK", offsetof(JIX_GR_AXIS_DATA, days_of_week)},
      {"DIRECTION", offsetof(JIX_GR_AXIS_DATA, direction)},
      {"AXISFLAGS", offsetof(JIX_GR_AXIS_DATA, axisflags)},
      {"GRIDSTYLE", offsetof(JIX_GR_AXIS_DATA, gridstyle)},
      {"LOCATION", offsetof(JIX_GR_AXIS_DATA, location)},
      {"MAJOR", offsetof(JIX_GR_AXIS_DATA, major)},
      {"MINOR", offsetof(JIX_GR_AXIS_DATA, minor)},
      {"MONTHS", offsetof(JIX_GR_AXIS_DATA, months)},
      {"OUTRANGE", offsetof(JIX_GR_AXIS_DATA, outrange)},
      {"RANGE", offsetof(JIX_GR_AXIS_DATA, range)},
      {"SUBGRIDSTYLE", offsetof(JIX_GR_AXIS_DATA, subgridstyle)},
      {"SUBTICKLEN", offsetof(JIX_GR_AXIS_DATA, subticklen)},
      {"TEXTALIGNMENTS", offsetof(JIX_GR_AXIS_DATA, textalignments)},
      {"TEXTBASELINE", offsetof(JIX_GR_AXIS_DATA, textbaseline)},
      {"TEXTUPDIR", offsetof(JIX_GR_AXIS_DATA, textupdir)},
      {"THICK", offsetof(JIX_GR_AXIS_DATA, thick)},
      {"TICKDIR", offsetof(JIX_GR_AXIS_DATA, tickdir)},
      {"TICKFORMAT", offsetof(JIX_GR_AXIS_DATA, tickformat)},
      {"ARRAY_TICKFORMAT", offsetof(JIX_GR_AXIS_DATA, array_tickformat)},
      {"TICKFRMTDATA", offsetof(JIX_GR_AXIS_DATA, tickfrmtdata)},
      {"TICKINTERVAL", offsetof(JIX_GR_AXIS_DATA, tickinterval)},
      {"TICKLAYOUT", offsetof(JIX_GR_AXIS_DATA, ticklayout)},
      {"TICKLEN", offsetof(JIX_GR_AXIS_DATA, ticklen)},
      {"TICKTEXT", offsetof(JIX_GR_AXIS_DATA, ticktext)},
      {"TICKUNITCODES", offsetof(JIX_GR_AXIS_DATA, tickunitcodes)},
      {"TICKUNITS", offsetof(JIX_GR_AXIS_DATA, tickunits)},
      {"TICKVALUES", offsetof(JIX_GR_AXIS_DATA, tickvalues)},
      {"TITLE", offsetof(JIX_GR_AXIS_DATA, title)},
      {"CURRENT_LEVEL", offsetof(JIX_GR_AXIS_DATA, current_level)},
      {"LEVEL_DATA", offsetof(JIX_GR_AXIS_DATA, level_data)},
      {"STEPRANGEUNITS", offsetof(JIX_GR_AXIS_DATA, steprangeunits)},
      {"STEPRANGE", offsetof(JIX_GR_AXIS_DATA, steprange)},
      {"JIXGRAXIS_BOTTOM", offsetof(JIX_GR_AXIS_DATA, bottom)},
  };
  // EXPECT rather than ASSERT, so one run names every tag that is out of place.
  for (const Tag &t : tags)
    EXPECT_EQ(JIX_StructTagInfoByName(sdef, t.name, MSG_SUPPRESS, nullptr) - top, static_cast<JIX_MEMINT>(t.offset))
        << t.name;

  // The level record is a named structure of its own that starts at offset 0, so its tags are
  // compared without a base.
  JIX_STRUCT_DEF *level = JIX_StructGetNamedDefByStr("JIXGRAXISLEVELDATA");
  ASSERT_NE(level, nullptr);
  const Tag level_tags[] = {
      {"TICKS", offsetof(JIX_GR_AXIS_LEVEL, ticks)},
      {"AXISMAJORFLAGS", offsetof(JIX_GR_AXIS_LEVEL, axismajorflags)},
      {"MAJORSTEPRANGE", offsetof(JIX_GR_AXIS_LEVEL, majorsteprange)},
      {"MAJORSTEPRANGEUNITS", offsetof(JIX_GR_AXIS_LEVEL, majorsteprangeunits)},
      {"TICKINTERVAL", offsetof(JIX_GR_AXIS_LEVEL, tickinterval)},
      {"TICKVALUES", offsetof(JIX_GR_AXIS_LEVEL, tickvalues)},
      {"TICKTEXT", offsetof(JIX_GR_AXIS_LEVEL, ticktext)},
  };
  for (const Tag &t : level_tags)
    EXPECT_EQ(JIX_StructTagInfoByName(level, t.name, MSG_SUPPRESS, nullptr), static_cast<JIX_MEMINT>(t.offset))
        << t.name;
  // The records are laid end to end in LEVEL_DATA.
  set_units({5, 6, 7});
  // Three units give two records: level 0 lives in the axis itself, and LEVEL_DATA holds levels 1
  // and 2.
  JIX_VPTR data = jix::axis_pointee(axis_->level_data);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->value.s.arr->n_elts, 2);
  // Equal lengths, trailing padding included, let a JIX_GR_AXIS_LEVEL pointer step from one record
  // to the next.
  EXPECT_EQ(data->value.s.arr->elt_len, static_cast<JIX_MEMINT>(sizeof(JIX_GR_AXIS_LEVEL)));
}

// One numeric level-0 computation and what it leaves in the axis.
struct NumericLevel {
  const char *what;
  double range[2];
  // calc_clear lists the JIX_AXIS_CALC_ bits to take out of calcflags. A cleared bit means the
  // value is given, not computed, so major counts as a request only with JIX_AXIS_CALC_MAJOR here.
  int axisflags, calc_clear, major;
  // A request only when calc_clear has JIX_AXIS_CALC_TICKINTERVAL; otherwise the axis picks its
  // own step.
  double tickinterval;
  // In data units even on a log axis, for example 1, 10, 100, 1000.
  std::vector<double> want;
  // In log10 units on a log axis: the range 1 to 1000 is wanted as 0 to 3.
  double want_outrange[2];
  // want_major can be 0 although want holds one value: that is the single-tick case. want_flags
  // covers just the SINGLE_TICK and DECADES bits.
  int want_major, want_minor, want_flags;
};

TEST_F(AxisObjectTest, NumericLevels) {
  // Some cases traced. Range 0.3 to 9.7 with step 2 has ticks 0 to 10; an exact range drops 0 and
  // 10, which leaves 2, 4, 6, 8. Exact log range 2 to 8 is about 0.30 to 0.90 in log10, so the
  // ticks at 0 and 1 both fall outside: the count is 0, but one value, 10^0 = 1, is still written.
  // Five ticks with step 0.5 span 2 over a range of length 1, so half a unit is left over at each
  // end: -0.5 to 1.5.
  const NumericLevel cases[] = {
      {"automatic 0..10", {0, 10}, 0, 0, 0, 0, {0, 2, 4, 6, 8, 10}, {0, 10}, 6, 3, 0},
      {"log decades", {1, 1000}, JIX_AXIS_F_LOG, 0, 0, 0, {1, 10, 100, 1000}, {0, 3}, 4, 8, JIX_AXIS_F_DECADES},
      {"log over twenty decades: a five-decade step",
       {1e-10, 1e10},
       JIX_AXIS_F_LOG,
       0,
       0,
       0,
       {1e-10, 1e-5, 1, 1e5, 1e10},
       {-10, 10},
       5,
       4,
       0},
      {"exact range keeps only ticks inside",
       {0.3, 9.7},
       JIX_AXIS_F_EXACT,
       0,
       0,
       0,
       {2, 4, 6, 8},
       {0.3, 9.7},
       4,
       3,
       0},
      {"two overhanging ticks leave one",
       {2, 8},
       JIX_AXIS_F_EXACT | JIX_AXIS_F_LOG,
       0,
       0,
       0,
       {1},
       {std::log10(2.0), std::log10(8.0)},
       0,
       8,
       JIX_AXIS_F_SINGLE_TICK | JIX_AXIS_F_DECADES},
      {"five fixed ticks centred",
       {0, 1},
       0,
       JIX_AXIS_CALC_MAJOR,
       5,
       0,
       {-0.5, 0, 0.5, 1, 1.5},
       {-0.5, 1.5},
       5,
       4,
       0},
      {"MAJOR 1: one tick at the first", {0, 10}, 0, JIX_AXIS_CALC_MAJOR, 1, 0, {0}, {0, 10}, 1, 9, 0},
      {"requested interval", {0, 10}, 0, JIX_AXIS_CALC_TICKINTERVAL, 0, 2.5, {0, 2.5, 5, 7.5, 10}, {0, 10}, 5, 3, 0},
  };
  // The cases share one axis, and a run writes its results over the inputs, so every input is set
  // again before each run.
  for (const NumericLevel &c : cases) {
    SCOPED_TRACE(c.what);
    // Releases the array of the case before, so that each case makes its own.
    jix::axis_drop(&axis_->tickvalues);
    set_range(c.range[0], c.range[1]);
    // Assigned, not or-ed in, so SINGLE_TICK or DECADES left by an earlier case cannot pass for a
    // result of this one.
    axis_->axisflags = c.axisflags;
    // Starts with everything computed, then turns off what the case gives itself.
    axis_->calcflags = JIX_AXIS_CALC_INIT & ~c.calc_clear;
    axis_->major = c.major;
    axis_->tickinterval = c.tickinterval;
    run_level(0);
    EXPECT_EQ(axis_->major, c.want_major);
    EXPECT_EQ(axis_->minor, c.want_minor);
    EXPECT_EQ(axis_->axisflags & (JIX_AXIS_F_SINGLE_TICK | JIX_AXIS_F_DECADES), c.want_flags);
    for (int e = 0; e < 2; ++e) EXPECT_NEAR(axis_->outrange[e], c.want_outrange[e], 1e-12) << "end " << e;
    const std::vector<double> got = values(0);
    // Must stop on a mismatch, because the loop below indexes c.want by the size of got.
    ASSERT_EQ(got.size(), c.want.size());
    // The relative part scales with the tick, allowing 10 at 1e10; the absolute part covers a
    // wanted 0, where the relative part vanishes.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-9 * std::fabs(c.want[i]) + 1e-12) << i;
  }
}

// One tick has no spacing, so the interval handed back is 0, while the axis keeps the step it was
// chosen with. The level function is called directly because that interval is an output argument.
TEST_F(AxisObjectTest, SingleTickKeepsTheStepAsItsInterval) {
  set_range(0, 10);
  axis_->calcflags &= ~JIX_AXIS_CALC_MAJOR;
  axis_->major = 1;
  axis_->current_level = 0;
  // Starts at a value that is not a valid result, so the 0 below must have been written by the
  // call.
  double interval = -1;
  JIX_igAxisComputeLevelTicks(axis_, nullptr, &interval);
  EXPECT_EQ(interval, 0);
  EXPECT_EQ(axis_->tickinterval, 10);  // automatic: the step of the two ticks chosen
  EXPECT_EQ(axis_->steprange[1], axis_->steprange[0]);
}

// A given count of 0 leaves the heap id at 0: no variable is made, not even an empty one.
TEST_F(AxisObjectTest, NoMajorTicksMakeNoValues) {
  set_range(0, 10);
  axis_->calcflags &= ~JIX_AXIS_CALC_MAJOR;
  axis_->major = 0;
  axis_->axisflags = JIX_AXIS_F_NO_MAJOR;
  run_level(0);
  EXPECT_EQ(axis_->major, 0);
  EXPECT_EQ(axis_->tickvalues, 0u);
}

// Given values 5, 50, 500 reach beyond the range 10 to 100, and the axis follows them: outrange
// becomes their log10, about 0.699 to 2.699, while steprange stays in data units.
TEST_F(AxisObjectTest, ProgramValuesOnALogAxis) {
  set_range(10, 100);
  // NO_MAJOR is set beforehand so the test can see that given values clear it.
  axis_->axisflags = JIX_AXIS_F_LOG | JIX_AXIS_F_NO_MAJOR;
  // The cleared bit marks TICKVALUES as the program's, to be used and not recomputed.
  axis_->calcflags &= ~JIX_AXIS_CALC_TICKVALUES;
  JIX_VPTR user = nullptr;
  double *u = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 3, JIX_ARR_FILL_ZERO, &user));
  u[0] = 5;
  u[1] = 50;
  u[2] = 500;
  // The temporary becomes a heap variable and the axis stores its id; the next line looks the
  // variable up again through that id.
  axis_->tickvalues = jix::axis_keep(user);
  run_level(0, jix::axis_pointee(axis_->tickvalues));
  EXPECT_EQ(axis_->major, 3);
  EXPECT_EQ(axis_->axisflags & JIX_AXIS_F_NO_MAJOR, 0);
  // Neighbouring values differ by a factor of ten, which counts as decades although none is a
  // power of ten.
  EXPECT_TRUE(axis_->axisflags & JIX_AXIS_F_DECADES);
  EXPECT_NEAR(axis_->outrange[0], std::log10(5.0), 1e-12);
  EXPECT_NEAR(axis_->outrange[1], std::log10(500.0), 1e-12);
  EXPECT_EQ(axis_->steprange[0], 5);  // as given
  EXPECT_EQ(axis_->steprange[1], 500);
  EXPECT_EQ(values(0), (std::vector<double>{5, 50, 500}));  // untouched
}

// A step of 1e-12 over 0 to 1 asks for about 1e12 ticks, far above the 2147483647 a LONG can hold.
// The request is dropped with an error and the automatic step is used instead.
TEST_F(AxisObjectTest, TickIntervalTooSmallForALongIsRefused) {
  set_range(0, 1);
  axis_->calcflags &= ~JIX_AXIS_CALC_TICKINTERVAL;
  axis_->tickinterval = 1e-12;
  // Clears any earlier error, so the code read below comes from this run.
  JIX_MessageResetSysvErrorState();
  run_level(0);
  EXPECT_EQ(jix::error_state_code(), JIX_M_NOMEMINT64);
  EXPECT_EQ(axis_->major, 6);  // automatic ticks 0, 0.2, ... 1
  EXPECT_EQ(values(0).size(), 6u);
}

// The array is reused while its length fits. 0 to 10 gives six values twice, so the id stays; 0 to
// 3 gives four, so a new variable is made and the old one must be freed, not leaked.
TEST_F(AxisObjectTest, ValuesArrayIsReplacedWhenTheCountChanges) {
  set_range(0, 10);
  run_level(0);
  // The id is kept, not a pointer, because the variable is expected to be gone later and an id can
  // still be looked up.
  const JIX_HVID first = axis_->tickvalues;
  run_level(0);
  EXPECT_EQ(axis_->tickvalues, first);  // refilled in place
  set_range(0, 3);
  run_level(0);
  EXPECT_NE(axis_->tickvalues, first);
  EXPECT_EQ(JIX_HeapVarHashFind(first), nullptr);
  EXPECT_EQ(values(0), (std::vector<double>{0, 1, 2, 3}));
}

// ---- Date/time levels ----

struct DateLevelCase {
  const char *what;
  // Julian dates.
  double range[2];
  // Unit codes as JIX_igAxisParseTickUnits gives them, 5 for days, 6 for months, 7 for years; the
  // first n_units entries count.
  int units[3];
  int n_units;
  // Counted in the unit of level 0; 0 leaves the step automatic.
  double tickinterval;
  int exact;
  int n_levels;
  // The first n entries of jd are the wanted ticks, so a level can list at most twelve.
  struct {
    int n;
    double jd[12];
  } levels[3];
};

// The rows are filled in by position, so the members of DateLevelCase and the included table must
// keep the same order.
const DateLevelCase kDateCases[] = {
#include "axis_levels_reference_table.inc"
};

TEST_F(AxisObjectTest, DateTimeLevelsMatchTheCalendar) {
  for (const DateLevelCase &c : kDateCases) {
    SCOPED_TRACE(c.what);
    // Records and arrays of one case must not reach the next, so everything is released, and the
    // axis part is fetched anew and set back to its starting flags.
    release_all();
    axis_ = jix::axis_part(obj_);
    axis_->calcflags = JIX_AXIS_CALC_INIT;
    axis_->axisflags = c.exact ? JIX_AXIS_F_EXACT : 0;
    axis_->major = axis_->minor = 0;
    set_range(c.range[0], c.range[1]);
    set_units(std::vector<int>(c.units, c.units + c.n_units));
    // As in the numeric cases, a request needs both the value and the cleared bit.
    if (c.tickinterval > 0) {
      axis_->calcflags &= ~JIX_AXIS_CALC_TICKINTERVAL;
      axis_->tickinterval = c.tickinterval;
    }
    run_levels();
    for (int level = 0; level < c.n_levels; ++level) {
      SCOPED_TRACE("level " + std::to_string(level));
      const std::vector<double> got = values(level);
      // Guards the index into jd below. A failure ends the whole test, so later cases are not run.
      ASSERT_EQ(static_cast<int>(got.size()), c.levels[level].n);
      // A millisecond.
      for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.levels[level].jd[i], 1e-8) << "tick " << i;
    }
  }
}

TEST_F(AxisObjectTest, LevelRecordsCarryTheirOwnCounts) {
  // 25 January to 5 February 2000 in days, months and years.
  set_range(2451568.5, 2451579.5);
  set_units({5, 6, 7});
  run_levels();
  // Steps of two days: 2451568.5 to 2451580.5 is 12 days, six steps and so seven ticks, the last
  // one day past the range.
  EXPECT_EQ(axis_->major, 7);
  EXPECT_NEAR(axis_->outrange[0], 2451568.5, 1e-8);  // the first and last day ticks
  EXPECT_NEAR(axis_->outrange[1], 2451580.5, 1e-8);
  // Level 0 is read from the axis, levels 1 and 2 from their own records.
  const JIX_GR_AXIS_LEVEL *months = level_record(1), *years = level_record(2);
  EXPECT_EQ(months->ticks, 1);
  EXPECT_EQ(months->axismajorflags, 0);
  EXPECT_NEAR(months->majorsteprange[0], 2451575.5, 1e-8);  // 1 February
  EXPECT_EQ(months->majorsteprangeunits[0], 1);             // months from January
  // Two year ticks overhang the range: one tick, marked single.
  EXPECT_EQ(years->ticks, 0);
  EXPECT_EQ(years->axismajorflags, JIX_AXIS_F_SINGLE_TICK);
}

// The step is 3e9 days, above 2147483647, so it is refused with an error. The level still ends in
// a usable state: the range stays as the step range, and its two ends become the tick values.
TEST_F(AxisObjectTest, RefusedDateStepKeepsTheRange) {
  set_range(2451545.0, 2451555.0);
  set_units({4});  // hours
  axis_->calcflags &= ~JIX_AXIS_CALC_TICKINTERVAL;
  axis_->tickinterval = 24 * 3e9;  // more whole days than a LONG holds
  JIX_MessageResetSysvErrorState();
  run_level(0);
  EXPECT_EQ(jix::error_state_code(), JIX_M_AXIS_BADTICKUNIT);
  EXPECT_EQ(axis_->steprange[0], 2451545.0);
  EXPECT_EQ(axis_->steprange[1], 2451555.0);
  EXPECT_EQ(values(0), (std::vector<double>{2451545.0, 2451555.0}));
}

// Each record owns heap variables of its own, such as its tick values, so freeing only the
// LEVEL_DATA array would leak them. The ids are noted first because the records cannot be read
// after the release.
TEST_F(AxisObjectTest, FreeLevelDataReleasesEveryRecord) {
  set_units({5, 6, 7});
  set_range(2451568.5, 2451579.5);
  run_levels();
  const JIX_HVID level_data = axis_->level_data, months_values = level_record(1)->tickvalues;
  // Proves the array existed, so finding nothing later means it was released.
  ASSERT_NE(JIX_HeapVarHashFind(months_values), nullptr);
  JIX_igAxisFreeLevelData(axis_);
  EXPECT_EQ(axis_->level_data, 0u);
  EXPECT_EQ(JIX_HeapVarHashFind(level_data), nullptr);
  EXPECT_EQ(JIX_HeapVarHashFind(months_values), nullptr);
  JIX_igAxisFreeLevelData(axis_);  // nothing left: still null
  EXPECT_EQ(axis_->level_data, 0u);
}

}  // namespace
