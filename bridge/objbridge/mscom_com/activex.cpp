// The control host's event sink: event records and their delivery.
#include "activex.hpp"

#include <cstdio>

namespace jix::mscomax {

using automation::Bstr;
using automation::ComPtr;

namespace {
// Capacity of the array given to GetNames. Slot 0 takes the event's own name, which leaves 63 for
// parameters.
constexpr UINT kMostNames = 64;
}

CJIXActiveX::CJIXActiveX(const CLSID &clsid, int32_t widget_id) : widget_id_(widget_id), clsid_(clsid) {}

CJIXActiveX::~CJIXActiveX() {
  events_.clear();
  cookie_ = 0;
}

// Once Attach has run, every path returns S_OK: missing type information only leaves
// event_interface_ at IID_NULL, and the wrapper still works for calls.
HRESULT CJIXActiveX::BindControl(IUnknown *control) {
  if (!control) return E_POINTER;
  ComPtr<IDispatch> dispatch;
  HRESULT hr = control->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(dispatch.put()));
  if (FAILED(hr) || !dispatch) return FAILED(hr) ? hr : E_NOINTERFACE;
  Attach(dispatch.get());
  // The default source interface: the implemented type marked default and source.
  event_interface_ = IID_NULL;
  ComPtr<ITypeInfo> info;
  TYPEATTR *attr = nullptr;
  if (FAILED(dispatch->GetTypeInfo(0, 0, info.put())) || !info || FAILED(info->GetTypeAttr(&attr))) return S_OK;
  for (UINT i = 0; i < attr->cImplTypes; ++i) {
    INT flags = 0;
    HREFTYPE ref;
    ComPtr<ITypeInfo> source;
    TYPEATTR *source_attr = nullptr;
    // Both flag bits have to be set. With default as 1 and source as 2, flags of 2 give 2 & 3 = 2
    // and are passed over, while 3 matches, and so does 7, which has a further bit set.
    if (SUCCEEDED(info->GetImplTypeFlags(i, &flags)) &&
        (flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) == (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE) &&
        SUCCEEDED(info->GetRefTypeOfImplType(i, &ref)) && SUCCEEDED(info->GetRefTypeInfo(ref, source.put())) &&
        SUCCEEDED(source->GetTypeAttr(&source_attr))) {
      // The GUID is copied out before the release, because the attribute block belongs to the type
      // information.
      event_interface_ = source_attr->guid;
      source->ReleaseTypeAttr(source_attr);
      break;
    }
  }
  info->ReleaseTypeAttr(attr);
  return S_OK;
}

// IUnknown is answered through the IDispatch base, so the object has one identity although two
// bases derive from IUnknown. The IID_NULL test keeps a query for the null IID from matching an
// unbound host. No reference is counted, so a pointer given out does not keep the host alive.
HRESULT CJIXActiveX::QueryInterface(const IID &iid, void **object) {
  if (!object) return E_POINTER;
  if (iid == IID_IPropertyNotifySink) {
    *object = static_cast<IPropertyNotifySink *>(this);
    return S_OK;
  }
  if (iid == IID_IUnknown || iid == IID_IDispatch || (!(event_interface_ == IID_NULL) && iid == event_interface_)) {
    *object = static_cast<IDispatch *>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// The first firing of a positive id builds its record through MakeRecord, and later firings go
// straight to Deliver. The result, exception and argument error slots are left untouched.
HRESULT CJIXActiveX::Invoke(DISPID id, const IID &, LCID, WORD, DISPPARAMS *params, VARIANT *, EXCEPINFO *, UINT *) {
  if (!params) return E_NOTIMPL;
  // These standard ids are negative, so they have to be tested before ids of zero and below are
  // declined.
  if (id == DISPID_MOUSEDOWN || id == DISPID_MOUSEUP) {
    if (params->cArgs != 4) return E_NOTIMPL;
    return events_.count(id) && Deliver(id, params) ? S_OK : E_FAIL;
  }
  if (id <= 0) return E_NOTIMPL;
  if (!events_.count(id)) MakeRecord(id, params);
  return Deliver(id, params) ? S_OK : E_FAIL;
}

// Goes from the control's type information to its type library and finds the event interface there
// by GUID. On failure name_count keeps the caller's -1, which MakeRecord takes as the sign to
// invent names.
void CJIXActiveX::ReadNames(DISPID id, EventRecord &record) {
  IDispatch *control = Dispatch();
  ComPtr<ITypeInfo> info, events;
  ComPtr<ITypeLib> lib;
  UINT index;
  TYPEATTR *attr = nullptr;
  if (!control || FAILED(control->GetTypeInfo(0, 0, info.put())) || !info ||
      FAILED(info->GetContainingTypeLib(lib.put(), &index)) || !lib ||
      FAILED(lib->GetTypeInfoOfGuid(event_interface_, events.put())) || !events ||
      FAILED(events->GetTypeAttr(&attr)))
    return;
  bool described = false;
  for (UINT i = 0; i < attr->cFuncs && !described; ++i) {
    FUNCDESC *desc = nullptr;
    if (FAILED(events->GetFuncDesc(i, &desc))) break;
    described = desc->memid == id;
    events->ReleaseFuncDesc(desc);
  }
  events->ReleaseTypeAttr(attr);
  if (!described) return;
  BSTR names[kMostNames] = {};
  UINT count = 0;
  if (FAILED(events->GetNames(id, names, kMostNames, &count)) || count == 0) return;
  // GetNames hands over strings the caller must free, so each is adopted by a Bstr. A count of 3
  // means the event name and two parameters, giving name_count 2; an event without parameters
  // gives 0, distinct from the failure value -1.
  record.event_name = Bstr::Adopt(names[0]);
  for (UINT i = 1; i < count; ++i) record.names.push_back(Bstr::Adopt(names[i]));
  record.name_count = int32_t(count - 1);
}

// The returned reference stays valid when further events are added, since map entries do not move.
CJIXActiveX::EventRecord &CJIXActiveX::MakeRecord(DISPID id, DISPPARAMS *params) {
  EventRecord &record = events_[id];
  record.id = id;
  int32_t n = int32_t(params->cArgs);
  record.name_count = -1;
  ReadNames(id, record);
  if (record.name_count < 0) {
    record.names.clear();
    record.event_name = Bstr();
    for (int32_t i = 0; i < n; ++i) {
      char text[24];
      std::snprintf(text, sizeof text, "Param%d", i);
      record.names.emplace_back(automation::Utf16FromUtf8(text));
    }
    record.name_count = n;
  }
  // Entry i describes rgvarg[i], the arguments being in reverse order.
  int32_t m = std::min(record.name_count, n);
  std::vector<std::string> names(std::size_t(std::max(m, 0)));
  std::vector<char *> name_pointers;
  std::vector<int32_t> vartypes;
  for (int32_t i = 0; i < m; ++i) {
    // The names are in declaration order and the arguments reversed: with m = 3, entry 0 takes
    // names[2], the last parameter. The vector has its full size beforehand, so the collected data
    // pointers stay valid until describe returns.
    names[i] = automation::Utf8FromUtf16(record.names[m - 1 - i].view());
    name_pointers.push_back(names[i].data());
    vartypes.push_back(params->rgvarg[i].vt);
  }
  JIX_COM_EVENT_DESCRIBE describe = Callbacks().describe;
  record.description = describe ? describe(name_pointers.data(), vartypes.data(), m) : nullptr;
  return record;
}

// False when there is no record, no description or no deliver callback, which Invoke turns into
// E_FAIL. True says only that the callback was called. The arguments are passed on in COM's
// reversed order.
bool CJIXActiveX::Deliver(DISPID id, DISPPARAMS *params) {
  auto it = events_.find(id);
  if (it == events_.end() || !it->second.description || !Callbacks().deliver) return false;
  EventRecord &record = it->second;
  std::string name;
  if (record.event_name.get()) name = automation::Utf8FromUtf16(record.event_name.view());
  int32_t count = std::min(record.name_count, int32_t(params->cArgs));
  Callbacks().deliver(record.description, widget_id_, id, record.event_name.get() ? name.c_str() : nullptr,
                      params->rgvarg, count);
  return true;
}

}  // namespace jix::mscomax
