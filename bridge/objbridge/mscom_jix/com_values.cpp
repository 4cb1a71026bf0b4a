// Values between the language and COM: arguments into DISPPARAMS with the
// parameter-flags words, output arguments copied back, result VARIANTs into
// variables, and SAFEARRAYs made here from language arrays and back.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "automation.hpp"
#include "com_bridge.hpp"

namespace jix::mscom {

// Picks the VARTYPE for a value or array whose parameter declares none of its own, such as a
// VARIANT. VT_EMPTY is the answer for language types with no match here. The mapping is not an
// exact inverse of JIX_ComTypeOfVarType: a byte goes out as VT_UI1, while VT_UI1, VT_I1 and
// VT_BOOL all come back as bytes.
VARTYPE JIX_ComVarTypeOfType(int type) {
  switch (type) {
    case JIX_TYP_BYTE: return VT_UI1;
    case JIX_TYP_INT: return VT_I2;
    case JIX_TYP_LONG: return VT_I4;
    case JIX_TYP_FLOAT: return VT_R4;
    case JIX_TYP_DOUBLE: return VT_R8;
    case JIX_TYP_STRING: return VT_BSTR;
    case JIX_TYP_OBJREF: return VT_DISPATCH;
    case JIX_TYP_UINT: return VT_UI2;
    case JIX_TYP_ULONG: return VT_UI4;
    case JIX_TYP_LONG64: return VT_I8;
    case JIX_TYP_ULONG64: return VT_UI8;
    default: return VT_EMPTY;
  }
}

// Gives the language type that holds a value of vt, with the array and by-reference bits ignored
// so that an array maps to its element type. VT_CY becomes a double because the scaling by 10000
// is done separately in StoreElement and StoreFromCom. VT_VARIANT and VT_EMPTY end as
// JIX_TYP_UNDEF, which callers test for to refuse a type or send it empty.
int JIX_ComTypeOfVarType(VARTYPE vt) {
  switch (vt & ~(VT_ARRAY | VT_BYREF)) {
    case VT_I2: return JIX_TYP_INT;
    case VT_I4:
    case VT_ERROR:
    case VT_INT:
    case VT_USERDEFINED: return JIX_TYP_LONG;
    case VT_R4: return JIX_TYP_FLOAT;
    case VT_R8:
    case VT_CY:
    case VT_DATE: return JIX_TYP_DOUBLE;
    case VT_BSTR: return JIX_TYP_STRING;
    case VT_DISPATCH:
    case VT_UNKNOWN: return JIX_TYP_OBJREF;
    case VT_BOOL:
    case VT_I1:
    case VT_UI1: return JIX_TYP_BYTE;
    case VT_UI2: return JIX_TYP_UINT;
    case VT_UI4:
    case VT_UINT: return JIX_TYP_ULONG;
    case VT_I8: return JIX_TYP_LONG64;
    case VT_UI8: return JIX_TYP_ULONG64;
    default: return JIX_TYP_UNDEF;
  }
}

// Bytes one element takes in COM memory, never the size of the pointer in a by-reference VARIANT.
// The sizes of 8 for pointers and 24 for a VARIANT are those of a 64-bit process. A result of 0
// marks a type without a size here, and JIX_ComVariantFromValue refuses such a type in its default
// case.
int JIX_ComVarTypeSize(VARTYPE vt) {
  switch (vt & ~(VT_ARRAY | VT_BYREF)) {
    case VT_I2:
    case VT_BOOL:
    case VT_UI2: return 2;
    case VT_I4:
    case VT_ERROR:
    case VT_INT:
    case VT_R4:
    case VT_UI4:
    case VT_UINT: return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN: return 8;
    case VT_VARIANT: return 24;
    case VT_I1:
    case VT_UI1: return 1;
    default: return 0;
  }
}

// Agrees with JIX_ComEventValue, which hands an array to an event as a heap pointer, so an array
// is announced as JIX_TYP_PTR whatever its elements are. A change to one has to be made in the
// other.
int JIX_ComEventTypeOfVarType(VARTYPE vt) { return vt & VT_ARRAY ? JIX_TYP_PTR : JIX_ComTypeOfVarType(vt); }

// ---- call memory ----------------------------------------------------------------------

namespace {
// Owns the blocks behind the VARIANT slots, by-reference storage and SAFEARRAY records. Growing
// the vector moves only the owning pointers, so addresses already handed out stay valid until the
// whole list is cleared.
std::vector<std::unique_ptr<std::max_align_t[]>> g_call_memory;
}

// Returns zeroed memory aligned for every ordinary type, by allocating whole max_align_t units.
// With a 16-byte unit, 24 bytes round up to 2 units, or 32 bytes. A size of zero or less gives
// null. Nobody frees a single block; JIX_ComCallMemFree drops them together.
void *JIX_ComCallMemAlloc(JIX_MEMINT bytes) {
  if (bytes <= 0) return nullptr;
  size_t n = (size_t(bytes) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  g_call_memory.push_back(std::make_unique<std::max_align_t[]>(n));
  void *block = g_call_memory.back().get();
  std::memset(block, 0, n * sizeof(std::max_align_t));
  return block;
}

// Ends the life of every block at once without looking inside, so BSTRs, VARIANT contents and
// other resources held in the blocks have to be released before this runs.
void JIX_ComCallMemFree() { g_call_memory.clear(); }

// ---- marks and DISPPARAMS ---------------------------------------------------------------

int JIX_ComMarkSupplied(int given, uint32_t *words, int required, int optional, int n_skip, const JIX_LONG *skip) {
  if (given < required) return optional;
  int marked = 0;
  for (int i = 0; i < required; ++i, ++marked) words[i] |= kMarkSupplied;
  for (int k = 0; k < optional; ++k) {
    const int position = required + k;
    bool skipped = false;
    for (int s = 0; s < n_skip; ++s) skipped = skipped || skip[s] == position;
    if (skipped || marked >= given) {
      // Clearing matters as much as setting, since the word may still carry the mark from an
      // earlier use.
      words[position] &= ~kMarkSupplied;
    } else {
      words[position] |= kMarkSupplied;
      ++marked;
    }
  }
  return optional;
}

namespace {

bool IsArray(JIX_VPTR v) { return v && (v->flags & JIX_VAR_ARRAY); }

// A SAFEARRAY record of this layer in call memory: the element VARTYPE in
// the 4 bytes before the descriptor, the data (when with_data) after the
// bounds. Bound i holds the element count of the language dimension i.
SAFEARRAY *NewRecord(VARTYPE vt, JIX_ARRAY *shape, bool with_data) {
  const int dims = shape->n_dim;
  const size_t size = JIX_ComVarTypeSize(vt);
  // SAFEARRAY already contains one bound, so only the dimensions beyond the first add space. The 8
  // bytes in front keep the descriptor aligned while leaving room for the VARTYPE. With a 32-byte
  // SAFEARRAY, one dimension gives a head of 40 and data at 48; three dimensions give 56 and 64.
  const size_t head = 8 + sizeof(SAFEARRAY) + sizeof(SAFEARRAYBOUND) * size_t(dims > 1 ? dims - 1 : 0);
  const size_t data_at = (head + 15) & ~size_t(15);
  const size_t total = data_at + (with_data ? size_t(shape->n_elts) * size : 0);
  auto *block = static_cast<unsigned char *>(JIX_ComCallMemAlloc(JIX_MEMINT(total)));
  uint32_t stored = vt;
  std::memcpy(block + 4, &stored, 4);
  auto *sa = reinterpret_cast<SAFEARRAY *>(block + 8);
  sa->cDims = USHORT(dims);
  // The flags describe memory that automation did not allocate and must not free or resize, and
  // the lock count of 1 makes SafeArrayDestroy refuse the array.
  sa->fFeatures = FADF_STATIC | FADF_FIXEDSIZE | FADF_HAVEVARTYPE;
  sa->cbElements = ULONG(size);
  sa->cLocks = 1;
  for (int i = 0; i < dims; ++i) sa->rgsabound[i] = {ULONG(shape->dim[i]), 0};
  sa->pvData = with_data ? block + data_at : nullptr;
  return sa;
}

// One element from the language into COM memory of type vt (by T's rules).
bool StoreElement(JIX_COM_HANDLE handle, VARTYPE vt, const void *src, int src_type, void *dst) {
  switch (vt) {
    case VT_I2: std::memcpy(dst, src, 2); return true;
    case VT_I4:
    case VT_USERDEFINED:
    case VT_ERROR:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4: std::memcpy(dst, src, 4); return true;
    case VT_R8:
    case VT_DATE: std::memcpy(dst, src, 8); return true;
    case VT_CY: {
      double d;
      std::memcpy(&d, src, 8);
      // Currency is a 64-bit count of ten-thousandths. The cast cuts toward zero: 12.5 becomes
      // 125000, and 12.34567 becomes 123456, which reads back as 12.3456.
      int64_t cy = int64_t(d * 10000);
      std::memcpy(dst, &cy, 8);
      return true;
    }
    case VT_BSTR: {
      const JIX_STRING *s = static_cast<const JIX_STRING *>(src);
      std::u16string wide =
          automation::Utf16FromUtf8(s->slen > 0 && s->s ? std::string_view(s->s, size_t(s->slen)) : "");
      BSTR b = SysAllocStringLen(wide.data(), UINT(wide.size()));
      std::memcpy(dst, &b, sizeof b);
      return b != nullptr;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      JIX_HVID id;
      std::memcpy(&id, src, sizeof id);
      IDispatch *dispatch = nullptr;
      // A null reference, or one whose heap variable no longer exists, is stored as a null
      // interface and counts as success. Only a live object that yields no IDispatch fails.
      if (id != 0) {
        JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id);
        if (hv) {
          Instance in = InstanceOf(&hv->var);
          if (!*in.handle || !JIX_COMIDispatchFromInstance(HandleOf(in), &dispatch) || !dispatch) return false;
        }
      }
      std::memcpy(dst, &dispatch, sizeof dispatch);
      return true;
    }
    case VT_BOOL: {
      // COM's true has all bits set (-1), so any nonzero byte is widened to VARIANT_TRUE instead
      // of being copied.
      VARIANT_BOOL b = *static_cast<const UCHAR *>(src) ? VARIANT_TRUE : VARIANT_FALSE;
      std::memcpy(dst, &b, 2);
      return true;
    }
    case VT_I1:
    case VT_UI1: std::memcpy(dst, src, 1); return true;
    case VT_UI2: {
      uint32_t u = *static_cast<const JIX_UINT *>(src);
      std::memcpy(dst, &u, vt == VT_UI2 ? 2 : 4);
      return true;
    }
    default:
      (void)handle;
      (void)src_type;
      return false;
  }
}

}  // namespace

// Wraps a language array as a SAFEARRAY in dest, either sharing the data of an array behind a
// pointer or copying an array variable. The caller must set dest->vt beforehand, since its
// VT_BYREF bit selects the form of the result. The record lives in call memory, so dest is good
// only until that is freed. Returns 1 on success, 0 when the array or type does not fit.
int JIX_ComSafeArrayFromArray(JIX_COM_HANDLE handle, JIX_VPTR v, VARIANT *dest, VARTYPE vt) {
  SAFEARRAY *sa = nullptr;
  if (v->type == JIX_TYP_PTR && !(v->flags & JIX_VAR_ARRAY) && v->value.hvid != 0) {
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(v->value.hvid);
    if (hv && IsArray(&hv->var)) {
      // Shared: the callee reads and writes the pointed-to array in place.
      JIX_ARRAY *arr = hv->var.value.arr;
      int t = hv->var.type;
      // Sharing needs elements with the same bytes on both sides. Strings, objects and pointers
      // have a different form in COM, and the size test catches the rest: VT_BOOL maps to byte but
      // takes 2 bytes against 1, so it is refused.
      if (t == JIX_TYP_STRING || t == JIX_TYP_OBJREF || t == JIX_TYP_PTR) return 0;
      if (JIX_ComTypeOfVarType(vt) != t || JIX_ComVarTypeSize(vt) != arr->elt_len) return 0;
      sa = NewRecord(vt, arr, false);
      // No copy is made, so the heap array must keep its data in place for as long as the callee
      // can use the record.
      sa->pvData = arr->data;
    }
  }
  if (!sa) {
    if (!IsArray(v)) return 0;
    JIX_VPTR src = v;
    if (vt != VT_VARIANT) {
      int t = JIX_ComTypeOfVarType(vt);
      if (t == JIX_TYP_UNDEF || t == JIX_TYP_PTR) return 0;
      if (t != JIX_TYP_OBJREF && t != v->type) src = JIX_VarTypeConvert(v, t);
    }
    // Deletes the temporary made by JIX_VarTypeConvert on every way out, including a throw from an
    // element conversion. When no conversion happened the two pointers are equal and the caller's
    // variable is left alone.
    struct Converted {
      JIX_VPTR v, original;
      ~Converted() {
        if (v != original) JIX_Deltmp(v);
      }
    } converted{src, v};
    JIX_ARRAY *arr = src->value.arr;
    sa = NewRecord(vt, arr, true);
    auto *out = static_cast<unsigned char *>(sa->pvData);
    // One memcpy is enough only when size and meaning both agree. VT_CY has the 8 bytes of a
    // double but another scale, and strings, interfaces and booleans need building one at a time.
    const bool block = vt != VT_VARIANT && JIX_ComVarTypeSize(vt) == arr->elt_len && vt != VT_CY && vt != VT_BSTR &&
                       vt != VT_DISPATCH && vt != VT_BOOL && vt != VT_UNKNOWN;
    if (block) {
      std::memcpy(out, arr->data, size_t(arr->arr_len));
    } else {
      for (JIX_MEMINT i = 0; i < arr->n_elts; ++i) {
        const unsigned char *element = arr->data + i * arr->elt_len;
        if (vt == VT_VARIANT) {
          JIX_VARIABLE scalar{};
          // Each element is lifted into a scratch scalar so that JIX_ComVariantFromValue can type
          // it by itself; the word passed has VT_VARIANT in its upper 16 bits and no flags. The
          // scratch is reset before ok is tested, so a failure leaves it reset as well.
          JIX_StoreScalar(&scalar, src->type, const_cast<unsigned char *>(element));
          bool ok = JIX_ComVariantFromValue(handle, &scalar, reinterpret_cast<VARIANT *>(out + i * 24),
                                            uint32_t(VT_VARIANT) << 16, nullptr) == 1;
          JIX_StoreScalarZero(&scalar, JIX_TYP_BYTE);
          if (!ok) return 0;
        } else if (!StoreElement(handle, vt, element, src->type, out + i * sa->cbElements) &&
                   (vt == VT_DISPATCH || vt == VT_UNKNOWN)) {
          return 0;
        }
      }
    }
  }
  if (dest->vt & VT_BYREF) {
    // A by-reference array needs one more level: the callee gets the address of a SAFEARRAY
    // pointer, and that pointer needs storage that outlasts this function.
    auto *holder = static_cast<SAFEARRAY **>(JIX_ComCallMemAlloc(8));
    *holder = sa;
    dest->vt = VARTYPE(vt | VT_ARRAY | VT_BYREF);
    dest->pparray = holder;
  } else {
    dest->vt = VARTYPE(vt | VT_ARRAY);
    dest->parray = sa;
  }
  return 1;
}

// Fills one VARIANT from a language value as the parameter word demands: arrays go to
// JIX_ComSafeArrayFromArray, output parameters get storage behind byref, and the rest is converted
// and stored inside dest. The result is 1 for success, 0 for failure, or kArgumentMismatch for an
// array where one value is expected. Marks tell JIX_ComCopyBack what to clean up, and may be null
// for nested values.
int JIX_ComVariantFromValue(JIX_COM_HANDLE handle, JIX_VPTR v, VARIANT *dest, uint32_t word, uint32_t *marks) {
  if (!v || !dest) return 0;
  VariantInit(dest);
  VARTYPE t = DeclaredType(word);
  const bool declared_array = word & kDeclArray, by_ref = word & kDeclByRef, out = word & kFlagOut;
  if (declared_array || ((word == 0 || t == VT_VARIANT) && IsArray(v) && !out)) {
    if (!declared_array && (t == VT_VARIANT || word == 0)) t = JIX_ComVarTypeOfType(v->type);
    if (marks) *marks |= kMarkSafeArray;
    if (by_ref) {
      // Has to come before the call that builds the array, which reads this bit to choose between
      // parray and pparray.
      dest->vt = VT_BYREF;
      // An array parameter that is output only does not read v. A one-element zero array stands
      // in, so that the callee finds a descriptor behind pparray.
      if (OutOnly(word) && declared_array) {
        JIX_VARIABLE placeholder{};
        JIX_VPTR one = nullptr;
        JIX_MEMINT dim = 1;
        JIX_MakeTempArray(JIX_TYP_BYTE, 1, &dim, JIX_ARR_FILL_ZERO, &one);
        (void)placeholder;
        int ok = JIX_ComSafeArrayFromArray(handle, one, dest, t);
        JIX_Deltmp(one);
        if (!ok) return 0;
        SAFEARRAY *sa = *dest->pparray;
        sa->fFeatures = FADF_HAVEVARTYPE;
        sa->cLocks = 0;
        return 1;
      }
    }
    return JIX_ComSafeArrayFromArray(handle, v, dest, t);
  }
  // An input VARIANT parameter takes the value's own type, so a language long arrives as VT_I4. An
  // output one keeps VT_VARIANT, because the callee decides what to put there.
  if (t == VT_VARIANT && !out) t = JIX_ComVarTypeOfType(v->type);
  void *value_field = &dest->llVal;
  if (out) {
    // The block is large enough for a whole VARIANT but serves every output type. For an in/out
    // VT_I4 the 4 bytes go to its very start and dest becomes VT_I4 | VT_BYREF pointing there; for
    // VT_VARIANT it is used as a real VARIANT, filled first when the parameter is also input.
    auto *storage = static_cast<VARIANT *>(JIX_ComCallMemAlloc(24));
    VariantInit(storage);
    if (marks) *marks |= kMarkByRefStorage;
    if ((word & kFlagIn) && t == VT_VARIANT)
      if (int r = JIX_ComVariantFromValue(handle, v, storage, uint32_t(VT_VARIANT) << 16, nullptr); r != 1) return r;
    dest->vt = VARTYPE(t | VT_BYREF);
    dest->byref = storage;
    if (t == VT_VARIANT || OutOnly(word)) return 1;
    value_field = storage;
  }
  // The parameter takes one value: the single-value field of an array
  // variable holds its data's address, not a value.
  if (IsArray(v)) return kArgumentMismatch;
  int lang = JIX_ComTypeOfVarType(t);
  if (lang == JIX_TYP_UNDEF || lang == JIX_TYP_PTR) t = VT_EMPTY;
  JIX_VPTR src = v;
  // The conversion can throw, for instance on a text that is no number. Objects are not converted;
  // a value that is no object reference is turned away in the interface case below.
  if (t != VT_EMPTY && lang != JIX_TYP_OBJREF && lang != v->type) src = JIX_VarTypeConvert(v, lang);
  struct Converted {
    JIX_VPTR v, original;
    ~Converted() {
      if (v != original) JIX_Deltmp(v);
    }
  } converted{src, v};
  VARTYPE stored = t;
  bool ok = true;
  switch (t) {
    case VT_EMPTY: stored = out && (t & 0x4) && (t & 0x8) ? VT_VARIANT : VT_EMPTY; break;
    case VT_USERDEFINED:
      stored = VT_I4;
      ok = StoreElement(handle, VT_I4, &src->value.l, src->type, value_field);
      break;
    case VT_BSTR: ok = StoreElement(handle, VT_BSTR, &src->value.str, src->type, value_field); break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // VT_UNKNOWN is sent as VT_DISPATCH too, which works because IDispatch derives from
      // IUnknown.
      stored = VT_DISPATCH;
      if (src->type != JIX_TYP_OBJREF) return 0;
      ok = StoreElement(handle, VT_DISPATCH, &src->value.hvid, src->type, value_field);
      break;
    case VT_UI2: {
      uint32_t u = src->value.ui;
      std::memcpy(value_field, &u, 4);
      break;
    }
    // The type tables know the 64-bit integers, but a single value of these types is refused as an
    // argument.
    case VT_I8:
    case VT_UI8:
    case VT_DECIMAL: return 0;
    default:
      if (JIX_ComVarTypeSize(t) == 0) return 0;
      ok = StoreElement(handle, t, &src->value, src->type, value_field);
  }
  if (!ok) return 0;
  // The type is written last. When an input value fails, dest still has the VT_EMPTY from
  // VariantInit, so clearing it does nothing.
  dest->vt = out ? VARTYPE(stored | VT_BYREF) : stored;
  return 1;
}

// Builds the argument slots in the order IDispatch::Invoke wants, last parameter first, while next
// walks argv backwards beside them. JIX_ComMarkSupplied must have marked the words before. With
// three parameters, two arguments and the middle one omitted, slot 0 takes argv[1], slot 1 the
// default or missing marker, and slot 2 argv[0]. With no entries it succeeds with an empty
// DISPPARAMS.
int JIX_ComBuildArguments(JIX_COM_HANDLE handle, int given, JIX_VPTR *argv, DISPPARAMS *params, uint32_t *words,
                          int entries, const char *name, int invoke_kind, int32_t *arg_error) {
  *params = {nullptr, nullptr, 0, 0};
  if (entries <= 0) return 1;
  auto *slots = static_cast<VARIANT *>(JIX_ComCallMemAlloc(JIX_MEMINT(entries) * 24));
  params->rgvarg = slots;
  params->cArgs = UINT(entries);
  int next = given - 1;
  int slot = 0;
  // A message raised by a conversion (a text that is no number) unwinds
  // through here: what the slots made so far hold is released first.
  auto release = [&] {
    for (int s = 0; s < slot; ++s) {
      // The array elements go first because that call also sets the slot to VT_EMPTY. VariantClear
      // would otherwise try to destroy a SAFEARRAY whose descriptor lies in call memory.
      JIX_ComFreeSafeArrayElements(&slots[s]);
      if (slots[s].vt != VT_DISPATCH && !(slots[s].vt & VT_BYREF)) VariantClear(&slots[s]);
    }
  };
  try {
    for (int p = entries - 1; p >= 0; --p, ++slot) {
      uint32_t &w = words[p];
      VARIANT *dest = &slots[slot];
      if ((w & kMarkSupplied) || !(w & kFlagOpt)) {
        uint32_t marks = 0;
        // Running out of arguments while a required parameter still waits is a plain failure with
        // result 0.
        const int made = next < 0 ? 0 : JIX_ComVariantFromValue(handle, argv[next], dest, w, &marks);
        if (made != 1) {
          release();
          // The slot of the argument next counted from the last given one.
          if (made == kArgumentMismatch && arg_error) *arg_error = given - 1 - next;
          return made;
        }
        // The marks are kept in the caller's words, since JIX_ComCopyBack has no other way to know
        // which slots own storage or arrays.
        w |= marks;
        --next;
      } else if (w & kFlagHasDefault) {
        VariantInit(dest);
        JIX_COMGetDefaultValue(handle, name, invoke_kind, p, dest);
      } else {
        // VT_ERROR with DISP_E_PARAMNOTFOUND is the automation convention for an optional argument
        // that was left out.
        dest->vt = VT_ERROR;
        dest->scode = DISP_E_PARAMNOTFOUND;
      }
    }
  } catch (...) {
    release();
    JIX_ComCallMemFree();
    throw;
  }
  return 1;
}

// Releases the VARIANT or BSTR elements of an array, but neither the descriptor nor the data
// block. Elements of other types are left as they are. The VARIANT ends as VT_EMPTY, so a later
// VariantClear finds nothing to do. A record with null pvData has no elements to release.
void JIX_ComFreeSafeArrayElements(VARIANT *v) {
  if (!(v->vt & VT_ARRAY)) return;
  SAFEARRAY *sa = v->vt & VT_BYREF ? (v->pparray ? *v->pparray : nullptr) : v->parray;
  if (sa && sa->pvData) {
    size_t n = 1;
    for (USHORT d = 0; d < sa->cDims; ++d) n *= sa->rgsabound[d].cElements;
    VARTYPE element = VARTYPE(v->vt & ~(VT_ARRAY | VT_BYREF));
    for (size_t i = 0; i < n; ++i) {
      if (element == VT_VARIANT) VariantClear(static_cast<VARIANT *>(sa->pvData) + i);
      if (element == VT_BSTR) SysFreeString(static_cast<BSTR *>(sa->pvData)[i]);
    }
  }
  v->vt = VT_EMPTY;
  v->llVal = 0;
}

// Finishes a call: copies outputs into the variables, releases what the slots own, then drops the
// call memory. It repeats the walk of JIX_ComBuildArguments, so both must agree on which
// parameters consume an argument, or outputs land in the wrong variables. params->rgvarg points to
// freed memory afterwards.
void JIX_ComCopyBack(int given, JIX_VPTR *argv, DISPPARAMS *params, uint32_t *words, int entries) {
  int next = given - 1;
  for (int p = entries - 1, slot = 0; p >= 0 && params->rgvarg; --p, ++slot) {
    uint32_t w = words[p];
    VARIANT *v = &params->rgvarg[slot];
    if ((w & kMarkSupplied) || !(w & kFlagOpt)) {
      // Copying comes before the cleanup below, which destroys the very VARIANTs and array
      // elements being read.
      if (next >= 0 && (w & kFlagOut)) JIX_ComValueFromVariant(v, argv[next], w);
      if (w & kMarkByRefStorage) {
        if (v->byref && (DeclaredType(w) == VT_VARIANT || (v->vt & ~VT_BYREF) == VT_VARIANT))
          VariantClear(static_cast<VARIANT *>(v->byref));
        else if ((v->vt & ~VT_BYREF) == VT_BSTR && v->pbstrVal && !(w & kFlagOut))
          SysFreeString(*v->pbstrVal);
      } else if (w & kMarkSafeArray) {
        JIX_ComFreeSafeArrayElements(v);
      }
      // By-value strings are freed here. By-reference slots own nothing themselves, and
      // VT_DISPATCH slots are left without a release.
      if (v->vt != VT_DISPATCH && !(v->vt & VT_BYREF)) VariantClear(v);
      --next;
    } else if (w & kFlagHasDefault) {
      VariantClear(v);
    }
  }
  JIX_ComCallMemFree();
}

namespace {

// One value of type vt at address into the language variable dest.
int StoreFromCom(VARTYPE vt, void *address, JIX_VPTR dest) {
  switch (vt) {
    case VT_I2: JIX_StoreScalar(dest, JIX_TYP_INT, address); return 1;
    case VT_I4:
    case VT_USERDEFINED:
    case VT_ERROR:
    case VT_INT: JIX_StoreScalar(dest, JIX_TYP_LONG, address); return 1;
    case VT_R4: JIX_StoreScalar(dest, JIX_TYP_FLOAT, address); return 1;
    case VT_R8:
    case VT_DATE: JIX_StoreScalar(dest, JIX_TYP_DOUBLE, address); return 1;
    case VT_CY: {
      int64_t cy;
      std::memcpy(&cy, address, 8);
      // Undoes the currency scale: 125000 becomes 12.5.
      double d = double(cy) / 10000;
      JIX_StoreScalar(dest, JIX_TYP_DOUBLE, &d);
      return 1;
    }
    case VT_BSTR: {
      BSTR b;
      std::memcpy(&b, address, sizeof b);
      std::string text = automation::Utf8FromBstr(b);
      JIX_VPTR s = JIX_StrToSTRING(text.c_str());
      JIX_VarCopy(s, dest);
      return 1;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      void *iface;
      std::memcpy(&iface, address, sizeof iface);
      IDispatch *dispatch = nullptr;
      // An IUnknown is first turned into an IDispatch, which gives this function a reference of
      // its own. It is released right after the import and before ref is tested, so a failed
      // import does not keep it.
      if (vt == VT_UNKNOWN) {
        dispatch = iface ? JIX_COMIDispatchFromIUnknown(static_cast<IUnknown *>(iface)) : nullptr;
        if (!dispatch) return 0;
        iface = dispatch;
      }
      JIX_VPTR ref = JIX_ComImportIDispatch(iface);
      if (dispatch) dispatch->Release();
      if (!ref) return 0;
      // The object that dest referred to is destroyed before the reference is overwritten,
      // provided its heap variable still exists.
      if (dest->type == JIX_TYP_OBJREF && !(dest->flags & JIX_VAR_ARRAY) && dest->value.hvid != 0 &&
          JIX_HeapVarHashFind(dest->value.hvid)) {
        JIX_VPTR held = dest;
        JIX_ObjDestroy(1, &held, nullptr);
      }
      JIX_VarCopy(ref, dest);
      return 1;
    }
    case VT_BOOL: {
      VARIANT_BOOL b;
      std::memcpy(&b, address, 2);
      UCHAR c = b == VARIANT_TRUE ? 1 : 0;
      JIX_StoreScalar(dest, JIX_TYP_BYTE, &c);
      return 1;
    }
    case VT_I1:
    case VT_UI1: JIX_StoreScalar(dest, JIX_TYP_BYTE, address); return 1;
    case VT_UI2: JIX_StoreScalar(dest, JIX_TYP_UINT, address); return 1;
    case VT_UI4:
    case VT_UINT: JIX_StoreScalar(dest, JIX_TYP_ULONG, address); return 1;
    default: return 0;
  }
}

}  // namespace

// Turns a SAFEARRAY back into a language array. A dest that points to a heap array keeps that
// array and only takes on the returned shape; otherwise a new array is built and copied to dest.
// Returns 0 when the shape or element type cannot be taken.
int JIX_ComArrayFromSafeArray(JIX_VPTR dest, VARIANT *v) {
  const VARTYPE element = VARTYPE(v->vt & ~(VT_ARRAY | VT_BYREF));
  SAFEARRAY **where = v->vt & VT_BYREF ? v->pparray : &v->parray;
  if (element != VT_VARIANT && dest->type == JIX_TYP_PTR && !(dest->flags & JIX_VAR_ARRAY) &&
      dest->value.hvid != 0) {
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(dest->value.hvid);
    if (hv && IsArray(&hv->var)) {
      // Shared: the pointed-to array takes the descriptor's shape and keeps
      // its data; a shape that needs more bytes than the array holds, or an
      // element size other than the array's, is refused.
      SAFEARRAY *sa = where ? *where : nullptr;
      if (!sa) return 0;
      // JIX_ComSafeArrayFromArray pointed pvData at the heap array's own data. Cutting the link
      // keeps JIX_ComFreeSafeArrayElements from walking memory that belongs to the language.
      sa->pvData = nullptr;
      const int lang = JIX_ComTypeOfVarType(element);
      if (lang == JIX_TYP_UNDEF || lang == JIX_TYP_STRING || lang == JIX_TYP_OBJREF || lang == JIX_TYP_PTR ||
          sa->cDims == 0 || sa->cDims > JIX_MAX_ARRAY_DIM)
        return 0;
      JIX_ARRAY *arr = hv->var.value.arr;
      JIX_MEMINT count = 1;
      for (USHORT d = 0; d < sa->cDims; ++d) {
        const JIX_MEMINT e = sa->rgsabound[d].cElements;
        // Dividing before multiplying keeps the count from overflowing. Take 80 bytes of 4-byte
        // elements: a 4 by 5 shape counts 20 and fits the 20 elements, while 4 by 6 passes here
        // with 24 and is refused by the test after the loop.
        if (e == 0 || count > arr->arr_len / e) return 0;
        count *= e;
      }
      if (JIX_MEMINT(sa->cbElements) != arr->elt_len || count > arr->arr_len / arr->elt_len) return 0;
      for (int d = 0; d < JIX_MAX_ARRAY_DIM; ++d) arr->dim[d] = d < sa->cDims ? sa->rgsabound[d].cElements : 1;
      arr->n_dim = UCHAR(sa->cDims);
      arr->n_elts = count;
      // The array's length follows the new shape, so a later call is measured against this size
      // and not the earlier, larger one.
      arr->arr_len = count * arr->elt_len;
      hv->var.type = UCHAR(lang);
      return 1;
    }
  }
  if (!(v->vt & VT_ARRAY)) return 0;
  SAFEARRAY *sa = where ? *where : nullptr;
  if (!sa || !sa->pvData || sa->cDims == 0 || sa->cDims > JIX_MAX_ARRAY_DIM) return 0;
  VARTYPE vt = element == VT_VARIANT ? static_cast<VARIANT *>(sa->pvData)->vt : element;
  int lang = JIX_ComTypeOfVarType(vt);
  // Elements that are themselves arrays or references are refused, and so is a VARIANT array whose
  // first element is empty.
  if (lang == JIX_TYP_UNDEF || (vt & (VT_ARRAY | VT_BYREF))) return 0;
  JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
  JIX_MEMINT count = 1;
  for (USHORT d = 0; d < sa->cDims; ++d) {
    dims[d] = sa->rgsabound[d].cElements;
    if (dims[d] == 0) return 0;
    count *= dims[d];
  }
  // VARIANT elements are read as the first one's type: an array whose
  // elements differ in type is refused rather than misread.
  if (element == VT_VARIANT)
    for (JIX_MEMINT i = 1; i < count; ++i)
      if (static_cast<VARIANT *>(sa->pvData)[i].vt != vt) return 0;
  JIX_VPTR tmp = nullptr;
  char *out = JIX_MakeTempArray(lang, sa->cDims, dims, JIX_ARR_FILL_ZERO, &tmp);
  JIX_ARRAY *arr = tmp->value.arr;
  const bool block = element != VT_VARIANT && JIX_MEMINT(sa->cbElements) == arr->elt_len && vt != VT_CY &&
                     vt != VT_DISPATCH && vt != VT_UNKNOWN && vt != VT_BOOL && vt != VT_BSTR;
  if (block) {
    std::memcpy(out, sa->pvData, size_t(arr->arr_len));
  } else {
    for (JIX_MEMINT i = 0; i < arr->n_elts; ++i) {
      // Values inside VARIANT elements sit in the union, not at the start of the element; other
      // elements are found by the descriptor's own element size.
      void *src = element == VT_VARIANT ? static_cast<void *>(&(static_cast<VARIANT *>(sa->pvData) + i)->llVal)
                                        : static_cast<unsigned char *>(sa->pvData) + i * sa->cbElements;
      JIX_VARIABLE scalar{};
      // An element that cannot be stored keeps the zero fill, so a null VT_UNKNOWN becomes a null
      // object reference.
      if (StoreFromCom(vt, src, &scalar)) {
        if (lang == JIX_TYP_STRING) {
          // Only the string descriptor is copied, so the array takes over the scalar's text
          // buffer. The scalar must not be freed afterwards, or the array element would point to
          // released memory.
          std::memcpy(out + i * arr->elt_len, &scalar.value.str, sizeof(JIX_STRING));
        } else if (lang == JIX_TYP_OBJREF) {
          std::memcpy(out + i * arr->elt_len, &scalar.value.hvid, sizeof(JIX_HVID));
        } else {
          std::memcpy(out + i * arr->elt_len, &scalar.value, size_t(arr->elt_len));
        }
      }
    }
  }
  JIX_VarCopy(tmp, dest);
  return 1;
}

// Reads a VARIANT into dest, following by-reference pointers only when the word has the output
// flag. An output VARIANT parameter is unwrapped one level first, and its contents may again be an
// array.
int JIX_ComValueFromVariant(VARIANT *v, JIX_VPTR dest, uint32_t word) {
  const bool through = word & kFlagOut;
  if (v->vt & VT_ARRAY) return JIX_ComArrayFromSafeArray(dest, v);
  if (through && v->vt == (VT_VARIANT | VT_BYREF)) {
    v = v->pvarVal;
    if (!v) return 0;
    if (v->vt & VT_ARRAY) return JIX_ComArrayFromSafeArray(dest, v);
  }
  VARTYPE vt = VARTYPE(v->vt & ~VT_BYREF);
  void *address = through && (v->vt & VT_BYREF) ? v->byref : static_cast<void *>(&v->llVal);
  if (!address) return 0;
  int ok = StoreFromCom(vt, address, dest);
  // A text returned through a by-reference string parameter is released
  // right after its conversion.
  if (ok && vt == VT_BSTR && through && (v->vt & VT_BYREF)) {
    // Clearing the pointer after the free prevents a second release. A string inside an output
    // VARIANT does not pass through here; JIX_ComCopyBack frees it by clearing the storage.
    SysFreeString(*v->pbstrVal);
    *v->pbstrVal = nullptr;
  }
  return ok;
}

// Puts the converted array into a new heap variable and returns its identifier, or 0 when the
// conversion or the allocation fails. JIX_HEAPVAR_NEW_STEAL hands over the array instead of
// copying it, and the temporary itself is still given back.
JIX_HVID JIX_ComPointerFromSafeArray(VARIANT *v) {
  JIX_VPTR tmp = JIX_Gettmp();
  if (!JIX_ComArrayFromSafeArray(tmp, v)) {
    JIX_Deltmp(tmp);
    return 0;
  }
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, tmp, JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
  JIX_Deltmp(tmp);
  return hv ? hv->hvid : 0;
}

// Converts one event argument. Unlike JIX_ComValueFromVariant it follows VT_BYREF without needing
// a flag, and it frees no string, so the VARIANT's contents stay with the sender. For an array,
// dest is overwritten directly and must hold nothing that needs releasing.
int JIX_ComEventValue(VARIANT *v, JIX_VPTR dest) {
  if (v->vt & VT_ARRAY) {
    JIX_HVID id = JIX_ComPointerFromSafeArray(v);
    if (!id) return 0;
    // dest takes over the new pointer's one reference.
    dest->type = JIX_TYP_PTR;
    dest->value.hvid = id;
    return 1;
  }
  const VARTYPE vt = VARTYPE(v->vt & ~VT_BYREF);
  if (vt == VT_UNKNOWN) return 0;
  void *address = v->vt & VT_BYREF ? v->byref : static_cast<void *>(&v->llVal);
  return address ? StoreFromCom(vt, address, dest) : 0;
}

}  // namespace jix::mscom
