// CJIXIDispatch: the host library's wrapper of one automation object, and
// the library-wide COM state and event callbacks.
#pragma once

#include "automation.hpp"
#include "jixmscomax.h"

#include <functional>

namespace jix::mscomax {

class CJIXIDispatch {
 public:
  CJIXIDispatch() = default;
  virtual ~CJIXIDispatch();
  CJIXIDispatch(const CJIXIDispatch &) = delete;
  CJIXIDispatch &operator=(const CJIXIDispatch &) = delete;

  // Takes one reference of its own to the object's IDispatch.
  void Attach(IDispatch *dispatch) { dispatch_ = automation::ComPtr<IDispatch>::Borrow(dispatch); }
  IDispatch *Dispatch() const { return dispatch_.get(); }

  HRESULT Invoke(const char *name, WORD flag, VARIANT *result, DISPPARAMS *params, int32_t *arg_error);
  HRESULT SetProperty(const char *name, DISPPARAMS *params, int32_t *arg_error);

  // Walks the function descriptions of the member named; match answers
  // true to end the walk. Sets *matched when it did.
  HRESULT WalkFuncs(const char *name, const std::function<bool(ITypeInfo *, FUNCDESC *)> &match, bool *matched);
  HRESULT QueryMethod(const char *name, int32_t *output);
  HRESULT ParmFlags(const char *name, INVOKEKIND kind, uint32_t *words, int32_t capacity, int32_t *count);
  HRESULT ArgumentCount(const char *name, INVOKEKIND kind, int32_t *required, int32_t *optional);
  HRESULT DefaultValue(const char *name, INVOKEKIND kind, int32_t index, VARIANT *destination);
  bool HasPutRef(const char *name);

  void ClearErrorTexts();
  void ErrorTexts(char *source, int32_t source_size, char *description, int32_t description_size) const;

 private:
  HRESULT NameToDispid(const char *name, DISPID *id);
  HRESULT TypeInfo(ITypeInfo **info);
  HRESULT StoreException(const EXCEPINFO &exception);
  // The result of an Invoke: argument index, stored exception, scode.
  HRESULT Outcome(HRESULT hr, EXCEPINFO &exception, UINT index, int32_t *arg_error);

  automation::ComPtr<IDispatch> dispatch_;
  automation::ComPtr<ITypeInfo> type_info_;
  automation::Bstr error_source_;
  automation::Bstr error_description_;
};

// The COM state: not yet initialised, usable or failed.
int EnsureInit();
int State();
void Shutdown();

struct EventCallbacks {
  JIX_COM_EVENT_DESCRIBE describe = nullptr;
  JIX_COM_EVENT_DELIVER deliver = nullptr;
};
EventCallbacks &Callbacks();

}  // namespace jix::mscomax
