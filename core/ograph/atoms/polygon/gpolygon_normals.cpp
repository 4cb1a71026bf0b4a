// COMPUTE_MESH_NORMALS: unit vertex normals of a [3, n] mesh with an
// optional connectivity list, from the mesh normals of the rendering
// services (the sum, per vertex, of the facet normals of the polygons that
// use it), each sum made unit here.
#include <cmath>
#include <optional>

#include "ograph/atoms/polygon/gpolygon.hpp"

namespace jix {
namespace {

constexpr JIX_MEMINT kMax32 = (JIX_MEMINT(1) << 31) - 1;

// The argument as a plain array of fewer than 2^31 elements, or raises.
const JIX_ARRAY *array_arg(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_ARRAY) || (v->flags & JIX_VAR_FILE) || (v->flags & JIX_VAR_STRUCT))
    JIX_Message(JIX_M_NOTARRAY, MSG_LONGJMP, JIX_VarName(v));
  if (v->value.arr->n_elts > kMax32) JIX_Message(JIX_M_NOMEMINT64, MSG_LONGJMP, JIX_VarName(v));
  return v->value.arr;
}

// A converted temporary, deleted when it goes out of scope.
struct Converted {
  JIX_VPTR arg, v;
  Converted(JIX_VPTR a, int type) : arg(a), v(a->type == type ? a : JIX_VarTypeConvert(a, type)) {}
  ~Converted() {
    if (v && v != arg) JIX_Deltmp(v);
  }
  Converted(const Converted &) = delete;
  Converted &operator=(const Converted &) = delete;
};

}  // namespace

JIX_VPTR fn_compute_mesh_normals(int argc, JIX_VPTR argv[], char *) {
  // 1. The vertices: [3, n ...], at least two dimensions.
  const JIX_ARRAY *va = array_arg(argv[0]);
  if (va->n_dim < 2 || va->dim[0] != 3)
    JIX_Message(JIX_M_GR2_BAD2DIMS, MSG_LONGJMP, JIX_VarName(argv[0]), "3", "N...");
  // 3. The connectivity, checked before anything is converted.
  if (argc > 1) array_arg(argv[1]);
  // 2.
  Converted verts(argv[0], JIX_TYP_FLOAT);
  const JIX_MEMINT n = verts.v->value.arr->n_elts / 3;
  JIX_LONG *list = nullptr;
  JIX_MEMINT list_length = 0;
  std::optional<Converted> conn;
  if (argc > 1) {
    conn.emplace(argv[1], JIX_TYP_LONG);
    list = reinterpret_cast<JIX_LONG *>(conn->v->value.arr->data);
    list_length = conn->v->value.arr->n_elts;
    // 4. Strict: a defect prints its own message, the failure is raised
    // without being printed. The caller's list is never repaired (strict
    // mode leaves it as it is).
    JIX_LONG64 polygons = 0;
    if (!JIX_GrPolyMakeConnArrValid(list, list_length, n, &polygons, 1))
      JIX_Message(JIX_M_GR2_BADCONNECT, MSG_LONGJMP | MSG_ATTR_NOPRINT, "unable to compute normals");
  }
  // 5.
  JIX_VPTR result = nullptr;
  JIX_MEMINT dims[2] = {3, n};
  auto *out = reinterpret_cast<float *>(JIX_MakeTempArray(JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_ZERO, &result));
  JIX_DSComputePolyNormals(reinterpret_cast<const float *>(verts.v->value.arr->data), static_cast<JIX_LONG>(n), list,
                           static_cast<JIX_LONG>(list_length), out, nullptr);
  // 6. Unit length: the squared length in single precision, widened.
  for (JIX_MEMINT i = 0; i < n; ++i, out += 3) {
    const float s_f = out[0] * out[0] + out[1] * out[1] + out[2] * out[2];
    const double s = static_cast<double>(s_f);
    if (!(s > 0.0)) continue;
    const double f = 1.0 / std::sqrt(s);
    for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(static_cast<double>(out[k]) * f);
  }
  return result;
}

}  // namespace jix
