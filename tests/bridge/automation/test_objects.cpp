// The test automation objects.
#include "test_objects.hpp"

#include "jixmscomax.h"

#include <cmath>
#include <map>

namespace jix::testobjects {

using automation::ComPtr;
using automation::FuncSpec;
using automation::ParamSpec;
using automation::TypeInfoSpec;
using automation::Variant;

namespace {

// The identity of the library's second type. The Peer property's signatures refer to that type, so
// a client can resolve the object type they name.
constexpr GUID kPeerType = {0x5A1C0102, 0x7E57, 0x4A11, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02}};

// Describes a required input parameter: PARAMFLAG_FIN alone and no default value.
ParamSpec In(std::u16string name, VARTYPE vt) { return {std::move(name), {{vt}}, PARAMFLAG_FIN, {}}; }

// The lambda runs on the first call only; later calls copy the pointer to the same library.
ComPtr<ITypeLib> CalculatorLib() {
  static ComPtr<ITypeLib> lib = [] {
    TypeInfoSpec calc{kCalculatorType, TKIND_DISPATCH, u"Calculator", {}, {}};
    auto &f = calc.funcs;
    // The default of b stands here for clients that read the type information, and again as a
    // literal 10 in Invoke for calls that omit b. Change both together.
    f.push_back({u"Add",
                 kAdd,
                 INVOKE_FUNC,
                 {{VT_R8}},
                 {In(u"a", VT_R8), {u"b", {{VT_R8}}, PARAMFLAG_FIN | PARAMFLAG_FOPT, Variant::R8(10)}}});
    f.push_back({u"Memory", kMemory, INVOKE_PROPERTYGET, {{VT_R8}}, {}});
    // Getter and setter share name and DISPID, so only the INVOKE kind tells them apart. The same
    // holds for Cell, Peer, PeerNoRef and Name.
    f.push_back({u"Memory", kMemory, INVOKE_PROPERTYPUT, {{VT_VOID}}, {In(u"value", VT_R8)}});
    f.push_back({u"Cell", kCell, INVOKE_PROPERTYGET, {{VT_R8}}, {In(u"row", VT_I4), In(u"col", VT_I4)}});
    // The new value follows the indices. As arguments arrive last first, Invoke finds it in
    // rgvarg[0] however many indices there are.
    f.push_back({u"Cell",
                 kCell,
                 INVOKE_PROPERTYPUT,
                 {{VT_VOID}},
                 {In(u"row", VT_I4), In(u"col", VT_I4), In(u"value", VT_R8)}});
    f.push_back({u"Split",
                 kSplit,
                 INVOKE_FUNC,
                 {{VT_R8}},
                 {In(u"value", VT_R8),
                  {u"whole", {{VT_PTR, VT_I4}}, PARAMFLAG_FOUT, {}},
                  {u"scale", {{VT_PTR, VT_R8}}, PARAMFLAG_FIN | PARAMFLAG_FOUT, {}}}});
    f.push_back({u"Sum", kSum, INVOKE_FUNC, {{VT_R8}}, {{u"values", {{VT_SAFEARRAY, VT_R8}}, PARAMFLAG_FIN, {}}}});
    f.push_back({u"DoubleAll",
                 kDoubleAll,
                 INVOKE_FUNC,
                 {{VT_VOID}},
                 {{u"values", {{VT_PTR, VT_SAFEARRAY, VT_I4}}, PARAMFLAG_FIN | PARAMFLAG_FOUT, {}}}});
    ParamSpec peer{u"value", {{VT_PTR, VT_USERDEFINED}, 2}, PARAMFLAG_FIN, {}};
    f.push_back({u"Peer", kPeer, INVOKE_PROPERTYGET, {{VT_PTR, VT_USERDEFINED}, 2}, {}});
    f.push_back({u"Peer", kPeer, INVOKE_PROPERTYPUT, {{VT_VOID}}, {peer}});
    f.push_back({u"Peer", kPeer, INVOKE_PROPERTYPUTREF, {{VT_VOID}}, {peer}});
    // No PROPERTYPUTREF entry here, unlike Peer: a client choosing the call kind from the type
    // information finds only a plain put for this one.
    f.push_back({u"PeerNoRef", kPeerNoRef, INVOKE_PROPERTYGET, {{VT_DISPATCH}}, {}});
    f.push_back({u"PeerNoRef", kPeerNoRef, INVOKE_PROPERTYPUT, {{VT_VOID}}, {In(u"value", VT_DISPATCH)}});
    f.push_back({u"Fail", kFail, INVOKE_FUNC, {{VT_VOID}}, {In(u"code", VT_I4)}});
    f.push_back({u"Name", kName, INVOKE_PROPERTYGET, {{VT_BSTR}}, {}});
    f.push_back({u"Name", kName, INVOKE_PROPERTYPUT, {{VT_VOID}}, {In(u"value", VT_BSTR)}});
    f.push_back({u"Typed", kTyped, INVOKE_FUNC, {{VT_VARIANT}}, {In(u"kind", VT_I4)}});
    // One DISPID described twice, as a method of two parameters and as a getter of one. Invoke
    // does not look at the flags for it and adds up whatever arguments come.
    f.push_back({u"Strict", kStrict, INVOKE_FUNC, {{VT_R8}}, {In(u"a", VT_VARIANT), In(u"b", VT_VARIANT)}});
    f.push_back({u"Strict", kStrict, INVOKE_PROPERTYGET, {{VT_R8}}, {In(u"a", VT_VARIANT)}});
    TypeInfoSpec peer_type{kPeerType, TKIND_DISPATCH, u"Peer", {}, {}};
    // The order matters: the Calculator constructor asks for index 0, and the Peer signatures
    // refer to the second type.
    return automation::BuildTypeLib({calc, peer_type});
  }();
  return lib;
}

// The argument at position i (0 = first) of the call, by value.
VARIANT *Arg(DISPPARAMS *params, UINT i) {
  if (!params || i >= params->cArgs) return nullptr;
  // DISPPARAMS holds the arguments last first: of three, position 0 is rgvarg[2]. The loop below
  // then follows references to VARIANTs, so callers test the type of the innermost value.
  VARIANT *v = &params->rgvarg[params->cArgs - 1 - i];
  while (v->vt == (VT_VARIANT | VT_BYREF)) v = v->pvarVal;
  return v;
}

// Reads a number without general coercion: a string, a boolean or a missing argument gives false
// and leaves *out untouched. Of the by-reference forms only VT_R8 is taken.
bool Real(VARIANT *v, double *out) {
  if (!v) return false;
  switch (v->vt) {
    case VT_R8: *out = v->dblVal; return true;
    case VT_R4: *out = v->fltVal; return true;
    case VT_I4: *out = v->lVal; return true;
    case VT_I2: *out = v->iVal; return true;
    case VT_R8 | VT_BYREF: *out = *v->pdblVal; return true;
    default: return false;
  }
}

class Calculator final : public automation::DispatchObject {
 public:
  // The live count goes up here and down in the destructor, so a test can detect a reference that
  // was not released.
  Calculator() : DispatchObject(automation::TypeInfoAt(CalculatorLib().get(), 0)) { ++Seen().live; }
  ~Calculator() override { --Seen().live; }

  HRESULT Invoke(DISPID id, const IID &, LCID, WORD flags, DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception,
                 UINT *arg_error) override {
    // Recorded before the dispatch, so calls that go on to fail are counted too.
    Record &r = Seen();
    ++r.invokes;
    r.last_flags = flags;
    r.last_id = id;
    r.last_named = params ? params->cNamedArgs : 0;
    r.last_named_id = params && params->cNamedArgs ? params->rgdispidNamedArgs[0] : 0;
    UINT count = params ? params->cArgs : 0;
    // Either flag makes the call a put, so Peer set by value and by reference run the same code;
    // last_flags keeps the difference.
    bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    // A caller may pass no result. Otherwise VariantClear first releases what the VARIANT held, so
    // it must come in initialised.
    auto set_real = [result](double x) {
      if (result) {
        VariantClear(result);
        result->vt = VT_R8;
        result->dblVal = x;
      }
      return S_OK;
    };
    // Turns a position in call order into the rgvarg index that puArgErr expects. With three
    // arguments, position 0 is reported as 2 and position 2 as 0.
    auto mismatch = [arg_error, count](UINT position) {
      if (arg_error) *arg_error = count - 1 - position;
      return DISP_E_TYPEMISMATCH;
    };
    double a, b;
    switch (id) {
      case kAdd:
        if (count < 1) return DISP_E_PARAMNOTFOUND;
        if (!Real(Arg(params, 0), &a)) return mismatch(0);
        b = 10;
        // An omitted optional argument may arrive as VT_ERROR instead of being left out; both keep
        // b at 10, so Add(2) gives 12.
        if (count > 1 && Arg(params, 1)->vt != VT_ERROR && !Real(Arg(params, 1), &b)) return mismatch(1);
        return set_real(a + b);
      case kMemory:
        // Real writes straight into memory_, and only on success, so a value of the wrong type
        // leaves the old number.
        if (put) return Real(&params->rgvarg[0], &memory_) ? S_OK : mismatch(0);
        return set_real(memory_);
      case kCell: {
        // An absent index counts as 0.
        LONG row = Arg(params, 0) ? Arg(params, 0)->lVal : 0, col = Arg(params, 1) ? Arg(params, 1)->lVal : 0;
        if (put) return Real(&params->rgvarg[0], &cells_[{row, col}]) ? S_OK : mismatch(2);
        // Looking a cell up creates it with 0, so a cell never written reads as 0.
        return set_real(cells_[{row, col}]);
      }
      case kSplit: {
        // The exact count guarantees that whole and scale exist before their types are read below.
        if (count != 3) return DISP_E_BADPARAMCOUNT;
        VARIANT *whole = Arg(params, 1), *scale = Arg(params, 2);
        if (!Real(Arg(params, 0), &a)) return mismatch(0);
        if (whole->vt != (VT_I4 | VT_BYREF)) return mismatch(1);
        if (scale->vt != (VT_R8 | VT_BYREF)) return mismatch(2);
        *whole->plVal = LONG(std::floor(a));
        // Uses the incoming scale, so it must precede the doubling. Split(3.75) with scale 2
        // stores 3 in whole, returns 0.75 * 2 = 1.5 and leaves scale at 4. For -1.25, floor gives
        // -2 and a fraction of 0.75.
        double fraction = (a - std::floor(a)) * *scale->pdblVal;
        *scale->pdblVal *= 2;
        return set_real(fraction);
      }
      case kSum: {
        VARIANT *v = Arg(params, 0);
        if (!v || !(v->vt & VT_ARRAY)) return mismatch(0);
        // The array may come directly or by reference; the sum only reads it.
        SAFEARRAY *array = v->vt & VT_BYREF ? *v->pparray : v->parray;
        VARTYPE vt;
        if (!array || FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_R8) return mismatch(0);
        // A SAFEARRAY keeps its elements in one block, so the product of the dimensions is enough
        // to walk it: 2 by 3 gives 6. Lower bounds play no part.
        std::size_t n = 1;
        for (USHORT d = 0; d < array->cDims; ++d) n *= array->rgsabound[d].cElements;
        double total = 0;
        for (std::size_t i = 0; i < n; ++i) total += static_cast<double *>(array->pvData)[i];
        return set_real(total);
      }
      case kDoubleAll: {
        VARIANT *v = Arg(params, 0);
        // Only a by-reference array of LONGs will do, because the elements are doubled in place
        // and the caller must see the change.
        if (!v || v->vt != (VT_ARRAY | VT_BYREF | VT_I4) || !*v->pparray) return mismatch(0);
        SAFEARRAY *array = *v->pparray;
        std::size_t n = 1;
        for (USHORT d = 0; d < array->cDims; ++d) n *= array->rgsabound[d].cElements;
        for (std::size_t i = 0; i < n; ++i) static_cast<LONG *>(array->pvData)[i] *= 2;
        return S_OK;
      }
      case kPeer:
      case kPeerNoRef:
        if (put) {
          VARIANT &value = params->rgvarg[0];
          if (value.vt != VT_DISPATCH) return mismatch(0);
          peer_ = ComPtr<IDispatch>::Borrow(value.pdispVal);
          return S_OK;
        }
        // The result carries a reference of its own, which the caller releases. With no peer set,
        // it is a VT_DISPATCH holding a null pointer.
        if (result) {
          VariantClear(result);
          result->vt = VT_DISPATCH;
          result->pdispVal = peer_.get();
          if (peer_) peer_->AddRef();
        }
        return S_OK;
      case kFail: {
        LONG code = Arg(params, 0) ? Arg(params, 0)->lVal : 0;
        automation::FillException(exception, u"JixTest.Calculator", u"Division by zero", code);
        // This code tells the caller to look in the EXCEPINFO, where the requested code was put.
        return DISP_E_EXCEPTION;
      }
      // Absent from CalculatorLib; a client gets this DISPID by name through ExtraName.
      case kHidden: return set_real(42);
      case kTyped: {
        // 0 VT_BOOL true, 1 VT_CY 1.2345, 2 VT_I1 -1, 3 VT_EMPTY, 4 a
        // SAFEARRAY of I4 (0 .. 11) whose stored bounds are 3 then 4, 5 a SAFEARRAY of VARIANTs of mixed types,
        // 6 VT_I8, 7 a SAFEARRAY of BSTRs.
        LONG kind = Arg(params, 0) ? Arg(params, 0)->lVal : -1;
        // Comes before the kind is examined, so without a result even an unknown kind succeeds.
        if (!result) return S_OK;
        VariantClear(result);
        switch (kind) {
          case 0:
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_TRUE;
            break;
          case 1:
            result->vt = VT_CY;
            // VT_CY is an integer scaled by 10000, so 12345 means 1.2345.
            result->cyVal.int64 = 12345;
            break;
          case 2:
            result->vt = VT_I1;
            result->cVal = -1;
            break;
          case 3: break;
          case 4:
          case 5:
          case 7: {
            SAFEARRAYBOUND bounds[2] = {{4, 0}, {3, 0}};  // declaration order: stored reversed
            VARTYPE vt = kind == 4 ? VT_I4 : kind == 5 ? VT_VARIANT : VT_BSTR;
            // Kind 4 uses both bounds; the others start at the second and get one dimension of 3
            // elements. For kind 4 the leftmost index runs fastest in memory: element (1,0) holds
            // 1 and (0,1) holds 4.
            SAFEARRAY *array = SafeArrayCreateEx(vt, kind == 4 ? 2 : 1, kind == 4 ? bounds : bounds + 1, nullptr);
            void *data = nullptr;
            SafeArrayAccessData(array, &data);
            if (kind == 4)
              for (LONG i = 0; i < 12; ++i) static_cast<LONG *>(data)[i] = i;
            if (kind == 5) {
              VARIANT *v = static_cast<VARIANT *>(data);
              // The strings now belong to the array and are freed when it is destroyed.
              v[0].vt = VT_BSTR;
              v[0].bstrVal = SysAllocString(u"one");
              v[1].vt = VT_R8;
              v[1].dblVal = 2;
              v[2].vt = VT_BSTR;
              v[2].bstrVal = SysAllocString(u"three");
            }
            if (kind == 7) {
              const char16_t *texts[3] = {u"a", u"", u"c"};
              for (int i = 0; i < 3; ++i) static_cast<BSTR *>(data)[i] = SysAllocString(texts[i]);
            }
            // Ends the lock taken by SafeArrayAccessData. A SAFEARRAY that is still locked cannot
            // be destroyed, so the receiver could not clear the result.
            SafeArrayUnaccessData(array);
            result->vt = VARTYPE(VT_ARRAY | vt);
            result->parray = array;
            break;
          }
          case 6:
            result->vt = VT_I8;
            result->llVal = 7;
            break;
          // The result has already been cleared, so it stays VT_EMPTY. A missing kind argument,
          // read as -1, ends here too.
          default: return E_INVALIDARG;
        }
        return S_OK;
      }
      case kStrict: {
        double total = 0;
        for (UINT i = 0; i < count; ++i) {
          VARIANT *v = Arg(params, i);
          // No conversion at all, not even from VT_I2: Strict(1, 2.0) fails at position 1,
          // reported as index 0.
          if (v->vt != VT_I4) return mismatch(i);
          total += v->lVal;
        }
        return set_real(total);
      }
      case kName:
        if (put) {
          if (params->rgvarg[0].vt != VT_BSTR) return mismatch(0);
          // The length comes from the BSTR, not from a terminator, so embedded nulls survive and a
          // null BSTR becomes an empty name.
          name_ = automation::Bstr(
              std::u16string_view(params->rgvarg[0].bstrVal, SysStringLen(params->rgvarg[0].bstrVal)));
          return S_OK;
        }
        if (result) {
          VariantClear(result);
          result->vt = VT_BSTR;
          result->bstrVal = SysAllocStringLen(name_.view().data(), UINT(name_.view().size()));
        }
        return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

 protected:
  // Ignores case, so "hidden" finds it as well.
  std::optional<DISPID> ExtraName(std::u16string_view name) override {
    if (automation::EqualsNoCase(name, u"Hidden")) return kHidden;
    return std::nullopt;
  }

 private:
  double memory_ = 0;
  std::map<std::pair<LONG, LONG>, double> cells_;
  ComPtr<IDispatch> peer_;
  automation::Bstr name_;
};

ComPtr<ITypeLib> ControlLib() {
  static ComPtr<ITypeLib> lib = [] {
    // The implemented-type entry refers to the events type, second in the list below, and marks it
    // as the default source interface.
    TypeInfoSpec control{{0x5A1C0103, 0x7E57, 0x4A11, {0x80, 0, 0, 0, 0, 0, 1, 3}},
                         TKIND_DISPATCH,
                         u"Control",
                         {},
                         {{2, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}}};
    control.funcs.push_back({u"Caption", 1, INVOKE_PROPERTYGET, {{VT_BSTR}}, {}});
    TypeInfoSpec events{kControlEvents, TKIND_DISPATCH, u"ControlEvents", {}, {}};
    // Only Changed is described. Firing kUndescribed therefore hands a sink a DISPID it cannot
    // look up here.
    events.funcs.push_back(
        {u"Changed", kChanged, INVOKE_FUNC, {{VT_VOID}}, {In(u"Value", VT_I4), In(u"Label", VT_BSTR)}});
    return automation::BuildTypeLib({control, events});
  }();
  return lib;
}

class Control final : public automation::DispatchObject {
 public:
  Control() : DispatchObject(automation::TypeInfoAt(ControlLib().get(), 0)) {}
  HRESULT Invoke(DISPID id, const IID &, LCID, WORD, DISPPARAMS *, VARIANT *result, EXCEPINFO *, UINT *) override {
    // The one DISPID is Caption's, and the call flags are not examined.
    if (id != 1) return DISP_E_MEMBERNOTFOUND;
    if (result) {
      VariantClear(result);
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocString(u"Dial");
    }
    return S_OK;
  }
};

// The ComPtr holds the object only during the call; the caller's reference comes from
// QueryInterface, whose failure is passed on.
HRESULT MakeControl(const IID *iid, void **object) {
  ComPtr<IDispatch> made(new Control);
  return made->QueryInterface(*iid, object);
}

HRESULT MakeCalculator(const IID *iid, void **object) {
  ComPtr<IDispatch> made(new Calculator);
  return made->QueryInterface(*iid, object);
}

}  // namespace

// One record serves all calculators in the process and its counts accumulate, so compare values
// from before and after a step.
Record &Seen() {
  static Record record;
  return record;
}

IDispatch *NewCalculator() { return new Calculator; }
IDispatch *NewControl() { return new Control; }

HRESULT Fire(IDispatch *sink, DISPID id, std::vector<Variant> args) {
  std::vector<VARIANT> raw;
  // These are bitwise copies: args still owns any strings and objects, and keeps them alive until
  // Invoke returns. Changed(5, "x") puts "x" in rgvarg[0] and 5 in rgvarg[1].
  for (auto it = args.rbegin(); it != args.rend(); ++it) raw.push_back(*it->get());
  DISPPARAMS params = {raw.empty() ? nullptr : raw.data(), nullptr, UINT(raw.size()), 0};
  return sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

void RegisterAll() {
  JIX_COMRegisterClass(&kCalculatorClsid, "JixTest.Calculator", MakeCalculator, CLSCTX_INPROC_SERVER);
  // Shares the factory with JixTest.Calculator; only the identity and the class context differ.
  JIX_COMRegisterClass(&kLocalOnlyClsid, "JixTest.LocalOnly", MakeCalculator, CLSCTX_LOCAL_SERVER);
  JIX_COMRegisterClass(&kControlClsid, "JixTest.Control", MakeControl, CLSCTX_INPROC_SERVER);
}

}  // namespace jix::testobjects
