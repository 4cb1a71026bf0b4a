// Type information built from a table, and the dispatch base of the
// automation objects that C++ code provides.
#include "automation.hpp"

#include <cstring>
#include <deque>

namespace jix::automation {
namespace {

class TypeLibImpl;

// One function description with the storage its pointers refer to.
struct FuncStore {
  FUNCDESC desc{};
  std::vector<ELEMDESC> params;
  std::deque<TYPEDESC> chain;
  std::deque<PARAMDESCEX> defaults;
  std::vector<std::u16string> names;  // the function's, then its parameters'
};

class TypeInfoImpl final : public ITypeInfo {
 public:
  TypeInfoImpl(TypeLibImpl *lib, UINT index, TypeInfoSpec spec);
  HRESULT QueryInterface(const IID &iid, void **object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeAttr(TYPEATTR **attr) override {
    if (!attr) return E_INVALIDARG;
    *attr = &attr_;
    return S_OK;
  }
  HRESULT GetFuncDesc(UINT index, FUNCDESC **desc) override {
    if (!desc) return E_INVALIDARG;
    if (index >= funcs_.size()) return TYPE_E_ELEMENTNOTFOUND;
    *desc = &funcs_[index]->desc;
    return S_OK;
  }
  HRESULT GetNames(MEMBERID id, BSTR *names, UINT max_names, UINT *count) override {
    if (!names || !count) return E_INVALIDARG;
    *count = 0;
    for (auto &f : funcs_)
      if (f->desc.memid == id) {
        for (UINT i = 0; i < f->names.size() && i < max_names; ++i) {
          names[i] = SysAllocStringLen(f->names[i].data(), UINT(f->names[i].size()));
          ++*count;
        }
        return S_OK;
      }
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE *ref) override {
    if (!ref) return E_INVALIDARG;
    if (index >= spec_.impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    *ref = spec_.impls[index].href;
    return S_OK;
  }
  HRESULT GetImplTypeFlags(UINT index, INT *flags) override {
    if (!flags) return E_INVALIDARG;
    if (index >= spec_.impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    *flags = spec_.impls[index].flags;
    return S_OK;
  }
  HRESULT GetIDsOfNames(LPOLESTR *names, UINT count, MEMBERID *ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (!names[0]) return DISP_E_UNKNOWNNAME;
    for (auto &f : funcs_)
      if (EqualsNoCase(f->names[0], names[0])) {
        ids[0] = f->desc.memid;
        HRESULT hr = S_OK;
        for (UINT i = 1; i < count; ++i) {
          for (std::size_t p = 1; names[i] && p < f->names.size(); ++p)
            if (EqualsNoCase(f->names[p], names[i])) ids[i] = MEMBERID(p - 1);
          if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
      }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo **info) override;
  HRESULT GetContainingTypeLib(ITypeLib **lib, UINT *index) override;
  void ReleaseTypeAttr(TYPEATTR *) override {}
  void ReleaseFuncDesc(FUNCDESC *) override {}

 private:
  TypeLibImpl *lib_;
  UINT index_;
  TypeInfoSpec spec_;
  TYPEATTR attr_{};
  std::vector<std::unique_ptr<FuncStore>> funcs_;
};

// The library owns its types; their references count on the library.
class TypeLibImpl final : public ITypeLib {
 public:
  explicit TypeLibImpl(std::vector<TypeInfoSpec> specs) {
    for (UINT i = 0; i < specs.size(); ++i)
      infos_.push_back(std::make_unique<TypeInfoImpl>(this, i, std::move(specs[i])));
  }
  HRESULT QueryInterface(const IID &iid, void **object) override {
    return AnswerInterface<ITypeLib>(this, iid, object, {&IID_IUnknown, &IID_ITypeLib});
  }
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    ULONG n = refs_.Drop();
    if (n == 0) delete this;
    return n;
  }
  UINT GetTypeInfoCount() override { return UINT(infos_.size()); }
  HRESULT GetTypeInfo(UINT index, ITypeInfo **info) override {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (index >= infos_.size()) return TYPE_E_ELEMENTNOTFOUND;
    *info = infos_[index].get();
    AddRef();
    return S_OK;
  }
  HRESULT GetTypeInfoOfGuid(const GUID &guid, ITypeInfo **info) override {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    for (UINT i = 0; i < infos_.size(); ++i) {
      TYPEATTR *attr;
      infos_[i]->GetTypeAttr(&attr);
      if (attr->guid == guid) return GetTypeInfo(i, info);
    }
    return TYPE_E_ELEMENTNOTFOUND;
  }

 private:
  ~TypeLibImpl() = default;
  RefCount refs_;
  std::vector<std::unique_ptr<TypeInfoImpl>> infos_;
};

// Lays a type chain out as linked TYPEDESCs in store; returns the head.
TYPEDESC MakeTypeDesc(const TypeSpec &spec, std::deque<TYPEDESC> &store) {
  std::vector<VARTYPE> chain = spec.chain.empty() ? std::vector<VARTYPE>{VT_EMPTY} : spec.chain;
  TYPEDESC next{};
  for (std::size_t i = chain.size(); i-- > 0;) {
    TYPEDESC t{};
    t.vt = chain[i];
    if (t.vt == VT_USERDEFINED) {
      t.hreftype = spec.href;
    } else if ((t.vt == VT_PTR || t.vt == VT_SAFEARRAY) && i + 1 < chain.size()) {
      store.push_back(next);
      t.lptdesc = &store.back();
    }
    next = t;
  }
  return next;
}

TypeInfoImpl::TypeInfoImpl(TypeLibImpl *lib, UINT index, TypeInfoSpec spec)
    : lib_(lib), index_(index), spec_(std::move(spec)) {
  attr_.guid = spec_.guid;
  attr_.lcid = 0;
  attr_.memidConstructor = DISPID_UNKNOWN;
  attr_.memidDestructor = DISPID_UNKNOWN;
  attr_.typekind = spec_.kind;
  attr_.cFuncs = WORD(spec_.funcs.size());
  attr_.cImplTypes = WORD(spec_.impls.size());
  attr_.cbAlignment = 8;
  for (auto &f : spec_.funcs) {
    auto store = std::make_unique<FuncStore>();
    store->names.push_back(f.name);
    SHORT optional = 0;
    for (auto &p : f.params) {
      ELEMDESC e{};
      e.tdesc = MakeTypeDesc(p.type, store->chain);
      e.paramdesc.wParamFlags = p.flags;
      if (p.default_value) {
        store->defaults.emplace_back();
        PARAMDESCEX &ex = store->defaults.back();
        ex.cBytes = sizeof ex;
        VariantInit(&ex.varDefaultValue);
        VariantCopy(&ex.varDefaultValue, p.default_value->get());
        e.paramdesc.pparamdescex = &ex;
        e.paramdesc.wParamFlags |= PARAMFLAG_FHASDEFAULT;
      }
      if (e.paramdesc.wParamFlags & PARAMFLAG_FOPT) ++optional;
      store->params.push_back(e);
      store->names.push_back(p.name);
    }
    FUNCDESC &d = store->desc;
    d.memid = f.id;
    d.funckind = FUNC_DISPATCH;
    d.invkind = f.kind;
    d.callconv = CC_STDCALL;
    d.cParams = SHORT(store->params.size());
    d.cParamsOpt = optional;
    d.lprgelemdescParam = store->params.empty() ? nullptr : store->params.data();
    d.elemdescFunc.tdesc = MakeTypeDesc(f.result, store->chain);
    funcs_.push_back(std::move(store));
  }
}

HRESULT TypeInfoImpl::QueryInterface(const IID &iid, void **object) {
  return AnswerInterface<ITypeInfo>(this, iid, object, {&IID_IUnknown, &IID_ITypeInfo});
}

ULONG TypeInfoImpl::AddRef() { return lib_->AddRef(); }
ULONG TypeInfoImpl::Release() { return lib_->Release(); }

HRESULT TypeInfoImpl::GetRefTypeInfo(HREFTYPE ref, ITypeInfo **info) {
  if (!info) return E_INVALIDARG;
  *info = nullptr;
  if (ref == 0) return TYPE_E_ELEMENTNOTFOUND;
  return lib_->GetTypeInfo(ref - 1, info);
}

HRESULT TypeInfoImpl::GetContainingTypeLib(ITypeLib **lib, UINT *index) {
  if (!lib) return E_INVALIDARG;
  *lib = lib_;
  lib_->AddRef();
  if (index) *index = index_;
  return S_OK;
}

}  // namespace

ComPtr<ITypeLib> BuildTypeLib(std::vector<TypeInfoSpec> specs) {
  return ComPtr<ITypeLib>(new TypeLibImpl(std::move(specs)));
}

ComPtr<ITypeInfo> TypeInfoAt(ITypeLib *lib, UINT index) {
  ComPtr<ITypeInfo> info;
  if (lib) lib->GetTypeInfo(index, info.put());
  return info;
}

HRESULT DispatchObject::QueryInterface(const IID &iid, void **object) {
  return AnswerInterface<IDispatch>(this, iid, object, {&IID_IUnknown, &IID_IDispatch});
}

ULONG DispatchObject::Release() {
  ULONG n = refs_.Drop();
  if (n == 0) delete this;
  return n;
}

HRESULT DispatchObject::GetTypeInfoCount(UINT *count) {
  if (!count) return E_INVALIDARG;
  *count = info_ ? 1 : 0;
  return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(UINT index, LCID, ITypeInfo **info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0 || !info_) return DISP_E_BADINDEX;
  *info = info_.get();
  info_->AddRef();
  return S_OK;
}

HRESULT DispatchObject::GetIDsOfNames(const IID &, LPOLESTR *names, UINT count, LCID, DISPID *ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  HRESULT hr = info_ ? info_->GetIDsOfNames(names, count, ids) : DISP_E_UNKNOWNNAME;
  if (hr == DISP_E_UNKNOWNNAME && names[0] && (!info_ || ids[0] == DISPID_UNKNOWN)) {
    if (auto id = ExtraName(names[0])) {
      ids[0] = *id;
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  }
  return hr;
}

}  // namespace jix::automation
