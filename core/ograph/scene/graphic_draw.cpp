// Drawing of graphic atoms: DRAW pushes the atom's common state on the
// destination's device context around its DRAWSELF; GETCTM and the parent
// walk; GETDATAXYZRANGE; shader activation around the draw.
#include <cstring>
#include <vector>

#include "jix_export.h"

#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/container.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/view.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Elements 0, 5, 10 and 15, the multiples of 5, form the diagonal of a 4 by 4 matrix.
void identity(double m[16]) {
  for (int k = 0; k < 16; k++) m[k] = (k % 5 == 0) ? 1.0 : 0.0;
}

// m = m · b
void post_multiply(double m[16], const double b[16]) {
  // The product goes to a local array first because m is also an input.
  double out[16];
  JIX_MMMatMult_d(m, b, out);
  std::memcpy(m, out, sizeof out);
}

// m = a · m
void pre_multiply(const double a[16], double m[16]) {
  double out[16];
  JIX_MMMatMult_d(a, m, out);
  std::memcpy(m, out, sizeof out);
}

void conversion_of(JIX_HEAPVAR *obj, double m[16]) {
  const GrGraphicView *g = gr_graphic_part(obj);
  gr_conversion_matrix(g->xcoord_conv, g->ycoord_conv, g->zcoord_conv, m);
}

// Anything but an object reference gives 0, as does an empty array; a longer array gives its first
// element.
JIX_HVID objref_of(JIX_VPTR v) {
  if (!v || v->type != JIX_TYP_OBJREF) return 0;
  if (v->flags & JIX_VAR_ARRAY) return elements(v) > 0 ? reinterpret_cast<JIX_HVID *>(v->value.arr->data)[0] : 0;
  return v->value.hvid;
}

// The next object up from current: the last unused path element when it is
// a container holding current (then used up), else current's PARENT.
JIX_HVID next_up(JIX_HEAPVAR *current, const JIX_HVID *path, JIX_MEMINT &left) {
  // The path is used up from its end. With path {A, B} and left 2, B is tested first; if it
  // contains current, B is returned and left becomes 1. If not, left stays 2 and B is tried again
  // one step higher.
  if (left > 0 && JIX_igContainerContains(path[left - 1], current)) return path[--left];
  return gr_is_component(current) ? gr_component_part(current)->parent : 0;
}

JIX_IDENT *ident_of(const char *name) { return JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr); }

// Calls a function method when the object's class has it; the result as a
// LONG, or -1 when there is no such method.
JIX_LONG call_function(JIX_HEAPVAR *obj, const char *method, int argc, JIX_VPTR *argv) {
  JIX_IDENT *name = ident_of(method);
  if (!JIX_ObjFindMethod(obj->var.value.s.sdef->object, 1, name, 0, nullptr)) return -1;
  JIX_VPTR result = JIX_Gettmp();
  JIX_ObjCallMethod(JIX_OBJ_CALL_ORDINARY, name, obj, result, argc, argv, nullptr, nullptr, 0);
  // An undefined result becomes 0, which keeps it distinct from the -1 of a missing method.
  const JIX_LONG value = result->type == JIX_TYP_UNDEF ? 0 : JIX_LongScalar(result);
  JIX_Deltmp(result);
  return value;
}

// A procedure method is preferred; a function of that name is called otherwise and its result
// dropped. An object with neither is left alone.
void call_procedure(JIX_HEAPVAR *obj, const char *method, int argc, JIX_VPTR *argv) {
  JIX_IDENT *name = ident_of(method);
  const bool procedure = JIX_ObjFindMethod(obj->var.value.s.sdef->object, 0, name, 0, nullptr) != nullptr;
  if (!procedure && !JIX_ObjFindMethod(obj->var.value.s.sdef->object, 1, name, 0, nullptr)) return;
  JIX_VPTR result = procedure ? nullptr : JIX_Gettmp();
  JIX_ObjCallMethod(JIX_OBJ_CALL_ORDINARY, name, obj, result, argc, argv, nullptr, nullptr, 0);
  if (result) JIX_Deltmp(result);
}

}  // namespace

JIX_VPTR gr_graphic_getctm(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR destination, path, top;
  };
  static const JIX_KW_ITEM table[] = {
      {"DESTINATION", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, destination)},
      {"PATH", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, path)},
      {"TOP", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, top)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  // Positional arguments are collected here, apart from the keywords, with room for all argc of
  // them.
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc), nullptr);
  JIX_KWProcessByOffset(argc, argv, argk, table, plain.data(), 1, &scope.kw);
  JIX_HEAPVAR *self = self_of(argv[0]);
  const Kw &kw = scope.kw;
  // A keyword given with an undefined variable is treated as if it had not been given.
  const bool has_top = kw.top && kw.top->type != JIX_TYP_UNDEF;
  const bool has_dest = kw.destination && kw.destination->type != JIX_TYP_UNDEF;
  // TOP ends the walk at a model, while DESTINATION carries it on through the view, so the two
  // cannot be combined.
  if (has_top && has_dest) JIX_Message(JIX_M_KEYWORD_EXCLUSIVE, MSG_LONGJMP, "TOP and DESTINATION");
  JIX_HVID top = 0;
  if (has_top) {
    top = objref_of(kw.top);
    JIX_HEAPVAR *hv = top ? JIX_HeapVarHashFind(top) : nullptr;
    if (!gr_is_model(hv)) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "TOP", "JIXgrModel");
  }
  JIX_HEAPVAR *dest = nullptr;
  if (has_dest) {
    JIX_HVID d = objref_of(kw.destination);
    dest = d ? JIX_HeapVarHashFind(d) : nullptr;
    if (!gr_has_class(dest, kPredef_JIXGRSRCDEST))
      JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "DESTINATION", "JIXgrSrcDest");
  }
  std::vector<JIX_HVID> path;
  if (kw.path && kw.path->type != JIX_TYP_UNDEF) {
    if (kw.path->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(kw.path, MSG_LONGJMP);
    const JIX_HVID *ids = (kw.path->flags & JIX_VAR_ARRAY)
                              ? reinterpret_cast<const JIX_HVID *>(kw.path->value.arr->data)
                              : &kw.path->value.hvid;
    // A scalar reference is taken as a path of one element.
    path.assign(ids, ids + elements(kw.path));
  } else if (dest) {
    // Without PATH, a destination that is drawing at this moment supplies its own alias path, so a
    // call made from within a draw follows the instance being drawn and not merely the PARENT
    // links.
    auto *ctx = reinterpret_cast<JIX_DS_CONTEXT *>(static_cast<uintptr_t>(gr_srcdest_data(dest)->dev));
    if (ctx && (ctx->flags & JIX_DS_CTX_F_DRAWING))
      for (JIX_LONG64 i = 0; i < ctx->alias.count; i++) path.push_back(static_cast<JIX_HVID>(ctx->alias.ids[i]));
  }
  double m[16];
  // The view is looked for only when there is a destination. Without one, the result has neither
  // the eye translation nor the projection in it.
  JIX_HEAPVAR *view = dest ? JIX_igComponentNextParent(self, path.data(), static_cast<JIX_MEMINT>(path.size()))
                           : nullptr;
  JIX_igGraphicGetCTM(self, view, top, m, path.data(), static_cast<JIX_MEMINT>(path.size()));
  if (view) {
    // On into the view's clip coordinates, with the whole viewport's volume.
    double projection[16];
    JIX_igViewGetProjMat(gr_view_part(view), gr_srcdest_data(dest), projection, 1);
    post_multiply(m, projection);
  }
  JIX_VPTR out = nullptr;
  JIX_MEMINT dims[2] = {4, 4};
  auto *d = reinterpret_cast<double *>(JIX_MakeTempArray(JIX_TYP_DOUBLE, 2, dims, 0, &out));
  // The result is the transpose of m: the x translation, held in m[12], lands in d[3] (i = 0, k =
  // 3).
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 4; k++) d[4 * i + k] = m[i + 4 * k];
  return out;
}

// Each range end becomes end * scale + offset, where element 0 of a conversion is the offset and
// element 1 the scale. A range of 0 to 10 with the conversion {1, 2} gives 1 to 21. Only the axes
// whose output argument was passed are computed, and the result is 1 in every case.
JIX_VPTR gr_graphic_getdataxyzrange(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  const GrGraphicView *g = gr_graphic_part(self);
  const double *convs[3] = {g->xcoord_conv, g->ycoord_conv, g->zcoord_conv};
  const double *ranges[3] = {g->xrange, g->yrange, g->zrange};
  for (int axis = 0; axis < 3 && axis + 1 < argc; axis++) {
    JIX_VPTR tmp = nullptr;
    auto *d = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 2, 0, &tmp));
    d[0] = ranges[axis][0] * convs[axis][1] + convs[axis][0];
    d[1] = ranges[axis][1] * convs[axis][1] + convs[axis][0];
    JIX_VarCopy(tmp, argv[axis + 1]);
  }
  return JIX_GettmpLong(1);
}

void gr_graphic_draw(int argc, JIX_VPTR argv[], char *argk) { JIX_GrGraphicDraw(argc, argv, argk); }

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igGraphicGetCTM(JIX_HEAPVAR *obj, JIX_HEAPVAR *view, JIX_HVID top, double m[16], const JIX_HVID *path,
                         JIX_MEMINT path_length) {
  // Only a model brings a transform of its own; other objects start from the identity.
  const double *transform = gr_is_model(obj) ? gr_tag_field<double>(obj, "TRANSFORM") : nullptr;
  if (transform)
    std::memcpy(m, transform, 16 * sizeof(double));
  else
    identity(m);
  // A null path and a path holding a single 0 both mean that no path was given, so the walk
  // follows the PARENT links alone.
  if (!path || (path_length == 1 && path[0] == 0)) path_length = 0;
  JIX_MEMINT left = path_length;
  for (JIX_HEAPVAR *current = obj;;) {
    const JIX_HVID next = next_up(current, path, left);
    // The test comes before the step is multiplied in, so the transform of top itself is left out
    // of the result.
    if (!next || next == top) break;
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(next);
    if (!hv) break;
    double step[16];
    if (gr_is_model(hv)) {
      const double *t = gr_tag_field<double>(hv, "TRANSFORM");
      if (!t) break;
      std::memcpy(step, t, sizeof step);
    } else if (gr_has_class(hv, kPredef_JIXGRROIGROUP)) {
      // An ROI group has no TRANSFORM in this walk; its coordinate conversion takes that place.
      conversion_of(hv, step);
    } else {
      // Anything else, such as a view, ends the walk.
      break;
    }
    // Points are row vectors, so each outer step is multiplied on the right: the innermost
    // transform acts first and the outermost last.
    post_multiply(m, step);
    current = hv;
  }
  // Every path element has to be used up by now. An element that contains none of the objects
  // reached is never consumed, so left stays above 0 and the path is refused.
  if (left > 0) JIX_Message(JIX_M_GR2_BADALIASPATH, MSG_LONGJMP);
  // The atom's own conversion acts on raw data before any model transform, hence the
  // multiplication on the left. The flag is the one that decides in JIX_GrGraphicDraw whether this
  // matrix is pushed.
  if (gr_is_graphic(obj) && (gr_graphic_part(obj)->graphicflags & kGraphicRangeValid)) {
    double c[16];
    conversion_of(obj, c);
    pre_multiply(c, m);
  }
  if (view) {
    const double *eye = gr_tag_field<double>(view, "EYE");
    double t[16];
    identity(t);
    // Translating by the negated EYE puts the eye at the origin: with an eye at z = 4, a point at
    // z = 1 ends up at -3.
    if (eye)
      for (int k = 0; k < 3; k++) t[12 + k] = -eye[k];
    post_multiply(m, t);
  }
}

// Returns the nearest view above obj, following the path in the same way as the transform walk.
// The object itself is never the answer, even when it is a view.
JIX_HEAPVAR *JIX_igComponentNextParent(JIX_HEAPVAR *obj, const JIX_HVID *path, JIX_MEMINT path_length) {
  if (!path || (path_length == 1 && path[0] == 0)) path_length = 0;
  JIX_MEMINT left = path_length;
  // Parent links form a tree; the bound only stops a walk through a damaged one.
  JIX_HEAPVAR *current = obj;
  for (int steps = 0; current && steps < (1 << 20); steps++) {
    const JIX_HVID next = next_up(current, path, left);
    JIX_HEAPVAR *hv = next ? JIX_HeapVarHashFind(next) : nullptr;
    // A missing or dead parent ends the search, and so does a chain that leads back to where it
    // started.
    if (!hv || hv == obj) return nullptr;
    if (gr_has_class(hv, kPredef_JIXGRVIEW)) return hv;
    current = hv;
  }
  return nullptr;
}

// The object returned is the one to hand to JIX_igGraphicDeactivateShader, and it can be non-null
// although nothing was activated. *activated is only ever set to 1 here, so the caller must start
// it at 0.
JIX_HEAPVAR *JIX_igGraphicActivateShader(JIX_HVID shader, JIX_VPTR destination, int *activated) {
  if (!shader) return nullptr;
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(shader);
  if (!hv) {
    // MSG_RET reports the dead reference and lets the atom be drawn without a shader.
    JIX_Message(JIX_M_OBJREF_BAD, MSG_RET, JIX_HeapVarName(shader, 0, 1));
    return nullptr;
  }
  if (gr_has_class(hv, kPredef_JIXGRSHADER)) {
    JIX_VPTR args[1] = {destination};
    if (call_function(hv, "ACTIVATE", 1, args) == 1 && activated) *activated = 1;
    return hv;
  }
  if (!gr_has_class(hv, kPredef_JIXGRFILTERCHAIN)) return nullptr;
  // The member ids are copied before the first ACTIVATE, so a method that alters the chain does
  // not disturb the loop.
  const std::vector<JIX_HVID> members = container_items(container_part(hv));
  const JIX_LONG *force = gr_tag_field<JIX_LONG>(hv, "FORCE_FILTER");
  const JIX_LONG force_filter = force ? *force : 0;
  // The count covers the whole chain. Dead members and members that are not shaders are skipped
  // but still take up a position.
  const JIX_LONG count = static_cast<JIX_LONG>(members.size());
  for (JIX_LONG position = 0; position < count; position++) {
    JIX_HEAPVAR *member = JIX_HeapVarHashFind(members[static_cast<size_t>(position)]);
    if (!member) {
      JIX_Message(JIX_M_OBJREF_BAD, MSG_RET, JIX_HeapVarName(members[static_cast<size_t>(position)], 0, 1));
      continue;
    }
    if (!gr_has_class(member, kPredef_JIXGRSHADER)) continue;
    JIX_LONG *flags = gr_tag_field<JIX_LONG>(member, "FLAGS");
    const JIX_LONG saved = flags ? *flags : 0;
    // For the length of this call, bit 0x1 of the member's FLAGS follows the chain's FORCE_FILTER,
    // whatever the shader itself was set to.
    if (flags) *flags = force_filter ? (saved | 0x1) : (saved & ~0x1);
    JIX_VARIABLE pos{}, total{};
    pos.type = total.type = JIX_TYP_LONG;
    pos.value.l = position;
    total.value.l = count;
    JIX_VPTR args[3] = {destination, &pos, &total};
    const JIX_LONG result = call_function(member, "ACTIVATE", 3, args);
    if (result == 1 && activated) *activated = 1;
    // Puts back only bit 0x1 and keeps other changes that ACTIVATE made. With saved 0x5 and no
    // forcing, the call sees 0x4; if it adds 0x2, the result is 0x7. The member is looked up again
    // because ACTIVATE may have destroyed it.
    if (JIX_HEAPVAR *still = JIX_HeapVarHashFind(members[static_cast<size_t>(position)]))
      if (JIX_LONG *f = gr_tag_field<JIX_LONG>(still, "FLAGS")) *f = (*f & ~0x1) | (saved & 0x1);
  }
  // The chain is found again by id for the same reason, so null is possible even after a
  // successful activation.
  return JIX_HeapVarHashFind(shader);
}

// Works through a chain in the same forward order as the activation and calls DEACTIVATE on every
// shader still alive, including those whose ACTIVATE did not return 1.
void JIX_igGraphicDeactivateShader(JIX_HEAPVAR *shader, JIX_VPTR destination) {
  if (!shader) return;
  JIX_VPTR args[1] = {destination};
  if (gr_has_class(shader, kPredef_JIXGRSHADER)) {
    call_procedure(shader, "DEACTIVATE", 1, args);
    return;
  }
  if (!gr_has_class(shader, kPredef_JIXGRFILTERCHAIN)) return;
  for (JIX_HVID id : container_items(container_part(shader))) {
    JIX_HEAPVAR *member = JIX_HeapVarHashFind(id);
    if (!member) {
      JIX_Message(JIX_M_OBJREF_BAD, MSG_RET, JIX_HeapVarName(id, 0, 1));
      continue;
    }
    if (gr_has_class(member, kPredef_JIXGRSHADER)) call_procedure(member, "DEACTIVATE", 1, args);
  }
}

void JIX_GrGraphicDraw(int argc, JIX_VPTR argv[], char *argk) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  const GrGraphicView *g = gr_graphic_part(self);
  // A hidden atom, or a call without a destination, draws nothing and leaves the device context
  // alone.
  if (g->comp.hide || argc < 2) return;
  JIX_HEAPVAR *dest = JIX_ObjValidate(objref_of(argv[1]), MSG_LONGJMP);
  DestinationHold hold(dest->hvid);
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  auto *ctx = reinterpret_cast<JIX_DS_CONTEXT *>(static_cast<uintptr_t>(sd->dev));
  if (!ctx) return;
  JIX_DS_TABLE *t = ctx->table;
  // Kept in a local because it is needed after DRAWSELF, when sd is no longer relied on.
  const JIX_HVID dest_palette = sd->palette;

  // The atom's palette applies only when the destination's colour model is 0. The result is
  // remembered so that the same decision governs the restoring.
  const bool palette_changed = g->palette && sd->colormodel == 0;
  if (palette_changed) ctx->palette = static_cast<JIX_LONG>(g->palette);
  if (JIX_VPTR colour = JIX_igGraphicGetColorVar(self)) {
    JIX_GR_COLOR c{};
    JIX_igInitColorFromVPTR(&c, colour, 1);
    JIX_igSrcDestSetColor(sd, &c);
  }
  t->SetAlphaChannel(ctx, g->alphachannel);
  // Remembered, not tested again later: DRAWSELF may change the flag, and the push and the pop
  // have to stay paired.
  const bool pushed = (g->graphicflags & kGraphicRangeValid) != 0;
  if (pushed) {
    double c[16];
    gr_conversion_matrix(g->xcoord_conv, g->ycoord_conv, g->zcoord_conv, c);
    t->PushMatrix(ctx, MSG_LONGJMP, nullptr);
    t->MultMatrix(ctx, c);
  }
  int planes = 0, first_plane = 0;
  JIX_HEAPVAR *clip = g->clip_planes ? JIX_HeapVarHashFind(g->clip_planes) : nullptr;
  if (clip) {
    // A plane takes four doubles, so an array of 8 elements holds 2 planes. The index returned by
    // SetClipPlanes is needed to remove exactly these planes again.
    planes = static_cast<int>(elements(&clip->var) / 4);
    first_plane = t->SetClipPlanes(ctx, planes, reinterpret_cast<const double *>(clip->var.value.arr->data));
  }
  // For all three overrides, 0 leaves the current setting alone. For the test and write disables,
  // 1 switches the feature off and another nonzero value switches it on; the function value is
  // passed on unchanged.
  const JIX_LONG dtd = g->depth_test_disable, dtf = g->depth_test_function, dwd = g->depth_write_disable;
  int saved_test = 0, saved_function = 0, saved_write = 0;
  if (dtd) {
    saved_test = t->GetDepthTest(ctx);
    t->SetDepthTest(ctx, dtd == 1 ? 0 : 1);
  }
  if (dtf) {
    saved_function = t->GetDepthFunction(ctx);
    t->SetDepthFunction(ctx, static_cast<int>(dtf));
  }
  if (dwd) {
    saved_write = t->GetDepthWrite(ctx);
    t->SetDepthWrite(ctx, dwd == 1 ? 0 : 1);
  }
  int activated = 0;
  const JIX_HVID shader_id = g->shader;
  JIX_HEAPVAR *shader = JIX_igGraphicActivateShader(shader_id, argv[1], &activated);
  // DRAWSELF gets the arguments of DRAW without the atom itself, so the destination comes first.
  JIX_igSrcDestCallDraw(ctx, JIX_OBJ_CALL_ORDINARY, ident_predef(kPredef_DRAWSELF), self, nullptr, argc - 1,
                        argv + 1, argk, nullptr, 0);
  // The atom's DRAWSELF may have changed or destroyed anything but the
  // values kept above.
  if (activated && shader && (shader = JIX_HeapVarHashFind(shader_id)))
    JIX_igGraphicDeactivateShader(shader, argv[1]);
  // Only what was overridden is put back, using the local copies taken before the draw and not the
  // fields of the atom.
  if (dwd) t->SetDepthWrite(ctx, saved_write);
  if (dtf) t->SetDepthFunction(ctx, saved_function);
  if (dtd) t->SetDepthTest(ctx, saved_test);
  if (clip) t->RemoveClipPlanes(ctx, first_plane, planes);
  // The context goes back to the destination's palette as it was read at the start.
  if (palette_changed) ctx->palette = static_cast<JIX_LONG>(dest_palette);
  if (pushed) t->PopMatrix(ctx, MSG_LONGJMP, nullptr);
}

}  // extern "C"
