// jix_pal_mscom: the library's state, the adapter object and its tracking
// records, the binding of the bridge layer and its release, and the GUID
// text.
#include "mscom_pal.hpp"

#include <sys/random.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bml_locate.hpp"

namespace jix::mscompal {

namespace {

// The library's state, made before the adapter object and gone after it:
// attached while the library is loaded.
struct Library {
  Library() { attached.store(true); }
  ~Library() { attached.store(false); }
  std::atomic<bool> attached{false};
  bml::DynamicLoadLibrary bml;
  BmlEntries entries;
  std::atomic<int32_t> use_count{0};
  std::atomic<CJixMscomPal *> callback_target{nullptr};
  char guid_text[512] = {};
};
Library g_library;

BSTR NewBstr(std::u16string_view text) { return SysAllocStringLen(text.data(), UINT(text.size())); }

}  // namespace

BmlEntries &Bml() { return g_library.entries; }
bool Attached() { return g_library.attached.load(); }
CJixMscomPal *CallbackTarget() { return g_library.callback_target.load(); }
void SetCallbackTarget(CJixMscomPal *pal) {
  CJixMscomPal *none = nullptr;
  g_library.callback_target.compare_exchange_strong(none, pal);
}

std::string Narrow(LPCOLESTR text) {
  if (!text) return std::string();
  std::u16string_view view(text);
  return automation::Utf8FromUtf16(view);
}
std::u16string Wide(const char *text) { return text ? automation::Utf16FromUtf8(text) : std::u16string(); }

// ---- tracking records ---------------------------------------------------------------------

CJixWrapperInfo::CJixWrapperInfo(int32_t cookie_, LPCOLESTR class_name_, LPCOLESTR process_name_)
    : cookie(cookie_),
      class_name(class_name_ ? SysAllocString(class_name_) : nullptr),
      process_name(process_name_ ? SysAllocString(process_name_) : nullptr) {}

CJixWrapperInfo::~CJixWrapperInfo() {
  SysFreeString(error_text);
  SysFreeString(class_name);
  SysFreeString(process_name);
}

void CJixWrapperInfo::SetError(int32_t code, std::u16string_view text) {
  BSTR made = NewBstr(text);
  std::lock_guard<std::mutex> hold(lock);
  error_code = code;
  SysFreeString(error_text);
  error_text = made;
  ++errors_set;
}

std::u16string CJixWrapperInfo::ErrorText() {
  std::lock_guard<std::mutex> hold(lock);
  return std::u16string(View(error_text));
}

bool CJixWrapperInfo::ErrorTextEmpty() {
  std::lock_guard<std::mutex> hold(lock);
  return View(error_text).empty();
}

uint64_t CJixWrapperInfo::ErrorsSet() {
  std::lock_guard<std::mutex> hold(lock);
  return errors_set;
}

std::pair<JIX_MSCOMPAL_OUTPUT_CB, uint64_t> CJixWrapperInfo::Output() {
  std::lock_guard<std::mutex> hold(lock);
  return {output, output_user};
}
std::pair<JIX_MSCOMPAL_NOTIFY_CB, uint64_t> CJixWrapperInfo::Notify() {
  std::lock_guard<std::mutex> hold(lock);
  return {notify, notify_user};
}
void CJixWrapperInfo::SetOutput(JIX_MSCOMPAL_OUTPUT_CB callback, uint64_t user) {
  std::lock_guard<std::mutex> hold(lock);
  output = callback;
  output_user = user;
}
void CJixWrapperInfo::SetNotify(JIX_MSCOMPAL_NOTIFY_CB callback, uint64_t user) {
  std::lock_guard<std::mutex> hold(lock);
  notify = callback;
  notify_user = user;
}

// ---- the adapter object -------------------------------------------------------------------

CJixMscomPal::CJixMscomPal() : error_text_(SysAllocStringLen(u"", 0)) { ++g_library.use_count; }

CJixMscomPal::~CJixMscomPal() {
  SysFreeString(error_text_);
  error_text_ = nullptr;
  ClearWrappers();
}

WrapperRef CJixMscomPal::FindWrapper(int32_t cookie) {
  std::lock_guard<std::mutex> hold(table_lock_);
  auto it = wrappers_.find(cookie);
  return it == wrappers_.end() ? nullptr : it->second;
}

bool CJixMscomPal::AddWrapper(int32_t cookie, LPCOLESTR class_name, LPCOLESTR process_name) {
  try {
    std::lock_guard<std::mutex> hold(table_lock_);
    if (wrappers_.count(cookie)) return true;
    auto record = std::make_shared<CJixWrapperInfo>(cookie, class_name, process_name);
    if ((class_name && !record->class_name) || (process_name && !record->process_name)) return false;
    wrappers_.emplace(cookie, std::move(record));
    return true;
  } catch (...) {
    return false;
  }
}

void CJixMscomPal::RemoveWrapper(int32_t cookie) {
  WrapperRef gone;
  std::lock_guard<std::mutex> hold(table_lock_);
  auto it = wrappers_.find(cookie);
  if (it == wrappers_.end()) return;
  gone = std::move(it->second);
  wrappers_.erase(it);
}

void CJixMscomPal::ClearWrappers() {
  std::lock_guard<std::mutex> hold(table_lock_);
  wrappers_.clear();
}

void CJixMscomPal::SetError(int32_t code, std::u16string_view text) {
  BSTR made = NewBstr(text);
  std::lock_guard<std::mutex> hold(error_lock_);
  error_code_ = code;
  SysFreeString(error_text_);
  error_text_ = made;
}

int32_t CJixMscomPal::ErrorCode() {
  std::lock_guard<std::mutex> hold(error_lock_);
  return error_code_;
}

std::u16string CJixMscomPal::ErrorText() {
  std::lock_guard<std::mutex> hold(error_lock_);
  return std::u16string(View(error_text_));
}

HRESULT CJixMscomPal::InvalidCookie(HRESULT result) {
  SetError(-1, u"Invalid cookie.  Object has not been created.");
  return result;
}

HRESULT CJixMscomPal::MapBmlError(int32_t code) {
  switch (code) {
    case -4001:
    case -2002: return E_ABORT;
    case -2003: return E_ACCESSDENIED;
    case -2001: SetError(-2001, u"The object's associated JIX process is currently busy."); return E_ACCESSDENIED;
    case -2004: SetError(-2004, u"There is no JIX activity to abort."); return E_FAIL;
    default: return E_FAIL;
  }
}

HRESULT CJixMscomPal::RecordBridgeError(CJixWrapperInfo &record) {
  record.SetError(-1, u"");
  int32_t code = -1;
  const char *text = Bml().GetLastError(&code);
  record.SetError(code, Wide(text));
  return MapBmlError(code);
}

// ---- binding ------------------------------------------------------------------------------

bool JIX_BridgeLoadLibrary(bml::DynamicLoadLibrary &library, const char *file_name, const char *value_name,
                           char16_t *directory, int capacity, std::string &failure) {
  if (!file_name || !*file_name || !value_name || !*value_name) return false;
  int debug = 0;
  if (const char *level = std::getenv("JIX_BRIDGE_DEBUG"); level && std::strlen(level) < 2048)
    std::sscanf(level, "%d", &debug);
  auto give_directory = [&](const char *found) {
    if (!directory || capacity <= 0) return;
    std::u16string wide = Wide(found);
    const size_t n = std::min(wide.size(), size_t(capacity - 1));
    std::memcpy(directory, wide.data(), n * sizeof(char16_t));
    directory[n] = 0;
  };
  char found[1024] = {};
  if (!bml::JIX_BridgeFindCoreDir(found, sizeof found, value_name, file_name)) {
    give_directory(found);
    failure = bml::JIX_BridgeFindCoreDirTried();
    if (debug > 0)
      std::fputs(
          ("Failed to locate library file '" + std::string(file_name) + "' in directory '" + found + "'\n").c_str(),
          stdout);
    return false;
  }
  give_directory(found);
  // The working directory stays as it is: it belongs to every thread of the
  // client, and the library's neighbours are found from its own folder.
  if (!library.Load(file_name, found)) {
    failure = library.GetLastErrorText();
    if (debug > 0) std::fputs(("LoadLibrary(" + std::string(found) + file_name + ") failed.\n").c_str(), stdout);
    return false;
  }
  return true;
}

bool CJixMscomPal::LoadBml() {
  Library &lib = g_library;
  if (lib.bml.IsLoaded() && lib.entries.Initialize) return true;
  const std::string file = lib.bml.MakeFileName("jix_bml");
  if (!lib.bml.IsLoaded()) {
    std::string why;
    if (!JIX_BridgeLoadLibrary(lib.bml, file.c_str(), "BmlDir", nullptr, 0, why)) {
      std::string text = "LoadLibrary(" + file + ") failed: " + why + "\n";
      if (text.size() > 1023) text.resize(1023);
      BSTR made = NewBstr(Wide(text.c_str()));
      std::lock_guard<std::mutex> hold(error_lock_);
      SysFreeString(error_text_);
      error_text_ = made;
      return false;
    }
  }
  BmlEntries &e = lib.entries;
#define JIX_MSCOMPAL_BIND(name) {"JIX_BML_" #name, reinterpret_cast<void **>(&e.name)},
  const char *missing = bml::BindRoutines(lib.bml, {JIX_MSCOMPAL_BML_ENTRIES(JIX_MSCOMPAL_BIND)});
#undef JIX_MSCOMPAL_BIND
  if (missing) {
    lib.bml.Unload();
    e.Initialize = nullptr;
    SetError(-1, Wide(("GetProcAddress(" + file + ") failed for: " + missing).c_str()));
    return false;
  }
  JIX_BML_OPTIONS options{};
  options.flags = JIX_BML_OPT_CONTROL;
  options.control = JIX_BML_CONTROL_EMBEDDED;
  if (e.Initialize(&options) < 0) {
    const char *text = e.GetLastError(nullptr);
    BSTR made = NewBstr(Wide(text));
    std::lock_guard<std::mutex> hold(error_lock_);
    SysFreeString(error_text_);
    error_text_ = made;
    return false;
  }
  return true;
}

HRESULT CJixMscomPal::Release() {
  Library &lib = g_library;
  if (lib.use_count.fetch_sub(1) == 1 && lib.bml.IsLoaded()) {
    if (lib.entries.Initialize && lib.entries.Release) lib.entries.Release();
    lib.bml.Unload();
    lib.entries.Initialize = nullptr;
  }
  return S_OK;
}

CJixMscomPal &Pal() {
  static CJixMscomPal pal;
  return pal;
}

}  // namespace jix::mscompal

// ---- exports ------------------------------------------------------------------------------

using namespace jix::mscompal;

namespace {
// The adapter object exists from the library's start.
[[maybe_unused]] CJixMscomPal &g_made_at_load = Pal();
}  // namespace

extern "C" {

HRESULT JIX_MSCOMPAL_Initialize(void) { return Pal().LoadBml() ? S_OK : E_FAIL; }
HRESULT JIX_MSCOMPAL_Release(void) { return Pal().Release(); }

#define JIX_MSCOMPAL_ATTACHED \
  if (!Attached()) return E_FAIL

HRESULT JIX_MSCOMPAL_RegisterWrapper(LPCOLESTR class_name, int32_t options, LPCOLESTR process, int32_t *cookie) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().RegisterWrapper(class_name, options, process, cookie);
}
HRESULT JIX_MSCOMPAL_ReleaseWrapper(int32_t cookie) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().ReleaseWrapper(cookie);
}
HRESULT JIX_MSCOMPAL_CreateObject(int32_t cookie, int32_t argc, VARIANT *argv, int32_t *argf, int32_t window,
                                  const char *keywords) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().CreateObject(cookie, argc, argv, argf, window, keywords);
}
HRESULT JIX_MSCOMPAL_DestroyObject(int32_t cookie) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().DestroyObject(cookie);
}
HRESULT JIX_MSCOMPAL_OnEvent(int32_t cookie, int32_t *event) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().OnEvent(cookie, event);
}
HRESULT JIX_MSCOMPAL_CallMethod(int32_t cookie, LPCOLESTR method, int32_t argc, VARIANT *argv, int32_t *argf,
                                VARIANT *result) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().CallMethod(cookie, method, argc, argv, argf, result);
}
HRESULT JIX_MSCOMPAL_SetProperty(int32_t cookie, LPCOLESTR name, int32_t count, VARIANT *values, int32_t *argf) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().SetProperty(cookie, name, count, values, argf);
}
HRESULT JIX_MSCOMPAL_Abort(int32_t cookie) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().Abort(cookie);
}
HRESULT JIX_MSCOMPAL_GetProperty(int32_t cookie, LPCOLESTR name, VARIANT *result) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().GetProperty(cookie, name, result);
}
HRESULT JIX_MSCOMPAL_GetLastError(int32_t cookie, BSTR *text) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().GetLastError(cookie, text);
}
HRESULT JIX_MSCOMPAL_RegisterOutputCallback(int32_t cookie, JIX_MSCOMPAL_OUTPUT_CB callback, uint64_t user) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().RegisterOutputCallback(cookie, callback, user);
}
HRESULT JIX_MSCOMPAL_UnregisterOutputCallback(int32_t cookie) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().UnregisterOutputCallback(cookie);
}
HRESULT JIX_MSCOMPAL_RegisterNotifyCallback(int32_t cookie, JIX_MSCOMPAL_NOTIFY_CB callback, uint64_t user) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().RegisterNotifyCallback(cookie, callback, user);
}
HRESULT JIX_MSCOMPAL_UnregisterNotifyCallback(int32_t cookie) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().UnregisterNotifyCallback(cookie);
}
HRESULT JIX_MSCOMPAL_SetJIXVariable(int32_t cookie, LPCOLESTR name, VARIANT value) {
  JIX_MSCOMPAL_ATTACHED;
  VARIANT copy = value;  // the operation works on a copy of the 24 bytes
  return Pal().SetJIXVariable(cookie, name, &copy);
}
HRESULT JIX_MSCOMPAL_GetJIXVariable(int32_t cookie, LPCOLESTR name, VARIANT *result) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().GetJIXVariable(cookie, name, result);
}
HRESULT JIX_MSCOMPAL_ExecuteString(int32_t cookie, LPCOLESTR statement) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().ExecuteString(cookie, statement);
}
HRESULT JIX_MSCOMPAL_GetObjVariableName(int32_t cookie, BSTR *name) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().GetObjVariableName(cookie, name);
}
HRESULT JIX_MSCOMPAL_GetObjClassName(int32_t cookie, BSTR *name) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().GetObjClassName(cookie, name);
}
HRESULT JIX_MSCOMPAL_GetProcNameFromCookie(int32_t cookie, BSTR *name) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().GetProcNameFromCookie(cookie, name);
}
HRESULT JIX_MSCOMPAL_CreateProxyWrapper(int32_t cookie) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().CreateProxyWrapper(cookie);
}
HRESULT JIX_MSCOMPAL_DestroyProxyWrapper(int32_t cookie) {
  JIX_MSCOMPAL_ATTACHED;
  return Pal().DestroyProxyWrapper(cookie);
}

const char *JIX_MSCOMPAL_CreateGUID(void) {
  char *text = g_library.guid_text;
  std::memset(text, 0, sizeof g_library.guid_text);
  unsigned char b[16];
  if (getrandom(b, sizeof b, 0) != ssize_t(sizeof b)) return text;
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // the standard variant
  GUID g{};
  g.Data1 = (ULONG(b[0]) << 24) | (ULONG(b[1]) << 16) | (ULONG(b[2]) << 8) | b[3];
  g.Data2 = USHORT((b[4] << 8) | b[5]);
  g.Data3 = USHORT((b[6] << 8) | b[7]);
  std::memcpy(g.Data4, b + 8, 8);
  std::snprintf(text, sizeof g_library.guid_text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                unsigned(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

}  // extern "C"
