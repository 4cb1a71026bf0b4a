// The thread's error object: CreateErrorInfo, SetErrorInfo, GetErrorInfo.
#include "automation.hpp"

namespace {

using jix::automation::Bstr;
using jix::automation::ComPtr;

// One object with two faces: a caller fills it through ICreateErrorInfo, and a reader gets the
// same fields through IErrorInfo. Both share one reference count.
class ErrorInfo final : public IErrorInfo, public ICreateErrorInfo {
 public:
  HRESULT QueryInterface(const IID &iid, void **object) override {
    // Both bases derive from IUnknown, so the answer must name one of them. IUnknown is answered
    // through the IErrorInfo side, which gives the object one identity pointer whichever face was
    // asked.
    if (iid == IID_ICreateErrorInfo)
      return jix::automation::AnswerInterface<ICreateErrorInfo>(this, iid, object, {&IID_ICreateErrorInfo});
    return jix::automation::AnswerInterface<IErrorInfo>(this, iid, object, {&IID_IUnknown, &IID_IErrorInfo});
  }
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    // The count is kept in a local because refs_ no longer exists after the delete.
    ULONG n = refs_.Drop();
    if (n == 0) delete this;
    return n;
  }

  // The comma expression stores the value first and then yields S_OK; a null pointer gives
  // E_INVALIDARG.
  HRESULT GetGUID(GUID *guid) override { return guid ? (*guid = guid_, S_OK) : E_INVALIDARG; }
  HRESULT GetSource(BSTR *out) override { return Copy(source_, out); }
  HRESULT GetDescription(BSTR *out) override { return Copy(description_, out); }
  HRESULT GetHelpFile(BSTR *out) override { return Copy(help_file_, out); }
  HRESULT GetHelpContext(DWORD *context) override {
    return context ? (*context = help_context_, S_OK) : E_INVALIDARG;
  }

  HRESULT SetGUID(const GUID &guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT SetSource(LPCOLESTR text) override { return Set(source_, text); }
  HRESULT SetDescription(LPCOLESTR text) override { return Set(description_, text); }
  HRESULT SetHelpFile(LPCOLESTR text) override { return Set(help_file_, text); }
  HRESULT SetHelpContext(DWORD context) override {
    help_context_ = context;
    return S_OK;
  }

 private:
  // Private, so the object can't live on the stack or be deleted from outside; it ends through
  // Release.
  ~ErrorInfo() = default;
  // Gives the caller a new BSTR to free. A field that was not set yields null with S_OK, so null
  // means failure only when the field holds a text.
  static HRESULT Copy(const Bstr &from, BSTR *out) {
    if (!out) return E_INVALIDARG;
    *out = from.get() ? SysAllocStringLen(from.get(), SysStringLen(from.get())) : nullptr;
    return from.get() && !*out ? E_OUTOFMEMORY : S_OK;
  }
  // A null text clears the field. Otherwise the text is read up to its first zero unit.
  static HRESULT Set(Bstr &to, LPCOLESTR text) {
    to = text ? Bstr(std::u16string_view(text)) : Bstr();
    return text && !to.get() ? E_OUTOFMEMORY : S_OK;
  }

  jix::automation::RefCount refs_;
  GUID guid_ = IID_NULL;
  Bstr source_, description_, help_file_;
  DWORD help_context_ = 0;
};

// Each thread has its own slot, so an error set on one thread is not seen by GetErrorInfo on
// another.
thread_local ComPtr<IErrorInfo> t_error;

}  // namespace

extern "C" {

HRESULT CreateErrorInfo(ICreateErrorInfo **info) {
  if (!info) return E_INVALIDARG;
  *info = new ErrorInfo;
  return S_OK;
}

// The first argument is ignored. The new object takes the place of the one this thread held
// before.
HRESULT SetErrorInfo(ULONG, IErrorInfo *info) {
  t_error = ComPtr<IErrorInfo>::Borrow(info);
  return S_OK;
}

// Hands over the thread's error object and clears it; S_FALSE when there is none.
HRESULT GetErrorInfo(ULONG, IErrorInfo **info) {
  // Checked before the detach, so a call with a null pointer leaves the stored error in place.
  if (!info) return E_INVALIDARG;
  *info = t_error.detach();
  return *info ? S_OK : S_FALSE;
}

}  // extern "C"
