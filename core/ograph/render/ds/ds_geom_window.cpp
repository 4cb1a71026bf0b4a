// The window destination's geometry after its native window was resized or
// scrolled.

#include "dgraphics/coord/coord.hpp"
#include "ograph/render/ds/ds_geom.hpp"
#include "ograph/scene/classes.hpp"

namespace {

// The destination object owning ctx, or null when it no longer exists.
JIX_HEAPVAR *owner_of(const JIX_DS_CONTEXT *ctx) {
  if (!ctx || ctx->owner == 0) return nullptr;
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(static_cast<JIX_HVID>(ctx->owner));
  if (!hv || !(hv->flags & JIX_HV_OBJ) || hv->var.type != JIX_TYP_STRUCT) return nullptr;
  return hv;
}

// The address of a tag of the object's instance data, or null when its class
// has no such tag.
template <typename T> T *tag_of(JIX_HEAPVAR *hv, const char *name) {
  JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  if (!id) return nullptr;
  const JIX_STRUCT_DEF *sdef = hv->var.value.s.sdef;
  for (int i = 0; i < sdef->ntags; ++i)
    if (sdef->tags[i].id == id) return reinterpret_cast<T *>(hv->var.value.s.arr->data + sdef->tags[i].offset);
  return nullptr;
}

// The factors from device pixels into the window's UNITS.
void unit_factors(JIX_HEAPVAR *hv, double *fx, double *fy) {
  *fx = *fy = 1.0;
  const JIX_GR_SRCDEST_DATA *sd = jix::gr_srcdest_data(hv);
  const JIX_LONG *units = tag_of<JIX_LONG>(hv, "UNITS");
  const float *screen = tag_of<float>(hv, "SCREENDIMENSIONS");
  const int to = units ? static_cast<int>(*units) : JIX_UNIT_DEVICE;
  JIX_GrUnitsConversion(JIX_UNIT_DEVICE, to, sd->resolution[0], sd->resolution[1], screen ? screen[0] : 0.0f,
                        screen ? screen[1] : 0.0f, fx, fy);
}

void set_pair(JIX_HEAPVAR *hv, const char *name, double x, double y) {
  if (float *p = tag_of<float>(hv, name)) {
    p[0] = static_cast<float>(x);
    p[1] = static_cast<float>(y);
  }
}

}  // namespace

extern "C" {

void JIX_igWindowUpdateDimensions(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect) {
  JIX_HEAPVAR *hv = owner_of(ctx);
  if (!hv) return;
  for (int k = 0; k < 4; ++k) ctx->target[k] = rect[k];
  JIX_GR_SRCDEST_DATA *sd = jix::gr_srcdest_data(hv);
  sd->clientdimensions[0] = static_cast<float>(rect[2]);
  sd->clientdimensions[1] = static_cast<float>(rect[3]);
  double fx, fy;
  unit_factors(hv, &fx, &fy);
  set_pair(hv, "LOCATION", rect[0] * fx, rect[1] * fy);
  set_pair(hv, "DIMENSIONS", rect[2] * fx, rect[3] * fy);
}

int JIX_igWindowSetScrollState(JIX_DS_CONTEXT *ctx, int set_virtual, float virtual_width, float virtual_height,
                               int set_visible, float visible_x, float visible_y) {
  JIX_HEAPVAR *hv = owner_of(ctx);
  if (!hv) return 0;
  double fx, fy;
  unit_factors(hv, &fx, &fy);
  if (set_virtual) {
    const double w = virtual_width * fx, h = virtual_height * fy;
    set_pair(hv, "VIRTUAL_DIMENSIONS", w, h);
    const double *zoom = tag_of<double>(hv, "CURRENT_ZOOM");
    if (zoom && *zoom != 0.0) set_pair(hv, "ORIGINAL_VIRTUAL_DIMENSIONS", w / *zoom, h / *zoom);
  }
  if (set_visible) set_pair(hv, "VISIBLE_LOCATION", visible_x * fx, visible_y * fy);
  return 1;
}


}  // extern "C"
