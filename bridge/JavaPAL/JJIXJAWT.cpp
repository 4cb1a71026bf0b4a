// The natives of com/jix/javajix/JJIXJAWT: the native window of a Java
// drawing canvas through JAWT. On X11 the window is the drawable of the
// surface's platform information (JAWT_X11DrawingSurfaceInfo), its first
// field. JAWT is taken from the running machine's own folder at the first
// initialisation, so the library works with whichever Java runtime loads
// it.
#include <dlfcn.h>
#include <jawt.h>
#include <jawt_md.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "JJIXVMThreadManager.hpp"

namespace {

using GetAWT = jboolean (*)(JNIEnv *, JAWT *);

// JAWT_GetAWT of the Java runtime: libjawt.so beside the machine's library
// (lib/server/libjvm.so -> lib/libjawt.so).
GetAWT jawt_entry(JNIEnv *env) {
  static GetAWT entry = nullptr;
  if (entry) return entry;
  if (void *p = dlsym(RTLD_DEFAULT, "JAWT_GetAWT")) return entry = reinterpret_cast<GetAWT>(p);
  JavaVM *vm = nullptr;
  Dl_info info{};
  if (env->GetJavaVM(&vm) != JNI_OK || !vm || !dladdr(reinterpret_cast<void *>(vm->functions->GetEnv), &info) ||
      !info.dli_fname)
    return nullptr;
  std::string dir = info.dli_fname;
  for (int up = 0; up < 2 && dir.rfind('/') != std::string::npos; up++) dir.resize(dir.rfind('/'));
  void *lib = dlopen((dir + "/libjawt.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  return entry = reinterpret_cast<GetAWT>(dlsym(lib, "JAWT_GetAWT"));
}

// The record while it is held, and the surface release of the last record
// (the same for every record of the runtime).
std::unique_ptr<JAWT> g_awt;
void(JNICALL *g_free_surface)(JAWT_DrawingSurface *) = nullptr;

JAWT_DrawingSurface *surface(jlong handle) {
  return reinterpret_cast<JAWT_DrawingSurface *>(static_cast<intptr_t>(handle));
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_jix_javajix_JJIXJAWT_native_1initAWT(JNIEnv *env, jclass) {
  if (g_awt) {
    // A second initialisation gives the record up; a third makes a new one.
    std::printf("%s: ERR JAWT already initialized?", "JJIXJAWT.native_initAWT");
    std::fflush(stdout);
    g_awt.reset();
    return 0;
  }
  try {
    g_awt = std::make_unique<JAWT>();
  } catch (...) {
    return 0;
  }
  g_awt->version = JAWT_VERSION_1_3;
  GetAWT entry = jawt_entry(env);
  if (!entry || entry(env, g_awt.get()) != JNI_TRUE) {
    g_awt.reset();
    return 0;
  }
  g_free_surface = g_awt->FreeDrawingSurface;
  return static_cast<jlong>(reinterpret_cast<intptr_t>(g_awt.get()));
}

JNIEXPORT jlong JNICALL Java_com_jix_javajix_JJIXJAWT_native_1lock(JNIEnv *env, jclass, jobject component) {
  if (!g_awt || !component) return 0;
  JAWT_DrawingSurface *ds = g_awt->GetDrawingSurface(env, component);
  if (!ds) return 0;
  if (ds->Lock(ds) & JAWT_LOCK_ERROR) {
    g_awt->FreeDrawingSurface(ds);
    return 0;
  }
  return static_cast<jlong>(reinterpret_cast<intptr_t>(ds));
}

// The surface is given back after it is unlocked: each lock takes a new
// one, and the canvas unlocks once it has read the window.
JNIEXPORT void JNICALL Java_com_jix_javajix_JJIXJAWT_native_1unlock(JNIEnv *, jclass, jlong handle) {
  JAWT_DrawingSurface *ds = surface(handle);
  if (!ds) return;
  ds->Unlock(ds);
  if (g_free_surface) g_free_surface(ds);
}

JNIEXPORT jlong JNICALL Java_com_jix_javajix_JJIXJAWT_native_1getWindowHandle(JNIEnv *, jclass, jlong handle) {
  JAWT_DrawingSurface *ds = surface(handle);
  if (!ds) return 0;
  JAWT_DrawingSurfaceInfo *dsi = ds->GetDrawingSurfaceInfo(ds);
  if (!dsi) return 0;
  const auto *x11 = static_cast<const JAWT_X11DrawingSurfaceInfo *>(dsi->platformInfo);
  const jlong window = x11 ? static_cast<jlong>(x11->drawable) : 0;
  ds->FreeDrawingSurfaceInfo(dsi);
  return window;
}

JNIEXPORT void JNICALL Java_com_jix_javajix_JJIXJAWT_native_1printDSInfo(JNIEnv *, jclass, jlong handle) {
  JAWT_DrawingSurface *ds = surface(handle);
  if (!ds) return;
  std::printf("ds =%p ds->env=%p ds->target=%p\n", static_cast<void *>(ds), static_cast<void *>(ds->env),
              static_cast<void *>(ds->target));
  if (JAWT_DrawingSurfaceInfo *dsi = ds->GetDrawingSurfaceInfo(ds)) {
    std::printf("dsi=0x%x    dsi->bounds.x=%d y=%d width=%d height=%d\n",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(dsi)), dsi->bounds.x, dsi->bounds.y,
                dsi->bounds.width, dsi->bounds.height);
    std::printf("dsi->platformInfo=%p ->ds=%p clipSize=%d clip=%p\n", dsi->platformInfo,
                static_cast<void *>(dsi->ds), dsi->clipSize, static_cast<void *>(dsi->clip));
    for (jint i = 0; i < dsi->clipSize && dsi->clip; i++)
      std::printf("clip#%d  .x=%d y=%d width=%d height=%d\n", i, dsi->clip[i].x, dsi->clip[i].y, dsi->clip[i].width,
                  dsi->clip[i].height);
    const auto *x11 = static_cast<const JAWT_X11DrawingSurfaceInfo *>(dsi->platformInfo);
    if (x11)
      std::printf("platformInfo=%p platInfo->drawable=%p ->display=%p visual=%p\n", dsi->platformInfo,
                  reinterpret_cast<void *>(static_cast<uintptr_t>(x11->drawable)), static_cast<void *>(x11->display),
                  reinterpret_cast<void *>(static_cast<uintptr_t>(x11->visualID)));
    ds->FreeDrawingSurfaceInfo(dsi);
  }
  std::fflush(stdout);
}

}  // extern "C"
