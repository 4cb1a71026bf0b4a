/*
 * Defines the shared table of per-type facts as constant rows, which the inline accessors of the
 * header index directly by type code. A row's position is therefore its type code, and moving one
 * gives types wrong names and sizes.
 */
#include "runtime/values/types.hpp"

namespace jix {

const std::array<TypeInfo, JIX_NUM_TYPES> kTypeTable = {{
    {"UNDEFINED", "UNDEFINED", 0, "<Undefined>", true},
    {"BYTE", "BYTE     ", 1, "%4d", true},
    {"INT", "INT      ", 2, "%8d", true},
    {"LONG", "LONG     ", 4, "%12ld", true},
    {"FLOAT", "FLOAT    ", 4, "%#13.6g", true},
    {"DOUBLE", "DOUBLE   ", 8, "%#16.8g", true},
    {"COMPLEX", "COMPLEX  ", 8, "(%#13.6g,%#13.6g)", true},
    {"STRING", "STRING   ", static_cast<JIX_MEMINT>(sizeof(JIX_STRING)), "%s", true},
    {"STRUCT", "STRUCT   ", 0, "", false},
    {"DCOMPLEX", "DCOMPLEX ", 16, "(%#16.8g,%#16.8g)", true},
    {"POINTER", "POINTER  ", 4, "%12lu", false},
    {"OBJREF", "OBJREF   ", 4, "%12lu", false},
    {"UINT", "UINT     ", 2, "%8u", true},
    {"ULONG", "ULONG    ", 4, "%12lu", true},
    {"LONG64", "LONG64   ", 8, "%22I64d", true},
    {"ULONG64", "ULONG64  ", 8, "%22I64u", true},
}};

// The rows above write these sizes as literals, so a platform with a different layout has to stop
// the build here.
static_assert(sizeof(JIX_HVID) == 4, "heap identifiers are 4 bytes, the element size of POINTER and OBJREF");
static_assert(sizeof(JIX_DCOMPLEX) == 16 && sizeof(JIX_COMPLEX) == 8, "complex element sizes");

}  // namespace jix
