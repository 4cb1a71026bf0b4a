/*
 * Text output: the terminal output (a small stack of output functions, a
 * pending line built by printf-style pieces, and the "more" paging of long
 * listings) and the wrapping writer of text lines to a logical unit.
 */
#ifndef JIX_EXPORT_OUTPUT_H
#define JIX_EXPORT_OUTPUT_H

JIX_BEGIN_DECLS

/* Flags of the terminal output; they are passed on to the output function. */
#define JIX_TOUT_F_STDERR 0x1     /* text of standard error (unit -2), not standard output */
#define JIX_TOUT_F_NLPRE 0x2      /* end the pending line before the new text */
#define JIX_TOUT_F_NLPOST 0x4     /* end the line after the new text */
#define JIX_TOUT_F_MORE 0x8       /* pageable: subject to "more" paging */
#define JIX_TOUT_F_FORMFEED 0x10  /* in paged output a form feed is a page break */
#define JIX_TOUT_F_FLUSH 0x20     /* write out the pending line, without a line end */
#define JIX_TOUT_F_AUXTHREAD 0x40 /* write to the auxiliary-thread message box */
#define JIX_TOUT_F_BASE 0x80      /* write to entry 0 of the stack */

/* An output function: writes n bytes of buf (not zero-terminated) and, with
   JIX_TOUT_F_NLPOST in flags, a line end after them. */
typedef void (*JIX_TOUT_OUTF)(int flags, char *buf, int n);

#define JIX_TOUT_STACK_SIZE 5
#define JIX_TOUT_PENDING_SIZE 32767

JIX_EXPORT void JIX_Tout(int flags, const char *text, int length);
JIX_EXPORT int JIX_ToutPrintf(int flags, const char *format, ...);
JIX_EXPORT int JIX_ToutVPrintf(int flags, const char *format, va_list args);
JIX_EXPORT int JIX_ToutPush(JIX_TOUT_OUTF outf);
JIX_EXPORT int JIX_ToutPushEx(JIX_TOUT_OUTF outf, int pop_on_error, int no_paging);
/* The function that was on top, or null when only entry 0 is left. */
JIX_EXPORT JIX_TOUT_OUTF JIX_ToutPop(void);
JIX_EXPORT void JIX_ToutMoreReset(void);
JIX_EXPORT int JIX_ToutMoreQuit(void);
JIX_EXPORT int JIX_ToutMoreContinue(void);
JIX_EXPORT int JIX_ToutPendingLength(void);

/* Control record of JIX_Pout, owned by its user. */
typedef struct {
  int32_t unit;        /* logical unit written to */
  int32_t curcol;      /* current column */
  int32_t wrap;        /* text that would pass this column starts a new line */
  char *leading;       /* text written at the start of each new line (flag 0x10) */
  int32_t leading_len; /* its length; it is used only when shorter than width */
  int32_t width;       /* lines are cut at this many characters; 0 or less: no cut */
} JIX_POUT_CNTL;

/* Flags of JIX_Pout. */
#define JIX_POUT_F_SL 0x1         /* start a new line first when the column is not 0 */
#define JIX_POUT_F_EL 0x2         /* end the line after the text when the column is not 0 */
#define JIX_POUT_F_NOSP 0x4       /* no separating space before the text */
#define JIX_POUT_F_NOBREAK 0x8    /* no new line because the text would pass the wrap column */
#define JIX_POUT_F_LEADING 0x10   /* write the leading text at the start of every new line */
#define JIX_POUT_F_ALWAYS_EL 0x20 /* always end the line after the text */

#define JIX_POUT_BUFFER_SIZE 4096

/* With a null format the next argument is the text itself (a zero-terminated
   text of any length). */
JIX_EXPORT JIX_POUT_CNTL *JIX_Pout(JIX_POUT_CNTL *cntl, int flags, const char *format, ...);
JIX_EXPORT JIX_POUT_CNTL *JIX_PoutVa(JIX_POUT_CNTL *cntl, int flags, const char *format, va_list args);
JIX_EXPORT void JIX_PoutRaw(int unit, const char *data, JIX_MEMINT n);
JIX_EXPORT JIX_FILEINT JIX_PoutFilePos(JIX_POUT_CNTL *cntl);
JIX_EXPORT void JIX_PoutFileSetPos(JIX_POUT_CNTL *cntl, JIX_FILEINT pos);

JIX_END_DECLS

#endif /* JIX_EXPORT_OUTPUT_H */
