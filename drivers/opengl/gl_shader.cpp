// Shader programs: building a program from a vertex and a fragment text
// with its diagnostics, the table of its active uniforms and attributes,
// activation singly or as a chain, uniform values and sampler textures,
// and the per-vertex values of named vertex attributes.
#include <cstring>
#include <string>

#include "gl_polygon.hpp"

namespace {

using jix::gl::gl;

// The longest diagnostics text handed out, in characters without the terminator.
constexpr int kDiagnosticsLimit = 1948;
// A one-shot switch: the next build log is treated as if its allocation had failed, and the flag
// clears itself.
bool fail_log_allocation = false;

// Null when shaders are unavailable, so one test covers both a missing extension block and missing
// support.
JIX_GL_EXTENSIONS *programmable(JIX_DS_CONTEXT *ctx) {
  JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  return e && e->has_shaders ? e : nullptr;
}

// Frees the names, then the table. Entries without a name are skipped, and n may be the number
// filled so far in a partly built table.
void free_vars(JIX_GL_SHADER_VAR *vars, int n, const char *name_purpose, const char *table_purpose, int action,
               JIX_ERRSTATE *errstate) {
  if (!vars) return;
  for (int k = 0; k < n; ++k)
    if (vars[k].name) JIX_MemFreeErrstate(vars[k].name, name_purpose, action, errstate);
  JIX_MemFreeErrstate(vars, table_purpose, action, errstate);
}

// The zeroed program number marks the shader as unusable, and JIX_GLActivateShader tests for it.
void delete_objects(JIX_GL_EXTENSIONS *e, JIX_GL_SHADER *s) {
  e->glDeleteShader(s->vertex_shader);
  e->glDeleteShader(s->fragment_shader);
  e->glDeleteProgram(s->program);
  s->program = s->vertex_shader = s->fragment_shader = 0;
}

// The components of a uniform's type, 0 for types no value goes to.
int components(GLenum type) {
  switch (type) {
    case GL_FLOAT:
    case GL_INT:
    case GL_BOOL: return 1;
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_BOOL_VEC2: return 2;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_BOOL_VEC3: return 3;
    case GL_FLOAT_VEC4:
    case GL_INT_VEC4:
    case GL_BOOL_VEC4:
    case GL_FLOAT_MAT2: return 4;
    case GL_FLOAT_MAT3: return 9;
    case GL_FLOAT_MAT4: return 16;
    default: return 0;
  }
}

// Converts value to type and hands its elements to set when their count
// fits the entry; reports the mismatch.
template <typename SET> void set_uniform(JIX_GL_SHADER_VAR *entry, JIX_HEAPVAR *value, int type, SET set) {
  if (!entry || !value) return;
  JIX_ERRSTATE local{};
  JIX_VPTR v = JIX_VarTypeConvertErrstate(&value->var, type, MSG_RET, &local);
  if (!v) return;
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(v, &n, &data, 0);
  // The value must fill the uniform exactly: an array of 4 three-component vectors needs 12
  // elements, no more and no fewer. Types with 0 components never fit.
  const bool fits = n > 0 && n == static_cast<JIX_MEMINT>(entry->size) * components(entry->type);
  if (fits) set(data);
  // The conversion may return the variable itself, so only a temporary is released, and only after
  // set has used the data inside it.
  if (v != &value->var) JIX_Deltmp(v);
  if (n > 0 && !fits) JIX_Message(JIX_M_GR2_SHADERUNIFORMDIMS, MSG_RET, entry->name);
}

// Fills a table of the active uniforms or attributes; false after a failed
// allocation (what was made is freed).
bool reflect_table(JIX_GL_EXTENSIONS *e, GLuint program, bool uniforms, char *name, GLsizei name_size,
                   JIX_GL_SHADER_VAR **table, int32_t *count, int action, JIX_ERRSTATE *errstate) {
  const char *name_purpose = uniforms ? "Uniform Name" : "Attrib Name";
  const char *table_purpose = uniforms ? "Uniform Variables" : "Attrib Variables";
  GLint active = 0;
  e->glGetProgramiv(program, uniforms ? GL_ACTIVE_UNIFORMS : GL_ACTIVE_ATTRIBUTES, &active);
  // Reads entry k into the shared name buffer and tells whether to keep it; names starting with
  // gl_ are built in and are left out.
  auto fetch = [&](GLint k, GLint *size, GLenum *type) {
    GLsizei length = 0;
    name[0] = 0;
    if (uniforms)
      e->glGetActiveUniform(program, static_cast<GLuint>(k), name_size, &length, size, type, name);
    else
      e->glGetActiveAttrib(program, static_cast<GLuint>(k), name_size, &length, size, type, name);
    name[length < name_size ? length : name_size - 1] = 0;
    return std::strncmp(name, "gl_", 3) != 0;
  };
  int n = 0;
  for (GLint k = 0; k < active; ++k) {
    GLint size = 0;
    GLenum type = 0;
    if (fetch(k, &size, &type)) ++n;
  }
  if (n == 0) return true;
  auto *vars = static_cast<JIX_GL_SHADER_VAR *>(
      JIX_MemAllocErrstate(sizeof(JIX_GL_SHADER_VAR) * n, table_purpose, action, errstate));
  if (!vars) return false;
  // Zeroing leaves the bound pointers of attributes null until JIX_GLBindShaderAttributes sets
  // them.
  std::memset(vars, 0, sizeof(JIX_GL_SHADER_VAR) * n);
  int at = 0;
  // The bound on at keeps the second pass inside the table.
  for (GLint k = 0; k < active && at < n; ++k) {
    GLint size = 0;
    GLenum type = 0;
    if (!fetch(k, &size, &type)) continue;
    size_t length = std::strlen(name);
    if (uniforms) {
      const char *bracket = std::strrchr(name, '[');
      // GL reports arrays with their first element, so weights[0] is stored as weights and found
      // under that name. Only a final [0] is cut: lights[0].pos stays as it is.
      if (bracket && std::strcmp(bracket, "[0]") == 0) length -= 3;
    }
    auto *copy = static_cast<char *>(JIX_MemAllocErrstate(length + 1, name_purpose, action, errstate));
    if (!copy) {
      // Entry at has no name yet, so just the ones before it hold something to free.
      free_vars(vars, at, name_purpose, table_purpose, MSG_SUPPRESS, nullptr);
      return false;
    }
    std::memcpy(copy, name, length);
    copy[length] = 0;
    JIX_GL_SHADER_VAR &v = vars[at++];
    v.name = copy;
    v.type = type;
    v.size = size;
    v.location = uniforms ? e->glGetUniformLocation(program, copy) : e->glGetAttribLocation(program, copy);
  }
  *table = vars;
  *count = at;
  return true;
}

}  // namespace

namespace jix::gl {

// Null while a chain is being set up as well, because JIX_GLActivateShader clears the single
// shader then; the polyline emitters send no attributes in that case.
JIX_GL_SHADER *active_shader(JIX_DS_CONTEXT *ctx) {
  JIX_GL_EXTENSIONS *e = extensions_of(ctx);
  return e ? e->current_shader : nullptr;
}

// Frees the list of the chain, not the shaders it points to.
void free_shader_handles(JIX_DS_CONTEXT *ctx) {
  JIX_GL_EXTENSIONS *e = extensions_of(ctx);
  if (!e) return;
  if (e->shader_handles) JIX_MemFreeErrstate(e->shader_handles, "Shader handles", MSG_SUPPRESS, nullptr);
  e->shader_handles = nullptr;
  e->n_shader_handles = 0;
}

void fail_next_log_allocation() { fail_log_allocation = true; }

}  // namespace jix::gl

extern "C" {

// Null means only that the shader record could not be allocated. A program that fails to build
// still gives a record, with program 0, no variables and the text in diagnostics.
void *JIX_GLCreateShader(JIX_DS_CONTEXT *ctx, const char *vertex_text, const char *fragment_text, int output_type,
                         int filter, int processor_only, JIX_STRING *diagnostics, int action,
                         JIX_ERRSTATE *errstate) {
  // 1.
  auto *s =
      static_cast<JIX_GL_SHADER *>(JIX_MemAllocErrstate(sizeof(JIX_GL_SHADER), "shader cache", action, errstate));
  if (!s) return nullptr;
  std::memset(s, 0, sizeof *s);
  s->output_type = output_type;
  s->filter = filter;
  // 2.
  JIX_GL_EXTENSIONS *e = programmable(ctx);
  // Without shader support, or when only the processor is to be used, the record carries just the
  // output type and filter.
  if (!e || processor_only) return s;
  // 3.
  s->vertex_shader = e->glCreateShader(GL_VERTEX_SHADER);
  s->fragment_shader = e->glCreateShader(GL_FRAGMENT_SHADER);
  // GL needs valid string pointers, so a missing text becomes an empty one.
  const char *vt = vertex_text ? vertex_text : "";
  const char *ft = fragment_text ? fragment_text : "";
  e->glShaderSource(s->vertex_shader, 1, &vt, nullptr);
  e->glShaderSource(s->fragment_shader, 1, &ft, nullptr);
  e->glCompileShader(s->vertex_shader);
  e->glCompileShader(s->fragment_shader);
  s->program = e->glCreateProgram();
  e->glAttachShader(s->program, s->vertex_shader);
  e->glAttachShader(s->program, s->fragment_shader);
  e->glLinkProgram(s->program);
  // 4.
  GLint vok = 0, fok = 0, lok = 0;
  e->glGetShaderiv(s->vertex_shader, GL_COMPILE_STATUS, &vok);
  e->glGetShaderiv(s->fragment_shader, GL_COMPILE_STATUS, &fok);
  e->glGetProgramiv(s->program, GL_LINK_STATUS, &lok);
  if (!(vok && fok && lok)) {
    // 5.
    GLint lv = 0, lf = 0, lp = 0;
    e->glGetShaderiv(s->vertex_shader, GL_INFO_LOG_LENGTH, &lv);
    e->glGetShaderiv(s->fragment_shader, GL_INFO_LOG_LENGTH, &lf);
    e->glGetProgramiv(s->program, GL_INFO_LOG_LENGTH, &lp);
    // Each log length includes its terminator, hence the one less when logs are added. Vertex 101
    // and fragment 51 give 101 + 50 = 151, room for 100 + 50 characters and one terminator. The
    // link log counts only if both shaders compiled.
    JIX_LONG n = 1;
    if (!vok) n = lv;
    if (!fok) n += lf - 1;
    if (vok && fok) n += lp - 1;
    // 6.
    if (n > 1) {
      char *log = nullptr;
      if (fail_log_allocation)
        fail_log_allocation = false;
      else
        log = static_cast<char *>(JIX_MemAllocErrstate(static_cast<size_t>(n), "error log", action, errstate));
      if (log) {
        std::string text;
        auto append = [&](GLint length, bool shader, GLuint name) {
          if (length <= 0) return;
          std::string part(static_cast<size_t>(length), '\0');
          GLsizei got = 0;
          if (shader)
            e->glGetShaderInfoLog(name, length, &got, part.data());
          else
            e->glGetProgramInfoLog(name, length, &got, part.data());
          // Cut to the characters actually written, so that no terminator ends up between the two
          // logs.
          part.resize(static_cast<size_t>(got < 0 ? 0 : got));
          text += part;
        };
        if (!vok) append(lv, true, s->vertex_shader);
        if (!fok) append(lf, true, s->fragment_shader);
        if (vok && fok) append(lp, false, s->program);
        // The text must leave room for its terminator in the n bytes of log.
        if (text.size() > static_cast<size_t>(n - 1)) text.resize(static_cast<size_t>(n - 1));
        if (text.size() > static_cast<size_t>(kDiagnosticsLimit)) text.resize(kDiagnosticsLimit);
        std::memcpy(log, text.c_str(), text.size() + 1);
        if (diagnostics) {
          // The string takes over the log block, which is therefore freed here only when no string
          // was given.
          diagnostics->s = log;
          diagnostics->slen = static_cast<int32_t>(text.size());
          diagnostics->stype = 1;
        } else {
          JIX_MemFreeErrstate(log, "error log", MSG_SUPPRESS, nullptr);
        }
      } else if (diagnostics) {
        JIX_StrStoreStatic(diagnostics, 0, "Shader compiler diagnostics unavailable.", -1);
      }
    }
    // A program that did not build is never kept, log or no log.
    delete_objects(e, s);
    return s;
  }
  // 7.
  if (s->program) JIX_GLShaderReflect(s, action, ctx, errstate);
  return s;
}

// Fills both tables from a linked program. They are attached to the shader only when both have
// been read, so a failure shows as no variables rather than some. Without shader support the
// tables are empty and the call succeeds.
int JIX_GLShaderReflect(JIX_GL_SHADER *s, int action, JIX_DS_CONTEXT *ctx, JIX_ERRSTATE *errstate) {
  JIX_GL_EXTENSIONS *e = programmable(ctx);
  // 1.
  s->n_uniforms = s->n_attributes = 0;
  s->uniforms = s->attributes = nullptr;
  if (!e) return 1;
  // 2.
  GLint ul = 0, al = 0;
  e->glGetProgramiv(s->program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &ul);
  e->glGetProgramiv(s->program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &al);
  // One buffer serves both tables, so it is sized for the longer of the two maximum names, plus a
  // terminator.
  const JIX_MEMINT length = (ul > al ? ul : al) + 1;
  char stack[33];
  JIX_VPTR scratch = nullptr;
  // Names that fit use the stack array; longer ones use a temporary variable, returned in scratch
  // and released below.
  char *name = JIX_GetScratchOnThresholdErrstate(stack, sizeof stack, length, 1, &scratch, action, errstate);
  if (!name) return 0;
  JIX_GL_SHADER_VAR *uniforms = nullptr, *attributes = nullptr;
  int32_t nu = 0, na = 0;
  bool ok = reflect_table(e, s->program, true, name, static_cast<GLsizei>(length), &uniforms, &nu, action, errstate);
  if (ok)
    ok = reflect_table(e, s->program, false, name, static_cast<GLsizei>(length), &attributes, &na, action, errstate);
  if (scratch) JIX_Deltmp(scratch);
  if (!ok) {
    // A failed reflect_table frees its own work, so only a finished uniform table can remain to be
    // freed.
    free_vars(uniforms, nu, "Uniform Name", "Uniform Variables", MSG_SUPPRESS, nullptr);
    if (errstate) JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  s->uniforms = uniforms;
  s->n_uniforms = nu;
  s->attributes = attributes;
  s->n_attributes = na;
  return 1;
}

// Finds a uniform by its exact, case-sensitive name; arrays are stored without their final [0].
JIX_GL_SHADER_VAR *JIX_GLShaderFindVar(JIX_GL_SHADER *s, const char *name) {
  if (!s || !name) return nullptr;
  for (int k = 0; k < s->n_uniforms; ++k)
    if (s->uniforms[k].name && std::strcmp(s->uniforms[k].name, name) == 0) return &s->uniforms[k];
  return nullptr;
}

// A count of 0 activates a single shader; any other count puts this one at index in a chain of
// that length. The result is 1 only if its program was put into use.
int JIX_GLActivateShader(JIX_DS_CONTEXT *ctx, void *shader, JIX_HVID, int index, int count, int, JIX_ERRSTATE *) {
  auto *s = static_cast<JIX_GL_SHADER *>(shader);
  JIX_GL_EXTENSIONS *block = jix::gl::extensions_of(ctx);
  if (!block) return 0;
  int result = 0;
  // 1.
  JIX_GL_EXTENSIONS *e = programmable(ctx);
  if (e && s && s->program) {
    e->glUseProgram(s->program);
    // Must follow glUseProgram, as glUniform acts on the program in use. The image keeps texture
    // unit 0, so JIX_GLSetShaderTexture hands out units from 1 after each activation.
    if (const JIX_GL_SHADER_VAR *image = JIX_GLShaderFindVar(s, "_JIX_ImageTexture"))
      e->glUniform1i(image->location, 0);
    s->next_texture_unit = 1;
    result = 1;
  }
  if (count == 0) {
    // 2.
    block->current_shader = s;
    jix::gl::free_shader_handles(ctx);
    return result;
  }
  // 3.
  block->current_shader = nullptr;
  // A chain of the same length keeps its list, so successive calls fill one slot each; a new
  // length starts with an empty list.
  if (count != block->n_shader_handles) {
    jix::gl::free_shader_handles(ctx);
    auto *handles = static_cast<JIX_GL_SHADER **>(JIX_MemAllocErrstate(
        sizeof(JIX_GL_SHADER *) * static_cast<size_t>(count), "Shader handles", MSG_SUPPRESS, nullptr));
    if (!handles) return result;
    std::memset(handles, 0, sizeof(JIX_GL_SHADER *) * static_cast<size_t>(count));
    block->shader_handles = handles;
    block->n_shader_handles = count;
  }
  // An index outside the chain stores nothing.
  if (index >= 0 && index < count) block->shader_handles[index] = s;
  return result;
}

void JIX_GLDeactivateShader(JIX_DS_CONTEXT *ctx, void *) {
  // Program 0 returns GL to its fixed functions.
  if (JIX_GL_EXTENSIONS *e = programmable(ctx)) e->glUseProgram(0);
  jix::gl::free_shader_handles(ctx);
  if (JIX_GL_EXTENSIONS *block = jix::gl::extensions_of(ctx)) block->current_shader = nullptr;
}

// Destroying null succeeds. The program and shader numbers may be 0 after a failed build, and GL
// ignores deleting 0.
int JIX_GLDestroyShader(JIX_DS_CONTEXT *ctx, void *shader, int action, JIX_ERRSTATE *errstate) {
  auto *s = static_cast<JIX_GL_SHADER *>(shader);
  if (!s) return 1;
  if (JIX_GL_EXTENSIONS *e = programmable(ctx)) {
    e->glDeleteProgram(s->program);
    e->glDeleteShader(s->fragment_shader);
    e->glDeleteShader(s->vertex_shader);
  }
  // The context must not keep pointing to a record about to be freed.
  if (JIX_GL_EXTENSIONS *block = jix::gl::extensions_of(ctx); block && block->current_shader == s)
    block->current_shader = nullptr;
  free_vars(s->uniforms, s->n_uniforms, "Uniform Variable", "Uniform variables", action, errstate);
  free_vars(s->attributes, s->n_attributes, "Attrib Variable", "Attrib variables", action, errstate);
  return JIX_MemFreeErrstate(s, "shader cache", action, errstate);
}

// Sets a uniform by name; unknown names and invalid variables are ignored. As glUniform writes to
// the program in use, the shader has to be active when this is called.
void JIX_GLSetShaderUniform(JIX_DS_CONTEXT *ctx, void *shader, JIX_STRING *name, JIX_HVID value) {
  auto *s = static_cast<JIX_GL_SHADER *>(shader);
  if (!s || !name) return;
  // The length is taken from the string record, so the characters need not be terminated.
  const std::string text = name->slen > 0 && name->s ? std::string(name->s, static_cast<size_t>(name->slen)) : "";
  JIX_GL_SHADER_VAR *entry = JIX_GLShaderFindVar(s, text.c_str());
  if (!entry) return;
  JIX_HEAPVAR *var = JIX_ObjValidate(value, MSG_RET);
  if (!var) return;
  switch (entry->type) {
    case GL_INT:
    case GL_BOOL:
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_INT_VEC4:
    case GL_BOOL_VEC2:
    case GL_BOOL_VEC3:
    // Booleans share the integer path, since GL accepts integer values for them. Types in neither
    // group, such as samplers, are left alone; textures come through JIX_GLSetShaderTexture.
    case GL_BOOL_VEC4: JIX_GLShaderSetIntUniform(entry, ctx, var); break;
    case GL_FLOAT:
    case GL_FLOAT_VEC2:
    case GL_FLOAT_VEC3:
    case GL_FLOAT_VEC4:
    case GL_FLOAT_MAT2:
    case GL_FLOAT_MAT3:
    case GL_FLOAT_MAT4: JIX_GLShaderSetFloatUniform(entry, ctx, var); break;
    default: break;
  }
}

void JIX_GLShaderSetFloatUniform(JIX_GL_SHADER_VAR *entry, JIX_DS_CONTEXT *ctx, JIX_HEAPVAR *value) {
  JIX_GL_EXTENSIONS *e = programmable(ctx);
  if (!e) return;
  set_uniform(entry, value, JIX_TYP_FLOAT, [&](const char *data) {
    const auto *f = reinterpret_cast<const GLfloat *>(data);
    const GLint at = entry->location;
    const GLsizei n = entry->size;
    switch (entry->type) {
      case GL_FLOAT: e->glUniform1fv(at, n, f); break;
      case GL_FLOAT_VEC2: e->glUniform2fv(at, n, f); break;
      case GL_FLOAT_VEC3: e->glUniform3fv(at, n, f); break;
      case GL_FLOAT_VEC4: e->glUniform4fv(at, n, f); break;
      // GL_FALSE means no transposition: the elements are taken column by column.
      case GL_FLOAT_MAT2: e->glUniformMatrix2fv(at, n, GL_FALSE, f); break;
      case GL_FLOAT_MAT3: e->glUniformMatrix3fv(at, n, GL_FALSE, f); break;
      case GL_FLOAT_MAT4: e->glUniformMatrix4fv(at, n, GL_FALSE, f); break;
      default: break;
    }
  });
}

void JIX_GLShaderSetIntUniform(JIX_GL_SHADER_VAR *entry, JIX_DS_CONTEXT *ctx, JIX_HEAPVAR *value) {
  JIX_GL_EXTENSIONS *e = programmable(ctx);
  if (!e) return;
  set_uniform(entry, value, JIX_TYP_LONG, [&](const char *data) {
    const auto *v = reinterpret_cast<const GLint *>(data);
    const GLint at = entry->location;
    const GLsizei n = entry->size;
    // Selecting by component count lets one branch serve the integer and boolean forms of a type.
    switch (components(entry->type)) {
      case 1: e->glUniform1iv(at, n, v); break;
      case 2: e->glUniform2iv(at, n, v); break;
      case 3: e->glUniform3iv(at, n, v); break;
      default: e->glUniform4iv(at, n, v); break;
    }
  });
}

// Binds a texture to the next free unit and points the named sampler at it. Each successful call
// uses up a unit, even for the same sampler, until the next activation starts again at 1.
void JIX_GLSetShaderTexture(JIX_DS_CONTEXT *ctx, void *shader, JIX_STRING *name, void *texture, int interpolate) {
  auto *s = static_cast<JIX_GL_SHADER *>(shader);
  JIX_GL_EXTENSIONS *e = programmable(ctx);
  if (!s || !name || !e) return;
  const std::string text = name->slen > 0 && name->s ? std::string(name->s, static_cast<size_t>(name->slen)) : "";
  const JIX_GL_SHADER_VAR *entry = JIX_GLShaderFindVar(s, text.c_str());
  if (!entry) return;
  GLint units = 0;
  gl().GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
  // With 16 units, numbers 1 to 15 can be given out; further textures are ignored.
  if (s->next_texture_unit >= units) return;
  JIX_MESA_SET_TEXTURE_ARGS args{};
  args.linear = interpolate ? 1 : 0;
  args.alpha_test = 0;
  args.exact = 1;
  // SetTexture is given the GL name of the unit, while the sampler below takes its plain number.
  args.unit = static_cast<JIX_ULONG>(GL_TEXTURE0 + s->next_texture_unit);
  args.action = MSG_RET;
  JIX_ERRSTATE local{};
  ctx->table->SetTexture(ctx, texture, &args, &local);
  e->glUniform1i(entry->location, s->next_texture_unit);
  s->next_texture_unit += 1;
}

// ---- Vertex attributes -----------------------------------------------------

void JIX_GLBindShaderAttributes(JIX_DS_CONTEXT *ctx, JIX_HVID first) {
  JIX_GL_SHADER *s = jix::gl::active_shader(ctx);
  if (!s) return;
  for (int k = 0; k < s->n_attributes; ++k) {
    JIX_GL_SHADER_VAR &entry = s->attributes[k];
    // 1.
    entry.bound_data = nullptr;
    entry.bound_variable = nullptr;
    // 2.
    jix::gl::walk_named_list(first, [&](const JIX_STRING *name, JIX_HVID value_id) {
      const size_t length = name->slen > 0 && name->s ? static_cast<size_t>(name->slen) : 0;
      // Returning true goes on to the next list entry, false stops; the first entry with the name
      // decides, even if its variable no longer exists.
      if (std::strlen(entry.name) != length || std::memcmp(entry.name, name->s, length) != 0) return true;
      JIX_HEAPVAR *value = value_id ? JIX_HeapVarHashFind(value_id) : nullptr;
      if (!value) return false;
      JIX_MEMINT n = 0;
      char *data = nullptr;
      JIX_VarGetData(&value->var, &n, &data, 0);
      entry.bound_variable = &value->var;
      entry.bound_data = data;
      return false;
    });
  }
}

// Gives an attribute without usable data a fixed value: zeros, or the identity for a matrix.
void JIX_GLDefaultShaderAttribute(JIX_DS_CONTEXT *ctx, GLenum type, GLint location) {
  JIX_GL_EXTENSIONS *e = programmable(ctx);
  if (!e) return;
  const int columns = type == GL_FLOAT_MAT2 ? 2 : type == GL_FLOAT_MAT3 ? 3 : type == GL_FLOAT_MAT4 ? 4 : 0;
  if (columns == 0) {
    e->glVertexAttrib4f(static_cast<GLuint>(location), 0, 0, 0, 0);
    return;
  }
  // A matrix takes one location per column, so a 3 by 3 one at location 4 fills 6, 5 and 4.
  for (int k = columns - 1; k >= 0; --k)
    e->glVertexAttrib4f(static_cast<GLuint>(location + k), k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f,
                        k == 2 ? 1.0f : 0.0f, k == 3 ? 1.0f : 0.0f);
}

// Sends the values of one vertex for every attribute of the active shader, and must run before
// that vertex is issued. Attributes with no data or an unsuitable shape fall back to
// JIX_GLDefaultShaderAttribute.
void JIX_GLSetShaderAttributes(JIX_DS_CONTEXT *ctx, JIX_LONG vertex) {
  JIX_GL_SHADER *s = jix::gl::active_shader(ctx);
  JIX_GL_EXTENSIONS *e = programmable(ctx);
  if (!s || !e) return;
  for (int k = 0; k < s->n_attributes; ++k) {
    const JIX_GL_SHADER_VAR &entry = s->attributes[k];
    // 1.
    const JIX_VARIABLE *var = entry.bound_variable;
    if (!entry.bound_data || !var) {
      JIX_GLDefaultShaderAttribute(ctx, entry.type, entry.location);
      continue;
    }
    // 2.
    const int size = JIX_TypeSizeFunc(var->type);
    int n_dim = 1;
    JIX_MEMINT dims[3] = {1, 1, 1}, count = 1;
    if ((var->flags & JIX_VAR_ARRAY) && var->value.arr) {
      n_dim = var->value.arr->n_dim;
      for (int d = 0; d < 3; ++d) dims[d] = var->value.arr->dim[d];
      count = var->value.arr->n_elts;
    }
    JIX_MEMINT c = 1, stride = 1;
    // The last dimension counts vertices. An array of [3, 100] has c = 3 and stride 3; one of [3,
    // 3, 50] has columns of 3 and stride 9. A plain vector or scalar gives one value per vertex.
    if (n_dim == 2) {
      c = stride = dims[0];
    } else if (n_dim == 3) {
      c = dims[0];
      stride = dims[0] * dims[1];
    } else if (n_dim != 1) {
      JIX_GLDefaultShaderAttribute(ctx, entry.type, entry.location);
      continue;
    }
    // Whole vertices only: a plain vector of 300 elements gives 300, a [3, 100] array 100.
    const JIX_MEMINT total = stride > 0 ? count / stride : 0;
    if (total == 0 || size <= 0) {
      JIX_GLDefaultShaderAttribute(ctx, entry.type, entry.location);
      continue;
    }
    // 3.
    const JIX_MEMINT element = ((vertex % total) + total) % total;
    // 4.
    const int matrix = entry.type == GL_FLOAT_MAT2   ? 2
                       : entry.type == GL_FLOAT_MAT3 ? 3
                       : entry.type == GL_FLOAT_MAT4 ? 4
                                                     : 0;
    int columns = 1;
    if (matrix) {
      // A matrix attribute accepts only [m, m, n] data with m equal to its own size.
      if (n_dim != 3 || dims[0] != matrix || dims[1] != matrix) {
        JIX_GLDefaultShaderAttribute(ctx, entry.type, entry.location);
        continue;
      }
      columns = matrix;
    }
    // 5.
    const auto *base = static_cast<const UCHAR *>(entry.bound_data) + static_cast<size_t>(element * stride) * size;
    for (int col = 0; col < columns; ++col) {
      const UCHAR *src = base + static_cast<size_t>(col * c) * size;
      const GLuint at = static_cast<GLuint>(entry.location + col);
      // GL attributes hold one to four components; other widths are not sent, and the attribute
      // keeps its current value.
      if (c < 1 || c > 4) continue;
      double v[4] = {0, 0, 0, 0};
      // Stays set for doubles and integers of 32 bits or more, which a float cannot hold exactly
      // (16777217 is the first such integer); they go through the double calls.
      bool wide = true;
      for (JIX_MEMINT i = 0; i < c; ++i) {
        const UCHAR *p = src + static_cast<size_t>(i) * size;
        switch (var->type) {
          case JIX_TYP_BYTE:
            v[i] = *p;
            wide = false;
            break;
          case JIX_TYP_INT: {
            JIX_INT x;
            // Copying the bytes avoids any demand on the alignment of the source.
            std::memcpy(&x, p, sizeof x);
            v[i] = x;
            wide = false;
            break;
          }
          case JIX_TYP_UINT: {
            JIX_UINT x;
            std::memcpy(&x, p, sizeof x);
            v[i] = x;
            wide = false;
            break;
          }
          case JIX_TYP_FLOAT: {
            float x;
            std::memcpy(&x, p, sizeof x);
            v[i] = x;
            wide = false;
            break;
          }
          case JIX_TYP_LONG: {
            JIX_LONG x;
            std::memcpy(&x, p, sizeof x);
            v[i] = x;
            break;
          }
          case JIX_TYP_ULONG: {
            JIX_ULONG x;
            std::memcpy(&x, p, sizeof x);
            v[i] = x;
            break;
          }
          case JIX_TYP_DOUBLE: std::memcpy(&v[i], p, sizeof(double)); break;
          case JIX_TYP_LONG64: {
            JIX_LONG64 x;
            std::memcpy(&x, p, sizeof x);
            v[i] = static_cast<double>(x);
            break;
          }
          case JIX_TYP_ULONG64: {
            JIX_ULONG64 x;
            std::memcpy(&x, p, sizeof x);
            v[i] = static_cast<double>(x);
            break;
          }
          default: c = 0; break;  // complex, string, structure, pointer, object: nothing
        }
        // The break inside the switch leaves only the switch, so the zero count carries the
        // decision out of the component loop and then past the send.
        if (c == 0) break;
      }
      if (c == 0) break;
      if (wide) {
        switch (c) {
          // The call must match the component count, because GL fills what is missing with 0 for y
          // and z and 1 for w.
          case 1: e->glVertexAttrib1d(at, v[0]); break;
          case 2: e->glVertexAttrib2d(at, v[0], v[1]); break;
          case 3: e->glVertexAttrib3d(at, v[0], v[1], v[2]); break;
          default: e->glVertexAttrib4d(at, v[0], v[1], v[2], v[3]); break;
        }
      } else {
        const float f[4] = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                            static_cast<float>(v[3])};
        switch (c) {
          case 1: e->glVertexAttrib1f(at, f[0]); break;
          case 2: e->glVertexAttrib2f(at, f[0], f[1]); break;
          case 3: e->glVertexAttrib3f(at, f[0], f[1], f[2]); break;
          default: e->glVertexAttrib4f(at, f[0], f[1], f[2], f[3]); break;
        }
      }
    }
  }
}

}  // extern "C"
