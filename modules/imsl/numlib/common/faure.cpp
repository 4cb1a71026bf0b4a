// The Faure sequence generator (see faure.hpp).
#include "faure.hpp"

#include <cmath>

namespace jixnum {

bool FaureSequence::is_prime(int64_t x) {
  if (x <= 1) return false;
  if (x == 2) return true;
  if (x % 2 == 0) return false;
  for (int64_t i = 3; i * i <= x; i += 2)
    if (x % i == 0) return false;
  return true;
}

int64_t FaureSequence::smallest_prime_at_least(int64_t d) {
  if (d <= 2) return 2;
  // Setting the low bit makes an even d odd, so only odd candidates are tried: 8 gives 9, then 11.
  int64_t b = d | 1;
  while (!is_prime(b)) b += 2;
  return b;
}

int64_t FaureSequence::digit_count(int64_t base) {
  // Truncation gives 30 digits for base 2, as the quotient is just under 31.
  return static_cast<int64_t>(std::log(2147483647.0) / std::log(static_cast<double>(base)));
}

int64_t FaureSequence::default_skip(int64_t base) {
  const double s = std::pow(static_cast<double>(base), 4) - 1;
  // Base 181 still gets its b^4 - 1; the next prime, 191, exceeds the bound and gets 0.
  return s < 2147483647.0 / 2 ? static_cast<int64_t>(s) : 0;
}

FaureSequence::FaureSequence(int64_t dim_, int64_t base_, int64_t skip)
    : dim(dim_), base(base_), ndigits(digit_count(base_)), index(skip < 0 ? 0 : skip) {
  const size_t nd = static_cast<size_t>(ndigits);
  digits.assign(nd, 0);
  binom.assign(nd * nd, 0);
  coord.assign(static_cast<size_t>(dim) * nd, 0);
  for (size_t i = 0; i < nd; ++i) {
    binom[i] = 1;  // binom(i, 0)
    // Pascal's rule modulo base needs column i - 1 finished first; entries with r > i stay 0.
    for (size_t r = 1; r <= i; ++r)
      binom[r * nd + i] = (binom[(r - 1) * nd + (i - 1)] + (r <= i - 1 ? binom[r * nd + (i - 1)] : 0)) % base;
  }
  int64_t k = index;
  for (size_t i = 0; i < nd && k > 0; ++i, k /= base) digits[i] = k % base;
  scale = std::pow(static_cast<double>(base), -static_cast<double>(ndigits));
}

// In base 3, index 5 has digits 2, 1: coordinate 0 is 2/3 + 1/9 = 7/9, while coordinate 1 has y =
// (0, 1), giving 1/9.
void FaureSequence::next(double *x) {
  const size_t nd = static_cast<size_t>(ndigits);
  for (int64_t j = 0; j < dim; ++j) {
    int64_t *y = &coord[static_cast<size_t>(j) * nd];
    // powers of j mod b: pw[t] = j^t mod b (0^0 = 1)
    double v = 0, w = 1.0 / static_cast<double>(base);
    for (size_t r = 0; r < nd; ++r) {
      int64_t s = 0, pw = 1;
      for (size_t i = r; i < nd; ++i) {
        // Reducing before multiplying by the digit keeps each term below base squared.
        if (digits[i]) s += binom[r * nd + i] * pw % base * digits[i];
        pw = pw * (j % base) % base;
      }
      y[r] = s % base;
      v += static_cast<double>(y[r]) * w;
      w /= static_cast<double>(base);
    }
    x[j] = v;
  }
  // the index advances by one in base b
  ++index;
  // The carry stops at the first digit that doesn't wrap; past base^ndigits - 1 all digits return
  // to 0 while index keeps growing.
  for (size_t i = 0; i < nd; ++i) {
    if (++digits[i] < base) break;
    digits[i] = 0;
  }
}

}  // namespace jixnum
