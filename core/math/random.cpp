// RANDOMU and RANDOMN: the Mersenne Twister MT19937 (default) and the
// Park-Miller generator behind a 32-entry Bays-Durham shuffle (RAN1), their
// uniforms and raw integers, and the normal, Poisson, gamma and binomial
// deviates of random_inc.hpp. The whole state of a generator is one integer
// vector that the routine keeps in the SEED argument.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>

#include "math/math_fun.hpp"
#include "math/random.hpp"
#include "math/random_inc.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"


namespace jix {
namespace {

// kIM equals kIA * kIQ + kIR (16807 * 127773 + 2836). That split lets ran1_step multiply modulo
// kIM without leaving the 32-bit signed range.
constexpr JIX_LONG kIM = 2147483647, kIA = 16807, kIQ = 127773, kIR = 2836;
// This is 2 to the 26th. It maps a generator output below kIM to a shuffle slot: 2147483646 /
// 67108864 gives 31, the last one.
constexpr JIX_LONG kNDIV = 67108864;
constexpr int kMTN = 624, kMTM = 397;
constexpr double k2m53 = 1.0 / 9007199254740992.0;

// A zero lcg_state marks both global states as not yet seeded; seed_globals tests it.
JIX_RAN1_STATE g_ran1{};
JIX_MT_STATE g_mt{};

// The calendar clock in seconds and a free-running high-resolution counter,
// the two sources of the first global seed.
uint32_t random_clock_seconds() { return static_cast<uint32_t>(std::time(nullptr)); }
uint32_t random_perf_counter() {
  return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// Computes kIA * state modulo kIM for a state in 1..kIM - 1. State 1 gives 16807; state 127773
// gives k = 1 and -2836, which the last line lifts to 2147480811. A zero state would stay zero, so
// seeding has to avoid it.
void ran1_step(JIX_RAN1_STATE *s) {
  JIX_LONG k = s->lcg_state / kIQ;
  s->lcg_state = kIA * (s->lcg_state - k * kIQ) - kIR * k;
  if (s->lcg_state < 0) s->lcg_state += kIM;
}

void mt_init_genrand(JIX_MT_STATE *s, JIX_ULONG seed) {
  JIX_ULONG *mt = s->word_table;
  mt[0] = seed;
  // Relies on unsigned arithmetic wrapping at 32 bits. next_index is left alone, so the caller
  // sets it.
  for (int i = 1; i < kMTN; ++i) mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + static_cast<JIX_ULONG>(i);
}

void mt_twist(JIX_MT_STATE *s) {
  JIX_ULONG *mt = s->word_table;
  // Joins the top bit of one word to the low 31 bits of the next, shifts right, and applies the
  // constant only when the joined word is odd.
  auto mix = [](JIX_ULONG a, JIX_ULONG b) {
    JIX_ULONG y = (a & 0x80000000u) | (b & 0x7fffffffu);
    return (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
  };
  int k = 0;
  // Words are renewed in place in ascending order, and the order matters. The first 227 read old
  // words 397 places ahead; the later ones read words already renewed, 227 places back. The last
  // word pairs with the new mt[0]. Splitting the loop avoids an index modulo.
  for (; k < kMTN - kMTM; ++k) mt[k] = mt[k + kMTM] ^ mix(mt[k], mt[k + 1]);
  for (; k < kMTN - 1; ++k) mt[k] = mt[k + (kMTM - kMTN)] ^ mix(mt[k], mt[k + 1]);
  mt[kMTN - 1] = mt[kMTM - 1] ^ mix(mt[kMTN - 1], mt[0]);
}

// The saved double-precision normal deviate: the last two words of a state.
template <class S> double saved_double(const S *s) {
  double d;
  std::memcpy(&d, &s->normal_flag, sizeof d);
  return d;
}
// This overwrites normal_flag as well as the saved word, so a state cannot hold a float deviate
// and a double one together.
template <class S> void set_saved_double(S *s, double d) { std::memcpy(&s->normal_flag, &d, sizeof d); }
// The saved single-precision deviate: the last word, a float's bits.
template <class S> float saved_float(const S *s) {
  float f;
  std::memcpy(&f, &s->saved, sizeof f);
  return f;
}
template <class S> void set_saved_float(S *s, float f) { std::memcpy(&s->saved, &f, sizeof f); }

// The deviate operations over one kind of state, float and double members.
template <class S> struct DeviateTable {
  float (*normal_f)(S *);
  double (*normal_d)(S *);
  float (*poisson_f)(float, S *);
  double (*poisson_d)(double, S *);
  float (*gamma_f)(float, S *);
  double (*gamma_d)(double, S *);
  float (*binomial_f)(float, float, S *);
  double (*binomial_d)(double, double, S *);
};
// The initialisers are positional and must follow the member order of DeviateTable: float before
// double for each of normal, Poisson, gamma and binomial.
constexpr DeviateTable<JIX_RAN1_STATE> kRan1Deviates = {
    JIX_Ran1NormalFloat, JIX_Ran1NormalDouble, JIX_Ran1PoissonFloat,  JIX_Ran1PoissonDouble,
    JIX_Ran1GammaFloat,  JIX_Ran1GammaDouble,  JIX_Ran1BinomialFloat, JIX_Ran1BinomialDouble};
constexpr DeviateTable<JIX_MT_STATE> kMTDeviates = {JIX_MTNormalFloat,   JIX_MTNormalDouble,  JIX_MTPoissonFloat,
                                                    JIX_MTPoissonDouble, JIX_MTGammaFloat,    JIX_MTGammaDouble,
                                                    JIX_MTBinomialFloat, JIX_MTBinomialDouble};

// The generator interface of random_inc.hpp over each state.
struct Ran1Gen {
  JIX_RAN1_STATE *s;
  float uniform_f() { return JIX_Ran1Float(s); }
  double uniform_d() { return JIX_Ran1Double(s); }
  // The factor is 2 to the -30th, so a 31-bit output maps onto -1 to 1; an output of 1073741824
  // gives 0.
  float normal_source_f() { return float(JIX_Ran1Int(s) * 9.313225750491594e-10 - 1); }
  double normal_source_d() { return 2 * JIX_Ran1Double(s) - 1; }
  // Returned by reference, so that code written for any generator can both test and change the
  // flag inside the state.
  JIX_LONG &normal_flag() { return s->normal_flag; }
  float saved_f() const { return saved_float(s); }
  void set_saved_f(float f) { set_saved_float(s, f); }
  double saved_d() const { return saved_double(s); }
  void set_saved_d(double d) { set_saved_double(s, d); }
  static const DeviateTable<JIX_RAN1_STATE> &deviates;
};

struct MTGen {
  JIX_MT_STATE *s;
  float uniform_f() { return JIX_MTFloat(s); }
  double uniform_d() { return JIX_MTDouble(s); }
  // The full 32-bit output is scaled by 2 to the -31st: 0 gives -1 and 2147483648 gives 0.
  float normal_source_f() { return float(JIX_MTInt32(s) * (1.0 / 2147483648.0) - 1); }
  double normal_source_d() { return 2 * JIX_MTDouble(s) - 1; }
  JIX_ULONG &normal_flag() { return s->normal_flag; }
  float saved_f() const { return saved_float(s); }
  void set_saved_f(float f) { set_saved_float(s, f); }
  double saved_d() const { return saved_double(s); }
  void set_saved_d(double d) { set_saved_double(s, d); }
  static const DeviateTable<JIX_MT_STATE> &deviates;
};

// One deviate from the generator Gen over state s: a normal deviate; one of
// Dev's kind made for the parameters; one of Dev's kind whose constants are
// kept for the last parameters seen (each instance, that is each deviate
// operation, keeps its own).
template <class F, class Gen, class S> F draw_normal(S *s) {
  Gen g{s};
  return random_detail::normal<F>(g);
}
template <class Dev, class Gen, class S, class... P> auto draw_once(S *s, P... params) {
  Gen g{s};
  return Dev(params...)(g);
}
template <class Dev, class Gen, class S, class... P> auto draw_kept(S *s, P... params) {
  static std::optional<Dev> kept;
  // Filling an array with one set of parameters builds the constants once, on the first element.
  // They depend on the parameters alone, so different states can share them.
  if (!kept || !kept->same(params...)) kept.emplace(params...);
  Gen g{s};
  return (*kept)(g);
}

const DeviateTable<JIX_RAN1_STATE> &Ran1Gen::deviates = kRan1Deviates;
const DeviateTable<JIX_MT_STATE> &MTGen::deviates = kMTDeviates;

enum Distribution { kUniform, kNormal, kPoisson, kGamma, kBinomial };

struct JIX_RANDOM_KW {
  JIX_KW_RESULT_FIRST_FIELD;
  int ran1, dbl, lng, ulng;
  int binomial_given, gamma_given, poisson_given;
  int normal, uniform;
  // Element 0 is the number of trials and element 1 the probability. The binomial deviate
  // functions take them the other way round.
  double binomial[2];
  double gamma;
  double poisson;
};

JIX_KW_ARR_DESC g_binomial_desc = {JIX_KW_OFFSET(JIX_RANDOM_KW, binomial), 2, 2, nullptr};

// Names stand in alphabetical order and a null name ends the table; keep both when adding a
// keyword. BINOMIAL, GAMMA and POISSON have separate flags for being given, and their values are
// used only when that flag is set.
const JIX_KW_ITEM kRandomKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"BINOMIAL", JIX_TYP_DOUBLE, 1, JIX_KW_ARRAY, JIX_KW_OFFSET(JIX_RANDOM_KW, binomial_given), &g_binomial_desc},
    {"DOUBLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(JIX_RANDOM_KW, dbl)},
    {"GAMMA", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(JIX_RANDOM_KW, gamma_given), JIX_KW_OFFSET(JIX_RANDOM_KW, gamma)},
    {"LONG", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(JIX_RANDOM_KW, lng)},
    {"NORMAL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(JIX_RANDOM_KW, normal)},
    {"POISSON", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(JIX_RANDOM_KW, poisson_given),
     JIX_KW_OFFSET(JIX_RANDOM_KW, poisson)},
    {"RAN1", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(JIX_RANDOM_KW, ran1)},
    {"ULONG", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(JIX_RANDOM_KW, ulng)},
    {"UNIFORM", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(JIX_RANDOM_KW, uniform)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

void bad_value(const char *what, const char *why) { JIX_Message(JIX_M_BADARGVAL2, MSG_LONGJMP, what, why); }

// Checks the distribution's parameters for the precision.
void check_parameters(Distribution d, const JIX_RANDOM_KW &kw, bool single) {
  if (d == kPoisson) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (!(kw.poisson > 0)) bad_value("POISSON", "Poisson > 0.0");
    if (single && kw.poisson > 1e7) bad_value("POISSON", "Try /DOUBLE.");
  } else if (d == kGamma) {
    if (single && kw.gamma > 1e7) bad_value("GAMMA", "Try /DOUBLE.");
    if (!(kw.gamma > 0)) bad_value("GAMMA", "Gamma = 1, 2, 3,...");
  } else if (d == kBinomial) {
    if (single && kw.binomial[0] > 1e7) bad_value("BINOMIAL[0]", "Try /DOUBLE.");
    // A count of at least 1 stays at least 1 after fill_real rounds it down; 1.9 becomes 1.
    if (!(kw.binomial[0] >= 1)) bad_value("BINOMIAL[0]", "n = 1, 2, 3,...");
    if (!(kw.binomial[1] >= 0 && kw.binomial[1] <= 1)) bad_value("BINOMIAL[1]", "0.0 <= p <= 1.0");
  }
}

// Fills n floating-point values of precision F from generator g.
template <class F, class G> void fill_real(F *out, JIX_MEMINT n, Distribution d, const JIX_RANDOM_KW &kw, G &g) {
  using namespace random_detail;
  constexpr bool single = sizeof(F) == 4;
  // Non-uniform values go through the table rather than straight to the templates, so each deviate
  // operation keeps its own constants.
  const auto &dev = G::deviates;
  switch (d) {
    case kUniform:
      for (JIX_MEMINT i = 0; i < n; ++i) out[i] = uniform<F>(g);
      break;
    case kNormal:
      // The two words of the saved double may hold a float run's flag and deviate. The marker
      // replaces them, so that those bits are not taken for a double.
      if constexpr (sizeof(F) == 8) g.set_saved_d(kNoSavedDouble);
      for (JIX_MEMINT i = 0; i < n; ++i) out[i] = single ? dev.normal_f(g.s) : dev.normal_d(g.s);
      // The saved double covers normal_flag, so the flag is cleared before a later float run reads
      // it. A double deviate left over from this run is not carried into the next one; float runs
      // do leave their flag and saved word in the state.
      if constexpr (sizeof(F) == 8) g.normal_flag() = 0;
      break;
    case kPoisson:
      for (JIX_MEMINT i = 0; i < n; ++i)
        out[i] = single ? dev.poisson_f(float(kw.poisson), g.s) : F(dev.poisson_d(kw.poisson, g.s));
      break;
    case kGamma: {
      // The gamma order is used as a whole number: 3.7 draws with order 3.
      const double order = std::floor(kw.gamma);
      for (JIX_MEMINT i = 0; i < n; ++i)
        out[i] = single ? dev.gamma_f(float(order), g.s) : F(dev.gamma_d(order, g.s));
      break;
    }
    case kBinomial: {
      const double p = kw.binomial[1], trials = std::floor(kw.binomial[0]);
      for (JIX_MEMINT i = 0; i < n; ++i)
        out[i] = single ? dev.binomial_f(float(p), float(trials), g.s) : F(dev.binomial_d(p, trials, g.s));
      break;
    }
  }
}

// The global states, seeded once from the clock.
void seed_globals() {
  if (g_ran1.lcg_state != 0) return;
  uint32_t t = random_clock_seconds() + random_perf_counter();
  auto ti = static_cast<int32_t>(t);
  // The seed is made negative because JIX_Ran1Int takes a negative state as a request to fill its
  // shuffle table. A clock sum of 5 gives -5, and one that is already negative as a signed number
  // stays as it is.
  auto s = static_cast<JIX_LONG>(ti < 0 ? ti : static_cast<int32_t>(0u - t));
  g_ran1.lcg_state = s;
  g_ran1.last_output = 0;
  g_ran1.normal_flag = 0;
  g_mt.seed = static_cast<JIX_ULONG>(s);
  // 625 tells JIX_MTInt32 to build the word table from the seed first; 624 would only twist the
  // words already there.
  g_mt.next_index = 625;
  g_mt.normal_flag = 0;
}

bool is_state_array(JIX_VPTR v, int type, JIX_MEMINT n) {
  // The array flag is tested before value.arr is read, since a scalar keeps its number in that
  // same union.
  return v->type == type && (v->flags & JIX_VAR_ARRAY) && v->value.arr->n_elts == n;
}

// Chooses the result's type and storage, then the state to draw from, then the distribution. It
// fills the result, and stores the advanced state in SEED unless the draws already worked inside
// SEED's own array.
JIX_VPTR JIX_RandomCommon(int argc, JIX_VPTR argv[], char *argk, Distribution default_dist) {
  seed_globals();
  KwScope<JIX_RANDOM_KW> scope;
  JIX_RANDOM_KW &kw = scope.kw;
  JIX_VPTR plain[9] = {};
  int n_plain = JIX_KWProcessByOffset(argc, argv, argk, kRandomKw, plain, 1, &kw);
  // Unsigned results come only from the Mersenne Twister, so ULONG excludes RAN1 as well as LONG.
  if (kw.ulng && (kw.lng || kw.ran1)) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);

  // When several type keywords are set, ULONG comes first, then LONG, then DOUBLE: LONG with
  // DOUBLE returns integers.
  const int type = kw.ulng ? JIX_TYP_ULONG : kw.lng ? JIX_TYP_LONG : kw.dbl ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
  nrdrv::Temps temps;
  JIX_VPTR result;
  void *data;
  JIX_MEMINT count = 1;
  // Arguments after SEED are dimensions: 3 and 4 give 12 values. Without them the result is a
  // scalar and data points into the variable itself.
  if (n_plain > 1) {
    int n_dim;
    JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
    JIX_GetDimsFromArgs(n_plain - 1, plain + 1, &n_dim, dims);
    data = JIX_MakeTempArray(type, n_dim, dims, JIX_ARR_FILL_NONE, &result);
    temps.own(result);
    count = result->value.arr->n_elts;
  } else {
    result = temps.own(JIX_Gettmp());
    result->type = static_cast<UCHAR>(type);
    data = &result->value;
  }

  // The state to draw from, and whether SEED receives a copy afterwards.
  JIX_VPTR seed = plain[0];
  // Local states for a writable SEED that holds a plain number or key, so that seeding one
  // variable leaves the global sequence undisturbed.
  JIX_RAN1_STATE fresh_ran1{};
  JIX_MT_STATE fresh_mt{};
  JIX_RAN1_STATE *ran1 = &g_ran1;
  JIX_MT_STATE *mt = &g_mt;
  bool update = false;
  if (seed->type == JIX_TYP_UNDEF) {
    // An undefined SEED draws from the global state, advancing it, and then receives a copy. Later
    // calls with that variable continue from its own copy.
    update = true;
  } else if (kw.ran1 && is_state_array(seed, JIX_TYP_LONG, 36)) {
    // The state is used inside the SEED array, and each draw advances it there, so no copy back is
    // needed.
    ran1 = reinterpret_cast<JIX_RAN1_STATE *>(seed->value.arr->data);
  } else if (!kw.ran1 && is_state_array(seed, JIX_TYP_ULONG, 628)) {
    mt = reinterpret_cast<JIX_MT_STATE *>(seed->value.arr->data);
  } else {
    // A constant or temporary cannot receive a state. The pointers then stay on the global state,
    // which is reseeded below, so later calls with an undefined SEED continue that sequence.
    if (!(seed->flags & (JIX_VAR_READONLY | JIX_VAR_TEMP))) {
      update = true;
      ran1 = &fresh_ran1;
      mt = &fresh_mt;
    }
    if (kw.ran1) {
      JIX_LONG v = JIX_LongScalar(seed);
      // Same convention as in seed_globals: 7 becomes -7, and 0 becomes -1 because a zero would
      // read as unseeded in the global state.
      ran1->lcg_state = v == 0 ? -1 : v > 0 ? -v : v;
      ran1->last_output = 0;
      ran1->normal_flag = 0;
    } else if ((seed->flags & JIX_VAR_ARRAY) && seed->value.arr->n_elts > 1) {
      JIX_VPTR key = JIX_VarTypeConvert(seed, JIX_TYP_ULONG);
      // The conversion can hand back SEED itself, which belongs to the caller and must not be
      // owned as a temporary.
      if (key != seed) temps.own(key);
      JIX_MTInitByArray(mt, reinterpret_cast<const JIX_ULONG *>(key->value.arr->data),
                        static_cast<int>(key->value.arr->n_elts));
      // The word table is already filled from the key, and next_index of 624 means that this seed
      // is not read.
      mt->seed = 0;
      mt->normal_flag = 0;
    } else {
      mt->seed = JIX_ULongScalar(seed);
      mt->next_index = 625;
      mt->normal_flag = 0;
    }
  }

  int n_dist = (kw.uniform != 0) + (kw.normal != 0) + kw.binomial_given + kw.poisson_given + kw.gamma_given;
  if (n_dist > 1) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  // The routine's own default applies only when no keyword names a distribution, so RANDOMN with
  // UNIFORM set gives uniform values.
  Distribution dist = kw.gamma_given      ? kGamma
                      : kw.poisson_given  ? kPoisson
                      : kw.binomial_given ? kBinomial
                      : kw.normal         ? kNormal
                      : kw.uniform        ? kUniform
                                          : default_dist;

  // Integer results are raw generator output: the chosen distribution and its parameters are
  // neither used nor checked.
  if (type == JIX_TYP_ULONG) {
    auto out = static_cast<JIX_ULONG *>(data);
    for (JIX_MEMINT i = 0; i < count; ++i) out[i] = JIX_MTInt32(mt);
  } else if (type == JIX_TYP_LONG) {
    auto out = static_cast<JIX_LONG *>(data);
    if (kw.ran1)
      for (JIX_MEMINT i = 0; i < count; ++i) out[i] = JIX_Ran1Int(ran1);
    else
      for (JIX_MEMINT i = 0; i < count; ++i) out[i] = static_cast<JIX_LONG>(JIX_MTInt31(mt));
  } else {
    const bool single = type == JIX_TYP_FLOAT;
    // Done before the first draw, because the constants of the deviates are built from these
    // values.
    check_parameters(dist, kw, single);
    Ran1Gen r1{ran1};
    MTGen m{mt};
    if (single) {
      if (kw.ran1)
        fill_real(static_cast<float *>(data), count, dist, kw, r1);
      else
        fill_real(static_cast<float *>(data), count, dist, kw, m);
    } else {
      if (kw.ran1)
        fill_real(static_cast<double *>(data), count, dist, kw, r1);
      else
        fill_real(static_cast<double *>(data), count, dist, kw, m);
    }
  }

  // The copy is made after the draws, so SEED holds the advanced state. Its type and length are
  // the ones is_state_array looks for, which lets the next call carry on from it.
  if (update) {
    JIX_VPTR copy;
    if (kw.ran1) {
      char *d = JIX_MakeTempVector(JIX_TYP_LONG, 36, JIX_ARR_FILL_NONE, &copy);
      std::memcpy(d, ran1, sizeof(JIX_RAN1_STATE));
    } else {
      char *d = JIX_MakeTempVector(JIX_TYP_ULONG, 628, JIX_ARR_FILL_NONE, &copy);
      std::memcpy(d, mt, sizeof(JIX_MT_STATE));
    }
    JIX_VarCopy(copy, seed);
  }
  return temps.release(result);
}

}  // namespace

JIX_VPTR random_u(int argc, JIX_VPTR argv[], char *argk) { return JIX_RandomCommon(argc, argv, argk, kUniform); }
JIX_VPTR random_n(int argc, JIX_VPTR argv[], char *argk) { return JIX_RandomCommon(argc, argv, argk, kNormal); }

}  // namespace jix

using namespace jix;
using namespace jix::random_detail;

extern "C" {

JIX_LONG JIX_Ran1Int(JIX_RAN1_STATE *s) {
  // A state that is not yet started is set up here: -7 starts from 7, while 0, or a positive state
  // with no last output, starts from 1.
  if (s->lcg_state <= 0 || s->last_output == 0) {
    s->lcg_state = s->lcg_state < 0 ? -s->lcg_state : 1;
    if (s->lcg_state < 1) s->lcg_state = 1;
    // Of the 40 steps the first eight only warm up the generator; the other 32 fill the table from
    // slot 31 down to slot 0.
    for (int j = 39; j >= 0; --j) {
      ran1_step(s);
      if (j < 32) s->shuffle_table[j] = s->lcg_state;
    }
    s->last_output = s->shuffle_table[0];
  }
  ran1_step(s);
  JIX_LONG j = s->last_output / kNDIV;
  // Outputs of a started state always give 0 to 31. The test guards the table index when the state
  // comes from a SEED array with other contents.
  if (j < 0 || j > 31) JIX_Message(JIX_M_RANDOM_BADSEED, MSG_LONGJMP);
  // The previous output picks the slot. Its entry must be taken before the newly stepped value
  // replaces it.
  s->last_output = s->shuffle_table[j];
  s->shuffle_table[j] = s->lcg_state;
  return s->last_output;
}

float JIX_Ran1Float(JIX_RAN1_STATE *s) {
  float f;
  // The factor is 2 to the -31st. An output such as 2147483646 rounds to 1.0 in single precision
  // and is drawn again, which keeps the result below 1.
  do f = float(JIX_Ran1Int(s) * 4.656612875245797e-10);
  while (f == 1.0f);
  return f;
}

double JIX_Ran1Double(JIX_RAN1_STATE *s) {
  // Two draws supply 27 and 26 high bits, joined into a 53-bit integer and scaled by 2 to the
  // -53rd, so the largest result is still below 1. The order of the two draws is part of the
  // sequence.
  double a = JIX_Ran1Int(s) >> 4, b = JIX_Ran1Int(s) >> 5;
  return (a * 67108864.0 + b) * k2m53;
}

JIX_ULONG JIX_MTInt32(JIX_MT_STATE *s) {
  if (s->next_index >= static_cast<JIX_ULONG>(kMTN)) {
    // Seeding is put off until the first draw. An index of 625 expands the seed and then twists;
    // 624 only twists.
    if (s->next_index == 625) mt_init_genrand(s, s->seed);
    mt_twist(s);
    s->next_index = 0;
  }
  JIX_ULONG y = s->word_table[s->next_index++];
  // The tempering works on a copy, so the table keeps the raw words that the next twist needs. The
  // steps must run in this order.
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

// Dropping the lowest bit leaves 0 to 2147483647, which fits a signed JIX_LONG.
JIX_ULONG JIX_MTInt31(JIX_MT_STATE *s) { return JIX_MTInt32(s) >> 1; }

float JIX_MTFloat(JIX_MT_STATE *s) {
  float f;
  // As in JIX_Ran1Float, values that round up to 1.0 are redrawn.
  do f = float(JIX_MTInt32(s) * (1.0 / 4294967296.0));
  while (f == 1.0f);
  return f;
}

double JIX_MTDouble(JIX_MT_STATE *s) {
  double a = JIX_MTInt32(s) >> 5, b = JIX_MTInt32(s) >> 6;
  return (a * 67108864.0 + b) * k2m53;
}

void JIX_MTInitByArray(JIX_MT_STATE *s, const JIX_ULONG *key, int key_length) {
  JIX_ULONG *mt = s->word_table;
  mt_init_genrand(s, 19650218u);
  int i = 1, j = 0;
  // Runs for the larger of 624 and the key length, so every key element is used and a short key
  // repeats: with two elements j goes 0, 1, 0, 1. The key needs at least one element.
  for (int k = kMTN > key_length ? kMTN : key_length; k; --k) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + key[j] + static_cast<JIX_ULONG>(j);
    ++i;
    ++j;
    if (i >= kMTN) {
      // Copying the last word to mt[0] lets mt[i - 1] continue the chain when i returns to 1.
      mt[0] = mt[kMTN - 1];
      i = 1;
    }
    if (j >= key_length) j = 0;
  }
  for (int k = kMTN - 1; k; --k) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - static_cast<JIX_ULONG>(i);
    ++i;
    if (i >= kMTN) {
      mt[0] = mt[kMTN - 1];
      i = 1;
    }
  }
  // A set top bit guarantees that the table is not all zeros, a state the twist could never leave.
  mt[0] = 0x80000000u;
  // The table is ready and needs only a twist; 625 would rebuild it from the seed and lose the
  // key.
  s->next_index = 624;
}

// The deviate operations; the Poisson and binomial ones keep the constants of
// the last parameters they saw.
float JIX_Ran1NormalFloat(JIX_RAN1_STATE *s) { return draw_normal<float, Ran1Gen>(s); }
double JIX_Ran1NormalDouble(JIX_RAN1_STATE *s) { return draw_normal<double, Ran1Gen>(s); }
float JIX_MTNormalFloat(JIX_MT_STATE *s) { return draw_normal<float, MTGen>(s); }
double JIX_MTNormalDouble(JIX_MT_STATE *s) { return draw_normal<double, MTGen>(s); }

float JIX_Ran1PoissonFloat(float mean, JIX_RAN1_STATE *s) { return draw_kept<Poisson<float>, Ran1Gen>(s, mean); }
double JIX_Ran1PoissonDouble(double mean, JIX_RAN1_STATE *s) { return draw_kept<Poisson<double>, Ran1Gen>(s, mean); }
float JIX_MTPoissonFloat(float mean, JIX_MT_STATE *s) { return draw_kept<Poisson<float>, MTGen>(s, mean); }
double JIX_MTPoissonDouble(double mean, JIX_MT_STATE *s) { return draw_kept<Poisson<double>, MTGen>(s, mean); }

// Gamma deviates go through draw_once, so their constants are worked out again for each value.
float JIX_Ran1GammaFloat(float order, JIX_RAN1_STATE *s) { return draw_once<GammaDev<float>, Ran1Gen>(s, order); }
double JIX_Ran1GammaDouble(double order, JIX_RAN1_STATE *s) {
  return draw_once<GammaDev<double>, Ran1Gen>(s, order);
}
float JIX_MTGammaFloat(float order, JIX_MT_STATE *s) { return draw_once<GammaDev<float>, MTGen>(s, order); }
double JIX_MTGammaDouble(double order, JIX_MT_STATE *s) { return draw_once<GammaDev<double>, MTGen>(s, order); }

float JIX_Ran1BinomialFloat(float p, float n, JIX_RAN1_STATE *s) {
  return draw_kept<Binomial<float>, Ran1Gen>(s, p, n);
}
double JIX_Ran1BinomialDouble(double p, double n, JIX_RAN1_STATE *s) {
  return draw_kept<Binomial<double>, Ran1Gen>(s, p, n);
}
float JIX_MTBinomialFloat(float p, float n, JIX_MT_STATE *s) { return draw_kept<Binomial<float>, MTGen>(s, p, n); }
double JIX_MTBinomialDouble(double p, double n, JIX_MT_STATE *s) {
  return draw_kept<Binomial<double>, MTGen>(s, p, n);
}

}  // extern "C"
