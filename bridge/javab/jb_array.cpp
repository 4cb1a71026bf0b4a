// Array conversion between language and Java arrays.
#include "jb_array.hpp"

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "jb_jni.hpp"
#include "jb_jniutil.hpp"
#include "jb_log.hpp"
#include "jb_sig.hpp"
#include "jix_export.h"

// Turns flat language data into Java arrays of any rank up to MAX_RANK, and copies Java arrays
// back into flat memory. The create functions recurse from the outermost dimension inwards, build
// the innermost rows with make1D or makeObject1D, and hand the caller a global reference. For the
// way back, GetArrayLengths measures the array first; its lengths then go to GetArrayNatives or
// GetArrayObjects, which walk the nested arrays with Walk. Both directions use the same index
// arithmetic: with majority true the first dimension varies fastest in flat memory, otherwise the
// last one does.
const bool cJBJNIArray::CONVOLVEMAJORITY = true;
const bool cJBJNIArray::DONOT_CONVOLVEMAJORITY = false;

cJBJNIArray::~cJBJNIArray() = default;

// ---- element conversion -------------------------------------------------------------

int64_t jbFloatToInt64(double value) {
  // The tests come before the cast because converting NaN or an out-of-range double to an integer
  // is undefined in C++. The upper literal rounds to 2^63 as a double, so 2^63 itself is caught
  // too. Results: NaN gives 0, 1e300 gives INT64_MAX, -2.7 gives -2.
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);  // toward zero
}

namespace {

// Reads the element through memcpy, so the data needs no particular alignment. The index counts
// elements of S, not bytes.
template <class S> S at(const void *data, int64_t index) {
  S v;
  std::memcpy(&v, static_cast<const char *>(data) + index * static_cast<int64_t>(sizeof(S)), sizeof(S));
  return v;
}


}  // namespace

// Bytes are read as unsigned, so 200 stays 200 here and turns into -56 only when a caller narrows
// it to jbyte. An unsigned 64-bit value keeps its bit pattern, so one above INT64_MAX comes out
// negative. A type code not listed gives 0.
int64_t jbElementAsInt64(const void *data, int64_t index, int typeCode) {
  switch (typeCode) {
    case JIX_TYP_BYTE: return at<uint8_t>(data, index);
    case JIX_TYP_INT: return at<int16_t>(data, index);
    case JIX_TYP_LONG: return at<int32_t>(data, index);
    case JIX_TYP_UINT: return at<uint16_t>(data, index);
    case JIX_TYP_ULONG: return at<uint32_t>(data, index);
    case JIX_TYP_LONG64: return at<int64_t>(data, index);
    case JIX_TYP_ULONG64: return static_cast<int64_t>(at<uint64_t>(data, index));
    case JIX_TYP_FLOAT: return jbFloatToInt64(at<float>(data, index));
    case JIX_TYP_DOUBLE: return jbFloatToInt64(at<double>(data, index));
    default: return 0;
  }
}

// Unsigned 64-bit values need their own case: through the signed path the largest one would arrive
// as -1.0. The remaining integer types go through int64, and an unknown type gives 0.0.
double jbElementAsDouble(const void *data, int64_t index, int typeCode) {
  switch (typeCode) {
    case JIX_TYP_FLOAT: return at<float>(data, index);
    case JIX_TYP_DOUBLE: return at<double>(data, index);
    case JIX_TYP_ULONG64: return static_cast<double>(at<uint64_t>(data, index));  // unsigned, not signed
    default: return static_cast<double>(jbElementAsInt64(data, index, typeCode));
  }
}

namespace {

// Clamping happens at 64 bits, not at the width of J; narrower targets then keep the low bits. A
// double 3e9 for jint becomes 3000000000 and then -1294967296, and a 32-bit 70000 for jchar
// becomes 4464.
template <class J> J convertElement(const void *data, int64_t index, int typeCode) {
  if constexpr (std::is_same_v<J, jfloat>) {
    // A float source is copied directly; the other types pass through double and are narrowed.
    if (typeCode == JIX_TYP_FLOAT) return at<float>(data, index);
    return static_cast<jfloat>(jbElementAsDouble(data, index, typeCode));
  } else if constexpr (std::is_same_v<J, jdouble>) {
    return jbElementAsDouble(data, index, typeCode);
  } else {
    // the low bits of the (widened or truncated) 64-bit value
    return static_cast<J>(static_cast<uint64_t>(jbElementAsInt64(data, index, typeCode)));
  }
}

// ---- the primitive families ---------------------------------------------------------------

template <class J> struct Prim;
// Binds one Java primitive type to its signature letter and its JNI wrappers, so the templates
// below are written once. getAll takes no length: dest must have room for the whole Java array.
#define JB_ARRAY_TRAITS(Name, T, A, L) \
  template <> struct Prim<T> { \
    using Array = A; \
    static constexpr char letter = L; \
    static A make(JNIEnv *env, jsize n, int kind) { return cJBJNI::New##Name##Array(env, n, kind, "array"); } \
    static void set(JNIEnv *env, A a, jsize n, const T *src) { \
      cJBJNI::Set##Name##ArrayRegion(env, a, 0, n, src, "array"); \
    } \
    static void getAll(JNIEnv *env, A a, T *dest) { cJBJNI::Get##Name##Array(env, a, dest); } \
  };
JB_ARRAY_TRAITS(Boolean, jboolean, jbooleanArray, 'Z')
JB_ARRAY_TRAITS(Byte, jbyte, jbyteArray, 'B')
JB_ARRAY_TRAITS(Char, jchar, jcharArray, 'C')
JB_ARRAY_TRAITS(Short, jshort, jshortArray, 'S')
JB_ARRAY_TRAITS(Int, jint, jintArray, 'I')
JB_ARRAY_TRAITS(Long, jlong, jlongArray, 'J')
JB_ARRAY_TRAITS(Float, jfloat, jfloatArray, 'F')
JB_ARRAY_TRAITS(Double, jdouble, jdoubleArray, 'D')
#undef JB_ARRAY_TRAITS

// Deletes a JNI reference (global or local, by the deleter) unless released.
template <void (*Delete)(JNIEnv *, jobject, const char *)> struct RefGuard {
  jobject ref;
  explicit RefGuard(jobject r) : ref(r) {}
  // Not copyable, because two guards on one reference would delete it twice.
  RefGuard(const RefGuard &) = delete;
  RefGuard &operator=(const RefGuard &) = delete;
  ~RefGuard() {
    if (!ref) return;
    // A destructor that lets an exception out ends the process, and this one may run while another
    // exception is already unwinding. A cJBExcept from the delete is therefore dropped.
    try {
      Delete(nullptr, ref, "array");
    } catch (const cJBExcept &) {
    }
  }
  // Hands ownership to the caller. The builders call it as their last step, so an exception before
  // that point still deletes the half-filled array.
  jobject release() {
    jobject r = ref;
    ref = nullptr;
    return r;
  }
};
using GlobalGuard = RefGuard<&cJBJNI::DeleteGlobalRef>;
using LocalGuard = RefGuard<&cJBJNI::DeleteLocalRef>;

// Builds one row from count elements at start, start + step and so on, both counted in elements.
// The kind decides the reference: global when the row is the whole result, local when fillOuter
// stores it in an outer array.
template <class J>
typename Prim<J>::Array make1D(JNIEnv *env, int count, const void *data, int typeCode, int kind, int64_t start,
                               int64_t step) {
  using P = Prim<J>;
  auto arr = P::make(env, count, kind);
  if (count <= 0) return arr;
  // Contiguous data whose bytes already match the Java type goes to JNI straight from the source.
  // Any other step or type is first gathered and converted into a buffer, as the region call needs
  // adjacent elements of J.
  if (step == 1 && !cJBJNIArray::mustJIXValBeConverted(typeCode, P::letter, static_cast<int>(sizeof(J)))) {
    P::set(env, arr, count, reinterpret_cast<const J *>(static_cast<const char *>(data) + start * sizeof(J)));
    return arr;
  }
  std::vector<J> buffer(static_cast<size_t>(count));
  for (int j = 0; j < count; ++j) buffer[j] = convertElement<J>(data, start + j * step, typeCode);
  P::set(env, arr, count, buffer.data());
  return arr;
}

// The elements of the outer array of a conversion of rank 2 or more: the
// arrays of the next rank (sub gives one of count elements at offset o), or
// at rank 2 the rows of the last dimension (row gives one of e1 elements from
// start in steps of step). Majority order walks the source with the stride,
// the other order by element.
template <class Sub, class Row>
void fillOuter(JNIEnv *env, jobjectArray outerArray, bool majority, int count, int rank, const int64_t *dims,
               int64_t stride, int64_t offset, Sub sub, Row row) {
  const int e0 = static_cast<int>(dims[0]);
  // Above rank 2 the offset carries the position so far. With dims {2,3,4} and i = 1 at the outer
  // level, both orders pass on offset 1. In majority order the next level then has stride 2, and
  // its child 2 starts at 1 + 2*2 = 5 with step 6; in the other order that row starts at (1*3 +
  // 2)*4 = 20 with step 1.
  if (rank > 2) {
    const int each = e0 > 0 ? count / e0 : 0;
    for (int i = 0; i < e0; ++i) {
      int64_t o = majority ? offset + i * stride : offset * e0 + i;
      // The outer array keeps the child alive once it is stored, so the child's own global
      // reference is dropped after each turn.
      GlobalGuard child(sub(each, o));
      cJBJNI::SetObjectArrayElement(env, outerArray, i, child.ref, "array");
    }
  } else {
    const int e1 = static_cast<int>(dims[1]);
    for (int i = 0; i < e0; ++i) {
      int64_t start = majority ? offset + i * stride : (offset * e0 + i) * e1;
      int64_t step = majority ? stride * e0 : 1;
      // Rows are local references, deleted after each turn so that a large first dimension does
      // not fill the JNI local reference table.
      LocalGuard one(row(e1, start, step));
      cJBJNI::SetObjectArrayElement(env, outerArray, i, one.ref, "array");
    }
  }
}

// Returns a global reference owned by the caller. Each recursion removes the first dimension and
// multiplies the stride by its length. The count sets a length only at rank 1; from rank 2 on the
// lengths come from dims.
template <class J>
jobject makePrimitive(JNIEnv *env, bool majority, int count, int rank, const int64_t *dims, const void *data,
                      int typeCode, int64_t stride, int64_t offset) {
  if (rank <= 1) return make1D<J>(env, count, data, typeCode, cJBJNI::GLOBAL_REF, offset, stride);
  const int e0 = static_cast<int>(dims[0]);
  // The class needed is that of the outer array's elements, one rank lower: for a rank 3 jint
  // array it is "[[I".
  std::string elementClass(static_cast<size_t>(rank - 1), '[');
  elementClass += Prim<J>::letter;
  GlobalGuard cls(cJBJNI::FindClass(env, elementClass.c_str(), cJBJNI::GLOBAL_REF, "array class"));
  GlobalGuard outer(cJBJNI::NewObjectArray(env, e0, static_cast<jclass>(cls.ref), cJBJNI::GLOBAL_REF, "array"));
  auto outerArray = static_cast<jobjectArray>(outer.ref);
  fillOuter(
      env, outerArray, majority, count, rank, dims, stride, offset,
      [&](int sub, int64_t o) {
        return makePrimitive<J>(env, majority, sub, rank - 1, dims + 1, data, typeCode, stride * e0, o);
      },
      [&](int e1, int64_t start, int64_t step) {
        return make1D<J>(env, e1, data, typeCode, cJBJNI::LOCAL_REF, start, step);
      });
  return outer.release();
}

// ---- strings and objects --------------------------------------------------------------

jobject objectElement(JNIEnv *env, const void *data, int64_t index, int typeCode, bool *local) {
  *local = false;
  // String data is an array of C string pointers, and a null pointer becomes a Java null. A new
  // string is a local reference the caller must delete, which *local reports. An object reference
  // is returned as it stands in the source data and still belongs there, so it must not be
  // deleted.
  if (typeCode == JIX_TYP_STRING) {
    auto text = at<const char *>(data, index);
    if (!text) return nullptr;
    *local = true;
    return cJBJNI::NewStringUTF(env, text, cJBJNI::LOCAL_REF);
  }
  return at<jobject>(data, index);
}

// Like make1D, but elements are set one at a time, since JNI has no region call for object arrays.
jobjectArray makeObject1D(JNIEnv *env, int count, const void *data, int typeCode, int kind, int64_t start,
                          int64_t step) {
  if (typeCode != JIX_TYP_STRING && typeCode != JIX_TYP_OBJREF) {
    logSevere("-ERROR cJBJNIArray::%s  unknown type\n", "createJNIStringOrObjectArray1D");
    return nullptr;
  }
  jclass cls = typeCode == JIX_TYP_STRING ? cJBJNIUtil::Class_java_lang_String : cJBJNIUtil::Class_java_lang_Object;
  jobjectArray arr = cJBJNI::NewObjectArray(env, count, cls, kind, "array");
  for (int j = 0; j < count; ++j) {
    bool local = false;
    jobject el = objectElement(env, data, start + j * step, typeCode, &local);
    // Deletes the string made for this element in each turn; otherwise local references would pile
    // up with count. References read from the source data are left alone.
    LocalGuard g(local ? el : nullptr);
    cJBJNI::SetObjectArrayElement(env, arr, j, el, "array");
  }
  return arr;
}

jobject makeObject(JNIEnv *env, bool majority, int count, int rank, const int64_t *dims, const void *data,
                   int typeCode, int64_t stride, int64_t offset) {
  if (rank <= 1) return makeObject1D(env, count, data, typeCode, cJBJNI::GLOBAL_REF, offset, stride);
  // Must stay ahead of the class tables below, which are indexed by rank - 1.
  if (rank > cJBJNIArray::MAX_RANK) return nullptr;
  const int e0 = static_cast<int>(dims[0]);
  jclass cls = typeCode == JIX_TYP_STRING ? cJBJNIUtil::Class_java_lang_StringArray[rank - 1]
                                          : cJBJNIUtil::Class_java_lang_ObjectArray[rank - 1];
  GlobalGuard outer(cJBJNI::NewObjectArray(env, e0, cls, cJBJNI::GLOBAL_REF, "array"));
  auto outerArray = static_cast<jobjectArray>(outer.ref);
  fillOuter(
      env, outerArray, majority, count, rank, dims, stride, offset,
      [&](int sub, int64_t o) {
        return makeObject(env, majority, sub, rank - 1, dims + 1, data, typeCode, stride * e0, o);
      },
      [&](int e1, int64_t start, int64_t step) {
        return makeObject1D(env, e1, data, typeCode, cJBJNI::LOCAL_REF, start, step);
      });
  return outer.release();
}

}  // namespace

// Defines the public entry for one primitive type. Stride and offset count elements. A rank above
// MAX_RANK gives null; otherwise the result is a global reference that the caller has to delete.
#define JB_ARRAY_DEFINE_CREATE(Name, T, A) \
  A cJBJNIArray::createJNI##Name##Array(JNIEnv *env, bool majority, int count, int rank, const int64_t *dims, \
                                        const void *data, int typeCode, int /*elementSize*/, int stride, \
                                        int offset, int /*refKind*/) { \
    if (rank > MAX_RANK) return nullptr; \
    return static_cast<A>(makePrimitive<T>(env, majority, count, rank, dims, data, typeCode, stride, offset)); \
  }
JB_ARRAY_DEFINE_CREATE(Boolean, jboolean, jbooleanArray)
JB_ARRAY_DEFINE_CREATE(Byte, jbyte, jbyteArray)
JB_ARRAY_DEFINE_CREATE(Char, jchar, jcharArray)
JB_ARRAY_DEFINE_CREATE(Short, jshort, jshortArray)
JB_ARRAY_DEFINE_CREATE(Int, jint, jintArray)
JB_ARRAY_DEFINE_CREATE(Long, jlong, jlongArray)
JB_ARRAY_DEFINE_CREATE(Float, jfloat, jfloatArray)
JB_ARRAY_DEFINE_CREATE(Double, jdouble, jdoubleArray)
#undef JB_ARRAY_DEFINE_CREATE

jobjectArray cJBJNIArray::createJNIStringOrObjectArray(JNIEnv *env, bool majority, int count, int rank,
                                                       const int64_t *dims, const void *data, int typeCode,
                                                       int /*elementSize*/, int stride, int offset,
                                                       int /*refKind*/) {
  if (typeCode != JIX_TYP_STRING && typeCode != JIX_TYP_OBJREF) {
    logSevere("<cJBJNIArray::%s failure invalid type\n", "createJNIStringOrObjectArray");
    return nullptr;
  }
  return static_cast<jobjectArray>(makeObject(env, majority, count, rank, dims, data, typeCode, stride, offset));
}

// Answers whether the bytes of a language element differ from the Java element, which rules out
// make1D's direct copy. Equal size is required first, then a fitting kind: a 32-bit integer
// matches 'I' but not 'F', although both take 4 bytes. Unsigned types from 16 bits up go through
// conversion as well.
bool cJBJNIArray::mustJIXValBeConverted(int typeCode, char letter, int javaSize) {
  if (JIXTypeSize(typeCode) != javaSize) return true;
  switch (typeCode) {
    case JIX_TYP_BYTE: return !(letter == 'B' || letter == 'C');
    case JIX_TYP_INT:
    case JIX_TYP_LONG:
    // strchr also finds the terminating NUL, so a zero letter would count as a match without the
    // second test.
    case JIX_TYP_LONG64: return std::strchr("BCIJS", letter) == nullptr || letter == 0;
    case JIX_TYP_FLOAT: return letter != 'F';
    case JIX_TYP_DOUBLE: return letter != 'D';
    default: return true;
  }
}

// ---- Java to language ----------------------------------------------------------------------

int cJBJNIArray::GetArrayLengths(JNIEnv *env, jarray array, const char *signature, int64_t *dims) {
  // Without an array signature the value counts as one element, and dims is left untouched.
  if (!signature || signature[0] != '[') return 1;
  int rank = 0;
  while (signature[rank] == '[') ++rank;
  if (rank > MAX_RANK) {
    logSevere("-ERR cJBJNIArray::GetArrayLengths rank %d above %d\n", rank, MAX_RANK);
    return -1;
  }
  int count = 1;
  jobject owned = nullptr;
  jarray current = array;
  int result = 0;
  try {
    // Each level is measured on the first non-null element of the level above, so a ragged array
    // gets the lengths of that one path. {null, {1,2,3}} with "[[I" gives dims {2,3} and returns
    // 6.
    for (int level = 0; level < rank; ++level) {
      jsize len = current ? cJBJNI::GetArrayLength(env, current) : 0;
      dims[level] = len;
      count *= len;
      if (level + 1 == rank) break;
      jobject next = nullptr;
      for (jsize j = 0; j < len && !next; ++j)
        next = cJBJNI::GetObjectArrayElement(env, static_cast<jobjectArray>(current), j, cJBJNI::LOCAL_REF, "len");
      // The previous level's reference is deleted only now, because current was that reference
      // while its elements were being fetched.
      if (owned) cJBJNI::DeleteLocalRef(env, owned, "len");
      owned = next;
      current = static_cast<jarray>(next);
      // With no element to descend into (all null, or length 0) the deeper lengths are unknown.
      // The result is -1 and the dims entries beyond this level are not written.
      if (!next) {
        count = -1;
        break;
      }
    }
    result = count;
  } catch (...) {
    if (owned) cJBJNI::DeleteLocalRef(env, owned, "len");
    throw;
  }
  if (owned) cJBJNI::DeleteLocalRef(env, owned, "len");
  return result;
}

namespace {

// The walk's shape: rank, recorded lengths, index list, majority.
struct Walk {
  JNIEnv *env;
  bool majority;
  int rank;
  const int64_t *dims;
  int64_t index[cJBJNIArray::MAX_RANK] = {};
  char *dest;
  int elementSize;

  // Flat index of the current row's first element, from the outer indexes alone. With dims {2,3,4}
  // and indexes 1 and 2, majority order gives 1*1 + 2*2 = 5, the other order (1*3 + 2)*4 = 20.
  // This must agree with fillOuter, or arrays would not survive a round trip.
  int64_t rowStart() const {
    int64_t start = 0;
    if (majority) {
      int64_t scale = 1;
      for (int k = 0; k + 1 < rank; ++k) {
        start += index[k] * scale;
        scale *= dims[k];
      }
    } else {
      for (int k = 0; k + 1 < rank; ++k) start = (start + index[k]) * dims[k + 1];
    }
    return start;
  }
  // Gap between neighbours of one row: the product of all dimensions but the last in majority
  // order (6 for {2,3,4}), else 1.
  int64_t distance() const {
    if (!majority) return 1;
    int64_t d = 1;
    for (int k = 0; k + 1 < rank; ++k) d *= dims[k];
    return d;
  }

  // Steps through one outer level up to its recorded length; null sub-arrays
  // are skipped.
  template <class Row> void level(jarray current, int depth, Row &row) {
    if (depth + 1 == rank) {
      row(current);
      return;
    }
    jsize len = cJBJNI::GetArrayLength(env, current);
    // Ragged arrays may be longer here than the measured one. Cutting at the recorded length keeps
    // the writes within the space dims describes.
    if (len > dims[depth]) len = static_cast<jsize>(dims[depth]);
    for (jsize i = 0; i < len; ++i) {
      jobject el =
          cJBJNI::GetObjectArrayElement(env, static_cast<jobjectArray>(current), i, cJBJNI::LOCAL_REF, "walk");
      if (!el) continue;
      LocalGuard g(el);
      // Set before descending, since rowStart reads it when the innermost row is reached.
      index[depth] = i;
      level(static_cast<jarray>(el), depth + 1, row);
    }
  }
};

template <class J> void copyNativeRow(Walk &w, jarray row) {
  jsize len = cJBJNI::GetArrayLength(w.env, row);
  // Sized for the full Java row, because getAll copies all of it; the cut to the recorded length
  // follows below.
  std::vector<J> buffer(static_cast<size_t>(len > 0 ? len : 0));
  if (len > 0) Prim<J>::getAll(w.env, static_cast<typename Prim<J>::Array>(row), buffer.data());
  int64_t n = w.dims[w.rank - 1];
  if (len < n) n = len;  // a shorter row leaves the rest as it was; a longer one is cut
  int64_t start = w.rowStart(), dist = w.distance();
  for (int64_t j = 0; j < n; ++j)
    std::memcpy(w.dest + (start + j * dist) * static_cast<int64_t>(sizeof(J)), &buffer[j], sizeof(J));
}

char *allocateZeroed(int64_t bytes) {
  // At least one byte is requested, so an empty array still yields a pointer and null can mean
  // failure.
  if (bytes < 1) bytes = 1;
  if (bytes > INT32_MAX) return nullptr;
  char *p = cJBJNI::allocateMemory(static_cast<int>(bytes));
  // The walk skips null sub-arrays and the missing ends of short rows; zeroing gives those places
  // a defined value.
  if (p) std::memset(p, 0, static_cast<size_t>(bytes));
  return p;
}

}  // namespace

// Copies a primitive Java array into destination, or into new zeroed memory when destination is
// null; the caller then owns that memory. The count sizes the new memory only, while the writes
// follow dims, so count must be at least the product of dims. In a caller's buffer, places without
// a Java element keep their old content.
void *cJBJNIArray::GetArrayNatives(JNIEnv *env, bool majority, void *destination, jarray array, int count,
                                   char letter, int rank, const int64_t *dims) {
  if (rank < 1 || rank > MAX_RANK || !array) return nullptr;
  int size = cJBJNIUtil::getJNITypeSize(letter);
  if (size <= 0) return nullptr;
  bool allocated = destination == nullptr;
  char *dest = allocated ? allocateZeroed(static_cast<int64_t>(count) * size) : static_cast<char *>(destination);
  if (!dest) {
    logSevere("-ERR cJBJNIArray::GetArrayNatives new failed!\n");
    return nullptr;
  }
  Walk w{env, majority, rank, dims, {}, dest, size};
  auto row = [&](jarray r) {
    switch (letter) {
      case 'Z': copyNativeRow<jboolean>(w, r); break;
      case 'B': copyNativeRow<jbyte>(w, r); break;
      case 'C': copyNativeRow<jchar>(w, r); break;
      case 'S': copyNativeRow<jshort>(w, r); break;
      case 'I': copyNativeRow<jint>(w, r); break;
      case 'J': copyNativeRow<jlong>(w, r); break;
      case 'F': copyNativeRow<jfloat>(w, r); break;
      case 'D': copyNativeRow<jdouble>(w, r); break;
      default: break;
    }
  };
  try {
    w.level(array, 0, row);
  } catch (...) {
    // Only memory allocated in this call is freed; a caller's buffer stays with the caller.
    if (allocated) cJBJNI::freeMemory(dest);
    throw;
  }
  return dest;
}

// Works like GetArrayNatives, but stores one 8-byte reference per element. The stored references
// are global, or weak global when refKind asks for it, and they outlast this call, so the caller
// has to delete them. A null Java element is stored as null.
void *cJBJNIArray::GetArrayObjects(JNIEnv *env, bool majority, void *destination, jarray array, int count, int rank,
                                   const int64_t *dims, int refKind) {
  if (rank < 1 || rank > MAX_RANK || !array) return nullptr;
  bool allocated = destination == nullptr;
  char *dest = allocated ? allocateZeroed(static_cast<int64_t>(count) * 8) : static_cast<char *>(destination);
  if (!dest) {
    logSevere("-ERR cJBJNIArray::GetArrayObjects new failed!\n");
    return nullptr;
  }
  Walk w{env, majority, rank, dims, {}, dest, 8};
  auto row = [&](jarray r) {
    jsize len = cJBJNI::GetArrayLength(env, r);
    int64_t n = dims[rank - 1];
    if (len < n) n = len;
    int64_t start = w.rowStart(), dist = w.distance();
    for (int64_t j = 0; j < n; ++j) {
      jobject el = cJBJNI::GetObjectArrayElement(env, static_cast<jobjectArray>(r), static_cast<jsize>(j),
                                                 cJBJNI::GLOBAL_REF, "array elem");
      // The weak reference is made from the global one, so it has to exist before the global one
      // is deleted.
      if (el && refKind == cJBJNI::WEAKGLOBAL_REF) {
        jobject weak = cJBJNI::NewWeakGlobalRef(env, el, "array elem");
        cJBJNI::DeleteGlobalRef(env, el, "array elem");
        el = weak;
      }
      std::memcpy(dest + (start + j * dist) * 8, &el, sizeof el);
    }
  };
  try {
    w.level(array, 0, row);
  } catch (...) {
    if (allocated) cJBJNI::freeMemory(dest);
    throw;
  }
  return dest;
}
