// The interactive out-of-process access (control context 4, the console
// front end): a jix_opserver session that keeps its command line, whose
// questions reach the client as notifications it answers, with commands for
// identifier lists, history, breakpoints and the debugger's variable views.
#ifndef JIX_BML_VIZ_INTERACTIVE_HPP
#define JIX_BML_VIZ_INTERACTIVE_HPP

#include "bml_dbg_varinfo.hpp"
#include "bml_viz_client.hpp"

namespace bml {

// The client-library routines of the interactive session, bound by name
// once per process.
struct VizInteractiveRoutines {
  decltype(&JIX_VIZCmdGetids) CmdGetids = nullptr;
  decltype(&JIX_VIZGetXDataCmdGetids) GetXDataCmdGetids = nullptr;
  decltype(&JIX_VIZCmdRbuf) CmdRbuf = nullptr;
  decltype(&JIX_VIZCmdRbufHistory) CmdRbufHistory = nullptr;
  decltype(&JIX_VIZCmdRbufClear) CmdRbufClear = nullptr;
  decltype(&JIX_VIZGetXDataCmdRbufHistory) GetXDataCmdRbufHistory = nullptr;
  decltype(&JIX_VIZAnswerResetSessionConfirm) AnswerResetSessionConfirm = nullptr;
  decltype(&JIX_VIZAnswerMoreQuery) AnswerMoreQuery = nullptr;
  decltype(&JIX_VIZAnswerGetKbrd) AnswerGetKbrd = nullptr;
  decltype(&JIX_VIZAnswerReadIOLine) AnswerReadIOLine = nullptr;
  decltype(&JIX_VIZAnswerReadProgLine) AnswerReadProgLine = nullptr;
  decltype(&JIX_VIZAnswerModalMsg) AnswerModalMsg = nullptr;
  decltype(&JIX_VIZAnswerCompileErrConfirm) AnswerCompileErrConfirm = nullptr;
  decltype(&JIX_VIZCmdUpdateBreakpoints) CmdUpdateBreakpoints = nullptr;
  decltype(&JIX_VIZCmdGetVarInfoStack) CmdGetVarInfoStack = nullptr;
  decltype(&JIX_VIZCmdGetVarInfoSysv) CmdGetVarInfoSysv = nullptr;
  decltype(&JIX_VIZCmdGetVarInfoHeap) CmdGetVarInfoHeap = nullptr;
  decltype(&JIX_VIZCmdVarSetValue) CmdVarSetValue = nullptr;
  decltype(&JIX_VIZCmdVarSetDispIdx) CmdVarSetDispIdx = nullptr;
};
VizInteractiveRoutines &viz_interactive_routines();

// Size of the recall line handed out by GetRecallBuffer.
constexpr size_t kRecallLineSize = 32768;

class CJixVizInteractive : public CJixVizClient, public CJixInteractiveAccess {
 public:
  // The interface pointer out is required.
  explicit CJixVizInteractive(CJixInteractiveAccess **out);
  ~CJixVizInteractive() override;

  void ResetExecution() override;
  void SetTTYDims(uint32_t lines, uint32_t columns) override;
  int32_t SetTTYDims(int32_t lines, int32_t columns) override;
  void ResetFields() override;
  uint32_t BindVizRoutines() override;
  uint32_t StartServer(CBmlConfig *config) override;
  uint32_t ApplyOptions(const int32_t *list, int32_t count, CBmlConfig *config) override;
  uint32_t WriteVariableToSegment(const char *expression, CBmlVizSession *record) override;
  int32_t HandleResponse(const char *name) override;

  virtual int32_t AnswerDefault(int32_t code) override;
  virtual void PublishChangedVarInfo();
  virtual int32_t DbgGetVarInfoHeapSysvars(CBmlDbgHeapSysvars *list, JIX_VIZ_RESPONSE_BODY *body, uint32_t all);
  // The system-variable or heap list cleared, handed out in list and filled.
  int32_t HandOutList(CBmlDbgHeapSysvars &target, void **list, int32_t all);
  virtual uint32_t FillVarInfo(CBmlDbgVarInfo *info, const JIX_VIZ_VARINFO *record, uint32_t all);
  virtual uint32_t FillHeapSysvars(CBmlDbgHeapSysvars *list, const JIX_VIZ_VARINFO_LIST *body, uint32_t all);
  virtual uint32_t FillFrame(CBmlDbgFrame *frame, const JIX_VIZ_STACK_LEVEL *level, uint32_t all);
  virtual uint32_t FillStack(CBmlDbgStack *stack, const JIX_VIZ_STACK_INFO *body, uint32_t all);
  virtual int32_t AnswerCompileErrConfirm();

  // CJixInteractiveAccess.
  char **GetChromoIDs(int32_t category, int32_t *count) override;
  char **GetRecallHistory(int32_t with_time_stamps, int32_t *count) override;
  const char *GetRecallBuffer(int32_t older, int32_t with_time_stamp) override;
  int32_t ClearRecallHistory() override;
  int32_t AnswerResetSessionConfirm(int32_t confirm) override;
  int32_t AnswerMoreQuery(int32_t choice) override;
  int32_t AnswerGetKeyboard(const char *key) override;
  int32_t AnswerReadIOLine(const char *line) override;
  int32_t AnswerReadProgramLine(const char *line) override;
  int32_t AnswerModalMessage() override;
  int32_t DbgUpdateBreakpoints(const char *file, const BmlDbgBreakpoint *breakpoints, int32_t count,
                               int32_t replace) override;
  int32_t DbgGetStackInfo(void **stack, int32_t max_levels, int32_t all) override;
  int32_t DbgGetVarInfoSysv(void **list, int32_t all) override;
  int32_t DbgGetVarInfoHeap(void **list, int32_t all) override;
  int32_t DbgSetDisplayIndex(void *variable, const char *subscript) override;
  int32_t DbgSetValue(void *variable, const char *value) override;

  CJixInteractiveAccess *Interface() const { return interface_; }

 private:
  void notify(int32_t code, const void *data);
  int32_t answer_result(int sent, const JIX_VIZ_ERROR &error, const char *label);
  // Reads the texts that follow responses 8 and 16 into a new array.
  char **read_texts(int32_t n, decltype(&JIX_VIZGetXDataCmdGetids) read, const char *read_failed,
                    const char *no_memory, const char *label);
  int32_t set_variable_text(void *variable, const char *text, bool dispidx);
  void fail_text(const char *text);
  uint32_t fill_siblings(DbgChildren<IBmlDbgVarInfo, CBmlDbgVarInfo> &to, const JIX_VIZ_VARINFO *first,
                         int32_t count, uint32_t all);

  CJixInteractiveAccess *interface_ = nullptr;
  char recall_line_[kRecallLineSize] = {};
  uint32_t pending_position_ = 0;
  uint32_t pending_compile_error_ = 0;
  decltype(JIX_VIZ_RESPONSE_BODY{}.compile_err) saved_compile_error_{};
  CBmlDbgStack stack_;
  CBmlDbgHeapSysvars heap_{1};
  CBmlDbgHeapSysvars sysvars_{0};
};

}  // namespace bml

#endif
