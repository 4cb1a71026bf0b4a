// The default device context: made by CreateContext and destroyed by
// DestroyContext. A context starts zeroed with style 1 (lines), both
// resolutions 1.0 and a matrix manager of its own; the destination that
// asked for it then stores its table, colour count and owner into it.
#include <cstring>

#include "dgdevices/fonts/tt_cache.hpp"
#include "jix_export.h"
#include "ograph/dest/srcdest.hpp"

extern "C" {

JIX_DS_CONTEXT *JIX_DSCreateContext(int, int action, JIX_ERRSTATE *errstate) {
  auto *ctx = static_cast<JIX_DS_CONTEXT *>(
      JIX_MemAllocErrstate(sizeof(JIX_DS_CONTEXT), "device context", action, errstate));
  if (!ctx) return nullptr;
  std::memset(ctx, 0, sizeof *ctx);
  ctx->style = 1;
  ctx->x_resolution = 1.0;
  ctx->y_resolution = 1.0;
  JIX_ERRSTATE local;
  std::memset(&local, 0, sizeof local);
  ctx->mm = JIX_MMCreate(MSG_SUPPRESS, &local);
  if (!ctx->mm) {
    JIX_MemFreeErrstate(ctx, "device context", MSG_SUPPRESS, nullptr);
    if (errstate) *errstate = local;
    JIX_MessageThrowErrstate(action, &local);
    return nullptr;
  }
  return ctx;
}

int JIX_DSDestroyContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  if (!ctx) return 1;
  // The stack of aliases being drawn goes with its context.
  JIX_igDrawAliasState(ctx, 0, 1, action, errstate);
  // Its TrueType font context is keyed by its address: a context made later
  // at the same address must not find this one's.
  if (ctx->tt_context) JIX_ttFontContextFree(static_cast<JIX_TT_FONT_CONTEXT *>(ctx->tt_context));
  ctx->tt_context = nullptr;
  if (ctx->mm) JIX_MMDestroy(ctx->mm, action, errstate);
  ctx->mm = nullptr;
  return JIX_MemFreeErrstate(ctx, "device context", action, errstate);
}

}  // extern "C"
