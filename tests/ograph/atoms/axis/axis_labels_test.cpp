// Tick labels of the axis object: the default orientation table, the
// level label text (made, reused, replaced when the program's does not
// fit the ticks, one per level), the labels written into it, and the
// releases of tick text. The label texts are real text objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "axis_fixture.hpp"
#include "ograph/atoms/axis/axis_text.hpp"
#include "ograph/atoms/axis/gaxis.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "support/call.hpp"

namespace {

using jixtest::AxisObjectTest;

jix::GrTextView *text_view(JIX_HVID id) {
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id);
  return hv ? jix::gr_text_part(hv) : nullptr;
}

std::vector<std::string> strings_of(JIX_HVID id) {
  jix::GrTextView *t = text_view(id);
  if (!t) return {};
  JIX_MEMINT n = 0;
  JIX_STRING *s = JIX_igTextGetStrings(t->strings, &n);
  std::vector<std::string> out;
  for (JIX_MEMINT i = 0; i < n; ++i)
    out.push_back(s[i].slen > 0 ? std::string(s[i].s, static_cast<size_t>(s[i].slen)) : std::string());
  return out;
}

class AxisLabels : public AxisObjectTest {
 protected:
  std::vector<JIX_VPTR> program_texts_;

  void TearDown() override {
    // Before any statement runs: statements reclaim temporaries.
    for (JIX_VPTR v : program_texts_) {
      JIX_ObjDestroy(1, &v, nullptr);
      JIX_Deltmp(v);
    }
    AxisObjectTest::TearDown();
  }

  // n text objects of the program, held by the axis as TICKTEXT (with
  // strings each) and marked as used by it.
  std::vector<JIX_HVID> give_program_text(int n, int strings) {
    JIX_VPTR array = nullptr;
    auto *ids = reinterpret_cast<JIX_HVID *>(JIX_MakeTempVector(JIX_TYP_OBJREF, n, JIX_ARR_FILL_ZERO, &array));
    std::vector<JIX_HVID> out;
    for (int i = 0; i < n; ++i) {
      JIX_VPTR ref = jix::axis_text_make(strings, &kNoOrient, MSG_LONGJMP);
      program_texts_.push_back(ref);
      ids[i] = ref->value.hvid;
      JIX_HEAPVAR *hv = JIX_HeapVarHashFind(ids[i]);
      JIX_STRING mine{};
      JIX_StrStoreStatic(&mine, 0, "mine", 4);
      for (int k = 0; k < strings; ++k) JIX_igTextSetString(hv, &mine, k);
      JIX_igTextSetSubParent(hv, obj_->hvid);
      out.push_back(ids[i]);
    }
    JIX_VPTR held = array;
    if (n == 1) {
      held = JIX_GettmpObjRef(ids[0]);
      JIX_Deltmp(array);
    }
    axis_->ticktext = jix::axis_keep(held);
    axis_->calcflags &= ~JIX_AXIS_CALC_OWN_TEXT;
    return out;
  }

  // The single label object of a level.
  JIX_HVID text_of(int level) {
    JIX_VPTR v = jix::axis_pointee(level_text_id(level));
    return v && v->type == JIX_TYP_OBJREF && !(v->flags & JIX_VAR_ARRAY) ? v->value.hvid : 0;
  }
  std::vector<std::string> labels(int level) { return strings_of(text_of(level)); }

  static constexpr JIX_AXIS_TEXT_ORIENT kNoOrient{};
};

TEST_F(AxisLabels, DefaultOrientation) {
  struct Case {
    int direction, layout, textpos;
    bool single;
    JIX_AXIS_TEXT_ORIENT want;
  } cases[] = {
      {0, 0, 0, false, {0.5f, 1, {1, 0, 0}, {0, 1, 0}}}, {0, 1, 1, false, {0.5f, 0, {1, 0, 0}, {0, 1, 0}}},
      {0, 2, 0, false, {0, 1, {1, 0, 0}, {0, 1, 0}}},    {0, 2, 1, false, {0, 0, {1, 0, 0}, {0, 1, 0}}},
      {0, 2, 0, true, {0.5f, 1, {1, 0, 0}, {0, 1, 0}}},  // a single tick stays centred
      {1, 0, 0, false, {1, 0.5f, {1, 0, 0}, {0, 1, 0}}}, {1, 0, 1, false, {0, 0.5f, {1, 0, 0}, {0, 1, 0}}},
      {1, 2, 0, false, {0, 0, {0, 1, 0}, {-1, 0, 0}}},  // written along the axis
      {1, 2, 1, false, {0, 1, {0, 1, 0}, {-1, 0, 0}}},   {2, 1, 0, false, {1, 0.5f, {1, 0, 0}, {0, 0, 1}}},
      {2, 0, 1, false, {0, 0.5f, {1, 0, 0}, {0, 0, 1}}}, {2, 2, 0, false, {0, 0, {0, 0, 1}, {-1, 0, 0}}},
      {2, 2, 1, true, {0, 1, {0, 0, 1}, {-1, 0, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("direction " + std::to_string(c.direction) + " layout " + std::to_string(c.layout) + " textpos " +
                 std::to_string(c.textpos) + (c.single ? " single" : ""));
    axis_->direction = c.direction;
    axis_->ticklayout = c.layout;
    axis_->axisflags = c.textpos ? JIX_AXIS_F_TEXTPOS : 0;
    const JIX_AXIS_TEXT_ORIENT o = jix::axis_label_orient(axis_, c.single);
    EXPECT_EQ(o.alignment, c.want.alignment);
    EXPECT_EQ(o.vertical_alignment, c.want.vertical_alignment);
    for (int e = 0; e < 3; ++e) {
      EXPECT_EQ(o.baseline[e], c.want.baseline[e]) << e;
      EXPECT_EQ(o.updir[e], c.want.updir[e]) << e;
    }
  }
  // Given alignments, baseline and up direction replace the defaults.
  axis_->direction = 1;
  axis_->ticklayout = 0;
  axis_->axisflags = JIX_AXIS_F_TEXTALIGNMENTS | JIX_AXIS_F_TEXTUPDIR;
  axis_->textalignments[0] = 0.25f;
  axis_->textalignments[1] = 0.75f;
  axis_->textupdir[0] = 0;
  axis_->textupdir[1] = 0;
  axis_->textupdir[2] = 1;
  const JIX_AXIS_TEXT_ORIENT o = jix::axis_label_orient(axis_, false);
  EXPECT_EQ(o.alignment, 0.25f);
  EXPECT_EQ(o.vertical_alignment, 0.75f);
  EXPECT_EQ(o.baseline[0], 1);  // not given: the default
  EXPECT_EQ(o.updir[2], 1);
}

TEST_F(AxisLabels, OwnLabelsOfANumericAxis) {
  set_range(0, 10);
  run_levels(true);
  const JIX_HVID text = text_of(0);
  ASSERT_NE(text, 0u);
  EXPECT_TRUE(axis_->calcflags & JIX_AXIS_CALC_OWN_TEXT);
  EXPECT_EQ(last_per_tick_, 0);
  EXPECT_EQ(labels(0), (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}));
  EXPECT_EQ(text_view(text)->subparent, obj_->hvid);
  EXPECT_EQ(text_view(text)->alignment, 0.5f);
  EXPECT_EQ(text_view(text)->vertical_alignment, 1.0f);
  // Fewer ticks: the same object, its strings made afresh.
  set_range(0, 3);
  run_levels(true);
  EXPECT_EQ(text_of(0), text);
  EXPECT_EQ(labels(0), (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_FALSE(axis_->calcflags & JIX_AXIS_CALC_KEEP_TEXT);
}

TEST_F(AxisLabels, ProgramTextOfTheWrongCountIsReplaced) {
  set_range(0, 10);  // six ticks
  const std::vector<JIX_HVID> mine = give_program_text(5, 1);
  JIX_MessageResetSysvErrorState();
  run_levels(true);
  EXPECT_EQ(jix::error_state_code(), JIX_M_COUNT_MISMATCH);
  EXPECT_TRUE(axis_->calcflags & JIX_AXIS_CALC_OWN_TEXT);
  EXPECT_EQ(labels(0).size(), 6u);
  for (JIX_HVID id : mine) {
    EXPECT_NE(JIX_HeapVarHashFind(id), nullptr);  // the program's: never destroyed
    EXPECT_EQ(text_view(id)->subparent, 0u);
  }
  // Relabelling the axis's own text reports nothing.
  JIX_MessageResetSysvErrorState();
  set_range(0, 3);
  run_levels(true);
  EXPECT_EQ(jix::error_state_code(), 0);
}

TEST_F(AxisLabels, ProgramTextThatFitsIsOnlyOriented) {
  set_range(0, 10);
  const std::vector<JIX_HVID> per_tick = give_program_text(6, 1);
  run_levels(true);
  EXPECT_EQ(last_per_tick_, 1);
  EXPECT_FALSE(axis_->calcflags & JIX_AXIS_CALC_OWN_TEXT);
  for (JIX_HVID id : per_tick) {
    EXPECT_EQ(strings_of(id), (std::vector<std::string>{"mine"}));
    EXPECT_EQ(text_view(id)->alignment, 0.5f);  // oriented as the axis's labels
  }
}

TEST_F(AxisLabels, OneProgramTextHoldingEveryLabel) {
  set_range(0, 10);
  const JIX_HVID mine = give_program_text(1, 6)[0];
  run_levels(true);
  EXPECT_EQ(last_per_tick_, 0);
  EXPECT_EQ(text_of(0), mine);
  EXPECT_EQ(strings_of(mine), std::vector<std::string>(6, "mine"));
  EXPECT_EQ(text_view(mine)->vertical_alignment, 1.0f);
}

TEST_F(AxisLabels, EachLevelHasItsOwnText) {
  // 25 January to 5 February 2000 in days, months and years.
  set_range(2451568.5, 2451579.5);
  set_units({5, 6, 7});
  run_levels(true);
  EXPECT_EQ(labels(0), (std::vector<std::string>{"25", "27", "29", "31", "2", "4", "6"}));
  EXPECT_EQ(labels(1), (std::vector<std::string>{"Feb"}));
  EXPECT_EQ(labels(2), (std::vector<std::string>{"2000"}));
  const JIX_HVID months = text_of(1);
  EXPECT_EQ(text_view(months)->subparent, obj_->hvid);
  // A recompute makes the higher levels' text anew and destroys the old.
  run_levels(true);
  EXPECT_NE(text_of(1), months);
  EXPECT_EQ(JIX_HeapVarHashFind(months), nullptr);
}

TEST_F(AxisLabels, FormatsPerLevel) {
  set_range(0, 10);
  JIX_VPTR formats = nullptr;
  auto *s = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, 1, JIX_ARR_FILL_ZERO, &formats));
  JIX_StrStore(&s[0], "(F5.2)");
  axis_->array_tickformat = jix::axis_keep(formats);
  run_levels(true);
  EXPECT_EQ(labels(0), (std::vector<std::string>{"0.00", "2.00", "4.00", "6.00", "8.00", "10.00"}));
  // The only format serves every level.
  EXPECT_EQ(std::string(jix::axis_level_format(axis_, 3).s, 6), "(F5.2)");
}

TEST_F(AxisLabels, ReleaseKeepsOrDestroysOwnText) {
  set_range(0, 10);
  run_levels(true);
  const JIX_HVID text = text_of(0), pointer = axis_->ticktext;
  // Without destroy the axis's own text is kept for reuse.
  JIX_igAxisReleaseTickText(axis_, jix::axis_pointee(pointer), 0);
  EXPECT_TRUE(axis_->calcflags & JIX_AXIS_CALC_KEEP_TEXT);
  EXPECT_EQ(axis_->ticktext, pointer);
  EXPECT_NE(JIX_HeapVarHashFind(text), nullptr);
  axis_->calcflags &= ~JIX_AXIS_CALC_KEEP_TEXT;
  JIX_igAxisReleaseTickText(axis_, jix::axis_pointee(pointer), 1);
  EXPECT_EQ(axis_->ticktext, 0u);
  EXPECT_EQ(JIX_HeapVarHashFind(text), nullptr);
  EXPECT_EQ(JIX_HeapVarHashFind(pointer), nullptr);
}


}  // namespace
