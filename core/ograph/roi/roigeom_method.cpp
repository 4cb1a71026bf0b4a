// COMPUTEGEOMETRY of the analytic region: area, centroid and perimeter
// after a per-axis scale and offset of the vertices.
#include <vector>

#include "ograph/roi/anroi.hpp"
#include "ograph/roi/roigeom.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

struct GeomRecord {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR area, centroid, perimeter;
  double offset[3];
  JIX_MEMINT n_offset;
  double scale[3];
  JIX_MEMINT n_scale;
};

const JIX_KW_ARR_DESC kOffsetDesc = {JIX_KW_OFFSET(GeomRecord, offset), 2, 3, JIX_KW_OFFSET(GeomRecord, n_offset)};
const JIX_KW_ARR_DESC kScaleDesc = {JIX_KW_OFFSET(GeomRecord, scale), 2, 3, JIX_KW_OFFSET(GeomRecord, n_scale)};

const JIX_KW_ITEM kGeomTable[] = {
    {"AREA", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GeomRecord, area)},
    {"CENTROID", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GeomRecord, centroid)},
    {"PERIMETER", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GeomRecord, perimeter)},
    {"SPATIAL_OFFSET", JIX_TYP_DOUBLE, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kOffsetDesc)},
    {"SPATIAL_SCALE", JIX_TYP_DOUBLE, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kScaleDesc)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

}  // namespace

JIX_VPTR anroi_computegeometry(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = jix::KwArgs<GeomRecord>(argc, argv, argk, kGeomTable, 1);
  JIX_VPTR result = JIX_GettmpUInt(0);
  JIX_ANROI_INSTANCE *roi = nullptr;
  if (!JIX_anROIValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, plain[0]), MSG_RET, &roi)) return result;
  const JIX_MEMINT n = roi->nusedverts;
  if (n <= 0) return result;
  void *v = JIX_anROIVertices(roi, MSG_RET);
  if (!v) return result;

  double map[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  for (JIX_MEMINT i = 0; i < kw.n_offset; ++i) map[9 + i] = kw.offset[i];
  for (JIX_MEMINT i = 0; i < kw.n_scale; ++i) map[4 * i] = kw.scale[i];

  const bool dbl = roi->precision != 0;
  if (roi->type == JIX_ANROI_TYPE_POLYGON && (roi->flags & JIX_ANROI_F_PLANE_STALE)) {
    if (dbl)
      JIX_anROIFitPlaneDouble(static_cast<const double *>(v), n, roi->plane);
    else
      JIX_anROIFitPlaneFloat(static_cast<const float *>(v), n, roi->plane);
    roi->flags &= ~JIX_ANROI_F_PLANE_STALE;
  }

  double area = 0, centroid[3] = {0, 0, 0}, perimeter = 0;
  double *a = kw.area ? &area : nullptr;
  double *c = kw.centroid ? centroid : nullptr;
  double *p = kw.perimeter ? &perimeter : nullptr;
  const auto *vf = static_cast<const float *>(v);
  const auto *vd = static_cast<const double *>(v);
  switch (roi->type) {
    case JIX_ANROI_TYPE_POINTS:
      dbl ? JIX_anROIGeomPointsDouble(vd, map, n, a, c, p) : JIX_anROIGeomPointsFloat(vf, map, n, a, c, p);
      break;
    case JIX_ANROI_TYPE_PATH:
      dbl ? JIX_anROIGeomPathDouble(vd, map, n, a, c, p) : JIX_anROIGeomPathFloat(vf, map, n, a, c, p);
      break;
    default:
      dbl ? JIX_anROIGeomPolygonDouble(vd, map, n, roi->plane, a, c, p)
          : JIX_anROIGeomPolygonFloat(vf, map, n, roi->plane, a, c, p);
      break;
  }

  if (kw.area) JIX_StoreScalar(kw.area, JIX_TYP_DOUBLE, &area);
  if (kw.perimeter) JIX_StoreScalar(kw.perimeter, JIX_TYP_DOUBLE, &perimeter);
  if (kw.centroid) {
    JIX_VPTR tmp = nullptr;
    auto *d = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 3, 0, &tmp));
    for (int i = 0; i < 3; ++i) d[i] = centroid[i];
    JIX_VarCopy(tmp, kw.centroid);
  }
  result->value.ui = 1;
  return result;
}

}  // namespace jix
