// Class identifiers, initialisation, the in-process class registry and the
// descriptions of results.
#include "automation.hpp"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

extern "C" {
// Stands for "no identifier": CLSIDFromString stores it for a null text, and a fresh ErrorInfo
// reports it until SetGUID is called.
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// These are the fixed COM interface identifiers. Interfaces are matched by value, so one changed
// digit would make QueryInterface refuse callers that use the standard value.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_ICreateErrorInfo = {0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_IPropertyNotifySink = {0x9BFBBC02, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
}

namespace {

// What the registry holds for one CLSID. An empty progid means the class can be found by CLSID
// only; contexts is the set of CLSCTX bits it may be created in.
struct ClassEntry {
  std::u16string progid;
  DWORD contexts;
  jix::automation::ClassFactory factory;
};

// Gives the map a strict order by comparing raw bytes. The order has no numeric meaning, but it
// agrees with IsEqualGUID, which compares the same bytes.
struct GuidLess {
  bool operator()(const GUID &a, const GUID &b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};

// The lock guards classes. It is a plain, non-recursive mutex, so code that holds it must not call
// back into functions that take it.
struct Registry {
  std::mutex lock;
  std::map<GUID, ClassEntry, GuidLess> classes;
};

// Built on first use, so a registration made from another file's static initialiser still finds a
// constructed registry.
Registry &TheRegistry() {
  static Registry registry;
  return registry;
}

std::mutex g_init_lock;
// Counts CoInitializeEx calls not yet balanced by CoUninitialize. It is one count for the whole
// process, not one per thread, and is guarded by g_init_lock.
int g_init_count = 0;

// Returns the value 0 to 15, or -1 for a character that is no hex digit, which GuidFromText uses
// to reject the text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Description {
  HRESULT code;
  const char *text;
};

// Searched from top to bottom by JIX_AutoDescribeHResult. A code without a row is shown as a hex
// number instead.
constexpr Description kDescriptions[] = {
    {S_OK, "The operation completed successfully."},
    {S_FALSE, "The operation completed with a false result."},
    {E_UNEXPECTED, "Catastrophic failure."},
    {E_NOTIMPL, "Not implemented."},
    {E_NOINTERFACE, "No such interface supported."},
    {E_POINTER, "Invalid pointer."},
    {E_ABORT, "Operation aborted."},
    {E_FAIL, "Unspecified error."},
    {E_ACCESSDENIED, "Access is denied."},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {E_INVALIDARG, "The parameter is incorrect."},
    {DISP_E_UNKNOWNINTERFACE, "Unknown interface."},
    {DISP_E_MEMBERNOTFOUND, "Member not found."},
    {DISP_E_PARAMNOTFOUND, "Parameter not found."},
    {DISP_E_TYPEMISMATCH, "Type mismatch."},
    {DISP_E_UNKNOWNNAME, "Unknown name."},
    {DISP_E_NONAMEDARGS, "No named arguments."},
    {DISP_E_BADVARTYPE, "Bad variable type."},
    {DISP_E_EXCEPTION, "Exception occurred."},
    {DISP_E_OVERFLOW, "Out of present range."},
    {DISP_E_BADINDEX, "Invalid index."},
    {DISP_E_UNKNOWNLCID, "Unknown language."},
    {DISP_E_ARRAYISLOCKED, "Memory is locked."},
    {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
    {DISP_E_PARAMNOTOPTIONAL, "Parameter not optional."},
    {DISP_E_BADCALLEE, "Invalid callee."},
    {DISP_E_NOTACOLLECTION, "Does not support a collection."},
    {TYPE_E_ELEMENTNOTFOUND, "Element not found."},
    {CLASS_E_NOAGGREGATION, "Class does not support aggregation."},
    {REGDB_E_CLASSNOTREG, "Class not registered."},
    {CO_E_CLASSSTRING, "Invalid class string."},
    {CO_E_NOTINITIALIZED, "The automation layer has not been initialised."},
    {RPC_E_CHANGED_MODE, "Cannot change thread mode after it is set."},
};

}  // namespace

namespace jix::automation {

std::string GuidText(const GUID &g) {
  // The braced form is 38 characters, 39 with the terminator, so it fits.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// Accepts the form GuidText writes, with hex digits in either case. Any other length, a missing
// brace or dash, or a non-hex character gives nullopt.
std::optional<GUID> GuidFromText(std::string_view text) {
  // {8-4-4-4-12}: the positions of the dashes in the braced form.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  uint8_t bytes[16];
  std::size_t k = 0;
  // Index 0 and index 37 are the braces. A dash advances i by one and a digit pair by two, so the
  // last pair is read at 35 and 36 and exactly 16 bytes are filled.
  for (std::size_t i = 1; i < 37;) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[k++] = uint8_t(hi * 16 + lo);
    i += 2;
  }
  GUID g;
  // The text shows the first three fields as numbers, highest byte first, so they are assembled by
  // shifting, whatever the machine's byte order: "00020400" gives the bytes 00 02 04 00 and then
  // 0x00020400. The cast keeps the shift by 24 out of the sign bit of int.
  g.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  g.Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
  g.Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
  // The last eight bytes are a plain array, so they keep the order of the text.
  std::memcpy(g.Data4, bytes + 8, 8);
  return g;
}

int InitCount() {
  std::lock_guard<std::mutex> guard(g_init_lock);
  return g_init_count;
}

// Adds a class or replaces the entry with the same CLSID. A ProgID that another CLSID already
// uses, compared without ASCII case, is refused, so that CLSIDFromProgID has a single answer.
// Several classes may have an empty ProgID.
HRESULT RegisterClass(const CLSID &clsid, std::u16string_view progid, DWORD contexts, ClassFactory factory) {
  // A contexts value without a CLSCTX_ALL bit is refused.
  if (!factory || !(contexts & CLSCTX_ALL)) return E_INVALIDARG;
  Registry &r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (auto &[id, entry] : r.classes)
    if (!progid.empty() && !(id == clsid) && EqualsNoCase(entry.progid, progid)) return E_INVALIDARG;
  r.classes[clsid] = ClassEntry{std::u16string(progid), contexts, std::move(factory)};
  return S_OK;
}

// Removing a CLSID that is not registered does nothing.
void UnregisterClass(const CLSID &clsid) {
  Registry &r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.classes.erase(clsid);
}

}  // namespace jix::automation

extern "C" {

int IsEqualGUID(const GUID *a, const GUID *b) { return std::memcmp(a, b, sizeof *a) == 0; }

// The text is allocated with CoTaskMemAlloc and belongs to the caller, who frees it with
// CoTaskMemFree.
HRESULT StringFromCLSID(const CLSID *clsid, LPOLESTR *text) {
  if (!clsid || !text) return E_INVALIDARG;
  std::string t = jix::automation::GuidText(*clsid);
  auto *out = static_cast<OLECHAR *>(CoTaskMemAlloc((t.size() + 1) * sizeof(OLECHAR)));
  if (!out) return E_OUTOFMEMORY;
  // GuidText yields only ASCII, so widening each char gives the right UTF-16 unit.
  for (std::size_t i = 0; i < t.size(); ++i) out[i] = OLECHAR(t[i]);
  out[t.size()] = 0;
  *text = out;
  return S_OK;
}

// Takes either a braced identifier or a ProgID; the first character decides. A malformed braced
// text fails at once and is not tried as a ProgID. On failure *clsid is left as it was.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID *clsid) {
  if (!clsid) return E_INVALIDARG;
  if (!text) {
    *clsid = IID_NULL;
    return S_OK;
  }
  std::u16string_view t(text);
  if (!t.empty() && t.front() == u'{') {
    auto g = jix::automation::GuidFromText(jix::automation::Utf8FromUtf16(t));
    if (!g) return CO_E_CLASSSTRING;
    *clsid = *g;
    return S_OK;
  }
  return CLSIDFromProgID(text, clsid);
}

// Walks the whole registry, since the map is keyed by CLSID. Entries with an empty ProgID are
// skipped, so an empty text matches none of them.
HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID *clsid) {
  if (!progid || !clsid) return E_INVALIDARG;
  Registry &r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (auto &[id, entry] : r.classes)
    if (!entry.progid.empty() && jix::automation::EqualsNoCase(entry.progid, progid)) {
      *clsid = id;
      return S_OK;
    }
  return CO_E_CLASSSTRING;
}

// Both arguments are ignored. The first call returns S_OK and nested ones S_FALSE, which is also a
// success code: two calls take the count from 0 to 2, and two CoUninitialize calls are needed to
// bring it back.
HRESULT CoInitializeEx(void *, DWORD) {
  std::lock_guard<std::mutex> guard(g_init_lock);
  return g_init_count++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize(void) {
  std::lock_guard<std::mutex> guard(g_init_lock);
  // A surplus call leaves the count at 0 rather than making it negative, which would upset the
  // S_OK test in CoInitializeEx.
  if (g_init_count > 0) --g_init_count;
}

void CoFreeUnusedLibraries(void) {}

// Clears *object before the other checks, so a caller sees null on each early failure. The
// initialisation check precedes the lookup, so an unregistered class reports CO_E_NOTINITIALIZED
// while the count is 0.
HRESULT CoCreateInstance(const CLSID *clsid, IUnknown *outer, DWORD context, const IID *iid, void **object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  if (jix::automation::InitCount() == 0) return CO_E_NOTINITIALIZED;
  if (outer) return CLASS_E_NOAGGREGATION;
  jix::automation::ClassFactory factory;
  {
    Registry &r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.classes.find(*clsid);
    // One shared bit between the requested and registered contexts is enough. A class that exists
    // but shares none is reported as not registered.
    if (it == r.classes.end() || !(it->second.contexts & context)) return REGDB_E_CLASSNOTREG;
    // The factory is copied so that it can run after the lock is released. A factory that
    // registers or creates another class would otherwise block on the mutex its own thread holds.
    factory = it->second.factory;
  }
  return factory(*iid, object);
}

// Writes at most size bytes including the terminator, cutting a longer text short. A null buffer
// or a size of 0 is ignored.
void JIX_AutoDescribeHResult(HRESULT code, char *text, size_t size) {
  if (!text || size == 0) return;
  for (const Description &d : kDescriptions)
    if (d.code == code) {
      std::snprintf(text, size, "%s", d.text);
      return;
    }
  std::snprintf(text, size, "Unknown error 0x%08x", unsigned(code));
}

}  // extern "C"
