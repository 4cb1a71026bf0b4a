// The operations behind the COM adapter's exports: wrappers, objects, calls,
// properties, variables, statements, aborts, events, the client's receivers
// and the names and texts of the tracking records.
#include <cstdio>

#include "mscom_pal.hpp"

namespace jix::mscompal {

// The layer's callbacks carry a cookie but no object pointer. RegisterWrapper stores the adapter
// here, and the two C callbacks below fetch it.
void SetCallbackTarget(CJixMscomPal *pal);
CJixMscomPal *CallbackTarget();

namespace {

// A copy of a BSTR of the same length; null stays null.
bool CopyBstr(BSTR source, BSTR *target) {
  *target = nullptr;
  // Null counts as a successful copy, so that a false result means only that the allocation
  // failed.
  if (!source) return true;
  *target = SysAllocStringLen(source, SysStringLen(source));
  return *target != nullptr;
}

const char16_t *EventName(int32_t kind) {
  static const char16_t *const names[] = {u"OnMouseDown", u"OnMouseUp", u"OnMouseMotion", u"OnKeyboard", u"OnExpose",
                                          u"OnResize",    u"OnEnter",   u"OnExit",        u"OnScroll"};
  // Kind 1 reads names[0] and kind 9 reads names[8]; any other kind gives an empty text and not a
  // null pointer, so that OnEvent can append it.
  return kind >= 1 && kind <= 9 ? names[kind - 1] : u"";
}

// The marshalled arguments of one call, released when the call ends
// (whatever its outcome), also the ones converted before a failure.
struct MarshalledCall {
  MarshalledCall(CJixMscomPal &pal_, int32_t cookie_, int32_t count, VARIANT *argv, int32_t *argf)
      : pal(pal_), cookie(cookie_) {
    // A constructor cannot return the outcome, so it is kept in ok, which each user has to test
    // before passing the arguments on.
    ok = pal.MarshalArguments(cookie, count, argv, argf, args);
  }
  // Uses the size of the vector and not the caller's count: when MarshalArguments refuses the call
  // before sizing its vectors, there is nothing to walk through.
  ~MarshalledCall() { pal.FreeArgumentValues(cookie, int32_t(args.values.size()), args.values.data()); }
  // A copy would release the same blocks a second time.
  MarshalledCall(const MarshalledCall &) = delete;
  MarshalledCall &operator=(const MarshalledCall &) = delete;
  CJixMscomPal &pal;
  int32_t cookie;
  CJixMscomPal::Arguments args;
  bool ok = false;
};

// A value the layer returned, released like an argument value.
struct ReturnedValue {
  CJixMscomPal &pal;
  int32_t cookie;
  JIX_VARIABLE *value;
  // Runs when the body returns, after ValueToVariant has copied the value and while the
  // transaction is still open.
  ~ReturnedValue() {
    if (value) pal.FreeArgumentValues(cookie, 1, &value);
  }
};

}  // namespace

template <class Body> HRESULT CJixMscomPal::InTransaction(int32_t cookie, Body body) {
  // The shared reference keeps the record alive for the whole operation, even if another thread
  // removes the cookie from the table meanwhile.
  WrapperRef record = FindWrapper(cookie);
  if (!record) return InvalidCookie(E_INVALIDARG);
  if (Bml().BeginTransaction(cookie) < 0) return RecordBridgeError(*record);
  HRESULT hr;
  // An exception must not skip EndTransaction, which would leave the cookie's transaction open. It
  // becomes E_UNEXPECTED, so none leaves the body.
  try {
    hr = body(*record);
  } catch (...) {
    hr = E_UNEXPECTED;
  }
  Bml().EndTransaction(cookie);
  return hr;
}

template <class Body> HRESULT CJixMscomPal::Valued(CJixWrapperInfo &record, Body body) {
  HRESULT hr;
  // Taken before the body runs. If the count is unchanged after a failure, the text in the record
  // belongs to an earlier operation.
  const uint64_t before = record.ErrorsSet();
  try {
    hr = body();
  } catch (...) {
    record.SetError(-1, u"Unexpected error.");
    return E_UNEXPECTED;
  }
  // A failure without a text of its own (a value that does not convert) must
  // not report the text an earlier failure left.
  if (FAILED(hr) && (record.ErrorsSet() == before || record.ErrorTextEmpty()))
    record.SetError(-1, u"Unexpected error.");
  return hr;
}

HRESULT CJixMscomPal::RegisterWrapper(LPCOLESTR class_name, int32_t options, LPCOLESTR process, int32_t *cookie) {
  if (!LoadBml()) return E_FAIL;
  if (!cookie) return E_POINTER;
  *cookie = 0;
  // There is no cookie yet, so the transaction is begun and ended with 0, and InTransaction, which
  // needs a record, cannot be used.
  Bml().BeginTransaction(0);
  const std::string name = Narrow(class_name), session = Narrow(process);
  const int32_t made =
      Bml().RegisterWrapper(class_name ? name.c_str() : nullptr, options, process ? session.c_str() : nullptr);
  HRESULT hr;
  if (made <= 0) {
    int32_t code = -1;
    const char *text = Bml().GetLastError(&code);
    // Without a cookie there is no record to hold the error, so it goes to the adapter's own
    // place, which GetLastError reads for cookie 0.
    SetError(code, Wide(text));
    hr = MapBmlError(code);
  } else if (AddWrapper(made, class_name, process)) {
    *cookie = made;
    hr = S_OK;
  } else {
    SetError(-1, u"Could not create internal wrapper tracking information class.");
    hr = E_OUTOFMEMORY;
  }
  SetCallbackTarget(this);
  Bml().EndTransaction(0);
  return hr;
}

HRESULT CJixMscomPal::ReleaseWrapper(int32_t cookie) {
  if (!LoadBml()) return E_FAIL;
  HRESULT hr = InTransaction(cookie, [&](CJixWrapperInfo &record) {
    return Bml().ReleaseWrapper(cookie) < 0 ? RecordBridgeError(record) : S_OK;
  });
  // The record goes only after the layer has let go of the wrapper. If that fails it stays, and
  // the client can still read the error through the cookie.
  if (hr == S_OK) RemoveWrapper(cookie);
  return hr;
}

HRESULT CJixMscomPal::CreateObject(int32_t cookie, int32_t argc, VARIANT *argv, int32_t *argf, int32_t window,
                                   const char *keywords) {
  if (!LoadBml()) return E_FAIL;
  return InTransaction(cookie, [&](CJixWrapperInfo &record) {
    return Valued(record, [&]() -> HRESULT {
      // Lives inside the body, so the arguments are released before InTransaction ends the
      // transaction.
      MarshalledCall call(*this, cookie, argc, argv, argf);
      // A failed conversion has either left its own text in the record or left none, in which case
      // Valued fills one in.
      if (!call.ok) return E_FAIL;
      auto &args = call.args;
      if (Bml().CreateObject(cookie, argc, args.values.data(), args.flags.data(), 0, uint32_t(window), keywords) <
          0) {
        // The adapter's error place gets the same code and text.
        const HRESULT hr = RecordBridgeError(record);
        int32_t code;
        std::u16string text;
        {
          // The text is copied under the lock, because View only points into error_text, which
          // another thread may replace.
          std::lock_guard<std::mutex> hold(record.lock);
          code = record.error_code;
          text = View(record.error_text);
        }
        SetError(code, text);
        return hr;
      }
      return ReturnArguments(cookie, argc, args.values.data(), argv, argf) ? S_OK : E_FAIL;
    });
  });
}

HRESULT CJixMscomPal::DestroyObject(int32_t cookie) {
  if (!LoadBml()) return E_FAIL;
  return InTransaction(cookie, [&](CJixWrapperInfo &record) {
    return Bml().DestroyObject(cookie) < 0 ? RecordBridgeError(record) : S_OK;
  });
}

HRESULT CJixMscomPal::CallMethod(int32_t cookie, LPCOLESTR method, int32_t argc, VARIANT *argv, int32_t *argf,
                                 VARIANT *result) {
  if (!LoadBml()) return E_FAIL;
  // Narrowed before the transaction begins; the string must outlive the call into the layer, which
  // gets only a pointer into it.
  const std::string name = Narrow(method);
  return InTransaction(cookie, [&](CJixWrapperInfo &record) {
    return Valued(record, [&]() -> HRESULT {
      MarshalledCall call(*this, cookie, argc, argv, argf);
      if (!call.ok) return E_FAIL;
      auto &args = call.args;
      JIX_VARIABLE *returned = nullptr;
      if (Bml().CallMethod(cookie, method ? name.c_str() : nullptr, argc, args.values.data(), args.flags.data(),
                           result ? &returned : nullptr) < 0)
        return RecordBridgeError(record);
      // The returned value stays with the bridge layer.
      const int32_t word = JIX_BML_ARG_ROWMAJOR;
      // The result is converted before the arguments are written back. A failure in either gives
      // E_FAIL although the method has already run, and a returned value that is still null counts
      // as such a failure.
      if (result && !ValueToVariant(cookie, returned, result, &word)) return E_FAIL;
      return ReturnArguments(cookie, argc, args.values.data(), argv, argf) ? S_OK : E_FAIL;
    });
  });
}

HRESULT CJixMscomPal::SetProperty(int32_t cookie, LPCOLESTR name, int32_t count, VARIANT *values, int32_t *argf) {
  if (!LoadBml()) return E_FAIL;
  const std::string property = Narrow(name);
  return InTransaction(cookie, [&](CJixWrapperInfo &record) {
    return Valued(record, [&]() -> HRESULT {
      MarshalledCall call(*this, cookie, count, values, argf);
      if (!call.ok) return E_FAIL;
      auto &args = call.args;
      if (Bml().SetProperty(cookie, name ? property.c_str() : nullptr, count, args.values.data(),
                            args.flags.data()) < 0)
        return RecordBridgeError(record);
      // Nothing is written back: property values only travel towards the layer.
      return S_OK;
    });
  });
}

HRESULT CJixMscomPal::GetProperty(int32_t cookie, LPCOLESTR name, VARIANT *result) {
  if (!LoadBml()) return E_FAIL;
  const std::string property = Narrow(name);
  return InTransaction(cookie, [&](CJixWrapperInfo &record) {
    return Valued(record, [&]() -> HRESULT {
      JIX_VARIABLE *value = Bml().GetProperty(cookie, name ? property.c_str() : nullptr);
      if (!value) return RecordBridgeError(record);
      // Unlike the value of CallMethod, this one is released here, once the conversion below has
      // copied it.
      ReturnedValue freed{*this, cookie, value};
      const int32_t word = JIX_BML_ARG_ROWMAJOR;
      return ValueToVariant(cookie, value, result, &word) ? S_OK : E_FAIL;
    });
  });
}

HRESULT CJixMscomPal::SetJIXVariable(int32_t cookie, LPCOLESTR name, VARIANT *value) {
  if (!LoadBml()) return E_FAIL;
  const std::string variable = Narrow(name);
  return InTransaction(cookie, [&](CJixWrapperInfo &record) {
    // The client gives no flag word for a variable, so one is made up: input only, arrays in
    // row-major order. It is a local variable because the conversion may change it.
    int32_t word = JIX_BML_ARG_IN | JIX_BML_ARG_ROWMAJOR;
    return Valued(record, [&]() -> HRESULT {
      MarshalledCall call(*this, cookie, 1, value, &word);
      if (!call.ok) return E_FAIL;
      auto &args = call.args;
      if (Bml().SetJIXVariable(cookie, name ? variable.c_str() : nullptr, args.values[0]) < 0)
        return RecordBridgeError(record);
      return S_OK;
    });
  });
}

HRESULT CJixMscomPal::GetJIXVariable(int32_t cookie, LPCOLESTR name, VARIANT *result) {
  if (!LoadBml()) return E_FAIL;
  // Emptied first, so ValueToVariant finds no reference to write through and builds a value of the
  // variable's own type. The result is also empty when the cookie or the variable turns out to be
  // unknown.
  if (result) VariantClear(result);
  const std::string variable = Narrow(name);
  return InTransaction(cookie, [&](CJixWrapperInfo &record) {
    return Valued(record, [&]() -> HRESULT {
      JIX_VARIABLE *value = Bml().GetJIXVariable(cookie, name ? variable.c_str() : nullptr);
      if (!value) return RecordBridgeError(record);
      ReturnedValue freed{*this, cookie, value};
      const int32_t word = JIX_BML_ARG_ROWMAJOR;
      return ValueToVariant(cookie, value, result, &word) ? S_OK : E_FAIL;
    });
  });
}

HRESULT CJixMscomPal::ExecuteString(int32_t cookie, LPCOLESTR statement) {
  if (!LoadBml()) return E_FAIL;
  const std::string text = Narrow(statement);
  return InTransaction(cookie, [&](CJixWrapperInfo &record) {
    // No VARIANT is converted here, so Valued is not needed: a failure can only be the layer's,
    // and RecordBridgeError reports it.
    return Bml().ExecuteString(cookie, statement ? text.c_str() : nullptr) < 0 ? RecordBridgeError(record) : S_OK;
  });
}

HRESULT CJixMscomPal::Abort(int32_t cookie) {
  if (!LoadBml()) return E_FAIL;
  WrapperRef record = FindWrapper(cookie);
  if (!record) return InvalidCookie(E_INVALIDARG);
  // Sent without beginning a transaction of the cookie, unlike the operations that use
  // InTransaction.
  return Bml().Abort(cookie) < 0 ? RecordBridgeError(*record) : S_OK;
}

HRESULT CJixMscomPal::OnEvent(int32_t cookie, int32_t *event) {
  if (!LoadBml()) return E_FAIL;
  if (cookie <= 0) return InvalidCookie(E_UNEXPECTED);
  // An event that gets no transaction is reported as S_FALSE, which is a success code: the event
  // was not handled, and no error is recorded.
  if (Bml().BeginTransaction(cookie) < 0) return S_FALSE;
  if (Bml().OnEvent(cookie, reinterpret_cast<JIX_BML_EVENT *>(event)) >= 0) {
    Bml().EndTransaction(cookie);
    return S_OK;
  }
  // Copied while the transaction is still open, since the pointer leads into the layer's own text.
  // The adapter's error code is kept and only its text is replaced.
  const std::u16string description = Wide(Bml().GetLastError(nullptr));
  SetError(ErrorCode(), description);
  Bml().EndTransaction(cookie);

  std::u16string message = u"ERROR: Event '";
  // For kind 1 and a class named Plot the text so far and the part added below read: ERROR: Event
  // 'OnMouseDown' : exported wrapper object 'Plot'.
  message += EventName(event ? event[0] : 0);
  message += u"' : exported wrapper object";
  WrapperRef record = FindWrapper(cookie);
  if (record) {
    // The lock covers only the reading of the class name. It must be free again before SetError
    // below, which takes the same non-recursive mutex.
    std::lock_guard<std::mutex> hold(record->lock);
    if (!View(record->class_name).empty()) {
      message += u" '";
      message += View(record->class_name);
      message += u"'";
    }
  }
  // Taken before the description is appended, because the error object carries source and
  // description in separate fields.
  const std::u16string source = message;
  if (!description.empty()) {
    message += u".\n";
    message += description;
  }
  message += u"\n";
  std::fputs(automation::Utf8FromUtf16(message).c_str(), stdout);
  std::fflush(stdout);
  if (record) record->SetError(-1, message);
  // The failure reaches the client as the thread's error information and
  // E_UNEXPECTED: nothing is thrown out of the export.
  automation::ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(create.put())) && create) {
    create->SetSource(source.c_str());
    create->SetDescription(description.c_str());
    automation::ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void **>(info.put()))))
      SetErrorInfo(0, info.get());
  }
  {
    // Drops the text stored in the adapter's own place above. The full message stays in the
    // record, if the cookie has one.
    std::lock_guard<std::mutex> hold(error_lock_);
    SysFreeString(error_text_);
    error_text_ = nullptr;
  }
  return E_UNEXPECTED;
}

// ---- receivers ------------------------------------------------------------------------------

extern "C" {
static void JIX_MscomPalOutputCallback(int32_t cookie, const char *text);
static int32_t JIX_MscomPalNotifyCallback(int32_t cookie, const char *first, const char *second);
}

HRESULT CJixMscomPal::RegisterOutputCallback(int32_t cookie, JIX_MSCOMPAL_OUTPUT_CB callback, uint64_t user) {
  if (!LoadBml()) return E_FAIL;
  if (!callback) return E_POINTER;
  WrapperRef record = FindWrapper(cookie);
  if (!record) return E_UNEXPECTED;
  // The receiver is stored before the layer learns of the callback, so the first text that arrives
  // already finds it.
  record->SetOutput(callback, user);
  // The same function is registered whatever the cookie; OnOutput picks the receiver by the cookie
  // that comes with each text.
  Bml().RegisterOutputCallback(JIX_MscomPalOutputCallback);
  return S_OK;
}

HRESULT CJixMscomPal::UnregisterOutputCallback(int32_t cookie) {
  if (!LoadBml()) return E_FAIL;
  WrapperRef record = FindWrapper(cookie);
  if (!record) return E_UNEXPECTED;
  // The layer is told first and the receiver cleared after. A text that arrives in between still
  // reaches the old receiver, and one that comes later finds null and is dropped by OnOutput.
  Bml().UnregisterOutputCallback(JIX_MscomPalOutputCallback);
  record->SetOutput(nullptr, 0);
  return S_OK;
}

HRESULT CJixMscomPal::RegisterNotifyCallback(int32_t cookie, JIX_MSCOMPAL_NOTIFY_CB callback, uint64_t user) {
  if (!LoadBml()) return E_FAIL;
  if (!callback) return E_POINTER;
  WrapperRef record = FindWrapper(cookie);
  if (!record) return E_UNEXPECTED;
  record->SetNotify(callback, user);
  Bml().RegisterNotifyCallback(cookie, JIX_MscomPalNotifyCallback);
  return S_OK;
}

HRESULT CJixMscomPal::UnregisterNotifyCallback(int32_t cookie) {
  if (!LoadBml()) return E_FAIL;
  WrapperRef record = FindWrapper(cookie);
  if (!record) return E_UNEXPECTED;
  Bml().UnregisterNotifyCallback(cookie);
  record->SetNotify(nullptr, 0);
  return S_OK;
}

void CJixMscomPal::OnOutput(int32_t cookie, BSTR text) {
  if (cookie <= 0) return;
  WrapperRef record = FindWrapper(cookie);
  if (!record) return;
  // The callback and its user value are fetched as a pair under the record's lock, which is free
  // again before the call. The receiver may therefore call back into the adapter, even to
  // unregister itself.
  auto [callback, user] = record->Output();
  if (callback) callback(text, user);
}

void CJixMscomPal::OnNotify(int32_t cookie, BSTR first, BSTR second) {
  if (cookie <= 0) return;
  WrapperRef record = FindWrapper(cookie);
  if (!record) return;
  auto [callback, user] = record->Notify();
  if (callback) callback(first, second, user);
}

extern "C" {

static void JIX_MscomPalOutputCallback(int32_t cookie, const char *text) {
  CJixMscomPal *target = CallbackTarget();
  // Null and empty texts are dropped here and do not reach the receiver.
  if (!text || !*text || !target) return;
  // The BSTR is only lent for the length of the call, so a receiver that wants to keep the text
  // has to copy it.
  automation::Bstr lent(Wide(text));
  target->OnOutput(cookie, lent.get());
}

static int32_t JIX_MscomPalNotifyCallback(int32_t cookie, const char *first, const char *second) {
  CJixMscomPal *target = CallbackTarget();
  // Reports 0 whether or not there is an adapter or a receiver; the client's callback has no say
  // in the result.
  if (!target) return 0;
  automation::Bstr a(Wide(first)), b(Wide(second));
  target->OnNotify(cookie, a.get(), b.get());
  return 0;
}

}  // extern "C"

// ---- names and texts ----------------------------------------------------------------------

HRESULT CJixMscomPal::GetObjVariableName(int32_t cookie, BSTR *name) {
  if (!LoadBml()) return E_FAIL;
  if (!name) return E_POINTER;
  // Frees what the caller's variable held, so it must come in as null or as a valid BSTR, never
  // uninitialised.
  SysFreeString(*name);
  *name = nullptr;
  return InTransaction(cookie, [&](CJixWrapperInfo &) {
    const char *variable = Bml().GetObjVariableName(cookie);
    if (!variable) return E_FAIL;
    // The name is copied before the transaction ends, as the pointer belongs to the layer.
    const std::u16string wide = Wide(variable);
    *name = SysAllocStringLen(wide.data(), UINT(wide.size()));
    return S_OK;
  });
}

HRESULT CJixMscomPal::GetObjClassName(int32_t cookie, BSTR *name) {
  if (!name) return E_POINTER;
  SysFreeString(*name);
  *name = nullptr;
  WrapperRef record = FindWrapper(cookie);
  if (!record) return InvalidCookie(E_INVALIDARG);
  // Held during the copy, so that the name is read under the record's lock.
  std::lock_guard<std::mutex> hold(record->lock);
  return CopyBstr(record->class_name, name) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CJixMscomPal::GetProcNameFromCookie(int32_t cookie, BSTR *name) {
  // Here the old content is overwritten without being freed, unlike in GetObjClassName, so a
  // string already in the variable remains the caller's to release.
  if (!name) return E_POINTER;
  *name = nullptr;
  WrapperRef record = FindWrapper(cookie);
  if (!record) return InvalidCookie(E_INVALIDARG);
  std::lock_guard<std::mutex> hold(record->lock);
  return CopyBstr(record->process_name, name) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CJixMscomPal::GetLastError(int32_t cookie, BSTR *text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  // A cookie of zero or less, or one without a record, falls back to the adapter's own error,
  // where a failed RegisterWrapper leaves its text.
  WrapperRef record = cookie > 0 ? FindWrapper(cookie) : nullptr;
  const std::u16string chosen = record ? record->ErrorText() : ErrorText();
  // No error text leaves null in the variable and still returns S_OK, so the client has to test
  // the string and not the result.
  if (!chosen.empty()) *text = SysAllocStringLen(chosen.data(), UINT(chosen.size()));
  return S_OK;
}

HRESULT CJixMscomPal::CreateProxyWrapper(int32_t cookie) {
  if (!LoadBml()) return E_FAIL;
  // The cookie comes from the caller and the layer is not asked to register anything. Only a
  // tracking record with empty names is added, which is enough for FindWrapper to accept the
  // cookie.
  return AddWrapper(cookie, u"", u"") ? S_OK : E_FAIL;
}

HRESULT CJixMscomPal::DestroyProxyWrapper(int32_t cookie) {
  if (!LoadBml()) return E_FAIL;
  if (!FindWrapper(cookie)) return InvalidCookie(E_INVALIDARG);
  // Removes the tracking record only; unlike ReleaseWrapper, it does not release the wrapper in
  // the layer.
  RemoveWrapper(cookie);
  return S_OK;
}

}  // namespace jix::mscompal
