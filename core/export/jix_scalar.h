/*
 * Scalar accessors: the value of a scalar or one-element variable of any
 * numeric type, or of a string read as a number, in one C type. An undefined
 * value, a file variable, an array of more than one element, a structure, a
 * pointer and an object reference are reported with MSG_LONGJMP.
 */
#ifndef JIX_EXPORT_SCALAR_H
#define JIX_EXPORT_SCALAR_H

JIX_BEGIN_DECLS

JIX_EXPORT JIX_LONG JIX_LongScalar(JIX_VPTR v);
JIX_EXPORT JIX_ULONG JIX_ULongScalar(JIX_VPTR v);
JIX_EXPORT JIX_LONG64 JIX_Long64Scalar(JIX_VPTR v);
JIX_EXPORT double JIX_DoubleScalar(JIX_VPTR v);
JIX_EXPORT JIX_MEMINT JIX_MEMINTScalar(JIX_VPTR v);
JIX_EXPORT JIX_FILEINT JIX_FILEINTScalar(JIX_VPTR v);

JIX_END_DECLS

#endif /* JIX_EXPORT_SCALAR_H */
