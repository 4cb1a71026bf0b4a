/*
 * jix_pal_mscom.h — the COM adapter's exported interface (jix_pal_mscom.so).
 *
 * A client embeds the language through the bridge layer libjix_bml.so with
 * automation values: texts in are UTF-16 (OLECHAR, never wchar_t, which is
 * 32 bits here), texts out are BSTRs the caller frees, values are VARIANTs,
 * and every result is an HRESULT; the text of a failure is fetched with
 * JIX_MSCOMPAL_GetLastError, by wrapper cookie (0 for the adapter's own).
 * The bridge layer is loaded on first use: from the directory named by
 * JIX_BML_BMLDIR, else the adapter's own folder, the program's folder or the
 * installation's binaries ($JIX_DIR/bin/bin.x86_64).
 */
#ifndef JIX_PAL_MSCOM_H
#define JIX_PAL_MSCOM_H

#include <stdint.h>

#include "automation.h"

#ifdef __cplusplus
extern "C" {
#endif

#define JIX_MSCOMPAL_API __attribute__((visibility("default")))

/* Argument flag words of the calls. */
#ifndef JIX_BML_ARG_IN
#define JIX_BML_ARG_IN 0x1          /* input only (constant) */
#define JIX_BML_ARG_INOUT 0x2       /* also an output: written back after the call */
#define JIX_BML_ARG_ROWMAJOR 0x4000 /* arrays reordered between row and column order */
#endif

/* The client's receivers: a text of a wrapper's session output, and a
   notification's two texts, each with the user value given at
   registration. The texts are lent for the call. */
typedef void (*JIX_MSCOMPAL_OUTPUT_CB)(BSTR text, uint64_t user);
typedef void (*JIX_MSCOMPAL_NOTIFY_CB)(BSTR first, BSTR second, uint64_t user);

JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_Abort(int32_t cookie);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_CallMethod(int32_t cookie, LPCOLESTR method, int32_t argc, VARIANT *argv,
                                                 int32_t *argf, VARIANT *result);
JIX_MSCOMPAL_API const char *JIX_MSCOMPAL_CreateGUID(void);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_CreateObject(int32_t cookie, int32_t argc, VARIANT *argv, int32_t *argf,
                                                   int32_t window, const char *keywords);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_CreateProxyWrapper(int32_t cookie);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_DestroyObject(int32_t cookie);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_DestroyProxyWrapper(int32_t cookie);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_ExecuteString(int32_t cookie, LPCOLESTR statement);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_GetJIXVariable(int32_t cookie, LPCOLESTR name, VARIANT *result);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_GetLastError(int32_t cookie, BSTR *text);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_GetObjClassName(int32_t cookie, BSTR *name);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_GetObjVariableName(int32_t cookie, BSTR *name);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_GetProcNameFromCookie(int32_t cookie, BSTR *name);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_GetProperty(int32_t cookie, LPCOLESTR name, VARIANT *result);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_Initialize(void);
/* event: nine 32-bit words, the event kind first. A failed event returns
   E_UNEXPECTED with the thread's error information set (source: the event
   message, description: the bridge layer's text). */
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_OnEvent(int32_t cookie, int32_t *event);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_RegisterNotifyCallback(int32_t cookie, JIX_MSCOMPAL_NOTIFY_CB callback,
                                                             uint64_t user);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_RegisterOutputCallback(int32_t cookie, JIX_MSCOMPAL_OUTPUT_CB callback,
                                                             uint64_t user);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_RegisterWrapper(LPCOLESTR class_name, int32_t options, LPCOLESTR process,
                                                      int32_t *cookie);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_Release(void);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_ReleaseWrapper(int32_t cookie);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_SetJIXVariable(int32_t cookie, LPCOLESTR name, VARIANT value);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_SetProperty(int32_t cookie, LPCOLESTR name, int32_t count, VARIANT *values,
                                                  int32_t *argf);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_UnregisterNotifyCallback(int32_t cookie);
JIX_MSCOMPAL_API HRESULT JIX_MSCOMPAL_UnregisterOutputCallback(int32_t cookie);

#ifdef __cplusplus
}
#endif

#endif
