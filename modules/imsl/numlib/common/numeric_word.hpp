// Scalars behind address words of any numeric type: integer-valued options
// given as the caller's variable (a count, a base, a skip) and count
// outputs that the caller made as an integer or real variable.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "numlib_common.hpp"

namespace jixnum {

// Whether a pointer word's data type is one of the numeric types.
inline bool numeric_type(int32_t t) {
  switch (t) {
    case JIXNUM_T_BYTE:
    case JIXNUM_T_INT:
    case JIXNUM_T_LONG:
    case JIXNUM_T_FLOAT:
    case JIXNUM_T_DOUBLE:
    case JIXNUM_T_UINT:
    case JIXNUM_T_ULONG:
    case JIXNUM_T_LONG64:
    case JIXNUM_T_ULONG64: return true;
    default: return false;
  }
}

// The first element behind an address word of a numeric type, as a double.
inline double word_scalar(const jixnum_word &w) {
  const void *p = w.v.p;
  switch (w.type) {
    case JIXNUM_T_BYTE: return *static_cast<const uint8_t *>(p);
    case JIXNUM_T_INT: return *static_cast<const int16_t *>(p);
    case JIXNUM_T_UINT: return *static_cast<const uint16_t *>(p);
    case JIXNUM_T_LONG: return *static_cast<const int32_t *>(p);
    case JIXNUM_T_ULONG: return *static_cast<const uint32_t *>(p);
    case JIXNUM_T_LONG64: return static_cast<double>(*static_cast<const int64_t *>(p));
    case JIXNUM_T_ULONG64: return static_cast<double>(*static_cast<const uint64_t *>(p));
    case JIXNUM_T_FLOAT: return *static_cast<const float *>(p);
    case JIXNUM_T_DOUBLE: return *static_cast<const double *>(p);
    default: return 0;
  }
}

// Stores v into element i behind an address word of a numeric type
// (integers rounded to nearest).
inline void word_store(const jixnum_word &w, int64_t i, double v) {
  void *p = w.v.p;
  const double r = std::nearbyint(v);
  switch (w.type) {
    case JIXNUM_T_BYTE: static_cast<uint8_t *>(p)[i] = static_cast<uint8_t>(r); break;
    case JIXNUM_T_INT: static_cast<int16_t *>(p)[i] = static_cast<int16_t>(r); break;
    case JIXNUM_T_UINT: static_cast<uint16_t *>(p)[i] = static_cast<uint16_t>(r); break;
    case JIXNUM_T_LONG: static_cast<int32_t *>(p)[i] = static_cast<int32_t>(r); break;
    case JIXNUM_T_ULONG: static_cast<uint32_t *>(p)[i] = static_cast<uint32_t>(r); break;
    case JIXNUM_T_LONG64: static_cast<int64_t *>(p)[i] = static_cast<int64_t>(r); break;
    case JIXNUM_T_ULONG64: static_cast<uint64_t *>(p)[i] = static_cast<uint64_t>(r); break;
    case JIXNUM_T_FLOAT: static_cast<float *>(p)[i] = static_cast<float>(v); break;
    case JIXNUM_T_DOUBLE: static_cast<double *>(p)[i] = v; break;
    default: break;
  }
}

// The option word at the cursor as a numeric address with at least need
// elements (the cursor moved past it); null, with the fault reported, when
// it is not one.
inline const jixnum_word *numeric_option(Args &a, int64_t need, const char *what) {
  const jixnum_word *w = a.word(a.cursor());
  a.skip(1);
  if (!w) return nullptr;
  if (w->kind != JIXNUM_PTR || !w->v.p) {
    a.fail(kNullPointer, "The value of %s must be a non-null address.", what);
    return nullptr;
  }
  if (!numeric_type(w->type) || w->count < need) {
    a.fail(kLengthOfVectors, "The address of %s must hold %lld numbers.", what, static_cast<long long>(need));
    return nullptr;
  }
  return w;
}

}  // namespace jixnum
