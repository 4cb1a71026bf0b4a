// The machine parameters measured at start-up and MACHAR; the element loops
// of NR_BETA and LEGENDRE.
#include <cstring>

#include "linalg/linalg.hpp"
#include "math/nr_driv.hpp"
#include "linalg/routines/nr_driv_routines.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using namespace nrdrv;

// Laid out as one element of the MACHAR and DMACHAR structures.
static_assert(sizeof(nr::MacharResult<float>) == 52);
// fn_machar copies a whole record byte for byte into a structure element, so a changed field size
// or padding would shift the values the language sees. These checks catch a changed size, but not
// a changed field order.
static_assert(sizeof(nr::MacharResult<double>) == 72);
// Zero-initialised, so an ibeta of 0 marks a record that JIX_MacharInit has not filled yet.
nr::MacharResult<float> g_machar{};
nr::MacharResult<double> g_dmachar{};

constexpr uint32_t kUnderflow = 0x20;
constexpr uint32_t kAllConditions = 0xF0;

}  // namespace

}  // namespace jix

// Reads the floating-point status once before and once after the measurements, so that conditions
// already pending are kept apart from those the measuring causes. Underflow is masked out of the
// second reading only: pending 0 with raised 0x30 merges 0x10, while an underflow that was pending
// beforehand still goes through.
extern "C" void JIX_MacharInit(void) {
  const uint32_t pending = JIX_ExceptCheckFPE(0, 0, 1, jix::kAllConditions);
  jix::nr::machar(&jix::g_dmachar);
  jix::nr::machar(&jix::g_machar);
  const uint32_t raised = JIX_ExceptCheckFPE(0, 0, 1, jix::kAllConditions);
  JIX_ExceptMergeStatus(pending | (raised & ~jix::kUnderflow));
}

namespace jix {

JIX_VPTR fn_machar(int argc, JIX_VPTR argv[], char *argk) {
  // The float record is measured last, so a filled g_machar means that g_dmachar is filled too.
  if (g_machar.ibeta == 0) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "nr_driv - Machar structs not inited.");
  KwScope<DoubleKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kDoubleOnly, nullptr, 1, &k.kw);
  const bool dbl = k.kw.use_double != 0;
  JIX_STRUCT_DEF *sdef = dbl ? JIX_StructDefDMACHAR() : JIX_StructDefMACHAR();
  JIX_VPTR out = nullptr;
  char *data = JIX_MakeTempStructVector(sdef, 1, &out, 0);
  if (dbl)
    std::memcpy(data, &g_dmachar, sizeof g_dmachar);
  else
    std::memcpy(data, &g_machar, sizeof g_machar);
  return out;
}

// Hands out the address of the static record itself, without the ibeta test of fn_machar. The
// reader must cast to the MacharResult type that matches dbl.
const void *machar_record(bool dbl) { return dbl ? static_cast<const void *>(&g_dmachar) : &g_machar; }

namespace {

// Converted loop arguments: data, element size (0 for a scalar) and the
// index of the argument that shapes the result.
struct Loop {
  JIX_VPTR var[3]{};
  char *data[3]{};
  JIX_MEMINT step[3]{};
  JIX_MEMINT count = 1;
  int shape = 0;
};

// The shortest array sets both the count and the shape of the result, and the first one wins among
// equal lengths. Arrays of 5 and 3 elements with a scalar give count 3 and shape 1; the scalar
// keeps step 0 and is read again in each pass.
Loop loop_args(int nargs, JIX_VPTR argv[], const int types[], Temps &t) {
  Loop l;
  JIX_MEMINT best = -1;
  for (int i = 0; i < nargs; ++i) {
    JIX_VarEnsureSimple(argv[i]);
    JIX_VPTR c = JIX_VarTypeConvert(argv[i], types[i]);
    // Only a new variable is handed to t; owning the unconverted argument would release the
    // caller's own value.
    if (c != argv[i]) t.own(c);
    l.var[i] = c;
    JIX_MEMINT n = 0;
    JIX_VarGetData(c, &n, &l.data[i], 1);
    if (c->flags & JIX_VAR_ARRAY) {
      l.step[i] = c->value.arr->elt_len;
      if (best < 0 || n < best) {
        best = n;
        l.shape = i;
      }
    } else if (best < 0) {
      l.shape = i;  // no array yet: the last scalar
    }
  }
  l.count = best < 0 ? 1 : best;
  return l;
}

// The result of an element loop: shaped like its shaping argument.
JIX_VPTR loop_result(const Loop &l, int type, char **data, Temps &t) {
  // The callers write l.count elements into this buffer, which fits because the template is the
  // argument that set the count.
  JIX_VPTR out = nullptr;
  *data = JIX_VarMakeTempFromTemplate(l.var[l.shape], type, nullptr, &out, 0);
  return t.own(out);
}

}  // namespace

JIX_VPTR fn_nr_beta(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<DoubleKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kDoubleOnly, nullptr, 1, &k.kw);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0], argv[1]});
  const int types[2] = {type, type};
  Temps t;
  Loop l = loop_args(2, argv, types, t);
  char *res = nullptr;
  JIX_VPTR out = loop_result(l, type, &res, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    T *r = reinterpret_cast<T *>(res);
    for (JIX_MEMINT i = 0; i < l.count; ++i) {
      const T z = *reinterpret_cast<T *>(l.data[0] + i * l.step[0]);
      const T w = *reinterpret_cast<T *>(l.data[1] + i * l.step[1]);
      if constexpr (sizeof(T) == 4)
        r[i] = nr::beta_f(z, w);
      else
        r[i] = nr::beta_d(z, w);
    }
  });
  return t.release(out);
}

JIX_VPTR fn_legendre(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<DoubleKw> k;
  // The count returned here replaces argc because the test for a third argument below must not
  // count keywords.
  argc = JIX_KWProcessByOffset(argc, argv, argk, kDoubleOnly, nullptr, 1, &k.kw);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0]});
  Temps t;
  // An omitted third argument becomes a temporary LONG 0. Being a scalar, it has step 0 and does
  // not limit the count.
  JIX_VPTR args[3] = {argv[0], argv[1], argc > 2 ? argv[2] : t.own(JIX_GettmpLong(0))};
  // Only the first argument follows the computation type; the other two are read as JIX_LONG in
  // the loop and must be converted to exactly that.
  const int types[3] = {type, JIX_TYP_LONG, JIX_TYP_LONG};
  Loop l = loop_args(3, args, types, t);
  char *res = nullptr;
  JIX_VPTR out = loop_result(l, type, &res, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    T *r = reinterpret_cast<T *>(res);
    for (JIX_MEMINT i = 0; i < l.count; ++i) {
      const T x = *reinterpret_cast<T *>(l.data[0] + i * l.step[0]);
      const int lv = *reinterpret_cast<JIX_LONG *>(l.data[1] + i * l.step[1]);
      const int mv = *reinterpret_cast<JIX_LONG *>(l.data[2] + i * l.step[2]);
      if constexpr (sizeof(T) == 4)
        r[i] = nr::legendre_f(lv, mv, x);
      else
        r[i] = nr::legendre_d(lv, mv, x);
    }
  });
  return t.release(out);
}

}  // namespace jix
