// The file-system routines of the language (files/file_routines.cpp) and
// FINDFILE (files/paths/file_search.cpp); FILE_SEARCH, FILE_EXPAND_PATH,
// FILE_COPY, APP_USER_DIR and APP_USER_DIR_QUERY are exported under their
// JIX_ names (export/jix_files.h).
#pragma once

#include "jix_export.h"

namespace jix {

JIX_VPTR fr_file_test(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fr_file_info(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fr_file_same(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fr_file_lines(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fr_file_modtime(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fr_file_readlink(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fr_get_drive_list(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fr_findfile(int argc, JIX_VPTR argv[], char *argk);
void fr_cd(int argc, JIX_VPTR argv[], char *argk);
void fr_file_chmod(int argc, JIX_VPTR argv[], char *argk);
void fr_file_move(int argc, JIX_VPTR argv[], char *argk);
void fr_file_delete(int argc, JIX_VPTR argv[], char *argk);
void fr_file_mkdir(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
