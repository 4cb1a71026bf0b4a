// CJIXActiveX: the control host's event sink over the wrapper of the
// control's IDispatch. No control window can be hosted on this platform, so
// a host is bound to an automation object that fires events into its sink.
#pragma once

#include "idispatch.hpp"

#include <map>
#include <vector>

namespace jix::mscomax {

class CJIXActiveX : public CJIXIDispatch, public IDispatch, public IPropertyNotifySink {
 public:
  CJIXActiveX(const CLSID &clsid, int32_t widget_id);
  ~CJIXActiveX() override;

  // Takes the control's IDispatch as the wrapper's and its default source
  // interface (from its type information) as the event interface; a control
  // without one is hosted without events.
  HRESULT BindControl(IUnknown *control);
  IDispatch *Sink() { return static_cast<IDispatch *>(this); }
  const IID &EventInterface() const { return event_interface_; }
  int32_t WidgetId() const { return widget_id_; }

  // The event sink: AddRef and Release count nothing, the host lives until
  // its creator destroys it.
  HRESULT QueryInterface(const IID &iid, void **object) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID &, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, const IID &iid, LCID lcid, WORD flags, DISPPARAMS *params, VARIANT *result,
                 EXCEPINFO *exception, UINT *arg_error) override;
  HRESULT OnChanged(DISPID) override { return S_OK; }
  HRESULT OnRequestEdit(DISPID) override { return S_OK; }

 private:
  struct EventRecord {
    DISPID id = 0;
    std::vector<automation::Bstr> names;  // the parameters', in declaration order
    automation::Bstr event_name;
    int32_t name_count = 0;
    void *description = nullptr;
  };

  void ReadNames(DISPID id, EventRecord &record);
  EventRecord &MakeRecord(DISPID id, DISPPARAMS *params);
  bool Deliver(DISPID id, DISPPARAMS *params);

  int32_t widget_id_;
  DWORD cookie_ = 0;
  CLSID clsid_;
  IID event_interface_ = IID_NULL;
  std::map<DISPID, EventRecord> events_;
};

}  // namespace jix::mscomax
