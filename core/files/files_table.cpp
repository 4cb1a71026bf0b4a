// Built-in routines of files and paths, logical units and the I/O statements:
// one row per routine, functions and procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "files/file_routines.hpp"
#include "files/formats/iostmt.hpp"
#include "files/paths/path.hpp"
#include "files/streams/io_buf.hpp"
#include "files/streams/lun.hpp"
#include "files/streams/unit_routines.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Binds the names of the file, path and I/O routines to the functions that carry them out, with
// the argument counts each one accepts. Functions sit in one array and procedures in another, and
// files_routine_table hands both on together. The limits are inclusive: FILE_SAME with 2, 2 takes
// exactly two arguments, FILE_SEARCH with 0, 2 takes none, one or two. Flags are or-ed together,
// as in the FINDFILE row, and 0 stands for none. The const_casts are needed because string
// literals are const while the row stores a pointer to plain char, so nothing may write through
// that pointer.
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
    {rtn_code(ur_eof), const_cast<char *>("EOF"), 1, 1, 0, nullptr},
    {rtn_code(ur_vax_float), const_cast<char *>("VAX_FLOAT"), 0, 1, kRtnKeywords, nullptr},
    {rtn_code(ur_file_poll_input), const_cast<char *>("FILE_POLL_INPUT"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(ur_terminal_size), const_cast<char *>("TERMINAL_SIZE"), 0, 2, 0, nullptr},
    {rtn_code(path_filepath), const_cast<char *>("FILEPATH"), 0, 1, kRtnKeywords, nullptr},
    {rtn_code(path_file_basename), const_cast<char *>("FILE_BASENAME"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(path_file_dirname), const_cast<char *>("FILE_DIRNAME"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(path_path_sep), const_cast<char *>("PATH_SEP"), 0, 0, kRtnKeywords, nullptr},
};

// The rows have the same type as those of g_functions, so a routine put in the wrong array still
// compiles; what decides is whether a program calls it for a value or as a statement.
// JIX_SYSFUN_UNLIMITED leaves the upper count open, while FILE_DELETE and FILE_MKDIR carry the
// plain number 65535 as their maximum. PRINT and READ may come with no arguments at all, but
// PRINTF, READF and READS need at least one. Where the flags are 0, as for FLUSH or GET_LUN, the
// row does not carry kRtnKeywords.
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
    {rtn_code(io_print), const_cast<char *>("PRINT"), 0, JIX_SYSFUN_UNLIMITED, kRtnKeywords, nullptr},
    {rtn_code(io_printf), const_cast<char *>("PRINTF"), 1, JIX_SYSFUN_UNLIMITED, kRtnKeywords, nullptr},
    {rtn_code(io_read), const_cast<char *>("READ"), 0, JIX_SYSFUN_UNLIMITED, kRtnKeywords, nullptr},
    {rtn_code(io_readf), const_cast<char *>("READF"), 1, JIX_SYSFUN_UNLIMITED, kRtnKeywords, nullptr},
    {rtn_code(io_reads), const_cast<char *>("READS"), 1, JIX_SYSFUN_UNLIMITED, kRtnKeywords, nullptr},
    {rtn_code(ur_openr), const_cast<char *>("OPENR"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(ur_openw), const_cast<char *>("OPENW"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(ur_openu), const_cast<char *>("OPENU"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(ur_socket), const_cast<char *>("SOCKET"), 1, 3, kRtnKeywords, nullptr},
    {rtn_code(ur_close), const_cast<char *>("CLOSE"), 0, JIX_SYSFUN_UNLIMITED, kRtnKeywords, nullptr},
    {rtn_code(ur_flush), const_cast<char *>("FLUSH"), 0, JIX_SYSFUN_UNLIMITED, 0, nullptr},
    {rtn_code(ur_point_lun), const_cast<char *>("POINT_LUN"), 2, 2, 0, nullptr},
    {rtn_code(ur_truncate_lun), const_cast<char *>("TRUNCATE_LUN"), 1, JIX_SYSFUN_UNLIMITED, 0, nullptr},
    {rtn_code(lun_get_lun), const_cast<char *>("GET_LUN"), 1, 1, 0, nullptr},
    {rtn_code(lun_free_lun), const_cast<char *>("FREE_LUN"), 0, JIX_SYSFUN_UNLIMITED, kRtnKeywords, nullptr},
    {rtn_code(iobuf_reset), const_cast<char *>("IOBUF_RESET"), 0, 0, 0, nullptr},
};

}  // namespace

// The order matters: functions first, procedures second. Both arrays have the same element type,
// so the types of the rows do not tell them apart. The arrays are local to this source file and
// have static storage, so they last as long as the program. No row count is written here, so a new
// row needs no change in this line.
RoutineTable files_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
