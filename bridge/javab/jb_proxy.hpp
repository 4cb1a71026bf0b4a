// Proxies: the native handles through which the language reaches one Java
// class (static access) or one Java object. Both keep global references, so a
// proxy stays valid across calls until it is destroyed. Failures of the layers
// below pass through as bridge exceptions; the exported interface turns them
// into results.
#pragma once

#include <jni.h>

#include <cstddef>
#include <string>

class cJBProxy {
 public:
  virtual ~cJBProxy();
  virtual void SetProperty(const char *name, const char *signature, jvalue value) = 0;
  virtual void GetProperty(const char *name, const char *signature, jvalue *result) = 0;
  // Status 0 when the method ran, -1 when no method matched (or there is no
  // object). argumentCount is not used: the signature decides.
  virtual int CallMethod(const char *name, const char *signature, int argumentCount, const jvalue *arguments,
                         jvalue *result) = 0;

  // Finds the class as a global reference and keeps a copy of the name.
  void setClassID(const char *className);
  int doesClassHaveField(const char *name);
  int doesClassHaveMethod(const char *name);
  // A new text from cJBJNI::allocateMemory, or null.
  char *getMethodSignature(const char *name, const char *argSig);
  // 1 when the matched field has a Java type (copied into typeBuffer), else 0;
  // the matched name goes to nameBuffer whenever there is one. Either buffer
  // may be null; each copy is cut to its buffer's size (zero-terminated).
  int queryField(const char *name, const char *fieldType, char *typeBuffer, size_t typeSize, char *nameBuffer,
                 size_t nameSize);
  // 1 instance method, 2 static method, other values none, 0 no name match;
  // *matchedName receives a new text (or null) that the caller frees.
  int resolveMethod(const char *name, const char *argSig, char **matchedName);
  void callVoidMethod(const char *name);

  jclass classID() const { return m_classID; }
  const char *className() const { return m_hasName ? m_className.c_str() : nullptr; }

  cJBProxy(const cJBProxy &) = delete;
  cJBProxy &operator=(const cJBProxy &) = delete;

 protected:
  cJBProxy() = default;

  jclass m_classID = nullptr;
  std::string m_className;
  bool m_hasName = false;
};

class cJBProxyClass : public cJBProxy {
 public:
  cJBProxyClass() = default;
  void SetProperty(const char *name, const char *signature, jvalue value) override;
  void GetProperty(const char *name, const char *signature, jvalue *result) override;
  int CallMethod(const char *name, const char *signature, int argumentCount, const jvalue *arguments,
                 jvalue *result) override;
};

class cJBProxyObject : public cJBProxy {
 public:
  cJBProxyObject() = default;
  ~cJBProxyObject() override;
  void SetProperty(const char *name, const char *signature, jvalue value) override;
  void GetProperty(const char *name, const char *signature, jvalue *result) override;
  int CallMethod(const char *name, const char *signature, int argumentCount, const jvalue *arguments,
                 jvalue *result) override;
  // Takes the (global) reference over; the proxy deletes it.
  void setObjectID(jobject object) { m_objectID = object; }
  jobject objectID() const { return m_objectID; }

 private:
  jobject m_objectID = nullptr;
};

// Each needs a virtual machine in the process's JVM manager; without one the
// result is null. A proxy made before an exception is destroyed again.
cJBProxyClass *createJavaStatic(const char *className);
cJBProxyObject *createJavaObject(const char *className, const char *ctorSig, int argumentCount,
                                 const jvalue *arguments);
// The reference is stored as given: the caller hands over a global reference.
cJBProxyObject *importJavaObject(const char *className, jobject object);
