// JIXgrPattern: INIT, SETPROPERTY, GETPROPERTY, CLEANUP and the restore
// step. PATTERN always holds 128 bytes (32 rows of 32 bits) in the type and
// shape the user gave; a new pattern holds an all-zero BYTE[4, 32].
#include "ograph/scene/attributes/pattern.hpp"
#include "runtime/heap/heap.hpp"

#include <cstring>
#include <vector>

#include "ograph/roi/itprop.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Runs the life of a fill pattern: the gr_pattern_* methods parse keywords and hand over to the
// JIX_igPattern* functions, which work on the pattern's part of the instance. INIT writes the
// defaults, takes an optional style argument and then goes through the same setter as SETPROPERTY,
// which also creates the bits when there are none yet. The bits and the user value live in
// separate heap variables, and the instance holds just their ids. SETPROPERTY, GETPROPERTY and
// CLEANUP first pass through self_restored. After a step that can allocate, the view is looked up
// again instead of reusing the old pointer.
constexpr JIX_INT kPatternVersion = 851;
constexpr int kMaskInit = 1;
constexpr int kMaskSet = 2;
constexpr int kMaskGet = 4;
constexpr JIX_MEMINT kPatternBytes = 128;
constexpr float kThickMax = 10.0f;

using SetKw = JIX_GR_PATTERN_KW;

struct GetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR all, name, orientation, pattern, spacing, style, thick, uvalue;
};

// INIT and SETPROPERTY share this table through the combined mask. PATTERN and UVALUE have no type
// to convert to, so they arrive as the caller's variable and the setter must check them itself.
const JIX_KW_ITEM *set_table() {
#define E(k, t, f, field) \
  { k, t, kMaskInit | kMaskSet, f, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
  static const JIX_KW_ITEM t[] = {
      E("NAME", JIX_TYP_STRING, 0, name),   E("ORIENTATION", JIX_TYP_FLOAT, 0, orientation),
      E("PATTERN", 0, JIX_KW_VIN, pattern), E("SPACING", JIX_TYP_FLOAT, 0, spacing),
      E("STYLE", JIX_TYP_LONG, 0, style),   E("THICK", JIX_TYP_FLOAT, 0, thick),
      E("UVALUE", 0, JIX_KW_VIN, uvalue),   {nullptr, 0, 0, 0, nullptr, nullptr},
  };
#undef E
  return t;
}

const JIX_KW_ITEM *get_table() {
#define O(k, field) \
  { k, 0, kMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const JIX_KW_ITEM t[] = {
      O("ALL", all),         O("NAME", name),       O("ORIENTATION", orientation),
      O("PATTERN", pattern), O("SPACING", spacing), O("STYLE", style),
      O("THICK", thick),     O("UVALUE", uvalue),   {nullptr, 0, 0, 0, nullptr, nullptr},
  };
#undef O
  return t;
}

JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

// Skips id 0 and ids whose variable has already gone, so callers need not test first.
void delete_if_live(JIX_HVID id) {
  if (live(id)) JIX_HeapVarDelete(id, nullptr, 0);
}

// A private pointer heap variable holding value (a temporary is moved in).
JIX_HVID hold(JIX_VPTR value) {
  return JIX_HeapVarNew(JIX_TYP_PTR, value, JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP)->hvid;
}

// The pattern bytes of a value: its data when it is an array of plain
// numbers; strings, structures and references hold no bit pattern.
const UCHAR *bytes_of(JIX_VPTR v, JIX_MEMINT *n) {
  *n = 0;
  // A file variable is turned away like a scalar, before value.arr->data is used.
  if (!(v->flags & JIX_VAR_ARRAY) || (v->flags & JIX_VAR_FILE)) return nullptr;
  switch (v->type) {
    case JIX_TYP_UNDEF:
    case JIX_TYP_STRING:
    case JIX_TYP_STRUCT:
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF: return nullptr;
    default: break;
  }
  *n = v->value.arr->n_elts * JIX_TypeSizeFunc(v->type);
  // The size is in bytes, not elements, so shapes of different types can match: LONG[32] gives 32
  // * 4 = 128 and DOUBLE[16] gives 16 * 8 = 128.
  return v->value.arr->data;
}

// The 128 bytes the pattern holds, or null.
const UCHAR *pattern_bytes(const GrPatternView *p) {
  JIX_HEAPVAR *hv = live(p->pattern);
  JIX_MEMINT n = 0;
  const UCHAR *data = hv ? bytes_of(&hv->var, &n) : nullptr;
  // The size is checked at each read as well as on setting; without a live variable n stays 0 and
  // the result is null.
  return n == kPatternBytes ? data : nullptr;
}

JIX_HEAPVAR *self_restored(JIX_VPTR v) {
  JIX_HEAPVAR *self = self_of(v);
  JIX_igPatternRestore(self);
  return self;
}

void store_float(JIX_VPTR out, float v) { JIX_StoreScalar(out, JIX_TYP_FLOAT, &v); }

// A copy of the value a pointer field holds, or undefined.
void store_held(JIX_VPTR out, JIX_HVID id) {
  JIX_HEAPVAR *hv = live(id);
  if (hv && hv->var.type != JIX_TYP_UNDEF)
    JIX_VarCopy(&hv->var, out);
  else
    JIX_Delvar(out);
}

// Each output pointer is null unless its keyword was given. The single properties are stored
// first, and the ALL structure is built just when asked for.
void get_properties(JIX_HEAPVAR *self, const GetKw &kw) {
  const GrPatternView *p = gr_pattern_part(self);
  if (kw.name) JIX_VarCopy(JIX_StrToSTRING(it_text(p->name)), kw.name);
  if (kw.orientation) store_float(kw.orientation, p->orientation);
  if (kw.pattern) store_held(kw.pattern, p->pattern);
  if (kw.spacing) store_float(kw.spacing, p->spacing);
  if (kw.style) store_long(kw.style, p->style);
  if (kw.thick) store_float(kw.thick, p->thick);
  if (kw.uvalue) store_held(kw.uvalue, p->uvalue);
  if (!kw.all) return;
  auto type = [](int code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); };
  // The first number counts the dimensions and the second is the length: one dimension of 128 / 4
  // = 32 LONGs, the same 128 bytes whatever type the user gave.
  JIX_MEMINT rows[2] = {1, kPatternBytes / 4};
  JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("NAME"), nullptr, type(JIX_TYP_STRING), 0},
                               {const_cast<char *>("ORIENTATION"), nullptr, type(JIX_TYP_FLOAT), 0},
                               {const_cast<char *>("PATTERN"), rows, type(JIX_TYP_LONG), 0},
                               {const_cast<char *>("SPACING"), nullptr, type(JIX_TYP_FLOAT), 0},
                               {const_cast<char *>("STYLE"), nullptr, type(JIX_TYP_LONG), 0},
                               {const_cast<char *>("THICK"), nullptr, type(JIX_TYP_FLOAT), 0},
                               {nullptr, nullptr, nullptr, 0}};
  JIX_MEMINT one = 1;
  JIX_VPTR all = nullptr;
  JIX_STRUCT_DEF *sdef = nullptr;
  UCHAR *data = make_anonymous_temp(tags, 1, &one, &all, &sdef);
  // The view is taken again because building the structure and the copies above allocate.
  p = gr_pattern_part(self);
  // Turns a tag's position into its address. The numbers 0 to 5 used below follow the order of
  // tags, so a new tag in the middle shifts them.
  auto at = [&](int index) { return data + JIX_StructTagInfoByIndex(sdef, index, MSG_LONGJMP, nullptr); };
  it_set_text(*reinterpret_cast<JIX_STRING *>(at(0)), it_text(p->name));
  std::memcpy(at(1), &p->orientation, sizeof(float));
  if (const UCHAR *bits = pattern_bytes(p)) std::memcpy(at(2), bits, kPatternBytes);
  std::memcpy(at(3), &p->spacing, sizeof(float));
  std::memcpy(at(4), &p->style, sizeof(JIX_LONG));
  std::memcpy(at(5), &p->thick, sizeof(float));
  JIX_VarCopy(all, kw.all);
}

}  // namespace

// Finds the part by tag name, so it also works where a subclass places it at another offset. The
// result points into the instance data and must not be kept across steps that may move that data.
// A structure without the tag raises an error.
GrPatternView *gr_pattern_part(JIX_HEAPVAR *obj) {
  const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRPATTERN_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrPatternView *>(obj->var.value.s.arr->data + off);
}

JIX_VPTR gr_pattern_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<SetKw>(argc, argv, argk, set_table(), kMaskInit);
  return JIX_GettmpLong(JIX_igPatternInit(self_of(argv[0]), n, plain.data(), &kw));
}

void gr_pattern_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SetKw>(argc, argv, argk, set_table(), kMaskSet);
  JIX_igPatternSetProperty(self_restored(argv[0]), &kw);
}

void gr_pattern_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table(), kMaskGet);
  get_properties(self_restored(argv[0]), kw);
}

// The ids are copied out and the fields zeroed before anything is deleted, so the instance does
// not refer to a deleted variable and a second call finds nothing to free.
void gr_pattern_cleanup(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_restored(argv[0]);
  GrPatternView *p = gr_pattern_part(self);
  const JIX_HVID held[2] = {p->pattern, p->uvalue};
  p->pattern = p->uvalue = 0;
  JIX_StrDelete(&p->name, 1);
  for (JIX_HVID id : held) delete_if_live(id);
}

}  // namespace jix

using namespace jix;

extern "C" {

// Puts back the NOAUTO mark that hold() gives the two variables when it makes them. Clearing the
// stale flag at the end makes later calls return at once; a null pattern is accepted.
void JIX_igPatternRestore(JIX_HEAPVAR *pattern) {
  if (!pattern || !(pattern->flags & JIX_HV_STALE)) return;
  const GrPatternView *p = gr_pattern_part(pattern);
  for (JIX_HVID id : {p->pattern, p->uvalue})
    if (JIX_HEAPVAR *hv = live(id)) hv->flags |= JIX_HV_NOAUTO;
  pattern->flags &= ~JIX_HV_STALE;
}

// Returns 0 just for a style argument out of range. The argument is applied before the keywords,
// so STYLE wins when both are given.
int JIX_igPatternInit(JIX_HEAPVAR *pattern, int argc, JIX_VPTR *argv, const JIX_GR_PATTERN_KW *kw) {
  GrPatternView *p = gr_pattern_part(pattern);
  p->version = kPatternVersion;
  p->pattern = 0;
  p->spacing = 2.0f;
  p->thick = 1.0f;
  p->orientation = 0.0f;
  p->style = JIX_GR_PATTERN_SOLID;
  p->uvalue = 0;
  // argv[0] is the object itself, so the style argument needs a count of at least 2.
  if (argc >= 2 && argv[1]) {
    JIX_VPTR v = argv[1];
    if (v->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
    JIX_VPTR l = JIX_VarTypeConvert(v, JIX_TYP_LONG);
    const JIX_LONG style = l->value.l;
    // The conversion returns v itself when it is already a LONG; that one belongs to the caller
    // and must not be released here.
    if (l != v) JIX_Deltmp(l);
    if (style < JIX_GR_PATTERN_SOLID || style > JIX_GR_PATTERN_BITS) {
      JIX_Message(JIX_M_BADARGVAL, MSG_RET, "Style");
      return 0;
    }
    gr_pattern_part(pattern)->style = style;
  }
  // The result is dropped: a refused keyword prints its message, but the object is still made with
  // the default or earlier value.
  JIX_igPatternSetProperty(pattern, kw);
  return 1;
}

// Applies each given keyword on its own: a refused one reports, leaves its property as it was and
// turns the result to 0, while the others still take effect.
int JIX_igPatternSetProperty(JIX_HEAPVAR *pattern, const JIX_GR_PATTERN_KW *kw) {
  // Kept so that the object can be looked up again after heap variables are made or deleted.
  const JIX_HVID id = pattern->hvid;
  bool ok = true;
  GrPatternView *p = gr_pattern_part(pattern);
  if (kw->orientation_given) p->orientation = kw->orientation;
  if (kw->pattern_given) {
    JIX_VPTR v = kw->pattern;
    JIX_MEMINT n = 0;
    if (!(v->flags & JIX_VAR_ARRAY)) {
      JIX_Message(JIX_M_NOTARRAY, MSG_RET, "PATTERN");
      ok = false;
    } else if (!bytes_of(v, &n) || n != kPatternBytes) {
      JIX_Message(JIX_M_GR2_PAT_BADARR, MSG_RET, "PATTERN", "128 byte");
      ok = false;
    } else if (JIX_HEAPVAR *held = live(p->pattern)) {
      // The keyword's variable stays the caller's (a temporary is emptied,
      // not returned to the pool).
      JIX_VarCopy_strip(v, &held->var, 0);
    } else {
      // Reached when no live variable holds the bits, as on the first PATTERN. The variable is
      // made in its own statement so that the field's address is taken after the allocation.
      const JIX_HVID made = hold(v);
      gr_pattern_part(JIX_HeapVarHashFind(id))->pattern = made;
    }
    p = gr_pattern_part(JIX_HeapVarHashFind(id));
  }
  if (kw->spacing_given) p->spacing = kw->spacing >= 0.0f ? kw->spacing : 0.0f;  // NaN too
  if (kw->thick_given) {
    const float t = kw->thick;
    // Clamps to 0 to 10: 12 becomes 10 and -1 becomes 0. NaN fails both comparisons and becomes 0.
    p->thick = t > kThickMax ? kThickMax : (t >= 0.0f ? t : 0.0f);
  }
  if (kw->style_given) {
    if (kw->style < JIX_GR_PATTERN_SOLID || kw->style > JIX_GR_PATTERN_BITS) {
      JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "STYLE");
      ok = false;
    } else {
      p->style = kw->style;
    }
  }
  if (kw->name_given) it_set_text(p->name, it_text(kw->name));
  if (kw->uvalue_given) {
    const JIX_HVID old = p->uvalue;
    // The field is cleared before the old variable goes, so an error while the new one is made
    // leaves id 0 and not a dead id. An undefined UVALUE ends here and so removes the value.
    p->uvalue = 0;
    delete_if_live(old);
    if (kw->uvalue->type != JIX_TYP_UNDEF) {
      const JIX_HVID made = hold(kw->uvalue);
      gr_pattern_part(JIX_HeapVarHashFind(id))->uvalue = made;
    }
    p = gr_pattern_part(JIX_HeapVarHashFind(id));
  }
  // Gives a new object its bits when INIT had no PATTERN or refused it. The array is 128 / 32 = 4
  // bytes by 32 rows.
  if (!p->pattern) {
    JIX_MEMINT dims[2] = {kPatternBytes / 32, 32};
    JIX_VPTR tmp = nullptr;
    JIX_MakeTempArray(JIX_TYP_BYTE, 2, dims, JIX_ARR_FILL_ZERO, &tmp);
    JIX_HEAPVAR *hv = jix::heap_hold_temp(JIX_TYP_PTR, tmp);
    gr_pattern_part(JIX_HeapVarHashFind(id))->pattern = hv->hvid;
  }
  return ok ? 1 : 0;
}

}  // extern "C"
