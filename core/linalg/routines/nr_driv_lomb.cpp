// Language driver of the Lomb normalised periodogram (LNP_TEST): the highest
// power of an unevenly sampled series and its false-alarm probability, with
// the frequencies and powers on request.
#include <cmath>
#include <cstring>

#include "linalg/linalg.hpp"
#include "math/nr_driv.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using namespace nrdrv;

struct LombKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int double_given;
  int use_double;
  int hifac_given;
  double hifac;
  int ofac_given;
  double ofac;
  JIX_VPTR jmax;
  JIX_VPTR wk1;
  JIX_VPTR wk2;
};
const JIX_KW_ITEM kLombKw[] = {
    JIX_NR_KW_DOUBLE(LombKw),
    {"HIFAC", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(LombKw, hifac_given), JIX_KW_OFFSET(LombKw, hifac)},
    {"JMAX", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LombKw, jmax)},
    {"OFAC", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(LombKw, ofac_given), JIX_KW_OFFSET(LombKw, ofac)},
    {"WK1", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LombKw, wk1)},
    {"WK2", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LombKw, wk2)},
    JIX_NR_KW_END};

constexpr double kDefaultHifac = 1.0;
constexpr double kDefaultOfac = 4.0;

// The first count elements of a work vector as a new vector.
template <class T> JIX_VPTR leading(const T *src, i64 count, int type, Temps &t) {
  JIX_VPTR v = make_array(type, {count}, t);
  std::memcpy(data<T>(v), src, sizeof(T) * static_cast<size_t>(count));
  return v;
}

}  // namespace

JIX_VPTR fn_lnp_test(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<LombKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kLombKw, nullptr, 1, &k.kw);
  const double ofac = k.kw.ofac_given ? k.kw.ofac : kDefaultOfac;
  const double hifac = k.kw.hifac_given ? k.kw.hifac : kDefaultHifac;
  // The grid and the frequencies scale with both factors: a factor that is
  // not a positive number leaves no grid to work on.
  if (!(ofac > 0) || !std::isfinite(ofac)) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "OFAC");
  if (!(hifac > 0) || !std::isfinite(hifac)) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "HIFAC");
  i64 n = 0, ny = 0;
  check_shape(argv[0], 0, 0, kColumn, "X", &n);
  check_shape(argv[1], n, 0, kColumn, "Y", &ny);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0], argv[1]});
  if (k.kw.jmax) JIX_StoreScalarZero(k.kw.jmax, JIX_TYP_LONG64);
  if (k.kw.wk1) JIX_StoreScalarZero(k.kw.wk1, JIX_TYP_LONG);
  if (k.kw.wk2) JIX_StoreScalarZero(k.kw.wk2, JIX_TYP_LONG);
  Temps t;
  JIX_VPTR result = make_array(type, {2}, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    const T of = static_cast<T>(ofac), hf = static_cast<T>(hifac);
    i64 nout = 0, ndim = 0;
    nr::fasper_sizes<T>(n, of, hf, &nout, &ndim);
    // Without a single frequency there is no highest power to report.
    if (nout < 1) JIX_MessageVarError(JIX_M_TOOFEWELTS, argv[0], MSG_LONGJMP);
    const i64 nwk = 2 * ndim;
    JIX_VPTR w1 = make_array(type, {nwk}, t), w2 = make_array(type, {nwk}, t);
    JIX_VPTR x = converted(argv[0], type, t), y = converted(argv[1], type, t);
    // Powers that are all not-a-number never beat the start value, which
    // leaves jmax unwritten: read the first frequency then.
    i64 jmax = 1;
    T prob = 0;
    nr::fasper<T>(vec1<T>(x), vec1<T>(y), n, of, hf, vec1<T>(w1), vec1<T>(w2), nwk, &nout, &jmax, &prob);
    T *r = data<T>(result);
    r[0] = vec1<T>(w2)[jmax];
    r[1] = prob;
    if (k.kw.jmax) {
      i64 j0 = jmax - 1;
      JIX_StoreScalar(k.kw.jmax, JIX_TYP_LONG64, &j0);
    }
    if (k.kw.wk1) give(leading(data<T>(w1), nout, type, t), k.kw.wk1, t);
    if (k.kw.wk2) give(leading(data<T>(w2), nout, type, t), k.kw.wk2, t);
  });
  return t.release(result);
}

}  // namespace jix
