// Signature functions: pure tables, no virtual machine. Malformed input and
// outputs too small for the text must not read or write outside the buffers
// (run under the sanitizer build too).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jb_jniutil.hpp"
#include "jb_sig.hpp"

namespace {

struct TokenCase {
  const char *input;
  const char *token;
  int length;
  const char *rest;  // where the cursor is left
};

TEST(JbSigNextToken, TokensAndCursor) {
  const TokenCase cases[] = {
      {"[[Ljava/lang/String;I", "[[Ljava/lang/String;", 20, "I"},
      {"IJ", "I", 1, "J"},
      {"[D", "[D", 2, ""},
      {"Ljava/lang/Object;", "Ljava/lang/Object;", 18, ""},
      {"", "", 0, ""},
      // malformed: a class token without ';', a run of '[' with nothing after
      {"Ljava/lang/String", "", 0, ""},
      {"[[", "", 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.input);
    char out[64];
    std::memset(out, 'x', sizeof out);
    const char *cursor = c.input;
    EXPECT_EQ(getNextJNIString(&cursor, out, sizeof out), c.length);
    EXPECT_STREQ(out, c.token);
    EXPECT_STREQ(cursor, c.rest);
  }
}

TEST(JbSigNextToken, BoundedByOutputSize) {
  // heap buffers of the exact size, so the sanitizer sees any overrun
  std::string longClass = "L" + std::string(9000, 'a') + ";I";
  std::vector<char> input(longClass.begin(), longClass.end());
  input.push_back('\0');
  std::vector<char> out(16);
  const char *cursor = input.data();
  EXPECT_EQ(getNextJNIString(&cursor, out.data(), static_cast<int>(out.size())), 15);
  EXPECT_EQ(std::string(out.data()), longClass.substr(0, 15));
  EXPECT_STREQ(cursor, "I");  // the whole token is passed over

  std::vector<char> one(1);
  cursor = input.data();
  EXPECT_EQ(getNextJNIString(&cursor, one.data(), 1), 0);
  EXPECT_EQ(one[0], '\0');
}

struct JavaSigCase {
  const char *input;
  const char *expected;
};

TEST(JbSigJavaSig, Notation) {
  const JavaSigCase cases[] = {
      {"", ""},
      {"[[I", "[][]int"},
      {"ILjava/lang/String;[D", "int, java.lang.String, []double"},
      {"ZBCSIJFD", "boolean, byte, char, short, int, long, float, double"},
      {"Xnull;I", "null, int"},
      {"Q", "Q"},
      // malformed: a class token without ';' ends the text; a method
      // signature's parentheses are copied as they are
      {"ILjava/lang/String", "int, "},
      {"(I", "(, int"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<char> out(8192, 'x');
    cJBJNIUtil::JNISigToJavaSig(out.data(), static_cast<int>(out.size()), c.input);
    EXPECT_STREQ(out.data(), c.expected);
  }
}

TEST(JbSigJavaSig, LongInputStaysInsideOutput) {
  // 9000 characters of tokens into an 8192-byte output
  std::string in;
  while (in.size() < 9000) in += "I";
  std::vector<char> input(in.begin(), in.end());
  input.push_back('\0');
  std::vector<char> out(8192);
  cJBJNIUtil::JNISigToJavaSig(out.data(), static_cast<int>(out.size()), input.data());
  size_t n = std::strlen(out.data());
  EXPECT_LT(n, out.size());
  EXPECT_EQ(std::string(out.data()).substr(0, 10), "int, int, ");

  // one long class name that does not fit: nothing of it is written
  std::string cls = "L" + std::string(9000, 'p') + ";";
  std::vector<char> input2(cls.begin(), cls.end());
  input2.push_back('\0');
  cJBJNIUtil::JNISigToJavaSig(out.data(), static_cast<int>(out.size()), input2.data());
  EXPECT_STREQ(out.data(), "");

  // a tiny output
  std::vector<char> tiny(4);
  cJBJNIUtil::JNISigToJavaSig(tiny.data(), 4, "I");
  EXPECT_STREQ(tiny.data(), "int");
  cJBJNIUtil::JNISigToJavaSig(tiny.data(), 4, "J");
  EXPECT_STREQ(tiny.data(), "");
}

struct LetterCase {
  const char *sig;
  int ndims, javaSize, jixType, langSize, javaSlot, jniTypeSize;
};

TEST(JbSigLetters, SizesAndTypes) {
  const LetterCase cases[] = {
      {"Z", 0, 1, JIX_TYP_INT, 2, 1, 1},
      {"B", 0, 1, JIX_TYP_BYTE, 1, 1, 1},
      {"C", 0, 2, JIX_TYP_BYTE, 1, 2, 2},
      {"S", 0, 2, JIX_TYP_INT, 2, 2, 2},
      {"I", 0, 4, JIX_TYP_LONG, 4, 4, 4},
      {"J", 0, 8, JIX_TYP_LONG64, 8, 8, 8},
      {"F", 0, 4, JIX_TYP_FLOAT, 4, 4, 4},
      {"D", 0, 8, JIX_TYP_DOUBLE, 8, 8, 8},
      {"Ljava/lang/String;", 0, 8, JIX_TYP_STRING, 4, 8, 0},
      {"Ljava/lang/StringBuffer;", 0, 8, JIX_TYP_OBJREF, 4, 8, 0},
      {"Ljava/lang/String", 0, 8, JIX_TYP_OBJREF, 4, 8, 0},  // no ';': not the string class
      {"[I", 1, 0, JIX_TYP_UNDEF, 8, 0, 0},
      {"[[I", 2, 0, JIX_TYP_UNDEF, 8, 0, 0},
      {"V", 0, 0, JIX_TYP_UNDEF, 8, 0, 0},
      {"", 0, 0, JIX_TYP_UNDEF, 8, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sig);
    EXPECT_EQ(JNISigToNDims(c.sig), c.ndims);
    EXPECT_EQ(JNISigToJavaSize(c.sig), c.javaSize);
    EXPECT_EQ(JNISigToJIXType(c.sig), c.jixType);
    int lang = -1, java = -1;
    JNISigTypeSize(c.sig, &lang, &java);
    EXPECT_EQ(lang, c.langSize);
    EXPECT_EQ(java, c.javaSlot);
    EXPECT_EQ(cJBJNIUtil::getJNITypeSize(c.sig[0]), c.jniTypeSize);
  }
}

TEST(JbSigArrayInfo, DimensionsTypeAndSizes) {
  struct {
    const char *sig;
    int type, lang, java, dims;
  } cases[] = {
      {"[[Z", JIX_TYP_INT, 2, 1, 2},
      {"[C", JIX_TYP_BYTE, 1, 2, 1},
      {"[Ljava/lang/String;", JIX_TYP_STRING, 4, 8, 1},
      {"D", JIX_TYP_DOUBLE, 8, 8, 0},
      {"[[[", JIX_TYP_UNDEF, 8, 0, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sig);
    int type = -1, lang = -1, java = -1, dims = -1;
    JNISigToArrayInfo(c.sig, &type, &lang, &java, &dims);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(lang, c.lang);
    EXPECT_EQ(java, c.java);
    EXPECT_EQ(dims, c.dims);
  }
}

TEST(JbSigTypeCodes, SizeNameAndArrayLetter) {
  struct {
    int code, size;
    const char *name;
    char letter;
  } cases[] = {
      {JIX_TYP_BYTE, 1, "JIX_TYP_BYTE", 'B'},
      {JIX_TYP_INT, 2, "JIX_TYP_INT", 'S'},
      {JIX_TYP_LONG, 4, "JIX_TYP_LONG", 'I'},
      {JIX_TYP_FLOAT, 4, "JIX_TYP_FLOAT", 'F'},
      {JIX_TYP_DOUBLE, 8, "JIX_TYP_DOUBLE", 'D'},
      {JIX_TYP_STRING, 8, "JIX_TYP_STRING", 'L'},
      {JIX_TYP_OBJREF, 8, "JIX_TYP_OBJREF", 'L'},
      {JIX_TYP_UINT, 2, "JIX_TYP_UINT", 'S'},
      {JIX_TYP_ULONG, 4, "JIX_TYP_ULONG", 'I'},
      {JIX_TYP_LONG64, 8, "JIX_TYP_LONG64", 'J'},
      {JIX_TYP_ULONG64, 8, "JIX_TYP_ULONG64", 'J'},
      {JIX_TYP_UNDEF, 0, "unknown", ' '},
      {JIX_TYP_COMPLEX, 0, "unknown", ' '},
      {JIX_TYP_STRUCT, 0, "unknown", ' '},
      {JIX_TYP_DCOMPLEX, 0, "unknown", ' '},
      {JIX_TYP_PTR, 0, "unknown", ' '},
      {99, 0, "unknown", ' '},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(JIXTypeSize(c.code), c.size);
    EXPECT_STREQ(cJBJNIUtil::getJIXTypeName(c.code), c.name);
    JIX_VARIABLE v{};
    v.type = static_cast<UCHAR>(c.code);
    JIX_VARIABLE *pv = &v;
    const char *sig = "Ljava/lang/Object;";
    EXPECT_EQ(queryJNISigForArrayType(&sig, &pv), c.letter);
  }
}

TEST(JbSigArrayLetter, CursorAndWithoutValue) {
  const char *sig = "[[D";
  EXPECT_EQ(queryJNISigForArrayType(&sig, nullptr), 'D');
  EXPECT_STREQ(sig, "D");
  const char *prim = "I";
  EXPECT_EQ(queryJNISigForArrayType(&prim, nullptr), 0);
  EXPECT_STREQ(prim, "I");
  const char *obj = "Ljava/lang/Object;";
  JIX_VARIABLE *none = nullptr;
  EXPECT_EQ(queryJNISigForArrayType(&obj, &none), 0);  // no value: not an array
  const char *open = "[[";
  EXPECT_EQ(queryJNISigForArrayType(&open, nullptr), '\0');
}

TEST(JbSigClassName, SeparatorsBecomeUnderscores) {
  char name[] = "java/lang.Thread";
  JavaClassToJIXClass(name);
  EXPECT_STREQ(name, "java_lang_Thread");
}

}  // namespace
