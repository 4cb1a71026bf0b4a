// Calling the numerical libraries' exports as the module does: typed word
// lists, and an error callback that records what the libraries report.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "jixnum_abi.h"

namespace numtest {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Reported {
  int64_t type;
  int64_t code;
  std::string routine;
  std::string text;
};

inline std::vector<Reported> &reports() {
  static std::vector<Reported> r;
  return r;
}

inline void record(int64_t type, int64_t code, const char *routine, const char *text) {
  reports().push_back({type, code, routine ? routine : "", text ? text : ""});
}

// A list under construction: fixed words, then options, then the 0.
class List {
 public:
  List &fixed(jixnum_word w) {
    words_.push_back(w);
    ++nfixed_;
    return *this;
  }
  List &opt(jixnum_word w) {
    words_.push_back(w);
    return *this;
  }
  // Ends the list with 0 (unless end is false) and returns the view.
  const jixnum_list *done(bool end = true) {
    if (end) words_.push_back(jixnum_int(0));
    list_.w = words_.data();
    list_.n = static_cast<int64_t>(words_.size());
    list_.nfixed = nfixed_;
    list_.abort_flag = nullptr;
    return &list_;
  }

 private:
  std::vector<jixnum_word> words_;
  int64_t nfixed_ = 0;
  jixnum_list list_{};
};

inline jixnum_value call(jixnum_export fn, List &l, bool end = true) { return fn(l.done(end)); }

inline int64_t n1rty_math() {
  List l;
  l.fixed(jixnum_int(1));
  return imsl_n1rty(l.done()).v.i;
}

inline int64_t n1rty_stat() {
  List l;
  l.fixed(jixnum_int(1));
  return imsls_n1rty(l.done()).v.i;
}

// Installs the recording callback in both libraries (once) and empties the
// record before each test.
class NumlibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool installed = [] {
      List m;
      m.opt(jixnum_int(10195)).opt(jixnum_fun(reinterpret_cast<jixnum_fn>(&record)));
      imsl_20306(m.done());
      List s;
      s.opt(jixnum_int(11420)).opt(jixnum_fun(reinterpret_cast<jixnum_fn>(&record)));
      imsls_20228(s.done());
      return true;
    }();
    (void)installed;
    reports().clear();
  }
};

// Distance in units of the last place of float, counting across zero.
inline double float_ulps(float a, float b) {
  if (a == b) return 0;
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::infinity();
  auto key = [](float f) {
    int32_t i;
    std::memcpy(&i, &f, sizeof i);
    return i < 0 ? static_cast<int64_t>(INT32_MIN) - i : static_cast<int64_t>(i);
  };
  return std::fabs(static_cast<double>(key(a) - key(b)));
}

// Words of a list: an integer, a typed address of a vector, and a vector
// made from a reference row.
namespace words {

inline jixnum_word I(int64_t i) { return jixnum_int(i); }
// The list's type code of an element type.
template <class T> constexpr int32_t code_of() {
  if constexpr (std::is_same_v<T, float>) return JIXNUM_T_FLOAT;
  if constexpr (std::is_same_v<T, std::complex<float>>) return JIXNUM_T_COMPLEX;
  if constexpr (std::is_same_v<T, std::complex<double>>) return JIXNUM_T_DCOMPLEX;
  if constexpr (std::is_same_v<T, int32_t>) return JIXNUM_T_LONG;
  if constexpr (std::is_same_v<T, int64_t>) return JIXNUM_T_LONG64;
  return JIXNUM_T_DOUBLE;
}
template <class T> jixnum_word ptr(std::vector<T> &v) {
  return jixnum_ptr(v.data(), code_of<T>(), static_cast<int64_t>(v.size()));
}
template <class T, size_t N> std::vector<T> vec(const double (&a)[N]) { return std::vector<T>(a, a + N); }

}  // namespace words

// What the statistics exports' tests share: vectors from reference rows,
// closeness to a reference, the fixture of a test over both precisions, the
// reported codes, a normal CDF to hand to an export (also one that counts
// its calls and one that is not a CDF) and the faults of an export that
// calls one, and the record slot and its release.
namespace tools {

template <size_t N> std::vector<double> dv(const double (&a)[N]) { return std::vector<double>(a, a + N); }
template <class T, size_t N> std::vector<T> V(const double (&a)[N]) { return std::vector<T>(a, a + N); }

inline double rel(double got, double want) { return std::fabs(got - want) / std::max(1e-300, std::fabs(want)); }

// Elementwise |got - want| <= tol * max(1, |want|); NaN must match NaN.
template <class T, size_t N>
void expect_near(const std::vector<T> &got, const double (&want)[N], double tol, const std::string &label) {
  ASSERT_GE(got.size(), N) << label;
  for (size_t i = 0; i < N; ++i) {
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(static_cast<double>(got[i]))) << label << " [" << i << "]";
      continue;
    }
    EXPECT_NEAR(static_cast<double>(got[i]), want[i], tol * std::max(1.0, std::fabs(want[i])))
        << label << " [" << i << "]";
  }
}

// The fixture of a test over both precisions (T float or double): pick()
// chooses the export of T's precision.
template <class T> class PrecisionTest : public NumlibTest {
 protected:
  static constexpr bool kSingle = std::is_same_v<T, float>;
  static jixnum_export pick(jixnum_export s, jixnum_export d) { return kSingle ? s : d; }
};

// Whether an error of this code was reported.
inline bool reported(int64_t code) {
  for (const auto &r : reports())
    if (r.code == code) return true;
  return false;
}

inline double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
inline float normal_cdf_f(float x) { return static_cast<float>(normal_cdf(x)); }
inline int g_calls = 0;
inline double counting_cdf(double x) {
  ++g_calls;
  return normal_cdf(x);
}
inline double broken_cdf(double x) { return x > 1 ? 1.5 : normal_cdf(x); }

// An export that evaluates a user CDF, its list made by make(list, cdf
// word): a function that is not a CDF is the fatal 11092, and a set abort
// flag stops the export at the first evaluation, nothing reported.
template <class Make> void expect_cdf_faults(jixnum_export fn, Make make) {
  List l;
  make(l, jixnum_fun(reinterpret_cast<jixnum_fn>(&broken_cdf)));
  fn(l.done());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 11092);
  EXPECT_EQ(reports()[0].type, 4);
  reports().clear();
  g_calls = 0;
  volatile int32_t flag = 1;
  List a;
  make(a, jixnum_fun(reinterpret_cast<jixnum_fn>(&counting_cdf)));
  const jixnum_list *list = a.done();
  const jixnum_list flagged{list->w, list->n, list->nfixed, &flag};
  fn(&flagged);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(g_calls, 1);
}

// The slot word through which an export hands out a record it allocated,
// and the release of such a record.
inline jixnum_word slot(void **p) { return jixnum_ptr(p, JIXNUM_T_UNDEF, 1); }
inline void free_record(void *p) {
  List l;
  l.fixed(jixnum_ptr(p, JIXNUM_T_UNDEF, -1));
  imsls_free_allocated_memory(l.done());
}

}  // namespace tools

}  // namespace numtest
