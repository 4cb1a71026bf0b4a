// Helpers the surface's drawing files share: owned memory blocks, the mesh
// lists, the skirt, lego and texture-tile builders.
#pragma once

#include "jix_export.h"
#include "ograph/atoms/surface/gsurface.hpp"

namespace jix {

// A block from JIX_MemAlloc*, freed under its purpose text unless released.
class SurfaceOwned {
 public:
  SurfaceOwned() = default;
  SurfaceOwned(void *p, const char *name) : p_(p), name_(name) {}
  SurfaceOwned(const SurfaceOwned &) = delete;
  SurfaceOwned &operator=(const SurfaceOwned &) = delete;
  ~SurfaceOwned() { free(); }
  void reset(void *p, const char *name) {
    free();
    p_ = p;
    name_ = name;
  }
  void *release() {
    void *p = p_;
    p_ = nullptr;
    return p;
  }
  UCHAR *get() const { return static_cast<UCHAR *>(p_); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  void free() {
    if (p_) JIX_MemFree(p_, name_, MSG_RET);
    p_ = nullptr;
  }
  void *p_ = nullptr;
  const char *name_ = "";
};

template <class T> class SurfaceList {
 public:
  void reset(T *p, const char *name) { block_.reset(p, name); }
  T *get() const { return reinterpret_cast<T *>(block_.get()); }
  T *release() { return static_cast<T *>(block_.release()); }
  explicit operator bool() const { return static_cast<bool>(block_); }

 private:
  SurfaceOwned block_;
};

// The mesh, hint and line lists of one rebuild.
struct SurfaceLists {
  SurfaceList<JIX_LONG> conn;
  SurfaceList<UCHAR> hints;
  SurfaceList<JIX_LONG> lines;
  JIX_LONG conn_length = 0, line_length = 0;
};

// Connectivity and hints of the non-lego styles from the vertex flags.
void surface_mesh_lists(const GrSurfaceView &s, const UCHAR *flags, JIX_LONG nx, JIX_LONG ny, SurfaceLists &out);
// The polylines of the wire styles.
void surface_line_list(const UCHAR *flags, JIX_LONG nx, JIX_LONG ny, SurfaceLists &out);
// Normals of the description's mesh ("Implicit normals"); null when the
// memory could not be had (the message is printed).
float *surface_implicit_normals(const JIX_GR_POLYGON_DESC &desc);
// Stores a device record under id with the kind, chained behind after's
// last link; a failed insert destroys the record and prints the error.
JIX_GR_CACHE_ENTRY *surface_store(JIX_HVID dest_id, JIX_HVID id, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx,
                                  void *device, JIX_LONG kind, JIX_GR_CACHE_ENTRY *after);
// Builds and stores the skirt record behind mesh; its entry or null.
JIX_GR_CACHE_ENTRY *surface_build_skirt(JIX_HVID id, JIX_HVID dest_id, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx,
                                        const GrSurfaceView &s, const UCHAR *flags, JIX_GR_CACHE_ENTRY *mesh);
// The skirt vertex list (top, bottom[, crossing] per border point) and the
// twist flags (triangle mode); n_vertices gets the count.
void *surface_skirt_vertices(const GrSurfaceView &s, bool triangles, JIX_LONG *n_vertices, UCHAR **twist);

}  // namespace jix

extern "C" {

// Appends the polygons of one border side; returns the new write position.
JIX_LONG JIX_igSurfaceBuildSkirtSide(JIX_LONG *conn, UCHAR *hints, JIX_LONG write, const UCHAR *flag, JIX_LONG step,
                                     UCHAR bit, JIX_LONG style, JIX_LONG n_points, JIX_LONG first, int hidden,
                                     const UCHAR *twist, int triangles);
// Replaces the description's vertices and connectivity by the lego
// columns; *own gains 0x1 and 0x4.
void JIX_igSurfaceBuildLego(const jix::GrSurfaceView *s, JIX_GR_POLYGON_DESC *desc, const UCHAR *flags, int hidden,
                            JIX_ULONG *own, double bottom);
// One record per texture tile, chained from *mesh (the first tile).
void JIX_igSurfaceBuildTextureTiles(JIX_DS_CONTEXT *ctx, JIX_HEAPVAR *dest, JIX_HEAPVAR *surface,
                                    JIX_DS_TABLE *table, const jix::GrSurfaceView *s, JIX_GR_POLYGON_DESC *desc,
                                    JIX_GR_CACHE_ENTRY **mesh, int c, int d, JIX_ULONG own, JIX_HEAPVAR *image);
// The eight bounding-box corners of the description's FLOAT vertices.
void JIX_igPolyDescSetBounds(JIX_GR_POLYGON_DESC *desc);

}  // extern "C"
