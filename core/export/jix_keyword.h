/*
 * Keyword processing of built-in routine calls.
 *
 * A routine that accepts keywords is called with (argc, argv, argk). argk, the
 * keyword block, describes argv entry by entry: a single zero byte marks a
 * positional argument, any other entry is the keyword's name as the caller
 * wrote it, zero-terminated, and argv holds that keyword's value at the same
 * position. The interpreter puts the positional arguments first; native
 * callers may mix them. A null block means that every argument is positional.
 *
 * The routine describes its keywords in a table of JIX_KW_ITEM records and a
 * result record of its own, whose first field is JIX_KW_RESULT_FIRST_FIELD:
 *
 *   typedef struct {
 *     JIX_KW_RESULT_FIRST_FIELD;
 *     int packed;
 *   } KW_RESULT;
 *   static JIX_KW_ITEM kw_pars[] = {
 *     {"PACKED", JIX_TYP_LONG, 1, JIX_KW_ZERO, 0, JIX_KW_OFFSET(KW_RESULT, packed)},
 *     {NULL}};
 *
 *   KW_RESULT kw;
 *   argc = JIX_KWProcessByOffset(argc, argv, argk, kw_pars, NULL, 1, &kw);
 *   ... work ...
 *   if (kw._jix_kw_free) JIX_KWFree();
 */
#ifndef JIX_EXPORT_KEYWORD_H
#define JIX_EXPORT_KEYWORD_H

JIX_BEGIN_DECLS

/* Kind of an entry: the bits 0x3000 of its flags. A plain entry (kind 0)
   receives the keyword's value converted to the entry's type. */
#define JIX_KW_ARRAY \
  0x1000 /* the value is a JIX_KW_ARR_DESC: the elements are
                               converted into the record, their count checked */
#define JIX_KW_OUT \
  0x2000                  /* the caller's variable itself (JIX_VPTR), to receive
                               a result */
#define JIX_KW_VIN 0x3000 /* the caller's variable itself (JIX_VPTR), unconverted */
#define JIX_KW_KIND_MASK 0x3000
/* The value (the pointer of an OUT or VIN entry, every element and the count
   of an ARRAY entry) is zeroed before the call's keywords are read. */
#define JIX_KW_ZERO 0x4000
/* A plain entry of an integer type: when the keyword is given with a true
   (nonzero) value, the low 12 bits of the flags are ORed into the value, so
   that several keywords can build one word. */
#define JIX_KW_VALUE 0x8000
#define JIX_KW_VALUE_MASK 0x0FFF

/* One keyword of a routine's table. Names are upper case; the call may give
   any unique abbreviation in any case, and a name written out in full wins
   over the longer names it abbreviates. A null keyword ends the table. A
   first entry whose keyword is "" marks a table sorted by name (strcmp order),
   which is searched by bisection; it is otherwise ignored.
   specified and value are byte offsets into the result record made with
   JIX_KW_OFFSET (0: no "specified" word). For an ARRAY entry value is the
   address of its JIX_KW_ARR_DESC instead. */
typedef struct {
  const char *keyword;
  int type;        /* JIX_TYP_* of the value; OUT and VIN entries may give 0 */
  int mask;        /* accepted when it shares a bit with the caller's mask */
  int flags;       /* JIX_KW_* */
  void *specified; /* an int: 1 when the keyword was given, else 0 */
  void *value;
} JIX_KW_ITEM;

/* Where an ARRAY entry's elements go: room for n_max elements of the entry's
   type at the offset data; the number of elements given (0 when the keyword
   is absent) is stored in the JIX_MEMINT at offset n (0: not stored). A count
   outside n_min .. n_max is refused. STRING elements are JIX_STRINGs whose
   text belongs to the keyword processing until JIX_KWFree. */
typedef struct {
  void *data;
  JIX_MEMINT n_min;
  JIX_MEMINT n_max;
  void *n;
} JIX_KW_ARR_DESC;

/* Byte offset of a field of a result record, in the form JIX_KW_ITEM and
   JIX_KW_ARR_DESC hold. */
#define JIX_KW_OFFSET(record_type, field) ((void *)offsetof(record_type, field))

/* First field of every keyword result record: set by JIX_KWProcessByOffset
   when JIX_KWFree must be called after the routine's work. */
#define JIX_KW_RESULT_FIRST_FIELD int _jix_kw_free

/* Processes the keywords of a call against table for the entries whose mask
   shares a bit with mask, filling the record result: clears the first field,
   clears the "specified" words (and array counts) of those entries, zeroes
   the values of JIX_KW_ZERO entries, then stores each keyword given. Copies
   the positional arguments in order into plain_args when it is not null and
   returns their count. A keyword that no accepted entry holds, an ambiguous
   abbreviation, a keyword given twice, a value of the wrong kind and an array
   of the wrong size are reported with MSG_LONGJMP; nothing is kept then. */
JIX_EXPORT int JIX_KWProcessByOffset(int argc, JIX_VPTR *argv, char *argk, const JIX_KW_ITEM *table,
                                     JIX_VPTR *plain_args, int mask, void *result);

/* As JIX_KWProcessByOffset for a table whose "specified" and value fields
   (and the data and count fields of its array descriptors) are the absolute
   addresses of the variables that receive them, such as module-level
   settings kept between calls. *free_flag (when not null) is set when
   JIX_KWFree must be called after the routine's work. */
JIX_EXPORT int JIX_KWProcessByAddr(int argc, JIX_VPTR *argv, char *argk, const JIX_KW_ITEM *table,
                                   JIX_VPTR *plain_args, int mask, int *free_flag);

/* Releases what the last keyword processing that set the record's first field
   kept (the texts of STRING values). Calls nest with the processing. */
JIX_EXPORT void JIX_KWFree(void);

/* The built-in SCOPE_VARFETCH, for modules: with REF_EXTRA=name in argk, the
   variable that the calling routine received by reference under that keyword
   through _REF_EXTRA. */
JIX_EXPORT JIX_VPTR JIX_scope_varfetch(int argc, JIX_VPTR *argv, char *argk);

/* The keyword of the table named keyword as the caller wrote it in the block
   argk of argc arguments, or null when the call does not give it. Used to
   name a keyword in messages. */
JIX_EXPORT const char *JIX_KWNameAsWritten(int argc, const char *argk, const char *keyword);

JIX_END_DECLS

#endif /* JIX_EXPORT_KEYWORD_H */
