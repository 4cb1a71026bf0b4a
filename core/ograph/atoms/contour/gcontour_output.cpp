// What a contour gives back: GETDATAXYZRANGE, GETVERTEXDATA and the
// ISOCONTOUR routine, which share the copying of the computed levels into
// one vertex array and one connectivity list.
#include <cstring>
#include <vector>

#include "ograph/atoms/contour/contour_internal.hpp"
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/contour/gcontour.hpp"
#include "ograph/atoms/polyline/glabel_geom.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// The computed levels of an instance and the sums over those with
// coordinates.
struct Levels {
  // Points into the contour's own level records and isn't freed here. The sums describe the
  // records at the time of the call, so they must be taken again after levels or labels are
  // rebuilt.
  JIX_GR_CONTOUR_LEVEL *rec = nullptr;
  // Number of records to walk, including those without vertices, so that a position k still means
  // level k.
  JIX_LONG taken = 0;
  // Vertices, connectivity elements and labels in total. They are 64 bits wide because they add up
  // counts of many levels.
  JIX_LONG64 V = 0, C = 0, L = 0;
  JIX_LONG precision = 0;
};

// Null for a level without label information; callers test for this.
JIX_GR_LABEL_INFO *info_of(const JIX_GR_CONTOUR_LEVEL &r) { return static_cast<JIX_GR_LABEL_INFO *>(r.label_info); }

// Sizes the output arrays for the helpers below. Each helper must skip the same levels as this
// loop, those without vertices, or it would write past what was counted here.
Levels sum_levels(const JIX_GR_CONTOUR_DATA *c) {
  Levels s;
  s.rec = JIX_igContourLevels(c);
  s.precision = c->precisiongraph;
  if (!s.rec) return s;
  // Filled contours have one record for each band between two neighbouring levels, so 5 levels
  // give 4 records. The clamp below covers a level count of 0, which would give -1.
  s.taken = (c->contourflags & JIX_CONTOUR_F_FILL) ? c->nlevels - 1 : c->nlevels;
  if (s.taken < 0) s.taken = 0;
  for (JIX_LONG k = 0; k < s.taken; ++k) {
    const JIX_GR_CONTOUR_LEVEL &r = s.rec[k];
    if (r.n_vertices <= 0) continue;
    s.V += r.n_vertices;
    s.C += r.conn_length;
    if (JIX_GR_LABEL_INFO *info = info_of(r)) s.L += info->n_labels;
  }
  return s;
}

// The vertices [3, V] (FLOAT or DOUBLE by precision) of the levels in order.
JIX_VPTR make_vertices(const Levels &s) {
  // With no vertices the result is a zero-filled 3 by 1 array, not an empty one.
  JIX_MEMINT dims[2] = {3, s.V > 0 ? s.V : 1};
  const int type = s.precision ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
  const size_t size = s.precision ? sizeof(double) : sizeof(float);
  JIX_VPTR v = nullptr;
  char *out = JIX_MakeTempArray(type, 2, dims, JIX_ARR_FILL_ZERO, &v);
  // The test of V matters when the caller has set the sums to zero but left taken as it was:
  // nothing is copied then.
  for (JIX_LONG k = 0; k < s.taken && s.V > 0; ++k) {
    const JIX_GR_CONTOUR_LEVEL &r = s.rec[k];
    if (r.n_vertices <= 0 || !r.vertices) continue;
    // Three components for each vertex, so 10 FLOAT vertices take 120 bytes. The bytes are copied
    // unconverted, so the records must already hold the type chosen by precision.
    const size_t bytes = 3 * size * static_cast<size_t>(r.n_vertices);
    std::memcpy(out, r.vertices, bytes);
    out += bytes;
  }
  return v;
}

// The connectivity of the levels, every index shifted by the vertices of
// the levels before; indices (may be null) receives each level's first and
// last position.
JIX_VPTR make_conn(const Levels &s, JIX_LONG *indices) {
  JIX_VPTR v = nullptr;
  auto *out =
      reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, s.C > 0 ? s.C : 1, JIX_ARR_FILL_ZERO, &v));
  // An empty connectivity is a single -1, so a reader stops at once.
  if (s.C <= 0) out[0] = -1;
  JIX_LONG64 pos = 0, shift = 0;
  for (JIX_LONG k = 0; k < s.taken; ++k) {
    const JIX_GR_CONTOUR_LEVEL &r = s.rec[k];
    // A level without connectivity keeps the pair 0, 0, and so holds its place in the list.
    if (indices) indices[2 * k] = indices[2 * k + 1] = 0;
    if (r.n_vertices <= 0) continue;
    const JIX_LONG n = r.conn_length;
    if (indices && n > 0) {
      indices[2 * k] = static_cast<JIX_LONG>(pos);
      indices[2 * k + 1] = static_cast<JIX_LONG>(pos + n - 1);
    }
    // When C is 0, out has just the one element with the -1.
    if (s.C > 0) {
      JIX_LONG i = 0;
      while (i < n) {
        const JIX_LONG count = r.connectivity[i];
        // The terminator is copied as it is, without the shift, and ends this level. Elements
        // after it stay zero.
        if (count == -1) {
          out[pos + i] = -1;
          break;
        }
        // Stops before a count that is negative or would run past the end of the level; the rest
        // of its range stays zero.
        if (count < 0 || i + 1 + count > n) break;
        out[pos + i] = count;
        for (JIX_LONG j = 1; j <= count; ++j)
          out[pos + i + j] = static_cast<JIX_LONG>(r.connectivity[i + j] + shift);
        i += count + 1;
      }
    }
    // Advances by the full length even if the copy stopped early, so that the next level starts
    // where indices says it does.
    pos += n;
    shift += r.n_vertices;
  }
  return v;
}

// OUT_LABEL_POLYLINES, OUT_LABEL_OFFSETS, OUT_LABEL_STRINGS.
void label_outputs(const Levels &s, JIX_VPTR polylines, JIX_VPTR offsets, JIX_VPTR strings) {
  const JIX_MEMINT n = s.L > 0 ? s.L : 1;
  if (polylines) {
    JIX_VPTR v = nullptr;
    auto *d = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, n, JIX_ARR_FILL_ZERO, &v));
    if (s.L <= 0) d[0] = -1;
    JIX_LONG64 at = 0, before = 0;
    for (JIX_LONG k = 0; k < s.taken && s.L > 0; ++k) {
      const JIX_GR_CONTOUR_LEVEL &r = s.rec[k];
      JIX_GR_LABEL_INFO *info = info_of(r);
      JIX_VPTR lp = contour_pointee(r.label_polylines);
      if (r.n_vertices > 0 && info && lp && (lp->flags & JIX_VAR_ARRAY)) {
        const auto *src = reinterpret_cast<const JIX_LONG *>(lp->value.arr->data);
        // Polyline numbers within a level become numbers over all levels: with 3 polylines in the
        // first level, polyline 1 of the second is reported as 4. The bounds hold the loop to the
        // label count, the source array and the room in d.
        for (JIX_LONG64 i = 0; i < info->n_labels && i < lp->value.arr->n_elts && at < s.L; ++i)
          d[at++] = static_cast<JIX_LONG>(src[i] + before);
      }
      // Stands outside the test because polylines of levels without labels count as well.
      before += r.n_polylines;
    }
    JIX_VarCopy(v, polylines);
  }
  if (offsets) {
    JIX_VPTR v = nullptr;
    auto *d = reinterpret_cast<float *>(JIX_MakeTempVector(JIX_TYP_FLOAT, n, JIX_ARR_FILL_ZERO, &v));
    JIX_LONG64 at = 0;
    for (JIX_LONG k = 0; k < s.taken && s.L > 0; ++k) {
      const JIX_GR_CONTOUR_LEVEL &r = s.rec[k];
      JIX_GR_LABEL_INFO *info = info_of(r);
      if (r.n_vertices <= 0 || !info) continue;
      for (JIX_LONG64 i = 0; i < info->n_labels && at < s.L; ++i) d[at++] = info->offset[i];
    }
    JIX_VarCopy(v, offsets);
  }
  if (strings) {
    JIX_VPTR v = nullptr;
    auto *d = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, n, JIX_ARR_FILL_ZERO, &v));
    JIX_LONG64 at = 0;
    for (JIX_LONG k = 0; k < s.taken && s.L > 0; ++k) {
      const JIX_GR_CONTOUR_LEVEL &r = s.rec[k];
      JIX_GR_LABEL_INFO *info = info_of(r);
      if (r.n_vertices <= 0 || !info) continue;
      JIX_VPTR objects = contour_pointee(r.label_objects);
      JIX_LABEL_LIST list{};
      if (!objects || !JIX_igLabelListInit(objects, &list)) {
        // If a level's label objects can't be read, its positions are passed over and stay empty,
        // which keeps the later strings in line with the offsets.
        at += info->n_labels;
        continue;
      }
      for (JIX_LONG64 i = 0; i < info->n_labels && at < s.L; ++i, ++at)
        if (JIX_STRING *str = JIX_igLabelListGetString(objects, &list, info->object_index[i]); str && str->slen)
          JIX_StrStore(&d[at], str->s);
    }
    JIX_VarCopy(v, strings);
  }
}

// Moves the temporary v into out.
void give_temp(JIX_VPTR v, JIX_VPTR out) { JIX_VarCopy(v, out); }

// ---- GETVERTEXDATA -------------------------------------------------------------------

struct VertexKw {
  // Has to stay the first member of a keyword record.
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR outconn_indices, out_label_offsets, out_label_polylines, out_label_strings;
};

// Entries are in ASCII order, in which OUTCONN_INDICES comes before OUT_LABEL_OFFSETS because
// capitals precede the underscore.
const JIX_KW_ITEM kVertexTable[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"OUTCONN_INDICES", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(VertexKw, outconn_indices)},
    {"OUT_LABEL_OFFSETS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(VertexKw, out_label_offsets)},
    {"OUT_LABEL_POLYLINES", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(VertexKw, out_label_polylines)},
    {"OUT_LABEL_STRINGS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(VertexKw, out_label_strings)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// ---- ISOCONTOUR ------------------------------------------------------------------------

// The record of ISOCONTOUR: the contour's own record first, so that the
// shared keywords land where the contour's initialisation reads them.
struct IsoKw {
  // Passed whole to JIX_igContourInitInstance, which is how the routine's keywords reach the
  // contour setup.
  GrContourSetKw contour;
  JIX_VPTR auxdata_in;
  int auxdata_in_given;
  JIX_VPTR auxdata_out;
  JIX_VPTR level_values;
  JIX_LONG dbl;
  int double_given;
  JIX_VPTR outconn_indices, out_label_offsets, out_label_polylines, out_label_strings;
};

#define ISO_OUT(k, field) \
  { k, 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(IsoKw, field) }

void *offset_plus(size_t base, size_t field) { return reinterpret_cast<void *>(base + field); }

std::vector<JIX_KW_ITEM> iso_table() {
  // The offsets in S count from the start of the contour record; adding base makes them offsets in
  // IsoKw, which the table needs.
  const size_t base = offsetof(IsoKw, contour);
  // Passes the caller's variable through with type 0, while lng below reads a LONG. Both also
  // record whether the keyword was given.
  auto in = [&](const char *k, size_t given, size_t value) {
    return JIX_KW_ITEM{k, 0, 1, JIX_KW_VIN, offset_plus(base, given), offset_plus(base, value)};
  };
  auto lng = [&](const char *k, size_t given, size_t value) {
    return JIX_KW_ITEM{k, JIX_TYP_LONG, 1, 0, offset_plus(base, given), offset_plus(base, value)};
  };
  using S = GrContourSetKw;
  return {{"", 0, 0, 0, nullptr, nullptr},
          {"AUXDATA_IN", 0, 1, JIX_KW_VIN, JIX_KW_OFFSET(IsoKw, auxdata_in_given), JIX_KW_OFFSET(IsoKw, auxdata_in)},
          ISO_OUT("AUXDATA_OUT", auxdata_out),
          in("C_LABEL_INTERVAL", offsetof(S, c_label_interval_given), offsetof(S, c_label_interval)),
          in("C_LABEL_SHOW", offsetof(S, c_label_show_given), offsetof(S, c_label_show)),
          in("C_VALUE", offsetof(S, c_value_given), offsetof(S, c_value)),
          {"DOUBLE", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(IsoKw, double_given), JIX_KW_OFFSET(IsoKw, dbl)},
          lng("FILL", offsetof(S, fill_given), offsetof(S, fill)),
          in("GEOMX", offsetof(S, geomx_given), offsetof(S, geomx)),
          in("GEOMY", offsetof(S, geomy_given), offsetof(S, geomy)),
          in("GEOMZ", offsetof(S, geomz_given), offsetof(S, geomz)),
          ISO_OUT("LEVEL_VALUES", level_values),
          in("MAP_STRUCTURE", offsetof(S, map_structure_given), offsetof(S, map_structure)),
          lng("N_LEVELS", offsetof(S, n_levels_given), offsetof(S, n_levels)),
          ISO_OUT("OUTCONN_INDICES", outconn_indices),
          ISO_OUT("OUT_LABEL_OFFSETS", out_label_offsets),
          ISO_OUT("OUT_LABEL_POLYLINES", out_label_polylines),
          ISO_OUT("OUT_LABEL_STRINGS", out_label_strings),
          in("POLYGONS", offsetof(S, polygons_given), offsetof(S, polygons)),
          {nullptr, 0, 0, 0, nullptr, nullptr}};
}
#undef ISO_OUT

const JIX_KW_ITEM *iso_keywords() {
  // Built on the first call and kept, so the returned pointer stays valid.
  static const std::vector<JIX_KW_ITEM> t = iso_table();
  return t.data();
}

// The temporary instance of ISOCONTOUR, released and freed however the
// routine leaves.
struct IsoInstance {
  JIX_GR_CONTOUR_DATA *c = nullptr;
  // Says whether the contents need releasing before the memory is freed. It is separate from c
  // because a failed initialisation has released the contents but not the block.
  bool initialised = false;
  ~IsoInstance() {
    if (!c) return;
    // Release comes first, since it reads the record that is freed next. MSG_INFO lets a failure
    // during cleanup be reported without a jump out of the destructor.
    if (initialised) JIX_igContourReleaseInstance(nullptr, c, MSG_INFO, nullptr);
    JIX_MemFreeErrstate(c, "Contour properties", MSG_INFO, nullptr);
  }
};

}  // namespace

// Stores the x, y and z ranges in the three arguments after self. If there is no geometry each
// range is {0, 0}, and the result is still 1.
JIX_VPTR gr_contour_getdataxyzrange(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = ContourMethods::self(argv[0]);
  JIX_GR_CONTOUR_DATA *c = gr_contour_part(self);
  double r[3][2] = {{0, 0}, {0, 0}, {0, 0}};
  JIX_GR_CONTOUR_GEOM g;
  if (JIX_igContourGetGeom(c, 1, &g)) {
    // With a map projection the ranges come from the graphic part, otherwise from the minimum and
    // maximum of the geometry just read.
    if (c->mapinfo) {
      const GrGraphicView *gv = gr_graphic_part(self);
      r[0][0] = gv->xrange[0], r[0][1] = gv->xrange[1];
      r[1][0] = gv->yrange[0], r[1][1] = gv->yrange[1];
      r[2][0] = gv->zrange[0], r[2][1] = gv->zrange[1];
    } else {
      for (int k = 0; k < 3; ++k) r[k][0] = g.min[k], r[k][1] = g.max[k];
    }
  }
  for (int k = 0; k < 3; ++k) {
    JIX_VPTR v = nullptr;
    std::memcpy(JIX_MakeTempVector(JIX_TYP_DOUBLE, 2, JIX_ARR_FILL_ZERO, &v), r[k], sizeof r[k]);
    give_temp(v, argv[k + 1]);
  }
  return JIX_GettmpLong(1);
}

// Returns 1 if there are vertices and connectivity, else 0. If the ensure step fails, the two
// plain outputs are left untouched and the keywords hold their zero scalars.
JIX_VPTR gr_contour_getvertexdata(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<VertexKw>(argc, argv, argk, kVertexTable, 1);
  JIX_HEAPVAR *self = ContourMethods::self(plain[0]);
  const JIX_HVID id = self->hvid;
  // 13. The requested keywords start as zero scalars of their types.
  if (kw.outconn_indices) JIX_StoreScalarZero(kw.outconn_indices, JIX_TYP_LONG);
  if (kw.out_label_offsets) JIX_StoreScalarZero(kw.out_label_offsets, JIX_TYP_FLOAT);
  if (kw.out_label_polylines) JIX_StoreScalarZero(kw.out_label_polylines, JIX_TYP_LONG);
  if (kw.out_label_strings) JIX_StoreScalarZero(kw.out_label_strings, JIX_TYP_STRING);
  // 2. / 3.
  if (!JIX_igContourEnsure(self, gr_contour_part(self), MSG_LONGJMP, nullptr)) {
    return JIX_GettmpInt(0);
  }
  // The ensure step may have outdated self, so object and contour part are both fetched anew; the
  // same is done after the labels are built.
  self = JIX_ObjValidate(id, MSG_LONGJMP);
  JIX_GR_CONTOUR_DATA *c = gr_contour_part(self);
  // 4.
  if (c->contourflags & JIX_CONTOUR_F_LABELS_STALE) {
    JIX_igContourBuildLabels(self, c);
    self = JIX_ObjValidate(id, MSG_LONGJMP);
    c = gr_contour_part(self);
  }
  // 5. / 6.
  Levels s = sum_levels(c);
  JIX_INT result = 1;
  if (s.V < 1 || s.C < 1) {
    // Zeroing all sums makes the helpers return their placeholders: a 3 by 1 array of zeros and a
    // single -1. The count taken stays, so OUTCONN_INDICES still has a pair for each level.
    s.V = s.C = s.L = 0;
    result = 0;
  }
  // 7. / 8.
  give_temp(make_vertices(s), plain[1]);
  // Two positions for each level, plus one element so that the vector isn't empty when there are
  // no levels.
  std::vector<JIX_LONG> indices(static_cast<size_t>(2 * (s.taken > 0 ? s.taken : 0)) + 1, 0);
  give_temp(make_conn(s, indices.data()), plain[2]);
  // 9. - 12.
  if (kw.outconn_indices && s.taken > 0) {
    JIX_VPTR v = nullptr;
    std::memcpy(JIX_MakeTempVector(JIX_TYP_LONG, 2 * s.taken, JIX_ARR_FILL_ZERO, &v), indices.data(),
                sizeof(JIX_LONG) * 2 * static_cast<size_t>(s.taken));
    give_temp(v, kw.outconn_indices);
  }
  label_outputs(s, kw.out_label_polylines, kw.out_label_offsets, kw.out_label_strings);
  return JIX_GettmpInt(result);
}

// Computes contours without a contour object: it sets up a temporary instance, runs the same level
// and label steps as the object does, copies the results out and lets IsoInstance clean up.
void rtn_isocontour(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<IsoKw>(argc, argv, argk, iso_keywords(), 1, 3);
  // 1.
  if (kw.double_given) {
    // DOUBLE stands for both precision keywords of the contour. The given flags must be set too,
    // as if the caller had passed them.
    kw.contour.double_data = kw.contour.double_geom = kw.dbl;
    kw.contour.double_data_given = kw.contour.double_geom_given = 1;
  }
  // 2.
  JIX_VPTR values = plain[0];
  if (!values || !(values->flags & JIX_VAR_ARRAY) || (values->flags & JIX_VAR_STRUCT))
    JIX_Message(JIX_M_NOTARRAY, MSG_LONGJMP, values ? JIX_VarName(values) : "");
  // 3.
  JIX_VPTR outverts = plain[1], outconn = plain[2];
  // Both outputs start as LONG 0, which is what the caller finds if the contour turns out empty
  // and the routine returns early.
  store_long(outverts, 0);
  store_long(outconn, 0);
  // 4.
  IsoInstance inst;
  inst.c = static_cast<JIX_GR_CONTOUR_DATA *>(
      JIX_MemAlloc(sizeof(JIX_GR_CONTOUR_DATA), "Contour properties", MSG_LONGJMP));
  // Clears the record before initialisation, so that a release after a partial setup doesn't meet
  // random pointers.
  std::memset(static_cast<void *>(inst.c), 0, sizeof(JIX_GR_CONTOUR_DATA));
  // 5. The null reference stands for self; Values are the data values.
  JIX_ERRSTATE es{};
  JIX_VPTR args[1] = {values};
  // Set before the call so that leaving in the middle of it still releases what was set up. After
  // a plain failure it is reset before the error is thrown, or the contents would be released
  // twice.
  inst.initialised = true;
  // The error is held in es instead of being raised at once, which leaves time to correct the flag
  // first.
  if (!JIX_igContourInitInstance(nullptr, inst.c, 1, args, &kw.contour, MSG_SUPPRESS, &es)) {
    // The init helper released the instance already.
    inst.initialised = false;
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  }
  JIX_GR_CONTOUR_DATA *c = inst.c;
  // 6.
  JIX_igContourCompute(nullptr, c, MSG_LONGJMP, nullptr);
  // 7.
  if (c->contourflags & JIX_CONTOUR_F_EMPTY) return;
  // 8.
  JIX_igContourBuildLabels(nullptr, c);
  // 9.
  Levels s = sum_levels(c);
  // 10. LEVEL_VALUES: all NLEVELS values; for bands the last one is the
  // upper value of the last band.
  if (kw.level_values) {
    JIX_VPTR v = nullptr;
    auto *d = reinterpret_cast<double *>(
        JIX_MakeTempVector(JIX_TYP_DOUBLE, c->nlevels > 0 ? c->nlevels : 1, JIX_ARR_FILL_ZERO, &v));
    for (JIX_LONG k = 0; k < s.taken; ++k) d[k] = s.rec[k].value;
    // With 5 levels and 4 bands, d[0] to d[3] are the lower values and d[4] is the upper value of
    // the band at index 3.
    if ((c->contourflags & JIX_CONTOUR_F_FILL) && s.taken > 0 && s.taken < c->nlevels)
      d[s.taken] = s.rec[s.taken - 1].upper_value;
    give_temp(v, kw.level_values);
  }
  // 11.
  std::vector<JIX_LONG> indices(static_cast<size_t>(2 * (s.taken > 0 ? s.taken : 0)) + 1, 0);
  // Made before the test for an empty result because the same call fills indices, which
  // OUTCONN_INDICES needs either way.
  JIX_VPTR conn = make_conn(s, indices.data());
  if (kw.outconn_indices && s.taken > 0) {
    JIX_VPTR v = nullptr;
    std::memcpy(JIX_MakeTempVector(JIX_TYP_LONG, 2 * s.taken, JIX_ARR_FILL_ZERO, &v), indices.data(),
                sizeof(JIX_LONG) * 2 * static_cast<size_t>(s.taken));
    give_temp(v, kw.outconn_indices);
  }
  // 12.
  if (s.V < 1 || s.C < 1) {
    // This path doesn't hand out conn, so the temporary is deleted here. The outputs become three
    // FLOAT zeros and a single -1; label and auxiliary outputs are not written.
    JIX_Deltmp(conn);
    JIX_VPTR v = nullptr;
    JIX_MakeTempVector(JIX_TYP_FLOAT, 3, JIX_ARR_FILL_ZERO, &v);
    give_temp(v, outverts);
    JIX_MakeTempVector(JIX_TYP_LONG, 1, JIX_ARR_FILL_ZERO, &v);
    reinterpret_cast<JIX_LONG *>(v->value.arr->data)[0] = -1;
    give_temp(v, outconn);
    return;
  }
  give_temp(make_vertices(s), outverts);
  give_temp(conn, outconn);
  // 13. AUXDATA. After a map projection the vertices are no longer the
  // level's vertex records: AUXDATA_OUT then stays FLOAT 0 and no vertex
  // record is read.
  const bool aux_in = kw.auxdata_in_given && kw.auxdata_in, aux_out = kw.auxdata_out != nullptr;
  // The two auxiliary keywords must be used together; one alone is an error.
  if (aux_in != aux_out) JIX_Message(JIX_M_ICAUXINOUT, MSG_LONGJMP);
  if (aux_in) {
    float zero = 0.0f;
    JIX_StoreScalar(kw.auxdata_out, JIX_TYP_FLOAT, &zero);
    JIX_VPTR a = kw.auxdata_in;
    const JIX_ARRAY *va = values->value.arr;
    const JIX_ARRAY *aa = (a->flags & JIX_VAR_ARRAY) && !(a->flags & JIX_VAR_STRUCT) ? a->value.arr : nullptr;
    // Number of auxiliary components for each data value. For 20 by 30 values, an array of 20 by
    // 30 gives 1 and one of 4 by 20 by 30 gives 4; for 50 values in a vector, 50 gives 1 and 4 by
    // 50 gives 4. With any other shape it stays 0 and raises the error below.
    JIX_MEMINT m = 0;
    if (aa && va->n_dim == 1) {
      if (aa->n_dim == 1 && aa->dim[0] == va->dim[0])
        m = 1;
      else if (aa->n_dim == 2 && aa->dim[1] == va->dim[0])
        m = aa->dim[0];
    } else if (aa) {
      if (aa->n_dim == 2 && aa->dim[0] == va->dim[0] && aa->dim[1] == va->dim[1])
        m = 1;
      else if (aa->n_dim == 3 && aa->dim[1] == va->dim[0] && aa->dim[2] == va->dim[1])
        m = aa->dim[0];
    }
    if (m < 1) JIX_Message(JIX_M_ICBADAUXDIM, MSG_LONGJMP);
    if (!c->mapinfo) {
      // FLOAT input is used in place; another type is converted to a temporary, which is deleted
      // at the end if f differs from a.
      JIX_VPTR f = a->type == JIX_TYP_FLOAT ? a : JIX_VarTypeConvertErrstate(a, JIX_TYP_FLOAT, MSG_LONGJMP, nullptr);
      const float *aux = reinterpret_cast<const float *>(f->value.arr->data);
      // Number of data points, used as the limit for the source indices.
      const JIX_MEMINT n_aux = f->value.arr->n_elts / m;
      JIX_MEMINT dims[2] = {m, static_cast<JIX_MEMINT>(s.V)};
      JIX_VPTR o = nullptr;
      float *out = reinterpret_cast<float *>(JIX_MakeTempArray(JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_ZERO, &o));
      JIX_MEMINT v = 0;
      for (JIX_LONG k = 0; k < s.taken; ++k) {
        const JIX_GR_CONTOUR_LEVEL &r = s.rec[k];
        if (r.n_vertices <= 0) continue;
        // Both counters advance even when a vertex is skipped, so output positions match those of
        // the vertex array and a vertex without a usable source stays 0.
        for (JIX_LONG i = 0; i < r.n_vertices; ++i, ++v) {
          if (i >= r.raw_count || !r.vertex_sources) continue;
          const JIX_GR_CONTOUR_VERTEX &src = r.vertex_sources[i];
          if (src.first < 0 || src.second < 0 || src.first >= n_aux || src.second >= n_aux) continue;
          const float t = static_cast<float>(src.fraction);
          for (JIX_MEMINT comp = 0; comp < m; ++comp) {
            const float x0 = aux[src.first * m + comp], x1 = aux[src.second * m + comp];
            // Interpolates between the two data points the vertex lies between. Fraction 0 gives
            // the first value; with 10, 20 and fraction 0.25 the result is 10 - 0.25 * (10 - 20) =
            // 12.5. Components of one point lie next to each other, hence the factor m.
            out[v * m + comp] = x0 - t * (x0 - x1);
          }
        }
      }
      if (f != a) JIX_Deltmp(f);
      give_temp(o, kw.auxdata_out);
    }
  }
  // 14. / 15.
  label_outputs(s, kw.out_label_polylines, kw.out_label_offsets, kw.out_label_strings);
}

}  // namespace jix
