/*
 * Strings: operations on JIX_STRING descriptors (store, duplicate, resize,
 * compare, free), the bounded copies of zero-terminated texts that the core
 * uses in place of unbounded ones, a case-insensitive substring search and
 * wildcard matching.
 *
 * Ownership: a descriptor with a nonzero stype and a nonzero slen owns its
 * text, a block of the allocator of at least slen + 1 bytes. slen 0 owns
 * nothing whatever stype says. Every allocation failure is reported as
 * "Unable to allocate memory: %s." with the purpose text of the operation.
 */
#ifndef JIX_EXPORT_STRING_H
#define JIX_EXPORT_STRING_H

JIX_BEGIN_DECLS

/* Option of JIX_StrMatchWildcard: compare characters ignoring case. */
#define JIX_STR_MATCH_FOLDCASE 16

/* ---- Descriptor operations ---------------------------------------------- */

/* d becomes an owned copy of text (null or "" give the empty string). The old
   text of d is not freed. Fails with MSG_LONGJMP. */
JIX_EXPORT void JIX_StrStore(JIX_STRING *d, const char *text);
/* As JIX_StrStore; with free_old the old owned text is freed once the new
   value has been built. purpose null means "to store string". 1 or 0. */
JIX_EXPORT int JIX_StrStoreErrstate(JIX_STRING *d, int free_old, const char *text, const char *purpose, int action,
                                    JIX_ERRSTATE *errstate);
/* d refers to text without copying it (stype 0); a negative length means the
   text's own length. With free_old an owned old text is freed first. */
JIX_EXPORT void JIX_StrStoreStatic(JIX_STRING *d, int free_old, const char *text, int length);
/* d refers to the identifier's (permanent) name. */
JIX_EXPORT void JIX_StrFromIdent(JIX_STRING *d, const JIX_IDENT *ident);

/* Gives every owning descriptor of d[0..n-1] its own copy of its text. On a
   failure the failing descriptor and all after it are emptied. */
JIX_EXPORT void JIX_StrDup(JIX_STRING *d, JIX_MEMINT n);
JIX_EXPORT int JIX_StrDupErrstate(JIX_STRING *d, JIX_MEMINT n, const char *purpose, int action,
                                  JIX_ERRSTATE *errstate);
/* Frees the texts of every owning descriptor and empties it. */
JIX_EXPORT void JIX_StrDelete(JIX_STRING *d, JIX_MEMINT n);
JIX_EXPORT int JIX_StrDeleteErrstate(JIX_STRING *d, JIX_MEMINT n, int action, JIX_ERRSTATE *errstate);
/* 1 when some descriptor has a nonzero stype. */
JIX_EXPORT int JIX_StrAnyDynamic(const JIX_STRING *d, JIX_MEMINT n);
/* d becomes an owned string of exactly length bytes that the caller writes
   (with its terminating zero); the old contents are not kept. */
JIX_EXPORT void JIX_StrEnsureLength(JIX_STRING *d, int length);
JIX_EXPORT int JIX_StrEnsureLengthErrstate(JIX_STRING *d, int length, const char *purpose, int action,
                                           JIX_ERRSTATE *errstate);

/* -1, 0 or 1 by unsigned bytes; the empty string is a text of no characters. */
JIX_EXPORT int JIX_StrCmp(const JIX_STRING *a, const JIX_STRING *b);
/* Negative, 0 or positive, ignoring case. */
JIX_EXPORT int JIX_StrCmpFoldCase(const JIX_STRING *a, const JIX_STRING *b);
/* Sorts n descriptors into JIX_StrCmp order (not stable). */
JIX_EXPORT void JIX_StrArraySort(JIX_STRING *d, JIX_MEMINT n);
/* A new STRING temporary holding a copy of text. */
JIX_EXPORT JIX_VPTR JIX_StrToSTRING(const char *text);
/* A per-element worker: changes the text of an owned, non-empty string in
   place and returns its new length (0 empties the string). */
typedef int (*JIX_STR_WORKER)(JIX_STRING *s, int a, int b);
/* Applies worker(s, a, b) to every element of value's strings (converted to
   STRING first) in a temporary, never in a named variable; the temporary is
   the result. */
JIX_EXPORT JIX_VPTR JIX_StrApplyPerElement(JIX_VPTR value, JIX_STR_WORKER worker, int a, int b);

/* ---- Zero-terminated texts ---------------------------------------------- */

/* Copy src with its terminator into dst changing the case; dst may be src. */
JIX_EXPORT void JIX_StrUpCase(char *dst, const char *src);
JIX_EXPORT void JIX_StrDownCase(char *dst, const char *src);
/* A copy of src in permanent memory, or null. */
JIX_EXPORT char *JIX_StrDupPerm(const char *src, const char *purpose, int action);

/* Copies at most size - 1 bytes and a terminator; returns strlen(src). */
JIX_EXPORT size_t JIX_StrBase_strlcpy(char *dst, const char *src, size_t size);
/* Appends within size bytes; returns the length dst would have had unbounded. */
JIX_EXPORT size_t JIX_StrBase_strlcat(char *dst, const char *src, size_t size);
/* Copies at most size - 1 bytes and a terminator; 0 when all of src fit, 1
   when it was cut or size is 0. */
JIX_EXPORT int JIX_StrBase_strbcopy(char *dst, const char *src, size_t size);
/* The same for 16-bit characters; sizes and results count characters. */
JIX_EXPORT size_t JIX_StrBase_wstrlcat(uint16_t *dst, const uint16_t *src, size_t size);
JIX_EXPORT int JIX_StrBase_wstrbcopy(uint16_t *dst, const uint16_t *src, size_t size);

/* First position of needle in haystack ignoring case, or null (an empty
   needle is never found). */
JIX_EXPORT char *JIX_StrFindNoCase(const char *haystack, const char *needle);
/* 1 when the whole text matches the whole pattern: '*' any run, '?' any one
   character, [set] with '!' or '^' negation and a-z ranges, '\' escapes. */
JIX_EXPORT int JIX_StrMatchWildcard(const char *pattern, const char *text, int options);

/* Allocation hooks of the regular-expression engine: failures give null
   without a message. */
JIX_EXPORT void *JIX_RegexMalloc(uint32_t size);
JIX_EXPORT void *JIX_RegexRealloc(void *block, uint32_t size);
JIX_EXPORT void JIX_RegexFree(void *block);

/* STREGEX with an argument vector of the caller's own. */
JIX_EXPORT JIX_VPTR JIX_stregex(int argc, JIX_VPTR argv[], char *argk);

JIX_END_DECLS

#endif /* JIX_EXPORT_STRING_H */
