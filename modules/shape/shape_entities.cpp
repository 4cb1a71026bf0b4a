// The entities of a shapefile: GETENTITY reads geometry records into
// JIX_SHAPE_ENTITY elements (with pointer heap variables for the vertex,
// measure and part arrays), PUTENTITY appends such elements to the file with
// their attribute records, DESTROYENTITY frees what an entity refers to.
#include <memory>
#include <vector>

#include "shape_module.hpp"

namespace jixshape {

namespace {

// Moves geometry between shapelib objects and arrays of JIX_SHAPE_ENTITY structures, whose pointer
// tags hold heap variable ids with 0 for none. Reading settles the index list first, then fills
// one element per record and deletes every heap variable it made if a record fails. Writing checks
// an element's arrays, part starts and type, appends the geometry and then writes its attribute
// record; elements written before a failing one stay in the file. After a successful read the heap
// variables belong to the entities, until DESTROYENTITY deletes them.
struct ObjectDeleter {
  void operator()(SHPObject *o) const { SHPDestroyObject(o); }
};
using Object = std::unique_ptr<SHPObject, ObjectDeleter>;

// T must be the C type of the tag at that offset: JIX_LONG for LONG, double for DOUBLE, JIX_HVID
// for PTR.
template <class T> T &field(UCHAR *e, JIX_MEMINT off) { return *reinterpret_cast<T *>(e + off); }

// The heap variables a call has made, deleted again unless the call
// succeeds: a failing GETENTITY leaves nothing behind.
class MadeHeapVars {
 public:
  MadeHeapVars() = default;
  // Two copies of the list would delete the same ids, and keep on one would not stop the other.
  MadeHeapVars(const MadeHeapVars &) = delete;
  MadeHeapVars &operator=(const MadeHeapVars &) = delete;
  // May run while an error is already unwinding, when a second one leaving the destructor would
  // end the program. Each deletion's error is dropped on its own, so the remaining ids are still
  // tried.
  ~MadeHeapVars() {
    for (JIX_HVID id : ids_) {
      try {
        delete_heap(id);
      } catch (const jix::MessageUnwind &) {
      }
    }
  }
  JIX_HVID add(JIX_HVID id) {
    ids_.push_back(id);
    return id;
  }
  // Hands the ids over to the entities: the destructor then finds an empty list.
  void keep() { ids_.clear(); }

 private:
  std::vector<JIX_HVID> ids_;
};

// A new heap variable holding a DOUBLE or LONG array of the given shape.
template <class T> JIX_HVID heap_array(int type, int n_dim, JIX_MEMINT *dims, const T *src, MadeHeapVars &made) {
  JIX_VPTR out = nullptr;
  T *data = reinterpret_cast<T *>(JIX_MakeTempArray(type, n_dim, dims, JIX_ARR_FILL_NONE, &out));
  // The product of the dimensions is the number of values src must hold: {3, 4} copies 12. The
  // copy sets every element, so the array needs no fill.
  JIX_MEMINT n = 1;
  for (int i = 0; i < n_dim; ++i) n *= dims[i];
  std::copy(src, src + n, data);
  return made.add(new_heap_pointer(out));
}

// ---- GETENTITY ---------------------------------------------------------------

struct GetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int all_given, attributes_given;
  JIX_LONG all, attributes;
};
const JIX_KW_ITEM kGetKw[] = {
    {"ALL", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(GetKw, all_given), JIX_KW_OFFSET(GetKw, all)},
    {"ATTRIBUTES", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(GetKw, attributes_given), JIX_KW_OFFSET(GetKw, attributes)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// Tags that do not apply to the type stay as the new structure has them: a polygon without Z or M
// gets no measure pointer and no Z or M bounds.
void fill_entity(const Instance &in, UCHAR *e, const SHPObject &o, JIX_LONG record, bool attributes,
                 MadeHeapVars &made) {
  const EntityLayout &L = g_entity;
  const int type = o.nSHPType;
  const int nv = o.nVertices;
  double *bounds = &field<double>(e, L.bounds);
  field<JIX_LONG>(e, L.shape_type) = type;
  field<JIX_LONG>(e, L.ishape) = o.nShapeId;
  bounds[0] = o.dfXMin;
  bounds[1] = o.dfYMin;
  bounds[4] = o.dfXMax;
  bounds[5] = o.dfYMax;
  field<JIX_LONG>(e, L.n_vertices) = nv;
  // A point gets no vertex array. Its place is in the bounds, with minimum equal to maximum, where
  // put_one looks for it again.
  if (is_point_type(type)) {
    bounds[2] = bounds[6] = o.dfZMin;
    bounds[3] = bounds[7] = o.dfMMin;
  } else {
    const bool z = is_z_type(type);
    if (nv > 0) {
      // shapelib keeps X, Y and Z apart, while the entity wants them together by vertex. Vertex 2
      // goes to elements 4 and 5 without Z, and to 6, 7 and 8 with it.
      const int dim = z ? 3 : 2;
      std::vector<double> xyz(static_cast<size_t>(dim) * static_cast<size_t>(nv));
      for (int v = 0; v < nv; ++v) {
        xyz[static_cast<size_t>(v * dim)] = o.padfX[v];
        xyz[static_cast<size_t>(v * dim + 1)] = o.padfY[v];
        if (z) xyz[static_cast<size_t>(v * dim + 2)] = o.padfZ[v];
      }
      JIX_MEMINT dims[2] = {dim, nv};
      field<JIX_HVID>(e, L.vertices) = heap_array(JIX_TYP_DOUBLE, 2, dims, xyz.data(), made);
    }
    if (z) {
      bounds[2] = o.dfZMin;
      bounds[6] = o.dfZMax;
    }
    if (is_m_type(type)) {
      bounds[3] = o.dfMMin;
      bounds[7] = o.dfMMax;
      // An object may come without an M array, and the measure tag is then not set.
      if (nv > 0 && o.padfM) {
        JIX_MEMINT dims[1] = {nv};
        field<JIX_HVID>(e, L.measure) = heap_array(JIX_TYP_DOUBLE, 1, dims, o.padfM, made);
      }
    }
    field<JIX_LONG>(e, L.n_parts) = o.nParts;
    if (o.nParts > 0) {
      JIX_MEMINT dims[1] = {o.nParts};
      // shapelib's starts are int. Copying them element by element into JIX_LONG keeps the array
      // right even if the two types differ in size.
      std::vector<JIX_LONG> starts(o.panPartStart, o.panPartStart + o.nParts);
      field<JIX_HVID>(e, L.parts) = heap_array(JIX_TYP_LONG, 1, dims, starts.data(), made);
      // Only multipatches pass their part types on, and put_one asks for them under the same
      // condition.
      if (type == SHPT_MULTIPATCH) {
        std::vector<JIX_LONG> types(o.panPartType, o.panPartType + o.nParts);
        field<JIX_HVID>(e, L.part_types) = heap_array(JIX_TYP_LONG, 1, dims, types.data(), made);
      }
    }
  }
  // The attribute record of the same index as the entity.
  if (attributes && in.dbf()) {
    // The record's heap variable goes into made like the geometry arrays, so a later failure
    // deletes it too.
    if (JIX_VPTR rec = read_records(in, &record, 1))
      field<JIX_HVID>(e, L.attributes) = made.add(new_heap_pointer(rec));
  }
}

JIX_VPTR shape_getentity(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<GetKw> kw;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  int n_plain = kw.process(argc, argv, argk, kGetKw, 1, plain);
  Instance in = self_of(plain[0]);
  SHPHandle shp = in.shp();
  if (!shp) g_block.fail(M_NOTOPEN);
  int count = 0;
  SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
  // Needed before index_list, which gives record 0 unchecked when the call names no index.
  if (count == 0) g_block.fail(M_NOENTITIES);
  std::vector<JIX_LONG> index = index_list(kw.all_given && kw.all, n_plain > 1 ? plain[1] : nullptr, count);
  const bool attributes = kw.attributes_given && kw.attributes;
  JIX_VPTR out = nullptr;
  UCHAR *data = reinterpret_cast<UCHAR *>(
      JIX_MakeTempStructVector(g_entity.sdef, static_cast<JIX_MEMINT>(index.size()), &out, 1));
  jixmod::Temp hold(out);
  // Declared after hold and so destroyed before it: on a failure the heap variables go while the
  // structures that name them still exist.
  MadeHeapVars made;
  for (size_t i = 0; i < index.size(); ++i) {
    Object o(SHPReadObject(shp, index[i]));
    if (!o) g_block.fail(M_ENTREADERR);
    fill_entity(in, data + static_cast<JIX_MEMINT>(i) * g_entity.sdef->length, *o, index[i], attributes, made);
  }
  // Only once every record has been read: an error at the third of five entities still deletes
  // what the first two were given.
  made.keep();
  return hold.release();
}

// ---- PUTENTITY ------------------------------------------------------------------

// The value of a heap variable an entity names, converted to type, holding
// at least need elements; else -21.
struct HeapValue {
  // Owns the converted copy that data may point into, so a HeapValue must live as long as its data
  // is read.
  jixmod::Temp conv;
  const void *data = nullptr;
};
void heap_value(JIX_HVID id, int type, JIX_MEMINT need, HeapValue &out) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  // Besides 0 and ids no longer found, structures and undefined variables are refused before any
  // conversion is tried.
  if (!hv || (hv->var.flags & JIX_VAR_STRUCT) || hv->var.type == JIX_TYP_UNDEF) g_block.fail(M_BADENTPOINTER);
  JIX_VPTR v = &hv->var;
  out.conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(v, type), v);
  if (out.conv.get()) v = out.conv.get();
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(v, &n, &data, 0);
  // Surplus elements are accepted and not read: 4 vertices with Z need 12 values, and an array of
  // 15 will do.
  if (n < need) g_block.fail(M_BADENTPOINTER);
  out.data = data;
}

void put_one(const Instance &in, UCHAR *e) {
  const EntityLayout &L = g_entity;
  const int type = field<JIX_LONG>(e, L.shape_type);
  const JIX_HVID attributes = field<JIX_HVID>(e, L.attributes);
  // Tested before anything is written, so that no geometry is appended for attributes that have no
  // table to go to.
  if (attributes && !in.dbf()) g_block.fail(M_NOATTROPEN);
  double *bounds = &field<double>(e, L.bounds);
  Object o;
  if (is_point_type(type)) {
    // Sets the count in the caller's own structure. The coordinates come from the bounds minima,
    // elements 0 to 3, and no pointer tag but the attributes is followed.
    field<JIX_LONG>(e, L.n_vertices) = 1;
    o.reset(SHPCreateObject(type, -1, 0, nullptr, nullptr, 1, &bounds[0], &bounds[1], &bounds[2], &bounds[3]));
  } else {
    const JIX_LONG nv = field<JIX_LONG>(e, L.n_vertices);
    // An element without vertices is passed over without an error: neither geometry nor attributes
    // are written for it.
    if (nv < 1) return;
    const bool z = is_z_type(type);
    const JIX_MEMINT dim = z ? 3 : 2;
    HeapValue vertices, parts, part_types, measure;
    heap_value(field<JIX_HVID>(e, L.vertices), JIX_TYP_DOUBLE, dim * nv, vertices);
    const auto *xyz = static_cast<const double *>(vertices.data);
    std::vector<double> x(static_cast<size_t>(nv)), y(static_cast<size_t>(nv)), zs(z ? static_cast<size_t>(nv) : 0);
    for (JIX_LONG v = 0; v < nv; ++v) {
      x[static_cast<size_t>(v)] = xyz[v * dim];
      y[static_cast<size_t>(v)] = xyz[v * dim + 1];
      if (z) zs[static_cast<size_t>(v)] = xyz[v * dim + 2];
    }
    // With 0 or less, shapelib gets no starts and itself makes an arc or polygon one part that
    // begins at vertex 0.
    const JIX_LONG np = field<JIX_LONG>(e, L.n_parts);
    std::vector<int> starts, types;
    if (np > 0) {
      heap_value(field<JIX_HVID>(e, L.parts), JIX_TYP_LONG, np, parts);
      const auto *p = static_cast<const JIX_LONG *>(parts.data);
      // With 10 vertices, starts of 0, 4, 7 pass the test below; 0, 4, 4 fails because it does not
      // increase, and 0, 10 because it lies outside the list.
      starts.assign(p, p + np);
      // Parts divide the vertex list: the first starts at vertex 0, each
      // later one after the one before, all within the list. shapelib would
      // move a first start to 0 and write the others as they are, records
      // it then cannot read back.
      for (JIX_LONG i = 0; i < np; ++i)
        if (starts[i] >= nv || (i == 0 ? starts[i] != 0 : starts[i] <= starts[i - 1])) g_block.fail(M_CREATEERR);
      if (type == SHPT_MULTIPATCH) {
        heap_value(field<JIX_HVID>(e, L.part_types), JIX_TYP_LONG, np, part_types);
        const auto *t = static_cast<const JIX_LONG *>(part_types.data);
        types.assign(t, t + np);
      }
    }
    // Measures are converted to DOUBLE like the vertices: data of another
    // type are never read as doubles.
    const double *m = nullptr;
    // A type with measures must name an array of at least nv values, or heap_value raises the
    // error. For other types m stays null.
    if (is_m_type(type)) {
      heap_value(field<JIX_HVID>(e, L.measure), JIX_TYP_DOUBLE, nv, measure);
      m = static_cast<const double *>(measure.data);
    }
    // SHPCreateObject copies the arrays it is given, so the vectors and HeapValues may end with
    // this block.
    o.reset(SHPCreateObject(type, -1, np > 0 ? np : 0, np > 0 ? starts.data() : nullptr,
                            types.empty() ? nullptr : types.data(), nv, x.data(), y.data(), z ? zs.data() : nullptr,
                            m));
  }
  if (!o) g_block.fail(M_CREATEERR);
  // shapelib asserts that a record matches the file's type; a record of
  // another type (other than a null record) is refused here instead.
  int file_type = 0;
  SHPGetInfo(in.shp(), nullptr, &file_type, nullptr, nullptr);
  if (o->nSHPType != SHPT_NULL && o->nSHPType != file_type) g_block.fail(M_CREATEERR);
  {
    Writing w;
    // The id -1 makes shapelib append a new record instead of rewriting one.
    const int written = SHPWriteObject(in.shp(), -1, o.get());
    // Comes before the test of written because its error names the file and the system's reason,
    // while CREATEERR is general.
    w.finish();
    if (written < 0) g_block.fail(M_CREATEERR);
  }
  o.reset();
  if (attributes) {
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(attributes);
    if (!hv) g_block.fail(M_BADENTPOINTER);
    // The record number is taken from the ISHAPE tag, not from written, so the caller sets it to
    // the entity's index in the file, counted from 0.
    JIX_LONG record = field<JIX_LONG>(e, L.ishape);
    write_records(in, &hv->var, &record, 1);
  }
}

void shape_putentity(int, JIX_VPTR argv[], char *) {
  Instance in = self_of(argv[0]);
  if (!in.shp()) g_block.fail(M_NOTOPEN);
  // A file opened read-only is not written: nothing would reach it.
  if (in.isopen() == kReadOnly) g_block.fail(M_CREATEERR);
  JIX_VPTR v = argv[1];
  // Must come first: the structure members of value are meaningful only when this flag is set.
  if (!(v->flags & JIX_VAR_STRUCT)) JIX_MessageVE_STRUC_REQ(v, MSG_LONGJMP);
  JIX_ARRAY *a = v->value.s.arr;
  if (a->n_elts < 1) g_block.fail(M_NOARGENTITIES);
  // Compares the definition itself, not the tag names, because the offsets in g_entity hold for
  // this definition only.
  if (v->value.s.sdef != g_entity.sdef) g_block.fail(M_BADENTSTRUCT);
  for (JIX_MEMINT i = 0; i < a->n_elts; ++i) put_one(in, a->data + i * g_entity.sdef->length);
}

// ---- DESTROYENTITY -------------------------------------------------------------------

void shape_destroyentity(int, JIX_VPTR argv[], char *) {
  // The object argument is not looked at, so entities can be freed after their file is closed.
  JIX_VPTR v = argv[1];
  if (!(v->flags & JIX_VAR_STRUCT)) JIX_MessageVE_STRUC_REQ(v, MSG_LONGJMP);
  JIX_ARRAY *a = v->value.s.arr;
  // An empty array is no error here, unlike in PUTENTITY.
  if (a->n_elts < 1) return;
  if (v->value.s.sdef != g_entity.sdef) g_block.fail(M_BADENTSTRUCT);
  const EntityLayout &L = g_entity;
  for (JIX_MEMINT i = 0; i < a->n_elts; ++i) {
    UCHAR *e = a->data + i * L.sdef->length;
    for (JIX_MEMINT off : {L.vertices, L.measure, L.parts, L.part_types, L.attributes})
      delete_heap(field<JIX_HVID>(e, off));
  }
  // Deleted after the loop, which reads the ids from this variable's data.
  JIX_Delvar(v);
}

}  // namespace

void add_entity_routines(std::vector<JIX_SYSFUN_DEF2> &functions, std::vector<JIX_SYSFUN_DEF2> &procedures) {
  using jixmod::kKeywords;
  using jixmod::routine;
  functions.push_back(routine(shape_getentity, "JIXFFSHAPE::GETENTITY", 1, 2, kKeywords));
  // load picks these by position, DESTROYENTITY as 0 and PUTENTITY as 1, so a changed order here
  // must be followed there.
  procedures.push_back(routine(shape_destroyentity, "JIXFFSHAPE::DESTROYENTITY", 2, 2));
  procedures.push_back(routine(shape_putentity, "JIXFFSHAPE::PUTENTITY", 2, 2));
}

}  // namespace jixshape
