// Mesh measures: the fan triangles of a connectivity list (groups
// {n, i1 ... in}, -1 ending the list), and the routines that count and
// measure meshes with them (MESH_NUMTRIANGLES, MESH_ISSOLID,
// MESH_SURFACEAREA, MESH_VOLUME, TETRA_VOLUME).
//
// The fan triangles of the group {n, i1 ... in} are {i1, i(j+1), i(j+2)} for
// j = 1 ... n - 2; groups of fewer than three indices give none. A group
// count below -1, or a group running past the end of the list, makes the
// list malformed: the walk ends there and -884 is reported.
#pragma once

#include "jix_export.h"

namespace jix {

// Called with each fan triangle: its three vertex indices, as found in the
// list (unchecked), belong to the walker and last for the call. A result of
// 0 ends the walk.
using JIX_CONN_TRIANGLE_CB = int (*)(const JIX_LONG *triangle, void *user);

// The walk itself: f(triangle) for each fan triangle, a false result ending
// the walk. Returns false when the list is malformed (the walk having ended
// at the bad group); reporting it is the caller's.
template <class F> bool JIX_ConnListWalk(const JIX_LONG *list, JIX_MEMINT count, F &&f) {
  JIX_MEMINT i = 0;
  while (i < count) {
    const JIX_MEMINT n = list[i];
    if (n == -1) return true;
    if (n < -1 || i + n >= count) return false;
    JIX_LONG triangle[3] = {n > 0 ? list[i + 1] : 0, 0, 0};
    for (JIX_MEMINT k = i + 2; k < i + n; ++k) {
      triangle[1] = list[k];
      triangle[2] = list[k + 1];
      if (!f(static_cast<const JIX_LONG *>(triangle))) return true;
    }
    i += n + 1;
  }
  return true;
}

// Passes every fan triangle of the count entries of conn to callback, in
// list order; a malformed list is reported (-884, MSG_RET) and ends the walk.
void JIX_ConnListForEachTriangle(const JIX_LONG *conn, JIX_LONG count, JIX_CONN_TRIANGLE_CB callback, void *user);
// The number of fan triangles of the list (reported as the walk reports).
JIX_MEMINT JIX_ConnListCountTriangles(const JIX_LONG *conn, JIX_LONG count);

// The accumulator of the area and volume walks.
struct JIX_MESH_MEASURE {
  const float *verts = nullptr;  // x, y, z per vertex
  JIX_MEMINT nverts = 0;
  float sum = 0.0f;                       // area or volume
  float mx = 0.0f, my = 0.0f, mz = 0.0f;  // first moment
  float moment = 0.0f;                    // 1.0 when the moment is wanted, else 0.0
  const void *aux = nullptr;              // per-vertex weights, or null
  int aux_type = 0;                       // JIX_TYP_BYTE or JIX_TYP_FLOAT
};

// One fan triangle of MESH_VALIDATE and MESH_MERGE: its key (the three
// vertex indices in descending order) and its own indices in list order.
struct JIX_MESH_TRIREC {
  JIX_LONG key[3];
  JIX_LONG own[3];
};

// MESH_VALIDATE(Verts, Conn [, /COMBINE_VERTICES, /PACK_VERTICES, /REMOVE_NAN, TOLERANCE=])
JIX_VPTR fn_mesh_validate(int argc, JIX_VPTR argv[], char *argk);
// MESH_MERGE(Verts, Conn, Verts2, Conn2 [, keywords of MESH_VALIDATE])
JIX_VPTR fn_mesh_merge(int argc, JIX_VPTR argv[], char *argk);

// MESH_NUMTRIANGLES(Conn)
JIX_VPTR fn_mesh_numtriangles(int argc, JIX_VPTR argv[], char *argk);
// MESH_ISSOLID(Conn)
JIX_VPTR fn_mesh_issolid(int argc, JIX_VPTR argv[], char *argk);
// MESH_SURFACEAREA(Verts, Conn [, AUXDATA=, MOMENT=])
JIX_VPTR fn_mesh_surfacearea(int argc, JIX_VPTR argv[], char *argk);
// MESH_VOLUME(Verts, Conn [, /SIGNED])
JIX_VPTR fn_mesh_volume(int argc, JIX_VPTR argv[], char *argk);
// TETRA_VOLUME(Verts, Tetra [, AUXDATA=, MOMENT=])
JIX_VPTR fn_tetra_volume(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
