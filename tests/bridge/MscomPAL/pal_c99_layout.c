/* A C client of the COM adapter in any C standard, and a C++ one: with C99
   the automation records' member unions have names, with C11 and later and
   in C++ they have none (C++ reads a VARIANT's DECIMAL through decVal()).
   The program prints where each union member and the field after it lie;
   every standard must print the same. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "jix_pal_mscom.h"

#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#define VARIANT_AT(member) offsetof(VARIANT, member)
#define TYPEDESC_AT(member) offsetof(TYPEDESC, member)
#else
#define VARIANT_AT(member) offsetof(VARIANT, n1.n2.member)
#define TYPEDESC_AT(member) offsetof(TYPEDESC, u.member)
#endif
#define SHOW(record, at, member) printf("%s %s %lu\n", #record, #member, (unsigned long)at(member))

int main(void) {
  VARIANT v;
  SHOW(VARIANT, VARIANT_AT, vt);
  SHOW(VARIANT, VARIANT_AT, wReserved3);
#if defined(__cplusplus)
  printf("VARIANT dblVal %lu\n", (unsigned long)offsetof(VARIANT, dblVal));
  printf("VARIANT brecVal.pRecInfo %lu\n", (unsigned long)offsetof(VARIANT, brecVal.pRecInfo));
  {
    /* The DECIMAL lies over the record's first bytes: its sign byte is the
       record's fourth. */
    DECIMAL d;
    memset(&d, 0, sizeof d);
    d.sign = 0x80;
    memset(&v, 0, sizeof v);
    v.setDecVal(d);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&v);
    printf("VARIANT decVal %lu\n", bytes[3] == 0x80 && v.decVal().sign == 0x80 ? 0ul : 99ul);
  }
  v.vt = 5;
  v.dblVal = 2.5;
  printf("value %d %g\n", v.vt, v.dblVal);
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
  printf("VARIANT dblVal %lu\n", (unsigned long)offsetof(VARIANT, dblVal));
  printf("VARIANT brecVal.pRecInfo %lu\n", (unsigned long)offsetof(VARIANT, brecVal.pRecInfo));
  printf("VARIANT decVal %lu\n", (unsigned long)offsetof(VARIANT, decVal));
  v.vt = 5;
  v.dblVal = 2.5;
  printf("value %d %g\n", v.vt, v.dblVal);
#else
  printf("VARIANT dblVal %lu\n", (unsigned long)offsetof(VARIANT, n1.n2.n3.dblVal));
  printf("VARIANT brecVal.pRecInfo %lu\n", (unsigned long)offsetof(VARIANT, n1.n2.n3.brecVal.pRecInfo));
  printf("VARIANT decVal %lu\n", (unsigned long)offsetof(VARIANT, n1.decVal));
  v.n1.n2.vt = 5;
  v.n1.n2.n3.dblVal = 2.5;
  printf("value %d %g\n", v.n1.n2.vt, v.n1.n2.n3.dblVal);
#endif
  SHOW(TYPEDESC, TYPEDESC_AT, hreftype);
  printf("TYPEDESC vt %lu\n", (unsigned long)offsetof(TYPEDESC, vt));
  printf("sizes %lu %lu %lu\n", (unsigned long)sizeof(VARIANT), (unsigned long)sizeof(TYPEDESC),
         (unsigned long)sizeof(EXCEPINFO));
  return 0;
}
