// The common steps of the line and mesh atom classes (gatom_frame.hpp).
#include "ograph/atoms/gatom_frame.hpp"

#include <cstdint>

#include "ograph/atoms/polygon/gpolygon.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/struct_access.hpp"
#include "ograph/scene/view.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/structs/struct.hpp"

namespace jix {

JIX_HEAPVAR *atom_live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

JIX_HVID atom_object_of(JIX_VPTR v) {
  if (v->type != JIX_TYP_OBJREF || (v->flags & JIX_VAR_STRUCT)) return 0;
  if (v->flags & JIX_VAR_ARRAY)
    return v->value.arr->n_elts ? reinterpret_cast<JIX_HVID *>(v->value.arr->data)[0] : 0;
  return v->value.hvid;
}

void atom_swap_counted(JIX_HVID &field, JIX_HVID fresh) {
  const JIX_HVID old = field;
  if (fresh && atom_live(fresh)) {
    JIX_HVID f = fresh;
    JIX_HeapIncrRefCount(&f, 1);
  }
  field = fresh;
  if (old && atom_live(old)) {
    JIX_HVID o = old;
    JIX_HeapDecrRefCount(&o, 1);
  }
}

bool atom_has_component(JIX_HEAPVAR *obj) {
  return obj && (obj->var.flags & JIX_VAR_STRUCT) &&
         JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXITCOMPONENT_TOP", MSG_SUPPRESS, nullptr) >= 0;
}

void atom_set_noauto(std::initializer_list<JIX_HVID> ids) {
  for (JIX_HVID id : ids)
    if (JIX_HEAPVAR *hv = atom_live(id)) hv->flags |= JIX_HV_NOAUTO;
}

void atom_delete(JIX_HVID &id) {
  const JIX_HVID gone = id;
  id = 0;
  if (atom_live(gone)) JIX_HeapVarDelete(gone, nullptr, 0);
}

JIX_VPTR atom_value(JIX_HVID id) {
  JIX_HEAPVAR *hv = atom_live(id);
  return hv ? &hv->var : nullptr;
}

JIX_MEMINT atom_count(const JIX_VARIABLE *v) { return (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1; }

bool atom_store_private(JIX_HVID &field, JIX_VPTR value, int type, const char *name, ItErrors &errors) {
  if (atom_count(value) > kAtomMaxElements) {
    errors.record(JIX_M_NOMEMINT64, name);
    return false;
  }
  JIX_VPTR conv = value;
  if (type && value->type != type) {
    JIX_ERRSTATE local{};
    conv = JIX_VarTypeConvertErrstate(value, type, MSG_SUPPRESS, &local);
    if (!conv) {
      atom_adopt_error(errors, local);
      return false;
    }
  }
  const bool temp = conv != value;
  try {
    if (JIX_HEAPVAR *hv = atom_live(field)) {
      // The converted temporary is moved; the caller's value is copied.
      JIX_VarCopy_strip(conv, &hv->var, 0);
      if (temp) JIX_Deltmp(conv);
      return true;
    }
    JIX_HEAPVAR *hv =
        JIX_HeapVarNew(JIX_TYP_PTR, conv, JIX_HEAPVAR_NEW_NOAUTO | (temp ? JIX_HEAPVAR_NEW_STEAL : 0), MSG_SUPPRESS);
    if (temp) JIX_Deltmp(conv);
    if (!hv) {
      errors.record(JIX_M_NOMEMINT64, name);
      return false;
    }
    field = hv->hvid;
    return true;
  } catch (...) {
    if (temp) JIX_Deltmp(conv);
    throw;
  }
}

void atom_adopt_error(ItErrors &errors, const JIX_ERRSTATE &local) {
  if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
  *errors.es = local;
  errors.any = true;
}

void atom_record3(ItErrors &errors, int code, const char *a, const char *b, const char *c) {
  if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
  JIX_MessageSyscode2(code, 0, 0, MSG_SUPPRESS, errors.es, a, b, c);
  errors.any = true;
}

void atom_finish_set(JIX_HEAPVAR *obj, GrGraphicSetKw *kw, bool init, ItErrors &errors, int *error_flag,
                     int action) {
  if (!init && obj) {
    JIX_ERRSTATE ges{};
    int failed = 0;
    JIX_igGraphicSetProperty(obj, kw, 0, &failed, MSG_SUPPRESS, &ges);
    if (failed) atom_adopt_error(errors, ges);
  }
  if (!errors.any) return;
  if (error_flag) *error_flag = 1;
  if (action != MSG_SUPPRESS) {
    if (error_flag) *error_flag = 0;
    JIX_MessageThrowErrstate(action, errors.es);
  }
}

// ---- ALL ---------------------------------------------------------------------------

AtomAllList::AtomAllList(std::initializer_list<AtomAllTag> tags) {
  tags_.reserve(tags.size() + 1);
  for (const AtomAllTag &t : tags) tags_.push_back({const_cast<char *>(t.name), nullptr, type_code(t.type), 0});
  tags_.push_back({nullptr, nullptr, nullptr, 0});
}

AtomAllList::AtomAllList(const AtomAllTag *tags, int count) {
  tags_.reserve(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i)
    tags_.push_back({const_cast<char *>(tags[i].name), nullptr, type_code(tags[i].type), 0});
  tags_.push_back({nullptr, nullptr, nullptr, 0});
}

void AtomAllList::shape(int index, JIX_MEMINT *dims, int type) {
  tags_[static_cast<size_t>(index)].dims = dims;
  if (type) tags_[static_cast<size_t>(index)].type = type_code(type);
}

void AtomAllList::type(int index, int type) { tags_[static_cast<size_t>(index)].type = type_code(type); }

JIX_VPTR AtomAllList::make() {
  JIX_MEMINT one = 1;
  JIX_VPTR all = nullptr;
  JIX_STRUCT_DEF *sdef = nullptr;
  make_anonymous_temp(tags_.data(), 1, &one, &all, &sdef);
  return all;
}

// ---- DRAWSELF ----------------------------------------------------------------------

bool AtomDraw::refresh() {
  self = atom_live(self_id);
  dest = atom_live(dest_id);
  view = atom_live(view_id);
  if (!self || !dest || !view) return false;
  sd = gr_srcdest_data(dest);
  ctx = srcdest_context(dest, sd);
  table = srcdest_table(dest, sd);
  // A context carries the table it was made by; a destination given a
  // context of its own (a test's) keeps no table of its driver.
  if (!table && ctx) table = ctx->table;
  return table && ctx;
}

bool atom_draw_begin(JIX_VPTR argv[], AtomRestoreFn restore, AtomDraw &d) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  d.self_id = self->hvid;
  if (restore && atom_restored(self) && !restore(self, 0, MSG_RET, nullptr)) return false;
  JIX_HEAPVAR *dest = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[1]), MSG_LONGJMP);
  JIX_HEAPVAR *view = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[2]), MSG_LONGJMP);
  if (!gr_has_class(dest, kPredef_JIXGRSRCDEST) || !gr_is_view(view)) return false;
  d.dest_id = dest->hvid;
  d.view_id = view->hvid;
  return d.refresh();
}

JIX_GR_CACHE_ENTRY *atom_draw_entry(AtomDraw &d, JIX_GR_CACHE_ENTRY **previous) {
  if (previous) *previous = nullptr;
  if (JIX_igGraphicGetDirty(d.self)) {
    JIX_igSrcDestDestroyAll(d.self_id, MSG_RET, nullptr);
    if (!d.refresh()) return nullptr;
    JIX_igGraphicSetDirty(d.self, 0);
    return nullptr;
  }
  return JIX_igSrcDestCacheSeek(d.dest, d.self_id, d.sd, previous);
}

void atom_drop_entry(AtomDraw &d, JIX_GR_CACHE_ENTRY *entry) {
  if (!entry) return;
  igSrcDestCacheRemove(d.dest, entry, nullptr);
  JIX_igSrcDestCacheFree(d.dest, entry, MSG_RET, nullptr);
}

JIX_GR_CACHE_ENTRY *atom_cache_insert(AtomDraw &d, void *object, JIX_DS_DESTROY_FN destroy) {
  JIX_ERRSTATE es{};
  JIX_GR_CACHE_ENTRY *entry =
      JIX_igSrcDestCacheInsert(d.dest, d.self_id, object, destroy, nullptr, MSG_SUPPRESS, &es);
  if (!entry) {
    destroy(d.ctx, object, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(MSG_RET, &es);
    return nullptr;
  }
  entry->owner_word = reinterpret_cast<uintptr_t>(JIX_igCreatePaletteRef(static_cast<JIX_HVID>(d.ctx->palette)));
  entry->predestroy = JIX_igCacheEntryFreePaletteRef;
  return entry;
}

bool atom_palette_changed(const AtomDraw &d, const JIX_GR_CACHE_ENTRY *entry) {
  if (!entry || !d.ctx->palette) return false;
  const auto *ref = reinterpret_cast<const JIX_GR_PALETTE_REF *>(entry->owner_word);
  if (!ref) return true;
  return JIX_igComparePaletteRef(static_cast<JIX_HVID>(d.ctx->palette), ref) == 0;
}

void atom_draw_end(AtomDraw &d) {
  // The name was pushed on the destination's context: pop it even when the
  // atom went away while it drew.
  d.dest = atom_live(d.dest_id);
  if (!d.dest) return;
  d.sd = gr_srcdest_data(d.dest);
  d.ctx = srcdest_context(d.dest, d.sd);
  d.table = srcdest_table(d.dest, d.sd);
  if (!d.table && d.ctx) d.table = d.ctx->table;
  if (!d.table || !d.ctx) return;
  d.table->PopName(d.ctx);
  d.table->SetAlphaChannel(d.ctx, 1.0f);
}

// ---- Session reset -----------------------------------------------------------------

void atom_register_reset(JIX_STRUCT_DEF *sdef, JIX_OBJ_SESSION_RESET_FN fn) {
  if (sdef) JIX_ObjSetSessionResetFunc(sdef, fn);
}

}  // namespace jix
