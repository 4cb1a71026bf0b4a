// Values for the operator and array-helper tests: arrays made through the
// operators' own temporary maker, and their elements and dimensions read back.
#pragma once

#include <cstring>
#include <vector>

#include "jix_export.h"
#include "viz/unary.hpp"

namespace jixtest {

// An array of the given dimensions holding values in storage order.
template <class T> JIX_VPTR array(int type, std::vector<JIX_MEMINT> dim, std::vector<T> values) {
  JIX_VPTR v;
  std::memcpy(jix::oper_temp(type, int(dim.size()), dim.data(), &v), values.data(), values.size() * sizeof(T));
  return v;
}
template <class T> std::vector<T> elements(JIX_VPTR v) {
  const T *d = static_cast<const T *>(jix::oper_data(v));
  return std::vector<T>(d, d + jix::oper_count(v));
}
inline std::vector<JIX_MEMINT> dims(JIX_VPTR v) {
  return std::vector<JIX_MEMINT>(v->value.arr->dim, v->value.arr->dim + v->value.arr->n_dim);
}

}  // namespace jixtest
