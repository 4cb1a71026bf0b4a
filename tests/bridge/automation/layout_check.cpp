// Compiled only, by the Windows x64 cross compiler: the automation layer's
// records have the sizes and field offsets of the platform's own.
#include <stddef.h>
#include <stdint.h>
#include <windows.h>
#include <oaidl.h>

// The platform's values of the macros, taken before the layer's header
// defines the same names.
// clang-format off
constexpr long kPlatform[] = {FADF_STATIC, FADF_FIXEDSIZE, FADF_HAVEVARTYPE, FADF_BSTR, FADF_VARIANT,
                              DISP_E_EXCEPTION, DISP_E_PARAMNOTFOUND, DISP_E_TYPEMISMATCH, DISP_E_UNKNOWNNAME,
                              E_INVALIDARG, E_FAIL, E_NOTIMPL, E_ACCESSDENIED, RPC_E_CHANGED_MODE,
                              DISPID_PROPERTYPUT, LOCALE_SYSTEM_DEFAULT, PARAMFLAG_FHASDEFAULT};
// clang-format on

namespace layer {
#include "automation.h"
}

#define SAME_SIZE(T) static_assert(sizeof(::T) == sizeof(layer::T), "size of " #T)
#define SAME_OFFSET(T, f) static_assert(offsetof(::T, f) == offsetof(layer::T, f), "offset of " #T "." #f)

SAME_SIZE(GUID);
SAME_SIZE(VARIANT);
SAME_SIZE(SAFEARRAYBOUND);
SAME_SIZE(SAFEARRAY);
SAME_SIZE(DISPPARAMS);
SAME_SIZE(EXCEPINFO);
SAME_SIZE(DECIMAL);
SAME_SIZE(CY);
static_assert(sizeof(layer::VARIANT) == 24, "a VARIANT is 24 bytes");

SAME_OFFSET(VARIANT, vt);
SAME_OFFSET(VARIANT, wReserved1);
SAME_OFFSET(VARIANT, wReserved3);
SAME_OFFSET(VARIANT, llVal);
SAME_OFFSET(VARIANT, lVal);
SAME_OFFSET(VARIANT, dblVal);
SAME_OFFSET(VARIANT, boolVal);
SAME_OFFSET(VARIANT, bstrVal);
SAME_OFFSET(VARIANT, pdispVal);
SAME_OFFSET(VARIANT, parray);
SAME_OFFSET(VARIANT, byref);
// The DECIMAL of a VT_DECIMAL variant, which C++ reads through decVal(), lies
// over the record's first bytes.
static_assert(offsetof(::VARIANT, decVal) == 0, "offset of VARIANT.decVal");
SAME_OFFSET(SAFEARRAYBOUND, cElements);
SAME_OFFSET(SAFEARRAYBOUND, lLbound);
SAME_OFFSET(SAFEARRAY, cDims);
SAME_OFFSET(SAFEARRAY, fFeatures);
SAME_OFFSET(SAFEARRAY, cbElements);
SAME_OFFSET(SAFEARRAY, cLocks);
SAME_OFFSET(SAFEARRAY, pvData);
SAME_OFFSET(SAFEARRAY, rgsabound);
SAME_OFFSET(DISPPARAMS, rgvarg);
SAME_OFFSET(DISPPARAMS, rgdispidNamedArgs);
SAME_OFFSET(DISPPARAMS, cArgs);
SAME_OFFSET(DISPPARAMS, cNamedArgs);
SAME_OFFSET(EXCEPINFO, wCode);
SAME_OFFSET(EXCEPINFO, wReserved);
SAME_OFFSET(EXCEPINFO, bstrSource);
SAME_OFFSET(EXCEPINFO, bstrDescription);
SAME_OFFSET(EXCEPINFO, bstrHelpFile);
SAME_OFFSET(EXCEPINFO, dwHelpContext);
SAME_OFFSET(EXCEPINFO, pvReserved);
SAME_OFFSET(EXCEPINFO, pfnDeferredFillIn);
SAME_OFFSET(EXCEPINFO, scode);
SAME_OFFSET(GUID, Data4);

// The feature bits, results and flags the bridges use are the platform's.
// clang-format off
constexpr long kLayer[] = {FADF_STATIC, FADF_FIXEDSIZE, FADF_HAVEVARTYPE, FADF_BSTR, FADF_VARIANT,
                           DISP_E_EXCEPTION, DISP_E_PARAMNOTFOUND, DISP_E_TYPEMISMATCH, DISP_E_UNKNOWNNAME,
                           E_INVALIDARG, E_FAIL, E_NOTIMPL, E_ACCESSDENIED, RPC_E_CHANGED_MODE,
                           DISPID_PROPERTYPUT, LOCALE_SYSTEM_DEFAULT, PARAMFLAG_FHASDEFAULT};
// clang-format on
constexpr bool SameValues() {
  for (unsigned i = 0; i < sizeof kLayer / sizeof kLayer[0]; ++i)
    if (int32_t(kLayer[i]) != int32_t(kPlatform[i])) return false;
  return true;
}
static_assert(SameValues(), "macro values");
static_assert(layer::VT_ARRAY == ::VT_ARRAY && layer::VT_BYREF == ::VT_BYREF &&
                  layer::VT_SAFEARRAY == ::VT_SAFEARRAY && layer::VT_USERDEFINED == ::VT_USERDEFINED &&
                  layer::VT_DECIMAL == ::VT_DECIMAL && layer::VT_UI8 == ::VT_UI8,
              "VARTYPE values");
static_assert(layer::TKIND_DISPATCH == ::TKIND_DISPATCH && layer::INVOKE_PROPERTYPUTREF == ::INVOKE_PROPERTYPUTREF,
              "type-information values");
