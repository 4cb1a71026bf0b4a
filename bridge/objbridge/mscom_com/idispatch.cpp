// The wrapper of one automation object: invocation, type-information
// queries and the texts of the last exception.
#include "idispatch.hpp"

#include <cstring>

namespace jix::mscomax {

using automation::Bstr;
using automation::ComPtr;

namespace {

// A name of 0x3FFFFFFF characters or more is passed as a null name.
constexpr std::size_t kLongestName = 0x3FFFFFFF;

// Copies a stored text into a caller's buffer, which stays 0-terminated.
void CopyOut(const Bstr &from, char *to, int32_t size) {
  if (!to || size <= 0) return;
  // Clearing the whole buffer first supplies the terminator, also when the stored text is empty or
  // gets cut.
  std::memset(to, 0, std::size_t(size));
  if (from.view().empty()) return;
  std::string text = automation::Utf8FromUtf16(from.view());
  // One byte is held back for the terminator: with size 8 and a text of 10 bytes, 7 are copied.
  std::memcpy(to, text.data(), std::min<std::size_t>(text.size(), std::size_t(size) - 1));
}

// The VARTYPE half of a parameter-flags word.
VARTYPE ParameterVarType(ITypeInfo *info, const TYPEDESC &declared) {
  // The description whose hreftype is looked up further down: the declared type itself or, for a
  // pointer, what it points to. Only one pointer level is followed.
  const TYPEDESC *own = &declared;
  VARTYPE vt;
  if (declared.vt == VT_PTR && declared.lptdesc) {
    own = declared.lptdesc;
    // The element type and the modifier bits are combined: a pointer to a SAFEARRAY of BSTR gives
    // 0x0008 | 0x2000 | 0x4000 = 0x6008.
    vt = own->vt == VT_SAFEARRAY && own->lptdesc ? VARTYPE(own->lptdesc->vt | VT_ARRAY) : own->vt;
    vt |= VT_BYREF;
  } else if (declared.vt == VT_SAFEARRAY && declared.lptdesc) {
    vt = declared.lptdesc->vt | VT_ARRAY;
  } else {
    vt = declared.vt;
  }
  // hreftype shares a union with lptdesc, so it may be read only when vt is VT_USERDEFINED. A
  // dispatch interface becomes VT_DISPATCH with its modifier bits kept: a pointer to one goes from
  // 0x401D to 0x4009. Other kinds, such as enumerations, stay VT_USERDEFINED, and so does a type
  // whose lookup fails.
  if (own->vt == VT_USERDEFINED && own->hreftype != 0) {
    ComPtr<ITypeInfo> ref;
    TYPEATTR *attr = nullptr;
    if (SUCCEEDED(info->GetRefTypeInfo(own->hreftype, ref.put())) && ref && SUCCEEDED(ref->GetTypeAttr(&attr))) {
      if (attr->typekind == TKIND_DISPATCH) vt = VARTYPE((vt & ~VT_TYPEMASK) | VT_DISPATCH);
      ref->ReleaseTypeAttr(attr);
    }
  }
  return vt;
}

}  // namespace

// Both references are dropped here rather than by the member destructors, which run only after
// this body: CoFreeUnusedLibraries can unload a server only once its objects are gone.
CJIXIDispatch::~CJIXIDispatch() {
  dispatch_ = ComPtr<IDispatch>();
  type_info_ = ComPtr<ITypeInfo>();
  CoFreeUnusedLibraries();
}

// names[0] points into wide, which therefore has to live until GetIDsOfNames has returned.
HRESULT CJIXIDispatch::NameToDispid(const char *name, DISPID *id) {
  std::u16string wide;
  LPOLESTR names[1] = {nullptr};
  if (name && std::strlen(name) < kLongestName) {
    wide = automation::Utf16FromUtf8(name);
    names[0] = wide.data();
  }
  return dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, id);
}

// Keeps copies of the source and description for ErrorTexts, because Outcome frees the originals.
// With a nonzero scode the same texts also become the thread's COM error object. The result tells
// only whether the copies were made; a failure to build the error object is ignored.
HRESULT CJIXIDispatch::StoreException(const EXCEPINFO &exception) {
  HRESULT hr = S_OK;
  auto keep = [&hr](Bstr &stored, BSTR text) {
    if (text == stored.get()) return;
    // The length is taken from the BSTR itself, so a zero character inside the text does not end
    // it early. A null text empties the stored one.
    stored = text ? Bstr(std::u16string_view(text, SysStringLen(text))) : Bstr();
    if (text && !stored.get()) hr = E_OUTOFMEMORY;
  };
  keep(error_source_, exception.bstrSource);
  keep(error_description_, exception.bstrDescription);
  if (exception.scode != 0) {
    ComPtr<ICreateErrorInfo> create;
    if (SUCCEEDED(CreateErrorInfo(create.put()))) {
      create->SetSource(exception.bstrSource);
      create->SetDescription(exception.bstrDescription);
      create->SetGUID(IID_IDispatch);
      if (exception.bstrHelpFile) {
        create->SetHelpFile(exception.bstrHelpFile);
        create->SetHelpContext(exception.dwHelpContext);
      }
      // SetErrorInfo wants the IErrorInfo side of the object just filled, and takes its own
      // reference to it, so both local pointers may release theirs.
      ComPtr<IErrorInfo> info;
      if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void **>(info.put()))))
        SetErrorInfo(0, info.get());
    }
  }
  return hr;
}

HRESULT CJIXIDispatch::Outcome(HRESULT hr, EXCEPINFO &exception, UINT index, int32_t *arg_error) {
  // The index means something only for these two results. For the others *arg_error keeps the -1
  // it was given before the call.
  if (arg_error && (hr == DISP_E_PARAMNOTFOUND || hr == DISP_E_TYPEMISMATCH)) *arg_error = int32_t(index);
  if (hr != DISP_E_EXCEPTION) return hr;
  // A server may postpone filling in the record. The callback has to run before the texts are
  // copied and scode is read.
  if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
  HRESULT stored = StoreException(exception);
  SCODE scode = exception.scode;
  // The callee's texts are the caller's to free.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  if (FAILED(stored)) return stored;
  // A server may report through wCode and leave scode 0; the caller then still gets a failure,
  // DISP_E_EXCEPTION.
  return scode != 0 ? scode : DISP_E_EXCEPTION;
}

HRESULT CJIXIDispatch::Invoke(const char *name, WORD flag, VARIANT *result, DISPPARAMS *params, int32_t *arg_error) {
  if (!dispatch_) return E_FAIL;
  if (arg_error) *arg_error = -1;
  DISPID id;
  HRESULT hr = NameToDispid(name, &id);
  if (FAILED(hr)) return hr;
  // IDispatch::Invoke needs a parameter record even when there are no arguments.
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXCEPINFO exception;
  // Zeroed so that texts the callee leaves unset are null when Outcome copies and frees them.
  std::memset(&exception, 0, sizeof exception);
  UINT index = arg_error ? UINT(*arg_error) : UINT(-1);
  hr = dispatch_->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, flag, params ? params : &none, result, &exception,
                         &index);
  return Outcome(hr, exception, index, arg_error);
}

HRESULT CJIXIDispatch::SetProperty(const char *name, DISPPARAMS *params, int32_t *arg_error) {
  if (!dispatch_) return E_FAIL;
  if (!params || params->cArgs == 0 || !params->rgvarg) return E_INVALIDARG;
  if (arg_error) *arg_error = -1;
  DISPID id;
  HRESULT hr = NameToDispid(name, &id);
  if (FAILED(hr)) return hr;

  // Arguments are stored last to first, so the new value is in slot 0 and any index arguments
  // follow it.
  VARIANT &value = params->rgvarg[0];
  WORD flag = DISPATCH_PROPERTYPUT;
  IUnknown *held = nullptr;
  bool by_reference = (value.vt & VT_BYREF) || value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN;
  // The type information is asked only for values that could be assigned by reference. Without a
  // put-by-reference description the call stays a plain property put.
  if (by_reference && HasPutRef(name)) {
    flag = DISPATCH_PROPERTYPUTREF;
    if ((value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) && value.punkVal) {
      held = value.punkVal;
      // The extra reference keeps the object alive until the call has returned, whatever the
      // callee does with the argument.
      held->AddRef();
    }
  }
  // The one named argument, DISPID_PROPERTYPUT, for the duration of the call;
  // the caller's record gets its own fields back afterwards.
  DISPID put = DISPID_PROPERTYPUT;
  DISPID *named = params->rgdispidNamedArgs;
  UINT named_count = params->cNamedArgs;
  params->rgdispidNamedArgs = &put;
  params->cNamedArgs = 1;
  EXCEPINFO exception;
  std::memset(&exception, 0, sizeof exception);
  UINT index = UINT(-1);
  hr = dispatch_->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, flag, params, nullptr, &exception, &index);
  params->rgdispidNamedArgs = named;
  params->cNamedArgs = named_count;
  if (held) held->Release();
  return Outcome(hr, exception, index, arg_error);
}

// Fetches the type information once and caches it. The pointer handed out is borrowed: type_info_
// keeps the reference, so callers must not release it.
HRESULT CJIXIDispatch::TypeInfo(ITypeInfo **info) {
  if (!type_info_) {
    HRESULT hr = dispatch_->GetTypeInfo(0, LOCALE_SYSTEM_DEFAULT, type_info_.put());
    if (FAILED(hr)) return hr;
    if (!type_info_) return E_FAIL;
  }
  *info = type_info_.get();
  return S_OK;
}

// One member can have several descriptions under the same DISPID, such as a property's get and
// put, so match usually chooses by invkind. Each description is released right after match
// returns; match must copy what it needs and keep no pointer into it.
HRESULT CJIXIDispatch::WalkFuncs(const char *name, const std::function<bool(ITypeInfo *, FUNCDESC *)> &match,
                                 bool *matched) {
  *matched = false;
  if (!dispatch_) return E_FAIL;
  ITypeInfo *info;
  HRESULT hr = TypeInfo(&info);
  if (FAILED(hr)) return hr;
  DISPID id;
  hr = NameToDispid(name, &id);
  if (FAILED(hr)) return hr;
  TYPEATTR *attr = nullptr;
  hr = info->GetTypeAttr(&attr);
  if (FAILED(hr)) return hr;
  for (UINT i = 0; i < attr->cFuncs && !*matched; ++i) {
    FUNCDESC *desc = nullptr;
    hr = info->GetFuncDesc(i, &desc);
    // Leaves the loop rather than the method, so that the type attributes are still released; hr
    // carries the failure out.
    if (FAILED(hr)) break;
    if (desc->memid == id && match(info, desc)) *matched = true;
    info->ReleaseFuncDesc(desc);
  }
  info->ReleaseTypeAttr(attr);
  return hr;
}

// Gives the flags of the return value in the member's first description. S_OK also comes back when
// no description matched, with *output 0; a failure means that the type information or the name
// could not be resolved. A null output asks only that question.
HRESULT CJIXIDispatch::QueryMethod(const char *name, int32_t *output) {
  if (output) *output = 0;
  bool matched;
  return WalkFuncs(
      name,
      [output](ITypeInfo *, FUNCDESC *desc) {
        if (output) *output = desc->elemdescFunc.paramdesc.wParamFlags;
        return true;
      },
      &matched);
}

bool CJIXIDispatch::HasPutRef(const char *name) {
  bool matched;
  HRESULT hr = WalkFuncs(
      name, [](ITypeInfo *, FUNCDESC *desc) { return desc->invkind == INVOKE_PROPERTYPUTREF; }, &matched);
  return SUCCEEDED(hr) && matched;
}

HRESULT CJIXIDispatch::ArgumentCount(const char *name, INVOKEKIND kind, int32_t *required, int32_t *optional) {
  *required = 0;
  *optional = 0;
  bool matched;
  HRESULT hr = WalkFuncs(
      name,
      [&](ITypeInfo *, FUNCDESC *desc) {
        if (desc->invkind != kind) return false;
        for (SHORT j = 0; j < desc->cParams; ++j) {
          USHORT flags = desc->lprgelemdescParam[j].paramdesc.wParamFlags;
          // A return-value parameter enters neither count: parameters marked in, in with optional,
          // and out with retval give 1 required and 1 optional.
          if (flags & PARAMFLAG_FOPT)
            ++*optional;
          else if (!(flags & PARAMFLAG_FRETVAL))
            ++*required;
        }
        return true;
      },
      &matched);
  return FAILED(hr) ? hr : matched ? S_OK : S_FALSE;
}

HRESULT CJIXIDispatch::ParmFlags(const char *name, INVOKEKIND kind, uint32_t *words, int32_t capacity,
                                 int32_t *count) {
  *count = 0;
  bool matched;
  HRESULT hr = WalkFuncs(
      name,
      [&](ITypeInfo *info, FUNCDESC *desc) {
        // A put question also accepts a put-by-reference description; whichever comes first in the
        // type information answers it.
        bool kind_matches = desc->invkind == kind ||
                            (kind == INVOKE_PROPERTYPUT && desc->invkind == INVOKE_PROPERTYPUTREF);
        if (!kind_matches) return false;
        for (SHORT j = 0; j < desc->cParams && j < capacity; ++j) {
          const ELEMDESC &e = desc->lprgelemdescParam[j];
          // The type goes in the high half and the flags in the low: an input parameter that is a
          // pointer to a BSTR gives 0x40080001.
          words[j] = uint32_t(ParameterVarType(info, e.tdesc)) << 16 | e.paramdesc.wParamFlags;
          ++*count;
        }
        return true;
      },
      &matched);
  return FAILED(hr) ? hr : matched ? S_OK : S_FALSE;
}

HRESULT CJIXIDispatch::DefaultValue(const char *name, INVOKEKIND kind, int32_t index, VARIANT *destination) {
  if (!destination) return E_FAIL;
  bool copied = false;
  HRESULT copy_result = S_OK;
  bool matched;
  HRESULT hr = WalkFuncs(
      name,
      [&](ITypeInfo *, FUNCDESC *desc) {
        if (desc->invkind != kind) return false;
        if (index >= 0 && index < desc->cParams) {
          const PARAMDESC &p = desc->lprgelemdescParam[index].paramdesc;
          // pparamdescex is meaningful only when the flag says that a default exists.
          if ((p.wParamFlags & PARAMFLAG_FHASDEFAULT) && p.pparamdescex) {
            VariantClear(destination);
            copy_result = VariantCopy(destination, &p.pparamdescex->varDefaultValue);
            copied = SUCCEEDED(copy_result);
          }
        }
        return true;
      },
      &matched);
  // A failed walk is reported first, then a failed copy. An index out of range or a parameter
  // without a default gives S_FALSE and leaves the destination as it was.
  if (FAILED(hr)) return hr;
  if (FAILED(copy_result)) return copy_result;
  return copied ? S_OK : S_FALSE;
}

void CJIXIDispatch::ClearErrorTexts() {
  error_source_ = Bstr();
  error_description_ = Bstr();
}

void CJIXIDispatch::ErrorTexts(char *source, int32_t source_size, char *description,
                               int32_t description_size) const {
  CopyOut(error_source_, source, source_size);
  CopyOut(error_description_, description, description_size);
}

}  // namespace jix::mscomax
