// Trees of numbered handles, each holding one value: HANDLE_CREATE (also
// HANDLE_NEW), HANDLE_FREE, HANDLE_VALUE, HANDLE_MOVE and HANDLE_INFO, and the
// operations the garbage collector and the session reset call.
#include "runtime/heap/handle.hpp"

#include <cstring>
#include <vector>

#include "runtime/values/copy.hpp"
#include "runtime/heap/heap.hpp"

namespace jix {
namespace {

// Keeps each handle in two structures at once: a hash table by identifier, for lookup, and a tree
// of parent and sibling links under a hidden root, for the relations. Creating a handle takes a
// zeroed record from a node pool, gives it an identifier and a bucket, then links it into the
// tree; freeing undoes this for a whole subtree. The language-level routines turn identifiers into
// records through JIX_HandleLookup and check a relation before they change a link. They share one
// static table, whose values are offered to the garbage collector as roots.
struct HandleRec {
  HandleRec *chain;  // next record of the bucket, identifiers descending
  uint32_t id;
  HandleRec *parent;
  HandleRec *first_child;
  HandleRec *next_sibling;
  JIX_VARIABLE value;
};

constexpr int kBuckets = 421;
constexpr int kPoolBlock = 20;

struct HandleTable {
  HandleRec *buckets[kBuckets] = {};
  HandleRec root{};  // never in the table; its children are the top level
  // The identifier issued last; 0 means none yet, so the first handle gets 1.
  uint32_t counter = 0;
  // Set once the counter has passed 0 again. From then on an identifier may still be in use and
  // has to be looked up before it is issued.
  bool wrapped = false;
  JIX_LINKNODE_POOL pool{};
};

HandleTable &table() {
  static HandleTable t;
  return t;
}

HandleRec *find(uint32_t id) {
  // Chains run in descending order, so the walk stops at the first smaller identifier. With 422
  // and 1 in bucket 1, a search for 843 (also bucket 1) ends at 422 at once.
  for (HandleRec *r = table().buckets[id % kBuckets]; r && r->id >= id; r = r->chain)
    if (r->id == id) return r;
  return nullptr;
}

void insert(HandleRec *n) {
  // Keeps the descending order that find relies on: 422 goes in front of 1 in bucket 1. Before the
  // counter wraps, a new identifier is the largest so far and lands at the head.
  HandleRec **p = &table().buckets[n->id % kBuckets];
  while (*p && (*p)->id > n->id) p = &(*p)->chain;
  n->chain = *p;
  *p = n;
}

bool remove_from_table(HandleRec *n) {
  for (HandleRec **p = &table().buckets[n->id % kBuckets]; *p; p = &(*p)->chain)
    if (*p == n) {
      *p = n->chain;
      return true;
    }
  return false;
}

// Calls f for every handle value that holds something.
template <class F> void for_each_value(F f) {
  // Walks the buckets and not the tree, so handles at any depth are reached without recursion. The
  // root is in no bucket and is not visited.
  for (HandleRec *b : table().buckets)
    for (HandleRec *r = b; r; r = r->chain)
      if (r->value.type != JIX_TYP_UNDEF) f(&r->value);
}

// The handle values are roots of the garbage collector, offered once the
// first handle is made.
void offer_roots() {
  // Guards against a second registration, which would have the same values visited twice.
  static bool offered = false;
  if (offered) return;
  heap_add_root_source([](HeapRootVisit visit) { for_each_value(visit); });
  offered = true;
}

HandleRec *new_record() {
  offer_roots();
  auto *r = static_cast<HandleRec *>(JIX_LinkNodeAlloc(&table().pool, kPoolBlock, sizeof(HandleRec),
                                                       "getting handle record memory", MSG_LONGJMP, nullptr));
  // A node from the pool may carry the contents of a released record. Zeroing makes the links null
  // and the value undefined, which link and the first store into the value build on.
  std::memset(r, 0, sizeof *r);
  return r;
}

void release_record(HandleRec *r) { JIX_LinkNodeFree(&table().pool, r, sizeof(HandleRec)); }

// Issues the next free identifier to r and puts r into the table.
void issue_id(HandleRec *r) {
  HandleTable &t = table();
  bool zero_seen = false;
  for (;;) {
    // Zero is skipped because HANDLE_MOVE and HANDLE_INFO use it for "no handle". Meeting zero
    // twice in one call means that every other identifier was tried and found taken, so the
    // record, not yet in the table, is released before the error.
    ++t.counter;
    if (t.counter == 0) {
      t.wrapped = true;
      if (zero_seen) {
        release_record(r);
        JIX_Message(JIX_M_HANDLE_NOMOREIDS, MSG_LONGJMP);
      }
      zero_seen = true;
      continue;
    }
    if (t.wrapped && find(t.counter)) continue;
    break;
  }
  r->id = t.counter;
  insert(r);
}

void unlink(HandleRec *n) {
  // Finds the pointer that leads to n, be it the parent's first_child or a sibling's next_sibling,
  // so the first child needs no case of its own. n->parent keeps its old value until link sets it.
  HandleRec *parent = n->parent ? n->parent : &table().root;
  for (HandleRec **p = &parent->first_child; *p; p = &(*p)->next_sibling)
    if (*p == n) {
      *p = n->next_sibling;
      break;
    }
  n->next_sibling = nullptr;
}

// Top-level handles are children of the hidden root, which must not show up as a parent.
bool top_level(const HandleRec *h) { return h->parent == &table().root || !h->parent; }

// Relations of a new or moved handle to its reference handle.
enum Relation { kLastChild = 0, kFirstChild = 1, kNextSibling = 2, kPriorSibling = 3 };

// n must be in no sibling list when this is called, since its parent and next_sibling are
// overwritten. With children a, b under h, kLastChild gives a, b, n and kFirstChild gives n, a, b.
void link(HandleRec *h, Relation r, HandleRec *n) {
  // No reference handle means the top level. The root has no siblings, so the sibling relations
  // become kFirstChild there.
  if (!h) {
    h = &table().root;
    if (r == kNextSibling || r == kPriorSibling) r = kFirstChild;
  }
  switch (r) {
    case kNextSibling:
      n->parent = h->parent;
      n->next_sibling = h->next_sibling;
      h->next_sibling = n;
      break;
    case kPriorSibling: {
      n->parent = h->parent;
      // Needs h->parent to be set and h to be in its list, or the walk would run off the end.
      HandleRec **p = &h->parent->first_child;
      while (*p != h) p = &(*p)->next_sibling;
      n->next_sibling = h;
      *p = n;
      break;
    }
    case kFirstChild:
      n->parent = h;
      n->next_sibling = h->first_child;
      h->first_child = n;
      break;
    case kLastChild: {
      n->parent = h;
      HandleRec **p = &h->first_child;
      while (*p) p = &(*p)->next_sibling;
      n->next_sibling = nullptr;
      *p = n;
      break;
    }
  }
}

// The relation of the keywords; at most one may be given.
Relation relation(int first_child, int sibling, int prior_sibling) {
  // Each keyword counts as 0 or 1 whatever its value, so FIRST_CHILD=5 alone is no conflict.
  if ((first_child != 0) + (sibling != 0) + (prior_sibling != 0) > 1)
    JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  return first_child ? kFirstChild : sibling ? kNextSibling : prior_sibling ? kPriorSibling : kLastChild;
}

HandleRec *lookup_arg(JIX_VPTR v) {
  // The unsigned cast undoes the signed one with which fn_handle_create returned the identifier.
  // An unknown identifier raises an error here, so callers use the result without a null test.
  return reinterpret_cast<HandleRec *>(JIX_HandleLookup(static_cast<uint32_t>(JIX_LongScalar(v)), 1));
}

void free_subtree(HandleRec *h, bool top) {
  for (HandleRec *c = h->first_child; c;) {
    // Read before the recursive call, which gives c back to the pool.
    HandleRec *next = c->next_sibling;
    free_subtree(c, false);
    c = next;
  }
  if (!remove_from_table(h))
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "attempt to delete nonexistent handle from hash table");
  // Only the top of the subtree hangs in a list that survives. The descendants skip the unlinking
  // because their parent's record goes as well.
  if (top) unlink(h);
  JIX_Delvar(&h->value);
  release_record(h);
}

}  // namespace

JIX_VPTR fn_handle_create(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int first_child, sibling, prior_sibling, no_copy;
    JIX_VPTR value;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"FIRST_CHILD", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), first_child)},
      {"NO_COPY", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), no_copy)},
      {"PRIOR_SIBLING", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), prior_sibling)},
      {"SIBLING", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), sibling)},
      {"VALUE", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), value)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[1] = {nullptr};
  const int n = JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  const Relation r = relation(kw.first_child, kw.sibling, kw.prior_sibling);
  // Without a positional argument h stays null and the new handle goes to the top level.
  HandleRec *h = n ? lookup_arg(plain[0]) : nullptr;
  if (h && (r == kNextSibling || r == kPriorSibling) && top_level(h))
    JIX_Message(JIX_M_HANDLE_NOTLH_SIBLING, MSG_LONGJMP, JIX_VarName(plain[0]));
  // The record is made only after the keywords and the reference handle have been accepted, so a
  // refused call leaves no handle behind.
  HandleRec *rec = new_record();
  issue_id(rec);
  link(h, r, rec);
  if (kw.value) JIX_VarCopy_strip(kw.value, &rec->value, kw.no_copy);
  if (kw._jix_kw_free) JIX_KWFree();
  return JIX_GettmpLong(static_cast<JIX_LONG>(rec->id));
}

void pro_handle_free(int, JIX_VPTR argv[], char *) { free_subtree(lookup_arg(argv[0]), true); }

void pro_handle_value(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int set, no_copy;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"NO_COPY", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), no_copy)},
      {"SET", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), set)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[2] = {nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  HandleRec *h = lookup_arg(plain[0]);
  JIX_VPTR v = plain[1];
  if (kw.set) {
    // Setting from an undefined variable empties the handle instead of copying.
    if (v->type != JIX_TYP_UNDEF)
      JIX_VarCopy_strip(v, &h->value, kw.no_copy);
    else
      JIX_Delvar(&h->value);
    return;
  }
  // Storing a zero first makes a variable that cannot be written fail here, while the handle still
  // has its value. Without it, NO_COPY could start moving the value before the refusal.
  JIX_VPTR zero = JIX_GettmpLong(0);
  JIX_VarCopy(zero, v);
  if (kw.no_copy && h->value.type != JIX_TYP_UNDEF) {
    JIX_VarCopy_strip(&h->value, v, 1);
    // The contents now belong to v, so the handle's variable is reset without freeing anything.
    h->value = JIX_VARIABLE{};
  } else if (h->value.type != JIX_TYP_UNDEF) {
    JIX_VarCopy(&h->value, v);
  } else {
    // The handle holds nothing: the zero stored above is removed and v ends up undefined.
    JIX_Delvar(v);
  }
}

void pro_handle_move(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int first_child, sibling, prior_sibling;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"FIRST_CHILD", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), first_child)},
      {"PRIOR_SIBLING", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), prior_sibling)},
      {"SIBLING", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), sibling)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[2] = {nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  const Relation r = relation(kw.first_child, kw.sibling, kw.prior_sibling);
  // A reference of 0 stands for the top level and is not looked up.
  HandleRec *s = JIX_LongScalar(plain[0]) == 0 ? nullptr : lookup_arg(plain[0]);
  HandleRec *m = lookup_arg(plain[1]);
  if (s && (r == kNextSibling || r == kPriorSibling) && top_level(s))
    JIX_Message(JIX_M_HANDLE_NOTLH_SIBLING, MSG_LONGJMP, JIX_VarName(plain[0]));
  // Climbs from the new reference handle to the root. If m is met, s is m itself or lies below it,
  // and the move would cut a loop off from the tree. Example: 7 is a child of 5; moving 5 under 7
  // visits 7, then 5, and is refused.
  for (HandleRec *a = s; a && a != &table().root; a = a->parent)
    if (a == m) JIX_Message(JIX_M_HANDLE_MOVELOOP, MSG_LONGJMP, JIX_VarName(plain[0]), JIX_VarName(plain[1]));
  // Has to come before link, which overwrites the next_sibling that the old list still needs.
  unlink(m);
  link(s, r, m);
}

JIX_VPTR fn_handle_info(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int valid_id, first_child, sibling, next_sibling, num_children, parent;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"FIRST_CHILD", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), first_child)},
      {"NEXT_SIBLING", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), next_sibling)},
      {"NUM_CHILDREN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), num_children)},
      {"PARENT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), parent)},
      {"SIBLING", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), sibling)},
      {"VALID_ID", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), valid_id)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  // 0, with none of these keywords set, selects the plain validity test. SIBLING and NEXT_SIBLING
  // are the same request.
  const int selector = (kw.first_child ? 1 : 0) | (kw.sibling || kw.next_sibling ? 2 : 0) |
                       (kw.num_children ? 3 : 0) | (kw.parent ? 4 : 0);
  JIX_VPTR ids = plain[0];
  if ((ids->flags & JIX_VAR_FILE) || ids->type == JIX_TYP_STRUCT || ids->type == JIX_TYP_PTR ||
      ids->type == JIX_TYP_OBJREF)
    JIX_VarEnsureSimple(ids);
  JIX_VPTR c = JIX_VarTypeConvert(ids, JIX_TYP_LONG);
  JIX_VPTR out = c;
  // A temporary from the conversion is reused for the result, so src and dst may be the same
  // memory; the loop reads each identifier before it writes that element. Otherwise a new result
  // of the same shape is made and the caller's variable stays unchanged.
  if (!(c->flags & JIX_VAR_TEMP)) {
    if (c->flags & JIX_VAR_ARRAY) {
      JIX_MakeTempArray(JIX_TYP_LONG, c->value.arr->n_dim, c->value.arr->dim, JIX_ARR_FILL_NONE, &out);
    } else {
      out = JIX_GettmpLong(0);
    }
  }
  const bool array = c->flags & JIX_VAR_ARRAY;
  const JIX_MEMINT n = array ? c->value.arr->n_elts : 1;
  const JIX_LONG *src = array ? reinterpret_cast<const JIX_LONG *>(c->value.arr->data) : &c->value.l;
  JIX_LONG *dst = (out->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_LONG *>(out->value.arr->data) : &out->value.l;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    const uint32_t id = static_cast<uint32_t>(src[i]);
    // Only the validity test accepts an unknown identifier and answers 0 for it; the other
    // selectors raise an error, so h can be used below without a null test.
    auto *h = reinterpret_cast<HandleRec *>(JIX_HandleLookup(id, selector != 0));
    JIX_LONG v = 0;
    switch (selector) {
      case 0: v = h != nullptr; break;
      case 1: v = h->first_child ? h->first_child->id : 0; break;
      // Top-level handles are chained under the root too, but are reported as having no sibling.
      case 2: v = (!top_level(h) && h->next_sibling) ? h->next_sibling->id : 0; break;
      case 3:
        for (HandleRec *k = h->first_child; k; k = k->next_sibling) ++v;
        break;
      case 4: v = top_level(h) ? 0 : h->parent->id; break;
      default: JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
    }
    dst[i] = v;
  }
  if (c != ids && c != out) JIX_Deltmp(c);
  return out;
}

}  // namespace jix

extern "C" {

// With report set, an unknown identifier does not return to the caller; with report 0 it gives
// null.
void *JIX_HandleLookup(uint32_t id, int report) {
  jix::HandleRec *r = jix::find(id);
  if (!r && report) JIX_Message(JIX_M_HANDLE_BADID, MSG_LONGJMP, static_cast<int>(id));
  return r;
}

void JIX_HandleHeapVarSearch(int kinds, JIX_HEAPVAR_SEARCH_CB callback) {
  jix::for_each_value([&](JIX_VPTR v) { JIX_HeapVarSearch(kinds, v, nullptr, callback); });
}

void JIX_HandleHelpHashTable(void) {
  JIX_HashTableHelp(
      reinterpret_cast<void **>(jix::table().buckets), jix::kBuckets, "Handle ID",
      [](int32_t) {
        JIX_LINKNODE_POOL &pool = jix::table().pool;
        JIX_ToutPrintf(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, "    Unused Handle Record Structs:  %d/%d",
                       static_cast<int>(JIX_LinkNodeFreeLength(&pool)), static_cast<int>(pool.n_nodes));
      },
      nullptr);
}

void JIX_HandleFreeAll(void) {
  jix::HandleTable &t = jix::table();
  for (jix::HandleRec *&b : t.buckets) {
    for (jix::HandleRec *r = b; r;) {
      // Saved first, because release_record hands r back to the pool.
      jix::HandleRec *next = r->chain;
      JIX_Delvar(&r->value);
      jix::release_record(r);
      r = next;
    }
    b = nullptr;
  }
  // The root's child pointer would otherwise lead to released records. With the counter at 0 as
  // well, the next handle is numbered 1 again.
  t.root = jix::HandleRec{};
  t.counter = 0;
  t.wrapped = false;
}

}  // extern "C"
