// The in-process access: the core library loaded into the client's process.
#ifndef JIX_BML_INPROC_HPP
#define JIX_BML_INPROC_HPP

#include "bml_access.hpp"
#include "bml_loader.hpp"

namespace bml {

class CJixInProc : public CJixAccess {
 public:
  CJixInProc();
  ~CJixInProc() override;
  int32_t Initialize(const char *session, CBmlConfig *config) override;
  void Release() override;
  void ReleaseTemporaries() override;
  void ResetExecution() override;
  BmlErrorState *GetErrorState() override;
  int32_t AttachObjectVariable(const char *name, uint32_t hvid) override;
  int32_t Abort() override;
  int32_t PushOutputFunction(JIX_TOUT_OUTF fn) override;
  int32_t ExecuteString(const char *statement, int32_t mode, void *out) override;
  int32_t SetVariable(const char *name, JIX_VARIABLE *value, int32_t copy) override;
  JIX_VARIABLE *GetVariable(const char *name, int32_t create, int32_t copy) override;
  void *AllocateMemory(int64_t count) override;
  void FreeMemory(void *p) override;
  int32_t ClearErrorState() override;
  void KeepHandedOut(JIX_VARIABLE *source, JIX_VARIABLE *client) override;

  // Whether the in-process core of this process is initialised.
  static bool CoreInitialized();
  // Gives back what the core's allocator keeps of freed large blocks, when
  // the core is bound.
  static void ReleaseCoreCache();

 protected:
  void RaiseInterrupt() override;

 private:
  void fail(int32_t code, const std::string &text);
  BmlErrorState own_state_{};
  uint32_t counted_ = 1;
};

}  // namespace bml

#endif
