// The size helpers of destinations held in a unit of measure.
#include "ograph/dest/dest_size.hpp"

#include <cstring>

#include "dgraphics/coord/coord.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/struct_access.hpp"

namespace jix {
namespace {

// The destination keeps its driver table and device context as stored values in dist and dev;
// table_of and context_of turn them back into pointers.
JIX_DS_TABLE *table_of(JIX_GR_SRCDEST_DATA *sd) { return pointer_of<JIX_DS_TABLE>(sd->dist); }
JIX_DS_CONTEXT *context_of(JIX_GR_SRCDEST_DATA *sd) { return pointer_of<JIX_DS_CONTEXT>(sd->dev); }

}  // namespace

void dest_max_rect(JIX_GR_SRCDEST_DATA *sd, JIX_LONG rect[4]) {
  rect[0] = rect[1] = rect[2] = rect[3] = 0;
  if (JIX_DS_TABLE *table = table_of(sd))
    if (JIX_DS_CONTEXT *ctx = context_of(sd)) table->GetMaxDimensions(ctx, rect);
}

void dest_unit_factors(JIX_GR_SRCDEST_DATA *sd, int from, int to, const JIX_LONG max[4], double *fx, double *fy) {
  *fx = *fy = 1.0;
  if (from == to) return;
  JIX_GrUnitsConversion(from, to, sd->resolution[0], sd->resolution[1], static_cast<float>(max[2]),
                        static_cast<float>(max[3]), fx, fy);
}

void dest_convert_dimensions(JIX_GR_SRCDEST_DATA *sd, int from, int to, float dimensions[2]) {
  JIX_LONG max[4];
  dest_max_rect(sd, max);
  double fx = 1, fy = 1;
  dest_unit_factors(sd, from, to, max, &fx, &fy);
  // Both halves are scaled in place by their own factor: with factors 0.5 and 0.25, {640, 480}
  // becomes {320, 120}.
  dimensions[0] = static_cast<float>(dimensions[0] * fx);
  dimensions[1] = static_cast<float>(dimensions[1] * fy);
}

bool dest_set_resolution(JIX_HEAPVAR **obj, const double resolution[2], bool initialising) {
  if (resolution[0] <= 0 || resolution[1] <= 0) return false;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(*obj);
  // The stored resolution is 1000 times the caller's value, so 0.25 centimetres a pixel is kept as
  // 250.
  const double rx = resolution[0] * 1000.0, ry = resolution[1] * 1000.0;
  // An unchanged resolution returns before the cache clearing, so the device objects already made
  // stay in use.
  if (rx == sd->resolution[0] && ry == sd->resolution[1]) return true;
  sd->resolution[0] = rx;
  sd->resolution[1] = ry;
  if (!initialising && sd->dist && sd->dev) {
    table_of(sd)->SetResolution(context_of(sd), rx, ry);
    // The id is taken before the clearing, because *obj may no longer point to a live variable
    // afterwards.
    const JIX_HVID id = (*obj)->hvid;
    JIX_igSrcDestCacheClear(*obj);
    *obj = JIX_HeapVarHashFind(id);
  }
  return true;
}

// Needs a destination with a driver and a device, as both pointers are used without a test.
void dest_take_size(JIX_GR_SRCDEST_DATA *sd, JIX_LONG units, float dimensions[2], const JIX_LONG max[4]) {
  JIX_LONG rect[4] = {0, 0, 0, 0};
  table_of(sd)->GetDimensions(context_of(sd), rect);
  // CLIENTDIMENSIONS stay in pixels whatever UNITS is; only dimensions is converted.
  sd->clientdimensions[0] = static_cast<float>(rect[2]);
  sd->clientdimensions[1] = static_cast<float>(rect[3]);
  double fx = 1, fy = 1;
  dest_unit_factors(sd, JIX_UNIT_DEVICE, static_cast<int>(units), max, &fx, &fy);
  dimensions[0] = static_cast<float>(rect[2] * fx);
  dimensions[1] = static_cast<float>(rect[3] * fy);
}

void dest_store_floats(JIX_VPTR out, const float *values) {
  JIX_VPTR t = nullptr;
  std::memcpy(JIX_MakeTempVector(JIX_TYP_FLOAT, 2, JIX_ARR_FILL_NONE, &t), values, 2 * sizeof(float));
  JIX_VarCopy(t, out);
}

}  // namespace jix
