// Built-in routines of binary data and SAVE files: one row per routine, functions and
// procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "files/streams/compress.hpp"
#include "files/save/save_format.hpp"
#include "files/save/savefile.hpp"
#include "files/formats/unformatted.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(JIX_ZlibCompress), const_cast<char *>("ZLIB_COMPRESS"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_ZlibUncompress), const_cast<char *>("ZLIB_UNCOMPRESS"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_SavefileInit), const_cast<char *>("JIX_SAVEFILE::INIT"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(JIX_SavefileContents), const_cast<char *>("JIX_SAVEFILE::CONTENTS"), 1, 1, 0, nullptr},
    {rtn_code(JIX_SavefileNames), const_cast<char *>("JIX_SAVEFILE::NAMES"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_SavefileSize), const_cast<char *>("JIX_SAVEFILE::SIZE"), 2, 2, kRtnKeywords, nullptr},
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    {rtn_code(io_readu), const_cast<char *>("READU"), 1, 65535, kRtnKeywords, nullptr},
    {rtn_code(io_writeu), const_cast<char *>("WRITEU"), 1, 65535, kRtnKeywords, nullptr},
    {rtn_code(sr_save), const_cast<char *>("SAVE"), 0, 65535, kRtnKeywords, nullptr},
    {rtn_code(sr_restore), const_cast<char *>("RESTORE"), 0, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_SavefileCleanup), const_cast<char *>("JIX_SAVEFILE::CLEANUP"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_SavefileRestore), const_cast<char *>("JIX_SAVEFILE::RESTORE"), 2, 2, kRtnKeywords, nullptr},
};

}  // namespace

RoutineTable binary_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
