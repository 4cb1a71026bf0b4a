// JIXgrText: INIT, SETPROPERTY, GETPROPERTY, CLEANUP, the restore step, the
// shared default font and the plain routines through which other atoms make
// and edit label texts.
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/text/gtext.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "export/jix_ftglyph.h"
#include "ograph/atoms/text/gtext_font.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/heap/heap.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"
#include "ograph/scene/struct_access.hpp"

namespace jix {
namespace {

constexpr int kSetMask = kItMaskInit | kItMaskSet;
// 2 to the power 31, or 2147483648. Counts at or above it are refused, so an accepted count fits a
// signed 32-bit integer.
constexpr JIX_MEMINT kMax32 = JIX_MEMINT(1) << 31;

// The shared default text font and the number of texts pointing at it.
JIX_HVID g_default_font = 0;
// Counts texts, not calls: gr_text_font raises it only when a text's font field changes to the
// shared font, and gr_text_release_font lowers it. The font is destroyed when it reaches 0.
JIX_MEMINT g_default_font_uses = 0;

using SetKw = GrTextSetKw;
using GetKw = GrTextGetKw;

// Describes an array keyword: where its values go, the smallest and largest element count, and the
// field receiving the actual count. BASELINE and UPDIR take 2 or 3 values, CHAR_DIMENSIONS exactly
// 2.
#define ARR(field, lo, n) \
  const JIX_KW_ARR_DESC k_##field = {JIX_KW_OFFSET(SetKw, field), lo, n, JIX_KW_OFFSET(SetKw, field##_n)}
ARR(baseline, 2, 3);
ARR(char_dimensions, 2, 2);
ARR(updir, 2, 3);
#undef ARR

const std::vector<JIX_KW_ITEM> &set_table() {
#define E(k, t, field) \
  { k, t, kSetMask, 0, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
// Hands over the caller's variable unconverted, because SETPROPERTY has to tell arrays, scalars,
// objects and undefined values apart itself.
#define V(k, field) \
  { k, 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
// Array entries have no _given flag; a nonzero element count in the _n field shows that the
// keyword was passed.
#define A(k, t, desc) \
  { k, t, kSetMask, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&desc) }
  // Built once on first use and kept for the program's life, so the pointer from
  // gr_text_set_table() stays valid.
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      gr_graphic_set_entries(),
      {E("ALIGNMENT", JIX_TYP_FLOAT, alignment), A("BASELINE", JIX_TYP_FLOAT, k_baseline),
       A("CHAR_DIMENSIONS", JIX_TYP_DOUBLE, k_char_dimensions), E("DRAW_CURSOR", JIX_TYP_LONG, draw_cursor),
       E("ENABLE_FORMATTING", JIX_TYP_LONG, enable_formatting), E("FILL_BACKGROUND", JIX_TYP_LONG, fill_background),
       V("FILL_COLOR", fill_color), V("FONT", font_var), E("KERNING", JIX_TYP_LONG, kerning),
       V("LOCATIONS", locations), E("ONGLASS", JIX_TYP_LONG, onglass),
       E("RECOMPUTE_DIMENSIONS", JIX_TYP_LONG, recompute_dimensions),
       E("RENDER_METHOD", JIX_TYP_LONG, render_method), E("SELECTION_LENGTH", JIX_TYP_LONG, selection_length),
       E("SELECTION_START", JIX_TYP_LONG, selection_start), V("STRINGS", strings),
       A("UPDIR", JIX_TYP_FLOAT, k_updir), E("VERTICAL_ALIGNMENT", JIX_TYP_FLOAT, vertical_alignment)});
#undef A
#undef V
#undef E
  return t;
}

const std::vector<JIX_KW_ITEM> &get_table() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(gr_graphic_get_entries(),
                       {O("ALIGNMENT", alignment), O("BASELINE", baseline), O("CHAR_DIMENSIONS", char_dimensions),
                        O("DRAW_CURSOR", draw_cursor), O("ENABLE_FORMATTING", enable_formatting),
                        O("FILL_BACKGROUND", fill_background), O("FILL_COLOR", fill_color), O("FONT", font),
                        O("KERNING", kerning), O("LOCATIONS", locations), O("ONGLASS", onglass),
                        O("RECOMPUTE_DIMENSIONS", recompute_dimensions), O("RENDER_METHOD", render_method),
                        O("SELECTION_LENGTH", selection_length), O("SELECTION_START", selection_start),
                        O("STRINGS", strings), O("UPDIR", updir), O("VERTICAL_ALIGNMENT", vertical_alignment)});
#undef O
  return t;
}

// The 36 tags of the ALL structure, in their order.
enum AllTag {
  // These values index both the names array in gr_text_getproperty and the finished structure. The
  // two lists must stay in the same order: kBaseline is 2 and names[2] is BASELINE.
  kAlign,
  kAlpha,
  kBaseline,
  kCharDims,
  kClip,
  kColor,
  kCompVersion,
  kDtd,
  kDtf,
  kDwd,
  kDrawCursor,
  kFormat,
  kFillBg,
  kFillColor,
  kFont,
  kHide,
  kKerning,
  kLocations,
  kName,
  kOnGlass,
  kPalette,
  kParent,
  kRecompute,
  kRender,
  kSelLength,
  kSelStart,
  kShader,
  kStrings,
  kUpdir,
  kVAlign,
  kXConv,
  kXRange,
  kYConv,
  kYRange,
  kZConv,
  kZRange,
  kAllCount
};
// Catches a tag added to or dropped from the enum alone; it does not check the order.
static_assert(kAllCount == 36);
// Tells each getter where its value lies in ALL. The nested braces hold the indices of the tags
// that the base graphic fills, and the rest follow the member order of GrTextAllTags.
constexpr GrTextAllTags kAllTags{{{kCompVersion, kName, kHide, kParent, kAlpha, kClip, kColor, kDtd, kDtf, kDwd,
                                   kPalette, kShader, kXConv, kXRange, kYConv, kYRange, kZConv, kZRange}},
                                 kAlign,
                                 kBaseline,
                                 kCharDims,
                                 kDrawCursor,
                                 kFormat,
                                 kFillBg,
                                 kFillColor,
                                 kFont,
                                 kKerning,
                                 kLocations,
                                 kOnGlass,
                                 kRecompute,
                                 kRender,
                                 kSelLength,
                                 kSelStart,
                                 kStrings,
                                 kUpdir,
                                 kVAlign};

// The routines below hold ids rather than pointers across calls that can run other code, and come
// back here for a fresh pointer. Null means the variable is gone.
JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

void delete_var(JIX_HVID id) {
  if (live(id)) JIX_HeapVarDelete(id, nullptr, 0);
}

// A new private pointer heap variable holding a copy of value converted to
// type (0 keeps the type), or 0 when it could not be made (reported into
// errors).
JIX_HVID private_copy(JIX_VPTR value, int type, ItErrors &errors) {
  // conv differs from value only when a conversion made a temporary. The new variable may then
  // take over the temporary's data, whereas the caller's own value is copied and stays intact.
  JIX_VPTR conv = value;
  JIX_HEAPVAR *hv = nullptr;
  try {
    if (type && value->type != type) conv = JIX_VarTypeConvert(value, type);
    const bool temp = conv != value;
    hv =
        JIX_HeapVarNew(JIX_TYP_PTR, conv, JIX_HEAPVAR_NEW_NOAUTO | (temp ? JIX_HEAPVAR_NEW_STEAL : 0), MSG_SUPPRESS);
    if (temp) JIX_Deltmp(conv);
  } catch (...) {
    if (conv != value) JIX_Deltmp(conv);
    hv = nullptr;
  }
  if (!hv) errors.record(JIX_M_NOMEMINT64, JIX_VarName(value));
  return hv ? hv->hvid : 0;
}

// Location counts of a locations value: count, values per location.
void location_shape(const JIX_VARIABLE *v, JIX_MEMINT &count, int &per) {
  // A scalar holds no location. A plain vector is one location of dim[0] values, and a 3 by 5
  // array gives per 3 and count 5.
  if (!(v->flags & JIX_VAR_ARRAY)) {
    count = 0;
    per = 3;
    return;
  }
  const JIX_ARRAY *a = v->value.arr;
  per = static_cast<int>(a->dim[0]);
  count = a->n_dim == 1 ? 1 : a->dim[1];
}

void register_descriptors(JIX_HEAPVAR *obj) {
  // Creating a descriptor works on the object itself, so each pass finds it again from its id and
  // the loop ends quietly once it is gone.
  const JIX_HVID id = obj->hvid;
  struct Row {
    const char *identifier, *name;
    int type, hide, sensitive, advanced;
    const char *description, *enumlist;
    double lo, hi, step;
  };
  // The last three numbers of a row are its lower limit, upper limit and step. The two alignments
  // run from 0 to 1 in steps of 0.05, and rows without a range leave them at 0.
  static const Row rows[] = {
      {"ALIGNMENT", "Horizontal alignment", 3, 0, 1, 0, "Horizontal alignment", nullptr, 0, 1.0, 0.05},
      {"VERTICAL_ALIGNMENT", "Vertical alignment", 3, 0, 1, 1, "Vertical alignment", nullptr, 0, 1.0, 0.05},
      {"RENDER_METHOD", "Render method", 9, 0, 1, 1, "Render method", "Texture,Triangles", 0, 0, 0},
      {"FILL_BACKGROUND", "Fill background", 1, 0, 1, 1, "Text background opaque  ", nullptr, 0, 0, 0},
      {"FILL_COLOR", "Fill color", 5, 0, 1, 1, "Text background color  ", nullptr, 0, 0, 0},
      {"KERNING", "Kerning", 1, 0, 1, 1, "Kerning", nullptr, 0, 0, 0},
      {"ENABLE_FORMATTING", "Enable format", 1, 0, 1, 1, "Enable formatting", nullptr, 0, 0, 0},
      {"ONGLASS", "On glass", 1, 0, 1, 1, "On Glass", nullptr, 0, 0, 0},
      {"RECOMPUTE_DIMENSIONS", "Recompute dimensions", 9, 0, 1, 1, "Recompute character dimensions",
       "Never,Previous,Always", 0, 0, 0},
      {"STRINGS", "Text strings", 0, 1, 0, 1, "Text strings", nullptr, 0, 0, 0},
      {"LOCATIONS", "Text locations", 0, 1, 0, 1, "Text locations", nullptr, 0, 0, 0},
      {"BASELINE", "Baseline direction", 0, 1, 0, 1, "Baseline direction", nullptr, 0, 0, 0},
      {"UPDIR", "Up direction", 0, 1, 0, 1, "Up direction", nullptr, 0, 0, 0},
  };
  for (const Row &r : rows) {
    JIX_HEAPVAR *self = live(id);
    if (!self) return;
    JIX_itCreatePropertyDescriptor(self, r.identifier, r.name, r.type, r.hide, r.sensitive, r.advanced,
                                   r.description, r.enumlist, r.lo, r.hi, r.step);
  }
}

// X/Y/ZRANGE from the locations.
void set_range_from_locations(JIX_HEAPVAR *obj) {
  // Takes the smallest and largest value of each coordinate. The first location seeds both limits,
  // so negative coordinates do not get mixed with the initial zeros. For two-value locations Z
  // stays 0 to 0: (1,5) and (4,2) give X 1 to 4, Y 2 to 5, Z 0 to 0.
  const GrTextView *t = gr_text_part(obj);
  JIX_HEAPVAR *loc = live(t->locations);
  if (!loc || !(loc->var.flags & JIX_VAR_ARRAY)) return;
  JIX_MEMINT count = 0;
  int per = 3;
  location_shape(&loc->var, count, per);
  const auto *d = reinterpret_cast<const double *>(loc->var.value.arr->data);
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (JIX_MEMINT i = 0; i < count; ++i)
    for (int k = 0; k < per && k < 3; ++k) {
      const double v = d[i * per + k];
      if (i == 0 || v < lo[k]) lo[k] = v;
      if (i == 0 || v > hi[k]) hi[k] = v;
    }
  igGraphicSetXYZRange(obj, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
}

// The text is also dirty when a string or location changed outside
// SETPROPERTY.
void set_dirty(JIX_HEAPVAR *obj) { JIX_igGraphicSetDirty(obj, 1); }

// As ItErrors::record, for messages of three arguments.
void record3(ItErrors &errors, int code, const char *a, const char *b, const char *c) {
  // The error state holds one error. An earlier one is issued as information before it is
  // overwritten, so the last error is the one finally raised.
  if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
  JIX_MessageSyscode2(code, 0, 0, MSG_SUPPRESS, errors.es, a, b, c);
  errors.any = true;
}

// Returns whether the value changed, so that setting a property to what it already is does not
// make the text dirty. A NaN compares unequal to itself and counts as a change each time.
bool set_float(float &field, float value) {
  if (field == value) return false;
  field = value;
  return true;
}

// Values beyond n are set to 0 rather than kept, so a two-value direction lies in the XY plane:
// {0, 1} over {1, 0, 1} stores {0, 1, 0}.
bool set_vec3(float field[3], const float value[3], JIX_MEMINT n) {
  bool changed = false;
  for (int k = 0; k < 3; ++k) {
    const float v = k < n ? value[k] : 0.0f;
    if (field[k] != v) {
      field[k] = v;
      changed = true;
    }
  }
  return changed;
}

// Any nonzero on sets the bit. The result tells whether the flags really changed.
bool set_bit(JIX_LONG &flags, JIX_LONG bit, JIX_LONG on) {
  const JIX_LONG before = flags;
  if (on)
    flags |= bit;
  else
    flags &= ~bit;
  return flags != before;
}

}  // namespace

// Returns a pointer into the instance data, found by tag name so that subclasses work. It must be
// fetched again after a call that may delete or move the object, which is why the routines below
// keep the id.
GrTextView *gr_text_part(JIX_HEAPVAR *obj) {
  const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRTEXT_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrTextView *>(obj->var.value.s.arr->data + off);
}

bool gr_is_text(JIX_HEAPVAR *obj) { return gr_has_class(obj, kPredef_JIXGRTEXT); }

const JIX_KW_ITEM *gr_text_set_table() { return set_table().data(); }
const JIX_KW_ITEM *gr_text_get_table() { return get_table().data(); }

void gr_text_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = TextMethods::self(argv[0]);
  JIX_VPTR all = nullptr;
  AtomAllList tags;
  // Each list starts with its number of dimensions, followed by the sizes. The tags only point to
  // these arrays, so they have to live until tags.make() has built the structure.
  JIX_MEMINT three[2] = {1, 3}, two[2] = {1, 2}, fill_dims[2] = {1, 0}, loc_dims[3] = {0, 0, 0},
             str_dims[2] = {1, 0};
  if (kw.g.gr.it.all) {
    // FILL_COLOR, LOCATIONS and STRINGS start out as scalar longs, the type that holds the -1
    // reported when the property is unset. They are retyped below when a value exists.
    static const AtomAllTag names[kAllCount] = {{"ALIGNMENT", JIX_TYP_FLOAT},
                                                {"ALPHA_CHANNEL", JIX_TYP_FLOAT},
                                                {"BASELINE", JIX_TYP_FLOAT},
                                                {"CHAR_DIMENSIONS", JIX_TYP_DOUBLE},
                                                {"CLIP_PLANES", JIX_TYP_DOUBLE},
                                                {"COLOR", JIX_TYP_BYTE},
                                                {"COMPONENT_VERSION", JIX_TYP_INT},
                                                {"DEPTH_TEST_DISABLE", JIX_TYP_LONG},
                                                {"DEPTH_TEST_FUNCTION", JIX_TYP_LONG},
                                                {"DEPTH_WRITE_DISABLE", JIX_TYP_LONG},
                                                {"DRAW_CURSOR", JIX_TYP_LONG},
                                                {"ENABLE_FORMATTING", JIX_TYP_LONG},
                                                {"FILL_BACKGROUND", JIX_TYP_LONG},
                                                {"FILL_COLOR", JIX_TYP_LONG},
                                                {"FONT", JIX_TYP_OBJREF},
                                                {"HIDE", JIX_TYP_LONG},
                                                {"KERNING", JIX_TYP_LONG},
                                                {"LOCATIONS", JIX_TYP_LONG},
                                                {"NAME", JIX_TYP_STRING},
                                                {"ONGLASS", JIX_TYP_LONG},
                                                {"PALETTE", JIX_TYP_OBJREF},
                                                {"PARENT", JIX_TYP_OBJREF},
                                                {"RECOMPUTE_DIMENSIONS", JIX_TYP_LONG},
                                                {"RENDER_METHOD", JIX_TYP_LONG},
                                                {"SELECTION_LENGTH", JIX_TYP_LONG},
                                                {"SELECTION_START", JIX_TYP_LONG},
                                                {"SHADER", JIX_TYP_OBJREF},
                                                {"STRINGS", JIX_TYP_LONG},
                                                {"UPDIR", JIX_TYP_FLOAT},
                                                {"VERTICAL_ALIGNMENT", JIX_TYP_FLOAT},
                                                {"XCOORD_CONV", JIX_TYP_DOUBLE},
                                                {"XRANGE", JIX_TYP_DOUBLE},
                                                {"YCOORD_CONV", JIX_TYP_DOUBLE},
                                                {"YRANGE", JIX_TYP_DOUBLE},
                                                {"ZCOORD_CONV", JIX_TYP_DOUBLE},
                                                {"ZRANGE", JIX_TYP_DOUBLE}};
    tags = AtomAllList(names);
    // JIX_igTextSetAllTagDims: the shapes of the variable tags.
    tags[kBaseline].dims = three;
    tags[kUpdir].dims = three;
    tags[kCharDims].dims = two;
    const GrTextView *t = gr_text_part(self);
    if (JIX_HEAPVAR *c = live(t->fill_color)) {
      // The tag gets as many bytes as the stored colour has elements.
      fill_dims[1] = var_count(&c->var);
      tags[kFillColor].type = type_code(JIX_TYP_BYTE);
      tags[kFillColor].dims = fill_dims;
    }
    if (JIX_HEAPVAR *l = live(t->locations); l && (l->var.flags & JIX_VAR_ARRAY)) {
      const JIX_ARRAY *a = l->var.value.arr;
      // Copies the shape of the stored locations: a 3 by 4 array gives {2, 3, 4}, a single
      // location of three values gives {1, 3}.
      loc_dims[0] = a->n_dim;
      for (int k = 0; k < a->n_dim && k < 2; ++k) loc_dims[k + 1] = a->dim[k];
      tags[kLocations].type = type_code(JIX_TYP_DOUBLE);
      tags[kLocations].dims = loc_dims;
    }
    if (JIX_HEAPVAR *s = live(t->strings)) {
      tags[kStrings].type = type_code(JIX_TYP_STRING);
      // A scalar string keeps the tag scalar, so only an array gets dimensions.
      if (s->var.flags & JIX_VAR_ARRAY) {
        str_dims[1] = s->var.value.arr->n_elts;
        tags[kStrings].dims = str_dims;
      }
    }
    GrGraphicTagDims dims{};
    // The base graphic adds the shapes of its own tags, found through the index map. This has to
    // come before make(), which fixes the layout.
    JIX_igGraphicSetTagDims(self, &dims, &kAllTags.g, tags.data());
    all = tags.make();
  }
  atom_get_all(all, kw.g.gr.it.all, [&, record = &kw] {
    // One routine fills both the separate outputs and ALL. Without ALL the tag map is passed as
    // null and only the keyword outputs are stored.
    JIX_igTextGetProperty(self, record, all, all ? &kAllTags : nullptr, MSG_LONGJMP, nullptr);
  });
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igTextSessionReset(void) {
  // Only the bookkeeping is dropped; the font itself is not destroyed here. The next gr_text_font
  // call then makes a new shared font.
  g_default_font = 0;
  g_default_font_uses = 0;
}

void JIX_igTextRegisterReset(void) {
  if (JIX_STRUCT_DEF *sdef = JIX_StructDefJIXGRTEXT())
    JIX_ObjSetSessionResetFunc(sdef, [](JIX_HEAPVAR *) { JIX_igTextSessionReset(); });
}

// The instance is not initialised: JIX_igTextInit has to run before its fields can be used. Null
// comes back when the class cannot be defined.
JIX_HEAPVAR *JIX_igTextNew(void) {
  JIX_STRUCT_DEF *sdef = JIX_ObjRuntimeDefine(ident_predef(kPredef_JIXGRTEXT));
  if (!sdef) return nullptr;
  JIX_VPTR tmp = nullptr;
  JIX_MakeTempStructVector(sdef, 1, &tmp, 1);
  return heap_hold_temp(JIX_TYP_OBJREF, tmp);
}

int JIX_igTextInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, GrTextSetKw *kw, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  // The cleanup reports its own trouble as information, so the error kept in es is the one raised.
  // The object is looked up first because it may already be gone.
  auto fail = [&]() -> int {
    if (JIX_HEAPVAR *self = live(id)) JIX_igTextCleanup(self, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  };
  // If the base part fails, the text part has not been set up yet, so the error is raised without
  // running the text cleanup.
  if (!JIX_igGraphicInit(obj, argc, argv, &kw->g, MSG_SUPPRESS, es)) {
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  JIX_HEAPVAR *self = live(id);
  if (!self) return 0;
  // After the reset to zeros the text runs along X with Y up, and character dimensions are
  // automatic. No strings, locations or font exist yet, so a cleanup from here on finds only zero
  // ids.
  GrTextView *t = gr_text_part(self);
  *t = GrTextView{};
  t->version = kTextVersion;
  t->textflags = kTextAutoDims;
  t->baseline[0] = 1.0f;
  t->updir[1] = 1.0f;
  if (argc > 1 && argv[1]) {
    JIX_VPTR s = argv[1];
    if (s->type != JIX_TYP_STRING) {
      JIX_MessageSyscode2(JIX_M_REQSTR, 0, 0, MSG_SUPPRESS, es, JIX_VarName(s));
      return fail();
    }
    // Strings must be a scalar or a one-dimensional array, since each element is paired with one
    // location.
    if ((s->flags & JIX_VAR_ARRAY) && s->value.arr->n_dim != 1) {
      JIX_MessageSyscode2(JIX_M_GR2_IMAGEARRDIM, 0, 0, MSG_SUPPRESS, es, "1");
      return fail();
    }
    if ((s->flags & JIX_VAR_ARRAY) && s->value.arr->n_elts >= kMax32) {
      JIX_MessageSyscode2(JIX_M_NOMEMINT64, 0, 0, MSG_SUPPRESS, es, JIX_VarName(s));
      return fail();
    }
    ItErrors errors{es};
    // Type 0 keeps the string type. The text owns this copy, so later changes to the caller's
    // variable do not reach it.
    const JIX_HVID copy = private_copy(s, 0, errors);
    if (!copy) return fail();
    if (!(self = live(id))) return 0;
    gr_text_part(self)->strings = copy;
  }
  JIX_igGraphicSetRangeValid(self, 1);
  if (kw->g.gr.it.register_given && kw->g.gr.it.register_properties) {
    // Registration can raise past this function, so the half-built text is cleaned up before the
    // exception goes on.
    try {
      register_descriptors(self);
    } catch (...) {
      if (JIX_HEAPVAR *h = live(id)) JIX_igTextCleanup(h, MSG_INFO, nullptr);
      throw;
    }
  }
  if (!(self = live(id))) return 0;
  int error = 0;
  // With init set the text counts as dirty from the start and the base keywords are not applied
  // again, JIX_igGraphicInit having received them already. Errors come back through error, so that
  // fail() can clean up first.
  JIX_igTextSetProperty(self, kw, 1, 0, &error, MSG_SUPPRESS, es);
  if (error) return fail();
  if (!(self = live(id))) return 0;
  // Looks at the stored field, not at the keyword, because SETPROPERTY creates zero locations when
  // only strings were given.
  if (gr_text_part(self)->locations) set_range_from_locations(self);
  return 1;
}

// Keywords are applied in a fixed order, and some steps rely on it: LOCATIONS is checked against
// the present strings, STRINGS may then drop the locations, and the default locations come after
// both. An invalid value is recorded and the later steps still run.
void JIX_igTextSetProperty(JIX_HEAPVAR *obj, GrTextSetKw *kw, int init, int, int *error_flag, int action,
                           JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  bool dirty = init != 0;
  GrTextView *t = gr_text_part(obj);
  // Renews obj and t from the id. It follows each step that makes or deletes heap variables, and a
  // false result means the text no longer exists, so the call ends.
  auto refresh = [&]() -> bool {
    obj = live(id);
    if (!obj) return false;
    t = gr_text_part(obj);
    return true;
  };
  // 1.
  if (kw->alignment_given) dirty |= set_float(t->alignment, kw->alignment);
  // 2. The new colour is made before the old one goes.
  if (kw->fill_color_given && kw->fill_color && kw->fill_color->type != JIX_TYP_UNDEF) {
    JIX_VPTR v = kw->fill_color;
    if (v->flags & JIX_VAR_ARRAY) {
      JIX_ERRSTATE ces{};
      const JIX_HVID colour = JIX_igMakeSingleColorPtr(v, 0, MSG_SUPPRESS, &ces);
      if (!refresh()) return;
      if (colour) {
        const JIX_HVID old = t->fill_color;
        // The field already names the new colour when the old variable is deleted, so it does not
        // point to a deleted one.
        t->fill_color = colour;
        delete_var(old);
        refresh();
      } else {
        if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
        *errors.es = ces;
        errors.any = true;
      }
    } else {
      // Among scalars only -1 has an effect: it removes the colour. Any other convertible scalar
      // leaves the present colour in place, and a failed conversion is recorded as an error.
      JIX_LONG value = 0;
      JIX_ERRSTATE ces{};
      JIX_VPTR c = JIX_VarTypeConvertErrstate(v, JIX_TYP_LONG, MSG_SUPPRESS, &ces);
      if (c) {
        value = c->value.l;
        if (c != v) JIX_Deltmp(c);
      }
      if (!c) {
        if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
        *errors.es = ces;
        errors.any = true;
      } else if (value == -1 && t->fill_color) {
        const JIX_HVID old = t->fill_color;
        t->fill_color = 0;
        delete_var(old);
        refresh();
      }
    }
    dirty = true;
  }
  // 3, 4, 5, 6.
  if (kw->fill_background_given) dirty |= set_bit(t->textflags, kTextFillBackground, kw->fill_background);
  if (kw->baseline_n) dirty |= set_vec3(t->baseline, kw->baseline, kw->baseline_n);
  if (kw->char_dimensions_n == 2) {
    t->char_dimensions[0] = kw->char_dimensions[0];
    t->char_dimensions[1] = kw->char_dimensions[1];
    // Automatic sizing stays on unless both values are positive: {8, 12} turns it off, {0, 12}
    // turns it on again. The values are stored either way.
    set_bit(t->textflags, kTextAutoDims, !(kw->char_dimensions[0] > 0 && kw->char_dimensions[1] > 0));
  }
  if (kw->onglass_given) dirty |= set_bit(t->textflags, kTextOnGlass, kw->onglass);
  // 7.
  if (kw->font_var_given && kw->font_var && kw->font_var->type != JIX_TYP_UNDEF) {
    JIX_VPTR f = kw->font_var;
    if (f->type == JIX_TYP_OBJREF && !(f->flags & JIX_VAR_STRUCT)) {
      // An object array supplies its first element, and an empty one gives 0, the null object.
      kw->font = (f->flags & JIX_VAR_ARRAY)
                     ? (f->value.arr->n_elts ? reinterpret_cast<JIX_HVID *>(f->value.arr->data)[0] : 0)
                     : f->value.hvid;
      kw->font_given = 1;
    } else {
      errors.record(JIX_M_NOTCLASS, "FONT", "JIXgrFont");
    }
  }
  // JIX_igTextGetFont callers aside, code that fills the record directly sets font and font_given,
  // so this step serves both routes. Passing the font already in use does nothing and leaves its
  // reference count alone.
  if (kw->font_given && kw->font != t->font) {
    JIX_HEAPVAR *font = live(kw->font);
    if (!font || !(font->flags & JIX_HV_OBJ)) {
      errors.record(JIX_M_OBJREF_BAD, JIX_HeapVarName(kw->font, 0, 1));
    } else if (!gr_has_class(font, kPredef_JIXGRFONT)) {
      errors.record(JIX_M_NOTCLASS, "FONT", "JIXgrFont");
    } else {
      // The old font is given up first, because the release sets the font field to 0 and clears
      // the shared flag. The new font then gets one reference, which a later release returns.
      gr_text_release_font(obj);
      if (!refresh()) return;
      t->font = kw->font;
      JIX_HVID f = kw->font;
      JIX_HeapIncrRefCount(&f, 1);
      dirty = true;
    }
  }
  // 8, 9.
  if (kw->enable_formatting_given) dirty |= set_bit(t->textflags, kTextFormatting, kw->enable_formatting);
  if (kw->kerning_given) dirty |= set_bit(t->textflags, kTextKerning, kw->kerning);
  // 10.
  if (kw->locations_given && kw->locations && (kw->locations->flags & JIX_VAR_ARRAY)) {
    JIX_VPTR v = kw->locations;
    const JIX_ARRAY *a = v->value.arr;
    const char *name = JIX_VarName(v);
    bool ok = true;
    JIX_MEMINT count = 0;
    // A vector is one location and must have 2 or 3 values. In a two-dimensional array the first
    // dimension is the size of a location and the second their number, so 3 by 5 means five
    // locations.
    if (a->n_dim == 1) {
      if (a->n_elts != 2 && a->n_elts != 3) {
        record3(errors, JIX_M_GR2_BAD2DIMS, name, "2 or 3", "N");
        ok = false;
      }
      count = 1;
    } else if (a->n_dim == 2) {
      if (a->dim[0] != 2 && a->dim[0] != 3) {
        record3(errors, JIX_M_GR2_BAD2DIMS, name, "2 or 3", "N");
        ok = false;
      } else if (a->n_elts >= kMax32) {
        errors.record(JIX_M_NOMEMINT64, "LOCATIONS");
        ok = false;
      }
      count = a->dim[1];
    } else {
      errors.record(JIX_M_ARRAY_ONLY1OR2DIM, name);
      ok = false;
    }
    // When strings come in the same call the check is left to the STRINGS step, which compares
    // against the new strings. Otherwise the counts must agree: a 3 by 2 array for three strings
    // is an error and the old locations stay.
    if (ok && !(kw->strings_given && kw->strings)) {
      if (count != JIX_igTextGetStringCount(obj)) {
        errors.record(JIX_M_COUNT_MISMATCH, "LOCATIONS", "STRINGS");
        ok = false;
      }
    }
    if (ok) {
      // Stored as doubles whatever the input type, since the range code and JIX_igTextGetLocations
      // read the data as double.
      const JIX_HVID fresh = private_copy(v, JIX_TYP_DOUBLE, errors);
      if (!refresh()) return;
      if (fresh) {
        const JIX_HVID old = t->locations;
        t->locations = fresh;
        delete_var(old);
        refresh();
        dirty = true;
      }
    }
  }
  // 11.
  if (kw->recompute_dimensions_given) {
    // Mode 0 clears only the main bit. The second bit may stay set, and GETPROPERTY ignores it
    // while the main bit is clear.
    switch (kw->recompute_dimensions) {
      case 0: t->textflags &= ~kTextRecompute; break;
      case 1: t->textflags = (t->textflags | kTextRecompute) & ~kTextRecomputeCtm; break;
      case 2: t->textflags |= kTextRecompute | kTextRecomputeCtm; break;
      default: errors.record(JIX_M_KEYWORD_BADVAL, "RECOMPUTE_DIMENSIONS");
    }
  }
  // 12.
  if (kw->strings_given && kw->strings && kw->strings->type != JIX_TYP_UNDEF) {
    JIX_VPTR v = kw->strings;
    const bool is_array = (v->flags & JIX_VAR_ARRAY) != 0;
    if (v->type == JIX_TYP_STRING && !(v->flags & JIX_VAR_STRUCT)) {
      if (is_array && v->value.arr->n_dim != 1) {
        errors.record(JIX_M_GR2_IMAGEARRDIM, "1");
      } else if (is_array && v->value.arr->n_elts >= kMax32) {
        errors.record(JIX_M_NOMEMINT64, JIX_VarName(v));
      } else {
        const JIX_HVID fresh = private_copy(v, 0, errors);
        if (!refresh()) return;
        if (fresh) {
          const JIX_HVID old = t->strings;
          t->strings = fresh;
          delete_var(old);
          refresh();
          // Locations that no longer match the new strings are dropped rather than reported. With
          // three locations and four new strings the field becomes 0, and the next step makes four
          // zero locations.
          if (JIX_HEAPVAR *loc = live(t->locations)) {
            JIX_MEMINT count = 0;
            int per = 3;
            location_shape(&loc->var, count, per);
            if (count != var_count(&live(fresh)->var)) {
              const JIX_HVID gone = t->locations;
              t->locations = 0;
              delete_var(gone);
              refresh();
            }
          }
          dirty = true;
        }
      }
    } else if (is_array || (v->flags & JIX_VAR_STRUCT)) {
      errors.record(JIX_M_REQSTR, JIX_VarName(v));
    } else if (t->strings) {
      // A non-string scalar removes the strings. The device caches built
      // for them must go too, so the removal marks the text dirty.
      const JIX_HVID old = t->strings;
      t->strings = 0;
      delete_var(old);
      refresh();
      dirty = true;
    }
  }
  // 13.
  if (t->strings && !t->locations) {
    const JIX_MEMINT n = JIX_igTextGetStringCount(obj);
    JIX_VPTR tmp = nullptr;
    if (n == 1 && !(live(t->strings)->var.flags & JIX_VAR_ARRAY)) {
      JIX_MakeTempVector(JIX_TYP_DOUBLE, 3, JIX_ARR_FILL_ZERO, &tmp);
    } else {
      JIX_MEMINT dims[2] = {3, n};
      JIX_MakeTempArray(JIX_TYP_DOUBLE, 2, dims, JIX_ARR_FILL_ZERO, &tmp);
    }
    JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, tmp, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_SUPPRESS);
    JIX_Deltmp(tmp);
    if (!refresh()) return;
    // If the variable could not be made, the field stays 0 and the text has strings but no
    // locations.
    if (hv) t->locations = hv->hvid;
  }
  // 14 to 19.
  if (kw->updir_n) dirty |= set_vec3(t->updir, kw->updir, kw->updir_n);
  if (kw->render_method_given) {
    if (kw->render_method == 0 || kw->render_method == 1) {
      t->render_mode = kw->render_method;
      dirty = true;
    } else {
      errors.record(JIX_M_KEYWORD_BADVAL, "RENDER_METHOD");
    }
  }
  if (kw->selection_length_given) {
    t->selection_length = kw->selection_length;
    dirty = true;
  }
  if (kw->selection_start_given) {
    t->selection_start = kw->selection_start;
    dirty = true;
  }
  if (kw->draw_cursor_given) {
    t->draw_cursor = kw->draw_cursor ? 1 : 0;
    dirty = true;
  }
  if (kw->vertical_alignment_given) dirty |= set_float(t->vertical_alignment, kw->vertical_alignment);
  // 20, 21.
  if (dirty) JIX_igGraphicSetDirty(obj, 1);
  // The base keywords keep a separate error state, so a failure there does not overwrite a text
  // error before that one has been issued.
  if (!init) {
    JIX_ERRSTATE ges{};
    int graphic_failed = 0;
    JIX_igGraphicSetProperty(obj, &kw->g, 0, &graphic_failed, MSG_SUPPRESS, &ges);
    if (graphic_failed) {
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      *errors.es = ges;
      errors.any = true;
    }
  }
  // 22.
  if (errors.any) {
    // A caller passing MSG_SUPPRESS reads the flag and the error state. For other actions the flag
    // is cleared again before the error is raised, so one failure is not handled twice.
    if (error_flag) *error_flag = 1;
    if (action != MSG_SUPPRESS) {
      if (error_flag) *error_flag = 0;
      JIX_MessageThrowErrstate(action, errors.es);
    }
  }
}

void JIX_igTextGetProperty(JIX_HEAPVAR *obj, GrTextGetKw *kw, JIX_VPTR all, const GrTextAllTags *tags, int action,
                           JIX_ERRSTATE *errstate) {
  // Works on a copy of the record, so storing into the caller's variables cannot change the fields
  // still to be read.
  const GrTextView t = *gr_text_part(obj);
  double dims[2] = {t.char_dimensions[0], t.char_dimensions[1]};
  if (t.textflags & kTextAutoDims) {
    // The text's font, its own or the shared one.
    JIX_HEAPVAR *font = live(t.font);
    // Automatic dimensions are kept per unit of font size and scaled on reading: {0.5, 1} with
    // SIZE 12 is reported as {6, 12}. If either is 0 or there is no usable font, both are reported
    // as 0.
    const float *size = font && (font->flags & JIX_HV_OBJ) ? gr_tag_field<float>(font, "SIZE") : nullptr;
    if (dims[0] != 0 && dims[1] != 0 && size) {
      dims[0] *= *size;
      dims[1] *= *size;
    } else {
      dims[0] = dims[1] = 0;
    }
  }
  // Turns the two flag bits back into the keyword value: main bit clear gives 0, both bits set
  // give 2, the main bit alone gives 1.
  const JIX_LONG recompute = !(t.textflags & kTextRecompute) ? 0 : (t.textflags & kTextRecomputeCtm) ? 2 : 1;
  // The shared font is reported as the null object, so a caller cannot take hold of a font that
  // disappears with its last text.
  const JIX_HVID font_out = (t.textflags & kTextSharedFont) ? 0 : t.font;
  auto flag = [&](JIX_LONG bit) -> JIX_LONG { return (t.textflags & bit) ? 1 : 0; };
  JIX_HEAPVAR *fill = live(t.fill_color);
  JIX_HEAPVAR *loc = live(t.locations);
  JIX_HEAPVAR *str = live(t.strings);
  if (kw->alignment) JIX_StoreScalar(kw->alignment, JIX_TYP_FLOAT, const_cast<float *>(&t.alignment));
  if (kw->vertical_alignment)
    JIX_StoreScalar(kw->vertical_alignment, JIX_TYP_FLOAT, const_cast<float *>(&t.vertical_alignment));
  if (kw->baseline) store_vector(kw->baseline, JIX_TYP_FLOAT, t.baseline, 3);
  if (kw->updir) store_vector(kw->updir, JIX_TYP_FLOAT, t.updir, 3);
  if (kw->char_dimensions) store_vector(kw->char_dimensions, JIX_TYP_DOUBLE, dims, 2);
  if (kw->draw_cursor) store_long(kw->draw_cursor, t.draw_cursor);
  if (kw->selection_start) store_long(kw->selection_start, t.selection_start);
  if (kw->selection_length) store_long(kw->selection_length, t.selection_length);
  if (kw->render_method) store_long(kw->render_method, t.render_mode);
  if (kw->enable_formatting) store_long(kw->enable_formatting, flag(kTextFormatting));
  if (kw->fill_background) store_long(kw->fill_background, flag(kTextFillBackground));
  if (kw->kerning) store_long(kw->kerning, flag(kTextKerning));
  if (kw->onglass) store_long(kw->onglass, flag(kTextOnGlass));
  if (kw->recompute_dimensions) store_long(kw->recompute_dimensions, recompute);
  if (kw->fill_color) {
    if (fill)
      JIX_VarCopy(&fill->var, kw->fill_color);
    else
      store_long(kw->fill_color, -1);
  }
  if (kw->locations) {
    if (loc)
      JIX_VarCopy(&loc->var, kw->locations);
    else
      store_long(kw->locations, -1);
  }
  if (kw->strings) {
    if (str)
      JIX_VarCopy(&str->var, kw->strings);
    else
      store_long(kw->strings, -1);
  }
  if (kw->font) {
    JIX_HVID f = font_out;
    JIX_StoreScalar(kw->font, JIX_TYP_OBJREF, &f);
    // The caller's variable now also refers to the font, so the reference is counted. The null
    // object needs no count.
    if (f) JIX_HeapIncrRefCount(&f, 1);
  }
  // Each write uses the type its tag was given in gr_text_getproperty; changing a type there means
  // changing it here.
  if (all && tags) {
    *all_field<float>(all, tags->alignment) = t.alignment;
    *all_field<float>(all, tags->vertical_alignment) = t.vertical_alignment;
    std::memcpy(all_field<float>(all, tags->baseline), t.baseline, sizeof t.baseline);
    std::memcpy(all_field<float>(all, tags->updir), t.updir, sizeof t.updir);
    std::memcpy(all_field<double>(all, tags->char_dimensions), dims, sizeof dims);
    *all_field<JIX_LONG>(all, tags->draw_cursor) = t.draw_cursor;
    *all_field<JIX_LONG>(all, tags->enable_formatting) = flag(kTextFormatting);
    *all_field<JIX_LONG>(all, tags->fill_background) = flag(kTextFillBackground);
    *all_field<JIX_LONG>(all, tags->kerning) = flag(kTextKerning);
    *all_field<JIX_LONG>(all, tags->onglass) = flag(kTextOnGlass);
    *all_field<JIX_LONG>(all, tags->recompute_dimensions) = recompute;
    *all_field<JIX_LONG>(all, tags->render_method) = t.render_mode;
    *all_field<JIX_LONG>(all, tags->selection_length) = t.selection_length;
    *all_field<JIX_LONG>(all, tags->selection_start) = t.selection_start;
    if (font_out) {
      *all_field<JIX_HVID>(all, tags->font) = font_out;
      JIX_HVID f = font_out;
      // The structure holds a reference of its own, separate from the one counted for the FONT
      // output.
      JIX_HeapIncrRefCount(&f, 1);
    }
    if (fill && (fill->var.flags & JIX_VAR_ARRAY)) {
      JIX_VPTR b = JIX_VarTypeConvert(&fill->var, JIX_TYP_BYTE);
      std::memcpy(all_field<UCHAR>(all, tags->fill_color), b->value.arr->data,
                  static_cast<size_t>(b->value.arr->n_elts));
      if (b != &fill->var) JIX_Deltmp(b);
    } else {
      *all_field<JIX_LONG>(all, tags->fill_color) = -1;
    }
    if (loc && (loc->var.flags & JIX_VAR_ARRAY))
      std::memcpy(all_field<double>(all, tags->locations), loc->var.value.arr->data,
                  static_cast<size_t>(loc->var.value.arr->arr_len));
    else
      *all_field<JIX_LONG>(all, tags->locations) = -1;
    if (str) {
      JIX_STRING *dst = all_field<JIX_STRING>(all, tags->strings);
      JIX_MEMINT n = 0;
      // The tag was shaped from the same variable, so dst has room for n strings.
      JIX_STRING *src = JIX_igTextGetStrings(t.strings, &n);
      for (JIX_MEMINT i = 0; i < n; ++i)
        if (src[i].slen) JIX_StrStore(&dst[i], std::string(src[i].s, static_cast<size_t>(src[i].slen)).c_str());
    } else {
      *all_field<JIX_LONG>(all, tags->strings) = -1;
    }
  }
  // The base graphic comes last and fills its own outputs and tags from the same record.
  JIX_igGraphicGetProperty(obj, &kw->g, all, tags ? &tags->g : nullptr, action, errstate);
}

int JIX_igTextRestore(JIX_HEAPVAR *obj, int cleanup, int, JIX_ERRSTATE *errstate) {
  // Objects not read back from a file return at once, so calling this repeatedly costs little and
  // changes nothing.
  if (!obj || !(obj->flags & JIX_HV_STALE)) return 1;
  const JIX_HVID id = obj->hvid;
  GrTextView *t = gr_text_part(obj);
  if (t->locations) {
    JIX_HEAPVAR *loc = live(t->locations);
    // A dangling id is reported and cleared, so the text goes on without locations instead of
    // failing the restore.
    if (!loc) {
      JIX_Message(JIX_M_OBJREF_BAD, MSG_RET, JIX_HeapVarName(t->locations, 1, 1));
      t->locations = 0;
    } else if (loc->var.type != JIX_TYP_DOUBLE) {
      JIX_ERRSTATE ignored{};
      ItErrors errors{&ignored};
      const JIX_HVID fresh = private_copy(&loc->var, JIX_TYP_DOUBLE, errors);
      obj = live(id);
      if (!obj) return 0;
      t = gr_text_part(obj);
      if (fresh) {
        const JIX_HVID old = t->locations;
        t->locations = fresh;
        delete_var(old);
      }
    }
  }
  // Deleting the old locations may have run other code, so the object is looked up again before
  // the base part is restored.
  obj = live(id);
  if (!obj || !JIX_igGraphicRestore(obj, cleanup, nullptr, errstate)) return 0;
  t = gr_text_part(obj);
  // New private variables are made with the no-auto option; restored ones get the corresponding
  // flag set again here.
  for (JIX_HVID v : {t->locations, t->strings, t->fill_color})
    if (JIX_HEAPVAR *hv = live(v)) hv->flags |= JIX_HV_NOAUTO;
  // Cleared by this routine only after the base restore has succeeded.
  obj->flags &= ~JIX_HV_STALE;
  return 1;
}

int JIX_igTextCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  // The restore comes first, so that a text read back but never used is cleaned up from consistent
  // fields. The device caches follow while the object is still complete, and a failure in either
  // leaves the text's variables alone.
  if (!JIX_igTextRestore(obj, 1, action, errstate)) return 0;
  if (!JIX_igSrcDestDestroyAll(id, action, errstate)) return 0;
  obj = live(id);
  if (!obj) return 0;
  GrTextView *t = gr_text_part(obj);
  // The ids are moved to locals and the fields set to 0 before anything is deleted, so no code
  // running meanwhile can reach a deleted variable through the text.
  const JIX_HVID loc = t->locations, str = t->strings, fill = t->fill_color;
  t->locations = t->strings = t->fill_color = 0;
  t->subparent = 0;
  delete_var(loc);
  delete_var(str);
  delete_var(fill);
  if (!(obj = live(id))) return 0;
  gr_text_release_font(obj);
  if (!(obj = live(id))) return 0;
  // The base part goes last, after all that the text adds to it has been given up.
  return JIX_igGraphicCleanup(obj, action, errstate);
}

void JIX_igTextRegisterProperties(JIX_HEAPVAR *obj) { register_descriptors(obj); }

void JIX_igTextSetSubParent(JIX_HEAPVAR *obj, JIX_HVID owner) { gr_text_part(obj)->subparent = owner; }

// Returns a pointer into the heap variable, not a copy: JIX_igTextSetString writes through it, and
// it is no longer valid once the strings are replaced. A zero id, a missing variable or another
// type gives null and count 0; only the missing variable is reported.
JIX_STRING *JIX_igTextGetStrings(JIX_HVID strings, JIX_MEMINT *count) {
  *count = 0;
  if (!strings) return nullptr;
  JIX_HEAPVAR *hv = live(strings);
  if (!hv) {
    JIX_Message(JIX_M_OBJREF_BAD, MSG_RET, JIX_HeapVarName(strings, 1, 1));
    return nullptr;
  }
  if (hv->var.type != JIX_TYP_STRING) return nullptr;
  if (hv->var.flags & JIX_VAR_ARRAY) {
    *count = hv->var.value.arr->n_elts;
    return reinterpret_cast<JIX_STRING *>(hv->var.value.arr->data);
  }
  *count = 1;
  return &hv->var.value.str;
}

JIX_MEMINT JIX_igTextGetStringCount(JIX_HEAPVAR *obj) {
  JIX_HEAPVAR *hv = live(gr_text_part(obj)->strings);
  // A scalar string counts as one, and no strings as 0.
  return hv ? var_count(&hv->var) : 0;
}

// Starts from the answer for no locations (count 0, three values, null pointer) and overwrites it
// only for an array of doubles. location may be null when just the shape is wanted.
void JIX_igTextGetLocations(JIX_HVID locations, JIX_MEMINT index, JIX_MEMINT *count, int *per_location,
                            double **location) {
  *count = 0;
  *per_location = 3;
  if (location) *location = nullptr;
  JIX_HEAPVAR *hv = live(locations);
  if (!hv || !(hv->var.flags & JIX_VAR_ARRAY) || hv->var.type != JIX_TYP_DOUBLE) return;
  location_shape(&hv->var, *count, *per_location);
  if (location && *count > 0) {
    // The index wraps round in both directions, the second modulo being there for negative
    // remainders. With four locations, 5 gives 1, and -1 gives (-1 + 4) % 4 = 3.
    const JIX_MEMINT i = ((index % *count) + *count) % *count;
    *location = reinterpret_cast<double *>(hv->var.value.arr->data) + i * *per_location;
  }
}

// Unlike the reading of locations, the index does not wrap here: one outside 0 to n - 1 is
// reported and nothing changes. With no strings n is 0, so each index is refused.
void JIX_igTextSetString(JIX_HEAPVAR *obj, const JIX_STRING *value, JIX_MEMINT index) {
  const GrTextView *t = gr_text_part(obj);
  JIX_MEMINT n = 0;
  JIX_STRING *s = JIX_igTextGetStrings(t->strings, &n);
  if (index < 0 || index >= n) {
    JIX_Message(JIX_M_BADARROFF, MSG_RET, "JIXgrText Strings");
    return;
  }
  // The old text is freed once the new one is made.
  const std::string copy = value && value->slen > 0 ? std::string(value->s, static_cast<size_t>(value->slen)) : "";
  JIX_StrStoreErrstate(&s[index], 1, copy.c_str(), nullptr, MSG_LONGJMP, nullptr);
  set_dirty(obj);
}

// Writes one location in place. Three values given to a text of two-value locations first widen
// all of them, since one array has a single size per location; two values given to three-value
// locations set Z to 0.
void JIX_igTextSetLocation(JIX_HEAPVAR *obj, const double *values, int n, JIX_MEMINT index) {
  const JIX_HVID id = obj->hvid;
  GrTextView *t = gr_text_part(obj);
  JIX_HEAPVAR *hv = live(t->locations);
  if (!hv || !(hv->var.flags & JIX_VAR_ARRAY)) return;
  JIX_MEMINT c = 0;
  int k = 3;
  location_shape(&hv->var, c, k);
  if (index < 0 || index >= c) {
    JIX_Message(JIX_M_BADARROFF, MSG_RET, "JIXgrText Locations");
    return;
  }
  if (n != 2 && n != 3) {
    JIX_Message(JIX_M_ARRAY_BADDIMS, MSG_RET, "2 or 3", "JIXgrText Locations");
    return;
  }
  if (k < n) {
    // Widen every location to three values (old values kept, z 0); the
    // new variable is complete before the old one is deleted.
    JIX_VPTR tmp = nullptr;
    double *d = nullptr;
    if (c == 1) {
      d = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 3, JIX_ARR_FILL_ZERO, &tmp));
    } else {
      JIX_MEMINT dims[2] = {3, c};
      d = reinterpret_cast<double *>(JIX_MakeTempArray(JIX_TYP_DOUBLE, 2, dims, JIX_ARR_FILL_ZERO, &tmp));
    }
    const auto *old = reinterpret_cast<const double *>(hv->var.value.arr->data);
    // The stride changes from k to 3. With k = 2, the second location moves from old[2] and old[3]
    // to d[3] and d[4], and d[5] stays 0.
    for (JIX_MEMINT i = 0; i < c; ++i)
      for (int j = 0; j < k; ++j) d[i * 3 + j] = old[i * k + j];
    JIX_HEAPVAR *fresh =
        JIX_HeapVarNew(JIX_TYP_PTR, tmp, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_SUPPRESS);
    JIX_Deltmp(tmp);
    if (!fresh) return;
    obj = live(id);
    if (!obj) return;
    t = gr_text_part(obj);
    // The field is switched to the new variable before the old one is deleted; obj, t and hv are
    // then renewed, and k becomes the new stride used for the write below.
    const JIX_HVID gone = t->locations;
    t->locations = fresh->hvid;
    delete_var(gone);
    obj = live(id);
    if (!obj) return;
    t = gr_text_part(obj);
    hv = live(t->locations);
    k = 3;
  }
  double *loc = reinterpret_cast<double *>(hv->var.value.arr->data) + index * k;
  bool changed = false;
  for (int j = 0; j < k; ++j) {
    const double v = j < n ? values[j] : 0.0;
    if (loc[j] != v) {
      loc[j] = v;
      changed = true;
    }
  }
  // Storing equal values leaves the text as it was, so an unchanged label does not cause its
  // caches to be rebuilt.
  if (changed) set_dirty(obj);
}

JIX_HEAPVAR *JIX_igTextGetFont(JIX_VPTR instance) { return gr_text_font(JIX_HeapVarFromVar(instance)); }

void JIX_igTextReleaseFont(JIX_VPTR instance) { gr_text_release_font(JIX_HeapVarFromVar(instance)); }

}  // extern "C"

namespace jix {

// Returns the text's own font when it is alive, otherwise the shared default, which is made on
// first need and remembered in the text. The result is null if the text is gone or no default font
// could be made.
JIX_HEAPVAR *gr_text_font(JIX_HEAPVAR *obj) {
  if (!obj) return nullptr;
  const JIX_HVID id = obj->hvid;
  GrTextView *t = gr_text_part(obj);
  if (t->font) {
    if (t->textflags & kTextSharedFont) {
      // The text remembers a shared font that is no longer the current one, for instance after a
      // session reset or a restore, and gives it up before joining the present one.
      if (g_default_font != t->font) {
        gr_text_release_font(obj);
        JIX_FTInit();
      }
    } else if (JIX_HEAPVAR *f = live(t->font)) {
      return f;
    } else {
      // A missing own font is reported, and the text then falls back to the shared font, which
      // replaces the dead id.
      JIX_Message(JIX_M_OBJREF_BAD, MSG_RET, JIX_HeapVarName(t->font, 0, 1));
    }
  }
  obj = live(id);
  if (!obj) return nullptr;
  t = gr_text_part(obj);
  // The old font may have been destroyed elsewhere. The count starts again from 0 because texts
  // still holding the old id do not lower it when they let go.
  if (!live(g_default_font)) {
    g_default_font = 0;
    g_default_font_uses = 0;
    g_default_font = text_default_font_new();
    obj = live(id);
    if (!obj) return nullptr;
    t = gr_text_part(obj);
  }
  // A text that already points to the shared font is not counted again, so repeated calls during
  // drawing keep the count equal to the number of texts.
  if (g_default_font && t->font != g_default_font) {
    t->font = g_default_font;
    ++g_default_font_uses;
  }
  t->textflags |= kTextSharedFont;
  return live(g_default_font);
}

// Leaves the text without a font. A font set through FONT loses one reference. The shared one
// loses one use and is destroyed with its last: with two texts, the first release brings the count
// to 1 and the second destroys the font.
void gr_text_release_font(JIX_HEAPVAR *obj) {
  if (!obj) return;
  const JIX_HVID id = obj->hvid;
  GrTextView *t = gr_text_part(obj);
  const JIX_HVID font = t->font;
  if (!font) {
    t->textflags &= ~kTextSharedFont;
    return;
  }
  // The destruction is only noted here and done after the text's fields are cleared, so the font's
  // cleanup does not run while the text still points to it.
  JIX_HVID destroy = 0;
  if (t->textflags & kTextSharedFont) {
    if (font == g_default_font) {
      if (--g_default_font_uses <= 0) {
        g_default_font_uses = 0;
        g_default_font = 0;
        destroy = font;
      }
    } else {
      // A shared font that is not the current default has no use count any more, so the text
      // letting go of it destroys it.
      destroy = font;
    }
    t->textflags &= ~kTextSharedFont;
    t->font = 0;
  } else {
    t->font = 0;
    JIX_HVID f = font;
    // The reference is returned only while the font exists; it may have been destroyed explicitly
    // before.
    if (live(f)) JIX_HeapDecrRefCount(&f, 1);
  }
  // Goes through the general object destruction, with a temporary reference as its argument, so
  // that the font's own CLEANUP can run.
  if (destroy && live(destroy)) {
    JIX_VPTR ref = JIX_GettmpObjRef(destroy);
    JIX_ObjDestroy(1, &ref, nullptr);
    JIX_Deltmp(ref);
  }
  if (JIX_HEAPVAR *self = live(id)) gr_text_part(self)->font = 0;
}

}  // namespace jix
