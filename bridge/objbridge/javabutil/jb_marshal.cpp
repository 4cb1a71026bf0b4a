// Values between the language and Java for the Java object bridge.
#include "jb_marshal.hpp"

#include <cstring>
#include <string>

namespace {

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
  if (isArray(v)) return -1;  // array arguments are not converted yet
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
        JIX_VPTR s = JIX_StrToSTRING(text ? text : "");
        JIX_JBDeleteCharBuffer(text);
        JIX_VarCopy(s, var);
        return 0;
      }
      if (value.l && std::strncmp(descriptor, "Ljava/lang/Object;", 18) == 0 &&
          JIX_JBGetObjectArrayDepth(value.l) > 0) {
        JIX_JBDeleteGlobalJNIRef(value.l, "JIX_JValueToVptr");
        return -1;  // array results are not converted yet
      }
      JIX_VPTR object = nullptr;
      if (!JIX_JavaObjImport(value.l, &object)) return -1;
      JIX_VarCopy(object, var);
      return 0;
    }
    case '[':
      if (value.l) JIX_JBDeleteGlobalJNIRef(value.l, "JIX_JValueToVptr");
      return -1;  // array results are not converted yet
    default: return -1;
  }
}
