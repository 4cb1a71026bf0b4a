/* A client program in C built from the distribution folder alone: the
   header from its include/, the library from bin/bin.x86_64/. Runs a
   statement in a session of its own and reads the result back. */
#include <stdio.h>

#include "jix_bml.h"

int main(void) {
  const int32_t c = JIX_BML_CreateJIXProcess(NULL, NULL);
  if (c <= 0) {
    printf("no session: %s\n", JIX_BML_GetLastError(NULL));
    return 1;
  }
  if (JIX_BML_ExecuteString(c, "c_client = 6 * 7") != 0) {
    printf("statement failed: %s\n", JIX_BML_GetLastError(NULL));
    return 1;
  }
  JIX_VARIABLE *v = JIX_BML_GetJIXVariable(c, "c_client");
  const int ok = v && v->type == JIX_TYP_INT && v->value.i == 42;
  printf("%s\n", ok ? "c_client = 42" : "wrong value");
  JIX_BML_DestroyJIXProcess(c);
  JIX_BML_Release();
  return ok ? 0 : 1;
}
