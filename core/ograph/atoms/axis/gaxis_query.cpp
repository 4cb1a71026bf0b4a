// JIXgrAxis GETPROPERTY: one output per property, and the ALL structure of
// 50 tags whose shapes follow the axis's current values.
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/axis/gaxis_object.hpp"
#include "ograph/scene/struct_access.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

using GetKw = AxisGetKw;

// The table is a function-local static, built on the first call and kept for the life of the
// process, so the pointer taken with data() stays valid as long as nobody modifies the vector. The
// offsets are taken in AxisGetKw, whose first member is the graphic's record; the graphic's
// entries and the axis's therefore fill the same struct.
const std::vector<JIX_KW_ITEM> &get_table() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(gr_graphic_get_entries(), {O("AM_PM", am_pm),
                                                  O("ANTIALIAS", antialias),
                                                  O("CRANGE", crange),
                                                  O("DAYS_OF_WEEK", days_of_week),
                                                  O("DIRECTION", direction),
                                                  O("EXACT", exact),
                                                  O("EXTEND", extend),
                                                  O("GRIDSTYLE", gridstyle),
                                                  O("LOCATION", location),
                                                  O("LOG", log),
                                                  O("MAJOR", major),
                                                  O("MINOR", minor),
                                                  O("MONTHS", months),
                                                  O("NOTEXT", notext),
                                                  O("RANGE", range),
                                                  O("SUBGRIDSTYLE", subgridstyle),
                                                  O("SUBTICKLEN", subticklen),
                                                  O("TEXTALIGNMENTS", textalignments),
                                                  O("TEXTBASELINE", textbaseline),
                                                  O("TEXTPOS", textpos),
                                                  O("TEXTUPDIR", textupdir),
                                                  O("THICK", thick),
                                                  O("TICKDIR", tickdir),
                                                  O("TICKFORMAT", tickformat),
                                                  O("TICKFRMTDATA", tickfrmtdata),
                                                  O("TICKINTERVAL", tickinterval),
                                                  O("TICKLAYOUT", ticklayout),
                                                  O("TICKLEN", ticklen),
                                                  O("TICKTEXT", ticktext),
                                                  O("TICKUNITS", tickunits),
                                                  O("TICKVALUES", tickvalues),
                                                  O("TITLE", title),
                                                  O("USE_TEXT_COLOR", use_text_color)});
#undef O
  return t;
}

// The 50 tags of ALL, in their order.
enum AllTag {
  // Each value is both the index of a row in kAllNames and the position of that tag in the
  // structure. A new tag has to go at the same place in both lists, and its member in AxisAllTags
  // has to be filled in kAllTags.
  kAlpha,
  kAmPm,
  kAntialias,
  kClip,
  kColor,
  kCompVersion,
  kCrange,
  kDays,
  kDtd,
  kDtf,
  kDwd,
  kDirection,
  kExact,
  kExtend,
  kGridstyle,
  kHide,
  kLocation,
  kLog,
  kMajor,
  kMinor,
  kMonths,
  kName,
  kNotext,
  kPalette,
  kParent,
  kRange,
  kShader,
  kSubgridstyle,
  kSubticklen,
  kTextalign,
  kTextbaseline,
  kTextpos,
  kTextupdir,
  kThick,
  kTickdir,
  kTickformat,
  kTickinterval,
  kTicklayout,
  kTicklen,
  kTicktext,
  kTickunits,
  kTickvalues,
  kTitle,
  kUseTextColor,
  kXConv,
  kXRange,
  kYConv,
  kYRange,
  kZConv,
  kZRange,
  kAllCount
};
// Checks the count but not the order: two swapped rows would still compile and would put values
// under the wrong tag names.
static_assert(kAllCount == 50);

// Initialized by position, so the sequence follows the member order of AxisAllTags, with the
// graphic's tags first, and not the alphabetical order of the enum. The members are plain ints and
// a misplaced one gives no compile error. TICKFRMTDATA has no tag here and is returned through its
// keyword alone.
constexpr AxisAllTags kAllTags{{{kCompVersion, kName, kHide, kParent, kAlpha, kClip, kColor, kDtd, kDtf, kDwd,
                                 kPalette, kShader, kXConv, kXRange, kYConv, kYRange, kZConv, kZRange}},
                               kAmPm,
                               kAntialias,
                               kCrange,
                               kDays,
                               kDirection,
                               kExact,
                               kExtend,
                               kGridstyle,
                               kLocation,
                               kLog,
                               kMajor,
                               kMinor,
                               kMonths,
                               kNotext,
                               kRange,
                               kSubgridstyle,
                               kSubticklen,
                               kTextalign,
                               kTextbaseline,
                               kTextpos,
                               kTextupdir,
                               kThick,
                               kTickdir,
                               kTickformat,
                               kTickinterval,
                               kTicklayout,
                               kTicklen,
                               kTicktext,
                               kTickunits,
                               kTickvalues,
                               kTitle,
                               kUseTextColor};

// clang-format off
const AtomAllTag kAllNames[kAllCount] = {
    {"ALPHA_CHANNEL", JIX_TYP_FLOAT},     {"AM_PM", JIX_TYP_STRING},          {"ANTIALIAS", JIX_TYP_LONG},
    {"CLIP_PLANES", JIX_TYP_DOUBLE},      {"COLOR", JIX_TYP_BYTE},            {"COMPONENT_VERSION", JIX_TYP_INT},
    {"CRANGE", JIX_TYP_DOUBLE},           {"DAYS_OF_WEEK", JIX_TYP_STRING},   {"DEPTH_TEST_DISABLE", JIX_TYP_LONG},
    {"DEPTH_TEST_FUNCTION", JIX_TYP_LONG}, {"DEPTH_WRITE_DISABLE", JIX_TYP_LONG}, {"DIRECTION", JIX_TYP_LONG},
    {"EXACT", JIX_TYP_LONG},              {"EXTEND", JIX_TYP_LONG},           {"GRIDSTYLE", JIX_TYP_LONG},
    {"HIDE", JIX_TYP_LONG},               {"LOCATION", JIX_TYP_DOUBLE},       {"LOG", JIX_TYP_LONG},
    {"MAJOR", JIX_TYP_LONG},              {"MINOR", JIX_TYP_LONG},            {"MONTHS", JIX_TYP_STRING},
    {"NAME", JIX_TYP_STRING},             {"NOTEXT", JIX_TYP_LONG},           {"PALETTE", JIX_TYP_OBJREF},
    {"PARENT", JIX_TYP_OBJREF},           {"RANGE", JIX_TYP_DOUBLE},          {"SHADER", JIX_TYP_OBJREF},
    {"SUBGRIDSTYLE", JIX_TYP_LONG},       {"SUBTICKLEN", JIX_TYP_FLOAT},      {"TEXTALIGNMENTS", JIX_TYP_FLOAT},
    {"TEXTBASELINE", JIX_TYP_FLOAT},      {"TEXTPOS", JIX_TYP_LONG},          {"TEXTUPDIR", JIX_TYP_FLOAT},
    {"THICK", JIX_TYP_FLOAT},             {"TICKDIR", JIX_TYP_LONG},          {"TICKFORMAT", JIX_TYP_STRING},
    {"TICKINTERVAL", JIX_TYP_DOUBLE},     {"TICKLAYOUT", JIX_TYP_LONG},       {"TICKLEN", JIX_TYP_DOUBLE},
    {"TICKTEXT", JIX_TYP_OBJREF},         {"TICKUNITS", JIX_TYP_STRING},      {"TICKVALUES", JIX_TYP_DOUBLE},
    {"TITLE", JIX_TYP_OBJREF},            {"USE_TEXT_COLOR", JIX_TYP_LONG},   {"XCOORD_CONV", JIX_TYP_DOUBLE},
    {"XRANGE", JIX_TYP_DOUBLE},           {"YCOORD_CONV", JIX_TYP_DOUBLE},    {"YRANGE", JIX_TYP_DOUBLE},
    {"ZCOORD_CONV", JIX_TYP_DOUBLE},      {"ZRANGE", JIX_TYP_DOUBLE}};
// clang-format on

// The value of a pointer that must exist: a vanished one is reported.
JIX_VPTR pointee_checked(JIX_HVID id) {
  // A zero id means the property was never given, which is a normal state. Callers take the null
  // as "leave the tag scalar".
  if (!id) return nullptr;
  return &JIX_ObjValidate(id, MSG_LONGJMP)->var;
}

// A style word holds two 16-bit halves. With a zero upper half it is reported as one number,
// otherwise as a pair. For the subgrid style, -1 has to be tested first, because as unsigned it is
// 4294967295 and would fall on the pair side.
bool style_is_scalar(JIX_LONG word, bool sub) {
  if (sub && word == -1) return true;
  return static_cast<uint32_t>(word) < 65536u;
}

// The automatic orientation of the tick text: alignments,
// baseline and up direction by direction and layout.
void auto_orientation(const JIX_GR_AXIS_DATA &a, float align[2], float base[3], float up[3]) {
  // p turns the text position flag into a number, so that the alignments below can be written as p
  // or 1 - p in place of a branch for each side.
  const float p = (a.axisflags & JIX_AXIS_F_TEXTPOS) ? 1.0f : 0.0f;
  const bool box = a.ticklayout == 2;
  // The cases below set a single component of each vector, so the rest must be zero beforehand.
  for (int k = 0; k < 3; ++k) base[k] = up[k] = 0;
  switch (a.direction) {
    // Directions 1 and 2 share the code because the direction itself serves as the index of the
    // component to set. For direction 2 without the box layout and with the flag clear, the result
    // is align {1, 0.5}, base {1, 0, 0}, up {0, 0, 1}.
    case 1:
    case 2:
      if (box) {
        // In the box layout the text runs along the axis: the baseline takes the axis's own
        // component and the up vector points to negative x. Direction 1 with the flag set gives
        // align {0, 1}, base {0, 1, 0}, up {-1, 0, 0}.
        align[0] = 0, align[1] = p;
        base[a.direction] = 1;
        up[0] = -1;
      } else {
        align[0] = 1 - p, align[1] = 0.5f;
        base[0] = 1;
        up[a.direction] = 1;
      }
      break;
    // Direction 0, and whatever else is not 1 or 2, lands here. With the flag clear and no box
    // layout, align is {0.5, 1}; the box layout changes just the first alignment to 0.
    default:
      align[0] = box ? 0.0f : 0.5f;
      align[1] = 1 - p;
      base[0] = 1;
      up[1] = 1;
  }
}

// Returns n names as a string vector in the caller's variable.
void store_strings(JIX_VPTR out, const JIX_STRING *names, int n) {
  JIX_VPTR v = nullptr;
  JIX_STRING *d = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, n, JIX_ARR_FILL_ZERO, &v));
  // The memcpy copies descriptors, which still point at the axis's characters. JIX_StrDup must
  // follow before the vector is handed over, so that the result owns its own text and can be freed
  // apart from the axis.
  std::memcpy(d, names, sizeof(JIX_STRING) * static_cast<size_t>(n));
  JIX_StrDup(d, n);
  JIX_VarCopy(v, out);
}

// Stands in for a property that has not been set, in place of a vector or a pointee's value.
void store_empty_string(JIX_VPTR out) {
  JIX_VPTR v = JIX_StrToSTRING("");
  JIX_VarCopy(v, out);
}

// Keyword form of a style: a LONG scalar or a two-element LONG vector, chosen by the same test
// that shapes the ALL tag, so both ways of asking agree.
void store_style(JIX_VPTR out, JIX_LONG word, bool sub) {
  if (style_is_scalar(word, sub)) {
    store_long(out, word);
    return;
  }
  // The upper half comes first. 0x0002F0F0 gives {2, 61680}. The shift is done on the unsigned
  // value so that a word with its top bit set yields 0 to 65535 and not a negative number.
  const JIX_LONG pair[2] = {static_cast<JIX_LONG>(static_cast<uint32_t>(word) >> 16), word & 0xFFFF};
  store_vector(out, JIX_TYP_LONG, pair, 2);
}

// Copies n strings into a STRING tag of ALL.
void all_strings(JIX_VPTR all, int index, const JIX_STRING *src, JIX_MEMINT n) {
  // The tag must already have room for n strings; JIX_igAxisSetTagDims sizes it from the same
  // flags and pointees that the callers test.
  JIX_STRING *dst = all_field<JIX_STRING>(all, index);
  // Strings of zero length are skipped and their slots stay as the structure was made. The others
  // are rebuilt from their stated length, which gives JIX_StrStore a terminated string.
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (src[i].slen > 0) JIX_StrStore(&dst[i], std::string(src[i].s, static_cast<size_t>(src[i].slen)).c_str());
}

// A scalar variable keeps its descriptor inline, so its address serves as an array of one and
// callers need no separate case. The pointer borrows from v, which must hold strings and outlive
// its use.
const JIX_STRING *strings_of(JIX_VPTR v) {
  return (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_STRING *>(v->value.arr->data) : &v->value.str;
}

}  // namespace

const JIX_KW_ITEM *axis_get_table() { return get_table().data(); }

void gr_axis_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  // The record holds the output variables the caller passed; a field left null means that keyword
  // was not asked for.
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[0]), MSG_LONGJMP);
  // The id is kept because the upgrade below may leave the self pointer stale; the axis is looked
  // up again through it.
  const JIX_HVID id = self->hvid;
  // A restored axis has to be upgraded before its fields are read, since both the shapes and the
  // values below come straight from its data.
  if (atom_restored(self)) {
    JIX_igAxisRestore(self, 0, MSG_LONGJMP, nullptr);
    self = JIX_ObjValidate(id, MSG_LONGJMP);
  }
  JIX_VPTR all = nullptr;
  // The tag list and its dimensions belong to this call.
  AtomAllList tags;
  // The tag definitions will point into these arrays, so dims has to stay alive until tags.make()
  // has read them.
  AxisTagDims dims{};
  if (kw.g.gr.it.all) {
    // Each call works on its own list because the shapes, and for TICKVALUES the type, depend on
    // this axis. They must be final before make() creates the structure.
    tags = AtomAllList(kAllNames);
    JIX_igAxisSetTagDims(self, &dims, &kAllTags, tags.data());
    all = tags.make();
  }
  // kw is a structured binding, which a lambda cannot capture by reference before C++20, hence the
  // pointer taken in the capture. Without ALL, both the structure and the tag positions are passed
  // as null and the keyword outputs alone are filled.
  atom_get_all(all, kw.g.gr.it.all, [&, record = &kw] {
    JIX_igAxisGetProperty(self, record, all, all ? &kAllTags : nullptr, MSG_LONGJMP, nullptr);
  });
}

}  // namespace jix

using namespace jix;

extern "C" {

// Decides the shape of each variable-shaped tag. Every condition here has a counterpart in the ALL
// part of JIX_igAxisGetProperty, which writes without checking bounds; change one and the other
// must follow, or values are written past the end of a tag.
void JIX_igAxisSetTagDims(JIX_HEAPVAR *axis, AxisTagDims *dims, const AxisAllTags *tags,
                          JIX_STRUCT_TAG_DEF *tag_list) {
  const JIX_GR_AXIS_DATA a = *axis_part(axis);
  // A dimension list starts with the number of dimensions, here 1, followed by the extent. A tag
  // that never goes through this helper keeps the shape it had in the list.
  auto vec = [&](int index, JIX_MEMINT *d, JIX_MEMINT n) {
    d[0] = 1;
    d[1] = n;
    tag_list[index].dims = d;
  };
  // Tags of equal length can share one list, since the helper writes the same numbers each time:
  // {1, 2} here and {1, 3} for the three-element tags.
  vec(tags->crange, dims->two, 2);
  vec(tags->range, dims->two, 2);
  vec(tags->textalignments, dims->two, 2);
  vec(tags->location, dims->three, 3);
  vec(tags->textbaseline, dims->three, 3);
  vec(tags->textupdir, dims->three, 3);
  // The name tags become arrays only when the user has set the names; otherwise they stay scalar
  // and no names are copied into them.
  if (a.axisflags & JIX_AXIS_F_AM_PM) vec(tags->am_pm, dims->am_pm, 2);
  if (a.axisflags & JIX_AXIS_F_DAYS_OF_WEEK) vec(tags->days_of_week, dims->days, 7);
  if (a.axisflags & JIX_AXIS_F_MONTHS) vec(tags->months, dims->months, 12);
  if (!style_is_scalar(a.gridstyle, false)) vec(tags->gridstyle, dims->grid, 2);
  if (!style_is_scalar(a.subgridstyle, true)) vec(tags->subgridstyle, dims->subgrid, 2);
  if (JIX_VPTR f = pointee_checked(a.array_tickformat)) vec(tags->tickformat, dims->tickformat, var_count(f));
  // Text made by the axis itself keeps a scalar tag however many objects there are. The copy in
  // JIX_igAxisGetProperty limits itself to one id under the same flag.
  if (JIX_VPTR t = pointee_checked(a.ticktext); t && !(a.calcflags & JIX_AXIS_CALC_OWN_TEXT))
    vec(tags->ticktext, dims->ticktext, var_count(t));
  if (JIX_VPTR u = pointee_checked(a.tickunits)) vec(tags->tickunits, dims->tickunits, var_count(u));
  // With tick values present, the tag is a DOUBLE vector of their count. Without them it is
  // retyped to LONG, because the value stored later is the integer -1.
  if (JIX_VPTR v = axis_pointee(a.tickvalues))
    vec(tags->tickvalues, dims->tickvalues, var_count(v));
  else
    tag_list[tags->tickvalues].type = type_code(JIX_TYP_LONG);
  JIX_igGraphicSetTagDims(axis, &dims->g, &tags->g, tag_list);
}

// Fills the requested keyword outputs and, when all is given, the same values in the structure.
// Values that need working out are computed once at the top so that both forms report the same
// thing. The structure must have been shaped by JIX_igAxisSetTagDims for the axis's present state.
void JIX_igAxisGetProperty(JIX_HEAPVAR *axis, AxisGetKw *kw, JIX_VPTR all, const AxisAllTags *tags, int action,
                           JIX_ERRSTATE *errstate) {
  // Works on a copy of the axis data. Strings and heap ids in it still refer to what the axis
  // owns, so they are duplicated or counted before being handed out.
  const JIX_GR_AXIS_DATA a = *axis_part(axis);
  // Reduces a flag bit to 0 or 1, since the bit's own value would otherwise leak into the result.
  auto flag = [&](JIX_LONG bit) -> JIX_LONG { return (a.axisflags & bit) ? 1 : 0; };
  double crange[2] = {a.outrange[0], a.outrange[1]};
  // An extended axis reports its range widened by 2.5 percent of the span at each end: {0, 10}
  // becomes {-0.25, 10.25}. A descending range widens too, because e is then negative: {10, 0}
  // becomes {10.25, -0.25}.
  if (a.axisflags & JIX_AXIS_F_EXTEND) {
    const double e = 0.025 * (a.outrange[1] - a.outrange[0]);
    crange[0] -= e;
    crange[1] += e;
  }
  float align[2], base[3], up[3];
  // The automatic values come first and the user's settings then overwrite them one by one, so the
  // caller gets the orientation in effect even when only some of the three were set.
  auto_orientation(a, align, base, up);
  if (a.axisflags & JIX_AXIS_F_TEXTALIGNMENTS) std::memcpy(align, a.textalignments, sizeof align);
  if (a.axisflags & JIX_AXIS_F_TEXTBASELINE) std::memcpy(base, a.textbaseline, sizeof base);
  if (a.axisflags & JIX_AXIS_F_TEXTUPDIR) std::memcpy(up, a.textupdir, sizeof up);
  // An interval that the axis worked out by itself is reported as 0, which tells it apart from one
  // the user chose.
  const double interval = (a.calcflags & JIX_AXIS_CALC_TICKINTERVAL) ? 0.0 : a.tickinterval;
  // A null from here on means the property has no value, and each output below picks its own
  // substitute.
  JIX_VPTR formats = axis_pointee(a.array_tickformat);
  JIX_VPTR units = axis_pointee(a.tickunits);
  JIX_VPTR values = axis_pointee(a.tickvalues);
  JIX_VPTR texts = axis_pointee(a.ticktext);
  JIX_VPTR frmtdata = axis_pointee(a.tickfrmtdata);

  // One row for each of the three name properties: where to store, what to store, how many, and
  // the flag that says whether the user set them.
  struct Names {
    JIX_VPTR out;
    const JIX_STRING *names;
    int n;
    JIX_LONG bit;
  };
  for (const Names &nm : {Names{kw->am_pm, a.am_pm, 2, JIX_AXIS_F_AM_PM},
                          Names{kw->days_of_week, a.days_of_week, 7, JIX_AXIS_F_DAYS_OF_WEEK},
                          Names{kw->months, a.months, 12, JIX_AXIS_F_MONTHS}}) {
    if (!nm.out) continue;
    if (a.axisflags & nm.bit)
      store_strings(nm.out, nm.names, nm.n);
    else
      store_empty_string(nm.out);
  }
  if (kw->antialias) store_long(kw->antialias, a.antialias);
  if (kw->direction) store_long(kw->direction, a.direction);
  if (kw->major) store_long(kw->major, a.major);
  if (kw->minor) store_long(kw->minor, a.minor);
  if (kw->tickdir) store_long(kw->tickdir, a.tickdir);
  if (kw->ticklayout) store_long(kw->ticklayout, a.ticklayout);
  if (kw->crange) store_vector(kw->crange, JIX_TYP_DOUBLE, crange, 2);
  if (kw->exact) store_long(kw->exact, flag(JIX_AXIS_F_EXACT));
  if (kw->extend) store_long(kw->extend, flag(JIX_AXIS_F_EXTEND));
  if (kw->log) store_long(kw->log, flag(JIX_AXIS_F_LOG));
  if (kw->notext) store_long(kw->notext, flag(JIX_AXIS_F_NOTEXT));
  if (kw->textpos) store_long(kw->textpos, flag(JIX_AXIS_F_TEXTPOS));
  if (kw->use_text_color) store_long(kw->use_text_color, flag(JIX_AXIS_F_USE_TEXT_COLOR));
  if (kw->gridstyle) store_style(kw->gridstyle, a.gridstyle, false);
  if (kw->subgridstyle) store_style(kw->subgridstyle, a.subgridstyle, true);
  if (kw->location) store_vector(kw->location, JIX_TYP_DOUBLE, a.location, 3);
  if (kw->range) store_vector(kw->range, JIX_TYP_DOUBLE, a.range, 2);
  // The const_casts satisfy the parameter type of JIX_StoreScalar; the pointers refer to the local
  // copies, not to the axis.
  if (kw->subticklen) JIX_StoreScalar(kw->subticklen, JIX_TYP_FLOAT, const_cast<float *>(&a.subticklen));
  if (kw->thick) JIX_StoreScalar(kw->thick, JIX_TYP_FLOAT, const_cast<float *>(&a.thick));
  if (kw->textalignments) store_vector(kw->textalignments, JIX_TYP_FLOAT, align, 2);
  if (kw->textbaseline) store_vector(kw->textbaseline, JIX_TYP_FLOAT, base, 3);
  if (kw->textupdir) store_vector(kw->textupdir, JIX_TYP_FLOAT, up, 3);
  if (kw->tickformat) {
    if (formats)
      JIX_VarCopy(formats, kw->tickformat);
    else
      store_empty_string(kw->tickformat);
  }
  if (kw->tickunits) {
    if (units)
      JIX_VarCopy(units, kw->tickunits);
    else
      store_empty_string(kw->tickunits);
  }
  // Holds arbitrary user data, so no substitute value could be told from real data; the output is
  // made undefined instead.
  if (kw->tickfrmtdata) {
    if (frmtdata)
      JIX_VarCopy(frmtdata, kw->tickfrmtdata);
    else
      JIX_Delvar(kw->tickfrmtdata);
  }
  if (kw->tickinterval) JIX_StoreScalar(kw->tickinterval, JIX_TYP_DOUBLE, const_cast<double *>(&interval));
  if (kw->ticklen) JIX_StoreScalar(kw->ticklen, JIX_TYP_DOUBLE, const_cast<double *>(&a.ticklen));
  // The keyword returns the whole text variable, including text the axis made itself, where the
  // ALL tag takes just the first object. With no text, the result is a null object reference.
  if (kw->ticktext) {
    if (texts) {
      JIX_VarCopy(texts, kw->ticktext);
    } else {
      JIX_HVID none = 0;
      JIX_StoreScalar(kw->ticktext, JIX_TYP_OBJREF, &none);
    }
  }
  // The scalar -1 reports that no tick values are set, the same value the ALL tag gets.
  if (kw->tickvalues) {
    if (values)
      JIX_VarCopy(values, kw->tickvalues);
    else
      store_long(kw->tickvalues, -1);
  }
  if (kw->title) {
    JIX_HVID t = a.title;
    JIX_StoreScalar(kw->title, JIX_TYP_OBJREF, &t);
    // The scalar store writes a bare heap id, so the caller's new reference is counted by hand. A
    // zero id refers to nothing and is skipped.
    if (t) JIX_HeapIncrRefCount(&t, 1);
  }

  // From here the values go straight into the structure's memory, so the type named in each access
  // must match the tag's type in kAllNames.
  if (all && tags) {
    if (a.axisflags & JIX_AXIS_F_AM_PM) all_strings(all, tags->am_pm, a.am_pm, 2);
    if (a.axisflags & JIX_AXIS_F_DAYS_OF_WEEK) all_strings(all, tags->days_of_week, a.days_of_week, 7);
    if (a.axisflags & JIX_AXIS_F_MONTHS) all_strings(all, tags->months, a.months, 12);
    *all_field<JIX_LONG>(all, tags->antialias) = a.antialias;
    *all_field<JIX_LONG>(all, tags->direction) = a.direction;
    *all_field<JIX_LONG>(all, tags->major) = a.major;
    *all_field<JIX_LONG>(all, tags->minor) = a.minor;
    *all_field<JIX_LONG>(all, tags->tickdir) = a.tickdir;
    *all_field<JIX_LONG>(all, tags->ticklayout) = a.ticklayout;
    std::memcpy(all_field<double>(all, tags->crange), crange, sizeof crange);
    *all_field<JIX_LONG>(all, tags->exact) = flag(JIX_AXIS_F_EXACT);
    *all_field<JIX_LONG>(all, tags->extend) = flag(JIX_AXIS_F_EXTEND);
    *all_field<JIX_LONG>(all, tags->log) = flag(JIX_AXIS_F_LOG);
    *all_field<JIX_LONG>(all, tags->notext) = flag(JIX_AXIS_F_NOTEXT);
    *all_field<JIX_LONG>(all, tags->textpos) = flag(JIX_AXIS_F_TEXTPOS);
    *all_field<JIX_LONG>(all, tags->use_text_color) = flag(JIX_AXIS_F_USE_TEXT_COLOR);
    // The second element exists only if the tag was given two elements, which happened under this
    // same style_is_scalar test; writing f[1] for a scalar style would run into the next tag.
    for (auto [index, word, sub] :
         {std::tuple{tags->gridstyle, a.gridstyle, false}, std::tuple{tags->subgridstyle, a.subgridstyle, true}}) {
      JIX_LONG *f = all_field<JIX_LONG>(all, index);
      if (style_is_scalar(word, sub)) {
        f[0] = word;
      } else {
        f[0] = static_cast<JIX_LONG>(static_cast<uint32_t>(word) >> 16);
        f[1] = word & 0xFFFF;
      }
    }
    std::memcpy(all_field<double>(all, tags->location), a.location, sizeof a.location);
    std::memcpy(all_field<double>(all, tags->range), a.range, sizeof a.range);
    *all_field<float>(all, tags->subticklen) = a.subticklen;
    *all_field<float>(all, tags->thick) = a.thick;
    std::memcpy(all_field<float>(all, tags->textalignments), align, sizeof align);
    std::memcpy(all_field<float>(all, tags->textbaseline), base, sizeof base);
    std::memcpy(all_field<float>(all, tags->textupdir), up, sizeof up);
    // The counts match the tag's extent because both come from var_count on the same variable.
    if (formats) all_strings(all, tags->tickformat, strings_of(formats), var_count(formats));
    if (units) all_strings(all, tags->tickunits, strings_of(units), var_count(units));
    *all_field<double>(all, tags->tickinterval) = interval;
    *all_field<double>(all, tags->ticklen) = a.ticklen;
    // Other types are left out, since the tag holds object ids.
    if (texts && texts->type == JIX_TYP_OBJREF) {
      // The axis's own text goes into a scalar tag: its first object.
      const JIX_MEMINT n = (a.calcflags & JIX_AXIS_CALC_OWN_TEXT) ? 1 : var_count(texts);
      // A scalar reference sits inside the variable itself, so its address is used as an array of
      // one.
      const JIX_HVID *ids = (texts->flags & JIX_VAR_ARRAY)
                                ? reinterpret_cast<const JIX_HVID *>(texts->value.arr->data)
                                : &texts->value.hvid;
      JIX_HVID *dst = all_field<JIX_HVID>(all, tags->ticktext);
      for (JIX_MEMINT i = 0; i < n; ++i) dst[i] = ids[i];
      // The ids were copied raw, so each of the n references now held by the structure must be
      // counted; otherwise freeing the structure would drop references that belong to the axis.
      JIX_HeapIncrRefCount(dst, n);
    }
    // arr_len is a length in bytes, so it goes to memcpy unscaled: three values copy 24 bytes into
    // a tag of three doubles. The -1 branch below may write a LONG because the tag was retyped
    // when there were no values.
    if (values && values->type == JIX_TYP_DOUBLE) {
      if (values->flags & JIX_VAR_ARRAY)
        std::memcpy(all_field<double>(all, tags->tickvalues), values->value.arr->data,
                    static_cast<size_t>(values->value.arr->arr_len));
      else
        *all_field<double>(all, tags->tickvalues) = values->value.d;
    } else if (!values) {
      *all_field<JIX_LONG>(all, tags->tickvalues) = -1;
    }
    if (a.title) {
      *all_field<JIX_HVID>(all, tags->title) = a.title;
      // The structure holds its own reference to the title, counted separately from the one given
      // to the TITLE keyword, as a call may ask for both.
      JIX_HVID t = a.title;
      JIX_HeapIncrRefCount(&t, 1);
    }
  }
  // The graphic's properties are filled by the base routine from its part of the same records,
  // with its tag positions passed only when there is a structure.
  JIX_igGraphicGetProperty(axis, &kw->g, all, tags ? &tags->g : nullptr, action, errstate);
}

}  // extern "C"
