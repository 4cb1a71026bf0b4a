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

extern "C" {

// Copies src into dst tag by tag, matching tags by name and converting where
// the types differ; name names the source in messages, which are given with
// action (verbose ones only with verbose). Without no_zero the destination
// is cleared first.
JIX_EXPORT void JIX_StructAssignRelaxed(JIX_VPTR src, JIX_VPTR dst, const char *name, int must_be_named,
                                        int no_zero, int verbose, int action);
// One element pair of the relaxed assignment; src_is_temp lets strings move.
JIX_EXPORT void JIX_StructAssignRelaxedElement(JIX_STRUCT_DEF *src_def, UCHAR *src, JIX_STRUCT_DEF *dst_def,
                                               UCHAR *dst, const char *name, int no_zero, int verbose, int action,
                                               int src_is_temp);
}
