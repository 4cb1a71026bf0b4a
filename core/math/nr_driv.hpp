// Shared steps of the language drivers of the numerical routines: the
// computation type, shape checks of matrix and vector arguments, converted
// working copies (transposed on request), index-ranged views over them, and
// the temporaries a driver owns until it hands them out.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "jix_export.h"
#include "math/nrutil.hpp"

namespace jix::nrdrv {

using i64 = JIX_LONG64;

// Shape kinds of check_shape.
constexpr int kColumn = 0;  // 1-D; n = d0
constexpr int kSquare = 1;  // 2-D with d0 = d1; n = d0
constexpr int kMatrix = 2;  // 2-D; n = d1, m = d0

// Checks v under the argument name: a nonzero size_a is compared with d0
// (column, square) or d1 (matrix), a nonzero size_b with d0. Raises
// "Argument NAME must be ...: VAR" or "... does not have correct size".
void check_shape(JIX_VPTR v, i64 size_a, i64 size_b, int kind, const char *name, i64 *n, i64 *m = nullptr);

// The computation type among allowed (ascending type codes) for the argument
// variables (null entries are skipped), then the DOUBLE keyword's request.
// complex_result: the request is a complex type in any case.
int select_type(std::initializer_list<int> allowed, bool double_given, int double_value,
                std::initializer_list<JIX_VPTR> args, bool complex_result = false);
inline int select_real(bool double_given, int double_value, std::initializer_list<JIX_VPTR> args) {
  return select_type({JIX_TYP_FLOAT, JIX_TYP_DOUBLE}, double_given, double_value, args);
}

// Temporaries the driver owns: deleted when the driver leaves, however it
// leaves, unless handed out with release().
class Temps {
 public:
  Temps() = default;
  Temps(const Temps &) = delete;
  Temps &operator=(const Temps &) = delete;
  ~Temps();
  JIX_VPTR own(JIX_VPTR v);
  JIX_VPTR release(JIX_VPTR v);
  void drop(JIX_VPTR v);  // delete now

 private:
  std::vector<JIX_VPTR> held_;
};

// Scratch memory for n (at least one) elements of T, owned by t.
template <class T> T *scratch(JIX_MEMINT n, Temps &t) {
  JIX_VPTR v = nullptr;
  char *p = JIX_GetScratch(&v, std::max<JIX_MEMINT>(n, 1), sizeof(T));
  t.own(v);
  return reinterpret_cast<T *>(p);
}

// Records of T (which has a `next` pointer) handed out from a free list, in
// blocks of scratch memory owned by t: the first of `first` records, later
// ones of `grow`. Records go back to the list with put().
template <class T> class ScratchFreeList {
 public:
  ScratchFreeList(JIX_MEMINT first, JIX_MEMINT grow, Temps &t) : grow_(grow), temps_(t) { add_block(first); }
  T *get() {
    if (!free_) add_block(grow_);
    T *r = free_;
    free_ = r->next;
    return r;
  }
  void put(T *r) {
    r->next = free_;
    free_ = r;
  }

 private:
  void add_block(JIX_MEMINT n) {
    T *b = scratch<T>(n, temps_);
    for (JIX_MEMINT i = n; i-- > 0;) put(&b[i]);  // handed out in address order
  }
  T *free_ = nullptr;
  JIX_MEMINT grow_;
  Temps &temps_;
};

// A new temporary array of type with the elements of v converted, the first
// two dimensions exchanged when transpose is set (v is 2-D then); a scalar v
// gives a scalar. Never v: a routine that hands its working vector to a
// language function works on such a copy, since the function may re-make v.
JIX_VPTR working_copy(JIX_VPTR v, int type, bool transpose, Temps &t);
// v converted to type: v itself when it already has the type (read only).
JIX_VPTR converted(JIX_VPTR v, int type, Temps &t);
// A new temporary with the 2-D array v transposed (same type).
JIX_VPTR transposed(JIX_VPTR v, Temps &t);
// A new zeroed temporary array of type with n_dim dimensions.
JIX_VPTR make_array(int type, std::initializer_list<JIX_MEMINT> dims, Temps &t);

// The data of an array variable, typed.
template <class T> T *data(JIX_VPTR v) { return reinterpret_cast<T *>(v->value.arr->data); }
// The data as a 1-based vector.
template <class T> T *vec1(JIX_VPTR v) { return data<T>(v) - 1; }

// A row-pointer view over an array's data, rows 1..nrow of ncol elements.
template <class T> class View {
 public:
  View(JIX_VPTR v, i64 nrow, i64 ncol)
      : nrow_(nrow),
        m_(reinterpret_cast<T **>(JIX_nr_convert_matrix(sizeof(T) == 4 ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE,
                                                        v->value.arr->data, 1, nrow, 1, ncol))) {}
  View(const View &) = delete;
  View &operator=(const View &) = delete;
  ~View() { JIX_nr_free_convert_matrix(reinterpret_cast<void **>(m_), 1, nrow_, 1, 0); }
  operator T **() const { return m_; }

 private:
  i64 nrow_;
  T **m_;
};

// Stores the working value into the caller's argument (moving it).
void give(JIX_VPTR work, JIX_VPTR dst, Temps &t);
// The name of a variable for messages.
inline const char *name_of(JIX_VPTR v) { return JIX_VarName(v); }

// Checks that every element of the LONG64 array v lies in lo..hi.
void JIX_nr_CheckPermutation(JIX_VPTR v, i64 lo, i64 hi);

}  // namespace jix::nrdrv

namespace jix::nrdrv {

// Runs f with a float or a double tag value by the computation type.
template <class F> decltype(auto) dispatch(int type, F &&f) {
  if (type == JIX_TYP_DOUBLE) return f(double{});
  return f(float{});
}

// Type code of a precision.
template <class T> constexpr int type_of() { return sizeof(T) == 4 ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE; }

// Keyword entries the drivers share; each record that uses them has the
// fields these macros name.
#define JIX_NR_KW_COLUMN(R) \
  { "COLUMN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(R, column) }
#define JIX_NR_KW_DOUBLE(R) \
  { "DOUBLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(R, double_given), JIX_KW_OFFSET(R, use_double) }
#define JIX_NR_KW_END \
  { nullptr, 0, 0, 0, nullptr, nullptr }

// A keyword record with only DOUBLE.
struct DoubleKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int double_given;
  int use_double;
};
extern const JIX_KW_ITEM kDoubleOnly[];

}  // namespace jix::nrdrv

namespace jix {
// The Lomb periodogram test LNP_TEST (nr_driv_lomb.cpp).
JIX_VPTR fn_lnp_test(int argc, JIX_VPTR argv[], char *argk);
}  // namespace jix

namespace jix {
// Drivers of the routines that call the user's language functions
// (nr_driv_user.cpp).
JIX_VPTR fn_qsimp(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_qromb(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_qromo(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_rk4(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_broyden(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_newton(int argc, JIX_VPTR argv[], char *argk);
void pro_dfpmin(int argc, JIX_VPTR argv[], char *argk);
void pro_powell(int argc, JIX_VPTR argv[], char *argk);
}  // namespace jix

namespace jix {
// Least-squares fits with the user's functions (nr_driv_fit.cpp).
void pro_mrqmin(int argc, JIX_VPTR argv[], char *argk);
void pro_nr_svdfit(int argc, JIX_VPTR argv[], char *argk);
}  // namespace jix
