// The automation layer's interfaces as abstract C++ classes, with the
// in-process class registry, the type-information builder and small RAII
// helpers for the code that implements or calls automation objects.
#pragma once

#include "automation.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct IUnknown {
  virtual HRESULT QueryInterface(const IID &iid, void **object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT *count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo **info) = 0;
  virtual HRESULT GetIDsOfNames(const IID &iid, LPOLESTR *names, UINT count, LCID lcid, DISPID *ids) = 0;
  virtual HRESULT Invoke(DISPID id, const IID &iid, LCID lcid, WORD flags, DISPPARAMS *params, VARIANT *result,
                         EXCEPINFO *exception, UINT *arg_error) = 0;

 protected:
  ~IDispatch() = default;
};

struct ITypeInfo : IUnknown {
  virtual HRESULT GetTypeAttr(TYPEATTR **attr) = 0;
  virtual HRESULT GetFuncDesc(UINT index, FUNCDESC **desc) = 0;
  virtual HRESULT GetNames(MEMBERID id, BSTR *names, UINT max_names, UINT *count) = 0;
  virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE *ref) = 0;
  virtual HRESULT GetImplTypeFlags(UINT index, INT *flags) = 0;
  virtual HRESULT GetIDsOfNames(LPOLESTR *names, UINT count, MEMBERID *ids) = 0;
  virtual HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo **info) = 0;
  virtual HRESULT GetContainingTypeLib(ITypeLib **lib, UINT *index) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR *attr) = 0;
  virtual void ReleaseFuncDesc(FUNCDESC *desc) = 0;

 protected:
  ~ITypeInfo() = default;
};

struct ITypeLib : IUnknown {
  virtual UINT GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfo(UINT index, ITypeInfo **info) = 0;
  virtual HRESULT GetTypeInfoOfGuid(const GUID &guid, ITypeInfo **info) = 0;

 protected:
  ~ITypeLib() = default;
};

struct IErrorInfo : IUnknown {
  virtual HRESULT GetGUID(GUID *guid) = 0;
  virtual HRESULT GetSource(BSTR *source) = 0;
  virtual HRESULT GetDescription(BSTR *description) = 0;
  virtual HRESULT GetHelpFile(BSTR *file) = 0;
  virtual HRESULT GetHelpContext(DWORD *context) = 0;

 protected:
  ~IErrorInfo() = default;
};

struct ICreateErrorInfo : IUnknown {
  virtual HRESULT SetGUID(const GUID &guid) = 0;
  virtual HRESULT SetSource(LPCOLESTR source) = 0;
  virtual HRESULT SetDescription(LPCOLESTR description) = 0;
  virtual HRESULT SetHelpFile(LPCOLESTR file) = 0;
  virtual HRESULT SetHelpContext(DWORD context) = 0;

 protected:
  ~ICreateErrorInfo() = default;
};

struct IPropertyNotifySink : IUnknown {
  virtual HRESULT OnChanged(DISPID id) = 0;
  virtual HRESULT OnRequestEdit(DISPID id) = 0;

 protected:
  ~IPropertyNotifySink() = default;
};

inline bool operator==(const GUID &a, const GUID &b) { return IsEqualGUID(&a, &b) != 0; }

namespace jix::automation {

// Texts between 8-bit UTF-8 and UTF-16. Invalid UTF-8 bytes become U+FFFD;
// unpaired surrogates become U+FFFD in UTF-8.
std::u16string Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::u16string_view text);
inline std::string Utf8FromBstr(BSTR text) {
  return text ? Utf8FromUtf16({text, SysStringLen(text)}) : std::string();
}

// The number of SysFreeString calls on non-null texts since the process
// started: lets tests see that a text is freed exactly once.
std::size_t BstrFreeCount();

// The GUID's text form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string GuidText(const GUID &guid);
std::optional<GUID> GuidFromText(std::string_view text);

// The initialisation counter of CoInitializeEx / CoUninitialize.
int InitCount();

// An owned reference to an interface.
template <class T> class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T *adopted) : p_(adopted) {}
  ComPtr(const ComPtr &other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr &&other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  ComPtr &operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComPtr() {
    if (p_) p_->Release();
  }
  static ComPtr Borrow(T *p) {
    if (p) p->AddRef();
    return ComPtr(p);
  }
  T *get() const { return p_; }
  T *operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T **put() {
    *this = ComPtr();
    return &p_;
  }
  T *detach() {
    T *p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  T *p_ = nullptr;
};

// An owned BSTR.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view text) : s_(SysAllocStringLen(text.data(), UINT(text.size()))) {}
  static Bstr Adopt(BSTR s) {
    Bstr b;
    b.s_ = s;
    return b;
  }
  Bstr(const Bstr &) = delete;
  Bstr &operator=(const Bstr &) = delete;
  Bstr(Bstr &&other) noexcept : s_(other.s_) { other.s_ = nullptr; }
  Bstr &operator=(Bstr &&other) noexcept {
    std::swap(s_, other.s_);
    return *this;
  }
  ~Bstr() { SysFreeString(s_); }
  BSTR get() const { return s_; }
  BSTR *put() {
    SysFreeString(s_);
    s_ = nullptr;
    return &s_;
  }
  BSTR detach() {
    BSTR s = s_;
    s_ = nullptr;
    return s;
  }
  std::u16string_view view() const { return s_ ? std::u16string_view(s_, SysStringLen(s_)) : std::u16string_view(); }

 private:
  BSTR s_ = nullptr;
};

// An owned VARIANT, cleared on destruction.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  Variant(const Variant &other) : Variant() { VariantCopy(&v_, &other.v_); }
  Variant &operator=(const Variant &other) {
    if (this != &other) VariantCopy(&v_, &other.v_);
    return *this;
  }
  ~Variant() { VariantClear(&v_); }
  static Variant I4(LONG value);
  static Variant R8(double value);
  static Variant Bool(bool value);
  static Variant String(std::u16string_view text);
  static Variant Dispatch(IDispatch *object);  // takes a new reference
  VARIANT *get() { return &v_; }
  const VARIANT *get() const { return &v_; }
  VARIANT *operator->() { return &v_; }

 private:
  VARIANT v_;
};

// A reference count for objects that implement interfaces.
class RefCount {
 public:
  ULONG Add() { return ++count_; }
  ULONG Drop() { return --count_; }
  ULONG Value() const { return count_; }

 private:
  std::atomic<ULONG> count_{1};
};

// QueryInterface for an object that answers the given identifiers with one
// interface pointer: one reference is taken for the caller.
template <class Itf>
HRESULT AnswerInterface(Itf *self, const IID &iid, void **object, std::initializer_list<const IID *> answered) {
  if (!object) return E_POINTER;
  for (const IID *known : answered)
    if (*known == iid) {
      *object = self;
      self->AddRef();
      return S_OK;
    }
  *object = nullptr;
  return E_NOINTERFACE;
}

// The in-process class registry that CoCreateInstance and CLSIDFromProgID
// consult. contexts holds the CLSCTX bits the class is served for.
using ClassFactory = std::function<HRESULT(const IID &iid, void **object)>;
HRESULT RegisterClass(const CLSID &clsid, std::u16string_view progid, DWORD contexts, ClassFactory factory);
void UnregisterClass(const CLSID &clsid);

// Type information built from a table. A type is a chain of VARTYPEs: VT_PTR
// and VT_SAFEARRAY take the next entry as their element; VT_USERDEFINED ends
// the chain and names a type of the same library by href (its 1-based index
// among the library's types).
struct TypeSpec {
  TypeSpec(std::initializer_list<VARTYPE> types = {VT_EMPTY}, HREFTYPE ref = 0) : chain(types), href(ref) {}
  std::vector<VARTYPE> chain;
  HREFTYPE href;
};
struct ParamSpec {
  std::u16string name;
  TypeSpec type;
  USHORT flags = PARAMFLAG_FIN;
  std::optional<Variant> default_value;  // sets PARAMFLAG_FHASDEFAULT
};
struct FuncSpec {
  std::u16string name;
  MEMBERID id = 0;
  INVOKEKIND kind = INVOKE_FUNC;
  TypeSpec result;
  std::vector<ParamSpec> params;
};
struct ImplSpec {
  HREFTYPE href = 0;
  INT flags = 0;  // IMPLTYPEFLAG_*
};
struct TypeInfoSpec {
  GUID guid{};
  TYPEKIND kind = TKIND_DISPATCH;
  std::u16string name;
  std::vector<FuncSpec> funcs;
  std::vector<ImplSpec> impls;
};

// Builds a type library from the specifications; each type's containing
// library is the result. Index i of the result is specs[i]; its href is i+1.
ComPtr<ITypeLib> BuildTypeLib(std::vector<TypeInfoSpec> specs);
ComPtr<ITypeInfo> TypeInfoAt(ITypeLib *lib, UINT index);

// A base for automation objects whose members are described by type
// information: answers IUnknown and IDispatch, looks names up in the type
// information (case-insensitive) and then in ExtraNames, and leaves Invoke
// to the class.
class DispatchObject : public IDispatch {
 public:
  explicit DispatchObject(ComPtr<ITypeInfo> info) : info_(std::move(info)) {}
  virtual ~DispatchObject() = default;
  DispatchObject(const DispatchObject &) = delete;
  DispatchObject &operator=(const DispatchObject &) = delete;

  HRESULT QueryInterface(const IID &iid, void **object) override;
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT *count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo **info) override;
  HRESULT GetIDsOfNames(const IID &iid, LPOLESTR *names, UINT count, LCID lcid, DISPID *ids) override;
  ULONG References() const { return refs_.Value(); }

 protected:
  // Names the object knows beyond its type information.
  virtual std::optional<DISPID> ExtraName(std::u16string_view) { return std::nullopt; }
  ITypeInfo *Info() const { return info_.get(); }

 private:
  RefCount refs_;
  ComPtr<ITypeInfo> info_;
};

// Fills an EXCEPINFO for a method that raises an exception.
void FillException(EXCEPINFO *exception, std::u16string_view source, std::u16string_view description, SCODE scode);

bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace jix::automation
