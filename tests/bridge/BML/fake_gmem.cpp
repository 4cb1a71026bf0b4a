// A stand-in for libjix_gmem.so: the nine routines that the bridge binds,
// recording their calls. FAKE_GMEM_INIT_FAIL=1 makes the initialisation
// fail; built once more with FAKE_GMEM_OMIT_TEMPVAR, it lacks one routine.
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {

struct FakeInit {
  uint32_t options;
  const char *directory;
};

__attribute__((visibility("default"))) char fake_gmem_last_directory[1024];
__attribute__((visibility("default"))) uint32_t fake_gmem_last_options = 0xFFFFFFFFu;
__attribute__((visibility("default"))) int fake_gmem_init_calls = 0;

static char g_error[2048];

__attribute__((visibility("default"))) int JIX_GMEM_Initialize(FakeInit *init) {
  ++fake_gmem_init_calls;
  fake_gmem_last_options = init ? init->options : 0xFFFFFFFFu;
  std::strncpy(fake_gmem_last_directory, init && init->directory ? init->directory : "",
               sizeof fake_gmem_last_directory - 1);
  const char *fail = std::getenv("FAKE_GMEM_INIT_FAIL");
  if (fail && *fail == '1') {
    std::strcpy(g_error, "Cannot load jix_ipcclient.");
    return 7;
  }
  g_error[0] = 0;
  return 0;
}
__attribute__((visibility("default"))) void JIX_GMEM_Release() {}
__attribute__((visibility("default"))) int JIX_GMEM_MapSegment(const char *, int64_t, int32_t, int32_t) { return 0; }
__attribute__((visibility("default"))) int JIX_GMEM_UnmapSegment(const char *, int) { return 0; }
__attribute__((visibility("default"))) int JIX_GMEM_WriteVar(const char *, void *, int, int, void *) { return 0; }
__attribute__((visibility("default"))) void *JIX_GMEM_ReadVar(const char *, int, void *) { return nullptr; }
#ifndef FAKE_GMEM_OMIT_TEMPVAR
__attribute__((visibility("default"))) void *JIX_GMEM_GetTempVar(const char *, void *) { return nullptr; }
#endif
__attribute__((visibility("default"))) void JIX_GMEM_CleanupTempVars(const char *) {}
__attribute__((visibility("default"))) const char *JIX_GMEM_GetLastError() { return g_error; }
}
