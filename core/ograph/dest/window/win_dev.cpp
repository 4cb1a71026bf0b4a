// The window driver's entry and binding of the OpenGL plug-in, the window
// context, the target (frame and drawing window), its dimensions, the
// resize refit, the rendering context made current, palettes and the
// colour table. The window-extension slots are in win_dev_ext.cpp.
#include "ograph/dest/window/win_dev.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/uicb.hpp"
#include "ograph/dest/gdest.hpp"
#include "ograph/dest/window/gr_win_og.hpp"
#include "ograph/scene/monitor.hpp"
#include "windows/controls/w_draw.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

JIX_WINDOW_CONTEXT *g_open = nullptr;  // the open window contexts, newest first

// The display's logical dots per inch, read at the first context.
bool g_logpixels_read = false;
double g_logpixels[2] = {96, 96};

constexpr double kWindowResolution = 2540.0 / 72.0;
constexpr int kMaxSide = 32768;

JIX_WINDOW_CONTEXT *win(JIX_DS_CONTEXT *ctx) { return reinterpret_cast<JIX_WINDOW_CONTEXT *>(ctx); }

JIX_DS_RC_SLOTS *rc_of(JIX_WINDOW_CONTEXT *c) { return JIX_WindowDSRcSlots(c->ds.table); }

void link_context(JIX_WINDOW_CONTEXT *c) {
  c->next = g_open;
  g_open = c;
}

void unlink_context(JIX_WINDOW_CONTEXT *c) {
  for (JIX_WINDOW_CONTEXT **at = &g_open; *at; at = &(*at)->next)
    if (*at == c) {
      *at = c->next;
      c->next = nullptr;
      return;
    }
}

// Binds the context's rendering context. What a back end records as its
// current context is not to be trusted: the software renderer of buffers
// and software windows shares the process's GL dispatch with the hardware
// one, and a context bound through one displaces the other's without its
// knowing (freeing another destination's cache entries during a draw binds
// that destination's context, then ours again). So the context is bound
// afresh, released first when its back end thinks it current, since binding
// the recorded pair again would do nothing.
int bind_rendering_context(JIX_WINDOW_CONTEXT *c, JIX_DS_RC_SLOTS *rc) {
  if (rc->GetCurrent() == c->rendering_context) rc->MakeCurrent(nullptr, nullptr);
  return rc->MakeCurrent(c->device_context, c->rendering_context);
}

// Makes the context's rendering context current again when another was
// pushed after it and popped (the destination context stack calls it).
int make_current_again(void *context) {
  auto *c = static_cast<JIX_WINDOW_CONTEXT *>(context);
  JIX_DS_RC_SLOTS *rc = rc_of(c);
  if (!rc || !c->rendering_context) return 0;
  return bind_rendering_context(c, rc);
}

// The frame of a window context: the drawing window's parent; null for an
// external window or a draw widget's.
ws::WindowId frame_of(const JIX_WINDOW_CONTEXT *c) {
  if (!c->window || (c->window_flags & JIX_WINDOW_F_NO_FRAME)) return ws::kNoWindow;
  return ws::parent_window(c->window);
}

// The size of a new frame's client area: the rectangle's, else half the
// monitor at the position (preference JIX_GR_WIN_QSCREEN), else the
// preferences; each side at most 32768.
void initial_size(const JIX_LONG *rect, int *width, int *height) {
  if (rect[2] > 0 && rect[3] > 0) {
    *width = static_cast<int>(rect[2]);
    *height = static_cast<int>(rect[3]);
  } else if (JIX_PrefValueJIX_GR_WIN_QSCREEN()) {
    int primary = 0;
    const std::vector<ws::Monitor> monitors = ws::monitors(&primary);
    const ws::Monitor *at = monitors.empty() ? nullptr : &monitors.front();
    for (const ws::Monitor &m : monitors)
      if (rect[0] >= m.geometry.x && rect[0] < m.geometry.x + m.geometry.width && rect[1] >= m.geometry.y &&
          rect[1] < m.geometry.y + m.geometry.height) {
        at = &m;
        break;
      }
    if (at) {
      *width = at->geometry.width / 2;
      *height = at->geometry.height / 2;
    } else {
      JIX_WIN_DISPLAY d;
      JIX_WinMeasureDisplay(&d);
      *width = d.width / 2;
      *height = d.height / 2;
    }
  } else {
    *width = static_cast<int>(JIX_PrefValueJIX_GR_WIN_WIDTH());
    *height = static_cast<int>(JIX_PrefValueJIX_GR_WIN_HEIGHT());
  }
  *width = std::min(*width, kMaxSide);
  *height = std::min(*height, kMaxSide);
}

// Stores {left, top, width, height} of the client area (left and top on the
// screen) in the context and the destination.
void store_client_rect(JIX_WINDOW_CONTEXT *c) {
  int w = 0, h = 0, x = 0, y = 0;
  if (!ws::client_size(c->window, &w, &h)) return;
  const ws::WindowId frame = frame_of(c);
  ws::client_origin(frame ? frame : c->window, &x, &y);
  c->client_rect[0] = 0;
  c->client_rect[1] = 0;
  c->client_rect[2] = w;
  c->client_rect[3] = h;
  const JIX_LONG rect[4] = {x, y, w, h};
  JIX_igWindowUpdateDimensions(&c->ds, rect);
}

void cannot_make_window(int action, JIX_ERRSTATE *errstate) {
  JIX_MessageSyscode2(JIX_M_GRAPHICS_CNTMKWINDOW, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
}

}  // namespace

extern "C" {

JIX_DS_RC_SLOTS *JIX_WindowDSRcSlots(JIX_DS_TABLE *table) {
  if (!table || !(table->flags & JIX_DS_TABLE_F_WIN) || !table->extension) return nullptr;
  return reinterpret_cast<JIX_DS_RC_SLOTS *>(static_cast<char *>(table->extension) - sizeof(JIX_DS_RC_SLOTS));
}

// ---- Driver entry ----------------------------------------------------------

JIX_DS_TABLE *JIX_WindowDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *) {
  if (!base) return nullptr;
  base->flags |= JIX_DS_TABLE_F_WIN;
  // The base is the plug-in's from its entry on, or freed by the loader.
  JIX_DS_TABLE *table = JIX_WindowDSLoadGL(base, 0);
  if (!table) return nullptr;
  JIX_WindowDSSetExtensionSlots(static_cast<JIX_DS_WIN_TABLE *>(table->extension));
  return table;
}

// The plug-in binds its own symbols first, so that its OpenGL is not the
// software renderer's. The address sanitizer's run-time refuses such a
// library, so a sanitized build binds it as any other.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kPluginBinding = 0;
#else
constexpr int kPluginBinding = RTLD_DEEPBIND;
#endif

namespace {

// The plug-in's entry, or null when it cannot be loaded here.
JIX_WGL_INIT_FN plugin_entry() {
  // The plug-in draws into windows of the toolkit: none on the headless
  // window systems, none without a display.
  if (ws::active_system() != ws::System::kQt) return nullptr;
  if (!dlopen("libOpenGL.so.0", RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD) &&
      !dlopen("libOpenGL.so.0", RTLD_NOW | RTLD_GLOBAL))
    return nullptr;
  void *plugin = dlopen("opengl_device.so", RTLD_NOW | RTLD_NOLOAD);
  if (!plugin) {
    // Only from the core's own folder, never by a search that could reach
    // the working directory.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&JIX_WindowDSLoadGL), &info) || !info.dli_fname) return nullptr;
    std::string folder(info.dli_fname);
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return nullptr;
    folder.resize(slash);
    if (folder.empty() || folder[0] != '/') return nullptr;
    plugin = dlopen((folder + "/opengl_device.so").c_str(), RTLD_NOW | RTLD_LOCAL | kPluginBinding);
    if (!plugin) return nullptr;
  }
  return reinterpret_cast<JIX_WGL_INIT_FN>(dlsym(plugin, "JIX_WGL_Init"));
}

}  // namespace

JIX_DS_TABLE *JIX_WindowDSLoadGL(JIX_DS_TABLE *base, int mode) {
  if (!base) return nullptr;
  JIX_WGL_INIT_FN init = plugin_entry();
  if (!init) {
    JIX_MemFree(base, "device table", MSG_RET);
    return nullptr;
  }
  // The plug-in takes the base over and frees it, also when it fails.
  JIX_DS_TABLE *table = init(base, mode);
  JIX_DS_RC_SLOTS *rc = JIX_WindowDSRcSlots(table);
  if (!table || !rc) return nullptr;
  JIX_WindowDSSetTableSlots(table, rc);
  return table;
}

void JIX_WindowDSSetTableSlots(JIX_DS_TABLE *table, JIX_DS_RC_SLOTS *rc) {
  rc->BaseDestroyContext = table->DestroyContext;
  table->AcquireContext = JIX_WindowDSAcquireContext;
  table->CreateContext = JIX_WindowDSCreateContext;
  table->DestroyContext = JIX_WindowDSDestroyContext;
  table->ReleaseContext = JIX_WindowDSReleaseContext;
  table->CreateTarget = JIX_WindowDSCreateTarget;
  table->DestroyTarget = JIX_WindowDSDestroyTarget;
  table->GetMaxDimensions = JIX_WindowDSGetMaxDimensions;
  table->GetDimensions = JIX_WindowDSGetDimensions;
  table->SetDimensions = JIX_WindowDSSetDimensions;
  table->SetColorTable = JIX_WindowDSSetColorTable;
  rc->CheckResize = JIX_WindowDSUpdateScroll;
  rc->Attach = JIX_WinRealizePalette;
  rc->CreatePalette = JIX_WinCreatePalette;
}

void JIX_WindowDSSetExtensionSlots(JIX_DS_WIN_TABLE *ext) {
  ext->SetTitle = JIX_WindowDSSetTitle;
  ext->UpdateColorCount = JIX_WindowDSUpdateColorCount;
  ext->Show = JIX_WindowDSShow;
  ext->SetCursor = JIX_WindowDSSetCursor;
  ext->RegisterCursor = JIX_WindowDSRegisterCursor;
  ext->SetEventMask = JIX_WindowDSSetEventMask;
  ext->SetTimerInterval = JIX_WindowDSSetTimerInterval;
}

// ---- Context ---------------------------------------------------------------

JIX_DS_CONTEXT *JIX_WindowDSCreateContext(int color_model, int action, JIX_ERRSTATE *errstate) {
  auto *c = static_cast<JIX_WINDOW_CONTEXT *>(
      JIX_MemAllocErrstate(sizeof(JIX_WINDOW_CONTEXT), "Window Context", action, errstate));
  if (!c) return nullptr;
  std::memset(static_cast<void *>(c), 0, sizeof *c);
  if (!g_logpixels_read) {
    JIX_WIN_DISPLAY d;
    JIX_WinMeasureDisplay(&d);
    g_logpixels[0] = d.dpi_x;
    g_logpixels[1] = d.dpi_y;
    g_logpixels_read = true;
  }
  c->ds.x_resolution = c->ds.y_resolution = kWindowResolution;
  c->ds.color_model = color_model == 1 ? 1 : 0;
  c->ds.shading = 1;
  c->ds.style = 1;
  c->requested_retain = -1;
  c->requested_swap_interval = c->applied_swap_interval = -1;
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  c->ds.mm = JIX_MMCreate(MSG_SUPPRESS, es);
  if (!c->ds.mm) {
    JIX_MemFree(c, "device context", MSG_INFO);
    JIX_MessageThrowErrstate(action, es);
    return nullptr;
  }
  link_context(c);
  return &c->ds;
}

int JIX_WindowDSDestroyContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  if (!ctx) return 1;
  JIX_WINDOW_CONTEXT *c = win(ctx);
  // The timer goes first: its callback must never meet a context that is
  // going, nor its message a window that is gone.
  JIX_WindowDSSetEventMask(ctx, 0, JIX_WINDOW_EVENT_TIMER);
  JIX_WindowDSDestroyTarget(ctx, action, errstate);
  JIX_DS_RC_SLOTS *rc = rc_of(c);
  if (c->rendering_context && rc) {
    rc->MakeCurrent(nullptr, nullptr);
    rc->Delete(c->rendering_context);
  }
  c->rendering_context = nullptr;
  JIX_WindowDSCursorsRelease(c);
  unlink_context(c);
  JIX_DS_DestroyContext_FN base = rc && rc->BaseDestroyContext ? rc->BaseDestroyContext : JIX_DSDestroyContext;
  return base(ctx, action, errstate);
}

int JIX_WindowDSAcquireContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  JIX_WINDOW_CONTEXT *c = win(ctx);
  // A window that is gone, or a call from a thread that may not draw into
  // windows, has no device context to give.
  if ((c->window_flags & JIX_WINDOW_F_GONE) || !ws::on_gui_thread()) {
    JIX_MessageSyscode2(JIX_M_GR2_BADACQUIRE, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
    return 0;
  }
  if (!JIX_WinRealizePalette(c, action, errstate)) return 0;
  return JIX_igSrcDestPushContext(c, make_current_again);
}

void JIX_WindowDSReleaseContext(JIX_DS_CONTEXT *ctx, int, JIX_ERRSTATE *) {
  if (JIX_igSrcDestPopContext()) return;
  if (JIX_DS_RC_SLOTS *rc = rc_of(win(ctx))) rc->MakeCurrent(nullptr, nullptr);
}

// ---- Target ----------------------------------------------------------------

int JIX_WindowDSCreateTarget(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int, const char *title, void *external,
                             int action, JIX_ERRSTATE *errstate) {
  JIX_WINDOW_CONTEXT *c = win(ctx);
  // Backing store is kept by the program (2) or not at all.
  const int requested = c->requested_retain >= 0 ? c->requested_retain
                                                 : static_cast<int>(JIX_PrefValueJIX_GR_WIN_RETAIN());
  c->retain_mode = requested == 2 ? 2 : 0;
  const bool opengl = !c->software_renderer;
  JIX_WIN_DRAW_WIDGET drawing;
  drawing.context = c;
  drawing.opengl = opengl;
  if (external) {
    const auto id = static_cast<std::uint64_t>(reinterpret_cast<uintptr_t>(external));
    if (!ws::foreign_window_valid(id)) {
      JIX_MessageSyscode2(JIX_M_MSWIN_ERR, JIX_MSG_SYSCODE_NONE, 0, action, errstate, "Handle is not a window");
      return 0;
    }
    c->window_flags = JIX_WINDOW_F_EXTERNAL;
    c->retain_mode = 0;
    drawing.foreign = id;
    drawing.retain = 0;
    if (!JIX_WinCreateDrawWidget(&drawing, action, errstate)) return 0;
  } else if (c->draw_widget) {
    // A draw widget's drawing window, where the widget's code placed it.
    if (!JIX_WinDrawWidgetPlacement(c->draw_widget, &drawing)) {
      cannot_make_window(action, errstate);
      return 0;
    }
    drawing.context = c;
    drawing.opengl = opengl;
    drawing.retain = c->retain_mode;
    if (!JIX_WinCreateDrawWidget(&drawing, action, errstate)) return 0;
    c->window_flags |= JIX_WINDOW_F_WIDGET;
  } else {
    int width = 0, height = 0;
    initial_size(rect, &width, &height);
    ws::CreateParams frame;
    frame.class_name = "JIXGraphicParent";
    frame.title = title ? title : "";
    frame.x = static_cast<int>(rect[0]);
    frame.y = static_cast<int>(rect[1]);
    frame.width = width;
    frame.height = height;
    frame.parent = JIX_WinGetGraphicsParentWindow();
    frame.owner = c;
    frame.proc = JIX_WinGraphicParentProc;
    frame.visible = false;
    const ws::WindowId id = ws::create_window(frame);
    if (!id) {
      cannot_make_window(action, errstate);
      return 0;
    }
    drawing.parent = id;
    drawing.width = width;
    drawing.height = height;
    drawing.retain = c->retain_mode;
    if (!JIX_WinCreateDrawWidget(&drawing, action, errstate)) {
      c->window_flags |= JIX_WINDOW_F_DESTROYING;
      ws::destroy_window(id);
      c->window_flags &= ~static_cast<uint32_t>(JIX_WINDOW_F_DESTROYING);
      return 0;
    }
    ws::show_window(id);
    JIX_UicbSetForegroundWindow(reinterpret_cast<void *>(static_cast<uintptr_t>(id)));
  }
  c->window_flags |= JIX_WINDOW_F_TARGET;
  store_client_rect(c);
  return 1;
}

void JIX_WindowDSDestroyTarget(JIX_DS_CONTEXT *ctx, int, JIX_ERRSTATE *) {
  JIX_WINDOW_CONTEXT *c = win(ctx);
  if (!(c->window_flags & JIX_WINDOW_F_GONE) && c->window) {
    // The frame takes its drawing window with it; in a host's window only
    // the drawing window made there goes.
    const ws::WindowId frame = frame_of(c);
    c->window_flags |= JIX_WINDOW_F_DESTROYING;
    ws::destroy_window(frame ? frame : c->window);
  }
  c->window_flags &= ~static_cast<uint32_t>(JIX_WINDOW_F_TARGET | JIX_WINDOW_F_DESTROYING);
  c->device_context = nullptr;
  c->window = ws::kNoWindow;
}

void JIX_WindowDSGetMaxDimensions(JIX_DS_CONTEXT *, JIX_LONG *rect) {
  JIX_WIN_DISPLAY d;
  JIX_WinMeasureDisplay(&d);
  rect[0] = rect[1] = 0;
  rect[2] = d.width;
  rect[3] = d.height;
}

void JIX_WindowDSGetDimensions(JIX_DS_CONTEXT *ctx, JIX_LONG *rect) {
  JIX_WINDOW_CONTEXT *c = win(ctx);
  int x = 0, y = 0, w = c->client_rect[2] - c->client_rect[0], h = c->client_rect[3] - c->client_rect[1];
  if (c->window) {
    ws::client_size(c->window, &w, &h);
    const ws::WindowId frame = frame_of(c);
    ws::client_origin(frame ? frame : c->window, &x, &y);
  }
  rect[0] = x;
  rect[1] = y;
  rect[2] = w;
  rect[3] = h;
}

int JIX_WindowDSSetDimensions(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int, JIX_ERRSTATE *) {
  JIX_WINDOW_CONTEXT *c = win(ctx);
  // A host's window or a draw widget's keeps the size it is given there.
  if (c->window_flags & (0x2 | JIX_WINDOW_F_WIDGET)) {
    JIX_igWindowUpdateDimensions(ctx, rect);
    JIX_WindowDSUpdateScroll(c, 1);
    return 1;
  }
  // The frame's client area is the drawing window's, which the frame's
  // procedure keeps in step.
  if (const ws::WindowId frame = frame_of(c)) {
    ws::move_window(frame, static_cast<int>(rect[0]), static_cast<int>(rect[1]));
    ws::resize_client(frame, static_cast<int>(std::clamp<JIX_LONG>(rect[2], 0, kMaxSide)),
                      static_cast<int>(std::clamp<JIX_LONG>(rect[3], 0, kMaxSide)));
  }
  return 1;
}

void JIX_WindowDSSetColorTable(JIX_DS_CONTEXT *ctx, const UCHAR *, int count) {
  JIX_WINDOW_CONTEXT *c = win(ctx);
  if (ctx->color_model != 1) return;
  const int32_t identity[2] = {static_cast<int32_t>(ctx->palette), static_cast<int32_t>(ctx->palette_serial)};
  if ((c->color_table_identity[0] || c->color_table_identity[1]) && c->color_table_identity[0] == identity[0] &&
      c->color_table_identity[1] == identity[1])
    return;
  c->color_table_identity[0] = identity[0];
  c->color_table_identity[1] = identity[1];
  if (count == -1) count = std::min(256, c->usable_colors > 0 ? c->usable_colors : 256);
  if (count < 0) return;
  // The window is drawn in RGBA whatever its colour model, its colours
  // taken from the destination's table: there is no device palette to load.
  if (c->software_renderer)
    if (JIX_DS_RC_SLOTS *rc = rc_of(c)) rc->UpdatePalette(c);
}

// ---- Functions other parts call --------------------------------------------

JIX_WINDOW_CONTEXT *JIX_WindowDSFind(uint64_t window) {
  if (!window) return nullptr;
  for (JIX_WINDOW_CONTEXT *c = g_open; c; c = c->next)
    if (c->window == window) return c;
  return nullptr;
}

int JIX_WindowDSIsOpen(const JIX_WINDOW_CONTEXT *ctx) {
  for (JIX_WINDOW_CONTEXT *c = g_open; c; c = c->next)
    if (c == ctx) return 1;
  return 0;
}

int JIX_WindowDSTestFlag4(JIX_WINDOW_CONTEXT *ctx) {
  return ctx && (ctx->window_flags & JIX_WINDOW_F_TARGET) ? 1 : 0;
}

void JIX_WindowDSRelease(JIX_WINDOW_CONTEXT *ctx) {
  if (!ctx) return;
  JIX_DS_RC_SLOTS *rc = rc_of(ctx);
  if (ctx->rendering_context && rc) {
    rc->MakeCurrent(nullptr, nullptr);
    rc->Delete(ctx->rendering_context);
  }
  ctx->rendering_context = nullptr;
  // No palettes or bitmaps of the platform's are held here (win_dev.hpp).
  ctx->device_palette = ctx->rendering_palette = nullptr;
  if (ctx->window_flags & JIX_WINDOW_F_DESTROYING) return;
  // The window went under the driver's feet (closed by the user, or its
  // host's window vanished): its destination goes with it.
  JIX_HEAPVAR *dest = JIX_igSrcDestFindByDevice(&ctx->ds);
  if (!dest || (dest->flags & JIX_HV_DESTROYING)) return;
  JIX_VPTR ref = JIX_GettmpObjRef(dest->hvid);
  try {
    JIX_ObjDestroy(1, &ref, nullptr);
  } catch (...) {
    JIX_Deltmp(ref);
    throw;
  }
  JIX_Deltmp(ref);
}

int JIX_WindowDSUpdateScroll(JIX_WINDOW_CONTEXT *ctx, int) {
  int w = 0, h = 0;
  if (!ctx->window || !ws::client_size(ctx->window, &w, &h)) return 0;
  if (w == ctx->client_rect[2] - ctx->client_rect[0] && h == ctx->client_rect[3] - ctx->client_rect[1]) return 0;
  JIX_DS_RC_SLOTS *rc = rc_of(ctx);
  if (ctx->rendering_context) {
    // The device objects of the destination go with the rendering context:
    // they are freed first, while it can still be made current (freeing
    // them acquires the context), then the context itself.
    if (JIX_HEAPVAR *dest = JIX_igSrcDestFindByDevice(&ctx->ds)) JIX_igSrcDestCacheClear(dest);
    if (rc && ctx->rendering_context) rc->Delete(ctx->rendering_context);
    ctx->rendering_context = nullptr;
    if (ctx->ds.color_model == 1) ctx->color_table_identity[1] = 0;
  }
  if (ctx->retain_mode == 2 && !ctx->software_renderer && rc) rc->ResizeBuffer(ctx, w, h);
  ctx->client_rect[0] = ctx->client_rect[1] = 0;
  ctx->client_rect[2] = w;
  ctx->client_rect[3] = h;
  ctx->frame_in_back_buffer = 0;
  return 1;
}

int JIX_WinRealizePalette(JIX_WINDOW_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  JIX_DS_RC_SLOTS *rc = rc_of(ctx);
  if (!rc) {
    JIX_MessageSyscode2(JIX_M_GR2_BADACQUIRE, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
    return 0;
  }
  if (!ctx->rendering_context) {
    rc->PrepareDC(ctx, ctx->device_context,
                  ctx->retain_mode == 2 ? JIX_PFD_DRAW_TO_BITMAP | JIX_PFD_SUPPORT_GDI | JIX_PFD_SUPPORT_OPENGL
                                        : JIX_PFD_DRAW_TO_WINDOW | JIX_PFD_SUPPORT_OPENGL | JIX_PFD_DOUBLEBUFFER);
    if (!rc->Create(ctx, action, errstate)) return 0;
  }
  const int current = bind_rendering_context(ctx, rc);
  if (ctx->requested_swap_interval != -1 && ctx->requested_swap_interval != ctx->applied_swap_interval) {
    ctx->applied_swap_interval = ctx->requested_swap_interval;
    rc->SetSwapInterval(ctx, ctx->requested_swap_interval);
  }
  return current;
}

void JIX_WinCreatePalette(JIX_WINDOW_CONTEXT *ctx) {
  JIX_WIN_DISPLAY d;
  JIX_WinMeasureDisplay(&d);
  // A true-colour display needs none; a palette display's palette is the
  // layer's (win_dev.hpp).
  if (!d.palette) return;
  ctx->usable_colors = d.palette_size - d.reserved;
}

UCHAR JIX_WinPaletteComponent(int index, int bits, int shift) {
  const int top = (1 << bits) - 1;
  const int k = (index >> shift) & top;
  return static_cast<UCHAR>((k * 255 + top / 2) / top);
}

}  // extern "C"
