// Built-in routines of objects, containers, HASH and LIST: one row per routine,
// functions and procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "runtime/containers/container.hpp"
#include "runtime/containers/hash.hpp"
#include "runtime/containers/list.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Binds the names that programs call to the C routines that carry them out, together with argument
// limits, and hands both tables out through container_routine_table(). A method's limits count
// self, which arrives as argv[0], so HASH::HASKEY with its one key is listed as 2, 2. For
// HASH::_OVERLOADBRACKETSRIGHTSIDE, self and the range flags take argv[0] and argv[1], so the
// maximum of 10 leaves room for eight subscripts. HASH::SEARCH reads key and slot from the end of
// argv, so with four arguments argv[1] is passed over. The names are string literals behind a
// const_cast and must not be written to.
JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(JIX_ObjClass), const_cast<char *>("OBJ_CLASS"), 0, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_ObjHasMethod), const_cast<char *>("OBJ_HASMETHOD"), 2, 2, 0, nullptr},
    {rtn_code(JIX_ContainerInit), const_cast<char *>("JIX_CONTAINER::INIT"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_ContainerGet), const_cast<char *>("JIX_CONTAINER::GET"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_ContainerIsContained), const_cast<char *>("JIX_CONTAINER::ISCONTAINED"), 2, 2, kRtnKeywords,
     nullptr},
    {rtn_code(JIX_ContainerCount), const_cast<char *>("JIX_CONTAINER::COUNT"), 1, 1, 0, nullptr},
    {rtn_code(JIX_ContainerEquals), const_cast<char *>("JIX_CONTAINER::EQUALS"), 2, 2, 0, nullptr},
    {rtn_code(JIX_ListNew), const_cast<char *>("LIST"), 0, 65535, kRtnKeywords, nullptr},
    {rtn_code(JIX_ListGet), const_cast<char *>("LIST::GET"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_ListRemoveFunction), const_cast<char *>("LIST::REMOVE"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(JIX_ListBrackets), const_cast<char *>("LIST::_OVERLOADBRACKETSRIGHTSIDE"), 1, 10, 0, nullptr},
    {rtn_code(JIX_ListPrint), const_cast<char *>("LIST::_OVERLOADPRINT"), 1, 1, 0, nullptr},
    {rtn_code(JIX_ListPlus), const_cast<char *>("LIST::_OVERLOADPLUS"), 3, 3, 0, nullptr},
    {rtn_code(JIX_ListEq), const_cast<char *>("LIST::_OVERLOADEQ"), 3, 3, 0, nullptr},
    {rtn_code(JIX_ListNe), const_cast<char *>("LIST::_OVERLOADNE"), 3, 3, 0, nullptr},
    {rtn_code(JIX_HASHVAR), const_cast<char *>("JIX_HASHVAR"), 1, 1, 0, nullptr},
    {rtn_code(JIX_HashNew), const_cast<char *>("HASH"), 0, 65535, kRtnKeywords, nullptr},
    {rtn_code(JIX_HashInit), const_cast<char *>("HASH::INIT"), 1, 65535, kRtnKeywords, nullptr},
    {rtn_code(JIX_HashSearch), const_cast<char *>("HASH::SEARCH"), 3, 4, 0, nullptr},
    {rtn_code(JIX_HashCount), const_cast<char *>("HASH::COUNT"), 1, 1, 0, nullptr},
    {rtn_code(JIX_HashHasKey), const_cast<char *>("HASH::HASKEY"), 2, 2, 0, nullptr},
    {rtn_code(JIX_HashKeys), const_cast<char *>("HASH::KEYS"), 1, 1, 0, nullptr},
    {rtn_code(JIX_HashValues), const_cast<char *>("HASH::VALUES"), 1, 1, 0, nullptr},
    {rtn_code(JIX_HashWhere), const_cast<char *>("HASH::WHERE"), 2, 2, 0, nullptr},
    {rtn_code(JIX_HashToStruct), const_cast<char *>("HASH::TOSTRUCT"), 1, 1, 0, nullptr},
    {rtn_code(JIX_HashRemoveFunction), const_cast<char *>("HASH::REMOVE"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(JIX_HashBrackets), const_cast<char *>("HASH::_OVERLOADBRACKETSRIGHTSIDE"), 1, 10, 0, nullptr},
    {rtn_code(JIX_HashPrint), const_cast<char *>("HASH::_OVERLOADPRINT"), 1, 1, 0, nullptr},
    {rtn_code(JIX_HashPlus), const_cast<char *>("HASH::_OVERLOADPLUS"), 3, 3, 0, nullptr},
    {rtn_code(JIX_HashForeach), const_cast<char *>("HASH::_OVERLOADFOREACH"), 3, 3, 0, nullptr},
};

// LIST::REMOVE and HASH::REMOVE stand in both tables with different routines, so a change to one
// form usually concerns the other: for HASH the function returns what it removed, while the
// procedure drops it. Their minimum is 1 because ALL replaces the key; remove_args() raises an
// error when neither is given. HASH::_OVERLOADBRACKETSLEFTSIDE reads the value from argv[2], the
// range flags from argv[3] and subscripts from argv[4] on, so hash[key] = value arrives as 5
// arguments and the maximum of 12 again allows eight subscripts. HASH::RECONCILE, REHASH and
// VALIDATE take their number from the last argument, whether 2 or 3 are passed.
JIX_SYSFUN_DEF2 g_procedures[] = {
    {rtn_code(JIX_ContainerCleanup), const_cast<char *>("JIX_CONTAINER::CLEANUP"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_ContainerAdd), const_cast<char *>("JIX_CONTAINER::ADD"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(JIX_ContainerRemove), const_cast<char *>("JIX_CONTAINER::REMOVE"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(JIX_ContainerMove), const_cast<char *>("JIX_CONTAINER::MOVE"), 3, 3, 0, nullptr},
    {rtn_code(JIX_ListAdd), const_cast<char *>("LIST::ADD"), 2, 3, kRtnKeywords, nullptr},
    {rtn_code(JIX_ListRemove), const_cast<char *>("LIST::REMOVE"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(JIX_ListBracketsStore), const_cast<char *>("LIST::_OVERLOADBRACKETSLEFTSIDE"), 4, 12, 0, nullptr},
    {rtn_code(JIX_HashDefine), const_cast<char *>("HASH__DEFINE"), 0, 0, 0, nullptr},
    {rtn_code(JIX_HashCleanup), const_cast<char *>("HASH::CLEANUP"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_HashReconcile), const_cast<char *>("HASH::RECONCILE"), 2, 3, 0, nullptr},
    {rtn_code(JIX_HashRehash), const_cast<char *>("HASH::REHASH"), 2, 3, 0, nullptr},
    {rtn_code(JIX_HashValidate), const_cast<char *>("HASH::VALIDATE"), 2, 3, 0, nullptr},
    {rtn_code(JIX_HashSet), const_cast<char *>("HASH::SET"), 3, 3, 0, nullptr},
    {rtn_code(JIX_HashRemove), const_cast<char *>("HASH::REMOVE"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(JIX_HashBracketsStore), const_cast<char *>("HASH::_OVERLOADBRACKETSLEFTSIDE"), 4, 12, 0, nullptr},
};

}  // namespace

// Both arrays have internal linkage, so other source files can reach the rows only through this
// call. They have static storage and stay in place for the whole run, and each call refers to the
// same rows. A new routine needs just a row in the matching array.
RoutineTable container_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
