/*
 * jixnum_abi.h - the calling convention between the numerical module
 * (jix_imsl) and the numerical libraries libjixnum_math.so and
 * libjixnum_stat.so.
 *
 * Every export of both libraries has one signature:
 *
 *     jixnum_value NAME(const jixnum_list *list);
 *
 * The list holds the export's fixed (positional) words first, in the order
 * the export's contract gives, then its option list as groups of an integer
 * option code followed by its value word(s), ended by an integer word 0.
 * The ending 0 is always present and always the last word (n counts it).
 * A list is never cut to a fixed word count.
 *
 * Word kinds:
 *   JIXNUM_INT  64-bit signed integer
 *   JIXNUM_PTR  data address plus the type code of the data and the number
 *               of elements of that type available from the address onward
 *               (type JIXNUM_T_UNDEF and count -1 when unknown). A library
 *               checks every array it reads or writes against these before
 *               touching it.
 *   JIXNUM_DBL  double (also every real value that follows an option code)
 *   JIXNUM_FLT  float: a fixed single-precision parameter
 *   JIXNUM_FUN  function address (a callback of the module; the contract of
 *               the export gives its real type, e.g. jixnum_error_cb)
 *   JIXNUM_TXT  zero-terminated text
 *
 * The returned value uses the same layout; JIXNUM_NONE when the export gives
 * nothing back.
 *
 * Errors leave a library only through the callback installed by the last
 * option of imsl_20306 (math, code 10195) or imsls_20228 (statistics, code
 * 11420); n1rty(1) answers the most serious type reported since the
 * register was cleared.
 *
 * What the module passes (fixed words, then options; R = JIXNUM_FLT in a
 * single-precision export and JIXNUM_DBL in a double one; the value
 * returned is R as well unless said otherwise):
 *   imsl_20306   no fixed words; options 10188 INT INT, 10188 INT INT,
 *                10190 INT INT, 10190 INT INT, 10195 FUN(jixnum_error_cb)
 *   imsls_20228  the same with 14520, 14520, 14530, 14530, 11420
 *   imsl_n1rty, imsls_n1rty        INT 1 -> INT type (1..7, else none)
 *   imsl_e1psh/e1pop, imsls_e1psh/e1pop   TXT " " -> NONE
 *   imsl_free_allocated_memory, imsl_free_symbolic_factor   PTR -> NONE
 *   special functions of one to three inputs   R [R [R]]
 *   imsls_20338/20339, imsls_20340/20341   R t-or-p, INT df, R delta
 *   imsls_20189/20190   INT k, R theta
 *   imsls_20187/20188   INT k, INT n, INT m, INT l
 *   imsls_20171/20172   INT k, INT n, R p
 *   imsl_20441/20442    R x, R y, R z, R rho
 *   imsl_20219..20226 (complex Bessel; nfixed 3): PTR order (FLOAT for the
 *                complex export, DOUBLE for the double-complex one),
 *                PTR z (COMPLEX or DCOMPLEX), INT m, then option
 *                10260 PTR result block (same type as z, m elements), 0
 *                -> NONE
 *
 * Per-call abort flag: a list whose export calls back into the module
 * carries a pointer to a flag owned by the caller. A callback that fails
 * sets it (jixnum_abort_request) and returns a harmless value; the library
 * tests it (jixnum_abort_pending) after every evaluation of a callback and,
 * when set, returns at once without reporting anything. Lists of exports
 * that never call back carry a null flag.
 *
 * These two files (this header and jixnum_exports.def) are all that the
 * module and the libraries share.
 */
#ifndef JIXNUM_ABI_H
#define JIXNUM_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define JIXNUM_API __attribute__((visibility("default")))
#else
#define JIXNUM_API
#endif

/* Word kinds. */
enum {
  JIXNUM_NONE = 0,
  JIXNUM_INT = 1,
  JIXNUM_PTR = 2,
  JIXNUM_DBL = 3,
  JIXNUM_FLT = 4,
  JIXNUM_FUN = 5,
  JIXNUM_TXT = 6
};

/* Type codes of pointer words (the same numbers as the interpreter's). */
enum {
  JIXNUM_T_UNDEF = 0,
  JIXNUM_T_BYTE = 1,
  JIXNUM_T_INT = 2,  /* 16-bit */
  JIXNUM_T_LONG = 3, /* 32-bit */
  JIXNUM_T_FLOAT = 4,
  JIXNUM_T_DOUBLE = 5,
  JIXNUM_T_COMPLEX = 6, /* two floats */
  JIXNUM_T_STRING = 7,
  JIXNUM_T_STRUCT = 8,
  JIXNUM_T_DCOMPLEX = 9,
  JIXNUM_T_UINT = 12,
  JIXNUM_T_ULONG = 13,
  JIXNUM_T_LONG64 = 14,
  JIXNUM_T_ULONG64 = 15
};

/* Library error types reported through the callback. */
enum {
  JIXNUM_ERR_NOTE = 1,
  JIXNUM_ERR_ALERT = 2,
  JIXNUM_ERR_WARNING = 3,
  JIXNUM_ERR_FATAL = 4,
  JIXNUM_ERR_TERMINAL = 5,
  JIXNUM_ERR_WARNING_IMMEDIATE = 6,
  JIXNUM_ERR_FATAL_IMMEDIATE = 7
};

typedef void (*jixnum_fn)(void);

typedef struct jixnum_word {
  int32_t kind;  /* JIXNUM_INT ... */
  int32_t type;  /* JIXNUM_PTR: JIXNUM_T_* of the data */
  int64_t count; /* JIXNUM_PTR: elements available from the address on */
  union {
    int64_t i;
    void *p;
    double d;
    float f;
    jixnum_fn fn;
    const char *s;
  } v;
} jixnum_word;

typedef jixnum_word jixnum_value;

typedef struct jixnum_list {
  const jixnum_word *w;         /* n words */
  int64_t n;                    /* all words, the ending 0 included */
  int64_t nfixed;               /* fixed words; the option list starts at w[nfixed] */
  volatile int32_t *abort_flag; /* per-call abort flag, or null */
} jixnum_list;

typedef jixnum_value (*jixnum_export)(const jixnum_list *list);

/* The error callback (math option 10195, statistics option 11420): error
 * type 1..7, the library's error code, the library routine's name and the
 * message text. */
typedef void (*jixnum_error_cb)(int64_t type, int64_t code, const char *routine, const char *text);

static inline void jixnum_abort_request(const jixnum_list *list) {
  if (list && list->abort_flag) *list->abort_flag = 1;
}

static inline int jixnum_abort_pending(const jixnum_list *list) {
  return list && list->abort_flag && *list->abort_flag != 0;
}

/* Word builders. */
static inline jixnum_word jixnum_int(int64_t i) {
  jixnum_word w;
  w.kind = JIXNUM_INT;
  w.type = 0;
  w.count = 0;
  w.v.p = 0;
  w.v.i = i;
  return w;
}
static inline jixnum_word jixnum_ptr(void *p, int32_t type, int64_t count) {
  jixnum_word w;
  w.kind = JIXNUM_PTR;
  w.type = type;
  w.count = count;
  w.v.i = 0;
  w.v.p = p;
  return w;
}
static inline jixnum_word jixnum_dbl(double d) {
  jixnum_word w;
  w.kind = JIXNUM_DBL;
  w.type = 0;
  w.count = 0;
  w.v.i = 0;
  w.v.d = d;
  return w;
}
static inline jixnum_word jixnum_flt(float f) {
  jixnum_word w;
  w.kind = JIXNUM_FLT;
  w.type = 0;
  w.count = 0;
  w.v.i = 0;
  w.v.f = f;
  return w;
}
static inline jixnum_word jixnum_fun(jixnum_fn fn) {
  jixnum_word w;
  w.kind = JIXNUM_FUN;
  w.type = 0;
  w.count = 0;
  w.v.i = 0;
  w.v.fn = fn;
  return w;
}
static inline jixnum_word jixnum_txt(const char *s) {
  jixnum_word w;
  w.kind = JIXNUM_TXT;
  w.type = 0;
  w.count = 0;
  w.v.i = 0;
  w.v.s = s;
  return w;
}
static inline jixnum_value jixnum_none(void) {
  jixnum_word w;
  w.kind = JIXNUM_NONE;
  w.type = 0;
  w.count = 0;
  w.v.i = 0;
  return w;
}

/* Declarations of every export (the X-macro list). */
#define JIXNUM_X(lib, name, families) JIXNUM_API jixnum_value name(const jixnum_list *list);
#include "jixnum_exports.def"
#undef JIXNUM_X

#ifdef __cplusplus
}
#endif

#endif /* JIXNUM_ABI_H */
