// The out-of-process access: a core that runs in a jix_opserver process,
// driven through the client library libjix_viz.so (loaded by name), with
// values carried through shared-memory segments.
#ifndef JIX_BML_VIZ_CLIENT_HPP
#define JIX_BML_VIZ_CLIENT_HPP

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "bml_access.hpp"
#include "bml_viz_session.hpp"

namespace bml {

// The client-library routines bound by name, process-wide.
struct VizRoutines {
  decltype(&JIX_VIZInit) Init = nullptr;
  decltype(&JIX_VIZAbort) Abort = nullptr;
  decltype(&JIX_VIZShutdown) Shutdown = nullptr;
  decltype(&JIX_VIZCmdJIXStmt) CmdJIXStmt = nullptr;
  decltype(&JIX_VIZCmdJIXStmtNoSave) CmdJIXStmtNoSave = nullptr;
  decltype(&JIX_VIZCmdJIXStmtResponseErrstate) CmdJIXStmtResponseErrstate = nullptr;
  decltype(&JIX_VIZAnswerJIXInitFailure) AnswerJIXInitFailure = nullptr;
  decltype(&JIX_VIZSendInterrupt) SendInterrupt = nullptr;
  decltype(&JIX_VIZProcessResponseUntil) ProcessResponseUntil = nullptr;
  decltype(&JIX_VIZGetResponseCode) GetResponseCode = nullptr;
  decltype(&JIX_VIZGetResponseBody) GetResponseBody = nullptr;
  decltype(&JIX_VIZGetErrorString) GetErrorString = nullptr;
  decltype(&JIX_VIZGetSyserrorString) GetSyserrorString = nullptr;
  decltype(&JIX_VIZCmdClearErrorState) CmdClearErrorState = nullptr;
  decltype(&JIX_VIZCmdGetErrorCode) CmdGetErrorCode = nullptr;
  decltype(&JIX_VIZCmdGetErrorState) CmdGetErrorState = nullptr;
  decltype(&JIX_VIZAccessPipeStdout) AccessPipeStdout = nullptr;
  decltype(&JIX_VIZAccessModeAbort) AccessModeAbort = nullptr;
  decltype(&JIX_VIZCmdSetTTYDims) CmdSetTTYDims = nullptr;
  // Bound beside the nineteen, not required: ends a server that cannot be
  // woken by a statement.
  decltype(&JIX_VIZAccessPID) AccessPID = nullptr;
};
VizRoutines &viz_routines();

// Values above this size get a shared-memory segment of their own.
constexpr uint64_t kSegmentThreshold = 4326400;
// The size of a session's own segment when its server starts.
constexpr uint64_t kInitialSegmentSize = 36864;

class CJixVizClient : public CJixAccess, public VizSessionOwner {
 public:
  CJixVizClient();
  ~CJixVizClient() override;

  int32_t Initialize(const char *session, CBmlConfig *config) override;
  void Release() override;
  void ReleaseTemporaries() override;
  void ResetExecution() override;
  BmlErrorState *GetErrorState() override;
  int32_t AttachObjectVariable(const char *name, uint32_t hvid) override;
  int32_t Abort() override;
  int32_t PushOutputFunction(JIX_TOUT_OUTF) override { return 0; }
  int32_t ExecuteString(const char *statement, int32_t mode, void *out) override;
  int32_t SetVariable(const char *name, JIX_VARIABLE *value, int32_t copy) override;
  JIX_VARIABLE *GetVariable(const char *name, int32_t create, int32_t copy) override;
  void *AllocateMemory(int64_t) override { return nullptr; }
  void FreeMemory(void *) override {}
  int32_t ClearErrorState() override;

  virtual int32_t Reserved() { return 0; }
  virtual void SetTTYDims(uint32_t lines, uint32_t columns);
  virtual void ResetFields();
  virtual uint32_t BindVizRoutines();
  virtual uint32_t StartServer(CBmlConfig *config);
  virtual uint32_t AttachSession();
  virtual uint32_t ApplyOptions(const int32_t *list, int32_t count, CBmlConfig *config);
  virtual uint32_t CreateViz_VIZInit();
  virtual uint32_t MapSegment(CBmlVizSession *record, int64_t size);
  virtual uint32_t RemapSegment(CBmlVizSession *record, int64_t size);
  virtual void UnmapSegment(CBmlVizSession *record, uint32_t server_gone);
  virtual void DetachSession();
  virtual void ServerDied();
  virtual JIX_VARIABLE *GetVariableVia(const char *name, CBmlVizSession *record, uint32_t copy);
  virtual uint32_t WriteVariableToSegment(const char *expression, CBmlVizSession *record);
  virtual JIX_VARIABLE *ReadVariableFromSegment(const char *name, CBmlVizSession *record, uint32_t given,
                                                uint32_t copy);
  virtual uint32_t SetVariableVia(const char *name, JIX_VARIABLE *value, CBmlVizSession *record);
  virtual int32_t WaitForVizCmdComplete(const char *name);
  virtual void BeginCommand(uint32_t keep_waiting);
  virtual void EndCommand();
  virtual int32_t FetchErrorState(const char *name);
  virtual int32_t ReportVizError(const char *text);
  virtual int32_t HandleResponse(const char *name);
  virtual void ResponseArrived();
  virtual int32_t ProcessNextResponse(const char *name);

  // The session hooks.
  int32_t ErrorFetchHook() override;
  int32_t BrokenPipeHook(const char *text) override;
  void UnsolicitedResponseHook() override;

  CBmlVizSession *Session() const { return session_; }
  const char *TimeStamp() const { return time_stamp_; }
  // The pool of the process (null while no object exists).
  static CBmlVizSessionPool *Pool();

 protected:
  void RaiseInterrupt() override;
  void fail(int32_t code, const std::string &text);
  // Reports a VIZ error record as ReportVizError does, taking no lock of the
  // record (for the answers, which run while the response reader reads).
  int32_t report_error_record(const JIX_VIZ_ERROR &e, const char *text);
  bool abort_mode() const;
  int32_t run(const char *statement) { return Execute(statement); }
  JIX_VARIABLE *keep_copy(const JIX_VARIABLE &value);
  // The value read from a temporary segment, copied; the segment is given
  // back (in the server too).
  JIX_VARIABLE *take_from_temporary(const JIX_VARIABLE &value, CBmlVizSession *record);
  void copy_time_stamp(char *to, const char *from);
  int32_t server_exited();

  struct HeldValue {
    JIX_VARIABLE v{};
    JIX_ARRAY a{};
    std::vector<unsigned char> data;
    std::vector<std::string> texts;
    std::vector<JIX_STRING> strings;
  };

  CBmlVizSession *session_ = nullptr;
  uint32_t started_ = 0;
  BmlErrorState state_record_{};
  const char *current_ = "";
  uint32_t keep_waiting_ = 0;
  uint32_t reset_pending_ = 0;
  uint32_t remapping_ = 0;
  char saved_time_stamp_[64] = {};
  char session_name_[132] = {};
  JIX_VIZ_OPTIONS viz_options_{};
  JIX_HOST_INIT host_init_{};
  uint32_t capture_ = 0;
  char time_stamp_[64] = {};
  std::list<std::unique_ptr<CBmlVizSession>> temporaries_;
  std::list<HeldValue> held_;
  // Whether values read from the session's segment are kept there for this
  // access (see CBmlVizSession::ReadSegmentValue).
  bool holds_values_ = false;
  DynamicLoadLibrary library_;
  std::vector<int32_t> subscriptions_;
  std::string stdout_file_, server_dir_;
  std::vector<std::string> args_;
  std::vector<char *> argv_;
};

}  // namespace bml

#endif
