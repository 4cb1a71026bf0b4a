// Wrapper table and transaction lists.
#include "bml_table.hpp"

#include <cstdlib>
#include <cstring>

namespace bml {

// Keeps the wrappers by cookie and, for a transaction, the lists of memory blocks, variables and
// handed-out records. Blocks are found by address and freed with the transaction, variables are
// found by a zero-based index, and handed records are reused once the client has cleared them.
// CleanupWrapper empties a wrapper before its table entry goes, because a running call may still
// share it. Functions returning int that allocate report a failed allocation as 0, while HandOut
// lets the exception through.
std::unique_ptr<char[]> CopyText(const char *text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text);
  auto copy = std::make_unique<char[]>(n + 1);
  std::memcpy(copy.get(), text, n + 1);
  return copy;
}

// has_entries is set even for a null block or a failed push. After a 0 the block is not on the
// list, so the caller still has to free it.
int CBmlTransaction::AddTrackedMemory(void *block, int32_t kind) {
  has_entries = 1;
  if (!block) return 0;
  try {
    blocks.push_back(std::make_unique<TrackedBlock>(TrackedBlock{block, 0, kind}));
  } catch (...) {
    return 0;
  }
  return 1;
}

TrackedBlock *CBmlTransaction::FindTrackedMemory(void *block, size_t *position) {
  for (size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i]->block == block) {
      if (position) *position = i;
      return blocks[i].get();
    }
  return nullptr;
}

int32_t CBmlTransaction::GetTrackedMemoryFlag(void *block) {
  TrackedBlock *n = FindTrackedMemory(block, nullptr);
  return n ? n->released : 0;
}

int CBmlTransaction::SetTrackedMemoryFlag(void *block, int32_t value) {
  TrackedBlock *n = FindTrackedMemory(block, nullptr);
  if (!n) return 0;
  n->released = value;
  return 1;
}

// Uses std::free, so a tracked block must come from malloc or its kin. Erasing shifts the later
// blocks down, so a position got earlier from FindTrackedMemory no longer holds.
int CBmlTransaction::RemoveTrackedMemory(void *block) {
  size_t pos = 0;
  TrackedBlock *n = FindTrackedMemory(block, &pos);
  if (!n) return 0;
  std::free(n->block);
  blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(pos));
  return 1;
}

int CBmlTransaction::AddTrackedVariable(int32_t *index, const char *name, int32_t arg_index, int32_t is_object,
                                        int32_t is_output, int32_t type, int32_t flags) {
  has_entries = 1;
  if (!name || !*name) return 0;
  try {
    auto rec = std::make_unique<TrackedVariable>();
    const size_t len = std::strlen(name);
    std::memset(rec->inline_name, 0, sizeof rec->inline_name);
    // 63 characters and the terminator fill the inline buffer; 64 go to a copy of their own. An
    // inline name points into its own record, which is why records are allocated singly and never
    // moved by the vector.
    if (len < sizeof rec->inline_name) {
      std::memcpy(rec->inline_name, name, len);
      rec->name = rec->inline_name;
    } else {
      rec->owned_name = CopyText(name);
      rec->name = rec->owned_name.get();
    }
    rec->arg_index = arg_index;
    rec->is_object = is_object;
    rec->is_output = is_output;
    rec->type = type;
    rec->flags = flags;
    rec->minus_one = -1;
    variables.push_back(std::move(rec));
    if (index) *index = static_cast<int32_t>(variables.size() - 1);
  } catch (...) {
    return 0;
  }
  return 1;
}

int CBmlTransaction::TrackedVariableAt(int32_t index, TrackedVariable **element, int32_t *count) {
  if (variables.empty() || index < 0 || static_cast<size_t>(index) >= variables.size()) return 0;
  current = variables[static_cast<size_t>(index)].get();
  if (element) *element = current;
  if (count) *count = static_cast<int32_t>(variables.size());
  return 1;
}

// The pointer stays good while the vector grows, since each record is its own allocation. After
// ReuseRecords the same records are overwritten from handed[0] on.
JIX_VARIABLE *CBmlTransaction::HandOut(const JIX_VARIABLE &value) {
  has_entries = 1;
  if (handed_in_use < handed.size()) {
    *handed[handed_in_use] = value;
  } else {
    handed.push_back(std::make_unique<JIX_VARIABLE>(value));
  }
  return handed[handed_in_use++].get();
}

// With three records in use of which 0 and 2 are cleared, given_back stops at 1 and the answer is
// false until record 1 is cleared too.
bool CBmlTransaction::AllGivenBack() {
  if (handed_in_use == 0 || keeps_outside) return false;
  while (given_back < handed_in_use && handed[given_back]->type == JIX_TYP_UNDEF) ++given_back;
  return given_back == handed_in_use;
}

void CBmlTransaction::ReuseRecords() {
  handed_in_use = 0;
  given_back = 0;
}

void CBmlTransaction::ClearTransaction() {
  variables.clear();  // owned names go with their records
  handed.clear();
  ReuseRecords();
  keeps_outside = false;
  for (auto &b : blocks) std::free(b->block);
  blocks.clear();
  // It pointed into variables, whose records are gone by now.
  current = nullptr;
  has_entries = 0;
}

void CBmlTransaction::DestroyTransaction() {
  ClearTransaction();
  variables.shrink_to_fit();
  blocks.shrink_to_fit();
  handed.shrink_to_fit();
}

CBmlWrapper::CBmlWrapper(int32_t c, const char *cls, int32_t oop, const char *session)
    : cookie(c), out_of_process(oop), in_process((oop & 1) == 0 ? 1 : 0) {
  if (cls && *cls) class_name = CopyText(cls);
  if (session && *session) session_name = CopyText(session);
  statement = std::make_unique<char[]>(32768);
}

int InsertWrapper(WrapperTable &table, int32_t cookie, const char *class_name, int32_t out_of_process,
                  const char *session) {
  // A known cookie counts as success and its wrapper stays as it is: the new class and session
  // names are ignored.
  if (table.count(cookie)) return 1;
  try {
    table.emplace(cookie, std::make_shared<CBmlWrapper>(cookie, class_name, out_of_process, session));
  } catch (...) {
    return 0;
  }
  return 1;
}

void CleanupWrapper(CBmlWrapper &w) {
  w.class_name.reset();
  w.session_name.reset();
  w.object_variable.reset();
  // The access goes first: it forgets the records the transaction handed
  // out before they go.
  if (w.access) {
    // A bare pointer beside the owning one: cleared first so that it never outlives the access.
    w.interactive_access = nullptr;
    w.access.reset();
  }
  w.transaction.reset();
}

int SetVariableName(CBmlWrapper &w, const char *text) {
  if (!text || !*text) return 0;
  try {
    // The copy is made before the old name is let go, so a failed allocation leaves the old name
    // in place.
    w.object_variable = CopyText(text);
  } catch (...) {
    return 0;
  }
  return 1;
}

void ClearVariableName(CBmlWrapper &w) {
  w.hvid = 0;
  w.object_variable.reset();
}

CBmlWrapper *FindWrapper(WrapperTable &table, int32_t cookie) {
  auto it = table.find(cookie);
  return it == table.end() ? nullptr : it->second.get();
}

CBmlWrapper *FindWrapperByHeapId(WrapperTable &table, const char *session, uint32_t hvid) {
  const bool named = session && *session;
  for (auto &[cookie, w] : table) {
    if (w->hvid != hvid) continue;
    if (!named && w->in_process == 1) return w.get();
    if (named && w->in_process == 0 && w->session_name && std::strcmp(w->session_name.get(), session) == 0)
      return w.get();
  }
  return nullptr;
}

// The map is ordered, so the lowest matching cookie wins; 0 means that none matched.
int32_t FirstCookieOfSession(WrapperTable &table, const char *session) {
  const bool named = session && *session;
  for (auto &[cookie, w] : table) {
    if (!named && w->in_process == 1) return cookie;
    if (named && w->session_name && std::strcmp(w->session_name.get(), session) == 0) return cookie;
  }
  return 0;
}

// Returns 1 for an unknown cookie as well, so erasing twice does no harm.
int EraseWrapper(WrapperTable &table, int32_t cookie) {
  auto it = table.find(cookie);
  if (it != table.end()) {
    CleanupWrapper(*it->second);
    table.erase(it);
  }
  return 1;
}

void ClearWrappers(WrapperTable &table) {
  for (auto &[cookie, w] : table) CleanupWrapper(*w);
  table.clear();
}

}  // namespace bml
