/* A C client of the COM adapter that sees only the distribution folder's
   include/ and the adapter's library file. */
#include <stdio.h>

#include "jix_pal_mscom.h"

int main(void) {
  /* No bridge layer is reached: the adapter refuses a cookie it never
     handed out. */
  const HRESULT hr = JIX_MSCOMPAL_ReleaseWrapper(-5);
  printf("mscompal_c_client built, release gives %s\n", hr == S_OK ? "S_OK" : "a failure");
  return 0;
}
