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

// One breakpoint as a client hands it to DbgUpdateBreakpoints.
struct BmlDbgBreakpoint {
  const char *file;  // null: the request's file
  int32_t line;
  int32_t kind;           // 1 set and enabled, 2 set and disabled, 4 removed
  unsigned char once;     // stops once
  int32_t after;          // stops after this many passes
  const char *condition;  // null: none
  unsigned char track;    // follows the line when the file is recompiled
};

// The debugger's view of one variable, with its components as children.
// The texts point into the client library's cache and stay valid until the
// next request of the same kind on the session.
class IBmlDbgVarInfo {
 public:
  virtual const char *GetName() = 0;
  virtual const char *GetValue() = 0;
  virtual const char *GetQualifier() = 0;
  virtual const char *GetDisplayPosition() = 0;
  virtual const char *GetDisplayValue() = 0;
  virtual void *GetRecord() = 0;
  virtual int32_t GetNumDims() = 0;
  virtual uint32_t GetType() = 0;
  virtual int32_t GetNumChildren() = 0;
  virtual IBmlDbgVarInfo *GetFirstChild() = 0;
  virtual IBmlDbgVarInfo *GetNextChild() = 0;
  virtual IBmlDbgVarInfo *GetChildAt(int32_t index) = 0;
  virtual int32_t IsValueChanged() = 0;
  virtual int32_t AreChildrenChanged() = 0;
  virtual int32_t AreChildrenReplaced() = 0;
  virtual int32_t IsParameter() = 0;
  virtual int32_t IsReadOnly() = 0;
  virtual int32_t HasQualifier() = 0;
  virtual int32_t IsShownAsArray() = 0;
  virtual void Dump(int32_t depth) = 0;
  virtual ~IBmlDbgVarInfo() = default;
};

// The system variables or the heap variables of a session.
class IBmlDbgHeapSysvars {
 public:
  virtual int32_t GetNumVars() = 0;
  virtual IBmlDbgVarInfo *GetFirstVar() = 0;
  virtual IBmlDbgVarInfo *GetNextVar() = 0;
  virtual IBmlDbgVarInfo *GetVarAt(int32_t index) = 0;
  virtual int32_t IsChanged() = 0;
  virtual int32_t IsHeap() = 0;
  virtual void Dump() = 0;
  virtual ~IBmlDbgHeapSysvars() = default;
};

// One level of the call stack with its variables.
class IBmlDbgFrame {
 public:
  virtual int32_t GetNumVars() = 0;
  virtual int32_t GetLevel() = 0;
  virtual const char *GetRoutine() = 0;
  virtual const char *GetFile() = 0;
  virtual int32_t GetLine() = 0;
  virtual IBmlDbgVarInfo *GetFirstVar() = 0;
  virtual IBmlDbgVarInfo *GetNextVar() = 0;
  virtual IBmlDbgVarInfo *GetVarAt(int32_t index) = 0;
  virtual int32_t IsRoutineChanged() = 0;
  virtual int32_t HasFile() = 0;
  virtual int32_t HasLine() = 0;
  virtual int32_t HasVars() = 0;
  virtual void Dump() = 0;
  virtual ~IBmlDbgFrame() = default;
};

// The call stack: the main program first, the current routine last.
class IBmlDbgStack {
 public:
  virtual int32_t GetNumFrames() = 0;
  virtual int32_t GetNumTotalFrames() = 0;
  virtual IBmlDbgFrame *GetFirstFrame() = 0;
  virtual IBmlDbgFrame *GetNextFrame() = 0;
  virtual IBmlDbgFrame *GetFrameAt(int32_t index) = 0;
  virtual int32_t IsChanged() = 0;
  virtual int32_t IsClipped() = 0;
  virtual int32_t HasMemoryError() = 0;
  virtual void Dump() = 0;
  virtual ~IBmlDbgStack() = default;
};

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
  virtual int32_t DbgUpdateBreakpoints(const char *file, const BmlDbgBreakpoint *breakpoints, int32_t count,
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
  virtual int32_t DbgUpdateBreakpoints(int32_t cookie, const char *file, const BmlDbgBreakpoint *breakpoints,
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
