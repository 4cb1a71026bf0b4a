// SIZE and its result builder, and the range arrays of start:end[:increment]
// expressions.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/values/array_create.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/values/types.hpp"
#include "runtime/values/variable.hpp"
#include "viz/oper_overload.hpp"

namespace jix {
namespace {

// Answers size queries about values and builds the vectors that range expressions stand for. SIZE
// runs from its keywords to one result kind, then to an array descriptor, and JIX_MakeSizeResult
// turns those into the returned variable. For an object, the descriptor can come from its
// _OVERLOADSIZE method by way of JIX_ObjOverloadSize. Range arrays go their own way: the operands
// settle the type and the element count, and JIX_BasicArrayIncr fills the vector.
constexpr JIX_MEMINT kTwo31 = JIX_MEMINT{1} << 31;

// A LONG or LONG64 vector holding values[0..n).
JIX_VPTR integer_vector(bool l64, const JIX_MEMINT *values, JIX_MEMINT n) {
  JIX_VPTR t;
  // No fill is needed because the loop writes every element.
  char *data = JIX_MakeTempVector(l64 ? JIX_TYP_LONG64 : JIX_TYP_LONG, n, JIX_ARR_FILL_NONE, &t);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    if (l64)
      reinterpret_cast<JIX_LONG64 *>(data)[i] = values[i];
    else
      reinterpret_cast<JIX_LONG *>(data)[i] = static_cast<JIX_LONG>(values[i]);
  }
  return t;
}

JIX_VPTR integer_scalar(bool l64, JIX_MEMINT value) {
  return l64 ? JIX_GettmpLong64(value) : JIX_GettmpLong(static_cast<JIX_LONG>(value));
}


// Stores the JIX_SIZE record of a value into the structure element at data.
void fill_size_struct(JIX_STRUCT_DEF *sdef, UCHAR *data, bool l64, int type, const char *struct_name, JIX_MEMINT lun,
                      JIX_MEMINT offset, JIX_MEMINT n, int n_dim, const JIX_MEMINT *dims) {
  // Looks the tag's offset up by name, so this code does not depend on the order of the tags; an
  // unknown tag raises an error.
  auto at = [&](const char *tag) { return data + JIX_StructTagInfoByName(sdef, tag, MSG_LONGJMP, nullptr); };
  // l64 must agree with sdef, as it decides the width of the fields written here. Type, unit and
  // dimension count keep one width in both definitions and are stored directly.
  auto put_int = [&](const char *tag, JIX_MEMINT v, int i = 0) {
    if (l64)
      reinterpret_cast<JIX_LONG64 *>(at(tag))[i] = v;
    else
      reinterpret_cast<JIX_LONG *>(at(tag))[i] = static_cast<JIX_LONG>(v);
  };
  JIX_StrStore(reinterpret_cast<JIX_STRING *>(at("TYPE_NAME")), type_info(type).name);
  JIX_StrStore(reinterpret_cast<JIX_STRING *>(at("STRUCTURE_NAME")), struct_name);
  *reinterpret_cast<JIX_INT *>(at("TYPE")) = static_cast<JIX_INT>(type);
  *reinterpret_cast<JIX_INT *>(at("FILE_LUN")) = static_cast<JIX_INT>(lun);
  put_int("FILE_OFFSET", offset);
  put_int("N_ELEMENTS", n);
  *reinterpret_cast<JIX_LONG *>(at("N_DIMENSIONS")) = n_dim;
  // Writes all slots, with zeros past n_dim. dims may be null when n_dim is 0, since it is then
  // never read.
  for (int i = 0; i < JIX_MAX_ARRAY_DIM; ++i) put_int("DIMENSIONS", i < n_dim ? dims[i] : 0, i);
}

// Each kind keyword lands in the slot of its SizeKind value, which lets JIX_SizeKeywords find the
// kind by index. L64 has a field of its own and so combines with any kind.
const JIX_KW_ITEM kSizeKw[] = {
    {"DIMENSIONS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SizeKeywords, kind[kSizeDimensions])},
    {"FILE_LUN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SizeKeywords, kind[kSizeFileLun])},
    {"FILE_OFFSET", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SizeKeywords, kind[kSizeFileOffset])},
    {"L64", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SizeKeywords, l64)},
    {"N_DIMENSIONS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SizeKeywords, kind[kSizeNDimensions])},
    {"N_ELEMENTS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SizeKeywords, kind[kSizeNElements])},
    {"SNAME", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SizeKeywords, kind[kSizeSname])},
    {"STRUCTURE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SizeKeywords, kind[kSizeStructure])},
    {"TNAME", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SizeKeywords, kind[kSizeTname])},
    {"TYPE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SizeKeywords, kind[kSizeType])},
    {nullptr, 0, 0, 0, nullptr, nullptr}};


}  // namespace

int JIX_SizeKeywords(int argc, JIX_VPTR argv[], char *argk, JIX_VPTR *plain, SizeKeywords &kw) {
  JIX_KWProcessByOffset(argc, argv, argk, kSizeKw, plain, 1, &kw);
  int kind = kSizeDefault, kinds = 0;
  // A keyword set to zero counts as not given, so it neither selects a kind nor causes a conflict.
  for (int k = 1; k <= kSizeSname; ++k)
    if (kw.kind[k]) {
      kind = k;
      ++kinds;
    }
  if (kinds > 1) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  return kind;
}

JIX_VPTR fn_size(int argc, JIX_VPTR argv[], char *argk) {
  SizeKeywords kw{};
  const int kind = JIX_SizeKeywords(argc, argv, argk, argv, kw);
  JIX_VPTR v = argv[0];
  JIX_ARRAY *desc = var_is_scalar(v) ? nullptr : v->value.arr;
  const char *sname = "";
  // An anonymous structure has no id, so the pointer is tested before the name is read.
  if (v->type == JIX_TYP_STRUCT && v->value.s.sdef->id) sname = v->value.s.sdef->id->name;
  JIX_ARRAY overloaded;
  // These kinds depend on the shape, which an object may define for itself. For the others the
  // user's method is not called.
  bool overload_kind = kind == kSizeDefault || kind == kSizeDimensions || kind == kSizeNElements ||
                       kind == kSizeNDimensions || kind == kSizeStructure;
  if (!desc && v->type == JIX_TYP_OBJREF && overload_kind && JIX_OperIsOverloadObject(v) &&
      JIX_ObjOverloadSize(v, &overloaded))
    desc = &overloaded;
  return JIX_MakeSizeResult(kind, kw.l64, v->type, v->flags, desc, sname);
}

}  // namespace jix

using namespace jix;

extern "C" {

// The size an object gives through its _OVERLOADSIZE method, as a
// descriptor in desc; 0 when it reports one element (scalar-like), or when
// its class chain defines no such method.
int JIX_ObjOverloadSize(JIX_VPTR v, JIX_ARRAY *desc) {
  if (!overload_defines(v, "_OVERLOADSIZE")) return 0;
  JIX_VPTR r = JIX_Gettmp();
  // The guards are destroyed in reverse order, the converted value before r. When no conversion
  // took place c is r, and the second guard leaves it alone so that it is not released twice.
  struct Release {
    JIX_VPTR v;
    ~Release() { JIX_Deltmp(v); }
  } release{r};
  JIX_OperCallOverloadMethod("_OVERLOADSIZE", v, r, 0, nullptr);
  auto illegal = [&] { JIX_Message(JIX_M_OBJ_OVLILLEGALVALUE, MSG_LONGJMP, "_overloadSize", JIX_VarName(v)); };
  if (r->type == JIX_TYP_UNDEF || !type_is_simple(r->type)) illegal();
  JIX_VPTR c = JIX_VarTypeConvert(r, JIX_TYP_LONG64);
  struct ReleaseConverted {
    JIX_VPTR c, r;
    ~ReleaseConverted() {
      if (c != r) JIX_Deltmp(c);
    }
  } release_converted{c, r};
  bool array = (c->flags & JIX_VAR_ARRAY) != 0;
  JIX_MEMINT n = array ? c->value.arr->n_elts : 1;
  const JIX_LONG64 *vals = array ? reinterpret_cast<const JIX_LONG64 *>(c->value.arr->data) : &c->value.l64;
  if (n > JIX_MAX_ARRAY_DIM) illegal();
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (vals[i] < 0) illegal();
  if (n == 1 && vals[0] == 1) return 0;
  *desc = JIX_ARRAY{};
  JIX_MEMINT product = 1;
  for (JIX_MEMINT i = 0; i < n; ++i) product *= vals[i];
  for (auto &d : desc->dim) d = 1;
  // A zero among the dimensions makes the product 0, and the descriptor then keeps 0 elements and
  // 0 dimensions. A result of [3, 4] gives 2 dimensions and 12 elements.
  if (product > 0) {
    desc->n_dim = static_cast<UCHAR>(n);
    for (JIX_MEMINT i = 0; i < n; ++i) desc->dim[i] = vals[i];
    desc->n_elts = product;
  }
  return 1;
}

JIX_MEMINT JIX_MakeSizeNElts(int type, int, const JIX_ARRAY *desc) {
  return desc ? desc->n_elts : (type == JIX_TYP_UNDEF ? 0 : 1);
}

JIX_VPTR JIX_MakeSizeResult(int kind, int l64_flag, int type, int flags, JIX_ARRAY *desc, const char *struct_name) {
  bool file = desc && (flags & JIX_VAR_FILE);
  JIX_MEMINT n = JIX_MakeSizeNElts(type, flags, desc);
  int n_dim = desc ? desc->n_dim : 0;
  JIX_MEMINT offset = file ? desc->offset : 0;
  JIX_MEMINT lun = file ? desc->file_unit : 0;
  // Results widen to LONG64 without L64 when a LONG cannot hold them: a 50000 by 50000 array has
  // 2500000000 elements, above 2147483647. A large file offset counts only for the kinds that
  // report it.
  bool l64 = l64_flag || n >= kTwo31 || ((kind == kSizeFileOffset || kind == kSizeStructure) && offset > 0x7FFFFFFF);
  if (!struct_name) struct_name = "";
  switch (kind) {
    case kSizeDefault: {
      JIX_MEMINT values[JIX_MAX_ARRAY_DIM + 3];
      // A 3 by 4 array gives [2, 3, 4, type, 12] and a defined scalar [0, type, 1]. MAKE_ARRAY's
      // SIZE keyword reads this layout, so the two must change together.
      values[0] = n_dim;
      for (int i = 0; i < n_dim; ++i) values[i + 1] = desc->dim[i];
      values[n_dim + 1] = type;
      values[n_dim + 2] = n;
      return integer_vector(l64, values, n_dim + 3);
    }
    // Without dimensions the answer is a scalar 0, not a vector.
    case kSizeDimensions: return n_dim ? integer_vector(l64, desc->dim, n_dim) : integer_scalar(l64, 0);
    case kSizeFileLun: return JIX_GettmpLong(static_cast<JIX_LONG>(lun));
    case kSizeFileOffset: return integer_scalar(l64, offset);
    case kSizeNElements: return integer_scalar(l64, n);
    case kSizeNDimensions: return JIX_GettmpLong(n_dim);
    case kSizeStructure: {
      // The definition follows l64, the same flag that fill_size_struct uses for its field widths.
      JIX_STRUCT_DEF *sdef = l64 ? JIX_StructDefJIX_SIZE64() : JIX_StructDefJIX_SIZE();
      JIX_VPTR t;
      auto *data = reinterpret_cast<UCHAR *>(JIX_MakeTempStructVector(sdef, 1, &t, 1));
      fill_size_struct(sdef, data, l64, type, struct_name, lun, offset, n, n_dim, desc ? desc->dim : nullptr);
      return t;
    }
    case kSizeTname: return JIX_StrToSTRING(type_code_valid(type) ? type_info(type).name : "");
    case kSizeType: return JIX_GettmpLong(type);
    case kSizeSname: return JIX_StrToSTRING(struct_name);
    default: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "bad SIZE_RESULT type in JIX_MakeSizeResult()"); return nullptr;
  }
}

JIX_VPTR JIX_MakeRangeArray(int count, JIX_VPTR *operands) {
  if (count < 2 || count > 4) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  int type = JIX_TYP_UNDEF;
  bool string = false;
  for (int i = 0; i < count; ++i) {
    JIX_VPTR v = operands[i];
    // A null operand ends the call at once with a null result, before later operands are checked.
    if (v->flags & JIX_VAR_NULL) return JIX_GettmpNULL();
    if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
    if ((v->flags & JIX_VAR_FILE) || !type_is_simple(v->type)) JIX_VarEnsureSimple(v);
    if ((v->flags & JIX_VAR_ARRAY) && v->value.arr->n_elts != 1) JIX_MessageVarError(JIX_M_NOT1ELT, v, MSG_LONGJMP);
    if (i < 3 && v->type == JIX_TYP_STRING) string = true;
  }
  if (string) {
    type = JIX_TYP_STRING;
  } else {
    type = operands[0]->type;
    // Folds the operands through the type rule of binary operators, so the result type is the one
    // an expression combining them would have.
    for (int i = 1; i < count; ++i) type = JIX_OperBinaryResultType(type, operands[i]->type);
  }
  double start = JIX_DoubleScalar(operands[0]);
  double end = JIX_DoubleScalar(operands[1]);
  // Without an increment the step follows the direction: 5:2 steps by -1 and gives 5, 4, 3, 2.
  double incr = count == 3 ? JIX_DoubleScalar(operands[2]) : (end >= start ? 1.0 : -1.0);
  // Must come before the divisions below.
  if (incr == 0.0) JIX_Message(JIX_M_ARRCRE_STRIDE, MSG_LONGJMP);
  double q;
  if (count == 3 && operands[2]->type == JIX_TYP_FLOAT && type != JIX_TYP_DOUBLE && type != JIX_TYP_DCOMPLEX) {
    // A FLOAT increment is divided in single precision because widening exposes its rounding. For
    // 0:100:0.1 double arithmetic gives about 999.999985 and would lose the last element; in
    // single precision the quotient rounds to 1000, giving 1001 elements.
    float qf = static_cast<float>(end - start) / static_cast<float>(incr);
    qf = static_cast<float>(qf >= 0 ? qf + 1e-6 : qf - 1e-6);
    q = qf;
  } else {
    q = (end - start) / incr;
    // The nudge away from zero makes up for quotients that fall just short of a whole number: 0.3
    // / 0.1 is slightly below 3 in double and would otherwise truncate to 2.
    q = q >= 0 ? q + 1e-6 : q - 1e-6;
  }
  // The end is included when a step lands on it: 0:10:3 gives a quotient of 3.33 and 4 elements,
  // 0, 3, 6 and 9.
  double nd = std::trunc(q) + 1.0;
  // Written as a negation so that NaN is refused too. An increment pointing the wrong way ends
  // here as well: 0:5:-1 gives -5 + 1 = -4.
  if (!(nd > 0)) JIX_Message(JIX_M_ARRCRE_NELEMENTS, MSG_LONGJMP);
  // Counts beyond any memory are left to the array maker to refuse.
  JIX_MEMINT n = nd < 9.0e18 ? static_cast<JIX_MEMINT>(nd) : JIX_MEMINT{INT64_MAX};
  return JIX_BasicArrayIncr(type, 1, &n, start, incr, JIX_ARR_FILL_INDEX, nullptr);
}

}  // extern "C"
