// SAFEARRAY records of the automation layer. A descriptor made here is
// preceded by a hidden header holding a mark and, in its last 4 bytes, the
// element VARTYPE (FADF_HAVEVARTYPE); the data is a separate block.
#include "automation.hpp"

#include <cstdlib>
#include <cstring>

namespace {

// The mark takes bytes 0 to 7 and the element type bytes 12 to 15, directly before the descriptor.
// SafeArrayCreateEx, HeaderOf and SafeArrayGetVartype all depend on this layout.
constexpr std::size_t kHeader = 16;
constexpr uint64_t kMark = 0x4a49584155544f53ull;

// Size in bytes of one element, and the FADF flag that tells ClearElements what the elements own;
// 0 means they own nothing.
struct ElementKind {
  ULONG size;
  USHORT features;
};

// Returns false for a type that can't be an element, such as VT_EMPTY, and leaves *kind unset
// then.
bool KindOf(VARTYPE vt, ElementKind *kind) {
  switch (vt) {
    case VT_I1:
    case VT_UI1: *kind = {1, 0}; return true;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: *kind = {2, 0}; return true;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR: *kind = {4, 0}; return true;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8: *kind = {8, 0}; return true;
    case VT_DECIMAL: *kind = {sizeof(DECIMAL), 0}; return true;
    case VT_BSTR: *kind = {sizeof(BSTR), FADF_BSTR}; return true;
    case VT_UNKNOWN: *kind = {sizeof(void *), FADF_UNKNOWN}; return true;
    case VT_DISPATCH: *kind = {sizeof(void *), FADF_DISPATCH}; return true;
    case VT_VARIANT: *kind = {sizeof(VARIANT), FADF_VARIANT}; return true;
    default: return false;
  }
}

// Multiplies the extents of all dimensions, so 2 by 3 gives 6 and an extent of 0 gives 0. Returns
// false, with *count untouched, if the product would not fit in size_t.
bool ElementCount(const SAFEARRAY *array, std::size_t *count) {
  std::size_t n = 1;
  for (USHORT d = 0; d < array->cDims; ++d) {
    std::size_t e = array->rgsabound[d].cElements;
    // Testing by division detects the overflow before it happens; the test for e avoids dividing
    // by zero.
    if (e && n > SIZE_MAX / e) return false;
    n *= e;
  }
  *count = n;
  return true;
}

unsigned char *HeaderOf(SAFEARRAY *array) { return reinterpret_cast<unsigned char *>(array) - kHeader; }

bool MadeHere(SAFEARRAY *array) {
  uint64_t mark;
  std::memcpy(&mark, HeaderOf(array), sizeof mark);
  return mark == kMark;
}

// Gives back what the elements hold: texts, references, variants.
void ClearElements(SAFEARRAY *array) {
  // Nothing to release without a data block.
  if (!array->pvData) return;
  std::size_t n;
  if (!ElementCount(array, &n)) return;
  if (array->fFeatures & FADF_BSTR) {
    auto *p = static_cast<BSTR *>(array->pvData);
    // Each slot is set to null after it is freed, so no stale pointer remains in a block that
    // SafeArrayDestroy may leave allocated.
    for (std::size_t i = 0; i < n; ++i) SysFreeString(p[i]), p[i] = nullptr;
  } else if (array->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    // IDispatch derives from IUnknown, so both kinds of pointer can be released through IUnknown.
    auto *p = static_cast<IUnknown **>(array->pvData);
    for (std::size_t i = 0; i < n; ++i)
      if (p[i]) p[i]->Release(), p[i] = nullptr;
  } else if (array->fFeatures & FADF_VARIANT) {
    auto *p = static_cast<VARIANT *>(array->pvData);
    for (std::size_t i = 0; i < n; ++i) VariantClear(&p[i]);
  }
}

}  // namespace

extern "C" {

// Builds the descriptor behind its hidden header, then the data block. Returns null for bad
// arguments, an unsupported type, a size that overflows or a failed allocation. Both blocks are
// zeroed, so elements start as 0, null or VT_EMPTY and can be destroyed before they are filled.
SAFEARRAY *SafeArrayCreateEx(VARTYPE vt, UINT dims, SAFEARRAYBOUND *bounds, void *extra) {
  ElementKind kind;
  // The upper limit is there because cDims is a USHORT.
  if (extra || dims == 0 || dims > 0xFFFF || !bounds || !KindOf(vt, &kind)) return nullptr;
  // SAFEARRAY already contains one bound, so 3 dimensions need room for 2 more.
  std::size_t descriptor = sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
  auto *block = static_cast<unsigned char *>(std::calloc(1, kHeader + descriptor));
  if (!block) return nullptr;
  std::memcpy(block, &kMark, sizeof kMark);
  uint32_t stored_vt = vt;
  // Stored as 4 bytes ending where the descriptor begins.
  std::memcpy(block + kHeader - sizeof stored_vt, &stored_vt, sizeof stored_vt);
  auto *array = reinterpret_cast<SAFEARRAY *>(block + kHeader);
  array->cDims = USHORT(dims);
  array->fFeatures = USHORT(FADF_HAVEVARTYPE | kind.features);
  array->cbElements = kind.size;
  // The descriptor keeps the bounds in reverse order: for extents {2, 3}, rgsabound[0] gets 3 and
  // rgsabound[1] gets 2.
  for (UINT d = 0; d < dims; ++d) array->rgsabound[dims - 1 - d] = bounds[d];
  std::size_t n;
  // The second test makes sure the count times the element size also fits in size_t.
  if (!ElementCount(array, &n) || n > SIZE_MAX / kind.size) {
    std::free(block);
    return nullptr;
  }
  // An empty array still gets room for one element, so a null result means that the allocation
  // failed.
  array->pvData = std::calloc(n ? n : 1, kind.size);
  if (!array->pvData) {
    std::free(block);
    return nullptr;
  }
  return array;
}

// A null array counts as success, which lets VariantClear handle a VT_ARRAY value without an
// array. While a lock is held nothing is touched and DISP_E_ARRAYISLOCKED is returned.
HRESULT SafeArrayDestroy(SAFEARRAY *array) {
  if (!array) return S_OK;
  if (array->cLocks) return DISP_E_ARRAYISLOCKED;
  // Must come before the data block is freed, as the elements are read to release what they hold.
  ClearElements(array);
  // With one of these flags the data was not allocated separately, so only its elements are
  // released.
  if (!(array->fFeatures & (FADF_STATIC | FADF_AUTO | FADF_EMBEDDED))) {
    std::free(array->pvData);
    array->pvData = nullptr;
  }
  if (MadeHere(array)) std::free(HeaderOf(array));
  return S_OK;
}

// Each successful call adds a lock and needs one SafeArrayUnaccessData; until then
// SafeArrayDestroy refuses the array.
HRESULT SafeArrayAccessData(SAFEARRAY *array, void **data) {
  if (!array || !data) return E_INVALIDARG;
  // One more lock would wrap the count to 0 and make the array look unlocked.
  if (array->cLocks == 0xFFFFFFFFu) return E_UNEXPECTED;
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY *array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

// Prefers the type stored before the descriptor. Without FADF_HAVEVARTYPE the feature flags can
// still name the owning kinds, but a plain numeric array gives VT_EMPTY and E_INVALIDARG.
HRESULT SafeArrayGetVartype(SAFEARRAY *array, VARTYPE *vt) {
  if (!array || !vt) return E_INVALIDARG;
  if (array->fFeatures & FADF_HAVEVARTYPE) {
    uint32_t stored;
    std::memcpy(&stored, HeaderOf(array) + kHeader - sizeof stored, sizeof stored);
    *vt = VARTYPE(stored);
  } else if (array->fFeatures & FADF_BSTR) {
    *vt = VT_BSTR;
  } else if (array->fFeatures & FADF_UNKNOWN) {
    *vt = VT_UNKNOWN;
  } else if (array->fFeatures & FADF_DISPATCH) {
    *vt = VT_DISPATCH;
  } else if (array->fFeatures & FADF_VARIANT) {
    *vt = VT_VARIANT;
  } else {
    *vt = VT_EMPTY;
    return E_INVALIDARG;
  }
  return S_OK;
}

// Makes an independent array: texts are duplicated, object pointers get another reference and
// variants go through VariantCopy. Locks on the source are not carried over. An array whose type
// can't be determined is refused.
HRESULT SafeArrayCopy(SAFEARRAY *source, SAFEARRAY **copy) {
  if (!source || !copy) return E_INVALIDARG;
  *copy = nullptr;
  VARTYPE vt;
  if (FAILED(SafeArrayGetVartype(source, &vt))) return E_INVALIDARG;
  ElementKind kind;
  // The size must agree with the type, because the copy is allocated and read with kind.size.
  if (!KindOf(vt, &kind) || kind.size != source->cbElements) return E_INVALIDARG;
  std::vector<SAFEARRAYBOUND> bounds(source->cDims);
  // Undoes the reversed order of the descriptor, since SafeArrayCreateEx reverses the bounds
  // again.
  for (USHORT d = 0; d < source->cDims; ++d) bounds[d] = source->rgsabound[source->cDims - 1 - d];
  SAFEARRAY *out = SafeArrayCreateEx(vt, source->cDims, bounds.data(), nullptr);
  if (!out) return E_OUTOFMEMORY;
  std::size_t n = 0;
  // The result needs no test: SafeArrayCreateEx has already counted the same extents in the same
  // order.
  ElementCount(source, &n);
  if (source->pvData) {
    if (vt == VT_BSTR) {
      auto *from = static_cast<BSTR *>(source->pvData);
      auto *to = static_cast<BSTR *>(out->pvData);
      for (std::size_t i = 0; i < n; ++i)
        if (from[i]) to[i] = SysAllocStringLen(from[i], SysStringLen(from[i]));
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
      auto *from = static_cast<IUnknown **>(source->pvData);
      auto *to = static_cast<IUnknown **>(out->pvData);
      for (std::size_t i = 0; i < n; ++i)
        if ((to[i] = from[i])) to[i]->AddRef();
    } else if (vt == VT_VARIANT) {
      auto *from = static_cast<VARIANT *>(source->pvData);
      auto *to = static_cast<VARIANT *>(out->pvData);
      for (std::size_t i = 0; i < n; ++i) {
        HRESULT hr = VariantCopy(&to[i], &from[i]);
        if (FAILED(hr)) {
          // Elements not reached yet are still VT_EMPTY, so the half-filled copy can be destroyed
          // as a whole.
          SafeArrayDestroy(out);
          return hr;
        }
      }
    } else {
      std::memcpy(out->pvData, source->pvData, n * kind.size);
    }
  }
  *copy = out;
  return S_OK;
}

}  // extern "C"
