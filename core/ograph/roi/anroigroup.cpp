// The region group: its life (INIT, CLEANUP), ADD with the one-TYPE rule,
// the ranges over the members, the rigid transforms applied to every member
// and the point classification against the members as a stack of parallel
// slices with holes.
#include "ograph/roi/anroigroup.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ograph/roi/anroi.hpp"
#include "ograph/roi/anroi_kernels.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Set on a member after its vertices are rewritten, so that its cached ranges and plane are
// computed again when they are next needed.
constexpr JIX_LONG kMemberChanged = JIX_ANROI_F_VERTS_CHANGED | JIX_ANROI_F_RANGES_STALE | JIX_ANROI_F_PLANE_STALE;
// Distance within which a point lies in a slice, and within which two plane
// offsets make one layer.
constexpr double kPlaneTol = 1e-8;

JIX_IDENT *ident(const char *text) {
  return JIX_IdentHash(text, static_cast<int32_t>(std::strlen(text)), JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
}

// A value converted to DOUBLE, its temporary released on every exit.
class AsDouble {
 public:
  explicit AsDouble(JIX_VPTR v) : orig_(v), conv_(JIX_VarTypeConvert(v, JIX_TYP_DOUBLE)) {
    char *data = nullptr;
    // The pointer refers to storage owned by conv_, so it is valid only while this object lives.
    // Code that keeps the pointer must keep the object too.
    JIX_VarGetData(conv_, &n_, &data, 0);
    data_ = reinterpret_cast<const double *>(data);
  }
  ~AsDouble() {
    // conv_ equals orig_ when the argument needed no conversion; that variable belongs to the
    // caller and must not be released.
    if (conv_ && conv_ != orig_) JIX_Deltmp(conv_);
  }
  AsDouble(const AsDouble &) = delete;
  AsDouble &operator=(const AsDouble &) = delete;
  const double *data() const { return data_; }
  JIX_MEMINT count() const { return n_; }

 private:
  JIX_VPTR orig_;
  JIX_VPTR conv_;
  JIX_MEMINT n_ = 0;
  const double *data_ = nullptr;
};

// The positional arguments of a call, the object first (keywords skipped).
std::vector<JIX_VPTR> positionals(int argc, JIX_VPTR argv[], const char *argk) {
  std::vector<JIX_VPTR> out;
  const char *k = argk;
  for (int i = 0; i < argc; ++i) {
    // argk holds one entry per argument in order: an empty string for a positional one, a
    // terminated name for a keyword. The bytes "\0CENTER\0\0" with three arguments therefore
    // select arguments 0 and 2. A null argk makes every argument positional.
    if (!k || *k == '\0') {
      out.push_back(argv[i]);
      if (k) ++k;
    } else {
      k += std::strlen(k) + 1;
    }
  }
  return out;
}

// The object of a transform's self argument, or null when it does not
// validate (no message).
JIX_HEAPVAR *quiet_self(JIX_VPTR v) {
  JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, v);
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv && JIX_anROIGroupInstance(hv) ? hv : nullptr;
}

// The transforms ask this before they look at their axis or vector arguments, so on an empty group
// they return without complaining about those.
bool has_members(JIX_HEAPVAR *group) { return container_part(group)->count > 0; }

// The keyword record of ROTATE and SCALE.
struct CenterKw {
  JIX_KW_RESULT_FIRST_FIELD;
  double center[3];
  // Receives the number of elements passed in CENTER; read_center takes 0 to mean that the keyword
  // is absent.
  JIX_MEMINT n_center;
};
const JIX_KW_ARR_DESC kCenterDesc = {JIX_KW_OFFSET(CenterKw, center), 2, 3, JIX_KW_OFFSET(CenterKw, n_center)};
const JIX_KW_ITEM kCenterPars[] = {
    {"CENTER", JIX_TYP_DOUBLE, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kCenterDesc)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// Reads CENTER; the positional arguments (the object first) go to plain.
// Returns the centre, or null without CENTER.
const double *read_center(int argc, JIX_VPTR argv[], char *argk, KwScope<CenterKw> &scope,
                          std::vector<JIX_VPTR> &plain) {
  // Sized for the case that no argument is a keyword, then cut to the number of positional
  // arguments found.
  plain.assign(static_cast<size_t>(argc), nullptr);
  const int n = JIX_KWProcessByOffset(argc, argv, argk, kCenterPars, plain.data(), 1, &scope.kw);
  plain.resize(static_cast<size_t>(n));
  if (scope.kw.n_center == 0) return nullptr;
  // A centre of two elements lies at z = 0.
  if (scope.kw.n_center == 2) scope.kw.center[2] = 0.0;
  // The pointer leads into the caller's scope object, so scope must stay alive until the transform
  // has finished with the centre.
  return scope.kw.center;
}

// Applies fn(vertices, n, precision) to every member whose DATA validates
// and marks it changed.
template <class Fn> void for_each_member_data(JIX_HEAPVAR *group, Fn fn) {
  for (const RoiGroupMember &m : anroigroup_members(group)) {
    // A member without usable vertex data is passed over and keeps its flags, since nothing about
    // it has changed.
    void *v = anroigroup_member_vertices(m.roi);
    if (!v) continue;
    // The count is the number of used vertices, not the size of the DATA array, so storage beyond
    // nusedverts is left alone.
    fn(v, static_cast<JIX_MEMINT>(m.roi->nusedverts), m.roi->precision);
    m.roi->flags |= kMemberChanged;
  }
}

// Running bounds of the walk. When no region is met the zeros remain, so an empty group reports 0
// to 0 on each axis.
struct RangeWalk {
  bool seen = false;
  double lo[3] = {0, 0, 0};
  double hi[3] = {0, 0, 0};
};

int range_visit(ContainerNode *node, void *user) {
  auto *w = static_cast<RangeWalk *>(user);
  JIX_HEAPVAR *hv = node->item ? JIX_HeapVarHashFind(node->item) : nullptr;
  if (!hv) return 0;
  // Items that are not regions add nothing to the bounds.
  JIX_ANROI_INSTANCE *roi = JIX_anROIInstance(hv);
  if (!roi) return 2;
  // A member whose vertices went missing keeps the ranges it has.
  if ((roi->flags & JIX_ANROI_F_RANGES_STALE) && (roi->nusedverts <= 0 || anroigroup_member_vertices(roi)))
    JIX_anROIComputeRanges(hv);
  const double *r[3] = {roi->xrange, roi->yrange, roi->zrange};
  for (int k = 0; k < 3; ++k) {
    // The first region seeds the bounds instead of being merged with the initial zeros. Members
    // covering 2..5 and 4..9 give 2..9; merging with zero would wrongly give 0..9.
    if (!w->seen) {
      w->lo[k] = r[k][0];
      w->hi[k] = r[k][1];
    } else {
      w->lo[k] = std::min(w->lo[k], r[k][0]);
      w->hi[k] = std::max(w->hi[k], r[k][1]);
    }
  }
  w->seen = true;
  return 2;
}

// The points of CONTAINSPOINTS: element i of point p is at data[k][p * step + off[k]].
struct Points {
  JIX_MEMINT n = 0;
  // True when the answer is to be a scalar code rather than a vector.
  bool scalar = false;
  const double *data[3] = {nullptr, nullptr, nullptr};  // null z: 0
  // Distance in doubles between two successive points: 2 or 3 for interleaved coordinates, 1 for
  // separate lists.
  JIX_MEMINT step = 1;
  // The component offset is already part of data[k], so only the point index is scaled here.
  double get(int k, JIX_MEMINT p) const { return data[k] ? data[k][p * step] : 0.0; }
};

// One-argument form: a vector of 2 or 3 elements (one point) or a [2, N] or
// [3, N] array.
Points read_point_array(JIX_VPTR x, std::vector<std::unique_ptr<AsDouble>> &hold) {
  if (!(x->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(x, MSG_LONGJMP);
  const JIX_ARRAY *arr = x->value.arr;
  Points pts;
  JIX_MEMINT m = 0;
  if (arr->n_dim == 1) {
    if (arr->n_elts > 3) JIX_Message(JIX_M_ARRAY_TOOMANYELTS, MSG_LONGJMP);
    // A single coordinate is not a point.
    if (arr->n_elts < 2) JIX_Message(JIX_M_GR2_PAT_BADARR, MSG_LONGJMP, JIX_VarName(x), "2 or 3");
    m = arr->n_elts;
    pts.n = 1;
    // A plain vector gives a scalar answer, whereas a two-dimensional array leaves this false even
    // when it holds a single point.
    pts.scalar = true;
  } else if (arr->n_dim == 2) {
    if (arr->dim[0] != 2 && arr->dim[0] != 3)
      JIX_Message(JIX_M_ARRAY_BADDIMS, MSG_LONGJMP, "(2,N) or (3,N)", JIX_VarName(x));
    m = arr->dim[0];
    pts.n = arr->dim[1];
  } else {
    JIX_Message(JIX_M_ARRAY_ONLY1OR2DIM, MSG_LONGJMP, JIX_VarName(x));
  }
  // The converted array is handed to hold, because the pointers stored in pts must outlive this
  // function.
  hold.push_back(std::make_unique<AsDouble>(x));
  const double *d = hold.back()->data();
  // The first dimension varies fastest, so the coordinates of one point are adjacent. In a [2, N]
  // array point 4 has x at d[8] and y at d[9], and its z reads as 0.
  pts.step = m;
  pts.data[0] = d;
  pts.data[1] = d + 1;
  pts.data[2] = m == 3 ? d + 2 : nullptr;
  return pts;
}

// X, Y [, Z] given apart: equal element counts (X fixes N).
Points read_point_lists(const std::vector<JIX_VPTR> &args, std::vector<std::unique_ptr<AsDouble>> &hold) {
  Points pts;
  for (size_t k = 0; k < args.size(); ++k) {
    hold.push_back(std::make_unique<AsDouble>(args[k]));
    if (k == 0) {
      pts.n = hold.back()->count();
    } else if (hold.back()->count() != pts.n) {
      JIX_Message(JIX_M_COUNT_MISMATCH, MSG_LONGJMP, JIX_VarName(args[0]), JIX_VarName(args[k]));
    }
    pts.data[k] = hold.back()->data();
  }
  // Scalars and one-element arrays both end up here with one point, and both give a scalar code.
  pts.scalar = pts.n == 1;
  return pts;
}

// Signed: positive on the side the normal points to. It is a true distance when the normal has
// unit length.
double plane_distance(const double *pl, const double p[3]) {
  return pl[0] * p[0] + pl[1] * p[1] + pl[2] * p[2] + pl[3];
}

// The containment code of point p against the layers (each a run of the
// sorted records sharing one plane offset).
JIX_UINT classify(double p[3], const std::vector<JIX_ANROI_INSTANCE *> &recs, const std::vector<size_t> &layer,
                  std::vector<double> &dist) {
  // layer holds one boundary more than there are layers, hence the subtraction. The caller must
  // supply at least one layer, and dist needs one entry for each.
  const size_t nl = layer.size() - 1;
  size_t best = 0;
  bool between = false;
  for (size_t k = 0; k < nl; ++k) {
    dist[k] = plane_distance(recs[layer[k]]->plane, p);
    if (k > 0) {
      // The strict comparison keeps the earlier layer on a tie, so a point midway between two
      // slices belongs to the one that sorts first.
      if (std::fabs(dist[k]) < std::fabs(dist[best])) best = k;
      // A change of sign between neighbouring layers means that the point lies between those two
      // slices.
      if ((dist[k - 1] > 0 && dist[k] < 0) || (dist[k - 1] < 0 && dist[k] > 0)) between = true;
    }
  }
  const double e = dist[best];
  if (std::fabs(e) > kPlaneTol) {
    // Points outside the stack are exterior, those between slices are judged by the nearest one.
    // With slices at z = 0 and z = 1, the height 0.3 gives distances 0.3 and -0.7, so it is moved
    // onto z = 0. The height -0.2 gives -0.2 and -1.2, with no change of sign, and is exterior. A
    // single slice has no between, so any point off it is exterior.
    if ((best == 0 || best == nl - 1) && !between) return JIX_ROI_EXTERIOR;
    const double *pl = recs[layer[best]]->plane;
    // Moving p onto the slice is required, as the containment kernel rejects points off the
    // member's plane. This overwrites the caller's array, which must therefore be a copy.
    for (int k = 0; k < 3; ++k) p[k] -= e * pl[k];
  }
  int regions = 0, holes = 0;
  for (size_t j = layer[best]; j < layer[best + 1]; ++j) {
    const JIX_ANROI_INSTANCE *roi = recs[j];
    if (roi->nusedverts <= 0) continue;
    const void *v = anroigroup_member_vertices(roi);
    if (!v) continue;
    const JIX_MEMINT n = roi->nusedverts;
    const int code =
        roi->precision
            ? JIX_anROIContainsPointDouble(p[0], p[1], p[2], static_cast<const double *>(v), n, roi->plane)
            : JIX_anROIContainsPointFloat(p[0], p[1], p[2], static_cast<const float *>(v), n, roi->plane);
    // The first member in the layer that has the point on its boundary decides at once, whether it
    // is a region or a hole and whatever has been counted so far.
    if (code == JIX_ROI_EDGE || code == JIX_ROI_VERTEX) return static_cast<JIX_UINT>(code);
    // The flag separates holes from ordinary regions, and the two are counted apart for the
    // decision after the loop.
    if (code == JIX_ROI_INTERIOR) ++((roi->flags & JIX_ANROI_F_INTERIOR) ? holes : regions);
  }
  // Holes cancel regions one for one: inside one region and one hole gives 1 against 1 and is
  // exterior, inside two regions and one hole is interior.
  return regions + holes > 0 && regions > holes ? JIX_ROI_INTERIOR : JIX_ROI_EXTERIOR;
}

}  // namespace

// Resolves the container's handles in container order, leaving out null handles, handles that no
// longer resolve and objects that are not regions. The list is a snapshot of pointers into heap
// variables, so it is built anew for each operation and not stored.
std::vector<RoiGroupMember> anroigroup_members(JIX_HEAPVAR *group) {
  std::vector<RoiGroupMember> out;
  for (JIX_HVID item : container_items(container_part(group))) {
    JIX_HEAPVAR *obj = item ? JIX_HeapVarHashFind(item) : nullptr;
    JIX_ANROI_INSTANCE *roi = obj ? JIX_anROIInstance(obj) : nullptr;
    if (roi) out.push_back({obj, roi});
  }
  return out;
}

void *anroigroup_member_vertices(const JIX_ANROI_INSTANCE *roi) {
  JIX_HEAPVAR *hv = roi->data ? JIX_HeapVarHashFind(roi->data) : nullptr;
  // Null stands for a missing handle, a deleted variable or a value that is not an array. Callers
  // have to test for it, and must take the element type from the region's precision, which is not
  // compared with the array here.
  if (!hv || !(hv->var.flags & JIX_VAR_ARRAY)) return nullptr;
  return hv->var.value.arr->data;
}

void anroigroup_refresh_plane(JIX_ANROI_INSTANCE *roi) {
  if (!(roi->flags & JIX_ANROI_F_PLANE_STALE)) return;
  void *v = anroigroup_member_vertices(roi);
  // Without vertices the old plane stays and so does the stale flag, so a later call tries again.
  if (!v) return;
  const JIX_MEMINT n = roi->nusedverts;
  if (roi->precision)
    JIX_anROIFitPlaneDouble(static_cast<const double *>(v), n, roi->plane);
  else
    JIX_anROIFitPlaneFloat(static_cast<const float *>(v), n, roi->plane);
  // Cleared only after the fit has been stored, and only this bit: the range and vertex flags
  // serve other consumers.
  roi->flags &= ~JIX_ANROI_F_PLANE_STALE;
}

JIX_VPTR anroigroup_init(int, JIX_VPTR argv[], char *) {
  JIX_VPTR result = JIX_GettmpLong(1);
  try {
    JIX_anROIGroupInit(self_of(argv[0]), MSG_LONGJMP, nullptr);
  } catch (...) {
    // The result was allocated before the initialisation, so an error passing through has to
    // release it here before it travels on.
    JIX_Deltmp(result);
    throw;
  }
  return result;
}

void anroigroup_cleanup(int, JIX_VPTR argv[], char *) {
  JIX_anROIGroupCleanup(self_of(argv[0]), MSG_LONGJMP, nullptr);
}

void anroigroup_add(int argc, JIX_VPTR argv[], char *argk) {
  const std::vector<JIX_VPTR> plain = positionals(argc, argv, argk);
  JIX_HEAPVAR *self = self_of(plain[0]);
  // Every member has the TYPE of the first; into an empty group the call's
  // first object sets it for the others.
  const std::vector<RoiGroupMember> members = anroigroup_members(self);
  bool have_type = !members.empty();
  JIX_LONG type = have_type ? members.front().roi->type : 0;
  if (plain.size() > 1) {
    JIX_VPTR items = plain[1];
    if (items->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(items, MSG_LONGJMP);
    // Looked up on the first call that gets this far and kept for later ones.
    static JIX_IDENT *roi_class = ident("JIXANROI");
    JIX_MEMINT n = 0;
    char *data = nullptr;
    JIX_VarGetData(items, &n, &data, 0);
    const JIX_HVID *ids = reinterpret_cast<const JIX_HVID *>(data);
    // The whole list is checked before anything is added, so one bad object leaves the group as it
    // was. Adding objects of types 1, 1 and 0 to an empty group fails at the third, and none of
    // them goes in.
    for (JIX_MEMINT i = 0; i < n; ++i) {
      JIX_HEAPVAR *hv = JIX_ObjValidate(ids[i], MSG_LONGJMP);
      JIX_ANROI_INSTANCE *roi = nullptr;
      // The variable must be an object structure before its definition is read, and the class
      // pointer must be set before the class test may use it.
      if ((hv->flags & JIX_HV_OBJ) && hv->var.type == JIX_TYP_STRUCT && hv->var.value.s.sdef->object &&
          JIX_ObjContainsClassByID(hv->var.value.s.sdef->object, roi_class))
        roi = JIX_anROIInstance(hv);
      if (!roi) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "JIXanROI");
      if (!have_type) {
        type = roi->type;
        have_type = true;
      } else if (roi->type != type) {
        JIX_Message(JIX_M_ROI_INCOMPATTYPES, MSG_LONGJMP);
      }
    }
  }
  // The call is passed on unchanged, so the container handles its keywords and the insertion
  // itself.
  JIX_ContainerAdd(argc, argv, argk);
}

void anroigroup_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR all;
    JIX_ANROIGROUP_GETKW out;
  };
  static const JIX_KW_ITEM pars[] = {
      {"ALL", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, all)},
      {"ROIGROUP_XRANGE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, out.roigroup_xrange)},
      {"ROIGROUP_YRANGE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, out.roigroup_yrange)},
      {"ROIGROUP_ZRANGE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, out.roigroup_zrange)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc), nullptr);
  JIX_KWProcessByOffset(argc, argv, argk, pars, plain.data(), 1, &scope.kw);
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_VPTR all = nullptr;
  // Entry k names the structure tag that receives range k. It has to match the order of the tags
  // defined below: x, y, z.
  static const int all_tags[JIX_ANROIGROUP_NALLTAGS] = {0, 1, 2};
  if (scope.kw.all) {
    JIX_MEMINT dims[3][2];
    JIX_anROIGroupSetTagDims(self, dims[0], dims[1], dims[2]);
    // A tag definition carries its type in a pointer field, so the type code itself is stored
    // there as a pointer value.
    void *dbl = reinterpret_cast<void *>(static_cast<uintptr_t>(JIX_TYP_DOUBLE));
    JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("ROIGROUP_XRANGE"), dims[0], dbl, 0},
                                 {const_cast<char *>("ROIGROUP_YRANGE"), dims[1], dbl, 0},
                                 {const_cast<char *>("ROIGROUP_ZRANGE"), dims[2], dbl, 0},
                                 {nullptr, nullptr, nullptr, 0}};
    // One element; the value holds the only reference to the definition.
    JIX_MEMINT one[1] = {1};
    JIX_STRUCT_DEF *sdef = nullptr;
    make_anonymous_temp(tags, 1, one, &all, &sdef);
  }
  try {
    // One call serves the separate range keywords and the ALL structure, so they report the same
    // computed values.
    JIX_anROIGroupGetRanges(self, &scope.kw.out, all, all ? all_tags : nullptr, MSG_LONGJMP, nullptr);
  } catch (...) {
    // The structure is still owned here if reading the ranges fails, so it is released before the
    // error goes on.
    if (all) JIX_Deltmp(all);
    throw;
  }
  if (all) JIX_VarCopy(all, scope.kw.all);
}

void anroigroup_rotate(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<CenterKw> scope;
  std::vector<JIX_VPTR> plain;
  const double *center = read_center(argc, argv, argk, scope, plain);
  // An object that does not validate ends the call silently, before the axis is examined.
  JIX_HEAPVAR *self = quiet_self(plain[0]);
  if (!self || !has_members(self)) return;
  JIX_VPTR axis_arg = plain[1];
  // The axis needs exactly three elements in one dimension; unlike CENTER it has no two-element
  // form.
  if (!(axis_arg->flags & JIX_VAR_ARRAY) || axis_arg->value.arr->n_dim != 1 || axis_arg->value.arr->n_elts != 3)
    JIX_Message(JIX_M_GR2_BADROTAXIS, MSG_LONGJMP);
  double axis[3];
  {
    // The inner block releases the converted axis as soon as the three values are copied, before
    // the angle is read.
    AsDouble a(axis_arg);
    std::copy(a.data(), a.data() + 3, axis);
  }
  const double angle = JIX_DoubleScalar(plain[2]);
  double m[16];
  // Nothing has been touched yet at this point, so a refused axis or angle leaves the members and
  // their flags unchanged.
  if (!JIX_anRotationMatrix(axis, angle, m)) return;
  for_each_member_data(self, [&](void *v, JIX_MEMINT n, JIX_LONG precision) {
    // A nonzero precision means that the vertices are stored as double, zero that they are float.
    // The cast must follow this field, since the vertex pointer carries no type.
    if (precision)
      JIX_anROIRotateDouble(static_cast<double *>(v), n, m, center);
    else
      JIX_anROIRotateFloat(static_cast<float *>(v), n, m, center);
  });
}

void anroigroup_translate(int argc, JIX_VPTR argv[], char *argk) {
  std::vector<JIX_VPTR> plain = positionals(argc, argv, argk);
  JIX_HEAPVAR *self = quiet_self(plain[0]);
  if (!self || !has_members(self)) return;
  double t[3] = {0, 0, 0};
  // The object is left out of the count and the pointer. With no further argument t stays zero,
  // and two values leave z where it is.
  JIX_anVectorFromArgs(static_cast<int>(plain.size()) - 1, plain.data() + 1, t, 0.0);
  for_each_member_data(self, [&](void *v, JIX_MEMINT n, JIX_LONG precision) {
    if (precision)
      JIX_anROITranslateDouble(static_cast<double *>(v), n, t);
    else
      JIX_anROITranslateFloat(static_cast<float *>(v), n, t);
  });
}

void anroigroup_scale(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<CenterKw> scope;
  std::vector<JIX_VPTR> plain;
  const double *center = read_center(argc, argv, argk, scope, plain);
  JIX_HEAPVAR *self = quiet_self(plain[0]);
  if (!self || !has_members(self)) return;
  // Ones are the neutral factors, so a call without factors scales by 1. The default z factor of
  // 1.0 likewise means that two factors leave z unscaled.
  double s[3] = {1, 1, 1};
  JIX_anVectorFromArgs(static_cast<int>(plain.size()) - 1, plain.data() + 1, s, 1.0);
  for_each_member_data(self, [&](void *v, JIX_MEMINT n, JIX_LONG precision) {
    if (precision)
      JIX_anROIScaleDouble(static_cast<double *>(v), n, s, center);
    else
      JIX_anROIScaleFloat(static_cast<float *>(v), n, s, center);
  });
}

JIX_VPTR anroigroup_containspoints(int argc, JIX_VPTR argv[], char *argk) {
  const std::vector<JIX_VPTR> plain = positionals(argc, argv, argk);
  JIX_HEAPVAR *self = self_of(plain[0]);
  // Owns the converted coordinates; pts points into them, so hold must last until the
  // classification is done.
  std::vector<std::unique_ptr<AsDouble>> hold;
  const std::vector<JIX_VPTR> args(plain.begin() + 1, plain.end());
  const Points pts = args.size() == 1 ? read_point_array(args[0], hold) : read_point_lists(args, hold);

  // Prefilled so that a group without regions answers EXTERIOR for each point, with no further
  // case below.
  std::vector<JIX_UINT> codes(static_cast<size_t>(pts.n), JIX_ROI_EXTERIOR);
  const std::vector<RoiGroupMember> members = anroigroup_members(self);
  std::vector<JIX_ANROI_INSTANCE *> recs;
  recs.reserve(members.size());
  for (const RoiGroupMember &m : members) {
    // Transforms leave the plane stale, so it is brought up to date before its normal is compared
    // and its offset is used for sorting.
    anroigroup_refresh_plane(m.roi);
    // Each region is compared with the one before it. This must hold before the sort, because the
    // layers are told apart by plane offset alone, which means nothing between tilted planes.
    if (!recs.empty() && !JIX_anPlanesParallel(recs.back()->plane, m.roi->plane))
      JIX_Message(JIX_M_ROI_NOTPARALLELPLANES, MSG_LONGJMP);
    recs.push_back(m.roi);
  }
  if (!recs.empty()) {
    // Puts the slices in order of their planes, so that equal offsets become neighbours. Being
    // stable, the sort keeps members that compare equal in container order. The comparison
    // function takes pointers to the record pointers, hence the addresses.
    std::stable_sort(recs.begin(), recs.end(), [](JIX_ANROI_INSTANCE *a, JIX_ANROI_INSTANCE *b) {
      return JIX_anCompareROIPlanes(&a, &b) < 0;
    });
    // layer[k] .. layer[k + 1] - 1 are the records of layer k.
    std::vector<size_t> layer{0};
    // A new layer starts where the offset differs from that of the previous record. Sorted offsets
    // 0, 0, 1 give the boundaries 0, 2, 3: records 0 and 1 form one layer, record 2 the next.
    for (size_t i = 1; i < recs.size(); ++i)
      if (std::fabs(recs[i]->plane[3] - recs[i - 1]->plane[3]) > kPlaneTol) layer.push_back(i);
    // The closing boundary lets the last layer be read as layer[k] to layer[k + 1] like the
    // others.
    layer.push_back(recs.size());
    // Scratch space for the distances, allocated once and overwritten for each point.
    std::vector<double> dist(layer.size() - 1);
    for (JIX_MEMINT i = 0; i < pts.n; ++i) {
      // A copy on purpose, because classify may move the point onto a slice while the input must
      // stay as it was.
      double p[3] = {pts.get(0, i), pts.get(1, i), pts.get(2, i)};
      codes[static_cast<size_t>(i)] = classify(p, recs, layer, dist);
    }
  }
  if (pts.scalar) return JIX_GettmpUInt(codes.empty() ? 0 : codes[0]);
  JIX_VPTR result = nullptr;
  auto *out = reinterpret_cast<JIX_UINT *>(JIX_MakeTempVector(JIX_TYP_UINT, pts.n, JIX_ARR_FILL_NONE, &result));
  std::copy(codes.begin(), codes.end(), out);
  return result;
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_ANROIGROUP_INSTANCE *JIX_anROIGroupInstance(JIX_HEAPVAR *obj) {
  if (!obj || !(obj->flags & JIX_HV_OBJ) || obj->var.type != JIX_TYP_STRUCT) return nullptr;
  // The group's record is found by the offset of its tag, so it need not be at the start of the
  // object's data. A negative offset means that the structure has no such tag and the object is
  // not a region group.
  JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXANROIGROUP_TOP", 0, nullptr);
  if (off < 0) return nullptr;
  return reinterpret_cast<JIX_ANROIGROUP_INSTANCE *>(obj->var.value.s.arr->data + off);
}

int JIX_anROIGroupInit(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  // The error has to be kept somewhere even if the caller passes no record, since it is raised
  // again after the cleanup.
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  // Errors are suppressed at first so that the half-built container can be cleaned up before the
  // failure is reported the way action asks.
  if (!JIX_jixContainerInit(obj, MSG_SUPPRESS, es)) {
    // The cleanup gets its own error record, so that a second failure cannot overwrite the one to
    // be reported.
    JIX_ERRSTATE cleanup{};
    JIX_jixContainerCleanup(obj, MSG_INFO, &cleanup);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  JIX_ANROIGROUP_INSTANCE *g = JIX_anROIGroupInstance(obj);
  g->version = JIX_ANROIGROUP_VERSION;
  g->flags = 0;
  for (int k = 0; k < 2; ++k) g->xrange[k] = g->yrange[k] = g->zrange[k] = 0.0;
  return 1;
}

int JIX_anROIGroupCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  return JIX_jixContainerCleanup(obj, action, errstate) ? 1 : 0;
}

int JIX_anROIGroupComputeRanges(JIX_HEAPVAR *obj) {
  JIX_ANROIGROUP_INSTANCE *g = JIX_anROIGroupInstance(obj);
  if (!g) return 0;
  RangeWalk w;
  // The bounds gather in w and reach the group only after a successful walk. On failure the old
  // ranges and the stale flag remain.
  if (!JIX_containerWalk(obj, range_visit, &w)) return 0;
  for (int k = 0; k < 2; ++k) {
    const double *src = k == 0 ? w.lo : w.hi;
    g->xrange[k] = src[0];
    g->yrange[k] = src[1];
    g->zrange[k] = src[2];
  }
  // Lets a caller asking for several ranges avoid another walk.
  g->flags &= ~JIX_ANROIGROUP_F_RANGES_STALE;
  return 1;
}

void JIX_anROIGroupGetRanges(JIX_HEAPVAR *obj, JIX_ANROIGROUP_GETKW *kw, JIX_VPTR all, const int *all_tags, int,
                             JIX_ERRSTATE *) {
  JIX_ANROIGROUP_INSTANCE *g = JIX_anROIGroupInstance(obj);
  if (!g) return;
  // Marked stale on each query, because changes to a member set flags on that member and not on
  // the group. Without this the group would return old ranges after a transform.
  g->flags |= JIX_ANROIGROUP_F_RANGES_STALE;
  JIX_VPTR outs[3] = {kw ? kw->roigroup_xrange : nullptr, kw ? kw->roigroup_yrange : nullptr,
                      kw ? kw->roigroup_zrange : nullptr};
  const double *ranges[3] = {g->xrange, g->yrange, g->zrange};
  const bool fill_all = all && all_tags;
  for (int k = 0; k < 3; ++k) {
    if (!outs[k] && !fill_all) continue;
    // The first range requested triggers the walk, which clears the flag when it succeeds, so the
    // other axes reuse its result. If nothing is requested no walk takes place.
    if (g->flags & JIX_ANROIGROUP_F_RANGES_STALE) JIX_anROIGroupComputeRanges(obj);
    if (outs[k]) {
      JIX_VPTR tmp = nullptr;
      auto *d = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 2, JIX_ARR_FILL_NONE, &tmp));
      d[0] = ranges[k][0];
      d[1] = ranges[k][1];
      JIX_VarCopy(tmp, outs[k]);
    }
    if (fill_all) {
      UCHAR *data = all->value.s.arr->data;
      // The position of the two values is looked up in the structure's definition, so the caller's
      // layout may differ as long as each listed tag holds two doubles.
      auto *d = reinterpret_cast<double *>(
          data + JIX_StructTagInfoByIndex(all->value.s.sdef, all_tags[k], MSG_LONGJMP, nullptr));
      d[0] = ranges[k][0];
      d[1] = ranges[k][1];
    }
  }
}

void JIX_anROIGroupSetTagDims(JIX_HEAPVAR *, JIX_MEMINT *xdims, JIX_MEMINT *ydims, JIX_MEMINT *zdims) {
  for (JIX_MEMINT *d : {xdims, ydims, zdims}) {
    if (!d) continue;
    // The first entry is the number of dimensions and the second the extent, so 1, 2 describes a
    // vector of two elements: minimum and maximum.
    d[0] = 1;
    d[1] = 2;
  }
}

}  // extern "C"
