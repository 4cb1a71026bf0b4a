// The analytic region of interest: its vertex buffer and growth, the
// editing methods, the property methods, the transforms and point
// containment.
#include "ograph/roi/anroi.hpp"
#include "ograph/roi/itprop.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ograph/roi/anroi_kernels.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace {

constexpr JIX_LONG64 kLimit32 = JIX_LONG64(1) << 31;

JIX_IDENT *top_ident() {
  static JIX_IDENT *id = JIX_IdentHash("JIXANROI_TOP", 0, 0, MSG_LONGJMP, nullptr);
  return id;
}

UCHAR *data_of(JIX_VPTR v) {
  return (v->flags & JIX_VAR_ARRAY) ? v->value.arr->data : reinterpret_cast<UCHAR *>(&v->value);
}

int vertex_type(const JIX_ANROI_INSTANCE *roi) { return roi->precision ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT; }

JIX_HEAPVAR *buffer_of(const JIX_ANROI_INSTANCE *roi) {
  return roi->data ? JIX_HeapVarHashFind(roi->data) : nullptr;
}

// Errors collected over one call: each is issued into the state with
// MSG_SUPPRESS; one already pending is first printed as information.
struct Collect {
  int local_flag = 0;
  JIX_ERRSTATE local_es{};
  int *flag;
  JIX_ERRSTATE *es;
  Collect(int *f, JIX_ERRSTATE *e) : flag(f ? f : &local_flag), es(e ? e : &local_es) {}
  void pending() {
    if (*flag) JIX_MessageThrowErrstate(MSG_INFO, es);
  }
  void record(int code, const char *a = nullptr) {
    pending();
    JIX_MessageSyscode2(code, 0, 0, MSG_SUPPRESS, es, a);
    *flag = 1;
  }
  // Takes over an error that a core routine issued into scratch.
  void adopt(const JIX_ERRSTATE &scratch) {
    pending();
    *es = scratch;
    *flag = 1;
  }
};

// Releases converted copies of arguments.
struct Converted {
  std::vector<JIX_VPTR> vars;
  std::vector<JIX_VPTR> originals;
  ~Converted() {
    for (size_t i = 0; i < vars.size(); ++i)
      if (vars[i] && vars[i] != originals[i]) JIX_Deltmp(vars[i]);
  }
};

struct TmpRelease {
  JIX_VPTR v = nullptr;
  ~TmpRelease() {
    if (v) JIX_Deltmp(v);
  }
};

// The positional arguments of a call whose keywords are ignored.
std::vector<JIX_VPTR> positional(int argc, JIX_VPTR argv[], const char *argk) {
  std::vector<JIX_VPTR> out;
  const char *k = argk;
  for (int i = 0; i < argc; ++i) {
    if (!k || *k == 0) {
      out.push_back(argv[i]);
      if (k) ++k;
    } else {
      k += std::strlen(k) + 1;
    }
  }
  return out;
}

void widen(double minv[3], double maxv[3], const double p[3]) {
  for (int c = 0; c < 3; ++c) {
    minv[c] = std::min(minv[c], p[c]);
    maxv[c] = std::max(maxv[c], p[c]);
  }
}

template <typename T> void vertex_at(const T *v, JIX_MEMINT i, double p[3]) {
  for (int c = 0; c < 3; ++c) p[c] = double(v[3 * i + c]);
}

template <typename T> void copy_converted(const UCHAR *src, int src_type, T *dst, JIX_MEMINT n) {
  if (src_type == JIX_TYP_FLOAT) {
    const float *s = reinterpret_cast<const float *>(src);
    for (JIX_MEMINT i = 0; i < n; ++i) dst[i] = T(s[i]);
  } else {
    const double *s = reinterpret_cast<const double *>(src);
    for (JIX_MEMINT i = 0; i < n; ++i) dst[i] = T(s[i]);
  }
}

// Writes the n new vertices of the converted arguments at the positions
// pos(j) and accumulates their ranges.
template <typename T, typename Pos>
void write_vertices(T *buf, const std::vector<JIX_VPTR> &args, JIX_MEMINT n, Pos pos, double minv[3],
                    double maxv[3]) {
  const size_t k = args.size();
  for (JIX_MEMINT j = 0; j < n; ++j) {
    double p[3] = {0, 0, 0};
    if (k == 1) {
      const T *src = reinterpret_cast<const T *>(data_of(args[0]));
      const JIX_MEMINT d0 = args[0]->value.arr->dim[0];
      p[0] = double(src[d0 * j]);
      p[1] = double(src[d0 * j + 1]);
      if (d0 == 3) p[2] = double(src[d0 * j + 2]);
    } else {
      for (size_t c = 0; c < k; ++c) {
        const T *src = reinterpret_cast<const T *>(data_of(args[c]));
        p[c] = double(src[(args[c]->flags & JIX_VAR_ARRAY) ? j : 0]);
      }
    }
    T *dst = buf + 3 * pos(j);
    for (int c = 0; c < 3; ++c) dst[c] = T(p[c]);
    if (j == 0) {
      for (int c = 0; c < 3; ++c) minv[c] = maxv[c] = p[c];
    } else {
      widen(minv, maxv, p);
    }
  }
}

template <typename T>
int remove_kernel(T *v, JIX_MEMINT u, JIX_MEMINT s, JIX_MEMINT c, double minv[3], double maxv[3], int nb) {
  const JIX_MEMINT l = c > 0 ? (s + c - 1) % u : s;
  double p[3];
  vertex_at(v, s, p);
  for (int k = 0; k < 3; ++k) minv[k] = maxv[k] = p[k];
  for (JIX_MEMINT i = 1; i < c; ++i) {
    vertex_at(v, (s + i) % u, p);
    widen(minv, maxv, p);
  }
  if (nb & JIX_ANROI_NEIGHBOUR_BEFORE) {
    vertex_at(v, s == 0 ? u - 1 : s - 1, p);
    widen(minv, maxv, p);
  }
  if (nb & JIX_ANROI_NEIGHBOUR_AFTER) {
    vertex_at(v, l == u - 1 ? 0 : l + 1, p);
    widen(minv, maxv, p);
  }
  if (c > 0) {
    if (l >= s)
      std::memmove(v + 3 * s, v + 3 * (l + 1), sizeof(T) * 3 * size_t(u - l - 1));
    else
      std::memmove(v, v + 3 * (l + 1), sizeof(T) * 3 * size_t(u - c));
  }
  return 1;
}

void store_range(JIX_VPTR out, double lo, double hi) {
  JIX_VPTR tmp = nullptr;
  auto *d = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 2, 0, &tmp));
  d[0] = lo;
  d[1] = hi;
  JIX_VarCopy(tmp, out);
}

void store_ranges(JIX_VPTR x, JIX_VPTR y, JIX_VPTR z, const double minv[3], const double maxv[3]) {
  if (x) store_range(x, minv[0], maxv[0]);
  if (y) store_range(y, minv[1], maxv[1]);
  if (z) store_range(z, minv[2], maxv[2]);
}

constexpr int kMaskInit = 1, kMaskSet = 2, kMaskGet = 4;

struct SetRecord {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_ANROI_SETKW roi;
};

#define SETE(k, t, m, f, field) \
  { k, t, m, f, JIX_KW_OFFSET(SetRecord, roi.field##_given), JIX_KW_OFFSET(SetRecord, roi.field) }
const JIX_KW_ITEM kSetTable[] = {SETE("BLOCK_SIZE", JIX_TYP_LONG, kMaskInit | kMaskSet, 0, block_size),
                                 SETE("DATA", 0, kMaskInit | kMaskSet, JIX_KW_VIN, data),
                                 {"DOUBLE", JIX_TYP_LONG, kMaskInit | kMaskSet, 0,
                                  JIX_KW_OFFSET(SetRecord, roi.double_given), JIX_KW_OFFSET(SetRecord, roi.dbl)},
                                 SETE("INTERIOR", JIX_TYP_LONG, kMaskInit | kMaskSet, 0, interior),
                                 SETE("TYPE", JIX_TYP_LONG, kMaskInit, 0, type),
                                 {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef SETE

struct GetRecord {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR all;
  JIX_ANROI_GETKW roi;
};

#define GETE(k, field) \
  { k, 0, kMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetRecord, field) }
const JIX_KW_ITEM kGetTable[] = {GETE("ALL", all),
                                 GETE("BLOCK_SIZE", roi.block_size),
                                 GETE("DATA", roi.data),
                                 GETE("DOUBLE", roi.dbl),
                                 GETE("INTERIOR", roi.interior),
                                 GETE("N_VERTS", roi.n_verts),
                                 GETE("ROI_XRANGE", roi.roi_xrange),
                                 GETE("ROI_YRANGE", roi.roi_yrange),
                                 GETE("ROI_ZRANGE", roi.roi_zrange),
                                 GETE("TYPE", roi.type),
                                 {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef GETE

struct EditRecord {
  JIX_KW_RESULT_FIRST_FIELD;
  int start_given;
  JIX_LONG start;
  int finish_given;
  JIX_LONG finish;
  int count_given;
  JIX_LONG count;
  JIX_VPTR xrange, yrange, zrange;
};

const JIX_KW_ITEM kAppendTable[] = {
    {"XRANGE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(EditRecord, xrange)},
    {"YRANGE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(EditRecord, yrange)},
    {"ZRANGE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(EditRecord, zrange)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};
const JIX_KW_ITEM kReplaceTable[] = {
    {"FINISH", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(EditRecord, finish_given), JIX_KW_OFFSET(EditRecord, finish)},
    {"START", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(EditRecord, start_given), JIX_KW_OFFSET(EditRecord, start)},
    {"XRANGE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(EditRecord, xrange)},
    {"YRANGE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(EditRecord, yrange)},
    {"ZRANGE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(EditRecord, zrange)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};
const JIX_KW_ITEM kRemoveTable[] = {
    {"COUNT", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(EditRecord, count_given), JIX_KW_OFFSET(EditRecord, count)},
    {"START", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(EditRecord, start_given), JIX_KW_OFFSET(EditRecord, start)},
    {"XRANGE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(EditRecord, xrange)},
    {"YRANGE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(EditRecord, yrange)},
    {"ZRANGE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(EditRecord, zrange)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

struct CenterRecord {
  JIX_KW_RESULT_FIRST_FIELD;
  double center[3];
  JIX_MEMINT n_center;
};
const JIX_KW_ARR_DESC kCenterDesc = {JIX_KW_OFFSET(CenterRecord, center), 2, 3,
                                     JIX_KW_OFFSET(CenterRecord, n_center)};
const JIX_KW_ITEM kCenterTable[] = {
    {"CENTER", JIX_TYP_DOUBLE, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kCenterDesc)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// The object and its region part for a method whose invalid object is
// reported with action (null then).
JIX_HEAPVAR *self_roi(JIX_VPTR self, int action, JIX_ANROI_INSTANCE **roi) {
  return JIX_anROIValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, self), action, roi);
}

// The data of the converted DOUBLE copy of v, held by holder.
const double *as_doubles(JIX_VPTR v, Converted &holder) {
  JIX_VPTR d = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
  holder.vars.push_back(d);
  holder.originals.push_back(v);
  return reinterpret_cast<const double *>(data_of(d));
}

// Moves count vertices from index from to index to (the runs may overlap).
void move_vertices(const JIX_ANROI_INSTANCE *roi, JIX_MEMINT from, JIX_MEMINT to, JIX_MEMINT count) {
  JIX_HEAPVAR *buf = buffer_of(roi);
  if (!buf || !(buf->var.flags & JIX_VAR_ARRAY) || count <= 0) return;
  const size_t es = size_t(buf->var.value.arr->elt_len);
  UCHAR *b = buf->var.value.arr->data;
  std::memmove(b + 3 * es * size_t(to), b + 3 * es * size_t(from), 3 * es * size_t(count));
}

void mark_transformed(JIX_ANROI_INSTANCE *roi) {
  roi->flags |= JIX_ANROI_F_VERTS_CHANGED | JIX_ANROI_F_RANGES_STALE | JIX_ANROI_F_PLANE_STALE;
}

}  // namespace

using jix::store_long;

extern "C" {

JIX_ANROI_INSTANCE *JIX_anROIInstance(JIX_HEAPVAR *obj) {
  if (!obj || !(obj->flags & JIX_HV_OBJ) || obj->var.type != JIX_TYP_STRUCT) return nullptr;
  const JIX_MEMINT off = JIX_StructTagInfoByID(obj->var.value.s.sdef, top_ident(), 0, nullptr);
  if (off < 0) return nullptr;
  return reinterpret_cast<JIX_ANROI_INSTANCE *>(obj->var.value.s.arr->data + off);
}

JIX_HEAPVAR *JIX_anROIValidate(JIX_HVID id, int action, JIX_ANROI_INSTANCE **roi) {
  JIX_HEAPVAR *hv = JIX_ObjValidate(id, action);
  if (!hv) return nullptr;
  JIX_ANROI_INSTANCE *r = JIX_anROIInstance(hv);
  if (!r) {
    JIX_Message(JIX_M_OBJREF_BAD, action, JIX_HeapVarName(id, 0, 1));
    return nullptr;
  }
  if (roi) *roi = r;
  return hv;
}

void *JIX_anROIVertices(const JIX_ANROI_INSTANCE *roi, int action) {
  JIX_HEAPVAR *hv = JIX_ObjValidate(roi->data, action);
  if (!hv || !(hv->var.flags & JIX_VAR_ARRAY)) return nullptr;
  return hv->var.value.arr->data;
}

void JIX_anROIFreeData(JIX_HEAPVAR *obj) {
  JIX_ANROI_INSTANCE *roi = JIX_anROIInstance(obj);
  if (!roi) return;
  if (roi->data && JIX_HeapVarHashFind(roi->data)) JIX_HeapVarDelete(roi->data, nullptr, 0);
  roi->data = 0;
  roi->nallocverts = 0;
  roi->nusedverts = 0;
}

int JIX_anROIReserve(JIX_HEAPVAR *obj, JIX_LONG64 n, int *error_flag, JIX_ERRSTATE *errstate) {
  Collect err(error_flag, errstate);
  JIX_ANROI_INSTANCE *roi = JIX_anROIInstance(obj);
  JIX_HEAPVAR *old = buffer_of(roi);
  const int type = vertex_type(roi);
  const bool mismatch = old && old->var.type != type;
  if (n <= roi->nallocverts && !mismatch) return 1;
  // Nothing to hold in the new type (a precision change of an empty
  // buffer): the buffer goes, and the next vertices make a fresh one.
  if (n <= 0) {
    if (old) JIX_HeapVarDelete(roi->data, nullptr, 0);
    roi->data = 0;
    roi->nallocverts = 0;
    return 1;
  }
  const JIX_LONG64 bs = roi->blocksize > 0 ? roi->blocksize : JIX_ANROI_DEFAULT_BLOCKSIZE;
  JIX_LONG64 cap = bs * (n / bs);
  if (cap < n) cap += bs;
  if (cap >= kLimit32) {
    err.record(JIX_M_NOMEMINT64, "DATA");
    return 0;
  }
  JIX_MEMINT dim[2] = {3, JIX_MEMINT(cap)};
  JIX_VPTR tmp = nullptr;
  JIX_ERRSTATE scratch{};
  if (!JIX_MakeTempArrayErrstate(type, 2, dim, 0, &tmp, MSG_SUPPRESS, &scratch)) {
    err.adopt(scratch);
    return 0;
  }
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, tmp, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_SUPPRESS);
  JIX_Deltmp(tmp);
  if (!hv) {
    err.record(JIX_M_OBJREF_BAD, "JIXanROI data");
    return 0;
  }
  old = buffer_of(roi);
  if (old) {
    const JIX_MEMINT keep = 3 * std::min<JIX_MEMINT>(roi->nusedverts, JIX_MEMINT(cap));
    UCHAR *dst = hv->var.value.arr->data;
    if (old->var.flags & JIX_VAR_ARRAY) {
      const UCHAR *src = old->var.value.arr->data;
      if (type == JIX_TYP_FLOAT)
        copy_converted(src, old->var.type, reinterpret_cast<float *>(dst), keep);
      else
        copy_converted(src, old->var.type, reinterpret_cast<double *>(dst), keep);
    }
    JIX_HeapVarDelete(roi->data, nullptr, 0);
  }
  roi->nallocverts = JIX_LONG(cap);
  roi->data = hv->hvid;
  return 1;
}

void JIX_anROIComputeRanges(JIX_HEAPVAR *obj) {
  JIX_ANROI_INSTANCE *roi = JIX_anROIInstance(obj);
  if (!roi) return;
  double minv[3] = {0, 0, 0}, maxv[3] = {0, 0, 0};
  const JIX_MEMINT n = roi->nusedverts;
  // With no vertices there is nothing to look up: the ranges are zero even
  // when the buffer went with a precision change.
  if (n > 0) {
    void *v = JIX_anROIVertices(roi, MSG_RET);
    if (!v) return;
    double p[3];
    for (JIX_MEMINT i = 0; i < n; ++i) {
      if (roi->precision)
        vertex_at(static_cast<const double *>(v), i, p);
      else
        vertex_at(static_cast<const float *>(v), i, p);
      if (i == 0) {
        for (int c = 0; c < 3; ++c) minv[c] = maxv[c] = p[c];
      } else {
        widen(minv, maxv, p);
      }
    }
  }
  roi->xrange[0] = minv[0], roi->xrange[1] = maxv[0];
  roi->yrange[0] = minv[1], roi->yrange[1] = maxv[1];
  roi->zrange[0] = minv[2], roi->zrange[1] = maxv[2];
  roi->flags &= ~JIX_ANROI_F_RANGES_STALE;
}

JIX_MEMINT JIX_anROICountVertexArgs(int k, JIX_VPTR *args, int *error_flag, JIX_ERRSTATE *errstate) {
  Collect err(error_flag, errstate);
  if (k == 1) {
    JIX_VPTR v = args[0];
    if (!(v->flags & JIX_VAR_ARRAY) || (v->flags & (JIX_VAR_FILE | JIX_VAR_STRUCT))) {
      err.record(JIX_M_NOTARRAY, JIX_VarName(v));
      return 0;
    }
    const JIX_MEMINT n = v->value.arr->n_elts;
    if (n >= kLimit32) {
      err.record(JIX_M_NOMEMINT64, JIX_VarName(v));
      return 0;
    }
    const JIX_MEMINT d0 = v->value.arr->dim[0];
    if (d0 != 2 && d0 != 3) {
      err.record(JIX_M_PLOTS_BADDIM);
      return 0;
    }
    return n / d0;
  }
  if (k != 2 && k != 3) return 0;
  JIX_MEMINT c = 0;
  for (int i = 0; i < k; ++i) {
    JIX_VPTR v = args[i];
    if (!(v->flags & JIX_VAR_NOSCALAR_MASK)) {
      c = 1;
      continue;
    }
    if (v->flags & (JIX_VAR_FILE | JIX_VAR_STRUCT)) {
      err.record(JIX_M_NOTARRAY, JIX_VarName(v));
      return 0;
    }
    const JIX_MEMINT n = v->value.arr->n_elts;
    if (n >= kLimit32) {
      err.record(JIX_M_NOMEMINT64, JIX_VarName(v));
      return 0;
    }
    if (i == 0) {
      c = n;
    } else if (n != c) {
      err.record(JIX_M_GR2_BADARRAYLENGTHS);
      return 0;
    }
  }
  return c;
}

int JIX_anROIReplaceVertices(JIX_HEAPVAR *obj, JIX_MEMINT s, JIX_MEMINT f, int k, JIX_VPTR *args, JIX_MEMINT n,
                             double minv_out[3], double maxv_out[3], int neighbours, int *error_flag,
                             JIX_ERRSTATE *errstate) {
  Collect err(error_flag, errstate);
  JIX_ANROI_INSTANCE *roi = JIX_anROIInstance(obj);
  const int type = vertex_type(roi);
  Converted conv;
  for (int i = 0; i < k; ++i) {
    JIX_ERRSTATE scratch{};
    JIX_VPTR c = JIX_VarTypeConvertErrstate(args[i], type, MSG_SUPPRESS, &scratch);
    if (!c) {
      err.adopt(scratch);
      return 0;
    }
    conv.vars.push_back(c);
    conv.originals.push_back(args[i]);
  }
  const JIX_MEMINT u = roi->nusedverts;
  if (f < 0) f = s + n - 1;
  JIX_MEMINT t;
  // Where new vertex j goes.
  JIX_MEMINT split = n, first = s, second = 0;
  if (f < s) {
    const JIX_MEMINT kept = s - f - 1;
    t = n + kept;
    if (!JIX_anROIReserve(obj, t, err.flag, err.es)) return 0;
    if (n <= f + 1) {
      first = 0;
      if (n < f + 1 && kept > 0) {
        move_vertices(roi, f + 1, n, kept);
      }
    } else {
      split = n - f - 1;  // these go to s, s + 1, ...; the rest to 0 .. f
      first = s;
      second = 0;
    }
  } else {
    const JIX_MEMINT tail = f >= u ? 0 : u - f - 1;
    t = s + n + tail;
    if (!JIX_anROIReserve(obj, t, err.flag, err.es)) return 0;
    if (tail > 0 && n != f - s + 1) {
      move_vertices(roi, f + 1, s + n, tail);
    }
  }
  double minv[3] = {0, 0, 0}, maxv[3] = {0, 0, 0};
  JIX_HEAPVAR *buf = buffer_of(roi);
  if (t > 0 && !buf) {
    err.record(JIX_M_OBJREF_BAD, "JIXanROI data");
    return 0;
  }
  auto pos = [&](JIX_MEMINT j) { return j < split ? first + j : second + (j - split); };
  if (buf && n > 0) {
    if (roi->precision)
      write_vertices(reinterpret_cast<double *>(buf->var.value.arr->data), conv.vars, n, pos, minv, maxv);
    else
      write_vertices(reinterpret_cast<float *>(buf->var.value.arr->data), conv.vars, n, pos, minv, maxv);
  }
  roi->flags |= JIX_ANROI_F_VERTS_CHANGED;
  roi->nusedverts = JIX_LONG(t);
  if (s == u) {
    double *lo[3] = {&roi->xrange[0], &roi->yrange[0], &roi->zrange[0]};
    double *hi[3] = {&roi->xrange[1], &roi->yrange[1], &roi->zrange[1]};
    for (int c = 0; c < 3; ++c) {
      if (t == n) {
        *lo[c] = minv[c];
        *hi[c] = maxv[c];
      } else {
        *lo[c] = std::min(*lo[c], minv[c]);
        *hi[c] = std::max(*hi[c], maxv[c]);
      }
    }
  } else {
    roi->flags |= JIX_ANROI_F_RANGES_STALE;
  }
  if (buf) {
    double p[3];
    auto at = [&](JIX_MEMINT i) {
      if (roi->precision)
        vertex_at(reinterpret_cast<const double *>(buf->var.value.arr->data), i, p);
      else
        vertex_at(reinterpret_cast<const float *>(buf->var.value.arr->data), i, p);
      widen(minv, maxv, p);
    };
    if ((neighbours & JIX_ANROI_NEIGHBOUR_BEFORE) && s > 0 && s - 1 < t) at(s - 1);
    if ((neighbours & JIX_ANROI_NEIGHBOUR_AFTER) && f + 1 < t && f + 1 >= 0) at(f + 1);
  }
  roi->flags |= JIX_ANROI_F_PLANE_STALE;
  if (minv_out)
    for (int c = 0; c < 3; ++c) minv_out[c] = minv[c];
  if (maxv_out)
    for (int c = 0; c < 3; ++c) maxv_out[c] = maxv[c];
  return 1;
}

int JIX_anROIRemoveVerticesFloat(float *v, JIX_MEMINT used, JIX_MEMINT start, JIX_MEMINT count, double minv[3],
                                 double maxv[3], int neighbours) {
  return remove_kernel(v, used, start, count, minv, maxv, neighbours);
}
int JIX_anROIRemoveVerticesDouble(double *v, JIX_MEMINT used, JIX_MEMINT start, JIX_MEMINT count, double minv[3],
                                  double maxv[3], int neighbours) {
  return remove_kernel(v, used, start, count, minv, maxv, neighbours);
}

void JIX_anROISetProperties(JIX_HEAPVAR *obj, JIX_ANROI_SETKW *kw, int is_init, int *error_flag, int action,
                            JIX_ERRSTATE *errstate) {
  Collect err(error_flag, errstate);
  JIX_ANROI_INSTANCE *roi = JIX_anROIInstance(obj);
  if (kw->block_size_given) {
    // The growth rule divides by the block size: zero or less is refused
    // and the old value kept.
    if (kw->block_size <= 0)
      err.record(JIX_M_KEYWORD_BADVAL, "BLOCK_SIZE");
    else
      roi->blocksize = kw->block_size;
  }
  if (kw->double_given) {
    const JIX_LONG old = roi->precision;
    roi->precision = kw->dbl ? 1 : 0;
    if (roi->data && !kw->data_given && roi->precision != old) {
      JIX_HEAPVAR *buf = buffer_of(roi);
      if (!buf) {
        err.record(JIX_M_OBJREF_BAD, "JIXanROI data");
      } else if (roi->nusedverts == 0) {
        JIX_anROIReserve(obj, 0, err.flag, err.es);
      } else {
        JIX_ERRSTATE scratch{};
        JIX_VPTR c = JIX_VarTypeConvertErrstate(&buf->var, vertex_type(roi), MSG_SUPPRESS, &scratch);
        if (!c) {
          err.adopt(scratch);
        } else {
          TmpRelease hold{c != &buf->var ? c : nullptr};
          JIX_anROIReplaceVertices(obj, 0, roi->nusedverts - 1, 1, &c, roi->nusedverts, nullptr, nullptr, 0,
                                   err.flag, err.es);
        }
      }
    }
  }
  if (kw->data_given && kw->data) {
    JIX_VPTR d = kw->data;
    if (!kw->double_given && d->type == JIX_TYP_DOUBLE) roi->precision = 1;
    if (!(d->flags & JIX_VAR_NOSCALAR_MASK)) {
      roi->nusedverts = 0;
      roi->xrange[0] = roi->xrange[1] = roi->yrange[0] = roi->yrange[1] = roi->zrange[0] = roi->zrange[1] = 0;
      roi->flags &= ~JIX_ANROI_F_RANGES_STALE;
    } else {
      const JIX_MEMINT n = JIX_anROICountVertexArgs(1, &d, err.flag, err.es);
      if (n > 0)
        JIX_anROIReplaceVertices(obj, 0, roi->nusedverts - 1, 1, &d, n, nullptr, nullptr, 0, err.flag, err.es);
    }
  }
  if (kw->interior_given) {
    if (kw->interior)
      roi->flags |= JIX_ANROI_F_INTERIOR;
    else
      roi->flags &= ~JIX_ANROI_F_INTERIOR;
  }
  if (is_init && kw->type_given) {
    if (kw->type < 0 || kw->type > 2)
      err.record(JIX_M_KEYWORD_BADVAL, "TYPE");
    else
      roi->type = kw->type;
  }
  if (action != MSG_SUPPRESS && *err.flag) {
    *err.flag = 0;
    JIX_MessageThrowErrstate(action, err.es);
  }
}

int JIX_anROIInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, JIX_ANROI_SETKW *kw, int action,
                  JIX_ERRSTATE *errstate) {
  Collect err(nullptr, errstate);
  JIX_ANROI_INSTANCE *roi = JIX_anROIInstance(obj);
  roi->version = JIX_ANROI_VERSION;
  roi->flags = 0;
  roi->nallocverts = 0;
  roi->nusedverts = 0;
  roi->blocksize = JIX_ANROI_DEFAULT_BLOCKSIZE;
  roi->data = 0;
  roi->type = JIX_ANROI_TYPE_POLYGON;
  roi->precision = 0;
  roi->plane[0] = roi->plane[1] = roi->plane[3] = 0;
  roi->plane[2] = 1;
  bool failed = false;
  const int k = argc - 1;
  if (k > 0) {
    for (int i = 1; i < argc; ++i)
      if (argv[i]->type == JIX_TYP_DOUBLE) roi->precision = 1;
    if (kw && kw->double_given) roi->precision = kw->dbl ? 1 : 0;
    const JIX_MEMINT n = JIX_anROICountVertexArgs(k, argv + 1, err.flag, err.es);
    failed = n == 0 || !JIX_anROIReplaceVertices(obj, 0, -1, k, argv + 1, n, nullptr, nullptr, 0, err.flag, err.es);
  }
  if (!failed && kw) {
    JIX_anROISetProperties(obj, kw, 1, err.flag, MSG_SUPPRESS, err.es);
    failed = *err.flag != 0;
  }
  if (!failed) return 1;
  roi = JIX_anROIInstance(obj);
  if (roi->data && JIX_HeapVarHashFind(roi->data)) JIX_HeapVarDelete(roi->data, nullptr, 0);
  roi->data = 0;
  roi->nallocverts = 0;
  roi->nusedverts = 0;
  if (action != MSG_SUPPRESS && *err.flag) JIX_MessageThrowErrstate(action, err.es);
  return 0;
}

void JIX_anROIGetProperties(JIX_HEAPVAR *obj, JIX_ANROI_GETKW *kw, JIX_VPTR all, const int *all_tags, int,
                            JIX_ERRSTATE *) {
  JIX_ANROI_INSTANCE *roi = JIX_anROIInstance(obj);
  if (roi->flags & JIX_ANROI_F_RANGES_STALE) JIX_anROIComputeRanges(obj);
  const JIX_LONG interior = (roi->flags & JIX_ANROI_F_INTERIOR) ? 1 : 0;
  if (kw->block_size) store_long(kw->block_size, roi->blocksize);
  if (kw->dbl) store_long(kw->dbl, roi->precision ? 1 : 0);
  if (kw->interior) store_long(kw->interior, interior);
  if (kw->n_verts) store_long(kw->n_verts, roi->nusedverts);
  if (kw->roi_xrange) store_range(kw->roi_xrange, roi->xrange[0], roi->xrange[1]);
  if (kw->roi_yrange) store_range(kw->roi_yrange, roi->yrange[0], roi->yrange[1]);
  if (kw->roi_zrange) store_range(kw->roi_zrange, roi->zrange[0], roi->zrange[1]);
  if (kw->type) store_long(kw->type, roi->type);
  if (kw->data) {
    JIX_HEAPVAR *buf = roi->nusedverts > 0 ? buffer_of(roi) : nullptr;
    if (buf && (buf->var.flags & JIX_VAR_ARRAY)) {
      JIX_MEMINT dim[2] = {3, roi->nusedverts};
      JIX_VPTR tmp = nullptr;
      char *d = JIX_MakeTempArray(buf->var.type, 2, dim, 0, &tmp);
      std::memcpy(d, buf->var.value.arr->data, size_t(3 * roi->nusedverts * buf->var.value.arr->elt_len));
      JIX_VarCopy(tmp, kw->data);
    } else {
      JIX_Delvar(kw->data);
    }
  }
  if (all && all_tags) {
    UCHAR *base = all->value.s.arr->data;
    JIX_STRUCT_DEF *sdef = all->value.s.sdef;
    auto field = [&](int i) { return base + JIX_StructTagInfoByIndex(sdef, all_tags[i], MSG_LONGJMP, nullptr); };
    auto put_long = [&](int i, JIX_LONG v) { std::memcpy(field(i), &v, sizeof v); };
    auto put_range = [&](int i, const double r[2]) { std::memcpy(field(i), r, 2 * sizeof(double)); };
    put_long(0, roi->blocksize);
    put_long(1, roi->precision ? 1 : 0);
    put_long(2, interior);
    put_long(3, roi->nusedverts);
    put_range(4, roi->xrange);
    put_range(5, roi->yrange);
    put_range(6, roi->zrange);
    put_long(7, roi->type);
  }
}

void JIX_anROISetRangeTagDims(JIX_HEAPVAR *, JIX_MEMINT *xdims, JIX_MEMINT *ydims, JIX_MEMINT *zdims) {
  for (JIX_MEMINT *d : {xdims, ydims, zdims}) {
    if (!d) continue;
    d[0] = 1;
    d[1] = 2;
  }
}

}  // extern "C"

// ---- Methods -------------------------------------------------------------------------

namespace jix {

JIX_VPTR anroi_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = jix::KwArgs<SetRecord>(argc, argv, argk, kSetTable, kMaskInit);
  JIX_HEAPVAR *self = self_roi(plain[0], MSG_LONGJMP, nullptr);
  JIX_anROIInit(self, n, plain.data(), &kw.roi, MSG_LONGJMP, nullptr);
  return JIX_GettmpLong(1);
}

void anroi_cleanup(int, JIX_VPTR argv[], char *) { JIX_anROIFreeData(self_roi(argv[0], MSG_LONGJMP, nullptr)); }

void anroi_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = jix::KwArgs<SetRecord>(argc, argv, argk, kSetTable, kMaskSet);
  JIX_HEAPVAR *self = self_roi(plain[0], MSG_LONGJMP, nullptr);
  JIX_anROISetProperties(self, &kw.roi, 0, nullptr, MSG_LONGJMP, nullptr);
}

void anroi_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = jix::KwArgs<GetRecord>(argc, argv, argk, kGetTable, kMaskGet);
  JIX_HEAPVAR *self = self_roi(plain[0], MSG_LONGJMP, nullptr);
  TmpRelease all;
  static const int kTags[JIX_ANROI_NALLTAGS] = {0, 1, 2, 3, 4, 5, 6, 7};
  if (kw.all) {
    JIX_MEMINT xd[2], yd[2], zd[2];
    JIX_anROISetRangeTagDims(self, xd, yd, zd);
    auto type_of = [](int t) { return reinterpret_cast<void *>(static_cast<uintptr_t>(t)); };
    JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("BLOCK_SIZE"), nullptr, type_of(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("DOUBLE"), nullptr, type_of(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("INTERIOR"), nullptr, type_of(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("N_VERTS"), nullptr, type_of(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("ROI_XRANGE"), xd, type_of(JIX_TYP_DOUBLE), 0},
                                 {const_cast<char *>("ROI_YRANGE"), yd, type_of(JIX_TYP_DOUBLE), 0},
                                 {const_cast<char *>("ROI_ZRANGE"), zd, type_of(JIX_TYP_DOUBLE), 0},
                                 {const_cast<char *>("TYPE"), nullptr, type_of(JIX_TYP_LONG), 0},
                                 {nullptr, nullptr, nullptr, 0}};
    // The value holds the anonymous definition's only reference.
    JIX_MEMINT one = 1;
    JIX_STRUCT_DEF *sdef = nullptr;
    jix::make_anonymous_temp(tags, 1, &one, &all.v, &sdef);
  }
  JIX_anROIGetProperties(self, &kw.roi, all.v, all.v ? kTags : nullptr, MSG_LONGJMP, nullptr);
  if (all.v) {
    JIX_VarCopy(all.v, kw.all);
    all.v = nullptr;
  }
}

// What APPENDDATA and REPLACEDATA both read: the keywords, the region and
// the number of vertices the arguments after the first give (0 when there
// is no region or the count failed, with the failure in es).
struct VertexEdit {
  jix::KwArgs<EditRecord> call;
  EditRecord &kw = call.kw;
  std::vector<JIX_VPTR> &plain = call.plain;
  JIX_ANROI_INSTANCE *roi = nullptr;
  JIX_HEAPVAR *self = nullptr;
  int flag = 0;
  JIX_ERRSTATE es{};
  int k = 0;
  JIX_MEMINT n = 0;

  VertexEdit(int argc, JIX_VPTR argv[], char *argk, const JIX_KW_ITEM *table) : call(argc, argv, argk, table, 1) {
    const int n_args = call.count;
    self = self_roi(plain[0], MSG_RET, &roi);
    if (!self) return;
    k = n_args - 1;
    n = JIX_anROICountVertexArgs(k, plain.data() + 1, &flag, &es);
  }
  // Moves the vertices into [s, f] (f -1: append at s) and stores the
  // ranges; then raises what failed.
  void replace(JIX_MEMINT s, JIX_MEMINT f, int neighbours) {
    double minv[3], maxv[3];
    if (JIX_anROIReplaceVertices(self, s, f, k, plain.data() + 1, n, minv, maxv, neighbours, &flag, &es))
      store_ranges(kw.xrange, kw.yrange, kw.zrange, minv, maxv);
    finish();
  }
  void finish() {
    if (flag) JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  }
};

void anroi_appenddata(int argc, JIX_VPTR argv[], char *argk) {
  VertexEdit e(argc, argv, argk, kAppendTable);
  if (!e.self) return;
  if (e.n <= 0) return e.finish();
  e.replace(e.roi->nusedverts, -1, JIX_ANROI_NEIGHBOUR_BEFORE);
}

void anroi_replacedata(int argc, JIX_VPTR argv[], char *argk) {
  VertexEdit e(argc, argv, argk, kReplaceTable);
  if (!e.self) return;
  if (e.n <= 0) return e.finish();
  const EditRecord &kw = e.kw;
  const JIX_MEMINT n = e.n;
  const JIX_MEMINT u = e.roi->nusedverts;
  JIX_MEMINT s = 0, f = -1;
  if (u > 0) {
    bool start_given = kw.start_given && kw.start >= 0;
    bool finish_given = kw.finish_given && kw.finish >= 0;
    if (start_given && kw.start >= u) {
      JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "START");
      return;
    }
    if (finish_given && kw.finish >= u) {
      JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "FINISH");
      return;
    }
    const JIX_MEMINT m = std::min(u, n);
    if (start_given && finish_given) {
      s = kw.start;
      f = kw.finish;
    } else if (start_given) {
      s = kw.start;
      f = (kw.start + m - 1) % u;
    } else if (finish_given) {
      s = kw.finish - m + 1;
      if (s < 0) s += u;
      f = kw.finish;
    } else {
      s = std::max<JIX_MEMINT>(u - n, 0);
      f = u - 1;
    }
  }
  e.replace(s, f, JIX_ANROI_NEIGHBOUR_BEFORE | JIX_ANROI_NEIGHBOUR_AFTER);
}

void anroi_removedata(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = jix::KwArgs<EditRecord>(argc, argv, argk, kRemoveTable, 1);
  JIX_ANROI_INSTANCE *roi = nullptr;
  if (!self_roi(plain[0], MSG_RET, &roi)) return;
  const JIX_MEMINT u = roi->nusedverts;
  if (u == 0) return;
  const JIX_MEMINT count = kw.count_given ? kw.count : 1;
  const JIX_MEMINT start = kw.start_given ? kw.start : u - count;
  if (start < 0) {
    if (kw.start_given)
      JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "START");
    else
      JIX_Message(JIX_M_ARRAY_TOOMANYELTS, MSG_RET);
    return;
  }
  if (start >= u) {
    JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "START");
    return;
  }
  if (count < 0 || count > u) {
    JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "COUNT");
    return;
  }
  void *v = JIX_anROIVertices(roi, MSG_RET);
  if (!v) return;
  double minv[3], maxv[3];
  const int nb = JIX_ANROI_NEIGHBOUR_BEFORE | JIX_ANROI_NEIGHBOUR_AFTER;
  if (roi->precision)
    JIX_anROIRemoveVerticesDouble(static_cast<double *>(v), u, start, count, minv, maxv, nb);
  else
    JIX_anROIRemoveVerticesFloat(static_cast<float *>(v), u, start, count, minv, maxv, nb);
  roi->flags |= JIX_ANROI_F_VERTS_CHANGED | JIX_ANROI_F_RANGES_STALE;
  roi->nusedverts = JIX_LONG(u - count);
  store_ranges(kw.xrange, kw.yrange, kw.zrange, minv, maxv);
}

void anroi_rotate(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n_args] = jix::KwArgs<CenterRecord>(argc, argv, argk, kCenterTable, 1);
  JIX_ANROI_INSTANCE *roi = nullptr;
  if (!self_roi(plain[0], MSG_RET, &roi)) return;
  void *v = JIX_anROIVertices(roi, MSG_RET);
  if (!v || roi->nusedverts == 0) return;
  JIX_VPTR axis_arg = n_args > 1 ? plain[1] : nullptr;
  if (!axis_arg || !(axis_arg->flags & JIX_VAR_ARRAY) || (axis_arg->flags & (JIX_VAR_FILE | JIX_VAR_STRUCT)) ||
      axis_arg->value.arr->n_dim != 1 || axis_arg->value.arr->n_elts != 3)
    JIX_Message(JIX_M_GR2_BADROTAXIS, MSG_LONGJMP);
  Converted hold;
  const double *a = as_doubles(axis_arg, hold);
  const double axis[3] = {a[0], a[1], a[2]};
  const double angle = JIX_DoubleScalar(plain[2]);
  if (kw.n_center == 2) kw.center[2] = 0;
  double m[16];
  if (!JIX_anRotationMatrix(axis, angle, m)) return;
  const double *c = kw.n_center ? kw.center : nullptr;
  if (roi->precision)
    JIX_anROIRotateDouble(static_cast<double *>(v), roi->nusedverts, m, c);
  else
    JIX_anROIRotateFloat(static_cast<float *>(v), roi->nusedverts, m, c);
  mark_transformed(roi);
}

void anroi_translate(int argc, JIX_VPTR argv[], char *argk) {
  std::vector<JIX_VPTR> plain = positional(argc, argv, argk);
  JIX_ANROI_INSTANCE *roi = nullptr;
  if (!self_roi(plain[0], MSG_RET, &roi)) return;
  void *v = JIX_anROIVertices(roi, MSG_RET);
  if (!v || roi->nusedverts == 0) return;
  double t[3] = {0, 0, 0};
  JIX_anVectorFromArgs(int(plain.size()) - 1, plain.data() + 1, t, 0.0);
  if (roi->precision)
    JIX_anROITranslateDouble(static_cast<double *>(v), roi->nusedverts, t);
  else
    JIX_anROITranslateFloat(static_cast<float *>(v), roi->nusedverts, t);
  mark_transformed(roi);
}

void anroi_scale(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n_args] = jix::KwArgs<CenterRecord>(argc, argv, argk, kCenterTable, 1);
  JIX_ANROI_INSTANCE *roi = nullptr;
  if (!self_roi(plain[0], MSG_RET, &roi)) return;
  void *v = JIX_anROIVertices(roi, MSG_RET);
  if (!v || roi->nusedverts == 0) return;
  double s[3] = {1, 1, 1};
  JIX_anVectorFromArgs(n_args - 1, plain.data() + 1, s, 1.0);
  if (kw.n_center == 2) kw.center[2] = 0;
  const double *c = kw.n_center ? kw.center : nullptr;
  if (roi->precision)
    JIX_anROIScaleDouble(static_cast<double *>(v), roi->nusedverts, s, c);
  else
    JIX_anROIScaleFloat(static_cast<float *>(v), roi->nusedverts, s, c);
  mark_transformed(roi);
}

JIX_VPTR anroi_containspoints(int argc, JIX_VPTR argv[], char *argk) {
  std::vector<JIX_VPTR> plain = positional(argc, argv, argk);
  JIX_ANROI_INSTANCE *roi = nullptr;
  if (!self_roi(plain[0], MSG_RET, &roi)) return JIX_GettmpLong(0);
  const int k = int(plain.size()) - 1;
  Converted hold;
  const double *px = nullptr, *py = nullptr, *pz = nullptr;
  JIX_MEMINT n = 0, stride = 0, step = 0;
  double single[3] = {0, 0, 0};
  if (k == 1) {
    JIX_VPTR a = plain[1];
    if (!(a->flags & JIX_VAR_ARRAY) || (a->flags & (JIX_VAR_FILE | JIX_VAR_STRUCT)))
      JIX_MessageVE_NOTARRAY(a, MSG_LONGJMP);
    const JIX_ARRAY *arr = a->value.arr;
    if (arr->n_dim == 1) {
      if (arr->n_elts > 3) JIX_Message(JIX_M_ARRAY_TOOMANYELTS, MSG_LONGJMP);
      // One element is no point: there is no second coordinate to read.
      if (arr->n_elts < 2) JIX_Message(JIX_M_GR2_PAT_BADARR, MSG_LONGJMP, JIX_VarName(a), "2 or 3");
      const double *d = as_doubles(a, hold);
      single[0] = d[0];
      single[1] = d[1];
      if (arr->n_elts == 3) single[2] = d[2];
      px = single, py = single + 1, pz = single + 2;
      n = 1;
    } else if (arr->n_dim == 2) {
      const JIX_MEMINT d0 = arr->dim[0];
      if (d0 != 2 && d0 != 3) JIX_Message(JIX_M_ARRAY_BADDIMS, MSG_LONGJMP, "(2,N) or (3,N)", JIX_VarName(a));
      const double *d = as_doubles(a, hold);
      n = arr->dim[1];
      px = d, py = d + 1, pz = d0 == 3 ? d + 2 : nullptr;
      step = d0;
    } else {
      JIX_Message(JIX_M_ARRAY_ONLY1OR2DIM, MSG_LONGJMP, JIX_VarName(a));
    }
  } else {
    JIX_VPTR x = plain[1];
    const bool x_array = (x->flags & JIX_VAR_ARRAY) != 0;
    n = x_array ? x->value.arr->n_elts : 1;
    stride = x_array ? 1 : 0;
    for (int i = 2; i <= k; ++i) {
      JIX_VPTR o = plain[size_t(i)];
      const bool ok = (o->flags & JIX_VAR_ARRAY) ? o->value.arr->n_elts == n : n == 1;
      if (!ok) JIX_Message(JIX_M_COUNT_MISMATCH, MSG_LONGJMP, JIX_VarName(x), JIX_VarName(o));
    }
    px = as_doubles(x, hold);
    py = as_doubles(plain[2], hold);
    if (k == 3) pz = as_doubles(plain[3], hold);
    step = stride;
  }
  JIX_VPTR result = nullptr;
  JIX_UINT *codes;
  if (n == 1) {
    result = JIX_GettmpUInt(0);
    codes = &result->value.ui;
  } else {
    codes = reinterpret_cast<JIX_UINT *>(JIX_MakeTempVector(JIX_TYP_UINT, n, 0, &result));
  }
  void *v = JIX_anROIVertices(roi, MSG_RET);
  if (!v || roi->nusedverts <= 0) return result;
  if (roi->flags & JIX_ANROI_F_PLANE_STALE) {
    if (roi->precision)
      JIX_anROIFitPlaneDouble(static_cast<const double *>(v), roi->nusedverts, roi->plane);
    else
      JIX_anROIFitPlaneFloat(static_cast<const float *>(v), roi->nusedverts, roi->plane);
    roi->flags &= ~JIX_ANROI_F_PLANE_STALE;
  }
  for (JIX_MEMINT i = 0; i < n; ++i) {
    const double x = px[i * step], y = py[i * step], z = pz ? pz[i * step] : 0.0;
    codes[i] = JIX_UINT(
        roi->precision
            ? JIX_anROIContainsPointDouble(x, y, z, static_cast<const double *>(v), roi->nusedverts, roi->plane)
            : JIX_anROIContainsPointFloat(x, y, z, static_cast<const float *>(v), roi->nusedverts, roi->plane));
  }
  return result;
}

}  // namespace jix
