// Language drivers of the sparse-matrix routines: SPRSIN, FULSTR, SPRSAX,
// SPRSTP, SPRSAB and LINBCG. A sparse matrix is an anonymous structure
// {SA: FLOAT or DOUBLE vector, IJA: LONG64 vector} of equal lengths in
// row-indexed storage.
#include <cmath>
#include <cstring>
#include <limits>

#include "linalg/linalg.hpp"
#include "math/nr_driv.hpp"
#include "linalg/routines/nr_driv_routines.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using namespace nrdrv;

// A validated sparse argument.
struct Sparse {
  // The pointers refer into the structure's own storage and own nothing, so a Sparse is usable
  // only as long as that variable lives. Here nmax counts the stored positions and n is the order
  // of the matrix.
  int type = 0;
  i64 nmax = 0;
  void *sa = nullptr;
  i64 *ija = nullptr;
  i64 n = 0;
};

const char kIja[] = "sparse matrix IJA";

// The array template of a structure tag, or null when the tag is not a
// simple array.
const JIX_ARRAY *tag_array(const JIX_STRUCT_TAG &tag) {
  // A structure or file tag can carry the array flag too, so it is excluded explicitly.
  const JIX_VARIABLE &t = tag.var;
  if (!(t.flags & JIX_VAR_ARRAY) || (t.flags & (JIX_VAR_STRUCT | JIX_VAR_FILE))) return nullptr;
  return t.value.arr;
}

// Validates the structure before a routine follows its indices, since IJA is data the user can
// edit. The result points into the argument and copies nothing.
Sparse JIX_nr_SparseGet(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_STRUCT)) JIX_MessageVarError(JIX_M_STRUC_REQ, v, MSG_LONGJMP);
  const JIX_STRUCT_DEF *sdef = v->value.s.sdef;
  bool ok = sdef->ntags == 2;
  const JIX_ARRAY *sa = ok ? tag_array(sdef->tags[0]) : nullptr;
  const JIX_ARRAY *ija = ok ? tag_array(sdef->tags[1]) : nullptr;
  // With a tag count other than 2, both pointers are null and the test stops before it touches the
  // tags.
  ok = sa && ija && (sdef->tags[0].var.type == JIX_TYP_FLOAT || sdef->tags[0].var.type == JIX_TYP_DOUBLE) &&
       sdef->tags[1].var.type == JIX_TYP_LONG64 && sa->n_elts == ija->n_elts;
  if (!ok) JIX_MessageVarError(JIX_M_NR_BADSPRM, v, MSG_LONGJMP);
  Sparse s;
  UCHAR *elt = v->value.s.arr->data;
  s.type = sdef->tags[0].var.type;
  s.nmax = sa->n_elts;
  s.sa = elt + sdef->tags[0].offset;
  s.ija = reinterpret_cast<i64 *>(elt + sdef->tags[1].offset);
  const i64 *p = s.ija;
  // IJA[0] is the 1-based position of the first off-diagonal element, which follows n diagonal
  // values and one spare position, so it equals n + 2. A 3 by 3 matrix starts with 5.
  const i64 n = p[0] - 2;
  // Must precede the next test: it guarantees that p[n] lies inside the vector.
  if (n < 0 || n > s.nmax - 1) JIX_Message(JIX_M_BADARRAYVAL, MSG_LONGJMP, kIja, static_cast<JIX_MEMINT>(0));
  // p[n] is the 1-based position just past the last row, so nmax + 1 means that the storage is
  // completely used.
  if (p[n] > s.nmax + 1) JIX_Message(JIX_M_BADARRAYVAL, MSG_LONGJMP, kIja, static_cast<JIX_MEMINT>(n));
  // Row starts may repeat, for an empty row, but not fall. Together with the bound on p[n], this
  // keeps the range of each row within the storage.
  for (i64 i = 1; i <= n; ++i)
    if (p[i] < p[i - 1]) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, kIja);
  // Covers the positions up to the end of the vector, not only those that belong to a row, so
  // unused trailing positions must hold valid column numbers too. fn_sprsab trims its result for
  // that reason.
  for (i64 k = n + 1; k < s.nmax; ++k)
    if (p[k] < 1 || p[k] > n) JIX_Message(JIX_M_BADARRAYVAL, MSG_LONGJMP, kIja, static_cast<JIX_MEMINT>(k));
  s.n = n;
  return s;
}

// A zeroed one-element sparse structure of type with nmax positions.
JIX_VPTR JIX_nr_SparseMake(int type, i64 nmax, Sparse *out, Temps &t) {
  // Both tags share this descriptor, one dimension of nmax elements, which gives SA and IJA the
  // equal lengths that JIX_nr_SparseGet demands.
  JIX_MEMINT dims[2] = {1, nmax};
  JIX_STRUCT_TAG_DEF tags[] = {
      {const_cast<char *>("SA"), dims, reinterpret_cast<void *>(static_cast<intptr_t>(type)), 0},
      {const_cast<char *>("IJA"), dims, reinterpret_cast<void *>(JIX_TYP_LONG64), 0},
      {nullptr, nullptr, nullptr, 0}};
  JIX_STRUCT_DEF *sdef = nullptr;
  JIX_VPTR v = nullptr;
  JIX_MEMINT one = 1;
  UCHAR *elt = make_anonymous_temp(tags, 1, &one, &v, &sdef);
  // Owned from here on; a caller that returns the structure must release it from t.
  t.own(v);
  out->type = type;
  out->nmax = nmax;
  out->sa = elt + sdef->tags[0].offset;
  out->ija = reinterpret_cast<i64 *>(elt + sdef->tags[1].offset);
  // Taken from the IJA just created, so it does not describe a matrix until IJA is filled.
  // JIX_nr_SparseRetype therefore sets n itself, and fn_sprsab uses the order of its operand.
  out->n = nmax > 0 ? out->ija[0] - 2 : 0;
  return v;
}

// s in the other real type (a new structure) when its type is not type.
Sparse JIX_nr_SparseRetype(const Sparse &s, int type, Temps &t) {
  if (s.type == type) return s;
  Sparse r;
  JIX_nr_SparseMake(type, s.nmax, &r, t);
  if (type == JIX_TYP_DOUBLE)
    for (i64 i = 0; i < s.nmax; ++i) static_cast<double *>(r.sa)[i] = static_cast<const float *>(s.sa)[i];
  else
    for (i64 i = 0; i < s.nmax; ++i)
      static_cast<float *>(r.sa)[i] = static_cast<float>(static_cast<const double *>(s.sa)[i]);
  // Positions and column numbers do not depend on the element type, so IJA is copied unchanged.
  std::memcpy(r.ija, s.ija, static_cast<size_t>(s.nmax) * sizeof(i64));
  r.n = s.n;
  return r;
}

// The computation type over FLOAT and DOUBLE of n (at most 3) validated
// arguments, of which those flagged sparse contribute the type of their SA
// tag; then the DOUBLE keyword's request.
int JIX_nr_SparseType(bool double_given, int double_value, int n, const JIX_VPTR *args, const bool *sparse) {
  // select_real judges plain variables by their type, but a sparse argument is a structure. Each
  // one is represented by a local variable carrying just the type of its SA tag; these need to
  // live only for the call below.
  JIX_VARIABLE stand_in[3] = {};
  JIX_VPTR a[3] = {};  // null entries are skipped
  for (int i = 0; i < n && i < 3; ++i) {
    a[i] = args[i];
    if (sparse[i]) {
      stand_in[i].type = args[i]->value.s.sdef->tags[0].var.type;
      a[i] = &stand_in[i];
    }
  }
  return select_real(double_given, double_value, {a[0], a[1], a[2]});
}

// Serves as the drop threshold when building or multiplying matrices and as the default tolerance
// of fn_linbcg.
template <class T> T default_threshold() { return static_cast<T>(sizeof(T) == 4 ? 1e-7 : 1e-14); }

// Shared by three keyword tables. A routine should read only the fields its own table fills; ITOL
// has no given flag, so its default must be set beforehand.
struct SparseKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int column;
  int double_given;
  int use_double;
  int threshold_given;
  double threshold;
  JIX_VPTR iter;
  int itmax_given;
  JIX_LONG itmax;
  JIX_LONG itol;
  int tol_given;
  double tol;
};

#define JIX_NR_KW_THRESHOLD \
  { "THRESHOLD", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(SparseKw, threshold_given), JIX_KW_OFFSET(SparseKw, threshold) }
const JIX_KW_ITEM kSprsinKw[] = {JIX_NR_KW_COLUMN(SparseKw), JIX_NR_KW_DOUBLE(SparseKw), JIX_NR_KW_THRESHOLD,
                                 JIX_NR_KW_END};
const JIX_KW_ITEM kSprsabKw[] = {JIX_NR_KW_DOUBLE(SparseKw), JIX_NR_KW_THRESHOLD, JIX_NR_KW_END};
const JIX_KW_ITEM kLinbcgKw[] = {
    JIX_NR_KW_DOUBLE(SparseKw),
    {"ITER", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SparseKw, iter)},
    {"ITMAX", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(SparseKw, itmax_given), JIX_KW_OFFSET(SparseKw, itmax)},
    {"ITOL", JIX_TYP_LONG, 1, 0, nullptr, JIX_KW_OFFSET(SparseKw, itol)},
    {"TOL", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(SparseKw, tol_given), JIX_KW_OFFSET(SparseKw, tol)},
    JIX_NR_KW_END};
#undef JIX_NR_KW_THRESHOLD

// SPRSIN(A): the full square matrix above the threshold.
JIX_VPTR sprsin_full(JIX_VPTR arg, const SparseKw &kw, Temps &t) {
  i64 n = 0;
  check_shape(arg, 0, 0, kSquare, "A", &n);
  const int type = select_real(kw.double_given, kw.use_double, {arg});
  // The rows of the view are the contiguous runs of the first dimension; COLUMN selects a
  // transposed copy instead.
  JIX_VPTR a = kw.column ? working_copy(arg, type, true, t) : converted(arg, type, t);
  return dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    const T thresh = kw.threshold_given ? static_cast<T>(kw.threshold) : default_threshold<T>();
    const T *p = data<T>(a);
    i64 count = 0;
    // Counts what sprsin will keep, so the storage is exactly large enough; the comparison must
    // agree with the one in sprsin. The diagonal is stored regardless of size and not counted: a 3
    // by 3 matrix with 2 large off-diagonal elements takes 3 + 1 + 2 = 6 positions.
    for (i64 i = 0; i < n; ++i)
      for (i64 j = 0; j < n; ++j)
        if (i != j && std::fabs(p[i * n + j]) >= thresh) ++count;
    Sparse s;
    JIX_VPTR out = JIX_nr_SparseMake(type, n + 1 + count, &s, t);
    View<T> m(a, n, n);
    // The routine uses subscripts from 1, hence the pointers shifted back by one element.
    nr::sprsin<T>(m, n, thresh, s.nmax, static_cast<T *>(s.sa) - 1, s.ija - 1);
    return out;
  });
}

// One off-diagonal entry of a row list.
struct Entry {
  i64 col;
  i64 next;  // index of the next entry in the row, or -1
};

// SPRSIN(Columns, Rows, Values, N): triples.
JIX_VPTR sprsin_triples(JIX_VPTR argv[], const SparseKw &kw, Temps &t) {
  if (kw.column) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "COLUMN");
  const JIX_MEMINT n = JIX_MEMINTScalar(argv[3]);
  if (n < 2) JIX_Message(JIX_M_TOOFEWELTS, MSG_LONGJMP, "N");
  for (int i = 0; i < 3; ++i)
    if (!(argv[i]->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(argv[i], MSG_LONGJMP);
  const i64 m = argv[0]->value.arr->n_elts;
  for (int i = 1; i < 3; ++i)
    if (argv[i]->value.arr->n_elts != m)
      JIX_Message(JIX_M_VECTOR_WRONGLEN, MSG_LONGJMP, static_cast<int>(m), JIX_VarName(argv[i]));
  JIX_VPTR cols = converted(argv[0], JIX_TYP_LONG64, t), rows = converted(argv[1], JIX_TYP_LONG64, t);
  // The type follows the values alone, because the subscripts say nothing about precision. An
  // explicit DOUBLE keyword overrides it.
  int type = argv[2]->type == JIX_TYP_DOUBLE || argv[2]->type == JIX_TYP_DCOMPLEX ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
  if (kw.double_given) type = kw.use_double ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
  JIX_VPTR vals = converted(argv[2], type, t);
  const i64 *c = data<i64>(cols), *r = data<i64>(rows);
  return dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    const T thresh = kw.threshold_given ? static_cast<T>(kw.threshold) : default_threshold<T>();
    const T *v = data<T>(vals);
    i64 count = 0;
    bool sorted = true;
    for (i64 k = 0; k < m; ++k) {
      if (c[k] < 0 || c[k] >= n) JIX_MessageVarError(JIX_M_ILLGL_SUBS, argv[0], MSG_LONGJMP);
      if (r[k] < 0 || r[k] >= n) JIX_MessageVarError(JIX_M_ILLGL_SUBS, argv[1], MSG_LONGJMP);
      // The comparison is strict here, so a value equal to the threshold is dropped. Not-a-number
      // compares false and is dropped as well.
      if (r[k] != c[k] && std::fabs(v[k]) > thresh) ++count;
      // Order is judged by row * n + column. With n = 3, row 0 column 2 gives 2 and row 1 column 0
      // gives 3, which is in order. Equal keys still count as sorted.
      if (k > 0 && r[k] * n + c[k] < r[k - 1] * n + c[k - 1]) sorted = false;
    }
    Sparse s;
    JIX_VPTR out = JIX_nr_SparseMake(type, count + n + 1, &s, t);
    T *sa = static_cast<T *>(s.sa);
    // Per-row lists over the triples: heads and tails by row, links by triple.
    std::vector<i64> head(static_cast<size_t>(n), -1), tail(static_cast<size_t>(n), -1);
    std::vector<i64> next(static_cast<size_t>(m), -1);
    for (i64 k = 0; k < m; ++k) {
      if (r[k] == c[k]) {
        // Diagonal values go straight to their fixed position without a threshold. A later one for
        // the same row replaces the earlier, and a missing one stays at the zero of the new
        // structure.
        sa[c[k]] = v[k];
        continue;
      }
      // Has to match the condition used for counting, or the entries would not fit the storage.
      if (!(std::fabs(v[k]) > thresh)) continue;
      const size_t row = static_cast<size_t>(r[k]);
      // Sorted input only appends at the tail, which avoids walking the row for each triple.
      if (sorted) {
        if (tail[row] >= 0 && c[tail[row]] == c[k]) continue;  // the first of equal triples stays
        if (tail[row] >= 0)
          next[static_cast<size_t>(tail[row])] = k;
        else
          head[row] = k;
        tail[row] = k;
      } else {
        // link addresses the slot to patch, either the head or the next field of an entry, so
        // inserting at the front needs no special case. In a row with columns 1 and 4, column 3
        // stops at the slot after 1 and takes over its link to 4. Here a repeated column is an
        // error.
        i64 *link = &head[row];
        while (*link >= 0 && c[*link] < c[k]) link = &next[static_cast<size_t>(*link)];
        if (*link >= 0 && c[*link] == c[k]) JIX_Message(JIX_M_NR_SPARSEDUP, MSG_LONGJMP, static_cast<int>(k));
        next[static_cast<size_t>(k)] = *link;
        *link = k;
      }
    }
    // p is the 0-based write position, whereas IJA stores 1-based positions and columns. With n =
    // 3 and a single entry at row 1, column 0, p starts at 4 and IJA becomes 5, 5, 6, 6, 1; the
    // empty rows 0 and 2 start where their successors do.
    i64 p = n + 1;
    for (i64 i = 0; i < n; ++i) {
      s.ija[i] = p + 1;
      for (i64 k = head[static_cast<size_t>(i)]; k >= 0; k = next[static_cast<size_t>(k)]) {
        s.ija[p] = c[k] + 1;
        sa[p] = v[k];
        ++p;
      }
    }
    // Closes the last row; readers find the end of row i in element i + 1.
    s.ija[n] = p + 1;
    return out;
  });
}

}  // namespace

JIX_VPTR fn_sprsin(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<SparseKw> k;
  argc = JIX_KWProcessByOffset(argc, argv, argk, kSprsinKw, nullptr, 1, &k.kw);
  // Tested on the count without keywords: one full matrix or four arguments for triples, nothing
  // in between.
  if (argc != 1 && argc != 4) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  Temps t;
  return t.release(argc == 1 ? sprsin_full(argv[0], k.kw, t) : sprsin_triples(argv, k.kw, t));
}

// The result takes the type of the SA tag; there is no keyword to change it.
JIX_VPTR fn_fulstr(int, JIX_VPTR argv[], char *) {
  const Sparse s = JIX_nr_SparseGet(argv[0]);
  Temps t;
  JIX_VPTR out = make_array(s.type, {s.n, s.n}, t);
  dispatch(s.type, [&](auto tag) {
    using T = decltype(tag);
    View<T> m(out, s.n, s.n);
    nr::fulstr<T>(static_cast<const T *>(s.sa) - 1, s.ija - 1, m);
  });
  return t.release(out);
}

JIX_VPTR fn_sprsax(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<DoubleKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kDoubleOnly, nullptr, 1, &k.kw);
  // Validation comes first because the required length of X is the order read from IJA.
  const Sparse s0 = JIX_nr_SparseGet(argv[0]);
  check_shape(argv[1], s0.n, 0, kColumn, "X", nullptr);
  const bool sparse[] = {true, false};
  const int type = JIX_nr_SparseType(k.kw.double_given, k.kw.use_double, 2, argv, sparse);
  Temps t;
  const Sparse s = JIX_nr_SparseRetype(s0, type, t);
  JIX_VPTR x = converted(argv[1], type, t);
  JIX_VPTR b = make_array(type, {s.n}, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    nr::sprsax<T>(static_cast<const T *>(s.sa) - 1, s.ija - 1, vec1<T>(x), vec1<T>(b), s.n);
  });
  return t.release(b);
}

JIX_VPTR fn_sprstp(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<DoubleKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kDoubleOnly, nullptr, 1, &k.kw);
  const Sparse s0 = JIX_nr_SparseGet(argv[0]);
  // The argument variable itself is returned, not a copy, and in its own type. Equal first and
  // last row starts mean that all rows are empty.
  if (s0.ija[s0.n] == s0.ija[0]) return argv[0];  // no off-diagonal elements: its own transpose
  const bool sparse[] = {true};
  const int type = JIX_nr_SparseType(k.kw.double_given, k.kw.use_double, 1, argv, sparse);
  Temps t;
  const Sparse s = JIX_nr_SparseRetype(s0, type, t);
  Sparse r;
  // Transposing moves entries without adding any, so the same number of positions suffices.
  JIX_VPTR out = JIX_nr_SparseMake(type, s.nmax, &r, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    nr::sprstp<T>(static_cast<const T *>(s.sa) - 1, s.ija - 1, static_cast<T *>(r.sa) - 1, r.ija - 1);
  });
  return t.release(out);
}

JIX_VPTR fn_sprsab(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<SparseKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kSprsabKw, nullptr, 1, &k.kw);
  const Sparse a0 = JIX_nr_SparseGet(argv[0]), b0 = JIX_nr_SparseGet(argv[1]);
  // IJA[0] is n + 2, so comparing it compares the orders of the two matrices.
  if (a0.ija[0] != b0.ija[0]) JIX_MessageVarError(JIX_M_NR_BADSPRLEN, argv[1], MSG_LONGJMP);
  const bool sparse[] = {true, true};
  const int type = JIX_nr_SparseType(k.kw.double_given, k.kw.use_double, 2, argv, sparse);
  Temps t;
  const Sparse a = JIX_nr_SparseRetype(a0, type, t), b = JIX_nr_SparseRetype(b0, type, t);
  const i64 n = a.n;
  return dispatch(type, [&](auto tag) -> JIX_VPTR {
    using T = decltype(tag);
    // sprstm multiplies by the transpose of its second operand, so B is transposed first to obtain
    // the plain product. A B without off-diagonal elements is its own transpose and is used as it
    // is.
    Sparse bt = b;
    if (b.ija[b.n] != b.ija[0]) {
      JIX_nr_SparseMake(type, b.nmax, &bt, t);
      nr::sprstp<T>(static_cast<const T *>(b.sa) - 1, b.ija - 1, static_cast<T *>(bt.sa) - 1, bt.ija - 1);
    }
    Sparse c;
    // The number of surviving entries is unknown before the product is formed, so the buffer
    // covers a completely full result. For n = 3 it has 13 positions, of which a full matrix needs
    // 3 + 1 + 6 = 10.
    JIX_VPTR out = JIX_nr_SparseMake(type, n * n + n + 1, &c, t);
    const T thresh = k.kw.threshold_given ? static_cast<T>(k.kw.threshold) : default_threshold<T>();
    nr::sprstm<T>(static_cast<const T *>(a.sa) - 1, a.ija - 1, static_cast<const T *>(bt.sa) - 1, bt.ija - 1, thresh,
                  c.nmax, static_cast<T *>(c.sa) - 1, c.ija - 1);
    // The closing row position is one past the last entry and 1-based, so subtracting 1 gives the
    // number of positions in use. A diagonal product with n = 3 has IJA[3] = 5 and uses 4.
    const i64 used = c.ija[n] - 1;
    if (used == c.nmax) return t.release(out);
    Sparse trimmed;
    JIX_VPTR small = JIX_nr_SparseMake(type, used, &trimmed, t);
    std::memcpy(trimmed.sa, c.sa, static_cast<size_t>(used) * sizeof(T));
    std::memcpy(trimmed.ija, c.ija, static_cast<size_t>(used) * sizeof(i64));
    // Only the trimmed copy leaves t; the large buffer stays behind to be released with it.
    return t.release(small);
  });
}

JIX_VPTR fn_linbcg(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<SparseKw> k;
  // Set before the keywords are processed, so that a given ITOL overwrites it.
  k.kw.itol = 3;
  JIX_KWProcessByOffset(argc, argv, argk, kLinbcgKw, nullptr, 1, &k.kw);
  if (k.kw.iter) JIX_StoreScalarZero(k.kw.iter, JIX_TYP_LONG);
  const Sparse s0 = JIX_nr_SparseGet(argv[0]);
  const i64 n = s0.n;
  check_shape(argv[1], n, 0, kColumn, "B", nullptr);
  check_shape(argv[2], n, 0, kColumn, "X", nullptr);
  const bool sparse[] = {true, false, false};
  const int type = JIX_nr_SparseType(k.kw.double_given, k.kw.use_double, 3, argv, sparse);
  Temps t;
  const Sparse s = JIX_nr_SparseRetype(s0, type, t);
  JIX_VPTR b = converted(argv[1], type, t);
  // X supplies the starting guess and is overwritten by the solver, so it works on a copy and the
  // argument keeps its value. The copy is the function result.
  JIX_VPTR x = working_copy(argv[2], type, false, t);
  // The default limit is n squared, which fits an int up to n = 46340 (2147395600); 46341 squared
  // would exceed the maximum of 2147483647, so larger orders use that maximum.
  const int itmax = k.kw.itmax_given ? k.kw.itmax
                    : n > 46340      ? std::numeric_limits<int>::max()
                                     : static_cast<int>(n * n);
  int iter = 0;
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    const T tol = k.kw.tol_given ? static_cast<T>(k.kw.tol) : default_threshold<T>();
    T err = 0;
    // The final error estimate in err is not passed on; the caller learns only the iteration
    // count, through ITER.
    nr::linbcg<T>(static_cast<const T *>(s.sa) - 1, s.ija - 1, n, vec1<T>(b), vec1<T>(x), k.kw.itol, tol, itmax,
                  &iter, &err);
  });
  if (k.kw.iter) {
    JIX_LONG it = iter;
    JIX_StoreScalar(k.kw.iter, JIX_TYP_LONG, &it);
  }
  return t.release(x);
}

}  // namespace jix
