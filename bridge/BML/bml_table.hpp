// The wrapper records by cookie, and the lists of a transaction.
#ifndef JIX_BML_TABLE_HPP
#define JIX_BML_TABLE_HPP

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "bml_access.hpp"

namespace bml {

struct TrackedBlock {
  void *block;
  int32_t released;  // set when the core has freed an array over the block
  int32_t kind;      // 1: JIX_BML_AllocateMemory, 0: handed out by interactive operations
};

struct TrackedVariable {
  char *name;
  int32_t arg_index;
  int32_t is_object;
  int32_t is_output;
  int32_t type;
  int32_t flags;
  int32_t minus_one;
  char inline_name[64];
  std::unique_ptr<char[]> owned_name;  // a name of 64 characters or more
};

class CBmlTransaction {
 public:
  CBmlTransaction() = default;
  CBmlTransaction(const CBmlTransaction &) = delete;
  CBmlTransaction &operator=(const CBmlTransaction &) = delete;
  ~CBmlTransaction() { DestroyTransaction(); }

  int AddTrackedMemory(void *block, int32_t kind);
  TrackedBlock *FindTrackedMemory(void *block, size_t *position);
  int32_t GetTrackedMemoryFlag(void *block);
  int SetTrackedMemoryFlag(void *block, int32_t value);
  int RemoveTrackedMemory(void *block);
  int AddTrackedVariable(int32_t *index, const char *name, int32_t arg_index, int32_t is_object, int32_t is_output,
                         int32_t type, int32_t flags);
  int TrackedVariableAt(int32_t index, TrackedVariable **element, int32_t *count);
  JIX_VARIABLE *HandOut(const JIX_VARIABLE &value);
  // True when every record in use has been given back by the client (it
  // cleared the record) and nothing else points at what the access keeps:
  // the access may then free its copies and the records are used again. A
  // record given back stays so: each look goes on from the first record
  // not seen given back yet, so that a client that gives every value back
  // before its next read is seen to at that read, and one that keeps its
  // first value costs a look at one record.
  bool AllGivenBack();
  void ReuseRecords();
  void ClearTransaction();
  void DestroyTransaction();

  uint32_t has_entries = 0;
  std::vector<std::unique_ptr<TrackedBlock>> blocks;
  std::vector<std::unique_ptr<TrackedVariable>> variables;
  // The records handed to the client, which the client may clear: the
  // session's own records stay untouched.
  std::vector<std::unique_ptr<JIX_VARIABLE>> handed;
  size_t handed_in_use = 0;  // handed[0, handed_in_use) are the client's
  size_t given_back = 0;     // handed[0, given_back) have been seen given back
  // A copied-back output text points into what the access keeps, outside
  // the handed records: nothing is freed before the transaction ends.
  bool keeps_outside = false;
  TrackedVariable *current = nullptr;
};

struct CBmlWrapper {
  CBmlWrapper(int32_t cookie, const char *class_name, int32_t out_of_process, const char *session);
  ~CBmlWrapper() = default;
  CBmlWrapper(const CBmlWrapper &) = delete;
  CBmlWrapper &operator=(const CBmlWrapper &) = delete;

  int32_t cookie = 0;
  std::unique_ptr<char[]> class_name;
  std::unique_ptr<char[]> session_name;
  int32_t out_of_process = 0;
  int32_t in_process = 1;
  uint32_t hvid = 0;
  std::unique_ptr<char[]> object_variable;
  std::unique_ptr<char[]> statement;  // 32768 characters
  int32_t cursor = 8;
  int32_t pointer_inside = 0;
  JIX_BML_NOTIFY_CB notify = nullptr;
  JIX_BML_IMS_CB ims = nullptr;
  int32_t ims_flags = 0;
  JIX_BML_CMDDONE_CB done = nullptr;
  void *done_user = nullptr;
  JIX_BML_INTERACTIVE_CB interactive = nullptr;
  void *interactive_user = nullptr;
  CJixInteractiveAccess *interactive_access = nullptr;
  std::unique_ptr<CJixAccess> access;
  std::unique_ptr<CBmlTransaction> transaction;
  // Whether this wrapper's registrations with the access callbacks and its
  // session record are outstanding, so that each is undone once.
  bool callbacks_registered = false;
  bool joined = false;
};

// A wrapper is shared between the table and the calls that use it: a call
// holds it for its whole length, and a release goes ahead only when the
// table holds the last reference.
using WrapperRef = std::shared_ptr<CBmlWrapper>;
using WrapperTable = std::map<int32_t, WrapperRef>;

int InsertWrapper(WrapperTable &table, int32_t cookie, const char *class_name, int32_t out_of_process,
                  const char *session);
void CleanupWrapper(CBmlWrapper &wrapper);
int SetVariableName(CBmlWrapper &wrapper, const char *text);
void ClearVariableName(CBmlWrapper &wrapper);
inline const char *GetClassName(const CBmlWrapper &wrapper) { return wrapper.class_name.get(); }
CBmlWrapper *FindWrapper(WrapperTable &table, int32_t cookie);
CBmlWrapper *FindWrapperByHeapId(WrapperTable &table, const char *session, uint32_t hvid);
int32_t FirstCookieOfSession(WrapperTable &table, const char *session);
int EraseWrapper(WrapperTable &table, int32_t cookie);
void ClearWrappers(WrapperTable &table);
inline void DestroyWrapperTable(WrapperTable &table) { ClearWrappers(table); }

std::unique_ptr<char[]> CopyText(const char *text);

}  // namespace bml

#endif
