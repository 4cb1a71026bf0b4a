// The small interactive-tools classes: the property descriptor object, the
// parameter descriptor (a component describing one parameter of an
// operation) and the property value (a named holder of one value). Each
// marks the heap variables it owns as never freed by their counts; objects
// read back from a SAVE file get that mark again from the class's fix-up.
#include <cstring>
#include <string>
#include <vector>

#include "ograph/roi/itcomponent.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/roi/itmethods.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {


void delete_heapvar(JIX_HVID &id) {
  if (id && JIX_HeapVarHashFind(id)) JIX_HeapVarDelete(id, nullptr, 0);
  id = 0;
}

// The restore fix-up: owned heap variable marked again, the object's mark
// cleared.
void fix_up(JIX_HEAPVAR *obj, JIX_HVID owned) {
  if (!(obj->flags & JIX_HV_STALE)) return;
  if (JIX_HEAPVAR *hv = owned ? JIX_HeapVarHashFind(owned) : nullptr) hv->flags |= JIX_HV_NOAUTO;
  obj->flags &= ~JIX_HV_STALE;
}


std::string upper(const char *text) {
  std::string s = text;
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

JIX_IT_PROPDESC_DATA *fixed_propdesc(JIX_HEAPVAR *obj) {
  JIX_IT_PROPDESC_DATA *d = it_propdesc_part(obj);
  fix_up(obj, d->enumlist);
  return d;
}

// ---- Parameter descriptor keywords ----------------------------------------------

struct ParSetKw {
  ItSetKw base;
  int by_value_given;
  UCHAR by_value;
  int input_given;
  UCHAR input;
  int optarget_given;
  UCHAR optarget;
  int optional_given;
  UCHAR optional;
  int output_given;
  UCHAR output;
  int types_given;
  JIX_VPTR types;
};

struct ParGetKw {
  ItGetKw base;
  JIX_VPTR by_value, input, optarget, optional, output, types;
};

const std::vector<JIX_KW_ITEM> &par_set_table() {
  const int both = kItMaskInit | kItMaskSet;
#define F(k, f) \
  { k, JIX_TYP_BYTE, both, 0, JIX_KW_OFFSET(ParSetKw, f##_given), JIX_KW_OFFSET(ParSetKw, f) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      it_component_set_entries(),
      {F("BY_VALUE", by_value),
       F("INPUT", input),
       F("OPTARGET", optarget),
       F("OPTIONAL", optional),
       F("OUTPUT", output),
       {"TYPES", 0, both, JIX_KW_VIN, JIX_KW_OFFSET(ParSetKw, types_given), JIX_KW_OFFSET(ParSetKw, types)}});
#undef F
  return t;
}

const std::vector<JIX_KW_ITEM> &par_get_table() {
#define O(k, f) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ParGetKw, f) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      it_component_get_entries(), {O("BY_VALUE", by_value), O("INPUT", input), O("OPTARGET", optarget),
                                   O("OPTIONAL", optional), O("OUTPUT", output), O("TYPES", types)});
#undef O
  return t;
}

JIX_IT_PARAMDESC_DATA *fixed_paramdesc(JIX_HEAPVAR *obj) {
  JIX_IT_PARAMDESC_DATA *p = it_paramdesc_part(obj);
  fix_up(obj, p->types);
  return p;
}

// Applies the parameter keywords (and, outside INIT, the component's);
// errors are collected into es.
void par_apply(JIX_HEAPVAR *obj, ParSetKw &kw, bool in_init, ItErrors &errors) {
  JIX_IT_PARAMDESC_DATA *p = it_paramdesc_part(obj);
  auto flag = [p](int given, UCHAR on, int bit) {
    if (!given) return;
    p->paramflags = on ? (p->paramflags | bit) : (p->paramflags & ~bit);
  };
  flag(kw.by_value_given, kw.by_value, JIX_IT_PARAM_BY_VALUE);
  flag(kw.input_given, kw.input, JIX_IT_PARAM_INPUT);
  flag(kw.optarget_given, kw.optarget, JIX_IT_PARAM_OPTARGET);
  flag(kw.optional_given, kw.optional, JIX_IT_PARAM_OPTIONAL);
  flag(kw.output_given, kw.output, JIX_IT_PARAM_OUTPUT);
  if (kw.types_given) {
    JIX_VPTR t = kw.types;
    if (t->type != JIX_TYP_STRING) {
      errors.record(JIX_M_REQSTR, JIX_VarName(t));
    } else if ((t->flags & JIX_VAR_ARRAY) && t->value.arr->n_dim != 1) {
      errors.record(JIX_M_GR2_IMAGEARRDIM, "1");
    } else if (var_count(t) >= (JIX_MEMINT{1} << 31)) {
      errors.record(JIX_M_NOMEMINT64, "JIX_STRINGS");
    } else {
      JIX_HVID fresh = JIX_HeapVarNew(JIX_TYP_PTR, t, JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP)->hvid;
      delete_heapvar(p->types);
      p->types = fresh;
    }
  }
  if (!in_init) {
    int failed = 0;
    JIX_ERRSTATE inner{};
    JIX_itComponentSetProperty(obj, &kw.base, &failed, MSG_SUPPRESS, &inner);
    if (failed) {
      // The earlier error is shown before the component's takes its place.
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      *errors.es = inner;
      errors.any = true;
    }
  }
}

// ---- Property value -----------------------------------------------------------------

JIX_IT_PROPVALUE_DATA *fixed_propvalue(JIX_HEAPVAR *obj) {
  JIX_IT_PROPVALUE_DATA *v = it_propvalue_part(obj);
  fix_up(obj, v->pvalue);
  return v;
}

// Processes the one keyword that the value answers to: its own name.
JIX_VPTR own_keyword(int argc, JIX_VPTR argv[], char *argk, JIX_IT_PROPVALUE_DATA *v, int flags) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int given;
    JIX_VPTR value;
  };
  const std::string name = it_text(v->name);
  const JIX_KW_ITEM table[] = {{name.c_str(), 0, 1, flags, JIX_KW_OFFSET(Kw, given), JIX_KW_OFFSET(Kw, value)},
                               {nullptr, 0, 0, 0, nullptr, nullptr}};
  auto &&[kw, plain, nplain] = jix::KwArgs<Kw>(argc, argv, argk, table, 1);
  return kw.given ? kw.value : nullptr;
}

}  // namespace

// ---- JIXITPROPERTYDESCRIPTOR -------------------------------------------------------------

JIX_VPTR pd_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = jix::KwArgs<ItAttrKw>(argc, argv, argk, kItAttrKeywords, kItMaskInit, 3);
  JIX_HEAPVAR *self = self_of(plain[0]);
  JIX_VPTR id = n > 1 ? plain[1] : nullptr;
  if (!id || id->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(id ? id : plain[0], MSG_LONGJMP);
  const bool have_type = n > 2;
  const JIX_LONG type_arg = have_type ? JIX_LongScalar(plain[2]) : 0;
  JIX_IT_PROPDESC_DATA *d = it_propdesc_part(self);
  d->version = JIX_IT_VERSION;
  const char *text = JIX_VarGetString(id);
  it_set_text(d->name, text);
  if (!JIX_GettokIsValidIdent(text)) JIX_Message(JIX_M_ILLIDENT, MSG_LONGJMP, text);
  it_set_text(d->identifier, upper(text).c_str());
  JIX_LONG type = 0;
  if (have_type)
    type = type_arg;
  else if (kw.type_given && kw.type)
    type = kw.type;
  else if (kw.enumlist_given)
    type = JIX_IT_PROP_ENUMLIST;
  else if (kw.userdef_given)
    type = JIX_IT_PROP_USERDEF;
  else
    JIX_Message(JIX_M_IT_PROPTYPEMISS, MSG_LONGJMP);
  if (type < 0 || type >= JIX_IT_PROP_NTYPES) JIX_Message(JIX_M_IT_PROPBADTYPE, MSG_LONGJMP, static_cast<int>(type));
  if (type == JIX_IT_PROP_ENUMLIST && !kw.enumlist_given)
    JIX_Message(JIX_M_IT_PROPREQATTR, MSG_LONGJMP, "ENUMLIST", "ENUMLIST");
  d->type = static_cast<JIX_INT>(type);
  d->flags = JIX_IT_PROPFLAG_SENSITIVE;
  d->enumlist = 0;
  it_propdesc_apply(d, kw);
  return JIX_GettmpLong(1);
}

void pd_cleanup(int, JIX_VPTR argv[], char *) {
  JIX_IT_PROPDESC_DATA *d = fixed_propdesc(self_of(argv[0]));
  delete_heapvar(d->enumlist);
}

void pd_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[out, plain, nplain] = jix::KwArgs<ItAttrOut>(argc, argv, argk, kItAttrOutKeywords, kItMaskGet);
  it_propdesc_read(fixed_propdesc(self_of(argv[0])), out);
}

void pd_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = jix::KwArgs<ItAttrKw>(argc, argv, argk, kItAttrKeywords, kItMaskSet);
  it_propdesc_apply(fixed_propdesc(self_of(argv[0])), kw);
}

void pd_registerproperty(int, JIX_VPTR[], char *) {
  JIX_Message(JIX_M_IT_NOPROPDESC, MSG_LONGJMP, "JIXitPropertyDescriptor");
}

JIX_VPTR pd_querypropertydescriptor(int, JIX_VPTR[], char *) { return JIX_GettmpObjRef(0); }

// ---- JIXITPARAMETERDESCRIPTOR ----------------------------------------------------------

JIX_VPTR par_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = jix::KwArgs<ParSetKw>(argc, argv, argk, par_set_table().data(), kItMaskInit, 2);
  JIX_HEAPVAR *self = self_of(plain[0]);
  const JIX_HVID id = self->hvid;
  JIX_VPTR structure = n > 1 ? plain[1] : nullptr;
  if (structure && structure->type != JIX_TYP_STRUCT) JIX_MessageVE_STRUC_REQ(structure, MSG_LONGJMP);
  JIX_IT_PARAMDESC_DATA *p = it_paramdesc_part(self);
  p->version = JIX_IT_VERSION;
  p->paramflags = JIX_IT_PARAM_INPUT;
  // A parameter descriptor never gets the default NAME and DESCRIPTION.
  kw.base.register_given = 1;
  kw.base.register_properties = 0;
  JIX_ERRSTATE es{};
  ItErrors errors{&es};
  if (!JIX_itComponentInit(self, &kw.base, MSG_SUPPRESS, &es)) {
    errors.any = true;
  } else {
    par_apply(self, kw, true, errors);
  }
  if (errors.any) {
    delete_heapvar(it_paramdesc_part(self)->types);
    JIX_itComponentCleanup(self, MSG_SUPPRESS, nullptr);
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  }
  if (structure) {
    // Every tag of the structure is a SETPROPERTY keyword of that name.
    JIX_STRUCT_DEF *sdef = structure->value.s.sdef;
    std::vector<JIX_VPTR> values;
    std::string argk(1, '\0');
    struct Free {
      std::vector<JIX_VPTR> &v;
      ~Free() {
        for (JIX_VPTR t : v) JIX_Deltmp(t);
      }
    } release_values{values};
    for (int k = 0; k < sdef->ntags; ++k) {
      values.push_back(JIX_StructGetTagValue(structure, sdef->tags[k].id));
      argk += sdef->tags[k].id->name;
      argk.push_back('\0');
    }
    JIX_ObjCallMethodByString("SETPROPERTY", id, nullptr, static_cast<int>(values.size()), values.data(),
                              argk.data());
  }
  return JIX_GettmpLong(1);
}

void par_cleanup(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  delete_heapvar(fixed_paramdesc(self)->types);
  JIX_itComponentCleanup(self, MSG_LONGJMP, nullptr);
}

void par_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = jix::KwArgs<ParSetKw>(argc, argv, argk, par_set_table().data(), kItMaskSet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  fixed_paramdesc(self);
  JIX_ERRSTATE es{};
  ItErrors errors{&es};
  par_apply(self, kw, false, errors);
  if (errors.any) JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
}

void par_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = jix::KwArgs<ParGetKw>(argc, argv, argk, par_get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_IT_PARAMDESC_DATA *p = fixed_paramdesc(self);
  auto bit = [p](JIX_VPTR out, int b) {
    if (out) store_long(out, (p->paramflags & b) ? 1 : 0);
  };
  bit(kw.by_value, JIX_IT_PARAM_BY_VALUE);
  bit(kw.input, JIX_IT_PARAM_INPUT);
  bit(kw.optarget, JIX_IT_PARAM_OPTARGET);
  bit(kw.optional, JIX_IT_PARAM_OPTIONAL);
  bit(kw.output, JIX_IT_PARAM_OUTPUT);
  if (kw.types)
    if (JIX_HEAPVAR *hv = p->types ? JIX_HeapVarHashFind(p->types) : nullptr) JIX_VarCopy(&hv->var, kw.types);
  kw.base.all = nullptr;  // this class gives no ALL structure
  JIX_itComponentGetProperty(self, &kw.base, nullptr, nullptr, MSG_LONGJMP, nullptr);
}

void par_registerpropertydescriptor(int, JIX_VPTR[], char *) {
  JIX_Message(JIX_M_IT_NOPROPDESC, MSG_LONGJMP, "JIXitParameterDescriptor");
}

// ---- JIXITPROPERTYVALUE ----------------------------------------------------------------

JIX_VPTR pv_init(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_VPTR name = argv[1];
  if (name->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(name, MSG_LONGJMP);
  if (name->type != JIX_TYP_STRING || name->value.str.slen == 0) JIX_MessageVE_REQSTR(name, MSG_LONGJMP);
  JIX_IT_PROPVALUE_DATA *v = it_propvalue_part(self);
  v->version = JIX_IT_VERSION;
  it_set_text(v->name, upper(JIX_VarGetString(name)).c_str());
  v->pvalue = 0;
  return JIX_GettmpLong(1);
}

void pv_cleanup(int, JIX_VPTR argv[], char *) { delete_heapvar(fixed_propvalue(self_of(argv[0]))->pvalue); }

void pv_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  JIX_IT_PROPVALUE_DATA *v = fixed_propvalue(self_of(argv[0]));
  JIX_VPTR out = own_keyword(argc, argv, argk, v, JIX_KW_OUT);
  if (!out) return;
  if (JIX_HEAPVAR *hv = v->pvalue ? JIX_HeapVarHashFind(v->pvalue) : nullptr) JIX_VarCopy(&hv->var, out);
}

void pv_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  JIX_VPTR value = own_keyword(argc, argv, argk, fixed_propvalue(self), JIX_KW_VIN);
  if (!value) return;
  JIX_IT_PROPVALUE_DATA *v = it_propvalue_part(JIX_ObjValidate(id, MSG_LONGJMP));
  if (JIX_HEAPVAR *hv = v->pvalue ? JIX_HeapVarHashFind(v->pvalue) : nullptr) {
    JIX_Delvar(&hv->var);
    JIX_VarCopy_strip(value, &hv->var, 0);
  } else {
    v->pvalue = JIX_HeapVarNew(JIX_TYP_PTR, value, JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP)->hvid;
  }
}

}  // namespace jix
