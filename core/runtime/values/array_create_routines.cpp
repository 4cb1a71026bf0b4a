// The array-creation functions of the language: the typed *ARR family,
// PTRARR and OBJARR, the *INDGEN family, MAKE_ARRAY, REPLICATE and the
// procedure REPLICATE_INPLACE.
#include <array>
#include <cstring>
#include <vector>

#include "runtime/values/array_create.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/values/types.hpp"
#include "runtime/values/variable.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {


// Turns the arguments and keywords of array-creating calls into a type, a dimension list and a
// fill code, and hands these to JIX_BasicArray, JIX_BasicArrayIncr or JIX_ReplicateValue, which
// build the result. Keywords are processed before dimensions are read, because that step leaves
// the positional arguments at the front of argv and returns their count. Functions that share a
// keyword table differ by the mask they pass, which selects the entries they accept.
// REPLICATE_INPLACE makes no array: it checks its arguments first and then writes runs of one
// value into the caller's variable.
constexpr JIX_KW_ITEM kKwEnd = {nullptr, 0, 0, 0, nullptr, nullptr};


// The dimensions of a call's positional arguments.
struct Dims {
  int n = 0;
  JIX_MEMINT d[JIX_MAX_ARRAY_DIM] = {};
};
Dims dims_from_args(int argc, JIX_VPTR argv[]) {
  Dims dims;
  JIX_GetDimsFromArgs(argc, argv, &dims.n, dims.d);
  return dims;
}

// ---- The typed *ARR family, PTRARR and OBJARR -------------------------------

struct ArrKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int allocate_heap;
  int nozero;
  int test;
};
// ALLOCATE_HEAP sits behind mask bit 2, which PTRARR alone passes. The other users of this table
// pass mask 1 and do not know the keyword.
const JIX_KW_ITEM kArrKw[] = {
    {"ALLOCATE_HEAP", JIX_TYP_LONG, 2, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ArrKw, allocate_heap)},
    {"NOZERO", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ArrKw, nozero)},
    {"TEST", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ArrKw, test)},
    kKwEnd};

// Reads NOZERO and TEST (mask 1; with ALLOCATE_HEAP mask 3) and the dimensions.
Dims arr_call(int argc, JIX_VPTR argv[], char *argk, int mask, ArrKw &kw) {
  // argv is both input and output here, so the old argc would count keyword values as dimensions;
  // the returned count has to replace it.
  argc = JIX_KWProcessByOffset(argc, argv, argk, kArrKw, argv, mask, &kw);
  return dims_from_args(argc, argv);
}

// ---- The *INDGEN family -------------------------------------------------------

// The type keywords of INDGEN (mask 2) and MAKE_ARRAY (mask 4), each a flag of
// its own; the first one given in this order names the type.
struct TypeFlag {
  const char *keyword;
  int type;
  int mask;
};
// Entry i is tied to flag[i] of the keyword records, and the keyword tables name entries by index.
// Moving an entry therefore changes both the precedence of the flags and which keywords INDGEN's
// table lists. Mask 6 serves both functions, mask 4 just MAKE_ARRAY.
constexpr std::array<TypeFlag, 14> kTypeFlags = {{
    {"BYTE", JIX_TYP_BYTE, 6},
    {"INTEGER", JIX_TYP_INT, 4},
    {"LONG", JIX_TYP_LONG, 6},
    {"FLOAT", JIX_TYP_FLOAT, 6},
    {"DOUBLE", JIX_TYP_DOUBLE, 6},
    {"COMPLEX", JIX_TYP_COMPLEX, 6},
    {"DCOMPLEX", JIX_TYP_DCOMPLEX, 6},
    {"STRING", JIX_TYP_STRING, 6},
    {"PTR", JIX_TYP_PTR, 4},
    {"OBJREF", JIX_TYP_OBJREF, 4},
    {"UINT", JIX_TYP_UINT, 6},
    {"ULONG", JIX_TYP_ULONG, 6},
    {"L64", JIX_TYP_LONG64, 6},
    {"UL64", JIX_TYP_ULONG64, 6},
}};

// Takes the lowest index set, so LONG (2) together with DOUBLE (4) gives LONG and raises no error.
// JIX_TYP_UNDEF tells the caller that no flag was set.
int type_from_flags(const int *flags) {
  for (size_t i = 0; i < kTypeFlags.size(); ++i)
    if (flags[i]) return kTypeFlags[i].type;
  return JIX_TYP_UNDEF;
}

// Builds the table entry of type flag i for a keyword record that has a flag array. Keyword, mask
// and target slot come from the same index, so they cannot drift apart.
#define TYPE_FLAG_ENTRY(Record, i) \
  { kTypeFlags[i].keyword, JIX_TYP_LONG, kTypeFlags[i].mask, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Record, flag[i]) }

struct IndgenKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int start_given;
  double start;
  // Needed to tell INCREMENT=0, which is used as given, from a missing INCREMENT, which becomes 1.
  int incr_given;
  double incr;
  int type;
  int flag[kTypeFlags.size()];
  JIX_TPOOL_KW tp;
};
// Mask 1: every *INDGEN; mask 2: INDGEN's type keywords; mask 8: the pool
// keywords (not SINDGEN's).
const JIX_KW_ITEM kIndgenKw[] = {
    TYPE_FLAG_ENTRY(IndgenKw, 0),
    TYPE_FLAG_ENTRY(IndgenKw, 5),
    TYPE_FLAG_ENTRY(IndgenKw, 6),
    TYPE_FLAG_ENTRY(IndgenKw, 4),
    TYPE_FLAG_ENTRY(IndgenKw, 3),
    {"INCREMENT", JIX_TYP_DOUBLE, 1, JIX_KW_ZERO, JIX_KW_OFFSET(IndgenKw, incr_given),
     JIX_KW_OFFSET(IndgenKw, incr)},
    TYPE_FLAG_ENTRY(IndgenKw, 12),
    TYPE_FLAG_ENTRY(IndgenKw, 2),
    {"START", JIX_TYP_DOUBLE, 1, JIX_KW_ZERO, JIX_KW_OFFSET(IndgenKw, start_given), JIX_KW_OFFSET(IndgenKw, start)},
    TYPE_FLAG_ENTRY(IndgenKw, 7),
    JIX_TPOOL_KW_ENTRIES(IndgenKw, tp, 8),
    {"TYPE", JIX_TYP_LONG, 2, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(IndgenKw, type)},
    TYPE_FLAG_ENTRY(IndgenKw, 10),
    TYPE_FLAG_ENTRY(IndgenKw, 13),
    TYPE_FLAG_ENTRY(IndgenKw, 11),
    kKwEnd};

// An index array of type over the call's dimensions; INDGEN (mask with 2)
// takes its type from the type keywords, INT by default.
JIX_VPTR indgen_common(int argc, JIX_VPTR argv[], char *argk, int type, int mask) {
  KwScope<IndgenKw> k;
  argc = JIX_KWProcessByOffset(argc, argv, argk, kIndgenKw, argv, mask, &k.kw);
  if (mask & 2) {
    // TYPE takes precedence over the type flags; TYPE=0 counts as not given and falls through to
    // them.
    int t = k.kw.type ? k.kw.type : type_from_flags(k.kw.flag);
    if (t) type = t;
    // This check is limited to INDGEN since the other callers pass a type fixed in the code, while
    // TYPE can hold any number.
    if (!type_code_valid(type) || type == JIX_TYP_UNDEF || !type_is_simple(type))
      JIX_Message(JIX_M_INVALIDTYPE, MSG_LONGJMP);
  }
  Dims dims = dims_from_args(argc, argv);
  double incr = k.kw.incr_given ? k.kw.incr : 1.0;
  double start = k.kw.start_given ? k.kw.start : 0.0;
  // Without mask 8 the pool keywords were not processed, so tp must not be handed on.
  return JIX_BasicArrayIncr(type, dims.n, dims.d, start, incr, JIX_ARR_FILL_INDEX, (mask & 8) ? &k.kw.tp : nullptr);
}

// ---- MAKE_ARRAY -----------------------------------------------------------------

struct MakeArrayKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int boolean;
  int flag[kTypeFlags.size()];
  int type;
  JIX_LONG64 dimension[JIX_MAX_ARRAY_DIM];
  JIX_MEMINT n_dimension;
  // Holds a vector laid out as SIZE returns it: the dimension count, the dimensions, the type code
  // and the element count. Those are the three entries beyond the dimensions.
  JIX_LONG64 size[JIX_MAX_ARRAY_DIM + 3];
  JIX_MEMINT n_size;
  // Kept as the variable the caller passed, with no conversion during keyword processing, because
  // the target type is known only after the other keywords are looked at.
  JIX_VPTR value;
  int index;
  int start_given;
  double start;
  int incr_given;
  double incr;
  int nozero;
  int test;
  JIX_TPOOL_KW tp;
};
const JIX_KW_ARR_DESC kDimensionDesc = {JIX_KW_OFFSET(MakeArrayKw, dimension), 1, JIX_MAX_ARRAY_DIM,
                                        JIX_KW_OFFSET(MakeArrayKw, n_dimension)};
// The minimum of 4 entries stands for one dimension plus the three others. It keeps the indexes
// n_size - 2 and n_size - 3 in fn_make_array within the vector.
const JIX_KW_ARR_DESC kSizeDesc = {JIX_KW_OFFSET(MakeArrayKw, size), 4, JIX_MAX_ARRAY_DIM + 3,
                                   JIX_KW_OFFSET(MakeArrayKw, n_size)};
const JIX_KW_ITEM kMakeArrayKw[] = {
    {"BOOLEAN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MakeArrayKw, boolean)},
    TYPE_FLAG_ENTRY(MakeArrayKw, 0),
    TYPE_FLAG_ENTRY(MakeArrayKw, 1),
    TYPE_FLAG_ENTRY(MakeArrayKw, 2),
    TYPE_FLAG_ENTRY(MakeArrayKw, 3),
    TYPE_FLAG_ENTRY(MakeArrayKw, 4),
    TYPE_FLAG_ENTRY(MakeArrayKw, 5),
    TYPE_FLAG_ENTRY(MakeArrayKw, 6),
    TYPE_FLAG_ENTRY(MakeArrayKw, 7),
    TYPE_FLAG_ENTRY(MakeArrayKw, 8),
    TYPE_FLAG_ENTRY(MakeArrayKw, 9),
    TYPE_FLAG_ENTRY(MakeArrayKw, 10),
    TYPE_FLAG_ENTRY(MakeArrayKw, 11),
    TYPE_FLAG_ENTRY(MakeArrayKw, 12),
    TYPE_FLAG_ENTRY(MakeArrayKw, 13),
    {"TYPE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MakeArrayKw, type)},
    {"DIMENSION", JIX_TYP_LONG64, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kDimensionDesc)},
    {"SIZE", JIX_TYP_LONG64, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kSizeDesc)},
    {"VALUE", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MakeArrayKw, value)},
    {"INDEX", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MakeArrayKw, index)},
    {"START", JIX_TYP_DOUBLE, 1, JIX_KW_ZERO, JIX_KW_OFFSET(MakeArrayKw, start_given),
     JIX_KW_OFFSET(MakeArrayKw, start)},
    {"INCREMENT", JIX_TYP_DOUBLE, 1, JIX_KW_ZERO, JIX_KW_OFFSET(MakeArrayKw, incr_given),
     JIX_KW_OFFSET(MakeArrayKw, incr)},
    {"NOZERO", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MakeArrayKw, nozero)},
    {"TEST", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MakeArrayKw, test)},
    JIX_TPOOL_KW_ENTRIES(MakeArrayKw, tp, 1),
    kKwEnd};

// Releases a temporary made on the way when the routine leaves.
struct TmpHolder {
  // Null means there is nothing to release. Code that finds the holder has a variable it does not
  // own, or is about to return it, sets this back to null.
  JIX_VPTR v = nullptr;
  ~TmpHolder() {
    if (v) JIX_Deltmp(v);
  }
};

// ---- REPLICATE_INPLACE ------------------------------------------------------------

// An argument of up to max entries as LONG64 values (a scalar is one entry).
// Returns the count; a converted copy is released at once.
JIX_MEMINT long64_entries(JIX_VPTR v, JIX_LONG64 *out, JIX_MEMINT max, int too_many_code) {
  // Definedness, simple type and count are checked on v itself, before the conversion, so that
  // messages name the caller's variable and out cannot be overrun by the copy.
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
  JIX_VarEnsureSimple(v);
  JIX_MEMINT n = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1;
  if (n > max) JIX_MessageVarError(too_many_code, v, MSG_LONGJMP);
  TmpHolder c;
  JIX_VPTR conv = JIX_VarTypeConvert(v, JIX_TYP_LONG64);
  // The conversion can hand back v itself when it is LONG64 already. That variable belongs to the
  // caller and must not be released here.
  if (conv != v) c.v = conv;
  const void *src = (conv->flags & JIX_VAR_ARRAY) ? static_cast<const void *>(conv->value.arr->data)
                                                  : static_cast<const void *>(&conv->value.l64);
  std::memcpy(out, src, static_cast<size_t>(n) * sizeof(JIX_LONG64));
  return n;
}

// A message of this routine's own (prefixed with the routine's name).
void named_error(const char *text) { JIX_Message(JIX_M_NAMED_GENERIC, MSG_LONGJMP, text); }

}  // namespace

template <int Type> JIX_VPTR fn_typed_arr(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<ArrKw> k;
  Dims dims = arr_call(argc, argv, argk, 1, k.kw);
  // TEST outranks NOZERO. For object references NOZERO is accepted but has no effect, as elements
  // left as allocated would hold arbitrary heap identifiers.
  int fill = k.kw.test                                 ? JIX_ARR_FILL_TEST
             : (k.kw.nozero && Type != JIX_TYP_OBJREF) ? JIX_ARR_FILL_NONE
                                                       : JIX_ARR_FILL_ZERO;
  return JIX_BasicArray(Type, dims.n, dims.d, fill, nullptr);
}
// The header only declares the template, so a type without an instance here fails at link time.
// STRING and PTR have functions of their own.
template JIX_VPTR fn_typed_arr<JIX_TYP_BYTE>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_arr<JIX_TYP_INT>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_arr<JIX_TYP_LONG>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_arr<JIX_TYP_FLOAT>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_arr<JIX_TYP_DOUBLE>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_arr<JIX_TYP_COMPLEX>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_arr<JIX_TYP_DCOMPLEX>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_arr<JIX_TYP_UINT>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_arr<JIX_TYP_ULONG>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_arr<JIX_TYP_LONG64>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_arr<JIX_TYP_ULONG64>(int, JIX_VPTR[], char *);

JIX_VPTR fn_objarr(int argc, JIX_VPTR argv[], char *argk) { return fn_typed_arr<JIX_TYP_OBJREF>(argc, argv, argk); }
template JIX_VPTR fn_typed_arr<JIX_TYP_OBJREF>(int, JIX_VPTR[], char *);

JIX_VPTR fn_strarr(int argc, JIX_VPTR argv[], char *) {
  Dims dims = dims_from_args(argc, argv);
  return JIX_BasicArray(JIX_TYP_STRING, dims.n, dims.d, JIX_ARR_FILL_ZERO, nullptr);
}

JIX_VPTR fn_boolarr(int argc, JIX_VPTR argv[], char *) {
  Dims dims = dims_from_args(argc, argv);
  // A boolean array is a BYTE array with a flag on the variable. The zero fill makes each element
  // false.
  JIX_VPTR r = JIX_BasicArray(JIX_TYP_BYTE, dims.n, dims.d, JIX_ARR_FILL_ZERO, nullptr);
  r->flags |= JIX_VAR_BOOLEAN;
  return r;
}

JIX_VPTR fn_ptrarr(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<ArrKw> k;
  Dims dims = arr_call(argc, argv, argk, 3, k.kw);
  // With ALLOCATE_HEAP the zero fill is skipped because the loop below writes every element. TEST
  // wins over it, and then no heap variables are made.
  int fill = k.kw.test ? JIX_ARR_FILL_TEST : k.kw.allocate_heap ? JIX_ARR_FILL_NONE : JIX_ARR_FILL_ZERO;
  JIX_VPTR r = JIX_BasicArray(JIX_TYP_PTR, dims.n, dims.d, fill, nullptr);
  if (k.kw.allocate_heap && !k.kw.test) {
    JIX_ARRAY *a = r->value.arr;
    // Asks for room for all the heap variables at once, ahead of the loop that creates them one by
    // one and stores their identifiers as the elements.
    JIX_HeapVarPreAlloc(a->n_elts, MSG_LONGJMP);
    auto *ids = reinterpret_cast<JIX_HVID *>(a->data);
    for (JIX_MEMINT i = 0; i < a->n_elts; ++i) ids[i] = JIX_HeapVarNew(JIX_TYP_PTR, nullptr, 0, MSG_LONGJMP)->hvid;
  }
  return r;
}

template <int Type> JIX_VPTR fn_typed_indgen(int argc, JIX_VPTR argv[], char *argk) {
  return indgen_common(argc, argv, argk, Type, 1 | 8);
}
// INT and STRING are absent here: INDGEN and SINDGEN cover them with masks of their own.
template JIX_VPTR fn_typed_indgen<JIX_TYP_BYTE>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_indgen<JIX_TYP_LONG>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_indgen<JIX_TYP_FLOAT>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_indgen<JIX_TYP_DOUBLE>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_indgen<JIX_TYP_COMPLEX>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_indgen<JIX_TYP_DCOMPLEX>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_indgen<JIX_TYP_UINT>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_indgen<JIX_TYP_ULONG>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_indgen<JIX_TYP_LONG64>(int, JIX_VPTR[], char *);
template JIX_VPTR fn_typed_indgen<JIX_TYP_ULONG64>(int, JIX_VPTR[], char *);

JIX_VPTR fn_indgen(int argc, JIX_VPTR argv[], char *argk) {
  // INT is just the default; bit 2 lets TYPE and the type flags replace it.
  return indgen_common(argc, argv, argk, JIX_TYP_INT, 1 | 2 | 8);
}

JIX_VPTR fn_sindgen(int argc, JIX_VPTR argv[], char *argk) {
  // Bit 8 is left out, so SINDGEN rejects the pool keywords.
  return indgen_common(argc, argv, argk, JIX_TYP_STRING, 1);
}

JIX_VPTR fn_make_array(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<MakeArrayKw> k;
  MakeArrayKw &kw = k.kw;
  argc = JIX_KWProcessByOffset(argc, argv, argk, kMakeArrayKw, argv, 1 | 4, &kw);
  int type = kw.type ? kw.type : type_from_flags(kw.flag);
  // The type inside SIZE is the last choice, after TYPE and the flags. It is the entry before the
  // last: for [2, 3, 4, type, 12] n_size is 5 and the type is at index 3.
  if (type == JIX_TYP_UNDEF && kw.n_size) type = static_cast<int>(kw.size[kw.n_size - 2]);
  // BOOLEAN overrides whatever type was asked for. NOZERO is dropped so that the final conversion
  // does not read bytes that were never set.
  if (kw.boolean) {
    kw.nozero = 0;
    type = JIX_TYP_BYTE;
  }
  // Structures are refused because a type code alone does not say which structure definition to
  // use.
  if (type < 0 || type == JIX_TYP_STRUCT || type > JIX_MAX_TYPE) JIX_Message(JIX_M_ARRAY_BADTYPE, MSG_LONGJMP);
  double incr = kw.incr_given ? kw.incr : 1.0;
  double start = kw.start_given ? kw.start : 0.0;
  Dims dims;
  // Positional dimensions win over both keywords, and SIZE wins over DIMENSION. For the SIZE
  // vector [2, 3, 4, type, 12] the count is 5 - 3 = 2 and the dimensions are entries 1 and 2, so 3
  // by 4; entry 0 is not consulted.
  if (argc > 0) {
    dims = dims_from_args(argc, argv);
  } else {
    dims.n = static_cast<int>(kw.n_dimension);
    for (int i = 0; i < dims.n; ++i) dims.d[i] = kw.dimension[i];
    if (kw.n_size) {
      dims.n = static_cast<int>(kw.n_size - 3);
      for (int i = 0; i < dims.n; ++i) dims.d[i] = kw.size[i + 1];
    }
  }
  if (dims.n <= 0) JIX_Message(JIX_M_ARRAY_NODIMS, MSG_LONGJMP);
  if (kw.boolean && kw.index) JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "Keyword INDEX is not allowed with BOOLEAN.");
  JIX_VPTR result;
  // With VALUE the type may still be undefined, and the array then takes the type of the value.
  // INDEX, START, INCREMENT and NOZERO play no part on this path.
  if (kw.value) {
    if (kw.test) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
    TmpHolder converted;
    JIX_VPTR value = kw.value;
    if (type != JIX_TYP_UNDEF && type != value->type) value = converted.v = JIX_VarTypeConvert(value, type);
    // A conversion that returned its input made no temporary, so the holder must let go of the
    // caller's variable.
    if (converted.v == kw.value) converted.v = nullptr;
    result = JIX_ReplicateValue(value, dims.n, dims.d, &kw.tp);
  } else {
    if (type == JIX_TYP_UNDEF) type = JIX_TYP_FLOAT;
    // Heap types hold identifiers, so their elements must not stay as allocated. The choice of
    // fill below then runs in the order TEST, INDEX, NOZERO, zero.
    if (type_is_heap(type)) kw.nozero = 0;
    int fill = kw.test     ? JIX_ARR_FILL_TEST
               : kw.index  ? JIX_ARR_FILL_INDEX
               : kw.nozero ? JIX_ARR_FILL_NONE
                           : JIX_ARR_FILL_ZERO;
    result = JIX_BasicArrayIncr(type, dims.n, dims.d, start, incr, fill, &kw.tp);
  }
  if (kw.boolean) {
    // The holder owns the BYTE array while JIX_boolean works on it. If that returns the same
    // variable, ownership passes to the result; otherwise the intermediate array is released.
    TmpHolder plain{result};
    result = JIX_boolean(1, &plain.v, nullptr);
    if (result == plain.v) plain.v = nullptr;
  }
  return result;
}

JIX_VPTR fn_replicate(int argc, JIX_VPTR argv[], char *argk) {
  JIX_TPOOL_KW tp{};
  argc = JIX_TPoolKWProcess(argc, argv, argk, &tp);
  // The first positional argument is the value, and the dimensions start after it.
  Dims dims = dims_from_args(argc - 1, argv + 1);
  return JIX_ReplicateValue(argv[0], dims.n, dims.d, &tp);
}

void pro_replicate_inplace(int argc, JIX_VPTR argv[], char *argk) {
  JIX_TPOOL_KW tp{};
  argc = JIX_TPoolKWProcess(argc, argv, argk, &tp);
  // The optional arguments come in pairs: D1 with the location, then D2 with Range. Three or five
  // arguments would leave a pair incomplete.
  if (argc == 3 || argc == 5) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  JIX_VPTR x = argv[0];
  if (x->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(x, MSG_LONGJMP);
  // X is written through its own storage, so it has to be a variable that can keep the result.
  if (x->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVE_NOEXPR(x, MSG_LONGJMP);
  if (x->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(x, MSG_LONGJMP);
  JIX_VPTR value = argv[1];
  if (value->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(value, MSG_LONGJMP);

  // X's shape: a scalar counts as one dimension of one element.
  bool x_array = (x->flags & JIX_VAR_ARRAY) != 0;
  int n_dim = x_array ? x->value.arr->n_dim : 1;
  JIX_MEMINT dim[JIX_MAX_ARRAY_DIM];
  for (int i = 0; i < JIX_MAX_ARRAY_DIM; ++i) dim[i] = x_array ? x->value.arr->dim[i] : 1;
  JIX_MEMINT n_elts = x_array ? x->value.arr->n_elts : 1;
  JIX_MEMINT elt_len = x_array ? x->value.arr->elt_len : type_size(x->type);
  UCHAR *x_data = x_array ? x->value.arr->data : reinterpret_cast<UCHAR *>(&x->value);

  TmpHolder converted;
  if (x->type == JIX_TYP_STRUCT) {
    // Structures are not converted. The definitions must be the same one or compare equal, since
    // elements are copied as whole records.
    if (value->type != JIX_TYP_STRUCT ||
        (value->value.s.sdef != x->value.s.sdef && !JIX_StructDefEqual(value->value.s.sdef, x->value.s.sdef)))
      JIX_Message(JIX_M_CONF_STRUCT, MSG_LONGJMP, JIX_VarName(x), JIX_VarName(value));
  } else if (!(type_is_heap(x->type) && value->type == x->type) && value->type != x->type) {
    value = converted.v = JIX_VarTypeConvert(value, x->type);
    if (converted.v == argv[1]) converted.v = nullptr;
  }
  bool v_array = (value->flags & JIX_VAR_ARRAY) != 0;
  // Checked after the conversion but reported on argv[1], because the converted temporary has no
  // name the user would know. A one-element array is as good as a scalar.
  if (v_array && value->value.arr->n_elts != 1) JIX_MessageVarError(JIX_M_NOT1ELT, argv[1], MSG_LONGJMP);
  UCHAR *v_data = v_array ? value->value.arr->data : reinterpret_cast<UCHAR *>(&value->value);

  // Without a location all of X is one contiguous run with stride 1.
  if (argc == 2) {
    JIX_ReplicateInto(value, v_data, x, x_data, 1, 1, n_elts, &tp);
    return;
  }

  // D1 and D2 count from 1, while location and Range entries count from 0; hence the - 1 in the
  // lookups below.
  JIX_LONG d1 = JIX_LongScalar(argv[2]);
  if (d1 < 1 || d1 > n_dim) JIX_MessageVarError(JIX_M_REPINPL_A3RANGE, argv[2], MSG_LONGJMP);
  JIX_LONG64 loc[JIX_MAX_ARRAY_DIM];
  // The location needs an entry for each dimension of X, including D1. The D1 entry must be in
  // range too, although the offset later ignores it.
  if (long64_entries(argv[3], loc, JIX_MAX_ARRAY_DIM, JIX_M_REPINPL_A4DIM) != n_dim)
    JIX_MessageVarError(JIX_M_REPINPL_A4DIM, argv[3], MSG_LONGJMP);
  for (int i = 0; i < n_dim; ++i)
    if (loc[i] < 0 || loc[i] >= dim[i]) JIX_MessageVarError(JIX_M_REPINPL_A4RANGE, argv[3], MSG_LONGJMP);

  JIX_MEMINT stride[JIX_MAX_ARRAY_DIM];
  stride[0] = 1;
  // Strides are in elements, with the first dimension varying fastest: dimensions 4, 3, 2 give
  // strides 1, 4, 12.
  for (int k = 1; k < n_dim; ++k) stride[k] = dim[k - 1] * stride[k - 1];

  // The blocks: one without a Range, else one per Range entry along D2.
  std::vector<JIX_LONG64> range;
  int d2 = 0;
  if (argc == 6) {
    d2 = JIX_LongScalar(argv[4]);
    if (d2 < 1 || d2 > n_dim) JIX_MessageVarError(JIX_M_REPINPL_A5RANGE, argv[4], MSG_LONGJMP);
    // Blocks along D1 itself would run past the end of X.
    if (d2 == d1) named_error("D2 (5th) argument must differ from D1 (3rd) argument.");
    JIX_VPTR r = argv[5];
    JIX_MEMINT nr = (r->flags & JIX_VAR_ARRAY) ? r->value.arr->n_elts : 1;
    if (nr > dim[d2 - 1]) JIX_MessageVarError(JIX_M_REPINPL_A6TOOMANYELTS, r, MSG_LONGJMP);
    // The vector gets its full size first, because long64_entries copies into storage that must
    // already exist.
    range.resize(static_cast<size_t>(nr));
    long64_entries(r, range.data(), nr, JIX_M_REPINPL_A6TOOMANYELTS);
    // Every entry is checked before anything is written.
    for (JIX_LONG64 e : range)
      if (e < 0 || e >= dim[d2 - 1]) named_error("Range (6th) argument is out of range.");
    // The first Range entry replaces the location's D2 entry, so the starting offset is that of
    // the first block.
    loc[d2 - 1] = range[0];
  } else {
    // One dummy entry makes the loop below run once; its value is not used.
    range.assign(1, 0);
  }
  // A run covers the whole of D1, so D1 adds nothing to the offset. With dimensions 4, 3, 2, D1 =
  // 1 and location [0, 2, 1] the offset is 2*4 + 1*12 = 20, and elements 20 to 23 are written.
  JIX_MEMINT offset = 0;
  for (int k = 0; k < n_dim; ++k)
    if (k != d1 - 1) offset += loc[k] * stride[k];
  JIX_MEMINT count = dim[d1 - 1];
  JIX_MEMINT step = d2 ? stride[d2 - 1] : 0;
  for (size_t b = 0; b < range.size(); ++b) {
    // Moves by the difference to the previous entry, so Range may be unsorted or hold repeats. In
    // the example above, D2 = 3 with Range [0, 1] starts at 8 and moves by 12 to 20.
    if (b > 0) offset += step * (range[b] - range[b - 1]);
    JIX_ReplicateInto(value, v_data, x, x_data + offset * elt_len, 1, stride[d1 - 1], count, &tp);
  }
}

}  // namespace jix
