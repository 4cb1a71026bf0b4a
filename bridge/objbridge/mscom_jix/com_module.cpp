// jix_objbridge_mscom: COM objects as objects of the language. The core loads
// this library on the first class name that begins with JIXCOMIDISPATCH$ or
// JIXCOMACTIVEX$ and calls JIX_Load; every COM operation goes through the
// exports of the COM host library jixmscomax. The module keeps no interface
// pointer, only the wrapper handle in each object's COM_HCOMOBJ field, which
// is given back exactly once.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "automation.hpp"
#include "com_bridge.hpp"
#include "keyword_names.hpp"
#include "jix_modframe.hpp"

namespace jix::mscom {
namespace {

constexpr const char *kDispatchPrefix = "JIXCOMIDISPATCH$";
constexpr const char *kActiveXPrefix = "JIXCOMACTIVEX$";
// Holds an identity with its terminator: up to 1000 characters of a ProgID, or 998 of a CLSID,
// whose two braces are added.
constexpr size_t kIdentityBuffer = 1001;
constexpr size_t kErrorTextLen = 2048;
// Limits the source and the description separately, each including its terminator; the message
// joined from them is limited by kErrorTextLen.
constexpr size_t kErrorInfoLen = 1024;

// Declared ahead because the two tables below take the addresses of these callbacks.
JIX_STRUCT_DEF *JIX_ComBridgeDefineClass(JIX_IDENT *name, JIX_OBJ_BRIDGE *bridge);
int JIX_ComBridgeResolveMethod(JIX_VPTR self, const char *method, char *full_name, int is_function);
JIX_VPTR JIX_ComObjInit(int argc, JIX_VPTR *argv, char *argk);
void JIX_ComIDispatchCleanup(int argc, JIX_VPTR *argv, char *argk);
void JIX_ComObjGetProperty(int argc, JIX_VPTR *argv, char *argk);
void JIX_ComObjSetProperty(int argc, JIX_VPTR *argv, char *argk);
JIX_VPTR JIX_ComObjCallFunction(int argc, JIX_VPTR *argv, char *argk);
void JIX_ComObjCallProcedure(int argc, JIX_VPTR *argv, char *argk);
void JIX_ActiveXCleanup(int argc, JIX_VPTR *argv, char *argk);
void *JIX_ActiveXCreateControl(int widget, void *parent, const char *identity, int kind, JIX_HVID *object_id);
void JIX_ActiveXDestroyControl(JIX_HVID object_id, int delete_flag);

// The initialiser goes by position, so the entries must follow the member order of JIX_OBJ_BRIDGE.
// The last three, for importing an interface and for making and destroying a control, are filled
// only in the ActiveX table.
JIX_OBJ_BRIDGE g_dispatch_bridge = {
    nullptr,
    "Microsoft COM",
    JIX_ComBridgeDefineClass,
    JIX_ComBridgeResolveMethod,
    nullptr,
    JIX_ComObjInit,
    JIX_ComIDispatchCleanup,
    JIX_ComObjGetProperty,
    JIX_ComObjSetProperty,
    JIX_ComObjCallFunction,
    JIX_ComObjCallProcedure,
    nullptr,
    nullptr,
    nullptr,
};
// The ActiveX prefix: its objects named in OBJ_NEW are plain COM objects;
// those of ACTIVEX widgets hold a control host, which the COM host library
// cannot make on this platform.
JIX_OBJ_BRIDGE g_activex_bridge = {
    nullptr,
    "Microsoft ActiveX",
    JIX_ComBridgeDefineClass,
    JIX_ComBridgeResolveMethod,
    nullptr,
    JIX_ComObjInit,
    JIX_ActiveXCleanup,
    JIX_ComObjGetProperty,
    JIX_ComObjSetProperty,
    JIX_ComObjCallFunction,
    JIX_ComObjCallProcedure,
    JIX_ComImportIDispatch,
    JIX_ActiveXCreateControl,
    JIX_ActiveXDestroyControl,
};
// JIX_ComObjInit passes this array with a literal count of 2; the two have to change together.
JIX_OBJ_BRIDGE *const g_bridges[2] = {&g_dispatch_bridge, &g_activex_bridge};

[[noreturn]] void Fail(int code) {
  JIX_Message(code, MSG_LONGJMP);
  __builtin_unreachable();
}

// Raises a core message with the HRESULT attached as a Windows system code,
// whose text is the automation layer's description of the result.
[[noreturn]] void FailHr(int code, HRESULT hr, const char *text, int number = 0) {
  // The message is first built into state without being printed, so that the description of hr can
  // be written into it. Clearing the no-print mark then lets the completed message be thrown as a
  // normal one.
  JIX_ERRSTATE state{};
  JIX_MessageSyscode2(code, JIX_MSG_SYSCODE_WIN, int(hr), MSG_RET | MSG_ATTR_NOPRINT, &state, text, number);
  JIX_AutoDescribeHResult(hr, state.sys_msg, sizeof state.sys_msg);
  state.action &= ~uint32_t(MSG_ATTR_NOPRINT);
  JIX_MessageThrowErrstate(MSG_LONGJMP, &state);
  __builtin_unreachable();
}

}  // namespace

// ---- the class-name grammar -------------------------------------------------------

// The COM identity encoded in a class name: kind 1 CLSID (with braces), 2
// ProgID; 0 when the name has none or the identity is too long.
int JIX_ComParseClassName(const char *name, char *identity) {
  identity[0] = '\0';
  // Walks from one '$' to the next until a CLSID$ or PROGID$ part follows.
  // JIXCOMIDISPATCH$PROGID$MY_APP matches at the first '$' and gives kind 2 with the identity
  // MY.APP.
  for (const char *p = name ? std::strchr(name, '$') : nullptr; p; p = std::strchr(p, '$')) {
    const char *rest = p + 1;
    if (std::strncmp(rest, "CLSID$", 6) == 0) {
      const char *text = rest + 6;
      size_t n = std::strlen(text);
      // The 3 covers two braces and the terminator. On every return of 0 the identity is still the
      // empty text set at the start.
      if (n == 0 || n > kIdentityBuffer - 3) return 0;
      identity[0] = '{';
      // Class names carry '_' where a CLSID has '-'. The text shifts by one place to leave room
      // for the opening brace, which CLSIDFromString expects.
      for (size_t i = 0; i < n; ++i) identity[i + 1] = text[i] == '_' ? '-' : text[i];
      identity[n + 1] = '}';
      identity[n + 2] = '\0';
      return 1;
    }
    if (std::strncmp(rest, "PROGID$", 7) == 0) {
      const char *text = rest + 7;
      size_t n = std::strlen(text);
      if (n == 0 || n > kIdentityBuffer - 1) return 0;
      for (size_t i = 0; i < n; ++i) identity[i] = text[i] == '_' ? '.' : text[i];
      identity[n] = '\0';
      return 2;
    }
    // Another '$' part: stepped over with the character after it.
    p = *rest ? rest + 1 : rest;
  }
  return 0;
}

// A CLSID text for a class name: without its braces, '_' for '-'.
bool JIX_ComEncodeClsid(const char *clsid, char *out) {
  if (!clsid) return false;
  const char *p = clsid[0] == '{' ? clsid + 1 : clsid;
  // Takes the text up to the closing brace, or all of it when there is none, so a CLSID is
  // accepted with or without braces.
  size_t n = std::strcspn(p, "}");
  if (n == 0 || n > kIdentityBuffer - 3) return false;
  for (size_t i = 0; i < n; ++i) out[i] = p[i] == '-' ? '_' : p[i];
  out[n] = '\0';
  return true;
}

// A ProgID for a class name: '_' for '.'.
bool JIX_ComEncodeProgid(const char *progid, char *out) {
  // A null ProgID counts as an empty one, and both are refused. The output buffer must hold
  // kIdentityBuffer characters.
  size_t n = progid ? std::strlen(progid) : 0;
  if (n == 0 || n > kIdentityBuffer - 1) return false;
  for (size_t i = 0; i < n; ++i) out[i] = progid[i] == '.' ? '_' : progid[i];
  out[n] = '\0';
  return true;
}

// ---- instance fields ------------------------------------------------------------------

Instance InstanceOf(JIX_VPTR instance_var) {
  JIX_STRUCT_DEF *sdef = instance_var->value.s.sdef;
  UCHAR *data = instance_var->value.s.arr->data;
  // The offset is not used. The lookup makes a structure without the COM fields raise an error
  // here, before any field address is formed.
  JIX_StructTagInfoByName(sdef, "JIXCOMIDISPATCH_TOP", MSG_LONGJMP, nullptr);
  Instance in;
  // The pointers lead into the object's own data, so writing through them changes the object, and
  // they are valid only while it lives. hv stays null here; SelfInstance fills it in.
  in.id = reinterpret_cast<JIX_STRING *>(data + JIX_StructTagInfoByName(sdef, "COM_ID", MSG_LONGJMP, nullptr));
  in.id_type =
      reinterpret_cast<JIX_INT *>(data + JIX_StructTagInfoByName(sdef, "COM_ID_TYPE", MSG_LONGJMP, nullptr));
  in.handle =
      reinterpret_cast<JIX_LONG64 *>(data + JIX_StructTagInfoByName(sdef, "COM_HCOMOBJ", MSG_LONGJMP, nullptr));
  return in;
}

namespace {

Instance SelfInstance(JIX_VPTR self) {
  // Goes from the object reference to its heap variable. JIX_ObjValidate raises an error for a
  // reference that names no valid object, so callers need no check of their own.
  JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, self);
  JIX_HEAPVAR *hv = JIX_ObjValidate(id, MSG_LONGJMP);
  Instance in = InstanceOf(&hv->var);
  in.hv = hv;
  return in;
}

void ReleaseInstance(const Instance &in) {
  // A handle of 0 means that nothing is held: creation failed, or the wrapper was already given
  // back. That makes a second release harmless.
  if (*in.handle == 0) return;
  // HandleOf reads through the field, so the handle is taken before the field is zeroed. Zeroing
  // comes before the destruction, so that code reached from there finds no handle to release
  // again.
  JIX_COM_HANDLE h = HandleOf(in);
  *in.handle = 0;
  JIX_COMDestroyIDispObject(h);
}

// The CLSID of an identity text (kind 1 CLSID, 2 ProgID); "Invalid ID" with
// the HRESULT when it does not convert.
CLSID ClsidOf(const char *identity, int kind) {
  std::u16string wide = automation::Utf16FromUtf8(identity);
  CLSID clsid{};
  // A ProgID is looked up in the class registration, while a CLSID is only parsed from its text.
  HRESULT hr = kind == 2 ? CLSIDFromProgID(wide.c_str(), &clsid) : CLSIDFromString(wide.c_str(), &clsid);
  if (FAILED(hr)) FailHr(JIX_M_GENERIC, hr, "Invalid ID");
  return clsid;
}

JIX_COM_HANDLE JIX_ComCreateObject(const char *identity, int kind) {
  CLSID clsid = ClsidOf(identity, kind);
  return JIX_COMCreateIDispObject(&clsid);
}

// The text of the failed member's COM error, for a message's %s.
char g_error_text[kErrorTextLen];

void Append(const char *text) {
  // Adds at the current end and cuts what does not fit. The room left is at least the terminator,
  // because the buffer always holds a terminated text.
  size_t used = std::strlen(g_error_text);
  std::snprintf(g_error_text + used, sizeof g_error_text - used, "%s", text);
}

}  // namespace

const char *JIX_ComErrorText(JIX_COM_HANDLE handle, const char *member) {
  char source[kErrorInfoLen] = "", description[kErrorInfoLen] = "";
  // Both texts start out empty, so a handle without a stored error leads to the branch that says
  // no information is available.
  JIX_COMGetErrorInfo(handle, source, sizeof source, description, sizeof description);
  std::memset(g_error_text, 0, sizeof g_error_text);
  std::snprintf(g_error_text, sizeof g_error_text, "%s", member ? member : "");
  if (!source[0] && !description[0]) {
    Append("\nUnable to get COM error information or there is no COM error information available");
    return g_error_text;
  }
  Append("\nCOM Error: ");
  if (source[0]) {
    Append("Source: ");
    Append(source);
  }
  if (!description[0]) return g_error_text;
  // The padding puts the description under the source, in line with the end of "COM Error: ".
  if (source[0]) Append("\n           ");
  Append("Description: ");
  Append(description);
  size_t n = std::strlen(g_error_text);
  // Drops one closing full stop of the description, so that the text fits inside a longer message.
  // A message that ends with the source keeps its own.
  if (n > 0 && g_error_text[n - 1] == '.') g_error_text[n - 1] = '\0';
  return g_error_text;
}

namespace {

// ---- method calls -------------------------------------------------------------------

// The required and optional argument counts of a member: from the type
// information when it describes the name (true), else the given count as
// required (the types then come from the values); none when the question
// fails.
bool ArgumentCounts(JIX_COM_HANDLE handle, const char *name, int kind, int given, int32_t *required,
                    int32_t *optional) {
  // S_FALSE means that the type information has no description of this kind. With 2 values given,
  // the counts then become 2 and 0, so the callers' count checks pass. Both S_FALSE and a failure
  // make the function return false.
  HRESULT hr = JIX_COMGetArgumentCount(handle, name, kind, required, optional);
  if (hr == S_FALSE) {
    *required = given;
    *optional = 0;
  } else if (FAILED(hr)) {
    *required = *optional = 0;
  }
  return hr == S_OK;
}

// Calls method name of the object with the language arguments argv (self
// first); the result goes into result when it is not null. False when the
// call could not be prepared.
bool JIX_ComInvokeMethod(JIX_COM_HANDLE handle, const char *name, int argc, JIX_VPTR *argv, char *argk,
                         JIX_VPTR result) {
  struct SkipKw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR skip;
  };
  static const JIX_KW_ITEM table[] = {{"SKIP", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SkipKw, skip)},
                                      {nullptr, 0, 0, 0, nullptr, nullptr}};
  // Receives the positional arguments, self included. The extra element keeps data() + 1 valid in
  // any case.
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1);
  jixmod::Keywords<SkipKw> kw;
  int n = kw.process(argc, argv, argk, table, 1, plain.data());
  const int given = n - 1;
  JIX_VPTR *args = plain.data() + 1;
  std::vector<JIX_LONG> skip;
  if (kw.skip) {
    // The indices are copied into a vector of their own, because the converted variable may be a
    // temporary that is deleted at once. When SKIP already has the right type the conversion may
    // return the caller's variable, which must not be deleted.
    JIX_VPTR converted = JIX_VarTypeConvert(kw.skip, JIX_TYP_LONG);
    JIX_MEMINT count = 0;
    char *data = nullptr;
    JIX_VarGetData(converted, &count, &data, 0);
    skip.assign(reinterpret_cast<JIX_LONG *>(data), reinterpret_cast<JIX_LONG *>(data) + count);
    if (converted != kw.skip) JIX_Deltmp(converted);
  }
  int32_t required = 0, optional = 0;
  const bool described = ArgumentCounts(handle, name, INVOKE_FUNC, given, &required, &optional);
  HRESULT hr;
  const int entries = required + optional;
  // The extra word keeps the vector from being empty when the member takes no arguments.
  std::vector<uint32_t> words(static_cast<size_t>(entries) + 1, 0);
  if (entries > 0) {
    // With 2 required and 1 optional parameters, 2 or 3 values are accepted.
    if (given < required || given > entries) Fail(JIX_M_WRGNUMARGS);
    int32_t filled = 0;
    if (FAILED(JIX_COMGetJIXParmFlags(handle, name, INVOKE_FUNC, words.data(), entries, &filled))) return false;
    JIX_ComMarkSupplied(given, words.data(), required, optional, int(skip.size()), skip.data());
    // i runs over the parameters and k over the given values. A parameter without the supplied
    // mark uses up no value: if entries 0 and 2 are marked, the second value belongs to entry 2.
    for (int i = 0, k = 0; i < entries && k < given; ++i) {
      uint32_t &w = words[static_cast<size_t>(i)];
      if (!(w & kMarkSupplied)) continue;
      VARTYPE own = JIX_ComVarTypeOfType(args[k]->type);
      // Without a description the value's own type becomes the declared type. The low half is
      // kept, because it holds the supplied mark.
      if (!described) {
        w = (w & 0xFFFF) | uint32_t(own) << 16;
      } else if ((w & (0x1Du << 16)) == (0x1Du << 16) && !(w & kDeclByRef)) {
        w = (w & ~(0x1Du << 16)) | uint32_t(own) << 16;
      }
      ++k;
    }
  }
  DISPPARAMS params{nullptr, nullptr, 0, 0};
  int32_t arg_error = 0;
  const int built =
      JIX_ComBuildArguments(handle, given, args, &params, words.data(), entries, name, INVOKE_FUNC, &arg_error);
  // The call memory is freed before any error is raised, since FailHr does not return.
  if (built != 1) {
    JIX_ComCallMemFree();
    // Slots count from the last argument, messages from the first: with 3 values given, slot 2 is
    // reported as argument 1 and slot 0 as argument 3.
    if (built == kArgumentMismatch)
      FailHr(JIX_M_OBJ_BRIDGE_CNTCALLARGERR, DISP_E_TYPEMISMATCH, name, int(given - arg_error));
    return false;
  }
  automation::Variant value;
  // Clears the texts of an earlier failure, so that JIX_ComErrorText speaks of this call alone.
  JIX_COMClearErrorInfo(handle);
  hr = JIX_COMCallMethod(handle, name, value.get(), &params, &arg_error);
  // Runs before hr is examined, so it also happens for a failed call; the branches below leave by
  // raising an error.
  JIX_ComCopyBack(given, args, &params, words.data(), entries);
  if (FAILED(hr)) {
    if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND)
      FailHr(JIX_M_OBJ_BRIDGE_CNTCALLARGERR, hr, name, int(given - arg_error));
    FailHr(JIX_M_OBJ_BRIDGE_CNTCALLMETHOD, hr, JIX_ComErrorText(handle, name));
  }
  // A procedure call passes no result variable, and whatever the method returned is then dropped.
  if (result) JIX_ComValueFromVariant(value.get(), result, 0);
  return true;
}

// The method name: the text after "::" of the routine now running.
std::string CurrentMethod() {
  const JIX_SYSFUN_DEF2 *r = JIX_InterpCurrentSysrtn();
  if (!r) Fail(JIX_M_OBJ_BRIDGE_DISPATCHERR);
  // For a routine named JIXCOMIDISPATCH::CLOSE the method is CLOSE. Without "::" the name is
  // empty, and Dispatch passes it on as null.
  const char *sep = r->name ? std::strstr(r->name, "::") : nullptr;
  return sep ? sep + 2 : std::string();
}

JIX_VPTR Dispatch(int argc, JIX_VPTR *argv, char *argk, bool is_function) {
  Instance in = SelfInstance(argv[0]);
  JIX_COM_HANDLE handle = HandleOf(in);
  std::string name = CurrentMethod();
  const char *method = name.empty() ? nullptr : name.c_str();
  // A procedure needs no result, so a method that returns nothing is accepted here, while the
  // function path below rejects it.
  if (!is_function) {
    if (!JIX_ComInvokeMethod(handle, method, argc, argv, argk, nullptr)) Fail(JIX_M_OBJ_BRIDGE_DISPATCHERR);
    return nullptr;
  }
  // The result lands in a variable of the module's own, then moves into a
  // temporary.
  JIX_VARIABLE local{};
  try {
    if (!JIX_ComInvokeMethod(handle, method, argc, argv, argk, &local)) Fail(JIX_M_OBJ_BRIDGE_DISPATCHERR);
    // A variable still undefined means that the method gave no value, although it was called as a
    // function.
    if (local.type == JIX_TYP_UNDEF) Fail(JIX_M_OBJ_BRIDGE_PROCCALLASFUNC);
  } catch (...) {
    // The conversion may already have given the local variable a text or a reference. Resetting it
    // to a scalar releases that before the error travels on.
    JIX_StoreScalarZero(&local, JIX_TYP_BYTE);
    throw;
  }
  JIX_VPTR result = JIX_Gettmp();
  JIX_VarCopy_strip(&local, result, 1);
  return result;
}

// ---- properties ------------------------------------------------------------------------

void RaisePropertyFailure(JIX_COM_HANDLE handle, const char *name, HRESULT hr, int k, int32_t arg_error) {
  // Never returns, as both paths end in FailHr. These two results can name the argument at fault:
  // slot 0 of k values is reported as parameter k. For other results the message carries the COM
  // error text.
  if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND)
    FailHr(JIX_M_OBJ_BRIDGE_BADPROPPARAM, hr, name, int(k - arg_error));
  FailHr(JIX_M_OBJ_BRIDGE_CNTCALLPROPERTY, hr, JIX_ComErrorText(handle, name));
}

}  // namespace

// Reads one property into var, with n index values. The steps are those of a method call: count,
// describe, build, call, copy back, convert. An error is raised at whichever step fails with a
// result to report.
void JIX_ComGetPropertyValue(JIX_COM_HANDLE handle, const char *name, JIX_VPTR var, int n, JIX_VPTR *index) {
  int32_t required = 0, optional = 0;
  const bool described = ArgumentCounts(handle, name, INVOKE_PROPERTYGET, n, &required, &optional);
  HRESULT hr;
  const int entries = required + optional;
  std::vector<uint32_t> words(static_cast<size_t>(entries) + 1, 0);
  DISPPARAMS params{nullptr, nullptr, 0, 0};
  // When no parameters are expected, the index values stay out of the call, and copying back is
  // told of none.
  const int given = entries > 0 ? n : 0;
  if (entries > 0) {
    if (n < required || n > entries) Fail(JIX_M_WRGNUMARGS);
    int32_t filled = 0;
    // A name the type information cannot describe has no DISPID: reported
    // as a failed access rather than ending silently.
    hr = JIX_COMGetJIXParmFlags(handle, name, INVOKE_PROPERTYGET, words.data(), entries, &filled);
    if (FAILED(hr)) FailHr(JIX_M_OBJ_BRIDGE_CNTCALLPROPERTY, hr, JIX_ComErrorText(handle, name));
    // Index values fill the parameters in order; nothing can be skipped in a property access.
    JIX_ComMarkSupplied(n, words.data(), required, optional, 0, nullptr);
    if (!described)
      for (int i = 0; i < n && i < entries; ++i)
        words[static_cast<size_t>(i)] = (words[static_cast<size_t>(i)] & 0xFFFF) |
                                        uint32_t(JIX_ComVarTypeOfType(index[i]->type)) << 16;
    int32_t arg_error = 0;
    const int built = JIX_ComBuildArguments(handle, n, index, &params, words.data(), entries, name,
                                            INVOKE_PROPERTYGET, &arg_error);
    if (built != 1) {
      // This path does not reach the copy-back step, so the call memory is given back here.
      JIX_ComCallMemFree();
      if (built == kArgumentMismatch) RaisePropertyFailure(handle, name, DISP_E_TYPEMISMATCH, n, arg_error);
      return;
    }
  }
  automation::Variant value;
  JIX_COMClearErrorInfo(handle);
  int32_t arg_error = 0;
  hr = JIX_COMGetProperty(handle, name, value.get(), &params, &arg_error);
  JIX_ComCopyBack(given, index, &params, words.data(), entries);
  // Raised only after copying back, because the failure does not return.
  if (FAILED(hr)) RaisePropertyFailure(handle, name, hr, n, arg_error);
  JIX_ComValueFromVariant(value.get(), var, 0);
}

// args holds the index values followed by the new value, so k is at least 1 and the new value is
// args[k - 1]. Setting a property with one index has k = 2.
void JIX_ComSetPropertyValue(JIX_COM_HANDLE handle, const char *name, int k, JIX_VPTR *args) {
  std::vector<uint32_t> words(static_cast<size_t>(k) + 1, 0);
  int32_t filled = 0;
  HRESULT hr = JIX_COMGetJIXParmFlags(handle, name, INVOKE_PROPERTYPUT, words.data(), k, &filled);
  // An unknown property name is reported, not passed over in silence.
  if (FAILED(hr)) FailHr(JIX_M_OBJ_BRIDGE_CNTCALLPROPERTY, hr, JIX_ComErrorText(handle, name));
  // With no description each word takes its type from the value. Otherwise the words come from the
  // type information, and any beyond those it filled stay 0.
  if (hr == S_FALSE)
    for (int i = 0; i < k; ++i) words[static_cast<size_t>(i)] = uint32_t(JIX_ComVarTypeOfType(args[i]->type)) << 16;
  // A property put has no omitted arguments, so all k entries are marked before the arguments are
  // built.
  for (int i = 0; i < k; ++i) words[static_cast<size_t>(i)] |= kMarkSupplied;
  DISPPARAMS params{nullptr, nullptr, 0, 0};
  int32_t arg_error = 0;
  // The reversed argument order puts the new value in slot 0, which is where
  // CJIXIDispatch::SetProperty looks for it.
  const int built =
      JIX_ComBuildArguments(handle, k, args, &params, words.data(), k, name, INVOKE_PROPERTYPUT, &arg_error);
  if (built != 1) {
    JIX_ComCallMemFree();
    if (built == kArgumentMismatch) RaisePropertyFailure(handle, name, DISP_E_TYPEMISMATCH, k, arg_error);
    return;
  }
  JIX_COMClearErrorInfo(handle);
  hr = JIX_COMSetProperty(handle, name, &params, &arg_error);
  JIX_ComCopyBack(k, args, &params, words.data(), k);
  if (FAILED(hr)) RaisePropertyFailure(handle, name, hr, k, arg_error);
}

namespace {

// ---- the bridge's callbacks -----------------------------------------------------------

JIX_STRUCT_DEF *JIX_ComBridgeDefineClass(JIX_IDENT *name, JIX_OBJ_BRIDGE *bridge) {
  // The class gets no fields of its own, only those inherited from the base. The second, zeroed
  // entry ends the list.
  JIX_STRUCT_TAG_DEF tags[2] = {};
  tags[0].name = const_cast<char *>(bridge == &g_dispatch_bridge ? "JIXCOMIDISPATCH" : "JIXCOMACTIVEX");
  tags[0].flags = JIX_STRUCT_TAG_F_INHERITS;
  return JIX_MakeStructInternal(name->name, 0, tags, MSG_LONGJMP);
}

int JIX_ComBridgeResolveMethod(JIX_VPTR self, const char *method, char *, int) {
  // self is the instance structure here, not an object reference, so InstanceOf is used directly.
  Instance in = InstanceOf(self);
  JIX_COM_HANDLE handle = HandleOf(in);
  if (!handle) return 0;
  // The null output asks only whether the name resolves. An unknown name raises an error, while an
  // object without a handle simply answers 0.
  HRESULT hr = JIX_COMQueryMethod(handle, method, nullptr);
  if (FAILED(hr)) FailHr(JIX_M_OBJ_BRIDGE_NOSUCHMETHOD, hr, method);
  return 1;
}

JIX_VPTR JIX_ComObjInit(int, JIX_VPTR *argv, char *) {
  Instance in = SelfInstance(argv[0]);
  // The identity is not an argument: it is read back from the name of the object's class, which
  // may begin with either bridge's prefix.
  const char *class_name = JIX_ObjBridgeClassName(&in.hv->var, g_bridges, 2);
  char identity[kIdentityBuffer];
  int kind = JIX_ComParseClassName(class_name, identity);
  if (kind == 0) Fail(JIX_M_OBJ_BRIDGE_INVALIDOBJECT);
  *in.id_type = JIX_INT(kind);
  JIX_StrStore(in.id, identity);
  // The type and identity are stored before the object is made. If making it raises an error, the
  // handle field is not written, and cleanup finds nothing to release.
  JIX_COM_HANDLE handle = JIX_ComCreateObject(identity, kind);
  *in.handle = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(handle));
  if (!handle) Fail(JIX_M_OBJ_BRIDGE_INVALIDOBJECT);
  return JIX_GettmpInt(1);
}

void JIX_ComIDispatchCleanup(int, JIX_VPTR *argv, char *) { ReleaseInstance(SelfInstance(argv[0])); }

// Receives the heap variable itself, so there is no reference to validate. Zeroing the handle in
// ReleaseInstance keeps a later cleanup from releasing it again.
void JIX_ComObjSessionReset(JIX_HEAPVAR *hv) { ReleaseInstance(InstanceOf(&hv->var)); }

struct PropertyCall {
  std::vector<std::string> names;  // of the keywords, in call order
  int keywords = 0;
  int positional = 0;
};

PropertyCall CountEntries(int argc, const char *argk) {
  PropertyCall call;
  // An empty name stands for a positional argument. The object itself is one of them, so
  // positional is 1 for a call without index values.
  for (std::string &name : objbridge::keyword_names(argc, argk)) {
    if (name.empty()) {
      ++call.positional;
    } else {
      ++call.keywords;
      call.names.push_back(std::move(name));
    }
  }
  return call;
}

// A keyword table made from the names as written in the call, each into its
// own slot of values.
std::vector<JIX_KW_ITEM> KeywordTable(const PropertyCall &call, int kind, std::vector<JIX_VPTR> &values) {
  // Sized before the addresses of its elements are taken. The table points into both values and
  // call.names, so neither may grow or go away while the table is in use.
  values.assign(call.names.size(), nullptr);
  std::vector<JIX_KW_ITEM> table;
  for (size_t i = 0; i < call.names.size(); ++i)
    table.push_back({call.names[i].c_str(), 0, 1, kind | JIX_KW_ZERO, nullptr, &values[i]});
  table.push_back({nullptr, 0, 0, 0, nullptr, nullptr});
  return table;
}

void JIX_ComObjGetProperty(int argc, JIX_VPTR *argv, char *argk) {
  Instance in = SelfInstance(argv[0]);
  PropertyCall call = CountEntries(argc, argk);
  if (call.keywords == 0) Fail(JIX_M_OBJ_BRIDGE_KEYWORD);
  // More than one positional argument means that index values are present beside the object. With
  // several properties in the same call it would be unclear which one they index, so that is
  // refused; several properties without an index are fine.
  if (call.positional > 1 && call.keywords > 1) Fail(JIX_M_OBJ_BRIDGE_PROPPARAMS);
  std::vector<JIX_VPTR> values;
  std::vector<JIX_KW_ITEM> table = KeywordTable(call, JIX_KW_OUT, values);
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1);
  jixmod::AddrKeywords kept;
  // n counts the object too, so the index values are the n - 1 entries from plain[1] on, and they
  // are the same for each property.
  int n = kept.process(argc, argv, argk, table.data(), 1, plain.data());
  for (size_t i = 0; i < values.size(); ++i)
    JIX_ComGetPropertyValue(HandleOf(in), call.names[i].c_str(), values[i], n - 1, plain.data() + 1);
}

void JIX_ComObjSetProperty(int argc, JIX_VPTR *argv, char *argk) {
  Instance in = SelfInstance(argv[0]);
  PropertyCall call = CountEntries(argc, argk);
  if (call.keywords == 0) Fail(JIX_M_OBJ_BRIDGE_KEYWORD);
  std::vector<JIX_VPTR> values;
  std::vector<JIX_KW_ITEM> table = KeywordTable(call, JIX_KW_VIN, values);
  // One element more than for reading, because the new value is put behind the positional
  // arguments.
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 2);
  jixmod::AddrKeywords kept;
  int n = kept.process(argc, argv, argk, table.data(), 1, plain.data());
  for (size_t i = 0; i < values.size(); ++i) {
    // Replaces the value of the previous property while the index values stay. With one index, n
    // is 2 and plain holds the object, the index and the value; the 2 entries after the object are
    // passed on.
    plain[static_cast<size_t>(n)] = values[i];
    JIX_ComSetPropertyValue(HandleOf(in), call.names[i].c_str(), n, plain.data() + 1);
  }
}

JIX_VPTR JIX_ComObjCallFunction(int argc, JIX_VPTR *argv, char *argk) { return Dispatch(argc, argv, argk, true); }
void JIX_ComObjCallProcedure(int argc, JIX_VPTR *argv, char *argk) { Dispatch(argc, argv, argk, false); }

// The bridge's base structure and class: made once, pointed at the bridge.
JIX_STRUCT_DEF *DefineBase(const char *name, JIX_STRUCT_TAG_DEF *tags, JIX_OBJ_BRIDGE *bridge) {
  // A definition that exists already is reused, and the class is inserted only if the structure
  // has none.
  JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr(name);
  if (!sdef) sdef = JIX_MakeStructInternal(name, 0x30, tags, MSG_LONGJMP);
  JIX_IDENT *id = JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr);
  if (!sdef->object) JIX_ObjInsertDef(id, 0, nullptr, 1, MSG_LONGJMP);
  // Done whether or not the class is new, so that it is tied to the bridge's callbacks in both
  // cases.
  JIX_ObjBridgeDefineClass(id, bridge);
  return sdef;
}

void *TypeOf(int type) { return reinterpret_cast<void *>(static_cast<intptr_t>(type)); }

}  // namespace


// ---- ActiveX objects of widgets -----------------------------------------------------------

namespace {

// A new object of the bridge class of that name, its heap variable holding
// the zeroed instance structure; null when the class cannot be defined.
JIX_HEAPVAR *NewBridgeObject(const char *class_name, JIX_OBJ_BRIDGE *bridge, int flags) {
  JIX_IDENT *id = JIX_IdentHash(class_name, 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
  JIX_STRUCT_DEF *sdef = JIX_ObjBridgeDefineClass(id, bridge);
  if (!sdef) return nullptr;
  JIX_VPTR tmp = nullptr;
  JIX_MakeTempStructVector(sdef, 1, &tmp, 1);
  JIX_HEAPVAR *hv = nullptr;
  // JIX_HeapVarNew reports a failure by raising it, so the temporary has to be deleted on that
  // path as well as on the normal one.
  try {
    hv = JIX_HeapVarNew(JIX_TYP_OBJREF, tmp, flags, MSG_LONGJMP);
  } catch (...) {
    JIX_Deltmp(tmp);
    throw;
  }
  JIX_Deltmp(tmp);
  return hv;
}

void JIX_ActiveXCleanup(int, JIX_VPTR *argv, char *) {
  // The 0 asks for the control alone to be given back; the object's variable is left to the code
  // that runs the cleanup.
  JIX_ActiveXDestroyControl(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[0]), 0);
}

void JIX_ActiveXDestroyControl(JIX_HVID object_id, int delete_flag) {
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(object_id);
  // The object may be gone already, so an unknown identifier is not an error.
  if (!hv) return;
  Instance in = InstanceOf(&hv->var);
  if (*in.handle == 0) return;
  // As in ReleaseInstance, the handle is taken and the field zeroed before the control goes. The
  // variable is deleted last, because in points into its data.
  JIX_COM_HANDLE handle = HandleOf(in);
  *in.handle = 0;
  JIX_COMDestroyAxControl(handle);
  if (delete_flag) JIX_HeapVarDelete(object_id, nullptr, 0);
}

void *JIX_ActiveXCreateControl(int widget, void *parent, const char *identity, int kind, JIX_HVID *object_id) {
  char encoded[kIdentityBuffer];
  // Kind 1 is a CLSID, and any other value is taken as a ProgID. An identity that is empty or too
  // long ends here, before any object is made.
  if (!(kind == 1 ? JIX_ComEncodeClsid(identity, encoded) : JIX_ComEncodeProgid(identity, encoded))) return nullptr;
  // The 32 extra characters hold the prefix: the longer one, JIXCOMACTIVEX$PROGID$, has 21.
  char name[kIdentityBuffer + 32];
  std::snprintf(name, sizeof name, kind == 1 ? "JIXCOMACTIVEX$CLSID$%s" : "JIXCOMACTIVEX$PROGID$%s", encoded);
  JIX_HEAPVAR *hv = NewBridgeObject(name, &g_activex_bridge, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO);
  if (!hv) return nullptr;
  const JIX_HVID id = hv->hvid;
  // An object that gets no control is not kept: nothing would ever find
  // and release it.
  struct Unless {
    JIX_HVID id;
    bool keep = false;
    ~Unless() {
      if (!keep) JIX_HeapVarDelete(id, nullptr, 0);
    }
  } drop{id};
  // From here on each return without a control, and each error raised, deletes the object through
  // drop.
  Instance in = InstanceOf(&hv->var);
  *in.id_type = JIX_INT(kind);
  // The object keeps the identity in the form it was passed, not the encoded form used in the
  // class name.
  JIX_StrStore(in.id, identity);
  auto *idwidget = reinterpret_cast<JIX_LONG *>(
      hv->var.value.s.arr->data + JIX_StructTagInfoByName(hv->var.value.s.sdef, "IDWIDGET", MSG_LONGJMP, nullptr));
  *idwidget = widget;
  // Comes before the test of parent, so an invalid identity raises an error even when there is no
  // parent window.
  CLSID clsid = ClsidOf(identity, kind == 1 ? 1 : 2);
  if (!parent) return nullptr;
  void *window = nullptr;
  JIX_COM_HANDLE handle = JIX_COMCreateAxControl(&clsid, parent, widget, &window);
  *in.handle = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(handle));
  if (!handle) return nullptr;
  // Set only once a control exists. The identifier is handed out on this path alone, so a null
  // return leaves *object_id untouched.
  drop.keep = true;
  *object_id = id;
  return window;
}

}  // namespace

// ---- imported interfaces ------------------------------------------------------------------

JIX_VPTR JIX_ComImportIDispatch(void *iface) {
  if (!iface) return nullptr;
  // A CLSID text has 38 characters with its braces and dashes; the last place is for the
  // terminator.
  char guid[39] = {};
  // An interface whose CLSID cannot be found cannot be given a class name, so no object is made
  // for it.
  if (!JIX_COMCopyCLSIDFromIDispatch(iface, guid)) return nullptr;
  char encoded[kIdentityBuffer];
  if (!JIX_ComEncodeClsid(guid, encoded)) return nullptr;
  char name[kIdentityBuffer + 32];
  std::snprintf(name, sizeof name, "JIXCOMIDISPATCH$CLSID$%s", encoded);
  // The class comes from the plain COM bridge, although only the ActiveX table lists this
  // function: an imported interface has no control host to destroy.
  JIX_HEAPVAR *hv = NewBridgeObject(name, &g_dispatch_bridge, JIX_HEAPVAR_NEW_STEAL);
  if (!hv) return nullptr;
  Instance in = InstanceOf(&hv->var);
  *in.id_type = 1;
  JIX_StrStore(in.id, guid);
  *in.handle = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(JIX_COMCreateIDispObjectFromIDispatch(iface)));
  // The caller gets a temporary reference; the new object then holds the wrapper handle that its
  // cleanup gives back.
  return JIX_GettmpObjRef(hv->hvid);
}

}  // namespace jix::mscom

using namespace jix::mscom;

extern "C" __attribute__((visibility("default"))) int JIX_Load(void) {
  // Five fields and a zeroed entry that ends the list. InstanceOf finds the fields by these names
  // and reads them through typed pointers, so names and types must stay in step with Instance.
  JIX_STRUCT_TAG_DEF dispatch_tags[6] = {};
  const char *names[5] = {"JIXCOMIDISPATCH_TOP", "COM_ID", "COM_ID_TYPE", "COM_HCOMOBJ", "JIXCOMIDISPATCH_BOTTOM"};
  const int types[5] = {JIX_TYP_LONG64, JIX_TYP_STRING, JIX_TYP_INT, JIX_TYP_LONG64, JIX_TYP_LONG64};
  for (int i = 0; i < 5; ++i) {
    dispatch_tags[i].name = const_cast<char *>(names[i]);
    dispatch_tags[i].type = TypeOf(types[i]);
  }
  // The prefix is registered first, then the base class is tied to the same bridge.
  JIX_ObjBridgeRegister(kDispatchPrefix, &g_dispatch_bridge, MSG_EXIT);
  JIX_STRUCT_DEF *dispatch = DefineBase("JIXCOMIDISPATCH", dispatch_tags, &g_dispatch_bridge);
  JIX_ObjSetSessionResetFunc(dispatch, JIX_ComObjSessionReset);

  // The ActiveX base inherits the fields of JIXCOMIDISPATCH, which therefore has to be defined
  // before it. That is also why InstanceOf works on objects of both kinds.
  JIX_STRUCT_TAG_DEF activex_tags[5] = {};
  activex_tags[0].name = const_cast<char *>("JIXCOMIDISPATCH");
  activex_tags[0].flags = JIX_STRUCT_TAG_F_INHERITS;
  activex_tags[1].name = const_cast<char *>("JIXCOMACTIVEX_TOP");
  activex_tags[1].type = TypeOf(JIX_TYP_LONG64);
  activex_tags[2].name = const_cast<char *>("IDWIDGET");
  // JIX_ActiveXCreateControl writes this field through a JIX_LONG pointer, so the type must stay
  // the same.
  activex_tags[2].type = TypeOf(JIX_TYP_LONG);
  activex_tags[3].name = const_cast<char *>("JIXCOMACTIVEX_BOTTOM");
  activex_tags[3].type = TypeOf(JIX_TYP_LONG64);
  JIX_ObjBridgeRegister(kActiveXPrefix, &g_activex_bridge, MSG_EXIT);
  DefineBase("JIXCOMACTIVEX", activex_tags, &g_activex_bridge);
  // Control events come back as widget events.
  JIX_COMRegisterEventFunctions(
      JIX_ComEventDescribe, [](void *description, int32_t widget, DISPID id, const char *name, VARIANT *args,
                               int32_t count) { JIX_ComEventDeliver(description, widget, id, name, args, count); });
  return 1;
}
