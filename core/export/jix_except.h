/*
 * Floating-point exceptions and type attributes.
 *
 * Arithmetic runs with the processor's floating-point exceptions masked.
 * Errors are noticed afterwards: the hardware status is read and cleared,
 * translated into the exception bits below and accumulated in a sticky
 * status word, which is reported according to !EXCEPT (0 never, 1 when
 * execution returns to the prompt, 2 after every statement).
 */
#ifndef JIX_EXPORT_EXCEPT_H
#define JIX_EXPORT_EXCEPT_H

JIX_BEGIN_DECLS

/* Bits of the sticky exception status. */
#define JIX_EXCEPT_INT_DIVIDE 0x1
#define JIX_EXCEPT_INT_OVERFLOW 0x2
#define JIX_EXCEPT_SIGNALING_NAN 0x4
#define JIX_EXCEPT_INF_MINUS_INF 0x8
#define JIX_EXCEPT_FLT_DIVIDE 0x10
#define JIX_EXCEPT_FLT_UNDERFLOW 0x20
#define JIX_EXCEPT_FLT_OVERFLOW 0x40
#define JIX_EXCEPT_FLT_INVALID 0x80
#define JIX_EXCEPT_INF_DIV_INF 0x100
#define JIX_EXCEPT_ZERO_DIV_ZERO 0x200
#define JIX_EXCEPT_INF_TIMES_ZERO 0x400
#define JIX_EXCEPT_UNORDERED_CMP 0x800
#define JIX_EXCEPT_SQRT_NEGATIVE 0x1000
#define JIX_EXCEPT_CVT_TO_INT 0x2000

/* Control words: every exception masked, or only inexact masked (trapping). */
#define JIX_EXCEPT_CW_MASK_ALL 0x8001F
#define JIX_EXCEPT_CW_TRAP 0x1

/* Resets the floating-point unit with every exception masked, or with trap
   set only inexact masked, and remembers that control word. */
JIX_EXPORT void JIX_ExceptResetFPU(int trap);
/* Reads and clears the hardware status; returns it as exception bits. */
JIX_EXPORT uint32_t JIX_ExceptClearStatus(void);
/* Adds the hardware status to the sticky status, removes the bits of mask
   from it when clear is set, reports each set bit within mask when report is
   set (with the current place when traceback is set); returns the bits found
   within mask. */
JIX_EXPORT uint32_t JIX_ExceptCheckFPE(int report, int traceback, int clear, uint32_t mask);
/* Reads and clears the hardware status; with merge the sticky status keeps
   what was found, else it keeps its old value. Returns the sticky status. */
JIX_EXPORT uint32_t JIX_ExceptClearFPE(int merge);
/* ORs bits into the sticky status (safe from any thread). */
JIX_EXPORT void JIX_ExceptMergeStatus(uint32_t bits);
/* Stores value in !EXCEPT; returns 1 when it is 2 (report after every
   statement), else 0. */
JIX_EXPORT int JIX_ExceptSet(int value);

/* Per-type attributes by type code; a code outside 0..15 reads type 0. */
JIX_EXPORT const char *JIX_TypeNameFunc(int type); /* padded to 9 characters */
JIX_EXPORT int JIX_TypeSizeFunc(int type);
JIX_EXPORT const char *JIX_OutputFormatFunc(int type);
JIX_EXPORT int JIX_OutputFormatLenFunc(int type);
JIX_EXPORT int JIX_TypeIDEUserEditFunc(int type);

/* CHECK_MATH([Print [, Trap]], /ABORT, MASK=, /NOCLEAR, /PRINT, TRAP=). */
JIX_EXPORT JIX_VPTR JIX_CheckMath(int argc, JIX_VPTR argv[], char *argk);

JIX_END_DECLS

#endif /* JIX_EXPORT_EXCEPT_H */
