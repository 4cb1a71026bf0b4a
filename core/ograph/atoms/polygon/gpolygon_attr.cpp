// Line styles and fill patterns as the line and mesh atoms load them into a
// destination's device.
#include <algorithm>
#include <cstring>

#include "ograph/atoms/polygon/gpolygon.hpp"
#include "ograph/scene/attributes/pattern.hpp"
#include "runtime/names/ident.hpp"

namespace {

// Packed stipples of the predefined styles 0 to 6.
constexpr JIX_LONG kLineStyles[7] = {
    JIX_GR_LINESTYLE_SOLID,     JIX_GR_LINESTYLE_DOTTED,      JIX_GR_LINESTYLE_DASHED, JIX_GR_LINESTYLE_DASH_DOT,
    JIX_GR_LINESTYLE_DASH_DOT3, JIX_GR_LINESTYLE_LONG_DASHES, JIX_GR_LINESTYLE_NONE,
};

bool is_pattern(JIX_HEAPVAR *hv) {
  return hv && (hv->flags & JIX_HV_OBJ) && hv->var.type == JIX_TYP_STRUCT && hv->var.value.s.sdef &&
         hv->var.value.s.sdef->object &&
         JIX_ObjContainsClassByID(hv->var.value.s.sdef->object, jix::ident_predef(jix::kPredef_JIXGRPATTERN));
}

// The bytes of an array of plain numbers, or null.
const UCHAR *array_bytes(const JIX_VARIABLE &v, JIX_MEMINT *n) {
  *n = 0;
  if (!(v.flags & JIX_VAR_ARRAY) || (v.flags & JIX_VAR_FILE)) return nullptr;
  switch (v.type) {
    case JIX_TYP_UNDEF:
    case JIX_TYP_STRING:
    case JIX_TYP_STRUCT:
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF: return nullptr;
    default: break;
  }
  *n = v.value.arr->arr_len;
  return v.value.arr->data;
}

}  // namespace

extern "C" {

JIX_EXPORT int JIX_GrSetLineStyleMask(JIX_LONG style, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx) {
  JIX_LONG packed = JIX_GR_LINESTYLE_SOLID;
  if (static_cast<JIX_ULONG>(style) & 0xFFFF0000u)
    packed = style;
  else if (style >= 1 && style <= 6)
    packed = kLineStyles[style];
  table->SetLineStyle(ctx, packed);
  return (static_cast<JIX_ULONG>(packed) & 0xFFFFu) != 0;
}

int JIX_GrSetFillPattern(JIX_HVID pattern, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx) {
  if (!pattern) {
    table->SetFillPattern(ctx, nullptr);
    return 1;
  }
  JIX_HEAPVAR *obj = JIX_HeapVarHashFind(pattern);
  if (!is_pattern(obj)) return 1;
  const jix::GrPatternView *p = jix::gr_pattern_part(obj);
  JIX_GR_FILL_PATTERN_RECORD rec{};
  rec.style = p->style;
  rec.spacing = p->spacing;
  rec.orientation = p->orientation;
  rec.thick = p->thick;
  JIX_HEAPVAR *bits = p->pattern ? JIX_HeapVarHashFind(p->pattern) : nullptr;
  if (!bits) return 1;
  // At most the bytes the array holds; the rest of the record stays zero.
  JIX_MEMINT n = 0;
  const UCHAR *data = array_bytes(bits->var, &n);
  if (data && n > 0) std::memcpy(rec.pattern, data, std::min(static_cast<size_t>(n), sizeof rec.pattern));
  UCHAR any = 0;
  for (UCHAR b : rec.pattern) any |= b;
  if (!(ctx->flags & JIX_DS_CTX_F_SELECT)) table->SetFillPattern(ctx, &rec);
  return rec.style == JIX_GR_PATTERN_BITS && !any ? 0 : 1;
}

}  // extern "C"
