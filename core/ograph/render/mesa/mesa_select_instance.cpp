// Instances of the software renderer: the rendered colours and depths of a
// scene kept in the context (the instance buffer and the instance image) and
// put back before the changing graphics are drawn on top.
#include <GL/gl.h>

#include <cstring>

#include "ograph/render/mesa/mesa_select.hpp"

namespace {

// Captures the drawn colours and depths of a context and repaints them later.
// JIX_MesaCreateInstance reads both through the context's slot table, keeping the depths in the
// instance buffer and turning the colours into the instance image. JIX_MesaDrawInstance needs both
// to be present. When a capture step fails, both context fields are left null, so a following draw
// returns 0 instead of showing a half-made instance.
constexpr const char *kInstance = "instance buffer";

void raise(int action, JIX_ERRSTATE *errstate, JIX_ERRSTATE &local) {
  if (errstate) *errstate = local;
  JIX_MessageThrowErrstate(action, &local);
}

void free_instance(JIX_DS_CONTEXT *ctx) {
  if (ctx->instance_buffer) JIX_MemFree(ctx->instance_buffer, kInstance, MSG_RET);
  ctx->instance_buffer = nullptr;
}

void destroy_image(JIX_DS_CONTEXT *ctx) {
  if (ctx->instance_image) ctx->table->DestroyImage(ctx, ctx->instance_image, MSG_RET, nullptr);
  ctx->instance_image = nullptr;
}

}  // namespace

extern "C" {

int JIX_MesaBeginInstance(JIX_DS_CONTEXT *) { return 1; }

int JIX_MesaCreateInstance(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  JIX_DS_TABLE *t = ctx->table;
  JIX_LONG rect[4] = {0, 0, 0, 0};
  t->GetDimensions(ctx, rect);
  const JIX_LONG width = rect[2] > 0 ? rect[2] : 0, height = rect[3] > 0 ? rect[3] : 0;
  const size_t n_depth = static_cast<size_t>(width) * static_cast<size_t>(height);

  auto *inst = static_cast<JIX_MESA_INSTANCE *>(ctx->instance_buffer);
  // The block was sized for width x height depth values, so it is reused only when both dimensions
  // match.
  if (inst && (inst->image.width != width || inst->image.height != height)) {
    free_instance(ctx);
    inst = nullptr;
  }
  destroy_image(ctx);
  if (!inst) {
    inst = static_cast<JIX_MESA_INSTANCE *>(
        JIX_MemAllocErrstate(sizeof(JIX_MESA_INSTANCE) + n_depth * sizeof(JIX_ULONG), kInstance, action, errstate));
    if (!inst) return 0;
    ctx->instance_buffer = inst;
  }
  inst->depth = reinterpret_cast<JIX_ULONG *>(inst + 1);

  JIX_MESA_IMAGE_DESC &d = inst->image;
  // Clearing also resets data, so the test after ReadImage sees only what that call stored. It
  // must follow the size comparison above, which reads the old width and height.
  std::memset(&d, 0, sizeof d);
  const float viewport[4] = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
  t->SetViewport(ctx, viewport);
  const bool indexed = ctx->color_model == 1;
  d.width = width;
  d.height = height;
  d.channels = indexed ? 1 : 3;
  // At 640 pixels a row is 1920 bytes for three channels and 640 for one.
  d.row_length = d.channels * width;
  d.format = indexed ? 1 : 4;

  JIX_ERRSTATE local;
  local.global_code = 0;
  int status = 0;
  // Errors are collected in local with MSG_SUPPRESS, so that the buffer is released before raise
  // performs the caller's action.
  void *pixels = t->ReadImage(ctx, &d, &status, MSG_SUPPRESS, &local);
  if (!pixels) {
    free_instance(ctx);
    raise(action, errstate, local);
    return 0;
  }
  if (!d.data) d.data = static_cast<UCHAR *>(pixels);

  static const JIX_LONG kNoOptions[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  ctx->instance_image = t->CreateImage(ctx, &d, nullptr, kNoOptions, MSG_SUPPRESS, &local);
  if (!ctx->instance_image) {
    // d lies inside the instance block, so the pixels are freed first, while d.data can still be
    // read.
    JIX_MemFree(d.data, "instance color buffer", MSG_RET);
    free_instance(ctx);
    raise(action, errstate, local);
    return 0;
  }

  int allocated = 0;
  auto *z = static_cast<const JIX_ULONG *>(t->ReadDepthBuffer(ctx, viewport, &allocated, MSG_SUPPRESS, &local));
  if (!z) {
    free_instance(ctx);
    destroy_image(ctx);
    raise(action, errstate, local);
    return 0;
  }
  if (n_depth) std::memcpy(inst->depth, z, n_depth * sizeof(JIX_ULONG));
  if (allocated) JIX_MemFree(const_cast<JIX_ULONG *>(z), "tmp z buffer", MSG_RET);
  return 1;
}

int JIX_MesaDrawInstance(JIX_DS_CONTEXT *ctx, int restore_depth, int, JIX_ERRSTATE *errstate) {
  auto *inst = static_cast<JIX_MESA_INSTANCE *>(ctx->instance_buffer);
  if (!inst || !ctx->instance_image) return 0;
  JIX_DS_TABLE *t = ctx->table;
  JIX_LONG rect[4] = {0, 0, 0, 0};
  t->GetDimensions(ctx, rect);
  const float viewport[4] = {0.0f, 0.0f, static_cast<float>(rect[2]), static_cast<float>(rect[3])};
  t->SetViewport(ctx, viewport);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit is one pixel, with the origin at the lower left.
  glOrtho(0.0, static_cast<double>(rect[2]), 0.0, static_cast<double>(rect[3]), 0.0, 1.0);

  t->SetLighting(ctx, 0, 0);
  glDisable(GL_ALPHA_TEST);
  // With the depth test off OpenGL neither rejects pixels by depth nor writes depth values.
  glDisable(GL_DEPTH_TEST);

  const float w = static_cast<float>(inst->image.width), h = static_cast<float>(inst->image.height);
  // The size is that of the saved image, not the current dimensions.
  const float placement[8] = {0.0f, 0.0f, 0.0f, w, h, 0.0f, 0.0f, 0.0f};
  t->DrawImage(ctx, ctx->instance_image, placement, nullptr, errstate);
  if (restore_depth) {
    const float area[4] = {0.0f, 0.0f, w, h};
    int status = 0;
    t->WriteDepthBuffer(ctx, inst->depth, area, &status);
  }
  return 1;
}

}  // extern "C"
