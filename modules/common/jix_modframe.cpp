// The shared frame of the extension modules (jix_modframe.hpp).
#include "jix_modframe.hpp"

#include <cctype>
#include <map>
#include <string>

namespace jixmod {

namespace {
// Records a module's routine tables while registering them, and wraps the core's calls for
// classes, messages, heap marks, objects and routine calls so that temporaries go back through
// Temp. register_routines fills g_tables, which JIX_ModuleTestRoutine reads back later, with index
// 1 for functions and 0 for procedures in both places. Heap variables are held by identifier and
// looked up again at each use, so one that has gone is noticed. The load count and the named
// events are process-wide and are read by the exported test functions at the end.
struct Tables {
  JIX_SYSFUN_DEF2 *defs[2] = {nullptr, nullptr};  // procedures, functions
  int counts[2] = {0, 0};
} g_tables;
}  // namespace

// Keeps the table pointers, not copies, so the arrays must outlive the call. They are noted before
// the core is asked, and a second call replaces them.
int register_routines(JIX_SYSFUN_DEF2 *functions, int n_functions, JIX_SYSFUN_DEF2 *procedures, int n_procedures) {
  g_tables.defs[1] = functions;
  g_tables.counts[1] = n_functions;
  g_tables.defs[0] = procedures;
  g_tables.counts[0] = n_procedures;
  if (!JIX_SysRtnAdd(functions, 1, n_functions)) return 0;
  return JIX_SysRtnAdd(procedures, 0, n_procedures);
}

JIX_STRUCT_DEF *define_class(const char *name, JIX_STRUCT_TAG_DEF *tags) {
  JIX_STRUCT_DEF *sdef = JIX_MakeStructInternal(name, 0, tags, MSG_LONGJMP);
  if (!sdef->object) sdef->object = JIX_ObjInsertDef(sdef->id, 0, nullptr, 1, MSG_LONGJMP);
  return sdef;
}

bool MessageBlock::define(const char *name, JIX_MSG_ENTRY *entries, int count) {
  block_ = JIX_MessageDefineBlock(name, count, entries);
  return block_ != nullptr;
}

HeapMark::HeapMark(JIX_HVID id, uint32_t bits) : id_(id), bits_(0) {
  if (JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr) {
    // Keeps only the bits that were clear before: with bits 0x6 on flags 0x2, bits_ becomes 0x4,
    // and the destructor leaves 0x2 to whoever set it.
    bits_ = bits & ~hv->flags;
    hv->flags |= bits;
  }
}

HeapMark::~HeapMark() {
  if (!bits_) return;
  // Looked up afresh, because the variable may have been destroyed within the scope.
  if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id_)) hv->flags &= ~bits_;
}

JIX_HVID object_id(JIX_VPTR v) {
  if (v->type != JIX_TYP_OBJREF || (v->flags & JIX_VAR_NOSCALAR_MASK)) JIX_MessageVE_REQOBJREF(v, MSG_LONGJMP);
  return v->value.hvid;
}

bool object_exists(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv && (hv->flags & JIX_HV_OBJ);
}

Temp new_object(const char *class_name, bool keep) {
  Temp name(JIX_StrToSTRING(class_name));
  JIX_VPTR argv[1] = {name.get()};
  Temp ref(JIX_ObjNew(1, argv, nullptr));
  // Done before ref can be dropped by the caller; a null reference has no heap variable to mark.
  if (keep && ref.get()->value.hvid) disable_refcount(ref.get()->value.hvid);
  return ref;
}

void destroy_object(JIX_HVID id) {
  if (!object_exists(id)) return;
  Temp ref(JIX_GettmpObjRef(id));
  JIX_VPTR argv[1] = {ref.get()};
  JIX_ObjDestroy(1, argv, nullptr);
}

void call_procedure_method(JIX_HVID id, const char *method, int argc, JIX_VPTR *argv) {
  JIX_ObjCallMethodByString(method, id, nullptr, argc, argv, nullptr);
}

Temp call_function_method(JIX_HVID id, const char *method, int argc, JIX_VPTR *argv, char *argk) {
  // Held by a Temp before the call, so an unwind out of the method still returns it to the pool.
  Temp result(JIX_Gettmp());
  JIX_ObjCallMethodByString(method, id, result.get(), argc, argv, argk);
  return result;
}

void disable_refcount(JIX_HVID id) {
  if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) hv->flags |= JIX_HV_NOAUTO;
}

void set_nosave(JIX_HVID id) {
  if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) hv->flags |= JIX_HV_NOSAVE;
}

namespace {

// Looks the name up in upper case, as the tables spell it. The call record starts zeroed, so a
// call that sets no result yields an empty Temp.
Temp call_routine(bool is_function, const char *name, int argc, JIX_VPTR *argv, char *argk) {
  std::string upper(name);
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  JIX_SYSPROC_CALL call{};
  call.is_function = is_function ? 1 : 0;
  call.argc = argc;
  call.name = JIX_IdentHash(upper.c_str(), static_cast<int32_t>(upper.size()), 0, MSG_LONGJMP, nullptr);
  call.argv = argv;
  call.argk = argk;
  JIX_InterpCallFromSysproc(&call);
  return Temp(call.result);
}

}  // namespace

void call_procedure(const char *name, int argc, JIX_VPTR *argv, char *argk) {
  call_routine(false, name, argc, argv, argk);
}

Temp call_function(const char *name, int argc, JIX_VPTR *argv, char *argk) {
  return call_routine(true, name, argc, argv, argk);
}

// The returned text still belongs to v and is good only while v keeps its string. The type is
// checked first, so a numeric array is reported as a non-string.
const char *string_arg(JIX_VPTR v) {
  if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  return v->value.str.s ? v->value.str.s : "";
}

namespace {

int g_loads = 0;
std::map<std::string, long> &events() {
  static std::map<std::string, long> m;
  return m;
}

}  // namespace

void note_load() { g_loads++; }
void count_event(const char *name) { events()[name]++; }

}  // namespace jixmod

extern "C" JIX_EXPORT int JIX_ModuleTestLoadCount(void) { return jixmod::g_loads; }
extern "C" JIX_EXPORT const JIX_SYSFUN_DEF2 *JIX_ModuleTestRoutine(int is_function, int index) {
  const auto &t = jixmod::g_tables;
  int k = is_function ? 1 : 0;
  // The counts are 0 until register_routines runs, so every index gives null before that. With 12
  // functions, 11 is the last good index.
  return index >= 0 && index < t.counts[k] ? &t.defs[k][index] : nullptr;
}
extern "C" JIX_EXPORT long JIX_ModuleTestCounter(const char *name) {
  // Uses find, not [], so that asking for an unknown name does not add it to the map.
  auto it = jixmod::events().find(name);
  return it == jixmod::events().end() ? 0 : it->second;
}
