// The OpenGL window driver: its device table, the OpenGL block of a window
// context, the dispatch table through which every GL call goes, and the
// driver's operations.
//
// The plug-in links no GL library: each rendering context has a dispatch
// table filled from its binding's getProcAddress, and the driver calls GL
// only through the table of the context that is current (gl()). Tests
// install a table of their own to watch exact call sequences.
//
// Main thread only; the module-wide state here is unlocked.
#pragma once

// The prototypes only give the entry points' types: nothing here calls them.
// Include this header before any other that brings the GL headers.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

#include "jix_export.h"
#include "ograph/dest/window/win_dev.hpp"
#include "ograph/render/ds/ds_texture.hpp"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"

// ---- The dispatch table ------------------------------------------------------

// The GL 1.0-1.4 functions the driver calls: X(result, name, (parameters),
// (arguments)); the field is the name without its "gl".
// clang-format off
#define JIX_GL_CORE_FUNCTIONS(X)                                                                                \
  X(const GLubyte *, GetString, (GLenum name), (name))                                                         \
  X(void, GetIntegerv, (GLenum pname, GLint * data), (pname, data))                                            \
  X(void, GetFloatv, (GLenum pname, GLfloat * data), (pname, data))                                            \
  X(void, GetDoublev, (GLenum pname, GLdouble * data), (pname, data))                                          \
  X(GLboolean, IsEnabled, (GLenum cap), (cap))                                                                 \
  X(GLenum, GetError, (void), ())                                                                              \
  X(void, Enable, (GLenum cap), (cap))                                                                         \
  X(void, Disable, (GLenum cap), (cap))                                                                        \
  X(void, Flush, (void), ())                                                                                   \
  X(void, Finish, (void), ())                                                                                  \
  X(void, DrawBuffer, (GLenum mode), (mode))                                                                   \
  X(void, ReadBuffer, (GLenum mode), (mode))                                                                   \
  X(void, ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void *pixels),       \
    (x, y, w, h, format, type, pixels))                                                                        \
  X(void, DrawPixels, (GLsizei w, GLsizei h, GLenum format, GLenum type, const void *pixels),                  \
    (w, h, format, type, pixels))                                                                              \
  X(void, PixelStorei, (GLenum pname, GLint param), (pname, param))                                            \
  X(void, PixelZoom, (GLfloat x, GLfloat y), (x, y))                                                           \
  X(void, WindowPos2i, (GLint x, GLint y), (x, y))                                                             \
  X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                    \
  X(void, Scissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                     \
  X(void, Clear, (GLbitfield mask), (mask))                                                                    \
  X(void, ClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                              \
  X(void, ClearIndex, (GLfloat c), (c))                                                                        \
  X(void, ClearDepth, (GLdouble d), (d))                                                                       \
  X(void, ClearStencil, (GLint s), (s))                                                                        \
  X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))                       \
  X(void, DepthMask, (GLboolean flag), (flag))                                                                 \
  X(void, DepthFunc, (GLenum func), (func))                                                                    \
  X(void, MatrixMode, (GLenum mode), (mode))                                                                   \
  X(void, LoadIdentity, (void), ())                                                                            \
  X(void, PushMatrix, (void), ())                                                                              \
  X(void, PopMatrix, (void), ())                                                                               \
  X(void, PopName, (void), ())                                                                                 \
  X(void, PushName, (GLuint name), (name))                                                                     \
  X(void, InitNames, (void), ())                                                                               \
  X(void, SelectBuffer, (GLsizei size, GLuint * buffer), (size, buffer))                                       \
  X(GLint, RenderMode, (GLenum mode), (mode))                                                                  \
  X(void, PolygonStipple, (const GLubyte *mask), (mask))                                                       \
  X(void, RasterPos2i, (GLint x, GLint y), (x, y))                                                             \
  X(void, RasterPos4fv, (const GLfloat *v), (v))                                                               \
  X(void, CopyPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum type), (x, y, w, h, type))               \
  X(void, Rotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))                         \
  X(void, Translatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                            \
  X(void, Scalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                                \
  X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                         \
  X(void, TexEnvfv, (GLenum target, GLenum pname, const GLfloat *params), (target, pname, params))             \
  X(void, ClipPlane, (GLenum plane, const GLdouble *equation), (plane, equation))                              \
  X(void, GetClipPlane, (GLenum plane, GLdouble * equation), (plane, equation))                                \
  X(void, LoadMatrixf, (const GLfloat *m), (m))                                                                \
  X(void, MultMatrixf, (const GLfloat *m), (m))                                                                \
  X(void, MultMatrixd, (const GLdouble *m), (m))                                                               \
  X(void, Frustum, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f), (l, r, b, t, n, f)) \
  X(void, Ortho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f), (l, r, b, t, n, f))   \
  X(void, Begin, (GLenum mode), (mode))                                                                        \
  X(void, End, (void), ())                                                                                     \
  X(void, Vertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                              \
  X(void, Vertex3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))                                           \
  X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))                               \
  X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))                          \
  X(void, StencilMask, (GLuint mask), (mask))                                                                  \
  X(void, IndexMask, (GLuint mask), (mask))                                                                    \
  X(void, PushAttrib, (GLbitfield mask), (mask))                                                               \
  X(void, PopAttrib, (void), ())                                                                               \
  X(void, PushClientAttrib, (GLbitfield mask), (mask))                                                         \
  X(void, PopClientAttrib, (void), ())                                                                         \
  X(void, Color3ub, (GLubyte r, GLubyte g, GLubyte b), (r, g, b))                                              \
  X(void, Color4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))                                \
  X(void, Lightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))                         \
  X(void, Lightfv, (GLenum light, GLenum pname, const GLfloat *params), (light, pname, params))               \
  X(void, LightModeli, (GLenum pname, GLint param), (pname, param))                                            \
  X(void, LightModelfv, (GLenum pname, const GLfloat *params), (pname, params))                                \
  X(void, Materialfv, (GLenum face, GLenum pname, const GLfloat *params), (face, pname, params))              \
  X(void, Materialiv, (GLenum face, GLenum pname, const GLint *params), (face, pname, params))                \
  X(void, Indexf, (GLfloat c), (c))                                                                            \
  X(void, ShadeModel, (GLenum mode), (mode))                                                                   \
  X(void, CullFace, (GLenum mode), (mode))                                                                     \
  X(void, Fogi, (GLenum pname, GLint param), (pname, param))                                                   \
  X(void, Fogf, (GLenum pname, GLfloat param), (pname, param))                                                 \
  X(void, Fogfv, (GLenum pname, const GLfloat *params), (pname, params))                                       \
  X(void, Hint, (GLenum target, GLenum mode), (target, mode))                                                  \
  X(void, LineWidth, (GLfloat width), (width))                                                                 \
  X(void, PointSize, (GLfloat size), (size))                                                                   \
  X(void, LineStipple, (GLint factor, GLushort pattern), (factor, pattern))                                    \
  X(void, GenTextures, (GLsizei n, GLuint * names), (n, names))                                              \
  X(void, DeleteTextures, (GLsizei n, const GLuint *names), (n, names))                                       \
  X(void, BindTexture, (GLenum target, GLuint name), (target, name))                                          \
  X(void, TexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))                  \
  X(void, TexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))                        \
  X(void, TexImage1D,                                                                                          \
    (GLenum target, GLint level, GLint internal, GLsizei w, GLint border, GLenum format, GLenum type,          \
     const void *pixels),                                                                                      \
    (target, level, internal, w, border, format, type, pixels))                                                \
  X(void, TexImage2D,                                                                                          \
    (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,            \
     GLenum type, const void *pixels),                                                                         \
    (target, level, internal, w, h, border, format, type, pixels))                                             \
  X(void, GetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, void *pixels),                 \
    (target, level, format, type, pixels))                                                                     \
  X(void, PixelMapusv, (GLenum map, GLsizei n, const GLushort *values), (map, n, values))                     \
  X(void, PixelTransferi, (GLenum pname, GLint param), (pname, param))                                        \
  X(void, BlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                                    \
  X(void, AlphaFunc, (GLenum func, GLclampf ref), (func, ref))                                                \
  X(void, PolygonMode, (GLenum face, GLenum mode), (face, mode))                                              \
  X(void, PolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                                    \
  X(void, ColorMaterial, (GLenum face, GLenum mode), (face, mode))                                            \
  X(void, Materialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param))                       \
  X(void, DepthRange, (GLdouble n, GLdouble f), (n, f))                                                        \
  X(void, Normal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                              \
  X(void, TexCoord2f, (GLfloat s, GLfloat t), (s, t))                                                          \
  X(void, EnableClientState, (GLenum array), (array))                                                          \
  X(void, DisableClientState, (GLenum array), (array))                                                         \
  X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const void *at), (size, type, stride, at)) \
  X(void, NormalPointer, (GLenum type, GLsizei stride, const void *at), (type, stride, at))                   \
  X(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const void *at), (size, type, stride, at))  \
  X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void *at), (size, type, stride, at)) \
  X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void *at), (mode, count, type, at))   \
  X(void, BlitFramebuffer,                                                                                     \
    (GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1, GLbitfield mask,   \
     GLenum filter),                                                                                           \
    (sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter))
// clang-format on

#define JIX_GL_DISPATCH_FIELD_(result, name, params, args) result(*name) params;
struct JIX_GL_DISPATCH {
  JIX_GL_CORE_FUNCTIONS(JIX_GL_DISPATCH_FIELD_)
};
#undef JIX_GL_DISPATCH_FIELD_

namespace jix::gl {

// The table of the rendering context that is current (set by the binding's
// make-current), or the one a test installed; never null (a table of
// functions that do nothing when no context is current).
JIX_GL_DISPATCH &gl();
// Installs table as the current one (null: the do-nothing table) and
// returns the previous one.
JIX_GL_DISPATCH *set_dispatch(JIX_GL_DISPATCH *table);
// Fills table from lookup (a getProcAddress); missing functions become
// functions that do nothing (and answer zero).
void fill_dispatch(JIX_GL_DISPATCH *table, void *(*lookup)(const char *name, void *data), void *data);

}  // namespace jix::gl

// ---- The OpenGL block ----------------------------------------------------------

#include "gl_families.inc"

#define JIX_GL_ENTRY_FIELD_(name) decltype(&::name) name;
struct JIX_GL_EXTENSIONS {
  int32_t loaded;
  float gl_version;
  float glsl_version;
  int32_t has_paletted_texture;
  int32_t has_framebuffer_object;
  int32_t has_swap_control;
  int32_t has_texture_float;
  int32_t has_gl12;
  int32_t has_gl13;
  int32_t has_buffer_objects;
  int32_t has_shaders;
  PFNGLCOLORTABLEEXTPROC glColorTableEXT;
  void *SwapIntervalEXT;  // the platform's swap-interval function (the binding calls it)
  JIX_GL_GL13_FAMILY(JIX_GL_ENTRY_FIELD_)
  JIX_GL_BUFFER_FAMILY(JIX_GL_ENTRY_FIELD_)
  JIX_GL_FBO_FAMILY(JIX_GL_ENTRY_FIELD_)
  JIX_GL_SHADER_FAMILY(JIX_GL_ENTRY_FIELD_)
  struct JIX_GL_VERTEX_BUFFER *vertex_buffers;  // the shared vertex buffers of the context's meshes
  // The active shaders: one current shader, or a chain's handles.
  struct JIX_GL_SHADER *current_shader;
  struct JIX_GL_SHADER **shader_handles;  // "Shader handles"
  int32_t n_shader_handles;
};
#undef JIX_GL_ENTRY_FIELD_
static_assert(sizeof(JIX_GL_EXTENSIONS) == 48 + 2 * 8 + (46 + 11 + 17 + 88) * 8 + 8 + 24);

// ---- The device table ----------------------------------------------------------

// The driver's table: the Device Services record, two saved default slots,
// the sixteen rendering-context operations (the window destination's
// JIX_DS_RC_SLOTS, which find them just before the extension), then the
// extension area.
struct JIX_GL_DEVICE_TABLE {
  JIX_DS_TABLE ds;
  int32_t max_viewport[2];  // not used by the driver
  JIX_DS_CreateTexture_FN saved_CreateTexture;
  JIX_DS_SetViewport_FN saved_SetViewport;
  JIX_DS_RC_SLOTS wgl;
};
static_assert(sizeof(JIX_GL_DEVICE_TABLE) == sizeof(JIX_DS_TABLE) + 8 + 16 + sizeof(JIX_DS_RC_SLOTS));
static_assert(sizeof(JIX_DS_RC_SLOTS) == 16 * sizeof(void *));

// The record JIX_GLMakeDeviceTable builds: the same header without the
// sixteen operations.
struct JIX_GL_DIST {
  JIX_DS_TABLE ds;
  int32_t max_viewport[2];
  JIX_DS_CreateTexture_FN saved_CreateTexture;
  JIX_DS_SetViewport_FN saved_SetViewport;
};

// ---- Module-wide state that JIX_WGL_Init resets --------------------------------

// The ring of resident tile textures and their bytes.
struct JIX_GL_RESIDENT_RING {
  void *first;  // the most recently used tile, null when empty
  int64_t count;
};
extern JIX_GL_RESIDENT_RING JIX_GLResidentTiles;
extern int64_t JIX_GLResidentBytes;

// GL_VENDOR and GL_RENDERER of the renderer, read on first use.
struct JIX_GL_RENDERER_INFO {
  int32_t read;  // 0: read them again from the next context
  char vendor[128];
  char renderer[128];
};
extern JIX_GL_RENDERER_INFO JIX_GLRendererInfo;

// ---- Operations ------------------------------------------------------------------

extern "C" {

// The two exports.
__attribute__((visibility("default"))) JIX_DS_TABLE *JIX_WGL_Init(JIX_DS_TABLE *table, int mode);
__attribute__((visibility("default"))) int JIX_WGLCreateGLContext(JIX_WINDOW_CONTEXT *ctx, int action,
                                                                  JIX_ERRSTATE *errstate);

JIX_GL_DIST *JIX_GLMakeDeviceTable(JIX_DS_TABLE *table);

// Capabilities (gl_extensions.cpp).
void JIX_GLLoadExtensions(JIX_DS_CONTEXT *ctx);
int JIX_GLExtensionSupported(const char *name);
void JIX_GLGetShadingLanguageVersion(int *major, int *minor);
int JIX_GLGetVersion(int *major, int *minor);
void *JIX_GLGetProcAddress(const char *name);
float JIX_GLGetVersionNumber(JIX_DS_CONTEXT *ctx);
int JIX_GLHasGL12(JIX_DS_CONTEXT *ctx);
int JIX_GLHasGL13(JIX_DS_CONTEXT *ctx);
int JIX_GLHasBufferObjects(JIX_DS_CONTEXT *ctx);
int JIX_GLHasShaders(JIX_DS_CONTEXT *ctx);

// The window binding (wingl_dev.cpp).
void JIX_WGLInitContext(JIX_WINDOW_CONTEXT *ctx);
int JIX_WGLSetPixelFormat(JIX_WINDOW_CONTEXT *ctx, void *surface, uint32_t flags);
int JIX_WGLChooseMultisampleFormat(int bitmap);
int JIX_WGLSetDIBSize(JIX_WINDOW_CONTEXT *ctx, int width, int height);
int JIX_WGLBlitToDC(JIX_WINDOW_CONTEXT *ctx, void *surface, const int32_t *rect);
void JIX_WGLCopyRowsToDIB(JIX_WINDOW_CONTEXT *ctx, int source_pixel_bytes, int rows, int width, int dib_pixel_bytes,
                          const void *source);
int JIX_WGLSetDIBColorTable(JIX_WINDOW_CONTEXT *ctx);
void JIX_WGLSetSwapInterval(JIX_WINDOW_CONTEXT *ctx, int interval);
void JIX_GLFinishFrame(JIX_DS_CONTEXT *ctx);
void JIX_WGLPumpMessages(void);
int JIX_WGLSaveWindowImage(JIX_WINDOW_CONTEXT *ctx);

// Slots of the table (gl_dev.cpp).
int JIX_GLDestroyContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);

// Render brackets, transforms and geometry helpers (gl_xform.cpp).
int JIX_GLBeginRender(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
int JIX_GLEndRender(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
void JIX_GLBeginModelView(JIX_DS_CONTEXT *ctx, void *unused);
void JIX_GLEndModelView(JIX_DS_CONTEXT *ctx);
void JIX_GLBeginProjection(JIX_DS_CONTEXT *ctx);
void JIX_GLEndProjection(JIX_DS_CONTEXT *ctx);
void JIX_GLSetPickMatrix(JIX_DS_CONTEXT *ctx, const float *box);

// Selection (gl_select.cpp): a pass's buffer of JIX_GL_SELECT_WORDS words
// lives in the context between BeginSelect and EndSelect. GetSelection gives
// the distinct first names of the hit records (GLuint each, "GL Select
// Buffer return"), nearest first, and with path the names after the first
// of the nearest record ("GL SubSelection buffer", null for a single name);
// null when nothing was hit. It leaves the library in selection mode.
#define JIX_GL_SELECT_WORDS 2048
int JIX_GLBeginSelect(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
void JIX_GLPushName(JIX_DS_CONTEXT *ctx, JIX_LONG name);
void *JIX_GLGetSelection(JIX_DS_CONTEXT *ctx, JIX_LONG *count, void **path, JIX_LONG *path_count, int prefer_later,
                         int action, JIX_ERRSTATE *errstate);
int JIX_GLEndSelect(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);

// User clip planes and fill patterns (gl_clip.cpp). SetClipPlanes adds
// count planes (four doubles each) and returns the count active before;
// the other clip-plane slots work on the active planes from first on.
int JIX_GLSetClipPlanes(JIX_DS_CONTEXT *ctx, int count, const double *planes);
void JIX_GLEnableClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count);
void JIX_GLDisableClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count);
void JIX_GLGetClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count, double *out);
void JIX_GLRemoveClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count);
// Masks the following filled polygons by a JIX_GR_FILL_PATTERN_RECORD (null:
// no mask).
void JIX_GLSetFillPattern(JIX_DS_CONTEXT *ctx, const void *record);
// The pick matrix of the box centred at (x, y) of width x height pixels in
// viewport {x, y, width, height}, column-major, into out.
void JIX_GLPickMatrix(double x, double y, double width, double height, const GLint *viewport, double *out);
void JIX_GLSetFrustum(JIX_DS_CONTEXT *ctx, double left, double right, double top, double bottom, double near_plane,
                      double far_plane);
void JIX_GLSetOrtho(JIX_DS_CONTEXT *ctx, double left, double right, double top, double bottom, double near_plane,
                    double far_plane);
void JIX_GLMultMatrix(JIX_DS_CONTEXT *ctx, const double *matrix);
void JIX_GLTransformPointf(const double *m, float *out, const float *point);
void JIX_GLTransformPointd(const double *m, double *out, const double *point);
void JIX_GLTransformPoint2f(const double *m, float *out, const float *point);
void JIX_GLTransformPoint2d(const double *m, double *out, const double *point);
void JIX_GLTransformNormal(const double *m, float *out, const float *normal);
void JIX_GLVertex2f(const float *v);
void JIX_GLVertex2d(const double *v);
void JIX_GLNoVertex(const void *);
void JIX_GLStencilFillBegin(void);
void JIX_GLDrawImageFrame(JIX_DS_CONTEXT *ctx);

// Lights (gl_light.cpp).
struct JIX_GL_LIGHT {
  int32_t kind;  // 0 ambient, 1 positional, 2 directional, 3 spot
  double position[4];
  float attenuation[3];
  float color[3];
  float spot_direction[3];
  float spot_angle;  // the cone, degrees
  float spot_exponent;
  int32_t index;  // the GL light asked for, -1 the first free one
};
void *JIX_GLCreateAmbientLight(JIX_DS_CONTEXT *ctx, float intensity, JIX_ULONG color, int action,
                               JIX_ERRSTATE *errstate);
void *JIX_GLCreateDirectedLight(JIX_DS_CONTEXT *ctx, float intensity, const float *attenuation, JIX_ULONG color,
                                const double *direction, int index, int action, JIX_ERRSTATE *errstate);
void *JIX_GLCreatePointLight(JIX_DS_CONTEXT *ctx, float intensity, const float *attenuation, JIX_ULONG color,
                             const double *location, int index, int action, JIX_ERRSTATE *errstate);
void *JIX_GLCreateSpotLight(JIX_DS_CONTEXT *ctx, float intensity, const float *attenuation, JIX_ULONG color,
                            const double *location, const float *direction, float cone, float exponent, int index,
                            int action, JIX_ERRSTATE *errstate);
int JIX_GLDestroyLight(JIX_DS_CONTEXT *ctx, void *light, int action, JIX_ERRSTATE *errstate);
void JIX_GLDrawLight(JIX_DS_CONTEXT *ctx, void *light, int action, JIX_ERRSTATE *errstate);
void JIX_GLSetLighting(JIX_DS_CONTEXT *ctx, int on, int unlit_allowed);
void JIX_GLSetShadeRange(JIX_DS_CONTEXT *ctx, JIX_DS_SHADE_RANGE *request);
void JIX_GLGetShadeRange(JIX_DS_CONTEXT *ctx, JIX_DS_SHADE_RANGE *request);
void JIX_GLResetLights(JIX_DS_CONTEXT *ctx);
void JIX_GLSetMaterialColor(JIX_DS_CONTEXT *ctx, JIX_ULONG color);

// Textures (gl_texture.cpp). The record of one texture image: its texels,
// kept for the lazy upload, and one library texture per piece and level.
struct JIX_GL_TEXTURE {
  JIX_GR_TEXTURE image;    // pixel interleaved; rows turned over when asked
  GLuint *names;           // "GL texture tags": (across * y + x) * levels + level, 0 until uploaded
  int32_t dimensionality;  // 1: GL_TEXTURE_1D, else GL_TEXTURE_2D
  GLenum pixel_format;     // set at the first upload
  GLenum internal_format;
  GLenum data_type;
  int32_t width;  // every level-0 texture, powers of two
  int32_t height;
  int16_t levels;
  int16_t across;
  int16_t down;
  int16_t owns_data;
  JIX_ULONG channel_mask;  // 0xRRGGBB: a zero byte clears that channel
};
// The piece bounds the level choice reads: the word is -1 when the piece
// has nothing to draw; the corners of its box, corner 0 joined by edges to
// corners 1, 3 and 4.
struct JIX_GL_TEXTURE_BOUNDS {
  const JIX_LONG *word;
  float corners[8][3];
};
int JIX_GLGetTextureTileCount(void *texture, int16_t *across, int16_t *down);
void *JIX_GLCreateTexture(JIX_DS_CONTEXT *ctx, void *image, int *owned, int order, int split, int channel_mask,
                          int dimensionality, int action, JIX_ERRSTATE *errstate);
int JIX_GLDestroyTexture(JIX_DS_CONTEXT *ctx, void *texture, int action, JIX_ERRSTATE *errstate);
// args: the JIX_MESA_SET_TEXTURE_ARGS the atoms hand every renderer, or
// null; its polygon, when given, is one of this driver's polygon caches.
void JIX_GLSetTexture(JIX_DS_CONTEXT *ctx, void *texture, const void *args, JIX_ERRSTATE *errstate);
int JIX_GLTextureLevelForView(JIX_DS_CONTEXT *ctx, const JIX_GL_TEXTURE_BOUNDS *bounds,
                              const JIX_GL_TEXTURE *texture, int piece_x, int piece_y);
void JIX_GLTextureLoadPiece(int action, JIX_ERRSTATE *errstate, JIX_DS_CONTEXT *ctx, JIX_GL_TEXTURE *texture,
                            int level, int piece_x, int piece_y, int exact);

// Polygon meshes (gl_polygon.cpp, gl_polygon_buffers.cpp, gl_polygon_draw.cpp).
struct JIX_GL_POLY_GROUP {
  UCHAR key[4];         // part colour of the members; {0, 0, 0, 255} without part colours
  int32_t index_total;  // indices the members need
  int32_t members;
  GLenum primitive;  // GL_POINTS, GL_LINES, GL_TRIANGLES, GL_QUADS or GL_POLYGON
  GLuint element_buffer;
  int32_t capacity;  // indices drawn
  int32_t *indices;  // "GL Index array", freed once uploaded
  int32_t index_fill;
  int32_t *counts;  // "GL Index count array": each member's vertices (GL_POLYGON only)
  int32_t count_fill;
  JIX_GL_POLY_GROUP *next;
};
struct JIX_GL_VERTEX_BUFFER {
  JIX_LONG key;
  GLuint name;
  int32_t references;
  JIX_GL_VERTEX_BUFFER *next;
};
// Ownership bits are those of the software renderer's cache
// (JIX_MESA_POLY_OWN_*).
struct JIX_GL_POLYGON_CACHE {
  int32_t n_vertices;
  int32_t dimension;  // 2 or 3
  void *vertices;
  int32_t vertex_type;  // 0 float, 1 double
  JIX_LONG *conn;
  int32_t conn_length;
  JIX_LONG *line_conn;
  int32_t line_conn_length;
  int32_t hide_count;
  UCHAR *hide;
  GLuint vertex_buffer;     // the cache's own, 0 until generated
  GLuint attribute_buffer;  // colours, normals, texture coordinates; 0 none
  int32_t buffers_built;
  int32_t color_offset;
  int32_t texcoord_offset;
  int32_t normal_offset;
  JIX_GL_POLY_GROUP *groups;
  int32_t group_style;
  int32_t has_part_colors;
  JIX_GR_COLOR part_colors;
  int32_t has_vert_colors;
  JIX_GR_COLOR vert_colors;
  float *normals;
  float *facet_normals;
  float *tex_coords;
  JIX_ULONG ownership;
  UCHAR *hints;
  JIX_LONG vertex_attributes;
  JIX_LONG texture_sets;
  JIX_LONG data_key;
  int32_t texcoords_built;  // the attribute buffer holds texture coordinates
};
void *JIX_GLCreatePolygon(JIX_DS_CONTEXT *ctx, void *description, JIX_ULONG ownership, int action,
                          JIX_ERRSTATE *errstate);
int JIX_GLDestroyPolygon(JIX_DS_CONTEXT *ctx, void *cache, int action, JIX_ERRSTATE *errstate);
void JIX_GLDrawPolygon(JIX_DS_CONTEXT *ctx, void *cache, int action, JIX_ERRSTATE *errstate);
JIX_GL_VERTEX_BUFFER *JIX_GLFindVertexBuffer(JIX_DS_CONTEXT *ctx, JIX_LONG key);
JIX_GL_VERTEX_BUFFER *JIX_GLNewVertexBuffer(JIX_DS_CONTEXT *ctx, JIX_LONG key, int action, JIX_ERRSTATE *errstate);
void JIX_GLReleaseVertexBuffer(JIX_DS_CONTEXT *ctx, JIX_LONG key, int delete_allowed, int action,
                               JIX_ERRSTATE *errstate);
int JIX_GLDrawPolygonBuffers(JIX_DS_CONTEXT *ctx, JIX_GL_POLYGON_CACHE *cache, JIX_DS_CRAYONS *vertex_colors,
                             JIX_DS_CRAYONS *part_colors, int action, JIX_ERRSTATE *errstate);
int JIX_GLUploadPolygonVertices(JIX_DS_CONTEXT *ctx, JIX_GL_POLYGON_CACHE *cache, GLuint buffer);
int JIX_GLUploadPolygonAttributes(JIX_DS_CONTEXT *ctx, JIX_GL_POLYGON_CACHE *cache, JIX_DS_CRAYONS *vertex_colors,
                                  int with_texcoords);
void JIX_GLCountPolygonGroup(JIX_GL_POLY_GROUP *group, const JIX_LONG *indices, int n, const UCHAR *hints);
int JIX_GLFillPolygonGroup(JIX_GL_POLY_GROUP *group, const JIX_LONG *indices, int n, const UCHAR *hints,
                           int open_lines, int action, JIX_ERRSTATE *errstate);
int JIX_GLUploadPolygonGroups(JIX_DS_CONTEXT *ctx, JIX_GL_POLY_GROUP *groups);
JIX_GL_POLY_GROUP *JIX_GLFindPolyGroup(JIX_GL_POLY_GROUP **list, const UCHAR *key, GLenum primitive, int create,
                                       int action, JIX_ERRSTATE *errstate);
JIX_GL_POLY_GROUP *JIX_GLNewPolyGroup(int action, JIX_ERRSTATE *errstate);
void JIX_GLFreePolyGroups(JIX_DS_CONTEXT *ctx, JIX_GL_POLY_GROUP *groups, int delete_allowed);

// Rendering state (gl_state.cpp).
void JIX_GLSetColor(JIX_DS_CONTEXT *ctx, JIX_ULONG color, int index);
void JIX_GLSetStyle(JIX_DS_CONTEXT *ctx, int style);
void JIX_GLSetShading(JIX_DS_CONTEXT *ctx, int shading);
void JIX_GLSetAntialias(JIX_DS_CONTEXT *ctx, int on);
void JIX_GLSetStencilBufferFill(JIX_DS_CONTEXT *ctx, int on);
void JIX_GLSetCulling(JIX_DS_CONTEXT *ctx, int mode);
void JIX_GLSetDepthCue(JIX_DS_CONTEXT *ctx, double bright, double dim, JIX_ULONG color);
void JIX_GLSetLineStyle(JIX_DS_CONTEXT *ctx, JIX_LONG style);
int JIX_GLSetThick(JIX_DS_CONTEXT *ctx, float thick);
void JIX_GLSetDepthTest(JIX_DS_CONTEXT *ctx, int on);
void JIX_GLSetDepthWrite(JIX_DS_CONTEXT *ctx, int on);
void JIX_GLSetDepthFunction(JIX_DS_CONTEXT *ctx, int index);
void JIX_GLSetColorMask(JIX_DS_CONTEXT *ctx, JIX_ULONG mask);
void JIX_GLSetViewport(JIX_DS_CONTEXT *ctx, const float *rect);
void JIX_GLSetScissor(JIX_DS_CONTEXT *ctx, const float *rect);
void JIX_GLErase(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int clear_depth);
void JIX_GLLoadMatrix(JIX_DS_CONTEXT *ctx, const float *matrix, int unused);

// Shader programs and their vertex attributes (gl_shader.cpp).
struct JIX_GL_SHADER_VAR {
  char *name;  // "Uniform Name" or "Attrib Name"
  GLenum type;
  int32_t size;
  int32_t location;
  const void *bound_data;  // attributes: the first element of the bound array
  JIX_VARIABLE *bound_variable;
};
struct JIX_GL_SHADER {
  GLuint program;
  GLuint vertex_shader;
  GLuint fragment_shader;
  int32_t n_uniforms;
  JIX_GL_SHADER_VAR *uniforms;  // "Uniform Variables"
  int32_t n_attributes;
  JIX_GL_SHADER_VAR *attributes;  // "Attrib Variables"
  int32_t next_texture_unit;
  int32_t output_type;
  int32_t filter;
};
void *JIX_GLCreateShader(JIX_DS_CONTEXT *ctx, const char *vertex_text, const char *fragment_text, int output_type,
                         int filter, int processor_only, JIX_STRING *diagnostics, int action,
                         JIX_ERRSTATE *errstate);
int JIX_GLDestroyShader(JIX_DS_CONTEXT *ctx, void *shader, int action, JIX_ERRSTATE *errstate);
int JIX_GLActivateShader(JIX_DS_CONTEXT *ctx, void *shader, JIX_HVID unused, int index, int count, int action,
                         JIX_ERRSTATE *errstate);
void JIX_GLDeactivateShader(JIX_DS_CONTEXT *ctx, void *shader);
void JIX_GLSetShaderUniform(JIX_DS_CONTEXT *ctx, void *shader, JIX_STRING *name, JIX_HVID value);
void JIX_GLSetShaderTexture(JIX_DS_CONTEXT *ctx, void *shader, JIX_STRING *name, void *texture, int interpolate);
JIX_GL_SHADER_VAR *JIX_GLShaderFindVar(JIX_GL_SHADER *shader, const char *name);
int JIX_GLShaderReflect(JIX_GL_SHADER *shader, int action, JIX_DS_CONTEXT *ctx, JIX_ERRSTATE *errstate);
void JIX_GLShaderSetFloatUniform(JIX_GL_SHADER_VAR *entry, JIX_DS_CONTEXT *ctx, JIX_HEAPVAR *value);
void JIX_GLShaderSetIntUniform(JIX_GL_SHADER_VAR *entry, JIX_DS_CONTEXT *ctx, JIX_HEAPVAR *value);
void JIX_GLBindShaderAttributes(JIX_DS_CONTEXT *ctx, JIX_HVID first);
void JIX_GLSetShaderAttributes(JIX_DS_CONTEXT *ctx, JIX_LONG vertex);
void JIX_GLDefaultShaderAttribute(JIX_DS_CONTEXT *ctx, GLenum type, GLint location);

// Stroked lines (gl_stroke.cpp): the polygon description of the stroked
// ribbons of a set of polylines, and the line-pattern texture.
JIX_DS_POLYGON_DESC *JIX_GLStrokeLines(JIX_DS_POLYGON_DESC *out, const void *vertices, JIX_LONG vertex_count,
                                       const JIX_LONG *connectivity, JIX_LONG connectivity_length, JIX_LONG strip,
                                       JIX_LONG coords_per_vertex, float line_width, const JIX_LONG *polyline_parts,
                                       JIX_LONG hide_count, const UCHAR *hide_flags,
                                       const JIX_GR_COLOR *vertex_colors, const JIX_GR_COLOR *part_colors,
                                       const JIX_GR_COLOR *extra_vertex_colors, int smooth, JIX_GR_COLOR *out_colors,
                                       const double *modelview, const double *projection, const int *viewport,
                                       JIX_LONG stipple, double stipple_scale, int action, JIX_ERRSTATE *errstate,
                                       const void *extra_vertices, JIX_LONG n_extra_vertices, int doubles);
void *JIX_GLMakeLineStyleTexture(JIX_LONG pattern, int action, JIX_DS_CONTEXT *ctx, JIX_ERRSTATE *errstate);

// Polylines (gl_polyline.cpp, gl_polyline_emit.cpp).
struct JIX_GL_POLYLINE_CACHE;
typedef void (*JIX_GL_POLYLINE_EMITTER)(JIX_DS_CONTEXT *ctx, JIX_GL_POLYLINE_CACHE *cache);
struct JIX_GL_POLYLINE_CACHE {
  int32_t n_vertices;
  int32_t dimension;
  void *vertices;
  void *extra_vertices;
  int32_t vertex_type;
  JIX_LONG *conn;
  int32_t conn_length;
  JIX_LONG *index_map;
  GLuint vertex_buffer;
  GLuint color_buffer;
  int32_t buffers_built;
  int32_t vertices_dirty;
  int32_t uploaded_count;
  int32_t color_offset;
  JIX_GL_POLY_GROUP *groups;
  int32_t has_part_colors;
  JIX_GR_COLOR part_colors;
  int32_t has_vert_colors;
  JIX_GR_COLOR vert_colors;
  JIX_GR_COLOR extra_colors;
  int32_t hide_count;
  UCHAR *hide;
  int32_t strip;
  int32_t owns_arrays;
  JIX_GL_POLYLINE_EMITTER emitter;
  JIX_HVID vertex_attributes;
  JIX_LONG data_key;
  int32_t stroke_dirty;
  void *stroke_polygon;
  void *stroke_texture;
  JIX_ULONG stroke_ownership;
  UCHAR *stroke_colors;  // "vertex colors"
  float stroke_width;
  double stroke_view[4];
  double stroke_scales[2];
  JIX_LONG stroke_pattern;
  // Beyond the record: the number of extra vertices, and the marks an
  // update leaves for the next buffer-object draw.
  int32_t n_extra_vertices;
  int32_t has_extra_colors;
  int32_t colors_dirty;
  int32_t groups_dirty;
  GLenum group_primitive;  // the groups are rebuilt when the style needs another
};
void *JIX_GLCreatePolyline(JIX_DS_CONTEXT *ctx, void *description, int owns, int action, JIX_ERRSTATE *errstate);
void JIX_GLUpdatePolyline(JIX_DS_CONTEXT *ctx, void *cache, void *description, int action, JIX_ERRSTATE *errstate);
int JIX_GLDestroyPolyline(JIX_DS_CONTEXT *ctx, void *cache, int action, JIX_ERRSTATE *errstate);
void JIX_GLDrawPolyline(JIX_DS_CONTEXT *ctx, void *cache, int action, JIX_ERRSTATE *errstate);
int JIX_GLDrawPolylineBuffers(JIX_GL_POLYLINE_CACHE *cache, JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
int JIX_GLUploadPolylineVertices(JIX_DS_CONTEXT *ctx, JIX_GL_POLYLINE_CACHE *cache, GLuint buffer);
int JIX_GLUploadPolylineColors(JIX_DS_CONTEXT *ctx, JIX_GL_POLYLINE_CACHE *cache, JIX_DS_CRAYONS *colors);
void JIX_GLCountPolylineGroup(JIX_GL_POLY_GROUP *group, int n);
int JIX_GLFillPolylineGroup(JIX_GL_POLY_GROUP *group, const JIX_LONG *indices, int n, int action,
                            JIX_ERRSTATE *errstate);
int JIX_GLUploadPolylineGroups(JIX_DS_CONTEXT *ctx, JIX_GL_POLY_GROUP *groups);
void JIX_GLSelectPolylineEmitter(JIX_DS_CONTEXT *ctx, JIX_GL_POLYLINE_CACHE *cache);
// The emitters: X(name, software transform, colours, double precision, two
// coordinates), in the order of the selection (gl_polyline_emit.cpp).
// clang-format off
#define JIX_GL_POLYLINE_EMITTERS(X)                                                                    \
  X(VertColors2f, false, kVertex, false, true) X(VertColors3f, false, kVertex, false, false)           \
  X(VertColors2d, false, kVertex, true, true) X(VertColors3d, false, kVertex, true, false)             \
  X(PartColors2f, false, kPart, false, true) X(PartColors3f, false, kPart, false, false)               \
  X(PartColors2d, false, kPart, true, true) X(PartColors3d, false, kPart, true, false)                 \
  X(Plain2f, false, kNone, false, true) X(Plain3f, false, kNone, false, false)                         \
  X(Plain2d, false, kNone, true, true) X(Plain3d, false, kNone, true, false)                           \
  X(VertColorsXform2f, true, kVertex, false, true) X(VertColorsXform3f, true, kVertex, false, false)   \
  X(VertColorsXform2d, true, kVertex, true, true) X(VertColorsXform3d, true, kVertex, true, false)     \
  X(PartColorsXform2f, true, kPart, false, true) X(PartColorsXform3f, true, kPart, false, false)       \
  X(PartColorsXform2d, true, kPart, true, true) X(PartColorsXform3d, true, kPart, true, false)         \
  X(PlainXform2f, true, kNone, false, true) X(PlainXform3f, true, kNone, false, false)                 \
  X(PlainXform2d, true, kNone, true, true) X(PlainXform3d, true, kNone, true, false)
// clang-format on
#define JIX_GL_EMITTER_DECL_(name, soft, colors, dbl, two) \
  void JIX_GLEmitPolyline##name(JIX_DS_CONTEXT *ctx, JIX_GL_POLYLINE_CACHE *cache);
JIX_GL_POLYLINE_EMITTERS(JIX_GL_EMITTER_DECL_)
#undef JIX_GL_EMITTER_DECL_

// Text (gl_text.cpp).
void JIX_GLDrawText(JIX_DS_CONTEXT *ctx, void *text, int action, JIX_ERRSTATE *errstate);

}  // extern "C"

namespace jix::gl {

// The OpenGL block of a window context, null before its first context.
inline JIX_GL_EXTENSIONS *extensions_of(JIX_DS_CONTEXT *ctx) {
  return ctx ? static_cast<JIX_GL_EXTENSIONS *>(reinterpret_cast<JIX_WINDOW_CONTEXT *>(ctx)->backend.gl_extensions)
             : nullptr;
}
inline JIX_WINDOW_CONTEXT *window_of(JIX_DS_CONTEXT *ctx) { return reinterpret_cast<JIX_WINDOW_CONTEXT *>(ctx); }

// For tests: a texture-size limit below the library's (0: the library's),
// and the limit in use.
void set_texture_size_limit(int limit);
int texture_size_limit();

// The shader whose program the context's draws use, or null.
JIX_GL_SHADER *active_shader(JIX_DS_CONTEXT *ctx);
// Frees the handle array of a chain (the context goes).
void free_shader_handles(JIX_DS_CONTEXT *ctx);
// For tests: the next allocation of a diagnostics log fails.
void fail_next_log_allocation();

// Fills the slots the driver implements into table (JIX_GLMakeDeviceTable's
// step 4; gl_dev.cpp).
void set_device_slots(JIX_DS_TABLE *table);
// Fills the driver's rendering-context operations (wingl_dev.cpp).
void set_wgl_slots(JIX_DS_RC_SLOTS *wgl);

}  // namespace jix::gl
