// The steps every line and mesh atom class (polyline, plot, axis, contour,
// polygon) builds its methods from: the instance part of a class, the
// restored mark, private pointer heap variables, the errors collected over
// one set-property call, the ALL structure of GETPROPERTY and the frame of
// DRAWSELF with its device cache entry.
//
// A class's methods follow one pattern:
//   INIT         keywords (mask 1), validate self, the init helper with
//                MSG_LONGJMP;
//   SETPROPERTY  keywords (mask 2), validate self, restore when marked
//                (MSG_LONGJMP), the set-property core with MSG_LONGJMP;
//   GETPROPERTY  keywords (mask 4), validate self, restore when marked, the
//                ALL structure from the class's tag list, the get-property
//                core, the structure copied into ALL;
//   CLEANUP      validate self, the class cleanup with MSG_LONGJMP;
//   DRAWSELF     atom_draw_begin, the cache entry (atom_draw_entry), build,
//                draw, atom_draw_end.
#pragma once

#include <initializer_list>
#include <vector>

#include "jix_export.h"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic.hpp"

namespace jix {

// ---- Instance data and heap variables ------------------------------------------

// The live heap variable of id, or null (also for 0).
JIX_HEAPVAR *atom_live(JIX_HVID id);
// The object an OBJREF keyword value names (the first element of an array;
// 0 for any other value).
JIX_HVID atom_object_of(JIX_VPTR v);
// Stores fresh in field, counting the new reference up and the old one down
// (each only while it exists).
void atom_swap_counted(JIX_HVID &field, JIX_HVID fresh);

// The class part of an object's instance, at its top tag (as
// "JIXGRPOLYLINE_TOP"); raises when the class has no such tag.
template <class T> T *atom_part(JIX_HEAPVAR *obj, const char *top_tag) {
  const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, top_tag, MSG_LONGJMP, nullptr);
  return reinterpret_cast<T *>(obj->var.value.s.arr->data + off);
}

// True when the object's structure has the JIXITCOMPONENT_TOP tag (the
// session-reset functions do nothing otherwise).
bool atom_has_component(JIX_HEAPVAR *obj);

// The restored mark of an object recreated by RESTORE, cleared by the
// class's restore step.
inline bool atom_restored(const JIX_HEAPVAR *obj) { return obj && (obj->flags & JIX_HV_STALE); }
inline void atom_clear_restored(JIX_HEAPVAR *obj) { obj->flags &= ~JIX_HV_STALE; }

// Sets automatic reference counting off again on every heap variable of
// ids that still exists (a SAVE file does not keep that mark).
void atom_set_noauto(std::initializer_list<JIX_HVID> ids);

// Deletes the heap variable of id when it is set and still exists, and
// clears id.
void atom_delete(JIX_HVID &id);

// The value held by a pointer heap variable, or null when id is 0 or gone.
JIX_VPTR atom_value(JIX_HVID id);

// Element count of a variable (1 for a scalar).
JIX_MEMINT atom_count(const JIX_VARIABLE *v);

// Largest element count a property array may have (2^31 - 1).
inline constexpr JIX_MEMINT kAtomMaxElements = (JIX_MEMINT(1) << 31) - 1;

// Stores value, converted to type (0 keeps its type), as the private value
// of field: an existing pointer heap variable receives it, otherwise a new
// one with automatic reference counting off is made. name is the keyword
// for the messages: more than kAtomMaxElements elements records
// JIX_M_NOMEMINT64 with it; a failed conversion records its own message.
// Returns true when stored; field is left as it was otherwise.
bool atom_store_private(JIX_HVID &field, JIX_VPTR value, int type, const char *name, ItErrors &errors);

// ---- Errors of one set-property call -------------------------------------------

// Takes over an error recorded into local (by a routine that reported
// into its own error state with MSG_SUPPRESS) as the latest error of
// errors, printing a pending one first.
void atom_adopt_error(ItErrors &errors, const JIX_ERRSTATE &local);

// As ItErrors::record, for messages of three arguments (one of them
// may be an integer printed by the format, passed as its text).
void atom_record3(ItErrors &errors, int code, const char *a, const char *b, const char *c);

// The end of a set-property core: outside INIT the common keywords are
// applied (JIX_igGraphicSetProperty, its refusal coming last); then a
// pending error sets *error_flag and is raised with action unless action
// is MSG_SUPPRESS.
void atom_finish_set(JIX_HEAPVAR *obj, GrGraphicSetKw *kw, bool init, ItErrors &errors, int *error_flag, int action);

// ---- The ALL structure ---------------------------------------------------------

// One tag of an ALL tag list.
struct AtomAllTag {
  const char *name;
  int type;
};

// An ALL tag list under construction: the class's tags in their order; the
// class's tag-dimension step sets dims/type of the variable tags, then
// make() gives the one-element structure temporary.
class AtomAllList {
 public:
  AtomAllList() = default;
  explicit AtomAllList(std::initializer_list<AtomAllTag> tags);
  AtomAllList(const AtomAllTag *tags, int count);
  template <size_t N> explicit AtomAllList(const AtomAllTag (&tags)[N]) : AtomAllList(tags, static_cast<int>(N)) {}
  JIX_STRUCT_TAG_DEF &operator[](size_t index) { return tags_[index]; }
  JIX_STRUCT_TAG_DEF *data() { return tags_.data(); }
  // Gives tag index the dimension list dims ({n_dim, d1, ...}; kept by the
  // caller until make()) and, when type is nonzero, that type.
  void shape(int index, JIX_MEMINT *dims, int type = 0);
  void type(int index, int type);
  // A temporary structure of one element, zero-filled.
  JIX_VPTR make();

 private:
  std::vector<JIX_STRUCT_TAG_DEF> tags_;
};

// The end of a GETPROPERTY: get() fills the keywords and, when all (the
// ALL structure temporary) is not null, that structure; all goes when get
// unwinds and is otherwise moved into out, the ALL keyword's variable.
template <class Get> void atom_get_all(JIX_VPTR all, JIX_VPTR out, Get &&get) {
  try {
    get();
  } catch (...) {
    if (all) JIX_Deltmp(all);
    throw;
  }
  if (all) JIX_VarCopy(all, out);
}

// ---- DRAWSELF --------------------------------------------------------------------

// What a DRAWSELF works with. The pointers go stale whenever code that may
// run the interpreter was called; refresh() looks them up again.
struct AtomDraw {
  JIX_HVID self_id = 0, dest_id = 0, view_id = 0;
  JIX_HEAPVAR *self = nullptr, *dest = nullptr, *view = nullptr;
  JIX_GR_SRCDEST_DATA *sd = nullptr;
  JIX_DS_TABLE *table = nullptr;
  JIX_DS_CONTEXT *ctx = nullptr;
  // false when one of the three objects is gone.
  bool refresh();
};

// The class's restore step for a DRAWSELF: 1 on success.
using AtomRestoreFn = int (*)(JIX_HEAPVAR *obj, int in_cleanup, int action, JIX_ERRSTATE *errstate);

// The start of DRAWSELF (argv: self, destination, view): self validated
// (MSG_LONGJMP), the restore step when marked (MSG_RET; false when it
// failed), the destination and the view validated (MSG_LONGJMP) and
// required to be a JIXgrSrcDest and a JIXgrView (false, silently,
// otherwise), the Device Services table and context (false without them).
bool atom_draw_begin(JIX_VPTR argv[], AtomRestoreFn restore, AtomDraw &d);

// The cache entry of the atom in d's destination: when the atom is dirty
// every entry of it in every destination is destroyed and the dirty flag
// cleared (null is returned); otherwise the first entry of the key, or null.
// *previous (may be null) receives the entry before it.
JIX_GR_CACHE_ENTRY *atom_draw_entry(AtomDraw &d, JIX_GR_CACHE_ENTRY **previous = nullptr);

// Unlinks and destroys one entry of d's destination (pre-destroy callback
// included).
void atom_drop_entry(AtomDraw &d, JIX_GR_CACHE_ENTRY *entry);

// Stores device object in d's destination cache under the atom's key with
// destroy as its destroy function; on success the entry keeps a palette
// reference of the context's palette (owner word) freed by
// JIX_igCacheEntryFreePaletteRef. When the insertion fails the device
// object is destroyed at once (MSG_INFO), the error reported (MSG_RET) and
// null returned.
JIX_GR_CACHE_ENTRY *atom_cache_insert(AtomDraw &d, void *object, JIX_DS_DESTROY_FN destroy);

// True when entry's palette reference no longer matches the palette in
// effect (the context's palette; false when there is none).
bool atom_palette_changed(const AtomDraw &d, const JIX_GR_CACHE_ENTRY *entry);

// The end of DRAWSELF: PopName and the alpha channel back to 1.0 (also when
// the atom itself went away while it drew).
void atom_draw_end(AtomDraw &d);

// ---- Session reset -------------------------------------------------------------

// Registers fn as the session-reset function of the built-in class sdef
// (nothing when sdef is null).
void atom_register_reset(JIX_STRUCT_DEF *sdef, JIX_OBJ_SESSION_RESET_FN fn);

}  // namespace jix
