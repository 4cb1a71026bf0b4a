// Structure references: the levels that keep a reference's steps between the
// interpreter's calls, the result shape, gathering selected elements into a
// value, storing and incrementing through the steps, and the object paths
// (instance data inside methods, properties of objects that overload
// operators, objects held in tags).
//
// Selections are lists of 64-bit byte offsets made by the subscript engine,
// relative to the start of the step's element area, so nested subscripted
// steps never build intermediate values.
#include "runtime/structs/structref.hpp"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "compiler/interp/interp.hpp"
#include "host/tpool.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/types.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

struct Step {
  JIX_MEMINT offset;                          // the tag's offset inside its element (0 for the base)
  JIX_VPTR tmpl;                              // the base variable, or the tag's template
  JIX_VPTR sel;                               // byte offsets of the selected elements, or null
  bool empty;                                 // the subscripts select nothing
  bool array_sub;                             // some subscript is an array: a one-element dimension stays
  JIX_VPTR saved[kStructRefSavedSubscripts];  // subscripts kept for an overloaded call
  int n_saved;                                // subscripts
  uint32_t kinds;
  int total;  // stack values
};

struct JIX_STRUCT_REF_LEVEL {
  int step;
  int store_error;
  UCHAR *data;           // the base's first element
  JIX_IDENT *property;   // the property read or written through a property base
  bool property_base;    // step 0 is an object used through its properties
  JIX_HVID object;       // the object whose instance data is the base
  JIX_IDENT *attribute;  // the base is the value of this variable attribute
  bool plain_value;      // step 0 is a value without tags: the step names an attribute
  JIX_VPTR given_base;   // the variable Begin was given
  JIX_VPTR owned_base;   // a value the level made and frees
  JIX_VARIABLE view;     // one object reference picked out of an array
  JIX_FRAME *frame;      // the frame whose code took the level
  Step steps[kStructRefMaxStep + 1];
};

// The levels in use are the first g_count. A level stays taken while its
// reference's code runs a call (s.kid = f(n), self.child = OBJ_NEW(...)),
// so recursion through such a statement takes one level per activation:
// the store grows with it, and only the levels of one frame, references
// nested inside one another, are limited.
std::deque<JIX_STRUCT_REF_LEVEL> g_levels(kStructRefLevels);
int g_count = 0;

constexpr const char *kRefText = "Structure reference";

JIX_STRUCT_REF_LEVEL &current_level() {
  if (g_count <= 0) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "no structure reference is being evaluated");
  return g_levels[g_count - 1];
}

UCHAR *data_of(JIX_VPTR v) { return var_is_array(v) ? v->value.arr->data : reinterpret_cast<UCHAR *>(&v->value); }

void free_temp(JIX_VPTR v) {
  if (v && (v->flags & JIX_VAR_TEMP)) JIX_Deltmp(v);
}

// ---- Steps ----------------------------------------------------------------

JIX_MEMINT elt_len(const Step &s) {
  return var_is_array(s.tmpl) ? s.tmpl->value.arr->elt_len : type_size(s.tmpl->type);
}

JIX_MEMINT selected_count(const Step &s) { return s.sel ? var_count(s.sel) : var_count(s.tmpl); }

// Calls f with the address of every element the step visits in its area at
// addr: the selected ones, every element of an array, or the single one.
template <class F> void for_each_element(const Step &s, UCHAR *addr, F &&f) {
  if (s.sel) {
    const auto *off = reinterpret_cast<const JIX_LONG64 *>(data_of(s.sel));
    const JIX_MEMINT n = var_count(s.sel);
    for (JIX_MEMINT k = 0; k < n; ++k) f(addr + off[k], k);
    return;
  }
  const JIX_MEMINT n = var_count(s.tmpl), len = elt_len(s);
  for (JIX_MEMINT k = 0; k < n; ++k) f(addr + k * len, k);
}

void free_step(Step &s) {
  free_temp(s.sel);
  for (int k = 0; k < s.total; ++k) free_temp(s.saved[k]);
  s = Step{};
}

void clear_steps(JIX_STRUCT_REF_LEVEL &L) {
  for (int i = 0; i <= L.step; ++i) free_step(L.steps[i]);
  L.step = 0;
}

void pop_level(JIX_STRUCT_REF_LEVEL &L, bool free_base) {
  clear_steps(L);
  if (L.owned_base) JIX_Deltmp(L.owned_base);
  L.owned_base = nullptr;
  if (free_base) free_temp(L.given_base);
  L.given_base = nullptr;
  --g_count;
}

// Keeps the n subscripts (their values at top, `values` of them) in step s
// for a later call that selects with them; the level frees them.
void save_subscripts(Step &s, int n, uint32_t kinds, JIX_VPTR *top, int values) {
  if (values > kStructRefSavedSubscripts)
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "too many subscripts for an overloaded structure reference");
  s.n_saved = n;
  s.kinds = kinds;
  s.total = values;
  for (int k = 0; k < values; ++k) s.saved[k] = top[k - values + 1];
}

// The step's selection from its subscripts (the top n subscripts, kinds).
void make_selection(Step &s, int n, uint32_t kinds, JIX_VPTR *top, int *used) {
  s.array_sub = JIX_SubscriptAnyArray(n, static_cast<int>(kinds), top) != 0;
  int consumed = 0;
  JIX_VPTR sel = JIX_SubscriptGeneral(s.tmpl, top, n, static_cast<int>(kinds), &consumed, 1);
  *used += consumed;
  if (!sel || (sel->flags & JIX_VAR_NULL) || var_count(sel) == 0) {
    free_temp(sel);
    s.empty = true;
    return;
  }
  s.sel = sel;
}

// Dimensions of the elements that steps from..last select, fastest first;
// returns their number (0: one element, no dimension).
int JIX_StructRefDims(const JIX_STRUCT_REF_LEVEL &L, int from, JIX_MEMINT *dims) {
  int nd = 0;
  for (int i = L.step; i >= from; --i) {
    const Step &s = L.steps[i];
    const JIX_MEMINT n = selected_count(s);
    bool contributes = n != 1 ? (s.sel || var_is_array(s.tmpl))
                              : (i == L.step && s.tmpl->type != JIX_TYP_STRUCT && (!s.sel || s.array_sub));
    if (!contributes) continue;
    JIX_VPTR shape = s.sel ? s.sel : s.tmpl;
    if (!var_is_array(shape)) {
      if (s.sel) {
        if (nd >= JIX_MAX_ARRAY_DIM) JIX_Message(JIX_M_BADARRDNUM, MSG_LONGJMP, JIX_MAX_ARRAY_DIM);
        dims[nd++] = 1;
      }
      continue;
    }
    const JIX_ARRAY *a = shape->value.arr;
    for (int k = 0; k < a->n_dim; ++k) {
      if (nd >= JIX_MAX_ARRAY_DIM) JIX_Message(JIX_M_BADARRDNUM, MSG_LONGJMP, JIX_MAX_ARRAY_DIM);
      dims[nd++] = a->dim[k];
    }
  }
  while (nd > 1 && dims[nd - 1] == 1) --nd;
  return nd;
}

// ---- Objects ----------------------------------------------------------------

JIX_HEAPVAR *live_object(JIX_VPTR v) {
  JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, v);
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv && (hv->flags & JIX_HV_OBJ) ? hv : nullptr;
}

bool is_object_ref(JIX_VPTR v) { return v->type == JIX_TYP_OBJREF; }

bool scalar_or_one(JIX_VPTR v) { return var_count(v) == 1; }

[[noreturn]] void hidden_instance_data(JIX_VPTR v) {
  JIX_Message(JIX_M_OBJ_HIDEIDATA, MSG_LONGJMP, JIX_VarName(v));
  std::abort();  // not reached: the message unwinds
}

// Reports why the object reference v gives no instance data here.
[[noreturn]] void refuse_object(JIX_VPTR v) {
  JIX_HVID id = scalar_or_one(v) ? JIX_HeapVarScalar(JIX_TYP_OBJREF, v) : 0;
  if (!var_is_array(v) && !live_object(v)) JIX_Message(JIX_M_OBJREF_BAD, MSG_LONGJMP, JIX_HeapVarName(id, 0, 1));
  hidden_instance_data(v);
}

// The name that a too-deep report gives for the base.
const char *base_name(JIX_VPTR v) {
  if (v->type == JIX_TYP_STRUCT) return struct_def_name(v->value.s.sdef);
  if (is_object_ref(v) && scalar_or_one(v))
    if (JIX_HEAPVAR *hv = live_object(v); hv && hv->var.type == JIX_TYP_STRUCT)
      return struct_def_name(hv->var.value.s.sdef);
  return "<Anonymous>";
}

// Makes v the level's base at step 0; a tag step needs it to be a
// structure, an attribute step takes anything.
void set_value_base(JIX_STRUCT_REF_LEVEL &L, JIX_VPTR v, UCHAR *data) {
  if (v->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(v, MSG_LONGJMP);
  L.steps[0] = Step{};
  L.steps[0].tmpl = v;
  L.data = data ? data : data_of(v);
}

// Makes v (a structure) the level's base at step 0.
void set_struct_base(JIX_STRUCT_REF_LEVEL &L, JIX_VPTR v, UCHAR *data) {
  if (v->type != JIX_TYP_STRUCT) JIX_MessageVE_STRUC_REQ(v, MSG_LONGJMP);
  set_value_base(L, v, data);
}

// Makes the object's instance structure the base.
void set_instance_base(JIX_STRUCT_REF_LEVEL &L, JIX_HEAPVAR *hv) {
  L.object = hv->hvid;
  L.property_base = false;
  set_struct_base(L, &hv->var, nullptr);
}

JIX_VPTR call_property_routine(const char *name, JIX_VPTR object, JIX_IDENT *property, JIX_VPTR value) {
  JIX_SYSFUN_DEF2 *r = sysrtn_lookup(false, name);
  if (!r) {
    std::string text = std::string("the property routine ") + name + " is not available";
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, text.c_str());
  }
  JIX_VPTR prop = JIX_StrToSTRING(property ? property->name : "");
  JIX_VPTR argv[3] = {object, prop, value};
  try {
    reinterpret_cast<JIX_SYSRTN_PRO>(r->funct_addr)(3, argv, nullptr);
  } catch (...) {
    JIX_Deltmp(prop);
    throw;
  }
  JIX_Deltmp(prop);
  return value;
}

JIX_VPTR get_property(JIX_STRUCT_REF_LEVEL &L) {
  JIX_VPTR out = JIX_Gettmp();
  try {
    call_property_routine("JIX_OBJECT::GETPROPERTYBYIDENTIFIER", L.steps[0].tmpl, L.property, out);
  } catch (...) {
    JIX_Deltmp(out);
    throw;
  }
  L.data = data_of(out);
  return out;
}

// The object reference in v as a scalar view kept in the level (the
// element that the subscripts select, or the only element).
JIX_VPTR pick_object(JIX_STRUCT_REF_LEVEL &L, JIX_VPTR v, int &n, uint32_t kinds, JIX_VPTR *top, int *used) {
  if (!var_is_array(v)) return v;
  const int values = n ? JIX_SubscriptValueCount(n, kinds) : 0;
  bool string_sub = false;
  for (int k = 0; k < values; ++k) string_sub |= top[-k]->type == JIX_TYP_STRING;
  JIX_MEMINT index = 0;
  if (n && string_sub) return v;  // left for the overloaded subscripting
  if (n) {
    int consumed = 0;
    JIX_VPTR idx = JIX_SubscriptGeneral(v, top, n, static_cast<int>(kinds), &consumed, 0);
    *used += consumed;
    n = 0;
    bool one = idx && var_count(idx) == 1;
    if (one) index = static_cast<JIX_MEMINT>(*reinterpret_cast<JIX_LONG64 *>(data_of(idx)));
    free_temp(idx);
    if (!one) JIX_Message(JIX_M_NOT1ELT, MSG_LONGJMP, JIX_VarName(v));
  } else if (var_count(v) != 1) {
    JIX_Message(JIX_M_NOT1ELT, MSG_LONGJMP, JIX_VarName(v));
  }
  L.view = JIX_VARIABLE{};
  L.view.type = JIX_TYP_OBJREF;
  L.view.value.hvid = reinterpret_cast<JIX_HVID *>(v->value.arr->data)[index];
  return &L.view;
}

// Begin on an object reference: instance data, a property base, or a
// plain value from overloaded subscripting (returned for the caller to use
// as the structure base; null when Begin is done).
JIX_VPTR begin_on_object(JIX_STRUCT_REF_LEVEL &L, JIX_VPTR v, int n, uint32_t kinds, JIX_VPTR *top, int *used) {
  v = pick_object(L, v, n, kinds, top, used);
  JIX_HEAPVAR *hv = var_is_array(v) ? nullptr : live_object(v);
  if (hv && struct_ref_instance_access(v, hv)) {
    set_instance_base(L, hv);
    return nullptr;
  }
  if (!JIX_OperIsOverloadObject(v)) refuse_object(v);
  if (n) {
    int consumed = 0;
    JIX_VPTR r = JIX_SubscriptOverloadBrackets(v, n, static_cast<int>(kinds), top, &consumed, nullptr);
    *used += consumed;
    if (!is_object_ref(r)) {
      L.owned_base = r;
      return r;
    }
    L.owned_base = r;
    v = r;
    if (!scalar_or_one(r) || !JIX_OperIsOverloadObject(r)) hidden_instance_data(r);
  }
  L.property_base = true;
  L.steps[0] = Step{};
  L.steps[0].tmpl = v;
  return nullptr;
}

// ---- Strided transfers ---------------------------------------------------------
//
// When every step after step i names one element (no subscripts, no tag
// array) up to the last, which names its whole tag, each element of step i
// holds the data of the last step as one block at the same offset: a fetch
// or a store moves such blocks with one loop over step i's elements.

struct Block {
  JIX_MEMINT offset;  // from the element of step i
  JIX_MEMINT bytes;   // the last step's data in one element of step i
};

bool block_after(const JIX_STRUCT_REF_LEVEL &L, int i, Block &b) {
  b.offset = 0;
  for (int j = i + 1; j <= L.step; ++j) {
    const Step &s = L.steps[j];
    if (s.sel || s.empty || s.n_saved) return false;
    if (j < L.step && var_count(s.tmpl) != 1) return false;
    b.offset += s.offset;
  }
  const Step &last = L.steps[L.step];
  b.bytes = elt_len(last) * var_count(last.tmpl);
  return true;
}

// The elements that step s visits in its area: at its selection's byte
// offsets, else every stride bytes.
struct Positions {
  const JIX_LONG64 *off;
  JIX_MEMINT n, stride;
  explicit Positions(const Step &s)
      : off(s.sel ? reinterpret_cast<const JIX_LONG64 *>(data_of(s.sel)) : nullptr),
        n(selected_count(s)),
        stride(elt_len(s)) {}
};

// Gathers (Gather: from the elements at base into the run at run) or
// scatters (from the run into the elements) one block of bytes per element
// k of [first, last); the run's blocks are run_step bytes apart (0: one
// block for every element). A block of a word's size moves as a word.
template <size_t W, bool Gather>
void move_words(UCHAR *base, const Positions &p, UCHAR *run, JIX_MEMINT run_step, JIX_MEMINT first, JIX_MEMINT last,
                JIX_MEMINT bytes) {
  auto one = [&](UCHAR *element, UCHAR *in_run) {
    const size_t n = W ? W : static_cast<size_t>(bytes);
    UCHAR word[W ? W : 1];
    if constexpr (W != 0) {
      std::memcpy(word, Gather ? element : in_run, n);
      std::memcpy(Gather ? in_run : element, word, n);
    } else {
      std::memcpy(Gather ? in_run : element, Gather ? element : in_run, n);
    }
  };
  // Four at a time, so that the loads of four elements overlap.
  UCHAR *r = run + first * run_step;
  JIX_MEMINT k = first;
  if (p.off) {
    for (; k + 4 <= last; k += 4, r += 4 * run_step) {
      one(base + p.off[k], r);
      one(base + p.off[k + 1], r + run_step);
      one(base + p.off[k + 2], r + 2 * run_step);
      one(base + p.off[k + 3], r + 3 * run_step);
    }
    for (; k < last; ++k, r += run_step) one(base + p.off[k], r);
    return;
  }
  const JIX_MEMINT stride = p.stride;
  UCHAR *e = base + first * stride;
  for (; k + 4 <= last; k += 4, e += 4 * stride, r += 4 * run_step) {
    one(e, r);
    one(e + stride, r + run_step);
    one(e + 2 * stride, r + 2 * run_step);
    one(e + 3 * stride, r + 3 * run_step);
  }
  for (; k < last; ++k, e += stride, r += run_step) one(e, r);
}

// The same over every element, on the pool's threads when the run is long
// enough; a scatter through a selection, which may name an element twice
// (the last value stays), runs in order on this thread.
template <bool Gather>
void move_blocks(UCHAR *base, const Positions &p, UCHAR *run, JIX_MEMINT run_step, JIX_MEMINT bytes) {
  auto part = [&](JIX_MEMINT first, JIX_MEMINT last) {
    switch (bytes) {
      case 1: move_words<1, Gather>(base, p, run, run_step, first, last, bytes); return;
      case 2: move_words<2, Gather>(base, p, run, run_step, first, last, bytes); return;
      case 4: move_words<4, Gather>(base, p, run, run_step, first, last, bytes); return;
      case 8: move_words<8, Gather>(base, p, run, run_step, first, last, bytes); return;
      case 16: move_words<16, Gather>(base, p, run, run_step, first, last, bytes); return;
      default: move_words<0, Gather>(base, p, run, run_step, first, last, bytes);
    }
  };
  if (!Gather && p.off)
    part(0, p.n);
  else
    tpool_run(p.n, bytes, nullptr, part);
}

// ---- Fetch ------------------------------------------------------------------

void JIX_StructRefGather(const JIX_STRUCT_REF_LEVEL &L, int i, UCHAR *addr, UCHAR *&out) {
  const Step &s = L.steps[i];
  if (Block b; i < L.step && block_after(L, i, b)) {
    const Positions p(s);
    move_blocks<true>(addr + b.offset, p, out, b.bytes, b.bytes);
    out += p.n * b.bytes;
    return;
  }
  if (i == L.step) {
    const JIX_MEMINT len = elt_len(s);
    if (!s.sel && var_is_array(s.tmpl)) {
      const size_t bytes = static_cast<size_t>(len * var_count(s.tmpl));
      std::memcpy(out, addr, bytes);
      out += bytes;
      return;
    }
    for_each_element(s, addr, [&](UCHAR *e, JIX_MEMINT) {
      std::memcpy(out, e, static_cast<size_t>(len));
      out += len;
    });
    return;
  }
  const JIX_MEMINT next = L.steps[i + 1].offset;
  for_each_element(s, addr, [&](UCHAR *e, JIX_MEMINT) { JIX_StructRefGather(L, i + 1, e + next, out); });
}

bool any_empty(const JIX_STRUCT_REF_LEVEL &L) {
  for (int i = 0; i <= L.step; ++i)
    if (L.steps[i].empty) return true;
  return false;
}

// The object's bracket method on the subscripts saved in step s: the read
// (value null) or the store of value. The saved subscripts stay the level's
// until it is given back (a compound assignment reads, then stores, through
// them).
JIX_VPTR saved_brackets(Step &s, JIX_VPTR value) {
  return JIX_SubscriptOverloadBrackets(s.tmpl, s.n_saved, static_cast<int>(s.kinds), &s.saved[s.total - 1], nullptr,
                                       value);
}

// The property's value, or with subscripts the elements they select in it.
JIX_VPTR get_property_selection(JIX_STRUCT_REF_LEVEL &L) {
  JIX_VPTR v = get_property(L);
  Step &ps = L.steps[L.step];
  if (!ps.n_saved) return v;
  JIX_VPTR r = interp_subscript_read(v, &ps.saved[ps.total - 1], ps.n_saved, ps.kinds);
  L.data = data_of(r);
  return r;
}

JIX_VPTR fetch_value(JIX_STRUCT_REF_LEVEL &L) {
  if (L.property_base) return get_property_selection(L);
  Step &cur = L.steps[L.step];
  if (cur.n_saved) return saved_brackets(cur, nullptr);
  if (any_empty(L)) return JIX_GettmpNULL();
  JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
  int nd = JIX_StructRefDims(L, 0, dims);
  JIX_VPTR last = cur.tmpl;
  const int type = last->type;
  JIX_VPTR result = nullptr;
  UCHAR *out;
  JIX_MEMINT n = 1;
  for (int k = 0; k < nd; ++k) n *= dims[k];
  if (type == JIX_TYP_STRUCT) {
    if (nd == 0) dims[nd++] = 1;
    out = reinterpret_cast<UCHAR *>(JIX_MakeTempStruct(last->value.s.sdef, nd, dims, &result, 0));
  } else if (nd > 0) {
    result = JIX_Gettmp();
    result->type = static_cast<UCHAR>(type);
    JIX_MakeArray(nd, dims, result, type_size(type));
    out = result->value.arr->data;
  } else {
    result = JIX_Gettmp();
    result->type = static_cast<UCHAR>(type);
    out = reinterpret_cast<UCHAR *>(&result->value);
  }
  UCHAR *start = out;
  JIX_StructRefGather(L, 0, L.data, out);
  // The copied bytes share what the structure owns; the result gets its own.
  if (type == JIX_TYP_STRING) {
    JIX_StrDup(reinterpret_cast<JIX_STRING *>(start), n);
    result->flags |= JIX_VAR_DYNAMIC;
  } else if (type == JIX_TYP_STRUCT) {
    JIX_STRUCT_DEF *sdef = last->value.s.sdef;
    JIX_StructHeapIncrRef(sdef, start, n);
    JIX_StructDupStrings(sdef, start, n);
  } else if (type_is_heap(type)) {
    JIX_HeapIncrRefCount(reinterpret_cast<JIX_HVID *>(start), n);
  } else if (type == JIX_TYP_BYTE && (last->flags & JIX_VAR_BOOLEAN)) {
    result->flags |= JIX_VAR_BOOLEAN;
  }
  return result;
}

// Starts the level again from a value (fetched so far): an object used
// through its properties takes tag as its property (returns true: the tag
// step is done); another object gives its instance structure where its
// instance data may be seen, else (attribute: tag names a variable attribute
// the step may take) stays as the value; anything else becomes the base.
bool restart_from(JIX_STRUCT_REF_LEVEL &L, JIX_VPTR val, JIX_IDENT *tag, bool attribute = false) {
  clear_steps(L);
  if (L.owned_base) JIX_Deltmp(L.owned_base);
  L.owned_base = val;
  L.property_base = false;
  L.property = nullptr;
  L.object = 0;
  L.attribute = nullptr;
  if (!is_object_ref(val)) {
    set_value_base(L, val, nullptr);
    return false;
  }
  if (JIX_OperIsOverloadObject(val)) {
    L.property_base = true;
    L.steps[0].tmpl = val;
    L.property = tag;
    L.step = 1;
    return true;
  }
  JIX_HEAPVAR *hv = var_is_array(val) ? nullptr : live_object(val);
  // The object held in a tag is no more open than any other object.
  if (!hv || !struct_ref_instance_access(val, hv)) {
    if (!attribute) refuse_object(val);
    set_value_base(L, val, nullptr);
    return false;
  }
  set_instance_base(L, hv);
  return false;
}

// Starts the level again from the value of the variable attribute attr of
// the value so far (the object itself when the base is its instance data;
// the level's value itself when it has no tags). Such a level can be read
// but not changed.
void JIX_StructRefVarAttr(JIX_STRUCT_REF_LEVEL &L, JIX_IDENT *attr) {
  JIX_VPTR so_far = L.plain_value             ? L.steps[0].tmpl
                    : L.object && L.step == 0 ? JIX_GettmpObjRef(L.object)
                                              : fetch_value(L);
  if (L.plain_value) L.given_base = nullptr;  // freed here
  L.plain_value = false;
  JIX_VPTR value = nullptr;
  try {
    value = JIX_InterpVarAttrValue(so_far, attr);
  } catch (...) {
    free_temp(so_far);
    throw;
  }
  free_temp(so_far);
  restart_from(L, value, nullptr);
  L.attribute = attr;
}

// ---- Store ------------------------------------------------------------------

struct Value {
  UCHAR *data;
  JIX_MEMINT n;
  int n_dim;  // 0: a scalar
  const JIX_MEMINT *dims;
  JIX_MEMINT elt_len;
};

[[noreturn]] void conflicting(JIX_VPTR value) {
  JIX_Message(JIX_M_CONF_STRUCT, MSG_LONGJMP, "structure tag", JIX_VarName(value));
  std::abort();  // not reached: the message unwinds
}

// A tag whose elements hold no strings and no heap references: its bytes
// are its value.
bool plain_tag(JIX_VPTR tmpl) {
  if (tmpl->type == JIX_TYP_STRUCT) return !tmpl->value.s.sdef->contains_refs;
  return tmpl->type != JIX_TYP_STRING && !type_is_heap(tmpl->type);
}

// The store of step i's elements as blocks (see block_after) of a plain
// tag: true when done; false leaves it, and whatever it reports, to the
// walk over the elements, which stores the same bytes.
bool store_blocks(const JIX_STRUCT_REF_LEVEL &L, int i, UCHAR *addr, const Value &v) {
  const Step &s = L.steps[i], &last = L.steps[L.step];
  Block b;
  if (!plain_tag(last.tmpl) || !block_after(L, i, b)) return false;
  const JIX_MEMINT n_sel = selected_count(s), elt = elt_len(last), count = var_count(last.tmpl);
  const bool tag_array = var_is_array(last.tmpl);
  const Positions p(s);
  UCHAR *base = addr + b.offset;
  JIX_MEMINT here[JIX_MAX_ARRAY_DIM];
  if (n_sel == 1 || v.n_dim == 0 || v.n_dim < JIX_StructRefDims(L, i, here)) {
    // Every element takes the whole value.
    if (!tag_array) {
      if (v.n != 1) return false;
      move_blocks<false>(base, p, v.data, 0, elt);
    } else if (v.n_dim == 0) {
      // A scalar goes to every element of the tag array.
      std::vector<UCHAR> pattern(static_cast<size_t>(b.bytes));
      for (JIX_MEMINT c = 0; c < count; ++c) std::memcpy(pattern.data() + c * elt, v.data, static_cast<size_t>(elt));
      move_blocks<false>(base, p, pattern.data(), 0, b.bytes);
    } else {
      if (v.n > count) return false;
      move_blocks<false>(base, p, v.data, 0, v.n * elt);
    }
    return true;
  }
  // Each element takes its slice of the value.
  JIX_MEMINT follow[JIX_MAX_ARRAY_DIM];
  const int nf = JIX_StructRefDims(L, i + 1, follow);
  for (int k = 0; k < nf; ++k)
    if (v.dims[k] != follow[k]) return false;
  const JIX_MEMINT slice = v.n / n_sel;
  if (slice * n_sel != v.n || (tag_array ? nf == 0 || slice > count : slice != 1)) return false;
  move_blocks<false>(base, p, v.data, slice * elt, slice * elt);
  return true;
}

void JIX_StructRefStoreLevel(const JIX_STRUCT_REF_LEVEL &L, int i, UCHAR *addr, const Value &v, JIX_VPTR value) {
  const Step &s = L.steps[i];
  JIX_VPTR type_var = L.steps[L.step].tmpl;
  const JIX_MEMINT n_sel = selected_count(s);
  if (i < L.step && store_blocks(L, i, addr, v)) return;
  if (i < L.step) {
    const JIX_MEMINT next = L.steps[i + 1].offset;
    JIX_MEMINT here[JIX_MAX_ARRAY_DIM];
    if (n_sel == 1 || v.n_dim == 0 || v.n_dim < JIX_StructRefDims(L, i, here)) {
      for_each_element(s, addr,
                       [&](UCHAR *e, JIX_MEMINT) { JIX_StructRefStoreLevel(L, i + 1, e + next, v, value); });
      return;
    }
    JIX_MEMINT follow[JIX_MAX_ARRAY_DIM];
    const int nf = JIX_StructRefDims(L, i + 1, follow);
    for (int k = 0; k < nf; ++k)
      if (v.dims[k] != follow[k]) conflicting(value);
    const JIX_MEMINT slice = v.n / n_sel;
    if (slice * n_sel != v.n) conflicting(value);
    for_each_element(s, addr, [&](UCHAR *e, JIX_MEMINT k) {
      Value part{v.data + k * slice * v.elt_len, slice, nf, v.dims, v.elt_len};
      JIX_StructRefStoreLevel(L, i + 1, e + next, part, value);
    });
    return;
  }
  if (s.sel) {
    if (v.n != 1 && v.n != n_sel) conflicting(value);
    for_each_element(s, addr, [&](UCHAR *e, JIX_MEMINT k) {
      JIX_DataCopyReplace(e, v.n == 1 ? v.data : v.data + k * v.elt_len, type_var, 1);
    });
  } else if (var_is_array(s.tmpl)) {
    if (v.n_dim == 0) {
      for_each_element(s, addr, [&](UCHAR *e, JIX_MEMINT) { JIX_DataCopyReplace(e, v.data, type_var, 1); });
    } else {
      if (v.n > var_count(s.tmpl)) conflicting(value);
      JIX_DataCopyReplace(addr, v.data, type_var, v.n);
    }
  } else {
    if (v.n != 1) JIX_Message(JIX_M_NOTSCALAR, MSG_LONGJMP, JIX_VarName(value));
    JIX_DataCopyReplace(addr, v.data, type_var, 1);
  }
}

// The value in the type of the last step's template (itself when it has it).
JIX_VPTR value_for_tag(JIX_VPTR tmpl, JIX_VPTR value) {
  if (tmpl->type == JIX_TYP_STRUCT) {
    if (value->type != JIX_TYP_STRUCT ||
        (value->value.s.sdef != tmpl->value.s.sdef && !JIX_StructDefEqual(value->value.s.sdef, tmpl->value.s.sdef)))
      JIX_Message(JIX_M_CONF_STRUCT, MSG_LONGJMP, struct_def_name(tmpl->value.s.sdef), JIX_VarName(value));
    return value;
  }
  if (tmpl->type == JIX_TYP_BYTE && (tmpl->flags & JIX_VAR_BOOLEAN)) {
    if (value->type == JIX_TYP_BYTE && (value->flags & JIX_VAR_BOOLEAN)) return value;
    JIX_VPTR argv[1] = {value};
    return JIX_boolean(1, argv, nullptr);
  }
  if (value->type == tmpl->type) return value;
  return JIX_VarTypeConvert(value, tmpl->type);
}

void store_value(JIX_STRUCT_REF_LEVEL &L, JIX_VPTR value) {
  if (value->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(value, MSG_LONGJMP);
  if (value->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(value, MSG_LONGJMP);
  if (L.store_error) JIX_Message(L.store_error, MSG_LONGJMP, kRefText);
  if (L.steps[0].tmpl->flags & JIX_VAR_TEMP) JIX_Message(JIX_M_WRITE_TO_TEMP, MSG_LONGJMP, kRefText);
  if (any_empty(L)) return;
  JIX_VPTR conv = value_for_tag(L.steps[L.step].tmpl, value);
  try {
    Value v{data_of(conv), var_count(conv), 0, nullptr,
            conv->type == JIX_TYP_STRUCT ? conv->value.arr->elt_len : type_size(conv->type)};
    if (var_is_array(conv) && conv->type != JIX_TYP_STRUCT) {
      v.n_dim = conv->value.arr->n_dim;
      v.dims = conv->value.arr->dim;
    } else if (conv->type == JIX_TYP_STRUCT && conv->value.arr->n_elts > 1) {
      v.n_dim = conv->value.arr->n_dim;
      v.dims = conv->value.arr->dim;
    }
    JIX_StructRefStoreLevel(L, 0, L.data, v, value);
  } catch (...) {
    if (conv != value) JIX_Deltmp(conv);
    throw;
  }
  if (conv != value) JIX_Deltmp(conv);
}

void JIX_StructRefIncrementLevel(const JIX_STRUCT_REF_LEVEL &L, int i, UCHAR *addr, int up) {
  const Step &s = L.steps[i];
  if (i == L.step) {
    const int type = s.tmpl->type;
    if (!s.sel && var_is_array(s.tmpl)) {
      JIX_VarIncrementData(type, addr, var_count(s.tmpl), up);
      return;
    }
    for_each_element(s, addr, [&](UCHAR *e, JIX_MEMINT) { JIX_VarIncrementData(type, e, 1, up); });
    return;
  }
  const JIX_MEMINT next = L.steps[i + 1].offset;
  for_each_element(s, addr, [&](UCHAR *e, JIX_MEMINT) { JIX_StructRefIncrementLevel(L, i + 1, e + next, up); });
}

// A variable attribute is read only.
void refuse_attribute_change(const JIX_STRUCT_REF_LEVEL &L) {
  if (L.attribute) JIX_Message(JIX_M_VAR_ATTRNOMODIFY, MSG_LONGJMP, L.attribute->name);
}

// Sets the property to value (freed when a temporary).
void set_property(JIX_STRUCT_REF_LEVEL &L, JIX_VPTR value) {
  call_property_routine("JIXITCOMPONENT::SETPROPERTYBYIDENTIFIER", L.steps[0].tmpl, L.property, value);
  free_temp(value);
}

// Stores value (freed when a temporary) as the property, or with subscripts
// into the elements they select in the property's value, which is then set
// as a whole.
void store_property(JIX_STRUCT_REF_LEVEL &L, JIX_VPTR value) {
  Step &ps = L.steps[L.step];
  if (!ps.n_saved) {
    set_property(L, value);
    return;
  }
  JIX_VPTR whole = get_property(L);
  try {
    interp_subscript_store(whole, value, &ps.saved[ps.total - 1], ps.n_saved, ps.kinds);
  } catch (...) {
    JIX_Deltmp(whole);
    throw;
  }
  set_property(L, whole);
}

// The first tag step on a value that has no tags (a plain-value level): a
// variable attribute (true: done), else the value begins an ordinary
// reference, which reports why it has no such tag.
bool attribute_of_value(JIX_STRUCT_REF_LEVEL &L, JIX_IDENT *tag, int n) {
  JIX_VPTR v = L.steps[0].tmpl;
  if (tag && JIX_InterpIsVarAttr(tag)) {
    if (n) JIX_Message(JIX_M_STATIC_NOSUBSCRIPT, MSG_LONGJMP, tag->name);
    JIX_StructRefVarAttr(L, tag);
    return true;
  }
  L.plain_value = false;
  if (tag && !is_object_ref(v)) JIX_Message(JIX_M_VAR_ILLATTRIBUTE, MSG_LONGJMP, tag->name);
  pop_level(L, false);
  JIX_StructRefBegin(v, 0, 0, nullptr, nullptr, nullptr, 0);
  return false;
}

// The next level, cleared, for a reference on base.
JIX_STRUCT_REF_LEVEL &take_level(JIX_VPTR base, int store_error) {
  JIX_FRAME *const frame = JIX_CurrentFrame();
  if (g_count >= kStructRefLevels) {
    int nested = 0;
    for (int i = g_count - 1; i >= 0 && g_levels[i].frame == frame; --i) ++nested;
    if (nested >= kStructRefLevels) JIX_Message(JIX_M_STRUC_TOODEEP, MSG_LONGJMP, base_name(base));
    if (static_cast<size_t>(g_count) == g_levels.size()) g_levels.emplace_back();
  }
  JIX_STRUCT_REF_LEVEL &L = g_levels[g_count++];
  L.frame = frame;
  L.step = 0;
  L.store_error = store_error;
  L.data = nullptr;
  L.property = nullptr;
  L.property_base = false;
  L.object = 0;
  L.attribute = nullptr;
  L.plain_value = false;
  L.given_base = base;
  L.owned_base = nullptr;
  L.steps[0] = Step{};
  return L;
}

}  // namespace

int &struct_ref_level_count() { return g_count; }

bool struct_ref_instance_access(JIX_VPTR var, JIX_HEAPVAR *hv) {
  JIX_FRAME *frame = JIX_CurrentFrame();
  if (!frame || !frame->routine || !(frame->routine->flags & JIX_PROBLK_F_METHOD)) return false;
  if (!JIX_OperIsOverloadObject(var)) return true;
  // An object that overloads operators shows its instance data only to its
  // own methods through their SELF: the first parameter slot (or the
  // variable bound to it), holding an instance of the method's class. A
  // variable merely named like SELF, or another object, sees nothing.
  const bool is_self = (frame->n_vars > 0 && var == &frame->vars[0]) ||
                       (frame->args && frame->n_args > 0 && var == frame->args[0]);
  if (!is_self || hv->var.type != JIX_TYP_STRUCT || !hv->var.value.s.sdef->object) return false;
  const char *method = frame->routine->name ? frame->routine->name->name : "";
  const char *sep = std::strstr(method, "::");
  if (!sep) return false;
  return JIX_ObjContainsClassByStr(hv->var.value.s.sdef->object, method, static_cast<int>(sep - method), 0,
                                   MSG_RET) != 0;
}

bool struct_ref_opens(JIX_VPTR v) {
  if (v->type == JIX_TYP_STRUCT || (v->type == JIX_TYP_UNDEF && !(v->flags & JIX_VAR_NULL))) return true;
  if (!is_object_ref(v) || !scalar_or_one(v) || (v->flags & JIX_VAR_FILE) || !live_object(v)) return false;
  JIX_FRAME *frame = JIX_CurrentFrame();
  const bool in_method = frame && frame->routine && (frame->routine->flags & JIX_PROBLK_F_METHOD);
  return in_method || JIX_OperIsOverloadObject(v);
}

void struct_ref_begin_on_value(JIX_VPTR v) {
  if (struct_ref_opens(v)) {
    JIX_StructRefBegin(v, 0, 0, nullptr, nullptr, nullptr, 0);
    return;
  }
  JIX_STRUCT_REF_LEVEL &L = take_level(v, 0);
  L.plain_value = true;
  L.steps[0].tmpl = v;
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_StructRefBegin(JIX_VPTR base, int n, uint32_t kinds, UCHAR *data, JIX_VPTR *top, int *used,
                        int store_error) {
  if (used) *used = 0;
  int local_used = 0;
  if (!used) used = &local_used;
  JIX_STRUCT_REF_LEVEL &L = take_level(base, store_error);
  try {
    JIX_VPTR v = base;
    if (is_object_ref(v)) {
      v = begin_on_object(L, v, n, kinds, top, used);
      if (!v) return;
      n = 0;
      data = nullptr;
    }
    set_struct_base(L, v, data);
    if (n) make_selection(L.steps[0], n, kinds, top, used);
  } catch (...) {
    pop_level(L, false);
    throw;
  }
}

void JIX_StructRefTag(JIX_IDENT *tag, int n, uint32_t kinds, JIX_VPTR *top, int *used) {
  JIX_STRUCT_REF_LEVEL &L = current_level();
  int local_used = 0;
  if (!used) used = &local_used;
  *used = 0;
  if (L.plain_value && attribute_of_value(L, tag, n)) return;
  const int values = n ? JIX_SubscriptValueCount(n, kinds) : 0;
  // A tag index is one number; read in 64 bits, one beyond the range of a
  // LONG is refused rather than wrapped onto some tag.
  JIX_LONG64 index = 0;
  std::string index_text;
  if (!tag) {
    JIX_VPTR iv = top[-values];
    index_text = JIX_VarName(iv);
    index = JIX_Long64Scalar(iv);
    free_temp(iv);
  }
  // A name that is no tag may still be a variable attribute of the value.
  const bool attribute = tag && !n && JIX_InterpIsVarAttr(tag);
  const char *tag_text = tag ? tag->name : index_text.c_str();
  if (L.step >= kStructRefMaxStep) JIX_Message(JIX_M_STRUC_TOODEEP, MSG_LONGJMP, tag_text);

  Step *cur = &L.steps[L.step];
  const bool on_object = L.property_base || is_object_ref(cur->tmpl);
  if (!tag && on_object && !cur->n_saved) {
    // A tag index reaches past the properties into the instance data.
    JIX_VPTR obj = cur->tmpl;
    JIX_HEAPVAR *hv = var_is_array(obj) ? nullptr : live_object(obj);
    if (!hv || !struct_ref_instance_access(obj, hv)) hidden_instance_data(obj);
    JIX_VPTR keep = L.owned_base;
    L.owned_base = nullptr;
    clear_steps(L);
    set_instance_base(L, hv);
    L.owned_base = keep;
  } else if (on_object) {
    if (L.step == 0 && L.property_base && !cur->sel && !cur->empty && !cur->n_saved) {
      L.property = tag;
      Step &ps = L.steps[++L.step];
      ps = Step{};
      ps.tmpl = L.steps[0].tmpl;
      // Subscripts of the property select in its value: they wait in this
      // step for the fetch, the store or the step.
      if (n) {
        save_subscripts(ps, n, kinds, top, values);
        *used = values;
      }
      return;
    }
    if (L.step > 1) JIX_Message(JIX_M_OBJ_OVL_NOSTRUCTNEST, MSG_LONGJMP);
    JIX_VPTR val = fetch_value(L);
    if (restart_from(L, val, tag, attribute)) return;
  }

  cur = &L.steps[L.step];
  JIX_VPTR cv = cur->tmpl;
  JIX_STRUCT_DEF *sdef = cv->type == JIX_TYP_STRUCT ? cv->value.s.sdef : nullptr;
  JIX_STRUCT_TAG *found = nullptr;
  if (tag && sdef)
    for (int i = 0; i < sdef->ntags && !found; ++i)
      if (sdef->tags[i].id == tag) found = &sdef->tags[i];
  if (attribute && !found) {
    JIX_StructRefVarAttr(L, tag);
    return;
  }
  if (!sdef) JIX_MessageVE_STRUC_REQ(cv, MSG_LONGJMP);
  if (tag) {
    if (!found) JIX_Message(JIX_M_TAG_UNDEF, MSG_LONGJMP, tag->name, struct_def_name(sdef));
  } else {
    if (index < 0 || index >= sdef->ntags)
      JIX_Message(JIX_M_TAG_ILLGL, MSG_LONGJMP, index_text.c_str(), struct_def_name(sdef));
    found = &sdef->tags[index];
  }
  Step &ns = L.steps[++L.step];
  ns = Step{};
  ns.offset = found->offset;
  ns.tmpl = &found->var;
  if (n) {
    if (is_object_ref(ns.tmpl) && !var_is_array(ns.tmpl)) {
      JIX_VPTR val = fetch_value(L);
      if (JIX_OperIsOverloadObject(val)) {
        // The object's own subscripting runs when the value is taken.
        restart_from(L, val, nullptr);
        // The object is the whole reference now: its subscripts wait in the
        // first step, which fetch and store read.
        L.property_base = false;
        L.step = 0;
        save_subscripts(L.steps[0], n, kinds, top, values);
        *used = values + (tag ? 0 : 1);
        return;
      }
      JIX_Deltmp(val);
    }
    make_selection(ns, n, kinds, top, used);
  }
  if (!tag) ++*used;
}

JIX_VPTR JIX_StructRefFetch(int free_base, int pop) {
  JIX_STRUCT_REF_LEVEL &L = current_level();
  JIX_VPTR result = fetch_value(L);
  if (pop) pop_level(L, free_base != 0);
  return result;
}

void JIX_StructRefStore(JIX_VPTR value, int pop) {
  JIX_STRUCT_REF_LEVEL &L = current_level();
  refuse_attribute_change(L);
  if (L.property_base) {
    store_property(L, value);
  } else if (L.steps[L.step].n_saved) {
    saved_brackets(L.steps[L.step], value);
  } else {
    store_value(L, value);
    free_temp(value);
  }
  if (pop) pop_level(L, L.property_base);
}

void JIX_StructRefIncrement(int pop, int up) {
  JIX_STRUCT_REF_LEVEL &L = current_level();
  refuse_attribute_change(L);
  if (L.property_base) {
    JIX_VPTR v = get_property(L);
    Step &ps = L.steps[L.step];
    try {
      if (ps.n_saved)
        interp_subscript_step(v, &ps.saved[ps.total - 1], ps.n_saved, ps.kinds, up);
      else
        JIX_VarIncrementData(v->type, data_of(v), var_count(v), up);
    } catch (...) {
      JIX_Deltmp(v);
      throw;
    }
    set_property(L, v);
    if (pop) pop_level(L, true);
    return;
  }
  if (Step &cur = L.steps[L.step]; cur.n_saved) {
    // Read through the object's bracket method, stepped, and stored back
    // through the other one.
    JIX_VPTR v = saved_brackets(cur, nullptr);
    try {
      JIX_VarIncrement(v, nullptr, up);
    } catch (...) {
      JIX_Deltmp(v);
      throw;
    }
    JIX_StructRefStore(v, pop);
    return;
  }
  if (L.store_error) JIX_Message(L.store_error, MSG_LONGJMP, kRefText);
  // A step of an expression's value would change nothing a program keeps.
  if (L.steps[0].tmpl->flags & JIX_VAR_TEMP) JIX_Message(JIX_M_WRITE_TO_TEMP, MSG_LONGJMP, kRefText);
  if (!any_empty(L)) JIX_StructRefIncrementLevel(L, 0, L.data, up);
  if (pop) pop_level(L, true);
}

JIX_VPTR JIX_StructGetTagValue(JIX_VPTR sv, JIX_IDENT *tag) {
  if (sv->type != JIX_TYP_STRUCT) JIX_MessageVE_STRUC_REQ(sv, MSG_LONGJMP);
  const int saved = g_count;
  try {
    JIX_StructRefBegin(sv, 0, 0, nullptr, nullptr, nullptr, JIX_M_SYSV_NOWRT);
    JIX_StructRefTag(tag, 0, 0, nullptr, nullptr);
    return JIX_StructRefFetch(0, 1);
  } catch (...) {
    while (g_count > saved) pop_level(g_levels[g_count - 1], false);
    throw;
  }
}

}  // extern "C"
