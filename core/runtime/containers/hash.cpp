// HASH: the value hash, key comparison, slot search, table rebuild and
// deletion repair over the slot table, the native methods SEARCH,
// RECONCILE, REHASH and VALIDATE, and the class built on them: HASH(),
// INIT, CLEANUP, SET, COUNT, HASKEY, KEYS, VALUES, WHERE, TOSTRUCT, REMOVE,
// the subscript, PRINT, + and FOREACH overloads.
#include "runtime/containers/hash.hpp"
#include "runtime/heap/heap.hpp"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/containers/class_fields.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/values/convert.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/containers/list.hpp"
#include "runtime/heap/obj.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/structs/struct_routines.hpp"
#include "runtime/structs/structref.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/types.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

// Bits of the table a new HASH starts with (16 slots); the table doubles
// whenever more than half of its slots are taken.
constexpr JIX_ULONG kStartBits = 4;

[[noreturn]] void user_error(const std::string &text) {
  JIX_Message(JIX_M_USER_ERR, MSG_LONGJMP, text.c_str());
  __builtin_unreachable();
}

[[noreturn]] void var_error(int code, JIX_VPTR v) {
  JIX_MessageVarError(code, v, MSG_LONGJMP);
  __builtin_unreachable();
}

JIX_IDENT *upper_ident(const char *text) {
  return JIX_IdentHash(text, static_cast<int32_t>(std::strlen(text)), JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
}

bool is_null(JIX_VPTR v) { return v->type == JIX_TYP_UNDEF && (v->flags & JIX_VAR_NULL); }
UCHAR *data_of(JIX_VPTR v) { return var_is_array(v) ? v->value.arr->data : reinterpret_cast<UCHAR *>(&v->value); }

// ---- The value hash -----------------------------------------------------------

uint32_t hash_double(double d, uint32_t h) { return hash_bytes(h, &d, sizeof d); }

template <class T> uint32_t hash_wide(T v, uint32_t h) {
  constexpr T kExact = (T{1} << 53) - 1;
  bool exact = std::is_signed_v<T> ? (v >= -kExact && v <= kExact) : v <= kExact;
  return exact ? hash_double(static_cast<double>(v), h) : hash_bytes(h, &v, sizeof v);
}

template <class C> uint32_t hash_complex(const C &c, uint32_t h) {
  uint32_t h1 = hash_double(static_cast<double>(c.r), h);
  if (c.i != 0 || std::isnan(c.i)) return ~hash_double(static_cast<double>(c.i), h1);
  return h1;
}

uint32_t hash_string(const JIX_STRING &s, uint32_t h, bool fold) {
  if (s.slen <= 0) return hash_bytes(h, "", 0);
  if (!fold) return hash_bytes(h, s.s, static_cast<size_t>(s.slen));
  auto *upper = static_cast<char *>(JIX_MemAlloc(static_cast<size_t>(s.slen), "jix_hashVarInternal", MSG_LONGJMP));
  for (size_t i = 0; i < static_cast<size_t>(s.slen); i++)
    upper[i] = static_cast<char>(std::toupper(static_cast<UCHAR>(s.s[i])));
  uint32_t out = hash_bytes(h, upper, static_cast<size_t>(s.slen));
  JIX_MemFree(upper, "jix_hashVarInternal", MSG_RET);
  return out;
}

// ---- Key comparison -----------------------------------------------------------

bool real_type(int t) {
  switch (t) {
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_UINT:
    case JIX_TYP_LONG:
    case JIX_TYP_ULONG:
    case JIX_TYP_FLOAT:
    case JIX_TYP_DOUBLE:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return true;
    default: return false;
  }
}
bool wide_type(int t) { return t == JIX_TYP_LONG64 || t == JIX_TYP_ULONG64; }

double as_double(int type, const JIX_ALLTYPES &v) {
  switch (type) {
    case JIX_TYP_BYTE: return v.c;
    case JIX_TYP_INT: return v.i;
    case JIX_TYP_UINT: return v.ui;
    case JIX_TYP_LONG: return v.l;
    case JIX_TYP_ULONG: return v.ul;
    case JIX_TYP_FLOAT: return static_cast<double>(v.f);
    case JIX_TYP_DOUBLE: return v.d;
    case JIX_TYP_LONG64: return static_cast<double>(v.l64);
    case JIX_TYP_ULONG64: return static_cast<double>(v.ul64);
    default: return 0;
  }
}

void key_checks(JIX_VPTR v) {
  if (v->flags & JIX_VAR_NOSCALAR_MASK) var_error(JIX_M_NOTSCALAR, v);
  if (v->type == JIX_TYP_UNDEF) var_error(JIX_M_UNDEFVAR, v);
  if (v->type > 15) JIX_Message(JIX_M_BADTYPE, MSG_LONGJMP, JIX_VarName(v));
}

bool same_bytes(const void *a, const void *b, size_t n) { return std::memcmp(a, b, n) == 0; }

// ---- The slot table of a HASH object ---------------------------------------------

// The tags of the instance data the table code reads and writes.
struct Tags {
  JIX_HVID *data;
  JIX_LONG *size, *bits, *count, *flags;
};

Tags tags_of(JIX_HEAPVAR *obj) {
  static JIX_IDENT *const names[] = {field_ident("TABLE_DATA"), field_ident("TABLE_SIZE"), field_ident("TABLE_BITS"),
                                     field_ident("TABLE_COUNT"), field_ident("FLAGS")};
  JIX_MEMINT at[5];
  field_offsets(obj->var.value.s.sdef, names, 5, at);
  UCHAR *base = obj->var.value.s.arr->data;
  auto field = [&](int k) { return reinterpret_cast<JIX_LONG *>(base + at[k]); };
  return Tags{reinterpret_cast<JIX_HVID *>(base + at[0]), field(1), field(2), field(3), field(4)};
}

JIX_ULONG size_of(const Tags &t) { return static_cast<JIX_ULONG>(*t.size); }
bool fold_of(const Tags &t) { return (*t.flags & kHashFoldCase) != 0; }

// ---- The probe memo ---------------------------------------------------------------
//
// A probe needs the hash of the key in each slot it passes, and that key is
// a heap variable found through the heap's table. The memo of a slot table
// keeps, per slot, the identifier of the key whose hash it holds: an entry
// counts only while the slot still holds that key, so slots written by any
// code (the methods here, or a program working on the table itself) are
// never misread, and a slot's key is looked up only when its hash matches.

struct SlotMemo {
  JIX_HVID key;  // 0: nothing known
  uint32_t hash;
};
static_assert(sizeof(SlotMemo) == 8, "a memo is as large as its slot");

struct TableMemo {
  JIX_HEAPVAR *table = nullptr;
  bool fold = false;
  std::vector<SlotMemo> slots;
};

// By the identifier of the slot table's heap variable; the last one used
// is kept at hand. An entry goes with its table (a rebuild, CLEANUP, REMOVE
// of every entry) and with the session's heap.
std::unordered_map<JIX_HVID, TableMemo> g_memos;
JIX_HVID g_last_table = 0;
TableMemo *g_last_memo = nullptr;

void forget_memo(JIX_HVID table) {
  if (!table) return;
  if (table == g_last_table) g_last_table = 0, g_last_memo = nullptr;
  g_memos.erase(table);
}

SlotMemo *memo_of(JIX_HVID id, JIX_HEAPVAR *table, JIX_ULONG size, bool fold) {
  TableMemo *m = id == g_last_table ? g_last_memo : nullptr;
  if (!m) {
    m = &g_memos[id];
    g_last_table = id;
    g_last_memo = m;
  }
  if (m->table != table || m->fold != fold || m->slots.size() != size) {
    m->table = table;
    m->fold = fold;
    m->slots.assign(size, SlotMemo{});
  }
  return m->slots.data();
}

// The table of a HASH object as one operation sees it; taken again after
// anything that can run a program (a CLEANUP) or rebuild the table.
struct Table {
  Tags t;
  HashEntry *slots;
  SlotMemo *memo;
  JIX_ULONG size;
  bool fold;
};

// The table must name a heap variable holding at least TABLE_SIZE slots.
Table table_of(const Tags &t) {
  JIX_HEAPVAR *table = *t.data ? JIX_HeapVarHashFind(*t.data) : nullptr;
  if (!table || table->var.type != JIX_TYP_STRUCT || !var_is_array(&table->var) ||
      static_cast<JIX_UMEMINT>(table->var.value.s.arr->n_elts) < size_of(t))
    JIX_Message(JIX_M_PTR_BAD, MSG_LONGJMP, JIX_HeapVarName(*t.data, 1, 0));
  const JIX_ULONG size = size_of(t);
  const bool fold = fold_of(t);
  return Table{t, reinterpret_cast<HashEntry *>(table->var.value.s.arr->data), memo_of(*t.data, table, size, fold),
               size, fold};
}

HashEntry *slots_of(const Tags &t) { return table_of(t).slots; }

JIX_VPTR held(JIX_HVID id) { return &JIX_HeapVarFindOrError(id, MSG_LONGJMP)->var; }

// The hash a key of the table is stored under.
uint32_t key_hash(JIX_VPTR key, bool fold) { return hash_scalar(key->type, data_of(key), 0, fold, key); }

// Whether a key of another hash can still equal key: two complex keys
// whose parts are equal as numbers (0 and -0) hash apart, and so may folded
// texts beyond ASCII.
bool may_equal_unhashed(JIX_VPTR key, bool fold) {
  if (key->type == JIX_TYP_COMPLEX || key->type == JIX_TYP_DCOMPLEX) return true;
  if (!fold || key->type != JIX_TYP_STRING) return false;
  const JIX_STRING &s = key->value.str;
  for (JIX_LONG i = 0; i < s.slen; i++)
    if (static_cast<UCHAR>(s.s[i]) >= 0x80) return true;
  return false;
}

// A stored key whose hash the memo keeps: a scalar the hash knows that can
// equal only keys of its own hash. Other keys are compared every time.
bool memo_kind(JIX_VPTR key, bool fold) {
  return !(key->flags & JIX_VAR_NOSCALAR_MASK) && key->type != JIX_TYP_UNDEF && key->type != JIX_TYP_STRUCT &&
         key->type <= 15 && !may_equal_unhashed(key, fold);
}

// The slot search for a key of hash h. key() gives the key itself, asked
// for only when a stored key may equal it.
template <class Key> HashProbe search_hashed(const Table &t, uint32_t h, bool unhashed, Key &&key) {
  if (t.size == 0) JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "Exhausted probe sequence!");
  // The first slot and its memo are fetched together.
  __builtin_prefetch(&t.memo[h & (t.size - 1)]);
  for (JIX_ULONG i = 0; i < t.size; i++) {
    JIX_ULONG s = (h + i) & (t.size - 1);
    const JIX_HVID id = t.slots[s].key;
    if (!id) return {false, s};
    SlotMemo &m = t.memo[s];
    if (m.key != id) {
      JIX_VPTR stored = held(id);
      if (!memo_kind(stored, t.fold)) {
        // Compared every time (the comparison reports what is wrong with a
        // key that is no scalar).
        if (hash_keys_equal(key(), stored, t.fold)) return {true, s};
        continue;
      }
      m = SlotMemo{id, key_hash(stored, t.fold)};
    }
    if (m.hash != h && !unhashed) continue;
    if (hash_keys_equal(key(), held(id), t.fold)) return {true, s};
  }
  JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "Exhausted probe sequence!");
  return {false, 0};
}

HashProbe search_in(const Table &t, JIX_VPTR key) {
  if (t.size == 0) JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "Exhausted probe sequence!");
  return search_hashed(t, key_hash(key, t.fold), may_equal_unhashed(key, t.fold), [key] { return key; });
}

HashProbe search_in(const Tags &t, JIX_VPTR key) { return search_in(table_of(t), key); }

// The value of the entry at slot s.
JIX_VPTR value_at(const Table &t, JIX_ULONG s) { return held(t.slots[s].value); }

// ---- Arguments of the native methods ------------------------------------------------

JIX_HEAPVAR *validated_self(JIX_VPTR v) {
  return JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, v), MSG_LONGJMP);
}

// A key given to a method: a defined scalar that is no structure.
void check_key(JIX_VPTR key) {
  if (key->type == JIX_TYP_STRUCT) var_error(JIX_M_NOSTRUCT, key);
  if (key->type == JIX_TYP_UNDEF) var_error(JIX_M_UNDEFVAR, key);
  if (key->flags & JIX_VAR_NOSCALAR_MASK) var_error(JIX_M_NOT1ELT, key);
}

// The bits argument of REHASH and VALIDATE: its low byte.
JIX_ULONG bits_argument(JIX_VPTR v) {
  JIX_VarEnsureSimple(v);
  const JIX_ALLTYPES *a = reinterpret_cast<const JIX_ALLTYPES *>(data_of(v));
  switch (v->type) {
    case JIX_TYP_BYTE: return a->c;
    case JIX_TYP_INT: return static_cast<JIX_ULONG>(a->i) & 255;
    case JIX_TYP_UINT: return a->ui & 255;
    case JIX_TYP_LONG: return static_cast<JIX_ULONG>(a->l) & 255;
    case JIX_TYP_ULONG: return a->ul & 255;
    case JIX_TYP_LONG64: return static_cast<JIX_ULONG>(a->l64 & 255);
    case JIX_TYP_ULONG64: return static_cast<JIX_ULONG>(a->ul64 & 255);
    case JIX_TYP_FLOAT:
    case JIX_TYP_DOUBLE: {
      double d = v->type == JIX_TYP_FLOAT ? static_cast<double>(a->f) : a->d;
      if (!std::isfinite(d)) return 0;
      return static_cast<JIX_ULONG>(static_cast<JIX_LONG64>(std::fmod(std::trunc(d), 256.0)) & 255);
    }
    case JIX_TYP_COMPLEX:
    case JIX_TYP_DCOMPLEX: var_error(JIX_M_NOCOMPLEX, v);
    default: var_error(JIX_M_UNDEFVAR, v);
  }
}

JIX_ULONG ulong_argument(JIX_VPTR v) {
  JIX_VarEnsureSimple(v);
  JIX_VPTR c = JIX_VarTypeConvert(v, JIX_TYP_ULONG);
  JIX_ULONG out = *reinterpret_cast<JIX_ULONG *>(data_of(c));
  if (c != v) JIX_Deltmp(c);
  return out;
}

// ---- The class built on the table -------------------------------------------------

bool is_hash_object(JIX_HEAPVAR *hv) {
  static JIX_IDENT *cls = upper_ident("HASH");
  return hv && (hv->flags & JIX_HV_OBJ) && hv->var.type == JIX_TYP_STRUCT && hv->var.value.s.sdef->object &&
         JIX_ObjContainsClassByID(hv->var.value.s.sdef->object, cls);
}

JIX_HEAPVAR *hash_of(JIX_VPTR v) {
  if (v->type != JIX_TYP_OBJREF || (v->flags & JIX_VAR_NOSCALAR_MASK) || !v->value.hvid) return nullptr;
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(v->value.hvid);
  return is_hash_object(hv) ? hv : nullptr;
}

// The table, rebuilt first when RESTORE left it stale.
Tags fresh_tags(JIX_HEAPVAR *obj) {
  if (obj->flags & JIX_HV_STALE) {
    Tags t = tags_of(obj);
    hash_rebuild(obj, static_cast<JIX_ULONG>(*t.bits));
    obj->flags &= ~JIX_HV_STALE;
  }
  return tags_of(obj);
}

// A scalar temporary of element i of an array (a one-element structure for
// structures); the caller frees it.
struct Element : LocalVar {
  Element(JIX_VPTR array, JIX_MEMINT i) {
    JIX_StoreScalarOrStruct(array, &var, array->value.arr->data + i * array->value.arr->elt_len);
  }
};

void set_value(JIX_VPTR dst, JIX_VPTR value, bool steal) {
  JIX_Delvar(dst);
  if (value->type == JIX_TYP_UNDEF)
    dst->flags = JIX_VAR_NULL;
  else
    JIX_VarCopy_strip(value, dst, steal ? 1 : 0);
}

// key = value: replaces the value of a key present, else adds the pair.
void store(JIX_HEAPVAR *obj, JIX_VPTR key, JIX_VPTR value, bool steal) {
  check_key(key);
  Table t = table_of(fresh_tags(obj));
  if (t.size == 0) JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "Exhausted probe sequence!");
  const uint32_t h = key_hash(key, t.fold);
  HashProbe p = search_hashed(t, h, may_equal_unhashed(key, t.fold), [key] { return key; });
  if (p.found) {
    set_value(value_at(t, p.slot), value, steal);
    return;
  }
  JIX_HEAPVAR *k = JIX_HeapVarNew(JIX_TYP_PTR, key, 0, MSG_LONGJMP);
  JIX_HEAPVAR *v = nullptr;
  try {
    v = JIX_HeapVarNew(JIX_TYP_PTR, value->type == JIX_TYP_UNDEF ? nullptr : value,
                       steal ? JIX_HEAPVAR_NEW_STEAL : 0, MSG_LONGJMP);
  } catch (...) {
    JIX_HeapVarDelete(k->hvid, nullptr, 0);
    throw;
  }
  t.slots[p.slot] = HashEntry{k->hvid, v->hvid};
  t.memo[p.slot] = SlotMemo{k->hvid, h};
  ++*t.t.count;
  if (static_cast<JIX_ULONG>(*t.t.count) * 2 > t.size) hash_rebuild(obj, static_cast<JIX_ULONG>(*t.t.bits) + 1);
}

// The slot of key in the table, or an error naming it.
JIX_ULONG slot_of_key(const Table &t, JIX_VPTR key) {
  check_key(key);
  HashProbe p = search_in(t, key);
  if (!p.found) {
    JIX_VPTR text = JIX_CvtString(1, &key, nullptr);
    std::string shown(text->value.str.s ? text->value.str.s : "", static_cast<size_t>(text->value.str.slen));
    if (text != key) JIX_Deltmp(text);
    size_t first = shown.find_first_not_of(' ');
    user_error("Key does not exist: " + (first == std::string::npos ? shown : shown.substr(first)));
  }
  return p.slot;
}

// The table of a HASH, rebuilt first when RESTORE left it stale.
Table fresh_table(JIX_HEAPVAR *obj) { return table_of(fresh_tags(obj)); }

JIX_ULONG slot_of_key(JIX_HEAPVAR *obj, JIX_VPTR key) { return slot_of_key(fresh_table(obj), key); }

// Removes the entry at slot; its value goes into out (when given).
void remove_slot(JIX_HEAPVAR *obj, JIX_ULONG slot, JIX_VPTR out) {
  Table t = table_of(tags_of(obj));
  HashEntry e = t.slots[slot];
  if (out) copy_held(held(e.value), out, true);
  t.slots[slot] = HashEntry{0, 0};
  --*t.t.count;
  JIX_HeapDecrRefCount(&e.key, 1);
  JIX_HeapDecrRefCount(&e.value, 1);
  hash_reconcile(obj, slot);
}

// The occupied slots in order.
std::vector<HashEntry> entries_of(JIX_HEAPVAR *obj) {
  Tags t = fresh_tags(obj);
  HashEntry *slots = slots_of(t);
  std::vector<HashEntry> out;
  for (JIX_ULONG s = 0; s < size_of(t); s++)
    if (slots[s].key) out.push_back(slots[s]);
  return out;
}

// A new, empty HASH of the class of self (HASH when self is null), with
// its fold flag.
JIX_VPTR new_hash_like(JIX_HEAPVAR *self) {
  const char *cls = self ? obj_class_name(self) : nullptr;
  JIX_VPTR out = new_object(cls ? cls : "HASH");
  if (self) *tags_of(JIX_HeapVarHashFind(out->value.hvid)).flags = *tags_of(self).flags;
  return out;
}

JIX_HEAPVAR *object_of(JIX_VPTR ref) { return JIX_HeapVarHashFind(ref->value.hvid); }

// The values a HASH is made from: key, value pairs; an array (or LIST) of
// keys with an array (or LIST) of values, or with one value for all; keys
// alone (values !NULL); or a structure (tag names and values).
void fill(JIX_HEAPVAR *obj, JIX_VPTR *args, int n) {
  if (n <= 0) return;
  if (n == 1 && args[0]->type == JIX_TYP_STRUCT) {
    JIX_VPTR s = args[0];
    if (var_is_array(s) && s->value.arr->n_elts != 1) var_error(JIX_M_NOT1ELT, s);
    JIX_STRUCT_DEF *sdef = s->value.s.sdef;
    for (int i = 0; i < sdef->ntags; i++) {
      JIX_VPTR name = JIX_StrToSTRING(sdef->tags[i].id->name);
      JIX_VPTR value = nullptr;
      try {
        value = JIX_StructGetTagValue(s, sdef->tags[i].id);
        store(obj, name, value, true);
      } catch (...) {
        JIX_Deltmp(name);
        if (value) JIX_Deltmp(value);
        throw;
      }
      JIX_Deltmp(name);
      JIX_Deltmp(value);
    }
    return;
  }
  auto many = [](JIX_VPTR v) { return var_is_array(v) || list_count(v) >= 0; };
  if (n <= 2 && many(args[0])) {
    JIX_VPTR keys = args[0];
    JIX_VPTR values = n == 2 ? args[1] : nullptr;
    JIX_MEMINT nk = list_count(keys) >= 0 ? list_count(keys) : keys->value.arr->n_elts;
    JIX_MEMINT nv = !values                   ? 0
                    : list_count(values) >= 0 ? list_count(values)
                    : var_is_array(values)    ? values->value.arr->n_elts
                                              : -1;
    if (nv >= 0 && values && nv != nk) user_error("Key and Value must have the same number of elements.");
    // One value for every key: a private copy (a temporary would be moved
    // by the first copy).
    LocalVar shared;
    if (values && nv < 0) JIX_VarCopy_strip(values, shared.get(), 0);
    for (JIX_MEMINT i = 0; i < nk; i++) {
      LocalVar key, value;
      if (list_count(keys) >= 0)
        list_element_into(keys, i, key.get());
      else
        JIX_StoreScalarOrStruct(keys, key.get(), keys->value.arr->data + i * keys->value.arr->elt_len);
      if (!values)
        value.var.flags = JIX_VAR_NULL;
      else if (nv < 0)
        JIX_VarCopy_strip(shared.get(), value.get(), 0);
      else if (list_count(values) >= 0)
        list_element_into(values, i, value.get());
      else
        JIX_StoreScalarOrStruct(values, value.get(), values->value.arr->data + i * values->value.arr->elt_len);
      store(obj, key.get(), value.get(), true);
    }
    return;
  }
  if (n % 2) user_error("Incorrect number of arguments: keys and values must come in pairs.");
  for (int i = 0; i < n; i += 2) {
    bool steal = (args[i + 1]->flags & JIX_VAR_TEMP) && !(args[i + 1]->flags & JIX_VAR_READONLY);
    store(obj, args[i], args[i + 1], steal);
  }
}


// The text of a value for PRINT; a key without its leading blanks.
std::string text_of(JIX_VPTR v, bool trim) {
  std::string line = print_text(v);
  if (!trim) return line;
  size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : line.substr(first);
}

// The arguments of REMOVE: self, the key or keys (null with ALL), ALL.
struct RemoveArgs {
  JIX_HEAPVAR *self;
  JIX_VPTR keys;
  bool all;
};

RemoveArgs remove_args(int argc, JIX_VPTR argv[], char *argk) {
  JIX_VPTR plain[2] = {nullptr, nullptr};
  bool all = false;
  argc = remove_all_keyword(argc, argv, argk, plain, &all);
  JIX_HEAPVAR *self = validated_self(plain[0]);
  JIX_VPTR keys = argc > 1 ? plain[1] : nullptr;
  if (!all && !keys) user_error("A key must be given.");
  return RemoveArgs{self, keys, all};
}

// The iteration cache of FOREACH: the last entry delivered of a table.
struct ForeachCursor {
  JIX_HVID table = 0;
  JIX_MEMINT index = -1;
  JIX_ULONG slot = 0;
} g_cursor;

}  // namespace

// ---- Services -------------------------------------------------------------------------

uint32_t hash_bytes(uint32_t h, const void *bytes, size_t n) {
  const auto *b = static_cast<const signed char *>(bytes);
  for (size_t i = 0; i < n; i++) {
    h += static_cast<uint32_t>(static_cast<int32_t>(b[i]));
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}

uint32_t hash_scalar(int type, const void *at, uint32_t h, bool fold, JIX_VPTR v) {
  // Array elements lie at their own type's alignment only: the value is
  // read through a copy of its bytes.
  JIX_ALLTYPES value{};
  if (type > JIX_TYP_UNDEF && type < JIX_NUM_TYPES && type != JIX_TYP_STRUCT)
    std::memcpy(&value, at, static_cast<size_t>(type_size(type)));
  const JIX_ALLTYPES *a = &value;
  switch (type) {
    case JIX_TYP_BYTE: return hash_double(a->c, h);
    case JIX_TYP_INT: return hash_double(a->i, h);
    case JIX_TYP_UINT: return hash_double(a->ui, h);
    case JIX_TYP_LONG: return hash_double(a->l, h);
    case JIX_TYP_ULONG: return hash_double(a->ul, h);
    case JIX_TYP_FLOAT: return hash_double(static_cast<double>(a->f), h);
    case JIX_TYP_DOUBLE: return hash_bytes(h, &a->d, sizeof a->d);
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF: return hash_double(static_cast<double>(a->hvid), h);
    case JIX_TYP_LONG64: return hash_wide(a->l64, h);
    case JIX_TYP_ULONG64: return hash_wide(a->ul64, h);
    case JIX_TYP_COMPLEX: return hash_complex(a->cmp, h);
    case JIX_TYP_DCOMPLEX: return hash_complex(a->dcmp, h);
    case JIX_TYP_STRING: return hash_string(a->str, h, fold);
    default: JIX_Message(JIX_M_BADTYPE, MSG_LONGJMP, JIX_VarName(v)); return 0;
  }
}

uint32_t hash_value(JIX_VPTR v) {
  if (v->type == JIX_TYP_STRUCT) var_error(JIX_M_NOSTRUCT, v);
  if (v->type == JIX_TYP_UNDEF) var_error(JIX_M_UNDEFVAR, v);
  if (v->flags & JIX_VAR_FILE) var_error(JIX_M_NOFILE, v);
  if (!var_is_array(v)) return hash_scalar(v->type, &v->value, 0, false, v);
  const JIX_ARRAY *arr = v->value.arr;
  uint32_t h = 0;
  for (JIX_MEMINT i = 0; i < arr->n_elts; i++) h = hash_scalar(v->type, arr->data + i * arr->elt_len, h, false, v);
  return h;
}

bool hash_keys_equal(JIX_VPTR a, JIX_VPTR b, bool fold) {
  key_checks(a);
  key_checks(b);
  const int ta = a->type, tb = b->type;
  const JIX_ALLTYPES &va = a->value, &vb = b->value;
  if (ta == tb) {
    switch (ta) {
      case JIX_TYP_BYTE: return va.c == vb.c;
      case JIX_TYP_INT: return va.i == vb.i;
      case JIX_TYP_UINT: return va.ui == vb.ui;
      case JIX_TYP_LONG: return va.l == vb.l;
      case JIX_TYP_ULONG: return va.ul == vb.ul;
      case JIX_TYP_LONG64: return va.l64 == vb.l64;
      case JIX_TYP_ULONG64: return va.ul64 == vb.ul64;
      case JIX_TYP_PTR:
      case JIX_TYP_OBJREF: return va.hvid == vb.hvid;
      case JIX_TYP_FLOAT: return same_bytes(&va.f, &vb.f, sizeof va.f);
      case JIX_TYP_DOUBLE: return same_bytes(&va.d, &vb.d, sizeof va.d);
      case JIX_TYP_COMPLEX: return same_bytes(&va.cmp, &vb.cmp, sizeof va.cmp);
      case JIX_TYP_DCOMPLEX: return same_bytes(&va.dcmp, &vb.dcmp, sizeof va.dcmp);
      case JIX_TYP_STRING:
        return va.str.slen == vb.str.slen &&
               (fold ? JIX_StrCmpFoldCase(&va.str, &vb.str) : JIX_StrCmp(&va.str, &vb.str)) == 0;
      default: return false;
    }
  }
  if (real_type(ta) && real_type(tb)) {
    if (wide_type(ta) && wide_type(tb)) {
      constexpr JIX_ULONG64 kBit60 = JIX_ULONG64{1} << 60;
      if (!(va.ul64 & kBit60) && !(vb.ul64 & kBit60) && va.ul64 == vb.ul64) return true;
    }
    constexpr JIX_ULONG64 kTop11 = ~((JIX_ULONG64{1} << 53) - 1);
    if ((wide_type(ta) && (va.ul64 & kTop11)) || (wide_type(tb) && (vb.ul64 & kTop11))) return false;
    double da = as_double(ta, va), db = as_double(tb, vb);
    return same_bytes(&da, &db, sizeof da);
  }
  auto complex_parts = [](int t, const JIX_ALLTYPES &v, double &r, double &i) {
    if (t == JIX_TYP_COMPLEX) {
      r = static_cast<double>(v.cmp.r);
      i = static_cast<double>(v.cmp.i);
    } else {
      r = v.dcmp.r;
      i = v.dcmp.i;
    }
  };
  const bool ca = ta == JIX_TYP_COMPLEX || ta == JIX_TYP_DCOMPLEX,
             cb = tb == JIX_TYP_COMPLEX || tb == JIX_TYP_DCOMPLEX;
  if (ca && cb) {
    double ra, ia, rb, ib;
    complex_parts(ta, va, ra, ia);
    complex_parts(tb, vb, rb, ib);
    return ra == rb && ia == ib;
  }
  return false;
}

HashProbe hash_search(JIX_HEAPVAR *obj, JIX_VPTR key) { return search_in(tags_of(obj), key); }

void hash_rebuild(JIX_HEAPVAR *obj, JIX_ULONG bits) {
  Tags t = tags_of(obj);
  const JIX_HVID old = *t.data;
  *t.bits = static_cast<JIX_LONG>(bits & 255);
  const JIX_ULONG size = JIX_ULONG{1} << (bits & 31);
  *t.size = static_cast<JIX_LONG>(size);
  *t.count = 0;
  JIX_VPTR tmp = nullptr;
  JIX_MakeTempStructVector(JIX_StructDefJIX_HASHTABLEENTRY(), static_cast<JIX_MEMINT>(size), &tmp, 1);
  JIX_HEAPVAR *table = jix::heap_hold_temp(JIX_TYP_PTR, tmp);
  *t.data = table->hvid;
  if (!old) return;
  JIX_HEAPVAR *old_table = JIX_HeapVarHashFind(old);
  // The hashes the old table's memo holds carry over to the new table.
  std::vector<SlotMemo> known;
  if (auto it = g_memos.find(old); it != g_memos.end() && it->second.table == old_table)
    known = std::move(it->second.slots);
  forget_memo(old);
  if (old_table && old_table->var.type == JIX_TYP_STRUCT && var_is_array(&old_table->var)) {
    const Table fresh = table_of(t);
    const JIX_MEMINT n = old_table->var.value.s.arr->n_elts;
    for (JIX_MEMINT s = 0; s < n; s++) {
      // The old table's data stays where it is while it exists.
      auto *from = reinterpret_cast<HashEntry *>(old_table->var.value.s.arr->data) + s;
      const JIX_HVID id = from->key;
      if (!id) continue;
      HashProbe p;
      SlotMemo m{};
      if (static_cast<size_t>(s) < known.size() && known[static_cast<size_t>(s)].key == id) {
        m = known[static_cast<size_t>(s)];
        JIX_VPTR key = nullptr;
        p = search_hashed(fresh, m.hash, false, [&] { return key ? key : key = held(id); });
      } else {
        p = search_in(fresh, held(id));
      }
      if (p.found) continue;
      fresh.slots[p.slot] = *from;
      if (m.key) fresh.memo[p.slot] = m;
      *from = HashEntry{0, 0};
      ++*t.count;
    }
  }
  if (old_table) JIX_HeapVarDelete(old, nullptr, 0);
}

void hash_reconcile(JIX_HEAPVAR *obj, JIX_ULONG hole) {
  Tags t = tags_of(obj);
  const JIX_ULONG size = size_of(t);
  // A slot outside the table would be written past its end.
  if (hole >= size) user_error("Index is out of range.");
  for (JIX_ULONG e = (hole + 1) & (size - 1), n = 0; n < size; e = (e + 1) & (size - 1), n++) {
    Table at = table_of(t);
    const JIX_HVID id = at.slots[e].key;
    if (!id) break;
    HashProbe p;
    if (at.memo[e].key == id) {
      JIX_VPTR key = nullptr;
      p = search_hashed(at, at.memo[e].hash, false, [&] { return key ? key : key = held(id); });
    } else {
      p = search_in(at, held(id));
    }
    if (p.found || p.slot != hole) continue;
    at = table_of(t);
    at.slots[hole] = at.slots[e];
    at.memo[hole] = at.memo[e];
    at.slots[e] = HashEntry{0, 0};
    at.memo[e] = SlotMemo{};
    hole = e;
  }
}

bool hash_foreach_count(JIX_VPTR v, JIX_MEMINT &n) {
  JIX_HEAPVAR *obj = hash_of(v);
  if (!obj) return false;
  n = *fresh_tags(obj).count;
  return true;
}

void hash_entry_into(JIX_VPTR v, JIX_MEMINT i, JIX_VPTR var, JIX_VPTR key) {
  JIX_HEAPVAR *obj = hash_of(v);
  Tags t = fresh_tags(obj);
  HashEntry *slots = slots_of(t);
  JIX_ULONG s = 0;
  JIX_MEMINT k = 0;
  if (g_cursor.table == *t.data && g_cursor.index >= 0 && g_cursor.index < i) {
    s = g_cursor.slot + 1;
    k = g_cursor.index + 1;
  }
  for (; s < size_of(t); s++) {
    if (!slots[s].key) continue;
    if (k == i) break;
    k++;
  }
  if (s >= size_of(t)) user_error("Index is out of range.");
  g_cursor = ForeachCursor{*t.data, i, s};
  JIX_Delvar(var);
  copy_held(held(slots[s].value), var, false);
  if (key) {
    JIX_Delvar(key);
    JIX_VarCopy_strip(held(slots[s].key), key, 0);
  }
}

}  // namespace jix

using namespace jix;

extern "C" {

// ---- The native methods of the table ------------------------------------------------

JIX_VPTR JIX_HASHVAR(int, JIX_VPTR argv[], char *) { return JIX_GettmpULong(hash_value(argv[0])); }

JIX_VPTR JIX_HashSearch(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = validated_self(argv[0]);
  JIX_VPTR key = argv[argc - 2], slot = argv[argc - 1];
  check_key(key);
  if (slot->flags & JIX_VAR_READONLY) var_error(JIX_M_NOCONST, slot);
  HashProbe p = hash_search(self, key);
  JIX_StoreScalar(slot, JIX_TYP_ULONG, &p.slot);
  return JIX_GettmpLong(p.found ? 1 : 0);
}

void JIX_HashReconcile(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = validated_self(argv[0]);
  hash_reconcile(self, ulong_argument(argv[argc - 1]));
}

void JIX_HashRehash(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = validated_self(argv[0]);
  hash_rebuild(self, bits_argument(argv[argc - 1]));
}

void JIX_HashValidate(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = validated_self(argv[0]);
  JIX_ULONG bits = bits_argument(argv[argc - 1]);
  if (!(self->flags & JIX_HV_STALE)) return;
  hash_rebuild(self, bits);
  self->flags &= ~JIX_HV_STALE;
}

// ---- The class ----------------------------------------------------------------------

// HASH__DEFINE: the class structure, made on first use.
void JIX_HashDefine(int, JIX_VPTR[], char *) {
  static JIX_STRUCT_TAG_DEF tags[] = {
      {const_cast<char *>("TABLE_DATA"), nullptr, reinterpret_cast<void *>(JIX_TYP_PTR), 0},
      {const_cast<char *>("TABLE_SIZE"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
      {const_cast<char *>("TABLE_BITS"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
      {const_cast<char *>("TABLE_COUNT"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
      {const_cast<char *>("FLAGS"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
      {const_cast<char *>("JIX_OBJECT"), nullptr, nullptr, JIX_STRUCT_TAG_F_INHERITS},
      {nullptr, nullptr, nullptr, 0}};
  JIX_STRUCT_DEF *sdef = JIX_MakeStructInternal("HASH", JIX_STRUCT_NAME_F_PERMANENT, tags, MSG_LONGJMP);
  struct_ensure_class(sdef, MSG_LONGJMP);
  // The session's heap goes without CLEANUP: the memo of the table with it.
  JIX_ObjSetSessionResetFunc(sdef, [](JIX_HEAPVAR *hv) { forget_memo(*tags_of(hv).data); });
}

// HASH::INIT(self, [keys and values], FOLD_CASE=fold): the first table,
// then the given entries.
JIX_VPTR JIX_HashInit(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int fold_case;
  };
  static const JIX_KW_ITEM pars[] = {
      {"FOLD_CASE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, fold_case)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1, nullptr);
  argc = JIX_KWProcessByOffset(argc, argv, argk, pars, plain.data(), 1, &scope.kw);
  JIX_HEAPVAR *self = validated_self(plain[0]);
  Tags t = tags_of(self);
  if (scope.kw.fold_case) *t.flags |= kHashFoldCase;
  hash_rebuild(self, kStartBits);
  fill(self, plain.data() + 1, argc - 1);
  return JIX_GettmpLong(1);
}

void JIX_HashCleanup(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = validated_self(argv[0]);
  Tags t = tags_of(self);
  JIX_HVID table = *t.data;
  *t.data = 0;
  *t.size = *t.count = 0;
  forget_memo(table);
  if (table && JIX_HeapVarHashFind(table)) JIX_HeapVarDelete(table, nullptr, 0);
}

JIX_VPTR JIX_HashNew(int argc, JIX_VPTR argv[], char *argk) {
  JIX_VPTR name = JIX_StrToSTRING("HASH");
  std::vector<JIX_VPTR> args{name};
  args.insert(args.end(), argv, argv + argc);
  // The keyword list names one entry per argument; the class name is one
  // more positional argument in front.
  std::string kw;
  if (argk) {
    kw.push_back('\0');
    const char *p = argk;
    for (int i = 0; i < argc; i++) {
      size_t len = std::strlen(p);
      kw.append(p, len + 1);
      p += len + 1;
    }
  }
  JIX_VPTR out = nullptr;
  try {
    out = JIX_ObjNew(static_cast<int>(args.size()), args.data(), argk ? kw.data() : nullptr);
  } catch (...) {
    JIX_Deltmp(name);
    throw;
  }
  JIX_Deltmp(name);
  return out;
}

void JIX_HashSet(int, JIX_VPTR argv[], char *) { store(validated_self(argv[0]), argv[1], argv[2], false); }

JIX_VPTR JIX_HashCount(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(*fresh_tags(validated_self(argv[0])).count);
}

// HASKEY(key): 1 when the key is present; an array of keys gives a BYTE array.
JIX_VPTR JIX_HashHasKey(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = validated_self(argv[0]);
  JIX_VPTR keys = argv[1];
  if (keys->type == JIX_TYP_STRUCT) var_error(JIX_M_NOSTRUCT, keys);
  if (keys->type == JIX_TYP_UNDEF) var_error(JIX_M_UNDEFVAR, keys);
  if (!var_is_array(keys)) return JIX_GettmpByte(search_in(fresh_table(self), keys).found ? 1 : 0);
  JIX_MEMINT n = keys->value.arr->n_elts;
  std::vector<UCHAR> found(static_cast<size_t>(n));
  for (JIX_MEMINT i = 0; i < n; i++) {
    Element e(keys, i);
    found[static_cast<size_t>(i)] = search_in(fresh_table(self), &e.var).found ? 1 : 0;
  }
  JIX_VPTR out = nullptr;
  auto *d = reinterpret_cast<UCHAR *>(
      JIX_MakeTempArray(JIX_TYP_BYTE, keys->value.arr->n_dim, keys->value.arr->dim, JIX_ARR_FILL_ZERO, &out));
  std::memcpy(d, found.data(), found.size());
  return out;
}

JIX_VPTR JIX_HashKeys(int, JIX_VPTR argv[], char *) {
  std::vector<HashEntry> all = entries_of(validated_self(argv[0]));
  JIX_VPTR list = list_make();
  for (const HashEntry &e : all) list_append(list, held(e.key), false);
  return list;
}

JIX_VPTR JIX_HashValues(int, JIX_VPTR argv[], char *) {
  std::vector<HashEntry> all = entries_of(validated_self(argv[0]));
  JIX_VPTR list = list_make();
  for (const HashEntry &e : all) list_append(list, held(e.value), false);
  return list;
}

// WHERE(value): a LIST of the keys whose value is the scalar value.
JIX_VPTR JIX_HashWhere(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = validated_self(argv[0]);
  JIX_VPTR value = argv[1];
  check_key(value);
  std::vector<HashEntry> all = entries_of(self);
  JIX_VPTR list = list_make();
  for (const HashEntry &e : all) {
    JIX_VPTR v = held(e.value);
    if (v->type == JIX_TYP_UNDEF || v->type == JIX_TYP_STRUCT || (v->flags & JIX_VAR_NOSCALAR_MASK)) continue;
    if (hash_keys_equal(value, v, false)) list_append(list, held(e.key), false);
  }
  return list;
}

// TOSTRUCT(): an anonymous structure with a tag per key (keys must be
// strings); !NULL when the HASH is empty.
JIX_VPTR JIX_HashToStruct(int, JIX_VPTR argv[], char *) {
  std::vector<HashEntry> all = entries_of(validated_self(argv[0]));
  if (all.empty()) return JIX_GettmpNULL();
  std::vector<JIX_VPTR> args;
  for (const HashEntry &e : all) {
    JIX_VPTR k = held(e.key), v = held(e.value);
    if (k->type != JIX_TYP_STRING) user_error("Keys must be strings to convert to a structure.");
    if (v->type == JIX_TYP_UNDEF) continue;  // a structure holds no !NULL tag
    args.push_back(k);
    args.push_back(v);
  }
  if (args.empty()) return JIX_GettmpNULL();
  return fn_create_struct(static_cast<int>(args.size()), args.data(), nullptr);
}

// REMOVE(key or keys, /ALL): the removed value (an array of keys gives a
// new HASH of the removed entries; ALL a HASH of every entry).
JIX_VPTR JIX_HashRemoveFunction(int argc, JIX_VPTR argv[], char *argk) {
  RemoveArgs a = remove_args(argc, argv, argk);
  JIX_HEAPVAR *self = a.self;
  JIX_VPTR keys = a.keys;
  if (keys && !a.all && !var_is_array(keys)) {
    JIX_VPTR out = JIX_Gettmp();
    try {
      remove_slot(self, slot_of_key(self, keys), out);
    } catch (...) {
      JIX_Deltmp(out);
      throw;
    }
    return out;
  }
  JIX_VPTR result = new_hash_like(self);
  JIX_HEAPVAR *into = object_of(result);
  auto move_one = [&](JIX_VPTR key) {
    JIX_ULONG slot = slot_of_key(self, key);
    LocalVar k, value;
    JIX_VarCopy_strip(held(slots_of(tags_of(self))[slot].key), k.get(), 0);
    remove_slot(self, slot, value.get());
    store(into, k.get(), value.get(), true);
  };
  return filled(result, [&] {
    if (a.all) {
      for (const HashEntry &e : entries_of(self)) {
        LocalVar k;
        JIX_VarCopy_strip(held(e.key), k.get(), 0);
        move_one(k.get());
      }
      return;
    }
    for (JIX_MEMINT i = 0; i < keys->value.arr->n_elts; i++) {
      Element e(keys, i);
      move_one(e.get());
    }
  });
}

void JIX_HashRemove(int argc, JIX_VPTR argv[], char *argk) {
  RemoveArgs a = remove_args(argc, argv, argk);
  JIX_HEAPVAR *self = a.self;
  if (a.all) {
    // An empty table replaces the full one, whose deletion frees the entries.
    Tags t = tags_of(self);
    JIX_HVID full = *t.data;
    *t.data = 0;
    forget_memo(full);
    hash_rebuild(self, kStartBits);
    if (full && JIX_HeapVarHashFind(full)) JIX_HeapVarDelete(full, nullptr, 0);
    return;
  }
  JIX_VPTR keys = a.keys;
  if (!var_is_array(keys)) {
    remove_slot(self, slot_of_key(self, keys), nullptr);
    return;
  }
  for (JIX_MEMINT i = 0; i < keys->value.arr->n_elts; i++) {
    Element e(keys, i);
    remove_slot(self, slot_of_key(self, &e.var), nullptr);
  }
}

// hash[key]: a copy of the value; hash[[k1, k2]]: a new HASH of those
// entries; further subscripts apply to the value found.
JIX_VPTR JIX_HashBrackets(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = validated_self(argv[0]);
  const auto *is_range = reinterpret_cast<const JIX_LONG *>(argv[1]->value.arr->data);
  JIX_VPTR sub = argv[2];
  if (is_range[0]) user_error("Range subscripts are not allowed for a hash.");
  if (is_null(sub)) return JIX_GettmpNULL();
  if (!var_is_array(sub)) {
    const Table t = fresh_table(self);
    JIX_VPTR value = held_copy(value_at(t, slot_of_key(t, sub)));
    if (argc == 3) return value;
    return subscript_value(value, argv[1], argv + 3, argc - 3, 1);
  }
  if (argc > 3) user_error("An array of keys takes no further subscripts.");
  JIX_VPTR result = new_hash_like(self);
  return filled(result, [&] {
    for (JIX_MEMINT i = 0; i < sub->value.arr->n_elts; i++) {
      Element e(sub, i);
      JIX_HVID value = slots_of(tags_of(self))[slot_of_key(self, e.get())].value;
      store(object_of(result), e.get(), held(value), false);
    }
  });
}

// hash[key] = value; hash[[k1, k2]] = value (each key) or an array or LIST
// of values (in order); hash[key, ...] = value stores into the value found.
void JIX_HashBracketsStore(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = validated_self(argv[0]);
  JIX_VPTR value = argv[2];
  const auto *is_range = reinterpret_cast<const JIX_LONG *>(argv[3]->value.arr->data);
  JIX_VPTR sub = argv[4];
  if (is_range[0]) user_error("Range subscripts are not allowed for a hash.");
  if (is_null(sub)) return;
  if (argc > 5) {
    if (var_is_array(sub)) user_error("An array of keys takes no further subscripts.");
    const Table t = fresh_table(self);
    JIX_VPTR inner = value_at(t, slot_of_key(t, sub));
    store_into_value(inner, value, argv[3], argv + 5, argc - 5, 1);
    return;
  }
  if (!var_is_array(sub)) {
    store(self, sub, value, false);
    return;
  }
  JIX_VPTR pair[2] = {sub, value};
  fill(self, pair, 2);
}

// PRINT: one line "key: value" per entry.
JIX_VPTR JIX_HashPrint(int, JIX_VPTR argv[], char *) {
  std::vector<HashEntry> all = entries_of(validated_self(argv[0]));
  if (all.empty()) return JIX_StrToSTRING("");
  JIX_VPTR out = nullptr;
  JIX_MEMINT dims[2] = {1, static_cast<JIX_MEMINT>(all.size())};
  auto *s = reinterpret_cast<JIX_STRING *>(JIX_MakeTempArray(JIX_TYP_STRING, 2, dims, JIX_ARR_FILL_ZERO, &out));
  for (size_t i = 0; i < all.size(); i++) {
    std::string line = text_of(held(all[i].key), true) + ": " + text_of(held(all[i].value), false);
    JIX_StrStore(&s[i], line.c_str());
  }
  return out;
}

// a + b of two HASHes: a new HASH with the entries of both (b's value wins).
JIX_VPTR JIX_HashPlus(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *a = hash_of(argv[1]), *b = hash_of(argv[2]);
  if (!a || !b) user_error("Both operands of + must be hashes.");
  JIX_VPTR result = new_hash_like(a);
  return filled(result, [&] {
    for (JIX_HEAPVAR *from : {a, b})
      for (const HashEntry &e : entries_of(from)) store(object_of(result), held(e.key), held(e.value), false);
  });
}

// _OVERLOADFOREACH(self, value, key): the entry after key (the first when
// key is undefined) into value and key; 1 while an entry was delivered.
JIX_VPTR JIX_HashForeach(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = validated_self(argv[0]);
  JIX_VPTR value = argv[1], key = argv[2];
  Tags t = fresh_tags(self);
  JIX_ULONG from = 0;
  if (key->type != JIX_TYP_UNDEF) {
    HashProbe p = search_in(t, key);
    if (!p.found) return JIX_GettmpLong(0);
    from = p.slot + 1;
  }
  HashEntry *slots = slots_of(t);
  for (JIX_ULONG s = from; s < size_of(t); s++) {
    if (!slots[s].key) continue;
    JIX_Delvar(value);
    copy_held(held(slots[s].value), value, false);
    JIX_Delvar(key);
    JIX_VarCopy_strip(held(slots[s].key), key, 0);
    return JIX_GettmpLong(1);
  }
  return JIX_GettmpLong(0);
}

}  // extern "C"
