// JIXgrAxis: INIT, SETPROPERTY and CLEANUP, the set-property core with its
// recompute pass, the ownership of tick text and title, the upgrade of
// restored axes, the property descriptors and the X/Y/Z extent the axis
// reports to its containers.
#include "ograph/atoms/axis/gaxis_object.hpp"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "export/jix_ogcolor.h"
#include "ograph/atoms/axis/axis_labels.hpp"
#include "ograph/atoms/axis/axis_levels.hpp"
#include "ograph/atoms/axis/axis_text.hpp"
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/axis/gaxis.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/roi/itcomponent.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

// Both the INIT and the SETPROPERTY keyword masks are set, so one table serves both calls and an
// entry added to it is accepted by both.
constexpr int kSetMask = kItMaskInit | kItMaskSet;
// This is 2147483648, the first element count a signed 32-bit integer cannot hold. Arrays of tick
// text or tick values with that many elements or more are refused, which keeps the later cast of
// the count to JIX_LONG for major from overflowing.
constexpr JIX_MEMINT kMax32 = JIX_MEMINT(1) << 31;

using SetKw = AxisSetKw;

// Builds the descriptor of a fixed-size array keyword. Lower and upper element limits are passed
// separately but are equal in the uses below, so RANGE takes exactly 2 values and the two vectors
// exactly 3. The parsed count lands in the matching _n field, and a nonzero count is how the set
// code knows the keyword was passed.
#define ARR(field, lo, n) \
  const JIX_KW_ARR_DESC k_##field = {JIX_KW_OFFSET(SetKw, field), lo, n, JIX_KW_OFFSET(SetKw, field##_n)}
ARR(range, 2, 2);
ARR(textbaseline, 3, 3);
ARR(textupdir, 3, 3);
#undef ARR

// The three local macros differ in what reaches the set code. E converts to the named type and
// raises a _given flag, V hands over the caller's variable unconverted with its flag, and A fills
// an array through its descriptor and has no flag at all. A V keyword therefore needs its own type
// and shape checks later.
const std::vector<JIX_KW_ITEM> &set_table() {
#define E(k, t, field) \
  { k, t, kSetMask, 0, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
#define V(k, field) \
  { k, 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
#define A(k, t, desc) \
  { k, t, kSetMask, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&desc) }
  // Built on the first call from the graphic superclass entries plus the axis's own, then kept for
  // the life of the program. axis_set_table hands out a pointer into this vector, so it must not
  // be changed after construction.
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(gr_graphic_set_entries(), {V("AM_PM", am_pm),
                                                  E("ANTIALIAS", JIX_TYP_LONG, antialias),
                                                  V("DAYS_OF_WEEK", days_of_week),
                                                  E("DIRECTION", JIX_TYP_LONG, direction),
                                                  E("EXACT", JIX_TYP_LONG, exact),
                                                  E("EXTEND", JIX_TYP_LONG, extend),
                                                  V("GRIDSTYLE", gridstyle),
                                                  V("LOCATION", location),
                                                  E("LOG", JIX_TYP_LONG, log),
                                                  E("MAJOR", JIX_TYP_LONG, major),
                                                  E("MINOR", JIX_TYP_LONG, minor),
                                                  V("MONTHS", months),
                                                  E("NOTEXT", JIX_TYP_LONG, notext),
                                                  A("RANGE", JIX_TYP_DOUBLE, k_range),
                                                  V("SUBGRIDSTYLE", subgridstyle),
                                                  E("SUBTICKLEN", JIX_TYP_FLOAT, subticklen),
                                                  V("TEXTALIGNMENTS", textalignments),
                                                  A("TEXTBASELINE", JIX_TYP_FLOAT, k_textbaseline),
                                                  E("TEXTPOS", JIX_TYP_LONG, textpos),
                                                  A("TEXTUPDIR", JIX_TYP_FLOAT, k_textupdir),
                                                  E("THICK", JIX_TYP_FLOAT, thick),
                                                  E("TICKDIR", JIX_TYP_LONG, tickdir),
                                                  V("TICKFORMAT", tickformat),
                                                  V("TICKFRMTDATA", tickfrmtdata),
                                                  E("TICKINTERVAL", JIX_TYP_DOUBLE, tickinterval),
                                                  E("TICKLAYOUT", JIX_TYP_LONG, ticklayout),
                                                  E("TICKLEN", JIX_TYP_DOUBLE, ticklen),
                                                  V("TICKTEXT", ticktext),
                                                  V("TICKUNITS", tickunits),
                                                  V("TICKVALUES", tickvalues),
                                                  V("TITLE", title),
                                                  E("USE_TEXT_COLOR", JIX_TYP_LONG, use_text_color)});
#undef A
#undef V
#undef E
  return t;
}

// Turns a handle into its heap variable, giving null for a zero handle and for one whose variable
// is gone. Code here keeps the handle across calls that may destroy an object and looks it up
// again afterwards, because a raw pointer held over such a call could dangle.
JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

// Structures and file variables carry no plain numeric data, so TICKVALUES rejects them before any
// conversion is tried.
bool is_structure_or_file(const JIX_VARIABLE *v) { return (v->flags & JIX_VAR_STRUCT) || (v->flags & JIX_VAR_FILE); }

// The refusals of one call: a pending one is printed before the next is
// recorded.
struct Refusals {
  // There is one slot for the pending refusal. When several keywords are refused in a call, the
  // earlier ones are printed as they are displaced and the last one stays here for the end of
  // JIX_igAxisSetProperty to report.
  ItErrors e;
  // Must run before the error state is overwritten, since the earlier refusal would otherwise be
  // lost. It also raises the any flag, so the callers below only have to fill in the message.
  void pending() {
    if (e.any) JIX_MessageThrowErrstate(MSG_INFO, e.es);
    e.any = true;
  }
  void record(int code, const char *a = nullptr, const char *b = nullptr) { e.record(code, a, b); }
  void record_len(int code, int n, const char *name) {
    pending();
    JIX_MessageSyscode2(code, 0, 0, MSG_SUPPRESS, e.es, n, name);
  }
  // The two numbers after the name go into the message as its arguments, here for a style keyword
  // that takes 1 or 2 elements.
  void record_nbad(const char *name) {
    pending();
    JIX_MessageSyscode2(JIX_M_KEYWORD_NBAD, 0, 0, MSG_SUPPRESS, e.es, name, 1, 2);
  }
};

// Work gathered while keywords are stored and carried out once at the end: d marks the graphic
// dirty, t recomputes ticks, x remakes the label text, h realigns the title and r recomputes the
// XYZ extent. Setting five keywords thus costs one recompute pass instead of five.
struct Marks {
  bool d = false, t = false, x = false, h = false, r = false;
};

// Views a scalar or array object reference as a list of handles, so callers need only one loop.
// The result points into v itself and is valid only while v lives. Anything that is not an object
// reference gives null and a count of 0.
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

// A private pointer holding a copy of value (converted to type when
// nonzero); the caller's variable is left as it is.
JIX_HVID copy_private(JIX_VPTR value, int type) {
  // A type of 0 means no conversion. Comparing pointers tells whether the conversion made a
  // temporary; without one, conv is the caller's own variable and must be neither stolen from nor
  // deleted.
  JIX_VPTR conv = type && value->type != type ? JIX_VarTypeConvert(value, type) : value;
  const bool temp = conv != value;
  JIX_HEAPVAR *hv = nullptr;
  try {
    // A temporary's data may be taken over because nobody else uses it, while a caller's variable
    // has to be copied. The NOAUTO flag is passed in both cases, and the axis releases these
    // variables itself through axis_drop.
    hv = JIX_HeapVarNew(JIX_TYP_PTR, conv, JIX_HEAPVAR_NEW_NOAUTO | (temp ? JIX_HEAPVAR_NEW_STEAL : 0), MSG_LONGJMP);
  } catch (...) {
    if (temp) JIX_Deltmp(conv);
    throw;
  }
  if (temp) JIX_Deltmp(conv);
  return hv->hvid;
}

// The custom names of AM_PM, DAYS_OF_WEEK or MONTHS.
void set_names(JIX_GR_AXIS_DATA *a, JIX_STRING *names, int n, JIX_LONG bit, JIX_VPTR value, const char *name,
               Refusals &err, Marks &m) {
  // Two forms are accepted: a string array of exactly n names, or a scalar empty string that goes
  // back to the built-in names. For DAYS_OF_WEEK that means 7 elements; an array of 6 or a scalar
  // such as "Mon" is refused, and the stored names stay untouched because all checks come before
  // the first change.
  if (value->type != JIX_TYP_STRING) return err.record(JIX_M_REQSTR, name);
  if (value->flags & JIX_VAR_ARRAY) {
    if (value->value.arr->n_elts != n) return err.record_len(JIX_M_VECTOR_WRONGLEN, n, name);
  } else if (value->value.str.slen != 0) {
    return err.record(JIX_M_KEYWORD_BADVAL, name);
  }
  const bool had = a->axisflags & bit;
  // The flag bit records whether the name array holds strings owned by the axis. Old strings are
  // deleted only under that bit and before the array is overwritten, since the overwrite loses
  // their pointers.
  if (had) JIX_StrDelete(names, n);
  if (value->flags & JIX_VAR_ARRAY) {
    // The raw copy leaves both arrays pointing at the caller's characters. JIX_StrDup then
    // replaces those pointers with copies of the axis's own, so the two calls must stay together
    // and in this order.
    std::memcpy(names, value->value.arr->data, sizeof(JIX_STRING) * static_cast<size_t>(n));
    JIX_StrDup(names, n);
    a->axisflags |= bit;
    m.d = m.x = m.r = true;
  } else {
    std::memset(names, 0, sizeof(JIX_STRING) * static_cast<size_t>(n));
    a->axisflags &= ~bit;
    // Clearing names that were never customised changes nothing visible, so no recompute is
    // requested.
    if (had) m.d = m.x = m.r = true;
  }
}

// GRIDSTYLE or SUBGRIDSTYLE: a style index, or [repeat, pattern].
void set_style(JIX_LONG &field, JIX_VPTR value, bool sub, const char *name, Refusals &err) {
  // Converting into a local error state keeps a failed conversion from overwriting a refusal still
  // waiting in err. That one is printed first and the local state then takes its place.
  JIX_ERRSTATE local{};
  JIX_VPTR conv = JIX_VarTypeConvertErrstate(value, JIX_TYP_LONG, MSG_SUPPRESS, &local);
  if (!conv) {
    if (err.e.any) JIX_MessageThrowErrstate(MSG_INFO, err.e.es);
    *err.e.es = local;
    err.e.any = true;
    return;
  }
  // Frees the converted copy on every way out, including the refusal for a wrong element count.
  // When the value was already LONG the two pointers are equal and the caller's variable is left
  // alone.
  struct Free {
    JIX_VPTR c, v;
    ~Free() {
      if (c != v) JIX_Deltmp(c);
    }
  } release{conv, value};
  if (conv->flags & JIX_VAR_ARRAY) {
    if (conv->value.arr->n_elts != 2) return err.record_nbad(name);
    const auto *p = reinterpret_cast<const JIX_LONG *>(conv->value.arr->data);
    // The repeat factor is limited to 1 through 255 and goes above the 16 pattern bits. For
    // example [2, 0xF0F0] becomes 0x0002F0F0, while [300, 0x1FFFF] becomes 0x00FFFFFF because 300
    // is cut to 255 and the pattern loses its 17th bit.
    JIX_LONG repeat = p[0] < 2 ? 1 : p[0] > 255 ? 255 : p[0];
    // A pattern wider than 16 bits keeps its lower 16.
    field = static_cast<JIX_LONG>((static_cast<uint32_t>(repeat) << 16) | (static_cast<uint32_t>(p[1]) & 0xFFFFu));
  } else {
    // SUBGRIDSTYLE keeps the full number so that its default of -1 survives. The 16-bit mask used
    // for GRIDSTYLE would turn -1 into 65535.
    field = sub ? conv->value.l : (conv->value.l & 0xFFFF);
  }
}

// Reports whether the flags really changed. TEXTPOS uses the result to skip a recompute when the
// same setting is passed again; other callers ignore it.
bool set_bit(JIX_LONG &flags, JIX_LONG bit, bool on) {
  const JIX_LONG before = flags;
  if (on)
    flags |= bit;
  else
    flags &= ~bit;
  return before != flags;
}

// Drops the axis's counted reference on its title (when there is one).
void release_title(JIX_GR_AXIS_DATA *a) {
  // The field is cleared before the count drops, so code that runs if the title is destroyed does
  // not find the axis still naming it. A title that no longer exists needs no decrement.
  JIX_HVID old = a->title;
  a->title = 0;
  if (old && live(old)) JIX_HeapDecrRefCount(&old, 1);
}

void set_title(JIX_HEAPVAR *self, JIX_GR_AXIS_DATA *a, JIX_VPTR value, Refusals &err, Marks &m) {
  // The current title is detached before the new one is examined. If the caller passes the same
  // object again, its owner is already cleared and the two-parents test below does not refuse it.
  if (JIX_HEAPVAR *old = live(a->title); old && (old->flags & JIX_HV_OBJ)) axis_text_set_owner(old, 0);
  JIX_HVID id = value && value->type == JIX_TYP_OBJREF && !(value->flags & JIX_VAR_ARRAY) ? value->value.hvid : 0;
  JIX_HEAPVAR *t = live(id);
  // A null reference, an array, a non-object or a dead handle lands here and simply removes the
  // title, with no refusal recorded.
  if (!t || !(t->flags & JIX_HV_OBJ)) {
    release_title(a);
    return;
  }
  if (!gr_is_text(t)) {
    atom_record3(err.e, JIX_M_NOTCLASS, "TITLE", "JIXgrText", nullptr);
    release_title(a);
    return;
  }
  const GrTextView *tv = gr_text_part(t);
  // A text that already belongs to another atom or sits in a container is refused, because an
  // object may have only one parent. The old title is given up in this case too.
  if (tv->subparent || gr_graphic_part(t)->comp.parent) {
    err.record(JIX_M_GR2_ADDTWOPARENTS, "TITLE");
    release_title(a);
    return;
  }
  axis_text_set_owner(t, self->hvid);
  // The new reference is counted before the old one is released. With the same object on both
  // sides, a count of 1 goes to 2 and back to 1; the reverse order would pass through 0 and could
  // destroy it.
  JIX_HeapIncrRefCount(&id, 1);
  release_title(a);
  a->title = id;
  m.d = m.h = m.r = true;
}

void set_ticktext(JIX_HEAPVAR *self, JIX_GR_AXIS_DATA *a, JIX_VPTR value, Refusals &err, Marks &m) {
  // These first checks run before the current tick text is touched, so a value of the wrong type
  // or size leaves the labels as they were.
  if (value->type != JIX_TYP_OBJREF) return err.record(JIX_M_REQOBJREF, "TICKTEXT");
  if ((value->flags & JIX_VAR_ARRAY) && value->value.arr->n_elts >= kMax32)
    return err.record(JIX_M_NOMEMINT64, "TICKTEXT");
  // False only for a scalar null reference, which asks the axis to make its own labels again.
  const bool names = (value->flags & JIX_VAR_ARRAY) || value->value.hvid != 0;
  if (JIX_VPTR stored = axis_pointee(a->ticktext)) {
    JIX_MEMINT ns = 0, nv = 0;
    const JIX_HVID *s = object_ids(stored, &ns);
    const JIX_HVID *v = object_ids(value, &nv);
    // Passing the list already in use, with the same handles in the same order, must not release
    // and take over the objects again.
    bool same = names && ns == nv;
    for (JIX_MEMINT i = 0; same && i < nv; ++i) same = s[i] == v[i];
    if (same) {
      // One text object can hold many strings, and the caller may have edited it since it was set.
      // If its string count no longer equals major, the labels are laid out again, and the ticks
      // too when the major count is computed. With major at 5 and a text now holding 7 strings,
      // both passes run for a computed count.
      if (!m.x && nv == 1) {
        if (axis_text_count(live(v[0])) != a->major) {
          m.d = m.x = true;
          if (a->calcflags & JIX_AXIS_CALC_MAJOR) m.t = true;
        }
      }
      return;
    }
    // The old text is released before the new objects are tested. An object present in both lists
    // would otherwise still belong to this axis and fail the two-parents test.
    JIX_igAxisReleaseTickText(a, stored, names ? 1 : 0);
  }
  if (!names) {
    a->calcflags |= JIX_AXIS_CALC_OWN_TEXT;
    m.d = m.x = true;
    return;
  }
  JIX_MEMINT n = 0;
  const JIX_HVID *ids = object_ids(value, &n);
  // A refused object leaves the axis on labels of its own, made afresh.
  auto refuse = [&]() {
    a->calcflags |= JIX_AXIS_CALC_OWN_TEXT;
    m.d = m.x = true;
  };
  // Every object is tested before any is claimed. If the third of four is refused, the first two
  // have not been given this axis as owner and remain usable elsewhere.
  for (JIX_MEMINT i = 0; i < n; ++i) {
    JIX_HEAPVAR *t = live(ids[i]);
    if (!t || !(t->flags & JIX_HV_OBJ)) {
      refuse();
      return err.record(JIX_M_OBJREF_BAD, "TICKTEXT");
    }
    // Only text objects can be labels.
    if (!gr_is_text(t)) {
      refuse();
      atom_record3(err.e, JIX_M_NOTCLASS, "TICKTEXT", "JIXgrText", nullptr);
      return;
    }
    if (gr_text_part(t)->subparent || gr_graphic_part(t)->comp.parent) {
      refuse();
      return err.record(JIX_M_GR2_ADDTWOPARENTS, "TICKTEXT");
    }
  }
  for (JIX_MEMINT i = 0; i < n; ++i) axis_text_set_owner(live(ids[i]), self->hvid);
  // The labels now come from the caller, so the flag for own text goes off. The stored pointer
  // holds a copy of the reference list, not copies of the text objects.
  a->calcflags &= ~(JIX_AXIS_CALC_OWN_TEXT | JIX_AXIS_CALC_KEEP_TEXT);
  a->ticktext = copy_private(value, 0);
  m.d = m.x = true;
}

// The unit codes of a BYTE code variable.
const UCHAR *codes_of(JIX_VPTR v, JIX_MEMINT *n) {
  *n = 0;
  // The type test comes first because the bytes are read directly, without conversion. A scalar
  // counts as a one-element list, and the returned pointer is borrowed from v.
  if (!v || v->type != JIX_TYP_BYTE) return nullptr;
  if (v->flags & JIX_VAR_ARRAY) {
    *n = v->value.arr->n_elts;
    return v->value.arr->data;
  }
  *n = 1;
  return &v->value.c;
}

const double *doubles_of(JIX_VPTR v, JIX_MEMINT *n) {
  *n = 0;
  // Nothing is converted here: a value that is not DOUBLE yields null and a count of 0, and the
  // caller must cope with that.
  if (!v || v->type != JIX_TYP_DOUBLE) return nullptr;
  if (v->flags & JIX_VAR_ARRAY) {
    *n = v->value.arr->n_elts;
    return reinterpret_cast<const double *>(v->value.arr->data);
  }
  *n = 1;
  return &v->value.d;
}

// Absent or non-string units count as 0. JIX_igAxisUpdateLevels raises that to 1, since an axis
// without units still has its main level.
JIX_MEMINT string_count(JIX_VPTR v) {
  if (!v || v->type != JIX_TYP_STRING) return 0;
  return var_count(v);
}

// The caller must already have checked that v is a string variable. A scalar yields the address of
// its own string, so element 0 is valid in both forms.
JIX_STRING *strings_of(JIX_VPTR v) {
  return (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_STRING *>(v->value.arr->data) : &v->value.str;
}

// Step 1 of the core: TICKUNITS, RANGE and TICKVALUES checked together.
// On success *codes (a temporary BYTE array, or null) and *values (a DOUBLE
// temporary or null) are the caller's.
bool check_units(JIX_GR_AXIS_DATA *a, SetKw *kw, Refusals &err, JIX_VPTR *codes, JIX_VPTR *values) {
  *codes = *values = nullptr;
  // Testing goes on after a failure so that other bad keywords are reported as well, but the
  // Julian tests are skipped, as they would rely on unit codes that may be only partly filled in.
  bool failed = false;
  if (kw->tickunits_given) {
    JIX_VPTR u = kw->tickunits;
    if (u->type != JIX_TYP_STRING) {
      err.record(JIX_M_REQSTR, "TICKUNITS");
      failed = true;
    } else {
      const JIX_MEMINT n = var_count(u);
      UCHAR *c = reinterpret_cast<UCHAR *>(JIX_MakeTempVector(JIX_TYP_BYTE, n, JIX_ARR_FILL_ZERO, codes));
      const JIX_STRING *s = strings_of(u);
      for (JIX_MEMINT i = 0; i < n && !failed; ++i) {
        // The parser needs a terminated C string, so the counted string is copied, and a zero
        // length is handled without reading its pointer.
        std::string text = s[i].slen > 0 ? std::string(s[i].s, static_cast<size_t>(s[i].slen)) : std::string();
        if (!JIX_igAxisParseTickUnits(text.c_str(), &c[i])) {
          err.record(JIX_M_KEYWORD_BADVAL, "TICKUNITS");
          failed = true;
        }
      }
    }
  }
  JIX_MEMINT nc = 0;
  // Codes parsed from this call take precedence over the stored ones, so new units are tested
  // against the range and values they will be used with.
  const UCHAR *c = *codes ? codes_of(*codes, &nc) : codes_of(axis_pointee(a->tickunitcodes), &nc);
  if (kw->range_n) {
    // Only finite limits that differ are accepted, so [5, 5] is refused. The order is free,
    // because the limits are sorted when stored.
    if (!std::isfinite(kw->range[0]) || !std::isfinite(kw->range[1])) {
      err.record(JIX_M_PLOT_INFINITE);
      failed = true;
    } else if (kw->range[0] == kw->range[1]) {
      err.record(JIX_M_AXIS_ZERORANGE);
      failed = true;
    } else if (nc && !failed && !JIX_igAxisCheckJulian(c, nc, kw->range, 2)) {
      err.record(JIX_M_BADARGVAL, "Julian date in RANGE");
      failed = true;
    }
  } else if (nc && !failed && !JIX_igAxisCheckJulian(c, nc, a->range, 2)) {
    err.record(JIX_M_BADARGVAL, "Julian date in RANGE");
    failed = true;
  }
  JIX_VPTR check = nullptr;
  if (kw->tickvalues_given) {
    JIX_VPTR v = kw->tickvalues;
    if (v->flags & JIX_VAR_ARRAY) {
      if (is_structure_or_file(v)) {
        err.record(JIX_M_GR2_AXIS_ARRORSC, "TICKVALUES");
        failed = true;
      } else if (v->value.arr->n_elts >= kMax32) {
        err.record(JIX_M_NOMEMINT64, "TICKVALUES");
        failed = true;
      } else {
        JIX_ERRSTATE local{};
        JIX_VPTR d = JIX_VarTypeConvertErrstate(v, JIX_TYP_DOUBLE, MSG_SUPPRESS, &local);
        if (!d) {
          if (err.e.any) JIX_MessageThrowErrstate(MSG_INFO, err.e.es);
          *err.e.es = local;
          err.e.any = true;
          failed = true;
        } else {
          // A value already DOUBLE is the caller's: it is copied when stored.
          *values = d;
          check = d;
        }
      }
    } else if (is_structure_or_file(v)) {
      err.record(JIX_M_GR2_AXIS_ARRORSC, "TICKVALUES");
      failed = true;
    }
  } else if (!(a->calcflags & JIX_AXIS_CALC_TICKVALUES)) {
    check = axis_pointee(a->tickvalues);
  }
  if (check && nc && !failed) {
    JIX_MEMINT nv = 0;
    const double *d = doubles_of(check, &nv);
    if (d && !JIX_igAxisCheckJulian(c, nc, d, nv)) {
      err.record(JIX_M_BADARGVAL, "Julian date in TICKVALUES");
      failed = true;
    }
  }
  if (failed) {
    if (*codes) JIX_Deltmp(*codes);
    // Frees only what this function made. A TICKVALUES argument that was already DOUBLE came
    // through conversion as the caller's own variable and must survive.
    if (*values && *values != kw->tickvalues) JIX_Deltmp(*values);
    *codes = *values = nullptr;
  }
  return !failed;
}

void set_tickunits(JIX_GR_AXIS_DATA *a, JIX_VPTR units, JIX_VPTR codes, Marks &m) {
  // Ticks of the finer levels depend on the units, so old units, codes and level data all go
  // before anything new is stored. The codes temporary is used up on both paths, either deleted or
  // kept, and the caller must forget its pointer afterwards.
  axis_drop(&a->tickunitcodes);
  axis_drop(&a->tickunits);
  JIX_igAxisFreeLevelData(a);
  m.d = m.t = m.x = true;
  const JIX_MEMINT n = var_count(units);
  // A single empty string means no units: the axis becomes a plain numeric one and stores neither
  // units nor codes.
  if (n == 1 && strings_of(units)[0].slen == 0) {
    a->axis_type = 0;
    if (codes) JIX_Deltmp(codes);
    return;
  }
  const UCHAR first = reinterpret_cast<UCHAR *>(codes->value.arr->data)[0];
  // The first unit alone decides the type. A leading code from 1 to 7 makes a time axis, which
  // later refuses LOG.
  a->axis_type = first >= 1 && first <= 7 ? 1 : 0;
  a->tickunitcodes = axis_keep(codes);
  a->tickunits = copy_private(units, 0);
  axis_make_level_data(a, static_cast<int>(n));
}

// Gives every text of the tick text the axis's colour.
bool color_tick_text(JIX_HEAPVAR *self, JIX_GR_AXIS_DATA *a, ItErrors &errors) {
  const JIX_HVID id = self->hvid;
  JIX_VPTR text = axis_pointee(a->ticktext);
  JIX_MEMINT n = 0;
  const JIX_HVID *ids = object_ids(text, &n);
  // The handles are copied out first because the loop makes heap variables and marks objects
  // dirty, and must not depend on the stored list staying in place meanwhile.
  std::vector<JIX_HVID> list(ids, ids + n);
  for (JIX_HVID tid : list) {
    JIX_HEAPVAR *t = live(tid);
    JIX_HEAPVAR *s = live(id);
    if (!t || !s || !(t->flags & JIX_HV_OBJ)) continue;
    JIX_ERRSTATE local{};
    // Each text gets a colour variable of its own. The loop deletes a text's old colour when it
    // replaces it, so a variable shared by several texts would be deleted more than once.
    const JIX_HVID color = JIX_igMakeSingleColorPtr(JIX_igGraphicGetColorVar(s), 1, MSG_SUPPRESS, &local);
    if (!color) {
      atom_adopt_error(errors, local);
      return false;
    }
    // The text is looked up again after the allocation. If it has gone, this one is skipped and
    // the rest are still coloured.
    if (!(t = live(tid))) continue;
    GrGraphicView *g = gr_graphic_part(t);
    JIX_HVID old = g->color;
    g->color = color;
    if (old && live(old)) JIX_HeapVarDelete(old, nullptr, 0);
    JIX_igGraphicSetDirty(t, 1);
  }
  return true;
}

// One row supplies the arguments of one JIX_itCreatePropertyDescriptor call. The enumlist is
// comma-separated and lo, hi and step are passed on as they stand, zeros included.
struct DescriptorRow {
  const char *identifier, *name;
  int type, hidden, sensitive, advanced;
  const char *description, *enumlist;
  double lo, hi, step;
};

// List entries follow the property's numeric value, starting from 0. NOTEXT therefore reads
// "True,False": its value 0 shows the text, which matches the row's label. Reordering a list would
// change what users pick without any error.
constexpr DescriptorRow kDescriptors[] = {
    {"ANTIALIAS", "Anti-aliasing", 1, 0, 1, 1, "Anti-aliasing", "", 0, 0, 0},
    {"DIRECTION", "Direction", 9, 1, 1, 1, "Axis Direction", "0,1,2", 0, 0, 0},
    {"GRIDSTYLE", "Line style", 6, 0, 1, 0, "Line style", "", 0, 0, 0},
    {"THICK", "Line thickness", 8, 0, 1, 0, "Line thickness", "", 0, 0, 0},
    {"MAJOR", "Major ticks", 2, 0, 1, 0, "Number of major ticks (set to -1 for default, 0 to suppress)", "", -1,
     2147483646, 0},
    {"MINOR", "Minor ticks", 2, 0, 1, 0, "Number of minor ticks (set to -1 for default, 0 to suppress)", "", -1,
     2147483646, 0},
    {"TICKLEN", "Major tick length", 3, 0, 1, 1, "Length of major ticks", "", 0, 0, 0},
    {"SUBTICKLEN", "Minor tick length", 3, 0, 1, 1, "Length of minor ticks relative to major", "", -1, 1, 0.05},
    {"SUBGRIDSTYLE", "Minor tick linestyle", 6, 0, 1, 0, "Minor tick linestyle", "", 0, 0, 0},
    {"TICKINTERVAL", "Tick interval", 3, 0, 1, 1, "Tick interval", "", 0, 0, 0},
    {"TICKLAYOUT", "Tick layout", 9, 0, 1, 1, "Tick layout", "Axis plus labels,Labels only,Box style", 0, 0, 0},
    {"TICKDIR", "Tick direction", 9, 0, 1, 1, "Tick direction", "Right/Above,Left/Below", 0, 0, 0},
    {"LOG", "Logarithmic axis", 1, 0, 1, 1, "Logarithmic axis", "", 0, 0, 0},
    {"EXACT", "Use exact axis range", 1, 0, 1, 1, "Exactly match requested range", "", 0, 0, 0},
    {"EXTEND", "Extend axis", 1, 0, 1, 1, "Extend axis", "", 0, 0, 0},
    {"NOTEXT", "Text show", 9, 0, 1, 1, "Show tick text and title", "True,False", 0, 0, 0},
    {"TEXTPOS", "Text position", 9, 0, 1, 1, "Position of text", "Below/left,Above/right", 0, 0, 0},
    {"TICKFORMAT", "Tick format code", 4, 0, 1, 1, "JIX format string or function name", "", 0, 0, 0},
    {"TICKUNITS", "Tick units", 0, 1, 0, 1, "Tick unit string", "", 0, 0, 0},
};
// Stops the build when a row is added or removed without this count being updated.
static_assert(sizeof kDescriptors / sizeof kDescriptors[0] == 19);

}  // namespace

// The pointer stays valid because the table is a function-local static that is never rebuilt.
const JIX_KW_ITEM *axis_set_table() { return set_table().data(); }

}  // namespace jix

using namespace jix;

extern "C" {

// Returns 1 when the values suit the units. Units without a code from 1 to 7 accept everything;
// otherwise each value has to lie between the two limits, both included.
int JIX_igAxisCheckJulian(const UCHAR *codes, JIX_MEMINT n_codes, const double *values, JIX_MEMINT count) {
  bool dated = false;
  for (JIX_MEMINT i = 0; i < n_codes && !dated; ++i) dated = codes[i] >= 1 && codes[i] <= 7;
  if (!dated) return 1;
  for (JIX_MEMINT i = 0; i < count; ++i) {
    const double v = values[i];
    // NaN entries are passed over, so gaps in the data do not spoil the check. An infinite value
    // is not NaN and fails the limits below.
    if (std::isnan(v)) continue;
    if (!(v >= -1095.0 && v <= 1827933925.0)) return 0;
  }
  return 1;
}

// Works from outrange, the range the tick pass leaves behind, not from the requested range, so it
// has to run after the levels are updated.
void JIX_igAxisSetXYZRange(JIX_HEAPVAR *axis) {
  const JIX_GR_AXIS_DATA *a = axis_part(axis);
  const double t = a->ticklen;
  // With a tick length of 0.2 and the axis at 1, direction 0 covers 1 to 1.2, direction 1 covers
  // 0.8 to 1 and direction 2 covers 0.9 to 1.1. Taking the minimum and maximum with v keeps the
  // axis line itself inside the extent.
  double lo_off = t, hi_off = t;
  if (a->tickdir == 1) lo_off = hi_off = -t;
  if (a->tickdir == 2) lo_off = -t / 2, hi_off = t / 2;
  auto across = [&](double v, double out[2]) {
    out[0] = std::min(v, v + lo_off);
    out[1] = std::max(v, v + hi_off);
  };
  double along[2] = {a->outrange[0], a->outrange[1]};
  if (a->axisflags & JIX_AXIS_F_EXTEND) {
    // An extended axis reaches 2.5 percent of its span past each end, so 0 to 10 is reported as
    // -0.25 to 10.25.
    const double e = 0.025 * (a->outrange[1] - a->outrange[0]);
    along[0] -= e;
    along[1] += e;
  }
  double r[3][2];
  const int dir = a->direction;
  if (dir == 0) {
    r[0][0] = along[0], r[0][1] = along[1];
    // Ticks widen the box in one crosswise direction only: Y for an X axis, and X for a Y or Z
    // axis. The remaining dimension is flat at the axis location.
    across(a->location[1], r[1]);
    r[2][0] = r[2][1] = a->location[2];
  } else if (dir == 1) {
    across(a->location[0], r[0]);
    r[1][0] = along[0], r[1][1] = along[1];
    r[2][0] = r[2][1] = a->location[2];
  } else {
    across(a->location[0], r[0]);
    r[1][0] = r[1][1] = a->location[1];
    r[2][0] = along[0], r[2][1] = along[1];
  }
  igGraphicSetXYZRange(axis, r[0][0], r[0][1], r[1][0], r[1][1], r[2][0], r[2][1]);
}

void JIX_igAxisRegisterProperties(JIX_HEAPVAR *axis) {
  const JIX_HVID id = axis->hvid;
  for (const DescriptorRow &r : kDescriptors) {
    // The axis is looked up anew for every row, so registration stops quietly if it is destroyed
    // part way.
    JIX_HEAPVAR *self = live(id);
    if (!self) return;
    JIX_itCreatePropertyDescriptor(self, r.identifier, r.name, r.type, r.hidden, r.sensitive, r.advanced,
                                   r.description, r.enumlist, r.lo, r.hi, r.step);
  }
}

// Makes ticks and then labels level by level. Level 0 lives in the axis data itself, and level n
// in record n - 1 of the level data. The three switches choose the passes, but the title is
// handled once, after all levels.
void JIX_igAxisUpdateLevels(JIX_HEAPVAR *axis, JIX_GR_AXIS_DATA *data, int ticks, int text, int title) {
  const JIX_HVID id = axis->hvid;
  JIX_MEMINT n = string_count(axis_pointee(data->tickunits));
  if (n < 1) n = 1;
  for (JIX_MEMINT level = 0; level < n; ++level) {
    // Making labels can call a user function, which may destroy the axis or replace its data.
    // Nothing fetched in the previous round is trusted here.
    axis = live(id);
    if (!axis) return;
    data = axis_part(axis);
    JIX_MEMINT nrec = 0;
    JIX_GR_AXIS_LEVEL *levels = axis_levels(data, &nrec);
    // Fewer level records than units ends the loop, and this also prevents indexing an absent
    // record array.
    if (level > 0 && level > nrec) break;
    // The level helpers receive the axis data and find the level to work on in this field. It has
    // to return to 0 afterwards, which is done after the loop and, when a label function throws,
    // by the handler in JIX_igAxisSetProperty.
    data->current_level = static_cast<JIX_LONG>(level);
    JIX_VPTR values = level == 0 ? axis_pointee(data->tickvalues) : axis_pointee(levels[level - 1].tickvalues);
    if (ticks) {
      double interval = 0;
      // Only the main level can hold tick values given by the user. In all other cases null is
      // passed, so that old computed values are not taken for input.
      JIX_VPTR user = level == 0 && !(data->calcflags & JIX_AXIS_CALC_TICKVALUES) ? values : nullptr;
      JIX_igAxisComputeLevelTicks(data, user, &interval);
      // The values pointer is passed by address so that the label pass below works with the new
      // ticks instead of the ones read before.
      JIX_igAxisMakeTickValues(data, &values, interval, axis_levels(data));
    }
    if (text) {
      // The records are fetched again, because the tick pass may have changed them.
      levels = axis_levels(data);
      JIX_VPTR texts = level == 0 ? axis_pointee(data->ticktext) : axis_pointee(levels[level - 1].ticktext);
      JIX_igAxisMakeTickText(axis, data, &texts, values, nullptr, levels);
    }
  }
  axis = live(id);
  if (!axis) return;
  data = axis_part(axis);
  data->current_level = 0;
  JIX_HEAPVAR *t = live(data->title);
  if (!title || !t || !(t->flags & JIX_HV_OBJ) || !gr_is_text(t)) return;
  const bool pos = data->axisflags & JIX_AXIS_F_TEXTPOS;
  // Starts zeroed, so only the nonzero vector elements are filled in below. The counts of 3 mark
  // both vectors as given.
  GrTextSetKw kw{};
  kw.alignment = 0.5f;
  kw.alignment_given = 1;
  kw.vertical_alignment_given = 1;
  kw.baseline_n = kw.updir_n = 3;
  switch (data->direction) {
    case 1:
      // Y and Z titles run along their axis with the up direction toward negative X, which turns
      // the text a quarter turn. The vertical alignment is the opposite of the X axis case for the
      // same TEXTPOS, so the title stays on the chosen side.
      kw.vertical_alignment = pos ? 1.0f : 0.0f;
      kw.baseline[1] = 1;
      kw.updir[0] = -1;
      break;
    case 2:
      kw.vertical_alignment = pos ? 1.0f : 0.0f;
      kw.baseline[2] = 1;
      kw.updir[0] = -1;
      break;
    default:
      kw.vertical_alignment = pos ? 0.0f : 1.0f;
      kw.baseline[0] = 1;
      kw.updir[1] = 1;
  }
  JIX_igTextSetProperty(t, &kw, 0, 0, nullptr, MSG_RET, nullptr);
}

// Stores the accepted keywords one at a time, and a refused one does not stop the others. Marks
// collect the follow-up work, done in a fixed order: ticks, labels and title, then extent, dirty
// mark, superclass properties and label colour. Only then is the last refusal reported, so an
// error return does not mean that nothing changed.
void JIX_igAxisSetProperty(JIX_HEAPVAR *axis, AxisSetKw *kw, int initializing, int *error_flag, int action,
                           JIX_ERRSTATE *errstate) {
  const JIX_HVID id = axis->hvid;
  JIX_ERRSTATE local{};
  Refusals err{{errstate ? errstate : &local}};
  Marks m;
  // During INIT every derived part must be built even if no keyword was passed.
  m.t = m.x = m.h = m.r = initializing != 0;
  JIX_GR_AXIS_DATA *a = axis_part(axis);
  const JIX_LONG axis_type_before = a->axis_type;

  // 1.
  JIX_VPTR new_codes = nullptr, new_values = nullptr;
  bool units_ok = true;
  if (kw->tickunits_given || kw->range_n || kw->tickvalues_given)
    units_ok = check_units(a, kw, err, &new_codes, &new_values);
  // Frees the checked temporaries if the function leaves early or an exception passes through.
  // Steps that take one over set its pointer to null so it is not deleted twice.
  struct Temps {
    JIX_VPTR *codes, *values, given;
    ~Temps() {
      if (*codes) JIX_Deltmp(*codes);
      if (*values && *values != given) JIX_Deltmp(*values);
    }
  } temps{&new_codes, &new_values, kw->tickvalues_given ? kw->tickvalues : nullptr};

  // 2, 3.
  if (kw->am_pm_given) set_names(a, a->am_pm, 2, JIX_AXIS_F_AM_PM, kw->am_pm, "AM_PM", err, m);
  if (kw->antialias_given) {
    if (kw->antialias < 0 || kw->antialias > 3) {
      err.record(JIX_M_KEYWORD_BADVAL, "ANTIALIAS");
    } else {
      a->antialias = kw->antialias;
      m.d = true;
    }
  }
  if (kw->days_of_week_given)
    set_names(a, a->days_of_week, 7, JIX_AXIS_F_DAYS_OF_WEEK, kw->days_of_week, "DAYS_OF_WEEK", err, m);
  // 4.
  if (kw->direction_given) {
    if (kw->direction < 0 || kw->direction > 2) {
      err.record(JIX_M_KEYWORD_BADVAL, "DIRECTION");
    } else {
      a->direction = kw->direction;
      // A new direction affects everything derived, including the title, whose baseline and up
      // vector depend on it.
      m.d = m.t = m.x = m.r = m.h = true;
    }
  }
  // 5, 6.
  if (kw->exact_given) {
    set_bit(a->axisflags, JIX_AXIS_F_EXACT, kw->exact != 0);
    m.d = m.t = m.x = m.r = true;
  }
  if (kw->extend_given) {
    set_bit(a->axisflags, JIX_AXIS_F_EXTEND, kw->extend != 0);
    m.d = m.r = true;
  }
  // 7.
  if (kw->gridstyle_given) set_style(a->gridstyle, kw->gridstyle, false, "GRIDSTYLE", err);
  if (kw->subgridstyle_given) set_style(a->subgridstyle, kw->subgridstyle, true, "SUBGRIDSTYLE", err);
  // 8.
  if (kw->location_given) {
    JIX_VPTR v = kw->location;
    if (!(v->flags & JIX_VAR_ARRAY)) {
      err.record(JIX_M_NOTARRAY, "LOCATION");
    } else if (v->value.arr->n_elts != 2 && v->value.arr->n_elts != 3) {
      err.record(JIX_M_GR2_PAT_BADARR, "LOCATION", "2 or 3");
    } else {
      // With two elements the Z location is kept: [1, 2] on an axis at (0, 0, 5) gives (1, 2, 5).
      JIX_ERRSTATE conv_es{};
      JIX_VPTR d = JIX_VarTypeConvertErrstate(v, JIX_TYP_DOUBLE, MSG_SUPPRESS, &conv_es);
      if (!d) {
        atom_adopt_error(err.e, conv_es);
      } else {
        const auto *p = reinterpret_cast<const double *>(d->value.arr->data);
        a->location[0] = p[0];
        a->location[1] = p[1];
        if (d->value.arr->n_elts == 3) a->location[2] = p[2];
        if (d != v) JIX_Deltmp(d);
        m.d = m.x = m.r = true;
      }
    }
  }
  // 9.
  if (kw->log_given) {
    set_bit(a->axisflags, JIX_AXIS_F_LOG, kw->log != 0);
    // A time axis cannot be logarithmic, so the bit just set is taken back and no recompute is
    // requested.
    if (kw->log != 0 && axis_type_before == 1) {
      a->axisflags &= ~JIX_AXIS_F_LOG;
      err.record(JIX_M_GR2_AXISLOGTIME);
    } else {
      m.d = m.t = m.x = m.r = true;
    }
  }
  // 10.
  if (kw->major_given) {
    bool changed = false;
    // MAJOR has three states. A negative value lets the axis compute the count, 0 suppresses major
    // ticks through a flag of its own, and a positive value fixes the count. The separate flag is
    // needed because a stored major of 0 also occurs when the count is to be computed.
    if (kw->major < 0) {
      if (!(a->calcflags & JIX_AXIS_CALC_MAJOR)) {
        a->major = 0;
        a->calcflags |= JIX_AXIS_CALC_MAJOR;
        a->axisflags &= ~JIX_AXIS_F_NO_MAJOR;
        changed = true;
      }
    } else if (kw->major == 0) {
      if (!(a->axisflags & JIX_AXIS_F_NO_MAJOR)) {
        a->major = 0;
        a->calcflags &= ~JIX_AXIS_CALC_MAJOR;
        a->axisflags |= JIX_AXIS_F_NO_MAJOR;
        changed = true;
      }
    } else {
      // Asking for the number already stored only fixes it: the computed flag is cleared, but
      // ticks are not remade unless they had been suppressed.
      changed = kw->major != a->major || (a->axisflags & JIX_AXIS_F_NO_MAJOR);
      a->major = kw->major;
      a->calcflags &= ~JIX_AXIS_CALC_MAJOR;
      a->axisflags &= ~JIX_AXIS_F_NO_MAJOR;
    }
    if (changed) m.d = m.t = m.x = true;
  }
  // 11.
  if (kw->minor_given) {
    if (kw->minor < 0) {
      if (!(a->calcflags & JIX_AXIS_CALC_MINOR)) {
        a->minor = 0;
        a->calcflags |= JIX_AXIS_CALC_MINOR;
        m.d = m.t = m.x = true;
      }
    } else {
      // Zero is stored like any other count here; unlike MAJOR there is no flag for suppression.
      if (kw->minor != a->minor) {
        a->minor = kw->minor;
        m.d = m.t = m.x = true;
      }
      a->calcflags &= ~JIX_AXIS_CALC_MINOR;
    }
  }
  // 12, 13.
  if (kw->months_given) set_names(a, a->months, 12, JIX_AXIS_F_MONTHS, kw->months, "MONTHS", err, m);
  if (kw->notext_given) {
    set_bit(a->axisflags, JIX_AXIS_F_NOTEXT, kw->notext != 0);
    m.d = m.x = m.r = true;
  }
  // 14.
  if (kw->range_n && units_ok) {
    // The limits are stored in ascending order, so RANGE=[10, 0] becomes 0 to 10. units_ok also
    // covers TICKUNITS and TICKVALUES, so a fault in any of the three keeps all of them from being
    // stored.
    a->range[0] = std::min(kw->range[0], kw->range[1]);
    a->range[1] = std::max(kw->range[0], kw->range[1]);
    m.d = m.t = m.x = m.r = true;
  }
  // 15.
  if (kw->subticklen_given) {
    if (std::isnan(kw->subticklen)) {
      err.record(JIX_M_KEYWORD_BADVAL, "SUBTICKLEN");
    } else {
      a->subticklen = kw->subticklen;
      m.d = m.r = true;
    }
  }
  // 16.
  if (kw->textalignments_given) {
    JIX_VPTR v = kw->textalignments;
    if (v->flags & JIX_VAR_ARRAY) {
      if (v->value.arr->n_elts != 2) {
        err.record_len(JIX_M_VECTOR_WRONGLEN, 2, "TEXTALIGNMENTS");
      } else {
        JIX_ERRSTATE conv_es{};
        JIX_VPTR f = JIX_VarTypeConvertErrstate(v, JIX_TYP_FLOAT, MSG_SUPPRESS, &conv_es);
        if (!f) {
          atom_adopt_error(err.e, conv_es);
        } else {
          std::memcpy(a->textalignments, f->value.arr->data, sizeof a->textalignments);
          if (f != v) JIX_Deltmp(f);
          a->axisflags |= JIX_AXIS_F_TEXTALIGNMENTS;
          m.d = m.x = m.h = true;
        }
      }
    } else {
      // Any scalar turns the custom alignments off and returns to the defaults.
      a->axisflags &= ~JIX_AXIS_F_TEXTALIGNMENTS;
      m.d = m.x = m.h = true;
    }
  }
  // 17.
  if (kw->textbaseline_n) {
    std::memcpy(a->textbaseline, kw->textbaseline, sizeof a->textbaseline);
    a->axisflags |= JIX_AXIS_F_TEXTBASELINE;
    m.d = m.x = true;
  }
  if (kw->textupdir_n) {
    std::memcpy(a->textupdir, kw->textupdir, sizeof a->textupdir);
    a->axisflags |= JIX_AXIS_F_TEXTUPDIR;
    m.d = m.x = true;
  }
  // 18, 19, 20.
  if (kw->textpos_given && set_bit(a->axisflags, JIX_AXIS_F_TEXTPOS, kw->textpos != 0))
    m.d = m.t = m.x = m.r = m.h = true;
  if (kw->thick_given) {
    // Limits the thickness to 0 through 10 without a refusal: -2 is stored as 0 and 12 as 10.
    a->thick = kw->thick < 0 ? 0.0f : kw->thick > 10 ? 10.0f : kw->thick;
    m.d = true;
  }
  if (kw->tickdir_given) {
    if (kw->tickdir < 0 || kw->tickdir > 2) {
      err.record(JIX_M_BADARGVAL, "TICKDIR");
    } else {
      a->tickdir = kw->tickdir;
      m.d = m.r = true;
    }
  }
  // 21.
  if (kw->tickformat_given) {
    JIX_VPTR v = kw->tickformat;
    if (v->type != JIX_TYP_STRING) {
      err.record(JIX_M_REQSTR, "TICKFORMAT");
    } else {
      // The format is kept twice, as a single string holding the first element and as a full copy
      // with one format per level. Both are replaced together so they cannot disagree.
      axis_drop(&a->array_tickformat);
      JIX_StrDelete(&a->tickformat, 1);
      std::memset(&a->tickformat, 0, sizeof a->tickformat);
      // The assignment copies only the descriptor, and JIX_StrDup then gives the axis its own
      // characters. The memset above matters because the deleted string's descriptor must not be
      // reused.
      a->tickformat = strings_of(v)[0];
      JIX_StrDup(&a->tickformat, 1);
      a->array_tickformat = copy_private(v, 0);
      // The data pointer is fetched again after the heap allocation before it is written through.
      a = axis_part(live(id));
      m.d = m.x = m.r = true;
    }
  }
  // 22.
  if (kw->tickfrmtdata_given) {
    axis_drop(&a->tickfrmtdata);
    // Passing an undefined variable just removes the stored data.
    if (kw->tickfrmtdata->type != JIX_TYP_UNDEF) a->tickfrmtdata = copy_private(kw->tickfrmtdata, 0);
    m.d = m.x = m.r = true;
  }
  // 23.
  if (kw->tickinterval_given) {
    const double v = kw->tickinterval;
    if (std::isnan(v) || v < 0) {
      err.record(JIX_M_KEYWORD_BADVAL, "TICKINTERVAL");
    } else if (v > 0) {
      // Zero means computed and a positive number fixes the interval. Repeating the current
      // setting triggers no recompute, whereas fixing the same number that had been computed does,
      // because the computed flag has to go off.
      if ((a->calcflags & JIX_AXIS_CALC_TICKINTERVAL) || v != a->tickinterval) {
        a->tickinterval = v;
        a->calcflags &= ~JIX_AXIS_CALC_TICKINTERVAL;
        m.d = m.t = m.x = true;
      }
    } else if (!(a->calcflags & JIX_AXIS_CALC_TICKINTERVAL)) {
      a->tickinterval = 0;
      a->calcflags |= JIX_AXIS_CALC_TICKINTERVAL;
      m.d = m.t = m.x = true;
    }
  }
  // 24, 25.
  if (kw->ticklayout_given) {
    if (kw->ticklayout < 0 || kw->ticklayout > 2) {
      err.record(JIX_M_KEYWORD_BADVAL, "TICKLAYOUT");
    } else {
      a->ticklayout = kw->ticklayout;
      m.d = true;
    }
  }
  if (kw->ticklen_given) {
    if (std::isnan(kw->ticklen)) {
      err.record(JIX_M_KEYWORD_BADVAL, "TICKLEN");
    } else {
      a->ticklen = kw->ticklen;
      m.d = m.r = true;
    }
  }
  // 26.
  if (kw->ticktext_given) {
    set_ticktext(axis, a, kw->ticktext, err, m);
    // Releasing or claiming text objects may have side effects on the axis, so it is looked up
    // again before further use.
    if (!(axis = live(id))) return;
    a = axis_part(axis);
  }
  // 27.
  if (kw->tickunits_given && units_ok) {
    set_tickunits(a, kw->tickunits, new_codes, m);
    new_codes = nullptr;
  }
  // 28.
  if (kw->tickvalues_given && units_ok) {
    axis_drop(&a->tickvalues);
    if (new_values) {
      a->major = static_cast<JIX_LONG>(var_count(new_values));
      // A value that was already DOUBLE belongs to the caller and is copied, while a converted one
      // is a temporary the axis may take over whole.
      if (new_values == kw->tickvalues) {
        a->tickvalues = copy_private(new_values, 0);
      } else {
        a->tickvalues = axis_keep(new_values);
      }
      new_values = nullptr;
      // User values fix the ticks, so the flags that suppressed them or marked a single tick no
      // longer apply.
      a->calcflags &= ~JIX_AXIS_CALC_TICKVALUES;
      a->axisflags &= ~(JIX_AXIS_F_NO_MAJOR | JIX_AXIS_F_SINGLE_TICK);
    } else {
      a->calcflags |= JIX_AXIS_CALC_TICKVALUES;
    }
    m.d = m.t = m.x = m.r = true;
  }
  // 29, 30.
  if (kw->title_given) {
    set_title(axis, a, kw->title, err, m);
    if (!(axis = live(id))) return;
    a = axis_part(axis);
  }
  if (kw->use_text_color_given) set_bit(a->axisflags, JIX_AXIS_F_USE_TEXT_COLOR, kw->use_text_color != 0);
  // 31 - 33.
  if (m.t || m.x || m.h) {
    // Keyword values are stored by now, so the recompute sees the whole new state. An exception
    // passes on to the caller after the level index is reset, and the stored settings remain.
    try {
      JIX_igAxisUpdateLevels(axis, a, m.t, m.x, m.h);
    } catch (...) {
      // A user label function that failed: the axis keeps what it has.
      if (!(axis = live(id))) throw;
      axis_part(axis)->current_level = 0;
      throw;
    }
    if (!(axis = live(id))) return;
    a = axis_part(axis);
  }
  // Has to follow the level update, since the extent is taken from the range and ticks it
  // produced.
  if (m.r) JIX_igAxisSetXYZRange(axis);
  if (m.d) JIX_igGraphicSetDirty(axis, 1);
  // 34.
  if (!initializing) {
    // INIT has already given the superclass its keywords through JIX_igGraphicInit, so this is for
    // later calls only. It must come before the colouring below, which reads the axis's current
    // colour.
    JIX_ERRSTATE ges{};
    int failed = 0;
    JIX_igGraphicSetProperty(axis, &kw->g, 0, &failed, MSG_SUPPRESS, &ges);
    if (failed) atom_adopt_error(err.e, ges);
    if (!(axis = live(id))) return;
    a = axis_part(axis);
  }
  // 35.
  if (kw->g.color_given && !(a->axisflags & JIX_AXIS_F_USE_TEXT_COLOR) && (a->calcflags & JIX_AXIS_CALC_OWN_TEXT) &&
      a->ticktext)
    color_tick_text(axis, a, err.e);
  // 36.
  if (!err.e.any) return;
  // With MSG_SUPPRESS the flag stays 1 and the caller finds the message in its error state.
  // Otherwise the message is issued here and the flag is set back to 0, so the refusal is not
  // reported twice.
  if (error_flag) *error_flag = 1;
  if (action != MSG_SUPPRESS) {
    if (error_flag) *error_flag = 0;
    JIX_MessageThrowErrstate(action, err.e.es);
  }
}

int JIX_igAxisInit(JIX_HEAPVAR *axis, int argc, JIX_VPTR *argv, AxisSetKw *kw, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = axis->hvid;
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  // Cleanup comes first because issuing the message may leave the function without returning. The
  // axis is looked up by handle since it may already be gone.
  auto fail = [&]() -> int {
    if (JIX_HEAPVAR *self = live(id)) JIX_igAxisCleanup(self, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  };
  // 1.
  if (!JIX_igGraphicInit(axis, argc, argv, &kw->g, MSG_SUPPRESS, es)) return fail();
  if (!(axis = live(id))) return 0;
  // 2.
  JIX_GR_AXIS_DATA *a = axis_part(axis);
  // These strings belong to the axis and have to be freed before the reset below overwrites their
  // pointers.
  if (a->axisflags & JIX_AXIS_F_AM_PM) JIX_StrDelete(a->am_pm, 2);
  if (a->axisflags & JIX_AXIS_F_DAYS_OF_WEEK) JIX_StrDelete(a->days_of_week, 7);
  if (a->axisflags & JIX_AXIS_F_MONTHS) JIX_StrDelete(a->months, 12);
  JIX_StrDelete(&a->tickformat, 1);
  *a = JIX_GR_AXIS_DATA{};
  a->version = JIX_AXIS_VERSION;
  // Defaults come before any argument or keyword is applied: range 0 to 1, text running along X
  // with Y up, and minor ticks half as long as major ones.
  a->calcflags = JIX_AXIS_CALC_INIT;
  a->subgridstyle = -1;
  a->outrange[1] = a->range[1] = 1;
  a->textbaseline[0] = 1;
  a->textupdir[1] = 1;
  a->subticklen = 0.5f;
  a->thick = 1.0f;
  a->ticklen = 0.2;
  // 3.
  if (argc > 1 && argv[1]) {
    JIX_VPTR d = argv[1];
    // Only a plain scalar is a valid direction. It is stored before the keywords, so a DIRECTION
    // keyword in the same call wins over the argument.
    if ((d->flags & JIX_VAR_ARRAY) || (d->flags & JIX_VAR_STRUCT) || (d->flags & JIX_VAR_FILE)) {
      if (JIX_HEAPVAR *self = live(id)) JIX_igAxisCleanup(self, MSG_INFO, nullptr);
      JIX_Message(JIX_M_NOTSCALAR, action, JIX_VarName(d));
      return 0;
    }
    JIX_VPTR conv = JIX_VarTypeConvertErrstate(d, JIX_TYP_LONG, MSG_SUPPRESS, es);
    if (!conv) return fail();
    const JIX_LONG dir = conv->value.l;
    if (conv != d) JIX_Deltmp(conv);
    if (dir < 0 || dir > 2) {
      JIX_MessageSyscode2(JIX_M_BADARGVAL, 0, 0, MSG_SUPPRESS, es, "Direction");
      return fail();
    }
    a->direction = dir;
  }
  // 4.
  if (kw->g.gr.it.register_given && kw->g.gr.it.register_properties) {
    try {
      JIX_igAxisRegisterProperties(axis);
    } catch (...) {
      // User code may have thrown, so the half-made axis is cleaned up before the exception
      // travels on.
      if (JIX_HEAPVAR *self = live(id)) JIX_igAxisCleanup(self, MSG_INFO, nullptr);
      throw;
    }
    if (!(axis = live(id))) return 0;
  }
  // 5.
  int error = 0;
  try {
    JIX_igAxisSetProperty(axis, kw, 1, &error, MSG_SUPPRESS, es);
  } catch (...) {
    if (JIX_HEAPVAR *self = live(id)) JIX_igAxisCleanup(self, MSG_INFO, nullptr);
    throw;
  }
  // INIT is stricter than SETPROPERTY: one refused keyword makes the whole creation fail, and the
  // axis is cleaned up.
  if (error) return fail();
  // 6.
  if (!(axis = live(id))) return 0;
  JIX_igGraphicSetRangeValid(axis, 1);
  return 1;
}

int JIX_igAxisCleanup(JIX_HEAPVAR *axis, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = axis->hvid;
  // 1, 2.
  if (atom_restored(axis) && !JIX_igAxisRestore(axis, 1, action, errstate)) return 0;
  if (!JIX_igSrcDestDestroyAll(id, action, errstate)) return 0;
  if (!(axis = live(id))) return 0;
  JIX_GR_AXIS_DATA *a = axis_part(axis);
  // 3.
  if (JIX_VPTR text = axis_pointee(a->ticktext)) {
    a->calcflags &= ~JIX_AXIS_CALC_KEEP_TEXT;
    // The texts are released while the list naming them still exists; the list itself is dropped
    // afterwards.
    JIX_igAxisReleaseTickText(a, text, 1);
  }
  if (!(axis = live(id))) return 0;
  a = axis_part(axis);
  axis_drop(&a->ticktext);
  // 4.
  axis_drop(&a->tickunits);
  axis_drop(&a->tickunitcodes);
  axis_drop(&a->tickvalues);
  axis_drop(&a->array_tickformat);
  JIX_igAxisFreeLevelData(a);
  if (!(axis = live(id))) return 0;
  a = axis_part(axis);
  axis_drop(&a->tickfrmtdata);
  // 5.
  if (a->axisflags & JIX_AXIS_F_AM_PM) JIX_StrDelete(a->am_pm, 2);
  if (a->axisflags & JIX_AXIS_F_DAYS_OF_WEEK) JIX_StrDelete(a->days_of_week, 7);
  if (a->axisflags & JIX_AXIS_F_MONTHS) JIX_StrDelete(a->months, 12);
  // Clearing the bits and zeroing the arrays leaves nothing that a second cleanup, or a new INIT,
  // would free again.
  a->axisflags &= ~(JIX_AXIS_F_AM_PM | JIX_AXIS_F_DAYS_OF_WEEK | JIX_AXIS_F_MONTHS);
  std::memset(a->am_pm, 0, sizeof a->am_pm);
  std::memset(a->days_of_week, 0, sizeof a->days_of_week);
  std::memset(a->months, 0, sizeof a->months);
  JIX_StrDelete(&a->tickformat, 1);
  std::memset(&a->tickformat, 0, sizeof a->tickformat);
  // 6. The axis lets go of its counted reference after detaching it.
  if (JIX_HEAPVAR *t = live(a->title); t && (t->flags & JIX_HV_OBJ)) axis_text_set_owner(t, 0);
  release_title(a);
  // 7.
  if (!(axis = live(id))) return 0;
  // The superclass part goes last, after all axis data has been released.
  return JIX_igGraphicCleanup(axis, action, errstate);
}

// Upgrades saved data to the current layout and returns 1 at once for an axis that was not
// restored, so it can be called freely. With in_cleanup set, it repairs handles and fields but
// makes no labels.
int JIX_igAxisRestore(JIX_HEAPVAR *axis, int in_cleanup, int action, JIX_ERRSTATE *errstate) {
  if (!axis || !atom_restored(axis)) return 1;
  const JIX_HVID id = axis->hvid;
  JIX_GR_AXIS_DATA *a = axis_part(axis);
  const bool old = a->version < 550;
  // 1.
  bool recompute = old;
  // 2.
  if (a->tickvalues) {
    // A saved handle may refer to nothing after a restore; such a handle is cleared so later steps
    // do not follow it.
    JIX_HEAPVAR *tv = JIX_ObjValidate(a->tickvalues, MSG_RET);
    if (!tv) {
      a->tickvalues = 0;
    } else if (tv->var.type != JIX_TYP_DOUBLE) {
      JIX_VPTR conv = JIX_VarTypeConvertErrstate(&tv->var, JIX_TYP_DOUBLE, MSG_SUPPRESS, errstate);
      if (!conv) {
        JIX_MessageThrowErrstate(action, errstate);
        return 0;
      }
      if (!(axis = live(id))) return 0;
      a = axis_part(axis);
      // The new values are stored before the old variable is dropped, so the field never names a
      // deleted variable.
      JIX_HVID before = a->tickvalues;
      a->tickvalues = axis_keep(conv);
      axis_drop(&before);
    }
  }
  // 3.
  if (a->tickformat.slen > 0 && !a->array_tickformat && !in_cleanup) {
    JIX_VPTR s = JIX_GettmpJIXString(&a->tickformat);
    JIX_VPTR arr = nullptr;
    JIX_STRING *e = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, 1, JIX_ARR_FILL_ZERO, &arr));
    *e = s->value.str;
    // The characters have to be duplicated before the temporary is deleted, because the new
    // element shares them until then.
    JIX_StrDup(e, 1);
    JIX_Deltmp(s);
    a->array_tickformat = axis_keep(arr);
  }
  if (old) {
    // 4.
    set_bit(a->calcflags, JIX_AXIS_CALC_TICKINTERVAL, a->tickinterval == 0);
    // 5.
    if (a->axisflags & JIX_AXIS_F_SINGLE_TICK) {
      a->axisflags &= ~JIX_AXIS_F_NO_MAJOR;
      a->major = 0;
    } else if (a->axisflags & JIX_AXIS_F_NO_MAJOR) {
      a->major = 0;
    } else if (a->axisflags & JIX_AXIS_F_OLD_ONE_MAJOR) {
      a->major = 1;
    }
    if (a->calcflags & JIX_AXIS_CALC_MAJOR) a->major = 0;
  }
  // 6.
  if (a->level_data) {
    JIX_HEAPVAR *ld = live(a->level_data);
    if (!ld) {
      a->level_data = 0;
    } else if (ld->var.type == JIX_TYP_BYTE) {
      axis_drop(&a->level_data);
      recompute = true;
    }
  }
  // 7.
  if (a->version < 823) a->subgridstyle = -1;
  // 8, 9.
  if (recompute && !in_cleanup) {
    JIX_igAxisFreeLevelData(a);
    if (a->tickunits && !live(a->tickunits)) a->tickunits = 0;
    const JIX_MEMINT n = string_count(axis_pointee(a->tickunits));
    // Level records are needed only from the second unit on, since the first unit uses the axis
    // data itself.
    if (n >= 2) axis_make_level_data(a, static_cast<int>(n));
    JIX_igAxisUpdateLevels(axis, a, 1, 1, 1);
    if (!(axis = live(id))) return 0;
    a = axis_part(axis);
  }
  // 10.
  if (!JIX_igGraphicRestore(axis, in_cleanup, nullptr, errstate)) return 0;
  if (!(axis = live(id))) return 0;
  a = axis_part(axis);
  // 11.
  atom_set_noauto({a->array_tickformat, a->level_data, a->tickfrmtdata, a->ticktext, a->tickunitcodes, a->tickunits,
                   a->tickvalues});
  // Cleared last, once every part of the upgrade has succeeded.
  atom_clear_restored(axis);
  return 1;
}

}  // extern "C"
