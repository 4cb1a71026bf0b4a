// Structure routines of the language: CREATE_STRUCT builds a structure from
// names and values (or other structures), N_TAGS and TAG_NAMES describe one,
// STRUCT_ASSIGN copies by tag name, STRUCT_HIDE keeps definitions out of
// HELP listings.
#include "runtime/structs/struct_routines.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/structs/struct.hpp"
#include "runtime/structs/structref.hpp"
#include "runtime/values/types.hpp"
#include "runtime/values/variable.hpp"
#include "viz/convert.hpp"

namespace jix {
namespace {

// A scalar keeps its data inside the variable itself, so the result then points into v and lasts
// only as long as v does.
UCHAR *data_of(JIX_VPTR v) { return var_is_array(v) ? v->value.arr->data : reinterpret_cast<UCHAR *>(&v->value); }

// An object reference stands for its instance structure where the running
// code may see instance data; otherwise it is left as it is.
JIX_VPTR instance_if_visible(JIX_VPTR v) {
  // Arrays of references come back unchanged, as do null references, references whose heap
  // variable is gone and objects whose instance data the running code may not see. Callers detect
  // refusal by getting the same pointer back. On success the result is the heap variable's own
  // variable, not a copy, so it must not be freed as a temporary.
  if (v->type != JIX_TYP_OBJREF || var_is_array(v)) return v;
  JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, v);
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (hv && (hv->flags & JIX_HV_OBJ) && struct_ref_instance_access(v, hv)) return &hv->var;
  return v;
}

// One tag of the structure CREATE_STRUCT builds: a name with a value
// argument, or a tag of a structure argument.
struct Entry {
  // Either value is set, or src and tag are. None of the pointers is owned: they reach into the
  // arguments and their definitions, which must outlive the entry list.
  JIX_IDENT *id;
  JIX_VPTR value;             // the value argument, or null
  JIX_VPTR src;               // the structure argument
  const JIX_STRUCT_TAG *tag;  // its tag
};

// A variable over the tag of one structure element, for storing it.
JIX_VARIABLE tag_view(const JIX_STRUCT_TAG &tag, UCHAR *element, JIX_ARRAY &desc) {
  // Starts from the tag's own variable, which supplies type, flags and shape but not this
  // element's data. For an array, the result points at desc, so the caller must keep desc alive as
  // long as the view.
  JIX_VARIABLE v = tag.var;
  UCHAR *p = element + tag.offset;
  if (var_is_array(&v)) {
    // The descriptor is copied before its data pointer is redirected; changing the tag's own
    // descriptor would alter the definition for every structure that uses it.
    desc = *tag.var.value.arr;
    desc.data = p;
    v.value.arr = &desc;
  } else {
    std::memcpy(&v.value, p, static_cast<size_t>(type_size(v.type)));
  }
  // The view only borrows the element's data, so it must not pass for a temporary whose contents
  // may be taken over or freed.
  v.flags &= static_cast<UCHAR>(~(JIX_VAR_TEMP | JIX_VAR_READONLY));
  return v;
}

// Flattens the arguments into one ordered list of tags. With the arguments ['A','B'], 1, 2, s,
// where s has tags C and D, the entries are A, B, C, D: the first two carry value arguments, the
// last two point into s.
std::vector<Entry> collect_entries(int n, JIX_VPTR *args) {
  std::vector<Entry> entries;
  for (int i = 0; i < n; ++i) {
    JIX_VPTR a = args[i];
    if (a->flags & JIX_VAR_NULL) continue;
    if (a->type == JIX_TYP_STRING) {
      const JIX_MEMINT k = var_count(a);
      // Each name needs its own value among the arguments that follow. With n = 3 and i = 0, two
      // names fit, while three would read past the last argument.
      if (k > n - 1 - i) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
      const auto *names = reinterpret_cast<const JIX_STRING *>(data_of(a));
      for (JIX_MEMINT j = 0; j < k; ++j) {
        if (names[j].slen == 0) JIX_Message(JIX_M_NULLSTR, MSG_LONGJMP, JIX_VarName(a));
        std::string text(names[j].s, static_cast<size_t>(names[j].slen));
        entries.push_back(Entry{JIX_StructTagIdentHash(text.c_str()), args[i + 1 + j], nullptr, nullptr});
      }
      // Steps over the values just consumed, so that a string or structure among them is not taken
      // for a new name or a structure to expand.
      i += static_cast<int>(k);
    } else if (a->type == JIX_TYP_STRUCT) {
      if (a->value.arr->n_elts != 1) JIX_Message(JIX_M_NOTSCALAR, MSG_LONGJMP, JIX_VarName(a));
      JIX_STRUCT_DEF *sdef = a->value.s.sdef;
      for (int t = 0; t < sdef->ntags; ++t) entries.push_back(Entry{sdef->tags[t].id, nullptr, a, &sdef->tags[t]});
    } else {
      JIX_Message(JIX_M_STRUCTCONV, MSG_LONGJMP, "tagname to");
    }
  }
  return entries;
}

// The indices count tags in the flattened list, not arguments, and all refer to positions before
// any removal. Removing [0, 2] from A, B, C leaves B; a repeated index has no further effect.
void remove_entries(std::vector<Entry> &entries, JIX_VPTR remove) {
  JIX_VPTR idx = JIX_VarTypeConvert(remove, JIX_TYP_LONG64);
  std::vector<bool> drop(entries.size(), false);
  const auto *p = reinterpret_cast<const JIX_LONG64 *>(data_of(idx));
  const JIX_MEMINT n = var_count(idx);
  bool bad = false;
  for (JIX_MEMINT k = 0; k < n && !bad; ++k) {
    if (p[k] < 0 || p[k] >= static_cast<JIX_LONG64>(entries.size()))
      bad = true;
    else
      drop[static_cast<size_t>(p[k])] = true;
  }
  // The converted copy is freed before the range error is raised, because the message does not
  // return here.
  if (idx != remove) JIX_Deltmp(idx);
  if (bad) JIX_Message(JIX_M_TAG_ILLGL, MSG_LONGJMP, "CREATE_STRUCT", "anonymous");
  std::vector<Entry> kept;
  for (size_t k = 0; k < entries.size(); ++k)
    if (!drop[k]) kept.push_back(entries[k]);
  if (kept.empty()) JIX_Message(JIX_M_STRUC_CONFD, MSG_LONGJMP, "CREATE_STRUCT");
  entries.swap(kept);
}

JIX_IDENT *upper_ident(JIX_VPTR name) {
  return JIX_IdentHash(JIX_VarGetString(name), 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
}

// Each tag of element data at dst_data of sdef receives its entry's value.
void store_entries(JIX_STRUCT_DEF *sdef, UCHAR *dst_data, const std::vector<Entry> &entries) {
  // Entry k goes to tag k, so the definition must list the same tags in the same order.
  // definition_for ensures this, either by building the definition from these entries or by
  // checking an existing one against them.
  for (size_t k = 0; k < entries.size(); ++k) {
    JIX_STRUCT_TAG &dtag = sdef->tags[k];
    const Entry &e = entries[k];
    JIX_ARRAY desc;
    JIX_VARIABLE view;
    JIX_VPTR value = e.value;
    // No value argument means the entry comes from a structure argument, whose single element is
    // read through a view. Both view and desc live until the store below is done.
    if (!value) {
      view = tag_view(*e.tag, e.src->value.arr->data, desc);
      value = &view;
    }
    JIX_SysvarAssign(&dtag.var, dst_data + dtag.offset, value, "CREATE_STRUCT", nullptr, 1);
  }
}

// ---- The relaxed assignment ----------------------------------------------

const char *plain_type_name(int type) { return type_code_valid(type) ? type_info(type).name : "UNDEFINED"; }

// Compares identifier pointers, not text, which relies on identifiers being interned.
const JIX_STRUCT_TAG *find_tag(const JIX_STRUCT_DEF *sdef, const JIX_IDENT *id) {
  for (int t = 0; t < sdef->ntags; ++t)
    if (sdef->tags[t].id == id) return &sdef->tags[t];
  return nullptr;
}

// These types have no conversion to or from others: the relaxed assignment skips a tag if either
// side is one of them and the types differ.
bool needs_same_type(int type) { return type == JIX_TYP_STRUCT || type_is_heap(type); }

}  // namespace

// ---- Routines ---------------------------------------------------------------

JIX_VPTR fn_create_struct(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR name;
    JIX_VPTR remove;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"NAME", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), name)},
      {"REMOVE", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), remove)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  // The extra slot keeps the vector non-empty even when there are no arguments.
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1, nullptr);
  const int n = JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain.data(), 1, &kw);
  JIX_IDENT *name = kw.name ? upper_ident(kw.name) : nullptr;
  if (n == 0) {
    if (!name) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    JIX_VPTR result = nullptr;
    JIX_MakeTempStruct(JIX_StructDefFindOrDefine(name), 0, nullptr, &result, 1);
    return result;
  }
  std::vector<Entry> entries = collect_entries(n, plain.data());
  // Removal comes before the duplicate check, so it can resolve a clash. For 'A', 1, s with s
  // holding A and B, the entries are A, A, B; REMOVE=0 drops the first and leaves a valid A, B.
  if (kw.remove) remove_entries(entries, kw.remove);
  if (entries.empty()) JIX_Message(JIX_M_STRUC_CONFD, MSG_LONGJMP, "CREATE_STRUCT");
  std::vector<JIX_IDENT *> ids;
  std::vector<JIX_VPTR> values;
  for (const Entry &e : entries) {
    ids.push_back(e.id);
    // For a tag taken from a structure argument, the tag's variable stands in as a description of
    // type and shape. It does not carry the element's data.
    values.push_back(e.value ? e.value : const_cast<JIX_VPTR>(&e.tag->var));
  }
  const int m = static_cast<int>(entries.size());
  if (int dup = JIX_IdentListFindDuplicate(ids.data(), m))
    JIX_Message(JIX_M_STRUC_CONFT, MSG_LONGJMP, ids[static_cast<size_t>(dup)]->name);
  // Filling is turned off because some of these values are only descriptions; store_entries
  // supplies the real data afterwards. If the name is already defined, its tags must match in
  // number, order, name and shape.
  JIX_VPTR result = struct_from_values(values.data(), m, name, ids.data(), m, true, false);
  try {
    store_entries(result->value.s.sdef, result->value.arr->data, entries);
  } catch (...) {
    JIX_Deltmp(result);
    throw;
  }
  return result;
}

JIX_VPTR fn_n_tags(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int data_length;
    int length;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"DATA_LENGTH", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), data_length)},
      {"LENGTH", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), length)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  JIX_VPTR x = instance_if_visible(plain[0]);
  // Anything that is not a structure counts as having no tags, including an object whose instance
  // is hidden. TAG_NAMES raises an error in the same case.
  if (x->type != JIX_TYP_STRUCT) return JIX_GettmpLong(0);
  JIX_STRUCT_DEF *sdef = x->value.s.sdef;
  // DATA_LENGTH takes precedence if both keywords are set.
  return JIX_GettmpMEMINT(kw.data_length ? sdef->data_length : kw.length ? sdef->length : sdef->ntags);
}

JIX_VPTR fn_tag_names(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int structure_name;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"STRUCTURE_NAME", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), structure_name)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  JIX_VPTR x = instance_if_visible(plain[0]);
  if (x->type != JIX_TYP_STRUCT) JIX_MessageVE_STRUC_REQ(x, MSG_LONGJMP);
  JIX_STRUCT_DEF *sdef = x->value.s.sdef;
  // An anonymous structure has no identifier and gives an empty string.
  if (kw.structure_name) return JIX_StrToSTRING(sdef->id ? sdef->id->name : "");
  JIX_VPTR result = JIX_Gettmp();
  result->type = JIX_TYP_STRING;
  JIX_MEMINT n = sdef->ntags;
  JIX_MakeArray(1, &n, result, sizeof(JIX_STRING));
  auto *s = reinterpret_cast<JIX_STRING *>(result->value.arr->data);
  // The texts are the interned identifiers', which live for the process.
  for (int t = 0; t < sdef->ntags; ++t) s[t] = JIX_STRING{sdef->tags[t].id->len, 0, sdef->tags[t].id->name};
  return result;
}

void pro_struct_assign(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int nozero;
    int verbose;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"NOZERO", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), nozero)},
      {"VERBOSE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), verbose)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[2] = {nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  // Replaces object references in plain itself, so the assignment below sees the instance
  // structures. Here a hidden instance is an error rather than being passed over.
  for (JIX_VPTR &v : plain) {
    if (v->type == JIX_TYP_OBJREF) {
      JIX_VPTR inst = instance_if_visible(v);
      if (inst == v) JIX_Message(JIX_M_OBJ_HIDEIDATA, MSG_LONGJMP, JIX_VarName(v));
      v = inst;
    }
    if (v->type != JIX_TYP_STRUCT) JIX_MessageVE_STRUC_REQ(v, MSG_LONGJMP);
    if (v->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(v, MSG_LONGJMP);
  }
  // The first argument is the source and the second the destination. The source's structure name
  // labels the messages, which are informational and let the copy go on.
  JIX_StructAssignRelaxed(plain[0], plain[1], struct_def_name(plain[0]->value.s.sdef), 1, kw.nozero, kw.verbose,
                          MSG_INFO);
}

void pro_struct_hide(int argc, JIX_VPTR argv[], char *) {
  // Follows references one level, to the structure they point at; null and dead references are
  // skipped.
  auto hide_ids = [](JIX_VPTR v) {
    const auto *ids = reinterpret_cast<const JIX_HVID *>(data_of(v));
    for (JIX_MEMINT k = 0; k < var_count(v); ++k) {
      JIX_HEAPVAR *hv = ids[k] ? JIX_HeapVarHashFind(ids[k]) : nullptr;
      if (hv && hv->var.type == JIX_TYP_STRUCT) hv->var.value.s.sdef->flags |= JIX_STRUCT_F_HIDDEN;
    }
  };
  // The flag is set on the definition, so it covers every structure sharing it, not just the
  // argument. Arguments of other types are ignored.
  for (int i = 0; i < argc; ++i) {
    JIX_VPTR v = argv[i];
    if (v->type == JIX_TYP_STRUCT)
      v->value.s.sdef->flags |= JIX_STRUCT_F_HIDDEN;
    else if (type_is_heap(v->type))
      hide_ids(v);
  }
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_StructAssignRelaxedElement(JIX_STRUCT_DEF *src_def, UCHAR *src, JIX_STRUCT_DEF *dst_def, UCHAR *dst,
                                    const char *name, int no_zero, int verbose, int action, int src_is_temp) {
  // Driven by the source's tags: a destination tag without a counterpart in the source is not
  // touched here. Whether it ends up zero or keeps its value depends on whether the caller cleared
  // the destination first.
  for (int t = 0; t < src_def->ntags; ++t) {
    const JIX_STRUCT_TAG &st = src_def->tags[t];
    const JIX_STRUCT_TAG *dt = find_tag(dst_def, st.id);
    if (!dt) {
      if (verbose) JIX_Message(JIX_M_SASSIGN_NOSUCHTAG, action, name, st.id->name);
      continue;
    }
    const JIX_MEMINT sn = struct_tag_count(st), dn = struct_tag_count(*dt);
    if (sn != dn && verbose)
      JIX_Message(sn < dn ? JIX_M_SASSIGN_SHORTSRC : JIX_M_SASSIGN_LONGSRC, action, name, st.id->name);
    // The shorter side decides: with 5 source and 3 destination elements, 3 are copied.
    const JIX_MEMINT n = std::min(sn, dn);
    const int stype = st.var.type, dtype = dt->var.type;
    if ((needs_same_type(stype) || needs_same_type(dtype)) && stype != dtype) {
      if (verbose)
        JIX_Message(JIX_M_SASSIGN_TYPCNVERR, action, name, st.id->name, plain_type_name(stype),
                    plain_type_name(dtype));
      continue;
    }
    UCHAR *sp = src + st.offset;
    UCHAR *dp = dst + dt->offset;
    auto *dstr = reinterpret_cast<JIX_STRING *>(dp);
    // Without no_zero the caller has already freed these strings and zeroed the destination, so
    // only the other case still has texts to free.
    if (dtype == JIX_TYP_STRING && no_zero) JIX_StrDelete(dstr, dn);
    if (dtype == JIX_TYP_STRING) std::memset(dp, 0, sizeof(JIX_STRING) * static_cast<size_t>(dn));
    if (stype == JIX_TYP_STRING && dtype == JIX_TYP_STRING) {
      // This copies descriptors only, so both sides briefly share the texts. Either the source's
      // descriptors are then cleared, so that freeing the temporary leaves the moved texts alone,
      // or the destination gets duplicates of its own.
      std::memcpy(dp, sp, sizeof(JIX_STRING) * static_cast<size_t>(n));
      if (src_is_temp)
        std::memset(sp, 0, sizeof(JIX_STRING) * static_cast<size_t>(n));  // the texts move
      else
        JIX_StrDup(dstr, n);
    } else if (stype == JIX_TYP_STRUCT) {
      JIX_STRUCT_DEF *ns = st.var.value.s.sdef, *nd = dt->var.value.s.sdef;
      // Each side advances by its own element length, since the nested definitions may differ.
      // Only the first element reports, so an array of 100 structures gives each message once.
      for (JIX_MEMINT k = 0; k < n; ++k)
        JIX_StructAssignRelaxedElement(ns, sp + k * ns->length, nd, dp + k * nd->length, name, no_zero,
                                       verbose && k == 0, action, src_is_temp);
    } else if (type_is_heap(stype)) {
      // The new references are counted before old ones are dropped, so a heap variable held by
      // both sides cannot reach zero in between.
      JIX_HeapIncrRefCount(reinterpret_cast<JIX_HVID *>(sp), n);
      if (no_zero) JIX_HeapDecrRefCount(reinterpret_cast<JIX_HVID *>(dp), dn);
      std::memcpy(dp, sp, static_cast<size_t>(type_size(stype) * n));
    } else {
      convert_split(sp, dp, n, stype, dtype, kConvertReport, nullptr);
    }
  }
}

void JIX_StructAssignRelaxed(JIX_VPTR src, JIX_VPTR dst, const char *name, int must_be_named, int no_zero,
                             int verbose, int action) {
  if (src->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(src, MSG_LONGJMP);
  if (dst->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(dst, MSG_LONGJMP);
  // With must_be_named the destination must be a real variable, so temporaries are refused as well
  // as read-only values; otherwise only read-only ones are.
  if (must_be_named) {
    if (dst->flags & (JIX_VAR_READONLY | JIX_VAR_TEMP)) JIX_MessageVE_NOEXPR(dst, MSG_LONGJMP);
  } else if (dst->flags & JIX_VAR_READONLY) {
    JIX_MessageVE_NOCONST(dst, MSG_LONGJMP);
  }
  JIX_ARRAY *sa = src->value.arr, *da = dst->value.arr;
  // A structure assigned to itself already holds every value; clearing the
  // destination first would clear the source with it.
  if (sa->data == da->data) return;
  JIX_STRUCT_DEF *sdef = src->value.s.sdef, *ddef = dst->value.s.sdef;
  // Extra source elements are ignored. Extra destination elements are cleared along with the rest,
  // unless no_zero is set.
  const JIX_MEMINT n = std::min(sa->n_elts, da->n_elts);
  if (!no_zero) {
    JIX_StructFreeStrings(ddef, da->data, da->n_elts, MSG_LONGJMP, nullptr);
    // Puts an extra hold on the source's heap variables until the copy is over. For one that
    // source and destination both reference, the count goes from 2 to 3 here, to 2 when the
    // destination is released, to 3 when its tag is copied, and back to 2 when the hold is
    // dropped.
    JIX_StructHeapIncrRef(sdef, sa->data, n);
    JIX_StructHeapDecrRef(ddef, da->data, da->n_elts);
    // Must follow the two releases above, which need the old string descriptors and heap
    // references that this wipes out.
    std::memset(da->data, 0, static_cast<size_t>(da->arr_len));
  }
  const int src_temp = (src->flags & JIX_VAR_TEMP) != 0;
  try {
    for (JIX_MEMINT k = 0; k < n; ++k)
      JIX_StructAssignRelaxedElement(sdef, sa->data + k * sa->elt_len, ddef, da->data + k * da->elt_len, name,
                                     no_zero, verbose && k == 0, action, src_temp);
  } catch (...) {
    // Drops the same hold over the same n elements as the normal exit. The destination is left
    // with whatever was assigned before the failure.
    if (!no_zero) JIX_StructHeapDecrRef(sdef, sa->data, n);
    throw;
  }
  if (!no_zero) JIX_StructHeapDecrRef(sdef, sa->data, n);
}

}  // extern "C"
