// The native-window layer's exported call for hosts (jix_services.h).
#include "jix_export.h"
#include "windows/winsys.hpp"

extern "C" int JIX_WinIdleWait(const int *fds, int nfds, int timeout_ms) {
  if (!jix::winsys::idle_wait_active()) return -2;
  return jix::winsys::idle_wait_quiet(fds, nfds, timeout_ms);
}
