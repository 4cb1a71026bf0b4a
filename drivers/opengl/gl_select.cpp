// Picking through the library's selection mode: a pass collects hit records
// in the context's selection buffer; GetSelection turns them into one name
// per distinct first name, nearest first, and the name path of the nearest.
#include <cstring>
#include <utility>

#include "gl_device.hpp"

namespace {

using jix::gl::gl;

constexpr char kSelectBuffer[] = "GL Select Buffer";

// The number of hit records that lie wholly in the buffer of an overflowed
// pass.
GLint complete_records(const GLuint *buf) {
  GLint count = 0;
  std::size_t at = 0;
  while (at + 3 <= JIX_GL_SELECT_WORDS) {
    const std::size_t end = at + 3 + static_cast<std::size_t>(buf[at]);
    if (end > JIX_GL_SELECT_WORDS) break;
    ++count;
    at = end;
  }
  return count;
}

// Frees the partial results and raises the error of errstate.
void *give_up(void *names, void *depths, int action, JIX_ERRSTATE *errstate) {
  if (depths) JIX_MemFreeErrstate(depths, "GL Select Buffer Z", MSG_INFO, nullptr);
  if (names) JIX_MemFreeErrstate(names, "GL Select Buffer return", MSG_INFO, nullptr);
  JIX_MessageThrowErrstate(action, errstate);
  return nullptr;
}

}  // namespace

extern "C" {

int JIX_GLBeginSelect(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  auto *buf = static_cast<GLuint *>(
      JIX_MemAllocErrstate(JIX_GL_SELECT_WORDS * sizeof(GLuint), "GL Selection Buffer", action, errstate));
  if (!buf) return 0;
  // A pass begun again without its end keeps no second buffer.
  if (ctx->selection_buffer) JIX_MemFreeErrstate(ctx->selection_buffer, kSelectBuffer, MSG_INFO, nullptr);
  ctx->selection_buffer = buf;
  gl().SelectBuffer(JIX_GL_SELECT_WORDS, buf);
  gl().RenderMode(GL_SELECT);
  gl().InitNames();
  return 1;
}

void JIX_GLPushName(JIX_DS_CONTEXT *, JIX_LONG name) { gl().PushName(static_cast<GLuint>(name)); }

void *JIX_GLGetSelection(JIX_DS_CONTEXT *ctx, JIX_LONG *count, void **path, JIX_LONG *path_count, int prefer_later,
                         int action, JIX_ERRSTATE *errstate) {
  *count = 0;
  if (path) {
    *path = nullptr;
    if (path_count) *path_count = 0;
  }
  GLint hits = gl().RenderMode(GL_RENDER);
  const auto *buf = static_cast<const GLuint *>(ctx->selection_buffer);
  if (hits == 0 || !buf) return nullptr;
  if (hits < 0) hits = complete_records(buf);
  if (hits == 0) return nullptr;

  const std::size_t n = static_cast<std::size_t>(hits);
  auto *names = static_cast<GLuint *>(
      JIX_MemAllocErrstate(n * sizeof(GLuint), "GL Select Buffer return", action, errstate));
  if (!names) return nullptr;
  auto *depths =
      static_cast<GLuint *>(JIX_MemAllocErrstate(n * sizeof(GLuint), "GL Select Buffer Z", MSG_SUPPRESS, errstate));
  if (!depths) return give_up(names, nullptr, action, errstate);

  // Depths compare as unsigned words; prefer_later lets a tie go to the
  // later record.
  auto nearer = [prefer_later](GLuint z, GLuint than) { return prefer_later ? z <= than : z < than; };
  std::size_t found = 0;
  std::size_t nearest_at = 0;
  GLuint nearest_z = 0;
  bool have_nearest = false;
  std::size_t at = 0;
  for (std::size_t r = 0; r < n; ++r) {
    const GLuint name_count = buf[at];
    const GLuint z = buf[at + 1];
    // A hit drawn while the name stack was empty names nothing.
    if (name_count > 0) {
      const GLuint id = buf[at + 3];
      std::size_t j = 0;
      while (j < found && names[j] != id) ++j;
      if (j < found) {
        if (nearer(z, depths[j])) depths[j] = z;
      } else {
        names[found] = id;
        depths[found] = z;
        ++found;
      }
      if (!have_nearest || nearer(z, nearest_z)) {
        nearest_z = z;
        nearest_at = at;
        have_nearest = true;
      }
    }
    at += 3 + name_count;
  }
  if (found == 0) {
    JIX_MemFreeErrstate(depths, "GL Select Buffer Z", MSG_INFO, nullptr);
    JIX_MemFreeErrstate(names, "GL Select Buffer return", MSG_INFO, nullptr);
    gl().RenderMode(GL_SELECT);
    return nullptr;
  }

  // Nearest first: each position against every later one.
  for (std::size_t i = 0; i < found; ++i)
    for (std::size_t k = i + 1; k < found; ++k)
      if (depths[k] < depths[i] || (prefer_later && depths[k] == depths[i])) {
        std::swap(depths[i], depths[k]);
        std::swap(names[i], names[k]);
      }

  if (path) {
    const GLuint c = buf[nearest_at];
    if (c > 1) {
      auto *sub = static_cast<GLuint *>(
          JIX_MemAllocErrstate((c - 1) * sizeof(GLuint), "GL SubSelection buffer", action, errstate));
      if (!sub) return give_up(names, depths, action, errstate);
      std::memcpy(sub, buf + nearest_at + 4, (c - 1) * sizeof(GLuint));
      *path = sub;
      if (path_count) *path_count = static_cast<JIX_LONG>(c - 1);
    }
  }
  JIX_MemFreeErrstate(depths, "GL Select Buffer Z", action, errstate);
  gl().RenderMode(GL_SELECT);
  *count = static_cast<JIX_LONG>(found);
  return names;
}

int JIX_GLEndSelect(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  gl().RenderMode(GL_RENDER);
  if (ctx->selection_buffer) {
    JIX_MemFreeErrstate(ctx->selection_buffer, kSelectBuffer, action, errstate);
    ctx->selection_buffer = nullptr;
  }
  gl().LoadIdentity();
  return 1;
}

}  // extern "C"
