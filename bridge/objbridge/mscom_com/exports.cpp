// The exports of the COM host library, its COM state and the stand-in for
// the system's class registration.
#include "activex.hpp"

#include <cstring>

using jix::automation::ComPtr;
using jix::mscomax::CJIXIDispatch;

namespace jix::mscomax {

namespace {
// Leaves the uninitialised value once and never returns to it, so COM is started at most once
// through EnsureInit.
int g_state = JIX_COM_STATE_UNINITIALISED;

// S_FALSE means that COM was already initialised on this thread, and RPC_E_CHANGED_MODE that it
// was initialised with the other threading model. COM can be called in both cases, so they count
// as success.
bool Usable(HRESULT hr) { return hr == S_OK || hr == S_FALSE || hr == RPC_E_CHANGED_MODE; }

// An unchecked cast: the handle has to come from a CJIXIDispatch pointer, as the create functions
// below return it.
CJIXIDispatch *Wrapper(JIX_COM_HANDLE handle) { return static_cast<CJIXIDispatch *>(handle); }

// The checks every export makes first: a usable state and a handle.
CJIXIDispatch *Ready(JIX_COM_HANDLE handle) {
  // A null handle comes back as null too, so callers test one pointer for both conditions. The
  // first call through here also starts COM.
  return EnsureInit() == JIX_COM_STATE_USABLE ? Wrapper(handle) : nullptr;
}
}  // namespace

// Multithreaded mode is tried only when the apartment attempt ended in a result that Usable
// refuses. Failure is remembered like success, so later calls return at once without another
// attempt.
int EnsureInit() {
  if (g_state != JIX_COM_STATE_UNINITIALISED) return g_state;
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (!Usable(hr)) hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  g_state = Usable(hr) ? JIX_COM_STATE_USABLE : JIX_COM_STATE_FAILED;
  return g_state;
}

int State() { return g_state; }

// The state becomes failed, not uninitialised, so later exports that check it refuse instead of
// starting COM again, and a second shutdown does not call CoUninitialize twice.
void Shutdown() {
  if (g_state == JIX_COM_STATE_USABLE) CoUninitialize();
  g_state = JIX_COM_STATE_FAILED;
}

// The one pair of callbacks shared by the library: JIX_COMRegisterEventFunctions writes it, and
// the event sink reads it when it makes a record and when it delivers. Being a local static, it is
// constructed on first use.
EventCallbacks &Callbacks() {
  static EventCallbacks callbacks;
  return callbacks;
}

}  // namespace jix::mscomax

using namespace jix::mscomax;

extern "C" {

// Pairs each export's ordinal with its name, running without gaps from 5 to 27. JIX_COMEnsureInit
// and JIX_COMRegisterClass have no entry here.
const JIX_COM_ORDINAL JIX_COMOrdinals[] = {
    {5, "JIX_COMCreateIDispObject"},
    {6, "JIX_COMDestroyIDispObject"},
    {7, "JIX_COMCreateIDispObjectFromIDispatch"},
    {8, "JIX_COMCreateAxControl"},
    {9, "JIX_COMDestroyAxControl"},
    {10, "JIX_COMGetProperty"},
    {11, "JIX_COMSetProperty"},
    {12, "JIX_COMQueryMethod"},
    {13, "JIX_COMCallMethod"},
    {14, "JIX_COMGetJIXParmFlags"},
    {15, "DllCanUnloadNow"},
    {16, "DllGetClassObject"},
    {17, "DllRegisterServer"},
    {18, "JIX_COMCopyCLSIDFromIDispatch"},
    {19, "JIX_COMIDispatchFromInstance"},
    {20, "JIX_COMRegisterEventFunctions"},
    {21, "JIX_COMShutdownCOM"},
    {22, "JIX_COMGetArgumentCount"},
    {23, "JIX_COMGetDefaultValue"},
    {24, "JIX_COMIDispatchFromIUnknown"},
    {25, "JIX_COMClearErrorInfo"},
    {26, "JIX_COMGetErrorInfo"},
    {27, "DllUnregisterServer"},
};
const int JIX_COMOrdinalCount = int(sizeof JIX_COMOrdinals / sizeof JIX_COMOrdinals[0]);

int JIX_COMEnsureInit(void) { return EnsureInit(); }

// Gives a new wrapper that the caller owns and returns through JIX_COMDestroyIDispObject, or null
// on any failure.
JIX_COM_HANDLE JIX_COMCreateIDispObject(const CLSID *clsid) {
  if (EnsureInit() != JIX_COM_STATE_USABLE || !clsid) return nullptr;
  ComPtr<IUnknown> made;
  HRESULT hr = E_FAIL;
  // An in-process server is tried first, then a local one, then any context. The loop stops at the
  // first that yields an object, so a class offered in several contexts is made in process.
  for (DWORD context : {DWORD(CLSCTX_INPROC_SERVER), DWORD(CLSCTX_LOCAL_SERVER), DWORD(CLSCTX_ALL)}) {
    hr = CoCreateInstance(clsid, nullptr, context, &IID_IDispatch, reinterpret_cast<void **>(made.put()));
    if (SUCCEEDED(hr) && made) break;
  }
  if (FAILED(hr) || !made) return nullptr;
  // The new object is held as a plain IUnknown, so the typed pointer is obtained by a query. It
  // holds a reference of its own, and both are dropped on return.
  ComPtr<IDispatch> dispatch;
  if (FAILED(made->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(dispatch.put()))) || !dispatch)
    return nullptr;
  // The unique_ptr owns the wrapper until release, so it is freed should Attach throw.
  auto wrapper = std::make_unique<CJIXIDispatch>();
  wrapper->Attach(dispatch.get());
  return wrapper.release();
}

// Any COM interface pointer will do, since only QueryInterface is called through it. The caller's
// own reference is neither taken over nor released.
JIX_COM_HANDLE JIX_COMCreateIDispObjectFromIDispatch(void *object) {
  if (EnsureInit() != JIX_COM_STATE_USABLE || !object) return nullptr;
  auto *unknown = static_cast<IUnknown *>(object);
  ComPtr<IDispatch> test;
  if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(test.put()))) || !test) return nullptr;
  test = ComPtr<IDispatch>();
  ComPtr<IDispatch> dispatch;
  if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(dispatch.put()))) || !dispatch)
    return nullptr;
  auto wrapper = std::make_unique<CJIXIDispatch>();
  wrapper->Attach(dispatch.get());
  return wrapper.release();
}

// Needs a usable state, so wrappers have to be destroyed before JIX_COMShutdownCOM; afterwards
// this does nothing. A null handle is ignored.
void JIX_COMDestroyIDispObject(JIX_COM_HANDLE handle) {
  if (CJIXIDispatch *w = Ready(handle)) delete w;
}

// One path serves both kinds of handle: the wrapper's destructor is virtual, so deleting through
// the base also runs that of a derived host.
void JIX_COMDestroyAxControl(JIX_COM_HANDLE handle) { JIX_COMDestroyIDispObject(handle); }

// Differs from JIX_COMCallMethod only in the invoke flag. The parameters are passed along as well,
// which lets a property take arguments such as an index.
HRESULT JIX_COMGetProperty(JIX_COM_HANDLE handle, const char *name, VARIANT *result, DISPPARAMS *params,
                           int32_t *arg_error) {
  CJIXIDispatch *w = Ready(handle);
  return w ? w->Invoke(name, DISPATCH_PROPERTYGET, result, params, arg_error) : E_FAIL;
}

HRESULT JIX_COMSetProperty(JIX_COM_HANDLE handle, const char *name, DISPPARAMS *params, int32_t *arg_error) {
  CJIXIDispatch *w = Ready(handle);
  return w ? w->SetProperty(name, params, arg_error) : E_FAIL;
}

HRESULT JIX_COMCallMethod(JIX_COM_HANDLE handle, const char *name, VARIANT *result, DISPPARAMS *params,
                          int32_t *arg_error) {
  CJIXIDispatch *w = Ready(handle);
  return w ? w->Invoke(name, DISPATCH_METHOD, result, params, arg_error) : E_FAIL;
}

HRESULT JIX_COMQueryMethod(JIX_COM_HANDLE handle, const char *name, int32_t *output) {
  CJIXIDispatch *w = Ready(handle);
  return w ? w->QueryMethod(name, output) : E_FAIL;
}

// The handle is checked before the output pointers, so a bad state or a null handle gives E_FAIL
// even when words or count is null as well.
HRESULT JIX_COMGetJIXParmFlags(JIX_COM_HANDLE handle, const char *name, int32_t invoke_kind, uint32_t *words,
                               int32_t capacity, int32_t *count) {
  CJIXIDispatch *w = Ready(handle);
  if (!w) return E_FAIL;
  if (!words || !count) return E_POINTER;
  return w->ParmFlags(name, INVOKEKIND(invoke_kind), words, capacity, count);
}

HRESULT JIX_COMGetArgumentCount(JIX_COM_HANDLE handle, const char *name, int32_t invoke_kind, int32_t *required,
                                int32_t *optional) {
  CJIXIDispatch *w = Ready(handle);
  if (!w) return E_FAIL;
  if (!required || !optional) return E_POINTER;
  return w->ArgumentCount(name, INVOKEKIND(invoke_kind), required, optional);
}

HRESULT JIX_COMGetDefaultValue(JIX_COM_HANDLE handle, const char *name, int32_t invoke_kind, int32_t index,
                               VARIANT *destination) {
  CJIXIDispatch *w = Ready(handle);
  return w ? w->DefaultValue(name, INVOKEKIND(invoke_kind), index, destination) : E_FAIL;
}

// The buffer needs room for 39 bytes: a GUID in braces has 38 characters, and the terminating zero
// follows. The GUID is that of the object's own type information.
int32_t JIX_COMCopyCLSIDFromIDispatch(void *object, char *text) {
  if (EnsureInit() != JIX_COM_STATE_USABLE || !object || !text) return 0;
  ComPtr<IDispatch> dispatch;
  if (FAILED(static_cast<IUnknown *>(object)->QueryInterface(IID_IDispatch,
                                                             reinterpret_cast<void **>(dispatch.put()))) ||
      !dispatch)
    return 0;
  ComPtr<ITypeInfo> info;
  if (FAILED(dispatch->GetTypeInfo(0, LOCALE_SYSTEM_DEFAULT, info.put())) || !info) return 0;
  TYPEATTR *attr = nullptr;
  if (SUCCEEDED(info->GetTypeAttr(&attr))) {
    LPOLESTR wide = nullptr;
    if (SUCCEEDED(StringFromCLSID(&attr->guid, &wide))) {
      std::string narrow = jix::automation::Utf8FromUtf16(wide);
      // The cap keeps the copy and its terminator within those 39 bytes: n is at most 38, so the
      // zero lands at text[38] at the latest.
      std::size_t n = std::min<std::size_t>(narrow.size(), 38);
      std::memcpy(text, narrow.data(), n);
      text[n] = 0;
      // StringFromCLSID allocates with the COM task allocator, so the string has to be freed with
      // CoTaskMemFree.
      CoTaskMemFree(wide);
    }
    info->ReleaseTypeAttr(attr);
  }
  return 1;
}

int32_t JIX_COMIDispatchFromInstance(JIX_COM_HANDLE handle, IDispatch **dispatch) {
  CJIXIDispatch *w = Ready(handle);
  if (!w || !dispatch) return 0;
  *dispatch = w->Dispatch();
  return 1;
}

// Does not look at the COM state, as it only queries the object itself. The caller must not
// release the result and must hold the object for as long as the result is used.
IDispatch *JIX_COMIDispatchFromIUnknown(IUnknown *object) {
  if (!object) return nullptr;
  IDispatch *dispatch = nullptr;
  if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch))) || !dispatch)
    return nullptr;
  // Borrowed: the object keeps it alive for as long as it lives.
  dispatch->Release();
  return dispatch;
}

HRESULT JIX_COMClearErrorInfo(JIX_COM_HANDLE handle) {
  CJIXIDispatch *w = Ready(handle);
  if (!w) return E_FAIL;
  w->ClearErrorTexts();
  return S_OK;
}

HRESULT JIX_COMGetErrorInfo(JIX_COM_HANDLE handle, char *source, int32_t source_size, char *description,
                            int32_t description_size) {
  CJIXIDispatch *w = Ready(handle);
  if (!w) return E_FAIL;
  w->ErrorTexts(source, source_size, description, description_size);
  return S_OK;
}

void JIX_COMShutdownCOM(void) { Shutdown(); }

// No control can be hosted here: after the checks (a usable state, a class
// the registry can make) the answer is null, with a null window handle.
JIX_COM_HANDLE JIX_COMCreateAxControl(const CLSID *clsid, void *, int32_t, void **window) {
  // Cleared ahead of the checks, so the caller finds a null window on every path.
  if (window) *window = nullptr;
  if (EnsureInit() != JIX_COM_STATE_USABLE || !clsid) return nullptr;
  // The class must be one the registry can make; the probe object goes at once.
  ComPtr<IDispatch> probe;
  CoCreateInstance(clsid, nullptr, CLSCTX_ALL, &IID_IDispatch, reinterpret_cast<void **>(probe.put()));
  return nullptr;
}

// Replaces both callbacks together, and only in a usable state; otherwise the earlier pair stays.
// Register before the first event fires, because the sink asks describe once for each event id,
// when it makes the record. The state is returned so that the caller can tell whether the pair was
// taken.
int32_t JIX_COMRegisterEventFunctions(JIX_COM_EVENT_DESCRIBE describe, JIX_COM_EVENT_DELIVER deliver) {
  int state = EnsureInit();
  if (state == JIX_COM_STATE_USABLE) Callbacks() = EventCallbacks{describe, deliver};
  return state;
}

HRESULT DllCanUnloadNow(void) { return S_OK; }

// The output is nulled before the refusal, so a caller does not go on with a stale pointer.
HRESULT DllGetClassObject(const CLSID *, const IID *, void **object) {
  if (object) *object = nullptr;
  return HRESULT(0x80040111);  // CLASS_E_CLASSNOTAVAILABLE: the library serves no class
}

HRESULT DllRegisterServer(void) { return S_OK; }
HRESULT DllUnregisterServer(void) { return S_OK; }

// A null factory removes the class instead of registering it, and then progid and contexts are
// ignored. A null progid registers with an empty name, and contexts of 0 stand for an in-process
// server.
HRESULT JIX_COMRegisterClass(const CLSID *clsid, const char *progid, JIX_COM_CLASS_FACTORY factory,
                             uint32_t contexts) {
  if (!clsid) return E_POINTER;
  if (!factory) {
    jix::automation::UnregisterClass(*clsid);
    return S_OK;
  }
  std::u16string wide = progid ? jix::automation::Utf16FromUtf8(progid) : std::u16string();
  // The lambda captures the factory pointer by value, so it stays usable after this call returns.
  // It turns the IID reference into the pointer that the C factory takes.
  return jix::automation::RegisterClass(*clsid, wide, contexts ? contexts : CLSCTX_INPROC_SERVER,
                                        [factory](const IID &iid, void **object) { return factory(&iid, object); });
}

}  // extern "C"
