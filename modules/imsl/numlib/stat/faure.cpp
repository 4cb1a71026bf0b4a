// The Faure low-discrepancy sequence with its state in a record of nine
// 8-byte fields that the caller may copy out and rebuild elsewhere.
//
//   export          fixed words                 options
//   imsls_20451     INT dimension n (>= 1)      40016 INT base (a prime >= n;
//                                               default the least such prime),
//                                               40017 INT points to skip (>= 0;
//                                               default b^4 - 1)
//                   -> PTR the state record (one block, freed by imsls_20452)
//   imsls_20452     PTR a record of imsls_20451 -> NONE (frees it)
//   imsls_20454,    PTR a state record          14280 PTR the next point out
//   imsls_20453                                 (R, n elements), 40018 PTR the
//                                               index of that point out (LONG
//                                               or LONG64, one element)
//                   -> NONE. The record advances by one point; its arrays are
//                   updated in place.
//
// The record (offsets in bytes; m the digits kept, n the dimension):
//   0 the base b; 8 the digits of the last point's coordinates (n x m);
//   16 n; 24 m; 32 the index of the next point; 40 the base-b digits of the
//   index (m, least significant first); 48 the Pascal matrix modulo b (m x m);
//   56 the powers j^t mod b of every coordinate j (n x m), then the digits of
//   the point before the last (n x m); 64 the scaling 1/b.
// A record whose fields do not fit together (base, digit count, dimension,
// digits out of range, null arrays) is the fatal error 65112 and is left as
// it was.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "faure.hpp"
#include "numlib_common.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kBadBase = 65112;       // the base is not a usable prime
constexpr int64_t kBadDimension = 65117;  // the dimension is below 1

struct FaureRecord {
  int64_t base;
  int64_t *coord;
  int64_t dim;
  int64_t ndigits;
  int64_t index;
  int64_t *digits;
  int64_t *binom;
  int64_t *work;
  double inv_base;
};
static_assert(sizeof(FaureRecord) == 72 && offsetof(FaureRecord, coord) == 8 && offsetof(FaureRecord, dim) == 16 &&
              offsetof(FaureRecord, ndigits) == 24 && offsetof(FaureRecord, index) == 32 &&
              offsetof(FaureRecord, digits) == 40 && offsetof(FaureRecord, binom) == 48 &&
              offsetof(FaureRecord, work) == 56 && offsetof(FaureRecord, inv_base) == 64);

// The largest dimension accepted: the record's arrays stay far below the
// addressable sizes.
constexpr int64_t kMaxDimension = int64_t{1} << 20;

void fill_powers(FaureRecord &r) {
  const int64_t m = r.ndigits;
  for (int64_t j = 0; j < r.dim; ++j) {
    int64_t pw = 1;
    for (int64_t t = 0; t < m; ++t) {
      r.work[j * m + t] = pw;
      pw = pw * (j % r.base) % r.base;
    }
  }
}

jixnum_value init(const jixnum_list *list) {
  ExportCall call("imsls_20451");
  Args a(list, call.routine(), 1, 1);
  const int64_t dim = a.integer(0);
  int64_t base = 0, skip = -1;
  bool has_base = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 40016) {
      base = a.integer(a.cursor());
      has_base = true;
      a.skip(1);
    } else if (code == 40017) {
      skip = a.integer(a.cursor());
      a.skip(1);
      if (a.ok() && skip < 0)
        a.fail(kInvalidOptionValue, "The number of points to skip, %lld, is negative.",
               static_cast<long long>(skip));
    } else {
      a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (dim < 1 || dim > kMaxDimension) {
    call.report_once(JIXNUM_ERR_FATAL, kBadDimension, "The dimension of the sequence must be at least 1.");
    return jixnum_none();
  }
  if (!has_base) base = FaureSequence::smallest_prime_at_least(dim);
  if (!FaureSequence::usable_base(dim, base)) {
    report(JIXNUM_ERR_FATAL, kBadBase, call.routine(),
           "The base %lld must be a prime not less than the dimension %lld.", static_cast<long long>(base),
           static_cast<long long>(dim));
    return jixnum_none();
  }
  if (skip < 0) skip = FaureSequence::default_skip(base);
  const FaureSequence seq(dim, base, skip);
  const int64_t m = seq.ndigits;
  const size_t words = static_cast<size_t>(dim * m + m + m * m + 2 * dim * m);
  auto *block =
      static_cast<unsigned char *>(alloc_block(sizeof(FaureRecord) + words * sizeof(int64_t), BlockKind::memory));
  if (!block) {
    call.report_once(JIXNUM_ERR_FATAL, kInvalidOptionValue, "The sequence's state could not be allocated.");
    return jixnum_none();
  }
  FaureRecord r{};
  auto *arrays = reinterpret_cast<int64_t *>(block + sizeof(FaureRecord));
  r.base = base;
  r.dim = dim;
  r.ndigits = m;
  r.index = seq.index;
  r.coord = arrays;
  r.digits = r.coord + dim * m;
  r.binom = r.digits + m;
  r.work = r.binom + m * m;
  r.inv_base = 1.0 / static_cast<double>(base);
  std::memcpy(r.coord, seq.coord.data(), seq.coord.size() * sizeof(int64_t));
  std::memcpy(r.digits, seq.digits.data(), seq.digits.size() * sizeof(int64_t));
  std::memcpy(r.binom, seq.binom.data(), seq.binom.size() * sizeof(int64_t));
  fill_powers(r);
  std::memset(r.work + dim * m, 0, static_cast<size_t>(dim * m) * sizeof(int64_t));
  std::memcpy(block, &r, sizeof r);
  return jixnum_ptr(block, JIXNUM_T_UNDEF, -1);
}

bool in_range(const int64_t *v, int64_t n, int64_t base) {
  for (int64_t i = 0; i < n; ++i)
    if (v[i] < 0 || v[i] >= base) return false;
  return true;
}

template <class R> jixnum_value next_point(const jixnum_list *list, const char *routine, int32_t rtype) {
  ExportCall call(routine);
  Args a(list, routine, 1, 1);
  const jixnum_word *w = a.word(0);
  if (a.ok() && (w->kind != JIXNUM_PTR || !w->v.p))
    a.fail(kNullPointer, "Argument 1 (the state) is not an address.");
  const jixnum_word *point_word = nullptr;
  const jixnum_word *index_word = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 14280 || code == 40018) {
      const jixnum_word *v = a.word(a.cursor());
      a.skip(1);
      if (!a.ok()) break;
      if (v->kind != JIXNUM_PTR || !v->v.p) {
        a.fail(kNullPointer, "The value of option %lld is not an address.", static_cast<long long>(code));
        break;
      }
      (code == 14280 ? point_word : index_word) = v;
    } else {
      a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  FaureRecord r;
  std::memcpy(&r, w->v.p, sizeof r);
  const int64_t m = r.ndigits;
  if (r.dim < 1 || r.dim > kMaxDimension || !FaureSequence::usable_base(r.dim, r.base) ||
      m != FaureSequence::digit_count(r.base) || r.index < 0 || !r.coord || !r.digits || !r.binom || !r.work ||
      !in_range(r.digits, m, r.base) || !in_range(r.binom, m * m, r.base) || !in_range(r.coord, r.dim * m, r.base)) {
    report(JIXNUM_ERR_FATAL, kBadBase, routine, "The state of the sequence is not a valid Faure state.");
    return jixnum_none();
  }
  if (point_word && (point_word->type != rtype || point_word->count < r.dim)) {
    a.fail(kLengthOfVectors, "The point needs %lld elements of the routine's precision.",
           static_cast<long long>(r.dim));
    return jixnum_none();
  }
  if (index_word &&
      !((index_word->type == JIXNUM_T_LONG || index_word->type == JIXNUM_T_LONG64) && index_word->count >= 1)) {
    a.fail(kLengthOfVectors, "The index of the point needs one LONG or LONG64 element.");
    return jixnum_none();
  }
  // the step itself is the shared generator's, over a copy of the state
  FaureSequence seq(r.dim, r.base, 0);
  seq.index = r.index;
  std::memcpy(seq.digits.data(), r.digits, static_cast<size_t>(m) * sizeof(int64_t));
  std::memcpy(seq.binom.data(), r.binom, static_cast<size_t>(m * m) * sizeof(int64_t));
  std::vector<double> x(static_cast<size_t>(r.dim));
  const int64_t drawn = seq.index;
  seq.next(x.data());
  std::memcpy(r.work + r.dim * m, r.coord, static_cast<size_t>(r.dim * m) * sizeof(int64_t));
  std::memcpy(r.coord, seq.coord.data(), seq.coord.size() * sizeof(int64_t));
  std::memcpy(r.digits, seq.digits.data(), seq.digits.size() * sizeof(int64_t));
  r.index = seq.index;
  if (point_word) {
    R *out = static_cast<R *>(point_word->v.p);
    for (int64_t j = 0; j < r.dim; ++j) out[j] = static_cast<R>(x[static_cast<size_t>(j)]);
  }
  if (index_word) {
    if (index_word->type == JIXNUM_T_LONG) {
      const int32_t v = static_cast<int32_t>(drawn);
      std::memcpy(index_word->v.p, &v, sizeof v);
    } else {
      std::memcpy(index_word->v.p, &drawn, sizeof drawn);
    }
  }
  std::memcpy(w->v.p, &r, sizeof r);
  return jixnum_none();
}

}  // namespace

extern "C" jixnum_value imsls_20451(const jixnum_list *l) { return init(l); }
extern "C" jixnum_value imsls_20452(const jixnum_list *l) { return free_block(l, "imsls_20452", BlockKind::memory); }
extern "C" jixnum_value imsls_20453(const jixnum_list *l) {
  return next_point<float>(l, "imsls_20453", JIXNUM_T_FLOAT);
}
extern "C" jixnum_value imsls_20454(const jixnum_list *l) {
  return next_point<double>(l, "imsls_20454", JIXNUM_T_DOUBLE);
}
