// JIXgrPolyline: INIT, SETPROPERTY, CLEANUP, the restore step, the session
// reset and the label-object bookkeeping.
#include "ograph/atoms/polyline/gpolyline.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dgraphics/coord/coord_vertex.hpp"
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/gconn.hpp"
#include "ograph/atoms/polygon/gpolygon.hpp"
#include "ograph/atoms/polyline/glabel_geom.hpp"
#include "ograph/atoms/polyline/gpolyline_internal.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/struct_access.hpp"
#include "ograph/scene/attributes/symbol.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Each keyword in the table is accepted both when the object is created and when its properties
// are set later, as both paths end in JIX_igPolylineSetProperty.
constexpr int kSetMask = kItMaskInit | kItMaskSet;

using SetKw = GrPolylineSetKw;
using GetKw = GrPolylineGetKw;

const std::vector<JIX_KW_ITEM> &set_table() {
// E is for keywords converted to a fixed type, V for those handed over as the caller's variable
// and checked later. Both paste the field name to find its _given flag. DOUBLE is written out
// because its value field is dbl while its flag is double_given, which the pasting cannot express.
#define E(k, t, field) \
  { k, t, kSetMask, 0, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
#define V(k, field) \
  { k, 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      gr_graphic_set_entries(),
      {E("ANTIALIAS", JIX_TYP_LONG, antialias),
       V("DATA", data),
       {"DOUBLE", JIX_TYP_LONG, kSetMask, 0, JIX_KW_OFFSET(SetKw, double_given), JIX_KW_OFFSET(SetKw, dbl)},
       V("LABEL_NOGAPS", label_nogaps),
       V("LABEL_OBJECTS", label_objects),
       V("LABEL_OFFSETS", label_offsets),
       V("LABEL_POLYLINES", label_polylines),
       E("LABEL_USE_VERTEX_COLOR", JIX_TYP_BYTE, label_use_vertex_color),
       V("LINESTYLE", linestyle),
       V("PART_COLORS", part_colors),
       V("PART_HIDE", part_hide),
       V("POLYLINES", polylines),
       E("RESET_DATA", JIX_TYP_LONG, reset_data),
       E("SHADING", JIX_TYP_LONG, shading),
       V("SHARE_DATA", share_data),
       V("SYMBOL", symbol),
       E("THICK", JIX_TYP_FLOAT, thick),
       V("USE_LABEL_COLOR", use_label_color),
       V("USE_LABEL_ORIENTATION", use_label_orientation),
       E("USE_TEXT_ALIGNMENTS", JIX_TYP_BYTE, use_text_alignments),
       V("VERT_COLORS", vert_colors)});
#undef V
#undef E
  // The table is built at the first call and lives until the program ends, so the pointer returned
  // by gr_polyline_set_table stays valid.
  return t;
}

JIX_HEAPVAR *live(JIX_HVID id) { return atom_live(id); }

void register_descriptors(JIX_HVID id) {
  struct Row {
    const char *identifier, *name;
    int type, hide, sensitive, advanced;
    const char *description, *enumlist;
  };
  static const Row rows[] = {
      {"ANTIALIAS", "Anti-aliasing", 1, 0, 1, 1, "Anti-aliasing", ""},
      {"LINESTYLE", "Line style", 6, 0, 1, 0, "Line style", ""},
      {"THICK", "Thickness", 8, 0, 1, 0, "Line thickness", ""},
      {"SHADING", "Shading", 9, 0, 1, 1, "Shading method", "Flat,Gouraud"},
      {"PART_COLORS", "Part colors", 0, 1, 0, 1, "Part colors", ""},
      {"PART_HIDE", "Part Hide\t", 0, 1, 0, 1, "Part hide", ""},
      {"VERT_COLORS", "Vertex colors", 0, 1, 0, 1, "Vertex colors", ""},
  };
  for (const Row &r : rows) {
    // Takes an identifier rather than a pointer because creating a descriptor may move or delete
    // the object. It is looked up again for each row, and the loop ends quietly once it is gone.
    JIX_HEAPVAR *self = live(id);
    if (!self) return;
    JIX_itCreatePropertyDescriptor(self, r.identifier, r.name, r.type, r.hide, r.sensitive, r.advanced,
                                   r.description, r.enumlist, 0, 0, 0);
  }
}

// The element count of a value and whether it is a structure or file
// variable (which no array property accepts).
bool is_struct_or_file(const JIX_VARIABLE *v) { return (v->flags & (JIX_VAR_STRUCT | JIX_VAR_FILE)) != 0; }

// Vertices of the vertex array held by DATA (elements / first dimension),
// or -1 when there is none.
JIX_LONG64 vertex_count(const GrPolylineView *p) {
  JIX_VPTR v = atom_value(p->data);
  // The dimension test guards the division below. The result -1 differs from an empty count: the
  // callers skip the connectivity check for it, since there is no vertex array to check against.
  if (!v || !(v->flags & JIX_VAR_ARRAY) || v->value.arr->dim[0] <= 0) return -1;
  return v->value.arr->n_elts / v->value.arr->dim[0];
}

void report_index(int code, const char *name, JIX_MEMINT index, ItErrors &errors) {
  // The error state holds one message. An error already waiting there is printed as information
  // first, so it is not lost when the new one takes its place.
  if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
  JIX_MessageSyscode2(code, 0, 0, MSG_SUPPRESS, errors.es, name, index);
  errors.any = true;
}

}  // namespace

GrPolylineView *gr_polyline_part(JIX_HEAPVAR *obj) { return atom_part<GrPolylineView>(obj, "JIXGRPOLYLINE_TOP"); }

bool gr_is_polyline(JIX_HEAPVAR *obj) { return gr_has_class(obj, kPredef_JIXGRPOLYLINE); }

const JIX_KW_ITEM *gr_polyline_set_table() { return set_table().data(); }

// Does nothing unless the data is marked as changed. Afterwards the mark is cleared, so the ranges
// are not computed again until the next change.
void polyline_sync_shared_data(JIX_HEAPVAR *self) {
  if (!igGraphicGetDataDirty(self)) return;
  const JIX_HVID id = self->hvid;
  // The ranges and PRECISION follow the array now held; the connectivity
  // list is checked against its vertex count again (another user of the
  // data may have given it fewer vertices), and the labels are rebuilt.
  JIX_igGraphicComputeXYZRange(self);
  if (!(self = live(id))) return;
  JIX_igGraphicSetDataChanged(self, 0);
  GrPolylineView *p = gr_polyline_part(self);
  const JIX_LONG64 n = vertex_count(p);
  if (n >= 0 && p->polylines) {
    JIX_LONG64 polys = 0;
    JIX_igGetConnectivity(p->polylines, n, &polys);
    if (!(self = live(id))) return;
    p = gr_polyline_part(self);
  }
  p->polylineflags |= kPolylineLabelsStale;
  JIX_igGraphicSetDirty(self, 1);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igPolylineRegisterReset(void) {
  atom_register_reset(JIX_StructDefJIXGRPOLYLINE(), JIX_igPolylineSessionReset);
}

void JIX_igPolylineRegisterProperties(JIX_HEAPVAR *self) { register_descriptors(self->hvid); }

int JIX_igPolylineInit(JIX_HEAPVAR *self, int argc, JIX_VPTR *argv, GrPolylineSetKw *kw, int action,
                       JIX_ERRSTATE *errstate) {
  const JIX_HVID id = self->hvid;
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  // Cleanup runs with its own messages going elsewhere, so the error that stopped the creation is
  // still in es when it is thrown. The object is looked up first, as it may already be gone.
  auto fail = [&]() -> int {
    if (JIX_HEAPVAR *obj = live(id)) JIX_igPolylineCleanup(obj, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  };
  // 1.
  if (!JIX_igGraphicInit(self, 0, nullptr, &kw->g, MSG_SUPPRESS, es)) return fail();
  if (!(self = live(id))) return 0;
  // 2.
  GrPolylineView *p = gr_polyline_part(self);
  // The fields get their starting values before the steps that can fail below, because Cleanup
  // reads these identifiers and deletes what they name.
  p->version = kPolylineVersion;
  p->polylineflags = 0;
  p->data = p->polylines = p->psymbol = 0;
  p->label_nogaps = p->label_objects = p->label_offsets = p->label_polylines = 0;
  p->linestyle = p->shading = 0;
  p->use_label_color = p->use_label_orientation = p->vertcolors = p->partcolors = p->parthide = 0;
  p->precision = 0;
  p->label_info = 0;
  p->thick = 1.0f;
  // 3.
  if (argc > 0) {
    int precision = 0;
    // One DOUBLE argument among the three is enough to store the vertices in double precision. The
    // DOUBLE keyword overrides that choice in both directions.
    for (int i = 0; i < argc && i < 3; ++i)
      if (argv[i] && argv[i]->type == JIX_TYP_DOUBLE) precision = 1;
    if (kw->double_given) precision = kw->dbl ? 1 : 0;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    int error = 0;
    JIX_VPTR vertices = JIX_GrVertexDataFromArgs(std::min(argc, 3), argv, lo, hi, precision, 0, &error, es);
    if (!vertices) {
      // A null result without the error flag means that no message was left, so one is written
      // here for the caller to see.
      if (!error) JIX_MessageSyscode2(JIX_M_NOTARRAY, 0, 0, MSG_SUPPRESS, es, "DATA");
      return fail();
    }
    if (!(self = live(id))) {
      JIX_Deltmp(vertices);
      return 0;
    }
    igGraphicSetXYZRange(self, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    JIX_igGraphicSetRangeValid(self, 1);
    JIX_HVID data = 0;
    try {
      // If making the data object throws, the temporary vertex array is released before the
      // exception goes on. On the normal path it is released just below.
      data = JIX_igGraphicNewDataObject(self, vertices, 1);
    } catch (...) {
      JIX_Deltmp(vertices);
      throw;
    }
    JIX_Deltmp(vertices);
    if (!(self = live(id))) return 0;
    p = gr_polyline_part(self);
    // DATA and PRECISION are set together. When SetProperty later meets the same DOUBLE keyword,
    // the wanted precision already matches and no second conversion is made.
    p->data = data;
    p->precision = precision;
  }
  // 4.
  if (kw->g.gr.it.register_given && kw->g.gr.it.register_properties) {
    // An exception here passes by fail, so the half-made object is cleaned up in the handler and
    // the exception is then thrown on.
    try {
      register_descriptors(id);
    } catch (...) {
      if (JIX_HEAPVAR *obj = live(id)) JIX_igPolylineCleanup(obj, MSG_INFO, nullptr);
      throw;
    }
  }
  // 5.
  if (!(self = live(id))) return 0;
  int error = 0;
  // The keywords are applied last, so a DATA keyword replaces the vertices taken from the
  // arguments. Errors are gathered in es without being thrown, and one of them is enough to undo
  // the creation.
  JIX_igPolylineSetProperty(self, kw, 1, &error, MSG_SUPPRESS, es);
  if (error) return fail();
  return 1;
}

// Applies the given keywords in a fixed order. A refused value is recorded and the remaining
// keywords are still applied, so a call with an error can change the object in part. Work that
// depends on several properties is only noted in the four flags below and done once at the end.
void JIX_igPolylineSetProperty(JIX_HEAPVAR *self, GrPolylineSetKw *kw, int init, int *error_flag, int action,
                               JIX_ERRSTATE *errstate) {
  const JIX_HVID id = self->hvid;
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  // The four flags ask for a redraw, a check of the connectivity, a rebuild of the label record
  // and a check of LABEL_POLYLINES. Creation always asks for the connectivity check.
  bool dirty = false, conn = init != 0, labels = false, label_lines = false;
  GrPolylineView *p = gr_polyline_part(self);
  // Looks the polyline up again after code that may have run the
  // interpreter or moved heap variables.
  auto refresh = [&]() -> bool {
    self = live(id);
    if (!self) return false;
    p = gr_polyline_part(self);
    return true;
  };

  // 1. SHARE_DATA
  if (kw->share_data_given && kw->share_data) {
    JIX_VPTR v = kw->share_data;
    // The tests go from the variable to the object: an object reference, a live object, a polyline
    // or polygon, and then data that can be shared. Each failure has its own message and leaves
    // the present data as it was.
    const bool is_ref = v->type == JIX_TYP_OBJREF && !(v->flags & (JIX_VAR_STRUCT | JIX_VAR_FILE));
    const JIX_HVID other_ref = is_ref ? JIX_HeapVarScalar(JIX_TYP_OBJREF, v) : 0;
    JIX_HEAPVAR *other = live(other_ref);
    if (!is_ref) {
      errors.record(JIX_M_REQOBJREF, "SHARE_DATA");
    } else if (!other || !(other->flags & JIX_HV_OBJ)) {
      errors.record(JIX_M_OBJREF_BAD, JIX_HeapVarName(other_ref, 0, 1));
    } else if (!gr_has_class(other, kPredef_JIXGRPOLYLINE) && !gr_has_class(other, kPredef_JIXGRPOLYGON)) {
      errors.record(JIX_M_GR2_BADSHAREOBJTYP);
    } else if (!JIX_igGraphicGetDataObject(other->hvid)) {
      // Refused before this polyline leaves its own data.
      errors.record(JIX_M_GR2_NOSHAREAVAIL);
    } else {
      const JIX_HVID other_id = other->hvid;
      const JIX_HVID data = JIX_igGraphicShareData(self, other_id);
      if (!refresh()) return;
      p->data = data;
      if (JIX_HEAPVAR *o = live(other_id)) JIX_igGraphicCopyXYZRange(self, o);
      // The shared array may have another type than the one held before, so PRECISION is read from
      // it.
      if (JIX_VPTR v = atom_value(data)) p->precision = v->type == JIX_TYP_DOUBLE ? 1 : 0;
      // The ranges copied are the other's: nothing to recompute.
      JIX_igGraphicSetDataChanged(self, 0);
      dirty = conn = labels = label_lines = true;
    }
  }
  // 2. RESET_DATA
  if (kw->reset_data_given && kw->reset_data && p->data) {
    // Makes a data object for this polyline from the array held now. As this comes after
    // SHARE_DATA, a call with both first takes the other object's data and then gets a data object
    // of its own.
    JIX_VPTR v = atom_value(p->data);
    if (!v) {
      errors.record(JIX_M_OBJREF_BAD, "JIXgrPolyline data");
    } else {
      const JIX_HVID data = JIX_igGraphicNewDataObject(self, v, 0);
      if (!refresh()) return;
      p->data = data;
    }
  }
  // 3. ANTIALIAS
  if (kw->antialias_given) {
    if (kw->antialias >= 0 && kw->antialias <= 3) {
      p->antialias = kw->antialias;
      dirty = true;
    } else {
      errors.record(JIX_M_KEYWORD_BADVAL, "ANTIALIAS");
    }
  }
  // 4. DOUBLE. PRECISION always describes the array held: it changes
  // only together with the array.
  if (kw->double_given && !(kw->data_given && kw->data)) {
    const JIX_LONG want = kw->dbl ? 1 : 0;
    if (!p->data) {
      p->precision = want;
    } else if (want != p->precision) {
      JIX_VPTR v = atom_value(p->data);
      if (!v) {
        errors.record(JIX_M_OBJREF_BAD, "JIXgrPolyline data");
      } else {
        JIX_ERRSTATE ces{};
        JIX_VPTR conv = JIX_VarTypeConvertErrstate(v, want ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT, MSG_SUPPRESS, &ces);
        if (!conv) {
          atom_adopt_error(errors, ces);
        } else {
          // The conversion returns its input when no conversion is needed. That variable belongs
          // to the data object, so only a new one is handed over and released as a temporary.
          const bool temp = conv != v;
          JIX_HVID data = 0;
          try {
            data = JIX_igGraphicSetData(self, conv, temp ? 1 : 0);
          } catch (...) {
            if (temp) JIX_Deltmp(conv);
            throw;
          }
          if (temp) JIX_Deltmp(conv);
          if (!refresh()) return;
          p->data = data;
          p->precision = want;
          // The ranges came from the old values, so they are marked for a new computation. The
          // number of vertices is the same, which is why the connectivity is not checked again.
          JIX_igGraphicSetDataChanged(self, 1);
          dirty = labels = true;
        }
      }
    }
  }
  // 5. DATA
  if (kw->data_given && kw->data) {
    JIX_VPTR v = kw->data;
    // The DOUBLE keyword decides first, then a DOUBLE input, then the precision already in use. A
    // FLOAT array given without the keyword to a polyline with precision 1 is therefore stored as
    // double.
    const JIX_LONG want = kw->double_given ? (kw->dbl ? 1 : 0) : v->type == JIX_TYP_DOUBLE ? 1 : p->precision;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    int error = errors.any ? 1 : 0;
    JIX_VPTR vertices = JIX_GrVertexDataFromArgs(1, &kw->data, lo, hi, want, 0, &error, errors.es);
    if (!vertices) {
      if (error) {
        errors.any = true;
      } else {
        errors.record(JIX_M_NOTARRAY, JIX_VarName(v));
      }
    } else {
      JIX_HVID data = 0;
      try {
        data = JIX_igGraphicSetData(self, vertices, 1);
      } catch (...) {
        JIX_Deltmp(vertices);
        throw;
      }
      JIX_Deltmp(vertices);
      if (!refresh()) return;
      igGraphicSetXYZRange(self, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
      JIX_igGraphicSetRangeValid(self, 1);
      // The ranges were computed together with the vertices and have just been stored, so nothing
      // is left to recompute.
      JIX_igGraphicSetDataChanged(self, 0);
      p->data = data;
      p->precision = want;
      dirty = conn = labels = label_lines = true;
    }
  }
  // 6. LABEL_NOGAPS
  if (kw->label_nogaps_given && kw->label_nogaps) {
    if (atom_store_private(p->label_nogaps, kw->label_nogaps, JIX_TYP_BYTE, "LABEL_NOGAPS", errors)) {
      if (!refresh()) return;
      // This flag matters when the lines are cut, not when the record is built, so the next update
      // places the labels again without a rebuild.
      p->polylineflags |= kPolylineGapsStale;
      dirty = true;
    }
    if (!refresh()) return;
  }
  // 7. LABEL_OBJECTS
  if (kw->label_objects_given && kw->label_objects) {
    if (!polyline_set_label_objects(self, kw->label_objects, errors)) return;
    if (!refresh()) return;
    dirty = labels = true;
  }
  // 8. LABEL_OFFSETS
  if (kw->label_offsets_given && kw->label_offsets) {
    JIX_VPTR v = kw->label_offsets;
    if (atom_count(v) > kAtomMaxElements) {
      errors.record(JIX_M_NOMEMINT64, "LABEL_OFFSETS");
    } else {
      JIX_ERRSTATE ces{};
      JIX_VPTR f = JIX_VarTypeConvertErrstate(v, JIX_TYP_FLOAT, MSG_SUPPRESS, &ces);
      if (!f) {
        atom_adopt_error(errors, ces);
      } else {
        JIX_MEMINT n = 0;
        float *d = nullptr;
        JIX_VarGetData(f, &n, reinterpret_cast<char **>(&d), 0);
        // A single negative value removes the property, and the build then spaces the labels
        // evenly again.
        if (n == 1 && d[0] < 0) {
          atom_delete(p->label_offsets);
          if (!refresh()) {
            if (f != v) JIX_Deltmp(f);
            return;
          }
          dirty = labels = true;
        } else {
          JIX_MEMINT bad = -1;
          // The condition is written as a negated range test so that a value that is not a number
          // is refused as well. For 0.2, 1.5 the loop stops with bad = 1, and that index goes into
          // the message.
          for (JIX_MEMINT i = 0; i < n && bad < 0; ++i)
            if (!(d[i] >= 0.0f && d[i] <= 1.0f)) bad = i;
          if (bad >= 0) {
            report_index(JIX_M_BADARRAYVAL, "LABEL_OFFSETS", bad, errors);
          } else if (atom_store_private(p->label_offsets, f, 0, "LABEL_OFFSETS", errors)) {
            dirty = labels = true;
          }
        }
        // The converted copy is released before the polyline is looked up again, so it does not
        // leak when the object turns out to be gone.
        if (f != v) JIX_Deltmp(f);
        if (!refresh()) return;
      }
    }
  }
  // 9. LABEL_POLYLINES
  if (kw->label_polylines_given && kw->label_polylines) {
    // The numbers are only stored here. They are checked at the end of the call, once a POLYLINES
    // list given with them is in place.
    if (atom_store_private(p->label_polylines, kw->label_polylines, JIX_TYP_LONG, "LABEL_POLYLINES", errors))
      dirty = labels = label_lines = true;
    if (!refresh()) return;
  }
  // 10. LABEL_USE_VERTEX_COLOR
  if (kw->label_use_vertex_color_given) {
    if (kw->label_use_vertex_color)
      p->polylineflags |= kPolylineLabelVertColor;
    else
      p->polylineflags &= ~kPolylineLabelVertColor;
    p->polylineflags |= kPolylineColorsStale;
  }
  // 11. LINESTYLE
  if (kw->linestyle_given && kw->linestyle && kw->linestyle->type != JIX_TYP_UNDEF) {
    JIX_VPTR v = kw->linestyle;
    JIX_ERRSTATE ces{};
    JIX_VPTR l = is_struct_or_file(v) ? nullptr : JIX_VarTypeConvertErrstate(v, JIX_TYP_LONG, MSG_SUPPRESS, &ces);
    if (!l) {
      if (is_struct_or_file(v))
        errors.record(JIX_M_KEYWORD_BADVAL, "LINESTYLE");
      else
        atom_adopt_error(errors, ces);
    } else {
      JIX_MEMINT n = 0;
      JIX_LONG *d = nullptr;
      JIX_VarGetData(l, &n, reinterpret_cast<char **>(&d), 0);
      // A single value selects one of the styles 0 to 6, and a one-element array counts as a
      // single value.
      if (!(l->flags & JIX_VAR_ARRAY) || n == 1) {
        if (d[0] >= 0 && d[0] <= 6) {
          p->linestyle = d[0];
        } else {
          const std::string text = std::to_string(d[0]);
          atom_record3(errors, JIX_M_KEYWORD_BADVALUE, "LINESTYLE", text.c_str(), nullptr);
        }
      } else if (n == 2) {
        // Two values are packed into one number, the repeat factor above bit 16 and the pattern in
        // the low 16 bits. The values 2 and 0xF0F0 give 0x2F0F0. As the repeat is at least 1, the
        // result is 65536 or more and cannot be mistaken for one of the styles 0 to 6.
        const JIX_LONG repeat = std::clamp<JIX_LONG>(d[0], 1, 255);
        p->linestyle =
            static_cast<JIX_LONG>((static_cast<JIX_ULONG>(repeat) << 16) | (static_cast<JIX_ULONG>(d[1]) & 0xFFFFu));
      } else {
        if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
        JIX_MessageSyscode2(JIX_M_KEYWORD_NBAD, 0, 0, MSG_SUPPRESS, errors.es, "LINESTYLE", 1, 2);
        errors.any = true;
      }
      if (l != v) JIX_Deltmp(l);
    }
  }
  // 12. SHADING
  if (kw->shading_given) {
    if (kw->shading == 0 || kw->shading == 1) {
      p->shading = kw->shading;
      dirty = true;
    } else {
      errors.record(JIX_M_KEYWORD_BADVAL, "SHADING");
    }
  }
  // 13. PART_COLORS, 21. VERT_COLORS: a refused array leaves the property unset.
  auto set_colors = [&](JIX_VPTR v, JIX_HVID GrPolylineView::*field) {
    if (v->flags & JIX_VAR_ARRAY) {
      JIX_ERRSTATE ces{};
      int failed = 0;
      const JIX_HVID old = p->*field;
      // A live colour array is changed in place, so its identifier can stay the same; otherwise a
      // new one is made.
      const JIX_HVID fresh = old && live(old) ? igChangeColorArrayPtr(old, v, &failed, &ces)
                                              : igMakeColorArrayPtr(v, &failed, &ces);
      if (!refresh()) return false;
      if (fresh) {
        p->*field = fresh;
      } else {
        atom_delete(p->*field);
        if (!refresh()) return false;
        atom_adopt_error(errors, ces);
      }
    } else {
      atom_delete(p->*field);
      if (!refresh()) return false;
    }
    return true;
  };
  if (kw->part_colors_given && kw->part_colors) {
    if (!set_colors(kw->part_colors, &GrPolylineView::partcolors)) return;
    dirty = true;
  }
  // 14. PART_HIDE, 15. POLYLINES
  auto set_array = [&](JIX_VPTR v, JIX_HVID GrPolylineView::*field, int type, const char *name) {
    if (is_struct_or_file(v)) {
      errors.record(JIX_M_NOTARRAY, name);
      return false;
    }
    // A value that is not an array removes the property. For POLYLINES this means that the
    // vertices again form one line in their stored order.
    if (!(v->flags & JIX_VAR_ARRAY)) {
      atom_delete(p->*field);
      refresh();
      return true;
    }
    // The store works on a local copy of the identifier because the object's data may move
    // meanwhile. The result is written back through the pointer fetched afterwards, and only if
    // the store succeeded.
    JIX_HVID held = p->*field;
    const bool stored = atom_store_private(held, v, type, name, errors);
    if (!refresh()) return false;
    if (stored) p->*field = held;
    return stored;
  };
  if (kw->part_hide_given && kw->part_hide) {
    if (set_array(kw->part_hide, &GrPolylineView::parthide, JIX_TYP_BYTE, "PART_HIDE")) dirty = true;
    // set_array does not tell its caller whether the polyline is still there, so the lookup is
    // needed here before p is used again.
    if (!refresh()) return;
  }
  if (kw->polylines_given && kw->polylines) {
    if (set_array(kw->polylines, &GrPolylineView::polylines, JIX_TYP_LONG, "POLYLINES"))
      dirty = conn = labels = label_lines = true;
    if (!refresh()) return;
  }
  // 16. SYMBOL
  if (kw->symbol_given && kw->symbol) {
    // The old list goes whatever the new value is. A value that is not an object reference
    // therefore simply leaves the polyline without symbols.
    atom_delete(p->psymbol);
    if (!refresh()) return;
    if (kw->symbol->type == JIX_TYP_OBJREF && !is_struct_or_file(kw->symbol)) {
      const JIX_HVID symbols = igMakeSymbolArrayPtr(kw->symbol);
      if (!refresh()) {
        // With the polyline gone, nothing would ever name the new symbol list, so it is deleted
        // here.
        if (symbols && live(symbols)) JIX_HeapVarDelete(symbols, nullptr, 0);
        return;
      }
      p->psymbol = symbols;
    }
    dirty = true;
  }
  // 17. THICK
  if (kw->thick_given) {
    p->thick = std::clamp(kw->thick, 0.0f, 10.0f);
    // A value that is not a number passes through the clamp unchanged and is the only one unequal
    // to itself; it becomes 0. Ordinary values are limited, so 25 is stored as 10.
    if (kw->thick != kw->thick) p->thick = 0.0f;
    dirty = true;
  }
  // 18. USE_LABEL_COLOR, 19. USE_LABEL_ORIENTATION
  if (kw->use_label_color_given && kw->use_label_color) {
    if (atom_store_private(p->use_label_color, kw->use_label_color, JIX_TYP_BYTE, "USE_LABEL_COLOR", errors))
      dirty = true;
    if (!refresh()) return;
  }
  if (kw->use_label_orientation_given && kw->use_label_orientation) {
    // The build writes the text baselines and the symbol directions according to this property, so
    // a new value needs a rebuilt record.
    if (atom_store_private(p->use_label_orientation, kw->use_label_orientation, JIX_TYP_BYTE,
                           "USE_LABEL_ORIENTATION", errors))
      dirty = labels = true;
    if (!refresh()) return;
  }
  // 20. USE_TEXT_ALIGNMENTS
  if (kw->use_text_alignments_given) {
    if (kw->use_text_alignments)
      p->polylineflags |= kPolylineTextAlign;
    else
      p->polylineflags &= ~kPolylineTextAlign;
    // The build centres texts by setting their alignments to 0.5 unless this bit is set, so the
    // record has to be built again.
    labels = true;
  }
  // 21. VERT_COLORS
  if (kw->vert_colors_given && kw->vert_colors) {
    if (!set_colors(kw->vert_colors, &GrPolylineView::vertcolors)) return;
    p->polylineflags |= kPolylineColorsStale;
    // The record's gap colours are made from VERTCOLORS, so a new colour array means a new label
    // record too.
    dirty = labels = true;
  }

  // The end of the core.
  if (dirty) JIX_igGraphicSetDirty(self, 1);
  // The check waits until here so that DATA and POLYLINES given in one call are judged together.
  // Checked earlier, a new list could be measured against the old vertex count.
  if (conn) {
    const JIX_LONG64 n = vertex_count(p);
    if (n >= 0 && p->polylines) {
      JIX_LONG64 polys = 0;
      JIX_igGetConnectivity(p->polylines, n, &polys);
      if (!refresh()) return;
    }
  }
  if (labels) p->polylineflags |= kPolylineLabelsStale;
  if (label_lines) polyline_check_label_polylines(self);
  if (!refresh()) return;
  // The gathered errors are handed on only after the accepted properties have been stored and
  // their flags set.
  atom_finish_set(self, &kw->g, init != 0, errors, error_flag, action);
}

int JIX_igPolylineRestore(JIX_HEAPVAR *self, int in_cleanup, int, JIX_ERRSTATE *errstate) {
  // An object without the restored mark is already in order, so calling this again costs nothing
  // and succeeds.
  if (!atom_restored(self)) return 1;
  const JIX_HVID id = self->hvid;
  GrPolylineView *p = gr_polyline_part(self);
  // A process address of the saving session.
  p->label_info = 0;
  if (p->symbol) {
    // Older layouts named the symbol directly; PSYMBOL holds a pointer heap
    // variable of an OBJREF vector. The reference moves with the
    // identifier.
    const JIX_HVID symbol = p->symbol;
    p->symbol = 0;
    // The single reference becomes a one-element vector in a new heap variable. The reference
    // count is not raised, since the old field has just given its reference up.
    if (!in_cleanup && !p->psymbol) {
      JIX_VPTR tmp = nullptr;
      *reinterpret_cast<JIX_HVID *>(JIX_MakeTempVector(JIX_TYP_OBJREF, 1, JIX_ARR_FILL_ZERO, &tmp)) = symbol;
      JIX_HEAPVAR *hv =
          JIX_HeapVarNew(JIX_TYP_PTR, tmp, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_SUPPRESS);
      JIX_Deltmp(tmp);
      if (!(self = live(id))) return 0;
      p = gr_polyline_part(self);
      if (hv) p->psymbol = hv->hvid;
    } else {
      // During cleanup, or when PSYMBOL is already filled, the old reference has no new holder and
      // is given back instead.
      JIX_HVID gone = symbol;
      if (live(gone)) JIX_HeapDecrRefCount(&gone, 1);
      if (!(self = live(id))) return 0;
      p = gr_polyline_part(self);
    }
  }
  // The record was dropped above, so it must be built anew at the next label update.
  p->polylineflags |= kPolylineLabelsStale;
  if (!JIX_igGraphicRestore(self, in_cleanup, nullptr, errstate)) return 0;
  if (!(self = live(id))) return 0;
  p = gr_polyline_part(self);
  atom_set_noauto({p->data, p->polylines, p->label_nogaps, p->label_objects, p->label_offsets, p->label_polylines,
                   p->use_label_color, p->use_label_orientation, p->vertcolors, p->partcolors, p->parthide,
                   p->psymbol});
  // The mark is cleared last. A failure before this point leaves it set, so the next call tries
  // again, and the old symbol is not handled twice because its field is already zero.
  atom_clear_restored(self);
  return 1;
}

void JIX_igPolylineSessionReset(JIX_HEAPVAR *self) {
  if (!self || !atom_has_component(self)) return;
  const JIX_HVID id = self->hvid;
  // A restored object has to be put in order first: its LABEL_INFO is an address from another
  // process, which the restore step zeroes so that it is not freed below.
  if (atom_restored(self)) JIX_igPolylineRestore(self, 0, MSG_INFO, nullptr);
  if (!(self = live(id))) return;
  GrPolylineView *p = gr_polyline_part(self);
  auto *info = pointer_of<JIX_GR_LABEL_INFO>(p->label_info);
  // The field is cleared before the record is freed, so the object does not hold the address of
  // freed memory.
  p->label_info = 0;
  JIX_igPolylineLabelInfoFree(info, 1, MSG_RET, nullptr);
}

int JIX_igPolylineCleanup(JIX_HEAPVAR *self, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = self->hvid;
  // The restore step runs first, in its cleanup form, so that a saved LABEL_INFO address is
  // dropped before the record is freed further down.
  if (!JIX_igPolylineRestore(self, 1, action, errstate)) return 0;
  if (!JIX_igSrcDestDestroyAll(id, action, errstate)) return 0;
  if (!(self = live(id))) return 0;
  GrPolylineView *p = gr_polyline_part(self);
  // The label objects and the symbols stay alive; only the lists go.
  JIX_HVID *owned[] = {&p->polylines,     &p->label_nogaps,    &p->label_offsets,        &p->label_polylines,
                       &p->label_objects, &p->vertcolors,      &p->partcolors,           &p->parthide,
                       &p->psymbol,       &p->use_label_color, &p->use_label_orientation};
  // The identifiers are moved to a local list and their fields zeroed before the first delete.
  // Deleting may move or remove the object, and p is not used once the deletes begin.
  std::vector<JIX_HVID> ids;
  for (JIX_HVID *f : owned) {
    ids.push_back(*f);
    *f = 0;
  }
  auto *info = pointer_of<JIX_GR_LABEL_INFO>(p->label_info);
  p->label_info = 0;
  // The data object is not in the list above: here the polyline only forgets its identifier and
  // does not delete it.
  p->data = 0;
  for (JIX_HVID v : ids) atom_delete(v);
  if (!JIX_igPolylineLabelInfoFree(info, 1, action, errstate)) return 0;
  // The graphic part is cleaned up last, on a freshly found object, as the deletes above may have
  // moved it.
  if (!(self = live(id))) return 0;
  return JIX_igGraphicCleanup(self, action, errstate);
}

int JIX_igLabelObjectsChanged(JIX_VPTR stored, JIX_VPTR value) {
  // Two missing values count as unchanged, and one missing value as a change.
  if (!stored || !value) return stored != value;
  if (stored->type != JIX_TYP_OBJREF || value->type != JIX_TYP_OBJREF) return 1;
  const JIX_MEMINT n = atom_count(stored);
  if (n != atom_count(value)) return 1;
  // A scalar and a one-element array with the same reference compare as equal, because both are
  // read as a list of identifiers. The order counts: the same objects in another order are a
  // change.
  const JIX_HVID *a = (stored->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_HVID *>(stored->value.arr->data)
                                                      : &stored->value.hvid;
  const JIX_HVID *b = (value->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_HVID *>(value->value.arr->data)
                                                     : &value->value.hvid;
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (a[i] != b[i]) return 1;
  // The same single text: its number of strings is read from the text
  // itself, the same object on both sides, so it cannot differ here.
  return 0;
}

void JIX_igLabelObjectsRelease(GrPolylineView *instance, JIX_VPTR stored) {
  if (stored && stored->type == JIX_TYP_OBJREF) {
    const JIX_MEMINT n = atom_count(stored);
    const JIX_HVID *ids = (stored->flags & JIX_VAR_ARRAY)
                              ? reinterpret_cast<const JIX_HVID *>(stored->value.arr->data)
                              : &stored->value.hvid;
    // Each live text is cut loose from its subparent before the list is deleted, while the
    // identifiers can still be read. Objects that are gone or are no texts are passed over, and
    // the label objects themselves stay alive.
    for (JIX_MEMINT i = 0; i < n; ++i) {
      JIX_HEAPVAR *obj = live(ids[i]);
      if (obj && (obj->flags & JIX_HV_OBJ) && gr_is_text(obj)) JIX_igTextSetSubParent(obj, 0);
    }
  }
  atom_delete(instance->label_objects);
}

}  // extern "C"
