// The COM adapter's conversion between the client's VARIANTs and SAFEARRAYs
// and the bridge layer's value records: scalars both ways, arrays with their
// bounds and dimension order, texts, object references, the write-back into
// the client's fixed arrays, argument lists and the release of what the
// conversion took from the layer.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "mscom_pal.hpp"

namespace jix::mscompal {

// ---- type tables --------------------------------------------------------------------------

int JIX_MscomPalVarTypeToType(VARTYPE vt) {
  // The table serves array elements and error texts, while scalars go through PlainScalarOf and
  // VariantToValue. An element type it does not know gives JIX_TYP_UNDEF and SafeArrayToValue
  // refuses the array, so VT_BOOL, VT_CY and VT_DATE convert as scalars but not as array elements.
  switch (vt) {
    case VT_I1:
    // Both byte types share one language type, so the sign is not kept: a VT_I1 of -1 has the bits
    // of 255 and comes back in a fresh VARIANT as a VT_UI1 of 255.
    case VT_UI1: return JIX_TYP_BYTE;
    case VT_I2: return JIX_TYP_INT;
    case VT_UI2: return JIX_TYP_UINT;
    case VT_I4: return JIX_TYP_LONG;
    case VT_UI4:
    case VT_UINT: return JIX_TYP_ULONG;
    case VT_R4: return JIX_TYP_FLOAT;
    case VT_R8: return JIX_TYP_DOUBLE;
    case VT_I8: return JIX_TYP_LONG64;
    case VT_UI8: return JIX_TYP_ULONG64;
    case VT_BSTR: return JIX_TYP_STRING;
    case VT_DISPATCH:
    case VT_UNKNOWN: return JIX_TYP_OBJREF;
    default: return JIX_TYP_UNDEF;
  }
}

// Size of one element as it lies in the client's SAFEARRAY. A BSTR or an object counts as its
// 8-byte pointer, not as what it points to; 0 marks a type without an entry.
int JIX_MscomPalVarTypeSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_UINT:
    case VT_R4: return 4;
    case VT_R8:
    case VT_I8:
    case VT_UI8:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN: return 8;
    case VT_VARIANT: return int(sizeof(VARIANT));
    default: return 0;
  }
}

// Inverse of JIX_MscomPalVarTypeToType except where two client types share a language type: a byte
// becomes VT_UI1 and an object reference VT_UNKNOWN. VT_ERROR here means that there is no
// counterpart, not a value of that type.
VARTYPE JIX_MscomPalTypeToVarType(int type) {
  switch (type) {
    case JIX_TYP_BYTE: return VT_UI1;
    case JIX_TYP_INT: return VT_I2;
    case JIX_TYP_UINT: return VT_UI2;
    case JIX_TYP_LONG: return VT_I4;
    case JIX_TYP_ULONG: return VT_UI4;
    case JIX_TYP_FLOAT: return VT_R4;
    case JIX_TYP_OBJREF: return VT_UNKNOWN;
    case JIX_TYP_DOUBLE: return VT_R8;
    case JIX_TYP_LONG64: return VT_I8;
    case JIX_TYP_ULONG64: return VT_UI8;
    case JIX_TYP_STRING: return VT_BSTR;
    default: return VT_ERROR;
  }
}

// Size of one element on the language side. It differs from the client's for strings (16 against
// 8) and object references (4 against 8), which is why those arrays are converted element by
// element and not copied as a block.
int JIX_MscomPalTypeSize(int type) {
  switch (type) {
    case JIX_TYP_BYTE: return 1;
    case JIX_TYP_INT:
    case JIX_TYP_UINT: return 2;
    case JIX_TYP_LONG:
    case JIX_TYP_ULONG:
    case JIX_TYP_FLOAT:
    case JIX_TYP_OBJREF: return 4;
    case JIX_TYP_DOUBLE:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64:
    case JIX_TYP_COMPLEX: return 8;
    case JIX_TYP_STRING:
    case JIX_TYP_DCOMPLEX:
    case JIX_TYP_STRUCT: return 16;
    default: return 0;
  }
}

const char *JIX_MscomPalTypeName(int type) {
  // The position in the table is the type number less one, so the order must follow the numbers of
  // the JIX_TYP constants.
  static const char *const names[] = {"JIX_TYP_BYTE",     "JIX_TYP_INT",     "JIX_TYP_LONG",   "JIX_TYP_FLOAT",
                                      "JIX_TYP_DOUBLE",   "JIX_TYP_COMPLEX", "JIX_TYP_STRING", "JIX_TYP_STRUCT",
                                      "JIX_TYP_DCOMPLEX", "JIX_TYP_PTR",     "JIX_TYP_OBJREF", "JIX_TYP_UINT",
                                      "JIX_TYP_ULONG",    "JIX_TYP_LONG64",  "JIX_TYP_ULONG64"};
  // Type 1 reads names[0] and type 15 reads names[14]; 0, 16 and anything else outside the range
  // take the fallback.
  return type >= 1 && type <= 15 ? names[type - 1] : "JIX_TYP_UNDEF";
}

HRESULT JIX_MscomPalGetCookieProperty(IDispatch *object, const char *name, VARIANT *result) {
  if (!object || !name || !result) return E_POINTER;
  automation::Bstr wide(Wide(name));
  LPOLESTR names[1] = {wide.get()};
  DISPID id = 0;
  constexpr LCID kUserDefault = 0x800;
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, kUserDefault, &id);
  if (FAILED(hr)) return hr;
  // DISPID 0 is the id of an object's default member. An object that answers with it is treated as
  // not having the property, so that its default value is not taken for a cookie.
  if (id == 0) return DISP_E_UNKNOWNNAME;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  return object->Invoke(id, IID_NULL, kUserDefault, DISPATCH_PROPERTYGET, &none, result, nullptr, nullptr);
}

// ---- helpers ------------------------------------------------------------------------------

namespace {

// The format must hold exactly one %s. A result longer than 511 bytes is cut off by snprintf,
// which still ends it with a null.
std::u16string Format(const char *format, const char *value) {
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return Wide(text);
}

// The position in row-major order (last index fastest) of the element at
// column-major position k (first index fastest) of an array of n dimensions.
JIX_MEMINT RowMajorOf(JIX_MEMINT k, int n, const JIX_MEMINT *dims) {
  // The caller must keep n within JIX_MAX_ARRAY_DIM. A zero dimension would divide by zero below,
  // but it also makes the element count zero, so the loop in SafeArrayToValue never gets here with
  // one.
  JIX_MEMINT index[JIX_MAX_ARRAY_DIM];
  for (int d = 0; d < n; ++d) {
    index[d] = k % dims[d];
    k /= dims[d];
  }
  // With dims {2, 3} and k = 3 the loop above gives index {1, 1}, since 3 % 2 = 1 and then 1 % 3 =
  // 1. The row-major position is then 1 * 3 + 1 = 4.
  JIX_MEMINT row = 0;
  for (int d = 0; d < n; ++d) row = row * dims[d] + index[d];
  return row;
}

// Reads the array pointer from the field that the type word selects. The result is null when a
// by-reference VARIANT has no place for an array, or has one that is empty.
SAFEARRAY *ArrayOf(VARIANT *v) {
  if (v->vt & VT_BYREF) return v->pparray ? *v->pparray : nullptr;
  return v->parray;
}

BSTR BstrOf(const JIX_STRING &s) {
  // The text is cut to slen bytes first, because its end is given by the length and not by a
  // terminator. It then passes through c_str(), so an embedded null ends it. An empty text gives a
  // null BSTR, which COM treats as an empty string.
  return s.slen > 0 && s.s ? SysAllocString(Wide(std::string(s.s, size_t(s.slen)).c_str()).c_str()) : nullptr;
}

// The client's scalar types whose bits the language type takes unchanged,
// with their byte counts: read one way, written the other.
struct PlainScalar {
  int type;
  size_t bytes;
};
// VariantToValue reads with this table and WriteThrough writes back with it, so a type added here
// works in both directions. Types whose value needs a calculation or an allocation must stay out,
// since both users copy the bytes as they are.
std::optional<PlainScalar> PlainScalarOf(VARTYPE vt) {
  switch (vt) {
    case VT_I2: return PlainScalar{JIX_TYP_INT, 2};
    case VT_I4:
    case VT_ERROR:
    case VT_INT: return PlainScalar{JIX_TYP_LONG, 4};
    case VT_UI4:
    case VT_UINT: return PlainScalar{JIX_TYP_ULONG, 4};
    case VT_R4: return PlainScalar{JIX_TYP_FLOAT, 4};
    case VT_R8:
    case VT_DATE: return PlainScalar{JIX_TYP_DOUBLE, 8};
    case VT_I1:
    case VT_UI1: return PlainScalar{JIX_TYP_BYTE, 1};
    case VT_UI2: return PlainScalar{JIX_TYP_UINT, 2};
    case VT_I8: return PlainScalar{JIX_TYP_LONG64, 8};
    case VT_UI8: return PlainScalar{JIX_TYP_ULONG64, 8};
    default: return std::nullopt;
  }
}

// Stores a language value through a client's reference to a value of type
// base, when base is read as the value's type; false otherwise.
bool WriteThrough(VARTYPE base, const JIX_VARIABLE &value, void *at) {
  if (auto plain = PlainScalarOf(base)) {
    // The language may have changed the type during the call. Copying the bytes anyway could put,
    // for example, half of a double into a client's 4-byte integer.
    if (value.type != plain->type) return false;
    std::memcpy(at, &value.value, plain->bytes);
    return true;
  }
  switch (base) {
    case VT_CY: {
      // VT_CY holds the amount times 10000 in 64 bits, so the limit keeps the product at 9.2e18,
      // just under the largest int64 of about 9.22e18. The comparison is written negated so that a
      // NaN is refused too.
      if (value.type != JIX_TYP_DOUBLE || !(std::fabs(value.value.d) < 9.2e14)) return false;
      // Rounds to the four decimals the type can hold: 1.23456 becomes 12345.6, is stored as 12346
      // and reads as 1.2346.
      const int64_t cy = std::llround(value.value.d * 10000.0);
      std::memcpy(at, &cy, 8);
      return true;
    }
    case VT_BOOL: {
      if (value.type != JIX_TYP_BYTE) return false;
      const VARIANT_BOOL b = value.value.c ? VARIANT_TRUE : VARIANT_FALSE;
      std::memcpy(at, &b, 2);
      return true;
    }
    case VT_BSTR: {
      if (value.type != JIX_TYP_STRING) return false;
      BSTR *target = static_cast<BSTR *>(at);
      // The client's variable owns its old string, so it is freed before the new one replaces it.
      // The variable must therefore hold null or a valid BSTR.
      SysFreeString(*target);
      *target = BstrOf(value.value.str);
      return true;
    }
    default: return false;
  }
}

}  // namespace

// Returns false in each case, so a converter can report and leave in one statement. When the
// cookie has no record the text is dropped.
bool CJixMscomPal::ConversionFailure(int32_t cookie, std::u16string_view text) {
  if (WrapperRef record = FindWrapper(cookie)) record->SetError(-1, text);
  return false;
}

// An object can cross only if it is itself a wrapper. It must offer IDispatch and a "Cookie"
// property that is a positive VT_I4; the layer then turns that cookie into a handle valid for the
// calling cookie.
bool CJixMscomPal::ObjectToHvid(int32_t cookie, IUnknown *object, JIX_HVID *hvid) {
  automation::ComPtr<IDispatch> dispatch;
  automation::Variant other;
  if (!object || FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(dispatch.put()))) ||
      !dispatch || FAILED(JIX_MscomPalGetCookieProperty(dispatch.get(), "Cookie", other.get())) ||
      other->vt != VT_I4 || other->lVal <= 0)
    return ConversionFailure(cookie, u"Object reference must be another JIX COM wrapper object.");
  const int32_t id = Bml().ObjRefCookie2Hvid(cookie, other->lVal);
  if (id <= 0) {
    // Here the refusal came from the layer, so its own code and text go into the record in place
    // of the fixed message used above.
    if (WrapperRef record = FindWrapper(cookie)) {
      int32_t code = -1;
      const char *text = Bml().GetLastError(&code);
      record->SetError(code, Wide(text));
    }
    return false;
  }
  *hvid = JIX_HVID(id);
  return true;
}

// One client element of type vt at source into a language element at target.
bool CJixMscomPal::ReadElement(int32_t cookie, VARTYPE vt, const void *source, void *target) {
  switch (vt) {
    case VT_BSTR: {
      BSTR b;
      std::memcpy(&b, source, sizeof b);
      // A null or empty BSTR leaves this zero-length string with no block, so nothing is allocated
      // for it and nothing has to be released.
      JIX_STRING s{0, 0, nullptr};
      if (b && SysStringLen(b) > 0) {
        const std::string text = automation::Utf8FromUtf16(View(b));
        // The block comes from the layer's allocator because FreeArgumentValues gives it back
        // through ReleaseMemory. The extra byte holds the terminator, while slen counts only the
        // UTF-8 bytes, which can be more than the UTF-16 units of the BSTR.
        auto *block = static_cast<char *>(Bml().AllocateMemory(cookie, text.size() + 1));
        if (!block) return false;
        std::memcpy(block, text.c_str(), text.size() + 1);
        s = JIX_STRING{int32_t(text.size()), 0, block};
      }
      std::memcpy(target, &s, sizeof s);
      return true;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      IUnknown *object;
      std::memcpy(&object, source, sizeof object);
      JIX_HVID hvid = 0;
      if (!ObjectToHvid(cookie, object, &hvid)) return false;
      std::memcpy(target, &hvid, sizeof hvid);
      return true;
    }
    // Plain numbers keep their bits. This relies on the client's and the language's sizes being
    // equal for these types, as they are in the two size tables.
    default: std::memcpy(target, source, size_t(JIX_MscomPalVarTypeSize(vt))); return true;
  }
}

// ---- client to language -------------------------------------------------------------------

bool CJixMscomPal::VariantToValue(int32_t cookie, VARIANT *v, JIX_VARIABLE *value, int32_t *flag) {
  if (!v || !value) return false;
  if (!FindWrapper(cookie)) {
    InvalidCookie(E_INVALIDARG);
    return false;
  }
  // Tested before the by-reference case, because an array can carry VT_BYREF as well and ArrayOf
  // resolves that itself.
  if (v->vt & VT_ARRAY) return SafeArrayToValue(cookie, v, value, flag);
  VARTYPE vt = v->vt;
  const void *at = &v->llVal;
  if (vt & VT_BYREF) {
    vt = VARTYPE(vt & ~VT_BYREF);
    // The inner VARIANT is converted in place of the outer one. A null pvarVal ends in the check
    // at the top of the recursive call.
    if (vt == VT_VARIANT) return VariantToValue(cookie, v->pvarVal, value, flag);
    at = v->byref;
    if (!at) return false;
  }
  *value = JIX_VARIABLE{};
  if (auto plain = PlainScalarOf(vt)) {
    value->type = UCHAR(plain->type);
    std::memcpy(&value->value, at, plain->bytes);
    return true;
  }
  switch (vt) {
    case VT_CY: {
      int64_t cy;
      std::memcpy(&cy, at, 8);
      value->type = JIX_TYP_DOUBLE;
      // The stored integer counts ten-thousandths, so 12345 becomes 1.2345.
      value->value.d = double(cy) / 10000.0;
      return true;
    }
    case VT_BOOL: {
      VARIANT_BOOL b;
      std::memcpy(&b, at, 2);
      value->type = JIX_TYP_BYTE;
      value->value.c = b == VARIANT_TRUE ? 1 : 0;
      return true;
    }
    case VT_BSTR: {
      value->type = JIX_TYP_STRING;
      if (!ReadElement(cookie, VT_BSTR, at, &value->value.str)) return false;
      // JIX_VAR_DYNAMIC makes FreeArgumentValues release the block, so it is set only when
      // ReadElement allocated one.
      if (value->value.str.s) {
        value->value.str.stype = 1;
        value->flags = JIX_VAR_DYNAMIC;
      }
      return true;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      JIX_HVID hvid = 0;
      if (!ReadElement(cookie, vt, at, &hvid)) return false;
      value->type = JIX_TYP_OBJREF;
      value->value.hvid = hvid;
      return true;
    }
    default: return false;
  }
}

bool CJixMscomPal::SafeArrayToValue(int32_t cookie, VARIANT *v, JIX_VARIABLE *value, int32_t *flag) {
  if (!v || !value) return false;
  *value = JIX_VARIABLE{};
  // Row-major clients have the last index running fastest and the language the first. Without a
  // flag word the client counts as row-major.
  const bool reorder = !flag || (*flag & JIX_BML_ARG_ROWMAJOR);
  const bool of_variants = VARTYPE(v->vt & ~(VT_ARRAY | VT_BYREF)) == VT_VARIANT;
  SAFEARRAY *sa = ArrayOf(v);
  if (!sa || sa->cDims == 0 || !sa->pvData) return false;
  if (sa->cDims > JIX_MAX_ARRAY_DIM) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Number of dimensions on client array exceeds maximum allowable JIX array dimensions of %d",
                  JIX_MAX_ARRAY_DIM);
    return ConversionFailure(cookie, Wide(text));
  }
  VARTYPE vt;
  if (of_variants) {
    // The first element decides the type of an array of VARIANTs, since a language array has a
    // single element type. The loop further down holds the others to it.
    vt = static_cast<VARIANT *>(sa->pvData)->vt;
  } else if (FAILED(SafeArrayGetVartype(sa, &vt))) {
    vt = VARTYPE(v->vt & ~(VT_ARRAY | VT_BYREF));
  }
  if (!of_variants && (vt == VT_DISPATCH || vt == VT_UNKNOWN))
    return ConversionFailure(cookie,
                             u"Array of object references must be an array of variants, with each variant "
                             u"containing an object reference.");
  const int type = JIX_MscomPalVarTypeToType(vt);
  if (type == JIX_TYP_UNDEF) return false;
  // stride is the step from element to element in the client's memory and length the step in the
  // language's. For BSTRs these are 8 and 16 bytes, and for an array of VARIANTs the stride is the
  // size of a whole VARIANT.
  const JIX_MEMINT stride = of_variants ? JIX_MEMINT(sizeof(VARIANT)) : JIX_MscomPalVarTypeSize(vt);
  const JIX_MEMINT length = JIX_MscomPalTypeSize(type);

  auto *header = static_cast<JIX_ARRAY *>(Bml().AllocateMemory(cookie, sizeof(JIX_ARRAY)));
  if (!header) return false;
  std::memset(header, 0, sizeof *header);
  // The header is attached to the value as soon as it is zeroed. A failure further down can then
  // simply return, because FreeArgumentValues finds the dynamic array and releases it.
  value->type = UCHAR(type);
  value->flags = JIX_VAR_ARRAY | JIX_VAR_DYNAMIC;
  value->value.arr = header;

  const int n = sa->cDims;
  JIX_MEMINT count = 1;
  // Unused dimensions are set to 1, so the product over the whole dim array still equals the
  // element count.
  for (int d = 0; d < JIX_MAX_ARRAY_DIM; ++d) header->dim[d] = 1;
  for (int d = 0; d < n; ++d) {
    if (sa->rgsabound[d].lLbound != 0) return ConversionFailure(cookie, u"Safearray lLbound MUST be zero.");
    header->dim[d] = sa->rgsabound[d].cElements;
    // A product that overflowed would give a small allocation and a long copy, so both the element
    // count and the byte size are checked before anything is allocated.
    if (__builtin_mul_overflow(count, header->dim[d], &count)) return false;
  }
  JIX_MEMINT bytes;
  if (__builtin_mul_overflow(count, length, &bytes)) return false;
  // Every element of a VARIANT array must have the first one's type.
  if (of_variants)
    for (JIX_MEMINT i = 1; i < count; ++i) {
      const VARTYPE other = static_cast<VARIANT *>(sa->pvData)[i].vt;
      if (other != vt)
        return ConversionFailure(
            cookie, Format("Unsupported data type: %s", JIX_MscomPalTypeName(JIX_MscomPalVarTypeToType(other))));
    }
  auto *data = static_cast<UCHAR *>(Bml().AllocateMemory(cookie, uint64_t(bytes)));
  if (!data) {
    // The header is released here and detached from the value, so that FreeArgumentValues does not
    // release it a second time.
    Bml().ReleaseMemory(cookie, header);
    value->value.arr = nullptr;
    value->flags = 0;
    return ConversionFailure(cookie, u"Failed to allocate memory.");
  }
  header->elt_len = length;
  header->arr_len = bytes;
  header->n_elts = count;
  header->data = data;
  header->n_dim = UCHAR(n);

  // Object references cannot be written back, as ValueToSafeArray refuses them. The argument is
  // therefore marked as input only in the caller's own flag word.
  if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && flag) *flag = (*flag & ~JIX_BML_ARG_INOUT) | JIX_BML_ARG_IN;

  const auto *source = static_cast<const UCHAR *>(sa->pvData);
  // For an array of VARIANTs the element's address is that of the value inside the VARIANT, past
  // its type word, so ReadElement sees the same layout in both cases.
  auto element = [&](JIX_MEMINT i) -> const void * {
    return of_variants ? static_cast<const void *>(&reinterpret_cast<const VARIANT *>(source)[i].llVal)
                       : source + i * stride;
  };
  // k counts positions in the language's array, and RowMajorOf finds where the client keeps that
  // element. With dimensions 2 and 3, language position 3 is filled from client position 4. One
  // dimension has the same order on both sides and needs no mapping.
  if (reorder && n > 1) {
    for (JIX_MEMINT k = 0; k < count; ++k)
      if (!ReadElement(cookie, vt, element(RowMajorOf(k, n, header->dim)), data + k * length)) return false;
  } else if (!of_variants && stride == length && vt != VT_BSTR && vt != VT_DISPATCH && vt != VT_UNKNOWN) {
    std::memcpy(data, source, size_t(bytes));
  } else {
    for (JIX_MEMINT k = 0; k < count; ++k)
      if (!ReadElement(cookie, vt, element(k), data + k * length)) return false;
  }
  return true;
}

// ---- language to client -------------------------------------------------------------------

bool CJixMscomPal::ValueToVariant(int32_t cookie, JIX_VARIABLE *value, VARIANT *v, const int32_t *flag) {
  if (!value || !v) return false;
  if (!FindWrapper(cookie)) {
    InvalidCookie(E_INVALIDARG);
    return false;
  }
  // Arrays part ways here, before the reference handling below, because ValueToSafeArray decides
  // for itself whether the client's array is overwritten or replaced.
  if ((value->flags & JIX_VAR_ARRAY) && !(value->flags & JIX_VAR_STRUCT)) {
    if (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    return v && ValueToSafeArray(cookie, value, v, flag);
  }
  while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  const int type = value->type;
  // A reference to a typed value: the value is written through it with the
  // inverse of the conversion that read it; the client's storage is its own.
  if ((v->vt & VT_BYREF) && !(v->vt & VT_ARRAY) && v->byref) {
    if (type == JIX_TYP_OBJREF)
      return ConversionFailure(cookie, u"Object references must be in-only (constant).  They cannot be returned.");
    if (!WriteThrough(VARTYPE(v->vt & ~VT_BYREF), *value, v->byref))
      return ConversionFailure(cookie, Format("Unsupported data type: %s", JIX_MscomPalTypeName(type)));
    return true;
  }
  // From here on the VARIANT is the result itself, so what it held is released and it takes the
  // type of the language value. An argument passed by value as VT_BOOL therefore comes back as
  // VT_UI1, and one passed as VT_CY as VT_R8.
  VariantClear(v);
  auto set = [&](VARTYPE vt, size_t bytes) {
    v->vt = vt;
    std::memcpy(&v->llVal, &value->value, bytes);
    return true;
  };
  switch (type) {
    case JIX_TYP_BYTE: return set(VT_UI1, 1);
    case JIX_TYP_INT: return set(VT_I2, 2);
    case JIX_TYP_UINT: return set(VT_UI2, 2);
    case JIX_TYP_LONG: return set(VT_I4, 4);
    case JIX_TYP_ULONG: return set(VT_UI4, 4);
    case JIX_TYP_FLOAT: return set(VT_R4, 4);
    case JIX_TYP_DOUBLE: return set(VT_R8, 8);
    case JIX_TYP_LONG64: return set(VT_I8, 8);
    case JIX_TYP_ULONG64: return set(VT_UI8, 8);
    case JIX_TYP_STRING: {
      const JIX_STRING &s = value->value.str;
      v->vt = VT_BSTR;
      v->bstrVal = BstrOf(s);
      return true;
    }
    case JIX_TYP_OBJREF:
      return ConversionFailure(cookie, u"Object references must be in-only (constant).  They cannot be returned.");
    default: return ConversionFailure(cookie, Format("Unsupported data type: %s", JIX_MscomPalTypeName(type)));
  }
}

bool CJixMscomPal::ValueToSafeArray(int32_t cookie, JIX_VARIABLE *value, VARIANT *v, const int32_t *flag) {
  // An empty VARIANT may carry leftover bits beside its type word. Clearing them keeps a later
  // read of its pointers from using them.
  if (v->vt == VT_EMPTY) std::memset(static_cast<void *>(v), 0, sizeof *v);
  const VARTYPE base = VARTYPE(v->vt & ~(VT_ARRAY | VT_BYREF));
  const bool to_variants = base == VT_VARIANT;
  const bool reorder = !flag || (*flag & JIX_BML_ARG_ROWMAJOR);
  JIX_ARRAY *arr = value->value.arr;
  const int type = value->type;
  if (!arr || type == JIX_TYP_UNDEF || type == JIX_TYP_COMPLEX || type == JIX_TYP_STRUCT ||
      type == JIX_TYP_DCOMPLEX || type == JIX_TYP_PTR || arr->n_dim == 0)
    return false;
  if (type == JIX_TYP_OBJREF)
    return ConversionFailure(cookie, u"Object references must be in-only (constant).  They cannot be returned.");
  const VARTYPE made = JIX_MscomPalTypeToVarType(type);
  const int n = arr->n_dim;

  SAFEARRAY *target = (v->vt & VT_ARRAY) ? ArrayOf(v) : nullptr;
  // Such an array is not the adapter's to replace: its storage is fixed, or someone holds a lock,
  // and SafeArrayDestroy refuses a locked array. The values then have to fit into it as it is.
  const bool in_place = target && ((target->fFeatures & (FADF_STATIC | FADF_FIXEDSIZE)) || target->cLocks > 0);
  VARTYPE element = to_variants ? VARTYPE(VT_VARIANT) : made;
  if (in_place) {
    // The language has one byte type and its usual counterpart is VT_UI1, so a VT_I1 array would
    // fail the comparison below although its elements fit.
    if (!to_variants && (base == VT_I1 || base == VT_UI1)) {
      if (type != JIX_TYP_BYTE)
        return ConversionFailure(cookie, u"Failed to overwrite client array since it is marked as FIXED & STATIC.");
      element = base;
    } else if (!to_variants && base != made) {
      return ConversionFailure(cookie, u"Array element type change during call.");
    }
    if (target->cDims != n) return ConversionFailure(cookie, u"Number of dimensions of array changed during call.");
    // Both sides are compared in stored order, the order in which SafeArrayToValue read the
    // bounds.
    for (int k = 0; k < n; ++k)
      if (JIX_MEMINT(target->rgsabound[k].cElements) != arr->dim[k])
        return ConversionFailure(
            cookie, u"Can't return modified (resized) safearray; client safearray is FIXED/STATIC/locked.");
  } else {
    // The new array's stored bounds are the language dimensions in order,
    // as an input array's are read; the layer stores the bounds it is given
    // in reverse.
    SAFEARRAYBOUND bounds[JIX_MAX_ARRAY_DIM];
    for (int k = 0; k < n; ++k) {
      if (arr->dim[k] > JIX_MEMINT(0xFFFFFFFFu))
        return ConversionFailure(cookie,
                                 u"JIX array dimension exceeds the Safearray bounds 'cElement' size (ULONG).");
      // For language dimensions {2, 3} the bounds passed on are {3, 2}, and the new array then
      // stores {2, 3}.
      bounds[n - 1 - k] = SAFEARRAYBOUND{ULONG(arr->dim[k]), 0};
    }
    // Created before the old array is destroyed, so a failure here leaves the client's array as it
    // was.
    SAFEARRAY *made_array = SafeArrayCreateEx(element, UINT(n), bounds, nullptr);
    if (!made_array) return ConversionFailure(cookie, u"Failed to allocate memory.");
    if (v->vt & VT_ARRAY) {
      if (SAFEARRAY *old = ArrayOf(v)) SafeArrayDestroy(old);
      if (v->vt & VT_BYREF) {
        // The old array is gone, so its pointer is cleared at once; a failure further down would
        // otherwise leave the client with a dangling one.
        if (v->pparray) *v->pparray = nullptr;
      } else {
        v->parray = nullptr;
      }
    }
    target = made_array;
  }

  void *raw = nullptr;
  const JIX_MEMINT stride = JIX_MscomPalVarTypeSize(element);
  // A block copy needs the same element order, the same element size and no pointers in the
  // elements. Strings fail the last condition, and an array of VARIANTs needs a type word in each
  // element.
  const bool one_piece = (!reorder || n == 1) && !to_variants && arr->elt_len == stride && type != JIX_TYP_STRING;
  bool copied = SUCCEEDED(SafeArrayAccessData(target, &raw)) && raw;
  if (!copied && one_piece) ConversionFailure(cookie, u"Failed to allocate memory.");
  if (copied) {
    auto *out = static_cast<UCHAR *>(raw);
    if (one_piece) {
      std::memcpy(out, arr->data, size_t(arr->arr_len));
    } else {
      for (JIX_MEMINT k = 0; k < arr->n_elts; ++k) {
        // The inverse of the input direction: k is the language position being read and at the
        // client position being written.
        const JIX_MEMINT at = reorder && n > 1 ? RowMajorOf(k, n, arr->dim) : k;
        const UCHAR *from = arr->data + k * arr->elt_len;
        void *slot = to_variants ? static_cast<void *>(&reinterpret_cast<VARIANT *>(out)[at].llVal)
                                 : out + at * stride;
        if (to_variants) {
          VARIANT &e = reinterpret_cast<VARIANT *>(out)[at];
          // Releases what the element held, such as a string or an object, before its type word is
          // overwritten.
          VariantClear(&e);
          e.vt = made;
        }
        if (type == JIX_TYP_STRING) {
          JIX_STRING s;
          std::memcpy(&s, from, sizeof s);
          BSTR b = BstrOf(s);
          BSTR old;
          std::memcpy(&old, slot, sizeof old);
          // A plain BSTR array owns its old strings, and a newly created one holds nulls, which
          // SysFreeString accepts. In a VARIANT element VariantClear has already freed the string,
          // so freeing the leftover pointer would release it twice.
          if (!to_variants) SysFreeString(old);
          std::memcpy(slot, &b, sizeof b);
        } else {
          std::memcpy(slot, from, size_t(arr->elt_len));
        }
      }
    }
    // Ends the lock that SafeArrayAccessData took. It has to come before any SafeArrayDestroy
    // below, which fails on a locked array.
    SafeArrayUnaccessData(target);
  }
  // The client already holds this array, so neither the VARIANT nor the array may be changed or
  // destroyed here.
  if (in_place) return copied;
  if (!copied) {
    SafeArrayDestroy(target);
    return false;
  }
  if (v->vt & VT_BYREF) {
    if (!v->pparray) {
      SafeArrayDestroy(target);
      return false;
    }
    *v->pparray = target;
    v->vt = VARTYPE(VT_BYREF | VT_ARRAY | element);
  } else {
    v->vt = VARTYPE(VT_ARRAY | element);
    v->parray = target;
  }
  return true;
}

// ---- argument lists -----------------------------------------------------------------------

bool CJixMscomPal::MarshalArguments(int32_t cookie, int32_t count, VARIANT *argv, int32_t *argf, Arguments &out) {
  // A call without arguments succeeds with empty vectors, and argv and argf may then be null.
  if (count == 0) return true;
  if (count < 0 || !argv || !argf) return false;
  if (!FindWrapper(cookie)) {
    InvalidCookie(E_INVALIDARG);
    return false;
  }
  // The vectors get their full size first, because values points into records and a later growth
  // would move the records. Entries not reached before a failure stay null, and FreeArgumentValues
  // skips those.
  out.records.assign(size_t(count), JIX_VARIABLE{});
  out.values.assign(size_t(count), nullptr);
  out.flags.assign(size_t(count), 0);
  for (int32_t i = 0; i < count; ++i) {
    // Set before the conversion, so that a value that fails halfway through is also seen by the
    // release.
    out.values[size_t(i)] = &out.records[size_t(i)];
    out.flags[size_t(i)] = argf[i] & 0xFFFF;
    if (!VariantToValue(cookie, &argv[i], &out.records[size_t(i)], &argf[i])) return false;
  }
  return true;
}

bool CJixMscomPal::ReturnArguments(int32_t cookie, int32_t count, JIX_VARIABLE **values, VARIANT *argv,
                                   int32_t *argf) {
  // Stops at the first argument that does not convert; the ones before it have already been
  // written to the client.
  for (int32_t i = 0; i < count; ++i)
    if (argf && (argf[i] & JIX_BML_ARG_INOUT) && !ValueToVariant(cookie, values[i], &argv[i], &argf[i]))
      return false;
  return true;
}

void CJixMscomPal::FreeArgumentValues(int32_t cookie, int32_t count, JIX_VARIABLE **values) {
  for (int32_t i = 0; i < count; ++i) {
    JIX_VARIABLE *v = values[i];
    // Without JIX_VAR_DYNAMIC the value owns no blocks, as with numbers, object references and
    // empty strings.
    if (!v || !(v->flags & JIX_VAR_DYNAMIC)) continue;
    if (v->flags & JIX_VAR_ARRAY) {
      if (JIX_ARRAY *arr = v->value.arr) {
        // Each string of the array has a block of its own, reachable only through the element
        // data, so the strings go first, then the data, then the header.
        if (v->type == JIX_TYP_STRING && arr->data)
          for (JIX_MEMINT k = 0; k < arr->n_elts; ++k) {
            JIX_STRING s;
            std::memcpy(&s, arr->data + k * JIX_MEMINT(sizeof s), sizeof s);
            if (s.s) Bml().ReleaseMemory(cookie, s.s);
          }
        Bml().ReleaseMemory(cookie, arr->data);
        Bml().ReleaseMemory(cookie, arr);
      }
    } else if (v->type == JIX_TYP_STRING && v->value.str.s) {
      Bml().ReleaseMemory(cookie, v->value.str.s);
    }
    // A cleared value has no dynamic flag left, so releasing it again does nothing.
    std::memset(static_cast<void *>(v), 0, sizeof *v);
  }
}

}  // namespace jix::mscompal
