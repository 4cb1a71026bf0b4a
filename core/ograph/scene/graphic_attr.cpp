// Named vertex-attribute arrays and multitexture coordinates of graphic
// atoms, and the singly linked lists of named values that hold them (shaders
// keep their uniform variables in the same form).
#include <cstdio>
#include <cstring>
#include <string>

#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// A list node: HVIDNEXT, NAME, VALUE, at the offsets of its definition.
struct NodeFields {
  JIX_HVID *next;
  JIX_STRING *name;
  JIX_HVID *value;
};

// The three pointers reach into the node's own instance data, so they hold only as long as the
// node does. Offsets come from tag positions 0, 1 and 2 of the structure definition, not from a
// C++ layout.
NodeFields fields_of(JIX_HEAPVAR *node) {
  JIX_STRUCT_DEF *sdef = node->var.value.s.sdef;
  UCHAR *data = node->var.value.s.arr->data;
  return {reinterpret_cast<JIX_HVID *>(data + JIX_StructTagInfoByIndex(sdef, 0, MSG_LONGJMP, nullptr)),
          reinterpret_cast<JIX_STRING *>(data + JIX_StructTagInfoByIndex(sdef, 1, MSG_LONGJMP, nullptr)),
          reinterpret_cast<JIX_HVID *>(data + JIX_StructTagInfoByIndex(sdef, 2, MSG_LONGJMP, nullptr))};
}

// An id of 0, an id that no longer resolves and a variable that is not a structure all give null,
// which is how the list walks end.
JIX_HEAPVAR *node_at(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv && hv->var.type == JIX_TYP_STRUCT ? hv : nullptr;
}

// Stores value (converted to type unless type is 0) under name in the list
// whose head is *head: into the node of that name, or a new node at the head.
void list_store(JIX_HVID *head, const JIX_STRING &name, JIX_VPTR value, int type) {
  // The conversion may hand back value itself. Release frees conv only when it is a separate
  // temporary, on normal return and on a raised error alike.
  JIX_VPTR conv = type ? JIX_VarTypeConvert(value, type) : value;
  struct Release {
    JIX_VPTR conv, value;
    ~Release() {
      if (conv != value) JIX_Deltmp(conv);
    }
  } release{conv, value};
  if (JIX_HEAPVAR *node = JIX_igShaderVarListFind(*head, &name)) {
    // The node keeps its place; its value variable is replaced by a copy
    // (the argument may be a temporary that the caller still owns).
    const JIX_HVID node_id = node->hvid;
    // The copy is made before the old value is touched, so a failure here leaves the node with its
    // previous value.
    const JIX_HVID copy = JIX_HeapVarNew(JIX_TYP_PTR, conv, JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP)->hvid;
    // The node is looked up again by id instead of trusting its pointer across the creation of
    // another heap variable.
    node = JIX_HeapVarHashFind(node_id);
    const JIX_HVID old = *fields_of(node).value;
    *fields_of(node).value = copy;
    // The node already points at the copy by now, so it never names a deleted variable.
    if (old && JIX_HeapVarHashFind(old)) JIX_HeapVarDelete(old, nullptr, 0);
    return;
  }
  // The value is created outside the try block because nothing exists yet that would need undoing.
  const JIX_HVID value_id = JIX_HeapVarNew(JIX_TYP_PTR, conv, JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP)->hvid;
  JIX_HVID node_id = 0;
  try {
    JIX_VPTR tmp = nullptr;
    JIX_MakeTempStructVector(JIX_StructDefJIXGRSHADER_VARIABLE(), 1, &tmp, 1);
    JIX_HEAPVAR *node =
        JIX_HeapVarNew(JIX_TYP_PTR, tmp, JIX_HEAPVAR_NEW_NOAUTO | JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
    JIX_Deltmp(tmp);
    node_id = node->hvid;
    NodeFields f = fields_of(node);
    // The text is copied because the store below takes a C string and the name comes with a
    // length. An empty name never has its pointer read.
    const std::string text(name.slen > 0 ? name.s : "", name.slen > 0 ? static_cast<size_t>(name.slen) : 0);
    JIX_StrStoreErrstate(f.name, 0, text.c_str(), "Vert Attr Variable Name", MSG_LONGJMP, nullptr);
    *f.value = value_id;
    *f.next = *head;
  } catch (...) {
    // Undoes both creations. The list head is assigned only after the try block, so a failed store
    // leaves the list as it was.
    JIX_HeapVarDelete(value_id, nullptr, 0);
    if (node_id && JIX_HeapVarHashFind(node_id)) JIX_HeapVarDelete(node_id, nullptr, 0);
    throw;
  }
  *head = node_id;
}

// A missing name is no error: out is cleared with JIX_Delvar, and so it is when the node's value
// variable is gone.
void list_fetch(JIX_HVID head, const JIX_STRING &name, JIX_VPTR out) {
  JIX_HEAPVAR *node = JIX_igShaderVarListFind(head, &name);
  JIX_HEAPVAR *held = node ? JIX_HeapVarHashFind(*fields_of(node).value) : nullptr;
  if (held)
    JIX_VarCopy(&held->var, out);
  else
    JIX_Delvar(out);
}

// Accepts a scalar string or a one-element string array. The result refers into the argument
// itself, so it must not outlive it.
const JIX_STRING &name_argument(JIX_VPTR v) {
  if (v->type != JIX_TYP_STRING || ((v->flags & JIX_VAR_ARRAY) && elements(v) != 1))
    JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  return (v->flags & JIX_VAR_ARRAY) ? *reinterpret_cast<JIX_STRING *>(v->value.arr->data) : v->value.str;
}

// Texture units share the named-list code by using their decimal text as the name: unit 3 becomes
// "3" with length 1. The string points into the caller's buffer, which must live as long as it
// does; 16 bytes hold a 32-bit int with its sign.
JIX_STRING unit_name(JIX_VPTR unit, char (&buffer)[16]) {
  std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(JIX_LongScalar(unit)));
  JIX_STRING s{};
  s.slen = static_cast<int32_t>(std::strlen(buffer));
  s.s = buffer;
  return s;
}

bool numeric(int type) {
  return type != JIX_TYP_UNDEF && type != JIX_TYP_STRING && type != JIX_TYP_STRUCT && type != JIX_TYP_PTR &&
         type != JIX_TYP_OBJREF;
}

// The atom for the attribute methods, restored first when a restore is
// pending; null when that restore failed.
JIX_HEAPVAR *ready_atom(JIX_VPTR self) {
  // The id is taken before RESTORE runs, since that method may change or destroy the atom; the
  // pointer returned is looked up afterwards.
  JIX_HEAPVAR *obj = self_of(self);
  const JIX_HVID id = obj->hvid;
  if (!gr_restore_pending(obj)) return nullptr;
  return JIX_HeapVarHashFind(id);
}

}  // namespace

int gr_restore_pending(JIX_HEAPVAR *obj) {
  if (!(obj->flags & JIX_HV_STALE)) return 1;
  JIX_IDENT *restore = ident_predef(kPredef_RESTORE);
  // RESTORE has to be a function method, since its result tells whether the restore worked.
  if (!JIX_ObjFindMethod(obj->var.value.s.sdef->object, 1, restore, 0, nullptr))
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected missing RESTORE method in igSrcDestRestore");
  JIX_VPTR result = JIX_Gettmp();
  JIX_ObjCallMethod(JIX_OBJ_CALL_ORDINARY, restore, obj, result, 0, nullptr, nullptr, nullptr, 0);
  // Success is a result of exactly 1; an undefined result counts as 0.
  const JIX_LONG ok = result->type == JIX_TYP_UNDEF ? 0 : JIX_LongScalar(result);
  JIX_Deltmp(result);
  return ok == 1 ? 1 : 0;
}

// The arguments are checked before a pending restore is run, so a bad call raises without touching
// the atom. Type 0 stores the value in the type it came in.
void gr_graphic_setvertexattributedata(int, JIX_VPTR argv[], char *) {
  const JIX_STRING &name = name_argument(argv[1]);
  JIX_VPTR value = argv[2];
  if (value->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(value, MSG_LONGJMP);
  JIX_VarEnsureSimple(value);
  JIX_HEAPVAR *obj = ready_atom(argv[0]);
  // The setters return quietly after a failed restore, while the getters raise an error because
  // they have a result to deliver.
  if (!obj) return;
  list_store(&gr_graphic_part(obj)->hvidvertattrlist, name, value, 0);
}

void gr_graphic_getvertexattributedata(int, JIX_VPTR argv[], char *) {
  const JIX_STRING &name = name_argument(argv[1]);
  JIX_HEAPVAR *obj = ready_atom(argv[0]);
  if (!obj) JIX_Message(JIX_M_GR2_BADRESTORE, MSG_LONGJMP);
  list_fetch(gr_graphic_part(obj)->hvidvertattrlist, name, argv[2]);
}

void gr_graphic_setmultitexturecoord(int, JIX_VPTR argv[], char *) {
  char buffer[16];
  const JIX_STRING name = unit_name(argv[1], buffer);
  JIX_VPTR coords = argv[2];
  if (!(coords->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(coords, MSG_LONGJMP);
  JIX_VarEnsureSimple(coords);
  // The coordinates must be a numeric array; list_store then converts them to FLOAT.
  if (!numeric(coords->type)) JIX_MessageVE_NOSTRUCT(coords, MSG_LONGJMP);
  JIX_HEAPVAR *obj = ready_atom(argv[0]);
  if (!obj) return;
  list_store(&gr_graphic_part(obj)->hvidmultitexturelist, name, coords, JIX_TYP_FLOAT);
}

void gr_graphic_getmultitexturecoord(int, JIX_VPTR argv[], char *) {
  char buffer[16];
  const JIX_STRING name = unit_name(argv[1], buffer);
  JIX_HEAPVAR *obj = ready_atom(argv[0]);
  if (!obj) JIX_Message(JIX_M_GR2_BADRESTORE, MSG_LONGJMP);
  list_fetch(gr_graphic_part(obj)->hvidmultitexturelist, name, argv[2]);
}

}  // namespace jix

using namespace jix;

extern "C" {

// Names match byte for byte, so case matters, and the first match from the head wins.
JIX_HEAPVAR *JIX_igShaderVarListFind(JIX_HVID first, const JIX_STRING *name) {
  const size_t len = name->slen > 0 ? static_cast<size_t>(name->slen) : 0;
  for (JIX_HEAPVAR *node = node_at(first); node; node = node_at(*fields_of(node).next)) {
    const JIX_STRING *n = fields_of(node).name;
    const size_t nlen = n->slen > 0 ? static_cast<size_t>(n->slen) : 0;
    // Lengths are compared first, so memcmp stays inside both strings; two empty names match
    // without their pointers being read.
    if (nlen == len && (len == 0 || std::memcmp(n->s, name->s, len) == 0)) return node;
  }
  return nullptr;
}

// Frees each node with its name and value. The head is passed by value, so the caller has to clear
// its own copy afterwards.
void JIX_igShaderVarListFree(JIX_HVID first) {
  for (JIX_HEAPVAR *node = node_at(first); node;) {
    NodeFields f = fields_of(node);
    // Both ids are read out before the node is deleted, as f points into its data.
    const JIX_HVID next = *f.next;
    const JIX_HVID value = *f.value;
    *f.value = 0;
    if (value && JIX_HeapVarHashFind(value)) JIX_HeapVarDelete(value, nullptr, 0);
    JIX_StrDelete(f.name, 1);
    JIX_HeapVarDelete(node->hvid, nullptr, 0);
    node = node_at(next);
  }
}

}  // extern "C"
