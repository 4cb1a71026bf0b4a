// The label record of a line set: made in one block with its per-label
// arrays and its four private heap variables, and freed in part or whole.
#include <cstring>

#include "ograph/atoms/gconn.hpp"
#include "ograph/atoms/polyline/glabel_geom.hpp"

namespace {

// Rounding each array up to 8 bytes keeps the DOUBLE and 64-bit arrays after it aligned; 12
// becomes 16, 16 stays.
size_t round8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

// A private pointer heap variable taking over the temporary value (which
// goes back to the pool).
JIX_HVID hold(JIX_VPTR value) {
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, value, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP);
  JIX_Deltmp(value);
  return hv->hvid;
}

JIX_HVID new_long_vector(JIX_LONG64 n) {
  JIX_VPTR v = nullptr;
  JIX_MakeTempVector(JIX_TYP_LONG, n > 0 ? n : 1, JIX_ARR_FILL_ZERO, &v);
  return hold(v);
}

void delete_if_live(JIX_HVID id) {
  // The lookup skips identifiers that are 0 or whose heap variable is already gone.
  if (id && JIX_HeapVarHashFind(id)) JIX_HeapVarDelete(id, nullptr, 0);
}

}  // namespace

extern "C" {

JIX_GR_LABEL_INFO *JIX_igPolylineLabelInfoNew(const JIX_GR_POLYLINE_DESC *desc, JIX_LONG64 n, JIX_LONG64 b,
                                              JIX_HVID color, int with_part_index) {
  if (n < 0) n = 0;
  if (b < 0) b = 0;
  const size_t un = static_cast<size_t>(n), ub = static_cast<size_t>(b);
  const size_t header = round8(sizeof(JIX_GR_LABEL_INFO));
  // In the order the arrays are laid out below. For n = 3 and b = 1: 16, 24, 16, 24, 16 and 16
  // bytes after the header.
  const size_t sizes[6] = {round8(4 * un),  round8(8 * un),  round8(4 * un),
                           round8(24 * ub), round8(12 * ub), round8(12 * ub)};
  size_t total = header;
  for (size_t s : sizes) total += s;
  auto *block = static_cast<UCHAR *>(JIX_MemAlloc(total, "Polyline label information", MSG_RET));
  if (!block) return nullptr;
  // Zeroing makes the optional pointers null and the optional identifiers 0, which the free
  // routine and the placement rely on.
  std::memset(block, 0, total);
  auto *info = reinterpret_cast<JIX_GR_LABEL_INFO *>(block);
  UCHAR *at = block + header;
  info->n_labels = n;
  info->n_symbol_labels = b;
  info->text_flag = reinterpret_cast<JIX_LONG *>(at);
  at += sizes[0];
  info->object_index = reinterpret_cast<JIX_LONG64 *>(at);
  at += sizes[1];
  info->offset = reinterpret_cast<float *>(at);
  at += sizes[2];
  if (b > 0) {
    info->symbol_position = reinterpret_cast<double *>(at);
    info->symbol_direction = reinterpret_cast<float *>(at + sizes[3]);
    info->symbol_up = reinterpret_cast<float *>(at + sizes[3] + sizes[4]);
  }
  info->precision = desc->precision == 1 ? 1 : 0;
  info->n_coords = desc->n_coords;

  JIX_MEMINT dim[2] = {desc->n_coords > 0 ? desc->n_coords : 2, 2 * (n > 0 ? n : 1)};
  JIX_VPTR v = nullptr;
  JIX_MakeTempArray(info->precision ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT, 2, dim, JIX_ARR_FILL_ZERO, &v);
  info->gap_vertices = hold(v);
  // Without connectivity the one polyline needs a count entry as well as its vertices.
  const JIX_LONG64 c = desc->conn_length > 0 ? desc->conn_length : desc->n_vertices + 1;
  // A gap inside a segment adds three entries: the gap's start, the count of the new group and the
  // gap's end. So [2, 0, 1] becomes [2, 0, p, 2, q, 1], which fills 3 * 1 + 3 entries.
  info->gapped_conn = new_long_vector(3 * n + c);
  if (color) info->gap_colors = JIX_igNewColorArrayVar(color, 0, static_cast<JIX_LONG>(2 * n));
  // Each gap can split off one more group, hence n on top of the original count.
  if (with_part_index && desc->connectivity)
    info->part_index = new_long_vector(n + JIX_GrConnCountPolys(desc->connectivity, desc->conn_length));
  return info;
}

int JIX_igPolylineLabelInfoFree(JIX_GR_LABEL_INFO *info, int complete, int action, JIX_ERRSTATE *errstate) {
  if (!info) return 1;
  for (JIX_LONG64 k = 0; info->labelled && k < info->n_labelled; ++k) {
    JIX_GR_LABELED_POLYLINE &r = info->labelled[k];
    // Each pointer is cleared as soon as it is freed, so calling again after a later failure does
    // not free it twice.
    if (r.lengths && !JIX_MemFreeErrstate(r.lengths, "Polyline segment lengths", action, errstate)) return 0;
    r.lengths = nullptr;
    if (r.gaps && !JIX_MemFreeErrstate(r.gaps, "Polyline gaps", action, errstate)) return 0;
    r.gaps = nullptr;
  }
  if (info->labelled && !JIX_MemFreeErrstate(info->labelled, "Labeled polyline information", action, errstate))
    return 0;
  info->labelled = nullptr;
  info->n_labelled = 0;
  if (info->label_colors && !JIX_MemFreeErrstate(info->label_colors, "Label colors", action, errstate)) return 0;
  info->label_colors = nullptr;
  // The block, its per-label arrays and the heap variables stay, so the record can be filled
  // again.
  if (!complete) return 1;
  delete_if_live(info->gap_vertices);
  delete_if_live(info->gapped_conn);
  delete_if_live(info->gap_colors);
  delete_if_live(info->part_index);
  return JIX_MemFreeErrstate(info, "Polyline label information", action, errstate);
}

}  // extern "C"
