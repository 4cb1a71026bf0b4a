// Value and event conversion of the Java adapter (see JJIXConversion.hpp).
#include "JJIXConversion.hpp"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "jb_array.hpp"
#include "jb_jni.hpp"
#include "jb_jniutil.hpp"
#include "jb_refl.hpp"
#include "jb_sig.hpp"

namespace jjix {

namespace {

// Converts values both ways between Java wrapper objects and JIX variables, and turns AWT events
// into flat JIX_BML_EVENT records. InitConversionClasses has to run first, because the conversions
// use the global class references and method ids it stores; the AWT and canvas classes are taken
// later, on first use. Variables going to the language are built in bridge memory under the
// caller's cookie and go back through freeConvertedVariables. Going to Java, an array or scalar is
// wrapped in an object of a class from g_values. The entry points for values and events turn a
// cJBExcept into false or null.
constexpr const char *kPackage = "com/jix/javajix/";

// ---- Classes --------------------------------------------------------------

// A value class: how the language reads it and how Java is given it.
struct ValueClass {
  // Appended to kPackage by qualified() for the class lookup, and used bare as the label in
  // constructor calls.
  const char *name;    // below the package
  const char *getter;  // null: none
  // value_scalar picks its JNI call from the character at index 2, the return type: "()I" gives
  // 'I', "()S" gives 'S'. A new scalar row therefore needs a getter without parameters.
  const char *getter_sig;
  // It also settles the variable's field where two classes share a getter type: JJIXBoolean and
  // JJIXInteger both return an int, but JIX_TYP_INT is stored in value.i and JIX_TYP_LONG in
  // value.l.
  int type;              // of the variable made from it
  // JJIXBoolean and JJIXChar have none, so they convert towards the language only; coming back,
  // their values arrive as JJIXShort and JJIXByte.
  const char *ctor_sig;  // null: none
  // A global reference, which keeps the class loaded and with it the two method ids below valid.
  jclass cls = nullptr;
  jmethodID get = nullptr;
  jmethodID ctor = nullptr;
};

// The enumerators index g_values, so both must keep the same order. The scalars have to stay
// together from kBoolean to kDouble, since convert loops over that range and handles strings and
// arrays separately.
enum ValueIndex { kBoolean, kByte, kChar, kShort, kInteger, kLong, kFloat, kDouble, kString, kArray, kValueCount };

// The last three columns of each row are left to their null defaults and filled by
// InitConversionClasses.
ValueClass g_values[kValueCount] = {
    {"JJIXBoolean", "intValue", "()I", JIX_TYP_INT, nullptr},
    {"JJIXByte", "byteValue", "()B", JIX_TYP_BYTE, "(B)V"},
    {"JJIXChar", "byteValue", "()B", JIX_TYP_BYTE, nullptr},
    {"JJIXShort", "shortValue", "()S", JIX_TYP_INT, "(S)V"},
    {"JJIXInteger", "intValue", "()I", JIX_TYP_LONG, "(I)V"},
    {"JJIXLong", "longValue", "()J", JIX_TYP_LONG64, "(J)V"},
    {"JJIXFloat", "floatValue", "()F", JIX_TYP_FLOAT, "(F)V"},
    {"JJIXDouble", "doubleValue", "()D", JIX_TYP_DOUBLE, "(D)V"},
    {"JJIXString", "stringValue", "()Ljava/lang/String;", JIX_TYP_STRING, "(Ljava/lang/String;)V"},
    {"JJIXArray", "getValue", "()Ljava/lang/Object;", 0, "(Ljava/lang/Object;)V"},
};

jclass g_object_i = nullptr;       // JJIXObjectI
jmethodID g_get_cookie = nullptr;  // getCookie ()J
jclass g_key_extra = nullptr;      // JJIXKeyEventExtra
jmethodID g_extra_x = nullptr, g_extra_y = nullptr;
// Taken on first use and kept.
jclass g_canvas = nullptr;
jmethodID g_caps_locked = nullptr;
jclass g_component = nullptr;
jmethodID g_width = nullptr, g_height = nullptr;

std::string qualified(const char *name) { return std::string(kPackage) + name; }

// ---- Bridge memory --------------------------------------------------------

template <class T> T *allocate(int cookie, uint64_t bytes) {
  // Gives null when the bridge has no memory to give, which callers test. The block belongs to the
  // cookie and goes back through ReleaseMemory with the same cookie, unlike the helpers' own
  // buffers, which go back through cJBJNI::freeMemory.
  return static_cast<T *>(Bml().AllocateMemory(cookie, bytes));
}

JIX_VARIABLE *new_variable(int cookie) { return allocate<JIX_VARIABLE>(cookie, sizeof(JIX_VARIABLE)); }

// A local reference deleted on every way out.
struct Local {
  JNIEnv *env;
  jobject ref;
  Local(JNIEnv *e, jobject r) : env(e), ref(r) {}
  ~Local() {
    if (ref) cJBJNI::DeleteLocalRef(env, ref, "conversion");
  }
  Local(const Local &) = delete;
  Local &operator=(const Local &) = delete;
};

// Bridge memory of the helpers (cookie -1), freed on every way out.
struct HelperText {
  char *text = nullptr;
  ~HelperText() {
    if (text) cJBJNI::freeMemory(text);
  }
};

// ---- Java to the language ---------------------------------------------------

// The heap id of the wrapper object's language object, 0 for a null object
// or a cookie of 0 or less; false when the bridge refuses.
bool heap_id_of(JNIEnv *env, int cookie, jobject object, JIX_HVID &id) {
  // Stays -1 for a null object and is set back to -1 when getCookie throws, so an object whose
  // cookie cannot be read is passed on as the null reference instead of failing the conversion.
  jlong object_cookie = -1;
  if (object) {
    try {
      object_cookie = cJBJNI::CallLongMethodA(env, object, g_get_cookie, "getCookie", nullptr);
    } catch (const cJBExcept &) {
      object_cookie = -1;
    }
  }
  id = 0;
  if (!object || object_cookie <= 0) return true;
  const int32_t hvid = Bml().ObjRefCookie2Hvid(cookie, static_cast<int32_t>(object_cookie));
  if (hvid < 0) return false;
  id = static_cast<JIX_HVID>(hvid);
  return true;
}

JIX_VARIABLE *object_reference(int cookie, JIX_HVID id) {
  JIX_VARIABLE *v = new_variable(cookie);
  if (v) {
    v->type = JIX_TYP_OBJREF;
    v->value.hvid = id;
  }
  return v;
}

// A text (modified UTF-8) copied into bridge memory; an empty text for a
// null string.
char *text_copy(JNIEnv *env, int cookie, jstring s, int32_t &length) {
  const char *chars = s ? cJBJNI::GetStringUTFChars(env, s, nullptr, "text") : nullptr;
  const size_t n = chars ? std::strlen(chars) : 0;
  // At least one byte is requested even for an empty text, so convert can take a null result to
  // mean that the allocation failed.
  char *copy = allocate<char>(cookie, n + 1);
  if (copy && n) std::memcpy(copy, chars, n);
  if (chars) cJBJNI::ReleaseStringUTFChars(env, s, chars, "text");
  length = static_cast<int32_t>(n);
  return copy;
}

// The JNI signature of an array object: its primitive form, or depth "["
// and String or Object.
char *array_signature(JNIEnv *env, jobject array) {
  // Either way the result is helper memory that the caller owns: convert frees it or hands it on
  // to its own caller.
  if (char *primitive = cJBReflUtil::isObjectPrimitiveArray(env, array)) return primitive;
  const int depth = cJBReflUtil::getObjectArrayDepth(env, array);
  HelperText name;
  name.text = cJBReflUtil::getObjectClassName(env, array);
  // The class name comes in dotted form with its own brackets, such as "[[Ljava.lang.String;". The
  // brackets are skipped and written anew from the depth, and the name is rewritten with slashes,
  // so a String[][] gives "[[Ljava/lang/String;". An array of any other class, Integer[] for
  // example, is described as an array of Object.
  const char *after = name.text ? name.text : "";
  while (*after == '[') after++;
  std::string sig(static_cast<size_t>(depth > 0 ? depth : 0), '[');
  sig += std::strncmp(after, "Ljava.lang.String;", 18) == 0 ? "Ljava/lang/String;" : "Ljava/lang/Object;";
  char *out = cJBJNI::allocateMemory(static_cast<int>(sig.size() + 1));
  if (out) std::memcpy(out, sig.c_str(), sig.size() + 1);
  return out;
}

// An element fetched in its Java form, stored in the language's.
void store_element(unsigned char *dest, const unsigned char *source, char letter) {
  switch (letter) {
    case 'B': dest[0] = source[0]; break;
    case 'C': dest[0] = source[0]; break;  // a char keeps its low byte
    case 'S': std::memcpy(dest, source, 2); break;
    case 'Z': {
      // A Java boolean takes one byte and the language's integer two, so the value is widened
      // through a JIX_INT; any nonzero byte becomes 1.
      const JIX_INT b = *source ? 1 : 0;
      std::memcpy(dest, &b, 2);
      break;
    }
    case 'I':
    case 'F': std::memcpy(dest, source, 4); break;
    case 'J':
    case 'D': std::memcpy(dest, source, 8); break;
    default: break;
  }
}

// Builds the variable in stages: measure the Java array, allocate the data block, fill it by one
// of three routes (references, direct copy, element by element), then add the JIX_ARRAY header and
// the variable. The caller keeps ownership of sig. A null result makes convert report failure.
JIX_VARIABLE *convert_array(JNIEnv *env, int cookie, int flags, jarray array, const char *sig) {
  int64_t dims[cJBJNIArray::MAX_RANK] = {};
  const int count = cJBJNIArray::GetArrayLengths(env, array, sig, dims);
  // An array without elements stops here as well, so an empty Java array yields no variable and
  // its conversion fails.
  if (count <= 0) return nullptr;
  int type = 0, size = 0, java_size = 0, rank = 0;
  JNISigToArrayInfo(sig, &type, &size, &java_size, &rank);
  if (!type || !size || !java_size || rank < 1 || rank > JIX_MAX_ARRAY_DIM) return nullptr;
  // The signature has one bracket for each dimension, so skipping rank characters reaches the
  // element type: "[[I" with rank 2 leaves "I".
  const char *element = sig + rank;
  const char letter = element[0];
  // The data block holds whole JIX_STRING records that point to separately allocated texts, so the
  // element size is that of the record.
  if (type == JIX_TYP_STRING) size = static_cast<int>(sizeof(JIX_STRING));
  const bool majority = (flags & kConvertMajority) ? cJBJNIArray::CONVOLVEMAJORITY
                                                   : cJBJNIArray::DONOT_CONVOLVEMAJORITY;
  // Widened to 64 bits before multiplying, so a large array does not overflow int. An int[2][3]
  // has 6 elements of 4 bytes, which makes 24.
  const uint64_t length = static_cast<uint64_t>(size) * static_cast<uint64_t>(count);
  auto *data = allocate<unsigned char>(cookie, length);
  if (!data) return nullptr;
  bool ok = true;
  if (letter == 'L') {
    void *fetched =
        cJBJNIArray::GetArrayObjects(env, majority, nullptr, array, count, rank, dims, cJBJNI::GLOBAL_REF);
    if (!fetched) {
      Bml().ReleaseMemory(cookie, data);
      return nullptr;
    }
    auto *refs = static_cast<jobject *>(fetched);
    // The loop runs to the end even after a failure, because each fetched element is a global
    // reference that has to be deleted; once ok is false the elements are no longer converted.
    for (int i = 0; i < count; i++) {
      jobject el = refs[i];
      if (ok && type == JIX_TYP_STRING) {
        auto &s = reinterpret_cast<JIX_STRING *>(data)[i];
        HelperText native;
        // A null element becomes an empty string, with length 0 and a one-byte block of its own.
        native.text = el ? cJBJNIUtil::GetStringNativeChars(env, static_cast<jstring>(el)) : nullptr;
        const size_t n = native.text ? std::strlen(native.text) : 0;
        char *copy = allocate<char>(cookie, n + 1);
        if (!copy) {
          ok = false;
        } else {
          if (n) std::memcpy(copy, native.text, n);
          s = JIX_STRING{static_cast<int32_t>(n), 0, copy};
        }
      } else if (ok) {
        // A null element keeps heap id 0, the null object reference.
        JIX_HVID id = 0;
        ok = heap_id_of(env, cookie, el, id);
        std::memcpy(data + static_cast<size_t>(i) * sizeof(JIX_HVID), &id, sizeof id);
      }
      if (el) cJBJNI::DeleteGlobalRef(env, el, "array element");
    }
    cJBJNI::freeMemory(static_cast<char *>(fetched));
  } else if (!cJBJNIArray::mustJIXValBeConverted(type, letter, java_size)) {
    // Java and the language store this element type alike, so the helper writes straight into the
    // data block and no second buffer is needed.
    ok = cJBJNIArray::GetArrayNatives(env, majority, data, array, count, letter, rank, dims) != nullptr;
  } else {
    // With no destination given the helper returns a buffer of its own, which is freed below.
    // Source and destination are stepped separately because their element sizes differ: a Java
    // char takes two bytes and lands in one.
    auto *fetched = static_cast<unsigned char *>(
        cJBJNIArray::GetArrayNatives(env, majority, nullptr, array, count, letter, rank, dims));
    ok = fetched != nullptr;
    const int java = cJBJNIUtil::getJNITypeSize(letter);
    for (int i = 0; ok && i < count; i++)
      store_element(data + static_cast<size_t>(i) * size, fetched + static_cast<size_t>(i) * java, letter);
    if (fetched) cJBJNI::freeMemory(reinterpret_cast<char *>(fetched));
  }
  // Nothing refers to the data block until the header is filled in, so if either allocation fails
  // the header and the block have to be released here by hand.
  auto *a = ok ? allocate<JIX_ARRAY>(cookie, sizeof(JIX_ARRAY)) : nullptr;
  JIX_VARIABLE *v = a ? new_variable(cookie) : nullptr;
  if (!v) {
    if (a) Bml().ReleaseMemory(cookie, a);
    Bml().ReleaseMemory(cookie, data);
    return nullptr;
  }
  a->elt_len = size;
  a->arr_len = static_cast<JIX_MEMINT>(length);
  a->n_elts = count;
  a->data = data;
  // Dimensions beyond the rank are set to 1. An int[2][3] gets 2, 3, 1 and so on with
  // kConvertMajority, and 3, 2, 1 and so on without it.
  a->n_dim = static_cast<UCHAR>(rank);
  // In index order the language's dimensions are Java's; in memory order
  // they are Java's reversed.
  for (int i = 0; i < JIX_MAX_ARRAY_DIM; i++) a->dim[i] = i >= rank ? 1 : majority ? dims[i] : dims[rank - 1 - i];
  a->guard = JIX_ARRAY_GUARD;
  v->type = static_cast<UCHAR>(type);
  // freeConvertedVariables looks at the array flag to tell that value.arr is in use; the type
  // alone would not show it, since an array of strings also has type JIX_TYP_STRING.
  v->flags = JIX_VAR_ARRAY | JIX_VAR_DYNAMIC;
  v->value.arr = a;
  return v;
}

// A scalar of a value class; false (after the report) when its value could
// not be read.
bool value_scalar(JNIEnv *env, int cookie, const ValueClass &c, jobject object, JIX_VARIABLE **out) {
  // Filled on the stack first, so a getter that throws leaves no bridge memory behind, and the
  // final assignment sets every field of the new variable, flags included.
  JIX_VARIABLE value{};
  value.type = static_cast<UCHAR>(c.type);
  try {
    switch (c.getter_sig[2]) {
      case 'I': {
        const jint i = cJBJNI::CallIntMethodA(env, object, c.get, c.getter, nullptr);
        if (c.type == JIX_TYP_INT)
          value.value.i = static_cast<JIX_INT>(i);
        else
          value.value.l = i;
        break;
      }
      case 'B':
        value.value.c = static_cast<UCHAR>(cJBJNI::CallByteMethodA(env, object, c.get, c.getter, nullptr));
        break;
      case 'S': value.value.i = cJBJNI::CallShortMethodA(env, object, c.get, c.getter, nullptr); break;
      case 'J': value.value.l64 = cJBJNI::CallLongMethodA(env, object, c.get, c.getter, nullptr); break;
      case 'F': value.value.f = cJBJNI::CallFloatMethodA(env, object, c.get, c.getter, nullptr); break;
      case 'D': value.value.d = cJBJNI::CallDoubleMethodA(env, object, c.get, c.getter, nullptr); break;
      default: return false;
    }
  } catch (const cJBExcept &) {
    reportError(("Error converting \"" + qualified(c.name) + "\" to JIX Variable").c_str());
    return false;
  }
  JIX_VARIABLE *v = new_variable(cookie);
  if (!v) return false;
  *v = value;
  *out = v;
  return true;
}

// The order of the tests matters: a null object passes the first instance test and so becomes a
// null object reference. Callers have to look at *out as well as the result, because true with a
// null *out means that the object has no counterpart in the language.
bool convert(JNIEnv *env, int cookie, int flags, jobject object, char **signature, JIX_VARIABLE **out) {
  *out = nullptr;
  if (cJBJNI::IsInstanceOf(env, object, g_object_i)) {  // a null reference counts as one
    JIX_HVID id = 0;
    if (!heap_id_of(env, cookie, object, id)) return false;
    *out = object_reference(cookie, id);
    return *out != nullptr;
  }
  const ValueClass &string = g_values[kString];
  if (cJBJNI::IsInstanceOf(env, object, string.cls)) {
    jstring s = nullptr;
    try {
      s = static_cast<jstring>(
          cJBJNI::CallObjectMethodA(env, object, string.get, cJBJNI::LOCAL_REF, "stringValue", nullptr));
    } catch (const cJBExcept &) {
      // A string that cannot be read is treated like a null one, and text_copy turns both into an
      // empty text.
      s = nullptr;
    }
    Local hold(env, s);
    JIX_VARIABLE *v = new_variable(cookie);
    if (!v) return false;
    int32_t length = 0;
    char *text = text_copy(env, cookie, s, length);
    if (!text) {
      Bml().ReleaseMemory(cookie, v);
      return false;
    }
    v->type = JIX_TYP_STRING;
    v->flags = JIX_VAR_DYNAMIC;
    v->value.str = JIX_STRING{length, 0, text};
    *out = v;
    return true;
  }
  // The scalar value classes; one whose value cannot be read is tested
  // against the classes after it.
  for (int k = kBoolean; k <= kDouble; k++)
    if (cJBJNI::IsInstanceOf(env, object, g_values[k].cls) && value_scalar(env, cookie, g_values[k], object, out))
      return true;
  const ValueClass &array = g_values[kArray];
  if (cJBJNI::IsInstanceOf(env, object, array.cls)) {
    // Not caught here, unlike the string getter: a cJBExcept from getValue passes up to
    // javaObjectToJIXVptr, which returns false.
    jobject value = cJBJNI::CallObjectMethodA(env, object, array.get, cJBJNI::LOCAL_REF, "getValue", nullptr);
    Local hold(env, value);
    if (!value) {
      *out = object_reference(cookie, 0);
      return *out != nullptr;
    }
    // The wrapper can hold any Object, so a value that is not an array is refused before it is
    // cast to jarray.
    if (cJBReflUtil::getObjectArrayDepth(env, value) < 1) return false;
    char *sig = array_signature(env, value);
    if (!sig) return false;
    *out = convert_array(env, cookie, flags, static_cast<jarray>(value), sig);
    // The signature goes to the caller, who must then free it with cJBJNI::freeMemory, when one
    // was asked for and a variable was made; otherwise it is freed here.
    if (signature && *out)
      *signature = sig;
    else
      cJBJNI::freeMemory(sig);
    return *out != nullptr;
  }
  return true;  // any other object: no variable
}

// ---- The language to Java ---------------------------------------------------

jobject construct(JNIEnv *env, ValueIndex which, const jvalue &arg) {
  // which must name a class with a constructor signature, so not kBoolean or kChar, whose ctor
  // stays null. The result is a local reference.
  const ValueClass &c = g_values[which];
  return cJBJNI::NewObjectA(env, c.cls, c.ctor, cJBJNI::LOCAL_REF, c.name, &arg);
}

// An unsigned type shares the letter of the signed type of its width, as Java has no unsigned
// counterpart. The result 0 makes java_array return null.
char letter_of(int type) {
  switch (type) {
    case JIX_TYP_BYTE: return 'B';
    case JIX_TYP_INT:
    case JIX_TYP_UINT: return 'S';
    case JIX_TYP_LONG:
    case JIX_TYP_ULONG: return 'I';
    case JIX_TYP_FLOAT: return 'F';
    case JIX_TYP_DOUBLE: return 'D';
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return 'J';
    case JIX_TYP_STRING:
    case JIX_TYP_OBJREF: return 'L';
    default: return 0;
  }
}

jobject java_array(JNIEnv *env, int flags, const JIX_VARIABLE *v, const char *signature) {
  const JIX_ARRAY &a = *v->value.arr;
  char letter = letter_of(v->type);
  // A signature overrides the choice by element type. It is what brings an array of JIX_TYP_INT
  // back as a boolean array, where the type alone would give short.
  if (signature) {
    // The query takes both pointers by address, so it works on local copies and the caller's own
    // are left alone.
    const char *cursor = signature;
    JIX_VARIABLE *value = const_cast<JIX_VARIABLE *>(v);
    letter = queryJNISigForArrayType(&cursor, &value);
  }
  const bool majority = (flags & kConvertMajority) ? cJBJNIArray::CONVOLVEMAJORITY
                                                   : cJBJNIArray::DONOT_CONVOLVEMAJORITY;
  const int count = static_cast<int>(a.n_elts);
  int64_t dims[JIX_MAX_ARRAY_DIM];
  for (int i = 0; i < JIX_MAX_ARRAY_DIM; i++) dims[i] = a.dim[i];
  const int size = JIXTypeSize(v->type);
  jobject made = nullptr;
  switch (letter) {
#define JJIX_CREATE(L, Name) \
  case L: \
    made = cJBJNIArray::createJNI##Name##Array(env, majority, count, a.n_dim, dims, a.data, v->type, size, 1, 0, \
                                               cJBJNI::GLOBAL_REF); \
    break;
    JJIX_CREATE('Z', Boolean)
    JJIX_CREATE('B', Byte)
    JJIX_CREATE('C', Char)
    JJIX_CREATE('S', Short)
    JJIX_CREATE('I', Int)
    JJIX_CREATE('J', Long)
    JJIX_CREATE('F', Float)
    JJIX_CREATE('D', Double)
#undef JJIX_CREATE
    case 'L': {
      if (v->type != JIX_TYP_STRING) return nullptr;  // only strings have a Java form
      // Both vectors get their full size up front. If texts grew while the table was being filled,
      // its strings could move and leave dangling pointers in the table.
      std::vector<std::string> texts(static_cast<size_t>(count));
      std::vector<const char *> table(static_cast<size_t>(count));
      const auto *s = reinterpret_cast<const JIX_STRING *>(a.data);
      for (int i = 0; i < count; i++) {
        // The language's strings are counted, so each is copied by its length to gain a
        // terminator. A null text or a length of 0 or less gives an empty string.
        texts[static_cast<size_t>(i)] = s[i].slen > 0 && s[i].s ? std::string(s[i].s, static_cast<size_t>(s[i].slen))
                                                                : "";
        table[static_cast<size_t>(i)] = texts[static_cast<size_t>(i)].c_str();
      }
      made = cJBJNIArray::createJNIStringOrObjectArray(env, majority, count, a.n_dim, dims, table.data(),
                                                       JIX_TYP_STRING, 8, 1, 0, cJBJNI::GLOBAL_REF);
      break;
    }
    default: return nullptr;
  }
  if (!made) return nullptr;
  jvalue arg;
  arg.l = made;
  jobject wrapped = nullptr;
  // The array is held by a global reference, which Local does not handle, so it is deleted by hand
  // on both ways out before the exception travels on to JIXVptrToJavaObject.
  try {
    wrapped = construct(env, kArray, arg);
  } catch (...) {
    cJBJNI::DeleteGlobalRef(env, made, "array");
    throw;
  }
  cJBJNI::DeleteGlobalRef(env, made, "array");
  return wrapped;
}

// ---- Events ---------------------------------------------------------------------

jclass g_mouse = nullptr, g_wheel = nullptr, g_key = nullptr, g_component_event = nullptr;

// A class as a global reference.
void take_class(JNIEnv *env, jclass *slot, const std::string &name) {
  // FindClass gives a local reference, valid only during the current native call; the class is
  // kept through a global one and the local is dropped by hold.
  jclass local = cJBJNI::FindClass(env, name.c_str(), cJBJNI::LOCAL_REF, name.c_str());
  Local hold(env, local);
  cJBJNI::setGlobalReference(env, slot, local, name.c_str());
}

// Called at the start of each event conversion, not from InitConversionClasses, so value
// conversion alone does not load the AWT classes. Later calls find the slots filled and do
// nothing.
void take_awt_classes(JNIEnv *env) {
  if (!g_component) {
    take_class(env, &g_component, "java/awt/Component");
    g_width = cJBJNI::GetMethodID(env, g_component, "getWidth", "()I");
    g_height = cJBJNI::GetMethodID(env, g_component, "getHeight", "()I");
  }
  if (!g_mouse) {
    auto take = [&](jclass *slot, const char *name) { take_class(env, slot, name); };
    take(&g_mouse, "java/awt/event/MouseEvent");
    take(&g_wheel, "java/awt/event/MouseWheelEvent");
    take(&g_key, "java/awt/event/KeyEvent");
    take(&g_component_event, "java/awt/event/ComponentEvent");
  }
}

// Looks the method up on the object's own class at each call, so no id has to be kept and methods
// of a subclass, such as getWheelRotation, are found too.
jint call_int(JNIEnv *env, jobject object, const char *name, const char *sig = "()I") {
  jclass cls = cJBJNI::GetObjectClass(env, object, cJBJNI::LOCAL_REF, name);
  Local hold(env, cls);
  return cJBJNI::CallIntMethodA(env, object, cJBJNI::GetMethodID(env, cls, name, sig), name, nullptr);
}

// Returns a local reference that the caller must release, or null when the event has no component.
jobject component_of(JNIEnv *env, jobject event) {
  jclass cls = cJBJNI::GetObjectClass(env, event, cJBJNI::LOCAL_REF, "getComponent");
  Local hold(env, cls);
  return cJBJNI::CallObjectMethodA(env, event,
                                   cJBJNI::GetMethodID(env, cls, "getComponent", "()Ljava/awt/Component;"),
                                   cJBJNI::LOCAL_REF, "getComponent", nullptr);
}

// Caps Lock from the drawing canvas; false when the component is none or
// the call fails.
bool caps_locked(JNIEnv *env, jobject component) {
  try {
    if (!g_canvas) {
      take_class(env, &g_canvas, qualified("JJIXCanvas"));
      g_caps_locked = cJBJNI::GetMethodID(env, g_canvas, "isCapsLocked", "()Z");
    }
    // The null test has to come first, because IsInstanceOf accepts a null reference and the call
    // would then be made on no object.
    return component && cJBJNI::IsInstanceOf(env, component, g_canvas) &&
           cJBJNI::CallBooleanMethodA(env, component, g_caps_locked, "isCapsLocked", nullptr);
  } catch (const cJBExcept &) {
    return false;
  }
}

// The button of a mouse event's modifiers, and the modifiers of the record.
int button_of(jint m) { return (m & 0x10) ? 1 : (m & 0x8) ? 2 : (m & 0x4) ? 4 : 0; }
int modifiers_of(jint m, bool caps) {
  // Bits 0x1, 0x2 and 0x8 keep their values, while 4 in the result comes from Caps Lock and not
  // from bit 0x4 of m. So m = 0x5 gives 1 without Caps Lock and 5 with it.
  return (m & 0x1 ? 1 : 0) | (m & 0x2 ? 2 : 0) | (caps ? 4 : 0) | (m & 0x8 ? 8 : 0);
}

// An AWT key code that the record names (0: a character key).
int special_key(jint code) {
  switch (code) {
    case 16: return 1;
    case 17: return 2;
    case 20: return 3;
    case 157: return 4;
    case 37: return 5;
    case 39: return 6;
    case 38: return 7;
    case 40: return 8;
    case 33: return 9;
    case 34: return 10;
    case 36: return 11;
    case 35: return 12;
    default: return 0;
  }
}

int key_character(jint code, jchar character) {
  if (code == 10) return 13;
  if (code == 127) return 127;
  // Just the low byte is kept, and as a signed value: 0x41 stays 65, 0xE9 becomes -23. AWT's
  // undefined character 0xFFFF has the low byte 0xFF, which reads as -1 and is reported as 0.
  const auto low = static_cast<signed char>(character & 0xFF);
  return low == -1 ? 0 : low;
}

}  // namespace

// ---- Interface ----------------------------------------------------------------------

void InitConversionClasses(JNIEnv *env) {
  // Has to succeed before the first conversion. There is no catch here, so a cJBExcept from a
  // lookup reaches the caller, possibly with some of the classes already taken.
  auto take = [&](jclass *slot, const std::string &name) { take_class(env, slot, name); };
  take(&g_object_i, qualified("JJIXObjectI"));
  g_get_cookie = cJBJNI::GetMethodID(env, g_object_i, "getCookie", "()J");
  take(&g_key_extra, qualified("JJIXKeyEventExtra"));
  g_extra_x = cJBJNI::GetMethodID(env, g_key_extra, "getX", "()I");
  g_extra_y = cJBJNI::GetMethodID(env, g_key_extra, "getY", "()I");
  for (ValueClass &c : g_values) {
    take(&c.cls, qualified(c.name));
    c.get = cJBJNI::GetMethodID(env, c.cls, c.getter, c.getter_sig);
    // Asked for only where a signature is given, as a lookup with a null signature would be
    // invalid.
    if (c.ctor_sig) c.ctor = cJBJNI::GetMethodID(env, c.cls, "<init>", c.ctor_sig);
  }
}

void ReleaseConversionClasses(JNIEnv *env) {
  // Slots can be null, since the canvas and AWT classes are not taken until an event needs them.
  for (jclass *slot :
       {&g_object_i, &g_key_extra, &g_canvas, &g_component, &g_mouse, &g_wheel, &g_key, &g_component_event})
    if (*slot) cJBJNI::deleteGlobalReference(env, slot, "conversion class");
  for (ValueClass &c : g_values)
    if (c.cls) cJBJNI::deleteGlobalReference(env, &c.cls, c.name);
}

bool javaObjectToJIXVptr(JNIEnv *env, int cookie, int flags, jobject object, char **signature, JIX_VARIABLE **out) {
  // Cleared before anything can fail, so the caller can test the pointer after a false result too.
  if (signature) *signature = nullptr;
  try {
    return convert(env, cookie, flags, object, signature, out);
  } catch (const cJBExcept &) {
    return false;
  }
}

// All or nothing: either every object is converted and the table passes to the caller, who frees
// it with freeConvertedVariables, or everything made so far is released. The entries of signatures
// must be null on entry, because the cleanup reads entry i even when fetching the argument failed
// before that entry was written.
bool javaObjectsToJIXVptrs(JNIEnv *env, int cookie, int count, const int32_t *flags, jobjectArray objects,
                           char **signatures, JIX_VARIABLE ***out) {
  *out = nullptr;
  // No arguments is a success with a null table, which freeConvertedVariables accepts.
  if (count <= 0) return true;
  auto **table = static_cast<JIX_VARIABLE **>(
      Bml().AllocateMemory(cookie, sizeof(JIX_VARIABLE *) * static_cast<uint64_t>(count)));
  if (!table) return false;
  for (int i = 0; i < count; i++) {
    bool ok = false;
    try {
      jobject el = cJBJNI::GetObjectArrayElement(env, objects, i, cJBJNI::LOCAL_REF, "argument");
      // Releases each argument at the end of its pass, so a long argument list does not pile up
      // local references.
      Local hold(env, el);
      ok = javaObjectToJIXVptr(env, cookie, flags ? flags[i] : 0, el, signatures ? &signatures[i] : nullptr,
                               &table[i]);
    } catch (const cJBExcept &) {
      ok = false;
    }
    if (!ok) {
      // Runs up to and including i, and exchange leaves null behind so the caller cannot free a
      // signature twice.
      for (int k = 0; signatures && k <= i; k++)
        if (signatures[k]) cJBJNI::freeMemory(std::exchange(signatures[k], nullptr));
      // Passes i and not i + 1, because the failed entry holds no variable and may not even have
      // been set. The call releases the table too.
      freeConvertedVariables(cookie, i, table);
      return false;
    }
  }
  *out = table;
  return true;
}

// Null stands for a null variable, for a type without a Java form and for a failed JNI call alike;
// the caller cannot tell them apart. Otherwise the result is a local reference.
jobject JIXVptrToJavaObject(JNIEnv *env, int flags, int, const JIX_VARIABLE *v, const char *signature) {
  if (!v) return nullptr;
  try {
    if ((v->flags & JIX_VAR_ARRAY) && v->value.arr) return java_array(env, flags, v, signature);
    jvalue arg;
    switch (v->type) {
      case JIX_TYP_BYTE: arg.b = static_cast<jbyte>(v->value.c); return construct(env, kByte, arg);
      case JIX_TYP_INT: arg.s = v->value.i; return construct(env, kShort, arg);
      // The bits are kept and read as signed: 40000 arrives in Java as -25536. The wider unsigned
      // types below behave the same way.
      case JIX_TYP_UINT: arg.s = static_cast<jshort>(v->value.ui); return construct(env, kShort, arg);
      case JIX_TYP_LONG: arg.i = v->value.l; return construct(env, kInteger, arg);
      case JIX_TYP_ULONG: arg.i = static_cast<jint>(v->value.ul); return construct(env, kInteger, arg);
      case JIX_TYP_FLOAT: arg.f = v->value.f; return construct(env, kFloat, arg);
      case JIX_TYP_DOUBLE: arg.d = v->value.d; return construct(env, kDouble, arg);
      case JIX_TYP_LONG64: arg.j = v->value.l64; return construct(env, kLong, arg);
      case JIX_TYP_ULONG64: arg.j = static_cast<jlong>(v->value.ul64); return construct(env, kLong, arg);
      case JIX_TYP_STRING: {
        // A null text is a null Java string.
        const JIX_STRING &s = v->value.str;
        // Copied by length to gain a terminator. Since NewStringUTF reads up to the first zero
        // byte, a text with one inside is cut there.
        const std::string text = s.slen > 0 && s.s ? std::string(s.s, static_cast<size_t>(s.slen)) : "";
        jstring j = s.s ? cJBJNI::NewStringUTF(env, text.c_str(), cJBJNI::LOCAL_REF) : nullptr;
        Local hold(env, j);
        arg.l = j;
        return construct(env, kString, arg);
      }
      default: return nullptr;  // undefined, complex, structures, pointers, objects
    }
  } catch (const cJBExcept &) {
    return nullptr;
  }
}

void freeConvertedVariables(int cookie, int count, JIX_VARIABLE **table) {
  if (!table) return;
  for (int i = 0; i < count; i++) {
    JIX_VARIABLE *v = table[i];
    // An object without a counterpart in the language leaves a null entry in a successful table.
    if (!v) continue;
    // The array flag has to be tested before the string type: an array of strings has both, and
    // its value holds an array pointer, not a string.
    if (v->flags & JIX_VAR_ARRAY)
      Bml().ReleaseMemory(cookie, v->value.arr);
    else if (v->type == JIX_TYP_STRING && (v->flags & JIX_VAR_DYNAMIC))
      Bml().ReleaseMemory(cookie, v->value.str.s);
    // Comes after its contents, because the pointer to them is read from the variable itself.
    Bml().ReleaseMemory(cookie, v);
  }
  Bml().ReleaseMemory(cookie, table);
}

bool javaEventToBMLEvent(JNIEnv *env, int, jobject event, jobject extra, JIX_BML_EVENT *out) {
  *out = JIX_BML_EVENT{};
  try {
    take_awt_classes(env);
    // The mouse and key tests must come before the component test at the end: in AWT both classes
    // derive from ComponentEvent, so the general test would catch them first. Wheel events are
    // mouse events too and are told apart by their id.
    if (cJBJNI::IsInstanceOf(env, event, g_mouse)) {
      const jint x = call_int(env, event, "getX"), y = call_int(env, event, "getY");
      const jint m = call_int(env, event, "getModifiers"), clicks = call_int(env, event, "getClickCount");
      const jint id = call_int(env, event, "getID");
      jobject component = component_of(env, event);
      Local hold(env, component);
      const jint height = component ? cJBJNI::CallIntMethodA(env, component, g_height, "getHeight", nullptr) : 0;
      // AWT counts y downwards from the top, while the record counts upwards from the bottom: with
      // a height of 300, y = 20 becomes 280. Without a component the height is 0 and the result is
      // -y.
      const int fy = height - y;
      const bool caps = caps_locked(env, component);
      switch (id) {
        case 501:
          *out = JIX_BML_EVENT{1, {x, fy, button_of(m), modifiers_of(m, caps), clicks, 0, 0, 0}};
          return true;
        case 502: *out = JIX_BML_EVENT{2, {x, fy, button_of(m), 0, 0, 0, 0, 0}}; return true;
        case 503:
        case 506: *out = JIX_BML_EVENT{3, {x, fy, modifiers_of(m, caps), 0, 0, 0, 0, 0}}; return true;
        // These two carry no data beyond their kind; the other fields stay zero from the reset at
        // the start.
        case 504: out->kind = 7; return true;
        case 505: out->kind = 8; return true;
        case 507: {
          const jint rotation = call_int(env, event, "getWheelRotation");
          *out = JIX_BML_EVENT{10, {x, fy, -rotation, modifiers_of(m, caps), 0, 0, 0, 0}};
          return true;
        }
        // Other mouse ids, 500 for example, produce no record, and *out stays cleared.
        default: return false;
      }
    }
    if (cJBJNI::IsInstanceOf(env, event, g_key)) {
      const jint id = call_int(env, event, "getID");
      jobject component = component_of(env, event);
      Local hold(env, component);
      jclass cls = cJBJNI::GetObjectClass(env, event, cJBJNI::LOCAL_REF, "key");
      Local hold_cls(env, cls);
      const jchar c = cJBJNI::CallCharMethodA(env, event, cJBJNI::GetMethodID(env, cls, "getKeyChar", "()C"),
                                              "getKeyChar", nullptr);
      const jint code = call_int(env, event, "getKeyCode");
      const jint m = call_int(env, event, "getModifiers");
      // The pointer position of a key event comes from extra. Without it x and y are 0, so the
      // record's vertical position equals the component's height.
      const jint x = extra ? cJBJNI::CallIntMethodA(env, extra, g_extra_x, "getX", nullptr) : 0;
      const jint y = extra ? cJBJNI::CallIntMethodA(env, extra, g_extra_y, "getY", nullptr) : 0;
      const jint height = component ? cJBJNI::CallIntMethodA(env, component, g_height, "getHeight", nullptr) : 0;
      const bool pressed = id == 401;
      // Caps Lock is asked for on a press only; in any other key event its modifier bit stays
      // clear.
      const bool caps = pressed && caps_locked(env, component);
      const int special = special_key(code);
      // A key is either special or a character. Code 37 gives special 5 with character 0, while
      // code 65 with 'a' gives special 0 and character 97.
      const int is_char = special ? 0 : 1;
      *out = JIX_BML_EVENT{4,
                           {is_char, special ? 0 : key_character(code, c), special, x, height - y, pressed ? 1 : 0,
                            id == 402 ? 1 : 0, modifiers_of(m, caps)}};
      return true;
    }
    if (cJBJNI::IsInstanceOf(env, event, g_component_event)) {
      jobject component = component_of(env, event);
      Local hold(env, component);
      // Without a component there is no size to report, so no record is made.
      if (!component) return false;
      *out =
          JIX_BML_EVENT{6,
                        {cJBJNI::CallIntMethodA(env, component, g_width, "getWidth", nullptr),
                         cJBJNI::CallIntMethodA(env, component, g_height, "getHeight", nullptr), 0, 0, 0, 0, 0, 0}};
      return true;
    }
  } catch (const cJBExcept &) {
    *out = JIX_BML_EVENT{};
  }
  return false;
}

// Makes the record from a component alone, without an AWT event: origin 0, 0 and then the full
// width and height.
bool exposeEvent(JNIEnv *env, jobject component, JIX_BML_EVENT *out) {
  *out = JIX_BML_EVENT{};
  if (!component) return false;
  try {
    take_awt_classes(env);
    *out = JIX_BML_EVENT{5,
                         {0, 0, cJBJNI::CallIntMethodA(env, component, g_width, "getWidth", nullptr),
                          cJBJNI::CallIntMethodA(env, component, g_height, "getHeight", nullptr), 0, 0, 0, 0}};
    return true;
  } catch (const cJBExcept &) {
    // The record is assigned after both size calls have returned, so *out is still cleared here.
    return false;
  }
}

}  // namespace jjix
