// Temporary arrays of the native interface, with their fill codes.
#include <cstdlib>
#include <cstring>

#include "runtime/copy.hpp"
#include "runtime/types.hpp"
#include "viz/convert.hpp"

using namespace jix;

extern "C" {

// Checks the type code, then gives a pooled temporary its array memory and type, and lets the fill
// code decide the contents. The test code branches off before an array exists and answers with an
// INT temporary instead. The vector form takes the same path with a single dimension.
JIX_EXPORT char *JIX_MakeTempArray(int type, int n_dim, JIX_MEMINT *dim, int fill, JIX_VPTR *out) {
  if (!type_code_valid(type) || type == JIX_TYP_UNDEF || type == JIX_TYP_STRUCT)
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Bad type code in JIX_MakeTempArray()");
  if (fill == kArrFillTest) {
    JIX_MEMINT n = 0, bytes = 0;
    JIX_ArrayCheckDims(n_dim, dim, type_size(type), &n, &bytes);
    void *probe = std::malloc(static_cast<size_t>(bytes));
    std::free(probe);
    *out = JIX_GettmpInt(probe ? 1 : 0);
    return reinterpret_cast<char *>(&(*out)->value);
  }
  JIX_VPTR t = JIX_Gettmp();
  JIX_ARRAY *a;
  try {
    a = JIX_MakeArray(n_dim, dim, t, type_size(type));
  } catch (...) {
    // No array memory hangs on t yet, so only the variable itself goes back to the pool.
    JIX_Freetmp(t);
    throw;
  }
  t->type = static_cast<UCHAR>(type);
  *out = t;
  if (fill == kArrFillNone) return reinterpret_cast<char *>(a->data);
  if (fill == kArrFillIndex) {
    bool done = with_type_code(type, [&](auto c) {
      using T = element_t<decltype(c)::value>;
      if constexpr (is_numeric_code_v<decltype(c)::value>) {
        T *d = reinterpret_cast<T *>(a->data);
        for (JIX_MEMINT k = 0; k < a->n_elts; ++k) d[k] = convert_value<T>(k);
        return true;
      } else {
        return false;
      }
    });
    if (!done) {
      // Here t already owns its array, hence JIX_Deltmp where the failed allocation above used
      // JIX_Freetmp.
      JIX_Deltmp(t);
      JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Index fill of a non-numeric type in JIX_MakeTempArray()");
    }
    return reinterpret_cast<char *>(a->data);
  }
  std::memset(a->data, 0, static_cast<size_t>(a->arr_len));
  return reinterpret_cast<char *>(a->data);
}

JIX_EXPORT char *JIX_MakeTempVector(int type, JIX_MEMINT n, int fill, JIX_VPTR *out) {
  // n is a by-value parameter, so its address can serve as the one-entry dimension list.
  return JIX_MakeTempArray(type, 1, &n, fill, out);
}

}  // extern "C"
