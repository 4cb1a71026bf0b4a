// Isosurfaces of volumes and tetrahedral meshes (ISOSURFACE) and the
// tetrahedra between two of their levels (INTERVAL_VOLUME), the clipping
// of polygon meshes by a plane (MESH_CLIP, JIX_MeshClipPlane) with its store
// of cut points, the clipping and boundary of tetrahedral meshes
// (TETRA_CLIP, TETRA_SURFACE), and the progress reporting that long mesh
// operations share.
//
// Progress: a routine lists the PROGRESS_* keywords in its keyword table
// (JIX_MESH_PROGRESS_KW_ENTRIES), fills a JIX_MESH_PROGRESS from them after
// its own checks, sets the total amount of work, reports each unit of work
// done and finishes once its outputs are made:
//
//   JIX_MESH_PROGRESS progress;
//   JIX_MeshProgressInit(&progress, &kw.progress);
//   JIX_MeshProgressSetTotal(&progress, n_units);
//   for (i = 0; i < n_units; ++i) { ...; if (!JIX_MeshProgressStep(&progress, i + 1)) break; }
//   ... outputs ...
//   JIX_MeshProgressFinish(&progress);
//
// A reporter is a language function (PROGRESS_CALLBACK) or a function method
// (PROGRESS_OBJECT, PROGRESS_METHOD) called with the percentage reached, and
// PROGRESS_USERDATA as its keyword USERDATA when given; a result of 0 asks
// the routine to stop.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "jix_export.h"
#include "math/nr_driv.hpp"

namespace jix {

// ---- Progress reporting --------------------------------------------------

// The progress keywords as the keyword processing delivers them: the
// caller's variables themselves.
struct JIX_MESH_PROGRESS_KW {
  int callback_given;
  JIX_VPTR callback;
  int method_given;
  JIX_VPTR method;
  int object_given;
  JIX_VPTR object;
  int percent_given;
  JIX_VPTR percent;
  int userdata_given;
  JIX_VPTR userdata;
};

// The five keyword-table rows, in name order, for a JIX_MESH_PROGRESS_KW
// field of a routine's keyword record.
#define JIX_MESH_PROGRESS_KW_ENTRIES(Record, field, mask) \
  {"PROGRESS_CALLBACK", \
   0, \
   mask, \
   JIX_KW_VIN | JIX_KW_ZERO, \
   JIX_KW_OFFSET(Record, field.callback_given), \
   JIX_KW_OFFSET(Record, field.callback)}, \
      {"PROGRESS_METHOD", \
       0, \
       mask, \
       JIX_KW_VIN | JIX_KW_ZERO, \
       JIX_KW_OFFSET(Record, field.method_given), \
       JIX_KW_OFFSET(Record, field.method)}, \
      {"PROGRESS_OBJECT", \
       0, \
       mask, \
       JIX_KW_VIN | JIX_KW_ZERO, \
       JIX_KW_OFFSET(Record, field.object_given), \
       JIX_KW_OFFSET(Record, field.object)}, \
      {"PROGRESS_PERCENT", \
       0, \
       mask, \
       JIX_KW_VIN | JIX_KW_ZERO, \
       JIX_KW_OFFSET(Record, field.percent_given), \
       JIX_KW_OFFSET(Record, field.percent)}, \
  { \
    "PROGRESS_USERDATA", 0, mask, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(Record, field.userdata_given), \
        JIX_KW_OFFSET(Record, field.userdata) \
  }

// The progress state of one run of a routine. Owns the LONG variable that
// carries the percentage to the reporters (a reporter may change it).
struct JIX_MESH_PROGRESS {
  JIX_IDENT *function = nullptr;  // PROGRESS_CALLBACK, upper-cased; null: none
  PROBLK *routine = nullptr;      // the function, found at its first report
  JIX_HVID object = 0;            // PROGRESS_OBJECT; 0: no method reports
  bool method_given = false;      // PROGRESS_OBJECT and PROGRESS_METHOD were given
  std::string method;             // PROGRESS_METHOD
  JIX_VPTR userdata = nullptr;    // PROGRESS_USERDATA, the caller's variable
  int32_t percent_step = 5;       // PROGRESS_PERCENT, 1..100
  float step = 0.0f;              // work between two reports
  float threshold = 0.0f;         // work count at which the next report is due
  int32_t reported = 0;           // last percentage handed to a reporter
  JIX_VARIABLE argument{};        // the percentage passed

  JIX_MESH_PROGRESS();
  ~JIX_MESH_PROGRESS();
  JIX_MESH_PROGRESS(const JIX_MESH_PROGRESS &) = delete;
  JIX_MESH_PROGRESS &operator=(const JIX_MESH_PROGRESS &) = delete;
};

// Reads the progress keywords into progress; raises their messages (-200,
// -209, -778, -124, -879) with MSG_LONGJMP.
void JIX_MeshProgressInit(JIX_MESH_PROGRESS *progress, const JIX_MESH_PROGRESS_KW *kw);
// Sets the work between two reports from the routine's total amount of work.
void JIX_MeshProgressSetTotal(JIX_MESH_PROGRESS *progress, double total);
// Reports after a unit of work, done being the routine's work counter; 0
// when a reporter asked to stop, else nonzero.
int JIX_MeshProgressStep(JIX_MESH_PROGRESS *progress, double done);
// Reports percent for a routine whose work counter falls towards its goal:
// the function, then the method, each when the counter has reached
// *threshold, which then falls by step. 0 when a reporter asked to stop.
int JIX_MeshProgressFalling(JIX_MESH_PROGRESS *progress, float *threshold, float counter, float step,
                            JIX_LONG percent);
// The last report of 100, made once the outputs are built (also after a stop).
void JIX_MeshProgressFinish(JIX_MESH_PROGRESS *progress);

// ---- Isosurfaces -----------------------------------------------------------

// A growable store of elements in a scratch temporary, freed with the store.
template <class T> class IsoBuffer {
 public:
  explicit IsoBuffer(JIX_MEMINT capacity = 0) { reserve_exact(capacity); }
  ~IsoBuffer() {
    if (var_) JIX_Deltmp(var_);
  }
  IsoBuffer(const IsoBuffer &) = delete;
  IsoBuffer &operator=(const IsoBuffer &) = delete;
  T *data() { return data_; }
  const T *data() const { return data_; }
  JIX_MEMINT capacity() const { return capacity_; }
  // Doubles the capacity until it holds needed elements, keeping the contents.
  void grow_to(JIX_MEMINT needed, JIX_MEMINT used) {
    if (needed <= capacity_) return;
    JIX_MEMINT c = capacity_ > 0 ? capacity_ : 1;
    while (c < needed) c *= 2;
    JIX_VPTR old = var_;
    T *old_data = data_;
    var_ = nullptr;
    reserve_exact(c);
    if (used > 0) std::copy(old_data, old_data + used, data_);
    if (old) JIX_Deltmp(old);
  }

 private:
  void reserve_exact(JIX_MEMINT n) {
    capacity_ = n;
    data_ = n > 0 ? reinterpret_cast<T *>(JIX_GetScratch(&var_, n, sizeof(T))) : nullptr;
  }
  JIX_VPTR var_ = nullptr;
  T *data_ = nullptr;
  JIX_MEMINT capacity_ = 0;
};

// The working store of one extraction: vertices, connectivity, secondary
// data, and what vertex merging needs.
struct JIX_ISO_STATE {
  IsoBuffer<float> verts{3072};      // x, y, z of each vertex
  IsoBuffer<JIX_LONG> conn{1024};    // groups {3, i, j, k}
  IsoBuffer<JIX_MEMINT> sorted;      // mesh mode: vertex indices by ascending x
  IsoBuffer<JIX_MEMINT> cell_start;  // grid mode: nverts when each cell began (-1: not yet)
  JIX_MEMINT search_cells[8] = {};   // grid mode: cells searched for an existing vertex
  IsoBuffer<double> aux_tmp;         // secondary values of one tetrahedron's points
  IsoBuffer<UCHAR> aux_out;          // secondary output values, in aux_type, as bytes
  JIX_MEMINT nverts = 0, nconn = 0, naux_out = 0;
  JIX_MEMINT nx = 0, ny = 0, nz = 0;  // grid mode
  JIX_MEMINT stride[3] = {1, 0, 0};   // 1, nx, nx * ny
  int data_type = 0;
  const void *data = nullptr;
  int aux_type = 0;
  JIX_MEMINT k = 0;  // secondary values per vertex (0: none)
  const void *aux = nullptr;

  JIX_ISO_STATE() = default;
  JIX_ISO_STATE(const JIX_ISO_STATE &) = delete;
  JIX_ISO_STATE &operator=(const JIX_ISO_STATE &) = delete;
};

// Element index of a numeric array (not complex) read as a double; types
// without a value read as 0.
double JIX_IsoReadValue(const void *data, int type, JIX_MEMINT index);
// Adds the triangles of the tetrahedron v[0..3] (indices into the data) at
// isovalue. mesh_xyz: the vertex coordinates of mesh mode (x, y, z per data
// element), else null; grid: positions and vertex merging come from the grid.
void JIX_IsoTetra(JIX_ISO_STATE *state, const JIX_MEMINT v[4], double isovalue, const float *mesh_xyz, int grid);
// Index of the vertex at exactly point, found among the current cell and the
// 7 cells below it in the grid; -1 when there is none.
JIX_MEMINT JIX_IsoFindVertexGrid(JIX_ISO_STATE *state, const float point[3]);
// Index of the vertex at exactly point anywhere in the store; -1 when there
// is none, the next vertex index having then been entered in `sorted`.
JIX_MEMINT JIX_IsoFindVertexMesh(JIX_ISO_STATE *state, const float point[3]);

// Element of a scalar field or of secondary data, stored from a double:
// integers rounded to the nearest, halves away from zero, held in range.
void JIX_IsoStoreValue(UCHAR *dst, int type, double value);
// The position of data element g: its grid coordinates (grid nonzero), or
// its mesh_xyz triple.
void JIX_IsoPosition(const JIX_ISO_STATE *state, JIX_MEMINT g, const float *mesh_xyz, int grid, float p[3]);
// FLOAT and DOUBLE: the types whose values can be infinite or NaN.
bool JIX_IsoIsRealType(int type);

// The keywords of ISOSURFACE and INTERVAL_VOLUME.
struct JIX_ISO_KW {
  JIX_KW_RESULT_FIRST_FIELD;
  int auxin_given;
  JIX_VPTR auxin;
  int auxout_given;
  JIX_VPTR auxout;
  int geom_given;
  JIX_VPTR geom;
  JIX_MESH_PROGRESS_KW progress;
  int tetra_given;
  JIX_VPTR tetra;
};

// What one extraction routine adds to the common run: its value arguments
// (after Data, before the two outputs) and its tetrahedron kernel.
struct JIX_ISO_KIND {
  int n_values;
  // Checks the value arguments and reads them into params (at most 2);
  // raises with MSG_LONGJMP.
  void (*read_values)(JIX_VPTR *values, double params[2]);
  void (*tetra)(JIX_ISO_STATE *state, const JIX_MEMINT v[4], const double *params, const float *mesh_xyz, int grid);
  JIX_MEMINT aux_points;  // points whose secondary values aux_tmp holds at once
};

// The body of ISOSURFACE and INTERVAL_VOLUME: the argument checks, the store,
// the loop over grid cells or mesh tetrahedra, the outputs and the progress.
void JIX_IsoExtract(int argc, JIX_VPTR argv[], char *argk, const JIX_ISO_KIND &kind);

// ---- Interval volumes ------------------------------------------------------

// Makes room in the store for n more tetrahedra.
void JIX_IvolReserve(JIX_ISO_STATE *state, int n);
// Index of the vertex at point, appended when new, its secondary values
// interpolated from input vertex a towards b at t. In grid mode a grid point
// is also looked for in the earlier cells around the current one that the
// search cells leave out.
JIX_MEMINT JIX_IvolAddVertex(JIX_ISO_STATE *state, const float point[3], int grid, JIX_MEMINT a, JIX_MEMINT b,
                             double t);
// The point at level on the edge from vertex a (data index ia, position pa,
// value va) to vertex b; returns its parameter t from a towards b. The point
// is interpolated from the end with the smaller data index, so that every
// tetrahedron holding the edge makes the same point whichever way round it
// takes the edge (the difference in single precision, the product and sum
// in double, rounded to float).
double JIX_IvolCutPoint(const float pa[3], const float pb[3], double va, double vb, JIX_MEMINT ia, JIX_MEMINT ib,
                        double level, float p[3]);
// Appends the k interpolated values of aux_tmp to the secondary output.
void JIX_IvolStoreAux(JIX_ISO_STATE *state);
// Nonzero when two of the indices p[0..3] are equal or their points are
// coplanar (in single precision).
int JIX_IvolIsDegenerate(const JIX_LONG p[4], const float *verts);
// The kernel: the part of the tetrahedron v between lo and hi, as tetrahedra.
int JIX_IvolTetra(JIX_ISO_STATE *state, const JIX_MEMINT v[4], double lo, double hi, const float *mesh_xyz,
                  int grid);

// The handlers of the kernel's cases, all given the tetrahedron's vertices,
// their values and the interval.
void JIX_IvolWholeTetra(JIX_ISO_STATE *state, const JIX_MEMINT v[4], const float *mesh_xyz, int grid);
void JIX_IvolCornerTetra(JIX_ISO_STATE *state, const JIX_MEMINT v[4], const float *mesh_xyz, int grid,
                         const double value[4], double lo, double hi, int code);
void JIX_IvolPrism(JIX_ISO_STATE *state, const JIX_MEMINT v[4], const float *mesh_xyz, int grid,
                   const double value[4], double lo, double hi);
void JIX_IvolCrystal121(JIX_ISO_STATE *state, const JIX_MEMINT v[4], const float *mesh_xyz, int grid,
                        const double value[4], double lo, double hi);
void JIX_IvolCrystal211or112(JIX_ISO_STATE *state, const JIX_MEMINT v[4], const float *mesh_xyz, int grid,
                             const double value[4], double lo, double hi, int code);
void JIX_IvolCube(JIX_ISO_STATE *state, const JIX_MEMINT v[4], const float *mesh_xyz, int grid,
                  const double value[4], double lo, double hi);

// One corner point of the part of a tetrahedron inside the interval: a
// vertex inside it, or a cut of an edge at lo or hi.
struct JIX_IVOL_POINT {
  double t;  // from the edge's first end towards its second; 0 for a vertex
  float x, y, z;
  int32_t direction;     // JIX_IvolDirectionCode of the edge; 9 for a vertex
  int32_t side;          // 0: on lo (and every vertex); 1: on hi
  int32_t place;         // local vertex 0-3, or edge code 4-9
  int32_t kind;          // 0 vertex; 1 cut at lo (inside to below); 2 at hi (inside to above); 3 below to above
  int32_t order_vertex;  // the data index that orders the point
  int32_t from, to;      // data indices of the edge's ends
  int32_t inside_local;  // single cuts: local number of the inside end
};

// Direction code 0-9 of the edge from p to q (the same from q to p).
int JIX_IvolDirectionCode(const float p[3], const float q[3]);
// The corner points of the tetrahedron's part inside [lo, hi] into points
// (room for 8); *mask receives bit i for each inside local vertex i.
int JIX_IvolPoints(JIX_ISO_STATE *state, const JIX_MEMINT v[4], const float *mesh_xyz, int grid,
                   const double value[4], double lo, double hi, JIX_IVOL_POINT points[8], int *mask);

// ---- Clip-vertex store -----------------------------------------------------

// One cut point of a clip: the edge of input vertices it lies on, its place
// in the output and its position. The store keeps k secondary values (BYTE
// or FLOAT) after each record, padded to a multiple of 4 bytes.
struct JIX_CLIP_RECORD {
  JIX_LONG lower, higher;  // the input vertices of the cut edge, the smaller first
  JIX_LONG out;            // -3 until written to the output, then its index there
  float xyz[3];
};

// The cut points of one clip, sorted by (lower, higher): shared by the
// triangles (or tetrahedra) that meet at an edge, so that it is cut once.
struct JIX_CLIP_STORE {
  JIX_MEMINT k = 0;             // secondary values per point (0: none)
  int aux_type = 0;             // JIX_TYP_BYTE or JIX_TYP_FLOAT
  JIX_MEMINT aux_bytes = 0;     // bytes of one point's secondary values
  JIX_MEMINT record_bytes = 0;  // record and padded values
  JIX_MEMINT count = 0;
  IsoBuffer<UCHAR> records;

  JIX_CLIP_RECORD *record(JIX_MEMINT i) {
    return reinterpret_cast<JIX_CLIP_RECORD *>(records.data() + i * record_bytes);
  }
  const JIX_CLIP_RECORD *record(JIX_MEMINT i) const {
    return reinterpret_cast<const JIX_CLIP_RECORD *>(records.data() + i * record_bytes);
  }
  UCHAR *values(JIX_MEMINT i) { return records.data() + i * record_bytes + sizeof(JIX_CLIP_RECORD); }
};

// A store for points with k secondary values of aux_type, freed with the
// pointer (or by JIX_ClipStoreFree).
std::unique_ptr<JIX_CLIP_STORE> JIX_ClipStoreNew(JIX_MEMINT k, int aux_type);
// True when the record of the edge (lower, higher) exists; *index receives
// its index, or the place where it belongs.
bool JIX_ClipStoreFind(const JIX_CLIP_STORE *store, JIX_LONG lower, JIX_LONG higher, JIX_MEMINT *index);
// Adds the point where the edge (a, b) of the vertices verts (x, y, z
// triples) crosses the plane (a, b, c, d), with the secondary values aux (k
// per vertex, the store's type; null without them) interpolated, unless the
// edge's record exists.
void JIX_ClipStoreAdd(JIX_CLIP_STORE *store, const float plane[4], const float *verts, JIX_LONG a, JIX_LONG b,
                      const void *aux);
void JIX_ClipStoreFree(std::unique_ptr<JIX_CLIP_STORE> &store);

// ---- What the mesh and tetrahedron clips share ------------------------------

// The plane's value at v for classifying: the single-precision products
// a*x, d, b*y, c*z summed in double in that order.
double JIX_ClipPlaneValue(const float *plane, const float *v);

// Vertex status during a clip; an output index (>= 0) once written.
constexpr JIX_LONG JIX_CLIP_DROPPED = -1;
constexpr JIX_LONG JIX_CLIP_KEPT = -2;    // on the kept side, not yet needed
constexpr JIX_LONG JIX_CLIP_NEEDED = -3;  // kept and used by an output cell
// The mask of the n corners t of a triangle or tetrahedron (bit i: corner i
// kept); 0 for a cell that only touches the plane from the dropped side. The
// kept corners of a cell that stays are marked needed, and *kept counts
// those newly marked.
int JIX_ClipCornerMask(const JIX_LONG *t, int n, JIX_LONG *status, const UCHAR *on_plane, JIX_MEMINT *kept);

// The secondary data of a clip: k values per input vertex, BYTE or FLOAT.
struct JIX_CLIP_SECONDARY {
  const UCHAR *data = nullptr;
  int type = 0;
  JIX_MEMINT k = 0;
  JIX_MEMINT bytes = 0;  // per vertex
  int n_lead = 0;        // dimensions before the vertex dimension
  JIX_MEMINT dims[JIX_MAX_ARRAY_DIM] = {};
};
// The secondary data AUXDATA_IN of nverts vertices (none when aux is null),
// converted to FLOAT unless BYTE; raises -199, -877 (also for no vertices)
// and -878 with MSG_LONGJMP.
JIX_CLIP_SECONDARY JIX_ClipSecondaryOf(JIX_VPTR aux, JIX_LONG nverts, nrdrv::Temps &temps);
// The zeroed secondary values of m output vertices: a new temporary of the
// data's type and leading dimensions, owned by temps; *data its elements.
JIX_VPTR JIX_ClipSecondaryOut(const JIX_CLIP_SECONDARY &s, JIX_MEMINT m, UCHAR **data, nrdrv::Temps &temps);
// Stores into cut_verts the output indices of the written vertices flagged
// on the plane, in input order, then those of the store's records: a LONG
// vector, or the LONG scalar -1 when there are none.
void JIX_ClipCutVerts(JIX_VPTR cut_verts, const JIX_LONG *status, const UCHAR *on_plane, JIX_MEMINT nverts,
                      const JIX_CLIP_STORE *store);

// The second pass of a clip: writes the output vertices (and their
// secondary values) in the order first met, and gives their indices.
struct JIX_CLIP_WRITER {
  float *verts;                   // output x, y, z triples
  UCHAR *aux_out;                 // output secondary values, or null
  const JIX_CLIP_SECONDARY *aux;  // the input secondary data
  const float *in_verts;          // input x, y, z triples
  JIX_LONG *status;               // per input vertex: -3 needed, else its output index
  JIX_CLIP_STORE *store;
  JIX_LONG next = 0;  // vertices written
  // The output index of input vertex v, written when it is needed and new.
  JIX_LONG corner(JIX_LONG v);
  // The output index of the cut point of edge (a, b), written when new;
  // raises -3 with MSG_LONGJMP when the store lacks it.
  JIX_LONG cut(JIX_LONG a, JIX_LONG b);

 private:
  void emit(const float *xyz, const UCHAR *values);
};

// The keywords of the clip functions.
struct JIX_CLIP_KW {
  JIX_KW_RESULT_FIRST_FIELD;
  int auxin_given;
  JIX_VPTR auxin;
  int auxout_given;
  JIX_VPTR auxout;
  int cut_given;
  JIX_VPTR cut;
};
extern const JIX_KW_ITEM JIX_ClipKeywords[];
// Reads the arguments (Plane, Vertsin, Connin, Vertsout, Connout) and the
// keywords of a clip function: inputs receives the plane (4 FLOAT values),
// the vertices as FLOAT and the connectivity as LONG. Raises -503, -199 and
// -876 with MSG_LONGJMP.
void JIX_ClipReadArguments(int argc, JIX_VPTR argv[], char *argk, JIX_CLIP_KW *kw, JIX_VPTR plain[5],
                           nrdrv::Temps &temps, JIX_VPTR inputs[3]);

// MESH_CLIP(Plane, Vertsin, Connin, Vertsout, Connout)
JIX_VPTR fn_mesh_clip(int argc, JIX_VPTR argv[], char *argk);

// ---- Tetrahedral meshes ------------------------------------------------------

// The prism left of a tetrahedron whose corners fall two and two, or three
// and one, on the sides of a cut: by the mask of its kept (or inside)
// corners, the local numbers (corners 0-3, cut points 4 + edge) of its slots
// s0..s5, where (s0, s1, s2) and (s3, s4, s5) are the triangles and s0-s3,
// s1-s4, s2-s5 the side edges (rows of other masks unused).
extern const int JIX_PrismPlaces[16][6];
// The three tetrahedra of a prism, in slots, by the sum of its diagonal
// bits (4: face s0 s1 s4 s3 cut along s0-s4; 2: s1 s2 s5 s4 along s1-s5;
// 1: s2 s0 s3 s5 along s2-s3). Sums 0 and 7 have no cutting.
extern const int JIX_PrismSplit[8][3][4];

// TETRA_CLIP(Plane, Vertsin, Connin, Vertsout, Connout)
JIX_VPTR fn_tetra_clip(int argc, JIX_VPTR argv[], char *argk);
// TETRA_SURFACE(Verts, Tetra)
JIX_VPTR fn_tetra_surface(int argc, JIX_VPTR argv[], char *argk);

// ISOSURFACE, Data, Value, Outverts, Outconn
void pro_isosurface(int argc, JIX_VPTR argv[], char *argk);

// INTERVAL_VOLUME, Data, Value0, Value1, Outverts, Outconn
void pro_interval_volume(int argc, JIX_VPTR argv[], char *argk);

// MESH_SMOOTH(Verts, Conn) or MESH_SMOOTH(X, Y, Z, Conn) (geometry/poly_smooth.cpp)
JIX_VPTR fn_mesh_smooth(int argc, JIX_VPTR argv[], char *argk);

// PARTICLE_TRACE, Data, Seeds, Verts, Conn [, Normals] (geometry/particle_trace.cpp)
void pro_particle_trace(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
