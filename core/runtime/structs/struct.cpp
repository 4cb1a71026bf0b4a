// Structure definitions: making them from tag lists with the natural-
// alignment layout, the registry of named structures (with module stubs and
// "NAME__DEFINE" procedures found on first use), anonymous definitions and
// their reference counts, tag lookup, structure temporaries and the session
// reset of the registry.
#include "runtime/structs/struct.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/dlm.hpp"
#include "host/objbridge.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/types.hpp"
#include "runtime/messages/unwind.hpp"

namespace jix {
namespace {

constexpr size_t kHeaderBytes = offsetof(JIX_STRUCT_DEF, tags);
constexpr size_t kTagBytes = sizeof(JIX_STRUCT_TAG);
constexpr JIX_ULONG64 kFirstDefAddress = 256;  // type words at or above are definitions
constexpr size_t kDefineNameMax = 1010;
constexpr JIX_MEMINT kStubsPerBlock = 10;

StructDefineProcedures g_define_procs;
StructClassHooks g_class_hooks;
constinit TagNameRule g_tag_name_rule = nullptr;
JIX_LINKNODE_POOL g_stub_pool;

JIX_RBTREE *registry() { return builtin_tree(BuiltinTree::GlobalStruct); }

bool is_def_pointer(const void *type) { return reinterpret_cast<JIX_ULONG64>(type) >= kFirstDefAddress; }

JIX_ARRAY *first_descriptor(JIX_STRUCT_DEF *sdef, int ntags) {
  return reinterpret_cast<JIX_ARRAY *>(reinterpret_cast<char *>(sdef) + kHeaderBytes + kTagBytes * ntags);
}

void report_undefined_tag(const char *tag, const JIX_STRUCT_DEF *sdef, int action) {
  JIX_Message(JIX_M_TAG_UNDEF, action, tag, struct_def_name(sdef));
}

// Frees a definition that is not (or no longer) in the registry, releasing
// the anonymous definitions its tags refer to.
bool free_definition(JIX_STRUCT_DEF *sdef, const char *purpose, int action, JIX_ERRSTATE *es) {
  bool ok = true;
  for (int i = 0; i < sdef->ntags; ++i) {
    const JIX_VARIABLE &t = sdef->tags[i].var;
    if (t.type == JIX_TYP_STRUCT && !JIX_StructDefRelease(t.value.s.sdef, MSG_SUPPRESS, es)) ok = false;
  }
  if (sdef->desc_block && !JIX_MemFreeErrstate(sdef->desc_block, "structure array blocks", MSG_SUPPRESS, es))
    ok = false;
  if (!JIX_MemFreeErrstate(sdef, purpose, MSG_SUPPRESS, es)) ok = false;
  if (!ok && (action & MSG_ACTION_MASK) != MSG_SUPPRESS) JIX_MessageThrowErrstate(action, es);
  return ok;
}

// How deep structures nest inside sdef's tags: 0 for a definition without
// structure tags.
int nesting_depth(const JIX_STRUCT_DEF *sdef) {
  int depth = 0;
  for (int i = 0; i < sdef->ntags; ++i) {
    const JIX_VARIABLE &t = sdef->tags[i].var;
    if (t.type == JIX_TYP_STRUCT) depth = std::max(depth, 1 + nesting_depth(t.value.s.sdef));
  }
  return depth;
}

// What the first pass learns of a tag list.
struct TagListCount {
  int ntags = 0;
  int ndesc = 0;
  std::vector<JIX_IDENT *> supers;  // named inherited structures, in order
};

// First pass: resolves entries of type 0 and counts tags and descriptors.
bool count_tags(JIX_STRUCT_TAG_DEF *tags, bool named, TagListCount &c, int action) {
  for (JIX_STRUCT_TAG_DEF *e = tags; e->name; ++e) {
    if (!e->type) {
      JIX_ERRSTATE es;
      JIX_IDENT *id = JIX_IdentHash(e->name, 0, 0, action, &es);
      if (!id) return false;
      JIX_STRUCT_DEF *found = (action & MSG_ACTION_MASK) == MSG_LONGJMP ? JIX_StructDefFindOrDefine(id)
                                                                        : JIX_StructDefFind(id);
      if (!found) {
        JIX_Message(JIX_M_STRUC_UNDEF, action, e->name);
        return false;
      }
      e->type = found;
    }
    if (e->flags & JIX_STRUCT_TAG_F_INHERITS) {
      if (!is_def_pointer(e->type)) {
        JIX_Message(JIX_M_INTERR, action, "an inheriting structure tag names no structure");
        return false;
      }
      auto *inh = static_cast<JIX_STRUCT_DEF *>(e->type);
      c.ntags += inh->ntags;
      for (int i = 0; i < inh->ntags; ++i)
        if (inh->tags[i].var.flags & JIX_VAR_ARRAY) ++c.ndesc;
      if (named && inh->id) {
        c.supers.push_back(inh->id);
        if (!inh->object) struct_ensure_class(inh, action);
      }
    } else {
      ++c.ntags;
      if (e->dims || is_def_pointer(e->type)) ++c.ndesc;
    }
  }
  return true;
}

// Fills one descriptor of a tag from a dimension list (null: one element).
bool fill_descriptor(JIX_ARRAY *a, const JIX_MEMINT *dims, JIX_MEMINT elt_len, int action) {
  std::memset(a, 0, sizeof *a);
  for (JIX_MEMINT &d : a->dim) d = 1;
  a->n_dim = 1;
  if (dims) {
    if (dims[0] < 1 || dims[0] > JIX_MAX_ARRAY_DIM) {
      JIX_Message(JIX_M_BADARRDNUM, action, JIX_MAX_ARRAY_DIM);
      return false;
    }
    a->n_dim = static_cast<UCHAR>(dims[0]);
    for (int i = 0; i < a->n_dim; ++i) {
      if (dims[i + 1] < 1) {
        JIX_Message(JIX_M_INTERR, action, "a structure tag has a dimension below 1");
        return false;
      }
      a->dim[i] = dims[i + 1];
    }
  }
  a->n_elts = 1;
  for (int i = 0; i < a->n_dim; ++i) a->n_elts *= a->dim[i];
  a->elt_len = elt_len;
  a->arr_len = elt_len * a->n_elts;
  a->guard = JIX_ARRAY_GUARD;
  return true;
}

// Second pass: the tags in list order, then the layout.
bool fill_tags(JIX_STRUCT_DEF *sdef, JIX_STRUCT_TAG_DEF *tags, JIX_ARRAY *desc, int action) {
  JIX_STRUCT_TAG *out = sdef->tags;
  for (JIX_STRUCT_TAG_DEF *e = tags; e->name; ++e) {
    if (e->flags & JIX_STRUCT_TAG_F_INHERITS) {
      auto *inh = static_cast<JIX_STRUCT_DEF *>(e->type);
      for (int i = 0; i < inh->ntags; ++i, ++out) {
        out->id = inh->tags[i].id;
        out->var = inh->tags[i].var;
        if ((out->var.flags & JIX_VAR_ARRAY) && !inh->id) {
          *desc = *out->var.value.arr;
          out->var.value.arr = desc++;
        }
        if (out->var.type == JIX_TYP_STRUCT) struct_def_add_ref(out->var.value.s.sdef);
        ++sdef->ntags;  // counted as filled, so that a failure releases what it holds
      }
      continue;
    }
    JIX_ERRSTATE es;
    out->id = JIX_IdentHash(e->name, 0, 0, action, &es);
    if (!out->id) return false;
    JIX_VARIABLE &v = out->var;
    JIX_MEMINT elt_len;
    if (is_def_pointer(e->type)) {
      auto *nested = static_cast<JIX_STRUCT_DEF *>(e->type);
      v.type = JIX_TYP_STRUCT;
      v.flags = JIX_VAR_ARRAY | JIX_VAR_STRUCT;
      v.value.s.sdef = nested;
      struct_def_add_ref(nested);
      elt_len = nested->length;
    } else {
      auto code = static_cast<int>(reinterpret_cast<JIX_ULONG64>(e->type));
      if (code == JIX_STRUCT_TYPE_BOOLEAN) {
        v.type = JIX_TYP_BYTE;
        v.flags = JIX_VAR_BOOLEAN;
      } else if (type_code_valid(code) && code != JIX_TYP_UNDEF && code != JIX_TYP_STRUCT) {
        v.type = static_cast<UCHAR>(code);
      } else {
        JIX_Message(JIX_M_INTERR, action, "bad type code in a structure tag definition");
        return false;
      }
      elt_len = type_size(v.type);
    }
    if (e->dims || v.type == JIX_TYP_STRUCT) {
      if (!fill_descriptor(desc, e->dims, elt_len, action)) return false;
      v.flags |= JIX_VAR_ARRAY;
      v.value.arr = desc++;
    }
    ++sdef->ntags;
    ++out;
  }
  JIX_StructDefLayout(sdef, 1);
  return true;
}

// A complete definition from a tag list, not in the registry; null after
// reporting with action.
JIX_STRUCT_DEF *build_definition(JIX_IDENT *id, bool permanent, JIX_STRUCT_TAG_DEF *tags, TagListCount &c,
                                 int action) {
  if (!count_tags(tags, id != nullptr, c, action)) return nullptr;
  size_t bytes = kHeaderBytes + kTagBytes * static_cast<size_t>(c.ntags) +
                 sizeof(JIX_ARRAY) * static_cast<size_t>(c.ndesc);
  JIX_ERRSTATE es;
  void *block = permanent ? JIX_MemAllocPermErrstate(bytes, "structure definition", action, &es)
                          : JIX_MemAllocErrstate(bytes, "structure definition", action, &es);
  if (!block) return nullptr;
  std::memset(block, 0, bytes);
  auto *sdef = static_cast<JIX_STRUCT_DEF *>(block);
  sdef->id = id;
  if (!id) sdef->rcount = 1;
  if (!fill_tags(sdef, tags, first_descriptor(sdef, c.ntags), action)) {
    if (!permanent) free_definition(sdef, "structure definition", MSG_SUPPRESS, &es);
    return nullptr;
  }
  return sdef;
}

// A new definition of an existing name must describe the same structure:
// the same tag names in the same order with the same layout. Returns 0, or
// the code of the message to give with *what as its argument.
int definition_mismatch(const JIX_STRUCT_DEF *existing, const JIX_STRUCT_DEF *candidate, const char **what) {
  if (existing->ntags != candidate->ntags) {
    *what = existing->id->name;
    return JIX_M_STRUC_CONFD;
  }
  for (int i = 0; i < existing->ntags; ++i) {
    const JIX_STRUCT_TAG &a = existing->tags[i];
    const JIX_STRUCT_TAG &b = candidate->tags[i];
    constexpr UCHAR kShapeFlags = JIX_VAR_ARRAY | JIX_VAR_BOOLEAN;
    bool same = a.id == b.id && a.offset == b.offset && a.var.type == b.var.type &&
                (a.var.flags & kShapeFlags) == (b.var.flags & kShapeFlags);
    if (same && (a.var.flags & JIX_VAR_ARRAY)) {
      const JIX_ARRAY *x = a.var.value.arr;
      const JIX_ARRAY *y = b.var.value.arr;
      same = x->n_dim == y->n_dim && std::memcmp(x->dim, y->dim, sizeof x->dim) == 0;
    }
    if (same && a.var.type == JIX_TYP_STRUCT) same = JIX_StructDefEqual(a.var.value.s.sdef, b.var.value.s.sdef);
    if (!same) {
      *what = a.id->name;
      return JIX_M_STRUC_CONFT;
    }
  }
  return 0;
}

JIX_STRUCT_DEF *make_struct(const char *name, int name_flags, JIX_STRUCT_TAG_DEF *tags, int action) {
  JIX_ERRSTATE es;
  JIX_IDENT *id = nullptr;
  void *old = nullptr;
  // A name without tags asks for the existing definition of that name.
  if (!tags) {
    if (name) {
      id = JIX_IdentHash(name, 0, 0, action, &es);
      if (!id) return nullptr;
      if (JIX_STRUCT_DEF *found = JIX_StructDefFind(id)) return found;
    }
    JIX_Message(JIX_M_STRUC_UNDEF, action, name ? name : "<anonymous>");
    return nullptr;
  }
  if (name) {
    id = JIX_IdentHash(name, 0, 0, action, &es);
    if (!id) return nullptr;
    old = JIX_RBtreeSearch_ID(registry(), id);
    if (old && !(static_cast<JIX_STRUCT_DEF *>(old)->flags & JIX_STRUCT_F_STUB)) {
      // An existing definition is returned only when the tags agree with it;
      // otherwise the caller would lay data out by the wrong tags.
      auto *existing = static_cast<JIX_STRUCT_DEF *>(old);
      TagListCount c;
      JIX_STRUCT_DEF *candidate = build_definition(nullptr, false, tags, c, action);
      if (!candidate) return nullptr;
      const char *what = nullptr;
      int code = definition_mismatch(existing, candidate, &what);
      free_definition(candidate, "structure definition", MSG_SUPPRESS, &es);
      if (code) {
        JIX_Message(code, action, what);
        return nullptr;
      }
      return existing;
    }
  }
  TagListCount c;
  const bool permanent = id && (name_flags & JIX_STRUCT_NAME_F_PERMANENT);
  JIX_STRUCT_DEF *sdef = build_definition(id, permanent, tags, c, action);
  if (!sdef) return nullptr;
  if (!id) return sdef;

  sdef->flags = static_cast<UCHAR>(name_flags & 0xFF);
  if (!JIX_RBtreeInsert_ID(registry(), id, sdef, nullptr, action, &es)) return nullptr;
  if (old) {
    sdef->flags |= JIX_STRUCT_F_MODULE;
    JIX_StructStubFree(static_cast<JIX_STRUCT_STUB *>(old));
  }
  if (!c.supers.empty() && g_class_hooks.insert) {
    sdef->object = g_class_hooks.insert(id, c.supers.data(), static_cast<int>(c.supers.size()), action);
    if (!sdef->object) return nullptr;
  }
  return sdef;
}

char *temp_struct(JIX_STRUCT_DEF *sdef, int n_dim, JIX_MEMINT *dim, JIX_VPTR *out, int zero, int action,
                  JIX_ERRSTATE *es) {
  JIX_VPTR v = JIX_GettmpErrstate(action, es);
  if (!v) return nullptr;
  v->type = JIX_TYP_STRUCT;
  JIX_MEMINT one = 1;
  if (!dim) {
    n_dim = 1;
    dim = &one;
  }
  JIX_ARRAY *a = JIX_MakeArrayErrstate(n_dim, dim, v, sdef->length, 0, action, es);
  if (!a) {
    JIX_Freetmp(v);
    return nullptr;
  }
  v->flags |= JIX_VAR_ARRAY | JIX_VAR_STRUCT;
  v->value.s.sdef = sdef;
  struct_def_add_ref(sdef);
  if (zero) std::memset(a->data, 0, static_cast<size_t>(a->arr_len));
  sdef->flags |= JIX_STRUCT_F_INSTANTIATED;
  *out = v;
  return reinterpret_cast<char *>(a->data);
}

}  // namespace

void struct_def_add_ref(JIX_STRUCT_DEF *sdef) {
  if (sdef && !sdef->id) ++sdef->rcount;
}

JIX_MEMINT struct_def_length(JIX_STRUCT_DEF *sdef) { return sdef->length; }

const char *struct_def_name(const JIX_STRUCT_DEF *sdef) { return sdef && sdef->id ? sdef->id->name : "<Anonymous>"; }

JIX_MEMINT struct_tag_count(const JIX_STRUCT_TAG &tag) {
  return (tag.var.flags & JIX_VAR_ARRAY) ? tag.var.value.arr->n_elts : 1;
}

JIX_MEMINT type_alignment(int type) {
  switch (type) {
    case JIX_TYP_BYTE: return 1;
    case JIX_TYP_INT:
    case JIX_TYP_UINT: return 2;
    case JIX_TYP_LONG:
    case JIX_TYP_ULONG:
    case JIX_TYP_FLOAT:
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF:
    case JIX_TYP_COMPLEX: return 4;
    case JIX_TYP_DOUBLE:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64:
    case JIX_TYP_DCOMPLEX:
    case JIX_TYP_STRING: return 8;
    default: return 0;
  }
}

StructDefineProcedures set_struct_define_procedures(const StructDefineProcedures &procs) {
  StructDefineProcedures old = g_define_procs;
  g_define_procs = procs;
  return old;
}

StructClassHooks set_struct_class_hooks(const StructClassHooks &hooks) {
  StructClassHooks old = g_class_hooks;
  g_class_hooks = hooks;
  return old;
}

void set_struct_tag_name_rule(TagNameRule rule) { g_tag_name_rule = rule; }

void struct_ensure_class(JIX_STRUCT_DEF *sdef, int action) {
  if (sdef->object || !sdef->id || !g_class_hooks.insert) return;
  sdef->object = g_class_hooks.insert(sdef->id, nullptr, 0, action);
}

JIX_LINKNODE_POOL &struct_stub_pool() { return g_stub_pool; }

}  // namespace jix

using namespace jix;

extern "C" {

JIX_STRUCT_DEF *JIX_MakeStructInternal(const char *name, int name_flags, JIX_STRUCT_TAG_DEF *tags, int action) {
  return make_struct(name, name_flags, tags, action);
}

JIX_STRUCT_DEF *JIX_MakeStruct(const char *name, JIX_STRUCT_TAG_DEF *tags) {
  return make_struct(name, 0, tags, MSG_LONGJMP);
}

JIX_STRUCT_DEF *JIX_StructGetNamedDefByStr(const char *name) {
  JIX_IDENT *id = JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr);
  return JIX_StructDefFind(id);
}

JIX_STRUCT_DEF *JIX_StructDefFind(JIX_IDENT *name) {
  auto *found = static_cast<JIX_STRUCT_DEF *>(JIX_RBtreeSearch_ID(registry(), name));
  // A module's structure stub: loading the module defines the structure.
  if (found && (found->flags & JIX_STRUCT_F_STUB))
    found = JIX_DlmResolveStructure(reinterpret_cast<JIX_STRUCT_STUB *>(found));
  return found;
}

JIX_STRUCT_DEF *JIX_StructDefGetOrCreate(JIX_IDENT *name, int ntags) {
  if (JIX_STRUCT_DEF *found = JIX_StructDefFind(name))
    return found->ntags && found->ntags != ntags ? nullptr : found;
  size_t bytes = kHeaderBytes + kTagBytes * static_cast<size_t>(std::max(ntags, 0));
  auto *sdef = static_cast<JIX_STRUCT_DEF *>(JIX_MemAlloc(bytes, "creating new structure definition", MSG_LONGJMP));
  std::memset(sdef, 0, bytes);
  sdef->id = name;
  sdef->ntags = ntags;
  try {
    JIX_RBtreeInsert_ID(registry(), name, sdef, nullptr, MSG_LONGJMP, nullptr);
  } catch (const MessageUnwind &) {
    JIX_MemFree(sdef, "creating new structure definition", MSG_SUPPRESS);
    throw;
  }
  return sdef;
}

JIX_STRUCT_DEF *JIX_StructDefFindOrDefine(JIX_IDENT *name) {
  if (JIX_STRUCT_DEF *found = JIX_StructDefFind(name)) return found;
  if (JIX_OBJ_BRIDGE *bridge = JIX_ObjBridgeLookup(name)) {
    JIX_ObjBridgeDefineClass(name, bridge);
  } else {
    char proc[kDefineNameMax];
    JIX_StrBase_strlcpy(proc, name->name, sizeof proc);
    JIX_StrBase_strlcat(proc, "__DEFINE", sizeof proc);
    JIX_IDENT *proc_id = JIX_IdentHash(proc, 0, 0, MSG_LONGJMP, nullptr);
    if (JIX_SYSFUN_DEF2 *builtin = sysrtn_lookup(false, proc)) {
      reinterpret_cast<JIX_SYSRTN_PRO>(builtin->funct_addr)(0, nullptr, nullptr);
    } else if (g_define_procs.run) {
      g_define_procs.run(proc_id);
    }
  }
  if (JIX_STRUCT_DEF *found = JIX_StructDefFind(name)) return found;
  JIX_Message(JIX_M_STRUC_UNDEF, MSG_LONGJMP, name->name);
  return nullptr;
}

int JIX_StructDefIsAvailable(const char *name) {
  if (!name || !*name) return 0;
  JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
  if (JIX_RBtreeSearch_ID(registry(), id)) return 1;
  char proc[kDefineNameMax];
  JIX_StrBase_strlcpy(proc, id->name, sizeof proc);
  JIX_StrBase_strlcat(proc, "__DEFINE", sizeof proc);
  if (sysrtn_lookup(false, proc)) return 1;
  if (!g_define_procs.available) return 0;
  return g_define_procs.available(JIX_IdentHash(proc, 0, 0, MSG_LONGJMP, nullptr)) ? 1 : 0;
}

JIX_MEMINT JIX_StructDefLayout(JIX_STRUCT_DEF *sdef, int place) {
  sdef->data_length = 0;
  sdef->contains_refs = 0;
  JIX_MEMINT offset = 0;
  JIX_MEMINT largest = 1;
  for (int i = 0; i < sdef->ntags; ++i) {
    JIX_STRUCT_TAG &tag = sdef->tags[i];
    JIX_VARIABLE &v = tag.var;
    JIX_MEMINT align, size;
    if (v.type == JIX_TYP_STRUCT) {
      JIX_STRUCT_DEF *nested = v.value.s.sdef;
      align = JIX_StructDefLayout(nested, 0);
      JIX_ARRAY *a = v.value.arr;
      a->elt_len = nested->length;
      a->arr_len = a->elt_len * a->n_elts;
      size = a->arr_len;
      if (nested->contains_refs) sdef->contains_refs = 1;
      sdef->data_length += nested->data_length * a->n_elts;
    } else {
      if (v.type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(&v, MSG_LONGJMP);
      if (v.flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(&v, MSG_LONGJMP);
      align = type_alignment(v.type);
      size = (v.flags & JIX_VAR_ARRAY) ? v.value.arr->arr_len : type_size(v.type);
      if (v.type == JIX_TYP_STRING || type_is_heap(v.type)) sdef->contains_refs = 1;
      sdef->data_length += size;
    }
    if (align > largest) largest = align;
    if (place) {
      offset = (offset + align - 1) / align * align;
      tag.offset = offset;
      offset += size;
    }
  }
  if (place) sdef->length = (offset + largest - 1) / largest * largest;
  return largest;
}

int JIX_StructDefEqual(JIX_STRUCT_DEF *a, JIX_STRUCT_DEF *b) {
  if (a == b) return 1;
  if (!a || !b || a->ntags != b->ntags) return 0;
  for (int i = 0; i < a->ntags; ++i) {
    const JIX_STRUCT_TAG &x = a->tags[i];
    const JIX_STRUCT_TAG &y = b->tags[i];
    if (x.offset != y.offset || x.var.type != y.var.type || struct_tag_count(x) != struct_tag_count(y)) return 0;
    if (x.var.type == JIX_TYP_STRUCT && !JIX_StructDefEqual(x.var.value.s.sdef, y.var.value.s.sdef)) return 0;
  }
  return 1;
}

int JIX_StructDefRelease(JIX_STRUCT_DEF *sdef, int action, JIX_ERRSTATE *errstate) {
  if (!sdef || sdef->id || (sdef->flags & JIX_STRUCT_F_NEVER_FREE)) return 1;
  if (--sdef->rcount > 0) return 1;
  JIX_ERRSTATE local;
  if (free_definition(sdef, "freeing anonymous structure definition", MSG_SUPPRESS, &local)) return 1;
  if (errstate) *errstate = local;
  if ((action & MSG_ACTION_MASK) != MSG_SUPPRESS) JIX_MessageThrowErrstate(action, &local);
  return 0;
}

void JIX_StructResetSession(int kind) {
  if (g_class_hooks.mark_orphans) g_class_hooks.mark_orphans();
  struct Sorting {
    int kind;
    std::vector<std::pair<JIX_IDENT *, void *>> keep;
    std::vector<JIX_STRUCT_DEF *> drop;
  } s{kind, {}, {}};
  JIX_RBtreeTraverse_ID(registry(), &s, [](JIX_IDENT *key, void *value, void *data) -> int {
    auto &st = *static_cast<Sorting *>(data);
    auto *def = static_cast<JIX_STRUCT_DEF *>(value);
    const UCHAR keep_flags = st.kind == 1 ? (JIX_STRUCT_F_STUB | JIX_STRUCT_F_PERMANENT | JIX_STRUCT_F_MODULE)
                                          : JIX_STRUCT_F_PERMANENT;
    if (def->flags & keep_flags)
      st.keep.emplace_back(key, value);
    else if (def->flags & JIX_STRUCT_F_STUB)
      JIX_StructStubFree(static_cast<JIX_STRUCT_STUB *>(value));
    else
      st.drop.push_back(def);
    return 1;
  });
  JIX_RBtreeClear(registry(), nullptr, nullptr);
  for (auto &[key, value] : s.keep) JIX_RBtreeInsert_ID(registry(), key, value, nullptr, MSG_LONGJMP, nullptr);
  // A definition that holds another named one is freed first: freeing it
  // reads the other's header, which must still be there.
  std::stable_sort(s.drop.begin(), s.drop.end(),
                   [](JIX_STRUCT_DEF *a, JIX_STRUCT_DEF *b) { return nesting_depth(a) > nesting_depth(b); });
  JIX_ERRSTATE es;
  for (JIX_STRUCT_DEF *def : s.drop) {
    if (def->object && g_class_hooks.mark_removed) g_class_hooks.mark_removed(def->object);
    free_definition(def, "non-intrinsic structure definition", MSG_RET, &es);
  }
}

JIX_STRUCT_STUB *JIX_StructStubAlloc(int action) {
  auto *stub = static_cast<JIX_STRUCT_STUB *>(JIX_LinkNodeAlloc(
      &g_stub_pool, kStubsPerBlock, sizeof(JIX_STRUCT_STUB), "loadable module structure stub", action, nullptr));
  if (stub) {
    std::memset(stub, 0, sizeof *stub);
    stub->flags = JIX_STRUCT_F_STUB;
  }
  return stub;
}

void JIX_StructStubFree(JIX_STRUCT_STUB *stub) {
  if (stub) JIX_LinkNodeFree(&g_stub_pool, stub, sizeof *stub);
}

JIX_IDENT *JIX_StructTagIdentHash(const char *name) {
  std::string s;
  if (!g_tag_name_rule || !g_tag_name_rule(name, &s)) JIX_Message(JIX_M_STRUC_ILLTAGNAM, MSG_LONGJMP, name);
  return JIX_IdentHash(s.c_str(), 0, 0, MSG_LONGJMP, nullptr);
}

JIX_MEMINT JIX_StructTagInfoByID(JIX_STRUCT_DEF *sdef, JIX_IDENT *id, int action, JIX_VPTR *tag_template) {
  for (int i = 0; i < sdef->ntags; ++i) {
    if (sdef->tags[i].id != id) continue;
    if (tag_template) *tag_template = &sdef->tags[i].var;
    return sdef->tags[i].offset;
  }
  report_undefined_tag(id->name, sdef, action);
  return -1;
}

JIX_MEMINT JIX_StructTagInfoByName(JIX_STRUCT_DEF *sdef, const char *name, int action, JIX_VPTR *tag_template) {
  JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  if (id) return JIX_StructTagInfoByID(sdef, id, action, tag_template);
  report_undefined_tag(name, sdef, action);
  return -1;
}

JIX_MEMINT JIX_StructTagInfoByIndex(JIX_STRUCT_DEF *sdef, int index, int action, JIX_VPTR *tag_template) {
  if (index < 0 || index >= sdef->ntags) {
    report_undefined_tag("<unknown>", sdef, action);
    return -1;
  }
  if (tag_template) *tag_template = &sdef->tags[index].var;
  return sdef->tags[index].offset;
}

char *JIX_StructTagNameByIndex(JIX_STRUCT_DEF *sdef, int index, int action, char **struct_name) {
  if (struct_name) *struct_name = const_cast<char *>(struct_def_name(sdef));
  if (index < 0 || index >= sdef->ntags) {
    report_undefined_tag("<unknown>", sdef, action);
    return nullptr;
  }
  return sdef->tags[index].id->name;
}

int JIX_StructNumTags(JIX_STRUCT_DEF *sdef) { return sdef->ntags; }

void *JIX_StructGetTagAddress(JIX_VPTR sv, const char *name, int type, JIX_MEMINT min_elts, JIX_ARRAY **desc) {
  if (sv->type != JIX_TYP_STRUCT) JIX_MessageVE_STRUC_REQ(sv, MSG_LONGJMP);
  JIX_STRUCT_DEF *sdef = sv->value.s.sdef;
  JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  int index = -1;
  for (int i = 0; id && i < sdef->ntags; ++i)
    if (sdef->tags[i].id == id) index = i;
  if (index < 0) JIX_Message(JIX_M_TAG_UNDEF, MSG_LONGJMP, name, JIX_VarName(sv));
  const JIX_STRUCT_TAG &tag = sdef->tags[index];
  if (type && tag.var.type != type) JIX_Message(JIX_M_STRUC_CONFT, MSG_LONGJMP, name);
  if (desc) *desc = (tag.var.flags & JIX_VAR_ARRAY) ? tag.var.value.arr : nullptr;
  if (struct_tag_count(tag) < min_elts) JIX_Message(JIX_M_TOOFEWELTS, MSG_LONGJMP, name);
  return sv->value.arr->data + tag.offset;
}

int JIX_IdentFindAbbrev(JIX_IDENT *id, JIX_IDENT **list, int first, int end) {
  for (int i = first; i < end; ++i) {
    int32_t n = std::min(id->len, list[i]->len);
    if (std::strncmp(id->name, list[i]->name, static_cast<size_t>(n)) == 0) return i;
  }
  return -1;
}

int JIX_IdentListFindDuplicate(JIX_IDENT **list, int n) {
  // Identifiers are interned, so a repeat is the same record: mark each one
  // by negating its length, and a mark met again is the first repeat.
  int found = 0;
  int i = 0;
  for (; i < n; ++i) {
    if (list[i]->len < 0) {
      found = i;
      break;
    }
    list[i]->len = -list[i]->len;
  }
  for (int j = 0; j < i; ++j)
    if (list[j]->len < 0) list[j]->len = -list[j]->len;
  return found;
}

char *JIX_MakeTempStruct(JIX_STRUCT_DEF *sdef, int n_dim, JIX_MEMINT *dim, JIX_VPTR *out, int zero) {
  return temp_struct(sdef, n_dim, dim, out, zero, MSG_LONGJMP, nullptr);
}

char *JIX_MakeTempStructVector(JIX_STRUCT_DEF *sdef, JIX_MEMINT n, JIX_VPTR *out, int zero) {
  return temp_struct(sdef, 1, &n, out, zero, MSG_LONGJMP, nullptr);
}

char *JIX_MakeTempStructErrstate(JIX_STRUCT_DEF *sdef, int n_dim, JIX_MEMINT *dim, JIX_VPTR *out, int zero,
                                 int action, JIX_ERRSTATE *errstate) {
  return temp_struct(sdef, n_dim, dim, out, zero, action, errstate);
}

char *JIX_MakeTempStructVectorErrstate(JIX_STRUCT_DEF *sdef, JIX_MEMINT n, JIX_VPTR *out, int zero, int action,
                                       JIX_ERRSTATE *errstate) {
  return temp_struct(sdef, 1, &n, out, zero, action, errstate);
}

}  // extern "C"

namespace jix {

UCHAR *make_anonymous_temp(JIX_STRUCT_TAG_DEF *tags, int n_dim, JIX_MEMINT *dims, JIX_VPTR *out,
                           JIX_STRUCT_DEF **sdef) {
  JIX_STRUCT_DEF *def = JIX_MakeStruct(nullptr, tags);
  UCHAR *data;
  try {
    data = reinterpret_cast<UCHAR *>(JIX_MakeTempStruct(def, n_dim, dims, out, 1));
  } catch (...) {
    JIX_StructDefRelease(def, MSG_SUPPRESS, nullptr);
    throw;
  }
  JIX_StructDefRelease(def, MSG_LONGJMP, nullptr);  // the value holds its own reference
  *sdef = def;
  return data;
}

}  // namespace jix
