// The shared-memory library's reading of a segment that another process
// wrote: the input is the segment (its 176-byte header and data area, at
// least 192 bytes in all), in a heap block of exactly its size, read back
// in place and as a copy. Nothing may be read outside the block, and what
// a read hands out must lie inside it or in the view's own buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gmem_view.hpp"

namespace {

// Touches every byte a read handed out, so that the sanitizer sees a
// string or array that points anywhere it should not.
void walk(const JIX_VARIABLE *v) {
  if (!v) return;
  volatile unsigned char sink = 0;
  if ((v->flags & JIX_VAR_ARRAY) && v->value.arr) {
    const JIX_ARRAY &a = *v->value.arr;
    for (JIX_MEMINT i = 0; i < a.arr_len; i++) sink = sink + a.data[i];
    if (v->type == JIX_TYP_STRING) {
      const auto *s = reinterpret_cast<const JIX_STRING *>(a.data);
      for (JIX_MEMINT i = 0; i < a.n_elts; i++)
        for (int32_t k = 0; s[i].s && k <= s[i].slen; k++) sink = sink + static_cast<unsigned char>(s[i].s[k]);
    }
  } else if (v->type == JIX_TYP_STRING && v->value.str.s) {
    for (int32_t k = 0; k <= v->value.str.slen; k++) sink = sink + static_cast<unsigned char>(v->value.str.s[k]);
  }
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < JIX_GMEM_SEGMENT_OVERHEAD || size > (1u << 20)) return 0;
  std::vector<unsigned char> segment(data, data + size);
  gmem::CGlobalMemoryVariable view;
  if (!view.Bind(segment.data(), segment.size())) return 0;
  for (bool in_place : {true, false}) {
    JIX_GMEM_STATUS status{};
    walk(view.Read(in_place, &status));
  }
  return 0;
}
