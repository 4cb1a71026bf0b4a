// Answers of an out-of-process server as the client library reads them: the
// first byte picks the stack answer (response 10) or a variable list
// (responses 11, 12); the rest is written into a pipe and read answer after
// answer into one set of caches until a read fails, so that later answers
// are merged into what earlier ones left. No read may go past a record,
// loop for ever or leave memory behind when the caches are freed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "viz_core.hpp"
#include "viz_varinfo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The whole answer fits in the pipe, so one thread writes and reads.
  if (size < 1 || size > 60000) return 0;
  int fds[2];
  if (pipe(fds) != 0) return 0;
  const ssize_t n = write(fds[1], data + 1, size - 1);
  close(fds[1]);
  if (n != static_cast<ssize_t>(size - 1)) {
    close(fds[0]);
    return 0;
  }
  JIX_VIZ_CACHES caches;
  viz_caches_init(&caches);
  const int kind = data[0] % 3;
  for (int answers = 0; answers < 64; ++answers) {
    JIX_VIZ_ERROR err{};
    int ok;
    if (kind == 0) {
      JIX_VIZ_STACK_INFO info{};
      ok = viz_read_stack_info(fds[0], &caches, &info, &err);
    } else {
      JIX_VIZ_VARINFO_LIST list{};
      ok = viz_read_varinfo_global(fds[0], &caches, kind == 1 ? 11 : 12, &list, &err);
    }
    if (!ok) break;
  }
  viz_caches_free(&caches);
  close(fds[0]);
  return 0;
}
