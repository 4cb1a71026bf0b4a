/*
 * Identifiers and string constants: names interned once into permanent
 * JIX_IDENT records (compared by address from then on), the predefined
 * identifiers, and the compiler's table of string constants.
 */
#ifndef JIX_EXPORT_IDENT_H
#define JIX_EXPORT_IDENT_H

JIX_BEGIN_DECLS

/* Flags of JIX_IdentHash. */
#define JIX_IDENT_F_UPCASE 0x1 /* fold the name to upper case first */
#define JIX_IDENT_F_LOOKUP 0x2 /* only look up; null when absent */
#define JIX_IDENT_F_NOCOPY 0x4 /* keep the caller's permanent text, zero-terminated at length */

/* A length of 0 means that name is zero-terminated. Returns null when a
   look-up finds nothing or an allocation fails (reported with action and
   errstate). */
JIX_EXPORT JIX_IDENT *JIX_IdentHash(const char *name, int32_t length, int flags, int action, JIX_ERRSTATE *errstate);

/* The predefined identifiers, by position; filled when the table is made. */
#define JIX_IDENT_PREDEF_COUNT 70
JIX_EXPORT extern JIX_IDENT *JIX_IdentPredef[JIX_IDENT_PREDEF_COUNT];

/* Flags of JIX_StrConstIntern. */
#define JIX_STRCONST_F_LOOKUP 0x1  /* only look up; null when absent */
#define JIX_STRCONST_F_NOCOPY 0x2  /* keep the caller's permanent text */
#define JIX_STRCONST_F_COMPILE 0x4 /* report a failed allocation as a compile error */

/* The same text always gives the same descriptor; length 0 gives the one
   static empty string. The descriptor must not be changed or freed. */
JIX_EXPORT JIX_STRING *JIX_StrConstIntern(const char *text, int32_t length, int flags, int action,
                                          JIX_ERRSTATE *errstate);

/* HELP listings of the two tables (HELP, /U_IDENT and HELP, /U_STRCONST):
   their chains and every entry by bucket. */
JIX_EXPORT void JIX_IdentHashHelp(void);
JIX_EXPORT void JIX_StrConstHelp(void);

JIX_END_DECLS

#endif /* JIX_EXPORT_IDENT_H */
