// The platform binding behind the driver's rendering-context operations:
// the toolkit's OpenGL contexts on the drawing windows (wingl_qt.cpp), or
// EGL surfaceless contexts drawing into framebuffer objects, which need no
// display (wingl_egl.cpp, the unit tests' binding).
#pragma once

#include <cstdint>

#include "gl_device.hpp"

namespace jix::gl {

// The window's rendering context (the context's rendering-context field):
// the binding's context, the surface it draws on, its dispatch table and
// the framebuffer object that keeps a RETAIN 2 window's image.
struct RenderingContext {
  void *native = nullptr;
  void *surface = nullptr;
  JIX_GL_DISPATCH dispatch{};
  GLuint image_fbo = 0;  // RETAIN 2: the saved image
  GLuint image_color = 0;
  GLuint image_depth = 0;
  int image_width = 0;
  int image_height = 0;
  JIX_GL_EXTENSIONS *block = nullptr;  // the OpenGL block of the window context
};

// What the driver asks of a surface format (the pixel format the window
// destination keeps in the context).
struct SurfaceRequest {
  bool color_index = false;
  bool double_buffer = true;
  int samples = 0;
};

class Binding {
 public:
  virtual ~Binding() = default;
  // Gives surface (not yet shown) the format; with a null surface, makes it
  // the format of the drawing windows created next. False when the surface
  // exists already (its format cannot change).
  virtual bool set_format(void *surface, const SurfaceRequest &request) = 0;
  // A new context for surface, not current; null when none can be made.
  virtual void *create(void *surface) = 0;
  virtual bool make_current(void *surface, void *native) = 0;
  virtual void done_current() = 0;
  virtual void destroy(void *native) = 0;
  // Contexts kept for the next windows: a context that ran a selection
  // pass leaves the library's selection state behind when it is deleted,
  // about half a megabyte a window. Makes native current on a surface of
  // the binding's own, for the driver to put back the state it was made
  // with, before destroy keeps it for a later create of the same format;
  // false (nothing current then) when the binding keeps no contexts or no
  // more of them, and destroy deletes it.
  virtual bool make_current_for_reuse(void *) { return false; }
  // The current context's entry point, or null.
  virtual void *proc_address(const char *name) = 0;
  // The framebuffer a frame ends in (0 the window's own).
  virtual GLuint default_framebuffer(void *native) = 0;
  virtual void swap(void *surface, void *native) = 0;
  // The platform's extension words (swap control), or "".
  virtual const char *platform_extensions() = 0;
  virtual void set_swap_interval(void *native, void *function, int interval) = 0;
  // The largest sample count of 8 and 4 a context can have, or 0.
  virtual int probe_samples() = 0;
  // The surface's size in pixels; false when unknown.
  virtual bool surface_size(void *surface, int *width, int *height) = 0;
  // Takes one pass of the toolkit's events.
  virtual void pump() = 0;
};

// The binding in use: the toolkit's in the plug-in, unless one was installed.
Binding &binding();
// Installs b (null: the default again); returns the previous one.
Binding *set_binding(Binding *b);
// The toolkit's binding and the EGL one.
Binding &qt_binding();
Binding &egl_binding();

// The EGL binding's stand-in for a window: a surface of this size, drawn
// into a framebuffer object of that size.
struct OffscreenSurface {
  int width = 0;
  int height = 0;
};

// For tests: the module-wide largest viewport (-1 -1 unread) and its
// setter, which replaces the value read from the first context.
void max_viewport(int *width, int *height);
void set_max_viewport(int width, int height);

}  // namespace jix::gl
