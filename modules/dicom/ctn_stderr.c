/* The CTN library ships only as a non-position-independent static archive;
   its one reference to a symbol of another shared object is glibc's stderr,
   which a module cannot reach from such code. The module therefore holds its
   own hidden stderr, bound at load to the process's stream. */
#define _GNU_SOURCE
#include <dlfcn.h>

__attribute__((visibility("hidden"))) void *stderr;

__attribute__((constructor)) static void jix_dicom_bind_stderr(void) {
  void **real = (void **)dlsym(RTLD_DEFAULT, "stderr");
  stderr = real ? *real : 0;
}
