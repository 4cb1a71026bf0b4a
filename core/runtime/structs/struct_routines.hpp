// The language's structure routines (CREATE_STRUCT, N_TAGS, TAG_NAMES,
// STRUCT_ASSIGN, STRUCT_HIDE) and the relaxed, name-matching assignment
// that STRUCT_ASSIGN and the restoring of saved data use.
#pragma once

#include "jix_export.h"

namespace jix {

JIX_VPTR fn_create_struct(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_n_tags(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_tag_names(int argc, JIX_VPTR argv[], char *argk);
void pro_struct_assign(int argc, JIX_VPTR argv[], char *argk);
void pro_struct_hide(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
