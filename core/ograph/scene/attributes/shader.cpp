// JIXgrShader: INIT, SETPROPERTY, GETPROPERTY, CLEANUP, the uniform
// variables (SETUNIFORMVARIABLE, GETUNIFORMVARIABLE), FILTER and the restore
// step. ACTIVATE and DEACTIVATE live in shader_activate.cpp.
#include "ograph/scene/attributes/shader.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/strings/string_text.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/copy.hpp"

namespace jix {
namespace {

// Keeps the state of a shader object: its program texts, option flags, output type and a linked
// list of named uniform values. The gr_shader_* methods parse arguments, bring the object up to
// date through gr_shader_self (INIT takes it directly) and then read or change that state.
// Property changes raise a flag saying the programs changed, while setting a uniform moves a
// serial number instead. Each uniform is a heap variable with a name, the id of a second heap
// variable holding the value, and the id of the next entry. Changes to the list are ordered so
// that a failure leaves the old list usable.
constexpr JIX_INT kShaderVersion = 851;
constexpr int kMaskInit = 1;
constexpr int kMaskSet = 2;
constexpr int kMaskGet = 4;

// The uniform name the hardware driver binds the drawn image's texture to.
constexpr char kImageTextureUniform[] = "_JIX_ImageTexture";

using SetKw = JIX_GR_SHADER_KW;

struct GetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR all, cache_result, force_filter, fragment_filename, fragment_string, output_data_type, vertex_filename,
      vertex_string;
};

// FORCE_FILTER carries the INIT mask alone, so SETPROPERTY does not take it; the other keywords
// belong to both methods.
const JIX_KW_ITEM *set_table() {
#define E(k, t, mask, field) \
  { k, t, mask, 0, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
  constexpr int kBoth = kMaskInit | kMaskSet;
  static const JIX_KW_ITEM t[] = {
      E("CACHE_RESULT", JIX_TYP_LONG, kBoth, cache_result),
      E("FORCE_FILTER", JIX_TYP_LONG, kMaskInit, force_filter),
      E("FRAGMENT_PROGRAM_FILENAME", JIX_TYP_STRING, kBoth, fragment_program_filename),
      E("FRAGMENT_PROGRAM_STRING", JIX_TYP_STRING, kBoth, fragment_program_string),
      E("OUTPUT_DATA_TYPE", JIX_TYP_LONG, kBoth, output_data_type),
      E("VERTEX_PROGRAM_FILENAME", JIX_TYP_STRING, kBoth, vertex_program_filename),
      E("VERTEX_PROGRAM_STRING", JIX_TYP_STRING, kBoth, vertex_program_string),
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
#undef E
  return t;
}

const JIX_KW_ITEM *get_table() {
#define O(k, field) \
  { k, 0, kMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const JIX_KW_ITEM t[] = {
      O("ALL", all),
      O("CACHE_RESULT", cache_result),
      O("FORCE_FILTER", force_filter),
      O("FRAGMENT_PROGRAM_FILENAME", fragment_filename),
      O("FRAGMENT_PROGRAM_STRING", fragment_string),
      O("OUTPUT_DATA_TYPE", output_data_type),
      O("VERTEX_PROGRAM_FILENAME", vertex_filename),
      O("VERTEX_PROGRAM_STRING", vertex_string),
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
#undef O
  return t;
}

void set_bit(JIX_LONG &flags, JIX_LONG bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

// The serial number moved: its readers see it by the flag bit too.
void count_change(GrShaderView *s) {
  // Called after a uniform has been stored. Property changes do not come here; they set
  // JIX_GR_SHADER_F_PROGRAMS_CHANGED.
  s->serialnum += 1;
  s->flags |= JIX_GR_SHADER_F_SERIAL_MOVED;
}

// ---- Uniform list nodes -------------------------------------------------------

struct NodeFields {
  // These are addresses inside the entry, not copies, so callers write links through them. They
  // hold just as long as the entry's data stays in place.
  JIX_HVID *next;
  JIX_STRING *name;
  JIX_HVID *value;
};

// Takes raw data and a definition so that store_uniform can fill an entry while it is still a
// temporary; the overload below serves entries already on the heap.
NodeFields node_fields(UCHAR *data, JIX_STRUCT_DEF *sdef) {
  return {reinterpret_cast<JIX_HVID *>(data + JIX_StructTagInfoByName(sdef, "HVIDNEXT", MSG_LONGJMP, nullptr)),
          reinterpret_cast<JIX_STRING *>(data + JIX_StructTagInfoByName(sdef, "NAME", MSG_LONGJMP, nullptr)),
          reinterpret_cast<JIX_HVID *>(data + JIX_StructTagInfoByName(sdef, "VALUE", MSG_LONGJMP, nullptr))};
}

NodeFields node_fields(JIX_HEAPVAR *node) {
  return node_fields(node->var.value.s.arr->data, node->var.value.s.sdef);
}

// The uniform's name: the first element of a string argument.
JIX_STRING uniform_name(JIX_VPTR v) {
  // Raises for a value that is not a string; numbers are not converted.
  if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  if (!(v->flags & JIX_VAR_ARRAY)) return v->value.str;
  // Copies the descriptor alone: the characters still belong to the argument, so the result must
  // not be freed or outlive it.
  return *reinterpret_cast<JIX_STRING *>(v->value.arr->data);
}

// Refuses the values a uniform cannot hold; an object must be one untiled
// JIXgrImage.
void check_uniform_value(JIX_VPTR value) {
  if (value->type == JIX_TYP_OBJREF) {
    // An array of exactly one object counts as a single object. With two or more the id becomes 0,
    // so no image is looked up and the value is refused like a dead reference.
    const bool one = !(value->flags & JIX_VAR_ARRAY) || value->value.arr->n_elts == 1;
    const JIX_HVID id = !one                             ? 0
                        : (value->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_HVID *>(value->value.arr->data)[0]
                                                         : value->value.hvid;
    JIX_HEAPVAR *image = id ? JIX_HeapVarHashFind(id) : nullptr;
    if (!gr_has_class(image, kPredef_JIXGRIMAGE)) JIX_Message(JIX_M_GR2_SHADERUNIFORMOBJ, MSG_LONGJMP);
    // A class without the TILING field gives null here and passes.
    const JIX_LONG *tiling = gr_tag_field<JIX_LONG>(image, "TILING");
    if (tiling && *tiling == 1) JIX_Message(JIX_M_GR2_NOMULTITEXTILE, MSG_LONGJMP);
    // Objects return here because the checks below are for plain values.
    return;
  }
  JIX_VarEnsureSimple(value);
  if (value->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(value, MSG_LONGJMP);
}

// A private pointer heap variable holding a copy of value (the caller may
// still own value); raises when it cannot be made.
JIX_HVID private_copy(JIX_VPTR value) {
  return JIX_HeapVarNew(JIX_TYP_PTR, value, JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP)->hvid;
}

void delete_if_live(JIX_HVID id) {
  if (id && JIX_HeapVarHashFind(id)) JIX_HeapVarDelete(id, nullptr, 0);
}

// Stores a copy of value under name in the shader's uniform list: into the
// entry of that name, or a new entry at the head. Everything made is freed
// again when a step fails, and the error is raised.
void store_uniform(JIX_HEAPVAR *self, const JIX_STRING &name, JIX_VPTR value) {
  // Making or deleting heap variables may move things, so the shader and the entry are found again
  // by id after such steps.
  const JIX_HVID self_id = self->hvid;
  JIX_ERRSTATE es{};
  if (JIX_HEAPVAR *node = JIX_igShaderVarListFind(gr_shader_part(self)->hviduniformlist, &name)) {
    // The entry keeps its place; its value variable takes a copy of the
    // argument (which the caller may still own).
    const JIX_HVID node_id = node->hvid;
    // The copy is made before the entry is touched: if it raises, the entry still has its old
    // value.
    const JIX_HVID copy = private_copy(value);
    node = JIX_HeapVarHashFind(node_id);
    JIX_HVID *slot = node_fields(node).value;
    // The slot takes the new id before the old variable is deleted, so the entry does not refer to
    // a deleted value.
    const JIX_HVID old = *slot;
    *slot = copy;
    delete_if_live(old);
    return;
  }
  // Takes a copy of the text of its own, which gives the store below a terminated C string.
  const std::string text = string_text(name);
  JIX_VPTR tmp = nullptr;
  JIX_MEMINT one = 1;
  // Errors are kept in es instead of being raised at once, which leaves room to release what was
  // made before JIX_MessageThrowErrstate leaves the function.
  UCHAR *data = reinterpret_cast<UCHAR *>(
      JIX_MakeTempStructErrstate(JIX_StructDefJIXGRSHADER_VARIABLE(), 1, &one, &tmp, 1, MSG_SUPPRESS, &es));
  if (!data) JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  NodeFields f = node_fields(data, tmp->value.s.sdef);
  if (!JIX_StrStoreErrstate(f.name, 0, text.c_str(), "Uniform Variable Name", MSG_SUPPRESS, &es)) {
    JIX_Deltmp(tmp);
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  }
  JIX_HVID value_id = 0;
  // At this point the temporary is the one thing to give back; the shader's list has not been
  // changed yet.
  try {
    value_id = private_copy(value);
  } catch (...) {
    JIX_Deltmp(tmp);
    throw;
  }
  *f.value = value_id;
  *f.next = gr_shader_part(JIX_HeapVarHashFind(self_id))->hviduniformlist;
  JIX_HEAPVAR *node = nullptr;
  try {
    // STEAL lets the heap variable take over the temporary's data, links included, instead of
    // copying it.
    node = JIX_HeapVarNew(JIX_TYP_PTR, tmp, JIX_HEAPVAR_NEW_NOAUTO | JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
  } catch (...) {
    // The temporary still holds the entry: no reference was taken for the
    // links written into it.
    *f.value = 0;
    *f.next = 0;
    JIX_Deltmp(tmp);
    delete_if_live(value_id);
    throw;
  }
  // The data now belongs to the heap variable; this returns the emptied temporary.
  JIX_Deltmp(tmp);
  // The list is changed last, once the entry is complete and already points to the old head.
  // Adding C to a list A, B gives C, A, B.
  gr_shader_part(JIX_HeapVarHashFind(self_id))->hviduniformlist = node->hvid;
}

// ---- Getting ------------------------------------------------------------------

void store_text(JIX_VPTR out, const JIX_STRING &s) { JIX_VarCopy(JIX_StrToSTRING(it_text(s)), out); }

// Reads the two option bits once as 0 or 1, so the single keywords and the ALL structure report
// the same values.
void get_properties(JIX_HEAPVAR *self, const GetKw &kw) {
  GrShaderView *s = gr_shader_part(self);
  const JIX_LONG cache = (s->flags & JIX_GR_SHADER_F_CACHE_RESULT) ? 1 : 0;
  const JIX_LONG force = (s->flags & JIX_GR_SHADER_F_FORCE_FILTER) ? 1 : 0;
  if (kw.cache_result) store_long(kw.cache_result, cache);
  if (kw.force_filter) store_long(kw.force_filter, force);
  if (kw.fragment_filename) store_text(kw.fragment_filename, s->fragment_program_filename);
  if (kw.fragment_string) store_text(kw.fragment_string, s->fragment_program_string);
  if (kw.output_data_type) store_long(kw.output_data_type, s->output_data_type);
  if (kw.vertex_filename) store_text(kw.vertex_filename, s->vertex_program_filename);
  if (kw.vertex_string) store_text(kw.vertex_string, s->vertex_program_string);
  if (!kw.all) return;
  auto type = [](int code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); };
  JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("CACHE_RESULT"), nullptr, type(JIX_TYP_LONG), 0},
                               {const_cast<char *>("FORCE_FILTER"), nullptr, type(JIX_TYP_LONG), 0},
                               {const_cast<char *>("FRAGMENT_PROGRAM_FILENAME"), nullptr, type(JIX_TYP_STRING), 0},
                               {const_cast<char *>("FRAGMENT_PROGRAM_STRING"), nullptr, type(JIX_TYP_STRING), 0},
                               {const_cast<char *>("OUTPUT_DATA_TYPE"), nullptr, type(JIX_TYP_LONG), 0},
                               {const_cast<char *>("VERTEX_PROGRAM_FILENAME"), nullptr, type(JIX_TYP_STRING), 0},
                               {const_cast<char *>("VERTEX_PROGRAM_STRING"), nullptr, type(JIX_TYP_STRING), 0},
                               {nullptr, nullptr, nullptr, 0}};
  JIX_MEMINT one = 1;
  JIX_VPTR all = nullptr;
  JIX_STRUCT_DEF *sdef = nullptr;
  UCHAR *data = make_anonymous_temp(tags, 1, &one, &all, &sdef);
  // Maps a tag's position to its address; the numbers 0 to 6 below must stay in step with the
  // order of tags.
  auto at = [&](int index) { return data + JIX_StructTagInfoByIndex(sdef, index, MSG_LONGJMP, nullptr); };
  *reinterpret_cast<JIX_LONG *>(at(0)) = cache;
  *reinterpret_cast<JIX_LONG *>(at(1)) = force;
  it_set_text(*reinterpret_cast<JIX_STRING *>(at(2)), it_text(s->fragment_program_filename));
  it_set_text(*reinterpret_cast<JIX_STRING *>(at(3)), it_text(s->fragment_program_string));
  *reinterpret_cast<JIX_LONG *>(at(4)) = s->output_data_type;
  it_set_text(*reinterpret_cast<JIX_STRING *>(at(5)), it_text(s->vertex_program_filename));
  it_set_text(*reinterpret_cast<JIX_STRING *>(at(6)), it_text(s->vertex_program_string));
  JIX_VarCopy(all, kw.all);
}

}  // namespace

// Looks the part up by tag name, so its offset may differ in a subclass. It does not check the
// class: an object without the tag raises an error. Use gr_shader_of for an id of unknown kind.
GrShaderView *gr_shader_part(JIX_HEAPVAR *obj) {
  const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRSHADER_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrShaderView *>(obj->var.value.s.arr->data + off);
}

// Gives null for id 0, for an object that no longer exists and for one of another class, where
// gr_shader_part would raise.
GrShaderView *gr_shader_of(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return gr_has_class(hv, kPredef_JIXGRSHADER) ? gr_shader_part(hv) : nullptr;
}

// The way in for methods on an existing shader: the restore step runs before its fields are used,
// and costs one flag test when there is nothing to restore.
JIX_HEAPVAR *gr_shader_self(JIX_VPTR self) {
  JIX_HEAPVAR *obj = self_of(self);
  JIX_igShaderRestore(obj);
  return obj;
}

JIX_VPTR gr_shader_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SetKw>(argc, argv, argk, set_table(), kMaskInit);
  JIX_HEAPVAR *self = self_of(argv[0]);
  GrShaderView *s = gr_shader_part(self);
  // The defaults come before the setter so that keywords can replace them. INIT returns 1 even
  // when the setter refuses OUTPUT_DATA_TYPE; the type then stays 3.
  s->version = kShaderVersion;
  s->serialnum = 1;
  s->output_data_type = 3;
  JIX_igShaderSetProperty(self, &kw, 1);
  return JIX_GettmpLong(1);
}

void gr_shader_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SetKw>(argc, argv, argk, set_table(), kMaskSet);
  JIX_igShaderSetProperty(gr_shader_self(argv[0]), &kw, 0);
}

void gr_shader_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table(), kMaskGet);
  get_properties(gr_shader_self(argv[0]), kw);
}

void gr_shader_cleanup(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = gr_shader_self(argv[0]);
  const JIX_HVID id = self->hvid;
  // Runs while the instance still has its fields. The object is then looked up again by id, and
  // the rest is skipped if it has gone.
  gr_shader_forget_programs(id);
  self = JIX_HeapVarHashFind(id);
  if (!self) return;
  GrShaderView *s = gr_shader_part(self);
  for (JIX_STRING *text : {&s->fragment_program_string, &s->fragment_program_filename, &s->vertex_program_string,
                           &s->vertex_program_filename})
    JIX_StrDelete(text, 1);
  // The list is detached from the shader before it is freed, so a second cleanup finds an empty
  // list.
  const JIX_HVID head = s->hviduniformlist;
  s->hviduniformlist = 0;
  JIX_igShaderVarListFree(head);
}

void gr_shader_setuniformvariable(int argc, JIX_VPTR argv[], char *argk) {
  // Keywords given with the call are ignored.
  std::vector<JIX_VPTR> plain;
  // argk runs alongside argv as consecutive terminated names, with an empty one for a plain
  // argument. With one keyword K and three plain arguments the names are "K", "", "", "", and the
  // loop keeps the last three. A null argk means that all arguments are plain.
  const char *entry = argk;
  for (int i = 0; i < argc; i++) {
    if (!entry || *entry == '\0') plain.push_back(argv[i]);
    if (entry) entry += std::strlen(entry) + 1;
  }
  // The three are the shader, the uniform's name and its value.
  if (plain.size() != 3) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  const JIX_STRING name = uniform_name(plain[1]);
  const std::string text = string_text(name);
  // This name is kept for the driver's own binding, so a user value under it is refused. The
  // comparison is exact, including case.
  if (text == kImageTextureUniform) JIX_Message(JIX_M_GR2_SETINTERNALUNIFORM, MSG_LONGJMP, text.c_str());
  JIX_VPTR value = plain[2];
  // Name and value are checked before the shader is touched, so a refused call changes neither the
  // list nor the serial number.
  check_uniform_value(value);
  JIX_HEAPVAR *self = gr_shader_self(plain[0]);
  const JIX_HVID id = self->hvid;
  store_uniform(self, name, value);
  // Counted after the store has succeeded; an error above leaves the serial number where it was.
  // The shader is found again because storing may have made heap variables.
  count_change(gr_shader_part(JIX_HeapVarHashFind(id)));
}

// An unknown name and an entry whose value variable has gone both leave the output undefined,
// without an error.
void gr_shader_getuniformvariable(int, JIX_VPTR argv[], char *) {
  const JIX_STRING name = uniform_name(argv[1]);
  JIX_HEAPVAR *self = gr_shader_self(argv[0]);
  JIX_HEAPVAR *node = JIX_igShaderVarListFind(gr_shader_part(self)->hviduniformlist, &name);
  JIX_HVID value = node ? *node_fields(node).value : 0;
  JIX_HEAPVAR *held = value ? JIX_HeapVarHashFind(value) : nullptr;
  if (held)
    JIX_VarCopy(&held->var, argv[2]);
  else
    JIX_Delvar(argv[2]);
}

JIX_VPTR gr_shader_filter(int, JIX_VPTR argv[], char *) {
  // Called for its effect on the object; the returned variable is not needed. No shader state
  // enters the result, which is the input data unchanged.
  gr_shader_self(argv[0]);
  // A copy of the data, which stays the caller's also when it is a
  // temporary.
  JIX_VPTR out = JIX_Gettmp();
  // Until it is returned, the output temporary belongs to this function, so a failed copy must
  // release it before the error goes on.
  try {
    copy_keeping_source(argv[1], out);
  } catch (...) {
    JIX_Deltmp(out);
    throw;
  }
  return out;
}

}  // namespace jix

using namespace jix;

extern "C" {

// Gives the list head the NOAUTO mark again, the same that store_uniform sets when it makes an
// entry. An empty list just has the stale flag cleared, and later calls then return at once.
void JIX_igShaderRestore(JIX_HEAPVAR *shader) {
  if (!shader || !(shader->flags & JIX_HV_STALE)) return;
  const JIX_HVID head = gr_shader_part(shader)->hviduniformlist;
  if (JIX_HEAPVAR *hv = head ? JIX_HeapVarHashFind(head) : nullptr) hv->flags |= JIX_HV_NOAUTO;
  shader->flags &= ~JIX_HV_STALE;
}

// Shared by INIT (init not 0) and SETPROPERTY. A refused OUTPUT_DATA_TYPE gives the result 0 but
// does not undo the other keywords.
int JIX_igShaderSetProperty(JIX_HEAPVAR *shader, const JIX_GR_SHADER_KW *kw, int init) {
  GrShaderView *s = gr_shader_part(shader);
  bool accepted = false, ok = true;
  if (kw->cache_result_given) {
    set_bit(s->flags, JIX_GR_SHADER_F_CACHE_RESULT, kw->cache_result != 0);
    accepted = true;
  }
  // The init test repeats the rule of the keyword table for direct callers of this exported
  // function, which can fill in kw by themselves.
  if (init && kw->force_filter_given) {
    set_bit(s->flags, JIX_GR_SHADER_F_FORCE_FILTER, kw->force_filter != 0);
    accepted = true;
  }
  // Pairs each text keyword with its field so that one loop serves all four. An empty text that
  // was given is stored too; a keyword that was not given leaves its field alone.
  const struct {
    int given;
    const JIX_STRING *value;
    JIX_STRING *field;
  } texts[] = {{kw->fragment_program_filename_given, &kw->fragment_program_filename, &s->fragment_program_filename},
               {kw->fragment_program_string_given, &kw->fragment_program_string, &s->fragment_program_string},
               {kw->vertex_program_filename_given, &kw->vertex_program_filename, &s->vertex_program_filename},
               {kw->vertex_program_string_given, &kw->vertex_program_string, &s->vertex_program_string}};
  for (const auto &t : texts) {
    if (!t.given) continue;
    it_set_text(*t.field, it_text(*t.value));
    accepted = true;
  }
  if (kw->output_data_type_given) {
    // Accepts 1, 2 and 3. With 4 the message is printed, the old type stays and this keyword does
    // not count as accepted.
    if (kw->output_data_type < 1 || kw->output_data_type > 3) {
      JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "OUTPUT_DATA_TYPE");
      ok = false;
    } else {
      s->output_data_type = kw->output_data_type;
      accepted = true;
    }
  }
  // Set once for any accepted keyword, CACHE_RESULT included, and without comparing old and new
  // values. A call whose one keyword was refused leaves the flag as it was.
  if (accepted) s->flags |= JIX_GR_SHADER_F_PROGRAMS_CHANGED;
  return ok ? 1 : 0;
}

}  // extern "C"
