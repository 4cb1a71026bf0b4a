// Proxies of Java classes and objects.
#include "jb_proxy.hpp"

#include <cstdio>
#include <cstring>
#include <memory>

#include "jb_except.hpp"
#include "jb_jni.hpp"
#include "jb_jniutil.hpp"
#include "jb_jvm.hpp"
#include "jb_log.hpp"
#include "jb_refl.hpp"

namespace {

// A text of the reflection helper, given back on every path.
struct OwnedText {
  // Null means there is nothing to give back.
  char *text = nullptr;
  OwnedText() = default;
  explicit OwnedText(char *t) : text(t) {}
  // Two owners of one text would free it twice, hence no copying.
  OwnedText(const OwnedText &) = delete;
  OwnedText &operator=(const OwnedText &) = delete;
  ~OwnedText() {
    if (text) cJBJNI::freeMemory(text);
  }
};

// Copies text into a buffer of size bytes, cut and zero-terminated.
void copyBounded(char *buffer, size_t size, const char *text) {
  // Lets callers pass no buffer for a text they don't want, and keeps size - 1 from wrapping at
  // zero. With size 4, "count" is stored as "cou" and the terminator.
  if (!buffer || size == 0) return;
  size_t n = std::strlen(text);
  if (n >= size) n = size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

// The creation functions ask this first, so without a machine they return null before any JNI
// work.
bool haveJVM() {
  cJBJVMManager *m = cJBJVMManager::instance();
  return m && m->hasJVM();
}

}  // namespace

// ---- cJBProxy -------------------------------------------------------------------

cJBProxy::~cJBProxy() {
  // An exception leaving a destructor would end the process, so it is caught here.
  try {
    cJBJNI::deleteGlobalReference(nullptr, &m_classID, m_hasName ? m_className.c_str() : "");
  } catch (const cJBExcept &) {
    // no environment any more (the bridge was shut down): logged, nothing to give back
    m_classID = nullptr;
  }
}

void cJBProxy::setClassID(const char *className) {
  char hint[512];
  std::snprintf(hint, sizeof hint, "classID reference to %s obj=%p", className ? className : "<null>",
                static_cast<void *>(this));
  // The lookup comes before any member is changed: if it throws, the proxy keeps its former class
  // and name.
  jclass cls = cJBJNI::FindClass(nullptr, className, cJBJNI::GLOBAL_REF, hint);
  m_classID = cls;
  m_className = className ? className : "";
  m_hasName = className != nullptr;
}

int cJBProxy::doesClassHaveField(const char *name) {
  return cJBReflUtil::doesClassHaveField(nullptr, m_classID, name);
}

int cJBProxy::doesClassHaveMethod(const char *name) {
  return cJBReflUtil::doesClassHaveMethod(nullptr, m_classID, name, true);
}

// The helper's text goes out without an OwnedText; nothing here frees it, so that is left to the
// caller.
char *cJBProxy::getMethodSignature(const char *name, const char *argSig) {
  return cJBReflUtil::getMethodSignature(nullptr, m_classID, name, argSig);
}

// Finds the field's name first, then asks for the type under the matched name. No name match
// returns 0 and touches neither buffer; a name without a type returns 0 but still fills
// nameBuffer; 1 means both were found.
int cJBProxy::queryField(const char *name, const char *fieldType, char *typeBuffer, size_t typeSize,
                         char *nameBuffer, size_t nameSize) {
  OwnedText matched(cJBReflUtil::getFieldNameUniqueMatch(nullptr, m_classID, name));
  if (!matched.text) return 0;
  OwnedText type(cJBReflUtil::getFieldType(nullptr, m_classID, matched.text, fieldType));
  int result = 0;
  if (type.text) {
    copyBounded(typeBuffer, typeSize, type.text);
    result = 1;
  }
  copyBounded(nameBuffer, nameSize, matched.text);
  return result;
}

// The result is the method's kind, which callers read as 2 for static and 1 for instance. A null
// matchedName, not the 0, tells them that the name is unknown. Any text stored there is the
// caller's to free, whatever the kind.
int cJBProxy::resolveMethod(const char *name, const char *argSig, char **matchedName) {
  *matchedName = cJBReflUtil::getMethodNameUniqueMatch(nullptr, m_classID, name);
  if (!*matchedName) return 0;
  return cJBReflUtil::doesClassHaveMethodAndSig(nullptr, m_classID, name, argSig);
}

// CallMethod takes a result slot even for a void method, so a scratch value is passed and dropped.
// Its -1 for an unknown name is dropped too, so callers here are not told.
void cJBProxy::callVoidMethod(const char *name) {
  jvalue scratch{};
  CallMethod(name, "()V", 0, nullptr, &scratch);
}

// ---- cJBProxyClass ----------------------------------------------------------------

void cJBProxyClass::SetProperty(const char *name, const char *signature, jvalue value) {
  // There is no object behind this proxy, so the field is handled as static without asking for its
  // kind first.
  cJBJNIUtil::setStaticField(nullptr, m_classID, name, signature, value);
}

void cJBProxyClass::GetProperty(const char *name, const char *signature, jvalue *result) {
  cJBJNIUtil::getStaticField(nullptr, m_classID, name, signature, result);
}

// Returns 0 after a call and -1 when no method name matches; a matching name that can't be called
// statically with this signature throws.
int cJBProxyClass::CallMethod(const char *name, const char *signature, int /*argumentCount*/,
                              const jvalue *arguments, jvalue *result) {
  char *raw = nullptr;
  int kind = resolveMethod(name, signature, &raw);
  // Takes the text over before the kind is tested, so that the throws below free it as well.
  OwnedText matched(raw);
  if (!matched.text) return -1;
  if (kind == 2) {
    cJBJNIUtil::callStaticMethod(nullptr, m_classID, matched.text, signature, arguments, result);
    return 0;
  }
  // An instance method needs an object to run on, and this proxy holds only a class.
  if (kind == 1) throw cJBExceptJNIFailure("Attempt to call dynamic member of a static object");
  throw cJBExceptJNIFailure("%s() bad method Type=%d", "cJBProxyClass::CallMethod", kind);
}

// ---- cJBProxyObject ---------------------------------------------------------------

cJBProxyObject::~cJBProxyObject() {
  // This body runs before the base destructor, so the object's reference goes before the class's.
  // Catching here lets the class's release still take place.
  try {
    cJBJNI::deleteGlobalReference(nullptr, &m_objectID, "objectID");
  } catch (const cJBExcept &) {
    m_objectID = nullptr;
  }
}

void cJBProxyObject::SetProperty(const char *name, const char *signature, jvalue value) {
  // JNI has separate calls for static and instance fields, so the kind is settled first: 2 goes to
  // the class, 1 to the object. The signature takes part in the lookup, so a value of the wrong
  // type is meant to end in the throw, not in a write.
  int kind = cJBReflUtil::doesClassHaveFieldWithType(nullptr, m_classID, name, signature);
  if (kind == 2) {
    cJBJNIUtil::setStaticField(nullptr, m_classID, name, signature, value);
  } else if (kind == 1) {
    cJBJNIUtil::setField(nullptr, m_classID, m_objectID, name, signature, value);
  } else {
    throw cJBExceptJNIFailure("cJBProxyObject::SetProperty() bad method Type=%d", kind);
  }
}

void cJBProxyObject::GetProperty(const char *name, const char *signature, jvalue *result) {
  // Same choice by kind as in SetProperty; on the throw *result has not been written.
  int kind = cJBReflUtil::doesClassHaveFieldWithType(nullptr, m_classID, name, signature);
  if (kind == 2) {
    cJBJNIUtil::getStaticField(nullptr, m_classID, name, signature, result);
  } else if (kind == 1) {
    cJBJNIUtil::getField(nullptr, m_classID, m_objectID, name, signature, result);
  } else {
    throw cJBExceptJNIFailure("cJBProxyObject::GetProperty() bad method Type=%d", kind);
  }
}

int cJBProxyObject::CallMethod(const char *name, const char *signature, int /*argumentCount*/,
                               const jvalue *arguments, jvalue *result) {
  // Without an object even static methods are refused, before any lookup is made.
  if (!m_objectID) return -1;
  char *raw = nullptr;
  int kind = resolveMethod(name, signature, &raw);
  OwnedText matched(raw);
  if (!matched.text) return -1;
  // A static method reached through an object runs on the class; m_objectID plays no part.
  if (kind == 2) {
    cJBJNIUtil::callStaticMethod(nullptr, m_classID, matched.text, signature, arguments, result);
    return 0;
  }
  if (kind == 1) {
    cJBJNIUtil::callMethod(nullptr, m_classID, m_objectID, matched.text, signature, arguments, result);
    return 0;
  }
  throw cJBExceptJNIFailure("%s() bad method Type=%d", "cJBProxyObject::CallMethod", kind);
}

// ---- creation ---------------------------------------------------------------------

cJBProxyClass *createJavaStatic(const char *className) {
  if (!haveJVM()) return nullptr;
  // Held by unique_ptr until the end, so a throw from setClassID deletes the half-made proxy.
  // After release the caller owns it.
  auto proxy = std::make_unique<cJBProxyClass>();
  proxy->setClassID(className);
  return proxy.release();
}

cJBProxyObject *createJavaObject(const char *className, const char *ctorSig, int argumentCount,
                                 const jvalue *arguments) {
  if (!haveJVM()) return nullptr;
  auto proxy = std::make_unique<cJBProxyObject>();
  // The class must be set first: both the constructor lookup and the creation use classID().
  proxy->setClassID(className);
  // JNI names every constructor "<init>" and gives it a void return, so one taking a single int
  // has ctorSig "(I)V".
  jmethodID ctor = cJBJNI::GetMethodID(nullptr, proxy->classID(), "<init>", ctorSig);
  jobject object = cJBJNIUtil::CreateJavaObject(nullptr, proxy->classID(), ctor, argumentCount, arguments);
  // When no object was made the caller still gets a proxy, not null; CallMethod's test of
  // m_objectID covers that case.
  if (object) proxy->setObjectID(object);
  return proxy.release();
}

// The class comes from className, not from the object, and the two are not compared here. Members
// are looked up in that class, so it must be one the object belongs to.
cJBProxyObject *importJavaObject(const char *className, jobject object) {
  if (!haveJVM()) return nullptr;
  auto proxy = std::make_unique<cJBProxyObject>();
  proxy->setClassID(className);
  proxy->setObjectID(object);
  return proxy.release();
}
