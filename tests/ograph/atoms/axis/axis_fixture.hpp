// An axis object for tests of its tick levels and labels: OBJ_NEW's
// instance with what INIT computed let go of and the axis part's defaults
// filled in afresh, helpers that set
// TICKUNITS codes and run the recompute of every level, and the release of
// everything the axis holds at the end.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "ograph/atoms/axis/axis_data.hpp"
#include "ograph/atoms/axis/axis_labels.hpp"
#include "ograph/atoms/axis/axis_levels.hpp"
#include "support/statements.hpp"

namespace jixtest {

class AxisObjectTest : public StatementTest {
 protected:
  JIX_HEAPVAR *obj_ = nullptr;
  JIX_GR_AXIS_DATA *axis_ = nullptr;

  void SetUp() override {
    StatementTest::SetUp();
    run("axis_under_test = obj_new('JIXgrAxis')");
    obj_ = hv_of("axis_under_test");
    ASSERT_NE(obj_, nullptr);
    axis_ = jix::axis_part(obj_);
    ASSERT_NE(axis_, nullptr);
    // What INIT computed goes; each test sets up its own.
    release_held();
    JIX_GR_AXIS_DATA &a = *axis_;
    a = JIX_GR_AXIS_DATA{};
    a.version = JIX_AXIS_VERSION;
    a.calcflags = JIX_AXIS_CALC_INIT;
    a.range[1] = a.outrange[1] = 1;
    a.subgridstyle = -1;
    a.subticklen = 0.5f;
    a.textbaseline[0] = 1;
    a.textupdir[1] = 1;
    a.thick = 1;
    a.ticklen = 0.2;
  }

  void TearDown() override {
    release_all();
    run("obj_destroy, axis_under_test");
  }

  // Lets go of what the axis holds, as its CLEANUP will.
  void release_all() {
    if (!axis_) return;
    release_held();
    axis_ = nullptr;
  }

  void release_held() {
    if (JIX_VPTR t = jix::axis_pointee(axis_->ticktext))
      JIX_igAxisReleaseTickText(axis_, t, 1);
    else
      jix::axis_drop(&axis_->ticktext);
    JIX_igAxisFreeLevelData(axis_);
    jix::axis_drop(&axis_->tickvalues);
    jix::axis_drop(&axis_->tickunitcodes);
    jix::axis_drop(&axis_->tickunits);
    jix::axis_drop(&axis_->array_tickformat);
  }

  // TICKUNITS as unit codes: the code array, AXIS_TYPE and one level record
  // for each unit after the first.
  void set_units(const std::vector<int> &codes) {
    JIX_VPTR v = nullptr;
    UCHAR *c = reinterpret_cast<UCHAR *>(
        JIX_MakeTempVector(JIX_TYP_BYTE, static_cast<JIX_MEMINT>(codes.size()), JIX_ARR_FILL_ZERO, &v));
    for (size_t i = 0; i < codes.size(); ++i) c[i] = static_cast<UCHAR>(codes[i]);
    jix::axis_drop(&axis_->tickunitcodes);
    axis_->tickunitcodes = jix::axis_keep(v);
    axis_->axis_type = codes[0] >= 1 && codes[0] <= 7 ? 1 : 0;
    JIX_VPTR s = JIX_StrToSTRING("units");
    jix::axis_drop(&axis_->tickunits);
    axis_->tickunits = jix::axis_keep(s);
    jix::axis_make_level_data(axis_, static_cast<int>(codes.size()));
  }

  void set_range(double lo, double hi) {
    axis_->range[0] = lo;
    axis_->range[1] = hi;
  }

  JIX_GR_AXIS_LEVEL *level_record(int level) { return level > 0 ? &jix::axis_levels(axis_)[level - 1] : nullptr; }

  JIX_HVID &level_values_id(int level) { return level == 0 ? axis_->tickvalues : level_record(level)->tickvalues; }
  JIX_HVID &level_text_id(int level) { return level == 0 ? axis_->ticktext : level_record(level)->ticktext; }

  // Computes one level (its ticks, values and, with labels, its text).
  void run_level(int level, JIX_VPTR user_values = nullptr, bool labels = false) {
    axis_->current_level = level;
    double interval = 0;
    JIX_igAxisComputeLevelTicks(axis_, user_values, &interval);
    JIX_VPTR values = jix::axis_pointee(level_values_id(level));
    JIX_igAxisMakeTickValues(axis_, &values, interval, jix::axis_levels(axis_));
    if (labels) {
      JIX_VPTR text = jix::axis_pointee(level_text_id(level));
      int per_tick = -1;
      JIX_igAxisMakeTickText(obj_, axis_, &text, values, &per_tick, jix::axis_levels(axis_));
      last_per_tick_ = per_tick;
    }
    axis_->current_level = 0;
  }

  // Every level in order, as the recompute pass runs them.
  void run_levels(bool labels = false) {
    JIX_MEMINT n = 0;
    jix::axis_levels(axis_, &n);
    for (int level = 0; level <= n; ++level) run_level(level, nullptr, labels);
  }

  // The tick values of a level (empty when it has none).
  std::vector<double> values(int level) {
    JIX_VPTR v = jix::axis_pointee(level_values_id(level));
    if (!v || !(v->flags & JIX_VAR_ARRAY)) return {};
    const auto *d = reinterpret_cast<const double *>(v->value.arr->data);
    return std::vector<double>(d, d + v->value.arr->n_elts);
  }

  int last_per_tick_ = -1;
};

}  // namespace jixtest
