// JIXgrSymbol: INIT, SETPROPERTY, GETPROPERTY, CLEANUP, the restore step,
// the host-side helpers (the stored SYMBOL value, the label box) and the
// per-vertex drawing.
#include "ograph/scene/attributes/symbol.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "ograph/atoms/text/text_orient.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/component.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"
#include "ograph/scene/struct_access.hpp"

namespace jix {
namespace {

// JIX_igSymbolInit stamps this into the version field. JIX_igSymbolRestore compares that field
// with kAlphaVersion to decide whether a default has to be filled in.
constexpr JIX_INT kSymbolVersion = 851;
// Symbols saved before this class version had no ALPHA_CHANNEL.
constexpr JIX_INT kAlphaVersion = 610;
// Upper limit for THICK, applied without a message: 12 is stored as 10 and -1 as 0. A NaN fails
// both comparisons in the setter and so also becomes 0.
constexpr float kThickMax = 10.0f;
// Each keyword table entry carries a mask of the methods that accept it. The set table marks its
// entries for both INIT and SETPROPERTY, which lets the two share SetKw.
constexpr int kMaskInit = 1;
constexpr int kMaskSet = 2;
constexpr int kMaskGet = 4;

using SetKw = GrSymbolSetKw;

// Each field is the caller's output variable, or null when that keyword is absent, which is why
// get_properties tests every one before storing.
struct GetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR all, alpha_channel, antialias, color, connectivity, data, filled, fill_color, name, size, thick, uvalue,
      vertices;
};

const JIX_KW_ITEM *set_table() {
// Pairs each value with its _given flag in SetKw. The setter relies on the flag, because a value
// of 0 is legitimate for keywords such as FILLED or ANTIALIAS and cannot stand for "absent".
#define E(k, t, f, field) \
  { k, t, kMaskInit | kMaskSet, f, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
  static const JIX_KW_ITEM t[] = {
      E("ALPHA_CHANNEL", JIX_TYP_FLOAT, 0, alpha_channel),
      E("ANTIALIAS", JIX_TYP_LONG, 0, antialias),
      E("COLOR", 0, JIX_KW_VIN, color),
      E("DATA", 0, JIX_KW_VIN, data),
      E("FILLED", JIX_TYP_LONG, 0, filled),
      E("FILL_COLOR", 0, JIX_KW_VIN, fill_color),
      E("NAME", JIX_TYP_STRING, 0, name),
      E("SIZE", 0, JIX_KW_VIN, size),
      E("THICK", JIX_TYP_FLOAT, 0, thick),
      E("UVALUE", 0, JIX_KW_VIN, uvalue),
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
#undef E
  return t;
}

const JIX_KW_ITEM *get_table() {
#define O(k, field) \
  { k, 0, kMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const JIX_KW_ITEM t[] = {
      O("ALL", all),
      O("ALPHA_CHANNEL", alpha_channel),
      O("ANTIALIAS", antialias),
      O("COLOR", color),
      O("CONNECTIVITY", connectivity),
      O("DATA", data),
      O("FILLED", filled),
      O("FILL_COLOR", fill_color),
      O("NAME", name),
      O("SIZE", size),
      O("THICK", thick),
      O("UVALUE", uvalue),
      O("VERTICES", vertices),
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
#undef O
  return t;
}

// Gives null for a zero id as well as for a variable that has been deleted. Ids rather than
// pointers are kept across calls that may free heap variables, and are resolved again here or by a
// fresh hash lookup.
JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

void delete_if_live(JIX_HVID id) {
  if (live(id)) JIX_HeapVarDelete(id, nullptr, 0);
}

// The code sits unshifted in the masked bits of flags: 0 draws nothing, 1 to kSymbolShapes picks a
// built-in shape by table index code - 1, and kSymbolObject means that the data field names the
// object to draw.
JIX_LONG code_of(const GrSymbolView &s) { return s.flags & kSymbolCodeMask; }

// Entry step of the methods that work on an existing symbol. Restoring first matters for
// SETPROPERTY: on an old saved symbol, a later restore would overwrite a newly set ALPHA_CHANNEL
// with 1.
JIX_HEAPVAR *self_restored(JIX_VPTR v) {
  JIX_HEAPVAR *self = self_of(v);
  JIX_igSymbolRestore(self);
  return self;
}

// The object an OBJREF value names when it may become DATA: refusals as
// the given action performs them (-790 for an array, -572 for anything but
// a graphic or a model); null after a returning refusal.
JIX_HEAPVAR *data_object(JIX_VPTR v, const char *which, int action) {
  // With MSG_LONGJMP the refusals do not come back, so SETPROPERTY uses the result unchecked. INIT
  // passes MSG_RET and has to test for null.
  if (v->flags & JIX_VAR_ARRAY) {
    JIX_Message(JIX_M_OBJREF_NOTSCALAR, action, JIX_VarName(v));
    return nullptr;
  }
  JIX_HEAPVAR *obj = live(v->value.hvid);
  if (!gr_has_class(obj, kPredef_JIXGRGRAPHIC) && !gr_has_class(obj, kPredef_JIXGRMODEL)) {
    JIX_Message(JIX_M_NOTCLASS, action, which, "JIXgrGraphic or JIXgrModel");
    return nullptr;
  }
  return obj;
}

// The scalar LONG value of a plain value (else the not-a-scalar refusal).
JIX_LONG scalar_long(JIX_VPTR v) {
  if (v->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  JIX_VPTR l = JIX_VarTypeConvert(v, JIX_TYP_LONG);
  const JIX_LONG value = l->value.l;
  // The conversion may hand back v itself when no change of type is needed, so the result is
  // released only if it is a separate temporary.
  if (l != v) JIX_Deltmp(l);
  return value;
}

// Makes obj the symbol's DATA (code 255), taking a reference, after
// releasing the old one.
void set_data_object(JIX_HVID self_id, JIX_HVID obj) {
  // The new reference first: the old DATA may be the same object.
  JIX_HeapIncrRefCount(&obj, 1);
  // The field is cleared before the old reference is dropped, since losing the last reference can
  // destroy that object and run its cleanup. The symbol is then looked up again instead of reusing
  // s. With the same object given twice, its count goes 1, 2, 1 and does not touch 0.
  GrSymbolView *s = gr_symbol_part(JIX_HeapVarHashFind(self_id));
  JIX_HVID old = s->data;
  s->data = 0;
  if (old && live(old)) JIX_HeapDecrRefCount(&old, 1);
  s = gr_symbol_part(JIX_HeapVarHashFind(self_id));
  s->data = obj;
  s->flags = (s->flags & ~kSymbolCodeMask) | kSymbolObject;
}

// Counterpart of set_data_object for a numeric code. It gives up the reference to a former DATA
// object, so a nonzero data field goes together with kSymbolObject. The flag bits outside the code
// mask, such as the filled bit, are kept.
void set_code(JIX_HVID self_id, JIX_LONG code) {
  GrSymbolView *s = gr_symbol_part(JIX_HeapVarHashFind(self_id));
  JIX_HVID old = s->data;
  s->data = 0;
  if (old && live(old)) JIX_HeapDecrRefCount(&old, 1);
  s = gr_symbol_part(JIX_HeapVarHashFind(self_id));
  s->flags = (s->flags & ~kSymbolCodeMask) | code;
}

// A colour keyword: the old variable goes; an array becomes the new colour,
// a scalar leaves none (the host's colour).
void set_colour(JIX_HVID self_id, JIX_HVID GrSymbolView::*field, JIX_VPTR value) {
  GrSymbolView *s = gr_symbol_part(JIX_HeapVarHashFind(self_id));
  const JIX_HVID old = s->*field;
  // The field is zeroed before the deletion so that it does not name a dead variable. If the
  // conversion below refuses the array, it jumps out and the symbol is left with no colour of its
  // own.
  s->*field = 0;
  delete_if_live(old);
  if (!(value->flags & JIX_VAR_ARRAY)) return;
  const JIX_HVID made = JIX_igMakeSingleColorPtr(value, 0, MSG_LONGJMP, nullptr);
  gr_symbol_part(JIX_HeapVarHashFind(self_id))->*field = made;
}

// A copy of the value a pointer field holds, or undefined.
void store_held(JIX_VPTR out, JIX_HVID id) {
  JIX_HEAPVAR *hv = live(id);
  if (hv && hv->var.type != JIX_TYP_UNDEF)
    JIX_VarCopy(&hv->var, out);
  else
    JIX_Delvar(out);
}

// The value -1 reports that the symbol has no colour of its own. Passing that scalar back through
// set_colour gives the same state again.
void store_colour(JIX_VPTR out, JIX_HVID id) {
  JIX_HEAPVAR *hv = live(id);
  if (hv)
    JIX_VarCopy(&hv->var, out);
  else
    store_long(out, -1);
}

void store_objref(JIX_VPTR out, JIX_HVID id) {
  JIX_VARIABLE ref{};
  ref.type = JIX_TYP_OBJREF;
  ref.value.hvid = id;
  JIX_VarCopy(&ref, out);
}

void get_properties(JIX_HEAPVAR *self, const GetKw &kw) {
  const JIX_HVID self_id = self->hvid;
  // A shallow copy, so the results below come from one state of the symbol even while caller
  // variables are being overwritten. The heap ids and the name in it still belong to the symbol
  // and must not be freed through the copy.
  const GrSymbolView s = *gr_symbol_part(self);
  const JIX_LONG code = code_of(s);
  if (kw.alpha_channel) JIX_StoreScalar(kw.alpha_channel, JIX_TYP_FLOAT, const_cast<float *>(&s.alpha_channel));
  if (kw.antialias) store_long(kw.antialias, s.antialias);
  if (kw.color) store_colour(kw.color, s.color);
  if (kw.fill_color) store_colour(kw.fill_color, s.fill_color);
  if (kw.filled) store_long(kw.filled, (s.flags & kSymbolFilled) ? 1 : 0);
  if (kw.data) {
    // DATA reads back in the form it was set: an object reference for an object, otherwise the
    // code, which may differ from the number given (a negative one was stored as 0).
    if (code == kSymbolObject)
      store_objref(kw.data, s.data);
    else
      store_long(kw.data, code);
  }
  if (kw.size) store_vector(kw.size, JIX_TYP_DOUBLE, s.size, 3);
  if (kw.thick) JIX_StoreScalar(kw.thick, JIX_TYP_FLOAT, const_cast<float *>(&s.thick));
  if (kw.name) JIX_VarCopy(JIX_StrToSTRING(it_text(s.name)), kw.name);
  if (kw.uvalue) {
    need_named(kw.uvalue);
    store_held(kw.uvalue, s.uvalue);
  }
  // Code 0 and DATA objects have no entry in the shape tables, so CONNECTIVITY and VERTICES both
  // return a scalar 0 for them.
  const bool shape = code >= 1 && code <= kSymbolShapes;
  if (kw.connectivity) {
    if (shape)
      store_vector(kw.connectivity, JIX_TYP_LONG, g_symbol_conn[code - 1], kSymbolConn);
    else
      store_long(kw.connectivity, 0);
  }
  if (kw.vertices) {
    if (shape) {
      // With 3 as the first dimension, the x, y and z of one vertex stay adjacent, as they are in
      // the table, and one memcpy moves the whole shape.
      JIX_MEMINT dims[2] = {3, kSymbolVertices};
      JIX_VPTR tmp = nullptr;
      std::memcpy(JIX_MakeTempArray(JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_NONE, &tmp), g_symbol_vertices[code - 1],
                  sizeof g_symbol_vertices[0]);
      JIX_VarCopy(tmp, kw.vertices);
    } else {
      store_long(kw.vertices, 0);
    }
  }
  if (!kw.all) return;
  auto type = [](int c) { return reinterpret_cast<void *>(static_cast<uintptr_t>(c)); };
  JIX_MEMINT three[2] = {1, 3};
  JIX_MEMINT colour_dims[2] = {1, 0};
  // The order of these tags is a contract: JIX_igSymbolSetTagDims changes entries 2 and 3 by
  // index, and JIX_igSymbolGetProperty fills entries 0 to 6 by index. A tag inserted in the middle
  // requires changes in both.
  JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("ALPHA_CHANNEL"), nullptr, type(JIX_TYP_FLOAT), 0},
                               {const_cast<char *>("ANTIALIAS"), nullptr, type(JIX_TYP_LONG), 0},
                               {const_cast<char *>("COLOR"), nullptr, type(JIX_TYP_LONG), 0},
                               {const_cast<char *>("DATA"), nullptr, type(JIX_TYP_LONG), 0},
                               {const_cast<char *>("NAME"), nullptr, type(JIX_TYP_STRING), 0},
                               {const_cast<char *>("SIZE"), three, type(JIX_TYP_DOUBLE), 0},
                               {const_cast<char *>("THICK"), nullptr, type(JIX_TYP_FLOAT), 0},
                               {nullptr, nullptr, nullptr, 0}};
  // COLOR and DATA depend on the symbol's present state, so their types are settled before the
  // structure is made. tags[2] may point into colour_dims afterwards, which therefore has to live
  // until make_anonymous_temp has run.
  JIX_igSymbolSetTagDims(JIX_HeapVarHashFind(self_id), tags, colour_dims);
  JIX_MEMINT one = 1;
  JIX_VPTR all = nullptr;
  JIX_STRUCT_DEF *sdef = nullptr;
  make_anonymous_temp(tags, 1, &one, &all, &sdef);
  // Filling the structure can fail part way, and the temporary would then have no owner, so it is
  // released before the error travels on.
  try {
    JIX_igSymbolGetProperty(JIX_HeapVarHashFind(self_id), all);
  } catch (...) {
    JIX_Deltmp(all);
    throw;
  }
  JIX_VarCopy(all, kw.all);
}

// The symbol's box in its own units: [min, max] per axis.
void shape_box(const GrSymbolView &s, double box[3][2]) {
  // Zero is the answer for code 0 and for a DATA object that is neither a graphic nor a model.
  for (int k = 0; k < 3; ++k) box[k][0] = box[k][1] = 0;
  const JIX_LONG code = code_of(s);
  if (code >= 1 && code <= kSymbolShapes) {
    const JIX_LONG *conn = g_symbol_conn[code - 1];
    const float(*v)[3] = g_symbol_vertices[code - 1];
    // The first vertex must replace both bounds. Otherwise the initial zeros would count as a
    // point, and a shape lying wholly at positive x would get a box reaching back to 0.
    bool first = true;
    // The list is made of runs, each a count followed by that many vertex indices, ended by a
    // count of 0 or by the end of the table. For 4,0,1,2,3,2,4,5,0 the runs start at 0 and 5, and
    // the 0 at position 8 stops the loop. Table vertices that no run mentions do not widen the
    // box.
    for (int at = 0; at < kSymbolConn && conn[at] > 0;) {
      const JIX_LONG n = conn[at];
      for (JIX_LONG j = 1; j <= n && at + j < kSymbolConn; ++j) {
        const float *p = v[conn[at + j]];
        for (int k = 0; k < 3; ++k) {
          if (first || p[k] < box[k][0]) box[k][0] = p[k];
          if (first || p[k] > box[k][1]) box[k][1] = p[k];
        }
        first = false;
      }
      at += static_cast<int>(n) + 1;
    }
    return;
  }
  if (code != kSymbolObject) return;
  JIX_HEAPVAR *obj = live(s.data);
  if (gr_has_class(obj, kPredef_JIXGRGRAPHIC)) {
    const JIX_GR_GRAPHIC_DATA *g = gr_graphic_data(obj);
    const double *range[3] = {g->xrange, g->yrange, g->zrange};
    const double *conv[3] = {g->xcoord_conv, g->ycoord_conv, g->zcoord_conv};
    for (int k = 0; k < 3; ++k) {
      // The conversion is offset plus scale times value. A negative scale reverses the ends, hence
      // the min and max: a range of 0 to 10 with offset 1 and scale -0.5 gives 1 and -4, stored as
      // -4 to 1.
      const double a = range[k][0] * conv[k][1] + conv[k][0];
      const double b = range[k][1] * conv[k][1] + conv[k][0];
      box[k][0] = std::min(a, b);
      box[k][1] = std::max(a, b);
    }
  } else if (gr_has_class(obj, kPredef_JIXGRMODEL)) {
    JIX_igModelXYZRange(obj, box[0], box[1], box[2], 0, 0);
  }
}

// 4 x 4 matrices for row vectors (translation in elements 12-14).
void translation(const double p[3], double m[16]) {
  std::fill(m, m + 16, 0.0);
  m[0] = m[5] = m[10] = m[15] = 1;
  m[12] = p[0];
  m[13] = p[1];
  m[14] = p[2];
}
void scaling(const double s[3], double m[16]) {
  std::fill(m, m + 16, 0.0);
  m[0] = s[0];
  m[5] = s[1];
  m[10] = s[2];
  m[15] = 1;
}

// Used when the caller passes no baseline or up vector. Label box and drawing share these
// defaults, so the two agree on the orientation.
const float kBaseline[3] = {1, 0, 0};
const float kUp[3] = {0, 1, 0};

// The cache entry of the symbol in dest whose destroy slot is not other
// (the first two entries of the key are looked at).
JIX_GR_CACHE_ENTRY *record_of(JIX_HEAPVAR *dest, JIX_HVID id, JIX_DS_DESTROY_FN other) {
  // A filled shape has two entries under the same id, a polygon and a polyline, told apart by
  // their destroy functions. The caller names the kind it does not want: looking for the polygon
  // with DestroyPolyline skips a cached outline and yields null if nothing follows it.
  JIX_GR_CACHE_ENTRY *e = JIX_igSrcDestCacheSeek(dest, id, nullptr, nullptr);
  if (e && e->destroy == other) e = JIX_igSrcDestCacheSeekNext(id, e);
  return e;
}

// Caches a new device record; false after a failed insertion (the record is
// destroyed and the failure reported).
JIX_GR_CACHE_ENTRY *cache_record(JIX_HVID dest_id, JIX_HVID id, void *record, JIX_DS_DESTROY_FN destroy,
                                 JIX_DS_CONTEXT *ctx, JIX_ERRSTATE *es) {
  JIX_HEAPVAR *dest = JIX_HeapVarHashFind(dest_id);
  JIX_GR_CACHE_ENTRY *entry = dest ? JIX_igSrcDestCacheInsert(dest, id, record, destroy, nullptr, MSG_SUPPRESS, es)
                                   : nullptr;
  // On success the cache holds the record and has the function to destroy it. Without an entry
  // nobody would own it, so it is destroyed here and the caller gets null.
  if (!entry) {
    destroy(ctx, record, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(MSG_RET, es);
  }
  return entry;
}

// Draws the built-in shape: the fill first, then the outline.
void draw_shape(JIX_HVID id, JIX_HVID dest_id, JIX_DS_TABLE *t, JIX_DS_CONTEXT *ctx, JIX_GR_SRCDEST_DATA *sd,
                const JIX_GR_COLOR *stroke, const JIX_GR_COLOR *fill, JIX_ERRSTATE *es) {
  JIX_HEAPVAR *self = JIX_HeapVarHashFind(id);
  GrSymbolView *s = gr_symbol_part(self);
  const JIX_LONG code = code_of(*s);
  JIX_HEAPVAR *dest = JIX_HeapVarHashFind(dest_id);
  JIX_GR_CACHE_ENTRY *polygon = nullptr;
  // The cached geometry belongs to the previous state, so it is dropped in every destination, not
  // just this one. The bit can then be cleared once for all of them, and each destination builds
  // new records when it next draws.
  if (s->flags & kSymbolChanged) {
    JIX_igSrcDestDestroyAll(id, MSG_RET, es);
    self = JIX_HeapVarHashFind(id);
    dest = JIX_HeapVarHashFind(dest_id);
    if (!self || !dest) return;
    s = gr_symbol_part(self);
    s->flags &= ~kSymbolChanged;
  } else {
    polygon = record_of(dest, id, t->DestroyPolyline);
  }
  const bool filled = (s->flags & kSymbolFilled) != 0;
  // The polygon is made at the first filled drawing. Switching FILLED off leaves it cached, which
  // is why the drawing step below tests filled again.
  if (filled && !polygon) {
    JIX_DS_POLYGON_DESC desc{};
    desc.vertices = g_symbol_vertices[code - 1];
    desc.vertex_type = 0;
    desc.dimension = 3;
    desc.n_vertices = kSymbolVertices;
    // Shape 23 uses a connectivity list of its own for the fill, over the same vertices. Its
    // outline still follows the ordinary list.
    desc.conn = code == 23 ? g_symbol_star_filled : g_symbol_conn[code - 1];
    desc.conn_length = kSymbolConn;
    if (void *record = t->CreatePolygon(ctx, &desc, 0, MSG_RET, es))
      polygon = cache_record(dest_id, id, record, t->DestroyPolygon, ctx, es);
  }
  if (polygon && filled) {
    // Without a fill colour the destination's current colour stays in force. The same holds for a
    // null stroke below.
    if (fill) JIX_igSrcDestSetColor(sd, fill);
    t->SetThick(ctx, 1.0f);
    t->SetLighting(ctx, 0, 0);
    t->SetStyle(ctx, 2);
    t->DrawPolygon(ctx, polygon->object, MSG_RET, es);
  }
  // Pointers taken before the device calls are not reused. The objects are looked up again, and
  // drawing ends if either has gone.
  dest = JIX_HeapVarHashFind(dest_id);
  self = JIX_HeapVarHashFind(id);
  if (!dest || !self) return;
  // A failed or absent fill does not stop the outline, which is found or made on its own.
  JIX_GR_CACHE_ENTRY *line = record_of(dest, id, t->DestroyPolygon);
  if (!line) {
    JIX_DS_POLYLINE_DESC desc{};
    desc.vertices = g_symbol_vertices[code - 1];
    desc.vertex_type = 0;
    desc.dimension = 3;
    desc.n_vertices = kSymbolVertices;
    desc.conn = g_symbol_conn[code - 1];
    desc.conn_length = kSymbolConn;
    desc.strip = 1;
    if (void *record = t->CreatePolyline(ctx, &desc, 0, MSG_RET, es))
      line = cache_record(dest_id, id, record, t->DestroyPolyline, ctx, es);
  }
  if (!line) return;
  // Thickness and antialiasing are applied at each drawing and are not part of the cached
  // polyline, so a new THICK takes effect without a rebuild.
  const GrSymbolView now = *gr_symbol_part(JIX_HeapVarHashFind(id));
  if (stroke) JIX_igSrcDestSetColor(sd, stroke);
  t->SetThick(ctx, now.thick);
  t->SetLighting(ctx, 0, 0);
  t->SetStyle(ctx, 1);
  t->SetAntialias(ctx, static_cast<int>(now.antialias));
  t->DrawPolyline(ctx, line->object, MSG_RET, es);
  // Thickness and alpha return to 1 so that what is drawn next in this context does not inherit
  // the symbol's values.
  t->SetThick(ctx, 1.0f);
  t->SetAlphaChannel(ctx, 1.0f);
}

}  // namespace

// The part is found by tag name, so it also works where a subclass puts other fields before it.
// obj must be non-null and hold a structure. The pointer is good only while that heap variable
// lives, so callers fetch it again after calls that might delete it.
GrSymbolView *gr_symbol_part(JIX_HEAPVAR *obj) {
  const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRSYMBOL_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrSymbolView *>(obj->var.value.s.arr->data + off);
}

JIX_VPTR gr_symbol_init(int argc, JIX_VPTR argv[], char *argk) {
  // The binding extends the life of the KwArgs temporary to the end of the function, so kw and
  // plain stay usable during the call.
  auto &&[kw, plain, n] = KwArgs<SetKw>(argc, argv, argk, set_table(), kMaskInit);
  return JIX_GettmpLong(JIX_igSymbolInit(self_of(plain[0]), n >= 2 ? plain[1] : nullptr, &kw));
}

void gr_symbol_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SetKw>(argc, argv, argk, set_table(), kMaskSet);
  JIX_igSymbolSetProperty(self_restored(plain[0]), &kw);
}

void gr_symbol_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table(), kMaskGet);
  get_properties(self_restored(plain[0]), kw);
}

void gr_symbol_cleanup(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_restored(argv[0]);
  const JIX_HVID id = self->hvid;
  // Device records are filed under the symbol's id, so they go while that id still means this
  // symbol.
  JIX_igSrcDestDestroyAll(id, MSG_RET, nullptr);
  self = JIX_HeapVarHashFind(id);
  if (!self) return;
  GrSymbolView *s = gr_symbol_part(self);
  const JIX_HVID held[3] = {s->color, s->fill_color, s->uvalue};
  JIX_HVID data = s->data;
  // All ids are taken out of the symbol before anything is deleted, so code run by a deletion
  // finds zeros and not half-freed fields.
  s->color = s->fill_color = s->uvalue = s->data = 0;
  JIX_StrDelete(&s->name, 1);
  for (JIX_HVID h : held) delete_if_live(h);
  // The symbol holds just a reference to DATA, which others may share, so the reference is dropped
  // and not the object. The colours and the user value are its own variables and are deleted.
  if (data && live(data)) JIX_HeapDecrRefCount(&data, 1);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igSymbolRestore(JIX_HEAPVAR *symbol) {
  // A null symbol or one without the stale mark is left alone. Clearing the mark at the end makes
  // the step run once per restored symbol.
  if (!symbol || !(symbol->flags & JIX_HV_STALE)) return;
  GrSymbolView *s = gr_symbol_part(symbol);
  if (s->version < kAlphaVersion) s->alpha_channel = 1.0f;
  if (JIX_HEAPVAR *c = live(s->color)) c->flags |= JIX_HV_NOAUTO;
  symbol->flags &= ~JIX_HV_STALE;
}

// Expects a fresh symbol: the ids are overwritten, not released. Returns 0 when the data argument
// is refused as an object, otherwise 1. kw must not be null.
int JIX_igSymbolInit(JIX_HEAPVAR *symbol, JIX_VPTR data, GrSymbolSetKw *kw) {
  const JIX_HVID id = symbol->hvid;
  GrSymbolView *s = gr_symbol_part(symbol);
  s->top = s->bottom = 0;
  s->version = kSymbolVersion;
  s->antialias = 0;
  s->color = s->fill_color = s->data = s->uvalue = 0;
  s->size[0] = s->size[1] = s->size[2] = 1.0;
  s->thick = 1.0f;
  // The 1 is the shape code, so a symbol made without data is built-in shape 1, unfilled. The
  // changed bit makes the first drawing start from empty caches.
  s->flags = kSymbolChanged | 1;
  s->alpha_channel = 1.0f;
  if (data) {
    if (data->type == JIX_TYP_OBJREF) {
      JIX_HEAPVAR *obj = data_object(data, "1", MSG_RET);
      if (!obj) return 0;
      set_data_object(id, obj->hvid);
    } else {
      // The positional argument is clamped without a message, so -3 becomes 0 and a number above
      // the last shape becomes the last shape. The DATA keyword refuses the large number instead.
      const JIX_LONG code = std::clamp<JIX_LONG>(scalar_long(data), 0, kSymbolShapes);
      set_code(id, code);
    }
  }
  // Keywords come after the positional argument, so a DATA keyword overrides it.
  JIX_igSymbolSetProperty(JIX_HeapVarHashFind(id), kw);
  return 1;
}

void JIX_igSymbolSetProperty(JIX_HEAPVAR *symbol, GrSymbolSetKw *kw) {
  const JIX_HVID id = symbol->hvid;
  // Records whether the cached device geometry must be rebuilt. DATA and ANTIALIAS set it;
  // colours, size, thickness, fill and alpha are read at each drawing and need no rebuild.
  bool changed = false;
  if (kw->data_given) {
    JIX_VPTR v = kw->data;
    if (v->type == JIX_TYP_OBJREF) {
      JIX_HEAPVAR *obj = data_object(v, "DATA", MSG_LONGJMP);
      set_data_object(id, obj->hvid);
    } else {
      JIX_LONG code = scalar_long(v);
      if (code > kSymbolShapes) JIX_Message(JIX_M_PLOT_PSYMBAD, MSG_LONGJMP);
      set_code(id, code < 0 ? 0 : code);
    }
    changed = true;
  }
  if (kw->antialias_given) {
    if (kw->antialias < 0 || kw->antialias > 3) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "ANTIALIAS");
    gr_symbol_part(JIX_HeapVarHashFind(id))->antialias = kw->antialias;
    changed = true;
  }
  if (kw->color_given) set_colour(id, &GrSymbolView::color, kw->color);
  if (kw->fill_color_given) set_colour(id, &GrSymbolView::fill_color, kw->fill_color);
  GrSymbolView *s = gr_symbol_part(JIX_HeapVarHashFind(id));
  if (kw->filled_given) {
    if (kw->filled)
      s->flags |= kSymbolFilled;
    else
      s->flags &= ~kSymbolFilled;
  }
  if (kw->size_given) {
    JIX_VPTR d = JIX_VarTypeConvert(kw->size, JIX_TYP_DOUBLE);
    s = gr_symbol_part(JIX_HeapVarHashFind(id));
    // A scalar sets all three axes, while an array replaces just its leading ones: [2, 3] on a
    // size of 1, 1, 1 gives 2, 3, 1. More than three elements bring a message, the old size stays,
    // and the remaining keywords are still handled.
    if (!(d->flags & JIX_VAR_ARRAY)) {
      s->size[0] = s->size[1] = s->size[2] = d->value.d;
    } else if (d->value.arr->n_elts > 3) {
      JIX_Message(JIX_M_GR2_PAT_BADARR, MSG_RET, "SIZE", "3 or fewer");
    } else {
      std::memcpy(s->size, d->value.arr->data, static_cast<size_t>(d->value.arr->n_elts) * sizeof(double));
    }
    if (d != kw->size) JIX_Deltmp(d);
  }
  s = gr_symbol_part(JIX_HeapVarHashFind(id));
  if (kw->thick_given) s->thick = kw->thick > kThickMax ? kThickMax : (kw->thick >= 0.0f ? kw->thick : 0.0f);
  if (kw->name_given) it_set_text(s->name, it_text(kw->name));
  if (kw->uvalue_given) {
    const JIX_HVID old = s->uvalue;
    s->uvalue = 0;
    delete_if_live(old);
    // An undefined UVALUE removes the old value and stores none. For any other, the symbol is
    // looked up again after the new variable has been made.
    if (kw->uvalue->type != JIX_TYP_UNDEF) {
      const JIX_HVID made = JIX_HeapVarNew(JIX_TYP_PTR, kw->uvalue, JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP)->hvid;
      gr_symbol_part(JIX_HeapVarHashFind(id))->uvalue = made;
    }
  }
  s = gr_symbol_part(JIX_HeapVarHashFind(id));
  if (kw->alpha_channel_given && kw->alpha_channel != s->alpha_channel) {
    // Written as a negated range test so that a NaN is refused too. A refusal keeps the old alpha
    // and lets the call go on.
    if (!(kw->alpha_channel >= 0.0f && kw->alpha_channel <= 1.0f))
      JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "ALPHA_CHANNEL");
    else
      s->alpha_channel = kw->alpha_channel;
  }
  if (changed) gr_symbol_part(JIX_HeapVarHashFind(id))->flags |= kSymbolChanged;
}

// Settles the two tags whose type varies. A three-element colour gives dims {1, 3} of bytes, and
// no colour gives a scalar LONG with room for -1. The caller's color_dims is pointed to, not
// copied.
void JIX_igSymbolSetTagDims(JIX_HEAPVAR *symbol, JIX_STRUCT_TAG_DEF *tags, JIX_MEMINT color_dims[2]) {
  const GrSymbolView *s = gr_symbol_part(symbol);
  auto type = [](int c) { return reinterpret_cast<void *>(static_cast<uintptr_t>(c)); };
  JIX_HEAPVAR *colour = live(s->color);
  if (colour && (colour->var.flags & JIX_VAR_ARRAY)) {
    color_dims[0] = 1;
    color_dims[1] = colour->var.value.arr->n_elts;
    tags[2].dims = color_dims;
    tags[2].type = type(JIX_TYP_BYTE);
  } else {
    tags[2].dims = nullptr;
    tags[2].type = type(JIX_TYP_LONG);
  }
  tags[3].type = type(code_of(*s) == kSymbolObject ? JIX_TYP_OBJREF : JIX_TYP_LONG);
}

// The structure must have been built from tags that JIX_igSymbolSetTagDims prepared for the
// symbol's current state. The raw copies below trust that the COLOR and DATA slots have the
// matching size.
void JIX_igSymbolGetProperty(JIX_HEAPVAR *symbol, JIX_VPTR all) {
  const GrSymbolView *s = gr_symbol_part(symbol);
  JIX_STRUCT_DEF *sdef = all->value.s.sdef;
  UCHAR *data = all->value.s.arr->data;
  auto at = [&](int index) { return data + JIX_StructTagInfoByIndex(sdef, index, MSG_LONGJMP, nullptr); };
  std::memcpy(at(0), &s->alpha_channel, sizeof(float));
  std::memcpy(at(1), &s->antialias, sizeof(JIX_LONG));
  JIX_HEAPVAR *colour = live(s->color);
  if (colour && (colour->var.flags & JIX_VAR_ARRAY) && colour->var.type == JIX_TYP_BYTE) {
    std::memcpy(at(2), colour->var.value.arr->data, static_cast<size_t>(colour->var.value.arr->n_elts));
  } else {
    const JIX_LONG none = -1;
    std::memcpy(at(2), &none, sizeof none);
  }
  if (code_of(*s) == kSymbolObject) {
    JIX_HVID ref = s->data;
    std::memcpy(at(3), &ref, sizeof ref);
    // The structure holds a reference of its own.
    if (ref) JIX_HeapIncrRefCount(&ref, 1);
  } else {
    const JIX_LONG code = code_of(*s);
    std::memcpy(at(3), &code, sizeof code);
  }
  it_set_text(*reinterpret_cast<JIX_STRING *>(at(4)), it_text(s->name));
  std::memcpy(at(5), s->size, sizeof s->size);
  std::memcpy(at(6), &s->thick, sizeof(float));
}

void JIX_igSymbolLabelBox(GrSymbolView *symbol, const double position[3], const float *baseline, const float *up,
                          double margin, double corners[8][3]) {
  double box[3][2];
  shape_box(*symbol, box);
  double grow = 0;
  for (int k = 0; k < 3; ++k) {
    // A negative size turns the interval round: 0 to 1 times -2 gives 0 and -2, which the swap
    // puts back as -2 to 0.
    box[k][0] *= symbol->size[k];
    box[k][1] *= symbol->size[k];
    if (box[k][0] > box[k][1]) std::swap(box[k][0], box[k][1]);
    grow = std::max(grow, box[k][1] - box[k][0]);
  }
  // The margin is a fraction of the longest side and is added equally on every side. A flat box of
  // 4 by 4 by 0 with margin 0.1 grows by 0.4 each way to 4.8 by 4.8 by 0.8.
  grow *= margin;
  for (int k = 0; k < 3; ++k) {
    box[k][0] -= grow;
    box[k][1] += grow;
  }
  // Corners 0 to 3 go round the face of lowest z, and corners 4 to 7 repeat them at the highest z,
  // so corner i + 4 lies opposite corner i.
  static const int pick[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  double points[8][3];
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 3; ++k) points[i][k] = box[k][pick[i][k]];
  double m[16];
  // The scaled box is turned about the symbol's origin and then moved to position, the same
  // sequence that JIX_igSymbolDrawSelf gives to its matrices.
  JIX_igTextOrientMatrix(baseline ? baseline : kBaseline, up ? up : kUp, 0, 0, m);
  JIX_MMPointMatMult_d(&points[0][0], &corners[0][0], 8, m, 1);
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 3; ++k) corners[i][k] += position[k];
}

void JIX_igSymbolDrawSelf(JIX_HEAPVAR *symbol, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, const float *baseline,
                          const float *up, const double *position, int ndim, int own_colours) {
  if (!symbol || !dest || !position || !gr_has_class(symbol, kPredef_JIXGRSYMBOL)) return;
  const JIX_HVID id = symbol->hvid;
  const JIX_HVID dest_id = dest->hvid;
  const JIX_HVID view_id = view ? view->hvid : 0;
  DestinationHold hold(dest_id);
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_DS_TABLE *t = srcdest_table(dest, sd);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  if (!t || !ctx) return;
  JIX_igSymbolRestore(symbol);
  const GrSymbolView s = *gr_symbol_part(symbol);
  const JIX_LONG code = code_of(s);
  // The drawing bit ends recursion: if the DATA object contains this very symbol, the inner call
  // returns here. A symbol with zero width and height has nothing to show.
  if ((s.size[0] == 0 && s.size[1] == 0) || (s.flags & kSymbolDrawing) || code == 0) return;
  // Codes between the last shape and kSymbolObject would index past the shape tables.
  if (code != kSymbolObject && code > kSymbolShapes) return;

  JIX_GR_COLOR stroke{}, fill{};
  bool has_stroke = false, has_fill = false;
  if (own_colours) {
    for (auto [held, colour, taken] :
         {std::tuple{s.color, &stroke, &has_stroke}, {s.fill_color, &fill, &has_fill}}) {
      if (!held) continue;
      JIX_HEAPVAR *hv = live(held);
      // A colour id whose variable has gone is reported and nothing is drawn. This return comes
      // before PushMatrix, so there is no matrix to pop.
      if (!hv) {
        JIX_Message(JIX_M_OBJREF_BAD, MSG_RET, ("<PtrHeapVar" + std::to_string(held) + ">").c_str());
        return;
      }
      JIX_igInitColorFromVPTR(colour, &hv->var, 1);
      *taken = true;
    }
  } else {
    // In the host's colours, stroke and fill stay unset and the context carries this flag for the
    // length of the drawing. Both ways out below clear it.
    ctx->flags |= JIX_DS_CTX_F_COLOR_LOCK;
  }
  JIX_ERRSTATE es{};
  t->SetAlphaChannel(ctx, s.alpha_channel);
  t->PushMatrix(ctx, MSG_RET, &es);
  double m[16];
  // For a two-dimensional position the third element is not read and z is 0.
  const double at[3] = {position[0], position[1], ndim >= 3 ? position[2] : 0.0};
  // A vertex is scaled first, then turned, then moved, so the matrices are multiplied on in the
  // reverse order. With size 2, no turn and position (5, 5), the vertex (1, 0, 0) lands at (7, 5,
  // 0); the position itself is not scaled.
  translation(at, m);
  t->MultMatrix(ctx, m);
  JIX_igTextOrientMatrix(baseline ? baseline : kBaseline, up ? up : kUp, 0, 0, m);
  t->MultMatrix(ctx, m);
  scaling(s.size, m);
  t->MultMatrix(ctx, m);
  try {
    if (code == kSymbolObject) {
      JIX_HEAPVAR *obj = live(s.data);
      if (!obj) {
        JIX_Message(JIX_M_OBJREF_BAD, MSG_RET, "DATA");
      } else {
        gr_symbol_part(JIX_HeapVarHashFind(id))->flags |= kSymbolDrawing;
        JIX_VARIABLE dest_ref{}, view_ref{};
        dest_ref.type = view_ref.type = JIX_TYP_OBJREF;
        dest_ref.value.hvid = dest_id;
        view_ref.value.hvid = view_id;
        JIX_VPTR args[2] = {&dest_ref, &view_ref};
        // Without a view the DATA object is drawn with the destination alone
        // (a null view would make its DRAW refuse the call).
        JIX_igSrcDestCallDraw(ctx, JIX_OBJ_CALL_ORDINARY, ident_predef(kPredef_DRAW), obj, nullptr, view_id ? 2 : 1,
                              args, nullptr, nullptr, 0);
        // The object's DRAW can run code that deletes the symbol, so it is looked up again before
        // the bit is cleared.
        if (JIX_HEAPVAR *self = JIX_HeapVarHashFind(id)) gr_symbol_part(self)->flags &= ~kSymbolDrawing;
      }
    } else {
      draw_shape(id, dest_id, t, ctx, sd, has_stroke ? &stroke : nullptr, has_fill ? &fill : nullptr, &es);
    }
  } catch (...) {
    // A drawing bit left set would make every later call return early, and a matrix left pushed
    // would shift whatever is drawn next. The cleanup therefore happens before the error is passed
    // on.
    if (JIX_HEAPVAR *self = JIX_HeapVarHashFind(id)) gr_symbol_part(self)->flags &= ~kSymbolDrawing;
    ctx->flags &= ~JIX_DS_CTX_F_COLOR_LOCK;
    t->PopMatrix(ctx, MSG_RET, nullptr);
    throw;
  }
  ctx->flags &= ~JIX_DS_CTX_F_COLOR_LOCK;
  t->PopMatrix(ctx, MSG_RET, &es);
}

}  // extern "C"

// Takes one reference or an array of them and returns the id of a new heap variable, or 0 for a
// scalar null reference or a refused value.
JIX_HVID igMakeSymbolArrayPtr(JIX_VPTR value) {
  if (value->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(value, MSG_LONGJMP);
  const bool array = (value->flags & JIX_VAR_ARRAY) != 0;
  if (!array && !value->value.hvid) return 0;
  const JIX_MEMINT n = array ? value->value.arr->n_elts : 1;
  const JIX_HVID *ids = array ? reinterpret_cast<const JIX_HVID *>(value->value.arr->data) : &value->value.hvid;
  // All elements are checked before anything is allocated. One that is not a symbol rejects the
  // whole value, and a refusal leaves nothing to free.
  for (JIX_MEMINT i = 0; i < n; ++i) {
    JIX_HEAPVAR *obj = JIX_ObjValidate(ids[i], MSG_RET);
    if (!obj) return 0;
    if (!gr_has_class(obj, kPredef_JIXGRSYMBOL)) {
      JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "SYMBOL");
      return 0;
    }
  }
  return JIX_HeapVarNew(JIX_TYP_PTR, value, JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP)->hvid;
}
