// The entry of GLU's tessellator's library (libjix_tess.so): the table of its
// calls. The tessellator calls nothing of the core but its exported
// interface, which the library takes from libjix.so.
#include "ograph/render/tess/tess_library.hpp"

namespace {

const jix::TessLibrary kLibrary = {
#define JIX_TESS_LIBRARY_ENTRY_(result, name, params, args) &::name,
    JIX_TESS_LIBRARY_CALLS(JIX_TESS_LIBRARY_ENTRY_)
#undef JIX_TESS_LIBRARY_ENTRY_
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const jix::TessLibrary *jix_tess_library() { return &kLibrary; }
