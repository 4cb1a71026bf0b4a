// Picking through the library's selection mode: a pass collects hit records
// in the context's selection buffer; GetSelection turns them into one name
// per distinct first name, nearest first, and the name path of the nearest.
#include <cstring>

#include "gl_device.hpp"
#include "ograph/render/select_hits.hpp"

namespace {

using jix::gl::gl;

constexpr char kSelectBuffer[] = "GL Select Buffer";

// Frees the partial results and raises the error of errstate.
void *give_up(void *names, void *depths, int action, JIX_ERRSTATE *errstate) {
  if (depths) JIX_MemFreeErrstate(depths, "GL Select Buffer Z", MSG_INFO, nullptr);
  if (names) JIX_MemFreeErrstate(names, "GL Select Buffer return", MSG_INFO, nullptr);
  JIX_MessageThrowErrstate(action, errstate);
  return nullptr;
}

}  // namespace

extern "C" {

// Starts a picking pass. The new buffer is obtained before the old one is released, so a failed
// allocation leaves the context as it was.
int JIX_GLBeginSelect(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  auto *buf = static_cast<GLuint *>(
      JIX_MemAllocErrstate(JIX_GL_SELECT_WORDS * sizeof(GLuint), "GL Selection Buffer", action, errstate));
  if (!buf) return 0;
  // A pass begun again without its end keeps no second buffer.
  if (ctx->selection_buffer) JIX_MemFreeErrstate(ctx->selection_buffer, kSelectBuffer, MSG_INFO, nullptr);
  ctx->selection_buffer = buf;
  // GL demands the buffer before selection mode is entered, and ignores InitNames outside that
  // mode; the three calls must keep this order.
  gl().SelectBuffer(JIX_GL_SELECT_WORDS, buf);
  gl().RenderMode(GL_SELECT);
  gl().InitNames();
  return 1;
}

void JIX_GLPushName(JIX_DS_CONTEXT *, JIX_LONG name) { gl().PushName(static_cast<GLuint>(name)); }

// Returns a new array of names for the caller to free, with its length in count, or null with a
// count of 0 for no hits or failure. The path, if asked for, is a second block owned by the
// caller.
void *JIX_GLGetSelection(JIX_DS_CONTEXT *ctx, JIX_LONG *count, void **path, JIX_LONG *path_count, int prefer_later,
                         int action, JIX_ERRSTATE *errstate) {
  *count = 0;
  if (path) {
    *path = nullptr;
    if (path_count) *path_count = 0;
  }
  // Leaving selection mode is what yields the number of hits; GL returns a negative number when
  // the buffer overflowed, which is passed on to select_hit_count.
  const GLint hits = gl().RenderMode(GL_RENDER);
  const auto *buf = static_cast<const GLuint *>(ctx->selection_buffer);
  if (hits == 0 || !buf) return nullptr;
  const std::size_t n = jix::select_hit_count(buf, JIX_GL_SELECT_WORDS, hits);
  if (n == 0) return nullptr;

  auto *names =
      static_cast<GLuint *>(JIX_MemAllocErrstate(n * sizeof(GLuint), "GL Select Buffer return", action, errstate));
  if (!names) return nullptr;
  // The message is suppressed here because give_up raises it once names has been freed.
  auto *depths =
      static_cast<GLuint *>(JIX_MemAllocErrstate(n * sizeof(GLuint), "GL Select Buffer Z", MSG_SUPPRESS, errstate));
  if (!depths) return give_up(names, nullptr, action, errstate);

  const jix::SelectHits hit = jix::select_hits_read(buf, n, prefer_later != 0, names, depths);
  if (hit.found == 0) {
    JIX_MemFreeErrstate(depths, "GL Select Buffer Z", MSG_INFO, nullptr);
    JIX_MemFreeErrstate(names, "GL Select Buffer return", MSG_INFO, nullptr);
    gl().RenderMode(GL_SELECT);
    return nullptr;
  }

  if (path) {
    const auto [below, c] = jix::select_hit_path(buf, hit.nearest_at);
    if (c > 0) {
      auto *sub = static_cast<GLuint *>(
          JIX_MemAllocErrstate(c * sizeof(GLuint), "GL SubSelection buffer", action, errstate));
      if (!sub) return give_up(names, depths, action, errstate);
      // The path is copied out because JIX_GLEndSelect frees the selection buffer.
      std::memcpy(sub, below, c * sizeof(GLuint));
      *path = sub;
      if (path_count) *path_count = static_cast<JIX_LONG>(c);
    }
  }
  JIX_MemFreeErrstate(depths, "GL Select Buffer Z", action, errstate);
  // Selection mode is entered again, as the pass lasts until JIX_GLEndSelect.
  gl().RenderMode(GL_SELECT);
  *count = static_cast<JIX_LONG>(hit.found);
  return names;
}

int JIX_GLEndSelect(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  // GL must stop using the buffer before it is freed.
  gl().RenderMode(GL_RENDER);
  if (ctx->selection_buffer) {
    JIX_MemFreeErrstate(ctx->selection_buffer, kSelectBuffer, action, errstate);
    ctx->selection_buffer = nullptr;
  }
  gl().LoadIdentity();
  return 1;
}

}  // extern "C"
