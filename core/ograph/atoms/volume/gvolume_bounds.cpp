// JIXgrVolume COMPUTEBOUNDS (the smallest box holding every voxel above an
// opacity threshold), PICKVOXEL (the voxel under a window position, from
// the depth a ZBUFFER draw left) and EXTRACTSLICE.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ograph/atoms/volume/gvolume.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/view.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

struct BoundsKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG opacity;
  int opacity_given;
  JIX_LONG reset;
  int reset_given;
  JIX_VPTR volumes;
  int volumes_given;
};

const JIX_KW_ITEM kBoundsTable[] = {
    {"OPACITY", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(BoundsKw, opacity_given),
     JIX_KW_OFFSET(BoundsKw, opacity)},
    {"RESET", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(BoundsKw, reset_given), JIX_KW_OFFSET(BoundsKw, reset)},
    {"VOLUMES", 0, 1, JIX_KW_VIN, JIX_KW_OFFSET(BoundsKw, volumes_given), JIX_KW_OFFSET(BoundsKw, volumes)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

struct PickKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR face;
  JIX_VPTR path;
  int path_given;
};

const JIX_KW_ITEM kPickTable[] = {
    {"FACE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PickKw, face)},
    {"PATH", 0, 1, JIX_KW_VIN, JIX_KW_OFFSET(PickKw, path_given), JIX_KW_OFFSET(PickKw, path)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

JIX_VPTR result_of(const JIX_LONG r[3]) {
  JIX_VPTR tmp = nullptr;
  std::memcpy(JIX_MakeTempVector(JIX_TYP_LONG, 3, 0, &tmp), r, 3 * sizeof(JIX_LONG));
  return tmp;
}

}  // namespace

void gr_volume_computebounds(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<BoundsKw>(argc, argv, argk, kBoundsTable, 1);
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  // The restore may leave self stale, so the object is looked up again by id, here and after the
  // VOLUMES conversion; a deleted object ends the call.
  if (!JIX_igVolumeRestore(self, MSG_LONGJMP, nullptr) || !(self = volume_live(id))) return;
  // 1.
  bool selected[4] = {true, false, false, false};
  // Values overwrite the defaults from the front: [0, 1] leaves false, true, false, false.
  // Elements past the fourth are ignored, and an argument that isn't an array raises a message and
  // keeps the default.
  if (kw.volumes_given && kw.volumes) {
    JIX_VPTR vs = kw.volumes;
    if (!(vs->flags & JIX_VAR_ARRAY) || (vs->flags & JIX_VAR_STRUCT)) {
      JIX_Message(JIX_M_NOTARRAY, MSG_RET, "VOLUMES");
    } else {
      JIX_VPTR l = vs->type == JIX_TYP_LONG ? vs : JIX_VarTypeConvert(vs, JIX_TYP_LONG);
      const JIX_MEMINT count = std::min<JIX_MEMINT>(l->value.arr->dim[0], 4);
      const auto *vals = reinterpret_cast<const JIX_LONG *>(l->value.arr->data);
      for (JIX_MEMINT i = 0; i < count; ++i) selected[i] = vals[i] != 0;
      if (l != vs) JIX_Deltmp(l);
    }
  }
  if (!(self = volume_live(id))) return;
  GrVolumeView *v = gr_volume_part(self);
  // 2.
  if (kw.reset) {
    // Bounds are inclusive, lower corner in 0 to 2 and upper in 3 to 5, so a limit of 64 gives 0
    // and 63.
    for (int k = 0; k < 3; ++k) {
      v->bounds[k] = 0;
      v->bounds[3 + k] = v->limits[k] - 1;
    }
    return;
  }
  // 3.
  const UCHAR *channels[4];
  for (int i = 0; i < 4; ++i) {
    channels[i] = volume_channel(*v, i);
    if (selected[i] && !channels[i]) {
      JIX_Message(JIX_M_GR2_VOL_NODATA, MSG_RET, "A selected volume");
      return;
    }
  }
  // 4.
  const int threshold = kw.opacity_given ? kw.opacity : 0;
  // Testing the 256 byte values once leaves one lookup per voxel for the scan. The test is strict:
  // threshold 0 marks any nonzero opacity, and 255 marks nothing.
  UCHAR masks[4][256];
  const bool two = volume_select(*v) == 1;
  for (int i = 0; i < 4; ++i) {
    const UCHAR *table = v->opacitytable + ((two && i == 1) ? 256 : 0);
    for (int k = 0; k < 256; ++k) masks[i][k] = table[k] > threshold ? 1 : 0;
  }
  // 5-7.
  JIX_LONG *b = v->bounds;
  const JIX_LONG *lim = v->limits;
  for (int k = 0; k < 3; ++k) {
    // The bound is written before the plane is tested, so it ends on the first plane that isn't
    // empty. With marked voxels in planes 10 to 20 of 64, the loop breaks with 10.
    for (JIX_LONG c = 0; c < lim[k] - 1; ++c) {
      b[k] = c;
      JIX_LONG corner[3] = {0, 0, 0};
      corner[k] = c;
      if (!JIX_igVolumePlaneEmpty(corner, k, channels, masks, lim)) break;
    }
  }
  for (int k = 0; k < 3; ++k) {
    // Walks in from the far side and goes no further than the lower bound found above, so that
    // loop must come first. In the same example it starts at 63 and breaks at 20.
    for (JIX_LONG c = lim[k] - 1; c > b[k]; --c) {
      b[3 + k] = c;
      JIX_LONG corner[3] = {0, 0, 0};
      corner[k] = c;
      if (!JIX_igVolumePlaneEmpty(corner, k, channels, masks, lim)) break;
    }
  }
}

JIX_VPTR gr_volume_pickvoxel(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<PickKw>(argc, argv, argk, kPickTable, 1);
  JIX_LONG result[3] = {-1, -1, -1};
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  // 2.
  std::vector<JIX_HVID> path;
  if (kw.path_given && kw.path && kw.path->type != JIX_TYP_UNDEF) {
    JIX_VPTR p = kw.path;
    if (!(p->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(p, MSG_LONGJMP);
    if (p->type != JIX_TYP_OBJREF || (p->flags & JIX_VAR_STRUCT)) JIX_MessageVE_REQOBJREF(p, MSG_LONGJMP);
    const auto *ids = reinterpret_cast<const JIX_HVID *>(p->value.arr->data);
    // The ids are copied, so the later steps don't depend on the caller's array.
    path.assign(ids, ids + p->value.arr->n_elts);
  }
  // 3.
  JIX_HEAPVAR *dest = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, plain[1]), MSG_LONGJMP);
  if (!gr_has_class(dest, kPredef_JIXGRSRCDEST)) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "JIXgrSrcDest");
  JIX_HEAPVAR *view = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, plain[2]), MSG_LONGJMP);
  if (!gr_is_view(view)) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "2", "JIXgrView");
  const JIX_HVID dest_id = dest->hvid, view_id = view->hvid;
  if (!(self = volume_live(id))) return result_of(result);
  // 4.
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  if (!sd || !srcdest_table(dest, sd) || !srcdest_context(dest, sd)) {
    JIX_Message(JIX_M_GR2_NORENDERER, MSG_RET);
    return result_of(result);
  }
  // 5.
  const GrVolumeView v = *gr_volume_part(self);
  if (!(v.volumeflags & kVolZBuffer)) {
    JIX_Message(JIX_M_GR2_VOL_NOZBUFF, MSG_RET, "PICKVOXEL");
    return result_of(result);
  }
  // 6.
  JIX_VPTR point = plain[3];
  if (!(point->flags & JIX_VAR_ARRAY) || (point->flags & JIX_VAR_STRUCT)) {
    JIX_Message(JIX_M_NOTARRAY, MSG_RET, "3");
    return result_of(result);
  }
  if (point->value.arr->n_dim != 1 || point->value.arr->n_elts != 2) {
    JIX_Message(JIX_M_GR2_PAT_BADARR, MSG_RET, "Point argument", "2");
    return result_of(result);
  }
  float pt[2];
  {
    JIX_VPTR f = point->type == JIX_TYP_FLOAT ? point : JIX_VarTypeConvert(point, JIX_TYP_FLOAT);
    std::memcpy(pt, f->value.arr->data, sizeof pt);
    if (f != point) JIX_Deltmp(f);
  }
  // 7.
  if (!(self = volume_live(id)) || !(dest = volume_live(dest_id)) || !(view = volume_live(view_id)))
    return result_of(result);
  sd = gr_srcdest_data(dest);
  double ctm[16], proj[16], m[16], minv[16];
  JIX_igGraphicGetCTM(self, view, 0, ctm, path.empty() ? nullptr : path.data(),
                      static_cast<JIX_MEMINT>(path.size()));
  const JIX_GR_VIEW_DATA vd = *gr_view_part(view);
  JIX_igViewGetProjMat(&vd, sd, proj, 1);
  JIX_MMMatMult_d(ctm, proj, m);
  // With row vectors a volume point goes through ctm and then proj, so the inverse of that product
  // leads from the screen back to the volume. The transpose lets step 10 compute each output as a
  // row times a column.
  if (!JIX_MMInvertMat_d(m, minv)) return result_of(result);
  JIX_MMTranspose_d(minv);
  // 8.
  float vp[4];
  JIX_igViewGetViewport(&vd, sd, vp, 0);
  const float px = pt[0] - vp[0], py = pt[1] - vp[1];
  // Written as a negated test so that a NaN position is rejected along with one outside the
  // viewport.
  if (!(px >= 0 && px < vp[2] && py >= 0 && py < vp[3])) return result_of(result);
  // 9.
  if (JIX_igSrcDestAcquire(sd, 1, MSG_RET, nullptr) != 1) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
  JIX_DS_TABLE *table = srcdest_table(dest, sd);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  const float rect[4] = {px, py, 1.0f, 1.0f};
  int free_depth = 0;
  JIX_ERRSTATE es{};
  auto *depth = static_cast<float *>(table->ReadDepthBuffer(ctx, rect, &free_depth, MSG_RET, &es));
  JIX_igSrcDestAcquire(sd, 0, MSG_RET, nullptr);
  if (!depth) return result_of(result);
  // 10, 11.
  const double ndc[4] = {px / vp[2] * 2.0 - 1, py / vp[3] * 2.0 - 1, depth[0] * 2.0 - 1, 1};
  if (free_depth) JIX_MemFree(depth, "z buffer", MSG_RET);
  double o[4];
  // Window position and depth were mapped from 0..1 to -1..1 above: x 75 in a viewport 300 wide
  // gives -0.5, and depth 0.5 gives 0. This carries that point into homogeneous volume
  // coordinates.
  for (int i = 0; i < 4; ++i)
    o[i] = minv[i * 4] * ndc[0] + minv[i * 4 + 1] * ndc[1] + minv[i * 4 + 2] * ndc[2] + minv[i * 4 + 3] * ndc[3];
  if (o[3] == 0) return result_of(result);
  // 12.
  if (kw.face) {
    JIX_Message(JIX_M_GR2_UNIMPLEMENTED, MSG_RET, "Face picking.");
    return result_of(result);
  }
  // 13.
  const double x = o[0] / o[3], y = o[1] / o[3], z = o[2] / o[3];
  // The range is checked on the doubles before the cast, because truncation would turn -0.4 into
  // voxel 0. Inside the range the cast drops the fraction, so 12.7 picks voxel 12.
  if (x >= 0 && y >= 0 && z >= 0 && x < v.limits[0] && y < v.limits[1] && z < v.limits[2]) {
    result[0] = static_cast<JIX_LONG>(x);
    result[1] = static_cast<JIX_LONG>(y);
    result[2] = static_cast<JIX_LONG>(z);
  }
  return result_of(result);
}

void gr_volume_extractslice(int, JIX_VPTR[], char *) {
  JIX_Message(JIX_M_GR2_UNIMPLEMENTED, MSG_RET, "Slice Extraction");
}

}  // namespace jix

// Returns 1 when no voxel of one plane is marked in its channel's mask, and 0 at the first that
// is. Of corner only the entry for axis is read. Null channels are skipped, so four nulls count as
// empty.
extern "C" int JIX_igVolumePlaneEmpty(const JIX_LONG corner[3], int axis, const UCHAR *const channels[4],
                                      const UCHAR masks[4][256], const JIX_LONG limits[3]) {
  const JIX_MEMINT dx = limits[0], dy = limits[1], dz = limits[2];
  const JIX_MEMINT row = dx, plane = dx * dy;
  // Half-open ranges covering the whole volume, narrowed to one step along axis. For axis 1 and
  // corner 5 in a 64 x 32 x 16 volume, y is 5 alone while x and z run in full.
  JIX_MEMINT lo[3] = {0, 0, 0}, hi[3] = {dx, dy, dz};
  lo[axis] = corner[axis];
  hi[axis] = corner[axis] + 1;
  for (int i = 0; i < 4; ++i) {
    const UCHAR *d = channels[i];
    if (!d) continue;
    const UCHAR *mask = masks[i];
    for (JIX_MEMINT z = lo[2]; z < hi[2]; ++z)
      for (JIX_MEMINT y = lo[1]; y < hi[1]; ++y) {
        // x varies fastest, then y, then z: in that volume the voxel (3, 2, 1) lies at 3 + 2 * 64
        // + 1 * 2048 = 2179.
        const UCHAR *p = d + y * row + z * plane;
        for (JIX_MEMINT x = lo[0]; x < hi[0]; ++x)
          if (mask[p[x]]) return 0;
      }
  }
  return 1;
}
