// The dispatch table of the current rendering context, and the OpenGL
// block of a window context: version, capability flags and the entry
// points of the newer GL families.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "gl_device.hpp"
#include "wingl_binding.hpp"

namespace jix::gl {
namespace {

// The do-nothing functions of a missing entry: zero for every result.
template <typename FN> struct Nothing;
// Takes a function pointer type apart so that call has exactly the signature of the entry it
// stands in for; for a void result the body is empty.
template <typename R, typename... Args> struct Nothing<R (*)(Args...)> {
  static R call(Args...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

#define JIX_GL_NOTHING_(result, name, params, args) Nothing<decltype(JIX_GL_DISPATCH::name)>::call,
// The initialisers are matched by position, so JIX_GL_CORE_FUNCTIONS has to list the entries in
// the order of the members of JIX_GL_DISPATCH.
JIX_GL_DISPATCH g_nothing = {JIX_GL_CORE_FUNCTIONS(JIX_GL_NOTHING_)};
#undef JIX_GL_NOTHING_

// Never null: set_dispatch puts g_nothing in place of a null table, so gl() can be used before any
// table is set.
JIX_GL_DISPATCH *g_current = &g_nothing;

// The version "%d.%d" of text: 2 numbers read, or 0 and 0.
int parse_version(const char *text, int *major, int *minor) {
  int a = 0, b = 0;
  // Text after the second number is ignored: "2.1.3 build" gives 2 and 1, while "2" alone gives 0
  // and 0.
  if (!text || std::sscanf(text, "%d.%d", &a, &b) != 2) {
    *major = *minor = 0;
    return 0;
  }
  *major = a;
  *minor = b;
  return 2;
}

// major + minor / 10^d, d the decimal digits of minor.
float version_number(int major, int minor) {
  // Minor 60 goes to 6.0 and then 0.6, so 4 and 60 give 4.6. The sum stays in double until the
  // end, so that 1 and 2 narrow to the same float as the literal 1.2f the loader compares with.
  double fraction = minor;
  while (fraction >= 1.0) fraction /= 10.0;
  return static_cast<float>(major + fraction);
}

// Whether name is one of the blank-separated words of list.
bool word_listed(const char *list, const char *name) {
  // An empty name would match everywhere with n at 0, and a name with a blank could span two
  // words, so both are refused.
  if (!list || !name || !*name || std::strchr(name, ' ')) return false;
  const std::size_t n = std::strlen(name);
  // A hit inside a longer word is passed over: GL_EXT_texture in "GL_EXT_texture3D GL_EXT_texture"
  // fails on the 3 and succeeds at the second word. Skipping n characters loses nothing, since the
  // name holds no blank and so no word can start inside a hit.
  for (const char *at = std::strstr(list, name); at; at = std::strstr(at + n, name)) {
    const bool starts = at == list || at[-1] == ' ';
    const bool ends = at[n] == ' ' || at[n] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

// A field of the context's block, zero without one.
template <typename T> T block_field(JIX_DS_CONTEXT *ctx, T JIX_GL_EXTENSIONS::*field) {
  const JIX_GL_EXTENSIONS *e = extensions_of(ctx);
  return e ? e->*field : T{};
}

template <typename T> bool fetch(T *field, const char *name) {
  *field = reinterpret_cast<T>(JIX_GLGetProcAddress(name));
  return *field != nullptr;
}

}  // namespace

JIX_GL_DISPATCH &gl() { return *g_current; }

// Reports the do-nothing table as null, so the result can be handed back later to restore whatever
// was current.
JIX_GL_DISPATCH *set_dispatch(JIX_GL_DISPATCH *table) {
  JIX_GL_DISPATCH *previous = g_current == &g_nothing ? nullptr : g_current;
  g_current = table ? table : &g_nothing;
  return previous;
}

// Leaves no entry null: a name that lookup does not know gets the function from g_nothing, so
// callers of gl() need no check per entry.
void fill_dispatch(JIX_GL_DISPATCH *table, void *(*lookup)(const char *name, void *data), void *data) {
#define JIX_GL_FILL_(result, name, params, args) \
  if (void *p = lookup("gl" #name, data)) \
    table->name = reinterpret_cast<decltype(table->name)>(p); \
  else \
    table->name = g_nothing.name;
  JIX_GL_CORE_FUNCTIONS(JIX_GL_FILL_)
#undef JIX_GL_FILL_
  // Before 3.0 the blit is the extension's.
  if (table->BlitFramebuffer == g_nothing.BlitFramebuffer)
    if (void *p = lookup("glBlitFramebufferEXT", data))
      table->BlitFramebuffer = reinterpret_cast<decltype(table->BlitFramebuffer)>(p);
}

}  // namespace jix::gl

using jix::gl::gl;

extern "C" {

int JIX_GLExtensionSupported(const char *name) {
  const auto *list = reinterpret_cast<const char *>(gl().GetString(GL_EXTENSIONS));
  return jix::gl::word_listed(list, name) ? 1 : 0;
}

int JIX_GLGetVersion(int *major, int *minor) {
  return jix::gl::parse_version(reinterpret_cast<const char *>(gl().GetString(GL_VERSION)), major, minor);
}

void JIX_GLGetShadingLanguageVersion(int *major, int *minor) {
  jix::gl::parse_version(reinterpret_cast<const char *>(gl().GetString(GL_SHADING_LANGUAGE_VERSION)), major, minor);
}

void *JIX_GLGetProcAddress(const char *name) { return jix::gl::binding().proc_address(name); }

// Runs once per block, as loaded is set at the end. The version and extension strings come from
// the current dispatch table, so ctx must be current at the first call.
void JIX_GLLoadExtensions(JIX_DS_CONTEXT *ctx) {
  JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  if (!e || e->loaded) return;
  int major = 0, minor = 0;
  JIX_GLGetVersion(&major, &minor);
  e->gl_version = jix::gl::version_number(major, minor);
  e->glsl_version = 0;
  if (major >= 2) {
    int smajor = 0, sminor = 0;
    JIX_GLGetShadingLanguageVersion(&smajor, &sminor);
    e->glsl_version = jix::gl::version_number(smajor, sminor);
  }
  e->has_texture_float = JIX_GLExtensionSupported("GL_ARB_texture_float");
  e->has_gl12 = e->gl_version >= 1.2f;
  if (JIX_GLExtensionSupported("GL_EXT_paletted_texture"))
    e->has_paletted_texture = jix::gl::fetch(&e->glColorTableEXT, "glColorTableEXT");
  // Swap control is the platform's: its extension words, then the entry.
  const char *platform = jix::gl::binding().platform_extensions();
  for (const char *name : {"GLX_EXT_swap_control", "GLX_MESA_swap_control"}) {
    if (!jix::gl::word_listed(platform, name)) continue;
    const char *entry = std::strcmp(name, "GLX_EXT_swap_control") == 0 ? "glXSwapIntervalEXT"
                                                                       : "glXSwapIntervalMESA";
    if (jix::gl::fetch(&e->SwapIntervalEXT, entry)) {
      e->has_swap_control = 1;
      break;
    }
  }
  bool all = true;
// fetch stands left of && so that it runs even after an earlier miss; each pointer of the family
// is then either found or null, and one miss clears the family's flag.
#define JIX_GL_FETCH_(name) all = jix::gl::fetch(&e->name, #name) && all;
  if (JIX_GLExtensionSupported("GL_EXT_framebuffer_object")) {
    all = true;
    JIX_GL_FBO_FAMILY(JIX_GL_FETCH_)
    e->has_framebuffer_object = all;
  }
  if (e->gl_version >= 1.3f) {
    all = true;
    JIX_GL_GL13_FAMILY(JIX_GL_FETCH_)
    e->has_gl13 = all;
  }
  if (e->gl_version >= 1.5f) {
    all = true;
    JIX_GL_BUFFER_FAMILY(JIX_GL_FETCH_)
    e->has_buffer_objects = all;
  }
  if (e->gl_version >= 2.0f) {
    all = true;
    JIX_GL_SHADER_FAMILY(JIX_GL_FETCH_)
    e->has_shaders = all;
  }
#undef JIX_GL_FETCH_
  e->loaded = 1;
}

// Without a block the answer is 0, as for the capability queries below.
float JIX_GLGetVersionNumber(JIX_DS_CONTEXT *ctx) {
  return jix::gl::block_field(ctx, &JIX_GL_EXTENSIONS::gl_version);
}
int JIX_GLHasGL12(JIX_DS_CONTEXT *ctx) { return jix::gl::block_field(ctx, &JIX_GL_EXTENSIONS::has_gl12); }
int JIX_GLHasGL13(JIX_DS_CONTEXT *ctx) { return jix::gl::block_field(ctx, &JIX_GL_EXTENSIONS::has_gl13); }
int JIX_GLHasBufferObjects(JIX_DS_CONTEXT *ctx) {
  return jix::gl::block_field(ctx, &JIX_GL_EXTENSIONS::has_buffer_objects);
}
int JIX_GLHasShaders(JIX_DS_CONTEXT *ctx) { return jix::gl::block_field(ctx, &JIX_GL_EXTENSIONS::has_shaders); }

}  // extern "C"
