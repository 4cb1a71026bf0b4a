// The HASH class: an open-addressing table of key and value pointer heap
// variables kept in a pointer heap variable the object names. The value
// hash, the key comparison, the slot search, the table rebuild and the
// deletion repair are here, and so are the class's methods and operators.
#pragma once

#include <cstdint>

#include "jix_export.h"

namespace jix {

// One slot of the table: the key's and the value's heap variables (0: empty).
struct HashEntry {
  JIX_HVID key;
  JIX_HVID value;
};
static_assert(sizeof(HashEntry) == 8, "a slot is two identifiers");

// Flag bit 0 of a HASH: strings are compared and hashed ignoring case.
constexpr JIX_LONG kHashFoldCase = 1;

// The one-at-a-time hash of n bytes (each read as signed) with seed h.
uint32_t hash_bytes(uint32_t h, const void *bytes, size_t n);
// The hash of one element of type at address, with seed h; strings are
// upper-cased first with fold. v names the value in messages.
uint32_t hash_scalar(int type, const void *at, uint32_t h, bool fold, JIX_VPTR v);
// JIX_HASHVAR: a scalar's hash, or the elements' hashes chained.
uint32_t hash_value(JIX_VPTR v);
// Whether key a equals the stored key b.
bool hash_keys_equal(JIX_VPTR a, JIX_VPTR b, bool fold);

// The result of a slot search: found, and the slot where it ended.
struct HashProbe {
  bool found;
  JIX_ULONG slot;
};
// Searches the table of the HASH object for key.
HashProbe hash_search(JIX_HEAPVAR *obj, JIX_VPTR key);
// Makes a new table of 1 << (bits AND 31) slots and moves the entries into it.
void hash_rebuild(JIX_HEAPVAR *obj, JIX_ULONG bits);
// Closes the hole just emptied at slot so that every key stays reachable.
void hash_reconcile(JIX_HEAPVAR *obj, JIX_ULONG hole);

// For FOREACH: true when v is a HASH; n receives its entry count.
bool hash_foreach_count(JIX_VPTR v, JIX_MEMINT &n);
// The i-th entry (in slot order) of the HASH v: its value into var, and
// its key into key when key is not null.
void hash_entry_into(JIX_VPTR v, JIX_MEMINT i, JIX_VPTR var, JIX_VPTR key);

}  // namespace jix

extern "C" {
JIX_VPTR JIX_HASHVAR(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_HashSearch(int argc, JIX_VPTR argv[], char *argk);
void JIX_HashReconcile(int argc, JIX_VPTR argv[], char *argk);
void JIX_HashRehash(int argc, JIX_VPTR argv[], char *argk);
void JIX_HashValidate(int argc, JIX_VPTR argv[], char *argk);

void JIX_HashDefine(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_HashNew(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_HashInit(int argc, JIX_VPTR argv[], char *argk);
void JIX_HashCleanup(int argc, JIX_VPTR argv[], char *argk);
void JIX_HashSet(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_HashCount(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_HashHasKey(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_HashKeys(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_HashValues(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_HashWhere(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_HashToStruct(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_HashRemoveFunction(int argc, JIX_VPTR argv[], char *argk);
void JIX_HashRemove(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_HashBrackets(int argc, JIX_VPTR argv[], char *argk);
void JIX_HashBracketsStore(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_HashPrint(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_HashPlus(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_HashForeach(int argc, JIX_VPTR argv[], char *argk);
}
