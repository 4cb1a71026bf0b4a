// The exceptions thrown inside the Java bridge. Each owns its formatted text
// (from cJBJNI::allocateMemory, so a host's allocator serves it too) and writes
// "EXCEPTION <kind> : <text>" to the bridge log when it is made. Throw by value,
// catch by reference.
#pragma once

#include <cstdarg>

class _jthrowable;  // jni.h's throwable class; the interface needs no more

class cJBExcept {
 public:
  // The text keeps at most this many characters; longer text is cut.
  static constexpr int MAX_TEXT = 1023;

  cJBExcept();  // no text
  explicit cJBExcept(const char *format, ...) __attribute__((format(printf, 2, 3)));
  cJBExcept(const cJBExcept &other);
  cJBExcept &operator=(const cJBExcept &other);
  virtual ~cJBExcept();

  // The text, owned by the exception; null for one made empty.
  const char *getErrorMessage() const { return m_message; }
  // The class name: "cJBExcept" here, the derived class's own name below.
  virtual const char *getExceptionType() const;
  // Writes "EXCEPTION <kind> : <text>\n" at level SEVERE ("<null>" for a
  // missing part).
  void printException() const;

 protected:
  // Formats the text (cut at MAX_TEXT), keeps a copy and logs it.
  void init(const char *format, va_list args);

 private:
  void assignText(const char *text);
  void freeText();

  char *m_message = nullptr;
};

// The derived kinds take a printf-style format as well (the compiler's format
// check cannot be attached to constructors of classes with a virtual base).

// A JNI call failed or gave nothing where something was required.
class cJBExceptJNIFailure : public virtual cJBExcept {
 public:
  explicit cJBExceptJNIFailure(const char *format, ...);
  cJBExceptJNIFailure(const cJBExceptJNIFailure &other);
  cJBExceptJNIFailure &operator=(const cJBExceptJNIFailure &other);
  ~cJBExceptJNIFailure() override;

 protected:
  const char *getExceptionType() const override;
};

// The bridge itself cannot go on (configuration, start of the virtual machine,
// set-up of its helpers).
class cJBExceptJBFatal : public virtual cJBExcept {
 public:
  explicit cJBExceptJBFatal(const char *format, ...);
  cJBExceptJBFatal(const cJBExceptJBFatal &other);
  cJBExceptJBFatal &operator=(const cJBExceptJBFatal &other);
  ~cJBExceptJBFatal() override;

 protected:
  const char *getExceptionType() const override;
};

// A Java exception was pending after a JNI call.
class cJBExceptJavaException : public virtual cJBExcept {
 public:
  explicit cJBExceptJavaException(const char *format, ...);
  cJBExceptJavaException(const cJBExceptJavaException &other);
  cJBExceptJavaException &operator=(const cJBExceptJavaException &other);
  ~cJBExceptJavaException() override;

 protected:
  const char *getExceptionType() const override;
};

// Told by the checked JNI layer of each Java exception before it is raised;
// the bridge session implements it.
class cJBExceptionHandler {
 public:
  // The pending throwable, as a local reference.
  virtual void handleJavaException(_jthrowable *throwable) = 0;

 protected:
  cJBExceptionHandler() = default;
  virtual ~cJBExceptionHandler() = default;
};
