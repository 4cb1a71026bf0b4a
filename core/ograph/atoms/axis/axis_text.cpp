// The axis's use of the text atom: label texts made and edited through the
// text atom's own keyword record, and the text operations handed to the
// shared label formatter.
#include "ograph/atoms/axis/axis_text.hpp"

#include "dgraphics/plots/plt_rtn.hpp"
#include "ograph/atoms/text/gfont.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/scene/graphic_internal.hpp"

namespace jix {
namespace {

// The null test and the object flag come first, so gr_is_text is reached only with a non-null
// object variable; the functions below use this to turn a wrong argument into a no-op or a zero
// count.
bool is_text(JIX_HEAPVAR *obj) { return obj && (obj->flags & JIX_HV_OBJ) && gr_is_text(obj); }

// Sets each value together with its given flag or element count. Callers start from a zeroed
// record, so properties not filled in here or by the caller stay marked as not given.
void fill_orient(GrTextSetKw &kw, const JIX_AXIS_TEXT_ORIENT &o) {
  kw.alignment = o.alignment;
  kw.alignment_given = 1;
  kw.vertical_alignment = o.vertical_alignment;
  kw.vertical_alignment_given = 1;
  for (int k = 0; k < 3; ++k) {
    kw.baseline[k] = o.baseline[k];
    kw.updir[k] = o.updir[k];
  }
  kw.baseline_n = 3;
  kw.updir_n = 3;
}

// n empty strings, as a temporary.
JIX_VPTR empty_strings(JIX_MEMINT n) {
  JIX_VPTR v = nullptr;
  // A count of zero or less still yields one empty string, so the vector has at least one element:
  // n = 0 and n = 1 give the same result.
  JIX_MakeTempVector(JIX_TYP_STRING, n > 0 ? n : 1, JIX_ARR_FILL_ZERO, &v);
  return v;
}

// Frees its temporary at scope exit, early returns included; null is skipped. Don't copy a guard,
// since both copies would delete the same variable.
struct TempGuard {
  JIX_VPTR v;
  ~TempGuard() {
    if (v) JIX_Deltmp(v);
  }
};

void set_string(JIX_HEAPVAR *text, JIX_STRING *value, int index) { JIX_igTextSetString(text, value, index); }

int formatting_enabled(JIX_VPTR instance) {
  if (!instance || !(instance->flags & JIX_VAR_STRUCT)) return 0;
  // Finding the part by tag name gives its offset wherever it lies in the instance structure; a
  // negative offset means there is no such part, and the answer is 0.
  const JIX_MEMINT off = JIX_StructTagInfoByName(instance->value.s.sdef, "JIXGRTEXT_TOP", MSG_SUPPRESS, nullptr);
  if (off < 0) return 0;
  const auto *t = reinterpret_cast<const GrTextView *>(instance->value.s.arr->data + off);
  return (t->textflags & kTextFormatting) ? 1 : 0;
}

// Only the object flag is tested, not the class, so the caller must pass a font object or null.
double font_hershey(JIX_HEAPVAR *font) {
  if (!font || !(font->flags & JIX_HV_OBJ)) return 0;
  return static_cast<double>(gr_font_part(font)->hershey);
}

// The entries are positional and must follow the member order of JIX_AXIS_TEXT_SERVICES. Static
// storage keeps the address valid after axis_use_text_services hands it over.
constexpr JIX_AXIS_TEXT_SERVICES kServices = {set_string, JIX_igTextGetFont, formatting_enabled, font_hershey};

}  // namespace

JIX_VPTR axis_text_make(JIX_MEMINT n, const JIX_AXIS_TEXT_ORIENT *orient, int action) {
  JIX_HEAPVAR *obj = JIX_igTextNew();
  if (!obj) {
    JIX_Message(JIX_M_CNTGETMEM, action, "JIXgrAxis tick text");
    return nullptr;
  }
  // The id is kept because the object is looked up again after initialisation, when obj may no
  // longer be valid.
  const JIX_HVID id = obj->hvid;
  GrTextSetKw kw{};
  fill_orient(kw, *orient);
  kw.enable_formatting = 1;
  kw.enable_formatting_given = 1;
  TempGuard strings{empty_strings(n)};
  kw.strings = strings.v;
  kw.strings_given = 1;
  JIX_VPTR self = JIX_GettmpObjRef(id);
  TempGuard self_guard{self};
  if (!JIX_igTextInit(obj, 1, &self, &kw, action, nullptr)) return nullptr;
  if (!JIX_HeapVarHashFind(id)) return nullptr;
  // This new reference is made before self_guard releases the one used for initialisation, so the
  // two overlap.
  return JIX_GettmpObjRef(id);
}

void axis_text_orient(JIX_HEAPVAR *text, const JIX_AXIS_TEXT_ORIENT *orient) {
  if (!is_text(text)) return;
  GrTextSetKw kw{};
  fill_orient(kw, *orient);
  JIX_igTextSetProperty(text, &kw, 0, 0, nullptr, MSG_RET, nullptr);
}

void axis_text_reset_strings(JIX_HEAPVAR *text, JIX_MEMINT n) {
  if (!is_text(text)) return;
  GrTextSetKw kw{};
  TempGuard strings{empty_strings(n)};
  TempGuard zero{JIX_GettmpLong(0)};
  kw.strings = strings.v;
  kw.strings_given = 1;
  kw.locations = zero.v;
  kw.locations_given = 1;
  JIX_igTextSetProperty(text, &kw, 0, 0, nullptr, MSG_RET, nullptr);
}

void axis_text_set_owner(JIX_HEAPVAR *text, JIX_HVID owner) {
  if (is_text(text)) JIX_igTextSetSubParent(text, owner);
}

JIX_MEMINT axis_text_count(JIX_HEAPVAR *text) { return is_text(text) ? JIX_igTextGetStringCount(text) : 0; }

void axis_use_text_services() { JIX_AxisSetTextServices(&kServices); }

}  // namespace jix
