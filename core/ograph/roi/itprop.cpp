// Property descriptors: registration from native code, the attribute rules,
// finding descriptors, the attribute readers, and reading or writing property
// values of a component by identifier.
#include "ograph/roi/itprop.hpp"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/containers/container.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

// Connects native code with the property descriptors and property values of components.
// Registration builds a descriptor object from the caller's arguments and adds it to the
// component's container, which is made on first use. Attribute keywords are parsed through two
// tables, then written to or read from the descriptor's data. Values take another path: a
// descriptor gives its identifier, that becomes a keyword of GETPROPERTY or SETPROPERTY called by
// name, and typed wrappers check and convert the result. Temporaries returned to a caller are the
// caller's to release.
constexpr size_t kIdentBuf = 1001;  // identifiers are read into buffers of this size

// Gives a pointer into the object's own data, so writes through it change the object. Fetch it
// again after calls that can run other methods, as add_to_component does.
template <class T> T *part_at(JIX_HEAPVAR *obj, const char *cls) {
  return reinterpret_cast<T *>(JIX_ObjGetInstanceData(&obj->var, 0, cls, 0));
}


// The string convention of the readers.
int copy_out(const char *text, size_t length, char *buffer, int size) {
  // Returns 0 when the text fits, otherwise the buffer size it needs, terminator included.
  // "Symbol" into 4 bytes stores "Sym" and returns 7; with no buffer it just returns 7.
  if (!buffer || size < 1) return static_cast<int>(length) + 1;
  if (length == 0) {
    buffer[0] = '\0';
    return 0;
  }
  const bool fits = length <= static_cast<size_t>(size - 1);
  const size_t n = fits ? length : static_cast<size_t>(size - 1);
  for (size_t i = 0; i < n; ++i) buffer[i] = text[i];
  buffer[n] = '\0';
  return fits ? 0 : static_cast<int>(length) + 1;
}

// The member pointer picks the string, so the name, identifier, description and user text readers
// share one path. A result of -1 means that id is no property descriptor.
int read_string(JIX_HVID id, JIX_STRING JIX_IT_PROPDESC_DATA::*field, char *buffer, int size) {
  JIX_IT_PROPDESC_DATA *d = it_propdesc_of(id);
  if (!d) return -1;
  const JIX_STRING &s = d->*field;
  return copy_out(it_text(s), static_cast<size_t>(s.slen), buffer, size);
}

// The identifier in upper case, at most 1000 characters.
std::string upper_ident(const char *identifier) {
  char buf[kIdentBuf];
  JIX_StrBase_strbcopy(buf, identifier, sizeof buf);
  char up[kIdentBuf];
  JIX_StrUpCase(up, buf);
  return up;
}

// A pointer heap variable holding a copy of value, never freed by its count.
JIX_HVID owned_copy(JIX_VPTR value) {
  return JIX_HeapVarNew(JIX_TYP_PTR, value, JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP)->hvid;
}

// The id is cleared even if the variable has already gone, so a second call on the same field does
// nothing.
void delete_heapvar(JIX_HVID &id) {
  if (id && JIX_HeapVarHashFind(id)) JIX_HeapVarDelete(id, nullptr, 0);
  id = 0;
}

void store_string(JIX_VPTR out, const char *text) { JIX_VarCopy(JIX_StrToSTRING(text), out); }


void set_bit(JIX_INT &flags, int bit, UCHAR on) {
  if (on)
    flags = static_cast<JIX_INT>(flags | bit);
  else
    flags = static_cast<JIX_INT>(flags & ~bit);
}

// A double truncated toward zero into 64 bits; NaN gives 0, values beyond
// the range its ends.
JIX_LONG64 truncate64(double v) {
  if (std::isnan(v)) return 0;
  // The constant is 2 to the 63rd, the first double above the 64-bit range. The ends are tested
  // first because C++ leaves an out-of-range conversion undefined. In range, -2.7 becomes -2.
  if (v >= 9.2233720368547758e18) return INT64_MAX;
  if (v <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<JIX_LONG64>(v);
}

// Splits the enumerated-list text at commas (empty fields give no choice)
// into a STRING vector; null when there is no choice.
JIX_VPTR enum_vector(const char *list) {
  // The buffer bounds the list: at most 255 characters of it are split.
  char buf[256];
  JIX_StrBase_strbcopy(buf, list ? list : "", sizeof buf);
  std::vector<std::string> fields;
  std::string cur;
  // The loop has no condition of its own because the terminator also ends a field. "Solid,,Dashed"
  // gives two choices, the last one stored when the terminator is reached.
  for (const char *p = buf;; ++p) {
    if (*p == ',' || *p == '\0') {
      if (!cur.empty()) fields.push_back(cur);
      cur.clear();
      if (!*p) break;
    } else {
      cur.push_back(*p);
    }
  }
  if (fields.empty()) return nullptr;
  JIX_VPTR v = nullptr;
  auto *s = reinterpret_cast<JIX_STRING *>(
      JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(fields.size()), 0, &v));
  for (size_t i = 0; i < fields.size(); ++i) JIX_StrStore(&s[i], fields[i].c_str());
  return v;
}

// Declared ahead because registration calls it, while it in turn registers the two standard
// properties.
void add_to_component(JIX_HEAPVAR *comp, JIX_HVID descriptor);

}  // namespace

// ---- Parts and helpers ----------------------------------------------------------

JIX_IT_COMPONENT_DATA *it_component_part(JIX_HEAPVAR *obj) {
  return part_at<JIX_IT_COMPONENT_DATA>(obj, "JIXITCOMPONENT");
}
JIX_IT_PROPDESC_DATA *it_propdesc_part(JIX_HEAPVAR *obj) {
  return part_at<JIX_IT_PROPDESC_DATA>(obj, "JIXITPROPERTYDESCRIPTOR");
}
JIX_IT_PARAMDESC_DATA *it_paramdesc_part(JIX_HEAPVAR *obj) {
  return part_at<JIX_IT_PARAMDESC_DATA>(obj, "JIXITPARAMETERDESCRIPTOR");
}
JIX_IT_PROPVALUE_DATA *it_propvalue_part(JIX_HEAPVAR *obj) {
  return part_at<JIX_IT_PROPVALUE_DATA>(obj, "JIXITPROPERTYVALUE");
}

// Answers null, without a message, for a zero id, a vanished variable, a non-object or a class
// without the descriptor part. The readers below rely on this to accept any id.
JIX_IT_PROPDESC_DATA *it_propdesc_of(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!hv || !(hv->flags & JIX_HV_OBJ) || hv->var.type != JIX_TYP_STRUCT) return nullptr;
  JIX_STRUCT_DEF *sdef = hv->var.value.s.sdef;
  // The offset is found by tag name, so a subclass that carries the descriptor part elsewhere in
  // its structure works too.
  JIX_MEMINT off = JIX_StructTagInfoByName(sdef, "JIXITPROPERTYDESCRIPTOR_TOP", 0, nullptr);
  if (off < 0) return nullptr;
  return reinterpret_cast<JIX_IT_PROPDESC_DATA *>(hv->var.value.s.arr->data + off);
}

// Never null, so callers can pass the result straight to C string routines.
const char *it_text(const JIX_STRING &s) { return s.slen > 0 && s.s ? s.s : ""; }

// The old string is released before the new one is stored, so text must not point into d itself.
void it_set_text(JIX_STRING &d, const char *text) {
  JIX_StrDelete(&d, 1);
  JIX_StrStore(&d, text);
}

void ItErrors::record(int code, const char *a, const char *b) {
  // Only the latest error stays in es. With three errors, the first two are issued as information
  // messages when their successors arrive, and the third is left for the caller to raise.
  if (any) JIX_MessageThrowErrstate(MSG_INFO, es);
  JIX_MessageSyscode2(code, 0, 0, MSG_SUPPRESS, es, a, b);
  any = true;
}

// ---- Attribute keywords ------------------------------------------------------------

#define OFF(f) JIX_KW_OFFSET(ItAttrKw, f)
// The entries stay in alphabetical order, and new ones must be put in their place. The type
// keywords, from BOOLEAN to THICKNESS, all share one field and carry only the INIT mask, so a type
// can be chosen at creation but not through a later set.
const JIX_KW_ITEM kItAttrKeywords[] = {
    {"ADVANCED_ONLY", JIX_TYP_BYTE, kItMaskInit | kItMaskSet, 0, OFF(advanced_given), OFF(advanced)},
    {"BOOLEAN", JIX_TYP_LONG, kItMaskInit, JIX_KW_VALUE | JIX_IT_PROP_BOOLEAN, OFF(type_given), OFF(type)},
    {"COLOR", JIX_TYP_LONG, kItMaskInit, JIX_KW_VALUE | JIX_IT_PROP_COLOR, OFF(type_given), OFF(type)},
    {"DESCRIPTION", JIX_TYP_STRING, kItMaskInit | kItMaskSet, 0, OFF(description_given), OFF(description)},
    {"ENUMLIST", 0, kItMaskInit | kItMaskSet, JIX_KW_VIN, OFF(enumlist_given), OFF(enumlist)},
    {"FILLPATTERN", JIX_TYP_LONG, kItMaskInit, JIX_KW_VALUE | JIX_IT_PROP_FILLPATTERN, OFF(type_given), OFF(type)},
    {"FLOAT", JIX_TYP_LONG, kItMaskInit, JIX_KW_VALUE | JIX_IT_PROP_FLOAT, OFF(type_given), OFF(type)},
    {"HIDE", JIX_TYP_BYTE, kItMaskInit | kItMaskSet, 0, OFF(hide_given), OFF(hide)},
    {"INTEGER", JIX_TYP_LONG, kItMaskInit, JIX_KW_VALUE | JIX_IT_PROP_INTEGER, OFF(type_given), OFF(type)},
    {"LINESTYLE", JIX_TYP_LONG, kItMaskInit, JIX_KW_VALUE | JIX_IT_PROP_LINESTYLE, OFF(type_given), OFF(type)},
    {"NAME", JIX_TYP_STRING, kItMaskInit | kItMaskSet, 0, OFF(name_given), OFF(name)},
    {"SENSITIVE", JIX_TYP_BYTE, kItMaskInit | kItMaskSet, 0, OFF(sensitive_given), OFF(sensitive)},
    {"STRING", JIX_TYP_LONG, kItMaskInit, JIX_KW_VALUE | JIX_IT_PROP_STRING, OFF(type_given), OFF(type)},
    {"SYMBOL", JIX_TYP_LONG, kItMaskInit, JIX_KW_VALUE | JIX_IT_PROP_SYMBOL, OFF(type_given), OFF(type)},
    {"THICKNESS", JIX_TYP_LONG, kItMaskInit, JIX_KW_VALUE | JIX_IT_PROP_THICKNESS, OFF(type_given), OFF(type)},
    {"UNDEFINED", JIX_TYP_BYTE, kItMaskInit | kItMaskSet, 0, OFF(undefined_given), OFF(undefined)},
    {"USERDEF", JIX_TYP_STRING, kItMaskInit | kItMaskSet, 0, OFF(userdef_given), OFF(userdef)},
    {"VALID_RANGE", 0, kItMaskInit | kItMaskSet, JIX_KW_VIN, OFF(range_given), OFF(range)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef OFF

// A keyword that was not asked for leaves its output pointer null, which is what it_propdesc_read
// tests. The entry has no separate given flag.
#define OUT(k, f) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ItAttrOut, f) }
const JIX_KW_ITEM kItAttrOutKeywords[] = {OUT("ADVANCED_ONLY", advanced),
                                          OUT("DESCRIPTION", description),
                                          OUT("ENUMLIST", enumlist),
                                          OUT("HIDE", hide),
                                          OUT("NAME", name),
                                          OUT("PROPERTY_IDENTIFIER", identifier),
                                          OUT("SENSITIVE", sensitive),
                                          OUT("TYPE", type),
                                          OUT("UNDEFINED", undefined),
                                          OUT("USERDEF", userdef),
                                          OUT("VALID_RANGE", range),
                                          {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef OUT

void it_propdesc_set_range(JIX_IT_PROPDESC_DATA *d, JIX_VPTR value) {
  const JIX_MEMINT n = var_count(value);
  // A scalar or a one-element value removes the range. Reading a descriptor without a range gives
  // the scalar 0, so that result can be set back unchanged.
  if (n <= 1) {
    d->flags = static_cast<JIX_INT>(d->flags & ~JIX_IT_PROPFLAG_RANGE);
    for (int i = 0; i < 3; ++i) {
      d->valid_range[i] = 0;
      d->int_valid_range[i] = 0;
    }
    return;
  }
  // At most three values are kept: minimum, maximum, increment.
  const JIX_MEMINT kept = n < 3 ? n : 3;
  const bool integer = d->type == JIX_IT_PROP_INTEGER;
  // Integers are converted to 64-bit integers rather than doubles, because a double stops being
  // exact beyond 2 to the 53rd. The type must therefore be set before the range.
  JIX_VPTR conv = JIX_VarTypeConvert(value, integer ? JIX_TYP_LONG64 : JIX_TYP_DOUBLE);
  JIX_MEMINT count = 0;
  char *data = nullptr;
  JIX_VarGetData(conv, &count, &data, 0);
  if (integer) {
    // The increment is cleared first because a two-element value does not reach it: [0, 100] on an
    // integer property ends as 0, 100, 0.
    d->int_valid_range[2] = 0;
    std::memcpy(d->int_valid_range, data, sizeof(JIX_LONG64) * static_cast<size_t>(kept));
  } else {
    d->valid_range[2] = 0.0;
    std::memcpy(d->valid_range, data, sizeof(double) * static_cast<size_t>(kept));
  }
  // The conversion can hand back its own input, which belongs to the caller and must not be
  // released here.
  if (conv != value) JIX_Deltmp(conv);
  d->flags = static_cast<JIX_INT>(d->flags | JIX_IT_PROPFLAG_RANGE);
}

void it_propdesc_int_range(JIX_IT_PROPDESC_DATA *d) {
  // Zero minimum and maximum are read as integers not filled in yet. The doubles are then
  // truncated, so 0.5 to 9.9 becomes 0 to 9, while an integer range that was set directly stays as
  // it is.
  if (!(d->flags & JIX_IT_PROPFLAG_RANGE) || d->int_valid_range[0] != 0 || d->int_valid_range[1] != 0) return;
  for (int i = 0; i < 3; ++i) d->int_valid_range[i] = truncate64(d->valid_range[i]);
}

// Changes only the attributes given. Fields are applied in order, so when a wrong ENUMLIST type
// raises its error, the ones before it have already changed. The type keyword is not handled here;
// the caller must have stored the type, since the range depends on it.
void it_propdesc_apply(JIX_IT_PROPDESC_DATA *d, const ItAttrKw &kw) {
  if (kw.description_given) it_set_text(d->description, it_text(kw.description));
  if (kw.hide_given) set_bit(d->flags, JIX_IT_PROPFLAG_HIDE, kw.hide);
  if (kw.name_given) it_set_text(d->name, it_text(kw.name));
  if (kw.sensitive_given) set_bit(d->flags, JIX_IT_PROPFLAG_SENSITIVE, kw.sensitive);
  if (kw.advanced_given) set_bit(d->flags, JIX_IT_PROPFLAG_ADVANCED_ONLY, kw.advanced);
  if (kw.undefined_given) set_bit(d->flags, JIX_IT_PROPFLAG_UNDEFINED, kw.undefined);
  if (kw.enumlist_given) {
    if (kw.enumlist->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(kw.enumlist, MSG_LONGJMP);
    // The new copy is made before the old list is deleted, so a failure while copying leaves the
    // descriptor with its old list.
    JIX_HVID fresh = owned_copy(kw.enumlist);
    delete_heapvar(d->enumlist);
    d->enumlist = fresh;
  }
  if (kw.userdef_given) it_set_text(d->userdef, it_text(kw.userdef));
  if (kw.range_given) it_propdesc_set_range(d, kw.range);
}

// Fills only the outputs that were asked for. Flags come back as 0 or 1 whatever their bit
// position.
void it_propdesc_read(JIX_IT_PROPDESC_DATA *d, const ItAttrOut &out) {
  auto bit = [d](int b) { return static_cast<JIX_LONG>((d->flags & b) ? 1 : 0); };
  if (out.description) store_string(out.description, it_text(d->description));
  if (out.name) store_string(out.name, it_text(d->name));
  if (out.identifier) store_string(out.identifier, it_text(d->identifier));
  if (out.userdef) store_string(out.userdef, it_text(d->userdef));
  if (out.type) {
    JIX_INT t = d->type;
    JIX_StoreScalar(out.type, JIX_TYP_INT, &t);
  }
  if (out.hide) store_long(out.hide, bit(JIX_IT_PROPFLAG_HIDE));
  if (out.sensitive) store_long(out.sensitive, bit(JIX_IT_PROPFLAG_SENSITIVE));
  if (out.advanced) store_long(out.advanced, bit(JIX_IT_PROPFLAG_ADVANCED_ONLY));
  if (out.undefined) store_long(out.undefined, bit(JIX_IT_PROPFLAG_UNDEFINED));
  if (out.enumlist) {
    // The list lives in a heap variable that may have gone; an empty string then stands for no
    // list.
    JIX_HEAPVAR *hv = d->enumlist ? JIX_HeapVarHashFind(d->enumlist) : nullptr;
    if (hv && hv->var.type != JIX_TYP_UNDEF)
      JIX_VarCopy(&hv->var, out.enumlist);
    else
      store_string(out.enumlist, "");
  }
  if (out.range) {
    if (!(d->flags & JIX_IT_PROPFLAG_RANGE)) {
      store_long(out.range, 0);
    } else if (d->type == JIX_IT_PROP_INTEGER) {
      // Integer properties may hold their range only as doubles, so the integer form is completed
      // before it is copied out.
      it_propdesc_int_range(d);
      JIX_VPTR v = nullptr;
      std::memcpy(JIX_MakeTempVector(JIX_TYP_LONG64, 3, 1, &v), d->int_valid_range, sizeof d->int_valid_range);
      JIX_VarCopy(v, out.range);
    } else {
      JIX_VPTR v = nullptr;
      std::memcpy(JIX_MakeTempVector(JIX_TYP_DOUBLE, 3, 1, &v), d->valid_range, sizeof d->valid_range);
      JIX_VarCopy(v, out.range);
    }
  }
}

// ---- Registration ----------------------------------------------------------------

void it_register_property(int argc, JIX_VPTR argv[], char *argk) {
  JIX_HEAPVAR *comp = self_of(argv[0]);
  const JIX_HVID comp_id = comp->hvid;
  // The descriptor is made with the same arguments, the class name in place
  // of the component.
  std::vector<JIX_VPTR> args(argv, argv + argc);
  // Temps releases the class name and the new object reference on every way out, also when an
  // error unwinds.
  Temps temps;
  args[0] = temps.add(JIX_StrToSTRING("JIXITPROPERTYDESCRIPTOR"));
  JIX_VPTR made = temps.add(JIX_ObjNew(argc, args.data(), argk));
  const JIX_HVID desc = made->value.hvid;
  JIX_HEAPVAR *dhv = desc ? JIX_HeapVarHashFind(desc) : nullptr;
  // No object means the descriptor was not created; nothing is added, and no message is issued
  // here.
  if (!dhv) return;
  // Keeps the descriptor from being destroyed when its reference count falls, as it does when the
  // temporary reference is released at the end.
  dhv->flags |= JIX_HV_NOAUTO;
  // Creating the descriptor runs its initialisation, during which the component could vanish, so
  // the old pointer is not trusted.
  comp = JIX_ObjValidate(comp_id, MSG_LONGJMP);
  // A version of 0 marks a component whose initialisation never ran.
  if (it_component_part(comp)->version == 0) {
    // Refused: the descriptor goes at once.
    JIX_ObjDestroy(1, &made, nullptr);
    JIX_Message(JIX_M_IT_NOPROPDESC, MSG_LONGJMP, "JIXitComponent::Init has not been called");
  }
  add_to_component(comp, desc);
}

namespace {

void add_to_component(JIX_HEAPVAR *comp, JIX_HVID descriptor) {
  const JIX_HVID comp_id = comp->hvid;
  JIX_IT_COMPONENT_DATA *c = it_component_part(comp);
  // The container is made with the first property, or again if the earlier one has been destroyed.
  if (!c->propertydescriptors || !JIX_HeapVarHashFind(c->propertydescriptors)) {
    Temps temps;
    JIX_VPTR cls = temps.add(JIX_StrToSTRING("JIX_CONTAINER"));
    JIX_VPTR made = temps.add(JIX_ObjNew(1, &cls, nullptr));
    JIX_HVID cont = made->value.hvid;
    comp = JIX_ObjValidate(comp_id, MSG_LONGJMP);
    c = it_component_part(comp);
    // Stored before the standard properties are created. Those calls come back into this function,
    // and finding the container already here is what stops them from making another.
    c->propertydescriptors = cont;
    // The field is a plain id that counts for nothing by itself. Without this reference the
    // container would lose its last one when the temporary is released.
    JIX_HeapIncrRefCount(&cont, 1);
    if (!(comp->flags & JIX_HV_ITPROPS)) {
      // Set before the two calls below so that they run once for a component. Registering COLOR
      // first gives the order NAME, DESCRIPTION, COLOR.
      comp->flags |= JIX_HV_ITPROPS;
      JIX_itCreatePropertyDescriptor(comp, "NAME", "Name", JIX_IT_PROP_STRING, 0, 1, 0, "Name", "", 0, 0, 0);
      JIX_itCreatePropertyDescriptor(comp, "DESCRIPTION", "Description", JIX_IT_PROP_STRING, 0, 1, 0, "Description",
                                     "", 0, 0, 0);
      comp = JIX_ObjValidate(comp_id, MSG_LONGJMP);
      c = it_component_part(comp);
    }
  }
  Temps temps;
  JIX_VPTR ref = temps.add(JIX_GettmpObjRef(descriptor));
  // Calls the container's method by name, with the descriptor passed as a temporary object
  // reference.
  JIX_ObjCallMethodByString("ADD", c->propertydescriptors, nullptr, 1, &ref, nullptr);
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

// Builds the same argument list that a call of the registration method would have and passes it
// on. Null strings are taken as empty.
void JIX_itCreatePropertyDescriptor(JIX_HEAPVAR *component, const char *identifier, const char *name, int type,
                                    int hide, int sensitive, int advanced_only, const char *description,
                                    const char *enumlist, double range_min, double range_max,
                                    double range_increment) {
  Temps temps;
  std::vector<JIX_VPTR> argv;
  std::string argk;
  // argv and argk must grow together: a positional argument adds an empty name, a keyword its own
  // name. Three positionals and ADVANCED_ONLY give three null bytes followed by "ADVANCED_ONLY"
  // and its null.
  auto positional = [&](JIX_VPTR v) {
    argv.push_back(temps.add(v));
    argk.push_back('\0');
  };
  auto keyword = [&](const char *kw, JIX_VPTR v) {
    argv.push_back(temps.add(v));
    argk += kw;
    argk.push_back('\0');
  };
  positional(JIX_GettmpObjRef(component->hvid));
  positional(JIX_StrToSTRING(identifier ? identifier : ""));
  positional(JIX_GettmpLong(type));
  // The keywords are added in alphabetical order, the order the keyword table uses; keep a new one
  // in its place.
  keyword("ADVANCED_ONLY", JIX_GettmpLong(advanced_only));
  keyword("DESCRIPTION", JIX_StrToSTRING(description ? description : ""));
  if (type == JIX_IT_PROP_ENUMLIST) {
    JIX_VPTR list = enum_vector(enumlist);
    // The array routines have no empty vector: a list without a choice is refused.
    if (!list) JIX_Message(JIX_M_IT_PROPREQATTR, MSG_LONGJMP, "ENUMLIST", "ENUMLIST");
    keyword("ENUMLIST", list);
  }
  keyword("HIDE", JIX_GettmpLong(hide));
  keyword("NAME", JIX_StrToSTRING(name ? name : ""));
  keyword("SENSITIVE", JIX_GettmpLong(sensitive));
  // Zero for both minimum and maximum means no range, and the increment alone does not create one.
  // Otherwise all three values are passed, and an integer property converts them when it stores
  // them.
  if (range_min != 0 || range_max != 0) {
    JIX_VPTR r = nullptr;
    auto *d = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 3, 1, &r));
    d[0] = range_min;
    d[1] = range_max;
    d[2] = range_increment;
    keyword("VALID_RANGE", r);
  }
  it_register_property(static_cast<int>(argv.size()), argv.data(), argk.data());
}

// The returned ids point into the temporary in *holder. The caller reads them first and then
// releases the holder. With no descriptors the result and the holder are null and the count is 0.
JIX_HVID *JIX_itComponentGetAllPropertyDescriptors(JIX_HVID component, JIX_MEMINT *count, JIX_VPTR *holder) {
  *count = 0;
  *holder = nullptr;
  if (!component || !JIX_HeapVarHashFind(component)) return nullptr;
  JIX_VPTR result = JIX_Gettmp();
  // The method is called by name and may raise an error; the temporary is released before the
  // error travels on.
  try {
    JIX_ObjCallMethodByString("_GETALLPROPERTYDESCRIPTORS", component, result, 0, nullptr, nullptr);
  } catch (...) {
    JIX_Deltmp(result);
    throw;
  }
  if (result->type != JIX_TYP_OBJREF) {
    JIX_Deltmp(result);
    return nullptr;
  }
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(result, &n, &data, 0);
  auto *ids = reinterpret_cast<JIX_HVID *>(data);
  // A single null reference is how the method reports an empty list, not a descriptor to count.
  if (n == 1 && ids[0] == 0) {
    JIX_Deltmp(result);
    return nullptr;
  }
  *count = n;
  *holder = result;
  return ids;
}

JIX_MEMINT JIX_itComponentGetPropertyCount(JIX_HVID component) {
  JIX_MEMINT n = 0;
  JIX_VPTR holder = nullptr;
  JIX_itComponentGetAllPropertyDescriptors(component, &n, &holder);
  if (holder) JIX_Deltmp(holder);
  return n;
}

// Compares without regard to case and returns the first match, or 0. Both names are read into
// buffers of 1001 bytes, so the searched one is cut at 1000 characters.
JIX_HVID JIX_itComponentFindPropertyDescriptor(JIX_HVID component, const char *identifier) {
  if (!identifier) return 0;
  char want[kIdentBuf];
  JIX_StrBase_strbcopy(want, identifier, sizeof want);
  JIX_MEMINT n = 0;
  JIX_VPTR holder = nullptr;
  JIX_HVID *ids = JIX_itComponentGetAllPropertyDescriptors(component, &n, &holder);
  JIX_HVID found = 0;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    char have[kIdentBuf];
    if (JIX_itPropDescGetIdentifier(ids[i], have, sizeof have) != 0) break;
    if (strcasecmp(want, have) == 0) {
      found = ids[i];
      break;
    }
  }
  // The found id was copied out of the holder's data, so it stays valid after this release.
  if (holder) JIX_Deltmp(holder);
  return found;
}

int JIX_itPropDescGetName(JIX_HVID d, char *buffer, int size) {
  return read_string(d, &JIX_IT_PROPDESC_DATA::name, buffer, size);
}
int JIX_itPropDescGetIdentifier(JIX_HVID d, char *buffer, int size) {
  return read_string(d, &JIX_IT_PROPDESC_DATA::identifier, buffer, size);
}
int JIX_itPropDescGetDescription(JIX_HVID d, char *buffer, int size) {
  return read_string(d, &JIX_IT_PROPDESC_DATA::description, buffer, size);
}

// Returns what the other string readers return, but reports through errstate when the id is no
// descriptor. The identifier in the message is then empty, as there is nothing to read it from. A
// buffer that is too small gives no message.
int JIX_itPropDescGetUserdef(JIX_HVID d, char *buffer, int size, int action, JIX_ERRSTATE *errstate) {
  int r = read_string(d, &JIX_IT_PROPDESC_DATA::userdef, buffer, size);
  if (r == -1) {
    char id[kIdentBuf] = "";
    JIX_MessageSyscode2(JIX_M_WIDGET_PSCONVERT, 0, 0, action, errstate, "Userdef", id);
  }
  return r;
}

// A result of -1 means that the id is no property descriptor; the same holds for the flags reader
// below.
int JIX_itPropDescGetType(JIX_HVID d) {
  JIX_IT_PROPDESC_DATA *p = it_propdesc_of(d);
  return p ? p->type : -1;
}

int JIX_itPropDescGetFlags(JIX_HVID d) {
  JIX_IT_PROPDESC_DATA *p = it_propdesc_of(d);
  return p ? p->flags : -1;
}

int JIX_itPropDescGetValidRange(JIX_HVID d, double *min, double *max, double *inc, int action,
                                JIX_ERRSTATE *errstate) {
  JIX_IT_PROPDESC_DATA *p = it_propdesc_of(d);
  // The outputs are cleared before the test, so a caller that ignores the 0 result still reads
  // zeros. Each output pointer may be null.
  if (min) *min = 0;
  if (max) *max = 0;
  if (inc) *inc = 0;
  if (!p || !(p->flags & JIX_IT_PROPFLAG_RANGE)) {
    JIX_MessageSyscode2(JIX_M_WIDGET_PSCONVERT, 0, 0, action, errstate, "Range", p ? it_text(p->identifier) : "");
    return 0;
  }
  if (min) *min = p->valid_range[0];
  if (max) *max = p->valid_range[1];
  if (inc) *inc = p->valid_range[2];
  return 1;
}

int JIX_itPropDescGetIntValidRange(JIX_HVID d, JIX_LONG64 *min, JIX_LONG64 *max, JIX_LONG64 *inc, int action,
                                   JIX_ERRSTATE *errstate) {
  JIX_IT_PROPDESC_DATA *p = it_propdesc_of(d);
  if (min) *min = 0;
  if (max) *max = 0;
  if (inc) *inc = 0;
  if (!p || !(p->flags & JIX_IT_PROPFLAG_RANGE)) {
    JIX_MessageSyscode2(JIX_M_WIDGET_PSCONVERT, 0, 0, action, errstate, "Range", p ? it_text(p->identifier) : "");
    return 0;
  }
  // May write the truncated integers into the descriptor, so this reader can change its data.
  it_propdesc_int_range(p);
  if (min) *min = p->int_valid_range[0];
  if (max) *max = p->int_valid_range[1];
  if (inc) *inc = p->int_valid_range[2];
  return 1;
}

// Returns -1 for an id that is no descriptor, and 0 for another type or a list that is missing or
// not made of strings.
int JIX_itPropDescGetEnumCount(JIX_HVID d) {
  JIX_IT_PROPDESC_DATA *p = it_propdesc_of(d);
  if (!p) return -1;
  if (p->type != JIX_IT_PROP_ENUMLIST) return 0;
  JIX_HEAPVAR *hv = p->enumlist ? JIX_HeapVarHashFind(p->enumlist) : nullptr;
  if (!hv || hv->var.type != JIX_TYP_STRING) return 0;
  return static_cast<int>(var_count(&hv->var));
}

// Negative results tell the failures apart: -1 no descriptor, -2 not an enumerated list, -3 index
// out of range. Other results are those of copy_out, so a positive one is the buffer size needed.
int JIX_itPropDescGetEnumName(JIX_HVID d, int index, char *buffer, int size) {
  JIX_IT_PROPDESC_DATA *p = it_propdesc_of(d);
  if (!p) return -1;
  if (p->type != JIX_IT_PROP_ENUMLIST) return -2;
  const int n = JIX_itPropDescGetEnumCount(d);
  if (index < 0 || index >= n) return -3;
  // Needs no null test: an index passed the check only if the count was above 0, which requires an
  // existing string variable.
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(p->enumlist);
  JIX_MEMINT count = 0;
  char *data = nullptr;
  JIX_VarGetData(&hv->var, &count, &data, 0);
  const JIX_STRING &s = reinterpret_cast<JIX_STRING *>(data)[index];
  return copy_out(it_text(s), static_cast<size_t>(s.slen), buffer, size);
}

// Asks through the GETPROPERTY method, so a subclass's own version answers. On 1 the temporary in
// *value belongs to the caller; on 0 it is null.
int JIX_itGetPropertyByIdentifier(JIX_HVID component, const char *identifier, JIX_VPTR *value) {
  *value = nullptr;
  const std::string id = upper_ident(identifier ? identifier : "");
  // The leading empty entry stands for the object, and the keyword name after it belongs to the
  // one argument. NAME gives a null byte, "NAME" and another null.
  std::string argk(1, '\0');
  argk += id;
  argk.push_back('\0');
  JIX_VPTR t = JIX_Gettmp();
  t->flags = static_cast<UCHAR>(t->flags & ~JIX_VAR_TEMP);  // stored into as a named variable
  try {
    JIX_ObjCallMethodByString("GETPROPERTY", component, nullptr, 1, &t, argk.data());
  } catch (...) {
    // The flag must be back before the variable is released as a temporary, on this path and on
    // the normal one.
    t->flags |= JIX_VAR_TEMP;
    JIX_Deltmp(t);
    throw;
  }
  t->flags |= JIX_VAR_TEMP;
  // A variable that is still undefined means that no value was supplied. One marked as null was
  // deliberately set and counts as a value.
  if (t->type == JIX_TYP_UNDEF && !(t->flags & JIX_VAR_NULL)) {
    JIX_Deltmp(t);
    return 0;
  }
  *value = t;
  return 1;
}

// A null identifier is ignored. The value stays the caller's, to be released after the call if it
// is a temporary.
void JIX_itSetPropertyByIdentifier(JIX_HVID component, const char *identifier, JIX_VPTR value) {
  if (!identifier) return;
  const std::string id = upper_ident(identifier);
  std::string argk(1, '\0');
  argk += id;
  argk.push_back('\0');
  JIX_ObjCallMethodByString("SETPROPERTY", component, nullptr, 1, &value, argk.data());
}

int JIX_itGetPropertyValue(JIX_HVID component, JIX_HVID descriptor, JIX_VPTR *value, int action,
                           JIX_ERRSTATE *errstate) {
  *value = nullptr;
  char id[kIdentBuf];
  // Any nonzero result stops here: no descriptor, or an identifier too long for the buffer, which
  // would name another property once cut.
  if (JIX_itPropDescGetIdentifier(descriptor, id, sizeof id) != 0) {
    JIX_MessageSyscode2(JIX_M_WIDGET_PSNOID, 0, 0, action, errstate);
    return 0;
  }
  if (!JIX_itGetPropertyByIdentifier(component, id, value)) {
    JIX_MessageSyscode2(JIX_M_WIDGET_PSNOVALUE, 0, 0, action, errstate, id);
    return 0;
  }
  return 1;
}

int JIX_itCheckPropertyValue(JIX_HVID descriptor, JIX_VPTR value, int type, JIX_MEMINT max_elements,
                             const char *type_word, int action, JIX_ERRSTATE *errstate) {
  const bool is_array = (value->flags & JIX_VAR_ARRAY) != 0;
  // The limit applies to arrays only. With a limit of 1, a scalar and a one-element array pass and
  // a two-element array fails; an array tied to a file is refused whatever its length.
  bool fits = !is_array || (!(value->flags & JIX_VAR_FILE) && value->value.arr->n_elts <= max_elements);
  // Tests only whether the types can be converted. The value itself is left alone, and the typed
  // readers convert it afterwards.
  fits = fits && JIX_ConvertMatrixEntry(value->type, type);
  if (fits) return 1;
  char id[kIdentBuf] = "";
  JIX_itPropDescGetIdentifier(descriptor, id, sizeof id);
  JIX_MessageSyscode2(JIX_M_WIDGET_PSCONVERT, 0, 0, action, errstate, type_word, id);
  return 0;
}

// The property type decides what value must point to: a C string, a 64-bit integer, a double for
// FLOAT, three bytes for COLOR, or a JIX_LONG for the remaining listed types. An unlisted type
// gives null.
JIX_VPTR JIX_itPropValueToVar(int property_type, const void *value) {
  switch (property_type) {
    case JIX_IT_PROP_USERDEF:
    case JIX_IT_PROP_STRING: return JIX_StrToSTRING(static_cast<const char *>(value));
    case JIX_IT_PROP_INTEGER: {
      JIX_LONG64 v;
      // Copying the bytes avoids any demand on the alignment or declared type of the caller's
      // storage.
      std::memcpy(&v, value, sizeof v);
      return JIX_GettmpLong64(v);
    }
    case JIX_IT_PROP_FLOAT: {
      double v;
      std::memcpy(&v, value, sizeof v);
      return JIX_GettmpDouble(v);
    }
    case JIX_IT_PROP_COLOR: {
      JIX_VPTR v = nullptr;
      std::memcpy(JIX_MakeTempVector(JIX_TYP_BYTE, 3, 1, &v), value, 3);
      return v;
    }
    case JIX_IT_PROP_BOOLEAN:
    case JIX_IT_PROP_LINESTYLE:
    case JIX_IT_PROP_SYMBOL:
    case JIX_IT_PROP_THICKNESS:
    case JIX_IT_PROP_ENUMLIST:
    case JIX_IT_PROP_FILLPATTERN: {
      JIX_LONG v;
      std::memcpy(&v, value, sizeof v);
      return JIX_GettmpLong(v);
    }
    default: return nullptr;
  }
}

}  // extern "C"

namespace jix {
namespace {

// Fetches and checks a value; null after a message.
JIX_VPTR fetch_checked(JIX_HVID component, JIX_HVID descriptor, int type, JIX_MEMINT max, const char *word,
                       int action, JIX_ERRSTATE *errstate) {
  // The one place where a value is both fetched and checked. A rejected value is released here, so
  // the caller owns something only when the result is not null.
  JIX_VPTR v = nullptr;
  if (!JIX_itGetPropertyValue(component, descriptor, &v, action, errstate)) return nullptr;
  if (!JIX_itCheckPropertyValue(descriptor, v, type, max, word, action, errstate)) {
    JIX_Deltmp(v);
    return nullptr;
  }
  return v;
}

// Returns 1 whenever it returns; a failure in SETPROPERTY arrives as an exception, and the
// temporary is released before it passes on. The type only selects the conversion and is not
// compared with the property's own.
int set_with(JIX_HVID component, const char *identifier, int type, const void *value) {
  JIX_VPTR v = JIX_itPropValueToVar(type, value);
  try {
    JIX_itSetPropertyByIdentifier(component, identifier, v);
  } catch (...) {
    JIX_Deltmp(v);
    throw;
  }
  JIX_Deltmp(v);
  return 1;
}

}  // namespace
}  // namespace jix

extern "C" {

int JIX_itGetPropertyInteger(JIX_HVID component, JIX_HVID descriptor, JIX_LONG64 *out, const char *type_word,
                             int action, JIX_ERRSTATE *errstate) {
  JIX_VPTR v = fetch_checked(component, descriptor, JIX_TYP_LONG64, 1, type_word, action, errstate);
  if (!v) return 0;
  JIX_LONG64 r = JIX_Long64Scalar(v);
  // The value is read into a local first, because the temporary is gone after this. A null out
  // still performs the fetch and the checks.
  JIX_Deltmp(v);
  if (out) *out = r;
  return 1;
}

// Serves the wrappers below as well. Their type word is used only in the error message and does
// not alter the conversion.
int JIX_itGetPropertyLong(JIX_HVID component, JIX_HVID descriptor, JIX_LONG *out, const char *type_word, int action,
                          JIX_ERRSTATE *errstate) {
  JIX_VPTR v = fetch_checked(component, descriptor, JIX_TYP_LONG, 1, type_word, action, errstate);
  if (!v) return 0;
  JIX_LONG r = JIX_LongScalar(v);
  JIX_Deltmp(v);
  if (out) *out = r;
  return 1;
}

int JIX_itGetPropertyBoolean(JIX_HVID c, JIX_HVID d, JIX_LONG *out, int action, JIX_ERRSTATE *es) {
  return JIX_itGetPropertyLong(c, d, out, "Boolean", action, es);
}
int JIX_itGetPropertyFillpattern(JIX_HVID c, JIX_HVID d, JIX_LONG *out, int action, JIX_ERRSTATE *es) {
  return JIX_itGetPropertyLong(c, d, out, "Fillpattern", action, es);
}
int JIX_itGetPropertySymbol(JIX_HVID c, JIX_HVID d, JIX_LONG *out, int action, JIX_ERRSTATE *es) {
  return JIX_itGetPropertyLong(c, d, out, "Symbol", action, es);
}
int JIX_itGetPropertyThickness(JIX_HVID c, JIX_HVID d, JIX_LONG *out, int action, JIX_ERRSTATE *es) {
  return JIX_itGetPropertyLong(c, d, out, "Thickness", action, es);
}
int JIX_itGetPropertyEnumlist(JIX_HVID c, JIX_HVID d, JIX_LONG *out, int action, JIX_ERRSTATE *es) {
  return JIX_itGetPropertyLong(c, d, out, "Enumlist", action, es);
}

int JIX_itGetPropertyLinestyle(JIX_HVID component, JIX_HVID descriptor, JIX_LONG *out, int action,
                               JIX_ERRSTATE *errstate) {
  // Two elements are allowed here, unlike for the other integer-valued properties, since a line
  // style may also be a two-element pattern.
  JIX_VPTR v = fetch_checked(component, descriptor, JIX_TYP_LONG, 2, "Linestyle", action, errstate);
  if (!v) return 0;
  // A pattern cannot be returned as one number, so two elements give -1, while a scalar or a
  // one-element array gives its value.
  JIX_LONG r = var_count(v) == 1 ? JIX_LongScalar(v) : -1;
  JIX_Deltmp(v);
  if (out) *out = r;
  return 1;
}

int JIX_itGetPropertyFloat(JIX_HVID component, JIX_HVID descriptor, double *out, int action,
                           JIX_ERRSTATE *errstate) {
  JIX_VPTR v = fetch_checked(component, descriptor, JIX_TYP_DOUBLE, 1, "Float", action, errstate);
  if (!v) return 0;
  double r = JIX_DoubleScalar(v);
  JIX_Deltmp(v);
  if (out) *out = r;
  return 1;
}

// Any value convertible to a string is accepted, not just strings. When the text is too long, the
// result is the size needed: "blue" into 3 bytes stores "bl" and returns 5.
int JIX_itGetPropertyString(JIX_HVID component, JIX_HVID descriptor, char *buffer, int size, int action,
                            JIX_ERRSTATE *errstate) {
  JIX_VPTR v = nullptr;
  if (!JIX_itGetPropertyValue(component, descriptor, &v, action, errstate)) return -1;
  if (!JIX_itCheckPropertyValue(descriptor, v, JIX_TYP_STRING, 1, "String", action, errstate)) {
    JIX_Deltmp(v);
    return 0;
  }
  JIX_VPTR s = JIX_VarTypeConvert(v, JIX_TYP_STRING);
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(s, &n, &data, 0);
  const JIX_STRING &first = *reinterpret_cast<JIX_STRING *>(data);
  int r = copy_out(it_text(first), static_cast<size_t>(first.slen), buffer, size);
  // The conversion may return v itself, and releasing both would then free one temporary twice.
  if (s != v) JIX_Deltmp(s);
  JIX_Deltmp(v);
  return r;
}

int JIX_itGetPropertyColor(JIX_HVID component, JIX_HVID descriptor, UCHAR *red, UCHAR *green, UCHAR *blue,
                           int action, JIX_ERRSTATE *errstate) {
  // Up to four elements pass the check, but only the first three are used as red, green and blue.
  JIX_VPTR v = fetch_checked(component, descriptor, JIX_TYP_BYTE, 4, "Color", action, errstate);
  if (!v) return 0;
  // White is the answer when the value has fewer than three elements; the call still succeeds.
  UCHAR rgb[3] = {255, 255, 255};
  if (var_count(v) >= 3) {
    JIX_VPTR b = JIX_VarTypeConvert(v, JIX_TYP_BYTE);
    JIX_MEMINT n = 0;
    char *data = nullptr;
    JIX_VarGetData(b, &n, &data, 0);
    std::memcpy(rgb, data, 3);
    if (b != v) JIX_Deltmp(b);
  }
  JIX_Deltmp(v);
  if (red) *red = rgb[0];
  if (green) *green = rgb[1];
  if (blue) *blue = rgb[2];
  return 1;
}

int JIX_itSetPropertyInteger(JIX_HVID c, const char *id, JIX_LONG64 value) {
  return set_with(c, id, JIX_IT_PROP_INTEGER, &value);
}
int JIX_itSetPropertyLong(JIX_HVID c, const char *id, JIX_LONG value) {
  // BOOLEAN stands here for each type passed as a JIX_LONG, as they all go through the same
  // conversion. The setters below that come here need no type code of their own.
  return set_with(c, id, JIX_IT_PROP_BOOLEAN, &value);
}
int JIX_itSetPropertyFloat(JIX_HVID c, const char *id, double value) {
  return set_with(c, id, JIX_IT_PROP_FLOAT, &value);
}
int JIX_itSetPropertyString(JIX_HVID c, const char *id, const char *value) {
  // Null is passed on as an empty string, because the conversion reads value as a C string.
  return set_with(c, id, JIX_IT_PROP_STRING, value ? value : "");
}
int JIX_itSetPropertyColor(JIX_HVID c, const char *id, UCHAR red, UCHAR green, UCHAR blue) {
  // The bytes must lie in this order, since the conversion copies them as they stand into a
  // three-element vector.
  const UCHAR rgb[3] = {red, green, blue};
  return set_with(c, id, JIX_IT_PROP_COLOR, rgb);
}
int JIX_itSetPropertyBoolean(JIX_HVID c, const char *id, JIX_LONG v) { return JIX_itSetPropertyLong(c, id, v); }
int JIX_itSetPropertyFillpattern(JIX_HVID c, const char *id, JIX_LONG v) { return JIX_itSetPropertyLong(c, id, v); }
int JIX_itSetPropertyLinestyle(JIX_HVID c, const char *id, JIX_LONG v) { return JIX_itSetPropertyLong(c, id, v); }
int JIX_itSetPropertySymbol(JIX_HVID c, const char *id, JIX_LONG v) { return JIX_itSetPropertyLong(c, id, v); }
int JIX_itSetPropertyThickness(JIX_HVID c, const char *id, JIX_LONG v) { return JIX_itSetPropertyLong(c, id, v); }
int JIX_itSetPropertyEnumlist(JIX_HVID c, const char *id, JIX_LONG v) { return JIX_itSetPropertyLong(c, id, v); }

}  // extern "C"
