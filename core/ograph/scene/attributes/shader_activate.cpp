// ACTIVATE and DEACTIVATE of JIXgrShader: the program pair is compiled and
// linked once per destination through its Device Services table, kept in
// the destination's graphics cache under the shader's identifier, made
// current, and handed the uniform variables.
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/streams/sfile.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/attributes/shader.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// A destination and the device it draws with.
struct Device {
  JIX_HEAPVAR *dest = nullptr;
  JIX_GR_SRCDEST_DATA *data = nullptr;
  JIX_DS_CONTEXT *ctx = nullptr;
  JIX_DS_TABLE *table = nullptr;
};

Device device_of(JIX_VPTR destination) {
  Device d;
  d.dest = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, destination), MSG_LONGJMP);
  if (!gr_has_class(d.dest, kPredef_JIXGRSRCDEST))
    JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "DESTINATION", "JIXgrSrcDest");
  d.data = gr_srcdest_data(d.dest);
  d.ctx = srcdest_context(d.dest, d.data);
  d.table = d.ctx ? d.ctx->table : nullptr;
  return d;
}

// A window's rendering context made current for the device's program calls
// when no draw holds it (a program's own ACTIVATE or DEACTIVATE): the
// programs belong to the context they are made in, and made in none they
// are none.
class CurrentContext {
 public:
  explicit CurrentContext(const Device &d) : d_(d) {
    if (!(d.table->flags & JIX_DS_TABLE_F_WIN) || d.ctx->acquire_count > 0) return;
    JIX_ERRSTATE es{};
    acquired_ = d.table->AcquireContext(d.ctx, MSG_SUPPRESS, &es) == 1;
  }
  ~CurrentContext() {
    if (!acquired_) return;
    JIX_ERRSTATE es{};
    d_.table->ReleaseContext(d_.ctx, MSG_SUPPRESS, &es);
  }
  CurrentContext(const CurrentContext &) = delete;
  CurrentContext &operator=(const CurrentContext &) = delete;

 private:
  const Device &d_;
  bool acquired_ = false;
};

// ---- The graphics cache -------------------------------------------------------

// The shader's compiled program in the destination's cache, or null.
void *cached_program(const Device &d, JIX_HVID shader) {
  JIX_GR_CACHE_ENTRY *e = JIX_igSrcDestCacheSeek(d.dest, static_cast<JIX_ULONG>(shader), d.data, nullptr);
  return e ? e->object : nullptr;
}

// Keeps record as the shader's entry of the destination: true, or false
// after recording the error in es.
bool cache_program(const Device &d, JIX_HVID shader, void *record, JIX_ERRSTATE *es) {
  return JIX_igSrcDestCacheInsert(d.dest, static_cast<JIX_ULONG>(shader), record, d.table->DestroyShader, nullptr,
                                  MSG_SUPPRESS, es) != nullptr;
}

// ---- Program sources ----------------------------------------------------------

// The whole file as text; false when it cannot be opened, sized, allocated
// or read.
bool read_program_file(const char *path, std::string &out) {
  JIX_ERRSTATE es{};
  JIX_SFILE *s = JIX_SFileOpen(JIX_FILE_UNIT_NONE, path, JIX_FILE_ACCESS_R, 0, 0, 0, nullptr, MSG_SUPPRESS, &es);
  if (!s) return false;
  struct Close {
    JIX_SFILE *s;
    ~Close() {
      JIX_ERRSTATE quiet{};
      JIX_SFileClose(s, 1, nullptr, MSG_SUPPRESS, &quiet);
    }
  } close{s};
  JIX_SFILE_STAT st{};
  if (!JIX_SFileStat(s, &st, MSG_SUPPRESS, &es) || st.size < 0) return false;
  std::vector<char> buffer;
  try {
    buffer.resize(static_cast<size_t>(st.size) + 1);
  } catch (const std::bad_alloc &) {
    return false;
  } catch (const std::length_error &) {
    return false;
  }
  es.global_code = 0;
  const JIX_MEMINT got = JIX_SFileRead(buffer.data(), 1, static_cast<JIX_MEMINT>(st.size), s, MSG_SUPPRESS, &es);
  if (got < static_cast<JIX_MEMINT>(st.size) && es.global_code != 0 && es.global_code != JIX_M_FILE_EOF)
    return false;
  buffer[static_cast<size_t>(got)] = '\0';
  out.assign(buffer.data());
  return true;
}

// The source of one program: the file when a file name is set, else the
// string; false when there is none (a file that cannot be read, or empty).
bool program_source(const JIX_STRING &text, const JIX_STRING &filename, std::string &out) {
  if (filename.slen > 0) {
    if (!read_program_file(it_text(filename), out)) return false;
  } else {
    out = it_text(text);
  }
  return !out.empty();
}

// ---- Uniforms -----------------------------------------------------------------

struct Node {
  JIX_HVID next = 0;
  const JIX_STRING *name = nullptr;
  JIX_HVID value = 0;
};

bool node_at(JIX_HVID id, Node &out) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!hv || hv->var.type != JIX_TYP_STRUCT) return false;
  JIX_STRUCT_DEF *sdef = hv->var.value.s.sdef;
  UCHAR *data = hv->var.value.s.arr->data;
  out.next = *reinterpret_cast<JIX_HVID *>(data + JIX_StructTagInfoByName(sdef, "HVIDNEXT", MSG_LONGJMP, nullptr));
  out.name = reinterpret_cast<JIX_STRING *>(data + JIX_StructTagInfoByName(sdef, "NAME", MSG_LONGJMP, nullptr));
  out.value = *reinterpret_cast<JIX_HVID *>(data + JIX_StructTagInfoByName(sdef, "VALUE", MSG_LONGJMP, nullptr));
  return true;
}

// A copy of a uniform's name that the slot may keep until it returns.
struct NameCopy {
  JIX_STRING s{};
  explicit NameCopy(const JIX_STRING &from) {
    const std::string text = from.slen > 0 && from.s ? std::string(from.s, static_cast<size_t>(from.slen)) : "";
    JIX_StrStore(&s, text.c_str());
  }
  ~NameCopy() { JIX_StrDelete(&s, 1); }
  NameCopy(const NameCopy &) = delete;
  NameCopy &operator=(const NameCopy &) = delete;
};

// The JIXgrImage a uniform value refers to, or null.
JIX_HEAPVAR *image_of(JIX_HEAPVAR *value) {
  JIX_VPTR v = &value->var;
  if (v->type != JIX_TYP_OBJREF) return nullptr;
  const JIX_HVID id = (v->flags & JIX_VAR_ARRAY)
                          ? (v->value.arr->n_elts > 0 ? reinterpret_cast<JIX_HVID *>(v->value.arr->data)[0] : 0)
                          : v->value.hvid;
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return gr_has_class(hv, kPredef_JIXGRIMAGE) ? hv : nullptr;
}

// A texture of image for the destination, or null when none can be made.
// Images make their textures themselves; until the image atom offers that,
// no texture can be made here.
void *image_texture(const Device &, JIX_HEAPVAR *) { return nullptr; }

// Hands the uniforms to the program; send says whether the device asked for
// them now. Dirty images count as a change of the uniforms.
void pass_uniforms(JIX_HVID self_id, const Device &d, void *record, bool send) {
  Node node;
  for (JIX_HVID at = gr_shader_of(self_id)->hviduniformlist; node_at(at, node); at = node.next) {
    JIX_HEAPVAR *value = node.value ? JIX_HeapVarHashFind(node.value) : nullptr;
    if (!value) return;
    if (value->var.type == JIX_TYP_OBJREF) {
      JIX_HEAPVAR *image = image_of(value);
      if (!image) return;
      if (JIX_igGraphicGetDirty(image)) {
        GrShaderView *s = gr_shader_of(self_id);
        s->serialnum += 1;
        s->flags |= JIX_GR_SHADER_F_SERIAL_MOVED;
      }
      if (!send) {
        JIX_igGraphicSetDirty(image, 0);
        continue;
      }
      void *texture = image_texture(d, image);
      if (!texture) return;
      const JIX_LONG *interpolate = gr_tag_field<JIX_LONG>(image, "INTERPOLATE");
      NameCopy name(*node.name);
      d.table->SetShaderTexture(d.ctx, record, &name.s, texture, interpolate ? static_cast<int>(*interpolate) : 0);
      continue;
    }
    if (!send) continue;
    NameCopy name(*node.name);
    d.table->SetShaderUniform(d.ctx, record, &name.s, node.value);
  }
}

// Compiles and links the programs for the destination and caches the
// record. False when a source is missing; *record is the cached program, or
// null when the device made none.
bool build_program(JIX_HVID self_id, const Device &d, JIX_LONG position, JIX_LONG count, void **record) {
  *record = nullptr;
  GrShaderView *s = gr_shader_of(self_id);
  std::string vertex, fragment;
  if (!program_source(s->vertex_program_string, s->vertex_program_filename, vertex)) return false;
  s = gr_shader_of(self_id);
  if (!program_source(s->fragment_program_string, s->fragment_program_filename, fragment)) return false;
  s = gr_shader_of(self_id);
  JIX_STRING log{};
  JIX_ERRSTATE es{};
  void *made = d.table->CreateShader(d.ctx, vertex.c_str(), fragment.c_str(), static_cast<int>(s->output_data_type),
                                     static_cast<int>(s->flags & JIX_GR_SHADER_F_CACHE_RESULT),
                                     (s->flags & JIX_GR_SHADER_F_FORCE_FILTER) ? 1 : 0, &log, 0, &es);
  struct FreeLog {
    JIX_STRING &log;
    ~FreeLog() { JIX_StrDelete(&log, 1); }
  } free_log{log};
  if (made) {
    JIX_ERRSTATE insert_es{};
    if (cache_program(d, self_id, made, &insert_es)) {
      *record = made;
    } else {
      JIX_ERRSTATE destroy_es{};
      d.table->DestroyShader(d.ctx, made, MSG_INFO, &destroy_es);
      JIX_MessageThrowErrstate(MSG_RET, &insert_es);
    }
  }
  if (log.slen > 0) {
    const std::string text = it_text(log);
    if (count > 0)
      JIX_Message(JIX_M_GR2_CHAINCOMPILEFAILURE, MSG_RET, static_cast<int>(position), text.c_str());
    else
      JIX_Message(JIX_M_GR2_SHADERCOMPILEFAILURE, MSG_RET, text.c_str());
  }
  return true;
}

}  // namespace

void gr_shader_forget_programs(JIX_HVID shader) {
  JIX_ERRSTATE es{};
  if (!JIX_igSrcDestDestroyAll(static_cast<JIX_ULONG>(shader), MSG_SUPPRESS, &es))
    JIX_MessageThrowErrstate(MSG_RET, &es);
}

JIX_VPTR gr_shader_activate(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = gr_shader_self(argv[0]);
  const JIX_HVID self_id = self->hvid;
  const Device d = device_of(argv[1]);
  const JIX_LONG position = argc >= 4 ? JIX_LongScalar(argv[2]) : 0;
  const JIX_LONG count = argc >= 4 ? JIX_LongScalar(argv[3]) : 0;
  if (!d.ctx || !d.table) return JIX_GettmpLong(0);
  CurrentContext current(d);
  void *record = nullptr;
  GrShaderView *s = gr_shader_of(self_id);
  if (s->flags & JIX_GR_SHADER_F_PROGRAMS_CHANGED) {
    gr_shader_forget_programs(self_id);
    s = gr_shader_of(self_id);
    s->flags &= ~JIX_GR_SHADER_F_PROGRAMS_CHANGED;
    s->serialnum += 1;
    s->flags |= JIX_GR_SHADER_F_SERIAL_MOVED;
  } else {
    record = cached_program(d, self_id);
  }
  if (!record && !build_program(self_id, d, position, count, &record)) return JIX_GettmpLong(0);
  if (record) {
    JIX_ERRSTATE es{};
    const int send = d.table->ActivateShader(d.ctx, record, gr_shader_of(self_id)->hviduniformlist,
                                             static_cast<int>(position), static_cast<int>(count), 0, &es);
    pass_uniforms(self_id, d, record, send != 0);
  }
  return JIX_GettmpLong(1);
}

void gr_shader_deactivate(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = gr_shader_self(argv[0]);
  const Device d = device_of(argv[1]);
  if (!d.ctx || !d.table) return;
  if (void *record = cached_program(d, self->hvid)) {
    CurrentContext current(d);
    d.table->DeactivateShader(d.ctx, record);
  }
}

}  // namespace jix
