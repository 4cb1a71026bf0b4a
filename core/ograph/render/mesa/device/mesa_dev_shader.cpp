// Shaders of the software renderer: it has no programmable shading, so a
// shader is never active and graphics draw with the fixed-function path.
// The record exists only so that the destination's cache has an entry.
#include <cstdint>

#include "jix_export.h"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"

namespace {

struct ShaderCache {
  int32_t unused;  // always 0
};

}  // namespace

void *JIX_MesaCreateShader(JIX_DS_CONTEXT *, const char *, const char *, int, int, int, JIX_STRING *, int action,
                           JIX_ERRSTATE *errstate) {
  auto *rec =
      static_cast<ShaderCache *>(JIX_MemAllocErrstate(sizeof(ShaderCache), "shader cache", action, errstate));
  if (rec) rec->unused = 0;
  return rec;
}

int JIX_MesaDestroyShader(JIX_DS_CONTEXT *, void *shader, int action, JIX_ERRSTATE *errstate) {
  if (!shader) return 1;
  return JIX_MemFreeErrstate(shader, "shader cache", action, errstate);
}

int JIX_MesaActivateShader(JIX_DS_CONTEXT *, void *, JIX_HVID, int, int, int, JIX_ERRSTATE *) { return 0; }

void JIX_MesaDeactivateShader(JIX_DS_CONTEXT *, void *) {}
