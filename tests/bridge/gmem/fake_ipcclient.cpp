// A stand-in for libjix_ipcclient.so that keeps segments in this process's
// heap and counts its calls, steered by variables:
//   FAKE_IPC_REFUSE_FREE=1  every release is refused (code 1, kind 2, EBUSY)
//   FAKE_IPC_NO_BASE=1      a mapping succeeds without an address
//   FAKE_IPC_REFUSE_GET=1   every mapping is refused (code 3, kind 2, EACCES)
// Built once more with FAKE_IPC_OMIT_SYSERROR, it lacks one entry point.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
bool set(const char *name) {
  const char *v = std::getenv(name);
  return v && *v == '1';
}
void fail(void *error, int code, int sys) {
  const int32_t words[3] = {code, 2, sys};
  std::memcpy(error, words, sizeof words);
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int fake_ipc_get_calls = 0;
__attribute__((visibility("default"))) int fake_ipc_free_calls = 0;
__attribute__((visibility("default"))) int fake_ipc_last_attempt = -1;
__attribute__((visibility("default"))) int fake_ipc_last_destroy = -1;
__attribute__((visibility("default"))) char fake_ipc_last_name[1100];

__attribute__((visibility("default"))) int JIX_IPCClientShmGetSegment(const char *name, uint64_t size, int attempt,
                                                                      void *descriptor, void *error) {
  ++fake_ipc_get_calls;
  fake_ipc_last_attempt = attempt;
  std::strncpy(fake_ipc_last_name, name ? name : "", sizeof fake_ipc_last_name - 1);
  if (set("FAKE_IPC_REFUSE_GET")) {
    fail(error, 3, EACCES);
    return 0;
  }
  void *base = set("FAKE_IPC_NO_BASE") ? nullptr : std::calloc(1, size);
  std::memcpy(descriptor, &base, sizeof base);
  return 1;
}

__attribute__((visibility("default"))) int JIX_IPCClientShmFreeSegment(void *descriptor, int destroy, void *error) {
  ++fake_ipc_free_calls;
  fake_ipc_last_destroy = destroy;
  if (set("FAKE_IPC_REFUSE_FREE")) {
    fail(error, 1, EBUSY);
    return 0;
  }
  void *base = nullptr;
  std::memcpy(&base, descriptor, sizeof base);
  std::free(base);
  return 1;
}

__attribute__((visibility("default"))) const char *JIX_IPCClientGetErrorString(int) { return ""; }
#ifndef FAKE_IPC_OMIT_SYSERROR
__attribute__((visibility("default"))) const char *JIX_IPCClientGetSyserrorString(int) { return ""; }
#endif
}
