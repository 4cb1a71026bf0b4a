// Internal view of the identifier and string-constant tables, and the
// positions of the predefined identifiers in JIX_IdentPredef.
#pragma once

#include <string_view>

#include "jix_export.h"
#include "runtime/names/ident_table.hpp"

namespace jix {

// The predefined identifiers in their fixed order: (constant name, text).
// clang-format off
#define JIX_IDENT_PREDEF_LIST(X)                                                                       \
  X(SYSV_D, "!D") X(MAIN, "$MAIN$") X(UNKNOWN, "<unknown>") X(BREAK, "BREAK")                          \
  X(CALL_FUNCTION, "CALL_FUNCTION") X(CALL_METHOD, "CALL_METHOD") X(CALL_PROCEDURE, "CALL_PROCEDURE")  \
  X(CLASSNAME, "CLASSNAME") X(CLEANUP, "CLEANUP") X(CONTINUE, "CONTINUE") X(DRAW, "DRAW")              \
  X(DRAWSELF, "DRAWSELF") X(EXECUTE, "EXECUTE") X(JIXANROI, "JIXANROI")                                \
  X(JIXANROIGROUP, "JIXANROIGROUP") X(JIXANROI_TOP, "JIXANROI_TOP") X(JIXGRAXIS, "JIXGRAXIS")          \
  X(JIXGRBUFFER, "JIXGRBUFFER") X(JIXGRCLIPBOARD, "JIXGRCLIPBOARD") X(JIXGRCOMPONENT, "JIXGRCOMPONENT") \
  X(JIXGRCONTAINER, "JIXGRCONTAINER") X(JIXGRCONTOUR, "JIXGRCONTOUR") X(JIXGRDATA, "JIXGRDATA")        \
  X(JIXGRFILTERCHAIN, "JIXGRFILTERCHAIN") X(JIXGRFONT, "JIXGRFONT") X(JIXGRGRAPHIC, "JIXGRGRAPHIC")    \
  X(JIXGRIMAGE, "JIXGRIMAGE") X(JIXGRLIGHT, "JIXGRLIGHT") X(JIXGRMODEL, "JIXGRMODEL")                  \
  X(JIXGRPALETTE, "JIXGRPALETTE") X(JIXGRPATTERN, "JIXGRPATTERN") X(JIXGRPDF, "JIXGRPDF")              \
  X(JIXGRPLOT, "JIXGRPLOT") X(JIXGRPOLYGON, "JIXGRPOLYGON") X(JIXGRPOLYLINE, "JIXGRPOLYLINE")          \
  X(JIXGRPRINTER, "JIXGRPRINTER") X(JIXGRROI, "JIXGRROI") X(JIXGRROIGROUP, "JIXGRROIGROUP")            \
  X(JIXGRSCENE, "JIXGRSCENE") X(JIXGRSHADER, "JIXGRSHADER") X(JIXGRSRCDEST, "JIXGRSRCDEST")            \
  X(JIXGRSURFACE, "JIXGRSURFACE") X(JIXGRSYMBOL, "JIXGRSYMBOL") X(JIXGRTESSELLATOR, "JIXGRTESSELLATOR") \
  X(JIXGRTEXT, "JIXGRTEXT") X(JIXGRVIEW, "JIXGRVIEW") X(JIXGRVIEWGROUP, "JIXGRVIEWGROUP")              \
  X(JIXGRVOLUME, "JIXGRVOLUME") X(JIXGRWINDOW, "JIXGRWINDOW") X(JIXITCOMPONENT, "JIXITCOMPONENT")      \
  X(JIXITCOMPONENT_TOP, "JIXITCOMPONENT_TOP") X(JIXITMANIPULATORMANAGER, "JIXITMANIPULATORMANAGER")    \
  X(JIXITPARAMETERDESCRIPTOR, "JIXITPARAMETERDESCRIPTOR")                                              \
  X(JIXITPROPERTYDESCRIPTOR, "JIXITPROPERTYDESCRIPTOR")                                                \
  X(JIXITPROPERTYDESCRIPTOR_TOP, "JIXITPROPERTYDESCRIPTOR_TOP") X(JIXITPROPERTYVALUE, "JIXITPROPERTYVALUE") \
  X(JIXITPROPERTYVALUE_TOP, "JIXITPROPERTYVALUE_TOP") X(JIXITWINDOW, "JIXITWINDOW")                    \
  X(JIX_CONTAINER, "JIX_CONTAINER") X(JIX_CONTAINER_TOP, "JIX_CONTAINER_TOP") X(INHERITS, "INHERITS")  \
  X(INIT, "INIT") X(OBJ_DESTROY, "OBJ_DESTROY") X(OBJ_NEW, "OBJ_NEW") X(RESTORE, "RESTORE")            \
  X(RETALL, "RETALL") X(RETURN, "RETURN") X(SELF, "SELF") X(STOP, "STOP")                              \
  X(_JIXITCONTAINER, "_JIXITCONTAINER")
// clang-format on

// kPredef_SELF and its kin: the position of each predefined identifier.
enum PredefIdent : int {
#define JIX_IDENT_PREDEF_ENUM(name, text) kPredef_##name,
  JIX_IDENT_PREDEF_LIST(JIX_IDENT_PREDEF_ENUM)
#undef JIX_IDENT_PREDEF_ENUM
      kPredefCount
};
static_assert(kPredefCount == JIX_IDENT_PREDEF_COUNT, "70 predefined identifiers");

// The predefined identifier at a position (the tables are made on first use).
JIX_IDENT *ident_predef(PredefIdent which);

// True when text is a name the language's words can spell: a letter or '_'
// first, then letters, digits, '_' and '$'.
bool ident_is_name(std::string_view text);

// Table sizes; zero before the table exists.
HashTableStats ident_table_stats();
HashTableStats strconst_table_stats();

// The one static empty string of the string-constant table.
JIX_STRING *strconst_empty();

}  // namespace jix
