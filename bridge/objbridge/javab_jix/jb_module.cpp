// jix_objbridge_java: Java objects and classes as objects of the language.
// The core loads this library on the first class name that begins with
// JIXJAVAOBJECT$ and calls JIX_Load; every Java operation goes through
// jvmlink's JIX_JB* interface. The only Java thing kept here is the proxy
// handle in each object's JB_HJAVAOBJ field, given back exactly once.
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "jb_exports.h"
#include "jb_marshal.hpp"
#include "jix_export.h"
#include "keyword_names.hpp"

namespace {

constexpr const char *kPrefix = "JIXJAVAOBJECT$";
constexpr const char *kStaticPrefix = "JIXJAVAOBJECT$STATIC$";
constexpr const char *kSessionRest = "JIXJAVABRIDGESESSION";
constexpr size_t kMaxRest = 1000;
constexpr size_t kClassNameLen = 128;
constexpr size_t kMessageLen = 512;

JIX_STRUCT_DEF *JIX_JavaBridgeDefineClass(JIX_IDENT *name, JIX_OBJ_BRIDGE *bridge);
int JIX_JavaBridgeResolveMethod(JIX_VPTR self, const char *method, char *fullName, int isFunction);
void JIX_JavaBridgeResetSession(int full);
JIX_VPTR JIX_JavaObjInit(int argc, JIX_VPTR *argv, char *argk);
void JIX_JavaObjCleanup(int argc, JIX_VPTR *argv, char *argk);
void JIX_JavaObjGetProperty(int argc, JIX_VPTR *argv, char *argk);
void JIX_JavaObjSetProperty(int argc, JIX_VPTR *argv, char *argk);
JIX_VPTR JIX_JavaObjCallFunction(int argc, JIX_VPTR *argv, char *argk);
void JIX_JavaObjCallProcedure(int argc, JIX_VPTR *argv, char *argk);

JIX_OBJ_BRIDGE g_bridge = {
    nullptr,
    "Java",
    JIX_JavaBridgeDefineClass,
    JIX_JavaBridgeResolveMethod,
    JIX_JavaBridgeResetSession,
    JIX_JavaObjInit,
    JIX_JavaObjCleanup,
    JIX_JavaObjGetProperty,
    JIX_JavaObjSetProperty,
    JIX_JavaObjCallFunction,
    JIX_JavaObjCallProcedure,
    nullptr,
    nullptr,
    nullptr,
};
JIX_OBJ_BRIDGE *const g_bridges[1] = {&g_bridge};

// ---- the floating-point guard ----------------------------------------------------

uint32_t g_fpe = 0;

void JIX_JavaFPESave() { g_fpe = JIX_ExceptCheckFPE(0, 0, 0, 0xFFFF); }
void JIX_JavaFPEClear() {
  g_fpe = 0;
  JIX_ExceptCheckFPE(0, 0, 1, 0xFFFF);
}
void JIX_JavaFPERestore() {
  if (g_fpe == 0) JIX_JavaFPEClear();
}

// Raises one of the module's texts as the core's generic message.
[[noreturn]] void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void failSized(size_t size, const char *format, ...) __attribute__((format(printf, 2, 3)));

[[noreturn]] void raiseText(const char *text) {
  JIX_JavaFPEClear();
  JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, text);
  __builtin_unreachable();
}

void fail(const char *format, ...) {
  char text[kMessageLen];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  raiseText(text);
}

void failSized(size_t size, const char *format, ...) {
  std::vector<char> text(size);
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text.data(), size, format, ap);
  va_end(ap);
  raiseText(text.data());
}

[[noreturn]] void failCore(int code) {
  JIX_JavaFPEClear();
  JIX_Message(code, MSG_LONGJMP);
  __builtin_unreachable();
}

// A text of jvmlink, given back on every way out.
struct BridgeText {
  char *text = nullptr;
  BridgeText() = default;
  explicit BridgeText(char *t) : text(t) {}
  BridgeText(const BridgeText &) = delete;
  BridgeText &operator=(const BridgeText &) = delete;
  ~BridgeText() { JIX_JBDeleteCharBuffer(text); }
};

// The Java values of one call, their references released on every way out.
struct JavaArgs {
  int n;
  JIX_VPTR *values;
  std::vector<jvalue> slots;
  JavaArgs(int count, JIX_VPTR *v) : n(count), values(v), slots(count > 0 ? count : 1) {}
  JavaArgs(const JavaArgs &) = delete;
  JavaArgs &operator=(const JavaArgs &) = delete;
  ~JavaArgs() { JIX_JavaArgsRelease(n, values, slots.data()); }
};

std::string javaForm(const char *signature) {
  std::vector<char> out(kJavaSigLen, '\0');
  JIX_JBJNISig_to_JavaSig(out.data(), static_cast<int>(out.size()), signature);
  return out.data();
}

// ---- starting and checking the bridge --------------------------------------------

void JIX_JavaBridgeOutput(const char *text) { JIX_Message(JIX_M_GENERIC, MSG_INFO, text); }

void JIX_JavaBridgeStart() {
  JIX_STRING *dir = JIX_SysvDirFunc();
  std::string directory = dir && dir->slen > 0 && dir->s ? std::string(dir->s, dir->slen) : std::string();
  int state = JIX_JBStartJavaBridge(directory.empty() ? nullptr : directory.c_str(), JIX_JavaBridgeOutput);
  JIX_JavaFPEClear();
  if (state != JIX_JB_STATE_RUNNING) fail("JIX-Java bridge failed to initialize : %s", JIX_JBgetLastSessionError());
}

void JIX_JavaBridgeCheck() {
  int state = JIX_JBIsBridgeRunning();
  if (state == JIX_JB_STATE_STOPPED) {
    JIX_JavaBridgeStart();
    state = JIX_JBIsBridgeRunning();
  }
  if (state == JIX_JB_STATE_NOT_RUNNING) fail("%s", "JIX-Java Bridge is not running");
}

// ---- the instance data ------------------------------------------------------------

struct Instance {
  JIX_HEAPVAR *hv;
  JIX_STRING *id;      // JAVAOBJ_ID
  JIX_LONG64 *handle;  // JB_HJAVAOBJ
};

Instance instanceOf(JIX_VPTR structVar) {
  JIX_STRUCT_DEF *sdef = structVar->value.s.sdef;
  UCHAR *data = structVar->value.s.arr->data;
  Instance in{nullptr, nullptr, nullptr};
  in.id = reinterpret_cast<JIX_STRING *>(data + JIX_StructTagInfoByName(sdef, "JAVAOBJ_ID", MSG_LONGJMP, nullptr));
  in.handle =
      reinterpret_cast<JIX_LONG64 *>(data + JIX_StructTagInfoByName(sdef, "JB_HJAVAOBJ", MSG_LONGJMP, nullptr));
  return in;
}

// self (argument 0) validated; its instance data.
Instance selfInstance(JIX_VPTR self) {
  JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, self);
  JIX_HEAPVAR *hv = JIX_ObjValidate(id, MSG_LONGJMP);
  Instance in = instanceOf(&hv->var);
  in.hv = hv;
  return in;
}

JIX_JB_HANDLE handleOf(const Instance &in) {
  return reinterpret_cast<JIX_JB_HANDLE>(static_cast<intptr_t>(*in.handle));
}

void destroyProxy(const Instance &in) {
  JIX_JavaFPESave();
  if (*in.handle != 0) {
    JIX_JB_HANDLE h = handleOf(in);
    *in.handle = 0;
    JIX_JBDestroyJavaObject(h);
  }
  JIX_JavaFPERestore();
}

// The method name: the text after "::" of the routine now running.
std::string currentMethod() {
  const JIX_SYSFUN_DEF2 *r = JIX_InterpCurrentSysrtn();
  if (!r || !r->name) failCore(JIX_M_OBJ_BRIDGE_DISPATCHERR);
  const char *sep = std::strstr(r->name, "::");
  if (!sep) failCore(JIX_M_OBJ_BRIDGE_DISPATCHERR);
  return sep + 2;
}

// ---- creation -----------------------------------------------------------------------

JIX_JB_HANDLE JIX_JavaObjCreate(bool isStatic, int n, JIX_VPTR *args) {
  if (n < 1 || (isStatic && n != 1)) fail("%s", "Wrong number of parameters");
  if (args[0]->type != JIX_TYP_STRING) fail("%s", "Second parameter must be the Java class name");
  char className[kClassNameLen];
  std::snprintf(className, sizeof className, "%s", args[0]->value.str.slen > 0 ? args[0]->value.str.s : "");
  JIX_VPTR *ctorArgs = args + 1;
  const int nCtor = n - 1;
  if (int bad = JIX_JavaArgsCheck(nCtor, ctorArgs)) fail("Illegal JIX value in parameter %d", bad + 2);
  int exists = JIX_JBDoesClassExist(className);
  if (exists == 0) fail("Class %s not found", className);
  if (exists == 2) fail("Class %s is not a public class", className);

  JIX_JB_HANDLE handle = nullptr;
  int status = 0;
  if (isStatic) {
    status = JIX_JBCreateJavaStatic(className, &handle);
  } else {
    std::vector<char> sig(kJavaSigLen, '\0');
    if (JIX_JavaArgsSig(nCtor, ctorArgs, sig.data(), sig.size()) != 0)
      fail("%s", "Error converting JIX arguments to Java signature");
    BridgeText ctor(JIX_JBQueryCtorsForSignature(className, sig.data()));
    if (!ctor.text)
      failSized(kJavaSigLen, "Constructor %s::%s(%s) not found", className, className, javaForm(sig.data()).c_str());
    JavaArgs values(nCtor, ctorArgs);
    if (JIX_JavaArgsToJValues(nCtor, ctorArgs, ctor.text, values.slots.data()) < 0)
      fail("%s", "Error converting JIX parameters to Java parameters");
    status = JIX_JBCreateJavaObject(className, ctor.text, nCtor, values.slots.data(), &handle);
    if (status == 0) JIX_JavaArgsCopyBack(nCtor, ctorArgs, ctor.text, values.slots.data());
  }
  if (status != 0) {
    if (handle) JIX_JBDestroyJavaObject(handle);
    fail("%s", status == -4 ? "Exception thrown" : "Error creating Java object");
  }
  return handle;
}

// ---- method calls ---------------------------------------------------------------------

void JIX_JavaObjCallMethod(JIX_JB_HANDLE handle, const std::string &name, int n, JIX_VPTR *args, JIX_VPTR result) {
  if (int bad = JIX_JavaArgsCheck(n, args)) fail("Illegal JIX value in parameter %d", bad);
  std::vector<char> sig(kJavaSigLen, '\0');
  if (JIX_JavaArgsSig(n, args, sig.data(), sig.size()) != 0)
    fail("%s", "Error converting JIX arguments to Java signature");
  char *returnType = nullptr;
  BridgeText method(JIX_JBQueryMethodForSignature(handle, name.c_str(), sig.data(), &returnType));
  const char *cls = JIX_JBGetClassFromProxyObj(handle);
  if (!method.text || !returnType)
    failSized(kJavaSigLen, "Method %s::%s(%s) not found", cls ? cls : "<null>", name.c_str(),
              javaForm(sig.data()).c_str());
  if (result && std::strcmp(returnType, "V") == 0)
    failSized(kJavaSigLen, "Method %s::%s(%s) is a void method.  Must be called as a procedure",
              cls ? cls : "<null>", name.c_str(), javaForm(sig.data()).c_str());
  jvalue value{};
  {
    JavaArgs values(n, args);
    if (JIX_JavaArgsToJValues(n, args, method.text, values.slots.data()) < 0)
      fail("%s", "Error converting JIX parameters to Java parameters");
    int status = JIX_JBCallMethod(handle, name.c_str(), method.text, n, values.slots.data(), &value);
    JIX_JavaArgsCopyBack(n, args, method.text, values.slots.data());
    if (status != 0) fail("%s", status == -4 ? "Exception thrown" : "Error calling Java method");
  }
  if (result && JIX_JavaJValueToVar(returnType, value, result) != 0) fail("%s", "Error converting return value");
  if (!result && (returnType[0] == 'L' || returnType[0] == '[') && value.l)
    JIX_JBDeleteGlobalJNIRef(value.l, "JIX_JValueToVptr");  // a dropped result
}

JIX_VPTR dispatch(int argc, JIX_VPTR *argv, bool isFunction) {
  JIX_JavaBridgeCheck();
  JIX_JavaFPESave();
  Instance in = selfInstance(argv[0]);
  std::string name = currentMethod();
  JIX_JB_HANDLE handle = handleOf(in);
  if (!handle) failCore(JIX_M_OBJ_BRIDGE_DISPATCHERR);
  JIX_VPTR result = isFunction ? JIX_Gettmp() : nullptr;
  try {
    JIX_JavaObjCallMethod(handle, name, argc - 1, argv + 1, result);
  } catch (...) {
    if (result) JIX_Deltmp(result);
    throw;
  }
  JIX_JavaFPERestore();
  return result;
}

// ---- fields ---------------------------------------------------------------------------

void JIX_JavaObjSetField(JIX_JB_HANDLE handle, const char *name, JIX_VPTR value) {
  const char *cls = JIX_JBGetClassFromProxyObj(handle);
  if (!JIX_JBDoesClassHaveField(handle, name))
    failSized(kJavaSigLen, "Class %s has no data member named %s", cls ? cls : "<null>", name);
  std::vector<char> sig(kJavaSigLen, '\0'), fieldType(JIX_JB_FIELD_TYPE_LEN, '\0'),
      fieldName(JIX_JB_FIELD_TYPE_LEN, '\0');
  if (JIX_JavaValueSig(value, sig.data(), sig.size(), true) != 0)
    fail("%s", "Error converting JIX arguments to Java signature");
  if (!JIX_JBQueryFieldForType(handle, name, sig.data(), fieldType.data(), fieldName.data()) || !fieldType[0] ||
      !fieldName[0])
    failSized(kJavaSigLen, "Property %s::%s of type %s not found", cls ? cls : "<null>", name,
              javaForm(sig.data()).c_str());
  JavaArgs slot(1, &value);
  const char *cursor = fieldType.data();
  if (JIX_JavaValueToJValue(value, &cursor, slot.slots.data()) != 0) fail("%s", "Error converting Java type");
  if (JIX_JBSetProperty(handle, fieldName.data(), fieldType.data(), slot.slots[0]) == -1)
    fail("%s", "Error setting Java property");
}

void JIX_JavaObjGetField(JIX_JB_HANDLE handle, const char *name, JIX_VPTR var) {
  const char *cls = JIX_JBGetClassFromProxyObj(handle);
  std::vector<char> fieldType(JIX_JB_FIELD_TYPE_LEN, '\0'), fieldName(JIX_JB_FIELD_NAME_LEN, '\0');
  if (!JIX_JBDoesClassHaveField(handle, name) ||
      JIX_JBQueryField(handle, name, fieldType.data(), fieldName.data()) == -1 || !fieldType[0])
    failSized(kJavaSigLen, "Class %s has no data member named %s", cls ? cls : "<null>", name);
  jvalue value{};
  if (JIX_JBGetProperty(handle, fieldName.data(), fieldType.data(), &value) == -1)
    fail("%s", "Error getting Java property");
  if (JIX_JavaJValueToVar(fieldType.data(), value, var) != 0) fail("%s", "Error converting return value");
}

// ---- the bridge's callbacks -----------------------------------------------------------

JIX_STRUCT_DEF *JIX_JavaBridgeDefineClass(JIX_IDENT *name, JIX_OBJ_BRIDGE *) {
  JIX_JavaFPEClear();
  JIX_STRUCT_TAG_DEF tags[2] = {};
  tags[0].name = const_cast<char *>("JIXJAVAOBJECT");
  tags[0].flags = JIX_STRUCT_TAG_F_INHERITS;
  return JIX_MakeStructInternal(name->name, 0, tags, MSG_LONGJMP);
}

int JIX_JavaBridgeResolveMethod(JIX_VPTR self, const char *method, char *, int) {
  JIX_JavaFPESave();
  Instance in = instanceOf(self);
  JIX_JB_HANDLE handle = handleOf(in);
  if (!handle) {
    JIX_JavaFPERestore();
    return 0;
  }
  if (JIX_JBQueryMethod(handle, method) == -1) {
    const char *cls = JIX_JBGetClassFromProxyObj(handle);
    failSized(kJavaSigLen, "Class %s has no method named %s", cls ? cls : "<null>", method);
  }
  JIX_JavaFPERestore();
  return 1;
}

void JIX_JavaBridgeResetSession(int full) {
  if (full) JIX_JBResetJavaBridge();
}

JIX_VPTR JIX_JavaObjInit(int argc, JIX_VPTR *argv, char *) {
  JIX_JavaBridgeCheck();
  JIX_JavaFPESave();
  Instance in = selfInstance(argv[0]);
  const char *className = JIX_ObjBridgeClassName(&in.hv->var, g_bridges, 1);
  if (!className || strncasecmp(className, kPrefix, std::strlen(kPrefix)) != 0)
    fail("%s", "Invalid JIXJavaObject$ format");
  const bool isStatic = strncasecmp(className, kStaticPrefix, std::strlen(kStaticPrefix)) == 0;
  const char *rest = className + std::strlen(isStatic ? kStaticPrefix : kPrefix);
  if (std::strlen(rest) > kMaxRest) fail("%s", "Invalid JIXJavaObject$ format");
  JIX_StrStore(in.id, rest);
  JIX_JB_HANDLE handle = nullptr;
  if (strncasecmp(rest, kSessionRest, std::strlen(kSessionRest)) == 0)
    handle = JIX_JBGetSessionObject();
  else
    handle = JIX_JavaObjCreate(isStatic, argc - 1, argv + 1);
  *in.handle = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(handle));
  JIX_JavaFPERestore();
  return JIX_GettmpInt(handle ? 1 : 0);
}

void JIX_JavaObjCleanup(int, JIX_VPTR *argv, char *) {
  Instance in = selfInstance(argv[0]);
  destroyProxy(in);
}

// Hands each keyword argument, under its property name, to field (the set
// or the get of the object's field), then restores the floating-point state.
template <class Field>
void eachProperty(int argc, JIX_VPTR *argv, const std::vector<std::string> &names, Field field) {
  Instance in = selfInstance(argv[0]);
  JIX_JB_HANDLE handle = handleOf(in);
  for (int i = 1; i < argc; ++i) {
    const std::string &name = names[static_cast<size_t>(i)];
    if (name.empty()) continue;
    if (!handle) failCore(JIX_M_OBJ_BRIDGE_DISPATCHERR);
    field(handle, name.c_str(), argv[i]);
  }
  JIX_JavaFPERestore();
}

void JIX_JavaObjSetProperty(int argc, JIX_VPTR *argv, char *argk) {
  JIX_JavaBridgeCheck();
  JIX_JavaFPESave();
  std::vector<std::string> names = jix::objbridge::keyword_names(argc, argk);
  for (int i = 1; i < argc; ++i)
    if (!names[static_cast<size_t>(i)].empty() && !JIX_JavaValueCheck(argv[i]))
      fail("Illegal JIX value in property %s", names[static_cast<size_t>(i)].c_str());
  eachProperty(argc, argv, names, JIX_JavaObjSetField);
}

void JIX_JavaObjGetProperty(int argc, JIX_VPTR *argv, char *argk) {
  JIX_JavaBridgeCheck();
  JIX_JavaFPESave();
  std::vector<std::string> names = jix::objbridge::keyword_names(argc, argk);
  int keywords = 0, positional = 0;
  for (const std::string &n : names) (n.empty() ? positional : keywords)++;
  if (keywords == 0) failCore(JIX_M_OBJ_BRIDGE_KEYWORD);
  if (positional > 1 && keywords > 1) failCore(JIX_M_OBJ_BRIDGE_PROPPARAMS);
  eachProperty(argc, argv, names, JIX_JavaObjGetField);
}

JIX_VPTR JIX_JavaObjCallFunction(int argc, JIX_VPTR *argv, char *) { return dispatch(argc, argv, true); }
void JIX_JavaObjCallProcedure(int argc, JIX_VPTR *argv, char *) { dispatch(argc, argv, false); }

void JIX_JavaObjSessionReset(JIX_HEAPVAR *hv) {
  Instance in = instanceOf(&hv->var);
  destroyProxy(in);
}

void JIX_JavaBridgeExit() { JIX_JBExitHandler(); }

}  // namespace

// ---- what the marshalling asks of the module ---------------------------------------------

JIX_JB_HANDLE JIX_JavaObjHandle(JIX_VPTR objref, bool *isJava) {
  *isJava = false;
  if (objref->type != JIX_TYP_OBJREF) return nullptr;
  JIX_HVID id = objref->value.hvid;
  if (id == 0) {
    *isJava = true;
    return nullptr;
  }
  JIX_HEAPVAR *hv = JIX_ObjValidate(id, MSG_LONGJMP);
  if (!JIX_ObjBridgeClassName(&hv->var, g_bridges, 1)) return nullptr;
  *isJava = true;
  return handleOf(instanceOf(&hv->var));
}

bool JIX_JavaObjImport(jobject ref, JIX_VPTR *result) {
  if (!ref) {
    JIX_VPTR t = JIX_Gettmp();
    t->type = JIX_TYP_OBJREF;
    t->value.hvid = 0;
    *result = t;
    return true;
  }
  char *cls = JIX_JBGetClassFromJavaObj(ref);
  if (!cls) return false;
  JIX_JB_HANDLE proxy = JIX_JBImportJavaObject(cls, ref);
  if (!proxy) {
    JIX_JBDeleteCharBuffer(cls);
    return false;
  }
  for (char *p = cls; *p; ++p)
    if (*p == '.' || *p == '/') *p = '_';
  char name[kMaxRest + 1];
  std::snprintf(name, sizeof name, "JIXJAVAOBJECT$%s", cls);
  JIX_JBDeleteCharBuffer(cls);
  JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
  JIX_STRUCT_DEF *sdef = nullptr;
  JIX_HEAPVAR *hv = nullptr;
  try {
    sdef = JIX_ObjBridgeDefineClass(id, &g_bridge);
    if (!sdef) {
      JIX_JBDestroyJavaObject(proxy);
      return false;
    }
    JIX_VPTR tmp = nullptr;
    JIX_MakeTempStructVector(sdef, 1, &tmp, 1);
    try {
      hv = JIX_HeapVarNew(JIX_TYP_OBJREF, tmp, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_COUNT0, MSG_LONGJMP);
    } catch (...) {
      JIX_Deltmp(tmp);
      throw;
    }
    JIX_Deltmp(tmp);
  } catch (...) {
    JIX_JBDestroyJavaObject(proxy);
    throw;
  }
  Instance in = instanceOf(&hv->var);
  JIX_StrStore(in.id, name);
  *in.handle = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(proxy));
  *result = JIX_GettmpObjRef(hv->hvid);
  return true;
}

extern "C" __attribute__((visibility("default"))) int JIX_Load(void) {
  JIX_ObjBridgeRegister(kPrefix, &g_bridge, MSG_EXIT);
  JIX_STRUCT_TAG_DEF tags[5] = {};
  const char *names[4] = {"JIX_JBJAVAOBJ_TOP", "JAVAOBJ_ID", "JB_HJAVAOBJ", "JIX_JBJAVAOBJ_BOTTOM"};
  const int types[4] = {JIX_TYP_LONG64, JIX_TYP_STRING, JIX_TYP_LONG64, JIX_TYP_LONG64};
  for (int i = 0; i < 4; ++i) {
    tags[i].name = const_cast<char *>(names[i]);
    tags[i].type = reinterpret_cast<void *>(static_cast<intptr_t>(types[i]));
  }
  JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr("JIXJAVAOBJECT");
  if (!sdef) sdef = JIX_MakeStructInternal("JIXJAVAOBJECT", 0x30, tags, MSG_LONGJMP);
  if (!sdef->object) {
    JIX_IDENT *id = JIX_IdentHash("JIXJAVAOBJECT", 0, 0, MSG_LONGJMP, nullptr);
    JIX_ObjInsertDef(id, 0, nullptr, 1, MSG_LONGJMP);
  }
  // points the class record at the descriptor when it has none
  JIX_ObjBridgeDefineClass(JIX_IdentHash("JIXJAVAOBJECT", 0, 0, MSG_LONGJMP, nullptr), &g_bridge);
  JIX_ObjSetSessionResetFunc(sdef, JIX_JavaObjSessionReset);
  JIX_ExitRegister(JIX_JavaBridgeExit);
  JIX_JavaBridgeStart();
  return 1;
}
