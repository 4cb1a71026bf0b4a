// JIXgrTessellator: INIT, ADDPOLYGON, TESSELLATE, RESET, CLEANUP, and the
// one-call triangulation of a float vertex array for C callers.
//
// Output vertex order: the nodes are walked newest first, so the vertices of
// the polygon added last come first, then those of the one added before it,
// and the vertices the tessellator made at crossings follow them all.
#include "ograph/scene/attributes/tessellator.hpp"
#include "runtime/heap/heap.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

constexpr JIX_INT kTessVersion = 851;
constexpr int kMask = 1;

// The _given fields tell an absent keyword from one that was passed. auxdata and polygon are also
// tested for null before use, so a given keyword without a variable counts as absent.
struct AddKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR auxdata;
  int auxdata_given;
  JIX_LONG interior;
  int interior_given;
  JIX_VPTR polygon;
  int polygon_given;
};

// auxdata is the caller's own variable, written only once the triangulation has succeeded. There
// are no _given fields: a null auxdata means nobody asked for the auxiliary output.
struct TessKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR auxdata;
  JIX_LONG quiet;
};

const JIX_KW_ITEM *add_table() {
  static const JIX_KW_ITEM t[] = {
      {"AUXDATA", 0, kMask, JIX_KW_VIN, JIX_KW_OFFSET(AddKw, auxdata_given), JIX_KW_OFFSET(AddKw, auxdata)},
      {"INTERIOR", JIX_TYP_LONG, kMask, 0, JIX_KW_OFFSET(AddKw, interior_given), JIX_KW_OFFSET(AddKw, interior)},
      {"POLYGON", 0, kMask, JIX_KW_VIN, JIX_KW_OFFSET(AddKw, polygon_given), JIX_KW_OFFSET(AddKw, polygon)},
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
  return t;
}

const JIX_KW_ITEM *tess_table() {
  static const JIX_KW_ITEM t[] = {
      {"AUXDATA", 0, kMask, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TessKw, auxdata)},
      {"QUIET", JIX_TYP_LONG, kMask, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TessKw, quiet)},
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
  return t;
}

// Id 0 stands for "none" in the list head and in the node fields, so it gives null just as an id
// whose heap variable no longer exists does.
JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

// The lookup makes a second delete harmless: ids that are 0 or already gone are passed over, so
// callers need not track which ones remain.
void delete_if_live(JIX_HVID id) {
  if (live(id)) JIX_HeapVarDelete(id, nullptr, 0);
}

const char *name_of(JIX_VPTR v) { return JIX_VarName(v); }

// The heap variables one ADDPOLYGON has made; deleted again unless the
// call completes.
struct Made {
  std::vector<JIX_HVID> ids;
  bool kept = false;
  ~Made() {
    // An error raised anywhere in ADDPOLYGON unwinds through here, which is what keeps half-built
    // polygons out of the heap. kept must be set only once the list head refers to the new node.
    if (!kept)
      for (JIX_HVID id : ids) delete_if_live(id);
  }
  // A private pointer heap variable taking over the temporary tmp.
  JIX_HVID hold(JIX_VPTR tmp) {
    // The id is recorded at once, so an error in any later step still finds the variable. The
    // temporary belongs to the heap variable from here on and must not be released by the caller.
    JIX_HEAPVAR *hv = jix::heap_hold_temp(JIX_TYP_PTR, tmp);
    ids.push_back(hv->hvid);
    return hv->hvid;
  }
};

// A temporary that is released when the scope ends (null is ignored).
struct TmpScope {
  JIX_VPTR v = nullptr;
  ~TmpScope() {
    if (v) JIX_Deltmp(v);
  }
};

// Vertex and connectivity counts are stored in nodes as JIX_LONG, so larger arrays have to be
// refused before the casts in ADDPOLYGON.
constexpr JIX_MEMINT kEltLimit = std::numeric_limits<int32_t>::max();

// v as an array within the 32-bit element limit, else the given refusals.
void need_array(JIX_VPTR v, bool named_messages) {
  // Positional arguments use the MessageVE forms (false); the POLYGON and AUXDATA keywords use the
  // messages that carry the variable's name (true). Neither branch returns after a refusal, so
  // callers may use value.arr straight away.
  if (!(v->flags & JIX_VAR_ARRAY)) {
    if (named_messages)
      JIX_Message(JIX_M_NOTARRAY, MSG_LONGJMP, name_of(v));
    else
      JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  }
  if (v->value.arr->n_elts > kEltLimit) {
    if (named_messages)
      JIX_Message(JIX_M_NOMEMINT64, MSG_LONGJMP, name_of(v));
    else
      JIX_MessageVE_NOMEMINT64(v, MSG_LONGJMP);
  }
}

// The elements of an array as type (a converted copy lives in scope).
template <class T> const T *elements(JIX_VPTR v, int type, TmpScope &scope) {
  JIX_VPTR c = JIX_VarTypeConvert(v, type);
  // When the type already matches, the conversion hands back v itself. That is the caller's
  // variable and must not be released, so scope takes only a real copy. The returned pointer is
  // good only while scope lives.
  if (c != v) scope.v = c;
  return reinterpret_cast<const T *>(c->value.arr->data);
}

// Copies the vertex arguments into a new [3, n] array of T (z 0 when
// absent); NaN or infinity is refused.
template <class T> JIX_VPTR gather_vertices(int n_args, JIX_VPTR *args, JIX_MEMINT n, bool v_form, int type) {
  // Three components are stored even for 2-D input, because nodes_of and TESSELLATE count on
  // exactly 3 * iverts elements per node.
  JIX_MEMINT dims[2] = {3, n};
  JIX_VPTR out = nullptr;
  // The zero fill supplies the missing z; the loops below write only the components that were
  // passed.
  T *xyz = reinterpret_cast<T *>(JIX_MakeTempArray(type, 2, dims, JIX_ARR_FILL_ZERO, &out));
  try {
    if (v_form) {
      TmpScope s;
      const T *v = elements<T>(args[0], type, s);
      const JIX_MEMINT d0 = args[0]->value.arr->dim[0];
      // For a [2, n] array, vertex 1 is read from v[2] and v[3] and written to xyz[3] and xyz[4],
      // while xyz[5] keeps its zero.
      for (JIX_MEMINT i = 0; i < n; ++i)
        for (JIX_MEMINT k = 0; k < d0; ++k) xyz[3 * i + k] = v[d0 * i + k];
    } else {
      // Separate arrays each fill one component: argument a goes to every third element starting
      // at a, so y of vertex 2 lands in xyz[7].
      for (int a = 0; a < n_args; ++a) {
        TmpScope s;
        const T *c = elements<T>(args[a], type, s);
        for (JIX_MEMINT i = 0; i < n; ++i) xyz[3 * i + a] = c[i];
      }
    }
    // The check runs on the gathered array, so one loop covers both argument forms; the padded
    // zeros pass it.
    for (JIX_MEMINT i = 0; i < 3 * n; ++i)
      if (!std::isfinite(xyz[i])) JIX_Message(JIX_M_GR2_TESS_BADDATA, MSG_LONGJMP, " (NaN or Inf)");
  } catch (...) {
    // No Made object holds the array yet, so an error from a conversion or from the check has to
    // release it here.
    JIX_Deltmp(out);
    throw;
  }
  return out;
}

JIX_HEAPVAR *self_of_tess(JIX_VPTR v) { return self_of(v); }

std::string ptr_name(JIX_HVID id) { return "<PtrHeapVar" + std::to_string(id) + ">"; }

// The nodes from hvidlist, newest first; a node whose heap variable is gone,
// or whose data no longer fit its counts, is refused (-780).
std::vector<GrTessNodeView> nodes_of(const GrTessView &t) {
  std::vector<GrTessNodeView> nodes;
  for (JIX_HVID id = t.hvidlist; id;) {
    JIX_HEAPVAR *hv = live(id);
    const GrTessNodeView *n = hv ? gr_tess_node(hv) : nullptr;
    JIX_HEAPVAR *data = n ? live(n->data) : nullptr;
    // TESSELLATE reads the vertex data through raw pointers with no further checks, so the type
    // and length are settled here. A node with iverts 4 must have 12 float or double elements.
    const bool fits = data && (data->var.flags & JIX_VAR_ARRAY) &&
                      (data->var.type == JIX_TYP_FLOAT || data->var.type == JIX_TYP_DOUBLE) &&
                      data->var.value.arr->n_elts == 3 * static_cast<JIX_MEMINT>(n->iverts);
    if (!fits) JIX_Message(JIX_M_OBJREF_BAD, MSG_LONGJMP, ptr_name(id).c_str());
    nodes.push_back(*n);
    id = n->next;
  }
  return nodes;
}

// The body of CLEANUP (quiet: stops at a lost node) and RESET (a lost node
// is refused with -780).
void release_nodes(JIX_HEAPVAR *self, bool quiet) {
  // The object is looked up again by id after each round of deletions instead of being kept as a
  // pointer, and its fields are updated only if it still exists.
  const JIX_HVID self_id = self->hvid;
  JIX_HVID id = gr_tess_part(self)->hvidlist;
  while (id) {
    JIX_HEAPVAR *hv = live(id);
    if (!hv) {
      if (quiet) break;
      JIX_Message(JIX_M_OBJREF_BAD, MSG_LONGJMP, ptr_name(id).c_str());
    }
    // A copy, because next is still needed after the node's own heap variable has been deleted.
    const GrTessNodeView n = *gr_tess_node(hv);
    // conn and auxdata are 0 for a polygon added without those keywords; delete_if_live skips
    // them.
    for (JIX_HVID held : {n.data, n.conn, n.auxdata}) delete_if_live(held);
    delete_if_live(id);
    id = n.next;
    // Keep the object consistent at every step: a refusal further down
    // leaves the nodes still to go.
    if (JIX_HEAPVAR *s = JIX_HeapVarHashFind(self_id)) gr_tess_part(s)->hvidlist = id;
  }
  if (JIX_HEAPVAR *s = JIX_HeapVarHashFind(self_id)) {
    GrTessView *t = gr_tess_part(s);
    // Back to the state INIT leaves. With iverts 0 and iauxsize -1, the next ADDPOLYGON is again
    // free to decide whether there is auxiliary data and how wide it is.
    t->hvidlist = 0;
    t->flags = 0;
    t->iverts = 0;
    t->iauxsize = -1;
    t->iauxtype = 0;
  }
}

// Ends the tessellator when an error leaves TESSELLATE between its creation and the explicit
// cleanup.
struct TessHandle {
  void *t;
  ~TessHandle() { JIX_MesaTessCleanup(t); }
};

// Owns a block handed out by JIX_MesaTessEnd, so errors raised while the results are being built
// do not leak it.
struct MemScope {
  void *p = nullptr;
  ~MemScope() {
    if (p) JIX_MemFreeQuiet(p);
  }
};

// Writes n doubles into a new array of type (any numeric type) of dims.
void store_converted(JIX_VPTR out, int type, int n_dim, JIX_MEMINT *dims, const std::vector<double> &values) {
  JIX_VPTR d = nullptr;
  std::memcpy(JIX_MakeTempArray(JIX_TYP_DOUBLE, n_dim, dims, JIX_ARR_FILL_NONE, &d), values.data(),
              values.size() * sizeof(double));
  // With an undefined type there is nothing to convert to, and the values are delivered as
  // doubles.
  if (type != JIX_TYP_DOUBLE && type != JIX_TYP_UNDEF) {
    JIX_VPTR c = nullptr;
    try {
      c = JIX_VarTypeConvert(d, type);
    } catch (...) {
      JIX_Deltmp(d);
      throw;
    }
    // The conversion may return d itself; releasing it then would destroy the result about to be
    // copied.
    if (c != d) JIX_Deltmp(d);
    d = c;
  }
  JIX_VarCopy(d, out);
}

}  // namespace

GrTessView *gr_tess_part(JIX_HEAPVAR *obj) {
  // The class part is found by tag name because its offset depends on the object's structure
  // definition; a class that inherits from this one may have it at another place.
  const JIX_MEMINT off =
      JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRTESSELLATOR_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrTessView *>(obj->var.value.s.arr->data + off);
}

GrTessNodeView *gr_tess_node(JIX_HEAPVAR *node) {
  return reinterpret_cast<GrTessNodeView *>(node->var.value.s.arr->data);
}

JIX_VPTR gr_tess_init(int, JIX_VPTR argv[], char *) {
  GrTessView *t = gr_tess_part(self_of_tess(argv[0]));
  t->version = kTessVersion;
  t->flags = 0;
  t->iverts = 0;
  t->hvidlist = 0;
  // -1 means that no width is fixed yet; the first polygon with AUXDATA sets it.
  t->iauxsize = -1;
  t->iauxtype = 0;
  return JIX_GettmpLong(1);
}

void gr_tess_addpolygon(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n_plain] = KwArgs<AddKw>(argc, argv, argk, add_table(), kMask);
  const JIX_HVID self_id = self_of_tess(plain[0])->hvid;
  // A working copy. The object itself is written only at the very end, so a refusal at any step
  // leaves its list, counts and flags as they were.
  GrTessView t = *gr_tess_part(JIX_HeapVarHashFind(self_id));

  // 1, 2: keywords that concern the whole object.
  if (kw.interior_given && kw.interior) JIX_Message(JIX_M_GR2_TESS_INT_IGN, MSG_INFO);
  const bool aux = kw.auxdata_given && kw.auxdata;
  JIX_LONG flags = t.flags;
  // Only the first polygon can switch auxiliary data on. After that all must agree: a polygon with
  // AUXDATA following one without it is refused, and so is the reverse.
  if (t.iverts == 0 && aux) flags |= kTessHasAux;
  if (((flags & kTessHasAux) != 0) != aux) JIX_Message(JIX_M_GR2_TESS_AUX_REQ, MSG_LONGJMP);

  // 3: the vertex arguments.
  const int n_args = n_plain - 1;
  JIX_VPTR *args = plain.data() + 1;
  for (int a = 0; a < n_args; ++a) need_array(args[a], false);
  JIX_MEMINT n = 0;
  // A single argument holds whole vertices as [2, n] or [3, n]; a [3, 5] array has 15 elements and
  // gives n = 5. Two or three arguments are one vector per component, all of the same length.
  if (n_args == 1) {
    const JIX_ARRAY *arr = args[0]->value.arr;
    if (arr->n_dim != 2) JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, 2, name_of(args[0]));
    if (arr->dim[0] != 2 && arr->dim[0] != 3) JIX_Message(JIX_M_PLOTS_BADDIM, MSG_LONGJMP);
    n = arr->n_elts / arr->dim[0];
    // Flags are only added to, never removed, before a reset. One polygon with z therefore makes
    // the whole output 3-D, and earlier 2-D polygons appear in it with z 0.
    if (arr->dim[0] == 3) flags |= kTessHasZ;
  } else {
    for (int a = 0; a < n_args; ++a)
      if (args[a]->value.arr->n_dim != 1) {
        if (n_args == 2)
          JIX_Message(JIX_M_GR2_IMAGEARRDIM, MSG_LONGJMP, "1");
        else
          JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, 1, "");
      }
    n = args[0]->value.arr->n_elts;
    for (int a = 1; a < n_args; ++a)
      if (args[a]->value.arr->n_elts != n)
        JIX_Message(n_args == 2 ? JIX_M_POLYFILL_BADXY : JIX_M_CNTSRF_INCOMPAT, MSG_LONGJMP);
    if (n_args == 3) flags |= kTessHasZ;
  }
  bool as_double = false;
  // One double argument is enough for this polygon to be stored as double. Polygons added earlier
  // keep their own type, but the flag makes the joint output double.
  for (int a = 0; a < n_args; ++a) as_double = as_double || args[a]->type == JIX_TYP_DOUBLE;
  if (as_double) flags |= kTessDouble;

  // 4: the vertices, copied.
  Made made;
  JIX_VPTR xyz = as_double ? gather_vertices<double>(n_args, args, n, n_args == 1, JIX_TYP_DOUBLE)
                           : gather_vertices<float>(n_args, args, n, n_args == 1, JIX_TYP_FLOAT);
  GrTessNodeView node{};
  node.iverts = static_cast<JIX_LONG>(n);
  // Held at once, so that a refused POLYGON or AUXDATA further down also removes the vertices.
  node.data = made.hold(xyz);

  // 5: the contour list, validated (and repaired) against the vertices.
  node.ipolys = 1;
  if (kw.polygon_given && kw.polygon) {
    need_array(kw.polygon, true);
    JIX_VPTR conn = JIX_VarTypeConvert(kw.polygon, JIX_TYP_LONG);
    if (conn == kw.polygon) {
      // Not the caller's array: the object keeps a copy of its own.
      JIX_VPTR copy = nullptr;
      JIX_MakeTempArray(JIX_TYP_LONG, conn->value.arr->n_dim, conn->value.arr->dim, JIX_ARR_FILL_NONE, &copy);
      std::memcpy(copy->value.arr->data, conn->value.arr->data, conn->value.arr->arr_len);
      conn = copy;
    }
    node.iconn = static_cast<JIX_LONG>(conn->value.arr->n_elts);
    node.conn = made.hold(conn);
    // The temporary now belongs to the heap variable, so its data are reached through the id. The
    // validation may change the list in place, which is why it must work on the object's copy.
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(node.conn);
    JIX_LONG64 count = 0;
    JIX_GrPolyMakeConnArrValid(reinterpret_cast<JIX_LONG *>(hv->var.value.arr->data), node.iconn, n, &count, 0);
    node.ipolys = static_cast<JIX_LONG>(count);
  }

  // 6: the auxiliary data.
  JIX_LONG auxsize = t.iauxsize, auxtype = t.iauxtype;
  if (aux) {
    JIX_VPTR a = kw.auxdata;
    need_array(a, true);
    if (a->value.arr->n_dim != 2) JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, 2, name_of(a));
    // The first polygon fixes the width. If it passes [2, 4] for 4 vertices, a later polygon of 6
    // vertices must pass [2, 6].
    if (auxsize == -1) auxsize = static_cast<JIX_LONG>(a->value.arr->dim[0]);
    if (a->value.arr->dim[0] != auxsize || a->value.arr->dim[1] != n)
      JIX_Message(JIX_M_ARRAY_2DDIMMISMATCH, MSG_LONGJMP, static_cast<int>(auxsize), static_cast<int>(n),
                  name_of(a));
    // The newest polygon's type replaces the earlier one, and TESSELLATE converts the whole
    // auxiliary output to it. The values are stored as double whatever their type, as the
    // tessellator takes them.
    auxtype = a->type;
    JIX_MEMINT dims[2] = {auxsize, n};
    JIX_VPTR copy = nullptr;
    double *d = reinterpret_cast<double *>(JIX_MakeTempArray(JIX_TYP_DOUBLE, 2, dims, JIX_ARR_FILL_NONE, &copy));
    try {
      TmpScope s;
      const double *src = elements<double>(a, JIX_TYP_DOUBLE, s);
      std::memcpy(d, src, sizeof(double) * static_cast<size_t>(auxsize * n));
    } catch (...) {
      JIX_Deltmp(copy);
      throw;
    }
    node.auxdata = made.hold(copy);
  }

  // 7: the node, newest first.
  node.next = t.hvidlist;
  JIX_VPTR tmp = nullptr;
  JIX_MEMINT one = 1;
  JIX_ERRSTATE es{};
  UCHAR *data = reinterpret_cast<UCHAR *>(
      JIX_MakeTempStructErrstate(JIX_StructDefJIXGRTESSELLATOR_NODE(), 1, &one, &tmp, 1, MSG_SUPPRESS, &es));
  if (!data) JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  std::memcpy(data, &node, sizeof node);
  JIX_HVID node_id = 0;
  try {
    node_id = JIX_HeapVarNew(JIX_TYP_PTR, tmp, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP)->hvid;
  } catch (...) {
    // The node is zeroed before release so that the temporary no longer carries ids of variables
    // that made is about to delete.
    std::memset(data, 0, sizeof node);
    JIX_Deltmp(tmp);
    throw;
  }
  JIX_Deltmp(tmp);
  JIX_HEAPVAR *self = JIX_HeapVarHashFind(self_id);
  if (!self) {
    // The node is complete but has no owner, so it joins the ids that made deletes during the
    // unwinding.
    made.ids.push_back(node_id);
    JIX_Message(JIX_M_OBJREF_BAD, MSG_LONGJMP, "");
  }
  // From here on the node belongs to the object. Only plain assignments follow, so the object
  // cannot end up partly updated.
  made.kept = true;
  GrTessView *tv = gr_tess_part(self);
  tv->hvidlist = node_id;
  tv->iverts += node.iverts;
  tv->flags = flags;
  tv->iauxsize = auxsize;
  tv->iauxtype = auxtype;
}

JIX_VPTR gr_tess_tessellate(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<TessKw>(argc, argv, argk, tess_table(), kMask);
  const GrTessView t = *gr_tess_part(self_of_tess(plain[0]));
  const JIX_MEMINT dims_out = (t.flags & kTessHasZ) ? 3 : 2;
  if (!t.hvidlist) JIX_Message(JIX_M_GR2_TESS_NOPOLYS, MSG_LONGJMP, "");
  // All nodes are checked before the tessellator is created, so a damaged list is refused with
  // nothing yet to undo.
  const std::vector<GrTessNodeView> nodes = nodes_of(t);
  JIX_LONG total = 0;
  for (const GrTessNodeView &n : nodes) total += n.iverts;

  TessHandle tess{JIX_MesaTessInit(kw.quiet ? 1 : 0)};
  if (!tess.t) JIX_Message(JIX_M_GR2_TESS_NOGLU, MSG_LONGJMP);
  JIX_MesaTessBegin(tess.t);

  // An iauxsize of -1 becomes 0, which turns off all the auxiliary steps below.
  const JIX_LONG naux = t.iauxsize > 0 ? t.iauxsize : 0;
  std::vector<double> aux;
  if (naux > 0) {
    // One row per vertex in node order. The zero fill stays in place for a node whose auxiliary
    // array is gone or has the wrong size.
    aux.assign(static_cast<size_t>(naux) * static_cast<size_t>(total), 0.0);
    size_t at = 0;
    for (const GrTessNodeView &n : nodes) {
      JIX_HEAPVAR *hv = live(n.auxdata);
      const size_t count = static_cast<size_t>(naux) * static_cast<size_t>(n.iverts);
      if (hv && (hv->var.flags & JIX_VAR_ARRAY) && hv->var.type == JIX_TYP_DOUBLE &&
          static_cast<size_t>(hv->var.value.arr->n_elts) == count)
        std::memcpy(aux.data() + at, hv->var.value.arr->data, count * sizeof(double));
      // Advances even when nothing was copied, to keep later rows beside their vertices. With naux
      // 2 and nodes of 4 and 3 vertices, the second node starts at element 8 of 14.
      at += count;
    }
  }

  JIX_LONG base = 0;
  for (const GrTessNodeView &n : nodes) {
    JIX_HEAPVAR *data = JIX_HeapVarHashFind(n.data);
    JIX_HEAPVAR *conn_hv = live(n.conn);
    const JIX_LONG *conn = nullptr;
    JIX_LONG count = n.iverts;
    // A connectivity list is used only while its type and length still match the node; otherwise
    // the node's vertices are taken in order as one contour.
    if (conn_hv && (conn_hv->var.flags & JIX_VAR_ARRAY) && conn_hv->var.type == JIX_TYP_LONG &&
        conn_hv->var.value.arr->n_elts == n.iconn) {
      conn = reinterpret_cast<const JIX_LONG *>(conn_hv->var.value.arr->data);
      count = n.iconn;
    }
    if (data->var.type == JIX_TYP_DOUBLE)
      JIX_MesaTessContour_d(tess.t, reinterpret_cast<const double *>(data->var.value.arr->data), conn, count, base);
    else
      JIX_MesaTessContour(tess.t, reinterpret_cast<const float *>(data->var.value.arr->data), conn, count, base);
    // base is the number of vertices in the nodes already passed on, matching the order in which
    // the vertices are written out below. After a first node of 4 vertices, the second starts at
    // 4.
    base += n.iverts;
  }

  JIX_LONG len = 0, n_new = 0;
  double *made = nullptr;
  JIX_ERRSTATE es{};
  MemScope list{
      JIX_MesaTessEnd(tess.t, total, &len, &made, &n_new, naux > 0 ? aux.data() : nullptr, naux, MSG_SUPPRESS, &es)};
  // made is filled in by JIX_MesaTessEnd, so this scope can be set up only after that call.
  MemScope made_scope{made};
  JIX_MesaTessCleanup(tess.t);
  // Cleared so that the destructor does not pass on a handle that has already been cleaned up.
  tess.t = nullptr;
  if (!list.p) JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  // No triangles is not an error: the result is 0 and the caller's output variables are left
  // untouched.
  if (len <= 2) return JIX_GettmpLong(0);

  // The triangles.
  JIX_VPTR polys = nullptr;
  std::memcpy(JIX_MakeTempVector(JIX_TYP_LONG, len, JIX_ARR_FILL_NONE, &polys), list.p,
              sizeof(JIX_LONG) * static_cast<size_t>(len));
  // The vertices, newest polygon first, then the ones made.
  const JIX_MEMINT n_out = static_cast<JIX_MEMINT>(total) + n_new;
  JIX_MEMINT vdims[2] = {dims_out, n_out};
  const bool out_double = (t.flags & kTessDouble) != 0;
  JIX_VPTR verts = nullptr;
  char *vdata = JIX_MakeTempArray(out_double ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT, 2, vdims, JIX_ARR_FILL_NONE, &verts);
  auto put = [&](JIX_MEMINT i, int k, double value) {
    if (out_double)
      reinterpret_cast<double *>(vdata)[dims_out * i + k] = value;
    else
      reinterpret_cast<float *>(vdata)[dims_out * i + k] = static_cast<float>(value);
  };
  JIX_MEMINT at = 0;
  for (const GrTessNodeView &n : nodes) {
    JIX_HEAPVAR *data = JIX_HeapVarHashFind(n.data);
    const bool d = data->var.type == JIX_TYP_DOUBLE;
    const auto *dd = reinterpret_cast<const double *>(data->var.value.arr->data);
    const auto *fd = reinterpret_cast<const float *>(data->var.value.arr->data);
    // Stored vertices have three components whatever the output has; for 2-D output the loop over
    // k stops before z.
    for (JIX_MEMINT i = 0; i < n.iverts; ++i, ++at)
      for (int k = 0; k < dims_out; ++k) put(at, k, d ? dd[3 * i + k] : fd[3 * i + k]);
  }
  // Each vertex made at a crossing is a record of x, y, z followed by its auxiliary values. With
  // naux 2 the stride is 5, so record 1 has its position at mv[5] to mv[7] and its auxiliary
  // values at mv[8] and mv[9].
  const JIX_MEMINT stride = 3 + naux;
  const double *mv = static_cast<const double *>(made_scope.p);
  for (JIX_MEMINT j = 0; j < n_new; ++j, ++at)
    for (int k = 0; k < dims_out; ++k) put(at, k, mv[stride * j + k]);

  try {
    if (kw.auxdata && naux > 0) {
      std::vector<double> all(aux);
      all.resize(static_cast<size_t>(naux * n_out));
      // The rows for the made vertices follow those of the input. With naux 2, total 7, j 0 and k
      // 1, all[15] receives mv[4].
      for (JIX_MEMINT j = 0; j < n_new; ++j)
        for (JIX_LONG k = 0; k < naux; ++k)
          all[static_cast<size_t>(naux * (total + j) + k)] = mv[stride * j + 3 + k];
      JIX_MEMINT adims[2] = {naux, n_out};
      store_converted(kw.auxdata, t.iauxtype, 2, adims, all);
    }
    JIX_VarCopy(polys, plain[2]);
    // The copy has used up the temporary; clearing the pointer keeps the handler from releasing it
    // again if the next copy fails.
    polys = nullptr;
    JIX_VarCopy(verts, plain[1]);
  } catch (...) {
    if (polys) JIX_Deltmp(polys);
    JIX_Deltmp(verts);
    throw;
  }
  return JIX_GettmpLong(1);
}

void gr_tess_reset(int, JIX_VPTR argv[], char *) { release_nodes(self_of_tess(argv[0]), false); }

void gr_tess_cleanup(int, JIX_VPTR argv[], char *) { release_nodes(self_of_tess(argv[0]), true); }

}  // namespace jix

extern "C" {

// Vertices are packed x, y, z floats. The returned list, and *new_vertices when set, belong to the
// caller. *new_vertices stays null when no vertex was added; otherwise it holds the input vertices
// followed by the added ones, and *n_vertices grows to match. Null is returned for unusable
// arguments, for errors and when there are no triangles.
JIX_EXPORT JIX_LONG *JIX_igTessTriangulatePolygon(const float *vertices, JIX_LONG *n_vertices, const JIX_LONG *conn,
                                                  JIX_LONG conn_len, JIX_LONG *result_len, float **new_vertices,
                                                  int action, JIX_ERRSTATE *errstate) {
  // Set before the argument checks, so the caller finds null here after an early return too.
  if (new_vertices) *new_vertices = nullptr;
  if (!vertices || !n_vertices || !result_len || !new_vertices || *n_vertices <= 0) return nullptr;
  *result_len = 0;
  JIX_ERRSTATE local{};
  // errstate is optional; the local record lets the calls below report into one in either case.
  if (!errstate) errstate = &local;
  void *tess = JIX_MesaTessInit(0);
  if (!tess) {
    JIX_Message(JIX_M_GR2_TESS_NOGLU, MSG_RET);
    return nullptr;
  }
  JIX_MesaTessBegin(tess);
  const JIX_LONG n = *n_vertices;
  // Without conn the vertices form one contour in order, and conn_len is ignored.
  JIX_MesaTessContour(tess, vertices, conn, conn ? conn_len : n, 0);
  JIX_LONG len = 0, n_new = 0;
  double *made = nullptr;
  auto *list = JIX_MesaTessEnd(tess, n, &len, &made, &n_new, nullptr, 0, MSG_SUPPRESS, errstate);
  JIX_MesaTessCleanup(tess);
  if (!list) {
    // Memory is released before the error is thrown, since action may be one that does not return
    // here.
    if (made) JIX_MemFree(made, "new verts", MSG_INFO);
    JIX_MessageThrowErrstate(action, errstate);
    return nullptr;
  }
  if (n_new > 0) {
    const size_t total = static_cast<size_t>(n) + static_cast<size_t>(n_new);
    auto *out = static_cast<float *>(
        JIX_MemAllocErrstate(3 * total * sizeof(float), "Vertex Buffer with new verts", MSG_SUPPRESS, errstate));
    if (!out) {
      JIX_MemFree(list, "Tess Conn List", MSG_INFO);
      JIX_MemFree(made, "new verts", MSG_INFO);
      *result_len = 0;
      JIX_MessageThrowErrstate(action, errstate);
      return nullptr;
    }
    std::memcpy(out, vertices, 3 * static_cast<size_t>(n) * sizeof(float));
    // No auxiliary data was passed, so the made vertices are plain x, y, z triples. With n 4 and
    // n_new 1, the input fills out[0] to out[11] and the new vertex out[12] to out[14].
    for (size_t j = 0; j < static_cast<size_t>(3 * n_new); ++j)
      out[3 * static_cast<size_t>(n) + j] = static_cast<float>(made[j]);
    *new_vertices = out;
    *n_vertices = n + n_new;
  }
  if (made) JIX_MemFreeQuiet(made);
  // A list this short holds no triangle, so it is released and the caller gets null with length 0.
  if (len < 4) {
    JIX_MemFree(list, "Tess Conn List", MSG_INFO);
    *result_len = 0;
    return nullptr;
  }
  *result_len = len;
  return list;
}

}  // extern "C"
