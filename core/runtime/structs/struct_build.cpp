// Structure values from lists of values: the structure expression of the
// language ({NAME}, {NAME, v1, v2}, {tag: v, ...}), the structures that
// keyword passing and CREATE_STRUCT build, and the replication of one
// structure value into many slots.
#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/heap/obj.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/values/types.hpp"

namespace jix {
namespace {

bool is_file_var(JIX_VPTR v) { return (v->flags & JIX_VAR_FILE) != 0; }

// A value that can become a tag: defined and not a file variable.
void check_tag_value(JIX_VPTR v) {
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
  if (is_file_var(v)) JIX_MessageVE_NOFILE(v, MSG_LONGJMP);
}

// The tag-definition list that describes the values under the given names,
// with the dimension lists it points into.
struct ValueTagList {
  std::vector<JIX_STRUCT_TAG_DEF> defs;
  std::vector<JIX_MEMINT> dims;  // (1 + JIX_MAX_ARRAY_DIM) words per value
};

void describe_values(JIX_VPTR *first, int n, JIX_IDENT **names, ValueTagList &out) {
  out.dims.assign(static_cast<size_t>(n) * (1 + JIX_MAX_ARRAY_DIM), 0);
  out.defs.assign(static_cast<size_t>(n) + 1, JIX_STRUCT_TAG_DEF{});
  for (int i = 0; i < n; ++i) {
    JIX_VPTR v = first[i];
    JIX_STRUCT_TAG_DEF &d = out.defs[static_cast<size_t>(i)];
    d.name = names[i]->name;
    if (v->type == JIX_TYP_STRUCT)
      d.type = v->value.s.sdef;
    else if (v->type == JIX_TYP_BYTE && (v->flags & JIX_VAR_BOOLEAN))
      d.type = reinterpret_cast<void *>(static_cast<uintptr_t>(JIX_STRUCT_TYPE_BOOLEAN));
    else
      d.type = reinterpret_cast<void *>(static_cast<uintptr_t>(v->type));
    if (v->flags & JIX_VAR_ARRAY) {
      JIX_MEMINT *dl = &out.dims[static_cast<size_t>(i) * (1 + JIX_MAX_ARRAY_DIM)];
      const JIX_ARRAY *a = v->value.arr;
      dl[0] = a->n_dim;
      for (int k = 0; k < a->n_dim; ++k) dl[k + 1] = a->dim[k];
      d.dims = dl;
    }
  }
}

// The definition for the values: an existing named one checked against
// them, a new named one, or a new anonymous one (returned with the one
// reference it was made with; *made_anonymous tells the caller to drop it).
JIX_STRUCT_DEF *definition_for(JIX_VPTR *first, int n, JIX_IDENT *name, JIX_IDENT **tags, bool may_define,
                               bool *made_anonymous) {
  *made_anonymous = false;
  if (name) {
    JIX_STRUCT_DEF *sdef = JIX_StructDefFind(name);
    if (!sdef) {
      if (n == 0) return JIX_StructDefFindOrDefine(name);
      for (int i = 0; i < n; ++i) {
        check_tag_value(first[i]);
        if (first[i]->type == JIX_TYP_STRUCT && !first[i]->value.s.sdef->id)
          JIX_Message(JIX_M_NOANON_STRUCT, MSG_LONGJMP);
      }
      if (!may_define || !tags) JIX_Message(JIX_M_STRUC_UNDEF, MSG_LONGJMP, name->name);
      ValueTagList list;
      describe_values(first, n, tags, list);
      return JIX_MakeStructInternal(name->name, 0, list.defs.data(), MSG_LONGJMP);
    }
    if (n == 0) {
      if (!sdef->length) JIX_Message(JIX_M_STRUC_UNDEF, MSG_LONGJMP, name->name);
      return sdef;
    }
    if (n != sdef->ntags) JIX_Message(JIX_M_STRUC_CONFD, MSG_LONGJMP, name->name);
    for (int i = 0; i < n; ++i) {
      JIX_STRUCT_TAG &tag = sdef->tags[i];
      if (tags && tags[i] != tag.id) JIX_Message(JIX_M_STRUC_CONFT, MSG_LONGJMP, tag.id->name);
      JIX_VarSameShape(first[i], &tag.var, name->name, 1);
    }
    return sdef;
  }
  for (int i = 0; i < n; ++i) check_tag_value(first[i]);
  ValueTagList list;
  describe_values(first, n, tags, list);
  *made_anonymous = true;
  return JIX_MakeStructInternal(nullptr, 0, list.defs.data(), MSG_LONGJMP);
}

// Stores each value into its tag of the one element at data; values from
// index free_from on that are temporaries are freed after their store.
void fill_tags(JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_VPTR *first, int n, int free_from) {
  const char *target = struct_def_name(sdef);
  for (int i = 0; i < n; ++i) {
    JIX_STRUCT_TAG &tag = sdef->tags[i];
    JIX_SysvarAssign(&tag.var, data + tag.offset, first[i], target, nullptr, 1);
    if (i >= free_from && (first[i]->flags & JIX_VAR_TEMP)) {
      JIX_Deltmp(first[i]);
      first[i] = nullptr;
    }
  }
}

}  // namespace

JIX_VPTR struct_from_values(JIX_VPTR *first, int n, JIX_IDENT *name, JIX_IDENT **tags, int free_from,
                            bool may_define, bool fill) {
  bool anonymous = false;
  JIX_STRUCT_DEF *sdef = definition_for(first, n, name, tags, may_define, &anonymous);
  JIX_VPTR result = nullptr;
  try {
    UCHAR *data = reinterpret_cast<UCHAR *>(JIX_MakeTempStruct(sdef, 0, nullptr, &result, 1));
    if (anonymous) {
      anonymous = false;
      JIX_StructDefRelease(sdef, MSG_LONGJMP, nullptr);  // the result holds its own reference
    }
    if (fill && n > 0) fill_tags(sdef, data, first, n, free_from);
  } catch (...) {
    if (result) JIX_Deltmp(result);
    if (anonymous) JIX_StructDefRelease(sdef, MSG_SUPPRESS, nullptr);
    throw;
  }
  return result;
}

// {NAME, INHERITS a, tag: v, ...}: the INHERITS items take, in order, the
// superclass names that the compiler gave the class record; the tags of the
// value not named by an item stay zero.
JIX_VPTR class_struct_build(JIX_VPTR *values, int n_items, JIX_IDENT *name, JIX_IDENT **items) {
  std::vector<JIX_IDENT *> supers = obj_superclass_names(name);
  std::vector<JIX_IDENT *> tags;
  for (int i = 0; i < n_items; ++i)
    if (items[i] != kStructInheritsItem) tags.push_back(items[i]);
  const int n = static_cast<int>(tags.size());
  JIX_VPTR *first = n > 0 ? values - (n - 1) : values;
  JIX_STRUCT_DEF *sdef = JIX_StructDefFind(name);
  if (!sdef) {
    for (int i = 0; i < n; ++i) check_tag_value(first[i]);
    ValueTagList list;
    describe_values(first, n, tags.data(), list);
    std::vector<JIX_STRUCT_TAG_DEF> defs;
    size_t next_value = 0, next_super = 0;
    for (int i = 0; i < n_items; ++i) {
      if (items[i] != kStructInheritsItem) {
        defs.push_back(list.defs[next_value++]);
        continue;
      }
      if (next_super >= supers.size()) JIX_Message(JIX_M_SYMDEF, MSG_LONGJMP, name->name);
      defs.push_back(JIX_STRUCT_TAG_DEF{supers[next_super++]->name, nullptr, nullptr, JIX_STRUCT_TAG_F_INHERITS});
    }
    defs.push_back(JIX_STRUCT_TAG_DEF{});
    sdef = JIX_MakeStructInternal(name->name, 0, defs.data(), MSG_LONGJMP);
  }
  std::vector<int> at(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    int k = 0;
    while (k < sdef->ntags && sdef->tags[k].id != tags[static_cast<size_t>(i)]) ++k;
    if (k == sdef->ntags) JIX_Message(JIX_M_STRUC_CONFT, MSG_LONGJMP, tags[static_cast<size_t>(i)]->name);
    at[static_cast<size_t>(i)] = k;
  }
  JIX_VPTR result = nullptr;
  UCHAR *data = reinterpret_cast<UCHAR *>(JIX_MakeTempStruct(sdef, 0, nullptr, &result, 1));
  try {
    for (int i = 0; i < n; ++i) {
      JIX_STRUCT_TAG &tag = sdef->tags[at[static_cast<size_t>(i)]];
      JIX_SysvarAssign(&tag.var, data + tag.offset, first[i], name->name, nullptr, 1);
    }
  } catch (...) {
    JIX_Deltmp(result);
    throw;
  }
  return result;
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_VPTR JIX_StructCreateFromValues(JIX_VPTR *values, int n, JIX_IDENT *name, JIX_IDENT **tags, int free_from,
                                    int may_define, int fill) {
  JIX_VPTR *first = n > 0 ? values - (n - 1) : values;
  return struct_from_values(first, n, name, tags, free_from, may_define != 0, fill != 0);
}

JIX_VPTR JIX_StructBuild(JIX_VPTR *values, int n_items, JIX_IDENT *name, int is_class, JIX_IDENT **items,
                         int n_positional) {
  if (is_class) return class_struct_build(values, n_items, name, items);
  if (n_positional > 0 && (!items || n_items == 0)) {
    // {NAME, v1, v2, ...}: the values fill the tags in order.
    if (!name) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "a positional structure expression needs a name");
    JIX_StructDefFindOrDefine(name);
    return JIX_StructCreateFromValues(values, n_positional, name, nullptr, 0, 0, 1);
  }
  std::vector<JIX_IDENT *> tags;
  for (int i = 0; i < n_items; ++i) {
    if (items[i] == kStructInheritsItem)
      JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "INHERITS outside a class structure expression");
    tags.push_back(items[i]);
  }
  const int n = static_cast<int>(tags.size());
  if (n > 0) {
    int dup = JIX_IdentListFindDuplicate(tags.data(), n);
    if (dup) JIX_Message(JIX_M_STRUC_CONFT, MSG_LONGJMP, tags[static_cast<size_t>(dup)]->name);
  }
  return JIX_StructCreateFromValues(values, n, name, n ? tags.data() : nullptr, 0, 1, 1);
}

void JIX_StructReplicate(JIX_VPTR src, UCHAR *dst, JIX_MEMINT copies, JIX_TPOOL_KW *settings) {
  if (src->type != JIX_TYP_STRUCT) JIX_MessageVE_STRUC_REQ(src, MSG_LONGJMP);
  const JIX_ARRAY *a = src->value.arr;
  const JIX_MEMINT len = a->arr_len;
  const UCHAR *from = a->data;
  if (copies <= 0 || len <= 0) return;
  struct Slice {
    const UCHAR *src;
    UCHAR *dst;
    JIX_MEMINT len;
    JIX_MEMINT copies;
  };
  auto work = [](void *rec) -> int {
    auto *s = static_cast<Slice *>(rec);
    for (JIX_MEMINT i = 0; i < s->copies; ++i) std::memcpy(s->dst + i * s->len, s->src, static_cast<size_t>(s->len));
    return 1;
  };
  const int threads = JIX_ThreadPoolNThreads();
  if (threads > 1 && JIX_ThreadPoolShouldSplit(copies, settings) && copies >= threads) {
    std::vector<Slice> slices(static_cast<size_t>(threads));
    const JIX_MEMINT per = copies / threads;
    for (int t = 0; t < threads; ++t) {
      JIX_MEMINT start = per * t;
      slices[static_cast<size_t>(t)] = Slice{from, dst + start * len, len, t == threads - 1 ? copies - start : per};
    }
    JIX_ThreadPoolDoWork(work, threads, slices.data(), sizeof(Slice), nullptr, MSG_LONGJMP, nullptr);
  } else {
    Slice s{from, dst, len, copies};
    work(&s);
  }
  // The byte copies share the source's strings and references; each copy
  // gets its own.
  JIX_STRUCT_DEF *sdef = src->value.s.sdef;
  const JIX_MEMINT elts = copies * a->n_elts;
  JIX_StructHeapIncrRef(sdef, dst, elts);
  JIX_StructDupStrings(sdef, dst, elts);
}

}  // extern "C"
