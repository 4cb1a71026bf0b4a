// The JIX_SAVEFILE class (see files/save/savefile.hpp): INIT indexes the file
// through the SAVE engine, CONTENTS and NAMES answer from the index, and
// RESTORE brings back single items, each with the structure definitions and
// heap variables it needs, one record at a time.
#include "files/save/savefile.hpp"

#include <cctype>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/strings/string_text.hpp"
#include "files/save/save_format.hpp"
#include "runtime/values/array_create.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/strings/string.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/messages/unwind.hpp"

namespace jix {

namespace {

// A state lives in a node of the state pool.
struct StateDelete {
  void operator()(JIX_SAVEFILE_STATE *st) const {
    st->~JIX_SAVEFILE_STATE();
    savefile_pool_free(SfPool::State, st, sizeof(JIX_SAVEFILE_STATE));
  }
};
using StatePtr = std::unique_ptr<JIX_SAVEFILE_STATE, StateDelete>;

std::map<JIX_HVID, StatePtr> &states() {
  static std::map<JIX_HVID, StatePtr> all;
  return all;
}

struct PoolInfo {
  JIX_LINKNODE_POOL pool{};
  const char *purpose;
};
PoolInfo g_pools[] = {{{}, "JIX_SAVEFILE object information node"},
                      {{}, "JIX_SAVEFILE item node"},
                      {{}, "JIX_SAVEFILE item list node"}};

const char *const kKindNames[] = {"Common Block",         "Variable",     "System Variable", "Procedure", "Function",
                                  "Structure Definition", "Heap Variable"};

JIX_HVID self_id(JIX_VPTR self) {
  JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, self);
  JIX_ObjValidate(id, MSG_LONGJMP);
  return id;
}

// A tag of the object's instance structure.
UCHAR *instance_tag(JIX_HVID id, const char *tag) {
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id);
  JIX_VPTR v = &hv->var;
  if (v->type != JIX_TYP_STRUCT) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "JIX_SAVEFILE internal state not present");
  JIX_MEMINT off = JIX_StructTagInfoByName(v->value.s.sdef, tag, MSG_LONGJMP, nullptr);
  return v->value.arr->data + off;
}

// Indexes the file for the object; a failure frees the state and unwinds.
void index_file(JIX_HVID id, const std::string &file, bool relaxed) {
  savefile_state_make(id);
  JIX_SR_REQUEST req{};
  req.operation = JIX_SR_INDEX_FILE;
  req.file_name = file.c_str();
  req.long_jump = 1;
  req.relaxed = relaxed ? 1 : 0;
  req.object = id;
  try {
    JIX_SRExec(&req);
  } catch (const MessageUnwind &) {
    savefile_state_free(id);
    throw;
  }
  JIX_SAVEFILE_STATE *st = savefile_state(id);
  if (!st || st->unit <= 0) {
    savefile_state_free(id);
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "JIX_SAVEFILE internal state not present");
  }
}

void set_tags(JIX_HVID id, const std::string &file, JIX_LONG relaxed) {
  auto *name = reinterpret_cast<JIX_STRING *>(instance_tag(id, "JIX_SAVEFILE_FILENAME"));
  JIX_StrStoreErrstate(name, 1, file.c_str(), nullptr, MSG_LONGJMP, nullptr);
  std::memcpy(instance_tag(id, "JIX_SAVEFILE_RELAXED_STRUCTURE_ASSIGNMENT"), &relaxed, sizeof relaxed);
}

// The state of the object a method runs on; an object restored from a SAVE
// file gets its state from its tags now.
JIX_SAVEFILE_STATE &find_state(JIX_VPTR self) {
  JIX_HVID id = self_id(self);
  if (JIX_SAVEFILE_STATE *st = savefile_state(id)) return *st;
  // Without a state but with a file name: the object came from a SAVE file.
  std::string file = string_text(*reinterpret_cast<JIX_STRING *>(instance_tag(id, "JIX_SAVEFILE_FILENAME")));
  if (!file.empty()) {
    JIX_LONG relaxed;
    std::memcpy(&relaxed, instance_tag(id, "JIX_SAVEFILE_RELAXED_STRUCTURE_ASSIGNMENT"), sizeof relaxed);
    index_file(id, file, relaxed != 0);
    if (JIX_SAVEFILE_STATE *st = savefile_state(id)) return *st;
  }
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "JIX_SAVEFILE internal state not present");
  throw MessageUnwind{MSG_LONGJMP};
}

// Restores one record of the state's file.
void restore_record_at(JIX_SAVEFILE_STATE &st, JIX_FILEINT offset, JIX_IDENT *struct_only, int verbose,
                       int no_compile) {
  JIX_SR_REQUEST req{};
  req.operation = JIX_SR_RESTORE_RECORD;
  req.long_jump = 1;
  req.verbose = verbose;
  req.no_compile = no_compile;
  req.relaxed = st.relaxed ? 1 : 0;
  req.object = st.object;
  req.record_offset = offset;
  req.struct_only = struct_only;
  JIX_SRExec(&req);
}

// Restores a structure definition and, first, the ones it needs.
void restore_structdef(JIX_SAVEFILE_STATE &st, const std::string &name, JIX_FILEINT current, int verbose,
                       int no_compile, int depth = 0) {
  auto &tree = st.named[kSfStructdef];
  auto it = tree.find(name);
  if (it == tree.end()) JIX_Message(JIX_M_SR_NOTINFILE, MSG_LONGJMP, kKindNames[kSfStructdef], name.c_str());
  if (depth > 64) JIX_Message(JIX_M_SR_BADMAGIC, MSG_LONGJMP);
  std::vector<std::string> needs(it->second.names.begin(), it->second.names.end());
  for (const std::string &n : needs)
    if (n != name) restore_structdef(st, n, current, verbose, no_compile, depth + 1);
  JIX_SAVEFILE_ITEM &item = tree.at(name);
  if (item.restored || item.offset == current) return;
  JIX_IDENT *id = JIX_IdentHash(name.c_str(), 0, 0, MSG_LONGJMP, nullptr);
  restore_record_at(st, item.offset, id, verbose, no_compile);
  item.restored = true;
}

void restore_needs(JIX_SAVEFILE_STATE &st, const JIX_SAVEFILE_ITEM &item, int verbose, int no_compile) {
  if (item.type != JIX_TYP_STRUCT) return;
  std::vector<std::string> needs(item.names.begin(), item.names.end());
  for (const std::string &n : needs) restore_structdef(st, n, item.offset, verbose, no_compile);
}

// Restores the heap items waiting in the pending list; the objects among
// them are collected.
void restore_pending(JIX_SAVEFILE_STATE &st, std::vector<JIX_HVID> &objects, int verbose, int no_compile) {
  while (!st.pending.empty()) {
    JIX_HVID stored = st.pending.front();
    auto it = st.heap.find(stored);
    if (it == st.heap.end()) {
      st.pending.erase(st.pending.begin());
      continue;
    }
    JIX_SAVEFILE_ITEM &item = it->second;
    if (item.restored) {
      st.pending.erase(st.pending.begin());
      if (item.object && item.new_id) objects.insert(objects.begin(), item.new_id);
      continue;
    }
    restore_needs(st, item, verbose, no_compile);
    restore_record_at(st, item.offset, nullptr, verbose, no_compile);
    item.restored = true;
  }
}

struct KindKw {
  JIX_LONG common_block, function, object_heapvar, pointer_heapvar, procedure, structure_definition, system_variable;
};

// The kind the keywords ask for, or -1 for the heap kinds in conflict.
int kind_of(const KindKw &k) {
  int kind = (k.common_block ? kSfCommon : 0) | (k.system_variable ? kSfSysvar : 0) |
             (k.procedure ? kSfProcedure : 0) | (k.function ? kSfFunction : 0) |
             (k.structure_definition ? kSfStructdef : 0) | ((k.pointer_heapvar || k.object_heapvar) ? kSfHeap : 0);
  bool any = k.common_block || k.system_variable || k.procedure || k.function || k.structure_definition ||
             k.pointer_heapvar || k.object_heapvar;
  if (!any) kind = kSfVariable;
  if (k.pointer_heapvar && k.object_heapvar) return -1;
  return kind;
}

}  // namespace

JIX_SAVEFILE_STATE *savefile_state(JIX_HVID object) {
  auto it = states().find(object);
  return it == states().end() ? nullptr : it->second.get();
}

JIX_SAVEFILE_STATE &savefile_state_make(JIX_HVID object) {
  auto &slot = states()[object];
  if (!slot) {
    void *node;
    try {
      node = savefile_pool_alloc(SfPool::State, sizeof(JIX_SAVEFILE_STATE));
    } catch (const MessageUnwind &) {
      states().erase(object);
      throw;
    }
    slot.reset(new (node) JIX_SAVEFILE_STATE());
    slot->object = object;
  }
  return *slot;
}

JIX_LINKNODE_POOL &savefile_pool(SfPool which) { return g_pools[static_cast<int>(which)].pool; }

void *savefile_pool_alloc(SfPool which, size_t node_bytes) {
  PoolInfo &p = g_pools[static_cast<int>(which)];
  return JIX_LinkNodeAlloc(&p.pool, 10, node_bytes, p.purpose, MSG_LONGJMP, nullptr);
}

void savefile_pool_free(SfPool which, void *node, size_t node_bytes) {
  JIX_LinkNodeFree(&g_pools[static_cast<int>(which)].pool, node, node_bytes);
}

void savefile_each_state(const std::function<void(const JIX_SAVEFILE_STATE &)> &fn) {
  for (auto &entry : states()) fn(*entry.second);
}

void savefile_state_free(JIX_HVID object) {
  auto it = states().find(object);
  if (it == states().end()) return;
  int unit = it->second->unit;
  states().erase(it);
  if (unit > 0) {
    JIX_FileSetClose(unit, 1);
    JIX_ERRSTATE es{};
    JIX_FileCloseUnit(unit, JIX_FILE_CLOSE_FORCE | JIX_FILE_CLOSE_RELEASE, nullptr, MSG_SUPPRESS, &es);
  }
}

}  // namespace jix

using namespace jix;

extern "C" {

// The state registry lives from its first use; a session reset frees the
// state of every object of the class. Registered once, when the class exists.
void JIX_SRInitTrees(void) {
  static const bool reset_registered = [] {
    states();
    JIX_ObjSetSessionResetFunc(JIX_StructGetNamedDefByStr("JIX_SAVEFILE"),
                               [](JIX_HEAPVAR *hv) { savefile_state_free(hv->hvid); });
    return true;
  }();
  (void)reset_registered;
}

JIX_VPTR JIX_SavefileInit(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int file_given;
    JIX_STRING filename;
    JIX_LONG relaxed;
  };
  static const JIX_KW_ITEM table[] = {
      {"FILENAME", JIX_TYP_STRING, 1, JIX_KW_ZERO, JIX_KW_OFFSET(Kw, file_given), JIX_KW_OFFSET(Kw, filename)},
      {"RELAXED_STRUCTURE_ASSIGNMENT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, relaxed)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> k;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  int n = JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &k.kw);
  JIX_HVID id = self_id(plain[0]);
  std::string file;
  if (n > 1) {
    JIX_VPTR f = plain[1];
    if (f->type != JIX_TYP_STRING || (f->flags & JIX_VAR_NOSCALAR_MASK)) JIX_MessageVE_REQSTR(f, MSG_LONGJMP);
    file = string_text(f->value.str);
  } else if (k.kw.file_given) {
    file = string_text(k.kw.filename);
  }
  if (file.empty()) file = "jixsave.dat";
  JIX_SRInitTrees();
  if (!savefile_state(id)) index_file(id, file, k.kw.relaxed != 0);
  JIX_SAVEFILE_STATE &st = *savefile_state(id);
  try {
    set_tags(id, st.file_name, k.kw.relaxed);
  } catch (const MessageUnwind &) {
    savefile_state_free(id);
    throw;
  }
  return JIX_GettmpLong(1);
}

void JIX_SavefileCleanup(int, JIX_VPTR argv[], char *) {
  JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[0]);
  savefile_state_free(id);
}

JIX_VPTR JIX_SavefileContents(int, JIX_VPTR argv[], char *) {
  JIX_SAVEFILE_STATE &st = find_state(argv[0]);
  JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr("JIX_SAVEFILE_CONTENTS");
  JIX_VPTR out;
  char *data = JIX_MakeTempStruct(sdef, 0, nullptr, &out, 1);
  auto put_text = [&](const char *tag, const std::string &text) {
    JIX_StrStore(reinterpret_cast<JIX_STRING *>(data + JIX_StructTagInfoByName(sdef, tag, MSG_LONGJMP, nullptr)),
                 text.c_str());
  };
  auto put_count = [&](const char *tag, JIX_LONG64 n) {
    std::memcpy(data + JIX_StructTagInfoByName(sdef, tag, MSG_LONGJMP, nullptr), &n, sizeof n);
  };
  put_text("FILENAME", st.file_name);
  put_text("DESCRIPTION", st.description);
  put_text("FILETYPE", st.file_type);
  put_text("USER", st.user);
  put_text("HOST", st.host);
  put_text("DATE", st.date);
  put_text("ARCH", st.arch);
  put_text("OS", st.os);
  put_text("RELEASE", st.release);
  const char *counts[] = {"N_COMMON", "N_VAR", "N_SYSVAR", "N_PROCEDURE", "N_FUNCTION"};
  for (int k = 0; k < 5; ++k) put_count(counts[k], static_cast<JIX_LONG64>(st.named[static_cast<size_t>(k)].size()));
  put_count("N_STRUCTDEF", static_cast<JIX_LONG64>(st.named[kSfStructdef].size()));
  put_count("N_POINTER_HEAPVAR", st.pointer_count);
  put_count("N_OBJECT_HEAPVAR", static_cast<JIX_LONG64>(st.heap.size()) - st.pointer_count);
  return out;
}

JIX_VPTR JIX_SavefileNames(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_LONG common_block;
    int common_variable_given;
    JIX_STRING common_variable;
    JIX_VPTR count;
    JIX_LONG function, object_heapvar, pointer_heapvar, procedure, structure_definition, system_variable;
  };
  static const JIX_KW_ITEM table[] = {
      {"COMMON_BLOCK", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, common_block)},
      {"COMMON_VARIABLE", JIX_TYP_STRING, 1, JIX_KW_ZERO, JIX_KW_OFFSET(Kw, common_variable_given),
       JIX_KW_OFFSET(Kw, common_variable)},
      {"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, count)},
      {"FUNCTION", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, function)},
      {"OBJECT_HEAPVAR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, object_heapvar)},
      {"POINTER_HEAPVAR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, pointer_heapvar)},
      {"PROCEDURE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, procedure)},
      {"STRUCTURE_DEFINITION", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, structure_definition)},
      {"SYSTEM_VARIABLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, system_variable)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> k;
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &k.kw);
  JIX_SAVEFILE_STATE &st = find_state(plain[0]);
  KindKw kinds{k.kw.common_block,    k.kw.function,  k.kw.object_heapvar,
               k.kw.pointer_heapvar, k.kw.procedure, k.kw.structure_definition,
               k.kw.system_variable};
  const bool kind_given = k.kw.common_block || k.kw.function || k.kw.object_heapvar || k.kw.pointer_heapvar ||
                          k.kw.procedure || k.kw.structure_definition || k.kw.system_variable;
  int kind = kind_of(kinds);
  if ((k.kw.common_variable_given && kind_given) || kind < 0 || kind > 7)
    JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  auto set_count = [&](JIX_LONG64 n) {
    if (k.kw.count) JIX_StoreScalar(k.kw.count, JIX_TYP_LONG64, &n);
  };
  set_count(0);
  std::vector<std::string> names;
  if (k.kw.common_variable_given) {
    std::string block = upper_text(string_text(k.kw.common_variable));
    auto it = st.named[kSfCommon].find(block);
    if (it == st.named[kSfCommon].end())
      JIX_Message(JIX_M_SR_NOTINFILE, MSG_LONGJMP, kKindNames[kSfCommon], block.c_str());
    names.assign(it->second.names.begin(), it->second.names.end());
  } else if (kind == kSfHeap) {
    std::vector<JIX_HVID> ids;
    for (auto &[stored, item] : st.heap) {
      bool pointer = !item.object;
      if (pointer == (k.kw.pointer_heapvar != 0)) ids.push_back(stored);
    }
    set_count(static_cast<JIX_LONG64>(ids.size()));
    if (ids.empty()) {
      JIX_ULONG zero = 0;
      JIX_VPTR z = JIX_Gettmp();
      JIX_StoreScalar(z, JIX_TYP_ULONG, &zero);
      return z;
    }
    JIX_VPTR out;
    auto *d = reinterpret_cast<JIX_ULONG *>(
        JIX_MakeTempVector(JIX_TYP_ULONG, static_cast<JIX_MEMINT>(ids.size()), JIX_ARR_FILL_ZERO, &out));
    for (size_t i = 0; i < ids.size(); ++i) d[i] = ids[i];
    return out;
  } else if (kind < kSfHeap) {
    for (auto &entry : st.named[static_cast<size_t>(kind)]) names.push_back(entry.first);
  }
  set_count(static_cast<JIX_LONG64>(names.size()));
  return jix::string_list_tmp(names);
}

void JIX_SavefileRestore(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_LONG common_block, function;
    JIX_VPTR new_heapvar;
    JIX_LONG no_compile, object_heapvar, pointer_heapvar, procedure;
    JIX_VPTR restored_objects;
    JIX_LONG structure_definition, system_variable, verbose;
  };
  static const JIX_KW_ITEM table[] = {
      {"COMMON", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, common_block)},
      {"FUNCTION", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, function)},
      {"NEW_HEAPVAR", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, new_heapvar)},
      {"NO_COMPILE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, no_compile)},
      {"OBJECT_HEAPVAR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, object_heapvar)},
      {"POINTER_HEAPVAR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, pointer_heapvar)},
      {"PROCEDURE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, procedure)},
      {"RESTORED_OBJECTS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, restored_objects)},
      {"STRUCTURE_DEFINITION", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, structure_definition)},
      {"SYSTEM_VARIABLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, system_variable)},
      {"VERBOSE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, verbose)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> k;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &k.kw);
  JIX_SAVEFILE_STATE &st = find_state(plain[0]);
  if (k.kw.restored_objects) {
    JIX_HVID zero = 0;
    JIX_StoreScalar(k.kw.restored_objects, JIX_TYP_OBJREF, &zero);
  }
  KindKw kinds{k.kw.common_block,    k.kw.function,  k.kw.object_heapvar,
               k.kw.pointer_heapvar, k.kw.procedure, k.kw.structure_definition,
               k.kw.system_variable};
  int kind = kind_of(kinds);
  if (kind < 0 || kind > 7 || kind == kSfSysvar || (k.kw.new_heapvar && kind != kSfHeap))
    JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  const int verbose = k.kw.verbose, no_compile = k.kw.no_compile;
  JIX_VPTR items = plain[1];
  std::vector<JIX_HVID> objects;
  if (kind == kSfHeap) {
    JIX_VPTR ids = items->type == JIX_TYP_ULONG ? items : JIX_VarTypeConvert(items, JIX_TYP_ULONG);
    JIX_MEMINT n = (ids->flags & JIX_VAR_ARRAY) ? ids->value.arr->n_elts : 1;
    const auto *stored = (ids->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_ULONG *>(ids->value.arr->data)
                                                      : &ids->value.ul;
    std::vector<JIX_HVID> made;
    const bool want_object = k.kw.object_heapvar != 0;
    for (JIX_MEMINT i = 0; i < n; ++i) {
      auto it = st.heap.find(stored[i]);
      if (it == st.heap.end())
        JIX_Message(JIX_M_SR_NOTINFILE, MSG_LONGJMP, kKindNames[kSfHeap],
                    JIX_HeapVarName(stored[i], want_object ? 0 : 1, 0));
      JIX_SAVEFILE_ITEM &item = it->second;
      if (item.object != want_object)
        JIX_Message(JIX_M_SR_HEAPVARWRGTYPE, MSG_LONGJMP, want_object ? "object" : "pointer",
                    item.object ? "object" : "pointer", JIX_HeapVarName(stored[i], item.object ? 0 : 1, 0));
      restore_needs(st, item, verbose, no_compile);
      if (!item.restored || !item.new_id || !JIX_HeapVarHashFind(item.new_id)) {
        restore_record_at(st, item.offset, nullptr, verbose, no_compile);
        item.restored = true;
      }
      made.push_back(item.new_id);
    }
    if (ids != items) JIX_Deltmp(ids);
    if (k.kw.new_heapvar) {
      JIX_VPTR out;
      auto *d = reinterpret_cast<JIX_HVID *>(JIX_MakeTempVector(want_object ? JIX_TYP_OBJREF : JIX_TYP_PTR,
                                                                static_cast<JIX_MEMINT>(made.size()),
                                                                JIX_ARR_FILL_ZERO, &out));
      for (size_t i = 0; i < made.size(); ++i) d[i] = made[i];
      JIX_HeapIncrRefCount(d, static_cast<JIX_MEMINT>(made.size()));
      JIX_VarCopy(out, k.kw.new_heapvar);
    }
  } else {
    if (items->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(items, MSG_LONGJMP);
    JIX_MEMINT n = (items->flags & JIX_VAR_ARRAY) ? items->value.arr->n_elts : 1;
    const auto *texts = (items->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_STRING *>(items->value.arr->data)
                                                       : &items->value.str;
    for (JIX_MEMINT i = 0; i < n; ++i) {
      std::string name = string_text(texts[i]);
      if (name.empty()) JIX_MessageVarError(JIX_M_NULLSTR, items, MSG_LONGJMP);
      int item_kind = kind;
      if (kind == kSfVariable && name[0] == '!') item_kind = kSfSysvar;
      // Every name but a variable's is upper case in the file.
      std::string key = item_kind == kSfVariable ? name : upper_text(name);
      auto &tree = st.named[static_cast<size_t>(item_kind)];
      auto it = tree.find(key);
      if (it == tree.end() && item_kind == kSfVariable) it = tree.find(upper_text(name));
      if (it == tree.end()) JIX_Message(JIX_M_SR_NOTINFILE, MSG_LONGJMP, kKindNames[item_kind], name.c_str());
      if (item_kind == kSfStructdef) {
        restore_structdef(st, it->first, -1, verbose, no_compile);
        continue;
      }
      restore_needs(st, it->second, verbose, no_compile);
      restore_record_at(st, it->second.offset, nullptr, verbose, no_compile);
    }
  }
  restore_pending(st, objects, verbose, no_compile);
  if (k.kw.restored_objects && !objects.empty()) {
    JIX_VPTR out;
    auto *d = reinterpret_cast<JIX_HVID *>(
        JIX_MakeTempVector(JIX_TYP_OBJREF, static_cast<JIX_MEMINT>(objects.size()), JIX_ARR_FILL_ZERO, &out));
    for (size_t i = 0; i < objects.size(); ++i) d[i] = objects[i];
    JIX_HeapIncrRefCount(d, static_cast<JIX_MEMINT>(objects.size()));
    JIX_VarCopy(out, k.kw.restored_objects);
  }
}

JIX_VPTR JIX_SavefileSize(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<SizeKeywords> k;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  const int kind = JIX_SizeKeywords(argc, argv, argk, plain, k.kw);
  JIX_SAVEFILE_STATE &st = find_state(plain[0]);
  JIX_VPTR what = plain[1];
  const JIX_SAVEFILE_ITEM *item = nullptr;
  if (what->type == JIX_TYP_STRING && !(what->flags & JIX_VAR_NOSCALAR_MASK)) {
    // A variable, or a system variable when the name begins with "!".
    std::string name = string_text(what->value.str);
    bool sysvar = !name.empty() && name[0] == '!';
    auto &tree = st.named[sysvar ? kSfSysvar : kSfVariable];
    auto it = tree.find(sysvar ? upper_text(name) : name);
    if (it == tree.end()) it = tree.find(upper_text(name));
    if (it == tree.end()) JIX_Message(JIX_M_SR_NOTINFILE, MSG_LONGJMP, kKindNames[kSfVariable], name.c_str());
    item = &it->second;
  } else {
    JIX_VPTR id = what->type == JIX_TYP_ULONG ? what : JIX_VarTypeConvert(what, JIX_TYP_ULONG);
    JIX_HVID stored = (id->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_ULONG *>(id->value.arr->data)[0]
                                                  : id->value.ul;
    if (id != what) JIX_Deltmp(id);
    auto it = st.heap.find(stored);
    if (it == st.heap.end())
      JIX_Message(JIX_M_SR_NOTINFILE, MSG_LONGJMP, kKindNames[kSfHeap], JIX_HeapVarName(stored, 1, 0));
    item = &it->second;
  }
  JIX_ARRAY desc{};
  const bool array = item->flags & (JIX_VAR_ARRAY | JIX_VAR_FILE | JIX_VAR_STRUCT);
  if (array) {
    desc.n_dim = static_cast<UCHAR>(item->n_dim);
    desc.n_elts = 1;
    for (int i = 0; i < JIX_MAX_ARRAY_DIM; ++i) {
      desc.dim[i] = i < item->n_dim ? item->dim[i] : 1;
      if (i < item->n_dim) desc.n_elts *= item->dim[i];
    }
  }
  return JIX_MakeSizeResult(kind, k.kw.l64, item->type, item->flags, array ? &desc : nullptr,
                            item->struct_name.c_str());
}

}  // extern "C"

extern "C" void JIX_SRHelpLinkNodeCaches(void) {
  using namespace jix;
  constexpr int kLine = JIX_TOUT_F_NLPOST | JIX_TOUT_F_MORE;
  const char *const labels[] = {"    Object internal state:           %d/%d",
                                "    Internal State Item Nodes:       %d/%d",
                                "    Internal State Item List Nodes:  %d/%d"};
  JIX_ToutPrintf(kLine, "Linknode caches (unused/total):");
  for (int i = 0; i < 3; ++i) {
    JIX_LINKNODE_POOL &pool = savefile_pool(static_cast<SfPool>(i));
    JIX_ToutPrintf(kLine, labels[i], static_cast<int>(JIX_LinkNodeFreeLength(&pool)),
                   static_cast<int>(pool.n_nodes));
  }
  savefile_each_state([&](const JIX_SAVEFILE_STATE &st) {
    JIX_ToutPrintf(kLine, "** %d - %s", static_cast<int>(st.object), st.file_name.c_str());
  });
}
