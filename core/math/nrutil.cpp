// Index-ranged vectors and matrices over the interpreter's scratch memory.
#include "math/nrutil.hpp"

#include <cstring>

#include "runtime/messages/unwind.hpp"

namespace {

// Refuses a reversed range with the allocator's own text.
void check_range(JIX_LONG64 lo, JIX_LONG64 hi, const char *text) {
  // Equal bounds pass, so the smallest range has one element, while an empty one such as 1..0 is
  // refused. JIX_nr_error does not return, so callers go on with a valid range.
  if (hi < lo) JIX_nr_error(text);
}

// The block holds nh - nl + 2 elements, one per index and one spare ahead of them. For nl = 1 and
// nh = 3 that is four elements, and the returned pointer equals the block itself, so v[1] to v[3]
// fall on its second to fourth elements.
template <class T> T *alloc_vector(JIX_LONG64 nl, JIX_LONG64 nh, const char *text) {
  check_range(nl, nh, text);
  T *block = static_cast<T *>(JIX_nr_alloc(static_cast<JIX_MEMINT>((nh - nl + 2) * sizeof(T))));
  // v[nl] is the block's second element; v[nl - 1] is the spare slot.
  return block + 1 - nl;
}

// Undoes the shift made by alloc_vector. nl must be the lower bound used at allocation, since any
// other value gives JIX_nr_free an address that is not the start of a block.
template <class T> void release_vector(T *v, JIX_LONG64 nl) { JIX_nr_free(v + nl - 1); }

// Row pointers slot 0 spare, slots 1..nrow for rows nrl..nrh.
void **row_pointers(JIX_LONG64 nrow, JIX_MEMINT extra, void **data_out) {
  // The pointer table and the optional element data share one block, so a single free releases
  // both. The data begins right after the nrow + 1 pointers.
  const JIX_MEMINT ptr_bytes = static_cast<JIX_MEMINT>((nrow + 1) * sizeof(void *));
  char *block = static_cast<char *>(JIX_nr_alloc(ptr_bytes + extra));
  if (data_out) *data_out = block + ptr_bytes;
  return reinterpret_cast<void **>(block);
}

// Points the rows of m (already offset by nrl) at consecutive runs of ncol
// elements starting at first, each shifted so that column ncl is the run's start.
void link_rows(char **m, JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 ncol, JIX_MEMINT elt,
               char *first) {
  // With nrl = 1, ncl = 1, ncol = 3 and 4-byte elements, row 2 points at first + 8, so m[2][1]
  // lands at first + 12, just past the three elements of row 1.
  for (JIX_LONG64 i = nrl; i <= nrh; ++i) m[i] = first + ((i - nrl) * ncol - ncl) * elt;
}

// Allocates only the row pointers and aims them at the caller's elements, which are not copied.
// The data must be contiguous, row after row, and must outlive the table.
void **view(int elt, void *data, JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch, const char *text) {
  if (nrh < nrl || nch < ncl) JIX_nr_error(text);
  void **block = row_pointers(nrh - nrl + 1, 0, nullptr);
  char **m = reinterpret_cast<char **>(block) + 1 - nrl;
  link_rows(m, nrl, nrh, ncl, nch - ncl + 1, elt, static_cast<char *>(data));
  return reinterpret_cast<void **>(m);
}

// For a matrix from JIX_nr_matrix this also releases the elements, which sit in the same block.
// For a view or a submatrix only the pointers go and the elements stay with their owner.
void free_rows(void **m, JIX_LONG64 nrl) { JIX_nr_free(m + nrl - 1); }

}  // namespace

extern "C" {

// Must not return: check_range, view and JIX_nr_matrix have no fallback after calling it and would
// go on to size a block from a reversed range.
void JIX_nr_error(const char *text) {
  JIX_Message(JIX_M_EZ_MSG, MSG_LONGJMP, text);
  throw jix::MessageUnwind{};  // not reached: MSG_LONGJMP unwinds
}

void *JIX_nr_alloc(JIX_MEMINT len) {
  JIX_VPTR holder = nullptr;
  char *block = JIX_GetScratch(&holder, len + 8, 1);
  // The scratch memory is released through its holder variable, so the holder's address is kept in
  // the first 8 bytes. Callers then need to carry only the data pointer.
  std::memcpy(block, &holder, sizeof holder);
  return block + 8;
}

void JIX_nr_free(void *p) {
  JIX_VPTR holder;
  // p must be exactly a pointer returned by JIX_nr_alloc, because the holder is read from the 8
  // bytes ahead of it.
  std::memcpy(&holder, static_cast<char *>(p) - 8, sizeof holder);
  JIX_Deltmp(holder);
}

float *vector(JIX_LONG64 nl, JIX_LONG64 nh) {
  return alloc_vector<float>(nl, nh, "Illegal subscript range in vector()");
}
int *ivector(JIX_LONG64 nl, JIX_LONG64 nh) {
  return alloc_vector<int>(nl, nh, "Illegal subscript range in ivector()");
}
JIX_MEMINT *mivector(JIX_LONG64 nl, JIX_LONG64 nh) {
  return alloc_vector<JIX_MEMINT>(nl, nh, "Illegal subscript range in mivector()");
}
unsigned char *cvector(JIX_LONG64 nl, JIX_LONG64 nh) {
  return alloc_vector<unsigned char>(nl, nh, "Illegal subscript range in cvector()");
}
JIX_LONG *lvector(JIX_LONG64 nl, JIX_LONG64 nh) {
  return alloc_vector<JIX_LONG>(nl, nh, "Illegal subscript range in lvector()");
}
double *dvector(JIX_LONG64 nl, JIX_LONG64 nh) {
  return alloc_vector<double>(nl, nh, "Illegal subscript range in dvector()");
}
// The upper bound is not used by the free functions; the lower bound alone locates the block.
void free_vector(float *v, JIX_LONG64 nl, JIX_LONG64) { release_vector(v, nl); }
void free_ivector(int *v, JIX_LONG64 nl, JIX_LONG64) { release_vector(v, nl); }
void free_mivector(JIX_MEMINT *v, JIX_LONG64 nl, JIX_LONG64) { release_vector(v, nl); }
void free_cvector(unsigned char *v, JIX_LONG64 nl, JIX_LONG64) { release_vector(v, nl); }
void free_lvector(JIX_LONG *v, JIX_LONG64 nl, JIX_LONG64) { release_vector(v, nl); }
void free_dvector(double *v, JIX_LONG64 nl, JIX_LONG64) { release_vector(v, nl); }

void **JIX_nr_matrix(JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch, JIX_MEMINT elt) {
  if (nrh < nrl || nch < ncl) JIX_nr_error("Illegal subscript range in JIX_nr_matrix()");
  const JIX_LONG64 nrow = nrh - nrl + 1, ncol = nch - ncl + 1;
  void *data = nullptr;
  // A 2 by 3 matrix of doubles takes three pointers and then seven doubles, the first of these
  // being the spare one.
  void **block = row_pointers(nrow, elt * (nrow * ncol + 1), &data);
  char **m = reinterpret_cast<char **>(block) + 1 - nrl;
  // One spare element ahead of the first row.
  link_rows(m, nrl, nrh, ncl, ncol, elt, static_cast<char *>(data) + elt);
  return reinterpret_cast<void **>(m);
}
float **JIX_nr_fmatrix(JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch) {
  return reinterpret_cast<float **>(JIX_nr_matrix(nrl, nrh, ncl, nch, sizeof(float)));
}
double **JIX_nr_dmatrix(JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch) {
  return reinterpret_cast<double **>(JIX_nr_matrix(nrl, nrh, ncl, nch, sizeof(double)));
}
int **JIX_nr_imatrix(JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch) {
  return reinterpret_cast<int **>(JIX_nr_matrix(nrl, nrh, ncl, nch, sizeof(int)));
}
void JIX_nr_free_fmatrix(float **m, JIX_LONG64 nrl, JIX_LONG64, JIX_LONG64, JIX_LONG64) {
  free_rows(reinterpret_cast<void **>(m), nrl);
}
void JIX_nr_free_dmatrix(double **m, JIX_LONG64 nrl, JIX_LONG64, JIX_LONG64, JIX_LONG64) {
  free_rows(reinterpret_cast<void **>(m), nrl);
}
void JIX_nr_free_imatrix(int **m, JIX_LONG64 nrl, JIX_LONG64, JIX_LONG64, JIX_LONG64) {
  free_rows(reinterpret_cast<void **>(m), nrl);
}

float **JIX_nr_submatrix(float **a, JIX_LONG64 oldrl, JIX_LONG64 oldrh, JIX_LONG64 oldcl, JIX_LONG64,
                         JIX_LONG64 newrl, JIX_LONG64 newcl) {
  const JIX_LONG64 nrow = oldrh - oldrl + 1;
  // A reversed row range is not an error here: it gives a table with just the spare slot, which
  // can still be freed in the usual way.
  void **block = row_pointers(nrow > 0 ? nrow : 0, 0, nullptr);
  float **m = reinterpret_cast<float **>(block) + 1 - newrl;
  // The new rows alias those of a, so writes show in both. With oldrl = 2, oldcl = 3 and both new
  // bounds 1, m[1] is a[2] + 2 and m[1][1] is a[2][3].
  for (JIX_LONG64 k = 0; k < nrow; ++k) m[newrl + k] = a[oldrl + k] + oldcl - newcl;
  return m;
}
void JIX_nr_free_submatrix(float **m, JIX_LONG64 nrl, JIX_LONG64, JIX_LONG64, JIX_LONG64) {
  free_rows(reinterpret_cast<void **>(m), nrl);
}

float **convert_matrix(float *a, JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch) {
  return reinterpret_cast<float **>(
      view(sizeof(float), a, nrl, nrh, ncl, nch, "Illegal subscript range in convert_matrix()"));
}
double **convert_dmatrix(double *a, JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch) {
  return reinterpret_cast<double **>(
      view(sizeof(double), a, nrl, nrh, ncl, nch, "Illegal subscript range in convert_dmatrix()"));
}
void **JIX_nr_convert_matrix(int type, void *a, JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch) {
  // The element size comes from the type code at run time, so the caller must cast the rows to the
  // matching type.
  return view(JIX_TypeSizeFunc(type), a, nrl, nrh, ncl, nch, "Illegal subscript range in JIX_nr_convert_matrix()");
}
void free_convert_matrix(float **m, JIX_LONG64 nrl, JIX_LONG64, JIX_LONG64, JIX_LONG64) {
  free_rows(reinterpret_cast<void **>(m), nrl);
}
void free_convert_dmatrix(double **m, JIX_LONG64 nrl, JIX_LONG64, JIX_LONG64, JIX_LONG64) {
  free_rows(reinterpret_cast<void **>(m), nrl);
}
void JIX_nr_free_convert_matrix(void **m, JIX_LONG64 nrl, JIX_LONG64, JIX_LONG64, JIX_LONG64) { free_rows(m, nrl); }

}  // extern "C"

namespace jix::nr {

template <> float *vec<float>(JIX_LONG64 nl, JIX_LONG64 nh) { return ::vector(nl, nh); }
template <> double *vec<double>(JIX_LONG64 nl, JIX_LONG64 nh) { return ::dvector(nl, nh); }
template <> JIX_MEMINT *vec<JIX_MEMINT>(JIX_LONG64 nl, JIX_LONG64 nh) { return ::mivector(nl, nh); }
// The body is visible only in this source, so the explicit instances below are what other sources
// link to. A further element type needs its own instance here and its own vec.
template <class T> void free_vec(T *v, JIX_LONG64 nl) { release_vector(v, nl); }
template void free_vec<float>(float *, JIX_LONG64);
template void free_vec<double>(double *, JIX_LONG64);
template void free_vec<JIX_MEMINT>(JIX_MEMINT *, JIX_LONG64);
template <> float **mat<float>(JIX_LONG64 a, JIX_LONG64 b, JIX_LONG64 c, JIX_LONG64 d) {
  return JIX_nr_fmatrix(a, b, c, d);
}
template <> double **mat<double>(JIX_LONG64 a, JIX_LONG64 b, JIX_LONG64 c, JIX_LONG64 d) {
  return JIX_nr_dmatrix(a, b, c, d);
}
template <class T> void free_mat(T **m, JIX_LONG64 nrl) { free_rows(reinterpret_cast<void **>(m), nrl); }
template void free_mat<float>(float **, JIX_LONG64);
template void free_mat<double>(double **, JIX_LONG64);

}  // namespace jix::nr
