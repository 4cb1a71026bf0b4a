/* A client program in C built from the distribution folder alone: the
   header from its include/, the library from bin/bin.x86_64/. Runs a
   statement in a session of its own, saves the variable it made to a file
   and restores it from there (the core's XDR routines in the client's
   process), and reads the result back. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "jix_bml.h"

int main(void) {
  const int32_t c = JIX_BML_CreateJIXProcess(NULL, NULL);
  if (c <= 0) {
    printf("no session: %s\n", JIX_BML_GetLastError(NULL));
    return 1;
  }
  char file[] = "/tmp/jix_c_client_XXXXXX";
  const int fd = mkstemp(file);
  if (fd < 0) {
    printf("no file for SAVE\n");
    return 1;
  }
  close(fd);
  char save[128], restore[128];
  snprintf(save, sizeof save, "save, c_client, filename='%s' & c_client = 0", file);
  snprintf(restore, sizeof restore, "restore, '%s'", file);
  const char *statements[] = {"c_client = 6 * 7", save, restore};
  for (int i = 0; i < 3; ++i) {
    if (JIX_BML_ExecuteString(c, statements[i]) != 0) {
      printf("%s failed: %s\n", statements[i], JIX_BML_GetLastError(NULL));
      unlink(file);
      return 1;
    }
  }
  unlink(file);
  JIX_VARIABLE *v = JIX_BML_GetJIXVariable(c, "c_client");
  const int ok = v && v->type == JIX_TYP_INT && v->value.i == 42;
  printf("%s\n", ok ? "c_client = 42" : "wrong value");
  JIX_BML_DestroyJIXProcess(c);
  JIX_BML_Release();
  return ok ? 0 : 1;
}
