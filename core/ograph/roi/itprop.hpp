// Property descriptors of interactive-tools components: the instance views of
// the component, descriptor, parameter-descriptor and value classes, the type
// codes and flags, the attribute keywords shared by the descriptor methods and
// the component's attribute methods, and the native routines through which
// other code registers descriptors and reads or writes property values.
#pragma once

#include <cstdint>
#include <vector>

#include "jix_export.h"

// ---- Type codes and flags ----------------------------------------------------

#define JIX_IT_PROP_USERDEF 0
#define JIX_IT_PROP_BOOLEAN 1
#define JIX_IT_PROP_INTEGER 2
#define JIX_IT_PROP_FLOAT 3
#define JIX_IT_PROP_STRING 4
#define JIX_IT_PROP_COLOR 5
#define JIX_IT_PROP_LINESTYLE 6
#define JIX_IT_PROP_SYMBOL 7
#define JIX_IT_PROP_THICKNESS 8
#define JIX_IT_PROP_ENUMLIST 9
#define JIX_IT_PROP_FILLPATTERN 10
#define JIX_IT_PROP_NTYPES 11

#define JIX_IT_PROPFLAG_HIDE 0x1
#define JIX_IT_PROPFLAG_SENSITIVE 0x2
#define JIX_IT_PROPFLAG_UNDEFINED 0x4
#define JIX_IT_PROPFLAG_RANGE 0x8
#define JIX_IT_PROPFLAG_ADVANCED_ONLY 0x10

#define JIX_IT_VERSION 851

// ---- Instance views ------------------------------------------------------------

// The JIXITCOMPONENT part (JIX_IT_COMPONENT_DATA) is exported with the
// graphics views (export/jix_ogclass.h); its flags:

#define JIX_IT_COMPFLAG_PRIVATE 0x1
#define JIX_IT_COMPFLAG_INITIALIZING 0x2

// The JIXITPROPERTYDESCRIPTOR part.
typedef struct {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_INT type;
  JIX_INT flags;
  JIX_STRING name;
  JIX_STRING description;
  JIX_STRING identifier;  // PROPERTY_IDENTIFIER, upper case
  JIX_STRING userdef;
  JIX_HVID enumlist;
  double valid_range[3];
  JIX_LONG64 int_valid_range[3];
  JIX_LONG64 bottom;
} JIX_IT_PROPDESC_DATA;

// The JIXITPARAMETERDESCRIPTOR part.
typedef struct {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG paramflags;
  JIX_HVID types;
  JIX_LONG64 bottom;
} JIX_IT_PARAMDESC_DATA;

#define JIX_IT_PARAM_INPUT 0x1
#define JIX_IT_PARAM_OPTIONAL 0x2
#define JIX_IT_PARAM_OUTPUT 0x4
#define JIX_IT_PARAM_OPTARGET 0x8
#define JIX_IT_PARAM_BY_VALUE 0x10

// The JIXITPROPERTYVALUE part.
typedef struct {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_STRING name;
  JIX_HVID pvalue;
  JIX_LONG64 bottom;
} JIX_IT_PROPVALUE_DATA;

namespace jix {

// The parts of an object (its heap-variable record). Each raises when the
// object's class lacks the part.
JIX_IT_COMPONENT_DATA *it_component_part(JIX_HEAPVAR *obj);
JIX_IT_PROPDESC_DATA *it_propdesc_part(JIX_HEAPVAR *obj);
JIX_IT_PARAMDESC_DATA *it_paramdesc_part(JIX_HEAPVAR *obj);
JIX_IT_PROPVALUE_DATA *it_propvalue_part(JIX_HEAPVAR *obj);
// The descriptor part of a heap identifier, or null when it names no object.
JIX_IT_PROPDESC_DATA *it_propdesc_of(JIX_HVID id);

// The text of a string descriptor ("" when empty).
const char *it_text(const JIX_STRING &s);
// Replaces the text held by d with a copy of text.
void it_set_text(JIX_STRING &d, const char *text);

// Errors collected over one setting call: each is recorded into the error
// state with MSG_SUPPRESS, a pending one first printed as information.
struct ItErrors {
  JIX_ERRSTATE *es;
  bool any = false;
  void record(int code, const char *a = nullptr, const char *b = nullptr);
};

// Keyword masks of the attribute and component tables.
inline constexpr int kItMaskInit = 1;
inline constexpr int kItMaskSet = 2;
inline constexpr int kItMaskGet = 4;

// The attribute keywords (descriptor INIT and SETPROPERTY, the component's
// SETPROPERTYATTRIBUTE).
struct ItAttrKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int advanced_given;
  UCHAR advanced;
  int description_given;
  JIX_STRING description;
  int enumlist_given;
  JIX_VPTR enumlist;
  int hide_given;
  UCHAR hide;
  int name_given;
  JIX_STRING name;
  int sensitive_given;
  UCHAR sensitive;
  int undefined_given;
  UCHAR undefined;
  int userdef_given;
  JIX_STRING userdef;
  int range_given;
  JIX_VPTR range;
  int type_given;
  JIX_LONG type;
};
extern const JIX_KW_ITEM kItAttrKeywords[];

// The reading keywords (descriptor GETPROPERTY, GETPROPERTYATTRIBUTE).
struct ItAttrOut {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR advanced, description, enumlist, hide, name, identifier, sensitive, type, undefined, userdef, range;
};
extern const JIX_KW_ITEM kItAttrOutKeywords[];

// Applies the given attributes in their order; errors raise (MSG_LONGJMP).
void it_propdesc_apply(JIX_IT_PROPDESC_DATA *d, const ItAttrKw &kw);
// Stores the requested attributes.
void it_propdesc_read(JIX_IT_PROPDESC_DATA *d, const ItAttrOut &out);
// The VALID_RANGE rule: fewer than two values clear the range; otherwise the
// first three values (at most) go into the range of the descriptor's kind.
void it_propdesc_set_range(JIX_IT_PROPDESC_DATA *d, JIX_VPTR value);
// INT_VALID_RANGE, derived from VALID_RANGE when it was never set.
void it_propdesc_int_range(JIX_IT_PROPDESC_DATA *d);

// The REGISTERPROPERTY of a component (argv[0] the component).
void it_register_property(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// JIX_itCreatePropertyDescriptor: export/jix_itprops.h.
JIX_HVID *JIX_itComponentGetAllPropertyDescriptors(JIX_HVID component, JIX_MEMINT *count, JIX_VPTR *holder);
JIX_MEMINT JIX_itComponentGetPropertyCount(JIX_HVID component);
JIX_HVID JIX_itComponentFindPropertyDescriptor(JIX_HVID component, const char *identifier);

int JIX_itPropDescGetName(JIX_HVID descriptor, char *buffer, int size);
int JIX_itPropDescGetIdentifier(JIX_HVID descriptor, char *buffer, int size);
int JIX_itPropDescGetDescription(JIX_HVID descriptor, char *buffer, int size);
int JIX_itPropDescGetUserdef(JIX_HVID descriptor, char *buffer, int size, int action, JIX_ERRSTATE *errstate);
int JIX_itPropDescGetType(JIX_HVID descriptor);
int JIX_itPropDescGetFlags(JIX_HVID descriptor);
int JIX_itPropDescGetValidRange(JIX_HVID descriptor, double *min, double *max, double *inc, int action,
                                JIX_ERRSTATE *errstate);
int JIX_itPropDescGetIntValidRange(JIX_HVID descriptor, JIX_LONG64 *min, JIX_LONG64 *max, JIX_LONG64 *inc,
                                   int action, JIX_ERRSTATE *errstate);
int JIX_itPropDescGetEnumCount(JIX_HVID descriptor);
int JIX_itPropDescGetEnumName(JIX_HVID descriptor, int index, char *buffer, int size);

int JIX_itGetPropertyByIdentifier(JIX_HVID component, const char *identifier, JIX_VPTR *value);
void JIX_itSetPropertyByIdentifier(JIX_HVID component, const char *identifier, JIX_VPTR value);
int JIX_itGetPropertyValue(JIX_HVID component, JIX_HVID descriptor, JIX_VPTR *value, int action,
                           JIX_ERRSTATE *errstate);
int JIX_itCheckPropertyValue(JIX_HVID descriptor, JIX_VPTR value, int type, JIX_MEMINT max_elements,
                             const char *type_word, int action, JIX_ERRSTATE *errstate);
JIX_VPTR JIX_itPropValueToVar(int property_type, const void *value);

int JIX_itGetPropertyInteger(JIX_HVID component, JIX_HVID descriptor, JIX_LONG64 *out, const char *type_word,
                             int action, JIX_ERRSTATE *errstate);
int JIX_itGetPropertyLong(JIX_HVID component, JIX_HVID descriptor, JIX_LONG *out, const char *type_word, int action,
                          JIX_ERRSTATE *errstate);
int JIX_itGetPropertyBoolean(JIX_HVID component, JIX_HVID descriptor, JIX_LONG *out, int action,
                             JIX_ERRSTATE *errstate);
int JIX_itGetPropertyFillpattern(JIX_HVID component, JIX_HVID descriptor, JIX_LONG *out, int action,
                                 JIX_ERRSTATE *errstate);
int JIX_itGetPropertySymbol(JIX_HVID component, JIX_HVID descriptor, JIX_LONG *out, int action,
                            JIX_ERRSTATE *errstate);
int JIX_itGetPropertyThickness(JIX_HVID component, JIX_HVID descriptor, JIX_LONG *out, int action,
                               JIX_ERRSTATE *errstate);
int JIX_itGetPropertyEnumlist(JIX_HVID component, JIX_HVID descriptor, JIX_LONG *out, int action,
                              JIX_ERRSTATE *errstate);
int JIX_itGetPropertyLinestyle(JIX_HVID component, JIX_HVID descriptor, JIX_LONG *out, int action,
                               JIX_ERRSTATE *errstate);
int JIX_itGetPropertyFloat(JIX_HVID component, JIX_HVID descriptor, double *out, int action, JIX_ERRSTATE *errstate);
int JIX_itGetPropertyString(JIX_HVID component, JIX_HVID descriptor, char *buffer, int size, int action,
                            JIX_ERRSTATE *errstate);
int JIX_itGetPropertyColor(JIX_HVID component, JIX_HVID descriptor, UCHAR *red, UCHAR *green, UCHAR *blue,
                           int action, JIX_ERRSTATE *errstate);

int JIX_itSetPropertyInteger(JIX_HVID component, const char *identifier, JIX_LONG64 value);
int JIX_itSetPropertyLong(JIX_HVID component, const char *identifier, JIX_LONG value);
int JIX_itSetPropertyFloat(JIX_HVID component, const char *identifier, double value);
int JIX_itSetPropertyString(JIX_HVID component, const char *identifier, const char *value);
int JIX_itSetPropertyColor(JIX_HVID component, const char *identifier, UCHAR red, UCHAR green, UCHAR blue);
int JIX_itSetPropertyBoolean(JIX_HVID component, const char *identifier, JIX_LONG value);
int JIX_itSetPropertyFillpattern(JIX_HVID component, const char *identifier, JIX_LONG value);
int JIX_itSetPropertyLinestyle(JIX_HVID component, const char *identifier, JIX_LONG value);
int JIX_itSetPropertySymbol(JIX_HVID component, const char *identifier, JIX_LONG value);
int JIX_itSetPropertyThickness(JIX_HVID component, const char *identifier, JIX_LONG value);
int JIX_itSetPropertyEnumlist(JIX_HVID component, const char *identifier, JIX_LONG value);

}  // extern "C"

namespace jix {

// Stores v into the output variable out as a LONG scalar.
inline void store_long(JIX_VPTR out, JIX_LONG v) { JIX_StoreScalar(out, JIX_TYP_LONG, &v); }

// Temporaries of one call, freed on every exit.
struct Temps {
  std::vector<JIX_VPTR> list;
  JIX_VPTR add(JIX_VPTR v) {
    list.push_back(v);
    return v;
  }
  Temps() = default;
  Temps(const Temps &) = delete;
  Temps &operator=(const Temps &) = delete;
  ~Temps() {
    for (JIX_VPTR v : list) JIX_Deltmp(v);
  }
};

}  // namespace jix
