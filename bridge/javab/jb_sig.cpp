// Signature functions: one table per kind of fact (JNI letters, language type
// codes); every function reads from them.
#include "jb_sig.hpp"

#include <cstring>

#include "jb_jniutil.hpp"

namespace {

struct LetterInfo {
  char letter;
  const char *javaName;
  int jniTypeSize;  // primitive array element size
  int javaSize;     // size of a Java value slot
  int jixType;
  int languageSize;
};

// The JNI type letters; 'L' is resolved further by JNISigToJIXType.
constexpr LetterInfo kLetters[] = {
    {'Z', "boolean", 1, 1, JIX_TYP_INT, 2},  {'B', "byte", 1, 1, JIX_TYP_BYTE, 1},
    {'C', "char", 2, 2, JIX_TYP_BYTE, 1},    {'S', "short", 2, 2, JIX_TYP_INT, 2},
    {'I', "int", 4, 4, JIX_TYP_LONG, 4},     {'J', "long", 8, 8, JIX_TYP_LONG64, 8},
    {'F', "float", 4, 4, JIX_TYP_FLOAT, 4},  {'D', "double", 8, 8, JIX_TYP_DOUBLE, 8},
    {'L', nullptr, 0, 8, JIX_TYP_OBJREF, 4},
};
constexpr LetterInfo kOtherLetter = {0, nullptr, 0, 0, JIX_TYP_UNDEF, 8};

const LetterInfo &letterInfo(char c) {
  for (const auto &l : kLetters)
    if (l.letter == c) return l;
  return kOtherLetter;
}

struct TypeInfo {
  int code;
  int size;
  const char *name;
  char letter;
};

constexpr TypeInfo kTypes[] = {
    {JIX_TYP_BYTE, 1, "JIX_TYP_BYTE", 'B'},       {JIX_TYP_INT, 2, "JIX_TYP_INT", 'S'},
    {JIX_TYP_LONG, 4, "JIX_TYP_LONG", 'I'},       {JIX_TYP_FLOAT, 4, "JIX_TYP_FLOAT", 'F'},
    {JIX_TYP_DOUBLE, 8, "JIX_TYP_DOUBLE", 'D'},   {JIX_TYP_STRING, 8, "JIX_TYP_STRING", 'L'},
    {JIX_TYP_OBJREF, 8, "JIX_TYP_OBJREF", 'L'},   {JIX_TYP_UINT, 2, "JIX_TYP_UINT", 'S'},
    {JIX_TYP_ULONG, 4, "JIX_TYP_ULONG", 'I'},     {JIX_TYP_LONG64, 8, "JIX_TYP_LONG64", 'J'},
    {JIX_TYP_ULONG64, 8, "JIX_TYP_ULONG64", 'J'},
};
constexpr TypeInfo kOtherType = {JIX_TYP_UNDEF, 0, "unknown", ' '};

const TypeInfo &typeInfo(int code) {
  for (const auto &t : kTypes)
    if (t.code == code) return t;
  return kOtherType;
}

char firstLetter(const char *s) { return s ? s[0] : '\0'; }

// Length of the token at s (leading '[' included); 0 when malformed or empty.
size_t tokenLength(const char *s) {
  if (!s) return 0;
  size_t i = 0;
  while (s[i] == '[') ++i;
  if (s[i] == '\0') return 0;
  if (s[i] == 'L') {
    const char *semi = std::strchr(s + i, ';');
    if (!semi) return 0;
    return static_cast<size_t>(semi - s) + 1;
  }
  return i + 1;
}

// Appends text (n characters) within the capacity; false when it did not fit.
class BoundedText {
 public:
  BoundedText(char *out, int size) : m_out(out), m_cap(size > 0 ? static_cast<size_t>(size) : 0) {
    if (m_cap) m_out[0] = '\0';
  }
  bool append(const char *text, size_t n) {
    if (m_full || m_len + n + 1 > m_cap) {
      m_full = true;
      return false;
    }
    std::memcpy(m_out + m_len, text, n);
    m_len += n;
    m_out[m_len] = '\0';
    return true;
  }
  bool append(const char *text) { return append(text, std::strlen(text)); }
  bool full() const { return m_full; }
  char *at(size_t i) { return m_out + i; }
  size_t length() const { return m_len; }

 private:
  char *m_out;
  size_t m_cap;
  size_t m_len = 0;
  bool m_full = false;
};

}  // namespace

char queryJNISigForArrayType(const char **cursor, JIX_VARIABLE **value) {
  if (!cursor || !*cursor) return 0;
  const char *s = *cursor;
  if (std::strncmp(s, "Ljava/lang/Object", 17) == 0 && value && *value) return typeInfo((*value)->type).letter;
  if (s[0] == '[') {
    while (*s == '[') ++s;
    *cursor = s;
    return *s;
  }
  return 0;
}

int getNextJNIString(const char **cursor, char *output, int outputSize) {
  if (output && outputSize > 0) output[0] = '\0';
  if (!cursor || !*cursor) return 0;
  const char *s = *cursor;
  size_t n = tokenLength(s);
  if (n == 0) {
    *cursor = s + std::strlen(s);
    return 0;
  }
  size_t copied = 0;
  if (output && outputSize > 0) {
    copied = n < static_cast<size_t>(outputSize) ? n : static_cast<size_t>(outputSize) - 1;
    std::memcpy(output, s, copied);
    output[copied] = '\0';
  }
  *cursor = s + n;
  return static_cast<int>(copied);
}

int JNISigToNDims(const char *signature) {
  int n = 0;
  if (signature)
    while (signature[n] == '[') ++n;
  return n;
}

int JNISigToJavaSize(const char *signature) { return letterInfo(firstLetter(signature)).javaSize; }

void JNISigTypeSize(const char *signature, int *languageSize, int *javaSize) {
  const LetterInfo &l = letterInfo(firstLetter(signature));
  if (languageSize) *languageSize = l.languageSize;
  if (javaSize) *javaSize = l.javaSize;
}

int JIXTypeSize(int typeCode) { return typeInfo(typeCode).size; }

int JNISigToJIXType(const char *signature) {
  char c = firstLetter(signature);
  if (c == 'L') return std::strncmp(signature, "Ljava/lang/String;", 18) == 0 ? JIX_TYP_STRING : JIX_TYP_OBJREF;
  return letterInfo(c).jixType;
}

void JavaClassToJIXClass(char *name) {
  if (!name) return;
  for (; *name; ++name)
    if (*name == '/' || *name == '.') *name = '_';
}

void JNISigToArrayInfo(const char *signature, int *typeCode, int *languageSize, int *javaSize, int *dimensions) {
  int dims = JNISigToNDims(signature);
  const char *element = signature ? signature + dims : nullptr;
  if (dimensions) *dimensions = dims;
  if (typeCode) *typeCode = JNISigToJIXType(element);
  JNISigTypeSize(element, languageSize, javaSize);
}

// ---- the pure members of cJBJNIUtil ----

int cJBJNIUtil::getJNITypeSize(char letter) { return letterInfo(letter).jniTypeSize; }

const char *cJBJNIUtil::getJIXTypeName(int typeCode) { return typeInfo(typeCode).name; }

void cJBJNIUtil::JNISigToJavaSig(char *output, int outputSize, const char *signature) {
  if (!output || outputSize <= 0) return;
  BoundedText out(output, outputSize);
  if (!signature) return;
  const char *s = signature;
  while (*s && !out.full()) {
    char c = *s;
    if (c == '[') {
      out.append("[]", 2);
      ++s;
      continue;
    }
    if (c == 'L' || c == 'X') {
      const char *semi = std::strchr(s + 1, ';');
      if (!semi) break;  // a class token without its ';' ends the text
      size_t start = out.length();
      size_t n = static_cast<size_t>(semi - (s + 1));
      if (!out.append(s + 1, n)) break;
      if (c == 'L')
        for (size_t i = start; i < out.length(); ++i)
          if (*out.at(i) == '/') *out.at(i) = '.';
      s = semi + 1;
    } else {
      const LetterInfo &l = letterInfo(c);
      if (l.javaName)
        out.append(l.javaName);
      else
        out.append(s, 1);
      ++s;
    }
    if (*s) out.append(", ", 2);
  }
}
