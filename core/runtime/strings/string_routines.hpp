// The language's string functions that work character by character on
// scalars and arrays of strings: case, trimming, compression, substrings,
// lengths, searching, comparison, joining and overwriting.
#pragma once

#include "jix_export.h"

namespace jix {

JIX_VPTR fn_strupcase(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_strlowcase(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_strtrim(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_strcompress(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_strmid(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_strlen(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_strpos(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_strcmp(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_strjoin(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_strmatch(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_strtok(int argc, JIX_VPTR argv[], char *argk);
void pro_strput(int argc, JIX_VPTR argv[], char *argk);
// Empties the compiled-pattern cache of STREGEX and STRTOK.
void pro_stregex_reset_cache(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
