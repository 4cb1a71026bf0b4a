/* The COM host library jixmscomax: automation objects behind a small C
   interface, for the COM object bridge module. Names are 8-bit (UTF-8)
   texts; a handle is an opaque wrapper of one IDispatch. */
#ifndef JIX_JIXMSCOMAX_H
#define JIX_JIXMSCOMAX_H

#include "automation.h"

#ifdef __cplusplus
extern "C" {
#endif

#define JIX_COM_EXPORT __attribute__((visibility("default")))

/* The COM state as JIX_COMRegisterEventFunctions answers it. */
#define JIX_COM_STATE_UNINITIALISED 0
#define JIX_COM_STATE_USABLE 1
#define JIX_COM_STATE_FAILED 2

typedef void *JIX_COM_HANDLE;

/* Events: the description callback gets the parameter names, their
   VARTYPEs and their number and answers an opaque description (null: the
   event is not delivered); the delivery callback gets that description,
   the widget identifier, the DISPID, the event name (or null) and the
   arguments as Invoke received them. */
typedef void *(*JIX_COM_EVENT_DESCRIBE)(char **names, int32_t *vartypes, int32_t count);
typedef void (*JIX_COM_EVENT_DELIVER)(void *description, int32_t widget_id, DISPID id, const char *name,
                                      VARIANT *args, int32_t count);

/* A class's factory: answers the interface iid of a new object. */
typedef HRESULT (*JIX_COM_CLASS_FACTORY)(const IID *iid, void **object);

int JIX_COMEnsureInit(void);
JIX_COM_EXPORT JIX_COM_HANDLE JIX_COMCreateIDispObject(const CLSID *clsid);
JIX_COM_EXPORT JIX_COM_HANDLE JIX_COMCreateIDispObjectFromIDispatch(void *object);
JIX_COM_EXPORT void JIX_COMDestroyIDispObject(JIX_COM_HANDLE handle);
JIX_COM_EXPORT void JIX_COMDestroyAxControl(JIX_COM_HANDLE handle);
JIX_COM_EXPORT HRESULT JIX_COMGetProperty(JIX_COM_HANDLE handle, const char *name, VARIANT *result,
                                          DISPPARAMS *params, int32_t *arg_error);
JIX_COM_EXPORT HRESULT JIX_COMSetProperty(JIX_COM_HANDLE handle, const char *name, DISPPARAMS *params,
                                          int32_t *arg_error);
JIX_COM_EXPORT HRESULT JIX_COMCallMethod(JIX_COM_HANDLE handle, const char *name, VARIANT *result,
                                         DISPPARAMS *params, int32_t *arg_error);
JIX_COM_EXPORT HRESULT JIX_COMQueryMethod(JIX_COM_HANDLE handle, const char *name, int32_t *output);
JIX_COM_EXPORT HRESULT JIX_COMGetJIXParmFlags(JIX_COM_HANDLE handle, const char *name, int32_t invoke_kind,
                                              uint32_t *words, int32_t capacity, int32_t *count);
JIX_COM_EXPORT HRESULT JIX_COMGetArgumentCount(JIX_COM_HANDLE handle, const char *name, int32_t invoke_kind,
                                               int32_t *required, int32_t *optional);
JIX_COM_EXPORT HRESULT JIX_COMGetDefaultValue(JIX_COM_HANDLE handle, const char *name, int32_t invoke_kind,
                                              int32_t index, VARIANT *destination);
JIX_COM_EXPORT int32_t JIX_COMCopyCLSIDFromIDispatch(void *object, char *text);
JIX_COM_EXPORT int32_t JIX_COMIDispatchFromInstance(JIX_COM_HANDLE handle, IDispatch **dispatch);
JIX_COM_EXPORT IDispatch *JIX_COMIDispatchFromIUnknown(IUnknown *object);
JIX_COM_EXPORT HRESULT JIX_COMClearErrorInfo(JIX_COM_HANDLE handle);
JIX_COM_EXPORT HRESULT JIX_COMGetErrorInfo(JIX_COM_HANDLE handle, char *source, int32_t source_size,
                                           char *description, int32_t description_size);
JIX_COM_EXPORT void JIX_COMShutdownCOM(void);
/* Hosts no control on this platform: null after its checks. */
JIX_COM_EXPORT JIX_COM_HANDLE JIX_COMCreateAxControl(const CLSID *clsid, void *parent, int32_t widget_id,
                                                     void **window);
JIX_COM_EXPORT int32_t JIX_COMRegisterEventFunctions(JIX_COM_EVENT_DESCRIBE describe, JIX_COM_EVENT_DELIVER deliver);

/* The library serves no class of its own. */
JIX_COM_EXPORT HRESULT DllCanUnloadNow(void);
JIX_COM_EXPORT HRESULT DllGetClassObject(const CLSID *clsid, const IID *iid, void **object);
JIX_COM_EXPORT HRESULT DllRegisterServer(void);
JIX_COM_EXPORT HRESULT DllUnregisterServer(void);

/* Linux stand-in for the system's class registration: registers a class
   of this process under its CLSID and ProgID (ProgID may be null) for the
   CLSCTX contexts given (0: in-process); a null factory removes the class. */
JIX_COM_EXPORT HRESULT JIX_COMRegisterClass(const CLSID *clsid, const char *progid, JIX_COM_CLASS_FACTORY factory,
                                            uint32_t contexts);

/* The exports with their ordinals, for the record: the bridge module binds
   them by name. */
typedef struct JIX_COM_ORDINAL {
  int ordinal;
  const char *name;
} JIX_COM_ORDINAL;
extern const JIX_COM_ORDINAL JIX_COMOrdinals[];
extern const int JIX_COMOrdinalCount;

#ifdef __cplusplus
}
#endif

#endif
