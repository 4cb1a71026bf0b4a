// Locale and character-encoding routines of the language.
#pragma once

#include "jix_export.h"

namespace jix {

// Declares the locale and encoding routines with one shared signature of argument count, argument
// vector and keyword names; the fn_ routines return a value, while pro_locale_set acts only
// through the locale it sets.
JIX_VPTR fn_locale_get(int argc, JIX_VPTR argv[], char *argk);
void pro_locale_set(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_language_get(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_i18n_convertencoding(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_i18n_multibytetoutf8(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_i18n_utf8tomultibyte(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_i18n_multibytetowidechar(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_i18n_widechartomultibyte(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
