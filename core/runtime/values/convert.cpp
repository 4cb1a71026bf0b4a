// The type-conversion routines of the language and their native entry points.
#include "runtime/values/convert.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "compiler/interp/keywords.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/values/types.hpp"
#include "runtime/messages/unwind.hpp"
#include "runtime/values/variable.hpp"
#include "viz/convert.hpp"

namespace jix {
namespace {


// Temporaries a routine makes on its way; freed when it returns or unwinds.
class OwnedTemps {
 public:
  OwnedTemps() = default;
  OwnedTemps(const OwnedTemps &) = delete;
  OwnedTemps &operator=(const OwnedTemps &) = delete;
  ~OwnedTemps() {
    for (JIX_VPTR v : temps_) JIX_Deltmp(v);
  }
  // Keeps v when it is a temporary that is not one of the caller's values.
  JIX_VPTR keep(JIX_VPTR v, JIX_VPTR original) {
    if (v != original && (v->flags & JIX_VAR_TEMP)) temps_.push_back(v);
    return v;
  }

 private:
  std::vector<JIX_VPTR> temps_;
};

bool is_file(JIX_VPTR v) { return (v->flags & JIX_VAR_FILE) != 0; }
void *data_of(JIX_VPTR v) { return var_is_array(v) ? static_cast<void *>(v->value.arr->data) : &v->value; }

// A value the conversions read: defined and simple.
void check_source(JIX_VPTR v) {
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVarError(JIX_M_UNDEFVAR, v, MSG_LONGJMP);
  if (is_file(v) || !type_is_simple(v->type)) JIX_VarEnsureSimple(v);
}

// Raises the message of a pair that no element conversion serves.
void refuse_unless_convertible(int from, int to) {
  if (!type_code_valid(to)) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Unknown combination in convert().");
  if (to == JIX_TYP_UNDEF || !type_is_simple(to)) convert(nullptr, nullptr, 0, from, to, kConvertReport);
}

// The offset form: the bytes of s from the offset on, reinterpreted as type t.
JIX_VPTR offset_form(int argc, JIX_VPTR argv[], int t) {
  JIX_VPTR s = argv[0];
  check_source(s);
  if (s->type == JIX_TYP_STRING) JIX_MessageVarError(JIX_M_NOSTRING, s, MSG_LONGJMP);
  // Raw bytes never become strings, structures, pointers or object references.
  if (!is_numeric_type(t)) {
    refuse_unless_convertible(s->type, t);
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Offset form of a conversion to a non-numeric type");
  }
  const auto *bytes = static_cast<const UCHAR *>(data_of(s));
  JIX_MEMINT length = var_is_array(s) ? s->value.arr->n_elts * s->value.arr->elt_len : type_size(s->type);
  JIX_MEMINT offset = JIX_MEMINTScalar(argv[1]);
  if (offset < 0 || offset > length) JIX_MessageVarError(JIX_M_BADARROFF, s, MSG_LONGJMP);
  JIX_MEMINT available = length - offset;  // no overflow: 0 <= offset <= length
  if (argc == 2) {
    if (type_size(t) > available) JIX_MessageVarError(JIX_M_BADARROFF, s, MSG_LONGJMP);
    JIX_VPTR r = JIX_Gettmp();
    r->type = static_cast<UCHAR>(t);
    std::memcpy(&r->value, bytes + offset, static_cast<size_t>(type_size(t)));
    return r;
  }
  int n_dim = 0;
  JIX_MEMINT dim[JIX_MAX_ARRAY_DIM];
  JIX_GetDimsFromArgs(argc - 2, argv + 2, &n_dim, dim);
  JIX_VPTR r;
  char *data = JIX_MakeTempArray(t, n_dim, dim, JIX_ARR_FILL_NONE, &r);
  JIX_MEMINT need = r->value.arr->arr_len;
  if (need > available) {
    JIX_Deltmp(r);
    JIX_MessageVarError(JIX_M_BADARROFF, s, MSG_LONGJMP);
  }
  std::memcpy(data, bytes + offset, static_cast<size_t>(need));
  return r;
}

// The common converter of every numeric conversion routine.
JIX_VPTR common_convert(int argc, JIX_VPTR argv[], int t, const JIX_TPOOL_KW *settings) {
  if (argc <= 1) return type_convert(argv[0], t, settings);
  return offset_form(argc, argv, t);
}

bool is_string_arg(JIX_VPTR v) { return v->type == JIX_TYP_STRING; }

// STRING of one value without format or print mode.
JIX_VPTR string_of_one(JIX_VPTR v) {
  check_source(v);
  if (v->type == JIX_TYP_BYTE) return JIX_CvtByteToString(v);
  return type_convert(v, JIX_TYP_STRING, nullptr);
}


// ---- Keywords -----------------------------------------------------------------


struct FixKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG print_mode;
  JIX_LONG type;
  JIX_TPOOL_KW tp;
};
const JIX_KW_ITEM kFixKw[] = {
    {"IMPLIED_PRINT", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 2, nullptr, JIX_KW_OFFSET(FixKw, print_mode)},
    {"PRINT", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 1, nullptr, JIX_KW_OFFSET(FixKw, print_mode)},
    JIX_TPOOL_KW_ENTRIES(FixKw, tp, 1),
    {"TYPE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(FixKw, type)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

struct ComplexKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG dbl;
  JIX_TPOOL_KW tp;
};
const JIX_KW_ITEM kComplexKw[] = {{"DOUBLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ComplexKw, dbl)},
                                  JIX_TPOOL_KW_ENTRIES(ComplexKw, tp, 1),
                                  {nullptr, 0, 0, 0, nullptr, nullptr}};

struct StringKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG print_mode;
  int format_given;
  JIX_STRING format;
  JIX_STRING am_pm[2];
  JIX_STRING days[7];
  JIX_STRING months[12];
  JIX_MEMINT n_am_pm, n_days, n_months;
};
const JIX_KW_ARR_DESC kAmPm = {JIX_KW_OFFSET(StringKw, am_pm), 2, 2, JIX_KW_OFFSET(StringKw, n_am_pm)};
const JIX_KW_ARR_DESC kDays = {JIX_KW_OFFSET(StringKw, days), 7, 7, JIX_KW_OFFSET(StringKw, n_days)};
const JIX_KW_ARR_DESC kMonths = {JIX_KW_OFFSET(StringKw, months), 12, 12, JIX_KW_OFFSET(StringKw, n_months)};
const JIX_KW_ITEM kStringKw[] = {
    {"AM_PM", JIX_TYP_STRING, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kAmPm)},
    {"DAYS_OF_WEEK", JIX_TYP_STRING, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kDays)},
    {"FORMAT", JIX_TYP_STRING, 1, JIX_KW_ZERO, JIX_KW_OFFSET(StringKw, format_given),
     JIX_KW_OFFSET(StringKw, format)},
    {"IMPLIED_PRINT", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 2, nullptr, JIX_KW_OFFSET(StringKw, print_mode)},
    {"MONTHS", JIX_TYP_STRING, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kMonths)},
    {"PRINT", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 1, nullptr, JIX_KW_OFFSET(StringKw, print_mode)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// Frees the keyword processing's texts when the routine leaves.
// A routine with only the thread-pool keywords, converting to type t.
JIX_VPTR tpool_routine(int argc, JIX_VPTR argv[], char *argk, int t) {
  JIX_TPOOL_KW tp{};
  argc = JIX_TPoolKWProcess(argc, argv, argk, &tp);
  return common_convert(argc, argv, t, &tp);
}

// ---- COMPLEX from parts ----------------------------------------------------------

// Result element i from re[i] (or re[0]) and im[i] (or im[0]): three loops,
// chosen once.
template <class T>
void pair_kernel(const void *re_data, const void *im_data, void *out_data, JIX_MEMINT n, bool re_array,
                 bool im_array) {
  using P = decltype(T{}.r);
  const P *re = static_cast<const P *>(re_data);
  const P *im = static_cast<const P *>(im_data);
  T *out = static_cast<T *>(out_data);
  if (!re_array) {
    for (JIX_MEMINT i = 0; i < n; ++i) out[i] = T{re[0], im[i]};
  } else if (!im_array) {
    for (JIX_MEMINT i = 0; i < n; ++i) out[i] = T{re[i], im[0]};
  } else {
    for (JIX_MEMINT i = 0; i < n; ++i) out[i] = T{re[i], im[i]};
  }
}

}  // namespace

JIX_VPTR type_convert(JIX_VPTR v, int type, const JIX_TPOOL_KW *settings) {
  check_source(v);
  refuse_unless_convertible(v->type, type);
  if (v->type == type && !(type == JIX_TYP_BYTE && (v->flags & JIX_VAR_BOOLEAN))) return v;
  JIX_VPTR out;
  char *data = JIX_VarMakeTempFromTemplate(v, type, nullptr, &out, 0);
  try {
    convert_split(data_of(v), data, var_count(v), v->type, type, kConvertReport, settings);
  } catch (const MessageUnwind &) {
    JIX_Deltmp(out);
    throw;
  }
  return out;
}

JIX_VPTR string_default_format(JIX_VPTR v, int ensure_simple) {
  if (ensure_simple) check_source(v);
  return type_convert(v, JIX_TYP_STRING, nullptr);
}

JIX_VPTR fn_byte(int argc, JIX_VPTR argv[], char *argk) {
  JIX_TPOOL_KW tp{};
  argc = JIX_TPoolKWProcess(argc, argv, argk, &tp);
  if (argc == 1 && is_string_arg(argv[0])) return JIX_CvtStringToByte(argv[0]);
  return common_convert(argc, argv, JIX_TYP_BYTE, &tp);
}

JIX_VPTR fn_fix(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<FixKw> k;
  argc = JIX_KWProcessByOffset(argc, argv, argk, kFixKw, argv, 1, &k.kw);
  int t = k.kw.type < 1 || k.kw.type > JIX_MAX_TYPE ? JIX_TYP_INT : k.kw.type;
  if (t == JIX_TYP_STRING) {
    if (argc > 1) JIX_Message(JIX_M_FIX_STRNOOFFSET, MSG_LONGJMP);
    if (k.kw.print_mode) return JIX_IOFormatToString(1, argv, nullptr, k.kw.print_mode, nullptr, 0);
    return string_of_one(argv[0]);
  }
  if (k.kw.print_mode == 0 && t == JIX_TYP_BYTE && is_string_arg(argv[0])) {
    if (argc > 1) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    return JIX_CvtStringToByte(argv[0]);
  }
  return common_convert(argc, argv, t, &k.kw.tp);
}

JIX_VPTR fn_long(int argc, JIX_VPTR argv[], char *argk) { return tpool_routine(argc, argv, argk, JIX_TYP_LONG); }
JIX_VPTR fn_float(int argc, JIX_VPTR argv[], char *argk) { return tpool_routine(argc, argv, argk, JIX_TYP_FLOAT); }
JIX_VPTR fn_double(int argc, JIX_VPTR argv[], char *argk) { return tpool_routine(argc, argv, argk, JIX_TYP_DOUBLE); }
JIX_VPTR fn_uint(int argc, JIX_VPTR argv[], char *argk) { return tpool_routine(argc, argv, argk, JIX_TYP_UINT); }
JIX_VPTR fn_ulong(int argc, JIX_VPTR argv[], char *argk) { return tpool_routine(argc, argv, argk, JIX_TYP_ULONG); }
JIX_VPTR fn_long64(int argc, JIX_VPTR argv[], char *argk) { return tpool_routine(argc, argv, argk, JIX_TYP_LONG64); }
JIX_VPTR fn_ulong64(int argc, JIX_VPTR argv[], char *argk) {
  return tpool_routine(argc, argv, argk, JIX_TYP_ULONG64);
}
JIX_VPTR fn_dcomplex(int argc, JIX_VPTR argv[], char *argk) {
  JIX_TPOOL_KW tp{};
  argc = JIX_TPoolKWProcess(argc, argv, argk, &tp);
  return JIX_CvtComplexCommon(argc, argv, JIX_TYP_DCOMPLEX, &tp);
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_EXPORT JIX_VPTR JIX_BasicTypeConversion(int argc, JIX_VPTR argv[], int type) {
  return common_convert(argc, argv, type, nullptr);
}

JIX_EXPORT JIX_VPTR JIX_CvtByte(int argc, JIX_VPTR argv[]) {
  if (argc == 1 && is_string_arg(argv[0])) return JIX_CvtStringToByte(argv[0]);
  return common_convert(argc, argv, JIX_TYP_BYTE, nullptr);
}

JIX_EXPORT JIX_VPTR JIX_CvtFix(int argc, JIX_VPTR argv[]) {
  return common_convert(argc, argv, JIX_TYP_INT, nullptr);
}
JIX_EXPORT JIX_VPTR JIX_CvtLng(int argc, JIX_VPTR argv[]) {
  return common_convert(argc, argv, JIX_TYP_LONG, nullptr);
}
JIX_EXPORT JIX_VPTR JIX_CvtFlt(int argc, JIX_VPTR argv[]) {
  return common_convert(argc, argv, JIX_TYP_FLOAT, nullptr);
}
JIX_EXPORT JIX_VPTR JIX_CvtDbl(int argc, JIX_VPTR argv[]) {
  return common_convert(argc, argv, JIX_TYP_DOUBLE, nullptr);
}
JIX_EXPORT JIX_VPTR JIX_CvtUInt(int argc, JIX_VPTR argv[]) {
  return common_convert(argc, argv, JIX_TYP_UINT, nullptr);
}
JIX_EXPORT JIX_VPTR JIX_CvtULng(int argc, JIX_VPTR argv[]) {
  return common_convert(argc, argv, JIX_TYP_ULONG, nullptr);
}
JIX_EXPORT JIX_VPTR JIX_CvtLng64(int argc, JIX_VPTR argv[]) {
  return common_convert(argc, argv, JIX_TYP_LONG64, nullptr);
}
JIX_EXPORT JIX_VPTR JIX_CvtULng64(int argc, JIX_VPTR argv[]) {
  return common_convert(argc, argv, JIX_TYP_ULONG64, nullptr);
}
JIX_EXPORT JIX_VPTR JIX_CvtMEMINT(int argc, JIX_VPTR argv[]) {
  return common_convert(argc, argv, JIX_TYP_LONG64, nullptr);
}

JIX_EXPORT JIX_VPTR JIX_CvtComplex(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<ComplexKw> k;
  argc = JIX_KWProcessByOffset(argc, argv, argk, kComplexKw, argv, 1, &k.kw);
  return JIX_CvtComplexCommon(argc, argv, k.kw.dbl ? JIX_TYP_DCOMPLEX : JIX_TYP_COMPLEX, &k.kw.tp);
}

JIX_EXPORT JIX_VPTR JIX_CvtDComplex(int argc, JIX_VPTR argv[]) {
  return JIX_CvtComplexCommon(argc, argv, JIX_TYP_DCOMPLEX, nullptr);
}

JIX_EXPORT JIX_VPTR JIX_CvtComplexCommon(int argc, JIX_VPTR argv[], int type, const JIX_TPOOL_KW *tpool) {
  const int other = type == JIX_TYP_COMPLEX ? JIX_TYP_DCOMPLEX : JIX_TYP_COMPLEX;
  const int part = type == JIX_TYP_COMPLEX ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE;
  if (argc == 1 && argv[0]->type == type) return argv[0];
  if ((argc == 1 && argv[0]->type == other) || argc >= 3) return common_convert(argc, argv, type, tpool);
  OwnedTemps temps;
  JIX_VPTR re = temps.keep(type_convert(argv[0], part, tpool), argv[0]);
  JIX_VPTR im;
  if (argc == 2) {
    im = temps.keep(type_convert(argv[1], part, tpool), argv[1]);
  } else {
    im = temps.keep(JIX_Gettmp(), nullptr);
    im->type = static_cast<UCHAR>(part);
  }
  bool re_array = var_is_array(re), im_array = var_is_array(im);
  JIX_VPTR shape = re;
  if (!re_array && im_array) shape = im;
  if (re_array && im_array && im->value.arr->n_elts < re->value.arr->n_elts) shape = im;
  JIX_VPTR out;
  char *data = JIX_VarMakeTempFromTemplate(shape, type, nullptr, &out, 0);
  JIX_CvtPairSplit(part, type, data_of(re), data_of(im), data, var_count(out), re_array, im_array, tpool);
  return out;
}

void JIX_CvtPairToComplex(const void *re, const void *im, void *out, JIX_MEMINT n, int re_array, int im_array) {
  pair_kernel<JIX_COMPLEX>(re, im, out, n, re_array != 0, im_array != 0);
}

void JIX_CvtPairToDComplex(const void *re, const void *im, void *out, JIX_MEMINT n, int re_array, int im_array) {
  pair_kernel<JIX_DCOMPLEX>(re, im, out, n, re_array != 0, im_array != 0);
}

int JIX_CvtPairWork(void *record) {
  auto *w = static_cast<JIX_CVT_PAIR_WORK *>(record);
  w->kernel(w->re, w->im, w->out, w->n, w->re_array, w->im_array);
  return 0;
}

void JIX_CvtPairSplit(int part_type, int type, const void *re, const void *im, void *out, JIX_MEMINT n, int re_array,
                      int im_array, const JIX_TPOOL_KW *tpool) {
  JIX_CVT_PAIR_KERNEL kernel = type == JIX_TYP_COMPLEX ? JIX_CvtPairToComplex : JIX_CvtPairToDComplex;
  const int threads = JIX_ThreadPoolNThreads();
  const JIX_MEMINT part_size = type_size(part_type), elt_size = type_size(type);
  const JIX_MEMINT slice =
      threads >= 2 && JIX_ThreadPoolShouldSplit(n, tpool) ? JIX_ThreadPoolSliceSize(n, threads, elt_size) : 0;
  if (slice <= 0) {
    kernel(re, im, out, n, re_array, im_array);
    return;
  }
  // The slices write disjoint parts of the result and only read the parts.
  std::vector<JIX_CVT_PAIR_WORK> work(static_cast<size_t>(threads));
  for (int t = 0; t < threads; ++t) {
    const JIX_MEMINT first = slice * t;
    JIX_CVT_PAIR_WORK &w = work[static_cast<size_t>(t)];
    w.kernel = kernel;
    w.re = static_cast<const UCHAR *>(re) + (re_array ? first * part_size : 0);
    w.im = static_cast<const UCHAR *>(im) + (im_array ? first * part_size : 0);
    w.out = static_cast<UCHAR *>(out) + first * elt_size;
    w.n = t == threads - 1 ? n - first : slice;
    w.re_array = re_array;
    w.im_array = im_array;
  }
  JIX_ThreadPoolDoWork(JIX_CvtPairWork, threads, work.data(), sizeof(JIX_CVT_PAIR_WORK), nullptr, MSG_LONGJMP,
                       nullptr);
}

JIX_EXPORT JIX_VPTR JIX_CvtString(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<StringKw> k;
  argc = JIX_KWProcessByOffset(argc, argv, argk, kStringKw, argv, 1, &k.kw);
  bool format = k.kw.format_given && k.kw.format.slen > 0;
  if (format || k.kw.print_mode || argc > 1) {
    JIX_STRING *names[3] = {k.kw.n_months ? k.kw.months : nullptr, k.kw.n_days ? k.kw.days : nullptr,
                            k.kw.n_am_pm ? k.kw.am_pm : nullptr};
    JIX_STRING none{};
    return JIX_IOFormatToString(argc, argv, format ? &k.kw.format : &none, k.kw.print_mode, names, 0);
  }
  return string_of_one(argv[0]);
}

JIX_EXPORT JIX_VPTR JIX_CvtStringToByte(JIX_VPTR v) {
  check_source(v);
  const auto *s = static_cast<const JIX_STRING *>(data_of(v));
  JIX_MEMINT n = var_count(v);
  JIX_MEMINT longest = 0;
  for (JIX_MEMINT i = 0; i < n; ++i) longest = std::max<JIX_MEMINT>(longest, s[i].slen);
  if (longest == 0) longest = 1;
  JIX_MEMINT dim[JIX_MAX_ARRAY_DIM];
  int n_dim = 1;
  dim[0] = longest;
  if (var_is_array(v)) {
    const JIX_ARRAY *a = v->value.arr;
    if (a->n_dim + 1 > JIX_MAX_ARRAY_DIM) JIX_Message(JIX_M_BADSTRTOBYTE, MSG_LONGJMP);
    for (int d = 0; d < a->n_dim; ++d) dim[n_dim++] = a->dim[d];
  }
  JIX_VPTR out;
  char *data = JIX_MakeTempArray(JIX_TYP_BYTE, n_dim, dim, JIX_ARR_FILL_ZERO, &out);
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (s[i].slen > 0) std::memcpy(data + i * longest, s[i].s, static_cast<size_t>(s[i].slen));
  return out;
}

JIX_EXPORT JIX_VPTR JIX_CvtByteToString(JIX_VPTR v) {
  check_source(v);
  if (v->type != JIX_TYP_BYTE) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "JIX_CvtByteToString() needs a BYTE value");
  const auto *bytes = static_cast<const UCHAR *>(data_of(v));
  JIX_MEMINT n = var_count(v);
  JIX_MEMINT row = n;
  JIX_VPTR out;
  JIX_STRING *strings;
  if (var_is_array(v) && v->value.arr->n_dim >= 2) {
    const JIX_ARRAY *a = v->value.arr;
    row = a->dim[0];
    strings = reinterpret_cast<JIX_STRING *>(JIX_MakeTempArray(
        JIX_TYP_STRING, a->n_dim - 1, const_cast<JIX_MEMINT *>(a->dim + 1), JIX_ARR_FILL_NONE, &out));
  } else {
    out = JIX_Gettmp();
    out->type = JIX_TYP_STRING;
    out->flags |= JIX_VAR_DYNAMIC;
    strings = &out->value.str;
  }
  JIX_MEMINT rows = n / row;
  try {
    for (JIX_MEMINT r = 0; r < rows; ++r) {
      const UCHAR *p = bytes + r * row;
      const void *zero = std::memchr(p, 0, static_cast<size_t>(row));
      JIX_MEMINT len = zero ? static_cast<const UCHAR *>(zero) - p : row;
      if (len > 2147483647) JIX_Message(JIX_M_STRING_TOO_LONG, MSG_LONGJMP, "STRING(byte)");
      if (len == 0) continue;  // the empty string holds no text
      auto *text = static_cast<char *>(
          JIX_MemAllocMSG_LONGJMP(static_cast<size_t>(len) + 1, "storing byte array into string"));
      std::memcpy(text, p, static_cast<size_t>(len));
      text[len] = '\0';
      strings[r] = JIX_STRING{static_cast<int32_t>(len), 1, text};
    }
  } catch (const MessageUnwind &) {
    JIX_Deltmp(out);
    throw;
  }
  return out;
}

}  // extern "C"
