// Colour records, colour property values and vertex-colour arrays.
#include "ograph/scene/attributes/color.hpp"

#include <cstring>

#include "runtime/values/variable.hpp"

namespace {

// Moves colours between BYTE variables and JIX_GR_COLOR records, and builds the private heap
// variables in which colour properties are kept. Reading goes through check_stored, which fixes
// the permitted shapes, and then through set_index, set_rgb or set_form, so a record's form
// follows the shape of the array. The property setters convert with as_byte, which yields a
// temporary of its own, and pass that to hold, which gives its storage to a heap variable.
constexpr JIX_ULONG kFlagsOfForm = JIX_GR_COLOR_F_INDEX | JIX_GR_COLOR_F_ALPHA;

using jix::var_is_array;

// Sets the form bits (index, alpha) and clears the transient bit; the other
// bits stay as the caller set them.
void set_form(JIX_GR_COLOR *color, JIX_ULONG form) {
  color->flags = (color->flags & ~(kFlagsOfForm | JIX_GR_COLOR_F_TRANSIENT)) | form;
}

void set_index(JIX_GR_COLOR *color, UCHAR index) {
  set_form(color, JIX_GR_COLOR_F_INDEX);
  color->c.bits = 0;
  color->c.index = index;
}

void set_rgb(JIX_GR_COLOR *color, const UCHAR *p, bool alpha) {
  set_form(color, alpha ? JIX_GR_COLOR_F_ALPHA : 0);
  color->c.bits = 0;
  color->c.rgba[0] = p[0];
  color->c.rgba[1] = p[1];
  color->c.rgba[2] = p[2];
  color->c.rgba[3] = alpha ? p[3] : 255;
}

// i modulo n, never negative (a negative vertex index must not read before
// the data).
JIX_MEMINT wrap(JIX_LONG i, JIX_MEMINT n) {
  // The remainder takes the sign of i: with n = 4, -1 gives -1 and then 3, while 5 gives 1. n must
  // not be zero.
  JIX_MEMINT r = JIX_MEMINT{i} % n;
  return r < 0 ? r + n : r;
}

// The colour variable's data, after checking that it is a BYTE value of a
// stored colour's shape: a scalar, a 1-D array, or [1 | 3 | 4, n].
void check_stored(JIX_VPTR var) {
  if (var->type != JIX_TYP_BYTE) JIX_Message(JIX_M_INVALCOLOR, MSG_LONGJMP);
  if (!var_is_array(var)) return;
  const JIX_ARRAY *a = var->value.arr;
  if (a->n_dim > 2) JIX_Message(JIX_M_INVALCOLOR, MSG_LONGJMP);
  if (a->n_dim == 2 && a->dim[0] != 1 && a->dim[0] != 3 && a->dim[0] != 4)
    JIX_Message(JIX_M_INVALCOLOR, MSG_LONGJMP);
}

// A BYTE temporary of value's shape holding a copy of its bytes; value is
// BYTE. Null after reporting through action and errstate.
JIX_VPTR byte_copy(JIX_VPTR value, int action, JIX_ERRSTATE *errstate) {
  if (!var_is_array(value)) return JIX_GettmpByte(value->value.c);
  JIX_VPTR t = JIX_GettmpErrstate(action, errstate);
  if (!t) return nullptr;
  t->type = JIX_TYP_BYTE;
  const JIX_ARRAY *src = value->value.arr;
  JIX_MEMINT dim[JIX_MAX_ARRAY_DIM];
  std::memcpy(dim, src->dim, sizeof dim);
  JIX_ARRAY *a = JIX_MakeArrayErrstate(src->n_dim, dim, t, 1, 0, action, errstate);
  if (!a) {
    JIX_Freetmp(t);
    return nullptr;
  }
  std::memcpy(a->data, src->data, static_cast<size_t>(src->n_elts));
  return t;
}

// A new private pointer heap variable that takes over the BYTE temporary t
// (returned to the pool); its identifier, 0 on failure.
JIX_HVID hold(JIX_VPTR t, int action) {
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, t, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, action);
  // The temporary goes back to the pool whether or not the heap variable was made, so callers must
  // not touch t afterwards.
  JIX_Deltmp(t);
  return hv ? hv->hvid : 0;
}

// value converted to BYTE as a temporary of its own (a copy when it is BYTE
// already), or null after reporting through action and errstate.
JIX_VPTR as_byte(JIX_VPTR value, int action, JIX_ERRSTATE *errstate) {
  JIX_VPTR v = JIX_VarTypeConvertErrstate(value, JIX_TYP_BYTE, action, errstate);
  // The conversion hands back value itself when it had nothing to convert; hold would then take
  // the caller's own storage, hence the copy.
  if (!v || v != value) return v;
  return byte_copy(value, action, errstate);
}

// Refusals of a property setter: a refusal already pending is printed as
// information first; the new one is recorded, not printed.
struct Refusals {
  int local_flag = 0;
  JIX_ERRSTATE local_es{};
  int *flag;
  JIX_ERRSTATE *es;
  // Null arguments are replaced by the local members, so the other methods need no null checks.
  Refusals(int *f, JIX_ERRSTATE *e) : flag(f ? f : &local_flag), es(e ? e : &local_es) {}
  void pending() {
    if (*flag) JIX_MessageThrowErrstate(MSG_INFO, es);
  }
  void record(int code, const char *arg = nullptr) {
    pending();
    JIX_MessageSyscode2(code, JIX_MSG_SYSCODE_NONE, 0, MSG_SUPPRESS, es, arg);
    *flag = 1;
  }
  void adopt(const JIX_ERRSTATE &scratch) {
    pending();
    *es = scratch;
    *flag = 1;
  }
};

// Scalars and 1-D arrays of any length pass; a 2-D array needs 1, 3 or 4 as its first dimension.
// The flag is set on a refusal and is not cleared here, so the caller has to start it at zero.
JIX_HVID make_color_array(JIX_VPTR value, int *error_flag, JIX_ERRSTATE *errstate) {
  Refusals refusals(error_flag, errstate);
  if (var_is_array(value)) {
    const JIX_ARRAY *a = value->value.arr;
    if (a->n_dim > 2) {
      refusals.record(JIX_M_ARRAY_ONLY1OR2DIM, "COLOR");
      return 0;
    }
    if (a->n_dim == 2 && a->dim[0] != 1 && a->dim[0] != 3 && a->dim[0] != 4) {
      refusals.record(JIX_M_INVALCOLOR);
      return 0;
    }
  }
  JIX_ERRSTATE scratch{};
  // Conversion errors go to scratch first, because errstate may still hold an earlier refusal that
  // adopt must print before overwriting it.
  JIX_VPTR t = as_byte(value, MSG_SUPPRESS, &scratch);
  if (!t) {
    refusals.adopt(scratch);
    return 0;
  }
  return hold(t, MSG_RET);
}

}  // namespace

extern "C" {

// With several colours the record only borrows the array's bytes through c.vector, so it must not
// outlive var's data. count is then the number of colours; 0 marks a colour held in the record
// itself.
void JIX_igInitColorFromVPTR(JIX_GR_COLOR *color, JIX_VPTR var, int single) {
  check_stored(var);
  color->count = 0;
  if (!var_is_array(var)) {
    set_index(color, var->value.c);
    return;
  }
  const JIX_ARRAY *a = var->value.arr;
  UCHAR *data = a->data;
  if (a->n_dim == 1) {
    // With single set, BYTE[3] or BYTE[4] is one RGB or RGBA colour and another length gives its
    // first byte as an index. Without it, BYTE[3] means three indices.
    if (single) {
      if (a->dim[0] == 3 || a->dim[0] == 4)
        set_rgb(color, data, a->dim[0] == 4);
      else
        set_index(color, data[0]);
      return;
    }
    set_form(color, JIX_GR_COLOR_F_INDEX);
    color->count = static_cast<JIX_LONG>(a->dim[0]);
    color->c.vector = data;
    return;
  }
  const JIX_MEMINT channels = a->dim[0];
  set_form(color, channels == 1 ? JIX_GR_COLOR_F_INDEX : channels == 4 ? JIX_GR_COLOR_F_ALPHA : 0);
  color->count = static_cast<JIX_LONG>(a->dim[1]);
  color->c.vector = data;
}

JIX_HVID JIX_igMakeSingleColorPtr(JIX_VPTR value, int black_default, int action, JIX_ERRSTATE *errstate) {
  bool use_default = value == nullptr;
  if (value && var_is_array(value)) {
    const JIX_MEMINT first = value->value.arr->dim[0];
    if (first != 3 && first != 4) {
      JIX_MessageSyscode2(JIX_M_INVALCOLOR, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
      return 0;
    }
  } else if (value) {
    // Tested as LONG because BYTE has no sign: -1 would turn into 255 and pass for an index
    // instead of asking for the default.
    JIX_VPTR l = JIX_VarTypeConvertErrstate(value, JIX_TYP_LONG, action, errstate);
    if (!l) return 0;
    use_default = l->value.l < 0;
    if (l != value) JIX_Deltmp(l);
  }
  if (use_default) {
    JIX_VPTR t = nullptr;
    auto *rgb = reinterpret_cast<UCHAR *>(JIX_MakeTempVector(JIX_TYP_BYTE, 3, JIX_ARR_FILL_ZERO, &t));
    const UCHAR level = black_default ? 0 : 255;
    rgb[0] = rgb[1] = rgb[2] = level;
    return hold(t, action);
  }
  JIX_VPTR t = as_byte(value, action, errstate);
  return t ? hold(t, action) : 0;
}

JIX_HVID igMakeColorArrayPtr(JIX_VPTR value, int *error_flag, JIX_ERRSTATE *errstate) {
  return make_color_array(value, error_flag, errstate);
}

JIX_HVID igChangeColorArrayPtr(JIX_HVID old, JIX_VPTR value, int *error_flag, JIX_ERRSTATE *errstate) {
  const JIX_HVID made = make_color_array(value, error_flag, errstate);
  // The old variable goes only once the new one exists. After a refusal the return is 0 and old is
  // still alive, so the caller must keep its identifier.
  if (made && old && JIX_HeapVarHashFind(old)) JIX_HeapVarDelete(old, nullptr, 0);
  return made;
}

JIX_HVID JIX_igNewColorArrayVar(JIX_HVID color_hvid, int vector, JIX_LONG n) {
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(color_hvid);
  if (!hv || n < 1) return 0;
  JIX_VPTR color = &hv->var;
  // k is the number of bytes per colour. With vector set, a BYTE[3] colour and n = 10 give BYTE[3,
  // 10], and n = 1 gives BYTE[3]; with vector clear the same colour counts as a list of indices
  // and gives BYTE[1, 10].
  JIX_MEMINT k = 1;
  if (var_is_array(color)) {
    const JIX_ARRAY *a = color->value.arr;
    if (a->n_dim == 2 || (a->n_dim == 1 && vector)) k = a->dim[0];
  }
  if (n == 1 && k == 1) return hold(JIX_GettmpByte(0), MSG_RET);
  JIX_MEMINT dim[2] = {k, n};
  const int n_dim = n == 1 && vector ? 1 : 2;
  JIX_VPTR t = JIX_GettmpErrstate(MSG_RET, nullptr);
  if (!t) return 0;
  t->type = JIX_TYP_BYTE;
  JIX_ARRAY *a = JIX_MakeArrayErrstate(n_dim, dim, t, 1, 0, MSG_RET, nullptr);
  if (!a) {
    JIX_Freetmp(t);
    return 0;
  }
  std::memset(a->data, 0, static_cast<size_t>(a->arr_len));
  return hold(t, MSG_RET);
}

void JIX_igColorFromArray(JIX_GR_COLOR *color, JIX_VPTR var, JIX_LONG i, int vector) {
  check_stored(var);
  color->count = 0;
  if (!var_is_array(var)) {
    set_index(color, var->value.c);
    return;
  }
  const JIX_ARRAY *a = var->value.arr;
  const UCHAR *data = a->data;
  if (a->n_dim == 1) {
    const JIX_MEMINT n = a->dim[0];
    if (!vector)
      set_index(color, data[wrap(i, n)]);
    else if (n == 3 || n == 4)
      set_rgb(color, data, n == 4);
    else
      set_index(color, data[0]);
    return;
  }
  const JIX_MEMINT c = a->dim[0];
  // For BYTE[3, 4] and i = 5, wrap gives 1 and p points at byte 3, the second colour.
  const UCHAR *p = data + c * wrap(i, a->dim[1]);
  if (c == 1) {
    set_index(color, p[0]);
  } else if (c == 4) {
    set_rgb(color, p, true);
  } else {
    // RGB: the alpha byte keeps what the record held.
    set_form(color, 0);
    color->c.rgba[0] = p[0];
    color->c.rgba[1] = p[1];
    color->c.rgba[2] = p[2];
  }
}

// The array's shape, not the record's flags, decides how many bytes are written; a scalar or
// one-channel target takes the first byte.
void JIX_igColorToArray(const JIX_GR_COLOR *color, JIX_VPTR var, JIX_LONG i, int vector) {
  check_stored(var);
  const UCHAR *src = color->c.rgba;
  if (!var_is_array(var)) {
    var->value.c = src[0];
    return;
  }
  const JIX_ARRAY *a = var->value.arr;
  UCHAR *data = a->data;
  if (a->n_dim == 1) {
    const JIX_MEMINT n = a->dim[0];
    if (!vector)
      data[wrap(i, n)] = src[0];
    else if (n == 3 || n == 4)
      std::memcpy(data, src, static_cast<size_t>(n));
    else
      data[0] = src[0];
    return;
  }
  const JIX_MEMINT c = a->dim[0];
  std::memcpy(data + c * wrap(i, a->dim[1]), src, static_cast<size_t>(c));
}

void JIX_igColorInterpolate(const JIX_GR_COLOR *a, const JIX_GR_COLOR *b, float f, JIX_GR_COLOR *result) {
  // Copied first so that result may be the same record as a or b.
  const JIX_GR_COLOR ca = *a, cb = *b;
  // An index cannot be blended, so the nearer end is taken, a at exactly 0.5. The form of a
  // decides for both colours.
  if (ca.flags & JIX_GR_COLOR_F_INDEX) {
    result->flags = (result->flags & ~(JIX_GR_COLOR_F_ALPHA | JIX_GR_COLOR_F_TRANSIENT)) | JIX_GR_COLOR_F_INDEX;
    result->c.index = f <= 0.5f ? ca.c.index : cb.c.index;
    return;
  }
  result->flags &= ~(JIX_GR_COLOR_F_INDEX | JIX_GR_COLOR_F_TRANSIENT);
  auto mix = [f](UCHAR x, UCHAR y) -> UCHAR {
    const float from = float(x);
    // The added half rounds to nearest: 10 and 20 at f = 0.25 give 12.5 + 0.5 = 13. Fractions
    // outside 0 to 1 can leave the byte range, so the result is clamped before the cast.
    const float v = from + f * (float(y) - from) + 0.5f;
    if (!(v > 0.0f)) return 0;  // also a NaN fraction
    if (v >= 255.0f) return 255;
    return static_cast<UCHAR>(v);
  };
  const int channels = (ca.flags & JIX_GR_COLOR_F_ALPHA) ? 4 : 3;
  for (int k = 0; k < channels; ++k) result->c.rgba[k] = mix(ca.c.rgba[k], cb.c.rgba[k]);
}

}  // extern "C"
