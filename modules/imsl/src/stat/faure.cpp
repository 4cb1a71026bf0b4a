// The Faure low-discrepancy sequence: MATHSTAT_313 checks or chooses the
// base and gives the digit count, FAURE_INIT starts a sequence and
// FAURE_NEXT_PT draws points. The module keeps no sequence: FAURE_INIT
// copies the library's state record into nine variables of the caller and
// frees it, and FAURE_NEXT_PT rebuilds the record from them on each call
// and writes its changed scalars back.
#include <cmath>
#include <cstring>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::Frame;
using imsl::opt;
using imsl::req;

namespace {

constexpr int S = JIX_IMSL_LIB_STAT;

// The library's state record: nine 8-byte fields.
struct FaureRecord {
  int64_t f0;
  void *coord;     // dim x digits
  int64_t dim;     // the coordinates of a point
  int64_t digits;  // F24
  int64_t f32;
  void *index_digits;  // digits
  void *pascal;        // digits x digits
  void *work;          // 2 x dim x digits
  double scale;
};
static_assert(sizeof(FaureRecord) == 72, "nine 8-byte fields");

// The largest dimension and digit count a record may claim: the products of
// the array sizes stay far from overflowing.
constexpr int64_t kMaxDimension = int64_t{1} << 20;
constexpr int64_t kMaxDigits = 64;

bool is_prime(int64_t x) {
  if (x <= 1) return false;
  if (x == 2) return true;
  if (x % 2 == 0) return false;
  const int64_t limit = static_cast<int64_t>(std::sqrt(static_cast<double>(x))) + 1;
  for (int64_t i = 3; i < limit; i += 2)
    if (x % i == 0) return false;
  return true;
}

// The value of a defined integer variable (the core converts; an undefined
// one is the core's error).
int64_t integer_of(JIX_VPTR v) { return static_cast<int64_t>(JIX_Long64Scalar(v)); }

void store(JIX_VPTR v, const void *value, size_t bytes) {
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(v, &n, &data, 0);
  std::memcpy(data, value, bytes);
}

void copy_words(Frame &f, int k, const void *from, int64_t n) {
  f.require_elements(k, n);
  std::memcpy(f.arg(k).data, from, static_cast<size_t>(n) * 8);
}

// Frees the library's record on every way out of FAURE_INIT.
class RecordHolder {
 public:
  explicit RecordHolder(void *p) : p_(p) {}
  ~RecordHolder() {
    if (!p_) return;
    CallList list;
    list.add(jixnum_ptr(p_, JIXNUM_T_UNDEF, -1));
    JIX_ImslCall(imsls_20452, list.list());
  }
  RecordHolder(const RecordHolder &) = delete;
  RecordHolder &operator=(const RecordHolder &) = delete;
  const FaureRecord *get() const { return static_cast<const FaureRecord *>(p_); }

 private:
  void *p_;
};

}  // namespace

// MATHSTAT_313: 0 the dimension d; 1 the base (optional, 32 bits); 2 the
// digit count out (64 bits); 3 set to -1 (32 bits) when the given base
// cannot be used. No routine name, no status, no library call.
void jix_imsl_mathstat_313(int argc, JIX_VPTR argv[], char *) {
  Frame f(Frame::EnterLater{"MATHSTAT_313"}, 0, argv, nullptr, 0);
  if (argc < 4) f.refuse("4 arguments are needed");
  // the outputs must hold what is stored into them
  const auto need = [&](int k, int type, const char *what) {
    if (argv[k]->type != type) f.refuse("argument " + std::to_string(k) + " must be of type " + what);
  };
  need(2, JIX_TYP_LONG64, "LONG64");
  need(3, JIX_TYP_LONG, "LONG");
  const int32_t d = static_cast<int32_t>(integer_of(argv[0]));
  int64_t b;
  if (argv[1]->type != JIX_TYP_UNDEF) {
    b = static_cast<int32_t>(integer_of(argv[1]));
    if (b < d || !is_prime(b)) {
      const int32_t unusable = -1;
      store(argv[3], &unusable, sizeof unusable);
      return;
    }
  } else if (d <= 2) {
    b = 2;
  } else {
    b = d | 1;
    while (!is_prime(b)) b += 2;
  }
  const int64_t digits = static_cast<int64_t>(std::log(2147483647.0) / std::log(static_cast<double>(b)));
  store(argv[2], &digits, sizeof digits);
}

// FAURE_INIT: 0 the status (no precision code); 1 the dimension n; 2 the
// base (40016); 3 the points to skip (40017); 4-11 the state fields out.
void jix_imsl_mathstat_314(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Value),   opt(Arg::Value),   req(Arg::Address), req(Arg::Address),
                                  req(Arg::Address), req(Arg::Address), req(Arg::Address), req(Arg::Address),
                                  req(Arg::Address), req(Arg::Address)};
  // The frame reads its status from position 1: the dimension and the
  // status change places, so that the frame's position 0 holds the
  // dimension and every other argument keeps its own position.
  // an undefined dimension is refused before the frame reads it as its
  // precision code
  if (argc >= 2 && argv[1]->type == JIX_TYP_UNDEF) {
    Frame early(Frame::EnterLater{"FAURE_INIT"}, 0, argv, nullptr, 0);
    early.refuse("argument 1 must be defined");
  }
  JIX_VPTR args[12];
  const int n_args = argc < 12 ? argc : 12;
  for (int k = 0; k < n_args; ++k) args[k] = argv[k];
  if (n_args >= 2) {
    args[0] = argv[1];
    args[1] = argv[0];
  }
  Frame f("FAURE_INIT", n_args, args, specs, 10);
  for (int k : {4, 5, 6, 7, 8, 9, 10}) f.require_type(k, JIX_TYP_LONG64);
  f.require_type(11, JIX_TYP_DOUBLE);
  CallList list;
  list.integer(f.value(0));
  list.options();
  if (f.given(3)) list.option(40017).integer(f.value(3));
  if (f.given(2)) list.option(40016).integer(f.value(2));
  RecordHolder record(JIX_ImslCallArgsPointer(imsls_20451, list.list()));
  f.check(S);
  const FaureRecord *r = record.get();
  if (!r) return;
  const int64_t n = r->dim, m = r->digits;
  f.require_elements(4, 1);
  f.require_elements(6, 1);
  f.require_elements(7, 1);
  f.require_elements(11, 1);
  std::memcpy(f.arg(4).data, &r->f0, 8);
  copy_words(f, 5, r->coord, n * m);
  std::memcpy(f.arg(6).data, &r->digits, 8);
  std::memcpy(f.arg(7).data, &r->f32, 8);
  copy_words(f, 8, r->index_digits, m);
  copy_words(f, 9, r->pascal, m * m);
  copy_words(f, 10, r->work, 2 * n * m);
  std::memcpy(f.arg(11).data, &r->scale, 8);
}

// FAURE_NEXT_PT: 2 the number of points (32 bits); 3 the index of the last
// point out (40018); 4-12 the state fields; 13 the points out, one after
// the other.
void jix_imsl_mathstat_315(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value32), req(Arg::Address), req(Arg::Value), req(Arg::Address),
                                  req(Arg::Value),   req(Arg::Value),   req(Arg::Value), req(Arg::Address),
                                  req(Arg::Address), req(Arg::Address), req(Arg::Real),  req(Arg::Address)};
  Frame f("FAURE_NEXT_PT", argc, argv, specs, 12);
  // the scalars are written back as 8-byte values, the arrays used in place
  for (int k : {4, 5, 6, 7, 8, 9, 10, 11}) f.require_type(k, JIX_TYP_LONG64);
  f.require_type(12, JIX_TYP_DOUBLE);
  f.require_type(13, f.single() ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE);
  FaureRecord r{};
  std::memcpy(&r.f0, f.arg(4).data, 8);
  std::memcpy(&r.dim, f.arg(6).data, 8);
  std::memcpy(&r.digits, f.arg(7).data, 8);
  std::memcpy(&r.f32, f.arg(8).data, 8);
  std::memcpy(&r.scale, f.arg(12).data, 8);
  if (r.dim < 1 || r.dim > kMaxDimension || r.digits < 1 || r.digits > kMaxDigits)
    f.refuse("the state's dimension or digit count is out of range");
  const int64_t n = r.dim, m = r.digits;
  f.require_elements(5, n * m);
  f.require_elements(9, m);
  f.require_elements(10, m * m);
  f.require_elements(11, 2 * n * m);
  r.coord = f.arg(5).data;
  r.index_digits = f.arg(9).data;
  r.pascal = f.arg(10).data;
  r.work = f.arg(11).data;
  const int64_t points = static_cast<int32_t>(f.value(2));
  f.require_elements(13, points * n);
  CallList list;
  for (int64_t i = 0; i < points && !imsl::serious_error_pending(); ++i) {
    list.clear();
    list.add(jixnum_ptr(&r, JIXNUM_T_UNDEF, -1));
    list.options();
    list.option(14280).add(f.pointer(13, static_cast<JIX_MEMINT>(i * n)));
    list.option(40018).add(f.pointer(3));
    JIX_ImslCall(f.single() ? imsls_20453 : imsls_20454, list.list());
  }
  f.check(S);
  std::memcpy(f.arg(4).data, &r.f0, 8);
  std::memcpy(f.arg(6).data, &r.dim, 8);
  std::memcpy(f.arg(7).data, &r.digits, 8);
  std::memcpy(f.arg(8).data, &r.f32, 8);
  std::memcpy(f.arg(12).data, &r.scale, 8);
}
