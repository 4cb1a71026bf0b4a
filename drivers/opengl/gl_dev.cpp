// The slots of the driver's device table: which operation goes into which
// slot, the slots that are plain GL calls, and the context's teardown.
#include "gl_device.hpp"
#include "gl_image.hpp"
#include "gl_polygon.hpp"
#include "runtime/messages/fp_quiet.hpp"

namespace {

using jix::gl::gl;

// The platform's GL library raises floating-point flags of its own while it
// draws (its lighting underflows on a model transform that holds tiny
// terms, as a rotation by 180 degrees does): they are not the program's. A
// drawing slot runs under an FpQuiet; what was pending before stays.
template <auto entry, typename... Args> void quiet(Args... args) {
  // A local object, so its scope covers the whole call of entry and ends only after the drawing
  // has returned. As entry is a template argument, each use is a plain function whose address fits
  // a slot, and Args are deduced from that slot's type.
  jix::FpQuiet quiet;
  entry(args...);
}

// Slots that are one GL call; their arguments do not matter.
void flush(JIX_DS_CONTEXT *) { gl().Flush(); }
void pop_name(JIX_DS_CONTEXT *) { gl().PopName(); }
// Works on whichever matrix stack is current, so the caller must have chosen the matrix mode; the
// error state is ignored.
void pop_matrix(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { gl().PopMatrix(); }
void push_matrix(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { gl().PushMatrix(); }

}  // namespace

extern "C" {

// Frees what hangs on the context first and the context itself last, since every step reads its
// pointers from it. A null context counts as done and gives 1. The results of the earlier frees
// are dropped: the return value is that of the last one alone.
int JIX_GLDestroyContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  if (!ctx) return 1;
  if (ctx->instance_buffer) {
    JIX_MemFreeErrstate(ctx->instance_buffer, "instance", action, errstate);
    // Cleared at once, because the context is still handed to later steps, which must not find a
    // freed pointer.
    ctx->instance_buffer = nullptr;
  }
  // The image is released through the table's slot, not by the driver's function name, so a
  // replaced DestroyImage is respected. This needs the table, and must come while the context is
  // still whole.
  if (ctx->instance_image && ctx->table) {
    ctx->table->DestroyImage(ctx, ctx->instance_image, action, errstate);
    ctx->instance_image = nullptr;
  }
  if (ctx->mm) {
    JIX_MMDestroy(ctx->mm, action, errstate);
    ctx->mm = nullptr;
  }
  // The OpenGL block and the bitmap are the driver's own records.
  JIX_WINDOW_CONTEXT *c = jix::gl::window_of(ctx);
  if (c->bitmap) {
    JIX_MemFreeErrstate(c->bitmap, "GL bitmap", action, errstate);
    // Both pointers are cleared together, so that neither is used after the bitmap is gone.
    c->bitmap = c->back_pixels = nullptr;
  }
  // The list of vertex buffers and the array of shader handles are fields of the OpenGL block, so
  // both must be released before gl_extensions is freed below; the other order would read freed
  // memory.
  jix::gl::free_vertex_buffers(ctx, action, errstate);
  jix::gl::free_shader_handles(ctx);
  if (c->backend.gl_extensions) {
    JIX_MemFreeErrstate(c->backend.gl_extensions, "GL extensions", action, errstate);
    c->backend.gl_extensions = nullptr;
  }
  return JIX_MemFreeErrstate(ctx, "device context", action, errstate);
}

}  // extern "C"

namespace jix::gl {

// Overwrites the slots named here and leaves the rest of the table as it was. A caller that still
// needs an earlier entry, such as a default CreateTexture or SetViewport, must save it before this
// call.
void set_device_slots(JIX_DS_TABLE *t) {
  t->DestroyContext = JIX_GLDestroyContext;
  t->Erase = JIX_GLErase;
  t->Flush = flush;
  t->GetDeviceInfo = JIX_GLGetDeviceInfo;
  t->BeginRender = JIX_GLBeginRender;
  t->EndRender = JIX_GLEndRender;
  t->BeginModelView = JIX_GLBeginModelView;
  t->EndModelView = JIX_GLEndModelView;
  t->BeginProjection = JIX_GLBeginProjection;
  t->EndProjection = JIX_GLEndProjection;
  t->BeginInstance = JIX_GLBeginInstance;
  t->CreateInstance = JIX_GLCreateInstance;
  t->DrawInstance = JIX_GLDrawInstance;
  t->BeginSelect = JIX_GLBeginSelect;
  t->SetPickMatrix = JIX_GLSetPickMatrix;
  t->PushName = JIX_GLPushName;
  t->PopName = pop_name;
  t->GetSelection = JIX_GLGetSelection;
  t->EndSelect = JIX_GLEndSelect;
  t->CreateAmbientLight = JIX_GLCreateAmbientLight;
  t->CreateDirectedLight = JIX_GLCreateDirectedLight;
  t->CreatePointLight = JIX_GLCreatePointLight;
  t->CreateSpotLight = JIX_GLCreateSpotLight;
  t->DestroyLight = JIX_GLDestroyLight;
  t->DrawLight = JIX_GLDrawLight;
  t->SetLighting = JIX_GLSetLighting;
  t->SetShadeRange = JIX_GLSetShadeRange;
  t->GetShadeRange = JIX_GLGetShadeRange;
  t->ResetLights = JIX_GLResetLights;
  t->SetFrustum = JIX_GLSetFrustum;
  t->SetOrtho = JIX_GLSetOrtho;
  t->SetViewport = JIX_GLSetViewport;
  t->SetScissor = JIX_GLSetScissor;
  t->SetColorMask = JIX_GLSetColorMask;
  t->SetColor = JIX_GLSetColor;
  t->SetStyle = JIX_GLSetStyle;
  // This operation turns the clip planes off and on by calling the driver's functions by name, so
  // putting others into the clip-plane slots does not change what it does.
  t->SetFillPattern = JIX_GLSetFillPattern;
  t->SetLineStyle = JIX_GLSetLineStyle;
  t->SetThick = JIX_GLSetThick;
  t->SetAntialias = JIX_GLSetAntialias;
  t->SetStencilBufferFill = JIX_GLSetStencilBufferFill;
  t->SetShading = JIX_GLSetShading;
  t->SetCulling = JIX_GLSetCulling;
  t->SetDepthCue = JIX_GLSetDepthCue;
  // The clip-plane slots share the context's clip_plane_count. Setting appends: with two planes
  // active, a third goes to GL_CLIP_PLANE0 + 2 and the call returns 2. Enabling and disabling
  // leave the count alone.
  t->SetClipPlanes = JIX_GLSetClipPlanes;
  t->EnableClipPlanes = JIX_GLEnableClipPlanes;
  t->DisableClipPlanes = JIX_GLDisableClipPlanes;
  t->GetClipPlanes = JIX_GLGetClipPlanes;
  t->RemoveClipPlanes = JIX_GLRemoveClipPlanes;
  t->MultMatrix = JIX_GLMultMatrix;
  t->PopMatrix = pop_matrix;
  t->PushMatrix = push_matrix;
  t->LoadMatrix = JIX_GLLoadMatrix;
  t->ReadDepthBuffer = JIX_GLReadDepthBuffer;
  t->WriteDepthBuffer = JIX_GLWriteDepthBuffer;
  t->SetDepthTest = JIX_GLSetDepthTest;
  t->SetDepthWrite = JIX_GLSetDepthWrite;
  t->SetDepthFunction = JIX_GLSetDepthFunction;
  t->CreateImage = JIX_GLCreateImage;
  t->DestroyImage = JIX_GLDestroyImage;
  // Wrapped, like the polyline, polygon and text drawing below, so that floating-point flags
  // raised inside the library do not reach the program.
  t->DrawImage = quiet<JIX_GLDrawImage>;
  t->ReadFilteredData = JIX_GLReadFilteredData;
  t->ReadImage = JIX_GLReadImage;
  t->SetImageData = JIX_GLSetImageData;
  t->QueryRequiredTiles = JIX_GLQueryRequiredTiles;
  t->SetTileLoaded = JIX_GLSetTileLoaded;
  t->SetTileData = JIX_GLSetTileData;
  t->TileDataLoaded = JIX_GLTileDataLoaded;
  t->DeleteTileData = JIX_GLDeleteTileData;
  t->ComputeVisibleTiles = JIX_GLComputeVisibleTiles;
  t->GetTextureTileCount = JIX_GLGetTextureTileCount;
  t->CreateTexture = JIX_GLCreateTexture;
  t->SetTexture = JIX_GLSetTexture;
  t->DestroyTexture = JIX_GLDestroyTexture;
  t->CreatePolyline = JIX_GLCreatePolyline;
  t->DestroyPolyline = JIX_GLDestroyPolyline;
  t->UpdatePolyline = JIX_GLUpdatePolyline;
  t->DrawPolyline = quiet<JIX_GLDrawPolyline>;
  t->CreatePolygon = JIX_GLCreatePolygon;
  t->DestroyPolygon = JIX_GLDestroyPolygon;
  t->DrawPolygon = quiet<JIX_GLDrawPolygon>;
  t->DrawText = quiet<JIX_GLDrawText>;
  t->CreateShader = JIX_GLCreateShader;
  t->DestroyShader = JIX_GLDestroyShader;
  t->ActivateShader = JIX_GLActivateShader;
  t->DeactivateShader = JIX_GLDeactivateShader;
  t->SetShaderUniform = JIX_GLSetShaderUniform;
  t->SetShaderTexture = JIX_GLSetShaderTexture;
}

}  // namespace jix::gl
