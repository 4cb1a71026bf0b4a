// The JIXpolyclip2D class: polygon data kept in three pointer heap variables
// (VERTICES, PARTS, HOLES), read and replaced by INIT, SETPROPERTY,
// GETPROPERTY, RESET and CLEANUP; the five set operations over the clipping
// engine; and the module's load.
#include <cstring>
#include <utility>

#include "clip_engine.hpp"
#include "polyclip2d.hpp"

namespace polyclip2d {

// Turns method calls on an object into reads and swaps of heap variables whose ids sit in the
// object's own data. The methods find the instance through find_self, and a new value is complete
// before the old id is dropped, so a failed conversion leaves the old property in place. A set
// operation borrows the stored arrays through read_data, copies both operands into engine polygons
// and writes the result back as closed contours. load has to run first, because it fills g_inst,
// which the Instance accessors add to their base address. Errors travel as jix::MessageUnwind
// exceptions, so cleanup sits in destructors and catch blocks.
jixmod::MessageBlock g_block;

const char *const kBadPartsProperty = "Illegal Value in PARTS property";
const char *const kBadPartsArgument = "Illegal Value in PARTS argument";
const char *const kBadHoleCount = "Incorrect number of hole flags";
const char *const kBadKeywordCombination =
    "Illegal keyword combination: set either INNERONLY or OUTERONLY, not both.";
const char *const kStackPush = "__polyclip2dIndexStackPush:attempt to index outside of range";
const char *const kStackPop = "__polyclip2dIndexStackPop:attempt to pop on zero length stack";
const char *const kGrahamStack = "__polyclip2dGrahamScan:error:stack has less than two elements";

// Callers go straight on to use the data they have just tested, with no return after this call, so
// they depend on control not coming back from here.
void fail(const char *text) { g_block.fail(kMsg, text); }

namespace {

constexpr uint32_t kRestoredMark = 0x10;

// The text handed to fail fills the %s, so one entry serves all the message strings above.
JIX_MSG_ENTRY g_entries[] = {
    {const_cast<char *>("JIX_M_POLYCLIP2D_MSG"), const_cast<char *>("%N%s")},
};

// Offsets of the instance tags from JIXPOLYCLIP2D_TOP.
struct InstanceLayout {
  // Offsets are relative to the TOP tag, and find_self adds the position TOP has in the actual
  // object. With FLAGS 12 bytes after TOP, an object whose TOP lies at 40 has its flags at 52, so
  // the same table works wherever the block sits in a larger structure.
  JIX_MEMINT version, flags, vertices, parts, holes;
} g_inst;

// The part starts of an object without PARTS.
const JIX_LONG kOnePart[1] = {0};

}  // namespace

// The accessors return references into the object's own memory: assigning through them changes the
// object at once. Each cast has to agree with the type given to its tag in load.
JIX_INT &Instance::version() const { return *reinterpret_cast<JIX_INT *>(base + g_inst.version); }
JIX_LONG &Instance::flags() const { return *reinterpret_cast<JIX_LONG *>(base + g_inst.flags); }
JIX_HVID &Instance::vertices() const { return *reinterpret_cast<JIX_HVID *>(base + g_inst.vertices); }
JIX_HVID &Instance::parts() const { return *reinterpret_cast<JIX_HVID *>(base + g_inst.parts); }
JIX_HVID &Instance::holes() const { return *reinterpret_cast<JIX_HVID *>(base + g_inst.holes); }

// Anything but a scalar object reference becomes id 0 and is left to JIX_ObjValidate to judge. The
// base address already includes the offset of TOP.
Instance find_self(JIX_VPTR self) {
  JIX_HVID id = self->type == JIX_TYP_OBJREF && !(self->flags & JIX_VAR_NOSCALAR_MASK) ? self->value.hvid : 0;
  JIX_HEAPVAR *hv = JIX_ObjValidate(id, MSG_LONGJMP);
  JIX_MEMINT top = JIX_StructTagInfoByName(hv->var.value.s.sdef, "JIXPOLYCLIP2D_TOP", MSG_LONGJMP, nullptr);
  return Instance{reinterpret_cast<char *>(hv->var.value.s.arr->data) + top, hv};
}

Instance find_self_clear_restored(JIX_VPTR self) {
  Instance in = find_self(self);
  // Clears just this bit of the heap variable's flags and keeps the others: 0x31 becomes 0x21.
  // INIT and the set operations use plain find_self and leave the bit alone.
  in.hv->flags &= ~kRestoredMark;
  return in;
}

// Gives null both for id 0 and for an id whose heap variable no longer exists. The result points
// into the heap variable itself, so it must not be used after drop_property on that id.
JIX_VPTR property_value(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv ? &hv->var : nullptr;
}

namespace {

// Element count and data of a value (a scalar counts as one element).
template <class T> const T *elements(JIX_VPTR v, JIX_MEMINT *n) {
  char *data = nullptr;
  JIX_VarGetData(v, n, &data, 0);
  return reinterpret_cast<const T *>(data);
}

}  // namespace

// The pointers in the result are borrowed from the heap variables and last only until a property
// is replaced or dropped. A property of an unexpected type is treated as absent.
PolygonData read_data(const Instance &in) {
  PolygonData d;
  if (JIX_VPTR v = property_value(in.vertices()); v && v->type == JIX_TYP_DOUBLE) {
    JIX_MEMINT count = 0;
    d.xy = elements<double>(v, &count);
    // Two doubles make one vertex, so a [2, 5] array has 10 elements and gives n = 5.
    d.n = count / 2;
  }
  if (JIX_VPTR p = property_value(in.parts()); p && p->type == JIX_TYP_LONG) {
    d.parts = elements<JIX_LONG>(p, &d.n_parts);
  } else {
    // Without PARTS all vertices form a single part starting at 0, and the later code needs no
    // special case for a null pointer.
    d.parts = kOnePart;
    d.n_parts = 1;
  }
  if (JIX_VPTR h = property_value(in.holes()); h && h->type == JIX_TYP_LONG)
    d.holes = elements<JIX_LONG>(h, &d.n_holes);
  return d;
}

// Starts must lie in 0..n-1 and strictly increase. With n = 8, {0, 4} passes, {0, 8} fails the
// range test and {4, 4} fails the order test. An empty list passes. The first start need not be 0;
// vertices before it then belong to no part.
bool parts_valid(const JIX_LONG *parts, JIX_MEMINT n_parts, JIX_MEMINT n) {
  for (JIX_MEMINT i = 0; i < n_parts; ++i) {
    if (parts[i] < 0 || parts[i] >= n) return false;
    if (i + 1 < n_parts && parts[i] >= parts[i + 1]) return false;
  }
  return true;
}

// A temporary is used up whether the call succeeds or throws, so the caller must not free it
// again. A value that is not a temporary stays with the caller.
JIX_HVID new_property(JIX_VPTR value, bool is_temp) {
  JIX_HEAPVAR *hv = nullptr;
  try {
    hv = JIX_HeapVarNew(JIX_TYP_PTR, value, is_temp ? JIX_HEAPVAR_NEW_STEAL : 0, MSG_LONGJMP);
  } catch (const jix::MessageUnwind &) {
    if (is_temp) JIX_Deltmp(value);
    throw;
  }
  if (is_temp) JIX_Deltmp(value);
  return hv ? hv->hvid : 0;
}

void drop_property(JIX_HVID &id) {
  // The lookup skips a heap variable that is already gone. Zeroing the id afterwards makes a
  // second drop harmless.
  if (id && JIX_HeapVarHashFind(id)) JIX_HeapVarDelete(id, nullptr, 0);
  id = 0;
}

// Vertex i occupies xy[2 * i] and xy[2 * i + 1]. The three arrays are held by members, so if a
// later allocation throws, the members already built are destroyed on the way out.
NewPolygon::NewPolygon(JIX_MEMINT n_vertices, JIX_MEMINT n_parts) {
  JIX_MEMINT dims[2] = {2, n_vertices};
  xy = reinterpret_cast<double *>(JIX_MakeTempArray(JIX_TYP_DOUBLE, 2, dims, JIX_ARR_FILL_ZERO, vertices_.out()));
  parts = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, n_parts, JIX_ARR_FILL_ZERO, parts_.out()));
  holes = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, n_parts, JIX_ARR_FILL_ZERO, holes_.out()));
}

void replace_all(const Instance &in, JIX_VPTR vertices, JIX_VPTR parts, JIX_VPTR holes) {
  // Takes ownership of all three temporaries before anything can fail, so those not yet turned
  // into properties are freed when an exception leaves.
  jixmod::Temp hold[3] = {jixmod::Temp(vertices), jixmod::Temp(parts), jixmod::Temp(holes)};
  JIX_HVID made[3] = {0, 0, 0};
  try {
    // All three new properties are made before an old one is touched. If the third fails, the
    // first two are dropped and the object still has its old, matching set.
    for (int k = 0; k < 3; ++k) made[k] = new_property(hold[k].release(), true);
  } catch (const jix::MessageUnwind &) {
    for (JIX_HVID &id : made) drop_property(id);
    throw;
  }
  JIX_HVID *ids[3] = {&in.vertices(), &in.parts(), &in.holes()};
  for (int k = 0; k < 3; ++k) {
    drop_property(*ids[k]);
    *ids[k] = made[k];
  }
}

namespace {

// ---- Properties ---------------------------------------------------------------

struct PropKw {
  // One layout serves the three keyword tables below, which refer to its fields by offset. The
  // given flags tell an absent keyword from one that was passed.
  JIX_KW_RESULT_FIRST_FIELD;
  int holes_given, parts_given, vertices_given;
  JIX_VPTR holes, parts, vertices;
};
constexpr int kIn = JIX_KW_VIN;
constexpr int kOut = JIX_KW_OUT | JIX_KW_ZERO;
const JIX_KW_ITEM kInitKw[] = {
    {"HOLES", 0, 3, kIn, JIX_KW_OFFSET(PropKw, holes_given), JIX_KW_OFFSET(PropKw, holes)},
    {"PARTS", 0, 3, kIn, JIX_KW_OFFSET(PropKw, parts_given), JIX_KW_OFFSET(PropKw, parts)},
    {"VERTICES", 0, 3, kIn, JIX_KW_OFFSET(PropKw, vertices_given), JIX_KW_OFFSET(PropKw, vertices)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};
const JIX_KW_ITEM kSetKw[] = {
    {"HOLES", 0, 3, kIn, JIX_KW_OFFSET(PropKw, holes_given), JIX_KW_OFFSET(PropKw, holes)},
    {"PARTS", 0, 3, kIn, JIX_KW_OFFSET(PropKw, parts_given), JIX_KW_OFFSET(PropKw, parts)},
    {"VERTICES", 0, 3, kIn, JIX_KW_OFFSET(PropKw, vertices_given), JIX_KW_OFFSET(PropKw, vertices)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};
const JIX_KW_ITEM kGetKw[] = {
    {"HOLES", 0, 4, kOut, JIX_KW_OFFSET(PropKw, holes_given), JIX_KW_OFFSET(PropKw, holes)},
    {"PARTS", 0, 4, kOut, JIX_KW_OFFSET(PropKw, parts_given), JIX_KW_OFFSET(PropKw, parts)},
    {"VERTICES", 0, 4, kOut, JIX_KW_OFFSET(PropKw, vertices_given), JIX_KW_OFFSET(PropKw, vertices)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

void require_array(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
}

// The shape rule of a vertex array: [2, n] with n >= 3. A violation is
// raised with the action into the record; false then.
bool vertex_shape_ok(JIX_VPTR v, int action, JIX_ERRSTATE *errstate) {
  // Reads the array descriptor, so require_array must have passed first. The dimension count is
  // tested before dim[1] is read. With MSG_SUPPRESS the caller has to look at the result; with
  // MSG_LONGJMP the error is raised from here.
  const JIX_ARRAY *a = v->value.arr;
  if (a->n_dim != 2 || a->dim[0] != 2) {
    JIX_MessageSyscode2(JIX_M_ARRAY_BADDIMS, JIX_MSG_SYSCODE_NONE, 0, action, errstate, "[2, n]", JIX_VarName(v));
    return false;
  }
  if (a->dim[1] < 3) {
    JIX_MessageSyscode2(JIX_M_GR2_INSUFFVERTS, JIX_MSG_SYSCODE_NONE, 0, action, errstate, 3);
    return false;
  }
  return true;
}

// Converts v into a new property replacing id; false (error recorded) when
// the conversion fails.
bool convert_into(JIX_VPTR v, int type, JIX_HVID &id, JIX_ERRSTATE *errstate) {
  JIX_VPTR c = JIX_VarTypeConvertErrstate(v, type, MSG_SUPPRESS, errstate);
  if (!c) return false;
  // The result differs from v only when the conversion made a temporary, and only then may
  // new_property take it over. The old property is dropped after the new one exists, so a throw
  // here leaves id as it was.
  JIX_HVID fresh = new_property(c, c != v);
  drop_property(id);
  id = fresh;
  return true;
}

void polyclip2dReleaseData(const Instance &in) {
  drop_property(in.vertices());
  drop_property(in.parts());
  drop_property(in.holes());
}

// Handles HOLES, PARTS and VERTICES in that order. A failed step records
// its error (issuing an error recorded before as information); the later
// steps still run. With an action other than MSG_SUPPRESS the recorded
// error is raised at the end.
void polyclip2dSetProperties(const Instance &in, const PropKw &kw, bool &error, int action, JIX_ERRSTATE *errstate) {
  auto step = [&](bool given, JIX_VPTR v, int type, JIX_HVID &id, bool vertices) {
    if (!given || !v) return;
    JIX_VarEnsureSimple(v);
    // A value that is not an array is not recorded like the other failures: it raises at once, and
    // the steps after it do not run.
    require_array(v);
    JIX_ERRSTATE here{};
    // The shape is tested before the conversion, so a bad vertex array never replaces the stored
    // one.
    bool ok = (!vertices || vertex_shape_ok(v, MSG_SUPPRESS, &here)) && convert_into(v, type, id, &here);
    if (ok) {
      // Compares addresses to recognise the PARTS step, since id is a reference to the field
      // itself.
      if (&id == &in.parts()) in.flags() |= kHasData;
      return;
    }
    // Only one record is kept. If HOLES and VERTICES both fail, the HOLES error is issued as
    // information here and the VERTICES error is the one raised at the end.
    if (error) JIX_MessageThrowErrstate(MSG_INFO, errstate);
    *errstate = here;
    error = true;
  };
  step(kw.holes_given, kw.holes, JIX_TYP_LONG, in.holes(), false);
  step(kw.parts_given, kw.parts, JIX_TYP_LONG, in.parts(), false);
  step(kw.vertices_given, kw.vertices, JIX_TYP_DOUBLE, in.vertices(), true);
  if (error && action != MSG_SUPPRESS) {
    error = false;
    JIX_MessageThrowErrstate(action, errstate);
  }
}

void polyclip2dInitObject(const Instance &in, int n_plain, JIX_VPTR *plain, const PropKw &kw) {
  in.version() = 1;
  in.flags() = kHasData;
  // The ids are zeroed before the first call that can throw, so the release in the handler below
  // meets only 0 or ids made by this call.
  in.vertices() = in.parts() = in.holes() = 0;
  JIX_ERRSTATE errstate{};
  bool error = false;
  try {
    // n_plain counts the object itself, so 2 means a vertex array was passed by position.
    if (n_plain > 1) {
      JIX_VPTR v = plain[1];
      require_array(v);
      error = !(vertex_shape_ok(v, MSG_SUPPRESS, &errstate) &&
                convert_into(v, JIX_TYP_DOUBLE, in.vertices(), &errstate));
    }
    // A bad positional array skips the keywords altogether. When both are good, a VERTICES keyword
    // replaces the positional array because it is stored later.
    if (!error) polyclip2dSetProperties(in, kw, error, MSG_SUPPRESS, &errstate);
  } catch (const jix::MessageUnwind &) {
    polyclip2dReleaseData(in);
    throw;
  }
  // Recorded errors are raised only after everything stored so far has been dropped, so a failed
  // INIT leaves no heap variables behind.
  if (error) {
    polyclip2dReleaseData(in);
    JIX_MessageThrowErrstate(MSG_LONGJMP, &errstate);
  }
}

JIX_VPTR polyclip2d_init(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<PropKw> kw;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  int n = kw.process(argc, argv, argk, kInitKw, 1, plain);
  Instance in = find_self(plain[0]);
  polyclip2dInitObject(in, n, plain, kw);
  return JIX_GettmpLong(1);
}

void polyclip2d_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<PropKw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, kSetKw, 2, plain);
  Instance in = find_self_clear_restored(plain[0]);
  JIX_ERRSTATE errstate{};
  bool error = false;
  polyclip2dSetProperties(in, kw, error, MSG_LONGJMP, &errstate);
}

void polyclip2d_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<PropKw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, kGetKw, 4, plain);
  Instance in = find_self_clear_restored(plain[0]);
  // An unset property clears the caller's variable. An id whose heap variable has vanished matches
  // neither branch, and the output is left alone.
  auto get = [](bool given, JIX_VPTR out, JIX_HVID id) {
    if (!given || !out) return;
    if (!id) {
      JIX_Delvar(out);
    } else if (JIX_VPTR v = property_value(id)) {
      JIX_VarCopy(v, out);
    }
  };
  get(kw.holes_given, kw.holes, in.holes());
  get(kw.parts_given, kw.parts, in.parts());
  get(kw.vertices_given, kw.vertices, in.vertices());
}

// The flags are not touched, so kHasData survives and a later set operation takes the object as an
// empty polygon instead of returning early.
void polyclip2d_reset(int, JIX_VPTR argv[], char *) { polyclip2dReleaseData(find_self_clear_restored(argv[0])); }
void polyclip2d_cleanup(int, JIX_VPTR argv[], char *) { polyclip2dReleaseData(find_self_clear_restored(argv[0])); }

// ---- Set operations ---------------------------------------------------------------

// An engine polygon freed on every way out.
struct EnginePolygon {
  polyclip::ClipPolygon p{0, nullptr, nullptr};
  EnginePolygon() = default;
  EnginePolygon(const EnginePolygon &) = delete;
  EnginePolygon &operator=(const EnginePolygon &) = delete;
  ~EnginePolygon() { polyclip::clipFreePolygon(&p); }
};

void add_parts(EnginePolygon &poly, const double *xy, JIX_MEMINT n, const JIX_LONG *parts, JIX_MEMINT n_parts,
               const JIX_LONG *holes) {
  // One buffer of n points serves all the parts: starts that passed parts_valid cannot give a part
  // longer than n. It can be refilled each time because clipAddContour copies the contour.
  WorkArray<polyclip::ClipPoint> pts(static_cast<size_t>(n));
  for (JIX_MEMINT i = 0; i < n_parts; ++i) {
    // A part ends just before the next start, and the last one runs to the final vertex. With
    // parts {0, 4} and n = 9 the ranges are 0..3 and 4..8.
    JIX_MEMINT first = parts[i], last = i + 1 < n_parts ? parts[i + 1] - 1 : n - 1;
    JIX_MEMINT count = last - first + 1;
    if (count <= 0) continue;
    for (JIX_MEMINT k = 0; k < count; ++k)
      pts[static_cast<size_t>(k)] = {xy[2 * (first + k)], xy[2 * (first + k) + 1]};
    polyclip::ClipContour c{static_cast<int32_t>(count), pts.data()};
    polyclip::clipAddContour(&poly.p, &c, holes && holes[i] ? 1 : 0);
  }
}

// A parts or holes argument as a LONG array (temporary held in hold).
const JIX_LONG *long_argument(JIX_VPTR v, jixmod::Temp &hold, JIX_MEMINT *n) {
  JIX_VarEnsureSimple(v);
  require_array(v);
  JIX_VPTR c = JIX_VarTypeConvert(v, JIX_TYP_LONG);
  // The returned pointer may lead into this temporary, so hold has to outlive its use.
  hold = jixmod::Temp::if_temp(c, v);
  return elements<JIX_LONG>(c, n);
}

// kind: 0 DIFFERENCE, 1 INVERSEDIFFERENCE, 2 INTERSECTION, 3 EXCLUSIVEOR, 4 UNION.
void polyclip2dSetOperation(int kind, int argc, JIX_VPTR argv[]) {
  Instance in = find_self(argv[0]);
  JIX_VPTR v = argv[1];
  JIX_VarEnsureSimple(v);
  require_array(v);
  vertex_shape_ok(v, MSG_LONGJMP, nullptr);
  JIX_VPTR vd = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
  jixmod::Temp v_hold = jixmod::Temp::if_temp(vd, v);
  JIX_MEMINT m_elts = 0;
  const double *arg_xy = elements<double>(vd, &m_elts);
  const JIX_MEMINT m = m_elts / 2;

  // Declared at function level because arg_parts and arg_holes may point into these temporaries
  // until add_parts has read them.
  jixmod::Temp p_hold, h_hold;
  const JIX_LONG *arg_parts = kOnePart, *arg_holes = nullptr;
  JIX_MEMINT n_arg_parts = 1, n_arg_holes = 0;
  if (argc > 2) arg_parts = long_argument(argv[2], p_hold, &n_arg_parts);
  if (argc > 3) arg_holes = long_argument(argv[3], h_hold, &n_arg_holes);

  PolygonData d = read_data(in);
  // An object without PARTS counts as one part, so its HOLES must then have exactly one element.
  // This is tested even when there are no vertices.
  if (d.holes && d.n_holes != d.n_parts) fail(kBadHoleCount);
  // With no vertices the default start 0 would fail the range test (0 >= 0), so an empty object is
  // given zero parts and passes.
  JIX_MEMINT obj_parts = d.n ? d.n_parts : 0;
  if (!(in.flags() & kHasData)) return;
  if (!parts_valid(d.parts, obj_parts, d.n)) fail(kBadPartsProperty);
  if (!parts_valid(arg_parts, n_arg_parts, m)) fail(kBadPartsArgument);
  // add_parts reads one hole flag for each part, so a shorter array would be read past its end.
  if (argc > 3 && n_arg_holes != n_arg_parts) fail(kBadHoleCount);

  EnginePolygon object, argument, result;
  add_parts(object, d.xy, d.n, d.parts, obj_parts, d.holes);
  add_parts(argument, arg_xy, m, arg_parts, n_arg_parts, arg_holes);
  // Indexed by kind, whose numbering is not that of ClipOperation: EXCLUSIVEOR is kind 3 but
  // CLIP_XOR is 2. Kinds 0 and 1 share the difference, and the branch below swaps the operands for
  // kind 1.
  static const polyclip::ClipOperation kOps[5] = {polyclip::CLIP_DIFFERENCE, polyclip::CLIP_DIFFERENCE,
                                                  polyclip::CLIP_INTERSECTION, polyclip::CLIP_XOR,
                                                  polyclip::CLIP_UNION};
  if (kind == 1)
    polyclip::clipPolygons(kOps[kind], &argument.p, &object.p, &result.p);
  else
    polyclip::clipPolygons(kOps[kind], &object.p, &argument.p, &result.p);

  const polyclip::ClipPolygon &r = result.p;
  // An empty result drops all three properties, so no zero-length arrays are ever built.
  if (r.num_contours == 0) {
    polyclip2dReleaseData(in);
    return;
  }
  // Starts from the contour count because each contour gets one extra vertex that closes it. Two
  // triangles need 2 + 3 + 3 = 8 vertices, with part starts 0 and 4.
  JIX_MEMINT total = r.num_contours;
  for (int32_t c = 0; c < r.num_contours; ++c) total += r.contour[c].num_vertices;
  NewPolygon out(total, r.num_contours);
  double *xy = out.xy;
  JIX_LONG *parts = out.parts, *holes = out.holes;
  JIX_MEMINT at = 0;
  for (int32_t c = 0; c < r.num_contours; ++c) {
    const polyclip::ClipContour &ct = r.contour[c];
    parts[c] = static_cast<JIX_LONG>(at);
    holes[c] = r.hole[c];
    // Runs one step past the last vertex on purpose: at k == num_vertices the first vertex is
    // written again. This has to match the count in total.
    for (int32_t k = 0; k <= ct.num_vertices; ++k) {
      const polyclip::ClipPoint &pt = ct.vertex[k < ct.num_vertices ? k : 0];
      xy[2 * at] = pt.x;
      xy[2 * at + 1] = pt.y;
      ++at;
    }
  }
  // Storing comes last: d borrows from the old properties, and an exception before this point
  // leaves the object unchanged.
  out.store(in);
}

// Makes a routine with the signature the table needs for each kind; the template argument is the
// index into kOps.
template <int Kind> void polyclip2d_setop(int argc, JIX_VPTR argv[], char *) {
  polyclip2dSetOperation(Kind, argc, argv);
}

// ---- Tables and load ----------------------------------------------------------------

JIX_SYSFUN_DEF2 g_functions[] = {
    jixmod::routine(polyclip2d_area, "JIXPOLYCLIP2D::AREA", 1, 1, jixmod::kKeywords),
    jixmod::routine(polyclip2d_convexhull, "JIXPOLYCLIP2D::CONVEXHULL", 1, 1, jixmod::kKeywords),
    jixmod::routine(polyclip2d_init, "JIXPOLYCLIP2D::INIT", 1, 2, jixmod::kKeywords),
    jixmod::routine(polyclip2d_length, "JIXPOLYCLIP2D::LENGTH", 1, 1, jixmod::kKeywords),
    jixmod::routine(polyclip2d_simplify, "JIXPOLYCLIP2D::SIMPLIFY", 2, 2, jixmod::kKeywords),
};
// The length of this table and of the one above is passed as a literal in load, so adding a
// routine means changing the count there too.
JIX_SYSFUN_DEF2 g_procedures[] = {
    jixmod::routine(polyclip2d_cleanup, "JIXPOLYCLIP2D::CLEANUP", 1, 1, jixmod::kKeywords),
    jixmod::routine(polyclip2d_setop<0>, "JIXPOLYCLIP2D::DIFFERENCE", 2, 4, jixmod::kKeywords),
    jixmod::routine(polyclip2d_setop<3>, "JIXPOLYCLIP2D::EXCLUSIVEOR", 2, 4, jixmod::kKeywords),
    jixmod::routine(polyclip2d_getproperty, "JIXPOLYCLIP2D::GETPROPERTY", 1, 1, jixmod::kKeywords),
    jixmod::routine(polyclip2d_setop<2>, "JIXPOLYCLIP2D::INTERSECTION", 2, 4, jixmod::kKeywords),
    jixmod::routine(polyclip2d_setop<1>, "JIXPOLYCLIP2D::INVERSEDIFFERENCE", 2, 4, jixmod::kKeywords),
    jixmod::routine(polyclip2d_reset, "JIXPOLYCLIP2D::RESET", 1, 1, jixmod::kKeywords),
    jixmod::routine(polyclip2d_setproperty, "JIXPOLYCLIP2D::SETPROPERTY", 1, 1, jixmod::kKeywords),
    jixmod::routine(polyclip2d_setop<4>, "JIXPOLYCLIP2D::UNION", 2, 4, jixmod::kKeywords),
};

// The engine's allocations go through the core's allocator with the
// engine's purpose texts; a failure unwinds out of the engine call, whose
// owner releases what the call had made.
void *engine_alloc(size_t n, const char *context) { return JIX_MemAlloc(n, context, MSG_LONGJMP); }
void engine_free(void *p) { JIX_MemFree(p, nullptr, MSG_RET); }

// Subtracting the position of TOP yields the relative offset that find_self expects. An unknown
// tag name raises instead of giving an offset.
JIX_MEMINT offset(JIX_STRUCT_DEF *sdef, const char *name) {
  return JIX_StructTagInfoByName(sdef, name, MSG_LONGJMP, nullptr) -
         JIX_StructTagInfoByName(sdef, "JIXPOLYCLIP2D_TOP", MSG_LONGJMP, nullptr);
}

int load() {
  using jixmod::tag;
  // The types must agree with the casts in the Instance accessors: INT for the version, LONG for
  // the flags and PTR for the three heap variable ids.
  JIX_STRUCT_TAG_DEF tags[] = {tag("JIXPOLYCLIP2D_TOP", JIX_TYP_LONG64),
                               tag("JIXPOLYCLIP2DVERSION", JIX_TYP_INT),
                               tag("FLAGS", JIX_TYP_LONG),
                               tag("VERTICES", JIX_TYP_PTR),
                               tag("PARTS", JIX_TYP_PTR),
                               tag("HOLES", JIX_TYP_PTR),
                               tag("JIXPOLYCLIP2D_BOTTOM", JIX_TYP_LONG64),
                               jixmod::end_of_tags()};
  JIX_STRUCT_DEF *sdef = jixmod::define_class("JIXPOLYCLIP2D", tags);
  // Filled in the field order of InstanceLayout: version, flags, vertices, parts, holes.
  g_inst = {offset(sdef, "JIXPOLYCLIP2DVERSION"), offset(sdef, "FLAGS"), offset(sdef, "VERTICES"),
            offset(sdef, "PARTS"), offset(sdef, "HOLES")};
  if (!g_block.define("JIX_MBLK_POLYCLIP2D", g_entries, 1)) return 0;
  // Installed before the routines are registered, so no set operation can reach the engine with
  // another allocator.
  polyclip::clipSetAllocator(engine_alloc, engine_free);
  return jixmod::register_routines(g_functions, 5, g_procedures, 9);
}

}  // namespace
}  // namespace polyclip2d

extern "C" JIX_EXPORT int JIX_Load(void) {
  jixmod::note_load();
  // An unwind during loading is turned into the same 0 that load returns when the message block
  // cannot be defined, so this exception does not cross the C interface.
  try {
    return polyclip2d::load();
  } catch (const jix::MessageUnwind &) {
    return 0;
  }
}
