/*
 * Character-encoding conversions between the ANSI code page, UTF-8 and
 * UTF-16, used for file paths, file operations and window texts. On this
 * platform the ANSI code page is ISO-8859-1.
 */
#ifndef JIX_EXPORT_I18N_H
#define JIX_EXPORT_I18N_H

#include "export/jix_types.h"

JIX_BEGIN_DECLS

/* 1 when text holds at least one byte >= 0x80 and is well-formed UTF-8. */
JIX_EXPORT int JIX_NeedUTF8Conversion(const char *text);
/* 1 when text is well-formed UTF-8 or plain ASCII. */
JIX_EXPORT int JIX_CanUseUTF8Conversion(const char *text);
/* UTF-16 code units written including the terminator; 0 on failure. */
JIX_EXPORT int JIX_I18nMultiByteToWide(const char *text, uint16_t *wide, int capacity);
/* Bytes written including the terminator; 0 on failure. */
JIX_EXPORT int JIX_I18nWideToMultiByte(const uint16_t *wide, char *buffer, int capacity);

JIX_END_DECLS

#endif /* JIX_EXPORT_I18N_H */
