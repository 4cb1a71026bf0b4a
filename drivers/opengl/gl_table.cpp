// The driver's entry: JIX_WGL_Init turns the window destination's Device
// Services table into the driver's own table.
#include <cstring>

#include "gl_device.hpp"

// These globals are shared by the whole process, and JIX_GLMakeDeviceTable resets them for each
// table it makes.
JIX_GL_RESIDENT_RING JIX_GLResidentTiles = {nullptr, 0};
int64_t JIX_GLResidentBytes = 0;
JIX_GL_RENDERER_INFO JIX_GLRendererInfo = {};

namespace {

// Bytes of the extension area a table with these flags carries; the window
// extension wins when both flags are set.
std::size_t extension_bytes(JIX_ULONG flags) {
  if (flags & JIX_DS_TABLE_F_WIN) return sizeof(JIX_DS_WIN_TABLE);
  if (flags & JIX_DS_TABLE_F_PRINT) return sizeof(JIX_DS_PRINT_TABLE);
  return 0;
}

}  // namespace

extern "C" {

// Takes over the caller's table: once the new block is filled, the old one is freed and must not
// be used again.
JIX_GL_DIST *JIX_GLMakeDeviceTable(JIX_DS_TABLE *table) {
  if (!table) return nullptr;
  const std::size_t extra = extension_bytes(table->flags);
  auto *dist =
      static_cast<JIX_GL_DIST *>(JIX_MemAllocErrstate(sizeof(JIX_GL_DIST) + extra, "GL DIST", MSG_EXIT, nullptr));
  if (!dist) return nullptr;
  std::memset(static_cast<void *>(dist), 0, sizeof(JIX_GL_DIST) + extra);
  std::memcpy(&dist->ds, table, sizeof(JIX_DS_TABLE));
  void *area = reinterpret_cast<char *>(dist) + sizeof(JIX_GL_DIST);
  // The copied pointer still refers to the old table's extension, so it is redirected to the area
  // behind this block.
  dist->ds.extension = extra ? area : nullptr;
  if (table->flags & JIX_DS_TABLE_F_WIN)
    JIX_DS_WinInit(static_cast<JIX_DS_WIN_TABLE *>(area));
  else if (table->flags & JIX_DS_TABLE_F_PRINT)
    JIX_DS_PrintInit(static_cast<JIX_DS_PRINT_TABLE *>(area));
  // From here on the caller's table is gone.
  JIX_MemFreeErrstate(table, "GL DIST", MSG_EXIT, nullptr);

  // Both slots must be saved before set_device_slots runs, or the driver's wrappers could lose the
  // functions they pass calls on to.
  dist->saved_CreateTexture = dist->ds.CreateTexture;
  dist->saved_SetViewport = dist->ds.SetViewport;
  jix::gl::set_device_slots(&dist->ds);

  JIX_GLResidentTiles = {nullptr, 0};
  JIX_GLResidentBytes = 0;
  JIX_GLRendererInfo.read = 0;
  return dist;
}

// Builds the table in two steps: the intermediate block receives the slots and extension, then its
// contents move into the final device table and it is freed.
JIX_DS_TABLE *JIX_WGL_Init(JIX_DS_TABLE *table, int mode) {
  JIX_GL_DIST *dist = JIX_GLMakeDeviceTable(table);
  if (!dist) return nullptr;
  const std::size_t extra = extension_bytes(dist->ds.flags);
  // Table and extension share one allocation, so they live and die together.
  const std::size_t bytes = sizeof(JIX_GL_DEVICE_TABLE) + extra;
  auto *gl = static_cast<JIX_GL_DEVICE_TABLE *>(JIX_MemAllocErrstate(bytes, "GL Device Table", MSG_INFO, nullptr));
  if (!gl) {
    JIX_MemFreeErrstate(dist, "GL DIST", MSG_INFO, nullptr);
    return nullptr;
  }
  std::memset(static_cast<void *>(gl), 0, bytes);
  std::memcpy(&gl->ds, &dist->ds, sizeof(JIX_DS_TABLE));
  std::memcpy(gl->max_viewport, dist->max_viewport, sizeof gl->max_viewport);
  gl->saved_CreateTexture = dist->saved_CreateTexture;
  gl->saved_SetViewport = dist->saved_SetViewport;
  void *area = reinterpret_cast<char *>(gl) + sizeof(JIX_GL_DEVICE_TABLE);
  // The pointer copied with ds leads into dist, which is freed just below, so it must be
  // redirected first.
  gl->ds.extension = extra ? area : nullptr;
  if (extra) std::memcpy(area, reinterpret_cast<char *>(dist) + sizeof(JIX_GL_DIST), extra);
  JIX_MemFreeErrstate(dist, "GL Device Table", MSG_INFO, nullptr);

  // Mode 1 keeps the FinishFrame slot that came with the table.
  if (mode != 1) gl->ds.FinishFrame = JIX_GLFinishFrame;
  // Filled after the block is zeroed; JIX_GLErase tests the DrawBuffer slot here and falls back to
  // plain GL when it is null.
  jix::gl::set_wgl_slots(&gl->wgl);
  return &gl->ds;
}

}  // extern "C"
