// The bridge's exception family.
#include "jb_except.hpp"

#include <cstdio>
#include <cstring>

#include "jb_jni.hpp"
#include "jb_log.hpp"

namespace {

// Texts come from the JNI layer's allocator, so that a host's allocation
// callbacks serve them as well.
char *allocateText(size_t bytes) { return cJBJNI::allocateMemory(static_cast<int>(bytes)); }

void releaseText(char *text) { cJBJNI::freeMemory(text); }

char *duplicate(const char *text) {
  if (text == nullptr) return nullptr;
  const size_t length = std::strlen(text);
  char *copy = allocateText(length + 1);
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

const char *orNull(const char *text) { return text != nullptr ? text : "<null>"; }

}  // namespace

cJBExcept::cJBExcept() = default;

cJBExcept::cJBExcept(const char *format, ...) {
  va_list args;
  va_start(args, format);
  init(format, args);
  va_end(args);
}

cJBExcept::cJBExcept(const cJBExcept &other) : m_message(duplicate(other.m_message)) {}

cJBExcept &cJBExcept::operator=(const cJBExcept &other) {
  if (this != &other) assignText(other.m_message);
  return *this;
}

cJBExcept::~cJBExcept() { freeText(); }

const char *cJBExcept::getExceptionType() const { return "cJBExcept"; }

void cJBExcept::printException() const {
  logSevere("EXCEPTION %s : %s\n", orNull(getExceptionType()), orNull(m_message));
}

void cJBExcept::init(const char *format, va_list args) {
  char text[MAX_TEXT + 1];
  if (format == nullptr)
    text[0] = '\0';
  else
    std::vsnprintf(text, sizeof text, format, args);  // cut, never past the buffer
  assignText(text);
  printException();
}

void cJBExcept::assignText(const char *text) {
  char *copy = duplicate(text);
  freeText();
  m_message = copy;
}

void cJBExcept::freeText() {
  if (m_message != nullptr) releaseText(m_message);
  m_message = nullptr;
}

// Each derived kind: its cJBExcept part is made empty first, so that the text
// is formatted and logged while the object already is of the derived kind.
#define JB_EXCEPT_KIND(kind) \
  kind::kind(const char *format, ...) { \
    va_list args; \
    va_start(args, format); \
    init(format, args); \
    va_end(args); \
  } \
  kind::kind(const kind &other) : cJBExcept(other) {} \
  kind &kind::operator=(const kind &other) { \
    cJBExcept::operator=(other); \
    return *this; \
  } \
  kind::~kind() = default; \
  const char *kind::getExceptionType() const { return #kind; }

JB_EXCEPT_KIND(cJBExceptJNIFailure)
JB_EXCEPT_KIND(cJBExceptJBFatal)
JB_EXCEPT_KIND(cJBExceptJavaException)

#undef JB_EXCEPT_KIND
