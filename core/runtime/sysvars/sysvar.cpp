// The registry of system variables: defining, reading, the typed slot store,
// traversal, the session reset and DEFSYSV.
#include "runtime/sysvars/sysvar.hpp"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/interp/keywords.hpp"
#include "jix_export.h"
#include "export/jix_struct.h"
#include "runtime/values/copy.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/values/types.hpp"
#include "runtime/values/variable.hpp"
#include "viz/convert.hpp"
#include "viz/scalar.hpp"

namespace jix {
namespace {

// Records of user-defined variables; the flag marks those taken from it.
JIX_LINKNODE_POOL g_pool{};
constexpr JIX_MEMINT kPoolBlock = 50;
// Set in the flags of a record that JIX_SysvarDefine allocates itself. A record handed in by the
// caller lacks it, so neither a failed definition nor the session reset gives that one to the
// pool.
constexpr int16_t kFromPool = 0x100;
// Records in the registry without JIX_SYSV_F_HIDDEN: sysvar_insert adds to it, and the reset sets
// it to zero before the built-ins are entered again.
int g_visible = 0;

JIX_RBTREE *registry() { return builtin_tree(BuiltinTree::SystemVariables); }

// Points at the first element: the array's data block, or for a scalar the value field inside the
// variable itself. The pointer is therefore good only while the variable lives and keeps its
// storage.
const void *data_of(const JIX_VARIABLE *v) {
  return var_is_array(v) ? static_cast<const void *>(v->value.arr->data) : static_cast<const void *>(&v->value);
}
// Messages name the registered variable when there is a record; an assignment made without one
// falls back on the caller's target text.
const char *name_of(const JIX_SYSVAR *sv, const char *fallback) { return sv ? sv->name->name : fallback; }

// Letters, digits, '_' and '$' after a leading '!', at least 2 characters.
bool name_valid(const char *name) {
  // The tests run left to right, so the second character is read only after a '!' was found. "!"
  // alone is refused, while "!1" passes, since a digit may come directly after the mark.
  if (!name || name[0] != '!' || !name[1]) return false;
  // The cast matters because isalnum is undefined for negative values, which a plain char above
  // 127 can be.
  for (const char *p = name + 1; *p; ++p)
    if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '$') return false;
  return true;
}

// A structure variable whose definition could not be had at start-up.
void require_definition(const JIX_VARIABLE *tmpl, const char *name) {
  if (tmpl->type == JIX_TYP_STRUCT && !tmpl->value.s.sdef)
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP,
                (std::string("the structure definition of ") + name + " was not made at start-up").c_str());
}

// dst becomes an owned array of the template's type and dimensions holding a
// copy of the elements at data (strings duplicated, references added).
void copy_array_out(const JIX_VARIABLE *tmpl, const void *data, JIX_VPTR dst) {
  const JIX_ARRAY *a = tmpl->value.arr;
  dst->type = tmpl->type;
  // Of the template's flags only the boolean mark is taken over, so a read-only variable does not
  // give a read-only copy; dst keeps its own temporary mark.
  dst->flags = static_cast<UCHAR>((dst->flags & JIX_VAR_TEMP) | (tmpl->flags & JIX_VAR_BOOLEAN));
  JIX_ARRAY *c = JIX_MakeArray(a->n_dim, const_cast<JIX_MEMINT *>(a->dim), dst, a->elt_len);
  // The raw copy leaves string descriptors that still point at the source's text and heap
  // identifiers that are not yet counted. The next two steps make dst an owner of both, and must
  // follow the copy.
  std::memcpy(c->data, data, static_cast<size_t>(c->arr_len));
  if (tmpl->type == JIX_TYP_STRING) JIX_StrDup(reinterpret_cast<JIX_STRING *>(c->data), c->n_elts);
  if (type_is_heap(tmpl->type)) JIX_HeapIncrRefCount(reinterpret_cast<JIX_HVID *>(c->data), c->n_elts);
}

// The value as `type`: the value itself when it has the type, else a
// converted temporary that *owned receives.
JIX_VPTR as_type(JIX_VPTR value, int type, JIX_VPTR *owned) {
  *owned = nullptr;
  if (value->type == type) return value;
  *owned = JIX_VarTypeConvert(value, type);
  // A conversion may hand back its argument. Clearing *owned then keeps the caller's guard from
  // releasing a value that it does not own.
  if (*owned == value) *owned = nullptr;
  return *owned ? *owned : value;
}

// Releases the converted temporary on a normal return and also when an error unwinds through the
// store. A null v means that no conversion was needed.
struct TmpGuard {
  JIX_VPTR v = nullptr;
  ~TmpGuard() {
    if (v) JIX_Deltmp(v);
  }
};

// A scalar fills all n elements, an array just its own m. With a slot of 3 strings, the array
// ['a','b'] replaces elements 0 and 1 and leaves element 2 alone. JIX_SysvarAssign has already
// checked that m does not exceed n.
void store_strings(JIX_STRING *slot, JIX_MEMINT n, JIX_VPTR value, bool replace) {
  TmpGuard conv;
  JIX_VPTR s = as_type(value, JIX_TYP_STRING, &conv.v);
  const auto *src = static_cast<const JIX_STRING *>(data_of(s));
  JIX_MEMINT m = var_count(s);
  bool scalar = !var_is_array(s);
  for (JIX_MEMINT k = 0; k < (scalar ? n : m); ++k) {
    JIX_STRING fresh = src[scalar ? 0 : k];
    if (fresh.slen) {
      fresh.stype = 1;  // an own copy whatever the source owns
      JIX_StrDup(&fresh, 1);
    }
    // The old text goes after the new one was duplicated, so an element assigned to itself is
    // still readable when it is copied. Without replace the old descriptor is overwritten and
    // nothing is released.
    if (replace) JIX_StrDelete(slot + k, 1);
    slot[k] = fresh;
  }
}

// Replaces the first m elements of the slot, m being the value's own count; a single structure is
// not spread over a longer slot. The caller must have checked that both definitions agree, because
// the bytes are copied without conversion.
void store_struct(const JIX_VARIABLE *tmpl, UCHAR *slot, JIX_VPTR value, bool replace) {
  JIX_STRUCT_DEF *sdef = value->value.s.sdef;
  JIX_MEMINT elt = tmpl->value.arr->elt_len;
  JIX_MEMINT m = var_count(value);
  // The new elements are built aside, so that a value that overlaps the slot
  // is copied before anything of the slot is released.
  std::vector<UCHAR> fresh(static_cast<size_t>(m * elt));
  std::memcpy(fresh.data(), value->value.arr->data, fresh.size());
  // The copied bytes still share strings and heap references with the value. Both are made the new
  // elements' own before the old elements are released, so an object held by old and new alike
  // does not drop to zero references in between.
  JIX_StructDupStrings(sdef, fresh.data(), m);
  JIX_StructHeapIncrRef(sdef, fresh.data(), m);
  if (replace) {
    JIX_StructHeapDecrRef(tmpl->value.s.sdef, slot, m);
    JIX_StructFreeStrings(tmpl->value.s.sdef, slot, m, MSG_LONGJMP, nullptr);
  }
  // Ownership passes to the slot with the bytes; the vector frees its buffer but not the strings
  // or references described there.
  std::memcpy(slot, fresh.data(), fresh.size());
}

// Stores pointers or object references, spreading a scalar over n elements. The identifiers are
// gathered aside first, so releasing the old ones cannot disturb the source.
void store_refs(int type, JIX_HVID *slot, JIX_MEMINT n, JIX_VPTR value, bool replace) {
  TmpGuard conv;
  JIX_VPTR s = as_type(value, type, &conv.v);
  const auto *src = static_cast<const JIX_HVID *>(data_of(s));
  JIX_MEMINT count = var_is_array(s) ? var_count(s) : n;
  std::vector<JIX_HVID> fresh(static_cast<size_t>(count));
  for (JIX_MEMINT k = 0; k < count; ++k) fresh[static_cast<size_t>(k)] = src[var_is_array(s) ? k : 0];
  // Counting up before counting down keeps a heap variable alive when it is assigned to the slot
  // that already holds it: a count of 1 goes to 2 and back to 1, not through 0.
  JIX_HeapIncrRefCount(fresh.data(), count);
  if (replace) JIX_HeapDecrRefCount(slot, count);
  std::memcpy(slot, fresh.data(), static_cast<size_t>(count) * sizeof(JIX_HVID));
}

// Handles the types whose elements own nothing, hence no replace argument. Equal types are copied
// as bytes, others converted straight into the slot.
void store_plain(int type, UCHAR *slot, JIX_MEMINT n, JIX_VPTR value) {
  JIX_MEMINT size = type_size(type);
  JIX_MEMINT m = var_count(value);
  bool scalar = !var_is_array(value);
  if (value->type == type)
    std::memcpy(slot, data_of(value), static_cast<size_t>(m * size));
  else
    convert(data_of(value), slot, m, value->type, type, kConvertReport);
  // A scalar was written to element 0 once and is repeated from there: with n = 3 and 4-byte
  // elements it is copied to offsets 4 and 8.
  if (scalar)
    for (JIX_MEMINT k = 1; k < n; ++k) std::memcpy(slot + k * size, slot, static_cast<size_t>(size));
}

}  // namespace

void sysvar_insert(JIX_SYSVAR *sv, int action) {
  // Insertion comes before counting, so an insertion that raises leaves the count as it was.
  JIX_RBtreeInsert_ID(registry(), sv->name, sv, nullptr, action, nullptr);
  if (!(sv->flags & JIX_SYSV_F_HIDDEN)) ++g_visible;
}

void pro_defsysv(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int exists_given;
    JIX_VPTR exists;
    JIX_LONG test;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"EXISTS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, JIX_KW_OFFSET(decltype(kw), exists_given),
       JIX_KW_OFFSET(decltype(kw), exists)},
      {"TEST", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), test)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  argc = JIX_KWProcessByOffset(argc, argv, argk, kw_pars, nullptr, 1, &kw);
  jix::KwFree kw_free{kw._jix_kw_free};

  std::string name = JIX_VarGetString(argv[0]);
  // The lookup below does not ask for upper-casing, unlike the JIX_IdentHash call in
  // JIX_SysvarDefine, so it is done here.
  for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  JIX_IDENT *id = name.empty() ? nullptr : JIX_IdentHash(name.c_str(), 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  // A null identifier, from an empty name or a failed lookup, counts as a variable that does not
  // exist.
  bool exists = id && JIX_SysvarLookup(id);
  // EXISTS is a pure question: it is answered before the argument count is checked, so the name
  // alone is enough, and nothing is defined even if a value was given.
  if (kw.exists_given) {
    JIX_LONG answer = exists ? 1 : 0;
    JIX_StoreScalar(kw.exists, JIX_TYP_LONG, &answer);
    return;
  }
  // With /TEST an existing variable is left as it is, without a message; a missing one goes on to
  // be defined and so needs a value.
  if (kw.test && exists) return;
  if (argc < 2) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  int readonly = 0;
  if (argc >= 3) {
    JIX_LONG flag = 0;
    scalar_to(argv[2], JIX_TYP_LONG, &flag, nullptr);
    readonly = flag != 0;
  }
  JIX_SysvarDefine(name.c_str(), argv[1], readonly, nullptr);
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_SYSVAR *JIX_SysvarLookup(JIX_IDENT *name) {
  return static_cast<JIX_SYSVAR *>(JIX_RBtreeSearch_ID(registry(), name));
}

// Redefines an existing variable after strict checks, or builds and registers a new record. For a
// new variable the record given by the caller is used if there is one, else one from the pool.
JIX_SYSVAR *JIX_SysvarDefine(const char *name, JIX_VPTR value, int readonly, JIX_SYSVAR *record) {
  // An undefined value is refused unless it carries the null mark, which makes it a legitimate
  // value.
  if (value->type == JIX_TYP_UNDEF && !(value->flags & JIX_VAR_NULL)) JIX_MessageVE_UNDEFVAR(value, MSG_LONGJMP);
  if (value->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(value, MSG_LONGJMP);
  if (!name_valid(name)) JIX_Message(JIX_M_SYSV_BADNAME, MSG_LONGJMP, name ? name : "");
  JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);

  if (JIX_SYSVAR *sv = JIX_SysvarLookup(id)) {
    // A redefinition must match the type exactly; an ordinary assignment through JIX_SysvarAssign
    // would convert instead.
    if (value->type != sv->template_var.type) JIX_Message(JIX_M_SYSV_CONFDEF, MSG_LONGJMP, id->name);
    require_definition(&sv->template_var, id->name);
    JIX_VarSameShape(value, &sv->template_var, id->name, 1);
    if (!readonly) JIX_SysvarAssign(&sv->template_var, sv->data, value, id->name, sv, 1);
    return sv;
  }

  JIX_SYSVAR *sv = record;
  if (!sv)
    sv = static_cast<JIX_SYSVAR *>(JIX_LinkNodeAlloc(&g_pool, kPoolBlock, sizeof(JIX_SYSVAR),
                                                     "creating system variable", MSG_LONGJMP, nullptr));
  *sv = JIX_SYSVAR{};
  sv->name = id;
  if (!record) sv->flags = kFromPool;
  try {
    if (var_is_array(value) && value->type != JIX_TYP_STRUCT) {
      copy_array_out(value, value->value.arr->data, &sv->template_var);
    } else {
      // The caller's value is copied, never moved.
      UCHAR temp = value->flags & JIX_VAR_TEMP;
      // Hiding the temporary mark makes JIX_VarCopy duplicate the data. Both the normal and the
      // error path put the bit back, so the caller can still release its temporary.
      value->flags &= static_cast<UCHAR>(~JIX_VAR_TEMP);
      try {
        JIX_VarCopy(value, &sv->template_var);
      } catch (...) {
        value->flags |= temp;
        throw;
      }
      value->flags |= temp;
    }
    // The slot is the template's own storage, so this must come after the copy that creates it.
    // Later assignments through data thereby show in template_var too.
    sv->data = var_is_array(&sv->template_var) ? static_cast<void *>(sv->template_var.value.arr->data)
                                               : static_cast<void *>(&sv->template_var.value);
    if (readonly) sv->template_var.flags |= JIX_VAR_READONLY;
    sysvar_insert(sv, MSG_LONGJMP);
  } catch (...) {
    // Undoes a half-made definition: the copied value is released, and the record returns to the
    // pool if it came from there.
    sv->template_var.flags &= static_cast<UCHAR>(~JIX_VAR_READONLY);
    JIX_Delvar(&sv->template_var);
    if (sv->flags & kFromPool) JIX_LinkNodeFree(&g_pool, sv, sizeof(JIX_SYSVAR));
    throw;
  }
  return sv;
}

// Returns a value apart from the variable's storage, normally a new temporary that the caller
// releases, as JIX_SysvarTraverse does. Values come from the record's get function if it has one,
// else from its data address.
JIX_VPTR JIX_SysvarGet(JIX_SYSVAR *sv) {
  sysvar_before_read(sv);
  JIX_VARIABLE *tmpl = &sv->template_var;
  require_definition(tmpl, sv->name->name);
  if (sv->get) {
    JIX_VPTR tmp = nullptr;
    // A getter marked JIX_SYSV_F_GET_OWN receives null and supplies the result variable itself;
    // others receive a temporary with the type already set.
    if (!(sv->flags & JIX_SYSV_F_GET_OWN)) {
      tmp = JIX_Gettmp();
      tmp->type = tmpl->type;
    }
    return sv->get(tmp);
  }
  if (!sv->data) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Can't get sysvar without get function or data address.");
  JIX_VPTR tmp = JIX_Gettmp();
  try {
    if (tmpl->type == JIX_TYP_STRUCT) {
      // The descriptor views data that may move (!D follows the device).
      tmpl->value.arr->data = static_cast<UCHAR *>(sv->data);
      UCHAR saved = tmpl->flags;
      tmpl->flags |= JIX_VAR_DYNAMIC;  // a deep copy, never a share of the view
      try {
        JIX_VarCopy(tmpl, tmp);
      } catch (...) {
        tmpl->flags = saved;
        throw;
      }
      tmpl->flags = saved;
    } else if (var_is_array(tmpl)) {
      copy_array_out(tmpl, sv->data, tmp);
    } else {
      tmp->type = tmpl->type;
      // The dynamic mark is dropped because the bytes copied next own nothing yet. It is set again
      // below once a non-empty string has its own text.
      tmp->flags = static_cast<UCHAR>((tmpl->flags & ~(JIX_VAR_READONLY | JIX_VAR_DYNAMIC)) | JIX_VAR_TEMP);
      std::memcpy(&tmp->value, sv->data, static_cast<size_t>(type_size(tmpl->type)));
      if (tmpl->type == JIX_TYP_STRING && tmp->value.str.slen) {
        tmp->value.str.stype = 1;
        JIX_StrDup(&tmp->value.str, 1);
        tmp->flags |= JIX_VAR_DYNAMIC;
      } else if (tmpl->type == JIX_TYP_STRING) {
        tmp->value.str = JIX_STRING{};
      }
      // A null reference has identifier 0 and no heap variable to count.
      if (type_is_heap(tmpl->type) && tmp->value.hvid) JIX_HeapIncrRefCount(&tmp->value.hvid, 1);
    }
  } catch (...) {
    JIX_Deltmp(tmp);
    throw;
  }
  // The read-only mark protects the variable, not the value read from it.
  tmp->flags &= static_cast<UCHAR>(~JIX_VAR_READONLY);
  return tmp;
}

// Checks the value, then writes it to data in the form the template describes. sv may be null for
// a slot without a record; replace says whether the old strings and references in the slot are to
// be released.
void JIX_SysvarAssign(JIX_VPTR tmpl, void *data, JIX_VPTR value, const char *target, JIX_SYSVAR *sv, int replace) {
  // Null assigned to null changes nothing, so it is accepted even where the read-only test below
  // would raise.
  if ((tmpl->flags & JIX_VAR_NULL) && (value->flags & JIX_VAR_NULL)) return;
  if (value->type == JIX_TYP_UNDEF && !(value->flags & JIX_VAR_NULL)) JIX_MessageVE_UNDEFVAR(value, MSG_LONGJMP);
  if (tmpl->flags & JIX_VAR_READONLY) JIX_Message(JIX_M_SYSV_NOWRT, MSG_LONGJMP, name_of(sv, target));
  if (value->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(value, MSG_LONGJMP);
  // A set function takes over entirely: the structure and count checks below, and replace, do not
  // apply to it.
  if (sv && sv->set) {
    sv->set(value);
    return;
  }
  if (!data) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Can't set sysvar without set function or data address.");
  if (tmpl->type == JIX_TYP_STRUCT) {
    require_definition(tmpl, name_of(sv, target));
    if (value->type != JIX_TYP_STRUCT ||
        (value->value.s.sdef != tmpl->value.s.sdef && !JIX_StructDefEqual(value->value.s.sdef, tmpl->value.s.sdef)))
      JIX_Message(JIX_M_CONF_STRUCT, MSG_LONGJMP, JIX_VarName(value), target);
  }
  JIX_MEMINT n = var_count(tmpl);
  // Fewer elements are allowed, more are not: a 5-element variable takes an array of 3 and keeps
  // elements 3 and 4, while an array of 6 raises.
  if (var_count(value) > n) JIX_Message(JIX_M_CONF_STRUCT, MSG_LONGJMP, JIX_VarName(value), target);
  auto *slot = static_cast<UCHAR *>(data);
  switch (tmpl->type) {
    case JIX_TYP_STRING: store_strings(reinterpret_cast<JIX_STRING *>(slot), n, value, replace != 0); break;
    case JIX_TYP_STRUCT: store_struct(tmpl, slot, value, replace != 0); break;
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF: store_refs(tmpl->type, reinterpret_cast<JIX_HVID *>(slot), n, value, replace != 0); break;
    default: store_plain(tmpl->type, slot, n, value); break;
  }
}

int JIX_SysvarTraverse(JIX_SYSVAR_TRAVERSE_CB cb, void *user) {
  struct Ctx {
    JIX_SYSVAR_TRAVERSE_CB cb;
    void *user;
  } ctx{cb, user};
  return JIX_RBtreeTraverse_ID(registry(), &ctx, [](JIX_IDENT *key, void *value, void *data) -> int {
    auto *sv = static_cast<JIX_SYSVAR *>(value);
    auto *c = static_cast<Ctx *>(data);
    // Returning 1 continues the traversal. Hidden records are skipped here and left out of
    // g_visible, so JIX_SysvarTraverseNum matches the callbacks of a full run.
    if (sv->flags & JIX_SYSV_F_HIDDEN) return 1;
    // A variable with a getter and no storage has its value made for the call. The callback gets a
    // null data address and must not keep the value, which is released as soon as it returns or
    // raises.
    if (sv->get && !sv->data) {
      JIX_VPTR v = JIX_SysvarGet(sv);
      int r;
      try {
        r = c->cb(key, v, nullptr, c->user);
      } catch (...) {
        JIX_Deltmp(v);
        throw;
      }
      JIX_Deltmp(v);
      return r;
    }
    return c->cb(key, &sv->template_var, sv->data, c->user);
  });
}

int JIX_SysvarTraverseNum(void) { return g_visible; }

// Drops the variables not marked built-in and registers the built-in ones afresh.
void JIX_SysvarResetSession(void) {
  // The records are collected first and released after the tree is cleared, so no record is freed
  // while the tree still refers to it.
  std::vector<JIX_SYSVAR *> dropped;
  JIX_RBtreeTraverse_ID(registry(), &dropped, [](JIX_IDENT *, void *value, void *data) -> int {
    auto *sv = static_cast<JIX_SYSVAR *>(value);
    if (!(sv->flags & JIX_SYSV_F_BUILTIN)) static_cast<std::vector<JIX_SYSVAR *> *>(data)->push_back(sv);
    return 1;
  });
  JIX_RBtreeClear(registry(), nullptr, nullptr);
  g_visible = 0;
  for (JIX_SYSVAR *sv : dropped) {
    sv->template_var.flags &= static_cast<UCHAR>(~JIX_VAR_READONLY);
    // Only a template marked dynamic has storage to release.
    if (sv->template_var.flags & JIX_VAR_DYNAMIC) JIX_Delvar(&sv->template_var);
    if (sv->flags & kFromPool) JIX_LinkNodeFree(&g_pool, sv, sizeof(JIX_SYSVAR));
  }
  // Runs last, into the empty tree and with the count at zero, because sysvar_insert counts the
  // visible built-ins again.
  sysvar_enter_builtins(false);
}

}  // extern "C"
