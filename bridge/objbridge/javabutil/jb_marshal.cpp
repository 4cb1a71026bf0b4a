// Values between the language and Java for the Java object bridge.
#include "jb_marshal.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A text of jvmlink, given back on every way out.
struct BridgeChars {
  char *text;
  explicit BridgeChars(char *t) : text(t) {}
  BridgeChars(const BridgeChars &) = delete;
  BridgeChars &operator=(const BridgeChars &) = delete;
  ~BridgeChars() { JIX_JBDeleteCharBuffer(text); }
};

bool isArray(JIX_VPTR v) { return (v->flags & JIX_VAR_ARRAY) != 0; }

void append(char *buffer, size_t size, const char *text) {
  size_t used = std::strlen(buffer);
  if (used + 1 >= size) return;
  std::strncat(buffer, text, size - used - 1);
}

const char *letterOfType(int type) {
  switch (type) {
    case JIX_TYP_BYTE: return "B";
    case JIX_TYP_INT:
    case JIX_TYP_UINT: return "S";
    case JIX_TYP_LONG:
    case JIX_TYP_ULONG: return "I";
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return "J";
    case JIX_TYP_FLOAT: return "F";
    case JIX_TYP_DOUBLE: return "D";
    default: return nullptr;
  }
}

bool isIntegerType(int type) {
  switch (type) {
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_UINT:
    case JIX_TYP_LONG:
    case JIX_TYP_ULONG:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return true;
    default: return false;
  }
}

// Moves the cursor past one descriptor (a letter, or up to and past ';' of
// an object, or a '[' run and its element).
void skipDescriptor(const char **cursor) {
  const char *p = *cursor;
  while (*p == '[') ++p;
  if (*p == 'L') {
    const char *semi = std::strchr(p, ';');
    p = semi ? semi + 1 : p + std::strlen(p);
  } else if (*p) {
    ++p;
  }
  *cursor = p;
}

const char *scalarText(JIX_VPTR v) { return v->value.str.slen > 0 && v->value.str.s ? v->value.str.s : ""; }

// The raw bits of an integer scalar, extended by its own type's signedness.
bool jbScalarBits(JIX_VPTR v, int64_t *bits) {
  switch (v->type) {
    case JIX_TYP_BYTE: *bits = v->value.c; return true;
    case JIX_TYP_INT: *bits = v->value.i; return true;
    case JIX_TYP_UINT: *bits = v->value.ui; return true;
    case JIX_TYP_LONG: *bits = v->value.l; return true;
    case JIX_TYP_ULONG: *bits = static_cast<int64_t>(v->value.ul); return true;
    case JIX_TYP_LONG64: *bits = v->value.l64; return true;
    case JIX_TYP_ULONG64: *bits = static_cast<int64_t>(v->value.ul64); return true;
    default: return false;
  }
}

// The value of a numeric scalar as a double; ULONG64 is read unsigned.
double jbScalarValue(JIX_VPTR v) {
  switch (v->type) {
    case JIX_TYP_FLOAT: return v->value.f;
    case JIX_TYP_DOUBLE: return v->value.d;
    case JIX_TYP_ULONG64: return static_cast<double>(v->value.ul64);  // unsigned: 2^63 and above stay positive
    default: {
      int64_t bits = 0;
      jbScalarBits(v, &bits);
      return static_cast<double>(bits);
    }
  }
}

// ---- arrays to Java ------------------------------------------------------------

// The dimensions of a language array in jvmlink's form.
struct Dims {
  int64_t d[JIX_MAX_ARRAY_DIM] = {};
  explicit Dims(const JIX_ARRAY *a) {
    for (int k = 0; k < a->n_dim && k < JIX_MAX_ARRAY_DIM; ++k) d[k] = a->dim[k];
  }
};

// A list from the core allocator, freed on every way out.
struct CoreList {
  void *p;
  const char *purpose;
  CoreList(size_t bytes, const char *what) : p(JIX_MemAlloc(bytes ? bytes : 1, what, MSG_LONGJMP)), purpose(what) {}
  CoreList(const CoreList &) = delete;
  CoreList &operator=(const CoreList &) = delete;
  ~CoreList() { JIX_MemFree(p, purpose, MSG_RET); }
};

jobjectArray stringArray(JIX_VPTR v) {
  JIX_ARRAY *a = v->value.arr;
  const auto n = static_cast<size_t>(a->n_elts);
  CoreList list(n * sizeof(const char *), "Java Bridge String array");
  auto *texts = static_cast<const char **>(list.p);
  auto *strings = reinterpret_cast<const JIX_STRING *>(a->data);
  for (size_t i = 0; i < n; ++i) texts[i] = strings[i].slen > 0 && strings[i].s ? strings[i].s : nullptr;
  Dims dims(a);
  return JIX_JBCreateJNIStringArray(static_cast<int32_t>(n), static_cast<int8_t>(a->n_dim), dims.d, texts,
                                    JIX_TYP_STRING, 8);
}

jobjectArray objectArray(JIX_VPTR v) {
  JIX_ARRAY *a = v->value.arr;
  const auto n = static_cast<size_t>(a->n_elts);
  CoreList list(n * sizeof(jobject), "Java Bridge Object array");
  auto *refs = static_cast<jobject *>(list.p);
  auto *ids = reinterpret_cast<const JIX_HVID *>(a->data);
  for (size_t i = 0; i < n; ++i) {
    JIX_VARIABLE element{};
    element.type = JIX_TYP_OBJREF;
    element.value.hvid = ids[i];
    bool isJava = false;
    JIX_JB_HANDLE h = JIX_JavaObjHandle(&element, &isJava);
    refs[i] = h ? JIX_JBGetJavaID(h) : nullptr;
  }
  Dims dims(a);
  return JIX_JBCreateJNIObjectArray(static_cast<int32_t>(n), static_cast<int8_t>(a->n_dim), dims.d, refs,
                                    JIX_TYP_OBJREF, 4);
}

// Java receives an object array as an array of the parameter's element type
// without any check of its elements: every element must be of the class the
// overload was chosen by (the first element's), or of the parameter's own
// class when the first is null. A parameter of Object elements takes any.
bool elementsFitParameter(JIX_VPTR v, const char *element) {
  std::string wanted(element + 1, std::strcspn(element + 1, ";"));
  if (wanted == "java/lang/Object") return true;
  JIX_ARRAY *a = v->value.arr;
  auto *ids = reinterpret_cast<const JIX_HVID *>(a->data);
  std::string first;
  for (JIX_MEMINT i = 0; i < a->n_elts; ++i) {
    JIX_VARIABLE e{};
    e.type = JIX_TYP_OBJREF;
    e.value.hvid = ids[i];
    bool isJava = false;
    JIX_JB_HANDLE h = JIX_JavaObjHandle(&e, &isJava);
    if (!h) {
      if (i == 0) first = wanted;
      continue;
    }
    const char *cls = JIX_JBGetClassFromProxyObj(h);
    std::string name = cls ? cls : "";
    for (char &c : name)
      if (c == '.') c = '/';
    if (i == 0) first = name;
    if (name != first) return false;
  }
  return true;
}

// An array value along the parameter descriptor at the cursor: a Java array
// of the parameter's element type (or, for a parameter declared Object, of
// the value's own type) with the value's shape.
int arrayToJValue(JIX_VPTR v, const char **cursor, jvalue *slot) {
  const char *start = *cursor;
  const bool declaredObject = std::strncmp(start, "Ljava/lang/Object;", 18) == 0;
  const int size = JIX_JBJIXTypeSize(v->type);
  JIX_VPTR value = v;
  const char letter = JIX_JBqueryJNISigForArrayType(cursor, &value);
  if (!letter) return -1;
  JIX_ARRAY *a = v->value.arr;
  const auto n = static_cast<int32_t>(a->n_elts);
  const auto rank = static_cast<int8_t>(a->n_dim);
  Dims dims(a);
  const void *data = a->data;
  switch (letter) {
    case 'Z': slot->l = JIX_JBCreateJNIBooleanArray(n, rank, dims.d, data, v->type, size); break;
    case 'B': slot->l = JIX_JBCreateJNIByteArray(n, rank, dims.d, data, v->type, size); break;
    case 'C': slot->l = JIX_JBCreateJNICharArray(n, rank, dims.d, data, v->type, size); break;
    case 'S': slot->l = JIX_JBCreateJNIShortArray(n, rank, dims.d, data, v->type, size); break;
    case 'I': slot->l = JIX_JBCreateJNIIntArray(n, rank, dims.d, data, v->type, size); break;
    case 'J': slot->l = JIX_JBCreateJNILongArray(n, rank, dims.d, data, v->type, size); break;
    case 'F': slot->l = JIX_JBCreateJNIFloatArray(n, rank, dims.d, data, v->type, size); break;
    case 'D': slot->l = JIX_JBCreateJNIDoubleArray(n, rank, dims.d, data, v->type, size); break;
    case 'L': {
      const bool toString = std::strncmp(*cursor + 1, "java/lang/String;", 17) == 0;
      if (v->type == JIX_TYP_STRING)
        slot->l = stringArray(v);
      else if (v->type == JIX_TYP_OBJREF && !toString) {
        if (!declaredObject && !elementsFitParameter(v, *cursor)) return -1;
        slot->l = objectArray(v);
      }
      break;
    }
    default: break;
  }
  if (declaredObject) {
    *cursor = start + 18;
  } else if (**cursor == 'L') {
    const char *semi = std::strchr(*cursor, ';');
    *cursor = semi ? semi + 1 : *cursor + std::strlen(*cursor);
  } else if (**cursor) {
    ++*cursor;
  }
  return 0;
}

// ---- Java arrays to the language -------------------------------------------------

// A floating value truncated toward zero; NaN gives 0, values beyond the
// 64-bit range saturate.
int64_t truncSigned(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(d);
}

// As truncSigned, but values of 2^63 and above are kept as unsigned.
uint64_t truncUnsigned(double d) {
  if (d >= 9223372036854775808.0) {
    if (d >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<uint64_t>(d);
  }
  return static_cast<uint64_t>(truncSigned(d));
}

// One element of the flat Java data, as an integer (B, S, I, J signed; C
// unsigned; Z as 0/1) or, for F and D, as a double.
struct JavaElement {
  bool floating;
  int64_t i;
  double d;
};

JavaElement readJava(const char *p, char letter) {
  switch (letter) {
    case 'B': {
      int8_t v;
      std::memcpy(&v, p, 1);
      return {false, v, 0.0};
    }
    case 'Z': {
      uint8_t v;
      std::memcpy(&v, p, 1);
      return {false, v ? 1 : 0, 0.0};
    }
    case 'C': {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return {false, v, 0.0};
    }
    case 'S': {
      int16_t v;
      std::memcpy(&v, p, 2);
      return {false, v, 0.0};
    }
    case 'I': {
      int32_t v;
      std::memcpy(&v, p, 4);
      return {false, v, 0.0};
    }
    case 'J': {
      int64_t v;
      std::memcpy(&v, p, 8);
      return {false, v, 0.0};
    }
    case 'F': {
      float v;
      std::memcpy(&v, p, 4);
      return {true, 0, v};
    }
    default: {
      double v;
      std::memcpy(&v, p, 8);
      return {true, 0, v};
    }
  }
}

template <class T> void put(char *dst, T v) { std::memcpy(dst, &v, sizeof v); }

// Stores one Java element into a numeric language element; false for a type
// outside the numeric ones.
bool storeNumeric(char *dst, int type, const JavaElement &e) {
  if (type == JIX_TYP_FLOAT) {
    put(dst, e.floating ? static_cast<float>(e.d) : static_cast<float>(e.i));
    return true;
  }
  if (type == JIX_TYP_DOUBLE) {
    put(dst, e.floating ? e.d : static_cast<double>(e.i));
    return true;
  }
  uint64_t bits = e.floating
                      ? (type == JIX_TYP_ULONG64 ? truncUnsigned(e.d) : static_cast<uint64_t>(truncSigned(e.d)))
                      : static_cast<uint64_t>(e.i);
  switch (type) {
    case JIX_TYP_BYTE: put(dst, static_cast<uint8_t>(bits)); return true;
    case JIX_TYP_INT: put(dst, static_cast<int16_t>(static_cast<uint16_t>(bits))); return true;
    case JIX_TYP_UINT: put(dst, static_cast<uint16_t>(bits)); return true;
    case JIX_TYP_LONG: put(dst, static_cast<int32_t>(static_cast<uint32_t>(bits))); return true;
    case JIX_TYP_ULONG: put(dst, static_cast<uint32_t>(bits)); return true;
    case JIX_TYP_LONG64: put(dst, static_cast<int64_t>(bits)); return true;
    case JIX_TYP_ULONG64: put(dst, bits); return true;
    default: return false;
  }
}

// The flat data jvmlink made from a Java array; for object and string
// elements the references not yet taken over are deleted with it.
struct FlatData {
  char *data;
  int count;
  bool references;
  const char *label;
  FlatData(void *p, int n, bool refs, const char *l)
      : data(static_cast<char *>(p)), count(n), references(refs), label(l) {}
  FlatData(const FlatData &) = delete;
  FlatData &operator=(const FlatData &) = delete;
  jobject take(int i) {
    jobject r = nullptr;
    std::memcpy(&r, data + static_cast<size_t>(i) * sizeof r, sizeof r);
    jobject none = nullptr;
    std::memcpy(data + static_cast<size_t>(i) * sizeof r, &none, sizeof none);
    return r;
  }
  ~FlatData() {
    if (!data) return;
    if (references)
      for (int i = 0; i < count; ++i)
        if (jobject r = take(i)) JIX_JBDeleteGlobalJNIRef(r, label);
    JIX_JBDeleteCharBuffer(data);
  }
};

// A temporary variable given back unless it was moved on.
struct TempHold {
  JIX_VPTR v = nullptr;
  TempHold() = default;
  TempHold(const TempHold &) = delete;
  TempHold &operator=(const TempHold &) = delete;
  ~TempHold() {
    if (v) JIX_Deltmp(v);
  }
};

void storeText(JIX_STRING *dst, jobject ref, const char *label) {
  if (!ref) return;
  char *text = JIX_JBJNIStringToChars(static_cast<jstring>(ref));
  JIX_JBDeleteGlobalJNIRef(ref, label);
  BridgeChars hold(text);
  JIX_StrStore(dst, text ? text : "");
}

// A new language object for a Java element stored as the array's element
// (the element holds its own reference); null when the import fails.
void storeObject(JIX_HVID *dst, jobject ref) {
  *dst = 0;
  JIX_VPTR object = nullptr;
  if (!JIX_JavaObjImport(ref, &object) || !object) return;
  TempHold hold;
  hold.v = object;
  if (object->type == JIX_TYP_OBJREF && object->value.hvid != 0) {
    *dst = object->value.hvid;
    JIX_HeapIncrRefCount(dst, 1);
  }
}

void makeNullObject(JIX_VPTR var) {
  JIX_VPTR t = JIX_Gettmp();
  t->type = JIX_TYP_OBJREF;
  t->value.hvid = 0;
  JIX_VarCopy(t, var);
}

}  // namespace

int JIX_JavaValueCheck(JIX_VPTR v) {
  switch (v->type) {
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_LONG:
    case JIX_TYP_FLOAT:
    case JIX_TYP_DOUBLE:
    case JIX_TYP_STRING:
    case JIX_TYP_UINT:
    case JIX_TYP_ULONG:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return 1;
    case JIX_TYP_OBJREF: {
      if (v->flags & JIX_VAR_FILE) return 0;
      JIX_VARIABLE first = *v;
      if (isArray(v)) {
        first.flags = 0;
        std::memcpy(&first.value.hvid, v->value.arr->data, sizeof(JIX_HVID));
      }
      bool isJava = false;
      JIX_JavaObjHandle(&first, &isJava);
      return isJava ? 1 : 0;
    }
    default: return 0;
  }
}

int JIX_JavaArgsCheck(int n, JIX_VPTR *values) {
  for (int i = 0; i < n; ++i)
    if (!JIX_JavaValueCheck(values[i])) return i + 1;
  return 0;
}

int JIX_JavaValueSig(JIX_VPTR v, char *buffer, size_t size, bool typed) {
  if (isArray(v)) {
    for (int d = 0; d < v->value.arr->n_dim; ++d) append(buffer, size, "[");
  }
  if (const char *letter = letterOfType(v->type)) {
    append(buffer, size, letter);
    return 0;
  }
  if (v->type == JIX_TYP_STRING) {
    append(buffer, size, "Ljava/lang/String;");
    return 0;
  }
  if (v->type != JIX_TYP_OBJREF) return -1;
  if (!typed) {
    append(buffer, size, "Ljava/lang/Object;");
    return 0;
  }
  JIX_VARIABLE first = *v;
  if (isArray(v)) {
    first.flags = 0;
    std::memcpy(&first.value.hvid, v->value.arr->data, sizeof(JIX_HVID));
  }
  bool isJava = false;
  JIX_JB_HANDLE h = JIX_JavaObjHandle(&first, &isJava);
  const char *cls = h ? JIX_JBGetClassFromProxyObj(h) : nullptr;
  if (!cls) {
    append(buffer, size, "Xnull;");
    return 0;
  }
  append(buffer, size, "L");
  append(buffer, size, cls);
  append(buffer, size, ";");
  return 0;
}

int JIX_JavaArgsSig(int n, JIX_VPTR *values, char *buffer, size_t size) {
  if (size) buffer[0] = '\0';
  int result = 0;
  for (int i = 0; i < n; ++i)
    if (JIX_JavaValueSig(values[i], buffer, size, true) != 0) result = -1;
  return result;
}

int JIX_JavaValueToJValue(JIX_VPTR v, const char **cursor, jvalue *slot) {
  std::memset(slot, 0, sizeof *slot);
  if (isArray(v)) return arrayToJValue(v, cursor, slot);
  const char letter = **cursor;
  if (v->type == JIX_TYP_STRING) {
    slot->l = JIX_JBCreateJNIString(scalarText(v));
    skipDescriptor(cursor);
    return 0;
  }
  if (v->type == JIX_TYP_OBJREF) {
    bool isJava = false;
    JIX_JB_HANDLE h = JIX_JavaObjHandle(v, &isJava);
    slot->l = h ? JIX_JBGetJavaID(h) : nullptr;
    skipDescriptor(cursor);
    return 0;
  }
  if (v->type == JIX_TYP_FLOAT || v->type == JIX_TYP_DOUBLE) {
    if (letter == 'D') slot->d = jbScalarValue(v);
    if (letter == 'F' && v->type == JIX_TYP_FLOAT) slot->f = v->value.f;
    skipDescriptor(cursor);
    return 0;
  }
  if (!isIntegerType(v->type)) return -1;
  int64_t bits = 0;
  jbScalarBits(v, &bits);
  switch (letter) {
    case 'Z': slot->z = static_cast<jboolean>(bits & 1); break;
    case 'B': slot->b = static_cast<jbyte>(bits & 0xFF); break;
    case 'C': slot->c = static_cast<jchar>(bits & 0xFFFF); break;
    case 'S': slot->s = static_cast<jshort>(static_cast<uint16_t>(bits & 0xFFFF)); break;
    case 'I': slot->i = static_cast<jint>(static_cast<uint32_t>(bits & 0xFFFFFFFF)); break;
    case 'J': slot->j = bits; break;
    case 'F': slot->f = static_cast<float>(jbScalarValue(v)); break;
    case 'D': slot->d = jbScalarValue(v); break;
    default: break;
  }
  skipDescriptor(cursor);
  return 0;
}

int JIX_JavaArgsToJValues(int n, JIX_VPTR *values, const char *signature, jvalue *slots) {
  const char *cursor = signature ? std::strchr(signature, '(') : nullptr;
  if (!cursor) return -1;
  ++cursor;
  for (int i = 0; i < n; ++i) {
    if (JIX_JavaValueToJValue(values[i], &cursor, &slots[i]) != 0) return -1;
  }
  return n;
}

void JIX_JavaArgsRelease(int n, JIX_VPTR *values, jvalue *slots) {
  for (int i = 0; i < n; ++i) {
    if ((isArray(values[i]) || values[i]->type == JIX_TYP_STRING) && slots[i].l) {
      JIX_JBDeleteGlobalJNIRef(slots[i].l, "CleanJavaParam");
      slots[i].l = nullptr;
    }
  }
}

void JIX_JavaArgsCopyBack(int n, JIX_VPTR *values, const char *signature, jvalue *slots) {
  const char *cursor = signature ? std::strchr(signature, '(') : nullptr;
  if (!cursor) return;
  ++cursor;
  std::vector<char> parameter(kJavaSigLen, '\0'), own(kJavaSigLen, '\0');
  for (int i = 0; i < n; ++i) {
    JIX_JBgetNextJNIString(&cursor, parameter.data(), static_cast<int>(parameter.size()));
    own[0] = '\0';
    JIX_VPTR v = values[i];
    if (JIX_JavaValueSig(v, own.data(), own.size(), false) != 0) continue;
    const char *sig = std::strcmp(parameter.data(), "Ljava/lang/Object;") == 0 ? own.data() : parameter.data();
    // only named variables take the Java contents; a read-only one cannot;
    // an array that could not be made for the parameter went as null, and
    // the variable keeps its data
    if (own[0] != '[' || (v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) || !slots[i].l) continue;
    JIX_JavaArrayCopyBack(v, static_cast<jarray>(slots[i].l), own.data(), v->type, sig);
  }
}

void JIX_JavaArrayCopyBack(JIX_VPTR var, jarray array, const char *, int typeCode, const char *parameterSig) {
  int64_t dims[JIX_MAX_ARRAY_DIM + 1] = {};
  if (!parameterSig || parameterSig[0] != '[') return;
  const int rank = JIX_JBJNISigToNDims(parameterSig);
  if (rank < 1 || rank > JIX_MAX_ARRAY_DIM) return;
  const int n = array ? JIX_JBGetArrayLengths(array, parameterSig, dims) : 0;
  if (n < 0) return;
  if (n == 0) {
    makeNullObject(var);
    return;
  }
  const char *element = parameterSig + rank;
  const char letter = element[0];
  const int javaSize = JIX_JBJNISigToJavaSize(element);
  if (javaSize <= 0) return;
  const bool references = letter == 'L';
  FlatData flat(JIX_JBJNIArrayToJIXArray(array, rank, parameterSig, n, dims), n, references,
                "### JIX_JNIArrayDataCopiedToJIXArray");
  if (!flat.data) return;
  JIX_MEMINT langDims[JIX_MAX_ARRAY_DIM];
  for (int k = 0; k < rank; ++k) langDims[k] = dims[k];
  TempHold tmp;
  JIX_ERRSTATE scratch{};
  char *dst = JIX_MakeTempArrayErrstate(typeCode, rank, langDims, JIX_ARR_FILL_ZERO, &tmp.v, MSG_SUPPRESS, &scratch);
  if (!dst) return;
  const JIX_MEMINT eltLen = tmp.v->value.arr->elt_len;
  if (typeCode == JIX_TYP_STRING || typeCode == JIX_TYP_OBJREF) {
    if (references) {
      for (int i = 0; i < n; ++i) {
        jobject ref = flat.take(i);
        if (typeCode == JIX_TYP_STRING)
          storeText(reinterpret_cast<JIX_STRING *>(dst) + i, ref, "### JIX_JNIArrayDataCopiedToJIXArray");
        else
          storeObject(reinterpret_cast<JIX_HVID *>(dst) + i, ref);
      }
    }
  } else if (!references) {
    const char *src = flat.data;
    for (int i = 0; i < n; ++i, src += javaSize, dst += eltLen)
      if (!storeNumeric(dst, typeCode, readJava(src, letter))) break;
  }
  JIX_VPTR moved = tmp.v;
  tmp.v = nullptr;
  JIX_VarCopy(moved, var);
}

int JIX_JavaArrayToVar(JIX_VPTR var, jarray array, const char *descriptor) {
  int64_t dims[JIX_MAX_ARRAY_DIM + 1] = {};
  if (!descriptor || descriptor[0] != '[') return -1;
  const int n = array ? JIX_JBGetArrayLengths(array, descriptor, dims) : 0;
  if (n < 0) return -1;
  if (n == 0) {
    makeNullObject(var);
    return 0;
  }
  int typeCode = 0, languageSize = 0, javaSize = 0, rank = 0;
  JIX_JBJNISigToArrayInfo(descriptor, &typeCode, &languageSize, &javaSize, &rank);
  if (!typeCode || !languageSize || !javaSize || rank < 1 || rank > JIX_MAX_ARRAY_DIM) return -1;
  const char *element = descriptor + rank;
  const char letter = element[0];
  const bool isString = std::strncmp(element, "Ljava/lang/String;", 18) == 0;
  FlatData flat(JIX_JBJNIArrayToJIXArray(array, rank, descriptor, n, dims), n, letter == 'L',
                isString ? "JIX_JNIArrayToJIXArray" : "JIX_JValueToVptr");
  if (!flat.data) return -1;
  JIX_MEMINT langDims[JIX_MAX_ARRAY_DIM];
  for (int k = 0; k < rank; ++k) langDims[k] = dims[k];
  TempHold tmp;
  JIX_ERRSTATE scratch{};
  char *dst = JIX_MakeTempArrayErrstate(typeCode, rank, langDims, JIX_ARR_FILL_ZERO, &tmp.v, MSG_SUPPRESS, &scratch);
  if (!dst) return -1;
  const JIX_MEMINT eltLen = tmp.v->value.arr->elt_len;
  const char *src = flat.data;
  for (int i = 0; i < n; ++i, src += javaSize, dst += eltLen) {
    switch (letter) {
      case 'B':
      case 'C': *dst = *src; break;  // a char keeps its low byte
      case 'S': std::memcpy(dst, src, 2); break;
      case 'Z': put(dst, static_cast<int16_t>(*src ? 1 : 0)); break;
      case 'I':
      case 'F': std::memcpy(dst, src, 4); break;
      case 'J':
      case 'D': std::memcpy(dst, src, 8); break;
      case 'L':
        if (isString)
          storeText(reinterpret_cast<JIX_STRING *>(dst), flat.take(i), "JIX_JNIArrayToJIXArray");
        else
          storeObject(reinterpret_cast<JIX_HVID *>(dst), flat.take(i));
        break;
      default: i = n; break;
    }
  }
  JIX_VPTR moved = tmp.v;
  tmp.v = nullptr;
  JIX_VarCopy(moved, var);
  return 0;
}

namespace {

// A result declared Object (or Object[] and deeper) that is in fact an
// array: converted by its own descriptor. 1 when it was an array.
int objectArrayResult(jobject ref, JIX_VPTR var, int *status) {
  if (!ref) return 0;
  const int depth = JIX_JBGetObjectArrayDepth(ref);
  if (depth < 1) return 0;
  BridgeChars primitive(JIX_JBIsObjectPrimitiveArray(ref));
  char descriptor[64];
  if (primitive.text) {
    std::snprintf(descriptor, sizeof descriptor, "%s", primitive.text);
  } else {
    int d = depth < 40 ? depth : 40;
    std::memset(descriptor, '[', static_cast<size_t>(d));
    std::snprintf(descriptor + d, sizeof descriptor - static_cast<size_t>(d), "%s", "Ljava/lang/Object;");
  }
  *status = JIX_JavaArrayToVar(var, static_cast<jarray>(ref), descriptor);
  return 1;
}

// Deletes a result reference on every way out.
struct ResultRef {
  jobject ref;
  ~ResultRef() {
    if (ref) JIX_JBDeleteGlobalJNIRef(ref, "JIX_JValueToVptr");
  }
};

}  // namespace

int JIX_JavaJValueToVar(const char *descriptor, jvalue value, JIX_VPTR var) {
  if (!descriptor) return -1;
  switch (descriptor[0]) {
    case 'Z': {
      JIX_VarCopy(JIX_GettmpInt(value.z ? 1 : 0), var);
      return 0;
    }
    case 'B': {
      JIX_VarCopy(JIX_GettmpByte(static_cast<UCHAR>(value.b)), var);
      return 0;
    }
    case 'C': {
      JIX_VarCopy(JIX_GettmpByte(static_cast<UCHAR>(value.c & 0xFF)), var);
      return 0;
    }
    case 'S': {
      JIX_VarCopy(JIX_GettmpInt(value.s), var);
      return 0;
    }
    case 'I': {
      JIX_VarCopy(JIX_GettmpLong(value.i), var);
      return 0;
    }
    case 'J': {
      JIX_VarCopy(JIX_GettmpLong64(value.j), var);
      return 0;
    }
    case 'F': {
      JIX_VarCopy(JIX_GettmpFloat(value.f), var);
      return 0;
    }
    case 'D': {
      JIX_VarCopy(JIX_GettmpDouble(value.d), var);
      return 0;
    }
    case 'L': {
      if (std::strncmp(descriptor, "Ljava/lang/String;", 18) == 0) {
        char *text = value.l ? JIX_JBJNIStringToChars(static_cast<jstring>(value.l)) : nullptr;
        if (value.l) JIX_JBDeleteGlobalJNIRef(value.l, "JIX_JValueToVptr");
        BridgeChars hold(text);
        JIX_VarCopy(JIX_StrToSTRING(text ? text : ""), var);
        return 0;
      }
      if (value.l && std::strncmp(descriptor, "Ljava/lang/Object;", 18) == 0) {
        int status = 0;
        ResultRef ref{value.l};
        if (objectArrayResult(value.l, var, &status)) return status;
        ref.ref = nullptr;  // an object: the reference goes to its proxy
      }
      JIX_VPTR object = nullptr;
      if (!JIX_JavaObjImport(value.l, &object)) return -1;
      JIX_VarCopy(object, var);
      return 0;
    }
    case '[': {
      ResultRef ref{value.l};
      const char *element = descriptor;
      while (*element == '[') ++element;
      if (std::strncmp(element, "Ljava/lang/Object;", 18) == 0 && value.l) {
        int status = 0;
        if (objectArrayResult(value.l, var, &status)) return status;
        ref.ref = nullptr;  // depth below 1: an object
        JIX_VPTR object = nullptr;
        if (!JIX_JavaObjImport(value.l, &object)) return -1;
        JIX_VarCopy(object, var);
        return 0;
      }
      return JIX_JavaArrayToVar(var, static_cast<jarray>(value.l), descriptor);
    }
    default: return -1;
  }
}
