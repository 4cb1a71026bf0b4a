// GetDeviceInfo: the renderer's strings and limits by a numeric key,
// written into the caller's buffer.
#include <cstring>

#include "gl_image.hpp"

namespace {

using jix::gl::gl;

// Copies s with its terminator, or writes nothing and returns 0 when s is null or the buffer is
// too small; text is never cut short. A null from gl_string ends here too.
int answer_string(const char *s, void *buffer, int size) {
  if (!s) return 0;
  const size_t length = std::strlen(s);
  // The negative test must come first, because the cast would turn -1 into a huge size that
  // passes. A three-character string needs a size of at least 4.
  if (size < 0 || static_cast<size_t>(size) < length + 1) return 0;
  std::memcpy(buffer, s, length + 1);
  return 1;
}

int answer_ints(const GLint *v, int count, void *buffer, int size) {
  if (size < 4 * count) return 0;
  std::memcpy(buffer, v, sizeof(GLint) * static_cast<size_t>(count));
  return 1;
}

const char *gl_string(GLenum name) { return reinterpret_cast<const char *>(gl().GetString(name)); }

// v starts at zero, so a query that GL rejects, and therefore leaves unwritten, yields 0.
GLint gl_int(GLenum name) {
  GLint v = 0;
  gl().GetIntegerv(name, &v);
  return v;
}

}  // namespace

extern "C" {

// Returns 1 once the answer is in buffer, else 0 with buffer untouched; an unknown key and too
// small a size look the same to the caller. The limits come from the table gl() returns and the
// capability flags from ctx, so the two agree only while ctx is the current context.
int JIX_GLGetDeviceInfo(JIX_DS_CONTEXT *ctx, int key, void *buffer, int size) {
  if (!buffer) return 0;
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  const bool shading = e && e->has_shaders;
  GLint v[2] = {0, 0};
  switch (key) {
    case 0: return answer_string(gl_string(GL_RENDERER), buffer, size);
    case 1: return answer_string(gl_string(GL_VERSION), buffer, size);
    case 2: return answer_string(gl_string(GL_VENDOR), buffer, size);
    case 3:
    case 7:
      if (size < 8) return 0;
      // Textures have one limit for both sides, so it is given twice, as width and height.
      v[0] = v[1] = gl_int(GL_MAX_TEXTURE_SIZE);
      return answer_ints(v, 2, buffer, size);
    case 4:
      if (size < 8) return 0;
      gl().GetIntegerv(GL_MAX_VIEWPORT_DIMS, v);
      return answer_ints(v, 2, buffer, size);
    case 5:
      if (size < 4) return 0;
      v[0] = gl_int(GL_MAX_CLIP_PLANES);
      return answer_ints(v, 1, buffer, size);
    case 6: v[0] = e ? e->has_paletted_texture : 0; return answer_ints(v, 1, buffer, size);
    case 8:
      if (size < 4) return 0;
      v[0] = shading ? gl_int(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS) : 0;
      return answer_ints(v, 1, buffer, size);
    case 9:
      if (size < 4) return 0;
      v[0] = shading ? gl_int(GL_MAX_TEXTURE_IMAGE_UNITS) : 0;
      return answer_ints(v, 1, buffer, size);
    case 10:
      if (size < 4) return 0;
      v[0] = shading ? gl_int(GL_MAX_VERTEX_UNIFORM_COMPONENTS) : 0;
      return answer_ints(v, 1, buffer, size);
    case 11: return answer_string(shading ? gl_string(GL_SHADING_LANGUAGE_VERSION) : "", buffer, size);
    case 12:
      if (size < 4) return 0;
      if (shading) {
        const GLint attributes = gl_int(GL_MAX_VERTEX_ATTRIBS);
        // One attribute is held back from the reported count: 16 gives 15, and 1 or 0 gives 0.
        v[0] = attributes >= 2 ? attributes - 1 : 0;
      }
      return answer_ints(v, 1, buffer, size);
    case 13:
      if (size < 4) return 0;
      v[0] = shading ? gl_int(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) : 0;
      return answer_ints(v, 1, buffer, size);
    case 14: v[0] = e ? e->has_framebuffer_object : 0; return answer_ints(v, 1, buffer, size);
    case 15: v[0] = e ? e->has_swap_control : 0; return answer_ints(v, 1, buffer, size);
    default: return 0;
  }
}

}  // extern "C"
