// The label methods of JIXgrContour: GETLABELINFO (the labels of one level
// as laid out for a destination) and ADJUSTLABELOFFSETS (the labels of one
// level moved to new offsets along their polylines).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ograph/atoms/contour/contour_internal.hpp"
#include "ograph/atoms/contour/contour_label.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/routines/sysrtn.hpp"

using namespace jix;

namespace {

// Receives the output variables of GETLABELINFO. KwArgs fills the fields through the offsets in
// kLabelInfoKw, so a field and its row have to change together. A null field means there is no
// variable to write to, which give accepts.
struct LabelInfoKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR label_objects;
  JIX_VPTR label_offsets;
  JIX_VPTR label_polylines;
};

const JIX_KW_ITEM kLabelInfoKw[] = {
    {"LABEL_OBJECTS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LabelInfoKw, label_objects)},
    {"LABEL_OFFSETS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LabelInfoKw, label_offsets)},
    {"LABEL_POLYLINES", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LabelInfoKw, label_polylines)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// Moves the temporary value into the output variable (or lets it go).
void give(JIX_VPTR out, JIX_VPTR value) {
  if (out)
    JIX_VarCopy(value, out);
  else
    JIX_Deltmp(value);
}

// The level index argument as LONG, or -1 (reported, naming the argument)
// when it is outside 0 .. nlevels - 1.
JIX_LONG level_index(JIX_VPTR arg, JIX_LONG nlevels) {
  if (!arg || (arg->flags & JIX_VAR_ARRAY) || arg->type == JIX_TYP_UNDEF || arg->type == JIX_TYP_STRUCT) {
    JIX_Message(JIX_M_BADARGVAL, MSG_RET, arg ? JIX_VarName(arg) : "<undefined>");
    return -1;
  }
  // The conversion can hand back arg itself, so the number is read first and the result is deleted
  // only when it is a different variable.
  JIX_VPTR as_long = JIX_VarTypeConvert(arg, JIX_TYP_LONG);
  const JIX_LONG i = as_long->value.l;
  if (as_long != arg) JIX_Deltmp(as_long);
  // With three levels, 0, 1 and 2 pass, while -1 and 3 are reported. The message returns here, so
  // callers have to test for -1.
  if (i < 0 || i >= nlevels) {
    JIX_Message(JIX_M_BADARGVAL, MSG_RET, JIX_VarName(arg));
    return -1;
  }
  return i;
}

// Both errors jump out of the routine, so callers use the result without a null test. They keep
// the hvid as well as the pointer and look the object up again after calls that may change the
// heap.
JIX_HEAPVAR *contour_self(JIX_VPTR self) {
  JIX_HEAPVAR *obj = JIX_ObjValidate(self->value.hvid, MSG_LONGJMP);
  if (!JIX_igContourPart(obj)) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "0", "JIXgrContour");
  return obj;
}

// Gives the destination back when the scope ends: the second argument is 0 here and 1 in the
// acquiring call. It has to be created after a successful acquire, or it would release a
// destination that was not obtained.
struct Released {
  JIX_GR_SRCDEST_DATA *sd;
  ~Released() {
    if (sd) JIX_igSrcDestAcquire(sd, 0, MSG_RET, nullptr);
  }
};

}  // namespace

namespace jix {

void gr_contour_getlabelinfo(int argc, JIX_VPTR argv[], char *argk) {
  // 1.
  auto &&[kw, plain, n] = KwArgs<LabelInfoKw>(argc, argv, argk, kLabelInfoKw, 1, 3);
  (void)n;
  JIX_HEAPVAR *self = contour_self(plain[0]);
  const JIX_HVID self_id = self->hvid;
  // 2.
  JIX_VPTR dest_arg = plain[1];
  JIX_HEAPVAR *dest = dest_arg && dest_arg->type == JIX_TYP_OBJREF && !(dest_arg->flags & JIX_VAR_ARRAY)
                          ? JIX_ObjValidate(dest_arg->value.hvid, MSG_RET)
                          : nullptr;
  if (!dest || !gr_has_class(dest, kPredef_JIXGRSRCDEST))
    JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "JIXgrSrcDest");
  const JIX_HVID dest_id = dest->hvid;
  // 3.
  if ((self->flags & JIX_HV_STALE) && !JIX_igContourRestore(self, 0, MSG_LONGJMP, nullptr)) return;
  // 4.
  JIX_HEAPVAR *view = JIX_igComponentNextParent(self, nullptr, 0);
  // This message does not end the routine. With view_id 0 the layout is skipped, no level is
  // selected, and the outputs become a null object reference, 0.0 and -1.
  if (!view) JIX_Message(JIX_M_GR2_BADHERITAGE, MSG_RET, "an JIXgrView");
  const JIX_HVID view_id = view ? view->hvid : 0;
  // 5.
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  if (!JIX_igSrcDestAcquire(sd, 1, MSG_RET, nullptr)) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
  Released release{sd};
  // 6.
  bool have_levels = false;
  if (view_id) {
    int changed = 0;
    JIX_igContourUpdateLabels(JIX_HeapVarHashFind(self_id), JIX_HeapVarHashFind(dest_id),
                              JIX_HeapVarHashFind(view_id), &changed, MSG_LONGJMP, nullptr);
    self = JIX_HeapVarHashFind(self_id);
    have_levels = self && JIX_igContourLevels(JIX_igContourPart(self));
  }
  self = JIX_HeapVarHashFind(self_id);
  JIX_GR_CONTOUR_DATA *c = self ? JIX_igContourPart(self) : nullptr;
  // 7.
  const JIX_LONG i = c ? level_index(plain[2], c->nlevels) : -1;
  const JIX_GR_CONTOUR_LEVEL *l = have_levels && i >= 0 ? &JIX_igContourLevels(c)[i] : nullptr;
  // 8.
  JIX_VPTR objects = l ? contour_pointee(l->label_objects) : nullptr;
  // give takes over the value it gets, so the stored variable is first copied into a temporary and
  // the contour keeps its own. LABEL_POLYLINES is handled alike.
  give(kw.label_objects, objects ? [&] {
    JIX_VPTR t = JIX_Gettmp();
    JIX_VarCopy(objects, t);
    return t;
  }()
                                 : JIX_GettmpObjRef(0));
  const auto *info = l ? static_cast<const JIX_GR_LABEL_INFO *>(l->label_info) : nullptr;
  if (info && info->n_labels > 0) {
    JIX_VPTR v = nullptr;
    // One flat vector holds the offsets polyline after polyline: records with two labels and one
    // label fill elements 0, 1 and 2. The test on k keeps the writes inside the vector if the
    // records hold more than n_labels.
    auto *out = reinterpret_cast<float *>(JIX_MakeTempVector(JIX_TYP_FLOAT, info->n_labels, JIX_ARR_FILL_ZERO, &v));
    JIX_LONG64 k = 0;
    for (JIX_LONG64 r = 0; r < info->n_labelled; ++r)
      for (JIX_LONG p = 0; p < info->labelled[r].n_labels && k < info->n_labels; ++p)
        out[k++] = info->labelled[r].offset[p];
    give(kw.label_offsets, v);
  } else {
    give(kw.label_offsets, JIX_GettmpFloat(0));
  }
  JIX_VPTR polylines = l ? contour_pointee(l->label_polylines) : nullptr;
  give(kw.label_polylines, polylines ? [&] {
    JIX_VPTR t = JIX_Gettmp();
    JIX_VarCopy(polylines, t);
    return t;
  }()
                                     : JIX_GettmpLong(-1));
  // 9. (the context is released and the keywords freed on the way out)
}

void gr_contour_adjustlabeloffsets(int argc, JIX_VPTR argv[], char *) {
  if (argc < 3) return;
  // 1.
  JIX_HEAPVAR *self = contour_self(argv[0]);
  const JIX_HVID self_id = self->hvid;
  if ((self->flags & JIX_HV_STALE) && !JIX_igContourRestore(self, 0, MSG_LONGJMP, nullptr)) return;
  self = JIX_HeapVarHashFind(self_id);
  JIX_GR_CONTOUR_DATA *c = JIX_igContourPart(self);
  const bool map = c->mapinfo != 0;
  JIX_GR_CONTOUR_GEOM geom;
  if (!JIX_igContourGetGeom(c, 0, &geom)) return;
  JIX_GR_CONTOUR_LEVEL *levels = JIX_igContourLevels(c);
  // 2.
  const JIX_LONG i = level_index(argv[1], c->nlevels);
  if (i < 0) return;
  JIX_VPTR offsets = argv[2];
  JIX_VPTR as_float = JIX_VarTypeConvert(offsets, JIX_TYP_FLOAT);
  // Deletes the converted copy on the early returns too. When no conversion was needed, v equals
  // original and the caller's variable stays.
  struct Drop {
    JIX_VPTR v, original;
    ~Drop() {
      if (v != original) JIX_Deltmp(v);
    }
  } drop{as_float, offsets};
  if (!levels) return;
  JIX_GR_CONTOUR_LEVEL &l = levels[i];
  // 3.
  const JIX_VPTR orientation = contour_pointee(c->c_use_label_orientation);
  int mode = 0;
  if (orientation && orientation->type == JIX_TYP_BYTE) {
    const JIX_MEMINT n = (orientation->flags & JIX_VAR_ARRAY) ? orientation->value.arr->n_elts : 1;
    const UCHAR *b = (orientation->flags & JIX_VAR_ARRAY)
                         ? reinterpret_cast<const UCHAR *>(orientation->value.arr->data)
                         : reinterpret_cast<const UCHAR *>(&orientation->value);
    // The array is used in a cycle: with three elements, level 4 takes element 4 % 3 = 1. An
    // absent, empty or non-byte setting leaves mode 0.
    if (n > 0) mode = b[i % n];
  }
  auto *info = static_cast<JIX_GR_LABEL_INFO *>(l.label_info);
  JIX_MEMINT n_offsets = 0;
  char *data = nullptr;
  JIX_VarGetData(as_float, &n_offsets, &data, 0);
  if (!info || n_offsets != info->n_labels) {
    JIX_Message(JIX_M_COUNT_MISMATCH, MSG_RET, "offsets", "labels");
    return;
  }
  // 4.
  auto *sorted = reinterpret_cast<float *>(data);
  // The sorted values are dealt out in record order. For polylines with two labels and one label,
  // the offsets 0.9, 0.1, 0.5 give 0.1 and 0.5 to the first and 0.9 to the second.
  std::qsort(sorted, static_cast<size_t>(n_offsets), sizeof(float), JIX_igCompareFloatAscending);
  // 5.
  JIX_VPTR labels = contour_pointee(l.label_objects);
  JIX_GR_LABEL_OBJECTS summary;
  if (!labels || !JIX_igLabelObjectsInit(labels, &summary)) return;
  // The identifiers are copied so that the loop, which changes text objects, does not depend on
  // the array behind summary.
  const std::vector<JIX_HVID> ids(summary.objects, summary.objects + summary.n_objects);
  JIX_GR_POLYLINE_DESC d{};
  d.vertices = l.vertices;
  d.precision = c->precisiongraph == 1 ? 1 : 0;
  d.n_coords = 3;
  d.n_vertices = l.n_vertices;
  d.connectivity = l.connectivity;
  d.conn_length = l.conn_length;
  const bool turned = (c->contourflags & JIX_CONTOUR_F_TURNED) != 0;
  // k counts the labels of the level, sym its symbols alone. For symbol, text, symbol the last
  // label uses sorted[2] but writes its position at symbol_position + 3.
  JIX_LONG64 k = 0, sym = 0;
  for (JIX_LONG64 r = 0; r < info->n_labelled; ++r) {
    JIX_GR_LABELED_POLYLINE &rec = info->labelled[r];
    for (JIX_LONG p = 0; p < rec.n_labels && k < n_offsets; ++p, ++k) {
      rec.offset[p] = sorted[k];
      double P[3];
      JIX_LONG64 s = 0;
      JIX_GrPolylinePointAtLength(&d, rec.group, rec.lengths, sorted[k], P, nullptr, &s);
      const bool text = rec.text_flag[p] == 1;
      if (!text) {
        if (sym < info->n_symbol_labels) {
          std::copy(P, P + 3, info->symbol_position + 3 * sym);
          // Mode 1 moves the label but leaves its direction and up vectors as they were.
          if (mode != 1)
            JIX_igContourOrientLabel(&geom, &l, &d, rec.group, s, map, 0, nullptr, mode, turned,
                                     info->symbol_direction + 3 * sym, info->symbol_up + 3 * sym);
        }
        ++sym;
        continue;
      }
      JIX_HEAPVAR *t = k < static_cast<JIX_LONG64>(ids.size()) ? JIX_HeapVarHashFind(ids[k]) : nullptr;
      if (!t || !(t->flags & JIX_HV_OBJ) || !gr_is_text(t)) continue;
      JIX_igTextSetLocation(t, P, 3, 0);
      // Setting the location may change the heap, so the text is looked up again before its part
      // is used.
      if (!(t = JIX_HeapVarHashFind(ids[k]))) continue;
      if (mode != 1)
        JIX_igContourOrientLabel(&geom, &l, &d, rec.group, s, map, 1, gr_text_part(t), mode, turned, nullptr,
                                 nullptr);
    }
  }
  // 6. (the conversion is released on the way out)
}

}  // namespace jix
