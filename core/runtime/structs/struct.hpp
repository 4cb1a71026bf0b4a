// Structure definitions inside the core: reference counts and lengths used by
// the variable and array code, the natural-alignment table of the layout, and
// the seams through which the compilation driver and the object code take
// part in defining structures.
#pragma once

#include <string>

#include "jix_export.h"

namespace jix {

// One more reference to an anonymous definition (named ones are not counted).
void struct_def_add_ref(JIX_STRUCT_DEF *sdef);
// Bytes of one element.
JIX_MEMINT struct_def_length(JIX_STRUCT_DEF *sdef);
// The name for messages: the structure's name or "<Anonymous>".
const char *struct_def_name(const JIX_STRUCT_DEF *sdef);
// Elements described by a tag's template: 1 for a scalar tag.
JIX_MEMINT struct_tag_count(const JIX_STRUCT_TAG &tag);

// Natural alignment of a type code's elements (0 for UNDEF and STRUCT, whose
// alignment comes from elsewhere).
JIX_MEMINT type_alignment(int type);

// How a "NAME__DEFINE" procedure is found and run. The compilation driver
// installs these; until it does, only built-in procedures of that name count.
struct StructDefineProcedures {
  // Runs the user procedure of that name when one exists or can be compiled
  // from the path (an error inside it passes on to the caller); false when
  // there is none, or it is being compiled right now.
  bool (*run)(JIX_IDENT *procedure) = nullptr;
  // Whether such a procedure is registered or its file can be opened along
  // the path; defines nothing.
  bool (*available)(JIX_IDENT *procedure) = nullptr;
};
// Installs the procedure seam; returns the previous one.
StructDefineProcedures set_struct_define_procedures(const StructDefineProcedures &procs);

// How structures become classes. The object code installs these; until it
// does, structures are defined without class records.
struct StructClassHooks {
  // A new class record for the named structure with the given superclass
  // names in order (none for a root class); null after reporting with action.
  JIX_OBJ_DEF *(*insert)(JIX_IDENT *name, JIX_IDENT **supers, int n_supers, int action) = nullptr;
  // Marks a class record for removal at a session reset.
  void (*mark_removed)(JIX_OBJ_DEF *object) = nullptr;
  // Marks every class whose name has no structure definition for removal.
  void (*mark_orphans)() = nullptr;
};
StructClassHooks set_struct_class_hooks(const StructClassHooks &hooks);
// The rule for tag names, the language's rule for names: true when text is
// a valid name, with *out the name upper case and its blanks made "_". The
// scanner installs it when the library loads; until it does, every tag name
// is refused.
using TagNameRule = bool (*)(const char *text, std::string *out);
void set_struct_tag_name_rule(TagNameRule rule);
// A class record for a definition that has none yet (no superclasses); the
// start-up definitions use it after each class entry.
void struct_ensure_class(JIX_STRUCT_DEF *sdef, int action);

// A zeroed temporary structure of a new anonymous definition made from tags
// (a list ending at a null name), with the n_dim dimensions dims.
// The value holds the definition's only reference, so the definition goes
// with the last value that uses it. Returns the data; *sdef receives the
// definition.
UCHAR *make_anonymous_temp(JIX_STRUCT_TAG_DEF *tags, int n_dim, JIX_MEMINT *dims, JIX_VPTR *out,
                           JIX_STRUCT_DEF **sdef);

// The pool of module structure stubs (for the tests' leak checks).
JIX_LINKNODE_POOL &struct_stub_pool();

// Structure values from values (struct_build.cpp): first[0..n-1] in order.
JIX_VPTR struct_from_values(JIX_VPTR *first, int n, JIX_IDENT *name, JIX_IDENT **tags, int free_from,
                            bool may_define, bool fill);
// The INHERITS item of a structure expression's item list.
inline JIX_IDENT *const kStructInheritsItem = reinterpret_cast<JIX_IDENT *>(uintptr_t{1});

}  // namespace jix

extern "C" {
// The named definition, or a new empty one (no length yet, room for ntags
// tags that the first value built for it fills in) entered in the registry;
// null when the name has a definition with another, nonzero tag count.
JIX_STRUCT_DEF *JIX_StructDefGetOrCreate(JIX_IDENT *name, int ntags);
}
