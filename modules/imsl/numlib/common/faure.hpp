// The Faure low-discrepancy sequence in a prime base b >= dimension: point
// k has coordinate j equal to the radical inverse of the digits
// y = C^j a (mod b), a the base-b digits of k and C the upper-triangular
// Pascal matrix (C^j)_{r,i} = binom(i, r) j^(i-r). Coordinate 0 is the
// van der Corput sequence. The whole state is in public members, so that
// it can be copied out and rebuilt by a caller that keeps it elsewhere.
#pragma once

#include <cstdint>
#include <vector>

namespace jixnum {

class FaureSequence {
 public:
  // dim >= 1; base a prime >= dim (see usable_base); skip points dropped
  // from the start.
  FaureSequence(int64_t dim, int64_t base, int64_t skip);

  static bool is_prime(int64_t x);
  // The least prime not less than d (2 for d <= 2).
  static int64_t smallest_prime_at_least(int64_t d);
  static bool usable_base(int64_t dim, int64_t base) { return base >= dim && is_prime(base); }
  // floor(ln(2^31 - 1) / ln b): the digits of an index kept.
  static int64_t digit_count(int64_t base);
  // The customary skip b^4 - 1 (bounded by the representable indices).
  static int64_t default_skip(int64_t base);

  // Writes the next point's dim coordinates, each in [0, 1), and advances.
  void next(double *x);

  int64_t dim, base, ndigits;
  int64_t index;                // the index of the next point
  std::vector<int64_t> digits;  // ndigits base-b digits of index, least significant first
  std::vector<int64_t> binom;   // ndigits x ndigits: binom(i, r) mod b at r * ndigits + i
  std::vector<int64_t> coord;   // dim x ndigits: the digits y of the last point's coordinates
  double scale;                 // b^-ndigits
};

}  // namespace jixnum
