// Built-in method rows of the object-graphics text and font classes: one row
// per method, functions and procedures apart.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/atoms/text/gfont.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(TextMethods::init, "JIXGRTEXT::INIT", 1, 2, kRtnKeywords),
    ROW(gr_text_getindexatcoord, "JIXGRTEXT::GETINDEXATCOORD", 4, 4, 0),
    ROW(gr_text_getindexrelativeto, "JIXGRTEXT::GETINDEXRELATIVETO", 4, 4, 0),
    ROW(gr_font_init, "JIXGRFONT::INIT", 1, 2, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(TextMethods::cleanup, "JIXGRTEXT::CLEANUP", 1, 1, 0),
    ROW(TextMethods::setproperty, "JIXGRTEXT::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_text_getproperty, "JIXGRTEXT::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_text_drawself, "JIXGRTEXT::DRAWSELF", 3, 3, 0),
    ROW(gr_font_cleanup, "JIXGRFONT::CLEANUP", 1, 1, 0),
    ROW(gr_font_setproperty, "JIXGRFONT::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_font_getproperty, "JIXGRFONT::GETPROPERTY", 1, 1, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable ograph_text_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
