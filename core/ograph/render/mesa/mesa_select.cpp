// Selection passes of the software renderer: the library's selection mode
// fills a buffer of hit records {name count, min depth, max depth, names},
// and the hits are handed back as distinct first names, nearest first.
#include "ograph/render/mesa/mesa_select.hpp"

#include <GL/gl.h>

#include <cstdint>
#include <utility>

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

// z nearer than ref: strictly, or with later_wins also when equal.
bool nearer(JIX_ULONG z, JIX_ULONG ref, int later_wins) { return later_wins ? z <= ref : z < ref; }

// The number of hit records lying wholly inside the buffer after it
// overflowed.
JIX_LONG complete_records(const JIX_ULONG *buf) {
  JIX_LONG count = 0;
  int64_t pos = 0;
  while (pos + 2 < JIX_MESA_SELECT_WORDS) {
    const int64_t last = pos + 2 + static_cast<int64_t>(buf[pos]);
    if (last >= JIX_MESA_SELECT_WORDS) break;
    ++count;
    pos = last + 1;
  }
  return count;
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
  JIX_LONG hits = glRenderMode(GL_RENDER);
  if (hits == 0 || !buf) return nullptr;
  if (hits < 0) hits = complete_records(buf);

  auto *names = static_cast<JIX_ULONG *>(
      JIX_MemAllocErrstate(static_cast<size_t>(hits > 0 ? hits : 1) * sizeof(JIX_ULONG), kNames, action, errstate));
  if (!names) return nullptr;
  JIX_ERRSTATE local;
  local.global_code = 0;
  auto *depths = static_cast<JIX_ULONG *>(JIX_MemAllocErrstate(
      static_cast<size_t>(hits > 0 ? hits : 1) * sizeof(JIX_ULONG), kDepths, MSG_SUPPRESS, &local));
  if (!depths) {
    JIX_MemFree(names, kNames, MSG_RET);
    raise(action, errstate, local);
    return nullptr;
  }

  JIX_LONG n = 0;
  int64_t nearest_pos = -1;
  JIX_ULONG nearest_z = 0;
  int64_t pos = 0;
  for (JIX_LONG r = 0; r < hits; ++r) {
    if (pos + 2 >= JIX_MESA_SELECT_WORDS) break;
    const int64_t n_names = buf[pos];
    if (pos + 2 + n_names >= JIX_MESA_SELECT_WORDS) break;
    const int64_t here = pos;
    pos += 3 + n_names;
    // A record without names has no first name to file it under.
    if (n_names == 0) continue;
    const JIX_ULONG z = buf[here + 1], first = buf[here + 3];
    JIX_LONG at = -1;
    for (JIX_LONG i = 0; i < n && at < 0; ++i)
      if (names[i] == first) at = i;
    if (at >= 0) {
      if (nearer(z, depths[at], later_wins)) depths[at] = z;
    } else {
      names[n] = first;
      depths[n] = z;
      ++n;
    }
    if (nearest_pos < 0 || nearer(z, nearest_z, later_wins)) {
      nearest_pos = here;
      nearest_z = z;
    }
  }

  for (JIX_LONG i = 0; i + 1 < n; ++i)
    for (JIX_LONG k = i + 1; k < n; ++k)
      if (nearer(depths[k], depths[i], later_wins)) {
        std::swap(depths[i], depths[k]);
        std::swap(names[i], names[k]);
      }

  if (sub && nearest_pos >= 0 && buf[nearest_pos] > 1) {
    const JIX_ULONG extra = buf[nearest_pos] - 1;
    auto *list = static_cast<JIX_LONG *>(JIX_MemAllocErrstate(extra * sizeof(JIX_LONG), kSub, MSG_SUPPRESS, &local));
    if (!list) {
      JIX_MemFree(depths, kDepths, MSG_RET);
      JIX_MemFree(names, kNames, MSG_RET);
      raise(action, errstate, local);
      return nullptr;
    }
    for (JIX_ULONG j = 0; j < extra; ++j) list[j] = static_cast<JIX_LONG>(buf[nearest_pos + 4 + j]);
    *sub = list;
    *sub_count = static_cast<JIX_LONG>(extra);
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
