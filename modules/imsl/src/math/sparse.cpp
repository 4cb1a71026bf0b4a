// Band and coordinate sparse systems: SP_BDFAC / SP_BDSOL (general band),
// SP_BDPDFAC / SP_BDPDSOL (positive definite band), SP_LUFAC / SP_LUSOL
// (general coordinate matrices) and SP_PDFAC / SP_PDSOL (positive definite
// coordinate matrices). A factor procedure leaves the factor in the caller's
// variables and the matching solve takes it back from its arguments; the
// module keeps nothing between the two.
//
// Precision codes 4, 5, 6 and 9 choose the single, double, complex and
// double-complex export; any other code calls nothing and goes straight to
// the check.
#include <cstring>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::companion;
using imsl::Frame;
using imsl::opt;
using imsl::req;

namespace {

constexpr int M = JIX_IMSL_LIB_MATH;

jixnum_word null_address() { return jixnum_ptr(nullptr, JIXNUM_T_UNDEF, 0); }

jixnum_export by_code(int code, jixnum_export c4, jixnum_export c5, jixnum_export c6, jixnum_export c9) {
  switch (code) {
    case 4: return c4;
    case 5: return c5;
    case 6: return c6;
    case 9: return c9;
    default: return nullptr;
  }
}

// The interpreter type of the elements of a precision code, and the
// sparse-element structure of the code.
int element_type(int code) {
  switch (code) {
    case 4: return JIX_TYP_FLOAT;
    case 5: return JIX_TYP_DOUBLE;
    case 6: return JIX_TYP_COMPLEX;
    default: return JIX_TYP_DCOMPLEX;
  }
}

const char *element_struct(int code) {
  switch (code) {
    case 4: return "IMSL_F_SP_ELEM";
    case 5: return "IMSL_D_SP_ELEM";
    case 6: return "IMSL_C_SP_ELEM";
    default: return "IMSL_Z_SP_ELEM";
  }
}

size_t element_bytes(int code) { return code == 9 ? 32 : 24; }

void call_and_check(Frame &f, jixnum_export fn, CallList &list) {
  if (fn) JIX_ImslCallArgs(fn, list.list());
  f.check(M);
}

// A core temporary, returned to the pool unless handed on.
class TempVar {
 public:
  TempVar() = default;
  ~TempVar() {
    if (v_) JIX_Deltmp(v_);
  }
  TempVar(const TempVar &) = delete;
  TempVar &operator=(const TempVar &) = delete;
  JIX_VPTR *out() { return &v_; }
  JIX_VPTR release() {
    JIX_VPTR v = v_;
    v_ = nullptr;
    return v;
  }

 private:
  JIX_VPTR v_ = nullptr;
};

// Stores a new one-dimensional array of n elements of `type` copied from
// src into argument k. Nothing is stored for an empty array or a missing
// source.
void store_array(const Frame &f, int k, int type, const void *src, int64_t n, size_t elem) {
  if (!src || n < 1) return;
  TempVar temp;
  char *data = JIX_MakeTempVector(type, n, JIX_ARR_FILL_NONE, temp.out());
  if (!data) return;
  std::memcpy(data, src, static_cast<size_t>(n) * elem);
  JIX_VarCopy(temp.release(), f.arg(k).var);
}

// Copies the LU factor out (SP_LUFAC with shift 0, SP_LUSOL with 1): the
// elements into argument 17 + shift, the permutations into 18 and 19 + shift.
void copy_lu_factor(const Frame &f, int shift, const imsl::LibraryBlock &p1, const imsl::LibraryBlock &p2,
                    const imsl::LibraryBlock &p3) {
  int32_t count = 0;
  if (f.arg(16 + shift).data) std::memcpy(&count, f.arg(16 + shift).data, sizeof count);
  const int64_t n = f.value(3 + shift);
  const int code = f.precision();
  if (p1.get() && count > 0) {
    // the definition JIX_Load made, found by its name
    JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr(element_struct(code));
    TempVar temp;
    char *data = sdef ? JIX_MakeTempStructVector(sdef, count, temp.out(), 0) : nullptr;
    if (data) {
      std::memcpy(data, p1.get(), static_cast<size_t>(count) * element_bytes(code));
      JIX_VarCopy(temp.release(), f.arg(17 + shift).var);
    }
  }
  store_array(f, 18 + shift, JIX_TYP_LONG64, p2.get(), n, 8);
  store_array(f, 19 + shift, JIX_TYP_LONG64, p3.get(), n, 8);
}

// The option value of the ordering argument: 1, 2, 3 give 0, 1, 2; any
// other value gives 2.
int64_t ordering(int64_t v) { return v >= 1 && v <= 3 ? v - 1 : 2; }

// The records of the positive definite coordinate pair: six words each.
// S and N are released through the library's own exports on every way out.
struct FactorRecords {
  int code = 0;
  int64_t S[6] = {};
  int64_t N[6] = {};
  bool called = false;
  ~FactorRecords() {
    if (!called) return;
    const jixnum_word wn[] = {jixnum_ptr(N, JIXNUM_T_LONG64, 6), jixnum_int(0)};
    const jixnum_list ln{wn, 2, 1, nullptr};
    switch (code) {
      case 4: imsl_20517(&ln); break;
      case 5: imsl_20518(&ln); break;
      case 6: imsl_20519(&ln); break;
      case 9: imsl_20520(&ln); break;
      default: break;
    }
    const jixnum_word ws[] = {jixnum_ptr(S, JIXNUM_T_LONG64, 6), jixnum_int(0)};
    const jixnum_list ls{ws, 2, 1, nullptr};
    imsl_free_symbolic_factor(&ls);
  }
};

// The array a record word leads to (the word holds the address of a
// location that holds the array's address).
const void *through(int64_t word) {
  if (!word) return nullptr;
  const void *array;
  std::memcpy(&array, reinterpret_cast<const void *>(static_cast<intptr_t>(word)), sizeof array);
  return array;
}

}  // namespace

// SP_BDFAC: 2 band A; 3 n; 4 nlca; 5 nuca; 6 factor out, 7 pivots out; 8
// blocking factor (11119, not in the complex precision); 9 condition out.
void jix_imsl_mathstat_201(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value), req(Arg::Value),
                                  req(Arg::Address), req(Arg::Address), opt(Arg::Value), opt(Arg::Address)};
  Frame f("SP_BDFAC", argc, argv, specs, 8);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2)).integer(f.value(4)).integer(f.value(5)).add(null_address());
  list.options();
  list.option(10006).option(10151).add(f.pointer(7)).add(f.pointer(6));
  if (f.given(8) && f.precision() != 6) list.option(11119).integer(f.value(8));
  if (f.given(9)) list.option(10270).add(f.pointer(9));
  call_and_check(f, by_code(f.precision(), imsl_20425, imsl_20426, imsl_20501, imsl_20502), list);
}

// SP_BDSOL: 2 b; 3 band A; 4 n; 5 nlca; 6 nuca; 7 transposed (flag); 8 a
// factor is given (flag) in 9 (factor) and 10 (pivots); 11 blocking factor;
// 12 condition out; 13 x out.
void jix_imsl_mathstat_204(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address),
                                  req(Arg::Address),
                                  req(Arg::Value),
                                  req(Arg::Value),
                                  req(Arg::Value),
                                  opt(Arg::Flag),
                                  opt(Arg::Flag),
                                  companion(Arg::Address, 8),
                                  companion(Arg::Address, 8),
                                  opt(Arg::Value),
                                  opt(Arg::Address),
                                  req(Arg::Address)};
  Frame f("SP_BDSOL", argc, argv, specs, 12);
  CallList list;
  list.integer(f.value(4)).add(f.pointer(3)).integer(f.value(5)).integer(f.value(6)).add(f.pointer(2));
  list.options();
  list.option(10260).add(f.pointer(13));
  if (f.given(8)) list.option(10007).option(10151).add(f.pointer(10)).add(f.pointer(9));
  if (f.given(11) && f.precision() != 6) list.option(11119).integer(f.value(11));
  if (f.given(7)) list.option(10001);
  if (f.given(12)) list.option(10270).add(f.pointer(12));
  call_and_check(f, by_code(f.precision(), imsl_20425, imsl_20426, imsl_20501, imsl_20502), list);
}

// SP_BDPDFAC: 2 band A; 3 n; 4 ncoda; 5 condition out; 6 factor out.
void jix_imsl_mathstat_202(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value), req(Arg::Value), opt(Arg::Address),
                                  req(Arg::Address)};
  Frame f("SP_BDPDFAC", argc, argv, specs, 5);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2)).integer(f.value(4)).add(null_address());
  list.options();
  list.option(10006).option(10151).add(f.pointer(6));
  if (f.given(5)) list.option(10270).add(f.pointer(5));
  call_and_check(f, by_code(f.precision(), imsl_20427, imsl_20428, imsl_20503, imsl_20504), list);
}

// SP_BDPDSOL: 2 b; 3 band A; 4 n; 5 ncoda; 6 a factor is given (flag) in
// 7; 8 condition out; 9 x out.
void jix_imsl_mathstat_203(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value),
                                  req(Arg::Value),   opt(Arg::Flag),    companion(Arg::Address, 6),
                                  opt(Arg::Address), req(Arg::Address)};
  Frame f("SP_BDPDSOL", argc, argv, specs, 8);
  CallList list;
  list.integer(f.value(4)).add(f.pointer(3)).integer(f.value(5)).add(f.pointer(2));
  list.options();
  list.option(10260).add(f.pointer(9));
  if (f.given(6)) list.option(10007).option(10151).add(f.pointer(7));
  if (f.given(8)) list.option(10270).add(f.pointer(8));
  call_and_check(f, by_code(f.precision(), imsl_20427, imsl_20428, imsl_20503, imsl_20504), list);
}

// SP_LUFAC: 2 elements; 3 n; 4 nz; 5 transposed (flag); 6 ordering (11111,
// mapped); 7 refinement steps (11099); 8 (11100, flag); 9 (11116); 10
// (11123); 11 (11118); 12 (11106); 13 condition out (10270); 14 (11104);
// 15 (11105); 16 the factor's element count out (11092); 17, 18, 19 the
// factor out (11109 when 17 is given); 20 with 21 (11117); 22 with 23, 24
// (11107).
void jix_imsl_mathstat_207(int argc, JIX_VPTR argv[], char *) {
  // clang-format off
  static const ArgSpec specs[] = {
      req(Arg::Address), req(Arg::Value),   req(Arg::Value),   opt(Arg::Flag),    opt(Arg::Value),
      opt(Arg::Value),   opt(Arg::Flag),    opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
      opt(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), req(Arg::Address),
      opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Address), companion(Arg::Value, 20),
      opt(Arg::Address), companion(Arg::Address, 22), companion(Arg::Address, 22)};
  // clang-format on
  Frame f("SP_LUFAC", argc, argv, specs, 23);
  imsl::LibraryBlock p1(M), p2(M), p3(M);
  const jixnum_export fn = by_code(f.precision(), imsl_20491, imsl_20492, imsl_20511, imsl_20512);
  {
    CallList list;
    list.integer(f.value(3)).integer(f.value(4)).add(f.pointer(2)).add(null_address());
    list.options();
    list.option(10006).option(11092).add(f.pointer(16));
    if (f.given(5)) list.option(10001);
    if (f.given(8)) list.option(11100);
    if (f.given(10)) list.option(11123).add(f.pointer(10));
    if (f.given(11)) list.option(11118).add(f.pointer(11));
    if (f.given(14)) list.option(11104).add(f.pointer(14));
    if (f.given(13)) list.option(10270).add(f.pointer(13));
    if (f.given(7)) list.option(11099).integer(f.value(7));
    if (f.given(9)) list.option(11116).add(f.pointer(9));
    if (f.given(15)) list.option(11105).add(f.pointer(15));
    if (f.given(12)) list.option(11106).integer(f.value(12));
    if (f.given(20)) list.option(11117).add(f.pointer(20)).integer(f.value(21));
    if (f.given(22)) list.option(11107).add(f.pointer(22)).add(f.pointer(23)).add(f.pointer(24));
    if (f.given(6)) list.option(11111).integer(ordering(f.value(6)));
    if (f.given(17)) list.option(11109).add(p1.slot_word()).add(p2.slot_word()).add(p3.slot_word());
    call_and_check(f, fn, list);  // raises on an error; the blocks are freed on the way out
  }
  if (fn) copy_lu_factor(f, 0, p1, p2, p3);
}

// SP_LUSOL: argument K of SP_LUFAC is K + 1 here; 2 b; 26 a factor is
// given (flag) in 27 (elements), 28 and 29 (permutations); 30 x out.
void jix_imsl_mathstat_208(int argc, JIX_VPTR argv[], char *) {
  // clang-format off
  static const ArgSpec specs[] = {
      req(Arg::Address), req(Arg::Address), req(Arg::Value),   req(Arg::Value),   opt(Arg::Flag),
      opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Flag),    opt(Arg::Address), opt(Arg::Address),
      opt(Arg::Address), opt(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
      req(Arg::Address), opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Address),
      companion(Arg::Value, 21), opt(Arg::Address), companion(Arg::Address, 23), companion(Arg::Address, 23),
      opt(Arg::Flag),    companion(Arg::Address, 26), companion(Arg::Address, 26), companion(Arg::Address, 26),
      req(Arg::Address)};
  // clang-format on
  Frame f("SP_LUSOL", argc, argv, specs, 29);
  imsl::LibraryBlock p1(M), p2(M), p3(M);
  const jixnum_export fn = by_code(f.precision(), imsl_20491, imsl_20492, imsl_20511, imsl_20512);
  {
    CallList list;
    list.integer(f.value(4)).integer(f.value(5)).add(f.pointer(3)).add(f.pointer(2));
    list.options();
    list.option(10260).add(f.pointer(30));
    list.option(11092).add(f.pointer(17));
    if (f.given(26)) list.option(11110).integer(f.value(5)).add(f.pointer(27)).add(f.pointer(28)).add(f.pointer(29));
    if (f.given(17)) list.option(11092).add(f.pointer(17));
    if (f.given(11)) list.option(11123).add(f.pointer(11));
    if (f.given(6)) list.option(10001);
    if (f.given(26)) list.option(10007);
    if (f.given(12)) list.option(11118).add(f.pointer(12));
    if (f.given(15)) list.option(11104).add(f.pointer(15));
    if (f.given(14)) list.option(10270).add(f.pointer(14));
    if (f.given(8)) list.option(11099).integer(f.value(8));
    if (f.given(9)) list.option(11100);
    if (f.given(10)) list.option(11116).add(f.pointer(10));
    if (f.given(16)) list.option(11105).add(f.pointer(16));
    if (f.given(21)) list.option(11117).add(f.pointer(21)).integer(f.value(22));
    if (f.given(23)) list.option(11107).add(f.pointer(23)).add(f.pointer(24)).add(f.pointer(25));
    if (f.given(13)) list.option(11106).integer(f.value(13));
    if (f.given(7)) list.option(11111).integer(ordering(f.value(7)));
    if (f.given(18)) list.option(11109).add(p1.slot_word()).add(p2.slot_word()).add(p3.slot_word());
    call_and_check(f, fn, list);
  }
  if (fn) copy_lu_factor(f, 1, p1, p2, p3);
}

// SP_PDFAC: 2 elements; 3 n; 4 nz; 5 the count of L's nonzeros out
// (11092); 6 to 11 the factor out; 12 (11090); 13 (11091); 14 the
// matrix's own order (11089, flag); 15 to 18 accepted; 19 with 20, 21
// (11107).
void jix_imsl_mathstat_211(int argc, JIX_VPTR argv[], char *) {
  // clang-format off
  static const ArgSpec specs[] = {
      req(Arg::Address), req(Arg::Value),   req(Arg::Value),   req(Arg::Address), opt(Arg::Flag),
      opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Flag),
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Flag),
      opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Address), companion(Arg::Address, 19),
      companion(Arg::Address, 19)};
  // clang-format on
  Frame f("SP_PDFAC", argc, argv, specs, 20);
  const int code = f.precision();
  const jixnum_export fn = by_code(code, imsl_20495, imsl_20496, imsl_20515, imsl_20516);
  FactorRecords rec;
  rec.code = code;
  {
    CallList list;
    list.integer(f.value(3)).integer(f.value(4)).add(f.pointer(2)).add(null_address());
    list.options();
    list.option(11092).add(f.pointer(5));
    list.option(11083).add(jixnum_ptr(rec.S, JIXNUM_T_LONG64, 6));
    list.option(11088);
    if (fn) list.option(11086).add(jixnum_ptr(rec.N, JIXNUM_T_LONG64, 6));
    if (f.given(14)) list.option(11089);
    if (f.given(13)) list.option(11091).add(f.pointer(13));
    if (f.given(12)) list.option(11090).add(f.pointer(12));
    if (f.given(19)) list.option(11107).add(f.pointer(19)).add(f.pointer(20)).add(f.pointer(21));
    rec.called = fn != nullptr;
    call_and_check(f, fn, list);  // the records are released on the way out
  }
  if (!fn) return;  // nothing filled the records
  const int64_t n = f.value(3);
  const int32_t n1 = static_cast<int32_t>(static_cast<uint32_t>(n) + 1u);
  int32_t count = 0;
  if (f.arg(5).data) std::memcpy(&count, f.arg(5).data, sizeof count);
  const int type = element_type(code);
  const size_t elem = static_cast<size_t>(JIX_TypeSizeFunc(type));
  store_array(f, 10, JIX_TYP_LONG64, through(rec.S[0]), static_cast<int32_t>(rec.S[2] & 0xffffffff), 8);
  store_array(f, 6, JIX_TYP_LONG64, through(rec.S[1]), n1, 8);
  store_array(f, 7, JIX_TYP_LONG64, through(rec.S[3]), n1, 8);
  store_array(f, 8, JIX_TYP_LONG64, through(rec.S[5]), n, 8);
  store_array(f, 9, type, through(rec.N[5]), n, elem);
  store_array(f, 11, type, through(rec.N[3]),
              static_cast<int32_t>(static_cast<uint32_t>(count) - static_cast<uint32_t>(n)), elem);
}

// SP_PDSOL: 2 b; 3 elements; 4 n; 5 nz; 6 (11092); 7 (11090); 8 (11091);
// 9 the matrix's own order (11089, flag); 10 with 11, 12 (11107); 13 value
// 1: the factor in 14 to 19 is given; 20 x out.
void jix_imsl_mathstat_212(int argc, JIX_VPTR argv[], char *) {
  // clang-format off
  static const ArgSpec specs[] = {
      req(Arg::Address), req(Arg::Address), req(Arg::Value),   req(Arg::Value),   opt(Arg::Address),
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Flag),    opt(Arg::Address), companion(Arg::Address, 10),
      companion(Arg::Address, 10), req(Arg::Value), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  // clang-format on
  Frame f("SP_PDSOL", argc, argv, specs, 19);
  const int code = f.precision();
  const bool given = f.value(13) == 1;
  // R: the addresses of our own locations holding the data addresses of
  // arguments 14, 15, 16, 18, 17 and 19.
  void *locations[6] = {};
  int64_t R[6] = {};
  if (given) {
    const int64_t n = f.value(4);
    // The library reads the factor through bare addresses: its arrays must
    // be there, of the right types and lengths, before any call.
    auto fits = [&](int k, int type, int64_t need) {
      return f.given(k) && f.arg(k).type == type && f.arg(k).count >= need && f.arg(k).data;
    };
    const int type = element_type(code);
    bool ok = n >= 1 && fits(14, JIX_TYP_LONG64, n + 1) && fits(15, JIX_TYP_LONG64, n + 1) &&
              fits(16, JIX_TYP_LONG64, n) && fits(17, type, n);
    int64_t lower = 0;
    if (ok) {
      std::memcpy(&lower, f.arg(14).data + 8 * n, sizeof lower);
      ok = lower >= 0 && fits(18, JIX_TYP_LONG64, lower) && fits(19, type, lower);
    }
    if (ok && lower == 0) ok = f.given(18) && f.given(19);
    if (!ok) f.refuse("the factor in arguments 14 to 19 does not fit the order N");
    const int order[6] = {14, 15, 16, 18, 17, 19};
    for (int w = 0; w < 6; ++w) {
      locations[w] = f.arg(order[w]).data;
      R[w] = reinterpret_cast<intptr_t>(&locations[w]);
    }
  }
  CallList list;
  list.integer(f.value(4)).integer(f.value(5)).add(f.pointer(3)).add(f.pointer(2));
  list.options();
  list.option(10260).add(f.pointer(20));
  if (given) list.option(10007).option(11087).add(jixnum_ptr(R, JIXNUM_T_LONG64, 6));
  if (f.given(9)) list.option(11089);
  if (f.given(6)) list.option(11092).add(f.pointer(6));
  if (f.given(8)) list.option(11091).add(f.pointer(8));
  if (f.given(7)) list.option(11090).add(f.pointer(7));
  if (f.given(10)) list.option(11107).add(f.pointer(10)).add(f.pointer(11)).add(f.pointer(12));
  call_and_check(f, by_code(code, imsl_20495, imsl_20496, imsl_20515, imsl_20516), list);
}
