// The toolkit's binding: an OpenGL context on the drawing window's OpenGL
// surface (the QWindow that the native-window layer hands out). It uses the
// application object of the native-window layer and never makes its own;
// main thread only.
// The driver's GL declarations come before the toolkit's.
#include "wingl_binding.hpp"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSize>
#include <QSurfaceFormat>
#include <QVariant>
#include <QWindow>

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

// One pass of the window messages (the native-window layer's, in the core).
int JIX_WinPumpMessages(void);

namespace jix::gl {
namespace {

QSurfaceFormat format_for(const SurfaceRequest &request) {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setRedBufferSize(8);
  f.setGreenBufferSize(8);
  f.setBlueBufferSize(8);
  f.setAlphaBufferSize(8);
  f.setDepthBufferSize(24);
  f.setStencilBufferSize(8);
  f.setSwapBehavior(request.double_buffer ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
  f.setSamples(request.samples > 0 ? request.samples : -1);
  return f;
}

class QtBinding final : public Binding {
 public:
  bool set_format(void *surface, const SurfaceRequest &request) override {
    const QSurfaceFormat f = format_for(request);
    if (!surface) {
      // The drawing windows made from now on ask for it.
      QSurfaceFormat::setDefaultFormat(f);
      return true;
    }
    auto *w = static_cast<QWindow *>(surface);
    if (w->handle()) return false;
    w->setFormat(f);
    return true;
  }

  void *create(void *surface) override {
    if (!surface || !qGuiApp) return nullptr;
    auto *w = static_cast<QWindow *>(surface);
    const QSurfaceFormat format = w->requestedFormat();
    std::vector<Kept> &kept = kept_contexts();
    for (auto at = kept.begin(); at != kept.end(); ++at)
      if (at->format == format) {
        QOpenGLContext *c = at->context;
        kept.erase(at);
        requested_[c] = format;
        return c;
      }
    auto c = std::make_unique<QOpenGLContext>();
    c->setFormat(format);
    if (!c->create()) return nullptr;
    requested_[c.get()] = format;
    return c.release();
  }

  bool make_current(void *surface, void *native) override {
    auto *w = static_cast<QWindow *>(surface);
    auto *c = static_cast<QOpenGLContext *>(native);
    if (!w || !c) return false;
    if (!w->handle()) w->create();
    const QVariant bound = w->property(kBoundSize);
    if (!bound.isValid() || bound.toSize() != w->size()) {
      if (bound.isValid()) refresh_drawable(c);
      w->setProperty(kBoundSize, w->size());
    }
    return c->makeCurrent(w);
  }

  void done_current() override {
    if (QOpenGLContext *c = QOpenGLContext::currentContext()) c->doneCurrent();
  }

  bool make_current_for_reuse(void *native) override {
    auto *c = static_cast<QOpenGLContext *>(native);
    if (!c || !qGuiApp || kept_contexts().size() >= kKeptContexts) return false;
    retiring_ = c;
    retiring_surface_ = std::make_unique<QOffscreenSurface>();
    retiring_surface_->setFormat(c->format());
    retiring_surface_->create();
    if (retiring_surface_->isValid() && c->makeCurrent(retiring_surface_.get())) return true;
    retiring_ = nullptr;
    retiring_surface_.reset();
    return false;
  }

  void destroy(void *native) override {
    std::unique_ptr<QOpenGLContext> c(static_cast<QOpenGLContext *>(native));
    if (c && QOpenGLContext::currentContext() == c.get()) c->doneCurrent();
    const bool keep = c && retiring_ == c.get();
    retiring_ = nullptr;
    retiring_surface_.reset();
    const auto requested = requested_.find(c.get());
    if (requested == requested_.end()) return;
    if (keep) kept_contexts().push_back({requested->second, c.release()});
    requested_.erase(requested);
  }

  void *proc_address(const char *name) override {
    QOpenGLContext *c = QOpenGLContext::currentContext();
    return c ? reinterpret_cast<void *>(c->getProcAddress(name)) : nullptr;
  }

  GLuint default_framebuffer(void *native) override {
    auto *c = static_cast<QOpenGLContext *>(native);
    return c ? c->defaultFramebufferObject() : 0;
  }

  void swap(void *surface, void *native) override {
    auto *w = static_cast<QWindow *>(surface);
    auto *c = static_cast<QOpenGLContext *>(native);
    if (w && c && w->isExposed()) c->swapBuffers(w);
  }

  const char *platform_extensions() override {
    // The X display's GLX extension words, through the context's own
    // entry points.
    using QueryString = const char *(*)(void *display, int screen);
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    auto query = reinterpret_cast<QueryString>(proc_address("glXQueryExtensionsString"));
    if (!x11 || !query || !x11->display()) return "";
    const char *words = query(x11->display(), 0);
    return words ? words : "";
  }

  void set_swap_interval(void *, void *function, int interval) override {
    if (!function) return;
    // glXSwapIntervalMESA takes the interval alone; glXSwapIntervalEXT the
    // display and drawable as well.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    QOpenGLContext *c = QOpenGLContext::currentContext();
    if (function == proc_address("glXSwapIntervalMESA")) {
      reinterpret_cast<int (*)(unsigned)>(function)(static_cast<unsigned>(interval));
    } else if (x11 && c && c->surface() && c->surface()->surfaceClass() == QSurface::Window) {
      auto *w = static_cast<QWindow *>(c->surface());
      reinterpret_cast<void (*)(void *, unsigned long, int)>(function)(x11->display(), w->winId(), interval);
    }
  }

  // The display's renderer answers the search once: later probes, with
  // the drawing windows up, are not asked again.
  int probe_samples() override {
    if (probed_ >= 0) return probed_;
    if (!qGuiApp) return 0;
    probed_ = search_samples();
    return probed_;
  }

  bool surface_size(void *surface, int *width, int *height) override {
    auto *w = static_cast<QWindow *>(surface);
    if (!w) return false;
    const qreal ratio = w->devicePixelRatio();
    *width = static_cast<int>(w->width() * ratio);
    *height = static_cast<int>(w->height() * ratio);
    return true;
  }

  void pump() override { JIX_WinPumpMessages(); }

 private:
  // A context kept for reuse and the format its window asked for.
  struct Kept {
    QSurfaceFormat format;
    QOpenGLContext *context;
  };
  static constexpr std::size_t kKeptContexts = 4;

  // The kept contexts live as long as the process: deleting them after the
  // toolkit's application object is gone would call into a toolkit that
  // is no more.
  static std::vector<Kept> &kept_contexts() {
    static auto *kept = new std::vector<Kept>;
    return *kept;
  }

  // The format each context of this binding was made for.
  std::map<QOpenGLContext *, QSurfaceFormat> requested_;
  // The context being handed back and the surface it is current on.
  QOpenGLContext *retiring_ = nullptr;
  std::unique_ptr<QOffscreenSurface> retiring_surface_;

  // The window's size when the context was last bound to it.
  static constexpr const char *kBoundSize = "jixGlBoundSize";

  // The software rasterizer reads a window's size again only when its
  // drawable was invalidated since it last looked, which a swap does, and
  // binding the context to another surface; a bind after a resize alone
  // does not. A window bound between its last swap and a resize (to free
  // device objects while another destination draws) would draw its next
  // frame into buffers of the old size, and lose it when a later bind in
  // the frame found the new one. So a bind after a resize goes by another
  // surface first.
  static void refresh_drawable(QOpenGLContext *c) {
    QOffscreenSurface other;
    other.setFormat(c->format());
    other.create();
    if (!other.isValid()) return;
    if (c->makeCurrent(&other)) c->doneCurrent();
  }

  // 8, then 4 samples on a probe surface in place of a hidden window.
  static int search_samples() {
    for (int samples : {8, 4}) {
      SurfaceRequest request;
      request.samples = samples;
      QOffscreenSurface probe;
      probe.setFormat(format_for(request));
      probe.create();
      if (!probe.isValid()) return 0;
      QOpenGLContext c;
      c.setFormat(probe.requestedFormat());
      if (c.create() && c.format().samples() >= samples) return samples;
    }
    return 0;
  }

  int probed_ = -1;
};

}  // namespace

Binding &qt_binding() {
  static QtBinding b;
  return b;
}

}  // namespace jix::gl
