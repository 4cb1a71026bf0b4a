// The interactive-tools component: the keyword records that every subclass
// begins with, and the native routines through which subclasses reuse its
// initialisation, cleanup and property handling.
#pragma once

#include <string>
#include <vector>

#include "ograph/roi/itprop.hpp"

namespace jix {

// The setting record (INIT and SETPROPERTY).
struct ItSetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_STRING description;
  int description_given;
  JIX_STRING name;
  int name_given;
  JIX_LONG register_properties;
  int register_given;
  JIX_STRING icon;
  int icon_given;
  JIX_STRING identifier;
  int identifier_given;
  JIX_STRING help;
  int help_given;
  JIX_VPTR uvalue;
  int uvalue_given;
  JIX_VPTR parent;
  int parent_given;
  JIX_VPTR proxy;
  int proxy_given;
  JIX_INT private_flag;
  int private_given;
  JIX_INT initializing;
  int initializing_given;
  JIX_INT no_copy;
  int no_copy_given;
  JIX_VPTR tool;
  int tool_given;
};

// The getting record (GETPROPERTY).
struct ItGetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR all, version, description, name, icon, identifier, help, uvalue, parent, proxy, private_flag;
  JIX_INT no_copy;
  int no_copy_given;
  JIX_VPTR initializing, tool;
};

// The component's table entries (no terminator); a subclass whose record
// begins with ItSetKw or ItGetKw appends its own entries after them.
std::vector<JIX_KW_ITEM> it_component_set_entries();
std::vector<JIX_KW_ITEM> it_component_get_entries();
// A table from entries, with its terminator.
std::vector<JIX_KW_ITEM> it_keyword_table(std::vector<JIX_KW_ITEM> entries, const std::vector<JIX_KW_ITEM> &more);

// The identifier path of GETFULLIDENTIFIER (tool 0: none).
std::string it_full_identifier(JIX_HVID object, JIX_HVID tool);

}  // namespace jix

extern "C" {

int JIX_itComponentInit(JIX_HEAPVAR *obj, jix::ItSetKw *kw, int action, JIX_ERRSTATE *errstate);
int JIX_itComponentCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
void JIX_itComponentSetProperty(JIX_HEAPVAR *obj, jix::ItSetKw *kw, int *error_flag, int action,
                                JIX_ERRSTATE *errstate);
void JIX_itComponentGetProperty(JIX_HEAPVAR *obj, jix::ItGetKw *kw, JIX_VPTR all, const int *all_tags, int action,
                                JIX_ERRSTATE *errstate);
void JIX_itComponentNoop(JIX_HEAPVAR *obj, const char *text, int *tag_indices, JIX_STRUCT_TAG_DEF *tags);

// SETPROPERTYATTRIBUTE (JIX_itComponentSetPropAttribute): export/jix_itprops.h.

}  // extern "C"
