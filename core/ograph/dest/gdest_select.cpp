// SELECT and PICKDATA of JIXgrSrcDest. SELECT on a view draws it again in
// the driver's selection mode around a small pick box and returns the
// top-level objects hit; on a scene or view group it returns the views under
// the box, the last child first. PICKDATA reads the depth buffer of a view
// under a box of pixels and takes each pixel back into the data space of a
// graphic or model.
#include "ograph/dest/gdest_select.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/view.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/messages/unwind.hpp"
#include "ograph/scene/struct_access.hpp"

namespace jix {
namespace {

// Answers which objects or data points lie under a spot of the picture, by three routes. For a
// view, select_view runs a complete draw pass with the context's SELECT flag set and collects what
// the driver reports; for a scene or view group, select_views compares viewport rectangles without
// drawing; PICKDATA reads depths and undoes the projection. The routes share the destination's
// driver context, its flags and its acquire count, so an acquire with 1 or a begun draw has to be
// matched by an acquire with 0. Entry points call ready_destination first, and heap variables are
// looked up again by identifier after a draw.
struct SelectKw {
  JIX_KW_RESULT_FIRST_FIELD;
  float dimensions[2];
  JIX_MEMINT dimensions_n;
  JIX_LONG order;
  JIX_VPTR sub_selection;
  JIX_LONG units;
  int units_given;
};

// dimensions_n tells whether DIMENSIONS was given: JIX_igSrcDestSelect reads zero as the default
// box of 3 x 3 pixels.
const JIX_KW_ARR_DESC kSelectDims = {JIX_KW_OFFSET(SelectKw, dimensions), 2, 2,
                                     JIX_KW_OFFSET(SelectKw, dimensions_n)};

// UNITS carries a given flag instead of JIX_KW_ZERO, so kw.units has a meaning just when
// units_given is set. ORDER and SUB_SELECTION read as zero when left out.
const JIX_KW_ITEM kSelectKeywords[] = {
    {"DIMENSIONS", JIX_TYP_FLOAT, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kSelectDims)},
    {"ORDER", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SelectKw, order)},
    {"SUB_SELECTION", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SelectKw, sub_selection)},
    {"UNITS", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(SelectKw, units_given), JIX_KW_OFFSET(SelectKw, units)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

// The box is held in whole pixels here, where SelectKw has floats, because PICKDATA has no UNITS
// to convert from.
struct PickKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG dimensions[2];
  JIX_MEMINT dimensions_n;
  JIX_VPTR path;
  int path_given;
  JIX_VPTR pick_status;
};

const JIX_KW_ARR_DESC kPickDims = {JIX_KW_OFFSET(PickKw, dimensions), 2, 2, JIX_KW_OFFSET(PickKw, dimensions_n)};

const JIX_KW_ITEM kPickKeywords[] = {
    {"DIMENSIONS", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kPickDims)},
    {"PATH", 0, 1, JIX_KW_VIN, JIX_KW_OFFSET(PickKw, path_given), JIX_KW_OFFSET(PickKw, path)},
    {"PICK_STATUS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PickKw, pick_status)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

// The label under which the driver's hit list is freed, shared by the caller and the error paths
// of select_view.
constexpr const char *kSelectBuffer = "Select Buffer";

// Restores a destination carrying the restored mark; -931 when that fails.
JIX_HEAPVAR *ready_destination(JIX_HEAPVAR *dest) {
  const JIX_HVID id = dest->hvid;
  JIX_ObjValidate(id, MSG_LONGJMP);
  if (dest->flags & JIX_HV_STALE) {
    if (!igSrcDestRestore(dest, nullptr, 0, MSG_LONGJMP, nullptr)) JIX_Message(JIX_M_GR2_BADRESTORE, MSG_LONGJMP);
  }
  // The object is looked up again by identifier after the restore, and callers go on with this
  // pointer instead of the one they passed in.
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id);
  if (!hv) JIX_Message(JIX_M_GR2_BADRESTORE, MSG_LONGJMP);
  return hv;
}

// The location [x, y] as floats; false after the message with action.
bool location_of(JIX_VPTR v, float xy[2], int action) {
  if (!(v->flags & JIX_VAR_ARRAY)) {
    JIX_Message(JIX_M_NOTARRAY, action, JIX_VarName(v));
    return false;
  }
  // Both the shape and the count are checked: a 1 x 2 array has two elements and is still refused.
  if (v->value.arr->n_dim != 1 || v->value.arr->n_elts != 2) {
    JIX_Message(JIX_M_VECTOR_WRONGLEN, action, 2, JIX_VarName(v));
    return false;
  }
  JIX_ERRSTATE es{};
  // The conversion runs with its message suppressed, so that a failure is raised below with the
  // action the caller chose.
  JIX_VPTR f = JIX_VarTypeConvertErrstate(v, JIX_TYP_FLOAT, MSG_SUPPRESS, &es);
  if (!f) {
    JIX_MessageThrowErrstate(action, &es);
    return false;
  }
  std::memcpy(xy, f->value.arr->data, 2 * sizeof(float));
  // A vector that is already FLOAT comes back as v itself, which belongs to the caller; a
  // converted temporary is freed here.
  if (f != v) JIX_Deltmp(f);
  return true;
}

// An object-reference vector of ids, each reference counted.
JIX_VPTR objref_vector(const JIX_ULONG *ids, JIX_LONG n) {
  JIX_VPTR t = nullptr;
  auto *data = reinterpret_cast<JIX_HVID *>(JIX_MakeTempVector(JIX_TYP_OBJREF, n, JIX_ARR_FILL_NONE, &t));
  for (JIX_LONG i = 0; i < n; ++i) data[i] = static_cast<JIX_HVID>(ids[i]);
  // The identifiers were written as raw values, so the references the vector now holds have to be
  // counted by hand.
  JIX_HeapIncrRefCount(data, n);
  return t;
}

void put_null_objref(JIX_VPTR out) {
  if (out) JIX_VarCopy(JIX_GettmpObjRef(0), out);
}

// Gives the context back after a failed step of SELECT and raises es.
[[noreturn]] void select_fail(JIX_HVID id, JIX_ERRSTATE *es) {
  // The destination is looked up by identifier, as it may be gone by now. The context is released
  // just when it is still acquired, and with MSG_INFO, so that trouble in the release does not
  // take the place of the error in es.
  if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) {
    JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(hv);
    if (JIX_DS_CONTEXT *ctx = pointer_of<JIX_DS_CONTEXT>(sd->dev)) {
      ctx->flags &= ~(JIX_DS_CTX_F_SELECT | JIX_DS_CTX_F_DRAWING);
      if (ctx->acquire_count > 0) JIX_igSrcDestAcquire(sd, 0, MSG_INFO, nullptr);
    }
  }
  JIX_MessageThrowErrstate(MSG_LONGJMP, es);
  // Keeps the noreturn promise should the call above come back.
  throw MessageUnwind{MSG_LONGJMP};
}

// SELECT on a view: the hit list (freed by the caller, "Select Buffer") and
// its length.
JIX_ULONG *select_view(JIX_HEAPVAR *dest, JIX_HEAPVAR *view, float x, float y, float bw, float bh, SelectKw &kw,
                       JIX_LONG *hits) {
  // Identifiers are kept instead of pointers because the DRAW methods called below can change the
  // heap, even destroy the view.
  const JIX_HVID id = dest->hvid;
  const JIX_HVID view_id = view->hvid;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_igSrcDestBeginDraw(sd, view, MSG_LONGJMP, nullptr);
  JIX_DS_CONTEXT *ctx = pointer_of<JIX_DS_CONTEXT>(sd->dev);
  JIX_ERRSTATE es{};
  JIX_ULONG *list = nullptr;
  *hits = 0;
  try {
    JIX_igSrcDestLoadPalette(gr_srcdest_data(JIX_HeapVarHashFind(id)));
    ctx->flags |= JIX_DS_CTX_F_SELECT;
    if (!ctx->table->BeginSelect(ctx, MSG_SUPPRESS, &es)) select_fail(id, &es);
    // The box is given as centre and size, the centre moved to the middle of the pixel: location
    // (10, 20) with the default box gives 10.5, 20.5, 3, 3.
    ctx->pick_box[0] = x + 0.5f;
    ctx->pick_box[1] = y + 0.5f;
    ctx->pick_box[2] = bw;
    ctx->pick_box[3] = bh;
    // DRAW takes the destination as its argument, so a read-only object reference to it is built
    // on the stack.
    JIX_VARIABLE self{};
    self.type = JIX_TYP_OBJREF;
    self.flags = JIX_VAR_READONLY;
    self.value.hvid = id;
    JIX_VPTR args[1] = {&self};
    // One draw for each band of the picture, at least one in all. When a DRAW destroys the view
    // the loop ends, and the hits gathered so far are still read.
    do {
      JIX_HEAPVAR *v = JIX_HeapVarHashFind(view_id);
      if (!v) break;
      JIX_igSrcDestCallDraw(ctx, JIX_OBJ_CALL_ORDINARY, ident_predef(kPredef_DRAW), v, nullptr, 1, args, nullptr,
                            nullptr, 0);
      sd = gr_srcdest_data(JIX_HeapVarHashFind(id));
    } while (!JIX_igSrcDestNextBand(sd, MSG_RET, nullptr));
    void *sub = nullptr;
    JIX_LONG sub_count = 0;
    list = static_cast<JIX_ULONG *>(ctx->table->GetSelection(ctx, hits, kw.sub_selection ? &sub : nullptr,
                                                             kw.sub_selection ? &sub_count : nullptr,
                                                             static_cast<int>(kw.order), MSG_SUPPRESS, &es));
    if (es.global_code) {
      if (list) JIX_MemFree(list, kSelectBuffer, MSG_RET);
      if (sub) JIX_MemFree(sub, "igSrcDestSubSelFreeCB", MSG_RET);
      select_fail(id, &es);
    }
    if (kw.sub_selection) {
      // The block is handed to the array without a copy. From then on igSrcDestSubSelFreeCB frees
      // it together with the array, so it must not be freed here as well.
      if (sub_count > 0 && sub) {
        JIX_MEMINT dim = sub_count;
        static_assert(sizeof(JIX_HVID) == sizeof(JIX_LONG), "sub-selection entries are heap identifiers");
        JIX_VPTR refs =
            JIX_ImportArray(1, &dim, JIX_TYP_OBJREF, static_cast<UCHAR *>(sub), igSrcDestSubSelFreeCB, nullptr);
        JIX_HeapIncrRefCount(reinterpret_cast<JIX_HVID *>(refs->value.arr->data), dim);
        JIX_VarCopy(refs, kw.sub_selection);
      } else {
        if (sub) JIX_MemFree(sub, "igSrcDestSubSelFreeCB", MSG_RET);
        put_null_objref(kw.sub_selection);
      }
    }
    // The driver leaves selection mode before the flag is cleared and the context released, the
    // reverse of the order in which they were set up.
    ctx->table->EndSelect(ctx, 0, &es);
    ctx->flags &= ~JIX_DS_CTX_F_SELECT;
    JIX_igSrcDestAcquire(gr_srcdest_data(JIX_HeapVarHashFind(id)), 0, MSG_LONGJMP, nullptr);
  } catch (...) {
    if (list) JIX_MemFree(list, kSelectBuffer, MSG_RET);
    if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) {
      JIX_GR_SRCDEST_DATA *s = gr_srcdest_data(hv);
      if (JIX_DS_CONTEXT *c = pointer_of<JIX_DS_CONTEXT>(s->dev)) {
        c->flags &= ~JIX_DS_CTX_F_SELECT;
        // select_fail may have released the context before its exception arrives here; the count
        // then reads zero and no second release is made. An exception from the release itself is
        // dropped in favour of the first one.
        if (c->acquire_count > 0) {
          c->flags &= ~JIX_DS_CTX_F_DRAWING;
          try {
            JIX_igSrcDestAcquire(s, 0, MSG_RET, nullptr);
          } catch (const MessageUnwind &) {
          }
        }
      }
    }
    throw;
  }
  ctx->flags &= ~JIX_DS_CTX_F_DRAWING;
  // An error noted in the context during the draw is raised now, after the context has been given
  // back. The caller gets no list in that case, so the list is freed first.
  if (ctx->flags & JIX_DS_CTX_F_ERROR_PENDING) {
    ctx->flags &= ~JIX_DS_CTX_F_ERROR_PENDING;
    if (list) JIX_MemFree(list, kSelectBuffer, MSG_RET);
    throw MessageUnwind{ctx->status};
  }
  return list;
}

// SELECT on a scene or view group: the views whose viewport touches the box,
// the last child first.
std::vector<JIX_ULONG> select_views(JIX_HEAPVAR *dest, JIX_HEAPVAR *picture, float x, float y, float bw, float bh) {
  std::vector<JIX_ULONG> found;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  // The box lies evenly around the location: x = 10 with a width of 3 spans 8.5 to 11.5. The
  // comparisons below include the edges, so a viewport beginning at exactly 11.5 still counts as
  // touched.
  const float left = x - bw * 0.5f, right = left + bw;
  const float bottom = y - bh * 0.5f, top = bottom + bh;
  for (JIX_HVID child : container_items(container_part(picture))) {
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(child);
    if (!hv || !gr_has_class(hv, kPredef_JIXGRVIEW) || gr_component_data(hv)->hide) continue;
    float vp[4] = {0, 0, 0, 0};
    JIX_igViewGetViewport(gr_view_part(hv), sd, vp, 1);
    if (vp[0] + vp[2] >= left && vp[1] + vp[3] >= bottom && right >= vp[0] && top >= vp[1])
      found.push_back(static_cast<JIX_ULONG>(child));
  }
  // Children were gathered in container order and are turned round here: hits on children 5 and 9,
  // in that order, return as 9, 5.
  return {found.rbegin(), found.rend()};
}

}  // namespace

// A separate function so that its address can name the routine to SrcDestActiveScope, while the
// work stays callable from C.
JIX_VPTR srcdest_select(int argc, JIX_VPTR argv[], char *argk) { return JIX_igSrcDestSelect(argc, argv, argk); }

// Returns 0 when the whole box was read and nothing was hit, 1 when at least one pixel was hit,
// and -1 when the box was cut by the viewport or nothing could be read. The results are filled
// with -1 up front, so that an early return through finish still hands back arrays of the right
// shape.
JIX_VPTR srcdest_pickdata(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<PickKw>(argc, argv, argk, kPickKeywords, 1);
  JIX_HEAPVAR *dest = ready_destination(self_of(argv[0]));
  const JIX_HVID id = dest->hvid;

  // Sizes below 1 are raised to 1, each axis by itself: [0, 5] reads a box of 1 x 5.
  const JIX_LONG w = kw.dimensions_n ? (kw.dimensions[0] < 1 ? 1 : kw.dimensions[0]) : 1;
  const JIX_LONG h = kw.dimensions_n ? (kw.dimensions[1] < 1 ? 1 : kw.dimensions[1]) : 1;
  const bool single = w == 1 && h == 1;
  JIX_VPTR data_t = nullptr;
  JIX_VPTR status_t = nullptr;
  double *data = nullptr;
  JIX_LONG *status = nullptr;
  if (single) {
    data = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 3, JIX_ARR_FILL_NONE, &data_t));
    status_t = JIX_GettmpLong(-1);
  } else {
    JIX_MEMINT d3[3] = {3, w, h};
    JIX_MEMINT d2[2] = {w, h};
    data = reinterpret_cast<double *>(JIX_MakeTempArray(JIX_TYP_DOUBLE, 3, d3, JIX_ARR_FILL_NONE, &data_t));
    status = reinterpret_cast<JIX_LONG *>(JIX_MakeTempArray(JIX_TYP_LONG, 2, d2, JIX_ARR_FILL_NONE, &status_t));
    for (JIX_LONG i = 0; i < w * h; ++i) status[i] = -1;
  }
  for (JIX_LONG i = 0; i < 3 * w * h; ++i) data[i] = -1.0;
  JIX_LONG code = -1;
  // Hands the temporaries over to the caller's variables, so it may run once only. pick_status is
  // copied in by name because kw is a structured binding, which lambdas could not capture before
  // C++20.
  auto finish = [&, pick_status = kw.pick_status]() {
    JIX_VarCopy(data_t, argv[4]);
    if (pick_status) {
      if (single) status_t->value.l = status ? status[0] : status_t->value.l;
      JIX_VarCopy(status_t, pick_status);
    } else {
      JIX_Deltmp(status_t);
    }
    return JIX_GettmpLong(code);
  };
  JIX_LONG single_status = -1;
  // From here status points at writable values for a single pixel too, and the loop below needs no
  // special case; finish copies the value into the scalar.
  status = single ? &single_status : status;
  try {
    // The view.
    JIX_VPTR vv = argv[1];
    if (vv->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(vv, MSG_LONGJMP);
    if (vv->flags & JIX_VAR_ARRAY) JIX_Message(JIX_M_OBJREF_NOTSCALAR, MSG_LONGJMP, JIX_VarName(vv));
    JIX_HEAPVAR *view = JIX_HeapVarHashFind(vv->value.hvid);
    if (!gr_has_class(view, kPredef_JIXGRVIEW)) {
      JIX_Message(JIX_M_NOTCLASS, MSG_RET, "1", "JIXgrView");
      return finish();
    }
    // The graphic or model.
    JIX_VPTR ov = argv[2];
    if (ov->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(ov, MSG_LONGJMP);
    if (ov->flags & JIX_VAR_ARRAY) JIX_Message(JIX_M_OBJREF_NOTSCALAR, MSG_LONGJMP, JIX_VarName(ov));
    JIX_HEAPVAR *object = JIX_HeapVarHashFind(ov->value.hvid);
    if (!gr_has_class(object, kPredef_JIXGRGRAPHIC) && !gr_has_class(object, kPredef_JIXGRMODEL)) {
      JIX_Message(JIX_M_NOTCLASS, MSG_RET, "2", "JIXgrGraphic or JIXgrModel");
      return finish();
    }
    // PATH.
    std::vector<JIX_HVID> path;
    // An undefined variable passed as PATH counts as no path.
    if (kw.path_given && kw.path && kw.path->type != JIX_TYP_UNDEF) {
      if (!(kw.path->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(kw.path, MSG_LONGJMP);
      if (kw.path->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(kw.path, MSG_LONGJMP);
      const auto *ids = reinterpret_cast<const JIX_HVID *>(kw.path->value.arr->data);
      path.assign(ids, ids + kw.path->value.arr->n_elts);
    }
    JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
    if (!sd->dist || !sd->dev) {
      JIX_Message(JIX_M_GR2_NORENDERER, MSG_RET);
      return finish();
    }
    float loc[2];
    if (!location_of(argv[3], loc, MSG_RET)) return finish();

    // Device coordinates back to data coordinates. Points are row vectors
    // (p' = p M, the translation in the last row) and M = transform x
    // projection; JIX_MatrixMultiplyDouble(n, k, m, a, b, c) forms c = b a.
    // A normalised point n comes back as n M^-1, formed below as the column
    // (M^-1)^T n.
    double ctm[16], proj[16], m[16], inv[16];
    JIX_igGraphicGetCTM(object, view, 0, ctm, path.empty() ? nullptr : path.data(),
                        static_cast<JIX_MEMINT>(path.size()));
    JIX_igViewGetProjMat(gr_view_part(view), sd, proj, 1);
    JIX_MatrixMultiplyDouble(4, 4, 4, proj, ctm, m);
    // A singular matrix has no way back to data space, so the results stay at -1.
    if (!JIX_MMInvertMat_d(m, inv)) return finish();
    JIX_MMTranspose_d(inv);
    float vp[4] = {0, 0, 0, 0};
    JIX_igViewGetViewport(gr_view_part(view), sd, vp, 1);
    const JIX_LONG vx = static_cast<JIX_LONG>(vp[0]), vy = static_cast<JIX_LONG>(vp[1]);
    const JIX_LONG vw = static_cast<JIX_LONG>(vp[2]), vh = static_cast<JIX_LONG>(vp[3]);

    // The location is rounded to the nearest pixel and the box laid around it: ix = 10 gives
    // pixels 9 to 11 for w = 3, and 9 and 10 for w = 2. X and Y then count from the viewport's
    // lower left.
    const JIX_LONG ix = static_cast<JIX_LONG>(loc[0] + 0.5f), iy = static_cast<JIX_LONG>(loc[1] + 0.5f);
    const JIX_LONG X0 = static_cast<JIX_LONG>(ix - 0.5 * w + 0.5), Y0 = static_cast<JIX_LONG>(iy - 0.5 * h + 0.5);
    const JIX_LONG X = X0 - vx, Y = Y0 - vy;
    if (!(X < vw && Y < vh && X + w - 1 >= 0 && Y + h - 1 >= 0)) return finish();
    // sx and sy are the columns and rows cut off at the left and bottom. With w = 5 and X = -2, sx
    // is 2 and rw is 3; with X = 98 in a viewport 100 wide, three columns go at the right and rw
    // is 2.
    const JIX_LONG sx = X < 0 ? -X : 0, sy = Y < 0 ? -Y : 0;
    JIX_LONG rw = w - sx, rh = h - sy;
    if (X + w - vw > 0) rw -= X + w - vw;
    if (Y + h - vh > 0) rh -= Y + h - vh;

    if (JIX_igSrcDestAcquire(sd, 1, MSG_RET, nullptr) != 1) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
    JIX_DS_CONTEXT *ctx = pointer_of<JIX_DS_CONTEXT>(sd->dev);
    ctx->table->SetViewport(ctx, vp);
    const float rect[4] = {static_cast<float>(X + sx), static_cast<float>(Y + sy), static_cast<float>(rw),
                           static_cast<float>(rh)};
    int must_free = 0;
    auto *depth = static_cast<float *>(ctx->table->ReadDepthBuffer(ctx, rect, &must_free, MSG_RET, nullptr));
    // Released before the result is tested, so that the early return below does not leave the
    // context acquired.
    JIX_igSrcDestAcquire(gr_srcdest_data(JIX_HeapVarHashFind(id)), 0, MSG_LONGJMP, nullptr);
    if (!depth) return finish();
    // A clipped box keeps -1 whatever is hit inside it, since -1 | 1 is still -1.
    code = (rw == w && rh == h) ? 0 : -1;
    for (JIX_LONG r = 0; r < rh; ++r)
      for (JIX_LONG c = 0; c < rw; ++c) {
        const double d = depth[r * rw + c];
        // depth has rows of rw values but the results have rows of w, so the index is shifted by
        // what was clipped. With w = 5, sx = 2 and sy = 0 the first depth goes to entry 2, data
        // values 6 to 8.
        const JIX_LONG at = (sy + r) * w + (sx + c);
        status[at] = 0;
        // Pixel and depth are mapped to the range -1 to 1: column 50 of a viewport 200 wide
        // becomes -0.5, and depth 0.5 becomes 0.
        const double n[4] = {static_cast<double>(X + sx + c) / vw * 2.0 - 1.0,
                             static_cast<double>(Y + sy + r) / vh * 2.0 - 1.0, d * 2.0 - 1.0, 1.0};
        // A depth beyond 0.9999 is taken as background. The status stays 0, yet the coordinates at
        // that depth are still stored.
        if (d <= 0.9999) {
          status[at] = 1;
          code |= 1;
        }
        double out[4];
        JIX_MatrixMultiplyDouble(1, 4, 4, n, inv, out);
        // Without a usable fourth component the division is impossible; the coordinates of this
        // pixel keep their -1.
        if (out[3] == 0.0) {
          status[at] = -1;
          code = -1;
          continue;
        }
        for (int k = 0; k < 3; ++k) data[at * 3 + k] = out[k] / out[3];
      }
    if (must_free) JIX_MemFree(depth, "Z Buffer", MSG_RET);
  } catch (...) {
    JIX_Deltmp(data_t);
    JIX_Deltmp(status_t);
    throw;
  }
  return finish();
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_VPTR JIX_igSrcDestSelect(int argc, JIX_VPTR argv[], char *argk) {
  // A SELECT called from inside a draw ends here with -1, before any scope is entered or keyword
  // parsed.
  if (srcdest_draw_recursion("JIXGRSRCDEST::SELECT")) return JIX_GettmpLong(-1);
  SrcDestActiveScope active(rtn_code(srcdest_select), "JIXGRSRCDEST::SELECT");
  DestinationHold hold(self_of(argv[0])->hvid);
  auto &&[kw, plain, nplain] = KwArgs<SelectKw>(argc, argv, argk, kSelectKeywords, 1);
  JIX_HEAPVAR *dest = ready_destination(self_of(argv[0]));
  if (kw.order != 0 && kw.order != 1) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "ORDER");
  int units = 0;
  if (kw.units_given) {
    // A bad UNITS is reported and the call goes on with unit 0, whereas a bad ORDER ends it.
    if (kw.units < 0 || kw.units > 3)
      JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "UNITS");
    else
      units = static_cast<int>(kw.units);
  }
  float loc[2];
  location_of(argv[2], loc, MSG_LONGJMP);
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  double fx = 1, fy = 1;
  if (units != JIX_UNIT_DEVICE)
    JIX_GrUnitsConversion(units, JIX_UNIT_DEVICE, sd->resolution[0], sd->resolution[1], sd->clientdimensions[0],
                          sd->clientdimensions[1], &fx, &fy);
  const float x = static_cast<float>(loc[0] * fx), y = static_cast<float>(loc[1] * fy);
  // DIMENSIONS is scaled by the same factors as the location, but the default box is 3 pixels in
  // whatever units the location came.
  const float bw = kw.dimensions_n ? static_cast<float>(kw.dimensions[0] * fx) : 3.0f;
  const float bh = kw.dimensions_n ? static_cast<float>(kw.dimensions[1] * fy) : 3.0f;

  JIX_VPTR pv = argv[1];
  if (pv->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(pv, MSG_LONGJMP);
  if (pv->flags & JIX_VAR_ARRAY) JIX_Message(JIX_M_OBJREF_NOTSCALAR, MSG_LONGJMP, JIX_VarName(pv));
  JIX_HEAPVAR *picture = JIX_HeapVarHashFind(pv->value.hvid);
  const bool view = gr_has_class(picture, kPredef_JIXGRVIEW);
  if (!view && !gr_has_class(picture, kPredef_JIXGRSCENE) && !gr_has_class(picture, kPredef_JIXGRVIEWGROUP))
    JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "JIXgrScene or JIXgrView or JIXgrViewGroup");

  if (view) {
    JIX_LONG hits = 0;
    JIX_ULONG *list = select_view(dest, picture, x, y, bw, bh, kw, &hits);
    if (!list) return JIX_GettmpLong(-1);
    // No hits give the scalar -1, not an empty vector. objref_vector copies the identifiers, so
    // the driver's list can be freed straight after.
    JIX_VPTR result = hits > 0 ? objref_vector(list, hits) : JIX_GettmpLong(-1);
    JIX_MemFree(list, kSelectBuffer, MSG_RET);
    return result;
  }
  const std::vector<JIX_ULONG> found = select_views(dest, picture, x, y, bw, bh);
  // Comparing viewports finds no parts inside a view, so SUB_SELECTION receives the null
  // reference.
  put_null_objref(kw.sub_selection);
  if (found.empty()) return JIX_GettmpLong(-1);
  return objref_vector(found.data(), static_cast<JIX_LONG>(found.size()));
}

void igSrcDestSubSelFreeCB(UCHAR *data, int *ok, int action, JIX_ERRSTATE *errstate) {
  const int r = JIX_MemFreeErrstate(data, "igSrcDestSubSelFreeCB", action, errstate);
  if (ok) *ok = r;
}

}  // extern "C"
