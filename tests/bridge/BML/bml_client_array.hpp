// A client's one-dimensional array value over the client's own data, as a
// client hands it to the bridge.
#ifndef JIX_TESTS_BML_CLIENT_ARRAY_HPP
#define JIX_TESTS_BML_CLIENT_ARRAY_HPP

#include "jix_bml.h"

struct ClientArray {
  ClientArray(int type, JIX_MEMINT n, JIX_MEMINT elt_len, void *data) {
    arr.elt_len = elt_len;
    arr.arr_len = n * elt_len;
    arr.n_elts = n;
    arr.n_dim = 1;
    arr.dim[0] = n;
    for (int k = 1; k < JIX_MAX_ARRAY_DIM; ++k) arr.dim[k] = 1;
    arr.data = static_cast<UCHAR *>(data);
    v.type = static_cast<UCHAR>(type);
    v.flags = JIX_VAR_ARRAY;
    v.value.arr = &arr;
  }
  ClientArray(const ClientArray &) = delete;
  ClientArray &operator=(const ClientArray &) = delete;
  JIX_ARRAY arr{};
  JIX_VARIABLE v{};
};

#endif
