// The polygon tessellator over GLU's: contours in, triangles out as groups
// {3, i, j, k} over the caller's numbering, and the vertices GLU makes where
// edges cross, numbered after the caller's, with their auxiliary values
// interpolated by GLU's weights.
//
// GLU's callbacks carry no user pointer, so the state of the tessellation in
// progress is the module's, and a second tessellation started while one
// runs is refused. Nothing raised may cross GLU's frames: the callbacks
// report with returning actions, and whatever is raised inside one anyway
// is kept and raised again once GLU has returned.
#include <GL/glu.h>

#include <cstdint>
#include <cstring>
#include <exception>

#include "jix_export.h"

namespace {

#ifndef CALLBACK
#define CALLBACK
#endif

constexpr JIX_LONG kListStep = 1000;
constexpr JIX_LONG kVertexStep = 1000;

struct TessState {
  JIX_LONG *list = nullptr;  // null after an allocation failure
  JIX_LONG used = 0, capacity = 0;
  JIX_LONG group = 0;  // position of the group being filled
  GLenum type = 0;
  int parity = 0;
  double *verts = nullptr;
  JIX_LONG verts_used = 0, verts_capacity = 0;
  bool verts_failed = false;
  const double *aux = nullptr;
  JIX_LONG n_aux = 0;
  JIX_LONG first_new = 0;
  JIX_LONG stride = 3;
  // Where an allocation failure inside a callback is recorded (never raised
  // there: nothing may unwind through GLU).
  JIX_ERRSTATE *errstate = nullptr;
  // Raised inside a callback; raised again after GLU returns.
  std::exception_ptr pending;
};
TessState g;
JIX_ERRSTATE g_local_errstate;
bool g_running = false;  // a JIX_MesaTessEnd is in progress

// Runs a callback body; what it raises is kept for after GLU returns.
template <class F> void guarded(F &&body) {
  try {
    body();
  } catch (...) {
    if (!g.pending) g.pending = std::current_exception();
  }
}

void *grow(size_t bytes, const char *what) { return JIX_MemAllocErrstate(bytes, what, MSG_SUPPRESS, g.errstate); }

// Room for one more group of 4 entries; false when the list is lost.
bool list_room() {
  if (!g.list) return false;
  if (g.used + 4 < g.capacity) return true;
  const JIX_LONG capacity = g.capacity + kListStep;
  auto *grown = static_cast<JIX_LONG *>(grow(sizeof(JIX_LONG) * capacity, "conn list"));
  if (grown) std::memcpy(grown, g.list, sizeof(JIX_LONG) * g.used);
  JIX_MemFree(g.list, "conn list", MSG_INFO);
  g.list = grown;
  g.capacity = capacity;
  return grown != nullptr;
}

void append(JIX_LONG v) { g.list[g.used++] = v; }

void begin_impl(GLenum type) {
  if (!list_room()) return;
  g.type = type;
  g.group = g.used;
  append(0);
}

void vertex_impl(void *data) {
  if (!list_room()) return;
  const auto index = static_cast<JIX_LONG>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
  JIX_LONG *grp = g.list + g.group;
  switch (g.type) {
    case GL_TRIANGLES:
      if (grp[0] == 3) {
        g.group = g.used;
        append(1);
        append(index);
      } else {
        grp[0]++;
        append(index);
      }
      break;
    case GL_TRIANGLE_STRIP:
      if (grp[0] < 3) {
        grp[0]++;
        append(index);
        g.parity = 0;
      } else {
        // The triangle before this one is the last four entries {3, A, B, C}.
        const JIX_LONG *last = g.list + g.used - 4;
        const JIX_LONG a = g.parity == 0 ? last[3] : last[1];
        const JIX_LONG b = g.parity == 0 ? last[2] : last[3];
        g.group = g.used;
        append(3);
        append(a);
        append(b);
        append(index);
        g.parity ^= 1;
      }
      break;
    case GL_TRIANGLE_FAN:
      if (grp[0] < 3) {
        grp[0]++;
        append(index);
      } else {
        const JIX_LONG first = g.list[g.group + 1];  // the fan's first vertex
        const JIX_LONG previous = g.list[g.used - 1];
        append(3);
        append(first);
        append(previous);
        append(index);
      }
      break;
    default: break;
  }
}

void combine_impl(const GLdouble *coords, void *const *data, const GLfloat *weights, void **out) {
  *out = nullptr;
  if (g.verts_failed) return;
  if (g.verts_used + g.stride >= g.verts_capacity) {
    const JIX_LONG capacity = g.verts_capacity + g.stride * kVertexStep;
    auto *grown = static_cast<double *>(grow(sizeof(double) * capacity, "gen buffer"));
    if (grown && g.verts) std::memcpy(grown, g.verts, sizeof(double) * g.verts_used);
    if (g.verts) JIX_MemFree(g.verts, "new verts", MSG_INFO);
    g.verts = grown;
    g.verts_capacity = capacity;
    if (!grown) {
      g.verts_failed = true;
      return;
    }
  }
  double *v = g.verts + g.verts_used;
  v[0] = coords[0];
  v[1] = coords[1];
  v[2] = coords[2];
  for (JIX_LONG j = 0; j < g.n_aux; ++j) {
    double sum = 0;
    for (int s = 0; s < 4; ++s) {
      // GLU gives the unused slots weight 0; a null pointer is vertex 0.
      if (weights[s] == 0) continue;
      const auto index = static_cast<JIX_LONG>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data[s])));
      const double value = index < g.first_new ? (g.aux ? g.aux[index * g.n_aux + j] : 0)
                                               : g.verts[(index - g.first_new) * g.stride + 3 + j];
      sum += weights[s] * value;
    }
    v[3 + j] = sum;
  }
  *out = reinterpret_cast<void *>(static_cast<uintptr_t>(g.first_new + g.verts_used / g.stride));
  g.verts_used += g.stride;
}

using Callback = void(CALLBACK *)();

void *vertex_data(JIX_LONG index) { return reinterpret_cast<void *>(static_cast<uintptr_t>(index)); }

// GLU copies the coordinates it is given, so a float vertex goes through a
// double copy on the stack.
void pass_vertex(GLUtesselator *tess, const double *v, JIX_LONG index) {
  gluTessVertex(tess, const_cast<double *>(v), vertex_data(index));  // read only
}
void pass_vertex(GLUtesselator *tess, const float *v, JIX_LONG index) {
  double xyz[3] = {v[0], v[1], v[2]};
  gluTessVertex(tess, xyz, vertex_data(index));
}

// Without conn, the count vertices in order are one contour (the double
// form wants 3 of them at least); with conn (count entries), every group of
// more than 2 indices is one contour, 0 and short groups add nothing, and
// -1, another negative count or a group running past count end the list.
template <class T>
void add_contours(GLUtesselator *tess, const T *xyz, const JIX_LONG *conn, JIX_LONG count, JIX_LONG base,
                  bool need_three) {
  if (!conn) {
    if (need_three && count < 3) return;
    gluNextContour(tess, GLU_EXTERIOR);
    for (JIX_LONG i = 0; i < count; ++i) pass_vertex(tess, xyz + 3 * i, base + i);
    return;
  }
  JIX_LONG at = 0;
  while (at < count) {
    const JIX_LONG n = conn[at];
    if (n < 0 || at + n >= count) break;
    if (n > 2) {
      gluNextContour(tess, GLU_EXTERIOR);
      for (JIX_LONG k = 1; k <= n; ++k) {
        const JIX_LONG v = conn[at + k];
        pass_vertex(tess, xyz + 3 * v, base + v);
      }
    }
    at += n + 1;
  }
}

}  // namespace

extern "C" {

JIX_EXPORT void CALLBACK JIX_MesaTessBeginCB(unsigned int type) {
  guarded([&] { begin_impl(type); });
}

JIX_EXPORT void CALLBACK JIX_MesaTessVertexCB(void *data) {
  guarded([&] { vertex_impl(data); });
}

JIX_EXPORT void CALLBACK JIX_MesaTessEndCB(void) {}

JIX_EXPORT void CALLBACK JIX_MesaTessCombineCB(double coords[3], void *data[4], float weights[4], void **out) {
  *out = nullptr;
  guarded([&] { combine_impl(coords, data, weights, out); });
}

JIX_EXPORT void CALLBACK JIX_MesaTessIgnoreError(unsigned int) {}

JIX_EXPORT void CALLBACK JIX_MesaTessReportError(unsigned int code) {
  guarded([&] {
    const auto *text = reinterpret_cast<const char *>(gluErrorString(code));
    JIX_Message(JIX_M_GR2_TESS_ERROR, MSG_RET, text ? text : "");
  });
}

JIX_EXPORT void *JIX_MesaTessInit(int quiet) {
  GLUtesselator *tess = gluNewTess();
  if (!tess) return nullptr;
  gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<Callback>(JIX_MesaTessBeginCB));
  gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<Callback>(JIX_MesaTessVertexCB));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<Callback>(JIX_MesaTessEndCB));
  gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<Callback>(JIX_MesaTessCombineCB));
  gluTessCallback(tess, GLU_TESS_ERROR,
                  reinterpret_cast<Callback>(quiet ? JIX_MesaTessIgnoreError : JIX_MesaTessReportError));
  return tess;
}

JIX_EXPORT void JIX_MesaTessBegin(void *handle) { gluBeginPolygon(static_cast<GLUtesselator *>(handle)); }

JIX_EXPORT void JIX_MesaTessContour(void *handle, const float *vertices, const JIX_LONG *conn, JIX_LONG count,
                                    JIX_LONG base) {
  add_contours(static_cast<GLUtesselator *>(handle), vertices, conn, count, base, false);
}

JIX_EXPORT void JIX_MesaTessContour_d(void *handle, const double *vertices, const JIX_LONG *conn, JIX_LONG count,
                                      JIX_LONG base) {
  add_contours(static_cast<GLUtesselator *>(handle), vertices, conn, count, base, true);
}

JIX_EXPORT JIX_LONG *JIX_MesaTessEnd(void *handle, JIX_LONG first_new, JIX_LONG *conn_len, double **new_vertices,
                                     JIX_LONG *n_new, const double *aux, JIX_LONG n_aux, int action,
                                     JIX_ERRSTATE *errstate) {
  if (new_vertices) *new_vertices = nullptr;
  if (n_new) *n_new = 0;
  JIX_ERRSTATE local{};
  if (!errstate) errstate = g_running ? &local : &g_local_errstate;
  if (g_running) {
    // Called from inside the running tessellation (GLU is on the stack):
    // the running state must not be touched, and nothing may unwind here.
    const int how = action & MSG_ACTION_MASK;
    JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, MSG_SUPPRESS, errstate, "a tessellation is already in progress");
    if (how == MSG_LONGJMP || how == MSG_IO_LONGJMP) {
      guarded([&] { JIX_MessageThrowErrstate(action, errstate); });
    } else if (how != MSG_SUPPRESS) {
      JIX_MessageThrowErrstate(action, errstate);
    }
    return nullptr;
  }
  g = TessState{};
  if (errstate == &g_local_errstate) g_local_errstate = JIX_ERRSTATE{};
  g.errstate = errstate;
  g.aux = aux;
  g.n_aux = n_aux > 0 ? n_aux : 0;
  g.first_new = first_new;
  g.stride = 3 + g.n_aux;
  g.list =
      static_cast<JIX_LONG *>(JIX_MemAllocErrstate(sizeof(JIX_LONG) * kListStep, "conn list", action, errstate));
  if (!g.list) return nullptr;
  g.capacity = kListStep;
  {
    struct Running {
      Running() { g_running = true; }
      ~Running() { g_running = false; }
    } running;
    gluEndPolygon(static_cast<GLUtesselator *>(handle));
  }
  if (g.pending) {
    // Raised inside a callback: nothing of this result is kept.
    std::exception_ptr pending = g.pending;
    if (g.list) JIX_MemFree(g.list, "conn data", MSG_INFO);
    if (g.verts) JIX_MemFree(g.verts, "new verts", MSG_INFO);
    g = TessState{};
    std::rethrow_exception(pending);
  }
  if (!g.list || g.verts_failed) {
    // The failure is in the error state; raised here unless the caller
    // takes it from there.
    if (g.list) JIX_MemFree(g.list, "conn data", MSG_INFO);
    if (g.verts) JIX_MemFree(g.verts, "new verts", MSG_INFO);
    g = TessState{};
    if (action != MSG_SUPPRESS) JIX_MessageThrowErrstate(action, errstate);
    return nullptr;
  }
  *conn_len = g.used;
  if (g.verts) {
    if (new_vertices)
      *new_vertices = g.verts;
    else
      JIX_MemFreeQuiet(g.verts);
  }
  if (n_new) *n_new = g.verts_used / g.stride;
  JIX_LONG *list = g.list;
  g = TessState{};
  return list;
}

JIX_EXPORT void JIX_MesaTessCleanup(void *handle) {
  if (handle) gluDeleteTess(static_cast<GLUtesselator *>(handle));
}

}  // extern "C"

// ---- Pixel-image scaling -------------------------------------------------

namespace {

constexpr int kGluInvalidEnum = 100900;
constexpr int kGluOutOfMemory = 100902;
constexpr int kGlInvalidEnum = 1280;

template <typename T> void load_floats(const void *in, float *out, size_t n) {
  const T *p = static_cast<const T *>(in);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(p[i]);
}

void to_floats(unsigned int type, const void *in, float *out, size_t n) {
  switch (type) {
    case GL_BYTE: load_floats<int8_t>(in, out, n); break;
    case GL_UNSIGNED_BYTE: load_floats<uint8_t>(in, out, n); break;
    case GL_SHORT: load_floats<int16_t>(in, out, n); break;
    case GL_UNSIGNED_SHORT: load_floats<uint16_t>(in, out, n); break;
    case GL_INT: load_floats<int32_t>(in, out, n); break;
    case GL_UNSIGNED_INT: load_floats<uint32_t>(in, out, n); break;
    default: load_floats<float>(in, out, n); break;
  }
}

// Truncation toward zero without clamping: signed types through a 32-bit
// signed integer, unsigned ones through a 64-bit one keeping its low bytes.
template <typename T, typename Via> void store(const float *in, void *out, size_t n) {
  T *p = static_cast<T *>(out);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<T>(static_cast<Via>(in[i]));
}

void from_floats(unsigned int type, const float *in, void *out, size_t n) {
  switch (type) {
    case GL_BYTE: store<int8_t, int32_t>(in, out, n); break;
    case GL_UNSIGNED_BYTE: store<uint8_t, int64_t>(in, out, n); break;
    case GL_SHORT: store<int16_t, int32_t>(in, out, n); break;
    case GL_UNSIGNED_SHORT: store<uint16_t, int64_t>(in, out, n); break;
    case GL_INT: store<int32_t, int32_t>(in, out, n); break;
    case GL_UNSIGNED_INT: store<uint32_t, int64_t>(in, out, n); break;
    default: std::memcpy(out, in, n * sizeof(float)); break;
  }
}

}  // namespace

int JIX_gluScaleImage(unsigned int format, int width_in, int height_in, unsigned int type_in, const void *data_in,
                      int width_out, int height_out, unsigned int type_out, void *data_out, int action,
                      JIX_ERRSTATE *errstate) {
  if (format < GL_COLOR_INDEX || format > GL_LUMINANCE_ALPHA) return kGluInvalidEnum;
  if (type_in < GL_BYTE || type_in > GL_FLOAT) return kGlInvalidEnum;
  if (type_out < GL_BYTE || type_out > GL_FLOAT) return kGlInvalidEnum;
  if (width_in <= 0 || height_in <= 0 || width_out <= 0 || height_out <= 0) return 0;
  const int n = format == GL_RGB ? 3 : format == GL_RGBA ? 4 : format == GL_LUMINANCE_ALPHA ? 2 : 1;
  const size_t in_count = static_cast<size_t>(n) * static_cast<size_t>(width_in) * static_cast<size_t>(height_in);
  const size_t out_count = static_cast<size_t>(n) * static_cast<size_t>(width_out) * static_cast<size_t>(height_out);
  auto *scratch = static_cast<float *>(
      JIX_MemAllocErrstate((in_count + out_count) * sizeof(float), "gluScaleImage", action, errstate));
  if (!scratch) return kGluOutOfMemory;
  float *in = scratch, *out = scratch + in_count;
  to_floats(type_in, data_in, in, in_count);

  const float sx = width_out > 1 ? static_cast<float>(width_in - 1) / static_cast<float>(width_out - 1)
                                 : static_cast<float>(width_in - 1);
  const float sy = height_out > 1 ? static_cast<float>(height_in - 1) / static_cast<float>(height_out - 1)
                                  : static_cast<float>(height_in - 1);
  const bool bilinear = sx < 1.0f && sy < 1.0f;
  const size_t row = static_cast<size_t>(width_in) * static_cast<size_t>(n);
  for (int i = 0; i < height_out; ++i) {
    const float y = static_cast<float>(i) * sy;
    const int y0 = static_cast<int>(y), y1 = y0 + 1 < height_in - 1 ? y0 + 1 : height_in - 1;
    const float fy = y - static_cast<float>(y0);
    const float *r0 = in + static_cast<size_t>(y0) * row, *r1 = in + static_cast<size_t>(y1) * row;
    float *o = out + static_cast<size_t>(i) * static_cast<size_t>(width_out) * static_cast<size_t>(n);
    for (int j = 0; j < width_out; ++j) {
      const float x = static_cast<float>(j) * sx;
      const int x0 = static_cast<int>(x), x1 = x0 + 1 < width_in - 1 ? x0 + 1 : width_in - 1;
      const float fx = x - static_cast<float>(x0);
      const size_t a = static_cast<size_t>(x0) * n, b = static_cast<size_t>(x1) * n;
      for (int c = 0; c < n; ++c) {
        float v;
        if (bilinear) {
          v = (r0[a + c] * (1 - fx) + r0[b + c] * fx) * (1 - fy) + (r1[a + c] * (1 - fx) + r1[b + c] * fx) * fy;
        } else {
          // The distinct pixels of the block: four, two at an edge, one at the corner.
          float sum = r0[a + c];
          int k = 1;
          if (x1 != x0) sum += r0[b + c], ++k;
          if (y1 != y0) {
            sum += r1[a + c], ++k;
            if (x1 != x0) sum += r1[b + c], ++k;
          }
          v = sum / static_cast<float>(k);
        }
        o[static_cast<size_t>(j) * n + c] = v;
      }
    }
  }
  from_floats(type_out, out, data_out, out_count);
  JIX_MemFree(scratch, "gluScaleImage", MSG_RET);
  return 0;
}
