// The axis object: the upgrade of axes restored from older layouts (run
// again after every RESTORE, the stored version kept), the property
// descriptors INIT registers, the counted reference on the title, the
// colour given to the axis's own labels, and the major count that follows
// the strings of a single TICKTEXT object given again.
#include <gtest/gtest.h>

#include <string>

#include "ograph/atoms/axis/axis_data.hpp"
#include "ograph/atoms/axis/gaxis_object.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::StatementTest;

// Builds axes with program statements and then reads the instance data behind them, so both what a
// program sees and what is stored can be checked. Every test keeps its axis in the variable named
// axis, which the accessors and TearDown rely on. Text objects are not covered by TearDown; the
// test that makes one destroys it.
class AxisObject : public StatementTest {
 protected:
  void TearDown() override { run("obj_destroy, axis"); }
  // Looked up by name on every call, so it follows the variable when a statement assigns a new
  // axis.
  JIX_HEAPVAR *axis() { return hv_of("axis"); }
  JIX_GR_AXIS_DATA *data() { return jix::axis_part(axis()); }
  // Marks the axis as recreated by RESTORE.
  void mark_restored() { axis()->flags |= JIX_HV_STALE; }
};

// An old state is written into the live instance, the axis is marked as restored, and the next
// method call has to upgrade it. The stored version stays as it was, so the upgrade must give the
// same result each time it runs.
TEST_F(AxisObject, RestoreUpgradesOldLayoutsEveryTime) {
  run("axis = obj_new('JIXgrAxis', RANGE=[0, 10], TICKINTERVAL=2, SUBGRIDSTYLE=3)");
  struct Case {
    int version;
    double interval;
    JIX_LONG old_flags;
    // Whether the interval must come out automatic; compared only for versions below 550.
    bool auto_interval;
    JIX_LONG subgrid;
    // -1 leaves the count unchecked; -2 wants it the same as before the call.
    JIX_LONG major;
  } cases[] = {
      // Old axes are recomputed afterwards, so their counts are the new ones.
      {400, 0, 0, true, -1, -1},  // TICKINTERVAL 0: automatic
      {400, 2, JIX_AXIS_F_OLD_ONE_MAJOR, false, -1, -1},
      {700, 0, 0, false, -1, -2},  // below 823: SUBGRIDSTYLE -1 only
      {851, 0, 0, false, 3, -2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    // The second round repeats the restore on an axis that has already been upgraded once.
    for (int round = 0; round < 2; ++round) {
      JIX_GR_AXIS_DATA *a = data();
      a->version = static_cast<JIX_INT>(c.version);
      a->tickinterval = c.interval;
      // With the bit cleared here, finding it set afterwards shows the upgrade did it: version 400
      // with interval 0 gets it back, with interval 2 it stays clear.
      a->calcflags &= ~(JIX_AXIS_CALC_TICKINTERVAL | JIX_AXIS_CALC_MAJOR);
      a->axisflags = (a->axisflags & ~(JIX_AXIS_F_OLD_ONE_MAJOR | JIX_AXIS_F_NO_MAJOR | JIX_AXIS_F_SINGLE_TICK)) |
                     c.old_flags;
      // A value other than -1, so a reset by the upgrade shows: 700 ends at -1, 851 keeps 3.
      a->subgridstyle = 3;
      const JIX_LONG major_before = a->major;
      mark_restored();
      // Any property would do; the call is there to trigger the upgrade, which also clears the
      // stale flag.
      run("axis->getproperty, RANGE=r");
      a = data();
      EXPECT_FALSE(axis()->flags & JIX_HV_STALE);
      EXPECT_EQ(a->version, c.version);  // never rewritten
      if (c.version < 550) {
        EXPECT_EQ((a->calcflags & JIX_AXIS_CALC_TICKINTERVAL) != 0, c.auto_interval);
      }
      EXPECT_EQ(a->subgridstyle, c.subgrid);
      if (c.major >= 0) {
        EXPECT_EQ(a->major, c.major);
      }
      if (c.major == -2) {
        EXPECT_EQ(a->major, major_before);
      }
    }
  }
}

// Two kinds of bad TICKVALUES after a restore: an id whose variable no longer exists, which is
// reported and read as -1, and an array of the wrong type, which is converted.
TEST_F(AxisObject, RestoreDropsStalePointers) {
  run("axis = obj_new('JIXgrAxis', RANGE=[0, 10], TICKVALUES=[1, 5, 9])");
  JIX_GR_AXIS_DATA *a = data();
  // A TICKVALUES pointer whose variable is gone, and values not DOUBLE.
  const JIX_HVID values = a->tickvalues;
  // Deletes the variable behind the axis's back, so the stored id points at nothing.
  JIX_HeapVarDelete(values, nullptr, 0);
  mark_restored();
  EXPECT_EQ(run("axis->getproperty, TICKVALUES=tv & print, tv"),
            "% JIXGRAXIS::GETPROPERTY: Invalid object reference: <ObjHeapVar" + std::to_string(values) +
                ">.\n          -1\n");
  // Gives the axis a valid array again, which the second half then spoils.
  run("axis->setproperty, TICKVALUES=[2, 4]");
  a = data();
  JIX_VPTR longs = JIX_GettmpLong(3);
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(a->tickvalues);
  // Puts a LONG 3 where the axis had its DOUBLE array. Type code 5 in the output is DOUBLE, so the
  // 3 was converted and kept, not dropped.
  JIX_VarCopy(longs, &hv->var);
  // The first call cleared the flag, so it is set again.
  mark_restored();
  EXPECT_EQ(run("axis->getproperty, TICKVALUES=tv & print, size(tv, /TYPE), tv"), "           5       3.0000000\n");
}

TEST_F(AxisObject, RegistersNineteenDescriptors) {
  run("axis = obj_new('JIXgrAxis', /REGISTER_PROPERTIES)");
  // The names are searched for in the printed list, so the order of registration does not matter.
  const std::string names = run("print, axis->queryproperty()");
  for (const char *id : {"ANTIALIAS", "DIRECTION", "GRIDSTYLE", "THICK", "MAJOR", "MINOR", "TICKLEN", "SUBTICKLEN",
                         "SUBGRIDSTYLE", "TICKINTERVAL", "TICKLAYOUT", "TICKDIR", "LOG", "EXACT", "EXTEND", "NOTEXT",
                         "TEXTPOS", "TICKFORMAT", "TICKUNITS"})
    EXPECT_NE(names.find(id), std::string::npos) << id;
  EXPECT_EQ(run("axis->getpropertyattribute, 'TICKLAYOUT', ENUMLIST=e & print, e"),
            "Axis plus labels Labels only Box style\n");
  EXPECT_EQ(run("axis->getpropertyattribute, 'SUBTICKLEN', VALID_RANGE=v & print, v"),
            "      -1.0000000       1.0000000     0.050000000\n");
}

// The axis holds one counted reference to its title and records itself as the title's subparent.
// Destroying the axis must undo both and leave the title alive, since the program made it.
TEST_F(AxisObject, TitleReferenceIsReleasedNotDestroyed) {
  run("title = obj_new('JIXgrText', 'T')");
  // Kept as an id and looked up each time, so a title destroyed by mistake shows as null.
  const JIX_HVID t = id_of("title");
  const JIX_LONG before = JIX_HeapVarHashFind(t)->refcount;
  run("axis = obj_new('JIXgrAxis', TITLE=title)");
  EXPECT_EQ(JIX_HeapVarHashFind(t)->refcount, before + 1);
  EXPECT_EQ(jix::gr_text_part(JIX_HeapVarHashFind(t))->subparent, axis()->hvid);
  run("obj_destroy, axis");
  ASSERT_NE(JIX_HeapVarHashFind(t), nullptr);
  EXPECT_EQ(JIX_HeapVarHashFind(t)->refcount, before);
  EXPECT_EQ(jix::gr_text_part(JIX_HeapVarHashFind(t))->subparent, 0u);
  // Overwrites the variable, which still names the destroyed axis.
  run("axis = 0");
  run("obj_destroy, title");
}

// Labels made by the axis take its COLOR; text supplied by the program with USE_TEXT_COLOR keeps
// its own, here 9 9 9 after the axis is set to 1 2 3.
TEST_F(AxisObject, ColourReachesOwnLabelsUnlessTheyKeepTheirs) {
  run("axis = obj_new('JIXgrAxis', RANGE=[0, 10])");
  run("axis->setproperty, COLOR=[0, 128, 255]");
  EXPECT_EQ(run("axis->getproperty, TICKTEXT=tt & tt->getproperty, COLOR=c & print, c"), "   0 128 255\n");
  run("t = obj_new('JIXgrText', ['a', 'b'], COLOR=[9, 9, 9])");
  run("axis->setproperty, TICKTEXT=t, TICKVALUES=[1, 2], /USE_TEXT_COLOR");
  run("axis->setproperty, COLOR=[1, 2, 3]");
  EXPECT_EQ(run("t->getproperty, COLOR=c & print, c"), "   9   9   9\n");
  run("obj_destroy, axis");
  run("axis = 0");
  run("obj_destroy, t");
}

// Three strings become six inside the same text object. The reference given the second time is
// equal to the stored one, so the axis has to count the strings again and not skip an unchanged
// TICKTEXT. The final 1 shows it still hands back that object.
TEST_F(AxisObject, SameTextWithOtherStringsRecountsMajor) {
  run("t = obj_new('JIXgrText', ['a', 'b', 'c'])");
  run("axis = obj_new('JIXgrAxis', RANGE=[0, 10], TICKTEXT=t)");
  run("t->setproperty, STRINGS=['a', 'b', 'c', 'd', 'e', 'f']");
  run("axis->setproperty, TICKTEXT=t");
  EXPECT_EQ(run("axis->getproperty, MAJOR=m, TICKTEXT=tt & print, m, tt eq t"), "           6   1\n");
  run("obj_destroy, axis");
  run("axis = 0");
  run("obj_destroy, t");
}

}  // namespace
