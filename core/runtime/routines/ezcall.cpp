// Argument-checking helpers of built-in routines: argument descriptions that
// are checked and satisfied before a routine works and undone after it, the
// computation type from the arguments and the DOUBLE keyword, bulk conversion
// of arguments to working types, and matrix-shape checks.
#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/values/copy.hpp"

namespace {

constexpr int kTypeCount = 16;  // type codes 0..15
constexpr int kDimCount = 9;    // a scalar and arrays of 1..8 dimensions

std::string type_entry(int t) {
  // Trailing blanks are cut from the type name, since they would otherwise stand before the comma
  // or the full text that join puts after the entry.
  std::string s = JIX_TypeNameFunc(t);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Joins entries: two with " or ", more with ", " and ", or " before the last.
std::string join(const std::vector<std::string> &e) {
  std::string out;
  for (size_t i = 0; i < e.size(); ++i) {
    if (i) out += e.size() == 2 ? " or " : (i + 1 == e.size() ? ", or " : ", ");
    out += e[i];
  }
  return out;
}

// The listed set: the allowed entries when they are at most half of the
// possible ones ("must"), else the disallowed ones ("cannot").
std::vector<int> listed(uint32_t mask, int possible, bool &must) {
  int n_allowed = 0;
  for (int i = 0; i < possible; ++i) n_allowed += (mask >> i) & 1;
  // A tie counts as "must". Of 16 types, 8 allowed gives "must" with those 8 listed, while 9
  // allowed gives "cannot" with the other 7. The caller has to print the word that matches must,
  // because the same list means the opposite under the other one.
  must = 2 * n_allowed <= possible;
  std::vector<int> out;
  for (int i = 0; i < possible; ++i)
    if (static_cast<bool>((mask >> i) & 1) == must) out.push_back(i);
  return out;
}

[[noreturn]] void type_error(uint32_t mask, JIX_VPTR arg) {
  bool must = true;
  std::vector<std::string> e;
  for (int t : listed(mask, kTypeCount, must)) e.push_back(type_entry(t));
  JIX_Message(JIX_M_EZ_TYPERR, MSG_LONGJMP, must ? "must" : "cannot", join(e).c_str(), JIX_VarName(arg));
  // MSG_LONGJMP leaves by unwinding, so control does not come back here; the builtin tells the
  // compiler so, as [[noreturn]] demands.
  __builtin_unreachable();
}

// Builds the phrase from the listed dimension counts, with 0 as a scalar and 1 as a vector. Mask
// 0b111 allows 3 of 9, so the list is 0, 1, 2 and the text reads "must" with "a scalar, vector, or
// an array with 2 dimensions".
[[noreturn]] void dim_error(uint32_t mask, JIX_VPTR arg) {
  bool must = true;
  const std::vector<int> d = listed(mask, kDimCount, must);
  std::vector<std::string> e;
  // The highest listed count of 2 or more is found first, because the word "dimensions" is added
  // just once, after the last number.
  int last_number = -1;
  for (int n : d)
    if (n >= 2) last_number = n;
  bool seen_number = false;
  for (size_t i = 0; i < d.size(); ++i) {
    const int n = d[i];
    if (n == 0) {
      e.push_back("a scalar");
    } else if (n == 1) {
      e.push_back(i == 0 ? "a vector" : "vector");
    } else {
      std::string s;
      // Only the first number gets the "array with" prefix. The "or" is left out when this entry
      // comes first, and also when it comes last, where join supplies it.
      if (!seen_number) s = (i == 0 || i + 1 == d.size()) ? "an array with " : "or an array with ";
      seen_number = true;
      s += std::to_string(n);
      if (n == last_number) s += " dimensions";
      e.push_back(s);
    }
  }
  JIX_Message(JIX_M_EZ_DIMERR, MSG_LONGJMP, must ? "must" : "cannot", join(e).c_str(), JIX_VarName(arg));
  __builtin_unreachable();
}

bool is_complex(int t) { return t == JIX_TYP_COMPLEX || t == JIX_TYP_DCOMPLEX; }
bool is_double(int t) { return t == JIX_TYP_DOUBLE || t == JIX_TYP_DCOMPLEX; }

JIX_VPTR transpose_of(JIX_VPTR v) { return JIX_transpose(1, &v, nullptr); }

}  // namespace

extern "C" {

int JIX_EzCall(int argc, JIX_VPTR argv[], JIX_EZ_ARG arg_struct[]) {
  for (int i = 0; i < argc; ++i) {
    JIX_EZ_ARG &a = arg_struct[i];
    JIX_VPTR arg = argv[i];
    JIX_VPTR v = arg;
    a.tmp = nullptr;
    if (arg->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(arg, MSG_LONGJMP);
    if (a.access & JIX_EZ_ACCESS_W) {
      if (arg->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVE_NOEXPR(arg, MSG_LONGJMP);
      // A write-only argument loses its old value before the routine runs. One that is also read
      // keeps it, as the checks below look at it.
      if (a.access == JIX_EZ_ACCESS_W) JIX_Delvar(arg);
    }
    if (a.access & JIX_EZ_ACCESS_R) {
      if (!((a.allowed_types >> arg->type) & 1)) type_error(a.allowed_types, arg);
      // The bit number is the dimension count: a scalar tests bit 0, a 2-D array tests 1 << 2 = 4.
      const uint32_t bit = (arg->flags & JIX_VAR_ARRAY) ? 1u << arg->value.arr->n_dim : 1u;
      if (!(a.allowed_dims & bit)) dim_error(a.allowed_dims, arg);
      if (a.convert && a.convert != arg->type) v = JIX_VarTypeConvert(arg, a.convert);
      if (a.pre & JIX_EZ_PRE_SQMATRIX) {
        const bool square = (v->flags & JIX_VAR_ARRAY) && v->value.arr->n_dim == 2 &&
                            v->value.arr->dim[0] == v->value.arr->dim[1];
        if (!square) JIX_Message(JIX_M_ARRAY_MUSTBESQ, MSG_LONGJMP, JIX_VarName(arg));
      }
      if (a.pre & JIX_EZ_PRE_TRANSPOSE) {
        JIX_VPTR t = transpose_of(v);
        // When a conversion came first, its result is only an intermediate and is freed here; the
        // caller's own argument is not.
        if (v != arg) JIX_Deltmp(v);
        v = t;
      }
      if (v != arg) a.tmp = v;
    }
    a.value = v->value;
    a.uservar = v;
  }
  return argc;
}

int JIX_EzCallCleanup(int argc, JIX_VPTR argv[], JIX_EZ_ARG arg_struct[]) {
  for (int i = 0; i < argc; ++i) {
    JIX_EZ_ARG &a = arg_struct[i];
    if ((a.access & JIX_EZ_ACCESS_W) && (a.post & JIX_EZ_POST_WRITEBACK)) {
      if (a.post & JIX_EZ_POST_TRANSPOSE) {
        JIX_VPTR t = transpose_of(a.uservar);
        if (a.tmp) JIX_Deltmp(a.tmp);
        a.tmp = a.uservar = t;
      }
      // With no tmp the routine worked on the caller's variable directly, and there is nothing to
      // copy back.
      if (a.tmp) JIX_VarCopy(a.tmp, argv[i]);
    } else if (a.tmp) {
      JIX_Deltmp(a.tmp);
    }
    a.tmp = nullptr;
  }
  return argc;
}

namespace {
struct DoubleKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int given;
  int value;
};
const JIX_KW_ITEM kDoubleKw[] = {
    {"DOUBLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(DoubleKw, given), JIX_KW_OFFSET(DoubleKw, value)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};
}  // namespace

int JIX_EzDoubleKeyword(int argc, JIX_VPTR argv[], char *argk, JIX_VPTR plain_args[], int *double_given,
                        int *double_value) {
  DoubleKw kw{};
  const int n = JIX_KWProcessByOffset(argc, argv, argk, kDoubleKw, plain_args, 1, &kw);
  *double_given = kw.given;
  *double_value = kw.value;
  return n;
}

// Starts at the lowest allowed type and lets the arguments raise it, then applies the DOUBLE
// keyword and the float_result and complex_result flags. Null arguments and those of type code 0
// have no say.
int ez_select_type(const UCHAR allowed[16], int double_given, int double_value, int float_result, int complex_result,
                   int argc, JIX_VPTR argv[]) {
  int lo = -1, hi = -1;
  for (int t = 0; t < kTypeCount; ++t)
    if (allowed[t]) {
      if (lo < 0) lo = t;
      hi = t;
    }
  if (lo < 0) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "empty allow mask in ez_select_type");
  int cur = lo;
  for (int i = argc - 1; i >= 0; --i) {
    if (!argv[i] || argv[i]->type < 1 || argv[i]->type >= kTypeCount) continue;
    const int r = JIX_OperBinaryResultType(cur, argv[i]->type);
    // A result type outside the allowed set is passed over, so cur stays an allowed type
    // throughout.
    if (r > cur && r <= hi && allowed[r]) cur = r;
  }
  // Zero means no override. With DOUBLE given as 0, float_result unset and cur at DCOMPLEX, want
  // becomes COMPLEX: precision drops but the value stays complex.
  int want = 0;
  if (double_given && float_result)
    want = double_value ? (complex_result ? JIX_TYP_DCOMPLEX : JIX_TYP_DOUBLE)
                        : (complex_result ? JIX_TYP_COMPLEX : JIX_TYP_FLOAT);
  else if (double_given)
    want = double_value ? (is_complex(cur) ? JIX_TYP_DCOMPLEX : JIX_TYP_DOUBLE)
                        : (is_complex(cur) ? JIX_TYP_COMPLEX : JIX_TYP_FLOAT);
  else if (float_result)
    want = complex_result ? (is_double(cur) ? JIX_TYP_DCOMPLEX : JIX_TYP_COMPLEX)
                          : (is_double(cur) ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT);
  // An override that is not in the allowed set is ignored, even when the keyword asked for it.
  if (want && allowed[want]) cur = want;
  return cur;
}

void JIX_EzReplaceWithTranspose(JIX_VPTR *slot, JIX_VPTR orig) {
  JIX_VPTR old = *slot;
  JIX_VPTR t = transpose_of(old);
  *slot = t;
  // orig is the caller's argument and may itself be a temporary, so it is kept; only an
  // intermediate made along the way is freed.
  if ((old->flags & JIX_VAR_TEMP) && old != orig && old != t) JIX_Deltmp(old);
}

void JIX_EzConvertArgs(int argc, JIX_VPTR argv[], const UCHAR *transpose, int type, const int *types, JIX_VPTR out[],
                       JIX_MEMINT *n_elts, void **data, int *elt_size, int *smallest) {
  JIX_MEMINT fewest = -1;
  // Stays -1 when no argument is an array, since scalars do not compete.
  if (smallest) *smallest = -1;
  for (int i = 0; i < argc; ++i) {
    JIX_VPTR arg = argv[i];
    if (!arg) {
      out[i] = nullptr;
      if (n_elts) n_elts[i] = 0;
      if (data) data[i] = nullptr;
      if (elt_size) elt_size[i] = 0;
      continue;
    }
    // A nonzero type applies to every argument; otherwise types must hold one entry per argument.
    const int want = type ? type : types[i];
    JIX_VPTR v = arg;
    if (want != arg->type)
      v = JIX_VarTypeConvert(arg, want);
    else if ((arg->flags & JIX_VAR_FILE) || arg->type == JIX_TYP_STRUCT || arg->type == JIX_TYP_PTR ||
             arg->type == JIX_TYP_OBJREF)
      JIX_VarEnsureSimple(arg);
    if (transpose && transpose[i]) JIX_EzReplaceWithTranspose(&v, arg);
    out[i] = v;
    if (v->flags & JIX_VAR_ARRAY) {
      const JIX_ARRAY *a = v->value.arr;
      if (n_elts) n_elts[i] = a->n_elts;
      if (data) data[i] = a->data;
      if (elt_size) elt_size[i] = JIX_TypeSizeFunc(v->type);
      // The strict comparison keeps the first of equals: arrays of 10, 4 and 4 elements give index
      // 1.
      if (smallest && (fewest < 0 || a->n_elts < fewest)) {
        fewest = a->n_elts;
        *smallest = i;
      }
    } else {
      if (n_elts) n_elts[i] = 1;
      if (data) data[i] = &v->value;
      // A step of 0 lets a loop that advances by elt_size read the same scalar for each element.
      if (elt_size) elt_size[i] = 0;
    }
  }
}

void JIX_EzConvertArgsFree(int argc, JIX_VPTR argv[], JIX_VPTR converted[]) {
  // Arguments that needed no change appear in both vectors and remain the caller's, so argv must
  // be the one given to JIX_EzConvertArgs.
  for (int i = 0; i < argc; ++i)
    if (converted[i] && converted[i] != argv[i]) JIX_Deltmp(converted[i]);
}

// size_a is compared with the value returned in n, size_b with dim[0], and a zero skips that
// comparison. For a 2-D kind with dim[0] = 3 and dim[1] = 5, n is 5 and m is 3, so sizes 5 and 3
// pass.
void JIX_EzCheckMatrixShape(JIX_VPTR v, JIX_MEMINT size_a, JIX_MEMINT size_b, int kind, const char *label,
                            JIX_MEMINT *n, JIX_MEMINT *m) {
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  if ((v->flags & JIX_VAR_FILE) || v->type == JIX_TYP_STRUCT || v->type == JIX_TYP_PTR || v->type == JIX_TYP_OBJREF)
    JIX_VarEnsureSimple(v);
  const JIX_ARRAY *a = v->value.arr;
  const char *wrong = nullptr;
  JIX_MEMINT got = 0;
  switch (kind) {
    case 0:
      if (a->n_dim != 1) wrong = "must be a column vector";
      got = a->dim[0];
      break;
    case 1:
      if (a->n_dim != 2 || a->dim[0] != a->dim[1]) wrong = "must be a square matrix";
      got = a->dim[0];
      break;
    default:
      if (a->n_dim != 2) wrong = "must be a 2-D matrix";
      got = a->dim[1];
      break;
  }
  // A wrong shape is reported in preference to a wrong size.
  if (!wrong && ((size_a && size_a != got) || (size_b && size_b != a->dim[0]))) wrong = "does not have correct size";
  if (wrong) JIX_Message(JIX_M_EZ_BADMATRIX, MSG_LONGJMP, label, wrong, JIX_VarName(v));
  if (n) *n = got;
  if (m) *m = a->dim[0];
}

}  // extern "C"
