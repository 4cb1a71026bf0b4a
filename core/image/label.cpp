// LABEL_REGION and JIX_zero_edges: the border zeroing, the neighbour lists,
// the equivalence tables and the two labelling passes.
#include "image/label.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

constexpr JIX_MEMINT kPage = 65536;

// The equivalence table of 16-bit labels: one block.
class FlatTable {
 public:
  FlatTable(JIX_MEMINT entries, nrdrv::Temps &t) : e_(nrdrv::scratch<uint16_t>(entries, t)), entries_(entries) {}
  JIX_ULONG get(JIX_ULONG l) const { return e_[l]; }
  void set(JIX_ULONG l, JIX_ULONG v) { e_[l] = static_cast<uint16_t>(v); }
  // The last provisional label the table can hold.
  JIX_ULONG limit() const { return static_cast<JIX_ULONG>(std::min<JIX_MEMINT>(entries_ - 1, 65535)); }

 private:
  uint16_t *e_;
  JIX_MEMINT entries_;
};

// The equivalence table of 32-bit labels: pages of 65536 entries made when a
// label on them is first set, found through a directory sized from the
// element count.
class PagedTable {
 public:
  PagedTable(JIX_MEMINT n_elts, nrdrv::Temps &t)
      : slots_(n_elts / kPage + 2), dir_(nrdrv::scratch<JIX_ULONG *>(slots_, t)), temps_(t) {
    std::fill(dir_, dir_ + slots_, nullptr);
  }
  JIX_ULONG get(JIX_ULONG l) const { return dir_[l / kPage][l % kPage]; }
  void set(JIX_ULONG l, JIX_ULONG v) {
    JIX_ULONG *&page = dir_[l / kPage];
    if (!page) page = nrdrv::scratch<JIX_ULONG>(kPage, temps_);
    page[l % kPage] = v;
  }
  JIX_ULONG limit() const { return static_cast<JIX_ULONG>(std::min<JIX_MEMINT>(slots_ * kPage - 1, 0xFFFFFFFEu)); }

 private:
  JIX_MEMINT slots_;
  JIX_ULONG **dir_;
  nrdrv::Temps &temps_;
};

template <class Table> JIX_ULONG root(const Table &t, JIX_ULONG l) {
  while (t.get(l) != l) l = t.get(l);
  return l;
}

// Labels data (elements of L laid out as a's, border zero) in place; -1
// when the table runs out of provisional labels during the scan (every
// nonzero element is still nonzero then), else the region count.
template <class L, class Table>
JIX_MEMINT label_in_place(L *data, const JIX_ARRAY *a, int eight, Table &table, nrdrv::Temps &t) {
  const JIX_MEMINT before = (neighbour_candidates(a) - 1) / 2;
  JIX_MEMINT *offsets = nrdrv::scratch<JIX_MEMINT>(before, t);
  JIX_MEMINT n_off = 0;
  for (JIX_MEMINT j = 0; j < before; ++j) {
    const NeighbourStep s = neighbour_step(a, j);
    if (eight || s.steps == 1) offsets[n_off++] = s.offset;
  }

  JIX_ULONG last = 0;
  const JIX_ULONG limit = table.limit();
  bool full = false;
  for_each_interior(a, [&](JIX_MEMINT p) {
    if (full || data[p] == 0) return;
    JIX_ULONG cur = 0;
    for (JIX_MEMINT k = 0; k < n_off; ++k) {
      const JIX_ULONG q = data[p + offsets[k]];
      if (q == 0 || q == cur) continue;
      if (cur == 0) {
        cur = q;
        continue;
      }
      const JIX_ULONG r1 = root(table, cur), r2 = root(table, q);
      if (r1 < r2)
        table.set(r2, r1);
      else if (r2 < r1)
        table.set(r1, r2);
      cur = std::min(r1, r2);
    }
    if (cur == 0) {
      if (last == limit) {
        full = true;
        return;
      }
      cur = ++last;
      table.set(cur, cur);
    }
    data[p] = static_cast<L>(cur);
  });
  if (full) return -1;

  // Every parent is smaller than its child, so one rising pass turns each
  // entry into its root's final number.
  table.set(0, 0);
  JIX_ULONG regions = 0;
  for (JIX_ULONG l = 1; l <= last; ++l) table.set(l, table.get(l) == l ? ++regions : table.get(table.get(l)));
  for (JIX_MEMINT i = 0; i < a->n_elts; ++i)
    if (data[i]) data[i] = static_cast<L>(table.get(data[i]));
  return regions;
}

struct LabelKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int all_neighbors;
  int eight_neighbor;
  int ulong;
};

const JIX_KW_ITEM kLabelKw[] = {
    {"ALL_NEIGHBORS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LabelKw, all_neighbors)},
    {"EIGHT_NEIGHBOR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LabelKw, eight_neighbor)},
    {"ULONG", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LabelKw, ulong)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

}  // namespace

NeighbourStep neighbour_step(const JIX_ARRAY *a, JIX_MEMINT j) {
  NeighbourStep s{0, 0};
  JIX_MEMINT stride = 1;
  for (int i = 0; i < a->n_dim; ++i) {
    const JIX_MEMINT step = j % 3 - 1;
    j /= 3;
    s.offset += step * stride;
    s.steps += step != 0;
    stride *= a->dim[i];
  }
  return s;
}

JIX_MEMINT neighbour_candidates(const JIX_ARRAY *a) {
  JIX_MEMINT n = 1;
  for (int i = 0; i < a->n_dim; ++i) n *= 3;
  return n;
}

JIX_MEMINT JIX_LabelRegionUInt(JIX_VPTR array, int eight) {
  const JIX_ARRAY *a = array->value.arr;
  auto *data = reinterpret_cast<uint16_t *>(a->data);
  nrdrv::Temps t;
  FlatTable table(std::min<JIX_MEMINT>(a->n_elts / 2, kPage) + 2, t);
  const JIX_MEMINT regions = label_in_place(data, a, eight, table, t);
  if (regions >= 0) return regions;
  // Out of 16-bit provisional labels: label a 32-bit copy, whose regions may
  // still merge into few enough.
  auto *wide = nrdrv::scratch<JIX_ULONG>(a->n_elts, t);
  for (JIX_MEMINT i = 0; i < a->n_elts; ++i) wide[i] = data[i] != 0;
  PagedTable pages(a->n_elts, t);
  const JIX_MEMINT merged = label_in_place(wide, a, eight, pages, t);
  if (merged > 65535 || merged < 0) JIX_Message(JIX_M_LABEL_REGION_OVERFLOW, MSG_LONGJMP);
  for (JIX_MEMINT i = 0; i < a->n_elts; ++i) data[i] = static_cast<uint16_t>(wide[i]);
  return merged;
}

JIX_MEMINT JIX_LabelRegionULong(JIX_VPTR array, int eight) {
  const JIX_ARRAY *a = array->value.arr;
  nrdrv::Temps t;
  PagedTable table(a->n_elts, t);
  const JIX_MEMINT regions = label_in_place(reinterpret_cast<JIX_ULONG *>(a->data), a, eight, table, t);
  if (regions < 0) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "more regions than 32-bit labels can number");
  return regions;
}

JIX_VPTR fn_label_region(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<LabelKw> k;
  LabelKw &kw = k.kw;
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kLabelKw, plain, 1, &kw);
  if (kw.all_neighbors) kw.eight_neighbor = 1;
  JIX_VPTR data = plain[0];
  if (!(data->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(data, MSG_LONGJMP);

  // INT and LONG are read as unsigned; anything else becomes UINT or ULONG.
  const int signed_type = kw.ulong ? JIX_TYP_LONG : JIX_TYP_INT;
  const int result_type = kw.ulong ? JIX_TYP_ULONG : JIX_TYP_UINT;
  nrdrv::Temps temps;
  JIX_VPTR work = data;
  if (data->type != signed_type && data->type != result_type)
    work = temps.own(JIX_VarTypeConvert(data, result_type));
  if (!(work->flags & JIX_VAR_TEMP)) {
    JIX_VPTR copy = temps.own(JIX_Gettmp());
    JIX_VarCopy(work, copy);
    work = copy;
  }
  const JIX_ARRAY *a = work->value.arr;
  for (int i = 0; i < a->n_dim; ++i)
    if (a->dim[i] < 3) JIX_MessageVarError(JIX_M_TOOFEWELTS, data, MSG_LONGJMP);

  JIX_zero_edges(work->value.arr, 1);
  if (kw.ulong)
    JIX_LabelRegionULong(work, kw.eight_neighbor);
  else
    JIX_LabelRegionUInt(work, kw.eight_neighbor);
  work->type = static_cast<UCHAR>(result_type);
  return temps.release(work);
}

JIX_VPTR byte_image_2d(JIX_VPTR image, nrdrv::Temps &temps) {
  if (!(image->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(image, MSG_LONGJMP);
  JIX_VPTR bytes = JIX_VarTypeConvert(image, JIX_TYP_BYTE);
  if (bytes != image) temps.own(bytes);
  if (bytes->value.arr->n_dim != 2) JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, 2, JIX_VarName(image));
  return bytes;
}

}  // namespace jix

extern "C" void JIX_zero_edges(JIX_ARRAY *arr, int width) {
  for (int i = 0; i < arr->n_dim; ++i)
    if (arr->dim[i] < width) JIX_Message(JIX_M_MEDIAN_WIDBAD, MSG_LONGJMP, "zero_edges");
  if (width <= 0) return;
  const JIX_MEMINT esize = arr->elt_len;
  if (esize != 1 && esize != 2 && esize != 4 && esize != 8)
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Un-anticipated type in zero_edge().");
  // Along dimension i the elements of one index form runs of stride
  // elements, one run per combination of the later indices.
  JIX_MEMINT stride = 1;
  for (int i = 0; i < arr->n_dim; ++i) {
    const JIX_MEMINT d = arr->dim[i];
    const JIX_MEMINT outer = arr->n_elts / (stride * d);
    const size_t run = static_cast<size_t>(stride * esize);
    for (JIX_MEMINT o = 0; o < outer; ++o)
      for (JIX_MEMINT j = 0; j < width; ++j) {
        std::memset(arr->data + ((o * d + j) * stride) * esize, 0, run);
        std::memset(arr->data + ((o * d + d - 1 - j) * stride) * esize, 0, run);
      }
    stride *= d;
  }
}
