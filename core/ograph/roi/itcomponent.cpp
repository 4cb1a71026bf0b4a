// The interactive-tools component: names, identifiers and identifier paths,
// parent, tool and proxy links, the user value, and the methods that
// register, query and edit property descriptors and read or write property
// values by identifier.
#include "ograph/roi/itcomponent.hpp"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/uicb.hpp"
#include "ograph/roi/itmethods.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

// The component part of a live object, or null when the identifier names no
// object with that part.
JIX_IT_COMPONENT_DATA *component_of(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!hv || !(hv->flags & JIX_HV_OBJ) || hv->var.type != JIX_TYP_STRUCT) return nullptr;
  JIX_MEMINT off = JIX_StructTagInfoByName(hv->var.value.s.sdef, "JIXITCOMPONENT_TOP", 0, nullptr);
  if (off < 0) return nullptr;
  return reinterpret_cast<JIX_IT_COMPONENT_DATA *>(hv->var.value.s.arr->data + off);
}

JIX_HVID objref_of(JIX_VPTR v) { return JIX_HeapVarScalar(JIX_TYP_OBJREF, v); }

// Holds a reference on fresh, releases the one on old, stores fresh.
void relink(JIX_HVID &slot, JIX_HVID fresh) {
  JIX_HVID old = slot;
  JIX_HeapIncrRefCount(&fresh, 1);
  slot = fresh;
  JIX_HeapDecrRefCount(&old, 1);
}

void store_string(JIX_VPTR out, const char *text) { JIX_VarCopy(JIX_StrToSTRING(text), out); }
void store_int(JIX_VPTR out, JIX_INT v) { JIX_StoreScalar(out, JIX_TYP_INT, &v); }
void store_objref(JIX_VPTR out, JIX_HVID id) { JIX_VarCopy(JIX_GettmpObjRef(id), out); }

std::string upper(const char *text) {
  std::string s = text;
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

const std::vector<JIX_KW_ITEM> &set_table() {
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(it_component_set_entries(), {});
  return t;
}
const std::vector<JIX_KW_ITEM> &get_table() {
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(it_component_get_entries(), {});
  return t;
}

std::string path_of(JIX_HVID object, JIX_HVID tool, std::vector<JIX_HVID> &seen) {
  if (tool && object == tool) return "";
  seen.push_back(object);
  JIX_IT_COMPONENT_DATA *c = component_of(object);
  const std::string ident = c ? it_text(c->identifier) : "";
  const JIX_HVID parent = c ? c->parent : 0;
  if (parent && parent != object && parent != tool && component_of(parent)) {
    bool again = false;
    for (JIX_HVID s : seen) again |= s == parent;
    // A parent met before closes a cycle: it is taken as the root of the path.
    std::string up;
    if (again) {
      up = tool ? it_text(component_of(parent)->identifier) : "";
    } else {
      up = path_of(parent, tool, seen);
    }
    // Sized exactly: the parent's path, the slash and the identifier.
    std::string out;
    out.reserve(up.size() + 1 + ident.size());
    out.append(up);
    out.push_back('/');
    out.append(ident);
    return out;
  }
  return tool ? ident : "";
}

// The descriptor named by one identifier, or the "not registered" error.
JIX_HVID registered(JIX_HVID comp, const char *identifier) {
  JIX_HVID d = JIX_itComponentFindPropertyDescriptor(comp, identifier);
  if (!d) JIX_Message(JIX_M_IT_PROPNOTREG, MSG_LONGJMP, identifier);
  return d;
}

void require_init(JIX_HEAPVAR *self) {
  if (it_component_part(self)->version == 0)
    JIX_Message(JIX_M_IT_NOPROPDESC, MSG_LONGJMP, "JIXitComponent::Init has not been called");
}

const JIX_STRING *strings_of(JIX_VPTR v, JIX_MEMINT &n) {
  char *data = nullptr;
  JIX_VarGetData(v, &n, &data, 0);
  return reinterpret_cast<const JIX_STRING *>(data);
}

}  // namespace

std::vector<JIX_KW_ITEM> it_component_set_entries() {
  const int both = kItMaskInit | kItMaskSet;
#define E(k, t, m, f, field) \
  { k, t, m, f, JIX_KW_OFFSET(ItSetKw, field##_given), JIX_KW_OFFSET(ItSetKw, field) }
  return {
      E("DESCRIPTION", JIX_TYP_STRING, both, 0, description),
      E("HELP", JIX_TYP_STRING, both, 0, help),
      E("ICON", JIX_TYP_STRING, both, 0, icon),
      E("IDENTIFIER", JIX_TYP_STRING, both, 0, identifier),
      E("INITIALIZING", JIX_TYP_INT, both, 0, initializing),
      E("NAME", JIX_TYP_STRING, both, 0, name),
      E("NO_COPY", JIX_TYP_INT, both, 0, no_copy),
      {"PRIVATE", JIX_TYP_INT, both, 0, JIX_KW_OFFSET(ItSetKw, private_given), JIX_KW_OFFSET(ItSetKw, private_flag)},
      {"REGISTER_PROPERTIES", JIX_TYP_LONG, kItMaskInit, 0, JIX_KW_OFFSET(ItSetKw, register_given),
       JIX_KW_OFFSET(ItSetKw, register_properties)},
      E("TOOL", 0, both, JIX_KW_VIN, tool),
      E("UVALUE", 0, both, JIX_KW_VIN, uvalue),
      E("_PARENT", 0, both, JIX_KW_VIN, parent),
      E("_PROXY", 0, both, JIX_KW_VIN, proxy),
  };
#undef E
}

std::vector<JIX_KW_ITEM> it_component_get_entries() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ItGetKw, field) }
  return {
      O("ALL", all),
      O("COMPONENT_VERSION", version),
      O("DESCRIPTION", description),
      O("HELP", help),
      O("ICON", icon),
      O("IDENTIFIER", identifier),
      O("INITIALIZING", initializing),
      O("NAME", name),
      {"NO_COPY", JIX_TYP_INT, kItMaskGet, 0, JIX_KW_OFFSET(ItGetKw, no_copy_given),
       JIX_KW_OFFSET(ItGetKw, no_copy)},
      O("PRIVATE", private_flag),
      O("TOOL", tool),
      O("UVALUE", uvalue),
      O("_PARENT", parent),
      O("_PROXY", proxy),
  };
#undef O
}

std::vector<JIX_KW_ITEM> it_keyword_table(std::vector<JIX_KW_ITEM> entries, const std::vector<JIX_KW_ITEM> &more) {
  entries.insert(entries.end(), more.begin(), more.end());
  entries.push_back(JIX_KW_ITEM{nullptr, 0, 0, 0, nullptr, nullptr});
  return entries;
}

std::string it_full_identifier(JIX_HVID object, JIX_HVID tool) {
  std::vector<JIX_HVID> seen;
  std::string path = path_of(object, tool, seen);
  if (path.empty()) {
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(object);
    JIX_IT_COMPONENT_DATA *c = component_of(object);
    JIX_OBJ_DEF *cls = hv && hv->var.type == JIX_TYP_STRUCT ? hv->var.value.s.sdef->object : nullptr;
    if (c && !c->parent && cls && JIX_ObjContainsClassByStr(cls, "_JIXITCONTAINER", 0, 0, 0)) path.push_back('/');
  }
  return path;
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_itComponentInit(JIX_HEAPVAR *obj, ItSetKw *kw, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  it_component_part(obj)->version = JIX_IT_VERSION;
  int failed = 0;
  JIX_itComponentSetProperty(obj, kw, &failed, MSG_SUPPRESS, es);
  if (failed) {
    JIX_itComponentCleanup(obj, MSG_SUPPRESS, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  if (kw->register_given && kw->register_properties == 0) obj->flags |= JIX_HV_ITPROPS;
  return 1;
}

int JIX_itComponentCleanup(JIX_HEAPVAR *obj, int, JIX_ERRSTATE *) {
  const JIX_HVID id = obj->hvid;
  JIX_IT_COMPONENT_DATA *c = it_component_part(obj);
  if (JIX_HVID cont = c->propertydescriptors) {
    c->propertydescriptors = 0;
    if (JIX_HeapVarHashFind(cont)) {
      JIX_VPTR ref = JIX_GettmpObjRef(cont);
      JIX_ObjDestroy(1, &ref, nullptr);
      JIX_Deltmp(ref);
    }
    obj = JIX_HeapVarHashFind(id);
    if (!obj) return 1;
    c = it_component_part(obj);
  }
  if (c->uvalue && JIX_HeapVarHashFind(c->uvalue)) JIX_HeapVarDelete(c->uvalue, nullptr, 0);
  c->uvalue = 0;
  JIX_StrDelete(&c->name, 1);
  JIX_StrDelete(&c->description, 1);
  // The references the setter took on TOOL and _PARENT go with the
  // component; one that names nothing any more is skipped.
  JIX_HVID held[2] = {c->tool, c->parent};
  c->tool = 0;
  c->parent = 0;
  JIX_HVID proxy = c->proxy;
  c->proxy = 0;
  JIX_HeapDecrRefCount(held, 2);
  if (proxy && JIX_HeapVarHashFind(proxy)) {
    JIX_VPTR ref = JIX_GettmpObjRef(proxy);
    JIX_HeapDecrRefCount(&proxy, 1);
    JIX_ObjDestroy(1, &ref, nullptr);
    JIX_Deltmp(ref);
  }
  return 1;
}

void JIX_itComponentSetProperty(JIX_HEAPVAR *obj, ItSetKw *kw, int *error_flag, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  JIX_IT_COMPONENT_DATA *c = it_component_part(obj);
  if (kw->description_given) it_set_text(c->description, it_text(kw->description));
  if (kw->name_given) it_set_text(c->name, it_text(kw->name));
  if (kw->uvalue_given) {
    if (c->uvalue && JIX_HeapVarHashFind(c->uvalue)) JIX_HeapVarDelete(c->uvalue, nullptr, 0);
    c->uvalue = 0;
    if (kw->uvalue->type != JIX_TYP_UNDEF) {
      const bool move = kw->no_copy_given && kw->no_copy;
      int flags = JIX_HEAPVAR_NEW_NOAUTO | (move ? JIX_HEAPVAR_NEW_STEAL : 0);
      c->uvalue = JIX_HeapVarNew(JIX_TYP_PTR, kw->uvalue, flags, MSG_LONGJMP)->hvid;
    }
  }
  if (kw->parent_given) {
    JIX_HVID p = objref_of(kw->parent);
    if (p == obj->hvid)
      errors.record(JIX_M_IT_SELFPARENT, JIX_HeapVarName(obj->hvid, 0, 1));
    else
      relink(c->parent, p);
  }
  if (kw->proxy_given) relink(c->proxy, objref_of(kw->proxy));
  if (kw->identifier_given) {
    const char *v = it_text(kw->identifier);
    if (std::strchr(v, '/'))
      errors.record(JIX_M_IT_IDENTBADCHAR);
    else
      it_set_text(c->identifier, upper(v).c_str());
  } else if (c->identifier.slen == 0 && c->name.slen > 0) {
    std::string id = upper(it_text(c->name));
    for (char &ch : id)
      if (ch == '/') ch = '_';
    it_set_text(c->identifier, id.c_str());
  }
  if (kw->icon_given) it_set_text(c->icon, it_text(kw->icon));
  if (kw->help_given) it_set_text(c->help, it_text(kw->help));
  if (kw->private_given)
    c->flags = kw->private_flag ? (c->flags | JIX_IT_COMPFLAG_PRIVATE) : (c->flags & ~JIX_IT_COMPFLAG_PRIVATE);
  if (kw->initializing_given)
    c->flags = kw->initializing ? (c->flags | JIX_IT_COMPFLAG_INITIALIZING)
                                : (c->flags & ~JIX_IT_COMPFLAG_INITIALIZING);
  if (kw->tool_given) relink(c->tool, objref_of(kw->tool));
  if (!errors.any) return;
  if (error_flag) *error_flag = 1;
  if (action != MSG_SUPPRESS) JIX_MessageThrowErrstate(action, errors.es);
}

void JIX_itComponentGetProperty(JIX_HEAPVAR *obj, ItGetKw *kw, JIX_VPTR all, const int *all_tags, int action,
                                JIX_ERRSTATE *errstate) {
  JIX_IT_COMPONENT_DATA *c = it_component_part(obj);
  if (kw->version) store_int(kw->version, c->version);
  if (kw->description) store_string(kw->description, it_text(c->description));
  if (kw->name) store_string(kw->name, it_text(c->name));
  if (kw->icon) store_string(kw->icon, it_text(c->icon));
  if (kw->identifier) store_string(kw->identifier, it_text(c->identifier));
  if (kw->help) store_string(kw->help, it_text(c->help));
  if (kw->private_flag) store_int(kw->private_flag, (c->flags & JIX_IT_COMPFLAG_PRIVATE) ? 1 : 0);
  if (kw->initializing) store_int(kw->initializing, (c->flags & JIX_IT_COMPFLAG_INITIALIZING) ? 1 : 0);
  if (kw->tool) store_objref(kw->tool, c->tool);
  if (kw->parent) store_objref(kw->parent, c->parent);
  if (kw->proxy) store_objref(kw->proxy, c->proxy);
  if (kw->uvalue) {
    if (kw->uvalue->flags & JIX_VAR_TEMP) {
      JIX_MessageSyscode2(JIX_M_NOEXPR, 0, 0, action, errstate, JIX_VarName(kw->uvalue));
      return;
    }
    JIX_Delvar(kw->uvalue);
    JIX_HEAPVAR *hv = c->uvalue ? JIX_HeapVarHashFind(c->uvalue) : nullptr;
    if (hv) {
      if (kw->no_copy_given && kw->no_copy) {
        JIX_VarCopy_strip(&hv->var, kw->uvalue, 1);
        JIX_HeapVarDelete(c->uvalue, nullptr, 0);
        c->uvalue = 0;
      } else {
        JIX_VarCopy(&hv->var, kw->uvalue);
      }
    }
  }
  if (all && all_tags) {
    UCHAR *data = all->value.s.arr->data;
    JIX_STRUCT_DEF *sdef = all->value.s.sdef;
    auto *ver =
        reinterpret_cast<JIX_INT *>(data + JIX_StructTagInfoByIndex(sdef, all_tags[0], MSG_LONGJMP, nullptr));
    *ver = c->version;
    auto *name =
        reinterpret_cast<JIX_STRING *>(data + JIX_StructTagInfoByIndex(sdef, all_tags[1], MSG_LONGJMP, nullptr));
    it_set_text(*name, it_text(c->name));
  }
}

void JIX_itComponentNoop(JIX_HEAPVAR *, const char *, int *, JIX_STRUCT_TAG_DEF *) {}

}  // extern "C"

// ---- Methods -------------------------------------------------------------------------

namespace jix {

JIX_VPTR it_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = jix::KwArgs<ItSetKw>(argc, argv, argk, set_table().data(), kItMaskInit);
  JIX_itComponentInit(self_of(argv[0]), &kw, MSG_LONGJMP, nullptr);
  return JIX_GettmpLong(1);
}

void it_cleanup(int, JIX_VPTR argv[], char *) { JIX_itComponentCleanup(self_of(argv[0]), MSG_LONGJMP, nullptr); }

void it_restore(int, JIX_VPTR argv[], char *) { it_component_part(self_of(argv[0])); }

void it_update_version(int, JIX_VPTR argv[], char *) {
  it_component_part(self_of(argv[0]))->version = JIX_IT_VERSION;
}

void it_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = jix::KwArgs<ItSetKw>(argc, argv, argk, set_table().data(), kItMaskSet);
  JIX_itComponentSetProperty(self_of(argv[0]), &kw, nullptr, MSG_LONGJMP, nullptr);
}

void it_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = jix::KwArgs<ItGetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_VPTR all = nullptr;
  static const int all_tags[2] = {0, 1};
  if (kw.all) {
    JIX_itComponentNoop(self, "", nullptr, nullptr);
    JIX_STRUCT_TAG_DEF tags[] = {
        {const_cast<char *>("COMPONENT_VERSION"), nullptr,
         reinterpret_cast<void *>(static_cast<uintptr_t>(JIX_TYP_INT)), 0},
        {const_cast<char *>("NAME"), nullptr, reinterpret_cast<void *>(static_cast<uintptr_t>(JIX_TYP_STRING)), 0},
        {nullptr, nullptr, nullptr, 0}};
    // The value holds the anonymous definition's only reference.
    JIX_MEMINT one = 1;
    JIX_STRUCT_DEF *sdef = nullptr;
    make_anonymous_temp(tags, 1, &one, &all, &sdef);
  }
  try {
    JIX_itComponentGetProperty(self, &kw, all, all ? all_tags : nullptr, MSG_LONGJMP, nullptr);
  } catch (...) {
    if (all) JIX_Deltmp(all);
    throw;
  }
  if (all) JIX_VarCopy(all, kw.all);
}

JIX_VPTR it_getfullidentifier(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_HVID tool = 0;
  if (argc > 1) {
    if (argv[1]->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(argv[1], MSG_LONGJMP);
    tool = objref_of(argv[1]);
  }
  return JIX_StrToSTRING(it_full_identifier(self->hvid, tool).c_str());
}

void it_notifybridge(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_VPTR a = argv[1], b = argv[2];
  if (a->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(a, MSG_LONGJMP);
  if (b->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(b, MSG_LONGJMP);
  JIX_UicbBMLNotify(static_cast<int>(self->hvid), JIX_VarGetString(a), JIX_VarGetString(b));
}

void it_registerproperty(int argc, JIX_VPTR argv[], char *argk) { it_register_property(argc, argv, argk); }

void it_unregisterproperty(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  require_init(self);
  JIX_VPTR id = argv[1];
  if (id->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(id, MSG_LONGJMP);
  if (var_count(id) != 1) JIX_MessageVE_NOTSCALAR(id, MSG_LONGJMP);
  JIX_HVID d = JIX_itComponentFindPropertyDescriptor(self->hvid, JIX_VarGetString(id));
  if (!d) return;
  JIX_VPTR ref = JIX_GettmpObjRef(d);
  try {
    JIX_ObjCallMethodByString("REMOVE", it_component_part(self)->propertydescriptors, nullptr, 1, &ref, nullptr);
    JIX_ObjDestroy(1, &ref, nullptr);
  } catch (...) {
    JIX_Deltmp(ref);
    throw;
  }
  JIX_Deltmp(ref);
}

JIX_VPTR it_queryproperty(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID comp = self->hvid;
  if (argc > 1) {
    JIX_VPTR ids = argv[1];
    if (ids->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(ids, MSG_LONGJMP);
    JIX_MEMINT n = 0;
    const JIX_STRING *s = strings_of(ids, n);
    JIX_VPTR out = nullptr;
    JIX_LONG *flags;
    if (ids->flags & JIX_VAR_ARRAY) {
      flags = reinterpret_cast<JIX_LONG *>(
          JIX_MakeTempArray(JIX_TYP_LONG, ids->value.arr->n_dim, ids->value.arr->dim, 0, &out));
    } else {
      out = JIX_GettmpLong(0);
      flags = &out->value.l;
    }
    for (JIX_MEMINT i = 0; i < n; ++i) flags[i] = JIX_itComponentFindPropertyDescriptor(comp, it_text(s[i])) ? 1 : 0;
    return out;
  }
  JIX_MEMINT n = 0;
  JIX_VPTR holder = nullptr;
  JIX_HVID *list = JIX_itComponentGetAllPropertyDescriptors(comp, &n, &holder);
  if (n == 0) {
    if (holder) JIX_Deltmp(holder);
    return JIX_StrToSTRING("");
  }
  JIX_VPTR out = nullptr;
  auto *names = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, n, 0, &out));
  for (JIX_MEMINT i = 0; i < n; ++i) {
    JIX_IT_PROPDESC_DATA *d = it_propdesc_of(list[i]);
    JIX_StrStore(&names[i], d ? it_text(d->identifier) : "");
  }
  JIX_Deltmp(holder);
  return out;
}

void it_getpropertyattribute(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[out, plain, n] = jix::KwArgs<ItAttrOut>(argc, argv, argk, kItAttrOutKeywords, kItMaskGet, 2);
  JIX_HEAPVAR *self = self_of(plain[0]);
  if (n < 2) JIX_Message(JIX_M_IT_PROPNOTREG, MSG_LONGJMP, "");
  JIX_VPTR id = plain[1];
  if (id->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(id, MSG_LONGJMP);
  if (var_count(id) != 1) JIX_MessageVE_NOTSCALAR(id, MSG_LONGJMP);
  JIX_HVID d = registered(self->hvid, JIX_VarGetString(id));
  it_propdesc_read(it_propdesc_of(d), out);
}

static JIX_VPTR getpropertybyidentifier(JIX_VPTR self, JIX_VPTR id, JIX_VPTR out, bool named_only) {
  JIX_HEAPVAR *obj = self_of(self);
  if (named_only && (out->flags & JIX_VAR_TEMP)) JIX_MessageVE_NOEXPR(out, MSG_LONGJMP);
  if (id->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(id, MSG_LONGJMP);
  JIX_VPTR value = nullptr;
  if (!JIX_itGetPropertyByIdentifier(obj->hvid, JIX_VarGetString(id), &value)) return JIX_GettmpLong(0);
  JIX_VarCopy(value, out);
  return JIX_GettmpLong(1);
}

JIX_VPTR it_getpropertybyidentifier(int, JIX_VPTR argv[], char *) {
  return getpropertybyidentifier(argv[0], argv[1], argv[2], true);
}

// The form the property syntax of the language calls (o.NAME): a procedure
// whose value variable is the reference's own temporary.
void obj_getpropertybyidentifier(int, JIX_VPTR argv[], char *) {
  JIX_Deltmp(getpropertybyidentifier(argv[0], argv[1], argv[2], false));
}

void it_setpropertybyidentifier(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *obj = self_of(argv[0]);
  if (argv[1]->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(argv[1], MSG_LONGJMP);
  JIX_itSetPropertyByIdentifier(obj->hvid, JIX_VarGetString(argv[1]), argv[2]);
}

JIX_VPTR it_getpropbyname(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *obj = self_of(argv[0]);
  if (argv[1]->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(argv[1], MSG_LONGJMP);
  JIX_VPTR value = nullptr;
  if (!JIX_itGetPropertyByIdentifier(obj->hvid, JIX_VarGetString(argv[1]), &value))
    JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "Unable to retrieve property value.");
  return value;
}

JIX_VPTR it_edituserdefproperty(int, JIX_VPTR argv[], char *) {
  self_of(argv[0]);
  return JIX_GettmpLong(0);
}

JIX_VPTR it_getallpropertydescriptors(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR count;
  };
  static const JIX_KW_ITEM table[] = {{"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, count)},
                                      {nullptr, 0, 0, 0, nullptr, nullptr}};
  auto &&[kw, plain, nplain] = jix::KwArgs<Kw>(argc, argv, argk, table, 1);
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  JIX_IT_COMPONENT_DATA *c = it_component_part(self);
  if ((!c->propertydescriptors || !JIX_HeapVarHashFind(c->propertydescriptors)) && !(self->flags & JIX_HV_ITPROPS)) {
    self->flags |= JIX_HV_ITPROPS;
    JIX_itCreatePropertyDescriptor(self, "NAME", "Name", JIX_IT_PROP_STRING, 0, 1, 0, "Name", "", 0, 0, 0);
    JIX_itCreatePropertyDescriptor(self, "DESCRIPTION", "Description", JIX_IT_PROP_STRING, 0, 1, 0, "Description",
                                   "", 0, 0, 0);
    c = it_component_part(JIX_ObjValidate(id, MSG_LONGJMP));
  }
  const JIX_HVID cont = c->propertydescriptors;
  if (!cont || !JIX_HeapVarHashFind(cont)) {
    if (kw.count) JIX_StoreScalarZero(kw.count, JIX_TYP_LONG64);
    return JIX_GettmpLong(-1);
  }
  JIX_VPTR one = JIX_GettmpLong(1);
  JIX_VPTR result = JIX_Gettmp();
  static char get_all[] = "\0ALL";  // the object's marker, then ALL
  try {
    JIX_ObjCallMethodByString("GET", cont, result, 1, &one, get_all);
  } catch (...) {
    JIX_Deltmp(one);
    JIX_Deltmp(result);
    throw;
  }
  JIX_Deltmp(one);
  if (kw.count) {
    JIX_LONG64 n = result->type == JIX_TYP_OBJREF ? var_count(result) : 0;
    JIX_StoreScalar(kw.count, JIX_TYP_LONG64, &n);
  }
  return result;
}

}  // namespace jix

extern "C" void JIX_itComponentSetPropAttribute(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = jix::KwArgs<ItAttrKw>(argc, argv, argk, kItAttrKeywords, kItMaskSet, 2);
  JIX_HEAPVAR *self = self_of(plain[0]);
  const JIX_HVID comp = self->hvid;
  if (n < 2) return;
  JIX_VPTR ids = plain[1];
  if (ids->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(ids, MSG_LONGJMP);
  JIX_MEMINT count = 0;
  const JIX_STRING *s = strings_of(ids, count);
  for (JIX_MEMINT i = 0; i < count; ++i) {
    // Each identifier in turn: those before an unknown one keep their changes.
    JIX_HVID d = registered(comp, it_text(s[i]));
    it_propdesc_apply(it_propdesc_of(d), kw);
  }
}
