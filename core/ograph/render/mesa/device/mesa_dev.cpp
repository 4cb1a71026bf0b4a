// The software renderer's driver record: a copy of the caller's base table
// with the renderer's slots in it, the largest frame buffer the off-screen
// library can make, the base slots the renderer's own slots call first, and
// the window or printer extension in the same block.
//
// Slots the renderer leaves alone keep what the base held: the context,
// target and dimension slots of the calling driver, and the default text
// record, font, material, alpha and shader-uniform slots.
#include <GL/osmesa.h>

#include <cstddef>
#include <cstring>

#include "jix_export.h"
#include "ograph/render/mesa/device/mesa_dev.hpp"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"
#include "ograph/render/mesa/mesa_table.hpp"

namespace {

// Read from the library at the first creation, reused afterwards; asked
// again while both are 0.
JIX_LONG g_max_width = 0;
JIX_LONG g_max_height = 0;

void read_max_dimensions() {
  if (g_max_width != 0 || g_max_height != 0) return;
  GLint w = 0, h = 0;
  OSMesaGetIntegerv(OSMESA_MAX_WIDTH, &w);
  OSMesaGetIntegerv(OSMESA_MAX_HEIGHT, &h);
  g_max_width = w;
  g_max_height = h;
}

}  // namespace

void mesa_dev_fill_frame_slots(JIX_DS_TABLE *t) {
  t->Erase = JIX_MesaErase;
  t->GetDeviceInfo = JIX_MesaGetDeviceInfo;
  t->SetViewport = JIX_MesaSetViewport;
  t->SetScissor = JIX_MesaSetScissor;
  t->SetColorMask = JIX_MesaSetColorMask;
  t->LoadMatrix = JIX_MesaLoadMatrix;
  t->ReadDepthBuffer = JIX_MesaReadDepthBuffer;
  t->WriteDepthBuffer = JIX_MesaWriteDepthBuffer;
  t->ReadImage = JIX_MesaReadImage;
}

JIX_MESA_DS_TABLE *mesa_dev_record(JIX_DS_CONTEXT *ctx) {
  if (!ctx || !ctx->table) return nullptr;
  JIX_DS_TABLE *t = ctx->table;
  if (!t->name || std::strcmp(t->name, "Mesa3D") != 0) return nullptr;
  return reinterpret_cast<JIX_MESA_DS_TABLE *>(t);
}

void mesa_dev_reset_max_dimensions() {
  g_max_width = 0;
  g_max_height = 0;
}

JIX_DS_TABLE *JIX_MesaCreateTable(JIX_DS_TABLE *base) {
  // The window extension takes precedence over the printer's.
  size_t bytes = sizeof(JIX_MESA_DS_TABLE);
  if (base->flags & JIX_DS_TABLE_F_WIN)
    bytes += sizeof(JIX_DS_WIN_TABLE);
  else if (base->flags & JIX_DS_TABLE_F_PRINT)
    bytes += sizeof(JIX_DS_PRINT_TABLE);
  auto *rec = static_cast<JIX_MESA_DS_TABLE *>(JIX_MemAlloc(bytes, "Mesa DIST", MSG_EXIT));
  std::memset(static_cast<void *>(rec), 0, bytes);
  rec->table = *base;

  void *ext_area = reinterpret_cast<unsigned char *>(rec) + sizeof(JIX_MESA_DS_TABLE);
  if (base->flags & JIX_DS_TABLE_F_WIN) {
    rec->table.extension = ext_area;
    JIX_DS_WinInit(static_cast<JIX_DS_WIN_TABLE *>(ext_area));
  } else if (base->flags & JIX_DS_TABLE_F_PRINT) {
    rec->table.extension = ext_area;
    JIX_DS_PrintInit(static_cast<JIX_DS_PRINT_TABLE *>(ext_area));
  } else {
    // Callers look at the flags, never at this pointer.
    rec->table.extension = rec;
  }
  JIX_MemFree(base, "Mesa DIST", MSG_EXIT);

  read_max_dimensions();
  rec->max_width = g_max_width;
  rec->max_height = g_max_height;

  rec->base_CreateTexture = rec->table.CreateTexture;
  rec->base_SetViewport = rec->table.SetViewport;
  mesa_fill_slots(&rec->table);
  mesa_dev_fill_frame_slots(&rec->table);
  // Textures, shaders, polylines and fill patterns.
  rec->table.GetTextureTileCount = JIX_MesaGetTextureTileCount;
  rec->table.CreateTexture = JIX_MesaCreateTexture;
  rec->table.SetTexture = JIX_MesaSetTexture;
  rec->table.DestroyTexture = JIX_MesaDestroyTexture;
  rec->table.CreateShader = JIX_MesaCreateShader;
  rec->table.DestroyShader = JIX_MesaDestroyShader;
  rec->table.ActivateShader = JIX_MesaActivateShader;
  rec->table.DeactivateShader = JIX_MesaDeactivateShader;
  rec->table.SetFillPattern = JIX_MesaSetFillPattern;
  rec->table.DestroyPolyline = JIX_MesaDestroyPolyline;
  rec->table.DrawPolyline = JIX_MesaDrawPolyline;
  // End of textures, shaders, polylines and fill patterns.
  // Images and tiles.
  JIX_MesaTileCacheReset();
  rec->table.CreateImage = JIX_MesaCreateImage;
  rec->table.DestroyImage = JIX_MesaDestroyImage;
  rec->table.SetImageData = JIX_MesaSetImageData;
  rec->table.QueryRequiredTiles = JIX_MesaQueryRequiredTiles;
  rec->table.SetTileLoaded = JIX_MesaSetTileLoaded;
  rec->table.SetTileData = JIX_MesaSetTileData;
  rec->table.TileDataLoaded = JIX_MesaTileDataLoaded;
  rec->table.DeleteTileData = JIX_MesaDeleteTileData;
  rec->table.ComputeVisibleTiles = JIX_MesaComputeVisibleTiles;
  rec->table.DrawImage = JIX_MesaDrawImage;
  rec->table.ReadFilteredData = JIX_MesaReadFilteredData;
  // End of images and tiles.

  rec->table.name = "Mesa3D";
  return &rec->table;
}
