// Built-in routines of files and paths: one row per routine, functions and
// procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "files/file_routines.hpp"
#include "files/paths/path.hpp"
#include "files/streams/unit_routines.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(ur_fstat), const_cast<char *>("FSTAT"), 1, 1, 0, nullptr},
    {rtn_code(fillpath_expand_path), const_cast<char *>("EXPAND_PATH"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_FilePathSearch), const_cast<char *>("FILE_SEARCH"), 0, 2, kRtnKeywords, nullptr},
    {rtn_code(fr_findfile), const_cast<char *>("FINDFILE"), 0, 1, kRtnKeywords | JIX_SYSFUN_DEF_F_OBSOLETE, nullptr},
    {rtn_code(fr_file_test), const_cast<char *>("FILE_TEST"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(fr_file_info), const_cast<char *>("FILE_INFO"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(fr_file_same), const_cast<char *>("FILE_SAME"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(fr_file_lines), const_cast<char *>("FILE_LINES"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(fr_file_modtime), const_cast<char *>("FILE_MODTIME"), 1, 1, 0, nullptr},
    {rtn_code(JIX_FileUserExpandPath), const_cast<char *>("FILE_EXPAND_PATH"), 1, 1, 0, nullptr},
    {rtn_code(fr_file_readlink), const_cast<char *>("FILE_READLINK"), 1, 1, 0, nullptr},
    {rtn_code(fr_get_drive_list), const_cast<char *>("GET_DRIVE_LIST"), 0, 0, kRtnKeywords, nullptr},
    {rtn_code(JIX_AppUserDir), const_cast<char *>("APP_USER_DIR"), 6, 6, kRtnKeywords, nullptr},
    {rtn_code(JIX_AppUserDirQuery), const_cast<char *>("APP_USER_DIR_QUERY"), 2, 2, kRtnKeywords, nullptr},
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    {rtn_code(ur_copy_lun), const_cast<char *>("COPY_LUN"), 2, 3, kRtnKeywords, nullptr},
    {rtn_code(ur_skip_lun), const_cast<char *>("SKIP_LUN"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(path_cache_routine), const_cast<char *>("PATH_CACHE"), 0, 1, kRtnKeywords, nullptr},
    {rtn_code(fr_cd), const_cast<char *>("CD"), 0, 1, kRtnKeywords, nullptr},
    {rtn_code(fr_file_chmod), const_cast<char *>("FILE_CHMOD"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(JIX_FileCopy), const_cast<char *>("FILE_COPY"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(fr_file_move), const_cast<char *>("FILE_MOVE"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(fr_file_delete), const_cast<char *>("FILE_DELETE"), 1, 65535, kRtnKeywords, nullptr},
    {rtn_code(fr_file_mkdir), const_cast<char *>("FILE_MKDIR"), 1, 65535, kRtnKeywords, nullptr},
};

}  // namespace

RoutineTable files_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
