/* Loaded before the C library (LD_PRELOAD) into a jix run: once a read of the
 * file CUT_FILE has gone past CUT_AT bytes, the file is cut to CUT_AT bytes,
 * as another program would cut a file that is being read. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

__attribute__((visibility("default"))) ssize_t read(int fd, void *buf, size_t n) {
  static ssize_t (*real)(int, void *, size_t);
  static int done;
  if (!real) real = (ssize_t(*)(int, void *, size_t))dlsym(RTLD_NEXT, "read");
  ssize_t got = real(fd, buf, n);
  const char *file = getenv("CUT_FILE"), *at = getenv("CUT_AT");
  if (done || got <= 0 || !file || !at) return got;
  struct stat mine, theirs;
  if (fstat(fd, &mine) != 0 || stat(file, &theirs) != 0 || mine.st_ino != theirs.st_ino ||
      mine.st_dev != theirs.st_dev)
    return got;
  const off_t cut = (off_t)atoll(at);
  if (lseek(fd, 0, SEEK_CUR) > cut) {
    done = 1;
    if (truncate(file, cut) != 0) abort();
  }
  return got;
}
