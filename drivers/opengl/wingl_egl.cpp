// The binding without a display: EGL surfaceless contexts (a GL
// compatibility profile), each drawing into a framebuffer object of its
// surface's size, which stands for the window's back buffer.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <vector>

#include "wingl_binding.hpp"

namespace jix::gl {
namespace {

// Draws off screen through EGL without any window, giving each context a framebuffer object that
// takes the place of the back buffer. create opens the display on first use and hands out a
// context; the framebuffer is made later, in make_current, once a surface supplies the size. The
// map frames_ ties each context handle to its framebuffer, and default_framebuffer reads the name
// from there. A context is retired in two steps: make_current_for_reuse marks it, then destroy
// puts it into kept_ instead of deleting it, and a later create takes it out again.
class EglBinding final : public Binding {
 public:
  // Any request is accepted because make_frame allocates the same single-sample storage whatever
  // was asked for.
  bool set_format(void *, const SurfaceRequest &) override { return true; }

  void *create(void *surface) override {
    if (!surface || !initialize()) return nullptr;
    EGLContext c = EGL_NO_CONTEXT;
    if (!kept_.empty()) {
      c = kept_.back();
      kept_.pop_back();
    } else {
      const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                   EGL_NONE};
      c = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
      if (c == EGL_NO_CONTEXT) return nullptr;
    }
    // A reused context also starts from an empty Frame, so its first make_current with a surface
    // builds a new framebuffer of that surface's size.
    frames_[c] = Frame{};
    return c;
  }

  // Contexts are kept for the next windows as the toolkit's binding keeps
  // them (a deleted context that ran a selection pass leaves the library's
  // selection state behind).
  bool make_current_for_reuse(void *native) override {
    // With four contexts already kept, a fifth is refused here and left unmarked, so destroy
    // deletes it.
    if (!display_ || !native || kept_.size() >= kKept) return false;
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(native))) return false;
    retiring_ = native;
    return true;
  }

  bool make_current(void *surface, void *native) override {
    if (!display_ || !native) return false;
    // No EGL surface is bound; the framebuffer object bound below receives the drawing.
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(native))) return false;
    auto *s = static_cast<OffscreenSurface *>(surface);
    Frame &f = frames_[native];
    // A size change replaces the framebuffer: going from 800x600 to 1024x768 allocates new
    // storage, and the old pixels are lost. With a null surface, an existing framebuffer is bound
    // again at its old size.
    if (s && (!f.fbo || f.width != s->width || f.height != s->height))
      make_frame(f, s->width, s->height);
    else if (f.fbo)
      f.bind(GL_FRAMEBUFFER, f.fbo);
    return true;
  }

  void done_current() override {
    if (display_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }

  void destroy(void *native) override {
    if (!display_ || !native) return;
    auto at = frames_.find(native);
    if (at != frames_.end()) {
      Frame &f = at->second;
      // Framebuffer names belong to their context, so they can be deleted only while it is
      // current; otherwise the same numbers could name another context's objects.
      if (f.fbo && eglGetCurrentContext() == native) {
        f.delete_framebuffers(1, &f.fbo);
        f.delete_renderbuffers(2, f.rbs);
      }
      frames_.erase(at);
    }
    // EGL puts off destroying a context that is still current, so it is released first.
    if (eglGetCurrentContext() == native) done_current();
    if (retiring_ == native) {
      retiring_ = nullptr;
      kept_.push_back(static_cast<EGLContext>(native));
      return;
    }
    eglDestroyContext(display_, static_cast<EGLContext>(native));
  }

  void *proc_address(const char *name) override { return reinterpret_cast<void *>(eglGetProcAddress(name)); }

  // Returns 0 until make_current has built a framebuffer. The name can change after a resize.
  GLuint default_framebuffer(void *native) override {
    auto at = frames_.find(native);
    return at == frames_.end() ? 0 : at->second.fbo;
  }

  void swap(void *, void *) override {}
  const char *platform_extensions() override { return ""; }
  void set_swap_interval(void *, void *, int) override {}
  int probe_samples() override { return 0; }

  bool surface_size(void *surface, int *width, int *height) override {
    if (!surface) return false;
    const auto *s = static_cast<const OffscreenSurface *>(surface);
    *width = s->width;
    *height = s->height;
    return true;
  }

  void pump() override {}

 private:
  // The framebuffer object of a context: colour RGBA8, depth 24 and
  // stencil 8.
  struct Frame {
    GLuint fbo = 0;
    GLuint rbs[2] = {0, 0};
    int width = 0;
    int height = 0;
    // Stays null until make_frame runs; a nonzero fbo implies that it is set, which make_current
    // relies on.
    PFNGLBINDFRAMEBUFFERPROC bind = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
  };

  bool initialize() {
    if (display_) return true;
    // A failed attempt is final: later calls return false without asking EGL again.
    if (tried_) return false;
    tried_ = true;
    auto get_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_display) return false;
    EGLDisplay d = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    // OpenGL has to be bound because EGL's default API is OpenGL ES. display_ is set only after
    // all three steps succeed, so the other methods can test it alone.
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor) || !eglBindAPI(EGL_OPENGL_API)) return false;
    display_ = d;
    return true;
  }

  template <typename T> static T entry(const char *name) { return reinterpret_cast<T>(eglGetProcAddress(name)); }

  static void make_frame(Frame &f, int width, int height) {
    f.bind = entry<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    f.delete_framebuffers = entry<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
    f.delete_renderbuffers = entry<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers");
    auto gen_framebuffers = entry<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    auto gen_renderbuffers = entry<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    auto bind_renderbuffer = entry<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
    auto storage = entry<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
    auto attach = entry<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
    auto draw_buffer = entry<void (*)(GLenum)>("glDrawBuffer");
    auto read_buffer = entry<void (*)(GLenum)>("glReadBuffer");
    if (!f.bind || !gen_framebuffers || !gen_renderbuffers || !bind_renderbuffer || !storage || !attach) return;
    if (f.fbo) {
      f.delete_framebuffers(1, &f.fbo);
      f.delete_renderbuffers(2, f.rbs);
    }
    gen_framebuffers(1, &f.fbo);
    gen_renderbuffers(2, f.rbs);
    f.bind(GL_FRAMEBUFFER, f.fbo);
    bind_renderbuffer(GL_RENDERBUFFER, f.rbs[0]);
    storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, f.rbs[0]);
    bind_renderbuffer(GL_RENDERBUFFER, f.rbs[1]);
    // Depth and stencil share one renderbuffer, attached once to the combined attachment point.
    storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    attach(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, f.rbs[1]);
    bind_renderbuffer(GL_RENDERBUFFER, 0);
    if (draw_buffer) draw_buffer(GL_COLOR_ATTACHMENT0);
    if (read_buffer) read_buffer(GL_COLOR_ATTACHMENT0);
    // Recording the size lets the next make_current at the same size just rebind.
    f.width = width;
    f.height = height;
  }

  EGLDisplay display_ = EGL_NO_DISPLAY;
  bool tried_ = false;
  static constexpr std::size_t kKept = 4;
  std::vector<EGLContext> kept_;
  void *retiring_ = nullptr;
  std::map<void *, Frame> frames_;
};

}  // namespace

Binding &egl_binding() {
  static EglBinding b;
  return b;
}

}  // namespace jix::gl
