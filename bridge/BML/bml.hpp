// The one process-wide bridge object behind the exported interface.
#ifndef JIX_BML_HPP
#define JIX_BML_HPP

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bml_config.hpp"
#include "bml_session.hpp"
#include "bml_table.hpp"
#include "jix_bml_interactive.hpp"

namespace bml {

// Resolves a client's integer cookie to a wrapper and, through the wrapper, to the session that
// does the work. Find is the common way in: it turns away cookies from before a fork, then reads
// the table under the layer's lock and returns a counted reference. Results come back as return
// codes, with one last error code and text kept for the whole object. Callbacks travel the other
// way, from a session through the routed object to the On... members. The layer must be
// initialised before a session can be used, which EnsureInitialized does on demand.
constexpr int kStatementSize = 32768;
extern const char *const kMsgCookie;
extern const char *const kMsgArgs;
extern const char *const kMsgTransaction;
extern const char *const kMsgNoSession;
extern const char *const kMsgBusy;
extern const char *const kMsgLength;
extern const char *const kMsgTrack;
extern const char *const kMsgInherited;
// The same number is written out in the comment on Inherited, so the two have to change together.
constexpr int32_t kInherited = -2005;

const char *TypeCodeName(int type);
const char *TypeDescription(int type);
int NamesEqual(const char *a, const char *b, int ignore_case);
void TraceText(const char *prefix_format, const char *name, const char *text);
void SendToMonitor(const char *text);
void CloseMonitor();

// The members marked override fill the interface's slots, whose order the base class fixes.
class CJixBml final : public IJIXInteractive {
 public:
  CJixBml();
  // The object owns mutexes, the cookie table and the sessions, so a second copy could not share
  // their state; callers pass it by reference or pointer.
  CJixBml(const CJixBml &) = delete;
  CJixBml &operator=(const CJixBml &) = delete;

  // Bridge operations (slots 1 to 15).
  int32_t CreateJIXProcess(const char *session, JIX_BML_OPTIONS *options) override;
  // Shares one release path with DestroyJIXInstance: nothing here checks which of the two create
  // calls made the cookie.
  int32_t DestroyJIXProcess(int32_t cookie) override { return ReleaseWrapper(cookie); }
  int32_t CreateJIXInstance(const char *session, JIX_BML_OPTIONS *options) override;
  // Takes a cookie, so an instance is created first and started in a second step; the class has no
  // such step for CreateJIXProcess.
  int32_t StartJIXInstance(int32_t cookie) override;
  int32_t DestroyJIXInstance(int32_t cookie) override { return ReleaseWrapper(cookie); }
  int32_t BeginTransaction(int32_t cookie) override;
  int32_t EndTransaction(int32_t cookie) override;
  int32_t SetJIXVariable(int32_t cookie, const char *name, JIX_VARIABLE *value) override;
  JIX_VARIABLE *GetJIXVariable(int32_t cookie, const char *name) override;
  int32_t ExecuteString(int32_t cookie, const char *statement, void *out) override;
  int32_t SilentExecuteString(int32_t cookie, const char *statement, void *out) override;
  int32_t Abort(int32_t cookie) override;
  // Takes no cookie: one code and text serve the whole object, so a later call on another cookie
  // can replace them. Asynchronous commands are asked through AcmGetLastError, by command.
  const char *GetLastError(int32_t *code) override;
  // Also without a cookie: output callbacks belong to the whole process and are removed by naming
  // the same function, while interactive ones are tied to a cookie.
  void RegisterOutputCallback(JIX_BML_OUTPUT_CB callback) override;
  void UnregisterOutputCallback(JIX_BML_OUTPUT_CB callback) override;
  // Interactive operations.
  void RegisterInteractiveCallback(int32_t cookie, JIX_BML_INTERACTIVE_CB callback, void *user) override;
  void UnregisterInteractiveCallback(int32_t cookie) override;
  int32_t SetTTYDims(int32_t cookie, int32_t lines, int32_t columns) override;
  char **GetChromoIDs(int32_t cookie, int32_t category, int32_t *count) override;
  char **GetRecallHistory(int32_t cookie, int32_t with_time_stamps, int32_t *count) override;
  const char *GetRecallBuffer(int32_t cookie, int32_t older, int32_t with_time_stamp) override;
  int32_t ClearRecallHistory(int32_t cookie) override;
  int32_t AnswerResetSessionConfirm(int32_t cookie, int32_t confirm) override;
  int32_t AnswerMoreQuery(int32_t cookie, int32_t choice) override;
  int32_t AnswerGetKeyboard(int32_t cookie, const char *key) override;
  int32_t AnswerReadIOLine(int32_t cookie, const char *line) override;
  int32_t AnswerReadProgramLine(int32_t cookie, const char *line) override;
  int32_t AnswerModalMessage(int32_t cookie) override;
  int32_t DbgUpdateBreakpoints(int32_t cookie, const char *file, const BmlDbgBreakpoint *breakpoints, int32_t count,
                               int32_t replace) override;
  int32_t DbgGetStackInfo(int32_t cookie, void **stack, int32_t max_levels, int32_t all) override;
  int32_t DbgGetVarInfoSysv(int32_t cookie, void **list, int32_t all) override;
  int32_t DbgGetVarInfoHeap(int32_t cookie, void **list, int32_t all) override;
  int32_t DbgSetDisplayIndex(int32_t cookie, void *variable, const char *subscript) override;
  int32_t DbgSetValue(int32_t cookie, void *variable, const char *value) override;

  // Layer.
  int InitializeLayer(JIX_BML_OPTIONS *options);
  // Passes null options, so a layer started this way gets no settings from the client.
  // InitializeLayer reports success as nonzero.
  bool EnsureInitialized() { return InitializeLayer(nullptr) != 0; }
  void ReleaseLayer();
  // Gives 0 while there is no default configuration, so tracing code can ask at any time without a
  // null check.
  int32_t TraceLevel() const { return default_config_ ? default_config_->trace_level() : 0; }
  void SetLastError(int32_t code, const char *text);
  void ClearLastError() { SetLastError(0, ""); }
  int32_t LastErrorCode() const { return last_code_; }
  // A cookie made before this process was forked from the one that made
  // it: its session, threads and server are that process's, and a call here
  // fails at once with -2005 and its text, touching none of them.
  bool Inherited(int32_t cookie);
  // Called by every exported function first: notes that this process is a
  // forked child when it is the first call here.
  static void NoteProcess();
  // The session runs a call of another thread: -2001 with the busy text.
  int32_t Busy() {
    // The recorded code and the returned one must stay equal: a caller can write "return Busy();"
    // and the client then reads -2001 both from the call and from the last error.
    SetLastError(-2001, kMsgBusy);
    return -2001;
  }

  // Wrappers, sessions and transactions.
  int32_t RegisterWrapper(const char *class_name, int32_t out_of_process, const char *session);
  int32_t ReleaseWrapper(int32_t cookie);
  int32_t AddWrapper(const char *class_name, int32_t out_of_process, const char *session);
  int CreateSession(int32_t cookie, JIX_BML_OPTIONS *options);
  int GenerateVariableName(char *buffer, int size, int object, CBmlWrapper *wrapper);
  int TrackVariable(int32_t cookie, int32_t *index, const char *name, int32_t arg_index, int32_t is_object,
                    int32_t is_output, int32_t type, int32_t flags);
  int TrackMemory(int32_t cookie, void *block, int32_t kind);
  int32_t IsReleasedByCore(int32_t cookie, void *block);
  int DeleteVariable(int32_t cookie, const char *name);
  int32_t FetchSessionError(int32_t cookie);
  void *AllocateMemory(int32_t cookie, uint64_t size);
  void ReleaseMemory(int32_t cookie, void *block);
  int32_t ObjRefCookie2Hvid(int32_t client, int32_t object);
  const char *GetObjVariableName(int32_t cookie);

  // Statements and values.
  int AssignValue(int32_t cookie, const char *name, JIX_VARIABLE *value, int32_t flags);
  int AssignArray(int32_t cookie, const char *name, JIX_VARIABLE *value, int32_t flags);
  int AppendArguments(int32_t cookie, int32_t *first, char *statement, int capacity, int function_form,
                      int32_t count, JIX_VARIABLE **argv, int32_t *argf, int leading_comma);
  JIX_VARIABLE *ReadVariable(int32_t cookie, const char *name);
  int ReadResultVariable(int32_t cookie, const char *name, JIX_VARIABLE **out);
  JIX_VARIABLE *HandOut(int32_t cookie, JIX_VARIABLE *source);
  void ReuseGivenBack(int32_t cookie);
  int CopyBackOutputs(int32_t cookie, int32_t first, const char *method, int32_t count, JIX_VARIABLE **argv);
  int CopyBackValue(int32_t cookie, JIX_VARIABLE *client, JIX_VARIABLE *session, const TrackedVariable &entry);
  int32_t CreateObject(int32_t cookie, int32_t argc, JIX_VARIABLE **argv, int32_t *argf, int32_t reserved,
                       uint32_t window, const char *extra);
  int32_t CallMethod(int32_t cookie, const char *method, int32_t argc, JIX_VARIABLE **argv, int32_t *argf,
                     JIX_VARIABLE **result);
  int32_t SetProperty(int32_t cookie, const char *property, int32_t count, JIX_VARIABLE **values, int32_t *flags);
  JIX_VARIABLE *GetProperty(int32_t cookie, const char *property);
  int32_t DestroyObject(int32_t cookie);
  int32_t AttachObject(int32_t cookie, const char *name, JIX_HVID hvid);

  // Asynchronous commands.
  int32_t AcmExecuteString(int32_t cookie, const char *statement, int32_t *command);
  int32_t AcmGetStatus(int32_t cookie, int32_t command, int32_t *status);
  const char *AcmGetLastError(int32_t cookie, int32_t command, int32_t *code);
  int32_t AcmAbort(int32_t cookie, int32_t command);
  void AcmRegisterDone(int32_t cookie, JIX_BML_CMDDONE_CB callback, void *user);
  void AcmUnregisterDone(int32_t cookie);

  // Callbacks and events.
  void RegisterNotifyCallback(int32_t cookie, JIX_BML_NOTIFY_CB callback);
  void UnregisterNotifyCallback(int32_t cookie);
  void RegisterIMSCallback(int32_t cookie, JIX_BML_IMS_CB callback, int32_t flags);
  void UnregisterIMSCallback(int32_t cookie);
  // Has the parameters of OutputEntry but is a member, so it cannot be registered itself; a plain
  // function has to reach it through RoutedBml.
  void OnOutput(const char *session, const char *text);
  // The second parameter sits where NotifyEntry has its code, so the same integer arrives under
  // another name.
  int32_t OnNotify(const char *session, int32_t hvid, const char *text1, const char *text2);
  int32_t OnInteractiveNotify(const char *session, int32_t code, const void *data);
  // Only the block's address arrives, with no session or cookie, so the owner has to be found from
  // the address alone.
  int OnArrayFreed(void *block);
  void SetWrapperCursor(CBmlWrapper &wrapper, const char *name);
  void ApplyCursor(CBmlWrapper &wrapper);
  int32_t OnEvent(int32_t cookie, const JIX_BML_EVENT *event);

  CBmlSessionManager &Sessions() { return sessions_; }
  // The wrapper of a cookie, held for as long as the reference lives.
  WrapperRef Find(int32_t cookie) {
    // Comes before the lock on purpose: a lock that another thread held at the moment of the fork
    // stays held in the child, where nobody can release it.
    if (Inherited(cookie)) return nullptr;
    // Held until the returned reference has been built, so another thread cannot remove the entry
    // between the lookup and the copy.
    BmlLockHold hold(lock_);
    auto it = table_.find(cookie);
    return it == table_.end() ? nullptr : it->second;
  }
  // Find takes this same lock, so code that holds it and calls Find enters it a second time.
  CBmlLock &Lock() { return lock_; }
  bool Initialised() const { return initialised_ != 0; }
  // A borrowed pointer, null while there is no configuration; the object keeps ownership, and
  // replacing the configuration ends its life.
  const CBmlConfig *DefaultConfig() const { return default_config_.get(); }

 private:
  void register_access_callbacks(CBmlWrapper &w, bool &ok);
  void unregister_access_callbacks(CBmlWrapper &w);
  WrapperRef interactive_of(int32_t cookie);
  int32_t run_statement(int32_t cookie, const char *statement, int32_t mode);
  WrapperRef wrapper_of(int32_t cookie);
  WrapperRef session_wrapper_of(int32_t cookie);
  // A bare pointer, unlike the WrapperRef that wrapper_of returns: it keeps nothing alive by
  // itself.
  CBmlTransaction *transaction_of(int32_t cookie);
  CBmlSession *session_of(const CBmlWrapper &w);

  // Declared first and therefore destroyed last, so it still exists while the sessions and the
  // table are torn down.
  CBmlLock lock_;
  std::unique_ptr<CBmlConfig> default_config_;
  uint32_t initialised_ = 0;
  int32_t last_code_ = 0;
  // Written as its own number, so changing kStatementSize does not resize it. It starts zeroed,
  // which with last_code_ reads as code 0 and an empty text.
  char last_text_[32768] = {};
  std::mutex last_error_lock_;
  // Holds references, so removing an entry does not end a wrapper that a caller still got from
  // Find.
  WrapperTable table_;
  CBmlSessionManager sessions_;
  std::vector<std::pair<JIX_BML_OUTPUT_CB, int32_t>> output_callbacks_;
  std::mutex output_lock_;
  // Recursive, so a thread that already holds it can take it again without blocking itself.
  std::recursive_mutex init_lock_;
};

CJixBml &CJixBmlInstance();
// Answers without a call to CJixBmlInstance, whose reference has no null with which to say that
// there is no object.
bool BmlConstructed();
// The object that the session callbacks reach; null before initialisation.
CJixBml *RoutedBml();
void SetRoutedBml(CJixBml *bml);
// The module's handle, set by the library's entry point.
void *ModuleHandle();

}  // namespace bml

#endif
