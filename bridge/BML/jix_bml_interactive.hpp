// jix_bml_interactive.hpp — the C++ interfaces of the bridge for interactive
// clients (a console front end): IJIXInteractive, the bridge object itself,
// and CJixInteractiveAccess, the debugger side of an interactive session.
// Both are abstract classes whose virtual operations keep the order below;
// a client must be built with the same compiler and these headers.
#ifndef JIX_BML_INTERACTIVE_HPP
#define JIX_BML_INTERACTIVE_HPP

#include "jix_bml.h"
#include "jix_viz.h"

// The interactive registry's callback: session name, response code, the
// response's data.
typedef int32_t (*JIX_BML_SESSION_INTERACTIVE_CB)(const char *session, int32_t code, const void *data);

class CJixInteractiveAccess {
public:
  virtual ~CJixInteractiveAccess() = default;
  virtual int32_t SetTTYDims(int32_t lines, int32_t columns) = 0;
  virtual char **GetChromoIDs(int32_t category, int32_t *count) = 0;
  virtual char **GetRecallHistory(int32_t with_time_stamps, int32_t *count) = 0;
  virtual const char *GetRecallBuffer(int32_t older, int32_t with_time_stamp) = 0;
  virtual int32_t ClearRecallHistory() = 0;
  virtual int32_t RegisterInteractiveCallback(JIX_BML_SESSION_INTERACTIVE_CB callback);
  virtual void UnregisterInteractiveCallback();
  virtual int32_t AnswerResetSessionConfirm(int32_t confirm) = 0;
  virtual int32_t AnswerMoreQuery(int32_t choice) = 0;
  virtual int32_t AnswerGetKeyboard(const char *key) = 0;
  virtual int32_t AnswerReadIOLine(const char *line) = 0;
  virtual int32_t AnswerReadProgramLine(const char *line) = 0;
  virtual int32_t AnswerModalMessage() = 0;
  virtual int32_t DbgUpdateBreakpoints(const char *file, const JIX_VIZ_BREAKPOINT *breakpoints, int32_t count,
                                       int32_t replace) = 0;
  virtual int32_t DbgGetStackInfo(void **stack, int32_t max_levels, int32_t all) = 0;
  virtual int32_t DbgGetVarInfoSysv(void **list, int32_t all) = 0;
  virtual int32_t DbgGetVarInfoHeap(void **list, int32_t all) = 0;
  virtual int32_t DbgSetDisplayIndex(void *variable, const char *subscript) = 0;
  virtual int32_t DbgSetValue(void *variable, const char *value) = 0;
  virtual int32_t AnswerDefault(int32_t code) = 0;
};

// The bridge object's interface; slots 1 to 15 are the bridge operations,
// the rest forward to the interactive session of a cookie.
class IJIXInteractive {
public:
  virtual int32_t CreateJIXProcess(const char *session, JIX_BML_OPTIONS *options) = 0;
  virtual int32_t DestroyJIXProcess(int32_t cookie) = 0;
  virtual int32_t CreateJIXInstance(const char *session, JIX_BML_OPTIONS *options) = 0;
  virtual int32_t StartJIXInstance(int32_t cookie) = 0;
  virtual int32_t DestroyJIXInstance(int32_t cookie) = 0;
  virtual int32_t BeginTransaction(int32_t cookie) = 0;
  virtual int32_t EndTransaction(int32_t cookie) = 0;
  virtual int32_t SetJIXVariable(int32_t cookie, const char *name, JIX_VARIABLE *value) = 0;
  virtual JIX_VARIABLE *GetJIXVariable(int32_t cookie, const char *name) = 0;
  virtual int32_t ExecuteString(int32_t cookie, const char *statement, void *out) = 0;
  virtual int32_t SilentExecuteString(int32_t cookie, const char *statement, void *out) = 0;
  virtual int32_t Abort(int32_t cookie) = 0;
  virtual const char *GetLastError(int32_t *code) = 0;
  virtual void RegisterOutputCallback(JIX_BML_OUTPUT_CB callback) = 0;
  virtual void UnregisterOutputCallback(JIX_BML_OUTPUT_CB callback) = 0;
  virtual void RegisterInteractiveCallback(int32_t cookie, JIX_BML_INTERACTIVE_CB callback, void *user) = 0;
  virtual void UnregisterInteractiveCallback(int32_t cookie) = 0;
  virtual int32_t SetTTYDims(int32_t cookie, int32_t lines, int32_t columns) = 0;
  virtual char **GetChromoIDs(int32_t cookie, int32_t category, int32_t *count) = 0;
  virtual char **GetRecallHistory(int32_t cookie, int32_t with_time_stamps, int32_t *count) = 0;
  virtual const char *GetRecallBuffer(int32_t cookie, int32_t older, int32_t with_time_stamp) = 0;
  virtual int32_t ClearRecallHistory(int32_t cookie) = 0;
  virtual int32_t AnswerResetSessionConfirm(int32_t cookie, int32_t confirm) = 0;
  virtual int32_t AnswerMoreQuery(int32_t cookie, int32_t choice) = 0;
  virtual int32_t AnswerGetKeyboard(int32_t cookie, const char *key) = 0;
  virtual int32_t AnswerReadIOLine(int32_t cookie, const char *line) = 0;
  virtual int32_t AnswerReadProgramLine(int32_t cookie, const char *line) = 0;
  virtual int32_t AnswerModalMessage(int32_t cookie) = 0;
  virtual int32_t DbgUpdateBreakpoints(int32_t cookie, const char *file, const JIX_VIZ_BREAKPOINT *breakpoints,
                                       int32_t count, int32_t replace) = 0;
  virtual int32_t DbgGetStackInfo(int32_t cookie, void **stack, int32_t max_levels, int32_t all) = 0;
  virtual int32_t DbgGetVarInfoSysv(int32_t cookie, void **list, int32_t all) = 0;
  virtual int32_t DbgGetVarInfoHeap(int32_t cookie, void **list, int32_t all) = 0;
  virtual int32_t DbgSetDisplayIndex(int32_t cookie, void *variable, const char *subscript) = 0;
  virtual int32_t DbgSetValue(int32_t cookie, void *variable, const char *value) = 0;

protected:
  ~IJIXInteractive() = default;
};

#endif
