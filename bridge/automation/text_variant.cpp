// Texts (BSTR, UTF-8 <-> UTF-16) and VARIANT values of the automation layer.
#include "automation.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Raised for each non-null text that SysFreeString gets and read through BstrFreeCount; atomic
// because texts may be freed on several threads.
std::atomic<std::size_t> g_bstr_frees{0};

// The allocation behind a BSTR: the byte length, then the text.
constexpr std::size_t kPrefix = sizeof(uint32_t);

// Accepts a known base type, alone or with VT_ARRAY and VT_BYREF. Other flag bits are rejected,
// and VT_EMPTY and VT_NULL must stand without flags.
bool ValidVarType(VARTYPE vt) {
  VARTYPE base = vt & VT_TYPEMASK;
  if (vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) return false;
  switch (base) {
    case VT_EMPTY:
    case VT_NULL: return vt == base;
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_DECIMAL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT: return true;
    default: return false;
  }
}

}  // namespace

extern "C" {

// The result points past the length prefix, so it must be freed with SysFreeString and not with
// free. For length 3 the block is 4 + 6 + 2 = 12 bytes: prefix, text, terminator. A null text
// gives a zero-filled string of that length.
BSTR SysAllocStringLen(const OLECHAR *text, UINT length) {
  std::size_t bytes = std::size_t(length) * sizeof(OLECHAR);
  // The byte length has to fit the 32-bit prefix.
  if (bytes > 0xFFFFFFF0u) return nullptr;
  auto *block = static_cast<unsigned char *>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  uint32_t stored = uint32_t(bytes);
  std::memcpy(block, &stored, kPrefix);
  auto *s = reinterpret_cast<OLECHAR *>(block + kPrefix);
  if (text)
    std::memcpy(s, text, bytes);
  else
    std::memset(s, 0, bytes);
  // The terminator is not counted in the prefix.
  s[length] = 0;
  return s;
}

BSTR SysAllocString(const OLECHAR *text) {
  if (!text) return nullptr;
  UINT n = 0;
  while (text[n]) ++n;
  return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text) {
  if (!text) return;
  ++g_bstr_frees;
  std::free(reinterpret_cast<unsigned char *>(text) - kPrefix);
}

// Reads the stored length instead of scanning, so texts with embedded zero units keep their full
// length. Null counts as an empty text.
UINT SysStringByteLen(BSTR text) {
  if (!text) return 0;
  uint32_t stored;
  std::memcpy(&stored, reinterpret_cast<unsigned char *>(text) - kPrefix, kPrefix);
  return stored;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

// A request for 0 bytes still gets a block, so null means failure.
void *CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(void *block) { std::free(block); }

void VariantInit(VARIANTARG *value) {
  std::memset(value, 0, sizeof *value);
  value->vt = VT_EMPTY;
}

// Releases what the value owns and resets it to VT_EMPTY. An unknown type or a locked array
// returns an error and leaves the value as it was.
HRESULT VariantClear(VARIANTARG *value) {
  if (!value) return E_INVALIDARG;
  VARTYPE vt = value->vt;
  if (!ValidVarType(vt)) return DISP_E_BADVARTYPE;
  // A VT_BYREF value only points at something owned elsewhere, so it is reset without releasing.
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      HRESULT hr = SafeArrayDestroy(value->parray);
      if (FAILED(hr)) return hr;
    } else if (vt == VT_BSTR) {
      SysFreeString(value->bstrVal);
    } else if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && value->punkVal) {
      value->punkVal->Release();
    }
  }
  VariantInit(value);
  return S_OK;
}

// Clears the destination, then gives it its own copy of what the source owns. If duplicating fails
// after that, the destination stays VT_EMPTY. A VT_BYREF value keeps pointing at the same target.
HRESULT VariantCopy(VARIANTARG *destination, const VARIANTARG *source) {
  if (!destination || !source) return E_INVALIDARG;
  // Without this test, clearing the destination would destroy the source.
  if (destination == source) return S_OK;
  if (!ValidVarType(source->vt)) return DISP_E_BADVARTYPE;
  HRESULT hr = VariantClear(destination);
  if (FAILED(hr)) return hr;
  // Work is done on a local copy, so the destination never holds a pointer that still belongs to
  // the source.
  VARIANT copy = *source;
  VARTYPE vt = source->vt;
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      copy.parray = nullptr;
      if (source->parray) {
        hr = SafeArrayCopy(source->parray, &copy.parray);
        if (FAILED(hr)) return hr;
      }
    } else if (vt == VT_BSTR && source->bstrVal) {
      copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && source->punkVal) {
      source->punkVal->AddRef();
    }
  }
  *destination = copy;
  return S_OK;
}

}  // extern "C"

namespace jix::automation {

std::size_t BstrFreeCount() { return g_bstr_frees.load(); }

// Decodes strictly: truncated, overlong, surrogate or out-of-range sequences don't fail but become
// U+FFFD, and decoding resumes at the next byte. E0 80 80, for example, gives three U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  // Enough for any input, as no sequence yields more UTF-16 units than it has bytes.
  out.reserve(text.size());
  std::size_t i = 0, n = text.size();
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < n) {
    unsigned c = byte(i);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    // The number of continuation bytes the lead byte asks for; 4 marks a byte that can't start a
    // sequence.
    std::size_t need = c < 0x80                ? 0
                       : c >= 0xC2 && c < 0xE0 ? 1
                       : c >= 0xE0 && c < 0xF0 ? 2
                       : c >= 0xF0 && c < 0xF5 ? 3
                                               : 4;
    if (need == 0) {
      cp = c;
    } else if (need < 4 && n - i > need) {
      // Keeps the payload bits of the lead byte: 5, 4 or 3 bits for need 1, 2 or 3. For C3 A9 that
      // is 3, and the loop makes it 3 * 64 + 0x29 = 0xE9.
      char32_t v = c & (0x3F >> need);
      bool ok = true;
      for (std::size_t k = 1; ok && k <= need; ++k) {
        ok = (byte(i + k) & 0xC0) == 0x80;
        v = (v << 6) | (byte(i + k) & 0x3F);
      }
      // The smallest code point for each length; a smaller value is an overlong form.
      static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
      if (ok && v >= kMin[need] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
        cp = v;
        len = need + 1;
      }
    }
    if (cp >= 0x10000) {
      // Splits the code point into a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and
      // DE00.
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += len;
  }
  return out;
}

// Joins surrogate pairs and replaces an unpaired surrogate with U+FFFD, so the output is valid
// UTF-8.
std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // The inverse of the split in Utf16FromUtf8: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // Skips the second half of the pair, which would otherwise be read again as unpaired.
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Folds only A to Z, independent of locale; other letters must match exactly. Registry lookups by
// ProgID rely on it.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

Variant Variant::I4(LONG value) {
  Variant v;
  v.v_.vt = VT_I4;
  v.v_.lVal = value;
  return v;
}

Variant Variant::R8(double value) {
  Variant v;
  v.v_.vt = VT_R8;
  v.v_.dblVal = value;
  return v;
}

Variant Variant::Bool(bool value) {
  Variant v;
  v.v_.vt = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, so the bool must not be stored directly.
  v.v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

Variant Variant::String(std::u16string_view text) {
  Variant v;
  v.v_.vt = VT_BSTR;
  // The length is passed on, so zero units inside the text are kept.
  v.v_.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
  return v;
}

Variant Variant::Dispatch(IDispatch *object) {
  Variant v;
  v.v_.vt = VT_DISPATCH;
  v.v_.pdispVal = object;
  // The variant holds a reference of its own, which VariantClear gives back.
  if (object) object->AddRef();
  return v;
}

// Overwrites the record without freeing texts it may hold, so it is meant for a fresh one. The two
// new BSTRs belong to whoever receives the record; a null record is ignored.
void FillException(EXCEPINFO *exception, std::u16string_view source, std::u16string_view description, SCODE scode) {
  if (!exception) return;
  std::memset(exception, 0, sizeof *exception);
  exception->bstrSource = SysAllocStringLen(source.data(), UINT(source.size()));
  exception->bstrDescription = SysAllocStringLen(description.data(), UINT(description.size()));
  exception->scode = scode;
}

}  // namespace jix::automation
