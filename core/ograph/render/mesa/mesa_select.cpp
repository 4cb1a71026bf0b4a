// Selection passes of the software renderer: the library's selection mode
// fills a buffer of hit records {name count, min depth, max depth, names},
// and the hits are handed back as distinct first names, nearest first.
#include "ograph/render/mesa/mesa_select.hpp"

#include <GL/gl.h>

#include <cstdint>

#include "ograph/render/select_hits.hpp"

namespace {

constexpr const char *kSelectBuffer = "GL Selection Buffer";
constexpr const char *kNames = "GL Select Buffer return";
constexpr const char *kDepths = "GL Select Buffer Z";
constexpr const char *kSub = "GL SubSelection buffer";

// Hands a collected error to the caller: into its record, then performed
// with its action.
void raise(int action, JIX_ERRSTATE *errstate, JIX_ERRSTATE &local) {
  if (errstate) *errstate = local;
  JIX_MessageThrowErrstate(action, &local);
}

}  // namespace

extern "C" {

int JIX_MesaBeginSelect(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  auto *buf = static_cast<JIX_ULONG *>(
      JIX_MemAllocErrstate(JIX_MESA_SELECT_WORDS * sizeof(JIX_ULONG), kSelectBuffer, action, errstate));
  if (!buf) return 0;
  if (ctx->selection_buffer) {
    // A pass that was never ended: the library lets go of the old buffer
    // only outside selection mode.
    glRenderMode(GL_RENDER);
    JIX_MemFree(ctx->selection_buffer, kSelectBuffer, MSG_RET);
  }
  ctx->selection_buffer = buf;
  glSelectBuffer(JIX_MESA_SELECT_WORDS, buf);
  glRenderMode(GL_SELECT);
  glInitNames();
  return 1;
}

void JIX_MesaPushName(JIX_DS_CONTEXT *, JIX_LONG name) { glPushName(static_cast<GLuint>(name)); }

void JIX_MesaPopName(JIX_DS_CONTEXT *) { glPopName(); }

void *JIX_MesaGetSelection(JIX_DS_CONTEXT *ctx, JIX_LONG *count, void **sub, JIX_LONG *sub_count, int later_wins,
                           int action, JIX_ERRSTATE *errstate) {
  *count = 0;
  if (sub) {
    *sub = nullptr;
    *sub_count = 0;
  }
  const auto *buf = static_cast<const JIX_ULONG *>(ctx->selection_buffer);
  const JIX_LONG hits = glRenderMode(GL_RENDER);
  if (hits == 0 || !buf) return nullptr;
  const size_t n_records = jix::select_hit_count(buf, JIX_MESA_SELECT_WORDS, hits);
  const size_t room = n_records > 0 ? n_records : 1;

  auto *names = static_cast<JIX_ULONG *>(JIX_MemAllocErrstate(room * sizeof(JIX_ULONG), kNames, action, errstate));
  if (!names) return nullptr;
  JIX_ERRSTATE local;
  local.global_code = 0;
  auto *depths =
      static_cast<JIX_ULONG *>(JIX_MemAllocErrstate(room * sizeof(JIX_ULONG), kDepths, MSG_SUPPRESS, &local));
  if (!depths) {
    JIX_MemFree(names, kNames, MSG_RET);
    raise(action, errstate, local);
    return nullptr;
  }

  const jix::SelectHits hit = jix::select_hits_read(buf, n_records, later_wins != 0, names, depths);
  const JIX_LONG n = static_cast<JIX_LONG>(hit.found);
  if (sub && n > 0) {
    const auto [below, extra] = jix::select_hit_path(buf, hit.nearest_at);
    if (extra > 0) {
      auto *list =
          static_cast<JIX_LONG *>(JIX_MemAllocErrstate(extra * sizeof(JIX_LONG), kSub, MSG_SUPPRESS, &local));
      if (!list) {
        JIX_MemFree(depths, kDepths, MSG_RET);
        JIX_MemFree(names, kNames, MSG_RET);
        raise(action, errstate, local);
        return nullptr;
      }
      for (size_t j = 0; j < extra; ++j) list[j] = static_cast<JIX_LONG>(below[j]);
      *sub = list;
      *sub_count = static_cast<JIX_LONG>(extra);
    }
  }

  JIX_MemFree(depths, kDepths, MSG_RET);
  glRenderMode(GL_SELECT);
  if (n == 0) {
    // Every record came without names: nothing to hand back.
    JIX_MemFree(names, kNames, MSG_RET);
    return nullptr;
  }
  *count = n;
  return names;
}

int JIX_MesaEndSelect(JIX_DS_CONTEXT *ctx, int, JIX_ERRSTATE *) {
  glRenderMode(GL_RENDER);
  if (ctx->selection_buffer) JIX_MemFree(ctx->selection_buffer, kSelectBuffer, MSG_RET);
  ctx->selection_buffer = nullptr;
  glLoadIdentity();
  return 1;
}

}  // extern "C"
