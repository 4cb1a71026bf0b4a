// Tick labels of the axis object: orientation of the label text, the text
// objects of each level (the program's TICKTEXT, or the axis's own, one per
// level), the labels written through the shared formatter, and the default
// numeric labels of FORMAT_AXIS_VALUES.
#include "ograph/atoms/axis/axis_labels.hpp"

#include "ograph/atoms/axis/axis_levels.hpp"
#include "ograph/atoms/axis/gaxis.hpp"

namespace jix {
namespace {

// The default orientation, by direction and box layout; the alignments
// hold 1 - p where TEXTPOS (p) turns them round.
struct DefaultOrient {
  float alignment;
  bool alignment_by_pos;  // alignment is 1 without TEXTPOS, 0 with it
  bool valign_by_pos;     // vertical alignment: 1 without TEXTPOS, 0 with
  bool valign_is_pos;     // vertical alignment: 0 without TEXTPOS, 1 with
  float baseline[3], updir[3];
};
// Indexed by direction, then by box layout. For direction 1 without a box, the alignment is 1 (0
// with TEXTPOS), the vertical alignment 0.5, and the text runs along X; with a box its baseline
// turns to run along Y.
constexpr DefaultOrient kDefaultOrient[3][2] = {
    {{0.5f, false, true, false, {1, 0, 0}, {0, 1, 0}}, {0.0f, false, true, false, {1, 0, 0}, {0, 1, 0}}},
    {{0.0f, true, false, false, {1, 0, 0}, {0, 1, 0}}, {0.0f, false, false, true, {0, 1, 0}, {-1, 0, 0}}},
    {{0.0f, true, false, false, {1, 0, 0}, {0, 0, 1}}, {0.0f, false, false, true, {0, 0, 1}, {-1, 0, 0}}},
};

// For a scalar the list is the variable's own identifier field, so the pointer holds only while v
// is neither changed nor deleted.
const JIX_HVID *object_ids(JIX_VPTR v, JIX_MEMINT *n) {
  *n = 0;
  if (!v || v->type != JIX_TYP_OBJREF) return nullptr;
  if (v->flags & JIX_VAR_ARRAY) {
    *n = v->value.arr->n_elts;
    return reinterpret_cast<const JIX_HVID *>(v->value.arr->data);
  }
  *n = 1;
  return &v->value.hvid;
}

JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

// MSG_RET reports and returns, and the caller goes on to replace the text with the axis's own.
void report_mismatch() {
  JIX_Message(JIX_M_COUNT_MISMATCH, MSG_RET, "JIXgrAxis TICKTEXT elements", "JIXgrAxis MAJOR tick marks");
}

void destroy_object(JIX_HVID id) {
  if (!live(id)) return;
  JIX_VPTR ref = JIX_GettmpObjRef(id);
  JIX_ObjDestroy(1, &ref, nullptr);
  JIX_Deltmp(ref);
}

// The level's own label object: made, owned by the axis and held by a new
// pointer in *slot (a previous one's object destroyed first).
JIX_VPTR make_own_text(JIX_HEAPVAR *axis_object, JIX_HVID *slot, JIX_MEMINT count,
                       const JIX_AXIS_TEXT_ORIENT &orient) {
  // Each old object loses its link to the axis before it is destroyed. The list is then read again
  // through *slot, as the destruction may have changed or removed the variable.
  if (JIX_VPTR old = axis_pointee(*slot)) {
    JIX_MEMINT n;
    const JIX_HVID *ids = object_ids(old, &n);
    for (JIX_MEMINT i = 0; i < n; ++i) {
      if (JIX_HEAPVAR *t = live(ids[i])) axis_text_set_owner(t, 0);
      destroy_object(ids[i]);
      ids = object_ids(axis_pointee(*slot), &n);
      if (!ids) break;
    }
    axis_drop(slot);
  }
  JIX_VPTR ref = axis_text_make(count, &orient, MSG_LONGJMP);
  // With no object made, the slot gets no new text and the caller, seeing null, writes no labels.
  if (!ref || ref->type != JIX_TYP_OBJREF) return nullptr;
  // The identifier is read from ref here, before axis_keep consumes that temporary.
  axis_text_set_owner(live(ref->value.hvid), axis_object->hvid);
  // The pointer takes over the reference: the one the axis keeps.
  *slot = axis_keep(ref);
  return axis_pointee(*slot);
}

}  // namespace

// Works in two passes: the table's defaults adjusted for TEXTPOS, then the program's own settings,
// which win because they are applied last.
JIX_AXIS_TEXT_ORIENT axis_label_orient(const JIX_GR_AXIS_DATA *axis, bool single_tick) {
  // A direction outside 0 to 2 is treated as X, which keeps the table index in range.
  const int dir = axis->direction >= 0 && axis->direction <= 2 ? axis->direction : 0;
  // Only the X axis drops the box layout for a single tick, which centres its label (0.5 instead
  // of 0); Y and Z keep theirs.
  const bool box = axis->ticklayout == 2 && !(dir == 0 && single_tick);
  const bool pos = axis->axisflags & JIX_AXIS_F_TEXTPOS;
  const DefaultOrient &d = kDefaultOrient[dir][box ? 1 : 0];
  JIX_AXIS_TEXT_ORIENT o{};
  o.alignment = d.alignment_by_pos ? (pos ? 0.0f : 1.0f) : d.alignment;
  // On a boxed Z axis valign_is_pos gives 0, or 1 with TEXTPOS; on an X axis valign_by_pos gives
  // the reverse. With neither set the label is centred at 0.5.
  o.vertical_alignment = d.valign_by_pos ? (pos ? 0.0f : 1.0f) : d.valign_is_pos ? (pos ? 1.0f : 0.0f) : 0.5f;
  for (int e = 0; e < 3; ++e) {
    o.baseline[e] = d.baseline[e];
    o.updir[e] = d.updir[e];
  }
  if (axis->axisflags & JIX_AXIS_F_TEXTALIGNMENTS) {
    o.alignment = axis->textalignments[0];
    o.vertical_alignment = axis->textalignments[1];
  }
  if (axis->axisflags & JIX_AXIS_F_TEXTBASELINE)
    for (int e = 0; e < 3; ++e) o.baseline[e] = axis->textbaseline[e];
  if (axis->axisflags & JIX_AXIS_F_TEXTUPDIR)
    for (int e = 0; e < 3; ++e) o.updir[e] = axis->textupdir[e];
  return o;
}

// A scalar format serves level 0 alone, while a one-element array serves every level. With three
// elements, level 2 gets the last and level 3 an empty string. The level must not be negative.
JIX_STRING axis_level_format(const JIX_GR_AXIS_DATA *axis, int level) {
  JIX_VPTR v = axis_pointee(axis->array_tickformat);
  if (!v || v->type != JIX_TYP_STRING) return JIX_STRING{};
  if (!(v->flags & JIX_VAR_ARRAY)) return level == 0 ? v->value.str : JIX_STRING{};
  const auto *s = reinterpret_cast<const JIX_STRING *>(v->value.arr->data);
  const JIX_MEMINT n = v->value.arr->n_elts;
  if (level < n) return s[level];
  return n == 1 ? s[0] : JIX_STRING{};
}

// The record borrows everything: format and texts must outlive it, and the name lists point into
// the axis. A list is null while its AXISFLAGS bit is off.
JIX_AXIS_LABEL_OG axis_label_record(JIX_GR_AXIS_DATA *axis, JIX_STRING *format, JIX_VPTR texts) {
  JIX_AXIS_LABEL_OG r{};
  r.format = format;
  // This passes the identifier of the TICKFRMTDATA pointer, not the data behind it.
  r.data = static_cast<int>(axis->tickfrmtdata);
  r.axis = axis->direction;
  r.texts = texts;
  r.months = (axis->axisflags & JIX_AXIS_F_MONTHS) ? axis->months : nullptr;
  r.days = (axis->axisflags & JIX_AXIS_F_DAYS_OF_WEEK) ? axis->days_of_week : nullptr;
  r.ampm = (axis->axisflags & JIX_AXIS_F_AM_PM) ? axis->am_pm : nullptr;
  r.log = (axis->axisflags & JIX_AXIS_F_LOG) != 0;
  return r;
}

JIX_VPTR fn_format_axis_values(int, JIX_VPTR argv[], char *) {
  JIX_VarEnsureSimple(argv[0]);
  // The formatter zeroes negligible values in the array it is given: it
  // gets a copy of the caller's variable, never the variable itself.
  JIX_VPTR work = JIX_VarTypeConvert(argv[0], JIX_TYP_DOUBLE);
  // The conversion may hand back the argument itself when it is already DOUBLE. A temporary may be
  // overwritten, but a named variable has to be copied first.
  if (work == argv[0] && !(work->flags & JIX_VAR_TEMP)) {
    work = JIX_Gettmp();
    JIX_VarCopy(argv[0], work);
  }
  // Frees the working copy on both returns below, but leaves alone an argument that was used
  // directly, since that belongs to the caller.
  struct Release {
    JIX_VPTR v, arg;
    ~Release() {
      if (v != arg) JIX_Deltmp(v);
    }
  } release{work, argv[0]};
  double *values;
  JIX_MEMINT n;
  if (work->flags & JIX_VAR_ARRAY) {
    values = reinterpret_cast<double *>(work->value.arr->data);
    n = work->value.arr->n_elts;
  } else {
    values = &work->value.d;
    n = 1;
  }
  JIX_VPTR out = nullptr;
  JIX_AxisFormatNumber(n, values, 1, nullptr, JIX_AXIS_UNIT_STANDARD, &out);
  // A single value, whether a scalar or a one-element array, is returned as a scalar string, taken
  // from the result array before that is released.
  if (n != 1) return out;
  JIX_VPTR scalar = JIX_GettmpJIXString(reinterpret_cast<JIX_STRING *>(out->value.arr->data));
  JIX_Deltmp(out);
  return scalar;
}

}  // namespace jix

using namespace jix;

extern "C" {

// Settles the level's label count, then decides whether the existing text can serve, makes a new
// one if not, and finally writes the labels. CURRENT_LEVEL must be set and the level's ticks
// already computed, as the count comes from them.
void JIX_igAxisMakeTickText(JIX_HEAPVAR *axis_object, JIX_GR_AXIS_DATA *axis, JIX_VPTR *text_variable,
                            JIX_VPTR values, int *per_tick, JIX_GR_AXIS_LEVEL *levels) {
  int per = 0;
  const int level = axis->current_level;
  // Records start at level 1, hence level - 1. An upper level without records has nothing to
  // label, and *text_variable is left as it was.
  JIX_GR_AXIS_LEVEL *record = level > 0 && levels ? &levels[level - 1] : nullptr;
  if (level > 0 && !record) {
    if (per_tick) *per_tick = 0;
    return;
  }
  const JIX_LONG flags = record ? record->axismajorflags : axis->axisflags;
  JIX_MEMINT count;
  // NO_MAJOR is tested for level 0 alone. SINGLE_TICK comes before the stored count because that
  // count is 0 when the flag stands for the one remaining tick.
  if (!record && (flags & JIX_AXIS_F_NO_MAJOR))
    count = 0;
  else if (flags & JIX_AXIS_F_SINGLE_TICK)
    count = 1;
  else
    count = record ? record->ticks : axis->major;
  if (count <= 0) {
    if (per_tick) *per_tick = 0;
    return;
  }
  const JIX_AXIS_TEXT_ORIENT orient = axis_label_orient(axis, (flags & JIX_AXIS_F_SINGLE_TICK) || count == 1);

  JIX_VPTR text = text_variable ? *text_variable : nullptr;
  bool usable = false;
  // Only level 0 can reuse a text; the levels above get a new one at each call.
  if (!record && text) {
    JIX_MEMINT m;
    const JIX_HVID *ids = object_ids(text, &m);
    const bool own = axis->calcflags & JIX_AXIS_CALC_OWN_TEXT;
    // Several objects mean one per tick, so five objects fit five ticks. Any other number is
    // released here, and text becomes null so that the axis makes its own.
    if (m > 1) {
      if (m == count) {
        per = 1;
        usable = true;
      } else {
        // The axis's own text falls out of step whenever the tick count changes, so a mismatch is
        // reported only for the program's text.
        if (!own) report_mismatch();
        JIX_igAxisReleaseTickText(axis, text, 1);
        text = nullptr;
        axis->calcflags |= JIX_AXIS_CALC_OWN_TEXT;
      }
    } else if (m == 1) {
      // One object must hold a string for each tick.
      JIX_HEAPVAR *t = live(ids[0]);
      if (t && axis_text_count(t) == count) {
        usable = true;
      } else {
        if (!own) report_mismatch();
        JIX_igAxisReleaseTickText(axis, text, 0);
        // Set after the release, because the release reads this bit to tell the axis's objects
        // from the program's.
        axis->calcflags |= JIX_AXIS_CALC_OWN_TEXT;
        // The release set KEEP_TEXT if the object was the axis's own; it is then refilled below
        // instead of being made again.
        if ((axis->calcflags & JIX_AXIS_CALC_KEEP_TEXT) && t)
          usable = true;
        else
          text = nullptr;
      }
    }
  }

  if (usable) {
    JIX_MEMINT m;
    const JIX_HVID *ids = object_ids(text, &m);
    if (axis->calcflags & JIX_AXIS_CALC_KEEP_TEXT) {
      JIX_HEAPVAR *t = live(ids[0]);
      // The kept object is resized to the new count, and clearing the bit afterwards lets a later
      // release delete TICKTEXT again.
      axis_text_reset_strings(t, count);
      axis_text_orient(t, &orient);
      axis->calcflags &= ~JIX_AXIS_CALC_KEEP_TEXT;
    } else {
      const JIX_MEMINT n = per ? count : 1;
      for (JIX_MEMINT i = 0; i < n && i < m; ++i)
        if (JIX_HEAPVAR *t = live(ids[i])) axis_text_orient(t, &orient);
    }
  } else {
    if (!record) {
      // Whatever level 0 still holds is let go of before its own is made.
      if (JIX_VPTR old = axis_pointee(axis->ticktext)) {
        // With the bit still set, the release would leave the TICKTEXT pointer in place.
        axis->calcflags &= ~JIX_AXIS_CALC_KEEP_TEXT;
        JIX_igAxisReleaseTickText(axis, old, 1);
      }
      axis->calcflags &= ~JIX_AXIS_CALC_KEEP_TEXT;
    }
    text = make_own_text(axis_object, record ? &record->ticktext : &axis->ticktext, count, orient);
    // Only level 0's text can be the program's; the flag is its.
    if (!record) axis->calcflags |= JIX_AXIS_CALC_OWN_TEXT;
    // The axis's own text is one object with a string per tick, so it does not count as one object
    // per tick.
    per = 0;
  }

  // The program's text has only been oriented above; its strings are left as given.
  if (text && (record || (axis->calcflags & JIX_AXIS_CALC_OWN_TEXT))) {
    UCHAR unit = axis_level_unit(axis, level, JIX_AXIS_UNIT_STANDARD);
    // The general time unit is replaced by a concrete one that suits the range.
    if (unit == JIX_AXIS_UNIT_TIME) unit = static_cast<UCHAR>(JIX_igAxisTimeUnitForRange(axis->range));
    // The label context holds this local's address, so it has to live until the formatting call is
    // done.
    JIX_STRING format = axis_level_format(axis, level);
    axis_use_text_services();
    JIX_AXIS_LABEL_CTX ctx{};
    ctx.og = axis_label_record(axis, &format, text);
    if (values && (values->flags & JIX_VAR_ARRAY) && values->type == JIX_TYP_DOUBLE) {
      // The smaller of the two counts is used: 4 values for 5 strings write 4 labels, so neither
      // side is overrun.
      const JIX_MEMINT n = values->value.arr->n_elts < count ? values->value.arr->n_elts : count;
      JIX_AxisFormatTickLabel(n, reinterpret_cast<double *>(values->value.arr->data), 1, static_cast<short>(level),
                              axis->tickunits != 0, unit, &ctx);
    }
  }
  if (text_variable) *text_variable = text;
  if (per_tick) *per_tick = per;
}

}  // extern "C"
