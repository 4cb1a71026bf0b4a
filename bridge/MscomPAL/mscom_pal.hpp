// The COM adapter's object: the tracking record of each wrapper cookie, the
// bound entry points of the bridge layer, the operations behind the exports
// and the conversion between VARIANTs and the layer's value records.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "automation.hpp"
#include "bml_loader.hpp"
#include "jix_bml.h"
#include "jix_pal_mscom.h"

namespace jix::mscompal {

// One per wrapper cookie. The records are shared: one that an operation
// uses outlives its removal from the table by another thread.
struct CJixWrapperInfo {
  CJixWrapperInfo(int32_t cookie, LPCOLESTR class_name, LPCOLESTR process_name);
  ~CJixWrapperInfo();
  CJixWrapperInfo(const CJixWrapperInfo &) = delete;
  CJixWrapperInfo &operator=(const CJixWrapperInfo &) = delete;

  // The error fields and the receivers, each read and written under the lock.
  void SetError(int32_t code, std::u16string_view text);
  std::u16string ErrorText();
  bool ErrorTextEmpty();
  // Counts the errors set, so that an operation sees whether its failure
  // left a text of its own.
  uint64_t ErrorsSet();
  std::pair<JIX_MSCOMPAL_OUTPUT_CB, uint64_t> Output();
  std::pair<JIX_MSCOMPAL_NOTIFY_CB, uint64_t> Notify();
  void SetOutput(JIX_MSCOMPAL_OUTPUT_CB callback, uint64_t user);
  void SetNotify(JIX_MSCOMPAL_NOTIFY_CB callback, uint64_t user);

  const int32_t cookie;
  std::mutex lock;
  int32_t error_code = -1;
  BSTR error_text = nullptr;
  uint64_t errors_set = 0;
  BSTR class_name;
  BSTR process_name;
  JIX_MSCOMPAL_NOTIFY_CB notify = nullptr;
  uint64_t notify_user = 0;
  JIX_MSCOMPAL_OUTPUT_CB output = nullptr;
  uint64_t output_user = 0;
};
using WrapperRef = std::shared_ptr<CJixWrapperInfo>;

// The bridge layer's entry points, in the order they are bound.
// clang-format off
#define JIX_MSCOMPAL_BML_ENTRIES(X)                                                                                \
  X(Initialize) X(Release) X(RegisterWrapper) X(ReleaseWrapper) X(BeginTransaction) X(EndTransaction)             \
  X(AllocateMemory) X(ReleaseMemory) X(CreateObject) X(DestroyObject) X(ObjRefCookie2Hvid) X(AttachObject)        \
  X(OnEvent) X(CallMethod) X(SetProperty) X(GetProperty) X(Abort) X(GetLastError) X(RegisterOutputCallback)      \
  X(UnregisterOutputCallback) X(RegisterNotifyCallback) X(UnregisterNotifyCallback) X(RegisterIMSCallback)       \
  X(UnregisterIMSCallback) X(SetJIXVariable) X(GetJIXVariable) X(ExecuteString) X(GetObjVariableName)            \
  X(CreateJIXProcess) X(DestroyJIXProcess)
// clang-format on

struct BmlEntries {
#define JIX_MSCOMPAL_SLOT(name) decltype(&JIX_BML_##name) name = nullptr;
  JIX_MSCOMPAL_BML_ENTRIES(JIX_MSCOMPAL_SLOT)
#undef JIX_MSCOMPAL_SLOT
};
BmlEntries &Bml();

// Texts between the clients' UTF-16 and the layer's 8-bit UTF-8.
std::string Narrow(LPCOLESTR text);
std::u16string Wide(const char *text);
inline std::u16string_view View(BSTR text) {
  return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

class CJixMscomPal {
 public:
  CJixMscomPal();
  ~CJixMscomPal();
  CJixMscomPal(const CJixMscomPal &) = delete;
  CJixMscomPal &operator=(const CJixMscomPal &) = delete;

  // Binding of the bridge layer; true when bound.
  bool LoadBml();
  HRESULT Release();

  // The cookie table, each under the table's lock.
  WrapperRef FindWrapper(int32_t cookie);
  bool AddWrapper(int32_t cookie, LPCOLESTR class_name, LPCOLESTR process_name);
  void RemoveWrapper(int32_t cookie);
  void ClearWrappers();

  // Errors: the adapter's own place, the record's from the layer's last error.
  void SetError(int32_t code, std::u16string_view text);
  int32_t ErrorCode();
  std::u16string ErrorText();
  HRESULT RecordBridgeError(CJixWrapperInfo &record);
  HRESULT MapBmlError(int32_t code);
  HRESULT InvalidCookie(HRESULT result);

  // The operations behind the exports.
  HRESULT RegisterWrapper(LPCOLESTR class_name, int32_t options, LPCOLESTR process, int32_t *cookie);
  HRESULT ReleaseWrapper(int32_t cookie);
  HRESULT CreateObject(int32_t cookie, int32_t argc, VARIANT *argv, int32_t *argf, int32_t window,
                       const char *keywords);
  HRESULT DestroyObject(int32_t cookie);
  HRESULT CallMethod(int32_t cookie, LPCOLESTR method, int32_t argc, VARIANT *argv, int32_t *argf, VARIANT *result);
  HRESULT SetProperty(int32_t cookie, LPCOLESTR name, int32_t count, VARIANT *values, int32_t *argf);
  HRESULT GetProperty(int32_t cookie, LPCOLESTR name, VARIANT *result);
  HRESULT SetJIXVariable(int32_t cookie, LPCOLESTR name, VARIANT *value);
  HRESULT GetJIXVariable(int32_t cookie, LPCOLESTR name, VARIANT *result);
  HRESULT ExecuteString(int32_t cookie, LPCOLESTR statement);
  HRESULT Abort(int32_t cookie);
  HRESULT OnEvent(int32_t cookie, int32_t *event);
  HRESULT RegisterOutputCallback(int32_t cookie, JIX_MSCOMPAL_OUTPUT_CB callback, uint64_t user);
  HRESULT UnregisterOutputCallback(int32_t cookie);
  HRESULT RegisterNotifyCallback(int32_t cookie, JIX_MSCOMPAL_NOTIFY_CB callback, uint64_t user);
  HRESULT UnregisterNotifyCallback(int32_t cookie);
  HRESULT GetObjVariableName(int32_t cookie, BSTR *name);
  HRESULT GetObjClassName(int32_t cookie, BSTR *name);
  HRESULT GetProcNameFromCookie(int32_t cookie, BSTR *name);
  HRESULT GetLastError(int32_t cookie, BSTR *text);
  HRESULT CreateProxyWrapper(int32_t cookie);
  HRESULT DestroyProxyWrapper(int32_t cookie);
  void OnOutput(int32_t cookie, BSTR text);
  void OnNotify(int32_t cookie, BSTR first, BSTR second);

  // Conversion between the client's VARIANTs and the layer's records. A
  // null flag word counts as JIX_BML_ARG_ROWMAJOR.
  bool VariantToValue(int32_t cookie, VARIANT *v, JIX_VARIABLE *value, int32_t *flag);
  bool SafeArrayToValue(int32_t cookie, VARIANT *v, JIX_VARIABLE *value, int32_t *flag);
  bool ValueToVariant(int32_t cookie, JIX_VARIABLE *value, VARIANT *v, const int32_t *flag);
  bool ValueToSafeArray(int32_t cookie, JIX_VARIABLE *value, VARIANT *v, const int32_t *flag);
  // The three arrays of a call's arguments.
  struct Arguments {
    std::vector<JIX_VARIABLE> records;
    std::vector<JIX_VARIABLE *> values;
    std::vector<int32_t> flags;
  };
  bool MarshalArguments(int32_t cookie, int32_t count, VARIANT *argv, int32_t *argf, Arguments &out);
  bool ReturnArguments(int32_t cookie, int32_t count, JIX_VARIABLE **values, VARIANT *argv, int32_t *argf);
  void FreeArgumentValues(int32_t cookie, int32_t count, JIX_VARIABLE **values);

 private:
  // A wrapper operation inside a transaction of its cookie: bound, a record,
  // the transaction begun; the body's result, the transaction ended.
  template <class Body> HRESULT InTransaction(int32_t cookie, Body body);
  // The outcome rules of the value-carrying operations around a body.
  template <class Body> HRESULT Valued(CJixWrapperInfo &record, Body body);
  bool ConversionFailure(int32_t cookie, std::u16string_view text);
  bool ObjectToHvid(int32_t cookie, IUnknown *object, JIX_HVID *hvid);
  bool ReadElement(int32_t cookie, VARTYPE vt, const void *source, void *target);

  std::mutex table_lock_;
  std::map<int32_t, WrapperRef> wrappers_;
  std::mutex error_lock_;
  int32_t error_code_ = -1;
  BSTR error_text_ = nullptr;
};

CJixMscomPal &Pal();

// The type tables of the conversion.
int JIX_MscomPalVarTypeToType(VARTYPE vt);
VARTYPE JIX_MscomPalTypeToVarType(int type);
int JIX_MscomPalVarTypeSize(VARTYPE vt);
int JIX_MscomPalTypeSize(int type);
const char *JIX_MscomPalTypeName(int type);

// Reads a wrapper object's property (the "Cookie" of another wrapper).
HRESULT JIX_MscomPalGetCookieProperty(IDispatch *object, const char *name, VARIANT *result);

// Locates and loads a library as the clients of the bridge layer do: the
// directory the value names (its environment variable), the adapter's and
// the program's folders, the installation's binaries.
// On failure the text of why is in failure.
bool JIX_BridgeLoadLibrary(bml::DynamicLoadLibrary &library, const char *file_name, const char *value_name,
                           char16_t *directory, int capacity, std::string &failure);

}  // namespace jix::mscompal
