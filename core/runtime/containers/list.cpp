// LIST: construction, ADD, GET and REMOVE over the container entries, the
// subscript and PRINT overloads, and the element walk FOREACH uses.
#include "runtime/containers/list.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/containers/class_fields.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/values/convert.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/heap/obj.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "export/jix_files.h"
#include "export/jix_subscript.h"

namespace jix {
namespace {

// Control never comes back from this call, so callers write no return or else after it. The
// unreachable mark turns that into a promise to the compiler: a message mode that returned here
// would be undefined behaviour.
[[noreturn]] void user_error(const char *text) {
  JIX_Message(JIX_M_USER_ERR, MSG_LONGJMP, text);
  __builtin_unreachable();
}

// The result points into the heap variable itself, so writing through it changes the list element
// in place. Callers use it without a null test, because an identifier that is not found ends in an
// error.
JIX_VPTR element_var(JIX_HVID id) { return &JIX_HeapVarFindOrError(id, MSG_LONGJMP)->var; }

// One entry holding value at position: the new pointer heap variable's only
// reference is the node's.
void add_value(ContainerPart *c, JIX_VPTR value, JIX_LONG64 position, bool steal) {
  JIX_HEAPVAR *hv =
      JIX_HeapVarNew(JIX_TYP_PTR, value, (steal ? JIX_HEAPVAR_NEW_STEAL : 0) | JIX_HEAPVAR_NEW_COUNT0, MSG_LONGJMP);
  container_insert(c, hv->hvid, position, nullptr);
}

// Element i of the array as an entry of its own at position (its strings
// and heap references duplicated).
void add_element(ContainerPart *c, JIX_VPTR array, JIX_MEMINT i, JIX_LONG64 position) {
  // The element starts at i times the element length: i = 2 with 4-byte elements is byte 8. The
  // local variable gets its own copy, which add_value then moves into the entry, so the array
  // stays intact. Both exits delete the local, which covers whatever was not moved.
  JIX_VARIABLE one{};
  JIX_StoreScalarOrStruct(array, &one, array->value.arr->data + i * array->value.arr->elt_len);
  try {
    add_value(c, &one, position, true);
  } catch (...) {
    JIX_Delvar(&one);
    throw;
  }
  JIX_Delvar(&one);
}

// A new, empty list of the class of self.
JIX_VPTR new_list_like(JIX_HEAPVAR *self) {
  // Results keep the class of the list they came from, so a subclass of LIST yields its own kind;
  // plain LIST is the fallback when no class name is found.
  const char *cls = obj_class_name(self);
  return new_object(cls ? cls : "LIST");
}

// A list receiving a copy of each element the identifiers name, in order.
JIX_VPTR list_of(JIX_HEAPVAR *self, const JIX_HVID *ids, JIX_MEMINT n, bool take) {
  // c->count is read again for each element, so every value goes to the current end and the order
  // of ids is kept. With take the values are moved out of the named heap variables, which is only
  // right when those are about to be freed; otherwise they are copied.
  JIX_VPTR list = new_list_like(self);
  ContainerPart *c = container_fresh_part(self_of(list));
  for (JIX_MEMINT i = 0; i < n; i++) add_value(c, element_var(ids[i]), c->count, take);
  return list;
}

// Only the first element counts: [3, 5] gives 3, and a value without elements gives 0. The
// conversion may hand back v itself, so the result is freed only when it is a different variable.
JIX_LONG64 long64_of(JIX_VPTR v) {
  JIX_VPTR c = JIX_VarTypeConvert(v, JIX_TYP_LONG64);
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(c, &n, &data, 0);
  JIX_LONG64 out = n ? *reinterpret_cast<JIX_LONG64 *>(data) : 0;
  if (c != v) JIX_Deltmp(c);
  return out;
}

// The fetched references as a list of identifiers; the temporary is freed,
// which drops the references the fetch took once the caller is done.
struct Fetched {
  JIX_VPTR v = nullptr;
  // A function that returns v to its own caller must clear it first, as JIX_ListGet does, or the
  // temporary is gone before it is used. Pass the struct by reference: a copy would free the same
  // temporary twice.
  ~Fetched() {
    if (v) JIX_Deltmp(v);
  }
  bool pointers() const { return v && v->type == JIX_TYP_PTR; }
  // The pointer leads into v, so it is valid only while this object lives. A scalar pointer is
  // presented as an array of one, which lets callers loop over either form; check pointers()
  // first.
  const JIX_HVID *ids() const {
    return (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_HVID *>(v->value.arr->data) : &v->value.hvid;
  }
  JIX_MEMINT n() const { return elements(v); }
};

// Both tests are needed: a variable that is merely undefined lacks the null flag and does not
// count as null.
bool is_null(JIX_VPTR v) { return v->type == JIX_TYP_UNDEF && (v->flags & JIX_VAR_NULL); }

JIX_IDENT *list_ident() {
  static JIX_IDENT *const id = field_ident("LIST");
  return id;
}

// The container test has to come first, because the lines after it follow the heap variable and
// its class without checking either. Subclasses of LIST pass; a container of another class does
// not.
bool is_list(JIX_VPTR v) {
  if (!container_is_container(v)) return false;
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(v->value.hvid);
  return JIX_ObjContainsClassByID(hv->var.value.s.sdef->object, list_ident()) != 0;
}

// A copy of the element value behind the pointer, into a new temporary.
JIX_VPTR copy_of(JIX_HVID id) { return held_copy(element_var(id)); }

// The element values the fetched pointers name: one as a copy (or taken out
// of its heap variable), several as a new list of self's class.
JIX_VPTR values_of(JIX_HEAPVAR *self, const Fetched &f, bool take) {
  // A single fetched element comes back as the bare value, even when it was asked for with an
  // array of one index. The bracket operator differs here: it makes a list for an array subscript.
  if (f.n() == 1) {
    if (!take) return copy_of(f.ids()[0]);
    JIX_VPTR out = JIX_Gettmp();
    copy_held(element_var(f.ids()[0]), out, true);
    return out;
  }
  return list_of(self, f.ids(), f.n(), take);
}

// The removal shared by the function (want) and the procedure.
JIX_VPTR remove(JIX_VPTR self_v, JIX_VPTR indices, bool all, bool want) {
  JIX_HEAPVAR *self = self_of(self_v);
  ContainerPart *c = container_fresh_part(self);
  // With nothing to remove, the function form reports an error because it owes a value, while the
  // procedure form does nothing. Past this test, a call without indices has at least one element,
  // so the default position count - 1 is never negative.
  if (c->count == 0 && !indices) {
    if (want) user_error("List is empty.");
    return nullptr;
  }
  std::vector<JIX_LONG64> where;
  // /ALL wins over indices: when both are given, the indices are not looked at.
  if (all) {
    for (JIX_LONG64 i = 0; i < c->count; i++) where.push_back(i);
  } else if (indices) {
    if (is_null(indices)) return want ? JIX_GettmpNULL() : nullptr;
    JIX_VPTR conv = JIX_VarTypeConvert(indices, JIX_TYP_LONG64);
    JIX_MEMINT n = 0;
    char *data = nullptr;
    JIX_VarGetData(conv, &n, &data, 0);
    where.assign(reinterpret_cast<JIX_LONG64 *>(data), reinterpret_cast<JIX_LONG64 *>(data) + n);
    if (conv != indices) JIX_Deltmp(conv);
    // Negative positions count from the end: with 5 elements, -1 becomes 4 and -5 becomes 0, while
    // -6 becomes -1 and is refused. Every position is checked before the first removal, so a bad
    // index leaves the list as it was.
    for (JIX_LONG64 &p : where) {
      if (p < 0) p += c->count;
      if (p < 0 || p >= c->count) user_error("Index is out of range.");
    }
  } else {
    where.push_back(c->count - 1);
  }
  // Still possible here, for instance when the index value converts to no elements.
  if (where.empty()) return want ? JIX_GettmpNULL() : nullptr;
  Fetched f;
  // The fetch must precede the removal: its references keep the heap variables alive once their
  // nodes are gone. It uses the caller's order, so the result follows the indices as given, not
  // the sorted copy below.
  if (want) f.v = container_fetch(c, where);
  std::vector<JIX_LONG64> order = where;
  std::sort(order.begin(), order.end());
  // Removal runs from the highest position down, because taking out an element shifts those behind
  // it. For {1, 3} position 3 goes first and position 1 still names the intended element; the
  // other way round, 3 would name its neighbour.
  for (size_t k = order.size(); k-- > 0;) {
    // The list shrinks during the loop, so the position is held to the current last element. Once
    // the list is empty this gives -1 and the loop stops.
    JIX_LONG64 p = std::min<JIX_LONG64>(order[k], c->count - 1);
    if (p < 0 || !container_remove_at(c, p, nullptr, nullptr, MSG_LONGJMP, nullptr)) break;
  }
  if (!want) return nullptr;
  if (!f.pointers()) user_error("Undefined pointer array.");
  JIX_VPTR out = values_of(self, f, true);
  // The values are out of the removed elements' heap variables; those go
  // now, not at the next HEAP_GC.
  JIX_PtrFree(1, &f.v, nullptr);
  return out;
}

// The positions a subscript selects: a range (first, last, stride as the
// bracket call passes them) or indices; negative values count from the end.
std::vector<JIX_LONG64> positions_of(ContainerPart *c, bool range, JIX_VPTR sub) {
  // Callers must handle an empty result, which a range such as first 3, last 1, stride 1 gives. An
  // error is raised if any selected position lies outside the list; nothing is clipped.
  std::vector<JIX_LONG64> where;
  JIX_VPTR conv = JIX_VarTypeConvert(sub, JIX_TYP_LONG64);
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(conv, &n, &data, 0);
  const auto *d = reinterpret_cast<const JIX_LONG64 *>(data);
  // A range needs three elements in sub. With 5 list elements, first 1, last -1 and stride 2
  // become 1, 4, 2 and select 1 and 3; first -1, last 0 and stride -1 select 4 down to 0.
  if (range) {
    JIX_LONG64 first = d[0] < 0 ? d[0] + c->count : d[0];
    JIX_LONG64 last = d[1] < 0 ? d[1] + c->count : d[1];
    for (JIX_LONG64 p = first; d[2] > 0 ? p <= last : p >= last; p += d[2]) where.push_back(p);
  } else {
    where.assign(d, d + n);
    for (JIX_LONG64 &p : where)
      if (p < 0) p += c->count;
  }
  // d points into conv, so it is freed only after both branches have filled where. Freeing it
  // before the range check also means that the error exit below leaves no temporary behind.
  if (conv != sub) JIX_Deltmp(conv);
  for (JIX_LONG64 p : where)
    if (p < 0 || p >= c->count) user_error("Index is out of range.");
  return where;
}

// The value of an integer scalar as a position, as the conversion to
// LONG64 gives it; false for any other value.
bool integer_scalar(JIX_VPTR v, JIX_LONG64 &out) {
  // Lets JIX_ListBrackets skip the conversion for the common list[i]. Signed types keep their
  // sign, so -1 still counts from the end. On false, out is untouched and the caller takes the
  // general path through positions_of.
  if (v->flags & JIX_VAR_NOSCALAR_MASK) return false;
  switch (v->type) {
    case JIX_TYP_BYTE: out = v->value.c; return true;
    case JIX_TYP_INT: out = v->value.i; return true;
    case JIX_TYP_UINT: out = v->value.ui; return true;
    case JIX_TYP_LONG: out = v->value.l; return true;
    case JIX_TYP_ULONG: out = v->value.ul; return true;
    case JIX_TYP_LONG64: out = v->value.l64; return true;
    default: return false;
  }
}

// dst = value (the null value for an undefined one); a temporary value is moved.
void replace_value(JIX_VPTR dst, JIX_VPTR value) {
  // The new value is secured in kept before dst is deleted, so it survives even if it depended on
  // what dst held.
  JIX_VARIABLE kept{};
  if (value->type != JIX_TYP_UNDEF) JIX_VarCopy_strip(value, &kept, 0);
  JIX_Delvar(dst);
  // An undefined value is stored as an element that is_null recognises, rather than being refused.
  if (kept.type == JIX_TYP_UNDEF)
    dst->flags = JIX_VAR_NULL;
  else
    JIX_VarCopy_strip(&kept, dst, 1);
}

bool is_container_object(JIX_VPTR v) {
  // The tests are ordered so that each one protects the next: a nonzero scalar reference, a heap
  // variable that exists, one that holds an object, and a structure with a class. Only then is the
  // class asked about.
  if (v->type != JIX_TYP_OBJREF || (v->flags & JIX_VAR_NOSCALAR_MASK) || !v->value.hvid) return false;
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(v->value.hvid);
  if (!hv || !(hv->flags & JIX_HV_OBJ) || hv->var.type != JIX_TYP_STRUCT || !hv->var.value.s.sdef->object)
    return false;
  static JIX_IDENT *const hash = field_ident("HASH");
  JIX_OBJ_DEF *cls = hv->var.value.s.sdef->object;
  return JIX_ObjContainsClassByID(cls, list_ident()) || JIX_ObjContainsClassByID(cls, hash);
}

// The range flags flags[skip .. skip+n-1] as a new LONG vector.
JIX_VPTR flags_tail(JIX_VPTR flags, int n, int skip) {
  // Drops the flags of subscripts already used up. For list[2, 0:1] the flags are [0, 1]; with
  // skip 1 and n 1 the nested call gets [1]. The result is a temporary that the caller frees.
  JIX_VPTR out = nullptr;
  JIX_MEMINT count = n;
  auto *d = reinterpret_cast<JIX_LONG *>(JIX_MakeTempArray(JIX_TYP_LONG, 1, &count, JIX_ARR_FILL_ZERO, &out));
  std::memcpy(d, reinterpret_cast<const JIX_LONG *>(flags->value.arr->data) + skip,
              sizeof(JIX_LONG) * static_cast<size_t>(n));
  return out;
}

// The element indices the subscripts select in an ordinary value, through
// the subscript engine (a range as first:last:stride).
struct EngineSubscripts {
  // A range takes three stack entries, hence the factor 3. The stack points into bounds and at the
  // caller's subscripts, so this object must stay where it is and outlive the engine call that
  // uses it.
  JIX_VARIABLE bounds[3 * JIX_SUBSCR_MAX]{};
  JIX_VPTR stack[3 * JIX_SUBSCR_MAX]{};
  int total = 0;
  int mask = 0;
  bool all_scalar = true;
  EngineSubscripts(JIX_VPTR flags, JIX_VPTR *subs, int n, int skip) {
    // Checked before the loop because both arrays have a fixed size.
    if (n > JIX_SUBSCR_MAX) JIX_Message(JIX_M_TOOMANYSUBS, MSG_LONGJMP, JIX_SUBSCR_MAX);
    const auto *f = reinterpret_cast<const JIX_LONG *>(flags->value.arr->data) + skip;
    for (int k = 0; k < n; k++) {
      if (!f[k]) {
        // Each subscript adds three bits, with the first one ending up highest. An expression
        // followed by a range gives EXPR * 8 + RANGE_STRIDE and fills 1 + 3 = 4 stack entries.
        mask = mask * 8 + JIX_SUBSCR_EXPR;
        stack[total++] = subs[k];
        if (subs[k]->flags & JIX_VAR_NOSCALAR_MASK) all_scalar = false;
        continue;
      }
      all_scalar = false;
      mask = mask * 8 + JIX_SUBSCR_RANGE_STRIDE;
      // The bounds are read without conversion, so a range subscript must already be a LONG64
      // array of three. Negative ends are passed on as they are.
      const auto *r = reinterpret_cast<const JIX_LONG64 *>(subs[k]->value.arr->data);
      for (int j = 0; j < 3; j++) {
        JIX_VARIABLE &b = bounds[total];
        b.type = JIX_TYP_LONG64;
        b.value.l64 = r[j];
        stack[total++] = &b;
      }
    }
  }
  // The engine call is given the address of the last entry filled, so at least one subscript is
  // required.
  JIX_VPTR *top() { return &stack[total - 1]; }
};

JIX_VPTR list_compare(JIX_VPTR left, JIX_VPTR right) {
  const bool l = list_count(left) >= 0, r = list_count(right) >= 0;
  if (l && r) {
    ContainerPart *a = container_fresh_part(JIX_HeapVarHashFind(left->value.hvid));
    ContainerPart *b = container_fresh_part(JIX_HeapVarHashFind(right->value.hvid));
    // Two lists of different lengths are an error, not simply unequal. Two empty lists have no
    // pairs to compare and give the scalar 0.
    if (a->count != b->count) user_error("Lists must have the same number of elements.");
    if (a->count == 0) return JIX_GettmpByte(0);
    JIX_VPTR out = nullptr;
    JIX_MEMINT n = a->count;
    auto *d = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(JIX_TYP_BYTE, 1, &n, JIX_ARR_FILL_ZERO, &out));
    for (JIX_LONG i = 0; i < a->count; i++)
      d[i] = container_values_equal(element_var(container_item_at(a, i)), element_var(container_item_at(b, i)));
    return out;
  }
  // The list is put first whichever side it was on, so value EQ list and list EQ value make the
  // same call.
  JIX_VPTR list = l ? left : right;
  JIX_VPTR args[2] = {list, l ? right : left};
  return JIX_ContainerEquals(2, args, nullptr);
}

}  // namespace

// n is set only when the result is true. Subclasses of LIST are walked as lists too.
bool list_foreach_count(JIX_VPTR v, JIX_MEMINT &n) {
  if (!is_list(v)) return false;
  n = container_part(JIX_HeapVarHashFind(v->value.hvid))->count;
  return true;
}

// The loop variable gets a copy, so assigning to it does not change the list. An undefined element
// makes an ordinary variable undefined again instead of leaving the previous element in it. The
// caller keeps i below the count.
void list_element_into(JIX_VPTR v, JIX_MEMINT i, JIX_VPTR var) {
  ContainerPart *c = container_fresh_part(JIX_HeapVarHashFind(v->value.hvid));
  copy_held(element_var(container_item_at(c, i)), var, false);
}

std::string print_text(JIX_VPTR v) {
  if (v->type == JIX_TYP_UNDEF) return "!NULL";
  std::string line;
  // Pointers and object references print as heap variable names, not as what they refer to.
  if (v->type == JIX_TYP_PTR || v->type == JIX_TYP_OBJREF) {
    const bool is_ptr = v->type == JIX_TYP_PTR;
    const JIX_MEMINT n = elements(v);
    const auto *ids = (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_HVID *>(v->value.arr->data)
                                                 : &v->value.hvid;
    for (JIX_MEMINT j = 0; j < n; j++) {
      if (j) line += ' ';
      line += JIX_HeapVarName(ids[j], is_ptr, 1);
    }
    return line;
  }
  // A structure has no STRING conversion: it prints as PRINT writes it.
  JIX_VPTR text = v->type == JIX_TYP_STRUCT ? JIX_IOFormatToString(1, &v, nullptr, 1, nullptr, 0)
                                            : JIX_CvtString(1, &v, nullptr);
  JIX_MEMINT k = 0;
  char *td = nullptr;
  JIX_VarGetData(text, &k, &td, 0);
  const auto *ts = reinterpret_cast<const JIX_STRING *>(td);
  // One space separates the elements, and an empty string still gets its separators: 'a', '' and
  // 'b' give two spaces between a and b.
  for (JIX_MEMINT j = 0; j < k; j++) {
    if (j) line += ' ';
    if (ts[j].slen) line.append(ts[j].s, static_cast<size_t>(ts[j].slen));
  }
  // The conversion may return v itself, which belongs to the caller and must not be freed here.
  if (text != v && (text->flags & JIX_VAR_TEMP)) JIX_Deltmp(text);
  return line;
}

// An undefined source is never passed to the copy routine. A temporary destination becomes the
// null value instead, and any other destination is deleted, so it does not keep an old value.
void copy_held(JIX_VPTR src, JIX_VPTR dst, bool steal) {
  if (src->type != JIX_TYP_UNDEF) {
    JIX_VarCopy_strip(src, dst, steal ? 1 : 0);
  } else if (dst->flags & JIX_VAR_TEMP) {
    dst->flags |= JIX_VAR_NULL;
  } else {
    JIX_Delvar(dst);
  }
}

JIX_VPTR held_copy(JIX_VPTR src) {
  if (src->type == JIX_TYP_UNDEF) return JIX_GettmpNULL();
  JIX_VPTR out = JIX_Gettmp();
  JIX_VarCopy_strip(src, out, 0);
  return out;
}

// -1 means not a list, which keeps it apart from an empty list with count 0. Callers therefore
// test for >= 0, not for nonzero.
JIX_MEMINT list_count(JIX_VPTR v) {
  if (!is_list(v)) return -1;
  return container_fresh_part(JIX_HeapVarHashFind(v->value.hvid))->count;
}

// The name is a temporary of this function and is released on both the normal and the error path.
JIX_VPTR new_object(const char *cls) {
  JIX_VPTR name = JIX_StrToSTRING(cls);
  JIX_VPTR out = nullptr;
  try {
    out = JIX_ObjNew(1, &name, nullptr);
  } catch (...) {
    JIX_Deltmp(name);
    throw;
  }
  JIX_Deltmp(name);
  return out;
}

JIX_VPTR list_make() { return new_object("LIST"); }

// With steal the value is moved into the list, so the caller must not rely on its contents
// afterwards.
void list_append(JIX_VPTR list, JIX_VPTR value, bool steal) {
  ContainerPart *c = container_fresh_part(self_of(list));
  add_value(c, value, c->count, steal);
}

// Takes over value: the caller passes a temporary, such as the copy JIX_ListBrackets makes, and
// neither uses nor frees it afterwards.
JIX_VPTR subscript_value(JIX_VPTR value, JIX_VPTR flags, JIX_VPTR *subs, int n, int skip) {
  try {
    if (is_container_object(value)) {
      JIX_VPTR f = flags_tail(flags, n, skip);
      // The object is not among the arguments because the call already names it by its heap
      // identifier. The method then finds the flags and subscripts where JIX_ListBrackets reads
      // them, at argv[1] and from argv[2] on.
      std::vector<JIX_VPTR> args{f};
      args.insert(args.end(), subs, subs + n);
      JIX_VPTR result = JIX_Gettmp();
      try {
        JIX_ObjCallMethodByString("_OVERLOADBRACKETSRIGHTSIDE", value->value.hvid, result,
                                  static_cast<int>(args.size()), args.data(), nullptr);
      } catch (...) {
        JIX_Deltmp(result);
        JIX_Deltmp(f);
        throw;
      }
      JIX_Deltmp(f);
      JIX_Deltmp(value);
      return result;
    }
    EngineSubscripts e(flags, subs, n, skip);
    JIX_VPTR index = JIX_SubscriptGeneral(value, e.top(), n, e.mask, nullptr, 0);
    if (!index) {
      JIX_Deltmp(value);
      return JIX_GettmpNULL();
    }
    JIX_VPTR r = JIX_SubscriptGather(value, index, 0, 1);
    // Scalar subscripts that pick one element yield a scalar, not an array of one. A range such as
    // 1:1 clears all_scalar and keeps its array.
    if (!e.all_scalar || !(r->flags & JIX_VAR_ARRAY) || r->value.arr->n_elts != 1) return r;
    JIX_VARIABLE one{};
    // The element is copied out before r is freed, then moved into the temporary that is returned.
    JIX_StoreScalarOrStruct(r, &one, r->value.arr->data);
    JIX_Deltmp(r);
    JIX_VPTR s = JIX_Gettmp();
    JIX_VarCopy_strip(&one, s, 1);
    return s;
  } catch (...) {
    if (value->flags & JIX_VAR_TEMP) JIX_Deltmp(value);
    throw;
  }
}

// Writes into target itself, so callers pass the element's own variable and not a copy. Both
// target and value still belong to the caller afterwards.
void store_into_value(JIX_VPTR target, JIX_VPTR value, JIX_VPTR flags, JIX_VPTR *subs, int n, int skip) {
  if (is_container_object(target)) {
    JIX_VPTR f = flags_tail(flags, n, skip);
    // Unlike the reading call, the target is an argument of its own ahead of the value;
    // JIX_ListBracketsStore expects the value at argv[2] and the flags at argv[3].
    std::vector<JIX_VPTR> args{target, value, f};
    args.insert(args.end(), subs, subs + n);
    try {
      JIX_ObjCallMethodByString("_OVERLOADBRACKETSLEFTSIDE", target->value.hvid, nullptr,
                                static_cast<int>(args.size()), args.data(), nullptr);
    } catch (...) {
      JIX_Deltmp(f);
      throw;
    }
    JIX_Deltmp(f);
    return;
  }
  EngineSubscripts e(flags, subs, n, skip);
  JIX_VPTR index = JIX_SubscriptGeneral(target, e.top(), n, e.mask, nullptr, 0);
  // A subscript that selects nothing stores nothing and is not an error.
  if (!index) return;
  // The assignment frees a temporary value; the caller frees this one.
  JIX_VARIABLE kept{};
  try {
    JIX_VarCopy_strip(value, &kept, 0);
    JIX_SubscriptAssign(target, index, &kept, 0);
  } catch (...) {
    JIX_Delvar(&kept);
    JIX_Deltmp(index);
    throw;
  }
  JIX_Delvar(&kept);
  JIX_Deltmp(index);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_ListAdd(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int extract;
    int no_copy;
    JIX_VPTR position;
  };
  static const JIX_KW_ITEM pars[] = {
      {"EXTRACT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, extract)},
      {"NO_COPY", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, no_copy)},
      {"POSITION", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, position)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  JIX_VPTR plain[3] = {nullptr, nullptr, nullptr};
  // From here argc counts only the plain arguments: the list, the value and perhaps a position.
  argc = JIX_KWProcessByOffset(argc, argv, argk, pars, plain, 1, &scope.kw);
  ContainerPart *c = container_fresh_part(self_of(plain[0]));
  JIX_LONG64 position = c->count;
  // The POSITION keyword wins over the third argument, and an undefined third argument means
  // append.
  if (scope.kw.position)
    position = long64_of(scope.kw.position);
  else if (argc > 2 && plain[2]->type != JIX_TYP_UNDEF)
    position = long64_of(plain[2]);
  // A position equal to the count is valid and appends. Negative positions do not count from the
  // end here: for a list of 3, 0 to 3 are accepted while 4 and -1 are errors.
  if (position < 0 || position > c->count) user_error("Index out of range.");
  JIX_VPTR value = plain[1];
  const bool temp = (value->flags & JIX_VAR_TEMP) != 0;
  if (scope.kw.extract) {
    if (container_is_container(value)) {
      ContainerPart *from = container_fresh_part(JIX_HeapVarHashFind(value->value.hvid));
      // The count is taken once, before the loop. When a list is extracted into itself, each
      // insertion raises from->count, and a loop testing the live count would never end.
      JIX_LONG n = from->count;
      for (JIX_LONG i = 0; i < n; i++) add_value(c, element_var(container_item_at(from, i)), position + i, false);
      return;
    }
    if (value->flags & JIX_VAR_ARRAY) {
      JIX_MEMINT n = value->value.arr->n_elts;
      for (JIX_MEMINT i = 0; i < n; i++) add_element(c, value, i, position + i);
      // The elements were copied one by one, so /NO_COPY is honoured by deleting the caller's
      // variable at the end. Temporaries and read-only variables are left alone.
      if (scope.kw.no_copy && !temp && !(value->flags & JIX_VAR_READONLY)) JIX_Delvar(value);
      return;
    }
    // With /EXTRACT an undefined value adds nothing; without it, the value goes on to become an
    // element.
    if (value->type == JIX_TYP_UNDEF) return;
  }
  // A temporary is moved even without /NO_COPY, which avoids duplicating its data. A read-only
  // variable is copied whatever the keywords say.
  const bool steal = (temp || scope.kw.no_copy) && !(value->flags & JIX_VAR_READONLY);
  add_value(c, value, position, steal);
}

JIX_VPTR JIX_ListGet(int argc, JIX_VPTR argv[], char *argk) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  Fetched f;
  f.v = JIX_ContainerGet(argc, argv, argk);
  // A result that is not a pointer goes back unchanged. Clearing f.v hands over ownership;
  // otherwise the destructor would free the value being returned.
  if (!f.pointers()) {
    JIX_VPTR out = f.v;
    f.v = nullptr;
    return out;
  }
  return values_of(self, f, false);
}

JIX_VPTR JIX_ListRemoveFunction(int argc, JIX_VPTR argv[], char *argk) {
  JIX_VPTR plain[2] = {nullptr, nullptr};
  bool all = false;
  argc = remove_all_keyword(argc, argv, argk, plain, &all);
  return remove(plain[0], argc > 1 ? plain[1] : nullptr, all, true);
}

void JIX_ListRemove(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<RemoveKw> scope;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  argc = remove_keywords(argc, argv, argk, plain, &scope.kw);
  // The POSITION keyword takes precedence over the plain argument. With neither, and without /ALL,
  // the last element is removed.
  JIX_VPTR indices = scope.kw.position ? scope.kw.position : argc > 1 ? plain[1] : nullptr;
  remove(plain[0], indices, scope.kw.all != 0, false);
}

// LIST(value, ..., /EXTRACT, /NO_COPY): a new list holding the values in order.
JIX_VPTR JIX_ListNew(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int extract;
    int no_copy;
  };
  static const JIX_KW_ITEM pars[] = {{"EXTRACT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, extract)},
                                     {"NO_COPY", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, no_copy)},
                                     {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  // argc still includes the keywords at this point, so there is room for every plain argument; the
  // extra slot keeps the array non-empty for a call without arguments.
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1, nullptr);
  argc = JIX_KWProcessByOffset(argc, argv, argk, pars, plain.data(), 1, &scope.kw);
  JIX_VPTR list = list_make();
  try {
    ContainerPart *c = container_fresh_part(self_of(list));
    for (int i = 0; i < argc; i++) {
      JIX_VPTR v = plain[static_cast<size_t>(i)];
      // LIST([1, 2], 3, /EXTRACT) holds three elements; without the keyword it holds two, the
      // first being the array.
      if (scope.kw.extract && (v->flags & JIX_VAR_ARRAY)) {
        JIX_MEMINT n = v->value.arr->n_elts;
        for (JIX_MEMINT k = 0; k < n; k++) add_element(c, v, k, c->count);
        continue;
      }
      if (scope.kw.extract && v->type == JIX_TYP_UNDEF) continue;
      const bool steal = ((v->flags & JIX_VAR_TEMP) || scope.kw.no_copy) && !(v->flags & JIX_VAR_READONLY);
      add_value(c, v, c->count, steal);
    }
  } catch (...) {
    // The list has not reached the caller yet, so a failure part way must release it together with
    // the elements already added.
    JIX_Deltmp(list);
    throw;
  }
  return list;
}

// list[i], list[[i, j]], list[a:b]: element values; negative indices count
// from the end. Further subscripts apply to the one element selected.
JIX_VPTR JIX_ListBrackets(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  ContainerPart *c = container_fresh_part(self);
  const auto *is_range = reinterpret_cast<const JIX_LONG *>(argv[1]->value.arr->data);
  JIX_VPTR sub = argv[2];
  if (is_null(sub)) return JIX_GettmpNULL();
  JIX_LONG64 at = 0;
  if (argc == 3 && !is_range[0] && integer_scalar(sub, at)) {
    // One element by an integer: no list of positions, no references taken.
    if (at < 0) at += c->count;
    if (at < 0 || at >= c->count) user_error("Index is out of range.");
    return copy_of(container_item_at(c, at));
  }
  std::vector<JIX_LONG64> where = positions_of(c, is_range[0] != 0, sub);
  if (where.empty()) return JIX_GettmpNULL();
  Fetched f;
  f.v = container_fetch(c, where);
  // The form of the subscript decides the result, not just the number selected: list[2] gives the
  // value, while list[[2]] and list[2:2] give a list of one.
  const bool one = where.size() == 1 && !is_range[0] && !(sub->flags & JIX_VAR_ARRAY);
  if (argc > 3) {
    if (!one) user_error("Only one element may be subscripted further.");
    // The remaining subscripts work on a copy of the element, so the list is untouched. Skip 1
    // passes over the flag of the subscript that chose the element: list[2, 0:1] takes element 2
    // and applies 0:1 to it.
    return subscript_value(copy_of(f.ids()[0]), argv[1], argv + 3, argc - 3, 1);
  }
  if (one) return copy_of(f.ids()[0]);
  return list_of(self, f.ids(), f.n(), false);
}

// list[i] = value, list[[i, j]] or list[a:b] = value (each element, or the
// elements of an array or LIST of as many values, in order), and
// list[i, ...] = value into the element selected.
void JIX_ListBracketsStore(int argc, JIX_VPTR argv[], char *) {
  ContainerPart *c = container_fresh_part(self_of(argv[0]));
  JIX_VPTR value = argv[2];
  const auto *is_range = reinterpret_cast<const JIX_LONG *>(argv[3]->value.arr->data);
  JIX_VPTR sub = argv[4];
  if (is_null(sub)) return;
  std::vector<JIX_LONG64> where = positions_of(c, is_range[0] != 0, sub);
  if (where.empty()) return;
  const bool one = where.size() == 1 && !is_range[0] && !(sub->flags & JIX_VAR_ARRAY);
  if (argc > 5) {
    if (!one) user_error("Only one element may be subscripted further.");
    // Here the element's own variable is passed, not a copy as when reading, so the store changes
    // the list.
    store_into_value(element_var(container_item_at(c, where[0])), value, argv[3], argv + 5, argc - 5, 1);
    return;
  }
  if (one) {
    replace_value(element_var(container_item_at(c, where[0])), value);
    return;
  }
  // -1 marks a single value that every selected element receives. An array or list must match the
  // selection exactly: list[0:2] = 7 sets three elements, but list[0:2] = [7] is an error.
  const JIX_MEMINT n_values = list_count(value) >= 0           ? list_count(value)
                              : (value->flags & JIX_VAR_ARRAY) ? value->value.arr->n_elts
                                                               : -1;
  if (n_values >= 0 && n_values != static_cast<JIX_MEMINT>(where.size()))
    user_error("Array of values must have as many elements as the subscript selects.");
  // Every selected element receives a copy of one private value, or its own
  // element of the values in order.
  LocalVar shared;
  JIX_VarCopy_strip(value, shared.get(), 0);
  for (size_t k = 0; k < where.size(); k++) {
    LocalVar one_value;
    if (n_values < 0)
      JIX_VarCopy_strip(shared.get(), one_value.get(), 0);
    else if (list_count(shared.get()) >= 0)
      list_element_into(shared.get(), static_cast<JIX_MEMINT>(k), one_value.get());
    else
      JIX_StoreScalarOrStruct(
          shared.get(), one_value.get(),
          shared.var.value.arr->data + static_cast<JIX_MEMINT>(k) * shared.var.value.arr->elt_len);
    // The replacement is complete before the old value is deleted, so an error while building it
    // leaves this element unchanged. Elements earlier in the selection have been replaced by then.
    JIX_VPTR dst = element_var(container_item_at(c, where[k]));
    JIX_Delvar(dst);
    JIX_VarCopy_strip(one_value.get(), dst, 1);
  }
}

// a + b of two lists: a new list with copies of a's elements, then b's.
JIX_VPTR JIX_ListPlus(int, JIX_VPTR argv[], char *) {
  JIX_VPTR a = argv[1], b = argv[2];
  // The operands are argv[1] and argv[2]. Joining a list with a plain value is refused; that value
  // has to be added with ADD.
  if (list_count(a) < 0 || list_count(b) < 0) user_error("Both operands of + must be lists.");
  JIX_HEAPVAR *left = JIX_HeapVarHashFind(a->value.hvid);
  // The left operand decides the class of the result. Both operands are only read, so a + a simply
  // copies the same list twice.
  JIX_VPTR out = new_list_like(left);
  return filled(out, [&] {
    ContainerPart *to = container_fresh_part(self_of(out));
    for (JIX_VPTR from : {a, b}) {
      ContainerPart *c = container_fresh_part(JIX_HeapVarHashFind(from->value.hvid));
      const JIX_LONG n = c->count;
      for (JIX_LONG i = 0; i < n; i++) add_value(to, element_var(container_item_at(c, i)), to->count, false);
    }
  });
}

// list EQ value, value EQ list: the container's EQUALS (BYTE per element);
// two lists of one count compare element by element.
JIX_VPTR JIX_ListEq(int, JIX_VPTR argv[], char *) { return list_compare(argv[1], argv[2]); }

JIX_VPTR JIX_ListNe(int, JIX_VPTR argv[], char *) {
  JIX_VPTR r = list_compare(argv[1], argv[2]);
  JIX_MEMINT n = 0;
  char *d = nullptr;
  JIX_VarGetData(r, &n, &d, 0);
  // The flip is done in place, which relies on a comparison result of one byte per element. The
  // scalar 0 for two empty lists becomes 1.
  for (JIX_MEMINT i = 0; i < n; i++) d[i] = d[i] ? 0 : 1;
  return r;
}

// PRINT of a list: one line per element.
JIX_VPTR JIX_ListPrint(int, JIX_VPTR argv[], char *) {
  ContainerPart *c = container_fresh_part(self_of(argv[0]));
  if (c->count == 0) return JIX_StrToSTRING("");
  JIX_VPTR out = nullptr;
  // A column: PRINT writes one element to a line.
  JIX_MEMINT dims[2] = {1, c->count};
  auto *s = reinterpret_cast<JIX_STRING *>(JIX_MakeTempArray(JIX_TYP_STRING, 2, dims, JIX_ARR_FILL_ZERO, &out));
  // print_text joins an element that is itself an array into one string, so row i of the column
  // always belongs to element i.
  for (JIX_LONG i = 0; i < c->count; i++) {
    std::string line = print_text(element_var(container_item_at(c, i)));
    JIX_StrStore(&s[i], line.c_str());
  }
  return out;
}

}  // extern "C"
