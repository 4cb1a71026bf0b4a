// The tessellator's calls in the core library: each loads GLU's tessellator
// (libjix_tess.so) at the first call and forwards to it. Without the library
// a tessellator cannot be made (JIX_MesaTessInit answers null, which its
// callers report as JIX_M_GR2_TESS_NOGLU) and the other calls do nothing.
#include "ograph/render/tess/tess_library.hpp"

#include "host/backend_library.hpp"

namespace jix {
namespace {

const TessLibrary *library() {
  static const TessLibrary *const table = backend_table<TessLibrary>(kTessLibraryFile, kTessLibraryEntry);
  return table;
}

}  // namespace
}  // namespace jix

#define JIX_TESS_FORWARD_(result, name, params, args) JIX_BACKEND_FORWARD(jix::library, result, name, params, args)
JIX_TESS_LIBRARY_CALLS(JIX_TESS_FORWARD_)
#undef JIX_TESS_FORWARD_
